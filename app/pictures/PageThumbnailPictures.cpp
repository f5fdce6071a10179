// The page thumbnails and the page bookmark dialog: the tiles' frames and placeholders, the add
// tile's plus, the colour swatch's gloss and the veil over the disabled bookmark controls (the
// strip's background, 897, is the print preview's check tile).
#include <QLinearGradient>

#include "Pictures.h"

namespace KavelPictures {
namespace page_thumbnail_pictures {
namespace {

// A tile's frame: a light grey shadowed border around a white page.
void DrawTileFrame(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(area.adjusted(2, 2, 0, 0), QColor(0, 0, 0, 40));
    p.fillRect(area.adjusted(0, 0, -2, -2), QColor(196, 196, 196));
    p.fillRect(area.adjusted(1, 1, -3, -3), Qt::white);
}

// A page whose picture has not arrived yet: a white page with faint ruled lines.
void DrawPlaceholder(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(area.adjusted(0, 0, -3, -4), QColor(252, 252, 252));
    p.setPen(QColor(225, 225, 225));
    for (qreal y = area.top() + 12; y < area.bottom() - 8; y += 9)
        p.drawLine(QPointF(area.left() + 6, y), QPointF(area.right() - 9, y));
}

// The add tile's plus in a circle.
void DrawAddPage(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(140, 140, 140));
    p.drawEllipse(area.adjusted(1, 1, -1, -1));
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::FlatCap));
    const QPointF c = area.center();
    p.drawLine(QPointF(c.x() - 6, c.y()), QPointF(c.x() + 6, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - 6), QPointF(c.x(), c.y() + 6));
}

// The swatch's gloss: white fading out towards the bottom, so the colour beneath shows.
void DrawSwatchGloss(QPainter& p, const QRectF& area) {
    QLinearGradient gloss(area.topLeft(), area.bottomLeft());
    gloss.setColorAt(0, QColor(255, 255, 255, 90));
    gloss.setColorAt(0.5, QColor(255, 255, 255, 20));
    gloss.setColorAt(1, QColor(0, 0, 0, 30));
    p.fillRect(area, gloss);
}

// The veil: translucent light grey.
void DrawVeil(QPainter& p, const QRectF& area) {
    p.fillRect(area, QColor(240, 240, 240, 190));
}

const Picture kPageThumbnailPictures[] = {
    {"kavel", "PNG", "680", 81, 113, DrawTileFrame},
    {"kavel", "PNG", "1530", 114, 81, DrawTileFrame},
    {"kavel", "PNG", "389", 81, 113, DrawPlaceholder},
    {"kavel", "PNG", "3672", 114, 81, DrawPlaceholder},
    {"kavel", "PNG", "1598", 22, 22, DrawAddPage},
    {"kavel", "PNG", "1746", 30, 30, DrawSwatchGloss},
    {"kavel", "PNG", "1747", 377, 144, DrawVeil},
};

const PictureTable kPageThumbnailTable(kPageThumbnailPictures);

}  // namespace
}  // namespace page_thumbnail_pictures
}  // namespace KavelPictures
