// The main toolbar's pictures and the My menu dialog's list icons: button backgrounds and frame
// caps, the command icons with their grey disabled forms, the Sync frames, the New arrow and the
// "more" button. List icons are drawn on pure red, their transparent colour.
#include <QPainterPath>
#include <cmath>

#include "Pictures.h"

namespace KavelPictures {
namespace tool_bar_pictures {
namespace {

// Solid button backgrounds.
template <int R, int G, int B>
void DrawSolid(QPainter& p, const QRectF& area) {
    // The three RGB sets used with this template are repeated in DrawDropArrow and DrawMore, so
    // those pictures blend into the button face beneath them. Change a tone in all three groups of
    // table rows together.
    p.fillRect(area, QColor(R, G, B));
}

// Frame pieces, 27 high: Part 0 the left cap, 1 the middle column, 2 the right cap. The cap
// rounds its corners by leaving the outer corner pixel empty.
template <int Part, int R, int G, int B, int A>
void DrawFramePiece(QPainter& p, const QRectF& area) {
    // The pieces are made of whole pixels, so smoothing is switched off to keep every edge hard.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor border(R, G, B, A);
    // Only the size of the area is read. The rectangles below count from 0, so the painter's
    // origin must be the picture's top left corner.
    const int w = static_cast<int>(area.width());
    const int h = static_cast<int>(area.height());
    // The middle column carries just the top and bottom border pixels, rows 0 and 26 at height 27.
    // What lies between stays transparent.
    if (Part == 1) {
        p.fillRect(QRect(0, 0, 1, 1), border);
        p.fillRect(QRect(0, h - 1, 1, 1), border);
        return;
    }
    // The upright border sits on the outer side: x = 0 for the left cap, x = 2 for the right cap
    // of width 3.
    const int edge = Part == 0 ? 0 : w - 1;
    // Rows 1 to 25 of 27. Rows 0 and 26 belong to the horizontal lines, so no pixel is painted
    // twice. With the half-transparent border (alpha 128) an overlap would show as a darker spot.
    p.fillRect(QRect(edge, 1, 1, h - 2), border);
    // Both horizontal lines are w - 1 long and skip the outer corner: at width 3 the left cap
    // covers x = 1 and 2, the right cap x = 0 and 1.
    const int from = Part == 0 ? 1 : 0;
    p.fillRect(QRect(from, 0, w - 1, 1), border);
    p.fillRect(QRect(from, h - 1, w - 1, 1), border);
}

// The row's separator: a one-pixel grey line.
void DrawDivider(QPainter& p, const QRectF& area) {
    p.fillRect(area, QColor(177, 188, 196));
}

// Command glyphs of 18 x 18, drawn in one colour.
enum Glyph {
    // The values serve only as names, for the template arguments in the table and the cases in
    // DrawGlyph, so their order carries no meaning. A new glyph needs a case in DrawGlyph, or its
    // icon comes out empty.
    kGlyphNew,
    kGlyphNewTemplate,
    kGlyphNewFolder,
    kGlyphOpen,
    kGlyphSave,
    kGlyphSaveAs,
    kGlyphSaveAll,
    kGlyphImport,
    kGlyphExport,
    kGlyphSendTo,
    kGlyphPrint,
    kGlyphUndo,
    kGlyphRedo,
    kGlyphCut,
    kGlyphCopy,
    kGlyphPaste,
    kGlyphDelete,
    kGlyphSeparator,
};

// Outlines a sheet whose top right corner is cut off by 4 units, using the pen and brush already
// set. With (3.5, 1.5, 11, 15) the top edge runs from x = 3.5 to 10.5, the cut goes down to (14.5,
// 5.5) and the sheet ends at y = 16.5. Width and height must stay above 4 for the shape to hold.
void DrawPage(QPainter& p, qreal x, qreal y, qreal w, qreal h) {
    QPainterPath page;
    page.moveTo(x, y);
    page.lineTo(x + w - 4, y);
    page.lineTo(x + w, y + 4);
    page.lineTo(x + w, y + h);
    page.lineTo(x, y + h);
    page.closeSubpath();
    p.drawPath(page);
}

// The step from (6.5, 4.5) to (8, 6) forms the tab at the top left. The open form differs only by
// one inner line that ends on the right side at x = 16.5.
void DrawFolder(QPainter& p, bool open) {
    QPainterPath folder;
    folder.moveTo(1.5, 4.5);
    folder.lineTo(6.5, 4.5);
    folder.lineTo(8, 6);
    folder.lineTo(16.5, 6);
    folder.lineTo(16.5, 15.5);
    folder.lineTo(1.5, 15.5);
    folder.closeSubpath();
    p.drawPath(folder);
    if (open) p.drawLine(QPointF(4, 9), QPointF(16.5, 9));
}

// Three nested outlines: the body, a slot hanging from its top edge at y = 2.5, and a label
// standing on its bottom edge at y = 15.5.
void DrawDisk(QPainter& p) {
    p.drawRect(QRectF(2.5, 2.5, 13, 13));
    p.drawRect(QRectF(5.5, 2.5, 7, 4));
    p.drawRect(QRectF(5, 10.5, 8, 5));
}

// The head is at the second point, so swapping the arguments turns the arrow round, which is how
// Import and Export differ. The barbs are computed from the shaft's direction and fit any slope.
void DrawArrow(QPainter& p, QPointF from, QPointF to) {
    p.drawLine(from, to);
    const qreal angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    for (qreal side : {2.5, -2.5}) {
        // Adding pi points back along the shaft, and side * 0.25 spreads the barbs by 0.625
        // radians, about 36 degrees, to either side. For the shaft (9, 1.5) to (9, 10) the 4-unit
        // barbs end near (11.3, 6.8) and (6.7, 6.8).
        const qreal a = angle + 3.14159265358979 + side * 0.25;
        p.drawLine(to, QPointF(to.x() + 4 * std::cos(a), to.y() + 4 * std::sin(a)));
    }
}

// The undo curve is the redo curve mirrored about x = 9, the middle of the 18-wide icon: each x
// becomes 18 - x, so 4 turns into 14 and 3 into 15. Keep both branches in step when reshaping one.
void DrawTurnArrow(QPainter& p, bool redo) {
    QPainterPath arc;
    if (redo) {
        arc.moveTo(4, 14);
        arc.cubicTo(3, 6, 10, 4, 14, 8);
    } else {
        arc.moveTo(14, 14);
        arc.cubicTo(15, 6, 8, 4, 4, 8);
    }
    p.drawPath(arc);
    // The tip must equal the end point of the curve above, or the head comes loose from it. For
    // redo the two strokes run from (14, 8) to (10, 8) and to (14, 4).
    const QPointF tip = redo ? QPointF(14, 8) : QPointF(4, 8);
    const qreal dx = redo ? -4 : 4;
    p.drawLine(tip, QPointF(tip.x() + dx, tip.y()));
    p.drawLine(tip, QPointF(tip.x(), tip.y() - 4));
}

// Sets the pen, brush and smoothing itself, so callers need only prepare the ground. The
// coordinates are fixed for an 18 x 18 picture and do not scale with the area.
void DrawGlyph(QPainter& p, Glyph glyph, const QColor& ink) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 1.4));
    // Without a brush the pages, folders and boxes are outlines only, and whatever ground was
    // painted before shows through them.
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
        case kGlyphNew:
            DrawPage(p, 3.5, 1.5, 11, 15);
            p.drawLine(QPointF(9, 6), QPointF(9, 12));
            p.drawLine(QPointF(6, 9), QPointF(12, 9));
            break;
        case kGlyphNewTemplate:
            DrawPage(p, 3.5, 1.5, 11, 15);
            for (qreal y : {6.0, 9.0, 12.0}) p.drawLine(QPointF(6, y), QPointF(12, y));
            break;
        case kGlyphNewFolder:
            DrawFolder(p, false);
            p.drawLine(QPointF(9, 8), QPointF(9, 14));
            p.drawLine(QPointF(6, 11), QPointF(12, 11));
            break;
        case kGlyphOpen:
            DrawFolder(p, true);
            break;
        case kGlyphSave:
            DrawDisk(p);
            break;
        case kGlyphSaveAs:
            DrawDisk(p);
            // The slanting stroke across the lower right corner is all that tells Save As from
            // Save.
            p.drawLine(QPointF(11, 16), QPointF(17, 10));
            break;
        case kGlyphSaveAll:
            // Two 11 x 11 outlines shifted by 4 units. As neither is filled, both stay visible
            // where they overlap. The third box is the label of the lower left one and shares its
            // bottom edge at y = 16.5.
            p.drawRect(QRectF(5.5, 1.5, 11, 11));
            p.drawRect(QRectF(1.5, 5.5, 11, 11));
            p.drawRect(QRectF(4, 11.5, 6, 5));
            break;
        case kGlyphImport:
            p.drawRect(QRectF(2.5, 10.5, 13, 5));
            // The arrow stops at y = 10, half a unit above the tray's top edge at 10.5. Export
            // uses the same shaft with its head at the top.
            DrawArrow(p, QPointF(9, 1.5), QPointF(9, 10));
            break;
        case kGlyphExport:
            p.drawRect(QRectF(2.5, 10.5, 13, 5));
            DrawArrow(p, QPointF(9, 10), QPointF(9, 1.5));
            break;
        case kGlyphSendTo:
            p.drawRect(QRectF(1.5, 4.5, 15, 10));
            p.drawLine(QPointF(1.5, 4.5), QPointF(9, 10));
            p.drawLine(QPointF(16.5, 4.5), QPointF(9, 10));
            break;
        case kGlyphPrint:
            p.drawRect(QRectF(4.5, 1.5, 9, 5));
            p.drawRect(QRectF(1.5, 6.5, 15, 7));
            p.drawRect(QRectF(4.5, 11.5, 9, 5));
            break;
        case kGlyphUndo:
            DrawTurnArrow(p, false);
            break;
        case kGlyphRedo:
            DrawTurnArrow(p, true);
            break;
        case kGlyphCut:
            p.drawEllipse(QPointF(5, 14), 2.5, 2.5);
            p.drawEllipse(QPointF(13, 14), 2.5, 2.5);
            p.drawLine(QPointF(6.5, 12), QPointF(13, 2));
            p.drawLine(QPointF(11.5, 12), QPointF(5, 2));
            break;
        case kGlyphCopy:
            // Two equal pages, the second shifted 5 to the right and 3 down. Both outlines show in
            // full because nothing is filled.
            DrawPage(p, 1.5, 1.5, 10, 12);
            DrawPage(p, 6.5, 4.5, 10, 12);
            break;
        case kGlyphPaste:
            p.drawRect(QRectF(2.5, 3.5, 13, 13));
            p.drawRect(QRectF(6.5, 1.5, 5, 4));
            break;
        case kGlyphDelete:
            p.drawLine(QPointF(4, 4), QPointF(14, 14));
            p.drawLine(QPointF(14, 4), QPointF(4, 14));
            break;
        case kGlyphSeparator:
            p.drawLine(QPointF(2, 9), QPointF(16, 9));
            break;
    }
}

// Toolbar icons and the dialog's list icons share this ink, so changing it recolours both sets.
const QColor kIconInk(0x2a, 0x5a, 0x8c);
const QColor kDisabledInk(0xb0, 0xb0, 0xb0);

// A toolbar icon on a transparent ground; the disabled form in grey.
template <Glyph G, bool Disabled>
void DrawIcon(QPainter& p, const QRectF&) {
    // The form is picked at compile time, so an icon and its disabled twin always have the same
    // shape. No ground is painted here.
    DrawGlyph(p, G, Disabled ? kDisabledInk : kIconInk);
}

// A list icon of the My menu dialog, on pure red (its transparent colour).
template <Glyph G>
void DrawListIcon(QPainter& p, const QRectF& area) {
    // The ground has to come first, since the fill covers the whole picture and would wipe out the
    // glyph.
    p.fillRect(area, QColor(255, 0, 0));
    DrawGlyph(p, G, kIconInk);
}

// An icon with no glyph: the whole picture is the transparent colour.
void DrawBlankListIcon(QPainter& p, const QRectF& area) {
    p.fillRect(area, QColor(255, 0, 0));
}

// Sync frame: two arrows chasing each other round a circle, a twelfth of a turn per frame.
template <int Frame>
void DrawSyncFrame(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    // Moving the origin to the centre, (10, 10) in a 20 x 20 picture, makes the rotation turn
    // about it and lets the ring be given around zero. The translation must precede the rotation.
    p.translate(area.center());
    // Positive angles turn clockwise on screen, so frame 3 stands at 90 degrees. The two arrows
    // are each other's half turn, so frame 6 shows the same figure as frame 0.
    p.rotate(Frame * 30.0);
    p.setPen(QPen(QColor(0x2a, 0x8c, 0x4a), 1.8));
    const QRectF ring(-6.5, -6.5, 13, 13);
    for (int half = 0; half < 2; ++half) {
        // drawArc takes sixteenths of a degree, counted anticlockwise from three o'clock. The arcs
        // span 20 to 150 and 200 to 330 degrees, which leaves two gaps of 50.
        p.drawArc(ring, (half * 180 + 20) * 16, 130 * 16);
        const qreal a = (half * 180 + 150) * 3.14159265358979 / 180.0;
        // This is the end of the arc just drawn. The sine is negated because y grows downwards:
        // 150 degrees gives about (-5.6, -3.3), at the upper left.
        const QPointF tip(6.5 * std::cos(a), -6.5 * std::sin(a));
        p.drawLine(tip, tip + QPointF(half == 0 ? -3 : 3, 0));
        p.drawLine(tip, tip + QPointF(0, half == 0 ? 3 : -3));
    }
}

// The small arrow beside New (11 x 11): a down-pointing triangle.
template <int R, int G, int B>
void DrawDropArrow(QPainter& p, const QRectF& area) {
    p.fillRect(area, QColor(R, G, B));
    // With no pen the triangle keeps its exact size, 6 wide and 3.5 high; an outline would widen
    // it. Its point at x = 5.5 is the middle of the 11-pixel picture.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x33, 0x33, 0x33));
    QPainterPath tri;
    tri.moveTo(2.5, 4);
    tri.lineTo(8.5, 4);
    tri.lineTo(5.5, 7.5);
    tri.closeSubpath();
    p.drawPath(tri);
}

// The "more" button (19 x 19): two chevrons.
template <int R, int G, int B>
void DrawMore(QPainter& p, const QRectF& area) {
    p.fillRect(area, QColor(R, G, B));
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1.5));
    // Each chevron is 4 wide and 8 high with its point at y = 9.5, the middle row of 19. Together
    // they span x = 5 to 14, which is centred as well.
    for (qreal x : {5.0, 10.0}) {
        p.drawLine(QPointF(x, 5.5), QPointF(x + 4, 9.5));
        p.drawLine(QPointF(x + 4, 9.5), QPointF(x, 13.5));
    }
}

// Each row ties a picture's identifiers and its size to the function that paints it; template
// arguments give each variant a function of its own. For ids 1893 to 1907 the disabled form is the
// id plus 16, as in 1902 and 1918 for Redo. New (1848, 1885) and Save All (3736, 3737) do not
// follow this. Redo comes before Undo here but after it among the list icons, so check the glyph
// and not just the sequence when editing.
constexpr Picture kToolBarPictures[] = {
    // Backgrounds: normal, hover, pressed.
    {"kavel", "PNG", "1834", 18, 18, DrawSolid<228, 243, 250>},
    {"kavel", "PNG", "1833", 18, 18, DrawSolid<231, 243, 252>},
    {"kavel", "PNG", "1835", 18, 18, DrawSolid<209, 230, 249>},
    // Frame set A (hover, half-transparent) and B (pressed, opaque).
    {"kavel", "PNG", "1886", 3, 27, DrawFramePiece<0, 100, 160, 219, 128>},
    {"kavel", "PNG", "1887", 1, 27, DrawFramePiece<1, 100, 160, 219, 128>},
    {"kavel", "PNG", "1888", 3, 27, DrawFramePiece<2, 100, 160, 219, 128>},
    {"kavel", "PNG", "1889", 3, 27, DrawFramePiece<0, 111, 162, 212, 255>},
    {"kavel", "PNG", "1890", 1, 27, DrawFramePiece<1, 111, 162, 212, 255>},
    {"kavel", "PNG", "1891", 3, 27, DrawFramePiece<2, 111, 162, 212, 255>},
    {"kavel", "PNG", "1849", 1, 38, DrawDivider},
    // Fixed buttons.
    {"kavel", "PNG", "1848", 18, 18, DrawIcon<kGlyphNew, false>},
    {"kavel", "PNG", "1885", 18, 18, DrawIcon<kGlyphNew, true>},
    {"kavel", "PNG", "3736", 18, 18, DrawIcon<kGlyphSaveAll, false>},
    {"kavel", "PNG", "3737", 18, 18, DrawIcon<kGlyphSaveAll, true>},
    // Catalogue icons 1893-1907 (1896 is Save) and their disabled forms 1909-1923.
    {"kavel", "PNG", "1893", 18, 18, DrawIcon<kGlyphNewTemplate, false>},
    {"kavel", "PNG", "1894", 18, 18, DrawIcon<kGlyphNewFolder, false>},
    {"kavel", "PNG", "1895", 18, 18, DrawIcon<kGlyphOpen, false>},
    {"kavel", "PNG", "1896", 18, 18, DrawIcon<kGlyphSave, false>},
    {"kavel", "PNG", "1897", 18, 18, DrawIcon<kGlyphSaveAs, false>},
    {"kavel", "PNG", "1898", 18, 18, DrawIcon<kGlyphImport, false>},
    {"kavel", "PNG", "1899", 18, 18, DrawIcon<kGlyphExport, false>},
    {"kavel", "PNG", "1900", 18, 18, DrawIcon<kGlyphSendTo, false>},
    {"kavel", "PNG", "1901", 18, 18, DrawIcon<kGlyphPrint, false>},
    {"kavel", "PNG", "1902", 18, 18, DrawIcon<kGlyphRedo, false>},
    {"kavel", "PNG", "1903", 18, 18, DrawIcon<kGlyphUndo, false>},
    {"kavel", "PNG", "1904", 18, 18, DrawIcon<kGlyphPaste, false>},
    {"kavel", "PNG", "1905", 18, 18, DrawIcon<kGlyphDelete, false>},
    {"kavel", "PNG", "1906", 18, 18, DrawIcon<kGlyphCut, false>},
    {"kavel", "PNG", "1907", 18, 18, DrawIcon<kGlyphCopy, false>},
    {"kavel", "PNG", "1909", 18, 18, DrawIcon<kGlyphNewTemplate, true>},
    {"kavel", "PNG", "1910", 18, 18, DrawIcon<kGlyphNewFolder, true>},
    {"kavel", "PNG", "1911", 18, 18, DrawIcon<kGlyphOpen, true>},
    {"kavel", "PNG", "1912", 18, 18, DrawIcon<kGlyphSave, true>},
    {"kavel", "PNG", "1913", 18, 18, DrawIcon<kGlyphSaveAs, true>},
    {"kavel", "PNG", "1914", 18, 18, DrawIcon<kGlyphImport, true>},
    {"kavel", "PNG", "1915", 18, 18, DrawIcon<kGlyphExport, true>},
    {"kavel", "PNG", "1916", 18, 18, DrawIcon<kGlyphSendTo, true>},
    {"kavel", "PNG", "1917", 18, 18, DrawIcon<kGlyphPrint, true>},
    {"kavel", "PNG", "1918", 18, 18, DrawIcon<kGlyphRedo, true>},
    {"kavel", "PNG", "1919", 18, 18, DrawIcon<kGlyphUndo, true>},
    {"kavel", "PNG", "1920", 18, 18, DrawIcon<kGlyphPaste, true>},
    {"kavel", "PNG", "1921", 18, 18, DrawIcon<kGlyphDelete, true>},
    {"kavel", "PNG", "1922", 18, 18, DrawIcon<kGlyphCut, true>},
    {"kavel", "PNG", "1923", 18, 18, DrawIcon<kGlyphCopy, true>},
    // Sync frames.
    {"kavel", "PNG", "1836", 20, 20, DrawSyncFrame<0>},
    {"kavel", "PNG", "1837", 20, 20, DrawSyncFrame<1>},
    {"kavel", "PNG", "1838", 20, 20, DrawSyncFrame<2>},
    {"kavel", "PNG", "1839", 20, 20, DrawSyncFrame<3>},
    {"kavel", "PNG", "1840", 20, 20, DrawSyncFrame<4>},
    {"kavel", "PNG", "1841", 20, 20, DrawSyncFrame<5>},
    {"kavel", "PNG", "1842", 20, 20, DrawSyncFrame<6>},
    {"kavel", "PNG", "1843", 20, 20, DrawSyncFrame<7>},
    {"kavel", "PNG", "1844", 20, 20, DrawSyncFrame<8>},
    {"kavel", "PNG", "1845", 20, 20, DrawSyncFrame<9>},
    {"kavel", "PNG", "1846", 20, 20, DrawSyncFrame<10>},
    {"kavel", "PNG", "1847", 20, 20, DrawSyncFrame<11>},
    // The New arrow (normal, hover, pressed) and the "more" button (normal, hover, pressed).
    {"kavel", "PNG", "3865", 11, 11, DrawDropArrow<228, 243, 250>},
    {"kavel", "PNG", "3866", 11, 11, DrawDropArrow<231, 243, 252>},
    {"kavel", "PNG", "3867", 11, 11, DrawDropArrow<209, 230, 249>},
    {"kavel", "PNG", "1924", 19, 19, DrawMore<228, 243, 250>},
    {"kavel", "PNG", "1925", 19, 19, DrawMore<231, 243, 252>},
    {"kavel", "PNG", "1926", 19, 19, DrawMore<209, 230, 249>},
    // The My menu dialog's list icons.
    {"kavel", "PNG", "955", 18, 18, DrawListIcon<kGlyphSeparator>},
    {"kavel", "PNG", "958", 18, 18, DrawListIcon<kGlyphNewTemplate>},
    {"kavel", "PNG", "959", 18, 18, DrawListIcon<kGlyphNewFolder>},
    {"kavel", "PNG", "960", 18, 18, DrawListIcon<kGlyphOpen>},
    {"kavel", "PNG", "962", 18, 18, DrawListIcon<kGlyphSaveAs>},
    {"kavel", "PNG", "963", 18, 18, DrawListIcon<kGlyphImport>},
    {"kavel", "PNG", "964", 18, 18, DrawListIcon<kGlyphExport>},
    {"kavel", "PNG", "965", 18, 18, DrawListIcon<kGlyphSendTo>},
    {"kavel", "PNG", "966", 18, 18, DrawListIcon<kGlyphPrint>},
    {"kavel", "PNG", "967", 18, 18, DrawListIcon<kGlyphUndo>},
    {"kavel", "PNG", "968", 18, 18, DrawListIcon<kGlyphRedo>},
    {"kavel", "PNG", "969", 18, 18, DrawListIcon<kGlyphPaste>},
    {"kavel", "PNG", "970", 18, 18, DrawListIcon<kGlyphDelete>},
    {"kavel", "PNG", "971", 18, 18, DrawListIcon<kGlyphCut>},
    {"kavel", "PNG", "972", 18, 18, DrawListIcon<kGlyphCopy>},
    {"kavel", "PNG", "1850", 18, 18, DrawBlankListIcon},
};

// The drawing functions and the array are local to this unit, so this object is what carries the
// pictures out of it. A drawing function without a row above is never offered.
const PictureTable kToolBarTable(kToolBarPictures);

}  // namespace
}  // namespace tool_bar_pictures
}  // namespace KavelPictures
