/*
 * Shows pages as a wrapping grid of ready-drawn tiles that can be selected, focused and lit under
 * the pointer. Init comes first: it takes the page data, settles orientation and page count, and
 * loads the frame and background. FillPages then builds one tile per page and adds an empty model
 * row for each, so a row number is also the index into m_tiles. When the view paints, the delegate
 * passes row and position to PaintItem, which chooses the look from selection, focus and
 * m_hotItem.
 */
#include "Note/PrintPreviewList.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Note/SImageButton.h"
#include "orvi/CGdiPlusBitmapResource.h"

namespace {

constexpr unsigned kPreviewLandscapeFrameId = 1518;
constexpr unsigned kPreviewPortraitFrameId = 940;
constexpr unsigned kPreviewBackgroundId = 897;

QFont PreviewNumberFont() {
    QFont font = UiLogFont;
    if (font.family().isEmpty()) font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(13);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

// The tile with a quarter of the highlight colour blended over its opaque parts.
QImage PreviewTinted(const QImage& tile, const QColor& highlight) {
    // The tint goes on a converted copy, because the stored tile is drawn plain again once the
    // pointer has moved on.
    QImage out = tile.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    QColor tint = highlight;
    tint.setAlphaF(0.25f);
    p.fillRect(out.rect(), tint);
    return out;
}

}  // namespace

// Hands painting to the list and does not call the base class's paint, so the standard selection
// and focus marks are not drawn; PaintItem supplies its own. It needs the list for its data, and
// being the list's child it is deleted with it.
class CPrintPreviewList::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(CPrintPreviewList* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (option.rect.isEmpty()) return;
        m_list->PaintItem(*painter, index.row(), option.rect.topLeft());
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return m_list->IsLandscape() ? kLandscapeTile : kPortraitTile;
    }

private:
    CPrintPreviewList* m_list;
};

CPrintPreviewList::CPrintPreviewList(QWidget* parent) : QListView(parent) {
    m_model = new QStandardItemModel(this);
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    // Lets the view measure one item and use that size for the rest. This holds because the tiles
    // share one orientation and so one size.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, moves would arrive only while a button is held and the hot item could not
    // follow the pointer.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
}

CPrintPreviewList::~CPrintPreviewList() = default;

void CPrintPreviewList::Init(PrintPreviewPages pages) {
    m_pages = std::move(pages);
    m_landscape = m_pages.orientation != 0 ? 1 : 0;
    // No more items than the note has pages nor the document has thumbnails.
    m_pageCount = std::max(0, std::min(m_pages.pageCount, m_pages.thumbnailCount));
    // BuildTile would have nothing to call for a page's picture, so no page is listed at all.
    if (!m_pages.thumbnail) m_pageCount = 0;
    LoadKavelPictures();
    const QSize tile = m_landscape != 0 ? kLandscapeTile : kPortraitTile;
    setIconSize(tile);
    setGridSize(m_landscape != 0 ? kLandscapeSpacing : kPortraitSpacing);
    if (m_framePicture == nullptr)
        m_framePicture =
            KavelPicture(m_landscape != 0 ? kPreviewLandscapeFrameId : kPreviewPortraitFrameId);
    if (m_backgroundPicture == nullptr) {
        m_backgroundPicture = KavelPicture(kPreviewBackgroundId);
        if (const QImage* back = LoadedPicture(m_backgroundPicture)) {
            // The check tiles the list's background, over opaque black.
            QImage opaque(back->size(), QImage::Format_ARGB32_Premultiplied);
            opaque.fill(Qt::black);
            // The temporary painter ends with this statement, so the image is finished before it
            // becomes a brush.
            QPainter(&opaque).drawImage(0, 0, *back);
            QPalette pal = palette();
            pal.setBrush(QPalette::Base, QBrush(opaque));
            setPalette(pal);
            viewport()->setAutoFillBackground(true);
        }
    }
}

QImage CPrintPreviewList::BuildTile(int index) const {
    const bool landscape = m_landscape != 0;
    QImage tile(landscape ? kLandscapeTile : kPortraitTile, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect frame = landscape ? QRect(0, 8, 212, 153) : QRect(0, 8, 153, 212);
    if (const QImage* picture = LoadedPicture(m_framePicture)) p.drawImage(frame, *picture);
    // A page the loader has not filled yet keeps its frame and number only.
    if (index < m_pages.loadedCount) {
        // The thumbnail is stretched to the fixed area below, whatever its own proportions; a null
        // or empty one is left out.
        const QImage thumbnail = m_pages.thumbnail(index);
        if (!thumbnail.isNull() && !thumbnail.size().isEmpty())
            p.drawImage(landscape ? QRect(9, 11, 194, 137) : QRect(8, 12, 137, 194), thumbnail);
    }
    // Items count from 0 and the printed numbers from 1, so item 0 shows "1".
    const QString number = QString::number(index + 1);
    const QFont font = PreviewNumberFont();
    p.setFont(font);
    if (landscape) {
        p.setPen(QColor(255, 255, 255));
        p.drawText(QRectF(178, 153, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, number);
    } else {
        // This branch draws without TextDontClip, so text beyond the rectangle would be cut. It is
        // therefore measured from the number itself, with 10 pixels to spare in width and 1 in
        // height.
        const QFontMetrics metrics(font);
        const QSize extent(metrics.horizontalAdvance(number), metrics.height());
        p.setPen(QColor(1, 1, 1));
        p.drawText(QRect(119, 212, extent.width() + 10, extent.height() + 1),
                   Qt::AlignLeft | Qt::AlignTop, number);
    }
    return tile;
}

void CPrintPreviewList::FillPages() {
    // Runs once; a second pass would append the rows again. The tiles are snapshots of the pages
    // as they stand at this call.
    if (m_pagesLoaded) return;
    m_tiles.clear();
    m_tiles.reserve(static_cast<size_t>(m_pageCount));
    // All tiles are built before the first row is added, so a row the view knows of already has
    // its picture.
    for (int i = 0; i < m_pageCount; ++i) m_tiles.push_back(BuildTile(i));
    for (int i = 0; i < m_pageCount; ++i) m_model->appendRow(new QStandardItem);
    m_pagesLoaded = true;
}

int CPrintPreviewList::GetItemCount() const {
    return m_model->rowCount();
}

// Null for an item out of range. The pointer leads into m_tiles, so it must not be kept across a
// refill of that vector.
const QImage* CPrintPreviewList::Tile(int item) const {
    if (item < 0 || item >= static_cast<int>(m_tiles.size())) return nullptr;
    return &m_tiles[static_cast<size_t>(item)];
}

int CPrintPreviewList::GetFocusedItem() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

bool CPrintPreviewList::IsSelected(int item) const {
    if (item < 0 || item >= GetItemCount()) return false;
    return selectionModel()->isSelected(m_model->index(item, 0));
}

// Changes this one item and leaves the rest of the selection alone. An item out of range is
// ignored.
void CPrintPreviewList::SetSelected(int item, bool selected) {
    if (item < 0 || item >= GetItemCount()) return;
    selectionModel()->select(m_model->index(item, 0), selected ? QItemSelectionModel::Select
                                                               : QItemSelectionModel::Deselect);
}

void CPrintPreviewList::DeselectAll() {
    selectionModel()->clearSelection();
}

void CPrintPreviewList::FocusItem(int item) {
    if (item < 0 || item >= GetItemCount()) return;
    const QModelIndex index = m_model->index(item, 0);
    // NoUpdate moves the focus without touching the selection; the view's own setCurrentIndex
    // could select the item too.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
}

std::vector<int> CPrintPreviewList::SelectedItems() const {
    std::vector<int> out;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) out.push_back(index.row());
    // The selection model promises no order, so rows such as 4, 1, 2 come back as 1, 2, 4, each
    // once.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// QRect counts both corner points as inside, so the frame measures 202 x 144 in landscape (206 - 5
// + 1 by 151 - 8 + 1) and 144 x 202 in portrait.
QRect CPrintPreviewList::FrameRect(QPoint topLeft) const {
    const int l = topLeft.x();
    const int t = topLeft.y();
    return m_landscape != 0 ? QRect(QPoint(l + 5, t + 8), QPoint(l + 206, t + 151))
                            : QRect(QPoint(l + 5, t + 8), QPoint(l + 148, t + 209));
}

void CPrintPreviewList::PaintItem(QPainter& painter, int item, QPoint topLeft) const {
    const QImage* tile = Tile(item);
    if (tile == nullptr) return;
    // The outline needs both selection and keyboard focus. When the list loses focus a selected
    // tile looks like the others, and may take the hot tint, which the outline otherwise
    // suppresses.
    if (IsSelected(item) && hasFocus()) {
        painter.drawImage(topLeft, *tile);
        // The view goes on using this painter for further items, so pen and brush are put back
        // afterwards.
        painter.save();
        painter.setBrush(Qt::NoBrush);
        QPen pen(QColor::fromRgba(kFrameColour), kFrameWidth);
        // Keeps the corners of a thick outline square; the default join would bevel them.
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.drawRect(FrameRect(topLeft));
        painter.restore();
    } else if (item == m_hotItem) {
        painter.drawImage(topLeft, PreviewTinted(*tile, palette().color(QPalette::Highlight)));
    } else {
        painter.drawImage(topLeft, *tile);
    }
}

void CPrintPreviewList::SetHotItem(int item) {
    m_hotItem = item;
    // Moves within one tile change nothing and cause no repaint. On a change the whole viewport is
    // redrawn, which covers both the tile left and the tile entered.
    if (m_hotItem != m_previousHotItem) {
        viewport()->update();
        m_previousHotItem = m_hotItem;
    }
}

void CPrintPreviewList::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex hit = indexAt(event->position().toPoint());
    // Between tiles or past the last one there is no valid index, and -1 matches no item, so no
    // tile is lit.
    SetHotItem(hit.isValid() ? hit.row() : -1);
    // Held-button moves still drag out a selection.
    if (event->buttons() != Qt::NoButton) QListView::mouseMoveEvent(event);
}

void CPrintPreviewList::leaveEvent(QEvent* event) {
    SetHotItem(-1);
    QListView::leaveEvent(event);
}
