#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "OrviGestureDetector/GestureDetectorCore.h"
#include "kavel_test/MotionEvents.h"
#include "orvi/MotionEvent.h"

namespace {

using Orvi::GestureDetectorCore;
using Orvi::MotionEvent;

using kavel_test::kCancel;
using kavel_test::kDown;
using kavel_test::kMove;
using kavel_test::kUp;

// A long-press timer the test fires by hand. Ids count up from 1, as a window's timers do.
class GestureManualTimer : public GestureDetectorCore::Timer {
public:
    unsigned int Start(int milliseconds) override {
        lastMilliseconds = milliseconds;
        running = true;
        ++starts;
        return id = nextId++;
    }
    void Stop() override { running = false; }

    int lastMilliseconds = 0;
    bool running = false;
    int starts = 0;
    unsigned int id = 0;
    unsigned int nextId = 1;
};

// What the listeners were told, with copies of the events' positions and times (the events
// themselves are valid during the call only).
class GestureRecorder : public GestureDetectorCore::OnGestureListener,
                        public GestureDetectorCore::OnDoubleTapListener {
public:
    struct Seen {
        float x = 0, y = 0;
        int64_t time = 0;
        bool null = true;
    };
    struct Scroll {
        Seen down;
        float x = 0, y = 0;
        float distanceX = 0, distanceY = 0;
    };

    static Seen Of(const MotionEvent* e) {
        if (!e) return {};
        return {e->GetX(), e->GetY(), e->GetEventTime(), false};
    }

    bool OnSingleTapUp(MotionEvent* up) override {
        taps.push_back(Of(up));
        return true;  // dropped by the detector
    }
    bool OnScroll(MotionEvent* down, MotionEvent* now, float dx, float dy) override {
        scrolls.push_back({Of(down), now->GetX(), now->GetY(), dx, dy});
        return scrollResult;
    }
    void OnLongPress(MotionEvent* down) override { longPresses.push_back(Of(down)); }
    bool OnDoubleTap(MotionEvent* firstDown) override {
        doubleTaps.push_back(Of(firstDown));
        return doubleTapResult;
    }

    std::vector<Seen> taps, longPresses, doubleTaps;
    std::vector<Scroll> scrolls;
    bool scrollResult = false;
    bool doubleTapResult = true;
};

// An event whose recorded sample carries the given time.
std::unique_ptr<MotionEvent> GestureEvent(int action, float x, float y, int64_t time) {
    return kavel_test::TimedEvent(action, x, y, time, 0.5f);
}

class GestureDetectorTest : public ::testing::Test {
protected:
    GestureDetectorTest() : detector(&timer, &recorder) {}

    bool Feed(int action, float x, float y, int64_t time = 0) {
        auto e = GestureEvent(action, x, y, time);
        return detector.OnTouchEvent(e.get());
    }
    void Tap(float x, float y, int64_t downTime, int64_t upTime) {
        Feed(kDown, x, y, downTime);
        Feed(kUp, x, y, upTime);
    }
    void FireTimer() { detector.OnTimer(timer.id); }

    GestureManualTimer timer;
    GestureRecorder recorder;
    GestureDetectorCore detector;
};

TEST_F(GestureDetectorTest, TapIsReportedOnceWithoutScroll) {
    Feed(kDown, 100, 100, 1000);
    EXPECT_TRUE(timer.running);
    EXPECT_EQ(timer.lastMilliseconds, 680);
    Feed(kMove, 102, 101, 1050);  // within the tap slop
    Feed(kUp, 102, 101, 1100);
    ASSERT_EQ(recorder.taps.size(), 1u);
    EXPECT_EQ(recorder.taps[0].time, 1100);
    EXPECT_TRUE(recorder.scrolls.empty());
    EXPECT_TRUE(recorder.longPresses.empty());
    EXPECT_FALSE(timer.running);
}

TEST_F(GestureDetectorTest, LongPressSwallowsMovesAndTheTap) {
    Feed(kDown, 40, 50, 5000);
    FireTimer();
    ASSERT_EQ(recorder.longPresses.size(), 1u);
    EXPECT_FALSE(recorder.longPresses[0].null);
    EXPECT_EQ(recorder.longPresses[0].x, 40);
    EXPECT_EQ(recorder.longPresses[0].y, 50);
    EXPECT_EQ(recorder.longPresses[0].time, 5000);
    EXPECT_FALSE(timer.running);

    recorder.scrollResult = true;
    EXPECT_FALSE(Feed(kMove, 140, 150, 5800));
    EXPECT_TRUE(recorder.scrolls.empty());
    Feed(kUp, 140, 150, 5900);
    EXPECT_TRUE(recorder.taps.empty());

    // The next gesture starts afresh.
    Tap(10, 10, 6000, 6050);
    EXPECT_EQ(recorder.taps.size(), 1u);
}

TEST_F(GestureDetectorTest, TimerNoticesOfOtherIdsAreIgnored) {
    Feed(kDown, 0, 0, 0);
    detector.OnTimer(timer.id + 1);
    detector.OnTimer(0);
    EXPECT_TRUE(recorder.longPresses.empty());
    Feed(kUp, 0, 0, 10);
    detector.OnTimer(timer.id);  // no longer pending
    EXPECT_TRUE(recorder.longPresses.empty());
    EXPECT_EQ(recorder.taps.size(), 1u);
}

TEST_F(GestureDetectorTest, LongPressDisabledStartsNoTimer) {
    detector.SetLongPressEnabled(false);
    Feed(kDown, 0, 0, 0);
    EXPECT_EQ(timer.starts, 0);
    FireTimer();
    EXPECT_TRUE(recorder.longPresses.empty());
}

TEST_F(GestureDetectorTest, TapSlopDecidesWhenScrollingStarts) {
    const struct {
        float dx, dy;
        bool scrolls;
    } cases[] = {
        {4, 2, false},        // 20: still a tap
        {5, 0, true},         // 25
        {4.9f, 2.9f, false},  // truncated to (4, 2)
        {-5, 0, true},       {0, -4.99f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        GestureManualTimer t;
        GestureRecorder r;
        GestureDetectorCore d(&t, &r);
        auto down = GestureEvent(kDown, 200, 300, 0);
        d.OnTouchEvent(down.get());
        auto move = GestureEvent(kMove, 200 + c.dx, 300 + c.dy, 10);
        d.OnTouchEvent(move.get());
        ASSERT_EQ(r.scrolls.size(), c.scrolls ? 1u : 0u);
        EXPECT_EQ(t.running, !c.scrolls);
        if (c.scrolls) {
            // Measured from the down point.
            EXPECT_FLOAT_EQ(r.scrolls[0].distanceX, -c.dx);
            EXPECT_FLOAT_EQ(r.scrolls[0].distanceY, -c.dy);
            EXPECT_EQ(r.scrolls[0].down.x, 200);
            auto up = GestureEvent(kUp, 200 + c.dx, 300 + c.dy, 20);
            d.OnTouchEvent(up.get());
            EXPECT_TRUE(r.taps.empty());
        }
    }
}

TEST_F(GestureDetectorTest, ScrollReportsWholePixelsFromTheLastReportedPoint) {
    Feed(kDown, 0, 0, 0);
    Feed(kMove, 10, 0, 10);
    ASSERT_EQ(recorder.scrolls.size(), 1u);
    Feed(kMove, 10.6f, 0.6f, 20);  // (0.6, 0.6) from the last report
    EXPECT_EQ(recorder.scrolls.size(), 1u);
    Feed(kMove, 11.1f, 0.6f, 30);  // a further 0.5 on x: 1.1 from the last report
    ASSERT_EQ(recorder.scrolls.size(), 2u);
    EXPECT_NEAR(recorder.scrolls[1].distanceX, -1.1f, 1e-5);
    EXPECT_NEAR(recorder.scrolls[1].distanceY, -0.6f, 1e-5);
}

TEST_F(GestureDetectorTest, ResultIsTheOrOfScrollAndDoubleTap) {
    recorder.scrollResult = true;
    EXPECT_FALSE(Feed(kDown, 0, 0, 0));
    EXPECT_FALSE(Feed(kMove, 1, 1, 5));
    EXPECT_TRUE(Feed(kMove, 30, 0, 10));
    recorder.scrollResult = false;
    EXPECT_FALSE(Feed(kMove, 60, 0, 20));
    EXPECT_FALSE(Feed(kUp, 60, 0, 30));
    // A tap's own answer does not count.
    EXPECT_FALSE(Feed(kDown, 0, 0, 100));
    EXPECT_FALSE(Feed(kUp, 0, 0, 110));
    EXPECT_EQ(recorder.taps.size(), 1u);
}

class GestureDoubleTapTest : public GestureDetectorTest {
protected:
    GestureDoubleTapTest() {
        detector.SetDoubleTapEnabled(true);
        detector.SetOnDoubleTapListener(&recorder);
    }
};

TEST_F(GestureDoubleTapTest, TimeBetweenFirstUpAndSecondDown) {
    const struct {
        int64_t up, secondDown;
        bool doubleTap;
    } cases[] = {
        {1100, 1500, true},
        {1100, 1501, false},
        {1100, 1100, true},
        {1100, 1099, false},  // the second down before the first up
        // The tick is 32 bits: these cross 2^31 and 2^32.
        {2147483600LL, 2147483600LL + 300, true},
        {2147483600LL, 2147483600LL + 401, false},
        {-100, 200, true},
        {4294967200LL, 4294967200LL + 300, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.up << " -> " << c.secondDown);
        GestureManualTimer t;
        GestureRecorder r;
        GestureDetectorCore d(&t, &r);
        d.SetDoubleTapEnabled(true);
        d.SetOnDoubleTapListener(&r);
        auto down1 = GestureEvent(kDown, 50, 50, c.up - 100);
        auto up1 = GestureEvent(kUp, 50, 50, c.up);
        auto down2 = GestureEvent(kDown, 52, 48, c.secondDown);
        d.OnTouchEvent(down1.get());
        d.OnTouchEvent(up1.get());
        EXPECT_EQ(d.OnTouchEvent(down2.get()), c.doubleTap);
        ASSERT_EQ(r.doubleTaps.size(), c.doubleTap ? 1u : 0u);
        if (c.doubleTap) {
            // The first tap's down, with its own time.
            EXPECT_EQ(r.doubleTaps[0].x, 50);
            EXPECT_EQ(static_cast<int32_t>(r.doubleTaps[0].time), static_cast<int32_t>(c.up - 100));
        }
    }
}

TEST_F(GestureDoubleTapTest, DistanceBetweenTheDownsUnder100Pixels) {
    const struct {
        float x, y;
        bool doubleTap;
    } cases[] = {
        {99, 0, true}, {100, 0, false}, {70, 70, true}, {71, 71, false}, {99.9f, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        GestureManualTimer t;
        GestureRecorder r;
        GestureDetectorCore d(&t, &r);
        d.SetDoubleTapEnabled(true);
        d.SetOnDoubleTapListener(&r);
        auto down1 = GestureEvent(kDown, 500, 500, 0);
        auto up1 = GestureEvent(kUp, 500, 500, 50);
        auto down2 = GestureEvent(kDown, 500 + c.x, 500 + c.y, 100);
        d.OnTouchEvent(down1.get());
        d.OnTouchEvent(up1.get());
        d.OnTouchEvent(down2.get());
        EXPECT_EQ(r.doubleTaps.size(), c.doubleTap ? 1u : 0u);
    }
}

TEST_F(GestureDoubleTapTest, AFirstJumpBeyondEightPixelsForbidsIt) {
    // (6, 6): 72 > 64.
    Feed(kDown, 100, 100, 0);
    Feed(kMove, 106, 106, 10);
    Feed(kUp, 106, 106, 20);
    Feed(kDown, 100, 100, 100);
    EXPECT_TRUE(recorder.doubleTaps.empty());
}

TEST_F(GestureDoubleTapTest, LeavingTheTapSlopGentlyKeepsIt) {
    // (5, 0) leaves the tap slop; later moves are no longer judged against it.
    Feed(kDown, 100, 100, 0);
    Feed(kMove, 105, 100, 10);
    Feed(kMove, 400, 100, 20);
    Feed(kUp, 400, 100, 30);
    Feed(kDown, 100, 100, 100);
    EXPECT_EQ(recorder.doubleTaps.size(), 1u);
}

TEST_F(GestureDoubleTapTest, DisabledOrWithoutListenerTheSecondDownIsOrdinary) {
    detector.SetDoubleTapEnabled(false);
    EXPECT_FALSE(detector.IsDoubleTapEnabled());
    Tap(10, 10, 0, 50);
    Tap(10, 10, 100, 150);
    EXPECT_TRUE(recorder.doubleTaps.empty());
    EXPECT_EQ(recorder.taps.size(), 2u);

    detector.SetDoubleTapEnabled(true);
    detector.SetOnDoubleTapListener(nullptr);
    Tap(10, 10, 200, 250);
    EXPECT_TRUE(recorder.doubleTaps.empty());
    EXPECT_EQ(recorder.taps.size(), 3u);
}

TEST_F(GestureDoubleTapTest, CancelClearsTapLongPressAndDoubleTap) {
    Feed(kDown, 10, 10, 0);
    Feed(kCancel, 10, 10, 20);
    EXPECT_FALSE(timer.running);
    Feed(kUp, 10, 10, 30);
    EXPECT_TRUE(recorder.taps.empty());
    Feed(kDown, 10, 10, 60);
    EXPECT_TRUE(recorder.doubleTaps.empty());  // the cancelled gesture was no first tap

    // A cancel after a long press: the next gesture taps normally.
    FireTimer();
    Feed(kCancel, 10, 10, 800);
    Tap(10, 10, 900, 950);
    EXPECT_EQ(recorder.taps.size(), 1u);
}

TEST_F(GestureDetectorTest, CopiesOfObtainedEventsHaveTimeZero) {
    // Obtain records no sample, so the event reads time 0 and so does the detector's copy.
    MotionEvent* down = MotionEvent::Obtain(kDown, 30, 40, 1, 12345, 12345);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->GetEventTime(), 0);
    detector.OnTouchEvent(down);
    MotionEvent::Release(down);
    FireTimer();
    ASSERT_EQ(recorder.longPresses.size(), 1u);
    EXPECT_EQ(recorder.longPresses[0].time, 0);
    EXPECT_EQ(recorder.longPresses[0].x, 30);
}

TEST_F(GestureDetectorTest, PositionsItCannotMeasureAreIgnored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float bad[] = {nan, inf, -inf, 1e12f, -1e12f, 2147483648.0f};
    for (float v : bad) {
        SCOPED_TRACE(v);
        EXPECT_FALSE(Feed(kDown, v, 0, 0));
        EXPECT_FALSE(Feed(kDown, 0, v, 0));
    }
    EXPECT_EQ(timer.starts, 0);

    Feed(kDown, 10, 10, 0);
    recorder.scrollResult = true;
    for (float v : bad) EXPECT_FALSE(Feed(kMove, v, v, 5));
    EXPECT_TRUE(recorder.scrolls.empty());
    Feed(kUp, 10, 10, 10);
    EXPECT_EQ(recorder.taps.size(), 1u);
}

TEST_F(GestureDetectorTest, MovesWithoutADownScrollWithoutDownEvent) {
    Feed(kMove, 50, 0, 0);
    ASSERT_EQ(recorder.scrolls.size(), 1u);
    EXPECT_TRUE(recorder.scrolls[0].down.null);
}

TEST(GestureDetectorCore, DestructionStopsThePendingTimer) {
    GestureManualTimer t;
    GestureRecorder r;
    {
        GestureDetectorCore d(&t, &r);
        auto down = GestureEvent(kDown, 1, 1, 0);
        d.OnTouchEvent(down.get());
        EXPECT_TRUE(t.running);
    }
    EXPECT_FALSE(t.running);
}

// Seeded streams of every kind of event, positions and times included: the detector neither
// crashes nor reports anything that a listener cannot take.
TEST(GestureDetectorCore, SeededStreamsOfBadInput) {
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              1e12f,
                              -1e12f,
                              2147483520.0f,
                              -2147483648.0f,
                              0.0f};
    const int64_t times[] = {0, -1, 2147483647LL, 2147483648LL, 4294967295LL, -2147483648LL};
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        GestureManualTimer t;
        GestureRecorder r;
        GestureDetectorCore d(&t, &r);
        d.SetDoubleTapEnabled(seed % 2 == 0);
        d.SetOnDoubleTapListener(seed % 3 == 0 ? nullptr : &r);
        d.SetLongPressEnabled(seed % 5 != 0);
        for (int i = 0; i < 400; ++i) {
            const int action = static_cast<int>(rng() % 7) | (rng() % 4 == 0 ? 0x100 : 0);
            auto pick = [&]() -> float {
                return rng() % 4 == 0 ? specials[rng() % 8]
                                      : static_cast<float>(static_cast<int>(rng() % 4000) - 2000);
            };
            const float x = pick(), y = pick();
            const int64_t time = rng() % 3 == 0 ? times[rng() % 6] : static_cast<int64_t>(rng());
            if (rng() % 10 == 0) {
                d.OnTouchEvent(nullptr);
            } else if (rng() % 9 == 0) {
                MotionEvent empty;  // no body: reads zeros
                d.OnTouchEvent(&empty);
            } else {
                auto e = GestureEvent(action, x, y, time);
                d.OnTouchEvent(e.get());
            }
            if (rng() % 15 == 0) d.OnTimer(t.id);
        }
        for (const auto& s : r.scrolls) {
            EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
        }
    }
}

}  // namespace
