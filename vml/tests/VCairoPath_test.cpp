#include "draw/VCairoPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace Vectorix;

// A cairo context on a small image, and the path it holds as text.
struct Context {
    Context()
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32)),
          cr(cairo_create(surface)) {}
    ~Context() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    std::vector<std::string> path() const {
        std::vector<std::string> out;
        cairo_path_t* p = cairo_copy_path(cr);
        for (int i = 0; i < p->num_data; i += p->data[i].header.length) {
            const cairo_path_data_t* d = &p->data[i];
            char buffer[128];
            switch (d->header.type) {
                case CAIRO_PATH_MOVE_TO:
                    std::snprintf(buffer, sizeof buffer, "M %.1f %.1f", d[1].point.x, d[1].point.y);
                    break;
                case CAIRO_PATH_LINE_TO:
                    std::snprintf(buffer, sizeof buffer, "L %.1f %.1f", d[1].point.x, d[1].point.y);
                    break;
                case CAIRO_PATH_CURVE_TO:
                    std::snprintf(buffer, sizeof buffer, "C %.2f %.2f %.2f %.2f %.1f %.1f",
                                  d[1].point.x, d[1].point.y, d[2].point.x, d[2].point.y,
                                  d[3].point.x, d[3].point.y);
                    break;
                case CAIRO_PATH_CLOSE_PATH:
                    std::snprintf(buffer, sizeof buffer, "Z");
                    break;
            }
            out.push_back(buffer);
        }
        cairo_path_destroy(p);
        return out;
    }
    cairo_surface_t* surface;
    cairo_t* cr;
};

using Path = std::vector<std::string>;

TEST(VCairoPath, RelativeOperationsStartAtTheOrigin) {
    Context c;
    VCairoPath p(c.cr);
    p.rLineTo(5, 5);
    p.rMoveTo(1, 0);
    p.rLineTo(0, 2);
    p.close();
    p.lineTo(0, 0);  // after close: from the contour's start
    EXPECT_EQ(c.path(), (Path{"M 0.0 0.0", "L 5.0 5.0", "M 6.0 5.0", "L 6.0 7.0", "Z", "M 6.0 5.0",
                              "L 0.0 0.0"}));
}

TEST(VCairoPath, QuadraticBecomesItsExactCubic) {
    Context c;
    VCairoPath p(c.cr);
    p.moveTo(0, 0);
    p.quadTo(3, 3, 6, 0);
    EXPECT_EQ(c.path(), (Path{"M 0.0 0.0", "C 2.00 2.00 4.00 2.00 6.0 0.0"}));
}

TEST(VCairoPath, RectIsClockwise) {
    Context c;
    VCairoPath p(c.cr);
    p.addRect({1, 2, 3, 4});
    EXPECT_EQ(c.path(),
              (Path{"M 1.0 2.0", "L 3.0 2.0", "L 3.0 4.0", "L 1.0 4.0", "Z", "M 1.0 2.0"}));
}

TEST(VCairoPath, Arcs) {
    Context c;
    VCairoPath p(c.cr);
    p.arcTo({-1, 0, 1, 2}, 0, 0);  // no sweep: only the start point
    EXPECT_EQ(c.path(), Path{"M 1.0 1.0"});
    p.arcTo({0, 0, -2, 2}, 0, 90);  // negative width: nothing
    EXPECT_EQ(c.path().size(), 1u);
    p.arcTo({0, 0, 10, 10}, 90, 90);  // joined by a line, then clockwise down to the left
    const Path path = c.path();
    ASSERT_GE(path.size(), 3u);
    EXPECT_EQ(path[1], "L 5.0 10.0");
    EXPECT_EQ(path.back().substr(path.back().size() - 7), "0.0 5.0");
    double x = 0, y = 0;
    cairo_get_current_point(c.cr, &x, &y);
    EXPECT_NEAR(x, 0, 1e-9);
    EXPECT_NEAR(y, 5, 1e-9);
    EXPECT_EQ(cairo_status(c.cr), CAIRO_STATUS_SUCCESS);
}

TEST(VCairoPath, FlatOvalsAreLines) {
    Context c;
    VCairoPath p(c.cr);
    p.arcTo({0, 5, 10, 5}, 0, 180);
    const Path path = c.path();
    EXPECT_EQ(path.front(), "M 10.0 5.0");
    EXPECT_EQ(path.back(), "L 0.0 5.0");
    EXPECT_EQ(cairo_status(c.cr), CAIRO_STATUS_SUCCESS);
}

TEST(VCairoPath, ValuesFromOutsideNeverBreakTheContext) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float big = 3e38f;
    Context c;
    VCairoPath p(c.cr);
    p.moveTo(nan, 0);
    p.lineTo(inf, 1);
    p.cubicTo(1, 2, 3, nan, 5, 6);
    EXPECT_TRUE(c.path().empty());
    p.moveTo(big, -big);
    p.rLineTo(big, big);
    p.rCubicTo(big, big, -big, -big, big, big);
    p.arcTo({-big, -big, big, big}, 1e30f, 1e30f);
    p.arcTo({0, 0, 0, 0}, 0, 360);
    p.arcTo({0, 0, 1e-30f, 1e-30f}, 0, -720);
    EXPECT_EQ(cairo_status(c.cr), CAIRO_STATUS_SUCCESS);
    for (const std::string& op : c.path()) EXPECT_EQ(op.find("nan"), std::string::npos) << op;
    EXPECT_EQ(c.path().front(), "M 1000000.0 -1000000.0");
    VPaint::fill(c.cr, 0xFF00FF00);
    VPaint::stroke(c.cr, 1e30f, 0xFF000000);
    VPaint::stroke(c.cr, nan, 0xFF000000);
    EXPECT_EQ(cairo_status(c.cr), CAIRO_STATUS_SUCCESS);
}

}  // namespace
