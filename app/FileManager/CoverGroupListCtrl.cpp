#include "FileManager/CoverGroupListCtrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "Common/KavelMessage.h"
#include "Common/NoteOptions.h"
#include "FileManager/DrawCover.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr int kShadow = 870;
constexpr int kChecked = 1968;
constexpr int kUnchecked = 1969;
constexpr int kFrameWidth = 5;
const QColor kFrameColour(0x2F, 0x8A, 0xD6);

}  // namespace

// Paints an item's tile at its icon rectangle, the blue frame over the selected one while the
// list has the focus, a quarter of the highlight over the hovered one; no label.
class CCoverGroupListCtrl::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(CCoverGroupListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int item = index.row();
        const QPoint origin(option.rect.center().x() - kIconWidth / 2, option.rect.top());
        painter->save();
        painter->drawImage(origin, m_list->itemImage(item));
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        if (selected && m_list->hasFocus()) {
            QPen pen(kFrameColour, kFrameWidth);
            pen.setJoinStyle(Qt::MiterJoin);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRect(origin + QPoint(5, 5), origin + QPoint(91, 133)));
        } else if (item == m_list->hoveredItem()) {
            QColor tint = m_list->palette().color(QPalette::Highlight);
            tint.setAlphaF(0.25f);
            painter->fillRect(QRect(origin, QSize(kIconWidth, kIconHeight)), tint);
        }
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(kIconWidth, kIconHeight);
    }

private:
    CCoverGroupListCtrl* m_list;
};

CCoverGroupListCtrl::CCoverGroupListCtrl(QWidget* parent) : QListWidget(parent) {
    if (CNoteOptions* options = NoteOptions()) {
        for (unsigned index : CNoteOptions::SplitNumberList(options->GetDefaultCoverName()))
            if (index < static_cast<unsigned>(kCoverCount)) m_checked[index] = true;
    }
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(kIconWidth, kIconHeight));
    setGridSize(QSize(123, 155));
    setUniformItemSizes(true);
    setMouseTracking(true);
    setItemDelegate(new Delegate(this));
    m_images.reserve(kCoverCount);
    for (int i = 0; i < kCoverCount; ++i) {
        QImage image(kIconWidth, kIconHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter(&image).drawImage(0, 0, fitBitmapWithCheck(coverPicture(i), m_checked[i]));
        m_images.push_back(image);
        addItem(new QListWidgetItem());
    }
}

CCoverGroupListCtrl::~CCoverGroupListCtrl() = default;

QImage CCoverGroupListCtrl::coverPicture(int item) {
    return DrawCover::programPicture(DrawCover::coverResourceId(item));
}

QImage CCoverGroupListCtrl::fitBitmapWithCheck(const QImage& cover, bool checked) {
    ORVI_LOG(0, kLogPrefix, "fitBitmapWithCheck()");
    QImage tile(kIconWidth, kTileHeight, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF coverRect(5, 5, 86, 133);
    const QImage shadow = DrawCover::programPicture(kShadow);
    if (!shadow.isNull()) p.drawImage(coverRect, shadow);
    if (!cover.isNull()) p.drawImage(coverRect, cover);
    const QRectF box(68, 15, 13, 13);
    p.fillRect(box, Qt::white);
    const QImage check = DrawCover::programPicture(checked ? kChecked : kUnchecked);
    if (!check.isNull()) p.drawImage(box, check);
    return tile;
}

const QImage& CCoverGroupListCtrl::itemImage(int item) const {
    static const QImage kNone;
    if (item < 0 || item >= static_cast<int>(m_images.size())) return kNone;
    return m_images[static_cast<size_t>(item)];
}

void CCoverGroupListCtrl::toggleCheck(int item) {
    if (item < 0 || item >= kCoverCount) return;
    const size_t i = static_cast<size_t>(item);
    m_checked[i] = !m_checked[i];
    QImage image(kIconWidth, kIconHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter(&image).drawImage(0, 0, fitBitmapWithCheck(coverPicture(item), m_checked[i]));
    m_images[i] = image;
    viewport()->update(visualRect(model()->index(item, 0)));
    SendKavelMessage(parentWidget(), UM_COVER_CHECK_CHANGED, 0, 0);
}

void CCoverGroupListCtrl::mousePressEvent(QMouseEvent* event) {
    QListWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) toggleCheck(index.row());
}

void CCoverGroupListCtrl::setHovered(int item) {
    m_hovered = item;
    if (m_hovered != m_lastHovered) {
        viewport()->update();
        m_lastHovered = m_hovered;
    }
}

void CCoverGroupListCtrl::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    setHovered(index.isValid() ? index.row() : -1);
    QListWidget::mouseMoveEvent(event);
}

void CCoverGroupListCtrl::leaveEvent(QEvent* event) {
    setHovered(-1);
    QListWidget::leaveEvent(event);
}

void CCoverGroupListCtrl::showEvent(QShowEvent* event) {
    QListWidget::showEvent(event);
    // The list marks the hovered cover itself; the view's own hover repaints are not wanted.
    viewport()->setAttribute(Qt::WA_Hover, false);
}
