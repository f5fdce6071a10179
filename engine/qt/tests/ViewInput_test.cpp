/*
 * Pins the rules that turn raw mouse, touch and pen input into the steps a view acts on. Samples,
 * pixel rounding and pen button masks are checked as plain calls with values in and out. The touch
 * tracker, swipe, move throttle and pen tail keep state between calls, so their tests are
 * sequences in which each expectation depends on the calls before it. Only the touch tracker is
 * driven through real Qt delivery, by a small window that stores each classification. The tracker
 * is told from outside whether a swipe runs, so the test sets that flag by hand.
 */
#include "ViewInput/ViewInput.h"

#include <gtest/gtest.h>

#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>
#include <QTouchEvent>
#include <QWidget>
#include <cmath>
#include <limits>
#include <vector>

#include "orvi/MotionEvent.h"

namespace {

using namespace Orvi::ViewInput;

TEST(ViewInputTest, SamplesCarryTheToolSourceAndPressureOfTheirDevice) {
    const Sample mouse = MouseSample(kActionDown, {3.5, 4});
    EXPECT_EQ(mouse.toolType, 3);
    EXPECT_EQ(mouse.source, 0x2002);
    EXPECT_FLOAT_EQ(mouse.pressure, 1.0f);
    const Sample finger = FingerSample(kActionUp, {1, 2});
    EXPECT_EQ(finger.toolType, 1);
    EXPECT_EQ(finger.source, 0x1002);
    const Sample pen = PenSample(kActionMove, {7, 8}, 0.25f);
    EXPECT_EQ(pen.toolType, 2);
    EXPECT_EQ(pen.source, 0x6002);
    EXPECT_FLOAT_EQ(pen.pressure, 0.25f);
    Orvi::MotionEvent event;
    ASSERT_TRUE(event.Construct());
    pen.FillInto(&event);
    EXPECT_EQ(event.GetAction(), kActionMove);
    EXPECT_FLOAT_EQ(event.GetX(), 7);
    EXPECT_FLOAT_EQ(event.GetPressure(0), 0.25f);
    EXPECT_EQ(event.GetSource(), 0x6002);
    // A null event must be accepted without a crash; there is nothing else to check here.
    pen.FillInto(nullptr);
}

// Fractions are cut toward zero, so 12.9 gives 12 and -12.9 gives -12, not -13. A value that is
// not a number gives 0, and anything larger is held at 2^30 either way. The bound matters because
// casting a float such as -3e9, which no 32-bit int can hold, is undefined behaviour.
TEST(ViewInputTest, WholePixelsOfAnyValueStayInRange) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        int expected;
    } cases[] = {{0, 0},         {12.9f, 12},        {-12.9f, -12},    {std::nanf(""), 0},
                 {inf, 1 << 30}, {-inf, -(1 << 30)}, {1e30f, 1 << 30}, {-3e9f, -(1 << 30)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(WholePixel(c.value), c.expected);
    }
}

// A window that classifies the touch events Qt delivers to it.
class TouchClassifyingWindow : public QWidget {
public:
    TouchClassifyingWindow() {
        // Without this attribute Qt does not deliver touch events to a widget as such, and inputs
        // would stay empty.
        setAttribute(Qt::WA_AcceptTouchEvents);
        resize(200, 200);
    }
    TouchTracker tracker;
    // Passed into every Classify call; the test changes it between events to play the part of the
    // swipe's owner.
    bool swipeRunning = false;
    std::vector<TouchInput> inputs;

protected:
    bool event(QEvent* e) override {
        switch (e->type()) {
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TouchCancel:
                inputs.push_back(tracker.Classify(*static_cast<QTouchEvent*>(e), swipeRunning));
                // An accepted begin makes this window the receiver of the updates and the end that
                // follow it.
                e->accept();
                return true;
            default:
                return QWidget::event(e);
        }
    }
};

TEST(ViewInputTest, OneContactIsAFingerAndOnlyThePrimaryDrivesASwipe) {
    // A device of the test's own, deleted with its window: QTest remembers the points of a
    // device across windows, so one kept for the whole run starts a second run mid-sequence.
    TouchClassifyingWindow window;
    QPointingDevice* device = QTest::createTouchDevice();
    device->setParent(&window);
    window.show();
    struct Expected {
        TouchStep step;
        QPointF position;
        int count;
    };
    // Looks at the newest input only. The QTest touch sequence is a temporary that sends its event
    // when destroyed at the end of its statement, so the input is already stored when check runs.
    // A step of None promises no position, so none is compared.
    auto check = [&](const char* name, const Expected& e) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(window.inputs.empty());
        const TouchInput input = window.inputs.back();
        EXPECT_EQ(input.step, e.step);
        EXPECT_EQ(input.pointCount, e.count);
        if (e.step != TouchStep::None) {
            EXPECT_EQ(input.position, e.position);
        }
    };
    QTest::touchEvent(&window, device).press(7, QPoint(10, 20));
    check("press", {TouchStep::Down, {10, 20}, 1});
    QTest::touchEvent(&window, device).move(7, QPoint(11, 21));
    check("move", {TouchStep::Move, {11, 21}, 1});
    // A second finger yields a swipe move even before swipeRunning is set, placed at the primary's
    // last point (11, 21) and not at the new contact.
    QTest::touchEvent(&window, device).stationary(7).press(9, QPoint(50, 50));
    check("second finger", {TouchStep::SwipeMove, {11, 21}, 2});
    window.swipeRunning = true;
    // Contact 9 is listed before contact 7, yet the position is that of 7: the primary is followed
    // by its id, not by its place in the event.
    QTest::touchEvent(&window, device).move(9, QPoint(60, 50)).move(7, QPoint(15, 22));
    check("both move", {TouchStep::SwipeMove, {15, 22}, 2});
    QTest::touchEvent(&window, device).move(9, QPoint(61, 50)).stationary(7);
    check("the secondary moves", {TouchStep::SwipeMove, {15, 22}, 2});
    // The count is still 2 because the event that reports a lift includes the lifted point.
    QTest::touchEvent(&window, device).release(7, QPoint(16, 22)).move(9, QPoint(61, 50));
    check("primary lifts", {TouchStep::SwipeEnd, {16, 22}, 2});
    QTest::touchEvent(&window, device).move(9, QPoint(62, 50));
    check("one left during a swipe", {TouchStep::None, {}, 1});
    window.swipeRunning = false;
    // With the swipe flag off, the last contact's lift is an ordinary Up at its own point,
    // although contact 9 was never the primary. It also ends the sequence and resets the primary
    // id to -1.
    QTest::touchEvent(&window, device).release(9, QPoint(62, 50));
    check("last lifts", {TouchStep::Up, {62, 50}, 1});
    EXPECT_TRUE(window.inputs.back().sequenceEnds);
    EXPECT_EQ(window.tracker.PrimaryId(), -1);

    // Two pressed at once: the first is the primary, its press drives nothing; a secondary's
    // lift leaves the primary's hold a swipe move; a cancel ends the sequence.
    QTest::touchEvent(&window, device).press(1, QPoint(1, 1)).press(2, QPoint(5, 5));
    check("both pressed", {TouchStep::None, {}, 2});
    window.swipeRunning = true;
    QTest::touchEvent(&window, device).stationary(1).release(2, QPoint(5, 5));
    check("secondary lifts", {TouchStep::SwipeMove, {1, 1}, 2});
    // Handed straight to the tracker, so a cancel has to work with no points in it.
    const QTouchEvent cancel(QEvent::TouchCancel, device, Qt::NoModifier, QList<QEventPoint>());
    const TouchInput cancelled = window.tracker.Classify(cancel, true);
    EXPECT_EQ(cancelled.step, TouchStep::Cancel);
    EXPECT_TRUE(cancelled.sequenceEnds);
    EXPECT_EQ(window.tracker.PrimaryId(), -1);
}

// Travel is the newest x less the oldest remembered one: 120 - 100 = 20, then 170 - 100 = 70, both
// slow enough to send moves. The direction needs more than 150, so it is still 0 at 180 and
// becomes 1 at 251, where the travel is 151.
TEST(ViewInputTest, ASlowTwoFingerDragSendsADownThenMovesAndFastTravelSendsNothing) {
    TwoFingerSwipe swipe;
    EXPECT_EQ(swipe.Move(100, 100), TwoFingerSwipe::Send::Down);
    EXPECT_TRUE(swipe.IsRunning());
    EXPECT_TRUE(swipe.IsDownSent());
    EXPECT_EQ(swipe.Move(120, 100), TwoFingerSwipe::Send::Move);
    EXPECT_EQ(swipe.Travel(), 20);
    EXPECT_EQ(swipe.Move(170, 100), TwoFingerSwipe::Send::Move);
    EXPECT_EQ(swipe.Travel(), 70);
    // 80 from the oldest remembered x: a swipe, no event.
    EXPECT_EQ(swipe.Move(180, 100), TwoFingerSwipe::Send::Nothing);
    EXPECT_EQ(swipe.Direction(), 0);
    EXPECT_EQ(swipe.Move(251, 100), TwoFingerSwipe::Send::Nothing);
    EXPECT_EQ(swipe.Travel(), 151);
    EXPECT_EQ(swipe.Direction(), 1);
    // End returns the direction and clears the state in one call, which is why a second End gives
    // 0.
    EXPECT_EQ(swipe.End(), 1);
    EXPECT_FALSE(swipe.IsRunning());
    EXPECT_FALSE(swipe.IsDownSent());
    EXPECT_EQ(swipe.HistoryCount(), 0);
    EXPECT_EQ(swipe.End(), 0);
}

// Both limits are strict. From x 300, ending at 455 travels 155 and counts, while 450 travels
// exactly 150 and does not. A vertical drift of 201 before the sideways travel voids the swipe;
// 200 still allows it.
TEST(ViewInputTest, SwipeDirectionsFollowTheTravelUnlessTheFingersDriftedFirst) {
    struct Case {
        const char* name;
        std::vector<QPointF> moves;
        int direction;
    } cases[] = {
        {"right past 150", {{300, 50}, {340, 50}, {380, 50}, {420, 50}, {455, 50}}, 1},
        {"exactly 150", {{300, 50}, {340, 50}, {380, 50}, {420, 50}, {450, 50}}, 0},
        {"left past 150", {{500, 50}, {460, 50}, {420, 50}, {380, 50}, {340, 50}}, -1},
        {"drift of 201 first", {{300, 50}, {300, 251}, {340, 251}, {380, 251}, {455, 251}}, 0},
        {"drift of 200", {{300, 50}, {300, 250}, {340, 250}, {380, 250}, {455, 250}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoFingerSwipe swipe;
        for (const QPointF& p : c.moves) swipe.Move(float(p.x()), float(p.y()));
        EXPECT_EQ(swipe.End(), c.direction);
    }
}

TEST(ViewInputTest, TheSwipeHistoryKeepsNinetyNineStepsAndTakesAnyNumber) {
    TwoFingerSwipe swipe;
    // Slow steps to the right: one pixel each; the oldest kept x is at most 99 steps back.
    for (int i = 0; i < 300; ++i) swipe.Move(float(i), 0);
    EXPECT_EQ(swipe.HistoryCount(), 99);
    // The last x is 299, so a travel of 99 means the oldest x still used is 200, not the starting
    // 0.
    EXPECT_EQ(swipe.Travel(), 99);
    swipe.Reset();
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // Infinities of opposite sign follow each other here, so the travel itself has to stay
    // bounded, not just each position.
    for (float v : {nan, inf, -inf, 1e30f, -1e30f, 0.0f}) swipe.Move(v, v);
    EXPECT_LE(std::abs(swipe.Travel()), 1 << 30);
}

// Bit 1 is the tip and bit 2 the side button. Only 0 to 1 is a Down; pressing both at once (0 to
// 3) gives nothing. Tip contact left after the side button goes (3 to 1) continues as a Move,
// while lifting the tip with the side button still held (3 to 2) is a SideRelease instead of an
// Up.
TEST(ViewInputTest, PenButtonChangesAndTheSideButton) {
    struct Case {
        int previous, current;
        PenStep step;
    } cases[] = {{0, 1, PenStep::Down}, {1, 1, PenStep::Move}, {3, 1, PenStep::Move},
                 {2, 1, PenStep::Move}, {1, 0, PenStep::Up},   {3, 2, PenStep::SideRelease},
                 {0, 0, PenStep::None}, {2, 0, PenStep::None}, {0, 3, PenStep::None},
                 {1, 3, PenStep::None}, {2, 2, PenStep::None}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.previous << " -> " << c.current);
        EXPECT_EQ(PenButtonStep(c.previous, c.current), c.step);
    }
    struct Buttons {
        Qt::MouseButtons buttons;
        int mask;
    } buttons[] = {{Qt::NoButton, 0},
                   {Qt::LeftButton, 1},
                   {Qt::RightButton, 2},
                   {Qt::MiddleButton, 2},
                   {Qt::LeftButton | Qt::RightButton, 3},
                   {Qt::LeftButton | Qt::MiddleButton, 3}};
    for (const Buttons& b : buttons) {
        // The event names no changed button, so the mask can come only from the set of held
        // buttons. Right and middle share bit 2.
        const QTabletEvent event(QEvent::TabletMove, QPointingDevice::primaryPointingDevice(),
                                 QPointF(1, 1), QPointF(1, 1), 0.5, 0, 0, 0, 0, 0, Qt::NoModifier,
                                 Qt::NoButton, b.buttons);
        EXPECT_EQ(PenButtons(event), b.mask);
    }
}

TEST(ViewInputTest, PenMovesAreThinnedByTheTimeTheLastOneTook) {
    PenMoveThrottle throttle;
    throttle.Restart();
    ASSERT_TRUE(throttle.Accepts(1000));
    throttle.Passed(1000, 30);
    // 20 ms after a move that took 30 ms: dropped; 40 ms after: passed.
    EXPECT_FALSE(throttle.Accepts(1020));
    // 35 ms is longer than the 30 ms the move took and is still dropped: the wait is the cost plus
    // a margin.
    EXPECT_FALSE(throttle.Accepts(1035));
    EXPECT_TRUE(throttle.Accepts(1040));
    // Unsigned differences: a stamp wrapping past 2^32 still counts forward.
    throttle.Passed(0xFFFFFFF0u, 0);
    // 0x00000002 - 0xFFFFFFF0 wraps to 18 ms and passes. The next stamp is only 2 ms on and is
    // refused even though the last move cost 0.
    EXPECT_TRUE(throttle.Accepts(0x00000002u));
    EXPECT_FALSE(throttle.Accepts(0xFFFFFFF2u));
}

// The oldest sample goes only if the rest still span the reach and at least three remain. With
// samples 4 apart and a reach of 10, 8 to 20 spans 12 and is kept; dropping 8 would leave 12 to
// 20, a span of 8, which is too short.
TEST(ViewInputTest, APenTailKeepsTheSamplesThatSpanItsReach) {
    const struct {
        const char* name;
        std::vector<QPointF> samples;
        double reach;
        std::vector<QPointF> kept;
    } cases[] = {
        {"one sample draws nothing yet", {{5, 5}}, 10, {{5, 5}}},
        {"three samples are kept however long",
         {{0, 0}, {50, 0}, {100, 0}},
         10,
         {{0, 0}, {50, 0}, {100, 0}}},
        {"older samples go once the newer span the reach",
         {{0, 0}, {4, 0}, {8, 0}, {12, 0}, {16, 0}, {20, 0}},
         10,
         {{8, 0}, {12, 0}, {16, 0}, {20, 0}}},
        {"a slow hand keeps more samples",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}},
         10,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"a sample that is not a number is left out",
         {{0, 0}, {qQNaN(), 1}, {2, 0}},
         10,
         {{0, 0}, {2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PenTail tail;
        tail.Start(c.samples.front());
        // Begins at 1 because Start has already taken the first sample.
        for (size_t i = 1; i < c.samples.size(); ++i) tail.Add(c.samples[i], c.reach);
        EXPECT_EQ(tail.Points(), c.kept);
    }
}

TEST(ViewInputTest, APenTailHoldsAtMostItsLimitAndBoundsItsLine) {
    PenTail tail;
    EXPECT_TRUE(tail.Bounds(4).isEmpty());
    tail.Start({0, 0});
    EXPECT_TRUE(tail.Bounds(4).isEmpty());
    // The whole line is 1 long against a reach of 1000, so only the point limit can trim it. The
    // newest point, 1.0, must survive.
    for (int i = 1; i <= 100; ++i) tail.Add({i * 0.01, 0}, 1000);
    ASSERT_EQ(tail.Points().size(), PenTail::kMaxPoints);
    EXPECT_EQ(tail.Points().back(), QPointF(1.0, 0));
    // Half of a line 4 wide and 2 pixels more on every side.
    tail.Start({10, 20});
    tail.Add({30.5, 25}, 100);
    // The margin is 4 / 2 + 2 = 4. The corner 10, 20 becomes 6, 16, and 30.5, 25 becomes 34.5, 29,
    // with the fraction rounded outward to 35. The left edge of 6 also shows that Start discarded
    // the earlier points near 0.
    EXPECT_EQ(tail.Bounds(4), QRect(QPoint(6, 16), QPoint(35, 29)));
    tail.Clear();
    EXPECT_TRUE(tail.Points().empty());
}

}  // namespace
