// The filter's front end, its dispatcher and parameter table, and the bridge to the image
// effects library.

#include "ImageEffectFilter/ImageEffectFilter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "ColourEffects/ColourEffects.h"
#include "IeEffects/iel.h"
#include "SketchEffects/SketchEffects.h"
#include "TonePresets/TonePresets.h"
#include "orvi/Bitmap.h"
#include "orvi/Fail.h"

namespace {

constexpr Orvi::FailSite kFail = Orvi::kSilentFail;

// The largest picture the filter takes, as the SDK's bitmap readers.
constexpr size_t kMaxPixels = size_t(1) << 28;

enum EffectType {
    kGrey = 1,
    kNegative = 2,
    kBrighten = 3,
    kDarken = 4,
    kSepia = 5,
    kBlur = 6,
    kFaded = 7,
    kPencilSketch = 8,
    kPenSketch = 9,
    kColourPenSketch = 10,
    kColourPenSketchHsv = 11,
    kColourPencilSketch = 12,
    kColourPencilSketchHsv = 13,
    kSaturation = 14,
    kHueTint = 15,
    kLumaPosterize = 16,
    kVignette = 17,
    kMosaic = 18,
    kRetro = 19,
    kCrossProcess = 20,
    kPopArt = 21,
    kTonePreset1 = 22,
    kTonePreset6 = 27,
    kLocalContrast = 28,
    kSoftContrast = 29,
    kColourEdges = 30,
    kOilPaint = 31,
    kPosterize = 32,
    kFusain = 33,
    kLastType = 33,
};

// Parameter rows by type (index 0 unused); a null row is a type without a parameter.
using Row = std::array<int, 5>;
constexpr Row kBrightnessRow{20, 40, 60, 80, 100};
constexpr Row kSepiaRow{30, 40, 50, 60, 70};
constexpr Row kBlurRow{0, 50, 75, 95, 98};
constexpr Row kFadedRow{20, 40, 60, 80, 95};
constexpr Row kDensityRow{10, 30, 50, 70, 90};
constexpr Row kEdgeDivisorRow{14, 11, 8, 5, 2};
constexpr Row kSaturationRow{20, 70, 130, 160, 190};
constexpr Row kHueRow{36, 108, 180, 250, 310};
constexpr Row kLumaStepRow{4, 5, 6, 7, 8};
constexpr Row kMosaicRow{1, 2, 3, 4, 5};
constexpr Row kPosterizeRow{5, 4, 3, 2, 1};

constexpr std::array<const Row*, kLastType + 1> kParameterRows = {
    nullptr,          nullptr,          nullptr,        &kBrightnessRow, &kBrightnessRow,
    &kSepiaRow,       &kBlurRow,        &kFadedRow,     &kDensityRow,    &kEdgeDivisorRow,
    &kEdgeDivisorRow, &kEdgeDivisorRow, &kDensityRow,   &kDensityRow,    &kSaturationRow,
    &kHueRow,         &kLumaStepRow,    nullptr,        &kMosaicRow,     nullptr,
    nullptr,          nullptr,          nullptr,        nullptr,         nullptr,
    nullptr,          nullptr,          nullptr,        nullptr,         &kDensityRow,
    nullptr,          nullptr,          &kPosterizeRow, nullptr,
};

bool KnownType(int type) {
    return type >= 1 && type <= kLastType;
}

bool TakesParameter(int type) {
    return KnownType(type) && kParameterRows[size_t(type)] != nullptr;
}

// The effects whose kernels average alpha together with colour (blur, mosaic): they take the
// premultiplied words as they are. Pop art only samples pixels and paints its own colours, which
// must be premultiplied afterwards like the other kernels' results.
bool MixesAlpha(int type) {
    return type == kBlur || type == kMosaic;
}

// Kernels whose every output pixel depends on that pixel alone: they may run on any run of
// pixels, as strips of the picture.
bool Pointwise(int type) {
    return type == kGrey || type == kNegative || type == kBrighten || type == kDarken ||
           type == kSepia;
}

// The library bridge: the picture as three-byte RGB through one library effect, alpha from the
// source. An effect the library refuses leaves the picture as it was.
bool RunLibraryEffect(const uint32_t* src, uint32_t* dst, size_t width, size_t height,
                      int16_t libraryType, const int32_t* parameter) {
    const size_t count = width * height;
    std::unique_ptr<uint8_t[]> in(new (std::nothrow) uint8_t[count * 3]);
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[count * 3]);
    if (!in || !out) return false;
    for (size_t i = 0; i < count; ++i) {
        in[3 * i] = uint8_t(src[i] >> 16);
        in[3 * i + 1] = uint8_t(src[i] >> 8);
        in[3 * i + 2] = uint8_t(src[i]);
    }
    const IelImage input{int32_t(width), int32_t(height), IEL_FORMAT_RGB888, in.get()};
    const IelImage output{int32_t(width), int32_t(height), IEL_FORMAT_RGB888, out.get()};
    const IelEffect effect{libraryType, parameter};
    const int result = IEL_Apply_Effect(&input, &output, &effect);
    if (result == IEL_CANNOT_RUN) return false;
    if (result != IEL_OK) std::memcpy(out.get(), in.get(), count * 3);
    for (size_t i = 0; i < count; ++i)
        dst[i] = (src[i] & 0xFF000000u) | uint32_t(out[3 * i]) << 16 |
                 uint32_t(out[3 * i + 1]) << 8 | out[3 * i + 2];
    return true;
}

bool HasTranslucentPixel(const uint8_t* pixels, size_t width, size_t height, size_t rowBytes) {
    // The pixels' words are ANDed in blocks without a branch, which the compiler turns into
    // vector code: an opaque picture, the usual one, is scanned at the speed of reading it.
    constexpr size_t kBlock = 32;
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + y * rowBytes;
        size_t x = 0;
        for (; x + kBlock <= width; x += kBlock) {
            uint32_t all = 0xFFFFFFFFu;
            for (size_t k = 0; k < kBlock; ++k) {
                uint32_t p;
                std::memcpy(&p, row + 4 * (x + k), 4);
                all &= p;
            }
            if ((all >> 24) != 0xFF) return true;
        }
        for (; x < width; ++x)
            if (row[4 * x + 3] != 0xFF) return true;
    }
    return false;
}

uint32_t Unpremultiply(uint32_t p) {
    const uint32_t a = p >> 24;
    if (a == 0xFF) return p;
    if (a == 0) return 0;
    auto channel = [a](uint32_t c) {
        const uint32_t v = (c * 255 + a / 2) / a;
        return v > 255 ? 255u : v;
    };
    return a << 24 | channel((p >> 16) & 0xFF) << 16 | channel((p >> 8) & 0xFF) << 8 |
           channel(p & 0xFF);
}

uint32_t Premultiply(uint32_t p) {
    const uint32_t a = p >> 24;
    if (a == 0xFF) return p;
    auto channel = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | channel((p >> 16) & 0xFF) << 16 | channel((p >> 8) & 0xFF) << 8 |
           channel(p & 0xFF);
}

// The result's buffer taken over by a new bitmap (no second copy), or null.
Orvi::Bitmap* Wrapped(std::unique_ptr<uint8_t[]> pixels, int width, int height) {
    std::unique_ptr<Orvi::Bitmap> result(new (std::nothrow) Orvi::Bitmap);
    if (!result) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    if (!result->Construct(pixels.get(), width, height, 4 * width, Orvi::Bitmap::FORMAT_ARGB32,
                           true, true)) {
        result.reset();  // a bitmap without a body reports its own error as it goes
        return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    }
    pixels.release();
    return result.release();
}

}  // namespace

int GetImageEffectParameter(int filterType, int filterLevel) {
    if (!TakesParameter(filterType)) return 0;
    if (unsigned(filterLevel) > 4) return -1;
    return (*kParameterRows[size_t(filterType)])[size_t(filterLevel)];
}

bool DispatchImageEffect(const uint32_t* src, uint32_t* dst, size_t width, size_t height,
                         int filterType, int filterLevel) {
    using namespace ImageEffect;
    if (!src || !dst || !KnownType(filterType)) return false;
    const int parameter = GetImageEffectParameter(filterType, filterLevel);
    if (parameter < 0) return false;
    const int32_t libraryParameter = filterType == kPosterize ? parameter : 2;
    switch (filterType) {
        case kGrey:
            Grey(src, dst, width, height);
            return true;
        case kNegative:
            Negative(src, dst, width, height);
            return true;
        case kBrighten:
            AddBrightness(src, dst, width, height, parameter);
            return true;
        case kDarken:
            AddBrightness(src, dst, width, height, -parameter);
            return true;
        case kSepia:
            Sepia(src, dst, width, height, parameter);
            return true;
        case kBlur:
            return Blur(src, dst, width, height, parameter);
        case kFaded:
            return FadeTone(src, dst, width, height, parameter) == kKernelDone;
        case kPencilSketch:
            return PencilSketch(src, dst, width, height, parameter);
        case kPenSketch:
            return PenSketch(src, dst, width, height, parameter);
        case kColourPenSketch:
            return ColourPenSketch(src, dst, width, height, parameter);
        case kColourPenSketchHsv:
            return ColourPenSketchHsv(src, dst, width, height, parameter);
        case kColourPencilSketch:
            return ColourPencilSketch(src, dst, width, height, parameter);
        case kColourPencilSketchHsv:
            return ColourPencilSketchHsv(src, dst, width, height, parameter);
        case kLumaPosterize:
            return LumaPosterize(src, dst, width, height, parameter);
        case kMosaic:
            Mosaic(src, dst, width, height, parameter);
            return true;
        case kRetro:
            Retro(src, dst, width, height);
            return true;
        case kCrossProcess:
            CrossProcess(src, dst, width, height);
            return true;
        case kSaturation:
            return Saturation(src, dst, width, height, parameter);
        case kHueTint:
            return HueTint(src, dst, width, height, parameter);
        case kVignette:
            Vignette(src, dst, width, height);
            return true;
        case kPopArt:
            PopArt(src, dst, width, height);
            return true;
        case kSoftContrast:
            return SoftContrast(src, dst, width, height, parameter) == kKernelDone;
        case kLocalContrast:
            return RunLibraryEffect(src, dst, width, height, IEL_EFFECT_LOCAL_CONTRAST,
                                    &libraryParameter);
        case kColourEdges:
            return RunLibraryEffect(src, dst, width, height, IEL_EFFECT_COLOUR_EDGES, nullptr);
        case kOilPaint:
            return RunLibraryEffect(src, dst, width, height, IEL_EFFECT_OIL_PAINT, nullptr);
        case kPosterize:
            return RunLibraryEffect(src, dst, width, height, IEL_EFFECT_POSTERIZE,
                                    &libraryParameter);
        case kFusain:
            return RunLibraryEffect(src, dst, width, height, IEL_EFFECT_CHARCOAL,
                                    &libraryParameter);
        default:
            if (filterType >= kTonePreset1 && filterType <= kTonePreset6) {
                TonePreset(filterType - kTonePreset1 + 1, src, dst, width, height);
                return true;
            }
            return false;
    }
}

Orvi::Bitmap* ImageEffectFilter(const Orvi::Bitmap* source, int filterType, int filterLevel) {
    if (!source) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG);
    const int width = source->GetWidth(), height = source->GetHeight();
    const int rowBytes = source->GetRowBytes();
    const uint8_t* pixels = source->GetBuffer();
    if (!pixels || source->GetFormat() != Orvi::Bitmap::FORMAT_ARGB32)
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG);
    if (width <= 0 || height <= 0) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    if (!KnownType(filterType) || (TakesParameter(filterType) && unsigned(filterLevel) > 4))
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG);
    const size_t w = size_t(width), h = size_t(height);
    if (rowBytes < 0 || size_t(rowBytes) < 4 * w)
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG);
    if (w * h > kMaxPixels) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    const size_t count = w * h;

    // The result's own buffer, handed to the new bitmap at the end (no second copy).
    std::unique_ptr<uint8_t[]> pixelsOut(new (std::nothrow) uint8_t[count * 4]);
    if (!pixelsOut) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    uint32_t* dst = reinterpret_cast<uint32_t*>(pixelsOut.get());

    // A packed picture through a pointwise kernel goes strip by strip: each strip is checked for
    // translucent pixels while it is in the cache and filtered there, so an opaque picture is
    // read once. A translucent pixel sends the whole picture the general way below.
    const uint32_t* packed = reinterpret_cast<const uint32_t*>(pixels);
    const bool aligned = reinterpret_cast<uintptr_t>(pixels) % alignof(uint32_t) == 0;
    if (filterType == kNegative && aligned && size_t(rowBytes) == 4 * w) {
        // One pass: the negative is also the opacity scan.
        if (ImageEffect::NegativeOfOpaque(packed, dst, count))
            return Wrapped(std::move(pixelsOut), width, height);
    } else if (Pointwise(filterType) && aligned && size_t(rowBytes) == 4 * w) {
        constexpr size_t kStrip = 16384;
        size_t done = 0;
        while (done < count) {
            const size_t n = std::min(kStrip, count - done);
            if (HasTranslucentPixel(pixels + 4 * done, n, 1, 4 * n)) break;
            if (!DispatchImageEffect(packed + done, dst + done, n, 1, filterType, filterLevel))
                return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
            done += n;
        }
        if (done == count) return Wrapped(std::move(pixelsOut), width, height);
    }

    // The kernels take straight colour: translucent pictures go through a straight copy and come
    // back premultiplied. Padded rows are packed on the way.
    const bool straighten =
        !MixesAlpha(filterType) && HasTranslucentPixel(pixels, w, h, size_t(rowBytes));
    std::unique_ptr<uint32_t[]> work;
    const uint32_t* src = packed;
    if (straighten || size_t(rowBytes) != 4 * w || !aligned) {
        work.reset(new (std::nothrow) uint32_t[count]);
        if (!work) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
        for (size_t y = 0; y < h; ++y) {
            uint32_t* row = work.get() + y * w;
            std::memcpy(row, pixels + y * size_t(rowBytes), 4 * w);
            if (straighten)
                for (size_t x = 0; x < w; ++x) row[x] = Unpremultiply(row[x]);
        }
        src = work.get();
    }

    if (!DispatchImageEffect(src, dst, w, h, filterType, filterLevel))
        return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    if (straighten)
        for (size_t i = 0; i < count; ++i) dst[i] = Premultiply(dst[i]);
    return Wrapped(std::move(pixelsOut), width, height);
}
