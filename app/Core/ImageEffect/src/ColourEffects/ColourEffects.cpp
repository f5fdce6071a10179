// The colour effect kernels and the HSV conversions they share.

#include "ColourEffects/ColourEffects.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

namespace ImageEffect {

namespace {

constexpr int Clamp255(int v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// The colour arguments must already lie in 0 to 255. They are not masked, so 256 in blue would set
// a green bit, and a negative one would set the bits of every field above it.
constexpr uint32_t Pack(uint32_t alpha, int red, int green, int blue) {
    return alpha << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
}

inline int Red(uint32_t p) {
    return int((p >> 16) & 0xFF);
}
inline int Green(uint32_t p) {
    return int((p >> 8) & 0xFF);
}
inline int Blue(uint32_t p) {
    return int(p & 0xFF);
}
inline uint32_t Alpha(uint32_t p) {
    return p >> 24;
}

// Reciprocal tables of the fixed-point HSV conversion: 65536 / i and 60 x (65536 / i), 0 at 0.
constexpr std::array<int, 256> MakeInvTable(int scale) {
    std::array<int, 256> t{};
    // The division is truncated before the scale is applied, so the hue entry for 7 is 60 x 9362 =
    // 561720. Entry 0 stays 0 and is never divided by.
    for (int i = 1; i < 256; ++i) t[size_t(i)] = scale * (65536 / i);
    return t;
}
constexpr std::array<int, 256> kInvTable = MakeInvTable(1);
constexpr std::array<int, 256> kHueTable = MakeInvTable(60);

// The faded tone's (k, m) pair for red, green and blue.
constexpr int kFadeK[3] = {141, 188, 107};
// At full strength a channel becomes (k x c + m) / 255, a line that lifts black and dims white:
// red runs from 104 to 245, green from 52 to 240, blue from 72 to 179.
constexpr int kFadeM[3] = {26520, 13260, 18360};

// Pop art's three-colour maps by the second luma's band; n = L2 - 107, h = L2 - 115.
uint32_t PopMap(int map, uint32_t p) {
    // The weights add up to 256, so the luma stays within 0 to 255.
    const int l2 = (150 * Green(p) + 77 * Red(p) + 29 * Blue(p)) >> 8;
    const int n = l2 - 107, h = l2 - 115;
    int r, g, b;
    if (l2 <= 107) {
        static constexpr int kDark[4][3] = {{4, 0, 17}, {11, 35, 1}, {131, 1, 3}, {23, 4, 158}};
        r = kDark[map][0], g = kDark[map][1], b = kDark[map][2];
    } else if (l2 > 123) {
        static constexpr int kLight[4][3] = {
            {131, 255, 192}, {242, 158, 243}, {245, 204, 18}, {254, 247, 17}};
        r = kLight[map][0], g = kLight[map][1], b = kLight[map][2];
    } else if (l2 <= 115) {
        switch (map) {
            case 0:
                r = (107 * n + 32) >> 3, g = (34 * n) >> 4, b = (209 * n + 136) >> 3;
                break;
            case 1:
                r = (182 * n + 88) >> 3, g = (3 * n + 280) >> 3, b = (9 * n + 8) >> 3;
                break;
            case 2:
                r = (1048 - 75 * n) >> 3, g = (98 * n + 8) >> 3, b = (191 * n + 24) >> 3;
                break;
            default:
                r = (231 * n + 184) >> 3, g = ((8 - n) * 4) >> 3, b = (1264 - 132 * n) >> 3;
        }
    } else {
        switch (map) {
            case 0:
                r = (20 * h + 888) >> 3, g = (221 * h + 272) >> 3, b = (1808 - 34 * h) >> 3;
                break;
            case 1:
                r = (49 * h + 1544) >> 3, g = (120 * h + 304) >> 3, b = (233 * h + 80) >> 3;
                break;
            case 2:
                r = (189 * h + 448) >> 3, g = (105 * h + 792) >> 3, b = (1552 - 176 * h) >> 3;
                break;
            default:
                r = 254, g = (247 * h) >> 3, b = (208 - 9 * h) >> 3;
        }
    }
    return Pack(Alpha(p), Clamp255(r), Clamp255(g), Clamp255(b));
}

// S in percent and V8 of one colour, as RgbToHsvPercent computes them, and its hue.
struct HsvPercent {
    int value8;
    int saturation;
    int hue;
};

// All divisions truncate, so this form is coarse. For (200, 100, 50), V is 78 percent and value8
// 198, S is 150 x 100 / 200 = 75, and the hue is 60 x 50 / 150 = 20.
HsvPercent ToHsvPercent(uint32_t p) {
    const int r = Red(p), g = Green(p), b = Blue(p);
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const int vPercent = mx * 100 / 255;
    int s = 0, h = 0;
    if (mx != 0) {
        s = (mx - mn) * 100 / mx;
        // A spread below one percent counts as grey with hue 0: 200 against 199 gives 100 / 200 =
        // 0. Past this test the spread is above 0, so the hue divisions are sound.
        if (s != 0) {
            const int d = mx - mn;
            if (r == mx)
                h = 60 * (g - b) / d;
            else if (g == mx)
                h = 60 * (b - r) / d + 120;
            else
                h = 60 * (r - g) / d + 240;
            // Only the red case can go below 0, down to -60, so the hue ends in 0 to 359.
            if (h < 0) h += 360;
        }
    }
    return {Clamp255(vPercent * 255 / 100), s, h};
}

// Says what ToHsvPlanes does with its argument: Plain ignores it, WithHue puts it in place of
// every hue, ScaledSaturation takes it as a percentage of the saturation.
enum class HsvVariant { Plain, WithHue, ScaledSaturation };

// One packed word holds V in bits 0 to 7, S in percent from bit 8 and the hue from bit 16. The
// argument must not be negative, and a hue must fit 16 bits, or it would run into or out of its
// neighbours' bits.
void ToHsvPlanes(const uint32_t* src, uint8_t* value, uint32_t* packed, size_t count,
                 HsvVariant variant, int argument) {
    for (size_t i = 0; i < count; ++i) {
        HsvPercent c = ToHsvPercent(src[i]);
        if (variant == HsvVariant::WithHue) c.hue = argument;
        // The cap keeps S a percentage: at 150 percent, 40 becomes 60, while 75 would be 112 and
        // stops at 100.
        if (variant == HsvVariant::ScaledSaturation)
            c.saturation = std::min(100, argument * c.saturation / 100);
        value[i] = uint8_t(c.value8);
        packed[i] = uint32_t(c.value8) | uint32_t(c.saturation) << 8 | uint32_t(c.hue) << 16;
    }
}

// An HSV pass through the percent planes and back, the source alpha restored.
bool ThroughHsvPlanes(const uint32_t* src, uint32_t* dst, size_t width, size_t height,
                      HsvVariant variant, int argument) {
    const size_t count = width * height;
    std::unique_ptr<uint32_t[]> packed(new (std::nothrow) uint32_t[count ? count : 1]);
    std::unique_ptr<uint8_t[]> value(new (std::nothrow) uint8_t[count ? count : 1]);
    if (!packed || !value) return false;
    ToHsvPlanes(src, value.get(), packed.get(), count, variant, argument);
    HsvPercentToRgb(packed.get(), value.get(), dst, width, height);
    RestoreAlpha(src, dst, width, height);
    return true;
}

}  // namespace

// The luminance goes into Pack unclamped, so it has to be within 0 to 255.
void Grey(const uint32_t* src, uint32_t* dst, size_t width, size_t height) {
    for (size_t i = 0, n = width * height; i < n; ++i) {
        const int l = Luminance(src[i]);
        dst[i] = Pack(Alpha(src[i]), l, l, l);
    }
}

void Negative(const uint32_t* src, uint32_t* dst, size_t width, size_t height) {
    // Flipping the 24 colour bits turns each channel c into 255 - c and leaves alpha alone.
    for (size_t i = 0, n = width * height; i < n; ++i) dst[i] = src[i] ^ 0x00FFFFFFu;
}

// Inverts and checks for opacity in one pass. True means that every alpha was 255, which also
// holds for a count of 0. On false the destination may be filled only up to the end of the block
// where a lower alpha turned up.
bool NegativeOfOpaque(const uint32_t* src, uint32_t* dst, size_t count) {
    // Blocks without a branch, which the compiler turns into vector code.
    constexpr size_t kBlock = 32;
    // The AND of all the pixels read so far; its top byte stays 0xFF only while each alpha is
    // 0xFF.
    uint32_t all = 0xFFFFFFFFu;
    size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        for (size_t k = 0; k < kBlock; ++k) {
            const uint32_t p = src[i + k];
            all &= p;
            dst[i + k] = p ^ 0x00FFFFFFu;
        }
        // Tested once per block, so the inner loop keeps no exit and a translucent picture still
        // stops early.
        if ((all >> 24) != 0xFF) return false;
    }
    for (; i < count; ++i) {
        all &= src[i];
        dst[i] = src[i] ^ 0x00FFFFFFu;
    }
    return (all >> 24) == 0xFF;
}

// A negative offset darkens. The clamp keeps a channel from carrying into its neighbour.
void AddBrightness(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int offset) {
    for (size_t i = 0, n = width * height; i < n; ++i) {
        const uint32_t p = src[i];
        dst[i] = Pack(Alpha(p), Clamp255(Red(p) + offset), Clamp255(Green(p) + offset),
                      Clamp255(Blue(p) + offset));
    }
}

// Tints the grey of each pixel by raising red and lowering green and blue. With parameter 35 the
// drops are 10 and 40, so a grey of 100 becomes (135, 90, 60). The parameter must not be negative,
// because each channel is bounded only on the side it moves towards.
void Sepia(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int parameter) {
    const float x = float(parameter);
    const int greenDrop = int(double(x) / 3.5);
    const int blueDrop = int(double(x) * 1.143);
    for (size_t i = 0, n = width * height; i < n; ++i) {
        const uint32_t p = src[i];
        const int l = Clamp255(Luminance(p));
        dst[i] = Pack(Alpha(p), std::min(255, l + parameter), std::max(0, l - greenDrop),
                      std::max(0, l - blueDrop));
    }
}

// Mixes each channel with its faded tone, percent parts of 100. At 0 the picture is unchanged, at
// 100 it is all tone.
int FadeTone(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int percent) {
    // The unsigned cast turns a negative percent into a huge value, so one comparison refuses both
    // ends.
    if (!src || !dst || unsigned(percent) > 100) return kKernelRefused;
    // The factor 255 brings the kept part to the scale of the tone, which is 255 times too large;
    // the divisor 25500 is 100 x 255 and removes both scales at once.
    const int keep = (100 - percent) * 255;
    for (size_t i = 0, n = width * height; i < n; ++i) {
        const uint32_t p = src[i];
        const int c[3] = {Red(p), Green(p), Blue(p)};
        int out[3];
        for (int k = 0; k < 3; ++k)
            out[k] =
                std::min(255, (keep * c[k] + percent * (kFadeK[k] * c[k] + kFadeM[k])) / 25500);
        dst[i] = Pack(Alpha(p), out[0], out[1], out[2]);
    }
    return kKernelDone;
}

// 100 keeps the saturation and 0 gives grey. Even at 100 the colours shift a little, as the
// percent planes truncate.
bool Saturation(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int percent) {
    return ThroughHsvPlanes(src, dst, width, height, HsvVariant::ScaledSaturation, percent);
}

// Greys stay grey, since the way back ignores the hue where the saturation is 0.
bool HueTint(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int hue) {
    return ThroughHsvPlanes(src, dst, width, height, HsvVariant::WithHue, hue);
}

// Darkens by the squared distance from the centre, each axis measured in half sides. The factor is
// 1 - 7/16 x (dx² / hw² + dy² / hh²): 1 at the centre, about 9/16 in the middle of the left edge
// and about 1/8 in the top left corner. With half sides of 128, a 255 there becomes 31.
void Vignette(const uint32_t* src, uint32_t* dst, size_t width, size_t height) {
    // Below 2 pixels a side there is no half width or height to scale by: a copy.
    if (width < 2 || height < 2) {
        // std::copy does not allow a destination that begins inside its source range, so the
        // in-place case is left out.
        if (src != dst) std::copy(src, src + width * height, dst);
        return;
    }
    constexpr int64_t kOne = int64_t(1) << 28;
    const int64_t hw = int64_t(width >> 1), hh = int64_t(height >> 1);
    // The reciprocals are worked out once, in units of 2^-28, so that the pixel loop has no
    // division.
    const int64_t kx = kOne / (hw * hw), ky = kOne / (hh * hh);
    for (size_t y = 0; y < height; ++y) {
        const int64_t dy = int64_t(y) - hh;
        const int64_t rowTerm = kOne - ((dy * dy * ky * 7) >> 4);
        for (size_t x = 0; x < width; ++x) {
            const int64_t dx = int64_t(x) - hw;
            // The factor drops from 28 to 20 fraction bits here, which the shift by 20 in scale
            // then removes.
            const int64_t f = std::max<int64_t>(0, rowTerm - ((dx * dx * kx * 7) >> 4)) >> 8;
            const uint32_t p = src[y * width + x];
            auto scale = [f](int c) { return int(((int64_t(c) * f) >> 20) & 0xFF); };
            dst[y * width + x] = Pack(Alpha(p), scale(Red(p)), scale(Green(p)), scale(Blue(p)));
        }
    }
}

// Shows the picture four times at half size, each quarter through its own colour map. The top left
// quarter first holds the plain reduced picture, from which the other three are made.
void PopArt(const uint32_t* src, uint32_t* dst, size_t width, size_t height) {
    // The left and top quarters take the odd column and row: a width of 5 splits into 3 and 2. The
    // others are thus never larger than the quarter they read, and the doubled index stays inside
    // the source.
    const size_t lw = (width + 1) / 2, rw = width - lw;
    const size_t th = (height + 1) / 2, bh = height - th;
    for (size_t y = 0; y < th; ++y)
        for (size_t x = 0; x < lw; ++x) dst[y * width + x] = src[2 * y * width + 2 * x];
    for (size_t y = 0; y < th; ++y)
        for (size_t x = 0; x < rw; ++x) dst[y * width + lw + x] = PopMap(0, dst[y * width + x]);
    for (size_t y = 0; y < bh; ++y) {
        for (size_t x = 0; x < lw; ++x) dst[(th + y) * width + x] = PopMap(1, dst[y * width + x]);
        for (size_t x = 0; x < rw; ++x)
            dst[(th + y) * width + lw + x] = PopMap(2, dst[y * width + x]);
    }
    // This quarter must be mapped last, because until here it is the source of the others.
    for (size_t y = 0; y < th; ++y)
        for (size_t x = 0; x < lw; ++x) dst[y * width + x] = PopMap(3, dst[y * width + x]);
}

// Smooths each inner pixel, then bends its V while keeping hue and saturation. The neighbours are
// read from the source during the pass, so the destination must be a separate buffer.
int SoftContrast(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int strength) {
    if (unsigned(strength) > 100) return kKernelRefused;
    if (height == 0) return kKernelDone;
    const int b = strength;
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
            const uint32_t p = src[y * width + x];
            int c[3] = {Red(p), Green(p), Blue(p)};
            // Border pixels lack some neighbours and skip the smoothing, but still go through the
            // V curve.
            if (x > 0 && x + 1 < width && y > 0 && y + 1 < height) {
                auto at = [&](size_t px, size_t py) { return src[py * width + px]; };
                int (*const channel[3])(uint32_t) = {Red, Green, Blue};
                for (int k = 0; k < 3; ++k) {
                    auto ch = channel[k];
                    const int edges =
                        ch(at(x - 1, y)) + ch(at(x + 1, y)) + ch(at(x, y - 1)) + ch(at(x, y + 1));
                    const int corners = ch(at(x - 1, y - 1)) + ch(at(x + 1, y - 1)) +
                                        ch(at(x - 1, y + 1)) + ch(at(x + 1, y + 1));
                    // The weights 16, 4 and 1 add up to 16 + 4 x 4 + 4 = 36, so a flat area keeps
                    // its colour.
                    c[k] = (16 * c[k] + 4 * edges + corners) / 36;
                }
            }
            int h, s, v;
            RgbToHsvFixed(c[0], c[1], c[2], h, s, v);
            // Mixes V with V² / 128, b parts of 100, which darkens below 128 and brightens above
            // it. At b = 50, 64 becomes (1600 + 3200) / 100 = 48, while 200 comes to 256 and is
            // clamped to 255.
            v = Clamp255(((v * v * b) / 128 + (100 - b) * v) / 100);
            int r, g, bl;
            HsvFixedToRgb(h, s, v, r, g, bl);
            dst[y * width + x] = Pack(Alpha(p), Clamp255(r), Clamp255(g), Clamp255(bl));
        }
    }
    return kKernelDone;
}

// Keeps the destination's colour and takes only the alpha from the source, so it has to run after
// the colour is written.
void RestoreAlpha(const uint32_t* src, uint32_t* dst, size_t width, size_t height) {
    for (size_t i = 0, n = width * height; i < n; ++i)
        dst[i] = (dst[i] & 0x00FFFFFFu) | (src[i] & 0xFF000000u);
}

void RgbToHsvPercent(const uint32_t* src, uint8_t* value, uint32_t* packed, size_t width,
                     size_t height) {
    ToHsvPlanes(src, value, packed, width * height, HsvVariant::Plain, 0);
}

void RgbToHsvPercentWithHue(const uint32_t* src, uint8_t* value, uint32_t* packed, size_t width,
                            size_t height, int hue) {
    ToHsvPlanes(src, value, packed, width * height, HsvVariant::WithHue, hue);
}

void RgbToHsvPercentScaledSaturation(const uint32_t* src, uint8_t* value, uint32_t* packed,
                                     size_t width, size_t height, int percent) {
    ToHsvPlanes(src, value, packed, width * height, HsvVariant::ScaledSaturation, percent);
}

// V comes from the value plane alone; the low byte of the packed word is not read. The result is
// opaque. V is cut to whole percent a second time, so (200, 100, 50), stored as V 198, S 75 and
// hue 20, comes back as (196, 98, 49).
void HsvPercentToRgb(const uint32_t* packed, const uint8_t* value, uint32_t* dst, size_t width,
                     size_t height) {
    for (size_t i = 0, n = width * height; i < n; ++i) {
        const int s = int((packed[i] >> 8) & 0xFF);
        int h = int(packed[i] >> 16);
        const int vPercent = value[i] * 100 / 255;
        const int v8 = vPercent * 255 / 100;
        int r, g, b;
        if (s == 0) {
            r = g = b = v8;
        } else {
            if (h == 360) h = 0;
            const int sector = h / 60;
            // The position inside the 60 degree sector in 1024ths: hue 20 gives 341.
            const int frac = ((h - 60 * sector) * 1024) / 60;
            // The products are percent times percent, hence the divisor 10000. A saturation above
            // 100 makes them negative, which becomes 0.
            auto channel = [](int x) { return std::max(0, x) * 255 / 10000; };
            const int p = channel((100 - s) * vPercent);
            const int q = channel(vPercent * (100 - ((s * frac) >> 10)));
            const int t = channel(vPercent * (100 - (((1024 - frac) * s) >> 10)));
            switch (sector) {
                case 0:
                    r = v8, g = t, b = p;
                    break;
                case 1:
                    r = q, g = v8, b = p;
                    break;
                case 2:
                    r = p, g = v8, b = t;
                    break;
                case 3:
                    r = p, g = q, b = v8;
                    break;
                case 4:
                    r = t, g = p, b = v8;
                    break;
                // Takes sector 5 and also any hue above 360.
                default:
                    r = v8, g = p, b = q;
                    break;
            }
        }
        dst[i] = Pack(255, Clamp255(r), Clamp255(g), Clamp255(b));
    }
}

// The finer conversion, with no division per pixel: S is a fraction of 65536 and V is the largest
// channel itself. The inputs must be 0 to 255, because they index the tables. Black gives three
// zeros, and a grey gives hue and saturation 0 with its V.
void RgbToHsvFixed(int red, int green, int blue, int& hue, int& saturation, int& value) {
    const int mx = std::max({red, green, blue}), mn = std::min({red, green, blue});
    hue = saturation = value = 0;
    if (mx == 0) return;
    value = mx;
    saturation = kInvTable[size_t(mx)] * (mx - mn);
    if (saturation == 0) return;
    const int d = mx - mn;
    int hf;
    if (red == mx)
        hf = (green - blue) * kHueTable[size_t(d)];
    else if (green == mx)
        hf = ToFixed(120) + (blue - red) * kHueTable[size_t(d)];
    else
        hf = ToFixed(240) + (red - green) * kHueTable[size_t(d)];
    if (hf < 0) hf += ToFixed(360);
    hue = RoundFixed(hf);
}

// The way back from RgbToHsvFixed, with V from 0 to 255. A hue that is negative or above 360 gives
// black.
void HsvFixedToRgb(int hue, int saturation, int value, int& red, int& green, int& blue) {
    if (saturation == 0) {
        red = green = blue = hue >= 0 ? value : 0;
        return;
    }
    if (hue == 360) hue = 0;
    // 1092 is 65536 / 60 truncated, so the upper bits give the sector and the lower 16 the
    // position in it. Hue 60 gives 65520, which is still sector 0 but almost at its end, where the
    // colour nearly equals the start of sector 1.
    const int hs = hue * 1092;
    const int i = hs >> 16;
    const int f = hs - ToFixed(i);
    const int p = RoundFixed((65536 - saturation) * value);
    // Both factors lose 4 bits first, as a product of two 16-bit fractions would not fit an int;
    // the shift by 8 then brings the 24-bit product back to 16.
    const int q = RoundFixed((65536 - (((saturation >> 4) * (f >> 4)) >> 8)) * value);
    const int t = RoundFixed((65536 - (((saturation >> 4) * ((65536 - f) >> 4)) >> 8)) * value);
    switch (i) {
        case 0:
            red = value, green = t, blue = p;
            break;
        case 1:
            red = q, green = value, blue = p;
            break;
        case 2:
            red = p, green = value, blue = t;
            break;
        case 3:
            red = p, green = q, blue = value;
            break;
        case 4:
            red = t, green = p, blue = value;
            break;
        case 5:
            red = value, green = p, blue = q;
            break;
        default:
            red = green = blue = 0;
            break;
    }
}

}  // namespace ImageEffect
