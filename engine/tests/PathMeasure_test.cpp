#include "orvi/PathMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Orvi::PathMeasure;
using Orvi::PointF;
using Orvi::RectF;

TEST(PathMeasure, LinesMeasureExactly) {
    PathMeasure m;
    m.MoveTo(10, 10);
    m.LineTo(40, 50);  // 50 long
    m.LineTo(40, 60);  // 10 more
    EXPECT_DOUBLE_EQ(m.GetLength(), 60);
    const struct {
        double d;
        float x, y, tx, ty;
    } cases[] = {{0, 10, 10, 0.6f, 0.8f}, {25, 25, 30, 0.6f, 0.8f}, {50, 40, 50, 0.6f, 0.8f},
                 {55, 40, 55, 0, 1},      {60, 40, 60, 0, 1},       {-5, 10, 10, 0.6f, 0.8f},
                 {1e9, 40, 60, 0, 1}};
    for (const auto& c : cases) {
        PointF pos{}, tan{};
        ASSERT_TRUE(m.GetPosTan(c.d, &pos, &tan)) << c.d;
        EXPECT_NEAR(pos.x, c.x, 1e-4) << c.d;
        EXPECT_NEAR(pos.y, c.y, 1e-4) << c.d;
        EXPECT_NEAR(tan.x, c.tx, 1e-5) << c.d;
        EXPECT_NEAR(tan.y, c.ty, 1e-5) << c.d;
    }
    PointF untouched{7, 7};
    EXPECT_FALSE(m.GetPosTan(std::nan(""), &untouched, nullptr));
    EXPECT_EQ(untouched.x, 7);
}

TEST(PathMeasure, CurvesAreMeasuredAlongTheirFlattening) {
    // A quarter circle of radius 100 as a cubic (the usual 0.5523 handles): length ~ 157.08.
    PathMeasure m;
    const double k = 0.5522847498 * 100;
    m.MoveTo(100, 0);
    m.CubicTo(100, k, k, 100, 0, 100);
    EXPECT_NEAR(m.GetLength(), M_PI * 50, 0.05);
    PointF mid{};
    ASSERT_TRUE(m.GetPosTan(m.GetLength() / 2, &mid, nullptr));
    EXPECT_NEAR(mid.x, 70.71, 0.1);
    EXPECT_NEAR(mid.y, 70.71, 0.1);
    // A quadratic is its exact cubic: the symmetric parabola from (0,0) over (50,100) to (100,0)
    // peaks at (50, 50).
    PathMeasure q;
    q.MoveTo(0, 0);
    q.QuadTo(50, 100, 100, 0);
    PointF top{};
    ASSERT_TRUE(q.GetPosTan(q.GetLength() / 2, &top, nullptr));
    EXPECT_NEAR(top.x, 50, 0.05);
    EXPECT_NEAR(top.y, 50, 0.05);
    // Closed form of the parabola's length: 2 * integral of sqrt(1 + (2 - x / 25)^2).
    EXPECT_NEAR(q.GetLength(), 147.89, 0.05);
    // The same path gives the same answers every time.
    const double again = q.GetLength();
    q.Reset();
    q.MoveTo(0, 0);
    q.QuadTo(50, 100, 100, 0);
    EXPECT_EQ(q.GetLength(), again);
}

TEST(PathMeasure, EmptyAndZeroLengthContoursAreSkipped) {
    PathMeasure m;
    EXPECT_EQ(m.GetLength(), 0);
    EXPECT_FALSE(m.GetPosTan(0, nullptr, nullptr));
    m.MoveTo(5, 5);
    m.LineTo(5, 5);  // a contour of no length
    EXPECT_EQ(m.GetLength(), 0);
    EXPECT_FALSE(m.GetPosTan(0, nullptr, nullptr));
    m.MoveTo(0, 0);
    m.LineTo(3, 4);
    m.MoveTo(10, 10);
    m.LineTo(10, 30);
    m.ClosePath();  // back to (10, 10): 40 long
    EXPECT_DOUBLE_EQ(m.GetLength(), 5);
    ASSERT_TRUE(m.NextContour());
    EXPECT_DOUBLE_EQ(m.GetLength(), 40);
    PointF p{};
    ASSERT_TRUE(m.GetPosTan(30, &p, nullptr));
    EXPECT_NEAR(p.y, 20, 1e-4);
    EXPECT_FALSE(m.NextContour());
    EXPECT_EQ(m.GetLength(), 0);
    // A line without a start begins at (0, 0).
    PathMeasure n;
    n.LineTo(0, 8);
    EXPECT_DOUBLE_EQ(n.GetLength(), 8);
}

TEST(PathMeasure, NonFiniteCoordinatesMeasureEmpty) {
    const double bad[] = {std::nan(""), HUGE_VAL, -HUGE_VAL};
    for (double v : bad) {
        PathMeasure m;
        m.MoveTo(0, 0);
        m.LineTo(10, 0);
        m.LineTo(v, 5);
        EXPECT_EQ(m.GetLength(), 0) << v;
        EXPECT_FALSE(m.GetPosTan(1, nullptr, nullptr));
        m.Reset();
        m.MoveTo(0, 0);
        m.LineTo(10, 0);
        EXPECT_DOUBLE_EQ(m.GetLength(), 10);
    }
}

TEST(PathMeasure, HugePathsStayFinite) {
    // Beyond cairo's fixed-point range the path is scaled before flattening.
    PathMeasure m;
    m.MoveTo(0, 0);
    m.QuadTo(1e12, 1e12, 2e12, 0);
    const double len = m.GetLength();
    EXPECT_TRUE(std::isfinite(len));
    EXPECT_GT(len, 2e12);
    EXPECT_LT(len, 3e12);
    PointF p{};
    ASSERT_TRUE(m.GetPosTan(len / 2, &p, nullptr));
    EXPECT_NEAR(p.x, 1e12, 1e9);
    EXPECT_NEAR(p.y, 5e11, 1e9);
    PathMeasure line;
    line.MoveTo(-1e300, 0);
    line.LineTo(1e300, 0);
    EXPECT_TRUE(std::isfinite(line.GetLength()));
}

TEST(PathMeasure, SpansWithinARectangle) {
    PathMeasure m;
    m.MoveTo(-100, 50);
    m.LineTo(300, 50);   // crosses x 0 .. 100 at distances 100 .. 200
    m.LineTo(300, 500);  // outside
    m.LineTo(50, 500);
    m.LineTo(50, -100);  // comes back through y 100 .. 0: distances 1500 .. 1600
    std::vector<PathMeasure::Span> spans;
    m.GetSpansWithin(RectF{0, 0, 100, 100}, spans);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_NEAR(spans[0].start, 100, 1e-9);
    EXPECT_NEAR(spans[0].end, 200, 1e-9);
    EXPECT_NEAR(spans[1].start, 1500, 1e-9);
    EXPECT_NEAR(spans[1].end, 1600, 1e-9);
    spans.clear();
    m.GetSpansWithin(RectF{1000, 1000, 1100, 1100}, spans);
    EXPECT_TRUE(spans.empty());
    // A curve's pieces inside the rectangle merge into one stretch.
    PathMeasure q;
    q.MoveTo(0, 0);
    q.QuadTo(50, 100, 100, 0);
    spans.clear();
    q.GetSpansWithin(RectF{-1, -1, 101, 101}, spans);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].start, 0);
    EXPECT_NEAR(spans[0].end, q.GetLength(), 1e-9);
}

TEST(PathMeasure, CopiesACairoPath) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
    cairo_t* cr = cairo_create(s);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, 0, 30);
    cairo_rel_line_to(cr, 40, 0);
    cairo_path_t* path = cairo_copy_path(cr);
    PathMeasure m;
    EXPECT_TRUE(m.SetPath(path));
    EXPECT_DOUBLE_EQ(m.GetLength(), 70);
    EXPECT_FALSE(m.SetPath(nullptr));
    EXPECT_EQ(m.GetLength(), 0);
    cairo_path_destroy(path);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

}  // namespace
