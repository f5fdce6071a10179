#include "ToolBar/MyMenuRightListCtrl.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "ToolBar/MyMenuCatalogue.h"

namespace {

// Separator rows: a one-pixel black line from the label's left edge to 10 pixels before its
// right edge, at the row's vertical middle, and nothing else.
class SeparatorRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.data(CMyMenuLeftListCtrl::ItemIndexRole).toInt() != MyMenuCatalogue::kSeparator) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QRect r = option.rect;
        const int left = r.left() + option.decorationSize.width() + 6;
        const int y = r.top() + r.height() / 2;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(Qt::black, 1));
        painter->drawLine(left, y, r.right() + 1 - 10, y);
        painter->restore();
    }
};

}  // namespace

CMyMenuRightListCtrl::CMyMenuRightListCtrl(QWidget* parent) : CMyMenuLeftListCtrl(parent) {
    setItemDelegate(new SeparatorRowDelegate(this));
}

void CMyMenuRightListCtrl::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && SelectedRow() >= 0) {
        // Posted: the buttons follow the selection the key is about to move.
        QMetaObject::invokeMethod(this, &CMyMenuLeftListCtrl::rowSelected, Qt::QueuedConnection);
    }
    CMyMenuLeftListCtrl::keyPressEvent(event);
}
