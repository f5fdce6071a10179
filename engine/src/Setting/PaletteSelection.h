#pragma once

#include <cstdint>

#include "orvi/Geometry.h"

namespace Orvi {

// The colour palette's table and selection, without a window: twelve fixed colours, the custom
// colour and the spoid button, each entry a colour in table order (0x00BBGGRR, red in the low
// byte). Colours given to and reported by the palette are ARGB.
class PaletteSelection {
public:
    static constexpr int kSwatchCount = 14;
    static constexpr int kColumns = 7;
    static constexpr int kRows = 2;
    static constexpr int kCustomIndex = 12;
    static constexpr int kSpoidIndex = 13;
    // The alpha byte of a colour the palette itself reported.
    static constexpr uint32_t kReportedAlpha = 0xFE;

    // What SetColor did.
    enum class Outcome {
        kReported,  // a colour of the palette's own: the custom colour, selected, nothing redrawn
        kSwatch,    // a table entry of that colour was selected
        kCustom,    // no entry had the colour: it became the custom colour, selected
    };

    PaletteSelection();

    int Selected() const { return m_selected; }
    // Indices outside the table are ignored.
    void Select(int index);
    // The entry in table order; 0 outside the table.
    uint32_t Entry(int index) const;

    // Selects the swatch of an ARGB colour (alpha 0 read as 0xFF): the custom swatch for a colour
    // the palette reported (alpha 0xFE), else the first entry with the same red, green and blue,
    // else the custom swatch, which takes the colour.
    Outcome SetColor(int argb);
    // Selects the custom swatch and makes the colour (alpha 0 read as 0xFF) the custom colour.
    void SetCustomColor(int argb);
    // What a click on the swatch reports: its entry as RGB with alpha 0xFE.
    int ReportedColor(int index) const;

    // ARGB with red and blue exchanged, alpha kept.
    static int SwapRedBlue(int color);
    // A swatch's cell (right and bottom exclusive) in a palette of the client size: seven cells
    // a row, 5 pixels apart from x 56, two rows 9 pixels apart from y 15.
    static Rect SwatchRect(int index, int clientWidth, int clientHeight);

private:
    uint32_t m_table[kSwatchCount];
    int m_selected = 0;
};

}  // namespace Orvi
