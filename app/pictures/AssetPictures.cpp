// The pictures of the program's built-in files: template previews and thumbnails, page
// backgrounds and their thumbnails, patterns, covers, clip art, frames, shape thumbnails,
// template element pictures and video icons, one per row of the asset tables, at the row's size.
#include <QPainterPath>
#include <QPolygonF>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "AssetRows.h"
#include "Pictures.h"
#include "ShapeRows.h"

namespace KavelPictures {
namespace asset_pictures {
namespace {

using asset_rows::Look;
using asset_rows::PictureRow;

// Concatenates row tables of different lengths into one array at compile time. The result's size
// is the sum of the tables' sizes, and the rows keep the order of the arguments.
template <size_t... N>
constexpr auto Join(const std::array<PictureRow, N>&... tables) {
    // The braces zero the rows first, since the copies below assign to elements that must already
    // exist.
    std::array<PictureRow, (N + ...)> all{};
    // The fold runs from left to right and moves i on after a copy: with tables of 3 and 2 rows
    // the first lands at 0 and the second at 3.
    size_t i = 0;
    ((std::copy(tables.begin(), tables.end(), all.begin() + static_cast<long>(i)), i += N), ...);
    return all;
}

// A row's position here is the index that DrawAt, DrawTable and AssetPictures share, so the three
// agree however the tables are ordered.
constexpr auto kRows =
    Join(asset_rows::kBackgrounds, asset_rows::kPatterns, asset_rows::kCovers, asset_rows::kClipArt,
         asset_rows::kClipArtThumbnails, asset_rows::kFrames, asset_rows::kFramePreviews,
         asset_rows::kShapeThumbnails, asset_rows::kTemplateImages, asset_rows::kVideoIcons,
         asset_rows::kTemplatePictures);

// Spreads variants round the colour circle. 47 shares no factor with 360, so 360 successive
// variants get different hues; variant 8 gives 376 % 360 = 16. Callers lower the saturation for
// paper and raise it for ink.
QColor Hue(int variant, int saturation = 150, int value = 230) {
    return QColor::fromHsv((variant * 47) % 360, saturation, value);
}

// A page: paper, then the style's rules (lines, grid, columns, boxes, frames).
void DrawPage(QPainter& p, const QRectF& a, int style) {
    // Style 0 is pure white and ends here; other styles get a barely tinted paper, then rules in
    // the same hue.
    p.fillRect(a, style == 0 ? QColor(255, 255, 255) : Hue(style, 18, 252));
    if (style == 0) return;
    // The rules' spacing, a thirtieth of the height. The floor of 4 keeps small thumbnails from
    // closing up, and keeps the loops below advancing: a height of 60 would otherwise give 2.
    const double unit = std::max(4.0, a.height() / 30);
    QPen rule(Hue(style, 90, 200), std::max(1.0, a.height() / 800));
    p.setPen(rule);
    // Style 0 has already returned, so the ruled page is reached by 5, 10, 15 and so on.
    switch (style % 5) {
        case 0:  // ruled lines
            for (double y = a.top() + unit * 3; y < a.bottom() - unit; y += unit)
                p.drawLine(QPointF(a.left() + unit, y), QPointF(a.right() - unit, y));
            break;
        case 1:  // grid
            for (double y = a.top() + unit; y < a.bottom(); y += unit)
                p.drawLine(QPointF(a.left(), y), QPointF(a.right(), y));
            for (double x = a.left() + unit; x < a.right(); x += unit)
                p.drawLine(QPointF(x, a.top()), QPointF(x, a.bottom()));
            break;
        case 2:  // two columns of lines
            for (double y = a.top() + unit * 3; y < a.bottom() - unit; y += unit) {
                p.drawLine(QPointF(a.left() + unit, y), QPointF(a.center().x() - unit / 2, y));
                p.drawLine(QPointF(a.center().x() + unit / 2, y), QPointF(a.right() - unit, y));
            }
            break;
        case 3:  // check boxes
            // Rows are one and a half units apart, which leaves half a unit between boxes.
            // Stopping two units above the bottom keeps the last box, one unit high, on the page.
            for (double y = a.top() + unit * 3; y < a.bottom() - unit * 2; y += unit * 1.5) {
                p.drawRect(QRectF(a.left() + unit, y, unit, unit));
                p.drawLine(QPointF(a.left() + unit * 2.5, y + unit),
                           QPointF(a.right() - unit, y + unit));
            }
            break;
        default:  // a framed box with a title band
            p.fillRect(QRectF(a.left(), a.top(), a.width(), unit * 3), Hue(style, 60, 240));
            // The frame starts at four units, one below the three-unit title band.
            p.drawRect(a.adjusted(unit, unit * 4, -unit, -unit));
            break;
    }
}

void DrawTile(QPainter& p, const QRectF& a, int variant) {
    p.fillRect(a, Hue(variant, 25, 250));
    p.setPen(Qt::NoPen);
    p.setBrush(Hue(variant, 110, 220));
    // The cell size comes from the width and serves both directions, so the eight rows fill the
    // area only when it is square.
    const double step = a.width() / 8;
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) {
            const QRectF cell(a.left() + col * step, a.top() + row * step, step, step);
            // The variant picks dots, a chequerboard or upright stripes. A stripe is half a cell
            // wide and stands in every second column, so it takes a quarter of its period.
            switch (variant % 3) {
                case 0:
                    p.drawEllipse(cell.center(), step / 4, step / 4);
                    break;
                case 1:
                    if ((row + col) % 2 == 0) p.drawRect(cell);
                    break;
                default:
                    if (col % 2 == 0) p.drawRect(cell.adjusted(0, 0, -step / 2, 0));
                    break;
            }
        }
}

// A page background's tile: writing paper that repeats without a seam (dots, ruled lines or a
// grid, four rules to a tile, each half a rule from the tile's edges), in the variant's hue.
void DrawPaperTile(QPainter& p, const QRectF& a, int variant) {
    p.fillRect(a, Hue(variant, 18, 252));
    // With a width of 400 the rules fall at 50, 150, 250 and 350. The next tile's first rule is
    // then at 450, the same 100 further on, which is why the seam does not show.
    const double step = a.width() / 4;
    const QColor ink = Hue(variant, 90, 200);
    const double width = std::max(1.0, a.width() / 134);
    switch (variant % 3) {
        case 0:  // dots
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            for (int row = 0; row < 4; ++row)
                for (int col = 0; col < 4; ++col)
                    p.drawEllipse(
                        QPointF(a.left() + (col + 0.5) * step, a.top() + (row + 0.5) * step),
                        width * 1.5, width * 1.5);
            break;
        case 1:  // ruled lines
            p.setPen(QPen(ink, width));
            for (int row = 0; row < 4; ++row) {
                const double y = a.top() + (row + 0.5) * step;
                p.drawLine(QPointF(a.left(), y), QPointF(a.right(), y));
            }
            break;
        default:  // a grid
            p.setPen(QPen(ink, width));
            for (int k = 0; k < 4; ++k) {
                const double y = a.top() + (k + 0.5) * step;
                const double x = a.left() + (k + 0.5) * step;
                p.drawLine(QPointF(a.left(), y), QPointF(a.right(), y));
                p.drawLine(QPointF(x, a.top()), QPointF(x, a.bottom()));
            }
            break;
    }
}

// A thumbnail of a page whose background is the tile repeated: a page's width of the tiles,
// made smaller as a whole.
void DrawTiledPage(QPainter& p, const QRectF& a, int variant) {
    // The image starts with undefined pixels; DrawPaperTile fills the whole rectangle before it
    // draws, so none of them survive.
    QImage tile(asset_rows::kPatternSide, asset_rows::kPatternSide, QImage::Format_RGB32);
    {
        // The inner block ends this painter before the tile is used as a brush.
        QPainter tilePainter(&tile);
        tilePainter.setRenderHint(QPainter::Antialiasing);
        DrawPaperTile(tilePainter, QRectF(tile.rect()), variant);
    }
    const int side = asset_rows::kPortraitWidth;
    // The page takes the thumbnail's proportions at full page width: a 90 by 120 area gives a
    // height of 4/3 of side. The lower bound of 1 avoids a division by zero.
    QImage page(side, side * a.height() / std::max(1.0, a.width()), QImage::Format_RGB32);
    // The unnamed painter is gone at the end of this statement, so the page is finished when it is
    // scaled below.
    QPainter(&page).fillRect(page.rect(), QBrush(tile));
    // Ignoring the aspect ratio costs at most a rounding difference, because the page was made in
    // the area's proportions. Smooth scaling blends thin rules instead of dropping them.
    p.drawImage(a, page.scaled(a.size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// Maps a shape's points, given as fractions of the box, to picture coordinates. In a box of 100 by
// 60 at (10, 10), the point (0.5, 0) becomes (60, 10).
QPolygonF Outline(const shape_rows::Shape& shape, const QRectF& box) {
    QPolygonF polygon;
    for (const auto& [x, y] : shape.points)
        polygon << QPointF(box.left() + x * box.width(), box.top() + y * box.height());
    return polygon;
}

void DrawShape(QPainter& p, const QRectF& a, int index) {
    const shape_rows::Shape shape = shape_rows::ShapeAt(index);
    // A margin of 15% on each side leaves the middle 70%, which also gives the two-pixel outline
    // room.
    const QRectF box =
        a.adjusted(a.width() * 0.15, a.height() * 0.15, -a.width() * 0.15, -a.height() * 0.15);
    p.setPen(QPen(QColor(51, 51, 51), 2));
    p.setBrush(QColor(120, 170, 220));
    switch (shape.kind) {
        case shape_rows::Kind::kRect:
            p.drawRect(box);
            break;
        case shape_rows::Kind::kRoundRect:
            p.drawRoundedRect(box, box.width() / 5, box.height() / 5);
            break;
        case shape_rows::Kind::kOval:
            p.drawEllipse(box);
            break;
        case shape_rows::Kind::kArc:
            p.setBrush(Qt::NoBrush);
            // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock, so
            // this is the upper right quarter.
            p.drawArc(box, 0, 90 * 16);
            break;
        case shape_rows::Kind::kCurve: {
            // A curve needs at least four points, in this order: start, two control points, end.
            const QPolygonF c = Outline(shape, box);
            QPainterPath path(c[0]);
            path.cubicTo(c[1], c[2], c[3]);
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
            break;
        }
        case shape_rows::Kind::kLine:
        case shape_rows::Kind::kPolyline:
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(Outline(shape, box));
            break;
        case shape_rows::Kind::kPolygon:
            p.drawPolygon(Outline(shape, box));
            break;
    }
}

// A five-pointed star in the box, filled to the fraction (0, a half or whole).
void DrawStar(QPainter& p, const QRectF& box, double filled) {
    QPolygonF star;
    for (const auto& [x, y] : shape_rows::RegularPolygon(5, 0.45))
        star << QPointF(box.left() + x * box.width(), box.top() + y * box.height());
    p.setPen(QPen(QColor(230, 160, 0), 1.5));
    // A fully transparent brush, so this first pass leaves the outline and an empty star.
    p.setBrush(QColor(255, 255, 255, 0));
    p.drawPolygon(star);
    if (filled <= 0) return;
    // The saved state confines the clip to this star; without the restore, the next star of a
    // rating bar would be cut off by it.
    p.save();
    // The whole star is drawn again but shows only up to the fraction: a box 20 wide filled to 0.5
    // is painted over its left 10.
    p.setClipRect(QRectF(box.left(), box.top(), box.width() * filled, box.height()));
    p.setBrush(QColor(255, 190, 0));
    p.drawPolygon(star);
    p.restore();
}

// The variant k selects a group by range, and each branch subtracts its group's first number to
// get a position in it. The bounds must therefore follow the order of the template image rows.
void DrawTemplateImage(QPainter& p, const QRectF& a, int k) {
    const QRectF inner =
        a.adjusted(a.width() * 0.1, a.height() * 0.1, -a.width() * 0.1, -a.height() * 0.1);
    p.setPen(QPen(QColor(51, 51, 51), 2));
    if (k == 0) {  // the pressed popup button
        p.setBrush(QColor(0, 0, 0, 60));
        p.drawRoundedRect(inner, 6, 6);
    } else if (k <= 10) {  // weather: sun, cloud, rain, snow, storm
        // Variants 1 to 5 and 6 to 10 show the same five kinds of weather: k = 7 gives 1, a cloud.
        const int w = (k - 1) % 5;
        p.setBrush(w == 0 ? QColor(255, 190, 0) : QColor(180, 190, 205));
        if (w == 0)
            p.drawEllipse(inner.adjusted(inner.width() / 5, inner.height() / 5, -inner.width() / 5,
                                         -inner.height() / 5));
        else
            p.drawEllipse(inner.adjusted(0, inner.height() / 4, 0, -inner.height() / 4));
        if (w >= 2)
            for (int d = 0; d < 3; ++d)
                p.drawLine(
                    QPointF(inner.left() + inner.width() * (0.3 + 0.2 * d),
                            inner.bottom() - inner.height() / 5),
                    QPointF(inner.left() + inner.width() * (0.25 + 0.2 * d), inner.bottom()));
    } else if (k <= 16) {  // anniversary messages: a ribbon with a heart
        p.setBrush(Hue(k, 90, 245));
        p.drawRoundedRect(inner, inner.height() / 3, inner.height() / 3);
        p.setBrush(QColor(230, 60, 90));
        p.drawEllipse(QRectF(inner.left() + inner.height() / 4, inner.top() + inner.height() / 4,
                             inner.height() / 2, inner.height() / 2));
    } else if (k <= 22) {  // check marks: on, off, delete
        // 17 to 22 run through the three states twice. State 1 has no branch below, as the empty
        // box is its whole picture.
        const int which = (k - 17) % 3;
        p.setBrush(Qt::white);
        p.drawRect(inner);
        if (which == 0) {
            p.setPen(QPen(QColor(40, 150, 60), 3));
            p.drawPolyline(QPolygonF()
                           << QPointF(inner.left() + inner.width() * 0.2, inner.center().y())
                           << QPointF(inner.center().x(), inner.bottom() - inner.height() * 0.2)
                           << QPointF(inner.right() - inner.width() * 0.1,
                                      inner.top() + inner.height() * 0.15));
        } else if (which == 2) {
            p.setPen(QPen(QColor(200, 40, 40), 3));
            p.drawLine(inner.topLeft(), inner.bottomRight());
            p.drawLine(inner.topRight(), inner.bottomLeft());
        }
    } else if (k <= 26) {  // popup stars: empty, full, left half, right half
        const int which = k - 23;
        if (which == 3) {
            // Mirrors the picture, x becoming width - x, so the left half that DrawStar fills
            // appears on the right. The star stays in place because the area starts at 0 and inner
            // has equal margins.
            p.translate(a.width(), 0);
            p.scale(-1, 1);
        }
        DrawStar(p, inner, which == 0 ? 0 : which == 1 ? 1 : 0.5);
    } else {  // the rating bar of 0 to 10 half stars
        const int halves = k - 27;
        const double side = a.height() * 0.9;
        // The width left over by five stars is shared by six gaps, two of them at the ends. An
        // area of 150 by 20 gives stars of 18 and gaps of 10.
        const double gap = (a.width() - side * 5) / 6;
        for (int s = 0; s < 5; ++s) {
            const QRectF box(a.left() + gap + s * (side + gap), a.top() + a.height() * 0.05, side,
                             side);
            // The half stars remaining for this position. With 5 halves the values are 5, 3, 1, -1
            // and -3: two full stars, one half and two empty.
            const int left = halves - s * 2;
            DrawStar(p, box, left >= 2 ? 1 : left == 1 ? 0.5 : 0);
        }
    }
}

// Draws one row by its look. What the variant means depends on the look: an index into a table for
// templates and shapes, a seed for hue and pattern for most others.
void DrawRow(const PictureRow& row, QPainter& p, const QRectF& a) {
    const int v = row.variant;
    switch (row.look) {
        case Look::kTemplatePreview:
        case Look::kTemplateThumbnail: {
            // The template's own page background, or plain paper.
            const int background = asset_rows::kTemplateNotes[v].backgroundId;
            // Stays 0, plain paper, when no template background has this id.
            int style = 0;
            for (int k = 0; k < 16; ++k)
                if (asset_rows::kTemplateBackgrounds[k].backgroundId == background) style = 21 + k;
            DrawPage(p, a, style);
            p.setPen(QPen(QColor(177, 188, 196), 1));
            p.setBrush(Qt::NoBrush);
            // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so
            // the rectangle is made smaller to keep the right and bottom edges in the picture.
            p.drawRect(a.adjusted(0, 0, -1, -1));
            break;
        }
        case Look::kBackgroundThumbnail:
            // The first is plain paper, laid over the whole page as it is.
            if (v == 0) {
                DrawPage(p, a, 0);
                break;
            }
            // The background list pairs these thumbnails with a tile laid over the whole page:
            // each shows that page.
            if (asset_rows::IsTiledBackground(v)) {
                DrawTiledPage(p, a, v);
                break;
            }
            // Must stay the same style as kBackground uses for this variant, so that the thumbnail
            // shows the page it stands for. The 1 is added because style 0 is plain white.
            DrawPage(p, a, v + 1);
            break;
        case Look::kBackground:
            DrawPage(p, a, v + 1);
            break;
        case Look::kBackgroundPattern:
            DrawPaperTile(p, a, v);
            break;
        case Look::kPattern:
            DrawTile(p, a, v);
            break;
        case Look::kCover:
            if (v == 0) {  // the transparent empty cover: its outline only
                p.setPen(QPen(QColor(177, 188, 196), 1));
                // The half-pixel inset centres the pen on the outermost pixels, which keeps the
                // line sharp under antialiasing.
                p.drawRect(a.adjusted(0.5, 0.5, -0.5, -0.5));
            } else {
                p.fillRect(a, Hue(v, 120, 210));
                p.fillRect(QRectF(a.left(), a.top(), a.width() / 8, a.height()), Hue(v, 160, 150));
                p.fillRect(
                    QRectF(a.width() * 0.25, a.height() * 0.2, a.width() * 0.6, a.height() * 0.15),
                    QColor(255, 255, 255, 200));
            }
            break;
        case Look::kClipArt:
        case Look::kClipArtThumbnail: {
            p.setPen(QPen(Hue(v, 200, 140), std::max(1.0, a.width() / 60)));
            p.setBrush(Hue(v));
            const QRectF box =
                a.adjusted(a.width() / 8, a.height() / 8, -a.width() / 8, -a.height() / 8);
            shape_rows::Shape shape;
            // Gives 3 to 8 corners; even variants pass 0.5 where DrawStar passes 0.45 for its
            // star, odd ones pass 0. Variant 4 asks for 7 corners with 0.5, while multiples of 7
            // become an ellipse instead.
            shape.points = shape_rows::RegularPolygon(3 + v % 6, v % 2 == 0 ? 0.5 : 0);
            if (v % 7 == 0)
                p.drawEllipse(box);
            else
                p.drawPolygon(Outline(shape, box));
            p.setBrush(Qt::white);
            p.drawEllipse(box.center(), box.width() / 10, box.width() / 10);
            break;
        }
        case Look::kFrame: {
            // A nine-patch: the outer pixel row and column mark the stretchable middle.
            const QRectF body = a.adjusted(1, 1, -1, -1);
            // The pen is centred on the rectangle, so insetting by half its width puts its outer
            // edge on the body's edge: a body 80 wide has a pen of 10 and an inset of 5. The
            // height uses the same inset because the pen is equally thick on all sides.
            p.setPen(QPen(Hue(v, 140, 180), body.width() / 8));
            p.setBrush(Qt::NoBrush);
            p.drawRect(body.adjusted(body.width() / 16, body.width() / 16, -body.width() / 16,
                                     -body.width() / 16));
            // The marks must be exact black pixels; antialiasing could blend them with their
            // neighbours.
            p.setRenderHint(QPainter::Antialiasing, false);
            // The top mark gives the columns that stretch and the left mark the rows, here the
            // middle third of each: 30 to 60 in a picture 90 wide.
            p.fillRect(QRectF(a.width() / 3, 0, a.width() / 3, 1), Qt::black);
            p.fillRect(QRectF(0, a.height() / 3, 1, a.height() / 3), Qt::black);
            break;
        }
        case Look::kFramePreview:
            p.fillRect(a.adjusted(10, 10, -10, -10), QColor(200, 220, 240));
            // A pen of 8 at an inset of 6 covers 2 to 10, so it ends exactly where the filled
            // middle begins.
            p.setPen(QPen(Hue(v, 140, 180), 8));
            p.drawRect(a.adjusted(6, 6, -6, -6));
            break;
        case Look::kShapeThumbnail:
            DrawShape(p, a, v);
            break;
        case Look::kTemplateImage:
            DrawTemplateImage(p, a, v);
            break;
        case Look::kVideoIcon:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 150));
            p.drawEllipse(a);
            p.setBrush(Qt::white);
            // Variant 0 is the pause sign, two bars placed evenly about the middle; any other is
            // the play triangle.
            if (v == 0) {
                p.drawRect(QRectF(a.width() * 0.33, a.height() * 0.28, a.width() * 0.12,
                                  a.height() * 0.44));
                p.drawRect(QRectF(a.width() * 0.55, a.height() * 0.28, a.width() * 0.12,
                                  a.height() * 0.44));
            } else {
                p.drawPolygon(QPolygonF() << QPointF(a.width() * 0.38, a.height() * 0.28)
                                          << QPointF(a.width() * 0.72, a.height() * 0.5)
                                          << QPointF(a.width() * 0.38, a.height() * 0.72));
            }
            break;
        case Look::kScribletBackground:
            // Nothing is drawn for this look, so the picture stays as the painter received it.
            break;
    }
}

// Takes the row's index as a template argument, which makes each row's drawing a plain function
// that fits the table's pointer type without carrying any data.
template <size_t I>
void DrawAt(QPainter& p, const QRectF& a) {
    DrawRow(kRows[I], p, a);
}

// One drawing function per row, as a table (a braced list, not a fold expression, so the
// number of rows is not held to a compiler's nesting limit).
template <size_t... I>
constexpr std::array<void (*)(QPainter&, const QRectF&), sizeof...(I)> DrawTable(
    std::index_sequence<I...>) {
    return {&DrawAt<I>...};
}

const std::vector<Picture>& AssetPictures() {
    static constexpr auto kDraw = DrawTable(std::make_index_sequence<kRows.size()>());
    // The pictures point into these strings, so the strings must outlive them and must not move. A
    // static array of fixed size ensures both; a growing vector could relocate short strings
    // together with their characters.
    static std::array<std::string, kRows.size()> keys;
    // Built once, on the first call; later calls return the same list.
    static const std::vector<Picture> pictures = [] {
        std::vector<Picture> made;
        made.reserve(kRows.size());
        for (size_t i = 0; i < kRows.size(); ++i) {
            // The key is the resource id in decimal, and the string must be set before its c_str()
            // is taken in the next statement.
            keys[i] = std::to_string(kRows[i].resourceId);
            made.push_back(
                {"kavel", "PNG", keys[i].c_str(), kRows[i].width, kRows[i].height, kDraw[i]});
        }
        return made;
    }();
    return pictures;
}

// Constructed during static initialisation. The rows are compile-time constants and the list is
// built on demand inside the function, so this does not depend on the order in which other source
// files are initialised.
const PictureTable table(AssetPictures());

}  // namespace
}  // namespace asset_pictures
}  // namespace KavelPictures
