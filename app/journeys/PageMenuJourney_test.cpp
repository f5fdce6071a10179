// The page menu of a note's editor (a right click on the page), run as a user runs it: the page
// background (a built-in picture, a picture of the user's own, a pattern) kept after a save and a
// restart, the grid, deleting a page; and the keys that move the focus between the window's
// panes.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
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

// The mean colour of the middle of a rectangle of the screen, per channel.
std::array<double, 3> MiddleColour(const Image& screen, const kavel_test::Rect& r) {
    const Image middle = screen.crop({r.x + r.w / 5, r.y + r.h / 5, r.w * 3 / 5, r.h * 3 / 5});
    std::array<double, 3> sum{};
    for (const uint32_t c : middle.pixels) {
        sum[0] += (c >> 16) & 0xFF;
        sum[1] += (c >> 8) & 0xFF;
        sum[2] += c & 0xFF;
    }
    for (double& channel : sum) channel /= std::max<size_t>(1, middle.pixels.size());
    return sum;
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
    // Its thumbnail as the list shows it before it is picked (a picked one is tinted).
    const std::array<double, 3> offered = MiddleColour(journey.screenshot(), list.items[1].rect);
    journey.click(list.items[1], list);
    journey.save("background-picked");
    journey.clickButton("OK", dialog.id);
    journey.waitWindowGone(dialog.title);
    const Image after = journey.waitStill(canvas.rect);
    // The page shows what its thumbnail offered: the middle of the page has its colours.
    const std::array<double, 3> laid = MiddleColour(after, canvas.rect);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(laid[c], offered[c], 12.0) << "channel " << c;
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
    // A colour the chosen paper brought: the plain page had next to none of it.
    EXPECT_LT(before.countColour(backgroundColour, 12) * 1000 / (before.width * before.height),
              share / 10)
        << share;
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

// The share of the page's pixels (in thousandths) within the tolerance of the colour.
int Share(const Image& page, uint32_t rgb) {
    return page.countColour(rgb, 12) * 1000 / std::max(1, page.width * page.height);
}

// Opens the note of the library (its only one) again after a restart; its page once settled.
Image ReopenedPage(Journey& journey) {
    journey.startReturning();
    const auto names = journey.query("SELECT name FROM Files WHERE IsFolder = 0");
    EXPECT_EQ(names.size(), 1u);
    if (names.empty()) return {};
    std::string name = names[0][0];
    if (name.size() > 4 && name.substr(name.size() - 4) == ".kvx") name.resize(name.size() - 4);
    return journey.waitStill(journey.openNote(name).rect);
}

constexpr uint32_t kOwnGreen = 0x30B050;

TEST(PageMenuJourney, AnOwnPictureAddedWithPlusBecomesThePagesBackgroundAndIsKept) {
    Journey journey;
    const std::string picture = journey.profile().home() + "/green.png";
    {
        QImage green(640, 480, QImage::Format_RGB32);
        green.fill(QColor(0x30, 0xB0, 0x50));
        ASSERT_TRUE(green.save(QString::fromStdString(picture), "PNG"));
    }
    journey.passFirstStart();
    Control canvas = journey.newNote();
    const Image before = journey.waitStill(canvas.rect);
    ASSERT_EQ(Share(before, kOwnGreen), 0);
    const Control menu = journey.openPageMenu(canvas);
    journey.click(*menu.item("Background"), menu);
    const Control dialog = journey.waitModal();
    // "+": the picture's file, then the crop dialog's OK takes the whole picture.
    journey.clickButton("+", dialog.id);
    journey.waitFor([&](const Tree& t) { return !t.modal.empty() && t.modal != dialog.id; },
                    "the file dialog");
    journey.type(picture);
    journey.key("Return");
    const std::string crop =
        journey
            .waitFor(
                // Known by its class: a window made after the file dialog went may take the
                // address, and so the id, that the file dialog had.
                [&](const Tree& t) {
                    return !t.modal.empty() && t.first([&](const Control& c) {
                        return c.id == t.modal && c.visible &&
                               c.className == "CPageOptionBackgroundAddImage";
                    }) != nullptr;
                },
                "the own picture's crop dialog")
            .modal;
    journey.save("own-picture-crop");
    journey.clickButton("OK", crop);
    journey.waitFor([&](const Tree& t) { return t.modal == dialog.id; },
                    "back in the background dialog");
    journey.save("own-picture-chosen");
    journey.clickButton("OK", dialog.id);
    journey.waitWindowGone(dialog.title);
    const Image after = journey.waitStill(canvas.rect);
    // The page shows the picture: most of the page is its green.
    const int share = Share(after, kOwnGreen);
    EXPECT_GT(share, 300);
    journey.key("ctrl+s");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();

    const Image reopened = ReopenedPage(journey);
    EXPECT_GT(Share(reopened, kOwnGreen), share / 2) << share;
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

// The page menu's Background dialog, open, and its list once it shows more than `atLeast` items.
std::pair<Control, Control> BackgroundDialog(Journey& journey, const Control& canvas,
                                             size_t atLeast) {
    const Control menu = journey.openPageMenu(canvas);
    journey.click(*menu.item("Background"), menu);
    const Control dialog = journey.waitModal();
    const Control list = journey.waitControl(
        [&](const Control& c) {
            return c.window == dialog.id && c.name == "BackgroundList" && c.items.size() > atLeast;
        },
        "the background pictures");
    return {dialog, list};
}

// Shows the dialog's pattern tab; its list of patterns.
Control PatternTab(Journey& journey, const Control& dialog, const Control& pictures) {
    const Control tabs = journey.waitControl(
        [&](const Control& c) { return c.window == dialog.id && c.name == "BackgroundTabs"; },
        "the dialog's tabs");
    EXPECT_EQ(tabs.items.size(), 2u);
    journey.click(tabs.items.at(1), tabs);
    // A list of another length than the pictures'.
    return journey.waitControl(
        [&](const Control& c) {
            return c.window == dialog.id && c.name == "BackgroundList" && c.items.size() > 1 &&
                   c.items.size() != pictures.items.size();
        },
        "the patterns");
}

TEST(PageMenuJourney, APatternChosenOverAPictureShowsAndIsKeptAfterARestart) {
    Journey journey;
    journey.passFirstStart();
    Control canvas = journey.newNote();
    // A built-in picture first (a pattern goes over a picture).
    Control dialog, pictures;
    std::tie(dialog, pictures) = BackgroundDialog(journey, canvas, 2);
    journey.click(pictures.items[1], pictures);
    journey.clickButton("OK", dialog.id);
    journey.waitWindowGone(dialog.title);
    const Image picture = journey.waitStill(canvas.rect);

    // Then the second pattern over it.
    std::tie(dialog, pictures) = BackgroundDialog(journey, canvas, 2);
    Control patterns = PatternTab(journey, dialog, pictures);
    journey.click(patterns.items[1], patterns);
    journey.save("pattern-picked");
    journey.clickButton("OK", dialog.id);
    journey.waitWindowGone(dialog.title);
    const Image patterned = journey.waitStill(canvas.rect);
    EXPECT_GT(patterned.countDifferent(picture), canvas.rect.w * canvas.rect.h / 50)
        << "the pattern does not show over the picture";
    journey.key("ctrl+s");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();

    // After a restart the dialog has the picture and the pattern chosen.
    ReopenedPage(journey);
    canvas = journey.waitCanvas();
    std::tie(dialog, pictures) = BackgroundDialog(journey, canvas, 2);
    EXPECT_TRUE(pictures.items[1].selected || pictures.items[1].current);
    patterns = PatternTab(journey, dialog, pictures);
    EXPECT_TRUE(patterns.items[1].selected || patterns.items[1].current)
        << "the pattern chosen is not the dialog's choice after a restart";
    journey.clickButton("Cancel", dialog.id);
    journey.waitWindowGone(dialog.title);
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
