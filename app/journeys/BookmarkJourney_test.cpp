// Bookmarks in the real program: a page's bookmark tab shows as soon as it is set, and its hover
// title goes when the pointer leaves the tab or the view.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kavel_test/Journey.h"

// A namespace of its own: the journeys are compiled together.
namespace bookmark_journey {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Journey;
using kavel_test::Tree;

// A visible control of the bookmark window by its name.
Control Named(Journey& journey, const std::string& name) {
    return journey.waitControl(
        [&](const Control& c) { return c.name == name && c.visible && !c.rect.empty(); },
        "the bookmark window's " + name);
}

// Whether the bookmark's hover title shows.
bool TitleShown(const Control& c) {
    return c.name == "pageIndexToolTip" && c.visible && !c.rect.empty();
}

TEST(BookmarkJourney, TheTabShowsAtOnceAndItsTitleGoesWhenThePointerLeaves) {
    Journey journey;
    journey.passFirstStart();
    const Control canvas = journey.newNote();
    const Image plain = journey.waitStill(canvas.rect);

    const Control menu = journey.openPageMenu(canvas);
    journey.click(*menu.item("Index page"), menu);
    const Control window = journey.waitWindow("Index page");
    journey.click(Named(journey, "1245"));  // "Index"
    journey.click(Named(journey, "1262"));  // the title
    journey.type("Chapter");
    journey.click(Named(journey, "1250"));  // the first colour
    journey.click(Named(journey, "1"));     // OK
    journey.waitWindowGone(window.title);
    // With no page turned, the page shows the tab: the canvas differs from the plain page.
    journey.waitFor(
        [&](const Tree&) { return journey.screenshot(canvas.rect).countDifferent(plain) > 60; },
        "the bookmark tab on the page");
    journey.save("bookmarked");

    // The hover title: shown over the tab, gone once the pointer leaves it.
    const Image tabbed = journey.waitStill(canvas.rect);
    int left = tabbed.width, top = tabbed.height, right = -1, bottom = -1;
    for (int y = 0; y < tabbed.height; ++y)
        for (int x = 0; x < tabbed.width; ++x)
            if (tabbed.at(x, y) != plain.at(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0);
    const kavel_test::Point tab{canvas.rect.x + (left + right) / 2,
                                canvas.rect.y + (top + bottom) / 2};
    journey.move({tab.x - 30, tab.y});
    journey.move(tab);
    journey.move({tab.x, tab.y + 1});
    journey.waitControl(TitleShown, "the bookmark's title over its tab");
    journey.save("title");
    journey.move({tab.x - 80, tab.y + 60});
    journey.move(canvas.rect.center());
    journey.waitNone(TitleShown, "the title gone once the pointer left the tab");
    // Shown again, and gone when the pointer leaves the page's view across its edge.
    journey.move(tab);
    journey.move({tab.x, tab.y + 1});
    journey.waitControl(TitleShown, "the bookmark's title over its tab again");
    journey.move({canvas.rect.x + canvas.rect.w + 60, tab.y});
    journey.waitNone(TitleShown, "the title gone once the pointer left the view");
    journey.saveNote();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace bookmark_journey
