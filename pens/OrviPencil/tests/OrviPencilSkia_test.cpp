/*
 * Sends hand-made pen events to the pencil's renderer and checks what comes out: the stamps it
 * records, the state in its body, the dirty rectangle it reports and the pixels left in a small
 * bitmap. A typical stroke test wraps a Target in a Traced and sends down, move and up in that
 * order, since a move or up carries on from the state the down left. The stamp record lets
 * positions, radii and image order be compared as numbers, while Blank, ExpectHue and CoveredIn
 * look at the bitmap. For damaged and huge strokes the number of stamps stands for the cost.
 */
#include "OrviPencilSkia.h"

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
using Orvi::Error;
using Orvi::PencilSkia;
using Orvi::PenEvent;
using Orvi::RectF;
using Orvi::StampRecord;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kFinger = PenEvent::TOOLTYPE_FINGER;
constexpr int kTablet = PenEvent::TOOLTYPE_ORVI;

// A pencil over the target that records the stamps it lays.
struct Traced {
    // The pen keeps the plain address of the stamps member, so a Traced has to stay where it was
    // built: after a move the pen would still write into the old object. The target has to outlive
    // it too, because the pen draws into its bitmap.
    Traced(Target& t, float size, bool curve, int color = int(0xFF000000))
        : pen(MakePen<PencilSkia>(t, size, color, curve)) {
        // TraceStamps does nothing while the pen has no body, so it has to follow MakePen.
        pen->TraceStamps(&stamps);
    }
    // Builds a fresh event per call, so whatever the pen writes into the event is lost to the
    // caller; a test that needs it makes the event itself. The last sample becomes the event's
    // current point and the ones before it its history.
    bool Draw(int action, std::vector<Sample> samples, int tool = kTablet,
              int source = PenEvent::SOURCE_ORVI) {
        auto e = Event(action, samples, tool, source);
        return pen->Draw(e.get(), &dirty);
    }
    std::unique_ptr<PencilSkia> pen;
    std::vector<StampRecord> stamps;
    RectF dirty{};
};

// ---- values ----

TEST(PencilSkiaFrame, ValuesAfterConstruct) {
    PencilSkia pen;
    ASSERT_TRUE(pen.Construct());
    EXPECT_EQ(pen.GetSize(), 10.0f);  // above the largest setting, as given
    EXPECT_EQ(uint32_t(pen.GetColor()), 0xFF000000u);
    EXPECT_TRUE(pen.IsCurveEnabled());
    EXPECT_EQ(pen.GetMinSettingValue(), 1.0f);
    EXPECT_EQ(pen.GetMaxSettingValue(), 8.0f);
    // Size 10 would give a step of 2, but Construct leaves the starting step of 5 until SetSize
    // runs.
    EXPECT_EQ(pen.Pencil()->minStepDistance, 5.0);
    EXPECT_EQ(pen.Pencil()->stampCounter, 0u);
    EXPECT_EQ(pen.Pencil()->width, 0.0);
    const struct {
        int id;
        bool used;
    } attributes[] = {{0, true}, {1, false}, {2, true}, {3, true}, {4, false}, {5, false}};
    for (const auto& a : attributes) EXPECT_EQ(pen.GetPenAttribute(a.id), a.used) << a.id;
    EXPECT_TRUE(pen.SetBackgroundBitmap(nullptr));
}

// The cases share one pen and their order matters: NaN is refused and must leave the size 1 and
// step 0.2 of the case before it. A negative size is stored as 0, and sizes above the largest
// setting are kept as given, so 20 gives a step of 4.
TEST(PencilSkiaFrame, SetSizeSetsTheMinimumStep) {
    PencilSkia pen;
    ASSERT_TRUE(pen.Construct());
    const struct {
        float size;
        bool ok;
        float stored;
        double step;
    } cases[] = {{8, true, 8, 1.6}, {-3, true, 0, 0},      {20, true, 20, 4},
                 {1, true, 1, 0.2}, {kNaN, false, 1, 0.2}, {1e30f, true, 1e30f, 2e29}};
    for (const auto& c : cases) {
        Error::SetError(0);
        EXPECT_EQ(pen.SetSize(c.size), c.ok) << c.size;
        EXPECT_EQ(pen.GetSize(), c.stored) << c.size;
        // The tolerance scales with the expected step, since a fixed one would be useless at both
        // 0.2 and 2e29. For the step of 0 it is 0, so that case has to match exactly.
        EXPECT_NEAR(pen.Pencil()->minStepDistance, c.step, c.step * 1e-6) << c.size;
        if (!c.ok) {
            EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
        }
    }
}

// Construct is left out on purpose, so there is no body. The operations must fail without touching
// it, and the log must carry the name that ClassName returns, not that of the shared base class.
TEST(PencilSkiaFrame, WithoutBodyOperationsNameThePencil) {
    PencilSkia pen;
    kavel_test::LogCapture log(3);
    Error::SetError(0);
    EXPECT_FALSE(pen.SetSize(3));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    EXPECT_TRUE(log.Has("Orvi::PencilSkia::SetSize m is NULL"));
    Target t(8, 8);
    auto e = Event(PenEvent::ACTION_DOWN, Sample{1, 1, 1});
    RectF r{};
    EXPECT_FALSE(pen.Draw(e.get(), &r));
    EXPECT_TRUE(log.Has("Orvi::PencilSkia::Draw m is NULL"));
}

// Worked through for 3 and 4 over a length of 10: the spacing is 7 / 4 = 1.75, 10 / 1.75 is 5.7,
// and that rounds up to 6. At widths of 0.01 the spacing would be 0.005, so the quarter pixel
// takes over and 100 / 0.25 gives 400. The last count, 4e9, is beyond a signed 32-bit integer,
// which is why counts are doubles.
TEST(PencilSkia, StampCountAndWidthStep) {
    const struct {
        double length, w, w2, count;
    } counts[] = {
        {10, 4, 4, 5},           // a quarter of the summed widths apart
        {10, 3, 4, 6},           // rounded up
        {1, 0, 5, 1},            // widths differ by more than the length
        {10, 0, 0, 0},           // nothing when both widths are 0
        {0, 4, 4, 0},            // no length, no stamp
        {100, 0.01, 0.01, 400},  // never closer than a quarter pixel
        {0.1, 0.001, 0.001, 1}, {1e9, 1e-6, 2e-6, 4e9},
    };
    for (const auto& c : counts)
        EXPECT_EQ(PencilSkia::PencilStampCount(c.length, c.w, c.w2), c.count)
            << c.length << " " << c.w << " " << c.w2;
    // The step is signed: from 6 to 2 over 4 stamps it is (2 - 6) / 4 = -1, so widths can shrink
    // along a piece.
    const struct {
        double w, w2, n, step;
    } steps[] = {{2, 6, 4, 1}, {6, 2, 4, -1}, {3, 3, 5, 0}, {0, 1, 4, 0.25}};
    for (const auto& s : steps)
        EXPECT_EQ(PencilSkia::PencilWidthStep(s.w, s.w2, s.n), s.step) << s.w << " " << s.w2;
}

// ---- the stroke's edge cases ----

TEST(PencilSkia, TapsDrawOneStamp) {
    // The expected r is a radius, half the width, hence the division by 4. For pressure 0.6 and
    // size 8 the width is (4.8 + 8) / 2 = 6.4 and r is 3.2. A touchscreen source counts as a
    // finger even with the tablet tool, so its pressure 1 is replaced by 0.5. In the moved cases
    // the down and up differ, which shows which of the two places the stamp.
    const struct {
        const char* name;
        bool curve;
        int tool;
        int source;
        float pressure;
        float size;
        Sample down, up;
        double x, y, r;
    } cases[] = {
        // With curves, at the down point, width (S x p + S) / 2.
        {"curve tablet",
         true,
         kTablet,
         PenEvent::SOURCE_ORVI,
         0.6f,
         8,
         {50, 50, 0.6f},
         {50, 50, 0.6f},
         50,
         50,
         (8 * 0.6 + 8) / 4},
        {"curve tablet moved",
         true,
         kTablet,
         PenEvent::SOURCE_ORVI,
         0.2f,
         8,
         {40, 40, 0.2f},
         {41, 40, 0.9f},
         40,
         40,
         (8 * 0.2 + 8) / 4},
        // A finger draws 0.75 x S whatever its pressure.
        {"curve finger",
         true,
         kFinger,
         PenEvent::SOURCE_TOUCHSCREEN,
         0.1f,
         8,
         {30, 60, 0.1f},
         {30, 60, 0.1f},
         30,
         60,
         0.75 * 8 / 2},
        {"curve touch pen",
         true,
         kTablet,
         PenEvent::SOURCE_TOUCHSCREEN,
         1,
         6,
         {30, 60, 1},
         {30, 60, 1},
         30,
         60,
         0.75 * 6 / 2},
        // Without curves, at the up point, width S x p / 2.
        {"line tablet",
         false,
         kTablet,
         PenEvent::SOURCE_ORVI,
         0.5f,
         8,
         {50, 50, 0.5f},
         {53, 51, 0.5f},
         53,
         51,
         8 * 0.5 / 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Target t(100, 100);
        Traced p(t, c.size, c.curve);
        ASSERT_TRUE(p.Draw(PenEvent::ACTION_DOWN, {c.down}, c.tool, c.source));
        EXPECT_TRUE(t.Blank());  // the down draws nothing
        ASSERT_TRUE(p.Draw(PenEvent::ACTION_UP, {c.up}, c.tool, c.source));
        ASSERT_EQ(p.stamps.size(), 1u);
        EXPECT_DOUBLE_EQ(p.stamps[0].x, c.x);
        EXPECT_DOUBLE_EQ(p.stamps[0].y, c.y);
        // Pressures travel as floats, so 0.6 arrives slightly off and the radius can't be compared
        // exactly.
        EXPECT_NEAR(p.stamps[0].r, c.r, 1e-6);
        EXPECT_EQ(p.stamps[0].image, 0);
        EXPECT_EQ(p.stamps[0].alpha, 255);
        // It reports the square grown by 4, truncated.
        EXPECT_EQ(p.stamps[0].bounds.left, std::trunc(float(c.x - c.r - 4)));
        // In the first case 50 + 3.2 + 4 = 57.2 becomes 57 on the right, and 42.8 becomes 42 on
        // the left: the fraction is dropped toward zero on both sides, not rounded outward.
        EXPECT_EQ(p.stamps[0].bounds.right, std::trunc(float(c.x + c.r + 4)));
        EXPECT_FALSE(t.Blank());
    }
}

TEST(PencilSkia, MovesShorterThanTheMinimumStepAreIgnored) {
    Target t(100, 100);
    Traced p(t, 8, true);  // S = 8: a minimum step of 1.6
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_DOWN, {{50, 50, 1}}));
    // The distances from the down point are 1.5, about 1.49 and about 1.41, all under 1.6. The
    // first two moves lie about 1.72 apart, so measuring from the previous sample instead of the
    // last accepted point would wrongly accept the second.
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE, {{51.5f, 50, 1}, {50.5f, 51.4f, 1}, {49, 49, 1}}));
    EXPECT_TRUE(p.stamps.empty());
    EXPECT_TRUE(t.Blank());
    EXPECT_EQ(p.pen->Pencil()->lastPoint.x, 50);
    EXPECT_EQ(p.pen->Pencil()->lastPoint.y, 50);
    // firstPoint stays set until a move is accepted, so skipped moves leave the stroke a tap.
    EXPECT_TRUE(p.pen->Pencil()->firstPoint);
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE, {{51.7f, 50, 1}}));
    EXPECT_FALSE(p.pen->Pencil()->firstPoint);
    EXPECT_FLOAT_EQ(float(p.pen->Pencil()->lastPoint.x), 51.7f);
}

// MakePen gives a pen whose step already follows its size, so this pen is built by hand to keep
// the starting step of 5.
TEST(PencilSkia, MinimumStepIsFiveUntilTheFirstSetSize) {
    Target t(100, 100);
    PencilSkia pen;
    ASSERT_TRUE(pen.Construct());
    ASSERT_TRUE(pen.SetBitmap(&t.bitmap));
    RectF r{};
    auto down = Event(PenEvent::ACTION_DOWN, Sample{20, 20, 1});
    auto near = Event(PenEvent::ACTION_MOVE, Sample{24.9f, 20, 1});
    ASSERT_TRUE(pen.Draw(down.get(), &r));
    ASSERT_TRUE(pen.Draw(near.get(), &r));
    EXPECT_TRUE(pen.Pencil()->firstPoint);  // 4.9 < 5 although the size is 10
    ASSERT_TRUE(pen.SetSize(10));           // now 2
    // The skipped move left the last point at (20, 20), so the same event is again 4.9 away and
    // now passes the step of 2. SetSize takes effect inside a running stroke.
    ASSERT_TRUE(pen.Draw(near.get(), &r));
    EXPECT_FALSE(pen.Pencil()->firstPoint);
}

TEST(PencilSkia, FingerStrokesDrawThreeQuartersOfTheSize) {
    Target t(200, 100);
    Traced p(t, 8, true);
    ASSERT_TRUE(
        p.Draw(PenEvent::ACTION_DOWN, {{20, 50, 0.05f}}, kFinger, PenEvent::SOURCE_TOUCHSCREEN));
    // The event is kept in a variable because the checks below read what the pen wrote back into
    // it.
    auto move = Event(PenEvent::ACTION_MOVE, {{40, 52, 0.9f}, {60, 50, 0.1f}, {80, 55, 1}}, kFinger,
                      PenEvent::SOURCE_TOUCHSCREEN);
    ASSERT_TRUE(p.pen->Draw(move.get(), &p.dirty));
    // The pen wrote the finger pressure into the event and made it pen input.
    EXPECT_EQ(move->getToolType(), kTablet);
    // Index 0 is the oldest of the three samples, which came in at 0.9; getPressure gives the last
    // one, which came in at 1. Both must be 0.5, so history is rewritten along with the current
    // point.
    EXPECT_EQ(move->getHistoricalPressure(0), 0.5f);
    EXPECT_EQ(move->getPressure(), 0.5f);
    ASSERT_TRUE(
        p.Draw(PenEvent::ACTION_UP, {{100, 50, 0.01f}}, kFinger, PenEvent::SOURCE_TOUCHSCREEN));
    ASSERT_GT(p.stamps.size(), 20u);
    // Pressure 0.5 makes start and target width the same, (8 x 0.5 + 8) / 2 = 6, so the radius
    // stays 3 through the whole stroke whatever pressures were sent.
    for (const StampRecord& s : p.stamps) EXPECT_NEAR(s.r, 0.75 * 8 / 2, 1e-9);
}

TEST(PencilSkia, WidthsMoveTowardThePressureWidth) {
    // Curves: from (S p0 + S) / 2 toward (S p + S) / 2; lines: from S p toward S p.
    for (bool curve : {true, false}) {
        SCOPED_TRACE(curve);
        Target t(300, 100);
        Traced p(t, 8, curve);
        ASSERT_TRUE(p.Draw(PenEvent::ACTION_DOWN, {{10, 50, 0}}));
        ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE, {{110, 50, 1}}));
        ASSERT_GT(p.stamps.size(), 2u);
        // With curves the down pressure of 0 gives (0 + 8) / 2 = 4. Without curves the first piece
        // is expected to be 8 wide from its first stamp, the width of the point moved to, although
        // the down had pressure 0.
        const double start = curve ? 4 : 8, end = 8;
        EXPECT_NEAR(p.stamps.front().r * 2, start, 1e-9);
        for (size_t i = 1; i < p.stamps.size(); ++i) {
            // The radius may not fall from one stamp to the next, since the pressure only rises
            // here; 1e-9 allows for rounding as the width is added up step by step.
            EXPECT_GE(p.stamps[i].r, p.stamps[i - 1].r - 1e-9);
            EXPECT_LE(p.stamps[i].r * 2, end + 1e-9);
            // Spaced about half the mean width apart, along the path.
            EXPECT_LT(p.stamps[i].x - p.stamps[i - 1].x, end);
        }
    }
}

TEST(PencilSkia, StampImagesFollowTheirOrderAcrossTheStroke) {
    Target t(300, 200);
    Traced p(t, 6, true);
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_DOWN, {{20, 100, 0.5f}}));
    for (int k = 1; k < 8; ++k)
        ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE, {{20.f + 30 * k - 15, 100.f + (k % 2) * 10, 0.5f},
                                                   {20.f + 30 * k, 100.f - (k % 2) * 10, 0.7f}}));
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_UP, {{260, 100, 0.5f}}));
    ASSERT_GT(p.stamps.size(), 30u);
    // The order has to run on across pieces and events: restarting at image 0 for each piece would
    // repeat the same grain at short intervals. Stamp 7 is image 0 again, stamp 8 is image 1.
    for (size_t i = 0; i < p.stamps.size(); ++i) EXPECT_EQ(p.stamps[i].image, int(i % 7)) << i;
    // The counter holds the running total, not the image index, and keeps it after the up; the
    // next down sets it back.
    EXPECT_EQ(p.pen->Pencil()->stampCounter, p.stamps.size());
    // A new stroke starts again from image 0.
    p.stamps.clear();
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_DOWN, {{20, 20, 0.5f}}));
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_UP, {{20, 20, 0.5f}}));
    ASSERT_EQ(p.stamps.size(), 1u);
    EXPECT_EQ(p.stamps[0].image, 0);
}

TEST(PencilSkia, ColourSetDuringAStrokeGivesWayAtItsEnd) {
    Target t(200, 100);
    Traced p(t, 8, true, int(0xFF204080));
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_DOWN, {{20, 50, 1}}));
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE, {{60, 50, 1}, {100, 50, 1}}));
    // The stroke took its tint at the down, so this red must not show in the pieces that follow,
    // and the end of the stroke puts the starting colour back into the paint.
    ASSERT_TRUE(p.pen->SetColor(int(0xFFFF0000)));
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE, {{140, 50, 1}}));
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_UP, {{180, 50, 1}}));
    EXPECT_EQ(uint32_t(p.pen->GetColor()), 0xFF204080u);
    // The whole stroke is in the colour it started with.
    ExpectHue(t, 0xFF204080u);
    // A stroke that drew no piece keeps the colour set meanwhile.
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_DOWN, {{20, 20, 1}}));
    // A tap lays a stamp but no piece, so its end doesn't restore the colour and the green set
    // here stays.
    ASSERT_TRUE(p.pen->SetColor(int(0xFF00FF00)));
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_UP, {{20, 20, 1}}));
    EXPECT_EQ(uint32_t(p.pen->GetColor()), 0xFF00FF00u);
}

TEST(PencilSkia, RedrawOfOnePointDrawsOneStampThere) {
    for (bool curve : {true, false}) {
        SCOPED_TRACE(curve);
        Target t(100, 100);
        Traced p(t, 8, curve);
        // A redraw carries the stroke in one event, the points as history and the up point last.
        // Here the history holds the single point (30, 40) and (90, 90) is the up.
        auto e = Event(PenEvent::ACTION_UP, {{30, 40, 1}, {90, 90, 1}});
        // Four different values, so that a write to any checked edge would show.
        RectF r{1, 2, 3, 4};
        ASSERT_TRUE(p.pen->RedrawPen(e.get(), &r));
        if (curve) {
            ASSERT_EQ(p.stamps.size(), 1u);
            EXPECT_EQ(p.stamps[0].x, 30);
            EXPECT_EQ(p.stamps[0].y, 40);
            EXPECT_DOUBLE_EQ(p.stamps[0].r, 4);  // (8 x 1 + 8) / 2 wide
        } else {
            // Straight: a stroke of one point ends with a stamp at its up point, S x p / 2 wide.
            ASSERT_EQ(p.stamps.size(), 1u);
            EXPECT_EQ(p.stamps[0].x, 90);
            EXPECT_EQ(p.stamps[0].y, 90);
            EXPECT_DOUBLE_EQ(p.stamps[0].r, 2);
        }
        // The caller's rectangle is not written.
        EXPECT_EQ(r.left, 1);
        EXPECT_EQ(r.bottom, 4);
    }
    Target t(10, 10);
    Traced p(t, 8, true);
    // A lone sample has no history, so there is no stroke to replay and the call is refused.
    auto none = Event(PenEvent::ACTION_UP, Sample{3, 3, 1});
    RectF r{};
    Error::SetError(0);
    EXPECT_FALSE(p.pen->RedrawPen(none.get(), &r));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

TEST(PencilSkia, DirtyRectanglesCoverTheirPieces) {
    Target t(100, 100);
    Traced p(t, 8, true);
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_DOWN, {{10, 10, 1}}));
    // Left and top are 10 - 8 = 2, right is 30 + 8 = 38 and bottom 20 + 8 = 28.
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE, {{30, 20, 1}}));
    // From segmentStart and lastPoint before the event (both the down point) to the new point,
    // grown by S / 2 + 4 = 8 and clipped to the bitmap.
    EXPECT_EQ(p.dirty.left, 2);
    EXPECT_EQ(p.dirty.top, 2);
    EXPECT_EQ(p.dirty.right, 38);
    EXPECT_EQ(p.dirty.bottom, 28);
    // The first piece ended halfway between (10, 10) and (30, 20), so the next starts at (20, 15)
    // and its left edge is 20 - 8 = 12. On the right 95 + 8 = 103 is cut to the bitmap's 100.
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE, {{95, 98, 1}}));
    EXPECT_EQ(p.dirty.left, 12);  // segmentStart (20, 15) grown
    EXPECT_EQ(p.dirty.right, 100);
    EXPECT_EQ(p.dirty.bottom, 100);
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_UP, {{99, 99, 1}}));
    EXPECT_EQ(p.dirty.right, 107);  // the end is not clipped
    for (const StampRecord& s : p.stamps) {
        EXPECT_GE(s.x, 10);
        EXPECT_LE(s.x, 99);
    }
}

TEST(PencilSkia, SizeZeroAcceptsEveryPointAndDrawsNothing) {
    for (bool curve : {true, false}) {
        Target t(100, 100);
        Traced p(t, 0, curve);
        ASSERT_TRUE(p.Draw(PenEvent::ACTION_DOWN, {{10, 10, 1}}));
        // With a step of 0 even the point 0.1 away is accepted. The stroke's state moves on as
        // usual, but both widths of a piece are 0, so the stamp count is 0.
        ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE, {{10.1f, 10, 1}, {50, 50, 1}, {90, 20, 0.5f}}));
        EXPECT_FLOAT_EQ(float(p.pen->Pencil()->lastPoint.x), 90);
        ASSERT_TRUE(p.Draw(PenEvent::ACTION_UP, {{90, 20, 1}}));
        EXPECT_TRUE(p.stamps.empty()) << curve;
        EXPECT_TRUE(t.Blank()) << curve;
    }
}

TEST(PencilSkia, PointsThatCannotBeUsedAreSkipped) {
    Target t(100, 100);
    Traced p(t, 8, true);
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_DOWN, {{10, 10, 1}}));
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE, {{kNaN, 10, 1}, {40, 40, kNaN}, {30, 10, 1}}));
    EXPECT_FLOAT_EQ(float(p.pen->Pencil()->lastPoint.x), 30);
    // An end that can't be used still returns true and must not pull the stroke anywhere.
    ASSERT_TRUE(p.Draw(PenEvent::ACTION_UP, {{kNaN, kNaN, 1}}));
    for (const StampRecord& s : p.stamps) {
        EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.r));
        // The last usable point is at x = 30, so a stamp further right would mean that the skipped
        // point at 40 had entered the path.
        EXPECT_LE(s.x, 31);
    }
    // A down that cannot be used starts no stroke.
    Target u(50, 50);
    Traced q(u, 8, true);
    // The unusable down also returns true. The move and up after it are valid points but have no
    // stroke to join, so the bitmap stays blank.
    ASSERT_TRUE(q.Draw(PenEvent::ACTION_DOWN, {{kNaN, 10, 1}}));
    ASSERT_TRUE(q.Draw(PenEvent::ACTION_MOVE, {{30, 30, 1}}));
    ASSERT_TRUE(q.Draw(PenEvent::ACTION_UP, {{30, 30, 1}}));
    EXPECT_TRUE(u.Blank());
}

// ---- damaged strokes ----

TEST(PencilSkia, ShrinkingWidthsOnLongSegmentsStayCheap) {
    // Widths shrinking toward 0 along segments far longer than the bitmap: stamps are laid where
    // the piece meets the bitmap, at least a quarter pixel apart.
    const struct {
        // A pass is at least 4 million pixels long, which at a quarter pixel would be 16 million
        // stamps. Crossing 256 pixels takes about 1024, so a few passes stay far below the limit
        // of 20000.
        const char* name;
        bool curve;
        float size;
        float p0, p1;
    } cases[] = {
        {"line to nothing", false, 8, 1, 0},
        {"line near nothing", false, 8, 1e-6f, 1e-7f},
        {"curve small size", true, 1e-6f, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Target t(256, 256);
        Traced p(t, c.size, c.curve);
        ASSERT_TRUE(p.Draw(PenEvent::ACTION_DOWN, {{-2e6f, 100, c.p0}}));
        ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE, {{2e6f, 120, c.p1}, {-2e6f, 140, c.p0}}));
        ASSERT_TRUE(p.Draw(PenEvent::ACTION_UP, {{3e6f, 160, c.p1}}));
        EXPECT_LT(p.stamps.size(), 20000u);
        for (const StampRecord& s : p.stamps) {
            EXPECT_GT(s.x, -20);
            EXPECT_LT(s.x, 276);
        }
        // A quarter pixel apart along the path (a little less as the crow flies on a curve).
        for (size_t i = 1; i < p.stamps.size(); ++i) {
            const double d =
                std::hypot(p.stamps[i].x - p.stamps[i - 1].x, p.stamps[i].y - p.stamps[i - 1].y);
            EXPECT_GE(d, 0.24) << i;
            // One failure is enough; without the break a broken spacing could print thousands of
            // lines.
            if (d < 0.24) break;
        }
    }
}

TEST(PencilSkia, HugeSizesDrawWithinTheBitmap) {
    for (bool curve : {true, false}) {
        Target t(64, 64);
        Traced p(t, 1e30f, curve, int(0xFF336699));
        // Points further apart than the minimum step (a fifth of the size).
        ASSERT_TRUE(p.Draw(PenEvent::ACTION_DOWN, {{-1e30f, 10, 1}}));
        // The points swap sides, 2e30 apart, so they clear the minimum step of 2e29.
        for (int k = 0; k < 40; ++k)
            ASSERT_TRUE(p.Draw(PenEvent::ACTION_MOVE, {{(k % 2 ? -1e30f : 1e30f), 10.f + k, 1}}));
        ASSERT_TRUE(p.Draw(PenEvent::ACTION_UP, {{40, 40, 1}}));
        // The bitmap is covered in the pen colour (within 2), and the stroke stopped laying
        // stamps once nothing more could show.
        EXPECT_TRUE(Orvi::CoveredIn(reinterpret_cast<const uint8_t*>(t.pixels.data()), 64, 64,
                                    64 * 4, 0xFF336699u))
            << curve;
        EXPECT_TRUE(p.pen->Pencil()->covered) << curve;
        // A grainy stamp leaves pixels open, so it takes several to cover the bitmap; after that
        // the covered flag has to stop the rest.
        EXPECT_LT(p.stamps.size(), 60u) << curve;
        ExpectHue(t, 0xFF336699u);
    }
}

// ---- what is drawn ----

TEST(PencilSkia, DrawnPixelsHaveThePenHueAndTheStampAlpha) {
    const uint32_t colors[] = {0xFF000000, 0xFF1A3C8E, 0xFFFF8000, 0xFFFFFFFF, 0xFF00C020};
    const int maxStamp = MaxStampAlpha(Orvi::kPencilStamps);
    for (uint32_t color : colors) {
        for (bool curve : {true, false}) {
            SCOPED_TRACE(::testing::Message() << std::hex << color << " " << curve);
            Target t(128, 128);
            auto pen = MakePen<PencilSkia>(t, 6, int(color), curve);
            auto samples = Wave(128);
            DrawLive(*pen, samples, kTablet, PenEvent::SOURCE_ORVI);
            ExpectHue(t, color);
            // One stamp lays no more than its image's alpha.
            Target tap(32, 32);
            auto one = MakePen<PencilSkia>(tap, 8, int(color), curve);
            std::vector<Sample> dot{{16, 16, 1}, {16, 16, 1}};
            DrawLive(*one, dot, kTablet, PenEvent::SOURCE_ORVI);
            // Overlapping stamps in a stroke build up more alpha than one image holds, so this
            // limit is tested on a tap. The lower bound allows for a stamp 8 or 4 pixels wide
            // missing its image's peak. Multiplying before dividing matters in integers, where 3 /
            // 4 alone is 0.
            EXPECT_LE(MaxAlpha(tap), maxStamp);
            EXPECT_GE(MaxAlpha(tap), maxStamp * 3 / 4);
            ExpectHue(tap, color);
        }
    }
}

// Pins the constant stamp data by its statistics. Corners must be clear or the square outline of a
// stamp would show, grey lets the pen colour tint it, and seven distinct images match the cycle
// tested above.
TEST(PencilSkia, StampImagesAreGrainyGreyDiscs) {
    const StampStats s = StatsOf(Orvi::kPencilStamps);
    EXPECT_NEAR(s.coveredInside, 0.8, 0.03);
    EXPECT_NEAR(s.meanCoveredAlpha, 150, 8);
    EXPECT_EQ(s.cornerAlpha, 0);
    EXPECT_TRUE(s.premultipliedGrey);
    EXPECT_EQ(s.distinctImages, 7);
}

}  // namespace
