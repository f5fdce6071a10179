// Bookmarks in the real program: a page's bookmark tab shows as soon as it is set.

#include <gtest/gtest.h>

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

TEST(BookmarkJourney, TheTabShowsOnThePageAsSoonAsTheBookmarkIsSet) {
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
    journey.saveNote();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace bookmark_journey
