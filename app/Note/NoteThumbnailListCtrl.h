#pragma once

// The page thumbnails of the open note: one tile per page in page order, numbered from 1, with
// the page's bookmark colour as a bar at its right edge, and an add tile after the last page
// while the note has fewer than 500 pages. Mode 1 is a single row below the editor that scrolls
// sideways; mode 2 a grid that wraps. The tiles are drawn once per rebuild into pixmaps (the
// image list) and only copied when painting.
//
// The page pictures come from the document's thumbnail list. A loader thread reads each page's
// cached thumbnail file and hands the picture over through a mutex-guarded queue; the list stores
// it in the document on the UI thread, and a 100 ms timer turns new arrivals into tiles. Pages
// without a readable cached picture, and every page of a locked or unsaved note, are captured on
// the UI thread, one page per turn of the event loop. The loader never touches the open note.

#include <QImage>
#include <QListView>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <memory>
#include <thread>
#include <vector>

class CNotePageDropTarget;
class CNoteThumbnailCursor;
class PageCaptureHelper;
class QStandardItemModel;

namespace ControlCore {
class NoteHelper;
class ThreadWake;
}  // namespace ControlCore

// What the thumbnails read and write of the note window's document. UI thread only.
class INoteThumbnailDocument {
public:
    virtual ~INoteThumbnailDocument() = default;
    virtual ControlCore::NoteHelper* GetNoteHelper() const = 0;
    // The note file's full path.
    virtual QString GetNotePath() const = 0;
    // 0 hidden, 1 strip, 2 grid.
    virtual int GetThumbnailMode() const = 0;
    virtual void SetThumbnailMode(int mode) = 0;
    // Appends count empty entries and resets the loaded count.
    virtual bool InitPageThumbnails(int count) = 0;
    virtual int GetPageThumbnailCount() const = 0;
    virtual QImage GetPageThumbnailImage(int index) const = 0;
    // The bookmark colour number (1 to 12; 0 or -1 for none).
    virtual int GetPageThumbnailValue(int index) const = 0;
    // Stores the picture of the entry (appending past the list); with loaded 1 the loaded count
    // becomes index + 1.
    virtual void SetPageThumbnailImage(QImage image, int index, int loaded) = 0;
    virtual int GetLoadedCount() const = 0;
};

// The sizes of one rebuild.
struct ThumbnailSizes {
    int tileWidth = 0;
    int tileHeight = 0;
    int spacingX = 0;
    int spacingY = 0;
    int frameRightInset = 0;
    int topInset = 0;
    int leftInset = 0;
    int extraTopInset = 0;
};

// What the sizes follow: the mode, the orientation, the list's client height as measured and
// with a shown horizontal scroll bar added back, its client width, the items and the scroll
// bar's height.
struct ThumbnailSizeInput {
    int mode = 1;
    bool landscape = false;
    int clientHeight = 0;
    int fullHeight = 0;
    int clientWidth = 0;
    int itemCount = 0;
    int scrollBarHeight = 0;
};

// The three pictures of the tiles; PrepareTilePictures adds the frame and the placeholder
// scaled to one size of tiles and the page numbers' digits, so that a tile only copies them.
struct ThumbnailPictures {
    QImage frame;
    QImage add;
    QImage placeholder;
    QImage scaledFrame;
    QImage scaledPlaceholder;
    std::array<QImage, 10> digits;
    int digitHeight = 0;
};

class CNoteThumbnailListCtrl : public QListView {
    Q_OBJECT

public:
    static constexpr int kMaxPages = 500;
    static constexpr int kTimerMs = 100;
    // The side beyond which a cached picture is not read (captured instead).
    static constexpr int kMaxCachedSide = 4096;

    CNoteThumbnailListCtrl(INoteThumbnailDocument* document, QWidget* parent);
    ~CNoteThumbnailListCtrl() override;

    // Where the list's requests go (the note window, which relays them to the editor).
    void SetFrame(QObject* frame) { m_frame = frame; }

    // False when the strip is too low for a tile (the sizes stay as they were).
    static bool CalculateSize(const ThumbnailSizeInput& input, ThumbnailSizes* sizes);
    static QImage DrawPageTile(const ThumbnailSizes& sizes, const ThumbnailPictures& pictures,
                               const QImage& page, int colour, int index);
    static QImage DrawAddPageTile(const ThumbnailSizes& sizes, const ThumbnailPictures& pictures);
    static void PrepareTilePictures(const ThumbnailSizes& sizes, ThumbnailPictures* pictures);
    // A cached thumbnail file scaled to the tile picture's size: only a regular file of at most
    // kMaxCachedSide pixels a side that reads as PNG; else a null image.
    static QImage ReadCachedThumbnail(const QString& path, bool landscape);

    // Rebuilds every tile (and selects the editor's current page).
    void RebuildThumbnailList();
    // The timer: tiles for the pictures that arrived since the last turn.
    void UpdateImageList();
    // Redraws the tile of one page.
    void ReplaceThumbnailList(int page);

    // Fills the document's list with one empty entry a page and loads the pictures: with the
    // loader thread and the timer (thread true), or captured at once on this thread.
    int StartLoading(bool thread);
    // Stops the loader and waits for it.
    void StopLoading();
    bool IsLoading() const;

    void SelectPage(bool clearOthers, int page);
    // Follows a page change made elsewhere (a jump, a page turn): the page becomes the current
    // item and comes into view. The keyboard focus stays where it is, and a selection that
    // already holds the page is kept.
    void ShowPage(int page);
    // Selects the listed pages (indexes outside the pages are ignored); 0 when none was listed.
    int SelectPages(const std::vector<int>& pages);
    void GoToThumbnailPage(int item, bool click);

    void OnThumbnailCopy();
    void OnThumbnailCut();
    void OnThumbnailPaste();
    void OnThumbnailDelete();
    void OnThumbnailSelectAll();
    // 1 when the edit command is enabled, 0 when not or not handled.
    int GetCommandState(int id) const;
    // The context menu at a point of the list (viewport coordinates; (-1, -1) from the keys).
    void ShowContextMenu(QPoint at, bool fromKeyboard);

    // The page drag's feedback and drop (viewport coordinates).
    void OnPageDragOver(QPoint at);
    void OnPageDragLeft();
    void OnPageDropped(const class CNotePageInfo& payload, QPoint at);

    // For the view and the tests.
    int GetMode() const { return m_mode; }
    int GetPageCount() const { return m_pageCount; }
    int GetItemCount() const { return m_itemCount; }
    const ThumbnailSizes& GetSizes() const { return m_sizes; }
    bool IsLandscape() const { return m_landscape; }
    const QPixmap& TileAt(int item) const;
    QList<int> SelectedItems() const;
    int GetHotItem() const { return m_hotItem; }
    bool IsKeepSelectionShown() const { return m_keepSelection; }
    bool IsTimerActive() const { return m_timer.isActive(); }
    int GetLastShownCount() const { return m_lastShown; }
    CNoteThumbnailCursor* GetCursor() const { return m_cursor; }
    // The drop insertion index for a point (viewport coordinates), -1 outside the list.
    int DropIndexAt(QPoint at) const;
    // The highest item whose tile shows in the list (-1 for none).
    int LastVisibleItem() const;
    // The menu the next context menu runs through (tests answer it); by default exec.
    std::function<void(class QMenu&, QPoint)> runMenu;

signals:
    // A loader run ended (all pictures stored or the loader stopped).
    void loadingFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void startDrag(Qt::DropActions actions) override;
    bool event(QEvent* event) override;

private:
    struct Shared;
    struct Arrival {
        int page = 0;
        QImage image;
        bool capture = false;
        // The capture's scale, for a page to capture.
        float scale = 0.25f;
    };
    class Delegate;

    bool LoadPictures();
    QImage DrawItem(int item) const;
    void TakeArrivals();
    void ProcessArrivals();
    // A page's small thumbnail; with savePage the capture also goes to the page's library row.
    QImage CapturePage(int page, float scale, bool savePage);
    void StorePicture(int page, QImage image);
    intptr_t SendToFrame(int message, intptr_t wParam, intptr_t lParam);
    // The page ids of the selected pages, in item order (the add tile left out); false when a
    // page cannot be fetched (the text is logged).
    bool SelectedPageIds(QStringList* ids, const char* log) const;
    bool IsAddTile(int item) const { return m_pageCount < kMaxPages && item == m_pageCount; }
    bool OnlyAddTileSelected() const;
    void SetCurrentItem(int item, bool clear);
    void ScrollItemIntoView(int item);

    INoteThumbnailDocument* m_document;
    QPointer<QObject> m_frame;
    QStandardItemModel* m_model;
    std::vector<QPixmap> m_tiles;
    ThumbnailPictures m_pictures;
    bool m_picturesLoaded = false;
    ThumbnailSizes m_sizes;
    int m_mode = 0;
    int m_pageCount = 0;
    int m_itemCount = 0;
    int m_hotItem = -1;
    bool m_rebuilding = false;
    bool m_keepSelection = false;
    bool m_landscape = false;
    int m_lastShown = 0;
    QTimer m_timer;
    CNoteThumbnailCursor* m_cursor;
    std::unique_ptr<CNotePageDropTarget> m_dropTarget;
    // Rubber band from a press near a tile's top or bottom edge.
    class QRubberBand* m_rubberBand = nullptr;
    QPoint m_bandOrigin;

    // The loader.
    ControlCore::ThreadWake* m_wake;
    std::shared_ptr<Shared> m_shared;
    std::thread m_worker;
    std::vector<Arrival> m_arrivals;
    size_t m_nextArrival = 0;
    bool m_processScheduled = false;
    std::unique_ptr<PageCaptureHelper> m_capture;
    int m_loadCount = 0;
};
