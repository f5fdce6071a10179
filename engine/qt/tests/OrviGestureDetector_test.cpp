/*
 * Feeds a gesture detector hand-stamped events and counts what its listener hears. Taps and double
 * taps are decided while OnTouchEvent runs, from the times written into the events. The long press
 * comes later through Qt's event loop, so those tests wait in real time. Both kinds of callback go
 * to the same listener object, whose counters are the result. The remaining tests take away the
 * detector or its window before the long press is due and expect silence.
 */
#include "orvi/OrviGestureDetector.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <memory>

#include "kavel_test/MotionEvents.h"
#include "orvi/MotionEvent.h"

namespace {

using Orvi::MotionEvent;
using Orvi::OrviGestureDetector;

// Plays both listener roles, so a test can pass the same pointer to the constructor and to
// SetOnDoubleTapListener.
class GestureWindowListener : public OrviGestureDetector::OnGestureListener,
                              public OrviGestureDetector::OnDoubleTapListener {
public:
    bool OnSingleTapUp(MotionEvent*) override {
        ++taps;
        return false;
    }
    bool OnScroll(MotionEvent*, MotionEvent*, float, float) override {
        ++scrolls;
        return true;
    }
    void OnLongPress(MotionEvent* down) override {
        ++longPresses;
        // Reads the time since clock.start(), so a test that expects a long press must start the
        // clock before it sends the down.
        longPressAfter = clock.elapsed();
        downX = down ? down->GetX() : -1;
    }
    bool OnDoubleTap(MotionEvent*) override {
        ++doubleTaps;
        return true;
    }

    int taps = 0, scrolls = 0, longPresses = 0, doubleTaps = 0;
    qint64 longPressAfter = -1;
    float downX = 0;
    QElapsedTimer clock;
};

// The tests use action 0 for down, 1 for up and 2 for move; time is the event's own stamp, not the
// wall clock.
std::unique_ptr<MotionEvent> WindowGestureEvent(int action, float x, float y, int64_t time) {
    return kavel_test::TimedEvent(action, x, y, time, 1.0f);
}

TEST(OrviGestureDetectorTest, LongPressFiresAfter680Milliseconds) {
    QWidget window;
    GestureWindowListener listener;
    OrviGestureDetector detector(&window, &listener);
    EXPECT_TRUE(detector.IsLongPressEnabled());
    EXPECT_FALSE(detector.IsDoubleTabEnable());
    auto down = WindowGestureEvent(0, 25, 30, 100);
    listener.clock.start();
    detector.OnTouchEvent(down.get());
    // Runs the event loop so that the timer can fire, and returns at the first long press; 5000 ms
    // is only the limit for giving up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return listener.longPresses > 0; }, 5000));
    EXPECT_EQ(listener.longPresses, 1);
    EXPECT_GE(listener.longPressAfter, 680);
    EXPECT_EQ(listener.downX, 25);
    // Moves after it are swallowed; the up is no tap.
    auto move = WindowGestureEvent(2, 225, 30, 900);
    EXPECT_FALSE(detector.OnTouchEvent(move.get()));
    auto up = WindowGestureEvent(1, 225, 30, 950);
    detector.OnTouchEvent(up.get());
    EXPECT_EQ(listener.scrolls, 0);
    EXPECT_EQ(listener.taps, 0);
}

TEST(OrviGestureDetectorTest, ADetectorDeletedWhilePendingIsNeverCalledBack) {
    QWidget window;
    GestureWindowListener listener;
    auto detector = std::make_unique<OrviGestureDetector>(&window, &listener);
    auto down = WindowGestureEvent(0, 1, 1, 0);
    detector->OnTouchEvent(down.get());
    detector.reset();
    // 900 ms is well past the 680 ms delay, so a timer that outlived the detector would have fired
    // by now.
    QTest::qWait(900);
    EXPECT_EQ(listener.longPresses, 0);
}

TEST(OrviGestureDetectorTest, TapsAndDoubleTapsThroughTheWindowClass) {
    QWidget window;
    GestureWindowListener listener;
    OrviGestureDetector detector(&window, &listener);
    detector.SetDoubleTabEnable(true);
    detector.SetOnDoubleTapListener(&listener);
    EXPECT_TRUE(detector.IsDoubleTabEnable());
    auto down1 = WindowGestureEvent(0, 10, 10, 1000);
    auto up1 = WindowGestureEvent(1, 10, 10, 1050);
    // Comes 250 ms after the first up (1300 - 1050) and 2 pixels beside it, near enough in both to
    // make a pair.
    auto down2 = WindowGestureEvent(0, 12, 10, 1300);
    EXPECT_FALSE(detector.OnTouchEvent(down1.get()));
    detector.OnTouchEvent(up1.get());
    EXPECT_EQ(listener.taps, 1);
    EXPECT_TRUE(detector.OnTouchEvent(down2.get()));
    EXPECT_EQ(listener.doubleTaps, 1);
    // Timer notices of other timers are ignored.
    detector.OnTimer(0);
    detector.OnTimer(123456);
    EXPECT_EQ(listener.longPresses, 0);
    EXPECT_FALSE(detector.OnTouchEvent(nullptr));
}

TEST(OrviGestureDetectorTest, WithoutItsWindowEventsAreIgnored) {
    GestureWindowListener listener;
    OrviGestureDetector orphan(nullptr, &listener);
    auto down = WindowGestureEvent(0, 1, 1, 0);
    auto up = WindowGestureEvent(1, 1, 1, 10);
    EXPECT_FALSE(orphan.OnTouchEvent(down.get()));
    orphan.OnTouchEvent(up.get());
    orphan.OnTimer(1);
    EXPECT_EQ(listener.taps, 0);

    // A window deleted later: the same, and a pending long press is not reported.
    auto window = std::make_unique<QWidget>();
    OrviGestureDetector detector(window.get(), &listener);
    detector.OnTouchEvent(down.get());
    window.reset();
    detector.OnTouchEvent(up.get());
    EXPECT_EQ(listener.taps, 0);
    QTest::qWait(800);
    EXPECT_EQ(listener.longPresses, 0);
}

}  // namespace
