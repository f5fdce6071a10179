// The Properties window in the real program: it opens beside the object it edits, leaving the
// object in sight.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kavel_test/Journey.h"

// A namespace of its own: the journeys are compiled together.
namespace properties_journey {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Journey;
using kavel_test::Point;
using kavel_test::Rect;
using kavel_test::Tree;

// The screen rectangle of the pixels that differ between two pictures of the same place.
Rect ChangedArea(const Image& before, const Image& after) {
    int left = after.width, top = after.height, right = -1, bottom = -1;
    for (int y = 0; y < after.height && y < before.height; ++y) {
        for (int x = 0; x < after.width && x < before.width; ++x) {
            const uint32_t a = before.at(x, y), b = after.at(x, y);
            int diff = 0;
            for (int shift : {0, 8, 16})
                diff =
                    std::max(diff, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
            if (diff <= 24) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    return {after.origin.x + left, after.origin.y + top, right - left + 1, bottom - top + 1};
}

TEST(PropertiesJourney, TheWindowOpensBesideTheSelectedTextBoxNotOverIt) {
    Journey journey;
    journey.passFirstStart();
    const Control canvas = journey.newNote();

    // A text box typed near the top of the page.
    journey.clickButton("Text mode");
    const Rect band{canvas.rect.x + canvas.rect.w / 4, canvas.rect.y + canvas.rect.h / 10,
                    canvas.rect.w / 2, canvas.rect.h / 8};
    const Image plain = journey.waitStill(band);
    const Point typedAt = band.at(0.1, 0.3);
    journey.click(typedAt);
    journey.waitStill();
    journey.type("Hello properties");
    journey.waitFor(
        [&](const Tree&) { return journey.screenshot(band).countDifferent(plain) > 40; },
        "the typed text on the page");
    journey.key("Escape");
    const Rect text = ChangedArea(plain, journey.waitStill(band));
    ASSERT_FALSE(text.empty()) << "the text's pixels";

    // Selected with a click, its menu's Properties.
    journey.clickButton("Selection mode");
    journey.waitStill();
    const Point onText{text.x + std::min(text.w / 3, 40), text.y + text.h / 2};
    journey.click(onText);
    journey.waitStill();
    journey.click(onText, 3);
    const Control menu = journey.waitControl(
        [](const Control& c) {
            const kavel_test::Item* i = c.is("QMenu") ? c.item("Properties") : nullptr;
            return i && i->visible && !i->rect.empty();
        },
        "the object's menu with Properties");
    journey.click(*menu.item("Properties"), menu);
    const Control window = journey.waitWindow("Properties");
    journey.waitStill();
    journey.save("properties");

    // Beside the text, not over it, and wholly on the screen.
    const Image screen = journey.screenshot();
    const Rect whole{0, 0, screen.width, screen.height};
    EXPECT_TRUE(window.rect.intersected(text).empty())
        << "the window (" << window.rect.x << "," << window.rect.y << " " << window.rect.w << "x"
        << window.rect.h << ") covers the text (" << text.x << "," << text.y << " " << text.w << "x"
        << text.h << ")";
    EXPECT_EQ(window.rect.intersected(whole).w, window.rect.w) << "the window's width on screen";
    EXPECT_EQ(window.rect.intersected(whole).h, window.rect.h) << "the window's height on screen";

    journey.clickButton("Close", window.id);
    journey.waitWindowGone("Properties");
    journey.saveNote();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace properties_journey
