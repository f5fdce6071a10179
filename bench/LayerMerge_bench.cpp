// The canvas layer's pixel moves: MergeCanvasLayer (a drawn area merged into a layer, replacing
// or blending) and CropBitmap (an area of a layer copied out, at scale 1 and 2). Each iteration
// also times a memcpy of the same bytes (the bytes the operation writes), and the ratio of the
// two is reported as vs_memcpy. Goals: replace within 1.5x memcpy, blend within 4x.
// ComposeLayerZoom2: a layer blended into the frame at zoom 2, clear or painted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Canvas/CanvasLayer/CanvasLayer.h"
#include "orvi/CanvasBitmap.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLayerW = 1080, kLayerH = 1920;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Translucent strokes over clear pixels, as a drawing bitmap holds them.
void Paint(Orvi::CanvasBitmap* b) {
    uint32_t* px = reinterpret_cast<uint32_t*>(b->Lock());
    for (int y = 0; y < b->GetHeight(); ++y)
        for (int x = 0; x < b->GetWidth(); ++x) {
            const uint32_t a = ((x / 7 + y / 5) % 4) * 85;
            const uint32_t c = a * ((x * 13 + y) & 0xFF) / 255;
            px[y * b->GetWidth() + x] = a << 24 | c << 16 | (a / 2) << 8 | c / 3;
        }
    cairo_surface_mark_dirty(b->surface);
}

struct Scene {
    Orvi::CanvasBitmap* memory = GetCanvasBitmap(kLayerW, kLayerH, nullptr);
    Orvi::CanvasLayer layer;
    Scene() {
        layer.Construct();
        layer.SetBackgroundColor(static_cast<int>(0xFFF4F0E8));
        layer.SetBitmap(memory);
    }
    ~Scene() {
        layer.SetBitmap(nullptr);
        DeleteCanvasBitmap(memory);
    }
};

// A copy of bytes the size of the area, timed apart.
struct Baseline {
    std::vector<uint8_t> from, to;
    explicit Baseline(size_t bytes) : from(bytes, 0x5A), to(bytes) {}
    double Time() {
        const auto t0 = Clock::now();
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        return Seconds(Clock::now() - t0);
    }
};

void Merge(benchmark::State& state, bool replace) {
    const int w = state.range(0), h = state.range(1);
    Scene scene;
    Orvi::CanvasBitmap* source = GetCanvasBitmap(w, h, nullptr);
    Paint(source);
    const Orvi::RectF from{0, 0, float(w), float(h)};
    // Away from the edges unless the area is the whole layer.
    const float x = w == kLayerW ? 0 : 100, y = h == kLayerH ? 0 : 200;
    const Orvi::RectF to{x, y, x + w, y + h};
    Baseline baseline(size_t(w) * h * 4);
    double ours = 0, plain = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        scene.layer.MergeCanvasLayer(source, &from, &to, replace);
        benchmark::DoNotOptimize(scene.memory->GetBuffer());
        ours += Seconds(Clock::now() - t0);
        plain += baseline.Time();
    }
    state.counters["vs_memcpy"] = ours / plain;
    state.SetBytesProcessed(int64_t(state.iterations()) * w * h * 4);
    DeleteCanvasBitmap(source);
}

void BM_MergeReplace(benchmark::State& state) {
    Merge(state, true);
}
void BM_MergeBlend(benchmark::State& state) {
    Merge(state, false);
}
BENCHMARK(BM_MergeReplace)->Args({64, 64})->Args({512, 512})->Args({kLayerW, kLayerH});
BENCHMARK(BM_MergeBlend)->Args({64, 64})->Args({512, 512})->Args({kLayerW, kLayerH});

// A 512 x 512 area of the layer copied out at the scale, replacing the target's pixels.
void BM_CropBitmap(benchmark::State& state) {
    const int scale = state.range(0), side = 512;
    Scene scene;
    Paint(scene.memory);
    Orvi::CanvasBitmap* target = GetCanvasBitmap(side * scale, side * scale, nullptr);
    const Orvi::RectF rect{100, 300, 100 + side, 300 + side};
    Baseline baseline(size_t(side) * side * scale * scale * 4);
    double ours = 0, plain = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        scene.layer.CropBitmap(target, &rect, 0, 0, float(scale), true);
        benchmark::DoNotOptimize(target->GetBuffer());
        ours += Seconds(Clock::now() - t0);
        plain += baseline.Time();
    }
    state.counters["vs_memcpy"] = ours / plain;
    DeleteCanvasBitmap(target);
}
BENCHMARK(BM_CropBitmap)->Arg(1)->Arg(2);

// The view's composition of a second layer at zoom 2: the half of a clear (nothing drawn) or a
// painted layer that the 1080 x 1920 frame shows, scaled and blended over the frame; the baseline
// is a memcpy of the frame. Goal for the clear layer: within 1x memcpy.
void BM_ComposeLayerZoom2(benchmark::State& state) {
    const bool painted = state.range(0) != 0;
    Scene scene;
    // An upper layer: clear where nothing is drawn.
    std::memset(scene.memory->Lock(), 0, size_t(kLayerW) * kLayerH * 4);
    cairo_surface_mark_dirty(scene.memory->surface);
    if (painted) Paint(scene.memory);
    Orvi::CanvasBitmap* frame = GetCanvasBitmap(kLayerW, kLayerH, nullptr);
    const Orvi::RectF area{0, 0, kLayerW / 2.0f, kLayerH / 2.0f};
    Baseline baseline(size_t(kLayerW) * kLayerH * 4);
    double ours = 0, plain = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        scene.layer.CropBitmap(frame, &area, 0, 0, 2.0f, false);
        benchmark::DoNotOptimize(frame->GetBuffer());
        ours += Seconds(Clock::now() - t0);
        plain += baseline.Time();
    }
    state.counters["vs_memcpy"] = ours / plain;
    DeleteCanvasBitmap(frame);
}
BENCHMARK(BM_ComposeLayerZoom2)->ArgName("painted")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
