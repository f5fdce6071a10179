// View paint: one stroke update of 64 x 64 pixels on a two-layer 1080 x 1920 page shown at ratio
// 1 in a canvas view of that size (the view composes the rectangle of both layers, the stroke
// bitmap and the overlays into its back buffer), against two plain QPainter drawImage calls of
// the same rectangle (the layers copied and nothing else), and a full composition of the view
// (every 16th iteration) against two plain QPainter drawImage calls of the whole frame, in the
// same iterations. The goal is a stroke update at most 3 times the plain copies; full_ratio
// compares the full composition with the full-frame copies.
// BM_ComposeZoom2: the same two layers shown at zoom 2, the whole frame composed afresh after a
// pan, by turns with a memcpy of the frame in the same iterations; min/median/max of both and
// the ratio of the medians. The goal is at most 3 times the memcpy.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BitmapImage/BitmapImage.h"
#include "OrviView/OrviViewImpl.h"
#include "kavel_test/RunNote.h"
#include "orvi/Canvas.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1080, kHeight = 1920;
constexpr int kSide = 64;

QApplication& App() {
    static int argc = 1;
    static char name[] = "ViewPaint_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Fills the layer bitmap with a pattern: the first opaque, the second mostly clear with
// translucent bands, as a page background under ink.
void FillLayer(Orvi::OrviViewImpl& body, size_t layer) {
    Orvi::Canvas::FrameLock lock(*body.canvas());
    Orvi::Bitmap* bitmap = body.layerBitmaps()[layer].get();
    uint8_t* pixels = bitmap->Lock();
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(pixels + size_t(y) * bitmap->GetRowBytes());
        for (int x = 0; x < kWidth; ++x) {
            if (layer == 0)
                row[x] =
                    0xFF000000u | uint32_t((x * 7) & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | 0x80;
            else
                row[x] = ((x / 16 + y / 16) % 3 == 0) ? 0x80200040u : 0;
        }
    }
    bitmap->Unlock();
}

void BM_StrokeUpdate(benchmark::State& state) {
    App();
    Orvi::PageDoc* page =
        kavel_test::RunScratchPage("/tmp/ViewPaint_bench-XXXXXX", kWidth, kHeight);
    if (!page || !page->AppendLayer(page->GetLayerIdByIndex(0) + 100)) {
        state.SkipWithError("no page");
        return;
    }
    QWidget parent;
    parent.resize(kWidth, kHeight);
    Orvi::OrviView view;
    if (!view.Construct() || !view.Create(&parent, QRect(0, 0, kWidth, kHeight)) ||
        !view.SetPageDoc(page, true) || view.Body()->layerBitmaps().size() != 2) {
        state.SkipWithError("no view");
        return;
    }
    Orvi::OrviViewImpl& body = *view.Body();
    FillLayer(body, 0);
    FillLayer(body, 1);
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    const QImage first = Orvi::WrapBitmap(body.layerBitmaps()[0].get());
    const QImage second = Orvi::WrapBitmap(body.layerBitmaps()[1].get());

    QImage fullTarget(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    fullTarget.fill(Qt::transparent);
    Clock::duration updateTime{}, plainTime{}, fullTime{}, fullPlainTime{};
    int step = 0;
    for (auto _ : state) {
        // The stroke walks over the page, one rectangle a step.
        const int x = (step * 37) % (kWidth - kSide);
        const int y = (step * 53) % (kHeight - kSide);
        ++step;
        Orvi::RectF dirty{float(x), float(y), float(x + kSide), float(y + kSide)};
        const auto t0 = Clock::now();
        body.onUpdateCanvas(&dirty, false);
        const auto t1 = Clock::now();
        {
            QPainter painter(&target);
            const QRect r(x, y, kSide, kSide);
            painter.drawImage(r, first, r);
            painter.drawImage(r, second, r);
        }
        const auto t2 = Clock::now();
        const bool full = step % 16 == 0;
        // The whole frame composed: a whole update of the layers alone leaves that to the
        // back buffer's first reader, here at once.
        if (full) {
            body.ScreenUpdate(nullptr, true);
            benchmark::DoNotOptimize(body.backBuffer().constBits());
        }
        const auto t3 = Clock::now();
        if (full) {
            QPainter painter(&fullTarget);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(0, 0, first);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.drawImage(0, 0, second);
        }
        const auto t4 = Clock::now();
        updateTime += t1 - t0;
        plainTime += t2 - t1;
        fullTime += t3 - t2;
        fullPlainTime += t4 - t3;
        benchmark::DoNotOptimize(body.backBuffer().constBits());
        benchmark::DoNotOptimize(target.constBits());
        benchmark::DoNotOptimize(fullTarget.constBits());
    }
    const double n = double(state.iterations());
    const double update = std::chrono::duration<double, std::micro>(updateTime).count() / n;
    const double plain = std::chrono::duration<double, std::micro>(plainTime).count() / n;
    const double full = std::chrono::duration<double, std::micro>(fullTime).count() / (n / 16);
    const double fullPlain =
        std::chrono::duration<double, std::micro>(fullPlainTime).count() / (n / 16);
    state.counters["update_us"] = update;
    state.counters["plain_us"] = plain;
    state.counters["full_us"] = full;
    state.counters["ratio"] = plain > 0 ? update / plain : 0;
    state.counters["full_plain_us"] = fullPlain;
    state.counters["full_ratio"] = fullPlain > 0 ? full / fullPlain : 0;
    view.Close();
}

BENCHMARK(BM_StrokeUpdate)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The fastest, the median and the slowest of the times (in ms) into the counters name_min_ms...
void ReportSpread(benchmark::State& state, const char* name, std::vector<double> times) {
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    const std::string key(name);
    state.counters[key + "_min_ms"] = times.front();
    state.counters[key + "_median_ms"] = times[times.size() / 2];
    state.counters[key + "_max_ms"] = times.back();
}

void BM_ComposeZoom2(benchmark::State& state) {
    App();
    Orvi::PageDoc* page =
        kavel_test::RunScratchPage("/tmp/ViewPaint_bench-XXXXXX", kWidth, kHeight);
    if (!page || !page->AppendLayer(page->GetLayerIdByIndex(0) + 100)) {
        state.SkipWithError("no page");
        return;
    }
    QWidget parent;
    parent.resize(kWidth, kHeight);
    Orvi::OrviView view;
    if (!view.Construct() || !view.Create(&parent, QRect(0, 0, kWidth, kHeight)) ||
        !view.SetPageDoc(page, true) || view.Body()->layerBitmaps().size() != 2) {
        state.SkipWithError("no view");
        return;
    }
    Orvi::OrviViewImpl& body = *view.Body();
    FillLayer(body, 0);
    FillLayer(body, 1);
    Orvi::Canvas& canvas = *body.canvas();
    canvas.SetZoom(0, 0, 2.0f);
    if (canvas.GetZoomRatio() != 2.0f) {
        state.SkipWithError("no zoom 2");
        return;
    }
    std::vector<uint8_t> from(size_t(kWidth) * kHeight * 4, 0x5A), to(from.size());
    std::vector<double> composeMs, copyMs;
    int step = 0;
    for (auto _ : state) {
        // A pan of one pixel either way: the frame is composed afresh from the layers.
        canvas.SetPan(float(step % 2), 0, false);
        ++step;
        const auto t0 = Clock::now();
        const bool composed = canvas.UpdateAllScreenFrameBuffer();
        const auto t1 = Clock::now();
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        if (!composed) {
            state.SkipWithError("not composed");
            break;
        }
        composeMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        copyMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    ReportSpread(state, "compose", composeMs);
    ReportSpread(state, "memcpy", copyMs);
    if (!composeMs.empty() && state.counters["memcpy_median_ms"] > 0)
        state.counters["ratio"] =
            state.counters["compose_median_ms"] / state.counters["memcpy_median_ms"];
    view.Close();
}

BENCHMARK(BM_ComposeZoom2)->Unit(benchmark::kMillisecond)->Iterations(40)->Repetitions(5);

}  // namespace
