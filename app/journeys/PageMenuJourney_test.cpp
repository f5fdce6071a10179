// The page menu of a note's editor (a right click on the page), run as a user runs it: the page
// background kept after a save and a restart, the grid, deleting a page; and the keys that move
// the focus between the window's panes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavel_test/Journey.h"

namespace {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Item;
using kavel_test::Journey;
using kavel_test::Tree;

// The number of pages the library database lists for the note at the path.
std::string PageCount(Journey& journey, const std::string& path) {
    const auto rows = journey.query("SELECT count(*) FROM PageInfo WHERE path = '" + path + "'");
    return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
}

TEST(PageMenuJourney, EveryEntryIsOfferedAsItCanBeDone) {
    Journey journey;
    journey.passFirstStart();
    const Control canvas = journey.newNote();
    const Control menu = journey.openPageMenu(canvas);
    std::vector<std::string> labels;
    std::vector<bool> enabled;
    for (const Item& item : menu.items) {
        if (item.separator) continue;
        labels.push_back(item.label());
        enabled.push_back(item.enabled);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Paste", "Add page", "Delete page", "Edit tags",
                                                "Index page", "Add template", "Background",
                                                "Show Grid", "Record sketching"}));
    // Nothing to paste on a new note; everything else a new note can do.
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, true, true, true, true, true, true, true}));
    journey.key("Escape");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

TEST(PageMenuJourney, ABackgroundChosenFromThePageMenuIsKeptAfterASaveAndARestart) {
    Journey journey;
    journey.passFirstStart();
    Control canvas = journey.newNote();
    const Image before = journey.waitStill(canvas.rect);
    const Control menu = journey.openPageMenu(canvas);
    journey.click(*menu.item("Background"), menu);
    const Control dialog = journey.waitModal();
    journey.save("background-dialog");
    // The built-in backgrounds: the second picture of the dialog's list.
    const Control list = journey.waitControl(
        [&](const Control& c) {
            return c.window == dialog.id && c.name == "BackgroundList" && c.items.size() > 2;
        },
        "the background pictures");
    journey.click(list.items[1], list);
    journey.save("background-picked");
    journey.clickButton("OK", dialog.id);
    journey.waitWindowGone(dialog.title);
    const Image after = journey.waitStill(canvas.rect);
    EXPECT_GT(after.countDifferent(before), canvas.rect.w * canvas.rect.h / 4);
    // A colour of the chosen picture, at the middle of the page, which the plain page lacks.
    const uint32_t backgroundColour = after.at(after.width / 2, after.height / 2);
    ASSERT_FALSE(kavel_test::SameColour(backgroundColour, 0xFFFFFF, 12));
    journey.key("ctrl+s");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();

    journey.startReturning();
    const auto names = journey.query("SELECT name FROM Files WHERE IsFolder = 0");
    ASSERT_EQ(names.size(), 1u);
    std::string name = names[0][0];
    if (name.size() > 4 && name.substr(name.size() - 4) == ".kvx") name.resize(name.size() - 4);
    canvas = journey.openNote(name);
    // The window's panes may lie otherwise after the restart: the page is judged by its colours.
    const Image reopened = journey.waitStill(canvas.rect);
    const int share = after.countColour(backgroundColour, 12) * 1000 / (after.width * after.height);
    const int shareAgain =
        reopened.countColour(backgroundColour, 12) * 1000 / (reopened.width * reopened.height);
    EXPECT_GT(shareAgain, share / 2) << share;
    EXPECT_EQ(before.countColour(backgroundColour, 12), 0);
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

TEST(PageMenuJourney, ShowGridDrawsTheGridAndDeletePageDeletesThePage) {
    Journey journey;
    journey.passFirstStart();
    Control canvas = journey.newNote();
    // A second page, then the grid on it.
    Control menu = journey.openPageMenu(canvas);
    journey.click(*menu.item("Add page"), menu);
    canvas = journey.waitCanvas();
    const Image plain = journey.waitStill(canvas.rect);
    menu = journey.openPageMenu(canvas);
    journey.click(*menu.item("Show Grid"), menu);
    const Control grid = journey.waitModal();
    // The third choice: dots 72 apart.
    const Control choices = journey.waitControl(
        [&](const Control& c) { return c.window == grid.id && c.items.size() == 5; },
        "the grid choices");
    journey.click(choices.items[2], choices);
    journey.save("grid-dialog");
    journey.clickButton("OK", grid.id);
    journey.waitWindowGone(grid.title);
    const Image dotted = journey.waitStill(canvas.rect);
    EXPECT_GT(dotted.countDifferent(plain), 50);
    // The dots reach across the whole page: the columns holding the grid's blue span the
    // columns of the white page.
    const int row = dotted.height / 2;
    int pageLeft = -1, pageRight = -1, dotsLeft = -1, dotsRight = -1;
    for (int x = 0; x < dotted.width; ++x) {
        if (plain.at(x, row) == 0xFFFFFF) {
            if (pageLeft < 0) pageLeft = x;
            pageRight = x;
        }
        for (int y = 0; y < dotted.height; ++y) {
            if (kavel_test::SameColour(dotted.at(x, y), 0x0000BA, 24)) {
                if (dotsLeft < 0) dotsLeft = x;
                dotsRight = x;
                break;
            }
        }
    }
    ASSERT_GE(pageLeft, 0);
    ASSERT_GE(dotsLeft, 0);
    EXPECT_LE(dotsLeft, pageLeft + 4);
    EXPECT_GE(dotsRight, pageRight - 30)
        << "page " << pageLeft << ".." << pageRight << ", dots " << dotsLeft << ".." << dotsRight;

    // Delete page asks in a box titled "Delete", then the page goes.
    menu = journey.openPageMenu(canvas);
    journey.click(*menu.item("Delete page"), menu);
    EXPECT_EQ(journey.waitModal().title, "Delete");
    const std::string asked = journey.answer("OK");
    EXPECT_NE(asked.find("This page will be deleted."), std::string::npos) << asked;
    journey.waitFor(
        [](const Tree& t) {
            return t.first([](const Control& c) { return c.text == "1 / 1"; }) != nullptr;
        },
        "the page indicator showing one page");
    journey.key("ctrl+s");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    const auto rows = journey.query("SELECT path FROM Files WHERE IsFolder = 0");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(PageCount(journey, rows[0][0]), "1");
}

TEST(PaneKeysJourney, F6AndShiftF6MoveTheFocusBetweenThePanes) {
    Journey journey;
    journey.passFirstStart();
    const Control canvas = journey.newNote();
    journey.click(canvas.rect.at(0.5, 0.5));
    // The pane holding the keyboard focus: "" for none of them.
    auto paneOf = [](const Tree& t) -> std::string {
        for (const Control* c = t.byId(t.focus); c != nullptr; c = t.byId(c->parent))
            for (const char* pane : {"CLibraryBar", "CNoteEditView", "CNoteToolPane"})
                if (c->is(pane)) return pane;
        return "";
    };
    std::string current = paneOf(journey.waitFor(
        [&](const Tree& t) { return paneOf(t) == "CNoteEditView"; }, "the focus on the page"));
    std::vector<std::string> cycle;
    for (int i = 0; i < 3; ++i) {
        journey.key("F6");
        current = paneOf(journey.waitFor(
            [&](const Tree& t) { return !paneOf(t).empty() && paneOf(t) != current; },
            "the focus in the next pane"));
        cycle.push_back(current);
    }
    // From the page: the Toolbox, the library, the page again; and back to the library.
    EXPECT_EQ(cycle, (std::vector<std::string>{"CNoteToolPane", "CLibraryBar", "CNoteEditView"}));
    journey.key("shift+F6");
    journey.waitFor([&](const Tree& t) { return paneOf(t) == "CLibraryBar"; },
                    "the focus back in the library");
    // The click that gave the page the focus left a dot of ink: saved, so that Exit asks nothing.
    journey.key("ctrl+s");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

TEST(LineSpacingJourney, ThePopupClosesWhenThePageIsClicked) {
    Journey journey;
    journey.passFirstStart();
    const Control canvas = journey.newNote();
    // The Toolbox's text tool, then its line spacing button.
    journey.clickButton("Text mode");
    journey.clickButton("Line spacing");
    journey.waitControl([](const Control& c) { return c.name == "NoteLineSpaceDlg"; },
                        "the line-spacing pop-up");
    journey.click(canvas.rect.at(0.5, 0.3));
    journey.waitNone([](const Control& c) { return c.name == "NoteLineSpaceDlg"; },
                     "the line-spacing pop-up to close");
    journey.key("Escape");
    journey.key("ctrl+s");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace
