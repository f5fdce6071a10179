#pragma once

// The print preview's grid of pages: an icon-mode list with one tile per page of the open note,
// the page's thumbnail set into a page frame with the page number in its corner, over a checked
// backdrop. The tiles are built once, the first time the grid is shown. The list paints its own
// items: a selected page shows a blue frame while the list has the focus, and the page under the
// pointer is tinted. Several pages can be selected; the print preview prints the selected ones.

#include <QImage>
#include <QListView>
#include <functional>
#include <memory>
#include <vector>

class QStandardItemModel;

namespace Orvi {
class CGdiPlusBitmapResource;
}

// What the list reads of the open note: its page count, the thumbnails the document holds, how
// many of them the loader has filled, the thumbnail at an index (read only below the loaded
// count) and the note's orientation (0 portrait).
struct PrintPreviewPages {
    int pageCount = 0;
    int thumbnailCount = 0;
    int loadedCount = 0;
    int orientation = 1;
    std::function<QImage(int index)> thumbnail;
};

class CPrintPreviewList : public QListView {
    Q_OBJECT

public:
    // Landscape tiles and their grid cells, then portrait ones.
    static constexpr QSize kLandscapeTile{212, 167};
    static constexpr QSize kLandscapeSpacing{226, 189};
    static constexpr QSize kPortraitTile{153, 226};
    static constexpr QSize kPortraitSpacing{167, 248};
    // The focus frame's colour and width.
    static constexpr QRgb kFrameColour = 0xFF2F8AD6;
    static constexpr int kFrameWidth = 5;

    explicit CPrintPreviewList(QWidget* parent = nullptr);
    ~CPrintPreviewList() override;

    // Takes the note's pages (no note: an empty list) and prepares the layout of its orientation;
    // any orientation but 0 is laid out as landscape.
    void Init(PrintPreviewPages pages);
    // Builds the tiles the first time; does nothing afterwards.
    void FillPages();

    bool IsLandscape() const { return m_landscape != 0; }
    bool PagesLoaded() const { return m_pagesLoaded; }
    int GetItemCount() const;
    // The tile of an item; null outside the list.
    const QImage* Tile(int item) const;
    int HotItem() const { return m_hotItem; }
    // The focused item, -1 for none.
    int GetFocusedItem() const;
    bool IsSelected(int item) const;
    void SetSelected(int item, bool selected);
    void DeselectAll();
    // Makes item the focused one (without changing the selection) and scrolls it into view.
    void FocusItem(int item);
    // The selected items in ascending order.
    std::vector<int> SelectedItems() const;
    // The frame rectangle of an item drawn at (l, t): the focus frame goes along it.
    QRect FrameRect(QPoint topLeft) const;

    // Paints one item as the list does: the tile, tinted when hot, with the focus frame when
    // selected while the list has the focus.
    void PaintItem(QPainter& painter, int item, QPoint topLeft) const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    class Delegate;
    QImage BuildTile(int index) const;
    void SetHotItem(int item);

    bool m_pagesLoaded = false;
    int m_pageCount = 0;
    PrintPreviewPages m_pages;
    int m_landscape = 0;
    int m_hotItem = -1;
    int m_previousHotItem = -1;
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> m_framePicture;
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> m_backgroundPicture;
    std::vector<QImage> m_tiles;
    QStandardItemModel* m_model = nullptr;
};
