// The dialogs a user meets at the first start and through the menus show every control and their
// whole texts; the quick memo shows its tool bar's pictures and closes with its close button.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "kavel_test/Journey.h"

namespace {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Journey;
using kavel_test::Rect;
using kavel_test::Tree;

// Every shown label and button with text in the window has room for its text (as the probe
// measures it), inside the window (the program's picture buttons draw pictures, not their
// window text); the window manager shows the window. The number of texts.
// Waits until the window manager shows the window on top at its centre (it maps and raises it
// after the program shows it) and its pixels have settled.
void WaitShownOnTop(Journey& journey, const Control& window, const std::string& what) {
    journey.waitFor(
        [&](const Tree&) { return journey.x().shows(window.winId, window.rect.center()); },
        what + " shown on top");
    journey.waitStill(window.rect);
}

int ExpectTextsWhole(Journey& journey, const Control& window, const std::string& what) {
    WaitShownOnTop(journey, window, what);
    const std::optional<Tree> tree = journey.tree();
    EXPECT_TRUE(tree.has_value()) << what;
    if (!tree) return 0;
    int texts = 0;
    for (const Control* c : tree->all([&](const Control& c) {
             // A picture button's window text is a name it does not show.
             return c.window == window.id && !c.isWindow() && c.visible && c.fits.has_value() &&
                    !c.is("CPictureButton");
         })) {
        ++texts;
        const std::string name = what + ": " + c->className + " \"" + c->text + "\"";
        EXPECT_TRUE(*c->fits) << name << " needs " << c->needW << "x" << c->needH << ", has "
                              << c->rect.w << "x" << c->rect.h;
        const Rect shown = c->rect.intersected(window.rect);
        EXPECT_GE(shown.w, std::min(c->rect.w, c->needW)) << name << " is cut by the window";
        EXPECT_GE(shown.h, std::min(c->rect.h, c->needH)) << name << " is cut by the window";
    }
    // The rows of its lists and trees that show have room for their whole texts.
    for (const Control* c : tree->all([&](const Control& c) {
             return c.window == window.id && !c.isWindow() && c.visible && !c.items.empty() &&
                    c.is("QAbstractItemView");
         })) {
        for (const kavel_test::Item& item : c->items) {
            if (!item.visible) continue;
            EXPECT_TRUE(item.fits) << what << ": the row \"" << item.text << "\" of "
                                   << c->className << " " << c->name << " is cut";
        }
    }
    EXPECT_GT(texts, 0) << what;
    journey.save(what);
    return texts;
}

// The window of the class, shown, waited for.
Control WaitWindowOfClass(Journey& journey, const std::string& className) {
    return journey.waitControl(
        [&](const Control& c) { return c.isWindow() && c.is(className) && !c.rect.empty(); },
        "the window " + className);
}

// Pixels of the image that are neither the colour of its top-left corner nor near it: something
// drawn on a plain ground.
int DrawnPixels(const Image& image) {
    const uint32_t ground = image.at(0, 0);
    return image.count([ground](uint32_t p) { return !kavel_test::SameColour(p, ground, 24); });
}

// A fresh profile's first start: the sync chooser, the welcome, the cover and the template
// wizard each show their whole texts as the user answers them.
TEST(DialogJourney, FirstStartDialogsShowTheirWholeTexts) {
    Journey journey;
    ASSERT_TRUE(journey.start());
    const Control chooser = journey.waitWindow("Select sync server", Journey::kStartTimeoutMs);
    EXPECT_GE(ExpectTextsWhole(journey, chooser, "sync-chooser"), 4);
    journey.click(journey.besideLabel("Use local drive only", "QRadioButton"));
    journey.clickButton("OK", chooser.id);

    const Control welcome = journey.waitWindow("Welcome!");
    ExpectTextsWhole(journey, welcome, "welcome");
    journey.clickButton("Start", welcome.id);

    const Control covers = journey.waitControl(
        [](const Control& c) { return c.className == "CCoverGroupListCtrl" && !c.items.empty(); },
        "the cover list");
    const Tree coverTree = journey.waitFor([](const Tree&) { return true; }, "the cover wizard");
    const Control* coverWindow = coverTree.byId(covers.window);
    ASSERT_NE(coverWindow, nullptr);
    ExpectTextsWhole(journey, *coverWindow, "cover-wizard");
    journey.click(covers.items.front(), covers);
    journey.clickButton("Next", covers.window);
    const Control templates = journey.waitControl(
        [](const Control& c) {
            const kavel_test::Item* i =
                c.className == "CTemplateGroupList" ? c.item("Blank") : nullptr;
            return i && i->visible;
        },
        "the template list");
    const Tree templateTree = journey.waitFor([](const Tree&) { return true; }, "the templates");
    ASSERT_NE(templateTree.byId(templates.window), nullptr);
    ExpectTextsWhole(journey, *templateTree.byId(templates.window), "template-wizard");
    journey.click(*templates.item("Blank"), templates);
    journey.clickButton("Done", templates.window);
    journey.waitLibrary();
    journey.menu({"File", "Exit"});
    EXPECT_EQ(journey.waitExit(), 0) << journey.output();
}

// The library window the first start ends in, and the same window with a note open: every label
// and button of the main window shows its whole text.
TEST(DialogJourney, TheLibraryWindowShowsItsWholeTexts) {
    Journey journey;
    journey.passFirstStart();
    const Control frame = journey.waitMainWindow();
    journey.waitStill(frame.rect);
    ExpectTextsWhole(journey, frame, "library-window");
    // With a note open: the note's tab, its page bar and the Toolbox.
    journey.menu({"File", "New", "Note"});
    journey.waitCanvas();
    journey.waitStill(frame.rect);
    const Control withNote = journey.waitMainWindow();
    ExpectTextsWhole(journey, withNote, "note-window");
}

// About shows the logo and the product name beside its texts; Options shows each of its pages'
// texts whole.
TEST(DialogJourney, AboutAndOptionsShowTheirWholeTexts) {
    Journey journey;
    journey.passFirstStart();
    journey.menu({"Help", "About"});
    const Control about = journey.waitModal();
    ExpectTextsWhole(journey, about, "about");
    // The logo at (35, 35) and the name beside it, 69 high in all, are drawn.
    const Image pictures = journey.waitStill(Rect{about.rect.x + 35, about.rect.y + 35, 262, 69});
    const Image logo = pictures.crop(Rect{about.rect.x + 35, about.rect.y + 35, 69, 69});
    EXPECT_GT(logo.count([](uint32_t p) { return (p & 0xff) > ((p >> 16) & 0xff) + 60; }), 1500)
        << "the logo's blue";
    const Image name = pictures.crop(Rect{about.rect.x + 104, about.rect.y + 35, 193, 40});
    EXPECT_GT(DrawnPixels(name), 200) << "the product name";
    journey.answer("OK");

    journey.menu({"Tools", "Options"});
    const Control options = journey.waitModal();
    ExpectTextsWhole(journey, options, "options-general");
    const Control tabs = journey.waitControl(
        [&](const Control& c) { return c.window == options.id && c.is("QTabBar"); },
        "the options' tabs");
    for (const std::string page : {"Sync", "Note"}) {
        const kavel_test::Item* tab = tabs.item(page);
        ASSERT_NE(tab, nullptr) << page;
        journey.click(*tab, tabs);
        journey.waitControl(
            [&](const Control& c) {
                const kavel_test::Item* i = c.id == tabs.id ? c.item(page) : nullptr;
                return i && i->current;
            },
            "the options' page " + page);
        journey.waitStill(options.rect);
        ExpectTextsWhole(journey, options, "options-" + page);
    }
    journey.answer("Cancel");
    journey.menu({"File", "Exit"});
    EXPECT_EQ(journey.waitExit(), 0) << journey.output();
}

// Tools > My menu: both lists show every entry's whole name, also the longest one once it is
// moved into the row by a double click; Cancel leaves the row as it was.
TEST(DialogJourney, TheMyMenuListsShowEveryNameWhole) {
    Journey journey;
    journey.passFirstStart();
    journey.menu({"Tools", "My menu"});
    const Control dialog = journey.waitWindow("Customize My Menu");
    ExpectTextsWhole(journey, dialog, "my-menu");
    const auto list = [&](const std::string& name) {
        return journey.waitControl(
            [&](const Control& c) { return c.window == dialog.id && c.name == name; },
            "the list " + name);
    };
    const Control left = list("LeftList");
    const kavel_test::Item* longest = nullptr;
    for (const kavel_test::Item& item : left.items)
        if (item.text == "New note with template") longest = &item;
    ASSERT_NE(longest, nullptr) << "the catalogue lists the entry";
    EXPECT_TRUE(longest->visible);
    EXPECT_TRUE(longest->fits) << "the left list shows the whole name";
    journey.doubleClick(longest->rect.center());
    const Control right = journey.waitControl(
        [&](const Control& c) {
            return c.window == dialog.id && c.name == "RightList" && c.items.size() == 1;
        },
        "the entry in the row");
    EXPECT_EQ(right.items[0].text, "New note with template");
    EXPECT_TRUE(right.items[0].fits) << "the right list shows the whole name";
    journey.answer("Cancel");
    journey.menu({"File", "Exit"});
    EXPECT_EQ(journey.waitExit(), 0) << journey.output();
}

// The clip-art chooser, from a note's Insert button: its title and both tab captions show.
TEST(DialogJourney, TheClipArtChooserShowsItsTitleAndTabs) {
    Journey journey;
    journey.passFirstStart();
    journey.menu({"File", "New", "Note"});
    journey.waitCanvas();
    journey.clickButton("Insert");
    const Control menu = journey.waitControl(
        [](const Control& c) {
            const kavel_test::Item* i = c.is("QMenu") ? c.item("Illustration") : nullptr;
            return i && i->visible && i->enabled;
        },
        "the Insert menu");
    journey.click(*menu.item("Illustration"), menu);
    const Control chooser = journey.waitWindow("Illustration");
    const Control tabs = journey.waitControl(
        [&](const Control& c) { return c.window == chooser.id && c.is("QTabBar"); },
        "the chooser's tabs");
    WaitShownOnTop(journey, chooser, "the chooser");
    ASSERT_EQ(tabs.items.size(), 2u);
    EXPECT_EQ(tabs.items[0].label(), "Clip art");
    EXPECT_EQ(tabs.items[1].label(), "Shape");
    for (const kavel_test::Item& tab : tabs.items) {
        EXPECT_FALSE(tab.rect.empty()) << tab.text;
        EXPECT_GT(DrawnPixels(journey.screenshot(tab.rect)), 30) << "the caption " << tab.text;
    }
    ExpectTextsWhole(journey, chooser, "clip-art-chooser");
    journey.answer("Cancel");
}

// The quick memo: its tool bar's five buttons show their pictures, the close button at the right
// of its caption strip is on top and closes an untouched memo; after a stroke the save question
// shows over the memo and "No" closes it.
TEST(DialogJourney, TheQuickMemoShowsItsPicturesAndItsCloseButtonCloses) {
    Journey journey;
    journey.passFirstStart();
    journey.menu({"File", "New", "Scriblet"});
    Control memo = WaitWindowOfClass(journey, "CScribletDlg");
    WaitShownOnTop(journey, memo, "the memo");
    const Tree tree = journey.waitFor(
        [&](const Tree& t) {
            return t.all([&](const Control& c) {
                        return c.window == memo.id && c.is("CPictureButton") && c.visible;
                    }).size() >= 5;
        },
        "the memo's tool bar buttons");
    for (const Control* button : tree.all([&](const Control& c) {
             return c.window == memo.id && c.is("CPictureButton") && c.visible;
         })) {
        const Image face = journey.screenshot(button->rect);
        EXPECT_GT(DrawnPixels(face), 12) << "the tool bar button " << button->toolTip;
    }
    const auto closeButton = [&](const Tree& t) {
        return t.first([&](const Control& c) {
            return c.window == memo.id && c.is("CSemiTRBtn") && c.visible && !c.rect.empty();
        });
    };
    const Control* close = closeButton(tree);
    ASSERT_NE(close, nullptr) << "the close button is part of the memo window";
    EXPECT_GE(close->rect.x, memo.rect.x + memo.rect.w - 24);
    EXPECT_LE(close->rect.y, memo.rect.y + 4);
    EXPECT_TRUE(journey.x().shows(memo.winId, close->rect.center()));
    EXPECT_GT(DrawnPixels(journey.screenshot(close->rect)), 8) << "the close button's cross";
    journey.save("memo");
    journey.click(*close);
    journey.waitNone([&](const Control& c) { return c.id == memo.id; }, "the memo closed");

    // A memo with a stroke asks first, over itself.
    journey.menu({"File", "New", "Scriblet"});
    memo = WaitWindowOfClass(journey, "CScribletDlg");
    const Control canvas = journey.waitControl(
        [&](const Control& c) { return c.window == memo.id && c.is("CScribletView"); },
        "the memo's page");
    journey.drag(canvas.rect.at(0.3, 0.3), canvas.rect.at(0.7, 0.4));
    journey.waitStill(canvas.rect);
    const Tree withStroke = journey.waitFor([](const Tree&) { return true; }, "the memo");
    const Control* closeAgain = closeButton(withStroke);
    ASSERT_NE(closeAgain, nullptr);
    journey.click(*closeAgain);
    const Control question = journey.waitModal();
    EXPECT_TRUE(memo.rect.contains(question.rect.center()))
        << "the question at " << question.rect.x << "," << question.rect.y;
    ExpectTextsWhole(journey, question, "save-question");
    journey.answer("No");
    journey.waitNone([&](const Control& c) { return c.id == memo.id; }, "the memo closed");
    journey.menu({"File", "Exit"});
    EXPECT_EQ(journey.waitExit(), 0) << journey.output();
}

}  // namespace
