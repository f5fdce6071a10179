// Pen preview: OnPaint of the ink pen's sample (404 x 51, size 20) into a painter, against the
// same six events drawn by the bare pen into the same drawing bitmap, in the same iterations.
// The ratio shows what the preview adds to the pen's own work (clearing its bitmap, making the
// events, painting the result); the goal is 1.5 at most.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdint>
#include <memory>

#include "orvi/Bitmap.h"
#include "orvi/List.h"
#include "orvi/MotionEvent.h"
#include "orvi/OrviPenInterface.h"
#include "orvi/OrviPenPluginManager.h"
#include "orvi/OrviPenPreview.h"
#include "orvi/OrviPluginManager.h"
#include "orvi/String.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 404, kHeight = 51;
constexpr float kSize = 20;
// The sample's points as the preview lays them out over 404 x 51 (x cut to whole pixels, y
// raised by a quarter of the size), with their pressures.
constexpr float kXs[6] = {50, 126, 202, 277, 353, 361};
constexpr float kY = 20;
constexpr float kPressures[6] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.2f};

// The six events straight to the pen.
void BarePen(Orvi::OrviPenInterface* pen, Orvi::RectF* update) {
    const int64_t t0 = Orvi::MotionEvent::GetCurrentEventTime();
    for (int i = 0; i < 6; ++i) {
        const int action = i == 0 ? 0 : (i == 5 ? 1 : 2);
        Orvi::MotionEvent* e = Orvi::MotionEvent::Obtain(action, kXs[i], kY, i == 0 ? 0 : 1, t0,
                                                         i == 0 ? t0 : t0 + (6 - i) * 5);
        e->SetHistoricalPoint(2, 0, kXs[i], kY, kPressures[i]);
        pen->draw(e, update);
        Orvi::MotionEvent::Release(e);
    }
}

void BM_InkPenPreview(benchmark::State& state) {
    Orvi::OrviPluginManager plugins;
    Orvi::OrviPenPluginManager list;
    if (!plugins.Construct() || !list.Construct(&plugins)) {
        state.SkipWithError("no plug-in list");
        return;
    }
    Orvi::String ink;
    ink.Construct("InkPen");
    list.LoadPenPlugin(&ink);
    const int index = list.GetPenPluginIndexByPenName(&ink);
    auto* entry =
        index < 0 ? nullptr
                  : static_cast<Orvi::OrviPenPluginInfo*>(list.GetPenPluginInfoList()->Get(index));
    Orvi::OrviPenInterface* pen = entry ? entry->GetPenPluginObject() : nullptr;
    if (!pen) {
        state.SkipWithError("the ink pen module did not load (build OrviInkPen)");
        return;
    }

    Orvi::OrviPenPreview preview;
    preview.Construct();
    preview.SetRect(0, 0, kWidth, kHeight);
    preview.OnSize(0, kWidth, kHeight);
    preview.SetPenType(&ink);
    preview.SetPenPlugin(&list);
    preview.SetStrokeSize(kSize);
    preview.SetStrokeColor(static_cast<int>(0xFF1E50B4u));
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter painter(&target);
    preview.OnPaint(&painter);  // makes the entry's drawing bitmap

    Orvi::RectF update{};
    Clock::duration previewTime{}, bareTime{};
    for (auto _ : state) {
        const auto a = Clock::now();
        preview.OnPaint(&painter);
        const auto b = Clock::now();
        BarePen(pen, &update);
        const auto c = Clock::now();
        previewTime += b - a;
        bareTime += c - b;
        benchmark::DoNotOptimize(target.constBits());
    }
    const double p = std::chrono::duration<double, std::micro>(previewTime).count();
    const double q = std::chrono::duration<double, std::micro>(bareTime).count();
    const double n = static_cast<double>(state.iterations());
    state.counters["preview_us"] = p / n;
    state.counters["bare_pen_us"] = q / n;
    state.counters["ratio"] = q > 0 ? p / q : 0;
}
BENCHMARK(BM_InkPenPreview)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
