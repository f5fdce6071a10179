// Finding text in a note as a user does: the hits shown are the current page's, and a page turn
// ends the search, so a new search shows the new page's hits only.

#include <gtest/gtest.h>

#include <string>

#include "kavel_test/Journey.h"

namespace find_journey {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Journey;
using kavel_test::Rect;

// A text box with the text at a place of the page; the page's picture before it.
void WriteTextBox(Journey& journey, const Control& canvas, double x, double y,
                  const std::string& text) {
    journey.clickButton("Text mode");
    const Image empty = journey.waitStill(canvas.rect);
    journey.click(canvas.rect.at(x, y));
    const Image boxed = journey.waitChanged(canvas.rect, empty, 20, "a text box");
    ASSERT_GT(boxed.countDifferent(empty), 20) << "a text box shows";
    journey.type(text);
    ASSERT_GT(journey.waitChanged(canvas.rect, boxed, 50, "the typed text").countDifferent(boxed),
              50)
        << "the text shows";
    journey.key("Escape");
    journey.clickButton("Handwriting mode");
    journey.waitStill(canvas.rect);
}

// The part of the page around a point given as shares of the canvas.
Rect Around(const Control& canvas, double x, double y) {
    const kavel_test::Point p = canvas.rect.at(x, y);
    return {p.x - 20, p.y - 25, canvas.rect.w / 3, 50};
}

// The search's highlight: bluish pixels (the text itself is black on white).
int Highlighted(const Image& image) {
    return image.count([](uint32_t rgb) {
        const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        return b > r + 60 && b > g + 30;
    });
}

// Searches for the word from the find bar, as typed into its box.
void Find(Journey& journey, const std::string& word) {
    const Control edit = journey.waitControl(
        [](const Control& c) { return c.name == "FindEdit" && c.visible && !c.rect.empty(); },
        "the find box");
    journey.click(edit);
    journey.key("ctrl+a");
    journey.type(word);
    journey.key("Return");
}

TEST(FindJourney, APageTurnEndsTheSearchAndANewOneShowsTheNewPagesHitsOnly) {
    Journey journey;
    journey.passFirstStart();
    Control canvas = journey.newNote();
    WriteTextBox(journey, canvas, 0.3, 0.2, "kavel one");
    const Control menu = journey.openPageMenu(canvas);
    journey.click(*menu.item("Add page"), menu);
    canvas = journey.waitCanvas();
    journey.waitStill(canvas.rect);
    WriteTextBox(journey, canvas, 0.3, 0.6, "kavel two");
    const Rect first = Around(canvas, 0.3, 0.2);
    const Rect second = Around(canvas, 0.3, 0.6);

    // The search on the second page shows its hit there.
    journey.menu({"Edit", "Find"});
    // The find window opens wholly on the screen.
    const Control bar = journey.waitControl(
        [](const Control& c) {
            return c.isWindow() && c.is("CNoteReplaceText") && !c.rect.empty();
        },
        "the find window");
    const Image screen = journey.screenshot();
    EXPECT_GE(bar.rect.x, 0);
    EXPECT_GE(bar.rect.y, 0);
    EXPECT_LE(bar.rect.x + bar.rect.w, screen.width);
    EXPECT_LE(bar.rect.y + bar.rect.h, screen.height);
    // Clear of the page's buttons, which turn the pages while the user finds.
    const Control previous = journey.waitControl(
        [](const Control& c) { return c.toolTip == "Previous page" && !c.rect.empty(); },
        "the previous page button");
    EXPECT_TRUE(bar.rect.intersected(previous.rect).empty())
        << "the find window covers the page's buttons";
    Find(journey, "kavel");
    journey.waitStill(canvas.rect);
    journey.save("found-on-the-second-page");
    const int hit = Highlighted(journey.screenshot(second));
    EXPECT_GT(hit, 10) << "the hit on the second page is shown";

    // A turn to the first page ends the search: nothing is highlighted there, though it holds
    // the word too.
    journey.clickButton("Previous page");
    journey.waitStill(canvas.rect);
    journey.save("turned-to-the-first-page");
    EXPECT_EQ(Highlighted(journey.screenshot(first)), 0) << "a hit of the old search shows";
    // The new search shows the first page's hit.
    Find(journey, "kavel");
    journey.waitStill(canvas.rect);
    journey.save("found-on-the-first-page");
    EXPECT_GT(Highlighted(journey.screenshot(first)), 10) << "the first page's hit is shown";
    // Back on the second page nothing of either search is left.
    journey.clickButton("Next page");
    journey.waitStill(canvas.rect);
    journey.save("back-on-the-second-page");
    EXPECT_EQ(Highlighted(journey.screenshot(second)), 0) << "a stale hit shows";
    journey.clickButton("Close");
    journey.menu({"File", "Exit"});
    journey.waitModal();
    journey.clickButton("No");
    EXPECT_EQ(journey.waitExit(), 0) << journey.output();
}

// Dark pixels: the text's ink on the white page.
int Ink(const Image& image) {
    return image.count([](uint32_t rgb) {
        return ((rgb >> 16) & 0xFF) < 110 && ((rgb >> 8) & 0xFF) < 110 && (rgb & 0xFF) < 110;
    });
}

// A visible control of the find window by its name.
Control Named(Journey& journey, const std::string& name) {
    return journey.waitControl(
        [&](const Control& c) { return c.name == name && c.visible && !c.rect.empty(); },
        "the find window's " + name);
}

TEST(FindJourney, ReplaceAllShowsTheReplacedTextOnThePageAtOnce) {
    Journey journey;
    journey.passFirstStart();
    const Control canvas = journey.newNote();
    WriteTextBox(journey, canvas, 0.3, 0.2, "ab kavel");
    // Right of the typed text: the page has no ink there until the longer word replaces it.
    const kavel_test::Point at = canvas.rect.at(0.3, 0.2);
    const Rect beyond{at.x + canvas.rect.w / 6, at.y - 20, canvas.rect.w / 4, 40};
    ASSERT_EQ(Ink(journey.waitStill(beyond)), 0) << "ink right of the text before the replace";
    const Image before = journey.waitStill(Around(canvas, 0.3, 0.2));

    journey.menu({"Edit", "Replace"});
    journey.click(Named(journey, "FindEdit"));
    journey.type("kavel");
    journey.click(Named(journey, "ReplaceEdit"));
    journey.type("WWWWWWWWWWWWWWWWWWWWWWWW");
    journey.click(Named(journey, "ReplaceAll"));
    // The page shows the new text while the report is up, with no page turn.
    journey.waitFor([&](const kavel_test::Tree&) { return Ink(journey.screenshot(beyond)) > 30; },
                    "the replaced text on the page");
    journey.save("replaced");
    const Control report = journey.waitModal();
    journey.clickButton("OK", report.id);
    journey.waitNone([&](const Control& c) { return c.id == report.id && c.visible; },
                     "the report closed");
    EXPECT_GT(Ink(journey.waitStill(beyond)), 30) << "the replaced text after the report";
    EXPECT_GT(journey.screenshot(Around(canvas, 0.3, 0.2)).countDifferent(before), 30)
        << "the word replaced where it was";
    journey.clickButton("Close");
    // One undo step brings the old text back on the page.
    journey.menu({"Edit", "Undo"});
    journey.waitFor([&](const kavel_test::Tree&) { return Ink(journey.screenshot(beyond)) == 0; },
                    "the old text back after an undo");
    EXPECT_LT(journey.waitStill(Around(canvas, 0.3, 0.2)).countDifferent(before), 10)
        << "the page as before the replace";
    journey.menu({"File", "Exit"});
    journey.waitModal();
    journey.clickButton("No");
    EXPECT_EQ(journey.waitExit(), 0) << journey.output();
}

}  // namespace find_journey
