// The canvas's workers: page requests on the page worker, cancellation at each step, the cache
// flush a save asks for, teardown during a load, and a stress run of all of them at once.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Canvas/CanvasBody.h"
#include "CanvasTestSupport.h"
#include "HeldWorkers.h"
#include "PageDoc/PageDocCommon.h"
#include "PenTestSupport.h"
#include "kavel_test/Files.h"
#include "kavel_test/IdleCanvasListener.h"
#include "kavel_test/ScratchNote.h"
#include "kavel_test/Text.h"
#include "orvi/Canvas.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/Error.h"
#include "orvi/NativeEventListener.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"

namespace {

namespace fs = std::filesystem;
using Orvi::Canvas;
using Orvi::CanvasAccess;
using Orvi::CanvasBitmap;
using Orvi::CanvasBody;
using Orvi::PageDoc;
using Orvi::RectF;
using Clock = std::chrono::steady_clock;
using kavel_test::Str;

constexpr int kWorkerSide = 64;

// The load events a canvas sent, from whichever thread.
struct WorkerEvents {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, PageDoc*>> log;

    void Add(const char* what, PageDoc* page) {
        std::lock_guard<std::mutex> lock(mutex);
        log.emplace_back(what, page);
        changed.notify_all();
    }
    // Waits until n load events (completed or canceled) came; false after 20 s.
    bool WaitLoads(size_t n) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return CountLoads() >= n; });
    }
    size_t Loads() {
        std::lock_guard<std::mutex> lock(mutex);
        return CountLoads();
    }
    // Callers hold the mutex: the worker adds events while the test reads them.
    size_t CountLoads() const {
        size_t n = 0;
        for (auto& e : log) n += e.first != "update";
        return n;
    }
    std::vector<std::pair<std::string, PageDoc*>> Snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return log;
    }
};

class WorkerListener : public kavel_test::IdleCanvasListener {
public:
    explicit WorkerListener(WorkerEvents* events) : m_events(events) {}
    void onUpdateCanvas(RectF* rect, bool) override {
        if (!rect) m_events->Add("update", nullptr);
    }
    void onPageDocCompleted(PageDoc* page) override { m_events->Add("completed", page); }
    void onPageDocCanceled(PageDoc* page) override { m_events->Add("canceled", page); }

private:
    WorkerEvents* m_events;
};

struct WorkerBitmap {
    CanvasBitmap* b;
    WorkerBitmap(int w, int h) : b(GetCanvasBitmap(w, h, nullptr)) { EXPECT_NE(b, nullptr); }
    ~WorkerBitmap() { DeleteCanvasBitmap(b); }
    WorkerBitmap(const WorkerBitmap&) = delete;
    WorkerBitmap& operator=(const WorkerBitmap&) = delete;
};

uint32_t WorkerPixel(const CanvasBitmap* b, int x, int y) {
    uint32_t v;
    std::memcpy(&v, b->GetBuffer() + size_t(y) * b->GetRowBytes() + size_t(x) * 4, 4);
    return v;
}

uint32_t WorkerPixel(const uint8_t* pixels, int x, int y) {
    uint32_t v;
    std::memcpy(&v, pixels + (size_t(y) * kWorkerSide + size_t(x)) * 4, 4);
    return v;
}

std::vector<uint8_t> WorkerPixels(const CanvasBitmap* b) {
    return {b->GetBuffer(), b->GetBuffer() + size_t(b->GetRowBytes()) * b->GetHeight()};
}

// Equal within tolerance: at most 0.5 % of the channels differ by more than 8.
bool WorkerLooksLike(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return false;
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i) differing += std::abs(int(a[i]) - int(b[i])) > 8;
    return differing <= a.size() / 200;
}

void WorkerStroke(PageDoc* page, float y) {
    auto* stroke = new Orvi::ObjectStroke;
    ASSERT_TRUE(stroke->Construct());
    ASSERT_TRUE(stroke->SetPenName(Str(std::string(engine_test::kPackage) + "InkPen").get()));
    for (int i = 0; i < 6; ++i) stroke->AddPoint({8.0f + 8 * i, y}, 1, i);
    ASSERT_TRUE(page->AppendObject(stroke));
}

std::string WorkerCacheFolder(PageDoc* page) {
    Orvi::String dir;
    dir.Construct();
    EXPECT_TRUE(page->GetInternalDirectory(&dir));
    return kavel_test::Utf8(dir) + "/canvas/" + kavel_test::Utf8(page->GetId());
}

// Holds the page worker at one named step until the test lets it go on.
struct StepGate {
    std::mutex mutex;
    std::condition_variable changed;
    std::string step;  // the step to stop at ("" stops nowhere)
    bool reached = false;
    bool open = false;

    void Arm(const std::string& at) {
        std::lock_guard<std::mutex> lock(mutex);
        step = at;
        reached = open = false;
    }
    void Hook(const char* at) {
        std::unique_lock<std::mutex> lock(mutex);
        if (step.empty() || step != at) return;
        step.clear();  // once
        reached = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return open; });
    }
    bool WaitReached() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return reached; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
};

bool CancelAsked(CanvasBody& body) {
    std::lock_guard<std::mutex> lock(body.workerLock);
    return body.pageDocCancelRequested;
}

// Waits until a cancel reached the worker; false after 20 s.
bool WaitCancelAsked(CanvasBody& body) {
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (!CancelAsked(body)) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A canvas with one layer over pages of a scratch note.
class CanvasWorkerTest : public ::testing::Test {
public:
    CanvasWorkerTest() : note(4, kWorkerSide, kWorkerSide, 1080, 1920) {}
    void SetUp() override {
        pens.PutRecording("InkPen");
        MakeCanvas();
    }
    void MakeCanvas() {
        canvas = std::make_unique<Canvas>();
        ASSERT_TRUE(canvas->Construct(&engine_test::Table()));
        Attach(*canvas, layer0);
        canvas->SetCanvasEventListener(new WorkerListener(&events));
        body().workerStepHook = [this](const char* step) { gate.Hook(step); };
        Orvi::Error::SetError(0);
    }
    void TearDown() override { canvas.reset(); }
    void Attach(Canvas& c, WorkerBitmap& layer) {
        c.SetBitmap(view.b);
        c.SetCanvasBitmap(0, layer.b);
        c.SetScreenSize(kWorkerSide, kWorkerSide, kWorkerSide);
        ASSERT_TRUE(c.SetScreenFrameBuffer(frame.b));
    }
    CanvasBody& body() { return *CanvasAccess::Body(*canvas); }
    // A mouse stroke across the view, kept on the page shown (if any).
    void ViewStroke(float y) {
        for (int i = 0; i < 4; ++i) {
            const int action = i == 0   ? Orvi::PenEvent::ACTION_DOWN
                               : i == 3 ? Orvi::PenEvent::ACTION_UP
                                        : Orvi::PenEvent::ACTION_MOVE;
            Orvi::PenEvent e;
            ASSERT_TRUE(e.Construct(action, 3, 0, 0, 6.0f + 14 * i, y, 0, 0, 1, 0, 0));
            canvas->OnTouch(&e);
        }
    }
    // A mouse stroke along one row whose samples lie closer than the recording pen's reach: the
    // pen's ink as drawn is the ink its redraw of the kept stroke paints. Samples from..to - 1 of
    // its 12.
    static constexpr int kSamples = 12;
    void DenseViewStroke(float y, int from = 0, int to = kSamples) {
        for (int i = from; i < to; ++i) {
            const int action = i == 0              ? Orvi::PenEvent::ACTION_DOWN
                               : i == kSamples - 1 ? Orvi::PenEvent::ACTION_UP
                                                   : Orvi::PenEvent::ACTION_MOVE;
            Orvi::PenEvent e;
            ASSERT_TRUE(e.Construct(action, 3, 0, 0, 6.0f + 4 * i, y, 0, 0, 1, 0, 0));
            canvas->OnTouch(&e);
        }
    }
    // Requests the page and waits for its event.
    // Loads the page and waits for the caches its load asked the background worker to write.
    void Load(PageDoc* page) {
        const size_t before = events.Loads();
        ASSERT_TRUE(canvas->RequestPageDoc(page, false));
        ASSERT_TRUE(events.WaitLoads(before + 1));
        ASSERT_TRUE(CanvasAccess::StopBackgroundThread(*canvas));
    }

    engine_test::ScratchPens pens;
    kavel_test::ScratchNote note;
    WorkerEvents events;
    StepGate gate;
    WorkerBitmap view{kWorkerSide, kWorkerSide}, layer0{kWorkerSide, kWorkerSide},
        frame{kWorkerSide, kWorkerSide};
    std::unique_ptr<Canvas> canvas;
};

TEST_F(CanvasWorkerTest, ARequestedPageIsLoadedAndReportedOnce) {
    PageDoc* page = note.pages[0];
    WorkerStroke(page, 20);
    ASSERT_TRUE(canvas->RequestPageDoc(page, true));
    ASSERT_TRUE(events.WaitLoads(1));
    ASSERT_TRUE(CanvasAccess::StopPageDocThread(*canvas));
    ASSERT_TRUE(CanvasAccess::StopBackgroundThread(*canvas));
    auto log = events.Snapshot();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], std::make_pair(std::string("completed"), page));
    EXPECT_EQ(log[1].first, "update");  // asked for with redraw
    EXPECT_EQ(canvas->GetPageDoc(), page);
    EXPECT_EQ(WorkerPixel(layer0.b, 8, 20), engine_test::kRecordingPenInk);
    EXPECT_TRUE(fs::exists(WorkerCacheFolder(page) + "/bitmap_0000.bin"));
    EXPECT_EQ(page->GetPageSavedEventListener(), canvas.get());

    // Shown again from its cache: the same pixels, no redraw event without redraw.
    const std::vector<uint8_t> drawn = WorkerPixels(layer0.b);
    Load(note.pages[1]);
    EXPECT_NE(WorkerPixel(layer0.b, 8, 20), engine_test::kRecordingPenInk);
    Load(page);
    EXPECT_EQ(WorkerPixels(layer0.b), drawn);
    EXPECT_EQ(events.Snapshot().back(), std::make_pair(std::string("completed"), page));

    // No page: the layers are let go and nothing is reported.
    const size_t loads = events.Loads();
    page->LoadObjectEngine();
    ASSERT_TRUE(canvas->RequestPageDoc(nullptr, true));
    ASSERT_TRUE(CanvasAccess::StopPageDocThread(*canvas));
    EXPECT_EQ(canvas->GetPageDoc(), nullptr);
    EXPECT_EQ(events.Loads(), loads);
    EXPECT_EQ(page->GetPageSavedEventListener(), nullptr);
    page->UnloadObjectEngine();
    EXPECT_FALSE(page->IsObjectLoaded());
}

TEST_F(CanvasWorkerTest, RefusedAndFailedRequests) {
    // A page nobody holds is refused at once, with nothing to wait for.
    PageDoc loose;
    ASSERT_TRUE(loose.Construct(kWorkerSide, kWorkerSide));
    EXPECT_FALSE(canvas->RequestPageDoc(&loose, false));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::ErrorCodes::E_INVALID_STATE);

    // A page whose cache folder cannot be made: the request still ends with an event, naming the
    // page the canvas keeps showing.
    PageDoc* shown = note.pages[0];
    PageDoc* blocked = note.pages[1];
    blocked->LoadObjectEngine();
    Load(shown);
    const std::string folder = WorkerCacheFolder(blocked);
    fs::create_directories(fs::path(folder).parent_path());
    { std::ofstream(folder) << "not a folder"; }
    Load(blocked);
    EXPECT_EQ(events.Snapshot().back(), std::make_pair(std::string("canceled"), shown));
    EXPECT_EQ(canvas->GetPageDoc(), shown);
    EXPECT_EQ(blocked->GetPageSavedEventListener(), nullptr);
    // The test's own hold is the only one left.
    EXPECT_TRUE(blocked->IsObjectLoaded());
    blocked->UnloadObjectEngine();
    EXPECT_FALSE(blocked->IsObjectLoaded());
}

// A stroke at y 20 on the first layer and one at y 40 on a second layer (id 1); the first stays
// current.
void StrokesOnTwoLayers(PageDoc* page) {
    WorkerStroke(page, 20);
    ASSERT_TRUE(page->AppendLayer(1));
    ASSERT_TRUE(page->SetCurrentLayer(1));
    WorkerStroke(page, 40);
    ASSERT_TRUE(page->SetCurrentLayer(0));
}

// Drawn the first time and stored, then shown from both layers' pictures without a redraw.
TEST_F(CanvasWorkerTest, ATwoLayerPageIsDrawnOnceThenShownFromBothCaches) {
    PageDoc* page = note.pages[0];
    ASSERT_NO_FATAL_FAILURE(StrokesOnTwoLayers(page));
    WorkerBitmap layer1(kWorkerSide, kWorkerSide);
    canvas->SetCanvasBitmap(1, layer1.b);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int before = engine_test::RecordedRedraws(pens);
        Load(page);
        if (round == 0) {
            EXPECT_GE(engine_test::RecordedRedraws(pens), before + 2);
        } else {
            EXPECT_EQ(engine_test::RecordedRedraws(pens), before);
        }
        EXPECT_EQ(events.Snapshot().back(), std::make_pair(std::string("completed"), page));
        EXPECT_EQ(page->GetCurrentLayerId(), 0);
        EXPECT_EQ(WorkerPixel(layer0.b, 8, 20), engine_test::kRecordingPenInk);
        EXPECT_EQ(WorkerPixel(layer1.b, 8, 40), engine_test::kRecordingPenInk);
        EXPECT_NE(WorkerPixel(layer0.b, 8, 40), engine_test::kRecordingPenInk);
        EXPECT_TRUE(fs::exists(WorkerCacheFolder(page) + "/bitmap_0000.bin"));
        EXPECT_TRUE(fs::exists(WorkerCacheFolder(page) + "/bitmap_0001.bin"));
        Load(note.pages[1]);
    }
}

// The page worker decodes both layers' pictures at once, each one cancellable: a newer request
// made as the decodes begin cancels the load, the layers keep the page shown, and the page
// loads from its caches afterwards.
TEST_F(CanvasWorkerTest, ATwoLayerPagesPicturesDecodeTogetherAndOneCancelStopsBoth) {
    PageDoc* shown = note.pages[1];
    PageDoc* page = note.pages[0];
    ASSERT_NO_FATAL_FAILURE(StrokesOnTwoLayers(page));
    WorkerBitmap layer1(kWorkerSide, kWorkerSide);
    canvas->SetCanvasBitmap(1, layer1.b);
    Load(page);  // drawn: both caches are written
    Load(shown);
    const std::vector<uint8_t> shown0 = WorkerPixels(layer0.b), shown1 = WorkerPixels(layer1.b);
    gate.Arm("decode");
    ASSERT_TRUE(canvas->RequestPageDoc(page, false));
    ASSERT_TRUE(gate.WaitReached());
    {
        std::lock_guard<std::mutex> state(body().workerLock);
        EXPECT_EQ(body().loadingLayers.size(), 2u);
    }
    auto newer =
        std::async(std::launch::async, [&] { return canvas->RequestPageDoc(shown, false); });
    ASSERT_TRUE(WaitCancelAsked(body()));
    gate.Open();
    ASSERT_TRUE(newer.get());
    ASSERT_TRUE(CanvasAccess::StopPageDocThread(*canvas));
    {
        std::lock_guard<std::mutex> state(body().workerLock);
        EXPECT_TRUE(body().loadingLayers.empty());
    }
    EXPECT_EQ(events.Snapshot().back(), std::make_pair(std::string("completed"), shown));
    EXPECT_EQ(WorkerPixels(layer0.b), shown0);
    EXPECT_EQ(WorkerPixels(layer1.b), shown1);
    const int before = engine_test::RecordedRedraws(pens);
    Load(page);
    EXPECT_EQ(engine_test::RecordedRedraws(pens), before);
    EXPECT_EQ(WorkerPixel(layer0.b, 8, 20), engine_test::kRecordingPenInk);
    EXPECT_EQ(WorkerPixel(layer1.b, 8, 40), engine_test::kRecordingPenInk);
}

// With every kept worker busy, the second layer's decode stays queued: a cancel then stops the
// load without waiting for a worker (the queued decode is taken back and never runs), and the
// loads that follow decode their layers on the page worker itself.
TEST_F(CanvasWorkerTest, ACancelWhileALayerDecodeIsQueuedWaitsForNoWorker) {
    PageDoc* shown = note.pages[1];
    PageDoc* page = note.pages[0];
    ASSERT_NO_FATAL_FAILURE(StrokesOnTwoLayers(page));
    WorkerBitmap layer1(kWorkerSide, kWorkerSide);
    canvas->SetCanvasBitmap(1, layer1.b);
    Load(page);  // drawn: both caches are written
    Load(shown);
    const std::vector<uint8_t> shown0 = WorkerPixels(layer0.b), shown1 = WorkerPixels(layer1.b);
    {
        engine_test::HeldWorkers held;
        ASSERT_TRUE(held.AllHeld());
        gate.Arm("decode");
        ASSERT_TRUE(canvas->RequestPageDoc(page, false));
        ASSERT_TRUE(gate.WaitReached());
        auto newer =
            std::async(std::launch::async, [&] { return canvas->RequestPageDoc(shown, false); });
        ASSERT_TRUE(WaitCancelAsked(body()));
        gate.Open();
        ASSERT_TRUE(newer.get());
        ASSERT_TRUE(CanvasAccess::StopPageDocThread(*canvas));
        EXPECT_EQ(events.Snapshot().back(), std::make_pair(std::string("completed"), shown));
        EXPECT_EQ(WorkerPixels(layer0.b), shown0);
        EXPECT_EQ(WorkerPixels(layer1.b), shown1);
        // Still held: the page's own load decodes both pictures here.
        const int before = engine_test::RecordedRedraws(pens);
        Load(page);
        EXPECT_EQ(engine_test::RecordedRedraws(pens), before);
        EXPECT_EQ(WorkerPixel(layer0.b, 8, 20), engine_test::kRecordingPenInk);
        EXPECT_EQ(WorkerPixel(layer1.b, 8, 40), engine_test::kRecordingPenInk);
        EXPECT_NE(WorkerPixel(layer0.b, 8, 40), engine_test::kRecordingPenInk);
    }
}

// A load is cancelled by a newer request at each of its steps: the first ends cancelled, naming
// the page shown at that point, and only the second completes. No hold is left behind.
TEST_F(CanvasWorkerTest, ANewerRequestCancelsTheRunningLoadAtEachStep) {
    PageDoc* before = note.pages[0];
    PageDoc* first = note.pages[1];
    PageDoc* second = note.pages[2];
    WorkerStroke(first, 20);
    WorkerStroke(second, 40);
    // The first page gets a screen cache, so that its load decodes.
    Load(first);
    struct Case {
        const char* step;
        bool namesPrevious;  // the cancel event names the page shown before the load
    };
    const Case cases[] = {{"start", true},
                          {"folders", true},
                          {"cache accepted", false},
                          {"decode", false},
                          {"drawn", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        Load(before);
        const size_t loads = events.Loads();
        gate.Arm(c.step);
        ASSERT_TRUE(canvas->RequestPageDoc(first, false));
        ASSERT_TRUE(gate.WaitReached());
        auto newer =
            std::async(std::launch::async, [&] { return canvas->RequestPageDoc(second, true); });
        ASSERT_TRUE(WaitCancelAsked(body()));
        gate.Open();
        ASSERT_TRUE(newer.get());
        ASSERT_TRUE(events.WaitLoads(loads + 2));
        auto log = events.Snapshot();
        std::vector<std::pair<std::string, PageDoc*>> loadsSeen;
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].first != "update") loadsSeen.push_back(log[i]);
        ASSERT_EQ(loadsSeen.size(), loads + 2);
        EXPECT_EQ(loadsSeen[loads],
                  std::make_pair(std::string("canceled"), c.namesPrevious ? before : first));
        EXPECT_EQ(loadsSeen[loads + 1], std::make_pair(std::string("completed"), second));
        EXPECT_EQ(canvas->GetPageDoc(), second);
        EXPECT_EQ(WorkerPixel(layer0.b, 8, 40), engine_test::kRecordingPenInk);
        EXPECT_NE(WorkerPixel(layer0.b, 8, 20), engine_test::kRecordingPenInk);
        EXPECT_EQ(first->GetPageSavedEventListener(), nullptr);
        first->LoadObjectEngine();
        first->UnloadObjectEngine();
        EXPECT_FALSE(first->IsObjectLoaded()) << "the cancelled load kept a hold";
    }
    // Every request's hold was given back: a page the note lets go of goes.
    ASSERT_TRUE(canvas->RequestPageDoc(nullptr, false));
    ASSERT_TRUE(CanvasAccess::StopPageDocThread(*canvas));
    const int handle = first->GetRuntimeHandle();
    ASSERT_TRUE(note.note.RemovePage(1));
    EXPECT_EQ(PageDoc::FindPageDoc(handle), nullptr);
}

// What a canvas shows of a page: a fresh canvas bound to it, redrawn when asked.
std::vector<uint8_t> FreshShowing(CanvasWorkerTest* test, PageDoc* page, bool redraw);

TEST_F(CanvasWorkerTest, PixelsDrawnAndNotSavedAreNeverShownFromAStaleCache) {
    PageDoc* page = note.pages[0];
    WorkerStroke(page, 10);
    Load(page);  // redrawn: its cache is written
    ASSERT_TRUE(fs::exists(WorkerCacheFolder(page) + "/bitmap_0000.bin"));
    const int objects = page->GetObjectCount(true);
    const std::vector<uint8_t> beforeStroke = WorkerPixels(layer0.b);
    ViewStroke(30);
    ASSERT_EQ(page->GetObjectCount(true), objects + 1);
    const std::vector<uint8_t> drawn = WorkerPixels(layer0.b);
    ASSERT_FALSE(WorkerLooksLike(drawn, beforeStroke));
    // Another holder of the page's objects: letting go of the page does not save it.
    page->LoadObjectEngine();
    Load(note.pages[1]);
    Load(page);
    page->UnloadObjectEngine();
    EXPECT_EQ(events.Snapshot().back(), std::make_pair(std::string("completed"), page));
    // Shown with the new stroke: as drawn (a cache written since) or as a redraw draws it, never
    // from the cache written before the stroke.
    const std::vector<uint8_t> shown = WorkerPixels(layer0.b);
    EXPECT_FALSE(WorkerLooksLike(shown, beforeStroke));
    EXPECT_TRUE(WorkerLooksLike(shown, drawn) ||
                WorkerLooksLike(shown, FreshShowing(this, page, true)));
}

// A requested page whose cache is stamped current but whose picture will not decode (or is
// gone) is redrawn from its objects and reported completed.
TEST_F(CanvasWorkerTest, ACachePictureThatWillNotDecodeIsRedrawnFromThePage) {
    PageDoc* page = note.pages[0];
    WorkerStroke(page, 20);
    Load(page);  // redrawn: its cache is written
    const std::string picture = WorkerCacheFolder(page) + "/bitmap_0000.bin";
    ASSERT_TRUE(fs::exists(picture));
    const std::vector<uint8_t> good = kavel_test::ReadBytes(picture);
    const std::vector<uint8_t> drawn = WorkerPixels(layer0.b);
    ASSERT_EQ(WorkerPixel(layer0.b, 8, 20), engine_test::kRecordingPenInk);
    for (const engine_test::PageDamage& d : engine_test::PageDamages()) {
        SCOPED_TRACE(d.name);
        Load(note.pages[1]);
        std::vector<uint8_t> bytes = good;
        d.damage(bytes);
        if (d.remove)
            fs::remove(picture);
        else
            kavel_test::WriteBytes(picture, bytes);
        const int before = engine_test::RecordedRedraws(pens);
        Load(page);
        EXPECT_EQ(events.Snapshot().back(), std::make_pair(std::string("completed"), page));
        EXPECT_GT(engine_test::RecordedRedraws(pens), before);
        EXPECT_EQ(WorkerPixels(layer0.b), drawn);
    }
}

// A load given up once the new page is bound (after its cache was accepted, or while the cache
// decodes) leaves the layer cleared or with the previous page's pixels: strokes written on it and
// the page's save that follows never make that layer the page's cache, and the page is shown,
// then and in every later run, as its objects draw it.
TEST_F(CanvasWorkerTest, ALoadCancelledAfterThePageIsBoundNeverStoresItsLayerAsThePagesCache) {
    const struct {
        const char* step;
        size_t shown, loaded;  // pages
    } cases[] = {{"cache accepted", 0, 1}, {"decode", 2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        PageDoc* shown = note.pages[c.shown];
        PageDoc* loaded = note.pages[c.loaded];
        WorkerStroke(shown, 20);
        WorkerStroke(loaded, 40);
        Load(loaded);  // its cache is written
        Load(shown);
        gate.Arm(c.step);
        ASSERT_TRUE(canvas->RequestPageDoc(loaded, false));
        ASSERT_TRUE(gate.WaitReached());
        std::thread canceller([this] { CanvasAccess::CancelPageDocThread(*canvas); });
        ASSERT_TRUE(WaitCancelAsked(body()));
        gate.Open();
        canceller.join();
        ASSERT_TRUE(CanvasAccess::StopPageDocThread(*canvas));
        EXPECT_EQ(events.Snapshot().back(), std::make_pair(std::string("canceled"), loaded));
        ASSERT_EQ(canvas->GetPageDoc(), loaded);
        // Written on the page the canvas is bound to; letting go of the page saves it.
        ViewStroke(52);
        Load(shown);
        const std::vector<uint8_t> later = FreshShowing(this, loaded, false);
        const std::vector<uint8_t> drawn = FreshShowing(this, loaded, true);
        EXPECT_EQ(WorkerPixel(drawn.data(), 8, 40), engine_test::kRecordingPenInk);
        EXPECT_TRUE(WorkerLooksLike(later, drawn));
        Load(loaded);
        EXPECT_TRUE(WorkerLooksLike(WorkerPixels(layer0.b), drawn));
    }
}

// A stroke begun while one page was shown and ended after another was bound is kept on the new
// page, whose layer shows it whole (the redraw had wiped its first half from the floating
// layer); the cache stored is the page as its objects draw it.
TEST_F(CanvasWorkerTest, AStrokeAcrossAPageChangeIsShownAndStoredWhole) {
    PageDoc* first = note.pages[0];
    PageDoc* second = note.pages[1];
    WorkerStroke(first, 10);
    WorkerStroke(second, 40);
    Load(first);
    DenseViewStroke(24, 0, kSamples / 2);
    // Without a cache the page is redrawn, which clears the ink of the stroke so far.
    ASSERT_TRUE(canvas->SetPageDoc(second, false));
    DenseViewStroke(24, kSamples / 2, kSamples);
    ASSERT_EQ(second->GetObjectCount(true), 2);
    // The new page's layer shows the whole stroke, its first half too.
    EXPECT_EQ(WorkerPixel(layer0.b, 8, 24), engine_test::kRecordingPenInk);
    ASSERT_TRUE(canvas->SetPageDoc(nullptr, false));  // letting go saves the page
    const std::vector<uint8_t> later = FreshShowing(this, second, false);
    const std::vector<uint8_t> drawn = FreshShowing(this, second, true);
    EXPECT_EQ(WorkerPixel(drawn.data(), 8, 24), engine_test::kRecordingPenInk);
    EXPECT_TRUE(WorkerLooksLike(later, drawn));
}

// A redraw of the page while a gesture is under way (the page worker's, or a change to the page)
// wipes what the gesture drew so far: the stroke's ink in the floating layer, the eraser's work
// on the layer. At the gesture's end the layer shows the whole gesture, as the page's objects
// draw it, and that is what is stored as the page's cache.
TEST_F(CanvasWorkerTest, AGestureCutByARedrawEndsWhole) {
    struct Case {
        const char* name;
        bool eraser;
    };
    const Case cases[] = {{"pen", false}, {"eraser", true}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        PageDoc* page = note.pages[i];
        // The eraser gets dense ink under its path: its work shows wherever it passed.
        if (c.eraser)
            for (float y = 14; y <= 34; y += 2) WorkerStroke(page, y);
        Load(page);
        canvas->SetToolTypeAction(3, c.eraser ? Canvas::ACTION_ERASER : Canvas::ACTION_STROKE);
        DenseViewStroke(24, 0, kSamples / 2);
        ASSERT_TRUE(CanvasAccess::RedrawAll(*canvas, false));
        DenseViewStroke(24, kSamples / 2, kSamples);
        const std::vector<uint8_t> shown = WorkerPixels(layer0.b);
        // The gesture's first half, where the redraw wiped it.
        if (c.eraser)
            EXPECT_NE(WorkerPixel(shown.data(), 10, 24), engine_test::kRecordingPenInk);
        else
            EXPECT_EQ(WorkerPixel(shown.data(), 10, 24), engine_test::kRecordingPenInk);
        ASSERT_TRUE(canvas->SetPageDoc(nullptr, false));  // letting go saves the page
        const std::vector<uint8_t> later = FreshShowing(this, page, false);
        const std::vector<uint8_t> drawn = FreshShowing(this, page, true);
        EXPECT_TRUE(WorkerLooksLike(shown, drawn));
        EXPECT_TRUE(WorkerLooksLike(later, drawn));
    }
}

TEST_F(CanvasWorkerTest, ASaveOnlyAsksForTheFlushAndTheBackgroundWorkerWritesIt) {
    PageDoc* page = note.pages[0];
    Load(page);
    const std::string cache = WorkerCacheFolder(page) + "/bitmap_0000.bin";
    fs::remove(cache);
    WorkerStroke(page, 30);
    const Orvi::ObjectList* objects = page->GetObjectList();
    ASSERT_NE(objects, nullptr);
    CanvasAccess::DrawObject(*canvas, objects->Get(objects->GetCount() - 1));
    ASSERT_TRUE(body().layers.at(0)->layer.IsCanvasDirty());
    {
        // The saving thread never waits for the canvas lock (it may hold the page lock, which
        // comes after it).
        std::lock_guard<std::recursive_mutex> held(body().screenLock);
        auto saved = std::async(std::launch::async, [&] { canvas->OnPageSaved(page); });
        EXPECT_EQ(saved.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_FALSE(fs::exists(cache));
    }
    ASSERT_TRUE(CanvasAccess::StopBackgroundThread(*canvas));
    EXPECT_TRUE(fs::exists(cache));
    EXPECT_FALSE(body().layers.at(0)->layer.IsCanvasDirty());

    // Another page's save writes nothing.
    WorkerStroke(page, 50);
    CanvasAccess::DrawObject(*canvas, objects->Get(objects->GetCount() - 1));
    canvas->OnPageSaved(note.pages[1]);
    ASSERT_TRUE(CanvasAccess::StopBackgroundThread(*canvas));
    EXPECT_TRUE(body().layers.at(0)->layer.IsCanvasDirty());
}

std::atomic<int> g_pageCallsOffThread{0};

void CountPageCallOffThread(uint32_t owner, uint32_t caller) {
    ++g_pageCallsOffThread;
    ADD_FAILURE() << "a page call from thread " << caller << ", the page is thread " << owner
                  << "'s";
}

// Fails every page call made off the page's own thread while it is installed.
struct PageThreadGuard {
    PageThreadGuard() {
        g_pageCallsOffThread = 0;
        Orvi::Doc::SetPageThreadViolationHook(&CountPageCallOffThread);
    }
    ~PageThreadGuard() { Orvi::Doc::SetPageThreadViolationHook(nullptr); }
    PageThreadGuard(const PageThreadGuard&) = delete;
    PageThreadGuard& operator=(const PageThreadGuard&) = delete;
};

// Waits until the background worker has taken the store asked for and written it; false after
// 20 s.
bool WaitStoreWritten(CanvasBody& body) {
    const auto end = Clock::now() + std::chrono::seconds(20);
    for (;;) {
        {
            std::lock_guard<std::mutex> state(body.workerLock);
            if (!body.flushRequestedPage) break;
        }
        if (Clock::now() > end) return false;
        std::this_thread::yield();
    }
    // Taken under the canvas lock, with the store lock held until the files are written.
    { std::lock_guard<std::recursive_mutex> canvasLock(body.screenLock); }
    { std::lock_guard<std::mutex> writing(body.storeLock); }
    return true;
}

TEST_F(CanvasWorkerTest, TheBackgroundWorkerStoresTheCacheWithoutCallingThePage) {
    PageDoc* page = note.pages[0];
    const std::string folder = WorkerCacheFolder(page);
    const std::string picture = folder + "/bitmap_0000.bin";
    std::vector<uint8_t> drawn;
    {
        PageThreadGuard guard;
        // Bound and drawn on the page's own thread: the store it asks for runs on the worker.
        ASSERT_TRUE(canvas->SetPageDoc(page, false));
        ASSERT_TRUE(WaitStoreWritten(body()));

        // A save asks for the store on the page's thread; the worker takes and writes it.
        fs::remove(picture);
        WorkerStroke(page, 30);
        const Orvi::ObjectList* objects = page->GetObjectList();
        ASSERT_NE(objects, nullptr);
        CanvasAccess::DrawObject(*canvas, objects->Get(objects->GetCount() - 1));
        ASSERT_TRUE(body().layers.at(0)->layer.IsCanvasDirty());
        canvas->OnPageSaved(page);
        ASSERT_TRUE(WaitStoreWritten(body()));
        EXPECT_TRUE(fs::exists(picture));
        EXPECT_TRUE(fs::exists(folder + "/CACHE_EDIT_TIME.bin"));
        EXPECT_FALSE(body().layers.at(0)->layer.IsCanvasDirty());
        // The page names its last edited picture, on its own thread.
        const Orvi::String* named = page->GetLastEditedPageImagePath();
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(kavel_test::Utf8(*named), picture);
        EXPECT_EQ(g_pageCallsOffThread.load(), 0);
        drawn = WorkerPixels(layer0.b);
    }

    // The stored picture is the page's: shown again, it comes from the cache.
    ASSERT_TRUE(canvas->SetPageDoc(note.pages[1], false));
    ASSERT_TRUE(WaitStoreWritten(body()));
    ASSERT_TRUE(canvas->SetPageDoc(page, false));
    EXPECT_TRUE(WorkerLooksLike(WorkerPixels(layer0.b), drawn));
    ASSERT_TRUE(CanvasAccess::StopBackgroundThread(*canvas));
}

TEST_F(CanvasWorkerTest, ClearingTheCanvasDuringALoadCancelsItWithoutHanging) {
    for (const char* step : {"start", "folders", "drawn"}) {
        SCOPED_TRACE(step);
        if (!canvas) MakeCanvas();
        WorkerStroke(note.pages[0], 20);
        note.pages[0]->LoadObjectEngine();
        const size_t loads = events.Loads();
        gate.Arm(step);
        ASSERT_TRUE(canvas->RequestPageDoc(note.pages[0], true));
        ASSERT_TRUE(gate.WaitReached());
        CanvasBody* b = &body();
        std::thread opener([&] {
            WaitCancelAsked(*b);
            gate.Open();
        });
        const auto start = Clock::now();
        canvas.reset();
        const auto took = Clock::now() - start;
        opener.join();
        EXPECT_LT(took, std::chrono::seconds(1));
        ASSERT_EQ(events.Loads(), loads + 1);
        EXPECT_EQ(events.Snapshot().back().first, "canceled");
        EXPECT_EQ(note.pages[0]->GetPageSavedEventListener(), nullptr);
        EXPECT_TRUE(note.pages[0]->IsObjectLoaded());
        note.pages[0]->UnloadObjectEngine();
        EXPECT_FALSE(note.pages[0]->IsObjectLoaded());
    }
}

TEST_F(CanvasWorkerTest, APageRemovedFromItsNoteDuringTheLoadStaysWholeUntilTheLoadEnds) {
    PageDoc* page = note.pages[3];
    WorkerStroke(page, 20);
    const int handle = page->GetRuntimeHandle();
    gate.Arm("start");
    ASSERT_TRUE(canvas->RequestPageDoc(page, false));
    ASSERT_TRUE(gate.WaitReached());
    ASSERT_TRUE(note.note.RemovePage(3));
    note.pages.pop_back();
    EXPECT_TRUE(PageDoc::IsExist(page));  // the request's hold
    gate.Open();
    ASSERT_TRUE(events.WaitLoads(1));
    ASSERT_TRUE(CanvasAccess::StopPageDocThread(*canvas));
    // Detached from its note the page has no folder: the load ends cancelled, and the last hold
    // gone, the page goes.
    EXPECT_EQ(events.Snapshot().back(), std::make_pair(std::string("canceled"), (PageDoc*)nullptr));
    EXPECT_EQ(canvas->GetPageDoc(), nullptr);
    EXPECT_EQ(PageDoc::FindPageDoc(handle), nullptr);
}

// The view draws and pans, another thread requests pages (and no page) at random, a third
// tells the canvas of saves, and a page leaves the note meanwhile. Run freely and with every
// worker step held up a little, so that the steps interleave with everything else, each with
// several seeds. At the end every page is shown as its objects draw it: bound again, and by a
// fresh canvas (a later run), never from a cache of other pixels.
struct StressRun {
    bool slowSteps;
    unsigned seed;
};

class CanvasWorkerStress : public CanvasWorkerTest,
                           public ::testing::WithParamInterface<StressRun> {};

TEST_P(CanvasWorkerStress, ViewRequestsAndSavesAtOnce) {
    const bool slowSteps = GetParam().slowSteps;
    const unsigned seed = GetParam().seed;
    std::vector<PageDoc*> pages = note.pages;
    for (size_t i = 0; i < pages.size(); ++i) WorkerStroke(pages[i], 10.0f + 12 * float(i));
    if (slowSteps) {
        body().workerStepHook = [](const char*) {
            thread_local std::mt19937 random(7);
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
        };
    }
    std::atomic<bool> stop{false};
    std::vector<PageDoc*> requestable(pages.begin(), pages.end() - 1);
    std::thread requester([&] {
        std::mt19937 random(seed);
        for (int i = 0; i < 200; ++i) {
            const size_t pick = random() % (requestable.size() + 1);
            canvas->RequestPageDoc(pick == requestable.size() ? nullptr : requestable[pick],
                                   (i & 1) != 0);
            if (random() % 3 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        }
    });
    std::thread saver([&] {
        std::mt19937 random(seed + 1000);
        while (!stop) {
            canvas->OnPageSaved(requestable[random() % requestable.size()]);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    std::mt19937 random(seed + 2000);
    uint32_t seen = 0;
    for (int i = 0; i < 300; ++i) {
        canvas->SetPan(float(random() % 8), float(random() % 8), true);
        canvas->UpdateScreen(true);
        {
            Canvas::FrameLock lock(*canvas);
            seen ^= WorkerPixel(layer0.b, int(random() % kWorkerSide), 20);
        }
        if (i == 50) {
            // A page the requester never asks for leaves the note while loads run.
            ASSERT_TRUE(note.note.RemovePage(3));
            note.pages.pop_back();
        }
        // Written on whatever page is bound, between and during the loads.
        if (i % 4 == 0) DenseViewStroke(float(4 + i % 50));
    }
    requester.join();
    stop = true;
    saver.join();

    ASSERT_TRUE(CanvasAccess::StopPageDocThread(*canvas));
    for (size_t i = 0; i < requestable.size(); ++i) {
        SCOPED_TRACE(i);
        PageDoc* page = requestable[i];
        Load(page);
        EXPECT_EQ(canvas->GetPageDoc(), page);
        const std::vector<uint8_t> shown = WorkerPixels(layer0.b);
        const std::vector<uint8_t> later = FreshShowing(this, page, false);
        const std::vector<uint8_t> drawn = FreshShowing(this, page, true);
        EXPECT_TRUE(WorkerLooksLike(shown, drawn)) << "seen " << seen;
        EXPECT_TRUE(WorkerLooksLike(later, drawn));
    }
    const auto start = Clock::now();
    canvas.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

INSTANTIATE_TEST_SUITE_P(Steps, CanvasWorkerStress,
                         ::testing::Values(StressRun{false, 1}, StressRun{true, 1},
                                           StressRun{false, 2}, StressRun{true, 2},
                                           StressRun{false, 3}, StressRun{true, 3}));

std::vector<uint8_t> FreshShowing(CanvasWorkerTest* test, PageDoc* page, bool redraw) {
    WorkerBitmap layer(kWorkerSide, kWorkerSide);
    Canvas fresh;
    EXPECT_TRUE(fresh.Construct(&engine_test::Table()));
    test->Attach(fresh, layer);
    EXPECT_TRUE(fresh.SetPageDoc(page, false));
    if (redraw) {
        EXPECT_TRUE(CanvasAccess::RedrawAll(fresh, false));
    }
    return WorkerPixels(layer.b);
}

}  // namespace
