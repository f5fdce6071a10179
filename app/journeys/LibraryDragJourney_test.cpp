// Dragging in the library as a user does it with the mouse: a tile dragged onto a folder's tile
// moves there (with Ctrl held it is copied), a note pressed in the folder tree and dragged fast
// across its neighbours onto a folder is the one that moves, and a click then a Ctrl+click on
// the next tile selects both without a page pop-up coming between.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "LibrarySteps.h"
#include "kavel_test/Journey.h"
#include "kavel_test/JourneyFiles.h"

namespace library_drag_journey {

namespace fs = std::filesystem;

using kavel_test::Control;
using kavel_test::Item;
using kavel_test::Journey;
using kavel_test::Point;
using kavel_test::Tree;

// A first start, then the folder and notes copied into the library while the program is closed,
// then a returning start.
void StartWith(Journey& journey, const std::vector<std::string>& folders,
               const std::vector<std::string>& notes) {
    journey.passFirstStart();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    for (const std::string& folder : folders)
        fs::create_directories(journey.libraryFolder() + "/" + folder);
    for (const std::string& note : notes)
        fs::copy_file(kavel_test::BlankNoteFile(), journey.libraryFolder() + "/" + note + ".kvx");
    journey.startReturning();
}

Control GridWith(Journey& journey, const std::vector<std::string>& names) {
    return journey.waitControl(
        [&](const Control& c) {
            if (c.className != "CKVXListCtrl") return false;
            for (const std::string& name : names) {
                const Item* tile = c.item(name);
                if (tile == nullptr || !tile->visible || tile->rect.empty()) return false;
            }
            return true;
        },
        "the tiles in the grid");
}

// A drag as a hand makes it: press, a few moves with short waits, release.
void HandDrag(Journey& journey, Point from, Point to, int steps) {
    journey.drag(from, to, steps);
    journey.x().sync();
}

std::string Count(Journey& journey, const std::string& where) {
    return journey.query("SELECT count(*) FROM Files WHERE " + where)[0][0];
}

TEST(LibraryDragJourney, ATileDraggedOntoAFolderMovesAndWithCtrlIsCopied) {
    Journey journey;
    StartWith(journey, {"Box"}, {"Trip", "Walk"});
    library_steps::ShowGrid(journey);
    const std::string library = journey.libraryFolder();
    Control grid = GridWith(journey, {"Box", "Trip", "Walk"});
    HandDrag(journey, grid.item("Trip")->rect.center(), grid.item("Box")->rect.center(), 20);
    journey.waitFor(
        [&](const Tree&) {
            return fs::exists(library + "/Box/Trip.kvx") && !fs::exists(library + "/Trip.kvx");
        },
        "\"Trip\" moved into \"Box\"");
    EXPECT_TRUE(fs::exists(library + "/Walk.kvx"));
    grid = journey.waitControl(
        [](const Control& c) {
            const Item* walk = c.className == "CKVXListCtrl" ? c.item("Walk") : nullptr;
            return walk && !walk->rect.empty() && c.item("Trip") == nullptr;
        },
        "the grid without \"Trip\"");
    journey.x().keyDown("Control_L");
    HandDrag(journey, grid.item("Walk")->rect.center(), grid.item("Box")->rect.center(), 20);
    journey.x().keyUp("Control_L");
    journey.waitFor([&](const Tree&) { return fs::exists(library + "/Box/Walk.kvx"); },
                    "a copy of \"Walk\" in \"Box\"");
    EXPECT_TRUE(fs::exists(library + "/Walk.kvx"));
    EXPECT_EQ(fs::file_size(library + "/Box/Walk.kvx"), fs::file_size(kavel_test::BlankNoteFile()));
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    const std::string box = "path LIKE '%/Kavel_Data/Box/%' AND IsFolder = 0";
    EXPECT_EQ(Count(journey, box), "2");
    EXPECT_EQ(Count(journey, "path LIKE '%/Kavel_Data/Trip.kvx'"), "0");
    EXPECT_EQ(Count(journey, "path LIKE '%/Kavel_Data/Walk.kvx'"), "1");
}

TEST(LibraryDragJourney, InTheTreeTheNotePressedMovesNotTheOneUnderThePointer) {
    Journey journey;
    StartWith(journey, {"Box", "Shelf"}, {"Anna", "Bert", "Carl", "Dora"});
    const std::string library = journey.libraryFolder();
    fs::copy_file(kavel_test::BlankNoteFile(), library + "/Shelf/Kept.kvx");
    const Control tree =
        journey.waitFolderTree({"Box (", "Shelf (", "Anna", "Bert", "Carl", "Dora"}, true);
    const Item& box = *tree.shownItem("Box (", true);
    const Item& dora = *tree.shownItem("Dora", true);
    // The folders stand above the notes: a drag from the last note up to "Box" crosses the
    // other notes and "Shelf".
    for (const char* other : {"Shelf (", "Anna", "Bert", "Carl"}) {
        ASSERT_LT(box.rect.y, tree.shownItem(other, true)->rect.y) << other;
        ASSERT_LT(tree.shownItem(other, true)->rect.y, dora.rect.y) << other;
    }
    // Fast: each move passes more than a row, so the drag begins rows away from the press.
    HandDrag(journey, dora.rect.center(), box.rect.center(), 6);
    journey.waitFor(
        [&](const Tree&) {
            return fs::exists(library + "/Box/Dora.kvx") && !fs::exists(library + "/Dora.kvx");
        },
        "\"Dora\" moved into \"Box\"");
    journey.waitControl(
        [](const Control& c) {
            return c.className == "CFolderTreeCtrl" && c.shownItem("Box (1)", true) != nullptr;
        },
        "\"Box (1)\" in the folder tree");
    for (const char* name : {"Anna", "Bert", "Carl"})
        EXPECT_TRUE(fs::exists(library + "/" + name + ".kvx")) << name;
    EXPECT_TRUE(fs::is_directory(library + "/Shelf"));
    EXPECT_TRUE(fs::exists(library + "/Shelf/Kept.kvx"));
    EXPECT_FALSE(fs::exists(library + "/Box/Shelf"));
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    EXPECT_EQ(Count(journey, "path LIKE '%/Kavel_Data/Box/Dora.kvx'"), "1");
    EXPECT_EQ(Count(journey, "path LIKE '%/Kavel_Data/Box/%'"), "1");
    EXPECT_EQ(Count(journey, "path LIKE '%/Kavel_Data/Dora.kvx'"), "0");
    EXPECT_EQ(Count(journey, "path LIKE '%/Kavel_Data/Shelf/Kept.kvx'"), "1");
    for (const char* name : {"Anna", "Bert", "Carl"})
        EXPECT_EQ(Count(journey, std::string("path LIKE '%/Kavel_Data/") + name + ".kvx'"), "1")
            << name;
}

TEST(LibraryDragJourney, ACtrlClickOnTheNextTileSelectsBothAndOpensNoNote) {
    Journey journey;
    StartWith(journey, {}, {"Anna", "Bert", "Carl"});
    library_steps::ShowGrid(journey);
    const Control grid = GridWith(journey, {"Anna", "Bert", "Carl"});
    journey.click(*grid.item("Anna"), grid);
    const auto clicked = std::chrono::steady_clock::now();
    journey.x().keyDown("Control_L");
    journey.click(*grid.item("Bert"), grid);
    journey.x().keyUp("Control_L");
    const Control selected = journey.waitControl(
        [](const Control& c) {
            if (c.className != "CKVXListCtrl") return false;
            const Item* anna = c.item("Anna");
            const Item* bert = c.item("Bert");
            return anna && bert && anna->selected && bert->selected;
        },
        "\"Anna\" and \"Bert\" both selected");
    EXPECT_FALSE(selected.item("Carl")->selected);
    // The page pop-up would come within a second of the first click: it is looked for that
    // long, and must not come.
    const Tree after = journey.waitFor(
        [&](const Tree& t) {
            return t.first([](const Control& c) { return c.is("CPagePreview"); }) != nullptr ||
                   std::chrono::steady_clock::now() - clicked > std::chrono::milliseconds(1500);
        },
        "the page pop-up, or a second and a half without it");
    EXPECT_EQ(after.first([](const Control& c) { return c.is("CPagePreview") && c.visible; }),
              nullptr);
    EXPECT_EQ(after.first([](const Control& c) { return c.is("CNoteEditView"); }), nullptr);
    const Control* list =
        after.first([](const Control& c) { return c.className == "CKVXListCtrl"; });
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->item("Anna")->selected);
    EXPECT_TRUE(list->item("Bert")->selected);
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace library_drag_journey
