// The note window's sketch-recording bar: its title strip, the record, play, stop and delete
// buttons in their four looks, and the close box.
#include <QLinearGradient>
#include <QPainterPath>

#include "Pictures.h"

namespace KavelPictures {
namespace record_bar_pictures {
namespace {

// Looks of a button: 0 normal, 1 hover, 2 pressed, 3 disabled.
QColor FaceFill(int look) {
    // The disabled entry equals the normal one, so a disabled button is told apart by its grey
    // glyph alone. The look indexes the array unchecked and must lie in 0 to 3.
    static const QColor fills[4] = {QColor(246, 246, 246), QColor(233, 240, 248),
                                    QColor(208, 222, 240), QColor(246, 246, 246)};
    return fills[look];
}
// Look 3 drops the glyph's own colour for one common grey; hover and pressed keep it and differ in
// the face only.
QColor GlyphColour(int look, const QColor& colour) {
    return look == 3 ? QColor(190, 190, 190) : colour;
}

enum Glyph { kRecord, kPlay, kStop, kDelete };

// Glyph and look are template arguments, so that each pair becomes a function taking just the
// painter and the area, as the table's last column needs.
template <int G, int Look>
void DrawButton(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(area, FaceFill(Look));
    p.setPen(QColor(214, 217, 220));
    // Half a pixel in from the right edge puts the thin line on the middle of the last column: at
    // width 33 it runs at x 32.5, from y 3 to 31.
    p.drawLine(QPointF(area.right() - 0.5, 3), QPointF(area.right() - 0.5, area.bottom() - 3));
    const QPointF c = area.center();
    p.setPen(Qt::NoPen);
    switch (G) {
        case kRecord:
            p.setBrush(GlyphColour(Look, QColor(214, 48, 49)));
            p.drawEllipse(c, 7, 7);
            break;
        case kPlay: {
            QPainterPath triangle;
            // The corners' x offsets average -1, so the triangle looks centred although its box
            // reaches further right (7) than left (5).
            triangle.moveTo(c + QPointF(-5, -7));
            triangle.lineTo(c + QPointF(7, 0));
            triangle.lineTo(c + QPointF(-5, 7));
            triangle.closeSubpath();
            p.setBrush(GlyphColour(Look, QColor(60, 140, 70)));
            p.drawPath(triangle);
            break;
        }
        case kStop:
            p.setBrush(GlyphColour(Look, QColor(70, 70, 70)));
            p.drawRect(QRectF(c.x() - 6, c.y() - 6, 12, 12));
            break;
        case kDelete: {
            const QColor ink = GlyphColour(Look, QColor(90, 90, 90));
            p.setBrush(ink);
            p.drawRect(QRectF(c.x() - 7, c.y() - 8, 14, 2));
            p.drawRect(QRectF(c.x() - 2, c.y() - 10, 4, 2));
            // The body must stay hollow: filled with the same ink, it would swallow the line drawn
            // down its middle.
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(ink, 1.5));
            p.drawRect(QRectF(c.x() - 5, c.y() - 5, 10, 13));
            p.drawLine(QPointF(c.x(), c.y() - 3), QPointF(c.x(), c.y() + 6));
            break;
        }
    }
}

// The title strip: a light grey band with a grip of dots in its middle.
void DrawTitleStrip(QPainter& p, const QRectF& area) {
    QLinearGradient band(area.topLeft(), area.bottomLeft());
    band.setColorAt(0, QColor(236, 238, 240));
    band.setColorAt(1, QColor(222, 225, 228));
    p.fillRect(area, band);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(160, 164, 168));
    // The dots start at x 40, 45, 50 and 55 and end at 57, centred on 48.5, the middle of the
    // 99-pixel strip. The fixed numbers suit only that size.
    for (int i = 0; i < 4; ++i) p.drawRect(QRectF(40 + i * 5, 10, 2, 2));
}

// The close box: a cross, darker when hovered or pressed.
template <int Look>
void DrawCloseBox(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(area, QColor(225, 228, 230));
    static const QColor inks[3] = {QColor(120, 120, 120), QColor(60, 60, 60), QColor(20, 20, 20)};
    p.setPen(QPen(inks[Look], 1.4));
    // The cross is placed from 0, not from the area's corner, so the area must start at the
    // origin. At 10 x 10 it runs from 2 to 8.
    p.drawLine(QPointF(2, 2), QPointF(area.width() - 2, area.height() - 2));
    p.drawLine(QPointF(area.width() - 2, 2), QPointF(2, area.height() - 2));
}

const Picture kRecordBarPictures[] = {
    {"kavel", "PNG", "1806", 33, 34, DrawButton<kRecord, 0>},
    {"kavel", "PNG", "1807", 33, 34, DrawButton<kRecord, 1>},
    {"kavel", "PNG", "1808", 33, 34, DrawButton<kRecord, 2>},
    {"kavel", "PNG", "1809", 33, 34, DrawButton<kRecord, 3>},
    {"kavel", "PNG", "1810", 33, 34, DrawButton<kPlay, 0>},
    {"kavel", "PNG", "1811", 33, 34, DrawButton<kPlay, 1>},
    {"kavel", "PNG", "1812", 33, 34, DrawButton<kPlay, 2>},
    {"kavel", "PNG", "1799", 33, 34, DrawButton<kPlay, 3>},
    {"kavel", "PNG", "1527", 33, 34, DrawButton<kStop, 0>},
    {"kavel", "PNG", "1528", 33, 34, DrawButton<kStop, 1>},
    {"kavel", "PNG", "1529", 33, 34, DrawButton<kStop, 2>},
    {"kavel", "PNG", "1677", 33, 34, DrawButton<kDelete, 0>},
    {"kavel", "PNG", "1678", 33, 34, DrawButton<kDelete, 1>},
    {"kavel", "PNG", "1679", 33, 34, DrawButton<kDelete, 2>},
    {"kavel", "PNG", "1680", 33, 34, DrawButton<kDelete, 3>},
    {"kavel", "PNG", "3678", 99, 22, DrawTitleStrip},
    {"kavel", "PNG", "3679", 10, 10, DrawCloseBox<0>},
    {"kavel", "PNG", "3680", 10, 10, DrawCloseBox<1>},
    {"kavel", "PNG", "3681", 10, 10, DrawCloseBox<2>},
};

// Built during static initialisation, after the array above it, which must therefore stay first.
const PictureTable kRecordBarTable(kRecordBarPictures);

}  // namespace
}  // namespace record_bar_pictures
}  // namespace KavelPictures
