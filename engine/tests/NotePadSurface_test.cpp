#include "NotePad/NotePadSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "orvi/OrviSettingInfo.h"
#include "orvi/PenEvent.h"

namespace {

using Orvi::NotePadSurface;
using Orvi::PenEvent;
using Orvi::PointF;
using Orvi::RectF;
using Step = NotePadSurface::PointerStep;

// The surface of a pad 800 x 234 at scale 1 (or 1600 x 468 at 2): the bar on top, the move zone
// the right fifth of the writing area, the handle 22 x 24, a box 61 high at zoom 1.
NotePadSurface MakeSurface(float scale = 1.0f) {
    NotePadSurface surface(scale);
    surface.SetHandleSize(22, 24);
    surface.SetBarRect({0, 0, 800 * scale, 49 * scale});
    surface.SetMoveZone({640 * scale, 49 * scale, 800 * scale, 234 * scale});
    surface.SetHeightAndRate(61, 800.0f / 185.0f);
    surface.SetSize(static_cast<int>(800 * scale), static_cast<int>(185 * scale));
    return surface;
}

TEST(NotePadSurface, PressesPickTheHandleTheBarOrTheWritingArea) {
    NotePadSurface surface = MakeSurface();
    const RectF handle = surface.HandleRect();
    EXPECT_FLOAT_EQ(handle.left, 629);
    EXPECT_FLOAT_EQ(handle.top, 208);
    EXPECT_FLOAT_EQ(handle.right, 651);
    EXPECT_FLOAT_EQ(handle.bottom, 232);
    struct Case {
        float x, y;
        Step::Kind kind;
        bool capture;
        bool drawing;
    } const cases[] = {
        {640, 220, Step::kHandleDrag, true, true},  {300, 0, Step::kMoveWindow, false, false},
        {300, 49, Step::kMoveWindow, false, false}, {300, 49.5f, Step::kPass, true, true},
        {300, 200, Step::kPass, true, true},        {651, 220, Step::kPass, true, true},
    };
    for (const Case& c : cases) {
        const Step step = surface.Press(c.x, c.y, 800);
        EXPECT_EQ(step.kind, c.kind) << c.x << "," << c.y;
        EXPECT_EQ(step.capture, c.capture) << c.x << "," << c.y;
        EXPECT_EQ(surface.IsDrawing(), c.drawing) << c.x << "," << c.y;
        if (step.kind == Step::kPass) {
            EXPECT_EQ(step.action, PenEvent::ACTION_DOWN);
        }
        surface.Release(c.x, c.y, 800);
        surface.SetMoveZone({640, 49, 800, 234});
    }
    // At scale 2 the bar is 98 high: below its top 49 a press neither moves the window nor
    // reaches the pad.
    NotePadSurface twice = MakeSurface(2.0f);
    EXPECT_EQ(twice.Press(300, 49, 1600).kind, Step::kMoveWindow);
    EXPECT_EQ(twice.Press(300, 60, 1600).kind, Step::kNothing);
    EXPECT_FALSE(twice.IsDrawing());
    EXPECT_EQ(twice.Press(300, 99, 1600).kind, Step::kPass);
}

TEST(NotePadSurface, TheHandleDragStaysBetweenHalfAndFourFifths) {
    NotePadSurface surface = MakeSurface();
    ASSERT_EQ(surface.Press(640, 220, 800).kind, Step::kHandleDrag);
    EXPECT_EQ(surface.Move(100, 220, 800).kind, Step::kHandleDrag);
    EXPECT_FLOAT_EQ(surface.MoveZone().left, 400);
    surface.Move(9000, 220, 800);
    EXPECT_FLOAT_EQ(surface.MoveZone().left, 640);
    surface.Move(NAN, 220, 800);
    EXPECT_FLOAT_EQ(surface.MoveZone().left, 400);
    surface.Move(512.7f, 220, 800);
    EXPECT_FLOAT_EQ(surface.MoveZone().left, 512);
    const Step end = surface.Release(555, 10, 800);
    EXPECT_EQ(end.kind, Step::kMoveZoneChanged);
    EXPECT_FLOAT_EQ(surface.MoveZone().left, 555);
    EXPECT_FALSE(surface.HandleDragging());
    // In whole pixels: a window 801 wide keeps it within 400 and 640.
    surface.Press(555, 220, 801);
    surface.Move(-1, 0, 801);
    EXPECT_FLOAT_EQ(surface.MoveZone().left, 400);
    surface.Move(1e30f, 0, 801);
    EXPECT_FLOAT_EQ(surface.MoveZone().left, 640);
    // Without a drag, moves and releases go to the pad.
    surface.Release(0, 0, 801);
    const Step move = surface.Move(10, 100, 800);
    EXPECT_EQ(move.kind, Step::kPass);
    EXPECT_EQ(move.action, PenEvent::ACTION_MOVE);
    const Step up = surface.Release(10, 100, 800);
    EXPECT_EQ(up.kind, Step::kPass);
    EXPECT_EQ(up.action, PenEvent::ACTION_UP);
}

TEST(NotePadSurface, PenInputStartsAndEndsStrokes) {
    NotePadSurface surface = MakeSurface();
    struct Case {
        int action;
        float x, y;
        bool newStroke, handOver;
        int sent;
        bool draw, endStroke;
    } const cases[] = {
        // An up without a down is ignored.
        {PenEvent::ACTION_UP, 10, 10, false, false, 0, false, false},
        {PenEvent::ACTION_DOWN, 10, 10, true, true, PenEvent::ACTION_DOWN, true, false},
        {PenEvent::ACTION_MOVE, 20, 20, false, true, PenEvent::ACTION_MOVE, true, false},
        // Leaving ends the stroke with an up the pen does not draw.
        {PenEvent::ACTION_MOVE, 900, 20, false, true, PenEvent::ACTION_UP, false, true},
        {PenEvent::ACTION_MOVE, 950, 20, false, false, 0, false, false},
        // Coming back starts a new stroke at the first point inside.
        {PenEvent::ACTION_MOVE, 30, 30, true, true, PenEvent::ACTION_DOWN, true, false},
        {PenEvent::ACTION_UP, 30, 30, false, true, PenEvent::ACTION_UP, true, true},
        // A press outside moving in, after a finished stroke, starts one there too.
        {PenEvent::ACTION_DOWN, -5, 10, false, false, 0, false, false},
        {PenEvent::ACTION_MOVE, 5, 10, true, true, PenEvent::ACTION_DOWN, true, false},
        {PenEvent::ACTION_CANCEL, 6, 10, false, true, PenEvent::ACTION_CANCEL, true, true},
        // The bitmap's right and bottom edges are outside; points that are not numbers too.
        {PenEvent::ACTION_DOWN, 800, 10, false, false, 0, false, false},
        {PenEvent::ACTION_DOWN, 10, 185, false, false, 0, false, false},
        {PenEvent::ACTION_DOWN, NAN, 10, false, false, 0, false, false},
        {PenEvent::ACTION_DOWN, 799, 184, true, true, PenEvent::ACTION_DOWN, true, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        const NotePadSurface::PenStep step = surface.PenInput(c.action, c.x, c.y);
        EXPECT_EQ(step.newStroke, c.newStroke) << row;
        EXPECT_EQ(step.handOver, c.handOver) << row;
        if (c.handOver) {
            EXPECT_EQ(step.action, c.sent) << row;
        }
        EXPECT_EQ(step.draw, c.draw) << row;
        EXPECT_EQ(step.endStroke, c.endStroke) << row;
        ++row;
    }
}

TEST(NotePadSurface, EraserAndRemoverCircles) {
    NotePadSurface surface = MakeSurface();
    const float k = 185.0f / 61.0f;
    surface.SetEraserSize(60);
    surface.EraserInput(PenEvent::ACTION_MOVE, 10, 60);
    EXPECT_FALSE(surface.CircleState().shown);
    surface.EraserInput(PenEvent::ACTION_DOWN, 100, 120);
    EXPECT_TRUE(surface.CircleState().shown);
    EXPECT_FLOAT_EQ(surface.CircleState().centre.x, 100);
    EXPECT_FLOAT_EQ(surface.CircleState().centre.y, 120);
    EXPECT_FLOAT_EQ(surface.CircleState().eraserDiameter, 60 * k / 2);
    EXPECT_FLOAT_EQ(surface.CircleState().penWidth, 2 * k);
    surface.EraserInput(PenEvent::ACTION_MOVE, 110, 130);
    EXPECT_FLOAT_EQ(surface.CircleState().centre.x, 110);
    surface.EraserInput(PenEvent::ACTION_UP, 110, 130);
    EXPECT_FALSE(surface.CircleState().shown);
    EXPECT_FLOAT_EQ(surface.CircleState().centre.x, -100);
    EXPECT_FLOAT_EQ(surface.CircleState().eraserDiameter, -100);
    EXPECT_FLOAT_EQ(surface.CircleState().removerDiameter, -100);

    // The remover: 40 page units wide for the remover, 20 for the cutter, another type keeps
    // what it had; hiding it leaves the eraser's diameter.
    surface.EraserInput(PenEvent::ACTION_DOWN, 100, 120);
    surface.RemoverInput(PenEvent::ACTION_DOWN, 50, 60);
    EXPECT_FLOAT_EQ(surface.CircleState().removerDiameter, 40 * k / 2);
    surface.SetRemoverType(Orvi::OrviSettingRemoverInfo::CUTTER_TYPE_CUT);
    surface.RemoverInput(PenEvent::ACTION_MOVE, 50, 60);
    EXPECT_FLOAT_EQ(surface.CircleState().removerDiameter, 20 * k / 2);
    surface.SetRemoverType(7);
    surface.RemoverInput(PenEvent::ACTION_MOVE, 55, 60);
    EXPECT_FLOAT_EQ(surface.CircleState().removerDiameter, 20 * k / 2);
    surface.RemoverInput(PenEvent::ACTION_CANCEL, 55, 60);
    EXPECT_FLOAT_EQ(surface.CircleState().removerDiameter, -100);
    EXPECT_FLOAT_EQ(surface.CircleState().eraserDiameter, 60 * k / 2);

    // Nothing to scale by: a circle of no size.
    NotePadSurface flat = MakeSurface();
    flat.SetHeightAndRate(0, 0);
    flat.SetEraserSize(std::numeric_limits<float>::infinity());
    flat.EraserInput(PenEvent::ACTION_DOWN, 1, 60);
    EXPECT_EQ(flat.CircleState().eraserDiameter, 0);
    EXPECT_EQ(flat.CircleState().penWidth, 0);
}

TEST(NotePadSurface, OffsetsAndEnlargementBetweenThePadAndThePage) {
    NotePadSurface surface = MakeSurface();
    PointF offset;
    // Box 61 high, writing area 185, zoom 1: x 185 is 61 page units from the box's left.
    ASSERT_TRUE(surface.PageOffset(185, 37, &offset));
    EXPECT_FLOAT_EQ(offset.x, 61);
    EXPECT_FLOAT_EQ(offset.y, 37 * 61.0f / 185.0f);
    EXPECT_FLOAT_EQ(surface.Enlargement(), 185.0f / 61.0f);
    surface.SetZoom(2);
    ASSERT_TRUE(surface.PageOffset(185, 0, &offset));
    EXPECT_FLOAT_EQ(offset.x, 30.5f);
    EXPECT_FLOAT_EQ(surface.Enlargement(), 2 * 185.0f / 61.0f);
    EXPECT_FALSE(surface.PageOffset(NAN, 0, &offset));
    EXPECT_FALSE(surface.PageOffset(1, 1, nullptr));
    // No conversion while the box height, the writing area or the zoom is not above 0.
    for (float zoom : {0.0f, -1.0f, NAN}) {
        surface.SetZoom(zoom);
        EXPECT_FALSE(surface.PageOffset(1, 1, &offset)) << zoom;
        EXPECT_EQ(surface.Enlargement(), 0) << zoom;
    }
    surface.SetZoom(1);
    surface.SetHeightAndRate(-3, 1);
    EXPECT_FALSE(surface.PageOffset(1, 1, &offset));
    surface.SetHeightAndRate(61, 1);
    surface.SetSize(800, 0);
    EXPECT_FALSE(surface.PageOffset(1, 1, &offset));
    EXPECT_EQ(surface.Enlargement(), 0);
}

}  // namespace
