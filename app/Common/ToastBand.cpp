/*
 * Paints a toast's background and caption with the caller's painter, from the painter's origin,
 * and loads the three pictures anew on each call.
 */
#include "Common/ToastBand.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>

#include "Common/CommonUtil.h"

namespace {

constexpr unsigned kLeftPicture = 1989;
constexpr unsigned kMiddlePicture = 1988;
constexpr unsigned kRightPicture = 1990;
constexpr int kBandEndWidth = 8;

}  // namespace

void PaintToastBand(QPainter& painter, int width, const QFont& font, const QString& text,
                    int inset) {
    const QImage left = LoadPngResourceImage(kLeftPicture);
    const QImage middle = LoadPngResourceImage(kMiddlePicture);
    const QImage right = LoadPngResourceImage(kRightPicture);
    // One missing picture is enough to give up all three, so pictures and the plain band are never
    // mixed.
    if (left.isNull() || middle.isNull() || right.isNull()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 40, 40, 220));
        painter.drawRoundedRect(QRectF(0, 0, width, kToastBandHeight), 12, 12);
    } else {
        painter.drawImage(QRect(0, 0, kBandEndWidth, kToastBandHeight), left);
        // The single columns stop where the right end begins: at width 100 they fill x = 8 to 91
        // and the end starts at 92.
        for (int x = kBandEndWidth; x <= width - 9; ++x)
            painter.drawImage(QRect(x, 0, 1, kToastBandHeight), middle);
        painter.drawImage(QRect(width - kBandEndWidth, 0, kBandEndWidth, kToastBandHeight), right);
    }
    // The inset comes off both sides: width 300 and inset 20 leave 260.
    const int textWidth = width - 2 * inset;
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(inset, 5, textWidth, 25), Qt::AlignHCenter | Qt::AlignVCenter, text);
    painter.setPen(Qt::white);
    painter.drawText(QRect(inset, 6, textWidth, 25), Qt::AlignHCenter | Qt::AlignVCenter, text);
}
