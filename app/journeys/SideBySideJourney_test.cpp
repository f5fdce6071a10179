// View > View Side by Side with two notes open: the active note moves to a tab group of its own
// beside the other, each group showing one note's tab and page. (In a window too narrow for two
// pages the tabs gather again at once.)

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kavel_test/Journey.h"

namespace {

using kavel_test::Control;
using kavel_test::Journey;
using kavel_test::Tree;

// The shown tab groups of the frame, left to right.
std::vector<const Control*> TabGroups(const Tree& tree) {
    std::vector<const Control*> groups = tree.all([](const Control& c) {
        return c.is("QMdiArea") && c.name.rfind("TabGroup", 0) == 0 && c.visible && !c.rect.empty();
    });
    std::sort(groups.begin(), groups.end(),
              [](const Control* a, const Control* b) { return a->rect.x < b->rect.x; });
    return groups;
}

// The tab bar of the group.
const Control* TabBarOf(const Tree& tree, const Control& group) {
    return tree.first([&](const Control& c) { return c.is("QTabBar") && c.parent == group.id; });
}

TEST(SideBySideJourney, TwoNotesOpenMakeTwoTabGroupsWithOneNoteEach) {
    Journey journey;
    journey.passFirstStart();
    // The window maximized (a double click on its title bar): room for two pages side by side.
    const Control frame = journey.waitMainWindow();
    journey.doubleClick({frame.rect.center().x, frame.rect.y - 8});
    journey.waitFor(
        [&](const Tree&) {
            const Control now = journey.waitMainWindow();
            return now.rect.w > frame.rect.w + 300;
        },
        "the window maximized");
    // The status bar's side-by-side button is offered only when the command can run: with two
    // notes, not with one.
    const auto sideBySideButton = [&](bool enabled) {
        journey.waitFor(
            [&](const Tree& t) {
                return t.first([&](const Control& c) {
                    return c.is("QAbstractButton") && c.toolTip == "View Side by Side" &&
                           c.visible && !c.rect.empty() && c.enabled == enabled;
                }) != nullptr;
            },
            enabled ? "the side-by-side button enabled" : "the side-by-side button disabled");
    };
    journey.newNote();
    sideBySideButton(false);
    journey.newNote();
    sideBySideButton(true);
    Tree tree = journey.waitFor(
        [](const Tree& t) {
            const auto groups = TabGroups(t);
            const Control* tabs = groups.size() == 1 ? TabBarOf(t, *groups[0]) : nullptr;
            return tabs != nullptr && tabs->items.size() == 2;
        },
        "one tab group with the two notes");
    journey.menu({"View", "View Side by Side"});
    tree = journey.waitFor(
        [](const Tree& t) {
            const auto groups = TabGroups(t);
            if (groups.size() != 2) return false;
            for (const Control* group : groups) {
                const Control* tabs = TabBarOf(t, *group);
                if (tabs == nullptr || tabs->items.size() != 1) return false;
            }
            return true;
        },
        "two tab groups with one note each");
    const auto groups = TabGroups(tree);
    ASSERT_EQ(groups.size(), 2u);
    // Side by side: the second group starts right of the first one's end, both as tall.
    EXPECT_GE(groups[1]->rect.x, groups[0]->rect.x + groups[0]->rect.w - 8);
    EXPECT_EQ(groups[0]->rect.y, groups[1]->rect.y);
    const std::string left = TabBarOf(tree, *groups[0])->items[0].label();
    const std::string right = TabBarOf(tree, *groups[1])->items[0].label();
    EXPECT_NE(left, right);
    // Each group shows a page of its note.
    const std::string canvasClass = journey.waitCanvas().className;
    const auto canvases = tree.all([&](const Control& c) {
        return c.visible && !c.rect.empty() && c.className == canvasClass;
    });
    EXPECT_EQ(canvases.size(), 2u);
    journey.save("side-by-side");

    // The status bar's button toggles it: one group with both notes (no empty pane left beside
    // it), then side by side again.
    const auto oneGroupOfTwo = [](const Tree& t) {
        const auto groups = TabGroups(t);
        const Control* tabs = groups.size() == 1 ? TabBarOf(t, *groups[0]) : nullptr;
        return tabs != nullptr && tabs->items.size() == 2;
    };
    const auto twoGroupsOfOne = [](const Tree& t) {
        const auto groups = TabGroups(t);
        if (groups.size() != 2) return false;
        for (const Control* group : groups) {
            const Control* tabs = TabBarOf(t, *group);
            if (tabs == nullptr || tabs->items.size() != 1) return false;
        }
        return true;
    };
    const auto pressSideBySide = [&] {
        const Control button = journey.waitControl(
            [](const Control& c) {
                return c.is("QAbstractButton") && c.toolTip == "View Side by Side" && c.visible &&
                       c.enabled && !c.rect.empty();
            },
            "the side-by-side button");
        journey.click(button);
    };
    pressSideBySide();
    journey.waitFor(oneGroupOfTwo, "one tab group with both notes again");
    pressSideBySide();
    journey.waitFor(twoGroupsOfOne, "side by side again");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace
