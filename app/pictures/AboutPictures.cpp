// The About box's pictures: the product logo (a pen stroke on a rounded blue tile) and the
// product name.
#include <QPainterPath>

#include "Pictures.h"

namespace KavelPictures {
namespace about_pictures {
namespace {

void DrawAboutLogo(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient tile(area.topLeft(), area.bottomRight());
    tile.setColorAt(0, QColor(0x3d, 0x8e, 0xd8));
    tile.setColorAt(1, QColor(0x1f, 0x5a, 0xa6));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(area.adjusted(1, 1, -1, -1), 14, 14);
    // The stroke a pen leaves, then the pen's nib at its end.
    QPainterPath stroke;
    stroke.moveTo(14, 50);
    stroke.cubicTo(22, 30, 30, 56, 38, 40);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(stroke);
    QPainterPath nib;
    nib.moveTo(40, 38);
    nib.lineTo(52, 14);
    nib.lineTo(58, 18);
    nib.lineTo(46, 42);
    nib.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(nib);
}

void DrawAboutName(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0x33, 0x33, 0x33));
    p.drawText(area.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Kavel"));
}

const Picture kAboutPictures[] = {
    {"kavel", "PNG", "1464", 69, 69, DrawAboutLogo},
    {"kavel", "PNG", "1465", 193, 40, DrawAboutName},
};

const PictureTable kAboutTable(kAboutPictures);

}  // namespace
}  // namespace about_pictures
}  // namespace KavelPictures
