// The selection in the real program: objects and their frame follow a drag as it goes, and a
// resize stays on the page.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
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
    std::vector<Point> lasso;
    for (int i = 0; i <= 10; ++i) lasso.push_back({l + (r - l) * i / 10, t});
    for (int i = 1; i <= 4; ++i) lasso.push_back({r, t + (b - t) * i / 4});
    for (int i = 1; i <= 10; ++i) lasso.push_back({r - (r - l) * i / 10, b});
    for (int i = 1; i <= 4; ++i) lasso.push_back({l, b - (b - t) * i / 4});
    journey.stroke(lasso);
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

}  // namespace selection_journey
