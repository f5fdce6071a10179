#include "Note/ZoomScale.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

TEST(ZoomScale, EveryTenPercentStepSurvivesTheRoundTrip) {
    for (int z = 10; z <= 400; z += 10) {
        const int p = ZoomScale::PositionOfPercent(z);
        EXPECT_GE(p, 0) << z;
        EXPECT_LE(p, 360) << z;
        EXPECT_EQ(ZoomScale::PercentOfPosition(p), z) << z;
    }
}

TEST(ZoomScale, EveryPositionOnTheTrackIsAZoomInRange) {
    int previous = 0;
    for (int p = 0; p <= 360; ++p) {
        const int z = ZoomScale::PercentOfPosition(p);
        EXPECT_GE(z, 10) << p;
        EXPECT_LE(z, 400) << p;
        EXPECT_GE(z, previous) << p;
        previous = z;
    }
    EXPECT_EQ(ZoomScale::PercentOfPosition(0), 10);
    EXPECT_EQ(ZoomScale::PercentOfPosition(181), 100);
    EXPECT_EQ(ZoomScale::PercentOfPosition(360), 400);
}

TEST(ZoomScale, StepsInAndOut) {
    struct Case {
        int percent;
        bool in;
        bool moves;
        int expected;
    };
    const Case cases[] = {
        {137, true, true, 140},  {137, false, true, 120}, {100, true, true, 110},
        {100, false, true, 90},  {90, false, true, 80},   {20, false, true, 10},
        {10, false, false, 10},  {10, true, true, 20},    {390, true, true, 400},
        {400, true, false, 400}, {400, false, true, 390}, {110, false, true, 100},
    };
    for (const Case& c : cases) {
        const int p = ZoomScale::PositionOfPercent(c.percent);
        int next = p;
        const bool moved = c.in ? ZoomScale::StepIn(p, &next) : ZoomScale::StepOut(p, &next);
        EXPECT_EQ(moved, c.moves) << c.percent << (c.in ? " in" : " out");
        EXPECT_EQ(ZoomScale::PercentOfPosition(next), c.expected)
            << c.percent << (c.in ? " in" : " out");
    }
}

TEST(ZoomScale, PositionsOffTheTrack) {
    struct Case {
        int position;
        int percent;
        bool in;
        int inTo;
        bool out;
    };
    const Case cases[] = {
        {-20, 0, true, 0, false},
        {361, 400, false, 0, false},
        {INT_MAX, INT_MAX, false, 0, false},
        {INT_MIN, INT_MIN / 2 + 10, true, INT_MIN / 20 * 20 + 20, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZoomScale::PercentOfPosition(c.position), c.percent) << c.position;
        int next = 12345;
        EXPECT_EQ(ZoomScale::StepIn(c.position, &next), c.in) << c.position;
        if (c.in) {
            EXPECT_EQ(next, c.inTo) << c.position;
        }
        EXPECT_EQ(ZoomScale::StepOut(c.position, &next), c.out) << c.position;
    }
    EXPECT_EQ(ZoomScale::PositionOfPercent(0), ZoomScale::kNoZoomPosition);
    EXPECT_EQ(ZoomScale::PositionOfPercent(INT_MIN), INT_MIN);
    EXPECT_EQ(ZoomScale::PositionOfPercent(INT_MAX), INT_MAX / 10 * 6 + 120);
}

TEST(ZoomScale, PercentOfACanvasRatio) {
    struct Case {
        double ratio;
        bool shown;
        int percent;
    };
    const Case cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), false, 0},
        {std::numeric_limits<double>::infinity(), false, 0},
        {0.0, false, 0},
        {-1.0, false, 0},
        {1e9, true, INT_MAX},
        {0.001, true, 0},
        {0.125, true, 13},
        {1.37, true, 137},
        {1.0, true, 100},
    };
    for (const Case& c : cases) {
        int percent = -7;
        EXPECT_EQ(ZoomScale::PercentOfRatio(c.ratio, &percent), c.shown) << c.ratio;
        if (c.shown) {
            EXPECT_EQ(percent, c.percent) << c.ratio;
        }
    }
}

}  // namespace
