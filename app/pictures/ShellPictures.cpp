// The shell's pictures: the MDI tabs' caps and strips, the active tab's close icons, the pane
// caption pins, the add-tab button and the crop frame's corners (drawn on pure red, their
// transparent colour).
#include "Pictures.h"

namespace KavelPictures {
namespace shell_pictures {
namespace {

// Tab pieces, 29 high: Part 0 the left cap (a border on its left and top, the outer corner pixel
// left out), 1 the middle strip (a border on top).
template <int Part, int R, int G, int B>
void DrawTabPiece(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing, false);
    const int w = static_cast<int>(area.width());
    const int h = static_cast<int>(area.height());
    const QColor border(160, 172, 184);
    p.fillRect(QRect(0, 1, w, h - 1), QColor(R, G, B));
    if (Part == 0) {
        p.fillRect(QRect(1, 0, w - 1, 1), border);
        p.fillRect(QRect(0, 1, 1, h - 1), border);
    } else {
        p.fillRect(QRect(0, 0, w, 1), border);
    }
}

// The active tab's close cross, 10 x 10, on a disc while highlighted.
template <int Shade, int Disc>
void DrawTabClose(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing, true);
    if (Disc) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(Disc, Disc + 20 > 255 ? 255 : Disc + 20, 255));
        p.drawEllipse(QRectF(0, 0, 10, 10));
    }
    p.setPen(QPen(QColor(Shade, Shade, Shade), 1.5));
    p.drawLine(QPointF(2.5, 2.5), QPointF(7.5, 7.5));
    p.drawLine(QPointF(7.5, 2.5), QPointF(2.5, 7.5));
}

// The caption pins, 19 x 19: Vertical 0 the pin lying (the pane docked), 1 standing (auto-hide).
template <int Vertical, int Back, int Ink>
void DrawPin(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing, false);
    if (Back) p.fillRect(QRect(1, 1, 17, 17), QColor(Back, Back + 12 > 255 ? 255 : Back + 12, 255));
    const QColor ink(Ink, Ink, Ink);
    if (Vertical) {
        p.fillRect(QRect(7, 3, 5, 1), ink);
        p.fillRect(QRect(7, 3, 1, 7), ink);
        p.fillRect(QRect(11, 3, 1, 7), ink);
        p.fillRect(QRect(5, 10, 9, 1), ink);
        p.fillRect(QRect(9, 11, 1, 5), ink);
    } else {
        p.fillRect(QRect(3, 7, 1, 5), ink);
        p.fillRect(QRect(3, 7, 7, 1), ink);
        p.fillRect(QRect(3, 11, 7, 1), ink);
        p.fillRect(QRect(10, 5, 1, 9), ink);
        p.fillRect(QRect(11, 9, 5, 1), ink);
    }
}

// The add-tab button, 35 x 29: a plus on a tab-like background.
template <int R, int G, int B>
void DrawAddTab(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(2, 3, 31, 25), QColor(R, G, B));
    const QColor ink(96, 110, 124);
    p.fillRect(QRect(12, 15, 11, 1), ink);
    p.fillRect(QRect(17, 10, 1, 11), ink);
}

// The crop frame's corners, 21 x 21 on red: an L of two 4-pixel bars along the corner's edges.
template <int Right, int Bottom>
void DrawCropCorner(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(0, 0, 21, 21), QColor(255, 0, 0));
    const QColor blue(0, 153, 255);
    p.fillRect(QRect(0, Bottom ? 17 : 0, 21, 4), blue);
    p.fillRect(QRect(Right ? 17 : 0, 0, 4, 21), blue);
}

const Picture kShellPictures[] = {
    {"kavel", "PNG", "3711", 2, 29, DrawTabPiece<1, 255, 255, 255>},
    {"kavel", "PNG", "3712", 5, 29, DrawTabPiece<0, 255, 255, 255>},
    {"kavel", "PNG", "3713", 2, 29, DrawTabPiece<1, 214, 222, 230>},
    {"kavel", "PNG", "3714", 5, 29, DrawTabPiece<0, 214, 222, 230>},
    {"kavel", "PNG", "3715", 2, 29, DrawTabPiece<1, 232, 240, 247>},
    {"kavel", "PNG", "3716", 5, 29, DrawTabPiece<0, 232, 240, 247>},
    {"kavel", "PNG", "3719", 10, 10, DrawTabClose<120, 0>},
    {"kavel", "PNG", "3720", 10, 10, DrawTabClose<40, 200>},
    {"kavel", "PNG", "3721", 10, 10, DrawTabClose<20, 160>},
    {"kavel", "PNG", "3880", 19, 19, DrawPin<0, 0, 110>},
    {"kavel", "PNG", "3881", 19, 19, DrawPin<0, 214, 60>},
    {"kavel", "PNG", "3882", 19, 19, DrawPin<0, 170, 30>},
    {"kavel", "PNG", "3883", 19, 19, DrawPin<1, 0, 110>},
    {"kavel", "PNG", "3884", 19, 19, DrawPin<1, 214, 60>},
    {"kavel", "PNG", "3885", 19, 19, DrawPin<1, 170, 30>},
    {"kavel", "PNG", "3666", 35, 29, DrawAddTab<214, 222, 230>},
    {"kavel", "PNG", "3667", 35, 29, DrawAddTab<232, 240, 247>},
    {"kavel", "PNG", "3668", 35, 29, DrawAddTab<190, 204, 218>},
    {"kavel", "PNG", "1977", 21, 21, DrawCropCorner<0, 0>},
    {"kavel", "PNG", "1978", 21, 21, DrawCropCorner<1, 0>},
    {"kavel", "PNG", "1979", 21, 21, DrawCropCorner<0, 1>},
    {"kavel", "PNG", "1980", 21, 21, DrawCropCorner<1, 1>},
};

const PictureTable kShellTable(kShellPictures);

}  // namespace
}  // namespace shell_pictures
}  // namespace KavelPictures
