// One row of the web-video result list.

#include "Object/ObjectYoutubeListItem.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRect>
#include <QString>

#include "Object/ObjectYoutubeList.h"

namespace {

// Paints one result row and turns mouse, focus and key events into the state it is painted from.
// The event handlers set the hover and pressed flags, Render reads them together with the selected
// and keyboard-focus flags and draws the whole row into an image, and paintEvent puts that image
// on the widget. Choosing a row, clearing the keyboard marker and moving by key are handed to the
// list, the row's parent widget.
QImage RowPicture(int id) {
    return QImage(QStringLiteral(":/kavel/PNG/%1.png").arg(id));
}

// The text in its box, on one line, cut with an ellipsis at a word when it does not fit.
void DrawBoxText(QPainter& painter, const QRect& box, const QString& text) {
    const QFontMetrics metrics(painter.font());
    QString shown = text;
    if (metrics.horizontalAdvance(shown) > box.width()) {
        shown = metrics.elidedText(text, Qt::ElideRight, box.width());
        const int blank = shown.lastIndexOf(QLatin1Char(' '));
        // With no blank (-1), or only a leading one (0), the cut inside the word is kept; cutting
        // at index 0 would leave nothing but the ellipsis.
        if (blank > 0) {
            QString atWord = shown.left(blank) + QChar(0x2026);
            if (metrics.horizontalAdvance(atWord) <= box.width()) shown = atWord;
        }
    }
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}

}  // namespace

CObjectYoutubeListItem::CObjectYoutubeListItem(CObjectYoutubeList* list, int id,
                                               const CObjectYoutubeItem& item)
    : QAbstractButton(list), m_list(list), m_nId(id), m_item(item) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    if (!m_item.thumbnailPath.empty())
        m_thumbnail.load(QString::fromStdString(m_item.thumbnailPath));
    connect(this, &QAbstractButton::clicked, this, [this] { m_list->ChooseItem(m_nId); });
}

CObjectYoutubeListItem::~CObjectYoutubeListItem() = default;

QImage CObjectYoutubeListItem::Render() const {
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    if (!m_thumbnail.isNull()) painter.drawImage(QRect(5, 5, 120, 90), m_thumbnail);
    const int state = !isEnabled() ? 3 : (m_bPressed ? 2 : 0);
    int picture = 0;
    // The hover picture wins over the selected one: a selected row shows 1000 while the mouse is
    // over it and goes back to 1001 when it leaves, unless it has the keyboard focus. A pressed
    // row under the mouse fails both halves of this test and shows 1001.
    if ((isEnabled() && !m_bPressed && m_bHover[0]) || (m_bKeyFocus && !m_bHover[1]))
        picture = kHoverPicture;
    else if (state == 2 || m_bSelected)
        picture = kSelectedPicture;
    if (picture != 0) {
        const QImage highlight = RowPicture(picture);
        if (!highlight.isNull())
            painter.drawImage(QRect(0, 0, width() - 1, height() - 1), highlight);
    }
    QFont font(QApplication::font().family());
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(Qt::black);
    DrawBoxText(painter, QRect(130, 8, 288, 20), QString::fromUtf8(m_item.title));
    DrawBoxText(painter, QRect(130, 36, 288, 20),
                QStringLiteral("by ") + QString::fromUtf8(m_item.uploader));
    DrawBoxText(painter, QRect(130, 66, 288, 20),
                QStringLiteral(" | ") + QString::fromUtf8(m_item.updated));
    painter.setPen(QColor(223, 223, 223));
    painter.drawLine(0, height() - 1, width(), height() - 1);
    return image;
}

void CObjectYoutubeListItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
}

void CObjectYoutubeListItem::OnMouseHover() {
    m_list->ClearKeyboardMarker();
    m_bHover[0] = true;
    m_bHover[1] = true;
    update();
}

void CObjectYoutubeListItem::mousePressEvent(QMouseEvent* event) {
    m_bPressed = true;
    QAbstractButton::mousePressEvent(event);
}

void CObjectYoutubeListItem::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared before the base class runs, because QAbstractButton emits clicked from its release
    // handler and ChooseItem would otherwise see the row still pressed.
    m_bPressed = false;
    QAbstractButton::mouseReleaseEvent(event);
}

void CObjectYoutubeListItem::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    OnMouseHover();
}

void CObjectYoutubeListItem::leaveEvent(QEvent* event) {
    m_bHover[0] = false;
    m_bHover[1] = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CObjectYoutubeListItem::keyPressEvent(QKeyEvent* event) {
    if (!m_list->OnRowKey(this, event->key())) QAbstractButton::keyPressEvent(event);
}

bool CObjectYoutubeListItem::focusNextPrevChild(bool next) {
    // Qt offers Tab here before keyPressEvent, so the list has to be asked in this place too.
    // Backward moves, and a Tab the list does not take, follow the normal focus chain.
    if (next && m_list->OnRowKey(this, Qt::Key_Tab)) return true;
    return QAbstractButton::focusNextPrevChild(next);
}
