#include "Multi/User.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Background/Background.h"
#include "CanvasTestSupport.h"
#include "kavel_test/Text.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/Error.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"

namespace {

using Orvi::Error;
using Orvi::PenEvent;
using Orvi::RectF;
using Orvi::User;

// A user drawing with the recording pen (as the ink pen) into a bitmap the test owns, on the
// first page of a scratch note.
class UserTest : public ::testing::Test {
protected:
    static constexpr int kSide = 96;
    static constexpr int kId = 7;

    UserTest() : note(1, kSide, kSide) {}
    void SetUp() override {
        pens.PutRecording("InkPen");
        engine_test::ReadyManager();
        ASSERT_TRUE(eraserName.Construct("Eraser"));
        ASSERT_TRUE(background.Construct());
        background.SetCanvasSize(kSide, kSide);
        target = GetCanvasBitmap(kSide, kSide, held.pixels.data());
        ASSERT_NE(target, nullptr);
        user.SetId(kId);
        ASSERT_TRUE(user.Construct(kId, &eraserName, &background));
        ASSERT_TRUE(user.SetBitmap(target));
        ASSERT_TRUE(note.page->LoadObjectEngine());
        ASSERT_TRUE(user.SetPageDoc(note.page));
        Error::SetError(0);
    }
    void TearDown() override {
        user.ReleaseBitmap();
        DeleteCanvasBitmap(target);
        note.page->UnloadObjectEngine();
    }
    bool Touch(int action, int tool, float x, float y) {
        PenEvent e;
        EXPECT_TRUE(e.Construct(action, tool, 0, 1000 + int64_t(x), x, y, 0, 0, 0.5f, 0, 0));
        RectF r{0, 0, 0, 0};
        return user.OnTouch(&e, &r);
    }
    int Objects() { return note.page->GetObjectCount(true); }
    Orvi::ObjectStroke* StrokeAt(int index) {
        return static_cast<Orvi::ObjectStroke*>(note.page->GetObject(index));
    }
    std::string PenNameAt(int index) { return kavel_test::Utf8(*StrokeAt(index)->GetPenName()); }

    engine_test::ScratchPens pens;
    engine_test::CanvasNotePages note;
    engine_test::HeldBitmap held{kSide, kSide};
    Orvi::CanvasBitmap* target = nullptr;
    Orvi::String eraserName;
    Orvi::Background background;
    User user;
};

TEST_F(UserTest, APenGestureBecomesOneStrokeOfTheUserOnThePage) {
    ASSERT_TRUE(user.SetPenColor(0x7F102030));
    ASSERT_TRUE(user.SetPenSize(4.5f));
    PenEvent move;
    ASSERT_TRUE(move.Construct(PenEvent::ACTION_MOVE, 2, 0, 1300, 30, 30, 0, 0, 0.5f, 0, 0));
    move.addBatch(1200, 20, 25, 0.25f, 0, 0);
    EXPECT_TRUE(Touch(PenEvent::ACTION_DOWN, 2, 10, 10));
    EXPECT_TRUE(user.IsStroking());
    RectF area{0, 0, 0, 0};
    EXPECT_TRUE(user.OnTouch(&move, &area));
    EXPECT_FALSE(area.right <= area.left);
    EXPECT_EQ(Objects(), 0);
    EXPECT_TRUE(Touch(PenEvent::ACTION_UP, 2, 40, 40));
    EXPECT_FALSE(user.IsStroking());
    ASSERT_EQ(Objects(), 1);
    Orvi::ObjectStroke* stroke = StrokeAt(0);
    EXPECT_EQ(stroke->GetUserId(), kId);
    EXPECT_EQ(stroke->GetColor(), 0x7F102030u);
    EXPECT_EQ(stroke->GetPenSize(), 4.5f);
    EXPECT_EQ(stroke->GetToolType(), Orvi::ObjectStroke::TOOL_TYPE_PEN);
    EXPECT_EQ(PenNameAt(0), std::string(engine_test::kPackage) + "InkPen");
    // Down, the batched sample, the move's own sample, up.
    ASSERT_EQ(stroke->GetPointCount(), 4);
    EXPECT_EQ(stroke->GetPoint()[1].x, 20.0f);
    EXPECT_EQ(stroke->GetTimeStamp()[1], 1200);
    EXPECT_EQ(stroke->GetPressure()[1], 0.25f);
    EXPECT_TRUE(note.page->IsUndoable());
    EXPECT_EQ(held.At(30, 30), engine_test::kRecordingPenInk);
}

TEST_F(UserTest, ACancelledPenStrokeLeavesNothingAndAnEraserStrokeStays) {
    EXPECT_TRUE(Touch(PenEvent::ACTION_DOWN, 2, 10, 10));
    EXPECT_TRUE(Touch(PenEvent::ACTION_MOVE, 2, 30, 20));
    RectF area{0, 0, 0, 0};
    int action = -1;
    EXPECT_TRUE(user.CancelStroke(&area, &action));
    EXPECT_EQ(action, User::ACTION_PEN);
    EXPECT_LT(area.left, 10.0f);
    EXPECT_GT(area.right, 30.0f);
    EXPECT_TRUE(user.IsStrokeCanceled());
    EXPECT_FALSE(user.IsStroking());
    EXPECT_EQ(Objects(), 0);

    ASSERT_TRUE(user.SetToolTypeAction(2, User::ACTION_ERASER));
    EXPECT_TRUE(Touch(PenEvent::ACTION_DOWN, 2, 10, 60));
    EXPECT_FALSE(user.IsStrokeCanceled());
    EXPECT_TRUE(Touch(PenEvent::ACTION_MOVE, 2, 40, 60));
    EXPECT_TRUE(Touch(PenEvent::ACTION_MOVE, 2, 70, 60));
    EXPECT_TRUE(user.CancelStroke(&area, &action));
    EXPECT_EQ(action, User::ACTION_ERASER);
    EXPECT_EQ(area.right, 0.0f);
    ASSERT_EQ(Objects(), 1);
    EXPECT_EQ(PenNameAt(0), "Eraser");
    EXPECT_EQ(StrokeAt(0)->GetUserId(), kId);
}

TEST_F(UserTest, ASecondDownPutsTheFirstStrokeOnThePageFirst) {
    EXPECT_TRUE(Touch(PenEvent::ACTION_DOWN, 2, 10, 10));
    EXPECT_TRUE(Touch(PenEvent::ACTION_MOVE, 2, 20, 10));
    EXPECT_TRUE(Touch(PenEvent::ACTION_DOWN, 2, 50, 50));
    EXPECT_EQ(Objects(), 1);
    EXPECT_EQ(StrokeAt(0)->GetPointCount(), 2);
    EXPECT_TRUE(Touch(PenEvent::ACTION_UP, 2, 60, 60));
    EXPECT_EQ(Objects(), 2);
}

TEST_F(UserTest, EraserSizesAreKeptAtTwoOrMore) {
    struct Case {
        float size;
        bool accepted;
        float stored;
    } cases[] = {{1.0f, true, 2.0f},
                 {30.0f, true, 30.0f},
                 {2.0f, true, 2.0f},
                 {-5.0f, true, 2.0f},
                 {std::numeric_limits<float>::quiet_NaN(), false, 2.0f},
                 {std::numeric_limits<float>::infinity(), false, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(user.SetEraserSize(c.size), c.accepted);
        EXPECT_EQ(user.GetEraserSize(), c.stored);
    }
}

TEST_F(UserTest, ToolTypeActionsAreKeptWithinTheirTable) {
    struct Case {
        int toolType, action;
        bool result;
        int stored;
    } cases[] = {{2, 5, true, User::ACTION_NONE},  {2, 2, true, User::ACTION_ERASER},
                 {1, 1, true, User::ACTION_PEN},   {4, -1, true, User::ACTION_NONE},
                 {5, 1, false, User::ACTION_NONE}, {-1, 1, false, User::ACTION_NONE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.toolType) + " " + std::to_string(c.action));
        EXPECT_EQ(user.SetToolTypeAction(c.toolType, c.action), c.result);
        EXPECT_EQ(user.GetToolTypeAction(c.toolType), c.stored);
    }
}

TEST_F(UserTest, AToolTypeOutsideTheTableActsAsTheUnknownTool) {
    PenEvent e;
    ASSERT_TRUE(e.Construct(PenEvent::ACTION_DOWN, 2, 0, 0, 10, 10, 0, 0, 1, 0, 0));
    e.setToolType(77);
    RectF area{0, 0, 0, 0};
    EXPECT_TRUE(user.OnTouch(&e, &area));
    EXPECT_FALSE(user.IsStroking());
    EXPECT_TRUE(held.AllBytes(0));
}

TEST_F(UserTest, AnUnknownPenFallsBackToTheLoadedInkPen) {
    ASSERT_TRUE(user.SetPenStyle(kavel_test::Str("com.example.NoSuchPen").get()));
    ASSERT_NE(user.GetPenStyle(), nullptr);
    EXPECT_EQ(kavel_test::Utf8(*user.GetPenStyle()), std::string(engine_test::kPackage) + "InkPen");
}

TEST_F(UserTest, SettingsDoNotChangeDuringAStroke) {
    const int color = user.GetPenColor();
    EXPECT_TRUE(Touch(PenEvent::ACTION_DOWN, 2, 10, 10));
    EXPECT_FALSE(user.SetPenColor(0x11223344));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_FALSE(user.SetEraserSize(10));
    EXPECT_FALSE(user.SetPenStyle(kavel_test::Str("com.example.NoSuchPen").get()));
    EXPECT_EQ(user.GetPenColor(), color);
    EXPECT_TRUE(Touch(PenEvent::ACTION_UP, 2, 20, 20));
    EXPECT_TRUE(user.SetPenColor(0x11223344));
    EXPECT_EQ(user.GetPenColor(), 0x11223344);
}

TEST_F(UserTest, WithoutAPageNothingIsDrawn) {
    ASSERT_TRUE(user.SetPageDoc(nullptr));
    EXPECT_FALSE(Touch(PenEvent::ACTION_DOWN, 2, 10, 10));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(Touch(PenEvent::ACTION_UP, 2, 20, 20));
    EXPECT_TRUE(held.AllBytes(0));
    EXPECT_EQ(Objects(), 0);
}

TEST_F(UserTest, AfterTheBitmapIsReleasedNothingIsDrawn) {
    user.ReleaseBitmap();
    EXPECT_FALSE(Touch(PenEvent::ACTION_DOWN, 2, 10, 10));
    EXPECT_TRUE(held.AllBytes(0));
    EXPECT_FALSE(user.SetBitmap(nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    ASSERT_TRUE(user.SetBitmap(target));
    EXPECT_TRUE(Touch(PenEvent::ACTION_DOWN, 2, 10, 10));
    EXPECT_EQ(held.At(10, 10), engine_test::kRecordingPenInk);
}

TEST_F(UserTest, AMoveWithoutADownHasNoStroke) {
    EXPECT_FALSE(Touch(PenEvent::ACTION_MOVE, 2, 10, 10));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
}

TEST_F(UserTest, AUserEndingMidStrokeLeavesItsStrokeOnThePage) {
    auto other = std::make_unique<User>();
    ASSERT_TRUE(other->Construct(9, &eraserName, &background));
    ASSERT_TRUE(other->SetBitmap(target));
    ASSERT_TRUE(other->SetPageDoc(note.page));
    PenEvent down;
    ASSERT_TRUE(down.Construct(PenEvent::ACTION_DOWN, 2, 0, 0, 5, 5, 0, 0, 1, 0, 0));
    RectF area{0, 0, 0, 0};
    EXPECT_TRUE(other->OnTouch(&down, &area));
    other.reset();
    ASSERT_EQ(Objects(), 1);
    EXPECT_EQ(StrokeAt(0)->GetUserId(), 9);
}

TEST(UserAlone, WithoutABodyOperationsFail) {
    User user;
    Error::SetError(0);
    EXPECT_FALSE(user.SetPenColor(1));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_FALSE(user.SetToolTypeAction(1, 1));
    EXPECT_EQ(user.GetToolTypeAction(1), 0);
    EXPECT_EQ(user.GetEraserSize(), 0.0f);
    EXPECT_EQ(user.GetPenStyle(), nullptr);
}

}  // namespace
