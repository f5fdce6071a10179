// The print preview's pictures: the checked backdrop tile, the page frames of the grid, the
// Print button's nine pieces and icon, the top row's mode and step buttons, and the navigation
// bar's page indicator bar.
#include <QPainterPath>

#include "Pictures.h"

namespace KavelPictures {
namespace print_preview_pictures {
namespace {

// A 28 x 28 grey-blue check: two shades in 14-pixel squares.
void DrawCheckTile(QPainter& p, const QRectF& area) {
    const QColor light(204, 210, 219), dark(190, 197, 208);
    const qreal half = area.width() / 2;
    p.fillRect(area, light);
    p.fillRect(QRectF(area.left(), area.top(), half, half), dark);
    p.fillRect(QRectF(area.left() + half, area.top() + half, half, half), dark);
}

// A white page with a dark edge and a soft shadow along its right and bottom sides.
void DrawPageFrame(QPainter& p, const QRectF& area) {
    p.fillRect(area.adjusted(3, 3, 0, 0), QColor(0, 0, 0, 60));
    const QRectF page = area.adjusted(0, 0, -3, -3);
    p.fillRect(page, Qt::white);
    p.setPen(QColor(80, 80, 80));
    p.drawRect(page.adjusted(0, 0, -1, -1));
}

// The Print button's background pieces: a rounded face in three shades, its left cap, middle
// column and right cap.
enum Piece { kLeft, kMiddle, kRight };
template <int P, int S>
void DrawPrintPiece(QPainter& p, const QRectF& area) {
    static const QColor fills[3] = {QColor(236, 236, 236), QColor(214, 230, 246),
                                    QColor(47, 138, 214)};
    static const QColor frames[3] = {QColor(170, 170, 170), QColor(110, 160, 210),
                                     QColor(30, 100, 170)};
    p.setRenderHint(QPainter::Antialiasing);
    // The face is drawn as if 40 pixels wide, so that each piece shows its part of it.
    QRectF face(area.left(), area.top() + 0.5, 40, area.height() - 1);
    if (P == kMiddle) face.moveLeft(area.left() - 20);
    if (P == kRight) face.moveRight(area.right() - 0.5);
    if (P == kLeft) face.moveLeft(area.left() + 0.5);
    p.setClipRect(area);
    p.setPen(frames[S]);
    p.setBrush(fills[S]);
    p.drawRoundedRect(face, 3, 3);
}

// A printer: the paper on top, the body and the tray line.
void DrawPrintIcon(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(70, 70, 70));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(area.left() + 4.5, area.top() + 1.5, 7, 5));
    p.setBrush(QColor(110, 110, 110));
    p.drawRoundedRect(QRectF(area.left() + 1.5, area.top() + 6.5, 13, 6), 1, 1);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(area.left() + 4.5, area.top() + 10.5, 7, 4));
}

// The top row's buttons (35 x 27): previous and next arrows, one page and the grid, each in the
// disabled, normal, hover and pressed shades.
enum Glyph { kPrev, kNext, kOnePage, kGrid };
template <int G, int S>
void DrawRowButton(QPainter& p, const QRectF& area) {
    static const QColor fills[4] = {QColor(238, 238, 238), QColor(231, 231, 231),
                                    QColor(242, 242, 242), QColor(200, 222, 244)};
    static const QColor inks[4] = {QColor(185, 185, 185), QColor(70, 70, 70), QColor(40, 40, 40),
                                   QColor(30, 80, 150)};
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(176, 176, 176));
    p.setBrush(fills[S]);
    p.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    const QPointF c = area.center();
    p.setPen(QPen(inks[S], 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (G == kPrev || G == kNext) {
        const qreal d = G == kPrev ? 1 : -1;
        p.drawLine(QPointF(c.x() + 3 * d, c.y() - 6), QPointF(c.x() - 3 * d, c.y()));
        p.drawLine(QPointF(c.x() - 3 * d, c.y()), QPointF(c.x() + 3 * d, c.y() + 6));
    } else if (G == kOnePage) {
        p.drawRect(QRectF(c.x() - 5, c.y() - 7, 10, 14));
    } else {
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col)
                p.drawRect(QRectF(c.x() - 7 + col * 8, c.y() - 7 + row * 8, 6, 6));
    }
}

// The navigation bar's page indicator: a light grey bar with a darker lower edge.
void DrawIndicatorBar(QPainter& p, const QRectF& area) {
    p.fillRect(area, QColor(232, 232, 232));
    p.fillRect(QRectF(area.left(), area.bottom() - 3, area.width(), 3), QColor(210, 210, 210));
}

const Picture kPrintPreviewPictures[] = {
    {"kavel", "PNG", "897", 28, 28, DrawCheckTile},
    {"kavel", "PNG", "1518", 212, 153, DrawPageFrame},
    {"kavel", "PNG", "940", 153, 212, DrawPageFrame},
    {"kavel", "PNG", "927", 16, 16, DrawPrintIcon},
    {"kavel", "PNG", "928", 5, 27, DrawPrintPiece<kLeft, 0>},
    {"kavel", "PNG", "929", 1, 27, DrawPrintPiece<kMiddle, 0>},
    {"kavel", "PNG", "930", 5, 27, DrawPrintPiece<kRight, 0>},
    {"kavel", "PNG", "931", 5, 27, DrawPrintPiece<kLeft, 1>},
    {"kavel", "PNG", "932", 1, 27, DrawPrintPiece<kMiddle, 1>},
    {"kavel", "PNG", "933", 5, 27, DrawPrintPiece<kRight, 1>},
    {"kavel", "PNG", "934", 5, 27, DrawPrintPiece<kLeft, 2>},
    {"kavel", "PNG", "935", 1, 27, DrawPrintPiece<kMiddle, 2>},
    {"kavel", "PNG", "936", 5, 27, DrawPrintPiece<kRight, 2>},
    // Disabled, normal, hover, pressed, for page mode, thumbnail mode, previous and next.
    {"kavel", "PNG", "902", 35, 27, DrawRowButton<kOnePage, 0>},
    {"kavel", "PNG", "903", 35, 27, DrawRowButton<kOnePage, 1>},
    {"kavel", "PNG", "904", 35, 27, DrawRowButton<kOnePage, 2>},
    {"kavel", "PNG", "905", 35, 27, DrawRowButton<kOnePage, 3>},
    {"kavel", "PNG", "906", 35, 27, DrawRowButton<kGrid, 0>},
    {"kavel", "PNG", "907", 35, 27, DrawRowButton<kGrid, 1>},
    {"kavel", "PNG", "908", 35, 27, DrawRowButton<kGrid, 2>},
    {"kavel", "PNG", "909", 35, 27, DrawRowButton<kGrid, 3>},
    {"kavel", "PNG", "914", 35, 27, DrawRowButton<kPrev, 0>},
    {"kavel", "PNG", "915", 35, 27, DrawRowButton<kPrev, 1>},
    {"kavel", "PNG", "916", 35, 27, DrawRowButton<kPrev, 2>},
    {"kavel", "PNG", "917", 35, 27, DrawRowButton<kPrev, 3>},
    {"kavel", "PNG", "918", 35, 27, DrawRowButton<kNext, 0>},
    {"kavel", "PNG", "919", 35, 27, DrawRowButton<kNext, 1>},
    {"kavel", "PNG", "920", 35, 27, DrawRowButton<kNext, 2>},
    {"kavel", "PNG", "921", 35, 27, DrawRowButton<kNext, 3>},
    {"kavel", "PNG", "3535", 100, 35, DrawIndicatorBar},
};

const PictureTable kPrintPreviewTable(kPrintPreviewPictures);

}  // namespace
}  // namespace print_preview_pictures
}  // namespace KavelPictures
