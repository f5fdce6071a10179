// The zoom pad's pictures: the bar background, the move-zone handle, the box's corner handle and
// the bar's buttons (226 x 98, drawn scaled into 113 x 49 buttons).
#include <QLinearGradient>
#include <QPainterPath>

#include "Pictures.h"

namespace KavelPictures {
namespace zoom_pad_pictures {
namespace {

const QColor kIcon(0x50, 0x50, 0x50);
const QColor kIconPressed(0x2f, 0x7d, 0xe1);

QPen IconPen(const QColor& colour, qreal width) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The bar behind the buttons: light grey, darker towards its bottom edge.
void DrawBarBackground(QPainter& p, const QRectF& area) {
    QLinearGradient fill(area.topLeft(), area.bottomLeft());
    fill.setColorAt(0, QColor(0xf6, 0xf6, 0xf6));
    fill.setColorAt(1, QColor(0xd9, 0xd9, 0xd9));
    p.fillRect(area, fill);
    p.fillRect(QRectF(area.left(), area.bottom() - 3, area.width(), 3), QColor(0xa0, 0xa0, 0xa0));
}

// The tab below the pad's box by which the pad is moved: a rounded grey tab with grip lines.
void DrawMoveHandle(QPainter& p, const QRectF& area) {
    const QRectF tab = area.adjusted(2, -12, -2, -2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6e, 0x6e, 0x6e, 230));
    p.drawRoundedRect(tab, 12, 12);
    p.setPen(IconPen(Qt::white, 4));
    for (int i = 0; i < 3; ++i) {
        const qreal y = area.top() + 24 + i * 12;
        p.drawLine(QPointF(area.left() + 16, y), QPointF(area.right() - 16, y));
    }
}

void DrawCornerHandle(QPainter& p, const QRectF& area, bool pressed) {
    const QRectF disc = area.adjusted(3, 3, -3, -3);
    p.setPen(QPen(kIconPressed, 4));
    p.setBrush(pressed ? kIconPressed : QColor(Qt::white));
    p.drawEllipse(disc);
    // A diagonal double arrow: the box grows and shrinks from this corner.
    const QPointF a = disc.center() + QPointF(-10, -10);
    const QPointF b = disc.center() + QPointF(10, 10);
    p.setPen(IconPen(pressed ? QColor(Qt::white) : kIconPressed, 4));
    p.drawLine(a, b);
    p.drawPolyline(QPolygonF({a + QPointF(0, 9), a, a + QPointF(9, 0)}));
    p.drawPolyline(QPolygonF({b - QPointF(0, 9), b, b - QPointF(9, 0)}));
}

void DrawCornerHandleNormal(QPainter& p, const QRectF& area) {
    DrawCornerHandle(p, area, false);
}
void DrawCornerHandlePressed(QPainter& p, const QRectF& area) {
    DrawCornerHandle(p, area, true);
}

void DrawCross(QPainter& p, const QRectF& area) {
    const QPointF c = area.center();
    p.setPen(IconPen(kIcon, 8));
    p.drawLine(c + QPointF(-22, -22), c + QPointF(22, 22));
    p.drawLine(c + QPointF(-22, 22), c + QPointF(22, -22));
}

// The "next line" arrow: down from the upper right, then to the left, ending in a head.
void DrawReturnArrow(QPainter& p, const QRectF& area, const QColor& colour) {
    const QPointF c = area.center();
    QPainterPath line;
    line.moveTo(c + QPointF(30, -26));
    line.lineTo(c + QPointF(30, 14));
    line.lineTo(c + QPointF(-28, 14));
    p.setPen(IconPen(colour, 8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(line);
    p.drawPolyline(QPolygonF({c + QPointF(-12, -2), c + QPointF(-30, 14), c + QPointF(-12, 30)}));
}

void DrawReturn(QPainter& p, const QRectF& area) {
    DrawReturnArrow(p, area, kIcon);
}
void DrawReturnPressed(QPainter& p, const QRectF& area) {
    DrawReturnArrow(p, area, kIconPressed);
}

// A horizontal arrow; direction -1 points left, 1 right.
void DrawArrow(QPainter& p, const QRectF& area, int direction, const QColor& colour) {
    const QPointF c = area.center();
    const qreal d = direction;
    p.setPen(IconPen(colour, 8));
    p.drawLine(c + QPointF(-32 * d, 0), c + QPointF(32 * d, 0));
    p.drawPolyline(
        QPolygonF({c + QPointF(12 * d, -22), c + QPointF(34 * d, 0), c + QPointF(12 * d, 22)}));
}

void DrawLeft(QPainter& p, const QRectF& area) {
    DrawArrow(p, area, -1, kIcon);
}
void DrawLeftPressed(QPainter& p, const QRectF& area) {
    DrawArrow(p, area, -1, kIconPressed);
}
void DrawRight(QPainter& p, const QRectF& area) {
    DrawArrow(p, area, 1, kIcon);
}

// What a pressed button shows behind its picture: a translucent dark rounded pane.
void DrawButtonDown(QPainter& p, const QRectF& area) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 48));
    p.drawRoundedRect(area.adjusted(6, 6, -6, -6), 14, 14);
}

constexpr Picture kZoomPadPictures[] = {
    {"orvi", "PNG", "5140", 1600, 98, DrawBarBackground},
    {"orvi", "PNG", "5141", 63, 69, DrawMoveHandle},
    {"orvi", "PNG", "5142", 51, 51, DrawCornerHandleNormal},
    {"orvi", "PNG", "5143", 51, 51, DrawCornerHandlePressed},
    {"orvi", "PNG", "5202", 226, 98, DrawCross},
    {"orvi", "PNG", "5203", 226, 98, DrawReturn},
    {"orvi", "PNG", "5204", 226, 98, DrawReturnPressed},
    {"orvi", "PNG", "5205", 226, 98, DrawLeft},
    {"orvi", "PNG", "5206", 226, 98, DrawLeftPressed},
    {"orvi", "PNG", "5207", 226, 98, DrawButtonDown},
    {"orvi", "PNG", "5208", 226, 98, DrawRight},
};

const PictureTable kZoomPadTable(kZoomPadPictures);

}  // namespace
}  // namespace zoom_pad_pictures
}  // namespace KavelPictures
