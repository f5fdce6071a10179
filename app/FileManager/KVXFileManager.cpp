/*
 * Turns the program's file requests into runs of the file operations core and the recycle bin, and
 * reports the outcome to the library bar. A request enters through event(), is picked by number in
 * OnMessage(), and its handler unpacks the pointers, converts the Qt strings to UTF-8 and calls
 * the core. While that call runs, the core comes back through the host methods to ask a question,
 * show a message or mark a path for the watcher. Both directions share the wait-cursor flag: a
 * running operation sets it, and a dialog lifts the cursor while it is up. Lock requests are
 * dispatched here too, but their work runs on a worker thread.
 */
#include "FileManager/KVXFileManager.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "Common/CheckPasswordDlg.h"
#include "Common/CommonUtil.h"
#include "Common/FileExistDialog.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "DiskSteps/DiskSteps.h"
#include "FileDbOperation/FileDbOperation.h"
#include "FileInfo/FileInfo.h"
#include "FileManager/DeleteMessage.h"
#include "RowRefresh/RowRefresh.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
// Sent with wParam 1 when a copy or cut list has been taken, and with 0 when a paste uses it up.
constexpr int kPasteReady = 1367;
constexpr int kSelectPath = 1371;
// The same number as UM_FM_DELETE, but this one goes out to the library bar, while UM_FM_DELETE
// comes in to OnMessage().
constexpr int kFolderListChanged = 1155;
constexpr int kPasswordToDelete = 1;

// Reads a message word as a borrowed pointer. The type is not checked, so the sender and the case
// in OnMessage() must agree on it; a zero word gives null, which the handlers test for.
template <typename T>
const T* Pointer(intptr_t word) {
    return reinterpret_cast<const T*>(word);
}

std::vector<std::string> Utf8Paths(const QStringList& paths) {
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(paths.size()));
    for (const QString& path : paths) out.push_back(path.toStdString());
    return out;
}

}  // namespace

CKVXFileManager::CKVXFileManager(QObject* parent, QWidget* dialogOwner)
    : QObject(parent), m_dialogOwner(dialogOwner) {
    ORVI_LOG(0, kLogPrefix, "CKVXFileManager()");
    setObjectName(QStringLiteral("KVXFileManager"));
    // The journal comes first because the operation and the recycle bin both take a reference to
    // it. It is also declared before them, so it is destroyed after them.
    m_journal = std::make_unique<FileOps::OperationJournal>(
        FileOps::OperationJournal::pathBeside(getDatabasePath()));
    // The host bases are inherited privately, so the conversion has to be made here, inside a
    // member; make_unique could not make it itself.
    m_operation = std::make_unique<FileOps::FileOperation>(
        static_cast<FileOps::FileOperationHost&>(*this), *m_journal);
    m_recycleBin = std::make_unique<FileOps::RecycleBin>(
        static_cast<FileOps::RecycleBinHost&>(*this), *m_journal);
    m_wake = std::make_unique<ControlCore::ThreadWake>([this] { DrainLockNotices(); });
}

// Ends a lock worker that still runs before the members it uses go away. The flag and the
// notification cut its cancellable wait short, the join waits for the rest, and only then are the
// password and the wake-up it uses released.
CKVXFileManager::~CKVXFileManager() {
    ORVI_LOG(0, kLogPrefix, "~CKVXFileManager()");
    {
        std::lock_guard<std::mutex> lock(m_lockMutex);
        m_cancelRequested = true;
        m_cancelChanged.notify_all();
    }
    if (m_lockThread.joinable()) m_lockThread.join();
    WipePassword();
    m_wake.reset();
}

void CKVXFileManager::SetOpenNoteChecks(PathTest noteIsOpen, PathTest hasOpenNoteInFolder) {
    m_noteIsOpen = std::move(noteIsOpen);
    m_hasOpenNoteInFolder = std::move(hasOpenNoteInFolder);
}

bool CKVXFileManager::event(QEvent* event) {
    // The result is written back into the event, where the sender can read it once delivery
    // returns. Other events go on to QObject.
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto& message = static_cast<CKavelMessageEvent&>(*event);
        message.result = OnMessage(message.message, message.wParam, message.lParam);
        return true;
    }
    return QObject::event(event);
}

// Maps the two message words to typed arguments. The order differs between messages: copy, cut,
// paste and delete carry their data in l, while rename, favourite, lock and unlock use both words.
// An unknown message gives 0.
intptr_t CKVXFileManager::OnMessage(int message, intptr_t w, intptr_t l) {
    switch (message) {
        case UM_FM_COPY:
            return OnCopyEvent(Pointer<QStringList>(l), true);
        case UM_FM_CUT:
            return OnCopyEvent(Pointer<QStringList>(l), false);
        case UM_FM_PASTE:
            return OnPasteEvent(Pointer<QString>(l));
        case UM_FM_RENAME:
            return OnRenameEvent(Pointer<QString>(w), Pointer<QString>(l));
        case UM_FM_FAVORITE:
            return OnFavoriteEvent(Pointer<QStringList>(w), l != 0);
        case UM_FM_LOCK:
            return OnLockEvent(Pointer<QStringList>(w), Pointer<QString>(l));
        case UM_FM_UNLOCK:
            return OnUnlockEvent(Pointer<QString>(w), Pointer<QString>(l));
        case UM_FM_CLOSE_PROGRESS:
            // Queued rather than closed at once, so notices that are already waiting are handled
            // before the close.
            NotifyLock({LockNotice::kClose});
            return 0;
        case UM_FM_CANCEL_LOCK: {
            // The flag changes under the mutex that WaitOrCancel() holds while it tests it.
            // Without the lock, the notification could fall between that test and the sleep, and
            // the worker would wait out its full time.
            std::lock_guard<std::mutex> lock(m_lockMutex);
            m_cancelRequested = true;
            m_cancelChanged.notify_all();
            return 0;
        }
        case UM_FM_ENABLE_CANCEL:
            NotifyLock({LockNotice::kEnableCancel, w != 0 ? 1 : 0});
            return 0;
        case UM_FM_DELETE_FOLDER_TREE:
            return OnDeleteFolderTree(Pointer<QString>(w), l == UM_FM_ONLY_WHEN_EMPTY);
        case UM_FM_DELETE:
            return OnDeleteEvent(Pointer<QStringList>(l));
        case UM_FM_EMPTY:
            return OnDeleteEmpty(w == 1, Pointer<QStringList>(l));
        case UM_FM_RESTORE:
            return OnDeleteRestore(w == 1, Pointer<QStringList>(l));
        case UM_FM_OVERWRITE_ALL:
            m_operation->setOverwriteAll(w == 1);
            return 0;
        case UM_FM_SKIP_ALL:
            m_operation->setSkipAll(w == 1);
            return 0;
        default:
            return 0;
    }
}

intptr_t CKVXFileManager::OnCopyEvent(const QStringList* paths, bool copy) {
    ORVI_LOG(0, kLogPrefix, copy ? "OnCopyEvent()" : "OnCutEvent()");
    if (paths == nullptr) return 0;
    // The paste command is announced only when the core accepts the list.
    if (m_operation->setCopyList(Utf8Paths(*paths), copy)) SendToLibraryBar(kPasteReady, 1, 0);
    return 0;
}

intptr_t CKVXFileManager::OnPasteEvent(const QString* destination) {
    // A list is pasted once.
    SendToLibraryBar(kPasteReady, 0, 0);
    // The notice above has gone out by now, so even a paste without a destination withdraws the
    // paste command.
    if (destination == nullptr) return 0;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Tells the dialogs that the core may open during the paste that a wait cursor is set and must
    // be lifted while they are up.
    m_waitCursor = true;
    const FileOps::FileOperation::PasteResult result =
        m_operation->paste(destination->toStdString());
    m_waitCursor = false;
    QApplication::restoreOverrideCursor();
    if (!result.ran) return 0;
    SendToLibraryBar(UM_LIBRARY_FILES_CHANGED, 0, 0);
    // The message carries the address of this local string, so it is valid only until the handler
    // returns.
    const QString last = QString::fromStdString(result.lastPasted);
    SendToLibraryBar(kSelectPath, 0, reinterpret_cast<intptr_t>(&last));
    ShowStatusBarSummary(QString(), result.files, result.folders, result.summaryKind);
    return 0;
}

intptr_t CKVXFileManager::OnRenameEvent(const QString* oldPath, const QString* newPath) {
    if (oldPath == nullptr || newPath == nullptr) return 0;
    // A source that is already gone ends the rename quietly, without a message.
    if (!QFileInfo(*oldPath).exists()) return 0;
    if (m_operation->rename(oldPath->toStdString(), newPath->toStdString())) return 0;
    // Saved at once, because the string and dialog calls below may change errno.
    const int error = errno;
    showMessage(
        -1, tr("%1 could not be renamed: %2")
                .arg(QFileInfo(*oldPath).fileName(), QString::fromLocal8Bit(std::strerror(error)))
                .toStdString());
    return 0;
}

intptr_t CKVXFileManager::OnFavoriteEvent(const QStringList* paths, bool favorite) {
    ORVI_LOG(0, kLogPrefix, "OnFavoriteEvent()");
    if (paths == nullptr) return 0;
    for (const QString& path : *paths) {
        const std::string note = path.toStdString();
        // A note already in the wanted state is skipped and not written again.
        if (FileInfo::isFavorite(note) == favorite) continue;
        // The ignore list is rebuilt for each note with its folder and its file, and cleared after
        // the write, so that it covers this one change only.
        ClearWatcherIgnoreList();
        AddWatcherIgnorePath(QFileInfo(path).absolutePath());
        AddWatcherIgnorePath(path);
        if (!RowRefresh::setFavorite(note, favorite))
            ORVI_LOG(0, kLogPrefix, "OnFavoriteEvent() - FAIL %s", note.c_str());
        ClearWatcherIgnoreList();
    }
    // Sent once after the loop, also when every note was skipped or failed.
    SendToLibraryBar(UM_LIBRARY_FILES_CHANGED, 0, 0);
    return 0;
}

// Removes a folder in one of two ways. With onlyWhenEmpty the result tells whether the folder
// went, 1 or 0; the full removal is left to the core and gives 1 whatever came of it.
intptr_t CKVXFileManager::OnDeleteFolderTree(const QString* folder, bool onlyWhenEmpty) {
    if (folder == nullptr) return 0;
    if (onlyWhenEmpty) {
        const std::string path = folder->toStdString();
        if (!FileOps::isRealFolder(path)) return 0;
        ClearWatcherIgnoreList();
        AddWatcherIgnorePath(*folder);
        // rmdir refuses a folder that still holds anything.
        const bool removed = FileOps::removeEmptyFolder(path);
        // The database is told only after the folder has left the disk, so a refused removal
        // leaves its rows alone.
        if (removed) FileDbOperation::folderDeleteComplete(path);
        ClearWatcherIgnoreList();
        if (removed) SendToLibraryBar(UM_LIBRARY_FILES_CHANGED, 0, 0);
        return removed ? 1 : 0;
    }
    m_operation->deleteFolderTree(folder->toStdString());
    return 1;
}

intptr_t CKVXFileManager::OnDeleteEvent(const QStringList* paths) {
    if (paths == nullptr || paths->isEmpty()) return 0;
    const FileOps::RecycleBin::Result result = m_recycleBin->deleteItems(Utf8Paths(*paths));
    if (result.changed > 0) {
        // Only the first path is sent, even when several items were deleted; the copy lives as
        // long as the send.
        const QString first = paths->front();
        SendToLibraryBar(kFolderListChanged, 0, reinterpret_cast<intptr_t>(&first));
    }
    return 0;
}

intptr_t CKVXFileManager::OnDeleteEmpty(bool everything, const QStringList* paths) {
    // A null list is passed on as an empty one, since a request for the whole bin needs no paths.
    const std::vector<std::string> list = paths ? Utf8Paths(*paths) : std::vector<std::string>();
    if (!m_recycleBin->emptyItems(list, everything).ran) return 0;
    SendToLibraryBar(kFolderListChanged, 0, 0);
    SendToLibraryBar(UM_LIBRARY_FILES_CHANGED, 0, 0);
    return 0;
}

intptr_t CKVXFileManager::OnDeleteRestore(bool everything, const QStringList* paths) {
    const std::vector<std::string> list = paths ? Utf8Paths(*paths) : std::vector<std::string>();
    if (!m_recycleBin->restoreItems(list, everything).ran) return 0;
    SendToLibraryBar(kFolderListChanged, 0, 0);
    SendToLibraryBar(UM_LIBRARY_FILES_CHANGED, 0, 0);
    return 0;
}

// An installed prompt answers in place of the dialog and leaves the cursor alone. Any dialog
// answer but OK counts as a refusal.
bool CKVXFileManager::confirm(int kind, int notes, int folders, int scriblets) {
    if (m_confirmPrompt) return m_confirmPrompt(kind, notes, folders, scriblets);
    CDeleteMessage box(m_dialogOwner);
    box.m_nKind = kind;
    box.m_nNotes = notes;
    box.m_nFolders = folders;
    box.m_nScriblets = scriblets;
    // The override cursor is taken off for the dialog and put back after it. m_waitCursor stays
    // true meanwhile, since the operation is still running; the two calls must stay paired,
    // because Qt keeps override cursors on a stack.
    if (m_waitCursor) QApplication::restoreOverrideCursor();
    const int answer = box.DoModal();
    if (m_waitCursor) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    return answer == IDOK;
}

FileOps::PasswordAnswer CKVXFileManager::askPassword(const std::string& path,
                                                     const std::string& title) {
    const QString note = QString::fromStdString(path);
    const QString shown = QString::fromStdString(title);
    if (m_passwordPrompt) return m_passwordPrompt(note, shown);
    CCheckPasswordDlg prompt;
    prompt.SetFilePath(note);
    prompt.SetTile(shown);
    prompt.SetCheckPurpose(kPasswordToDelete);
    if (m_waitCursor) QApplication::restoreOverrideCursor();
    const int answer = prompt.DoModal();
    if (m_waitCursor) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Three outcomes are kept apart: OK is the right password, Cancel is the user giving up, and
    // any other dialog result counts as a wrong password.
    if (answer == IDOK) return FileOps::PasswordAnswer::Right;
    if (answer == IDCANCEL) return FileOps::PasswordAnswer::Cancel;
    return FileOps::PasswordAnswer::Wrong;
}

void CKVXFileManager::setWaitCursor(bool on) {
    // A repeated call with the same value does nothing, so there is at most one cursor of this
    // kind on Qt's stack. Two calls with true and one with false would otherwise leave the wait
    // cursor on.
    if (on == m_waitCursor) return;
    m_waitCursor = on;
    if (on)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::restoreOverrideCursor();
}

FileOps::FileOperationHost::Answer CKVXFileManager::askReplace(bool folder, const std::string& name,
                                                               bool showApplyAll) {
    const QString shown = QString::fromStdString(name);
    if (m_replacePrompt) return m_replacePrompt(folder, shown, showApplyAll);
    FileExistDialog dialog(m_dialogOwner);
    dialog.m_strPath = shown;
    dialog.m_nMessageKind = folder ? 2 : 1;
    // The dialog's flag has the opposite sense: a single item is one for which no "apply to all"
    // is offered.
    dialog.m_bSingleItem = !showApplyAll;
    if (m_waitCursor) QApplication::restoreOverrideCursor();
    const int answer = dialog.DoModal();
    if (m_waitCursor) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    Answer result;
    result.replace = answer == IDOK;
    result.applyAll = dialog.m_bApplyAll;
    return result;
}

// Shows the text over the dialog owner. The id reaches only an installed prompt; the dialog does
// not use it, and this class passes -1 for its own messages.
void CKVXFileManager::showMessage(int id, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    if (m_messagePrompt) {
        m_messagePrompt(id, shown);
        return;
    }
    COneButtonDialog box(m_dialogOwner);
    box.SetTitle(QStringLiteral("Kavel"));
    box.SetMessage(shown);
    box.m_strButtonText = tr("Close");
    if (m_waitCursor) QApplication::restoreOverrideCursor();
    box.DoModal();
    if (m_waitCursor) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

bool CKVXFileManager::isNoteOpen(const std::string& path) {
    // Until SetOpenNoteChecks() has installed a test, no note counts as open. The folder question
    // below behaves the same way.
    return m_noteIsOpen && m_noteIsOpen(QString::fromStdString(path));
}

bool CKVXFileManager::hasOpenNoteInFolder(const std::string& folder) {
    return m_hasOpenNoteInFolder && m_hasOpenNoteInFolder(QString::fromStdString(folder));
}

void CKVXFileManager::addIgnorePath(const std::string& path) {
    AddWatcherIgnorePath(QString::fromStdString(path));
}

void CKVXFileManager::clearIgnoreList() {
    ClearWatcherIgnoreList();
}

void CKVXFileManager::libraryChanged() {
    SendToLibraryBar(UM_LIBRARY_FILES_CHANGED, 0, 0);
}
