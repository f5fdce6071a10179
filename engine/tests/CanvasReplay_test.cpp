#include "Canvas/Replay/CanvasReplay.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Canvas/CanvasLayer/CanvasLayer.h"
#include "Canvas/FloatingLayer/FloatingLayer.h"
#include "Canvas/PenManager/PenManager.h"
#include "CanvasTestSupport.h"
#include "PenTestSupport.h"
#include "Util/EngineMath.h"
#include "Util/OrviEngineUtil.h"
#include "kavel_test/Golden.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/Text.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/EngineUtil.h"
#include "orvi/Error.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"

namespace {

using namespace Orvi;
using engine_test::kPackage;
using kavel_test::Str;

constexpr int kReplaySide = 160;
constexpr uint32_t kReplayPaper = 0xFFFFFFFFu;

std::string PenName(const std::string& penClass) {
    return std::string(kPackage) + penClass;
}

std::vector<uint8_t> ReplayBytes(const CanvasBitmap* b) {
    return {b->GetBuffer(), b->GetBuffer() + size_t(b->GetRowBytes()) * b->GetHeight()};
}

// What a replay reported, and the merges it asked for done into the layer.
class ReplayRecorder : public CanvasReplay::ReplayListener {
public:
    explicit ReplayRecorder(CanvasLayer* layer) : m_layer(layer) {}

    void onSetPosition(float x, float y) override {
        std::function<void(float, float)> hook;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            positions.push_back({x, y});
            hook = onPosition;
        }
        if (hook) hook(x, y);
    }
    void onUpdateCanvas(RectF* rect) override {
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++updates;
            if (!rect) ++wholeUpdates;
            hook = onUpdate;
        }
        if (hook) hook();
    }
    void onChangeState(int state) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        states.push_back(state);
        m_changed.notify_all();
    }
    void onChangeProgress(int progress, int handle) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        this->progress.push_back(progress);
        handles.push_back(handle);
        m_changed.notify_all();
    }
    void onMergeCanvasLayer(const CanvasBitmap* bitmap, const RectF* source, const RectF* target,
                            bool replace, bool frameBufferOnly) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (frameBufferOnly) {
            ++frameBufferMerges;
            if (bitmap || source || !target || !replace) ++badFrameBufferMerges;
            return;
        }
        ++layerMerges;
        if (!bitmap || !source || !target) return;
        // The pens drew through surfaces of their own over the same pixels.
        cairo_surface_mark_dirty(bitmap->surface);
        m_layer->MergeCanvasLayer(bitmap, source, target, replace);
        if (afterMerge) afterMerge();
    }

    // Waits for the run's progress 100 (or a state change to `state` when given).
    bool WaitProgressEnd() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [this] {
            return !progress.empty() && progress.back() == CanvasReplay::kProgressSteps;
        });
    }
    bool WaitState(int state) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60),
                                  [&] { return !states.empty() && states.back() == state; });
    }
    template <class F>
    auto Read(F f) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return f();
    }

    std::vector<PointF> positions;
    std::vector<int> states;
    std::vector<int> progress;
    std::vector<int> handles;
    int updates = 0;
    int wholeUpdates = 0;
    int layerMerges = 0;
    int frameBufferMerges = 0;
    int badFrameBufferMerges = 0;
    std::function<void()> onUpdate;
    // Called on the replay thread when the replay moves the view, as a canvas pans.
    std::function<void(float, float)> onPosition;
    // Called on the replay thread after each layer merge.
    std::function<void()> afterMerge;

private:
    CanvasLayer* m_layer;
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// A page's worth of replay: the layer replayed into (white paper), the pen bitmap with its
// floating layer, a spare bitmap and the replay itself.
class ReplayRig {
public:
    ReplayRig() {
        layerBitmap = GetCanvasBitmap(kReplaySide, kReplaySide, nullptr);
        penBitmap = GetCanvasBitmap(kReplaySide, kReplaySide, nullptr);
        spare = GetCanvasBitmap(kReplaySide, kReplaySide, nullptr);
        EXPECT_TRUE(layerBitmap && penBitmap && spare);
        uint32_t* s = reinterpret_cast<uint32_t*>(spare->Lock());
        for (int y = 0; y < kReplaySide; ++y)
            for (int x = 0; x < kReplaySide; ++x)
                s[y * kReplaySide + x] = 0xFF000000u | uint32_t(x * 1.5) << 16 | uint32_t(y) << 8;
        cairo_surface_mark_dirty(spare->surface);
        EXPECT_TRUE(layer.Construct());
        EXPECT_TRUE(eraserName.Construct("Eraser"));
        layer.SetEraserName(&eraserName);
        layer.SetBackgroundColor(int(kReplayPaper));
        EXPECT_TRUE(layer.SetBitmap(layerBitmap));
        EXPECT_TRUE(floating.Construct());
        EXPECT_TRUE(floating.SetBitmap(penBitmap));
        EXPECT_TRUE(replay.Construct(&floating));
        replay.SetScreenSize(kReplaySide, kReplaySide);
        replay.SetListener(&recorder);
        EXPECT_TRUE(list.Construct());
    }
    ~ReplayRig() {
        EXPECT_TRUE(replay.StopReplay());
        DeleteCanvasBitmap(spare);
        DeleteCanvasBitmap(penBitmap);
        DeleteCanvasBitmap(layerBitmap);
    }
    ReplayRig(const ReplayRig&) = delete;
    ReplayRig& operator=(const ReplayRig&) = delete;

    ObjectBase* Add(ObjectBase* object) {
        objects.emplace_back(object);
        EXPECT_TRUE(list.Add(object));
        return object;
    }
    bool Start(int from = 0) {
        return replay.StartReplay(nullptr, &list, from, &layer, penBitmap, spare);
    }
    bool PlayToEnd() { return Start() && recorder.WaitProgressEnd(); }

    CanvasBitmap* layerBitmap = nullptr;
    CanvasBitmap* penBitmap = nullptr;
    CanvasBitmap* spare = nullptr;
    String eraserName;
    CanvasLayer layer;
    FloatingLayer floating;
    ReplayRecorder recorder{&layer};
    CanvasReplay replay;
    ObjectList list;
    std::vector<std::unique_ptr<ObjectBase>> objects;
};

struct ReplayPoint {
    float x, y, pressure;
    int32_t time;
};

ObjectStroke* ReplayStroke(const std::string& penName, const std::vector<ReplayPoint>& points,
                           float size = 6, uint32_t colour = 0xFF3050A0u) {
    auto* s = new ObjectStroke();
    EXPECT_TRUE(s->Construct(Str(penName).get()));
    for (const ReplayPoint& p : points)
        EXPECT_TRUE(s->AddPoint(PointF{p.x, p.y}, p.pressure, p.time));
    EXPECT_TRUE(s->SetPenSize(size));
    EXPECT_TRUE(s->SetColor(colour));
    EXPECT_TRUE(s->SetToolType(ObjectStroke::TOOL_TYPE_PEN));
    return s;
}

std::vector<ReplayPoint> ReplayLine(int n, float x0, float y0, float x1, float y1,
                                    int32_t t0 = 1000) {
    std::vector<ReplayPoint> out;
    for (int i = 0; i < n; ++i) {
        const float u = n > 1 ? float(i) / float(n - 1) : 0;
        out.push_back({x0 + (x1 - x0) * u, y0 + (y1 - y0) * u + 8 * std::sin(u * 6.28f),
                       0.3f + 0.5f * u, t0 + 12 * i});
    }
    return out;
}

// ---- Settings and tables ---------------------------------------------------------------------

TEST(CanvasReplayHandle, WithoutBodyNothingHappens) {
    CanvasReplay replay;
    EXPECT_EQ(replay.GetState(), 0);
    EXPECT_EQ(replay.GetReplaySpeed(), 0);
    EXPECT_FALSE(replay.SetReplaySpeed(1));
    EXPECT_FALSE(replay.StopReplay());
    EXPECT_FALSE(replay.PauseReplay());
    EXPECT_FALSE(replay.SetReplayPosition(0));
    EXPECT_FALSE(replay.StartReplay(nullptr, nullptr, 0, nullptr, nullptr, nullptr));
    replay.SetPosition(1, 2);
    FloatingLayer floating;
    ASSERT_TRUE(replay.Construct(&floating));
    EXPECT_FALSE(replay.Construct(&floating));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
}

TEST(CanvasReplayHandle, Speeds) {
    FloatingLayer floating;
    CanvasReplay replay;
    ASSERT_TRUE(replay.Construct(&floating));
    EXPECT_EQ(replay.GetReplaySpeed(), 3);  // a fresh replay: 2 points a repaint
    EXPECT_TRUE(replay.SetReplaySpeed(1));
    EXPECT_EQ(replay.GetReplaySpeed(), 1);
    for (int bad : {4, -1, 100}) {
        EXPECT_FALSE(replay.SetReplaySpeed(bad)) << bad;
        EXPECT_EQ(replay.GetReplaySpeed(), 1);
    }
    for (int speed : {0, 2, 3}) {
        EXPECT_TRUE(replay.SetReplaySpeed(speed));
        EXPECT_EQ(replay.GetReplaySpeed(), speed);
    }
}

TEST(CanvasReplayHandle, ProgressThresholds) {
    int64_t t[CanvasReplay::kProgressSteps];
    ReplayThresholds(250, t);
    for (int k = 0; k < 99; ++k) EXPECT_EQ(t[k], 2 * (k + 1)) << k;
    EXPECT_EQ(t[99], 250);
    ReplayThresholds(40, t);
    for (int k = 0; k < 40; ++k) EXPECT_EQ(t[k], k + 1) << k;
    for (int k = 40; k < 100; ++k) EXPECT_EQ(t[k], 40) << k;
    ReplayThresholds(100, t);
    EXPECT_EQ(t[0], 1);
    EXPECT_EQ(t[99], 100);
    ReplayThresholds(0, t);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[99], 0);
}

// ---- Runs with the recording pen -------------------------------------------------------------

class CanvasReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        pens.PutRecording("InkPen");
        pens.PutRecording("Pencil");
    }
    engine_test::ScratchPens pens;
};

TEST_F(CanvasReplayTest, AnEmptyListReportsEveryStepAndKeepsTheState) {
    ReplayRig rig;
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(rig.replay.GetState(), 0);
    const auto progress = rig.recorder.Read([&] { return rig.recorder.progress; });
    ASSERT_EQ(progress.size(), 101u);
    for (int p = 0; p <= 100; ++p) EXPECT_EQ(progress[p], p);
    EXPECT_TRUE(rig.recorder.Read([&] { return rig.recorder.states.empty(); }));
}

TEST_F(CanvasReplayTest, StrokesArePlayedPointByPointThroughTheirPens) {
    ReplayRig rig;
    const auto points = ReplayLine(30, 10, 20, 140, 120);
    auto* stroke = static_cast<ObjectStroke*>(rig.Add(ReplayStroke(PenName("InkPen"), points)));
    ASSERT_TRUE(rig.PlayToEnd());
    EXPECT_TRUE(rig.recorder.WaitState(0));
    EXPECT_EQ(rig.replay.GetState(), 0);

    // The replay's own pen saw one event a point: down, moves, up, at the points' places and
    // times.
    PenEntry* pen = rig.replay.GetReplayPen(Str(PenName("InkPen")).get());
    ASSERT_NE(pen, nullptr);
    const auto log = engine_test::LogOf(pen->pen);
    ASSERT_EQ(log.draws.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& d = log.draws[i];
        const int action = i == 0                   ? PenEvent::ACTION_DOWN
                           : i + 1 == points.size() ? PenEvent::ACTION_UP
                                                    : PenEvent::ACTION_MOVE;
        EXPECT_EQ(d.action, action);
        EXPECT_EQ(d.toolType, PenEvent::TOOLTYPE_ORVI);
        EXPECT_FLOAT_EQ(d.sample.x, points[i].x);
        EXPECT_FLOAT_EQ(d.sample.y, points[i].y);
        EXPECT_FLOAT_EQ(d.sample.pressure, points[i].pressure);
        EXPECT_EQ(d.sample.time, points[i].time);
        EXPECT_EQ(d.downTime, points[0].time);
    }
    EXPECT_EQ(pen->pen->GetColor(), int(0xFF3050A0u));
    EXPECT_FLOAT_EQ(pen->pen->GetSize(), 6);
    // The recording pen paints its reach; the merge brought that into the layer.
    const auto bytes = ReplayBytes(rig.layerBitmap);
    int inked = 0;
    for (size_t i = 0; i < bytes.size(); i += 4) {
        uint32_t p;
        std::memcpy(&p, &bytes[i], 4);
        inked += p == engine_test::kRecordingPenInk;
    }
    EXPECT_GT(inked, 0);
    // Progress: within 0..100, never going back, ending with 100 after the end of the run, each
    // report naming the stroke.
    const auto progress = rig.recorder.Read([&] { return rig.recorder.progress; });
    const auto handles = rig.recorder.Read([&] { return rig.recorder.handles; });
    ASSERT_FALSE(progress.empty());
    for (size_t i = 0; i < progress.size(); ++i) {
        EXPECT_GE(progress[i], 0);
        EXPECT_LE(progress[i], 100);
        if (i > 0) {
            EXPECT_GE(progress[i], progress[i - 1]);
        }
        EXPECT_EQ(handles[i], stroke->GetRuntimeHandle());
    }
    EXPECT_EQ(progress.back(), 100);
    const auto states = rig.recorder.Read([&] { return rig.recorder.states; });
    EXPECT_EQ(states, (std::vector<int>{1, 0}));
    EXPECT_EQ(rig.recorder.Read([&] { return rig.recorder.layerMerges; }), 1);
}

int ReplayDraws(ReplayRig& rig, const std::string& penClass) {
    PenEntry* pen = rig.replay.GetReplayPen(Str(PenName(penClass)).get());
    return pen ? int(engine_test::LogOf(pen->pen).draws.size()) : -1;
}

// Pausing in the middle of a stroke stops before the next point; resuming plays on from there:
// the pen sees every point once, in order.
TEST_F(CanvasReplayTest, PauseMidStrokeResumesAtTheNextPoint) {
    ReplayRig rig;
    std::recursive_mutex drawLock;
    rig.replay.SetDrawLock(&drawLock);
    ASSERT_TRUE(rig.replay.SetReplaySpeed(0));  // a repaint every point
    const auto points = ReplayLine(40, 10, 10, 150, 150);
    rig.Add(ReplayStroke(PenName("InkPen"), points));
    std::atomic<int> updates{0};
    rig.recorder.onUpdate = [&] {
        if (++updates == 10) rig.replay.PauseReplay();
    };
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.recorder.WaitState(2));
    {
        // The pens draw only under the draw lock: holding it, the count is settled.
        std::lock_guard<std::recursive_mutex> hold(drawLock);
        EXPECT_EQ(ReplayDraws(rig, "InkPen"), 10);
    }
    EXPECT_EQ(rig.replay.GetState(), 2);
    rig.recorder.onUpdate = nullptr;
    ASSERT_TRUE(rig.replay.ResumeReplay());
    ASSERT_TRUE(rig.recorder.WaitProgressEnd());
    PenEntry* pen = rig.replay.GetReplayPen(Str(PenName("InkPen")).get());
    const auto log = engine_test::LogOf(pen->pen);
    ASSERT_EQ(log.draws.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_FLOAT_EQ(log.draws[i].sample.x, points[i].x) << i;
        EXPECT_EQ(log.draws[i].action, i == 0                   ? PenEvent::ACTION_DOWN
                                       : i + 1 == points.size() ? PenEvent::ACTION_UP
                                                                : PenEvent::ACTION_MOVE)
            << i;
    }
    EXPECT_EQ(rig.recorder.Read([&] { return rig.recorder.states; }),
              (std::vector<int>{1, 2, 1, 0}));
    EXPECT_EQ(rig.recorder.Read([&] { return rig.recorder.layerMerges; }), 1);
}

TEST_F(CanvasReplayTest, StartWhilePlayingChangesNothing) {
    kavel_test::LogCapture capture(3);  // set before the replay thread runs
    ReplayRig rig;
    std::recursive_mutex drawLock;
    rig.replay.SetDrawLock(&drawLock);
    rig.Add(ReplayStroke(PenName("InkPen"), ReplayLine(12, 10, 10, 100, 100)));
    ObjectList other;
    ASSERT_TRUE(other.Construct());
    std::unique_ptr<ObjectStroke> pencil(
        ReplayStroke(PenName("Pencil"), ReplayLine(7, 20, 20, 90, 40)));
    ASSERT_TRUE(other.Add(pencil.get()));
    {
        std::unique_lock<std::recursive_mutex> hold(drawLock);
        ASSERT_TRUE(rig.Start());
        ASSERT_EQ(rig.replay.GetState(), 1);
        EXPECT_TRUE(
            rig.replay.StartReplay(nullptr, &other, 0, &rig.layer, rig.penBitmap, rig.spare));
        EXPECT_TRUE(kavel_test::LogCapture::Has("Replay playing now"));
    }
    ASSERT_TRUE(rig.recorder.WaitProgressEnd());
    EXPECT_EQ(ReplayDraws(rig, "InkPen"), 12);
    // The pencil's list was never played (its pen is loaded only now, by this look-up).
    EXPECT_EQ(ReplayDraws(rig, "Pencil"), 0);
}

// An eraser stroke erases the layer point by point and has only the frame buffer follow.
TEST_F(CanvasReplayTest, EraserPointsEraseTheLayerAndMergeTheFrameBufferOnly) {
    ReplayRig rig;
    uint32_t* px = reinterpret_cast<uint32_t*>(rig.layerBitmap->Lock());
    std::fill(px, px + kReplaySide * kReplaySide, 0xFF102030u);
    cairo_surface_mark_dirty(rig.layerBitmap->surface);
    const auto points = ReplayLine(9, 20, 80, 140, 80);
    rig.Add(ReplayStroke("Eraser", points, 12));
    ASSERT_TRUE(rig.PlayToEnd());
    EXPECT_EQ(rig.recorder.Read([&] { return rig.recorder.frameBufferMerges; }), 9);
    EXPECT_EQ(rig.recorder.Read([&] { return rig.recorder.badFrameBufferMerges; }), 0);
    EXPECT_EQ(rig.recorder.Read([&] { return rig.recorder.layerMerges; }), 0);
    // Erased down to the white paper along the stroke, untouched far from it.
    uint32_t at;
    std::memcpy(&at, rig.layerBitmap->GetBuffer() + (size_t(points[4].y) * kReplaySide + 80) * 4,
                4);
    EXPECT_EQ(at, kReplayPaper);
    std::memcpy(&at, rig.layerBitmap->GetBuffer() + (size_t(5) * kReplaySide + 5) * 4, 4);
    EXPECT_EQ(at, 0xFF102030u);
}

// Page-file data the replay cannot play is skipped with a log line; the run goes on.
TEST_F(CanvasReplayTest, DamagedStrokesAreSkippedAndTheRunGoesOn) {
    // Set before the replay thread runs, and kept until the rig has stopped it.
    kavel_test::LogCapture capture(3);
    ReplayRig rig;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto withPoint = [&](size_t at, ReplayPoint p) {
        auto points = ReplayLine(6, 10, 10, 60, 60);
        points[at] = p;
        return ReplayStroke(PenName("InkPen"), points);
    };
    rig.Add(ReplayStroke(PenName("InkPen"), ReplayLine(5, 10, 10, 50, 50)));
    const struct {
        const char* name;
        ObjectStroke* stroke;
    } bad[] = {
        {"no points", ReplayStroke(PenName("InkPen"), {})},
        {"not a number", withPoint(2, {nan, 20, 0.5f, 1030})},
        {"huge", withPoint(3, {20, 1e7f, 0.5f, 1040})},
        {"unknown pen", ReplayStroke("com.example.NoSuchPen", ReplayLine(4, 5, 5, 30, 30))},
    };
    for (const auto& b : bad) rig.Add(b.stroke);
    rig.Add(ReplayStroke(PenName("InkPen"), ReplayLine(8, 70, 70, 150, 150)));
    std::vector<uint8_t> pageBefore;
    for (auto& o : rig.objects) {
        std::vector<uint8_t> block(size_t(std::max(o->GetBinarySize(), 0)));
        if (!block.empty()) o->GetBinary(block.data());
        pageBefore.insert(pageBefore.end(), block.begin(), block.end());
    }
    ASSERT_TRUE(rig.PlayToEnd());
    // Only the two sound strokes reached the pen.
    EXPECT_EQ(ReplayDraws(rig, "InkPen"), 5 + 8);
    EXPECT_EQ(rig.recorder.Read([&] { return rig.recorder.layerMerges; }), 2);
    EXPECT_EQ(kavel_test::LogCapture::Count("Replay skips stroke"), std::size(bad));
    const auto progress = rig.recorder.Read([&] { return rig.recorder.progress; });
    for (int p : progress) {
        EXPECT_GE(p, 0);
        EXPECT_LE(p, 100);
    }
    EXPECT_EQ(progress.back(), 100);
    // Nothing on the page changed.
    std::vector<uint8_t> pageAfter;
    for (auto& o : rig.objects) {
        std::vector<uint8_t> block(size_t(std::max(o->GetBinarySize(), 0)));
        if (!block.empty()) o->GetBinary(block.data());
        pageAfter.insert(pageAfter.end(), block.begin(), block.end());
    }
    EXPECT_EQ(pageAfter, pageBefore);
}

TEST_F(CanvasReplayTest, StopEndsTheRunAndForgetsTheListener) {
    // Set before the replay thread runs, and kept until the rig has stopped it.
    kavel_test::LogCapture capture(3);
    ReplayRig rig;
    rig.Add(ReplayStroke(PenName("InkPen"), ReplayLine(400, 5, 5, 155, 155)));
    // The run is held at its first repaint, mid-stroke, until the stop has taken it out of
    // playing: the stop lands mid-run however fast the thread is.
    std::mutex heldMutex;
    std::condition_variable heldChanged;
    int drawsWhenHeld = -1;
    rig.recorder.onUpdate = [&] {
        {
            std::lock_guard<std::mutex> lock(heldMutex);
            if (drawsWhenHeld >= 0) return;
            drawsWhenHeld = ReplayDraws(rig, "InkPen");
        }
        heldChanged.notify_all();
        // Bounded, so that a stop that never takes hold fails the checks below, not the clock.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (rig.replay.GetState() == CanvasReplay::STATE_PLAYING &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    };
    ASSERT_TRUE(rig.Start());
    {
        std::unique_lock<std::mutex> lock(heldMutex);
        ASSERT_TRUE(heldChanged.wait_for(lock, std::chrono::seconds(60),
                                         [&] { return drawsWhenHeld >= 0; }));
    }
    ASSERT_GT(drawsWhenHeld, 0);
    ASSERT_LT(drawsWhenHeld, 400);
    ASSERT_TRUE(rig.replay.StopReplay());
    EXPECT_EQ(rig.replay.GetState(), 0);
    const auto layerAfterStop = ReplayBytes(rig.layerBitmap);
    const int drawsAfterStop = ReplayDraws(rig, "InkPen");
    // The point under way when the stop came was the last one drawn.
    EXPECT_EQ(drawsAfterStop, drawsWhenHeld);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(ReplayBytes(rig.layerBitmap), layerAfterStop);
    EXPECT_EQ(ReplayDraws(rig, "InkPen"), drawsAfterStop);
    EXPECT_EQ(rig.recorder.Read([&] { return rig.recorder.states.back(); }), 0);
    // A second stop says so and changes nothing.
    EXPECT_TRUE(rig.replay.StopReplay());
    EXPECT_TRUE(kavel_test::LogCapture::Has("Replay has been stoped"));
    // The listener went with the run: without a new one a start stays stopped.
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(rig.replay.GetState(), 0);
    rig.replay.SetListener(&rig.recorder);
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.recorder.WaitProgressEnd());
}

TEST_F(CanvasReplayTest, ReplayPositionJumpsWhilePaused) {
    ReplayRig rig;
    std::recursive_mutex drawLock;
    rig.replay.SetDrawLock(&drawLock);
    for (int i = 0; i < 3; ++i)
        rig.Add(ReplayStroke(PenName("InkPen"),
                             ReplayLine(50, 10, 20.0f + 40 * i, 150, 30.0f + 40 * i)));
    // Not paused: refused.
    EXPECT_FALSE(rig.replay.SetReplayPosition(1));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    std::atomic<int> updates{0};
    rig.recorder.onUpdate = [&] {
        if (++updates == 3) rig.replay.PauseReplay();
    };
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.recorder.WaitState(2));
    rig.recorder.onUpdate = nullptr;
    for (int bad : {-1, 4}) {
        Error::SetError(0);
        EXPECT_FALSE(rig.replay.SetReplayPosition(bad)) << bad;
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    }
    const int merges = rig.recorder.Read([&] { return rig.recorder.layerMerges; });
    // The first two objects drawn whole, then a repaint of everything.
    ASSERT_TRUE(rig.replay.SetReplayPosition(2));
    EXPECT_EQ(rig.recorder.Read([&] { return rig.recorder.layerMerges; }), merges + 2);
    EXPECT_EQ(rig.recorder.Read([&] { return rig.recorder.wholeUpdates; }), 1);
    // Back to the start: the layer is cleared and nothing is drawn.
    ASSERT_TRUE(rig.replay.SetReplayPosition(0));
    EXPECT_EQ(rig.recorder.Read([&] { return rig.recorder.layerMerges; }), merges + 2);
    for (size_t i = 0; i < kReplaySide * kReplaySide; ++i) {
        uint32_t p;
        std::memcpy(&p, rig.layerBitmap->GetBuffer() + i * 4, 4);
        ASSERT_EQ(p, kReplayPaper) << i;
    }
    // To the end of the list: the run completes at once, progress within its table.
    ASSERT_TRUE(rig.replay.SetReplayPosition(3));
    ASSERT_TRUE(rig.replay.ResumeReplay());
    ASSERT_TRUE(rig.recorder.WaitProgressEnd());
    const auto progress = rig.recorder.Read([&] { return rig.recorder.progress; });
    for (int p : progress) {
        EXPECT_GE(p, 0);
        EXPECT_LE(p, 100);
    }
    EXPECT_EQ(rig.replay.GetState(), 0);
}

TEST_F(CanvasReplayTest, AReplayDestroyedWhilePlayingEndsItsThread) {
    ReplayRig rig;
    rig.Add(ReplayStroke(PenName("InkPen"), ReplayLine(2000, 5, 5, 155, 155)));
    auto replay = std::make_unique<CanvasReplay>();
    ASSERT_TRUE(replay->Construct(&rig.floating));
    replay->SetListener(&rig.recorder);
    ASSERT_TRUE(replay->StartReplay(nullptr, &rig.list, 0, &rig.layer, rig.penBitmap, rig.spare));
    replay.reset();
    SUCCEED();
}

TEST_F(CanvasReplayTest, WholeObjectsAreDrawnAndKeptInView) {
    ReplayRig rig;
    rig.replay.SetScreenSize(40, 40);
    auto* image = new ObjectImage();
    ASSERT_TRUE(image->Construct());
    ASSERT_TRUE(image->SetRect(RectF{100, 100, 130, 120}, false));
    rig.Add(image);
    auto* plain = ReplayStroke(PenName("InkPen"), ReplayLine(6, 10, 10, 30, 30));
    ASSERT_TRUE(plain->SetRecorded(false));
    rig.Add(plain);
    ASSERT_TRUE(rig.PlayToEnd());
    EXPECT_EQ(rig.recorder.Read([&] { return rig.recorder.layerMerges; }), 2);
    // The image lay outside the 40 x 40 view at (0, 0): the view moved just far enough to show
    // it whole (its right and bottom edges at the view's).
    const auto positions = rig.recorder.Read([&] { return rig.recorder.positions; });
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_FLOAT_EQ(positions[0].x, 90);
    EXPECT_FLOAT_EQ(positions[0].y, 80);
    // Then back to the stroke near the page's corner.
    EXPECT_LE(positions[1].x, 10);
    EXPECT_LE(positions[1].y, 10);
    // A stroke drawn whole never reaches the replay's pens.
    EXPECT_EQ(ReplayDraws(rig, "InkPen"), 0);
}

struct ReplayGroupCase {
    const char* name;
    bool recorded;  // the strokes were written with their points' times
};

// A container of strokes is played as one whole object: the layer ends as it does when the
// same strokes are played on their own (drawn whole), with one merge for the container.
TEST_F(CanvasReplayTest, AContainerOfStrokesIsReplayedLikeItsStrokes) {
    const ReplayGroupCase cases[] = {{"recorded strokes", true}, {"strokes drawn whole", false}};
    for (const ReplayGroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto strokes = [&] {
            std::vector<ObjectStroke*> out{
                ReplayStroke(PenName("InkPen"), ReplayLine(20, 10, 30, 140, 60), 6),
                ReplayStroke(PenName("InkPen"), ReplayLine(25, 20, 120, 130, 90), 4, 0xFF20A040u)};
            for (ObjectStroke* s : out) EXPECT_TRUE(s->SetRecorded(c.recorded));
            return out;
        };
        ReplayRig alone;
        for (ObjectStroke* s : strokes()) {
            EXPECT_TRUE(s->SetRecorded(false));
            alone.Add(s);
        }
        ASSERT_TRUE(alone.PlayToEnd());
        const std::vector<uint8_t> want = ReplayBytes(alone.layerBitmap);
        ASSERT_NE(want, std::vector<uint8_t>(want.size(), 0xFF));  // the strokes did draw

        ReplayRig grouped;
        auto* group = new ObjectContainer();
        ASSERT_TRUE(group->Construct());
        grouped.Add(group);
        for (ObjectStroke* s : strokes()) ASSERT_TRUE(group->AppendObject(s));
        ASSERT_EQ(group->GetObjectCount(true), 2);
        ASSERT_TRUE(grouped.PlayToEnd());
        EXPECT_TRUE(grouped.recorder.WaitState(0));
        EXPECT_EQ(ReplayBytes(grouped.layerBitmap), want);
        EXPECT_EQ(grouped.recorder.Read([&] { return grouped.recorder.layerMerges; }), 1);
        // Drawn whole: the replay's pens never saw a point of it.
        EXPECT_EQ(ReplayDraws(grouped, "InkPen"), 0);
        const auto handles = grouped.recorder.Read([&] { return grouped.recorder.handles; });
        ASSERT_FALSE(handles.empty());
        EXPECT_EQ(handles.front(), group->GetRuntimeHandle());
        const auto progress = grouped.recorder.Read([&] { return grouped.recorder.progress; });
        EXPECT_EQ(progress.back(), 100);
    }
}

// With the real ink pen, a container of recorded strokes (an eraser stroke among them) shows
// what its strokes show when they are replayed point by point on their own.
TEST(CanvasReplayInk, AContainerOfRecordedStrokesShowsWhatItsStrokesReplayedShow) {
    engine_test::ScratchPens pens;
    pens.PutBuiltPen("OrviInkPen");
    auto strokes = [] {
        return std::vector<ObjectStroke*>{
            ReplayStroke(PenName("InkPen"), ReplayLine(20, 10, 30, 140, 60), 6),
            ReplayStroke(PenName("InkPen"), ReplayLine(25, 20, 120, 130, 90), 4, 0xFF20A040u),
            ReplayStroke("Eraser", ReplayLine(12, 60, 10, 80, 130), 30)};
    };
    ReplayRig alone;
    for (ObjectStroke* s : strokes()) alone.Add(s);
    ASSERT_TRUE(alone.PlayToEnd());
    const std::vector<uint8_t> want = ReplayBytes(alone.layerBitmap);
    ASSERT_NE(want, std::vector<uint8_t>(want.size(), 0xFF));
    {
        // The eraser takes away more ink than the comparison below would let pass.
        ReplayRig inkOnly;
        std::vector<ObjectStroke*> all = strokes();
        delete all.back();
        all.pop_back();
        for (ObjectStroke* s : all) inkOnly.Add(s);
        ASSERT_TRUE(inkOnly.PlayToEnd());
        const std::vector<uint8_t> ink = ReplayBytes(inkOnly.layerBitmap);
        const auto a = kavel_test::PictureOf(ink.data(), kReplaySide, kReplaySide, kReplaySide * 4);
        const auto b =
            kavel_test::PictureOf(want.data(), kReplaySide, kReplaySide, kReplaySide * 4);
        ASSERT_FALSE(kavel_test::WithinGoldenLimits(kavel_test::Mismatches(a, b), a));
    }

    ReplayRig grouped;
    auto* group = new ObjectContainer();
    ASSERT_TRUE(group->Construct());
    grouped.Add(group);
    for (ObjectStroke* s : strokes()) ASSERT_TRUE(group->AppendObject(s));
    ASSERT_TRUE(grouped.PlayToEnd());
    const std::vector<uint8_t> got = ReplayBytes(grouped.layerBitmap);
    const auto a = kavel_test::PictureOf(got.data(), kReplaySide, kReplaySide, kReplaySide * 4);
    const auto b = kavel_test::PictureOf(want.data(), kReplaySide, kReplaySide, kReplaySide * 4);
    const int mismatches = kavel_test::Mismatches(a, b);
    EXPECT_TRUE(kavel_test::WithinGoldenLimits(mismatches, a)) << mismatches;
}

// ---- Replay against live drawing, with each pen ----------------------------------------------

struct ReplayLiveCase {
    const char* penClass;
    float zoom;
    float panX, panY;
};

class CanvasReplayLive : public ::testing::TestWithParam<ReplayLiveCase> {
protected:
    void SetUp() override { pens.PutBuiltPen(std::string("Orvi") + GetParam().penClass); }
    engine_test::ScratchPens pens;
};

std::unique_ptr<PenEvent> LiveEvent(int action, int64_t down, int64_t time, float x, float y,
                                    float pressure) {
    auto e = std::make_unique<PenEvent>();
    EXPECT_TRUE(
        e->Construct(action, PenEvent::TOOLTYPE_ORVI, down, time, x, y, 0, 0, pressure, 0, 0));
    return e;
}

int LiveAction(int i, int n) {
    return i == 0 ? PenEvent::ACTION_DOWN
                  : (i == n - 1 ? PenEvent::ACTION_UP : PenEvent::ACTION_MOVE);
}

// A stroke written live through the floating layer (and an eraser stroke through the layer's
// eraser) and merged as the canvas merges it, then replayed from the stored strokes into a
// second layer: after each stroke the layers are equal, byte for byte at zoom 1 with a
// whole-number pan, within the picture tolerance at zoom 2.
TEST_P(CanvasReplayLive, ReplayEqualsLiveDrawing) {
    const ReplayLiveCase c = GetParam();
    const std::string name = PenName(c.penClass);
    ReplayRig live;
    ASSERT_TRUE(live.floating.SetZoomRatio(c.zoom));
    ASSERT_TRUE(live.floating.SetDeltaPosition(c.panX, c.panY));
    live.layer.SetZoomRatio(c.zoom);
    live.layer.SetDeltaPosition(c.panX, c.panY);
    PenManager viewPens;
    ASSERT_TRUE(viewPens.Construct());
    PenEntry* pen = viewPens.GetPenExact(Str(name).get());
    ASSERT_NE(pen, nullptr);
    ASSERT_TRUE(pen->pen->SetBitmap(live.penBitmap));
    pen->pen->SetBackgroundBitmap(live.spare);
    pen->pen->SetSize(9);
    pen->pen->SetColor(int(0xE0308040u));
    pen->pen->SetCurveEnabled(true);

    // The stroke, in view coordinates.
    const int n = 32;
    for (int i = 0; i < n; ++i) {
        const float u = float(i) / (n - 1);
        auto e = LiveEvent(LiveAction(i, n), 5000, 5000 + 14 * i, 12 + 120 * u,
                           60 + 40 * std::sin(u * 5.0f), 0.25f + 0.6f * u);
        RectF rect{};
        ASSERT_TRUE(live.floating.Draw(pen, e.get(), &rect)) << i;
    }
    ObjectStroke* raw = nullptr;
    RectF drawn{};
    ASSERT_TRUE(live.floating.DetachStroke(&raw, &drawn));
    std::unique_ptr<ObjectStroke> stroke(raw);
    ExtendRectF(&drawn);
    const RectF full{0, 0, kReplaySide, kReplaySide};
    RectF area{};
    ASSERT_TRUE(IntersectRectF(&area, &drawn, &full));
    cairo_surface_mark_dirty(live.penBitmap->surface);
    live.layer.MergeCanvasLayer(live.penBitmap, &area, &area, false);
    live.floating.ClearRect(&drawn);
    pen->pen->SetBitmap(nullptr);
    pen->pen->SetBackgroundBitmap(nullptr);
    const auto afterStroke = ReplayBytes(live.layerBitmap);

    // The eraser across it.
    live.layer.SetEraserSize(14);
    const int m = 10;
    for (int i = 0; i < m; ++i) {
        auto e = LiveEvent(LiveAction(i, m), 9000, 9000 + 20 * i, 20 + 11 * i, 30 + 6 * i, 0.5f);
        RectF rect{};
        live.layer.OnTouchEraser(e.get(), &rect);
    }
    ObjectBase* eraser = nullptr;
    RectF erased{};
    ASSERT_TRUE(live.layer.GetStrokeInfo(&eraser, &erased));
    std::unique_ptr<ObjectBase> eraserOwned(eraser);
    const auto afterEraser = ReplayBytes(live.layerBitmap);
    // Both strokes did draw.
    ASSERT_NE(afterStroke, std::vector<uint8_t>(afterStroke.size(), 0xFF));
    ASSERT_NE(afterEraser, afterStroke);

    ReplayRig replayed;
    replayed.layer.SetZoomRatio(c.zoom);
    replayed.layer.SetDeltaPosition(c.panX, c.panY);
    ASSERT_TRUE(replayed.floating.SetZoomRatio(c.zoom));
    ASSERT_TRUE(replayed.floating.SetDeltaPosition(c.panX, c.panY));
    replayed.replay.SetRatio(c.zoom);
    replayed.replay.SetPosition(c.panX, c.panY);
    replayed.replay.SetScreenSize(kReplaySide, kReplaySide);
    // The view follows the replay's scrolling, as the canvas does.
    replayed.recorder.onPosition = [&](float x, float y) {
        replayed.floating.SetDeltaPosition(x, y);
        replayed.layer.SetDeltaPosition(x, y);
    };
    replayed.Add(stroke.release());
    replayed.Add(eraserOwned.release());
    std::vector<uint8_t> replayedStroke;
    replayed.recorder.afterMerge = [&] { replayedStroke = ReplayBytes(replayed.layerBitmap); };
    ASSERT_TRUE(replayed.PlayToEnd());
    const auto replayedAll = ReplayBytes(replayed.layerBitmap);

    auto compare = [&](const std::vector<uint8_t>& got, const std::vector<uint8_t>& want,
                       const char* what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(got.size(), want.size());
        if (c.zoom == 1.0f) {
            int differ = 0, first = -1;
            for (size_t i = 0; i < got.size(); ++i)
                if (got[i] != want[i]) {
                    ++differ;
                    if (first < 0) first = int(i);
                }
            EXPECT_EQ(differ, 0) << "first at pixel " << first / 4 % kReplaySide << ", "
                                 << first / 4 / kReplaySide << " positions "
                                 << replayed.recorder.positions.size();
            return;
        }
        const auto a = kavel_test::PictureOf(got.data(), kReplaySide, kReplaySide, kReplaySide * 4);
        const auto b =
            kavel_test::PictureOf(want.data(), kReplaySide, kReplaySide, kReplaySide * 4);
        const int mismatches = kavel_test::Mismatches(a, b);
        EXPECT_TRUE(kavel_test::WithinGoldenLimits(mismatches, a)) << mismatches;
    };
    compare(replayedStroke, afterStroke, "after the stroke");
    compare(replayedAll, afterEraser, "after the eraser");
    // The view's pen kept its own settings.
    EXPECT_FLOAT_EQ(pen->pen->GetSize(), 9);
}

INSTANTIATE_TEST_SUITE_P(
    Pens, CanvasReplayLive,
    ::testing::Values(ReplayLiveCase{"InkPen", 1, 0, 0}, ReplayLiveCase{"Pencil", 1, 0, 0},
                      ReplayLiveCase{"ChineseBrush", 1, 0, 0}, ReplayLiveCase{"Brush", 1, 0, 0},
                      ReplayLiveCase{"MagicPen", 1, 0, 0}, ReplayLiveCase{"InkPen", 1, 7, 3},
                      ReplayLiveCase{"InkPen", 2, 10, 6}, ReplayLiveCase{"Pencil", 2, 10, 6},
                      ReplayLiveCase{"ChineseBrush", 2, 10, 6}, ReplayLiveCase{"Brush", 2, 10, 6},
                      ReplayLiveCase{"MagicPen", 2, 10, 6}),
    [](const ::testing::TestParamInfo<ReplayLiveCase>& info) {
        return std::string(info.param.penClass) + "Zoom" + std::to_string(int(info.param.zoom)) +
               "Pan" + std::to_string(int(info.param.panX));
    });

// Strokes a page keeps with pressures outside 0..1 (as files written before the canvas took
// pressures in as 0..1 hold them) or with times that go back or pass 2^31 ms (the stored low
// half of the event time then wraps): the replay plays each, and draws what the canvas draws
// live for the same input, byte for byte.
struct ReplayKeptCase {
    const char* name;
    float pressure;     // of point 3 (and, when spread, of every other point)
    bool spread;        // every other point takes it too
    int64_t firstTime;  // of the first event
    int64_t step;       // between events
};

class CanvasReplayKept : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { pens.PutBuiltPen(std::string("Orvi") + GetParam()); }
    engine_test::ScratchPens pens;
};

TEST_P(CanvasReplayKept, StrokesThePageKeepsAreReplayedAsDrawn) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ReplayKeptCase cases[] = {
        {"pressure 7", 7, false, 5000, 14},
        {"pressure -1", -1, true, 5000, 14},
        {"pressure 1e30", 1e30f, true, 5000, 14},
        {"pressure not a number", nan, false, 5000, 14},
        {"time going back", 0.5f, false, 5000, -9},
        {"time passing 2^31 ms", 0.5f, false, (int64_t{1} << 31) - 100, 14},
        {"time beyond 2^32 ms", 0.5f, false, (int64_t{1} << 32) + 70, 14},
    };
    const std::string name = PenName(GetParam());
    kavel_test::LogCapture capture(3);
    for (const ReplayKeptCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayRig live;
        PenManager viewPens;
        ASSERT_TRUE(viewPens.Construct());
        PenEntry* pen = viewPens.GetPenExact(Str(name).get());
        ASSERT_NE(pen, nullptr);
        ASSERT_TRUE(pen->pen->SetBitmap(live.penBitmap));
        pen->pen->SetBackgroundBitmap(live.spare);
        pen->pen->SetSize(9);
        pen->pen->SetColor(int(0xE0308040u));
        pen->pen->SetCurveEnabled(true);

        // Drawn live with the pressures as the canvas takes them in.
        const int n = 24;
        std::vector<float> given(n);
        for (int i = 0; i < n; ++i) {
            const float u = float(i) / (n - 1);
            given[i] = (i == 3 || (c.spread && i % 2 == 0)) ? c.pressure : 0.25f + 0.6f * u;
            auto e =
                LiveEvent(LiveAction(i, n), c.firstTime, c.firstTime + c.step * i, 12 + 120 * u,
                          60 + 40 * std::sin(u * 5.0f), ClampedPressure(given[i]));
            RectF rect{};
            ASSERT_TRUE(live.floating.Draw(pen, e.get(), &rect)) << i;
        }
        ObjectStroke* raw = nullptr;
        RectF drawn{};
        ASSERT_TRUE(live.floating.DetachStroke(&raw, &drawn));
        std::unique_ptr<ObjectStroke> stroke(raw);
        ExtendRectF(&drawn);
        const RectF full{0, 0, kReplaySide, kReplaySide};
        RectF area{};
        ASSERT_TRUE(IntersectRectF(&area, &drawn, &full));
        cairo_surface_mark_dirty(live.penBitmap->surface);
        live.layer.MergeCanvasLayer(live.penBitmap, &area, &area, false);
        pen->pen->SetBitmap(nullptr);
        pen->pen->SetBackgroundBitmap(nullptr);
        const auto liveBytes = ReplayBytes(live.layerBitmap);
        ASSERT_NE(liveBytes, std::vector<uint8_t>(liveBytes.size(), 0xFF));

        // The page keeps the pressures as they came.
        const int count = stroke->GetPointCount();
        ASSERT_EQ(count, n);
        const std::vector<Orvi::PointF> points(stroke->GetPoint(), stroke->GetPoint() + count);
        std::vector<float> kept(stroke->GetPressure(), stroke->GetPressure() + count);
        const std::vector<int32_t> times(stroke->GetTimeStamp(), stroke->GetTimeStamp() + count);
        for (int i = 0; i < count; ++i)
            if (!(given[i] >= 0 && given[i] <= 1)) kept[i] = given[i];
        ASSERT_TRUE(stroke->SetPoint(points.data(), kept.data(), times.data(), count));

        const size_t skipped = kavel_test::LogCapture::Count("Replay skips stroke");
        ReplayRig replayed;
        replayed.Add(stroke.release());
        ASSERT_TRUE(replayed.PlayToEnd());
        EXPECT_EQ(kavel_test::LogCapture::Count("Replay skips stroke"), skipped);
        EXPECT_EQ(replayed.recorder.Read([&] { return replayed.recorder.layerMerges; }), 1);
        const auto replayedBytes = ReplayBytes(replayed.layerBitmap);
        int differ = 0;
        for (size_t i = 0; i < replayedBytes.size() && i < liveBytes.size(); ++i)
            differ += replayedBytes[i] != liveBytes[i];
        EXPECT_EQ(differ, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Pens, CanvasReplayKept, ::testing::Values("InkPen", "Brush", "Pencil"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// The view changes its pen's settings while a replay plays strokes of the same pen: the replay
// draws with pens of its own, so the view's settings stay as the view left them.
TEST_F(CanvasReplayTest, APenSettingChangedByTheViewDuringAReplaySurvivesIt) {
    ReplayRig rig;
    for (int i = 0; i < 4; ++i)
        rig.Add(ReplayStroke(PenName("InkPen"),
                             ReplayLine(300, 5, 5.0f + 30 * i, 155, 20.0f + 30 * i), 3.0f + i,
                             0xFF000000u | uint32_t(i * 40)));
    PenManager viewPens;
    ASSERT_TRUE(viewPens.Construct());
    PenEntry* viewPen = viewPens.GetPenExact(Str(PenName("InkPen")).get());
    ASSERT_NE(viewPen, nullptr);
    std::atomic<bool> stop{false};
    std::thread view([&] {
        int i = 0;
        do {
            viewPen->pen->SetSize(float(20 + i++ % 5));
            viewPen->pen->SetColor(int(0xFF00FF00u));
        } while (!stop);
        viewPen->pen->SetSize(42);
    });
    const bool ended = rig.PlayToEnd();
    stop = true;
    view.join();
    ASSERT_TRUE(ended);
    EXPECT_FLOAT_EQ(viewPen->pen->GetSize(), 42);
    EXPECT_EQ(viewPen->pen->GetColor(), int(0xFF00FF00u));
    PenEntry* replayPen = rig.replay.GetReplayPen(Str(PenName("InkPen")).get());
    ASSERT_NE(replayPen, nullptr);
    EXPECT_NE(replayPen, viewPen);
    EXPECT_FLOAT_EQ(replayPen->pen->GetSize(), 6);  // the last stroke's
    EXPECT_EQ(ReplayDraws(rig, "InkPen"), 4 * 300);
}

// The replay holds the page in its registry for the run: a page that leaves its note meanwhile
// stays whole until the run ends, then goes.
TEST_F(CanvasReplayTest, APageLeavingItsNoteStaysUntilTheRunEnds) {
    engine_test::CanvasNotePages note(2);
    PageDoc* page = note.pages[1];
    page->LoadObjectEngine();
    for (int i = 0; i < 3; ++i) engine_test::CanvasNotePages::AddStroke(page, 10.0f + 15 * i);
    const int handle = page->GetRuntimeHandle();
    ReplayRig rig;
    std::recursive_mutex drawLock;
    rig.replay.SetDrawLock(&drawLock);
    {
        std::unique_lock<std::recursive_mutex> hold(drawLock);
        ASSERT_TRUE(rig.replay.StartReplay(page, page->GetObjectList(), 0, &rig.layer,
                                           rig.penBitmap, rig.spare));
        ASSERT_TRUE(note.note.RemovePage(1));
        note.pages.pop_back();
        EXPECT_TRUE(PageDoc::IsExist(page));  // the replay's hold
    }
    ASSERT_TRUE(rig.recorder.WaitProgressEnd());
    EXPECT_EQ(ReplayDraws(rig, "InkPen"), 3 * 6);
    ASSERT_TRUE(rig.replay.StopReplay());
    EXPECT_EQ(PageDoc::FindPageDoc(handle), nullptr);
}

}  // namespace
