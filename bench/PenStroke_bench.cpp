// Pen strokes end to end: one OnTouch move of a mouse stroke with the ink pen (its samples
// through the floating layer into the pen, drawn, merged into the view and reported) on a
// 1080 x 1920 canvas showing a page, at zoom 1 and 2, pen sizes 1, 10 and 16, with 1 and 8
// samples a move. In the same iterations cairo strokes the same polyline (page coordinates,
// the pen's width, round joins and caps) onto a 1080 x 1920 surface of its own, one move at a
// time. Reported: microseconds per sample of each and their ratio; the aim is under 50 us per
// sample. A second benchmark times the pen-up on a page of 200 strokes (below).
//
// The benchmark links the shipped engine and document libraries, as the program does, and the
// canvas loads the ink pen module from the build's lib/ folder beside bin/ (build OrviInkPen);
// the module links the same shipped engine, so one engine serves both.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kavel_test/IdleCanvasListener.h"
#include "kavel_test/PluginTable.h"
#include "kavel_test/RunNote.h"
#include "orvi/Canvas.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/NativeEventListener.h"
#include "orvi/PageDoc.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1080, kHeight = 1920;
constexpr const char* kInkPen = "com.velmora.mobile.sdk.pen.pen.preload.InkPen";
// Moves a stroke runs before it is cancelled and a new one starts (outside the timing).
constexpr int kMovesPerStroke = 96;
// Distance between samples, in view pixels (a brisk pen at 1080 across).
constexpr float kStep = 3.0f;

// Counts the updates a canvas reports.
class StrokeBenchListener : public kavel_test::IdleCanvasListener {
public:
    void onUpdateCanvas(Orvi::RectF*, bool) override { ++updates; }

    int64_t updates = 0;
};

// A page of a scratch note, made once for the run.
Orvi::PageDoc* StrokeBenchPage() {
    static Orvi::PageDoc* page =
        kavel_test::RunScratchPage("/tmp/pen-stroke-bench-XXXXXX", kWidth, kHeight);
    return page;
}

// The i-th sample of a stroke, in view coordinates: a wave across the middle of the view.
void StrokePoint(int i, float* x, float* y) {
    const float t = static_cast<float>(i) * kStep;
    *x = 100.0f + std::fmod(t, 880.0f);
    *y = 900.0f + 120.0f * std::sin(t / 60.0f);
}

void BM_PenStrokeMove(benchmark::State& state) {
    const float zoom = static_cast<float>(state.range(0));
    const float size = static_cast<float>(state.range(1));
    const int samples = static_cast<int>(state.range(2));
    Orvi::PageDoc* page = StrokeBenchPage();
    if (!page) {
        state.SkipWithError("no scratch page");
        return;
    }
    std::vector<uint32_t> viewPixels(size_t(kWidth) * kHeight, 0xFFFFFFFFu);
    std::vector<uint32_t> layerPixels(size_t(kWidth) * kHeight, 0);
    std::vector<uint32_t> framePixels(size_t(kWidth) * kHeight, 0xFFFFFFFFu);
    auto bytes = [](std::vector<uint32_t>& v) {
        return reinterpret_cast<unsigned char*>(v.data());
    };
    Orvi::CanvasBitmap* view = GetCanvasBitmap(kWidth, kHeight, bytes(viewPixels));
    Orvi::CanvasBitmap* layer = GetCanvasBitmap(kWidth, kHeight, bytes(layerPixels));
    Orvi::CanvasBitmap* frame = GetCanvasBitmap(kWidth, kHeight, bytes(framePixels));
    auto* listener = new StrokeBenchListener();  // the canvas owns it
    {
        Orvi::Canvas canvas;
        Orvi::String ink;
        bool ready = view && layer && frame && canvas.Construct(&kavel_test::PluginTable()) &&
                     ink.Construct(kInkPen);
        if (ready) {
            canvas.SetCanvasEventListener(listener);
            canvas.SetBitmap(view);
            canvas.SetCanvasBitmap(0, layer);
            canvas.SetScreenSize(kWidth, kHeight, kHeight);
            ready = canvas.SetScreenFrameBuffer(frame) && canvas.SetPageDoc(page, false) &&
                    canvas.SetMaxZoomRatio(4.0f) && canvas.SetPenStyle(&ink);
        } else {
            delete listener;
        }
        if (!ready) {
            state.SkipWithError("no canvas with the ink pen (build OrviInkPen)");
        } else {
            canvas.SetToolTypeAction(Orvi::PenEvent::TOOLTYPE_MOUSE, Orvi::Canvas::ACTION_STROKE);
            canvas.SetPenSize(size);
            canvas.SetPenColor(static_cast<int>(0xFF1E50B4u));
            canvas.SetZoom(0, 0, zoom);

            // cairo's side: its own surface, the polyline in page coordinates at the pen's width.
            cairo_surface_t* surface =
                cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
            cairo_t* cr = cairo_create(surface);
            cairo_set_source_rgba(cr, 0x1E / 255.0, 0x50 / 255.0, 0xB4 / 255.0, 1.0);
            cairo_set_line_width(cr, size);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

            Clock::duration canvasTime{}, cairoTime{};
            int sample = 0, moves = kMovesPerStroke;
            int64_t t = 0;
            float lastX = 0, lastY = 0;
            for (auto _ : state) {
                if (moves == kMovesPerStroke) {
                    // A new stroke (outside the timing): the last one is dropped, not kept.
                    state.PauseTiming();
                    canvas.CancelStroke();
                    Orvi::PenEvent down;
                    StrokePoint(sample, &lastX, &lastY);
                    down.Construct(Orvi::PenEvent::ACTION_DOWN, Orvi::PenEvent::TOOLTYPE_MOUSE, t,
                                   t, lastX, lastY, 0, 0, 1, 0, 0);
                    canvas.OnTouch(&down);
                    moves = 0;
                    state.ResumeTiming();
                }
                // One move: its earlier samples as history, the last as its position.
                Orvi::PenEvent move;
                float xs[8], ys[8];
                for (int k = 0; k < samples; ++k) StrokePoint(++sample, &xs[k], &ys[k]);
                t += 4;
                move.Construct(Orvi::PenEvent::ACTION_MOVE, Orvi::PenEvent::TOOLTYPE_MOUSE, 0, t,
                               xs[samples - 1], ys[samples - 1], 0, 0, 1, 0, 0);
                for (int k = 0; k + 1 < samples; ++k) move.addBatch(t - 1, xs[k], ys[k], 1, 0, 0);
                const auto a = Clock::now();
                canvas.OnTouch(&move);
                const auto b = Clock::now();
                cairo_move_to(cr, lastX / zoom, lastY / zoom);
                for (int k = 0; k < samples; ++k) cairo_line_to(cr, xs[k] / zoom, ys[k] / zoom);
                cairo_stroke(cr);
                cairo_surface_flush(surface);
                const auto c = Clock::now();
                canvasTime += b - a;
                cairoTime += c - b;
                lastX = xs[samples - 1];
                lastY = ys[samples - 1];
                ++moves;
                benchmark::DoNotOptimize(viewPixels.data());
                benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
            }
            // The stroke in progress is on the view: a run that drew nothing measured nothing.
            bool inked = false;
            for (uint32_t pixel : viewPixels) inked = inked || pixel != 0xFFFFFFFFu;
            if (!inked) state.SkipWithError("the ink pen drew nothing into the view");
            canvas.CancelStroke();
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
            const double n = static_cast<double>(state.iterations()) * samples;
            const double p = std::chrono::duration<double, std::micro>(canvasTime).count();
            const double q = std::chrono::duration<double, std::micro>(cairoTime).count();
            state.counters["canvas_us_per_sample"] = p / n;
            state.counters["cairo_us_per_sample"] = q / n;
            state.counters["ratio"] = q > 0 ? p / q : 0;
            state.counters["updates_per_move"] =
                static_cast<double>(listener->updates) / static_cast<double>(state.iterations());
        }
        canvas.SetPageDoc(nullptr, false);
    }
    DeleteCanvasBitmap(view);
    DeleteCanvasBitmap(layer);
    DeleteCanvasBitmap(frame);
}
BENCHMARK(BM_PenStrokeMove)
    ->ArgNames({"zoom", "size", "samples"})
    ->ArgsProduct({{1, 2}, {1, 10, 16}, {1, 8}})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5);

// The pen-up of a stroke of 200 samples on a page that already holds 200 such strokes: the
// floating layer's ink merged into the layer, the undo and redo pictures of its area stored, the
// stroke appended to the page and the history committed. Each iteration draws its stroke
// outside the timing and times the up alone; in the same iterations cairo strokes the same
// 200-point polyline at the pen's width onto a 1080 x 1920 surface of its own. Reported:
// milliseconds of each and their ratio.
constexpr int kPageStrokes = 200;
constexpr int kStrokeSamples = 200;

// The i-th sample of stroke s, in view coordinates: a wave on a row of its own.
void PageStrokePoint(int s, int i, float* x, float* y) {
    *x = 100.0f + std::fmod(float(i) * 4.0f + float(s % 7) * 37.0f, 880.0f);
    *y = 80.0f + float(s % 40) * 44.0f + 16.0f * std::sin(float(i) / 10.0f);
}

// Down, the moves and (with up) the up of stroke s through the canvas.
void DrawPageStroke(Orvi::Canvas& canvas, int s, bool up, int64_t* t) {
    float x = 0, y = 0;
    PageStrokePoint(s, 0, &x, &y);
    Orvi::PenEvent down;
    down.Construct(Orvi::PenEvent::ACTION_DOWN, Orvi::PenEvent::TOOLTYPE_MOUSE, *t, *t, x, y, 0, 0,
                   1, 0, 0);
    canvas.OnTouch(&down);
    for (int i = 1; i + 1 < kStrokeSamples; ++i) {
        PageStrokePoint(s, i, &x, &y);
        *t += 4;
        Orvi::PenEvent move;
        move.Construct(Orvi::PenEvent::ACTION_MOVE, Orvi::PenEvent::TOOLTYPE_MOUSE, 0, *t, x, y, 0,
                       0, 1, 0, 0);
        canvas.OnTouch(&move);
    }
    if (!up) return;
    PageStrokePoint(s, kStrokeSamples - 1, &x, &y);
    *t += 4;
    Orvi::PenEvent last;
    last.Construct(Orvi::PenEvent::ACTION_UP, Orvi::PenEvent::TOOLTYPE_MOUSE, 0, *t, x, y, 0, 0, 1,
                   0, 0);
    canvas.OnTouch(&last);
}

void BM_PenStrokeUp(benchmark::State& state) {
    const float size = static_cast<float>(state.range(0));
    Orvi::PageDoc* page =
        kavel_test::RunScratchPage("/tmp/pen-stroke-up-bench-XXXXXX", kWidth, kHeight);
    if (!page) {
        state.SkipWithError("no scratch page");
        return;
    }
    std::vector<uint32_t> viewPixels(size_t(kWidth) * kHeight, 0);
    std::vector<uint32_t> layerPixels(size_t(kWidth) * kHeight, 0);
    std::vector<uint32_t> framePixels(size_t(kWidth) * kHeight, 0xFFFFFFFFu);
    auto bytes = [](std::vector<uint32_t>& v) {
        return reinterpret_cast<unsigned char*>(v.data());
    };
    Orvi::CanvasBitmap* view = GetCanvasBitmap(kWidth, kHeight, bytes(viewPixels));
    Orvi::CanvasBitmap* layer = GetCanvasBitmap(kWidth, kHeight, bytes(layerPixels));
    Orvi::CanvasBitmap* frame = GetCanvasBitmap(kWidth, kHeight, bytes(framePixels));
    auto* listener = new StrokeBenchListener();  // the canvas owns it
    {
        Orvi::Canvas canvas;
        Orvi::String ink;
        bool ready = view && layer && frame && canvas.Construct(&kavel_test::PluginTable()) &&
                     ink.Construct(kInkPen);
        if (ready) {
            canvas.SetCanvasEventListener(listener);
            canvas.SetBitmap(view);
            canvas.SetCanvasBitmap(0, layer);
            canvas.SetScreenSize(kWidth, kHeight, kHeight);
            ready = canvas.SetScreenFrameBuffer(frame) && canvas.SetPageDoc(page, false) &&
                    canvas.SetPenStyle(&ink);
        } else {
            delete listener;
        }
        if (!ready) {
            state.SkipWithError("no canvas with the ink pen (build OrviInkPen)");
        } else {
            canvas.SetToolTypeAction(Orvi::PenEvent::TOOLTYPE_MOUSE, Orvi::Canvas::ACTION_STROKE);
            canvas.SetPenSize(size);
            canvas.SetPenColor(static_cast<int>(0xFF1E50B4u));
            int64_t t = 0;
            for (int s = 0; s < kPageStrokes; ++s) DrawPageStroke(canvas, s, true, &t);
            const int held = page->GetObjectCount(true);

            cairo_surface_t* surface =
                cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
            cairo_t* cr = cairo_create(surface);
            cairo_set_source_rgba(cr, 0x1E / 255.0, 0x50 / 255.0, 0xB4 / 255.0, 1.0);
            cairo_set_line_width(cr, size);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

            Clock::duration upTime{}, cairoTime{};
            int stroke = kPageStrokes;
            for (auto _ : state) {
                state.PauseTiming();
                DrawPageStroke(canvas, stroke, false, &t);
                float x = 0, y = 0;
                PageStrokePoint(stroke, kStrokeSamples - 1, &x, &y);
                t += 4;
                Orvi::PenEvent up;
                up.Construct(Orvi::PenEvent::ACTION_UP, Orvi::PenEvent::TOOLTYPE_MOUSE, 0, t, x, y,
                             0, 0, 1, 0, 0);
                state.ResumeTiming();
                const auto a = Clock::now();
                canvas.OnTouch(&up);
                const auto b = Clock::now();
                for (int i = 0; i < kStrokeSamples; ++i) {
                    PageStrokePoint(stroke, i, &x, &y);
                    if (i == 0)
                        cairo_move_to(cr, x, y);
                    else
                        cairo_line_to(cr, x, y);
                }
                cairo_stroke(cr);
                cairo_surface_flush(surface);
                const auto c = Clock::now();
                upTime += b - a;
                cairoTime += c - b;
                ++stroke;
                benchmark::DoNotOptimize(layerPixels.data());
                benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
            }
            const int kept = page->GetObjectCount(true) - held;
            if (held < kPageStrokes || kept != static_cast<int>(state.iterations()))
                state.SkipWithError("the page did not keep every stroke");
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
            const double n = static_cast<double>(state.iterations());
            const double p = std::chrono::duration<double, std::milli>(upTime).count() / n;
            const double q = std::chrono::duration<double, std::milli>(cairoTime).count() / n;
            state.counters["up_ms"] = p;
            state.counters["cairo_ms"] = q;
            state.counters["ratio"] = q > 0 ? p / q : 0;
            state.counters["page_strokes"] = held;
        }
        canvas.SetPageDoc(nullptr, false);
    }
    DeleteCanvasBitmap(view);
    DeleteCanvasBitmap(layer);
    DeleteCanvasBitmap(frame);
}
BENCHMARK(BM_PenStrokeUp)
    ->ArgNames({"size"})
    ->Arg(4)
    ->Arg(16)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

}  // namespace
