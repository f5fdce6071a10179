// The image effect filter on a 2048 x 1536 opaque picture, against a memcpy of the picture (the
// goal: Grey, Negative and Brighten within 8 times it, Sepia within 12 times, Mosaic within 3
// times) and against ImageMagick's MagickCore doing the like effect on one thread (the goal: each
// of ours at least 3 times faster, Blur at level 0 at least 4 times faster than BlurImage at
// sigma 1). Blur at level 4 (radius 512) stays within 1.5 times level 0 (radius 10): its cost
// does not grow with the radius. The sketch pane's six previews (Negative, Grey, Fusain, Sepia,
// Pencil sketch at level 3, Pen sketch at level 2) of a 4000 x 3000 picture together stay within
// 150 memcpys of that picture. The MagickCore operations that work in place run on a clone made
// within the timing, since the filter too makes a new picture each time.
#include <benchmark/benchmark.h>
#include <magick/MagickCore.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "ImageEffectFilter/ImageEffectFilter.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"

namespace {

constexpr int kWidth = 2048;
constexpr int kHeight = 1536;

// A photo-like opaque picture: smooth gradients with some texture and a few hard edges.
std::vector<uint32_t> MakePicture() {
    std::vector<uint32_t> px(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t r = uint32_t((x * 255 / kWidth + (x * y) % 7) & 0xFF);
            const uint32_t g = uint32_t((y * 255 / kHeight + (x ^ y) % 5) & 0xFF);
            const uint32_t b = ((x / 128 + y / 128) % 2) ? 200u : 40u;
            px[size_t(y) * kWidth + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return px;
}

const std::vector<uint32_t>& Picture() {
    static const std::vector<uint32_t> p = MakePicture();
    return p;
}

Orvi::Bitmap* Source() {
    static Orvi::Bitmap* b = Orvi::BitmapFactory::CreateBitmap(
        reinterpret_cast<const uint8_t*>(Picture().data()), kWidth, kHeight, kWidth * 4,
        Orvi::Bitmap::FORMAT_ARGB32, false);
    return b;
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint32_t> copy(Picture().size());
    for (auto _ : state) {
        std::memcpy(copy.data(), Picture().data(), copy.size() * 4);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_Filter(benchmark::State& state) {
    const int type = int(state.range(0)), level = int(state.range(1));
    for (auto _ : state) {
        Orvi::Bitmap* out = ImageEffectFilter(Source(), type, level);
        benchmark::DoNotOptimize(out);
        Orvi::BitmapFactory::DestroyBitmap(out);
    }
}
// Grey, Negative, Brighten, Sepia, Colour edges, Oil paint, Fusain, Posterize, Blur at levels 0
// and 4, Mosaic, Pencil and Pen sketch, Retro.
BENCHMARK(BM_Filter)
    ->ArgNames({"type", "level"})
    ->Args({6, 0})
    ->Args({6, 4})
    ->Args({18, 2})
    ->Args({8, 3})
    ->Args({9, 2})
    ->Args({19, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 2})
    ->Args({5, 2})
    ->Args({30, 0})
    ->Args({31, 0})
    ->Args({33, 0})
    ->Args({32, 2})
    ->Unit(benchmark::kMillisecond);

// The sketch pane's previews of a 4000 x 3000 picture, against one memcpy of it.
constexpr int kPaneWidth = 4000;
constexpr int kPaneHeight = 3000;

const std::vector<uint32_t>& PanePicture() {
    static const std::vector<uint32_t> p = [] {
        std::vector<uint32_t> px(size_t(kPaneWidth) * kPaneHeight);
        for (int y = 0; y < kPaneHeight; ++y)
            for (int x = 0; x < kPaneWidth; ++x) {
                const uint32_t r = uint32_t((x * 255 / kPaneWidth + (x * y) % 7) & 0xFF);
                const uint32_t g = uint32_t((y * 255 / kPaneHeight + (x ^ y) % 5) & 0xFF);
                const uint32_t b = ((x / 200 + y / 200) % 2) ? 200u : 40u;
                px[size_t(y) * kPaneWidth + x] = 0xFF000000u | r << 16 | g << 8 | b;
            }
        return px;
    }();
    return p;
}

void BM_PaneMemcpy(benchmark::State& state) {
    std::vector<uint32_t> copy(PanePicture().size());
    for (auto _ : state) {
        std::memcpy(copy.data(), PanePicture().data(), copy.size() * 4);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaneMemcpy)->Unit(benchmark::kMillisecond);

void BM_SketchPanePreviews(benchmark::State& state) {
    Orvi::Bitmap* source = Orvi::BitmapFactory::CreateBitmap(
        reinterpret_cast<const uint8_t*>(PanePicture().data()), kPaneWidth, kPaneHeight,
        kPaneWidth * 4, Orvi::Bitmap::FORMAT_ARGB32, false);
    // The pane's order: Negative, Grey, Fusain, Sepia, Pencil sketch, Pen sketch.
    const int previews[6][2] = {{2, 2}, {1, 2}, {33, 2}, {5, 2}, {8, 3}, {9, 2}};
    for (auto _ : state)
        for (const auto& p : previews) {
            Orvi::Bitmap* out = ImageEffectFilter(source, p[0], p[1]);
            benchmark::DoNotOptimize(out);
            Orvi::BitmapFactory::DestroyBitmap(out);
        }
    Orvi::BitmapFactory::DestroyBitmap(source);
}
BENCHMARK(BM_SketchPanePreviews)->Unit(benchmark::kMillisecond);

struct Magick {
    Magick() {
        MagickCoreGenesis("ImageEffect_bench", MagickFalse);
        SetMagickResourceLimit(ThreadResource, 1);
        ExceptionInfo* e = AcquireExceptionInfo();
        image = ConstituteImage(kWidth, kHeight, "BGRA", CharPixel, Picture().data(), e);
        DestroyExceptionInfo(e);
    }
    Image* image = nullptr;
};

Image* MagickPicture() {
    static Magick m;
    return m.image;
}

enum MagickOp { kNegate, kGrayscale, kSepiaTone, kEdge, kOilPaint, kCharcoal, kPosterize, kBlur };

void BM_MagickCore(benchmark::State& state) {
    const auto op = MagickOp(state.range(0));
    ExceptionInfo* e = AcquireExceptionInfo();
    for (auto _ : state) {
        Image* made = nullptr;
        Image* clone = nullptr;
        // The in-place operations work on a clone: a new picture, as the filter makes one.
        if (op == kNegate || op == kGrayscale || op == kPosterize)
            clone = CloneImage(MagickPicture(), 0, 0, MagickTrue, e);
        switch (op) {
            case kNegate:
                NegateImage(clone, MagickFalse);
                break;
            case kGrayscale:
                GrayscaleImage(clone, Rec601LumaPixelIntensityMethod);
                break;
            case kSepiaTone:
                made = SepiaToneImage(MagickPicture(), QuantumRange * 0.8, e);
                break;
            case kEdge:
                made = EdgeImage(MagickPicture(), 1.0, e);
                break;
            case kOilPaint:
                made = OilPaintImage(MagickPicture(), 2.0, e);
                break;
            case kCharcoal:
                made = CharcoalImage(MagickPicture(), 0.0, 1.0, e);
                break;
            case kPosterize:
                PosterizeImage(clone, 6, MagickFalse);
                break;
            case kBlur:
                made = BlurImage(MagickPicture(), 0.0, 1.0, e);
                break;
        }
        benchmark::DoNotOptimize(made);
        state.PauseTiming();
        if (made) DestroyImage(made);
        if (clone) DestroyImage(clone);
        state.ResumeTiming();
    }
    DestroyExceptionInfo(e);
}
BENCHMARK(BM_MagickCore)->ArgName("op")->DenseRange(kNegate, kBlur)->Unit(benchmark::kMillisecond);

}  // namespace
