#pragma once

// The windows and services of other parts of the program that the main frame holds: the library
// bar, the tool pane, the tag and zoom bars, the hidden service windows, the sync toast, the page
// preview, the page-edit object, the main toolbar and the open-note operations. One factory
// makes them; a slot it leaves empty stays empty, and every frame operation checks its slot
// first and does nothing (or answers its failure value) without it.

#include <QRect>
#include <QString>
#include <memory>

class CMainFrame;
class QDockWidget;
class QObject;
class QWidget;

namespace ControlCore {
class EditPageHelper;
}

// The library dock pane: folder tree, note lists and search.
class ILibraryBar {
public:
    virtual ~ILibraryBar() = default;
    // Whether the folder tree reports itself the active target.
    virtual bool IsTreeActive() const = 0;
    virtual bool IsCommandEnabled(int id) const = 0;
    // Runs the command on the selected items.
    virtual void RunCommand(int id) = 0;
    virtual int GetFlag() const = 0;
    // The folder the note list shows.
    virtual QString GetFolder() const = 0;
    virtual void SetStopFlag(int flag) = 0;
    virtual int GetStopFlag() const = 0;
    virtual QString GetItemPath(int index) const = 0;
    // The search box; null when there is none.
    virtual QWidget* GetSearchBox() const = 0;
    virtual int GetViewType() const = 0;
    // The view window of the kind (2 the folder tree, 6 the note list, ...); null for none.
    virtual QWidget* GetViewWindow(int kind) const = 0;
    // A new folder in the current view; 0 when done.
    virtual int NewFolder() = 0;
};

// The tag strip laid over the status bar.
class ITagBar {
public:
    virtual ~ITagBar() = default;
    // Rows the strip is expanded over (1 when not expanded).
    virtual int RowCount() const = 0;
    // Loads the active note's tags again.
    virtual void ReloadTags() = 0;
    // Whether it holds a control and its last control can be edited.
    virtual bool IsEditActive() const = 0;
};

// The zoom control at the right end of the status bar.
class IZoomBar {
public:
    virtual ~IZoomBar() = default;
    // Its five controls.
    virtual void EnableControls(bool enable) = 0;
};

// The hidden import and export window: the counts the status texts show, the import that
// File > Import runs and the exports of File > Export.
class IImportExport {
public:
    virtual ~IImportExport() = default;
    virtual int GetTotalFiles() const = 0;
    virtual int GetCurrentFile() const = 0;
    virtual int GetImportedFiles() const = 0;
    // The import dialog opening at the folder (empty: the last one), then the import of the
    // files chosen; origin 1 for the dialog and drops, 0 for the cloud-drive folder.
    virtual void ImportKavelfiles(const QString& folder, int origin) = 0;
    // The picture export of the note (empty: the library's selection), origin 3.
    virtual void ExportKavelfilesToImage(const QString& note, int origin) = 0;
    // The cloud-drive folder's import and export.
    virtual void ImportGoogledocs() = 0;
    virtual void ExportGoogleDocs() = 0;
};

// The modeless toast shown when a sync is completed.
class ISyncToast {
public:
    virtual ~ISyncToast() = default;
    // Shows it, or restarts its hide timer when it is already shown.
    virtual void ShowToast() = 0;
};

// The main toolbar's side of the frame's operations.
class IMainToolBar {
public:
    virtual ~IMainToolBar() = default;
    // true: removes the whole My menu row; false: builds it again from the settings.
    virtual void ShowMyMenuRow(bool remove) = 0;
    // The button of the command; null when the toolbar has none.
    virtual QWidget* FindButton(int id) const = 0;
    // The Sync button's animation frame, 0 to 11.
    virtual void SetSyncFrame(int frame) = 0;
};

// An open note's document, as the frame renames it when its file was renamed on disk.
class INoteDocument {
public:
    virtual ~INoteDocument() = default;
    virtual QString GetNotePath() const = 0;
    // The note record's path.
    virtual void SetRecordPath(const QString& path) = 0;
    // The open-note object's folder, file name and full path, then its note binding again.
    virtual void SetOpenedNotePath(const QString& folder, const QString& fileName,
                                   const QString& path) = 0;
    // The document's path name and its title.
    virtual void SetPathName(const QString& path) = 0;
};

class CMainFrameFactory {
public:
    virtual ~CMainFrameFactory();

    // Windows; each also implements the interface named beside it.
    // The toolbar pane, docked at the top.
    virtual QDockWidget* CreateToolBarPane(CMainFrame& frame);  // IMainToolBar
    virtual QDockWidget* CreateLibraryBar(CMainFrame& frame);   // ILibraryBar
    virtual QDockWidget* CreateToolPane(CMainFrame& frame);
    virtual QWidget* CreateTagBar(CMainFrame& frame, QWidget* parent);   // ITagBar
    virtual QWidget* CreateZoomBar(CMainFrame& frame, QWidget* parent);  // IZoomBar
    virtual QObject* CreateFileManager(CMainFrame& frame);
    virtual QObject* CreateImportExport(CMainFrame& frame);  // IImportExport
    virtual QWidget* CreateSyncToast(CMainFrame& frame);     // ISyncToast
    // The page preview of the note, for the screen rectangle.
    virtual QWidget* CreatePagePreview(CMainFrame& frame, const QString& path, const QRect& rect);
    virtual std::shared_ptr<ControlCore::EditPageHelper> CreateEditPageHelper(CMainFrame& frame);

    // The program's open-note operation; 1 when the note is open.
    virtual int OpenNote(const QString& path, int pageIndex, int addPage, int discard);
    // The open document of the note; null when it is not open.
    virtual INoteDocument* FindOpenDocument(const QString& path);
};
