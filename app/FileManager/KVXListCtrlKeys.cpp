// The note list control's keyboard: opening, renaming, deleting, cutting, copying and pasting
// the selection, select-all, moving the selection with the arrow keys and type-to-select.

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <algorithm>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "FileManager/KVXFileListView.h"
#include "FileManager/KVXFileManager.h"
#include "FileManager/KVXListCtrl.h"
#include "FileManager/LibraryMessages.h"
#include "orvi/Log.h"

namespace {

// Turns key presses on the note list into selection changes, refusal boxes and messages to the
// frame; it changes no files itself. keyPressEvent picks a handler by key, and the handlers for
// opening, renaming, deleting and the Ctrl shortcuts read the library view type afresh, since the
// same key acts differently per view. Paste alone runs in two stages: the key starts a timer, and
// OnPasteTimer later decides on the target and sends the request. Handlers that replace the
// selection raise m_bulkSelecting around intermediate steps, while m_keySelecting is up for the
// length of a Ctrl or Shift key press.
constexpr const char* kKeysLog = "[APP] ";
constexpr int kKeysViewFolder = 6;
constexpr int kKeysViewFavorites = 7;
constexpr int kKeysViewSearch = 10;
constexpr int kKeysViewSearchTrash = 11;
constexpr int kKeysViewRecycleBin = 12;
constexpr int kKeysViewScriblet = 13;
constexpr int kMaxNoteNameRoom = 256;
constexpr int kMaxTypedName = 50;

// The refusals of the keys, by string id: a note's text, then its folder's one id above.
struct KeyRefusal {
    int id;
    const char* text;
};
constexpr KeyRefusal kKeyRefusals[] = {
    {136, "Unable to cut this note. This note is currently open."},
    {137, "Unable to cut this folder. A note in this folder is currently open."},
    {138, "Unable to rename this note. This note is currently open."},
    {139, "Unable to rename this folder. A note in this folder is currently open."},
    {140, "Unable to delete this note. This note is currently open."},
    {141, "Unable to delete this folder. A note in this folder is currently open."},
};
constexpr int kCutNoteString = 136;
constexpr int kRenameNoteString = 138;
constexpr int kDeleteNoteString = 140;

// The string table wins; the built-in English text, passed through the translator, serves only
// when the table has nothing for the id. An id in neither gives an empty string.
QString RefusalText(int id) {
    const QString table = KavelString(id);
    if (!table.isEmpty()) return table;
    for (const KeyRefusal& r : kKeyRefusals)
        if (r.id == id) return QCoreApplication::translate("Kavel", r.text);
    return QString();
}

// Qt's codes for these keys are two unbroken runs equal to the characters '0' to '9' and 'A' to
// 'Z'. onCharacterKey relies on that when it makes a QChar straight from the key code.
bool IsCharacterKey(int key) {
    return (key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z);
}

// The selection of the rows, as contiguous ranges.
QItemSelection SelectionRangesOf(const QAbstractItemModel* model,
                                 const std::vector<char>& selected) {
    QItemSelection selection;
    const int rows = static_cast<int>(selected.size());
    // The loop header has no increment: the body moves row past either one unselected row or a
    // whole run. For flags 0,1,1,0,1 the result is the ranges 1 to 2 and 4 to 4.
    for (int row = 0; row < rows;) {
        if (!selected[static_cast<size_t>(row)]) {
            ++row;
            continue;
        }
        const int first = row;
        while (row < rows && selected[static_cast<size_t>(row)]) ++row;
        // row now stands one past the run, hence the - 1 for the inclusive end of the range.
        selection.select(model->index(first, 0), model->index(row - 1, 0));
    }
    return selection;
}

}  // namespace

bool CKVXListCtrl::event(QEvent* event) {
    // Tab does nothing here: it neither moves the focus nor reaches the view's own handling.
    if (event->type() == QEvent::KeyPress) {
        // QWidget::event turns Tab into a focus change before keyPressEvent is called, so the key
        // must be caught here. Shift+Tab arrives as Key_Backtab, which is why both codes are
        // tested.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            event->accept();
            return true;
        }
    }
    return QListView::event(event);
}

bool CKVXListCtrl::viewportEvent(QEvent* event) {
    // The base class goes first so that the paint is done before fillLater() is called; the other
    // way round the first screen would have to wait.
    const bool taken = QListView::viewportEvent(event);
    // A listing read in two steps reads its rest once its first screen is painted.
    if (event->type() == QEvent::Paint && m_model->filling()) m_model->fillLater();
    return taken;
}

void CKVXListCtrl::keyPressEvent(QKeyEvent* event) {
    if (!isVisible()) return;
    const Qt::KeyboardModifiers keys = event->modifiers();
    const bool ctrl = keys.testFlag(Qt::ControlModifier);
    const bool shift = keys.testFlag(Qt::ShiftModifier);
    const int key = event->key();
    // Selection changes the keys make with Ctrl or Shift held follow the multi-row rules.
    m_keySelecting = ctrl || shift;
    // Handlers decide for themselves whether the list view's own key handling also runs. Enter
    // gets both, while Ctrl with an arrow key gets neither.
    auto base = [this, event] { QListView::keyPressEvent(event); };
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            openSelection();
            base();
            break;
        case Qt::Key_Delete:
            deleteSelection(ctrl);
            break;
        case Qt::Key_F2:
            renameSelection();
            break;
        case Qt::Key_Left:
            // moveLeft returns true when the key is dealt with, even if nothing moved. Only false
            // hands the key on to the list view.
            if (!ctrl && !moveLeft(shift)) base();
            break;
        case Qt::Key_Right:
            if (!ctrl && !moveRight(shift)) base();
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (!ctrl) base();
            break;
        case Qt::Key_Home:
        case Qt::Key_End:
            if (shift)
                onShiftHomeEnd(key == Qt::Key_Home);
            else
                base();
            break;
        default:
            if (IsCharacterKey(key))
                onCharacterKey(key, ctrl);
            else
                base();
            break;
    }
    // No case may return early: the flag has to be lowered after each key, or later selection
    // changes would still count as made with Ctrl or Shift held.
    m_keySelecting = false;
    // Comes last because the base class may have ignored the event, as it does for Enter, and an
    // ignored key would travel on to the parent widget.
    event->accept();
}

// ---- Letters and digits -------------------------------------------------------------------------

void CKVXListCtrl::onCharacterKey(int key, bool ctrl) {
    // In this block a return means the shortcut was taken, and a break drops through to
    // type-to-select. So Ctrl+V in the favourites view looks for a name beginning with V, as does
    // any Ctrl+letter without a case here.
    if (ctrl) {
        const int type = GetLibraryViewType();
        const bool listPage = hasFocus() && (type == kKeysViewFolder || type == kKeysViewSearch);
        switch (key) {
            case Qt::Key_V:
                if (!listPage) break;
                // The paste comes after a wait; a key repeated meanwhile asks for nothing more.
                if (!m_pasteTimer.isActive()) m_pasteTimer.start();
                return;
            case Qt::Key_C: {
                if (!listPage) break;
                const QStringList& paths = GetCopyList();
                SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, UM_FM_COPY, UM_FM_COPY,
                                         reinterpret_cast<intptr_t>(&paths));
                clearCutMarks();
                return;
            }
            case Qt::Key_X:
                // An empty selection leaves the key to type-to-select. Once there are paths the
                // key counts as taken, even if CutPaths refuses an open note.
                if (!listPage || GetCopyList().isEmpty()) break;
                CutPaths();
                return;
            case Qt::Key_A:
                selectAll();
                return;
            default:
                break;
        }
    }
    typeToSelect(QChar(key));
}

void CKVXListCtrl::typeToSelect(QChar c) {
    const int rows = m_model->rowCount();
    if (rows <= 0) return;
    const std::vector<int> selected = SelectedRows();
    // The search begins below the first selected row and wraps. With 5 rows and row 3 selected the
    // order is 4, 0, 1, 2, 3, so repeated presses step through the matches and a sole match finds
    // itself again. If the last row is selected, start equals rows and the modulo brings it back
    // to 0.
    const int start = selected.empty() ? 0 : selected.front() + 1;
    const QChar wanted = c.toUpper();
    for (int n = 0; n < rows; ++n) {
        const int row = (start + n) % rows;
        const QString name = getItemName(row).toUpper();
        if (name.isEmpty() || name.front() != wanted) continue;
        // The flag covers only the clearing, a passing state with nothing selected. It is lowered
        // before the new row is selected, so that change is handled as an ordinary one.
        m_bulkSelecting = true;
        selectionModel()->clearSelection();
        m_bulkSelecting = false;
        // The list is not scrolled to it.
        selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::Select);
        return;
    }
}

void CKVXListCtrl::OnPasteTimer() {
    // The view may have changed during the wait, so its type is tested again. The selection too is
    // read now and not when the key was pressed.
    const int type = GetLibraryViewType();
    if (type != kKeysViewFolder && type != kKeysViewSearch) return;
    // A search that covers the recycle bin takes no paste: the key is a letter there.
    if (type == kKeysViewSearch && m_searchInTrash && m_searchInTrash()) {
        typeToSelect(QLatin1Char('V'));
        return;
    }
    if (SendToLibraryBar(LibraryMsg::kGetPasteReady, 0, 0) <= 0) return;
    const std::vector<int> rows = SelectedRows();
    QString target;
    // One selected folder, and nothing else, receives the paste. Otherwise the listed folder does,
    // but only in the folder view: search results have no folder of their own, so target stays
    // empty and nothing is sent.
    if (rows.size() == 1 && isItemFolder(rows.front()))
        target = getItemFullPath(rows.front());
    else if (type == kKeysViewFolder)
        target = m_listFolder;
    if (target.isEmpty()) return;
    SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, LibraryMsg::kPasteEvent, 0,
                             reinterpret_cast<intptr_t>(&target));
}

// ---- Refusals, cut ------------------------------------------------------------------------------

bool CKVXListCtrl::RefuseOpenEntry(const QString& path, int noteString) {
    if (!IsOpen(path)) return false;
    // A file is an open note; a folder holds one.
    const bool note = QFileInfo(path).isFile();
    COneButtonDialog box(window());
    box.SetTitle(KavelString(57344).isEmpty() ? QStringLiteral("Kavel") : KavelString(57344));
    // Depends on the refusal ids lying in pairs: for a cut, noteString is 136, giving 136 for a
    // note and 137 for a folder.
    box.SetMessage(RefusalText(note ? noteString : noteString + 1));
    box.m_strButtonText = KavelString(59441).isEmpty() ? tr("OK") : KavelString(59441);
    box.DoModal();
    // The modal box took the keyboard focus; the list needs it back for the next key, and the
    // Ctrl+V, C and X shortcuts test for it.
    setFocus();
    return true;
}

void CKVXListCtrl::CutPaths() {
    // A local copy whose address goes into the message, so the pointer is good only until this
    // method returns.
    const QStringList paths = GetCopyList();
    if (paths.isEmpty()) return;
    // Only a lone path is tested here; a list of several goes to the frame as it is. The test
    // precedes the message and the marking, so a refused entry is neither cut nor dimmed.
    if (paths.size() == 1 && RefuseOpenEntry(paths.front(), kCutNoteString)) return;
    SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, UM_FM_CUT, UM_FM_CUT,
                             reinterpret_cast<intptr_t>(&paths));
    markSelectionCut();
}

// ---- Enter, Delete, F2 --------------------------------------------------------------------------

void CKVXListCtrl::openSelection() {
    ORVI_LOG(0, kKeysLog, "openSelection()");
    const int type = GetLibraryViewType();
    const std::vector<int> rows = SelectedRows();
    // The Scriblet view opens at most one memo, the first selected row, and does nothing if that
    // one is already open.
    if (type == kKeysViewScriblet) {
        if (rows.empty()) return;
        const QString path = getItemFullPath(rows.front());
        if (path.isEmpty() || isItemFolder(rows.front()) || IsOpen(path)) return;
        m_hotItem = -1;
        RequestOpenNote(path, 0, 0, 0, 0);
        return;
    }
    if (type != kKeysViewFolder && type != kKeysViewFavorites && type != kKeysViewSearch) return;
    int folders = 0;
    for (int row : rows) folders += isItemFolder(row) ? 1 : 0;
    // A folder is entered only when it is the whole selection. Two folders, or one folder and
    // three notes, do nothing; three notes pass and are requested one by one below.
    if (folders >= 2 || (folders == 1 && rows.size() > 1)) return;
    QString firstMemo;
    for (int row : rows) {
        const QString path = getItemFullPath(row);
        if (path.isEmpty()) continue;
        if (isItemFolder(row)) {
            EnterFolder(path);
            return;
        }
        if (IsOpen(path)) continue;
        // Of several selected memos only the first that is not open is kept, and it is requested
        // after all the ordinary notes.
        if (InScribletFolder(path)) {
            if (firstMemo.isEmpty()) firstMemo = path;
            continue;
        }
        RequestOpenNote(path, 0, 0, 0, 0);
    }
    if (!firstMemo.isEmpty()) RequestOpenNote(firstMemo, 0, 0, 0, 0);
}

void CKVXListCtrl::deleteSelection(bool ctrl) {
    ORVI_LOG(0, kKeysLog, "deleteSelection()");
    if (ctrl || m_previewTimer.isActive()) {
        // While a page preview is pending only Ctrl+Delete acts, as a cut.
        if (ctrl) CutPaths();
        return;
    }
    const int type = GetLibraryViewType();
    const QStringList paths = GetAllCopyList();
    if (paths.isEmpty()) return;
    // Inside the recycle bin views the request is for removal for good, and it is sent without the
    // open-note test that follows for the other views.
    if (type == kKeysViewRecycleBin || type == kKeysViewSearchTrash) {
        SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, UM_FM_EMPTY, 0,
                                 reinterpret_cast<intptr_t>(&paths));
        return;
    }
    if (paths.size() == 1 && RefuseOpenEntry(paths.front(), kDeleteNoteString)) return;
    SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, UM_FM_DELETE, 0,
                             reinterpret_cast<intptr_t>(&paths));
    setFocus();
}

void CKVXListCtrl::renameSelection() {
    ORVI_LOG(0, kKeysLog, "renameSelection()");
    const int type = GetLibraryViewType();
    if (type != kKeysViewFolder && type != kKeysViewFavorites && type != kKeysViewSearch) return;
    const QStringList paths = GetCopyList();
    if (paths.size() != 1 || paths.front() == ScribletFolder()) return;
    if (RefuseOpenEntry(paths.front(), kRenameNoteString)) return;
    // The folder and favourites views both go through the view registered for the folder type, and
    // it is that view's own selected row that decides between a folder and a note rename.
    if (type != kKeysViewSearch) {
        auto* view = qobject_cast<CKVXFileListView*>(GetKvxFileListView(kKeysViewFolder));
        if (view == nullptr) return;
        const std::vector<int> rows = view->listCtrl()->SelectedRows();
        if (rows.empty()) return;
        if (view->listCtrl()->isItemFolder(rows.front()))
            view->SetFolderRename();
        else
            view->SetNoteRename();
        return;
    }
    // The search results rename their own rows, with the note list view's limit.
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    const int row = rows.front();
    if (prepareRename(row) < 0) return;
    // Full path length less name length is what the folder part takes up, and the name may use the
    // rest of 256. A 250-character path with a 20-character name leaves 256 + 20 - 250 = 26. With
    // a short folder the 50-character limit applies instead.
    const int room = kMaxNoteNameRoom + static_cast<int>(getItemName(row).size()) -
                     static_cast<int>(getItemFullPath(row).size());
    renameWithDialog(row, std::min(kMaxTypedName, room));
}

// ---- Select all ---------------------------------------------------------------------------------

void CKVXListCtrl::selectAll() {
    ORVI_LOG(0, kKeysLog, "selectAll()");
    if (selectionModel() == nullptr) return;
    const bool lockedSelectable = GetLibraryViewType() == kKeysViewSearchTrash;
    const QString scriblet = ScribletFolder();
    const int rows = m_model->rowCount();
    std::vector<char> selected(static_cast<size_t>(rows), 0);
    int notes = 0, folders = 0, focus = -1;
    // Stays up through the selection, the move of the current row and the status bar call, so the
    // whole operation counts as one bulk change.
    m_bulkSelecting = true;
    for (int row = 0; row < rows; ++row) {
        const LibraryItemData* r = m_model->record(row);
        // A row that has no record yet is selected, but it cannot be counted as a note or a
        // folder.
        if (r == nullptr) {
            selected[static_cast<size_t>(row)] = 1;
            focus = row;
            continue;
        }
        // Skipped rows keep their 0, and ClearAndSelect below therefore deselects them if they
        // were selected before.
        if ((r->isLocked && !lockedSelectable) || r->fullPath == scriblet) continue;
        if (IsOpen(r->fullPath)) {
            // An open note, or a folder holding one, keeps its state.
            selected[static_cast<size_t>(row)] =
                selectionModel()->isSelected(m_model->index(row)) ? 1 : 0;
            continue;
        }
        selected[static_cast<size_t>(row)] = 1;
        focus = row;
        ++(r->isFolder ? folders : notes);
    }
    // One change for the whole list: rows one by one would cost a selection change each.
    selectionModel()->select(SelectionRangesOf(m_model, selected),
                             QItemSelectionModel::ClearAndSelect);
    // Makes the last row marked by the loop current. NoUpdate is needed, as any selecting flag
    // would disturb the ranges just set. Open entries never become current here and are not in the
    // counts.
    if (focus >= 0)
        selectionModel()->setCurrentIndex(m_model->index(focus), QItemSelectionModel::NoUpdate);
    setFocus();
    ShowStatusBarSummary(QString(), notes, folders, 4);
    m_bulkSelecting = false;
}

// ---- Arrow keys, Shift+Home and Shift+End -------------------------------------------------------

bool CKVXListCtrl::Blocked(int row) const {
    // Such a row can become the current one during a Shift+arrow move, but the move does not
    // select it.
    return isItemLocked(row) || IsOpen(getItemFullPath(row));
}

bool CKVXListCtrl::moveLeft(bool shift) {
    const std::vector<int> rows = SelectedRows();
    if (!shift) {
        // SelectedRows runs from the top, so front() is the uppermost row: with rows 3 and 5
        // selected, Left selects row 2 alone. With no selection, or at row 0, the key is used up
        // without effect.
        if (rows.empty() || rows.front() <= 0) return true;
        const int target = rows.front() - 1;
        SelectRow(target);
        scrollTo(m_model->index(target));
        return true;
    }
    const QModelIndex current = selectionModel()->currentIndex();
    if (rows.empty()) return false;
    const int focused = current.isValid() ? current.row() : rows.front();
    if (focused <= 0) return false;
    const int target = focused - 1;
    const bool blocked = Blocked(target);
    const bool targetSelected = selectionModel()->isSelected(m_model->index(target));
    // True when a selected row lies below the current one, meaning the selection is growing
    // upwards and the current row must stay in it.
    const bool followsFocused = rows.back() > focused;
    // Moving onto a selected row shrinks the selection: with 4 to 6 selected and 6 current, 6 is
    // dropped. The second condition lets shrinking cross a blocked row: with 3 and 5 selected, 5
    // current and 4 blocked, 5 is dropped and 4 becomes current unselected. A single selected row
    // is kept, since there the move is an extension.
    if (targetSelected ||
        (blocked && rows.front() <= focused && !followsFocused && rows.size() > 1))
        Deselect(focused);
    const QModelIndex at = m_model->index(target);
    selectionModel()->setCurrentIndex(
        at, blocked ? QItemSelectionModel::NoUpdate : QItemSelectionModel::Select);
    scrollTo(at);
    return true;
}

bool CKVXListCtrl::moveRight(bool shift) {
    const std::vector<int> rows = SelectedRows();
    const int last = m_model->rowCount() - 1;
    if (!shift) {
        // Unlike Left, Right works without a selection: base becomes -1 and row 0 is selected. In
        // an empty list last is also -1, so the method returns before touching any row.
        const int base = rows.empty() ? -1 : rows.front();
        if (base >= last) return true;
        SelectRow(base + 1);
        scrollTo(m_model->index(base + 1));
        return true;
    }
    const QModelIndex current = selectionModel()->currentIndex();
    if (rows.empty()) return false;
    // Without a current row the move starts from the lowest selected row, where moveLeft starts
    // from the uppermost.
    const int focused = current.isValid() ? current.row() : rows.back();
    if (focused >= last) return false;
    const int target = focused + 1;
    const bool blocked = Blocked(target);
    const bool targetSelected = selectionModel()->isSelected(m_model->index(target));
    const bool followsFocused = rows.back() > focused;
    // Mirror of moveLeft: with 3 and 5 selected, 3 current and 4 blocked, 3 is dropped. No size
    // test is needed, since a selected row at or above the current one and another below it
    // already make two.
    if (targetSelected || (blocked && rows.front() <= focused && followsFocused)) Deselect(focused);
    const QModelIndex at = m_model->index(target);
    selectionModel()->setCurrentIndex(
        at, blocked ? QItemSelectionModel::NoUpdate : QItemSelectionModel::Select);
    scrollTo(at);
    return true;
}

void CKVXListCtrl::onShiftHomeEnd(bool home) {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    QModelIndex current = selectionModel()->currentIndex();
    if (!current.isValid()) {
        current = m_model->index(rows.front());
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    }
    // The current row is the fixed end and is not moved, so Shift+End after Shift+Home starts from
    // the same row. With 10 rows and row 4 current, Home marks 0 to 3 and End marks 4 to 9.
    const int anchor = current.row();
    const int count = m_model->rowCount();
    std::vector<char> selected(static_cast<size_t>(count), 0);
    if (home) {
        for (int row = 0; row < anchor; ++row) selected[static_cast<size_t>(row)] = 1;
        // Home leaves the current row as it was, which matters when a Shift+arrow move has put it
        // on a blocked, unselected row.
        selected[static_cast<size_t>(anchor)] =
            selectionModel()->isSelected(current) ? char(1) : char(0);
    } else {
        for (int row = anchor; row < count; ++row) selected[static_cast<size_t>(row)] = 1;
    }
    // One selection change; its notification applies the multi-row rules (Shift is held).
    selectionModel()->select(SelectionRangesOf(m_model, selected),
                             QItemSelectionModel::ClearAndSelect);
}
