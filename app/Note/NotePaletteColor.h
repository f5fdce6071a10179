#pragma once

// The colour palettes speak in palette words (alpha in the top byte, then blue, green and red,
// red in the low byte); the canvas speaks ARGB (alpha, red, green, blue). The forms convert here.

#include <cstdint>

namespace NotePaletteColor {

// The palette word's red, green and blue as ARGB with the given alpha (its low byte is used).
constexpr int WordToArgbWithAlpha(uint32_t word, int alpha) {
    const uint32_t red = word & 0xFFu;
    const uint32_t green = (word >> 8) & 0xFFu;
    const uint32_t blue = (word >> 16) & 0xFFu;
    return static_cast<int>((static_cast<uint32_t>(alpha & 0xFF) << 24) | (red << 16) |
                            (green << 8) | blue);
}

// The palette word as ARGB, keeping its own alpha.
constexpr int WordToArgb(uint32_t word) {
    return WordToArgbWithAlpha(word, static_cast<int>(word >> 24));
}

// ARGB as a palette word, keeping its alpha.
constexpr uint32_t ArgbToWord(uint32_t argb) {
    const uint32_t red = (argb >> 16) & 0xFFu;
    const uint32_t green = (argb >> 8) & 0xFFu;
    const uint32_t blue = argb & 0xFFu;
    return (argb & 0xFF000000u) | (blue << 16) | (green << 8) | red;
}

}  // namespace NotePaletteColor
