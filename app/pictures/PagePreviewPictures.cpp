// The page preview pop-up's pictures: its faces (a speech bubble pointing left at the tile it
// belongs to, one per width), the list's tiled background, the page frames, the plus icon, the
// lock page and the lock icon, each at its stored size on transparent.
#include <QPainterPath>
#include <cmath>

#include "Pictures.h"

namespace KavelPictures {
namespace page_preview_pictures {
namespace {

const QColor kFaceFill(0xF7, 0xF8, 0xFA);
const QColor kFaceEdge(0xB4, 0xBC, 0xC6);

// A rounded bubble over the whole picture but its left 10 pixels, which hold the pointer.
void DrawFace(QPainter& p, const QRectF& a) {
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF body(10.5, 0.5, a.width() - 11, a.height() - 1);
    QPainterPath bubble;
    bubble.addRoundedRect(body, 8, 8);
    QPainterPath pointer;
    pointer.moveTo(0.5, 40);
    pointer.lineTo(11, 30);
    pointer.lineTo(11, 50);
    pointer.closeSubpath();
    const QPainterPath face = bubble.united(pointer);
    p.setPen(QPen(kFaceEdge, 1));
    p.setBrush(kFaceFill);
    p.drawPath(face);
}

// The list's background, tiled: the face's fill.
void DrawListTile(QPainter& p, const QRectF& a) {
    p.fillRect(a, kFaceFill);
}

// A page frame: a white sheet with a thin grey edge and a shadow at its right and foot.
void DrawPageFrame(QPainter& p, const QRectF& a) {
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRectF sheet(0, 0, a.width() - 2, a.height() - 2);
    p.fillRect(sheet.translated(2, 2), QColor(0, 0, 0, 40));
    p.fillRect(sheet, Qt::white);
    p.setPen(QColor(0xC8, 0xCC, 0xD2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(sheet.adjusted(0, 0, -1, -1));
}

// The lock page, 95 x 134: a grey sheet (the plus icon, 1598, is the page strip's).
void DrawLockPage(QPainter& p, const QRectF& a) {
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRectF sheet(0, 0, a.width() - 2, a.height() - 2);
    p.fillRect(sheet.translated(2, 2), QColor(0, 0, 0, 40));
    p.fillRect(sheet, QColor(0xE6, 0xE8, 0xEB));
    p.setPen(QColor(0xB8, 0xBD, 0xC4));
    p.drawRect(sheet.adjusted(0, 0, -1, -1));
}

// The lock icon, 46 x 56: a shackle over a body with a key hole.
void DrawLockIcon(QPainter& p, const QRectF& a) {
    p.setRenderHint(QPainter::Antialiasing, true);
    const double w = a.width(), h = a.height();
    const QColor ink(0x6E, 0x76, 0x80);
    p.setPen(QPen(ink, 5));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(w * 0.22, 4, w * 0.56, h * 0.6), 0, 180 * 16);
    p.drawLine(QPointF(w * 0.22, h * 0.34), QPointF(w * 0.22, h * 0.45));
    p.drawLine(QPointF(w * 0.78, h * 0.34), QPointF(w * 0.78, h * 0.45));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(2, h * 0.45, w - 4, h * 0.53), 4, 4);
    p.setBrush(QColor(0xE6, 0xE8, 0xEB));
    p.drawEllipse(QRectF(w / 2 - 4, h * 0.62, 8, 8));
    p.drawRect(QRectF(w / 2 - 1.5, h * 0.62 + 6, 3, 9));
}

const Picture kPagePreviewPictures[] = {
    // Faces: portrait for 1, 2 and more items, landscape likewise.
    {"kavel", "PNG", "677", 160, 210, DrawFace},
    {"kavel", "PNG", "690", 260, 210, DrawFace},
    {"kavel", "PNG", "691", 375, 210, DrawFace},
    {"kavel", "PNG", "678", 184, 163, DrawFace},
    {"kavel", "PNG", "675", 344, 163, DrawFace},
    {"kavel", "PNG", "689", 490, 163, DrawFace},
    {"kavel", "PNG", "1398", 8, 8, DrawListTile},
    {"kavel", "PNG", "984", 134, 95, DrawPageFrame},
    {"kavel", "PNG", "985", 90, 134, DrawPageFrame},
    {"kavel", "PNG", "991", 95, 134, DrawLockPage},
    {"kavel", "PNG", "989", 46, 56, DrawLockIcon},
};

const PictureTable kPagePreviewTable(kPagePreviewPictures);

}  // namespace
}  // namespace page_preview_pictures
}  // namespace KavelPictures
