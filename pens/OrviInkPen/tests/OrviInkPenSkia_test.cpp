/*
 * Drives the ink pen's renderer with made-up pen events on small in-memory targets and checks
 * return values, error codes, stroke state and pixels. The first group covers the frame:
 * construction, setters, stroke state and refused arguments. The next follows the stroke logic
 * through Ink(), the renderer's own body, and the static width and pressure formulas. The rest
 * measure drawn strokes and feed in damaged or extreme points, mostly both with curves and
 * without. Error codes are sticky between calls, so a test clears the code before the call it
 * judges.
 */
#include "OrviInkPenSkia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "PenFixture.h"
#include "kavel_test/LogCapture.h"
#include "orvi/Error.h"
#include "orvi/String.h"

namespace {

using namespace pen_test;
using Orvi::Error;
using Orvi::InkPenSkia;
using Orvi::PenEvent;
using Orvi::RectF;

// Used both as pen sizes, which SetSize must refuse, and as coordinates or pressures, which make a
// point be skipped.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A horizontal line of samples `step` apart at one pressure, none past x1.
std::vector<Sample> LineUpTo(float x0, float x1, float y, float step, float pressure) {
    std::vector<Sample> s;
    // x1 itself is included when the steps land on it: 10 to 110 by 5 gives 21 samples. The steps
    // used here are whole numbers, so adding them up in float stays exact.
    for (float x = x0; x <= x1; x += step) s.push_back({x, y, pressure});
    return s;
}

// An ink renderer, constructed and bound to the target: 10 wide, black and curved unless told.
std::unique_ptr<InkPenSkia> MakeInkPen(Target& t, float size = 10, int color = int(0xFF000000),
                                       bool curve = true) {
    return MakePen<InkPenSkia>(t, size, color, curve);
}

// Pixels of column x with at least half coverage.
int Thickness(const Target& t, int x) {
    int n = 0;
    // Edges are blurred, so counting from half coverage (128 of 255) gives roughly the circle's
    // diameter and leaves out the faint rim. The count runs over the whole column, so the column
    // should hold just one stroke.
    for (int y = 0; y < t.height; ++y) n += t.Alpha(x, y) >= 128;
    return n;
}

// ---- the frame: operations and their failures ----

TEST(InkPenSkiaFrame, ValuesAfterConstruct) {
    // Nothing is set after Construct, so these are the defaults that later tests rely on: size 10,
    // opaque black, curves on, no bitmap and no stroke in progress.
    InkPenSkia pen;
    ASSERT_TRUE(pen.Construct());
    EXPECT_EQ(pen.GetSize(), 10.0f);
    EXPECT_EQ(uint32_t(pen.GetColor()), 0xFF000000u);
    EXPECT_TRUE(pen.IsCurveEnabled());
    EXPECT_EQ(pen.GetMinSettingValue(), 1.0f);
    EXPECT_EQ(pen.GetMaxSettingValue(), 16.0f);
    EXPECT_EQ(pen.DrawState(), InkPenSkia::STATE_ENDED);
    EXPECT_EQ(pen.GetBitmap(), nullptr);
    ASSERT_NE(pen.GetAdvancedSetting(), nullptr);
    EXPECT_TRUE(pen.GetAdvancedSetting()->IsEmpty());
    Orvi::String setting;
    // The ink pen takes no advanced setting: the call is refused and the stored string stays
    // empty.
    setting.Construct("x");
    EXPECT_FALSE(pen.SetAdvancedSetting(setting));
    EXPECT_TRUE(pen.GetAdvancedSetting()->IsEmpty());
    EXPECT_TRUE(pen.SetBackgroundBitmap(nullptr));
    EXPECT_TRUE(pen.setProperty(nullptr));
    EXPECT_TRUE(pen.getProperty(&pen));
    // Only attributes 0, 2 and 3 are in use. The ids -1 and 5 lie just outside the known range and
    // must answer false instead of failing.
    const struct {
        int id;
        bool used;
    } attributes[] = {{0, true},  {1, false},  {2, true}, {3, true},
                      {4, false}, {-1, false}, {5, false}};
    for (const auto& a : attributes) EXPECT_EQ(pen.GetPenAttribute(a.id), a.used) << a.id;
}

TEST(InkPenSkiaFrame, SettersStoreWhatTheyMay) {
    InkPenSkia pen;
    ASSERT_TRUE(pen.Construct());
    // The rows run in order on one pen, so a refused value has to leave the previous one in place:
    // after 1e30 is stored, NaN and both infinities still read back 1e30. A negative size becomes
    // 0, while 40 and 0.5 are kept although they lie outside the 1 to 16 setting range.
    const struct {
        float size;
        bool ok;
        float stored;
    } sizes[] = {{-3, true, 0},        {40, true, 40},       {0.5f, true, 0.5f},
                 {1e30f, true, 1e30f}, {kNaN, false, 1e30f}, {kInf, false, 1e30f},
                 {-kInf, false, 1e30f}};
    for (const auto& c : sizes) {
        Error::SetError(0);
        EXPECT_EQ(pen.SetSize(c.size), c.ok) << c.size;
        EXPECT_EQ(pen.GetSize(), c.stored) << c.size;
        if (!c.ok) {
            EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
        }
    }
    // The alpha byte given by the caller is replaced with FF, so 0x80FF0000 is stored as
    // 0xFFFF0000 and the pen colour is always opaque.
    const struct {
        uint32_t in, out;
    } colors[] = {{0x00123456, 0xFF123456}, {0x80FF0000, 0xFFFF0000}, {0xFF00FF00, 0xFF00FF00}};
    for (const auto& c : colors) {
        EXPECT_TRUE(pen.SetColor(int(c.in)));
        EXPECT_EQ(uint32_t(pen.GetColor()), c.out);
    }
    EXPECT_TRUE(pen.SetCurveEnabled(false));
    EXPECT_FALSE(pen.IsCurveEnabled());
}

TEST(InkPenSkiaFrame, StrokeRectIsThePointsGrownBySize) {
    InkPenSkia pen;
    ASSERT_TRUE(pen.Construct());
    Orvi::String none;
    // The box around the points grows by the full size on each side, not by half of it. In the
    // first row x runs 10 to 30 and y 5 to 20, so size 4 gives 6, 1, 34, 24. The second point is
    // higher than the first there, which shows that the box is sorted. A count of zero or less
    // gives an empty rectangle.
    const struct {
        std::vector<Orvi::PointF> points;
        int count;
        float size;
        RectF expected;
    } cases[] = {
        {{{10, 20}, {30, 5}}, 2, 4, {6, 1, 34, 24}},
        {{{10, 10}, {20, 30}}, 2, 4, {6, 6, 24, 34}},
        {{{7, 9}}, 1, 2, {5, 7, 9, 11}},
        {{{10, 20}, {30, 5}}, 1, 4, {6, 16, 14, 24}},  // only the first `count` points
        {{{10, 20}}, 0, 4, {0, 0, 0, 0}},
        {{{10, 20}}, -2, 4, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // GetStrokeRect takes a pointer to points that may be changed, and the table is const, so
        // each row hands over a copy.
        auto points = c.points;
        const RectF r =
            pen.GetStrokeRect(points.data(), nullptr, nullptr, c.count, c.size, true, none);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST(InkPenSkiaFrame, WithoutBodyEveryCheckedOperationFails) {
    InkPenSkia pen;  // never constructed
    // The capture has to exist before the calls below, since the messages are looked up only after
    // all of them have run.
    kavel_test::LogCapture log(3);
    Target t(8, 8);
    auto e = Event(PenEvent::ACTION_DOWN, {1, 1, 1});
    RectF r{};
    Orvi::String none;
    Error::SetError(0);
    EXPECT_EQ(pen.GetSize(), -1.0f);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    EXPECT_TRUE(log.Has("Orvi::InkPenSkia::GetSize m is NULL"));
    // The calls are made while this table is being filled, one after the other. Results that are
    // not bool are turned into one, so that false means failure in every row.
    const struct {
        const char* name;
        bool result;
    } calls[] = {
        {"Draw", pen.Draw(e.get(), &r)},
        {"RedrawPen", pen.RedrawPen(e.get(), &r)},
        {"SetBitmap", pen.SetBitmap(&t.bitmap)},
        {"GetBitmap", pen.GetBitmap() != nullptr},
        {"SetSize", pen.SetSize(3)},
        {"SetColor", pen.SetColor(1)},
        {"GetColor", pen.GetColor() != 0},
        {"SetCurveEnabled", pen.SetCurveEnabled(true)},
        {"IsCurveEnabled", pen.IsCurveEnabled()},
        {"GetAdvancedSetting", pen.GetAdvancedSetting() != nullptr},
        {"GetPenAttribute", pen.GetPenAttribute(0)},
    };
    for (const auto& c : calls) {
        EXPECT_FALSE(c.result) << c.name;
        EXPECT_TRUE(log.Has(std::string("Orvi::InkPenSkia::") + c.name + " m is NULL")) << c.name;
    }
    // The points are null and the count is 3, so this returns an empty rectangle only because the
    // missing body is noticed before the points are read.
    const RectF sr = pen.GetStrokeRect(nullptr, nullptr, nullptr, 3, 1, true, none);
    EXPECT_EQ(sr.right, 0.0f);
    // Those that need no body answer as always.
    EXPECT_EQ(pen.GetMaxSettingValue(), 16.0f);
    EXPECT_TRUE(pen.SetBackgroundBitmap(nullptr));
    EXPECT_FALSE(pen.SetAdvancedSetting(none));
    EXPECT_TRUE(t.Blank());
}

TEST(InkPenSkiaFrame, SecondConstructKeepsTheBodyAndSettings) {
    InkPenSkia pen;
    ASSERT_TRUE(pen.Construct());
    pen.SetSize(7);
    pen.SetColor(0x00FF0000);
    // A second Construct returns false yet reports no error, so the code must still be 0
    // afterwards. Size and colour show that the existing body was kept and not replaced by one
    // with defaults.
    Error::SetError(0);
    EXPECT_FALSE(pen.Construct());
    EXPECT_EQ(Error::GetError(), 0u);
    EXPECT_EQ(pen.GetSize(), 7.0f);
    EXPECT_EQ(uint32_t(pen.GetColor()), 0xFFFF0000u);
}

TEST(InkPenSkiaFrame, DispatchFollowsTheStrokeState) {
    Target t(64, 64);
    auto pen = MakeInkPen(t);
    RectF r{};
    // The steps share one pen and build on each other, so their order matters. Events outside a
    // stroke return true and draw nothing. The move after the down leaves the pixels alone because
    // a first accepted point only sets the width; the up then draws what is pending.
    const struct {
        int action;
        bool result;
        int stateAfter;
        bool draws;
    } steps[] = {
        {PenEvent::ACTION_MOVE, true, InkPenSkia::STATE_ENDED, false},  // before any down
        {PenEvent::ACTION_UP, true, InkPenSkia::STATE_ENDED, false},
        {PenEvent::ACTION_CANCEL, true, InkPenSkia::STATE_ENDED, false},
        {PenEvent::ACTION_DOWN, true, InkPenSkia::STATE_DOWN, true},
        {PenEvent::ACTION_CANCEL, true, InkPenSkia::STATE_DOWN, false},  // state unchanged
        {PenEvent::ACTION_MOVE, true, InkPenSkia::STATE_MOVING, false},
        {PenEvent::ACTION_UP, true, InkPenSkia::STATE_ENDED, true},
        {PenEvent::ACTION_UP, true, InkPenSkia::STATE_ENDED, false},    // a second up
        {PenEvent::ACTION_MOVE, true, InkPenSkia::STATE_ENDED, false},  // a move after the up
    };
    float x = 20;
    for (const auto& s : steps) {
        const auto before = t.pixels;
        auto e = Event(s.action, {x, 30, 1});
        // Moving 6 pixels per step keeps every event beyond the 1.5 pixel threshold. The down
        // lands at x = 38 and the move at 50, so the move is accepted as a new point.
        x += 6;
        EXPECT_EQ(pen->Draw(e.get(), &r), s.result) << s.action;
        EXPECT_EQ(pen->DrawState(), s.stateAfter) << s.action;
        EXPECT_EQ(t.pixels != before, s.draws) << s.action;
    }
}

TEST(InkPenSkiaFrame, ArgumentsAndTargetAreChecked) {
    Target t(32, 32);
    auto pen = MakeInkPen(t);
    auto e = Event(PenEvent::ACTION_DOWN, {5, 5, 1});
    RectF r{};
    // The code is set back to 0 before each failing call; otherwise a value left by the previous
    // failure would satisfy the next check.
    Error::SetError(0);
    EXPECT_FALSE(pen->Draw(e.get(), nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    Error::SetError(0);
    EXPECT_FALSE(pen->Draw(nullptr, &r));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    Error::SetError(0);
    EXPECT_FALSE(pen->RedrawPen(e.get(), nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    // Detached: drawing fails, settings stay.
    EXPECT_TRUE(pen->SetBitmap(nullptr));
    EXPECT_EQ(pen->GetBitmap(), nullptr);
    // A missing target is reported as E_INVALID_DATA, unlike the E_INVALID_ARG given for a null
    // event or rectangle.
    Error::SetError(0);
    EXPECT_FALSE(pen->Draw(e.get(), &r));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    EXPECT_TRUE(t.Blank());
    // Bound again: drawing works.
    EXPECT_TRUE(pen->SetBitmap(&t.bitmap));
    ASSERT_NE(pen->GetBitmap(), nullptr);
    EXPECT_EQ(pen->GetBitmap()->GetWidth(), 32);
    EXPECT_TRUE(pen->Draw(e.get(), &r));
    EXPECT_FALSE(t.Blank());
    // A replay needs at least one historical point.
    Error::SetError(0);
    EXPECT_FALSE(pen->RedrawPen(e.get(), &r));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    // The replay takes another path when curves are off, so the refusal of an event with no
    // history is checked there as well.
    pen->SetCurveEnabled(false);
    Error::SetError(0);
    EXPECT_FALSE(pen->RedrawPen(e.get(), &r));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

TEST(InkPenSkiaFrame, BitmapsWhosePixelsDoNotFitAreRefused) {
    InkPenSkia pen;
    ASSERT_TRUE(pen.Construct());
    // 64 values of 4 bytes are exactly an 8 by 8 bitmap with 32 bytes per row. Each row below
    // breaks one condition only; 33 is long enough for 8 pixels but is not a whole number of them.
    std::vector<uint32_t> buffer(64);
    const struct {
        uint8_t* data;
        int w, h, rowBytes;
    } cases[] = {
        {nullptr, 8, 8, 32},
        {reinterpret_cast<uint8_t*>(buffer.data()), 0, 8, 32},
        {reinterpret_cast<uint8_t*>(buffer.data()), 8, -1, 32},
        {reinterpret_cast<uint8_t*>(buffer.data()), 8, 8, 16},  // rows shorter than the width
        {reinterpret_cast<uint8_t*>(buffer.data()), 8, 8, 33},
    };
    for (const auto& c : cases) {
        Orvi::Bitmap b;
        b.Construct(c.data, c.w, c.h, c.rowBytes, Orvi::Bitmap::FORMAT_ARGB32, true, false);
        Error::SetError(0);
        EXPECT_FALSE(pen.SetBitmap(&b)) << c.w << "x" << c.h << " " << c.rowBytes;
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
        // A refused bitmap is not kept, so the pen stays without a target.
        EXPECT_EQ(pen.GetBitmap(), nullptr);
    }
    // A bitmap that never had its own Construct is refused too.
    Orvi::Bitmap unbuilt;
    EXPECT_FALSE(pen.SetBitmap(&unbuilt));
}

// ---- the ink pen's strokes ----

TEST(InkPenStroke, TapDrawsADotOfAQuarterOfTheSize) {
    Target t(64, 64);
    auto pen = MakeInkPen(t, 16);
    // The rectangle starts as an empty one at the down point, so joining the circle's rectangle to
    // it gives the circle's alone: radius 1 plus a margin of 4 makes 30 - 5 = 25 and 30 + 5 = 35.
    RectF r{30, 30, 30, 30};
    auto down = Event(PenEvent::ACTION_DOWN, {30, 30, 1});
    ASSERT_TRUE(pen->Draw(down.get(), &r));
    // Radius 1 at the down point.
    EXPECT_GT(t.Alpha(29, 29), 64u);
    // The circle's centre lies on the corner shared by pixels 29 and 30, so both are partly
    // covered.
    EXPECT_GT(t.Alpha(30, 30), 64u);
    EXPECT_EQ(t.Alpha(34, 30), 0u);
    // Its rectangle: the circle's (25, 25, 35, 35) joined in, within the bitmap.
    EXPECT_EQ(r.left, 25);
    EXPECT_EQ(r.right, 35);
    auto up = Event(PenEvent::ACTION_UP, {31, 31, 1});  // less than 1.5 pixels away
    ASSERT_TRUE(pen->Draw(up.get(), &r));
    // Radius 16 / 4 = 4 at the down point.
    EXPECT_GE(t.Alpha(32, 30), 240u);
    EXPECT_GT(t.Alpha(30, 33), 64u);
    // This pixel begins 7 away from the centre, beyond the radius of 4 and its blur.
    EXPECT_EQ(t.Alpha(30, 37), 0u);
    EXPECT_EQ(t.Alpha(37, 30), 0u);
}

TEST(InkPenStroke, PointsWithinOneAndAHalfPixelsChangeNothing) {
    Target t(64, 64);
    auto pen = MakeInkPen(t);
    RectF r{};
    auto down = Event(PenEvent::ACTION_DOWN, {20, 20, 1});
    ASSERT_TRUE(pen->Draw(down.get(), &r));
    const auto before = t.pixels;
    // The distance is judged for each axis alone. The point (21.4, 18.6) is almost 2 pixels away
    // in a straight line, but only 1.4 on either axis, so it is ignored. Ignored points must not
    // move lastPoint either, or a slow drift would never add up to an accepted point.
    auto move = Event(PenEvent::ACTION_MOVE,
                      std::vector<Sample>{{21, 21, 1}, {21.4f, 18.6f, 1}, {18.6f, 21.4f, 1}});
    ASSERT_TRUE(pen->Draw(move.get(), &r));
    EXPECT_TRUE(pen->Ink()->firstPoint);
    EXPECT_EQ(pen->Ink()->lastPoint.x, 20);
    EXPECT_EQ(pen->Ink()->lastPoint.y, 20);
    EXPECT_EQ(t.pixels, before);
    // 1.5 pixels in one direction is enough.
    auto far = Event(PenEvent::ACTION_MOVE, {21.5f, 20, 1});
    ASSERT_TRUE(pen->Draw(far.get(), &r));
    EXPECT_FALSE(pen->Ink()->firstPoint);
}

TEST(InkPenStroke, EverySecondAcceptedPointClosesASegment) {
    Target t(128, 64);
    auto pen = MakeInkPen(t);
    RectF r{};
    auto down = Event(PenEvent::ACTION_DOWN, {10, 30, 0.8f});
    ASSERT_TRUE(pen->Draw(down.get(), &r));
    // The first move only sets the width, 10 x 0.8 = 8. After that every second move closes a
    // segment and draws, while the one between changes no pixel.
    const struct {
        float x;
        bool closes;
        bool setsWidth;
    } moves[] = {{15, false, true},
                 {20, false, false},
                 {25, true, false},
                 {30, false, false},
                 {35, true, false}};
    for (const auto& m : moves) {
        const auto before = t.pixels;
        // Copied before the event so that a move that closes nothing can be shown to leave the
        // start where it was.
        const auto start = pen->Ink()->segmentStart;
        auto e = Event(PenEvent::ACTION_MOVE, {m.x, 30, 0.8f});
        ASSERT_TRUE(pen->Draw(e.get(), &r));
        const auto* b = pen->Ink();
        EXPECT_EQ(b->lastPoint.x, m.x);
        EXPECT_EQ(t.pixels != before, m.closes) << m.x;
        if (m.setsWidth) {
            EXPECT_FLOAT_EQ(b->width, 8);
        }
        // The closing point becomes the new control point, and the next segment starts halfway
        // between the previous control point and this one. At x = 25 the previous one was 15, so
        // the start is 20; at x = 35 it is 30.
        if (m.closes) {
            EXPECT_EQ(b->controlPoint.x, m.x);
            EXPECT_EQ(b->segmentStart.x, (m.x + (m.x - 10)) / 2) << m.x;
            EXPECT_FALSE(b->closeNext);
        } else {
            EXPECT_EQ(b->segmentStart.x, start.x);
        }
    }
}

TEST(InkPenStroke, FingerPressureIsMadeFromTheDistance) {
    Target t(256, 64);
    auto pen = MakeInkPen(t);
    RectF r{};
    auto down = Event(PenEvent::ACTION_DOWN, {10, 30, 0.9f}, PenEvent::TOOLTYPE_FINGER,
                      PenEvent::SOURCE_TOUCHSCREEN);
    // The finger's pressure of 0.9 is replaced inside the event, and the tool type is changed
    // along with it, so the event afterwards looks like pen input.
    ASSERT_TRUE(pen->Draw(down.get(), &r));
    EXPECT_EQ(down->getToolType(), PenEvent::TOOLTYPE_ORVI);
    // Twelve points, the later ones fast (20 pixels apart).
    float x = 10;
    for (int i = 0; i < 12; ++i) {
        // Eight moves of 2 pixels are followed by four of 20. The slow ones all read 0.5; the fast
        // ones need only stay between 0.4 and 0.75.
        x += i < 8 ? 2 : 20;
        auto e = Event(PenEvent::ACTION_MOVE, {x, 30, 0.9f}, PenEvent::TOOLTYPE_FINGER,
                       PenEvent::SOURCE_TOUCHSCREEN);
        ASSERT_TRUE(pen->Draw(e.get(), &r));
        EXPECT_EQ(e->getToolType(), PenEvent::TOOLTYPE_ORVI);
        if (i < 8)
            EXPECT_FLOAT_EQ(e->getPressure(), 0.5f) << i;
        else
            EXPECT_GE(e->getPressure(), 0.4f) << i;
        EXPECT_LE(e->getPressure(), 0.75f) << i;
    }
    auto up = Event(PenEvent::ACTION_UP, {x + 5, 30, 0.9f}, PenEvent::TOOLTYPE_FINGER,
                    PenEvent::SOURCE_TOUCHSCREEN);
    ASSERT_TRUE(pen->Draw(up.get(), &r));
    // The lift ends with the lowest pressure, 0.1, which lets a finger stroke taper off.
    EXPECT_FLOAT_EQ(up->getPressure(), 0.1f);
    EXPECT_EQ(up->getToolType(), PenEvent::TOOLTYPE_ORVI);
}

TEST(InkPenStroke, MouseAndTabletKeepTheirPressures) {
    const struct {
        int tool, source;
    } inputs[] = {{PenEvent::TOOLTYPE_MOUSE, 0x2002},
                  {PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI}};
    for (const auto& in : inputs) {
        Target t(128, 64);
        auto pen = MakeInkPen(t);
        RectF r{};
        auto down = Event(PenEvent::ACTION_DOWN, {10, 30, 0.7f}, in.tool, in.source);
        ASSERT_TRUE(pen->Draw(down.get(), &r));
        // The last sample is the event's own point and those before it are historical, so 0.3 is
        // read back through getHistoricalPressure(0) and 0.7 through getPressure.
        auto move = Event(PenEvent::ACTION_MOVE,
                          std::vector<Sample>{{20, 30, 0.3f}, {30, 30, 0.7f}}, in.tool, in.source);
        ASSERT_TRUE(pen->Draw(move.get(), &r));
        EXPECT_EQ(move->getToolType(), in.tool);
        EXPECT_FLOAT_EQ(move->getHistoricalPressure(0), 0.3f);
        EXPECT_FLOAT_EQ(move->getPressure(), 0.7f);
        auto up = Event(PenEvent::ACTION_UP, {40, 30, 0.6f}, in.tool, in.source);
        ASSERT_TRUE(pen->Draw(up.get(), &r));
        EXPECT_FLOAT_EQ(up->getPressure(), 0.6f);
    }
}

TEST(InkPenStroke, StampCountAndWidthStep) {
    // The counts fit length / spacing + 1, rounded down and never below 3, with a spacing that
    // grows in steps with the width. For 100 and 12 that is 100 / 4 + 1 = 26. The pairs 5 and 6,
    // 10 and 11, and 55 and 56 lie on both sides of a step: 30 / 3 + 1 = 11, but 30 / 4 + 1 = 8.5
    // gives 8.
    const struct {
        double length, minWidth, count;
    } counts[] = {{100, 12, 26}, {0, 3, 3},   {1, 60, 3},          {10, 5, 6},   {10, 6, 4},
                  {30, 10, 11},  {30, 11, 8}, {40, 20, 9},         {60, 30, 11}, {70, 40, 11},
                  {80, 55, 11},  {80, 56, 9}, {1e9, 12, 250000001}};
    for (const auto& c : counts)
        EXPECT_EQ(InkPenSkia::CalcStampCount(c.length, c.minWidth), c.count)
            << c.length << " " << c.minWidth;
    // The step spreads the change of width over the count and keeps its sign: (4 - 10) / 3 = -2.
    // Equal widths give 0.
    EXPECT_DOUBLE_EQ(InkPenSkia::CalcWidthStep(10, 4, 3, 6), -2);
    EXPECT_DOUBLE_EQ(InkPenSkia::CalcWidthStep(4, 10, 3, 6), 2);
    EXPECT_DOUBLE_EQ(InkPenSkia::CalcWidthStep(5, 5, 3, 0), 0);
    // The speed law is continuous.
    EXPECT_DOUBLE_EQ(InkPenSkia::SpeedPressure(0), 1);
    // The law changes its formula at 9.5 and at 35 pixels. Values just below each joint must meet
    // 0.6 and 0.1, or the width would jump between two nearly equal speeds.
    EXPECT_NEAR(InkPenSkia::SpeedPressure(9.5), 0.6, 1e-12);
    EXPECT_NEAR(InkPenSkia::SpeedPressure(9.4999999), 0.6, 1e-6);
    EXPECT_NEAR(InkPenSkia::SpeedPressure(34.9999999), 0.1, 1e-6);
    EXPECT_DOUBLE_EQ(InkPenSkia::SpeedPressure(1e9), 0.1);
}

TEST(InkPenStroke, WidthMovesByOnePixelAndNeverBelowATenth) {
    // The target is the mean of both pressures times the size. In the last row that is (0.5 + 0.6)
    // / 2 x 10 = 5.5, and from 5 the width goes half of the way, to 5.25. In the second row the
    // target is 0.5, far below 10, so the one pixel limit gives 9.
    const struct {
        double w, p, s, size, next;
    } cases[] = {
        {10, 1, 1, 10, 10},     // at its target
        {10, 0, 0.1, 10, 9},    // far above the target: one pixel down
        {2, 1, 1, 16, 3},       // far below: one pixel up
        {1.2, 0, 0.1, 10, 1},   // one pixel down would pass the floor S / 10
        {0.9, 0, 0.1, 2, 0.4},  // near the target and below 1: half a pixel down
        {0.3, 0, 0.1, 2, 0.2},  // ... but never below the floor
        {5, 0.5, 0.6, 10, 5.25},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(InkPenSkia::NextWidth(c.w, c.p, c.s, c.size), c.next, 1e-9)
            << c.w << " " << c.p;
    // However fast the stroke, the width stays at S / 10 or above.
    Target t(1024, 64);
    auto pen = MakeInkPen(t, 10);
    RectF r{};
    auto down = Event(PenEvent::ACTION_DOWN, {0, 30, 0});
    ASSERT_TRUE(pen->Draw(down.get(), &r));
    // Steps of 40 pixels are past the 35 at which the speed pressure bottoms out. With event
    // pressure 0 the target is 0.05 x 10 = 0.5, which is below the floor of 1, so the floor
    // decides.
    for (float x = 40; x < 1000; x += 40) {
        auto e = Event(PenEvent::ACTION_MOVE, {x, 30, 0});
        ASSERT_TRUE(pen->Draw(e.get(), &r));
        // From the first closed segment on (the third accepted point).
        if (x >= 120) {
            EXPECT_GE(pen->Ink()->width, 1.0) << x;
        }
    }
    // The width settles exactly on the floor, 10 / 10, and does not hover above it.
    EXPECT_DOUBLE_EQ(pen->Ink()->width, 1.0);
}

TEST(InkPenStroke, SizeAboveTheMaximumSettingIsUsed) {
    Target a(128, 128), b(128, 128);
    auto pen16 = MakeInkPen(a, 16);
    auto pen40 = MakeInkPen(b, 40);
    auto s1 = LineUpTo(20, 100, 64, 3, 1), s2 = s1;
    DrawLive(*pen16, s1, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI);
    DrawLive(*pen40, s2, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI);
    EXPECT_NEAR(Thickness(a, 60), 16, 1);
    EXPECT_NEAR(Thickness(b, 60), 40, 1);
}

TEST(InkPenStroke, TwoPointReplayIsADotAtTheFirstPoint) {
    for (bool curve : {true, false}) {
        Target t(128, 128);
        auto pen = MakeInkPen(t, 12, int(0xFF000000), curve);
        // A replay of two points holds too few for a curve segment, so each mode falls back to a
        // single dot, though in different places and with different radii.
        ASSERT_TRUE(Redraw(*pen, {{30, 30, 1}, {100, 100, 1}}, PenEvent::TOOLTYPE_ORVI));
        if (curve) {
            // Radius 12 / 4 = 3 around the first point, nothing at the second.
            EXPECT_GE(t.Alpha(30, 30), 250u);
            EXPECT_EQ(t.Alpha(30, 37), 0u);
            EXPECT_EQ(t.Alpha(100, 100), 0u);
        } else {
            // Straight: the dot is at the end, radius 12 x 1 / 2.
            EXPECT_GE(t.Alpha(100, 100), 250u);
            EXPECT_GE(t.Alpha(100, 104), 128u);
            // This pixel is halfway between the two points; it stays empty because no line joins
            // them.
            EXPECT_EQ(t.Alpha(65, 65), 0u);
            EXPECT_EQ(t.Alpha(30, 30), 0u);
        }
    }
}

TEST(InkPenStroke, DirtyRectanglesFollowThePoints) {
    Target t(100, 100);
    auto pen = MakeInkPen(t, 10);
    RectF r{};
    auto down = Event(PenEvent::ACTION_DOWN, {90, 50, 1});
    ASSERT_TRUE(pen->Draw(down.get(), &r));
    // Left is 90 - 9 = 81 and top is 50 - 9 = 41, both from the down point, which arrived in an
    // earlier event. Bottom is 70 + 9 = 79, while right would be 99 + 9 = 108 and is cut to the
    // bitmap's 100.
    auto move =
        Event(PenEvent::ACTION_MOVE, std::vector<Sample>{{95, 50, 1}, {99, 60, 1}, {99, 70, 1}});
    ASSERT_TRUE(pen->Draw(move.get(), &r));
    // From the points, grown by 10 / 2 + 4 and kept within the bitmap.
    EXPECT_EQ(r.left, 81);
    EXPECT_EQ(r.top, 41);
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(r.bottom, 79);
    auto up = Event(PenEvent::ACTION_UP, {99, 80, 1});
    ASSERT_TRUE(pen->Draw(up.get(), &r));
    // 99 + 9 = 108 lies outside the 100 pixel bitmap, so a caller must not use this rectangle as a
    // pixel range without clipping it.
    EXPECT_EQ(r.right, 108);  // the end's rectangle is not clipped
    EXPECT_EQ(r.bottom, 89);
}

// ---- geometry, independent of the reference pictures ----

TEST(InkPenGeometry, SlowFullPressureStrokeIsAsThickAsThePen) {
    Target t(256, 64);
    auto pen = MakeInkPen(t, 10, int(0xFF2040C0));
    // Points 3 pixels apart at pressure 1 are slow enough to keep the stroke close to its full
    // width of 10.
    auto s = LineUpTo(20, 236, 32, 3, 1);
    DrawLive(*pen, s, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI);
    EXPECT_NEAR(Thickness(t, 128), 10, 1);
    // The core is exactly the pen colour; the edges fade out.
    for (int y = 30; y <= 34; ++y) EXPECT_EQ(t.At(128, y), 0xFF2040C0u) << y;
    EXPECT_EQ(t.Alpha(128, 20), 0u);
    EXPECT_EQ(t.Alpha(128, 44), 0u);
}

TEST(InkPenGeometry, LightOrFastStrokesAreThinner) {
    Target slow(256, 64), light(256, 64), fast(256, 64);
    auto s1 = LineUpTo(20, 236, 32, 3, 1), s2 = LineUpTo(20, 236, 32, 3, 0.2f),
         s3 = LineUpTo(20, 236, 32, 40, 1);
    auto p1 = MakeInkPen(slow), p2 = MakeInkPen(light), p3 = MakeInkPen(fast);
    DrawLive(*p1, s1, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 1);
    DrawLive(*p2, s2, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 1);
    DrawLive(*p3, s3, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 1);
    const int full = Thickness(slow, 180);
    EXPECT_LT(Thickness(light, 180), full - 2);
    // The fast stroke has only six points, 40 pixels apart, and its width gives way by at most one
    // pixel per segment. It is therefore measured at its far end, x = 220, and need only be
    // thinner, whereas the light stroke must lose more than 2 pixels.
    EXPECT_LT(Thickness(fast, 220), full);
    EXPECT_GT(Thickness(light, 180), 0);
    EXPECT_GT(Thickness(fast, 220), 0);
}

// ---- what the pen mends ----

TEST(InkPenMends, NegativePressureCountsAsZero) {
    for (bool curve : {true, false}) {
        Target neg(128, 64), zero(128, 64);
        auto a = MakeInkPen(neg, 10, int(0xFF000000), curve),
             b = MakeInkPen(zero, 10, int(0xFF000000), curve);
        auto s1 = LineUpTo(10, 110, 30, 4, -5), s2 = LineUpTo(10, 110, 30, 4, 0);
        DrawLive(*a, s1, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI);
        DrawLive(*b, s2, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI);
        EXPECT_EQ(neg.pixels, zero.pixels) << curve;
        // Without this check two blank pictures would also compare equal; it shows that zero
        // pressure still leaves a mark in both modes.
        EXPECT_FALSE(zero.Blank());
        // The stored points keep the negative pressures the tablet gave.
        EXPECT_LT(s1.front().pressure, 0.0f);
        // Both replays are drawn over the live strokes already on the targets, so the comparison
        // covers the sum of the two.
        ASSERT_TRUE(Redraw(*a, s1, PenEvent::TOOLTYPE_ORVI));
        ASSERT_TRUE(Redraw(*b, s2, PenEvent::TOOLTYPE_ORVI));
        EXPECT_EQ(neg.pixels, zero.pixels) << curve;
    }
}

TEST(InkPenMends, NonFinitePointsAreSkipped) {
    const Sample bad[] = {{kNaN, 30, 1}, {40, kInf, 1}, {40, 30, kNaN}, {-kInf, -kInf, 1}};
    for (bool curve : {true, false}) {
        for (const Sample& b : bad) {
            Target with(128, 64), without(128, 64);
            auto p1 = MakeInkPen(with, 10, int(0xFF000000), curve);
            auto p2 = MakeInkPen(without, 10, int(0xFF000000), curve);
            std::vector<Sample> clean = LineUpTo(10, 110, 30, 5, 0.8f);
            std::vector<Sample> damaged = clean;
            // The later position goes in first so that it does not shift the earlier one: the bad
            // point ends up before the clean points 3 and 7.
            damaged.insert(damaged.begin() + 7, b);
            damaged.insert(damaged.begin() + 3, b);
            DrawLive(*p1, damaged, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 1);
            DrawLive(*p2, clean, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 1);
            EXPECT_EQ(with.pixels, without.pixels) << curve << " " << b.x << " " << b.y;
            ASSERT_TRUE(Redraw(*p1, damaged, PenEvent::TOOLTYPE_ORVI));
            ASSERT_TRUE(Redraw(*p2, clean, PenEvent::TOOLTYPE_ORVI));
            EXPECT_EQ(with.pixels, without.pixels) << curve;
        }
    }
    // A down that cannot be used starts no stroke; a stroke of nothing usable is no stroke.
    Target t(64, 64);
    // The unusable down still returns true, but it opens no stroke, so the usable move after it
    // has nothing to continue and draws nothing.
    auto pen = MakeInkPen(t);
    RectF r{};
    auto down = Event(PenEvent::ACTION_DOWN, {kNaN, 3, 1});
    EXPECT_TRUE(pen->Draw(down.get(), &r));
    auto move = Event(PenEvent::ACTION_MOVE, {20, 20, 1});
    EXPECT_TRUE(pen->Draw(move.get(), &r));
    EXPECT_TRUE(t.Blank());
    Error::SetError(0);
    // Both points are dropped, which leaves the replay with nothing to draw, and unlike the live
    // down this is reported as an error.
    EXPECT_FALSE(Redraw(*pen, {{kNaN, 1, 1}, {kNaN, 2, 1}}, PenEvent::TOOLTYPE_ORVI));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

TEST(InkPenMends, FarPointsCostOnlyTheirVisibleLength) {
    // A damaged stored stroke whose middle point lies 1e9 pixels away: 5e8 circles before, only
    // those near the bitmap now.
    for (bool curve : {true, false}) {
        Target t(256, 256);
        auto pen = MakeInkPen(t, 10, int(0xFF000000), curve);
        std::vector<Sample> s = {{10, 10, 1},     {20, 20, 1},     {1e9f, 30, 1}, {40, 200, 1},
                                 {1e9f, 1e9f, 1}, {-1e9f, 100, 1}, {200, 200, 1}, {210, 220, 1}};
        ASSERT_TRUE(Redraw(*pen, s, PenEvent::TOOLTYPE_ORVI));
        EXPECT_LT(pen->Ink()->circlesAdded, 20000u) << curve;
        EXPECT_FALSE(t.Blank());
        // Live, the same.
        auto live = s;
        DrawLive(*pen, live, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 2);
        // The circle count covers the pen's whole life, so the bound for replay and live stroke
        // together is twice that of the replay alone.
        EXPECT_LT(pen->Ink()->circlesAdded, 40000u) << curve;
    }
}

TEST(InkPenMends, HugeSizeDrawsOnlyWithinTheTarget) {
    // 3e38 is just under the largest float, so doubling it in float would overflow to infinity.
    // The size has to be widened to double before such arithmetic.
    for (float size : {1e6f, 1e12f, 3e38f}) {
        Target t(64, 48);
        auto pen = MakeInkPen(t, size, int(0xFF102030));
        auto s = LineUpTo(-100, 300, 20, 5, 1);
        DrawLive(*pen, s, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI);
        // Every pixel of the bitmap is covered.
        for (uint32_t p : t.pixels) ASSERT_EQ(p, 0xFF102030u) << size;
        Target u(64, 48);
        // A fresh target clears the saturated state left by the live stroke. On the old one the
        // replay would prove nothing, because its pixels already hold the colour.
        pen->SetBitmap(&u.bitmap);
        ASSERT_TRUE(Redraw(*pen, s, PenEvent::TOOLTYPE_ORVI));
        for (uint32_t p : u.pixels) ASSERT_EQ(p, 0xFF102030u) << size;
    }
}

TEST(InkPenMends, HugeCirclesBesideTheBitmapStayFew) {
    // Circles of radius 1e6 whose centres run 1e6 - 20 pixels above the bitmap: their edge is the
    // line y = 20 across it.
    for (bool curve : {true, false}) {
        Target t(64, 48);
        auto pen = MakeInkPen(t, 2e6f, int(0xFF102030), curve);
        // Circles this large are almost flat: 100 pixels to the side the edge has risen by only
        // 100 x 100 / 2e6 = 0.005 pixels. The stroke's lower border therefore looks like a level
        // line across the bitmap.
        auto s = LineUpTo(-100, 300, -1e6f + 20, 5, 1);
        ASSERT_TRUE(Redraw(*pen, s, PenEvent::TOOLTYPE_ORVI));
        // With 81 points the limit is 64 x 81 = 5184 circles for the replay.
        EXPECT_LT(pen->Ink()->circlesAdded, 64u * s.size()) << curve;
        EXPECT_EQ(t.At(32, 10), 0xFF102030u) << curve;
        EXPECT_EQ(t.At(5, 16), 0xFF102030u) << curve;
        // The empty pixels are taken at least 6 rows below the edge at y = 20, clear of its blur.
        EXPECT_EQ(t.At(32, 30), 0u) << curve;
        EXPECT_EQ(t.At(60, 26), 0u) << curve;
    }
}

}  // namespace
