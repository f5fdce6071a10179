// The Scriblet tool bar's buttons (pen colour, eraser, background, save, save as note), each in
// its normal, pressed and hover form, and the clear-all popup's button face.
#include <QPainterPath>

#include "Pictures.h"

namespace KavelPictures {
namespace scriblet_tool_bar_pictures {
namespace {

enum ScribletGlyph { kPenGlyph, kEraserGlyph, kBackgroundGlyph, kSaveGlyph, kSaveAsNoteGlyph };

const QColor kScribletInk(0x4a, 0x4f, 0x55);

// State 0 normal, 1 pressed, 2 hover: the pressed and hover forms lie on a rounded back.
void DrawScribletBack(QPainter& p, const QRectF& area, int state) {
    if (state == 0) return;
    p.setPen(state == 1 ? QColor(0x7a, 0x86, 0x90) : QColor(0xa8, 0xb4, 0xbe));
    p.setBrush(state == 1 ? QColor(0, 0, 0, 50) : QColor(255, 255, 255, 120));
    p.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

void DrawScribletGlyph(QPainter& p, ScribletGlyph glyph) {
    p.setPen(QPen(kScribletInk, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
        case kPenGlyph: {
            // A pen lying from top right to bottom left; the button draws its colour bar below.
            QPainterPath pen;
            pen.moveTo(12.5, 1.5);
            pen.lineTo(15, 4);
            pen.lineTo(6.5, 12.5);
            pen.lineTo(3, 13);
            pen.lineTo(3.5, 9.5);
            pen.closeSubpath();
            p.drawPath(pen);
            p.drawLine(QPointF(11, 3), QPointF(13.5, 5.5));
            break;
        }
        case kEraserGlyph: {
            QPainterPath block;
            block.moveTo(10.5, 2.5);
            block.lineTo(16, 8);
            block.lineTo(9.5, 14.5);
            block.lineTo(5, 14.5);
            block.lineTo(2, 11.5);
            block.closeSubpath();
            p.setBrush(QColor(0xf2, 0xc4, 0xc4));
            p.drawPath(block);
            p.drawLine(QPointF(6.5, 6.5), QPointF(12, 12));
            p.drawLine(QPointF(9.5, 14.5), QPointF(16, 14.5));
            break;
        }
        case kBackgroundGlyph: {
            // A page with a coloured corner: the memo's theme.
            p.setBrush(QColor(0xd6, 0xe6, 0xf5));
            p.drawRect(QRectF(3.5, 2.5, 11, 13));
            QPainterPath corner;
            corner.moveTo(8.5, 15.5);
            corner.lineTo(14.5, 15.5);
            corner.lineTo(14.5, 9.5);
            corner.closeSubpath();
            p.setBrush(QColor(0xf0, 0xb4, 0x50));
            p.drawPath(corner);
            break;
        }
        case kSaveGlyph:
            p.drawRect(QRectF(2.5, 2.5, 13, 13));
            p.drawRect(QRectF(5.5, 2.5, 7, 4));
            p.drawRect(QRectF(5, 10.5, 8, 5));
            break;
        case kSaveAsNoteGlyph: {
            // A note with its binding and an arrow into it.
            p.drawRect(QRectF(5.5, 2.5, 10, 13));
            for (qreal y : {5.0, 8.0, 11.0}) p.drawLine(QPointF(4, y), QPointF(7, y));
            p.drawLine(QPointF(1.5, 9), QPointF(12, 9));
            p.drawLine(QPointF(12, 9), QPointF(9.5, 6.5));
            p.drawLine(QPointF(12, 9), QPointF(9.5, 11.5));
            break;
        }
    }
}

template <ScribletGlyph G, int State>
void DrawScribletButton(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    DrawScribletBack(p, area, State);
    DrawScribletGlyph(p, G);
}

// The clear-all button's face: a light rounded panel (the button writes "Clear all" on it).
template <int State>
void DrawClearAllFace(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    static const QColor fills[3] = {QColor(0xfa, 0xfa, 0xfa), QColor(0xd8, 0xdc, 0xe0),
                                    QColor(0xee, 0xf2, 0xf6)};
    p.setPen(QColor(0x98, 0xa2, 0xa9));
    p.setBrush(fills[State]);
    p.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

const Picture kScribletToolBarPictures[] = {
    {"kavel", "PNG", "3770", 18, 18, DrawScribletButton<kPenGlyph, 0>},
    {"kavel", "PNG", "3780", 18, 18, DrawScribletButton<kPenGlyph, 1>},
    {"kavel", "PNG", "3776", 18, 18, DrawScribletButton<kPenGlyph, 2>},
    {"kavel", "PNG", "3886", 18, 18, DrawScribletButton<kEraserGlyph, 0>},
    {"kavel", "PNG", "3888", 18, 18, DrawScribletButton<kEraserGlyph, 1>},
    {"kavel", "PNG", "3887", 18, 18, DrawScribletButton<kEraserGlyph, 2>},
    {"kavel", "PNG", "3772", 18, 18, DrawScribletButton<kBackgroundGlyph, 0>},
    {"kavel", "PNG", "3781", 18, 18, DrawScribletButton<kBackgroundGlyph, 1>},
    {"kavel", "PNG", "3777", 18, 18, DrawScribletButton<kBackgroundGlyph, 2>},
    {"kavel", "PNG", "3768", 18, 18, DrawScribletButton<kSaveGlyph, 0>},
    {"kavel", "PNG", "3778", 18, 18, DrawScribletButton<kSaveGlyph, 1>},
    {"kavel", "PNG", "3774", 18, 18, DrawScribletButton<kSaveGlyph, 2>},
    {"kavel", "PNG", "3769", 18, 18, DrawScribletButton<kSaveAsNoteGlyph, 0>},
    {"kavel", "PNG", "3779", 18, 18, DrawScribletButton<kSaveAsNoteGlyph, 1>},
    {"kavel", "PNG", "3775", 18, 18, DrawScribletButton<kSaveAsNoteGlyph, 2>},
    {"kavel", "PNG", "3810", 63, 19, DrawClearAllFace<0>},
    {"kavel", "PNG", "3812", 63, 19, DrawClearAllFace<1>},
    {"kavel", "PNG", "3811", 63, 19, DrawClearAllFace<2>},
};

const PictureTable kScribletToolBarTable(kScribletToolBarPictures);

}  // namespace
}  // namespace scriblet_tool_bar_pictures
}  // namespace KavelPictures
