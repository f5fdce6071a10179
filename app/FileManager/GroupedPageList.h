#pragma once

// The list under the library's pages by tag and by month: one square tile per page of a note, in
// groups that each have a header with the group's title and page count, an arrow and a rule. A
// header's 14 x 14 corner collapses and expands its group. The list lays out its headers and
// tiles itself and paints only what is visible.
//
// A load runs on a worker thread (standard threads kept for these loads, handed their jobs under
// standard locks that ThreadSanitizer sees): it reads the library database, makes each tile at
// its final size, with a few helper workers, and hands it over by value through a locked queue;
// the UI thread inserts what waits when the load's wake-up arrives. Stopping a load asks it to
// end and waits until its job has returned; the load never waits for the UI thread, and nothing
// is handled inside the wait. What a stopped load made stays in the list until the next load
// clears it.

#include <QAbstractScrollArea>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ControlCore {
class ThreadWake;
}
class QTimer;

// What each tile stands for.
struct PageTileData {
    QString path;          // the note
    int pageIndex = 0;     // from 0
    bool portrait = true;  // the page's thumbnail is taller than wide
};

class CGroupedPageList : public QAbstractScrollArea {
    Q_OBJECT

public:
    // The loads, by what they show.
    enum class LoadKind { kAllTags, kOneTag, kAllMonths, kOneMonth };

    static constexpr int kTileSize = 147;
    static constexpr int kTimeTileSize = 137;
    static constexpr int kHeaderHeight = 26;
    static constexpr int kGroupButton = 14;
    static inline const QColor kBackground{128, 145, 158};
    static inline const QColor kSelectionColour{47, 138, 214};

    // The time list shows the upper-left 137 x 137 of each tile and frames a portrait tile's
    // selection 5 pixels shorter.
    CGroupedPageList(bool timeList, QWidget* parent = nullptr);
    ~CGroupedPageList() override;

    // The filter that asks for every group ("Tags" or "Time").
    QString AllGroupsMarker() const;
    bool IsTimeList() const { return m_timeList; }

    // Clears the list and starts the load of the folder's groups (the filter is the all-groups
    // marker) or of one tag or month. False (the list empty and idle) when no thread starts.
    bool StartThumbnailLoad(const QString& folder, const QString& filter);
    // Ends the running load and waits for its thread; what it made so far is inserted.
    void StopThumbnailLoad();
    bool IsLoading() const { return m_loading; }
    // Counts the loads started, so that a caller sees whether a request started one.
    int LoadSerial() const { return m_loadSerial; }
    QString LoadFolder() const { return m_folder; }
    QString LoadFilter() const { return m_filter; }

    // Groups: the header text holds blanks as wide as the title; the title is painted.
    int InsertGroupHeader(int index, int groupId, const QString& title);
    QString MakeBlankHeaderText(const QString& title);
    int GroupByColumn();
    int GroupCount() const { return static_cast<int>(m_groups.size()); }
    QStringList GroupTitles() const { return m_groupTitles; }
    std::vector<unsigned> GroupFirstItems() const { return m_groupFirstItems; }
    int GetRowGroupId(int item) const;
    bool IsGroupStateEnabled() const { return m_groupView; }
    bool HasGroupState(int groupId) const;
    bool SetGroupState(bool collapsed, int groupId);
    bool IsGroupCollapsed(int groupId) const;
    // The id of the group whose header holds the viewport point; -1 on a tile or nothing.
    int GroupHitTest(const QPoint& point) const;
    bool IsOnGroupButton(const QPoint& point) const;
    QRect GroupHeaderRect(int groupId) const;  // viewport coordinates; empty when not shown

    // Items.
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    QString getItemFullPath(int item) const;
    bool getItemOrientation(int item) const;
    int getItemPageIndex(int item) const;
    QImage ItemImage(int item) const;
    QRect ItemIconRect(int item) const;  // viewport coordinates; empty when not shown
    int ItemAt(const QPoint& point) const;
    void ClearItemData();
    QSize IconSpacing() const { return m_spacing; }
    QSize ImageSize() const;

    // Selection (one item at most) and focus.
    int FirstSelected() const { return m_selected; }
    int SelectedCount() const { return m_selected >= 0 ? 1 : 0; }
    int FocusedItem() const { return m_focused; }
    bool IsItemSelected(int item) const { return item >= 0 && item == m_selected; }
    void SelectItem(int item);
    void ClearSelection();
    int SetSelectionMark(int item);
    int GetSelectionMark() const { return m_mark; }
    int HotItem() const { return m_hot; }
    // The group whose header the keyboard selected (-1 for none).
    int SelectedGroup() const { return m_selectedGroup; }

    // Opens the tile's page: stops the load, tells the main window the path and asks it to open
    // the note at that page.
    void OpenItem(int item);
    // The context menu's request, at a point in screen coordinates (the tag view shows one).
    void SetContextMenuHandler(std::function<void(const QPoint& global)> handler) {
        m_contextMenu = std::move(handler);
    }

    // One tile, made as the loader makes it: the frame and the thumbnail file's picture scaled
    // into their rectangles on a transparent 147 x 147 canvas, of which the upper-left side x
    // side is made and kept (137 in a time list); *portrait tells the orientation (an unreadable
    // thumbnail is landscape). landscapeTop is the landscape tile's top in a single-group list
    // (30 for a tag, 35 for a month); 35 in every all-groups list.
    static QImage MakeTile(const QString& thumbnailFile, int landscapeTop,
                           const QImage& portraitFrame, const QImage& landscapeFrame,
                           bool* portrait, int side = kTileSize);

signals:
    // The load ended (on its own or stopped) and all it made is in the list.
    void loadFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    class LoadThread;
    struct Post {
        enum Kind { kHeader, kItem, kDone } kind = kItem;
        int index = 0;
        int groupId = -1;
        QString title;
        QImage tile;
        PageTileData data;
        unsigned firstItem = 0;
        bool addFirstItem = true;  // a header: its group's first item is known
        bool insert = true;        // a header: it shows now
        int count = 0;             // a header: its group's items
    };
    // What a load and the UI thread share; a new one for every load.
    struct Shared {
        std::mutex mutex;
        std::deque<Post> posts;
        std::atomic<bool> stop{false};
        bool ended = false;  // the load's job returned (under the mutex)
        std::condition_variable endedChanged;
    };
    struct Group {
        int id = 0;
        QString headerText;  // the blanks
        bool collapsed = false;
        bool selected = false;
    };
    struct Item {
        QImage image;
        PageTileData data;
        int groupId = -1;
    };
    // A line of the layout: a group's header or a row of tiles.
    struct Line {
        int top = 0;
        int height = 0;
        int groupId = -1;        // the header's group (-1 for a row of tiles)
        std::vector<int> items;  // the row's items, left to right
    };

    void WaitForLoadEnd();
    void TakePosts();
    void Apply(Post& post);
    void ClearAll();
    const Group* FindGroup(int groupId) const;
    Group* FindGroup(int groupId);
    void EnsureLayout() const;
    void Relayout();
    int AnnouncedHeight() const;
    void UpdateScrollRange();
    void PlaceAppended(int item);
    QPoint Offset() const;
    void ScrollToItem(int item);
    void MoveVertically(bool down);
    void ExpandSelectedGroups();
    void SetHot(int item);
    void PaintHeader(QPainter& painter, const QRect& rect, int groupId) const;
    void PaintItem(QPainter& painter, int item) const;
    void ContextMenuAt(const QPoint& global);

    const bool m_timeList;
    QFont m_headerFont;
    QImage m_portraitFrame, m_landscapeFrame, m_arrowCollapsed, m_arrowExpanded;
    ControlCore::ThreadWake* m_wake = nullptr;
    QTimer* m_poll = nullptr;
    std::shared_ptr<Shared> m_shared;
    bool m_running = false;  // a load's job has not been waited for
    bool m_loading = false;
    bool m_stopping = false;
    int m_loadSerial = 0;
    QString m_folder, m_filter;

    bool m_groupView = false;
    std::vector<Group> m_groups;  // by index
    QStringList m_groupTitles;    // by group id
    std::vector<unsigned> m_groupFirstItems;
    std::vector<Item> m_items;
    QSize m_spacing{162, 162};

    int m_selected = -1;
    int m_focused = -1;
    int m_mark = -1;
    int m_hot = -1;
    int m_selectedGroup = -1;
    std::function<void(const QPoint&)> m_contextMenu;

    mutable bool m_layoutDirty = true;
    mutable std::vector<Line> m_lines;
    mutable std::vector<QRect> m_itemRects;  // content coordinates; empty when hidden
    mutable int m_contentHeight = 0;
    mutable int m_columns = 1;
    int m_changedTop = 0;  // the top of what the posts being taken added
    // Tiles the last group's header announced that have not come yet.
    int m_announced = 0;
    int m_announcedGroup = -1;
};

// The widget a pane of grouped pages is: its list filling it (and taking its focus), the folder,
// view type and filter of the last request, the list's selection, and the library's background.
class CGroupedPageView : public QWidget {
    Q_OBJECT

public:
    explicit CGroupedPageView(QWidget* parent = nullptr);
    ~CGroupedPageView() override;

    void SetViewType(int viewType) { m_viewType = viewType; }
    void SetFilter(const QString& filter) { m_filter = filter; }
    void SetFolder(const QString& folder) { m_folder = folder; }
    int GetItemCount() const { return m_list->GetItemCount(); }
    int SetSelectionMark(int item) { return m_list->SetSelectionMark(item); }
    int GetSelectionMark() const { return m_list->GetSelectionMark(); }
    void FocusList() { m_list->setFocus(Qt::OtherFocusReason); }
    QWidget* GetFocusWindow() const;
    // Selects the item, or clears the selection that holds it; false for no such item.
    bool SetItemState(int item, bool selected);
    void ClearSelection() { m_list->ClearSelection(); }

protected:
    // Takes the list (a child of this widget) as the one it shows; called once by the constructor
    // of the pane.
    void Host(CGroupedPageList* list);

    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    CGroupedPageList* m_list = nullptr;
    int m_viewType = 0;
    QString m_filter;
    QString m_folder;
};
