#include "ToolBar/MyMenuLeftListCtrl.h"

#include <QMouseEvent>

#include "Common/CommonUtil.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";

}  // namespace

void KeepActiveSelectionColours(QListWidget* list) {
    QPalette palette = list->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    list->setPalette(palette);
}

CMyMenuLeftListCtrl::CMyMenuLeftListCtrl(QWidget* parent) : QListWidget(parent) {
    ORVI_LOG(0, kLogPrefix, "PreSubclassWindow()");
    SetExplorerWindowTheme(this, QStringLiteral("ListView"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(18, 18));
    setUniformItemSizes(true);
    KeepActiveSelectionColours(this);
}

int CMyMenuLeftListCtrl::ItemIndex(int row) const {
    const QListWidgetItem* it = item(row);
    return it ? it->data(ItemIndexRole).toInt() : -1;
}

int CMyMenuLeftListCtrl::SelectedRow() const {
    for (int row = 0; row < count(); ++row)
        if (item(row)->isSelected()) return row;
    return -1;
}

void CMyMenuLeftListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && SelectedRow() >= 0) emit rowSelected();
}

void CMyMenuLeftListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) emit rowMoveRequested();
}
