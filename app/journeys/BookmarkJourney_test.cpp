// Bookmarks in the real program: a page's bookmark tab shows as soon as it is set, and its hover
// title goes when the pointer leaves the tab or the view.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "NoteSteps.h"
#include "kavel_test/Journey.h"

// A namespace of its own: the journeys are compiled together.
namespace bookmark_journey {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Journey;
using kavel_test::Tree;

// Whether the bookmark's hover title shows.
bool TitleShown(const Control& c) {
    return c.name == "pageIndexToolTip" && c.visible && !c.rect.empty();
}

TEST(BookmarkJourney, TheTabShowsAtOnceAndItsTitleGoesWhenThePointerLeaves) {
    Journey journey;
    journey.passFirstStart();
    const Control canvas = journey.newNote();
    // With no page turned, the page shows the tab.
    const kavel_test::Rect box = note_steps::AddBookmark(journey, canvas, "Chapter");
    ASSERT_FALSE(box.empty());
    journey.save("bookmarked");

    // The hover title: shown over the tab, gone once the pointer leaves it.
    const kavel_test::Point tab = box.center();
    journey.move({tab.x - 30, tab.y});
    journey.move(tab);
    journey.move({tab.x, tab.y + 1});
    journey.waitControl(TitleShown, "the bookmark's title over its tab");
    journey.save("title");
    journey.move({tab.x - 80, tab.y + 60});
    journey.move(canvas.rect.center());
    journey.waitNone(TitleShown, "the title gone once the pointer left the tab");
    // Shown again, and gone when the pointer leaves the page's view across its edge.
    journey.move(tab);
    journey.move({tab.x, tab.y + 1});
    journey.waitControl(TitleShown, "the bookmark's title over its tab again");
    journey.move({canvas.rect.x + canvas.rect.w + 60, tab.y});
    journey.waitNone(TitleShown, "the title gone once the pointer left the view");
    journey.saveNote();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace bookmark_journey
