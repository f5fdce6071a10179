// A new note written on with the mouse and the pen the Toolbox starts with, saved, and found
// again with its ink after the program was ended and started again.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kavel_test/Files.h"
#include "kavel_test/Journey.h"

namespace {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Journey;
using kavel_test::Point;
using kavel_test::Rect;

// Ink as a user tells it from the white page: a dark pixel.
bool IsInk(uint32_t rgb) {
    const int r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
    return r < 96 && g < 96 && b < 96;
}

// The most frequent ink colour of the picture (none when it has no ink).
std::optional<uint32_t> MostFrequentInk(const Image& image) {
    std::map<uint32_t, int> counts;
    for (uint32_t p : image.pixels)
        if (IsInk(p)) ++counts[p];
    std::optional<uint32_t> best;
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most) best = colour, most = n;
    return best;
}

bool SameRect(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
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

// A zigzag over the top of the page, away from the zoom toast in the middle and the page bar at
// the bottom.
std::vector<Point> Zigzag(const Rect& page) {
    std::vector<Point> points;
    for (int i = 0; i <= 60; ++i) {
        const double t = i / 60.0;
        const double wave = (i / 10) % 2 == 0 ? (i % 10) / 10.0 : 1.0 - (i % 10) / 10.0;
        points.push_back(page.at(0.2 + 0.6 * t, 0.12 + 0.15 * wave));
    }
    return points;
}

// The library's file rows, one a line, for a failure's message.
std::string Rows(const Journey& journey) {
    std::string text;
    for (const auto& row : journey.query("SELECT path, name, IsFolder FROM Files"))
        text += "\n    " + row[0] + " | " + row[1] + " | " + row[2];
    return text;
}

TEST(NewNoteJourney, AStrokeWithTheStartingPenShowsIsSavedAndReopensDrawn) {
    Journey journey;
    journey.passFirstStart();
    Control canvas = journey.newNote();
    // The window's panes may still settle (the Toolbox docking): the canvas is judged once it
    // keeps its place.
    Image blank = journey.waitStill(canvas.rect);
    for (int look = 0; look < 10; ++look) {
        const Control now = journey.waitCanvas();
        if (SameRect(now.rect, canvas.rect)) break;
        canvas = now;
        blank = journey.waitStill(canvas.rect);
    }
    const Control tabs = journey.waitControl(
        [](const Control& c) { return c.is("QTabBar") && c.items.size() == 1; }, "the note's tab");
    const std::string tabName = tabs.items[0].label();
    ASSERT_EQ(tabName.rfind("Note_", 0), 0u) << tabName;
    const Rect page = PageIn(blank);
    ASSERT_GT(page.w, 100) << "no white page in the canvas";
    const Rect band{page.x, page.y, page.w, page.h * 30 / 100};
    const int blankInk = blank.crop(band).count(IsInk);

    journey.stroke(Zigzag(page));
    const Image drawn = journey.waitStill(canvas.rect);
    journey.save("stroke");
    const int strokeInk = drawn.crop(band).count(IsInk) - blankInk;
    // A 60-point zigzag across half the page at the starting thickness leaves hundreds of ink
    // pixels; the rest of the canvas is as it was.
    EXPECT_GT(strokeInk, 300) << "the stroke left no ink on the page";
    EXPECT_LT(drawn.crop({page.x, page.y + page.h / 2, page.w, page.h / 4})
                  .countDifferent(blank.crop({page.x, page.y + page.h / 2, page.w, page.h / 4})),
              50);
    EXPECT_GT(drawn.crop(band).countDifferent(blank.crop(band)), 300);
    // The ink has the colour the Toolbox's pen preview shows.
    const Control preview = journey.waitControl(
        [](const Control& c) { return c.className == "CNotePenButton" && c.toolTip == "Preset"; },
        "the pen preview");
    const std::optional<uint32_t> previewInk = MostFrequentInk(journey.screenshot(preview.rect));
    const std::optional<uint32_t> strokeColour = MostFrequentInk(drawn.crop(band));
    ASSERT_TRUE(previewInk) << "the pen preview shows no ink";
    ASSERT_TRUE(strokeColour);
    EXPECT_TRUE(kavel_test::SameColour(*previewInk, *strokeColour, 48))
        << std::hex << *previewInk << " in the preview, " << *strokeColour << " on the page";
    // The note has something to save: its tab says so.
    journey.waitControl(
        [&](const Control& c) {
            return c.is("QTabBar") && c.items.size() == 1 &&
                   c.items[0].label().find('*') != std::string::npos;
        },
        "the tab marked changed");

    // The status bar shows "Saved" for about a second: its showing is counted by the program's
    // probe, not looked for.
    const long long savedBefore = journey.textShowings("Saved");
    journey.key("ctrl+s");
    journey.waitTextShown("Saved", savedBefore, "\"Saved\" in the status bar");
    journey.waitControl(
        [&](const Control& c) {
            return c.is("QTabBar") && c.items.size() == 1 &&
                   c.items[0].label().find('*') == std::string::npos;
        },
        "the tab no longer marked changed");
    ASSERT_EQ(journey.exitProgram(), 0) << journey.output();

    // The library holds the note, and its file is there.
    const std::string noteName = tabName.substr(0, tabName.rfind(".kvx"));
    const auto rows =
        journey.query("SELECT path FROM Files WHERE IsFolder = 0 AND name = '" + tabName + "'");
    ASSERT_EQ(rows.size(), 1u) << "\"" << tabName
                               << "\" is not among the library's rows:" << Rows(journey);
    EXPECT_TRUE(kavel_test::Exists(rows[0][0])) << rows[0][0];

    // Returning: the note, opened from the library, shows its stroke.
    journey.startReturning();
    const Control reopened = journey.openNote(noteName);
    const Image shown = journey.waitStill(reopened.rect);
    journey.save("reopened");
    const Rect shownPage = PageIn(shown);
    ASSERT_GT(shownPage.w, 100) << "no white page in the reopened note's canvas";
    const Rect shownBand{shownPage.x, shownPage.y, shownPage.w, shownPage.h * 30 / 100};
    EXPECT_GT(shown.crop(shownBand).count(IsInk) - blankInk, strokeInk / 2);
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace
