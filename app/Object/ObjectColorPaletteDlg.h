#pragma once

// The object colour palette embedded in the property panes: twelve swatches of one of three
// palette pages (optionally paged with two buttons), the spectrum strip, a custom swatch holding
// the colour last taken from the spectrum or the screen, the eyedropper, and an optional
// thickness row (label, slider, value). It reports to its parent pane with program messages:
// 1291 a colour (wParam 0x00BBGGRR), 1293 a thickness at the end of a slider move. The pane sets
// the layout record and the options before Create.
//
// UI thread only.

#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <array>

#include "Object/PropertyPane.h"

class CObjectBaseButton;
class CObjectColorPalette;
class CObjectColorPaletteButton;
class CObjectSliderCtrl;
class CObjectStaticEx;

class CObjectColorPaletteDlg : public QWidget, public IObjectPropertyKeyHook {
public:
    static constexpr int kTemplateId = 1522;
    static constexpr int kColourMessage = 1291;     // wParam 0x00BBGGRR
    static constexpr int kSpectrumMessage = 1292;   // from the spectrum, passed on as 1291
    static constexpr int kThicknessMessage = 1293;  // wParam the thickness
    static constexpr int kFirstSwatchId = 1305;
    static constexpr int kCustomSwatchId = 1317;
    static constexpr int kEyedropperId = 1318;
    static constexpr int kSpectrumId = 1319;
    static constexpr int kPreviousPageId = 7047;
    static constexpr int kNextPageId = 7048;
    static constexpr int kSliderId = 1523;
    static constexpr int kLabelId = 1526;
    static constexpr int kSwatchCount = 12;
    static constexpr int kPageCount = 3;

    struct Box {
        int x, y, width, height;
    };
    struct Layout {
        Box colourLabel{20, 29, 60, 20};
        int gridX = 119;
        int gridY = 29;
        int swatchWidth = 23;
        int swatchHeight = 23;
        int gapX = 2;
        int gapY = 2;
        Box spectrum{119, 96, 222, 54};
        Box thicknessLabel{20, 179, 80, 20};
        Box slider{119, 179, 177, 20};
        Box valueLabel{301, 179, 80, 20};
        Box previousPage{102, 29, 15, 47};
        Box nextPage{0, 0, 15, 47};
    };

    // The swatch colours of a page (0x00BBGGRR); 0 outside the table.
    static unsigned PageColour(int page, int swatch);

    explicit CObjectColorPaletteDlg(QWidget* parent = nullptr);
    ~CObjectColorPaletteDlg() override;

    // Builds the controls under the parent from the layout record and the options.
    bool Create(QWidget* parent);

    // The thickness shown by the slider and the value label (with the row on).
    void SetLineThickness(int thickness);

    // ---- Layout and options, set before Create
    Layout m_layout;
    bool m_bFrameBackground = true;
    bool m_bThicknessRow = false;
    int m_nThickness = 0;
    int m_nSliderMin = 0;
    int m_nSliderMax = 100;
    bool m_bPageButtons = false;
    int m_nPalettePage = 1;

    // ---- State and controls (null until Create, or when the option leaves them out)
    unsigned LastSwatchColour() const { return m_lastSwatchColour; }
    unsigned PickedColour() const { return m_pickedColour; }
    int LastSwatchIndex() const { return m_lastSwatchIndex; }
    bool IsPicking() const { return m_picking; }
    CObjectColorPaletteButton* Swatch(int index) const;
    CObjectColorPaletteButton* CustomSwatch() const { return m_custom; }
    CObjectColorPaletteButton* Eyedropper() const { return m_eyedropper; }
    CObjectColorPalette* Spectrum() const { return m_spectrum; }
    CObjectSliderCtrl* Slider() const { return m_slider; }
    CObjectStaticEx* ColourLabel() const { return m_colourLabel; }
    CObjectStaticEx* ThicknessLabel() const { return m_thicknessLabel; }
    CObjectStaticEx* ValueLabel() const { return m_valueLabel; }
    CObjectBaseButton* PreviousPageButton() const { return m_previous; }
    CObjectBaseButton* NextPageButton() const { return m_next; }

    // ---- Commands (the controls' clicks)
    void OnSwatch(int id);
    void OnCustomSwatch();
    void OnPage(int id);
    void OnEyedropper();
    // The eyedropper's click: takes the colour of the screen pixel at the global point.
    void PickScreenColour(const QPoint& globalPoint);

    // The background as it paints now.
    QImage RenderBackground() const;

    // Tab, Return and Escape go to the parent pane's key handling and are consumed here.
    bool PreTranslateKey(QKeyEvent* event) override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showPicked(unsigned colour);
    void endPicking();
    void sendToParent(int message, intptr_t wParam);

    std::array<CObjectColorPaletteButton*, kSwatchCount> m_swatches{};
    CObjectColorPaletteButton* m_custom = nullptr;
    CObjectColorPaletteButton* m_eyedropper = nullptr;
    CObjectColorPalette* m_spectrum = nullptr;
    CObjectSliderCtrl* m_slider = nullptr;
    CObjectStaticEx* m_colourLabel = nullptr;
    CObjectStaticEx* m_thicknessLabel = nullptr;
    CObjectStaticEx* m_valueLabel = nullptr;
    CObjectBaseButton* m_previous = nullptr;
    CObjectBaseButton* m_next = nullptr;
    std::array<QImage, 9> m_framePieces{};
    unsigned m_lastSwatchColour = 0;
    unsigned m_pickedColour = 0xFFFFFF;
    int m_lastSwatchIndex = 0;
    bool m_picking = false;
    bool m_created = false;
};
