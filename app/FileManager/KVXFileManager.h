#pragma once

// The library's file-operations window: a hidden object under relay key 15 that runs each copy,
// cut and paste, rename, favourite change and folder-tree removal inside the message that asks
// for it (the sender's send returns when it is done). The work is the file operations core's;
// this window answers its questions with the file-exists dialog and its one-button messages,
// announces its writes to the folder watcher and tells the library pane what changed.

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FileOperation/FileOperation.h"
#include "OperationJournal/OperationJournal.h"
#include "RecycleBin/RecycleBin.h"
#include "ThreadWake/ThreadWake.h"

class CImportProgress;
class QWidget;

// The messages the window answers (user message base 1024).
enum FileManagerMessageId : int {
    UM_FM_DELETE = 1155,   // lParam a const QStringList* of library paths
    UM_FM_COPY = 1156,     // wParam 1156, lParam a const QStringList*
    UM_FM_PASTE = 1157,    // lParam a const QString* destination folder
    UM_FM_CUT = 1158,      // wParam 1158, lParam a const QStringList*
    UM_FM_EMPTY = 1159,    // wParam 1: the whole bin, else lParam a const QStringList* of bin paths
    UM_FM_RESTORE = 1160,  // the same for a restore
    UM_FM_RENAME = 1161,   // wParam a const QString* old, lParam a const QString* new
    UM_FM_FAVORITE = 1162,  // wParam a const QStringList*, lParam nonzero to set
    UM_FM_LOCK = 1163,      // wParam a const QStringList* or null, lParam a QString*
    UM_FM_UNLOCK = 1164,    // wParam a const QString* note, lParam a QString*
    UM_FM_CLOSE_PROGRESS = 1165,
    UM_FM_CANCEL_LOCK = 1166,
    UM_FM_ENABLE_CANCEL = 1167,       // wParam: enable
    UM_FM_DELETE_FOLDER_TREE = 1168,  // wParam a const QString* folder; 1, or 0 for none
                                      // lParam UM_FM_ONLY_WHEN_EMPTY: only an empty folder goes
    UM_FM_OVERWRITE_ALL = 1170,       // wParam 1: replace every further existing item
    UM_FM_SKIP_ALL = 1171,            // wParam 1: leave every further existing item alone
};

inline constexpr intptr_t UM_FM_ONLY_WHEN_EMPTY = 1;

class CKVXFileManager : public QObject, private FileOps::RecycleBinHost {
    Q_OBJECT

public:
    // dialogOwner: the window the dialogs are shown over (the main frame).
    explicit CKVXFileManager(QObject* parent = nullptr, QWidget* dialogOwner = nullptr);
    ~CKVXFileManager() override;

    // The program's open-note questions (the application installs them).
    using PathTest = std::function<bool(const QString&)>;
    void SetOpenNoteChecks(PathTest noteIsOpen, PathTest hasOpenNoteInFolder);

    // The file-exists question and the one-button message (tests answer them; by default the
    // dialogs). The question's answer: Yes, and whether it holds for all.
    using ReplacePrompt = std::function<FileOps::FileOperationHost::Answer(
        bool folder, const QString& name, bool showApplyAll)>;
    using MessagePrompt = std::function<void(int id, const QString& text)>;
    void SetReplacePrompt(ReplacePrompt prompt) { m_replacePrompt = std::move(prompt); }
    void SetMessagePrompt(MessagePrompt prompt) { m_messagePrompt = std::move(prompt); }
    // The delete confirmation (kind and counts; true on OK) and a locked note's password prompt
    // (tests answer them; by default CDeleteMessage and CCheckPasswordDlg).
    using ConfirmPrompt = std::function<bool(int kind, int notes, int folders, int scriblets)>;
    using PasswordPrompt =
        std::function<FileOps::PasswordAnswer(const QString& path, const QString& title)>;
    void SetConfirmPrompt(ConfirmPrompt prompt) { m_confirmPrompt = std::move(prompt); }
    void SetPasswordPrompt(PasswordPrompt prompt) { m_passwordPrompt = std::move(prompt); }

    // One handler table for the program's messages; the result.
    intptr_t OnMessage(int message, intptr_t wParam, intptr_t lParam);

    const FileOps::FileOperation& Operation() const { return *m_operation; }

    // Locking and unlocking: the worker's two waits (the first one is the lock's cancel window;
    // a cancel ends it at once), and a hook run on the worker after each note a lock locked (its
    // index) and at each step of an unlock's row rebuild (its percentage); tests hold the worker
    // there.
    void SetLockWaits(int firstMs, int lastMs) {
        m_firstWaitMs = firstMs;
        m_lastWaitMs = lastMs;
    }
    void SetWorkerStepHook(std::function<void(int step)> hook) {
        m_workerStepHook = std::move(hook);
    }
    // The progress dialog while a lock or unlock runs; null otherwise.
    CImportProgress* GetProgressDialog() const { return m_progress; }
    // Whether the manager still holds a password (only while a lock or unlock runs).
    bool HoldsPassword() const { return !m_password.empty(); }

protected:
    bool event(QEvent* event) override;

private:
    intptr_t OnCopyEvent(const QStringList* paths, bool copy);
    intptr_t OnPasteEvent(const QString* destination);
    intptr_t OnRenameEvent(const QString* oldPath, const QString* newPath);
    intptr_t OnFavoriteEvent(const QStringList* paths, bool favorite);
    intptr_t OnDeleteFolderTree(const QString* folder, bool onlyWhenEmpty);
    intptr_t OnDeleteEvent(const QStringList* paths);
    intptr_t OnDeleteEmpty(bool everything, const QStringList* paths);
    intptr_t OnDeleteRestore(bool everything, const QStringList* paths);

    // Lock and unlock: what the worker tells the window, in order.
    struct LockNotice {
        enum Kind { kProgress, kStatus, kEnableCancel, kLibrary, kFailed, kLeftUnlocked, kClose };
        LockNotice(Kind k, int v = 0, int status = 0, QString t = QString())
            : kind(k), value(v), statusKind(status), text(std::move(t)) {}
        Kind kind;
        int value;
        int statusKind;
        QString text;
    };
    friend class updateLockUnlockListener;
    intptr_t OnLockEvent(const QStringList* paths, const QString* password);
    intptr_t OnUnlockEvent(const QString* path, const QString* password);
    void RunLockWorker(bool lock, const QString& title);
    void LockThreadProc();
    void UnLockThreadProc();
    void UpdateLockUnlockProgress(int base, int total, int kind, int value,
                                  const std::string* name);
    bool WaitOrCancel(int ms);
    void NotifyLock(LockNotice notice);
    void DrainLockNotices();
    void WipePassword();

    // FileOperationHost
    Answer askReplace(bool folder, const std::string& name, bool showApplyAll) override;
    void showMessage(int id, const std::string& text) override;
    bool isNoteOpen(const std::string& path) override;
    bool hasOpenNoteInFolder(const std::string& folder) override;
    void addIgnorePath(const std::string& path) override;
    void clearIgnoreList() override;
    void libraryChanged() override;
    // RecycleBinHost
    bool confirm(int kind, int notes, int folders, int scriblets) override;
    FileOps::PasswordAnswer askPassword(const std::string& path, const std::string& title) override;
    void setWaitCursor(bool on) override;

    QWidget* m_dialogOwner;
    std::unique_ptr<FileOps::OperationJournal> m_journal;
    std::unique_ptr<FileOps::FileOperation> m_operation;
    std::unique_ptr<FileOps::RecycleBin> m_recycleBin;
    PathTest m_noteIsOpen;
    PathTest m_hasOpenNoteInFolder;
    ReplacePrompt m_replacePrompt;
    MessagePrompt m_messagePrompt;
    ConfirmPrompt m_confirmPrompt;
    PasswordPrompt m_passwordPrompt;
    bool m_waitCursor = false;

    // The lock or unlock that runs: set before its worker starts, read by it.
    std::vector<std::string> m_lockList;
    std::string m_targetPath;
    std::string m_password;
    int m_firstWaitMs = 1000;
    int m_lastWaitMs = 500;
    std::function<void(int)> m_workerStepHook;
    std::atomic<bool> m_cancelRequested{false};
    std::thread m_lockThread;
    CImportProgress* m_progress = nullptr;
    bool m_closeSeen = true;
    QStringList m_failedNotes;
    bool m_leftUnlocked = false;
    // The worker's notices and wake-up.
    std::mutex m_lockMutex;  // guards the two below
    std::condition_variable m_cancelChanged;
    std::deque<LockNotice> m_lockNotices;
    // Reset after the worker is joined; DrainLockNotices runs on the window's thread.
    std::unique_ptr<ControlCore::ThreadWake> m_wake;
};
