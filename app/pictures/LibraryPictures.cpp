// The library views' pictures: the note list's background, the action bar's bands, separator,
// toggle faces and icons, the path bar's arrow, and the empty-state views' pictures.
#include <QLinearGradient>
#include <QPainterPath>
#include <cmath>

#include "Pictures.h"

namespace KavelPictures {
namespace library_pictures {
namespace {

// The note list's background, 769 x 505: a soft vertical wash.
void DrawListBackground(QPainter& p, const QRectF& area) {
    QLinearGradient wash(0, 0, 0, area.height());
    wash.setColorAt(0, QColor(0xF4, 0xF6, 0xF8));
    wash.setColorAt(1, QColor(0xE3, 0xE8, 0xEC));
    p.fillRect(area, wash);
}

// The action bar's upper band, one column of 36 rows.
void DrawBandTop(QPainter& p, const QRectF& area) {
    QLinearGradient wash(0, 0, 0, area.height());
    wash.setColorAt(0, QColor(0xFA, 0xFA, 0xFA));
    wash.setColorAt(1, QColor(0xF0, 0xF2, 0xF4));
    p.fillRect(area, wash);
}

// The path bar's band, one column of 26 rows with a border at its foot.
void DrawBandPath(QPainter& p, const QRectF& area) {
    p.fillRect(area, QColor(0xEC, 0xEF, 0xF2));
    p.fillRect(QRectF(0, area.height() - 1, area.width(), 1), QColor(0xC4, 0xCB, 0xD2));
}

// The arrow before a path segment, 6 x 7, pointing right.
void DrawPathArrow(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor ink(0x70, 0x78, 0x80);
    for (int x = 0; x < 4; ++x) p.fillRect(QRect(x + 1, x, 1, 7 - 2 * x), ink);
}

// The separator between the label buttons, 2 x 13.
void DrawSeparator(QPainter& p, const QRectF&) {
    p.fillRect(QRect(0, 0, 1, 13), QColor(0xC8, 0xC8, 0xC8));
    p.fillRect(QRect(1, 0, 1, 13), QColor(0xFF, 0xFF, 0xFF));
}

// A toggle face, 27 x 27, in one of three shades (normal, hover, pressed).
template <int Shade>
void DrawToggleFace(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(0, 0, 27, 27), QColor(Shade, Shade, Shade + 6 > 255 ? 255 : Shade + 6));
    p.setPen(QColor(0xB4, 0xBC, 0xC4));
    p.drawRect(QRect(0, 0, 26, 26));
}

// The list set of the toggle: a face with three bars.
template <int Shade>
void DrawListToggle(QPainter& p, const QRectF& area) {
    DrawToggleFace<Shade>(p, area);
    for (int i = 0; i < 3; ++i) p.fillRect(QRect(7, 8 + 5 * i, 13, 2), QColor(0x50, 0x5A, 0x64));
}

// The grid icon of the thumbnail set, 17 x 25: four tiles.
template <int Ink>
void DrawGridIcon(QPainter& p, const QRectF&) {
    const QColor ink(Ink, Ink + 10, Ink + 20);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) p.fillRect(QRect(2 + 7 * col, 6 + 7 * row, 6, 6), ink);
}

// The no-favourites star, 75 x 75.
void DrawNoFavorites(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? 34.0 : 14.0;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(37.5 + radius * std::cos(angle), 39.0 + radius * std::sin(angle));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    p.fillPath(star, QColor(0xF0, 0xF3, 0xF5));
    p.strokePath(star, QPen(QColor(0x9A, 0xA8, 0xB2), 2));
}

// The empty-folder notebook, 135 x 135.
void DrawNoNotes(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0xB0, 0xB8, 0xC0), 2));
    p.setBrush(QColor(0xF7, 0xF8, 0xFA));
    p.drawRoundedRect(QRectF(30, 12, 78, 110), 4, 4);
    p.setPen(QPen(QColor(0xD0, 0xD6, 0xDC), 1));
    for (int i = 0; i < 6; ++i) p.drawLine(QPointF(42, 34 + 14 * i), QPointF(98, 34 + 14 * i));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9A, 0xA8, 0xB2));
    for (int i = 0; i < 5; ++i) p.drawEllipse(QPointF(30, 24 + 20 * i), 3, 3);
}

// The no-tags tag, 44 x 70.
void DrawNoTags(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath tag;
    tag.moveTo(4, 18);
    tag.lineTo(22, 2);
    tag.lineTo(40, 18);
    tag.lineTo(40, 66);
    tag.lineTo(4, 66);
    tag.closeSubpath();
    p.fillPath(tag, QColor(0xF0, 0xF3, 0xF5));
    p.strokePath(tag, QPen(QColor(0x9A, 0xA8, 0xB2), 2));
    p.setPen(QPen(QColor(0x9A, 0xA8, 0xB2), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(22, 20), 4, 4);
}

// The no-results magnifier, 80 x 80.
void DrawNoResults(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0xE8, 0xEC, 0xEF), 6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(34, 34), 22, 22);
    p.setPen(QPen(QColor(0xE8, 0xEC, 0xEF), 9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(51, 51), QPointF(72, 72));
}

// The search box's FIND button, 15 x 23: a magnifier in the given grey.
template <int Grey>
void DrawMagnifier(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(Grey, Grey, Grey), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(6.5, 10.5), 4.2, 4.2);
    p.setPen(QPen(QColor(Grey, Grey, Grey), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9.6, 13.6), QPointF(13, 17));
}

// The FIND button while the box holds text, 15 x 23: a cross on a round grey face.
template <int Grey>
void DrawClear(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(Grey, Grey, Grey));
    p.drawEllipse(QPointF(7.5, 11.5), 6, 6);
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 9), QPointF(10, 14));
    p.drawLine(QPointF(10, 9), QPointF(5, 14));
}

// The search box's Menu button, 21 x 23: a small arrow pointing down.
template <int Grey>
void DrawMenuArrow(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(Grey, Grey, Grey));
    const QPointF arrow[3] = {QPointF(6, 10), QPointF(14, 10), QPointF(10, 15)};
    p.drawPolygon(arrow, 3);
}

// The scope list's tick, 22 x 22.
void DrawTick(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0x3C, 0x78, 0xB4), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF tick[3] = {QPointF(6, 11.5), QPointF(9.5, 15), QPointF(16, 7)};
    p.drawPolyline(tick, 3);
}

// The grouped pages' header arrow, 12 x 12, white: pointing right (collapsed group) or down.
template <int Collapsed>
void DrawHeaderArrow(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const QPointF right[3] = {QPointF(3, 1), QPointF(10, 6), QPointF(3, 11)};
    const QPointF down[3] = {QPointF(1, 3), QPointF(11, 3), QPointF(6, 10)};
    p.drawPolygon(Collapsed ? right : down, 3);
}

const Picture kLibraryPictures[] = {
    {"kavel", "PNG", "572", 769, 505, DrawListBackground},
    {"kavel", "PNG", "937", 1, 36, DrawBandTop},
    {"kavel", "PNG", "3673", 1, 26, DrawBandPath},
    {"kavel", "PNG", "3670", 6, 7, DrawPathArrow},
    {"kavel", "PNG", "3674", 2, 13, DrawSeparator},
    {"kavel", "PNG", "3704", 27, 27, DrawListToggle<0xF4>},
    {"kavel", "PNG", "3705", 27, 27, DrawListToggle<0xE4>},
    {"kavel", "PNG", "3706", 27, 27, DrawListToggle<0xCC>},
    {"kavel", "PNG", "3610", 27, 27, DrawToggleFace<0xF4>},
    {"kavel", "PNG", "3611", 27, 27, DrawToggleFace<0xE4>},
    {"kavel", "PNG", "3612", 27, 27, DrawToggleFace<0xCC>},
    {"kavel", "PNG", "596", 17, 25, DrawGridIcon<0x50>},
    {"kavel", "PNG", "597", 17, 25, DrawGridIcon<0x30>},
    {"kavel", "PNG", "598", 17, 25, DrawGridIcon<0x20>},
    {"kavel", "PNG", "1591", 75, 75, DrawNoFavorites},
    {"kavel", "PNG", "1433", 135, 135, DrawNoNotes},
    {"kavel", "PNG", "681", 44, 70, DrawNoTags},
    {"kavel", "PNG", "1561", 80, 80, DrawNoResults},
    {"kavel", "PNG", "1502", 15, 23, DrawMagnifier<0x80>},
    {"kavel", "PNG", "1503", 15, 23, DrawMagnifier<0x50>},
    {"kavel", "PNG", "1504", 15, 23, DrawMagnifier<0x30>},
    {"kavel", "PNG", "1519", 15, 23, DrawMagnifier<0xC8>},
    {"kavel", "PNG", "1505", 15, 23, DrawClear<0xA8>},
    {"kavel", "PNG", "1506", 15, 23, DrawClear<0x80>},
    {"kavel", "PNG", "1507", 15, 23, DrawClear<0x60>},
    {"kavel", "PNG", "1508", 21, 23, DrawMenuArrow<0x80>},
    {"kavel", "PNG", "1509", 21, 23, DrawMenuArrow<0x50>},
    {"kavel", "PNG", "1510", 21, 23, DrawMenuArrow<0x30>},
    {"kavel", "PNG", "1521", 21, 23, DrawMenuArrow<0xC8>},
    {"kavel", "PNG", "881", 22, 22, DrawTick},
    {"kavel", "PNG", "1436", 12, 12, DrawHeaderArrow<1>},
    {"kavel", "PNG", "1437", 12, 12, DrawHeaderArrow<0>},
};

const PictureTable kLibraryTable(kLibraryPictures);

}  // namespace
}  // namespace library_pictures
}  // namespace KavelPictures
