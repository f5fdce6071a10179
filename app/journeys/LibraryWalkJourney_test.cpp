// Every command of the library's own menus walked as a user walks them: the grid's menus of a
// note tile, a folder tile and its empty space, the folder tree's menu of a folder and the menu
// of a search result. Each enabled entry is run from its menu and judged by what it does; the
// entries the library offers in that context must be enabled.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CommandWalk.h"
#include "LibrarySteps.h"
#include "kavel_test/Journey.h"
#include "kavel_test/JourneyFiles.h"

namespace library_walk {

namespace fs = std::filesystem;

using command_walk::ExpectEveryEnabledCommandActs;
using command_walk::WalkOptions;
using kavel_test::Control;
using kavel_test::Item;
using kavel_test::Journey;
using kavel_test::Tree;

constexpr int kNoteListCommand = 7078;  // the action bar's note list button

// The notes the walks act on: "Coast" in the library folder, "Hills" in its folder "Trips".
// Copied in (the program ended for it) when a command of an earlier entry took one away.
void Fixture(Journey& journey) {
    const std::string library = journey.libraryFolder();
    const std::string coast = library + "/Coast.kvx";
    const std::string hills = library + "/Trips/Hills.kvx";
    if (fs::exists(coast) && fs::exists(hills)) return;
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    fs::create_directories(library + "/Trips");
    if (!fs::exists(coast)) fs::copy_file(kavel_test::BlankNoteFile(), coast);
    if (!fs::exists(hills)) fs::copy_file(kavel_test::BlankNoteFile(), hills);
    journey.startReturning();
}

void FixtureInTheGrid(Journey& journey) {
    Fixture(journey);
    journey.waitFolderTree({"Library (", "Trips ("}, true);
    library_steps::ShowGrid(journey);
    library_steps::SettledTile(journey, "Coast");
}

// The menu a right click opens, once it shows its entries.
Control MenuAfterRightClick(Journey& journey, kavel_test::Point at) {
    journey.click(at, 3);
    return journey.waitControl(
        [](const Control& c) { return c.is("QMenu") && c.visible && !c.items.empty(); },
        "the menu of a right click");
}

// The library folder's grid once it shows "Coast": an entry that showed another page (the tags
// or the months) is left by the note list's button, as a user goes back.
Control FolderGrid(Journey& journey, const std::string& name) {
    const Tree t = journey.look();
    const bool shown = [&] {
        for (const Item& i : library_steps::Tiles(t, library_steps::kFolderList))
            if (i.label() == name) return true;
        return false;
    }();
    if (!shown) {
        const Control* notes = t.first([](const Control& c) {
            return c.command == kNoteListCommand && c.visible && c.enabled && !c.rect.empty();
        });
        if (notes != nullptr) journey.click(*notes);
    }
    return library_steps::SettledTile(journey, name);
}

// The grid's menu of the tile of that name.
command_walk::Opener TileMenu(const std::string& name) {
    return [name](Journey& journey) {
        const Control grid = FolderGrid(journey, name);
        return MenuAfterRightClick(journey, grid.item(name)->rect.center());
    };
}

// The grid's menu of its empty space: below and beside its tiles.
Control EmptyGridMenu(Journey& journey) {
    const Control grid = FolderGrid(journey, "Coast");
    return MenuAfterRightClick(journey, grid.rect.at(0.9, 0.9));
}

// The folder tree's menu of the folder Trips.
Control TreeFolderMenu(Journey& journey) {
    const Control tree = journey.waitFolderTree({"Trips ("}, true);
    return MenuAfterRightClick(journey, tree.shownItem("Trips (", true)->rect.center());
}

// The search results for "Coast", from the library folder's grid.
void CoastFound(Journey& journey) {
    FixtureInTheGrid(journey);
    library_steps::Search(journey, "Coast");
    journey.waitFor(
        [](const Tree& t) {
            const std::vector<Item> tiles = library_steps::Tiles(t, library_steps::kSearchResults);
            return tiles.size() == 1 && tiles[0].label() == "Coast";
        },
        "the result \"Coast\"");
}

// The search results' menu of the result "Coast".
Control ResultMenu(Journey& journey) {
    const Tree t = journey.waitFor(
        [](const Tree& t) {
            return !library_steps::Tiles(t, library_steps::kSearchResults).empty();
        },
        "a search result");
    const Item tile = library_steps::Tiles(t, library_steps::kSearchResults).front();
    return MenuAfterRightClick(journey, tile.rect.center());
}

// What a closed, unlocked note's menu offers, in the grid and among the results.
const std::vector<std::string> kNoteEntries = {
    "Edit cover",        "Cut",  "Copy",  "Delete", "Rename",
    "Add to favourites", "Lock", "Print", "Export", "Open in new tab"};
// What a folder holding a closed note offers, with nothing copied yet.
const std::vector<std::string> kGridFolderEntries = {
    "New note", "New note with template", "Import", "Export", "Cut", "Copy", "Delete", "Rename"};

WalkOptions Expecting(const std::vector<std::string>& enabled) {
    WalkOptions options;
    options.records = true;
    options.enabled = enabled;
    return options;
}

TEST(LibraryWalkJourney, EveryEnabledEntryOfTheGridsNoteMenuActs) {
    ExpectEveryEnabledCommandActs(FixtureInTheGrid, "in the grid's menu of a note",
                                  TileMenu("Coast"), 8, Expecting(kNoteEntries));
}

TEST(LibraryWalkJourney, EveryEnabledEntryOfTheGridsFolderMenuActs) {
    ExpectEveryEnabledCommandActs(FixtureInTheGrid, "in the grid's menu of a folder",
                                  TileMenu("Trips"), 6, Expecting(kGridFolderEntries));
}

TEST(LibraryWalkJourney, EveryEnabledEntryOfTheEmptyGridsMenuActs) {
    ExpectEveryEnabledCommandActs(
        FixtureInTheGrid, "in the grid's menu of its empty space", EmptyGridMenu, 6,
        Expecting({"New note", "New note with template", "New folder", "Import", "Tags", "Time",
                   "Date", "Name", "Size", "Favourites"}));
}

TEST(LibraryWalkJourney, EveryEnabledEntryOfTheTreesFolderMenuActs) {
    ExpectEveryEnabledCommandActs(
        [](Journey& journey) {
            Fixture(journey);
            journey.waitFolderTree({"Trips ("}, true);
        },
        "in the folder tree's menu of a folder", TreeFolderMenu, 6,
        Expecting({"New note", "New note with template", "New folder", "Import", "Export", "Cut",
                   "Copy", "Delete", "Rename"}));
}

TEST(LibraryWalkJourney, EveryEnabledEntryOfTheSearchResultsMenuActs) {
    ExpectEveryEnabledCommandActs(CoastFound, "in the search results' menu of a note", ResultMenu,
                                  8, Expecting(kNoteEntries));
}

}  // namespace library_walk
