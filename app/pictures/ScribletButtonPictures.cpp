// The Scriblet window's floating buttons: the close button (normal, hover, pressed) and the
// small pointer shown under a tool bar button's pop-up.
#include "Pictures.h"

namespace KavelPictures {
namespace scriblet_button_pictures {
namespace {

// Shade 0 normal, 1 hover, 2 pressed: a cross on a round back that darkens as it is touched.
template <int Shade>
void DrawScribletClose(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    static const QColor backs[3] = {QColor(0, 0, 0, 0), QColor(0, 0, 0, 40), QColor(0, 0, 0, 80)};
    p.setPen(Qt::NoPen);
    p.setBrush(backs[Shade]);
    p.drawEllipse(area.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 2));
    p.drawLine(QPointF(4, 4), QPointF(area.width() - 4, area.height() - 4));
    p.drawLine(QPointF(area.width() - 4, 4), QPointF(4, area.height() - 4));
}

void DrawScribletArrow(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF tip[3] = {QPointF(area.width() / 2.0, 0), QPointF(area.width(), area.height()),
                            QPointF(0, area.height())};
    p.setBrush(QColor(0xB0, 0xB0, 0xB0));
    p.setPen(Qt::NoPen);
    p.drawPolygon(tip, 3);
}

const Picture kScribletButtonPictures[] = {
    {"kavel", "PNG", "3782", 16, 16, DrawScribletClose<0>},
    {"kavel", "PNG", "3824", 16, 16, DrawScribletClose<1>},
    {"kavel", "PNG", "3825", 16, 16, DrawScribletClose<2>},
    {"kavel", "PNG", "3889", 9, 6, DrawScribletArrow},
};

const PictureTable kScribletButtonTable(kScribletButtonPictures);

}  // namespace
}  // namespace scriblet_button_pictures
}  // namespace KavelPictures
