/*
 * Tests how a canvas copies pixels out of its layer and how taps find links in text boxes. The
 * fixture ties a canvas to three bitmaps and a scratch page, and its listener adds callbacks to a
 * shared record that tests reset before the step they measure. Capture tests paint the layer with
 * a ramp whose colours encode the position, so a copied pixel tells where it came from. Link tests
 * lay the box out in a separate TextView to find the page point of a character, then pass that
 * point to FindHyperText or send it as a tap.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Canvas/CanvasBody.h"
#include "CanvasTestSupport.h"
#include "PenTestSupport.h"
#include "Text/FontManager/FontManager.h"
#include "Text/TextView/TextView.h"
#include "TextTestFonts.h"
#include "kavel_test/IdleCanvasListener.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Canvas.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/EngineUtil.h"
#include "orvi/Error.h"
#include "orvi/List.h"
#include "orvi/NativeEventListener.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"

namespace {

using engine_test::CanvasNotePages;
using Orvi::Canvas;
using Orvi::CanvasAccess;
using Orvi::CanvasBitmap;
using Orvi::Error;
using Orvi::ObjectTextBox;
using Orvi::PageDoc;
using Orvi::PointF;
using Orvi::RectF;

using engine_test::HeldBitmap;

// What the canvas reported: links hit, selections, zooms and repaints.
struct CaptureEvents {
    std::vector<std::string> links;  // "text|kind|handle"
    int selections = 0;
    int zooms = 0;
    int updates = 0;
};

// Turns callbacks into counts and strings a test can compare. The record is borrowed, so it must
// outlive the listener.
class CaptureListener : public kavel_test::IdleCanvasListener {
public:
    explicit CaptureListener(CaptureEvents* events) : m_events(events) {}
    void onUpdateCanvas(RectF*, bool) override { ++m_events->updates; }
    bool onSelectObject(Orvi::ObjectList*, int, int, float, float, bool) override {
        ++m_events->selections;
        return true;
    }
    void onHyperText(Orvi::String* text, int kind, int handle) override {
        m_events->links.push_back(kavel_test::Utf8(*text) + "|" + std::to_string(kind) + "|" +
                                  std::to_string(handle));
    }
    void onZoom(float, float, float) override { ++m_events->zooms; }

private:
    CaptureEvents* m_events;
};

// The pinned faces, registered once with the process's font manager.
void RegisterCaptureFonts() {
    // The static initializer runs once per process however many tests call this. The folder is
    // static too, so the path given to the font manager stays on disk for the tests that follow.
    static const bool registered = [] {
        static kavel_test::TempDir dir;
        text_test::LinkPinnedFonts(dir.path());
        return Orvi::FontManager::GetInstance()->AppendFontPath(dir.path().c_str());
    }();
    // ASSERT_TRUE needs a function that returns void and leaves only that function: a caller
    // carries on with the failure recorded.
    ASSERT_TRUE(registered);
}

// A canvas showing the first page of a scratch note of kW x kH, with a listener, at zoom 1.
class CanvasCaptureTest : public ::testing::Test {
protected:
    static constexpr int kW = 400, kH = 200;

    CanvasCaptureTest() : note(1, kW, kH) {}
    void SetUp() override {
        pens.PutRecording("InkPen");
        ASSERT_TRUE(canvas.Construct(&engine_test::Table()));
        canvas.SetCanvasEventListener(new CaptureListener(&events));
        canvas.SetBitmap(view);
        canvas.SetCanvasBitmap(0, layer);
        canvas.SetScreenSize(kW, kH, kH);
        ASSERT_TRUE(canvas.SetScreenFrameBuffer(frame));
        ASSERT_TRUE(canvas.SetPageDoc(note.page, false));
        // Whatever the setup itself reported or left as an error is dropped, so a test starts from
        // zero counts and error 0.
        events = {};
        Error::SetError(0);
    }
    void TearDown() override {
        // The canvas lets go of the page while its bitmaps still exist. The canvas object itself
        // is destroyed only after TearDown, when the bitmaps are already gone.
        canvas.SetPageDoc(nullptr, false);
        DeleteCanvasBitmap(view);
        DeleteCanvasBitmap(layer);
        DeleteCanvasBitmap(frame);
    }
    // The layer as a ramp: red = x, green = y (below 256), opaque.
    void PaintLayerRamp() {
        // Rows are taken as kW pixels long without padding: pixel (3, 2) is at index 2 * 400 + 3 =
        // 803.
        uint32_t* p = reinterpret_cast<uint32_t*>(layer->Lock());
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                p[y * kW + x] = 0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y) << 8;
        // The pixels were written behind cairo's back; without this call cairo may go on using
        // what it had cached of the surface.
        cairo_surface_mark_dirty(layer->surface);
    }
    // The value PaintLayerRamp leaves at (x, y). Red repeats after 256 columns: (300, 10) gives
    // 0xFF2C0A00, as 300 & 0xFF is 0x2C. Green stays unique because kH is below 256.
    static uint32_t Ramp(int x, int y) {
        return 0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y) << 8;
    }

    engine_test::ScratchPens pens;
    CanvasNotePages note;
    CaptureEvents events;
    // All three bitmaps have the size of the page, so at zoom 1 a pixel of the layer and a page
    // point have the same coordinates.
    CanvasBitmap* view = GetCanvasBitmap(kW, kH, nullptr);
    CanvasBitmap* layer = GetCanvasBitmap(kW, kH, nullptr);
    CanvasBitmap* frame = GetCanvasBitmap(kW, kH, nullptr);
    // Declared last and so destroyed first, while the pens, the note and the event record are
    // still alive.
    Canvas canvas;
};

// The canvas is never constructed here, so each call has to fail on its own check for that state.
TEST(CanvasCaptureHandle, WithoutBodyNothingIsCaptured) {
    Canvas c;
    HeldBitmap b(8, 8, 0, 0x66);
    RectF r{0, 0, 4, 4};
    Orvi::List list;
    ASSERT_TRUE(list.Construct());
    EXPECT_FALSE(c.CaptureRect(&b.bitmap, &r));
    EXPECT_FALSE(c.CropBitmap(&b.bitmap, &r, 1, 1));
    EXPECT_FALSE(c.DrawObjectList(&b.bitmap, &list));
    EXPECT_FALSE(c.SetDisplayInfo(1080));
    c.GetBackgroundBitmap(&b.bitmap);
    // One look at the fill covers all the calls above, including GetBackgroundBitmap, which
    // returns no result to test.
    EXPECT_TRUE(b.AllBytes(0x66));
}

TEST_F(CanvasCaptureTest, CaptureRectCopiesTheLayerAndNeverMovesTheView) {
    PaintLayerRamp();
    // The view is zoomed and panned first, so that a copy taken through the view instead of
    // straight from the layer would show other pixels.
    canvas.SetZoom(0, 0, 2);
    canvas.SetPan(30, 40, true);
    std::unique_ptr<PointF> pan(canvas.GetPan());
    // Zooming and panning may report to the listener; from here only callbacks caused by the
    // capture count.
    events = {};
    HeldBitmap target(60, 50, 0, 0x77);
    // The rectangle is 50 x 40 in a target of 60 x 50. Target pixel (0, 0) must be layer pixel (5,
    // 6), while columns from 50 and rows from 40 keep the 0x77 fill.
    RectF r{5, 6, 55, 46};
    ASSERT_TRUE(canvas.CaptureRect(&target.bitmap, &r));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(target.At(x, y), x < 50 && y < 40 ? Ramp(x + 5, y + 6) : 0x77777777u)
                << x << "," << y;
    std::unique_ptr<PointF> after(canvas.GetPan());
    EXPECT_EQ(after->x, pan->x);
    EXPECT_EQ(after->y, pan->y);
    EXPECT_EQ(canvas.GetZoomRatio(), 2.0f);
    EXPECT_EQ(events.zooms, 0);
    EXPECT_EQ(events.updates, 0);
}

TEST_F(CanvasCaptureTest, CaptureRectTruncatesRefusesAndKeepsToTheBitmapsRows) {
    PaintLayerRamp();
    // 10.7 .. 110.2 x 0 .. 50.9: 99 x 50 pixels written, the rest of the bitmap untouched.
    HeldBitmap target(120, 60, 0, 0x12);
    // The size is truncated, not the edges: 110.2 - 10.7 = 99.5 gives 99 columns, where cutting
    // each edge first would give 110 - 10 = 100.
    RectF r{10.7f, 0, 110.2f, 50.9f};
    ASSERT_TRUE(canvas.CaptureRect(&target.bitmap, &r));
    for (int y = 0; y < 60; ++y)
        for (int x = 99; x < 120; ++x) ASSERT_EQ(target.At(x, y), 0x12121212u);
    for (int x = 0; x < 120; ++x) ASSERT_EQ(target.At(x, 50), 0x12121212u);
    // Only the alpha is compared: 0xFF tells a written pixel from the 0x12 fill without fixing
    // which layer column a left edge of 10.7 starts at.
    EXPECT_EQ(target.At(0, 0) >> 24, 0xFFu);
    EXPECT_EQ(target.At(98, 49) >> 24, 0xFFu);

    // Rows longer than the width: each row at its own offset, the padding left alone.
    HeldBitmap wide(30, 20, 36 * 4, 0x34);
    RectF w{100, 150, 130, 170};
    ASSERT_TRUE(canvas.CaptureRect(&wide.bitmap, &w));
    // A stride of 36 * 4 = 144 bytes leaves six pixels behind the 30 of each row, and At can read
    // them too.
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) ASSERT_EQ(wide.At(x, y), Ramp(x + 100, y + 150));
        for (int x = 30; x < 36; ++x) ASSERT_EQ(wide.At(x, y), 0x34343434u);
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A rectangle is refused for its own shape or for not fitting the target: a width of 0.9
    // truncates to 0 columns, {9, 9, 1, 1} has its edges swapped, NaN compares false with
    // everything, and 1e30 is beyond any int. The last case is well formed, so it returns false
    // without setting an error.
    const struct {
        RectF rect;
        int bw, bh;
        uint32_t error;
    } refused[] = {
        {{0, 0, 31, 20}, 30, 20, Orvi::ErrorCodes::E_INVALID_ARG},  // wider than the bitmap
        {{0, 0, 30, 21}, 30, 20, Orvi::ErrorCodes::E_INVALID_ARG},  // taller
        {{0, 0, 0.9f, 5}, 30, 20, Orvi::ErrorCodes::E_INVALID_ARG},
        {{9, 9, 1, 1}, 30, 20, Orvi::ErrorCodes::E_INVALID_ARG},
        {{nan, 0, 5, 5}, 30, 20, Orvi::ErrorCodes::E_INVALID_ARG},
        {{0, 0, 1e30f, 5}, 30, 20, Orvi::ErrorCodes::E_INVALID_ARG},
        {{1000, 1000, 1010, 1010}, 30, 20, 0},  // off the layer: nothing to copy
    };
    for (const auto& c : refused) {
        HeldBitmap t(c.bw, c.bh, 0, 0x56);
        RectF rect = c.rect;
        // Cleared for each case, or the error of the case before would still stand when the last
        // one expects 0.
        Error::SetError(0);
        EXPECT_FALSE(canvas.CaptureRect(&t.bitmap, &rect)) << rect.left << " " << rect.right;
        EXPECT_EQ(Error::GetError(), c.error);
        // A refused capture must not have written part of the target before it gave up.
        EXPECT_TRUE(t.AllBytes(0x56));
    }
    // Before a page: false.
    ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    HeldBitmap t(8, 8);
    RectF small{0, 0, 8, 8};
    EXPECT_FALSE(canvas.CaptureRect(&t.bitmap, &small));
}

TEST_F(CanvasCaptureTest, CropBitmapTurnsTheRectangleIntoPageCoordinatesInPlace) {
    PaintLayerRamp();
    canvas.SetZoom(0, 0, 2);
    canvas.SetPan(30, 40, true);
    // The expected values are built from the pan the canvas reports, not from the 30 and 40 asked
    // for.
    std::unique_ptr<PointF> pan(canvas.GetPan());
    HeldBitmap target(40, 40, 0, 0);
    RectF r{0, 0, 40, 40};
    // At ratio 2 the view shows the page twice as large: ratios of 2 copy 1:1.
    ASSERT_TRUE(canvas.CropBitmap(&target.bitmap, &r, 2, 2));
    // The call writes its result back into r. The 40 view pixels at zoom 2 span 40 / 2 = 20 page
    // units, starting at the pan. A caller that needs the view rectangle again must keep a copy.
    EXPECT_FLOAT_EQ(r.left, pan->x);
    EXPECT_FLOAT_EQ(r.top, pan->y);
    EXPECT_FLOAT_EQ(r.right, pan->x + 20);
    EXPECT_FLOAT_EQ(r.bottom, pan->y + 20);
    // Target pixel (3, 4) comes from the layer pixel 3 right of and 4 below the truncated pan: one
    // step in the target is one step in the layer.
    const int px = int(pan->x), py = int(pan->y);
    EXPECT_EQ(target.At(3, 4), Ramp(px + 3, py + 4));
    // The same rectangle again is now a page rectangle taken for a view one: another area.
    HeldBitmap again(40, 40, 0, 0);
    ASSERT_TRUE(canvas.CropBitmap(&again.bitmap, &r, 2, 2));
    EXPECT_NE(again.pixels, target.pixels);
    RectF bad{0, 0, 4, 4};
    EXPECT_FALSE(canvas.CropBitmap(&target.bitmap, &bad, 0, 1));
    EXPECT_EQ(Error::GetError(), Orvi::ErrorCodes::E_INVALID_ARG);
}

TEST_F(CanvasCaptureTest, DrawObjectListPutsTheVisibleObjectsAtTheOrigin) {
    CanvasNotePages::AddStroke(note.page, 100);
    CanvasNotePages::AddStroke(note.page, 120);
    const Orvi::ObjectList* objects = note.page->GetObjectList();
    ASSERT_NE(objects, nullptr);
    ASSERT_EQ(objects->GetCount(), 2);
    Orvi::ObjectBase* upper = objects->Get(0);
    Orvi::ObjectBase* lower = objects->Get(1);
    Orvi::List both;
    ASSERT_TRUE(both.Construct());
    both.Add(upper);
    both.Add(lower);

    HeldBitmap target(80, 60, 0, 0x9A);
    ASSERT_TRUE(canvas.DrawObjectList(&target.bitmap, &both));
    // The top left corner of the joined drawn rectangles becomes the origin of the target. A page
    // point is therefore looked up at its position minus all.left and all.top, which puts the
    // second stroke 20 rows below the first.
    RectF all = upper->GetDrawnRect();
    const RectF second = lower->GetDrawnRect();
    JoinRect(&all, &second);
    const int x = int(std::floor(8 - all.left)), y1 = int(std::floor(100 - all.top)),
              y2 = int(std::floor(120 - all.top));
    EXPECT_EQ(target.At(x, y1), engine_test::kRecordingPenInk);
    EXPECT_EQ(target.At(x, y2), engine_test::kRecordingPenInk);
    EXPECT_EQ(target.At(79, 59), 0u);  // cleared where nothing was drawn

    // Only invisible objects: cleared, nothing drawn.
    upper->SetVisibility(false);
    lower->SetVisibility(false);
    ASSERT_TRUE(canvas.DrawObjectList(&target.bitmap, &both));
    // The strokes of the first call must be gone as well: the bitmap is cleared even if no object
    // is visible.
    EXPECT_TRUE(target.AllBytes(0));
}

TEST_F(CanvasCaptureTest, TheBackgroundBitmapIsThePagesBackground) {
    ASSERT_TRUE(note.page->SetBackgroundColor(0xFF336699u));
    // The page was already shown when its colour changed. Taking it off and setting it again makes
    // the canvas load it with the new background.
    ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    ASSERT_TRUE(canvas.SetPageDoc(note.page, false));
    HeldBitmap target(20, 10, 24 * 4, 0x21);
    canvas.GetBackgroundBitmap(&target.bitmap);
    EXPECT_EQ(target.At(0, 0), 0xFF336699u);
    EXPECT_EQ(target.At(19, 9), 0xFF336699u);
    EXPECT_EQ(target.At(20, 9), 0x21212121u);  // the padding of the rows stays
}

// ---- Hypertext

ObjectTextBox::TextSpanInfo LinkSpan(int start, int end, int kind) {
    ObjectTextBox::TextSpanInfo span;
    span.type = ObjectTextBox::SPAN_TYPE_HYPER_TEXT;
    span.start = uint16_t(start);
    span.end = uint16_t(end);
    span.value.number = kind;
    return span;
}

// A text box in DejaVu Sans at rect, with the spans; the page owns it once appended.
ObjectTextBox* LinkBox(const std::u16string& text, RectF rect,
                       const std::vector<ObjectTextBox::TextSpanInfo>& spans) {
    // The fonts are registered before the box names one, so that the layout rests on the pinned
    // face and not on the fonts of the machine.
    RegisterCaptureFonts();
    auto* box = new ObjectTextBox;
    Orvi::String s;
    EXPECT_TRUE(s.Construct(kavel_test::U(text.c_str()), int(text.size())));
    EXPECT_TRUE(box->Construct(&s));
    // With no margins the text starts at the corner of the box, which is why MiddleOf can add
    // rect.left and rect.top alone.
    EXPECT_TRUE(box->SetMargin(0, 0, 0, 0));
    EXPECT_TRUE(box->SetRect(rect, false));
    ObjectTextBox::TextSpanInfo font;
    font.type = ObjectTextBox::SPAN_TYPE_FONT_NAME;
    font.start = 0;
    font.end = uint16_t(text.size());
    auto name = kavel_test::Str(text_test::kSans);
    // The span holds a raw pointer; name keeps the string alive through the AppendSpan call.
    font.value.name = name.get();
    EXPECT_TRUE(box->AppendSpan(&font));
    for (const auto& span : spans) EXPECT_TRUE(box->AppendSpan(&span));
    return box;
}

// The page point in the middle of character i of the box, laid out as the canvas lays it out.
PointF MiddleOf(ObjectTextBox* box, int i) {
    Orvi::TextView view;
    EXPECT_TRUE(view.Construct());
    const RectF rect = box->GetRect();
    EXPECT_TRUE(view.SetObjectText(box));
    // The width is rounded up so that a fractional box does not lose its last partial pixel and
    // wrap earlier.
    EXPECT_TRUE(view.Measure(int(std::ceil(rect.right - rect.left)), false));
    const RectF c = view.GetTextRect(i);
    EXPECT_LT(c.left, c.right) << i;
    // The box lives on after this local view, so the view is detached before it goes out of scope.
    view.SetObjectText(nullptr);
    // Character rectangles are relative to the box, so its corner is added. Rotation is not
    // considered: for a turned box the result still needs TurnedAboutBox.
    return {rect.left + (c.left + c.right) / 2, rect.top + (c.top + c.bottom) / 2};
}

// p turned by degrees about the middle of the box's drawn rectangle.
PointF TurnedAboutBox(ObjectTextBox* box, PointF p, double degrees) {
    const RectF d = box->GetDrawnRect();
    const double cx = (double(d.left) + d.right) / 2, cy = (double(d.top) + d.bottom) / 2;
    // With y pointing down, a positive angle turns clockwise: at 90 degrees a point 10 to the
    // right of the middle moves to 10 below it.
    const double a = degrees / 180 * M_PI, x = p.x - cx, y = p.y - cy;
    return {float(cx + x * std::cos(a) - y * std::sin(a)),
            float(cy + x * std::sin(a) + y * std::cos(a))};
}

TEST_F(CanvasCaptureTest, ATapOnALinkReportsItsWholeSpan) {
    // "go to www.example.com today": a link of kind 1 over 6..21, kind 0 over "go", kind 6 over
    // "today".
    const std::u16string text = u"go to www.example.com today";
    ObjectTextBox* box = LinkBox(text, {10, 10, 390, 60},
                                 {LinkSpan(6, 21, 1), LinkSpan(0, 2, 0), LinkSpan(22, 27, 6)});
    ASSERT_TRUE(note.page->AppendObject(box));
    const std::string handle = std::to_string(box->GetRuntimeHandle());
    // Characters 6 and 20 are the first and last of the link, and 21 is the blank right after it.
    // Characters 0 and 24 lie on hypertext spans too, but their kinds, 0 and 6, do not count as
    // links.
    const struct {
        int character;
        bool hit;
    } cases[] = {{6, true},  {12, true},  {20, true}, {0, false},
                 {3, false}, {21, false}, {24, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.character);
        events = {};
        PointF p = MiddleOf(box, c.character);
        EXPECT_EQ(CanvasAccess::FindHyperText(canvas, box, &p), c.hit);
        EXPECT_EQ(events.links, c.hit ? std::vector<std::string>{"www.example.com|1|" + handle}
                                      : std::vector<std::string>{});
    }
    // This point misses the box on both axes: 395 is past its right edge at 390, and 100 is below
    // its bottom at 60.
    PointF outside{395, 100};
    EXPECT_FALSE(CanvasAccess::FindHyperText(canvas, box, &outside));
    PointF nan{std::numeric_limits<float>::quiet_NaN(), 20};
    EXPECT_FALSE(CanvasAccess::FindHyperText(canvas, box, &nan));
    EXPECT_FALSE(CanvasAccess::FindHyperText(canvas, nullptr, &outside));
}

TEST_F(CanvasCaptureTest, ALinkPastTheEndOfTheTextStopsAtItsLastCharacter) {
    // The text has 8 characters, so the span from 4 to 40 is cut to 4 to 8, which leaves "a.bc".
    ObjectTextBox* box = LinkBox(u"see a.bc", {10, 10, 390, 60}, {LinkSpan(4, 40, 2)});
    ASSERT_TRUE(note.page->AppendObject(box));
    PointF p = MiddleOf(box, 7);
    ASSERT_TRUE(CanvasAccess::FindHyperText(canvas, box, &p));
    ASSERT_EQ(events.links.size(), 1u);
    // The prefix of seven characters stops before the handle, which differs from run to run.
    EXPECT_EQ(events.links[0].substr(0, 7), "a.bc|2|");
}

TEST_F(CanvasCaptureTest, ARotatedBoxHitsTheSameCharactersWhenTheTapTurnsWithIt) {
    ObjectTextBox* box =
        LinkBox(u"go to www.example.com today", {100, 60, 300, 140}, {LinkSpan(6, 21, 3)});
    ASSERT_TRUE(note.page->AppendObject(box));
    // Both points are taken before the box is turned, because MiddleOf works in the unturned
    // layout; the loop then turns them from these originals for each angle.
    const PointF onLink = MiddleOf(box, 10), offLink = MiddleOf(box, 3);
    for (float degrees : {90.0f, 45.0f, 200.0f}) {
        SCOPED_TRACE(degrees);
        ASSERT_TRUE(box->SetRotation(degrees));
        events = {};
        PointF hit = TurnedAboutBox(box, onLink, degrees);
        PointF miss = TurnedAboutBox(box, offLink, degrees);
        EXPECT_TRUE(CanvasAccess::FindHyperText(canvas, box, &hit));
        EXPECT_FALSE(CanvasAccess::FindHyperText(canvas, box, &miss));
        // Two taps, one record: the hit reported once and the miss added nothing.
        EXPECT_EQ(events.links.size(), 1u);
        // Unturned, the tap on the link misses it in the turned box.
        PointF plain = onLink;
        if (degrees == 90.0f) {
            EXPECT_FALSE(CanvasAccess::FindHyperText(canvas, box, &plain));
        }
    }
}

TEST_F(CanvasCaptureTest, TapsReportALinkInsteadOfSelectingItsBox) {
    // Tall enough for the first line: the tap must land inside the box to find it.
    ObjectTextBox* box =
        LinkBox(u"go to www.example.com today", {10, 10, 390, 190}, {LinkSpan(6, 21, 1)});
    ASSERT_TRUE(note.page->AppendObject(box));
    const PointF onLink = MiddleOf(box, 10), offLink = MiddleOf(box, 3);
    auto tap = [&](PointF p) {
        // The page point serves as the event position unchanged, which holds because this test
        // neither zooms nor pans.
        Orvi::PenEvent e;
        EXPECT_TRUE(e.Construct(Orvi::PenEvent::ACTION_UP, 0, 0, 0, p.x, p.y, 0, 0, 1, 0, 0));
        return canvas.OnSingleTapUp(&e);
    };
    for (Canvas::ActionType action : {Canvas::ACTION_NONE, Canvas::ACTION_TEXT}) {
        SCOPED_TRACE(action);
        canvas.SetToolTypeAction(0, action);
        events = {};
        EXPECT_TRUE(tap(onLink));
        EXPECT_EQ(events.links.size(), 1u);
        EXPECT_EQ(events.selections, 0);
        events = {};
        // A miss returns true as well, so the result does not tell whether a link was found; only
        // the listener's record does.
        EXPECT_TRUE(tap(offLink));
        EXPECT_TRUE(events.links.empty());
        // A text tool selects the box where the tap misses the link; no tool selects nothing.
        EXPECT_EQ(events.selections, action == Canvas::ACTION_TEXT ? 1 : 0);
    }
}

}  // namespace
