// Backgrounds and frames drawn under or over other pictures: the sync toast's band (its ends
// rounded, transparent where the window shows through), the My menu entries' background and the
// page-type chooser's selection frame.
#include "Pictures.h"

namespace KavelPictures {
namespace frame_pictures {
namespace {

const QColor kToastBand(40, 40, 40, 220);

// Part 0 the left end, 1 the middle column, 2 the right end of the 47-pixel band.
template <int Part>
void DrawToastBand(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing, false);
    if (Part == 1) {
        p.fillRect(area, kToastBand);
        return;
    }
    // The end's rounding: a quarter circle of radius 8 at the top and at the bottom corner.
    const qreal cx = Part == 0 ? 8 : 0;
    for (int y = 0; y < 47; ++y) {
        for (int x = 0; x < 8; ++x) {
            const qreal px = x + 0.5;
            const qreal py = y + 0.5;
            const qreal cy = py < 8 ? 8 : py > 39 ? 39 : py;
            const qreal dx = px - cx;
            const qreal dy = py - cy;
            if (dx * dx + dy * dy <= 64) p.fillRect(QRect(x, y, 1, 1), kToastBand);
        }
    }
}

void DrawMenuEntryBackground(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xee, 0xf3, 0xf8));
    p.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

void DrawSelectionFrame(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(0x2f, 0x80, 0xd8), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(area.adjusted(1.5, 1.5, -1.5, -1.5));
}

const Picture kFramePictures[] = {
    {"kavel", "PNG", "1989", 8, 47, DrawToastBand<0>},
    {"kavel", "PNG", "1988", 1, 47, DrawToastBand<1>},
    {"kavel", "PNG", "1990", 8, 47, DrawToastBand<2>},
    {"kavel", "PNG", "1965", 18, 18, DrawMenuEntryBackground},
    {"kavel", "PNG", "831", 126, 166, DrawSelectionFrame},
};

const PictureTable kFrameTable(kFramePictures);

}  // namespace
}  // namespace frame_pictures
}  // namespace KavelPictures
