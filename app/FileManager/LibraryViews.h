#pragma once

// The content views the library pane shows on its list pages. Each is built by its own window;
// the pane holds them through these interfaces and leaves a slot empty until its view exists.

#include <QString>
#include <QStringList>

namespace ControlCore {
class FileSearch;
}
class QWidget;

// The note list of a folder, the favourites or the Scriblet memos.
class ICKVXFileListView {
public:
    virtual ~ICKVXFileListView() = default;
    virtual QWidget* Widget() = 0;
    // List types: 0 the entries of a folder, 3 favourites, 19 the Scriblet folder.
    virtual void ReceiveFileInfo(const QString& folder, int listType) = 0;
    virtual int GetItemCount() const = 0;
    virtual QString GetFolder() const = 0;
    // The first selected row's path; empty when nothing is selected.
    virtual QString GetFirstSelectedPath() const = 0;
    // Every selected row's path; the path of the row; empty for no row.
    virtual QStringList GetAllCopyList() const = 0;
    virtual QString GetItemPath(int row) const = 0;
    virtual bool selectItemByPath(const QString& path) = 0;
    // Kinds 1 added, 2 updated.
    virtual void UpdateChangedItem(const QString& path, int kind) = 0;
    // Selects every row; marks the selected rows as cut, or clears every cut mark.
    virtual void SelectAll() = 0;
    virtual void MarkSelectionCut(bool cut) = 0;
    // Makes a new folder in the listed folder.
    virtual void NewFolder() = 0;
};

// The results of the library search.
class ICFileSearchedListView {
public:
    virtual ~ICFileSearchedListView() = default;
    virtual QWidget* Widget() = 0;
    virtual void ReceiveFileInfo(ControlCore::FileSearch* search, int flag) = 0;
    virtual QStringList GetAllCopyList() const = 0;
    virtual QString GetItemPath(int row) const = 0;
    virtual bool selectItemByPath(const QString& path) = 0;
    // The rows; selects every row; marks the selected rows as cut, or clears every cut mark. A
    // view without them has no rows and does nothing.
    virtual int GetItemCount() const { return 0; }
    virtual void SelectAll() {}
    virtual void MarkSelectionCut(bool) {}
};

// The recycle bin.
class ICDeletedFileListView {
public:
    virtual ~ICDeletedFileListView() = default;
    virtual QWidget* Widget() = 0;
    virtual void RedrawList() = 0;
    virtual QString GetSelectedPath() const = 0;
    virtual bool selectItemByPath(const QString& path) = 0;
    // Every selected entry's path (by default the one selected path); the rows; selects every
    // row (a view without it does nothing).
    virtual QStringList GetCopyList() const {
        const QString path = GetSelectedPath();
        return path.isEmpty() ? QStringList() : QStringList{path};
    }
    virtual int GetItemCount() const { return GetSelectedPath().isEmpty() ? 0 : 1; }
    virtual void SelectAll() {}
};

// The pages grouped by tag.
class ICTagView {
public:
    virtual ~ICTagView() = default;
    virtual QWidget* Widget() = 0;
    // View types: 6 all tags of the library, 7 all tags of a folder.
    virtual void RedrawList(const QString& folder, int viewType, const QString& filter) = 0;
    virtual QString GetFolder() const = 0;
    virtual int GetViewType() const = 0;
    virtual QString GetFilter() const = 0;
};

// The pages grouped by month.
class ICTimeView {
public:
    virtual ~ICTimeView() = default;
    virtual QWidget* Widget() = 0;
    // View types: 10 all months of the library, 11 all months of a folder.
    virtual void RedrawList(const QString& folder, int viewType, const QString& filter) = 0;
    virtual QString GetFolder() const = 0;
    virtual int GetViewType() const = 0;
    virtual QString GetFilter() const = 0;
};

// The pane's title and button strip over the pages.
class ILibraryActionBar {
public:
    virtual ~ILibraryActionBar() = default;
    // The path bar's title for a view type (6 a folder, 7, 8, 9, 12 their names).
    virtual void SetViewTitle(const QString& folderPath, int viewType) = 0;
    virtual void UpdateButtons(int viewType) = 0;
    virtual void AdjustHeight(int viewType) = 0;
    // Set while the pane shows its folder tree.
    virtual bool IsListMode() const = 0;
    virtual void SetListMode(bool listMode) = 0;
    // The last of the view types 2, 6, 7, 12 and 13 the pane showed.
    virtual void SetStoredViewType(int viewType) = 0;
};

// The empty-folder view: the folder whose emptiness it shows.
class INoFileView {
public:
    virtual ~INoFileView() = default;
    virtual void ReceiveNoFile(const QString& folderPath) = 0;
};
