/*
 * Feeds made-up pen events to the Chinese brush and checks its laws of speed, width and stamp
 * count, then the stamps and pixels of whole strokes. Most stroke tests use Traced, which sends
 * events to one brush and records the stamps laid, while the brush's body shows the width, alpha
 * and flags left between events. That state carries over from one Draw to the next, so down, moves
 * and up must keep their order within a test. The last tests look at the drawn pixels and at the
 * stamp images instead of the records.
 */
#include "OrviChineseBrushSkia.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "PenFixture.h"
#include "StampChecks.h"
#include "kavel_test/LogCapture.h"
#include "orvi/Error.h"
#include "orvi/String.h"

namespace {

using namespace pen_test;
using Orvi::ChineseBrushSkia;
using Orvi::Error;
using Orvi::PenEvent;
using Orvi::RectF;
using Orvi::StampRecord;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kFinger = PenEvent::TOOLTYPE_FINGER;
constexpr int kTablet = PenEvent::TOOLTYPE_ORVI;

// A Chinese brush over the target that records the stamps it lays.
struct Traced {
    Traced(Target& t, float size, bool curve, int color = int(0xFF000000))
        : pen(MakePen<ChineseBrushSkia>(t, size, color, curve)) {
        // The brush goes on writing through this address during later Draw calls, so a Traced has
        // to stay where it was built: moving it would leave the brush with the old vector.
        pen->TraceStamps(&stamps);
    }
    // All samples travel in one event: the last is the event's own point and the ones before it
    // become its history. The same dirty rectangle is handed to each call, so a test reads what
    // the latest one left there.
    bool Draw(int action, std::vector<Sample> samples, int tool = kTablet,
              int source = PenEvent::SOURCE_ORVI) {
        auto e = Event(action, samples, tool, source);
        return pen->Draw(e.get(), &dirty);
    }
    // A reference to the live body, so it shows the state after the latest Draw; copy a value out
    // to compare it across events.
    const ChineseBrushSkia::BrushBody& B() const { return *pen->Brush(); }
    std::unique_ptr<ChineseBrushSkia> pen;
    std::vector<StampRecord> stamps;
    RectF dirty{};
};

// ---- values ----

TEST(ChineseBrushSkiaFrame, ValuesAfterConstruct) {
    ChineseBrushSkia pen;
    ASSERT_TRUE(pen.Construct());
    EXPECT_EQ(pen.GetSize(), 6.0f);
    EXPECT_EQ(uint32_t(pen.GetColor()), 0xFF000000u);
    EXPECT_TRUE(pen.IsCurveEnabled());
    EXPECT_EQ(pen.GetMinSettingValue(), 6.0f);
    EXPECT_EQ(pen.GetMaxSettingValue(), 20.0f);
    const ChineseBrushSkia::BrushBody& b = *pen.Brush();
    EXPECT_FALSE(b.firstPoint);
    EXPECT_TRUE(b.closeNext);
    EXPECT_EQ(b.lastDistance, 0);
    EXPECT_EQ(b.lastAlpha, 0);
    EXPECT_EQ(b.stampCounter, 0u);
    const struct {
        int id;
        bool used;
    } attributes[] = {{0, true}, {1, false}, {2, true}, {3, true}, {4, false}, {5, false}};
    for (const auto& a : attributes) EXPECT_EQ(pen.GetPenAttribute(a.id), a.used) << a.id;
    // The alpha byte is forced to FF: 00123456 comes back as FF123456.
    EXPECT_TRUE(pen.SetColor(0x00123456));
    EXPECT_EQ(uint32_t(pen.GetColor()), 0xFF123456u);
    kavel_test::LogCapture log(3);
    // This pen is left without Construct, so a setter must log and return false instead of
    // reaching for the missing body.
    ChineseBrushSkia bare;
    EXPECT_FALSE(bare.SetSize(3));
    EXPECT_TRUE(log.Has("Orvi::ChineseBrushSkia::SetSize m is NULL"));
}

// ---- the laws of width, alpha and speed ----

TEST(ChineseBrushSkia, SpeedFactor) {
    // The factor is 1 below 4.2, drops at once to 0.6, stays there up to 9.5, then falls in a
    // straight line to 0.2 at 35. Halfway along that line, at 22.25, it is 0.6 - 0.4 x 12.75 /
    // 25.5 = 0.4. The pair 4.19 and 4.2 pins down which side of the jump the limit belongs to.
    const struct {
        double d, f;
    } cases[] = {{0, 1},
                 {4.19, 1},
                 {4.2, 0.6},
                 {9.49, 0.6},
                 {9.5, 0.6},
                 {22.25, 0.4},
                 {34.99, 0.2 + 0.4 * 0.01 / 25.5},
                 {35, 0.2},
                 {1e9, 0.2}};
    for (const auto& c : cases) EXPECT_NEAR(ChineseBrushSkia::SpeedFactor(c.d), c.f, 1e-9) << c.d;
}

TEST(ChineseBrushSkia, TargetAndNewWidth) {
    const struct {
        double f, p, w, size, target;
    } targets[] = {
        {0.2, 0.8, 4, 10, (10 * 0.8 + 4) / 2},
        {0.6, 0.8, 4, 10, (10 * ((0.6 * 0.5 + 0.8 * 1.5) / 2) + 4) / 2},
        {1, 0.8, 4, 10, (10 * ((1 + 0.8) / 2) + 4) / 2},
        {0.35, 0, 2, 20, (20 * (0.35 * 0.5 / 2) + 2) / 2},
    };
    for (const auto& t : targets)
        EXPECT_NEAR(ChineseBrushSkia::TargetWidth(t.f, t.p, t.w, t.size), t.target, 1e-9) << t.f;
    // The floor is applied after the limits: from 12 toward 0.5 at size 100, the limit of 10 gives
    // 2 and the floor lifts it to 10. Likewise 2.3 - 0.5 = 1.8 becomes 2 at size 20. Growth below
    // 10 is not slowed, so 5 goes straight to 7.
    const struct {
        double w, t, size, next;
    } widths[] = {
        {4, 30, 20, 14},     // at most 10 wider
        {30, 4, 20, 20},     // at most 10 narrower
        {12, 0.5, 100, 10},  // ... but never below S / 10
        {4, 3, 20, 3.5},     // below 10 and falling: by 0.5
        {2.3, 1, 20, 2},     // ... not below S / 10
        {12, 11, 20, 11},    // otherwise the target
        {5, 7, 20, 7},      {5, 0.1, 20, 4.5},
    };
    for (const auto& c : widths)
        EXPECT_NEAR(ChineseBrushSkia::NewWidth(c.w, c.t, c.size), c.next, 1e-9)
            << c.w << " -> " << c.t;
}

// The expected counts fit whole spacings plus one, with a spacing that widens as the second
// argument grows: 20 long gives 20 / 2 + 1 = 11 for 5, and 20 / 5 + 1 = 5 for 20. Very short
// pieces, even of length 0, still get 3.
TEST(ChineseBrushSkia, StampCountAndWidthStep) {
    const struct {
        double length, m, count;
    } counts[] = {{20, 5, 11}, {20, 6, 7},    {20, 15, 6}, {20, 20, 5}, {30, 30, 6}, {35, 40, 6},
                  {40, 55, 6}, {100, 56, 11}, {1, 3, 3},   {0, 3, 3},   {5.9, 5, 3}, {6.1, 3, 4}};
    for (const auto& c : counts)
        EXPECT_EQ(ChineseBrushSkia::CalcStampCount(c.length, c.m), c.count)
            << c.length << " " << c.m;
    // The step is the change of width spread over the count, signed by its direction: 2 to 6 over
    // 4 stamps is +1 a stamp, and 6 to 2 is -1.
    EXPECT_EQ(ChineseBrushSkia::CalcWidthStep(2, 6, 4, 4), 1);
    EXPECT_EQ(ChineseBrushSkia::CalcWidthStep(6, 2, 4, 4), -1);
    EXPECT_EQ(ChineseBrushSkia::CalcWidthStep(3, 3, 5, 0), 0);
}

// ---- the stroke's edge cases ----

TEST(ChineseBrushSkia, TapsDrawOneStamp) {
    // A tap is a down and an up with no accepted point between them, and the alpha follows the
    // pressure of the up: the first row expects 0.75 x 100 + 50 = 125, where the down's 0.5 would
    // give 100.
    const struct {
        const char* name;
        bool curve;
        // Tool and source vary separately: the "curve touch pen" row sends the tablet tool from a
        // touchscreen and still expects the finger's alpha, 0.1 x 100 + 50 = 60.
        int tool;
        int source;
        float size;
        Sample down, up;
        // Without curves a finger counts with pressure 0.5 whatever it reports: at size 10 the
        // half-width is 10 x 0.5 / 2 = 2.5 and the alpha 0.5 x 100 + 20 = 70, not the values for
        // 0.9.
        double x, y, r;
        int alpha;
    } cases[] = {
        // With curves: at the down point, half-width S / 4, alpha p x 100 + 50.
        {"curve tablet",
         true,
         kTablet,
         PenEvent::SOURCE_ORVI,
         12,
         {50, 50, 0.5f},
         {50, 50, 0.75f},
         50,
         50,
         3,
         125},
        {"curve tablet small move",
         true,
         kTablet,
         PenEvent::SOURCE_ORVI,
         20,
         {40, 40, 1},
         {41.4f, 38.6f, 1},
         40,
         40,
         5,
         150},
        // A finger's up counts with pressure 0.1: alpha 60.
        {"curve finger",
         true,
         kFinger,
         PenEvent::SOURCE_TOUCHSCREEN,
         8,
         {30, 60, 0.9f},
         {30, 60, 0.9f},
         30,
         60,
         2,
         60},
        {"curve touch pen",
         true,
         kTablet,
         PenEvent::SOURCE_TOUCHSCREEN,
         8,
         {30, 60, 1},
         {30, 60, 1},
         30,
         60,
         2,
         60},
        // Without curves: at the up point, half-width S x p / 2, alpha p x 100 + 20.
        {"line tablet",
         false,
         kTablet,
         PenEvent::SOURCE_ORVI,
         10,
         {50, 50, 0.5f},
         {51, 51, 0.25f},
         51,
         51,
         1.25,
         45},
        {"line finger",
         false,
         kFinger,
         PenEvent::SOURCE_TOUCHSCREEN,
         10,
         {50, 50, 0.9f},
         {50, 50, 0.9f},
         50,
         50,
         2.5,
         70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Target t(100, 100);
        Traced p(t, c.size, c.curve);
        ASSERT_TRUE(p.Draw(PenEvent::ACTION_DOWN, {c.down}, c.tool, c.source));
        // The down alone leaves no mark, since the stroke may still become a line; the stamp comes
        // with the up.
        EXPECT_TRUE(t.Blank());
        ASSERT_TRUE(p.Draw(PenEvent::ACTION_UP, {c.up}, c.tool, c.source));
        ASSERT_EQ(p.stamps.size(), 1u);
        EXPECT_NEAR(p.stamps[0].x, c.x, 1e-5);
        EXPECT_NEAR(p.stamps[0].y, c.y, 1e-5);
        EXPECT_NEAR(p.stamps[0].r, c.r, 1e-6);
        EXPECT_EQ(p.stamps[0].alpha, c.alpha);
        EXPECT_EQ(p.stamps[0].image, 0);
        EXPECT_FALSE(t.Blank());
    }
}

TEST(ChineseBrushSkia, SmallMovesAreIgnoredButExtendTheRectangle) {
    Target t(100, 100);
    Traced p(t, 8, true);
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_DOWN, {{50, 50, 1}}));
    // The point is about 1.98 away but just 1.4 on each axis, and the limit of 1.5 is held against
    // the axes, not the distance.
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE, {{51.4f, 48.6f, 1}}));
    EXPECT_TRUE(p.B().firstPoint);  // not accepted
    EXPECT_EQ(p.B().lastPoint.x, 50);
    // The rectangle still reaches the point: (50, 48.6) .. (51.4, 50) grown by 8.
    EXPECT_FLOAT_EQ(p.dirty.left, 42);
    // The margin is S / 2 + 4, which happens to equal the size here: 8 / 2 + 4 = 8.
    EXPECT_FLOAT_EQ(p.dirty.top, 40.6f);
    EXPECT_FLOAT_EQ(p.dirty.right, 59.4f);
    EXPECT_FLOAT_EQ(p.dirty.bottom, 58);
    // Measured from the down point, because the refused point did not become the last one: 51.5 -
    // 50 reaches 1.5 although the pen moved 0.1 in x since the previous event. A slow drift
    // therefore still adds up to an accepted point.
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE, {{51.5f, 50, 1}}));
    EXPECT_FALSE(p.B().firstPoint);  // 1.5 in x is enough
}

TEST(ChineseBrushSkia, TheThirdAcceptedPointDrawsTheFirstPiece) {
    Target t(200, 200);
    Traced p(t, 10, true);
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_DOWN, {{20, 100, 0.5f}}));
    // The first accepted point fixes the starting width, 10 x 0.5, and the starting alpha, 0.5 x
    // 100 + 20 = 70, and draws nothing.
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE, {{40, 90, 0.5f}}));
    EXPECT_EQ(p.B().width, 5);  // S x p
    EXPECT_EQ(p.B().lastAlpha, 70);
    // The second accepted point is held back without a stamp; the third closes the piece.
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE, {{60, 100, 0.5f}}));
    EXPECT_TRUE(p.stamps.empty());
    EXPECT_TRUE(t.Blank());
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE, {{80, 110, 0.8f}}));
    ASSERT_FALSE(p.stamps.empty());
    // From the down point, curving through the first accepted point, to the midpoint of the
    // first and third.
    EXPECT_NEAR(p.stamps.front().x, 20, 0.01);
    EXPECT_NEAR(p.stamps.front().y, 100, 0.01);
    // Halfway between (40, 90) and (80, 110).
    EXPECT_NEAR(p.B().midPoint.x, 60, 1e-9);
    EXPECT_NEAR(p.B().midPoint.y, 100, 1e-9);
    for (const StampRecord& s : p.stamps) EXPECT_LT(s.x, 60);
    // The alpha ramps from the first point's p x 100 + 20 toward p x 100 + 100.
    EXPECT_EQ(p.stamps.front().alpha, 70);
    EXPECT_GT(p.stamps.back().alpha, 70);
    EXPECT_LE(p.stamps.back().alpha, 180);
    // The body keeps the alpha aimed at, 0.8 x 100 + 100 = 180, even where the last stamp stopped
    // short of it.
    EXPECT_EQ(p.B().lastAlpha, 180);
    // Stamps follow the image order.
    for (size_t i = 0; i < p.stamps.size(); ++i) EXPECT_EQ(p.stamps[i].image, int(i % 7));
}

TEST(ChineseBrushSkia, FingerPressuresFallBySteps) {
    Target t(2000, 100);
    Traced p(t, 10, true);
    ASSERT_TRUE(
        p.Draw(PenEvent::ACTION_DOWN, {{10, 50, 0.9f}}, kFinger, PenEvent::SOURCE_TOUCHSCREEN));
    // A fast stroke: 50 pixels between points.
    std::vector<Sample> fast;
    // Sixteen samples at x = 60 to 810 make fifteen history points and the event's own point,
    // which is why the pressures are read back in two parts below.
    for (int i = 1; i <= 16; ++i) fast.push_back({10.f + 50 * i, 50, 0.9f});
    auto move = Event(PenEvent::ACTION_MOVE, fast, kFinger, PenEvent::SOURCE_TOUCHSCREEN);
    ASSERT_TRUE(p.pen->Draw(move.get(), &p.dirty));
    // Draw changes the event it is given: the made-up pressures replace the finger's 0.9 and the
    // tool becomes the tablet, so a caller gets back a different event from the one it passed in.
    EXPECT_EQ(move->getToolType(), kTablet);
    std::vector<float> got;
    for (int i = 0; i < move->getHistorySize(); ++i) got.push_back(move->getHistoricalPressure(i));
    got.push_back(move->getPressure());
    // Eight points at 0.5, then 0.4, then the floor of 0.3 (taking hold one step early).
    const float want[] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,
                          0.4f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f};
    ASSERT_EQ(got.size(), 16u);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << i;

    // A slow stroke climbs back by 0.1 a point, up to 1.
    std::vector<Sample> slow;
    // Two pixels a point, starting from the fast stroke's last x of 810. The reported 0.2 plays no
    // part: the climb starts from the floor of 0.3 that the fast stroke left.
    for (int i = 1; i <= 9; ++i) slow.push_back({810.f + 2 * i, 50, 0.2f});
    auto slowMove = Event(PenEvent::ACTION_MOVE, slow, kFinger, PenEvent::SOURCE_TOUCHSCREEN);
    ASSERT_TRUE(p.pen->Draw(slowMove.get(), &p.dirty));
    // Nine samples leave eight history points, and those are the ones compared.
    const float climb[] = {0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.0f};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(slowMove->getHistoricalPressure(i), climb[i], 1e-6) << i;
}

TEST(ChineseBrushSkia, WidthShrinksByHalfPixelsToTheFloor) {
    // S = 20 with a width of 4 and a target below it: each closing point takes 0.5 off, down to 2.
    Target t(400, 100);
    Traced p(t, 20, true);
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_DOWN, {{10, 50, 0.2f}}));
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE, {{50, 50, 0.2f}}));  // width 20 x 0.2 = 4
    ASSERT_NEAR(p.B().width, 4, 1e-6);
    std::vector<double> widths;
    float x = 50;
    for (int i = 0; i < 10; ++i) {
        // A fast point (speed factor 0.2) at pressure 0: target (0 + w) / 2 < w.
        x += 20;
        ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE, {{x, 50, 0}}));
        // This second point of each round closes a piece, so the width changes once a round. It
        // lies 40 from the one before, past the 35 where the speed factor bottoms out, so the zero
        // pressure alone sets the target.
        x += 40;
        ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE, {{x, 50, 0}}));
        widths.push_back(p.B().width);
    }
    // Four cuts of 0.5 take 4 down to S / 10 = 2, where it stays.
    const double want[] = {3.5, 3, 2.5, 2, 2, 2, 2, 2, 2, 2};
    for (size_t i = 0; i < widths.size(); ++i) EXPECT_NEAR(widths[i], want[i], 1e-6) << i;
}

TEST(ChineseBrushSkia, PiecesChangeWidthByAtMostTenPixels) {
    for (float size : {6.f, 20.f, 80.f, 200.f}) {
        SCOPED_TRACE(size);
        Target t(600, 300);
        Traced p(t, size, true);
        ASSERT_TRUE(p.Draw(PenEvent::ACTION_DOWN, {{10, 150, 0}}));
        // A negative width marks that nothing has been measured yet.
        double width = -1;
        float x = 10;
        for (int i = 0; i < 30; ++i) {
            // Long and short steps repeat every three points and the pressure every four, so fast
            // and slow points meet both full and zero pressure.
            x += (i % 3 == 0) ? 40 : 3;
            const float pressure = (i % 4 < 2) ? 1.f : 0.f;
            ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE, {{x, 150.f + (i % 2) * 5, pressure}}));
            const double now = p.B().width;
            if (width >= 0 && !p.B().firstPoint) {
                // Landing on S / 10 passes whatever the change was, because the floor outranks the
                // limit of 10.
                const bool atFloor = std::fabs(now - size / 10) < 1e-9;
                EXPECT_TRUE(std::fabs(now - width) <= 10 + 1e-9 || atFloor)
                    << width << " -> " << now;
                EXPECT_GE(now, size / 10 - 1e-9);
            }
            width = now;
        }
        ASSERT_TRUE(p.Draw(PenEvent::ACTION_UP, {{x + 5, 150, 0.5f}}));
    }
}

TEST(ChineseBrushSkia, AlphasStayWithinTheirRange) {
    // Pressures within 0 .. 1 after the clamp, including raw ones far outside.
    const float pressures[] = {-5, 0, 0.3f, 1, 7, 1e30f};
    for (bool curve : {true, false}) {
        Target t(300, 300);
        Traced p(t, 20, curve);
        float x = 10;
        ASSERT_TRUE(p.Draw(PenEvent::ACTION_DOWN, {{x, 150, pressures[0]}}));
        for (int i = 0; i < 40; ++i) {
            // Steps run from 2 to 14, all above the 1.5 a point needs to be accepted. Five steps
            // against six pressures pair up in 30 ways, which the 40 moves go through in full.
            x += 2 + (i % 5) * 3;
            ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE, {{x, 150.f + (i % 3), pressures[i % 6]}}));
        }
        ASSERT_TRUE(p.Draw(PenEvent::ACTION_UP, {{x + 4, 150, pressures[5]}}));
        ASSERT_FALSE(p.stamps.empty());
        for (const StampRecord& s : p.stamps) {
            EXPECT_GE(s.alpha, 0);
            EXPECT_LE(s.alpha, 255);
        }
        EXPECT_GE(p.B().lastAlpha, 0);
        EXPECT_LE(p.B().lastAlpha, 255);
    }
}

TEST(ChineseBrushSkia, TheLastPieceReachesTheEndAndFades) {
    Target t(300, 100);
    Traced p(t, 10, true);
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_DOWN, {{10, 50, 1}}));
    // Three points in one event are just enough for one drawn piece, so the body already stands at
    // alpha 200 when the up comes.
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE, {{30, 50, 1}, {50, 50, 1}, {70, 50, 1}}));
    const size_t before = p.stamps.size();
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_UP, {{120, 50, 0.2f}}));
    ASSERT_GT(p.stamps.size(), before);
    // The end point gets the last stamp; the alpha falls from the body's p x 100 + 100 = 200
    // toward p x 100 + 50 = 70 by whole steps.
    EXPECT_NEAR(p.stamps.back().x, 120, 1e-3);
    const size_t n = p.stamps.size() - before;
    // Whole-number division cuts toward zero, so the fade ends at or above 70: with 12 stamps the
    // step is -130 / 11 = -11 and the last alpha is 200 - 121 = 79.
    const int step = (70 - 200) / int(n - 1);
    for (size_t k = 0; k < n; ++k) EXPECT_EQ(p.stamps[before + k].alpha, 200 + int(k) * step) << k;
    EXPECT_GE(p.stamps.back().alpha, 70);
    EXPECT_EQ(p.dirty.right, 129);  // E + S / 2 + 4, not clipped
}

TEST(ChineseBrushSkia, RedrawOfOnePointDrawsOneStamp) {
    Target t(100, 100);
    Traced p(t, 8, true);
    // The first sample is the history, standing for the down, and the second is the event's own
    // point, standing for the up. With one history point the replay is a tap, drawn at the down.
    auto e = Event(PenEvent::ACTION_UP, {{30, 40, 1}, {90, 90, 0.5f}});
    RectF r{1, 2, 3, 4};
    ASSERT_TRUE(p.pen->RedrawPen(e.get(), &r));
    ASSERT_EQ(p.stamps.size(), 1u);
    EXPECT_EQ(p.stamps[0].x, 30);
    EXPECT_EQ(p.stamps[0].y, 40);
    EXPECT_EQ(p.stamps[0].r, 2);
    EXPECT_EQ(p.stamps[0].alpha, 100);  // the up's pressure 0.5: 0.5 x 100 + 50
    // The replay leaves the caller's rectangle as it was.
    EXPECT_EQ(r.left, 1);
    auto none = Event(PenEvent::ACTION_UP, Sample{3, 3, 1});
    // Cleared first, so the code read afterwards comes from this replay, which has no history to
    // start from.
    Error::SetError(0);
    p.pen->SetCurveEnabled(false);
    EXPECT_FALSE(p.pen->RedrawPen(none.get(), &r));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

TEST(ChineseBrushSkia, PointsThatCannotBeUsedAreSkipped) {
    Target t(100, 100);
    Traced p(t, 8, true);
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_DOWN, {{10, 10, 1}}));
    // One bad coordinate or a bad pressure rules a point out. That leaves 30, 50 and 70, the three
    // accepted points the first piece needs.
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE,
                       {{kNaN, 10, 1}, {30, 10, 1}, {40, 40, kNaN}, {50, 10, 1}, {70, 20, 1}}));
    // The up cannot be used either, yet the stroke must end without carrying the NaN into a stamp.
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_UP, {{kNaN, kNaN, 1}}));
    ASSERT_FALSE(p.stamps.empty());
    for (const StampRecord& s : p.stamps)
        EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.r));
}

// ---- damaged strokes ----

TEST(ChineseBrushSkia, LongAndHugeStrokesStayWithinTheBitmap) {
    const struct {
        const char* name;
        float size;
        float far;
    } cases[] = {{"long", 20, 3e6f}, {"huge size", 1e30f, 3e6f}, {"huge both", 1e30f, 1e30f}};
    for (const auto& c : cases) {
        for (bool curve : {true, false}) {
            SCOPED_TRACE(::testing::Message() << c.name << " " << curve);
            Target t(64, 64);
            Traced p(t, c.size, curve, int(0xFF336699));
            ASSERT_TRUE(p.Draw(PenEvent::ACTION_DOWN, {{-c.far, 10, 1}}));
            // The points swing from one far side to the other, so segments cross the whole width
            // of the bitmap and nearly all their length lies outside it.
            for (int k = 0; k < 20; ++k)
                ASSERT_TRUE(
                    p.Draw(PenEvent::ACTION_MOVE, {{(k % 2 ? -c.far : c.far), 10.f + k, 1}}));
            ASSERT_TRUE(p.Draw(PenEvent::ACTION_UP, {{40, 40, 1}}));
            // A straight segment 6e6 long at size 20, stamped every 5 pixels, would ask for 1.2
            // million stamps by itself; staying under the bound shows that the part outside the
            // bitmap is left out.
            EXPECT_LT(p.stamps.size(), 20000u);
            ExpectHue(t, 0xFF336699u);
        }
    }
}

// ---- what is drawn ----

TEST(ChineseBrushSkia, DrawnPixelsHaveThePenHueAndTheStampAlpha) {
    const uint32_t colors[] = {0xFF000000, 0xFF1A3C8E, 0xFFFF8000, 0xFFFFFFFF, 0xFF00C020};
    const int maxStamp = MaxStampAlpha(Orvi::kChineseBrushStamps);
    for (uint32_t color : colors) {
        for (bool curve : {true, false}) {
            SCOPED_TRACE(::testing::Message() << std::hex << color << " " << curve);
            Target t(128, 128);
            auto pen = MakePen<ChineseBrushSkia>(t, 12, int(color), curve);
            auto samples = Wave(128);
            DrawLive(*pen, samples, kTablet, PenEvent::SOURCE_ORVI);
            ExpectHue(t, color);
            // One stamp at alpha a lays no more than the image's alpha x a / 255 (the blur only
            // spreads it).
            Target tap(48, 48);
            auto one = MakePen<ChineseBrushSkia>(tap, 20, int(color), curve);
            // Down and up at the same place, so the brush draws a single stamp at full pressure.
            std::vector<Sample> dot{{24, 24, 1}, {24, 24, 1}};
            DrawLive(*one, dot, kTablet, PenEvent::SOURCE_ORVI);
            // The tap's alpha at pressure 1: 100 + 50 with curves, 100 + 20 without.
            const int alpha = curve ? 150 : 120;
            EXPECT_LE(MaxAlpha(tap), maxStamp * alpha / 255 + 1);
            // The lower bound leaves room for the blur to thin the middle. For an image alpha of
            // 200 and a stamp alpha of 150 the two bounds are 118 and 87.
            EXPECT_GE(MaxAlpha(tap), maxStamp * alpha / 255 * 3 / 4);
            ExpectHue(tap, color);
        }
    }
}

TEST(ChineseBrushSkia, StampImagesAreFullyCoveredGreyDiscs) {
    const StampStats s = StatsOf(Orvi::kChineseBrushStamps);
    EXPECT_EQ(s.coveredInside, 1.0);
    EXPECT_NEAR(s.meanCoveredAlpha, 200, 5);
    EXPECT_EQ(s.cornerAlpha, 0);
    EXPECT_TRUE(s.premultipliedGrey);
    // Seven different images, matching the cycle of i % 7 that the stamps of a stroke step
    // through.
    EXPECT_EQ(s.distinctImages, 7);
}

}  // namespace
