// The colour effect kernels: from a source buffer of width x height pixel words (alpha in bits 24
// to 31, then red, green, blue) into a destination of the same size. The per-pixel kernels read a
// pixel before they write the same position, so a chain may pass one buffer as both; Saturation,
// Hue tint, Pop art and Soft contrast read neighbours or the source alpha afterwards and take two
// buffers. Plain functions of their arguments: safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ImageEffect {

// Results of FadeTone and SoftContrast.
inline constexpr int kKernelDone = 0xA000;
inline constexpr int kKernelRefused = 0xA002;

// (306 red + 601 green + 117 blue) >> 10.
inline int Luminance(uint32_t p) {
    return int((306 * ((p >> 16) & 0xFF) + 601 * ((p >> 8) & 0xFF) + 117 * (p & 0xFF)) >> 10);
}

void Grey(const uint32_t* src, uint32_t* dst, size_t width, size_t height);
void Negative(const uint32_t* src, uint32_t* dst, size_t width, size_t height);
// Negative of count pixels in one pass that also tells whether every one is opaque (what the
// filter needs to know before it may keep the result of premultiplied words).
bool NegativeOfOpaque(const uint32_t* src, uint32_t* dst, size_t count);
void AddBrightness(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int offset);
void Sepia(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int parameter);
int FadeTone(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int percent);
// Saturation and Hue tint answer false when their working planes cannot be allocated.
bool Saturation(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int percent);
bool HueTint(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int hue);
void Vignette(const uint32_t* src, uint32_t* dst, size_t width, size_t height);
void PopArt(const uint32_t* src, uint32_t* dst, size_t width, size_t height);
int SoftContrast(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int strength);
void RestoreAlpha(const uint32_t* src, uint32_t* dst, size_t width, size_t height);

// Percent HSV planes: a value plane of one byte a pixel and a packed plane of V8 | S << 8 |
// H << 16 (S in percent, H in whole degrees).
void RgbToHsvPercent(const uint32_t* src, uint8_t* value, uint32_t* packed, size_t width,
                     size_t height);
void RgbToHsvPercentWithHue(const uint32_t* src, uint8_t* value, uint32_t* packed, size_t width,
                            size_t height, int hue);
void RgbToHsvPercentScaledSaturation(const uint32_t* src, uint8_t* value, uint32_t* packed,
                                     size_t width, size_t height, int percent);
void HsvPercentToRgb(const uint32_t* packed, const uint8_t* value, uint32_t* dst, size_t width,
                     size_t height);

// Fixed-point HSV: hue in degrees, saturation in 16.16 (0 to 65536), value 0 to 255.
inline constexpr int ToFixed(int n) {
    return int(unsigned(n) << 16);
}
inline constexpr int RoundFixed(int x) {
    return (x >> 16) + ((x >> 15) & 1);
}
void RgbToHsvFixed(int red, int green, int blue, int& hue, int& saturation, int& value);
void HsvFixedToRgb(int hue, int saturation, int value, int& red, int& green, int& blue);

}  // namespace ImageEffect
