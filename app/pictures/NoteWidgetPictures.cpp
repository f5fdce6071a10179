// The note editor's small widgets: the edit-mode bar's button faces and pen icons, the colour
// spectrum and its marker, and the tag chip's close box.
#include <QLinearGradient>
#include <QPainterPath>

#include "Pictures.h"

namespace KavelPictures {
namespace note_widget_pictures {
namespace {

// A mode button's face: a rounded frame over a fill, with the mode's glyph (pen faces leave the
// lower part to the pen's icon). Shade 0 normal, 1 hover, 2 selected.
enum FaceGlyph { kFacePen, kFaceText, kFaceEraser, kFaceSelection };

template <int Glyph, int Shade>
void DrawModeFace(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    static const QColor fills[3] = {QColor(231, 231, 231), QColor(242, 242, 242),
                                    QColor(200, 222, 244)};
    static const QColor frames[3] = {QColor(176, 176, 176), QColor(150, 150, 150),
                                     QColor(70, 130, 200)};
    const QRectF box = area.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(frames[Shade]);
    p.setBrush(fills[Shade]);
    p.drawRoundedRect(box, 3, 3);
    QPen ink(Shade == 2 ? QColor(30, 80, 150) : QColor(70, 70, 70), 1.5);
    p.setPen(ink);
    p.setBrush(Qt::NoBrush);
    const qreal cx = area.center().x();
    switch (Glyph) {
        case kFacePen: {
            QPainterPath nib;
            nib.moveTo(8, 10);
            nib.lineTo(18, 4);
            nib.lineTo(21, 7);
            nib.lineTo(11, 13);
            nib.closeSubpath();
            p.drawPath(nib);
            break;
        }
        case kFaceText:
            p.drawLine(QPointF(cx - 6, 7), QPointF(cx + 6, 7));
            p.drawLine(QPointF(cx, 7), QPointF(cx, 20));
            break;
        case kFaceEraser:
            p.drawRoundedRect(QRectF(cx - 7, 9, 14, 9), 2, 2);
            p.drawLine(QPointF(cx - 2, 9), QPointF(cx - 2, 18));
            break;
        case kFaceSelection: {
            QPen dashed = ink;
            dashed.setStyle(Qt::DashLine);
            p.setPen(dashed);
            p.drawRect(QRectF(cx - 7, 7, 14, 13));
            break;
        }
    }
}

// A pen's icon: a stroke in the pen's colour and weight.
template <int R, int G, int B, int Weight>
void DrawPenIcon(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath stroke;
    const qreal mid = area.height() / 2;
    stroke.moveTo(1, mid);
    stroke.cubicTo(area.width() / 3, 0, 2 * area.width() / 3, area.height(), area.width() - 1, mid);
    p.setPen(QPen(QColor(R, G, B), Weight, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(stroke);
}

// The spectrum: hues from left to right, white at the top to full colour in the middle and
// black at the bottom.
void DrawSpectrum(QPainter& p, const QRectF& area) {
    QLinearGradient hues(area.topLeft(), area.topRight());
    for (int i = 0; i <= 6; ++i)
        hues.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 255, 255));
    p.fillRect(area, hues);
    QLinearGradient shade(area.topLeft(), area.bottomLeft());
    shade.setColorAt(0, QColor(255, 255, 255, 255));
    shade.setColorAt(0.5, QColor(255, 255, 255, 0));
    shade.setColorAt(0.5, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 255));
    p.fillRect(area, shade);
}

// The marker: a black ring around a white one, centred at (7, 7).
void DrawMarker(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 2));
    p.drawEllipse(QPointF(7, 7), 5.5, 5.5);
    p.setPen(QPen(Qt::white, 1));
    p.drawEllipse(QPointF(7, 7), 3.5, 3.5);
}

// The tag chip's close box: a grey cross.
void DrawCloseBox(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(area, QColor(120, 120, 120));
    p.setPen(QPen(Qt::white, 1.3));
    p.drawLine(QPointF(2, 2), QPointF(7, 7));
    p.drawLine(QPointF(7, 2), QPointF(2, 7));
}

const Picture kNoteWidgetPictures[] = {
    {"kavel", "PNG", "3624", 36, 27, DrawModeFace<kFaceText, 0>},
    {"kavel", "PNG", "3625", 36, 27, DrawModeFace<kFaceText, 1>},
    {"kavel", "PNG", "3626", 36, 27, DrawModeFace<kFaceText, 2>},
    {"kavel", "PNG", "3622", 36, 27, DrawModeFace<kFaceEraser, 0>},
    {"kavel", "PNG", "3623", 36, 27, DrawModeFace<kFaceEraser, 1>},
    {"kavel", "PNG", "3621", 36, 27, DrawModeFace<kFaceEraser, 2>},
    {"kavel", "PNG", "3627", 36, 27, DrawModeFace<kFaceSelection, 0>},
    {"kavel", "PNG", "3628", 36, 27, DrawModeFace<kFaceSelection, 1>},
    {"kavel", "PNG", "3629", 36, 27, DrawModeFace<kFaceSelection, 2>},
    {"kavel", "PNG", "3686", 60, 27, DrawModeFace<kFacePen, 0>},
    {"kavel", "PNG", "3687", 60, 27, DrawModeFace<kFacePen, 1>},
    {"kavel", "PNG", "3688", 60, 27, DrawModeFace<kFacePen, 2>},
    {"kavel", "PNG", "3689", 60, 27, DrawModeFace<kFacePen, 0>},
    {"kavel", "PNG", "3690", 60, 27, DrawModeFace<kFacePen, 1>},
    {"kavel", "PNG", "3691", 60, 27, DrawModeFace<kFacePen, 2>},
    {"kavel", "PNG", "3692", 60, 27, DrawModeFace<kFacePen, 0>},
    {"kavel", "PNG", "3693", 60, 27, DrawModeFace<kFacePen, 1>},
    {"kavel", "PNG", "3694", 60, 27, DrawModeFace<kFacePen, 2>},
    {"kavel", "PNG", "3695", 60, 27, DrawModeFace<kFacePen, 0>},
    {"kavel", "PNG", "3696", 60, 27, DrawModeFace<kFacePen, 1>},
    {"kavel", "PNG", "3697", 60, 27, DrawModeFace<kFacePen, 2>},
    {"kavel", "PNG", "3698", 60, 27, DrawModeFace<kFacePen, 0>},
    {"kavel", "PNG", "3699", 60, 27, DrawModeFace<kFacePen, 1>},
    {"kavel", "PNG", "3700", 60, 27, DrawModeFace<kFacePen, 2>},
    {"kavel", "PNG", "3701", 60, 27, DrawModeFace<kFacePen, 0>},
    {"kavel", "PNG", "3702", 60, 27, DrawModeFace<kFacePen, 1>},
    {"kavel", "PNG", "3703", 60, 27, DrawModeFace<kFacePen, 2>},
    {"kavel", "PNG", "3852", 60, 27, DrawModeFace<kFacePen, 0>},
    {"kavel", "PNG", "3851", 60, 27, DrawModeFace<kFacePen, 1>},
    {"kavel", "PNG", "3849", 60, 27, DrawModeFace<kFacePen, 2>},
    {"kavel", "PNG", "3853", 60, 27, DrawModeFace<kFacePen, 0>},
    {"kavel", "PNG", "3850", 60, 27, DrawModeFace<kFacePen, 1>},
    {"kavel", "PNG", "3848", 60, 27, DrawModeFace<kFacePen, 2>},
    // Pen icons: the fountain and oblique pens wider, drawn at (4, 13); the others at (6, 15).
    {"kavel", "PNG", "3861", 44, 9, DrawPenIcon<20, 20, 20, 2>},
    {"kavel", "PNG", "3860", 44, 9, DrawPenIcon<40, 40, 120, 3>},
    {"kavel", "PNG", "1803", 40, 7, DrawPenIcon<10, 10, 60, 2>},
    {"kavel", "PNG", "1800", 40, 7, DrawPenIcon<110, 110, 110, 1>},
    {"kavel", "PNG", "1804", 40, 7, DrawPenIcon<240, 200, 0, 5>},
    {"kavel", "PNG", "1801", 40, 7, DrawPenIcon<0, 0, 0, 4>},
    {"kavel", "PNG", "1805", 40, 7, DrawPenIcon<200, 40, 160, 3>},
    {"kavel", "PNG", "1802", 40, 7, DrawPenIcon<150, 60, 20, 5>},
    {"kavel", "PNG", "858", 186, 46, DrawSpectrum},
    {"kavel", "PNG", "859", 14, 15, DrawMarker},
    {"kavel", "PNG", "1562", 9, 9, DrawCloseBox},
};

const PictureTable kNoteWidgetTable(kNoteWidgetPictures);

}  // namespace
}  // namespace note_widget_pictures
}  // namespace KavelPictures
