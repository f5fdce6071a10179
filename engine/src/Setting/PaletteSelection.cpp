#include "Setting/PaletteSelection.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace Orvi {
namespace {

// White, yellow, orange, red, pink, lilac, violet, green, light blue, blue, grey, near black,
// the custom colour (black at first) and the spoid button's own entry.
constexpr uint32_t kInitialTable[PaletteSelection::kSwatchCount] = {
    0xFFFFFF, 0x2DFFFD, 0x5D83FF, 0x0000FF, 0xC949FF, 0xFF85CA, 0xDE377A,
    0x2E9401, 0xFFA838, 0xFF0000, 0xA5A5A6, 0x131313, 0x000000, 0xFFFFEF,
};

constexpr int kFirstLeft = 56;
constexpr int kFirstTop = 15;
constexpr int kColumnGap = 5;
constexpr int kRowGap = 9;
constexpr int kSpareWidth = 142;
constexpr int kSpareHeight = 27;

uint32_t OpaqueIfClear(uint32_t argb) {
    return (argb >> 24) == 0 ? argb | 0xFF000000u : argb;
}

}  // namespace

PaletteSelection::PaletteSelection() {
    std::copy(std::begin(kInitialTable), std::end(kInitialTable), m_table);
}

void PaletteSelection::Select(int index) {
    if (index >= 0 && index < kSwatchCount) m_selected = index;
}

uint32_t PaletteSelection::Entry(int index) const {
    return index >= 0 && index < kSwatchCount ? m_table[index] : 0;
}

int PaletteSelection::SwapRedBlue(int color) {
    const uint32_t c = static_cast<uint32_t>(color);
    return static_cast<int>((c & 0xFF00FF00u) | ((c >> 16) & 0xFF) | ((c & 0xFF) << 16));
}

PaletteSelection::Outcome PaletteSelection::SetColor(int argb) {
    const uint32_t color = OpaqueIfClear(static_cast<uint32_t>(argb));
    if ((color >> 24) == kReportedAlpha) {
        SetCustomColor(static_cast<int>(color));
        return Outcome::kReported;
    }
    const uint32_t wanted = static_cast<uint32_t>(SwapRedBlue(static_cast<int>(color))) & 0xFFFFFF;
    for (int i = 0; i < kSwatchCount; ++i) {
        if ((m_table[i] & 0xFFFFFF) == wanted) {
            m_selected = i;
            return Outcome::kSwatch;
        }
    }
    SetCustomColor(static_cast<int>(color));
    return Outcome::kCustom;
}

void PaletteSelection::SetCustomColor(int argb) {
    const uint32_t color = OpaqueIfClear(static_cast<uint32_t>(argb));
    m_table[kCustomIndex] = static_cast<uint32_t>(SwapRedBlue(static_cast<int>(color)));
    m_selected = kCustomIndex;
}

int PaletteSelection::ReportedColor(int index) const {
    const uint32_t rgb = static_cast<uint32_t>(SwapRedBlue(static_cast<int>(Entry(index))));
    return static_cast<int>((rgb & 0xFFFFFF) | (kReportedAlpha << 24));
}

Rect PaletteSelection::SwatchRect(int index, int clientWidth, int clientHeight) {
    if (index < 0 || index >= kSwatchCount) return Rect{};
    // Computed wide: a client of any size gives cells of 0 to 16,384 pixels.
    const int cellWidth = static_cast<int>(
        std::clamp<int64_t>((int64_t{clientWidth} - kSpareWidth) / kColumns, 0, 16384));
    const int cellHeight = static_cast<int>(
        std::clamp<int64_t>((int64_t{clientHeight} - kSpareHeight) / kRows, 0, 16384));
    const int column = index % kColumns;
    const int row = index / kColumns;
    const int left = kFirstLeft + column * (cellWidth + kColumnGap);
    const int top = kFirstTop + row * (cellHeight + kRowGap);
    return Rect{left, top, left + cellWidth, top + cellHeight};
}

}  // namespace Orvi
