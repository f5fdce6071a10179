// The page strip beside a note's page, as a user sees it: it follows the page a bookmark jumps
// to.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "NoteSteps.h"
#include "kavel_test/Journey.h"

// A namespace of its own: the journeys are compiled together.
namespace page_strip_journey {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Item;
using kavel_test::Journey;
using kavel_test::Tree;

// The page indicator showing the text.
void WaitIndicator(Journey& journey, const std::string& shown) {
    journey.waitFor(
        [&](const Tree& t) {
            return t.first([&](const Control& c) { return c.text == shown && c.visible; }) !=
                   nullptr;
        },
        "the page indicator showing " + shown);
}

// The strip once it lists the pages (after them, its entry that adds a page).
Control Strip(Journey& journey, size_t pages) {
    return journey.waitControl(
        [&](const Control& c) {
            return c.className == "CNoteThumbnailListCtrl" && c.visible && !c.rect.empty() &&
                   c.items.size() == pages + 1;
        },
        "the page strip with " + std::to_string(pages) + " pages");
}

// The strip's current entry (its index), -1 when none.
int CurrentEntry(const Control& strip) {
    for (size_t i = 0; i < strip.items.size(); ++i)
        if (strip.items[i].current) return static_cast<int>(i);
    return -1;
}

TEST(PageStripJourney, TheStripShowsThePageABookmarkJumpsTo) {
    Journey journey;
    journey.passFirstStart();
    const Control canvas = journey.newNote();
    // The first page gets a bookmark: its tab shows at the page's edge on every page.
    const kavel_test::Rect box = note_steps::AddBookmark(journey, canvas, "Start");
    ASSERT_FALSE(box.empty());
    const uint32_t tabColour = journey.screenshot(box).atScreen(box.center());

    for (int pages = 2; pages <= 8; ++pages) {
        const Control pageMenu = journey.openPageMenu(canvas);
        journey.click(*pageMenu.item("Add page"), pageMenu);
        WaitIndicator(journey, std::to_string(pages) + " / " + std::to_string(pages));
    }
    // The indicator opens the strip, at the page shown: the last.
    journey.clickButton("8 / 8");
    journey.waitFor([&](const Tree&) { return CurrentEntry(Strip(journey, 8)) == 7; },
                    "the strip at the last page");
    journey.save("strip");

    // The bookmark's tab jumps to the first page: the strip shows it as the current one. The
    // page is laid out anew beside the strip: the tab is found again by its colour.
    const Control shown = journey.waitCanvas();
    const Image beside = journey.waitStill(shown.rect);
    long sumX = 0, sumY = 0, found = 0;
    for (int y = 0; y < beside.height; ++y)
        for (int x = 0; x < beside.width; ++x)
            if (kavel_test::SameColour(beside.at(x, y), tabColour, 6)) {
                sumX += x;
                sumY += y;
                ++found;
            }
    ASSERT_GT(found, 4) << "the bookmark's tab beside the strip";
    journey.click({shown.rect.x + static_cast<int>(sumX / found),
                   shown.rect.y + static_cast<int>(sumY / found)});
    journey.waitFor(
        [&](const Tree&) {
            const Control strip = Strip(journey, 8);
            const Item& first = strip.items[0];
            return CurrentEntry(strip) == 0 && first.visible && !first.rect.empty() &&
                   strip.rect.contains(first.rect.center());
        },
        "the strip showing the first page as the current one");
    journey.save("jumped");
    journey.saveNote();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace page_strip_journey
