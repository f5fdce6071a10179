#pragma once

#include <QWidget>
#include <memory>

#include "Setting/PaletteSelection.h"

namespace Orvi {

class CSingleButtonBitmap;

// Fourteen swatch buttons in two rows of seven: twelve fixed colours, the custom colour and the
// spoid (eyedropper) button. A click selects the swatch and reports its colour (RGB with alpha
// 0xFE) and its type (index + 1) to the listener.
class OrviColorPaletteView : public QWidget {
public:
    class OnColorChangedListener {
    public:
        virtual void colorChanged(int color, int type) = 0;

    protected:
        ~OnColorChangedListener() = default;
    };

    static constexpr int CUSTOM_COLOR_IDX = PaletteSelection::kCustomIndex;
    static constexpr int COLOR_NUM_MAX = PaletteSelection::kSwatchCount;

    explicit OrviColorPaletteView(QWidget* parent = nullptr);
    ~OrviColorPaletteView() override;

    // Places the palette (right and bottom exclusive) under parent and lays out its swatches.
    bool Create(int left, int top, int right, int bottom, QWidget* parent, int id);

    void SetInitialValue(OnColorChangedListener* listener, int color);
    // A colour with red and blue exchanged (0xAABBGGRR): selects its swatch and redraws.
    void SetSelectBox(int color);
    // Selects the swatch of an ARGB colour, or makes it the custom colour.
    void setColor(int argb);
    // With the custom swatch selected: shows the colour on it, framed as selected.
    void DrawUserIcon(int argb);
    void SetColorPickerColor(int color);
    void SetColorPickerMode();
    // The selected entry in table order (0x00BBGGRR).
    int GetColor() const;

    const PaletteSelection& Selection() const { return m_selection; }
    CSingleButtonBitmap* Swatch(int index) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void reDrawBtn(int index);
    void ShowCustomColour(int argb);

    PaletteSelection m_selection;
    OnColorChangedListener* m_listener = nullptr;
    std::unique_ptr<CSingleButtonBitmap> m_buttons[PaletteSelection::kSwatchCount];
};

}  // namespace Orvi
