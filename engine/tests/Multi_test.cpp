/*
 * Drives a Multi canvas with touches, layers, page and bitmap changes and zooms, then checks the
 * pixels, the listener reports and the page's objects. Most tests share the MultiCanvasTest
 * fixture: a touch goes through Touch to multi, the ink lands in view or in the layer held by that
 * user, and a finished stroke becomes an object on note's page. A layer is usable after
 * SetLayerCount, SetLayerBitmap and RequestAllocateLayer, in that order. Bitmaps are handed over
 * by address, so tests detach them or order their lifetimes so that the canvas never outlives
 * pixels it still points to. The closing tests build their own Multi, one without a body and
 * others to compare whole pictures.
 */
#include "orvi/Multi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "MultiTestSupport.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"
#include "orvi/PenEvent.h"

namespace {

using engine_test::HeldBitmap;
using engine_test::MultiCanvasTest;
using engine_test::MultiTouch;
using kavel_test::LogCapture;
using Orvi::Error;
using Orvi::Multi;
using Orvi::PenEvent;

// A change that makes the handle copyable stops the build here instead of failing in a running
// test.
static_assert(!std::is_copy_constructible_v<Multi> && !std::is_copy_assignable_v<Multi>,
              "one body per handle");

TEST_F(MultiCanvasTest, ALayerCountOfZeroReturnsEveryUserToTheCanvasBitmap) {
    HeldBitmap layer0(kSide, kSide), layer1(kSide, kSide);
    multi.SetLayerCount(2);
    ASSERT_TRUE(multi.SetLayerBitmap(0, &layer0.bitmap));
    ASSERT_TRUE(multi.SetLayerBitmap(1, &layer1.bitmap));
    ASSERT_TRUE(multi.AddUser(2));
    // Requests hand out the first free index, so the order of these two calls gives layer 0 to
    // kLocal and layer 1 to user 2.
    ASSERT_EQ(multi.RequestAllocateLayer(kLocal), 0);
    ASSERT_EQ(multi.RequestAllocateLayer(2), 1);
    // Mid-stroke both users draw into their layers.
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_DOWN, 2, 10, 10));
    EXPECT_TRUE(Touch(2, PenEvent::ACTION_DOWN, 2, 60, 60));
    EXPECT_EQ(UserOf(kLocal)->GetBitmap(), body().layers[0].bitmap);
    EXPECT_EQ(UserOf(2)->GetBitmap(), body().layers[1].bitmap);
    // Both strokes are still open here, so each user's bitmap pointer has to move to the canvas
    // bitmap before the next touch. It also detaches layer0 and layer1, which are locals and are
    // destroyed before the fixture's multi.
    multi.SetLayerCount(0);
    EXPECT_EQ(multi.GetLayerCount(), 0);
    EXPECT_EQ(UserOf(kLocal)->GetBitmap(), body().canvasBitmap);
    EXPECT_EQ(UserOf(2)->GetBitmap(), body().canvasBitmap);
    // Without layers the strokes go on in the canvas bitmap.
    EXPECT_TRUE(Touch(2, PenEvent::ACTION_MOVE, 2, 70, 70));
    EXPECT_EQ(view.At(70, 70), engine_test::kRecordingPenInk);
}

TEST_F(MultiCanvasTest, LayerRequestsThatCannotBeMetGiveMinusOne) {
    EXPECT_EQ(multi.RequestAllocateLayer(kLocal), -1);  // no layers
    multi.SetLayerCount(2);
    ASSERT_TRUE(multi.AddUser(2));
    ASSERT_TRUE(multi.AddUser(3));
    EXPECT_EQ(multi.RequestAllocateLayer(99), -1);  // no such user
    EXPECT_EQ(multi.RequestAllocateLayer(2), 0);
    EXPECT_EQ(multi.RequestAllocateLayer(2), -1);  // holds one already
    EXPECT_EQ(multi.RequestAllocateLayer(3), 1);
    EXPECT_EQ(multi.RequestAllocateLayer(kLocal), -1);  // every layer taken
    // User 2 gives back layer 0 while user 3 keeps layer 1, so the next request must return 0
    // again.
    multi.RequestReleaseLayer(2);
    EXPECT_EQ(multi.RequestAllocateLayer(kLocal), 0);
    // A refused request is an ordinary answer: the -1 results above leave no error code, so a
    // caller has to test the return value.
    EXPECT_EQ(Error::GetError(), 0u);
}

TEST_F(MultiCanvasTest, AddingAnIdInUseKeepsTheUserAndItsSettings) {
    ASSERT_TRUE(multi.AddUser(2));
    // The colour serves as a marker: if the second AddUser replaced the user, the new one would
    // not carry it.
    ASSERT_TRUE(multi.SetPenColor(2, 0x44332211));
    EXPECT_FALSE(multi.AddUser(2));
    EXPECT_EQ(multi.GetPenColor(2), 0x44332211);
    EXPECT_EQ(body().users.size(), 2u);
    EXPECT_FALSE(multi.AddUser(kLocal));
}

TEST_F(MultiCanvasTest, ANewLocalIdAddsThatUser) {
    // Changing the local id does not rename the current local user: kLocal stays in the canvas and
    // user 5 is added beside it.
    ASSERT_TRUE(multi.SetLocalUserId(5));
    EXPECT_EQ(multi.GetLocalUserId(), 5);
    EXPECT_NE(UserOf(5), nullptr);
    EXPECT_NE(UserOf(kLocal), nullptr);
    ASSERT_TRUE(multi.RemoveUser(5));
    // Removing the local user resets the local id to 0 and does not fall back to kLocal, although
    // that user still exists.
    EXPECT_EQ(multi.GetLocalUserId(), 0);
    EXPECT_FALSE(multi.RemoveUser(5));
}

TEST_F(MultiCanvasTest, ZoomLimitsOutsideTheirBoundsAreRefused) {
    // Both setters apply both bounds, which are inclusive: 4.5 is refused as a minimum too, and
    // 0.05 as a maximum too, while 4.0 and 0.1 themselves pass.
    struct Case {
        bool max;
        float ratio;
        bool accepted;
    } cases[] = {{true, 4.5f, false}, {false, 0.05f, false}, {true, 4.0f, true},
                 {false, 0.1f, true}, {true, 0.05f, false},  {false, 4.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ratio));
        EXPECT_EQ(c.max ? multi.SetMaxZoomRatio(c.ratio) : multi.SetMinZoomRatio(c.ratio),
                  c.accepted);
    }
    // The refused 0.05 and 4.5 come after the accepted values in the table, so these getters also
    // show that a refusal leaves the stored limit alone.
    EXPECT_EQ(multi.GetMaxZoomRatio(), 4.0f);
    EXPECT_EQ(multi.GetMinZoomRatio(), 0.1f);
}

TEST_F(MultiCanvasTest, AnUnchangedZoomReportsNothing) {
    LogCapture capture(3);
    // The ratio is 1 already, so a different focus point alone does not count as a change.
    multi.SetZoom(30, 40, 1.0f);
    EXPECT_TRUE(LogCapture::Has("SetZoom the value is not set"));
    EXPECT_TRUE(reports.zooms.empty());
    EXPECT_TRUE(reports.updates.empty());
    // A zoom about a point keeps that page point under it.
    multi.SetZoom(40, 20, 2.0f);
    ASSERT_EQ(reports.zooms.size(), 1u);
    // Screen point s shows page point pan + s / ratio. With no pan at ratio 1, (40, 20) shows page
    // point (40, 20); at ratio 2 the pan becomes 40 - 40 / 2 = 20 and 20 - 20 / 2 = 10.
    EXPECT_EQ(reports.zooms[0], (std::vector<float>{20, 10, 2}));
    // GetPan returns an object that the caller must delete.
    std::unique_ptr<Orvi::PointF> pan(multi.GetPan());
    EXPECT_EQ(pan->x, 20.0f);
    EXPECT_EQ(pan->y, 10.0f);
}

TEST_F(MultiCanvasTest, UpdateDrawsTheLatestChangeAndRefusesAChangedBackground) {
    // The stroke is put straight into the page without a touch, so it takes Update to bring it to
    // the canvas.
    engine_test::CanvasNotePages::AddStroke(note.page, 40);
    ASSERT_TRUE(multi.Update());
    EXPECT_EQ(view.At(24, 40), engine_test::kRecordingPenInk);
    ASSERT_EQ(reports.updates.size(), 1u);
    ASSERT_TRUE(reports.updates[0].has_value());
    EXPECT_LE(reports.updates[0]->left, 8.0f);

    ASSERT_TRUE(note.page->SetBackgroundColor(0xFF00FF00));
    engine_test::CanvasNotePages::AddStroke(note.page, 80);
    // Taken after the page has changed but before Update, so the comparison shows that a refused
    // Update draws nothing, not even the new stroke.
    const auto before = view.pixels;
    EXPECT_FALSE(multi.Update());
    EXPECT_EQ(view.pixels, before);

    ASSERT_TRUE(multi.SetPageDoc(nullptr, false));
    // Having no page is not a failure for Update, unlike a changed background.
    EXPECT_TRUE(multi.Update());
}

TEST_F(MultiCanvasTest, LeavingThePageTwiceIsHarmlessAndUnregistersTheCanvas) {
    // The page holds a plain pointer to the canvas, so leaving the page has to clear it.
    EXPECT_EQ(note.page->GetPageSavedEventListener(), &multi);
    ASSERT_TRUE(multi.SetPageDoc(nullptr, false));
    EXPECT_EQ(note.page->GetPageSavedEventListener(), nullptr);
    EXPECT_TRUE(multi.SetPageDoc(nullptr, false));
    // Strokes without a page are refused and draw nothing.
    const auto before = view.pixels;
    EXPECT_FALSE(Touch(kLocal, PenEvent::ACTION_DOWN, 2, 10, 10));
    EXPECT_EQ(view.pixels, before);
}

TEST_F(MultiCanvasTest, APageChangeUnregistersFromThePreviousPage) {
    ASSERT_TRUE(multi.SetPageDoc(note.pages[1], false));
    EXPECT_EQ(note.pages[0]->GetPageSavedEventListener(), nullptr);
    EXPECT_EQ(note.pages[1]->GetPageSavedEventListener(), &multi);
    // Strokes now go to the new page.
    engine_test::MultiStroke(multi, kLocal, {{10, 10}, {30, 30}});
    EXPECT_EQ(note.pages[1]->GetObjectCount(true), 1);
    EXPECT_EQ(note.pages[0]->GetObjectCount(true), 0);
}

TEST_F(MultiCanvasTest, TeardownLeavesThePage) {
    {
        // The inner block ends before the checks, so they see the page after the destructor of
        // other has run without an explicit SetPageDoc(nullptr).
        Multi other;
        ASSERT_TRUE(other.Construct(&engine_test::Table()));
        ASSERT_TRUE(other.SetBitmap(&view.bitmap));
        ASSERT_TRUE(other.SetPageDoc(note.pages[1], false));
        EXPECT_TRUE(note.pages[1]->IsObjectLoaded());
    }
    // A listener left behind here would point to a destroyed local.
    EXPECT_EQ(note.pages[1]->GetPageSavedEventListener(), nullptr);
    // Nothing else holds the page's objects.
    EXPECT_FALSE(note.pages[1]->IsObjectLoaded());
}

TEST_F(MultiCanvasTest, RemovingAUserMidStrokeKeepsItsStrokeAndFreesItsLayer) {
    HeldBitmap layer(kSide, kSide);
    multi.SetLayerCount(1);
    ASSERT_TRUE(multi.SetLayerBitmap(0, &layer.bitmap));
    ASSERT_TRUE(multi.AddUser(2));
    ASSERT_EQ(multi.RequestAllocateLayer(2), 0);
    EXPECT_TRUE(Touch(2, PenEvent::ACTION_DOWN, 2, 20, 20));
    EXPECT_TRUE(Touch(2, PenEvent::ACTION_MOVE, 2, 40, 20));
    EXPECT_EQ(layer.At(40, 20), engine_test::kRecordingPenInk);
    // While the stroke is open its ink is in the layer alone; the canvas bitmap gets it when the
    // stroke ends.
    EXPECT_NE(view.At(40, 20), engine_test::kRecordingPenInk);
    // Removal ends the open stroke: the object goes to the page, the ink moves from layer to
    // canvas, and the layer's user and id are reset to null and -1.
    ASSERT_TRUE(multi.RemoveUser(2));
    EXPECT_EQ(body().layers[0].user, nullptr);
    EXPECT_EQ(body().layers[0].userId, -1);
    EXPECT_EQ(note.page->GetObjectCount(true), 1);
    // What it drew is on the canvas and gone from the layer.
    EXPECT_EQ(view.At(40, 20), engine_test::kRecordingPenInk);
    EXPECT_EQ(layer.At(40, 20), 0u);
    // The id is unknown by now, so the late UP is refused and cannot finish the stroke a second
    // time.
    EXPECT_FALSE(Touch(2, PenEvent::ACTION_UP, 2, 50, 20));
    EXPECT_EQ(multi.RequestAllocateLayer(kLocal), 0);
    // The layer bitmap is a local, so the canvas has to let go of it before the test returns.
    multi.SetLayerCount(0);
}

TEST_F(MultiCanvasTest, WithoutACanvasBitmapInputDrawsNothing) {
    const auto before = view.pixels;
    ASSERT_TRUE(multi.SetBitmap(nullptr));
    EXPECT_EQ(multi.GetBitmap(), nullptr);
    EXPECT_FALSE(Touch(kLocal, PenEvent::ACTION_DOWN, 2, 10, 10));
    // The MOVE is refused like the DOWN, since no stroke was begun.
    EXPECT_FALSE(Touch(kLocal, PenEvent::ACTION_MOVE, 2, 30, 30));
    EXPECT_EQ(view.pixels, before);
    HeldBitmap next(kSide, kSide);
    ASSERT_TRUE(multi.SetBitmap(&next.bitmap));
    engine_test::MultiStroke(multi, kLocal, {{10, 10}, {30, 30}});
    EXPECT_EQ(next.At(30, 30), engine_test::kRecordingPenInk);
    EXPECT_EQ(view.pixels, before);
    // The pixels go before the canvas does.
    ASSERT_TRUE(multi.SetBitmap(nullptr));
}

TEST_F(MultiCanvasTest, ALayerBitmapReplacedMidStrokeIsNeverDrawnInto) {
    auto layer = std::make_unique<HeldBitmap>(kSide, kSide);
    multi.SetLayerCount(1);
    ASSERT_TRUE(multi.SetLayerBitmap(0, &layer->bitmap));
    ASSERT_EQ(multi.RequestAllocateLayer(kLocal), 0);
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_DOWN, 2, 20, 20));
    ASSERT_TRUE(multi.SetLayerBitmap(0, nullptr));
    // The pixels are freed while the stroke is still open. A user still holding the old pointer
    // would write to freed memory at the next MOVE.
    layer.reset();
    EXPECT_EQ(UserOf(kLocal)->GetBitmap(), body().canvasBitmap);
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_MOVE, 2, 40, 20));
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_UP, 2, 50, 20));
    EXPECT_EQ(view.At(40, 20), engine_test::kRecordingPenInk);
}

// Each user's strokes are that user's history: undoing one user's last stroke and showing the
// page again leaves the other user's strokes on the canvas.
TEST_F(MultiCanvasTest, UndoingOneUsersStrokeKeepsTheOthers) {
    // Set before the first stroke, because the calls below pick a history by user id.
    ASSERT_TRUE(note.page->SetHistoryManagerMode(Orvi::PageDoc::HISTORY_MANAGER_MODE_MULTI_VIEW));
    ASSERT_TRUE(multi.AddUser(2));
    engine_test::MultiStroke(multi, kLocal, {{10, 10}, {40, 10}});
    engine_test::MultiStroke(multi, 2, {{10, 80}, {40, 80}});
    // The local user writes last, so undoing for user 2 has to take out the middle stroke and not
    // the newest on the page.
    engine_test::MultiStroke(multi, kLocal, {{10, 40}, {40, 40}});
    ASSERT_EQ(note.page->GetObjectCount(true), 3);
    ASSERT_TRUE(note.page->IsUndoable(2));
    ASSERT_NE(note.page->Undo(2), nullptr);
    // Emptied so that a report found below can only come from UpdateHistory.
    reports.updates.clear();
    ASSERT_TRUE(multi.UpdateHistory());
    EXPECT_FALSE(reports.updates.empty());
    EXPECT_EQ(view.At(40, 10), engine_test::kRecordingPenInk);
    EXPECT_EQ(view.At(40, 40), engine_test::kRecordingPenInk);
    EXPECT_NE(view.At(40, 80), engine_test::kRecordingPenInk);
    // The middle of the undone stroke is checked as well as its end, so a partial repaint would
    // show.
    EXPECT_NE(view.At(25, 80), engine_test::kRecordingPenInk);
    ASSERT_NE(note.page->Redo(2), nullptr);
    ASSERT_TRUE(multi.UpdateHistory());
    EXPECT_EQ(view.At(40, 80), engine_test::kRecordingPenInk);
}

TEST(MultiAlone, WithoutABodyEveryOperationFails) {
    Multi multi;
    // The error code outlives a single test, so it is cleared before the first failing call.
    Error::SetError(0);
    EXPECT_FALSE(multi.AddUser(1));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    // Failure shows by return type: -1 for counts and indexes, 0 for the ratio, null for the pan.
    // The maximum zoom still answers with its limit of 4.
    EXPECT_EQ(multi.GetLayerCount(), -1);
    EXPECT_EQ(multi.RequestAllocateLayer(1), -1);
    EXPECT_EQ(multi.GetZoomRatio(), 0.0f);
    EXPECT_EQ(multi.GetMaxZoomRatio(), 4.0f);
    EXPECT_EQ(multi.GetPan(), nullptr);
    EXPECT_FALSE(multi.SetPageDoc(nullptr, false));
    EXPECT_FALSE(multi.OnTouch(1, nullptr));
    // A listener handed over without a body is not kept (nor leaked).
    engine_test::MultiReports reports;
    multi.SetCanvasEventListener(new engine_test::MultiReportListener(&reports));
    EXPECT_TRUE(multi.Construct(nullptr));
    // A null argument is enough to create the body, so the second call fails because one exists,
    // not because of the null.
    EXPECT_FALSE(multi.Construct(nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
}

// Two users writing at once in separate areas leave the canvas as the same strokes drawn one
// after another, with the real ink pen, with and without drawing layers.
class MultiInterleaveTest : public MultiCanvasTest {
protected:
    // Other tests look for the recording pen's ink at single pixels; here whole pictures are
    // compared, so real ink can be used.
    void PutPen() override { pens.PutInkPen(); }
};

TEST_F(MultiInterleaveTest, InterleavedStrokesEqualStrokesDrawnInTurn) {
    // These points stay within y 10 to 40 and the second set within 80 to 110, so the strokes do
    // not overlap and drawing order cannot change the picture.
    const std::vector<std::pair<float, float>> first{{10, 10}, {30, 20}, {50, 15}, {60, 40}};
    const std::vector<std::pair<float, float>> second{{20, 80}, {40, 100}, {70, 90}, {100, 110}};
    for (bool layers : {false, true}) {
        SCOPED_TRACE(layers ? "with layers" : "without layers");
        std::vector<uint8_t> pictures[2], blank;
        for (int interleaved = 0; interleaved < 2; ++interleaved) {
            // Each run gets a fresh page, canvas and Multi. m is declared after the bitmaps and
            // pages, so it is destroyed before what it points to.
            engine_test::CanvasNotePages pages(1, kSide, kSide);
            HeldBitmap canvas(kSide, kSide), layer0(kSide, kSide), layer1(kSide, kSide);
            Multi m;
            ASSERT_TRUE(m.Construct(&engine_test::Table()));
            ASSERT_TRUE(m.SetBitmap(&canvas.bitmap));
            m.SetScreenSize(kSide, kSide);
            ASSERT_TRUE(m.SetLocalUserId(1));
            ASSERT_TRUE(m.AddUser(2));
            ASSERT_TRUE(m.SetPageDoc(pages.page, false));
            if (layers) {
                m.SetLayerCount(2);
                ASSERT_TRUE(m.SetLayerBitmap(0, &layer0.bitmap));
                ASSERT_TRUE(m.SetLayerBitmap(1, &layer1.bitmap));
                ASSERT_EQ(m.RequestAllocateLayer(1), 0);
                ASSERT_EQ(m.RequestAllocateLayer(2), 1);
            }
            // Taken once the page is shown, so blank includes whatever showing the page draws.
            blank = canvas.pixels;
            const auto a = engine_test::MultiStrokeEvents(first);
            const auto b = engine_test::MultiStrokeEvents(second);
            if (interleaved) {
                // One index serves both lists, which works because both strokes have four points
                // and so give equally many events.
                for (size_t i = 0; i < a.size(); ++i) {
                    EXPECT_TRUE(
                        MultiTouch(m, 1, a[i].first, 2, a[i].second.first, a[i].second.second));
                    EXPECT_TRUE(
                        MultiTouch(m, 2, b[i].first, 2, b[i].second.first, b[i].second.second));
                }
            } else {
                engine_test::MultiStroke(m, 1, first);
                engine_test::MultiStroke(m, 2, second);
            }
            EXPECT_EQ(pages.page->GetObjectCount(true), 2);
            ASSERT_TRUE(m.SetPageDoc(nullptr, false));
            pictures[interleaved] = canvas.pixels;
            // By now the ink must have moved to the canvas, so a layer holds nothing but zero
            // bytes, whether or not it was used.
            EXPECT_TRUE(layer0.AllBytes(0));
            EXPECT_TRUE(layer1.AllBytes(0));
        }
        EXPECT_EQ(pictures[0], pictures[1]);
        // Guards against a false match: two runs that drew nothing would also be equal.
        EXPECT_NE(pictures[0], blank);
    }
}

}  // namespace
