// The template list's pictures: the page shadows behind a template's small picture (portrait and
// landscape), the magnifier badge in an item's lower left corner, and the group headers' two
// chevrons, each at its stored size on transparent.
#include <QPainterPath>

#include "Pictures.h"

namespace KavelPictures {
namespace template_pictures {
namespace {

// A white page with a darker lower and right edge, as if lying on the list.
void DrawPageShadow(QPainter& p, const QRectF& a) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRectF(2, 2, a.width() - 2, a.height() - 2), QColor(0, 0, 0, 70));
    p.fillRect(QRectF(0, 0, a.width() - 2, a.height() - 2), Qt::white);
    p.fillRect(QRectF(0, a.height() - 4, a.width() - 2, 2), QColor(120, 120, 120));
}

// A magnifying glass: a ring with a light lens and a handle towards the lower right.
void DrawMagnifier(QPainter& p, const QRectF& a) {
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF lens(2, 2, a.width() * 0.62, a.width() * 0.62);
    p.setPen(QPen(QColor(60, 70, 80), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(lens.center() + QPointF(lens.width() * 0.35, lens.height() * 0.35),
               QPointF(a.width() - 3, a.height() - 3));
    p.setPen(QPen(QColor(60, 70, 80), 2));
    p.setBrush(QColor(220, 235, 250, 220));
    p.drawEllipse(lens);
}

// A 7 x 7 chevron in dark grey: pointing down (open group) or right (collapsed group).
template <int Collapsed>
void DrawChevron(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 70, 70));
    QPainterPath path;
    if (Collapsed) {
        path.moveTo(1, 0);
        path.lineTo(5, 3.5);
        path.lineTo(1, 7);
    } else {
        path.moveTo(0, 1);
        path.lineTo(7, 1);
        path.lineTo(3.5, 5);
    }
    path.closeSubpath();
    p.drawPath(path);
}

const Picture kTemplatePictures[] = {
    {"kavel", "PNG", "810", 98, 137, DrawPageShadow},
    {"kavel", "PNG", "1448", 137, 98, DrawPageShadow},
    {"kavel", "PNG", "871", 24, 23, DrawMagnifier},
    {"kavel", "PNG", "875", 7, 7, DrawChevron<1>},
    {"kavel", "PNG", "879", 7, 7, DrawChevron<0>},
};

const PictureTable kTemplateTable(kTemplatePictures);

}  // namespace
}  // namespace template_pictures
}  // namespace KavelPictures
