#pragma once

// The pen form's colour panel: 12 swatches of a 4-page colour table with page buttons on both
// sides, a custom swatch (what the spectrum or the eyedropper picked last in any panel), the
// eyedropper and the spectrum picker. Each choice reaches the change listener when one is set,
// else the owner as a posted 1199 (wParam 1 final, 0 a provisional spectrum pick; lParam the
// palette word).

#include <QPoint>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Note/ColorPalette.h"
#include "Note/PaletteColorButton.h"

// What the opener of a palette hears.
class NoteColorPaletteDlgChangeListener {
public:
    virtual void onSizeChanged(int size) = 0;
    virtual void onColorChanged(uint32_t colour) = 0;
    virtual ~NoteColorPaletteDlgChangeListener() = default;
};

// The screen pixel under a global point as ARGB; nothing where no picture can be had.
using ScreenPixelReader = std::function<std::optional<uint32_t>(const QPoint& global)>;
// The platform's reader: the screen's picture, or where the platform gives none (Wayland) the
// program's own window under the point.
std::optional<uint32_t> ReadScreenPixel(const QPoint& global);

class CNoteColorPalette : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 658;
    static constexpr int kPages = 4;
    static constexpr int kSwatches = 12;
    static constexpr int kFirstSwatchId = 1305;
    static constexpr int kCustomId = 1317;
    static constexpr int kEyedropperId = 1318;
    static constexpr int kSpectrumId = 1319;
    static constexpr int kPreviousPageId = 32988;
    static constexpr int kNextPageId = 32989;
    static constexpr int kColorChangedMessage = 1199;
    static constexpr unsigned kEyedropperCursor = 3669;
    // The custom colour before anything was picked.
    static constexpr int64_t kNoCustom = -1;

    static const uint32_t kColorTable[kPages][kSwatches];

    explicit CNoteColorPalette(QWidget* parent = nullptr);
    ~CNoteColorPalette() override;

    void SetChangeListener(NoteColorPaletteDlgChangeListener* listener) { m_listener = listener; }
    void SetOwner(QWidget* owner) { m_owner = owner; }
    void SetPixelReader(ScreenPixelReader reader) { m_pixelReader = std::move(reader); }

    // Every visible swatch of the colour (alpha not compared) is taken as if clicked; when none
    // is, no swatch of this page stays outlined.
    void SelectMatchingSwatch(int argb);
    // The colour (ARGB, alpha not compared) becomes the palette's current colour and is
    // outlined where a swatch of this page holds it, without a report.
    void ShowColour(int argb);
    void OnSwatch(int index);
    void OnCustomSwatch();
    void OnPreviousPage();
    void OnNextPage();
    void OnEyedropper();
    void OnSpectrumPicked(unsigned colour, int isFinal);

    int GetPage() const { return m_page; }
    int GetSelectedSwatch() const { return m_selectedSwatch; }
    uint32_t GetCurrentColor() const { return m_currentColor; }
    bool IsEyedropperActive() const { return m_eyedropperActive; }
    CPaletteColorButton* GetSwatch(int index) const;
    CPaletteColorButton* GetCustomSwatch() const { return m_custom; }
    CPaletteColorButton* GetEyedropper() const { return m_eyedropper; }
    CColorPalette* GetSpectrum() const { return m_spectrum; }
    CSelectButton* GetPreviousPage() const { return m_previous; }
    CSelectButton* GetNextPage() const { return m_next; }

    // The panels' shared custom colour (kNoCustom when none); the reset is for a fresh start.
    static int64_t CustomColor();
    static void ResetCustomColor();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class SpectrumListener;

    void Select(int id);
    void Report(int final, uint32_t word);
    void FillSwatches();
    void OutlineCurrentColour();
    void EndEyedropper();

    std::array<CPaletteColorButton*, kSwatches> m_swatches = {};
    CPaletteColorButton* m_custom = nullptr;
    CPaletteColorButton* m_eyedropper = nullptr;
    CColorPalette* m_spectrum = nullptr;
    CSelectButton* m_previous = nullptr;
    CSelectButton* m_next = nullptr;
    std::unique_ptr<SpectrumListener> m_spectrumListener;
    NoteColorPaletteDlgChangeListener* m_listener = nullptr;
    QWidget* m_owner = nullptr;
    ScreenPixelReader m_pixelReader;
    uint32_t m_currentColor = 0;
    int m_selectedSwatch = 0;
    int m_page = 1;
    bool m_eyedropperActive = false;
};
