// The folder tree's context menus and the commands behind them: which menu a node's kind gets,
// what is greyed or renamed in it, and where each command goes (the application, the file
// manager, the import window or the lock dialogs).

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "FileManager/EnterLock.h"
#include "FileManager/FolderTreeCtrl.h"
#include "FileManager/KVXFileManager.h"
#include "FileManager/LibraryMenu.h"
#include "FileManager/LibraryMessages.h"
#include "FileManager/LibraryTreeView.h"
#include "FolderFileListQt.h"
#include "LibraryCoreQt.h"
#include "orvi/Log.h"

using namespace LibraryMenu;

namespace {

constexpr const char* kTreeCmdLog = "[LIB] ";

// The full paths of the entries directly in the recycle-bin folder, in its listing's order.
QStringList RecycleBinEntries() {
    QStringList paths;
    FolderFileListQt listing;
    if (!listing.construct(CLibraryTreeView::TrashFolder())) return paths;
    listing.setColumns({DbColumn::Path});
    std::vector<const FileRecord*> rows;
    listing.listTrash(rows, FolderFileList::kSortByName, false);
    for (const FileRecord* row : rows)
        if (row != nullptr && !row->path.empty()) paths << LibraryCoreQt::fromUtf8(row->path);
    return paths;
}

int TreeMenuOf(int kind) {
    switch (kind) {
        case kKindLibraryRoot:
            return kMenuTreeLibrary;
        case kKindFolder:
            return kMenuTreeFolder;
        case kKindNote:
        case kKindFavoriteNote:
            return kMenuNote;
        case kKindDeletedRoot:
        case kKindDeletedNote:
        case kKindDeletedFolder:
            return kMenuTreeDeleted;
        case kKindScriblet:
            return kMenuScribletFolder;
        case kKindScribletMemo:
            return kMenuMemo;
        default:
            return 0;
    }
}

}  // namespace

bool CLibraryTreeView::NoteIsOpen(const QString& path) const {
    return m_openNote && !path.isEmpty() && m_openNote(path);
}

bool CLibraryTreeView::HasOpenNoteInFolder(const QString& folder) const {
    return m_openFolder && !folder.isEmpty() && m_openFolder(folder);
}

void CLibraryTreeView::SendPathList(int message, intptr_t wParam, const QString& path) {
    const QStringList list{path};
    SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, message, wParam,
                             reinterpret_cast<intptr_t>(&list));
}

// ---- Context menu -------------------------------------------------------------------------------

std::unique_ptr<QMenu> CLibraryTreeView::PrepareContextMenu(const QPoint& screenPoint, QPoint* at) {
    ORVI_LOG(0, kTreeCmdLog, "OnContextMenu()");
    QPoint point = screenPoint;
    Node* node = nullptr;
    if (screenPoint.x() < 1 && screenPoint.y() < 1) {
        // The menu key or Shift+F10: at the selected node's text, half way down. An open label
        // editor has its own menu.
        if (IsEditingLabel()) return nullptr;
        node = getSelectedItem();
        if (node == nullptr) return nullptr;
        const QModelIndex index = m_tree->treeModel()->indexOf(node);
        m_tree->scrollTo(index);
        const QRect rect = m_tree->visualRect(index);
        point = m_tree->viewport()->mapToGlobal(QPoint(rect.left(), rect.center().y()));
    } else {
        node = m_tree->treeModel()->nodeOf(
            m_tree->indexAt(m_tree->viewport()->mapFromGlobal(screenPoint)));
    }
    if (node == nullptr) return nullptr;
    m_tree->setCurrentIndex(m_tree->treeModel()->indexOf(node));
    const QString path = node->data.fullPath;
    SendMessageToMainFrame(UM_SET_SELECTED_NOTE_PATH, 0, reinterpret_cast<intptr_t>(&path));
    const int menuId = TreeMenuOf(node->kind);
    if (menuId == 0) return nullptr;
    std::unique_ptr<QMenu> menu = Build(menuId, this);
    if (menu == nullptr) return nullptr;
    const bool pasteReady = SendToLibraryBar(LibraryMsg::kGetPasteReady, 0, 0) > 0;
    switch (menuId) {
        case kMenuTreeLibrary:
            Enable(*menu, ID_LIBRARY_PASTE, pasteReady);
            break;
        case kMenuTreeFolder: {
            Enable(*menu, ID_FOLDER_PASTE, pasteReady);
            const bool busy = HasOpenNoteInFolder(path);
            for (int id : {ID_FOLDER_CUT, ID_FOLDER_DELETE, ID_FOLDER_RENAME})
                Enable(*menu, id, !busy);
            // Export needs a note below (memos not counted) and no locked one.
            Enable(*menu, ID_FOLDER_EXPORT,
                   getNoteCountInTree(path, false) > 0 && !hasLockedNotes(path));
            break;
        }
        case kMenuNote: {
            const bool locked = node->data.isLocked == 1;
            const bool open = NoteIsOpen(path);
            MenuState state;
            state.kind = 2;
            state.firstLocked = locked;
            state.favoriteShown = node->data.hasFavorites != 0;
            state.firstOpen = open;
            state.fixedCover = FileInfo::hasFixedCover(path);
            ChangeMenuItem(*menu, state);
            if (open)
                for (int id : {ID_NOTE_CUT, ID_NOTE_DELETE, ID_NOTE_RENAME, ID_OPEN_IN_NEW_TAB})
                    Enable(*menu, id, false);
            // A locked note's pages can be read only while it is open.
            if (locked && !open)
                for (int id : {ID_NOTE_PRINT, ID_NOTE_EXPORT}) Enable(*menu, id, false);
            break;
        }
        case kMenuTreeDeleted: {
            const bool any = !RecycleBinEntries().isEmpty();
            Enable(*menu, ID_DELETE_EMPTY, any);
            Enable(*menu, ID_DELETE_RESTORE, any);
            break;
        }
        case kMenuMemo: {
            const bool open = NoteIsOpen(path);
            Enable(*menu, ID_MEMO_EXPORT, node->data.isLocked != 1);
            Enable(*menu, ID_MEMO_DELETE, !open);
            Enable(*menu, ID_MEMO_PRINT, open);
            break;
        }
        default:
            break;
    }
    if (at != nullptr) *at = point;
    SendToLibraryBar(LibraryMsg::kUpdateCommands, 0, 0);
    return menu;
}

void CLibraryTreeView::OnContextMenu(const QPoint& screenPoint) {
    QPoint at;
    std::unique_ptr<QMenu> menu = PrepareContextMenu(screenPoint, &at);
    if (menu == nullptr) return;
    const int id = CommandOf(menu->exec(at));
    menu.reset();
    if (id != 0) OnCommand(id);
}

void CLibraryTreeView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (SendMessageToMainFrame(UM_CHECK_DATA_FOLDER, 0, 0) == 0) return;
    OnContextMenu(event->reason() == QContextMenuEvent::Keyboard ? QPoint(0, 0)
                                                                 : event->globalPos());
}

// ---- Commands -----------------------------------------------------------------------------------

void CLibraryTreeView::OnCommand(int id) {
    Node* node = getSelectedItem();
    const QString path = getItemPath(node);
    auto command = [this](int appId, const QString& where) {
        if (m_host.command) m_host.command(appId, where);
    };
    switch (id) {
        case ID_LIBRARY_NEWFOLDER:
        case ID_FOLDER_NEWFOLDER:
            OnNewFolder();
            return;
        case ID_LIBRARY_NEWNOTE:
            command(ID_COMMON_NEWNOTE, DataFolder());
            return;
        case ID_LIBRARY_NEWNOTE_TEMPLATE:
            command(ID_COMMON_NEWNOTE_TEMPLATE, DataFolder());
            return;
        case ID_FOLDER_NEWNOTE:
            // A note's own folder when a note is selected.
            if (node != nullptr)
                command(ID_COMMON_NEWNOTE,
                        node->data.isFolder ? path : CFolderTreeCtrl::GetTargetPath(node));
            return;
        case ID_FOLDER_NEWNOTE_TEMPLATE:
            if (node != nullptr) command(ID_COMMON_NEWNOTE_TEMPLATE, path);
            return;
        case ID_LIBRARY_NEW_SCRIBLET:
        case ID_NEW_SCRIBLET_FOLDER:
            command(ID_NEW_SCRIBLET, QString());
            return;
        case ID_LIBRARY_IMPORT:
        case ID_FOLDER_IMPORT:
            SendMessageToFrameWindow(LibraryMsg::kImportExportKey, LibraryMsg::kRequestImport, 0,
                                     0);
            return;
        case ID_FOLDER_EXPORT:
        case ID_NOTE_EXPORT:
        case ID_MEMO_EXPORT:
            SendMessageToFrameWindow(LibraryMsg::kImportExportKey, LibraryMsg::kRequestExport, 0,
                                     0);
            return;
        case ID_FOLDER_CUT:
        case ID_NOTE_CUT:
            if (node != nullptr) SendPathList(UM_FM_CUT, UM_FM_CUT, path);
            return;
        case ID_FOLDER_COPY:
        case ID_NOTE_COPY:
            if (node != nullptr) SendPathList(UM_FM_COPY, UM_FM_COPY, path);
            return;
        case ID_LIBRARY_PASTE:
        case ID_FOLDER_PASTE: {
            const QString target = m_tree->GetTargetPath();
            if (!target.isEmpty())
                SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, LibraryMsg::kPasteEvent, 0,
                                         reinterpret_cast<intptr_t>(&target));
            return;
        }
        case ID_FOLDER_DELETE:
        case ID_NOTE_DELETE:
        case ID_MEMO_DELETE:
            if (node != nullptr) SendPathList(UM_FM_DELETE, 0, path);
            m_tree->setFocus();
            return;
        case ID_FOLDER_RENAME:
            OnFolderRename();
            return;
        case ID_NOTE_RENAME:
            OnNoteRename();
            return;
        case ID_NOTE_FAVORITES:
            OnAddFavorites();
            return;
        case ID_NOTE_LOCK:
            OnNoteLock();
            return;
        case ID_NOTE_PRINT:
        case ID_MEMO_PRINT:
            OnNotePrint();
            return;
        case ID_NOTE_EDITCOVER:
            if (node != nullptr) command(ID_NOTE_EDITCOVER, path);
            return;
        case ID_OPEN_IN_NEW_TAB:
            m_tree->clickFolderBar();
            return;
        case ID_MEMO_SAVE_AS_NOTE:
            if (node != nullptr) command(ID_MEMO_SAVE_AS_NOTE, path);
            return;
        case ID_DELETE_EMPTY:
            OnDeleteEmpty();
            return;
        case ID_DELETE_RESTORE:
            OnDeleteRestore();
            return;
        default:
            return;
    }
}

void CLibraryTreeView::OnNotePrint() {
    ORVI_LOG(0, kTreeCmdLog, "OnNotePrint()");
    const QString path = getSelectedPath();
    if (path.isEmpty()) return;
    // An open note prints from its window, a closed one from the library.
    if (m_host.command) m_host.command(ID_NOTE_PRINT, path);
}

void CLibraryTreeView::OnAddFavorites() {
    ORVI_LOG(0, kTreeCmdLog, "OnAddFavorites()");
    Node* node = getSelectedItem();
    if (node == nullptr || node->data.isFolder) return;
    const QStringList list{node->data.fullPath};
    const bool add = node->data.hasFavorites == 0;
    node->data.hasFavorites = add ? 1 : 0;
    SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, UM_FM_FAVORITE,
                             reinterpret_cast<intptr_t>(&list), add ? 1 : 0);
}

void CLibraryTreeView::OnNoteLock() {
    ORVI_LOG(0, kTreeCmdLog, "OnNoteLock()");
    Node* node = getSelectedItem();
    if (node == nullptr || node->data.isFolder) return;
    const QString path = node->data.fullPath;
    SendMessageToMainFrame(UM_SET_SELECTED_NOTE_PATH, 0, reinterpret_cast<intptr_t>(&path));
    const bool locked = node->data.isLocked == 1;
    // A refused password offers the dialog again, until it succeeds or is cancelled.
    for (;;) {
        int answer = 0;
        bool done = false;
        if (locked) {
            CEnterUnlock dialog(window());
            answer = dialog.DoModal();
            done = dialog.m_bResult;
        } else {
            CEnterLock dialog(window());
            dialog.m_paths = QStringList{path};
            answer = dialog.DoModal();
            done = dialog.m_bResult;
        }
        if (answer != IDOK) return;
        if (done) break;
    }
    // The dialogs' work may have refreshed the tree: the node is found again by its path.
    selectTreeItem(path);
    if (Node* again = getSelectedItem(); again != nullptr && again->data.fullPath == path)
        again->data.isLocked = locked ? 0 : 1;
}

void CLibraryTreeView::SendRecycleBin(int message) {
    const Node* node = getSelectedItem();
    if (node == nullptr) return;
    const bool everything = node == m_deletedRoot;
    const QStringList list = everything ? RecycleBinEntries() : QStringList{node->data.fullPath};
    SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, message, everything ? 1 : 0,
                             reinterpret_cast<intptr_t>(&list));
}

void CLibraryTreeView::OnDeleteEmpty() {
    ORVI_LOG(0, kTreeCmdLog, "OnDeleteEmpty()");
    SendRecycleBin(UM_FM_EMPTY);
}

void CLibraryTreeView::OnDeleteRestore() {
    ORVI_LOG(0, kTreeCmdLog, "OnDeleteRestore()");
    SendRecycleBin(UM_FM_RESTORE);
}
