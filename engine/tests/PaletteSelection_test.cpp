#include "Setting/PaletteSelection.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

using Orvi::PaletteSelection;
using Outcome = PaletteSelection::Outcome;

int Argb(uint32_t v) {
    return static_cast<int>(v);
}

TEST(PaletteSelection, SetColorChoosesASwatchOrTheCustomColour) {
    struct Case {
        uint32_t argb;
        int selected;
        Outcome outcome;
    } const cases[] = {
        {0xFFFFFFFFu, 0, Outcome::kSwatch},     // white
        {0xFFFF0000u, 3, Outcome::kSwatch},     // red, stored 0x0000FF
        {0x00FF0000u, 3, Outcome::kSwatch},     // alpha 0 read as opaque
        {0x80FF0000u, 3, Outcome::kSwatch},     // alpha does not take part
        {0xFF131313u, 11, Outcome::kSwatch},    // near black
        {0xFF000000u, 12, Outcome::kSwatch},    // black is the custom colour at first
        {0xFFEFFFFFu, 13, Outcome::kSwatch},    // the spoid's own entry is searched too
        {0xFEFF0000u, 12, Outcome::kReported},  // reported by the palette: not searched
        {0xFF123456u, 12, Outcome::kCustom},    // no entry
    };
    for (const Case& c : cases) {
        PaletteSelection palette;
        EXPECT_EQ(palette.SetColor(Argb(c.argb)), c.outcome) << std::hex << c.argb;
        EXPECT_EQ(palette.Selected(), c.selected) << std::hex << c.argb;
    }
}

TEST(PaletteSelection, TheCustomColourIsStoredInTableOrderAndReportedBack) {
    PaletteSelection palette;
    EXPECT_EQ(palette.SetColor(Argb(0xFF123456u)), Outcome::kCustom);
    EXPECT_EQ(palette.Entry(PaletteSelection::kCustomIndex) & 0xFFFFFF, 0x563412u);
    EXPECT_EQ(static_cast<uint32_t>(palette.ReportedColor(PaletteSelection::kCustomIndex)),
              0xFE123456u);
    // Black now matches no entry before the custom one, which holds another colour.
    EXPECT_EQ(palette.SetColor(Argb(0xFF000000u)), Outcome::kCustom);
    EXPECT_EQ(palette.Entry(PaletteSelection::kCustomIndex) & 0xFFFFFF, 0u);
    // A reported colour becomes the custom colour without a search.
    EXPECT_EQ(palette.SetColor(Argb(0xFEFFFFFFu)), Outcome::kReported);
    EXPECT_EQ(palette.Selected(), PaletteSelection::kCustomIndex);
    EXPECT_EQ(palette.Entry(PaletteSelection::kCustomIndex) & 0xFFFFFF, 0xFFFFFFu);

    palette.SetCustomColor(Argb(0x000000FFu));
    EXPECT_EQ(palette.Entry(PaletteSelection::kCustomIndex), 0xFFFF0000u);
}

TEST(PaletteSelection, ReportedColoursCarryAlphaFE) {
    PaletteSelection palette;
    EXPECT_EQ(static_cast<uint32_t>(palette.ReportedColor(3)), 0xFEFF0000u);
    EXPECT_EQ(static_cast<uint32_t>(palette.ReportedColor(1)), 0xFEFDFF2Du);
    EXPECT_EQ(static_cast<uint32_t>(palette.ReportedColor(PaletteSelection::kSpoidIndex)),
              0xFEEFFFFFu);
    EXPECT_EQ(static_cast<uint32_t>(palette.ReportedColor(-1)), 0xFE000000u);
    EXPECT_EQ(static_cast<uint32_t>(palette.ReportedColor(14)), 0xFE000000u);
}

TEST(PaletteSelection, SwapsRedAndBlueKeepingAlphaAndGreen) {
    EXPECT_EQ(static_cast<uint32_t>(PaletteSelection::SwapRedBlue(Argb(0x80123456u))), 0x80563412u);
    EXPECT_EQ(PaletteSelection::SwapRedBlue(INT_MIN), INT_MIN);
    EXPECT_EQ(PaletteSelection::SwapRedBlue(-1), -1);
}

TEST(PaletteSelection, SwatchCellsOfA480By113Palette) {
    for (int i = 0; i < PaletteSelection::kSwatchCount; ++i) {
        const Orvi::Rect r = PaletteSelection::SwatchRect(i, 480, 113);
        EXPECT_EQ(r.left, 56 + 53 * (i % 7)) << i;
        EXPECT_EQ(r.top, i < 7 ? 15 : 67) << i;
        EXPECT_EQ(r.right - r.left, 48) << i;
        EXPECT_EQ(r.bottom - r.top, 43) << i;
    }
    const Orvi::Rect none = PaletteSelection::SwatchRect(14, 480, 113);
    EXPECT_EQ(none.right, 0);
    // Clients of any size give cells of 0 to 16,384 pixels.
    for (int side : {INT_MIN, -1, 0, 100, INT_MAX}) {
        const Orvi::Rect r = PaletteSelection::SwatchRect(13, side, side);
        EXPECT_GE(r.right - r.left, 0) << side;
        EXPECT_LE(r.right - r.left, 16384) << side;
    }
}

TEST(PaletteSelection, SelectIgnoresIndicesOutsideTheTable) {
    PaletteSelection palette;
    palette.Select(5);
    palette.Select(-1);
    palette.Select(14);
    EXPECT_EQ(palette.Selected(), 5);
}

}  // namespace
