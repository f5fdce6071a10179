// The tool pane's undo, redo and insert buttons: a rounded face in the pane's button grey with
// the button's glyph, in the normal, hover, pressed and disabled shades; the pen form's pen
// buttons, preview, badge and add mark.
#include <QLinearGradient>
#include <QPainterPath>

#include "Pictures.h"

namespace KavelPictures {
namespace tool_pane_pictures {
namespace {

// Passed as plain int template arguments. DrawBarButton tests for kInsert and kUndo and draws any
// other value as redo.
enum Glyph { kUndo, kRedo, kInsert };
// The values index the colour arrays in DrawBarButton, so their order must match the order of the
// entries there. The other templates take bare numbers; those with three-entry arrays accept only
// 0 to 2.
enum Shade { kNormal, kHover, kPressed, kDisabled };

template <int G, int S>
void DrawBarButton(QPainter& p, const QRectF& area) {
    // Paints the face first and the glyph over it, both in the colours of shade S. Everything is
    // placed from the centre of the area, so the glyph keeps its size if the button grows.
    p.setRenderHint(QPainter::Antialiasing);
    // These tables are built on the first call and then kept. Each combination of template
    // arguments has its own copy.
    static const QColor fills[4] = {QColor(231, 231, 231), QColor(242, 242, 242),
                                    QColor(200, 222, 244), QColor(238, 238, 238)};
    static const QColor frames[4] = {QColor(176, 176, 176), QColor(150, 150, 150),
                                     QColor(70, 130, 200), QColor(210, 210, 210)};
    static const QColor inks[4] = {QColor(70, 70, 70), QColor(40, 40, 40), QColor(30, 80, 150),
                                   QColor(185, 185, 185)};
    p.setPen(frames[S]);
    p.setBrush(fills[S]);
    // A one-pixel pen straddles the path, so the half-pixel inset puts the frame on whole pixels:
    // a 56 x 27 area gives a path from (0.5, 0.5) to (55.5, 26.5). Without it half of the line
    // would fall outside the picture.
    p.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    const QPointF c = area.center();
    p.setPen(QPen(inks[S], 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // drawPath fills with the current brush, so the face's brush has to be dropped or the hook
    // would become a solid shape.
    p.setBrush(Qt::NoBrush);
    // The plus has no direction, so it is drawn and left here, before the mirrored coordinates are
    // worked out.
    if (G == kInsert) {
        p.drawLine(QPointF(c.x() - 6, c.y()), QPointF(c.x() + 6, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - 6), QPointF(c.x(), c.y() + 6));
        return;
    }
    // A hooked arrow: a half circle ending in a head, to the left for undo, mirrored for redo.
    const qreal dir = G == kUndo ? 1 : -1;
    QPainterPath hook;
    // Multiplying each x offset by dir mirrors the hook about the centre. With the centre at (28,
    // 13.5), undo starts at (22, 10.5), runs right to (30, 10.5), bends round and returns to end
    // at (26, 19.5); redo starts at (34, 10.5).
    hook.moveTo(c.x() - 6 * dir, c.y() - 3);
    hook.lineTo(c.x() + 2 * dir, c.y() - 3);
    hook.cubicTo(c.x() + 8 * dir, c.y() - 3, c.x() + 8 * dir, c.y() + 6, c.x() + 2 * dir,
                 c.y() + 6);
    hook.lineTo(c.x() - 2 * dir, c.y() + 6);
    p.drawPath(hook);
    // Both head strokes start where the hook starts, so that point must move with it. For undo
    // they run from (22, 10.5) to (26, 6.5) and (26, 14.5).
    p.drawLine(QPointF(c.x() - 6 * dir, c.y() - 3), QPointF(c.x() - 2 * dir, c.y() - 7));
    p.drawLine(QPointF(c.x() - 6 * dir, c.y() - 3), QPointF(c.x() - 2 * dir, c.y() + 1));
}

// The status bar's zoom control: the slider's track line and thumb, the minus and plus buttons,
// the fit-to-window frame and the side-by-side pair of pages, each normal, hover and pressed.
enum ZoomGlyph { kTrack, kMinus, kPlus, kThumb, kFit, kSideBySide };

template <int G, int S>
void DrawZoomPicture(QPainter& p, const QRectF& area) {
    static const QColor inks[3] = {QColor(90, 90, 90), QColor(40, 40, 40), QColor(30, 100, 180)};
    // The track is a flat fill that ignores S, which is why the table has a single row for it. It
    // returns before smoothing is switched on.
    if (G == kTrack) {
        p.fillRect(area, QColor(150, 150, 150));
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = area.center();
    // The thumb is the one filled shape here. It uses its own fills and a thin pen, and returns
    // before the pen and brush for the line glyphs are set.
    if (G == kThumb) {
        static const QColor fills[3] = {QColor(250, 250, 250), QColor(235, 242, 252),
                                        QColor(200, 222, 244)};
        p.setPen(inks[S]);
        p.setBrush(fills[S]);
        p.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        return;
    }
    p.setPen(QPen(inks[S], 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (G) {
        case kMinus:
            p.drawLine(QPointF(c.x() - 4, c.y()), QPointF(c.x() + 4, c.y()));
            break;
        case kPlus:
            p.drawLine(QPointF(c.x() - 4, c.y()), QPointF(c.x() + 4, c.y()));
            p.drawLine(QPointF(c.x(), c.y() - 4), QPointF(c.x(), c.y() + 4));
            break;
        case kFit:
            // The outlined shapes replace the 2-wide pen with a thinner one, so that the small
            // frames stay open inside.
            p.setPen(QPen(inks[S], 1.5));
            p.drawRect(QRectF(c.x() - 6, c.y() - 5, 12, 10));
            p.drawLine(QPointF(c.x() - 3, c.y()), QPointF(c.x() + 3, c.y()));
            break;
        // This branch draws kSideBySide, and would also take any new value that has no case of its
        // own. The two 6 x 10 frames run from -7 to -1 and from 1 to 7 about the centre, leaving a
        // gap of 2.
        default:
            p.setPen(QPen(inks[S], 1.5));
            p.drawRect(QRectF(c.x() - 7, c.y() - 5, 6, 10));
            p.drawRect(QRectF(c.x() + 1, c.y() - 5, 6, 10));
            break;
    }
}

// The pen form's pen buttons: the pen drawn slanting across the face, its nib in the pen's ink.
template <int Pen, int S>
void DrawPenFace(QPainter& p, const QRectF& area) {
    // Pen picks the nib's colour and width, S the face's colours. Pen must lie in 0 to 7 and S in
    // 0 to 2, as both are used as array indexes without a check.
    p.setRenderHint(QPainter::Antialiasing);
    static const QColor fills[3] = {QColor(231, 231, 231), QColor(242, 242, 242),
                                    QColor(200, 222, 244)};
    static const QColor frames[3] = {QColor(200, 200, 200), QColor(150, 150, 150),
                                     QColor(70, 130, 200)};
    // Fountain, oblique, ink, pencil, marker, Chinese brush, correction, art brush.
    static const QColor nibs[8] = {QColor(30, 30, 30),    QColor(60, 40, 20),  QColor(20, 60, 160),
                                   QColor(90, 90, 90),    QColor(250, 210, 0), QColor(10, 10, 10),
                                   QColor(255, 255, 255), QColor(200, 40, 40)};
    // Runs parallel to the nib colours: entry n of both arrays describes the same pen, so a new
    // pen needs an entry in each.
    static const qreal widths[8] = {3, 4, 2.5, 2, 6, 5, 5, 4.5};
    p.setPen(frames[S]);
    p.setBrush(fills[S]);
    p.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    const QPointF c = area.center();
    // In a 42 x 27 button the centre is (21, 13.5), so the pen runs from its tip at (12, 19.5) at
    // the lower left to (30, 7.5).
    const QPointF tip(c.x() - 9, c.y() + 6);
    const QPointF end(c.x() + 9, c.y() - 6);
    // The barrel is 2 wider than the nib, for example 8 against 6 for pen 4.
    p.setPen(QPen(QColor(70, 70, 70), widths[Pen] + 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(tip, end);
    // The nib goes over the barrel's lower end. Being 2 narrower, it leaves a dark rim of one
    // pixel on either side, which sets off even the white nib of pen 6 from the face.
    p.setPen(QPen(nibs[Pen], widths[Pen], Qt::SolidLine, Qt::RoundCap));
    // The nib rises 2.7 over 4, close to the barrel's own slope of 12 over 18, so it stays centred
    // on the barrel. Changing the barrel's ends means changing this step too.
    p.drawLine(tip, QPointF(tip.x() + 4, tip.y() - 2.7));
}

// The preview's face: a white well with a thin frame; pressed and hover frames are stronger.
template <int S>
void DrawPreviewFace(QPainter& p, const QRectF& area) {
    static const QColor frames[3] = {QColor(200, 200, 200), QColor(150, 150, 150),
                                     QColor(70, 130, 200)};
    // Only the frame depends on S. The fill is the same in all three states and equals the normal
    // face of the pen buttons.
    p.setPen(frames[S]);
    p.setBrush(QColor(231, 231, 231));
    p.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
}

// The preview's add mark: a plus in a blue disc.
void DrawAddMark(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    // The disc is drawn without an outline, then a white pen is set for the plus. In the 13 x 13
    // picture its arms reach from 3 to 10 about the centre at 6.5.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 130, 210));
    p.drawEllipse(area.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(QPen(Qt::white, 1.6));
    const QPointF c = area.center();
    p.drawLine(QPointF(c.x() - 3.5, c.y()), QPointF(c.x() + 3.5, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - 3.5), QPointF(c.x(), c.y() + 3.5));
}

// The size-level badge: a dark rounded tab under the white level.
void DrawSizeBadge(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    // With no outline there is no line to align, so the tab fills the area right to its edges. The
    // level itself is not painted here.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 90, 90));
    p.drawRoundedRect(area, 2, 2);
}

// The correction pen's preview: a white band the height of the pen's size.
// The correction pen's stand-in stroke: a light grey strip with darker dots along it.
void DrawCorrectionBand(QPainter& p, const QRectF& area) {
    p.fillRect(area, QColor(214, 214, 214));
    // Dots 2 wide start one pixel in and repeat every 4. The test on x + 2 admits a dot only if it
    // fits whole: at width 88 the last starts at 85 and ends at 87, which makes 22 dots.
    for (qreal x = area.left() + 1; x + 2 <= area.right(); x += 4)
        p.fillRect(QRectF(x, area.top() + 2, 2, 2), QColor(150, 150, 150));
}

// The palettes: the empty custom swatch's spectrum, the swatch overlays, the eyedropper's faces,
// the page arrows and the eyedropper cursor.
void DrawSwatchSpectrum(QPainter& p, const QRectF& area) {
    // Two layers: the hues run from left to right, then a white veil thickens from top to bottom.
    // The veil must come second, since the hue fill is opaque and would hide it.
    QLinearGradient hues(area.topLeft(), area.topRight());
    const QColor stops[7] = {Qt::red,  Qt::yellow,  Qt::green, Qt::cyan,
                             Qt::blue, Qt::magenta, Qt::red};
    // The division by 6.0 keeps the fraction, giving stops at 0, 1/6 and so on up to 1. Dividing
    // by the integer 6 would put the first six stops at 0. Red stands at both ends, so the
    // spectrum closes.
    for (int i = 0; i < 7; ++i) hues.setColorAt(i / 6.0, stops[i]);
    p.fillRect(area, hues);
    QLinearGradient shade(area.topLeft(), area.bottomLeft());
    shade.setColorAt(0, QColor(255, 255, 255, 0));
    // Alpha 200 stops short of white, so a trace of hue remains at the bottom: pure red ends as
    // (255, 200, 200).
    shade.setColorAt(1, QColor(255, 255, 255, 200));
    p.fillRect(area, shade);
}

template <bool Strong>
void DrawSwatchOverlay(QPainter& p, const QRectF& area) {
    // Only outlines are drawn and no brush is set, so the middle stays open for the swatch beneath
    // as long as the painter arrives without a brush. The strong form pairs a black line with a
    // white one, so that one of them stands out on dark and light swatches alike.
    if (Strong) {
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
        p.setPen(QPen(Qt::white, 1));
        // An inset of 1.5 puts the white line exactly one pixel inside the black one, with no gap
        // or overlap.
        p.drawRect(area.adjusted(1.5, 1.5, -1.5, -1.5));
    } else {
        p.setPen(QPen(QColor(0, 0, 0, 60), 1));
        p.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

template <int S>
void DrawEyedropperFace(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    static const QColor frames[3] = {QColor(0, 0, 0, 60), QColor(40, 40, 40), QColor(30, 80, 150)};
    p.setPen(QPen(frames[S], 1));
    // Normal and hover share the pale fill and differ by their frame alone; state 2 changes both.
    p.setBrush(S == 2 ? QColor(200, 222, 244) : QColor(250, 250, 250));
    p.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
    const QPointF c = area.center();
    p.setPen(QPen(QColor(60, 60, 60), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() - 5, c.y() + 5), QPointF(c.x() + 3, c.y() - 3));
    // The handle's pen is still set, so its 2-wide outline adds one pixel round the bulb: the
    // radius of 2.5 shows as 3.5.
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(QPointF(c.x() + 4, c.y() - 4), 2.5, 2.5);
}

template <bool Next, int S>
void DrawPageArrow(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    static const QColor inks[4] = {QColor(120, 120, 120), QColor(30, 80, 150), QColor(60, 60, 60),
                                   QColor(210, 210, 210)};
    const QPointF c = area.center();
    // The sign flips the x offsets and so turns the chevron round. In a 15 x 47 picture the next
    // arrow goes from (5.5, 18.5) to its point at (9.5, 23.5) and back to (5.5, 28.5); the other
    // has its point at x = 5.5.
    const qreal d = Next ? 1 : -1;
    // S picks one of four inks, so it may run from 0 to 3 here, one more than in the three-state
    // templates.
    p.setPen(QPen(inks[S], 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(c.x() - 2 * d, c.y() - 5), QPointF(c.x() + 2 * d, c.y()));
    p.drawLine(QPointF(c.x() + 2 * d, c.y()), QPointF(c.x() - 2 * d, c.y() + 5));
}

// Coordinates are fixed for the 32 x 32 picture and the area is ignored. The pointing end is at
// (3, 28), at the lower left.
void DrawEyedropperCursor(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing);
    // The white stroke is 4 wide and the black one over it 2, which leaves a white rim of one
    // pixel that keeps the line visible on dark ground. The order cannot be swapped.
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3, 28), QPointF(20, 11));
    p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3, 28), QPointF(20, 11));
    p.setBrush(Qt::black);
    // The black pen is still active and adds one pixel to the radius of 5, so the bulb spans x =
    // 17 to 29 and y = 2 to 14, inside the picture.
    p.drawEllipse(QPointF(23, 8), 5, 5);
}

// The colour pop-up's frame tiles: a grey border line on the tile's outer sides.
template <bool Left, bool Top, bool Right, bool Bottom>
void DrawFrameTile(QPainter& p, const QRectF& area) {
    // The flags come in the order left, top, right, bottom. The table uses them for four corners
    // with two lines each and four edges with one.
    p.fillRect(area, Qt::white);
    p.setPen(QPen(QColor(154, 154, 154), 1));
    // The inset centres each line on the outermost pixel row or column: 0.5 and 7.5 in an 8 x 8
    // tile.
    const QRectF r = area.adjusted(0.5, 0.5, -0.5, -0.5);
    if (Left) p.drawLine(r.topLeft(), r.bottomLeft());
    if (Top) p.drawLine(r.topLeft(), r.topRight());
    if (Right) p.drawLine(r.topRight(), r.bottomRight());
    if (Bottom) p.drawLine(r.bottomLeft(), r.bottomRight());
}

// The pen, eraser and colour pop-ups' slider thumb: a rounded handle with two grip lines, normal,
// hover and pressed.
template <int S>
void DrawPopupThumb(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    static const QColor fills[3] = {QColor(120, 120, 120), QColor(70, 130, 200),
                                    QColor(30, 90, 160)};
    // The outline is derived from the fill, with its brightness divided by 1.3, so grey 120 gets
    // an edge of about 92. A new fill brings its matching outline along.
    p.setPen(QPen(fills[S].darker(130), 1));
    p.setBrush(fills[S]);
    p.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1));
    const qreal mid = area.center().x();
    // In an 11 x 20 thumb the grip lines stand at x = 4 and 7 and run from y = 6 to 14. The
    // 6-pixel margins need a height above 12.
    for (qreal x : {mid - 1.5, mid + 1.5})
        p.drawLine(QPointF(x, area.top() + 6), QPointF(x, area.bottom() - 6));
}

// The preset popup's scroll track (a light groove with rounded ends) and handle (a darker bar),
// 3 x 2 pieces: End picks the top (1), middle (0) or bottom (2) piece.
template <bool Handle, int End>
void DrawScrollPiece(QPainter& p, const QRectF& area) {
    const QColor fill = Handle ? QColor(160, 160, 160) : QColor(226, 226, 226);
    const QColor edge = Handle ? QColor(190, 190, 190) : QColor(240, 240, 240);
    p.fillRect(area, fill);
    // Only an end piece gets the paler row, on its outer side. The middle piece is one flat
    // colour, so it can be repeated or stretched without a seam.
    if (End == 1) p.fillRect(QRectF(area.left(), area.top(), area.width(), 1), edge);
    // The bottom of a QRectF is its top plus its height, so the last row starts one above it: y =
    // 1 in a piece 2 high.
    if (End == 2) p.fillRect(QRectF(area.left(), area.bottom() - 1, area.width(), 1), edge);
}

// A preset entry's delete box: a minus sign in a grey box.
void DrawPresetDeleteBox(QPainter& p, const QRectF& area) {
    p.fillRect(area, Qt::white);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    // The right and bottom sides are pulled in by one pixel more than the others. In the 13 x 13
    // picture the frame runs from 0.5 to 11.5, and the last column and row stay white.
    p.drawRect(area.adjusted(0.5, 0.5, -1.5, -1.5));
    // The minus is a filled row, not a line: at width 13 it starts at x = 3, is 6 wide and lies in
    // row 6, centred across the frame.
    p.fillRect(QRectF(area.left() + 3, area.top() + 6, area.width() - 7, 1), QColor(90, 90, 90));
}

// Ids do not follow a fixed pattern of state, so they cannot be worked out from one another. The
// fountain pen counts up from 3633 to 3635, pen 5 counts down from 3864 to 3862, and the page
// arrows' state 3 has an id one below their state 0. The sizes matter as well, because several
// functions use fixed offsets that suit only the size listed.
const Picture kToolPanePictures[] = {
    {"kavel", "PNG", "3538", 4, 2, DrawZoomPicture<kTrack, 0>},
    {"kavel", "PNG", "3539", 19, 20, DrawZoomPicture<kPlus, 0>},
    {"kavel", "PNG", "3540", 19, 20, DrawZoomPicture<kPlus, 1>},
    {"kavel", "PNG", "3541", 19, 20, DrawZoomPicture<kPlus, 2>},
    {"kavel", "PNG", "3542", 19, 20, DrawZoomPicture<kMinus, 0>},
    {"kavel", "PNG", "3543", 19, 20, DrawZoomPicture<kMinus, 1>},
    {"kavel", "PNG", "3544", 19, 20, DrawZoomPicture<kMinus, 2>},
    {"kavel", "PNG", "3545", 11, 16, DrawZoomPicture<kThumb, 0>},
    {"kavel", "PNG", "3546", 11, 16, DrawZoomPicture<kThumb, 1>},
    {"kavel", "PNG", "3547", 11, 16, DrawZoomPicture<kThumb, 2>},
    {"kavel", "PNG", "3733", 11, 20, DrawPopupThumb<0>},
    {"kavel", "PNG", "3734", 11, 20, DrawPopupThumb<1>},
    {"kavel", "PNG", "3735", 11, 20, DrawPopupThumb<2>},
    {"kavel", "PNG", "3548", 21, 22, DrawZoomPicture<kFit, 0>},
    {"kavel", "PNG", "3549", 21, 22, DrawZoomPicture<kFit, 1>},
    {"kavel", "PNG", "3550", 21, 22, DrawZoomPicture<kFit, 2>},
    {"kavel", "PNG", "3618", 21, 22, DrawZoomPicture<kSideBySide, 0>},
    {"kavel", "PNG", "3619", 21, 22, DrawZoomPicture<kSideBySide, 1>},
    {"kavel", "PNG", "3620", 21, 22, DrawZoomPicture<kSideBySide, 2>},
    {"kavel", "PNG", "3654", 56, 27, DrawBarButton<kUndo, kNormal>},
    {"kavel", "PNG", "3655", 56, 27, DrawBarButton<kUndo, kHover>},
    {"kavel", "PNG", "3656", 56, 27, DrawBarButton<kUndo, kPressed>},
    {"kavel", "PNG", "3739", 56, 27, DrawBarButton<kUndo, kDisabled>},
    {"kavel", "PNG", "3651", 56, 27, DrawBarButton<kRedo, kNormal>},
    {"kavel", "PNG", "3652", 56, 27, DrawBarButton<kRedo, kHover>},
    {"kavel", "PNG", "3653", 56, 27, DrawBarButton<kRedo, kPressed>},
    {"kavel", "PNG", "3738", 56, 27, DrawBarButton<kRedo, kDisabled>},
    {"kavel", "PNG", "3636", 56, 27, DrawBarButton<kInsert, kNormal>},
    {"kavel", "PNG", "3649", 56, 27, DrawBarButton<kInsert, kHover>},
    {"kavel", "PNG", "3650", 56, 27, DrawBarButton<kInsert, kPressed>},
    {"kavel", "PNG", "3633", 42, 27, DrawPenFace<0, 0>},
    {"kavel", "PNG", "3634", 42, 27, DrawPenFace<0, 1>},
    {"kavel", "PNG", "3635", 42, 27, DrawPenFace<0, 2>},
    {"kavel", "PNG", "3637", 42, 27, DrawPenFace<1, 0>},
    {"kavel", "PNG", "3638", 42, 27, DrawPenFace<1, 1>},
    {"kavel", "PNG", "3639", 42, 27, DrawPenFace<1, 2>},
    {"kavel", "PNG", "3640", 42, 27, DrawPenFace<2, 0>},
    {"kavel", "PNG", "3641", 42, 27, DrawPenFace<2, 1>},
    {"kavel", "PNG", "3642", 42, 27, DrawPenFace<2, 2>},
    {"kavel", "PNG", "3643", 42, 27, DrawPenFace<3, 0>},
    {"kavel", "PNG", "3644", 42, 27, DrawPenFace<3, 1>},
    {"kavel", "PNG", "3645", 42, 27, DrawPenFace<3, 2>},
    {"kavel", "PNG", "3646", 42, 27, DrawPenFace<4, 0>},
    {"kavel", "PNG", "3647", 42, 27, DrawPenFace<4, 1>},
    {"kavel", "PNG", "3648", 42, 27, DrawPenFace<4, 2>},
    {"kavel", "PNG", "3864", 42, 27, DrawPenFace<5, 0>},
    {"kavel", "PNG", "3863", 42, 27, DrawPenFace<5, 1>},
    {"kavel", "PNG", "3862", 42, 27, DrawPenFace<5, 2>},
    {"kavel", "PNG", "3859", 42, 27, DrawPenFace<6, 0>},
    {"kavel", "PNG", "3856", 42, 27, DrawPenFace<6, 1>},
    {"kavel", "PNG", "3855", 42, 27, DrawPenFace<6, 2>},
    {"kavel", "PNG", "3858", 42, 27, DrawPenFace<7, 0>},
    {"kavel", "PNG", "3857", 42, 27, DrawPenFace<7, 1>},
    {"kavel", "PNG", "3854", 42, 27, DrawPenFace<7, 2>},
    {"kavel", "PNG", "3730", 168, 40, DrawPreviewFace<0>},
    {"kavel", "PNG", "3729", 168, 40, DrawPreviewFace<1>},
    {"kavel", "PNG", "3728", 168, 40, DrawPreviewFace<2>},
    {"kavel", "PNG", "1745", 13, 13, DrawAddMark},
    {"kavel", "PNG", "1973", 20, 14, DrawSizeBadge},
    {"kavel", "PNG", "1815", 88, 6, DrawCorrectionBand},
    {"kavel", "PNG", "861", 3, 2, DrawScrollPiece<false, 1>},
    {"kavel", "PNG", "862", 3, 2, DrawScrollPiece<false, 0>},
    {"kavel", "PNG", "863", 3, 2, DrawScrollPiece<false, 2>},
    {"kavel", "PNG", "864", 3, 2, DrawScrollPiece<true, 1>},
    {"kavel", "PNG", "865", 3, 2, DrawScrollPiece<true, 0>},
    {"kavel", "PNG", "866", 3, 2, DrawScrollPiece<true, 2>},
    {"kavel", "PNG", "869", 13, 13, DrawPresetDeleteBox},
    {"kavel", "PNG", "372", 75, 75, DrawSwatchSpectrum},
    {"kavel", "PNG", "853", 23, 23, DrawSwatchOverlay<false>},
    {"kavel", "PNG", "854", 23, 23, DrawSwatchOverlay<true>},
    {"kavel", "PNG", "855", 23, 23, DrawEyedropperFace<0>},
    {"kavel", "PNG", "856", 23, 23, DrawEyedropperFace<1>},
    {"kavel", "PNG", "857", 23, 23, DrawEyedropperFace<2>},
    {"kavel", "PNG", "3669", 32, 32, DrawEyedropperCursor},
    {"kavel", "PNG", "833", 8, 8, DrawFrameTile<true, true, false, false>},
    {"kavel", "PNG", "834", 8, 8, DrawFrameTile<false, true, false, false>},
    {"kavel", "PNG", "835", 8, 8, DrawFrameTile<false, true, true, false>},
    {"kavel", "PNG", "836", 8, 8, DrawFrameTile<true, false, false, false>},
    {"kavel", "PNG", "838", 8, 8, DrawFrameTile<false, false, true, false>},
    {"kavel", "PNG", "839", 8, 8, DrawFrameTile<true, false, false, true>},
    {"kavel", "PNG", "840", 8, 8, DrawFrameTile<false, false, false, true>},
    {"kavel", "PNG", "841", 8, 8, DrawFrameTile<false, false, true, true>},
    {"kavel", "PNG", "1817", 15, 47, DrawPageArrow<false, 0>},
    {"kavel", "PNG", "1818", 15, 47, DrawPageArrow<false, 1>},
    {"kavel", "PNG", "1819", 15, 47, DrawPageArrow<false, 2>},
    {"kavel", "PNG", "1816", 15, 47, DrawPageArrow<false, 3>},
    {"kavel", "PNG", "1821", 15, 47, DrawPageArrow<true, 0>},
    {"kavel", "PNG", "1822", 15, 47, DrawPageArrow<true, 1>},
    {"kavel", "PNG", "1823", 15, 47, DrawPageArrow<true, 2>},
    {"kavel", "PNG", "1820", 15, 47, DrawPageArrow<true, 3>},
};

// Built from the whole array, so adding a picture takes only a new row above. The array must be
// defined before this line.
const PictureTable kToolPaneTable(kToolPanePictures);

}  // namespace
}  // namespace tool_pane_pictures
}  // namespace KavelPictures
