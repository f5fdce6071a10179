#pragma once

// The library's navigation tree: the roots Library (with the Scriblet folder first), Favorites
// and Deleted Items, built from the library database (one listing per folder, never the disk),
// each root and folder labelled with the number of notes below it.

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "FileManager/FolderTreeCtrl.h"
#include "FileManager/FolderTreeModel.h"

// Whether a path lies at or below a folder, by whole path components ("Work2" is not in "Work").
bool PathIsAtOrBelow(const QString& path, const QString& folder);

class QMenu;

class CLibraryTreeView : public QWidget {
    Q_OBJECT

public:
    using Node = CFolderTreeModel::Node;

    // What the tree asks of the program around it. Unset parts answer false or do nothing;
    // without libraryFocused the tree's own focus counts.
    struct Host {
        std::function<bool()> passwordDialogShown;
        std::function<bool()> libraryFocused;
        std::function<void()> setLibraryFocused;
        std::function<void(const QString& text)> setStatusText;
        std::function<void(const QString& folder, bool favouritesOnly)> setSearchFolder;
        // The application's commands, by the note list's ids: a new note in the folder
        // (ID_COMMON_NEWNOTE) or through the template wizard (ID_COMMON_NEWNOTE_TEMPLATE), a new
        // Scriblet memo (ID_NEW_SCRIBLET), a memo saved as a note (ID_MEMO_SAVE_AS_NOTE), the
        // edit-cover window (ID_NOTE_EDITCOVER) and printing a note (ID_NOTE_PRINT): an open one
        // by its editor, a closed one from the library.
        std::function<void(int id, const QString& path)> command;
    };
    void SetHost(Host host) { m_host = std::move(host); }
    const Host& host() const { return m_host; }

    explicit CLibraryTreeView(QWidget* parent = nullptr);
    ~CLibraryTreeView() override;

    CFolderTreeCtrl* tree() const { return m_tree; }

    // Builds the three roots and their branches.
    void insertFolderTree();
    // Lists one folder of the kind (0 library, 3 favourites, 16 recycle bin, 19 Scriblet) under
    // the parent and its folders below it; the number of notes found.
    int AddTreeItems(const QString& path, Node* parent, int kind);
    void refreshLibary();
    void refreshFavorite();
    void refreshDeletede();
    // Adds the node of a new note or folder, when none has the path yet.
    void addItemForPath(const QString& path);
    void addToAncestorCounts(Node* node, int delta);

    // Depth first below the start node; paths compare exactly.
    Node* findItemByPath(Node* start, const QString& path) const;
    int selectTreeItem(const QString& path, bool open = false);
    int selectFavoriteItem(const QString& path);
    int selectDeletedItem(const QString& path);

    QString getSelectedPath() const;
    int getSelectedKind() const;
    Node* getSelectedItem() const;
    static QString getItemPath(const Node* node);
    QString getSelectedFolderPath() const;
    QString getParentPathOf(const QString& path) const;
    int canCutSelected() const;
    int canDeleteSelected() const;
    int canPasteIntoSelected() const;

    // Label editing: naming a new folder (edit mode 1), renaming a folder (2) or a note (3).
    // The editor's text comes back through the model; the view sets the labels itself.
    int OnNewFolder();
    void OnFolderRename();
    void OnNoteRename();
    QString makeNewFolderName(const Node* target) const;
    void OnEndLabelEdit(Node* node, const QString& text);
    bool IsEditingLabel() const;
    // Ends an open label editor now, committing its text or dropping it.
    void EndLabelEdit(bool keepText);
    // Opens the label editor on the node with the limit and the text; false when refused (the
    // frame shows its password dialog) or no editor opened.
    bool BeginLabelEdit(Node* node, int limit, const QString& text = QString());

    // The context menu of the node's kind, adjusted for it; null for kinds without a menu. The
    // point (screen) is where it opens: below 1 in both coordinates it is the node's own place.
    std::unique_ptr<QMenu> PrepareContextMenu(const QPoint& screenPoint, QPoint* at = nullptr);
    void OnContextMenu(const QPoint& screenPoint);
    // The menus' commands, by id.
    void OnCommand(int id);
    void OnNotePrint();
    void OnAddFavorites();
    void OnNoteLock();
    void OnDeleteEmpty();
    void OnDeleteRestore();
    // The message boxes of label editing: a one-button box with the title and text.
    void ShowBox(const QString& title, const QString& text);
    void showPathTooLong();
    static QString AppTitle();

    int GetEditMode() const { return m_editMode; }
    void SetEditMode(int mode) { m_editMode = mode; }
    // Whether a path is an open note; whether an open note lies anywhere below a folder (the
    // application answers both).
    void SetOpenNoteCheck(std::function<bool(const QString&)> check) {
        m_openNote = std::move(check);
    }
    void SetOpenFolderCheck(std::function<bool(const QString&)> check) {
        m_openFolder = std::move(check);
    }
    bool NoteIsOpen(const QString& path) const;
    bool HasOpenNoteInFolder(const QString& folder) const;

    // The incremental update of the Library branch after a folder was named: nodes without a
    // live row go, rows without a node come; the paths seen are shared between the two passes.
    int pruneLibraryItems(QSet<QString>& known);
    int mergeLibraryItems(QSet<QString>& known);
    void updateLibraryItems();

    Node* libraryRoot() const { return m_libraryRoot; }
    Node* scribletNode() const { return m_scribletNode; }
    Node* favoritesRoot() const { return m_favoritesRoot; }
    Node* deletedRoot() const { return m_deletedRoot; }

    static QString DataFolder();
    static QString ScribletFolder();
    static QString TrashFolder();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct ListedRows;
    // Lists the folder's rows into the parent and enters its subfolders. A library branch is
    // listed in one query at its top and its folders' rows are taken from that listing.
    int AddTreeItemsBelow(const QString& path, Node* parent, int kind, int depth,
                          QSet<QString>& entered, const ListedRows* listed = nullptr);
    // Rebuilds one root's children in a separate node, swapped in with one reset; the expanded
    // folders below it are expanded again.
    void rebuildBranch(Node* root, const std::function<void(Node&)>& fill);
    void collectExpanded(Node* node, QStringList& paths) const;
    int select(Node* root, const QString& path);
    bool touchesOpenNote(const Node* node) const;
    void SendPathList(int message, intptr_t wParam, const QString& path);
    void SendRecycleBin(int message);
    void PostRenameKey();
    void OnEditorClosed(int hint);
    bool makeNewFolder(const QString& text);
    bool finishFolderRename(const QString& text);
    bool finishNoteRename(const QString& text);
    bool findTooLongDescendant(const Node* node, qsizetype length) const;
    int pruneSiblingItems(Node* parent, QSet<QString>& known, bool collect, int depth);
    int mergeFolderItems(const QString& path, Node* parent, QSet<QString>& known, bool collect,
                         int depth, QSet<QString>& entered);

    CFolderTreeCtrl* m_tree;
    int m_editMode = 0;
    Node* m_libraryRoot = nullptr;
    Node* m_scribletNode = nullptr;
    Node* m_favoritesRoot = nullptr;
    Node* m_deletedRoot = nullptr;
    std::function<bool(const QString&)> m_openNote;
    std::function<bool(const QString&)> m_openFolder;
    Host m_host;
};
