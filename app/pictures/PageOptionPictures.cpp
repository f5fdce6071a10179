// The grid dialog's choices: a white square framed in grey, empty for "no grid" and dotted at
// the four grid spacings, each scaled to the square so the denser grids look denser.
#include "Pictures.h"

namespace KavelPictures {
namespace page_option_pictures {
namespace {

template <int Spacing>
void DrawGridChoice(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(area, QColor(255, 255, 255));
    p.setPen(QPen(QColor(176, 176, 176), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(area.adjusted(1, 1, -1, -1));
    if (Spacing <= 0) return;
    // The page is about five times the square's width: one step per spacing at that scale.
    const qreal step = Spacing * area.width() / 1080.0 * 2.5;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 90, 90));
    for (qreal y = step; y < area.height() - 2; y += step)
        for (qreal x = step; x < area.width() - 2; x += step) p.drawEllipse(QPointF(x, y), 2, 2);
}

const Picture kPageOptionPictures[] = {
    {"kavel", "PNG", "646", 201, 201, DrawGridChoice<0>},
    {"kavel", "PNG", "647", 201, 201, DrawGridChoice<36>},
    {"kavel", "PNG", "648", 201, 201, DrawGridChoice<72>},
    {"kavel", "PNG", "649", 201, 201, DrawGridChoice<90>},
    {"kavel", "PNG", "650", 201, 201, DrawGridChoice<126>},
};

const PictureTable kPageOptionTable(kPageOptionPictures);

}  // namespace
}  // namespace page_option_pictures
}  // namespace KavelPictures
