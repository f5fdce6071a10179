// The object dialogs' pictures.
#include <QColor>
#include <QLinearGradient>
#include <QPainterPath>

#include "ComboFace.h"
#include "Pictures.h"

namespace KavelPictures {
namespace object_pictures {
namespace {

// ---- The webcam dialogs: zoom control, shutter, recording and playback buttons, their bars

enum WebCamGlyph {
    kCamZoomIn,
    kCamZoomOut,
    kCamKnob,
    kCamShutter,
    kCamRecord,
    kCamPause,
    kCamResume,
    kCamStop,
    kCamPlay,
};

// Shade 0 normal, 1 hover, 2 pressed: a translucent dark disc or pill with a white glyph.
template <int Glyph, int Shade>
void DrawWebCamButton(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    static const int alphas[3] = {150, 190, 230};
    const QRectF body = area.adjusted(1, 1, -1, -1);
    p.setPen(QPen(QColor(255, 255, 255, 160 + 30 * Shade), 1.5));
    p.setBrush(QColor(20, 20, 20, alphas[Shade]));
    if (Glyph == kCamKnob) {
        p.drawRoundedRect(body, 3, 3);
        return;
    }
    p.drawRoundedRect(body, body.height() / 2, body.height() / 2);
    const QPointF c = area.center();
    const QColor ink = Glyph == kCamRecord ? QColor(230, 40, 40) : QColor(250, 250, 250);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    switch (Glyph) {
        case kCamZoomIn:
            p.drawRect(QRectF(c.x() - 7, c.y() - 1.5, 14, 3));
            p.drawRect(QRectF(c.x() - 1.5, c.y() - 7, 3, 14));
            break;
        case kCamZoomOut:
            p.drawRect(QRectF(c.x() - 7, c.y() - 1.5, 14, 3));
            break;
        case kCamShutter:
            p.drawEllipse(c, 11, 11);
            p.setBrush(QColor(20, 20, 20, alphas[Shade]));
            p.drawEllipse(c, 7, 7);
            p.setBrush(ink);
            p.drawEllipse(c, 5, 5);
            break;
        case kCamRecord:
            p.drawEllipse(c, 8, 8);
            break;
        case kCamPause:
            p.drawRect(QRectF(c.x() - 6, c.y() - 7, 4, 14));
            p.drawRect(QRectF(c.x() + 2, c.y() - 7, 4, 14));
            break;
        case kCamResume:
        case kCamPlay: {
            QPainterPath triangle;
            triangle.moveTo(c.x() - 5, c.y() - 8);
            triangle.lineTo(c.x() + 8, c.y());
            triangle.lineTo(c.x() - 5, c.y() + 8);
            triangle.closeSubpath();
            p.drawPath(triangle);
            if (Glyph == kCamResume) p.drawEllipse(QPointF(c.x() - 9, c.y()), 2.5, 2.5);
            break;
        }
        case kCamStop:
            p.drawRect(QRectF(c.x() - 6, c.y() - 6, 12, 12));
            break;
        default:
            break;
    }
}

// The zoom track: a thin rail with a tick for every level.
void DrawWebCamZoomTrack(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    const double x = area.center().x();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 20, 20, 140));
    p.drawRoundedRect(QRectF(x - 3, area.top() + 2, 6, area.height() - 4), 3, 3);
    p.setBrush(QColor(255, 255, 255, 170));
    for (int level = 0; level <= 6; ++level) {
        const double y = area.top() + 174 - 27 * level;
        p.drawRect(QRectF(x - 7, y - 0.5, 14, 1));
    }
}

// The dark band behind the shutter or the recording buttons (0) and the lighter band behind
// the playback buttons (1).
template <int Kind>
void DrawWebCamBar(QPainter& p, const QRectF& area) {
    p.setPen(Qt::NoPen);
    p.setBrush(Kind == 0 ? QColor(0, 0, 0, 170) : QColor(0, 0, 0, 90));
    p.drawRect(area);
}

const Picture kWebCamPictures[] = {
    {"kavel", "PNG", "3579", 397, 60, DrawWebCamBar<0>},
    {"kavel", "PNG", "3580", 380, 60, DrawWebCamBar<1>},
    {"kavel", "PNG", "3581", 90, 36, DrawWebCamButton<kCamShutter, 0>},
    {"kavel", "PNG", "3582", 90, 36, DrawWebCamButton<kCamShutter, 1>},
    {"kavel", "PNG", "3583", 90, 36, DrawWebCamButton<kCamShutter, 2>},
    {"kavel", "PNG", "3584", 20, 14, DrawWebCamButton<kCamKnob, 0>},
    {"kavel", "PNG", "3585", 20, 14, DrawWebCamButton<kCamKnob, 1>},
    {"kavel", "PNG", "3586", 20, 14, DrawWebCamButton<kCamKnob, 2>},
    {"kavel", "PNG", "3587", 40, 34, DrawWebCamButton<kCamPause, 0>},
    {"kavel", "PNG", "3588", 40, 34, DrawWebCamButton<kCamPause, 1>},
    {"kavel", "PNG", "3589", 40, 34, DrawWebCamButton<kCamPause, 2>},
    {"kavel", "PNG", "3590", 90, 34, DrawWebCamButton<kCamPlay, 0>},
    {"kavel", "PNG", "3591", 90, 34, DrawWebCamButton<kCamPlay, 1>},
    {"kavel", "PNG", "3592", 90, 34, DrawWebCamButton<kCamPlay, 2>},
    {"kavel", "PNG", "3593", 40, 34, DrawWebCamButton<kCamRecord, 0>},
    {"kavel", "PNG", "3594", 40, 34, DrawWebCamButton<kCamRecord, 1>},
    {"kavel", "PNG", "3595", 40, 34, DrawWebCamButton<kCamRecord, 2>},
    {"kavel", "PNG", "3596", 40, 34, DrawWebCamButton<kCamResume, 0>},
    {"kavel", "PNG", "3597", 40, 34, DrawWebCamButton<kCamResume, 1>},
    {"kavel", "PNG", "3598", 40, 34, DrawWebCamButton<kCamResume, 2>},
    {"kavel", "PNG", "3599", 40, 34, DrawWebCamButton<kCamStop, 0>},
    {"kavel", "PNG", "3600", 40, 34, DrawWebCamButton<kCamStop, 1>},
    {"kavel", "PNG", "3601", 40, 34, DrawWebCamButton<kCamStop, 2>},
    {"kavel", "PNG", "3602", 32, 188, DrawWebCamZoomTrack},
    {"kavel", "PNG", "3603", 32, 32, DrawWebCamButton<kCamZoomIn, 0>},
    {"kavel", "PNG", "3604", 32, 32, DrawWebCamButton<kCamZoomIn, 1>},
    {"kavel", "PNG", "3605", 32, 32, DrawWebCamButton<kCamZoomIn, 2>},
    {"kavel", "PNG", "3606", 32, 32, DrawWebCamButton<kCamZoomOut, 0>},
    {"kavel", "PNG", "3607", 32, 32, DrawWebCamButton<kCamZoomOut, 1>},
    {"kavel", "PNG", "3608", 32, 32, DrawWebCamButton<kCamZoomOut, 2>},
    {"kavel", "PNG", "3675", 90, 34, DrawWebCamButton<kCamPause, 0>},
    {"kavel", "PNG", "3676", 90, 34, DrawWebCamButton<kCamPause, 1>},
    {"kavel", "PNG", "3677", 90, 34, DrawWebCamButton<kCamPause, 2>},
};

const PictureTable kWebCamTable(kWebCamPictures);

// ---- End of the webcam dialogs' pictures

// ---- The object colour palette: its spectrum marker, swatch overlays, custom swatch and
// eyedropper (the frame pieces, spectrum, page buttons and cursor are the tool panes').

void DrawPaletteMarker(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(area.left() + 2, area.top() + 2, 10, 10);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0), 2));
    p.drawEllipse(ring);
    p.setPen(QPen(QColor(255, 255, 255), 1));
    p.drawEllipse(ring.adjusted(1.5, 1.5, -1.5, -1.5));
}

// The custom swatch before a colour is taken: white with a grey diagonal.
void DrawPaletteCustomContent(QPainter& p, const QRectF& area) {
    p.fillRect(area, Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(230, 40, 40), 2));
    p.drawLine(area.bottomLeft() + QPointF(3, -3), area.topRight() + QPointF(-3, 3));
}

// Swatch overlays, clear inside: 0 normal, 1 hover and pressed.
template <int Kind>
void DrawPaletteSwatchOverlay(QPainter& p, const QRectF& area) {
    if (Kind == 0) {
        p.setPen(QPen(QColor(190, 190, 190), 1));
        p.drawRect(area.adjusted(0, 0, -1, -1));
        return;
    }
    p.setPen(QPen(QColor(40, 120, 220), 2));
    p.drawRect(area.adjusted(1, 1, -1, -1));
}

// The eyedropper button: 0 normal, 1 hover, 2 pressed.
template <int Shade>
void DrawPaletteEyedropper(QPainter& p, const QRectF& area) {
    static const int greys[3] = {250, 232, 210};
    p.fillRect(area, QColor(greys[Shade], greys[Shade], greys[Shade]));
    p.setPen(QPen(Shade == 0 ? QColor(190, 190, 190) : QColor(40, 120, 220), Shade == 0 ? 1 : 2));
    p.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF tip(area.left() + area.width() * 0.25, area.bottom() - area.height() * 0.25);
    const QPointF top(area.right() - area.width() * 0.3, area.top() + area.height() * 0.3);
    p.setPen(QPen(QColor(60, 60, 60), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(tip, top);
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(top, 3, 3);
}

const Picture kColourPalettePictures[] = {
    {"kavel", "PNG", "1789", 30, 30, DrawPaletteEyedropper<0>},
    {"kavel", "PNG", "1790", 30, 30, DrawPaletteEyedropper<1>},
    {"kavel", "PNG", "1791", 30, 30, DrawPaletteEyedropper<2>},
    {"kavel", "PNG", "1792", 30, 30, DrawPaletteCustomContent},
    {"kavel", "PNG", "1794", 30, 30, DrawPaletteSwatchOverlay<0>},
    {"kavel", "PNG", "1795", 14, 15, DrawPaletteMarker},
    {"kavel", "PNG", "1796", 30, 30, DrawPaletteSwatchOverlay<1>},
};

const PictureTable kColourPaletteTable(kColourPalettePictures);

// ---- End of the colour palette's pictures

// ---- The object dialogs' list: the bar behind its selected row (125 x 30).
void DrawObjectListSelection(QPainter& p, const QRectF& area) {
    QLinearGradient fill(area.topLeft(), area.bottomLeft());
    fill.setColorAt(0, QColor(226, 240, 252));
    fill.setColorAt(1, QColor(197, 224, 248));
    p.fillRect(area, fill);
    p.setPen(QColor(132, 186, 232));
    p.drawRect(area.adjusted(0, 0, -1, -1));
}

// ---- The paragraph pane's alignment buttons (31 x 33) and the font pane's name box (148 x 30).
enum PaneShade { kPaneNormal, kPaneHover, kPanePressed };
enum PaneAlign { kPaneAlignLeft, kPaneAlignCenter, kPaneAlignRight, kPaneAlignBoth };

void DrawPaneButtonFrame(QPainter& p, const QRectF& area, int shade) {
    p.fillRect(area, Qt::white);
    if (shade == kPaneNormal) return;
    p.setPen(shade == kPanePressed ? QColor(70, 130, 200) : QColor(150, 180, 210));
    p.setBrush(shade == kPanePressed ? QColor(205, 226, 248) : QColor(232, 242, 252));
    p.drawRoundedRect(area.adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
}

// Four text lines: long and short lines placed by the alignment.
template <int Align, int Shade>
void DrawAlignButton(QPainter& p, const QRectF& area) {
    p.setRenderHint(QPainter::Antialiasing);
    DrawPaneButtonFrame(p, area, Shade);
    const qreal left = area.left() + 8, right = area.right() - 8;
    const qreal full = right - left, part = full * 0.6;
    p.setPen(QPen(QColor(60, 60, 60), 2, Qt::SolidLine, Qt::FlatCap));
    for (int line = 0; line < 4; ++line) {
        const qreal y = area.top() + 10 + line * 4.5;
        const bool shortLine = Align != kPaneAlignBoth ? line % 2 == 1 : line == 3;
        const qreal length = shortLine ? part : full;
        qreal x = left;
        if (shortLine && Align == kPaneAlignCenter) x = left + (full - length) / 2;
        if (shortLine && Align == kPaneAlignRight) x = right - length;
        p.drawLine(QPointF(x, y), QPointF(x + length, y));
    }
}

template <int Shade>
void DrawFontNameFace(QPainter& p, const QRectF& area) {
    DrawComboBoxFace(p, area, Shade, 2.5, 14);
}

const Picture kObjectDialogPictures[] = {
    {"kavel", "PNG", "1516", 125, 30, DrawObjectListSelection},
    {"kavel", "PNG", "1549", 31, 33, DrawAlignButton<kPaneAlignLeft, kPaneNormal>},
    {"kavel", "PNG", "1550", 31, 33, DrawAlignButton<kPaneAlignLeft, kPaneHover>},
    {"kavel", "PNG", "1551", 31, 33, DrawAlignButton<kPaneAlignLeft, kPanePressed>},
    {"kavel", "PNG", "1552", 31, 33, DrawAlignButton<kPaneAlignCenter, kPaneNormal>},
    {"kavel", "PNG", "1553", 31, 33, DrawAlignButton<kPaneAlignCenter, kPaneHover>},
    {"kavel", "PNG", "1554", 31, 33, DrawAlignButton<kPaneAlignCenter, kPanePressed>},
    {"kavel", "PNG", "1555", 31, 33, DrawAlignButton<kPaneAlignRight, kPaneNormal>},
    {"kavel", "PNG", "1556", 31, 33, DrawAlignButton<kPaneAlignRight, kPaneHover>},
    {"kavel", "PNG", "1557", 31, 33, DrawAlignButton<kPaneAlignRight, kPanePressed>},
    {"kavel", "PNG", "1558", 31, 33, DrawAlignButton<kPaneAlignBoth, kPaneNormal>},
    {"kavel", "PNG", "1559", 31, 33, DrawAlignButton<kPaneAlignBoth, kPaneHover>},
    {"kavel", "PNG", "1560", 31, 33, DrawAlignButton<kPaneAlignBoth, kPanePressed>},
    {"kavel", "PNG", "1974", 148, 30, DrawFontNameFace<kPaneNormal>},
    {"kavel", "PNG", "1975", 148, 30, DrawFontNameFace<kPaneHover>},
    {"kavel", "PNG", "1976", 148, 30, DrawFontNameFace<kPanePressed>},
};

const PictureTable kObjectDialogTable(kObjectDialogPictures);

// ---- The check pop-up: its title band (99 x 22) and the check, uncheck and delete buttons
// (33 x 34): shade 0 normal, 1 hover, 2 pressed, 3 disabled.
void DrawCheckPopUpTitle(QPainter& p, const QRectF& area) {
    QLinearGradient fill(area.topLeft(), area.bottomLeft());
    fill.setColorAt(0, QColor(96, 104, 116));
    fill.setColorAt(1, QColor(70, 76, 86));
    p.fillRect(area, fill);
    p.setPen(QColor(150, 156, 166));
    p.drawLine(area.bottomLeft() - QPointF(0, 0.5), area.bottomRight() - QPointF(0, 0.5));
}

enum CheckGlyph { kCheckOn, kCheckOff, kCheckDelete };

template <int Glyph, int Shade>
void DrawCheckPopUpButton(QPainter& p, const QRectF& area) {
    static const int backs[4] = {248, 232, 212, 244};
    p.fillRect(area, QColor(backs[Shade], backs[Shade], backs[Shade]));
    p.setPen(QColor(200, 200, 200));
    p.drawLine(area.topRight() - QPointF(0.5, 0), area.bottomRight() - QPointF(0.5, 0));
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Shade == 3 ? QColor(190, 190, 190) : QColor(60, 66, 76);
    const QPointF c = area.center();
    if (Glyph == kCheckDelete) {
        p.setPen(QPen(Shade == 3 ? ink : QColor(200, 50, 50), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(-6, -6), c + QPointF(6, 6));
        p.drawLine(c + QPointF(6, -6), c + QPointF(-6, 6));
        return;
    }
    p.setPen(QPen(ink, 1.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(c.x() - 8, c.y() - 8, 16, 16), 2, 2);
    if (Glyph == kCheckOn) {
        QPainterPath tick;
        tick.moveTo(c + QPointF(-5, 0));
        tick.lineTo(c + QPointF(-1.5, 4));
        tick.lineTo(c + QPointF(5.5, -5));
        p.setPen(QPen(Shade == 3 ? ink : QColor(40, 150, 60), 2.5, Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
}

const Picture kCheckPopUpPictures[] = {
    {"kavel", "PNG", "3832", 99, 22, DrawCheckPopUpTitle},
    {"kavel", "PNG", "3833", 33, 34, DrawCheckPopUpButton<kCheckOn, 3>},
    {"kavel", "PNG", "3834", 33, 34, DrawCheckPopUpButton<kCheckOn, 0>},
    {"kavel", "PNG", "3835", 33, 34, DrawCheckPopUpButton<kCheckOn, 1>},
    {"kavel", "PNG", "3836", 33, 34, DrawCheckPopUpButton<kCheckOn, 2>},
    {"kavel", "PNG", "3837", 33, 34, DrawCheckPopUpButton<kCheckOff, 3>},
    {"kavel", "PNG", "3838", 33, 34, DrawCheckPopUpButton<kCheckOff, 0>},
    {"kavel", "PNG", "3839", 33, 34, DrawCheckPopUpButton<kCheckOff, 1>},
    {"kavel", "PNG", "3840", 33, 34, DrawCheckPopUpButton<kCheckOff, 2>},
    {"kavel", "PNG", "3841", 33, 34, DrawCheckPopUpButton<kCheckDelete, 3>},
    {"kavel", "PNG", "3842", 33, 34, DrawCheckPopUpButton<kCheckDelete, 0>},
    {"kavel", "PNG", "3843", 33, 34, DrawCheckPopUpButton<kCheckDelete, 1>},
    {"kavel", "PNG", "3844", 33, 34, DrawCheckPopUpButton<kCheckDelete, 2>},
};

const PictureTable kCheckPopUpTable(kCheckPopUpPictures);

}  // namespace
}  // namespace object_pictures
}  // namespace KavelPictures
