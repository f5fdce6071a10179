// The library's search as a user meets it: a word typed into the search box and Return show the
// notes found; each result tells the folder it lies in, and the note list's button leaves the
// results for the folder the search was made in.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "LibrarySteps.h"
#include "kavel_test/Journey.h"
#include "kavel_test/JourneyFiles.h"

namespace library_search_journey {

namespace fs = std::filesystem;

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Item;
using kavel_test::Journey;
using kavel_test::Rect;
using kavel_test::Tree;
using library_steps::kFolderList;
using library_steps::kSearchResults;
using library_steps::Search;
using library_steps::ShowGrid;
using library_steps::TileNames;
using library_steps::Tiles;

constexpr int kNoteListCommand = 7078;  // the action bar's note list button
constexpr int kTileHeight = 165;        // a tile's picture; the rest of its cell is below it

// Ink of a strip: the pixels that are not its most common colour (its background).
int Ink(const Image& strip) {
    std::map<uint32_t, int> counts;
    for (const uint32_t p : strip.pixels) ++counts[p];
    int background = 0;
    for (const auto& [colour, n] : counts) background = std::max(background, n);
    return static_cast<int>(strip.pixels.size()) - background;
}

// The strip under a tile's picture, where a result tells its folder.
Rect StripOf(const Item& tile) {
    return {tile.rect.x, tile.rect.y + kTileHeight + 2, tile.rect.w,
            std::max(0, tile.rect.h - kTileHeight - 2)};
}

TEST(LibrarySearchJourney, ResultsOfOneNameInTwoFoldersShowTheirFolders) {
    Journey journey;
    journey.passFirstStart();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    const std::string library = journey.libraryFolder();
    for (const char* folder : {"Alpha", "Beta"}) {
        fs::create_directories(library + "/" + folder);
        fs::copy_file(kavel_test::BlankNoteFile(), library + "/" + folder + "/Twin.kvx");
    }
    journey.startReturning();
    ShowGrid(journey, 2);
    journey.waitControl(
        [](const Control& c) { return c.className == "CKVXListCtrl" && c.item("Beta"); },
        "the folders in the grid");
    Search(journey, "Twin");
    const Tree found = journey.waitFor(
        [](const Tree& t) {
            const std::vector<Item> tiles = Tiles(t, kSearchResults);
            return tiles.size() == 2 && std::all_of(tiles.begin(), tiles.end(), [](const Item& i) {
                       return i.label() == "Twin";
                   });
        },
        "two results named \"Twin\"");
    std::vector<Item> tiles = Tiles(found, kSearchResults);
    ASSERT_EQ(tiles.size(), 2u);
    // The pointer away from the tiles, so that neither is drawn as hot.
    journey.move({5, 5});
    std::vector<std::string> folders;
    for (const Item& tile : tiles) folders.push_back(tile.toolTip);
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"Library/Alpha", "Library/Beta"}));
    // Under each tile its folder is written: two strips with text, not the same text.
    const Image a = journey.waitStill(StripOf(tiles[0]));
    const Image b = journey.waitStill(StripOf(tiles[1]));
    EXPECT_GT(Ink(a), 20) << journey.save("first-result");
    EXPECT_GT(Ink(b), 20) << journey.save("second-result");
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    EXPECT_GT(a.countDifferent(b), 20) << journey.save("results");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

TEST(LibrarySearchJourney, LeavingTheResultsReturnsToTheSearchsFolder) {
    Journey journey;
    journey.passFirstStart();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    const std::string library = journey.libraryFolder();
    fs::create_directories(library + "/Trips");
    fs::copy_file(kavel_test::BlankNoteFile(), library + "/Trips/Coast.kvx");
    fs::copy_file(kavel_test::BlankNoteFile(), library + "/Trips/Hills.kvx");
    fs::copy_file(kavel_test::BlankNoteFile(), library + "/Home.kvx");
    journey.startReturning();
    ShowGrid(journey, 3);
    // Into the folder Trips: a double click on its tile.
    library_steps::EnterFolder(journey, "Trips", {"Coast", "Hills"});
    Search(journey, "Coast");
    journey.waitFor(
        [](const Tree& t) {
            const std::vector<Item> tiles = Tiles(t, kSearchResults);
            return tiles.size() == 1 && tiles[0].label() == "Coast";
        },
        "the result \"Coast\"");
    // The note list's button leaves the results: the grid lists Trips again, not the library.
    const Control notes = journey.waitControl(
        [](const Control& c) {
            return c.command == kNoteListCommand && c.visible && c.enabled && !c.rect.empty();
        },
        "the note list's button");
    journey.click(notes);
    const Tree back = journey.waitFor(
        [](const Tree& t) {
            return Tiles(t, kSearchResults).empty() && !TileNames(t, kFolderList).empty();
        },
        "the grid again");
    EXPECT_EQ(TileNames(back, kFolderList), (std::vector<std::string>{"Coast", "Hills"}));
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace library_search_journey
