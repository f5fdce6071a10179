// Every command of the main frame's menus, walked as a user walks them: each menu opened, each
// entry read with its state, each enabled one run from its menu and judged by what it does on
// screen or on disk. An enabled command that does nothing misleads the user.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CommandWalk.h"
#include "kavel_test/Journey.h"

namespace command_walk {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Item;
using kavel_test::Journey;
using kavel_test::Tree;

TEST(CommandWalkJourney, WithNoNoteOpenEveryEnabledCommandActs) {
    ExpectEveryEnabledCommandActs([](Journey&) {}, "with no note open");
}

TEST(CommandWalkJourney, WithANoteOpenAfterAStrokeEveryEnabledCommandActs) {
    ExpectEveryEnabledCommandActs(
        [](Journey& journey) {
            const Control canvas = journey.newNote();
            journey.drag(canvas.rect.at(0.3, 0.3), canvas.rect.at(0.6, 0.35));
            journey.waitStill(canvas.rect);
        },
        "with a note open after a stroke");
}

TEST(CommandWalkJourney, WithTheLibraryFocusedEveryEnabledCommandActs) {
    ExpectEveryEnabledCommandActs(
        [](Journey& journey) {
            journey.newNote();
            const auto [folders, row] = NewestNoteRow(journey);
            journey.click(row, folders);
        },
        "with the library focused and a note open");
}

// A new note with a stroke, saved.
void NoteWithAStroke(Journey& journey) {
    const Control canvas = journey.newNote();
    journey.drag(canvas.rect.at(0.3, 0.3), canvas.rect.at(0.6, 0.35));
    journey.waitStill(canvas.rect);
    journey.saveNote();
}

// The folder tree's menu of the newest note (a right click on its row).
Control NoteRowMenu(Journey& journey) {
    const auto [folders, row] = NewestNoteRow(journey);
    journey.click(row, folders, 3);
    return journey.waitControl(
        [](const Control& c) { return c.is("QMenu") && c.visible && !c.items.empty(); },
        "the note's menu");
}

// The page menu: a right click on the page where it shows no object.
Control PageMenu(Journey& journey) {
    return journey.openPageMenu(journey.waitCanvas());
}

TEST(CommandWalkJourney, EveryEnabledEntryOfTheTreesNoteMenuActs) {
    ExpectEveryEnabledCommandActs(
        [](Journey& journey) {
            NoteWithAStroke(journey);
            journey.menu({"File", "Close all"});
            journey.waitFor([](const Tree& t) { return TabCount(t) == 0 && t.modal.empty(); },
                            "the note closed");
        },
        "in the folder tree's menu of a closed note", NoteRowMenu, 8);
}

TEST(CommandWalkJourney, EveryEnabledEntryOfThePageMenuActs) {
    ExpectEveryEnabledCommandActs(NoteWithAStroke, "in the page menu", PageMenu, 5);
}

}  // namespace command_walk
