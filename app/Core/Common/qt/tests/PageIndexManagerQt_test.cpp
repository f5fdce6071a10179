/*
 * Builds a note of three pages, marks two of them through the Qt functions and checks that titles,
 * colours and ids come back as lists in which one position means the same entry.
 */
#include "PageIndexManagerQt/PageIndexManagerQt.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "NoteDocHelper/NoteDocHelper.h"
#include "kavel_test/ScratchCacheFolder.h"

namespace {

using namespace ControlCore;

TEST(PageIndexManagerQt, TheViewListsAreParallelQStringLists) {
    kavel_test::ScratchCacheFolder cache;
    std::filesystem::create_directories(cache.path() + "/app");
    CNoteDocHelper note;
    ASSERT_TRUE(note.construct(cache.path() + "/app", 800, 1200));
    for (int i = 0; i < 3; ++i) ASSERT_NE(note.AppendPage(), nullptr);
    PageIndexManager index;
    ASSERT_TRUE(index.construct(&note));
    // The last page is marked first on purpose: the lists below must follow page order, with
    // "Start" of page 0 ahead.
    ASSERT_TRUE(PageIndexQt::setPageIndex(index, 2, QStringLiteral("\u65e5\u8a18"),
                                          QStringLiteral("color08"), true));
    ASSERT_TRUE(PageIndexQt::setPageIndex(index, 0, QStringLiteral("Start"),
                                          QStringLiteral("color01"), true));
    // A new entry without a colour is refused and leaves nothing behind, as the lists still hold
    // two entries.
    EXPECT_FALSE(PageIndexQt::setPageIndex(index, 1, QStringLiteral("x"), QString(), true));
    index.loadPageIndexInfo();
    QStringList titles, colours, ids;
    EXPECT_TRUE(PageIndexQt::getPageIndexTitles(index, titles));
    EXPECT_TRUE(PageIndexQt::getPageIndexColors(index, colours));
    EXPECT_TRUE(PageIndexQt::getPageIndexIds(index, ids));
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Start"), QStringLiteral("\u65e5\u8a18")}));
    EXPECT_EQ(colours, (QStringList{QStringLiteral("color01"), QStringLiteral("color08")}));
    ASSERT_EQ(ids.size(), 2);
    // Position 1 in the lists is the entry of page 2, since page 1 has none.
    EXPECT_EQ(ids[1], QString::fromStdString(note.GetPageIdByIndex(2)));
    EXPECT_EQ(PageIndexQt::getPageIndexTitle(index, 2), QStringLiteral("\u65e5\u8a18"));
    EXPECT_EQ(PageIndexQt::getPageIndexColor(index, 0), QStringLiteral("color01"));
    // The 1 is a list position, not a page. The area includes its edge: x = 20 hits and x = 21
    // misses.
    ASSERT_TRUE(index.setPageIndexDraw(1, {0, 0, 20, 20}));
    EXPECT_EQ(PageIndexQt::getIndexArea(index, 20, 20), ids[1]);
    EXPECT_TRUE(PageIndexQt::getIndexArea(index, 21, 20).isEmpty());
    note.Close(true);
}

}  // namespace
