// The setting windows' pictures: panel bands and edges, the title strip, the close key, the
// seek bar's keys and thumb, the palette's frames, rainbow and spoid keys, the gradation's
// spectrum, marker and tab, the floating picker's grip, the eraser sizes, the selection modes,
// the text style keys, the clear-all button, the preset delete key and the eight pens' icons
// (141 x 141, big and diagonal when selected).
#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainterPath>
#include <algorithm>

#include "Pictures.h"

namespace KavelPictures {
namespace setting_pictures {
namespace {

const QColor kPanel(0xf4, 0xf4, 0xf5);
const QColor kPanelEdge(0xd6, 0xd7, 0xd9);
const QColor kTitle(73, 74, 84);
const QColor kKey(0x56, 0x57, 0x5b);
const QColor kKeyPressed(0x2f, 0x7d, 0xe1);
const QColor kBlue(68, 90, 255);

QPen RoundPen(const QColor& colour, qreal width) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Panels: a light grey face; the left and right pieces add a rounded outer edge.
enum class Piece { kLeft, kMiddle, kRight };

// The looks are template arguments because Picture::draw is a plain function pointer taking just
// painter and area: each instantiation is a function of its own that a table row can name.
template <Piece P>
void DrawPanel(QPainter& p, const QRectF& a) {
    p.fillRect(a, kPanel);
    p.setPen(QPen(kPanelEdge, 1));
    // Half a pixel down puts the one-pixel pen's centre in the middle of the first row; on the
    // boundary, antialiasing would spread the line over two rows.
    p.drawLine(QPointF(a.left(), a.top() + 0.5), QPointF(a.right(), a.top() + 0.5));
    // 7.5 counts from x 0, which equals a.left() since the generator passes areas starting at (0,
    // 0). The right piece mirrors it: a width of 25 gives 17.5, so the lines fill columns 7 and
    // 17.
    if (P == Piece::kLeft) p.drawLine(QPointF(7.5, a.top()), QPointF(7.5, a.bottom()));
    if (P == Piece::kRight)
        p.drawLine(QPointF(a.right() - 7.5, a.top()), QPointF(a.right() - 7.5, a.bottom()));
}

// The title strip: the dark face of the setting windows' tops.
template <Piece P>
void DrawTitle(QPainter& p, const QRectF& a) {
    p.fillRect(a, kTitle);
    p.fillRect(QRectF(a.left(), a.bottom() - 2, a.width(), 2), QColor(0x35, 0x36, 0x3e));
    if (P != Piece::kMiddle) {
        p.setPen(QPen(QColor(0x5c, 0x5d, 0x68), 2));
        const qreal x = P == Piece::kLeft ? a.left() + 1 : a.right() - 1;
        p.drawLine(QPointF(x, a.top()), QPointF(x, a.bottom() - 2));
    }
}

// The close key: a cross, dark on the title colour, light when pressed, blue when hovered.
template <int State>
void DrawCloseKey(QPainter& p, const QRectF& a) {
    // State 1 is a white cross on the title colour, state 2 a pale blue cross on the same face,
    // and state 0 a lighter grey face with a near-white cross.
    const QColor face = State == 0 ? QColor(0x63, 0x64, 0x70) : kTitle;
    const QColor cross = State == 0   ? QColor(0xe6, 0xe6, 0xea)
                         : State == 2 ? QColor(0x8c, 0xb8, 0xff)
                                      : QColor(Qt::white);
    p.fillRect(a, face);
    const QPointF c = a.center();
    p.setPen(RoundPen(cross, 4));
    p.drawLine(c + QPointF(-11, -11), c + QPointF(11, 11));
    p.drawLine(c + QPointF(-11, 11), c + QPointF(11, -11));
}

// The seek bar's minus and plus keys.
template <bool Plus, bool Pressed>
void DrawStepKey(QPainter& p, const QRectF& a) {
    const QRectF face = a.adjusted(2, 2, -2, -2);
    p.setPen(QPen(Pressed ? kKeyPressed : kPanelEdge, 2));
    p.setBrush(Pressed ? QColor(0xe4, 0xee, 0xfd) : QColor(Qt::white));
    p.drawRoundedRect(face, 8, 8);
    const QPointF c = a.center();
    p.setPen(RoundPen(Pressed ? kKeyPressed : kKey, 4));
    p.drawLine(c + QPointF(-10, 0), c + QPointF(10, 0));
    if (Plus) p.drawLine(c + QPointF(0, -10), c + QPointF(0, 10));
}

// The seek bar's thumb: grey, ringed in blue when hovered, dimmed when pressed.
template <int State>
void DrawThumb(QPainter& p, const QRectF& a) {
    // Six pixels are left for what lies outside the disc: the shadow moves it 2 down and the
    // four-pixel ring adds 2 outwards. At 45 pixels the disc is 33 across.
    const QRectF disc = a.adjusted(6, 6, -6, -6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(disc.translated(0, 2));
    // State numbers follow this template alone: 1 is the blue ring and 2 the dimmed face, whereas
    // the close key uses 2 for its blue cross.
    p.setBrush(State == 2 ? QColor(0xb4, 0xb5, 0xba) : QColor(0xf0, 0xf0, 0xf2));
    p.setPen(State == 1 ? QPen(kBlue, 4) : QPen(QColor(0x9a, 0x9b, 0xa0), 2));
    p.drawEllipse(disc);
}

// The palette's swatch frames: transparent inside, so the swatch's colour shows through.
template <bool Selected>
void DrawSwatchFrame(QPainter& p, const QRectF& a) {
    p.setBrush(Qt::NoBrush);
    if (Selected) {
        // The dark pen covers pixels 0 to 4 from the edge and the white one 4 to 6, so the two
        // frames touch without a gap or overlap.
        p.setPen(QPen(QColor(0x20, 0x20, 0x24), 4));
        p.drawRect(a.adjusted(2, 2, -2, -2));
        p.setPen(QPen(Qt::white, 2));
        p.drawRect(a.adjusted(5, 5, -5, -5));
    } else {
        p.setPen(QPen(QColor(0xbe, 0xbf, 0xc4), 2));
        p.drawRect(a.adjusted(1, 1, -1, -1));
    }
}

// The custom colour's key: a rainbow square.
void DrawRainbow(QPainter& p, const QRectF& a) {
    // A conical gradient runs counter-clockwise from its start angle, here 90 degrees at the top.
    // The stops therefore read red, yellow, green, cyan, blue, magenta clockwise, the same order
    // as the spectrum from left to right.
    QConicalGradient hue(a.center(), 90);
    const QColor stops[] = {Qt::red, Qt::magenta, Qt::blue, Qt::cyan, Qt::green, Qt::yellow};
    // Dividing by 6.0 keeps the fractions: 0, 1/6 and so on up to 5/6. The red at 1 closes the
    // circle; without it the last stretch would stay yellow and end in a hard seam.
    for (int i = 0; i < 6; ++i) hue.setColorAt(i / 6.0, stops[i]);
    hue.setColorAt(1, Qt::red);
    p.fillRect(a.adjusted(3, 3, -3, -3), hue);
    p.setPen(QPen(QColor(0xbe, 0xbf, 0xc4), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(a.adjusted(1, 1, -1, -1));
}

// An eyedropper: a slanted tube with a bulb, in the given colour.
void DrawDropper(QPainter& p, const QRectF& a, const QColor& colour) {
    const QPointF c = a.center();
    // The offsets below fit a square of 40, and the shorter side sets the scale: 40 x 40 gives 1,
    // 48 x 43 gives 1.075 and 48 x 48 gives 1.2.
    const qreal s = std::min(a.width(), a.height()) / 40.0;
    p.setPen(RoundPen(colour, 3 * s));
    // y grows downwards, so the tube runs from the lower left to the upper right; the bulb caps
    // its upper end and the small dot its lower one.
    p.drawLine(c + QPointF(-11, 11) * s, c + QPointF(5, -5) * s);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(c + QPointF(9, -9) * s, 6 * s, 6 * s);
    p.drawEllipse(c + QPointF(-12, 12) * s, 2 * s, 2 * s);
}

// State 1 is the key at rest with a grey frame and dropper, state 2 turns both blue, and state 0
// also tints the face.
template <int State>
void DrawSpoidKey(QPainter& p, const QRectF& a) {
    p.fillRect(a, State == 0 ? QColor(0xe4, 0xee, 0xfd) : QColor(Qt::white));
    p.setPen(QPen(State == 1 ? QColor(0xbe, 0xbf, 0xc4) : kKeyPressed, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(a.adjusted(1, 1, -1, -1));
    DrawDropper(p, a, State == 1 ? kKey : kKeyPressed);
}

// A soft grey frame around a swatch, darker at its bottom right.
void DrawShadowFrame(QPainter& p, const QRectF& a) {
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 4; ++i) {
        // Each ring lies one pixel further in and is fainter: the alpha runs 60, 46, 32, 18. A
        // fifth ring would have 4, and a sixth would go negative.
        p.setPen(QPen(QColor(0, 0, 0, 60 - i * 14), 1));
        p.drawRect(a.adjusted(0.5 + i, 0.5 + i, -0.5 - i + 1, -0.5 - i + 1));
    }
}

void DrawDropperIcon(QPainter& p, const QRectF& a) {
    DrawDropper(p, a, kKey);
}

// The gradation's spectrum: hue from left to right, light at the top to dark at the bottom.
void DrawSpectrum(QPainter& p, const QRectF& a) {
    QLinearGradient hue(a.topLeft(), a.topRight());
    const QColor stops[] = {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, Qt::magenta};
    for (int i = 0; i < 6; ++i) hue.setColorAt(i / 6.0, stops[i]);
    hue.setColorAt(1, Qt::red);
    p.fillRect(a, hue);
    // Laid over the hue, this fades from opaque white to nothing, then from nothing to opaque
    // black. Between 0.45 and 0.55 the alpha stays 0, so a band of about 9 rows out of 93 shows
    // the pure hue.
    QLinearGradient light(a.topLeft(), a.bottomLeft());
    light.setColorAt(0, QColor(255, 255, 255, 255));
    light.setColorAt(0.45, QColor(255, 255, 255, 0));
    light.setColorAt(0.55, QColor(0, 0, 0, 0));
    light.setColorAt(1, QColor(0, 0, 0, 255));
    p.fillRect(a, light);
}

// A black outline with a white one inside it, so one of them stands out on a light or a dark
// colour; the middle is left transparent and shows what lies below.
void DrawMarker(QPainter& p, const QRectF& a) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(a.adjusted(2, 2, -2, -2));
    p.setPen(QPen(Qt::white, 2));
    p.drawRect(a.adjusted(4.5, 4.5, -4.5, -4.5));
}

// The small tab under the gradation.
void DrawTab(QPainter& p, const QRectF& a) {
    p.fillRect(a, kPanel);
    QPainterPath tab;
    // Placed 20 pixels below the top and not at the centre: in the 80 x 69 picture the corners are
    // (26, 14), (54, 14) and (40, 28), a triangle pointing down.
    const QPointF c(a.center().x(), a.top() + 20);
    tab.moveTo(c + QPointF(-14, -6));
    tab.lineTo(c + QPointF(14, -6));
    tab.lineTo(c + QPointF(0, 8));
    tab.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xa0, 0xa1, 0xa6));
    p.drawPath(tab);
}

// The floating picker's grip: three columns of dots.
template <int State>
void DrawGrip(QPainter& p, const QRectF& a) {
    p.fillRect(a, State == 0   ? QColor(0xd8, 0xd9, 0xde)
                  : State == 2 ? QColor(0xf8, 0xf8, 0xf9)
                               : QColor(0xe9, 0xe9, 0xec));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8a, 0x8b, 0x90));
    // Two columns at x 11 and 19 and five rows at y 14 to 46 centre the dots on (15, 30), the
    // middle of the 30 x 60 picture; another size would need other offsets.
    for (int col = 0; col < 2; ++col)
        for (int row = 0; row < 5; ++row)
            p.drawEllipse(QPointF(a.left() + 11 + col * 8, a.top() + 14 + row * 8), 1.8, 1.8);
}

void DrawWhitePanel(QPainter& p, const QRectF& a) {
    p.fillRect(a, Qt::white);
    p.setPen(QPen(kPanelEdge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(a.adjusted(0.5, 0.5, -0.5, -0.5));
}

// The eraser sizes: a disc filling the square, blue when highlighted.
template <bool Highlighted>
void DrawEraserSize(QPainter& p, const QRectF& a) {
    p.setPen(Qt::NoPen);
    p.setBrush(Highlighted ? kBlue : QColor(0xb4, 0xb5, 0xba));
    p.drawEllipse(a.adjusted(1, 1, -1, -1));
}

// The divider between two bands.
void DrawDivider(QPainter& p, const QRectF& a) {
    p.fillRect(a, kPanel);
    // With the odd width of 35 the centre is 17.5, so the line fills column 17 exactly; an even
    // width would make it straddle two columns. It leaves 12 pixels free at both ends.
    p.fillRect(QRectF(a.center().x() - 0.5, a.top() + 12, 1, a.height() - 24), kPanelEdge);
}

// The selection modes: a lasso loop or a dashed rectangle over a key.
template <bool Rectangle, bool Highlighted>
void DrawSelectionMode(QPainter& p, const QRectF& a) {
    p.setPen(QPen(Highlighted ? kKeyPressed : kPanelEdge, 2));
    p.setBrush(Highlighted ? QColor(0xe4, 0xee, 0xfd) : QColor(Qt::white));
    p.drawRoundedRect(a.adjusted(1, 1, -1, -1), 10, 10);
    const QColor ink = Highlighted ? kKeyPressed : kKey;
    p.setBrush(Qt::NoBrush);
    if (Rectangle) {
        p.setPen(QPen(ink, 3, Qt::DashLine));
        p.drawRect(QRectF(a.center().x() - 30, a.top() + 10, 60, a.height() - 20));
    } else {
        p.setPen(RoundPen(ink, 3));
        // The loop ends 13 pixels above the bottom, which leaves room for the tail. In the 206 x
        // 48 key the tail starts at (83, 34), where its round cap meets the loop's stroke, and
        // runs down and left to (77, 44).
        p.drawEllipse(QRectF(a.center().x() - 32, a.top() + 9, 64, a.height() - 22));
        p.drawLine(QPointF(a.center().x() - 20, a.bottom() - 14),
                   QPointF(a.center().x() - 26, a.bottom() - 4));
    }
}

// The text style keys: a letter each, drawn with a painter path in the style it stands for.
enum class TextKey { kBold, kItalic, kUnderline, kLeftToRight, kRightToLeft };

template <TextKey K>
void DrawTextKey(QPainter& p, const QRectF& a) {
    p.setPen(QPen(kPanelEdge, 1));
    p.setBrush(Qt::white);
    p.drawRect(a.adjusted(0.5, 0.5, -0.5, -0.5));
    const QPointF c = a.center();
    p.setPen(RoundPen(kKey, K == TextKey::kBold ? 3.5 : 2));
    switch (K) {
        case TextKey::kBold:
        case TextKey::kUnderline:
            // An upright "U" shape, underlined for the underline key.
            p.drawLine(c + QPointF(-5, -6), c + QPointF(-5, 3));
            p.drawLine(c + QPointF(5, -6), c + QPointF(5, 3));
            p.drawLine(c + QPointF(-5, 3), c + QPointF(5, 3));
            if (K == TextKey::kUnderline) p.drawLine(c + QPointF(-7, 7), c + QPointF(7, 7));
            break;
        case TextKey::kItalic:
            p.drawLine(c + QPointF(3, -7), c + QPointF(-3, 7));
            break;
        case TextKey::kLeftToRight:
        case TextKey::kRightToLeft: {
            // d mirrors the arrow about the centre: with 1 it runs from x -12 to a head at 12,
            // with -1 from 12 to a head at -12.
            const qreal d = K == TextKey::kLeftToRight ? 1 : -1;
            p.drawLine(c + QPointF(-12 * d, 0), c + QPointF(12 * d, 0));
            p.drawLine(c + QPointF(12 * d, 0), c + QPointF(6 * d, -5));
            p.drawLine(c + QPointF(12 * d, 0), c + QPointF(6 * d, 5));
            break;
        }
    }
}

// The clear-all button: a rounded key in three pieces per look.
template <Piece P, int State>
void DrawClearAllPiece(QPainter& p, const QRectF& a) {
    const QColor face = State == 0   ? QColor(0xc9, 0xca, 0xd0)
                        : State == 2 ? QColor(0xe8, 0xf0, 0xfe)
                                     : QColor(0xf0, 0xf0, 0xf0);
    const QColor edge = State == 2 ? kKeyPressed : QColor(0xa9, 0xaa, 0xb0);
    QRectF face_rect = a.adjusted(0, 4, 0, -4);
    // In the 20-pixel picture the left piece is stretched to x 40 and the right one back to x -20,
    // so the 12-pixel corners on the inner side fall outside and are clipped. What stays has
    // rounded outer corners and an open side that meets the middle piece.
    if (P == Piece::kLeft) face_rect.adjust(3, 0, 20, 0);
    if (P == Piece::kRight) face_rect.adjust(-20, 0, -3, 0);
    p.save();
    p.setClipRect(a);
    p.setPen(QPen(edge, 2));
    p.setBrush(face);
    if (P == Piece::kMiddle) {
        // The middle has no side edges, so copies can stand next to each other. Its lines lie one
        // pixel inside face_rect, at y 5 and 69 of 74, the same as the rounded pieces' borders,
        // which makes the edge continuous.
        p.fillRect(face_rect, face);
        p.drawLine(face_rect.topLeft() + QPointF(0, 1), face_rect.topRight() + QPointF(0, 1));
        p.drawLine(face_rect.bottomLeft() - QPointF(0, 1), face_rect.bottomRight() - QPointF(0, 1));
    } else {
        p.drawRoundedRect(face_rect.adjusted(1, 1, -1, -1), 12, 12);
    }
    p.restore();
}

// The preset list's delete key: a small cross, red when pressed.
template <bool Pressed>
void DrawDeleteKey(QPainter& p, const QRectF& a) {
    const QPointF c = a.center();
    p.setPen(RoundPen(Pressed ? QColor(0xd9, 0x30, 0x25) : kKey, 2.5));
    p.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
    p.drawLine(c + QPointF(-5, 5), c + QPointF(5, -5));
}

// The pens' icons: a pen body along the diagonal with the pen's own tip and colour; selected
// icons draw it larger, on a blue disc.
enum class PenIcon {
    kFountainPen,
    kObliquePen,
    kInkPen,
    kPencil,
    kBrush,
    kMarker,
    kChineseBrush,
    kMagicPen
};

// The one source of a pen's body colour: DrawPenIcon darkens it for the outline and lightens it
// for tips other than the pencil's, so a new pen needs a case here.
QColor BodyColour(PenIcon pen) {
    switch (pen) {
        case PenIcon::kFountainPen:
            return QColor(0x2b, 0x2d, 0x42);
        case PenIcon::kObliquePen:
            return QColor(0x6d, 0x4c, 0x41);
        case PenIcon::kInkPen:
            return QColor(0x1e, 0x4f, 0xc8);
        case PenIcon::kPencil:
            return QColor(0xf2, 0xb1, 0x1b);
        case PenIcon::kBrush:
            return QColor(0x8d, 0x5b, 0x34);
        case PenIcon::kMarker:
            return QColor(0xf0, 0xd0, 0x1c);
        case PenIcon::kChineseBrush:
            return QColor(0x3e, 0x3e, 0x3e);
        case PenIcon::kMagicPen:
            return QColor(0x9b, 0x3f, 0xd1);
    }
    return Qt::black;
}

// The pen is drawn lying along the x axis around the origin and the painter turns it, so the
// shapes below need no diagonal arithmetic. Both looks share the same steps and differ in the
// disc, length and width.
template <PenIcon Pen, bool Selected>
void DrawPenIcon(QPainter& p, const QRectF& a) {
    const QPointF c = a.center();
    if (Selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe4, 0xee, 0xfd));
        // The radius of 62 holds the selected pen, which reaches 59 from the centre along its
        // axis, and leaves 8.5 pixels to the edge of a 141-pixel picture.
        p.drawEllipse(c, 62, 62);
    }
    p.save();
    p.translate(c);
    // Translate comes first, so the turn is about the centre. In Qt's y-down coordinates -45 turns
    // the positive x axis up and to the right.
    p.rotate(-45);
    const qreal length = Selected ? 118 : 84;
    const qreal width =
        Selected ? (Pen == PenIcon::kMarker ? 26 : 18) : (Pen == PenIcon::kMarker ? 19 : 13);
    // Taken out of the length, not added to it: 118 gives a tip of about 26 and a body of 92, 84
    // gives 18.5 and 65.5.
    const qreal tip = length * 0.22;
    const QColor body = BodyColour(Pen);
    // Body, from the back end to where the tip begins.
    p.setPen(QPen(body.darker(130), 1.5));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(-length / 2, -width / 2, length - tip, width), 3, 3);
    // The tip, pointing right (down-right once the icon is turned back).
    QPainterPath point;
    const qreal x0 = length / 2 - tip;
    if (Pen == PenIcon::kMarker) {
        // A block two thirds as wide as the body and centred on the axis; it stops at 0.8 of the
        // tip, so the marker ends a little short of the full length.
        point.addRect(QRectF(x0, -width / 3, tip * 0.8, width * 2 / 3));
    } else if (Pen == PenIcon::kBrush || Pen == PenIcon::kChineseBrush) {
        point.moveTo(x0, -width / 2);
        // Two curves mirrored about the axis meet at (x0 + tip, 0). The control points at y -2 and
        // 2 make the outline cross the axis at a right angle, which rounds the end.
        point.cubicTo(x0 + tip * 0.6, -width / 2, x0 + tip, -2, x0 + tip, 0);
        point.cubicTo(x0 + tip, 2, x0 + tip * 0.6, width / 2, x0, width / 2);
        point.closeSubpath();
    } else {
        point.moveTo(x0, -width / 2);
        // The oblique pen's apex lies a quarter of the width off the axis, 4.5 when selected; the
        // other pens of this branch end on it.
        point.lineTo(x0 + tip, Pen == PenIcon::kObliquePen ? -width / 4 : 0);
        point.lineTo(x0, width / 2);
        point.closeSubpath();
    }
    p.setBrush(Pen == PenIcon::kPencil ? QColor(0xf1, 0xd8, 0xa8) : body.lighter(150));
    p.drawPath(point);
    if (Pen == PenIcon::kPencil) {
        p.setBrush(QColor(0x40, 0x40, 0x40));
        QPainterPath lead;
        // At 0.7 of the tip the cone has 0.3 of its half width left, 0.5 * 0.3 = 0.15 of the
        // width, so the lead's base ends exactly on the cone's sides.
        lead.moveTo(x0 + tip * 0.7, -width * 0.15);
        lead.lineTo(x0 + tip, 0);
        lead.lineTo(x0 + tip * 0.7, width * 0.15);
        lead.closeSubpath();
        p.drawPath(lead);
    }
    if (Pen == PenIcon::kMagicPen) {
        p.setPen(RoundPen(QColor(0xff, 0xe0, 0x4f), 2));
        p.drawLine(QPointF(-length / 4, -width / 4), QPointF(-length / 4 + 8, width / 4));
        p.drawLine(QPointF(-length / 4 + 8, -width / 4), QPointF(-length / 4, width / 4));
    }
    p.restore();
}

// Each row's size becomes the area its function draws in, so one function serves several sizes.
// The generator joins type and key into a file name and stops on a repeat within the set, so keys
// must be unique there, while two rows may share drawing and size, as 5115 and 5116 do.
constexpr Picture kSettingPictures[] = {
    {"orvi", "PNG", "5023", 45, 41, DrawStepKey<false, false>},
    {"orvi", "PNG", "5024", 45, 41, DrawStepKey<false, true>},
    {"orvi", "PNG", "5025", 45, 41, DrawStepKey<true, false>},
    {"orvi", "PNG", "5026", 45, 41, DrawStepKey<true, true>},
    {"orvi", "PNG", "5030", 25, 25, DrawEraserSize<false>},
    {"orvi", "PNG", "5031", 25, 25, DrawEraserSize<true>},
    {"orvi", "PNG", "5032", 65, 65, DrawEraserSize<false>},
    {"orvi", "PNG", "5033", 65, 65, DrawEraserSize<true>},
    {"orvi", "PNG", "5034", 45, 45, DrawEraserSize<false>},
    {"orvi", "PNG", "5035", 45, 45, DrawEraserSize<true>},
    {"orvi", "PNG", "5036", 85, 85, DrawEraserSize<false>},
    {"orvi", "PNG", "5037", 85, 85, DrawEraserSize<true>},
    {"orvi", "PNG", "5038", 103, 103, DrawEraserSize<false>},
    {"orvi", "PNG", "5039", 103, 103, DrawEraserSize<true>},
    {"orvi", "PNG", "5040", 25, 79, DrawPanel<Piece::kMiddle>},
    {"orvi", "PNG", "5041", 25, 79, DrawPanel<Piece::kLeft>},
    {"orvi", "PNG", "5042", 25, 79, DrawPanel<Piece::kRight>},
    {"orvi", "PNG", "5043", 35, 113, DrawDivider},
    {"orvi", "PNG", "5044", 25, 118, DrawPanel<Piece::kMiddle>},
    {"orvi", "PNG", "5045", 25, 118, DrawPanel<Piece::kLeft>},
    {"orvi", "PNG", "5046", 25, 118, DrawPanel<Piece::kRight>},
    {"orvi", "PNG", "5047", 61, 45, DrawCloseKey<1>},
    {"orvi", "PNG", "5048", 61, 45, DrawCloseKey<2>},
    {"orvi", "PNG", "5049", 61, 45, DrawCloseKey<0>},
    {"orvi", "PNG", "5050", 25, 79, DrawTitle<Piece::kMiddle>},
    {"orvi", "PNG", "5051", 25, 79, DrawTitle<Piece::kLeft>},
    {"orvi", "PNG", "5052", 25, 79, DrawTitle<Piece::kRight>},
    {"orvi", "PNG", "5074", 20, 74, DrawClearAllPiece<Piece::kMiddle, 1>},
    {"orvi", "PNG", "5075", 20, 74, DrawClearAllPiece<Piece::kMiddle, 2>},
    {"orvi", "PNG", "5076", 20, 74, DrawClearAllPiece<Piece::kMiddle, 0>},
    {"orvi", "PNG", "5077", 20, 74, DrawClearAllPiece<Piece::kLeft, 1>},
    {"orvi", "PNG", "5078", 20, 74, DrawClearAllPiece<Piece::kLeft, 2>},
    {"orvi", "PNG", "5079", 20, 74, DrawClearAllPiece<Piece::kLeft, 0>},
    {"orvi", "PNG", "5080", 20, 74, DrawClearAllPiece<Piece::kRight, 1>},
    {"orvi", "PNG", "5081", 20, 74, DrawClearAllPiece<Piece::kRight, 2>},
    {"orvi", "PNG", "5082", 20, 74, DrawClearAllPiece<Piece::kRight, 0>},
    {"orvi", "PNG", "5087", 45, 45, DrawThumb<0>},
    {"orvi", "PNG", "5088", 45, 45, DrawThumb<1>},
    {"orvi", "PNG", "5089", 45, 45, DrawThumb<2>},
    {"orvi", "PNG", "5099", 48, 43, DrawSwatchFrame<true>},
    {"orvi", "PNG", "5100", 48, 43, DrawSwatchFrame<false>},
    {"orvi", "PNG", "5101", 48, 43, DrawRainbow},
    {"orvi", "PNG", "5102", 48, 43, DrawSpoidKey<1>},
    {"orvi", "PNG", "5103", 48, 43, DrawSpoidKey<2>},
    {"orvi", "PNG", "5104", 48, 43, DrawSpoidKey<0>},
    {"orvi", "PNG", "5112", 80, 69, DrawTab},
    {"orvi", "PNG", "5113", 25, 123, DrawPanel<Piece::kMiddle>},
    {"orvi", "PNG", "5114", 25, 69, DrawPanel<Piece::kMiddle>},
    {"orvi", "PNG", "5115", 25, 123, DrawPanel<Piece::kLeft>},
    {"orvi", "PNG", "5116", 25, 123, DrawPanel<Piece::kLeft>},
    {"orvi", "PNG", "5117", 25, 69, DrawPanel<Piece::kLeft>},
    {"orvi", "PNG", "5118", 25, 123, DrawPanel<Piece::kRight>},
    {"orvi", "PNG", "5119", 25, 123, DrawPanel<Piece::kRight>},
    {"orvi", "PNG", "5120", 25, 69, DrawPanel<Piece::kRight>},
    {"orvi", "PNG", "5121", 368, 93, DrawSpectrum},
    {"orvi", "PNG", "5122", 21, 21, DrawMarker},
    {"orvi", "PNG", "5123", 30, 60, DrawGrip<1>},
    {"orvi", "PNG", "5124", 30, 60, DrawGrip<2>},
    {"orvi", "PNG", "5125", 30, 60, DrawGrip<0>},
    {"orvi", "PNG", "5126", 170, 60, DrawWhitePanel},
    {"orvi", "PNG", "5127", 40, 40, DrawDropperIcon},
    {"orvi", "PNG", "5128", 30, 20, DrawDeleteKey<false>},
    {"orvi", "PNG", "5129", 30, 20, DrawDeleteKey<true>},
    {"orvi", "PNG", "5130", 206, 48, DrawSelectionMode<false, false>},
    {"orvi", "PNG", "5131", 206, 48, DrawSelectionMode<false, true>},
    {"orvi", "PNG", "5132", 206, 48, DrawSelectionMode<true, false>},
    {"orvi", "PNG", "5133", 206, 48, DrawSelectionMode<true, true>},
    {"orvi", "PNG", "5134", 40, 20, DrawTextKey<TextKey::kBold>},
    {"orvi", "PNG", "5135", 40, 20, DrawTextKey<TextKey::kItalic>},
    {"orvi", "PNG", "5136", 50, 20, DrawTextKey<TextKey::kRightToLeft>},
    {"orvi", "PNG", "5137", 50, 20, DrawTextKey<TextKey::kLeftToRight>},
    {"orvi", "PNG", "5138", 40, 20, DrawTextKey<TextKey::kUnderline>},
    // The pen colour choosers' own set, which no window draws.
    {"orvi", "PNG", "PEN_USER_COLOR", 78, 78, DrawRainbow},
    {"orvi", "PNG", "PEN_COLOR_FOCUS", 87, 87, DrawSwatchFrame<true>},
    {"orvi", "PNG", "PEN_USER_COLOR_FOCUS", 23, 23, DrawSwatchFrame<true>},
    {"orvi", "PNG", "PEN_COLOR_SHADOW", 78, 78, DrawShadowFrame},
    {"orvi", "PNG", "COLOR_PICKER_IMG", 48, 48, DrawSpoidKey<1>},
    {"orvi", "PNG", "FOUNTAINPEN_SELECT", 141, 141, DrawPenIcon<PenIcon::kFountainPen, true>},
    {"orvi", "PNG", "FOUNTAINPEN_UNSELECT", 141, 141, DrawPenIcon<PenIcon::kFountainPen, false>},
    {"orvi", "PNG", "OBLIQUEPEN_SELECT", 141, 141, DrawPenIcon<PenIcon::kObliquePen, true>},
    {"orvi", "PNG", "OBLIQUEPEN_UNSELECT", 141, 141, DrawPenIcon<PenIcon::kObliquePen, false>},
    {"orvi", "PNG", "INKPEN_SELECT", 141, 141, DrawPenIcon<PenIcon::kInkPen, true>},
    {"orvi", "PNG", "INKPEN_UNSELECT", 141, 141, DrawPenIcon<PenIcon::kInkPen, false>},
    {"orvi", "PNG", "PENCIL_SELECT", 141, 141, DrawPenIcon<PenIcon::kPencil, true>},
    {"orvi", "PNG", "PENCIL_UNSELECT", 141, 141, DrawPenIcon<PenIcon::kPencil, false>},
    {"orvi", "PNG", "BRUSH_SELECT", 141, 141, DrawPenIcon<PenIcon::kBrush, true>},
    {"orvi", "PNG", "BRUSH_UNSELECT", 141, 141, DrawPenIcon<PenIcon::kBrush, false>},
    {"orvi", "PNG", "MARKER_SELECT", 141, 141, DrawPenIcon<PenIcon::kMarker, true>},
    {"orvi", "PNG", "MARKER_UNSELECT", 141, 141, DrawPenIcon<PenIcon::kMarker, false>},
    {"orvi", "PNG", "CHINABRUSH_SELECT", 141, 141, DrawPenIcon<PenIcon::kChineseBrush, true>},
    {"orvi", "PNG", "CHINABRUSH_UNSELECT", 141, 141, DrawPenIcon<PenIcon::kChineseBrush, false>},
    {"orvi", "PNG", "MAGICPEN_SELECT", 141, 141, DrawPenIcon<PenIcon::kMagicPen, true>},
    {"orvi", "PNG", "MAGICPEN_UNSELECT", 141, 141, DrawPenIcon<PenIcon::kMagicPen, false>},
};

// Constructing this object puts the table on the generator's list before main. The list keeps only
// a span, so the array must have static storage, as it does here.
const PictureTable kSettingTable(kSettingPictures);

}  // namespace
}  // namespace setting_pictures
}  // namespace KavelPictures
