// The program's own pictures: note covers' plain page and binding strip, the message boxes'
// icons (pure red is their transparent colour).
#include <QPainterPath>

#include "Pictures.h"

namespace KavelPictures {
namespace {

// A plain light-grey page: the cover of a note whose content is not shown.
void DrawPlainPage(QPainter& p, const QRectF& area) {
    p.fillRect(area, QColor(0xd8, 0xd8, 0xd8));
}

// Transparent but for the blue binding strip along the left edge.
void DrawBindingStrip(QPainter& p, const QRectF& area) {
    const qreal strip = area.width() * 0.08;
    p.fillRect(QRectF(area.left(), area.top(), strip, area.height()), QColor(0x2f, 0x5d, 0xa8));
    p.fillRect(QRectF(area.left() + strip, area.top(), 3, area.height()),
               QColor(0x1c, 0x3c, 0x70, 160));
}

// The notice icon: a blue disc with a white "i", on the transparent colour.
void DrawInfoIcon(QPainter& p, const QRectF& area) {
    p.fillRect(area, QColor(255, 0, 0));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2f, 0x7d, 0xe1));
    p.drawEllipse(area.adjusted(1, 1, -1, -1));
    p.setBrush(Qt::white);
    const qreal cx = area.center().x();
    p.drawRect(QRectF(cx - 2, area.top() + 6, 4, 4));
    p.drawRect(QRectF(cx - 2, area.top() + 12, 4, 12));
}

// The question icon: an orange triangle with a white "!", on the transparent colour.
void DrawWarningIcon(QPainter& p, const QRectF& area) {
    p.fillRect(area, QColor(255, 0, 0));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf0, 0x9a, 0x1c));
    QPainterPath triangle;
    triangle.moveTo(area.center().x(), area.top() + 1);
    triangle.lineTo(area.right() - 1, area.bottom() - 1);
    triangle.lineTo(area.left() + 1, area.bottom() - 1);
    triangle.closeSubpath();
    p.drawPath(triangle);
    p.setBrush(Qt::white);
    const qreal cx = area.center().x();
    p.drawRect(QRectF(cx - 2, area.top() + 9, 4, 10));
    p.drawRect(QRectF(cx - 2, area.top() + 21, 4, 4));
}

constexpr Picture kKavelPictures[] = {
    {"kavel", "PNG", "1468", 30, 30, DrawInfoIcon},
    {"kavel", "PNG", "1469", 35, 29, DrawWarningIcon},
    {"kavel", "PNG", "3751", 377, 671, DrawPlainPage},
    {"kavel", "PNG", "3915", 352, 528, DrawBindingStrip},
};

const PictureTable kKavelTable(kKavelPictures);

}  // namespace
}  // namespace KavelPictures
