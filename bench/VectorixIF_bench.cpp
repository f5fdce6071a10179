// Drawing one shape through the engine's interface at a thumbnail size and at the screen size,
// next to a plain fill of the same raster with cairo (the least any drawing costs).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <vector>

#include "Vectorix/VectorixIF.h"

namespace {

const char* kShape =
    "<html><body><v:shapetype id=\"_x0000_t21\" coordsize=\"21600,21600\" adj=\"5400\" "
    "path=\"m@0,qy0@0l0@2qx@0,21600l@1,21600qy21600@2l21600@0qx@1,xe\">"
    "<v:stroke joinstyle=\"miter\"/><v:formulas><v:f eqn=\"val #0\"/>"
    "<v:f eqn=\"sum width 0 #0\"/><v:f eqn=\"sum height 0 #0\"/></v:formulas>"
    "</v:shapetype><v:shape type=\"#_x0000_t21\" adj=\"3600\"></v:shape></body></html>";

void BM_MakeBitmap(benchmark::State& state) {
    const float w = static_cast<float>(state.range(0)), h = static_cast<float>(state.range(1));
    VectorixIF engine;
    engine.makeVectorData(kShape);
    engine.setFillColorStr("#FFFFCC00");
    for (auto _ : state) {
        engine.makeBitmap(w, h, 0);
        benchmark::DoNotOptimize(engine.getBitmap()->pixels);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MakeBitmap)->Args({256, 256})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

void BM_LoadAndDraw(benchmark::State& state) {
    for (auto _ : state) {
        VectorixIF engine;
        engine.makeVectorData(kShape);
        engine.makeBitmap(256, 256, 1);
        benchmark::DoNotOptimize(engine.getBitmap()->pixels);
    }
}
BENCHMARK(BM_LoadAndDraw)->Unit(benchmark::kMillisecond);

// A cairo fill of a rectangle into a raster of the same size.
void BM_CairoFill(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    for (auto _ : state) {
        std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
        cairo_surface_t* s =
            cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, w, h, w * 4);
        cairo_t* cr = cairo_create(s);
        cairo_rectangle(cr, w / 7.0, h / 7.0, w * 5 / 7.0, h * 5 / 7.0);
        cairo_set_source_rgb(cr, 1, 0.8, 0);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_CairoFill)->Args({256, 256})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

}  // namespace
