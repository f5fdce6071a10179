// The print preview's page grid in the real program: each page's picture shows the page as it is
// now, what was written a moment ago included, and again after more was written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "kavel_test/Journey.h"

// A namespace of its own: the journeys are compiled together.
namespace print_preview_journey {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Journey;
using kavel_test::Point;
using kavel_test::Rect;
using kavel_test::Tree;

// A dense block of strokes across the canvas between the heights (fractions of the canvas):
// in a page picture a tenth of the page's size it still shows as a grey patch.
void WriteBlock(Journey& journey, const Control& canvas, double top, double bottom) {
    for (int i = 0; i < 10; ++i) {
        const double y = top + (bottom - top) * i / 9;
        journey.drag(canvas.rect.at(0.3, y), canvas.rect.at(0.7, y), 16);
    }
    journey.waitStill(canvas.rect);
}

// The rows of the first page picture (its page part, inside the frame) that hold ink: pixels
// clearly darker than the white page. {first, last}, {-1, -1} when none.
struct InkRows {
    int first = -1;
    int last = -1;
};

// Opens File > Print preview, switches it to the grid and reads the first page's picture; closes
// the preview again.
InkRows GridInk(Journey& journey, const std::string& shot) {
    journey.menu({"File", "Print preview"});
    const Control dialog = journey.waitWindow("Print preview");
    // The grid's button: the rightmost of the buttons along the dialog's top.
    const Tree tree = journey.look();
    const Control* grid = nullptr;
    for (const Control* c : tree.all([&](const Control& c) {
             return c.window == dialog.id && c.is("QAbstractButton") && c.visible && c.enabled &&
                    c.rect.y < dialog.rect.y + 40;
         }))
        if (!grid || c->rect.x > grid->rect.x) grid = c;
    EXPECT_NE(grid, nullptr) << "the grid button";
    if (!grid) return {};
    journey.click(*grid);
    const Control list = journey.waitControl(
        [&](const Control& c) {
            return c.window == dialog.id && c.is("CPrintPreviewList") && !c.items.empty() &&
                   !c.items[0].rect.empty();
        },
        "the page grid with its first page");
    const Rect item = list.items[0].rect;
    // The page part of a portrait picture, a few pixels inside its frame.
    const Rect page{item.x + 12, item.y + 16, 129, 186};
    const Image picture = journey.waitStill(page);
    journey.save(shot);
    InkRows rows;
    for (int y = 0; y < picture.height; ++y) {
        int ink = 0;
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t rgb = picture.at(x, y);
            if (((rgb >> 16) & 0xFF) < 215 && ((rgb >> 8) & 0xFF) < 215 && (rgb & 0xFF) < 215)
                ++ink;
        }
        if (ink >= 4) {
            if (rows.first < 0) rows.first = y;
            rows.last = y;
        }
    }
    journey.key("Escape");
    journey.waitWindowGone("Print preview");
    return rows;
}

TEST(PrintPreviewJourney, TheGridShowsThePagesAsTheyAreNow) {
    Journey journey;
    journey.passFirstStart();
    const Control canvas = journey.newNote();
    WriteBlock(journey, canvas, 0.15, 0.25);
    // Written a moment ago, unsaved: the grid's picture shows it.
    const InkRows first = GridInk(journey, "grid-first");
    ASSERT_GE(first.first, 0) << "the page's picture shows none of what was written";
    // More written lower on the page: the grid opened again shows that too.
    WriteBlock(journey, canvas, 0.55, 0.65);
    const InkRows second = GridInk(journey, "grid-second");
    EXPECT_NEAR(second.first, first.first, 3) << "the first block moved";
    EXPECT_GT(second.last, first.last + 10) << "the grid does not show what was written since";
    journey.saveNote();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace print_preview_journey
