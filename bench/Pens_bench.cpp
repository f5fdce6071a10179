// Pens: each pen drawing a stroke on a 1080 x 1920 page, per move event of 1 and 8 samples at
// the smallest, default and largest size, and replaying 500 stored strokes of 200 points. Each
// row times, in the same iterations, a plain cairo_stroke of the same polyline at the same width
// (round caps and joins) and the same stroke blurred as the pen blurs (the ink pen 0.3, the
// Chinese brush and the brush 1.25; the pencil does not blur, its second baseline is blurred as
// the ink pen's; the magic pen's plain baseline strokes with the spare page as its source, its
// second one goes through an unblurred mask), and reports the pen's time against each as a ratio.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "OrviBrushSkia.h"
#include "OrviChineseBrushSkia.h"
#include "OrviInkPenSkia.h"
#include "OrviMagicPenSkia.h"
#include "OrviPencilSkia.h"
#include "orvi/Bitmap.h"
#include "orvi/PenEvent.h"
#include "orvi/StampPath.h"

namespace {

constexpr int kWidth = 1080, kHeight = 1920;
using Clock = std::chrono::steady_clock;

struct Page {
    explicit Page(uint32_t fill = 0xFFFFFFFFu) : pixels(size_t(kWidth) * kHeight, fill) {
        bitmap.Construct(reinterpret_cast<uint8_t*>(pixels.data()), kWidth, kHeight, kWidth * 4,
                         Orvi::Bitmap::FORMAT_ARGB32, true, false);
        surface =
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
        cr = cairo_create(surface);
    }
    ~Page() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    std::vector<uint32_t> pixels;
    Orvi::Bitmap bitmap;
    cairo_surface_t* surface;
    cairo_t* cr;
};

struct P {
    float x, y, p;
};

// Handwriting: loops drifting across the page, about 3 pixels between samples.
std::vector<P> Handwriting(int count, int seed) {
    std::vector<P> s;
    for (int i = 0; i < count; ++i) {
        const double t = i * 0.06 + seed;
        s.push_back({float(100 + std::fmod(i * 0.9 + seed * 37, 880) + 30 * std::cos(2 * t)),
                     float(150 + (seed * 97) % 1600 + 40 * std::sin(3 * t)),
                     float(0.5 + 0.4 * std::sin(0.05 * i))});
    }
    return s;
}

std::unique_ptr<Orvi::PenEvent> Event(int action, const P* s, int n) {
    auto e = std::make_unique<Orvi::PenEvent>();
    const P& own = s[n - 1];
    e->Construct(action, Orvi::PenEvent::TOOLTYPE_ORVI, 0, 0, own.x, own.y, own.x, own.y, own.p, 0,
                 0);
    e->setSource(Orvi::PenEvent::SOURCE_ORVI);
    for (int i = 0; i + 1 < n; ++i) e->addBatch(0, s[i].x, s[i].y, s[i].p, 0, 0);
    return e;
}

// The baseline: the polyline through the points stroked by cairo in black (or from the source
// surface), optionally through a blurred mask of the pen's blur.
void CairoStroke(Page& page, const P* s, int n, double width, bool blur, double blurRadius = 0.3,
                 cairo_surface_t* source = nullptr) {
    cairo_t* cr = page.cr;
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, s[0].x, s[0].y);
    for (int i = 1; i < n; ++i) cairo_line_to(cr, s[i].x, s[i].y);
    if (!blur) {
        if (source)
            cairo_set_source_surface(cr, source, 0, 0);
        else
            cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_stroke(cr);
        return;
    }
    double x0, y0, x1, y1;
    cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
    const int pad = int(std::ceil(3 * Orvi::BlurSigma(blurRadius))), l = int(std::floor(x0)) - pad,
              t = int(std::floor(y0)) - pad;
    const int w = int(std::ceil(x1)) + pad - l, h = int(std::ceil(y1)) + pad - t;
    cairo_new_path(cr);
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* m = cairo_create(mask);
    cairo_set_line_width(m, width);
    cairo_set_line_cap(m, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(m, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(m, s[0].x - l, s[0].y - t);
    for (int i = 1; i < n; ++i) cairo_line_to(m, s[i].x - l, s[i].y - t);
    cairo_stroke(m);
    cairo_destroy(m);
    cairo_surface_flush(mask);
    Orvi::BlurMask(cairo_image_surface_get_data(mask), w, h, cairo_image_surface_get_stride(mask),
                   Orvi::BlurSigma(blurRadius));
    cairo_surface_mark_dirty(mask);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_mask_surface(cr, mask, l, t);
    cairo_surface_destroy(mask);
}

// The page lent to the magic pen as its spare bitmap, of another colour than the target's.
Page& SparePage() {
    static Page spare(0xFF3C7AB0u);
    return spare;
}

// The pen set up on the page; a pen given a spare gets the spare page.
template <class Renderer>
void SetUp(Renderer& pen, Page& page, float size, bool spare) {
    pen.Construct();
    pen.SetBitmap(&page.bitmap);
    pen.SetSize(size);
    if (spare) pen.SetBackgroundBitmap(&SparePage().bitmap);
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// One move event of `samples` samples at a time along a long stroke.
template <class Renderer>
void PenMove(benchmark::State& state, double blurRadius, bool spare = false) {
    const float size = float(state.range(0));
    const int samples = int(state.range(1));
    Page page;
    Renderer pen;
    SetUp(pen, page, size, spare);
    cairo_surface_t* source = spare ? SparePage().surface : nullptr;
    const std::vector<P> stroke = Handwriting(4000, 1);
    Orvi::RectF dirty{};
    auto down = Event(Orvi::PenEvent::ACTION_DOWN, &stroke[0], 1);
    pen.Draw(down.get(), &dirty);
    size_t at = 1;
    double penTime = 0, plain = 0, blurred = 0;
    int64_t events = 0;
    for (auto _ : state) {
        if (at + samples >= stroke.size()) {
            state.PauseTiming();
            auto up = Event(Orvi::PenEvent::ACTION_UP, &stroke[at - 1], 1);
            pen.Draw(up.get(), &dirty);
            pen.Draw(down.get(), &dirty);
            at = 1;
            state.ResumeTiming();
        }
        auto e = Event(Orvi::PenEvent::ACTION_MOVE, &stroke[at], samples);
        const auto t0 = Clock::now();
        pen.Draw(e.get(), &dirty);
        const auto t1 = Clock::now();
        CairoStroke(page, &stroke[at - 1], samples + 1, size, false, 0, source);
        const auto t2 = Clock::now();
        CairoStroke(page, &stroke[at - 1], samples + 1, size, true, blurRadius);
        const auto t3 = Clock::now();
        penTime += Seconds(t1 - t0);
        plain += Seconds(t2 - t1);
        blurred += Seconds(t3 - t2);
        at += samples;
        ++events;
    }
    state.counters["pen_us_per_event"] = penTime / events * 1e6;
    state.counters["pen_us_per_sample"] = penTime / events / samples * 1e6;
    state.counters["vs_cairo_stroke"] = penTime / plain;
    state.counters["vs_blurred_stroke"] = penTime / blurred;
}
void BM_InkMove(benchmark::State& state) {
    PenMove<Orvi::InkPenSkia>(state, 0.3);
}
void BM_PencilMove(benchmark::State& state) {
    PenMove<Orvi::PencilSkia>(state, 0.3);
}
void BM_ChineseBrushMove(benchmark::State& state) {
    PenMove<Orvi::ChineseBrushSkia>(state, 1.25);
}
void BM_BrushMove(benchmark::State& state) {
    PenMove<Orvi::BrushSkia>(state, 1.25);
}
void BM_MagicPenMove(benchmark::State& state) {
    PenMove<Orvi::MagicPenSkia>(state, 0, true);
}
BENCHMARK(BM_InkMove)
    ->ArgNames({"size", "samples"})
    ->Args({1, 1})
    ->Args({10, 1})
    ->Args({16, 1})
    ->Args({1, 8})
    ->Args({10, 8})
    ->Args({16, 8})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_PencilMove)
    ->ArgNames({"size", "samples"})
    ->Args({1, 1})
    ->Args({8, 1})
    ->Args({1, 8})
    ->Args({8, 8})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChineseBrushMove)
    ->ArgNames({"size", "samples"})
    ->Args({6, 1})
    ->Args({20, 1})
    ->Args({6, 8})
    ->Args({20, 8})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrushMove)
    ->ArgNames({"size", "samples"})
    ->Args({6, 1})
    ->Args({12, 1})
    ->Args({20, 1})
    ->Args({6, 8})
    ->Args({12, 8})
    ->Args({20, 8})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MagicPenMove)
    ->ArgNames({"size", "samples"})
    ->Args({6, 1})
    ->Args({25, 1})
    ->Args({30, 1})
    ->Args({6, 8})
    ->Args({25, 8})
    ->Args({30, 8})
    ->Unit(benchmark::kMicrosecond);

// 500 stored strokes of 200 points replayed, as the canvas replays a page.
template <class Renderer>
void PenRedraw(benchmark::State& state, double size, double blurRadius, bool spare = false) {
    Page page;
    Renderer pen;
    SetUp(pen, page, float(size), spare);
    cairo_surface_t* source = spare ? SparePage().surface : nullptr;
    std::vector<std::vector<P>> strokes;
    std::vector<std::unique_ptr<Orvi::PenEvent>> events;
    for (int i = 0; i < 500; ++i) {
        strokes.push_back(Handwriting(200, i));
        events.push_back(Event(Orvi::PenEvent::ACTION_UP, strokes.back().data(), 200));
    }
    double penTime = 0, plain = 0, blurred = 0;
    int64_t points = 0;
    for (auto _ : state) {
        Orvi::RectF scratch{};
        const auto t0 = Clock::now();
        for (auto& e : events) pen.RedrawPen(e.get(), &scratch);
        const auto t1 = Clock::now();
        for (auto& s : strokes) CairoStroke(page, s.data(), 200, size, false, 0, source);
        const auto t2 = Clock::now();
        for (auto& s : strokes) CairoStroke(page, s.data(), 200, size, true, blurRadius);
        const auto t3 = Clock::now();
        penTime += Seconds(t1 - t0);
        plain += Seconds(t2 - t1);
        blurred += Seconds(t3 - t2);
        points += 500 * 200;
    }
    state.counters["pen_points_per_s"] = points / penTime;
    state.counters["pen_us_per_point"] = penTime / points * 1e6;
    state.counters["vs_cairo_stroke"] = penTime / plain;
    state.counters["vs_blurred_stroke"] = penTime / blurred;
}
void BM_InkRedraw(benchmark::State& state) {
    PenRedraw<Orvi::InkPenSkia>(state, 10, 0.3);
}
void BM_PencilRedraw(benchmark::State& state) {
    PenRedraw<Orvi::PencilSkia>(state, 8, 0.3);
}
void BM_ChineseBrushRedraw(benchmark::State& state) {
    PenRedraw<Orvi::ChineseBrushSkia>(state, 12, 1.25);
}
void BM_BrushRedraw(benchmark::State& state) {
    PenRedraw<Orvi::BrushSkia>(state, 12, 1.25);
}
void BM_MagicPenRedraw(benchmark::State& state) {
    PenRedraw<Orvi::MagicPenSkia>(state, 20, 0, true);
}
BENCHMARK(BM_InkRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PencilRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChineseBrushRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrushRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MagicPenRedraw)->Unit(benchmark::kMillisecond);

}  // namespace
