// Opening a page a writer has filled: a 1080 x 1920 page of 200 ink strokes of 200 points (size
// 4), shown in a canvas view of that size, set and painted, in one process with a baseline doing
// the same work plainly:
// - BM_PageOpenDrawn: the page has no screen cache, so every stroke is drawn by the ink pen;
//   against cairo stroking the same 200 polylines at the same width onto a page-size surface
//   (the goal: at most 1.5 times, and under 50 ms);
// - BM_PageOpenCached: the page shown from its screen cache; against a memcpy of the frame (the
//   goal: at most 6 times, and under 8 ms);
// both for the page on one layer and on two (half of the strokes on each);
// - BM_Thumbnail: a quarter-size picture of the page from its objects (the page capture, no
//   cache); against cairo stroking the same polylines onto a page-size surface and scaling it
//   to the same size (the goal: at most 1.5 times).
// Reported per row: open_ms (setting the page), paint_ms (the window's paint after it),
// total_ms, baseline_ms and ratio (total against the baseline); for the opens also the fastest
// and the median open and paint of one iteration (total_min_ms, total_median_ms), which a busy
// machine moves less than the mean.
//
// The benchmark links the shipped libraries, as the program does; the view and the capture load
// the ink pen module from the build's lib/ folder beside bin/ (build OrviInkPen).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "orvi/Bitmap.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviCapturePage.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kWidth = 1080, kHeight = 1920;
constexpr int kStrokes = 200, kPoints = 200;
constexpr float kPenSize = 4;
constexpr uint32_t kInk = 0xFF1E50B4u;
constexpr const char* kInkPen = "com.velmora.mobile.sdk.pen.pen.preload.InkPen";
constexpr float kThumbnailRatio = 0.25f;

QApplication& App() {
    static int argc = 1;
    static char name[] = "PageOpen_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The i-th point of stroke s: a wave on a row of its own, across most of the page's width.
void StrokePoint(int s, int i, float* x, float* y) {
    *x = 100.0f + std::fmod(float(i) * 4.0f + float(s % 7) * 37.0f, 880.0f);
    *y = 80.0f + float(s % 40) * 44.0f + 16.0f * std::sin(float(i) / 10.0f + float(s));
}

bool AppendStrokes(Orvi::PageDoc* page, int from, int to) {
    Orvi::String pen;
    if (!pen.Construct(kInkPen)) return false;
    std::vector<Orvi::PointF> points(kPoints);
    std::vector<float> pressures(kPoints, 1.0f);
    std::vector<int32_t> times(kPoints);
    for (int s = from; s < to; ++s) {
        for (int i = 0; i < kPoints; ++i) {
            StrokePoint(s, i, &points[i].x, &points[i].y);
            times[i] = i * 4;
        }
        auto* stroke = new Orvi::ObjectStroke;
        if (!stroke->Construct(&pen, points.data(), pressures.data(), times.data(), kPoints) ||
            !stroke->SetPenSize(kPenSize) || !stroke->SetColor(kInk) ||
            !page->AppendObject(stroke)) {
            delete stroke;
            return false;
        }
    }
    return true;
}

// The pages of the run, in a note kept to the end of the process: the ink page on one layer,
// the same strokes on two layers, and a blank page the view shows between iterations.
struct Pages {
    Orvi::PageDoc* oneLayer = nullptr;
    Orvi::PageDoc* twoLayers = nullptr;
    Orvi::PageDoc* blank = nullptr;
};

// The run's folder (the note and the SDK's cache), removed when the process ends.
struct RunFolder {
    std::string path = "/tmp/PageOpen_bench-XXXXXX";
    bool made = mkdtemp(path.data()) != nullptr;
    RunFolder() = default;
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    ~RunFolder() {
        std::error_code error;
        if (made) fs::remove_all(path, error);
    }
};

const Pages& RunPages() {
    static const RunFolder folder;
    static const Pages pages = [] {
        Pages p;
        if (!folder.made) return p;
        const std::string& dir = folder.path;
        Orvi::System::SetSDKCacheDirectoryPath(dir.c_str());
        const std::string app = dir + "/app";
        Orvi::String path;
        if (mkdir(app.c_str(), 0700) != 0 || !path.Construct(app.c_str())) return p;
        auto* note = new Orvi::NoteDoc;  // kept for the run
        if (!note->Construct(&path, kWidth, kHeight)) return p;
        Orvi::PageDoc* one = note->AppendPage(kWidth, kHeight);
        Orvi::PageDoc* two = note->AppendPage(kWidth, kHeight);
        Orvi::PageDoc* blank = note->AppendPage(kWidth, kHeight);
        if (!one || !two || !blank || !AppendStrokes(one, 0, kStrokes)) return p;
        const int first = two->GetLayerIdByIndex(0);
        if (!AppendStrokes(two, 0, kStrokes / 2) || !two->AppendLayer(first + 1) ||
            !two->SetCurrentLayer(first + 1) || !AppendStrokes(two, kStrokes / 2, kStrokes) ||
            !two->SetCurrentLayer(first))
            return p;
        p = {one, two, blank};
        return p;
    }();
    return pages;
}

// Removes the page's screen cache files, so that it is drawn from its objects.
void RemoveCache(Orvi::PageDoc* page) {
    Orvi::String dir;
    if (!dir.Construct() || !page->GetInternalDirectory(&dir) || !page->GetId()) return;
    std::string root, id;
    Orvi::ToUtf8(&dir, root);
    Orvi::ToUtf8(page->GetId(), id);
    const std::string folder = root + "/canvas/" + id;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file(error)) fs::remove(entry.path(), error);
}

// Cairo stroking the page's polylines onto a white page-size surface.
class PlainStrokes {
public:
    PlainStrokes()
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight)),
          m_cr(cairo_create(m_surface)) {}
    ~PlainStrokes() {
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
    }
    PlainStrokes(const PlainStrokes&) = delete;
    PlainStrokes& operator=(const PlainStrokes&) = delete;

    cairo_surface_t* Draw() {
        cairo_set_source_rgb(m_cr, 1, 1, 1);
        cairo_paint(m_cr);
        cairo_set_source_rgba(m_cr, 0x1E / 255.0, 0x50 / 255.0, 0xB4 / 255.0, 1.0);
        cairo_set_line_width(m_cr, kPenSize);
        cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND);
        for (int s = 0; s < kStrokes; ++s) {
            float x = 0, y = 0;
            for (int i = 0; i < kPoints; ++i) {
                StrokePoint(s, i, &x, &y);
                if (i == 0)
                    cairo_move_to(m_cr, x, y);
                else
                    cairo_line_to(m_cr, x, y);
            }
            cairo_stroke(m_cr);
        }
        cairo_surface_flush(m_surface);
        return m_surface;
    }

private:
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
};

// The view of the run's size, shown, with the blank page.
struct ShownView {
    QWidget parent;
    Orvi::OrviView view;
    bool ok = false;
    ShownView() {
        parent.resize(kWidth, kHeight);
        ok = view.Construct() && view.Create(&parent, QRect(0, 0, kWidth, kHeight)) &&
             view.SetPageDoc(RunPages().blank, true);
        parent.show();
        QCoreApplication::processEvents();
    }
    ~ShownView() { view.Close(); }
};

void ReportOpen(benchmark::State& state, Clock::duration open, Clock::duration paint,
                Clock::duration baseline, std::vector<double> totals) {
    const double n = double(state.iterations());
    state.counters["open_ms"] = Ms(open) / n;
    state.counters["paint_ms"] = Ms(paint) / n;
    state.counters["total_ms"] = Ms(open + paint) / n;
    state.counters["baseline_ms"] = Ms(baseline) / n;
    state.counters["ratio"] = baseline.count() > 0 ? Ms(open + paint) / Ms(baseline) : 0;
    if (totals.empty()) return;
    std::sort(totals.begin(), totals.end());
    state.counters["total_min_ms"] = totals.front();
    state.counters["total_median_ms"] = totals[totals.size() / 2];
}

void PageOpen(benchmark::State& state, bool cached) {
    App();
    const Pages& pages = RunPages();
    Orvi::PageDoc* page = state.range(0) == 2 ? pages.twoLayers : pages.oneLayer;
    if (!page) {
        state.SkipWithError("no pages");
        return;
    }
    ShownView shown;
    if (!shown.ok) {
        state.SkipWithError("no view");
        return;
    }
    // Shown once, so that its cache is written (or to warm the pen), then left.
    shown.view.SetPageDoc(page, true);
    shown.view.SetPageDoc(pages.blank, true);
    PlainStrokes plain;
    std::vector<uint8_t> frameFrom(size_t(kWidth) * kHeight * 4, 0x5A), frameTo(frameFrom.size());
    Clock::duration open{}, paint{}, baseline{};
    std::vector<double> totals;
    for (auto _ : state) {
        state.PauseTiming();
        // Binding the blank page waited for the store of the page's caches, if any.
        if (!cached) RemoveCache(page);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        shown.view.SetPageDoc(page, true);
        const auto t1 = Clock::now();
        shown.view.repaint();
        QCoreApplication::processEvents();
        const auto t2 = Clock::now();
        if (cached) {
            std::memcpy(frameTo.data(), frameFrom.data(), frameTo.size());
            benchmark::DoNotOptimize(frameTo.data());
        } else {
            benchmark::DoNotOptimize(plain.Draw());
        }
        const auto t3 = Clock::now();
        open += t1 - t0;
        paint += t2 - t1;
        baseline += t3 - t2;
        totals.push_back(Ms(t2 - t0));
        state.PauseTiming();
        shown.view.SetPageDoc(pages.blank, true);
        state.ResumeTiming();
    }
    ReportOpen(state, open, paint, baseline, std::move(totals));
}

void BM_PageOpenDrawn(benchmark::State& state) {
    PageOpen(state, false);
}
void BM_PageOpenCached(benchmark::State& state) {
    PageOpen(state, true);
}
BENCHMARK(BM_PageOpenDrawn)
    ->ArgNames({"layers"})
    ->Arg(1)
    ->Arg(2)
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageOpenCached)
    ->ArgNames({"layers"})
    ->Arg(1)
    ->Arg(2)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

void BM_Thumbnail(benchmark::State& state) {
    App();
    Orvi::PageDoc* page = RunPages().oneLayer;
    Orvi::OrviCapturePage capture;
    if (!page || !capture.Construct()) {
        state.SkipWithError("no page or capture");
        return;
    }
    PlainStrokes plain;
    const int tw = int(kWidth * kThumbnailRatio), th = int(kHeight * kThumbnailRatio);
    cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
    cairo_t* cr = cairo_create(small);
    Clock::duration captured{}, baseline{};
    for (auto _ : state) {
        state.PauseTiming();
        capture.SetPageDoc(nullptr);
        RemoveCache(page);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        capture.SetPageDoc(page);
        Orvi::Bitmap* picture = capture.CapturePage(kThumbnailRatio);
        const auto t1 = Clock::now();
        if (!picture) {
            state.SkipWithError("no picture");
            break;
        }
        capture.DestroyBitmap(picture);
        const auto t2 = Clock::now();
        cairo_surface_t* whole = plain.Draw();
        cairo_save(cr);
        cairo_scale(cr, kThumbnailRatio, kThumbnailRatio);
        cairo_set_source_surface(cr, whole, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_flush(small);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(small));
        const auto t3 = Clock::now();
        captured += t1 - t0;
        baseline += t3 - t2;
    }
    capture.SetPageDoc(nullptr);
    cairo_destroy(cr);
    cairo_surface_destroy(small);
    const double n = double(state.iterations());
    state.counters["capture_ms"] = Ms(captured) / n;
    state.counters["baseline_ms"] = Ms(baseline) / n;
    state.counters["ratio"] = baseline.count() > 0 ? Ms(captured) / Ms(baseline) : 0;
}
BENCHMARK(BM_Thumbnail)->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace
