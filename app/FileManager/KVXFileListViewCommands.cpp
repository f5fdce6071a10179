// The note list view's context menu and commands: which menu the selection gets, what is greyed
// or renamed in it, and where each command goes (the application, the library pane, the file
// manager or the import window).

#include <sys/stat.h>

#include <QContextMenuEvent>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <cerrno>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "FileDbOperation/FileDbOperation.h"
#include "FileInfo/FileInfo.h"
#include "FileManager/EnterLock.h"
#include "FileManager/GridSelectionCommands.h"
#include "FileManager/KVXFileListView.h"
#include "FileManager/KVXFileManager.h"
#include "FileManager/LibraryMenu.h"
#include "FileManager/LibraryMessages.h"
#include "LibraryCoreQt.h"
#include "RowRefresh/RowRefresh.h"
#include "orvi/Log.h"

using namespace LibraryMenu;

namespace {

constexpr const char* kCmdLog = "[APP] ";
constexpr int kMaxFolderPath = 248;
constexpr int kMaxNewFolderTries = 100000;
constexpr int kDeleteMessage = 1155;
constexpr int kViewScriblet = 13;

bool IsFavoritesList(int type) {
    return type == 3 || type == 4 || type == 5;
}

}  // namespace

void CKVXFileListView::SetOpenNoteChecks(PathTest noteIsOpen, PathTest hasOpenNoteInFolder) {
    m_noteIsOpen = std::move(noteIsOpen);
    m_hasOpenNoteInFolder = std::move(hasOpenNoteInFolder);
}

bool CKVXFileListView::NoteIsOpen(const QString& path) const {
    return m_noteIsOpen && !path.isEmpty() && m_noteIsOpen(path);
}

bool CKVXFileListView::HoldsOpenNote(const QString& folder) const {
    return m_hasOpenNoteInFolder && !folder.isEmpty() && m_hasOpenNoteInFolder(folder);
}

int CKVXFileListView::CheckSeletedItem() const {
    const std::vector<int> rows = m_list->SelectedRows();
    if (rows.empty()) return 0;
    const QString scriblet = CKVXListCtrl::ScribletFolder();
    if (rows.size() == 1) {
        const LibraryItemData* r = m_list->listModel()->record(rows.front());
        if (r != nullptr && r->isFolder) return r->fullPath == scriblet ? 3 : 1;
        if (r != nullptr && r->isLocked) return 10;
        if (r != nullptr && CKVXListCtrl::InScribletFolder(r->fullPath)) return 4;
        return 2;
    }
    size_t folders = 0, memos = 0, notes = 0;
    for (int row : rows) {
        const LibraryItemData* r = m_list->listModel()->record(row);
        if (r != nullptr && r->isFolder)
            ++folders;
        else if (r != nullptr && CKVXListCtrl::InScribletFolder(r->fullPath))
            ++memos;
        else
            ++notes;
    }
    if (folders == rows.size()) return 5;
    if (notes == rows.size()) return 6;
    if (memos == rows.size()) return 7;
    return memos == 0 ? 8 : 9;
}

std::unique_ptr<QMenu> CKVXFileListView::PrepareContextMenu(const QPoint& screenPoint, QPoint* at) {
    ORVI_LOG(0, kCmdLog, "OnContextMenu()");
    const int kind = CheckSeletedItem();
    const std::vector<int> rows = m_list->SelectedRows();
    const bool keyboard = screenPoint.x() < 1 && screenPoint.y() < 1;
    QPoint point = screenPoint;
    if (keyboard && kind != 0) {
        const QModelIndex first = m_list->listModel()->index(rows.front());
        m_list->scrollTo(first, QAbstractItemView::EnsureVisible);
        const QRect cell = m_list->visualRect(first);
        point = m_list->viewport()->mapToGlobal(cell.center()) - QPoint(20, 10);
    }
    int menuId = GridSelectionCommands::SelectionMenu(kind);
    if (kind == 0) {
        if (IsFavoritesList(m_listType)) return nullptr;
        menuId = m_listType == kListScriblet ? kMenuScribletEmpty : kMenuEmpty;
    }
    if (menuId == 0) return nullptr;
    std::unique_ptr<QMenu> menu = Build(menuId, this);
    if (menu == nullptr) return nullptr;
    const QString first = rows.empty() ? QString() : m_list->getItemFullPath(rows.front());
    const LibraryItemData* firstRecord =
        rows.empty() ? nullptr : m_list->listModel()->record(rows.front());
    switch (menuId) {
        case kMenuEmpty:
        case kMenuScribletEmpty:
            SendMessageToMainFrame(UM_SET_SELECTED_NOTE_PATH, 0,
                                   reinterpret_cast<intptr_t>(&m_currentFolder));
            if (keyboard) point = QCursor::pos();
            if (menuId == kMenuEmpty) Remove(*menu, ID_VIEWBY_LOCATION);
            break;
        case kMenuFolder: {
            SendMessageToMainFrame(UM_SET_SELECTED_NOTE_PATH, 0,
                                   reinterpret_cast<intptr_t>(&first));
            const bool busy = NoteIsOpen(first) || HoldsOpenNote(first);
            for (int id : {ID_FOLDER_CUT, ID_FOLDER_DELETE, ID_FOLDER_RENAME})
                Enable(*menu, id, !busy);
            Enable(*menu, ID_FOLDER_PASTE, SendToLibraryBar(LibraryMsg::kGetPasteReady, 0, 0) > 0);
            // A folder without notes, or holding a locked one, has nothing it can export.
            Enable(*menu, ID_FOLDER_EXPORT,
                   getNoteCountInTree(first, false) > 0 && !hasLockedNotes(first));
            break;
        }
        case kMenuNote: {
            SendMessageToMainFrame(UM_SET_SELECTED_NOTE_PATH, 0,
                                   reinterpret_cast<intptr_t>(&first));
            const bool open = NoteIsOpen(first) || HoldsOpenNote(first);
            for (int id : {ID_NOTE_CUT, ID_NOTE_DELETE, ID_NOTE_RENAME, ID_OPEN_IN_NEW_TAB})
                Enable(*menu, id, !open);
            if (kind == 10) {
                Enable(*menu, ID_NOTE_PRINT, open);
                Enable(*menu, ID_NOTE_EXPORT, open);
            }
            break;
        }
        case kMenuMemo:
            Enable(*menu, ID_MEMO_PRINT, firstRecord == nullptr || !firstRecord->isLocked);
            Enable(*menu, ID_MEMO_DELETE, !NoteIsOpen(first));
            break;
        default:
            break;
    }
    MenuState state;
    state.kind = kind;
    bool allLocked = true, allFavourite = true;
    for (int row : rows) {
        const LibraryItemData* r = m_list->listModel()->record(row);
        if (r == nullptr || r->isFolder) continue;
        allLocked = allLocked && r->isLocked;
        allFavourite = allFavourite && r->isFavorite;
    }
    state.allLocked = kind == 6 && allLocked;
    state.firstLocked = firstRecord != nullptr && firstRecord->isLocked;
    state.favoriteShown =
        firstRecord != nullptr && firstRecord->isFavorite && (kind != 6 || allFavourite);
    state.firstOpen = NoteIsOpen(first);
    state.fixedCover = firstRecord != nullptr && !firstRecord->isFolder &&
                       FileInfo::hasFixedCover(first.toStdString());
    state.scribletView = GetLibraryViewType() == kViewScriblet;
    state.sortKey = static_cast<int>(SendMessageToMainFrame(UM_GET_SORT_TYPE, 0, 0));
    state.sortOrder = static_cast<int>(SendMessageToMainFrame(UM_GET_SORT_ORDER, 0, 0));
    ChangeMenuItem(*menu, state);
    // Printing and export stay off where the program has not said they are there.
    if (!m_printReady || !m_exportReady) {
        for (QAction* action : menu->findChildren<QAction*>()) {
            const int id = CommandOf(action);
            if ((!m_printReady && GridSelectionCommands::IsPrintCommand(id)) ||
                (!m_exportReady && GridSelectionCommands::IsExportCommand(id)))
                action->setEnabled(false);
        }
    }
    if (!keyboard || kind == 0) {
        const QRect listRect(m_list->mapToGlobal(QPoint(0, 0)), m_list->size());
        point = Placement(point, listRect);
    }
    if (at != nullptr) *at = point;
    SendToLibraryBar(LibraryMsg::kUpdateCommands, 0, 0);
    return menu;
}

void CKVXFileListView::OnContextMenu(const QPoint& screenPoint) {
    QPoint at;
    std::unique_ptr<QMenu> menu = PrepareContextMenu(screenPoint, &at);
    if (menu == nullptr) return;
    QAction* chosen = menu->exec(at);
    const int id = CommandOf(chosen);
    menu.reset();
    if (id != 0) OnCommand(id);
}

void CKVXFileListView::contextMenuEvent(QContextMenuEvent* event) {
    if (SendMessageToMainFrame(UM_CHECK_DATA_FOLDER, 0, 0) == 0) return;
    OnContextMenu(event->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1)
                                                                 : event->globalPos());
    event->accept();
}

void CKVXFileListView::OnCommand(int id) {
    ORVI_LOG(0, kCmdLog, "OnCommand()");
    const std::vector<int> rows = m_list->SelectedRows();
    const QString first = rows.empty() ? QString() : m_list->getItemFullPath(rows.front());
    if (GridSelectionCommands::IsDeleteCommand(id)) {
        const QStringList paths = m_list->GetAllCopyList();
        SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, kDeleteMessage, 0,
                                 reinterpret_cast<intptr_t>(&paths));
        return;
    }
    if (GridSelectionCommands::IsCutCommand(id)) {
        Copy(true);
        return;
    }
    if (GridSelectionCommands::IsCopyCommand(id)) {
        Copy(false);
        return;
    }
    if (GridSelectionCommands::IsPrintCommand(id)) {
        // The program prints the selection (or hands an open note to its editor).
        if (m_handler) m_handler(id, first);
        return;
    }
    if (GridSelectionCommands::IsExportCommand(id)) {
        SendMessageToFrameWindow(LibraryMsg::kImportExportKey, LibraryMsg::kRequestExport, 0, 0);
        return;
    }
    switch (id) {
        case ID_COMMON_NEWNOTE:
        case ID_COMMON_NEWNOTE_TEMPLATE:
            if (m_handler) m_handler(id, m_currentFolder);
            return;
        case ID_FOLDER_NEWNOTE:
            if (m_handler && !first.isEmpty()) m_handler(ID_COMMON_NEWNOTE, first);
            return;
        case ID_FOLDER_NEWNOTE_TEMPLATE:
            if (m_handler && !rows.empty() && m_list->isItemFolder(rows.front()))
                m_handler(id, first);
            return;
        case ID_NEW_SCRIBLET:
        case ID_NEW_SCRIBLET_FOLDER:
            if (m_handler) m_handler(ID_NEW_SCRIBLET, QString());
            return;
        case ID_MEMO_SAVE_AS_NOTE:
        case ID_NOTE_EDITCOVER:
            if (m_handler && !first.isEmpty()) m_handler(id, first);
            return;
        case ID_COMMON_NEWFOLDER:
            OnCommonNewfolder();
            return;
        case ID_VIEWBY_TAGS:
        case ID_VIEWBY_TIME:
            SendToLibraryBar(id == ID_VIEWBY_TAGS ? 1369 : 1370,
                             reinterpret_cast<intptr_t>(&m_currentFolder), 0);
            return;
        case ID_FOLDER_RENAME:
            SetFolderRename();
            return;
        case ID_NOTE_RENAME:
            SetNoteRename();
            return;
        case ID_NOTE_FAVORITES:
        case ID_NOTES_FAVORITES:
            OnAddFavorites();
            return;
        case ID_NOTE_LOCK:
        case ID_NOTES_LOCK:
            OnNoteLock();
            return;
        case ID_FOLDER_PASTE: {
            const QString target = m_list->GetTargetPath();
            if (!target.isEmpty())
                SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, LibraryMsg::kPasteEvent, 0,
                                         reinterpret_cast<intptr_t>(&target));
            return;
        }
        case ID_OPEN_IN_NEW_TAB:
            if (!first.isEmpty()) RequestOpenNote(first, 0, 0, 0, 0);
            return;
        case ID_COMMON_IMPORT:
        case ID_FOLDER_IMPORT:
            SendMessageToFrameWindow(LibraryMsg::kImportExportKey, LibraryMsg::kRequestImport, 0,
                                     0);
            return;
        case ID_SORT_DATE:
        case ID_SORT_NAME:
        case ID_SORT_SIZE:
        case ID_SORT_FAVORITES:
        case ID_SORT_ASCENDING:
        case ID_SORT_DESCENDING:
            OnSortCommand(id);
            return;
        default:
            return;
    }
}

void CKVXFileListView::Copy(bool cut) {
    const QStringList paths = m_list->GetCopyList();
    if (cut) {
        SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, UM_FM_CUT, UM_FM_CUT,
                                 reinterpret_cast<intptr_t>(&paths));
        m_list->markSelectionCut();
        return;
    }
    if (paths.isEmpty()) return;
    SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, UM_FM_COPY, UM_FM_COPY,
                             reinterpret_cast<intptr_t>(&paths));
    m_list->clearCutMarks();
}

bool CKVXFileListView::CanActOn(const QStringList& paths) const {
    if (paths.isEmpty()) return false;
    if (paths.size() >= 2) return true;
    const QString& path = paths.front();
    return !NoteIsOpen(path) && !HoldsOpenNote(path) && path != CKVXListCtrl::ScribletFolder();
}

bool CKVXFileListView::CanDeleteSelection() {
    return CanActOn(m_list->GetAllCopyList());
}

bool CKVXFileListView::CanCutSelection() {
    return CanActOn(m_list->GetCopyList());
}

// ---- Rename, new folder, favourites, lock ------------------------------------------------------

void CKVXFileListView::SetFolderRename() {
    Rename();
}

void CKVXFileListView::SetNoteRename() {
    Rename();
}

void CKVXFileListView::Rename() {
    ORVI_LOG(0, kCmdLog, "SetNoteRename()");
    const std::vector<int> rows = m_list->SelectedRows();
    if (rows.empty()) return;
    const int row = rows.front();
    m_list->setFocus();
    if (m_list->prepareRename(row) < 0) return;
    const QString name = m_list->getItemName(row);
    const QString path = m_list->getItemFullPath(row);
    const int room = 256 + static_cast<int>(name.size()) - static_cast<int>(path.size());
    m_list->renameWithDialog(row, std::min(50, room));
}

void CKVXFileListView::OnCommonNewfolder() {
    ORVI_LOG(0, kCmdLog, "OnCommonNewfolder()");
    const QString base = KavelString(2108).isEmpty() ? tr("Folder") : KavelString(2108);
    const QString folder = m_currentFolder;
    QString created;
    for (int n = 0; n < kMaxNewFolderTries; ++n) {
        const QString candidate =
            folder + QLatin1Char('/') + base + (n == 0 ? QString() : QStringLiteral("_%1").arg(n));
        if (candidate.size() >= kMaxFolderPath) {
            COneButtonDialog box(window());
            box.SetTitle(KavelString(128).isEmpty() ? QStringLiteral("Kavel") : KavelString(128));
            box.SetMessage(
                tr("The file name is too long for the destination folder. You can "
                   "shorten the file name and try again, or save to a location that "
                   "has a shorter path."));
            box.m_strButtonText = KavelString(59441).isEmpty() ? tr("OK") : KavelString(59441);
            box.DoModal();
            return;
        }
        ClearWatcherIgnoreList();
        AddWatcherIgnorePath(folder);
        AddWatcherIgnorePath(candidate);
        // mkdir never replaces: a name taken meanwhile fails with EEXIST and the next is tried.
        if (::mkdir(candidate.toUtf8().constData(), 0777) == 0) {
            created = candidate;
            break;
        }
        if (errno != EEXIST) {
            ORVI_LOG(0, kCmdLog, "OnCommonNewfolder() - mkdir failed (errno %d)", errno);
            break;
        }
    }
    if (!created.isEmpty()) {
        RowRefresh::updateModifiedTime(folder.toStdString());
        FileDbOperation::folderCreated(created.toStdString());
    }
    SendToLibraryBar(LibraryMsg::kFileChanged, 0, reinterpret_cast<intptr_t>(&folder));
    ClearWatcherIgnoreList();
}

void CKVXFileListView::OnAddFavorites() {
    ORVI_LOG(0, kCmdLog, "OnAddFavorites()");
    GridSelectionCommands::ToggleFavorites(*m_list);
}

void CKVXFileListView::OnNoteLock() {
    ORVI_LOG(0, kCmdLog, "OnNoteLock()");
    GridSelectionCommands::LockSelection(*m_list, window(),
                                         [this](const QString& path) { return NoteIsOpen(path); });
}
