// The object dialogs' label.

#include "Object/ObjectStaticEx.h"

#include <QColor>
#include <QFont>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <Qt>

namespace {

// Values outside the enumeration fall back to left here and to top in Vertical.
Qt::Alignment Horizontal(int alignment) {
    switch (alignment) {
        case CObjectStaticEx::kCentre:
            return Qt::AlignHCenter;
        case CObjectStaticEx::kFar:
            return Qt::AlignRight;
        default:
            return Qt::AlignLeft;
    }
}

Qt::Alignment Vertical(int alignment) {
    switch (alignment) {
        case CObjectStaticEx::kCentre:
            return Qt::AlignVCenter;
        case CObjectStaticEx::kFar:
            return Qt::AlignBottom;
        default:
            return Qt::AlignTop;
    }
}

}  // namespace

CObjectStaticEx::CObjectStaticEx(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the widget before painting, so paintEvent has to cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

bool CObjectStaticEx::Create(const QRect& rect, QWidget* parent, int id) {
    m_nId = id;
    // The parent comes first because the rectangle is in its coordinates. setParent also hides the
    // widget, which is why show() follows.
    setParent(parent);
    setGeometry(rect);
    show();
    return true;
}

void CObjectStaticEx::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(m_style.background));
    if (m_style.border) {
        QPainterPath outline;
        // The half-pixel inset centres the one-pixel pen on the outermost pixels: at width 100 the
        // vertical edges lie at 0.5 and 99.5, inside the widget.
        outline.addRect(QRectF(0.5, 0.5, width() - 1, height() - 1));
        painter.setPen(QPen(QColor::fromRgba(m_style.borderColour), 1));
        painter.drawPath(outline);
    }
    if (m_text.isEmpty()) return;
    QFont font(m_style.face);
    // Qt does not accept a pixel size of zero or less, so 1 is the floor.
    font.setPixelSize(m_style.size > 0 ? m_style.size : 1);
    font.setBold((m_style.fontStyle & kBold) != 0);
    font.setItalic((m_style.fontStyle & kItalic) != 0);
    font.setUnderline((m_style.fontStyle & kUnderline) != 0);
    font.setStrikeOut((m_style.fontStyle & kStrikeout) != 0);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(m_style.textColour));
    painter.drawText(rect(), Horizontal(m_style.alignment) | Vertical(m_style.lineAlignment),
                     m_text);
}
