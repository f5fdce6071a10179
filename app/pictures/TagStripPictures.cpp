// The status bar's tag strip: its tag icon, the expand button and the add button.
#include <QPainterPath>

#include "Pictures.h"

namespace KavelPictures {
namespace tag_strip_pictures {
namespace {

// The tag icon: a label with a punched hole, pointing up.
void DrawTagIcon(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath label;
    label.moveTo(5.5, 0.5);
    label.lineTo(10.5, 5.5);
    label.lineTo(10.5, 15.5);
    label.lineTo(0.5, 15.5);
    label.lineTo(0.5, 5.5);
    label.closeSubpath();
    p.setPen(QPen(QColor(110, 110, 110), 1));
    p.setBrush(QColor(200, 200, 200));
    p.drawPath(label);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(5.5, 5.5), 1.5, 1.5);
}

// A round 16 x 16 button face with a glyph; Shade 0 normal, 1 hover, 2 pressed.
enum Glyph { kGlyphPlus, kGlyphExpand };

template <int G, int Shade>
void DrawRoundButton(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    static const QColor fills[3] = {QColor(231, 231, 231), QColor(245, 245, 245),
                                    QColor(200, 200, 200)};
    p.setPen(QColor(176, 176, 176));
    p.setBrush(fills[Shade]);
    p.drawEllipse(area.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(QPen(QColor(70, 70, 70), 1.6, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = area.center();
    if (G == kGlyphPlus) {
        p.drawLine(QPointF(c.x() - 4, c.y()), QPointF(c.x() + 4, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - 4), QPointF(c.x(), c.y() + 4));
    } else {
        // Two chevrons pointing up: more rows above.
        for (qreal dy : {-2.0, 2.0}) {
            p.drawLine(QPointF(c.x() - 3.5, c.y() + dy + 1.5), QPointF(c.x(), c.y() + dy - 2));
            p.drawLine(QPointF(c.x(), c.y() + dy - 2), QPointF(c.x() + 3.5, c.y() + dy + 1.5));
        }
    }
}

const Picture kTagStripPictures[] = {
    {"kavel", "PNG", "1450", 16, 16, DrawRoundButton<kGlyphExpand, 0>},
    {"kavel", "PNG", "1451", 16, 16, DrawRoundButton<kGlyphExpand, 1>},
    {"kavel", "PNG", "1452", 16, 16, DrawRoundButton<kGlyphExpand, 2>},
    {"kavel", "PNG", "1453", 11, 16, DrawTagIcon},
    {"kavel", "PNG", "1595", 16, 16, DrawRoundButton<kGlyphPlus, 0>},
    {"kavel", "PNG", "1596", 16, 16, DrawRoundButton<kGlyphPlus, 1>},
    {"kavel", "PNG", "1597", 16, 16, DrawRoundButton<kGlyphPlus, 2>},
};

const PictureTable kTagStripTable(kTagStripPictures);

}  // namespace
}  // namespace tag_strip_pictures
}  // namespace KavelPictures
