/*
 * Shows the library as a tree of nodes and turns clicks, keys, label edits and drags on it into
 * messages for the main frame, the file operations window and the import window. The current index
 * is the one source of the selected node: commands start from selectedNode() and choose by its
 * kind. Deletes, pastes and Enter run from short timers, so they act on whatever node is current
 * when the timer fires. Refreshes can replace nodes in the middle of a handler, so paths and kinds
 * are copied first and nodes looked up again afterwards. The delegate and its validator keep
 * refused characters out of labels and restart the edit through the tree.
 */
#include "FileManager/FolderTreeCtrl.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>
#include <QValidator>
#include <algorithm>
#include <initializer_list>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "FileDbOperationQt.h"
#include "FileManager/DropTarget.h"
#include "FileManager/KVXFileManager.h"
#include "FileManager/LibraryMenu.h"
#include "FileManager/LibraryMessages.h"
#include "FileManager/LibraryTreeView.h"
#include "LibraryCoreQt.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kTreeCtrlLog = "[LIB] ";
constexpr const char* kTreeRefusedChars = "\\/:*?\"<>|";

// The string table comes first; the fallback passes through Qt translation and is used only when
// the table gives an empty text for the id.
QString TreeCtrlText(int id, const char* fallback) {
    const QString text = KavelString(id);
    return text.isEmpty() ? QCoreApplication::translate("CFolderTreeCtrl", fallback) : text;
}

bool TreeKindIn(int kind, std::initializer_list<int> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Strips the characters a file name cannot hold, however the text arrives (typed, pasted,
// dropped or committed by an input method), and tells the tree what was left.
class CTreeLabelValidator : public QValidator {
public:
    CTreeLabelValidator(CFolderTreeCtrl* tree, QObject* parent)
        : QValidator(parent), m_tree(tree) {}
    // Cleans the text in place and still answers Acceptable, so the line edit takes the cleaned
    // text instead of rejecting the whole input. With "a:b|c" and the cursor at 4, two refused
    // characters lie before the cursor, so the text becomes "abc" and the cursor goes to 2.
    State validate(QString& input, int& pos) const override {
        if (!CFolderTreeCtrl::containsInvalidFileNameChar(input)) return Acceptable;
        // The characters before the cursor that go move it back with them.
        int before = 0;
        // The count has to come before the text is cleaned, as it reads the refused characters out
        // of it. The bound is the smaller of cursor and length, so a cursor beyond the end reads
        // nothing outside the text.
        for (int i = 0; i < std::min<int>(pos, static_cast<int>(input.size())); ++i)
            if (QString::fromLatin1(kTreeRefusedChars).contains(input.at(i))) ++before;
        input = CFolderTreeCtrl::removeInvalidFileNameChars(input);
        pos = std::max(0, pos - before);
        // The box and the new editor come from the event loop: the editor is inside its own
        // change now.
        QPointer<CFolderTreeCtrl> tree = m_tree;
        // The lambda holds its own copies of the tree pointer and the text and never uses the
        // validator, which is a child of the line edit and goes away with it when the edit is
        // restarted.
        const QString kept = input;
        QTimer::singleShot(0, m_tree, [tree, kept] {
            if (tree) tree->RestartLabelEdit(kept);
        });
        return Acceptable;
    }

private:
    CFolderTreeCtrl* m_tree;
};

// Rows of a fixed height; the label editor holds at most the model's edit limit and never one
// of the refused characters.
class CFolderTreeDelegate : public QStyledItemDelegate {
public:
    CFolderTreeDelegate(CFolderTreeCtrl* tree) : QStyledItemDelegate(tree), m_tree(tree) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(CFolderTreeCtrl::kItemHeight);
        return size;
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The limit and the validator are set only when the index comes directly from a
        // CFolderTreeModel and the editor is a line edit; any other editor is returned as Qt made
        // it. A negative edit limit counts as 0, which leaves room for no text.
        const auto* model = qobject_cast<const CFolderTreeModel*>(index.model());
        if (auto* line = qobject_cast<QLineEdit*>(editor); line != nullptr && model != nullptr) {
            line->setMaxLength(std::max(0, model->editLimit()));
            line->setValidator(new CTreeLabelValidator(m_tree, line));
        }
        return editor;
    }
    // A name on disk may hold a character a label cannot (this system allows some): the editor
    // starts without it, and without the box typed text would show.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // The text is cleaned before it enters the editor because the validator also runs on text
        // set by code: a refused character in the stored name would otherwise start a restart at
        // once.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setText(
                CFolderTreeCtrl::removeInvalidFileNameChars(index.data(Qt::EditRole).toString()));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

private:
    CFolderTreeCtrl* m_tree;
};

}  // namespace

CFolderTreeCtrl::CFolderTreeCtrl(QWidget* parent)
    : QTreeView(parent),
      m_model(new CFolderTreeModel(this)),
      m_dropTarget(std::make_unique<CDropTarget>(CDropTarget::Owner::Tree)) {
    ORVI_LOG(0, kTreeCtrlLog, "CFolderTreeCtrl()");
    setObjectName(QStringLiteral("FolderTreeCtrl311"));
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setRootIsDecorated(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Label editing starts only from the view's commands.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double click activates the node, which toggles it itself.
    setExpandsOnDoubleClick(false);
    setIconSize(QSize(20, 16));
    QFont uiFont = font();
    uiFont.setPointSize(9);
    setFont(uiFont);
    setItemDelegate(new CFolderTreeDelegate(this));
    setModel(m_model);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    // Tells the drop target which folder lies under a point: a folder node gives its path, while a
    // note or the blank area gives an empty string. The lambda uses the tree, which owns the drop
    // target holding it.
    m_dropTarget->SetTreeHitTest([this](const QPoint& at) {
        CFolderTreeModel::Node* node = m_model->nodeOf(indexAt(at));
        return node != nullptr && node->data.isFolder ? node->data.fullPath : QString();
    });
}

CFolderTreeCtrl::~CFolderTreeCtrl() {
    ORVI_LOG(0, kTreeCtrlLog, "~CFolderTreeCtrl()");
}

// ---- Node records -------------------------------------------------------------------------------

FolderTreeItemData* CFolderTreeCtrl::getItemInfo(CFolderTreeModel::Node* node) {
    return node == nullptr ? nullptr : &node->data;
}

void CFolderTreeCtrl::setItemInfo(CFolderTreeModel::Node* node, const FolderTreeItemData& data) {
    if (node != nullptr) node->data = data;
}

QString CFolderTreeCtrl::getItemFullPath(CFolderTreeModel::Node* node) {
    return node == nullptr ? QString() : node->data.fullPath;
}

QString CFolderTreeCtrl::getItemName(CFolderTreeModel::Node* node) {
    return node == nullptr ? QString() : node->data.name;
}

// Removes one node with everything below it; null, the root and a node without a parent are left
// alone. The row is read while the node is still in its parent's list, and the erase has to stand
// between the begin and end calls, which let the views follow the change.
void CFolderTreeCtrl::DeleteItemWithData(CFolderTreeModel::Node* node) {
    if (node == nullptr || node == m_model->root() || node->parent == nullptr) return;
    CFolderTreeModel::Node* parent = node->parent;
    const int row = node->row();
    m_model->beginRemoveRowsFor(parent, row);
    parent->children.erase(parent->children.begin() + row);
    m_model->endRemoveRowsFor();
}

// Gives the folder something can be put into: a folder's own path, or for a note the part before
// the last slash. "/lib/a/note" gives "/lib/a"; a path without a slash gives an empty string.
QString CFolderTreeCtrl::GetTargetPath(CFolderTreeModel::Node* node) {
    if (node == nullptr) return {};
    if (node->data.isFolder) return node->data.fullPath;
    const QString& path = node->data.fullPath;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// Unlike the overload that takes a node, this one returns the selected node's own path, even for a
// note, and returns an empty string when that path is no longer on disk. A caller that needs a
// folder has to test the node as well.
QString CFolderTreeCtrl::GetTargetPath() const {
    ORVI_LOG(0, kTreeCtrlLog, "GetTargetPath()");
    const CFolderTreeModel::Node* node = selectedNode();
    if (node == nullptr || node->data.fullPath.isEmpty()) return {};
    return QFileInfo::exists(node->data.fullPath) ? node->data.fullPath : QString();
}

// Null when no row is current, so callers test the result. The pointer should not be kept across
// anything that can refresh the tree.
CFolderTreeModel::Node* CFolderTreeCtrl::selectedNode() const {
    return m_model->nodeOf(currentIndex());
}

bool CFolderTreeCtrl::containsInvalidFileNameChar(const QString& text) {
    const QString refused = QString::fromLatin1(kTreeRefusedChars);
    return std::any_of(text.begin(), text.end(),
                       [&refused](QChar c) { return refused.contains(c); });
}

// Keeps the order of the remaining characters: "a:b?" becomes "ab". A text made only of refused
// characters comes back empty.
QString CFolderTreeCtrl::removeInvalidFileNameChars(const QString& text) {
    const QString refused = QString::fromLatin1(kTreeRefusedChars);
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if (!refused.contains(c)) kept.append(c);
    return kept;
}

// Qt returns the open editor of an index through indexWidget, so the result is null when the
// current node's label is not being edited.
QLineEdit* CFolderTreeCtrl::labelEditor() const {
    return qobject_cast<QLineEdit*>(indexWidget(currentIndex()));
}

// ---- Messages and boxes -------------------------------------------------------------------------

void CFolderTreeCtrl::SetLibraryPath(const QString& path) {
    // The message carries the address of the caller's string, not a copy, so it is good only until
    // the call returns.
    SendMessageToMainFrame(UM_SET_SELECTED_NOTE_PATH, 0, reinterpret_cast<intptr_t>(&path));
}

// The focus returns to the tree after the box, so the keyboard goes on working on the selected
// node. Without a view there is no box, but the focus is still taken.
void CFolderTreeCtrl::ShowBox(const QString& text) {
    if (m_view != nullptr) m_view->ShowBox(CLibraryTreeView::AppTitle(), text);
    setFocus();
}

// The three roots show a fixed text through the host, and the folder and note kinds show the
// summary, with the second and third arguments swapped between them. A kind not listed leaves the
// status bar as it is.
void CFolderTreeCtrl::ShowSelectionStatus(int kind) {
    switch (kind) {
        case kKindLibraryRoot:
        case kKindFavoritesRoot:
        case kKindDeletedRoot: {
            const QString text = kind == kKindLibraryRoot ? TreeCtrlText(59589, "Library selected")
                                 : kind == kKindFavoritesRoot
                                     ? TreeCtrlText(59590, "Favorites selected")
                                     : TreeCtrlText(59591, "Deleted items selected");
            if (m_view != nullptr && m_view->host().setStatusText)
                m_view->host().setStatusText(text);
            return;
        }
        case kKindFolder:
        case kKindFavoriteFolder:
        case kKindDeletedFolder:
        case kKindScriblet:
            ShowStatusBarSummary(QString(), 0, 1, 4);
            return;
        case kKindNote:
        case kKindFavoriteNote:
        case kKindDeletedNote:
        case kKindScribletMemo:
            ShowStatusBarSummary(QString(), 1, 0, 4);
            return;
        default:
            return;
    }
}

// ---- Activation ---------------------------------------------------------------------------------

void CFolderTreeCtrl::ToggleSelected() {
    const QModelIndex at = currentIndex();
    if (at.isValid()) setExpanded(at, !isExpanded(at));
}

// Only kKindFolder is checked on disk; the library root goes straight to the search folder. For a
// missing folder a synced record is retired while any other record is deleted completely, and then
// the view and the library bar are refreshed. False tells the caller that the nodes may have been
// replaced and that it should stop.
bool CFolderTreeCtrl::ActivateFolder(int kind, const QString& path) {
    if (kind == kKindFolder && !QFileInfo(path).isDir()) {
        ShowBox(TreeCtrlText(2153, "Folder not found."));
        if (FileInfo::isFileInDb(path)) {
            if (FileInfo::isNimbraSynced(path))
                FileDbOperation::retireFileRecord(path);
            else
                FileDbOperation::fileDeleteComplete(path);
        }
        // The folder's rows are gone: its nodes go with them here and in the pane.
        if (m_view != nullptr) m_view->updateLibraryItems();
        SendToLibraryBar(LibraryMsg::kFileChanged, 0, 0);
        return false;
    }
    if (m_view != nullptr && m_view->host().setSearchFolder)
        m_view->host().setSearchFolder(path, false);
    return true;
}

void CFolderTreeCtrl::OpenNoteItem(const QString& path) {
    SetLibraryPath(path);
    RequestOpenNote(path, 0, 0, 0, 0);
}

void CFolderTreeCtrl::clickFolderBar() {
    ORVI_LOG(0, kTreeCtrlLog, "clickFolderBar()");
    CFolderTreeModel::Node* node = selectedNode();
    if (node == nullptr || node->data.fullPath.isEmpty()) return;
    // Kind and path are copied because the activation below can refresh the tree and take the node
    // with it.
    const int kind = node->kind;
    const QString path = node->data.fullPath;
    switch (kind) {
        case kKindLibraryRoot:
        case kKindFolder:
            // The toggle works on the current index, so it comes before ActivateFolder, which may
            // rebuild the rows.
            ToggleSelected();
            if (!ActivateFolder(kind, path)) return;
            break;
        case kKindNote:
        case kKindFavoriteNote:
        case kKindScribletMemo:
            OpenNoteItem(path);
            break;
        case kKindFavoritesRoot:
        case kKindFavoriteFolder:
            ToggleSelected();
            if (m_view != nullptr && m_view->host().setSearchFolder)
                m_view->host().setSearchFolder(CLibraryTreeView::DataFolder(), true);
            break;
        case kKindDeletedRoot:
        case kKindScriblet:
            ToggleSelected();
            break;
        default:
            break;
    }
    // The node may have gone with a refresh the activation caused.
    CFolderTreeModel::Node* again = selectedNode();
    if (again == nullptr) return;
    setCurrentIndex(m_model->indexOf(again));
    setFocus();
    // For these two kinds OpenNoteItem has already sent the path. The path comes from the node
    // looked up again, not from the copy, so it fits the selection as it is now.
    if (kind != kKindNote && kind != kKindFavoriteNote) SetLibraryPath(again->data.fullPath);
}

// Enter does less than a double click: notes and memos open, but a folder only expands or
// collapses, with no check on disk and no change of the search folder. A deleted note does
// nothing.
void CFolderTreeCtrl::HandlingEnterKey() {
    ORVI_LOG(0, kTreeCtrlLog, "HandlingEnterKey()");
    const CFolderTreeModel::Node* node = selectedNode();
    if (node == nullptr || node->data.fullPath.isEmpty()) return;
    switch (node->kind) {
        case kKindNote:
        case kKindFavoriteNote:
        case kKindScribletMemo:
            OpenNoteItem(node->data.fullPath);
            return;
        case kKindDeletedNote:
            return;
        default:
            ToggleSelected();
            return;
    }
}

// ---- Mouse --------------------------------------------------------------------------------------

QRect CFolderTreeCtrl::LabelTextRect(const QModelIndex& index) const {
    if (!index.isValid()) return {};
    // The item's rectangle less its picture.
    QStyleOptionViewItem option;
    // This fills in only what the view knows. The text, the picture size and the two feature flags
    // normally come from the delegate, so they are set by hand; without them the style would not
    // leave room for the picture.
    initViewItemOption(&option);
    option.rect = visualRect(index);
    option.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    option.text = index.data(Qt::DisplayRole).toString();
    option.decorationSize = iconSize();
    const QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    return text.isValid() ? text : option.rect;
}

// The zone is measured back from the left edge of the text, so it moves with the node's depth.
// Both ends belong to it, and an invalid index has no zone.
bool CFolderTreeCtrl::InExpanderZone(const QModelIndex& index, int x) const {
    if (!index.isValid()) return false;
    const int left = LabelTextRect(index).left();
    return x >= left - kExpanderFar && x <= left - kExpanderNear;
}

void CFolderTreeCtrl::mousePressEvent(QMouseEvent* event) {
    if (m_deleteHeld) {
        event->accept();
        return;
    }
    // An answer of 0 from the main frame swallows the click before the selection or the pressed
    // index changes.
    if (SendMessageToMainFrame(UM_CHECK_DATA_FOLDER, 0, 0) == 0) {
        event->accept();
        return;
    }
    const QPoint at = event->position().toPoint();
    // Kept for startDrag, which runs later, when the pointer may already be over another row.
    m_pressedIndex = indexAt(at);
    if (event->button() == Qt::RightButton) {
        // An open editor ends keeping its text; otherwise the click may move the selection.
        if (m_view != nullptr && m_view->IsEditingLabel()) {
            m_view->EndLabelEdit(true);
            event->accept();
            return;
        }
        QTreeView::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QTreeView::mousePressEvent(event);
        return;
    }
    ORVI_LOG(0, kTreeCtrlLog, "OnLButtonDown()");
    const QModelIndex before = currentIndex();
    const QModelIndex hit = indexAt(at);
    const CFolderTreeModel::Node* hitNode = m_model->nodeOf(hit);
    const bool focused = m_view != nullptr && m_view->host().libraryFocused
                             ? m_view->host().libraryFocused()
                             : hasFocus();
    // A press in the expander zone toggles here, without the base class, only when the folder was
    // already current and the tree had the focus. Any other press goes to the base class first, so
    // it can select the row.
    if (hitNode != nullptr && hit == before && focused &&
        TreeKindIn(hitNode->kind,
                   {kKindLibraryRoot, kKindFolder, kKindFavoritesRoot, kKindFavoriteFolder,
                    kKindDeletedRoot, kKindDeletedFolder, kKindScriblet}) &&
        InExpanderZone(hit, at.x())) {
        setExpanded(hit, !isExpanded(hit));
        event->accept();
        return;
    }
    // Read before the base class sees the press, because that call can close the editor. A click
    // made during an edit does no more here than end it: the status and path steps below are
    // skipped.
    const bool editing = m_view != nullptr && m_view->IsEditingLabel();
    setUpdatesEnabled(false);
    QTreeView::mousePressEvent(event);
    setUpdatesEnabled(true);
    if (editing) return;
    // The click may have ended an edit that refreshed the branch: the node is looked up again.
    const QModelIndex now = indexAt(at);
    const CFolderTreeModel::Node* node = m_model->nodeOf(now);
    if (node == nullptr) return;
    ShowSelectionStatus(node->kind);
    if (TreeKindIn(node->kind,
                   {kKindLibraryRoot, kKindFolder, kKindFavoritesRoot, kKindFavoriteFolder}) &&
        InExpanderZone(now, at.x()))
        return;
    // currentChanged sends the path only when the current node changes, so a click on the node
    // that is already current has to send it here. If the press did not make the clicked row
    // current, nothing is sent.
    if (now == currentIndex()) SetLibraryPath(node->data.fullPath);
}

// The base class is not called, so the activation is the only effect. A double click on blank
// space, or on a row that did not become current, does nothing.
void CFolderTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    ORVI_LOG(0, kTreeCtrlLog, "OnLButtonDblClk()");
    event->accept();
    if (m_deleteHeld || event->button() != Qt::LeftButton) return;
    const QModelIndex hit = indexAt(event->position().toPoint());
    if (hit.isValid() && hit == currentIndex()) clickFolderBar();
}

// Runs for every change of the current node, whether by mouse, keyboard or code, which keeps the
// status bar and the main frame's path in step with the tree. Nothing is sent while there is no
// node or no main window.
void CFolderTreeCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    const CFolderTreeModel::Node* node = m_model->nodeOf(current);
    if (node == nullptr || GetMainFrameWindow() == nullptr) return;
    ShowSelectionStatus(node->kind);
    SetLibraryPath(node->data.fullPath);
}

void CFolderTreeCtrl::focusInEvent(QFocusEvent* event) {
    ORVI_LOG(0, kTreeCtrlLog, "OnSetFocus()");
    QTreeView::focusInEvent(event);
    if (const CFolderTreeModel::Node* node = selectedNode()) ShowSelectionStatus(node->kind);
    if (m_view != nullptr && m_view->host().setLibraryFocused) m_view->host().setLibraryFocused();
}

// ---- Keys ---------------------------------------------------------------------------------------

bool CFolderTreeCtrl::CopySelectedItem(bool cut) {
    const CFolderTreeModel::Node* node = selectedNode();
    if (node == nullptr) return true;
    // The roots and the recycle bin's and Scriblet's entries are not copied or cut.
    if (TreeKindIn(node->kind,
                   {kKindLibraryRoot, kKindFavoritesRoot, kKindDeletedRoot, kKindDeletedNote,
                    kKindDeletedFolder, kKindScriblet, kKindScribletMemo}))
        return true;
    // The list is a member because its address travels with the message, so it stays alive after
    // this method returns.
    m_clipboardList = QStringList{node->data.fullPath};
    const int message = cut ? UM_FM_CUT : UM_FM_COPY;
    SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, message, message,
                             reinterpret_cast<intptr_t>(&m_clipboardList));
    return false;
}

void CFolderTreeCtrl::SendPaste(const QString& target) {
    SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, LibraryMsg::kPasteEvent, 0,
                             reinterpret_cast<intptr_t>(&target));
}

bool CFolderTreeCtrl::PasteIntoSelectedFolder() {
    if (m_pastingLabel) return true;
    // While one paste waits, further calls do nothing, so a held Ctrl+V sends one paste for each
    // wait. The flag is cleared first in the timer, so that the early return there cannot block
    // later pastes.
    m_pastingLabel = true;
    QPointer<CFolderTreeCtrl> self = this;
    QTimer::singleShot(kPasteWaitMs, this, [self] {
        if (!self) return;
        self->m_pastingLabel = false;
        const CFolderTreeModel::Node* node = self->selectedNode();
        // Node and path are read after the wait, so the selection at that moment decides. The
        // paste goes only to a folder that exists on disk and is not the Scriblet folder.
        const QString target = self->GetTargetPath();
        if (target.isEmpty() || node == nullptr || !node->data.isFolder ||
            target == CLibraryTreeView::ScribletFolder())
            return;
        self->SendPaste(target);
    });
    return true;
}

// Sends the selected entry to the file operations unless it is of a protected kind, a label is
// being edited, or a note is open in it or is itself open. The editing test comes before the
// open-note tests, so Delete inside a label shows no box.
bool CFolderTreeCtrl::DeleteSelectedItem() {
    const CFolderTreeModel::Node* node = selectedNode();
    if (node == nullptr) return true;
    // The roots, the favourites' folders and the Scriblet folder are never deleted.
    if (TreeKindIn(node->kind, {kKindLibraryRoot, kKindFavoritesRoot, kKindFavoriteFolder,
                                kKindDeletedRoot, kKindScriblet}))
        return true;
    const QString path = node->data.fullPath;
    const int kind = node->kind;
    m_clipboardList = QStringList{path};
    if (m_view != nullptr && m_view->IsEditingLabel()) return true;
    if (!node->data.isFolder && m_view != nullptr && m_view->NoteIsOpen(path)) {
        ShowBox(TreeCtrlText(140, "Unable to delete this note. This note is currently open."));
        return true;
    }
    if (node->data.isFolder && m_view != nullptr && m_view->HasOpenNoteInFolder(path)) {
        ShowBox(TreeCtrlText(
            141, "Unable to delete this folder. A note in this folder is currently open."));
        return true;
    }
    // Entries already in the recycle bin get the empty message instead of the delete message.
    const int message =
        kind == kKindDeletedNote || kind == kKindDeletedFolder ? UM_FM_EMPTY : UM_FM_DELETE;
    // A separate copy goes with the message, so a new value put into m_clipboardList while the
    // delete runs does not change the list being worked on.
    const QStringList list = m_clipboardList;
    SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, message, 0,
                             reinterpret_cast<intptr_t>(&list));
    setFocus();
    return true;
}

// Only library folders, library notes and favourite notes can be renamed. The edit itself starts
// through the view's rename command, so F2 and that command share one path.
bool CFolderTreeCtrl::HandleKeyF2() {
    const CFolderTreeModel::Node* node = selectedNode();
    if (node == nullptr) return true;
    if (!TreeKindIn(node->kind, {kKindFolder, kKindNote, kKindFavoriteNote})) return true;
    const QString path = node->data.fullPath;
    if (node->data.isFolder && m_view != nullptr && m_view->HasOpenNoteInFolder(path)) {
        ShowBox(TreeCtrlText(
            139, "Unable to rename this folder. A note in this folder is currently open."));
        return true;
    }
    if (!node->data.isFolder && m_view != nullptr && m_view->NoteIsOpen(path)) {
        ShowBox(TreeCtrlText(138, "Unable to rename this note. This note is currently open."));
        return true;
    }
    if (m_view == nullptr) {
        ORVI_LOG(0, kTreeCtrlLog, "HandleKeyF2() :: cFolderBarView is NULL!!");
        return true;
    }
    m_view->OnCommand(node->data.isFolder ? LibraryMenu::ID_FOLDER_RENAME
                                          : LibraryMenu::ID_NOTE_RENAME);
    return true;
}

bool CFolderTreeCtrl::event(QEvent* event) {
    // The tree's own keys come to it before any window shortcut of the same keys.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys on the number pad carry an extra modifier. Without masking it, the keypad's Enter
        // would never equal NoModifier and could be lost to a window shortcut.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const int k = key->key();
        const bool ctrl = mods == Qt::ControlModifier;
        // Accepting the override makes Qt deliver the key as an ordinary press to this widget. The
        // list goes together with keyPressEvent: a key handled there but missing here can be taken
        // by a window shortcut first.
        const bool own = (ctrl && (k == Qt::Key_C || k == Qt::Key_X || k == Qt::Key_V ||
                                   k == Qt::Key_Insert || k == Qt::Key_Delete)) ||
                         (mods == Qt::ShiftModifier && k == Qt::Key_Insert) ||
                         (mods == Qt::NoModifier && (k == Qt::Key_F2 || k == Qt::Key_Delete ||
                                                     k == Qt::Key_Return || k == Qt::Key_Enter));
        if (own) {
            event->accept();
            return true;
        }
    }
    return QTreeView::event(event);
}

void CFolderTreeCtrl::keyPressEvent(QKeyEvent* event) {
    if (!isVisible()) {
        QTreeView::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Set before the test for an open label editor, so it also holds during an edit. Until the key
    // is released, mouse presses and double clicks are swallowed and cannot move the selection
    // under a waiting delete.
    if (key == Qt::Key_Delete) m_deleteHeld = true;
    if (m_view != nullptr && m_view->IsEditingLabel()) {
        // Return and Escape belong to the label editor, which ends with them; they come here
        // only on their way out of it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QTreeView::keyPressEvent(event);
        return;
    }
    // Tested before the plain keys, since Insert and Delete mean something else with Ctrl: copy
    // and cut here, paste and delete in the switch below.
    if (mods & Qt::ControlModifier) {
        if (key == Qt::Key_C || key == Qt::Key_Insert) {
            CopySelectedItem(false);
            event->accept();
            return;
        }
        if (key == Qt::Key_X || key == Qt::Key_Delete) {
            // Ctrl+Delete only cuts.
            CopySelectedItem(true);
            event->accept();
            return;
        }
        if (key == Qt::Key_V) {
            PasteIntoSelectedFolder();
            event->accept();
            return;
        }
    }
    switch (key) {
        case Qt::Key_F2:
            if (!HandleKeyF2()) QTreeView::keyPressEvent(event);
            event->accept();
            return;
        case Qt::Key_Insert:
            // Ctrl+Insert has already been taken as copy, so Insert pastes only with Shift. Insert
            // alone falls through to the tree view.
            if (mods & Qt::ShiftModifier) {
                QPointer<CFolderTreeCtrl> self = this;
                QTimer::singleShot(kPasteWaitMs, this, [self] {
                    if (!self) return;
                    const QString target = self->GetTargetPath();
                    if (!target.isEmpty()) self->SendPaste(target);
                });
                event->accept();
                return;
            }
            break;
        case Qt::Key_Delete:
            // Held down, the key deletes once: the repeats are not further deletes.
            if (!event->isAutoRepeat()) {
                QPointer<CFolderTreeCtrl> self = this;
                QTimer::singleShot(kDeleteWaitMs, this, [self] {
                    if (self) self->DeleteSelectedItem();
                });
            }
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!event->isAutoRepeat()) {
                QPointer<CFolderTreeCtrl> self = this;
                QTimer::singleShot(kEnterWaitMs, this, [self] {
                    if (self) self->HandlingEnterKey();
                });
            }
            event->accept();
            return;
        default:
            break;
    }
    // "t" on the node "Time" goes to the first root.
    if (event->text().compare(QStringLiteral("t"), Qt::CaseInsensitive) == 0 &&
        (mods & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
        // On any other node the letter goes on to the base class and its search by typed text. The
        // label is compared with the translated word, so the rule follows the language in use.
        const CFolderTreeModel::Node* node = selectedNode();
        if (node != nullptr &&
            node->label.compare(TreeCtrlText(2215, "Time"), Qt::CaseInsensitive) == 0) {
            setCurrentIndex(m_model->index(0, 0, QModelIndex()));
            event->accept();
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

void CFolderTreeCtrl::keyReleaseEvent(QKeyEvent* event) {
    // A held key can also produce repeated release events; only the real release ends the block on
    // the mouse.
    if (event->key() == Qt::Key_Delete && !event->isAutoRepeat()) m_deleteHeld = false;
    QTreeView::keyReleaseEvent(event);
}

// ---- Label editing ------------------------------------------------------------------------------

void CFolderTreeCtrl::RestartLabelEdit(const QString& keptText) {
    // The flag stops a second restart while the first one is still closing the editor, showing the
    // box or opening the new editor.
    if (m_restarting || m_view == nullptr) return;
    m_restarting = true;
    // The mode is read before it is set to 0 and put back after the box, since the reopening below
    // depends on it. With mode 0 no edit was running, so none is started again.
    const int mode = m_view->GetEditMode();
    // The editor closes without an end-of-edit: mode 0 while it does.
    m_view->SetEditMode(0);
    m_view->EndLabelEdit(false);
    ShowBox(TreeCtrlText(59460,
                         "File names cannot contain the following characters :\n"
                         "\\ / : * ? \" <> |"));
    m_view->SetEditMode(mode);
    CFolderTreeModel::Node* node = selectedNode();
    bool opened = false;
    if (node != nullptr && mode != 0) {
        // The limit applies to the whole path, so the room for the name is the limit less the part
        // before it. With a name of 5 characters in a path of 25, that part is 20 and the room is
        // the limit less 20, capped at kLabelLimit.
        const int room = (node->data.isFolder ? kFolderLabelPathLimit : kNoteLabelPathLimit) +
                         static_cast<int>(node->data.name.size()) -
                         static_cast<int>(node->data.fullPath.size());
        opened = m_view->BeginLabelEdit(node, std::min(room, kLabelLimit), keptText);
    }
    m_restarting = false;
    if (!opened && mode != 0) {
        // As the user would press F2 again.
        QCoreApplication::postEvent(this,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier));
    }
}

// ---- Dragging out and dropping in ---------------------------------------------------------------

void CFolderTreeCtrl::startDrag(Qt::DropActions) {
    ORVI_LOG(0, kTreeCtrlLog, "OnTvnBegindragTree()");
    // The node pressed, not the one under the pointer now: the pointer has passed the drag
    // distance by the time a drag begins and may lie over a neighbour.
    const QModelIndex pressed = m_pressedIndex;
    // Cleared at once so that a later drag cannot start from an old press. If the pressed row is
    // no longer valid, the current node is dragged instead.
    m_pressedIndex = QPersistentModelIndex();
    QStringList dragged;
    QMimeData* data =
        MakeDragData(m_model->nodeOf(pressed.isValid() ? pressed : currentIndex()), &dragged);
    if (data == nullptr) return;
    // The main frame gets the list before the drag starts, because exec returns only when the drag
    // is over. For a folder the list is empty, as MakeDragData puts only notes and memos into it.
    if (GetMainFrameWindow() != nullptr)
        SendMessageToMainFrame(UM_SET_DRAGGED_PATHS, 0, reinterpret_cast<intptr_t>(&dragged));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}

// Returns null when the node may not be dragged; otherwise the caller owns the data until it hands
// it to a QDrag. The kind is tested only for a path that exists.
QMimeData* CFolderTreeCtrl::MakeDragData(const CFolderTreeModel::Node* node,
                                         QStringList* dragged) const {
    if (node == nullptr) return nullptr;
    const QString path = node->data.fullPath;
    // Only library folders, notes and memos leave the tree; a path gone from disk does not
    // stop the drag.
    if (QFileInfo::exists(path) &&
        !TreeKindIn(node->kind, {kKindFolder, kKindNote, kKindScribletMemo}))
        return nullptr;
    if (dragged != nullptr) {
        dragged->clear();
        if (!node->data.isFolder) *dragged << path;
    }
    return CDropTarget::MakeDragData({path});
}

void CFolderTreeCtrl::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data->hasUrls() || data->hasFormat(QLatin1String(CDropTarget::kFormat)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CFolderTreeCtrl::dragMoveEvent(QDragMoveEvent* event) {
    const QMimeData* data = event->mimeData();
    // Called for every drag over the tree, also one from outside, and before the kind of drag is
    // decided. Its answer counts only for the tree's own data.
    const Qt::DropAction action = m_dropTarget->OnDragOver(
        data, event->source(), event->position().toPoint(), event->modifiers());
    // Qt gives a null source for a drag from another program, so data in the own format counts as
    // own only when it began in this one. Other data needs URLs and is always offered as a copy.
    const bool own = data->hasFormat(QLatin1String(CDropTarget::kFormat)) && event->source();
    if (own) {
        if (action == Qt::IgnoreAction) {
            event->ignore();
            return;
        }
        event->setDropAction(action);
        event->accept();
        return;
    }
    if (!data->hasUrls()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CFolderTreeCtrl::dragLeaveEvent(QDragLeaveEvent* event) {
    m_dropTarget->OnDragLeave();
    QTreeView::dragLeaveEvent(event);
}

void CFolderTreeCtrl::ImportDroppedFiles(const QStringList& files) {
    QString folder;
    // The main frame writes the target folder into the local string through its address. If it
    // stays empty there is nowhere to import to, and the drop ends without a message.
    SendMessageToMainFrame(UM_GET_DROP_TARGET_PATH, 0, reinterpret_cast<intptr_t>(&folder));
    if (folder.isEmpty()) return;
    QStringList kept;
    for (const QString& path : files) {
        const QFileInfo info(path);
        // Folders and names that are gone are left out; a name that is no UTF-8 text stays, for
        // the import to say that it cannot be handled.
        if (IsUnhandledFileName(path) || (!path.isEmpty() && info.exists() && !info.isDir()))
            kept << path;
    }
    SendMessageToFrameWindow(LibraryMsg::kImportExportKey, LibraryMsg::kImportDroppedFiles,
                             reinterpret_cast<intptr_t>(&folder),
                             reinterpret_cast<intptr_t>(&kept));
}

void CFolderTreeCtrl::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    const bool own = data->hasFormat(QLatin1String(CDropTarget::kFormat)) && event->source();
    if (own) {
        // Own data is handled first, so it is never imported as outside files, even if it also
        // holds URLs. When the drop target refuses, the event is ignored; otherwise the action
        // reported back says whether it was a copy or a move.
        if (!m_dropTarget->OnDrop(data, event->source(), event->position().toPoint())) {
            event->ignore();
            return;
        }
        event->setDropAction(m_dropTarget->IsCopy() ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
        return;
    }
    if (!data->hasUrls()) {
        event->ignore();
        return;
    }
    ORVI_LOG(0, kTreeCtrlLog, "OnDropFiles()");
    QStringList files;
    // Only URLs of local files become paths; web addresses in the same drop are left out.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    ImportDroppedFiles(files);
    event->setDropAction(event->proposedAction());
    event->accept();
}
