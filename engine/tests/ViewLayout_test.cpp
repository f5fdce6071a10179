/*
 * Checks the geometry that places a zoomed page on a screen and converts between page and screen
 * coordinates. A layout is given its page and screen sizes first; SetZoom then takes pan and ratio
 * and works out the pan limits, the visible size and the frame's start. The conversions, ruled
 * lines and pixel rounding are compared with values worked out by hand, including input that is
 * not finite.
 */
#include "ViewLayout/ViewLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Orvi::Rect;
using Orvi::RectF;
using Orvi::ViewLayout;

// The sizes must be set before SetZoom, which derives the other fields from them. The check is an
// EXPECT because an ASSERT cannot be used in a function that returns a value.
ViewLayout LayoutOf(int pageW, int pageH, float screenW, float screenH, float panX, float panY,
                    float ratio) {
    ViewLayout layout;
    layout.pageWidth = pageW;
    layout.pageHeight = pageH;
    layout.screenWidth = screenW;
    layout.screenHeight = screenH;
    EXPECT_TRUE(layout.SetZoom(panX, panY, ratio));
    return layout;
}

TEST(ViewLayoutTest, ThePageIsCentredAndThePanBoundedByWhatTheScreenShows) {
    struct Case {
        int pageW, pageH;
        float screenW, screenH, ratio;
        float maxPanX, maxPanY, visibleW, visibleH, frameX, frameY;
    };
    // Pan limits are in page units, visible sizes and frame starts in screen pixels. At ratio 2 a
    // 400-wide screen shows 200 page units, so the pan may reach 400 - 200 = 200. At 0.5 the page
    // is 200 wide and starts at (400 - 200) / 2 = 100. An empty page starts at the screen's
    // centre.
    const Case cases[] = {
        {400, 300, 400, 300, 1, 0, 0, 400, 300, 0, 0},
        {400, 300, 400, 300, 2, 200, 150, 400, 300, 0, 0},
        {400, 300, 400, 300, 0.5f, 0, 0, 200, 150, 100, 75},
        {400, 150, 400, 300, 1, 0, 0, 400, 150, 0, 75},
        {1080, 1920, 800, 600, 1, 280, 1320, 800, 600, 0, 0},
        {0, 0, 800, 600, 1, 0, 0, 0, 0, 400, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pageW << "x" << c.pageH << " at " << c.ratio);
        const ViewLayout l = LayoutOf(c.pageW, c.pageH, c.screenW, c.screenH, 0, 0, c.ratio);
        EXPECT_FLOAT_EQ(l.maxPanX, c.maxPanX);
        EXPECT_FLOAT_EQ(l.maxPanY, c.maxPanY);
        EXPECT_FLOAT_EQ(l.visibleWidth, c.visibleW);
        EXPECT_FLOAT_EQ(l.visibleHeight, c.visibleH);
        EXPECT_FLOAT_EQ(l.frameStartX, c.frameX);
        EXPECT_FLOAT_EQ(l.frameStartY, c.frameY);
    }
}

TEST(ViewLayoutTest, UnusableZoomValuesChangeNothing) {
    ViewLayout l = LayoutOf(400, 300, 400, 300, 10, 20, 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each argument in turn gets the bad value while the others stay usable, so each one has to be
    // checked by itself.
    for (float bad : {nan, inf, -inf}) {
        EXPECT_FALSE(l.SetZoom(bad, 0, 1));
        EXPECT_FALSE(l.SetZoom(0, bad, 1));
        EXPECT_FALSE(l.SetZoom(0, 0, bad));
    }
    EXPECT_FALSE(l.SetZoom(0, 0, 0));
    EXPECT_FALSE(l.SetZoom(0, 0, -1));
    // The ratio and pan from before the refused calls are still there.
    EXPECT_FLOAT_EQ(l.ratio, 2);
    EXPECT_FLOAT_EQ(l.panX, 10);
}

TEST(ViewLayoutTest, PageAndVisiblePointsConvertBothWays) {
    const ViewLayout l = LayoutOf(400, 300, 400, 300, 60, 40, 2);
    // Subtracts the pan and then scales: (100 - 60) * 2 = 80 and (60 - 40) * 2 = 40. The way back
    // divides first, so right is 240 / 2 + 60 = 180.
    const RectF visible = l.PageToVisible({100, 60, 180, 140});
    EXPECT_FLOAT_EQ(visible.left, 80);
    EXPECT_FLOAT_EQ(visible.top, 40);
    const RectF page = l.VisibleToPage(visible);
    EXPECT_FLOAT_EQ(page.right, 180);
    EXPECT_FLOAT_EQ(page.bottom, 140);
}

TEST(ViewLayoutTest, WholePixelsRoundOutwardsAndRefuseWhatIsNotANumber) {
    const Rect r = Orvi::WholePixels({1.5f, -0.5f, 2.1f, 3.0f});
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, -1);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 3);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(Orvi::IsEmpty(Orvi::WholePixels({nan, 0, 10, 10})));
    // Converting a float beyond the range of int is undefined in C++, so huge edges are held at a
    // fixed bound before they become integers.
    const Rect huge = Orvi::WholePixels({-1e30f, -1e30f, 1e30f, 1e30f});
    EXPECT_EQ(huge.left, -16777216);
    EXPECT_EQ(huge.right, 16777216);
}

TEST(ViewLayoutTest, RuledLinesCoverTheVisiblePageOnlyAndNeedASpacing) {
    // A short page: rows 25, 50, ... 150 of the page, below a top margin of 75.
    const ViewLayout l = LayoutOf(400, 150, 400, 300, 0, 0, 1);
    const std::vector<int> rows = Orvi::RuledLineRows(l, 25, 0.5f);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows.front(), 100);
    EXPECT_EQ(rows.back(), 225);
    // A spacing of zero or less could never advance from one row to the next, so it gives no rows.
    for (int spacing : {0, -5}) EXPECT_TRUE(Orvi::RuledLineRows(l, spacing, 0.5f).empty());
    EXPECT_TRUE(Orvi::RuledLineRows(l, 25, std::numeric_limits<float>::quiet_NaN()).empty());
    // Panned and zoomed: only the rows of the band shown, none above it.
    const ViewLayout zoomed = LayoutOf(1000, 20000, 400, 300, 0, 10000, 2);
    // The screen shows 300 / 2 = 150 page units, from 10000 to 10150. With a spacing of 1 and both
    // ends counted that is 151 rows, the first at (10000 - 10000) * 2 = 0.
    const std::vector<int> far = Orvi::RuledLineRows(zoomed, 1, 0);
    EXPECT_EQ(far.size(), 151u);
    EXPECT_EQ(far.front(), 0);
}

TEST(ViewLayoutTest, TheCircleBoxLeavesRoomForItsPen) {
    // Half of 60 is 30, and taking off 2 leaves 28 on each side of the centre: 200 - 28 = 172 and
    // 200 + 28 = 228.
    const Rect box = Orvi::CircleBox(200, 150, 60, 2);
    EXPECT_EQ(box.left, 172);
    EXPECT_EQ(box.top, 122);
    EXPECT_EQ(box.right, 228);
    EXPECT_EQ(box.bottom, 178);
}

}  // namespace
