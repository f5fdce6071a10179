// The library tiles' pictures: the cover shadow, the frames of user covers and page stacks, the
// folder front and icon, the locks and badges, the label box, the gloss, the fixed dark cover
// and the cover list's check boxes, each at its stored size on transparent.
#include <QLinearGradient>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "Pictures.h"

namespace KavelPictures {
namespace cover_pictures {
namespace {

// A soft dark shadow: rounded rectangles of rising darkness towards the middle.
void DrawCoverShadow(QPainter& p, const QRectF& a) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    for (int k = 0; k < 4; ++k) {
        p.setBrush(QColor(0, 0, 0, 18 + 14 * k));
        p.drawRoundedRect(a.adjusted(k, k, -k, -k), 4, 4);
    }
}

// The frame of an older user cover: white bands above and below a clear window.
void DrawOldCoverFrame(QPainter& p, const QRectF& a) {
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor white(255, 255, 255);
    p.fillRect(QRectF(3, 3, a.width() - 6, 42), white);
    p.fillRect(QRectF(3, 109, a.width() - 6, a.height() - 112), white);
    p.setPen(QColor(200, 200, 200));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(3, 3, a.width() - 7, a.height() - 7));
}

// The folder front, drawn at 285 x 428: a tab flap cut at the top left and a darker edge.
void DrawFolderFront(QPainter& p, const QRectF& a) {
    p.setRenderHint(QPainter::Antialiasing, true);
    const double w = a.width(), h = a.height();
    QPainterPath outline;
    outline.addRect(QRectF(0, 0, w, h));
    QPainterPath window;
    window.addRect(QRectF(30, 30, w - 50, h * 0.62));
    QPainterPath front = outline.subtracted(window);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 176, 110, 230));
    p.drawPath(front);
    QPainterPath flap;
    flap.moveTo(0, 0);
    flap.lineTo(w * 0.4, 0);
    flap.lineTo(w * 0.45, 30);
    flap.lineTo(0, 30);
    flap.closeSubpath();
    p.setBrush(QColor(180, 140, 80, 240));
    p.drawPath(flap);
    p.setPen(QPen(QColor(140, 100, 50), 4));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2, 2, w - 4, h - 4));
}

// The small folder icon of the sub-folder count.
void DrawFolderIcon(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(1, 3, 6, 2), QColor(190, 150, 70));
    p.fillRect(QRect(1, 5, 14, 9), QColor(230, 190, 100));
    p.fillRect(QRect(1, 13, 14, 1), QColor(170, 130, 60));
}

// A padlock: a shackle over a body, scaled into the picture.
template <int R, int G, int B>
void DrawLock(QPainter& p, const QRectF& a) {
    p.setRenderHint(QPainter::Antialiasing, true);
    const double w = a.width(), h = a.height();
    p.setPen(QPen(QColor(R, G, B), std::max(1.5, w / 8)));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(w * 0.25, h * 0.06, w * 0.5, h * 0.6), 0, 180 * 16);
    p.drawLine(QPointF(w * 0.25, h * 0.36), QPointF(w * 0.25, h * 0.45));
    p.drawLine(QPointF(w * 0.75, h * 0.36), QPointF(w * 0.75, h * 0.45));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(R, G, B));
    p.drawRoundedRect(QRectF(w * 0.1, h * 0.45, w * 0.8, h * 0.5), 1.5, 1.5);
}

// The cloud badge.
void DrawCloud(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 140, 220));
    p.drawEllipse(QRectF(2, 6, 7, 7));
    p.drawEllipse(QRectF(5, 3, 8, 8));
    p.drawEllipse(QRectF(9, 6, 6, 6));
    p.drawRect(QRectF(5, 9, 7, 4));
}

// The microphone badge.
void DrawMicrophone(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 90, 90));
    p.drawRoundedRect(QRectF(5.5, 1, 5, 9), 2.5, 2.5);
    p.setPen(QPen(QColor(90, 90, 90), 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(3.5, 4, 9, 8), 180 * 16, 180 * 16);
    p.drawLine(QPointF(8, 12), QPointF(8, 15));
}

// The star badge.
void DrawStar(QPainter& p, const QRectF&) {
    p.setRenderHint(QPainter::Antialiasing, true);
    QPolygonF star;
    for (int k = 0; k < 10; ++k) {
        const double r = (k % 2) ? 3.2 : 7.2;
        const double angle = -M_PI / 2 + k * M_PI / 5;
        star << QPointF(8 + r * std::cos(angle), 8.5 + r * std::sin(angle));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(245, 180, 30));
    p.drawPolygon(star);
}

// A page frame with one, two or three stacked pages, each 2 pixels behind the one before.
template <int Pages>
void DrawPageStack(QPainter& p, const QRectF& a) {
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int k = Pages - 1; k >= 0; --k) {
        const QRectF page(2 + 2 * k, 2 + 2 * k, a.width() - 8, a.height() - 8);
        p.fillRect(page, QColor(250 - 12 * k, 250 - 12 * k, 250 - 12 * k));
        p.setPen(QColor(170, 170, 170));
        p.setBrush(Qt::NoBrush);
        p.drawRect(page.adjusted(0, 0, -1, -1));
    }
}

// The white label box.
void DrawLabelBox(QPainter& p, const QRectF& a) {
    p.fillRect(a, QColor(255, 255, 255, 235));
}

// The gloss over a user-made cover: a light band fading down the left, a spine shadow.
void DrawGloss(QPainter& p, const QRectF& a) {
    QLinearGradient light(0, 0, a.width(), a.height());
    light.setColorAt(0, QColor(255, 255, 255, 110));
    light.setColorAt(0.45, QColor(255, 255, 255, 0));
    light.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(a, light);
    p.fillRect(QRectF(0, 0, 14, a.height()), QColor(0, 0, 0, 60));
}

// The fixed dark cover.
void DrawDarkCover(QPainter& p, const QRectF& a) {
    p.fillRect(QRectF(3, 3, a.width() - 6, a.height() - 6), QColor(48, 50, 56));
    p.fillRect(QRectF(3, 3, 6, a.height() - 6), QColor(30, 30, 34));
}

// The check box: an outlined square, ticked when checked.
template <int Checked>
void DrawCheckBox(QPainter& p, const QRectF& a) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(110, 110, 110), 1));
    p.setBrush(Checked ? QColor(47, 138, 214) : QColor(255, 255, 255));
    p.drawRect(a.adjusted(0.5, 0.5, -0.5, -0.5));
    if (Checked) {
        p.setPen(QPen(QColor(255, 255, 255), 1.8));
        p.drawPolyline(QPolygonF({QPointF(3, 6.5), QPointF(5.5, 9), QPointF(10, 3.5)}));
    }
}

const Picture kCoverPictures[] = {
    {"kavel", "PNG", "870", 86, 133, DrawCoverShadow},
    {"kavel", "PNG", "661", 86, 133, DrawOldCoverFrame},
    {"kavel", "PNG", "619", 285, 428, DrawFolderFront},
    {"kavel", "PNG", "620", 16, 16, DrawFolderIcon},
    {"kavel", "PNG", "676", 11, 12, DrawLock<250, 250, 250>},
    {"kavel", "PNG", "1494", 16, 16, DrawLock<90, 90, 90>},
    {"kavel", "PNG", "625", 16, 16, DrawCloud},
    {"kavel", "PNG", "626", 16, 16, DrawMicrophone},
    {"kavel", "PNG", "623", 16, 16, DrawStar},
    {"kavel", "PNG", "3890", 86, 133, DrawPageStack<1>},
    {"kavel", "PNG", "3891", 86, 133, DrawPageStack<2>},
    {"kavel", "PNG", "3892", 86, 133, DrawPageStack<3>},
    {"kavel", "PNG", "3916", 74, 74, DrawLabelBox},
    {"kavel", "PNG", "3917", 352, 528, DrawGloss},
    {"kavel", "PNG", "3918", 86, 133, DrawDarkCover},
    {"kavel", "PNG", "1968", 13, 13, DrawCheckBox<1>},
    {"kavel", "PNG", "1969", 13, 13, DrawCheckBox<0>},
};

const PictureTable kCoverTable(kCoverPictures);

}  // namespace
}  // namespace cover_pictures
}  // namespace KavelPictures
