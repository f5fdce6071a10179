// The tool pane's undo, redo and insert buttons: a rounded face in the pane's button grey with
// the button's glyph, in the normal, hover, pressed and disabled shades.
#include <QPainterPath>

#include "Pictures.h"

namespace KavelPictures {
namespace {

enum Glyph { kUndo, kRedo, kInsert };
enum Shade { kNormal, kHover, kPressed, kDisabled };

template <int G, int S>
void DrawBarButton(QPainter& p, const QRectF& area) {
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
    const QPointF c = area.center();
    p.setPen(QPen(inks[S], 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (G == kInsert) {
        p.drawLine(QPointF(c.x() - 6, c.y()), QPointF(c.x() + 6, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - 6), QPointF(c.x(), c.y() + 6));
        return;
    }
    // A hooked arrow: a half circle ending in a head, to the left for undo, mirrored for redo.
    const qreal dir = G == kUndo ? 1 : -1;
    QPainterPath hook;
    hook.moveTo(c.x() - 6 * dir, c.y() - 3);
    hook.lineTo(c.x() + 2 * dir, c.y() - 3);
    hook.cubicTo(c.x() + 8 * dir, c.y() - 3, c.x() + 8 * dir, c.y() + 6, c.x() + 2 * dir,
                 c.y() + 6);
    hook.lineTo(c.x() - 2 * dir, c.y() + 6);
    p.drawPath(hook);
    p.drawLine(QPointF(c.x() - 6 * dir, c.y() - 3), QPointF(c.x() - 2 * dir, c.y() - 7));
    p.drawLine(QPointF(c.x() - 6 * dir, c.y() - 3), QPointF(c.x() - 2 * dir, c.y() + 1));
}

// The status bar's zoom control: the slider's track line and thumb, the minus and plus buttons,
// the fit-to-window frame and the side-by-side pair of pages, each normal, hover and pressed.
enum ZoomGlyph { kTrack, kMinus, kPlus, kThumb, kFit, kSideBySide };

template <int G, int S>
void DrawZoomPicture(QPainter& p, const QRectF& area) {
    static const QColor inks[3] = {QColor(90, 90, 90), QColor(40, 40, 40), QColor(30, 100, 180)};
    if (G == kTrack) {
        p.fillRect(area, QColor(150, 150, 150));
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = area.center();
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
            p.setPen(QPen(inks[S], 1.5));
            p.drawRect(QRectF(c.x() - 6, c.y() - 5, 12, 10));
            p.drawLine(QPointF(c.x() - 3, c.y()), QPointF(c.x() + 3, c.y()));
            break;
        default:
            p.setPen(QPen(inks[S], 1.5));
            p.drawRect(QRectF(c.x() - 7, c.y() - 5, 6, 10));
            p.drawRect(QRectF(c.x() + 1, c.y() - 5, 6, 10));
            break;
    }
}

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
};

const PictureTable kToolPaneTable(kToolPanePictures);

}  // namespace
}  // namespace KavelPictures
