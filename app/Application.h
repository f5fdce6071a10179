#pragma once

// The program's application object. Run() starts the program (InitInstance), runs its event
// loop and takes it down again (ExitInstance). SIGTERM, SIGINT and SIGHUP (session end, a
// terminal's Ctrl+C) close it in order, as closing its window does.

#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "CommandRoute.h"
#include "FileManager/DownloadedBackgrounds.h"

class CApplicationDoc;
class CAssetWriter;
class CFolderWatcher;
class CMainFrame;
class CNoteOpener;
class CPipeServer;
class CProgramSecrets;
class CSingleInstance;
class NoteThumbnailer;
class QPrinter;
class QSocketNotifier;

namespace ControlCore {
class Template;
}

// The new-note wizard (cover and template), run modally: a result of 10 and more asks for a note
// from template (result - 10).
class INewNoteWizard {
public:
    virtual ~INewNoteWizard() = default;
    virtual int RunNewNote() = 0;
};

// The last stop of the command route: commands that concern the whole program.
// Gives the library's tiles what they ask of the running program (catalogue covers, open notes'
// first pages); the application does it when it is made.
void InstallCoverSources();

class CApplicationApp : public QApplication, public CCommandTarget {
    Q_OBJECT

public:
    // The exit code of a start-up that failed.
    static constexpr int kStartupFailed = 1;
    // The exit code of a command line the program refuses.
    static constexpr int kUsageRefused = 2;
    // The most notes open at once.
    static constexpr int kMaxOpenNotes = 10;

    CApplicationApp(int& argc, char** argv);
    ~CApplicationApp() override;

    // Start-up, the event loop and shut-down; the process's exit code.
    int Run();

    // The start-up; false when it failed (the exit code is then kStartupFailed).
    bool InitInstance();
    int ExitInstance();

    // Makes the program's folders that are missing; false when one could not be made (start-up
    // goes on: what needs it fails on its own).
    bool CreateDataFolders();
    // (Re)opens the marker file "temp.dummy" that keeps the Scriblet folder in use while the
    // program runs.
    bool HoldScribletFolderMarker();
    // Moves the library to a new data folder (the options dialog's General page): the folder
    // watcher stopped and the Scriblet marker released first, the new folder stored with the
    // move, both taken up again on the library's folder after; the frame and the library bar
    // told of a move. A FileOps::LibraryMoveResult.
    int MoveLibrary(const QString& from, const QString& to);

    // The weekly update check: 0 when the user chose to update (start-up ends), else 1.
    int CheckForUpdate();
    // Finds the downloaded background packages in the download folder.
    void LoadDownloadedBackgrounds();
    // Fills the pictures of the downloaded package at index from what lies below folder.
    void ScanDownloadedPackage(const QString& folder, int index);

    CMainFrame* GetMainFrame() const { return m_mainFrame.get(); }
    // Every request to open a note ends here; 1 when handled, 0 when refused (see CNoteOpener).
    int OpenNote(const QString& path, int pageIndex, int addPage, int discard);
    // The open-note operations and queries; null before start-up made the frame.
    CNoteOpener* GetNoteOpener() const { return m_noteOpener.get(); }
    // The single-instance check of start-up: true in the first instance. A second instance
    // hands its note path to the first and is to end with kStartupFailed.
    bool CheckSingleInstance(const QString& path);
    // Tells the user that another program holds the library database; whether the program was
    // asked to end meanwhile (the start-up then ends in order).
    bool TellDatabaseHeld();
    // File Open: the chosen notes, regular ones in order, then the first Scriblet memo.
    void OnFileOpen();
    // The note named on the command line ("" when none).
    const QString& GetCommandLineNotePath() const { return m_commandLineNote; }

    // ---- Template and asset tables, built-in files ----
    // The catalogue of templates and assets, filled at start-up.
    ControlCore::Template& GetTemplateCatalogue() { return *m_template; }
    // The template notes, plain templates, backgrounds, patterns, covers and Scriblet
    // backgrounds (the covers' settings list reloaded after), and on a first run the assets.
    void LoadResourceTables();
    void LoadAssetTables();
    // A template note's title and full path; "" out of range.
    QString GetTemplateName(int index) const;
    QString GetTemplatePath(int index) const;
    // The cover file name of the index; the Scriblet background's full path.
    QString GetCoverFileName(int index) const;
    QString GetScribletBackgroundPath(int index) const;
    // The start-up's writing of the built-in files: the folder tree, the six every-start-up
    // sets and the help page, on a first run the asset tables and their files; what could not be
    // written is shown once, after all of them.
    void WriteBuiltInFiles(bool firstRun);
    // Puts another catalogue in place (tests run over their own) and returns the one before.
    std::unique_ptr<ControlCore::Template> ReplaceTemplateCatalogue(
        std::unique_ptr<ControlCore::Template> catalogue);
    // The built-in files: the folder tree, the six every-start-up sets, the help page, the
    // first-run sets.
    void CreateAssetFolders();
    void WriteTemplateNoteFiles();
    void WriteHiddenTemplateFile();
    void WritePlainTemplateFiles();
    void WriteBackgroundFiles();
    void WritePatternFiles();
    void WriteScribletBackgroundFiles();
    // The help page the Help command shows.
    void WriteHelpFiles();
    void WriteFirstRunAssetFiles();
    // Shows the files that could not be written, all in one box, and ends the writing.
    void ShowAssetWriteErrors();
    // The files the writers could not write since CreateAssetFolders.
    QStringList AssetWriteErrors() const;

    // ---- New notes ----
    // The new-note commands run once the start-up has made the program's folders (tests turn
    // them on and off themselves).
    void EnableNewNoteCommands(bool on) { m_newNoteCommandsOn = on; }
    // The commands' handlers.
    void OnNewNote();
    void OnNewNoteWithTemplate();
    void OnNewScriblet();
    void OnNewOfLastKind();
    void OnNewKindNote();
    void OnNewKindScriblet();
    // The kind the New button makes: 0 a Scriblet memo, 1 a note.
    int GetNewNoteKind() const { return m_newNoteKind; }
    // A note in the folder from the template (-1: the default one); false when none was made.
    bool CreateNewNote(const QString& folder, int templateIndex);
    bool CreateNewScribletNote();
    void CommonNewnotewithtemplate(const QString& folder);
    // A regular note in the data folder from the memo; 1 when copied or cancelled, 0 when the
    // conversion failed.
    int CopyScribletToNote(const QString& memoPath, const QString& newName);
    void ApplyNextDefaultCover(const QString& notePath);
    // The folder a new note goes to for the command (32799 or the template ones); "" when the
    // library's view takes no new note.
    QString NewNoteFolder(bool withTemplate) const;
    // The local time new-note names are made from (tests set it).
    using Clock = std::function<QDateTime()>;
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    QDateTime Now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }
    // The wizard the template command runs; without one the command is disabled.
    using WizardFactory = std::function<std::unique_ptr<INewNoteWizard>()>;
    void SetNewNoteWizardFactory(WizardFactory factory) { m_wizardFactory = std::move(factory); }
    // Puts the program's own wizard (the template screen of the cover dialog) in place.
    void InstallNewNoteWizard();
    // The password a locked memo's copy asks for (tests answer it); IDOK or IDCANCEL.
    using PasswordPrompt = std::function<int(const QString& path, QString& password)>;
    void SetPasswordPrompt(PasswordPrompt prompt) { m_passwordPrompt = std::move(prompt); }
    // The box of a failed command (tests record it instead of showing it).
    using NoticeSink = std::function<void(const QString& title, const QString& message)>;
    void SetNoticeSink(NoticeSink sink) { m_noticeSink = std::move(sink); }

    // ---- Commands of the whole program ----
    // Saves every open note (the library is told once, after all of them).
    void OnFileSaveAll();
    // Closes the note windows one by one; stops at a window that stays open.
    void OnFileCloseAll();
    // Stops the sync (or signs out when not staying signed in), closes the note windows and
    // then the frame; a window that stays open keeps the program running.
    void OnAppExit();
    // Shows the help page of the program folder.
    void OnHelp();
    void OnAppAbout();
    // The framework's new document: nothing (no empty document is made).
    void OnFileNew();
    // The framework's print set-up: the system's page and printer set-up over the program's
    // printer, which keeps the choice for the run.
    void OnFilePrintSetup();
    QPrinter& GetPrinter();
    // The help page's full path: "<program folder>/Help/NoteHelp.html".
    static QString HelpFilePath();
    // The help window while it is open.
    QWidget* GetHelpViewer() const;
    // How the about box runs (tests answer it); the result of the box.
    using AboutRunner = std::function<int()>;
    void SetAboutRunner(AboutRunner runner) { m_aboutRunner = std::move(runner); }

    // The toolbar's new button: 1 makes a note, 0 a Scriblet memo.
    int m_newNoteKind = 1;
    // Full paths of the notes open in note windows.
    QStringList m_openNotes;
    // The background packages offered by the server and those downloaded.
    CBackgroundPackages m_backgroundPackages;

protected:
    // The main frame's close that went through ends the program, whatever other windows show.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InstallTerminationHandlers();
    void OnTerminationSignal();
    // Ends the event loop and every loop nested in it (no window can refuse it) and bounds the
    // rest of the shut-down: a process whose shut-down hangs still ends.
    void EndProgram();
    void ReleaseScribletFolderMarker();
    // Keeps the main frame's layout for the next run (once, and only when it was shown).
    void SaveFrameLayout();
    void RegisterNewNoteCommands();
    void RegisterApplicationCommands();
    void ShowNotice(const QString& title, const QString& message);
    void WriteCatalogueSet(int table, const QString& type);
    // Steps 1 to 5 of ApplyNextDefaultCover: the cover only, no library message.
    void ApplyNextDefaultCoverOnly(const QString& notePath);

    std::unique_ptr<CSingleInstance> m_instance;
    bool m_secondInstance = false;
    // The data folder had gone at start (a drive not mounted, the folder moved away): it is not
    // made afresh, so that the library refresh leaves the rows of its notes alone.
    bool m_dataFolderGone = false;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<CNoteOpener> m_noteOpener;
    std::unique_ptr<CPipeServer> m_pipeServer;
    std::unique_ptr<CProgramSecrets> m_secrets;
    std::unique_ptr<NoteThumbnailer> m_thumbnailer;
    // Keeps the library in step with what other programs do in the data folder.
    std::unique_ptr<CFolderWatcher> m_folderWatcher;
    QString m_commandLineNote;
    std::string m_logFolder;
    bool m_logging = false;
    int m_markerFd = -1;
    std::string m_markerPath;
    QSocketNotifier* m_signalNotifier = nullptr;
    // A termination asked while start-up still waited in a window (the library refresh's box):
    // the start ends rather than entering the event loop.
    bool m_endAsked = false;
    // Whether the main frame was shown: only then is its layout kept for the next run, once.
    bool m_frameShown = false;
    bool m_layoutSaved = false;
    // When the start-up began, for the log's line at the main window's first paint.
    std::chrono::steady_clock::time_point m_startupBegin;
    bool m_firstPaintLogged = false;
    std::unique_ptr<ControlCore::Template> m_template;
    std::unique_ptr<CAssetWriter> m_assetWriter;
    bool m_newNoteCommandsOn = false;
    Clock m_clock;
    WizardFactory m_wizardFactory;
    PasswordPrompt m_passwordPrompt;
    NoticeSink m_noticeSink;
    AboutRunner m_aboutRunner;
    QPointer<QWidget> m_helpViewer;
    std::unique_ptr<QPrinter> m_printer;
};

// The note path of the command line: the first argument, with a double quote at each end
// removed only when both ends have one, made absolute; "" without one.
QString NotePathFromArguments(const QStringList& arguments);

// Deletes every file (not the sub-folders) in the thumbnail cache's "Temp" folder; links are
// removed as links.
void DeleteALLThumbnailTempFolder();
