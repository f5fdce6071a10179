// The program's own pictures: note covers' plain page and binding strip, the message boxes'
// icons (pure red is their transparent colour) and the busy spinner's nine frames.
#include <QPainterPath>
#include <cmath>

#include "Pictures.h"

namespace KavelPictures {
namespace kavel_pictures {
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

// One frame of the busy spinner: nine dots on a ring, the brightest one a ninth of a turn
// further on each frame, the others fading behind it.
template <int Frame>
void DrawSpinnerFrame(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF centre = area.center();
    const qreal ring = area.width() * 0.36;
    const qreal dot = area.width() * 0.075;
    for (int i = 0; i < 9; ++i) {
        const qreal angle = (Frame - i) * 40.0 * 3.14159265358979 / 180.0;
        const QPointF at(centre.x() + ring * std::sin(angle), centre.y() - ring * std::cos(angle));
        p.setBrush(QColor(255, 255, 255, 255 - i * 24));
        p.drawEllipse(at, dot, dot);
    }
}

constexpr Picture kKavelPictures[] = {
    {"kavel", "PNG", "1400", 55, 55, DrawSpinnerFrame<0>},
    {"kavel", "PNG", "1401", 55, 55, DrawSpinnerFrame<1>},
    {"kavel", "PNG", "1402", 55, 55, DrawSpinnerFrame<2>},
    {"kavel", "PNG", "1403", 55, 55, DrawSpinnerFrame<3>},
    {"kavel", "PNG", "1404", 55, 55, DrawSpinnerFrame<4>},
    {"kavel", "PNG", "1405", 55, 55, DrawSpinnerFrame<5>},
    {"kavel", "PNG", "1406", 55, 55, DrawSpinnerFrame<6>},
    {"kavel", "PNG", "1407", 55, 55, DrawSpinnerFrame<7>},
    {"kavel", "PNG", "1408", 55, 55, DrawSpinnerFrame<8>},
    {"kavel", "PNG", "1468", 30, 30, DrawInfoIcon},
    {"kavel", "PNG", "1469", 35, 29, DrawWarningIcon},
    {"kavel", "PNG", "3751", 377, 671, DrawPlainPage},
    {"kavel", "PNG", "3915", 352, 528, DrawBindingStrip},
};

const PictureTable kKavelTable(kKavelPictures);

}  // namespace
}  // namespace kavel_pictures
}  // namespace KavelPictures
