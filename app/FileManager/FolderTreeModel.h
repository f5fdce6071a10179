#pragma once

// The library's folder tree: a model of nodes, each with its kind (the node's picture index) and
// its FolderTreeItemData (the tree control that shows it: FolderTreeCtrl.h).

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <memory>
#include <vector>

#include "FileManager/FolderTreeItemData.h"

// Node kinds.
enum FolderTreeKind : int {
    kKindLibraryRoot = 0,
    kKindFolder = 1,
    kKindNote = 2,
    kKindFavoritesRoot = 3,
    kKindFavoriteFolder = 4,
    kKindFavoriteNote = 5,
    kKindDeletedRoot = 16,
    kKindDeletedNote = 17,
    kKindDeletedFolder = 18,
    kKindScriblet = 19,
    kKindScribletMemo = 20,
};

class CFolderTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    static constexpr int kKindRole = Qt::UserRole + 1;
    static constexpr int kPathRole = Qt::UserRole + 2;

    struct Node {
        FolderTreeItemData data;
        int kind = 0;
        QString label;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;

        int row() const;
        // Appends a child (not through the model: for nodes being built).
        Node* append(int kind, FolderTreeItemData data);
    };

    explicit CFolderTreeModel(QObject* parent = nullptr);
    ~CFolderTreeModel() override;

    // The invisible node above the top level.
    Node* root() { return &m_root; }
    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* node) const;

    // Replaces the children of the node with the ones built in a separate node, in one reset.
    void replaceChildren(Node* node, Node&& built);
    // Inserts the child at its sorted place under the parent (null: the top level).
    Node* insertSorted(Node* parent, int kind, FolderTreeItemData data);
    // Label "name (count)" for roots and folders, the name for notes.
    void setCount(Node* node, int count);
    void relabel(Node* node);
    // The labels of the node and every node below it, without telling the views (for nodes
    // being built).
    static void labelTree(Node* node);
    void clear();
    // Row removal around a change the caller makes to the parent's children.
    void beginRemoveRowsFor(Node* parent, int row) { beginRemoveRows(indexOf(parent), row, row); }
    void endRemoveRowsFor() { endRemoveRows(); }

    // The order of children: folders first, the Scriblet folder first among its kind, then by
    // display name ignoring case (exact name, then path, break ties).
    static int compareItems(const FolderTreeItemData& a, const FolderTreeItemData& b,
                            const QString& scribletFolder);
    static void sortChildren(Node* node, const QString& scribletFolder);
    void setScribletFolder(const QString& folder) { m_scriblet = folder; }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Labels are edited only while the tree view allows it; the edited text is handed to the
    // view (labelEdited) and never stored by the model itself.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void setLabelsEditable(bool editable) { m_editable = editable; }
    bool labelsEditable() const { return m_editable; }
    void setEditLimit(int limit) { m_editLimit = limit; }
    int editLimit() const { return m_editLimit; }

signals:
    void labelEdited(CFolderTreeModel::Node* node, const QString& text);

private:
    QIcon KindIcon(int kind) const;

    Node m_root;
    QString m_scriblet;
    mutable QHash<int, QIcon> m_icons;
    bool m_editable = false;
    int m_editLimit = 50;
};
