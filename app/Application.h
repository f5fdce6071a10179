#pragma once

// The program's application object. Run() starts the program (InitInstance), runs its event
// loop and takes it down again (ExitInstance). SIGTERM, SIGINT and SIGHUP (session end, a
// terminal's Ctrl+C) close it in order, as closing its window does.

#include <QApplication>
#include <QStringList>
#include <memory>
#include <string>

#include "CommandRoute.h"
#include "DownloadedBackgrounds.h"

class CMainFrame;
class CProgramSecrets;
class NoteThumbnailer;
class QSocketNotifier;

// The last stop of the command route: commands that concern the whole program.
class CApplicationApp : public QApplication, public CCommandTarget {
    Q_OBJECT

public:
    // The exit code of a start-up that failed.
    static constexpr int kStartupFailed = 1;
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

    // The weekly update check: 0 when the user chose to update (start-up ends), else 1.
    int CheckForUpdate();
    // Finds the downloaded background packages in the download folder.
    void LoadDownloadedBackgrounds();
    // Fills the pictures of the downloaded package at index from what lies below folder.
    void ScanDownloadedPackage(const QString& folder, int index);

    CMainFrame* GetMainFrame() const { return m_mainFrame.get(); }
    // The note named on the command line ("" when none).
    const QString& GetCommandLineNotePath() const { return m_commandLineNote; }

    // The toolbar's new button: 1 makes a note, 0 a Scriblet memo.
    int m_newNoteKind = 1;
    // Full paths of the notes open in note windows.
    QStringList m_openNotes;
    // The background packages offered by the server and those downloaded.
    CBackgroundPackages m_backgroundPackages;

private:
    void InstallTerminationHandlers();
    void OnTerminationSignal();
    void ReleaseScribletFolderMarker();

    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<CProgramSecrets> m_secrets;
    std::unique_ptr<NoteThumbnailer> m_thumbnailer;
    QString m_commandLineNote;
    std::string m_logFolder;
    bool m_logging = false;
    int m_markerFd = -1;
    std::string m_markerPath;
    QSocketNotifier* m_signalNotifier = nullptr;
};

// The note path of the command line: the first argument, with a double quote at each end
// removed only when both ends have one, made absolute; "" without one.
QString NotePathFromArguments(const QStringList& arguments);

// Deletes every file (not the sub-folders) in the thumbnail cache's "Temp" folder; links are
// removed as links.
void DeleteALLThumbnailTempFolder();
