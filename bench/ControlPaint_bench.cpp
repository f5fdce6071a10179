// Control paint: one OnDraw of a list control with the group off over 200 selected strokes of
// 100 points each (frames, handles and the strokes' highlights) into a 1920 x 1080 view, against
// cairo stroking the same 200 outlines once into a surface of that size, in the same iterations.
// The ratio shows what the control's drawing costs over the bare strokes; the goal is 2.5 at
// most.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "OrviControlBase/ControlHighlight.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviControlList.h"
#include "orvi/String.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kStrokes = 200, kPoints = 100;
constexpr float kPenSize = 4;
// The strokes and the outlines given to cairo are both built with this pen name, so the two sides
// describe the same lines.
constexpr const char* kPen = "com.velmora.mobile.sdk.pen.pen.preload.InkPen";

// The control's listener. Only the request for coordinates does any work: it reports a frame the
// size of the view, the same one the cairo outlines are built with, so both sides draw the strokes
// at the same place and scale.
class BenchHost : public Orvi::OrviControlBase::ActionEventListener {
public:
    void OnMenuSelected(Orvi::ObjectList*, int) override {}
    void OnClosed(Orvi::ObjectList*) override {}
    void OnObjectChanged(Orvi::ObjectList*) override {}
    void OnVisibleUpdated(Orvi::ObjectList*, bool) override {}
    void OnRectChanged(const Orvi::RectF*, const Orvi::ObjectBase*) override {}
    void OnRotationChanged(float, const Orvi::ObjectBase*) override {}
    void OnRequestCoordinateInfo(Orvi::OrviControlBase::CoordinateInfo* info) override {
        info->Reset();
        info->frame = {0, 0, kWidth, kHeight};
    }
    Orvi::Bitmap* OnRequestViewCapture() override { return nullptr; }
    void OnRequestScroll(float, float) override {}
};

// Creates the application on the first call and returns the same one afterwards; it is never
// deleted. QApplication keeps a reference to argc and the argv pointer, so these are static and
// outlive the call.
QApplication& App() {
    static int argc = 1;
    static char name[] = "ControlPaint_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // Qt picks its platform plugin while the application is constructed, so the variable has
        // to be set first. A value already in the environment is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// 200 wandering strokes of 100 points over the view, made the same way every run.
std::vector<std::vector<Orvi::PointF>> StrokePoints() {
    // The fixed seed makes the engine repeat its sequence, so runs can be compared with one
    // another.
    std::mt19937 random(70);
    std::uniform_real_distribution<float> start(100, 1800), turn(-0.6f, 0.6f);
    std::vector<std::vector<Orvi::PointF>> strokes(kStrokes);
    for (auto& points : strokes) {
        // A start from 100 to 1800 is scaled by 1080 / 1920 for y, giving about 56 to 1012, so
        // strokes begin inside the view. The product is a float before the division, so nothing is
        // truncated. The first heading lies within 3 radians either way.
        float x = start(random), y = start(random) * kHeight / kWidth, heading = turn(random) * 5;
        for (int i = 0; i < kPoints; ++i) {
            points.push_back({x, y});
            heading += turn(random);
            // Each step is 3 units long, so the 99 steps between 100 points cover at most 297
            // units. The clamp keeps x within 0 to 1919 and y within 0 to 1079; a stroke that
            // reaches an edge slides along it.
            x = std::fmin(std::fmax(x + 3 * std::cos(heading), 0.0f), kWidth - 1.0f);
            y = std::fmin(std::fmax(y + 3 * std::sin(heading), 0.0f), kHeight - 1.0f);
        }
    }
    return strokes;
}

void BM_ListControlPaint(benchmark::State& state) {
    App();
    Orvi::String pen;
    pen.Construct(kPen);
    const auto points = StrokePoints();
    // Held through the object registry, as a page holds them; the last holder deletes them.
    std::vector<Orvi::ObjectStroke*> strokes;
    Orvi::ObjectList list;
    list.Construct();
    // One pressure and one time per point, shared by all strokes; both arrays must hold at least
    // the kPoints entries that Construct is told to expect.
    std::vector<float> pressures(kPoints, 1.0f);
    std::vector<int32_t> times(kPoints, 0);
    for (const auto& p : points) {
        auto* stroke = new Orvi::ObjectStroke();
        stroke->Construct(&pen, p.data(), pressures.data(), times.data(), kPoints);
        stroke->BindInstance();
        stroke->SetCurveEnabled(true);
        // The same width goes to BuildOutline and to cairo's line width, which keeps the two
        // drawings comparable.
        stroke->SetPenSize(kPenSize);
        list.Add(stroke);
        strokes.push_back(stroke);
    }

    // The window and the host are declared outside the inner block so that they outlive the
    // control, which is handed pointers to both.
    QWidget window;
    window.resize(kWidth, kHeight);
    BenchHost host;
    {
        Orvi::OrviControlList control(nullptr);
        control.Construct();
        control.SetListener(&host);
        control.SetParentWnd(&window);
        control.SetGroup(false);
        control.SetControlObject(&list);
        // This format has the same pixel layout as cairo's ARGB32, so neither side gains from a
        // cheaper one.
        QImage view(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        view.fill(Qt::white);
        QPainter painter(&view);
        control.OnDraw(&painter);  // the first paint forms the list and shows nothing else

        // The same outlines, stroked once by cairo.
        Orvi::ControlCoordinateInfo info;
        info.frame = {0, 0, kWidth, kHeight};
        // Outlines are built once, before the clock starts, so cairo's time holds only path calls
        // and stroking.
        std::vector<Orvi::ControlHighlight::Outline> outlines(kStrokes);
        for (int i = 0; i < kStrokes; ++i)
            Orvi::ControlHighlight::BuildOutline(&pen, points[i].data(), kPoints, kPenSize, true,
                                                 info, &outlines[i]);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        cairo_t* cr = cairo_create(surface);
        cairo_set_line_width(cr, kPenSize);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_source_rgb(cr, 0.02, 0.55, 1.0);

        Clock::duration paintTime{}, strokeTime{};
        for (auto _ : state) {
            // Three clock readings split an iteration: a to b is the control's paint, b to c is
            // cairo's work. A change in machine load therefore tends to touch both sums.
            const auto a = Clock::now();
            control.OnDraw(&painter);
            const auto b = Clock::now();
            for (const auto& o : outlines) {
                cairo_new_path(cr);
                // The current point, kept by hand because a quadratic segment can only be
                // converted when its start is known. Each branch has to update it.
                double cx = 0, cy = 0;
                for (const auto& s : o.segments) {
                    using Seg = Orvi::ControlHighlight::Segment;
                    if (s.kind == Seg::MOVE) {
                        cairo_move_to(cr, s.p[0].x, s.p[0].y);
                        cx = s.p[0].x, cy = s.p[0].y;
                    } else if (s.kind == Seg::LINE) {
                        cairo_line_to(cr, s.p[0].x, s.p[0].y);
                        cx = s.p[0].x, cy = s.p[0].y;
                    } else if (s.kind == Seg::QUAD) {
                        // Cairo has only cubic curves, so the quadratic is raised to an equal
                        // cubic: each control point lies two thirds of the way from an end to the
                        // quadratic's control. From (0,0) through control (3,3) to (6,0), the
                        // controls become (2,2) and (4,2).
                        const double qx = s.p[0].x, qy = s.p[0].y, ex = s.p[1].x, ey = s.p[1].y;
                        cairo_curve_to(cr, cx + 2.0 / 3 * (qx - cx), cy + 2.0 / 3 * (qy - cy),
                                       ex + 2.0 / 3 * (qx - ex), ey + 2.0 / 3 * (qy - ey), ex, ey);
                        cx = ex, cy = ey;
                    } else {
                        // Any remaining kind is taken as a cubic: two control points, then the end
                        // point.
                        cairo_curve_to(cr, s.p[0].x, s.p[0].y, s.p[1].x, s.p[1].y, s.p[2].x,
                                       s.p[2].y);
                        cx = s.p[2].x, cy = s.p[2].y;
                    }
                }
                // Each outline is stroked by itself, as separate strokes would be; cairo_stroke
                // also clears the path but keeps the width, joins, caps and colour set above.
                cairo_stroke(cr);
            }
            // Flushing before the clock is read counts any pending drawing in cairo's time, and is
            // required before the surface's pixels are accessed directly.
            cairo_surface_flush(surface);
            const auto c = Clock::now();
            paintTime += b - a;
            strokeTime += c - b;
            benchmark::DoNotOptimize(view.constBits());
            benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        }
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        painter.end();

        // The sums become means per iteration. With 500 ms of painting and 250 ms of stroking over
        // 10 iterations, the counters read 50, 25 and a ratio of 2. A zero stroke time reports 0
        // instead of dividing by it.
        const double p = std::chrono::duration<double, std::milli>(paintTime).count();
        const double q = std::chrono::duration<double, std::milli>(strokeTime).count();
        const double n = static_cast<double>(state.iterations());
        state.counters["paint_ms"] = p / n;
        state.counters["strokes_ms"] = q / n;
        state.counters["ratio"] = q > 0 ? p / q : 0;
    }
    // Pairs with the BindInstance of each stroke, and runs after the inner block has destroyed the
    // control that was given the list.
    for (Orvi::ObjectStroke* stroke : strokes) stroke->ReleaseInstance();
}
BENCHMARK(BM_ListControlPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
