#pragma once

// The colour pop-up the selection and text forms open under a colour button: the panel's swatches,
// pages, custom swatch, eyedropper and spectrum, optionally a line-size slider and a "No fill"
// box. Choices go to the change listener at once (else to the owner as 1199 with wParam 0); it
// closes when it loses activation or on a click outside it, except while the eyedropper waits
// for its click.

#include <QCheckBox>
#include <QLabel>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

#include "Note/ColorPalette.h"
#include "Note/NoteColorPalette.h"
#include "Note/NoteZoomInStatusSlider.h"
#include "Note/PaletteColorButton.h"

class CNoteColorPaletteDlg : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 3559;
    static constexpr int kNoFillId = 7057;
    // Result: 0 while open, 1 closed after a choice, 2 closed without one.
    enum Result : int { kOpen = 0, kChosen = 1, kNothing = 2 };

    // The opener sets what it shows before Create.
    explicit CNoteColorPaletteDlg(QWidget* owner = nullptr);
    ~CNoteColorPaletteDlg() override;

    int m_bShowSlider = 0;
    int m_bShowNoFill = 0;
    int m_nSliderMax = 100;
    int m_nSliderMin = 10;
    void SetChangeListener(NoteColorPaletteDlgChangeListener* listener) { m_listener = listener; }
    void SetPixelReader(ScreenPixelReader reader) { m_pixelReader = std::move(reader); }
    // Only with the slider shown: the value (clamped into the range once created).
    void SetSliderValue(int value);

    // Lays out the controls for the settings above.
    void Create();

    void OnSwatch(int index);
    void OnCustomSwatch();
    void OnNoFill(bool checked);
    void OnPreviousPage();
    void OnNextPage();
    void OnEyedropper();
    void OnSpectrumPicked(unsigned colour, int isFinal);

    int GetResult() const { return m_result; }
    int GetPage() const { return m_page; }
    uint32_t GetCurrentColor() const { return m_currentColor; }
    bool IsEyedropperActive() const { return m_eyedropperActive; }
    CPaletteColorButton* GetSwatch(int index) const;
    CPaletteColorButton* GetCustomSwatch() const { return m_custom; }
    CPaletteColorButton* GetEyedropper() const { return m_eyedropper; }
    CSelectButton* GetPreviousPage() const { return m_previous; }
    CSelectButton* GetNextPage() const { return m_next; }
    QCheckBox* GetNoFill() const { return m_noFill; }
    CNoteZoomInStatusSlider* GetSlider() const { return m_slider; }
    QLabel* GetSliderLabel() const { return m_sliderLabel; }

    static int64_t CustomColor();
    static void ResetCustomColor();

signals:
    void closed();

protected:
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class SpectrumListener;

    void Select(int id);
    void Report(uint32_t word);
    void FillSwatches();
    void EndEyedropper();
    // The value kept inside the slider's range.
    int ClampToSlider(int value) const;
    // The slider moved: the label and the listener take its value.
    void OnSliderMoved();
    void Close();

    std::array<CPaletteColorButton*, CNoteColorPalette::kSwatches> m_swatches = {};
    CPaletteColorButton* m_custom = nullptr;
    CPaletteColorButton* m_eyedropper = nullptr;
    CColorPalette* m_spectrum = nullptr;
    CSelectButton* m_previous = nullptr;
    CSelectButton* m_next = nullptr;
    QCheckBox* m_noFill = nullptr;
    CNoteZoomInStatusSlider* m_slider = nullptr;
    QLabel* m_sliderLabel = nullptr;
    std::unique_ptr<SpectrumListener> m_spectrumListener;
    NoteColorPaletteDlgChangeListener* m_listener = nullptr;
    QWidget* m_owner = nullptr;
    ScreenPixelReader m_pixelReader;
    uint32_t m_currentColor = 0;
    int m_selectedSwatch = 0;
    int m_rememberedId = -1;
    int m_sliderValue = 0;
    int m_page = 1;
    int m_result = kOpen;
    bool m_colorChosen = false;
    bool m_eyedropperActive = false;
    bool m_created = false;
};

// Shows the pop-up at (x, y), 203 wide and 110 high (plus 40 with the slider, plus 16 with "No
// fill"), and runs the events until it closes; its result. A quit meanwhile ends the wait, and
// the program's own loop then ends through its usual shut-down.
int RunColorPalettePopup(int withSlider, QWidget* parent, CNoteColorPaletteDlg* popup, int x,
                         int y);
