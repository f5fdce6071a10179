// The tone primitives and the chains made of them.

#include "TonePresets/TonePresets.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ColourEffects/ColourEffects.h"

namespace ImageEffect {

namespace {

constexpr int Clamp255(int v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// The channels must already lie in 0 to 255: nothing is masked here, so a larger or negative value
// would spill into the neighbouring channels and the alpha.
inline uint32_t Pack(uint32_t p, int r, int g, int b) {
    return (p & 0xFF000000u) | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Runs f(r, g, b) on every pixel, the alpha kept.
template <typename F>
void PerPixel(const uint32_t* src, uint32_t* dst, size_t width, size_t height, F f) {
    // Each pixel is read before it is written and depends on no other, so src and dst may be one
    // buffer; the chains below rely on this. f has to leave its values within 0 to 255 for Pack.
    for (size_t i = 0, n = width * height; i < n; ++i) {
        const uint32_t p = src[i];
        int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
        f(r, g, b);
        dst[i] = Pack(p, r, g, b);
    }
}

// A 256-entry map of the selected channels.
void MapChannels(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int channels,
                 const std::array<uint8_t, 256>& t) {
    // A channel value that matches none of the constants selects nothing, and the picture is
    // copied unchanged.
    const bool red = channels == kAllChannels || channels == kRedChannel;
    const bool green = channels == kAllChannels || channels == kGreenChannel;
    const bool blue = channels == kAllChannels || channels == kBlueChannel;
    PerPixel(src, dst, width, height, [&](int& r, int& g, int& b) {
        if (red) r = t[size_t(r)];
        if (green) g = t[size_t(g)];
        if (blue) b = t[size_t(b)];
    });
}

// sign(c - 128) x ceil(|c - 128| / 10).
constexpr std::array<int, 256> MakeContrastTable() {
    std::array<int, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const int d = c - 128;
        // The 9 rounds the size up, away from 0: 127 gives -1 and 200 gives 8, while only 128
        // itself gives 0. The ends are -13 and 13.
        t[size_t(c)] = d < 0 ? -((-d + 9) / 10) : (d + 9) / 10;
    }
    return t;
}
constexpr std::array<int, 256> kContrast = MakeContrastTable();

// The amount added to v, rising to 32 at the middle and falling back to 0 at both ends: 100 gets
// 25 and becomes 125. The single steps around 39 to 46 and 129 to 140 leave the regular quarter
// pattern, so one formula can't replace them.
constexpr int Lift(int v) {
    if (v <= 2) return 0;
    if (v <= 38) return (v + 1) / 4;  // 4k - 1 to 4k + 2 -> k
    if (v <= 43) return 10;
    if (v <= 46) return 11;
    if (v <= 126) return (v + 1) / 4;
    if (v <= 128) return 32;
    if (v <= 133) return 31;
    if (v <= 137) return 30;
    if (v <= 140) return 29;
    if (v <= 252) return (256 - v) / 4;  // 253 - 4k to 256 - 4k -> k
    return 0;
}

// The amount taken from v, at most 31 in the middle: 100 loses 24 and becomes 76.
constexpr int Lower(int v) {
    if (v <= 4) return 0;
    if (v <= 124) return (v - 1) / 4;  // 4k + 1 to 4k + 4 -> k
    if (v <= 130) return 31;
    if (v <= 250) return (254 - v) / 4;  // 251 - 4k to 254 - 4k -> k
    return 0;
}

// Neither sum nor difference leaves 0 to 255 for any v, so the narrowing is exact. Both tables are
// built at compile time.
constexpr std::array<uint8_t, 256> MakeCurve(bool lift) {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) t[size_t(v)] = uint8_t(lift ? v + Lift(v) : v - Lower(v));
    return t;
}
constexpr std::array<uint8_t, 256> kLiftCurve = MakeCurve(true);
constexpr std::array<uint8_t, 256> kLowerCurve = MakeCurve(false);

// The second luma and chroma, and back (arithmetic shifts).
struct Ycc {
    // The chroma values are signed and centred on 0, not on 128.
    int y, cb, cr;
};
inline Ycc ToYcc(int r, int g, int b) {
    // The luma weights add up to 256 and each chroma row to 0, so a grey pixel keeps its value as
    // y and has no chroma.
    return {(150 * g + 77 * r + 29 * b) >> 8, (128 * b - 85 * g - 43 * r) >> 8,
            (128 * r - 107 * g - 21 * b) >> 8};
}
inline void FromYcc(const Ycc& c, int& r, int& g, int& b) {
    // The factors are in 1/256: 359 stands for about 1.40 and 454 for about 1.77. The clamps bring
    // back values that a changed luma or chroma has pushed out of range.
    r = Clamp255(c.y + ((359 * c.cr) >> 8));
    g = Clamp255(c.y - ((88 * c.cb + 183 * c.cr) >> 8));
    b = Clamp255(c.y + ((454 * c.cb) >> 8));
}

}  // namespace

void GammaCurve(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int channels,
                double gamma) {
    std::array<uint8_t, 256> t;
    for (int i = 0; i < 256; ++i) {
        // The exponent is 1 / gamma, so a gamma above 1 brightens: gamma 2 takes 64 to 128. Adding
        // 0.5 before the truncation rounds to the nearest value.
        const double v = std::trunc(std::pow(i / 255.0, 1.0 / gamma) * 255.0 + 0.5);
        t[size_t(i)] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    MapChannels(src, dst, width, height, channels, t);
}

void InputLevels(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int channels,
                 int low, int high) {
    // An empty or reversed range writes nothing to dst, which in place leaves the picture as it
    // was. It also keeps the division below from meeting 0.
    if (low >= high || height == 0) return;
    // 261120 is 255 x 1024, so k is the slope in 1/1024. For 28 to 255 it is 1150: input 28
    // becomes 0, and 255 becomes 254 because both steps round down.
    const int64_t k = 261120 / (int64_t(high) - low);
    std::array<uint8_t, 256> t;
    for (int c = 0; c < 256; ++c) {
        const int64_t v = ((c - int64_t(low)) * k) >> 10;
        t[size_t(c)] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    MapChannels(src, dst, width, height, channels, t);
}

void OutputLevels(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int channels,
                  int low, int high) {
    if (low >= high) return;
    // The opposite of the input levels: the full range is squeezed into low to high. For 45 to 255
    // k is 843, so 0 becomes 45 and 255 becomes 254.
    const int64_t k = ((int64_t(high) - low) * 1024) / 255;
    std::array<uint8_t, 256> t;
    for (int c = 0; c < 256; ++c) {
        const int64_t v = low + ((k * c) >> 10);
        t[size_t(c)] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    MapChannels(src, dst, width, height, channels, t);
}

void YccBrightness(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int p) {
    // 10 is neutral and each step moves the luma by 10: p = 12 turns grey 100 into grey 120.
    const int lift = (p - 10) * 10;
    PerPixel(src, dst, width, height, [lift](int& r, int& g, int& b) {
        Ycc c = ToYcc(r, g, b);
        c.y += lift;
        FromYcc(c, r, g, b);
    });
}

void ContrastStretch(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int p) {
    std::array<uint8_t, 256> t;
    for (int c = 0; c < 256; ++c) {
        // 10 is neutral, above it values move away from 128 and below it towards it. 200 has the
        // table value 8, so p = 12 gives 216 and p = 8 gives 184.
        const int v = c + (p - 10) * kContrast[size_t(c)];
        // Each half is held on its own side of 128, so a strong setting can't make dark and light
        // values change places.
        t[size_t(c)] = uint8_t(c < 128 ? std::clamp(v, 0, 128) : std::clamp(v, 128, 255));
    }
    MapChannels(src, dst, width, height, kAllChannels, t);
}

void Saturate(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int p) {
    // p = 10 gives exactly 1024, the neutral scale; p = 5 gives 509, about half the colour. The
    // upper limit is reached at p = 20.
    const int s = std::clamp(103 * p - 6, 0, 2048);
    const int w = 1024 - s;
    // The grey part's weights 316, 624 and 84 add up to 1024. Above p = 10 w is negative, so the
    // grey part is subtracted and the colours move apart.
    const int wr = (w * 316) >> 10, wg = (w * 624) >> 10, wb = (w * 84) >> 10;
    PerPixel(src, dst, width, height, [=](int& r, int& g, int& b) {
        const int base = wr * r + wg * g + wb * b;
        const int r2 = (base + s * r) >> 10, g2 = (base + s * g) >> 10, b2 = (base + s * b) >> 10;
        r = Clamp255(r2), g = Clamp255(g2), b = Clamp255(b2);
    });
}

void YccTint(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int p) {
    // p = 10 gives 128 for both and changes nothing. p = 14 gives u = 116 and v = 138, which takes
    // from blue and adds to red; p = 6 shifts the other way.
    const int u = 158 - 3 * p;
    const int v = 235 - ((858 * u) >> 10);
    PerPixel(src, dst, width, height, [=](int& r, int& g, int& b) {
        Ycc c = ToYcc(r, g, b);
        c.cb += u - 128;
        c.cr += v - 128;
        FromYcc(c, r, g, b);
    });
}

int ScaleBrightness(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int p) {
    // The only tone primitive here that reports a result; the presets don't look at it.
    if (!src || !dst) return kKernelRefused;
    const int k = ToFixed(10 * p) / 100;
    std::array<uint8_t, 256> t;
    // The product is formed in 64 bits and clamped after rounding, once per table entry instead of
    // once per pixel.
    for (int c = 0; c < 256; ++c) t[size_t(c)] = uint8_t(Clamp255(RoundFixed(int(int64_t(k) * c))));
    MapChannels(src, dst, width, height, kAllChannels, t);
    return kKernelDone;
}

void ColourBalance(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int a, int b,
                   int c) {
    // The three shifts add up to 0, and equal settings give no shift at all. For 11, 12, 8 they
    // are 6, 15 and -21.
    const int dr = 3 * (2 * a - b - c), dg = 3 * (2 * b - a - c), db = 3 * (2 * c - a - b);
    PerPixel(src, dst, width, height, [=](int& r, int& g, int& bl) {
        r = Clamp255(r + dr), g = Clamp255(g + dg), bl = Clamp255(bl + db);
    });
}

void CrossCurves(const uint32_t* src, uint32_t* dst, size_t width, size_t height) {
    // Red is lifted and blue lowered, with green left alone, so the middle tones turn warmer while
    // 0 and 255 stay in place.
    PerPixel(src, dst, width, height, [](int& r, int&, int& b) {
        r = kLiftCurve[size_t(r)];
        b = kLowerCurve[size_t(b)];
    });
}

uint8_t LiftCurve(uint8_t v) {
    return kLiftCurve[v];
}

uint8_t LowerCurve(uint8_t v) {
    return kLowerCurve[v];
}

void Retro(const uint32_t* src, uint32_t* dst, size_t width, size_t height) {
    // 0.77 is a double; the other gammas are single-precision constants widened to double.
    const size_t w = width, h = height;
    // Only this first step reads src; every later one works in place on dst. Each step rounds and
    // clamps to bytes, so changing their order or joining two of them can change the picture.
    GammaCurve(src, dst, w, h, kAllChannels, 0.77);
    InputLevels(dst, dst, w, h, kRedChannel, 28, 255);
    GammaCurve(dst, dst, w, h, kRedChannel, double(1.09f));
    GammaCurve(dst, dst, w, h, kGreenChannel, double(1.06f));
    GammaCurve(dst, dst, w, h, kBlueChannel, double(1.15f));
    OutputLevels(dst, dst, w, h, kBlueChannel, 45, 255);
    YccBrightness(dst, dst, w, h, 12);
    ContrastStretch(dst, dst, w, h, 12);
    InputLevels(dst, dst, w, h, kAllChannels, 15, 243);
    GammaCurve(dst, dst, w, h, kAllChannels, double(1.03f));
    OutputLevels(dst, dst, w, h, kAllChannels, 0, 238);
    InputLevels(dst, dst, w, h, kRedChannel, 49, 255);
    // This strong lift of red follows the cut at 49, so red values up to 49 are already 0 and stay
    // there.
    GammaCurve(dst, dst, w, h, kRedChannel, double(2.35f));
    OutputLevels(dst, dst, w, h, kRedChannel, 11, 232);
    GammaCurve(dst, dst, w, h, kGreenChannel, double(1.15f));
    OutputLevels(dst, dst, w, h, kGreenChannel, 0, 250);
    GammaCurve(dst, dst, w, h, kBlueChannel, double(0.58f));
    OutputLevels(dst, dst, w, h, kBlueChannel, 56, 238);
    ContrastStretch(dst, dst, w, h, 12);
    OutputLevels(dst, dst, w, h, kBlueChannel, 0, 241);
    OutputLevels(dst, dst, w, h, kBlueChannel, 14, 255);
    Vignette(dst, dst, w, h);
}

void CrossProcess(const uint32_t* src, uint32_t* dst, size_t width, size_t height) {
    CrossCurves(src, dst, width, height);
    // Setting 8 is below the neutral 10 and softens the contrast that the curves leave.
    ContrastStretch(dst, dst, width, height, 8);
    Vignette(dst, dst, width, height);
}

void TonePreset(int preset, const uint32_t* src, uint32_t* dst, size_t width, size_t height) {
    const size_t w = width, h = height;
    switch (preset) {
        case 1:
            // In each preset the first call reads src and the rest read dst. When steps are moved,
            // the new first one has to take src, or the earlier work is lost.
            Saturate(src, dst, w, h, 5);
            YccBrightness(dst, dst, w, h, 12);
            FadeTone(dst, dst, w, h, 50);
            Saturate(dst, dst, w, h, 7);
            ContrastStretch(dst, dst, w, h, 9);
            YccBrightness(dst, dst, w, h, 11);
            ContrastStretch(dst, dst, w, h, 12);
            break;
        case 2:
            ContrastStretch(src, dst, w, h, 11);
            YccTint(dst, dst, w, h, 14);
            ColourBalance(dst, dst, w, h, 11, 12, 8);
            ContrastStretch(dst, dst, w, h, 11);
            break;
        case 3:
            FadeTone(src, dst, w, h, 50);
            ContrastStretch(dst, dst, w, h, 9);
            Saturate(dst, dst, w, h, 7);
            // Three equal settings make all shifts 0, so this step leaves the colours unchanged.
            ColourBalance(dst, dst, w, h, 9, 9, 9);
            ScaleBrightness(dst, dst, w, h, 13);
            break;
        case 4:
            ContrastStretch(src, dst, w, h, 12);
            Saturate(dst, dst, w, h, 7);
            YccTint(dst, dst, w, h, 6);
            ScaleBrightness(dst, dst, w, h, 11);
            ColourBalance(dst, dst, w, h, 10, 9, 11);
            break;
        case 5:
            YccBrightness(src, dst, w, h, 12);
            FadeTone(dst, dst, w, h, 50);
            ScaleBrightness(dst, dst, w, h, 11);
            Saturate(dst, dst, w, h, 7);
            YccTint(dst, dst, w, h, 13);
            break;
        case 6:
            FadeTone(src, dst, w, h, 50);
            YccTint(dst, dst, w, h, 12);
            ScaleBrightness(dst, dst, w, h, 13);
            Saturate(dst, dst, w, h, 8);
            ColourBalance(dst, dst, w, h, 13, 14, 9);
            ContrastStretch(dst, dst, w, h, 13);
            break;
        // An unknown preset writes nothing: dst keeps what it held and doesn't receive a copy of
        // src.
        default:
            break;
    }
}

}  // namespace ImageEffect
