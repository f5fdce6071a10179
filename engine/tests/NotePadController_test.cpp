#include "NotePad/NotePadController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "NotePadViewSide.h"
#include "orvi/Bitmap.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/PenEvent.h"

namespace {

using Orvi::MotionEvent;
using Orvi::NotePadController;
using Orvi::PenEvent;
using Orvi::RectF;

using ViewSide = notepad_test::ViewSide<NotePadController::Listener, NotePadController>;

class PadWindows : public NotePadController::Windows {
public:
    void CreatePadWindows(const RectF& pad) override {
        ++created;
        createdAt = pad;
    }
    void PlacePad(const RectF& pad) override { placedAt = pad; }
    void ClosePadWindows() override { ++closed; }
    void RepaintDrawing() override { ++repaints; }
    void RecomposeFrame(const RectF&) override { ++recomposes; }
    int created = 0, closed = 0, repaints = 0, recomposes = 0;
    RectF createdAt, placedAt;
};

struct Touch {
    Touch(int action, float x, float y, int toolType) {
        e = MotionEvent::Obtain(action, x, y, toolType);
        e->SetEvent(action, toolType, x, y, 0.8f, MotionEvent::SOURCE_ORVI);
    }
    ~Touch() { MotionEvent::Release(e); }
    MotionEvent* e;
};

// A started pad over a 1920 x 1080 view of a page as large, drawing with the ink pen.
struct ControllerRig {
    explicit ControllerRig(bool start = true) : view(&pad) {
        pad.SetViewWindow(&window);
        pad.SetListener(&view);
        pad.SetWindows(&windows);
        pad.SetScreenSize(1920, 1080);
        view.Push();
        Orvi::OrviSettingPenInfo pen;
        pen.size = 3;
        pen.color = static_cast<int>(0xFF000000u);
        pad.SetPenSettingInfo(&pen);
        if (start) pad.Start(1920, 1080);
    }
    bool Send(int action, float x, float y, int tool = PenEvent::TOOLTYPE_ORVI) {
        Touch t(action, x, y, tool);
        return pad.OnTouchEvent(t.e, 0);
    }
    int window = 0;
    NotePadController pad;
    ViewSide view;
    PadWindows windows;
};

TEST(NotePadController, AStartLaysOutMakesTheWindowsAndAsksForTheImageOnce) {
    ControllerRig rig;
    EXPECT_TRUE(rig.pad.IsEnabled());
    EXPECT_EQ(rig.windows.created, 1);
    EXPECT_FLOAT_EQ(rig.windows.createdAt.top, 846);
    EXPECT_FLOAT_EQ(rig.windows.createdAt.left, 420);
    // The surface: bitmaps of the writing area, the bar and move zone in pad coordinates.
    ASSERT_NE(rig.pad.Drawing().GetBitmap(), nullptr);
    EXPECT_EQ(rig.pad.Drawing().Width(), 800);
    EXPECT_EQ(rig.pad.Drawing().Height(), 185);
    EXPECT_FLOAT_EQ(rig.pad.Drawing().Surface().MoveZone().left, 640);
    // The view renders the box's region into the frame bitmap at the box-to-pad scale.
    EXPECT_GE(rig.view.renders, 1);
    EXPECT_EQ(rig.view.rendered, rig.pad.Drawing().GetBitmap());
    EXPECT_FLOAT_EQ(rig.view.renderedBox.right, 264);
    EXPECT_FLOAT_EQ(rig.view.renderedBox.bottom, 61);
    EXPECT_FLOAT_EQ(rig.view.renderScale, 61.0f / 185.0f);
    EXPECT_GE(rig.windows.repaints, 1);
    // A second start does nothing more.
    const int updates = rig.view.updates;
    rig.pad.Start(1920, 1080);
    EXPECT_EQ(rig.windows.created, 1);
    EXPECT_EQ(rig.view.updates, updates);
}

TEST(NotePadController, AStrokeWrittenInThePadLandsInsideTheBoxOnThePage) {
    ControllerRig rig;
    rig.pad.SetBoxPosition(300, 200);
    rig.pad.UpdatePad();
    // The box on the page while the stroke is written (it moves on after it).
    const RectF box = rig.pad.Layout().ScreenToPage(rig.pad.Layout().StrokeBoxRectF());
    ASSERT_TRUE(rig.Send(PenEvent::ACTION_DOWN, 470, 950));
    for (int i = 1; i <= 20; ++i) rig.Send(PenEvent::ACTION_MOVE, 470 + 30 * i, 950 + 4 * i);
    rig.Send(PenEvent::ACTION_UP, 1070, 1030);
    ASSERT_EQ(rig.view.strokes.size(), 1u);
    const Orvi::ObjectStroke& stroke = *rig.view.strokes[0];
    EXPECT_GE(stroke.GetPointCount(), 15);
    for (int i = 0; i < stroke.GetPointCount(); ++i) {
        const Orvi::PointF p = stroke.GetPoint()[i];
        EXPECT_GE(p.x, box.left) << i;
        EXPECT_LT(p.x, box.right) << i;
        EXPECT_GE(p.y, box.top) << i;
        EXPECT_LT(p.y, box.bottom) << i;
    }
    // The first point: pad (50, 55) of the writing area is the box's left plus 50 x 61 / 185.
    EXPECT_NEAR(stroke.GetPoint()[0].x, 300 + 50 * 61.0f / 185.0f, 0.01);
    EXPECT_NEAR(stroke.GetPoint()[0].y, 200 + 55 * 61.0f / 185.0f, 0.01);
    EXPECT_FLOAT_EQ(stroke.GetPressure()[0], 1.0f);
    // Writing into the move zone moved the box on.
    EXPECT_GT(rig.pad.Layout().BoxX(), 300);
}

TEST(NotePadController, EraserDragsLeavingAndReenteringTheWritingArea) {
    ControllerRig rig;
    const int tool = PenEvent::TOOLTYPE_ERASER;
    rig.Send(PenEvent::ACTION_DOWN, 520, 950, tool);
    rig.Send(PenEvent::ACTION_MOVE, 530, 960, tool);
    rig.Send(PenEvent::ACTION_MOVE, 530, 880, tool);  // into the bar
    rig.Send(PenEvent::ACTION_MOVE, 540, 870, tool);
    rig.Send(PenEvent::ACTION_MOVE, 540, 960, tool);  // back in
    rig.Send(PenEvent::ACTION_UP, 540, 960, tool);
    EXPECT_EQ(rig.view.erasures,
              (std::vector<int>{PenEvent::ACTION_DOWN, PenEvent::ACTION_MOVE, PenEvent::ACTION_UP,
                                PenEvent::ACTION_DOWN, PenEvent::ACTION_UP}));
    // In the writing area's bitmap coordinates, with the box and the scale to page units.
    EXPECT_FLOAT_EQ(rig.view.eraseAt[0].x, 100);
    EXPECT_FLOAT_EQ(rig.view.eraseAt[0].y, 950 - 846 - 49);
    EXPECT_FLOAT_EQ(rig.view.scaleX, 61.0f / 185.0f);
    EXPECT_GT(rig.windows.recomposes, 0);
    // The circle followed and is hidden again.
    EXPECT_FALSE(rig.pad.Drawing().Surface().CircleState().shown);
    // Colour picking reaches the page the same way.
    rig.pad.SetToolTypeAction(PenEvent::TOOLTYPE_ERASER, 5);
    rig.Send(PenEvent::ACTION_DOWN, 520, 950, tool);
    EXPECT_FLOAT_EQ(rig.view.eraseAt.back().y, 950 - 846 - 49);
}

TEST(NotePadController, TouchesWithoutListenerBeforeStartOrConsumedFirst) {
    ControllerRig idle(false);
    EXPECT_TRUE(idle.Send(PenEvent::ACTION_DOWN, 520, 950));
    EXPECT_EQ(idle.view.posts, 0);
    idle.pad.SetListener(nullptr);
    EXPECT_FALSE(idle.Send(PenEvent::ACTION_DOWN, 520, 950));

    ControllerRig rig;
    rig.view.consume = true;
    EXPECT_TRUE(rig.Send(PenEvent::ACTION_DOWN, 100, 30));
    EXPECT_EQ(rig.pad.Layout().State(), Orvi::NotePadLayout::STATE_NONE);
    EXPECT_EQ(rig.view.posts, 0);
    rig.view.consume = false;
    rig.Send(PenEvent::ACTION_DOWN, 100, 30);
    EXPECT_EQ(rig.pad.Layout().State(), Orvi::NotePadLayout::STATE_BOX_MOVE);
    EXPECT_EQ(rig.view.posts, 1);
    // Fingers (gestures) and unknown tools in the writing area do nothing there.
    rig.Send(PenEvent::ACTION_UP, 100, 30);
    for (int tool : {PenEvent::TOOLTYPE_FINGER, PenEvent::TOOLTYPE_UNKNOWN, 9}) {
        rig.Send(PenEvent::ACTION_DOWN, 520, 950, tool);
        rig.Send(PenEvent::ACTION_UP, 560, 960, tool);
    }
    EXPECT_TRUE(rig.view.strokes.empty());
    EXPECT_TRUE(rig.view.erasures.empty());
}

TEST(NotePadController, TheCloseButtonStopsOnceAndAStrokeWithoutPointsEnds) {
    ControllerRig rig;
    rig.pad.OnButtonClicked(3);
    EXPECT_FALSE(rig.pad.IsEnabled());
    EXPECT_EQ(rig.view.stopped, 1);
    EXPECT_EQ(rig.windows.closed, 1);
    rig.pad.Stop();
    rig.pad.OnButtonClicked(3);
    EXPECT_EQ(rig.view.stopped, 1);
    // Started again, the layout stays.
    rig.pad.SetPadPosition(600, 300);
    rig.pad.Start(1920, 1080);
    EXPECT_EQ(rig.windows.created, 2);
    EXPECT_FLOAT_EQ(rig.windows.createdAt.left, 600);
    EXPECT_FLOAT_EQ(rig.windows.createdAt.top, 300);

    // A stroke whose points all fall outside the box is not handed to the view
    // (LeakSanitizer reports it if it is not ended).
    auto* stroke = new Orvi::ObjectStroke;
    ASSERT_TRUE(stroke->Construct());
    Touch up(PenEvent::ACTION_UP, -500, -500, PenEvent::TOOLTYPE_ORVI);
    rig.pad.OnStroke(stroke, up.e);
    EXPECT_TRUE(rig.view.strokes.empty());
    // Closing forgets the listener and ends the surface.
    rig.pad.Close();
    EXPECT_FALSE(rig.pad.IsEnabled());
    EXPECT_EQ(rig.pad.Drawing().Pen(), nullptr);
    EXPECT_FALSE(rig.Send(PenEvent::ACTION_DOWN, 520, 950));
}

TEST(NotePadController, ASizeChangeRebuildsTheSurfaceWhileStarted) {
    ControllerRig rig;
    rig.view.maxPanY = 380;
    rig.pad.OnSize(1920, 700);
    EXPECT_EQ(rig.pad.Layout().ScreenHeight(), 700);
    EXPECT_EQ(rig.pad.Drawing().Width(), 800);
    // Stopped, a size change is not taken.
    rig.pad.Stop();
    rig.pad.OnSize(1000, 500);
    EXPECT_EQ(rig.pad.Layout().ScreenHeight(), 700);
}

}  // namespace

namespace {

// Hands each stroke to the view at most once: a second hand-over of the same stroke, or one of
// a stroke that was already ended, fails the test (and AddressSanitizer reports the reuse).
class StrictView : public ViewSide {
public:
    using ViewSide::ViewSide;
    void onNotePadStrokeCompleted(Orvi::ObjectStroke* stroke) override {
        for (const auto& owned : strokes) ASSERT_NE(owned.get(), stroke);
        ASSERT_GT(stroke->GetPointCount(), 0);
        ViewSide::onNotePadStrokeCompleted(stroke);
    }
};

// Seeded touch streams of pen, eraser and finger over pads on views from 0 x 0 to 4000 x 3000 at
// scales 1 and 2: box, corner, pad and handle drags, bar buttons, strokes leaving and entering
// the writing area, eraser drags, second fingers and size changes. Every stroke handed over has
// points and is handed once; the box keeps its smallest height and the pad's width.
TEST(NotePadController, SeededTouchStreamsHandEachStrokeOverOnce) {
    const int sizes[][2] = {{0, 0}, {640, 480}, {1920, 1080}, {1080, 1920}, {4000, 3000}};
    std::mt19937 random(7711);
    size_t handed = 0;
    for (const auto& size : sizes) {
        for (float scale : {1.0f, 2.0f}) {
            int window = 0;
            PadWindows windows;
            NotePadController pad(scale);
            StrictView view(&pad);
            pad.SetViewWindow(&window);
            pad.SetListener(&view);
            pad.SetWindows(&windows);
            pad.SetScreenSize(size[0], size[1]);
            view.maxPanX = static_cast<float>(size[0]);
            view.maxPanY = static_cast<float>(size[1]);
            view.Push();
            Orvi::OrviSettingPenInfo pen;
            pad.SetPenSettingInfo(&pen);
            pad.Start(size[0] * 2, size[1] * 2);
            const int tools[] = {PenEvent::TOOLTYPE_ORVI, PenEvent::TOOLTYPE_ORVI,
                                 PenEvent::TOOLTYPE_ERASER, PenEvent::TOOLTYPE_FINGER};
            const int actions[] = {PenEvent::ACTION_DOWN,        PenEvent::ACTION_MOVE,
                                   PenEvent::ACTION_MOVE,        PenEvent::ACTION_MOVE,
                                   PenEvent::ACTION_UP,          PenEvent::ACTION_CANCEL,
                                   PenEvent::ACTION_POINTER_DOWN};
            for (int step = 0; step < 1500; ++step) {
                const int what = int(random() % 12);
                if (what == 0) {
                    pad.OnButtonClicked(int(random() % 3));
                } else if (what == 1) {
                    pad.OnSize(std::max(0, size[0] + int(random() % 100) - 50), size[1]);
                } else {
                    // Half the points on the pad, the rest anywhere near the view.
                    const RectF target =
                        random() % 2 ? pad.Layout().PadRect() : pad.Layout().BoxRect();
                    float x =
                        target.left + (target.right - target.left) * float(random() % 101) / 100;
                    float y =
                        target.top + (target.bottom - target.top) * float(random() % 101) / 100;
                    if (random() % 2) {
                        x = float(int(random() % (size[0] + 200)) - 100);
                        y = float(int(random() % (size[1] + 200)) - 100);
                    }
                    Touch t(actions[random() % std::size(actions)], x, y,
                            tools[random() % std::size(tools)]);
                    pad.OnTouchEvent(t.e, 0);
                }
                if (HasFatalFailure()) return;
                if (size[0] > 0) {
                    ASSERT_GE(pad.Layout().GetBoxHeight(), float(pad.Layout().MinBoxHeight()));
                    const RectF p = pad.Layout().PadRect();
                    ASSERT_LE(pad.Layout().BoxWidth(), p.right - p.left + 1e-2f);
                }
            }
            handed += view.strokes.size();
            // A stroke still being written ends with the pad.
            pad.Close();
        }
    }
    // The streams wrote strokes that reached the view.
    EXPECT_GT(handed, 20u);
}

}  // namespace
