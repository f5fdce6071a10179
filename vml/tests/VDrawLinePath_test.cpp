#include "draw/VDrawLinePath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "RecordingPathSink.h"
#include "VmlTestSupport.h"

namespace {

using namespace Vectorix;
using Ops = std::vector<std::string>;

VMLBitmap View(VRaster& r) {
    return VMLBitmap{r.width, r.height, 4, r.pixels.get()};
}

TEST(VDrawLinePath, BitmapSizesAndEnds) {
    struct Case {
        float x1, y1, x2, y2;
        int width, height;
        int sx, sy, ex, ey;  // expected ends in pixels
    };
    const Case cases[] = {
        {0, 0, 300, 0, 500, 200, 100, 100, 400, 100},
        {300, 50, 0, 0, 500, 250, 400, 150, 100, 100},
        {0, 100, 0, 0, 200, 300, 100, 200, 100, 100},
    };
    for (const Case& c : cases) {
        VRaster raster;
        ASSERT_TRUE(VDrawLinePath::renderLineBitmap(raster, c.x1, c.y1, c.x2, c.y2, 100, 4,
                                                    0xFF000000, false, false));
        const VMLBitmap b = View(raster);
        EXPECT_EQ(b.width, c.width);
        EXPECT_EQ(b.height, c.height);
        // The line covers both ends and the middle; the corners stay clear.
        EXPECT_GT(vml_test::Alpha(b, c.sx, c.sy), 100u);
        EXPECT_GT(vml_test::Alpha(b, c.ex, c.ey), 100u);
        EXPECT_GT(vml_test::Alpha(b, (c.sx + c.ex) / 2, (c.sy + c.ey) / 2), 100u);
        EXPECT_EQ(vml_test::Alpha(b, 0, 0), 0u);
        EXPECT_EQ(vml_test::Alpha(b, b.width - 1, b.height - 1), 0u);
        const vml_test::Box box = vml_test::Bounds(b);
        EXPECT_NEAR(box.left, std::min(c.sx, c.ex) - 2, 1);
        EXPECT_NEAR(box.right, std::max(c.sx, c.ex) + 1, 1);
    }
}

TEST(VDrawLinePath, NoColourDrawsNothing) {
    VRaster raster;
    ASSERT_TRUE(VDrawLinePath::renderLineBitmap(raster, 0, 0, 50, 50, 100, 0, 0, true, true));
    const VMLBitmap b = View(raster);
    EXPECT_EQ(b.width, 250);
    EXPECT_TRUE(vml_test::Bounds(b, 0).empty());
}

TEST(VDrawLinePath, SizesThatCannotBeDrawn) {
    const float inf = INFINITY;
    for (const auto& c : std::vector<std::vector<float>>{{0, 0, NAN, 0},
                                                         {0, 0, inf, 0},
                                                         {0, 0, 20000, 0},
                                                         {0, 0, 16300, 0},
                                                         {0, 0, -16300, 5}}) {
        VRaster raster;
        EXPECT_FALSE(
            VDrawLinePath::renderLineBitmap(raster, c[0], c[1], c[2], c[3], 100, 4, ~0u, 1, 1));
        EXPECT_EQ(raster.pixels, nullptr);
    }
}

TEST(VDrawLinePath, ArrowHeads) {
    RecordingPathSink sink;
    VDrawLinePath::drawArrowHead(sink, 0, 0, 100, 0, 30, 4);
    // 32 pixels back from the tip at +-30 degrees.
    const float dx = 32 * std::cos(30 * M_PI / 180), dy = 32 * std::sin(30 * M_PI / 180);
    char a[64], b[64];
    std::snprintf(a, sizeof a, "lineTo %.2f %.2f", 100 - dx, -dy);
    std::snprintf(b, sizeof b, "lineTo %.2f %.2f", 100 - dx, dy);
    EXPECT_EQ(sink.ops, (Ops{"moveTo 100.00 0.00", a, "moveTo 100.00 0.00", b}));

    // Equal points: the head points along +x; width 0 gives strokes of 20.
    RecordingPathSink zero;
    VDrawLinePath::drawArrowHead(zero, 5, 5, 5, 5, 30, 0);
    std::snprintf(a, sizeof a, "lineTo %.2f %.2f", 5 - 20 * std::cos(M_PI / 6), 5 - 10.0);
    EXPECT_EQ(zero.ops[1], a);
}

TEST(VDrawLinePath, BuildLinePath) {
    RecordingPathSink sink;
    VDrawLinePath::buildLinePath(sink, 100, 4, false, false, 0, 0, 400, 300);
    EXPECT_EQ(sink.ops, (Ops{"moveTo 100.00 100.00", "lineTo 300.00 200.00"}));
    RecordingPathSink arrows;
    VDrawLinePath::buildLinePath(arrows, 100, 4, true, true, 0, 0, 400, 300);
    ASSERT_EQ(arrows.ops.size(), 10u);
    EXPECT_EQ(arrows.ops[2], "moveTo 100.00 100.00");  // start arrow tip
    EXPECT_EQ(arrows.ops[6], "moveTo 300.00 200.00");  // end arrow tip
}

}  // namespace
