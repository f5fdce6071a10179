/*
 * Turns strokes (a pen name, points, a size and a coordinate record) into outlines and draws those
 * outlines with cairo, checking both stages. The geometry tests go through Build and
 * ExpectOutline, which compare segment kinds and control points with coordinates worked out by
 * hand. The drawing tests pass an outline to StrokeOutline, flush the image surface and read its
 * ARGB32 pixels. Two of them also draw a reference picture with plain cairo calls and compare the
 * two images pixel by pixel. No state is shared between tests.
 */
#include "OrviControlBase/ControlHighlight.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "OrviControlBase/ControlGesture.h"
#include "orvi/String.h"

namespace {

using Orvi::ControlCoordinateInfo;
using Orvi::PointF;
using Orvi::String;
namespace CH = Orvi::ControlHighlight;
using Seg = CH::Segment;

constexpr const char* kPencil = "com.velmora.mobile.sdk.pen.pen.preload.Pencil";
constexpr const char* kMarker = "com.velmora.mobile.sdk.pen.pen.preload.Marker";
constexpr const char* kBrush = "com.velmora.mobile.sdk.pen.pen.preload.Brush";
constexpr const char* kChinese = "com.velmora.mobile.sdk.pen.pen.preload.ChineseBrush";
constexpr const char* kInkPen = "com.velmora.mobile.sdk.pen.pen.preload.InkPen";

// The caller owns the string and must keep the pointer alive while BuildOutline or
// IsUnhighlightedPen reads it through get(). A failed Construct marks the test as failed but still
// returns the string.
std::unique_ptr<String> PenName(const char* text) {
    auto s = std::make_unique<String>();
    EXPECT_TRUE(s->Construct(text));
    return s;
}

PointF Mid(PointF a, PointF b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// An expected outline step.
struct OutlineStep {
    // The kind fixes how many points a step needs: one target for MOVE and LINE, control then end
    // for QUAD, two controls then the end for CUBIC.
    Seg::Kind kind;
    std::vector<PointF> points;
};

// The size check is an ASSERT because the loop indexes both lists by the same i. In a helper it
// leaves the helper alone, so the calling test carries on with its next statement after a
// mismatch.
void ExpectOutline(const CH::Outline& outline, const std::vector<OutlineStep>& expected) {
    ASSERT_EQ(outline.segments.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outline.segments[i].kind, expected[i].kind);
        // The expected step sets the number of points compared. Slots of p beyond those listed go
        // unchecked, so a step with too few points here would weaken the test without failing it.
        for (size_t j = 0; j < expected[i].points.size(); ++j) {
            EXPECT_NEAR(outline.segments[i].p[j].x, expected[i].points[j].x, 1e-4);
            EXPECT_NEAR(outline.segments[i].p[j].y, expected[i].points[j].y, 1e-4);
        }
    }
}

// The defaults give a curved stroke of size 4 with view and canvas coinciding, so expected
// coordinates can be written as the input points. A refusal counts as a failure here, which is why
// the tests that expect one call BuildOutline directly.
CH::Outline Build(const char* pen, const std::vector<PointF>& points, bool curve = true,
                  float size = 4, ControlCoordinateInfo info = {}) {
    auto name = PenName(pen);
    CH::Outline out;
    EXPECT_TRUE(CH::BuildOutline(name.get(), points.data(), static_cast<int>(points.size()), size,
                                 curve, info, &out));
    return out;
}

// The result lies at the given length from b on the way to a. For a = (13, 4), b = (10, 0) and
// length 10, the offset (3, 4) is 5 long, so it is doubled to (6, 8) and gives (16, 8). Length 0
// and coinciding points both give b, the latter without dividing by the zero distance.
TEST(ControlHighlight, StartEndPointGoesTowardsTheFirstPointInEachQuadrant) {
    struct Case {
        PointF a, b;
        float length;
        PointF expected;
    } cases[] = {
        {{3, 4}, {0, 0}, 5, {3, 4}},     {{-3, 4}, {0, 0}, 5, {-3, 4}},
        {{3, -4}, {0, 0}, 5, {3, -4}},   {{-3, -4}, {0, 0}, 5, {-3, -4}},
        {{13, 4}, {10, 0}, 10, {16, 8}}, {{10, 7}, {10, 2}, 2, {10, 4}},  // dx 0 counts as +
        {{5, 5}, {1, 2}, 0, {1, 2}},     {{1, 2}, {1, 2}, 3, {1, 2}},
    };
    for (const Case& c : cases) {
        const PointF out = CH::GetStartEndBitmapCalcPoint(c.a, c.b, c.length);
        EXPECT_NEAR(out.x, c.expected.x, 1e-3) << c.a.x << "," << c.a.y;
        EXPECT_NEAR(out.y, c.expected.y, 1e-3) << c.a.x << "," << c.a.y;
    }
}

TEST(ControlHighlight, AngleLabelsAreWholeDegreesInRange) {
    // The angle is first brought into 0 to 360 and then cut, not rounded: -0.5 becomes 359.5 and
    // is labelled 359, and 359.7 must not turn into 360. NaN has no place in the range and gets 0.
    struct {
        double degrees;
        int label;
    } cases[] = {{-30, 330}, {359.7, 359}, {0, 0},     {360, 0},         {-0.5, 359},
                 {720.2, 0}, {-370, 350},  {45.9, 45}, {std::nan(""), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Orvi::ControlGesture::AngleLabel(c.degrees), c.label) << c.degrees;
    // Neighbouring doubles near 1e30 lie much further apart than 360, so no particular degree is
    // expected, just one in range. Converting such a value to int before reducing it would be
    // undefined behaviour.
    for (double huge : {1e30, -1e30, 3.4e38}) {
        const int label = Orvi::ControlGesture::AngleLabel(huge);
        EXPECT_GE(label, 0) << huge;
        EXPECT_LT(label, 360) << huge;
    }
}

TEST(ControlHighlight, ARepeatedPointLeavesTheOutline) {
    // The stroke passes (0, 0) twice; the second pass is left out: three unique points.
    const CH::Outline o = Build(kInkPen, {{0, 0}, {10, 0}, {0, 0}, {10, 10}});
    // The remaining points are (0, 0), (10, 0) and (10, 10), so the middle one is the control and
    // the last the end. Had the repeat stayed, four points would have given two curves.
    ExpectOutline(o, {{Seg::MOVE, {{0, 0}}}, {Seg::QUAD, {{10, 0}, {10, 10}}}});
    EXPECT_FALSE(o.ring);
    EXPECT_FLOAT_EQ(o.width, 4);
}

TEST(ControlHighlight, OneUniquePointIsARingTwoALine) {
    // 5.00001 differs from 5 by less than the tolerance of 0.0001, so the three points count as
    // one. Nearly equal points must merge too, or a resting pen would give a tiny line and no
    // ring.
    const CH::Outline ring = Build(kInkPen, {{5, 5}, {5.00001f, 5}, {5, 5}}, true, 6);
    EXPECT_TRUE(ring.ring);
    // A ring carries no segments; centre and width are what the drawing has to work with, so code
    // that walks segments must look at the ring flag first.
    EXPECT_TRUE(ring.segments.empty());
    EXPECT_FLOAT_EQ(ring.centre.x, 5);
    EXPECT_FLOAT_EQ(ring.width, 6);
    // Coming back to the start adds nothing: the third point is dropped and two are left. Two
    // points make a straight line even though curves are switched on.
    const CH::Outline line = Build(kMarker, {{5, 5}, {20, 5}, {5, 5}});
    ExpectOutline(line, {{Seg::MOVE, {{5, 5}}}, {Seg::LINE, {{20, 5}}}});
}

TEST(ControlHighlight, CurvesFollowThePen) {
    // The two sets differ in the parity of their counts, which decides how some pens end their
    // outline. With u4 the pencil runs from (0, 0) to (5, 0), curves around (10, 0) to (15, 5) and
    // then goes straight to (30, 0).
    const std::vector<PointF> u4 = {{0, 0}, {10, 0}, {20, 10}, {30, 0}};
    const std::vector<PointF> u5 = {{0, 0}, {10, 0}, {20, 10}, {30, 0}, {40, 20}};
    // The pencil: to the midpoints of consecutive points, then a line to the last point.
    ExpectOutline(Build(kPencil, u4), {{Seg::MOVE, {u4[0]}},
                                       {Seg::QUAD, {u4[0], Mid(u4[0], u4[1])}},
                                       {Seg::QUAD, {u4[1], Mid(u4[1], u4[2])}},
                                       {Seg::LINE, {u4[3]}}});
    // Marker and brush: through the midpoints, each point the control of its curve.
    for (const char* pen : {kMarker, kBrush}) {
        SCOPED_TRACE(pen);
        // The midpoints are (5, 0), (15, 5) and (25, 5). The first and last curves have their
        // control on their own starting point, so they are straight pieces that join the stroke's
        // true ends to the midpoints.
        const PointF m01 = Mid(u4[0], u4[1]), m12 = Mid(u4[1], u4[2]), m23 = Mid(u4[2], u4[3]);
        ExpectOutline(Build(pen, u4), {{Seg::MOVE, {u4[0]}},
                                       {Seg::QUAD, {u4[0], m01}},
                                       {Seg::QUAD, {u4[1], m12}},
                                       {Seg::QUAD, {u4[2], m23}},
                                       {Seg::QUAD, {m23, u4[3]}}});
    }
    // Other pens (and the Chinese brush with an odd count): odd points are controls, the
    // midpoints of every second pair the ends.
    const PointF m13 = Mid(u5[1], u5[3]);
    // m13 is (20, 0), so the path bends around (10, 0) to (20, 0) and then around (30, 0) to (40,
    // 20). The point (20, 10) appears nowhere: even points between the ends do not shape these
    // outlines.
    for (const char* pen : {kInkPen, kChinese}) {
        SCOPED_TRACE(pen);
        ExpectOutline(
            Build(pen, u5),
            {{Seg::MOVE, {u5[0]}}, {Seg::QUAD, {u5[1], m13}}, {Seg::QUAD, {u5[3], u5[4]}}});
    }
    // The Chinese brush with an even count ends in a cubic curve.
    const PointF e13 = Mid(u4[1], u4[3]);
    // The first curve ends at e13 = (20, 0), and the cubic then names that same place as its first
    // control, (10, 0) as its second and (30, 0) as its end.
    ExpectOutline(
        Build(kChinese, u4),
        {{Seg::MOVE, {u4[0]}}, {Seg::QUAD, {u4[1], e13}}, {Seg::CUBIC, {e13, u4[1], u4[3]}}});
    // With an even count the last point has no partner left to form a midpoint. It serves as both
    // control and end, which makes the final piece a straight run from (20, 0) to (30, 0).
    ExpectOutline(Build(kInkPen, u4),
                  {{Seg::MOVE, {u4[0]}}, {Seg::QUAD, {u4[1], e13}}, {Seg::QUAD, {u4[3], u4[3]}}});
}

TEST(ControlHighlight, LongOrStraightStrokesArePolylines) {
    std::vector<PointF> points;
    // x grows with each step, so no point counts as a repeat and all 101 reach the outline. That
    // matters because the limit between curves and polylines is tested exactly at 100 against 101.
    for (int i = 0; i < 101; ++i)
        points.push_back({static_cast<float>(i), static_cast<float>(i % 7)});
    const CH::Outline o = Build(kInkPen, points);
    // One MOVE and 100 LINE segments. The loop below starts at 1 to pass over the MOVE.
    ASSERT_EQ(o.segments.size(), 101u);
    for (size_t i = 1; i < o.segments.size(); ++i) EXPECT_EQ(o.segments[i].kind, Seg::LINE);
    points.resize(100);
    EXPECT_EQ(Build(kInkPen, points).segments[1].kind, Seg::QUAD);  // 100 points still curve
    // With the curve flag off, three points that would otherwise make a curve become lines through
    // each point.
    const CH::Outline straight = Build(kInkPen, {{0, 0}, {10, 0}, {20, 10}}, false);
    ExpectOutline(straight,
                  {{Seg::MOVE, {{0, 0}}}, {Seg::LINE, {{10, 0}}}, {Seg::LINE, {{20, 10}}}});
}

TEST(ControlHighlight, PointsAndWidthAreInViewPixels) {
    ControlCoordinateInfo info;
    info.panX = 10;
    info.panY = 20;
    info.ratio = 2;
    info.frame = {5, 6, 500, 600};
    // The second point becomes (30 - 10) * 2 + 5 = 45 across and (20 - 20) * 2 + 6 = 6 down. The
    // pen size is scaled by the ratio as well, 3 * 2 = 6, but neither pan nor frame origin touches
    // it.
    const CH::Outline o = Build(kInkPen, {{10, 20}, {30, 20}}, true, 3, info);
    ExpectOutline(o, {{Seg::MOVE, {{5, 6}}}, {Seg::LINE, {{45, 6}}}});
    EXPECT_FLOAT_EQ(o.width, 6);
    Orvi::RectF box;
    ASSERT_TRUE(CH::OutlineBounds(o, &box));
    // The box reaches half the width, 3, beyond the points plus a margin of 2 pixels, giving 0 on
    // the left and 50 on the right.
    EXPECT_FLOAT_EQ(box.left, 5 - 3 - 2);
    EXPECT_FLOAT_EQ(box.right, 45 + 3 + 2);
}

TEST(ControlHighlight, NothingToDrawForUnsoundStrokes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<PointF> good = {{0, 0}, {10, 10}, {20, 0}};
    auto ink = PenName(kInkPen);
    auto beautify = PenName("COM.velmora.mobile.sdk.pen.pen.preload.beautify");
    ControlCoordinateInfo flat;
    flat.ratio = 0;
    // Each row spoils one argument and leaves the others usable, so a refusal can be traced to
    // that argument.
    struct Case {
        const char* what;
        const String* name;
        std::vector<PointF> points;
        float size;
        ControlCoordinateInfo info;
    } cases[] = {
        {"no pen name", nullptr, good, 4, {}},
        {"beautified pen, any case", beautify.get(), good, 4, {}},
        {"no points", ink.get(), {}, 4, {}},
        {"pen size 0", ink.get(), good, 0, {}},
        {"pen size -1", ink.get(), good, -1, {}},
        {"pen size NaN", ink.get(), good, nan, {}},
        {"pen size infinite", ink.get(), good, inf, {}},
        {"a point NaN", ink.get(), {{0, 0}, {nan, 1}, {2, 2}}, 4, {}},
        {"a point infinite", ink.get(), {{0, 0}, {1, inf}}, 4, {}},
        {"ratio 0", ink.get(), good, 4, flat},
    };
    for (const Case& c : cases) {
        CH::Outline out;
        out.width = 99;
        // An empty vector may return a null or a non-null data pointer, so null is passed
        // explicitly to make the empty case the same everywhere.
        EXPECT_FALSE(CH::BuildOutline(c.name, c.points.empty() ? nullptr : c.points.data(),
                                      static_cast<int>(c.points.size()), c.size, true, c.info,
                                      &out))
            << c.what;
        // A refusal must also leave no segments behind, so a caller that draws the outline
        // regardless has no path to trace.
        EXPECT_TRUE(out.segments.empty()) << c.what;
    }
    EXPECT_TRUE(CH::IsUnhighlightedPen(beautify.get()));
    EXPECT_FALSE(CH::IsUnhighlightedPen(ink.get()));
}

TEST(ControlHighlight, ContainedMeansWithinATenThousandthOnBothAxes) {
    const std::vector<PointF> points = {{1, 1}, {5, 5}};
    EXPECT_TRUE(CH::IsContained(points, {1.00005f, 0.99995f}));
    EXPECT_FALSE(CH::IsContained(points, {1.0002f, 1}));
    // x matches the first point and y the second. Both axes have to agree with one and the same
    // point, otherwise strokes would lose points that merely share a row and a column with earlier
    // ones.
    EXPECT_FALSE(CH::IsContained(points, {1, 5}));
    EXPECT_FALSE(CH::IsContained({}, {1, 1}));
}

// The drawn outline keeps two blue edges and a transparent middle.
TEST(ControlHighlight, TheMiddleOfTheLineIsCutOut) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 40);
    cairo_t* cr = cairo_create(surface);
    CH::Outline o;
    // A width of 16 around y = 20 inks 12 to 28, and a cut a quarter as wide, 4, clears 18 to 22.
    // The sampled rows 15, 20 and 25 lie well inside these zones, away from antialiased edges.
    o.width = 16;
    Seg move, line;
    move.kind = Seg::MOVE;
    move.p[0] = {10, 20};
    line.kind = Seg::LINE;
    line.p[0] = {50, 20};
    o.segments = {move, line};
    CH::StrokeOutline(cr, o);
    // Cairo may still hold drawing back, so the surface has to be flushed before its memory is
    // read directly.
    cairo_surface_flush(surface);
    const auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
    // Cairo gives the stride in bytes, while px steps in 32-bit pixels. In each pixel the top byte
    // is the alpha.
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    auto at = [&](int x, int y) { return px[y * stride + x]; };
    EXPECT_EQ(at(30, 20) >> 24, 0u);     // the middle: cut out
    EXPECT_EQ(at(30, 15), 0xFF048CFFu);  // between the cut and the edge: the colour
    EXPECT_EQ(at(30, 25), 0xFF048CFFu);
    EXPECT_EQ(at(30, 2) >> 24, 0u);                          // beyond the line
    EXPECT_EQ(cairo_get_operator(cr), CAIRO_OPERATOR_OVER);  // state given back
    // A ring is drawn once, not cut.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    // Painting with the clear operator wipes the line drawn before, so the pixels read below
    // belong to the ring. The operator then goes back to OVER.
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    CH::Outline ring;
    ring.ring = true;
    ring.centre = {30, 20};
    ring.width = 16;
    CH::StrokeOutline(cr, ring);
    cairo_surface_flush(surface);
    // A circle of radius 8 traced 16 wide: solid out to 16 from the point.
    EXPECT_EQ(at(30, 20), 0xFF048CFFu);
    // Row 6 is 14 above the centre and still inside the reach of 16; row 2 is 18 above it and
    // stays clear.
    EXPECT_EQ(at(30, 6), 0xFF048CFFu);
    EXPECT_EQ(at(30, 2) >> 24, 0u);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

}  // namespace

namespace {

// Lines far wider than the canvas are settled at once: a line's cut-out takes everything, a
// dot's disc covers everything.
TEST(ControlHighlight, HugeWidthsSettleWithoutTracing) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 30);
    cairo_t* cr = cairo_create(surface);
    std::vector<PointF> points;
    // The x pattern repeats after 50 points and the y pattern after 3, so there are 150 different
    // points among the 65535. The rest are repeats for BuildOutline to drop.
    for (int i = 0; i < 65535; ++i) points.push_back({static_cast<float>(i % 50), 5.0f * (i % 3)});
    auto name = PenName(kInkPen);
    CH::Outline line;
    ASSERT_TRUE(CH::BuildOutline(name.get(), points.data(), static_cast<int>(points.size()), 1e30f,
                                 true, {}, &line));
    CH::StrokeOutline(cr, line);
    cairo_surface_flush(surface);
    // The pointer is fetched once and used again after the second drawing. It stays valid as long
    // as the surface lives, but each read needs its own flush first.
    const auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
    // A row of 40 four-byte pixels is 160 bytes with no padding, so 40 can stand in for the
    // stride. The cut, a quarter of 1e30, still covers the whole canvas, hence a clear pixel in
    // the middle.
    EXPECT_EQ(px[15 * 40 + 20] >> 24, 0u);
    CH::Outline dot = Build(kInkPen, {{3, 3}}, true, 1e30f);
    ASSERT_TRUE(dot.ring);
    CH::StrokeOutline(cr, dot);
    cairo_surface_flush(surface);
    // The corner pixel farthest from the dot at (3, 3) shows that the disc covers the full canvas,
    // including the area the line left clear.
    EXPECT_EQ(px[29 * 40 + 39], 0xFF048CFFu);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

}  // namespace

namespace {

// A scribble of many points over a small area is stroked in runs of bounded length (as one
// path, cairo took seconds over its crossings), and the runs draw what the whole path draws.
TEST(ControlHighlight, LongOutlinesAreStrokedInRunsThatDrawTheWholePath) {
    std::vector<PointF> points;
    for (int i = 0; i < 5000; ++i)
        points.push_back({40.5f + 3 * ((i * 7) % 20), 20.5f + 3 * ((i * 13) % 13)});
    auto name = PenName(kInkPen);
    CH::Outline outline;
    ASSERT_TRUE(CH::BuildOutline(name.get(), points.data(), static_cast<int>(points.size()), 4,
                                 true, {}, &outline));
    // Adding one less than the run length before dividing rounds up, so a shorter last run is
    // counted too.
    const size_t runs = (outline.segments.size() + CH::kSegmentsPerRun - 1) / CH::kSegmentsPerRun;
    ASSERT_GT(runs, 1u);

    cairo_surface_t* drawn = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 140, 80);
    // The observer passes the drawing on to the image and records it, so one call yields both the
    // pixels and the number of strokes.
    cairo_surface_t* observer = cairo_surface_create_observer(drawn, CAIRO_SURFACE_OBSERVER_NORMAL);
    cairo_t* cr = cairo_create(observer);
    CH::StrokeOutline(cr, outline);
    cairo_destroy(cr);
    // The observer's report counts the strokes ("stroke: count N").
    std::string report;
    // Cairo hands the report over in pieces, so the callback appends. It captures nothing, which
    // lets it convert to a plain function pointer; the string arrives through the closure
    // argument.
    cairo_surface_observer_print(
        observer,
        [](void* out, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &report);
    const size_t at = report.find("stroke: count ");
    ASSERT_NE(at, std::string::npos);
    // 14 is the length of the text searched for, so parsing starts at the first digit and stops
    // after the last. The ASSERT above keeps a missing text from being used as an offset.
    const int strokes = std::atoi(report.c_str() + at + 14);
    EXPECT_EQ(strokes, static_cast<int>(2 * runs));  // the wide pass and the cut-out, in runs

    // The same outline as one path per pass.
    cairo_surface_t* whole = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 140, 80);
    cr = cairo_create(whole);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    auto trace = [&] {
        cairo_new_path(cr);
        for (const Seg& s : outline.segments) {
            if (s.kind == Seg::MOVE)
                cairo_move_to(cr, s.p[0].x, s.p[0].y);
            else
                cairo_line_to(cr, s.p[0].x, s.p[0].y);
        }
    };
    cairo_set_source_rgba(cr, 0x04 / 255.0, 0x8C / 255.0, 0xFF / 255.0, 1);
    cairo_set_line_width(cr, outline.width);
    trace();
    cairo_stroke(cr);
    // Destination-out keeps what lies under the path in proportion to one minus the source's
    // alpha. The blue set above is opaque, so its colour plays no part and full coverage clears
    // the pixel.
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
    cairo_set_line_width(cr, outline.width / 4);
    trace();
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(drawn);
    cairo_surface_flush(whole);

    // One stride serves both images because they share format and width.
    const int stride = cairo_image_surface_get_stride(drawn) / 4;
    const auto* a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(drawn));
    const auto* b = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(whole));
    // Pixels the whole path leaves clear or fully inked are the same; partly covered edge pixels
    // that several runs cover may differ.
    int inked = 0, cleared = 0, differ = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 140; ++x) {
            const uint32_t pa = a[y * stride + x], pb = b[y * stride + x];
            // Runs are blended one after another, so edge coverage adds up: two runs covering half
            // a pixel each give 75 percent, where a single path might give 50. Fully clear and
            // fully inked pixels have no such leeway.
            if ((pb >> 24) != 0 && (pb >> 24) != 0xFF) continue;
            if (pb >> 24) ++inked;
            if (!(pb >> 24) && x >= 40 && x < 100 && y >= 20 && y < 57) ++cleared;
            if (pa != pb) ++differ;
        }
    }
    // Two blank images would also show zero differences, so the comparison counts only if enough
    // ink and enough clear pixels were found.
    EXPECT_GT(inked, 100);
    EXPECT_GT(cleared, 100);
    EXPECT_EQ(differ, 0);
    cairo_surface_destroy(observer);
    cairo_surface_destroy(drawn);
    cairo_surface_destroy(whole);
}

}  // namespace

namespace {

// The cut-out clears the layer under the narrow pass as cutting with an opaque source through
// cairo's destination-out would, over the layer's earlier pixels too (where highlights cross):
// every channel within one step of it.
TEST(ControlHighlight, TheCutOutTakesWhatADestinationOutCutTakes) {
    std::vector<PointF> points;
    // The points are all different and exactly 100 in number, the most that still gives curves.
    // The wave swings between about 25 and 95 in y and so crosses the band at 40 to 70 several
    // times.
    for (int i = 0; i < 100; ++i)
        points.push_back({20.3f + 1.7f * i, 60.6f + 35 * std::sin(i * 0.11f)});
    auto name = PenName(kInkPen);
    CH::Outline outline;
    ASSERT_TRUE(CH::BuildOutline(name.get(), points.data(), static_cast<int>(points.size()), 7,
                                 true, {}, &outline));
    ASSERT_GT(outline.segments.size(), 10u);
    // Each call returns a new surface with the same starting pixels, which the caller has to
    // destroy. Both pictures need identical backgrounds for the comparison to mean anything.
    auto layer = [] {
        // Earlier pixels: a translucent band across the stroke's path.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 220, 120);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgba(cr, 0.8, 0.1, 0.3, 0.6);
        cairo_rectangle(cr, 0, 40, 220, 30);
        cairo_fill(cr);
        cairo_destroy(cr);
        return s;
    };
    cairo_surface_t* drawn = layer();
    cairo_t* cr = cairo_create(drawn);
    CH::StrokeOutline(cr, outline);
    cairo_destroy(cr);

    cairo_surface_t* cut = layer();
    cr = cairo_create(cut);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    auto trace = [&] {
        cairo_new_path(cr);
        // The current point is tracked by hand because turning a quadratic curve into a cubic one
        // needs the point where it starts.
        double cx = 0, cy = 0;
        for (const Seg& s : outline.segments) {
            if (s.kind == Seg::MOVE) {
                cairo_move_to(cr, s.p[0].x, s.p[0].y);
                cx = s.p[0].x, cy = s.p[0].y;
            } else if (s.kind == Seg::LINE) {
                cairo_line_to(cr, s.p[0].x, s.p[0].y);
                cx = s.p[0].x, cy = s.p[0].y;
            } else if (s.kind == Seg::QUAD) {
                const double qx = s.p[0].x, qy = s.p[0].y, ex = s.p[1].x, ey = s.p[1].y;
                // Cairo has no quadratic curve, so each cubic control lies two thirds of the way
                // from an end to the quadratic control. From (0, 0) around (30, 0) to (30, 30) the
                // controls become (20, 0) and (30, 10), and the shape is exactly the same.
                cairo_curve_to(cr, cx + 2.0 / 3 * (qx - cx), cy + 2.0 / 3 * (qy - cy),
                               ex + 2.0 / 3 * (qx - ex), ey + 2.0 / 3 * (qy - ey), ex, ey);
                cx = ex, cy = ey;
            } else {
                cairo_curve_to(cr, s.p[0].x, s.p[0].y, s.p[1].x, s.p[1].y, s.p[2].x, s.p[2].y);
                cx = s.p[2].x, cy = s.p[2].y;
            }
        }
    };
    cairo_set_source_rgba(cr, 0x04 / 255.0, 0x8C / 255.0, 0xFF / 255.0, 1);
    cairo_set_line_width(cr, outline.width);
    trace();
    cairo_stroke(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_width(cr, outline.width / 4);
    // cairo_stroke consumes the path, so the narrow pass has to trace it again.
    trace();
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(drawn);
    cairo_surface_flush(cut);

    // The stride stays in bytes here because single channels are compared, four to a pixel.
    const int stride = cairo_image_surface_get_stride(drawn);
    const uint8_t* a = cairo_image_surface_get_data(drawn);
    const uint8_t* b = cairo_image_surface_get_data(cut);
    int cleared = 0, partly = 0, worst = 0, differ = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 220; ++x) {
            const uint8_t* pa = a + y * stride + x * 4;
            const uint8_t* pb = b + y * stride + x * 4;
            // Outside rows 40 to 69 the layer was clear from the start, so only inside the band
            // does a clear pixel prove that the cut removed something.
            cleared += pb[3] == 0 && y >= 40 && y < 70;
            partly += pb[3] != 0 && pb[3] != 0xFF;
            for (int c = 0; c < 4; ++c) {
                worst = std::max(worst, std::abs(int(pa[c]) - int(pb[c])));
                differ += pa[c] != pb[c];
            }
        }
    EXPECT_GT(cleared, 30);
    EXPECT_GT(partly, 100);
    // One step leaves room for different rounding in 8-bit channels. The number of differing
    // channels serves the failure message and is not tested itself.
    EXPECT_LE(worst, 1) << differ << " channels differ";
    cairo_surface_destroy(drawn);
    cairo_surface_destroy(cut);
}

}  // namespace
