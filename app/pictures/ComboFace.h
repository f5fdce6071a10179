#pragma once

// The face of a drop-down box that the object dialogs and the text form share: a light ground, a
// white rounded box inset from the top and bottom, its edge grey, darker on hover and blue when
// pressed, and a dark arrow near the right end.
#include <QColor>
#include <QPainter>
#include <QPainterPath>

namespace KavelPictures {

// shade: 0 normal, 1 hover, 2 pressed; inset: the box's distance from the top and bottom;
// arrowFromRight: where the arrow's left end stands, counted from the right edge.
inline void DrawComboBoxFace(QPainter& p, const QRectF& area, int shade, qreal inset,
                             qreal arrowFromRight) {
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(area, QColor(250, 250, 250));
    p.setPen(shade == 2   ? QColor(70, 130, 200)
             : shade == 1 ? QColor(150, 150, 150)
                          : QColor(190, 190, 190));
    p.setBrush(Qt::white);
    p.drawRoundedRect(area.adjusted(0.5, inset, -0.5, -inset), 2, 2);
    QPainterPath arrow;
    const qreal x = area.right() - arrowFromRight, y = area.center().y();
    arrow.moveTo(x, y - 2);
    arrow.lineTo(x + 8, y - 2);
    arrow.lineTo(x + 4, y + 3);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 80, 80));
    p.drawPath(arrow);
}

}  // namespace KavelPictures
