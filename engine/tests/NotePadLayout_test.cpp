#include "NotePad/NotePadLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kavel_test/Floats.h"
#include "orvi/PenEvent.h"

namespace {

using kavel_test::ExpectRect;
using Orvi::NotePadLayout;
using Orvi::PenEvent;
using Orvi::PointF;
using Orvi::Rect;
using Orvi::RectF;

// A view's side of the pad: it pans its page within 0..max at once (pushing the pan back as the
// view does) and counts what it is asked.
class LayoutViewSide : public NotePadLayout::Host {
public:
    explicit LayoutViewSide(NotePadLayout* pad = nullptr) : pad(pad) {}
    bool Listening() const override { return listening; }
    void ChangePan(float x, float y) override {
        pans.push_back({x, y});
        panX = std::clamp(x, 0.0f, maxPanX);
        panY = std::clamp(y, 0.0f, maxPanY);
        Push();
    }
    void RequestPanInfo() override {
        ++panInfos;
        Push();
    }
    void NotifyUpdate() override { ++updates; }
    void RenderPad() override { ++renders; }
    void RecomposePad() override { ++recomposes; }
    void PadPlaced() override { ++placements; }
    void BoxSized(float height, float ratio) override {
        boxHeight = height;
        boxRatio = ratio;
    }
    void HandleSized(int w, int h) override {
        handleWidth = w;
        handleHeight = h;
    }
    void Push() {
        if (pad) pad->SetPanAndZoom(panX, panY, maxPanX, maxPanY, zoom);
    }

    NotePadLayout* pad;
    bool listening = true;
    float panX = 0, panY = 0, maxPanX = 0, maxPanY = 0, zoom = 1;
    std::vector<PointF> pans;
    int panInfos = 0, updates = 0, renders = 0, recomposes = 0, placements = 0;
    float boxHeight = 0, boxRatio = 0;
    int handleWidth = 0, handleHeight = 0;
};

// A pad over a view of that size showing a page of the page size at zoom 1, with the largest
// pans the page leaves, started.
struct PadRig {
    PadRig(int w, int h, int pageW, int pageH, float scale = 1.0f) : pad(scale), view(&pad) {
        pad.SetHost(&view);
        pad.SetScreenSize(w, h);
        view.maxPanX = static_cast<float>(std::max(0, pageW - w));
        view.maxPanY = static_cast<float>(std::max(0, pageH - h));
        view.Push();
        pad.Start(pageW, pageH);
    }
    void Touch(int action, float x, float y) { pad.OnTouchSelection(action, x, y); }

    NotePadLayout pad;
    LayoutViewSide view;
};

TEST(NotePadLayout, FirstStartOnALandscapeViewPutsThePadAtTheBottom) {
    PadRig rig(1920, 1080, 1920, 1080);
    ExpectRect(rig.pad.PadRect(), 420, 846, 1220, 1080);
    ExpectRect(rig.pad.BarRect(), 420, 846, 1220, 895);
    ExpectRect(rig.pad.MoveZoneRect(), 1060, 895, 1220, 1080);
    ExpectRect(rig.pad.DrawingRect(), 420, 895, 1220, 1080);
    EXPECT_FLOAT_EQ(rig.pad.WritingHeight(), 185);
    EXPECT_EQ(rig.pad.GetBoxHeight(), 61.0f);
    EXPECT_EQ(rig.pad.MinBoxHeight(), 61);
    EXPECT_FLOAT_EQ(rig.pad.BoxRatio(), 800.0f / 185.0f);
    EXPECT_FLOAT_EQ(rig.pad.MoveZoneOffset(), 640);
    // The handle image keeps its proportions: 22 x 24 at scale 1.
    EXPECT_EQ(rig.view.handleWidth, 22);
    EXPECT_EQ(rig.view.handleHeight, 24);
    EXPECT_EQ(rig.view.boxHeight, 61.0f);
    EXPECT_EQ(rig.pad.HandleHalfSize(), 25);
    EXPECT_FALSE(rig.pad.LayoutPending());
    // The box starts at the page area's top-left, away from the pad.
    ExpectRect(rig.pad.BoxRect(), 0, 0, 61 * 800.0f / 185.0f, 61);
    const Rect box = rig.pad.StrokeBoxRect();
    EXPECT_EQ(box.right, 264);
    EXPECT_EQ(box.bottom, 61);
    EXPECT_TRUE(rig.view.pans.empty());
}

TEST(NotePadLayout, FirstLayoutsOnOtherViews) {
    struct Case {
        int w, h;
        float scale;
        RectF pad;
        float minBox;
    } const cases[] = {
        // Portrait: the pad starts at (420, 1686) and is moved left into the view.
        {1080, 1920, 1.0f, {280, 1686, 1080, 1920}, 61},
        // Twice the scale: 1600 x 468 with a 98-pixel bar.
        {1920, 1080, 2.0f, {320, 612, 1920, 1080}, 123},
        // A view smaller than the pad: each edge is held once, in the order left, right, top,
        // bottom, so the pad ends at the view's right and bottom edges (-200, -34); the box at
        // the top-left then meets it, and below the box leaves the view: it goes above the box.
        {600, 200, 1.0f, {-200, -234, 600, 0}, 61},
        {0, 0, 1.0f, {-800, -234, 0, 0}, 61},
    };
    for (const Case& c : cases) {
        PadRig rig(c.w, c.h, c.w, c.h, c.scale);
        const std::string at = std::to_string(c.w) + "x" + std::to_string(c.h);
        SCOPED_TRACE(at);
        ExpectRect(rig.pad.PadRect(), c.pad.left, c.pad.top, c.pad.right, c.pad.bottom);
        EXPECT_EQ(rig.pad.MinBoxHeight(), c.minBox);
        EXPECT_FLOAT_EQ(rig.pad.BarRect().bottom, c.pad.top + 49 * c.scale);
        EXPECT_FLOAT_EQ(rig.pad.MoveZoneOffset(), (c.pad.right - c.pad.left) * 4 / 5);
    }
}

TEST(NotePadLayout, LaterStartsKeepWhereTheUserLeftThingsAndTheHandleSize) {
    PadRig rig(1920, 1080, 1920, 1080, 2.0f);
    EXPECT_EQ(rig.pad.HandleHalfSize(), 50);
    rig.pad.SetPadPosition(100, 200);
    rig.pad.SetBoxPosition(30, 40);
    EXPECT_FALSE(rig.pad.Initialize());
    rig.pad.Start(1920, 1080);
    rig.pad.Start(1920, 1080);
    // The pad is no longer held inside the view; the handle does not grow with each start.
    EXPECT_FLOAT_EQ(rig.pad.PadRect().left, 100);
    EXPECT_FLOAT_EQ(rig.pad.PadRect().top, 200);
    EXPECT_EQ(rig.pad.HandleHalfSize(), 50);
    EXPECT_FLOAT_EQ(rig.pad.BoxX(), 30);
}

TEST(NotePadLayout, TouchesPickTheirState) {
    PadRig rig(1920, 1080, 1920, 1080);
    // Bar centre 820; the right part from 1220 - 452; the handle on the move zone's left edge
    // (1060 +- 11) in its bottom 24 pixels; the corner handle 25 either side of (257, 54).
    struct Case {
        float x, y;
        int state;
        bool consumed;
    } const cases[] = {
        {820, 860, NotePadLayout::STATE_PAD_MOVE, true},
        {750, 860, NotePadLayout::STATE_PAD_MOVE, true},
        {749, 860, NotePadLayout::STATE_NONE, true},
        {891, 860, NotePadLayout::STATE_BAR, false},
        {1219, 894, NotePadLayout::STATE_BAR, false},
        {430, 860, NotePadLayout::STATE_NONE, true},
        {1060, 1070, NotePadLayout::STATE_MOVE_ZONE, true},
        {1049, 1056, NotePadLayout::STATE_MOVE_ZONE, true},
        {1048, 1070, NotePadLayout::STATE_DRAWING, false},
        {1060, 1050, NotePadLayout::STATE_DRAWING, false},
        {500, 900, NotePadLayout::STATE_DRAWING, false},
        {257, 54, NotePadLayout::STATE_BOX_RESIZE, true},
        {233, 30, NotePadLayout::STATE_BOX_RESIZE, true},
        {230, 30, NotePadLayout::STATE_BOX_MOVE, true},
        {10, 10, NotePadLayout::STATE_BOX_MOVE, true},
        {264, 30, NotePadLayout::STATE_NONE, true},
        {1500, 500, NotePadLayout::STATE_NONE, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rig.pad.OnTouchSelection(PenEvent::ACTION_DOWN, c.x, c.y), c.consumed)
            << c.x << "," << c.y;
        EXPECT_EQ(rig.pad.State(), c.state) << c.x << "," << c.y;
        rig.pad.OnTouchSelection(PenEvent::ACTION_POINTER_DOWN, c.x, c.y);
    }
    // A point that is not a number changes nothing.
    rig.Touch(PenEvent::ACTION_DOWN, 10, 10);
    rig.Touch(PenEvent::ACTION_MOVE, NAN, 10);
    EXPECT_EQ(rig.pad.State(), NotePadLayout::STATE_BOX_MOVE);
    EXPECT_FLOAT_EQ(rig.pad.BoxX(), 0);
}

TEST(NotePadLayout, DraggingTheBoxItsCornerThePadAndTheHandle) {
    PadRig rig(1920, 1080, 1920, 1080);
    // The box follows the pointer; the pad's image is recomposed while it moves.
    rig.Touch(PenEvent::ACTION_DOWN, 100, 30);
    rig.Touch(PenEvent::ACTION_MOVE, 150, 130);
    EXPECT_FLOAT_EQ(rig.pad.BoxX(), 50);
    EXPECT_FLOAT_EQ(rig.pad.BoxY(), 100);
    EXPECT_EQ(rig.view.recomposes, 1);
    const int renders = rig.view.renders;
    rig.Touch(PenEvent::ACTION_UP, 150, 130);
    EXPECT_EQ(rig.pad.State(), NotePadLayout::STATE_NONE);
    EXPECT_EQ(rig.view.renders, renders + 1);

    // The corner makes the box higher, never lower than the smallest box or wider than the pad.
    const RectF box = rig.pad.BoxRect();
    rig.Touch(PenEvent::ACTION_DOWN, box.right - 7, box.bottom - 7);
    ASSERT_EQ(rig.pad.State(), NotePadLayout::STATE_BOX_RESIZE);
    rig.Touch(PenEvent::ACTION_MOVE, box.right, 200);
    EXPECT_FLOAT_EQ(rig.pad.GetBoxHeight(), 100);
    rig.Touch(PenEvent::ACTION_MOVE, box.right, 101);
    EXPECT_FLOAT_EQ(rig.pad.GetBoxHeight(), 61);
    rig.Touch(PenEvent::ACTION_MOVE, box.right, 5000);
    EXPECT_FLOAT_EQ(rig.pad.GetBoxHeight(), 185);
    EXPECT_LE(rig.pad.BoxWidth(), 800.0f + 1e-3f);
    rig.Touch(PenEvent::ACTION_UP, box.right, 5000);
    EXPECT_FLOAT_EQ(rig.view.boxHeight, 185);

    // The pad follows the bar's middle; the window moves with it.
    PadRig pad(1920, 1080, 1920, 1080);
    const int placements = pad.view.placements;
    pad.Touch(PenEvent::ACTION_DOWN, 820, 860);
    pad.Touch(PenEvent::ACTION_MOVE, 720, 760);
    ExpectRect(pad.pad.PadRect(), 320, 746, 1120, 980);
    ExpectRect(pad.pad.BarRect(), 320, 746, 1120, 795);
    EXPECT_GT(pad.view.placements, placements);
    pad.Touch(PenEvent::ACTION_UP, 720, 760);

    // The move-zone offset stays between half and four fifths of the bar.
    PadRig zone(1920, 1080, 1920, 1080);
    zone.Touch(PenEvent::ACTION_DOWN, 1060, 1070);
    ASSERT_EQ(zone.pad.State(), NotePadLayout::STATE_MOVE_ZONE);
    zone.Touch(PenEvent::ACTION_MOVE, 1000, 1070);
    EXPECT_FLOAT_EQ(zone.pad.MoveZoneOffset(), 580);
    EXPECT_FLOAT_EQ(zone.pad.MoveZoneRect().left, 1000);
    ExpectRect(zone.pad.MoveZoneInPad(), 580, 49, 800, 234);
    zone.Touch(PenEvent::ACTION_MOVE, -5000, 1070);
    EXPECT_FLOAT_EQ(zone.pad.MoveZoneOffset(), 400);
    zone.Touch(PenEvent::ACTION_MOVE, 9000, 1070);
    EXPECT_FLOAT_EQ(zone.pad.MoveZoneOffset(), 640);
}

TEST(NotePadLayout, ASecondFingerCancelsEveryDrag) {
    const PointF starts[] = {{100, 30}, {257, 54}, {820, 860}, {1060, 1070}};
    for (const PointF& at : starts) {
        PadRig rig(1920, 1080, 1920, 1080);
        rig.Touch(PenEvent::ACTION_DOWN, at.x, at.y);
        ASSERT_NE(rig.pad.State(), NotePadLayout::STATE_NONE);
        const RectF box = rig.pad.BoxRect();
        const RectF pad = rig.pad.PadRect();
        const float offset = rig.pad.MoveZoneOffset();
        rig.Touch(PenEvent::ACTION_POINTER_DOWN, at.x + 5, at.y + 5);
        EXPECT_EQ(rig.pad.State(), NotePadLayout::STATE_NONE);
        rig.Touch(PenEvent::ACTION_MOVE, at.x - 40, at.y - 40);
        ExpectRect(rig.pad.BoxRect(), box.left, box.top, box.right, box.bottom);
        ExpectRect(rig.pad.PadRect(), pad.left, pad.top, pad.right, pad.bottom);
        EXPECT_FLOAT_EQ(rig.pad.MoveZoneOffset(), offset);
    }
}

TEST(NotePadLayout, TheButtonsMoveTheBoxAlongItsLines) {
    PadRig rig(1920, 1080, 1920, 1080);
    const float bw = rig.pad.BoxWidth();
    const float step = std::trunc(bw / 2);
    rig.pad.SetButtonState(NotePadLayout::STATE_BTN_RIGHT);
    EXPECT_FLOAT_EQ(rig.pad.BoxX(), step);
    rig.pad.SetButtonState(NotePadLayout::STATE_BTN_LEFT);
    EXPECT_FLOAT_EQ(rig.pad.BoxX(), 0);
    // At the top-left with no line above, the way back stays on the line.
    rig.pad.SetButtonState(NotePadLayout::STATE_BTN_LEFT);
    EXPECT_FLOAT_EQ(rig.pad.BoxX(), 0);
    EXPECT_FLOAT_EQ(rig.pad.BoxY(), 0);

    // Next line: down by the box height and 2, back to where the line began.
    rig.pad.SetBoxPosition(300, 0);
    rig.pad.AdjustBoxAndPad(true, 0);
    rig.pad.SetBoxPosition(700, 0);
    rig.pad.SetButtonState(NotePadLayout::STATE_BTN_ENTER);
    EXPECT_FLOAT_EQ(rig.pad.BoxX(), 300);
    EXPECT_FLOAT_EQ(rig.pad.BoxY(), 63);
    // From the left edge of the second line, back to the end of the first.
    rig.pad.SetBoxPosition(0, 63);
    rig.pad.SetButtonState(NotePadLayout::STATE_BTN_LEFT);
    EXPECT_FLOAT_EQ(rig.pad.BoxX(), std::ceil(1920 - bw));
    EXPECT_FLOAT_EQ(rig.pad.BoxY(), 0);

    // Right at the right end acts as the next line.
    rig.pad.SetBoxPosition(400, 100);
    rig.pad.AdjustBoxAndPad(true, 0);
    rig.pad.SetBoxPosition(std::ceil(1920 - bw), 100);
    rig.pad.SetButtonState(NotePadLayout::STATE_BTN_RIGHT);
    EXPECT_FLOAT_EQ(rig.pad.BoxX(), 400);
    EXPECT_FLOAT_EQ(rig.pad.BoxY(), 163);

    // Next line at the bottom of a page panned fully down moves nothing.
    rig.pad.SetBoxPosition(500, 1080 - 61);
    rig.pad.SetButtonState(NotePadLayout::STATE_BTN_ENTER);
    EXPECT_FLOAT_EQ(rig.pad.BoxX(), 500);
    EXPECT_FLOAT_EQ(rig.pad.BoxY(), 1019);

    // Without a listener the buttons do nothing.
    rig.view.listening = false;
    rig.pad.SetButtonState(NotePadLayout::STATE_BTN_RIGHT);
    EXPECT_FLOAT_EQ(rig.pad.BoxX(), 500);
}

TEST(NotePadLayout, TheBoxPansAPageLargerThanTheView) {
    // A page twice the view's width and height.
    PadRig rig(1000, 800, 2000, 1600);
    const float bw = rig.pad.BoxWidth();
    // Pushed past the right edge: the page pans by half the box and the box stays at the edge.
    rig.pad.SetBoxPosition(900, 100);
    rig.pad.ClampBox();
    rig.pad.AdjustBoxAndPad(false, 0);
    ASSERT_EQ(rig.view.pans.size(), 1u);
    EXPECT_FLOAT_EQ(rig.view.pans[0].x, bw / 2);
    EXPECT_FLOAT_EQ(rig.pad.PanX(), std::floor(bw / 2));
    EXPECT_FLOAT_EQ(rig.pad.BoxX(), std::ceil(1000 - bw));
    // Past the bottom: the page pans down by the box height.
    rig.pad.SetBoxPosition(100, 780);
    rig.pad.AdjustBoxAndPad(false, 0);
    EXPECT_FLOAT_EQ(rig.pad.PanY(), 61);
    EXPECT_FLOAT_EQ(rig.pad.BoxY(), 780 - 61);
    // At the left edge with the page panned: back one line panned fully right.
    rig.pad.SetBoxPosition(0, 300);
    rig.view.ChangePan(0, 61);
    rig.pad.SetButtonState(NotePadLayout::STATE_BTN_LEFT);
    EXPECT_FLOAT_EQ(rig.pad.PanX(), 1000);
    EXPECT_FLOAT_EQ(rig.pad.BoxY(), 300 - 63);
    // At the top-left with no room above but the page panned down, the line above is there.
    rig.pad.SetBoxPosition(0, 10);
    rig.view.ChangePan(0, 61);
    rig.pad.SetButtonState(NotePadLayout::STATE_BTN_LEFT);
    EXPECT_FLOAT_EQ(rig.pad.BoxY(), 0);
    EXPECT_LT(rig.pad.PanY(), 61);
}

TEST(NotePadLayout, WritingIntoTheMoveZoneMovesTheBoxOn) {
    PadRig rig(1920, 1080, 1920, 1080);
    rig.pad.SetBoxPosition(100, 100);
    const float bw = rig.pad.BoxWidth();
    // Offsets are page units from the box's top-left: pad pixels x 61 / 185 at zoom 1.
    const auto offset = [](float padX) { return padX * 61.0f / 185.0f; };
    EXPECT_FALSE(rig.pad.TrackStroke(PenEvent::ACTION_DOWN, offset(500)));
    EXPECT_FALSE(rig.pad.MovePending());
    EXPECT_FALSE(rig.pad.TrackStroke(PenEvent::ACTION_MOVE, offset(700)));
    EXPECT_TRUE(rig.pad.MovePending());
    EXPECT_FALSE(rig.pad.TrackStroke(PenEvent::ACTION_MOVE, offset(650)));
    EXPECT_NEAR(rig.pad.MoveMaxX(), 700, 0.01);
    EXPECT_TRUE(rig.pad.TrackStroke(PenEvent::ACTION_UP, offset(660)));
    // 80 pad pixels before the furthest point becomes the box's left edge.
    EXPECT_FLOAT_EQ(rig.pad.BoxX(), std::floor(100 + (700 - 80) * bw / 800));
    EXPECT_FALSE(rig.pad.MovePending());
    // A stroke that stays left of the move zone moves nothing.
    const float x = rig.pad.BoxX();
    rig.pad.TrackStroke(PenEvent::ACTION_DOWN, offset(100));
    EXPECT_FALSE(rig.pad.TrackStroke(PenEvent::ACTION_UP, offset(639)));
    EXPECT_FLOAT_EQ(rig.pad.BoxX(), x);
    // At the right end it goes to the next line instead.
    rig.pad.SetBoxPosition(50, 0);
    rig.pad.AdjustBoxAndPad(true, 0);
    rig.pad.SetBoxPosition(std::ceil(1920 - bw), 0);
    rig.pad.TrackStroke(PenEvent::ACTION_DOWN, offset(700));
    EXPECT_TRUE(rig.pad.TrackStroke(PenEvent::ACTION_UP, offset(700)));
    EXPECT_FLOAT_EQ(rig.pad.BoxX(), 50);
    EXPECT_FLOAT_EQ(rig.pad.BoxY(), 63);
}

TEST(NotePadLayout, StrokePointsLandInsideTheBoxOnThePage) {
    PadRig rig(1000, 800, 2000, 1600);
    rig.pad.SetBoxPosition(100, 200);
    rig.view.ChangePan(50, 30);
    PointF page;
    // The box's top-left offset is the box's top-left on the page.
    ASSERT_TRUE(rig.pad.StrokePointToPage(0, 0, &page));
    EXPECT_FLOAT_EQ(page.x, 150);
    EXPECT_FLOAT_EQ(page.y, 230);
    ASSERT_TRUE(rig.pad.StrokePointToPage(10, 20, &page));
    EXPECT_FLOAT_EQ(page.x, 160);
    EXPECT_FLOAT_EQ(page.y, 250);
    // At zoom 2 an offset of page units is half as far on the view.
    rig.view.zoom = 2;
    rig.view.Push();
    ASSERT_TRUE(rig.pad.StrokePointToPage(10, 20, &page));
    EXPECT_FLOAT_EQ(page.x, 50 + (100 + 20) / 2.0f);
    EXPECT_FLOAT_EQ(page.y, 30 + (200 + 40) / 2.0f);
    // Outside the box, not numbers, or nothing to convert with: no point.
    rig.view.zoom = 1;
    rig.view.Push();
    EXPECT_FALSE(rig.pad.StrokePointToPage(-1, 0, &page));
    EXPECT_FALSE(rig.pad.StrokePointToPage(0, 61, &page));
    EXPECT_FALSE(rig.pad.StrokePointToPage(NAN, 0, &page));
    EXPECT_FALSE(rig.pad.StrokePointToPage(0, 0, nullptr));
    for (float zoom : {0.0f, -1.0f}) {
        rig.pad.SetPanAndZoom(0, 0, 0, 0, zoom);
        EXPECT_FALSE(rig.pad.StrokePointToPage(1, 1, &page));
    }
    rig.view.Push();
    rig.pad.SetBoxHeight(0);
    EXPECT_FALSE(rig.pad.StrokePointToPage(1, 1, &page));
}

TEST(NotePadLayout, AnEraserDragLeavingSendsOneUpAndReenteringADown) {
    PadRig rig(1920, 1080, 1920, 1080);
    using Step = NotePadLayout::EraserStep;
    const auto route = [&](int action, float x, float y) {
        return rig.pad.RouteEraser(action, x, y);
    };
    // Pad-window coordinates: the writing area is (0, 49)-(800, 234).
    Step s = route(PenEvent::ACTION_DOWN, 100, 100);
    EXPECT_TRUE(s.send);
    EXPECT_EQ(s.action, PenEvent::ACTION_DOWN);
    EXPECT_FALSE(s.renderAfter);
    s = route(PenEvent::ACTION_MOVE, 120, 230);
    EXPECT_EQ(s.action, PenEvent::ACTION_MOVE);
    s = route(PenEvent::ACTION_MOVE, 120, 20);
    EXPECT_TRUE(s.send);
    EXPECT_EQ(s.action, PenEvent::ACTION_UP);
    EXPECT_TRUE(s.renderAfter);
    EXPECT_FALSE(route(PenEvent::ACTION_MOVE, 120, 10).send);
    s = route(PenEvent::ACTION_MOVE, 130, 60);
    EXPECT_TRUE(s.send);
    EXPECT_EQ(s.action, PenEvent::ACTION_DOWN);
    s = route(PenEvent::ACTION_UP, 130, 60);
    EXPECT_EQ(s.action, PenEvent::ACTION_UP);
    EXPECT_TRUE(s.renderAfter);
    // Leaving after an up sends nothing; a drag entering after an up starts with a down.
    EXPECT_FALSE(route(PenEvent::ACTION_MOVE, 900, 60).send);
    EXPECT_EQ(route(PenEvent::ACTION_MOVE, 140, 60).action, PenEvent::ACTION_DOWN);
    EXPECT_EQ(route(PenEvent::ACTION_CANCEL, 140, 60).action, PenEvent::ACTION_CANCEL);
    EXPECT_EQ(route(PenEvent::ACTION_MOVE, 150, 60).action, PenEvent::ACTION_DOWN);
    // A point that is not a number is outside: the drag ends with an up.
    route(PenEvent::ACTION_DOWN, 100, 100);
    route(PenEvent::ACTION_MOVE, 100, 100);
    EXPECT_EQ(route(PenEvent::ACTION_MOVE, NAN, 100).action, PenEvent::ACTION_UP);
}

TEST(NotePadLayout, SettersRefuseValuesThatAreNotNumbers) {
    PadRig rig(1920, 1080, 1920, 1080);
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(rig.pad.SetBoxHeight(NAN));
    EXPECT_FALSE(rig.pad.SetBoxHeight(inf));
    EXPECT_FALSE(rig.pad.SetBoxPosition(1, -inf));
    EXPECT_FALSE(rig.pad.SetPadPosition(NAN, 1));
    EXPECT_FALSE(rig.pad.SetPanAndZoom(0, 0, 0, 0, NAN));
    EXPECT_FALSE(rig.pad.SetPanAndZoom(inf, 0, 0, 0, 1));
    EXPECT_EQ(rig.pad.GetBoxHeight(), 61.0f);
    ExpectRect(rig.pad.PadRect(), 420, 846, 1220, 1080);
    // Pans are kept rounded down, the zoom as given.
    EXPECT_TRUE(rig.pad.SetPanAndZoom(10.7f, -3.2f, 100.9f, 50, 1.5f));
    EXPECT_FLOAT_EQ(rig.pad.PanX(), 10);
    EXPECT_FLOAT_EQ(rig.pad.PanY(), -4);
    EXPECT_FLOAT_EQ(rig.pad.Zoom(), 1.5f);
    // The pad's top-left goes where asked.
    EXPECT_TRUE(rig.pad.SetPadPosition(-30.5f, 12));
    ExpectRect(rig.pad.PadRect(), -30.5f, 12, 769.5f, 246);
    // Tool types 1 to 4 only.
    EXPECT_EQ(rig.pad.ToolTypeAction(PenEvent::TOOLTYPE_FINGER), 1);
    EXPECT_EQ(rig.pad.ToolTypeAction(PenEvent::TOOLTYPE_ORVI), 2);
    EXPECT_EQ(rig.pad.ToolTypeAction(PenEvent::TOOLTYPE_ERASER), 3);
    rig.pad.SetToolTypeAction(PenEvent::TOOLTYPE_ORVI, 4);
    rig.pad.SetToolTypeAction(0, 2);
    rig.pad.SetToolTypeAction(5, 2);
    EXPECT_EQ(rig.pad.ToolTypeAction(PenEvent::TOOLTYPE_ORVI), 4);
    EXPECT_EQ(rig.pad.ToolTypeAction(0), 0);
    EXPECT_EQ(rig.pad.ToolTypeAction(5), 0);
    EXPECT_EQ(rig.pad.ToolTypeAction(-1), 0);
}

TEST(NotePadLayout, DimBandsAndTheCornerHandle) {
    PadRig rig(1920, 1080, 1920, 1080);
    rig.pad.SetBoxPosition(100, 200);
    rig.pad.SetScreenStart(10, 20);
    Rect bands[4];
    rig.pad.DimBands(bands);
    // The box (110, 220)-(373.78, 281) in whole pixels ends at 374: the bands meet it there and
    // reach the view's edges, with no column left between.
    const float right = 110 + rig.pad.BoxWidth();
    const Rect expected[4] = {
        {0, 0, 1920, 220}, {0, 220, 110, 281}, {374, 220, 1920, 281}, {0, 281, 1920, 1080}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bands[i].left, expected[i].left) << i;
        EXPECT_EQ(bands[i].top, expected[i].top) << i;
        EXPECT_EQ(bands[i].right, expected[i].right) << i;
        EXPECT_EQ(bands[i].bottom, expected[i].bottom) << i;
    }
    ExpectRect(rig.pad.HandleRect(), right - 32, 281 - 32, right - 7, 281 - 7);
    // A box far out of reach still gives whole pixels within range.
    rig.pad.SetBoxPosition(3e38f, -3e38f);
    rig.pad.DimBands(bands);
    for (const Rect& b : bands) {
        EXPECT_LE(std::abs(b.left), 1 << 25);
        EXPECT_LE(std::abs(b.right), 1 << 25);
    }
}

TEST(NotePadLayout, ASizeChangeKeepsTheBoxOnItsPagePlace) {
    PadRig rig(1920, 1080, 1920, 1080);
    rig.pad.SetBoxPosition(100, 900);
    EXPECT_FALSE(rig.pad.Resize(1920, 1080));
    const int infos = rig.view.panInfos;
    // The page (1080 high) can now pan 380 in a view 700 high.
    rig.view.maxPanY = 380;
    EXPECT_TRUE(rig.pad.Resize(1920, 700));
    EXPECT_EQ(rig.view.panInfos, infos + 1);
    EXPECT_EQ(rig.pad.ScreenHeight(), 700);
    // The box's bottom at 961 asks for a pan of 261; the box keeps its place on the page.
    ASSERT_FALSE(rig.view.pans.empty());
    EXPECT_FLOAT_EQ(rig.view.pans.front().y, 261);
    EXPECT_FLOAT_EQ(rig.pad.PanY(), 261);
    EXPECT_FLOAT_EQ(rig.pad.BoxY(), 639);
    EXPECT_FLOAT_EQ(rig.pad.BoxRect().bottom, 700);
    // Without a listener nothing is asked: the box is only held on the page area.
    PadRig lonely(1920, 1080, 1920, 1080);
    lonely.view.listening = false;
    lonely.pad.SetBoxPosition(100, 900);
    lonely.pad.Resize(1920, 700);
    EXPECT_EQ(lonely.view.panInfos, 0);
    EXPECT_TRUE(lonely.view.pans.empty());
    EXPECT_FLOAT_EQ(lonely.pad.BoxY(), 639);
}

// Seeded touch streams over pads on views from 0 x 0 to 4000 x 3000 at scales 1 and 2: box,
// corner, pad and handle drags, buttons, strokes into and out of the move zone, eraser drags
// and second fingers. The box is never lower than the smallest box or wider than the pad, the
// move-zone offset stays within half and four fifths of the bar, and everything stays a number.
TEST(NotePadLayout, SeededTouchStreamsKeepTheGeometrySound) {
    const int sizes[][2] = {{0, 0}, {1, 1}, {300, 200}, {1920, 1080}, {1080, 1920}, {4000, 3000}};
    std::mt19937 random(77);
    for (const auto& size : sizes) {
        for (float scale : {1.0f, 2.0f}) {
            const int w = size[0];
            const int h = size[1];
            PadRig rig(w, h, w * (1 + int(random() % 3)), h * (1 + int(random() % 3)), scale);
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " s" +
                         std::to_string(scale));
            std::uniform_real_distribution<float> x(-100, float(w) + 100);
            std::uniform_real_distribution<float> y(-100, float(h) + 100);
            const int actions[] = {PenEvent::ACTION_DOWN,  PenEvent::ACTION_MOVE,
                                   PenEvent::ACTION_MOVE,  PenEvent::ACTION_MOVE,
                                   PenEvent::ACTION_UP,    PenEvent::ACTION_POINTER_DOWN,
                                   PenEvent::ACTION_CANCEL};
            for (int step = 0; step < 3000; ++step) {
                const int what = int(random() % 10);
                if (what < 6) {
                    // Presses land on the pad's parts and the box as often as elsewhere.
                    float px = x(random);
                    float py = y(random);
                    if (random() % 2) {
                        const RectF target = random() % 2 ? rig.pad.PadRect() : rig.pad.BoxRect();
                        px = target.left +
                             (target.right - target.left) * float(random() % 101) / 100;
                        py =
                            target.top + (target.bottom - target.top) * float(random() % 101) / 100;
                    }
                    rig.pad.OnTouchSelection(actions[random() % std::size(actions)], px, py);
                } else if (what == 6) {
                    rig.pad.SetButtonState(NotePadLayout::STATE_BTN_LEFT + int(random() % 3));
                } else if (what == 7) {
                    const float offset = float(random() % 400);
                    rig.pad.TrackStroke(actions[random() % 5], offset);
                    PointF page;
                    rig.pad.StrokePointToPage(offset, float(random() % 100), &page);
                } else if (what == 8) {
                    rig.pad.RouteEraser(actions[random() % 5], x(random) / 2, y(random) / 4);
                } else {
                    rig.pad.Resize(std::max(0, w + int(random() % 200) - 100), h);
                }
                const RectF bar = rig.pad.BarRect();
                const float barWidth = bar.right - bar.left;
                ASSERT_GE(rig.pad.GetBoxHeight(), float(rig.pad.MinBoxHeight())) << step;
                ASSERT_LE(rig.pad.BoxWidth(),
                          rig.pad.PadRect().right - rig.pad.PadRect().left + 1e-2f)
                    << step;
                ASSERT_GE(rig.pad.MoveZoneOffset(), barWidth / 2 - 1e-3f) << step;
                ASSERT_LE(rig.pad.MoveZoneOffset(), barWidth * 4 / 5 + 1e-3f) << step;
                ASSERT_TRUE(std::isfinite(rig.pad.BoxX()) && std::isfinite(rig.pad.BoxY())) << step;
                ASSERT_TRUE(std::isfinite(rig.pad.PadRect().left) &&
                            std::isfinite(rig.pad.PadRect().top))
                    << step;
            }
        }
    }
}

}  // namespace
