#pragma once

// The import and export window: a hidden child of the main frame, kept under the frame's key 16.
// It imports note files, notebooks and PDF documents chosen in the import dialog or dropped on
// the library: each chosen file is checked (name length, note format) and given a destination
// in the library, collisions are asked about on the UI thread, and then a worker imports one
// file after the other behind the modal progress dialog, each into a private file beside its
// destination that replaces it only once its library rows are in. Progress, the status notices
// and the end reach the window through a queue the worker fills and an event counter it
// signals; the window updates the dialog,
// tells the main frame (message 1111) and, once the worker has ended, says what failed.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ThreadWake/ThreadWake.h"

class CImportProgress;

class CImportExportUtils : public QWidget {
    Q_OBJECT

public:
    // The window's messages.
    static constexpr int UM_IMPORT_FILES = 1284;
    static constexpr int UM_IMPORT_DROPPED_FILES = 1285;  // const QString* folder, QStringList*
    static constexpr int UM_EXPORT_IMAGES = 1287;
    static constexpr int UM_CANCEL_IMPORT = 1288;
    // Longest name imported, and longest destination folder and name together.
    static constexpr int kMaxNameLength = 50;
    static constexpr int kMaxPathLength = 256;

    struct UExistPath {
        QString source;
        QString destination;
    };

    // The system's file-open dialog: the files chosen, none when cancelled.
    using FileChooser = std::function<QStringList(QWidget* parent, const QString& folder)>;
    // Whether the note at the path is open in the editor.
    using OpenNoteCheck = std::function<bool(const QString& path)>;
    using OpenNoteSaver = std::function<void(const QString& path)>;
    // Run on the worker after each progress step of an entry (entry from 1, position 0 to 100).
    using WorkerStepHook = std::function<void(int entry, int position)>;
    // The system's folder dialog: the folder chosen, empty when cancelled.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& title)>;
    // The system's save dialog at the suggested path: the path chosen, empty when cancelled.
    using SaveChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
    // The prompt offering the cloud drive's web page (import mode or export mode).
    using InstallPrompt = std::function<void(QWidget* parent, bool importMode)>;

    explicit CImportExportUtils(QWidget* parent = nullptr);
    // Stops a running import and waits for its worker.
    ~CImportExportUtils() override;

    // The counts the status bar reads: entries to import, the one being imported (from 1),
    // entries imported, Scriblet notes among the entries begun.
    int GetTotalFiles() const { return m_total.load(); }
    int GetCurrentFile() const { return m_current.load(); }
    int GetImportedFiles() const { return m_imported.load(); }
    int GetScribletCount() const { return m_scriblets.load(); }

    // The import dialog at the folder (empty: the last one), then the import of the files chosen.
    void ImportKavelfiles(const QString& folder, int origin);
    // Files dropped on the library's folder: those that pass the checks are imported, the
    // others left out without a word. While an import runs, both are left out.
    void ImportDroppedFiles(const QString& folder, const QStringList& paths);

    // The picture export: the note given (empty: the library's selection, then its tree
    // selection), each locked note's password asked, then every page as a JPEG picture in the
    // folder chosen. Stops at a note that does not open; names the pages it could not write.
    void ExportKavelfilesToImage(const QString& note, int origin);

    void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    void SetFolderChooser(FolderChooser chooser) { m_folderChooser = std::move(chooser); }
    void SetSaveChooser(SaveChooser chooser) { m_saveChooser = std::move(chooser); }
    void SetInstallPrompt(InstallPrompt prompt) { m_installPrompt = std::move(prompt); }

    // The cloud-drive commands: import from or export into the client's folder when the
    // settings give one, else start the client when it is installed, else the install prompt.
    void ImportGoogledocs();
    void ExportGoogleDocs();

    // The note-file export: the library's selection (each locked note's password proven), copied
    // unchanged to the path chosen in the save dialog opening at the folder; the first note takes
    // the chosen name, the others keep theirs beside it. Origin 2 speaks of the server when a
    // file exists.
    void ExportKavelfiles(const QString& folder, int origin);
    void SetOpenNoteCheck(OpenNoteCheck check) { m_openNoteCheck = std::move(check); }
    // Saves the note when it is open with unsaved changes, so that the picture export sees what
    // the user sees; nothing for a note that is not open or has none.
    void SetOpenNoteSaver(OpenNoteSaver saver) { m_openNoteSaver = std::move(saver); }
    void SetWorkerStepHook(WorkerStepHook hook) { m_stepHook = std::move(hook); }

    // The entries of the current (or last) import and the decision on each (1 import, 0 skip).
    const std::vector<UExistPath>& GetPendingEntries() const { return m_pending; }
    const std::vector<unsigned>& GetDecisions() const { return m_decisions; }
    // The progress dialog while an import runs; null otherwise.
    CImportProgress* GetProgressDialog() const { return m_progress; }
    bool IsImportRunning() const { return m_running.load(); }

protected:
    bool event(QEvent* event) override;

private:
    // What the worker tells the window, in order.
    struct WorkerNotice {
        enum Kind { kEntry, kPosition, kStatus, kEnd } kind;
        int value = 0;
        QString text;
    };
    // Why the batch ended early, for the box shown after it.
    struct Failure {
        int status = 0;  // DocumentImport::EntryStatus, 0 for none
        QString name;
        QStringList notImported;
    };
    struct Truncated {
        QString name;
        int documentPages = 0;
        int importedPages = 0;
    };

    bool RefuseWhileRunning() const;
    void ImportExistFileChecker(const QString& folder, int origin, bool startAnyway);
    void RunImport();
    // Checks one chosen path and adds its entry; false when it is left out.
    bool AddEntry(const QString& path, const QString& folder, bool withMessages);
    // Names the chosen or dropped files whose names are no UTF-8 text in one box.
    void TellUnhandledNames(const QStringList& names);
    bool IsImportableNote(const QString& path) const;
    // The file-exists prompt for the destination: whether to replace, and whether for all.
    bool AskReplace(const QString& destination, int count, bool& applyAll);
    void ApplyExistDecision(bool yes, bool applyAll, size_t entry);
    void ShowBox(const QString& title, const QString& text, const QString& sub = QString());
    void ShowOutcomeBoxes();
    QString LibraryPath() const;

    // On the worker.
    void ImportProcessThread();
    bool ImportProcess();
    void Notify(WorkerNotice notice);
    void DrainNotices();

    std::vector<UExistPath> m_pending;
    int m_origin = 4;
    std::atomic<bool> m_running{false};
    std::vector<unsigned> m_decisions;
    std::thread m_worker;
    bool m_endSeen = true;  // the worker's end notice was handled
    CImportProgress* m_progress = nullptr;
    std::atomic<int> m_total{0};
    std::atomic<int> m_current{0};
    std::atomic<int> m_imported{0};
    std::atomic<int> m_scriblets{0};
    QString m_libraryPath;  // the library's path when the worker started

    // The picture export's steps.
    QStringList CollectExportSources(const QString& note) const;
    void CollectExportPasswords(const QStringList& sources);
    bool ExportImage(const QString& note, const QString& folder, const QString& password,
                     QStringList& notWritten);
    bool ConfirmImageOverwrite(const QString& picture, bool several);

    void CopyExportFiles(const QString& chosen, bool& copied);

    QStringList m_exportList;
    QStringList m_exportPasswords;
    bool m_overwriteAll = false;

    FileChooser m_chooser;
    FolderChooser m_folderChooser;
    SaveChooser m_saveChooser;
    InstallPrompt m_installPrompt;
    OpenNoteCheck m_openNoteCheck;
    OpenNoteSaver m_openNoteSaver;
    WorkerStepHook m_stepHook;

    // The worker's wake-up: an event counter the window watches (a posted event would carry
    // the hand-over through the event queue's own lock).
    std::unique_ptr<ControlCore::ThreadWake> m_wake;
    std::mutex m_mutex;  // guards the three below
    std::deque<WorkerNotice> m_notices;
    Failure m_failure;
    std::vector<Truncated> m_truncated;
};
