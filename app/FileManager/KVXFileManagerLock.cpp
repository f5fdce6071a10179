// The file manager's note locking and unlocking: each runs on a worker behind the modal
// progress dialog, reports through a queue the window drains, and ends with the dialog closed
// and the worker joined before the message returns.

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>

#include "Common/CommonUtil.h"
#include "Common/ImportProgress.h"
#include "Common/KavelMessage.h"
#include "Common/ThreadName.h"
#include "ControlCore/ControlCoreListeners.h"
#include "FileInfo/FileInfo.h"
#include "FileManager/KVXFileManager.h"
#include "LibraryContext/LibraryContext.h"
#include "RowRefresh/RowRefresh.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLockLog = "[APP] ";
// Status notices (message 1111) of the lock and the unlock.
constexpr int kUnlocking = 10;
constexpr int kUnlocked = 11;
constexpr int kUnlockCancelled = 12;
constexpr int kLocking = 13;
constexpr int kLocked = 14;
constexpr int kLockCancelled = 15;

// Keeps the extension, unlike NoteName(): "/a/b.c" gives "b.c", and a path without a slash comes
// back whole.
std::string BaseNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Drops the folder and only the last extension, so "/a/b.c.d" gives "b.c". Used for the names in
// the failure messages.
QString NoteName(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).completeBaseName();
}

}  // namespace

// The unlock's row rebuild reports 40 to 100 through it.
class updateLockUnlockListener : public ControlCore::updatePageProgressListener {
public:
    // start and end are the part of the progress bar that the rebuild fills. The manager is
    // borrowed and must outlive the listener, which lives on the worker's stack.
    updateLockUnlockListener(int start, int end, int kind, CKVXFileManager* manager)
        : m_start(start), m_end(end), m_kind(kind), m_manager(manager) {}
    void updateProgress(int percent) override {
        ORVI_LOG(2, kLockLog, "updateProgress()");
        // Scales the rebuild's own percentage into that part. From 40 to 100, a report of 50 gives
        // 40 + 60 * 50 / 100 = 70.
        const int value = m_start + (m_end - m_start) * percent / 100;
        // With base 0 and total 100 the value passes through unchanged, and the null name keeps
        // the dialog's text.
        m_manager->UpdateLockUnlockProgress(0, 100, m_kind, value, nullptr);
        if (m_manager->m_workerStepHook) m_manager->m_workerStepHook(percent);
    }

private:
    int m_start;
    int m_end;
    int m_kind;
    CKVXFileManager* m_manager;
};

// The characters are overwritten first, because clear() only sets the length to zero and would
// leave nothing for the fill to cover. Call it only when no worker is reading the password.
void CKVXFileManager::WipePassword() {
    std::fill(m_password.begin(), m_password.end(), '\0');
    m_password.clear();
    m_password.shrink_to_fit();
}

intptr_t CKVXFileManager::OnLockEvent(const QStringList* paths, const QString* password) {
    ORVI_LOG(0, kLockLog, "OnLockEvent()");
    // A joinable thread means that a lock or unlock is still running. The modal dialog keeps
    // delivering messages, so a second request can arrive then; it is refused before it touches
    // the shared list, path and password.
    if (password == nullptr || m_lockThread.joinable()) return 0;
    // An empty list later tells the worker to lock m_targetPath alone, so entries from an earlier
    // run must not remain.
    m_lockList.clear();
    if (paths != nullptr) {
        for (const QString& path : *paths) m_lockList.push_back(path.toStdString());
        // An empty list is not the same as a null one: it ends the request, while null asks the
        // main frame for the selected note.
        if (m_lockList.empty()) return 0;
        m_targetPath = m_lockList.front();
    } else {
        QString target;
        // The answer is written into the local string during the send and is read right after it.
        SendMessageToMainFrame(UM_GET_SELECTED_NOTE_PATH, 0, reinterpret_cast<intptr_t>(&target));
        m_targetPath = target.toStdString();
        if (m_targetPath.empty()) return 0;
    }
    QString shown = QString::fromStdString(BaseNameOf(m_targetPath));
    // With three notes the first text ends in " (1/3)"; the worker's progress notices then replace
    // it as it moves on.
    if (m_lockList.size() > 1) shown += QStringLiteral(" (1/%1)").arg(m_lockList.size());
    m_password = password->toStdString();
    RunLockWorker(true, shown);
    return 0;
}

intptr_t CKVXFileManager::OnUnlockEvent(const QString* path, const QString* password) {
    ORVI_LOG(0, kLockLog, "OnUnlockEvent()");
    if (path == nullptr || password == nullptr || path->isEmpty() || m_lockThread.joinable())
        return 0;
    m_lockList.clear();
    m_targetPath = path->toStdString();
    m_password = password->toStdString();
    RunLockWorker(false, QString::fromStdString(BaseNameOf(m_targetPath)));
    return 0;
}

// Runs one lock or unlock from start to end on the window's thread. The caller has set the list,
// the target path and the password; the worker reads them without a lock, so they must not change
// before the join.
void CKVXFileManager::RunLockWorker(bool lock, const QString& text) {
    ClearWatcherIgnoreList();
    // State from the previous run is reset before the thread starts, or an old cancel would end
    // this run at once.
    m_cancelRequested = false;
    m_failedNotes.clear();
    m_leftUnlocked = false;
    {
        std::lock_guard<std::mutex> guard(m_lockMutex);
        m_lockNotices.clear();
    }
    CImportProgress dialog(m_dialogOwner);
    dialog.SetCancelTarget(this);
    dialog.m_strTitle = lock ? tr("Lock") : tr("Unlock");
    dialog.m_nCancelKind = CImportProgress::kLockKind;
    dialog.SetText(text);
    // Set before the first drain, so that notices find the dialog. It points to a local and is
    // cleared again before this method returns.
    m_progress = &dialog;
    m_closeSeen = false;
    m_lockThread = std::thread([this, lock] { lock ? LockThreadProc() : UnLockThreadProc(); });
    // The worker's close notice ends the dialog; when it has come already there is none.
    DrainLockNotices();
    // Entering the modal loop after the close notice has been handled would leave a dialog that
    // nothing closes.
    if (!m_closeSeen) dialog.DoModal();
    // The dialog may end before the worker does, so the join is what guarantees that the work is
    // over.
    m_lockThread.join();
    m_progress = nullptr;
    // Picks up notices that came after the dialog's last drain, among them failed notes.
    // m_progress is null by now, so progress and close notices no longer reach the dialog.
    DrainLockNotices();
    // Only after the join, since the worker passes m_password on by reference and a cancelled
    // unlock needs it again.
    WipePassword();
    ClearWatcherIgnoreList();
    if (!m_failedNotes.isEmpty())
        showMessage(
            -1, (lock ? tr("These notes could not be locked: %1") : tr("%1 could not be unlocked."))
                    .arg(m_failedNotes.join(QStringLiteral(", ")))
                    .toStdString());
    if (m_leftUnlocked)
        showMessage(-1, tr("The unlock was cancelled, but %1 could not be locked again: it was "
                           "left unlocked.")
                            .arg(NoteName(m_targetPath))
                            .toStdString());
}

// Returns true as soon as a cancel is requested and false when the time runs out. The flag is
// tested before sleeping, so a cancel that came earlier ends the wait at once; a negative time
// counts as zero.
bool CKVXFileManager::WaitOrCancel(int ms) {
    std::unique_lock<std::mutex> lock(m_lockMutex);
    return m_cancelChanged.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)),
                                    [this] { return m_cancelRequested.load(); });
}

// Maps value out of total onto the range from base to 100 and queues it. With base 50, total 4 and
// value 1 the bar goes to 50 + 50 * 1 / 4 = 62, and a given name is followed by " (2/4)", as value
// counts from zero.
void CKVXFileManager::UpdateLockUnlockProgress(int base, int total, int kind, int value,
                                               const std::string* name) {
    // Keeps the division below from dividing by zero.
    if (total <= 0) return;
    LockNotice notice(LockNotice::kProgress, base + (100 - base) * value / total, kind);
    if (name != nullptr) {
        notice.text = QString::fromStdString(BaseNameOf(*name));
        if (total > 1) notice.text += QStringLiteral(" (%1/%2)").arg(value + 1).arg(total);
    }
    NotifyLock(std::move(notice));
}

namespace {

// The cover kind of "4_transparentCover.png", the cover drawn from the note's first page.
constexpr int kCoverFromFirstPage = 4;
constexpr const char* kCoverFromFirstPageName = "4_transparentCover.png";

// A cover drawn from the note's first page is drawn again: from the page (blank false) or as a
// plain page with nothing of the note (blank true, before the note is locked: the cover is the
// one entry a locked note keeps in the clear). True when done or when the note has another cover.
bool RedrawPageCover(const std::string& note, bool blank) {
    std::string cover;
    if (FileInfo::getCoverImage(cover, note) != kCoverFromFirstPage) return true;
    const QString cache = QString::fromStdString(LibraryContext::current().paths().thumbnailCache);
    QDir().mkpath(cache);
    // The temporary folder is deleted with its contents when this function returns, so
    // setCoverImage() has to finish with the picture before then.
    const QTemporaryDir folder(cache + QStringLiteral("/cover-XXXXXX"));
    if (!folder.isValid()) return false;
    const QString picture = folder.filePath(QLatin1String(kCoverFromFirstPageName));
    // The cover is replaced only when the picture was drawn; otherwise the note keeps the one it
    // has.
    const bool done = MakeNoteCoverImage(picture, QString::fromStdString(note), blank) &&
                      RowRefresh::setCoverImage(note, std::string(), picture.toStdString());
    if (!done) ORVI_LOG(0, "[LIB] ", "The cover of %s could not be drawn again", note.c_str());
    return done;
}

// Locks the note with a cover that shows none of its pages; a lock that fails gets its cover
// from the first page back.
bool LockWithBlankCover(const std::string& note, const std::string& password) {
    // Blanking has to come before the lock. If it fails the note is not locked at all, so that its
    // first page does not stay visible on the cover.
    if (!RedrawPageCover(note, true)) return false;
    if (RowRefresh::lockNote(note, password)) return true;
    RedrawPageCover(note, false);
    return false;
}

}  // namespace

// Runs on the worker and touches no widget: what the user sees goes through NotifyLock(). The time
// before the first note is the only point where a cancel takes effect.
void CKVXFileManager::LockThreadProc() {
    SetDebuggerThreadName("LockThreadProc");
    UpdateLockUnlockProgress(0, 100, kLocking, 50, nullptr);
    if (WaitOrCancel(m_firstWaitMs)) {
        NotifyLock({LockNotice::kStatus, 0, kLockCancelled});
    } else {
        // The button goes off before the first note is touched, because the loop below does not
        // look at the cancel flag.
        NotifyLock({LockNotice::kEnableCancel, 0});
        const std::vector<std::string> notes =
            m_lockList.empty() ? std::vector<std::string>{m_targetPath} : m_lockList;
        const int total = static_cast<int>(notes.size());
        bool failed = false;
        for (int i = 0; i < total; ++i) {
            const std::string& note = notes[static_cast<size_t>(i)];
            AddWatcherIgnorePath(QString::fromStdString(note));
            if (!LockWithBlankCover(note, m_password)) {
                // One failed note does not stop the others; it is queued by name, and the window
                // lists all failures in one message after the join.
                failed = true;
                NotifyLock({LockNotice::kFailed, 0, 0, NoteName(note)});
            }
            // Counts from i, so the last of four notes shows 87; the full 100 follows only when
            // none failed. A single note from the main frame's selection skips this step.
            if (!m_lockList.empty()) UpdateLockUnlockProgress(50, total, kLocking, i, &note);
            if (m_workerStepHook) m_workerStepHook(i);
        }
        if (!failed) {
            UpdateLockUnlockProgress(0, 100, kLocking, 100, nullptr);
            // Leaves the full bar on view for a moment before the close notice.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max(m_lastWaitMs, 0)));
        }
        // "Locked" only when every note took the lock.
        NotifyLock({LockNotice::kStatus, 0, failed ? kLockCancelled : kLocked});
    }
    NotifyLock({LockNotice::kLibrary});
    // Stays last: the window handles notices in queue order, and this one ends the dialog.
    NotifyLock({LockNotice::kClose});
}

// Unlocks the note, rebuilds its page rows and draws its cover again. Unlike the lock, it can be
// cancelled while it works, and a cancel is undone by locking the note again.
void CKVXFileManager::UnLockThreadProc() {
    SetDebuggerThreadName("UnLockThreadProc");
    updateLockUnlockListener listener(40, 100, kUnlocking, this);
    UpdateLockUnlockProgress(0, 100, kUnlocking, 40, nullptr);
    const QString note = QString::fromStdString(m_targetPath);
    ClearWatcherIgnoreList();
    // Both the folder and the note are ignored, so that the watcher does not take the unlock's own
    // writes for outside changes.
    AddWatcherIgnorePath(QFileInfo(note).absolutePath());
    AddWatcherIgnorePath(note);
    // Nothing has been unlocked here, so there is nothing to undo; the failure is reported and the
    // dialog closed.
    if (!RowRefresh::unlockNote(m_targetPath, m_password)) {
        NotifyLock({LockNotice::kFailed, 0, 0, NoteName(m_targetPath)});
        NotifyLock({LockNotice::kStatus, 0, kUnlockCancelled});
        NotifyLock({LockNotice::kLibrary});
        NotifyLock({LockNotice::kClose});
        return;
    }
    // A cancel that came during unlockNote() skips the rebuild. The rebuild gets the same flag,
    // which is why it is tested again below.
    if (!m_cancelRequested)
        RowRefresh::updateLockState(m_targetPath, false, &listener, &m_cancelRequested);
    if (m_cancelRequested) {
        // Cancelled: the note is locked again with the same password.
        AddWatcherIgnorePath(note);
        // If this lock fails, the note stays unlocked on disk, so a notice makes the window say so
        // after the run.
        if (!LockWithBlankCover(m_targetPath, m_password)) NotifyLock({LockNotice::kLeftUnlocked});
        NotifyLock({LockNotice::kStatus, 0, kUnlockCancelled});
    } else {
        // The cover shows the first page again, now that the page rows are back.
        RedrawPageCover(m_targetPath, false);
        UpdateLockUnlockProgress(0, 100, kUnlocking, 100, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(m_lastWaitMs, 0)));
        NotifyLock({LockNotice::kStatus, 0, kUnlocked});
    }
    NotifyLock({LockNotice::kLibrary});
    NotifyLock({LockNotice::kClose});
}

// Called from the worker and from the window's thread. The notice is in the queue before the
// wake-up, so the drain it causes finds it, and the mutex is free again by then.
void CKVXFileManager::NotifyLock(LockNotice notice) {
    {
        std::lock_guard<std::mutex> lock(m_lockMutex);
        m_lockNotices.push_back(std::move(notice));
    }
    m_wake->Wake();
}

void CKVXFileManager::DrainLockNotices() {
    std::deque<LockNotice> notices;
    {
        std::lock_guard<std::mutex> lock(m_lockMutex);
        // The queue is taken in one step and handled with the mutex released. The handlers send
        // messages, and one that led back to NotifyLock() or a cancel would otherwise block on the
        // mutex.
        notices.swap(m_lockNotices);
    }
    for (const LockNotice& notice : notices) {
        switch (notice.kind) {
            case LockNotice::kProgress:
                if (m_progress != nullptr) {
                    m_progress->SetPosition(notice.value);
                    // An empty text means that only the position changed, so the last note name
                    // stays.
                    if (!notice.text.isEmpty()) m_progress->SetText(notice.text);
                }
                PostMessageToMainFrame(UM_SYNC_NOTICE, notice.statusKind, notice.value);
                break;
            case LockNotice::kStatus:
                PostMessageToMainFrame(UM_SYNC_NOTICE, notice.statusKind, 0);
                break;
            case LockNotice::kEnableCancel:
                if (m_progress != nullptr) m_progress->GetCancelButton()->setEnabled(notice.value);
                break;
            case LockNotice::kLibrary:
                SendToLibraryBar(UM_LIBRARY_FILES_CHANGED, 0, 0);
                break;
            case LockNotice::kFailed:
                m_failedNotes << notice.text;
                break;
            case LockNotice::kLeftUnlocked:
                m_leftUnlocked = true;
                break;
            case LockNotice::kClose:
                // Set even when the dialog is not on screen yet; RunLockWorker() reads it to
                // decide whether to open the dialog at all.
                m_closeSeen = true;
                if (m_progress != nullptr && m_progress->isVisible())
                    SendKavelMessage(m_progress, CImportProgress::kProgressCloseMessage, 0, 0);
                break;
        }
    }
}
