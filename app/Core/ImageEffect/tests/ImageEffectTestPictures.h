// Pictures and bitmaps shared by the image effect tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"

namespace image_effect_test {

// Bitmaps have to go back through the factory that made them, so plain delete won't do. unique_ptr
// doesn't call the deleter for a null pointer.
struct BitmapDeleter {
    void operator()(Orvi::Bitmap* b) const { Orvi::BitmapFactory::DestroyBitmap(b); }
};
using BitmapPtr = std::unique_ptr<Orvi::Bitmap, BitmapDeleter>;

// Nothing is masked or premultiplied: a component above 255 would spill into the channel above it.
inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

// words must hold at least width x height entries, in rows without padding.
inline BitmapPtr BitmapOf(const std::vector<uint32_t>& words, int width, int height) {
    return BitmapPtr(
        Orvi::BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(words.data()), width,
                                          height, width * 4, Orvi::Bitmap::FORMAT_ARGB32, false));
}

// Copies row by row, because a bitmap's rows may be longer than 4 x w bytes; the result has no
// padding.
inline std::vector<uint32_t> WordsOf(const Orvi::Bitmap* b) {
    const int w = b->GetWidth(), h = b->GetHeight();
    std::vector<uint32_t> out(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + size_t(y) * size_t(w),
                    b->GetBuffer() + size_t(y) * size_t(b->GetRowBytes()), size_t(w) * 4);
    return out;
}

// A 160 x 120 premultiplied picture with the cases the effects treat apart: gradients (top left),
// a hue wheel (top right), a translucent ramp (bottom left) and hard edges (bottom right).
inline std::vector<uint32_t> TestPicture(int width = 160, int height = 120) {
    std::vector<uint32_t> p(size_t(width) * size_t(height));
    // At least 1, because both are divisors and a one-pixel side would give 0. A 1 x 1 picture
    // consists of the bottom right case only.
    const int hw = std::max(1, width / 2), hh = std::max(1, height / 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            uint32_t word;
            if (!right && !bottom) {
                word = Argb(255, uint32_t(std::min(255, x * 255 / hw)),
                            uint32_t(std::min(255, y * 255 / hh)), uint32_t(128));
            } else if (right && !bottom) {
                // An odd width makes the right half one column wider than hw: for width 7 the last
                // column gives 3 x 360 / 3 = 360, and the limit of 359 keeps sector at 5, inside
                // the table.
                const int hue = std::min(359, (x - width / 2) * 360 / hw), sector = hue / 60;
                const uint32_t f = uint32_t((hue % 60) * 255 / 60), v = 230;
                const uint32_t rgb[6][3] = {{v, f, 0},       {255 - f, v, 0}, {0, v, f},
                                            {0, 255 - f, v}, {f, 0, v},       {v, 0, 255 - f}};
                const uint32_t shade = uint32_t(std::min(255, y * 255 / hh));
                auto s = [&](uint32_t c) { return (c * (128 + shade / 2)) / 255; };
                word = Argb(255, s(rgb[sector][0]), s(rgb[sector][1]), s(rgb[sector][2]));
            } else if (!right && bottom) {
                const uint32_t a = uint32_t(std::min(255, x * 255 / hw));
                // Premultiplies with rounding, so a colour up to 255 never exceeds the alpha: at
                // alpha 127, red 220 becomes 110. The green ramp below stays within 255 for
                // heights up to 128.
                auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
                word = Argb(a, pm(220), pm(uint32_t((y - height / 2) * 4)), pm(40));
            } else {
                const bool on = ((x / 8) + (y / 8)) % 2 == 0;
                word = on ? Argb(255, 250, 250, 250) : Argb(255, 10, 20, 200);
            }
            p[size_t(y) * size_t(width) + size_t(x)] = word;
        }
    return p;
}

}  // namespace image_effect_test
