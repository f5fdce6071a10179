// The program's own pictures: note covers' plain page and binding strip.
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

constexpr Picture kKavelPictures[] = {
    {"kavel", "PNG", "3751", 377, 671, DrawPlainPage},
    {"kavel", "PNG", "3915", 352, 528, DrawBindingStrip},
};

const PictureTable kKavelTable(kKavelPictures);

}  // namespace
}  // namespace KavelPictures
