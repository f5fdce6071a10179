// What the folder tree shows as the program starts: notes already in the library folder at a
// first start, and notes copied in while the program was closed at a later one, each with the
// right count.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kavel_test/Journey.h"
#include "kavel_test/JourneyFiles.h"

namespace library_start_journey {

namespace fs = std::filesystem;

using kavel_test::Control;
using kavel_test::Item;
using kavel_test::Journey;

// The label of the library's root at the first look that shows the tree with its root: what
// the user sees first, while the start-up's dialogs are still up.
std::string FirstRootLabel(Journey& journey) {
    std::string label;
    journey.waitFor(
        [&](const kavel_test::Tree& t) {
            for (const Control* c :
                 t.all([](const Control& w) { return w.className == "CFolderTreeCtrl"; }))
                for (const Item& i : c->items)
                    if (i.label().rfind("Library (", 0) == 0) {
                        label = i.label();
                        return true;
                    }
            return false;
        },
        "the library's root in the folder tree", Journey::kStartTimeoutMs);
    return label;
}

// The rest of a first start as a user walks it: the local drive in the sync chooser, the
// welcome, a cover and the blank template.
void FinishFirstStart(Journey& journey) {
    const Control chooser = journey.waitWindow("Select sync server", Journey::kStartTimeoutMs);
    journey.click(journey.besideLabel("Use local drive only", "QRadioButton"));
    journey.waitControl(
        [&](const Control& c) {
            return c.window == chooser.id && c.is("QRadioButton") && c.checked &&
                   c.rect.y == journey.besideLabel("Use local drive only", "QRadioButton").rect.y;
        },
        "\"Use local drive only\" chosen");
    journey.clickButton("OK", chooser.id);
    const Control welcome = journey.waitWindow("Welcome!");
    journey.clickButton("Start", welcome.id);
    const Control covers = journey.waitControl(
        [](const Control& c) { return c.className == "CCoverGroupListCtrl" && !c.items.empty(); },
        "the cover list");
    journey.click(covers.items.front(), covers);
    journey.clickButton("Next", covers.window);
    const Control templates = journey.waitControl(
        [](const Control& c) {
            const Item* i = c.className == "CTemplateGroupList" ? c.item("Blank") : nullptr;
            return i && i->visible;
        },
        "the template \"Blank\"");
    journey.click(*templates.item("Blank"), templates);
    journey.clickButton("Done", templates.window);
    journey.waitLibrary();
}

// Notes in the library folder before the very first start: the tree shows them and counts
// them, never "Library (0)".
TEST(LibraryStartJourney, AFirstStartShowsTheNotesAlreadyThere) {
    Journey journey;
    const std::string library = journey.libraryFolder();
    fs::create_directories(library + "/Work");
    fs::copy_file(kavel_test::BlankNoteFile(), library + "/Trip.kvx");
    fs::copy_file(kavel_test::BlankNoteFile(), library + "/Walk.kvx");
    fs::copy_file(kavel_test::BlankNoteFile(), library + "/Work/Plan.kvx");
    ASSERT_TRUE(journey.start());
    EXPECT_EQ(FirstRootLabel(journey), "Library (3)");
    FinishFirstStart(journey);
    const Control tree = journey.waitFolderTree({"Library (3)", "Work (1)", "Trip", "Walk"});
    EXPECT_EQ(tree.item("Library (0)"), nullptr);
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    EXPECT_EQ(journey.query("SELECT count(*) FROM Files WHERE IsFolder = 0 AND path LIKE "
                            "'%/Kavel_Data/%' AND path NOT LIKE '%/Kavel_Data/%/%'")[0][0],
              "2");
}

// Notes copied in while the program is closed: the next start shows them with the counts.
TEST(LibraryStartJourney, ALaterStartShowsTheNotesCopiedInMeanwhile) {
    Journey journey;
    journey.passFirstStart();
    journey.waitFolderTree({"Library (0)"});
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    const std::string library = journey.libraryFolder();
    fs::create_directories(library + "/Work");
    fs::copy_file(kavel_test::BlankNoteFile(), library + "/Trip.kvx");
    fs::copy_file(kavel_test::BlankNoteFile(), library + "/Work/Plan.kvx");
    fs::copy_file(kavel_test::BlankNoteFile(), library + "/Work/List.kvx");
    ASSERT_TRUE(journey.start());
    EXPECT_EQ(FirstRootLabel(journey), "Library (3)");
    journey.waitLibrary();
    const Control tree = journey.waitFolderTree({"Library (3)", "Work (2)", "Trip"});
    EXPECT_EQ(tree.item("Library (0)"), nullptr);
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

// File > New > Note: the new note, open in its editor, is the node selected in the tree.
TEST(LibraryStartJourney, ANewNoteOpenInItsEditorIsSelectedInTheTree) {
    Journey journey;
    journey.passFirstStart();
    journey.newNote();
    journey.waitControl(
        [](const Control& c) {
            if (c.className != "CFolderTreeCtrl") return false;
            for (const Item& i : c.items)
                if (i.label().rfind("Note_", 0) == 0 && i.selected && !i.rect.empty()) return true;
            return false;
        },
        "the new note selected in the folder tree");
    journey.saveNote();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace library_start_journey
