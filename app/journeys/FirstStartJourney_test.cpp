// A new user's first start, and the starts after it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavel_test/Files.h"
#include "kavel_test/Journey.h"

namespace {

using kavel_test::Control;
using kavel_test::Journey;

// A fresh profile: the sync chooser, the welcome, the cover and the template wizard, each
// answered by clicking, then the library in the main window, which the window manager shows and
// gives the focus; File > Exit ends the program with 0 and leaves the library database.
TEST(FirstStartJourney, FreshProfileWalksThroughToTheLibrary) {
    Journey journey;
    journey.passFirstStart();
    const Control frame = journey.waitMainWindow();
    EXPECT_EQ(frame.title, "Kavel");
    EXPECT_GE(frame.rect.w, 1024);
    EXPECT_GE(frame.rect.h, 768);
    const kavel_test::XWindow* shown = nullptr;
    const std::vector<kavel_test::XWindow> windows = journey.programWindows();
    for (const kavel_test::XWindow& w : windows)
        if (w.id == frame.winId) shown = &w;
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->mapped);
    EXPECT_EQ(shown->title, "Kavel");
    EXPECT_EQ(journey.focusedWindow(), frame.winId);
    // The library's folders as the user sees them.
    const Control folders = journey.waitControl(
        [](const Control& c) { return c.className == "CFolderTreeCtrl"; }, "the folder tree");
    ASSERT_NE(folders.item("Library (0)"), nullptr);
    EXPECT_TRUE(folders.item("Library (0)")->visible);
    journey.save("library");

    journey.menu({"File", "Exit"});
    EXPECT_EQ(journey.waitExit(), 0) << journey.output();
    EXPECT_TRUE(kavel_test::Exists(journey.databasePath()));
    EXPECT_TRUE(journey.query("SELECT count(*) FROM Files").size() == 1);
}

// After a first start, a returning start shows the library at once: no sync chooser, no
// welcome, no wizard.
TEST(FirstStartJourney, ReturningStartShowsNoneOfTheFirstStartsWindows) {
    Journey journey;
    journey.passFirstStart();
    ASSERT_EQ(journey.exitProgram(), 0) << journey.output();

    ASSERT_TRUE(journey.start());
    journey.waitMainWindow();
    journey.waitStill();
    const std::optional<kavel_test::Tree> tree = journey.tree();
    ASSERT_TRUE(tree);
    std::vector<std::string> dialogs;
    for (const Control* w : tree->windows())
        if (w->kind == "dialog" || w->modal) dialogs.push_back(w->title);
    EXPECT_TRUE(dialogs.empty()) << "shown: " << testing::PrintToString(dialogs);
    journey.waitLibrary();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace
