#pragma once

// Which library commands of the main window are enabled: one function of the library pane's page,
// the tree's selected node and the views' selection lists, read from the pane at the moment of
// the question. The rules look at the disk for what the lists name (file or folder, locked,
// Scriblet note, notes below a folder).

#include <QString>
#include <QStringList>
#include <functional>

struct LibraryCommandState {
    int viewType = 2;
    bool paneHidden = false;
    // The tree (page 2): the selected node's kind (-1 without a tree) and path, and the tree's
    // own cut, delete and paste answers for it.
    int nodeKind = -1;
    QString nodePath;
    int treeCanCut = 0;
    int treeCanDelete = 0;
    int treeCanPaste = 0;
    // The note list (pages 6, 7, 13): whether it exists, its selected paths, the first one, rows.
    bool hasList = false;
    QStringList listPaths;
    QString listFirst;
    int listRows = 0;
    // The search results (pages 10, 11): whether they exist and show, whether the search lies
    // outside the recycle bin, the selected paths.
    bool hasSearch = false;
    bool searchShown = false;
    bool searchOutsideTrash = true;
    QStringList searchPaths;
    // The recycle bin (page 12): the selected entries and the rows.
    bool hasBin = false;
    QStringList binPaths;
    int binRows = 0;
    // The pane's paste-ready flag; whether the New button makes Scriblet memos; whether an
    // empty-state view shows; whether a printer is installed.
    bool pasteReady = false;
    bool newIsScriblet = false;
    bool emptyStateShown = false;
    bool printer = false;
    // Whether a path is a note open in an editor; whether a folder holds one.
    std::function<bool(const QString&)> noteIsOpen;
    std::function<bool(const QString&)> folderHoldsOpen;
};

namespace LibraryCommandRules {

// 1 when the command is enabled, else 0; ids without a rule are disabled.
int Enabled(const LibraryCommandState& state, int id);

int CanNewItem(const LibraryCommandState& state);
int CanNewNote(const LibraryCommandState& state);
int CanNewScriblet(const LibraryCommandState& state);
int CanNewFolder(const LibraryCommandState& state);
int CanImport(const LibraryCommandState& state);
int CanExport(const LibraryCommandState& state);
int CanPrint(const LibraryCommandState& state);
int CanCut(const LibraryCommandState& state);
int CanCopy(const LibraryCommandState& state);
int CanPaste(const LibraryCommandState& state);
int CanDelete(const LibraryCommandState& state);
int CanSelectAll(const LibraryCommandState& state);

}  // namespace LibraryCommandRules
