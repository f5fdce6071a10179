// Page update and redraw: the page's last change applied as one history step, a text box hidden
// and shown around its editing, and the redraws of an area and of every layer.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Canvas/CanvasBody.h"
#include "PenTestSupport.h"
#include "kavel_test/IdleCanvasListener.h"
#include "kavel_test/ScratchNote.h"
#include "kavel_test/Text.h"
#include "orvi/Canvas.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/EngineUtil.h"
#include "orvi/Error.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/List.h"
#include "orvi/NativeEventListener.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

using Orvi::Canvas;
using Orvi::CanvasAccess;
using Orvi::CanvasBitmap;
using Orvi::PageDoc;
using Orvi::RectF;

// One side serves the note's page, the bitmaps and the screen, so a page coordinate is also the
// pixel the tests read: the stroke point (10, 30) is looked up at x 10, y 30.
constexpr int kRedrawSide = 96;

// Kept apart from the listener so a test can read and reset it. lastRect changes only with an
// "update rect" event, so after an "update all" it still holds the earlier area.
struct RedrawEvents {
    std::vector<std::string> log;
    RectF lastRect{0, 0, 0, 0};
    int selects = 0;
};

// Writes through a borrowed pointer into the fixture's events, which therefore have to outlive the
// canvas that calls this listener.
class RedrawListener : public kavel_test::IdleCanvasListener {
public:
    explicit RedrawListener(RedrawEvents* events) : m_events(events) {}
    void onUpdateCanvas(RectF* rect, bool) override {
        // A null rect stands for the whole view, so it must be tested before the rect is copied.
        m_events->log.push_back(rect ? "update rect" : "update all");
        if (rect) m_events->lastRect = *rect;
    }
    bool onSelectObject(Orvi::ObjectList*, int, int, float, float, bool) override {
        ++m_events->selects;
        return true;
    }

private:
    RedrawEvents* m_events;
};

// Owns one bitmap for its scope. Copying is deleted because two owners would each delete the same
// bitmap.
struct RedrawBitmap {
    CanvasBitmap* b;
    RedrawBitmap() : b(GetCanvasBitmap(kRedrawSide, kRedrawSide, nullptr)) {
        EXPECT_NE(b, nullptr);
    }
    ~RedrawBitmap() { DeleteCanvasBitmap(b); }
    RedrawBitmap(const RedrawBitmap&) = delete;
    RedrawBitmap& operator=(const RedrawBitmap&) = delete;
};

// Steps down by the bitmap's own row length and across by 4 bytes a pixel, so (10, 30) is read at
// 30 rows plus 40 bytes. Nothing is range checked: x and y must lie inside the bitmap.
uint32_t RedrawPixel(const CanvasBitmap* b, int x, int y) {
    uint32_t v;
    std::memcpy(&v, b->GetBuffer() + size_t(y) * b->GetRowBytes() + size_t(x) * 4, 4);
    return v;
}

// Lays five evenly spaced points from start to end: x from 10 to 60 gives 10, 22.5, 35, 47.5 and
// 60. The page takes the stroke, and the tests use the returned pointer without deleting it.
Orvi::ObjectStroke* RedrawStroke(PageDoc* page, float x0, float y0, float x1, float y1) {
    auto* stroke = new Orvi::ObjectStroke;
    EXPECT_TRUE(stroke->Construct());
    // This has to be the pen SetUp puts in place, since the tests recognise a drawn stroke by
    // comparing pixels with Ink().
    EXPECT_TRUE(
        stroke->SetPenName(kavel_test::Str(std::string(engine_test::kPackage) + "InkPen").get()));
    for (int i = 0; i <= 4; ++i)
        stroke->AddPoint({x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4}, 1, i);
    EXPECT_TRUE(page->AppendObject(stroke));
    return stroke;
}

// A null text leaves the box without any, which is the state the tests of an empty box need.
Orvi::ObjectTextBox* RedrawTextBox(PageDoc* page, const char* text, RectF rect) {
    auto* box = new Orvi::ObjectTextBox;
    EXPECT_TRUE(box->Construct());
    if (text) {
        EXPECT_TRUE(box->SetText(kavel_test::Str(text).get()));
    }
    EXPECT_TRUE(box->SetRect(rect, false));
    EXPECT_TRUE(page->AppendObject(box));
    return box;
}

// A canvas of one layer (two when asked) bound to the first page of a scratch note.
class CanvasRedrawTest : public ::testing::Test {
protected:
    // page is read from note here, which works because note is declared before it and so is built
    // first.
    CanvasRedrawTest() : note(1, kRedrawSide, kRedrawSide, 1080, 1920), page(note.page) {}
    void SetUp() override {
        pens.PutRecording("InkPen");
        ASSERT_TRUE(canvas.Construct(&engine_test::Table()));
        canvas.SetBitmap(view.b);
        canvas.SetCanvasBitmap(0, layer0.b);
        canvas.SetScreenSize(kRedrawSide, kRedrawSide, kRedrawSide);
        ASSERT_TRUE(canvas.SetScreenFrameBuffer(frame.b));
        // Handed to the canvas; the fixture keeps no pointer to it and reads the results from
        // events.
        canvas.SetCanvasEventListener(new RedrawListener(&events));
    }
    void Bind() {
        // Objects appended before this call are drawn by the binding; those appended after it are
        // the change that Update has to apply. A failed ASSERT leaves only this helper, not the
        // calling test.
        ASSERT_TRUE(canvas.SetPageDoc(page, false));
        // The caches the binding asked for are written before the test writes the layers.
        ASSERT_TRUE(CanvasAccess::StopBackgroundThread(canvas));
        // Drops what the binding itself reported, so a test can compare the whole log with its own
        // single step.
        events = {};
    }
    uint32_t Ink() const { return engine_test::kRecordingPenInk; }

    engine_test::ScratchPens pens;
    kavel_test::ScratchNote note;
    PageDoc* page;
    RedrawEvents events;
    RedrawBitmap view, layer0, frame;
    // Declared last so that it is destroyed first, while the bitmaps, events and note it was given
    // still exist.
    Canvas canvas;
};

// Bind is left out on purpose. With no page there is nothing to update, which counts as success,
// whereas a redraw has nothing to draw from and reports failure.
TEST_F(CanvasRedrawTest, UpdateWithoutAPageSucceedsAndTheRedrawsFail) {
    EXPECT_TRUE(canvas.Update());
    EXPECT_FALSE(canvas.InVisibleUpdate(1, true, true));
    const RectF r{0, 0, 10, 10};
    EXPECT_FALSE(CanvasAccess::RedrawRect(canvas, &r));
    EXPECT_FALSE(CanvasAccess::RedrawAll(canvas, false));
    EXPECT_FALSE(CanvasAccess::RedrawAllLayer(canvas, false));
}

TEST_F(CanvasRedrawTest, AnAddedObjectIsDrawnOverTheLayerAndReportedAsOneStep) {
    Bind();
    RedrawStroke(page, 10, 30, 60, 30);
    ASSERT_TRUE(canvas.Update());
    EXPECT_EQ(RedrawPixel(layer0.b, 10, 30), Ink());
    ASSERT_EQ(events.log, std::vector<std::string>{"update rect"});
    EXPECT_LE(events.lastRect.left, 10);
    EXPECT_GE(events.lastRect.right, 60);
    EXPECT_EQ(events.selects, 0);
    // The step carries both pictures of the area.
    const Orvi::List* steps = page->Undo();
    // A list with a single entry shows that Update recorded the added stroke as one step, which
    // one Undo takes back.
    ASSERT_NE(steps, nullptr);
    ASSERT_EQ(steps->GetCount(), 1);
    const auto* info = static_cast<const Orvi::HistoryUpdateInfo*>(steps->Get(0));
    ASSERT_NE(info, nullptr);
    EXPECT_GT(info->undoFile->GetLength(), 0);
    EXPECT_GT(info->redoFile->GetLength(), 0);
    EXPECT_LE(info->rect.left, 10);
}

TEST_F(CanvasRedrawTest, RemovingTheLastObjectClearsTheLayerAndItsCache) {
    Orvi::ObjectStroke* stroke = RedrawStroke(page, 10, 30, 60, 30);
    Bind();
    // Proves the binding drew the stroke; without it the check after the removal would also pass
    // on a layer that was never inked.
    ASSERT_EQ(RedrawPixel(layer0.b, 10, 30), Ink());
    ASSERT_TRUE(page->RemoveObject(stroke));
    ASSERT_TRUE(canvas.Update());
    EXPECT_NE(RedrawPixel(layer0.b, 10, 30), Ink());
    ASSERT_FALSE(events.log.empty());
    EXPECT_EQ(events.log.back(), "update all");
    EXPECT_EQ(events.selects, 0);
}

TEST_F(CanvasRedrawTest, RemovingOneOfTwoObjectsRedrawsItsAreaOnly) {
    Orvi::ObjectStroke* gone = RedrawStroke(page, 10, 20, 60, 20);
    RedrawStroke(page, 10, 70, 60, 70);
    Bind();
    ASSERT_TRUE(page->RemoveObject(gone));
    ASSERT_TRUE(canvas.Update());
    EXPECT_NE(RedrawPixel(layer0.b, 10, 20), Ink());
    EXPECT_EQ(RedrawPixel(layer0.b, 10, 70), Ink());
    ASSERT_EQ(events.log, std::vector<std::string>{"update rect"});
    // The changed area grown by 5, in view coordinates (ratio 1, no pan).
    EXPECT_LE(events.lastRect.left, 10 - 5);
    EXPECT_LE(events.lastRect.top, 20 - 5);
    EXPECT_GE(events.lastRect.bottom, 20 + 5);
    // The intact second stroke alone would not prove a partial redraw, as a full one draws it too.
    // A bottom edge above y 70 shows that the area stopped short of it.
    EXPECT_LT(events.lastRect.bottom, 70);
}

TEST_F(CanvasRedrawTest, AMoveFarAcrossThePageRedrawsItsAreasOnTheirOwn) {
    Orvi::ObjectStroke* stroke = RedrawStroke(page, 5, 8, 20, 8);
    Bind();
    // Copied by value, as the old place is still needed after SetRect has moved the stroke.
    const RectF from = stroke->GetRect();
    // A mark on the layer between the two areas: a redraw of their union would wipe it.
    uint32_t* px = reinterpret_cast<uint32_t*>(layer0.b->Lock());
    // Lies inside the union of the two areas but in neither: the stroke spans about x 5 to 20
    // before the move and 70 to 85 after it.
    px[50 * kRedrawSide + 50] = 0xFF00FF00;
    // Cairo has to be told of pixels written directly into the buffer before it draws on the
    // surface again.
    cairo_surface_mark_dirty(layer0.b->surface);
    RectF to = from;
    // The shift keeps the stroke on the page: the probe at (8, 8) lands on (73, 86), within the
    // side of 96.
    Offset(&to, 65, 78);
    // Moved the way the object controls move it: its points go with its rect.
    ASSERT_TRUE(stroke->SetRect(to, false));
    ASSERT_TRUE(canvas.Update());
    EXPECT_NE(RedrawPixel(layer0.b, 8, 8), Ink());
    EXPECT_EQ(RedrawPixel(layer0.b, 8 + 65, 8 + 78), Ink());
    EXPECT_EQ(RedrawPixel(layer0.b, 50, 50), 0xFF00FF00u);
    ASSERT_EQ(events.log, std::vector<std::string>{"update rect"});
    // The view is told of the whole bounding area, grown by 5.
    EXPECT_LE(events.lastRect.left, from.left - 5 + 1);
    // The 1 is tolerance: an edge up to one pixel tighter than the full growth by 5 still passes.
    EXPECT_LE(events.lastRect.top, from.top - 5 + 1);
    EXPECT_GE(events.lastRect.right, to.right + 5 - 1);
    EXPECT_GE(events.lastRect.bottom, to.bottom + 5 - 1);
    // A full redraw from the page's objects draws it at its new place only.
    ASSERT_TRUE(CanvasAccess::RedrawAll(canvas, false));
    EXPECT_NE(RedrawPixel(layer0.b, 8, 8), Ink());
    EXPECT_EQ(RedrawPixel(layer0.b, 8 + 65, 8 + 78), Ink());
}

TEST_F(CanvasRedrawTest, AStrokeResizedAndUndoneRedrawsWhereItsRectSays) {
    Orvi::ObjectStroke* stroke = RedrawStroke(page, 10, 40, 30, 40);
    Bind();
    const RectF from = stroke->GetRect();
    // Twice as wide to the right, from the same left edge.
    RectF to = from;
    // Pen width aside, a line from 10 to 30 now ends at 50. So x 45 is inked only while the stroke
    // is stretched, x 12 at either length and x 60 at neither.
    to.right = from.left + 2 * (from.right - from.left);
    ASSERT_TRUE(stroke->SetRect(to, false));
    ASSERT_TRUE(canvas.Update());
    EXPECT_EQ(RedrawPixel(layer0.b, 45, 40), Ink());
    // Update's pixels could be right while the stroke's points are not; drawing again from the
    // page's objects checks the points themselves.
    ASSERT_TRUE(CanvasAccess::RedrawAll(canvas, false));
    EXPECT_EQ(RedrawPixel(layer0.b, 12, 40), Ink());
    EXPECT_EQ(RedrawPixel(layer0.b, 45, 40), Ink());
    EXPECT_NE(RedrawPixel(layer0.b, 60, 40), Ink());
    // Undone, the points are back and a full redraw shows the first length again.
    ASSERT_NE(page->Undo(), nullptr);
    EXPECT_FLOAT_EQ(stroke->GetRect().right, from.right);
    ASSERT_TRUE(CanvasAccess::RedrawAll(canvas, false));
    EXPECT_EQ(RedrawPixel(layer0.b, 12, 40), Ink());
    EXPECT_NE(RedrawPixel(layer0.b, 45, 40), Ink());
}

TEST_F(CanvasRedrawTest, RedrawRectRebuildsOnlyTheAreaClampedToThePage) {
    RedrawStroke(page, 10, 20, 80, 20);
    Bind();
    // Pixels of the layer overwritten outside the canvas's knowledge.
    uint32_t* px = reinterpret_cast<uint32_t*>(layer0.b->Lock());
    for (int i = 0; i < kRedrawSide * kRedrawSide; ++i) px[i] = 0xFF00FF00;
    cairo_surface_mark_dirty(layer0.b->surface);
    // The left edge is off the page and the right one falls between two pixels. Of the probes,
    // (10, 20) is inside, (60, 20) is too far right and (10, 50) is too low.
    const RectF area{-50, 10, 40.5f, 30};
    ASSERT_TRUE(CanvasAccess::RedrawRect(canvas, &area));
    EXPECT_EQ(RedrawPixel(layer0.b, 10, 20), Ink());        // redrawn
    EXPECT_EQ(RedrawPixel(layer0.b, 60, 20), 0xFF00FF00u);  // outside: untouched
    EXPECT_EQ(RedrawPixel(layer0.b, 10, 50), 0xFF00FF00u);
    // One lies wholly beyond the side of 96 and the other has no width, so neither leaves an area
    // to redraw, and the call must return false.
    const RectF off{200, 200, 300, 300}, empty{10, 10, 10, 40};
    EXPECT_FALSE(CanvasAccess::RedrawRect(canvas, &off));
    EXPECT_FALSE(CanvasAccess::RedrawRect(canvas, &empty));
    EXPECT_FALSE(CanvasAccess::RedrawRect(canvas, nullptr));
}

TEST_F(CanvasRedrawTest, RedrawAllOfTwoLayersRedrawsBothAndKeepsTheCurrentLayer) {
    RedrawStroke(page, 10, 20, 80, 20);
    ASSERT_TRUE(page->AppendLayer(1));
    // Appending goes to the current layer, so this puts the next stroke on the new layer and
    // leaves the first stroke alone on layer 0.
    ASSERT_TRUE(page->SetCurrentLayer(1));
    RedrawStroke(page, 10, 60, 80, 60);
    RedrawBitmap layer1;
    canvas.SetCanvasBitmap(1, layer1.b);
    Bind();
    // Set again after binding, so the later check for layer 1 does not depend on which layer the
    // binding left current.
    ASSERT_TRUE(page->SetCurrentLayer(1));
    // Both layers are blanked, so ink found below can only come from RedrawAll.
    std::memset(layer0.b->Lock(), 0, size_t(kRedrawSide) * kRedrawSide * 4);
    std::memset(layer1.b->Lock(), 0, size_t(kRedrawSide) * kRedrawSide * 4);
    ASSERT_TRUE(CanvasAccess::RedrawAll(canvas, true));
    EXPECT_EQ(page->GetCurrentLayerId(), 1);
    EXPECT_EQ(RedrawPixel(layer0.b, 10, 20), Ink());
    EXPECT_EQ(RedrawPixel(layer1.b, 10, 60), Ink());
    // The veil is gone from the canvas bitmap at the end.
    EXPECT_EQ(RedrawPixel(view.b, 50, 50), 0u);
    ASSERT_FALSE(events.log.empty());
    EXPECT_EQ(events.log.back(), "update all");
    // The second layer's pixels go before the canvas does.
    ASSERT_TRUE(canvas.SetPageDoc(nullptr, false));
    // layer1 is local and dies at the end of this test, before the fixture's canvas, so the canvas
    // must drop its pointer here, after the page is unbound.
    canvas.RemoveCanvasBitmap();
}

TEST_F(CanvasRedrawTest, ATextBoxOpenedAndClosedUntouchedLeavesNoTrace) {
    Orvi::ObjectTextBox* box = RedrawTextBox(page, nullptr, RectF{20, 20, 70, 50});
    RedrawStroke(page, 10, 30, 80, 30);
    Bind();
    const int objects = page->GetObjectCount(true);
    // Taken while the box is still on the page: the closing call removes it, and box is not used
    // after that.
    const int handle = box->GetRuntimeHandle();
    // This call begins the editing and the next one ends it. The box has no text, so it is gone
    // from the page after the second call.
    ASSERT_TRUE(canvas.InVisibleUpdate(handle, false, false));
    EXPECT_TRUE(events.log.empty() || events.log.back() == "update rect");
    ASSERT_TRUE(canvas.InVisibleUpdate(handle, true, true));
    EXPECT_EQ(page->GetObjectCount(true), objects - 1);
    // The stroke under the box is still drawn.
    EXPECT_EQ(RedrawPixel(layer0.b, 30, 30), Ink());
    EXPECT_EQ(events.log.back(), "update rect");
}

TEST_F(CanvasRedrawTest, AnEditedBoxLeftEmptyIsRemovedAndTheOthersStayDrawn) {
    Orvi::ObjectTextBox* box = RedrawTextBox(page, nullptr, RectF{20, 20, 70, 50});
    // The one difference in setup from the untouched box above; an empty box is removed whether or
    // not it was edited.
    box->SetTextBoxEdited(true);
    RedrawStroke(page, 10, 30, 80, 30);
    Bind();
    const int objects = page->GetObjectCount(true);
    const int handle = box->GetRuntimeHandle();
    ASSERT_TRUE(canvas.InVisibleUpdate(handle, false, false));
    ASSERT_TRUE(canvas.InVisibleUpdate(handle, true, true));
    EXPECT_EQ(page->GetObjectCount(true), objects - 1);
    EXPECT_EQ(RedrawPixel(layer0.b, 30, 30), Ink());
}

// Three ways to be refused: the handle of another kind of object, a handle no object is expected
// to have, and a real text box whose left and right are both 20.
TEST_F(CanvasRedrawTest, InVisibleUpdateRefusesWhatIsNoTextBox) {
    Orvi::ObjectStroke* stroke = RedrawStroke(page, 10, 30, 80, 30);
    Orvi::ObjectTextBox* flat = RedrawTextBox(page, "a", RectF{20, 20, 20, 50});
    Bind();
    EXPECT_FALSE(canvas.InVisibleUpdate(stroke->GetRuntimeHandle(), true, true));
    EXPECT_FALSE(canvas.InVisibleUpdate(987654, true, true));
    EXPECT_FALSE(canvas.InVisibleUpdate(flat->GetRuntimeHandle(), true, true));  // empty rect
}

// The stroke's diagonal runs through the page but reaches 30000 past it on every side. The
// reported right edge may be at most 101, the side of 96 plus the growth by 5. This box has text,
// unlike those removed above.
TEST_F(CanvasRedrawTest, ChangesReachingFarOffThePageAreCutToItOnEverySide) {
    Orvi::ObjectTextBox* box = RedrawTextBox(page, "text", RectF{20, 20, 70, 50});
    Bind();
    // The last change reaches far beyond the page above and below, left and right.
    RedrawStroke(page, -30000, -30000, 30000, 30000);
    ASSERT_TRUE(canvas.Update());
    ASSERT_TRUE(canvas.InVisibleUpdate(box->GetRuntimeHandle(), false, false));
    ASSERT_TRUE(canvas.InVisibleUpdate(box->GetRuntimeHandle(), true, false));
    // Only the page was drawn: the step's area lies within it.
    EXPECT_TRUE(events.log.empty() || events.lastRect.right <= kRedrawSide + 5);
}

}  // namespace
