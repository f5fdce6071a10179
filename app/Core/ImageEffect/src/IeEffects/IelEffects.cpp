// The library's colour edges, charcoal, local contrast, posterize and oil paint, and the box
// blur and paint steps they share.

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "IeEffects/IelImageView.h"

namespace iel {

namespace {

// Gives a null pointer instead of throwing when memory runs out. A count of 0 still asks for one
// element, so null means failure and not an empty picture. The elements start uninitialised, so
// callers fill what they read.
template <typename T>
std::unique_ptr<T[]> TryAllocate(size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count ? count : 1]);
}

// A three-byte working image of the given size, or one with null pixels.
struct TempImage {
    std::unique_ptr<uint8_t[]> bytes;
    // Borrows the pixels that bytes owns. It must stay declared after bytes, because members are
    // initialised in declaration order and this one takes bytes.get().
    ByteImage view;
    TempImage(size_t width, size_t height)
        : bytes(TryAllocate<uint8_t>(width * height * 3)), view{bytes.get(), 3, width, height} {}
};

constexpr std::array<uint8_t, 256> MakePosterizeTable() {
    std::array<uint8_t, 256> contrast{};
    for (int i = 0; i < 256; ++i) {
        double v = ((i / 255.0 - 0.5) * 1.2100000000000002 + 0.5) * 255.0;
        v = v < 0 ? 0 : v > 255 ? 255 : v;
        contrast[size_t(i)] = uint8_t(int(v));
    }
    std::array<uint8_t, 256> t{};
    // Rounding down to a multiple of 43 leaves six input levels, 0 to 215, which the contrast
    // curve turns into 0, 25, 77, 129, 181 and 233. An input of 100 gives 100 / 43 = 2, so level
    // 86 and output 77.
    for (int v = 0; v < 256; ++v) t[size_t(v)] = contrast[size_t((v / 43) * 43)];
    return t;
}
constexpr std::array<uint8_t, 256> kPosterize = MakePosterizeTable();

// Whole square roots (truncated) of 0 to 255 x 255 - 1: the edge strength of a gradient.
constexpr std::array<uint8_t, 255 * 255> MakeSquareRootTable() {
    std::array<uint8_t, 255 * 255> t{};
    // Kept across the outer loop: n only grows, so the root never has to step back. The last
    // entry, n = 65024, holds 254.
    size_t root = 0;
    for (size_t n = 0; n < t.size(); ++n) {
        while ((root + 1) * (root + 1) <= n) ++root;
        t[n] = uint8_t(root);
    }
    return t;
}
constexpr std::array<uint8_t, 255 * 255> kSquareRoot = MakeSquareRootTable();

}  // namespace

// Gives code outside this file the same table that Posterize uses, since kPosterize itself is
// local to the file.
uint8_t PosterizeValue(uint8_t v) {
    return kPosterize[v];
}

// Takes a Sobel gradient of each channel on its own. The two images must not share pixels: row y
// is read again as the upper row of y + 1 after its result has been written.
int ColourEdges(const ByteImage& in, const ByteImage& out) {
    const size_t w = in.width, h = in.height;
    // Without an inner pixel there is no gradient to take: the picture stays as it is.
    if (w < 3 || h < 3) {
        CopyImage(in, out);
        return IEL_OK;
    }
    const size_t step = in.step;
    for (size_t y = 1; y + 1 < h; ++y) {
        const uint8_t* up = in.At(0, y - 1);
        const uint8_t* mid = in.At(0, y);
        const uint8_t* down = in.At(0, y + 1);
        uint8_t* o = out.At(1, y);
        for (size_t x = 1; x + 1 < w; ++x, o += out.step) {
            const size_t l = (x - 1) * step, c = x * step, r = (x + 1) * step;
            for (size_t k = 0; k < 3; ++k) {
                // A vertical step from 10 to 60 gives gx = 50 + 2 * 50 + 50 = 200 and gy = 0, so
                // the edge strength is the root of 40000, which is 200.
                const int gx = int(up[r + k]) - up[l + k] + 2 * (int(mid[r + k]) - mid[l + k]) +
                               int(down[r + k]) - down[l + k];
                const int gy = int(down[l + k]) + 2 * down[c + k] + down[r + k] - up[l + k] -
                               2 * up[c + k] - up[r + k];
                const int m = gx * gx + gy * gy;
                // The cap also guards the lookup: the table ends at 255 * 255 - 1, while two full
                // gradients can add up to about two million.
                o[k] = m >= 255 * 255 ? uint8_t(255) : kSquareRoot[size_t(m)];
            }
        }
        CopyColour(out.At(1, y), out.At(0, y));
        CopyColour(out.At(w - 2, y), out.At(w - 1, y));
    }
    // Runs after the side columns are filled, because the corners are taken from the ends of rows
    // 1 and h - 2.
    for (size_t x = 0; x < w; ++x) {
        CopyColour(out.At(x, 1), out.At(x, 0));
        CopyColour(out.At(x, h - 2), out.At(x, h - 1));
    }
    return IEL_OK;
}

int VariableBlurPreview(const ByteImage& in, const ByteImage& out, int32_t sizeIndex) {
    // The unsigned cast turns a negative index into a huge one, so it ends up at 4 as well.
    // Indexes 0 to 4 mean windows of 3, 5, 7, 9 and 11 pixels a side.
    const uint32_t index = uint32_t(sizeIndex) > 4 ? 4 : uint32_t(sizeIndex);
    const ptrdiff_t half = ptrdiff_t(index) + 1;  // s = 2 half + 1
    const int32_t divisor = int32_t((2 * half + 1) * (2 * half + 1));
    const size_t w = in.width, h = in.height;
    if (w == 0 || h == 0) return IEL_ZERO_SIZE;
    // Running sums: the column sums of the s rows around the current row, then a sum along them.
    auto columns = TryAllocate<int32_t>(w * 3);
    if (!columns) return IEL_CANNOT_RUN;
    std::memset(columns.get(), 0, w * 3 * sizeof(int32_t));
    auto addRow = [&](size_t row, int32_t sign) {
        for (size_t x = 0; x < w; ++x) {
            const uint8_t* p = in.At(x, row);
            for (size_t c = 0; c < 3; ++c) columns[x * 3 + c] += sign * p[c];
        }
    };
    // Rows above the picture count as row 0, so with half = 2 that row is added three times. The
    // window therefore has the same number of samples everywhere and one divisor serves every
    // pixel.
    for (ptrdiff_t dy = -half; dy <= half; ++dy) addRow(Clamp(dy, h), 1);
    for (size_t y = 0; y < h; ++y) {
        int32_t sum[3] = {0, 0, 0};
        for (ptrdiff_t dx = -half; dx <= half; ++dx)
            for (size_t c = 0; c < 3; ++c) sum[c] += columns[Clamp(dx, w) * 3 + c];
        for (size_t x = 0; x < w; ++x) {
            uint8_t* o = out.At(x, y);
            for (size_t c = 0; c < 3; ++c) o[c] = uint8_t(sum[c] / divisor);
            // Slides the window one column on. With half = 1 at x = 0 it covers columns -1 to 1;
            // column 2 enters and column -1, clamped to 0, leaves.
            const size_t enter = Clamp(ptrdiff_t(x) + half + 1, w);
            const size_t leave = Clamp(ptrdiff_t(x) - half, w);
            for (size_t c = 0; c < 3; ++c)
                sum[c] += columns[enter * 3 + c] - columns[leave * 3 + c];
        }
        if (y + 1 < h) {
            // The leaving row is read from the input a second time and clamped as it was when
            // added, so the two cancel exactly. Writing the result over the input would break
            // this.
            addRow(Clamp(ptrdiff_t(y) + half + 1, h), 1);
            addRow(Clamp(ptrdiff_t(y) - half, h), -1);
        }
    }
    return IEL_OK;
}

// Blurs the negative, divides the picture's luminance by the inverse of that blur, blurs the
// quotient and darkens it. The second pass reads the input after the output already holds the
// negative, so the two must not share pixels.
int Charcoal(const ByteImage& in, const ByteImage& out, int32_t parameter) {
    const int32_t count = std::clamp<int32_t>(parameter, 1, 3);
    // Parameters 2 and 3 use the same 7 x 7 blur and differ only in the number of darkening
    // rounds; parameter 1 blurs 5 x 5.
    const int32_t size = std::clamp<int32_t>(parameter, 1, 2);
    TempImage temp(in.width, in.height);
    if (!temp.view.pixels) return IEL_CANNOT_RUN;
    const size_t n = in.Count();
    for (size_t i = 0; i < n; ++i) {
        const uint8_t v = uint8_t(255 - Luminance(in.pixels + i * in.step));
        uint8_t* o = out.pixels + i * out.step;
        o[0] = o[1] = o[2] = v;
    }
    if (int r = VariableBlurPreview(out, temp.view, size)) return r;
    for (size_t i = 0; i < n; ++i) {
        const int b = temp.view.pixels[i * 3];
        // Flat areas turn white: luminance 100 has the negative 155, so 100 * 255 / 100 = 255. A
        // dark line of 50 whose blurred negative is 55 gives 50 * 255 / 200 = 63. The floor of 4
        // keeps the divisor from reaching 0 where the blur is 255.
        const int v =
            std::min(255, Luminance(in.pixels + i * in.step) * 255 / std::max(4, 255 - b));
        uint8_t* o = out.pixels + i * out.step;
        o[0] = o[1] = o[2] = uint8_t(v);
    }
    if (int r = VariableBlurPreview(out, temp.view, 0)) return r;
    for (size_t i = 0; i < n; ++i) {
        int v = temp.view.pixels[i * 3];
        // Each round squares the tone, which hardly touches white and quickly sinks grey: 255 goes
        // to 254, 252, 248, but 128 goes to 64, 16, 1.
        for (int32_t k = 0; k < count; ++k) v = (v * v) >> 8;
        uint8_t* o = out.pixels + i * out.step;
        o[0] = o[1] = o[2] = uint8_t(v);
    }
    return IEL_OK;
}

int LocalContrast(const ByteImage& in, const ByteImage& out, int32_t radius) {
    const size_t r = size_t(std::clamp<int32_t>(radius, 1, 4));
    const size_t w = in.width, h = in.height;
    // No pixel has r pixels on each side: the picture stays as it is.
    if (w <= 2 * r || h <= 2 * r) {
        CopyImage(in, out);
        return IEL_OK;
    }
    // The window maximum is separable: the largest luminance along each row's span, then down.
    auto lum = TryAllocate<uint8_t>(w * h);
    auto rowMax = TryAllocate<uint8_t>(w * h);
    if (!lum || !rowMax) return IEL_CANNOT_RUN;
    for (size_t i = 0, n = w * h; i < n; ++i) lum[i] = uint8_t(Luminance(in.pixels + i * in.step));
    for (size_t y = 0; y < h; ++y)
        for (size_t x = r; x + r < w; ++x) {
            uint8_t m = 0;
            // Columns within r of the sides are left unset in rowMax; the vertical pass reads the
            // same inner columns only.
            for (size_t k = x - r; k <= x + r; ++k) m = std::max(m, lum[y * w + k]);
            rowMax[y * w + x] = m;
        }
    for (size_t y = r; y + r < h; ++y) {
        for (size_t x = r; x + r < w; ++x) {
            int m = 0;
            for (size_t k = y - r; k <= y + r; ++k) m = std::max(m, int(rowMax[k * w + x]));
            const int l = lum[y * w + x];
            // Compares the pixel with the brightest in its window; the 1 keeps a black window from
            // dividing by zero. For l = 100 and m = 199, b is 127 and k is 63, so the pixel keeps
            // about a quarter of its tone.
            const int b = std::min(255, l * 255 / (m + 1));
            const int k = (b * b) >> 8;
            const int q = kQuarter[size_t(l)];
            const uint8_t* s = in.At(x, y);
            uint8_t* o = out.At(x, y);
            for (size_t c = 0; c < 3; ++c) {
                int v = s[c];
                // A luminance of 30 or less is lowered here and again in the last branch below,
                // with a stop at 0 after each step.
                if (l <= 30) v = std::max(0, v - (q + 5));
                if (l >= 161)
                    v = std::min(255, v + q + 25);
                else if (l >= 90)
                    v = std::min(255, v + q + 5);
                else
                    v = std::max(0, v - (q + 30));
                o[c] = uint8_t((k * v) >> 8);
            }
        }
        for (size_t x = 0; x < r; ++x) {
            CopyColour(out.At(r, y), out.At(x, y));
            CopyColour(out.At(w - 1 - r, y), out.At(w - 1 - x, y));
        }
    }
    // Comes after the inner rows have their side margins, so copying row r upward and row h - 1 -
    // r downward fills the corners too.
    for (size_t y = 0; y < r; ++y)
        for (size_t x = 0; x < w; ++x) {
            CopyColour(out.At(x, r), out.At(x, y));
            CopyColour(out.At(x, h - 1 - r), out.At(x, h - 1 - y));
        }
    return IEL_OK;
}

// Each channel is looked up separately, so the hue can shift: 100, 130, 200 becomes 77, 129, 181.
int Posterize(const ByteImage& in, const ByteImage& out) {
    for (size_t i = 0, n = in.Count(); i < n; ++i) {
        const uint8_t* s = in.pixels + i * in.step;
        uint8_t* o = out.pixels + i * out.step;
        for (size_t c = 0; c < 3; ++c) o[c] = kPosterize[s[c]];
    }
    return IEL_OK;
}

// Gives each pixel the colour of one real pixel from the commonest of 16 luminance bins in the 5 x
// 5 window around it, not an average. The window is read from the input throughout, so the output
// needs its own pixels.
int OilifyFix(const ByteImage& in, const ByteImage& out) {
    const size_t w = in.width, h = in.height;
    if (w < 2 || h < 2) return IEL_ZERO_SIZE;
    auto bins = TryAllocate<uint8_t>(w * h);
    if (!bins) return IEL_CANNOT_RUN;
    for (size_t i = 0, n = w * h; i < n; ++i)
        bins[i] = uint8_t(Luminance(in.pixels + i * in.step) >> 4);
    for (size_t y = 0; y < h; ++y) {
        size_t rows[5];
        for (ptrdiff_t d = -2; d <= 2; ++d) rows[d + 2] = Clamp(ptrdiff_t(y) + d, h);
        for (size_t x = 0; x < w; ++x) {
            int counts[16] = {};
            int best = 0;
            size_t bestX = x, bestY = y;
            for (ptrdiff_t dx = -2; dx <= 2; ++dx) {
                const size_t cx = Clamp(ptrdiff_t(x) + dx, w);
                for (size_t cy : rows) {
                    const int c = ++counts[bins[cy * w + cx]];
                    // Being strict, the test lets the bin that reaches the top count first win a
                    // tie. The colour comes from the winning bin's last pixel in scan order, which
                    // runs down each column in turn.
                    if (c > best) {
                        best = c;
                        bestX = cx;
                        bestY = cy;
                    }
                }
            }
            CopyColour(in.At(bestX, bestY), out.At(x, y));
        }
    }
    return IEL_OK;
}

// The input is read completely into the working image before the output is written. Pictures under
// two pixels a side get their refusal from OilifyFix at the end.
int OilPaint(const ByteImage& in, const ByteImage& out) {
    const size_t w = in.width, h = in.height;
    TempImage temp(w, h);
    if (!temp.view.pixels) return IEL_CANNOT_RUN;
    // A 3 x 3 Gaussian of the first byte, rows and columns clamped at the edges, decides which
    // pixels are darkened before the paint.
    for (size_t y = 0; y < h; ++y) {
        const size_t up = Clamp(ptrdiff_t(y) - 1, h), down = Clamp(ptrdiff_t(y) + 1, h);
        for (size_t x = 0; x < w; ++x) {
            const size_t left = Clamp(ptrdiff_t(x) - 1, w), right = Clamp(ptrdiff_t(x) + 1, w);
            auto p = [&](size_t px, size_t py) { return int(in.At(px, py)[0]); };
            const int g =
                (p(left, up) + 2 * p(x, up) + p(right, up) + 2 * p(left, y) + 4 * p(x, y) +
                 2 * p(right, y) + p(left, down) + 2 * p(x, down) + p(right, down)) /
                16;
            const uint8_t* s = in.At(x, y);
            uint8_t* t = temp.view.At(x, y);
            // Only pixels at least 2 darker than their surroundings are darkened, so flat areas
            // stay as they are. Squaring over 255 turns 100 into 39 and leaves 0 and 255 alone.
            if (g - int(s[0]) >= 2) {
                for (size_t c = 0; c < 3; ++c) t[c] = uint8_t(int(s[c]) * s[c] / 255);
            } else {
                CopyColour(s, t);
            }
        }
    }
    return OilifyFix(temp.view, out);
}

}  // namespace iel
