#include "Object/ObjectThumbnailListCtrl.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QStyledItemDelegate>
#include <algorithm>

#include "orvi/Log.h"

namespace {

constexpr const char* kThumbListLog = "[APP] ";
constexpr int kThumbColumns = 4;
constexpr int kThumbPageStep = 12;
constexpr int kDeleteBoxSide = 15;

}  // namespace

int ThumbnailKeyTarget(int key, int current, int last) {
    const int s = current;
    switch (key) {
        case Qt::Key_Left:
            return s - 1 >= 0 ? s - 1 : s;
        case Qt::Key_Right:
            return s + 1 <= last ? s + 1 : s;
        case Qt::Key_Up:
            return s - kThumbColumns >= 0 ? s - kThumbColumns : s;
        case Qt::Key_Down:
            if (s + kThumbColumns <= last) return s + kThumbColumns;
            return s + kThumbColumns - 1 == last ? last : s;
        case Qt::Key_PageUp:
            return s - kThumbPageStep >= 0 ? s - kThumbPageStep : s;
        case Qt::Key_PageDown:
            return s + kThumbPageStep < last ? s + kThumbPageStep : last;
        default:
            return -1;
    }
}

// Paints an item's picture, framed when the item is highlighted.
class CObjectThumbnailListCtrl::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(CObjectThumbnailListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem&,
               const QModelIndex& index) const override {
        const int item = index.row();
        painter->drawImage(m_list->PictureRect(item).topLeft(), m_list->ShownPicture(item));
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {m_list->m_pictureWidth, m_list->m_pictureHeight};
    }

private:
    CObjectThumbnailListCtrl* m_list;
};

CObjectThumbnailListCtrl::CObjectThumbnailListCtrl(QWidget* parent) : QListWidget(parent) {
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionRectVisible(false);
    setUniformItemSizes(true);
    setWrapping(true);
    setItemDelegate(new Delegate(this));
}

CObjectThumbnailListCtrl::~CObjectThumbnailListCtrl() = default;

void CObjectThumbnailListCtrl::setItemFlags(int flags) {
    ORVI_LOG(2, kThumbListLog, "CObjectThumbnailListCtrl::setItemFlags(%d)", flags);
    m_flags = flags;
    viewport()->update();
}

void CObjectThumbnailListCtrl::setCancelButtonVisible(bool visible) {
    ORVI_LOG(2, kThumbListLog, "CObjectThumbnailListCtrl::setCancelButtonVisible(%d)",
             visible ? 1 : 0);
    m_deleteVisible = visible;
    viewport()->update();
}

void CObjectThumbnailListCtrl::SetImageList(const QList<QImage>& pictures, int width, int height,
                                            int spacingX, int spacingY) {
    m_current = -1;
    m_pictureWidth = std::max(width, 1);
    m_pictureHeight = std::max(height, 1);
    m_pictures.clear();
    m_pictures.reserve(pictures.size());
    for (const QImage& picture : pictures) {
        QImage shown(m_pictureWidth, m_pictureHeight, QImage::Format_RGB32);
        shown.fill(Qt::white);
        if (!picture.isNull()) {
            QPainter painter(&shown);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(shown.rect(), picture);
        }
        m_pictures.push_back(shown);
    }
    clear();
    setIconSize(QSize(m_pictureWidth, m_pictureHeight));
    setGridSize(QSize(m_pictureWidth + spacingX, m_pictureHeight + spacingY));
    for (qsizetype i = 0; i < m_pictures.size(); ++i) addItem(new QListWidgetItem());
    m_current = -1;
}

QRect CObjectThumbnailListCtrl::PictureRect(int item) const {
    const QRect cell = visualRect(model()->index(item, 0));
    if (!cell.isValid()) return {};
    const int x = cell.left() + (cell.width() - m_pictureWidth) / 2;
    return {x, cell.top(), m_pictureWidth, m_pictureHeight};
}

QRect CObjectThumbnailListCtrl::DeleteBoxHotRect(int item) const {
    const QRect picture = PictureRect(item);
    if (!picture.isValid()) return {};
    return {picture.left() + m_pictureWidth - 16, picture.top() + 1, kDeleteBoxSide,
            kDeleteBoxSide};
}

bool CObjectThumbnailListCtrl::IsHighlighted(int item) const {
    if ((m_flags & kReportClicks) == 0 || item != m_current) return false;
    const QModelIndex index = model()->index(item, 0);
    return selectionModel()->isSelected(index) && currentIndex() == index;
}

QImage CObjectThumbnailListCtrl::ShownPicture(int item) const {
    if (item < 0 || item >= m_pictures.size()) return {};
    QImage picture = m_pictures[item];
    if (!IsHighlighted(item)) return picture;
    const int s = m_pictureWidth;
    QPainter painter(&picture);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgb(kHighlightColor), 2));
    painter.drawRect(QRect(QPoint(1, 1), QPoint(s - 1, s - 1)));
    if ((m_flags & kDeleteBox) != 0 && m_deleteVisible) {
        const QRect box(QPoint(s - 16, 1), QPoint(s - 2, 15));
        const QPen white(Qt::white, 2);
        painter.setPen(white);
        painter.setBrush(QColor::fromRgb(kDeleteBoxFill));
        painter.drawRect(box);
        const int right = box.right() + 1;
        const int bottom = box.bottom() + 1;
        painter.drawLine(box.left() + 3, box.top() + 3, right - 5, bottom - 5);
        painter.drawLine(right - 5, box.top() + 3, box.left() + 3, bottom - 5);
    }
    return picture;
}

int CObjectThumbnailListCtrl::HitItem(QPoint p) const {
    const QModelIndex index = indexAt(p);
    if (!index.isValid()) return -1;
    // Only the picture counts, not the spacing around it.
    return PictureRect(index.row()).contains(p) ? index.row() : -1;
}

void CObjectThumbnailListCtrl::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const bool right = event->button() == Qt::RightButton;
    if (event->button() != Qt::LeftButton && !right) return QListWidget::mousePressEvent(event);
    const int hit = HitItem(p);
    const int message = right ? kItemRightClicked : kItemClicked;
    if ((m_flags & kReportClicks) != 0) {
        if (hit >= 0)
            emit notify(message, hit);
        else if (m_current >= 0)
            emit notify(message, kNoItem);
    }
    // The owner has just decided whether the box shows for this item.
    if (!right && hit >= 0 && (m_flags & kDeleteBox) != 0 && m_deleteVisible &&
        IsHighlighted(hit) && DeleteBoxHotRect(hit).contains(p)) {
        const int n = count();
        emit notify(kDeleteClicked, (hit & 0xFFFF) | ((n - 1 - hit) << 16));
        return;  // The owner may have rebuilt the items.
    }
    if (hit < 0) {
        clearSelection();
        m_current = -1;
        viewport()->update();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void CObjectThumbnailListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    const int hit = HitItem(event->position().toPoint());
    if (hit >= 0) emit notify(kItemDoubleClicked, hit);
}

void CObjectThumbnailListCtrl::keyPressEvent(QKeyEvent* event) {
    const int last = count() - 1;
    const int target = m_current >= 0 ? ThumbnailKeyTarget(event->key(), m_current, last) : -1;
    if (target < 0 || last < 0) return QListWidget::keyPressEvent(event);
    emit notify(kItemRightClicked, target);
    setCurrentRow(target, QItemSelectionModel::ClearAndSelect);
    event->accept();
}

void CObjectThumbnailListCtrl::selectionChanged(const QItemSelection& selected,
                                                const QItemSelection& deselected) {
    QListWidget::selectionChanged(selected, deselected);
    const QModelIndexList rows = selectedIndexes();
    if ((m_flags & kReportClicks) != 0 && rows.size() == 1) m_current = rows.front().row();
    viewport()->update();
}
