#include "FileManager/FolderTreeModel.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QIcon>
#include <QStyle>
#include <algorithm>

int CFolderTreeModel::Node::row() const {
    if (parent == nullptr) return 0;
    const auto& siblings = parent->children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return 0;
}

CFolderTreeModel::Node* CFolderTreeModel::Node::append(int nodeKind, FolderTreeItemData record) {
    auto child = std::make_unique<Node>();
    child->kind = nodeKind;
    child->data = std::move(record);
    child->parent = this;
    child->label = child->data.name;
    children.push_back(std::move(child));
    return children.back().get();
}

CFolderTreeModel::CFolderTreeModel(QObject* parent) : QAbstractItemModel(parent) {}
CFolderTreeModel::~CFolderTreeModel() = default;

CFolderTreeModel::Node* CFolderTreeModel::nodeOf(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return nullptr;
    return static_cast<Node*>(index.internalPointer());
}

QModelIndex CFolderTreeModel::indexOf(const Node* node) const {
    if (node == nullptr || node == &m_root || node->parent == nullptr) return {};
    return createIndex(node->row(), 0, const_cast<Node*>(node));
}

void CFolderTreeModel::replaceChildren(Node* node, Node&& built) {
    if (node == nullptr) return;
    beginResetModel();
    node->children = std::move(built.children);
    for (auto& child : node->children) child->parent = node;
    endResetModel();
}

CFolderTreeModel::Node* CFolderTreeModel::insertSorted(Node* parent, int nodeKind,
                                                       FolderTreeItemData record) {
    if (parent == nullptr) parent = &m_root;
    auto child = std::make_unique<Node>();
    child->kind = nodeKind;
    child->data = std::move(record);
    child->parent = parent;
    child->label = child->data.name;
    const QString scriblet = m_scriblet;
    auto at = std::upper_bound(parent->children.begin(), parent->children.end(), child,
                               [&scriblet](const auto& a, const auto& b) {
                                   return compareItems(a->data, b->data, scriblet) < 0;
                               });
    const int row = static_cast<int>(at - parent->children.begin());
    beginInsertRows(indexOf(parent), row, row);
    Node* added = child.get();
    parent->children.insert(at, std::move(child));
    endInsertRows();
    return added;
}

void CFolderTreeModel::setCount(Node* node, int count) {
    if (node == nullptr || count < 0) return;
    node->data.count = count;
    relabel(node);
}

namespace {
QString LabelOf(const FolderTreeItemData& data) {
    return data.isFolder ? QStringLiteral("%1 (%2)").arg(data.name, QString::number(data.count))
                         : data.name;
}
}  // namespace

void CFolderTreeModel::labelTree(Node* node) {
    if (node == nullptr) return;
    node->label = LabelOf(node->data);
    for (auto& child : node->children) labelTree(child.get());
}

void CFolderTreeModel::relabel(Node* node) {
    if (node == nullptr || node == &m_root) return;
    node->label = LabelOf(node->data);
    const QModelIndex at = indexOf(node);
    if (at.isValid()) emit dataChanged(at, at, {Qt::DisplayRole});
}

void CFolderTreeModel::clear() {
    beginResetModel();
    m_root.children.clear();
    endResetModel();
}

int CFolderTreeModel::compareItems(const FolderTreeItemData& a, const FolderTreeItemData& b,
                                   const QString& scribletFolder) {
    if (a.isFolder != b.isFolder) return a.isFolder ? -1 : 1;
    const bool aScriblet = !scribletFolder.isEmpty() && a.fullPath == scribletFolder;
    const bool bScriblet = !scribletFolder.isEmpty() && b.fullPath == scribletFolder;
    if (aScriblet != bScriblet) return aScriblet ? -1 : 1;
    int c = a.name.compare(b.name, Qt::CaseInsensitive);
    if (c == 0) c = a.name.compare(b.name, Qt::CaseSensitive);
    if (c == 0) c = a.fullPath.compare(b.fullPath, Qt::CaseSensitive);
    return c;
}

void CFolderTreeModel::sortChildren(Node* node, const QString& scribletFolder) {
    if (node == nullptr) return;
    const auto before = [&scribletFolder](const auto& a, const auto& b) {
        return compareItems(a->data, b->data, scribletFolder) < 0;
    };
    // Children built from a listing mostly come in order already: the one pass that finds so
    // leaves them as the stable sort would.
    if (std::is_sorted(node->children.begin(), node->children.end(), before)) return;
    std::stable_sort(node->children.begin(), node->children.end(), before);
}

QModelIndex CFolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    const Node* p = parent.isValid() ? nodeOf(parent) : &m_root;
    if (p == nullptr || row >= static_cast<int>(p->children.size())) return {};
    return createIndex(row, 0, p->children[static_cast<size_t>(row)].get());
}

QModelIndex CFolderTreeModel::parent(const QModelIndex& index) const {
    const Node* node = nodeOf(index);
    if (node == nullptr || node->parent == nullptr || node->parent == &m_root) return {};
    return indexOf(node->parent);
}

int CFolderTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    const Node* p = parent.isValid() ? nodeOf(parent) : &m_root;
    return p == nullptr ? 0 : static_cast<int>(p->children.size());
}

int CFolderTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

namespace {
QIcon MakeKindIcon(int kind) {
    QStyle* style = QApplication::style();
    switch (kind) {
        case kKindLibraryRoot:
            return style->standardIcon(QStyle::SP_DirHomeIcon);
        case kKindFavoritesRoot:
            return style->standardIcon(QStyle::SP_DialogYesButton);
        case kKindDeletedRoot:
            return style->standardIcon(QStyle::SP_TrashIcon);
        case kKindFolder:
        case kKindFavoriteFolder:
        case kKindDeletedFolder:
        case kKindScriblet:
            return style->standardIcon(QStyle::SP_DirIcon);
        default:
            return style->standardIcon(QStyle::SP_FileIcon);
    }
}
}  // namespace

QIcon CFolderTreeModel::KindIcon(int kind) const {
    // Made once per kind: the style loads its pictures each time it is asked.
    auto& icon = m_icons[kind];
    if (icon.isNull()) icon = MakeKindIcon(kind);
    return icon;
}

QVariant CFolderTreeModel::data(const QModelIndex& index, int role) const {
    const Node* node = nodeOf(index);
    if (node == nullptr) return {};
    switch (role) {
        case Qt::DisplayRole:
            return node->label;
        case Qt::EditRole:
            return node->data.name;
        case Qt::DecorationRole:
            return KindIcon(node->kind);
        case kKindRole:
            return node->kind;
        case kPathRole:
            return node->data.fullPath;
        default:
            return {};
    }
}

Qt::ItemFlags CFolderTreeModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractItemModel::flags(index);
    if (!index.isValid()) return f;
    // Every node may start a drag; the tree control decides which ones leave.
    f |= Qt::ItemIsDragEnabled;
    if (m_editable) f |= Qt::ItemIsEditable;
    return f;
}

bool CFolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    Node* node = nodeOf(index);
    if (node == nullptr || role != Qt::EditRole) return false;
    emit labelEdited(node, value.toString());
    return false;
}
