// The canvas view's input: mouse, touch and pen events as the canvas and the owner's listeners
// see them, the two-finger swipe, the right button, the arrow keys and the gestures.
#include <gtest/gtest.h>

#include <QCursor>
#include <QFocusEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Glue/OrviCanvasGlue.h"
#include "OrviView/OrviViewImpl.h"
#include "ViewControlFakes.h"
#include "ViewTestRig.h"
#include "kavel_test/Text.h"
#include "orvi/Canvas.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviControlStroke.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"

namespace {

using engine_test::SeenEvent;
using engine_test::ViewControlRecorder;
using engine_test::ViewFlickRecorder;
using engine_test::ViewRig;
using engine_test::ViewTouchRecorder;
using Orvi::Canvas;
using Orvi::PageDoc;

// Sends synthetic Qt events to a shown view and compares what its listeners heard with expected
// lists of actions. The usual path runs from a Qt event to the recorder in front of the canvas,
// then the canvas, then the recorder behind it. Some tests skip Qt and call the view's body
// directly, for gestures and for the loss of focus. Most cases build a fresh rig, because the tool
// actions, the open control and the time of the last pen event stay with a view. The random test
// at the end mixes every device and checks that no down is left open and that the mouse still
// works.
constexpr int kSeenDown = 0, kSeenUp = 1, kSeenMove = 2, kSeenCancel = 3;

// The fatal assertion needs a function that returns void, which is why the rig's constructor calls
// this helper instead of asserting itself. A failure leaves only this function, so the test that
// built the rig carries on.
void ShowRig(ViewRig& rig) {
    rig.parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.parent));
}

// A pen event sent to the view as Qt delivers it.
void SendPen(Orvi::OrviView& view, QEvent::Type type, QPointF at, double pressure,
             Qt::MouseButtons buttons, quint64 timestamp) {
    // In Qt a move has no button that caused it. The held buttons travel separately in buttons, so
    // a release can name the left button here while buttons still holds the right one.
    const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent event(type, QPointingDevice::primaryPointingDevice(), at, view.mapToGlobal(at),
                       pressure, 0, 0, 0, 0, 0, Qt::NoModifier, button, buttons);
    // The constructor takes no time, so it is set afterwards. The view thins pen moves by this
    // value, which lets tests choose the gaps freely instead of waiting. sendEvent delivers at
    // once, so the event may live on the stack.
    event.setTimestamp(timestamp);
    QCoreApplication::sendEvent(&view, &event);
}

// A touch screen that goes with the test's windows.
struct ViewInputRig;
// Declared ahead of the rig's definition, because it takes the rig only by reference; the body
// follows once the type is complete.
QPointingDevice* TouchDevice(ViewInputRig& in);

// A text box over rect on the page.
Orvi::ObjectTextBox* AddTextBox(PageDoc* page, Orvi::RectF rect) {
    return engine_test::AppendTextBox(page, rect);
}

// A view on the first page with a recording pre-touch listener, shown.
struct ViewInputRig {
    // The page is bound and both recorders are attached before the window is shown, so a test
    // starts with listeners in place. The page is 400 wide, so the default rectangle fits it
    // exactly, while a rectangle 600 wide leaves a margin of 100 on each side.
    explicit ViewInputRig(QRect rect = QRect(0, 0, 400, 300)) : rig(rect) {
        EXPECT_TRUE(rig.view.SetPageDoc(rig.note.page, true));
        rig.view.SetPreTouchEventListener(&pre);
        rig.view.SetTouchEventListener(&post);
        ShowRig(rig);
    }
    // The listeners outlive the view.
    ViewTouchRecorder pre;
    ViewTouchRecorder post;
    // Members are destroyed in reverse order, so the rig has to stay below both recorders. Moved
    // above them, the view would still hold pointers to recorders already destroyed.
    ViewRig rig;
    Orvi::OrviViewImpl& body() { return rig.body(); }
};

QPointingDevice* TouchDevice(ViewInputRig& in) {
    QPointingDevice* device = QTest::createTouchDevice();
    // The parent widget deletes its children, so the device lasts as long as the rig and tests
    // never delete it themselves.
    device->setParent(&in.rig.parent);
    return device;
}

// ---- Mouse

TEST(OrviViewInputTest, AMouseClickReachesTheCanvasInVisibleAreaCoordinates) {
    ViewInputRig in(QRect(0, 0, 600, 300));
    // The 400 wide page is centred in 600, so the frame starts at (600 - 400) / 2 = 100. The press
    // at window x 150 is therefore heard at 50 and the release at 170 is heard at 70, while y is
    // unchanged. Without this check a change in layout would look like a fault in the input.
    ASSERT_FLOAT_EQ(in.body().layout().frameStartX, 100);
    in.rig.view.SetToolTypeAction(3, Canvas::ACTION_STROKE);
    QTest::mousePress(&in.rig.view, Qt::LeftButton, {}, QPoint(150, 50));
    QTest::mouseMove(&in.rig.view, QPoint(170, 60));
    QTest::mouseRelease(&in.rig.view, Qt::LeftButton, {}, QPoint(170, 60));
    ASSERT_EQ(in.pre.Actions(), (std::vector<int>{kSeenDown, kSeenMove, kSeenUp}));
    const SeenEvent& down = in.pre.seen.front();
    // Tool type 3 is the mouse, the same number the tests pass to SetToolTypeAction. Fingers
    // arrive as 1 and the pen as 2.
    EXPECT_EQ(down.toolType, 3);
    EXPECT_EQ(down.source, 0x2002);
    // The recorder's kind tells the streams apart, and Actions(kind) filters by it: 0 for touch
    // and pen, 1 for the left mouse button, 2 for the right button's release, 5 and 6 for the
    // two-finger swipe.
    EXPECT_EQ(down.kind, 1);
    EXPECT_FLOAT_EQ(down.pressure, 1.0f);
    EXPECT_FLOAT_EQ(down.x, 50);
    EXPECT_FLOAT_EQ(down.y, 50);
    EXPECT_FLOAT_EQ(in.pre.seen.back().x, 70);
    // The touch listener hears the same after the canvas.
    EXPECT_EQ(in.post.Actions(), in.pre.Actions());
    EXPECT_FALSE(in.body().IsStroking());
}

TEST(OrviViewInputTest, SelectionAndTheRemoverStartWithAMoveAtThePress) {
    struct Case {
        int action;
        std::vector<int> seen;
    } cases[] = {{Canvas::ACTION_SELECTION, {kSeenDown, kSeenMove}},
                 {Canvas::ACTION_STROKE_REMOVER, {kSeenDown, kSeenMove}},
                 {Canvas::ACTION_STROKE, {kSeenDown}},
                 {Canvas::ACTION_GESTURE, {kSeenDown}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        ViewInputRig in;
        in.rig.view.SetToolTypeAction(3, c.action);
        QTest::mousePress(&in.rig.view, Qt::LeftButton, {}, QPoint(40, 40));
        // Checked before the release, so the extra move can only come from the press itself. It
        // repeats the position of the press, which is why the last event is at 40 in all four
        // cases.
        EXPECT_EQ(in.pre.Actions(), c.seen);
        EXPECT_FLOAT_EQ(in.pre.seen.back().x, 40);
        QTest::mouseRelease(&in.rig.view, Qt::LeftButton, {}, QPoint(40, 40));
    }
}

TEST(OrviViewInputTest, MouseAndTouchWithinHalfASecondOfThePenAreIgnored) {
    ViewInputRig in;
    QPointingDevice* touch = TouchDevice(in);
    // The pen goes first because it is what blocks the others. Its own down and up must still
    // arrive whole, with tool type 2 and the pressure as sent.
    SendPen(in.rig.view, QEvent::TabletPress, {20, 20}, 0.5, Qt::LeftButton, 1000);
    SendPen(in.rig.view, QEvent::TabletRelease, {20, 20}, 0, Qt::NoButton, 1010);
    ASSERT_EQ(in.pre.Actions(), (std::vector<int>{kSeenDown, kSeenUp}));
    EXPECT_EQ(in.pre.seen[0].toolType, 2);
    EXPECT_EQ(in.pre.seen[0].source, 0x6002);
    EXPECT_FLOAT_EQ(in.pre.seen[0].pressure, 0.5f);
    in.pre.seen.clear();
    QTest::mouseClick(&in.rig.view, Qt::LeftButton, {}, QPoint(60, 60));
    QTest::touchEvent(&in.rig.view, touch).press(0, QPoint(70, 70));
    QTest::touchEvent(&in.rig.view, touch).release(0, QPoint(70, 70));
    EXPECT_TRUE(in.pre.seen.empty());
    // The ignored finger must leave no trace in the state either. If its press were remembered,
    // the view would believe a touch was still going on.
    EXPECT_FALSE(in.body().IsTouchDown());
    // Real time has to pass here: 550 ms clears the half second with 50 ms to spare, and the same
    // click that was ignored before is then heard in full.
    QTest::qWait(550);
    QTest::mouseClick(&in.rig.view, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(in.pre.Actions(), (std::vector<int>{kSeenDown, kSeenUp}));
}

TEST(OrviViewInputTest, ARightClickAtOnePointIsALongPressUnlessThePenPansOrTheMouseMoved) {
    struct Case {
        const char* name;
        int penAction;
        QPoint release;
        bool longPress;
    } cases[] = {{"same point", Canvas::ACTION_STROKE, {24, 100}, true},
                 {"pen pans", Canvas::ACTION_GESTURE, {24, 100}, false},
                 {"moved", Canvas::ACTION_STROKE, {30, 100}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the rig so that it is destroyed after the view, which keeps a pointer to
        // it.
        ViewControlRecorder controls;
        ViewInputRig in;
        // The box spans x 10 to 60 and y 90 to 120, so the press at (24, 100) is inside it. In the
        // moved case (30, 100) is inside as well, so it is the 6 pixels of travel that prevent the
        // long press, not a miss.
        AddTextBox(in.rig.note.page, {10, 90, 60, 120});
        in.rig.view.Update();
        in.rig.view.SetControlEventListener(&controls);
        in.rig.view.SetToolTypeAction(2, c.penAction);
        QTest::mousePress(&in.rig.view, Qt::RightButton, {}, QPoint(24, 100));
        // The drag begins with the press, before any movement, and ends with the release whether
        // or not a long press came of it.
        EXPECT_TRUE(in.body().IsRightDrag());
        QTest::mouseRelease(&in.rig.view, Qt::RightButton, {}, c.release);
        EXPECT_FALSE(in.body().IsRightDrag());
        // The canvas's long press selects the text box there: the owner is asked for a control.
        EXPECT_EQ(controls.pressTypes, c.longPress ? std::vector<int>{2} : std::vector<int>{});
        // The touch listener hears the release either way.
        ASSERT_EQ(in.post.Actions(2), std::vector<int>{kSeenUp});
        in.rig.view.CloseControl();
    }
}

TEST(OrviViewInputTest, ARightReleaseOverTheOpenControlsTurnedRectangleShowsItsMenuInstead) {
    ViewInputRig in;
    engine_test::CanvasNotePages::AddStroke(in.rig.note.page, 100);
    auto* stroke = static_cast<Orvi::ObjectStroke*>(in.rig.note.page->GetObjectList()->Get(0));
    // The turn makes the hit test work on a rotated rectangle. A rectangle turned about its centre
    // keeps that centre, so the middle of GetRect is still a hit, even after rounding down to
    // whole pixels.
    ASSERT_TRUE(stroke->SetRotation(45));
    auto* control = new Orvi::OrviControlStroke(in.rig.note.page);
    control->SetControlObject(stroke);
    control->SetIsCustomControl(false);
    in.rig.view.SetControl(control);
    ASSERT_EQ(in.rig.view.GetControl(), control);
    const Orvi::RectF rect = control->GetRect();
    const QPoint centre(int((rect.left + rect.right) / 2), int((rect.top + rect.bottom) / 2));
    QTest::mousePress(&in.rig.view, Qt::RightButton, {}, centre);
    QTest::mouseRelease(&in.rig.view, Qt::RightButton, {}, centre);
    EXPECT_TRUE(control->IsContextMenuVisible());
    // The release was used up by the control's menu, so the touch listener must not hear it too.
    // The list is still empty at this point, which lets the second click below expect exactly one
    // up.
    EXPECT_TRUE(in.post.Actions(2).empty());
    // Far outside the turned rectangle the release is the owner's.
    QTest::mousePress(&in.rig.view, Qt::RightButton, {}, QPoint(380, 280));
    QTest::mouseRelease(&in.rig.view, Qt::RightButton, {}, QPoint(380, 280));
    EXPECT_EQ(in.post.Actions(2), std::vector<int>{kSeenUp});
}

TEST(OrviViewInputTest, ARightDragMovesThePanByTheMousesTravelInWindowPixels) {
    ViewInputRig in;
    in.rig.view.SetZoomable(true);
    in.rig.view.SetZoom(0, 0, 2);
    in.rig.view.SetPan(100, 80);
    // The pan is read back instead of assuming 100 and 80, so the test measures only the change
    // made by the drag.
    const Orvi::PointF start = in.rig.view.GetPan();
    QTest::mousePress(&in.rig.view, Qt::RightButton, {}, QPoint(200, 150));
    // Built by hand so that the event itself says the right button is held while no button caused
    // it.
    QMouseEvent move(QEvent::MouseMove, QPointF(160, 130),
                     in.rig.view.mapToGlobal(QPointF(160, 130)), Qt::NoButton, Qt::RightButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&in.rig.view, &move);
    const Orvi::PointF pan = in.rig.view.GetPan();
    // The mouse goes from (200, 150) to (160, 130), 40 left and 20 up, and the pan grows by 40 and
    // 20. The zoom of 2 does not halve the travel: divided by the zoom it would be 20 and 10.
    EXPECT_FLOAT_EQ(pan.x, start.x + 40);
    EXPECT_FLOAT_EQ(pan.y, start.y + 20);
    // While the right button drags, the left button does nothing.
    QTest::mousePress(&in.rig.view, Qt::LeftButton, {}, QPoint(10, 10));
    // The filter on kind 1 shows that the left press never got as far as the first listener, so
    // the canvas could not have started a stroke in the middle of the drag.
    EXPECT_TRUE(in.pre.Actions(1).empty());
    QTest::mouseRelease(&in.rig.view, Qt::RightButton, {}, QPoint(160, 130));
}

// ---- Touch

TEST(OrviViewInputTest, OneFingerIsAFingerAndTheMouseWorksAfterwards) {
    ViewInputRig in;
    QPointingDevice* touch = TouchDevice(in);
    QTest::touchEvent(&in.rig.view, touch).press(0, QPoint(30, 30));
    EXPECT_TRUE(in.body().IsTouchDown());
    QTest::touchEvent(&in.rig.view, touch).move(0, QPoint(35, 30));
    QTest::touchEvent(&in.rig.view, touch).release(0, QPoint(35, 30));
    ASSERT_EQ(in.pre.Actions(0), (std::vector<int>{kSeenDown, kSeenMove, kSeenUp}));
    EXPECT_EQ(in.pre.seen[0].toolType, 1);
    EXPECT_EQ(in.pre.seen[0].source, 0x1002);
    EXPECT_FALSE(in.body().IsTouchDown());
    // No wait comes before this click. Unlike the pen, a finger does not hold the mouse off once
    // it has lifted.
    QTest::mouseClick(&in.rig.view, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(in.pre.Actions(1), (std::vector<int>{kSeenDown, kSeenUp}));
}

TEST(OrviViewInputTest, ACancelledTouchEndsWithACancel) {
    ViewInputRig in;
    QPointingDevice* touch = TouchDevice(in);
    QTest::touchEvent(&in.rig.view, touch).press(0, QPoint(30, 30));
    // A cancel carries no touch points, so the view has to end the touch from what it remembers of
    // it. The canvas must hear a cancel here and not an up.
    QTouchEvent cancel(QEvent::TouchCancel, touch, Qt::NoModifier, QList<QEventPoint>());
    QCoreApplication::sendEvent(&in.rig.view, &cancel);
    EXPECT_EQ(in.pre.Actions(0), (std::vector<int>{kSeenDown, kSeenCancel}));
    EXPECT_FALSE(in.body().IsTouchDown());
}

// Two fingers down at y, the primary then moved through xs.
void SendTwoFingerSwipe(ViewInputRig& in, QPointingDevice* touch, int startX, int y,
                        const std::vector<QPoint>& moves) {
    // Each statement makes a temporary sequence that sends one touch event when it is destroyed at
    // the semicolon. Fingers named in one chain therefore arrive together in a single event.
    QTest::touchEvent(&in.rig.view, touch).press(0, QPoint(startX, y));
    // A finger that is down but not moving must still be listed, or the event would no longer
    // contain it. The second finger stays 40 below the first for the whole swipe.
    QTest::touchEvent(&in.rig.view, touch).stationary(0).press(1, QPoint(startX, y + 40));
    for (const QPoint& p : moves)
        QTest::touchEvent(&in.rig.view, touch).move(0, p).move(1, p + QPoint(0, 40));
    // With no moves the fingers lift where they went down, so an empty list is a plain two-finger
    // tap.
    const QPoint last = moves.empty() ? QPoint(startX, y) : moves.back();
    QTest::touchEvent(&in.rig.view, touch).release(0, last).release(1, last + QPoint(0, 40));
}

TEST(OrviViewInputTest, ATwoFingerSwipeFlicksPast150UnlessItDriftedFirst) {
    // The flick's value is true to the right and false to the left, and an empty list means no
    // flick. Right travels 215 - 60 = 155 and left 300 - 140 = 160, both past 150. The drifted
    // case also travels 155 across, but went down 270 - 50 = 220 first and is ruled out. The last
    // case covers just 20.
    struct Case {
        const char* name;
        std::vector<QPoint> moves;
        std::vector<bool> flicks;
    } cases[] = {
        {"right", {{60, 50}, {100, 50}, {140, 50}, {180, 50}, {215, 50}}, {true}},
        {"left", {{300, 50}, {260, 50}, {220, 50}, {180, 50}, {140, 50}}, {false}},
        {"drifted 220 first", {{60, 50}, {60, 270}, {100, 270}, {140, 270}, {215, 270}}, {}},
        {"slow", {{60, 50}, {70, 50}, {80, 50}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewFlickRecorder flicks;
        ViewInputRig in;
        QPointingDevice* touch = TouchDevice(in);
        in.rig.view.SetMultiFlickEventListener(&flicks);
        in.rig.view.SetToolTypeAction(2, Canvas::ACTION_STROKE);
        // The fingers land on the first listed point, so the first move has no travel and
        // distances are counted from there.
        SendTwoFingerSwipe(in, touch, c.moves.front().x(), 50, c.moves);
        EXPECT_EQ(flicks.flicks, c.flicks);
        // The pen's action is back, and the mouse works.
        EXPECT_EQ(in.rig.view.GetToolTypeAction(2), Canvas::ACTION_STROKE);
        // During the swipe the pen's action is swapped for panning and the old one is kept aside;
        // -1 means nothing is kept. A value left behind would mean that the swap was never undone.
        EXPECT_EQ(in.body().savedToolTypeAction(), -1);
        EXPECT_FALSE(in.body().swipe().IsRunning());
        // Every down the canvas saw ended.
        const std::vector<int> actions = in.pre.Actions(0);
        ASSERT_FALSE(actions.empty());
        EXPECT_EQ(actions.back(), kSeenUp);
        in.pre.seen.clear();
        QTest::mouseClick(&in.rig.view, Qt::LeftButton, {}, QPoint(60, 60));
        EXPECT_EQ(in.pre.Actions(1), (std::vector<int>{kSeenDown, kSeenUp}));
        // The swipe's own kinds reached the touch listener.
        EXPECT_FALSE(in.post.Actions(5).empty());
        // The second swipe kind comes exactly once per swipe, flick or not, while the first may
        // repeat.
        EXPECT_EQ(in.post.Actions(6).size(), 1u);
    }
}

TEST(OrviViewInputTest, AFastTwoFingerMoveSendsNoMovesAndThePenPansMeanwhile) {
    ViewInputRig in;
    QPointingDevice* touch = TouchDevice(in);
    in.rig.view.SetToolTypeAction(2, Canvas::ACTION_STROKE);
    QTest::touchEvent(&in.rig.view, touch).press(0, QPoint(50, 50));
    QTest::touchEvent(&in.rig.view, touch).stationary(0).press(1, QPoint(50, 90));
    // The first primary move sends the gesture's down and sets the pen to pan.
    EXPECT_EQ(in.rig.view.GetToolTypeAction(2), Canvas::ACTION_GESTURE);
    // The down of the gesture is already recorded and is dropped here, so what follows shows only
    // what the fast moves add. That is also why the release below yields a lone up.
    in.pre.seen.clear();
    // 80 and more from the oldest kept position: nothing goes to the canvas.
    QTest::touchEvent(&in.rig.view, touch).move(0, QPoint(130, 50)).move(1, QPoint(130, 90));
    QTest::touchEvent(&in.rig.view, touch).move(0, QPoint(220, 50)).move(1, QPoint(220, 90));
    EXPECT_TRUE(in.pre.seen.empty());
    QTest::touchEvent(&in.rig.view, touch).release(0, QPoint(220, 50)).release(1, QPoint(220, 90));
    // Holding back the moves must not hold back the end: the canvas still gets an up for the down
    // it saw earlier, and the pen gets its stroke action back at the same time.
    EXPECT_EQ(in.pre.Actions(0), std::vector<int>{kSeenUp});
    EXPECT_EQ(in.rig.view.GetToolTypeAction(2), Canvas::ACTION_STROKE);
}

TEST(OrviViewInputTest, ASwipeWhosePrimaryLiftsLastEndsWithTheSequence) {
    ViewInputRig in;
    QPointingDevice* touch = TouchDevice(in);
    QTest::touchEvent(&in.rig.view, touch).press(0, QPoint(50, 50));
    QTest::touchEvent(&in.rig.view, touch).stationary(0).press(1, QPoint(50, 90));
    QTest::touchEvent(&in.rig.view, touch).move(0, QPoint(55, 50)).move(1, QPoint(55, 90));
    // Only the second finger lifts, so the swipe keeps running on the primary alone. The swipe
    // ends when the primary lifts as well, and without that step the mouse click below would find
    // the view still in a swipe.
    QTest::touchEvent(&in.rig.view, touch).stationary(0).release(1, QPoint(55, 90));
    EXPECT_TRUE(in.body().swipe().IsRunning());
    QTest::touchEvent(&in.rig.view, touch).release(0, QPoint(56, 50));
    EXPECT_FALSE(in.body().swipe().IsRunning());
    EXPECT_EQ(in.pre.Actions(0).back(), kSeenUp);
    QTest::mouseClick(&in.rig.view, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(in.pre.Actions(1), (std::vector<int>{kSeenDown, kSeenUp}));
}

// ---- Pen

TEST(OrviViewInputTest, PenMovesAreThinnedByTheirTimestampsAndPressureIsQts) {
    ViewInputRig in;
    SendPen(in.rig.view, QEvent::TabletPress, {20, 20}, 0.25, Qt::LeftButton, 5000);
    SendPen(in.rig.view, QEvent::TabletMove, {21, 20}, 0.5, Qt::LeftButton, 5100);
    // The same time again: dropped; 40 ms later: passed (handling takes under 35 ms).
    SendPen(in.rig.view, QEvent::TabletMove, {22, 20}, 0.5, Qt::LeftButton, 5100);
    // The third recorded event has x 23, which proves that the move to 22 was the one dropped. The
    // pressure of 1.5 lies above the usual range and must pass through without being limited to 1.
    SendPen(in.rig.view, QEvent::TabletMove, {23, 20}, 1.5, Qt::LeftButton, 5140);
    SendPen(in.rig.view, QEvent::TabletRelease, {23, 20}, 0, Qt::NoButton, 5150);
    // Hovering moves send nothing.
    SendPen(in.rig.view, QEvent::TabletMove, {40, 40}, 0, Qt::NoButton, 5200);
    ASSERT_EQ(in.pre.Actions(0), (std::vector<int>{kSeenDown, kSeenMove, kSeenMove, kSeenUp}));
    EXPECT_FLOAT_EQ(in.pre.seen[0].pressure, 0.25f);
    EXPECT_FLOAT_EQ(in.pre.seen[2].x, 23);
    EXPECT_FLOAT_EQ(in.pre.seen[2].pressure, 1.5f);
    EXPECT_EQ(Orvi::ViewInput::DigitizerState(), 0x80);
    // A pen press takes the focus.
    EXPECT_TRUE(in.rig.view.hasFocus());
    // The tip lifted while the side button is held still ends the stroke.
    in.pre.seen.clear();
    SendPen(in.rig.view, QEvent::TabletPress, {30, 30}, 0.5, Qt::LeftButton, 6000);
    // This move comes 100 ms after the press, so it is not lost to thinning. It stays unheard
    // because the side button is held along with the tip, and only the down and the up remain.
    SendPen(in.rig.view, QEvent::TabletMove, {31, 30}, 0.5, Qt::LeftButton | Qt::RightButton, 6100);
    // The right button is still in the held buttons, so the view cannot wait for them to be empty
    // before ending the stroke.
    SendPen(in.rig.view, QEvent::TabletRelease, {31, 30}, 0, Qt::RightButton, 6110);
    EXPECT_EQ(in.pre.Actions(0), (std::vector<int>{kSeenDown, kSeenUp}));
}

// ---- Keys and listeners

// A stroke control that notes where the view put its working rectangles when it is told the
// objects changed, instead of writing them into the objects.
class NudgedStrokeControl : public Orvi::OrviControlStroke {
public:
    using OrviControlStroke::OrviControlStroke;
    // One entry for each call of OnObjectChanged, so its size also tells how often the view
    // reported a change.
    std::vector<Orvi::RectF> seen;
    Orvi::List* rects = nullptr;  // a list of its own to hand out instead of the working one
    // The view reaches the rectangles through this virtual call, so setting rects changes what an
    // arrow key walks over while the control's own list stays as it was.
    Orvi::List* GetRectList() override { return rects ? rects : OrviControlStroke::GetRectList(); }
    void OnObjectChanged() override {
        // Copies the first rectangle as it stands during the call, after the view has moved it. A
        // null entry is noted as an empty rectangle, so the count of calls stays right.
        const auto* r = static_cast<Orvi::RectF*>(GetRectList()->Get(0));
        seen.push_back(r ? *r : Orvi::RectF{});
    }
};

Orvi::ObjectStroke* AddStrokeFrom(PageDoc* page, float x, float y) {
    return engine_test::AppendStroke(page, x, y, 2, 2);
}

TEST(OrviViewInputTest, ArrowKeysMoveTheSelectionBy20AndLessAtTheEdge) {
    struct Case {
        const char* name;
        float x, y;
        int key;
        float dx, dy;
    } cases[] = {{"right", 100, 100, Qt::Key_Right, 20, 0},
                 {"down", 100, 100, Qt::Key_Down, 0, 20},
                 {"left", 100, 100, Qt::Key_Left, -20, 0},
                 {"up", 100, 100, Qt::Key_Up, 0, -20},
                 // The turned left edge stops at the right end of the visible page (400).
                 {"right at the edge", 390, 100, Qt::Key_Right, 10, 0},
                 // The turned bottom edge stops at the top of the visible page.
                 {"up at the edge", 100, -5, Qt::Key_Up, 0, -5},
                 {"other keys", 100, 100, Qt::Key_A, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewInputRig in;
        Orvi::ObjectStroke* stroke = AddStrokeFrom(in.rig.note.page, c.x, c.y);
        auto* control = new NudgedStrokeControl(in.rig.note.page);
        control->SetIsCustomControl(false);
        control->SetControlObject(stroke);
        in.rig.view.SetControl(control);
        // Copied by value, because the view moves this same rectangle in place; a pointer would
        // show the new position in both before and after.
        const Orvi::RectF before = *static_cast<Orvi::RectF*>(control->GetRectList()->Get(0));
        const Orvi::RectF turned = control->getRotateRect(0);
        QTest::keyClick(&in.rig.view, Qt::Key(c.key));
        if (c.key == Qt::Key_A) {
            // A key that moves nothing must not report a change either, so the list stays empty
            // instead of holding an unmoved rectangle.
            EXPECT_TRUE(control->seen.empty());
            continue;
        }
        ASSERT_EQ(control->seen.size(), 1u);
        const Orvi::RectF after = control->seen[0];
        float dx = c.dx, dy = c.dy;
        // The table's -5 is only a stand-by for this case. The real limit depends on the turned
        // rectangle, which is read from the control before the key: a bottom edge of 8 would allow
        // a step of 8, one of 30 the full 20. The selection may thus leave the page until just its
        // edge touches.
        if (std::string(c.name) == "up at the edge") dy = -std::min(20.0f, turned.bottom);
        EXPECT_NEAR(after.left - before.left, dx, 0.01);
        // Left and right must shift by the same amount, which shows that the rectangle was moved
        // and not stretched.
        EXPECT_NEAR(after.right - before.right, dx, 0.01);
        EXPECT_NEAR(after.top - before.top, dy, 0.01);
        in.rig.view.CloseControl();
    }
}

TEST(OrviViewInputTest, ArrowKeysWalkTheShorterOfTheObjectAndRectangleListsSkippingNulls) {
    ViewInputRig in;
    Orvi::ObjectStroke* stroke = AddStrokeFrom(in.rig.note.page, 100, 100);
    auto* control = new NudgedStrokeControl(in.rig.note.page);
    control->SetIsCustomControl(false);
    control->SetControlObject(stroke);
    in.rig.view.SetControl(control);
    // One object, and a rectangle list of a null and two rectangles: nothing is moved at index
    // 0 (null), and index 1 has no object.
    Orvi::List rects;
    ASSERT_TRUE(rects.Construct());
    Orvi::RectF a{1, 1, 5, 5}, b{2, 2, 6, 6};
    ASSERT_TRUE(rects.Add(static_cast<void*>(nullptr)));
    ASSERT_TRUE(rects.Add(&a));
    ASSERT_TRUE(rects.Add(&b));
    // The view now sees three rectangles for one object, so only index 0 is common to both lists,
    // and that entry is null. A walk over the longer list would reach index 1 without an object.
    control->rects = &rects;
    QTest::keyClick(&in.rig.view, Qt::Key_Right);
    EXPECT_TRUE(control->seen.empty());
    // Had the rectangle at index 1 been moved by the usual step, its left edge would be 21.
    EXPECT_FLOAT_EQ(a.left, 1);
    EXPECT_FLOAT_EQ(b.left, 2);
    // The list and its rectangles are locals of this test, so the control gets its own list back
    // before it is closed and no longer points at them.
    control->rects = nullptr;
    in.rig.view.CloseControl();
}

TEST(OrviViewInputTest, APreTouchListenerThatConsumesStopsTheEventBeforeTheCanvasAndTheCircle) {
    ViewInputRig in;
    in.rig.view.SetToolTypeAction(3, Canvas::ACTION_ERASER);
    // The recorder still notes the events but reports them as handled. Release and all, the first
    // round therefore leaves the second recorder empty, and the final check counts just the second
    // round.
    in.pre.consume = true;
    QTest::mousePress(&in.rig.view, Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseMove(&in.rig.view, QPoint(50, 40));
    EXPECT_FALSE(in.body().IsCircleShown());
    EXPECT_TRUE(in.post.seen.empty());
    QTest::mouseRelease(&in.rig.view, Qt::LeftButton, {}, QPoint(50, 40));
    // Without it the eraser's circle follows the mouse.
    in.pre.consume = false;
    QTest::mousePress(&in.rig.view, Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseMove(&in.rig.view, QPoint(50, 40));
    EXPECT_TRUE(in.body().IsCircleShown());
    // For the eraser this value is half the size setting. The remover's value in the next test is
    // compared with a full width instead, so the two are not interchangeable.
    EXPECT_FLOAT_EQ(in.body().eraserRadius(), in.rig.view.GetEraserSettingInfo().size / 2);
    QTest::mouseRelease(&in.rig.view, Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_FALSE(in.body().IsCircleShown());
    EXPECT_EQ(in.post.Actions(), (std::vector<int>{kSeenDown, kSeenMove, kSeenUp}));
}

// The remover's circle while the button is held: in cut mode as wide as the cut's reach on both
// sides of the pointer (growing with the size), in remove mode the fixed 20 units, both at the
// zoom; it goes with the release.
TEST(OrviViewInputTest, TheRemoversCircleFollowsItsSizeAndTheZoomAndGoesWithTheRelease) {
    ViewInputRig in;
    in.rig.view.SetToolTypeAction(3, Canvas::ACTION_STROKE_REMOVER);
    const float ratio = in.rig.view.GetZoomRatio();
    // A ratio of zero would make every expected width zero, so it is ruled out before the table is
    // used.
    ASSERT_GT(ratio, 0);
    // In cut mode the width is twice the reach to one side: size 1 gives 2 * 25 = 50, size 5 gives
    // 2 * 5 * 37 = 370 and size 10 gives 2 * 10 * 52 = 1040. The factor grows along with the size,
    // so the width is not simply proportional. The two remove cases differ in size but share the
    // width 20.
    const struct {
        int type;
        float size;
        float width;  // the circle's width in page units
    } cases[] = {
        {Orvi::OrviSettingRemoverInfo::CUTTER_TYPE_CUT, 1, 2 * 25},
        {Orvi::OrviSettingRemoverInfo::CUTTER_TYPE_CUT, 5, 2 * 5 * 37},
        {Orvi::OrviSettingRemoverInfo::CUTTER_TYPE_CUT, 10, 2 * 10 * 52},
        {Orvi::OrviSettingRemoverInfo::CUTTER_TYPE_REMOVE, 5, 20},
        {Orvi::OrviSettingRemoverInfo::CUTTER_TYPE_REMOVE, 10, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Orvi::OrviSettingRemoverInfo remover;
        remover.type = c.type;
        remover.size = c.size;
        in.rig.view.SetRemoverSettingInfo(remover);
        QTest::mousePress(&in.rig.view, Qt::LeftButton, {}, QPoint(40, 40));
        QTest::mouseMove(&in.rig.view, QPoint(50, 40));
        EXPECT_TRUE(in.body().IsCircleShown());
        // Despite its name, the value holds the circle's whole width on screen, the page width
        // times the zoom ratio.
        EXPECT_FLOAT_EQ(in.body().removerRadius(), ratio * c.width);
        QTest::mouseRelease(&in.rig.view, Qt::LeftButton, {}, QPoint(50, 40));
        EXPECT_FALSE(in.body().IsCircleShown());
        // A negative value stands for no circle, so the release has to reset the width as well as
        // hide the circle.
        EXPECT_LT(in.body().removerRadius(), 0);
    }
}

// ---- Gestures

Orvi::MotionEvent* FingerAt(float x, float y) {
    // An event from Obtain has to go back through MotionEvent::Release. Callers therefore wrap it
    // in a unique_ptr with that function as its deleter.
    return Orvi::MotionEvent::Obtain(kSeenDown, x, y, 1);
}

TEST(OrviViewInputTest, ADoubleTapTogglesBetweenFittingTheWidthAnd1Point5TimesIt) {
    ViewInputRig in(QRect(0, 0, 600, 300));
    in.rig.view.SetZoomable(true);
    in.rig.view.SetDoubleTapZoomable(true);
    in.rig.view.SetToolTypeAction(1, Canvas::ACTION_GESTURE);
    std::unique_ptr<Orvi::MotionEvent, void (*)(Orvi::MotionEvent*)> tap(
        FingerAt(10, 10), Orvi::MotionEvent::Release);
    // The handler is called directly, so no tap timing is involved. It returns false even when it
    // changes the zoom, so the result does not tell whether anything happened.
    EXPECT_FALSE(in.body().OnDoubleTap(tap.get()));
    EXPECT_FLOAT_EQ(in.rig.view.GetZoomRatio(), 1.5f);  // 600 / 400: the width fits
    EXPECT_FALSE(in.body().OnDoubleTap(tap.get()));
    EXPECT_FLOAT_EQ(in.rig.view.GetZoomRatio(), 2.25f);  // 1.5 times that
    EXPECT_FALSE(in.body().OnDoubleTap(tap.get()));
    EXPECT_FLOAT_EQ(in.rig.view.GetZoomRatio(), 1.5f);
    // With the finger drawing, nothing.
    in.rig.view.SetToolTypeAction(1, Canvas::ACTION_STROKE);
    in.body().OnDoubleTap(tap.get());
    EXPECT_FLOAT_EQ(in.rig.view.GetZoomRatio(), 1.5f);
    // Unbound, there is no width to fit: nothing.
    in.rig.view.SetToolTypeAction(1, Canvas::ACTION_GESTURE);
    ASSERT_TRUE(in.rig.view.SetPageDoc(nullptr, true));
    // Read after the page is gone, since unbinding may itself change the ratio; the check then
    // covers the double tap alone.
    const float before = in.rig.view.GetZoomRatio();
    in.body().OnDoubleTap(tap.get());
    EXPECT_FLOAT_EQ(in.rig.view.GetZoomRatio(), before);
    // A view that never had a page: nothing either (no width to divide by).
    ViewRig bare(QRect(0, 0, 600, 300));
    bare.view.SetZoomable(true);
    bare.view.SetDoubleTapZoomable(true);
    bare.view.SetToolTypeAction(1, Canvas::ACTION_GESTURE);
    bare.body().OnDoubleTap(tap.get());
    EXPECT_FLOAT_EQ(bare.view.GetZoomRatio(), 1.0f);
}

TEST(OrviViewInputTest, ALongPressWithSmartScaleGoesBackToRatioOneFirst) {
    ViewControlRecorder controls;
    ViewInputRig in;
    AddTextBox(in.rig.note.page, {10, 90, 60, 120});
    in.rig.view.Update();
    in.rig.view.SetControlEventListener(&controls);
    in.rig.view.SetZoomable(true);
    in.rig.view.SetSmartScaleEnabled(true, Orvi::Rect{0, 0, 400, 300}, 10, 0, 3.0f);
    in.rig.view.SetZoom(0, 0, 2);
    // The pan counts in page units here, so the box's point (24, 100) is shown at (24 - 0) * 2 =
    // 48 and (100 - 80) * 2 = 40.
    in.rig.view.SetPan(0, 80);
    ASSERT_FLOAT_EQ(in.rig.view.GetZoomRatio(), 2);
    // The text box's page point (24, 100) is at visible (48, 40) now.
    std::unique_ptr<Orvi::MotionEvent, void (*)(Orvi::MotionEvent*)> press(
        FingerAt(48, 40), Orvi::MotionEvent::Release);
    in.body().OnLongPress(press.get());
    EXPECT_FLOAT_EQ(in.rig.view.GetZoomRatio(), 1.0f);
    // The press still has to find the box after the ratio has changed. Taken unconverted as a page
    // point, (48, 40) would lie above the box, which starts at y 90, and nothing would be
    // selected.
    EXPECT_EQ(controls.pressTypes, std::vector<int>{2});
    // Nothing under the press: no zoom, nothing selected.
    in.rig.view.CloseControl();
    in.rig.view.SetZoom(0, 0, 2);
    std::unique_ptr<Orvi::MotionEvent, void (*)(Orvi::MotionEvent*)> empty(
        FingerAt(300, 250), Orvi::MotionEvent::Release);
    in.body().OnLongPress(empty.get());
    EXPECT_FLOAT_EQ(in.rig.view.GetZoomRatio(), 2.0f);
    EXPECT_EQ(controls.pressTypes.size(), 1u);
}

}  // namespace

namespace {

// ---- Seeded random input

// Every down the canvas saw in the events is followed by an up or a cancel.
bool EveryDownEnds(const std::vector<SeenEvent>& seen, size_t from) {
    // One flag is enough, because only the last state counts: down, move, up gives true and down,
    // move gives false. A second down before the up is not noticed, and an empty range counts as
    // ended. The right button and the swipe kinds are skipped, as they do not come in pairs of
    // down and up.
    bool open = false;
    for (size_t i = from; i < seen.size(); ++i) {
        if (seen[i].kind != 0 && seen[i].kind != 1) continue;
        if (seen[i].action == kSeenDown) open = true;
        if (seen[i].action == kSeenUp || seen[i].action == kSeenCancel) open = false;
    }
    return !open;
}

// ---- Listeners of the mouse position and the long press, and the focus

struct MousePosRecorder : Orvi::OrviMousePosChangedEventListener {
    std::vector<std::array<int, 3>> seen;  // flags, x, y
    void onMousePosChanged(unsigned flags, int x, int y) override {
        seen.push_back({int(flags), x, y});
    }
};

TEST(OrviViewInputTest, MouseMovesTellTheMousePositionListenerInWindowPixelsWithTheButtons) {
    MousePosRecorder positions;
    ViewInputRig in(QRect(0, 0, 600, 300));
    ASSERT_FLOAT_EQ(in.body().layout().frameStartX, 100);
    in.rig.view.SetMousePosChangedListener(&positions);
    QTest::mouseMove(&in.rig.view, QPoint(150, 50));
    QTest::mousePress(&in.rig.view, Qt::LeftButton, {}, QPoint(150, 50));
    QTest::mouseMove(&in.rig.view, QPoint(170, 60));
    QTest::mouseRelease(&in.rig.view, Qt::LeftButton, {}, QPoint(170, 60));
    // Only the first and last entries are compared, so the test does not depend on how many
    // positions were reported in between. The flags are 0 before the press and 1 while the left
    // button is held.
    ASSERT_GE(positions.seen.size(), 2u);
    // Window pixels, not the page area's: the frame start is not taken off.
    EXPECT_EQ(positions.seen.front(), (std::array<int, 3>{0, 150, 50}));
    EXPECT_EQ(positions.seen.back(), (std::array<int, 3>{1, 170, 60}));
    // Moves of the mouse the pen makes are not the user's.
    positions.seen.clear();
    SendPen(in.rig.view, QEvent::TabletPress, {20, 20}, 0.5, Qt::LeftButton, 1000);
    SendPen(in.rig.view, QEvent::TabletRelease, {20, 20}, 0, Qt::NoButton, 1010);
    // This falls within the half second after the pen, when the view ignores the mouse, so the
    // position listener must stay silent as well.
    QTest::mouseMove(&in.rig.view, QPoint(180, 70));
    EXPECT_TRUE(positions.seen.empty());
}

struct LongPressRecorder : Orvi::OrviLongPressEventListener {
    std::vector<QPointF> at;
    std::vector<int> toolTypes;
    void onLongPress(Orvi::MotionEvent* event) override {
        // Position and tool type are copied out during the call, so the recorder never holds on to
        // an event that its owner releases later.
        at.push_back({event->GetX(), event->GetY()});
        toolTypes.push_back(event->GetToolType(0));
    }
};

TEST(OrviViewInputTest, AFingerHeldStillIsALongPressTheListenerHearsOnce) {
    LongPressRecorder presses;
    ViewInputRig in;
    in.rig.view.SetLongPressEventListener(&presses);
    QPointingDevice* touch = TouchDevice(in);
    QTest::touchEvent(&in.rig.view, touch).press(0, QPoint(80, 90));
    // The wait keeps Qt's event loop running so that the long press timer can fire, and it ends as
    // soon as the listener is called. The 5 seconds are only an upper limit for slow machines.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presses.at.empty(); }, 5000));
    QTest::touchEvent(&in.rig.view, touch).release(0, QPoint(80, 90));
    // Counted after the release, so a second report caused by lifting the finger would show up
    // here.
    ASSERT_EQ(presses.at.size(), 1u);
    EXPECT_FLOAT_EQ(presses.at[0].x(), 80);
    EXPECT_FLOAT_EQ(presses.at[0].y(), 90);
    EXPECT_EQ(presses.toolTypes[0], 1);
    // Straight from the detector too; not once the view has closed.
    Orvi::MotionEvent* e = Orvi::MotionEvent::Obtain(0, 30, 40, 1);
    in.body().OnLongPress(e);
    EXPECT_EQ(presses.at.size(), 2u);
    in.rig.view.Close();
    // The listener is set again after closing. The count that stays at 2 is then due to the closed
    // view and not to a listener that was dropped on the way.
    in.rig.view.SetLongPressEventListener(&presses);
    in.body().OnLongPress(e);
    EXPECT_EQ(presses.at.size(), 2u);
    Orvi::MotionEvent::Release(e);
}

TEST(OrviViewInputTest, LosingTheFocusWithTheButtonHeldReportsTheCursorUnlessTheRemoverWorks) {
    struct Case {
        const char* name;
        int mouseAction;
        bool pressed;
        bool heard;
    } cases[] = {{"pen", Canvas::ACTION_STROKE, true, true},
                 {"selection", Canvas::ACTION_SELECTION, true, true},
                 {"remover", Canvas::ACTION_STROKE_REMOVER, true, false},
                 {"button not held", Canvas::ACTION_STROKE, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MousePosRecorder positions;
        ViewInputRig in;
        in.rig.view.SetMousePosChangedListener(&positions);
        in.rig.view.SetToolTypeAction(3, c.mouseAction);
        if (c.pressed) QTest::mousePress(&in.rig.view, Qt::LeftButton, {}, QPoint(40, 40));
        // The press may have reported positions of its own, so the record is emptied, and the
        // number of routed events is taken after the press for the same reason.
        positions.seen.clear();
        const size_t routed = in.pre.seen.size();
        // The cursor position is handed in directly, which keeps the real cursor out of this test.
        // The report carries flags 0 although the button is still held.
        in.body().OnKillFocus(QPointF(70, 80));
        const std::vector<std::array<int, 3>> expected =
            c.heard ? std::vector<std::array<int, 3>>{{0, 70, 80}}
                    : std::vector<std::array<int, 3>>{};
        EXPECT_EQ(positions.seen, expected);
        // Without a button flag the move goes to no one else.
        EXPECT_EQ(in.pre.seen.size(), routed);
        if (c.pressed) QTest::mouseRelease(&in.rig.view, Qt::LeftButton, {}, QPoint(40, 40));
    }
}

TEST(OrviViewInputTest, TheWindowLosingTheFocusReadsTheCursorInItsOwnPixels) {
    MousePosRecorder positions;
    // The origin is not zero, so a cursor position read in some other widget's coordinates would
    // not come out as (75, 85).
    ViewInputRig in(QRect(30, 20, 400, 300));
    in.rig.view.SetMousePosChangedListener(&positions);
    in.rig.view.SetToolTypeAction(3, Canvas::ACTION_STROKE);
    QTest::mousePress(&in.rig.view, Qt::LeftButton, {}, QPoint(40, 40));
    const QPoint cursor = QCursor::pos();
    // A focus event has no position, so the view must ask for the real cursor, and the test has to
    // move it. The cursor belongs to the whole desktop, so its old place is kept and put back at
    // the end.
    QCursor::setPos(in.rig.view.mapToGlobal(QPoint(75, 85)));
    positions.seen.clear();
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(&in.rig.view, &out);
    EXPECT_EQ(positions.seen, (std::vector<std::array<int, 3>>{{0, 75, 85}}));
    QTest::mouseRelease(&in.rig.view, Qt::LeftButton, {}, QPoint(40, 40));
    QCursor::setPos(cursor);
}

TEST(OrviViewInputTest, SeededRandomInputEndsEveryDownAndLeavesTheMouseWorking) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Fixed seeds make a failure repeatable, and the trace names the seed that caused it.
    for (unsigned seed : {7u, 2026u, 31337u}) {
        SCOPED_TRACE(seed);
        ViewControlRecorder controls;
        ViewInputRig in;
        QPointingDevice* touch = TouchDevice(in);
        engine_test::CanvasNotePages::AddStroke(in.rig.note.page, 100);
        AddTextBox(in.rig.note.page, {150, 150, 300, 220});
        in.rig.view.Update();
        in.rig.view.SetControlEventListener(&controls);
        std::mt19937 random(seed);
        // Gives 0 to n - 1, so n must be at least 1. A test such as pick(4) == 0 is true about one
        // time in four.
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        // Four of the twelve draws are values no real device sends: not a number, infinity and far
        // off either way. The other eight give whole positions from 0 to limit - 1.
        auto coordinate = [&](int limit) -> float {
            switch (pick(12)) {
                case 0:
                    return nan;
                case 1:
                    return inf;
                case 2:
                    return -1e9f;
                case 3:
                    return 1e9f;
                default:
                    return float(pick(limit));
            }
        };
        // Listeners that close the control or change the page from inside.
        controls.onClosedHook = [&] {
            if (pick(4) == 0) in.rig.view.SetPageDoc(in.rig.note.pages[size_t(pick(2))], true);
        };
        controls.onCreatedHook = [&] {
            if (pick(3) == 0) in.rig.view.CloseControl();
        };
        // Runs on through all sequences and never goes back, as the times of a real pen would not.
        quint64 penTime = 1000;
        for (int sequence = 0; sequence < 250; ++sequence) {
            for (int tool = 1; tool <= 4; ++tool)
                if (pick(4) == 0) in.rig.view.SetToolTypeAction(tool, pick(8));
            const size_t from = in.pre.seen.size();
            // Compared again after the input, this count reveals a control that was asked for and
            // closed again within one sequence, when GetControl is null both before and after.
            const size_t createdBefore = controls.pressTypes.size();
            const bool controlBefore = in.rig.view.GetControl() != nullptr;
            const int device = pick(5);
            if (device == 0) {
                // Either button, moves, release; positions from anywhere.
                const Qt::MouseButton button = pick(3) ? Qt::LeftButton : Qt::RightButton;
                // QTest's mouse functions take whole pixels, which cannot hold infinity or a value
                // that is not a number, so the events are built here from floating point
                // positions.
                auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
                    const QPointF at(coordinate(400), coordinate(300));
                    QMouseEvent e(type, at, at, type == QEvent::MouseMove ? Qt::NoButton : button,
                                  held, Qt::NoModifier);
                    QCoreApplication::sendEvent(&in.rig.view, &e);
                };
                send(QEvent::MouseButtonPress, button);
                for (int m = pick(6); m > 0; --m) send(QEvent::MouseMove, button);
                send(QEvent::MouseButtonRelease, Qt::NoButton);
            } else if (device == 1) {
                // One to three fingers, moved, then lifted or cancelled.
                const int fingers = 1 + pick(3);
                QTest::QTouchEventSequence press = QTest::touchEvent(&in.rig.view, touch);
                press.press(0, QPoint(pick(400), pick(300)));
                // The sequence would otherwise be sent only when it is destroyed at the end of
                // this branch, after the other fingers and the moves. Those made inside the loops
                // need no such call, because each one ends with its pass.
                press.commit();
                for (int f = 1; f < fingers; ++f) {
                    QTest::QTouchEventSequence more = QTest::touchEvent(&in.rig.view, touch);
                    // The fingers already down are repeated as stationary, so with f = 2 the event
                    // lists 0 and 1 unchanged and 2 as pressed.
                    for (int g = 0; g < f; ++g) more.stationary(g);
                    more.press(f, QPoint(pick(400), pick(300)));
                }
                for (int m = pick(8); m > 0; --m) {
                    QTest::QTouchEventSequence move = QTest::touchEvent(&in.rig.view, touch);
                    for (int f = 0; f < fingers; ++f)
                        move.move(f, QPoint(pick(100000) - 50000, pick(300)));
                }
                if (pick(4) == 0) {
                    QTouchEvent cancel(QEvent::TouchCancel, touch, Qt::NoModifier,
                                       QList<QEventPoint>());
                    QCoreApplication::sendEvent(&in.rig.view, &cancel);
                } else {
                    QTest::QTouchEventSequence lift = QTest::touchEvent(&in.rig.view, touch);
                    for (int f = 0; f < fingers; ++f) lift.release(f, QPoint(pick(400), 10));
                }
            } else if (device == 2) {
                // The pen, with pressures outside 0..1 and the side button now and then.
                auto pressure = [&]() -> double {
                    switch (pick(6)) {
                        case 0:
                            return -1;
                        case 1:
                            return 2.5;
                        case 2:
                            return nan;
                        default:
                            return double(pick(100)) / 100;
                    }
                };
                auto side = [&]() { return pick(3) == 0 ? Qt::RightButton : Qt::NoButton; };
                SendPen(in.rig.view, QEvent::TabletPress, {coordinate(400), coordinate(300)},
                        pressure(), Qt::LeftButton | side(), penTime += 20);
                // Steps of 0 to 39 ms give both moves with a repeated time, which the view drops,
                // and moves late enough to pass.
                for (int m = pick(8); m > 0; --m)
                    SendPen(in.rig.view, QEvent::TabletMove, {coordinate(400), coordinate(300)},
                            pressure(), Qt::LeftButton | side(), penTime += quint64(pick(40)));
                SendPen(in.rig.view, QEvent::TabletRelease, {coordinate(400), coordinate(300)}, 0,
                        side(), penTime += 10);
            } else if (device == 3) {
                const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,
                                        Qt::Key_Down, Qt::Key_A,     Qt::Key_Escape};
                // The bound must match the number of keys in the array above.
                QTest::keyClick(&in.rig.view, keys[pick(6)]);
            } else {
                // A control opened by the owner, or the open one closed.
                if (in.rig.view.GetControl() || pick(2)) {
                    in.rig.view.CloseControl();
                } else if (const Orvi::ObjectList* objects = in.rig.note.page->GetObjectList();
                           objects && objects->GetCount() > 0 &&
                           in.body().pageDoc() == in.rig.note.page) {
                    auto* control = new Orvi::OrviControlStroke(in.rig.note.page);
                    control->SetIsCustomControl(false);
                    // Earlier sequences may have changed the page, so the first object need not be
                    // a stroke. The cast then gives null and the control is opened without an
                    // object.
                    if (auto* stroke = dynamic_cast<Orvi::ObjectStroke*>(objects->Get(0)))
                        control->SetControlObject(stroke);
                    in.rig.view.SetControl(control);
                }
            }
            // While a control is involved, the canvas need not see both ends of a gesture, so
            // downs are matched only if no control was open before or after and none was asked for
            // in between.
            const bool controlInvolved = controlBefore || in.rig.view.GetControl() ||
                                         controls.pressTypes.size() != createdBefore;
            if (!controlInvolved) {
                std::string events;
                for (size_t i = from; i < in.pre.seen.size(); ++i)
                    events += std::to_string(in.pre.seen[i].action) + "/" +
                              std::to_string(in.pre.seen[i].kind) + "/" +
                              std::to_string(in.pre.seen[i].toolType) + " ";
                ASSERT_TRUE(EveryDownEnds(in.pre.seen, from))
                    << "sequence " << sequence << " device " << device << ": " << events;
            }
            // These two hold after every sequence, control or not, since a touch or swipe left
            // running would spoil the next one.
            ASSERT_FALSE(in.body().IsTouchDown());
            ASSERT_FALSE(in.body().swipe().IsRunning());
            // The mouse works after every sequence.
            in.rig.view.CloseControl();
            in.rig.view.SetControl(nullptr);
            // The sequence may have used the pen a moment ago, and the click below would then be
            // ignored for half a second.
            in.body().ForgetPenTime();
            const int mouseAction = in.rig.view.GetToolTypeAction(3);
            // A random action could add events of its own, as selection adds a move to the press.
            // Stroke gives a plain down and up, and the random action is put back afterwards so
            // the mix goes on.
            in.rig.view.SetToolTypeAction(3, Canvas::ACTION_STROKE);
            const size_t before = in.pre.seen.size();
            QTest::mouseClick(&in.rig.view, Qt::LeftButton, {}, QPoint(5, 5));
            // At least two, because the listener may hear more than the click's own pair; the
            // first new event must be the down and the last the up.
            ASSERT_GE(in.pre.seen.size(), before + 2) << "sequence " << sequence;
            EXPECT_EQ(in.pre.seen[before].action, kSeenDown);
            EXPECT_EQ(in.pre.seen.back().action, kSeenUp);
            in.rig.view.SetToolTypeAction(3, mouseAction);
            // Lets timers and queued events run now and then, ten times per seed, so delayed work
            // also meets the random state.
            if (sequence % 25 == 0) QCoreApplication::processEvents();
        }
        // The hooks use locals declared after the rig, which are gone by the time the view is
        // destroyed. A control closed during that destruction would call into them, so the
        // listener is taken off first.
        in.rig.view.SetControlEventListener(nullptr);
    }
}

}  // namespace
