// The eraser and selection forms' buttons: a rounded face in the tool pane's greys with the
// button's glyph (none for Clear all, whose caption the button draws), in the normal, hover,
// pressed and disabled shades. The colour buttons leave their lower bar free for the swatch and
// show a drop arrow on their right part.
#include <QPainterPath>

#include "Pictures.h"

namespace KavelPictures {
namespace eraser_selection_pictures {
namespace {

enum FormGlyph { kPlain, kLasso, kRectangle, kFront, kBack, kFill, kOutline };
enum FormShade { kFormNormal, kFormHover, kFormPressed, kFormDisabled };

template <int G, int S>
void DrawFormButton(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    static const QColor fills[4] = {QColor(231, 231, 231), QColor(242, 242, 242),
                                    QColor(200, 222, 244), QColor(238, 238, 238)};
    static const QColor frames[4] = {QColor(176, 176, 176), QColor(150, 150, 150),
                                     QColor(70, 130, 200), QColor(210, 210, 210)};
    static const QColor inks[4] = {QColor(70, 70, 70), QColor(40, 40, 40), QColor(30, 80, 150),
                                   QColor(185, 185, 185)};
    p.setPen(frames[S]);
    p.setBrush(fills[S]);
    p.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    const QPen ink(inks[S], 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(ink);
    p.setBrush(Qt::NoBrush);
    const QPointF c = area.center();
    switch (G) {
        case kLasso: {
            QPainterPath loop;
            loop.moveTo(c.x() - 2, c.y() + 7);
            loop.cubicTo(c.x() - 16, c.y() + 4, c.x() - 14, c.y() - 8, c.x(), c.y() - 8);
            loop.cubicTo(c.x() + 14, c.y() - 8, c.x() + 14, c.y() + 4, c.x() + 2, c.y() + 4);
            loop.lineTo(c.x() - 2, c.y() + 9);
            p.drawPath(loop);
            break;
        }
        case kRectangle:
            p.setPen(QPen(inks[S], 1.5, Qt::DashLine));
            p.drawRect(QRectF(c.x() - 12, c.y() - 7, 24, 14));
            break;
        case kFront:
        case kBack: {
            // Two sheets; the front one filled for bring to front, the back one for send to back.
            const QRectF back(c.x() - 8, c.y() - 9, 12, 12);
            const QRectF front(c.x() - 4, c.y() - 3, 12, 12);
            p.setBrush(G == kBack ? inks[S] : fills[S]);
            p.drawRect(back);
            p.setBrush(G == kFront ? inks[S] : fills[S]);
            p.drawRect(front);
            break;
        }
        case kFill:
        case kOutline: {
            // The glyph above the swatch bar (y 25..28), the drop arrow right of x 25.
            const QPointF g(area.left() + 15, area.top() + 13);
            if (G == kFill) {
                QPainterPath bucket;
                bucket.moveTo(g.x() - 6, g.y() - 2);
                bucket.lineTo(g.x(), g.y() - 8);
                bucket.lineTo(g.x() + 6, g.y() - 2);
                bucket.lineTo(g.x(), g.y() + 4);
                bucket.closeSubpath();
                p.drawPath(bucket);
            } else {
                p.drawLine(QPointF(g.x() - 6, g.y() + 4), QPointF(g.x() + 5, g.y() - 7));
                p.drawLine(QPointF(g.x() - 6, g.y() + 4), QPointF(g.x() - 3, g.y() + 4));
            }
            QPainterPath arrow;
            arrow.moveTo(area.left() + 30, area.top() + 14);
            arrow.lineTo(area.left() + 36, area.top() + 14);
            arrow.lineTo(area.left() + 33, area.top() + 18);
            arrow.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(inks[S]);
            p.drawPath(arrow);
            break;
        }
        default:
            break;
    }
}

const Picture kEraserSelectionPictures[] = {
    // Clear all.
    {"kavel", "PNG", "3683", 168, 29, DrawFormButton<kPlain, kFormNormal>},
    {"kavel", "PNG", "3684", 168, 29, DrawFormButton<kPlain, kFormHover>},
    {"kavel", "PNG", "3685", 168, 29, DrawFormButton<kPlain, kFormPressed>},
    {"kavel", "PNG", "3682", 168, 29, DrawFormButton<kPlain, kFormDisabled>},
    // Lasso and rectangle.
    {"kavel", "PNG", "3828", 85, 27, DrawFormButton<kLasso, kFormNormal>},
    {"kavel", "PNG", "3826", 85, 27, DrawFormButton<kLasso, kFormHover>},
    {"kavel", "PNG", "3827", 85, 27, DrawFormButton<kLasso, kFormPressed>},
    {"kavel", "PNG", "3829", 85, 27, DrawFormButton<kRectangle, kFormNormal>},
    {"kavel", "PNG", "3830", 85, 27, DrawFormButton<kRectangle, kFormHover>},
    {"kavel", "PNG", "3831", 85, 27, DrawFormButton<kRectangle, kFormPressed>},
    // Bring to front and send to back.
    {"kavel", "PNG", "782", 30, 32, DrawFormButton<kFront, kFormNormal>},
    {"kavel", "PNG", "783", 30, 32, DrawFormButton<kFront, kFormHover>},
    {"kavel", "PNG", "784", 30, 32, DrawFormButton<kFront, kFormPressed>},
    {"kavel", "PNG", "1857", 30, 32, DrawFormButton<kFront, kFormDisabled>},
    {"kavel", "PNG", "785", 30, 32, DrawFormButton<kBack, kFormNormal>},
    {"kavel", "PNG", "786", 30, 32, DrawFormButton<kBack, kFormHover>},
    {"kavel", "PNG", "787", 30, 32, DrawFormButton<kBack, kFormPressed>},
    {"kavel", "PNG", "1858", 30, 32, DrawFormButton<kBack, kFormDisabled>},
    // Fill and outline colour.
    {"kavel", "PNG", "759", 41, 32, DrawFormButton<kFill, kFormNormal>},
    {"kavel", "PNG", "769", 41, 32, DrawFormButton<kFill, kFormHover>},
    {"kavel", "PNG", "780", 41, 32, DrawFormButton<kFill, kFormPressed>},
    {"kavel", "PNG", "1855", 41, 32, DrawFormButton<kFill, kFormDisabled>},
    {"kavel", "PNG", "760", 41, 32, DrawFormButton<kOutline, kFormNormal>},
    {"kavel", "PNG", "770", 41, 32, DrawFormButton<kOutline, kFormHover>},
    {"kavel", "PNG", "781", 41, 32, DrawFormButton<kOutline, kFormPressed>},
    {"kavel", "PNG", "1856", 41, 32, DrawFormButton<kOutline, kFormDisabled>},
};

const PictureTable kEraserSelectionTable(kEraserSelectionPictures);

}  // namespace
}  // namespace eraser_selection_pictures
}  // namespace KavelPictures
