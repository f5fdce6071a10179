#pragma once

// The tree control of the library's folder tree: a tree view over CFolderTreeModel that owns
// what happens inside the tree itself: clicks and keys (open, expand, rename with F2, copy, cut,
// paste, delete), the checks that stop a rename or delete while a note is open, the characters a
// label cannot hold, dragging a node out and files dropped in from the desktop. File operations
// go to the file manager (relay key 15) and imports to the import window (key 16).

#include <QPersistentModelIndex>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTreeView>
#include <memory>

#include "FileManager/FolderTreeModel.h"

class CDropTarget;
class CLibraryTreeView;
class QLineEdit;
class QMimeData;

class CFolderTreeCtrl : public QTreeView {
    Q_OBJECT

public:
    static constexpr int kItemHeight = 28;
    // The expander zone: from 43 to 24 pixels left of a node's text.
    static constexpr int kExpanderFar = 43;
    static constexpr int kExpanderNear = 24;
    // The waits before a key's action.
    static constexpr int kDeleteWaitMs = 100;
    static constexpr int kEnterWaitMs = 100;
    static constexpr int kPasteWaitMs = 500;
    // Label limits for a restarted edit: the full path stays within them.
    static constexpr int kFolderLabelPathLimit = 247;
    static constexpr int kNoteLabelPathLimit = 252;
    static constexpr int kLabelLimit = 50;

    explicit CFolderTreeCtrl(QWidget* parent = nullptr);
    ~CFolderTreeCtrl() override;

    CFolderTreeModel* treeModel() const { return m_model; }
    // The library tree view the control belongs to (its commands and edit mode).
    void SetView(CLibraryTreeView* view) { m_view = view; }

    // The node's record; null for a null node.
    static FolderTreeItemData* getItemInfo(CFolderTreeModel::Node* node);
    static void setItemInfo(CFolderTreeModel::Node* node, const FolderTreeItemData& data);
    static QString getItemFullPath(CFolderTreeModel::Node* node);
    static QString getItemName(CFolderTreeModel::Node* node);
    // Deletes the node with its descendants and their records.
    void DeleteItemWithData(CFolderTreeModel::Node* node);
    // The folder a drop on the node goes to: a folder or root's own path, a note's folder.
    static QString GetTargetPath(CFolderTreeModel::Node* node);
    // The paste target: the selected node's path when it exists on disk, else "".
    QString GetTargetPath() const;

    CFolderTreeModel::Node* selectedNode() const;
    // Activates the selected node as a double click does.
    void clickFolderBar();
    void HandlingEnterKey();
    void ShowSelectionStatus(int kind);
    // The paths of the last copy, cut or delete request.
    const QStringList& clipboardList() const { return m_clipboardList; }

    // The nine characters a file name cannot hold.
    static bool containsInvalidFileNameChar(const QString& text);
    static QString removeInvalidFileNameChars(const QString& text);
    // Ends the open label editor at once and opens a new one with the text, after telling the
    // user which characters a name cannot hold.
    void RestartLabelEdit(const QString& keptText);
    QLineEdit* labelEditor() const;
    bool IsDeleteHeld() const { return m_deleteHeld; }
    // The node's text rectangle as the delegate lays it out (viewport coordinates).
    QRect LabelTextRect(const QModelIndex& index) const;
    // The drag data of a node: the one-path library payload, and in dragged the notes the frame
    // is told of. Null when the node may not be dragged.
    QMimeData* MakeDragData(const CFolderTreeModel::Node* node, QStringList* dragged) const;
    // A Ctrl+V paste waiting for its time.
    bool IsPastePending() const { return m_pastingLabel; }

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool InExpanderZone(const QModelIndex& index, int x) const;
    bool ActivateFolder(int kind, const QString& path);
    void OpenNoteItem(const QString& path);
    void ToggleSelected();
    // Each answers true when the key counts as handled.
    bool CopySelectedItem(bool cut);
    bool PasteIntoSelectedFolder();
    bool DeleteSelectedItem();
    bool HandleKeyF2();
    void SendPaste(const QString& target);
    void SetLibraryPath(const QString& path);
    void ShowBox(const QString& text);
    void ImportDroppedFiles(const QStringList& files);

    CFolderTreeModel* m_model;
    CLibraryTreeView* m_view = nullptr;
    std::unique_ptr<CDropTarget> m_dropTarget;
    QStringList m_clipboardList;
    bool m_pastingLabel = false;
    bool m_deleteHeld = false;
    // The node the left button went down on: a drag carries it, wherever the pointer has got
    // to by the time the drag begins.
    QPersistentModelIndex m_pressedIndex;
    bool m_restarting = false;
};
