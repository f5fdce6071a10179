#pragma once

// A colour cell of the palettes: a solid colour (or, in picture mode, the spectrum picture) under
// the state's overlay picture, with the picture button's states, keys and command.

#include <cstdint>
#include <memory>

#include "Common/SelectButton.h"

class CPaletteColorButton : public CSelectButton {
    Q_OBJECT

public:
    static constexpr unsigned kSpectrumPicture = 372;
    static constexpr unsigned kNormalOverlay = 853;
    static constexpr unsigned kHoverOverlay = 854;

    explicit CPaletteColorButton(QWidget* parent = nullptr);
    ~CPaletteColorButton() override;

    // Loads the spectrum picture and the overlays 853, 854 and 854.
    void InitImages();
    // Replaces the overlays (0 keeps one).
    void SetOverlays(unsigned normal, unsigned hover, unsigned pressed);

    // A palette word: red in the low byte, then green and blue; the top byte is not painted.
    void SetColor(uint32_t word);
    uint32_t GetColor() const { return m_color; }
    // 1 shows the spectrum picture instead of the colour.
    void SetPictureMode(int mode);
    int GetPictureMode() const { return m_pictureMode; }

protected:
    QImage Compose(int state) override;

private:
    uint32_t m_color = 0;
    int m_pictureMode = 1;
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> m_picture;
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> m_normalOverlay;
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> m_hoverOverlay;
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> m_pressedOverlay;
};
