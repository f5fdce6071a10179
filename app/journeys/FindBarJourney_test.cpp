// The find bar open over a note does not stand in the way of the commands that open dialogs:
// File > Open shows its file dialog, and File > New > Note with template its template chooser.

#include <gtest/gtest.h>

#include <string>

#include "kavel_test/Journey.h"

namespace find_bar_journey {

using kavel_test::Control;
using kavel_test::Journey;
using kavel_test::Tree;

// Ctrl+F in the note (its canvas has the keyboard after File > New): the find bar.
Control OpenFindBar(Journey& journey) {
    journey.key("ctrl+f");
    return journey.waitControl(
        [](const Control& c) { return c.isWindow() && c.name == "NoteReplaceText"; },
        "the find bar");
}

bool FindBarShown(const Tree& tree) {
    return tree.first([](const Control& c) {
        return c.isWindow() && c.name == "NoteReplaceText" && c.visible;
    }) != nullptr;
}

TEST(FindBarJourney, FileOpenAndNewNoteWithTemplateWorkWhileTheFindBarIsOpen) {
    Journey journey;
    journey.passFirstStart();
    journey.newNote();
    OpenFindBar(journey);
    journey.menu({"File", "Open"});
    const Control dialog =
        journey.waitControl([](const Control& c) { return c.isWindow() && c.is("QFileDialog"); },
                            "the file dialog of File > Open");
    journey.key("Escape");
    journey.waitNone([](const Control& c) { return c.isWindow() && c.is("QFileDialog"); },
                     "the file dialog closed");

    // Again with the bar open: the template chooser of a new note.
    if (!FindBarShown(journey.look())) OpenFindBar(journey);
    journey.menu({"File", "New", "Note with template"});
    journey.waitControl(
        [](const Control& c) { return c.className == "CTemplateGroupList" && !c.rect.empty(); },
        "the template chooser");
    journey.key("Escape");
    journey.waitNone([](const Control& c) { return c.className == "CTemplateGroupList"; },
                     "the template chooser closed");
    EXPECT_EQ(journey.output().find("Popup duplicate"), std::string::npos) << journey.output();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace find_bar_journey
