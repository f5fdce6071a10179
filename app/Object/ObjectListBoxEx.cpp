// The object dialogs' list and the delegate that draws its rows.

#include "Object/ObjectListBoxEx.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QFont>
#include <QModelIndex>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QSize>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <Qt>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"

namespace {

// Offsets in pixels from the row's top left corner to its text. The text rectangle loses the same
// amounts in width and height, so its right and bottom edges stay on the row's.
constexpr int kTextLeft = 13;
constexpr int kTextTop = 9;
constexpr int kTextPixels = 12;

class RowDelegate : public QStyledItemDelegate {
public:
    explicit RowDelegate(CObjectListBoxEx* list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return QSize(option.rect.width(), m_list->m_nItemHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QImage& bar = m_list->SelectionPicture();
        if (bar.isNull()) return;
        const QRect r = option.rect;
        // A row 100 pixels wide at 0 covers columns 0 to 99; inner starts at 2 and is 97 wide, so
        // it ends at 98. Two pixels stay free on the left and top, one on the right and bottom.
        const QRect inner(r.left() + 2, r.top() + 2, r.width() - 3, r.height() - 3);
        painter->save();
        painter->fillRect(inner, Qt::white);
        // The picture is scaled to the inner rectangle, so its own size need not match the row.
        if ((option.state & QStyle::State_Selected) != 0) painter->drawImage(inner, bar);
        QFont font(UiLogFont.family());
        font.setPixelSize(kTextPixels);
        painter->setFont(font);
        painter->setPen(QColor::fromRgba(CObjectListBoxEx::kTextColour));
        painter->drawText(QRect(r.left() + kTextLeft, r.top() + kTextTop, r.width() - kTextLeft,
                                r.height() - kTextTop),
                          Qt::AlignLeft | Qt::AlignTop, index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

private:
    CObjectListBoxEx* m_list;
};

}  // namespace

CObjectListBoxEx::CObjectListBoxEx(QWidget* parent) : QListWidget(parent) {
    setFrameShape(QFrame::NoFrame);
    // Holds because sizeHint gives each row the same m_nItemHeight; rows of differing heights
    // would be laid out wrongly with it.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // setItemDelegate takes no ownership; the delegate is deleted with the list because the list
    // is its QObject parent.
    setItemDelegate(new RowDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

CObjectListBoxEx::~CObjectListBoxEx() = default;

bool CObjectListBoxEx::Create(const QRect& rect, QWidget* parent, int id) {
    m_nId = id;
    m_selection = LoadPngResourceImage(kSelectionPicture);
    setVerticalScrollBarPolicy(m_bVScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setParent(parent);
    setGeometry(rect);
    // A change of parent hides a widget, so it has to be shown again.
    show();
    return true;
}

void CObjectListBoxEx::paintEvent(QPaintEvent* event) {
    {
        // This painter's scope must close before the base class opens its own on the viewport. The
        // rows are then painted over the background and border.
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), Qt::white);
        painter.setPen(QPen(QColor::fromRgba(kBorderColour), 1));
        painter.drawRect(QRect(1, 1, viewport()->width() - 2, viewport()->height() - 2));
    }
    QListWidget::paintEvent(event);
}

void CObjectListBoxEx::mousePressEvent(QMouseEvent* event) {
    viewport()->update();
    QListWidget::mousePressEvent(event);
}
