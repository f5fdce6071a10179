// The library's view of an image whose pixels are three colour bytes (formats 2, 3 and 5), and
// the shared tables and helpers of its effects.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "IeEffects/iel.h"

namespace iel {

// Luminance tables: the whole numbers nearest to 0.299, 0.587 and 0.114 x 1024 x i, halves up.
constexpr std::array<int32_t, 256> MakeLumTable(int32_t thousandths) {
    std::array<int32_t, 256> t{};
    for (int32_t i = 0; i < 256; ++i) t[size_t(i)] = (thousandths * 1024 * i * 2 + 1000) / 2000;
    return t;
}
inline constexpr std::array<int32_t, 256> kLumR = MakeLumTable(299);
inline constexpr std::array<int32_t, 256> kLumG = MakeLumTable(587);
inline constexpr std::array<int32_t, 256> kLumB = MakeLumTable(114);

constexpr std::array<uint8_t, 256> MakeQuarterTable() {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[size_t(i)] = uint8_t(i >> 2);
    return t;
}
// The paint-style tone shifts' table, i >> 2.
inline constexpr std::array<uint8_t, 256> kQuarter = MakeQuarterTable();

inline int Luminance(const uint8_t* p) {
    return (kLumR[p[0]] + kLumG[p[1]] + kLumB[p[2]]) >> 10;
}

// The largest image the library takes, in pixels.
inline constexpr size_t kMaxPixels = size_t(1) << 28;

// Pixels of three colour bytes each, `step` bytes apart (3, or 4 with a fourth byte left alone).
struct ByteImage {
    uint8_t* pixels;
    size_t step;
    size_t width;
    size_t height;

    uint8_t* At(size_t x, size_t y) const { return pixels + (y * width + x) * step; }
    size_t Count() const { return width * height; }
};

inline void CopyColour(const uint8_t* from, uint8_t* to) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

inline void CopyImage(const ByteImage& in, const ByteImage& out) {
    for (size_t i = 0, n = in.Count(); i < n; ++i)
        CopyColour(in.pixels + i * in.step, out.pixels + i * out.step);
}

inline size_t Clamp(ptrdiff_t v, size_t size) {
    return v < 0 ? 0 : size_t(v) >= size ? size - 1 : size_t(v);
}

// The effects on byte images: each answers an IEL_ result code.
int ColourEdges(const ByteImage& in, const ByteImage& out);
int Charcoal(const ByteImage& in, const ByteImage& out, int32_t parameter);
int LocalContrast(const ByteImage& in, const ByteImage& out, int32_t radius);
int Posterize(const ByteImage& in, const ByteImage& out);
int OilPaint(const ByteImage& in, const ByteImage& out);
// Average of the s x s block around every pixel (s = 3, 5, 7, 9, 11 for the size index 0 to 4 or
// more), edges clamped; IEL_CANNOT_RUN when its row sums cannot be allocated.
int VariableBlurPreview(const ByteImage& in, const ByteImage& out, int32_t sizeIndex);
// The 5 x 5 luminance-histogram paint; IEL_ZERO_SIZE below 2 pixels a side.
int OilifyFix(const ByteImage& in, const ByteImage& out);

// The further effects on byte images (formats 2, 3 and 5, and 16-bit ones through a byte copy).
int Paint(const ByteImage& in, const ByteImage& out);
int Sharpen(const ByteImage& in, const ByteImage& out, int32_t level);
// Grey relief; pictures under 2 pixels a side, which have no neighbours to compare, are copied.
int Emboss(const ByteImage& in, const ByteImage& out, uint8_t strength);
int SepiaFast(const ByteImage& in, const ByteImage& out, int32_t floor);

// Pixels of `bytes` bytes each (2 or 3), copied whole by the warp.
struct PixelImage {
    uint8_t* pixels;
    size_t bytes;
    size_t width;
    size_t height;

    uint8_t* At(size_t x, size_t y) const { return pixels + (y * width + x) * bytes; }
};
// Warp kinds 1, 3, 5 and 6; any other kind writes nothing. Kinds 5 and 6, which divide by half
// the size, copy pictures under 2 pixels a side.
int Warp(const PixelImage& in, const PixelImage& out, int32_t kind);

// The effects on 32-bit pixels (format 3) and on YUV 4:2:0 (format 4, a luma plane of width x
// height bytes, then height / 2 rows of width bytes of U, V pairs).
int KaleidoscopeWords(const IelImage& in, const IelImage& out);
int KaleidoscopeYuv(const IelImage& in, const IelImage& out);
int ReflectionWords(const IelImage& in, const IelImage& out, int32_t row);
int ReflectionYuv(const IelImage& in, const IelImage& out, int32_t row);
int Spread(const IelImage& in, const IelImage& out, uint8_t distanceClass);
int LakeViewWords(const IelImage& in, const IelImage& out, int32_t startRow,
                  IelEffectContext& context);
int LakeViewYuv(const IelImage& in, const IelImage& out, int32_t startRow,
                IelEffectContext& context);
// Whether the rows below the start row all mirror rows of the picture (the YUV variant rounds
// the start row down to even first).
bool LakeViewRowsInside(int32_t height, int32_t startRow, bool yuv);

// Posterize's map of one channel: the six steps of 43 through a contrast of 1.21.
uint8_t PosterizeValue(uint8_t v);

}  // namespace iel
