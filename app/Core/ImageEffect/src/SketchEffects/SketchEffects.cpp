// The sketch, blur and mosaic kernels and their plane operations.

#include "SketchEffects/SketchEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "ColourEffects/ColourEffects.h"
#include "SketchEffects/EffectRandom.h"

namespace ImageEffect {

namespace {

// Gives an empty pointer instead of throwing when the memory cannot be had, which the kernels turn
// into their false result. The elements are not initialised, so a buffer has to be filled before
// it is read.
template <typename T>
std::unique_ptr<T[]> TryAllocate(size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count ? count : 1]);
}

constexpr uint32_t kOpaque = 0xFF000000u;

// The product copies the byte into all three colour channels: 0x80 becomes 0x808080. v must lie in
// 0 to 255, since a larger value would carry into the next channel.
inline uint32_t OpaqueGrey(int v) {
    return kOpaque | uint32_t(v) * 0x010101u;
}

// The pencil texture from the inverted plane: noise in it, then smeared into `out`.
void PencilTexture(uint8_t* inverted, uint8_t* out, size_t width, size_t height, int density) {
    // `out` first serves as the flat base plane of the noise, which saves a buffer, and is then
    // overwritten by the smear. With amplitude 30 around 136 the replaced pixels get 121 to 151.
    // The inverted plane is used up: afterwards it holds the noise as well.
    constexpr uint8_t kBase = 136;
    constexpr int kAmplitude = 30;
    std::memset(out, kBase, width * height);
    // density is a percentage: 50 replaces about half of the pixels.
    AddNoise(out, inverted, float(density / 100.0), kAmplitude, width, height);
    DiagonalSmear(inverted, out, width, height);
}

// A plane operation through the luma of a YUV 4:2:0 copy of an even-sized picture; `in` and `out`
// may be one buffer.
template <typename PlaneOp>
bool ThroughLuma(const uint32_t* in, uint32_t* out, size_t width, size_t height, PlaneOp op) {
    // The chroma planes are a quarter of the picture each, hence count / 2 more bytes: a 4 x 2
    // picture takes 8 + 4.
    const size_t count = width * height;
    auto yuv = TryAllocate<uint8_t>(count + count / 2);
    auto drawn = TryAllocate<uint8_t>(count);
    if (!yuv || !drawn) return false;
    // `in` is read completely here and `out` is written only by the last call, which is what lets
    // them be one buffer and leaves `out` untouched on failure.
    RgbToYuv420(in, yuv.get(), width, height);
    // The luma plane itself is the operation's input: it is replaced by the drawing afterwards.
    if (!op(yuv.get(), drawn.get(), width, height)) return false;
    // The drawing goes back in front of the unchanged chroma, because the conversion back expects
    // one contiguous buffer.
    std::memcpy(yuv.get(), drawn.get(), count);
    Yuv420ToRgb(out, yuv.get(), width, height);
    return true;
}

// A colour sketch through YUV 4:2:0: odd sizes go through a copy scaled to the next even size.
template <typename PlaneOp>
bool ColourThroughYuv(const uint32_t* src, uint32_t* dst, size_t width, size_t height, PlaneOp op) {
    // The 2 x 2 chroma blocks need even sides, so only such a picture can skip the two scalings.
    if (width % 2 == 0 && height % 2 == 0) {
        if (!ThroughLuma(src, dst, width, height, op)) return false;
    } else {
        // An odd side grows by one: 5 x 4 is drawn as 6 x 4.
        const size_t pw = width + width % 2, ph = height + height % 2;
        auto padded = TryAllocate<uint32_t>(pw * ph);
        if (!padded) return false;
        ResizeBilinear(padded.get(), pw, ph, src, width, height);
        // The plane operation sees the padded size, so it must take its width and height from its
        // arguments and not from the original picture.
        if (!ThroughLuma(padded.get(), padded.get(), pw, ph, op)) return false;
        ResizeBilinear(dst, width, height, padded.get(), pw, ph);
    }
    // The conversion from YUV makes every pixel opaque, so the source's alpha can be put back only
    // after it, and after the scaling back.
    RestoreAlpha(src, dst, width, height);
    return true;
}

// A colour sketch through the value plane of percent HSV: hue and saturation stay.
template <typename PlaneOp>
bool ColourThroughHsv(const uint32_t* src, uint32_t* dst, size_t width, size_t height, PlaneOp op) {
    // This way has no chroma blocks, so odd sizes need no scaled copy. dst is first written after
    // the plane operation has succeeded.
    const size_t count = width * height;
    auto value = TryAllocate<uint8_t>(count);
    auto drawn = TryAllocate<uint8_t>(count);
    auto packed = TryAllocate<uint32_t>(count);
    if (!value || !drawn || !packed) return false;
    RgbToHsvPercent(src, value.get(), packed.get(), width, height);
    if (!op(value.get(), drawn.get(), width, height)) return false;
    HsvPercentToRgb(packed.get(), drawn.get(), dst, width, height);
    RestoreAlpha(src, dst, width, height);
    return true;
}

// The divisor is captured by value because the returned function outlives this call. The sizes
// come in with each call, since the YUV way may pass padded ones.
auto EdgeOp(int divisor) {
    return [divisor](uint8_t* in, uint8_t* out, size_t w, size_t h) {
        return EdgeSketchPlane(in, out, w, h, divisor);
    };
}

// The counterpart of EdgeOp for the pencil drawing: it binds the density and passes on a failed
// allocation as false.
auto PencilOp(int density) {
    return [density](uint8_t* in, uint8_t* out, size_t w, size_t h) {
        return PencilSketchPlane(in, out, w, h, density);
    };
}

}  // namespace

// ---- Blur and mosaic ----

size_t BlurRadius(size_t width, size_t height, int parameter) {
    // Parameter 90 and width 1000 give 1000 / (2 x 10) = 50. The subtraction is done in 64 bits so
    // that a very negative parameter cannot overflow. A parameter of 100 would divide by zero, so
    // callers have to refuse it first, as Blur does.
    const auto denominator = uint64_t(2 * (100 - int64_t(parameter)));
    const uint64_t q = uint64_t(width) / denominator;
    const size_t half = std::min(width, height) / 2;
    // The lower bound of 1 applies to the quotient, not to the cap: a picture 1000 wide and 1 high
    // with parameter 90 has a half of 0 and gets radius 0, which BoxBlurPass treats as a box of
    // one pixel.
    return q < 1 ? 1 : size_t(std::min<uint64_t>(q, half));
}

// Keeps a running sum per channel, so the cost of a pixel doesn't grow with the radius. Since the
// output is transposed, a second call with the sizes swapped filters the other direction and turns
// the picture upright again. src and dst must be different buffers, and rowLength at least 1 when
// there are rows.
bool BoxBlurPass(const uint32_t* src, uint32_t* dst, size_t rowLength, size_t rowCount,
                 size_t radius) {
    const size_t n = rowLength, d = 2 * radius + 1;
    // The channel sums are at most 255 x d: a table of their quotients replaces the division.
    auto divide = TryAllocate<int32_t>(256 * d);
    if (!divide) return false;
    // Radius 1 gives d = 3 and 768 entries; the largest sum, 765, maps to 255, so a quotient
    // always fits its byte.
    for (size_t i = 0; i < 256 * d; ++i) divide[i] = int32_t(i / d);
    const int32_t* div = divide.get();
    for (size_t row = 0; row < rowCount; ++row) {
        const uint32_t* in = src + row * n;
        uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        auto add = [&](uint32_t p) {
            s0 += p & 0xFF;
            s1 += (p >> 8) & 0xFF;
            s2 += (p >> 16) & 0xFF;
            s3 += p >> 24;
        };
        auto sub = [&](uint32_t p) {
            s0 -= p & 0xFF;
            s1 -= (p >> 8) & 0xFF;
            s2 -= (p >> 16) & 0xFF;
            s3 -= p >> 24;
        };
        // Positions -r to r, clamped: the first pixel counts r + 1 times.
        for (size_t k = 0; k <= radius; ++k) add(in[0]);
        // A row shorter than the radius repeats its last pixel here, so the window still holds d
        // pixels.
        for (size_t k = 1; k <= radius; ++k) add(in[std::min(k, n - 1)]);
        uint32_t* out = dst + row;
        for (size_t x = 0; x < n; ++x, out += rowCount) {
            *out = uint32_t(div[s3]) << 24 | uint32_t(div[s2]) << 16 | uint32_t(div[s1]) << 8 |
                   uint32_t(div[s0]);
            // Moves the window on to x + 1. With radius 1 it starts as in[0] twice and in[1]; at x
            // = 0 in[2] enters and one in[0] leaves, which gives in[0], in[1], in[2].
            add(in[std::min(x + radius + 1, n - 1)]);
            sub(in[x >= radius ? x - radius : 0]);
        }
    }
    return true;
}

bool Blur(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int parameter) {
    // The radius formula divides by 100 - parameter.
    if (!src || !dst || parameter >= 100) return false;
    // Besides saving work, this keeps n - 1 in BoxBlurPass from wrapping around on an empty row.
    if (width == 0 || height == 0) return true;
    const size_t r = BlurRadius(width, height, parameter);
    // The first pass ends in this buffer, so src is no longer needed when dst is written and both
    // may be the same. Each pass gets its table before it writes, so a failure in either leaves
    // dst as it was.
    auto temp = TryAllocate<uint32_t>(width * height);
    if (!temp) return false;
    // Rows into columns, then the former columns back into rows.
    return BoxBlurPass(src, temp.get(), width, height, r) &&
           BoxBlurPass(temp.get(), dst, height, width, r);
}

void Mosaic(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int shift) {
    // The limit keeps the shifts below the width of their operand; 0 copies the picture.
    const int s = std::clamp(shift, 0, 30);
    for (size_t y = 0; y < height; ++y) {
        // The first row of the block: with shift 3, row 13 belongs to row 8.
        const size_t anchor = (y >> s) << s;
        uint32_t* out = dst + y * width;
        // The other rows of a block repeat the finished output row, so the rows must be worked
        // from top to bottom.
        if (anchor != y) {
            std::memcpy(out, dst + anchor * width, width * 4);
            continue;
        }
        const uint32_t* in = src + y * width;
        // Rounding down always lands on a pixel at or left of x, so blocks cut off by the right
        // edge need no special case.
        for (size_t x = 0; x < width; ++x) out[x] = in[(x >> s) << s];
    }
}

// ---- Plane operations ----

bool EdgeSketchPlane(uint8_t* plane, uint8_t* out, size_t width, size_t height, int divisor) {
    const size_t w = width, h = height;
    std::unique_ptr<uint8_t[]> rows;
    // A picture less than 3 wide or high has no inside pixel. It needs no row copies and ends as a
    // plain white plane, which is a success and not a failure.
    if (w >= 3 && h >= 3) {
        rows = TryAllocate<uint8_t>(3 * w);
        if (!rows) return false;
    }
    // Done after the allocation, so a failure leaves `out` untouched. The 1-pixel border keeps
    // this white, as the loops below skip it.
    std::memset(out, 255, w * h);
    if (!rows) return true;

    // Smoothing in place: the unsmoothed rows above, at and below the current one are kept aside.
    uint8_t* above = rows.get();
    uint8_t* here = above + w;
    uint8_t* below = here + w;
    std::memcpy(above, plane, w);
    std::memcpy(here, plane + w, w);
    for (size_t y = 1; y + 1 < h; ++y) {
        // The row below is saved before its turn to be overwritten comes in the next round.
        std::memcpy(below, plane + (y + 1) * w, w);
        uint8_t* o = plane + y * w;
        // The weights 1 2 1, 2 4 2, 1 2 1 add up to 16, so the shift by 4 gives an average that
        // cannot exceed 255.
        for (size_t x = 1; x + 1 < w; ++x)
            o[x] = uint8_t((above[x - 1] + 2 * above[x] + above[x + 1] + 2 * here[x - 1] +
                            4 * here[x] + 2 * here[x + 1] + below[x - 1] + 2 * below[x] +
                            below[x + 1]) >>
                           4);
        // The three copies change roles by swapping pointers; the oldest buffer takes the next
        // row.
        uint8_t* spare = above;
        above = here;
        here = below;
        below = spare;
    }

    // The drawn value of every edge strength g (at most 4 x 1020).
    const int a = std::max(divisor, 1);
    std::array<uint8_t, 4081> drawn;
    for (int g = 0; g <= 4080; ++g) {
        const int q = g / a;
        // Strengths up to 100 stay white, which drops faint edges; above that a stronger edge is
        // darker. With divisor 10, 900 gives 255 - 90 = 165 and 4080 gives 0.
        drawn[size_t(g)] = g <= 100 ? 255 : q > 255 ? 0 : uint8_t(255 - q);
    }
    // Runs as a separate loop because it reads the smoothed row below, which must be finished
    // first.
    for (size_t y = 1; y + 1 < h; ++y) {
        const uint8_t* n = plane + (y - 1) * w;
        const uint8_t* c = plane + y * w;
        const uint8_t* s = plane + (y + 1) * w;
        uint8_t* o = out + y * w;
        for (size_t x = 1; x + 1 < w; ++x) {
            const int nw = n[x - 1], nn = n[x], ne = n[x + 1];
            const int ww = c[x - 1], ee = c[x + 1];
            const int sw = s[x - 1], ss = s[x], se = s[x + 1];
            // Differences across the pixel in four directions: vertical, horizontal and both
            // diagonals. With 0 in the left column and 100 in the other two they are 0, -400, -200
            // and 300, so g is 900.
            const int g1 = (nw + 2 * nn + ne) - (sw + 2 * ss + se);
            const int g2 = (nw + 2 * ww + sw) - (ne + 2 * ee + se);
            const int g3 = (nw + 2 * nn + ww) - (2 * ee + ss + se);
            const int g4 = (2 * ne + nn + ee) - (2 * sw + ss + ww);
            const int g = std::abs(g1) + std::abs(g2) + std::abs(g3) + std::abs(g4);
            o[x] = drawn[size_t(g)];
        }
    }
    return true;
}

// Takes one draw for each pixel in row order and a second one for a replaced pixel, so the pattern
// from a given seed depends on the probability and the order of the loop. `base` is only read;
// pixels not chosen keep their value in `target`.
void AddNoise(const uint8_t* base, uint8_t* target, float probability, int amplitude, size_t width,
              size_t height) {
    // A draw k counts as k / 32767: the largest k within the probability, and the noise of each
    // second draw, are worked out once.
    const double p = double(probability);
    // Probability 0.5 ends at 16383, so 16384 of the 32768 possible draws replace a pixel. A
    // probability of 0 still lets draw 0 through; only a negative one leaves -1.
    int threshold = -1;
    while (threshold < EffectRandom::kMax && double(threshold + 1) / 32767.0 <= p) ++threshold;
    if (threshold < 0) {
        // No pixel is replaced, but each still takes its draw.
        EffectRandom random;
        for (size_t i = 0, n = width * height; i < n; ++i) random.Next();
        return;
    }
    std::array<int16_t, EffectRandom::kMax + 1> noise;
    for (int k = 0; k <= EffectRandom::kMax; ++k) {
        // Amplitude 30 spreads the noise from -15 for draw 0 to 15 for draw 32767. The limit of
        // 255 keeps any amplitude's result within 16 bits.
        const long n = std::lround((k / 32767.0 - 0.5) * amplitude);
        noise[size_t(k)] = int16_t(std::clamp<long>(n, -255, 255));
    }
    // Holds a copy of the thread's state and stores it back at the end of its scope. Two of them
    // alive at once would overwrite each other's progress, so this one comes after the early
    // return's own.
    EffectRandom random;
    for (size_t i = 0, n = width * height; i < n; ++i) {
        if (random.Next() > threshold) continue;
        target[i] = uint8_t(std::clamp(base[i] + noise[size_t(random.Next())], 0, 255));
    }
}

// plane and out must be different buffers, because out is filled with white before plane is read.
void DiagonalSmear(const uint8_t* plane, uint8_t* out, size_t width, size_t height) {
    const size_t w = width, h = height;
    std::memset(out, 255, w * h);
    if (w < 5 || h < 5) return;
    for (size_t y = 2; y + 2 < h; ++y) {
        const uint8_t* up2 = plane + (y - 2) * w;
        const uint8_t* up1 = plane + (y - 1) * w;
        const uint8_t* mid = plane + y * w;
        const uint8_t* dn1 = plane + (y + 1) * w;
        const uint8_t* dn2 = plane + (y + 2) * w;
        uint8_t* o = out + y * w;
        // The five weights 1, 2, 2, 2, 1 lie on the line from lower left to upper right and add up
        // to 8, so the shift by 3 stays within a byte.
        for (size_t x = 2; x + 2 < w; ++x)
            o[x] = uint8_t(
                (dn2[x - 2] + 2 * dn1[x - 1] + 2 * mid[x] + 2 * up1[x + 1] + up2[x + 2]) >> 3);
    }
}

// Where no noise fell, a flat area adds up to white: (255 - v) + v. Noise near 136 darkens only
// the darker parts: over v = 50 it can give 136 + 50 = 186, while over v = 200 the sum is capped
// at 255. plane is read again after out is written, so they must not be one buffer.
bool PencilSketchPlane(const uint8_t* plane, uint8_t* out, size_t width, size_t height,
                       int density) {
    const size_t count = width * height;
    auto inverted = TryAllocate<uint8_t>(count);
    if (!inverted) return false;
    for (size_t i = 0; i < count; ++i) inverted[i] = uint8_t(255 - plane[i]);
    PencilTexture(inverted.get(), out, width, height, density);
    for (size_t i = 0; i < count; ++i) out[i] = uint8_t(std::min(255, out[i] + plane[i]));
    return true;
}

void QuantizePlane(const uint8_t* plane, uint8_t* out, size_t width, size_t height, int shift) {
    // At shift 9 every value falls into one step.
    const int s = std::clamp(shift, 0, 9);
    std::array<uint8_t, 256> table;
    // Each step gets its middle value: with shift 6, 200 becomes 192 + 32 = 224. The cap only
    // matters at shift 9, where the middle would be 256.
    for (int v = 0; v < 256; ++v)
        table[size_t(v)] = uint8_t(std::min(255, ((v >> s) << s) + (s > 0 ? 1 << (s - 1) : 0)));
    for (size_t i = 0, n = width * height; i < n; ++i) out[i] = table[plane[i]];
}

// ---- YUV 4:2:0 and scaling ----

void RgbToYuv420(const uint32_t* src, uint8_t* yuv, size_t width, size_t height) {
    if (!src || !yuv || width % 2 || height % 2) return;
    // Entries truncated toward zero; the 16 and 128 offsets are part of the red tables.
    std::array<int, 256> yr, yg, yb, ur, ug, ub, vr, vg, vb;
    for (int i = 0; i < 256; ++i) {
        const size_t k = size_t(i);
        yr[k] = int(16 + 0.257 * i), yg[k] = int(0.504 * i), yb[k] = int(0.098 * i);
        ur[k] = int(128 - 0.148 * i), ug[k] = int(-0.291 * i), ub[k] = int(0.439 * i);
        vr[k] = int(128 + 0.439 * i), vg[k] = int(-0.368 * i), vb[k] = int(-0.071 * i);
    }
    const size_t w = width;
    uint8_t* chroma = yuv + width * height;
    for (size_t by = 0; by < height / 2; ++by) {
        for (size_t bx = 0; bx < w / 2; ++bx) {
            int us = 0, vs = 0;
            for (size_t dy = 0; dy < 2; ++dy)
                for (size_t dx = 0; dx < 2; ++dx) {
                    const size_t at = (2 * by + dy) * w + 2 * bx + dx;
                    const uint32_t p = src[at];
                    const size_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                    // The truncated entries keep this sum between 16 for black and 233 for white,
                    // so the narrowing to a byte loses nothing. Both chroma sums fit a byte as
                    // well.
                    yuv[at] = uint8_t(yr[r] + yg[g] + yb[b]);
                    us += uint8_t(ur[r] + ug[g] + ub[b]);
                    vs += uint8_t(vr[r] + vg[g] + vb[b]);
                }
            // Each of the four pixels is converted first and the chroma averaged afterwards,
            // rounding down. Half as many pairs of two bytes make a chroma row exactly w bytes
            // long.
            chroma[by * w + 2 * bx] = uint8_t(us / 4);
            chroma[by * w + 2 * bx + 1] = uint8_t(vs / 4);
        }
    }
}

void Yuv420ToRgb(uint32_t* dst, const uint8_t* yuv, size_t width, size_t height) {
    const size_t w = width;
    const uint8_t* chroma = yuv + width * height;
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* luma = yuv + y * w;
        const uint8_t* pairs = chroma + (y / 2) * w;
        uint32_t* out = dst + y * w;
        for (size_t x = 0; x < w; ++x) {
            // The factors are scaled by 1024, so 1167 stands for about 1.14 and 2081 for about
            // 2.03. The clamp follows the shift because strong chroma can push a channel out of
            // range either way.
            const int l = 1024 * luma[x];
            // Two neighbouring pixels share a pair: for x = 4 and x = 5 the indexes are 4 for U
            // and 5 for V. With an odd width the last index would leave the row.
            const int u = pairs[x & ~size_t(1)] - 128, v = pairs[x | 1] - 128;
            const int r = std::clamp((l + 1167 * v) >> 10, 0, 255);
            const int g = std::clamp((l - 404 * u - 595 * v) >> 10, 0, 255);
            const int b = std::clamp((l + 2081 * u) >> 10, 0, 255);
            out[x] = kOpaque | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        }
    }
}

void ResizeBilinear(uint32_t* dst, size_t dstWidth, size_t dstHeight, const uint32_t* src,
                    size_t srcWidth, size_t srcHeight) {
    if (!dst || !src || !dstWidth || !dstHeight || !srcWidth || !srcHeight) return;
    // The source step per output pixel in 1/1024: scaling 100 to 101 steps by 1013. As it is
    // rounded down, the last position stays inside the source.
    const size_t xs = srcWidth * 1024 / dstWidth, ys = srcHeight * 1024 / dstHeight;
    // The pair around an accumulator; at the last source row or column, the last two with all
    // the weight on the second, and for a single row or column that one twice.
    auto pair = [](size_t acc, size_t size, size_t& first, size_t& second, uint32_t& f) {
        first = acc >> 10;
        f = uint32_t(acc & 1023);
        // For size 4 and first = 3 the pair becomes 2 and 3 with all the weight on 3, so nothing
        // is read beyond the edge and the result is pixel 3 itself.
        if (first + 1 >= size) {
            first = size >= 2 ? size - 2 : 0;
            f = 1024;
        }
        second = std::min(first + 1, size - 1);
    };
    for (size_t j = 0; j < dstHeight; ++j) {
        size_t y0, y1;
        uint32_t fy;
        pair(j * ys, srcHeight, y0, y1, fy);
        const uint32_t* row0 = src + y0 * srcWidth;
        const uint32_t* row1 = src + y1 * srcWidth;
        uint32_t* out = dst + j * dstWidth;
        for (size_t i = 0; i < dstWidth; ++i) {
            size_t x0, x1;
            uint32_t fx;
            pair(i * xs, srcWidth, x0, x1, fx);
            // The four weights add up to 1024 x 1024, so a channel sum is at most 255 x 2^20,
            // which fits 32 bits, and the shift by 20 below undoes the scale.
            const uint32_t w00 = (1024 - fx) * (1024 - fy), w10 = fx * (1024 - fy);
            const uint32_t w01 = (1024 - fx) * fy, w11 = fx * fy;
            const uint32_t p00 = row0[x0], p10 = row0[x1], p01 = row1[x0], p11 = row1[x1];
            uint32_t word = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                auto c = [shift](uint32_t p) { return (p >> shift) & 0xFF; };
                const uint32_t sum = c(p00) * w00 + c(p10) * w10 + c(p01) * w01 + c(p11) * w11;
                word |= (sum >> 20) << shift;
            }
            out[i] = word;
        }
    }
}

// ---- The sketches ----

bool PenSketchGrey(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int divisor) {
    const size_t count = width * height;
    auto lum = TryAllocate<uint8_t>(count);
    auto drawn = TryAllocate<uint8_t>(count);
    if (!lum || !drawn) return false;
    // The edge operation smooths its input in place, so it works on this plane of its own and src
    // stays unchanged.
    for (size_t i = 0; i < count; ++i) lum[i] = uint8_t(Luminance(src[i]));
    if (!EdgeSketchPlane(lum.get(), drawn.get(), width, height, divisor)) return false;
    for (size_t i = 0; i < count; ++i) dst[i] = OpaqueGrey(drawn[i]);
    return true;
}

bool PencilSketchGrey(const uint32_t* src, uint32_t* dst, size_t width, size_t height,
                      int density) {
    const size_t count = width * height;
    auto inverted = TryAllocate<uint8_t>(count);
    auto smeared = TryAllocate<uint8_t>(count);
    if (!inverted || !smeared) return false;
    for (size_t i = 0; i < count; ++i) inverted[i] = uint8_t(255 - Luminance(src[i]));
    PencilTexture(inverted.get(), smeared.get(), width, height, density);
    // The luminance is worked out from src a second time because the inverted plane now contains
    // noise and can't be turned back. Reading src[i] before writing dst[i] also lets the two be
    // one buffer.
    for (size_t i = 0; i < count; ++i)
        dst[i] = OpaqueGrey(std::min(255, smeared[i] + Luminance(src[i])));
    return true;
}

bool PencilSketch(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int density) {
    if (!PencilSketchGrey(src, dst, width, height, density)) return false;
    // The grey sketch writes opaque pixels, so the alpha restore has to follow it.
    RestoreAlpha(src, dst, width, height);
    return true;
}

bool PenSketch(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int divisor) {
    if (!PenSketchGrey(src, dst, width, height, divisor)) return false;
    RestoreAlpha(src, dst, width, height);
    return true;
}

bool ColourPenSketch(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int divisor) {
    // Only the luma is redrawn; the chroma, averaged over 2 x 2 blocks, colours the drawing.
    return ColourThroughYuv(src, dst, width, height, EdgeOp(divisor));
}

bool ColourPenSketchHsv(const uint32_t* src, uint32_t* dst, size_t width, size_t height,
                        int divisor) {
    // Hue and saturation keep one value per pixel here, unlike the chroma of the YUV way.
    return ColourThroughHsv(src, dst, width, height, EdgeOp(divisor));
}

bool ColourPencilSketch(const uint32_t* src, uint32_t* dst, size_t width, size_t height,
                        int density) {
    return ColourThroughYuv(src, dst, width, height, PencilOp(density));
}

bool ColourPencilSketchHsv(const uint32_t* src, uint32_t* dst, size_t width, size_t height,
                           int density) {
    return ColourThroughHsv(src, dst, width, height, PencilOp(density));
}

bool LumaPosterize(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int shift) {
    return ColourThroughYuv(src, dst, width, height,
                            [shift](uint8_t* in, uint8_t* out, size_t w, size_t h) {
                                // The quantizing needs no memory and can't fail; true only
                                // satisfies the form of a plane operation.
                                QuantizePlane(in, out, w, h, shift);
                                return true;
                            });
}

}  // namespace ImageEffect
