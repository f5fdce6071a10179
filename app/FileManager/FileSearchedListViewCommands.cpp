// The search results' context menus and commands: the note list's menus for the selection, with
// the results' differences (no menu for an empty or memo-mixed selection, only inside the list,
// the recycle bin's menu for a search of the bin) and where each command goes.

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>
#include <algorithm>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "FileInfo/FileInfo.h"
#include "FileManager/EnterLock.h"
#include "FileManager/FileSearchedListView.h"
#include "FileManager/GridSelectionCommands.h"
#include "FileManager/KVXFileManager.h"
#include "FileManager/KVXListCtrl.h"
#include "FileManager/KVXListModel.h"
#include "FileManager/LibraryItemData.h"
#include "FileManager/LibraryMenu.h"
#include "FileManager/LibraryMessages.h"
#include "LibraryCoreQt.h"
#include "orvi/Log.h"

using namespace LibraryMenu;

namespace {

constexpr const char* kResultsCmdLog = "[APP] ";

}  // namespace

// Either test may be left empty. The helpers below then answer false, so no note or folder counts
// as open and nothing is greyed on that account.
void CFileSearchedListView::SetOpenNoteChecks(PathTest noteIsOpen, PathTest hasOpenNoteInFolder) {
    m_noteIsOpen = std::move(noteIsOpen);
    m_hasOpenNoteInFolder = std::move(hasOpenNoteInFolder);
}

// The order of the conditions matters: calling an empty std::function would throw, and an empty
// path, as from an empty selection, is answered false without asking the test.
bool CFileSearchedListView::NoteIsOpen(const QString& path) const {
    return m_noteIsOpen && !path.isEmpty() && m_noteIsOpen(path);
}

bool CFileSearchedListView::HoldsOpenNote(const QString& folder) const {
    return m_hasOpenNoteInFolder && !folder.isEmpty() && m_hasOpenNoteInFolder(folder);
}

// Sorts the selection into the kinds that pick the menu and its item states. A row without a
// record counts as an unlocked note. The Scriblet folder and locks are told apart only for a
// single row; in a larger selection they count as a plain folder and a plain note.
int CFileSearchedListView::CheckSeletedItem() const {
    const std::vector<int> rows = m_pList->SelectedRows();
    if (rows.empty()) return 0;
    const QString scriblet = CKVXListCtrl::ScribletFolder();
    const CKVXListModel* model = m_pList->listModel();
    if (rows.size() == 1) {
        const LibraryItemData* r = model->record(rows.front());
        if (r != nullptr && r->isFolder) return r->fullPath == scriblet ? 3 : 1;
        // Asked before the lock, so a locked memo is kind 4, not 10. The memo menu looks at the
        // lock itself.
        if (r != nullptr && CKVXListCtrl::InScribletFolder(r->fullPath)) return 4;
        if (r != nullptr && r->isLocked) return 10;
        return 2;
    }
    size_t folders = 0, memos = 0, notes = 0;
    for (int row : rows) {
        const LibraryItemData* r = model->record(row);
        if (r != nullptr && r->isFolder)
            ++folders;
        else if (r != nullptr && CKVXListCtrl::InScribletFolder(r->fullPath))
            ++memos;
        else
            ++notes;
    }
    // Each row raised exactly one counter, so a counter equal to the row count means the other two
    // are zero. Two folders and one note match none of these and give 8; one folder and one memo
    // give 9.
    if (folders == rows.size()) return 5;
    if (notes == rows.size()) return 6;
    if (memos == rows.size()) return 7;
    return memos == 0 ? 8 : 9;
}

// Gives a screen point a little left of and above the middle of the row's cell. The scroll comes
// first because visualRect depends on the scroll position; a row out of view would otherwise put
// the menu outside the list.
QPoint CFileSearchedListView::KeyboardPoint(int row) const {
    const QModelIndex first = m_pList->listModel()->index(row);
    m_pList->scrollTo(first, QAbstractItemView::EnsureVisible);
    const QRect cell = m_pList->visualRect(first);
    return m_pList->viewport()->mapToGlobal(cell.center()) - QPoint(20, 10);
}

// The selection's kind plays no part here: any selected row gets the same menu. The caller owns
// the menu and receives the point in screen coordinates; at may be null.
std::unique_ptr<QMenu> CFileSearchedListView::PrepareBinMenu(const QPoint& viewPoint, QPoint* at) {
    const std::vector<int> rows = m_pList->SelectedRows();
    if (rows.empty()) return nullptr;
    const bool keyboard = viewPoint.x() <= 0 && viewPoint.y() <= 0;
    // The point in the coordinates the request came in: the view's for the mouse, the screen's
    // for the keyboard.
    const QPoint point = keyboard ? KeyboardPoint(rows.front()) : viewPoint;
    // For a mouse request at (200, 30) no menu comes, since 30 is not below the limit of 36; at
    // (200, 37) it does.
    if (point.x() >= 0 && point.y() <= kBinMenuTop) return nullptr;
    std::unique_ptr<QMenu> menu = Build(kMenuBin, this);
    if (menu == nullptr) return nullptr;
    if (at != nullptr) *at = keyboard ? point : mapToGlobal(point);
    SendToLibraryBar(LibraryMsg::kUpdateCommands, 0, 0);
    return menu;
}

// Builds the menu without showing it, so the item states can be had without opening anything. Null
// means no menu, and at is then left unset. The steps build on each other: the kind picks the
// menu, the switch sets what depends on that menu, the shared state follows, and unavailable
// commands are turned off last.
std::unique_ptr<QMenu> CFileSearchedListView::PrepareContextMenu(const QPoint& viewPoint,
                                                                 QPoint* at) {
    ORVI_LOG(0, kResultsCmdLog, "OnContextMenu()");
    if (m_binSearch) return PrepareBinMenu(viewPoint, at);
    const int kind = CheckSeletedItem();
    const std::vector<int> rows = m_pList->SelectedRows();
    const bool keyboard = viewPoint.x() < 1 && viewPoint.y() < 1;
    QPoint point = mapToGlobal(viewPoint);
    // A kind other than 0 means at least one row is selected, so front() is valid here.
    if (keyboard && kind != 0) point = KeyboardPoint(rows.front());
    // Nothing selected, or memos mixed with others: no menu.
    const int menuId = GridSelectionCommands::SelectionMenu(kind);
    // The calls to rows.front() below rely on this exit: with nothing selected the kind is 0,
    // which has to map to menu 0.
    if (menuId == 0) return nullptr;
    std::unique_ptr<QMenu> menu = Build(menuId, this);
    if (menu == nullptr) return nullptr;
    const QString first = m_pList->getItemFullPath(rows.front());
    const LibraryItemData* firstRecord = m_pList->listModel()->record(rows.front());
    switch (menuId) {
        case kMenuFolder: {
            Enable(*menu, ID_FOLDER_PASTE, SendToLibraryBar(LibraryMsg::kGetPasteReady, 0, 0) > 0);
            // Hands over the address of a local string, which is valid only until this function
            // returns; the receiver must not keep the pointer.
            SendMessageToMainFrame(UM_SET_SELECTED_NOTE_PATH, 0,
                                   reinterpret_cast<intptr_t>(&first));
            // A folder is busy when the open-note test holds for its own path or when it holds an
            // open note. Cutting, deleting or renaming it would pull the path away from under that
            // note.
            const bool busy = NoteIsOpen(first) || HoldsOpenNote(first);
            for (int id : {ID_FOLDER_CUT, ID_FOLDER_DELETE, ID_FOLDER_RENAME})
                Enable(*menu, id, !busy);
            // Export needs at least one note somewhere in the folder's tree and not a single
            // locked one.
            Enable(*menu, ID_FOLDER_EXPORT,
                   getNoteCountInTree(first, false) > 0 && !hasLockedNotes(first));
            break;
        }
        case kMenuNote: {
            SendMessageToMainFrame(UM_SET_SELECTED_NOTE_PATH, 0,
                                   reinterpret_cast<intptr_t>(&first));
            const bool open = NoteIsOpen(first);
            for (int id : {ID_NOTE_CUT, ID_NOTE_DELETE, ID_NOTE_RENAME, ID_OPEN_IN_NEW_TAB})
                Enable(*menu, id, !open);
            // A locked note can be printed or exported only while it is open. An unlocked one
            // keeps these items as the menu was built.
            if (kind == 10) {
                Enable(*menu, ID_NOTE_PRINT, open);
                Enable(*menu, ID_NOTE_EXPORT, open);
            }
            break;
        }
        case kMenuMemo:
            Enable(*menu, ID_MEMO_PRINT, firstRecord == nullptr || !firstRecord->isLocked);
            break;
        default:
            break;
    }
    MenuState state;
    state.kind = kind;
    // Both start true and folders are skipped, so two selected folders leave them true although no
    // note was seen. That is why the kind is tested again where they are used.
    bool allLocked = true, allFavourite = true;
    for (int row : rows) {
        const LibraryItemData* r = m_pList->listModel()->record(row);
        if (r == nullptr || r->isFolder) continue;
        allLocked = allLocked && r->isLocked;
        allFavourite = allFavourite && r->isFavorite;
    }
    state.allLocked = kind == 6 && allLocked;
    state.firstLocked = firstRecord != nullptr && firstRecord->isLocked;
    // With several notes all of them must be favourites: if the first of three is one and the
    // second is not, this is false. For other kinds the first row alone decides.
    state.favoriteShown =
        firstRecord != nullptr && firstRecord->isFavorite && (kind != 6 || allFavourite);
    state.firstOpen = NoteIsOpen(first);
    state.fixedCover = firstRecord != nullptr && !firstRecord->isFolder &&
                       FileInfo::hasFixedCover(first.toStdString());
    // No sort items in the results: the sort fields stay at their defaults.
    ChangeMenuItem(*menu, state);
    // Runs after the rules above so that it has the last word: print, just enabled for an open
    // locked note, goes off again while printing is unavailable. findChildren also reaches actions
    // that belong to submenus.
    if (!m_printReady || !m_exportReady) {
        for (QAction* action : menu->findChildren<QAction*>()) {
            const int id = CommandOf(action);
            if ((!m_printReady && GridSelectionCommands::IsPrintCommand(id)) ||
                (!m_exportReady && GridSelectionCommands::IsExportCommand(id)))
                action->setEnabled(false);
        }
    }
    // The menu opens only for a point on the list.
    const QRect listRect(m_pList->mapToGlobal(QPoint(0, 0)), m_pList->size());
    // Both sides are screen coordinates. A refused point destroys the built menu on return, and
    // the library bar is not told to update its commands.
    if (!listRect.contains(point)) return nullptr;
    if (at != nullptr) *at = point;
    SendToLibraryBar(LibraryMsg::kUpdateCommands, 0, 0);
    return menu;
}

void CFileSearchedListView::OnContextMenu(const QPoint& viewPoint) {
    QPoint at;
    std::unique_ptr<QMenu> menu = PrepareContextMenu(viewPoint, &at);
    if (menu == nullptr) return;
    QAction* chosen = menu->exec(at);
    // The id is read while the menu still exists, since destroying the menu can destroy the chosen
    // action. The command then runs with the menu already gone; id 0 runs nothing.
    const int id = CommandOf(chosen);
    menu.reset();
    if (id != 0) OnCommand(id);
}

// Accepting the event keeps it from going on to the parent widget. A zero answer to the data
// folder check ends the request before any menu is built.
void CFileSearchedListView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (SendMessageToMainFrame(UM_CHECK_DATA_FOLDER, 0, 0) == 0) return;
    OnContextMenu(event->reason() == QContextMenuEvent::Keyboard
                      ? QPoint(-1, -1)
                      : mapFromGlobal(event->globalPos()));
}

// Reads the selection afresh, so it also serves callers other than the menu. Whole groups of
// commands (delete, cut and copy, print, export) are tested first and return; the switch sees only
// the rest. With no selection first is empty, and unknown ids do nothing.
void CFileSearchedListView::OnCommand(int id) {
    ORVI_LOG(0, kResultsCmdLog, "OnCommand()");
    const std::vector<int> rows = m_pList->SelectedRows();
    const QString first = rows.empty() ? QString() : m_pList->getItemFullPath(rows.front());
    const bool firstIsFolder = !rows.empty() && m_pList->isItemFolder(rows.front());
    if (GridSelectionCommands::IsDeleteCommand(id)) {
        // What a search of the bin found is removed for good; anything else goes to the bin.
        const QStringList paths = m_pList->GetAllCopyList();
        SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey,
                                 m_binSearch ? UM_FM_EMPTY : UM_FM_DELETE, 0,
                                 reinterpret_cast<intptr_t>(&paths));
        return;
    }
    if (GridSelectionCommands::IsCutCommand(id) || GridSelectionCommands::IsCopyCommand(id)) {
        Copy(GridSelectionCommands::IsCutCommand(id));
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
        case ID_BIN_EMPTY:
        case ID_BIN_RESTORE: {
            const QStringList paths = m_pList->GetAllCopyList();
            SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey,
                                     id == ID_BIN_EMPTY ? UM_FM_EMPTY : UM_FM_RESTORE, 0,
                                     reinterpret_cast<intptr_t>(&paths));
            return;
        }
        // Both ids reach the handler as ID_COMMON_NEWNOTE, so it has one new-note command to know,
        // always with a folder as its path.
        case ID_FOLDER_NEWNOTE:
        case ID_COMMON_NEWNOTE:
            // In the folder row itself, or in the folder of the note row.
            if (m_handler && !rows.empty())
                m_handler(ID_COMMON_NEWNOTE,
                          firstIsFolder ? first : m_pList->getItemFolderPath(rows.front()));
            return;
        case ID_FOLDER_NEWNOTE_TEMPLATE:
            if (m_handler && firstIsFolder) m_handler(id, first);
            return;
        // Needs no selection: both ids become ID_NEW_SCRIBLET with an empty path.
        case ID_NEW_SCRIBLET:
        case ID_NEW_SCRIBLET_FOLDER:
            if (m_handler) m_handler(ID_NEW_SCRIBLET, QString());
            return;
        case ID_MEMO_SAVE_AS_NOTE:
        case ID_NOTE_EDITCOVER:
            if (m_handler && !first.isEmpty()) m_handler(id, first);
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
            // The list's own target comes first. Only when it has none is the library bar given
            // the string's address to fill in; if it stays empty, nothing is pasted.
            QString target = m_pList->GetTargetPath();
            if (target.isEmpty())
                SendToLibraryBar(LibraryMsg::kGetTreeSelection, 0,
                                 reinterpret_cast<intptr_t>(&target));
            if (!target.isEmpty())
                SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, LibraryMsg::kPasteEvent, 0,
                                         reinterpret_cast<intptr_t>(&target));
            return;
        }
        case ID_OPEN_IN_NEW_TAB:
            if (!first.isEmpty()) RequestOpenNote(first, 0, 0, 0, 0);
            return;
        case ID_FOLDER_IMPORT:
            SendMessageToFrameWindow(LibraryMsg::kImportExportKey, LibraryMsg::kRequestImport, 0,
                                     0);
            return;
        default:
            return;
    }
}

// The cut marks follow the latest command: a cut marks the selected rows, and a copy removes marks
// left by an earlier cut, which it replaces.
void CFileSearchedListView::Copy(bool cut) {
    const QStringList paths = m_pList->GetCopyList();
    if (cut) {
        SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, UM_FM_CUT, UM_FM_CUT,
                                 reinterpret_cast<intptr_t>(&paths));
        m_pList->markSelectionCut();
        return;
    }
    SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, UM_FM_COPY, UM_FM_COPY,
                             reinterpret_cast<intptr_t>(&paths));
    m_pList->clearCutMarks();
}

// The open-note tests apply to a single path only; two or more paths are accepted without them.
bool CFileSearchedListView::CanActOn(const QStringList& paths) const {
    if (paths.isEmpty()) return false;
    if (paths.size() >= 2) return true;
    return !NoteIsOpen(paths.front()) && !HoldsOpenNote(paths.front());
}

// Tests the same list that the delete command sends, while the cut test below uses the list that
// Copy sends. Each pair has to stay matched.
bool CFileSearchedListView::CanDeleteSelection() {
    return CanActOn(m_pList->GetAllCopyList());
}

bool CFileSearchedListView::CanCutSelection() {
    return CanActOn(m_pList->GetCopyList());
}

// ---- Rename, favourites, lock, tiles ----------------------------------------------------------

int CFileSearchedListView::RenameLimit(int row) const {
    // The path less the name is what a rename leaves alone: folder, separator and a note's
    // extension. A 230-character path with a 20-character name has 210 of these, leaving 46; an
    // 80-character remainder would leave 176, so 50 applies.
    const int name = static_cast<int>(m_pList->getItemName(row).size());
    const int path = static_cast<int>(m_pList->getItemFullPath(row).size());
    return std::min(50, 256 - (path - name));
}

void CFileSearchedListView::SetFolderRename() {
    Rename();
}

void CFileSearchedListView::SetNoteRename() {
    Rename();
}

// Serves folders and notes alike and renames only the first selected row. A negative answer from
// prepareRename ends it before the dialog opens.
void CFileSearchedListView::Rename() {
    ORVI_LOG(0, kResultsCmdLog, "SetNoteRename()");
    const std::vector<int> rows = m_pList->SelectedRows();
    if (rows.empty()) return;
    const int row = rows.front();
    m_pList->setFocus();
    if (m_pList->prepareRename(row) < 0) return;
    m_pList->renameWithDialog(row, RenameLimit(row));
}

void CFileSearchedListView::OnAddFavorites() {
    ORVI_LOG(0, kResultsCmdLog, "OnAddFavorites()");
    GridSelectionCommands::ToggleFavorites(*m_pList);
}

void CFileSearchedListView::OnNoteLock() {
    ORVI_LOG(0, kResultsCmdLog, "OnNoteLock()");
    // The list is handed this view's own open-note test, so locking judges open notes as the menus
    // do.
    GridSelectionCommands::LockSelection(*m_pList, window(),
                                         [this](const QString& path) { return NoteIsOpen(path); });
}

// With several rows selected only the first one's tile is redone.
void CFileSearchedListView::UpdateItemImage() {
    const std::vector<int> rows = m_pList->SelectedRows();
    if (rows.empty()) return;
    m_pList->RefreshTile(rows.front());
    m_pList->EnsureTile(rows.front());
}
