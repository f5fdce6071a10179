// Editor grid: the page grid of a 1080 x 1920 page at zoom 1 with lines every 36 units drawn into
// the canvas's back buffer after a paint, against a plain loop setting the same pixels of the
// same QImage, in the same iterations; the goal is a ratio of 1.5 at most. Then a paint of a
// 64 x 64 dirty rectangle against a full one: the goal is 5 % at most.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdint>
#include <memory>

#include "Note/NoteEditViewListeners.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr int kGrid = 36;

QGuiApplication& App() {
    static std::unique_ptr<QGuiApplication> app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "EditorGrid_bench";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
    return *app;
}

EditorGridGeometry Page() {
    EditorGridGeometry g;
    g.zoom = 1;
    g.pageWidth = kWidth;
    g.pageHeight = kHeight;
    return g;
}

// What a user would write: every lattice point on a line, its 2 x 2 block set directly.
void PlainGrid(QImage& image) {
    const int w = image.width();
    const int h = image.height();
    for (int y = 0, r = 0; y < h; y += 18, r += 18) {
        auto* line0 = reinterpret_cast<uint32_t*>(image.scanLine(y));
        auto* line1 = y + 1 < h ? reinterpret_cast<uint32_t*>(image.scanLine(y + 1)) : nullptr;
        for (int x = 0, c = 0; x <= w; x += 18, c += 18) {
            if (r % kGrid != 0 && c % kGrid != 0) continue;
            for (int dx = 0; dx < 2 && x + dx < w; ++dx) {
                line0[x + dx] = kEditorGridColour;
                if (line1 != nullptr) line1[x + dx] = kEditorGridColour;
            }
        }
    }
}

void BM_GridAgainstPlainLoop(benchmark::State& state) {
    App();
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xFFFFFFFFu);
    QImage plain = image;
    QPainter painter(&image);
    const EditorGridGeometry page = Page();
    Clock::duration gridTime{}, plainTime{};
    for (auto _ : state) {
        const auto a = Clock::now();
        DrawEditorGridDots(painter, kGrid, page, nullptr);
        const auto b = Clock::now();
        PlainGrid(plain);
        const auto c = Clock::now();
        gridTime += b - a;
        plainTime += c - b;
        benchmark::DoNotOptimize(image.constBits());
        benchmark::DoNotOptimize(plain.constBits());
    }
    painter.end();
    if (image != plain) state.SkipWithError("the grid and the plain loop set different pixels");
    const double p = std::chrono::duration<double, std::micro>(gridTime).count();
    const double q = std::chrono::duration<double, std::micro>(plainTime).count();
    const double n = static_cast<double>(state.iterations());
    state.counters["grid_us"] = p / n;
    state.counters["plain_us"] = q / n;
    state.counters["ratio"] = q > 0 ? p / q : 0;
}
BENCHMARK(BM_GridAgainstPlainLoop)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_DirtyAgainstFullPaint(benchmark::State& state) {
    App();
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xFFFFFFFFu);
    QPainter painter(&image);
    const EditorGridGeometry page = Page();
    const QRect dirty(500, 900, 64, 64);
    Clock::duration dirtyTime{}, fullTime{};
    for (auto _ : state) {
        const auto a = Clock::now();
        DrawEditorGridDots(painter, kGrid, page, &dirty);
        const auto b = Clock::now();
        DrawEditorGridDots(painter, kGrid, page, nullptr);
        const auto c = Clock::now();
        dirtyTime += b - a;
        fullTime += c - b;
        benchmark::DoNotOptimize(image.constBits());
    }
    const double p = std::chrono::duration<double, std::micro>(dirtyTime).count();
    const double q = std::chrono::duration<double, std::micro>(fullTime).count();
    const double n = static_cast<double>(state.iterations());
    state.counters["dirty_us"] = p / n;
    state.counters["full_us"] = q / n;
    state.counters["ratio"] = q > 0 ? p / q : 0;
}
BENCHMARK(BM_DirtyAgainstFullPaint)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace
