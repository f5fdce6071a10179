/*
 * Drives the canvas with pen events and checks how it routes them: to a stroke, an eraser, a
 * colour pick, a pan or zoom, or a refusal. Touch builds one event and passes it to
 * Multi::OnTouch; the outcome is read from the bitmaps, the page's object count, the recorded
 * reports, the pan and zoom, and the last error. Local events arrive in screen coordinates, where
 * page = screen / zoom + pan, while other users' events are already in page coordinates. Reports
 * and the error code keep earlier values, so tests clear them before the step they check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "MultiTestSupport.h"
#include "orvi/Error.h"
#include "orvi/Multi.h"
#include "orvi/PageDoc.h"
#include "orvi/PenEvent.h"

namespace {

using engine_test::HeldBitmap;
using engine_test::MultiCanvasTest;
using Orvi::Error;
using Orvi::Multi;
using Orvi::PenEvent;

constexpr int kFinger = PenEvent::TOOLTYPE_FINGER;
constexpr int kStylus = PenEvent::TOOLTYPE_ORVI;

// GetPan hands back an object that the caller must delete, so tests read the pan through this
// owner.
std::unique_ptr<Orvi::PointF> PanOf(Multi& multi) {
    return std::unique_ptr<Orvi::PointF>(multi.GetPan());
}

class MultiInputTest : public MultiCanvasTest {
protected:
    // One drawing layer held by the local user.
    void LocalLayer() {
        // The count is set first so that index 0 exists for the bitmap; RequestAllocateLayer then
        // returns the index the user got.
        multi.SetLayerCount(1);
        ASSERT_TRUE(multi.SetLayerBitmap(0, &layer.bitmap));
        ASSERT_EQ(multi.RequestAllocateLayer(kLocal), 0);
    }
    // The layers' pixels go before the canvas does.
    void TearDown() override { multi.SetLayerCount(0); }
    // Derived members are destroyed before base members, so this bitmap dies before the canvas,
    // and TearDown has to drop the layers while both still live.
    HeldBitmap layer{kSide, kSide};
};

TEST_F(MultiInputTest, ASecondFingerWithLayersDropsTheStrokeAndPans) {
    LocalLayer();
    multi.SetZoom(0, 0, 2.0f);
    multi.SetPan(10, 10, false);
    const auto before = view.pixels;
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_DOWN, kStylus, 10, 10));
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_MOVE, kStylus, 40, 10));
    // Screen (40, 10) is page (30, 15).
    EXPECT_EQ(layer.At(30, 15), engine_test::kRecordingPenInk);
    // False here means the stroke was dropped: its ink is wiped from the layer and no object
    // reaches the page.
    EXPECT_FALSE(Touch(kLocal, PenEvent::ACTION_POINTER_DOWN, kStylus, 40, 10, 80, 50));
    EXPECT_TRUE(layer.AllBytes(0));
    EXPECT_EQ(note.page->GetObjectCount(true), 0);
    // The rest of the touch zooms and pans the view.
    reports.zooms.clear();
    // Both pointers move by (-10, 10), so their distance, and with it the zoom, stays the same.
    // The midpoint goes from (60, 30) to (50, 40), which at zoom 2 moves the pan by (5, -5), from
    // (10, 10) to (15, 5).
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_MOVE, kStylus, 30, 20, 70, 60));
    EXPECT_FALSE(reports.zooms.empty());
    auto pan = PanOf(multi);
    EXPECT_EQ(pan->x, 15.0f);
    EXPECT_EQ(pan->y, 5.0f);
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_UP, kStylus, 30, 20));
    EXPECT_EQ(view.pixels, before);
    EXPECT_EQ(note.page->GetObjectCount(true), 0);
    // The next down draws again.
    engine_test::MultiStroke(multi, kLocal, {{10, 10}, {20, 20}});
    EXPECT_EQ(note.page->GetObjectCount(true), 1);
}

// With no layers the stroke survives the second pointer: the later move still extends it and the
// up stores it as a single object.
TEST_F(MultiInputTest, WithoutLayersASecondFingerDoesNotCancel) {
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_DOWN, kStylus, 10, 10));
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_MOVE, kStylus, 40, 10));
    Touch(kLocal, PenEvent::ACTION_POINTER_DOWN, kStylus, 40, 10, 80, 50);
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_MOVE, kStylus, 60, 10));
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_UP, kStylus, 70, 10));
    EXPECT_EQ(note.page->GetObjectCount(true), 1);
    EXPECT_EQ(view.At(60, 10), engine_test::kRecordingPenInk);
}

TEST_F(MultiInputTest, WithZoomDisabledTwoFingersPanByTheFirst) {
    multi.SetZoom(0, 0, 2.0f);
    multi.EnableZoom(false);
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_DOWN, kFinger, 50, 50));
    // The second pointer comes down: the gesture follows pointer 0.
    PenEvent second;
    ASSERT_TRUE(
        second.Construct(0, PenEvent::ACTION_POINTER_DOWN, kFinger, 0, 0, 40, 40, 90, 90, 1, 0, 0));
    EXPECT_TRUE(multi.OnTouch(kLocal, &second));
    EXPECT_FALSE(body().pinching);
    // This is pointer 0's x, not the midpoint's 65. The move to (20, 30) then shifts the pan by 20
    // / 2 and 10 / 2; following the midpoint would have given 2.5 and 0.
    EXPECT_EQ(body().lastGesturePoint.x, 40.0f);
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_MOVE, kFinger, 20, 30, 100, 100));
    EXPECT_EQ(multi.GetZoomRatio(), 2.0f);
    auto pan = PanOf(multi);
    EXPECT_EQ(pan->x, 10.0f);
    EXPECT_EQ(pan->y, 5.0f);
    // SetZoom does nothing while zooming is off.
    multi.SetZoom(0, 0, 3.0f);
    EXPECT_EQ(multi.GetZoomRatio(), 2.0f);
}

TEST_F(MultiInputTest, APinchPastTheMaximumStopsThereAndKeepsTheMidpoint) {
    multi.SetZoom(0, 0, 2.0f);
    multi.SetPan(10, 10, false);
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_DOWN, kFinger, 40, 40));
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_POINTER_DOWN, kFinger, 40, 40, 50, 40));
    EXPECT_TRUE(body().pinching);
    // The midpoint (45, 40) shows page (32.5, 30); ten times the distance would pass 3.
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_MOVE, kFinger, 0, 40, 90, 40));
    // The distance grows from 10 to 90, which would take the zoom from 2 to 18, so it is held at
    // 3. To keep the page point under the midpoint, the pan must become 32.5 - 15 = 17.5 and 30 -
    // 13.33 = 16.67.
    EXPECT_EQ(multi.GetZoomRatio(), multi.GetMaxZoomRatio());
    auto pan = PanOf(multi);
    EXPECT_NEAR(45 / 3.0 + pan->x, 32.5, 1e-4);
    EXPECT_NEAR(40 / 3.0 + pan->y, 30.0, 1e-4);
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_POINTER_UP, kFinger, 0, 40, 90, 40));
    EXPECT_FALSE(body().pinching);
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_UP, kFinger, 0, 40));
    // An x of -1 marks that no gesture is under way. Lifting the second pointer ended only the
    // pinch; the last up ends the gesture.
    EXPECT_EQ(body().lastGesturePoint.x, -1.0f);
}

TEST_F(MultiInputTest, PointersOnOneSpotLeaveTheRatioFinite) {
    multi.SetZoom(0, 0, 2.0f);
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_DOWN, kFinger, 40, 40));
    // The pointers are 0 apart, so a plain quotient of distances would be 0 / 0, and the NaN would
    // carry over into the zoom ratio.
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_POINTER_DOWN, kFinger, 40, 40, 40, 40));
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_MOVE, kFinger, 40, 40, 40, 40));
    EXPECT_TRUE(std::isfinite(multi.GetZoomRatio()));
    EXPECT_EQ(multi.GetZoomRatio(), 2.0f);
}

TEST_F(MultiInputTest, ActionsAreMappedAndStoredAsTheTablesSay) {
    ASSERT_TRUE(multi.AddUser(2));
    struct Case {
        int user, toolType, action, read;
    } cases[] = {
        {kLocal, 1, Multi::ACTION_STROKE_REMOVER, Multi::ACTION_NONE},
        {kLocal, 1, Multi::ACTION_GESTURE, Multi::ACTION_GESTURE},
        {kLocal, 3, Multi::ACTION_COLOR_PICKER, Multi::ACTION_COLOR_PICKER},
        {kLocal, 2, 9, Multi::ACTION_NONE},
        {2, 2, Multi::ACTION_COLOR_PICKER, Multi::ACTION_NONE},
        {2, 2, Multi::ACTION_ERASER, Multi::ACTION_ERASER},
        {2, 1, Multi::ACTION_GESTURE, Multi::ACTION_NONE},
        {2, 4, Multi::ACTION_STROKE, Multi::ACTION_STROKE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.user) + " " + std::to_string(c.toolType) + " " +
                     std::to_string(c.action));
        // Setting succeeds in each case, even where ACTION_NONE is read back, so a true result
        // does not mean that the action was kept. User 2's gesture on tool type 1, for one, reads
        // as none.
        EXPECT_TRUE(
            multi.SetToolTypeAction(c.user, c.toolType, static_cast<Multi::ActionType>(c.action)));
        EXPECT_EQ(multi.GetToolTypeAction(c.user, c.toolType), c.read);
    }
    EXPECT_FALSE(multi.SetToolTypeAction(99, 1, Multi::ACTION_STROKE));
    EXPECT_EQ(multi.GetToolTypeAction(kLocal, 7), Multi::ACTION_NONE);
    EXPECT_EQ(multi.GetToolTypeAction(99, 1), Multi::ACTION_NONE);
}

TEST_F(MultiInputTest, AFingerSetToTheRemoverDoesNothing) {
    multi.SetZoom(0, 0, 2.0f);
    ASSERT_TRUE(multi.SetToolTypeAction(kLocal, kFinger, Multi::ACTION_STROKE_REMOVER));
    // Cleared after SetZoom, so a zoom report found at the end can only come from the finger.
    reports.zooms.clear();
    const auto before = view.pixels;
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_DOWN, kFinger, 20, 20));
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_MOVE, kFinger, 60, 60));
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_UP, kFinger, 60, 60));
    EXPECT_TRUE(reports.zooms.empty());
    EXPECT_EQ(view.pixels, before);
    EXPECT_EQ(note.page->GetObjectCount(true), 0);
}

TEST_F(MultiInputTest, ColoursArePickedOnDownOnlyAndNeverOffTheBitmap) {
    ASSERT_TRUE(multi.SetToolTypeAction(kLocal, kStylus, Multi::ACTION_COLOR_PICKER));
    view.Put(12, 34, 0xFF102030);
    // The fractions are dropped to find the pixel: 12.7 picks column 12, where rounding would pick
    // 13.
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_DOWN, kStylus, 12.7f, 34.2f));
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_MOVE, kStylus, 12, 34));
    EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_UP, kStylus, 12, 34));
    ASSERT_EQ(reports.picks.size(), 1u);
    EXPECT_EQ(reports.picks[0], (std::vector<int>{12, 34, static_cast<int>(0xFF102030)}));
    // Valid columns and rows run from 0 to 127, so these points lie left of, below and right of
    // the bitmap. The events are still accepted, but no pick is reported.
    for (auto [x, y] : {std::pair<float, float>{-1, 5}, {5, kSide}, {kSide + 0.5f, 3}}) {
        EXPECT_TRUE(Touch(kLocal, PenEvent::ACTION_DOWN, kStylus, x, y));
    }
    EXPECT_EQ(reports.picks.size(), 1u);
    EXPECT_EQ(note.page->GetObjectCount(true), 0);
}

TEST_F(MultiInputTest, RemoteEventsAreTakenAsPageCoordinates) {
    ASSERT_TRUE(multi.AddUser(2));
    multi.SetZoom(0, 0, 2.0f);
    multi.SetPan(20, 20, false);
    engine_test::MultiStroke(multi, 2, {{10, 10}, {30, 30}});
    EXPECT_EQ(view.At(30, 30), engine_test::kRecordingPenInk);
    // Reported in screen coordinates: page (30, 30) is screen (20, 20).
    ASSERT_FALSE(reports.updates.empty());
    ASSERT_TRUE(reports.updates.back().has_value());
    // The edges must surround (30 - 20) * 2 = 20. A rectangle left in page coordinates would
    // surround 30 and fail the last of these checks.
    EXPECT_LT(reports.updates.back()->left, 20.0f);
    EXPECT_GT(reports.updates.back()->right, 20.0f);
    EXPECT_LT(reports.updates.back()->right, 30.0f);
    // Gestures belong to the local user.
    EXPECT_TRUE(multi.SetToolTypeAction(2, kFinger, Multi::ACTION_GESTURE));
    reports.zooms.clear();
    Touch(2, PenEvent::ACTION_DOWN, kFinger, 10, 10);
    Touch(2, PenEvent::ACTION_MOVE, kFinger, 50, 50);
    EXPECT_TRUE(reports.zooms.empty());
}

TEST_F(MultiInputTest, HostileRemoteEventsAndUnknownUsersAreRefused) {
    ASSERT_TRUE(multi.AddUser(2));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto before = view.pixels;
    struct Case {
        float x, y, x1, y1;
    } cases[] = {{nan, 10, 0, 0},   {10, inf, 0, 0},  {1e9f, 10, 0, 0},
                 {10, -1e7f, 0, 0}, {10, 10, nan, 0}, {10, 10, 0, 1e30f}};
    for (const Case& c : cases) {
        // Reset for each case, so the code read below was set by this call and not by the one
        // before.
        Error::SetError(0);
        EXPECT_FALSE(Touch(2, PenEvent::ACTION_DOWN, kStylus, c.x, c.y, c.x1, c.y1));
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
        EXPECT_FALSE(Touch(kLocal, PenEvent::ACTION_DOWN, kStylus, c.x, c.y, c.x1, c.y1));
    }
    PenEvent batched;
    ASSERT_TRUE(batched.Construct(PenEvent::ACTION_DOWN, kStylus, 0, 0, 10, 10, 0, 0, 1, 0, 0));
    // The event's own point is good; one NaN in its batch is enough to have the whole event
    // refused.
    batched.addBatch(0, nan, 5, 1, 0, 0);
    EXPECT_FALSE(multi.OnTouch(2, &batched));
    Error::SetError(0);
    // An unknown user is turned away without an error being set, unlike bad coordinates.
    EXPECT_FALSE(Touch(42, PenEvent::ACTION_DOWN, kStylus, 10, 10));
    EXPECT_EQ(Error::GetError(), 0u);
    EXPECT_EQ(view.pixels, before);
    EXPECT_EQ(note.page->GetObjectCount(true), 0);
}

TEST_F(MultiInputTest, ARemoteUsersCancelledStrokeIgnoresItsEventsUntilTheNextDown) {
    ASSERT_TRUE(multi.AddUser(2));
    HeldBitmap layer2(kSide, kSide);
    multi.SetLayerCount(1);
    ASSERT_TRUE(multi.SetLayerBitmap(0, &layer2.bitmap));
    ASSERT_EQ(multi.RequestAllocateLayer(2), 0);
    EXPECT_TRUE(Touch(2, PenEvent::ACTION_DOWN, kStylus, 10, 10));
    EXPECT_TRUE(Touch(2, PenEvent::ACTION_MOVE, kStylus, 30, 10));
    reports.updates.clear();
    // Cancelling wipes the layer and reports a single repaint, limited to a rectangle instead of
    // the whole view.
    multi.CancelStroke(2);
    EXPECT_TRUE(layer2.AllBytes(0));
    ASSERT_EQ(reports.updates.size(), 1u);
    EXPECT_TRUE(reports.updates[0].has_value());
    EXPECT_FALSE(Touch(2, PenEvent::ACTION_MOVE, kStylus, 50, 10));
    EXPECT_TRUE(layer2.AllBytes(0));
    engine_test::MultiStroke(multi, 2, {{10, 60}, {30, 60}});
    EXPECT_EQ(note.page->GetObjectCount(true), 1);
    EXPECT_EQ(view.At(30, 60), engine_test::kRecordingPenInk);
    EXPECT_TRUE(layer2.AllBytes(0));
    // layer2 is a local and dies when the test body returns, before TearDown runs, so the layers
    // have to be dropped here.
    multi.SetLayerCount(0);
}

TEST_F(MultiInputTest, AUserWithoutALayerDrawsNothingWhileLayersExist) {
    multi.SetLayerCount(1);
    Error::SetError(0);
    // Once layers exist, a user who holds none is refused with an error; the stroke does not fall
    // back to the canvas bitmap.
    EXPECT_FALSE(Touch(kLocal, PenEvent::ACTION_DOWN, kStylus, 10, 10));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_EQ(note.page->GetObjectCount(true), 0);
}

TEST_F(MultiInputTest, AnEraserWithLayersWorksOnTheCanvasBitmap) {
    LocalLayer();
    engine_test::MultiStroke(multi, kLocal, {{10, 40}, {60, 40}, {110, 40}});
    EXPECT_EQ(view.At(60, 40), engine_test::kRecordingPenInk);
    ASSERT_TRUE(multi.SetToolTypeAction(kLocal, kStylus, Multi::ACTION_ERASER));
    ASSERT_TRUE(multi.SetEraserSize(kLocal, 20));
    // The pass follows the stroke's own row, so it crosses (60, 40). It is stored as an object
    // beside the stroke, which makes the count 2.
    engine_test::MultiStroke(multi, kLocal, {{5, 40}, {40, 40}, {80, 40}, {120, 40}});
    EXPECT_NE(view.At(60, 40), engine_test::kRecordingPenInk);
    EXPECT_TRUE(layer.AllBytes(0));
    EXPECT_EQ(note.page->GetObjectCount(true), 2);
}

}  // namespace
