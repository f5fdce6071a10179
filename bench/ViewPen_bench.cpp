// Tablet streams through the canvas view: QTabletEvents sent in real time at 240 Hz and 480 Hz to
// a 1080 x 1920 view showing a page, drawn with the ink pen at sizes 1 to 16, a brisk hand (3
// pixels a sample at 240 Hz) and a slow one (0.25 pixels a sample), the window painted whenever
// the event loop gets to it between samples. Each iteration is one stroke of 200 samples.
//
// Reported per row:
// - stored: the points of the stroke the page keeps, of the 200 samples sent (the goal: all);
// - painted_p99_ms: from a sample's arrival to the end of the first window paint after the view
//   handed it to the canvas (the goal: at most 4 ms);
// - inked_p99_ms: from a sample's arrival to the end of the first window paint that shows ink
//   at the sample's position (the goal: within a 16 ms frame);
// - baseline_inked_p99_ms: the same stream drawn by a plain widget that strokes each segment
//   with QPainter on arrival and repaints, in the same process: what a frame costs here.
//
// The benchmark links the shipped libraries, as the program does; the view loads the ink pen
// module from the build's lib/ folder beside bin/ (build OrviInkPen).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "OrviView/OrviViewImpl.h"
#include "kavel_test/RunNote.h"
#include "orvi/Canvas.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1080, kHeight = 1920;
constexpr int kSamples = 200;

QApplication& App() {
    static int argc = 1;
    static char name[] = "ViewPen_bench";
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

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(std::ceil(p * double(v.size())) - 1));
    return v[i];
}

// The i-th sample of stroke s: rightwards along a gentle wave, each stroke on a row of its own.
QPointF SamplePoint(int s, int i, double step) {
    const double x = 60 + i * step;
    const double y = 120 + (s % 24) * 72 + 20 * std::sin(i * step / 40.0);
    return {x, y};
}

void SendPen(QWidget& view, QEvent::Type type, QPointF at, double pressure,
             Qt::MouseButtons buttons, quint64 timestamp) {
    const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent event(type, QPointingDevice::primaryPointingDevice(), at, view.mapToGlobal(at),
                       pressure, 0, 0, 0, 0, 0, Qt::NoModifier, button, buttons);
    event.setTimestamp(timestamp);
    QCoreApplication::sendEvent(&view, &event);
}

// Whether the picture differs from the one before the stroke within a pixel of the point.
bool InkedAt(const QImage& now, const QImage& before, QPointF p) {
    const int cx = int(p.x()), cy = int(p.y());
    for (int y = cy - 1; y <= cy + 1; ++y)
        for (int x = cx - 1; x <= cx + 1; ++x) {
            if (x < 0 || y < 0 || x >= now.width() || y >= now.height()) continue;
            if (now.pixel(x, y) != before.pixel(x, y)) return true;
        }
    return false;
}

// What one stroke's samples went through: arrival, hand-over to the canvas, first paint after
// it and first paint that shows their ink.
struct StreamLog {
    std::vector<Clock::time_point> arrived, passed;
    std::vector<double> painted, inked;
    std::vector<QPointF> points;
    size_t firstUnpainted = 0;
    QImage before;
    // The view's count of screen updates, when watched: a change means the canvas took the
    // samples not yet handed over.
    const int* updates = nullptr;
    int seenUpdates = 0;

    void NotePassed() {
        if (!updates || *updates == seenUpdates) return;
        seenUpdates = *updates;
        const auto now = Clock::now();
        for (size_t j = passed.size(); j-- > 0 && passed[j] == Clock::time_point{};)
            passed[j] = now;
    }

    void Reset() {
        arrived.clear();
        passed.clear();
        painted.clear();
        inked.clear();
        points.clear();
        firstUnpainted = 0;
    }
    // A paint ended at `at` showing `picture`.
    void Painted(Clock::time_point at, const QImage& picture) {
        NotePassed();
        for (size_t j = firstUnpainted; j < passed.size(); ++j) {
            if (painted[j] >= 0 || passed[j] == Clock::time_point{}) continue;
            painted[j] = Ms(at - arrived[j]);
        }
        while (firstUnpainted < painted.size() && painted[firstUnpainted] >= 0) ++firstUnpainted;
        for (size_t j = 0; j < points.size(); ++j)
            if (inked[j] < 0 && InkedAt(picture, before, points[j])) inked[j] = Ms(at - arrived[j]);
    }
};

// The frame the view's window shows: its back buffer, or, while the window paints the layers
// themselves, their composition.
QImage ShownFrame(Orvi::OrviViewImpl& body) {
    if (!body.frameInLayers()) return body.backBufferAsIs();
    Orvi::Canvas::FrameLock lock(*body.canvas());
    QImage frame;
    for (const auto& layer : body.layerBitmaps()) {
        const QImage image(layer->GetBuffer(), layer->GetWidth(), layer->GetHeight(),
                           layer->GetRowBytes(), QImage::Format_ARGB32_Premultiplied);
        if (frame.isNull()) {
            frame = image.copy();
            continue;
        }
        QPainter painter(&frame);
        painter.drawImage(0, 0, image);
    }
    return frame;
}

// Paints the watched widget at once when Qt asks, and tells the log when the paint ended and
// what the window shows then.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* widget, StreamLog* log, std::function<QImage()> picture)
        : m_widget(widget), m_log(log), m_picture(std::move(picture)) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object != m_widget || event->type() != QEvent::Paint || m_inside) return false;
        m_inside = true;
        QCoreApplication::sendEvent(m_widget, event);
        m_inside = false;
        const auto at = Clock::now();
        m_log->Painted(at, m_picture());
        return true;
    }

private:
    QWidget* m_widget;
    StreamLog* m_log;
    std::function<QImage()> m_picture;
    bool m_inside = false;
};

// Runs the event loop until the moment comes.
void ProcessUntil(Clock::time_point until, StreamLog* log = nullptr) {
    while (Clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (log) log->NotePassed();
    }
}

// A widget that strokes each new segment into its picture and repaints that part.
class PlainInk : public QWidget {
public:
    explicit PlainInk(float width)
        : m_picture(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied) {
        m_picture.fill(Qt::white);
        m_pen = QPen(QColor(0x20, 0x30, 0x80), std::max(1.0f, width), Qt::SolidLine, Qt::RoundCap,
                     Qt::RoundJoin);
        resize(kWidth, kHeight);
    }
    void Add(QPointF p, bool first) {
        if (!first) {
            QPainter painter(&m_picture);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(m_pen);
            painter.drawLine(m_last, p);
            const double r = m_pen.widthF() / 2 + 2;
            update(QRectF(m_last, p).normalized().adjusted(-r, -r, r, r).toAlignedRect());
        }
        m_last = p;
    }
    const QImage& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.drawImage(event->rect(), m_picture, event->rect());
    }

private:
    QImage m_picture;
    QPen m_pen;
    QPointF m_last;
};

void BM_ViewPenStream(benchmark::State& state) {
    App();
    const int hz = int(state.range(0));
    const float size = float(state.range(1));
    const double step = double(state.range(2)) / 100.0;  // pixels a sample at 240 Hz
    const auto interval = std::chrono::microseconds(1000000 / hz);
    const double sampleStep = step * 240.0 / hz;  // the same hand at either rate
    Orvi::PageDoc* page = kavel_test::RunScratchPage("/tmp/ViewPen_bench-XXXXXX", kWidth, kHeight);
    if (!page) {
        state.SkipWithError("no page");
        return;
    }
    QWidget parent;
    parent.resize(kWidth, kHeight);
    Orvi::OrviView view;
    if (!view.Construct() || !view.Create(&parent, QRect(0, 0, kWidth, kHeight)) ||
        !view.SetPageDoc(page, true)) {
        state.SkipWithError("no view");
        return;
    }
    parent.show();
    view.setFocus(Qt::OtherFocusReason);
    view.SetToolTypeAction(2, Orvi::Canvas::ACTION_STROKE);
    Orvi::OrviSettingPenInfo info = view.GetPenSettingInfo();
    info.name->Set("InkPen");
    info.size = size;
    info.color = int(0xFF203080u);
    view.SetPenSettingInfo(info);
    Orvi::OrviViewImpl& body = *view.Body();

    StreamLog log;
    PaintWatch watch(&view, &log, [&body] { return ShownFrame(body); });
    view.installEventFilter(&watch);
    std::vector<double> painted, inked, baseline;
    int64_t stored = 0, sent = 0;
    int stroke = 0;
    quint64 tabletTime = 1000000;
    for (auto _ : state) {
        state.PauseTiming();
        ProcessUntil(Clock::now() + std::chrono::milliseconds(30));
        log.Reset();
        log.before = ShownFrame(body).copy();
        log.updates = &body.counters().screenUpdates;
        log.seenUpdates = *log.updates;
        const int objects = page->GetObjectCount(true);
        state.ResumeTiming();
        const auto start = Clock::now();
        for (int i = 0; i < kSamples; ++i) {
            ProcessUntil(start + i * interval, &log);
            const QPointF p = SamplePoint(stroke, i, sampleStep);
            const double pressure = 0.5 + 0.3 * std::sin(i / 15.0);
            log.points.push_back(p);
            log.arrived.push_back(Clock::now());
            log.passed.push_back({});
            log.painted.push_back(-1);
            log.inked.push_back(-1);
            tabletTime += quint64(interval.count() / 1000);
            if (i == 0)
                SendPen(view, QEvent::TabletPress, p, pressure, Qt::LeftButton, tabletTime);
            else if (i + 1 < kSamples)
                SendPen(view, QEvent::TabletMove, p, pressure, Qt::LeftButton, tabletTime);
            else
                SendPen(view, QEvent::TabletRelease, p, pressure, Qt::NoButton, tabletTime);
            log.NotePassed();
        }
        const auto end = Clock::now() + std::chrono::milliseconds(40);
        ProcessUntil(end, &log);
        state.PauseTiming();
        for (size_t j = 0; j < log.points.size(); ++j) {
            painted.push_back(log.painted[j] >= 0 ? log.painted[j] : Ms(end - log.arrived[j]));
            inked.push_back(log.inked[j] >= 0 ? log.inked[j] : Ms(end - log.arrived[j]));
        }
        const int count = page->GetObjectCount(true);
        if (count == objects + 1)
            stored += static_cast<Orvi::ObjectStroke*>(page->GetObject(count - 1))->GetPointCount();
        sent += kSamples;
        ++stroke;
        state.ResumeTiming();
    }
    view.removeEventFilter(&watch);
    view.Close();

    // The plain widget with the same stream, a few strokes.
    {
        PlainInk plain(size);
        plain.show();
        StreamLog plainLog;
        PaintWatch plainWatch(&plain, &plainLog, [&plain] { return plain.picture(); });
        plain.installEventFilter(&plainWatch);
        for (int s = 0; s < 3; ++s) {
            ProcessUntil(Clock::now() + std::chrono::milliseconds(30));
            plainLog.Reset();
            plainLog.before = plain.picture().copy();
            const auto start = Clock::now();
            for (int i = 0; i < kSamples; ++i) {
                ProcessUntil(start + i * interval);
                const QPointF p = SamplePoint(s, i, sampleStep);
                plainLog.points.push_back(p);
                plainLog.arrived.push_back(Clock::now());
                plainLog.passed.push_back(Clock::now());
                plainLog.painted.push_back(-1);
                plainLog.inked.push_back(-1);
                plain.Add(p, i == 0);
            }
            const auto end = Clock::now() + std::chrono::milliseconds(40);
            ProcessUntil(end);
            for (size_t j = 0; j < plainLog.points.size(); ++j)
                baseline.push_back(plainLog.inked[j] >= 0 ? plainLog.inked[j]
                                                          : Ms(end - plainLog.arrived[j]));
        }
        plain.removeEventFilter(&plainWatch);
    }

    state.counters["stored"] = sent > 0 ? double(stored) * kSamples / double(sent) : 0;
    state.counters["painted_p99_ms"] = Percentile(painted, 0.99);
    state.counters["inked_p95_ms"] = Percentile(inked, 0.95);
    state.counters["inked_p99_ms"] = Percentile(inked, 0.99);
    state.counters["baseline_inked_p99_ms"] = Percentile(baseline, 0.99);
}
// hz, pen size, pixels a sample at 240 Hz x 100 (300 a brisk hand, 25 a slow one).
BENCHMARK(BM_ViewPenStream)
    ->ArgNames({"hz", "size", "step"})
    ->Args({240, 1, 300})
    ->Args({240, 4, 300})
    ->Args({240, 16, 300})
    ->Args({480, 1, 300})
    ->Args({480, 4, 300})
    ->Args({480, 16, 300})
    ->Args({240, 4, 25})
    ->Args({480, 4, 25})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
