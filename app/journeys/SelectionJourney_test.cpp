// The selection in the real program: objects and their frame follow a drag as it goes, and a
// resize stays on the page.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "kavel_test/Journey.h"

// A namespace of its own: the journeys are compiled together.
namespace selection_journey {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Journey;
using kavel_test::Point;
using kavel_test::Rect;
using kavel_test::Tree;

// Dark pixels: the ink of a stroke drawn in the default pen's black.
int Ink(const Image& image) {
    return image.count([](uint32_t rgb) {
        return ((rgb >> 16) & 0xFF) < 90 && ((rgb >> 8) & 0xFF) < 90 && (rgb & 0xFF) < 90;
    });
}

// A lasso drawn around the rectangle (left, top, right, bottom), clockwise from its top left.
std::vector<Point> Lasso(int l, int t, int r, int b) {
    std::vector<Point> lasso;
    for (int i = 0; i <= 10; ++i) lasso.push_back({l + (r - l) * i / 10, t});
    for (int i = 1; i <= 4; ++i) lasso.push_back({r, t + (b - t) * i / 4});
    for (int i = 1; i <= 10; ++i) lasso.push_back({r - (r - l) * i / 10, b});
    for (int i = 1; i <= 4; ++i) lasso.push_back({l, b - (b - t) * i / 4});
    return lasso;
}

TEST(SelectionJourney, ADraggedSelectionShowsWhereItGoesAsItGoes) {
    Journey journey;
    journey.passFirstStart();
    const Control canvas = journey.newNote();
    const Point from = canvas.rect.at(0.35, 0.25), to = canvas.rect.at(0.55, 0.35);
    journey.drag(from, to);
    journey.waitStill(canvas.rect);
    journey.clickButton("Selection mode");
    journey.waitStill();
    // A lasso around the stroke selects it.
    const int l = from.x - 30, r = to.x + 30, t = from.y - 30, b = to.y + 30;
    journey.stroke(Lasso(l, t, r, b));
    journey.waitStill();
    journey.save("selected");
    // The selection's menu closed, as a user does before dragging.
    journey.key("Escape");
    journey.waitNone([](const Control& c) { return c.className == "QMenu"; }, "the menu closed");
    // Dragged by its middle 80 px down in 16 steps, looked at half way: the stroke shows 40 px
    // lower, in rows the page had no ink in before the drag.
    const Rect below{l, to.y + 12, r - l, 40};
    ASSERT_EQ(Ink(journey.waitStill(below)), 0) << "ink below the stroke before the drag";
    const Point grab{(from.x + to.x) / 2, (from.y + to.y) / 2};
    kavel_test::XSession& x = journey.x();
    x.move(grab);
    x.press();
    for (int i = 1; i <= 8; ++i) {
        x.move({grab.x, grab.y + 5 * i});
        x.sync();
    }
    journey.waitFor([&](const Tree&) { return Ink(journey.screenshot(below)) > 40; },
                    "the dragged stroke shown at its new place before the release");
    journey.save("half");
    for (int i = 9; i <= 16; ++i) {
        x.move({grab.x, grab.y + 5 * i});
        x.sync();
    }
    x.release();
    journey.waitStill();
    journey.save("released");
    // Released, the stroke is there alone: none is left at the old place.
    const Rect old{from.x + 10, from.y, to.x - from.x - 20, to.y - from.y};
    const Rect now{old.x, old.y + 80, old.w, old.h};
    EXPECT_GT(Ink(journey.screenshot(now)), 40) << "the stroke at its new place";
    EXPECT_LT(Ink(journey.screenshot({old.x, old.y, old.w, 20})), 5) << "a stroke left behind";
    journey.key("Escape");
    journey.saveNote();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

// Where the dark ink of a picture reaches, left to right, in screen pixels.
struct InkSpan {
    int left = INT32_MAX;
    int right = -1;
    int ink = 0;
};

InkSpan SpanOf(const Image& image) {
    InkSpan span;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint32_t rgb = image.at(x, y);
            if (((rgb >> 16) & 0xFF) < 90 && ((rgb >> 8) & 0xFF) < 90 && (rgb & 0xFF) < 90) {
                ++span.ink;
                span.left = std::min(span.left, x + image.origin.x);
                span.right = std::max(span.right, x + image.origin.x);
            }
        }
    return span;
}

// The handles' blue of the selection frame.
bool FrameBlue(uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return b > 200 && r < 80 && g > 100 && g < 190;
}

// A flat stroke's corner handle dragged down and right past the page's right edge: the stroke
// grows to the right and stays on the page.
TEST(SelectionJourney, AFlatStrokesCornerDraggedPastThePageStaysOnIt) {
    Journey journey;
    journey.passFirstStart();
    const Control canvas = journey.newNote();
    const Image blank = journey.waitStill(canvas.rect);
    // The page: the white columns of the canvas's middle row.
    const int row = blank.height / 2;
    int pageLeft = -1, pageRight = -1;
    for (int x = 0; x < blank.width; ++x)
        if (blank.at(x, row) == 0xFFFFFF) {
            if (pageLeft < 0) pageLeft = x;
            pageRight = x;
        }
    ASSERT_GT(pageRight, pageLeft + 100);
    pageLeft += canvas.rect.x;
    pageRight += canvas.rect.x;
    const Point from{pageRight - 150, canvas.rect.y + canvas.rect.h * 2 / 5};
    const Point to{pageRight - 40, from.y};
    journey.drag(from, to);
    const Rect band{canvas.rect.x, from.y - 40, canvas.rect.w, 80};
    const InkSpan drawn = SpanOf(journey.waitStill(band));
    ASSERT_GT(drawn.ink, 20) << "the stroke shows";
    journey.clickButton("Selection mode");
    journey.waitStill();
    const int l = from.x - 25, r = std::min(to.x + 25, pageRight - 2), t = from.y - 25,
              b = to.y + 25;
    journey.stroke(Lasso(l, t, r, b));
    journey.waitStill();
    journey.key("Escape");
    journey.waitNone([](const Control& c) { return c.className == "QMenu"; }, "the menu closed");
    // The frame's bottom-right handle: the lowest, rightmost blue of the frame.
    const Image framed = journey.waitStill(canvas.rect);
    int maxX = -1, maxY = -1;
    for (int y = 0; y < framed.height; ++y)
        for (int x = 0; x < framed.width; ++x)
            if (FrameBlue(framed.at(x, y))) {
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
    ASSERT_GE(maxX, 0) << "the selection frame shows";
    journey.save("framed");
    const Point handle{canvas.rect.x + maxX - 7, canvas.rect.y + maxY - 7};
    kavel_test::XSession& x = journey.x();
    x.move(handle);
    x.press();
    for (int i = 1; i <= 12; ++i) {
        x.move({handle.x + 5 * i, handle.y + 5 * i});
        x.sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    x.release();
    journey.key("Escape");
    const Image after = journey.waitStill(canvas.rect);
    journey.save("resized");
    // The ink of the rows around the stroke (the page's buttons below are dark too).
    int inkLeft = INT32_MAX, inkRight = -1, inkBottom = -1, ink = 0;
    const int lastRow = std::min(after.height, from.y - canvas.rect.y + 150);
    for (int y = 0; y < lastRow; ++y)
        for (int x2 = 0; x2 < after.width; ++x2) {
            const uint32_t rgb = after.at(x2, y);
            if (((rgb >> 16) & 0xFF) < 90 && ((rgb >> 8) & 0xFF) < 90 && (rgb & 0xFF) < 90) {
                ++ink;
                inkLeft = std::min(inkLeft, x2 + canvas.rect.x);
                inkRight = std::max(inkRight, x2 + canvas.rect.x);
                inkBottom = std::max(inkBottom, y + canvas.rect.y);
            }
        }
    ASSERT_GT(ink, 20) << "the stroke shows";
    EXPECT_LE(inkRight, pageRight) << "the stroke reaches past the page";
    EXPECT_GE(inkLeft, pageLeft) << "the stroke reaches past the page";
    EXPECT_LT(inkBottom, from.y + 80) << "the stroke moved far down";
    // Grown to the right from where it was, not mirrored: its left end stays, its right end
    // moves right (to the page's edge at most).
    EXPECT_NEAR(inkLeft, drawn.left, 6) << "the stroke's left end moved";
    EXPECT_GT(inkRight, drawn.right + 20) << "the stroke's right end did not move right";
    journey.saveNote();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace selection_journey
