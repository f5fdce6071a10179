/*
 * Drives PageIndexManager against a real five-page note and checks that three places agree: the
 * title and colour strings on each page, the array of page ids on the note, and the lists the
 * manager holds. The lists are loaded from the note by construct or loadPageIndexInfo, so the
 * tests load again after a change before they read them. Drawn areas are given afterwards, by
 * position in those lists. Some tests write the stored strings directly to reach states that
 * setPageIndex refuses.
 */
#include "PageIndexManager/PageIndexManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteRows/NoteRows.h"
#include "PageDocHelper/PageDocHelper.h"
#include "kavel_test/ScratchCacheFolder.h"
#include "orvi/PageDoc.h"

namespace {

using ControlCore::CNoteDocHelper;
using ControlCore::CPageDocHelper;
using ControlCore::PageIndexItem;
using ControlCore::PageIndexManager;
using Strings = std::vector<std::string>;

// A note of five pages.
class PageIndexManagerTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so the tests can take an
    // open note with pages 0 to 4 for granted.
    void SetUp() override {
        std::filesystem::create_directories(cache_.path() + "/app");
        ASSERT_TRUE(note_.construct(cache_.path() + "/app", 800, 1200));
        for (int i = 0; i < 5; ++i) ASSERT_NE(note_.AppendPage(), nullptr);
    }
    // One test closes note_ and opens a saved file in it, so this closes whichever note is open by
    // then.
    void TearDown() override { note_.Close(true); }

    std::string Id(int page) { return note_.GetPageIdByIndex(page); }
    // Writes a page's tab strings directly, as a note made elsewhere may hold them.
    void StoreTab(int page, const std::string& title, const std::string& colour) {
        // An empty argument leaves its string unwritten instead of storing "", which is how a page
        // gets only half a tab.
        CPageDocHelper helper(note_.GetPage(page));
        if (!title.empty()) {
            ASSERT_TRUE(helper.SetExtraDataString("PAGE_INDEX_TITLE", title));
        }
        if (!colour.empty()) {
            ASSERT_TRUE(helper.SetExtraDataString("PAGE_INDEX_COLOR", colour));
        }
    }
    void StoreIds(const Strings& ids) {
        // The old array goes first, so the note ends up with exactly the ids given, in the given
        // order and with their duplicates.
        note_.RemoveExtraDataStringArray("PAGE_INDEX_PAGEID");
        ASSERT_TRUE(note_.SetExtraDataStringArray("PAGE_INDEX_PAGEID", &ids));
    }
    Strings StoredIds() {
        // The result of the read is not looked at: on a note without the array the list stays
        // empty, which the test of refused tabs relies on.
        Strings ids;
        note_.GetExtraDataStringArray("PAGE_INDEX_PAGEID", &ids);
        return ids;
    }
    // This helper and the next two read the manager's own lists, while StoredIds reads the note.
    // Comparing both shows whether the manager filtered or reordered what is stored.
    static Strings Ids(const PageIndexManager& index) {
        Strings out;
        index.getPageIndexIds(out);
        return out;
    }
    static Strings Titles(const PageIndexManager& index) {
        Strings out;
        index.getPageIndexTitles(out);
        return out;
    }
    static Strings Colours(const PageIndexManager& index) {
        Strings out;
        index.getPageIndexColors(out);
        return out;
    }

    // Members are destroyed in reverse order, so the folder has to be declared before the note
    // that works inside it.
    kavel_test::ScratchCacheFolder cache_;
    CNoteDocHelper note_;
};

TEST_F(PageIndexManagerTest, TabsAreListedInPageOrderWithTheirTitlesAndColours) {
    PageIndexManager index;
    ASSERT_TRUE(index.construct(&note_));
    EXPECT_EQ(index.getPageIndexCount(), 0);
    // Page 3 is given its tab before page 1 on purpose: the stored ids must come out in page
    // order, not in the order of the calls.
    ASSERT_TRUE(index.setPageIndex(3, "Later", "color03", true));
    ASSERT_TRUE(index.setPageIndex(1, "Sooner", "color12", true));
    EXPECT_EQ(StoredIds(), (Strings{Id(1), Id(3)}));
    index.loadPageIndexInfo();
    EXPECT_EQ(Ids(index), (Strings{Id(1), Id(3)}));
    EXPECT_EQ(Titles(index), (Strings{"Sooner", "Later"}));
    EXPECT_EQ(Colours(index), (Strings{"color12", "color03"}));
    EXPECT_EQ(index.getPageIndexTitle(3), "Later");
    EXPECT_EQ(index.getPageIndexColor(1), "color12");
    // This counts the colour names on offer, 12, while the line after it counts the tabs, 2.
    EXPECT_EQ(index.getPageIndexColorCount(), 12);
    EXPECT_EQ(index.getPageIndexIdsCount(), 2);
    // What is saved reopens with its tabs.
    const std::string path = cache_.path() + "/tabs.kvx";
    ASSERT_TRUE(note_.Save(path));
    note_.Close(true);
    ASSERT_TRUE(note_.construct(cache_.path() + "/app", path, "", 800, 1, false));
    PageIndexManager reopened;
    // No loadPageIndexInfo follows here: construct alone has to fill the lists from the reopened
    // note.
    ASSERT_TRUE(reopened.construct(&note_));
    EXPECT_EQ(Titles(reopened), (Strings{"Sooner", "Later"}));
}

TEST_F(PageIndexManagerTest, ReplacingATabKeepsItsOneEntry) {
    PageIndexManager index;
    ASSERT_TRUE(index.construct(&note_));
    ASSERT_TRUE(index.setPageIndex(2, "First", "color01", true));
    ASSERT_TRUE(index.setPageIndex(2, "Renamed", "color02", true));
    // The last argument differs from the two calls before, and the page must still have a single
    // entry.
    ASSERT_TRUE(index.setPageIndex(2, "Again", "color04", false));
    EXPECT_EQ(StoredIds(), Strings{Id(2)});
    index.loadPageIndexInfo();
    EXPECT_EQ(Titles(index), Strings{"Again"});
    EXPECT_EQ(Colours(index), Strings{"color04"});
}

// A title without a colour, or a colour that is none of the twelve names, is no tab: such a page
// is left out of all three lists, which stay parallel.
TEST_F(PageIndexManagerTest, IncompleteTabsAndStrayIdsAreLeftOutOfAllLists) {
    StoreTab(0, "Good", "color05");
    StoreTab(1, "No colour", "");
    StoreTab(2, "", "color07");
    StoreTab(3, "Odd colour", "red");
    StoreTab(4, "Late", "color11");
    // Seven entries, out of page order, with page 4 twice and one id that matches no page. Page 1
    // lacks a colour, page 2 a title, and page 3 has an unknown colour, so only pages 0 and 4
    // remain, each once.
    StoreIds({Id(4), Id(1), Id(2), Id(3), "a page that was deleted", Id(0), Id(4)});
    PageIndexManager index;
    ASSERT_TRUE(index.construct(&note_));
    EXPECT_EQ(Ids(index), (Strings{Id(0), Id(4)}));
    EXPECT_EQ(Titles(index), (Strings{"Good", "Late"}));
    EXPECT_EQ(Colours(index), (Strings{"color05", "color11"}));
    // The stored array is left as it was until the next save.
    EXPECT_EQ(StoredIds().size(), 7u);
    // The page's own strings stay as stored.
    EXPECT_EQ(index.getPageIndexColor(3), "red");
    // A page with an incomplete tab takes a new one as new.
    ASSERT_TRUE(index.setPageIndex(1, "Now whole", "color06", false));
    // Saving one tab also tidies the array: the seven stored entries shrink to the two valid ones
    // plus page 1, which takes its place between them.
    EXPECT_EQ(StoredIds(), (Strings{Id(0), Id(1), Id(4)}));
}

TEST_F(PageIndexManagerTest, SettingATabRefusesWhatCannotBeOne) {
    // This manager has no note, so setting must fail and reading must give an empty text instead
    // of reaching for a page.
    PageIndexManager unbound;
    EXPECT_FALSE(unbound.setPageIndex(0, "t", "color01", true));
    EXPECT_EQ(unbound.getPageIndexTitle(0), "");
    EXPECT_FALSE(unbound.construct(nullptr));

    PageIndexManager index;
    ASSERT_TRUE(index.construct(&note_));
    struct Case {
        int page;
        const char* title;
        const char* colour;
    };
    // Page 5 is one past the last page. "color13" is one past the last name, and "Color01" shows
    // that case matters.
    const Case refused[] = {{-1, "t", "color01"}, {5, "t", "color01"}, {0, "", "color01"},
                            {0, "t", ""},         {0, "t", "color13"}, {0, "t", "Color01"}};
    for (const Case& c : refused)
        EXPECT_FALSE(index.setPageIndex(c.page, c.title, c.colour, true)) << c.page << c.colour;
    // A refused call must leave the note untouched, so not even one id may have been stored.
    EXPECT_TRUE(StoredIds().empty());
    EXPECT_EQ(index.getPageIndexTitle(-1), "");
    EXPECT_EQ(index.getPageIndexColor(-1), "");
    EXPECT_EQ(index.getPageIndexTitle(5), "");
}

TEST_F(PageIndexManagerTest, RemovingATabTakesItsStringsAndWhenAskedItsEntry) {
    PageIndexManager index;
    ASSERT_TRUE(index.construct(&note_));
    ASSERT_TRUE(index.setPageIndex(1, "One", "color01", true));
    ASSERT_TRUE(index.setPageIndex(2, "Two", "color02", true));
    // With false, the page loses its strings but its id stays in the note's array.
    index.removePageIndex(note_.GetPage(1), false);
    EXPECT_EQ(index.getPageIndexTitle(1), "");
    EXPECT_EQ(StoredIds(), (Strings{Id(1), Id(2)}));
    // With true, the id goes too. Only this page's entry is taken out: the id of page 1 stays
    // although that page no longer has a tab.
    index.removePageIndex(note_.GetPage(2), true);
    EXPECT_EQ(index.getPageIndexColor(2), "");
    EXPECT_EQ(StoredIds(), Strings{Id(1)});
    // A page without a complete tab is left as it is.
    StoreTab(3, "Half", "");
    StoreIds({Id(1), Id(3)});
    index.loadPageIndexInfo();
    // Even with true, nothing is removed, because a title without a colour does not count as a
    // tab.
    index.removePageIndex(note_.GetPage(3), true);
    EXPECT_EQ(index.getPageIndexTitle(3), "Half");
    EXPECT_EQ(StoredIds(), (Strings{Id(1), Id(3)}));
    // A null page must be accepted and do nothing.
    index.removePageIndex(nullptr, true);
}

TEST_F(PageIndexManagerTest, ListsGiveEmptyTextsOutsideTheirPositions) {
    PageIndexManager index;
    ASSERT_TRUE(index.construct(&note_));
    ASSERT_TRUE(index.setPageIndex(0, "Only", "color09", true));
    index.loadPageIndexInfo();
    // These are positions in the lists, not page numbers. With one tab, 0 is the only valid
    // position and 1 is already past the end.
    for (int position : {-1, 1, 1000}) {
        EXPECT_EQ(index.getPageIndexTitles(position), "") << position;
        EXPECT_EQ(index.getPageIndexColors(position), "") << position;
        EXPECT_EQ(index.getPageIndexIds(position), "") << position;
    }
    EXPECT_EQ(index.getPageIndexTitles(0), "Only");
    EXPECT_EQ(index.getPageIndexIds(0), Id(0));
}

TEST_F(PageIndexManagerTest, DrawnTabsAnswerPointsOnTheirEdges) {
    PageIndexManager index;
    ASSERT_TRUE(index.construct(&note_));
    ASSERT_TRUE(index.setPageIndex(0, "A", "color01", true));
    ASSERT_TRUE(index.setPageIndex(4, "B", "color02", true));
    index.loadPageIndexInfo();
    EXPECT_FALSE(index.setPageIndexDraw(-1, {0, 0, 10, 10}));
    // Position 2 is refused although the note has a page 2, since only two tabs are listed.
    // Position 0 stands for page 0 and position 1 for page 4.
    EXPECT_FALSE(index.setPageIndexDraw(2, {0, 0, 10, 10}));
    ASSERT_TRUE(index.setPageIndexDraw(1, {100, 0, 140, 30}));
    ASSERT_TRUE(index.setPageIndexDraw(0, {50, 0, 90, 30}));
    struct Case {
        int x;
        int y;
        std::string id;
    };
    // All four edges belong to a tab. The first covers x from 50 to 90, so 90 hits and 91 misses,
    // falling in the gap before the second tab starts at 100.
    const Case cases[] = {{50, 0, Id(0)}, {90, 30, Id(0)},  {70, 15, Id(0)},
                          {91, 15, ""},   {140, 30, Id(4)}, {100, 0, Id(4)},
                          {141, 30, ""},  {120, 31, ""},    {49, 15, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(index.getIndexArea(c.x, c.y), c.id) << c.x << "," << c.y;
        const PageIndexItem* item = index.findPageIndexItem(c.x, c.y);
        // The item lookup and the id lookup must agree on every point, with a null item wherever
        // the id is empty.
        EXPECT_EQ(item ? item->getPageId() : std::string(), c.id);
    }
    EXPECT_EQ(index.findPageIndexItem(120, 10)->getTitle(), "B");
    // The point tested next lies inside the first tab's former area, so an empty answer shows that
    // the area itself is gone.
    index.clearPageIndexDraw();
    EXPECT_EQ(index.getIndexArea(70, 15), "");
}

TEST_F(PageIndexManagerTest, DestructUnbindsAndEmpties) {
    PageIndexManager index;
    ASSERT_TRUE(index.construct(&note_));
    ASSERT_TRUE(index.setPageIndex(0, "A", "color01", true));
    index.loadPageIndexInfo();
    ASSERT_TRUE(index.setPageIndexDraw(0, {0, 0, 10, 10}));
    index.destruct();
    EXPECT_EQ(index.getPageIndexCount(), 0);
    EXPECT_EQ(index.getIndexArea(5, 5), "");
    // The note is still open; the call fails because the manager is no longer bound to it.
    EXPECT_FALSE(index.setPageIndex(0, "A", "color01", true));
    // A second destruct on an already emptied manager has to be harmless.
    index.destruct();
}

TEST(PageIndexColours, TheTwelveNames) {
    const auto& names = PageIndexManager::colourNames();
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names.front(), "color01");
    EXPECT_EQ(names.back(), "color12");
    // Names must match exactly: "color1" lacks its zero, and "color00" and "color13" lie just
    // outside the range at either end.
    for (const char* bad : {"color00", "color13", "color1", "", "COLOR01"})
        EXPECT_FALSE(PageIndexManager::isColourName(bad)) << bad;
    // The library's page rows read the same twelve names as the numbers 1 to 12.
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(NoteRows::pageIndexColorFromText(names[i]), static_cast<int>(i) + 1) << names[i];
}

}  // namespace
