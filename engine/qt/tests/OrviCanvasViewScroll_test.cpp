/*
 * Checks where the two scroll bars lie and what they paint, using a scroll object with no parent.
 * A test gives it the screen size, the content size and then the pan with its maximum, and reads
 * the bars back as rectangles or as pixels of an image. The expected numbers follow one rule: a
 * thumb is screen x screen / content long and starts at pan x (screen - thumb + 1) / maximum, cut
 * to a whole pixel. Values that can't give a place must leave the bars where they were.
 */
#include "OrviCanvasViewScroll/OrviCanvasViewScroll.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <climits>
#include <cmath>
#include <limits>

namespace {

using Orvi::OrviCanvasViewScroll;

// Compared exactly with the pixels read back. A translucent bar over white would come out lighter
// than 95, so a match also shows that the bar is opaque.
const QRgb kScrollBarGrey = qRgb(95, 95, 95);
const QRgb kScrollBackground = qRgb(255, 255, 255);

QImage DrawnScrollBars(OrviCanvasViewScroll& scroll, int width = 800, int height = 600) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // White with full alpha is the same number in premultiplied form, so the raw fill value is
    // right for this format.
    image.fill(kScrollBackground);
    QPainter painter(&image);
    scroll.draw(&painter);
    return image;
}

// The corners of a bar as (left, top, right, bottom).
QRectF ScrollEdges(double left, double top, double right, double bottom) {
    // The two-point constructor is needed because QRectF's four-number form takes a width and a
    // height, not the right and bottom edges.
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

TEST(OrviCanvasViewScrollTest, BarsFollowThePanAndShowTheVisibleShare) {
    const struct {
        const char* what;
        int contentWidth, contentHeight;
        float panX, panY, maximumX, maximumY;
        QRectF horizontal, vertical;
    } cases[] = {
        // Thumb 800 x 800 / 1600 = 400 at trunc(400 x 401 / 800) = 200.
        {"half the width, pan in the middle", 1600, 1200, 400, 0, 800, 600,
         ScrollEdges(200, 580, 600, 590), ScrollEdges(780, 0, 790, 300)},
        {"at the end", 1600, 1200, 800, 600, 800, 600, ScrollEdges(401, 580, 801, 590),
         ScrollEdges(780, 301, 790, 601)},
        {"content the size of the screen spans the edge", 800, 600, 0, 0, 1, 1,
         ScrollEdges(0, 580, 800, 590), ScrollEdges(780, 0, 790, 600)},
    };
    // Each case takes a new object, since a bar can keep its place from an earlier setScroll. At
    // the end of the pan the start is 800 x 401 / 800 = 401, so the thumb's edge is 801, one past
    // the screen; the vertical bar likewise runs from 301 to 601.
    for (const auto& c : cases) {
        OrviCanvasViewScroll scroll(nullptr);
        scroll.setScreenSize(800, 600);
        scroll.setContentSize(c.contentWidth, c.contentHeight);
        scroll.setScroll(c.panX, c.panY, c.maximumX, c.maximumY);
        EXPECT_EQ(scroll.horizontalBar(), c.horizontal) << c.what;
        EXPECT_EQ(scroll.verticalBar(), c.vertical) << c.what;
    }
}

TEST(OrviCanvasViewScrollTest, DrawsOpaqueGreyBarsWhenEnabled) {
    OrviCanvasViewScroll scroll(nullptr);
    scroll.setScreenSize(800, 600);
    scroll.setContentSize(1600, 1200);
    scroll.setScroll(400, 0, 800, 600);
    // Disabled: nothing, though the bars have places.
    const QImage hidden = DrawnScrollBars(scroll);
    EXPECT_EQ(hidden.pixel(300, 585), kScrollBackground);
    EXPECT_EQ(hidden.pixel(785, 100), kScrollBackground);

    scroll.setEnabled(true);
    EXPECT_TRUE(scroll.isEnabled());
    const QImage shown = DrawnScrollBars(scroll);
    // The bar covers x 200 to 599 and y 580 to 589: the first and last pixels inside are grey, and
    // those just outside on the left, right and below are still background.
    EXPECT_EQ(shown.pixel(200, 580), kScrollBarGrey);
    EXPECT_EQ(shown.pixel(599, 589), kScrollBarGrey);
    EXPECT_EQ(shown.pixel(600, 585), kScrollBackground);
    EXPECT_EQ(shown.pixel(199, 585), kScrollBackground);
    EXPECT_EQ(shown.pixel(300, 590), kScrollBackground);
    EXPECT_EQ(shown.pixel(780, 0), kScrollBarGrey);
    EXPECT_EQ(shown.pixel(789, 299), kScrollBarGrey);
    EXPECT_EQ(shown.pixel(785, 300), kScrollBackground);
}

TEST(OrviCanvasViewScrollTest, ABarWithoutLimitOrContentKeepsItsPlaceAndIsNotDrawn) {
    OrviCanvasViewScroll scroll(nullptr);
    scroll.setEnabled(true);
    scroll.setScreenSize(800, 600);
    scroll.setContentSize(1600, 1200);
    scroll.setScroll(400, 300, 800, 600);
    // These places come from valid values: the horizontal bar spans 200 to 600, the vertical one
    // starts at 300 x 301 / 600 = 150 and ends at 450.
    const QRectF horizontal = scroll.horizontalBar();
    const QRectF vertical = scroll.verticalBar();
    scroll.setContentSize(0, 0);
    scroll.setScroll(0, 0, 800, 600);
    EXPECT_EQ(scroll.horizontalBar(), horizontal);
    EXPECT_EQ(scroll.verticalBar(), vertical);
    scroll.setContentSize(1600, 1200);
    scroll.setScroll(0, 0, 0, -5);
    EXPECT_EQ(scroll.horizontalBar(), horizontal);
    EXPECT_EQ(scroll.verticalBar(), vertical);
    // Maximum pans of 0 or less: neither bar is drawn.
    const QImage image = DrawnScrollBars(scroll);
    // Both points lie inside the kept rectangles, so white here means the bar was left out, not
    // that it moved away.
    EXPECT_EQ(image.pixel(300, 585), kScrollBackground);
    EXPECT_EQ(image.pixel(785, 400), kScrollBackground);
}

TEST(OrviCanvasViewScrollTest, HugeAndNonFiniteValuesLeaveSaneBars) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    OrviCanvasViewScroll scroll(nullptr);
    scroll.setEnabled(true);
    scroll.setScreenSize(800, 600);
    scroll.setContentSize(1600, 1200);
    scroll.setScroll(400, 0, 800, 600);
    const QRectF horizontal = scroll.horizontalBar();
    for (auto [panX, maximumX] :
         {std::pair{nan, 800.0f}, {inf, 800.0f}, {400.0f, nan}, {400.0f, inf}, {-inf, 800.0f}}) {
        // Only the horizontal pair is bad here, and one bad member of the pair is enough to keep
        // the old bar.
        scroll.setScroll(panX, 0, maximumX, 600);
        EXPECT_EQ(scroll.horizontalBar(), horizontal) << panX << " " << maximumX;
    }
    // A screen of 60,000 pixels squared overflows 32 bits; the thumb is still the visible share.
    scroll.setScreenSize(60000, 60000);
    // 60,000 x 60,000 is 3,600,000,000, past the signed limit of 2,147,483,647; divided by 120,000
    // it gives 30,000.
    scroll.setContentSize(120000, 120000);
    scroll.setScroll(0, 0, 60000, 60000);
    EXPECT_EQ(scroll.horizontalBar().width(), 30000);
    EXPECT_EQ(scroll.verticalBar().height(), 30000);
    // Extreme sizes and pans: placed and drawn without overflow.
    scroll.setScreenSize(INT_MAX, INT_MIN);
    scroll.setContentSize(1, 1);
    // The pan divided by such a small maximum is beyond the range of float, so the quotient can't
    // be turned into a pixel position as it stands.
    for (auto [pan, maximum] : {std::pair{3e38f, 1e-30f}, {-3e38f, 1e-30f}, {1.0f, 1e-45f}}) {
        scroll.setScroll(pan, pan, maximum, maximum);
        for (const QRectF& bar : {scroll.horizontalBar(), scroll.verticalBar()}) {
            EXPECT_TRUE(std::isfinite(bar.left()) && std::isfinite(bar.right()) &&
                        std::isfinite(bar.top()) && std::isfinite(bar.bottom()))
                << pan << " " << maximum;
        }
        DrawnScrollBars(scroll, 16, 16);
    }
}

}  // namespace
