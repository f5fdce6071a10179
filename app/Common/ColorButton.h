#pragma once

// A colour-swatch button of the pen and text tool panes: a picture button that paints the
// current colour into a rectangle of its face and remembers whether a press landed on its left
// part (the colour, x up to 25) or its right part (the drop-down arrow). A click reaches the
// parent as the button's command.

#include <QColor>
#include <QRect>
#include <memory>

#include "Common/PictureButton.h"

namespace Orvi {
class CGdiPlusBitmapResource;
}

class CColorButton : public CPictureButton {
    Q_OBJECT

public:
    // Presses right of this x are on the drop part.
    static constexpr int kColorPartRight = 25;

    enum Slot : int {
        kSlotNormal,
        kSlotPressed,
        kSlotHover,
        kSlotHoverLeft,
        kSlotHoverRight,
        kSlotDisabled,
        kSlotOverlayA,
        kSlotOverlayB
    };

    explicit CColorButton(QWidget* parent = nullptr);
    ~CColorButton() override;

    // Places the button (right and bottom exclusive) under parent with its command id and the
    // caller's value, and shows it. False for a null parent.
    bool Create(const QString& caption, unsigned style, const QRect& rect, QWidget* parent, int id,
                int data);
    // Loads the four pictures of the program's resources into their slots (an id of 0 leaves
    // its slot) and sets whether the swatch is painted. Returns 1.
    int SetImages(unsigned normal, unsigned pressed, unsigned hover, unsigned disabled,
                  int showColor);
    // Loads one picture into a slot (the hover-left, hover-right and overlay pictures owners set
    // themselves).
    void SetSlotImage(int slot, unsigned id);
    // The colour with alpha in bits 24-31 and red, green, blue in bits 0-7, 8-15 and 16-23.
    void SetColor(uint32_t value);

    int m_bDropPart = 0;
    int m_nHoverPart = 0;
    int m_clrSwatch = 0;  // 0x00RRGGBB
    int m_nAlpha = 255;
    int m_bShowColor = 1;
    // Swatch rectangle in client coordinates, set by the owner.
    QRect m_rcColor;
    // Background fill (ARGB); 0 is opaque RGB(250, 250, 250).
    QRgb m_clrBack = 0;

protected:
    QImage Compose(int state) override;
    uint64_t ComposeKey() const override;
    void OnMouseHover(int x) override;
    void OnMouseLeave() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool HasPicture(int slot) const { return m_pictures[slot] != nullptr; }
    const QImage* Picture(int slot) const;

    std::unique_ptr<Orvi::CGdiPlusBitmapResource> m_pictures[8];
};
