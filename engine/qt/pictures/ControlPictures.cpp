// The object controls' handle pictures: the resize handle (66 x 66, drawn scaled at the frame's
// corners and sides) and the rotation handle (23 x 23).
#include "Pictures.h"

namespace KavelPictures {
namespace control_pictures {
namespace {

const QColor kHandleBlue(0x04, 0x8c, 0xff);

// A white disc with a blue ring and a soft shadow below it.
void DrawResizeHandle(QPainter& p, const QRectF& area) {
    const QRectF disc = area.adjusted(9, 9, -9, -9);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(disc.translated(0, 3));
    p.setBrush(Qt::white);
    p.setPen(QPen(kHandleBlue, 6));
    p.drawEllipse(disc);
    p.setPen(Qt::NoPen);
    p.setBrush(kHandleBlue);
    p.drawEllipse(disc.center(), 7, 7);
}

// A blue disc with a white circular arrow.
void DrawRotateHandle(QPainter& p, const QRectF& area) {
    const QRectF disc = area.adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(kHandleBlue);
    p.drawEllipse(disc);
    const QRectF ring = disc.adjusted(5, 5, -5, -5);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(ring, 90 * 16, 270 * 16);
    // The arrow head at the arc's open end.
    const QPointF tip(ring.center().x(), ring.top());
    p.drawLine(tip, tip + QPointF(3, -2.5));
    p.drawLine(tip, tip + QPointF(3, 2.5));
}

constexpr Picture kControlPictures[] = {
    {"orvi", "PNG", "5027", 66, 66, DrawResizeHandle},
    {"orvi", "PNG", "5139", 23, 23, DrawRotateHandle},
};

const PictureTable kControlTable(kControlPictures);

}  // namespace
}  // namespace control_pictures
}  // namespace KavelPictures
