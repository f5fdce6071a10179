// The library pane's pin, as a user uses it with a note open: a click hides the pane to a tab
// at the window's side and gives its room to the note; the tab slides the pane in over the note;
// the pin docks it again.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kavel_test/Journey.h"

namespace library_pane {

using kavel_test::Control;
using kavel_test::Journey;
using kavel_test::Tree;

// Whether the control lies in the library pane.
bool InLibraryPane(const Tree& t, const Control& c) {
    for (const Control* p = t.byId(c.parent); p; p = t.byId(p->parent))
        if (p->className == "CLibraryBar") return true;
    return false;
}

// The library pane's pin, shown and in the same place two looks in a row (the pane slides in).
Control Pin(Journey& journey) {
    kavel_test::Rect last;
    Control pin;
    journey.waitFor(
        [&](const Tree& t) {
            const Control* c = t.first([&](const Control& c) {
                return c.name == "PanePin" && c.visible && !c.rect.empty() && InLibraryPane(t, c);
            });
            if (c == nullptr) return false;
            const bool settled = c->rect.x == last.x && c->rect.y == last.y;
            last = c->rect;
            pin = *c;
            return settled;
        },
        "the library pane's pin in its place");
    return pin;
}

bool FolderTreeShown(const Tree& t) {
    return t.first([](const Control& c) {
        return c.className == "CFolderTreeCtrl" && c.visible && !c.rect.empty();
    }) != nullptr;
}

const Control* HideTab(const Tree& t) {
    return t.first(
        [](const Control& c) { return c.name == "AutoHideTab" && c.visible && !c.rect.empty(); });
}

TEST(LibraryPaneJourney, ThePinHidesThePaneToATabAndDocksItAgain) {
    Journey journey;
    journey.passFirstStart();
    const Control docked = journey.newNote();
    // The pin has the size of the program's caption pictures.
    const Control pin = Pin(journey);
    EXPECT_EQ(pin.rect.w, 19);
    EXPECT_EQ(pin.rect.h, 19);

    // Unpinned: the pane goes to a tab named after it, and the note takes its room.
    journey.click(pin);
    const Tree hidden =
        journey.waitFor([](const Tree& t) { return HideTab(t) != nullptr && !FolderTreeShown(t); },
                        "the library pane hidden to its tab");
    EXPECT_EQ(HideTab(hidden)->label(), "List");
    const Control wide = journey.waitCanvas();
    EXPECT_GT(wide.rect.w, docked.rect.w + 100);

    // The tab slides the pane in over the note, with its folders.
    journey.click(*HideTab(hidden));
    journey.waitFor(FolderTreeShown, "the library pane slid in");

    // Its pin docks it again: the tab goes and the note is as wide as before.
    journey.click(Pin(journey));
    journey.waitFor([](const Tree& t) { return HideTab(t) == nullptr && FolderTreeShown(t); },
                    "the library pane docked again");
    const Control again = journey.waitCanvas();
    EXPECT_LT(std::abs(again.rect.w - docked.rect.w), 8);
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace library_pane
