#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Canvas/CanvasBody.h"
#include "CanvasTestSupport.h"
#include "PenTestSupport.h"
#include "kavel_test/Golden.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/ScratchNote.h"
#include "kavel_test/Text.h"
#include "orvi/Canvas.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/Error.h"
#include "orvi/NativeEventListener.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"
#include "orvi/PenEvent.h"

namespace {

using Orvi::Canvas;
using Orvi::CanvasAccess;
using Orvi::CanvasBitmap;
using Orvi::PageDoc;
using Orvi::PenEvent;
using Orvi::RectF;

std::vector<uint8_t> ControlPixels(const CanvasBitmap* b) {
    return {b->GetBuffer(), b->GetBuffer() + size_t(b->GetRowBytes()) * b->GetHeight()};
}

// What the canvas told the view, shared with the listener the canvas owns; the hook runs on
// whichever thread sent onUpdateCanvas.
struct ControlEvents {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> log;
    std::vector<int> progress;
    int completed = 0;
    int updates = 0;
    int nullUpdates = 0;
    std::function<void()> onUpdate;

    bool WaitCompleted(int n = 1) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return completed >= n; });
    }
    template <class F>
    auto Read(F f) {
        std::lock_guard<std::mutex> lock(mutex);
        return f();
    }
};

class ControlListener : public Orvi::NativeEventListener {
public:
    explicit ControlListener(ControlEvents* events) : m_events(events) {}
    void onUpdateCanvas(RectF* rect, bool) override {
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> lock(m_events->mutex);
            ++m_events->updates;
            if (!rect) ++m_events->nullUpdates;
            hook = m_events->onUpdate;
        }
        if (hook) hook();
    }
    bool onSelectObject(Orvi::ObjectList*, int, int, float, float, bool) override { return true; }
    void onHyperText(Orvi::String*, int, int) override {}
    void onZoom(float, float, float) override {
        std::lock_guard<std::mutex> lock(m_events->mutex);
        m_events->log.push_back("zoom");
    }
    void onColorPickerChanged(int, int, int) override {}
    void onProgressChanged(int progress, int) override {
        std::lock_guard<std::mutex> lock(m_events->mutex);
        m_events->progress.push_back(progress);
        m_events->log.push_back("progress " + std::to_string(progress));
    }
    void onCompleted() override {
        std::lock_guard<std::mutex> lock(m_events->mutex);
        ++m_events->completed;
        m_events->log.push_back("completed");
        m_events->changed.notify_all();
    }
    void onShowRemoverMessage() override {}
    void onPageDocCompleted(PageDoc*) override {}
    void onPageDocCanceled(PageDoc*) override {}

private:
    ControlEvents* m_events;
};

struct ControlBitmap {
    CanvasBitmap* b;
    ControlBitmap(int w, int h) : b(GetCanvasBitmap(w, h, nullptr)) { EXPECT_NE(b, nullptr); }
    ~ControlBitmap() { DeleteCanvasBitmap(b); }
    ControlBitmap(const ControlBitmap&) = delete;
    ControlBitmap& operator=(const ControlBitmap&) = delete;
};

// A canvas showing the first page of a scratch note (layer 0).
class CanvasReplayControlTest : public ::testing::Test {
protected:
    static constexpr int kSide = 128;

    CanvasReplayControlTest() : note(1, kSide, kSide) {}
    void SetUp() override {
        pens.PutRecording("InkPen");
        Start();
    }
    void Start() {
        ASSERT_TRUE(canvas.Construct(&engine_test::Table()));
        canvas.SetCanvasEventListener(new ControlListener(&events));
        canvas.SetBitmap(view.b);
        canvas.SetCanvasBitmap(0, layer.b);
        canvas.SetScreenSize(kSide, kSide, kSide);
        ASSERT_TRUE(canvas.SetScreenFrameBuffer(frame.b));
        ASSERT_TRUE(canvas.SetPageDoc(note.page, false));
        // The caches the binding asked for are written before a test sets the log's level.
        ASSERT_TRUE(CanvasAccess::StopBackgroundThread(canvas));
        Orvi::Error::SetError(0);
    }
    // Pen input to the fixture's canvas, or to another one.
    bool Touch(int action, int tool, float x, float y, int64_t time = 0, Canvas* to = nullptr) {
        PenEvent e;
        EXPECT_TRUE(e.Construct(action, tool, 1000, 1000 + time, x, y, 0, 0, 0.6f, 0, 0));
        return (to ? *to : canvas).OnTouch(&e);
    }
    void Stroke(const std::vector<std::pair<float, float>>& points,
                int tool = PenEvent::TOOLTYPE_ORVI, Canvas* to = nullptr) {
        for (size_t i = 0; i < points.size(); ++i) {
            const int action = i == 0                   ? PenEvent::ACTION_DOWN
                               : i + 1 == points.size() ? PenEvent::ACTION_UP
                                                        : PenEvent::ACTION_MOVE;
            EXPECT_TRUE(
                Touch(action, tool, points[i].first, points[i].second, 15 * int64_t(i), to));
        }
    }
    Orvi::CanvasBody& body() { return *CanvasAccess::Body(canvas); }

    engine_test::ScratchPens pens;
    kavel_test::ScratchNote note;
    ControlEvents events;
    ControlBitmap view{kSide, kSide}, layer{kSide, kSide}, frame{kSide, kSide};
    // A test's log capture, taken before the replay thread starts: declared before the canvas,
    // it ends after the canvas has joined that thread, which may still be logging when the test
    // body returns.
    std::optional<kavel_test::LogCapture> capture;
    Canvas canvas;
};

TEST(CanvasReplayControlHandle, WithoutBodyNothingHappens) {
    Canvas c;
    EXPECT_FALSE(c.StartReplay());
    EXPECT_FALSE(c.StopReplay());
    EXPECT_FALSE(c.ResumeReplay());
    EXPECT_FALSE(c.PauseReplay());
    EXPECT_FALSE(c.SetReplaySpeed(1));
    EXPECT_EQ(c.GetReplaySpeed(), 0);
    EXPECT_EQ(c.GetReplayState(), 0);
    EXPECT_FALSE(c.SetReplayPosition(0));
    EXPECT_EQ(c.GetTemporaryStroke(), nullptr);
    c.StartTemporaryStroke();
    c.StopTemporaryStroke();
}

// The replay ends with progress 100, then onCompleted; the layer is the page again.
TEST_F(CanvasReplayControlTest, AReplayEndsWithCompletedAndTheLayerIsThePageAgain) {
    Stroke({{10, 10}, {40, 30}, {70, 20}, {100, 60}});
    Stroke({{20, 100}, {60, 80}, {110, 110}});
    const auto page = ControlPixels(layer.b);
    ASSERT_TRUE(canvas.StartReplay());
    ASSERT_TRUE(events.WaitCompleted());
    EXPECT_EQ(canvas.GetReplayState(), 0);
    const auto log = events.Read([&] { return events.log; });
    const auto completed = std::find(log.begin(), log.end(), "completed");
    ASSERT_NE(completed, log.end());
    ASSERT_NE(completed, log.begin());
    EXPECT_EQ(*(completed - 1), "progress 100");
    const auto progress = events.Read([&] { return events.progress; });
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]) << i;
    // Restored from the screen cache the replay's start wrote (a lossy picture).
    EXPECT_TRUE(engine_test::CanvasLooksLike(ControlPixels(layer.b), page));
    // The page itself is as it was: two strokes, nothing added.
    EXPECT_EQ(note.page->GetObjectCount(true), 2);
}

TEST_F(CanvasReplayControlTest, ObjectsWithoutRecordingAreShownAtOnce) {
    Stroke({{10, 10}, {40, 30}, {70, 20}});
    Stroke({{20, 100}, {60, 80}, {110, 110}});
    // The first stroke becomes one placed without recording.
    ASSERT_TRUE(note.page->GetObject(0)->SetRecorded(false));
    const int redrawsBefore = engine_test::RecordedRedraws(pens);
    {
        // Holding the canvas lock keeps the replay from its first step.
        std::lock_guard<std::recursive_mutex> hold(body().screenLock);
        ASSERT_TRUE(canvas.StartReplay());
        EXPECT_EQ(canvas.GetReplayState(), 1);
        EXPECT_EQ(engine_test::RecordedRedraws(pens), redrawsBefore + 1);
        EXPECT_EQ(engine_test::kRecordingPenInk, [&] {
            uint32_t p;
            std::memcpy(&p, layer.b->GetBuffer() + (size_t(10) * kSide + 10) * 4, 4);
            return p;
        }());
    }
    ASSERT_TRUE(events.WaitCompleted());
}

TEST_F(CanvasReplayControlTest, InputZoomAndPanAreRefusedUntilTheReplayStops) {
    capture.emplace(3);  // set before the replay thread runs
    Stroke({{10, 10}, {40, 30}, {70, 20}});
    canvas.SetZoom(0, 0, 2);
    canvas.SetPan(4, 6, true);
    {
        std::lock_guard<std::recursive_mutex> hold(body().screenLock);
        ASSERT_TRUE(canvas.StartReplay());
        ASSERT_TRUE(canvas.PauseReplay());
    }
    ASSERT_EQ(canvas.GetReplayState(), 2);
    const int objects = note.page->GetObjectCount(true);
    {
        canvas.SetPan(30, 30, true);
        canvas.SetZoom(10, 10, 3);
        canvas.CancelStroke();
        EXPECT_TRUE(Touch(PenEvent::ACTION_DOWN, PenEvent::TOOLTYPE_ORVI, 50, 50));
        EXPECT_TRUE(Touch(PenEvent::ACTION_UP, PenEvent::TOOLTYPE_ORVI, 60, 60));
        PenEvent tap;
        ASSERT_TRUE(tap.Construct(PenEvent::ACTION_UP, PenEvent::TOOLTYPE_FINGER, 0, 0, 5, 5, 0, 0,
                                  1, 0, 0));
        EXPECT_TRUE(canvas.OnSingleTapUp(&tap));
        EXPECT_TRUE(canvas.OnLongPress(&tap));
        // Pan, zoom, cancel, the two touches, the tap and the long press.
        EXPECT_EQ(kavel_test::LogCapture::Count("Replay Can not use SetPan, because now playing"),
                  7u);
    }
    std::unique_ptr<Orvi::PointF> pan(canvas.GetPan());
    EXPECT_EQ(pan->x, 4);
    EXPECT_EQ(pan->y, 6);
    EXPECT_EQ(canvas.GetZoomRatio(), 2);
    EXPECT_EQ(note.page->GetObjectCount(true), objects);
    // Stopped, the canvas takes them again.
    ASSERT_TRUE(canvas.StopReplay());
    canvas.SetPan(8, 8, true);
    pan.reset(canvas.GetPan());
    EXPECT_EQ(pan->x, 8);
    Stroke({{20, 20}, {30, 40}});
    EXPECT_EQ(note.page->GetObjectCount(true), objects + 1);
}

TEST_F(CanvasReplayControlTest, PausedChangesNothingAndStoppedRestoresThePage) {
    Stroke({{10, 10}, {40, 30}, {70, 20}, {90, 50}});
    const auto page = ControlPixels(layer.b);
    {
        std::lock_guard<std::recursive_mutex> hold(body().screenLock);
        ASSERT_TRUE(canvas.StartReplay());
        ASSERT_TRUE(canvas.PauseReplay());
    }
    const auto paused = ControlPixels(layer.b);
    const int updates = events.Read([&] { return events.updates; });
    Orvi::CanvasReplayHandler::OnChangeState(canvas, 2);
    EXPECT_EQ(ControlPixels(layer.b), paused);
    EXPECT_EQ(events.Read([&] { return events.updates; }), updates);
    ASSERT_TRUE(canvas.StopReplay());
    EXPECT_EQ(canvas.GetReplayState(), 0);
    EXPECT_TRUE(engine_test::CanvasLooksLike(ControlPixels(layer.b), page));
    EXPECT_GT(events.Read([&] { return events.nullUpdates; }), 0);
}

// Unbinding the page, replacing the bitmaps and ending the canvas each stop a running replay
// first; the page stays whole.
TEST_F(CanvasReplayControlTest, ChangesOfPageAndBitmapsStopTheReplayFirst) {
    for (int i = 0; i < 4; ++i)
        Stroke({{10, 10.0f + 20 * i}, {60, 20.0f + 20 * i}, {120, 15.0f + 20 * i}});
    ASSERT_TRUE(canvas.SetReplaySpeed(0));
    ASSERT_TRUE(canvas.StartReplay());
    ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    EXPECT_EQ(canvas.GetReplayState(), 0);
    ASSERT_TRUE(canvas.SetPageDoc(note.page, false));
    ASSERT_TRUE(canvas.StartReplay());
    canvas.SetCanvasBitmap(0, layer.b);
    EXPECT_EQ(canvas.GetReplayState(), 0);
    ASSERT_TRUE(canvas.StartReplay());
    canvas.SetBitmap(view.b);
    EXPECT_EQ(canvas.GetReplayState(), 0);
    ASSERT_TRUE(canvas.StartReplay());
    EXPECT_EQ(note.page->GetObjectCount(true), 4);
    // The canvas ends while its replay may still play.
}

TEST_F(CanvasReplayControlTest, StopTemporaryStrokeAloneEmptiesTheListAndRepaints) {
    const int updates = events.Read([&] { return events.nullUpdates; });
    canvas.StopTemporaryStroke();
    EXPECT_EQ(events.Read([&] { return events.nullUpdates; }), updates + 1);
    ASSERT_NE(canvas.GetTemporaryStroke(), nullptr);
    EXPECT_EQ(canvas.GetTemporaryStroke()->GetCount(), 0);

    canvas.StartTemporaryStroke();
    Stroke({{10, 10}, {40, 30}, {70, 20}});
    Stroke({{20, 60}, {50, 90}});
    Orvi::List* strokes = canvas.GetTemporaryStroke();
    ASSERT_EQ(strokes->GetCount(), 2);
    EXPECT_EQ(static_cast<Orvi::ObjectBase*>(strokes->Get(0))->GetType(),
              Orvi::ObjectBase::TYPE_STROKE);
    EXPECT_EQ(note.page->GetObjectCount(true), 0);
    canvas.StopTemporaryStroke();
    EXPECT_EQ(canvas.GetTemporaryStroke()->GetCount(), 0);
    // The canvas bitmap was cleared with the mode.
    const auto pixels = ControlPixels(view.b);
    EXPECT_EQ(pixels, std::vector<uint8_t>(pixels.size(), 0));
}

// A view reads the canvas bitmap and the layer holding the frame lock while the replay draws
// pen and eraser points into them: every write of the replay holds it too (ThreadSanitizer
// reports the race otherwise).
TEST_F(CanvasReplayControlTest, AViewReadingUnderTheFrameLockNeverMeetsTheReplaysWrites) {
    for (int i = 0; i < 6; ++i) {
        std::vector<std::pair<float, float>> points;
        for (int k = 0; k < 60; ++k) points.push_back({4.0f + 2 * k, 8.0f + 19 * i + (k % 7)});
        Stroke(points);
    }
    Stroke({{10, 20}, {40, 50}, {70, 60}, {100, 90}, {120, 100}}, PenEvent::TOOLTYPE_ERASER);
    ASSERT_TRUE(canvas.SetReplaySpeed(0));
    ASSERT_TRUE(canvas.StartReplay());
    uint64_t sum = 0;
    do {
        Canvas::FrameLock lock(canvas);
        for (const CanvasBitmap* b : {view.b, layer.b}) {
            const uint8_t* p = b->GetBuffer();
            for (size_t i = 0; i < size_t(b->GetRowBytes()) * b->GetHeight(); i += 64) sum += p[i];
        }
    } while (!events.Read([&] { return events.completed > 0; }));
    ASSERT_TRUE(events.WaitCompleted());
    EXPECT_GT(sum, 0u);
}

// A page carrying strokes the replay cannot play (as a damaged page file may): each is skipped
// with a log line, the replay goes on to its end, the layer is the page again and no object of
// the page changed.
TEST_F(CanvasReplayControlTest, DamagedStrokesOnThePageAreSkippedAndThePageStaysAsItWas) {
    capture.emplace(3);  // set before the replay thread runs
    Stroke({{10, 10}, {40, 30}, {70, 20}, {100, 60}});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::string inkPen = std::string(engine_test::kPackage) + "InkPen";
    struct BadPoint {
        const char* name;
        std::string pen;
        float x, y, pressure;
        int32_t time;
    };
    const BadPoint bad[] = {
        {"not a number", inkPen, nan, 20, 0.5f, 1030},
        {"huge", inkPen, 20, 1e7f, 0.5f, 1030},
        {"unknown pen", "com.example.NoSuchPen", 20, 20, 0.5f, 1030},
    };
    for (const BadPoint& b : bad) {
        auto* stroke = new Orvi::ObjectStroke;
        ASSERT_TRUE(stroke->Construct(kavel_test::Str(b.pen).get())) << b.name;
        for (int i = 0; i < 5; ++i) {
            const bool at = i == 2;
            ASSERT_TRUE(stroke->AddPoint({at ? b.x : 20.0f + 15 * i, at ? b.y : 90.0f + 5 * i},
                                         at ? b.pressure : 0.5f, at ? b.time : 1000 + 15 * i))
                << b.name;
        }
        ASSERT_TRUE(stroke->SetPenSize(6));
        ASSERT_TRUE(stroke->SetRecorded(true));
        ASSERT_TRUE(note.page->AppendObject(stroke)) << b.name;
    }
    Stroke({{20, 110}, {60, 100}, {110, 120}});
    const int objects = note.page->GetObjectCount(true);
    ASSERT_EQ(objects, 2 + int(std::size(bad)));
    auto pageBytes = [&] {
        std::vector<uint8_t> out;
        for (int i = 0; i < note.page->GetObjectCount(true); ++i) {
            const Orvi::ObjectBase* o = note.page->GetObject(i);
            std::vector<uint8_t> block(size_t(std::max(o->GetBinarySize(), 0)));
            if (!block.empty()) o->GetBinary(block.data());
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    };
    const auto before = pageBytes();
    // The page shown afresh, as it comes from its file.
    ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    ASSERT_TRUE(canvas.SetPageDoc(note.page, false));
    const auto page = ControlPixels(layer.b);

    ASSERT_TRUE(canvas.StartReplay());
    ASSERT_TRUE(events.WaitCompleted());
    // The run's last steps are done before the log capture ends.
    ASSERT_TRUE(canvas.StopReplay());
    EXPECT_EQ(canvas.GetReplayState(), 0);
    EXPECT_EQ(kavel_test::LogCapture::Count("Replay skips stroke"), std::size(bad));
    EXPECT_TRUE(engine_test::CanvasLooksLike(ControlPixels(layer.b), page));
    EXPECT_EQ(note.page->GetObjectCount(true), objects);
    EXPECT_EQ(pageBytes(), before);
}

// Handed-out temporary strokes live in the object registry: the canvas's hold keeps them while
// another page is shown and their own page leaves the note; StopTemporaryStroke gives it back,
// and a stroke the caller holds as well stays whole until the caller lets it go.
TEST_F(CanvasReplayControlTest, HandedOutTemporaryStrokesStayUntilTheirLastHolderLetsGo) {
    canvas.StartTemporaryStroke();
    Stroke({{10, 10}, {40, 30}, {70, 20}, {90, 40}});
    Stroke({{20, 60}, {50, 90}});
    Orvi::List* strokes = canvas.GetTemporaryStroke();
    ASSERT_EQ(strokes->GetCount(), 2);
    auto* kept = static_cast<Orvi::ObjectStroke*>(strokes->Get(0));
    auto* dropped = static_cast<Orvi::ObjectStroke*>(strokes->Get(1));
    const int keptHandle = kept->GetRuntimeHandle();
    const int droppedHandle = dropped->GetRuntimeHandle();
    const int keptPoints = kept->GetPointCount();
    ASSERT_GT(keptPoints, 0);
    const Orvi::PointF keptLast = kept->GetPoint()[keptPoints - 1];
    ASSERT_TRUE(kept->BindInstance());  // the caller's own hold

    // Another page shown and the strokes' page removed from the note: the strokes stay.
    Orvi::PageDoc* second = note.note.AppendPage(kSide, kSide);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(canvas.SetPageDoc(second, false));
    ASSERT_TRUE(note.note.RemovePage(0));
    note.pages.erase(note.pages.begin());
    note.page = second;
    ASSERT_EQ(canvas.GetTemporaryStroke()->GetCount(), 2);
    EXPECT_EQ(Orvi::ObjectBase::FindObjectBase(droppedHandle), dropped);
    EXPECT_EQ(dropped->GetType(), Orvi::ObjectBase::TYPE_STROKE);
    EXPECT_GT(dropped->GetPointCount(), 0);
    EXPECT_EQ(second->GetObjectCount(true), 0);

    canvas.StopTemporaryStroke();
    EXPECT_EQ(canvas.GetTemporaryStroke()->GetCount(), 0);
    // The canvas's hold was the only one on the second stroke: it is gone.
    EXPECT_EQ(Orvi::ObjectBase::FindObjectBase(droppedHandle), nullptr);
    // The caller's stroke is still whole (every point read back).
    ASSERT_EQ(Orvi::ObjectBase::FindObjectBase(keptHandle), kept);
    ASSERT_EQ(kept->GetPointCount(), keptPoints);
    EXPECT_EQ(kept->GetPoint()[keptPoints - 1].x, keptLast.x);
    EXPECT_EQ(kept->GetPoint()[keptPoints - 1].y, keptLast.y);
    EXPECT_TRUE(kept->ReleaseInstance());
    EXPECT_EQ(Orvi::ObjectBase::FindObjectBase(keptHandle), nullptr);
}

// A canvas that ends while its replay, having reached the end by itself, still restores the page
// and tells the view: the canvas waits for those last callbacks before anything goes.
TEST_F(CanvasReplayControlTest, ACanvasEndingAsItsReplayEndsWaitsForTheLastCallbacks) {
    ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    ControlBitmap otherView{kSide, kSide}, otherLayer{kSide, kSide}, otherFrame{kSide, kSide};
    ControlEvents ending;
    auto other = std::make_unique<Canvas>();
    ASSERT_TRUE(other->Construct(&engine_test::Table()));
    other->SetCanvasEventListener(new ControlListener(&ending));
    other->SetBitmap(otherView.b);
    other->SetCanvasBitmap(0, otherLayer.b);
    other->SetScreenSize(kSide, kSide, kSide);
    ASSERT_TRUE(other->SetScreenFrameBuffer(otherFrame.b));
    ASSERT_TRUE(other->SetPageDoc(note.page, false));
    Stroke({{10, 10}, {40, 30}, {70, 20}}, PenEvent::TOOLTYPE_ORVI, other.get());
    // The repaint the end of the run sends (the replay already stopped) holds the replay's
    // thread a while; the canvas is ended meanwhile.
    std::mutex gate;
    std::condition_variable opened;
    bool ended = false;
    Canvas* watched = other.get();
    const std::thread::id self = std::this_thread::get_id();
    ending.onUpdate = [&] {
        if (std::this_thread::get_id() == self || watched->GetReplayState() != 0) return;
        {
            std::lock_guard<std::mutex> lock(gate);
            if (ended) return;
            ended = true;
        }
        opened.notify_all();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    ASSERT_TRUE(other->StartReplay());
    {
        std::unique_lock<std::mutex> lock(gate);
        ASSERT_TRUE(opened.wait_for(lock, std::chrono::seconds(60), [&] { return ended; }));
    }
    other.reset();
    // The run finished before the canvas went: progress 100 and onCompleted reached the view.
    EXPECT_EQ(ending.Read([&] { return ending.completed; }), 1);
}

// A canvas that ends in temporary stroke mode gives back its holds; the caller's stays good.
TEST_F(CanvasReplayControlTest, ACallersTemporaryStrokeOutlivesTheCanvas) {
    ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    ControlBitmap otherView{kSide, kSide}, otherLayer{kSide, kSide}, otherFrame{kSide, kSide};
    auto other = std::make_unique<Canvas>();
    ASSERT_TRUE(other->Construct(&engine_test::Table()));
    other->SetBitmap(otherView.b);
    other->SetCanvasBitmap(0, otherLayer.b);
    other->SetScreenSize(kSide, kSide, kSide);
    ASSERT_TRUE(other->SetScreenFrameBuffer(otherFrame.b));
    ASSERT_TRUE(other->SetPageDoc(note.page, false));
    other->StartTemporaryStroke();
    Stroke({{10, 10}, {40, 30}, {70, 20}}, PenEvent::TOOLTYPE_ORVI, other.get());
    Stroke({{30, 70}, {60, 100}}, PenEvent::TOOLTYPE_ORVI, other.get());
    Orvi::List* strokes = other->GetTemporaryStroke();
    ASSERT_EQ(strokes->GetCount(), 2);
    auto* kept = static_cast<Orvi::ObjectStroke*>(strokes->Get(1));
    const int keptHandle = kept->GetRuntimeHandle();
    const int droppedHandle = static_cast<Orvi::ObjectBase*>(strokes->Get(0))->GetRuntimeHandle();
    ASSERT_TRUE(kept->BindInstance());
    other.reset();
    EXPECT_EQ(Orvi::ObjectBase::FindObjectBase(droppedHandle), nullptr);
    ASSERT_EQ(Orvi::ObjectBase::FindObjectBase(keptHandle), kept);
    EXPECT_GT(kept->GetPointCount(), 0);
    EXPECT_TRUE(kept->ReleaseInstance());
    EXPECT_EQ(Orvi::ObjectBase::FindObjectBase(keptHandle), nullptr);
}

// ---- Replay against live drawing through the canvas, with each pen ----------------------------

struct CanvasLiveCase {
    const char* penClass;
    float zoom;
    // Input the page file stores exactly: points on its 1/32 pixel grid, pressures on its
    // 1/4096 grid. Other input is rounded to those grids when the note is saved.
    bool onFileGrid;
    // A whole-number pan of a view smaller than the page (0, 0: the view shows the page whole).
    float panX = 0, panY = 0;
};

class CanvasReplayLiveTest : public ::testing::TestWithParam<CanvasLiveCase> {
protected:
    static constexpr int kSide = 128;
    void SetUp() override { pens.PutBuiltPen(std::string("Orvi") + GetParam().penClass); }
    engine_test::ScratchPens pens;
};

// The user's path: strokes written through OnTouch (then an eraser stroke), the note saved,
// closed and opened again from its file, and the page replayed. The layer after each replayed
// stroke equals the live layer after the same stroke: byte for byte at zoom 1 for input the file
// stores exactly, within the picture tolerance at zoom 2 and for input the save rounds.
TEST_P(CanvasReplayLiveTest, ReplayedStrokesOfTheReopenedNoteEqualTheLiveOnes) {
    const CanvasLiveCase c = GetParam();
    kavel_test::ScratchNote note(1, kSide, kSide);
    const std::string appDir = note.cache.dir() / "app";
    const std::string path = note.cache.dir() / "replayed.kvx";
    Orvi::NoteDoc reopened;
    ControlEvents events;
    ControlBitmap view{kSide, kSide}, layer{kSide, kSide}, frame{kSide, kSide};
    Canvas canvas;
    ASSERT_TRUE(canvas.Construct(&engine_test::Table()));
    canvas.SetCanvasEventListener(new ControlListener(&events));
    canvas.SetBitmap(view.b);
    canvas.SetCanvasBitmap(0, layer.b);
    canvas.SetScreenSize(kSide, kSide, kSide);
    ASSERT_TRUE(canvas.SetScreenFrameBuffer(frame.b));
    ASSERT_TRUE(canvas.SetPageDoc(note.page, false));
    canvas.SetZoom(0, 0, c.zoom);
    ASSERT_EQ(canvas.GetZoomRatio(), c.zoom);
    auto showPan = [&] {
        if (c.panX == 0 && c.panY == 0) return;
        canvas.SetScreenSize(kSide - 32, kSide - 32, kSide - 32);
        canvas.SetPan(c.panX, c.panY, true);
        std::unique_ptr<Orvi::PointF> pan(canvas.GetPan());
        ASSERT_EQ(pan->x, c.panX);
        ASSERT_EQ(pan->y, c.panY);
    };
    showPan();
    ASSERT_TRUE(
        canvas.SetPenStyle(kavel_test::Str(std::string(engine_test::kPackage) + c.penClass).get()));
    canvas.SetPenSize(8);
    canvas.SetPenColor(int(0xD02060A0u));
    canvas.SetEraserSize(12);

    auto touch = [&](int action, int tool, int i, float x, float y, int64_t t) {
        const float pressure = c.onFileGrid ? float(1331 + 46 * i) / 4096 : 0.3f + x / 400;
        if (c.onFileGrid) y = std::round(y * 32) / 32;
        PenEvent e;
        EXPECT_TRUE(e.Construct(action, tool, 2000, 2000 + t, x, y, 0, 0, pressure, 0, 0));
        EXPECT_TRUE(canvas.OnTouch(&e));
    };
    std::vector<std::vector<uint8_t>> live;
    const int n = 24;
    for (int i = 0; i < n; ++i) {
        const int action = i == 0 ? PenEvent::ACTION_DOWN
                                  : (i == n - 1 ? PenEvent::ACTION_UP : PenEvent::ACTION_MOVE);
        touch(action, PenEvent::TOOLTYPE_ORVI, i, 10 + 4.5f * i, 30 + 40 * std::sin(i * 0.3f),
              16 * i);
    }
    live.push_back(ControlPixels(layer.b));
    for (int i = 0; i < 8; ++i) {
        const int action =
            i == 0 ? PenEvent::ACTION_DOWN : (i == 7 ? PenEvent::ACTION_UP : PenEvent::ACTION_MOVE);
        touch(action, PenEvent::TOOLTYPE_ERASER, i, 20 + 12 * i, 20 + 8 * i, 20 * i);
    }
    live.push_back(ControlPixels(layer.b));
    ASSERT_EQ(note.page->GetObjectCount(true), 2);
    // The magic pen reveals the page's own plain paper here: only the others show their ink.
    if (std::string(c.penClass) != "MagicPen") {
        ASSERT_NE(live[0], live[1]);
    }

    // Saved, closed, and opened again from the file.
    ASSERT_TRUE(note.note.Save(kavel_test::Str(path).get()));
    ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    ASSERT_TRUE(note.note.Close(true));
    ASSERT_TRUE(reopened.Construct(kavel_test::Str(appDir).get(), kavel_test::Str(path).get(),
                                   nullptr, 0.0f, Orvi::NoteDoc::MODE_WRITABLE));
    ASSERT_EQ(reopened.GetPageCount(), 1);
    Orvi::PageDoc* page = reopened.GetPage(0);
    ASSERT_TRUE(canvas.SetPageDoc(page, false));
    canvas.SetZoom(0, 0, c.zoom);
    ASSERT_EQ(canvas.GetZoomRatio(), c.zoom);
    showPan();
    ASSERT_EQ(page->GetObjectCount(true), 2);

    // Every repaint the replay asks for is a moment to look at the layer.
    std::vector<std::vector<uint8_t>> seen;
    events.onUpdate = [&] { seen.push_back(ControlPixels(layer.b)); };
    ASSERT_TRUE(canvas.StartReplay());
    ASSERT_TRUE(events.WaitCompleted());
    events.onUpdate = nullptr;
    ASSERT_FALSE(seen.empty());
    for (size_t k = 0; k < live.size(); ++k) {
        SCOPED_TRACE("the layer after stroke " + std::to_string(k));
        if (c.zoom == 1.0f && c.onFileGrid) {
            bool found = false;
            for (const auto& s : seen) found = found || s == live[k];
            EXPECT_TRUE(found) << "never appeared byte for byte";
            continue;
        }
        const auto want = kavel_test::PictureOf(live[k].data(), kSide, kSide, kSide * 4);
        int fewest = kSide * kSide;
        for (const auto& s : seen)
            fewest = std::min(fewest,
                              kavel_test::Mismatches(
                                  kavel_test::PictureOf(s.data(), kSide, kSide, kSide * 4), want));
        EXPECT_TRUE(kavel_test::WithinGoldenLimits(fewest, want)) << fewest << " pixels differ";
    }
    // The replay changed nothing of the page.
    EXPECT_EQ(page->GetObjectCount(true), 2);
    EXPECT_FALSE(page->IsChanged());
    ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    EXPECT_TRUE(reopened.Close(true));
}

INSTANTIATE_TEST_SUITE_P(
    Pens, CanvasReplayLiveTest,
    ::testing::Values(CanvasLiveCase{"InkPen", 1, true}, CanvasLiveCase{"Pencil", 1, true},
                      CanvasLiveCase{"ChineseBrush", 1, true}, CanvasLiveCase{"Brush", 1, true},
                      CanvasLiveCase{"MagicPen", 1, true}, CanvasLiveCase{"InkPen", 2, true},
                      CanvasLiveCase{"Pencil", 2, true}, CanvasLiveCase{"ChineseBrush", 2, true},
                      CanvasLiveCase{"Brush", 2, true}, CanvasLiveCase{"MagicPen", 2, true},
                      // The pencil's grain follows each stamp's exact position, so its rounded
                      // strokes grain differently: only its strokes on the grid are compared.
                      CanvasLiveCase{"InkPen", 1, false}, CanvasLiveCase{"ChineseBrush", 1, false},
                      CanvasLiveCase{"Brush", 1, false}, CanvasLiveCase{"InkPen", 2, false},
                      // Written and replayed in a view panned over a larger page.
                      CanvasLiveCase{"InkPen", 1, true, 7, 3},
                      CanvasLiveCase{"ChineseBrush", 1, true, 7, 3},
                      CanvasLiveCase{"Pencil", 1, true, 16, 9}),
    [](const ::testing::TestParamInfo<CanvasLiveCase>& info) {
        return std::string(info.param.penClass) + "Zoom" + std::to_string(int(info.param.zoom)) +
               (info.param.onFileGrid ? "" : "RoundedBySave") +
               (info.param.panX != 0 || info.param.panY != 0
                    ? "Pan" + std::to_string(int(info.param.panX)) + "x" +
                          std::to_string(int(info.param.panY))
                    : "");
    });

}  // namespace
