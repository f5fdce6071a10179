/*
 * Draws the bookmark tabs of a small note into an image and checks them in two ways: by the
 * pixels, and by the rectangles that the index manager holds afterwards for finding a tab under a
 * point. The listener set in SetUp tells the view how far a bookmark's page is from the shown one,
 * and distance 0 gives the large tab with the title. The images start out black, so a pixel the
 * view left alone is easy to tell. The later tests feed zooms, offsets and names that are out of
 * range.
 */
#include "Note/PageIndexView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "NoteDocHelper/NoteDocHelper.h"
#include "PageIndexManager/PageIndexManager.h"
#include "kavel_test/ScratchCacheFolder.h"

namespace {

using ControlCore::PageIndexItem;

// Opaque white, the colour in which the title shows up. Blended edge pixels of the letters differ
// from it and are not counted.
constexpr QRgb kWhite = 0xFFFFFFFF;

// A note of five pages with bookmarks on pages 1, 2 and 4; page 2 is the one shown.
class PageIndexViewTest : public ::testing::Test {
protected:
    // The order matters: the folder must exist before the note is constructed in it, and the pages
    // before they get bookmarks. The index is loaded after the last bookmark is set, and the count
    // of 3 is checked then.
    void SetUp() override {
        std::filesystem::create_directories(cache_.path() + "/app");
        ASSERT_TRUE(note_.construct(cache_.path() + "/app", 800, 1200));
        for (int i = 0; i < 5; ++i) ASSERT_NE(note_.AppendPage(), nullptr);
        ASSERT_TRUE(index_.construct(&note_));
        ASSERT_TRUE(index_.setPageIndex(1, "First", "color01", true));
        ASSERT_TRUE(index_.setPageIndex(2, "Ideas", "color03", true));
        ASSERT_TRUE(index_.setPageIndex(4, "Last", "color05", true));
        index_.loadPageIndexInfo();
        ASSERT_EQ(index_.getPageIndexCount(), 3);
        // With page 2 shown the three bookmarks give -1, 0 and 2. The lambda reads current_ at
        // each call, so a test can change the shown page between two draws.
        view_.SetPageIndexListener(
            [this](const std::string& id) { return note_.GetPageIndexById(id) - current_; });
    }
    void TearDown() override {
        // The index was given a pointer to the note, so it is taken down before the note closes.
        index_.destruct();
        note_.Close(true);
    }

    QImage Draw(float ratio, float panY = 0.0f, int width = 800, int height = 900) {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        view_.DrawPageIndexTabs(&index_, ratio, 10.0f, 0.0f, panY, 300.0f, &painter);
        return image;
    }
    // The rectangle recorded for the tab whose area holds the point.
    QRect Recorded(int x, int y) const {
        const PageIndexItem* item = index_.findPageIndexItem(x, y);
        if (item == nullptr) return {};
        const PageIndexItem::Rect r = item->getRect();
        // The stored right and bottom lie one past the tab, while a QRect built from two points
        // includes both. A tab from 310 to 333 thus becomes 310 to 332, which is 23 wide.
        return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    }
    static int WhitePixels(const QImage& image, const QRect& area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) n += image.pixel(x, y) == kWhite;
        return n;
    }

    kavel_test::ScratchCacheFolder cache_;
    ControlCore::CNoteDocHelper note_;
    ControlCore::PageIndexManager index_;
    CPageIndexView view_;
    int current_ = 2;
};

TEST_F(PageIndexViewTest, TabsStackDownTheRightEdgeAndTheShownPagesIsLarger) {
    struct Case {
        float ratio;
        float panY;
        // Sizes grow with the zoom, but the gap between tabs stays at 3 pixels. At zoom 1 the
        // first tab ends at 50 + 32 = 82 and the next starts at 85; at zoom 2 it ends at 100 + 64
        // = 164 and the next starts at 167. The shown tab begins further left, and all three share
        // one right edge, 333 at zoom 1.
        QRect first, shown, last;
    };
    const Case cases[] = {
        // Page edge at 1 x 300 + 10; the column starts at page y 50.
        {1.0f, 0.0f, QRect(310, 50, 23, 32), QRect(305, 85, 28, 156), QRect(310, 244, 23, 32)},
        {2.0f, 0.0f, QRect(610, 100, 46, 64), QRect(600, 167, 56, 312), QRect(610, 482, 46, 64)},
        // Panned down by 20: the column moves up with the page.
        {1.0f, 20.0f, QRect(310, 30, 23, 32), QRect(305, 65, 28, 156), QRect(310, 224, 23, 32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        const QImage image = Draw(c.ratio, c.panY);
        for (const auto& [rect, colour] :
             {std::pair{c.first, QColor(207, 73, 39)}, std::pair{c.shown, QColor(232, 185, 24)},
              std::pair{c.last, QColor(27, 124, 20)}}) {
            EXPECT_EQ(Recorded(rect.left() + 1, rect.top() + 1), rect);
            EXPECT_EQ(QColor(image.pixel(rect.topLeft())), colour);
            EXPECT_EQ(QColor(image.pixel(rect.bottomLeft())), colour);
            EXPECT_EQ(QColor(image.pixel(rect.topRight())).rgb() & 0xFFFFFF,
                      colour.rgb() & 0xFFFFFF);
            // Nothing right of the tab and nothing in the gap below it.
            EXPECT_EQ(image.pixel(rect.right() + 1, rect.top()), 0xFF000000u);
            EXPECT_EQ(image.pixel(rect.left() + 1, rect.bottom() + 1), 0xFF000000u);
        }
    }
}

TEST_F(PageIndexViewTest, TheShownPagesTitleIsWrittenOnlyAboveAZoomOfFourTenths) {
    const QRect shown(305, 85, 28, 156);
    // A lower bound and not an exact count, since the number of white pixels depends on the font
    // in use.
    EXPECT_GT(WhitePixels(Draw(1.0f), shown), 20);
    // The limit itself writes no title. The small tab above is 12 high here, so the shown one
    // starts at 20 + 12 + 3 = 35.
    const QImage small = Draw(0.4f);
    // At 0.4: edge 130, column from 20; the shown tab is 11 x 61.
    EXPECT_EQ(Recorded(129, 40), QRect(128, 35, 11, 61));
    EXPECT_EQ(WhitePixels(small, QRect(120, 20, 30, 150)), 0);
    // No page of the note shown: no large tab and no title.
    current_ = 99;
    const QImage none = Draw(1.0f);
    EXPECT_EQ(WhitePixels(none, QRect(300, 40, 40, 300)), 0);
    EXPECT_EQ(Recorded(311, 86), QRect(310, 85, 23, 32));
}

TEST_F(PageIndexViewTest, ZoomsThatAreNotUsableDrawNothing) {
    for (float ratio : {std::numeric_limits<float>::quiet_NaN(), 0.0f, -1.0f, 150.5f, 1e30f,
                        std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(ratio);
        // Clears what the previous round recorded, so that a hit at the end would have to come
        // from this draw. The point tested there lies inside the first tab at zoom 1.
        index_.clearPageIndexDraw();
        const QImage image = Draw(ratio);
        // Size and format are taken from the drawn image, because QImage finds images that differ
        // in either unequal whatever their pixels.
        QImage black(image.size(), image.format());
        black.fill(Qt::black);
        EXPECT_EQ(image, black);
        EXPECT_EQ(index_.findPageIndexItem(311, 51), nullptr);
    }
}

TEST_F(PageIndexViewTest, ANoteWithoutBookmarksDrawsNothing) {
    // The second note gets a folder of its own, apart from the one the fixture's note uses.
    std::filesystem::create_directories(cache_.path() + "/other");
    ControlCore::CNoteDocHelper other;
    ASSERT_TRUE(other.construct(cache_.path() + "/other", 800, 1200));
    ASSERT_NE(other.AppendPage(), nullptr);
    ControlCore::PageIndexManager empty;
    ASSERT_TRUE(empty.construct(&other));
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    view_.DrawPageIndexTabs(&empty, 1.0f, 10.0f, 0.0f, 0.0f, 300.0f, &painter);
    painter.end();
    QImage black(image.size(), image.format());
    black.fill(Qt::black);
    EXPECT_EQ(image, black);
    empty.destruct();
    other.Close(true);
}

TEST_F(PageIndexViewTest, FramesFarOutsideTheIntRangeClampInsteadOfWrapping) {
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    // 3e38 is close to the largest float, about 3.4e38, so a hundred times that no longer fits
    // one. Converting a float outside the range of int is undefined in C++, so the values must be
    // limited before the conversion.
    view_.DrawPageIndexTabs(&index_, 100.0f, 3e38f, -3e38f, 0.0f, 3e38f, &painter);
    // NaN compares false with every bound, so a limit made of plain comparisons can let it
    // through; hence its own call.
    view_.DrawPageIndexTabs(&index_, 1.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f,
                            300.0f, &painter);
    painter.end();
    QImage black(image.size(), image.format());
    black.fill(Qt::black);
    EXPECT_EQ(image, black);
}

// ColorOfName is static, so this test needs neither a note nor the fixture.
TEST(PageIndexViewColours, NamesOutsideTheTwelveDrawGrey) {
    struct Case {
        const char* name;
        QColor colour;
    };
    const Case cases[] = {
        {"color01", QColor(207, 73, 39)},   {"color12", QColor(154, 98, 37)},
        {"color10", QColor(17, 14, 30)},    {"color00", QColor(126, 126, 126)},
        {"color13", QColor(126, 126, 126)}, {"COLOR01", QColor(126, 126, 126)},
        {"", QColor(126, 126, 126)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPageIndexView::ColorOfName(QString::fromLatin1(c.name)), c.colour) << c.name;
}

}  // namespace
