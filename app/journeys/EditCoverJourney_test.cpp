// Edit cover as a user meets it: the grid's note menu opens the dialog whole (its four sources,
// OK and Cancel), each source gives the note a new cover, Cancel keeps the old one, and the tile
// shows the chosen picture after a restart.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kavel_test/Journey.h"
#include "kavel_test/JourneyFiles.h"

namespace edit_cover_journey {

namespace fs = std::filesystem;

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Item;
using kavel_test::Journey;
using kavel_test::Tree;

// Appends the lowest `bytes` bytes of the value, least significant first, whatever the byte order
// of the machine: PutLE(out, 54, 4) adds 36 00 00 00 in hex. `bytes` may be 4 at most, since a
// shift by 32 or more is undefined for a uint32_t.
void PutLE(std::vector<char>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 24-bit BMP of one colour.
void WriteBmp(const std::string& path, int width, int height, uint32_t rgb) {
    // BMP rows are padded to a multiple of 4 bytes. A width of 80 gives 240 bytes and needs no
    // padding; a width of 5 gives 15 bytes, rounded up to 16.
    const int row = (width * 3 + 3) / 4 * 4;
    std::vector<char> out;
    out.push_back('B');
    out.push_back('M');
    // The file's whole size: 14 bytes of file header, 40 of info header, then the rows. For 80 x
    // 60 that is 54 + 240 * 60 = 14454.
    PutLE(out, static_cast<uint32_t>(54 + row * height), 4);
    PutLE(out, 0, 4);
    // Where the pixels begin, right behind both headers; it must change if a header field is
    // added.
    PutLE(out, 54, 4);
    PutLE(out, 40, 4);
    PutLE(out, static_cast<uint32_t>(width), 4);
    // A positive height means the rows are stored bottom up, which makes no difference to a
    // picture of one colour.
    PutLE(out, static_cast<uint32_t>(height), 4);
    PutLE(out, 1, 2);
    PutLE(out, 24, 2);
    // The six remaining fields of the info header, 24 bytes that bring it to its 40: zero
    // compression means plain pixels, and zero is allowed for the others.
    for (int i = 0; i < 6; ++i) PutLE(out, 0, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // BMP stores blue, green, red, so 0xE02020 is written as 20 20 E0.
            out.push_back(static_cast<char>(rgb & 0xFF));
            out.push_back(static_cast<char>((rgb >> 8) & 0xFF));
            out.push_back(static_cast<char>((rgb >> 16) & 0xFF));
        }
        for (int p = width * 3; p < row; ++p) out.push_back(0);
    }
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the caller goes on.
    std::ofstream(path, std::ios::binary)
        .write(out.data(), static_cast<std::streamsize>(out.size()));
}

// Shows the library folder's grid: "Library" in the folder tree, then the thumbnail view.
void ShowGrid(Journey& journey) {
    const Control tree = journey.waitControl(
        [](const Control& c) {
            // The label is matched by its start only, as more text follows the parenthesis. The
            // row must also have an area, or the click below would have no place to land.
            if (c.className != "CFolderTreeCtrl") return false;
            for (const Item& i : c.items)
                if (i.label().rfind("Library (", 0) == 0 && !i.rect.empty()) return true;
            return false;
        },
        "\"Library\" in the folder tree");
    for (const Item& i : tree.items)
        if (i.label().rfind("Library (", 0) == 0) {
            journey.click(i, tree);
            break;
        }
    journey.clickButton("Change to thumbnail view");
}

// The note's tile in the grid, once it shows.
Control TileList(Journey& journey) {
    // The control is a snapshot of one moment. Callers use item("Trip") without a null check
    // because the condition below has already found it, and they call this again after a change
    // instead of keeping an old tile.
    return journey.waitControl(
        [](const Control& c) {
            const Item* tile = c.className == "CKVXListCtrl" ? c.item("Trip") : nullptr;
            return tile && tile->visible && !tile->rect.empty();
        },
        "the note \"Trip\" in the grid");
}

// The stored type as text, which is why the test compares it with strings such as "2". No matching
// row gives an empty string.
std::string CoverType(Journey& journey) {
    const auto rows = journey.query("SELECT CoverType FROM Files WHERE name LIKE 'Trip%'");
    return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
}

// Opens Edit cover from the tile's menu and checks that the dialog shows whole; the dialog.
Control OpenEditCover(Journey& journey) {
    const Control grid = TileList(journey);
    journey.click(*grid.item("Trip"), grid, 3);
    const Control menu = journey.waitControl(
        [](const Control& c) { return c.is("QMenu") && c.item("Edit cover") != nullptr; },
        "the note menu");
    journey.click(*menu.item("Edit cover"), menu);
    const Control dialog = journey.waitModal();
    EXPECT_EQ(dialog.title, "Edit cover");
    // All eight labels must show in one and the same tree, since the dialog may appear before its
    // controls are laid out. The 8 below has to follow the length of the label list.
    const Tree tree = journey.waitFor(
        [&](const Tree& t) {
            int shown = 0;
            for (const char* label : {"Existing Files", "Presets", "All Covers", "Note Pages",
                                      "File", "Browse...", "OK", "Cancel"})
                if (t.first([&](const Control& c) {
                        return c.window == dialog.id && c.visible && c.label() == label &&
                               !c.rect.empty();
                    }))
                    ++shown;
            return shown == 8;
        },
        "every control of Edit cover shown");
    // The sources stand in a column at the left, OK and Cancel at the bottom right.
    const Control* files = tree.first(
        [&](const Control& c) { return c.window == dialog.id && c.label() == "Existing Files"; });
    const Control* pages = tree.first(
        [&](const Control& c) { return c.window == dialog.id && c.label() == "Note Pages"; });
    const Control* ok =
        tree.first([&](const Control& c) { return c.window == dialog.id && c.label() == "OK"; });
    const Control* cancel = tree.first(
        [&](const Control& c) { return c.window == dialog.id && c.label() == "Cancel"; });
    // The four pointers point into `tree`, which lives to the end of the function. With one of
    // them missing, the layout checks are left out instead of dereferencing null.
    if (files && pages && ok && cancel) {
        EXPECT_EQ(files->rect.x, pages->rect.x);
        EXPECT_LT(files->rect.y, pages->rect.y);
        EXPECT_LT(ok->rect.x, cancel->rect.x);
        EXPECT_GT(ok->rect.y, pages->rect.y);
        EXPECT_GT(ok->rect.x, dialog.rect.x + dialog.rect.w / 2);
        // OK starts disabled, until a source has given a cover; the picture step of the test
        // relies on this to tell that the file was loaded.
        EXPECT_FALSE(ok->enabled);
        EXPECT_TRUE(cancel->enabled);
    }
    return dialog;
}

// The list of the dialog of that class, once it shows the item at the index.
Control DialogList(Journey& journey, const Control& dialog, const std::string& className,
                   size_t index) {
    return journey.waitControl(
        [&](const Control& c) {
            // The size is tested before the item is read: index 3 needs at least four items. The
            // caller can then use items[index] directly.
            return c.window == dialog.id && c.className == className && c.items.size() > index &&
                   !c.items[index].rect.empty();
        },
        "the list " + className);
}

// Waits for the dialog to go, so that the next OpenEditCover can't take the closing dialog for its
// new one.
void Ok(Journey& journey, const Control& dialog) {
    journey.clickButton("OK", dialog.id);
    journey.waitWindowGone(dialog.title);
}

TEST(EditCoverJourney, EachSourceChangesTheCoverAndTheTileKeepsItAfterARestart) {
    Journey journey;
    journey.passFirstStart();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    // The note is copied in while the program is not running; the next start finds it in the
    // library folder.
    fs::copy_file(kavel_test::BlankNoteFile(), journey.libraryFolder() + "/Trip.kvx");
    const std::string picture = journey.profile().home() + "/red.bmp";
    WriteBmp(picture, 80, 60, 0xE02020);
    journey.startReturning();
    ShowGrid(journey);
    // The type to compare with: Cancel must leave it, the preset must change it.
    const std::string first = CoverType(journey);

    // A preset, then Cancel: the cover stays.
    Control dialog = OpenEditCover(journey);
    journey.clickText("Presets");
    Control list = DialogList(journey, dialog, "CEditCoverPresetsListCtrl", 0);
    journey.click(list.items[0], list);
    journey.clickButton("Cancel", dialog.id);
    journey.waitWindowGone(dialog.title);
    EXPECT_EQ(CoverType(journey), first);

    // A preset, then OK: a catalogue cover.
    dialog = OpenEditCover(journey);
    journey.clickText("Presets");
    list = DialogList(journey, dialog, "CEditCoverPresetsListCtrl", 0);
    journey.click(list.items[0], list);
    Ok(journey, dialog);
    // The database is polled, because the new type may be written only after the dialog has
    // closed.
    journey.waitFor([&](const Tree&) { return CoverType(journey) != first; },
                    "the preset cover in the library database");
    const std::string preset = CoverType(journey);

    // A built-in cover other than the preset one.
    dialog = OpenEditCover(journey);
    journey.clickText("All Covers");
    // The entry at index i is stored as type i + 9, so index 3 gives "12". If the preset already
    // gave "12", index 4 ("13") is taken; otherwise the wait below would pass without any change.
    const size_t other = preset == "12" ? 4 : 3;
    list = DialogList(journey, dialog, "CEditCoverListCtrl", other);
    journey.click(list.items[other], list);
    Ok(journey, dialog);
    const std::string wanted = std::to_string(other + 9);
    journey.waitFor([&](const Tree&) { return CoverType(journey) == wanted; },
                    "the built-in cover " + wanted + " in the library database");

    // A page of the note: a cover the user made.
    dialog = OpenEditCover(journey);
    journey.clickText("Note Pages");
    list = journey.waitControl(
        [&](const Control& c) {
            return c.window == dialog.id && c.className == "CEditCoverThumbListCtrl" &&
                   !c.items.empty() && !c.items[0].rect.empty();
        },
        "the note's pages");
    journey.click(list.items[0], list);
    Ok(journey, dialog);
    journey.waitFor([&](const Tree&) { return CoverType(journey) == "2"; },
                    "the page cover in the library database");

    // A picture file, typed and loaded with Enter.
    const Control tiles = TileList(journey);
    // The tile must have almost no red beforehand, so that the more than 200 red pixels awaited
    // later can only come from the picture.
    const Image before = journey.waitStill(tiles.item("Trip")->rect);
    EXPECT_LT(before.countColour(0xE02020, 24), 20);
    dialog = OpenEditCover(journey);
    const Control edit = journey.waitControl(
        [&](const Control& c) { return c.window == dialog.id && c.is("QLineEdit"); },
        "the file box");
    journey.click(edit);
    // Keys typed before the box has the focus would go elsewhere.
    journey.waitControl([&](const Control& c) { return c.id == edit.id && c.focus; },
                        "the focus in the file box");
    journey.type(picture);
    // Return is pressed only once the box holds the whole path, or a part of it would be loaded.
    journey.waitControl([&](const Control& c) { return c.id == edit.id && c.text == picture; },
                        "the picture's path in the file box");
    journey.key("Return");
    journey.waitControl(
        [&](const Control& c) {
            return c.window == dialog.id && c.label() == "OK" && c.enabled && c.visible;
        },
        "OK enabled by the loaded picture");
    Ok(journey, dialog);
    // The type is "2" already from the page cover, so it can't show this change; the tile's pixels
    // do. The tile is looked up anew on each try, as it may be redrawn or moved.
    journey.waitFor(
        [&](const Tree&) {
            const Control shown = TileList(journey);
            return journey.screenshot(shown.item("Trip")->rect).countColour(0xE02020, 24) > 200;
        },
        "the red picture on the tile");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();

    journey.startReturning();
    ShowGrid(journey);
    // Type "2" alone would also fit the page cover, so the pixels are checked again below.
    EXPECT_EQ(CoverType(journey), "2");
    journey.waitFor(
        [&](const Tree&) {
            const Control shown = TileList(journey);
            return journey.screenshot(shown.item("Trip")->rect).countColour(0xE02020, 24) > 200;
        },
        "the red picture on the tile after the restart");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace edit_cover_journey
