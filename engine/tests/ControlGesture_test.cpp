#include "OrviControlBase/ControlGesture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

namespace G = Orvi::ControlGesture;
using Orvi::PointF;
using Orvi::RectF;

constexpr float kGestureNaN = std::numeric_limits<float>::quiet_NaN();

void ExpectGestureRect(RectF expected, RectF actual, float tolerance = 0.001f) {
    EXPECT_NEAR(expected.left, actual.left, tolerance);
    EXPECT_NEAR(expected.top, actual.top, tolerance);
    EXPECT_NEAR(expected.right, actual.right, tolerance);
    EXPECT_NEAR(expected.bottom, actual.bottom, tolerance);
}

TEST(ControlGesture, WholePixelsAreCheckedTruncations) {
    int v = 7;
    EXPECT_TRUE(G::ToWholePixel(-2.7, &v));
    EXPECT_EQ(-2, v);
    EXPECT_TRUE(G::ToWholePixel(2147483647.0, &v));
    EXPECT_EQ(2147483647, v);
    v = 7;
    EXPECT_FALSE(G::ToWholePixel(3e9, &v));
    EXPECT_FALSE(G::ToWholePixel(-3e9, &v));
    EXPECT_FALSE(G::ToWholePixel(kGestureNaN, &v));
    EXPECT_FALSE(G::ToWholePixel(std::numeric_limits<double>::infinity(), &v));
    EXPECT_EQ(7, v);
}

TEST(ControlGesture, AnglesNormaliseIntoTheOpenRange) {
    const struct {
        double in;
        float out;
    } cases[] = {{360, 0},         {-370, -10},
                 {725, 5},         {-360, 0},
                 {359.5, 359.5f},  {-0.5, -0.5f},
                 {kGestureNaN, 0}, {std::numeric_limits<double>::infinity(), 0}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(c.out, G::NormaliseAngle(c.in)) << c.in;
    // A huge angle ends (the subtracting loop would not) and lands in range.
    const float huge = G::NormaliseAngle(1e30);
    EXPECT_GT(huge, -360);
    EXPECT_LT(huge, 360);
}

TEST(ControlGesture, TurningTruncatesFirstAndRefusesWhatCannotConvert) {
    PointF out{1, 1};
    ASSERT_TRUE(G::TurnPoint({10.9f, 0.7f}, {0, 0}, 90, &out));
    EXPECT_NEAR(0, out.x, 1e-4);
    EXPECT_NEAR(10, out.y, 1e-4);
    EXPECT_FALSE(G::TurnPoint({1e30f, 0}, {0, 0}, 10, &out));
    EXPECT_FALSE(G::TurnPoint({kGestureNaN, 0}, {0, 0}, 10, &out));
    EXPECT_FALSE(G::TurnPoint({1, 1}, {kGestureNaN, 0}, 10, &out));
    EXPECT_NEAR(10, out.y, 1e-4);
}

// Zones of an unturned 100 x 100 object at (100, 100).
struct GestureHitCase {
    const char* what;
    RectF border;
    int x, y;
    bool rotatable;
    int resizeOption;
    int style;
    int zone;
};

TEST(ControlGesture, HitTestFindsTheFirstZoneThatIsNotSkipped) {
    const RectF b{100, 100, 200, 200};
    const GestureHitCase cases[] = {
        {"25 outside the top-left corner", b, 75, 75, true, 0, 0, 1},
        {"25 above the top middle", b, 150, 75, true, 0, 0, -1},
        {"15 above the top middle", b, 150, 85, true, 0, 0, 2},
        {"60 above the top middle", b, 150, 40, true, 0, 0, 0},
        {"60 above, not rotatable", b, 150, 40, false, 0, 0, -1},
        {"corner inside, resize off", b, 105, 105, true, 2, 0, 9},
        {"corner outside, resize off", b, 95, 95, true, 2, 0, -1},
        {"style 1 near a corner inside", b, 105, 105, true, 0, 1, -1},
        {"style 2 in the body", b, 150, 150, true, 0, 2, 9},
        {"bottom-right corner", b, 225, 225, true, 0, 0, 8},
        {"right edge", b, 220, 150, true, 0, 0, 5},
        {"bottom edge", b, 150, 220, true, 0, 0, 7},
        {"the body", b, 150, 150, true, 0, 0, 9},
        {"right of the right zone", b, 230, 150, true, 0, 0, -1},
        {"narrow: top middle", {100, 100, 130, 200}, 115, 85, true, 0, 0, -1},
        {"narrow: bottom middle", {100, 100, 130, 200}, 115, 215, true, 0, 0, -1},
        {"40 wide: top middle", {100, 100, 140, 200}, 120, 85, true, 0, 0, 2},
        {"low: left middle", {100, 100, 200, 130}, 80, 115, true, 0, 0, -1},
        {"flat border", {100, 100, 200, 100}, 150, 100, true, 0, 0, -1},
        // A border 4 high: the top and bottom corner zones overlap; the nearer corner wins.
        {"low: below the right end", {100, 100, 200, 104}, 202, 106, true, 0, 0, 8},
        {"low: above the right end", {100, 100, 200, 104}, 202, 98, true, 0, 0, 3},
        {"low: level with the right end", {100, 100, 200, 104}, 205, 102, true, 0, 0, 8},
        {"low: below the left end", {100, 100, 200, 104}, 98, 106, true, 0, 0, 6},
        {"low: above the left end", {100, 100, 200, 104}, 98, 99, true, 0, 0, 1},
        {"narrow: right of the bottom end", {100, 100, 104, 200}, 106, 203, true, 0, 0, 8},
        {"narrow: left of the bottom end", {100, 100, 104, 200}, 98, 203, true, 0, 0, 6},
        {"border of NaN", {kGestureNaN, 100, 200, 200}, 150, 150, true, 0, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.zone, G::HitTest(c.border, c.x, c.y, c.rotatable, c.resizeOption, c.style))
            << c.what;
}

TEST(ControlGesture, AnUnknownZoneHandsBackTheBuffer) {
    const RectF previous{1, 2, 3, 4};
    ExpectGestureRect(previous, G::ZoneRect({0, 0, 100, 100}, 10, previous));
    ExpectGestureRect(previous, G::ZoneRect({0, 0, 100, 100}, -1, previous));
    ExpectGestureRect({35, -80, 65, -35}, G::ZoneRect({0, 0, 100, 100}, 0, previous));
}

TEST(ControlGesture, CornerDragsKeepTheLargerFractionForBothAxes) {
    const RectF b{0, 0, 100, 50};
    PointF r = G::ResizeRatio(8, 10, 2, b);
    EXPECT_FLOAT_EQ(0.1f, r.x);
    EXPECT_FLOAT_EQ(0.1f, r.y);
    r = G::ResizeRatio(3, 10, 2, b);
    EXPECT_FLOAT_EQ(0.1f, r.x);
    EXPECT_FLOAT_EQ(-0.1f, r.y);
    r = G::ResizeRatio(5, 10, 2, b);  // a side handle keeps both fractions
    EXPECT_FLOAT_EQ(0.1f, r.x);
    EXPECT_FLOAT_EQ(0.04f, r.y);
    r = G::ResizeRatio(8, 10, 2, {0, 10, 40, 50});  // a square keeps the larger one
    EXPECT_FLOAT_EQ(0.25f, r.x);
    EXPECT_FLOAT_EQ(0.25f, r.y);
}

// A flat or narrow frame's corner follows the drag along its long side only: the short side's
// fraction would make a small cross move a huge resize (or, negative, mirror the frame).
TEST(ControlGesture, AFlatFramesCornerFollowsItsLongSide) {
    struct Case {
        const char* what;
        int zone, dx, dy;
        RectF border;
        float rx, ry;
    };
    const Case cases[] = {
        {"flat, bottom-right, down and right", 8, 10, 10, {0, 0, 200, 4}, 0.05f, 0.05f},
        {"flat, bottom-right, left and down", 8, -10, 10, {0, 0, 200, 4}, -0.05f, -0.05f},
        {"flat, bottom-right, only down", 8, 0, 10, {0, 0, 200, 4}, 0, 0},
        {"flat, top-right, right and down", 3, 10, 10, {0, 0, 200, 4}, 0.05f, -0.05f},
        {"flat, top-left, left", 1, -20, 3, {0, 0, 200, 4}, -0.1f, -0.1f},
        {"flat, bottom-left, left", 6, -20, 3, {0, 0, 200, 4}, -0.1f, 0.1f},
        {"narrow, bottom-right, down", 8, 7, 20, {0, 0, 5, 100}, 0.2f, 0.2f},
        {"a zero width counts as 1", 8, 10, 2, {0, 0, 0, 50}, 0.04f, 0.04f},
        {"19 high is flat", 8, 10, 19, {0, 0, 100, 19}, 0.1f, 0.1f},
        {"20 high is not", 8, 10, 20, {0, 0, 100, 20}, 1.0f, 1.0f},
        {"small on both sides is not", 8, 10, 2, {0, 0, 10, 5}, 1.0f, 1.0f},
        {"a side handle of a flat frame keeps both", 5, 10, 2, {0, 0, 200, 4}, 0.05f, 0.5f},
    };
    for (const Case& c : cases) {
        const PointF r = G::ResizeRatio(c.zone, c.dx, c.dy, c.border);
        EXPECT_FLOAT_EQ(c.rx, r.x) << c.what;
        EXPECT_FLOAT_EQ(c.ry, r.y) << c.what;
    }
}

// A flat frame's corner dragged down and right grows it to the right, never mirrors it.
TEST(ControlGesture, AFlatFramesBottomRightCornerGrowsItToTheRight) {
    const RectF border{300, 200, 500, 204};
    const int zone = G::HitTest(border, 502, 205, true, 0, 0);
    ASSERT_EQ(8, zone);
    RectF rect = border;
    for (int i = 0; i < 12; ++i) {
        const PointF ratio = G::ResizeRatio(zone, 5, 5, border);
        const PointF delta{(border.right - border.left) * ratio.x,
                           (border.bottom - border.top) * ratio.y};
        G::MoveEdges(&rect, zone, delta, false);
    }
    EXPECT_FLOAT_EQ(300, rect.left);
    EXPECT_FLOAT_EQ(560, rect.right);
    EXPECT_FLOAT_EQ(200, rect.top);
    EXPECT_GT(rect.bottom, rect.top);
    EXPECT_LT(rect.bottom, 210);
}

TEST(ControlGesture, HandlesMoveTheirEdges) {
    RectF r{0, 0, 100, 50};
    G::MoveEdges(&r, 8, {10, 5}, false);
    ExpectGestureRect({0, 0, 110, 55}, r);
    // The right edge dragged past the left: the rectangle turns inside out.
    r = {0, 0, 100, 50};
    G::MoveEdges(&r, 5, {-130, 0}, false);
    ExpectGestureRect({0, 0, -30, 50}, r);
    // Landing exactly on the opposite edge pushes one pixel on.
    r = {0, 0, 100, 50};
    G::MoveEdges(&r, 5, {-100, 0}, false);
    ExpectGestureRect({0, 0, 1, 50}, r);
    r = {0, 0, 100, 50};
    G::MoveEdges(&r, 2, {0, 50}, false);
    ExpectGestureRect({0, 49, 100, 50}, r);
    // Keeping the aspect across the dragged axis, about the old centre.
    r = {0, 0, 100, 50};
    G::MoveEdges(&r, 7, {0, 50}, true);
    ExpectGestureRect({-50, 0, 150, 100}, r);
    r = {0, 0, 100, 50};
    G::MoveEdges(&r, 4, {50, 0}, true);
    ExpectGestureRect({50, 12.5f, 100, 37.5f}, r);
    // The body, the rotation handle and non-finite steps change nothing.
    r = {0, 0, 100, 50};
    G::MoveEdges(&r, 9, {5, 5}, false);
    G::MoveEdges(&r, 8, {kGestureNaN, 5}, false);
    ExpectGestureRect({0, 0, 100, 50}, r);
}

TEST(ControlGesture, RotationStepsByFiveNearTheHandle) {
    const struct {
        double in;
        bool near;
        float out;
    } cases[] = {{7.9, true, 5},     {-7.9, true, -5},        {179, true, 180},  {-179, true, -180},
                 {177.9, true, 175}, {7.9, false, 8},         {-7.9, false, -8}, {179, false, 179},
                 {0.4, true, 0},     {kGestureNaN, false, 0}, {372, false, 12}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(c.out, G::SnapRotation(c.in, c.near)) << c.in;
}

TEST(ControlGesture, FixedPointsLieOppositeTheHandle) {
    const RectF r{0, 0, 100, 50};
    const struct {
        int zone;
        PointF p;
    } cases[] = {{1, {100, 50}}, {2, {50, 50}}, {3, {0, 50}}, {4, {100, 25}},
                 {5, {0, 25}},   {6, {100, 0}}, {7, {50, 0}}, {8, {0, 0}},
                 {-1, {50, 25}}, {0, {0, 0}},   {9, {0, 0}}};
    for (const auto& c : cases) {
        const PointF p = G::FixedPoint(c.zone, r);
        EXPECT_FLOAT_EQ(c.p.x, p.x) << c.zone;
        EXPECT_FLOAT_EQ(c.p.y, p.y) << c.zone;
    }
}

TEST(ControlGesture, AnUnturnedThresholdKeepsTheFixedPoint) {
    G::SizeLimits limits{20, 20, 1000, 1000};
    // No zone: a too-small rectangle grows about its centre.
    RectF s{100, 100, 104, 104};
    EXPECT_TRUE(G::ResizeToThreshold(&s, s, -1, false, limits, 0));
    ExpectGestureRect({92, 92, 112, 112}, s);
    // The bottom-right handle dragged too far in: the top-left corner stays.
    s = {100, 100, 105, 103};
    EXPECT_TRUE(G::ResizeToThreshold(&s, {100, 100, 200, 200}, 8, false, limits, 0));
    ExpectGestureRect({100, 100, 120, 120}, s);
    // Within the limits nothing changes.
    s = {100, 100, 150, 150};
    EXPECT_FALSE(G::ResizeToThreshold(&s, {100, 100, 200, 200}, 8, false, limits, 0));
    ExpectGestureRect({100, 100, 150, 150}, s);
    // A flat border hands itself back.
    s = {1, 2, 3, 4};
    EXPECT_TRUE(G::ResizeToThreshold(&s, {100, 100, 200, 100}, 8, false, limits, 0));
    ExpectGestureRect({100, 100, 200, 100}, s);
}

// The position of a point of rect, turned about rect's centre, on screen.
PointF GestureOnScreen(PointF p, RectF rect, float degrees) {
    const double r = degrees * 3.141592653589793 / 180;
    const double cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    return {static_cast<float>(cx + (p.x - cx) * std::cos(r) - (p.y - cy) * std::sin(r)),
            static_cast<float>(cy + (p.x - cx) * std::sin(r) + (p.y - cy) * std::cos(r))};
}

TEST(ControlGesture, ATurnedThresholdKeepsTheFixedPointOnScreen) {
    std::mt19937 random(69);
    std::uniform_real_distribution<float> angle(-359, 359), size(5, 400);
    std::uniform_int_distribution<int> zone(1, 8);
    const G::SizeLimits limits{30, 30, 300, 300};
    for (int i = 0; i < 300; ++i) {
        const float degrees = angle(random);
        const int z = zone(random);
        const RectF border{200, 200, 300, 260};
        RectF s{200, 200, 200 + size(random), 200 + size(random)};
        // The working rectangle keeps the border's fixed point where the drag left it.
        const PointF fixedBefore = G::FixedPoint(z, border);
        const PointF sFixed = G::FixedPoint(z, s);
        s.left += fixedBefore.x - sFixed.x;
        s.right += fixedBefore.x - sFixed.x;
        s.top += fixedBefore.y - sFixed.y;
        s.bottom += fixedBefore.y - sFixed.y;
        if (!G::ResizeToThreshold(&s, border, z, false, limits, degrees)) continue;
        const PointF before = GestureOnScreen(G::FixedPoint(z, border), border, degrees);
        const PointF after = GestureOnScreen(G::FixedPoint(z, s), s, degrees);
        EXPECT_NEAR(before.x, after.x, 2) << i << " zone " << z << " at " << degrees;
        EXPECT_NEAR(before.y, after.y, 2) << i << " zone " << z << " at " << degrees;
        if (z == 2 || z == 4 || z == 5 || z == 7) continue;
        // Corners keep the border's ratio in their limits: width 50 to 300, height 30 to 180.
        const float w = std::fabs(s.right - s.left), h = std::fabs(s.bottom - s.top);
        EXPECT_GE(w, 30 - 0.01f);
        EXPECT_LE(w, 300 + 0.01f);
        EXPECT_GE(h, 30 - 0.01f);
        EXPECT_LE(h, 300 + 0.01f);
    }
}

const RectF kGestureArea{0, 0, 500, 400};

TEST(ControlGesture, TheRotationTestComparesStrictly) {
    EXPECT_FALSE(G::LeavesArea({0, 0, 500, 400}, {250, 200}, 0, kGestureArea));
    EXPECT_TRUE(G::LeavesArea({-1, 0, 500, 400}, {250, 200}, 0, kGestureArea));
    EXPECT_TRUE(G::LeavesArea({0, 0, 501, 400}, {250, 200}, 0, kGestureArea));
    // A square that fits upright reaches out when turned by 45 degrees.
    EXPECT_FALSE(G::LeavesArea({50, 50, 390, 390}, {220, 220}, 0, kGestureArea));
    EXPECT_TRUE(G::LeavesArea({50, 50, 390, 390}, {220, 220}, 45, kGestureArea));
    EXPECT_TRUE(G::LeavesArea({0, 0, 1e30f, 10}, {0, 0}, 0, kGestureArea));
}

TEST(ControlGesture, MoveInsideShiftsOntoThePage) {
    RectF r{10, 10, 50, 50};
    G::MoveInside(&r, {30, 30}, 0, kGestureArea);
    ExpectGestureRect({10, 10, 50, 50}, r);
    r = {-20.5f, 30, 40, 60};
    G::MoveInside(&r, {10, 45}, 0, kGestureArea);
    ExpectGestureRect({0, 30, 60, 60}, r);
    // Wider and taller than the area: the right and bottom edges win, in whole pixels.
    const RectF fractional{0, 0, 500.7f, 400.6f};
    r = {-100, -100, 700, 600};
    G::MoveInside(&r, {300, 250}, 0, fractional);
    EXPECT_FLOAT_EQ(500, r.right);
    EXPECT_FLOAT_EQ(400, r.bottom);
}

TEST(ControlGesture, MoveInsidePutsATurnedBoxInside) {
    std::mt19937 random(6902);
    std::uniform_real_distribution<float> angle(-359, 359), pos(-600, 900), size(10, 200);
    for (int i = 0; i < 300; ++i) {
        const float degrees = angle(random);
        const float x = pos(random), y = pos(random);
        RectF r{x, y, x + size(random), y + size(random)};
        const PointF pivot{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        G::MoveInside(&r, pivot, degrees, kGestureArea);
        // Drawn about its own new centre, the turned box lies in the area.
        std::array<PointF, 4> c;
        const PointF centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ASSERT_TRUE(G::TurnCorners(r, centre, degrees, &c));
        const G::Box box = G::FindPoints(c[0], c[1], c[2], c[3]);
        EXPECT_GE(box[0], kGestureArea.left - 2) << i;
        EXPECT_GE(box[1], kGestureArea.top - 2) << i;
        EXPECT_LE(box[2], kGestureArea.right + 2) << i;
        EXPECT_LE(box[3], kGestureArea.bottom + 2) << i;
    }
}

TEST(ControlGesture, ResizeClampCutsAtTheEdges) {
    bool flipH = false, flipV = false;
    const RectF border{20, 100, 120, 150};
    // The left handle past the left edge.
    RectF r{-30.5f, 100, 120, 150};
    G::ClampResize(&r, &border, {45, 125}, 0, kGestureArea, 4, false, 2, &flipH, &flipV);
    ExpectGestureRect({0, 100, 120, 150}, r);
    r = {-30.5f, 100, 120, 150};
    G::ClampResize(&r, &border, {45, 125}, 0, kGestureArea, 4, true, 2, &flipH, &flipV);
    ExpectGestureRect({0, 100, 100, 150}, r);
    // The top-left corner past the left edge: its top follows the width, ratio kept or not,
    // and the bottom-right corner the drag holds stays.
    r = {-30.5f, 100, 120, 150};
    G::ClampResize(&r, &border, {45, 125}, 0, kGestureArea, 1, false, 2, &flipH, &flipV);
    ExpectGestureRect({0, 90, 120, 150}, r);
    EXPECT_FALSE(flipH);
    EXPECT_FALSE(flipV);
    // Dragged inside out across the right edge: marked, and handed back ordered.
    r = {600, 100, 20, 150};
    G::ClampResize(&r, &border, {70, 125}, 0, kGestureArea, 5, false, 2, &flipH, &flipV);
    ExpectGestureRect({20, 100, 500, 150}, r);
    EXPECT_TRUE(flipH);
    EXPECT_FALSE(flipV);
    // Across a corner of the page: both edges, one after the other.
    r = {-10, -20, 120, 150};
    G::ClampResize(&r, &border, {55, 65}, 0, kGestureArea, 1, false, 0, &flipH, &flipV);
    ExpectGestureRect({0, 0, 120, 150}, r);  // a ratio of 0 is skipped
    // A ratio that is not finite changes no side either.
    r = {-10, 100, 120, 150};
    G::ClampResize(&r, &border, {55, 125}, 0, kGestureArea, 1, true, kGestureNaN, &flipH, &flipV);
    ExpectGestureRect({0, 100, 120, 150}, r);
}

// A corner dragged past the page keeps the corner it holds: the side of the dragged corner
// follows the ratio, so a flat stroke's bottom-right corner pulled past the right edge leaves
// the stroke where it was, as wide as the page lets it be and as flat as it was.
TEST(ControlGesture, ACornerCutAtThePageKeepsTheCornerTheDragHolds) {
    const struct {
        const char* what;
        RectF border;
        RectF dragged;
        int zone;
        RectF expected;
    } cases[] = {
        {"bottom-right past the right edge",
         {100, 300, 300, 304},
         {100, 300, 3300, 364},
         8,
         {100, 300, 500, 308}},
        {"bottom-right past the bottom edge",
         {100, 300, 140, 320},
         {100, 300, 240, 460},
         8,
         {100, 300, 300, 400}},
        {"top-right past the right edge",
         {100, 300, 300, 304},
         {100, 240, 3300, 304},
         3,
         {100, 296, 500, 304}},
        {"bottom-left past the left edge",
         {100, 300, 300, 304},
         {-2900, 300, 300, 364},
         6,
         {0, 300, 300, 306}},
        {"top-left past the left and top edges",
         {100, 100, 140, 120},
         {-40, -40, 140, 120},
         1,
         {0, 50, 140, 120}},
        {"top-left past the top edge",
         {360, 100, 400, 120},
         {140, -10, 400, 120},
         1,
         {160, 0, 400, 120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool flipH = false, flipV = false;
        RectF r = c.dragged;
        const float ratio = (c.border.right - c.border.left) / (c.border.bottom - c.border.top);
        const PointF pivot{(c.border.left + c.border.right) / 2,
                           (c.border.top + c.border.bottom) / 2};
        G::ClampResize(&r, &c.border, pivot, 0, kGestureArea, c.zone, false, ratio, &flipH, &flipV);
        ExpectGestureRect(c.expected, r);
        EXPECT_FALSE(flipH);
        EXPECT_FALSE(flipV);
    }
}

TEST(ControlGesture, ResizeClampOfATurnedRectangleStaysOrderedAndFinite) {
    std::mt19937 random(6903);
    std::uniform_real_distribution<float> angle(-359, 359), pos(-200, 600);
    std::uniform_int_distribution<int> zone(1, 8);
    for (int i = 0; i < 300; ++i) {
        const float degrees = angle(random);
        RectF r{pos(random), pos(random), 0, 0};
        r.right = r.left + 50 + std::fabs(pos(random)) / 4;
        r.bottom = r.top + 50 + std::fabs(pos(random)) / 4;
        const RectF border = r;
        const PointF pivot{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        bool flipH = false, flipV = false;
        G::ClampResize(&r, &border, pivot, degrees, kGestureArea, zone(random), true, 1.5f, &flipH,
                       &flipV);
        EXPECT_TRUE(std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) &&
                    std::isfinite(r.bottom));
        EXPECT_LE(r.left, r.right);
        EXPECT_LE(r.top, r.bottom);
        EXPECT_FALSE(flipH || flipV);
    }
}

// The side rule, transcribed independently: edge x zone x quadrant -> the side that follows.
TEST(ControlGesture, TheSideRuleTable) {
    using C = G::AspectChange;
    const C B = G::BOTTOM_FROM_WIDTH, T = G::TOP_FROM_WIDTH, R = G::RIGHT_FROM_HEIGHT,
            L = G::LEFT_FROM_HEIGHT;
    const struct {
        int edge, zone;
        C q[4];
    } rows[] = {
        {G::EDGE_LEFT, 2, {R, L, B, B}},   {G::EDGE_LEFT, 5, {T, L, L, B}},
        {G::EDGE_LEFT, 7, {T, T, L, R}},   {G::EDGE_LEFT, 4, {R, T, B, R}},
        {G::EDGE_TOP, 2, {B, R, L, B}},    {G::EDGE_TOP, 5, {B, T, L, L}},
        {G::EDGE_TOP, 7, {R, T, T, L}},    {G::EDGE_TOP, 4, {R, R, T, B}},
        {G::EDGE_RIGHT, 2, {B, B, R, L}},  {G::EDGE_RIGHT, 5, {L, B, T, L}},
        {G::EDGE_RIGHT, 7, {L, R, T, T}},  {G::EDGE_RIGHT, 4, {B, R, R, T}},
        {G::EDGE_BOTTOM, 2, {L, B, B, R}}, {G::EDGE_BOTTOM, 5, {L, L, B, T}},
        {G::EDGE_BOTTOM, 7, {T, L, R, T}}, {G::EDGE_BOTTOM, 4, {T, B, R, R}},
    };
    const float angles[4] = {30, 120, 210, 300};
    for (const auto& row : rows) {
        for (int q = 0; q < 4; ++q) {
            EXPECT_EQ(row.q[q], G::SideRule(row.edge, row.zone, false, angles[q]))
                << "edge " << row.edge << " zone " << row.zone << " quadrant " << q + 1;
            // Negative angles count from 360.
            EXPECT_EQ(row.q[q], G::SideRule(row.edge, row.zone, false, angles[q] - 360));
        }
        for (float axis : {0.f, 90.f, 180.f, 270.f, -90.f, 360.f})
            EXPECT_EQ(G::NONE, G::SideRule(row.edge, row.zone, false, axis)) << axis;
    }
    // Upright: each handle moves the side across from it, on every edge.
    for (int edge = 0; edge < 4; ++edge) {
        EXPECT_EQ(B, G::SideRule(edge, 2, true, 33));
        EXPECT_EQ(T, G::SideRule(edge, 7, true, 33));
        EXPECT_EQ(R, G::SideRule(edge, 4, true, 33));
        EXPECT_EQ(L, G::SideRule(edge, 5, true, 33));
        EXPECT_EQ(G::NONE, G::SideRule(edge, 1, true, 33));
        EXPECT_EQ(G::NONE, G::SideRule(edge, 9, false, 33));
    }
}

TEST(ControlGesture, TheCornerRule) {
    // Corners of an ordered upright rectangle (0, 0, 100, 50).
    const std::array<PointF, 4> upright{{{0, 0}, {100, 0}, {0, 50}, {100, 50}}};
    // Turned by 90 degrees about its centre: left-top lands at the top right.
    const std::array<PointF, 4> turned{{{75, -25}, {75, 75}, {25, -25}, {25, 75}}};
    const struct {
        int edge, zone;
        bool upright;
        G::AspectChange change;
    } cases[] = {
        {G::EDGE_LEFT, 1, true, G::BOTTOM_FROM_WIDTH},     // c2.y <= c0.y fails: B
        {G::EDGE_TOP, 1, true, G::RIGHT_FROM_HEIGHT},      // c0.x <= c2.x holds: A
        {G::EDGE_RIGHT, 8, true, G::TOP_FROM_WIDTH},       // c3.y <= c1.y fails: B
        {G::EDGE_BOTTOM, 8, true, G::LEFT_FROM_HEIGHT},    // c1.x <= c3.x holds: A
        {G::EDGE_LEFT, 6, true, G::TOP_FROM_WIDTH},        // c3.y <= c2.y holds: A
        {G::EDGE_RIGHT, 3, true, G::BOTTOM_FROM_WIDTH},    // c1.y <= c0.y holds: A
        {G::EDGE_TOP, 3, true, G::LEFT_FROM_HEIGHT},       // c1.x <= c0.x fails: B
        {G::EDGE_LEFT, 1, false, G::BOTTOM_FROM_WIDTH},    // turned: c2.y <= c0.y holds: B
        {G::EDGE_TOP, 1, false, G::RIGHT_FROM_HEIGHT},     // turned: c0.x <= c2.x fails: A
        {G::EDGE_BOTTOM, 6, false, G::RIGHT_FROM_HEIGHT},  // turned: c3.x <= c2.x holds: B
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.change, G::CornerRule(c.edge, c.zone, c.upright, c.upright ? upright : turned))
            << "edge " << c.edge << " zone " << c.zone;
    EXPECT_EQ(G::NONE, G::CornerRule(G::EDGE_LEFT, 2, true, upright));
}

TEST(ControlGesture, TheMenuGoesAboveTheControlOrFortyPixelsBelow) {
    const Orvi::Rect parent{100, 50, 900, 650};
    G::MenuPlacement place;
    // Room above: the menu's bottom lies the allowance above the control's top.
    ASSERT_TRUE(G::PlaceMenu(parent, {200, 300, 400, 400}, 60, 100, -1, -1, 0, &place));
    EXPECT_EQ(300, place.x);
    EXPECT_EQ(50 + 300 - 160, place.y);
    EXPECT_FALSE(place.below);
    // A control near the top: 40 below it, the text popup directly under the menu's place.
    ASSERT_TRUE(G::PlaceMenu(parent, {200, 100, 400, 200}, 60, 100, -1, -1, 30, &place));
    EXPECT_TRUE(place.below);
    EXPECT_EQ(50 + 200 + 40, place.popupTop);
    EXPECT_EQ(50 + 200 + 40 + 30, place.y);
    // Above, the popup sits on the menu.
    ASSERT_TRUE(G::PlaceMenu(parent, {200, 300, 400, 400}, 60, 50, -1, -1, 30, &place));
    EXPECT_EQ(50 + 300 - 110, place.y);
    EXPECT_EQ(place.y - 30, place.popupTop);
    // x within the parent; a given place wins.
    ASSERT_TRUE(G::PlaceMenu(parent, {-500, 300, 400, 400}, 60, 0, -1, -1, 0, &place));
    EXPECT_EQ(100, place.x);
    ASSERT_TRUE(G::PlaceMenu(parent, {2000, 300, 2400, 400}, 60, 0, -1, -1, 0, &place));
    EXPECT_EQ(900, place.x);
    ASSERT_TRUE(G::PlaceMenu(parent, {200, 300, 400, 400}, 60, 0, 7, 9, 0, &place));
    EXPECT_EQ(107, place.x);
    EXPECT_EQ(59, place.y);
    EXPECT_FALSE(G::PlaceMenu(parent, {kGestureNaN, 300, 400, 400}, 60, 0, -1, -1, 0, &place));
    EXPECT_FALSE(G::PlaceMenu(parent, {0, 1e30f, 400, 400}, 60, 0, -1, -1, 0, &place));
}

}  // namespace
