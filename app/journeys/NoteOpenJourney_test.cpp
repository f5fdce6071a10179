// Notes opened from the command line as a user double-clicks a note file: a damaged note is
// refused with its notice and opens no window, and a whole one opens at its page with its ink.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kavel_test/Files.h"
#include "kavel_test/Journey.h"

namespace note_open_journey {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Journey;
using kavel_test::Point;
using kavel_test::Rect;

bool IsInk(uint32_t rgb) {
    const int r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
    return r < 96 && g < 96 && b < 96;
}

// The white page inside the canvas: the columns of the canvas's middle row that are white.
Rect PageIn(const Image& canvas) {
    const int y = canvas.height / 2;
    int left = -1, right = -1;
    for (int x = 0; x < canvas.width; ++x) {
        if (canvas.at(x, y) == 0xffffff) {
            if (left < 0) left = x;
            right = x;
        }
    }
    if (left < 0) return {};
    return {canvas.origin.x + left, canvas.origin.y, right - left + 1, canvas.height};
}

// A zigzag over the top of the page, away from the zoom toast and the page bar.
std::vector<Point> Zigzag(const Rect& page) {
    std::vector<Point> points;
    for (int i = 0; i <= 60; ++i) {
        const double t = i / 60.0;
        const double wave = (i / 10) % 2 == 0 ? (i % 10) / 10.0 : 1.0 - (i % 10) / 10.0;
        points.push_back(page.at(0.2 + 0.6 * t, 0.12 + 0.15 * wave));
    }
    return points;
}

// The ink in the top band of the page the canvas shows, once it keeps still.
int InkOnTopOfPage(Journey& journey) {
    const Control canvas = journey.waitCanvas();
    const Image shown = journey.waitStill(canvas.rect);
    const Rect page = PageIn(shown);
    EXPECT_GT(page.w, 100) << "no white page in the canvas";
    if (page.w <= 100) return 0;
    return shown.crop({page.x, page.y, page.w, page.h * 30 / 100}).count(IsInk);
}

// The note files below the folder.
std::vector<std::string> NotesBelow(const std::string& folder) {
    std::vector<std::string> notes;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".kvx") notes.push_back(it->path().string());
    return notes;
}

bool NoteTabShown(const kavel_test::Tree& tree) {
    for (const Control& c : tree.widgets)
        if (c.is("QTabBar") && !c.items.empty()) return true;
    return false;
}

TEST(NoteOpenJourney, ADamagedNoteIsRefusedAndAWholeOneOpensWithItsInk) {
    Journey journey;
    journey.passFirstStart();
    const Control canvas = journey.newNote();
    const Image blank = journey.waitStill(canvas.rect);
    const Rect page = PageIn(blank);
    ASSERT_GT(page.w, 100) << "no white page in the canvas";
    journey.stroke(Zigzag(page));
    const int drawnInk = InkOnTopOfPage(journey);
    ASSERT_GT(drawnInk, 300) << "the stroke left no ink on the page";
    journey.saveNote();
    ASSERT_EQ(journey.exitProgram(), 0) << journey.output();

    const std::vector<std::string> notes = NotesBelow(journey.libraryFolder());
    ASSERT_EQ(notes.size(), 1u);
    const std::string bytes = kavel_test::ReadFile(notes[0]);
    ASSERT_GT(bytes.size(), 4096u);
    // Copies a user has outside the library: the note as saved, and one whose entries were
    // overwritten (its archive's directory and end tag still there).
    const std::string home = journey.profile().home();
    const std::string whole = home + "/Whole.kvx";
    const std::string broken = home + "/Broken.kvx";
    kavel_test::WriteFile(whole, bytes);
    std::string damaged = bytes;
    std::fill(damaged.begin(), damaged.end() - 2048, '\0');
    kavel_test::WriteFile(broken, damaged);

    ASSERT_TRUE(journey.start({broken}));
    journey.waitModal();
    const std::string notice = journey.answer("OK");
    EXPECT_NE(notice.find("Broken.kvx"), std::string::npos) << notice;
    EXPECT_NE(notice.find("Invalid file format."), std::string::npos) << notice;
    journey.waitMainWindow();
    EXPECT_FALSE(NoteTabShown(journey.look())) << "the damaged note opened a window";
    EXPECT_EQ(kavel_test::ReadFile(broken), damaged) << "the refused note was changed";
    ASSERT_EQ(journey.exitProgram(), 0) << journey.output();

    ASSERT_TRUE(journey.start({whole}));
    const Control tabs = journey.waitControl(
        [](const Control& c) { return c.is("QTabBar") && c.items.size() == 1; }, "the note's tab");
    EXPECT_EQ(tabs.items[0].label().rfind("Whole", 0), 0u) << tabs.items[0].label();
    // The stroke shows as drawn (the same page, within what a second drawing may differ by).
    const int shownInk = InkOnTopOfPage(journey);
    EXPECT_GT(shownInk, drawnInk * 8 / 10) << "the note's ink is missing";
    EXPECT_LT(shownInk, drawnInk * 12 / 10 + 50);
    ASSERT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace note_open_journey
