// The text form's pictures: its style, alignment, colour, spacing and order buttons in the normal,
// hover, pressed and disabled shades, the faces of its two combo boxes, and the line-spacing
// pop-up's checked and unchecked marks.
#include <QPainterPath>

#include "ComboFace.h"
#include "Pictures.h"

namespace KavelPictures {
namespace text_form_pictures {
namespace {

// The four alignment values must stay adjacent and in this order, because DrawButton subtracts
// kAlignLeft from them to get the number that Lines expects.
enum Glyph {
    kBold,
    kItalic,
    kUnderline,
    kAlignLeft,
    kAlignCenter,
    kAlignRight,
    kAlignJustify,
    kTextColor,
    kLineSpace,
    kFill,
    kOutline,
    kFront,
    kBack
};
// The values index kFills and kInks, so the order here and in both arrays must agree.
// DrawComboFace also hands the value on as a plain number.
enum Shade { kNormal, kHover, kPressed, kDisabled };

// Normal and disabled share a face; only the ink in kInks tells them apart.
const QColor kFills[4] = {QColor(250, 250, 250), QColor(236, 236, 236), QColor(200, 222, 244),
                          QColor(250, 250, 250)};
const QColor kInks[4] = {QColor(60, 60, 60), QColor(30, 30, 30), QColor(30, 80, 150),
                         QColor(190, 190, 190)};

// Draws four text lines in a block 14 wide around c, with the painter's current pen, which the
// caller must set first. The align value is 0 left, 1 centred, 2 right, 3 justified.
void Lines(QPainter& p, const QPointF& c, int align) {
    const qreal widths[4] = {14, 10, 14, 8};
    for (int i = 0; i < 4; ++i) {
        // Justified lines all take the full 14. Otherwise the second line, 10 wide, starts 7 left
        // of the centre when left-aligned, 5 when centred and 3 when right-aligned, where it ends
        // at the block's right edge.
        const qreal w = align == 3 ? 14 : widths[i];
        qreal left = c.x() - 7;
        if (align == 1) left = c.x() - w / 2;
        if (align == 2) left = c.x() + 7 - w;
        const qreal y = c.y() - 6 + i * 4;
        p.drawLine(QPointF(left, y), QPointF(left + w, y));
    }
}

// Paints in layers: the face, a frame for hover and pressed, the glyph, and last the drop arrow
// for the glyphs that have one. Both arguments are fixed at compile time, so each instantiation
// follows one case of the switch.
template <int G, int S>
void DrawButton(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(area, kFills[S]);
    if (S == kPressed || S == kHover) {
        p.setPen(S == kPressed ? QColor(70, 130, 200) : QColor(180, 180, 180));
        p.setBrush(Qt::NoBrush);
        // The inset of 1.5 centres the one-pixel outline on a pixel row or column, which keeps its
        // straight sides crisp under antialiasing.
        p.drawRoundedRect(area.adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
    }
    // The glyphs sit 2 pixels above the middle: in a 30 x 32 button c is (15, 14), and the
    // alignment lines fall at y 8, 12, 16 and 20.
    const QPointF c(area.center().x(), area.center().y() - 2);
    // Set after the frame, whose pen it replaces. The letters take their colour from this pen too,
    // and Lines draws with it.
    p.setPen(QPen(kInks[S], 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the letter the same whatever the device's resolution; a point size
    // would scale with it.
    font.setPixelSize(15);
    switch (G) {
        case kBold:
        case kItalic:
        case kUnderline:
        case kTextColor: {
            font.setBold(G == kBold);
            font.setItalic(G == kItalic);
            font.setUnderline(G == kUnderline);
            p.setFont(font);
            // The colour button's letter is centred in x 2 to 22 only, which leaves the right side
            // to the drop arrow; at width 38 that starts at x 29.
            const QRectF box(area.left() + (G == kTextColor ? 2 : 0), area.top() + 4,
                             G == kTextColor ? 20 : area.width(), 18);
            // The last branch stands for kUnderline, so another glyph added to this group would
            // show a U unless it gets its own branch. For kTextColor all three font settings above
            // are false, giving a plain A.
            const char* letter = G == kTextColor ? "A"
                                 : G == kBold    ? "B"
                                 : G == kItalic  ? "I"
                                                 : "U";
            p.drawText(box, Qt::AlignCenter, QString::fromLatin1(letter));
            break;
        }
        case kAlignLeft:
        case kAlignCenter:
        case kAlignRight:
        case kAlignJustify:
            Lines(p, c, G - kAlignLeft);
            break;
        case kLineSpace:
            // Alignment 3 gives four equal lines, here from x 11 to 25, between the upward arrow
            // at x 6 and the drop arrow, which starts at x 30 in a 39-pixel button.
            Lines(p, QPointF(area.left() + 18, c.y()), 3);
            p.drawLine(QPointF(area.left() + 6, c.y() - 7), QPointF(area.left() + 6, c.y() + 7));
            p.drawLine(QPointF(area.left() + 4, c.y() - 5), QPointF(area.left() + 6, c.y() - 7));
            p.drawLine(QPointF(area.left() + 8, c.y() - 5), QPointF(area.left() + 6, c.y() - 7));
            break;
        case kFill: {
            // A diamond from x 7 to 19, measured from the left edge rather than from c, so that a
            // wider button only moves the drop arrow away from it.
            QPainterPath bucket;
            bucket.moveTo(area.left() + 7, c.y() - 2);
            bucket.lineTo(area.left() + 13, c.y() - 8);
            bucket.lineTo(area.left() + 19, c.y() - 2);
            bucket.lineTo(area.left() + 13, c.y() + 4);
            bucket.closeSubpath();
            p.drawPath(bucket);
            break;
        }
        case kOutline:
            p.drawRect(QRectF(area.left() + 6, c.y() - 7, 14, 12));
            break;
        case kFront:
        case kBack: {
            // Two 9 x 9 squares, shifted by 5, overlap in a 4 x 4 corner. The lower right one is
            // inked in both glyphs; only the drawing order differs. For kFront it is painted last
            // and covers the corner, for kBack it is painted first and the face-coloured square
            // hides that corner.
            const QRectF back(c.x() - 7, c.y() - 7, 9, 9), front(c.x() - 2, c.y() - 2, 9, 9);
            p.setBrush(G == kFront ? kFills[S] : kInks[S]);
            p.drawRect(G == kFront ? back : front);
            p.setBrush(G == kFront ? kInks[S] : kFills[S]);
            p.drawRect(G == kFront ? front : back);
            break;
        }
        default:
            break;
    }
    if (G == kTextColor || G == kFill || G == kOutline || G == kLineSpace) {
        // The drop arrow.
        QPainterPath arrow;
        // The arrow is 6 wide and ends 3 pixels before the right edge: at width 38 it spans x 29
        // to 35.
        const qreal x = area.right() - 9, y = c.y();
        arrow.moveTo(x, y - 1);
        arrow.lineTo(x + 6, y - 1);
        arrow.lineTo(x + 3, y + 2);
        arrow.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(kInks[S]);
        p.drawPath(arrow);
    }
}

// Fixes the shade and the last two arguments, so that the shared face drawing fits the table's
// function column. The width comes from the area, which lets one function serve both the 103 and
// the 45 pixel box.
template <int S>
void DrawComboFace(QPainter& p, const QRectF& area) {
    DrawComboBoxFace(p, area, S, 3.5, 13);
}

// The pop-up's marks: a circle, filled when checked.
template <bool Checked, int S>
void DrawMark(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    // Any shade other than pressed and hover gets the last, normal ink.
    const QColor ink = S == kPressed ? QColor(30, 80, 150)
                       : S == kHover ? QColor(40, 40, 40)
                                     : QColor(90, 90, 90);
    p.setPen(QPen(ink, 1.5));
    p.setBrush(Qt::white);
    // In a 19 x 20 picture the ring spans x 3.5 to 15.5 and y 4 to 16.
    const QRectF ring(area.center().x() - 6, area.center().y() - 6, 12, 12);
    p.drawEllipse(ring);
    if (Checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // The dot is 6 across, so a white gap stays between it and the ring.
        p.drawEllipse(ring.adjusted(3, 3, -3, -3));
    }
}

// The fill, outline and order buttons (759-760, 769-770, 780-787, 1855-1858) are the selection
// form's pictures, which the text form shares.
const Picture kTextFormPictures[] = {
    {"kavel", "PNG", "748", 30, 32, DrawButton<kBold, kNormal>},
    {"kavel", "PNG", "771", 30, 32, DrawButton<kBold, kPressed>},
    {"kavel", "PNG", "749", 30, 32, DrawButton<kBold, kHover>},
    {"kavel", "PNG", "750", 30, 32, DrawButton<kItalic, kNormal>},
    {"kavel", "PNG", "772", 30, 32, DrawButton<kItalic, kPressed>},
    {"kavel", "PNG", "761", 30, 32, DrawButton<kItalic, kHover>},
    {"kavel", "PNG", "751", 30, 32, DrawButton<kUnderline, kNormal>},
    {"kavel", "PNG", "773", 30, 32, DrawButton<kUnderline, kPressed>},
    {"kavel", "PNG", "762", 30, 32, DrawButton<kUnderline, kHover>},
    {"kavel", "PNG", "753", 30, 32, DrawButton<kAlignLeft, kNormal>},
    {"kavel", "PNG", "775", 30, 32, DrawButton<kAlignLeft, kPressed>},
    {"kavel", "PNG", "764", 30, 32, DrawButton<kAlignLeft, kHover>},
    {"kavel", "PNG", "754", 30, 32, DrawButton<kAlignCenter, kNormal>},
    {"kavel", "PNG", "776", 30, 32, DrawButton<kAlignCenter, kPressed>},
    {"kavel", "PNG", "765", 30, 32, DrawButton<kAlignCenter, kHover>},
    {"kavel", "PNG", "755", 30, 32, DrawButton<kAlignRight, kNormal>},
    {"kavel", "PNG", "777", 30, 32, DrawButton<kAlignRight, kPressed>},
    {"kavel", "PNG", "766", 30, 32, DrawButton<kAlignRight, kHover>},
    {"kavel", "PNG", "756", 30, 32, DrawButton<kAlignJustify, kNormal>},
    {"kavel", "PNG", "778", 30, 32, DrawButton<kAlignJustify, kPressed>},
    {"kavel", "PNG", "767", 30, 32, DrawButton<kAlignJustify, kHover>},
    {"kavel", "PNG", "752", 38, 32, DrawButton<kTextColor, kNormal>},
    {"kavel", "PNG", "774", 38, 32, DrawButton<kTextColor, kPressed>},
    {"kavel", "PNG", "763", 38, 32, DrawButton<kTextColor, kHover>},
    {"kavel", "PNG", "758", 39, 32, DrawButton<kLineSpace, kNormal>},
    {"kavel", "PNG", "779", 39, 32, DrawButton<kLineSpace, kPressed>},
    {"kavel", "PNG", "768", 39, 32, DrawButton<kLineSpace, kHover>},
    {"kavel", "PNG", "846", 103, 32, DrawComboFace<kNormal>},
    {"kavel", "PNG", "847", 103, 32, DrawComboFace<kHover>},
    {"kavel", "PNG", "848", 103, 32, DrawComboFace<kPressed>},
    {"kavel", "PNG", "849", 45, 32, DrawComboFace<kNormal>},
    {"kavel", "PNG", "850", 45, 32, DrawComboFace<kHover>},
    {"kavel", "PNG", "851", 45, 32, DrawComboFace<kPressed>},
    {"kavel", "PNG", "1981", 19, 20, DrawMark<false, kNormal>},
    {"kavel", "PNG", "1982", 19, 20, DrawMark<false, kHover>},
    {"kavel", "PNG", "1983", 19, 20, DrawMark<true, kPressed>},
    {"kavel", "PNG", "1984", 19, 20, DrawMark<true, kNormal>},
    {"kavel", "PNG", "1985", 19, 20, DrawMark<true, kNormal>},
    {"kavel", "PNG", "1986", 19, 20, DrawMark<true, kHover>},
    {"kavel", "PNG", "1987", 19, 20, DrawMark<false, kPressed>},
};

// The table's constructor takes the array above, so the array has to be defined before it.
const PictureTable kTextFormTable(kTextFormPictures);

}  // namespace
}  // namespace text_form_pictures
}  // namespace KavelPictures
