// The note page's marks: the voice tag in its two states, the inserted video's mark and the web
// video's play mark and title band.
#include <QPainterPath>

#include "Pictures.h"

namespace KavelPictures {
namespace note_mark_pictures {
namespace {

// A rounded tile with a speaker, in the tag's colour.
template <int R, int G, int B>
void DrawVoiceTag(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(R, G, B));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 81, 81), 16, 16);
    QPainterPath speaker;
    speaker.moveTo(22, 34);
    speaker.lineTo(32, 34);
    speaker.lineTo(46, 22);
    speaker.lineTo(46, 63);
    speaker.lineTo(32, 51);
    speaker.lineTo(22, 51);
    speaker.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(speaker);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(40, 30, 20, 25), -50 * 16, 100 * 16);
    p.drawArc(QRectF(38, 20, 32, 45), -50 * 16, 100 * 16);
}

// A white play triangle on a round back of the given colour.
template <int R, int G, int B, int A>
void DrawPlayMark(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(R, G, B, A));
    p.drawEllipse(area.adjusted(1, 1, -1, -1));
    const qreal w = area.width();
    const qreal h = area.height();
    const QPointF triangle[3] = {QPointF(w * 0.38, h * 0.28), QPointF(w * 0.74, h * 0.5),
                                 QPointF(w * 0.38, h * 0.72)};
    p.setBrush(Qt::white);
    p.drawPolygon(triangle, 3);
}

// The band under a web video's title: translucent black.
void DrawTitleBand(QPainter& p, const QRectF& area) {
    p.fillRect(area, QColor(0, 0, 0, 160));
}

const Picture kNoteMarkPictures[] = {
    {"kavel", "PNG", "1675", 85, 85, DrawVoiceTag<0xE8, 0x88, 0x18>},
    {"kavel", "PNG", "1676", 85, 85, DrawVoiceTag<0xB0, 0xB0, 0xB0>},
    {"kavel", "PNG", "1929", 40, 40, DrawPlayMark<40, 40, 40, 200>},
    {"kavel", "PNG", "1927", 32, 32, DrawPlayMark<200, 30, 30, 230>},
    {"kavel", "PNG", "1928", 16, 20, DrawTitleBand},
};

const PictureTable kNoteMarkTable(kNoteMarkPictures);

}  // namespace
}  // namespace note_mark_pictures
}  // namespace KavelPictures
