// The voice memo windows: the play bar's voice button, the play list's transport and tag
// buttons (normal, hover, pressed, disabled) and its row backgrounds.
#include <QPainterPath>

#include "Pictures.h"

namespace KavelPictures {
namespace voice_pictures {
namespace {

// DrawVoiceButton takes the glyph and the shade as template arguments, so each pair becomes its
// own function with the same two parameters, as the picture rows need. A new glyph needs its own
// case in the switch there; without one only the empty button frame is drawn.
enum VoiceGlyph { kVoiceSpeaker, kVoicePlay, kVoicePause, kVoiceStop, kVoiceTag };
// Shade 0 normal, 1 hover, 2 pressed, 3 disabled.
template <int Glyph, int Shade>
void DrawVoiceButton(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    // Shade indexes this array and the two below, so each needs four entries in the order normal,
    // hover, pressed, disabled.
    static const QColor fills[4] = {QColor(250, 250, 250), QColor(232, 243, 250),
                                    QColor(200, 226, 244), QColor(236, 236, 236)};
    static const QColor frames[4] = {QColor(190, 190, 190), QColor(120, 170, 210),
                                     QColor(38, 160, 218), QColor(210, 210, 210)};
    static const QColor inks[4] = {QColor(70, 70, 70), QColor(21, 130, 192), QColor(10, 90, 150),
                                   QColor(180, 180, 180)};
    p.setPen(frames[Shade]);
    p.setBrush(fills[Shade]);
    // The half pixel puts the one-pixel frame on pixel centres. In a 35 by 35 area at the origin
    // it runs from 1.5 to 33.5, which fills pixels 1 and 33 and leaves a clear pixel outside.
    p.drawRoundedRect(area.adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
    // The glyph offsets below are fixed distances from this centre, so a larger area gets a larger
    // frame but the same glyph.
    const QPointF c = area.center();
    // The glyphs are filled without an outline, since a pen would widen them by half its width on
    // each side.
    p.setPen(Qt::NoPen);
    p.setBrush(inks[Shade]);
    switch (Glyph) {
        case kVoiceSpeaker: {
            QPainterPath cone;
            cone.moveTo(c.x() - 8, c.y() - 3);
            cone.lineTo(c.x() - 4, c.y() - 3);
            cone.lineTo(c.x() + 1, c.y() - 8);
            cone.lineTo(c.x() + 1, c.y() + 8);
            cone.lineTo(c.x() - 4, c.y() + 3);
            cone.lineTo(c.x() - 8, c.y() + 3);
            cone.closeSubpath();
            p.drawPath(cone);
            // The sound waves are bare strokes, so the pen turned off above has to come back.
            p.setPen(QPen(inks[Shade], 1.5));
            p.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock:
            // from -50 degrees a span of 100 ends at +50, so both arcs bulge to the right.
            p.drawArc(QRectF(c.x() - 3, c.y() - 5, 10, 10), -50 * 16, 100 * 16);
            p.drawArc(QRectF(c.x() - 5, c.y() - 9, 18, 18), -50 * 16, 100 * 16);
            break;
        }
        case kVoicePlay: {
            QPainterPath triangle;
            triangle.moveTo(c.x() - 5, c.y() - 8);
            triangle.lineTo(c.x() + 8, c.y());
            triangle.lineTo(c.x() - 5, c.y() + 8);
            triangle.closeSubpath();
            p.drawPath(triangle);
            break;
        }
        case kVoicePause:
            p.drawRect(QRectF(c.x() - 6, c.y() - 7, 4, 14));
            p.drawRect(QRectF(c.x() + 2, c.y() - 7, 4, 14));
            break;
        case kVoiceStop:
            p.drawRect(QRectF(c.x() - 6, c.y() - 6, 12, 12));
            break;
        case kVoiceTag: {
            QPainterPath tag;
            tag.moveTo(c.x() - 8, c.y() - 6);
            tag.lineTo(c.x() + 3, c.y() - 6);
            tag.lineTo(c.x() + 8, c.y());
            tag.lineTo(c.x() + 3, c.y() + 6);
            tag.lineTo(c.x() - 8, c.y() + 6);
            tag.closeSubpath();
            p.drawPath(tag);
            // The hole is not cut out but painted over in the button's own fill, so it has to use
            // the same shade as the background.
            p.setBrush(fills[Shade]);
            p.drawEllipse(QPointF(c.x() + 2, c.y()), 1.6, 1.6);
            break;
        }
    }
}

// A row's background: 0 under the pointer, 1 selected or pressed.
template <int Kind>
void DrawVoiceRow(QPainter& p, const QRectF& area) {
    p.fillRect(area, Kind == 0 ? QColor(243, 248, 252) : QColor(220, 236, 248));
    p.setPen(Kind == 0 ? QColor(214, 230, 242) : QColor(150, 196, 228));
    p.drawRect(area.adjusted(0, 0, -1, -1));
}

// The disabled pictures, 1785 to 1788, are numbered apart from their other three shades, so a
// shade cannot be reached by counting on from the normal one. The speaker has no disabled row.
const Picture kVoicePictures[] = {
    {"kavel", "PNG", "789", 35, 35, DrawVoiceButton<kVoiceSpeaker, 0>},
    {"kavel", "PNG", "790", 35, 35, DrawVoiceButton<kVoiceSpeaker, 1>},
    {"kavel", "PNG", "791", 35, 35, DrawVoiceButton<kVoiceSpeaker, 2>},
    {"kavel", "PNG", "1445", 34, 35, DrawVoiceButton<kVoicePlay, 0>},
    {"kavel", "PNG", "1446", 34, 35, DrawVoiceButton<kVoicePlay, 1>},
    {"kavel", "PNG", "1447", 34, 35, DrawVoiceButton<kVoicePlay, 2>},
    {"kavel", "PNG", "1785", 34, 35, DrawVoiceButton<kVoicePlay, 3>},
    {"kavel", "PNG", "994", 34, 35, DrawVoiceButton<kVoicePause, 0>},
    {"kavel", "PNG", "995", 34, 35, DrawVoiceButton<kVoicePause, 1>},
    {"kavel", "PNG", "996", 34, 35, DrawVoiceButton<kVoicePause, 2>},
    {"kavel", "PNG", "1786", 34, 35, DrawVoiceButton<kVoicePause, 3>},
    {"kavel", "PNG", "997", 34, 35, DrawVoiceButton<kVoiceStop, 0>},
    {"kavel", "PNG", "998", 34, 35, DrawVoiceButton<kVoiceStop, 1>},
    {"kavel", "PNG", "999", 34, 35, DrawVoiceButton<kVoiceStop, 2>},
    {"kavel", "PNG", "1787", 34, 35, DrawVoiceButton<kVoiceStop, 3>},
    {"kavel", "PNG", "1767", 34, 35, DrawVoiceButton<kVoiceTag, 0>},
    {"kavel", "PNG", "1768", 34, 35, DrawVoiceButton<kVoiceTag, 1>},
    {"kavel", "PNG", "1769", 34, 35, DrawVoiceButton<kVoiceTag, 2>},
    {"kavel", "PNG", "1788", 34, 35, DrawVoiceButton<kVoiceTag, 3>},
    {"kavel", "PNG", "1000", 442, 66, DrawVoiceRow<0>},
    {"kavel", "PNG", "1001", 442, 66, DrawVoiceRow<1>},
};

const PictureTable kVoiceTable(kVoicePictures);

}  // namespace
}  // namespace voice_pictures
}  // namespace KavelPictures
