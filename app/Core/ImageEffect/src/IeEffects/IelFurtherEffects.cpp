// The library's paint, sharpen, emboss, warp, sepia, kaleidoscope, reflection, spread and lake
// view, and the lake view's wave table.

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "IeEffects/IelImageView.h"
#include "SketchEffects/EffectRandom.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
}

namespace iel {

namespace {

// Copies the bytes instead of casting the pointer, so the address needs no alignment and no
// aliasing rule is broken. StoreWord is its counterpart.
inline uint32_t LoadWord(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void StoreWord(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

inline uint8_t ClampByte(int v) {
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The tone shift of paint and local contrast.
inline int PaintTone(int c, int l) {
    const int q = kQuarter[size_t(l)];
    // Does not return, unlike the lines after it: a luminance of 30 or less goes on to the last
    // line and is lowered a second time.
    if (l <= 30) c = std::max(0, c - (q + 5));
    if (l >= 161) return std::min(255, c + q + 25);
    if (l >= 90) return std::min(255, c + q + 5);
    return std::max(0, c - (q + 30));
}

struct SharpenKernel {
    // Weights for the four diagonal neighbours, the four direct ones and the pixel itself.
    int corner, edge, centre;
    // Scale with 20 fractional bits, applied to the weighted sum; Sharpen shifts them out again.
    int64_t multiplier;
};
// Weights times multiplier set the gain on a flat area. At levels 2 and 4 it is exactly 1 << 20
// (16 * 65536 and 8 * 131072), so flat tones stay. At levels 0 and 3 it is about 4/3 and at level
// 1 about 1.6, so 100 becomes 133 at level 0.
constexpr SharpenKernel kSharpen[5] = {
    {-2, -3, 52, 43690}, {-2, -2, 48, 52428}, {-1, -2, 28, 65536},
    {-1, -1, 24, 87381}, {0, -1, 12, 131072},
};

// A floating result toward zero; not finite or outside the 32-bit range is the smallest int.
inline int32_t ToInt(double v) {
    // Must come before the cast, which is undefined outside the int range. The lower bound is one
    // further out because -2147483648.5 still truncates to a valid int.
    if (!std::isfinite(v) || v >= 2147483648.0 || v <= -2147483649.0) return INT32_MIN;
    return int32_t(v);
}

// Needs a size of at least 1, since size - 1 wraps round for 0. Negative values are dealt with
// first, which makes the unsigned comparison valid.
inline size_t ClampCoordinate(int64_t v, size_t size) {
    return v < 0 ? 0 : uint64_t(v) >= size ? size - 1 : size_t(v);
}

// One plane of samples for the kaleidoscope: `width` x `height` samples of `bytes` bytes, rows
// `stride` bytes apart, rounded to multiples of `align`.
struct Plane {
    const uint8_t* in;
    uint8_t* out;
    int64_t width, height;
    // The stride is separate from width times bytes because a chroma row of an odd-width picture
    // has one byte more than its pairs fill.
    size_t bytes, stride;
    int64_t align;

    const uint8_t* In(int64_t x, int64_t y) const {
        return in + size_t(y) * stride + size_t(x) * bytes;
    }
    uint8_t* Out(int64_t x, int64_t y) const {
        return out + size_t(y) * stride + size_t(x) * bytes;
    }
};

struct KaleidoscopeFrame {
    // s is the even side of the output square, half its middle and x0 its left column; y0 is the
    // first source row. g0, f1 and f2 fix the slanted edge along which source columns start. A 40
    // x 40 plane with align 4 gives s = 40, y0 = g0 = 8 and f1 = f2 = 28.
    int64_t s, half, x0, y0, g0, f1, f2;
};

inline int64_t Down(int64_t v, int64_t align) {
    return v - v % align;
}

// The frame of a plane, or false for a plane so small that the column formula divides by zero.
bool FrameOf(const Plane& p, KaleidoscopeFrame& f) {
    const int64_t m = std::min(p.width, p.height), a = p.align;
    f.s = Down(m, a);
    f.half = f.s / 2;
    f.x0 = Down((p.width - m) / 2, a);
    const int64_t c = p.height / 2 - m / 4, g = p.width / 2 - m / 4;
    f.y0 = Down(c, a);
    f.g0 = Down(g, a);
    f.f1 = Down(m / 2 + c, a);
    f.f2 = Down(m / 2 + g, a);
    // Kaleidoscope divides by f1 - y0. On a 3 x 3 plane with align 4 both round down to 0, so the
    // plane is refused.
    return f.f1 != f.y0;
}

// The triangle of source samples along the rising edge, mirrored into the square. On pictures
// about as high as wide the column formula reaches before the first column (to -3 on 40 x 40):
// source samples are clamped to the plane.
void Kaleidoscope(const Plane& p, const KaleidoscopeFrame& f) {
    const size_t b = p.bytes;
    for (int64_t k = f.half; k < f.s; ++k) {
        const int64_t l = f.s - 1 - k;
        const int64_t sr = std::clamp<int64_t>(f.y0 + (k - f.half), 0, p.height - 1);
        // The source run starts further left on each lower row. On 40 x 40 the start falls from
        // (784 - 400 - 64) / 20 = 16 at k = 20 to -3 at k = 39, while the run grows from 2 samples
        // to 21.
        const int64_t sc = (f.f1 * f.f2 - (f.f2 - f.g0) * k - f.y0 * f.g0) / (f.f1 - f.y0);
        for (int64_t t = 0; t <= f.half - l; ++t) {
            const uint8_t* from = p.In(std::clamp<int64_t>(sc + t, 0, p.width - 1), sr);
            // Each sample is written twice, along row k and up column l, so these two lines fill
            // the lower left quarter symmetrically about its diagonal.
            std::memcpy(p.Out(f.x0 + l + t, k), from, b);
            std::memcpy(p.Out(f.x0 + l, k - t), from, b);
        }
    }
    // Needs the finished lower left quarter, which it mirrors upward; the loop after it then
    // mirrors the whole left half to the right. Swapping the two would copy unfilled pixels.
    for (int64_t y = 0; y < f.half; ++y)
        for (int64_t x = 0; x <= f.half; ++x)
            std::memcpy(p.Out(f.x0 + x, y), p.Out(f.x0 + x, f.s - 1 - y), b);
    for (int64_t y = 0; y < f.s; ++y)
        for (int64_t x = 0; x <= f.half; ++x)
            std::memcpy(p.Out(f.x0 + f.s - 1 - x, y), p.Out(f.x0 + x, y), b);
}

int WordLuminance(uint32_t p) {
    return (kLumR[(p >> 16) & 0xFF] + kLumG[(p >> 8) & 0xFF] + kLumB[p & 0xFF]) >> 10;
}

// A full luma plane, then one chroma row of width bytes for every two luma rows. An odd last row
// adds no chroma: 5 x 5 takes 25 + 10 = 35 bytes.
inline size_t YuvBytes(size_t width, size_t height) {
    return width * height + (height / 2) * width;
}

// The wave displacement of row i.
inline int32_t Wave(const IelEffectContext& context, int64_t i, int64_t startRow) {
    int64_t index = i - startRow + context.phase;
    // One subtraction is enough, because both the row offset and the phase are below tableSize.
    // This holds only if IEL_LakeView_Init ran with the same height and start row.
    if (index >= context.tableSize) index -= context.tableSize;
    return context.table[size_t(index)];
}

void AdvancePhase(IelEffectContext& context) {
    context.phase += 4;
    // Starts again at 0 instead of carrying the excess over, which keeps phase inside the table,
    // as Wave relies on.
    if (context.phase >= context.tableSize) context.phase = 0;
}

}  // namespace

int Paint(const ByteImage& in, const ByteImage& out) {
    for (size_t i = 0, n = in.Count(); i < n; ++i) {
        const uint8_t* s = in.pixels + i * in.step;
        uint8_t* o = out.pixels + i * out.step;
        const int l = Luminance(s);
        for (size_t c = 0; c < 3; ++c) o[c] = uint8_t(PaintTone(s[c], l));
    }
    return IEL_OK;
}

int Sharpen(const ByteImage& in, const ByteImage& out, int32_t level) {
    const SharpenKernel& k = kSharpen[std::clamp(level, 0, 4)];
    const size_t w = in.width, h = in.height;
    for (size_t y = 0; y < h; ++y) {
        const size_t up = Clamp(ptrdiff_t(y) - 1, h), down = Clamp(ptrdiff_t(y) + 1, h);
        for (size_t x = 0; x < w; ++x) {
            const size_t left = Clamp(ptrdiff_t(x) - 1, w), right = Clamp(ptrdiff_t(x) + 1, w);
            uint8_t* o = out.At(x, y);
            for (size_t c = 0; c < 3; ++c) {
                auto p = [&](size_t px, size_t py) { return int64_t(in.At(px, py)[c]); };
                const int64_t corners = p(left, up) + p(right, up) + p(left, down) + p(right, down);
                const int64_t edges = p(x, up) + p(left, y) + p(right, y) + p(x, down);
                // The sum is formed in 64 bits: a bright centre times 52 and the multiplier goes
                // past the int range at level 0.
                const int64_t v =
                    (k.corner * corners + k.edge * edges + k.centre * p(x, y)) * k.multiplier;
                // 1 << 28 is 256 in this scale, so what remains shifts down to 0 to 255,
                // truncated.
                o[c] = v < 0 ? 0 : v >= (int64_t(1) << 28) ? 255 : uint8_t(v >> 20);
            }
        }
    }
    return IEL_OK;
}

int Emboss(const ByteImage& in, const ByteImage& out, uint8_t strength) {
    const size_t w = in.width, h = in.height;
    if (w < 2 || h < 2) {
        CopyImage(in, out);
        return IEL_OK;
    }
    const int a = std::min<int>(strength, 8);
    for (size_t y = 0; y < h; ++y) {
        const size_t up = Clamp(ptrdiff_t(y) - 1, h), down = Clamp(ptrdiff_t(y) + 1, h);
        for (size_t x = 0; x < w; ++x) {
            const size_t left = Clamp(ptrdiff_t(x) - 1, w), right = Clamp(ptrdiff_t(x) + 1, w);
            // Mid grey plus the scaled luminance step from lower left to upper right. With
            // strength 2, 120 against 100 gives 127 + 40 = 167; flat areas and strength 0 give
            // 127.
            const int v = 127 + a * (Luminance(in.At(right, up)) - Luminance(in.At(left, down)));
            uint8_t* o = out.At(x, y);
            o[0] = o[1] = o[2] = ClampByte(v);
        }
    }
    return IEL_OK;
}

int SepiaFast(const ByteImage& in, const ByteImage& out, int32_t floor) {
    // The floor takes effect from 0 to 50. It also lowers the ceiling by half as much, so a floor
    // of 50 squeezes luminance into 50 to 230.
    const int a = floor >= 100 ? 50 : floor <= 0 ? 0 : std::min(floor, 50);
    for (size_t i = 0, n = in.Count(); i < n; ++i) {
        const int l = std::clamp(Luminance(in.pixels + i * in.step), a, 255 - a / 2);
        uint8_t* o = out.pixels + i * out.step;
        // Fixed offsets tint the grey: 200 becomes 216, 197, 166. The clamp matters at the ends of
        // the range, where 255 + 16 and 0 - 34 leave the byte.
        o[0] = ClampByte(l + 16);
        o[1] = ClampByte(l - 3);
        o[2] = ClampByte(l - 34);
    }
    return IEL_OK;
}

// Works backwards: for each output pixel it computes which input pixel to copy, so no output pixel
// is left out and some input pixels may go unused. Neighbouring results read scattered input, so
// the images must not overlap.
int Warp(const PixelImage& in, const PixelImage& out, int32_t kind) {
    const size_t w = in.width, h = in.height, b = in.bytes;
    const int64_t cx = int64_t(w >> 1), cy = int64_t(h >> 1);
    auto copy = [&](size_t x, size_t y, size_t sx, size_t sy) {
        std::memcpy(out.At(x, y), in.At(sx, sy), b);
    };
    switch (kind) {
        case 1:
        case 3:
            for (size_t y = 0; y < h; ++y)
                for (size_t x = 0; x < w; ++x) {
                    // Twice the distance from the true centre, which stays a whole number for even
                    // widths too: -3, -1, 1, 3 for a width of 4.
                    const double dx = double(2 * int64_t(x) - (int64_t(w) - 1));
                    const double dy = double(2 * int64_t(y) - (int64_t(h) - 1));
                    double f;
                    if (kind == 1) {
                        const double r = std::sqrt((dx / double(w)) * (dx / double(w)) +
                                                   (dy / double(h)) * (dy / double(h)));
                        // At r = 0.25 the factor is 2, so a pixel 10 from the centre is read from
                        // 20 away; at r = 1 it stays in place.
                        f = 1.0 / std::sqrt(r);
                    } else {
                        const double yh = dy / double(h);
                        const double r =
                            std::sqrt(dx * dx + double(w) * double(w) * yh * yh) / double(w);
                        // The factor is near pi by the centre, 2 at r = 0.5 and 0 at r = 1. Beyond
                        // that, in the corners, it is negative and reads from the opposite side.
                        f = std::sin(kPi * r) / r;
                    }
                    // At the exact centre of a picture with odd sides r is 0 and f is not finite,
                    // so the product has to pass through ToInt before it can become a coordinate.
                    const int32_t sx = ToInt(double(cx) + f * double(int64_t(x) - cx));
                    const int32_t sy = ToInt(double(cy) + f * double(int64_t(y) - cy));
                    copy(x, y, ClampCoordinate(sx, w), ClampCoordinate(sy, h));
                }
            return IEL_OK;
        case 5:
        case 6:
            break;
        default:
            return IEL_OK;
    }
    // Kinds 5 and 6 scale by half the width and height.
    if (w < 2 || h < 2) {
        std::memcpy(out.pixels, in.pixels, w * h * b);
        return IEL_OK;
    }
    // Computes one quarter and writes the other three as mirror images. The bounds include cx and
    // cy, so on even sizes the two middle columns and rows are written twice and the later pass
    // decides.
    for (int64_t y = 0; y <= cy; ++y)
        for (int64_t x = 0; x <= cx; ++x) {
            size_t sx, sy, mx, my;
            if (kind == 5) {
                // 11 / 7 is close to pi / 2, so the sine runs from about -1 at the border to 0 at
                // the centre and sx from 0 to cx.
                const double a = 11.0 * double(x - cx) / (7.0 * double(cx));
                const double bb = 11.0 * double(y - cy) / (7.0 * double(cy));
                sx = ClampCoordinate(ToInt((1 + std::sin(a)) * double(cx)), w);
                sy = ClampCoordinate(ToInt((1 + std::sin(bb)) * double(cy)), h);
                mx = ClampCoordinate(ToInt((1 - std::sin(a)) * double(cx)), w);
                my = ClampCoordinate(ToInt((1 - std::sin(bb)) * double(cy)), h);
            } else {
                // With w = 101 and cx = 50, column 10 reads from 10 * 90 / 50 = 18, while columns
                // 0 and 50 read from themselves.
                sx = size_t(x * (int64_t(w) - 1 - x) / cx);
                sy = size_t(y * (int64_t(h) - 1 - y) / cy);
                mx = w - 1 - sx;
                my = h - 1 - sy;
            }
            const size_t px = size_t(x), py = size_t(y);
            copy(px, py, sx, sy);
            copy(w - 1 - px, py, mx, sy);
            copy(px, h - 1 - py, sx, my);
            copy(w - 1 - px, h - 1 - py, mx, my);
        }
    return IEL_OK;
}

int KaleidoscopeWords(const IelImage& in, const IelImage& out) {
    const size_t w = size_t(in.width), h = size_t(in.height);
    const Plane plane{in.pixels, out.pixels, int64_t(w), int64_t(h), 4, w * 4, 4};
    KaleidoscopeFrame frame;
    if (!FrameOf(plane, frame)) return IEL_INVALID_ARGS;
    // Fills what the square does not cover with opaque white. It comes after the frame check, so a
    // refused picture leaves the output alone, and it would wipe the input if both were one
    // buffer.
    std::memset(out.pixels, 0xFF, w * h * 4);
    Kaleidoscope(plane, frame);
    return IEL_OK;
}

int KaleidoscopeYuv(const IelImage& in, const IelImage& out) {
    const size_t w = size_t(in.width), h = size_t(in.height);
    const Plane luma{in.pixels, out.pixels, int64_t(w), int64_t(h), 1, w, 4};
    // Half-size samples of two bytes each, moved as a pair so the two chroma values stay together.
    // The align of 2 here matches 4 in the luma plane.
    const Plane chroma{
        in.pixels + w * h, out.pixels + w * h, int64_t(w / 2), int64_t(h / 2), 2, w, 2};
    KaleidoscopeFrame lumaFrame, chromaFrame;
    if (!FrameOf(luma, lumaFrame) || !FrameOf(chroma, chromaFrame)) return IEL_INVALID_ARGS;
    std::memset(out.pixels, 128, YuvBytes(w, h));
    Kaleidoscope(luma, lumaFrame);
    Kaleidoscope(chroma, chromaFrame);
    return IEL_OK;
}

int ReflectionWords(const IelImage& in, const IelImage& out, int32_t row) {
    const int64_t h = in.height;
    // The mirror line must lie in the lower half, or the reflection would need rows above the
    // first. For height 100, row 60 fills rows 60 to 99 from rows 60 up to 21.
    if (!(row < h && 2 * int64_t(row) >= h)) return IEL_INVALID_ARGS;
    const size_t w = size_t(in.width), stride = w * 4;
    const int64_t c = row + (row & 1);
    std::memcpy(out.pixels, in.pixels, size_t(c) * stride);
    for (int64_t k = 0; k < h - c; ++k) {
        // Fades the reflection with depth: the factor 819 - e starts at about 80 percent of 1024
        // and nears 0 in the last row. When c equals h the loop does not run, so the division
        // never meets 0.
        const int64_t e = 819 * k / (h - c);
        const uint8_t* from = in.pixels + size_t(c - k) * stride;
        uint8_t* to = out.pixels + size_t(c + k) * stride;
        for (size_t x = 0; x < w; ++x) {
            const uint32_t p = LoadWord(from + 4 * x);
            const int l = WordLuminance(p);
            // The change in luminance is added equally to the three channels, which keeps their
            // differences until one clamps. For l = 200 in the first row, d = 159 - 200 = -41.
            const int d = int((int64_t(l) * (819 - e)) >> 10) - l;
            const uint32_t r = ClampByte(int((p >> 16) & 0xFF) + d);
            const uint32_t g = ClampByte(int((p >> 8) & 0xFF) + d);
            const uint32_t b = ClampByte(int(p & 0xFF) + d);
            StoreWord(to + 4 * x, 0xFF000000u | r << 16 | g << 8 | b);
        }
    }
    return IEL_OK;
}

int ReflectionYuv(const IelImage& in, const IelImage& out, int32_t row) {
    const int64_t h = in.height;
    if (!(row < h && 2 * int64_t(row) >= h)) return IEL_INVALID_ARGS;
    const size_t w = size_t(in.width);
    // An even line keeps every pair of luma rows on one chroma row, which the loop below copies
    // for both.
    const int64_t c = row + (row & 1);
    std::memcpy(out.pixels, in.pixels, YuvBytes(w, size_t(h)));
    const uint8_t* inChroma = in.pixels + w * size_t(h);
    uint8_t* outChroma = out.pixels + w * size_t(h);
    auto scaledRow = [&](int64_t to, int64_t from) {
        const uint8_t* s = in.pixels + size_t(from) * w;
        uint8_t* o = out.pixels + size_t(to) * w;
        // A constant factor of about 80 percent, with no fade by depth: 200 becomes 159.
        for (size_t x = 0; x < w; ++x) o[x] = uint8_t((s[x] * 819) >> 10);
    };
    for (int64_t y = c; y < h; y += 2) {
        scaledRow(y, 2 * c - y);
        // An odd last row has no chroma row of its own.
        if (y + 1 >= h) break;
        scaledRow(y + 1, 2 * c - y - 1);
        std::memcpy(outChroma + size_t(y / 2) * w, inChroma + size_t((2 * c - y) / 2) * w, w);
    }
    return IEL_OK;
}

int Spread(const IelImage& in, const IelImage& out, uint8_t distanceClass) {
    const int64_t w = in.width, h = in.height;
    if (w < 1 || h <= 0) return IEL_INVALID_ARGS;
    const int s = distanceClass == 0 ? 1 : distanceClass > 3 ? 4 : distanceClass;
    // Classes give d = 1, 3, 7 or 15. For d = 3, remainders 0, 1 and 2 move the source by 3, 1 and
    // -1.
    const int64_t d = (int64_t(1) << s) - 1;
    std::memset(out.pixels, 0, size_t(w * h) * 4);
    ImageEffect::EffectRandom random;
    for (int64_t i = 0; i < h; ++i)
        for (int64_t j = 0; j < w; ++j) {
            // Two draws for each pixel, column first, in row order. Reordering or skipping draws
            // would change the whole picture.
            const int64_t rb = random.Next(), rc = random.Next();
            const int64_t sr = std::clamp<int64_t>(i + d - 2 * ((rc + 1) % d), 0, h - 1);
            int64_t sc = j + d - 2 * ((rb + 1) % d);
            if (sc >= w) sc %= w;
            // Columns past the right edge wrap round, but those before the left edge are
            // reflected, so -1 reads column 1. Rows are clamped instead.
            if (sc < 0) sc = std::llabs(sc % w);
            std::memcpy(out.pixels + size_t(i * w + j) * 4, in.pixels + size_t(sr * w + sc) * 4, 4);
        }
    return IEL_OK;
}

bool LakeViewRowsInside(int32_t height, int32_t startRow, bool yuv) {
    const int64_t s = yuv && startRow >= 0 ? startRow & ~1 : startRow;
    // The last row, height - 1, is read from 2 * s - (height - 1), which must not be negative:
    // height 100 needs s of at least 50. YUV tests the rounded row that LakeViewYuv really uses,
    // so 51 counts as 50.
    return 2 * s >= int64_t(height) - 1;
}

// Relies on the caller for a start row that LakeViewRowsInside accepts and a context set up by
// IEL_LakeView_Init; neither is checked here. Each call advances the phase, so repeated calls move
// the waves.
int LakeViewWords(const IelImage& in, const IelImage& out, int32_t startRow,
                  IelEffectContext& context) {
    const size_t w = size_t(in.width), stride = w * 4;
    const int64_t h = in.height, s = startRow;
    std::memcpy(out.pixels, in.pixels, size_t(s) * stride);
    for (int64_t i = s; i < h; ++i) {
        const int32_t d = Wave(context, i, s);
        const uint8_t* from = in.pixels + size_t(2 * s - i) * stride;
        uint8_t* to = out.pixels + size_t(i) * stride;
        for (size_t x = 0; x < w; ++x)
            std::memcpy(to + 4 * x, from + 4 * ClampCoordinate(int64_t(x) + d, w), 4);
    }
    AdvancePhase(context);
    return IEL_OK;
}

int LakeViewYuv(const IelImage& in, const IelImage& out, int32_t startRow,
                IelEffectContext& context) {
    const size_t w = size_t(in.width);
    const int64_t h = in.height, s = startRow & ~1;
    std::memcpy(out.pixels, in.pixels, YuvBytes(w, size_t(h)));
    const uint8_t* inChroma = in.pixels + w * size_t(h);
    uint8_t* outChroma = out.pixels + w * size_t(h);
    auto shiftedRow = [&](int64_t to, int64_t from, int32_t d) {
        const uint8_t* src = in.pixels + size_t(from) * w;
        uint8_t* o = out.pixels + size_t(to) * w;
        for (size_t x = 0; x < w; ++x) o[x] = src[ClampCoordinate(int64_t(x) + d, w)];
    };
    // Takes rows in pairs that share a chroma row. An odd last row has no partner and keeps the
    // plain copy made above.
    for (int64_t i = s; i + 1 < h; i += 2) {
        const int32_t d0 = Wave(context, i, s), d1 = Wave(context, i + 1, s);
        shiftedRow(i, 2 * s - i, d0);
        shiftedRow(i + 1, 2 * s - i - 1, d1);
        const uint8_t* from = inChroma + size_t((2 * s - i) / 2) * w;
        uint8_t* to = outChroma + size_t(i / 2) * w;
        // x runs upward, so each pair keeps the value of its odd column.
        for (size_t x = 0; x < w; ++x) {
            // Rounding to an even byte keeps a chroma pair whole. With d0 = 1, x = 4 takes the
            // pair at 4, then x = 5 replaces it with the pair at 6.
            const size_t at = ClampCoordinate(int64_t(x) + d0, w) & ~size_t(1);
            const size_t even = x & ~size_t(1);
            if (at + 1 >= w || even + 1 >= w) continue;
            to[even] = from[at];
            to[even + 1] = from[at + 1];
        }
    }
    AdvancePhase(context);
    return IEL_OK;
}

}  // namespace iel

// Answers 1 when the table is ready and 0 on failure. The context's table must be null or come
// from an earlier call, as it is freed when the length changes.
extern "C" int IEL_LakeView_Init(int height, IelEffectContext* context, int startRow) {
    if (!context) return 0;
    // The extra entry covers LakeViewYuv, which starts an odd start row one row earlier and so
    // needs one more offset.
    const int64_t n = int64_t(height) + 1 - startRow;
    if (n < 1 || n > INT32_MAX) return 0;
    // The contents depend on the length alone, so an equal length can reuse the table. The phase
    // is left running, which lets the animation go on across repeated calls.
    if (context->table && context->tableSize == n) return 1;
    IEL_Free(context->table, __FILE__, __LINE__);
    context->table =
        static_cast<int32_t*>(IEL_Calloc(sizeof(int32_t), long(n), __FILE__, __LINE__));
    if (!context->table) {
        context->tableSize = 0;
        return 0;
    }
    context->tableSize = int32_t(n);
    for (int64_t i = 0; i < n; ++i)
        context->table[i] = int32_t(std::trunc(std::sin(2 * kPi * double(i) / 28) * 4 + 0.5));
    context->phase = 0;
    return 1;
}
