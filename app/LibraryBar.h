#pragma once

// The library pane: a dock pane at the left of the main frame showing one page at a time, the
// folder tree or one of the content views, under the action bar's band. Other windows reach it
// with the program's messages (through the frame's library relay); it chooses, fills and keeps
// in step the page it shows.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "FileManager/LibraryTreeView.h"
#include "FileManager/LibraryViews.h"
#include "FileSearch/FileSearch.h"
#include "KavelDockablePane.h"
#include "LibraryCommandRules.h"
#include "MainFrameParts.h"
#include "ThreadWake/ThreadWake.h"

class CKavelMessageEvent;
class CFileSearchToolbar;

// The messages the pane answers (user message base 1024).
enum LibraryBarMessageId : int {
    UM_LIB_SEARCH_START = 1105,  // lParam a const QString* keyword or null
    UM_LIB_SEARCH_STOP = 1106,   // lParam nonzero: the user cancelled
    UM_LIB_SEARCH_DONE = 1107,
    UM_LIB_FOLDER_LIST_CHANGED = 1155,   // lParam a const QString* or null
    UM_LIB_SHOW_VIEW = 1356,             // wParam the view type, lParam 0 or 1
    UM_LIB_LEAVE_VIEW = 1357,            // wParam the type left, lParam the type to return to
    UM_LIB_FILE_CHANGED = 1358,          // wParam the change kind, lParam a const QString* or null
    UM_LIB_LIST_FOLDER_SHOWN = 1359,     // wParam a const QString*
    UM_LIB_GET_TREE_SELECTION = 1362,    // lParam a QString* to fill
    UM_LIB_GET_SELECTED_PATHS = 1363,    // lParam a QStringList* to append to
    UM_LIB_GET_DROP_PATH = 1364,         // wParam a const int* row, lParam a QString* to fill
    UM_LIB_GET_TREE_ITEM_FOLDER = 1365,  // wParam a record whose first field is a tree node
    UM_LIB_SET_PASTE_READY = 1367,       // wParam the flag
    UM_LIB_GET_PASTE_READY = 1368,
    UM_LIB_VIEW_BY_TAGS = 1369,  // wParam a const QString* folder
    UM_LIB_VIEW_BY_TIME = 1370,  // wParam a const QString* folder
    UM_LIB_SELECT_PATH = 1371,   // lParam a const QString* or null
    UM_LIB_FOCUS_LEFT = 1372,
    UM_LIB_SHOW_FOLDER = 1373,  // lParam a const QString* folder
    UM_LIB_SHOW_LIBRARY_LIST = 1378,
    UM_LIB_FOCUS_AFTER_SWITCH = 1379,   // wParam the flag
    UM_LIB_GET_SELECTED_FOLDER = 1380,  // lParam a QString* to fill
    UM_LIB_OPEN_NEW_NOTE = 1381,  // wParam a const QString* name, lParam a const QString* folder
    UM_LIB_OPEN_NEW_SCRIBLET = 1382,  // wParam a const QString* name
    UM_LIB_GET_EDIT_MODE = 1383,
    UM_LIB_SET_EDIT_MODE = 1384,   // wParam the mode
    UM_LIB_GET_TREE_KIND = 1385,   // lParam an int* to fill
    UM_LIB_SEARCH_TARGETS = 1361,  // wParam 1 set, 0 read; lParam an int[4]
    UM_LIB_FOCUS_SEARCH = 1395,
    UM_LIB_CLEAR_SEARCH = 1396,
    UM_LIB_RESET_TITLE = 1407,
    UM_LIB_UPDATE_QUICK_BAR = 1408,
};

// View types.
enum LibraryViewType : int {
    kViewTree = 2,
    kViewFolder = 6,
    kViewFavorites = 7,
    kViewTags = 8,
    kViewTime = 9,
    kViewSearch = 10,
    kViewSearchTrash = 11,
    kViewRecycleBin = 12,
    kViewScriblet = 13,
};

class CLibraryBar : public CKavelDockablePane, public ILibraryBar {
    Q_OBJECT

public:
    static constexpr int kMaxDockedWidth = 500;
    static constexpr int kMinFloatingWidth = 310;
    static constexpr int kTreeBandTop = 72;
    static constexpr int kListBandTop = 98;
    static constexpr int kFloatFocusDelay = 300;

    explicit CLibraryBar(QWidget* parent = nullptr);
    ~CLibraryBar() override;

    // The children; the content views of later windows are placed into their slots.
    void CreateViews();
    void RebuildTree();
    CLibraryTreeView* GetTreeView() const { return m_tree; }
    void SetFileListView(ICKVXFileListView* view);
    void SetTagView(ICTagView* view);
    void SetTimeView(ICTimeView* view);
    void SetSearchView(ICFileSearchedListView* view);
    void SetRecycleBinView(ICDeletedFileListView* view);
    // Empty-state views by the type they stand in for (6 and 13 share the empty folder).
    void SetEmptyView(int type, QWidget* view);
    void SetActionBar(QWidget* bar);

    // The page.
    void SwitchView(int type, const QString& path);
    bool ApplyFileChange(int kind, const QString& path);
    void RememberSelection();
    void RestoreSelection();
    static QString ParentFolderOf(const QString& path);
    int GetPreviousViewType() const { return m_previousViewType; }
    bool IsActionBarOnTreePage() const { return m_treePage; }
    bool GetPasteReady() const { return m_pasteReady; }
    bool GetFocusLeft() const { return m_focusLeft; }
    QString GetRememberedSelection() const { return m_remembered; }

    // Command enabling (1 or 0 by the page and its selection) and the commands on the selection.
    int CanNewItem() const;
    int CanNewNote() const;
    int CanNewScriblet() const;
    int CanNewFolder() const;
    int CanImport() const;
    int CanCopy() const;
    int CanCut() const;
    int CanDelete() const;
    int CanPaste() const;
    int CanExport() const;
    int CanSelectAll() const;
    int CanPrint() const;
    void CopySelection();
    void SendSelectionToClipboard(int message, bool cut);
    void CutSelection();
    void PasteIntoSelection();
    void DeleteSelection();
    void SelectAllItems();
    // Printing from the library: the printer receives the page's selection (the tree's one
    // path, or a list's copy list). Without one the print commands stay disabled.
    using PrintHandler = std::function<void(int viewType, const QStringList& paths)>;
    void SetPrintHandler(PrintHandler handler) { m_print = std::move(handler); }
    void PrintSelection();
    // The quick bar's buttons in the order the pane hands them to the frame, each with its state.
    std::vector<std::pair<int, bool>> QuickBarStates() const;
    // Whether a path is an open note; whether an open note lies below a folder; whether the
    // quick bar's New button makes Scriblet memos (the application answers).
    void SetOpenNoteChecks(std::function<bool(const QString&)> note,
                           std::function<bool(const QString&)> folder);
    // The library search (the main frame's), run on a worker thread.
    void SetFileSearch(ControlCore::FileSearch* search);
    bool IsSearchIdle() const { return m_searchIdle; }
    bool IsSearchRunning() const { return m_searchRunning.load(); }
    bool GetNoResults() const { return m_noResults; }
    // The search menu's commands (32874 to 32878): toggle a target, then apply the four.
    void OnSearchTargetCommand(int id);
    bool GetSearchTarget(int index) const { return m_targets.at(static_cast<size_t>(index)); }
    void SetNewButtonScribletCheck(std::function<bool()> check) {
        m_newIsScriblet = std::move(check);
    }

    // One handler table for the program's messages; the result.
    intptr_t OnMessage(int message, intptr_t wParam, intptr_t lParam);

    // ILibraryBar.
    bool IsTreeActive() const override;
    bool IsCommandEnabled(int id) const override;
    void RunCommand(int id) override;
    int GetFlag() const override;
    QString GetFolder() const override;
    void SetStopFlag(int flag) override;
    int GetStopFlag() const override;
    QString GetItemPath(int index) const override;
    QWidget* GetSearchBox() const override;
    int GetViewType() const override;
    QWidget* GetViewWindow(int kind) const override;
    int NewFolder() override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void LayoutChildren();
    void OnTopLevelChanged(bool floating);
    void ShowOnly(QWidget* shown, bool focus);
    QWidget* ViewWidget(int type) const;
    QString FrameLibraryPath() const;
    void SetFrameLibraryPath(const QString& path);
    void ShowTagsOrTime(bool tags, const QString& folder);
    intptr_t OnShowView(intptr_t lParam, int wParamType);
    intptr_t OnLeaveView(int left, int back);
    intptr_t OnFileChanged(int kind, const QString& path);
    intptr_t OnFolderListChanged(const QString* path);
    intptr_t OnOpenNew(const QString& name, const QString& folder, bool scriblet);
    bool ListRule(int kind, const QString& path);
    intptr_t OnSearchStart(const QString* keyword);
    intptr_t OnSearchStop(bool cancelled);
    intptr_t OnSearchDone();
    void OnSearchWake();
    intptr_t SearchNotStarted();
    CFileSearchToolbar* SearchBox() const;
    void WaitSearchThread();
    void UpdateQuickBar();
    bool PaneHidden() const;
    int TreeKind() const;
    bool SearchOutsideTrash() const;
    bool SearchResultsShown() const;
    bool EmptyStateShown() const;
    LibraryCommandState CommandState() const;
    void SendPaths(int message, intptr_t wParam, const QStringList& paths);

    QWidget* m_client;
    CLibraryTreeView* m_tree = nullptr;
    QPointer<QWidget> m_actionBar;
    ICKVXFileListView* m_fileList = nullptr;
    ICTagView* m_tagView = nullptr;
    ICTimeView* m_timeView = nullptr;
    ICFileSearchedListView* m_searchView = nullptr;
    ICDeletedFileListView* m_recycleBin = nullptr;
    QPointer<QWidget> m_noFile, m_noFavorite, m_noTag, m_noTime, m_noSearch;
    QString m_remembered;
    int m_viewType = kViewTree;
    int m_previousViewType = kViewTree;
    bool m_noResults = true;
    bool m_focusLeft = false;
    bool m_pasteReady = false;
    bool m_focusAfterSwitch = false;
    bool m_treePage = true;
    int m_stopFlag = 0;
    std::function<bool(const QString&)> m_openNote;
    std::function<bool(const QString&)> m_openFolder;
    std::function<bool()> m_newIsScriblet;
    PrintHandler m_print;
    ControlCore::FileSearch* m_search = nullptr;
    // The search: its thread, the flags the UI thread keeps, and what the thread reports (the
    // thread wake-up calls the UI thread, which reads the reports).
    struct SearchProgress : ControlCore::searchProgressUpdateListener {
        explicit SearchProgress(ControlCore::ThreadWake* wake) : wake(wake) {}
        void updateProgress(int percent) override;
        void Wake() const;
        ControlCore::ThreadWake* const wake;
        std::atomic<int> percentSeen{-1};
        std::atomic<bool> done{false};
    };
    std::unique_ptr<SearchProgress> m_progress;
    std::thread m_searchThread;
    std::atomic<bool> m_searchRunning{false};
    bool m_searchIdle = true;
    bool m_stopRequested = false;
    bool m_searchCancelled = false;
    std::array<bool, 4> m_targets{true, true, true, true};
    int m_sortKind = 0;
    int m_sortDirection = 1;
    // Made with the first search, on the UI thread; goes after the thread is joined.
    std::unique_ptr<ControlCore::ThreadWake> m_searchWake;
};
