/*
 * Paints a palette cell in two layers, a base and an overlay picked by state, into an image of the
 * widget's size. Each setter stores its value, calls InvalidatePrepared and then asks for a
 * repaint. Compose leaves out a layer whose picture is absent, so it also works before InitImages
 * has run.
 */
#include "Note/PaletteColorButton.h"

#include <QPainter>

#include "Common/CommonUtil.h"
#include "orvi/CGdiPlusBitmapResource.h"

namespace {

// Gives null both for a picture never loaded and for one whose bitmap is missing or empty, so
// Compose has one test to make.
const QImage* ImageOf(const std::unique_ptr<Orvi::CGdiPlusBitmapResource>& picture) {
    const QImage* image = picture != nullptr ? picture->GetGdiplusBitmap() : nullptr;
    return image != nullptr && !image->isNull() ? image : nullptr;
}

}  // namespace

CPaletteColorButton::CPaletteColorButton(QWidget* parent) : CSelectButton(parent) {}

CPaletteColorButton::~CPaletteColorButton() = default;

void CPaletteColorButton::InitImages() {
    m_picture = KavelPicture(kSpectrumPicture);
    m_normalOverlay = KavelPicture(kNormalOverlay);
    m_hoverOverlay = KavelPicture(kHoverOverlay);
    m_pressedOverlay = KavelPicture(kHoverOverlay);
    InvalidatePrepared();
    update();
}

void CPaletteColorButton::SetOverlays(unsigned normal, unsigned hover, unsigned pressed) {
    if (normal != 0) m_normalOverlay = KavelPicture(normal);
    if (hover != 0) m_hoverOverlay = KavelPicture(hover);
    if (pressed != 0) m_pressedOverlay = KavelPicture(pressed);
    InvalidatePrepared();
    update();
}

// Compose takes the word apart: 0x00FF8040 paints red 64, green 128 and blue 255. The colour shows
// only once the picture mode is something other than 1, its initial value.
void CPaletteColorButton::SetColor(uint32_t word) {
    m_color = word;
    InvalidatePrepared();
    update();
}

void CPaletteColorButton::SetPictureMode(int mode) {
    m_pictureMode = mode;
    InvalidatePrepared();
    update();
}

QImage CPaletteColorButton::Compose(int state) {
    const QSize size = this->size();
    if (size.isEmpty()) return {};
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect area(QPoint(0, 0), size);
    if (m_pictureMode == 1) {
        if (const QImage* picture = ImageOf(m_picture)) painter.drawImage(area, *picture);
    } else {
        // Red in the low byte, blue in the third; always opaque.
        painter.fillRect(area, QColor(int(m_color & 0xFFu), int((m_color >> 8) & 0xFFu),
                                      int((m_color >> 16) & 0xFFu)));
    }
    const QImage* overlay = nullptr;
    // Hover is tested first, so a checked cell in the hover state shows the hover overlay;
    // otherwise a checked cell looks pressed.
    if (state == kHover)
        overlay = ImageOf(m_hoverOverlay);
    else if (state == kPressed || m_bChecked != 0)
        overlay = ImageOf(m_pressedOverlay);
    else
        overlay = ImageOf(m_normalOverlay);
    if (overlay != nullptr) painter.drawImage(area, *overlay);
    return out;
}
