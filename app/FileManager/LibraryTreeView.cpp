/*
 * Keeps the folder tree's branches in step with the note records and carries out new folders and
 * renames typed into its labels. A branch is either rebuilt whole, with AddTreeItemsBelow filling
 * nodes outside the model that are then swapped in, or updated in place by removing nodes without
 * a row and adding rows without a node. A rebuild or prune can destroy nodes, so selection and
 * open folders are carried over as paths, and m_scribletNode is looked up again. A label edit is
 * steered by m_editMode, which is set before the editor opens, selects the handler when text is
 * committed, and stays set when a name is refused.
 */
#include "FileManager/LibraryTreeView.h"

#include <fcntl.h>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/FileExistDialog.h"
#include "Common/KavelDialog.h"
#include "DbManager/DbManager.h"
#include "FileDbOperationQt.h"
#include "FileManager/FolderMerge.h"
#include "FolderFileListQt.h"
#include "LibraryContext/ProgramPaths.h"
#include "LibraryCoreQt.h"
#include "Refresh/LibraryWalk.h"
#include "RowRefreshQt.h"
#include "orvi/Log.h"

namespace {
constexpr const char* kLogPrefix = "[LIB] ";

// Cuts at the last dot only, so "Plan.v2.kvx" shows as "Plan.v2". A name without a dot gives a
// null string, which callers take as a sign to skip the row.
QString DisplayNameOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.left(dot);
}

FolderTreeItemData FolderData(const QString& path, const QString& name) {
    FolderTreeItemData data;
    data.fullPath = path;
    data.name = name;
    data.isFolder = 1;
    return data;
}
}  // namespace

// The added "/" makes the match end at a whole name: "/data/Work2" is not below "/data/Work".
bool PathIsAtOrBelow(const QString& path, const QString& folder) {
    if (folder.isEmpty() || path.isEmpty()) return false;
    if (path == folder) return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

CLibraryTreeView::CLibraryTreeView(QWidget* parent)
    : QWidget(parent), m_tree(new CFolderTreeCtrl(this)) {
    m_tree->treeModel()->setScribletFolder(ScribletFolder());
    setFocusProxy(m_tree);
    m_tree->SetView(this);
    connect(m_tree->treeModel(), &CFolderTreeModel::labelEdited, this,
            &CLibraryTreeView::OnEndLabelEdit);
    connect(m_tree->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) { OnEditorClosed(hint); });
}

CLibraryTreeView::~CLibraryTreeView() {
    // The tree goes with the widget's children, after this part of the view: an editor it
    // closes then must not reach the view.
    disconnect(m_tree->treeModel(), nullptr, this, nullptr);
    disconnect(m_tree->itemDelegate(), nullptr, this, nullptr);
    m_tree->SetView(nullptr);
}

QString CLibraryTreeView::DataFolder() {
    return LibraryCoreQt::fromUtf8(programPaths().dataRoot);
}
QString CLibraryTreeView::ScribletFolder() {
    return LibraryCoreQt::fromUtf8(programPaths().scribletFolder);
}
QString CLibraryTreeView::TrashFolder() {
    return LibraryCoreQt::fromUtf8(programPaths().trashFolder);
}

void CLibraryTreeView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    m_tree->setFocus();
}

void CLibraryTreeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_tree->setGeometry(0, 0, event->size().width(), event->size().height());
}

void CLibraryTreeView::insertFolderTree() {
    CFolderTreeModel* model = m_tree->treeModel();
    model->setScribletFolder(ScribletFolder());
    const QString data = DataFolder();
    // Built apart from the model, then shown in one reset.
    Node built;
    Node* library = built.append(kKindLibraryRoot, FolderData(data, tr("Library")));
    Node* scriblet =
        library->append(kKindScriblet, FolderData(ScribletFolder(), QStringLiteral("Scriblet")));
    QSet<QString> entered;
    const int s = AddTreeItemsBelow(ScribletFolder(), scriblet, kKindScriblet, 0, entered);
    scriblet->data.count = s;
    entered.clear();
    // The library walk passes over the Scriblet node, so the memos counted above are added here
    // exactly once.
    const int l = AddTreeItemsBelow(data, library, kKindLibraryRoot, 0, entered);
    library->data.count = s + l;
    CFolderTreeModel::sortChildren(library, ScribletFolder());
    Node* favorites = built.append(kKindFavoritesRoot, FolderData(data, tr("Favorites")));
    // Each walk starts with an empty set. The Favorites walk begins at the same data folder as the
    // library walk, and with the old set it would return at once.
    entered.clear();
    favorites->data.count = AddTreeItemsBelow(data, favorites, kKindFavoritesRoot, 0, entered);
    Node* deleted = built.append(kKindDeletedRoot, FolderData(TrashFolder(), tr("Deleted Items")));
    entered.clear();
    AddTreeItemsBelow(TrashFolder(), deleted, kKindDeletedRoot, 0, entered);
    // This count comes from the trash itself and not from the walk's result; a negative answer is
    // shown as 0.
    deleted->data.count = std::max(0, getTrashNoteCountInTree(TrashFolder()));
    for (auto& root : built.children) CFolderTreeModel::labelTree(root.get());
    model->replaceChildren(model->root(), std::move(built));
    // These pointers were taken before the nodes were moved into the model, so replaceChildren has
    // to take over the nodes themselves and not copies of them.
    m_libraryRoot = library;
    m_scribletNode = scriblet;
    m_favoritesRoot = favorites;
    m_deletedRoot = deleted;
}

int CLibraryTreeView::AddTreeItems(const QString& path, Node* parent, int kind) {
    if (parent == nullptr) return 0;
    QSet<QString> entered;
    Node built;
    const int n = AddTreeItemsBelow(path, &built, kind, 0, entered);
    CFolderTreeModel* model = m_tree->treeModel();
    for (auto& child : built.children) {
        Node* added = model->insertSorted(parent, child->kind, child->data);
        // insertSorted gets the data alone, so the subtree is hung below the new node by hand. Its
        // first level must be pointed at the new parent, as the old one dies with built; deeper
        // nodes keep parents that have not moved.
        added->children = std::move(child->children);
        for (auto& grand : added->children) grand->parent = added;
    }
    return n;
}

// The rows of every folder of a library branch from one listing, by their FolderPath; a
// folder's rows keep the listing's order, which is the order its own listing gives.
struct CLibraryTreeView::ListedRows {
    std::string top;  // the branch's folder with its "/"
    std::vector<FileListEntry> rows;
    std::unordered_map<std::string_view, std::vector<const FileListEntry*>> byFolder;

    ListedRows(std::string folder, std::vector<FileListEntry> listed)
        : top(std::move(folder)), rows(std::move(listed)) {
        // The keys point into the rows, which stay put from here on.
        for (const FileListEntry& row : rows) byFolder[row.FolderPath].push_back(&row);
    }
    // A copy would hold keys that still point into the rows of the first object.
    ListedRows(const ListedRows&) = delete;
    ListedRows& operator=(const ListedRows&) = delete;
    // Whether the listing holds the folder's rows: the folder is the top or lies below it.
    bool holds(const std::string& folder) const { return folder.starts_with(top); }
    // A folder without rows is normal and gets one shared empty list, so the returned reference is
    // valid either way.
    const std::vector<const FileListEntry*>& rowsOf(const std::string& folder) const {
        static const std::vector<const FileListEntry*> none;
        const auto it = byFolder.find(folder);
        return it == byFolder.end() ? none : it->second;
    }
};

namespace {

// Appends the nodes of a folder's rows (library records or listing entries: the same fields)
// to parent; returns the number of notes among them.
template <typename Row>
int AppendRows(const std::vector<const Row*>& rows, CFolderTreeModel::Node* parent, int kind,
               const QString& scriblet) {
    // The rows' folder text, converted once for all of them.
    std::string lastFolder;
    // Rows of one folder follow each other, so the text is converted again only when the folder
    // changes. The null text marks the first row.
    QString lastFolderText;
    int found = 0;
    parent->children.reserve(parent->children.size() + rows.size());
    for (const Row* row : rows) {
        if (row == nullptr || row->path.empty()) continue;
        if (lastFolderText.isNull() || row->FolderPath != lastFolder) {
            lastFolder = row->FolderPath;
            lastFolderText = LibraryCoreQt::fromUtf8(lastFolder);
        }
        QString rowName = LibraryCoreQt::fromUtf8(row->name);
        const QString rowPath = LibraryCoreQt::fromUtf8Path(row->path, row->FolderPath,
                                                            lastFolderText, row->name, rowName);
        if (row->IsFolder) {
            // The Scriblet folder has a node of its own, placed by the callers, so its row is
            // passed over here; a memo listing takes in no folders at all.
            if (kind == kKindScriblet || rowPath == scriblet) continue;
            // kind is that of the branch's root at every depth, not that of the folder being
            // filled. A note three folders down in Favorites therefore still becomes a
            // kKindFavoriteNote.
            const int folderKind = kind == kKindLibraryRoot     ? kKindFolder
                                   : kind == kKindFavoritesRoot ? kKindFavoriteFolder
                                                                : kKindDeletedFolder;
            parent->append(folderKind, FolderData(rowPath, rowName));
            continue;
        }
        // The name becomes the display name in place (the path holds its own copy).
        const qsizetype dot = rowName.lastIndexOf(QLatin1Char('.'));
        // Without an extension there is no display name; the row gets no node and is not counted.
        if (dot < 0) continue;
        rowName.truncate(dot);
        FolderTreeItemData data;
        data.fullPath = rowPath;
        data.name = std::move(rowName);
        data.isLocked = row->IsLocked ? 1 : 0;
        data.hasFavorites = row->HasFavorites ? 1 : 0;
        const int noteKind = kind == kKindLibraryRoot     ? kKindNote
                             : kind == kKindFavoritesRoot ? kKindFavoriteNote
                             : kind == kKindDeletedRoot   ? kKindDeletedNote
                                                          : kKindScribletMemo;
        parent->append(noteKind, data);
        ++found;
    }
    return found;
}

}  // namespace

// Turns the folder's rows into nodes of parent, then does the same for each folder node. The
// result counts notes at all depths, not folders: 2 notes plus a folder of 3 notes return 5, and
// that folder's own count becomes 3. A folder entered before, too deep, or impossible to list
// returns 0.
int CLibraryTreeView::AddTreeItemsBelow(const QString& path, Node* parent, int kind, int depth,
                                        QSet<QString>& entered, const ListedRows* listed) {
    // Rows are outside input: a folder is entered once and never deeper than the walk's limit.
    if (parent == nullptr || path.isEmpty() || depth > LibraryWalk::kMaxDepth) return 0;
    if (entered.contains(path)) return 0;
    entered.insert(path);
    FolderFileListQt listing;
    if (!listing.construct(path)) return 0;
    // The tree shows these fields of a row only.
    listing.setColumns({DbColumn::Path, DbColumn::Name, DbColumn::FolderPath, DbColumn::IsFolder,
                        DbColumn::IsLocked, DbColumn::HasFavorites});
    const QString scriblet = ScribletFolder();
    std::vector<const FileRecord*> rows;
    std::optional<ListedRows> branch;
    constexpr int kByName = FolderFileList::kSortByName;
    int found = 0;
    switch (kind) {
        case kKindLibraryRoot:
            // Only the top call of a library walk arrives without a listing. It reads the whole
            // branch in one go and passes it down, which saves a query for each folder; branch
            // lives in this frame, so it outlasts the recursion below. The other branches query
            // folder by folder.
            if (listed == nullptr) {
                std::vector<FileListEntry> all;
                listing.listNoteEntriesBelow(all, kByName, false);
                listed = &branch.emplace(listing.folder(), std::move(all));
            }
            if (listed->holds(listing.folder())) {
                found = AppendRows(listed->rowsOf(listing.folder()), parent, kind, scriblet);
            } else {  // a folder row naming a place outside the branch
                std::vector<FileListEntry> own;
                listing.listNoteEntries(own, kByName, false);
                std::vector<const FileListEntry*> ownRows;
                ownRows.reserve(own.size());
                for (const FileListEntry& row : own) ownRows.push_back(&row);
                found = AppendRows(ownRows, parent, kind, scriblet);
            }
            break;
        case kKindFavoritesRoot:
            listing.listFavorites(rows, kByName, false);
            found = AppendRows(rows, parent, kind, scriblet);
            break;
        case kKindDeletedRoot:
            listing.listTrash(rows, kByName, false);
            found = AppendRows(rows, parent, kind, scriblet);
            break;
        case kKindScriblet:
            listing.listScribletMemos(rows, kByName, false);
            found = AppendRows(rows, parent, kind, scriblet);
            break;
        default:
            return 0;
    }
    for (auto& child : parent->children) {
        if (!child->data.isFolder) continue;
        // The library's children can include the Scriblet node, which the caller has already
        // filled and counted. Entering it here would add its memos a second time as library notes.
        if (kind != kKindScriblet && child->data.fullPath == scriblet) continue;
        const int n =
            AddTreeItemsBelow(child->data.fullPath, child.get(), kind, depth + 1, entered, listed);
        // Sorting waits until the child's own folders and notes are all in place.
        CFolderTreeModel::sortChildren(child.get(), scriblet);
        child->data.count = n;
        found += n;
    }
    return found;
}

// Prepending puts a folder behind those found below it: A, A/B and C are collected as C, A/B, A.
// rebuildBranch reads the list from its end, so parents are opened before their children. Open
// folders inside a closed one are collected as well.
void CLibraryTreeView::collectExpanded(Node* node, QStringList& paths) const {
    if (node == nullptr) return;
    for (auto& child : node->children) {
        if (!child->data.isFolder) continue;
        const QModelIndex at = m_tree->treeModel()->indexOf(child.get());
        if (m_tree->isExpanded(at)) paths.prepend(child->data.fullPath);
        collectExpanded(child.get(), paths);
    }
}

// Replaces everything below one top-level node while the node itself stays. fill puts the new
// children into a node outside the model; pointers to the old children are invalid once
// replaceChildren has run.
void CLibraryTreeView::rebuildBranch(Node* root, const std::function<void(Node&)>& fill) {
    if (root == nullptr) return;
    CFolderTreeModel* model = m_tree->treeModel();
    // The reset closes every branch: each root's expanded folders (and the roots) are found
    // again by path from their own root, and the selection with them.
    struct Open {
        Node* root;
        QStringList paths;
        bool rootOpen;
    };
    std::vector<Open> open;
    for (Node* r : {m_libraryRoot, m_favoritesRoot, m_deletedRoot}) {
        if (r == nullptr) continue;
        Open o{r, {}, m_tree->isExpanded(model->indexOf(r))};
        collectExpanded(r, o.paths);
        open.push_back(std::move(o));
    }
    // The selected node may be destroyed, so its path is kept together with its top-level node,
    // which survives. The branch matters because a favourite has the same path under Library and
    // under Favorites. If the path is gone afterwards, the selection is not restored.
    Node* selected = getSelectedItem();
    Node* selectedRoot = selected;
    while (selectedRoot != nullptr && selectedRoot->parent != model->root())
        selectedRoot = selectedRoot->parent;
    const QString selectedPath = getItemPath(selected);
    Node built;
    fill(built);
    for (auto& child : built.children) CFolderTreeModel::labelTree(child.get());
    model->replaceChildren(root, std::move(built));
    // The pointer still refers to a replaced child, so it is cleared first and set again from the
    // new children.
    if (root == m_libraryRoot) m_scribletNode = nullptr;
    for (auto& child : root->children)
        if (root == m_libraryRoot && child->kind == kKindScriblet) m_scribletNode = child.get();
    for (const Open& o : open) {
        if (o.rootOpen) m_tree->expand(model->indexOf(o.root));
        for (auto it = o.paths.crbegin(); it != o.paths.crend(); ++it)
            if (Node* node = findItemByPath(o.root, *it)) m_tree->expand(model->indexOf(node));
    }
    if (selectedRoot != nullptr)
        if (Node* again = findItemByPath(selectedRoot, selectedPath))
            m_tree->setCurrentIndex(model->indexOf(again));
}

void CLibraryTreeView::refreshLibary() {
    if (m_libraryRoot == nullptr) return;
    m_libraryRoot->data.fullPath = DataFolder();
    m_tree->treeModel()->setScribletFolder(ScribletFolder());
    // The root's own node is not part of what the fill builds, so its total is carried out of the
    // callback and set once the children are in.
    int total = 0;
    rebuildBranch(m_libraryRoot, [this, &total](Node& built) {
        Node* scriblet =
            built.append(kKindScriblet, FolderData(ScribletFolder(), QStringLiteral("Scriblet")));
        QSet<QString> entered;
        const int s = AddTreeItemsBelow(ScribletFolder(), scriblet, kKindScriblet, 0, entered);
        scriblet->data.count = s;
        entered.clear();
        const int c = AddTreeItemsBelow(DataFolder(), &built, kKindLibraryRoot, 0, entered);
        total = s + c;
    });
    m_tree->treeModel()->setCount(m_libraryRoot, total);
}

void CLibraryTreeView::refreshFavorite() {
    if (m_favoritesRoot == nullptr) return;
    m_favoritesRoot->data.fullPath = DataFolder();
    int total = 0;
    rebuildBranch(m_favoritesRoot, [this, &total](Node& built) {
        QSet<QString> entered;
        total = AddTreeItemsBelow(DataFolder(), &built, kKindFavoritesRoot, 0, entered);
    });
    m_tree->treeModel()->setCount(m_favoritesRoot, total);
}

void CLibraryTreeView::refreshDeletede() {
    if (m_deletedRoot == nullptr) return;
    rebuildBranch(m_deletedRoot, [this](Node& built) {
        QSet<QString> entered;
        AddTreeItemsBelow(TrashFolder(), &built, kKindDeletedRoot, 0, entered);
    });
    // As in the first build, the trash supplies the count, and the walk's result is not used.
    m_tree->treeModel()->setCount(m_deletedRoot,
                                  std::max(0, getTrashNoteCountInTree(TrashFolder())));
}

// Adds a single node without rebuilding the branch. Nothing happens when the library already shows
// the path or no row has exactly this path, so repeated calls for one path add one node.
void CLibraryTreeView::addItemForPath(const QString& path) {
    // A new folder being named is named with what was typed so far.
    if (m_editMode == 1 && IsEditingLabel()) EndLabelEdit(true);
    if (m_editMode != 1) m_editMode = 0;
    if (path.isEmpty() || m_libraryRoot == nullptr ||
        findItemByPath(m_libraryRoot, path) != nullptr)
        return;
    FileRecord record;
    // The row lookup may match another case; only the row of this exact path is taken.
    if (!FileInfo::getFileRecord(path, record) || LibraryCoreQt::fromUtf8(record.path) != path)
        return;
    // FolderPath ends in "/", and the memo folder gets one added, so the chop below gives a plain
    // folder path in both cases: "/data/Work/" becomes "/data/Work".
    QString folder = record.isScribletMemo ? ScribletFolder() + QLatin1Char('/')
                                           : LibraryCoreQt::fromUtf8(record.FolderPath);
    folder.chop(1);
    CFolderTreeModel* model = m_tree->treeModel();
    // parent is null when the folder has no node in the library branch.
    Node* parent = folder == DataFolder() ? m_libraryRoot : findItemByPath(m_libraryRoot, folder);
    const QString name = LibraryCoreQt::fromUtf8(record.name);
    if (record.IsFolder) {
        Node* added = model->insertSorted(parent, kKindFolder, FolderData(path, name));
        addToAncestorCounts(added, 0);
        return;
    }
    const QString display = DisplayNameOf(name);
    if (display.isNull()) {
        ORVI_LOG(0, kLogPrefix, "File Length Error()");
        return;
    }
    FolderTreeItemData data;
    data.fullPath = path;
    data.name = display;
    data.isLocked = record.IsLocked ? 1 : 0;
    data.hasFavorites = record.HasFavorites ? 1 : 0;
    model->insertSorted(parent, kKindNote, data);
    if (parent != nullptr) {
        addToAncestorCounts(parent, 1);
        // addToAncestorCounts stops short of the top-level node, so the root's total is counted
        // anew here.
        model->setCount(m_libraryRoot, getNoteCountInTree(DataFolder(), true));
    }
    if (data.hasFavorites) refreshFavorite();
}

void CLibraryTreeView::addToAncestorCounts(Node* node, int delta) {
    CFolderTreeModel* model = m_tree->treeModel();
    // The walk ends at the node just below the model's root, whose count is left alone. For a note
    // in Library/A/B it changes B and A but not Library.
    for (; node != nullptr && node->parent != nullptr && node->parent != model->root();
         node = node->parent)
        model->setCount(node, node->data.count + delta);
}

// Searches depth first from start, start included, with an exact comparison that respects letter
// case. The start decides which branch is meant, since the Library and Favorites roots carry the
// same path and share notes.
CLibraryTreeView::Node* CLibraryTreeView::findItemByPath(Node* start, const QString& path) const {
    if (start == nullptr || path.isEmpty()) return nullptr;
    if (start->data.fullPath == path) return start;
    for (auto& child : start->children) {
        if (child->data.fullPath == path) return child.get();
        if (!child->children.empty())
            if (Node* found = findItemByPath(child.get(), path)) return found;
    }
    return nullptr;
}

int CLibraryTreeView::select(Node* root, const QString& path) {
    Node* node = findItemByPath(root, path);
    if (node == nullptr) return 0;
    m_tree->setCurrentIndex(m_tree->treeModel()->indexOf(node));
    // A selection made while the user works in a note (the library showing the current folder
    // again once the "Saved" notice goes) leaves the keyboard with the note.
    bool inNote = false;
    for (QWidget* w = QApplication::focusWidget(); w != nullptr && !inNote; w = w->parentWidget())
        inNote = qobject_cast<QMdiSubWindow*>(w) != nullptr;
    if (!inNote) setFocus();
    return 1;
}

int CLibraryTreeView::selectTreeItem(const QString& path, bool open) {
    const int found = select(m_libraryRoot, path);
    // With open the node is acted on as a click on it would: a folder toggles and scopes the
    // search, a note opens.
    if (found && open) m_tree->clickFolderBar();
    return found;
}
int CLibraryTreeView::selectFavoriteItem(const QString& path) {
    return select(m_favoritesRoot, path);
}
int CLibraryTreeView::selectDeletedItem(const QString& path) {
    return select(m_deletedRoot, path);
}

CLibraryTreeView::Node* CLibraryTreeView::getSelectedItem() const {
    return m_tree->treeModel()->nodeOf(m_tree->currentIndex());
}

QString CLibraryTreeView::getSelectedPath() const {
    return getItemPath(getSelectedItem());
}

int CLibraryTreeView::getSelectedKind() const {
    const Node* node = getSelectedItem();
    return node == nullptr ? 0 : node->kind;
}

QString CLibraryTreeView::getItemPath(const Node* node) {
    return node == nullptr ? QString() : node->data.fullPath;
}

// A selected folder answers with itself and a selected note with the nearest folder above it.
// Without a selection the data folder is the answer.
QString CLibraryTreeView::getSelectedFolderPath() const {
    for (const Node* node = getSelectedItem(); node != nullptr; node = node->parent)
        if (node->data.isFolder) return node->data.fullPath;
    return DataFolder();
}

// Looks in the library branch only. The result is empty both for a path the branch does not show
// and for the library root, which has no folder above it.
QString CLibraryTreeView::getParentPathOf(const QString& path) const {
    const Node* node = findItemByPath(m_libraryRoot, path);
    if (node == nullptr || node->parent == nullptr || node->parent == m_tree->treeModel()->root())
        return {};
    return node->parent->data.fullPath;
}

bool CLibraryTreeView::touchesOpenNote(const Node* node) const {
    if (node == nullptr) return false;
    const QString& path = node->data.fullPath;
    if (m_openNote && m_openNote(path)) return true;
    // A folder is held by an open note anywhere below it.
    return node->data.isFolder && m_openFolder && m_openFolder(path);
}

// The roots, the Scriblet folder, memos and entries under Deleted Items cannot be cut. Everything
// else can, favourites included, unless it is an open note or a folder with an open note in it.
int CLibraryTreeView::canCutSelected() const {
    if (m_libraryRoot == nullptr) return 0;
    switch (getSelectedKind()) {
        case kKindLibraryRoot:
        case kKindFavoritesRoot:
        case kKindDeletedRoot:
        case kKindDeletedNote:
        case kKindDeletedFolder:
        case kKindScriblet:
        case kKindScribletMemo:
            return 0;
        default:
            return touchesOpenNote(getSelectedItem()) ? 0 : 1;
    }
}

// Less strict than cutting: memos and entries under Deleted Items may be deleted, but not the
// roots or the Scriblet folder.
int CLibraryTreeView::canDeleteSelected() const {
    if (m_libraryRoot == nullptr) return 0;
    switch (getSelectedKind()) {
        case kKindLibraryRoot:
        case kKindFavoritesRoot:
        case kKindDeletedRoot:
        case kKindScriblet:
            return 0;
        default:
            return touchesOpenNote(getSelectedItem()) ? 0 : 1;
    }
}

// A selected note refuses as well, so its folder has to be selected for a paste. An open note does
// not matter here, since nothing of the target is moved.
int CLibraryTreeView::canPasteIntoSelected() const {
    if (m_libraryRoot == nullptr) return 0;
    switch (getSelectedKind()) {
        case kKindNote:
        case kKindFavoritesRoot:
        case kKindFavoriteFolder:
        case kKindFavoriteNote:
        case kKindDeletedRoot:
        case kKindDeletedNote:
        case kKindDeletedFolder:
        case kKindScriblet:
        case kKindScribletMemo:
            return 0;
        default:
            return 1;
    }
}

// ---- Incremental update of the Library branch ---------------------------------------------------

namespace {
// Whether the path has a live row of its own (the lookup compares paths exactly).
bool HasLiveRow(const QString& path) {
    FileRecord record;
    return FileInfo::getFileRecord(path, record) && LibraryCoreQt::fromUtf8(record.path) == path;
}
}  // namespace

// An empty set tells the pass to collect each path it meets, for mergeLibraryItems to use
// afterwards. With a filled set nothing is added, and nodes whose path is in it stay without a row
// lookup.
int CLibraryTreeView::pruneLibraryItems(QSet<QString>& known) {
    if (m_libraryRoot == nullptr) return 0;
    const int n = pruneSiblingItems(m_libraryRoot, known, known.isEmpty(), 0);
    m_tree->treeModel()->setCount(m_libraryRoot, n);
    return n;
}

int CLibraryTreeView::pruneSiblingItems(Node* parent, QSet<QString>& known, bool collect,
                                        int depth) {
    if (parent == nullptr || depth > LibraryWalk::kMaxDepth) return 0;
    CFolderTreeModel* model = m_tree->treeModel();
    int n = 0;
    // The index moves on only when a node stays. After a removal the next sibling has taken its
    // place, and stepping on would skip that one.
    for (size_t i = 0; i < parent->children.size();) {
        Node* node = parent->children[i].get();
        const QString path = node->data.fullPath;
        // Seen before: by the pass that filled the set, or earlier in this one.
        const bool held = known.contains(path);
        if (collect) known.insert(path);
        // The Scriblet folder is a fixed node of the branch, whatever its row.
        if (!held && node != m_scribletNode && !HasLiveRow(path)) {
            m_tree->DeleteItemWithData(node);
            continue;
        }
        // Notes alone are counted; a folder contributes what lies below it.
        if (!node->data.isFolder) ++n;
        if (!node->children.empty()) {
            const int below = pruneSiblingItems(node, known, collect, depth + 1);
            model->setCount(node, below);
            n += below;
        }
        ++i;
    }
    return n;
}

// Expects the set pruneLibraryItems filled: rows whose path is in it already have a node and are
// not inserted. Given an empty set, it collects the paths itself and relies on searching the tree.
int CLibraryTreeView::mergeLibraryItems(QSet<QString>& known) {
    if (m_libraryRoot == nullptr) return 0;
    QSet<QString> entered;
    const int n = mergeFolderItems(DataFolder(), m_libraryRoot, known, known.isEmpty(), 0, entered);
    m_tree->treeModel()->setCount(m_libraryRoot, n);
    return n;
}

int CLibraryTreeView::mergeFolderItems(const QString& path, Node* parent, QSet<QString>& known,
                                       bool collect, int depth, QSet<QString>& entered) {
    // Rows are outside input: a folder is entered once and never deeper than the walk's limit.
    if (parent == nullptr || path.isEmpty() || depth > LibraryWalk::kMaxDepth ||
        entered.contains(path))
        return 0;
    entered.insert(path);
    FolderFileListQt listing;
    if (!listing.construct(path)) return 0;
    const QString scriblet = ScribletFolder();
    // The Scriblet folder is reached through its fixed node like any other folder, but its rows
    // come from the memo listing.
    const bool memos = path == scriblet;
    std::vector<const FileRecord*> rows;
    if (memos)
        listing.listScribletMemos(rows, FolderFileList::kSortByName, false);
    else
        listing.listNotes(rows, FolderFileList::kSortByName, false);
    CFolderTreeModel* model = m_tree->treeModel();
    int n = 0;
    for (const FileRecord* row : rows) {
        if (row == nullptr || row->path.empty()) continue;
        const QString rowPath = LibraryCoreQt::fromUtf8(row->path);
        const QString rowName = LibraryCoreQt::fromUtf8(row->name);
        const bool folder = row->IsFolder != 0;
        if (folder && (memos || rowPath == scriblet)) continue;
        const QString display = folder ? rowName : DisplayNameOf(rowName);
        if (display.isNull()) continue;
        const bool held = known.contains(rowPath);
        if (collect) known.insert(rowPath);
        // The set may lack a path that the tree has, so the branch is searched as well before a
        // node is added; a second node for the same path is thus avoided.
        if (!held && findItemByPath(parent, rowPath) == nullptr) {
            FolderTreeItemData data = folder ? FolderData(rowPath, rowName) : FolderTreeItemData{};
            if (!folder) {
                data.fullPath = rowPath;
                data.name = display;
                data.isLocked = row->IsLocked ? 1 : 0;
                data.hasFavorites = row->HasFavorites ? 1 : 0;
            }
            model->insertSorted(parent, folder ? kKindFolder : kKindNote, data);
        }
        // Counts the rows listed, whether or not a node had to be added for them, so the totals
        // match the listing.
        if (!folder) ++n;
    }
    // The folders below, the Scriblet folder among them; the node list is copied first, the
    // recursion inserting into the children's own lists only.
    std::vector<Node*> folders;
    for (auto& child : parent->children)
        if (child->data.isFolder) folders.push_back(child.get());
    for (Node* child : folders) {
        const int below =
            mergeFolderItems(child->data.fullPath, child, known, collect, depth + 1, entered);
        model->setCount(child, below);
        n += below;
    }
    return n;
}

// Pruning has to run first, because it fills the set with the paths in the tree, and merging adds
// only what is not in it. Unlike a rebuild, nodes that still have a row remain the same objects.
// Painting is off in between, so the half-updated tree is not shown.
void CLibraryTreeView::updateLibraryItems() {
    setUpdatesEnabled(false);
    QSet<QString> known;
    pruneLibraryItems(known);
    mergeLibraryItems(known);
    setUpdatesEnabled(true);
}

// ---- Label editing ------------------------------------------------------------------------------

namespace {
constexpr qsizetype kFolderPathLimit = 248;  // a folder path stays below it
constexpr qsizetype kNotePathLimit = 256;
constexpr int kNameLimit = 50;

// Folders: no leading or trailing spaces and dots.
QString CleanFolderName(QString text) {
    // Both ends are stripped of any mix of the two characters: " .Plans. " becomes "Plans" and
    // "..." becomes empty. Dots inside the name stay.
    while (!text.isEmpty() &&
           (text.front() == QLatin1Char(' ') || text.front() == QLatin1Char('.')))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == QLatin1Char(' ') || text.back() == QLatin1Char('.')))
        text.chop(1);
    return text.trimmed();
}

QString CleanNoteName(QString text) {
    while (!text.isEmpty() && text.front() == QLatin1Char(' ')) text.remove(0, 1);
    // Dots are kept here, unlike in folder names, so " .draft " becomes ".draft".
    return text.trimmed();
}

bool IsInvalidName(const QString& text) {
    for (const QChar c : text)
        if (QStringLiteral("\\/:*?\"<>|").contains(c)) return true;
    return false;
}

// Renames without ever replacing what lies at the target.
bool RenameEntryNoReplace(const QString& from, const QString& to) {
    // With RENAME_NOREPLACE the kernel checks the target and renames in one step, so an entry that
    // appeared after OtherEntryAt looked makes the call fail and is not overwritten. Any other
    // error gives false too.
    return ::renameat2(AT_FDCWD, LibraryCoreQt::toUtf8(from).c_str(), AT_FDCWD,
                       LibraryCoreQt::toUtf8(to).c_str(), RENAME_NOREPLACE) == 0;
}

bool IsRootKind(int kind) {
    return kind == kKindLibraryRoot || kind == kKindFavoritesRoot || kind == kKindDeletedRoot;
}
}  // namespace

bool CLibraryTreeView::IsEditingLabel() const {
    // While a label is edited, its editor is the widget the view holds for the current index.
    return m_tree->indexWidget(m_tree->currentIndex()) != nullptr;
}

void CLibraryTreeView::EndLabelEdit(bool keepText) {
    QWidget* editor = m_tree->indexWidget(m_tree->currentIndex());
    if (editor == nullptr) return;
    // As the editor itself ends: its delegate commits, then closes it.
    QAbstractItemDelegate* delegate = m_tree->itemDelegate();
    if (keepText) emit delegate->commitData(editor);
    // Dropping the text closes with the same hint as Escape, which OnEditorClosed uses to end the
    // edit mode.
    emit delegate->closeEditor(editor, keepText ? QAbstractItemDelegate::SubmitModelCache
                                                : QAbstractItemDelegate::RevertModelCache);
}

// Opens the editor on the node's label; true only if an editor really appeared. Callers set
// m_editMode beforehand, since the handlers go by it when the text is committed. A null text
// leaves the editor with the content it opened with.
bool CLibraryTreeView::BeginLabelEdit(Node* node, int limit, const QString& text) {
    if (node == nullptr) return false;
    // No editing while the frame shows its password dialog.
    if (m_host.passwordDialogShown && m_host.passwordDialogShown()) return false;
    CFolderTreeModel* model = m_tree->treeModel();
    model->setLabelsEditable(true);
    // A long parent path can make the limit negative; it is raised to 0.
    model->setEditLimit(std::max(0, limit));
    const QModelIndex at = model->indexOf(node);
    // The node has to be the current one: OnEndLabelEdit ignores an edit of any node that is not
    // selected.
    m_tree->setCurrentIndex(at);
    m_tree->scrollTo(at);
    m_tree->setFocus();
    m_tree->edit(at);
    auto* editor = qobject_cast<QLineEdit*>(m_tree->indexWidget(at));
    if (editor == nullptr) {
        // Labels are editable only while an edit started here is running, so the switch is taken
        // back when no editor came up.
        model->setLabelsEditable(false);
        return false;
    }
    if (!text.isNull()) editor->setText(CFolderTreeCtrl::removeInvalidFileNameChars(text));
    editor->selectAll();
    return true;
}

void CLibraryTreeView::OnEditorClosed(int hint) {
    // Escape: nothing was committed, so nothing changes (a new folder keeps its proposed name).
    if (hint == QAbstractItemDelegate::RevertModelCache) m_editMode = 0;
    // A refused name leaves the mode, and the label may be edited again.
    m_tree->treeModel()->setLabelsEditable(m_editMode != 0);
}

QString CLibraryTreeView::AppTitle() {
    const QString title = KavelString(128);
    return title.isEmpty() ? QStringLiteral("Kavel") : title;
}

void CLibraryTreeView::ShowBox(const QString& title, const QString& text) {
    COneButtonDialog box(window());
    box.SetTitle(title);
    box.SetMessage(text);
    box.m_strButtonText = KavelString(59441).isEmpty() ? tr("OK") : KavelString(59441);
    box.DoModal();
}

void CLibraryTreeView::showPathTooLong() {
    ShowBox(AppTitle(), tr("The file name is too long for the destination folder. You can shorten "
                           "the file name and try again, or save to a location that has a shorter "
                           "path."));
}

namespace {
QString NotValidFolderText() {
    return QCoreApplication::translate("CLibraryTreeView",
                                       "The folder name you specified is not valid.");
}

// Whether another entry than the source lies at the path (the source itself when only the
// letter case differs on a system that ignores it).
bool OtherEntryAt(const QString& source, const QString& path) {
    if (path == source) return false;
    const std::string target = LibraryCoreQt::toUtf8(path);
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is missing still counts as an
    // entry occupying the name.
    if (!std::filesystem::exists(std::filesystem::symlink_status(target, error))) return false;
    // Where letter case is ignored, "Work" and "work" lead to the same entry and this returns
    // false, so the rename may go on. If the comparison fails, the entry counts as another one.
    return !std::filesystem::equivalent(LibraryCoreQt::toUtf8(source), target, error);
}

// The stored paths below a renamed folder, from the old folder to the new one.
void RepathBelow(CFolderTreeModel::Node* node, const QString& from, const QString& to) {
    // Both arguments end in "/", so only the leading folder part is exchanged: with "/data/Old/"
    // and "/data/New/", "/data/Old/a.kvx" becomes "/data/New/a.kvx". A child with a different
    // start keeps its path, but the nodes below it are still visited.
    for (auto& child : node->children) {
        QString& path = child->data.fullPath;
        if (path.startsWith(from)) path.replace(0, from.size(), to);
        RepathBelow(child.get(), from, to);
    }
}

// Asks whether the folder of the name should take the entries; true for OK.
bool AskMergeInto(QWidget* owner, const QString& name) {
    FileExistDialog prompt(owner);
    prompt.m_strPath = name;
    prompt.m_nMessageKind = 2;
    prompt.m_bSingleItem = true;
    prompt.m_bNoNotify = true;
    return prompt.DoModal() == IDOK;
}
}  // namespace

void CLibraryTreeView::PostRenameKey() {
    // As the user would press F2 again: the rename opens once the box is gone.
    QCoreApplication::postEvent(m_tree,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier));
}

// Tries the plain name first, then numbered ones: "Folder", "Folder_1", "Folder_2". It asks the
// disk and not the tree, so an entry the tree does not show is avoided too.
QString CLibraryTreeView::makeNewFolderName(const Node* target) const {
    const QString base = KavelString(2108).isEmpty() ? tr("Folder") : KavelString(2108);
    const QString parent = target != nullptr ? target->data.fullPath : DataFolder();
    QString suffix;
    for (int n = 1;; ++n) {
        if (!QFileInfo::exists(parent + QLatin1Char('/') + base + suffix)) return base + suffix;
        suffix = QStringLiteral("_%1").arg(n);
    }
}

// Creates the folder under a proposed name on disk, in the tree and in the records, and only then
// opens the label for editing. makeNewFolder later renames it to what was typed. Returns 0 once
// the folder exists and 1 when none was made.
int CLibraryTreeView::OnNewFolder() {
    if (m_libraryRoot == nullptr) return 1;
    Node* target = getSelectedItem();
    if (target == nullptr) target = m_libraryRoot;
    // A note stands for the folder it lies in. Favourites, the Scriblet folder and deleted entries
    // cannot take a new folder, so the library root is used for them.
    if (target->kind == kKindNote && target->parent != nullptr)
        target = target->parent;
    else if (target->kind != kKindLibraryRoot && target->kind != kKindFolder)
        target = m_libraryRoot;
    const QString parentPath = target->data.fullPath;
    const QString name = makeNewFolderName(target);
    const QString path = parentPath + QLatin1Char('/') + name;
    if (path.size() >= kFolderPathLimit) {
        showPathTooLong();
        return 1;
    }
    // The paths are put on the ignore list before the directory is made, and the list is cleared
    // on both ways out from here.
    ClearWatcherIgnoreList();
    AddWatcherIgnorePath(parentPath);
    AddWatcherIgnorePath(path);
    if (!QDir().mkdir(path)) {
        ORVI_LOG(0, kLogPrefix, "Failed to create a folder.");
        ClearWatcherIgnoreList();
        // The user is told, not only the log.
        ShowBox(AppTitle(), tr("Failed to create a folder."));
        return 1;
    }
    CFolderTreeModel* model = m_tree->treeModel();
    const int kind = target == m_libraryRoot ? kKindFolder : target->kind;
    Node* added = model->insertSorted(target, kind, FolderData(path, name));
    model->setCount(added, 0);
    RowRefresh::updateModifiedTime(parentPath);
    FileDbOperation::folderCreated(path);
    m_tree->expand(model->indexOf(target));
    // Set before the editor opens, so that a commit finds its handler.
    m_editMode = 1;
    // The shorter limit wins: a parent path of 100 characters allows the full 50, while one of 220
    // allows 25, which with the separator makes a path of 246.
    BeginLabelEdit(added, std::min<int>(kNameLimit, static_cast<int>(245 - parentPath.size())));
    ClearWatcherIgnoreList();
    return 0;
}

void CLibraryTreeView::OnFolderRename() {
    Node* node = getSelectedItem();
    if (node == nullptr || IsRootKind(node->kind) || node->kind == kKindDeletedFolder ||
        !node->data.isFolder)
        return;
    // The name may use what the rest of the path leaves of 247 characters: a path of 210 with a
    // name of 4 leaves 41, before the cap of 50.
    const int limit = static_cast<int>(247 - (node->data.fullPath.size() - node->data.name.size()));
    if (HasOpenNoteInFolder(node->data.fullPath)) {
        ShowBox(AppTitle(),
                tr("Unable to rename this folder. A note in this folder is currently open."));
        return;
    }
    m_editMode = 2;
    // The mode is taken back when no editor opened, as no commit or close would follow to reset
    // it.
    if (!BeginLabelEdit(node, std::min(limit, kNameLimit), node->data.name)) m_editMode = 0;
}

void CLibraryTreeView::OnNoteRename() {
    Node* node = getSelectedItem();
    if (node == nullptr || IsRootKind(node->kind) || node->kind == kKindDeletedNote ||
        node->data.isFolder)
        return;
    m_editMode = 3;
    // The shown name lacks its extension, so the difference covers the folder, the separator and
    // ".kvx". A path of 230 with a name of 10 leaves 36 characters for the new name.
    const int limit =
        static_cast<int>(kNotePathLimit - (node->data.fullPath.size() - node->data.name.size()));
    if (!BeginLabelEdit(node, std::min(kNameLimit, limit))) m_editMode = 0;
}

void CLibraryTreeView::OnEndLabelEdit(Node* node, const QString& text) {
    // Commits for a node that is no longer selected are dropped, because the handlers below work
    // on the selected node.
    if (node != getSelectedItem()) return;
    bool done = true;
    switch (m_editMode) {
        case 0:
            return;
        case 1:
            done = makeNewFolder(text);
            break;
        case 2:
            done = finishFolderRename(text);
            break;
        case 3:
            done = finishNoteRename(text);
            break;
        default:
            break;
    }
    // A handler returning false keeps the mode, so OnEditorClosed, which runs after the commit,
    // leaves the labels editable for another try.
    if (done) m_editMode = 0;
}

// Second half of OnNewFolder. The directory already exists under its proposed name, so an accepted
// text means a rename of it, and an unchanged one just a tree update. Returns false to keep the
// edit mode for another try.
bool CLibraryTreeView::makeNewFolder(const QString& typed) {
    Node* node = getSelectedItem();
    if (node == nullptr || node->parent == nullptr) return true;
    const QString parentPath = node->parent->data.fullPath;
    // Name and path are copied, because the prune further down can delete the node while both are
    // still needed.
    const QString proposal = node->data.name;
    const QString source = node->data.fullPath;
    QString text = CleanFolderName(typed.isEmpty() ? proposal : typed);
    // A text such as "..." is empty once cleaned. The proposal is kept, so changed is false below
    // and nothing is renamed.
    if (text.isEmpty()) {
        text = proposal;
        ShowBox(AppTitle(), NotValidFolderText());
    } else if (IsInvalidName(text)) {
        return false;
    }
    const QString path = parentPath + QLatin1Char('/') + text;
    const bool changed = text != proposal;
    if (changed && OtherEntryAt(source, path)) {
        // Agreeing moves the new folder into the existing one. Refusing reopens the label, with
        // the mode still set.
        if (AskMergeInto(window(), text)) {
            mergeFolderInto(source, path);
            return true;
        }
        PostRenameKey();
        return false;
    }
    if (path.size() >= kFolderPathLimit) {
        showPathTooLong();
        // The directory keeps its proposed name on disk and in the database.
        m_tree->DeleteItemWithData(node);
        return true;
    }
    setUpdatesEnabled(false);
    ClearWatcherIgnoreList();
    QString selected = path;
    bool failed = false;
    if (changed) {
        AddWatcherIgnorePath(parentPath);
        AddWatcherIgnorePath(path);
        // The rows follow only a rename that took place; a failed one keeps the proposal.
        if (RenameEntryNoReplace(source, path)) {
            RowRefresh::updateModifiedTime(parentPath);
            FileDbOperation::folderRenamed(source, path);
        } else {
            ORVI_LOG(0, kLogPrefix, "Failed to rename a folder.");
            // The directory kept its old name, so that path is the one to select.
            selected = source;
            failed = true;
        }
    }
    // The tree follows the records instead of being patched: after a rename the old path has no
    // row and its node is pruned, and the merge inserts one for the new path. node must not be
    // used from here on.
    QSet<QString> known;
    pruneLibraryItems(known);
    mergeLibraryItems(known);
    selectTreeItem(selected);
    setUpdatesEnabled(true);
    ClearWatcherIgnoreList();
    // The message box blocks, so it is shown only after painting is back on and the ignore list is
    // cleared.
    if (failed)
        ShowBox(AppTitle(),
                tr("The folder could not be renamed. It keeps the name %1.").arg(proposal));
    return true;
}

// length is the size the renamed folder's path would have. The nodes still hold their old paths at
// this point, so the sizes are added up from the names on the way down: 240 plus a folder name of
// 8 gives 248, which is too long.
bool CLibraryTreeView::findTooLongDescendant(const Node* node, qsizetype length) const {
    for (const auto& child : node->children) {
        const qsizetype below = length + child->data.name.size();
        if (child->data.isFolder ? below > 247 : below > kNotePathLimit) return true;
        if (!child->children.empty() && findTooLongDescendant(child.get(), below)) return true;
    }
    return false;
}

// Checks the typed name, changes the nodes, and then sends out the old and new path. True ends the
// edit, which includes an unchanged name and a refusal shown in a box; false keeps the mode for
// another try.
bool CLibraryTreeView::finishFolderRename(const QString& typed) {
    Node* node = getSelectedItem();
    if (node == nullptr || node->parent == nullptr) return true;
    if (typed.isEmpty()) {
        ShowBox(AppTitle(), NotValidFolderText());
        return true;
    }
    const QString text = CleanFolderName(typed);
    if (text.isEmpty() || text == node->data.name) return true;
    if (IsInvalidName(text)) return false;
    const QString oldPath = node->data.fullPath;
    const QString path = node->parent->data.fullPath + QLatin1Char('/') + text;
    // Another entry of the name, also one that differs only in letter case: its folder may take
    // the entries; a rename never replaces it.
    if (OtherEntryAt(oldPath, path)) {
        if (AskMergeInto(window(), text)) {
            mergeFolderInto(oldPath, path);
            return true;
        }
        PostRenameKey();
        return false;
    }
    // The folder itself may fit while something deep inside it no longer does, so the whole
    // subtree is measured before anything is changed.
    if (path.size() > 247 || findTooLongDescendant(node, path.size())) {
        showPathTooLong();
        return true;
    }
    if (node == m_libraryRoot) return false;
    node->data.fullPath = path;
    node->data.name = text;
    node->label = text;
    // The nodes below take the new folder at once, before the branch is rebuilt.
    RepathBelow(node, oldPath + QLatin1Char('/'), path + QLatin1Char('/'));
    const QModelIndex at = m_tree->treeModel()->indexOf(node);
    emit m_tree->treeModel()->dataChanged(at, at, {Qt::DisplayRole});
    // Both paths are passed as addresses of locals, so they have to be read during the call.
    // oldPath is a copy because the node already carries the new path.
    SendMessageToFrameWindow(15, 1161, reinterpret_cast<intptr_t>(&oldPath),
                             reinterpret_cast<intptr_t>(&path));
    SendToLibraryBar(1358, 0, 0);
    // The node is looked up by its new path and not through the old pointer, since the branch may
    // have been rebuilt in the meantime.
    selectTreeItem(path);
    return true;
}

bool CLibraryTreeView::finishNoteRename(const QString& typed) {
    Node* node = getSelectedItem();
    if (node == nullptr || node->parent == nullptr) return true;
    if (typed.isEmpty()) {
        ShowBox(AppTitle(), tr("The file name you specified is not valid."));
        return true;
    }
    const QString text = CleanNoteName(typed);
    if (text == node->data.name) return true;
    if (text.isEmpty() || IsInvalidName(text)) return false;
    const QString oldPath = node->data.fullPath;
    // The typed text is a display name, so the extension is put back to form the file's path.
    const QString path =
        CFolderTreeCtrl::GetTargetPath(node) + QLatin1Char('/') + text + QStringLiteral(".kvx");
    // Notes are not merged the way folders are: a name in use is reported, and the rename is
    // opened again through the posted key.
    if (OtherEntryAt(oldPath, path)) {
        ShowBox(AppTitle(), tr("File name already in use."));
        PostRenameKey();
        return true;
    }
    // Kept in a local because it is needed after the messages below, when the node may be gone.
    const int kind = node->kind;
    // A favourite is shown under Library and under Favorites: both nodes take the name.
    Node* twin =
        findItemByPath(kind == kKindFavoriteNote ? m_libraryRoot : m_favoritesRoot, oldPath);
    // twin is null when the other branch does not show the note, as for a note that is no
    // favourite; the loop skips it then.
    for (Node* renamed : {node, twin}) {
        if (renamed == nullptr) continue;
        renamed->data.fullPath = path;
        renamed->data.name = text;
        m_tree->treeModel()->relabel(renamed);
    }
    SendMessageToFrameWindow(15, 1161, reinterpret_cast<intptr_t>(&oldPath),
                             reinterpret_cast<intptr_t>(&path));
    SendToLibraryBar(1358, 0, 0);
    // The selection stays in the branch where the rename was made, since the new path can exist in
    // both.
    if (kind == kKindFavoriteNote || kind == kKindFavoritesRoot)
        selectFavoriteItem(path);
    else
        selectTreeItem(path);
    return true;
}
