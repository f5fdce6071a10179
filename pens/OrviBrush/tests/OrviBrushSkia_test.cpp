/*
 * Drives BrushSkia through Draw and RedrawPen with made-up events and checks what comes out. Some
 * tests hang a trace vector on the pen and count or measure the recorded pieces; others read the
 * pixels of a small bitmap, the dirty rectangle or the stroke state in the body. Events within a
 * stroke build on each other, since the pen carries its state from one to the next. The last group
 * feeds non-finite points, huge sizes and far coordinates.
 */
#include "OrviBrushSkia.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "PenFixture.h"
#include "orvi/Error.h"
#include "orvi/String.h"

namespace {

using namespace pen_test;
using Orvi::BrushSkia;
using Orvi::Error;
using Orvi::PenEvent;
using Orvi::RectF;
using Piece = BrushSkia::Piece;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Opaque, because the pen forces its alpha to 0xFF: a fully covered pixel can then be compared
// with this value directly.
constexpr uint32_t kColor = 0xFF1A3C8E;

std::unique_ptr<BrushSkia> MakeBrush(Target& t, float size = 10, bool curve = true) {
    return MakePen<BrushSkia>(t, size, int(kColor), curve);
}

int Count(const std::vector<Piece>& pieces, Piece::Kind kind) {
    return int(std::count_if(pieces.begin(), pieces.end(),
                             [&](const Piece& p) { return p.kind == kind; }));
}

// Draws one event and returns its dirty rectangle.
RectF DrawOne(BrushSkia& pen, int action, std::vector<Sample> samples,
              int tool = PenEvent::TOOLTYPE_ORVI, int source = PenEvent::SOURCE_ORVI) {
    // The last sample is the event's own point and those before it are its history. The event is
    // local, so pressures the pen writes back do not reach the caller.
    RectF r{};
    auto e = Event(action, samples, tool, source);
    EXPECT_TRUE(pen.Draw(e.get(), &r));
    return r;
}

// ---- the frame values of the brush ----

TEST(BrushSkiaFrame, ValuesAfterConstruct) {
    BrushSkia pen;
    ASSERT_TRUE(pen.Construct());
    EXPECT_EQ(pen.GetSize(), 0.0f);
    EXPECT_EQ(uint32_t(pen.GetColor()), 0xFF000000u);
    EXPECT_TRUE(pen.IsCurveEnabled());
    EXPECT_EQ(pen.GetMinSettingValue(), 6.0f);
    EXPECT_EQ(pen.GetMaxSettingValue(), 20.0f);
    EXPECT_EQ(pen.DrawState(), BrushSkia::STATE_ENDED);
    EXPECT_TRUE(pen.SetBackgroundBitmap(nullptr));
    Orvi::String setting;
    setting.Construct("x");
    EXPECT_FALSE(pen.SetAdvancedSetting(setting));
    ASSERT_NE(pen.GetAdvancedSetting(), nullptr);
    EXPECT_TRUE(pen.GetAdvancedSetting()->IsEmpty());
    const struct {
        int id;
        bool used;
    } attributes[] = {{0, true}, {1, false}, {2, true}, {3, true}, {4, false}, {-1, false}};
    for (const auto& a : attributes) EXPECT_EQ(pen.GetPenAttribute(a.id), a.used) << a.id;
}

TEST(BrushSkiaFrame, SettersStoreWhatTheyMay) {
    BrushSkia pen;
    ASSERT_TRUE(pen.Construct());
    const struct {
        float size;
        bool ok;
        float stored;
    } sizes[] = {{-5, true, 0}, {40, true, 40}, {kNaN, false, 40}, {kInf, false, 40}};
    // One pen runs through the rows in order, so the refused NaN and infinity have to leave the 40
    // of the earlier row in place, while -5 is accepted and stored as 0.
    for (const auto& c : sizes) {
        EXPECT_EQ(pen.SetSize(c.size), c.ok) << c.size;
        EXPECT_EQ(pen.GetSize(), c.stored) << c.size;
    }
    // The colour is always opaque.
    EXPECT_TRUE(pen.SetColor(0x12345678));
    EXPECT_EQ(uint32_t(pen.GetColor()), 0xFF345678u);
}

// ---- strokes ----

TEST(BrushStroke, TapIsOneCircleOfTheWidthAtPenPressure) {
    Target t(64, 64);
    auto pen = MakeBrush(t, 10);
    std::vector<Piece> trace;
    pen->SetTrace(&trace);
    DrawOne(*pen, PenEvent::ACTION_DOWN, {{30, 30, 1}});
    EXPECT_TRUE(t.Blank());  // the down draws nothing
    const RectF r = DrawOne(*pen, PenEvent::ACTION_UP, {{30, 30, 1}});
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].kind, Piece::STAMP);
    EXPECT_DOUBLE_EQ(trace[0].x, 30);
    EXPECT_DOUBLE_EQ(trace[0].y, 30);
    EXPECT_DOUBLE_EQ(trace[0].r, 5);  // width 10 x (1 + 1) / 2
    EXPECT_EQ(r.left, 30 - 9.0f);     // the point grown by 10 / 2 + 4
    EXPECT_EQ(r.bottom, 30 + 9.0f);
    // A disc of radius 5: its core in the pen colour, nothing far outside.
    EXPECT_EQ(t.At(30, 30), kColor);
    EXPECT_EQ(t.At(33, 30), kColor);
    EXPECT_EQ(t.Alpha(30, 42), 0u);
    EXPECT_EQ(t.Alpha(18, 30), 0u);
}

TEST(BrushStroke, SmallBrushDrawsRibbonsOnlyFromTheDownPoint) {
    Target t(128, 64);
    auto pen = MakeBrush(t, 4);
    std::vector<Piece> trace;
    pen->SetTrace(&trace);
    // Steps of 1.6 pixels are just over the 1.5 at which a point is accepted. A brush of size 10
    // would stamp at this speed; size 4 makes a ribbon of each of the roughly 60 points.
    auto samples = Line(10, 110, 30, 1.6f, 1);
    DrawLive(*pen, samples, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI);
    EXPECT_EQ(Count(trace, Piece::STAMP), 0);
    ASSERT_GE(Count(trace, Piece::RIBBON), 50);
    // The first piece starts as a point at the down position.
    EXPECT_EQ(trace[0].kind, Piece::RIBBON);
    EXPECT_FLOAT_EQ(float(trace[0].x), 10);
    EXPECT_FLOAT_EQ(float(trace[0].y), 30);
    EXPECT_EQ(trace.back().kind, Piece::CLOSING_RIBBON);
    EXPECT_EQ(t.At(60, 30), kColor);
}

TEST(BrushStroke, LargeBrushStampsSlowMovesAndRibbonsFastOnes) {
    // At size 10 the limit is a fifth of the size, 2 pixels, and the two steps lie on either side
    // of it. Both exceed 1.5, so no point is dropped.
    const struct {
        float step;
        bool stamps;
    } cases[] = {{1.9f, true}, {3.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        Target t(128, 64);
        auto pen = MakeBrush(t, 10);
        std::vector<Piece> trace;
        pen->SetTrace(&trace);
        DrawOne(*pen, PenEvent::ACTION_DOWN, {{10, 30, 1}});
        // The first accepted point of a brush larger than 5 is always stamped.
        DrawOne(*pen, PenEvent::ACTION_MOVE, {{10 + c.step, 30, 1}});
        EXPECT_GT(Count(trace, Piece::STAMP), 0);
        EXPECT_EQ(Count(trace, Piece::RIBBON), 0);
        // Drops the stamps of the first segment, which are laid at either speed.
        trace.clear();
        for (int i = 2; i < 12; ++i)
            DrawOne(*pen, PenEvent::ACTION_MOVE, {{10 + i * c.step, 30, 1}});
        EXPECT_EQ(Count(trace, Piece::STAMP) > 0, c.stamps);
        EXPECT_EQ(Count(trace, Piece::RIBBON) > 0, !c.stamps);
    }
}

// Each row gives the pressures sent and those the stroke should use. In the first, 0.2 may rise to
// 0.22, then 0.242, then 0.2662. In the third, 2.0 ends as 1.1 x 0.52 = 0.572. The last shows that
// a negative pressure counts as 0 before the limit is applied, so the 1.0 after it is taken whole.
TEST(BrushStroke, PressureChangesByATenthPerPoint) {
    const struct {
        float down;
        std::vector<float> moves;
        std::vector<float> limited;
    } cases[] = {
        {0.2f, {1.0f, 1.0f, 1.0f}, {0.22f, 0.242f, 0.2662f}},
        {1.0f, {0.0f, 0.0f}, {0.9f, 0.81f}},
        {0.5f, {0.52f, 2.0f}, {0.52f, 0.572f}},
        // A stroke that starts at pressure 0 takes its first pressure above 0 as it comes.
        {0.0f, {0.0f, 0.8f, 1.0f}, {0.0f, 0.8f, 0.88f}},
        {0.0f, {-1.0f, 1.0f}, {0.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.down);
        Target t(128, 64);
        auto pen = MakeBrush(t, 10);
        DrawOne(*pen, PenEvent::ACTION_DOWN, {{10, 30, c.down}});
        for (size_t i = 0; i < c.moves.size(); ++i) {
            DrawOne(*pen, PenEvent::ACTION_MOVE, {{10 + 5.0f * (i + 1), 30, c.moves[i]}});
            EXPECT_NEAR(pen->Brush()->prevPressure, c.limited[i], 1e-5) << i;
            EXPECT_NEAR(pen->Brush()->width, 10 * (1 + c.limited[i]) / 2, 1e-4) << i;
        }
    }
}

TEST(BrushStroke, SizeBelowOneBecomesOneAtTheStart) {
    for (bool redraw : {false, true}) {
        Target t(64, 64);
        // The down event and the replay both start in BeginCurve, so both have to leave the
        // setting itself at 1.
        auto pen = MakeBrush(t, 0);
        EXPECT_EQ(pen->GetSize(), 0.0f);
        if (redraw)
            ASSERT_TRUE(Redraw(*pen, {{10, 10, 1}, {20, 20, 1}, {30, 20, 1}}, 2));
        else
            DrawOne(*pen, PenEvent::ACTION_DOWN, {{10, 10, 1}});
        EXPECT_EQ(pen->GetSize(), 1.0f) << redraw;
    }
}

TEST(BrushStroke, TurnsGetAJointCircle) {
    // The first row goes straight on and the second turns by a right angle. The joint sits in the
    // middle of the last segment, between (10, 0) and (10, 10), with half the width of 4 as its
    // radius.
    const struct {
        Sample second;
        int joints;
        double x, y, r;
    } cases[] = {{{20, 0, 1}, 0, 0, 0, 0}, {{10, 10, 1}, 1, 10, 5, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second.y);
        Target t(64, 64);
        auto pen = MakeBrush(t, 4);
        std::vector<Piece> trace;
        pen->SetTrace(&trace);
        DrawOne(*pen, PenEvent::ACTION_DOWN, {{0, 0, 1}});
        DrawOne(*pen, PenEvent::ACTION_MOVE, {{10, 0, 1}});
        EXPECT_EQ(Count(trace, Piece::JOINT), 0);  // the first piece runs straight on
        DrawOne(*pen, PenEvent::ACTION_MOVE, {c.second});
        ASSERT_EQ(Count(trace, Piece::JOINT), c.joints);
        if (c.joints) {
            // A joint is recorded after the ribbon it belongs to, so it is the last piece.
            const Piece& j = trace.back();
            EXPECT_EQ(j.kind, Piece::JOINT);
            EXPECT_NEAR(j.x, c.x, 1e-9);
            EXPECT_NEAR(j.y, c.y, 1e-9);
            EXPECT_NEAR(j.r, c.r, 1e-9);
        }
    }
}

TEST(BrushStroke, FingerPressuresAreWrittenBack) {
    Target t(256, 64);
    auto pen = MakeBrush(t, 10);
    // Slow points (1 pixel apart would be ignored; 2 pixels keeps the target at 1).
    auto samples = Line(10, 80, 30, 2, 0.9f);
    int stored = 0;
    DrawLive(*pen, samples, PenEvent::TOOLTYPE_FINGER, PenEvent::SOURCE_TOUCHSCREEN, 3, &stored);
    EXPECT_EQ(stored, PenEvent::TOOLTYPE_ORVI);
    EXPECT_EQ(samples[0].pressure, 0.5f);
    // The eight points after the down keep 0.5; from the ninth on the distance decides.
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(samples[i].pressure, 0.5f) << i;
    EXPECT_NE(samples[9].pressure, 0.5f);
    EXPECT_EQ(samples.back().pressure, 0.1f);  // the up event
    // A tablet keeps its own pressures.
    Target u(256, 64);
    auto tablet = MakeBrush(u, 10);
    auto plain = Line(10, 80, 30, 2, 0.9f);
    DrawLive(*tablet, plain, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI);
    for (const Sample& s : plain) EXPECT_EQ(s.pressure, 0.9f);
}

TEST(BrushStroke, DirtyRectanglesFollowThePoints) {
    Target t(100, 100);
    auto pen = MakeBrush(t, 10);
    DrawOne(*pen, PenEvent::ACTION_DOWN, {{5, 50, 1}});
    // A move reaches beyond the left edge: clipped to the bitmap.
    RectF move = DrawOne(*pen, PenEvent::ACTION_MOVE, {{10, 50, 1}, {20, 55, 1}});
    // On the left, 5 - 9 = -4 is cut to 0. The other sides come from the outermost points moved
    // out by 9, which is half the size plus 4.
    EXPECT_EQ(move.left, 0.0f);
    EXPECT_EQ(move.top, 50 - 9.0f);
    EXPECT_EQ(move.right, 20 + 9.0f);
    EXPECT_EQ(move.bottom, 55 + 9.0f);
    RectF far = DrawOne(*pen, PenEvent::ACTION_MOVE, {{98, 60, 1}});
    EXPECT_EQ(far.right, 100.0f);
    // The up's rectangle is not clipped.
    RectF up = DrawOne(*pen, PenEvent::ACTION_UP, {{99, 60, 1}});
    EXPECT_EQ(up.right, 99 + 9.0f);
}

TEST(BrushStroke, CoreOfAStrokeIsExactlyThePenColour) {
    for (bool curve : {true, false}) {
        SCOPED_TRACE(curve);
        Target t(128, 64);
        // At size 16 a step of 3 is under the limit of 3.2, so the curved run is stamped too. The
        // stroke reaches from about y = 24 to 40, which leaves the rows tested below well inside.
        auto pen = MakeBrush(t, 16, curve);
        auto samples = Line(10, 110, 32, 3, 1);
        DrawLive(*pen, samples, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI);
        for (int x = 20; x < 100; ++x)
            for (int y = 28; y <= 36; ++y) ASSERT_EQ(t.At(x, y), kColor) << x << "," << y;
        // The blur softens the edge: partly covered pixels lie just outside the stroke.
        int soft = 0;
        for (int y = 0; y < 64; ++y) {
            const uint32_t a = t.Alpha(60, y);
            soft += a > 0 && a < 255;
        }
        EXPECT_GE(soft, 2);
        EXPECT_EQ(t.Alpha(60, 5), 0u);
    }
}

TEST(BrushStroke, StraightFormsStampCirclesAtEventPressure) {
    Target t(128, 64);
    auto pen = MakeBrush(t, 10, false);
    std::vector<Piece> trace;
    pen->SetTrace(&trace);
    DrawOne(*pen, PenEvent::ACTION_DOWN, {{10, 30, 0.5f}});
    // The down's pressure does not set the width; the move's does, 10 x 0.5 = 5.
    DrawOne(*pen, PenEvent::ACTION_MOVE, {{30, 30, 0.5f}});
    // 20 pixels at width 5: spacing 2, 10 + 1 circles, the end one left to the next segment.
    ASSERT_EQ(Count(trace, Piece::STAMP), 11);
    EXPECT_DOUBLE_EQ(trace[0].r, 2.5);
    EXPECT_DOUBLE_EQ(trace[0].x, 10);
    // The up stamps on from width 5 to 10, its end point left without a circle.
    DrawOne(*pen, PenEvent::ACTION_UP, {{50, 30, 1}});
    EXPECT_EQ(Count(trace, Piece::RIBBON), 0);
    ASSERT_EQ(Count(trace, Piece::STAMP), 22);
    // The circles are numbered 0 to 10 and the width grows by 5 / 11 at each, so the last is about
    // 9.55 wide and the full 10 is not reached.
    EXPECT_NEAR(trace.back().r, (5 + 10 * 5.0 / 11) / 2, 1e-6);
    // A tap with curves off: one circle of size x pressure at the up point.
    trace.clear();
    DrawOne(*pen, PenEvent::ACTION_DOWN, {{60, 30, 1}});
    // The one pixel of movement comes with the up and not with a move, so no line has begun and
    // the circle goes to the up's position.
    DrawOne(*pen, PenEvent::ACTION_UP, {{61, 30, 0.8f}});
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_DOUBLE_EQ(trace[0].x, 61);
    EXPECT_NEAR(trace[0].r, 4, 1e-6);
}

TEST(BrushStroke, EventsOutsideAStrokeDrawNothing) {
    Target t(64, 64);
    auto pen = MakeBrush(t, 10);
    EXPECT_EQ(pen->DrawState(), BrushSkia::STATE_ENDED);
    // No down came first, so the state is still ended. Draw succeeds all the same, as DrawOne
    // checks.
    DrawOne(*pen, PenEvent::ACTION_MOVE, {{10, 10, 1}, {30, 30, 1}});
    DrawOne(*pen, PenEvent::ACTION_UP, {{40, 40, 1}});
    EXPECT_TRUE(t.Blank());
}

TEST(BrushStroke, RedrawWithoutHistoryFails) {
    for (bool curve : {true, false}) {
        Target t(64, 64);
        auto pen = MakeBrush(t, 10, curve);
        // Cleared first, so that an error left by earlier work cannot pass for this one.
        Error::SetError(0);
        auto e = Event(PenEvent::ACTION_UP, {{10, 10, 1}});
        RectF r{};
        EXPECT_FALSE(pen->RedrawPen(e.get(), &r));
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
        EXPECT_TRUE(t.Blank());
        // Nor with history made only of unusable points.
        auto bad = Event(PenEvent::ACTION_UP, {{kNaN, 1, 1}, {1, kInf, 1}, {10, 10, 1}});
        // The event's own point is usable here, but a replay cannot start from it.
        EXPECT_FALSE(pen->RedrawPen(bad.get(), &r));
        EXPECT_TRUE(t.Blank());
    }
}

TEST(BrushStroke, RedrawSetsTheRectangleAtTheEndPoint) {
    Target t(64, 64);
    auto pen = MakeBrush(t, 10);
    // Filled with other values first, to show that the replay sets the rectangle. It ends as the
    // bare end point, without the growth of a live move's.
    RectF r{1, 2, 3, 4};
    ASSERT_TRUE(Redraw(*pen, {{10, 10, 1}, {20, 20, 1}, {30, 25, 1}}, 2, &r));
    EXPECT_EQ(r.left, 30.0f);
    EXPECT_EQ(r.top, 25.0f);
    EXPECT_EQ(r.right, 30.0f);
    EXPECT_FALSE(t.Blank());
}

// ---- damaged input ----

TEST(BrushMends, NonFinitePointsAreSkipped) {
    for (bool curve : {true, false}) {
        SCOPED_TRACE(curve);
        Target clean(128, 64), damaged(128, 64);
        auto a = MakeBrush(clean, 10, curve);
        auto b = MakeBrush(damaged, 10, curve);
        std::vector<Sample> good = Line(10, 110, 30, 4, 0.7f);
        std::vector<Sample> bad;
        for (size_t i = 0; i < good.size(); ++i) {
            bad.push_back(good[i]);
            // Adds nothing after the first or the last point, so the down and up events stay
            // usable and only moves are damaged. The three extra points are bad in x, in y and in
            // the pressure alone.
            if (i % 3 == 1 && i + 1 < good.size()) {
                bad.push_back({kNaN, 30, 0.7f});
                bad.push_back({50, kInf, 0.7f});
                bad.push_back({50, 30, kNaN});
            }
        }
        DrawLive(*a, good, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 1);
        DrawLive(*b, bad, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 1);
        // Equality pixel for pixel shows that a skipped point also leaves the width, the pressure
        // limit and the last point alone.
        EXPECT_EQ(clean.pixels, damaged.pixels);
        ASSERT_TRUE(Redraw(*b, bad, 2));
    }
}

TEST(BrushMends, HugeSizesAndFarPointsStayCheapAndInside) {
    // The rows cover a size far over the bound, slow moves with such a size, points that Near has
    // to bring back, long segments across the bitmap, and big circles on long segments. In the
    // fourth row the curved form runs over a million pixels to its first middle point, about
    // 350,000 steps at spacing 3, of which only those near the bitmap are laid.
    const struct {
        float size;
        std::vector<Sample> points;
    } cases[] = {
        {1e30f, {{10, 10, 1}, {12, 10, 1}, {14, 12, 1}, {30, 30, 1}}},
        {3e6f, {{10, 10, 1}, {11.6f, 10, 1}, {13.2f, 10, 1}, {14.8f, 10, 1}}},
        {10, {{10, 10, 1}, {1e30f, 10, 1}, {-1e30f, 1e30f, 1}, {30, 30, 1}}},
        {10, {{-1e7f, 32, 1}, {1e7f, 32, 1}, {-1e7f, 33, 1}}},
        {2e5f, {{-1e6f, 32, 1}, {1e6f, 32, 1}, {0, 1e6f, 1}}},
    };
    for (const auto& c : cases) {
        for (bool curve : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.size << " " << curve);
            Target t(64, 64);
            auto pen = MakeBrush(t, c.size, curve);
            const auto start = std::chrono::steady_clock::now();
            // A copy, since DrawLive can write pressures back into its samples and the rows are
            // const.
            auto samples = c.points;
            DrawLive(*pen, samples, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 1);
            ASSERT_TRUE(Redraw(*pen, c.points, 2));
            const auto spent = std::chrono::steady_clock::now() - start;
            EXPECT_LT(spent, std::chrono::seconds(2));
            // Whatever was drawn is the pen colour over transparency, nothing else.
            for (uint32_t p : t.pixels) {
                // Partly covered pixels hold a weaker colour, so only the opaque ones are
                // compared.
                if (p >> 24 == 255) {
                    ASSERT_EQ(p, kColor);
                }
            }
        }
    }
}

TEST(BrushMends, HugeSizeCoversTheBitmap) {
    Target t(64, 64);
    // Drawing bounds the size to 1048576, which at pressure 1 gives circles of radius about
    // 524288, so each one laid here covers all 64 by 64 pixels.
    auto pen = MakeBrush(t, 1e30f);
    auto samples = Line(10, 20, 30, 2, 1);
    DrawLive(*pen, samples, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI);
    for (uint32_t p : t.pixels) {
        ASSERT_EQ(p, kColor);
    }
}

}  // namespace
