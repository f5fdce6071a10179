// The library's grid as a user meets it: File > New > Folder with the grid in use makes a folder
// in the folder the grid lists.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LibrarySteps.h"
#include "kavel_test/Journey.h"
#include "kavel_test/JourneyFiles.h"

namespace library_grid_journey {

namespace fs = std::filesystem;

using kavel_test::Control;
using kavel_test::Item;
using kavel_test::Journey;
using kavel_test::Tree;

// The grid, once it shows the tile of that name.
Control GridWith(Journey& journey, const std::string& name) {
    return journey.waitControl(
        [&](const Control& c) {
            const Item* tile = c.className == "CKVXListCtrl" ? c.item(name) : nullptr;
            return tile && tile->visible && !tile->rect.empty();
        },
        "\"" + name + "\" in the grid");
}

TEST(LibraryGridJourney, NewFolderWithTheGridInUseMakesAFolderInItsFolder) {
    Journey journey;
    journey.passFirstStart();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    fs::copy_file(kavel_test::BlankNoteFile(), journey.libraryFolder() + "/Trip.kvx");
    journey.startReturning();
    library_steps::ShowGrid(journey);
    const Control grid = GridWith(journey, "Trip");
    journey.click(*grid.item("Trip"), grid);
    journey.menu({"File", "New", "Folder"});
    journey.waitFor(
        [&](const Tree&) { return fs::is_directory(journey.libraryFolder() + "/Folder"); },
        "the folder \"Folder\" in the library's folder");
    GridWith(journey, "Folder");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    EXPECT_EQ(
        journey.query("SELECT count(*) FROM Files WHERE IsFolder = 1 AND name = 'Folder'")[0][0],
        "1");
}

// The menu a right click on the tile opens: whether its Export is enabled.
bool ExportOffered(Journey& journey, const std::string& tileName) {
    const Control grid = GridWith(journey, tileName);
    journey.click(*grid.item(tileName), grid);
    journey.click(*grid.item(tileName), grid, 3);
    const Control menu = journey.waitControl(
        [](const Control& c) {
            const Item* e = c.is("QMenu") ? c.item("Export") : nullptr;
            return e != nullptr && e->visible && c.item("Import") != nullptr;
        },
        "the folder menu");
    const bool enabled = menu.item("Export")->enabled;
    journey.key("Escape");
    journey.waitNone([](const Control& c) { return c.is("QMenu") && c.item("Export"); },
                     "the folder menu closed");
    return enabled;
}

// The folder menu of the grid offers Export for a folder of notes, greyed for an empty folder.
TEST(LibraryGridJourney, TheFolderMenuGreysExportForAFolderWithNoNote) {
    Journey journey;
    journey.passFirstStart();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    const std::string library = journey.libraryFolder();
    fs::create_directories(library + "/Empty");
    fs::create_directories(library + "/Trips");
    fs::copy_file(kavel_test::BlankNoteFile(), library + "/Trips/Coast.kvx");
    journey.startReturning();
    library_steps::ShowGrid(journey);
    EXPECT_FALSE(ExportOffered(journey, "Empty"));
    EXPECT_TRUE(ExportOffered(journey, "Trips"));
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

// Locks the note of the grid through its tile's menu, with a password typed twice.
void LockFromTheGrid(Journey& journey, const std::string& tileName) {
    const Control grid = GridWith(journey, tileName);
    journey.click(*grid.item(tileName), grid);
    journey.click(*grid.item(tileName), grid, 3);
    const Control menu = journey.waitControl(
        [](const Control& c) {
            const Item* lock = c.is("QMenu") ? c.item("Lock") : nullptr;
            return lock != nullptr && lock->enabled && !lock->rect.empty();
        },
        "the note's menu with Lock");
    journey.click(*menu.item("Lock"), menu);
    const Control dialog = journey.waitModal();
    for (const char* edit : {"Edit1049", "Edit1050"}) {
        const Control field = journey.waitControl(
            [&](const Control& c) { return c.window == dialog.id && c.name == edit; },
            "a password field");
        journey.click(field);
        journey.waitControl([&](const Control& c) { return c.id == field.id && c.focus; },
                            "the password field with the focus");
        journey.type("secret7");
        journey.waitControl(
            [&](const Control& c) { return c.id == field.id && c.text.size() == 7; },
            "the password typed in");
    }
    journey.clickButton("OK", dialog.id);
    journey.waitControl([](const Control& c) { return c.visible && c.text == "Locked"; },
                        "\"Locked\" in the status bar", 60000);
}

// A folder holding a locked note cannot be exported whole: the folder menu greys Export for it,
// while a folder of open notes beside it keeps Export.
TEST(LibraryGridJourney, TheFolderMenuGreysExportForAFolderHoldingALockedNote) {
    Journey journey;
    journey.passFirstStart();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    const std::string library = journey.libraryFolder();
    fs::create_directories(library + "/Trips");
    fs::create_directories(library + "/Walks");
    fs::copy_file(kavel_test::BlankNoteFile(), library + "/Trips/Coast.kvx");
    fs::copy_file(kavel_test::BlankNoteFile(), library + "/Trips/Hills.kvx");
    fs::copy_file(kavel_test::BlankNoteFile(), library + "/Walks/River.kvx");
    journey.startReturning();
    library_steps::ShowGrid(journey, 3);
    EXPECT_TRUE(ExportOffered(journey, "Trips"));
    // Into Trips (a double click on its tile), where one of its notes is locked.
    library_steps::EnterFolder(journey, "Trips", {"Coast", "Hills"});
    GridWith(journey, "Coast");
    LockFromTheGrid(journey, "Coast");
    // Back to the library's grid, from the tree: the toggle, pressed once for the grid, now
    // offers the tree.
    journey.clickButton("Change to list view");
    library_steps::ShowGrid(journey, 3);
    EXPECT_FALSE(ExportOffered(journey, "Trips"));
    EXPECT_TRUE(ExportOffered(journey, "Walks"));
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    EXPECT_EQ(journey.query("SELECT name FROM Files WHERE IsLocked = 1"),
              (std::vector<std::vector<std::string>>{{"Coast.kvx"}}));
}

}  // namespace library_grid_journey
