/*
 * Draws a palette swatch in two layers, a colour or picture below and a state overlay above, and
 * converts between Windows colour values and Qt's ARGB. Setters load the pictures, and painting
 * goes through the same image that a caller can ask for.
 */
#include "Object/ObjectColorPaletteButton.h"

#include <QPainter>

#include "Common/CommonUtil.h"

// Red and blue change places and green stays: 0x00112233 becomes 0xFF332211.
QRgb ColorRefToArgb(unsigned colorRef) {
    return 0xFF000000u | ((colorRef & 0xFFu) << 16) | (colorRef & 0xFF00u) |
           ((colorRef >> 16) & 0xFFu);
}

// The alpha byte is dropped, so 0xFF332211 gives 0x00112233.
unsigned ArgbToColorRef(QRgb argb) {
    return ((argb >> 16) & 0xFFu) | (argb & 0xFF00u) | ((argb & 0xFFu) << 16);
}

CObjectColorPaletteButton::CObjectColorPaletteButton(QWidget* parent) : CObjectBaseButton(parent) {}

void CObjectColorPaletteButton::SetPictures(unsigned content, unsigned normal, unsigned hover,
                                            unsigned pressed) {
    // An id of 0 keeps the picture already held.
    if (content != 0) m_content = LoadPngResourceImage(content);
    SetOverlays(normal, hover, pressed);
}

void CObjectColorPaletteButton::SetOverlays(unsigned normal, unsigned hover, unsigned pressed) {
    if (normal != 0) m_normal = LoadPngResourceImage(normal);
    if (hover != 0) m_hover = LoadPngResourceImage(hover);
    if (pressed != 0) m_pressed = LoadPngResourceImage(pressed);
    update();
}

QImage CObjectColorPaletteButton::Render() const {
    QImage canvas(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    const QRect whole(QPoint(0, 0), size());
    int state = DrawState();
    // Focus counts as hot just when the button is otherwise in its normal state.
    if (state == kStateNormal && hasFocus()) state = kStateHot;
    if (m_contentMode == kContentPicture) {
        if (!m_content.isNull()) painter.drawImage(whole, m_content);
    } else {
        painter.fillRect(whole, QColor::fromRgba(ColorRefToArgb(m_colour)));
    }
    const QImage* overlay = &m_normal;
    // Checked is tested before hot, so a checked button keeps its pressed overlay under the mouse.
    if (state == kStatePressed || m_bChecked)
        overlay = &m_pressed;
    else if (state == kStateHot)
        overlay = &m_hover;
    if (!overlay->isNull()) painter.drawImage(whole, *overlay);
    return canvas;
}

void CObjectColorPaletteButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
}
