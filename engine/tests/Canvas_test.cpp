#include "orvi/Canvas.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Canvas/CanvasBody.h"
#include "Canvas/CanvasLayer/CacheSeal.h"
#include "CanvasTestSupport.h"
#include "HeldWorkers.h"
#include "PenTestSupport.h"
#include "_FaultPoint/FaultPoint.h"
#include "kavel_test/Files.h"
#include "kavel_test/Floats.h"
#include "kavel_test/IdleCanvasListener.h"
#include "kavel_test/ScratchNote.h"
#include "kavel_test/Text.h"
#include "orvi/BitmapFactory.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/Error.h"
#include "orvi/NativeEventListener.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "tovric/TovricFile.h"

namespace {

namespace fs = std::filesystem;
using kavel_test::kInf;
using kavel_test::kNaN;
using kavel_test::Str;
using Orvi::Canvas;
using Orvi::CanvasAccess;
using Orvi::CanvasBitmap;
using Orvi::CanvasBody;
using Orvi::Error;
using Orvi::PageDoc;
using Orvi::RectF;

// ---- Helpers

uint32_t CanvasPixel(const Orvi::Bitmap* b, int x, int y) {
    uint32_t v;
    std::memcpy(&v, b->GetBuffer() + size_t(y) * b->GetRowBytes() + size_t(x) * 4, 4);
    return v;
}

void FillCanvasBitmap(CanvasBitmap* b, uint32_t v) {
    uint32_t* p = reinterpret_cast<uint32_t*>(b->Lock());
    for (int i = 0; i < b->GetWidth() * b->GetHeight(); ++i) p[i] = v;
    cairo_surface_mark_dirty(b->surface);
}

void FillCanvasRect(CanvasBitmap* b, int l, int t, int r, int bottom, uint32_t v) {
    uint32_t* p = reinterpret_cast<uint32_t*>(b->Lock());
    for (int y = t; y < bottom; ++y)
        for (int x = l; x < r; ++x) p[y * b->GetWidth() + x] = v;
    cairo_surface_mark_dirty(b->surface);
}

std::vector<uint8_t> CanvasPixels(const Orvi::Bitmap* b) {
    return {b->GetBuffer(), b->GetBuffer() + size_t(b->GetRowBytes()) * b->GetHeight()};
}

// What a canvas reported, shared with the listener it owns (and frees).
struct CanvasEvents {
    std::vector<std::string> log;
    int destroyed = 0;
    int updates = 0;
    int zooms = 0;
    bool lastRectNull = false;
    RectF lastRect{0, 0, 0, 0};
    bool lastValid = false;
};

class CanvasTestListener : public kavel_test::IdleCanvasListener {
public:
    explicit CanvasTestListener(CanvasEvents* events) : m_events(events) {}
    ~CanvasTestListener() override { ++m_events->destroyed; }
    void onUpdateCanvas(RectF* rect, bool valid) override {
        ++m_events->updates;
        m_events->lastRectNull = rect == nullptr;
        if (rect) m_events->lastRect = *rect;
        m_events->lastValid = valid;
        m_events->log.push_back(std::string("update") + (rect ? "" : " all") +
                                (valid ? " valid" : ""));
    }
    void onZoom(float, float, float) override {
        ++m_events->zooms;
        m_events->log.push_back("zoom");
    }

private:
    CanvasEvents* m_events;
};

// A bitmap the test owns, standing for the view's bitmaps (canvas bitmap, layer bitmaps, frame
// buffer).
struct ViewBitmap {
    CanvasBitmap* b;
    ViewBitmap(int w, int h) : b(GetCanvasBitmap(w, h, nullptr)) { EXPECT_NE(b, nullptr); }
    ~ViewBitmap() { DeleteCanvasBitmap(b); }
    ViewBitmap(const ViewBitmap&) = delete;
    ViewBitmap& operator=(const ViewBitmap&) = delete;
};

// A constructed canvas with the recording pen as the default pen, a page-size canvas bitmap,
// one layer (id 0), a screen of the frame buffer's size and a listener.
class CanvasTest : public ::testing::Test {
protected:
    static constexpr int kPageW = 64, kPageH = 64;

    void SetUp() override {
        pens.PutRecording("InkPen");
        pens.PutRecording("Pencil");
        ASSERT_TRUE(canvas.Construct(&engine_test::Table()));
        canvas.SetCanvasEventListener(new CanvasTestListener(&events));
        Error::SetError(0);
    }
    // The view's bitmaps handed to the canvas.
    void Prepare(int fbW = 80, int fbH = 80) {
        view = std::make_unique<ViewBitmap>(kPageW, kPageH);
        layer0 = std::make_unique<ViewBitmap>(kPageW, kPageH);
        frame = std::make_unique<ViewBitmap>(fbW, fbH);
        canvas.SetBitmap(view->b);
        canvas.SetCanvasBitmap(0, layer0->b);
        canvas.SetScreenSize(fbW, fbH, fbH);
        ASSERT_TRUE(canvas.SetScreenFrameBuffer(frame->b));
    }
    CanvasBody& body() { return *CanvasAccess::Body(canvas); }
    Orvi::CanvasLayer& layerAt(size_t i) { return body().layers.at(i)->layer; }

    engine_test::ScratchPens pens;
    CanvasEvents events;
    Canvas canvas;
    std::unique_ptr<ViewBitmap> view, layer0, frame;
};

// ---- Canvas object

TEST(CanvasHandle, OperationsWithoutBodyDoNothing) {
    Canvas c;
    EXPECT_EQ(c.GetZoomRatio(), 1.0f);
    EXPECT_EQ(c.GetMaxZoomRatio(), 4.0f);
    EXPECT_EQ(c.GetMinZoomRatio(), 1.0f);
    EXPECT_EQ(c.GetPan(), nullptr);
    EXPECT_EQ(c.GetBitmap(), nullptr);
    EXPECT_EQ(c.GetPenStyle(), nullptr);
    EXPECT_EQ(c.GetToolTypeAction(2), Canvas::ACTION_NONE);
    EXPECT_FALSE(c.SetEraserCursorVisible(true));
    EXPECT_FALSE(c.SetMaxZoomRatio(2));
    EXPECT_FALSE(c.SetMinZoomRatio(0.5f));
    EXPECT_FALSE(c.SetPageDoc(nullptr, false));
    EXPECT_FALSE(c.UpdateAllScreenFrameBuffer());
    EXPECT_FALSE(c.SetForceStretchView(true, 10, 10));
    EXPECT_FALSE(c.IsZoomable());
    EXPECT_EQ(c.GetEraserSize(), 0.0f);
    c.SetZoom(1, 1, 2);
    c.SetPan(1, 1, true);
    c.SetCanvasBitmap(0, nullptr);
    c.RemoveCanvasBitmap();
    c.CancelStroke();
    { Canvas::FrameLock lock(c); }
}

TEST_F(CanvasTest, ConstructTwiceFailsAndTheCanvasKeepsWorking) {
    EXPECT_FALSE(canvas.Construct(&engine_test::Table()));
    EXPECT_EQ(Error::GetError(), Orvi::ErrorCodes::E_ALREADY_INIT);
    Prepare();
    canvas.SetZoom(0, 0, 2);
    EXPECT_EQ(canvas.GetZoomRatio(), 2.0f);
    EXPECT_NE(canvas.GetPenStyle(), nullptr);
}

TEST_F(CanvasTest, ToolActionsDefaultsAndSettings) {
    // Finger, pen, eraser end, mouse, unknown tool.
    const struct {
        int tool;
        Canvas::ActionType action;
    } defaults[] = {{0, Canvas::ACTION_NONE},   {1, Canvas::ACTION_GESTURE},
                    {2, Canvas::ACTION_STROKE}, {3, Canvas::ACTION_STROKE},
                    {4, Canvas::ACTION_ERASER}, {5, Canvas::ACTION_NONE},
                    {-1, Canvas::ACTION_NONE}};
    for (const auto& d : defaults) EXPECT_EQ(canvas.GetToolTypeAction(d.tool), d.action) << d.tool;
    EXPECT_EQ(body().toolTypeAction[Canvas::kSecondPointerSlot], Canvas::ACTION_GESTURE);

    const struct {
        int tool;
        int action;
        int slot;  // the slot that must hold `stored` afterwards
        int32_t stored;
        Canvas::ActionType read;  // what GetToolTypeAction(tool) answers
    } cases[] = {
        {5, 2, 5, 2, Canvas::ACTION_NONE},  // the second pointer's slot is not readable
        {1, 9, 1, 0, Canvas::ACTION_NONE},  // actions past the table are none
        {1, -3, 1, 0, Canvas::ACTION_NONE},
        {2, 6, 2, 6, Canvas::ACTION_SELECTION},
    };
    for (const auto& c : cases) {
        canvas.SetToolTypeAction(c.tool, static_cast<Canvas::ActionType>(c.action));
        EXPECT_EQ(body().toolTypeAction[c.slot], c.stored) << c.tool << " " << c.action;
        EXPECT_EQ(canvas.GetToolTypeAction(c.tool), c.read) << c.tool << " " << c.action;
    }
    int32_t before[Canvas::kToolTypeSlots];
    std::memcpy(before, body().toolTypeAction, sizeof before);
    canvas.SetToolTypeAction(6, Canvas::ACTION_STROKE);
    canvas.SetToolTypeAction(-1, Canvas::ACTION_STROKE);
    EXPECT_EQ(std::memcmp(before, body().toolTypeAction, sizeof before), 0);
}

TEST_F(CanvasTest, ZoomLimits) {
    const struct {
        bool max;
        float ratio;
        bool ok;
    } cases[] = {{true, 4.0f, true},    {true, 4.5f, false}, {false, 0.1f, true},
                 {false, 0.05f, false}, {true, kNaN, false}, {false, kNaN, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.max ? canvas.SetMaxZoomRatio(c.ratio) : canvas.SetMinZoomRatio(c.ratio), c.ok)
            << c.max << " " << c.ratio;
    }
    EXPECT_EQ(canvas.GetMaxZoomRatio(), 4.0f);
    EXPECT_EQ(canvas.GetMinZoomRatio(), 0.1f);
    ASSERT_TRUE(canvas.SetMinZoomRatio(2.0f));
    EXPECT_FALSE(canvas.SetMaxZoomRatio(1.5f));  // below the current minimum
    EXPECT_FALSE(canvas.SetMinZoomRatio(4.5f));  // above the current maximum
    EXPECT_EQ(canvas.GetMaxZoomRatio(), 4.0f);
}

TEST_F(CanvasTest, ZoomAboveTheMaximumKeepsThePointUnderTheFinger) {
    ViewBitmap big(1000, 1000), layer(1000, 1000);
    canvas.SetBitmap(big.b);
    canvas.SetCanvasBitmap(0, layer.b);
    canvas.SetScreenSize(500, 500, 500);
    events = {};
    canvas.SetZoom(120, 90, 10.0f);
    EXPECT_EQ(canvas.GetZoomRatio(), 3.0f);
    std::unique_ptr<Orvi::PointF> pan(canvas.GetPan());
    ASSERT_NE(pan, nullptr);
    // The page point (120, 90) stays under the view point (120, 90).
    EXPECT_NEAR(120 / 3.0f + pan->x, 120, 1e-3);
    EXPECT_NEAR(90 / 3.0f + pan->y, 90, 1e-3);
    EXPECT_EQ(layerAt(0).GetEraserSize(), 40);
    ASSERT_GE(events.log.size(), 2u);
    EXPECT_EQ(events.log[events.log.size() - 2], "zoom");
    EXPECT_EQ(events.log.back(), "update all");

    // The same zoom again changes nothing.
    events = {};
    canvas.SetZoom(120, 90, 3.0f);
    EXPECT_TRUE(events.log.empty());
    // Zoom switched off: nothing.
    canvas.EnableZoom(false);
    canvas.SetZoom(0, 0, 1.0f);
    EXPECT_EQ(canvas.GetZoomRatio(), 3.0f);
}

TEST_F(CanvasTest, PanWholeAndFractional) {
    ViewBitmap big(1000, 1000), layer(1000, 1000);
    canvas.SetBitmap(big.b);
    canvas.SetCanvasBitmap(0, layer.b);
    canvas.SetScreenSize(500, 500, 500);
    const struct {
        float x, y;
        bool redraw;
        int updates;  // onUpdateCanvas calls it makes
        int zooms;
    } cases[] = {
        {10, 20, true, 1, 1},     // a new pan
        {10, 20, true, 0, 0},     // the same whole-number pan: not set
        {10.5f, 20, true, 0, 0},  // within the same whole pixel: not set (but kept)
        {10.5f, 20, true, 1, 1},  // a fractional pan then always redraws, also the same one
        {10.5f, 20, true, 1, 1}, {10, 20, false, 0, 1},  // without redraw only the zoom is told
        {-50, 20, true, 1, 1},                           // clamped to 0
        {-50, 20, true, 0, 0},
    };
    for (const auto& c : cases) {
        events = {};
        canvas.SetPan(c.x, c.y, c.redraw);
        EXPECT_EQ(events.updates, c.updates) << c.x << " " << c.y;
        EXPECT_EQ(events.zooms, c.zooms) << c.x << " " << c.y;
    }
    std::unique_ptr<Orvi::PointF> pan(canvas.GetPan());
    EXPECT_EQ(pan->x, 0);
    EXPECT_EQ(pan->y, 20);
}

TEST_F(CanvasTest, EraserSizeGoesToEveryLayer) {
    Prepare();
    ViewBitmap second(kPageW, kPageH);
    canvas.SetCanvasBitmap(1, second.b);
    const struct {
        float set;
        float stored;
        int layer;  // each layer's eraser
    } cases[] = {
        {-1, 40, 40}, {1, 1, 2}, {25.7f, 25.7f, 25}, {1e30f, 1e30f, Canvas::kMaxLayerEraserSize}};
    for (const auto& c : cases) {
        canvas.SetEraserSize(c.set);
        EXPECT_EQ(body().eraserSize, c.stored) << c.set;
        EXPECT_EQ(layerAt(0).GetEraserSize(), c.layer) << c.set;
        EXPECT_EQ(layerAt(1).GetEraserSize(), c.layer) << c.set;
    }
}

TEST_F(CanvasTest, UnknownPenIsRefusedAndThePreviousPenStays) {
    Prepare();
    const std::string ink = std::string(engine_test::kPackage) + "InkPen";
    ASSERT_NE(canvas.GetPenStyle(), nullptr);
    EXPECT_EQ(kavel_test::Utf8(canvas.GetPenStyle()), ink);
    Error::SetError(0);
    EXPECT_FALSE(canvas.SetPenStyle(Str(std::string(engine_test::kPackage) + "NoSuchPen").get()));
    EXPECT_EQ(Error::GetError(), Orvi::ErrorCodes::E_INVALID_DATA);
    EXPECT_EQ(kavel_test::Utf8(canvas.GetPenStyle()), ink);
    // Still the pen that draws: it holds the canvas bitmap and takes the settings.
    EXPECT_EQ(body().currentPen->pen->GetBitmap(), canvas.GetBitmap());
    canvas.SetPenColor(0x7F00FF00);
    EXPECT_EQ(canvas.GetPenColor(), 0x7F00FF00);
    canvas.SetPenSize(12.5f);
    EXPECT_EQ(canvas.GetPenSize(), 12.5f);
    canvas.EnablePenCurve(false);
    EXPECT_FALSE(canvas.IsPenCurve());
}

TEST(CanvasPens, WithoutTheDefaultPenAPenCanStillBeChosen) {
    engine_test::ScratchPens pens;
    pens.PutRecording("Pencil");  // no ink pen in the plug-in folder
    Canvas canvas;
    ASSERT_TRUE(canvas.Construct(&engine_test::Table()));
    EXPECT_EQ(canvas.GetPenStyle(), nullptr);
    canvas.SetPenColor(0x11223344);  // nothing to set
    EXPECT_EQ(canvas.GetPenColor(), 0);
    const std::string pencil = std::string(engine_test::kPackage) + "Pencil";
    ASSERT_TRUE(canvas.SetPenStyle(Str(pencil).get()));
    EXPECT_EQ(kavel_test::Utf8(canvas.GetPenStyle()), pencil);
    canvas.SetPenColor(0x11223344);
    EXPECT_EQ(canvas.GetPenColor(), 0x11223344);
}

TEST_F(CanvasTest, ANewBitmapDetachesEveryPenBeforeTheOldOneIsFreed) {
    Prepare();
    Orvi::Pen* ink = body().currentPen->pen;
    ASSERT_TRUE(canvas.SetPenStyle(Str(std::string(engine_test::kPackage) + "Pencil").get()));
    Orvi::Pen* pencil = body().currentPen->pen;
    ASSERT_NE(ink, pencil);
    EXPECT_EQ(ink->GetBitmap(), canvas.GetBitmap());
    EXPECT_EQ(pencil->GetBitmap(), canvas.GetBitmap());

    ViewBitmap other(kPageW, kPageH);
    canvas.SetBitmap(other.b);
    // The pen no longer current lets go of the freed bitmap; the current one has the new one.
    EXPECT_EQ(ink->GetBitmap(), nullptr);
    EXPECT_EQ(pencil->GetBitmap(), canvas.GetBitmap());
    EXPECT_EQ(canvas.GetBitmap()->GetBuffer(), other.b->GetBuffer());
}

TEST_F(CanvasTest, AReplacedListenerIsFreedOnceAndTheLastAtTheEnd) {
    CanvasEvents second;
    auto* next = new CanvasTestListener(&second);
    canvas.SetCanvasEventListener(next);
    EXPECT_EQ(events.destroyed, 1);
    canvas.SetCanvasEventListener(next);  // the same listener again stays
    EXPECT_EQ(second.destroyed, 0);
    CanvasEvents third;
    {
        auto other = std::make_unique<Canvas>();
        ASSERT_TRUE(other->Construct(&engine_test::Table()));
        other->SetCanvasEventListener(new CanvasTestListener(&third));
        EXPECT_EQ(third.destroyed, 0);
    }
    EXPECT_EQ(third.destroyed, 1);
    EXPECT_EQ(second.destroyed, 0);
    canvas.SetCanvasEventListener(nullptr);  // no listener: the one held goes
    EXPECT_EQ(second.destroyed, 1);
}

TEST_F(CanvasTest, CancelStrokeReportsTheAreaInViewCoordinates) {
    Prepare();
    canvas.SetZoom(0, 0, 2.0f);
    // A selection rectangle drawn at the view's (20, 20)-(40, 40), page (10, 10)-(20, 20).
    const RectF mark{20, 20, 40, 40};
    RectF out{0, 0, 0, 0};
    body().floatingLayer.DrawRectangle(&mark, &out);
    events = {};
    canvas.CancelStroke();
    ASSERT_EQ(events.updates, 1);
    ASSERT_FALSE(events.lastRectNull);
    const RectF area = events.lastRect;
    // Reported where the view shows it: around the view rectangle, not the page one.
    EXPECT_LE(area.left, 20);
    EXPECT_LE(area.top, 20);
    EXPECT_GE(area.right, 40);
    EXPECT_GE(area.bottom, 40);
    EXPECT_GE(area.left, 10);
    EXPECT_LE(area.right, 50);
    EXPECT_TRUE(body().inputBlocked);
}

TEST_F(CanvasTest, StretchViewBeforeABitmapIsRefused) {
    EXPECT_FALSE(canvas.SetForceStretchView(true, 100, 50));
    EXPECT_EQ(Error::GetError(), Orvi::ErrorCodes::E_INVALID_STATE);
    EXPECT_FALSE(body().forceStretchView);
    Prepare();
    EXPECT_TRUE(canvas.SetForceStretchView(true, 96, 48));
    EXPECT_EQ(body().stretchRatioX, 1.5f);
}

// Hostile arguments to every public operation: refused with their codes (or clamped where the
// operation clamps), and the canvas keeps working.
TEST_F(CanvasTest, HostileArgumentsLeaveTheCanvasWorking) {
    Prepare();
    struct Case {
        const char* name;
        std::function<void()> call;
        unsigned long error;  // 0: no error expected
    };
    const unsigned long invalidArg = Orvi::ErrorCodes::E_INVALID_ARG;
    const std::vector<Case> cases = {
        {"zoom NaN ratio", [&] { canvas.SetZoom(1, 1, kNaN); }, invalidArg},
        {"zoom inf point", [&] { canvas.SetZoom(kInf, 1, 2); }, invalidArg},
        {"zoom -inf point", [&] { canvas.SetZoom(1, -kInf, 2); }, invalidArg},
        {"zoom 0 ratio", [&] { canvas.SetZoom(1, 1, 0); }, 0},
        {"zoom negative ratio", [&] { canvas.SetZoom(1, 1, -5); }, 0},
        {"zoom huge ratio", [&] { canvas.SetZoom(1e30f, 1e30f, 1e30f); }, 0},
        {"pan NaN", [&] { canvas.SetPan(kNaN, 0, true); }, invalidArg},
        {"pan inf", [&] { canvas.SetPan(0, kInf, true); }, invalidArg},
        {"pan huge", [&] { canvas.SetPan(1e30f, -1e30f, true); }, 0},
        {"screen negative", [&] { canvas.SetScreenSize(-1, 10, 10); }, invalidArg},
        {"screen huge", [&] { canvas.SetScreenSize(INT32_MAX, INT32_MAX, INT32_MAX); }, 0},
        {"screen zero", [&] { canvas.SetScreenSize(0, 0, 0); }, 0},
        {"eraser NaN", [&] { canvas.SetEraserSize(kNaN); }, invalidArg},
        {"eraser -inf", [&] { canvas.SetEraserSize(-kInf); }, invalidArg},
        {"remover NaN", [&] { canvas.SetRemoverSize(kNaN); }, invalidArg},
        {"pen size inf", [&] { canvas.SetPenSize(kInf); }, invalidArg},
        {"max zoom inf", [&] { canvas.SetMaxZoomRatio(kInf); }, 0},
        {"min zoom -inf", [&] { canvas.SetMinZoomRatio(-kInf); }, 0},
        {"stretch 0", [&] { canvas.SetForceStretchView(true, 0, 10); }, invalidArg},
        {"stretch negative", [&] { canvas.SetForceStretchView(true, 10, -10); }, invalidArg},
        {"stretch off 0", [&] { canvas.SetForceStretchView(false, 0, 0); }, 0},
        {"stretch huge", [&] { canvas.SetForceStretchView(true, INT32_MAX, INT32_MAX); }, 0},
        {"frame buffer null", [&] { canvas.SetScreenFrameBuffer(nullptr); }, invalidArg},
        {"layer bitmap null", [&] { canvas.SetCanvasBitmap(3, nullptr); }, invalidArg},
        {"tool type huge", [&] { canvas.SetToolTypeAction(INT32_MAX, Canvas::ACTION_STROKE); }, 0},
        {"pen style null", [&] { canvas.SetPenStyle(nullptr); }, 0},
        {"advanced null", [&] { canvas.SetAdvancedSetting(nullptr); }, 0},
        {"page null", [&] { canvas.SetPageDoc(nullptr, true); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const float ratio = canvas.GetZoomRatio();
        std::unique_ptr<Orvi::PointF> pan(canvas.GetPan());
        Error::SetError(0);
        c.call();
        if (c.error) {
            EXPECT_EQ(Error::GetError(), c.error);
            // A refused call changed nothing of the view's geometry.
            std::unique_ptr<Orvi::PointF> after(canvas.GetPan());
            EXPECT_EQ(canvas.GetZoomRatio(), ratio);
            EXPECT_EQ(after->x, pan->x);
            EXPECT_EQ(after->y, pan->y);
        }
        EXPECT_TRUE(std::isfinite(canvas.GetZoomRatio()));
        EXPECT_TRUE(std::isfinite(body().deltaZoom.GetDeltaX()));
        EXPECT_TRUE(std::isfinite(body().eraserSize));
    }
    // Still working: a stretch off, a zoom and a full composition.
    canvas.SetForceStretchView(false, kPageW, kPageH);
    canvas.SetScreenSize(80, 80, 80);
    canvas.SetZoom(0, 0, 2.0f);
    EXPECT_EQ(canvas.GetZoomRatio(), 2.0f);
    body().screenFrameBufferValid = false;
    EXPECT_TRUE(canvas.UpdateAllScreenFrameBuffer());
}

// ---- Page binding

using engine_test::CanvasLooksLike;
using engine_test::CanvasNotePages;
using engine_test::RecordedRedraws;

// The test holds the page's objects once: after the canvas has let go, that hold alone keeps
// them, and its release unloads them.
void ExpectOnlyTheTestsHold(PageDoc* page, const std::string& what) {
    EXPECT_TRUE(page->IsObjectLoaded()) << what << ": the canvas released a hold it never took";
    page->UnloadObjectEngine();
    EXPECT_FALSE(page->IsObjectLoaded()) << what << ": the canvas kept a hold";
}

TEST_F(CanvasTest, ACachedSingleLayerPageShowsItsCacheWithoutRedrawing) {
    CanvasNotePages note(1);
    PageDoc* page = note.pages[0];
    CanvasNotePages::AddStroke(page, 20);
    Prepare();
    const int before = RecordedRedraws(pens);
    ASSERT_TRUE(canvas.SetPageDoc(page, true));
    const int afterFirst = RecordedRedraws(pens);
    EXPECT_GT(afterFirst, before);  // no cache yet: the page was drawn ...
    ASSERT_TRUE(CanvasAccess::StopBackgroundThread(canvas));
    const std::string folder = CanvasNotePages::CacheFolder(page);
    EXPECT_TRUE(fs::exists(folder + "/bitmap_0000.bin"));  // ... and its cache written
    EXPECT_TRUE(fs::exists(folder + "/CACHE_EDIT_TIME.bin"));
    EXPECT_TRUE(fs::is_directory(folder + "/history"));
    EXPECT_EQ(CanvasPixel(layer0->b, 8, 20), engine_test::kRecordingPenInk);
    const std::vector<uint8_t> drawn = CanvasPixels(layer0->b);

    ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    EXPECT_EQ(canvas.GetPageDoc(), nullptr);
    FillCanvasBitmap(layer0->b, 0);
    events = {};
    ASSERT_TRUE(canvas.SetPageDoc(page, true));
    EXPECT_EQ(RecordedRedraws(pens), afterFirst);  // no object drawn
    EXPECT_TRUE(CanvasLooksLike(CanvasPixels(layer0->b), drawn));
    ASSERT_NE(page->GetLastEditedPageImagePath(), nullptr);
    EXPECT_EQ(kavel_test::Utf8(page->GetLastEditedPageImagePath()), folder + "/bitmap_0000.bin");
    EXPECT_EQ(events.updates, 1);
    EXPECT_TRUE(events.lastRectNull);
    EXPECT_EQ(canvas.GetPageDoc(), page);
}

// A cache whose stamp still matches the page but whose picture will not decode (or is gone)
// leaves the layer to a redraw from the page's objects, which stores a fresh cache.
TEST_F(CanvasTest, ACachePictureThatWillNotDecodeIsRedrawnFromThePage) {
    CanvasNotePages note(1);
    PageDoc* page = note.pages[0];
    CanvasNotePages::AddStroke(page, 20);
    Prepare();
    ASSERT_TRUE(canvas.SetPageDoc(page, true));
    ASSERT_TRUE(CanvasAccess::StopBackgroundThread(canvas));
    const std::string picture = CanvasNotePages::CacheFolder(page) + "/bitmap_0000.bin";
    const std::string stamp = CanvasNotePages::CacheFolder(page) + "/CACHE_EDIT_TIME.bin";
    ASSERT_TRUE(fs::exists(picture));
    const std::vector<uint8_t> good = kavel_test::ReadBytes(picture);
    const std::vector<uint8_t> stamped = kavel_test::ReadBytes(stamp);
    const std::vector<uint8_t> drawn = CanvasPixels(layer0->b);
    ASSERT_EQ(CanvasPixel(layer0->b, 8, 20), engine_test::kRecordingPenInk);
    ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    for (const engine_test::PageDamage& d : engine_test::PageDamages()) {
        SCOPED_TRACE(d.name);
        std::vector<uint8_t> bytes = good;
        d.damage(bytes);
        if (d.remove)
            fs::remove(picture);
        else
            kavel_test::WriteBytes(picture, bytes);
        ASSERT_EQ(kavel_test::ReadBytes(stamp), stamped);  // the stamp says the cache is current
        FillCanvasBitmap(layer0->b, 0);
        const int before = RecordedRedraws(pens);
        ASSERT_TRUE(canvas.SetPageDoc(page, true));
        EXPECT_GT(RecordedRedraws(pens), before);
        EXPECT_EQ(CanvasPixels(layer0->b), drawn);
        ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));

        // The redraw stored a cache that shows the page again without drawing an object.
        FillCanvasBitmap(layer0->b, 0);
        const int redraws = RecordedRedraws(pens);
        ASSERT_TRUE(canvas.SetPageDoc(page, true));
        EXPECT_EQ(RecordedRedraws(pens), redraws);
        EXPECT_TRUE(CanvasLooksLike(CanvasPixels(layer0->b), drawn));
        ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    }
}

TEST_F(CanvasTest, APageSavedAsTheCanvasLetsGoGetsItsCacheWritten) {
    CanvasNotePages note(1);
    PageDoc* page = note.pages[0];
    Prepare();
    ASSERT_TRUE(canvas.SetPageDoc(page, false));
    const std::string folder = CanvasNotePages::CacheFolder(page);
    EXPECT_FALSE(fs::exists(folder + "/bitmap_0000.bin"));  // nothing drawn: nothing stored
    // A change the canvas draws: the page is changed and the layer has unstored pixels.
    CanvasNotePages::AddStroke(page, 30);
    const Orvi::ObjectList* objects = page->GetObjectList();
    ASSERT_NE(objects, nullptr);
    CanvasAccess::DrawObject(canvas, objects->Get(objects->GetCount() - 1));
    ASSERT_TRUE(layerAt(0).IsCanvasDirty());
    const std::vector<uint8_t> drawn = CanvasPixels(layer0->b);

    // The canvas's hold is the last: letting go saves the page, and the cache is written.
    ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    EXPECT_FALSE(page->IsObjectLoaded());
    EXPECT_TRUE(fs::exists(folder + "/bitmap_0000.bin"));
    EXPECT_FALSE(layerAt(0).IsCanvasDirty());

    // Shown again from that cache, without drawing an object.
    FillCanvasBitmap(layer0->b, 0);
    const int redraws = RecordedRedraws(pens);
    ASSERT_TRUE(canvas.SetPageDoc(page, false));
    EXPECT_EQ(RecordedRedraws(pens), redraws);
    EXPECT_TRUE(CanvasLooksLike(CanvasPixels(layer0->b), drawn));
}

// A canvas of one page-size layer over bitmaps of its own, with the pens of the plug-in folder
// as it is when the canvas is made.
struct PlainCanvas {
    ViewBitmap view{64, 64}, layer{64, 64}, frame{64, 64};
    Canvas canvas;
    PlainCanvas() {
        EXPECT_TRUE(canvas.Construct(&engine_test::Table()));
        canvas.SetBitmap(view.b);
        canvas.SetCanvasBitmap(0, layer.b);
        canvas.SetScreenSize(64, 64, 64);
        EXPECT_TRUE(canvas.SetScreenFrameBuffer(frame.b));
    }
    ~PlainCanvas() { canvas.SetPageDoc(nullptr, false); }
};

TEST(CanvasPens, APageDrawnWithoutItsPensLeavesNoCacheAndShowsItsStrokesOnceThePensAreBack) {
    CanvasNotePages note(1);
    PageDoc* page = note.page;
    CanvasNotePages::AddStroke(page, 20);
    const std::string folder = CanvasNotePages::CacheFolder(page);
    {
        engine_test::ScratchPens none;  // the program without its pen modules
        PlainCanvas plain;
        ASSERT_TRUE(plain.canvas.SetPageDoc(page, false));
        EXPECT_NE(CanvasPixel(plain.layer.b, 8, 20), engine_test::kRecordingPenInk);
        // Another stroke drawn, and the page let go (its save asks for the caches).
        CanvasNotePages::AddStroke(page, 40);
        const Orvi::ObjectList* objects = page->GetObjectList();
        ASSERT_NE(objects, nullptr);
        CanvasAccess::DrawObject(plain.canvas, objects->Get(objects->GetCount() - 1));
        ASSERT_TRUE(plain.canvas.SetPageDoc(nullptr, false));
        EXPECT_FALSE(fs::exists(folder + "/bitmap_0000.bin"));
    }
    engine_test::ScratchPens pens;
    pens.PutRecording("InkPen");
    PlainCanvas later;
    ASSERT_TRUE(later.canvas.SetPageDoc(page, false));
    EXPECT_EQ(CanvasPixel(later.layer.b, 8, 20), engine_test::kRecordingPenInk);
    EXPECT_EQ(CanvasPixel(later.layer.b, 8, 40), engine_test::kRecordingPenInk);
}

// Every single-byte change of either cache file is found: the page is drawn from its objects,
// exactly as a redraw draws it, and never shown from the damaged bytes.
TEST_F(CanvasTest, EveryDamagedByteOfTheCacheIsFoundAndThePageIsDrawnFromItsObjects) {
    CanvasNotePages note(1);
    PageDoc* page = note.pages[0];
    CanvasNotePages::AddStroke(page, 20);
    CanvasNotePages::AddStroke(page, 41);
    Prepare();
    ASSERT_TRUE(canvas.SetPageDoc(page, false));  // drawn, and its cache written
    const std::vector<uint8_t> drawn = CanvasPixels(layer0->b);
    ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    const std::string folder = CanvasNotePages::CacheFolder(page);
    const std::string files[] = {folder + "/bitmap_0000.bin", folder + "/CACHE_EDIT_TIME.bin"};
    const std::vector<uint8_t> good[] = {kavel_test::ReadBytes(files[0]),
                                         kavel_test::ReadBytes(files[1])};
    // Undamaged, the cache is shown and nothing is drawn.
    int redraws = RecordedRedraws(pens);
    ASSERT_TRUE(canvas.SetPageDoc(page, false));
    ASSERT_EQ(RecordedRedraws(pens), redraws);
    ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    size_t shownDamaged = 0, changes = 0;
    for (int f = 0; f < 2; ++f) {
        for (size_t at = 0; at < good[f].size(); ++at) {
            std::vector<uint8_t> damaged = good[f];
            damaged[at] ^= 0x5A;
            kavel_test::WriteBytes(files[0], f == 0 ? damaged : good[0]);
            kavel_test::WriteBytes(files[1], f == 1 ? damaged : good[1]);
            FillCanvasBitmap(layer0->b, 0);
            redraws = RecordedRedraws(pens);
            ASSERT_TRUE(canvas.SetPageDoc(page, false));
            ++changes;
            if (RecordedRedraws(pens) == redraws || CanvasPixels(layer0->b) != drawn)
                ++shownDamaged;
            ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
        }
    }
    EXPECT_EQ(shownDamaged, 0u) << "of " << changes << " single-byte changes";
}

// The reads of cache pictures keep their buffers for the next reads: a picture cut short, or one
// grown, after a read of the whole picture is read for what it is now, and refused.
TEST_F(CanvasTest, ACachePictureCutOrGrownAfterAWholeReadIsRefused) {
    CanvasNotePages note(1);
    PageDoc* page = note.pages[0];
    CanvasNotePages::AddStroke(page, 20);
    Prepare();
    ASSERT_TRUE(canvas.SetPageDoc(page, false));  // drawn, and its cache written
    ASSERT_TRUE(CanvasAccess::StopBackgroundThread(canvas));
    const std::vector<uint8_t> drawn = CanvasPixels(layer0->b);
    ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    const std::string picture = CanvasNotePages::CacheFolder(page) + "/bitmap_0000.bin";
    const std::vector<uint8_t> whole = kavel_test::ReadBytes(picture);
    ASSERT_GT(whole.size(), 64u);
    const struct {
        const char* name;
        size_t size;  // of the picture shown
    } cases[] = {{"one byte short", whole.size() - 1},
                 {"half", whole.size() / 2},
                 {"its first bytes", 8},
                 {"one byte more", whole.size() + 1},
                 {"twice as long", whole.size() * 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Shown whole first, so that the read's buffer holds the whole picture.
        kavel_test::WriteBytes(picture, whole);
        FillCanvasBitmap(layer0->b, 0);
        int redraws = RecordedRedraws(pens);
        ASSERT_TRUE(canvas.SetPageDoc(page, false));
        EXPECT_EQ(RecordedRedraws(pens), redraws);
        ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
        std::vector<uint8_t> changed(c.size, 0);
        std::copy_n(whole.begin(), std::min(c.size, whole.size()), changed.begin());
        for (size_t i = whole.size(); i < c.size; ++i) changed[i] = whole[i % whole.size()];
        kavel_test::WriteBytes(picture, changed);
        FillCanvasBitmap(layer0->b, 0);
        redraws = RecordedRedraws(pens);
        ASSERT_TRUE(canvas.SetPageDoc(page, false));
        EXPECT_GT(RecordedRedraws(pens), redraws);
        EXPECT_TRUE(CanvasLooksLike(CanvasPixels(layer0->b), drawn));
        ASSERT_TRUE(CanvasAccess::StopBackgroundThread(canvas));
        ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    }
}

// Cache files that were not written by this machine's canvas (planted by a note's archive, which
// unpacks into the same folder, or left by an older store) are never shown, even when they name
// the page's own edit time.
TEST_F(CanvasTest, ACacheThatWasNotWrittenHereIsNeverShown) {
    CanvasNotePages note(1);
    PageDoc* page = note.pages[0];
    CanvasNotePages::AddStroke(page, 20);
    Prepare();
    ASSERT_TRUE(canvas.SetPageDoc(page, false));
    const std::vector<uint8_t> drawn = CanvasPixels(layer0->b);
    ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    const std::string folder = CanvasNotePages::CacheFolder(page);
    const std::string image = folder + "/bitmap_0000.bin", stamp = folder + "/CACHE_EDIT_TIME.bin";
    const std::vector<uint8_t> ownImage = kavel_test::ReadBytes(image);
    const std::vector<uint8_t> ownStamp = kavel_test::ReadBytes(stamp);
    ASSERT_GT(ownImage.size(), Orvi::kPictureSealBytes);

    // A picture of another page: all blue, in the codec's own stream.
    ViewBitmap otherPixels(kPageW, kPageH);
    FillCanvasBitmap(otherPixels.b, 0xFF0000FFu);
    const std::string planted = folder + "/planted.bin";
    {
        std::vector<uint8_t> rgba(size_t(kPageW) * kPageH * 4);
        std::memcpy(rgba.data(), otherPixels.b->GetBuffer(), rgba.size());
        intptr_t token = 0;
        ASSERT_TRUE(tovric::WriteTovricArgb(planted.c_str(), rgba.data(), kPageW, kPageH,
                                            kPageW * 4, &token));
    }
    const std::vector<uint8_t> stream = kavel_test::ReadBytes(planted);
    fs::remove(planted);
    const int64_t now = page->GetLastEditedTime();
    std::vector<uint8_t> timeAlone;
    Orvi::PutLe64(&timeAlone, static_cast<uint64_t>(now));
    // Sealed as a machine with another key would seal it.
    uint8_t foreignKey[Orvi::kCacheKeyBytes];
    for (size_t i = 0; i < sizeof foreignKey; ++i) foreignKey[i] = uint8_t(0xA0 + i);
    std::vector<uint8_t> foreignStamp = timeAlone;
    Orvi::PutLe64(&foreignStamp, Orvi::EditTimeSeal(foreignKey, now));
    std::vector<uint8_t> foreignImage = stream;
    foreignImage.insert(foreignImage.end(), Orvi::kPictureSealMark,
                        Orvi::kPictureSealMark + sizeof Orvi::kPictureSealMark);
    Orvi::PutLe64(&foreignImage,
                  Orvi::PictureSeal(foreignKey, 0, now, stream.data(), stream.size()));
    const struct {
        const char* name;
        std::vector<uint8_t> image, stamp;
    } cases[] = {
        {"the picture and the edit time alone", stream, timeAlone},
        {"sealed with another key", foreignImage, foreignStamp},
        {"this machine's stamp, a picture sealed elsewhere", foreignImage, ownStamp},
        {"this machine's picture, another stamp", ownImage, foreignStamp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kavel_test::WriteBytes(image, c.image);
        kavel_test::WriteBytes(stamp, c.stamp);
        FillCanvasBitmap(layer0->b, 0);
        const int redraws = RecordedRedraws(pens);
        ASSERT_TRUE(canvas.SetPageDoc(page, false));
        EXPECT_GT(RecordedRedraws(pens), redraws);
        EXPECT_EQ(CanvasPixels(layer0->b), drawn);
        ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    }
    // The page's own cache, as this machine wrote it, is still shown.
    kavel_test::WriteBytes(image, ownImage);
    kavel_test::WriteBytes(stamp, ownStamp);
    const int redraws = RecordedRedraws(pens);
    ASSERT_TRUE(canvas.SetPageDoc(page, false));
    EXPECT_EQ(RecordedRedraws(pens), redraws);
    EXPECT_TRUE(CanvasLooksLike(CanvasPixels(layer0->b), drawn));
}

// A cache file that is not a regular file (a pipe nobody writes to) is refused at once: binding
// the page returns, and the page is drawn from its objects.
TEST_F(CanvasTest, ACacheFileThatIsAPipeIsRefusedWithoutWaiting) {
    Prepare();
    const struct {
        const char* name;
        bool inRoot;  // the cache key beside the notes' folders
    } cases[] = {
        {"CACHE_EDIT_TIME.bin", false}, {"bitmap_0000.bin", false}, {Orvi::kCacheKeyName, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasNotePages note(1);
        PageDoc* page = note.pages[0];
        CanvasNotePages::AddStroke(page, 20);
        ASSERT_TRUE(canvas.SetPageDoc(page, false));  // a valid cache
        ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
        std::string root;
        ASSERT_TRUE(Orvi::CacheRootOf(page, &root));
        const std::string pipe =
            (c.inRoot ? root : CanvasNotePages::CacheFolder(page)) + "/" + c.name;
        fs::remove(pipe);
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        FillCanvasBitmap(layer0->b, 0);
        auto bound = std::async(std::launch::async, [&] { return canvas.SetPageDoc(page, false); });
        bool waited = false;
        while (bound.wait_for(std::chrono::seconds(waited ? 1 : 10)) != std::future_status::ready) {
            // Let the blocked reader go, so that the test can end.
            waited = true;
            const int fd = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
        EXPECT_FALSE(waited) << "binding the page waited on the pipe";
        EXPECT_TRUE(bound.get());
        EXPECT_EQ(CanvasPixel(layer0->b, 8, 20), engine_test::kRecordingPenInk);
        ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
        fs::remove(pipe);
    }
}

// The thread that wrote the first cache picture since it was armed, for a test to wait on.
struct StoreWatch {
    std::mutex lock;
    std::condition_variable written;
    std::thread::id by;
    bool seen = false;
};
StoreWatch* g_storeWatch = nullptr;

bool NoteCacheStore(const char* step) {
    if (std::strcmp(step, "write-image") == 0 && g_storeWatch) {
        std::lock_guard<std::mutex> hold(g_storeWatch->lock);
        if (!g_storeWatch->seen) g_storeWatch->by = std::this_thread::get_id();
        g_storeWatch->seen = true;
        g_storeWatch->written.notify_all();
    }
    return true;
}

// The page drawn at binding has its caches encoded by the canvas's background worker, not by
// the thread that bound it, which goes on meanwhile; the cache shows the page next time.
TEST_F(CanvasTest, APageDrawnAtBindingIsStoredOffTheBindingThread) {
    CanvasNotePages note(1);
    PageDoc* page = note.pages[0];
    CanvasNotePages::AddStroke(page, 20);
    Prepare();
    StoreWatch watch;
    g_storeWatch = &watch;
    Orvi::Engine::SetFaultHook(NoteCacheStore);
    struct Unhook {
        ~Unhook() {
            Orvi::Engine::SetFaultHook(nullptr);
            g_storeWatch = nullptr;
        }
    } unhook;
    ASSERT_TRUE(canvas.SetPageDoc(page, true));
    {
        std::unique_lock<std::mutex> hold(watch.lock);
        ASSERT_TRUE(
            watch.written.wait_for(hold, std::chrono::seconds(30), [&] { return watch.seen; }));
        EXPECT_NE(watch.by, std::this_thread::get_id());
    }
    ASSERT_TRUE(CanvasAccess::StopBackgroundThread(canvas));
    const std::vector<uint8_t> drawn = CanvasPixels(layer0->b);
    ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    FillCanvasBitmap(layer0->b, 0);
    const int redraws = RecordedRedraws(pens);
    ASSERT_TRUE(canvas.SetPageDoc(page, true));
    EXPECT_EQ(RecordedRedraws(pens), redraws);
    EXPECT_TRUE(CanvasLooksLike(CanvasPixels(layer0->b), drawn));
    ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
}

// A stroke at y 20 on the first layer and one at y 40 on a second layer (id 1); the first stays
// current.
void StrokesOnTwoLayers(PageDoc* page) {
    CanvasNotePages::AddStroke(page, 20);
    ASSERT_TRUE(page->AppendLayer(1));
    ASSERT_TRUE(page->SetCurrentLayer(1));
    CanvasNotePages::AddStroke(page, 40);
    ASSERT_TRUE(page->SetCurrentLayer(0));
}

// A page of two layers is drawn when its caches are missing and stores both; shown again, it
// comes from both pictures without drawing an object, unless one of them is missing, when the
// whole page is drawn (and stored) afresh.
TEST_F(CanvasTest, ATwoLayerPageIsShownFromItsLayersCachesWhenEveryOneIsThere) {
    CanvasNotePages note(1);
    PageDoc* page = note.pages[0];
    ASSERT_NO_FATAL_FAILURE(StrokesOnTwoLayers(page));
    Prepare();
    ViewBitmap layer1(kPageW, kPageH);
    canvas.SetCanvasBitmap(1, layer1.b);
    const std::string folder = CanvasNotePages::CacheFolder(page);
    const struct {
        const char* name;
        const char* removed;               // a cache file taken away before the page is shown
        std::vector<std::string> damaged;  // cache pictures with a byte of their pixels changed
        bool drawn;
    } rounds[] = {
        {"no caches yet", nullptr, {}, true},
        {"both layers cached", nullptr, {}, false},
        {"the second layer's picture gone", "/bitmap_0001.bin", {}, true},
        {"the first layer's picture gone", "/bitmap_0000.bin", {}, true},
        {"the second layer's picture damaged", nullptr, {"/bitmap_0001.bin"}, true},
        {"the first layer's picture damaged", nullptr, {"/bitmap_0000.bin"}, true},
        {"both pictures damaged", nullptr, {"/bitmap_0000.bin", "/bitmap_0001.bin"}, true},
        {"cached again", nullptr, {}, false}};
    std::vector<uint8_t> drawn0, drawn1;
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.name);
        if (round.removed) {
            ASSERT_TRUE(fs::remove(folder + round.removed));
        }
        for (const std::string& name : round.damaged) {
            std::fstream file(folder + name, std::ios::in | std::ios::out | std::ios::binary);
            ASSERT_TRUE(file.is_open());
            const auto middle = file.seekg(0, std::ios::end).tellg() / 2;
            ASSERT_GT(middle, 32);
            file.seekg(middle);
            const char byte = char(file.get() ^ 0x5A);
            file.seekp(middle);
            file.put(byte);
            ASSERT_TRUE(file.good());
        }
        const int before = RecordedRedraws(pens);
        FillCanvasBitmap(layer0->b, 0);
        FillCanvasBitmap(layer1.b, 0);
        ASSERT_TRUE(canvas.SetPageDoc(page, false));
        if (round.drawn) {
            EXPECT_GE(RecordedRedraws(pens), before + 2);
        } else {
            EXPECT_EQ(RecordedRedraws(pens), before);
        }
        EXPECT_EQ(page->GetCurrentLayerId(), 0);
        // Each stroke in its own layer.
        EXPECT_EQ(CanvasPixel(layer0->b, 8, 20), engine_test::kRecordingPenInk);
        EXPECT_NE(CanvasPixel(layer0->b, 8, 40), engine_test::kRecordingPenInk);
        EXPECT_EQ(CanvasPixel(layer1.b, 8, 40), engine_test::kRecordingPenInk);
        if (drawn0.empty()) {
            drawn0 = CanvasPixels(layer0->b);
            drawn1 = CanvasPixels(layer1.b);
        }
        EXPECT_TRUE(CanvasLooksLike(CanvasPixels(layer0->b), drawn0));
        EXPECT_TRUE(CanvasLooksLike(CanvasPixels(layer1.b), drawn1));
        ASSERT_TRUE(CanvasAccess::StopBackgroundThread(canvas));
        EXPECT_TRUE(fs::exists(folder + "/bitmap_0000.bin"));
        EXPECT_TRUE(fs::exists(folder + "/bitmap_0001.bin"));
        ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    }
}

// With every kept worker busy the binding's early decodes stay queued: the binding decodes them
// itself once it accepts them, shows the page from both caches, and draws the page from its
// objects when a picture is damaged; the workers are never waited for.
TEST_F(CanvasTest, ATwoLayerPageIsBoundFromItsCachesWhileEveryKeptWorkerIsBusy) {
    CanvasNotePages note(1);
    PageDoc* page = note.pages[0];
    ASSERT_NO_FATAL_FAILURE(StrokesOnTwoLayers(page));
    Prepare();
    ViewBitmap layer1(kPageW, kPageH);
    canvas.SetCanvasBitmap(1, layer1.b);
    ASSERT_TRUE(canvas.SetPageDoc(page, false));  // drawn, and both caches written
    ASSERT_TRUE(CanvasAccess::StopBackgroundThread(canvas));
    const std::vector<uint8_t> drawn0 = CanvasPixels(layer0->b), drawn1 = CanvasPixels(layer1.b);
    ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    const std::string folder = CanvasNotePages::CacheFolder(page);
    const struct {
        const char* name;
        const char* damaged;  // a cache picture with a byte of its pixels changed
        bool drawn;
    } rounds[] = {{"both layers cached", nullptr, false},
                  {"the second layer's picture damaged", "/bitmap_0001.bin", true},
                  {"the first layer's picture damaged", "/bitmap_0000.bin", true},
                  {"cached again", nullptr, false}};
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.name);
        if (round.damaged) {
            std::fstream file(folder + round.damaged,
                              std::ios::in | std::ios::out | std::ios::binary);
            ASSERT_TRUE(file.is_open());
            const auto middle = file.seekg(0, std::ios::end).tellg() / 2;
            file.seekg(middle);
            const char byte = char(file.get() ^ 0x5A);
            file.seekp(middle);
            file.put(byte);
            ASSERT_TRUE(file.good());
        }
        FillCanvasBitmap(layer0->b, 0);
        FillCanvasBitmap(layer1.b, 0);
        const int before = RecordedRedraws(pens);
        {
            engine_test::HeldWorkers held;
            ASSERT_TRUE(held.AllHeld());
            ASSERT_TRUE(canvas.SetPageDoc(page, false));
            if (round.drawn) {
                EXPECT_GE(RecordedRedraws(pens), before + 2);
            } else {
                EXPECT_EQ(RecordedRedraws(pens), before);
            }
            EXPECT_TRUE(CanvasLooksLike(CanvasPixels(layer0->b), drawn0));
            EXPECT_TRUE(CanvasLooksLike(CanvasPixels(layer1.b), drawn1));
            ASSERT_TRUE(CanvasAccess::StopBackgroundThread(canvas));
        }
        ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    }
}

TEST_F(CanvasTest, LayersHandedOverUnpaintedGetTheCacheOrTheBackgroundTheBindingWouldPaint) {
    CanvasNotePages note(1);
    PageDoc* page = note.pages[0];
    ASSERT_NO_FATAL_FAILURE(StrokesOnTwoLayers(page));
    auto* orphan = new PageDoc;  // of no note: its binding is refused (kept by the registry)
    ASSERT_TRUE(orphan->Construct(kPageW, kPageH));
    ASSERT_TRUE(orphan->BindInstance());
    Prepare();
    ViewBitmap layer1(kPageW, kPageH);
    canvas.SetCanvasBitmap(1, layer1.b);
    const std::string folder = CanvasNotePages::CacheFolder(page);
    const struct {
        const char* name;
        std::vector<const char*> removed;  // cache pictures taken away before each binding
        bool refused;                      // the orphan is bound instead
        bool drawn;                        // the page's strokes are drawn
    } rounds[] = {
        {"no caches", {"/bitmap_0000.bin", "/bitmap_0001.bin"}, false, true},
        {"both layers cached", {}, false, false},
        {"the second layer's picture gone", {"/bitmap_0001.bin"}, false, true},
        {"a binding refused", {}, true, false},
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.name);
        // The layers hold another page's pixels when they are handed over; painted at once, or
        // left to the binding.
        std::vector<uint8_t> pixels[2][2];
        for (bool paint : {true, false}) {
            std::error_code ignored;
            for (const char* name : round.removed) fs::remove(folder + name, ignored);
            FillCanvasBitmap(layer0->b, 0x5A5A5A5Au);
            FillCanvasBitmap(layer1.b, 0x5A5A5A5Au);
            canvas.SetCanvasBitmap(0, layer0->b, paint);
            canvas.SetCanvasBitmap(1, layer1.b, paint);
            const int redraws = RecordedRedraws(pens);
            EXPECT_EQ(canvas.SetPageDoc(round.refused ? orphan : page, false), !round.refused);
            EXPECT_EQ(RecordedRedraws(pens) > redraws, round.drawn);
            pixels[paint][0] = CanvasPixels(layer0->b);
            pixels[paint][1] = CanvasPixels(layer1.b);
            // The caches the binding wrote are there for the next round.
            ASSERT_TRUE(CanvasAccess::StopBackgroundThread(canvas));
            ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
        }
        EXPECT_EQ(pixels[false][0], pixels[true][0]);
        EXPECT_EQ(pixels[false][1], pixels[true][1]);
        EXPECT_NE(CanvasPixel(layer0->b, 60, 60), 0x5A5A5A5Au);
        EXPECT_NE(CanvasPixel(layer1.b, 60, 60), 0x5A5A5A5Au);
    }
}

TEST_F(CanvasTest, APageWithoutFoldersLeavesTheCanvasUnboundAndItsHoldsBalanced) {
    CanvasNotePages note(2);
    Prepare();
    PageDoc* first = note.pages[0];
    PageDoc* blocked = note.pages[1];
    first->LoadObjectEngine();
    blocked->LoadObjectEngine();
    ASSERT_TRUE(canvas.SetPageDoc(first, false));

    // No internal directory: a page of no note. The page registry holds it (and keeps it to the
    // end of the process: only the library itself releases pages).
    auto* orphan = new PageDoc;
    ASSERT_TRUE(orphan->Construct(kPageW, kPageH));
    ASSERT_TRUE(orphan->BindInstance());
    Error::SetError(0);
    EXPECT_FALSE(canvas.SetPageDoc(orphan, false));
    EXPECT_EQ(Error::GetError(), Orvi::ErrorCodes::E_INVALID_STATE);
    EXPECT_EQ(canvas.GetPageDoc(), nullptr);
    EXPECT_EQ(first->GetPageSavedEventListener(), nullptr);
    EXPECT_EQ(orphan->GetPageSavedEventListener(), nullptr);

    // A cache folder that cannot be made: a file where the page's folder goes.
    ASSERT_TRUE(canvas.SetPageDoc(first, false));
    const std::string folder = CanvasNotePages::CacheFolder(blocked);
    fs::create_directories(fs::path(folder).parent_path());
    { std::ofstream(folder) << "not a folder"; }
    Error::SetError(0);
    EXPECT_FALSE(canvas.SetPageDoc(blocked, false));
    EXPECT_EQ(Error::GetError(), Orvi::ErrorCodes::E_UNKNOWN);
    EXPECT_EQ(canvas.GetPageDoc(), nullptr);
    EXPECT_EQ(blocked->GetPageSavedEventListener(), nullptr);
    EXPECT_EQ(first->GetPageSavedEventListener(), nullptr);

    // The canvas still binds pages.
    ASSERT_TRUE(canvas.SetPageDoc(first, false));
    EXPECT_EQ(first->GetPageSavedEventListener(), &canvas);
    ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    ExpectOnlyTheTestsHold(first, "first");
    ExpectOnlyTheTestsHold(blocked, "blocked");
}

TEST_F(CanvasTest, NullPageAndNullBackground) {
    EXPECT_TRUE(canvas.SetPageDoc(nullptr, false));  // no page yet
    EXPECT_TRUE(CanvasAccess::ChangeBackground(canvas, nullptr));
    EXPECT_EQ(body().backgroundImage, nullptr);
    CanvasNotePages note(1);
    PageDoc* page = note.pages[0];
    ASSERT_TRUE(page->SetBackgroundColor(0xFF336699u));
    Prepare();
    ASSERT_TRUE(canvas.SetPageDoc(page, true));
    // No background image: nothing cloned, the colour taken, the layer painted with it.
    EXPECT_EQ(body().backgroundImage, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(layerAt(0).GetBackgroundColor()), 0xFF336699u);
    EXPECT_EQ(CanvasPixel(layer0->b, 1, 1), 0xFF336699u);
    EXPECT_EQ(CanvasPixel(body().backgroundScreenBitmap, 1, 1), 0xFF336699u);
}

TEST_F(CanvasTest, ThePageBackgroundImageReachesTheFirstLayerAndThePens) {
    CanvasNotePages note(1);
    PageDoc* page = note.pages[0];
    std::vector<uint32_t> green(kPageW * kPageH, 0xFF00C000u);
    Orvi::Bitmap* image =
        Orvi::BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(green.data()), kPageW,
                                          kPageH, kPageW * 4, Orvi::Bitmap::FORMAT_ARGB32, false);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(page->SetVolatileBackgroundImage(image));
    Orvi::BitmapFactory::DestroyBitmap(image);
    ASSERT_TRUE(page->SetBackgroundImageMode(PageDoc::BACKGROUND_IMAGE_MODE_STRETCH));
    Prepare();
    ASSERT_TRUE(canvas.SetPageDoc(page, false));
    ASSERT_NE(body().backgroundImage, nullptr);  // the canvas's own clone
    EXPECT_NE(body().backgroundImage, page->GetBackgroundImage());
    EXPECT_EQ(CanvasPixel(body().backgroundScreenBitmap, 30, 30), 0xFF00C000u);
    EXPECT_EQ(CanvasPixel(layer0->b, 30, 30), 0xFF00C000u);
    page->ReleaseBackgroundImage();
}

TEST_F(CanvasTest, DrawingAnObjectMergesItIntoTheCurrentLayerAndTheFrameBuffer) {
    CanvasNotePages note(1);
    PageDoc* page = note.pages[0];
    Prepare();
    ASSERT_TRUE(canvas.SetPageDoc(page, false));
    canvas.SetZoom(0, 0, 2.0f);
    ASSERT_TRUE(canvas.UpdateAllScreenFrameBuffer());
    const std::vector<uint8_t> layerBefore = CanvasPixels(layer0->b);
    const std::vector<uint8_t> frameBefore = CanvasPixels(frame->b);

    // Off the page: nothing changes.
    auto* far = new Orvi::ObjectStroke;
    ASSERT_TRUE(far->Construct());
    ASSERT_TRUE(far->SetPenName(Str(std::string(engine_test::kPackage) + "InkPen").get()));
    far->AddPoint({300, 300}, 1, 0);
    far->AddPoint({340, 300}, 1, 1);
    ASSERT_TRUE(page->AppendObject(far));
    CanvasAccess::DrawObject(canvas, far);
    EXPECT_EQ(CanvasPixels(layer0->b), layerBefore);
    EXPECT_EQ(CanvasPixels(frame->b), frameBefore);

    // On the page: into the layer, and into the frame buffer where the view shows it.
    CanvasNotePages::AddStroke(page, 20);
    const Orvi::ObjectList* objects = page->GetObjectList();
    ASSERT_NE(objects, nullptr);
    Orvi::ObjectBase* near = objects->Get(objects->GetCount() - 1);
    CanvasAccess::DrawObject(canvas, near);
    EXPECT_EQ(CanvasPixel(layer0->b, 16, 20), engine_test::kRecordingPenInk);
    EXPECT_EQ(CanvasPixel(frame->b, 33, 41), engine_test::kRecordingPenInk);
    EXPECT_TRUE(layerAt(0).IsCanvasDirty());
}

TEST_F(CanvasTest, BindingAHundredPagesLeavesTheirHoldsAsTheyWere) {
    CanvasNotePages note(100, 32, 32);
    ViewBitmap small(32, 32), layer(32, 32);
    auto own = std::make_unique<Canvas>();
    ASSERT_TRUE(own->Construct(&engine_test::Table()));
    own->SetBitmap(small.b);
    own->SetCanvasBitmap(0, layer.b);
    for (size_t i = 0; i < note.pages.size(); ++i) {
        PageDoc* page = note.pages[i];
        page->LoadObjectEngine();
        if (i % 10 == 3) {
            CanvasNotePages::AddStroke(page, 10);
            const std::string folder = CanvasNotePages::CacheFolder(page);
            fs::create_directories(fs::path(folder).parent_path());
            std::ofstream(folder) << "x";  // this page's binding fails
        }
    }
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < note.pages.size(); ++i) {
            const bool bound = own->SetPageDoc(note.pages[i], (i & 1) != 0);
            EXPECT_EQ(bound, i % 10 != 3) << i;
            if (i % 7 == 0) own->SetPageDoc(nullptr, false);
        }
    ASSERT_TRUE(own->SetPageDoc(note.pages[0], false));
    own.reset();  // the teardown lets go of the page shown
    for (size_t i = 0; i < note.pages.size(); ++i)
        ExpectOnlyTheTestsHold(note.pages[i], "page " + std::to_string(i));
}

// ---- Frame buffer and layer merge

TEST_F(CanvasTest, AViewHoldingTheFrameLockKeepsTheCanvasFromWriting) {
    Prepare();
    canvas.SetZoom(0, 0, 2.0f);
    std::atomic<bool> holding{false}, release{false}, written{false};
    std::thread view([&] {
        Canvas::FrameLock lock(canvas);
        holding = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread writer([&] {
        EXPECT_TRUE(canvas.UpdateAllScreenFrameBuffer());
        written = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(written);  // composing waits for the view
    release = true;
    view.join();
    writer.join();
    EXPECT_TRUE(written);
}

TEST(CanvasTime, TimeOfDayAndZone) {
    int64_t seconds = 0, micros = -1;
    int west = 12345, dst = -1;
    const time_t before = time(nullptr);
    Canvas::GetTimeOfDay(&seconds, &micros, &west, &dst);
    // time() reads the coarse clock, which can still show the second before the one
    // gettimeofday() reads; the upper bound is read from the precise clock.
    timespec after{};
    clock_gettime(CLOCK_REALTIME, &after);
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after.tv_sec);
    EXPECT_GE(micros, 0);
    EXPECT_LT(micros, 1000000);
    EXPECT_GE(west, -14 * 60);
    EXPECT_LE(west, 12 * 60);
    EXPECT_TRUE(dst == 0 || dst == 1);
    Canvas::GetTimeOfDay(nullptr, nullptr, nullptr, nullptr);  // nothing asked
}

constexpr uint32_t kSentinel = 0x80402010u;  // premultiplied, never composed from the layers
constexpr uint32_t kOpaqueBlue = 0xFF0000FFu;
constexpr uint32_t kOpaqueRed = 0xFFFF0000u;

// A canvas showing a page of the given layers (ids 0, 1, ...; the last one current), zoomed to
// ratio 2 about the origin, with a valid frame buffer of 80 x 80.
class CanvasScreenTest : public CanvasTest {
protected:
    void Bind(int layers) {
        note = std::make_unique<CanvasNotePages>(1);
        PageDoc* page = note->pages[0];
        Prepare();
        for (int id = 1; id < layers; ++id) {
            ASSERT_TRUE(page->AppendLayer(id));
            extra.push_back(std::make_unique<ViewBitmap>(kPageW, kPageH));
            canvas.SetCanvasBitmap(id, extra.back()->b);
        }
        ASSERT_TRUE(page->SetCurrentLayer(layers - 1));
        ASSERT_TRUE(canvas.SetPageDoc(page, false));
        // The caches the binding asked for are written before the test writes the layers.
        ASSERT_TRUE(CanvasAccess::StopBackgroundThread(canvas));
    }
    void Zoom2() {
        canvas.SetZoom(0, 0, 2.0f);
        ASSERT_EQ(canvas.GetZoomRatio(), 2.0f);
        ASSERT_TRUE(canvas.UpdateAllScreenFrameBuffer());
    }
    // A bitmap of one colour to merge.
    static CanvasBitmap* Patch(int w, int h, uint32_t colour) {
        CanvasBitmap* b = GetCanvasBitmap(w, h, nullptr);
        FillCanvasBitmap(b, colour);
        return b;
    }
    std::unique_ptr<CanvasNotePages> note;
    std::vector<std::unique_ptr<ViewBitmap>> extra;
};

// A zoomed frame is the layers' scaled copies laid one over the other, whichever way the frame
// is composed: made here from the layers with CropBitmap, the first replacing.
TEST_F(CanvasTest, AZoomedFrameIsTheLayersScaledOneOverTheOther) {
    CanvasNotePages note(1);
    PageDoc* page = note.pages[0];
    ASSERT_TRUE(page->AppendLayer(1));
    constexpr int kFrameW = 97, kFrameH = 83;
    Prepare(kFrameW, kFrameH);
    ViewBitmap second(kPageW, kPageH);
    canvas.SetCanvasBitmap(1, second.b);
    ASSERT_TRUE(canvas.SetPageDoc(page, false));
    ASSERT_TRUE(CanvasAccess::StopBackgroundThread(canvas));
    ASSERT_EQ(body().layers.size(), 2u);
    ASSERT_TRUE(canvas.SetMaxZoomRatio(4));
    {
        Canvas::FrameLock lock(canvas);
        // Opaque paper with a clear block; strokes on an otherwise clear upper layer, one along
        // its right edge.
        for (int k = 0; k < 2; ++k) {
            CanvasBitmap* b = layerAt(size_t(k)).GetBitmap();
            auto* px = reinterpret_cast<uint32_t*>(b->Lock());
            for (int y = 0; y < kPageH; ++y)
                for (int x = 0; x < kPageW; ++x) {
                    uint32_t v;
                    if (k == 0) {
                        v = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | 0x40u;
                        if (x > 40 && x < 50 && y > 8 && y < 20) v = 0;
                    } else {
                        const bool stroke = std::abs(x - y) < 2 || x == kPageW - 1;
                        v = stroke ? uint32_t(0x60 + y) << 24 | uint32_t(0x20 + y) : 0;
                    }
                    px[y * kPageW + x] = v;
                }
            cairo_surface_mark_dirty(b->surface);
        }
    }
    const struct {
        float zoom;
        float panX, panY;
        int threads;
    } cases[] = {{2, 0, 0, 0},   {2, 21, 30, 0}, {2, 21, 30, 1},
                 {4, 45, 47, 3}, {3, 10, 12, 0}, {2.5f, 9, 5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.zoom) + " at " + std::to_string(c.panX) + ", " +
                     std::to_string(c.panY) + ", threads " + std::to_string(c.threads));
        body().bands.SetThreadCount(c.threads);
        canvas.SetZoom(0, 0, c.zoom);
        ASSERT_EQ(canvas.GetZoomRatio(), c.zoom);
        canvas.SetPan(c.panX, c.panY, false);
        FillCanvasBitmap(frame->b, kSentinel);
        body().screenFrameBufferValid = false;
        ASSERT_TRUE(canvas.UpdateAllScreenFrameBuffer());
        std::unique_ptr<Orvi::PointF> pan(canvas.GetPan());
        ViewBitmap want(kFrameW, kFrameH);
        const RectF area{pan->x, pan->y, pan->x + kFrameW / c.zoom, pan->y + kFrameH / c.zoom};
        {
            Canvas::FrameLock lock(canvas);
            layerAt(0).CropBitmap(want.b, &area, 0, 0, c.zoom, true);
            layerAt(1).CropBitmap(want.b, &area, 0, 0, c.zoom, false);
        }
        cairo_surface_flush(want.b->surface);
        EXPECT_EQ(CanvasPixels(frame->b), CanvasPixels(want.b));
        // The frame shows the page's pixels (not the sentinel) and, past the page, nothing.
        EXPECT_NE(CanvasPixel(frame->b, 1, 1), kSentinel);
    }
    body().bands.SetThreadCount(0);
}

TEST_F(CanvasScreenTest, AtRatioOneTheFrameBufferIsLeftAlone) {
    Bind(1);
    FillCanvasBitmap(frame->b, kSentinel);
    EXPECT_FALSE(canvas.UpdateAllScreenFrameBuffer());
    CanvasBitmap* patch = Patch(8, 8, kOpaqueBlue);
    const RectF src{0, 0, 8, 8}, dst{4, 4, 12, 12};
    CanvasAccess::MergeCanvasLayer(canvas, patch, &src, &dst, false);
    CanvasAccess::MergeCanvasLayer(canvas, patch, &src, &dst, true);
    DeleteCanvasBitmap(patch);
    EXPECT_EQ(CanvasPixel(layer0->b, 6, 6), kOpaqueBlue);  // the layer changed
    for (int i = 0; i < 80 * 80; ++i)
        ASSERT_EQ(CanvasPixel(frame->b, i % 80, i / 80), kSentinel) << i;
}

TEST_F(CanvasScreenTest, ASecondRecompositionDrawsNothing) {
    Bind(1);
    Zoom2();
    EXPECT_TRUE(body().screenFrameBufferValid);
    FillCanvasBitmap(frame->b, kSentinel);
    EXPECT_FALSE(canvas.UpdateAllScreenFrameBuffer());
    EXPECT_EQ(CanvasPixel(frame->b, 40, 40), kSentinel);
    EXPECT_EQ(CanvasPixel(frame->b, 0, 0), kSentinel);
}

TEST_F(CanvasScreenTest, MergesOutsideTheViewChangeTheLayerOnly) {
    Bind(1);
    Zoom2();  // the view shows page (0, 0)-(40, 40)
    const std::vector<uint8_t> shown = CanvasPixels(frame->b);
    CanvasBitmap* patch = Patch(8, 8, kOpaqueBlue);
    const RectF src{0, 0, 8, 8}, outside{50, 50, 58, 58}, inside{10, 10, 18, 18};
    for (bool replace : {false, true}) {
        CanvasAccess::MergeCanvasLayer(canvas, patch, &src, &outside, replace);
        EXPECT_EQ(CanvasPixel(layer0->b, 52, 52), kOpaqueBlue);
        EXPECT_EQ(CanvasPixels(frame->b), shown) << replace;
    }
    // A blending merge inside the view is blended into the frame buffer where the view shows it.
    CanvasAccess::MergeCanvasLayer(canvas, patch, &src, &inside, false);
    DeleteCanvasBitmap(patch);
    EXPECT_EQ(CanvasPixel(frame->b, 28, 28), kOpaqueBlue);
    EXPECT_NE(CanvasPixel(frame->b, 18, 18), kOpaqueBlue);
    EXPECT_NE(CanvasPixel(frame->b, 37, 37), kOpaqueBlue);
}

TEST_F(CanvasScreenTest, AReplacingMergeOnTheTopLayerRecomposesBothLayersWidenedByTwo) {
    Bind(2);
    FillCanvasBitmap(layer0->b, kOpaqueRed);
    FillCanvasBitmap(extra[0]->b, 0);
    Zoom2();
    FillCanvasBitmap(frame->b, kSentinel);
    CanvasBitmap* patch = Patch(10, 10, kOpaqueBlue);
    const RectF src{0, 0, 10, 10}, dst{10, 10, 20, 20};
    CanvasAccess::MergeCanvasLayer(canvas, patch, &src, &dst, true);
    DeleteCanvasBitmap(patch);
    EXPECT_EQ(CanvasPixel(extra[0]->b, 15, 15), kOpaqueBlue);  // the top layer took it
    EXPECT_EQ(CanvasPixel(layer0->b, 15, 15), kOpaqueRed);
    // Screen = page x 2: the merged area (20..40) blue over the bottom layer, the 2-pixel margin
    // of page (8..10 and 20..22, screen 16..20 and 40..44) the bottom layer's red, the rest as
    // it was.
    const struct {
        int x;
        uint32_t colour;
    } row[] = {{14, kSentinel},   {15, kSentinel},   {16, kOpaqueRed},  {18, kOpaqueRed},
               {21, kOpaqueBlue}, {30, kOpaqueBlue}, {38, kOpaqueBlue}, {42, kOpaqueRed},
               {43, kOpaqueRed},  {44, kSentinel},   {60, kSentinel}};
    for (const auto& r : row) EXPECT_EQ(CanvasPixel(frame->b, r.x, 30), r.colour) << r.x;
    EXPECT_EQ(CanvasPixel(frame->b, 30, 15), kSentinel);
    EXPECT_EQ(CanvasPixel(frame->b, 30, 17), kOpaqueRed);
}

TEST_F(CanvasScreenTest, ZoomedOutTheViewBeyondThePageShowsNothing) {
    Bind(1);
    FillCanvasBitmap(layer0->b, kOpaqueRed);
    FillCanvasBitmap(frame->b, kSentinel);  // what an earlier composition left
    canvas.SetZoom(0, 0, 0.5f);
    ASSERT_TRUE(canvas.UpdateAllScreenFrameBuffer());
    // The page covers (0, 0)-(32, 32) of the view; beyond it nothing is left of before.
    EXPECT_EQ(CanvasPixel(frame->b, 10, 10), kOpaqueRed);
    EXPECT_EQ(CanvasPixel(frame->b, 50, 10), 0u);
    EXPECT_EQ(CanvasPixel(frame->b, 10, 50), 0u);
    EXPECT_EQ(CanvasPixel(frame->b, 79, 79), 0u);
}

TEST_F(CanvasScreenTest, NewLayerIdsAreAddedAndKnownOnesTakeTheBitmap) {
    Prepare();
    ViewBitmap a(kPageW, kPageH), b(kPageW, kPageH), c(kPageW, kPageH);
    canvas.SetCanvasBitmap(5, a.b);
    canvas.SetCanvasBitmap(7, b.b);
    canvas.SetCanvasBitmap(5, c.b);
    ASSERT_EQ(body().layers.size(), 3u);
    const int ids[] = {0, 5, 7};
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(body().layers[i]->layerId, ids[i]);
    EXPECT_EQ(layerAt(1).GetBitmap()->GetBuffer(), c.b->GetBuffer());
    EXPECT_EQ(layerAt(2).GetBitmap()->GetBuffer(), b.b->GetBuffer());
    canvas.RemoveCanvasBitmap();
    EXPECT_TRUE(body().layers.empty());
}

TEST_F(CanvasScreenTest, StretchOffStillKeepsSizeAndRatios) {
    Prepare();
    ASSERT_TRUE(canvas.SetForceStretchView(true, 96, 48));
    EXPECT_EQ(body().deltaZoom.GetCanvasWidth(), 96);
    EXPECT_EQ(body().deltaZoom.GetCanvasHeight(), 48);
    ASSERT_TRUE(canvas.SetForceStretchView(false, 32, 128));
    EXPECT_FALSE(body().forceStretchView);
    EXPECT_EQ(body().stretchWidth, 32);
    EXPECT_EQ(body().stretchHeight, 128);
    EXPECT_EQ(body().stretchRatioX, 0.5f);
    EXPECT_EQ(body().stretchRatioY, 2.0f);
    EXPECT_EQ(body().deltaZoom.GetCanvasWidth(), kPageW);
    EXPECT_EQ(body().deltaZoom.GetCanvasHeight(), kPageH);
}

TEST_F(CanvasScreenTest, ZoomIsToldBeforeTheUpdate) {
    Bind(1);
    canvas.SetZoom(0, 0, 2.0f);
    events = {};
    CanvasAccess::UpdatePositionRatio(canvas, true, true, false);
    ASSERT_GE(events.log.size(), 2u);
    EXPECT_EQ(events.log[events.log.size() - 2], "zoom");
    EXPECT_EQ(events.log.back(), "update all valid");
    // Without refresh the frame buffer is not valid in the report.
    events = {};
    CanvasAccess::UpdatePositionRatio(canvas, true, false, true);
    EXPECT_EQ(events.log, (std::vector<std::string>{"zoom", "update"}));
    EXPECT_FALSE(events.lastRectNull);
    EXPECT_EQ(events.lastRect.right, 80);
}

// One premultiplied channel of a layer bilinearly sampled at page point (u, v), pixel centres at
// whole numbers plus a half.
double BilinearChannel(const CanvasBitmap* b, double u, double v, int shift) {
    const double x = u - 0.5, y = v - 0.5;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    auto at = [&](int px, int py) { return double((CanvasPixel(b, px, py) >> shift) & 0xFF); };
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
           (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

TEST_F(CanvasScreenTest, TheFrameBufferMatchesABilinearReferenceOfTheLayers) {
    const struct {
        const char* name;
        bool stretch;
        int stretchW, stretchH;
    } cases[] = {{"ratio 2", false, 0, 0}, {"ratio 2 stretched 1.5 x 0.75", true, 96, 48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        extra.clear();
        Bind(2);
        // Bottom: an opaque two-way gradient with a solid block from x = 30; top: a translucent
        // green band.
        CanvasBitmap* bottom = layer0->b;
        CanvasBitmap* top = extra[0]->b;
        for (int y = 0; y < kPageH; ++y)
            for (int x = 0; x < kPageW; ++x) {
                const uint32_t r = x * 4, g = y * 3, bl = 255 - x * 2;
                FillCanvasRect(bottom, x, y, x + 1, y + 1, 0xFF000000u | r << 16 | g << 8 | bl);
            }
        FillCanvasRect(bottom, 30, 0, 50, kPageH, 0xFF202020u);
        FillCanvasBitmap(top, 0);
        FillCanvasRect(top, 0, 20, kPageW, 30, 0x80008000u);
        if (c.stretch) {
            ASSERT_TRUE(canvas.SetForceStretchView(true, c.stretchW, c.stretchH));
        }
        canvas.SetZoom(0, 0, 2.0f);
        canvas.SetPan(10, 6, false);
        std::unique_ptr<Orvi::PointF> pan(canvas.GetPan());
        ASSERT_EQ(pan->x, 10);
        ASSERT_EQ(pan->y, 6);
        body().screenFrameBufferValid = false;
        ASSERT_TRUE(canvas.UpdateAllScreenFrameBuffer());

        const double sx = 2.0 * (c.stretch ? 1.5 : 1.0), sy = 2.0 * (c.stretch ? 0.75 : 1.0);
        int compared = 0, worst = 0;
        for (int Y = 0; Y < 80; ++Y)
            for (int X = 0; X < 80; ++X) {
                const double u = (X + 0.5) / sx + 10, v = (Y + 0.5) / sy + 6;
                // Only where both neighbours of the sample lie on the page.
                if (u < 1 || v < 1 || u > kPageW - 1 || v > kPageH - 1) continue;
                const double topA = BilinearChannel(top, u, v, 24);
                for (int shift : {0, 8, 16, 24}) {
                    const double want = BilinearChannel(top, u, v, shift) +
                                        BilinearChannel(bottom, u, v, shift) * (255 - topA) / 255;
                    const int got = (CanvasPixel(frame->b, X, Y) >> shift) & 0xFF;
                    const int d = std::abs(got - int(std::lround(want)));
                    worst = std::max(worst, d);
                }
                ++compared;
            }
        EXPECT_GT(compared, 3000);
        EXPECT_LE(worst, 8);
        // The solid block's left edge at page x = 30 lands at (30 - pan) x ratio.
        const int expected = static_cast<int>(std::lround((30 - 10) * sx));
        const int rowY = static_cast<int>((10 - 6) * sy);
        // The edge: from page x = 26 on, the first pixel whose red is nearer the block's (0x20)
        // than the gradient's at page x = 29 (116).
        int edge = -1;
        for (int X = static_cast<int>((26 - 10) * sx); X < 80 && edge < 0; ++X)
            if (((CanvasPixel(frame->b, X, rowY) >> 16) & 0xFF) < (116 + 0x20) / 2) edge = X;
        EXPECT_LE(std::abs(edge - expected), 1) << edge;
        canvas.SetForceStretchView(false, kPageW, kPageH);
        canvas.SetPageDoc(nullptr, false);
        canvas.RemoveCanvasBitmap();
    }
}

}  // namespace
