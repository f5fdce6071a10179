// The print preview's page grid: the tile and cell sizes of each orientation, the number of
// items and the pages read, thumbnails missing, null or empty, a second fill, the hover tint and
// the focus frame as the list paints them.

#include "Note/PrintPreviewList.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <cstdlib>
#include <set>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "kavel_test/Golden.h"
#include "orvi/CGdiPlusBitmapResource.h"
#include "tests/WindowTestSupport.h"

namespace {

constexpr QRgb kRed = 0xFFFF0000;

class PrintPreviewListTest : public testing::Test {
protected:
    void SetUp() override {
        // Page numbers and reference pictures depend on the face, so it is pinned for each test
        // and the former font is put back afterwards.
        saved_ = UiLogFont;
        kavel_app_test::PinUiFace();
    }
    void TearDown() override { UiLogFont = saved_; }

    // count pages of red thumbnails, all loaded; the indexes read are recorded.
    PrintPreviewPages Pages(int count, int orientation) {
        PrintPreviewPages pages;
        pages.pageCount = count;
        pages.thumbnailCount = count;
        pages.loadedCount = count;
        pages.orientation = orientation;
        // The function holds a pointer to the fixture, so a list that may call it must not outlive
        // the fixture. Lists local to a test meet this.
        pages.thumbnail = [this](int index) {
            read_.insert(index);
            return kavel_app_test::SolidPicture(QSize(120, 85), QColor::fromRgba(kRed));
        };
        return pages;
    }
    static QRgb Pixel(const QImage& image, QPoint at) {
        return image.convertToFormat(QImage::Format_ARGB32).pixel(at);
    }
    static int CountColour(const QImage& image, QRect area, QRgb colour) {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (argb.pixel(x, y) == colour) ++n;
        return n;
    }

    // Pixels of mostly opaque ink within 40 of the colour in each channel.
    static int CountNear(const QImage& image, QRect area, QRgb colour) {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = argb.pixel(x, y);
                // Glyph edges are blended, so an exact match would miss most of a small number.
                // With white as the colour, each channel may go down to 216.
                if (qAlpha(p) > 160 && std::abs(qRed(p) - qRed(colour)) < 40 &&
                    std::abs(qGreen(p) - qGreen(colour)) < 40 &&
                    std::abs(qBlue(p) - qBlue(colour)) < 40)
                    ++n;
            }
        return n;
    }

    QFont saved_;
    // A set tells which pages were read, not how often.
    std::set<int> read_;
};

TEST_F(PrintPreviewListTest, EachOrientationHasItsTilesCellsAndNumbers) {
    struct Case {
        int orientation;
        QSize tile;
        QSize spacing;
        QPoint content;
        QRect number;
        QRgb numberColour;
    };
    // Any orientation other than 0 counts as landscape, so -1 repeats the row for 1. Each cell is
    // 14 wider and 22 taller than its tile: 212 + 14 = 226 and 167 + 22 = 189. The number area is
    // the bottom right corner of the tile, as 176 + 36 = 212 and 151 + 16 = 167.
    const Case cases[] = {
        {1, QSize(212, 167), QSize(226, 189), QPoint(100, 70), QRect(176, 151, 36, 16), 0xFFFFFFFF},
        {-1, QSize(212, 167), QSize(226, 189), QPoint(100, 70), QRect(176, 151, 36, 16),
         0xFFFFFFFF},
        {0, QSize(153, 226), QSize(167, 248), QPoint(76, 100), QRect(117, 210, 36, 16), 0xFF010101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        CPrintPreviewList list;
        list.Init(Pages(3, c.orientation));
        EXPECT_EQ(list.IsLandscape(), c.orientation != 0);
        EXPECT_EQ(list.gridSize(), c.spacing);
        // Init sets the cell size but adds no items; those come with FillPages.
        EXPECT_EQ(list.GetItemCount(), 0);
        list.FillPages();
        ASSERT_EQ(list.GetItemCount(), 3);
        std::vector<QImage> numbers;
        for (int i = 0; i < 3; ++i) {
            const QImage* tile = list.Tile(i);
            ASSERT_NE(tile, nullptr);
            EXPECT_EQ(tile->size(), c.tile);
            // The point lies well inside the frame, so red here means that the thumbnail was
            // painted into the tile.
            EXPECT_EQ(Pixel(*tile, c.content), kRed);
            EXPECT_GT(CountNear(*tile, c.number, c.numberColour), 3);
            // The corner is copied out, so that the three numbers can be compared after the loop.
            numbers.push_back(tile->copy(c.number));
        }
        // Each page has its own number: no two corners alike.
        EXPECT_NE(numbers[0], numbers[1]);
        EXPECT_NE(numbers[1], numbers[2]);
        EXPECT_NE(numbers[0], numbers[2]);
        // An index just past the end or below 0 gives null, not a blank tile.
        EXPECT_EQ(list.Tile(3), nullptr);
        EXPECT_EQ(list.Tile(-1), nullptr);
    }
}

TEST_F(PrintPreviewListTest, ASecondFillAddsNothing) {
    CPrintPreviewList list;
    list.Init(Pages(3, 1));
    list.FillPages();
    // Forgets the reads of the first fill, so that any page read by the second one would show.
    read_.clear();
    list.FillPages();
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_TRUE(read_.empty());
}

TEST_F(PrintPreviewListTest, PagesWithoutAThumbnailKeepTheirFrameAndNumber) {
    // Page 1 is loaded, page 2 has a null picture, page 3 an empty one, page 4 is past the
    // loader's count.
    PrintPreviewPages pages;
    pages.pageCount = 4;
    pages.thumbnailCount = 4;
    // Index 3 is a page of the note but not yet loaded, so its thumbnail must not be asked for;
    // the set of reads checked below ends at 2.
    pages.loadedCount = 3;
    pages.thumbnail = [this](int index) {
        read_.insert(index);
        if (index == 0) return kavel_app_test::SolidPicture(QSize(50, 30), QColor::fromRgba(kRed));
        if (index == 1) return QImage();
        // An image made with zero width and height is null to Qt as well, so both kinds have to
        // end in the same frame without a picture.
        return QImage(0, 0, QImage::Format_ARGB32);
    };
    CPrintPreviewList list;
    list.Init(pages);
    list.FillPages();
    ASSERT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(read_, (std::set<int>{0, 1, 2}));
    // The page that was not loaded serves as the model of an empty frame. It is checked first to
    // be opaque and not red, and then the tiles of the null and the empty picture are compared
    // with it.
    const QImage blank = *list.Tile(3);
    EXPECT_NE(Pixel(blank, QPoint(100, 70)), kRed);
    EXPECT_EQ(qAlpha(Pixel(blank, QPoint(100, 70))), 255);
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Pixel(*list.Tile(i), QPoint(100, 70)), Pixel(blank, QPoint(100, 70)));
        EXPECT_GT(CountNear(*list.Tile(i), QRect(176, 151, 36, 16), 0xFFFFFFFF), 3);
    }
}

TEST_F(PrintPreviewListTest, ItemsFollowTheShorterOfPagesAndThumbnails) {
    struct Case {
        int pages;
        int thumbnails;
        int items;
    };
    // The number of items is the smaller of the two counts, and a negative one gives none: 5 pages
    // with 3 thumbnails make 3 items, -2 pages with 4 make 0.
    const Case cases[] = {{0, 0, 0}, {0, 5, 0}, {1, 1, 1}, {5, 3, 3}, {3, 5, 3}, {-2, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pages << " pages, " << c.thumbnails);
        read_.clear();
        PrintPreviewPages pages = Pages(c.pages, 1);
        // Pages sets all the counts alike, so the two for thumbnails are replaced here to make
        // them differ from the page count.
        pages.thumbnailCount = c.thumbnails;
        pages.loadedCount = c.thumbnails;
        CPrintPreviewList list;
        list.Init(pages);
        list.FillPages();
        // Loaded means that the fill has been done, not that there are items; it holds for the
        // empty cases too.
        EXPECT_TRUE(list.PagesLoaded());
        EXPECT_EQ(list.GetItemCount(), c.items);
        // Thumbnails beyond the last item must not be read, so with 0 items any read at all fails.
        for (int index : read_) EXPECT_LT(index, c.items);
    }
    // Without a note the list stays empty.
    CPrintPreviewList none;
    none.Init(PrintPreviewPages{});
    none.FillPages();
    EXPECT_TRUE(none.PagesLoaded());
    EXPECT_EQ(none.GetItemCount(), 0);
}

TEST_F(PrintPreviewListTest, FiveHundredPagesBuildFiveHundredItems) {
    CPrintPreviewList list;
    list.Init(Pages(500, 0));
    list.FillPages();
    EXPECT_EQ(list.GetItemCount(), 500);
    // The set holds distinct indexes, so 500 of them mean that no page was skipped.
    EXPECT_EQ(read_.size(), 500u);
}

TEST_F(PrintPreviewListTest, TilesMatchTheirReferencePictures) {
    // A thumbnail with a diagonal split, so that its scaling into the frame shows.
    QImage thumbnail(120, 80, QImage::Format_ARGB32_Premultiplied);
    thumbnail.fill(QColor(40, 110, 190));
    {
        QPainter p(&thumbnail);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 170, 40));
        // The triangle fills the upper left half, so a mirrored, turned or wrongly scaled
        // thumbnail moves the edge between the two colours.
        p.drawPolygon(QPolygon({QPoint(0, 0), QPoint(120, 0), QPoint(0, 80)}));
    }
    for (const int orientation : {1, 0}) {
        PrintPreviewPages pages = Pages(12, orientation);
        // With 11 of 12 pages loaded, index 11 is drawn without a thumbnail, which gives the
        // reference for a blank page.
        pages.loadedCount = 11;
        // Replaces the recording function. The captured picture is declared outside the loop and
        // so outlives each list that reads it.
        pages.thumbnail = [&thumbnail](int) { return thumbnail; };
        CPrintPreviewList list;
        list.Init(pages);
        list.FillPages();
        // Page 1, a two-digit page, and the last one, which is not loaded yet.
        for (const int item : {0, 9, 11}) {
            const QImage* tile = list.Tile(item);
            ASSERT_NE(tile, nullptr);
            // The comparison gets raw bytes and a row stride, so the pixel format has to be known
            // before they are handed over.
            ASSERT_EQ(tile->format(), QImage::Format_ARGB32_Premultiplied);
            // The name carries the page number, one more than the index: item 9 in landscape is
            // print_preview_landscape_10.
            const std::string name = std::string("print_preview_") +
                                     (orientation != 0 ? "landscape_" : "portrait_") +
                                     std::to_string(item + 1);
            kavel_test::ExpectGolden(
                kavel_test::kGoldenDir, "kavel_app_note_widgets", name,
                kavel_test::PictureOf(tile->constBits(), tile->width(), tile->height(),
                                      static_cast<int>(tile->bytesPerLine())));
        }
    }
}

// Adds a list shown on screen, for tests of what hover and focus paint over the tiles. The list is
// destroyed before the members of the base class, so the set its thumbnail function writes to is
// still there while the list exists.
class ShownListTest : public PrintPreviewListTest {
protected:
    void Show(int orientation) {
        // Three landscape cells of 226 take 678 of the 720 columns, which leaves bare space at the
        // right and below.
        list_.resize(720, 420);
        list_.Init(Pages(3, orientation));
        list_.FillPages();
        list_.show();
        // A failed assertion returns from Show alone; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list_));
    }
    // The rectangle is in viewport coordinates, the same ones the painted picture and the mouse
    // events use.
    QRect ItemRect(int item) const { return list_.visualRect(list_.model()->index(item, 0)); }
    // The viewport as painted now.
    QImage Painted() { return list_.viewport()->grab().toImage(); }
    // Whether the item shows its tile untouched at the tile's point.
    bool ShowsPlainTile(const QImage& painted, int item, QPoint at) const {
        // Widget coordinates index the grabbed picture directly, so this relies on one picture
        // pixel for each unit, a device pixel ratio of 1.
        return Pixel(painted, ItemRect(item).topLeft() + at) == Pixel(*list_.Tile(item), at);
    }
    void MoveTo(QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), list_.viewport()->mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // Item views take their mouse events through the viewport, so the move is sent there and
        // not to the list itself.
        QApplication::sendEvent(list_.viewport(), &move);
    }

    CPrintPreviewList list_;
};

TEST_F(ShownListTest, HoverTintsOnlyTheItemUnderThePointer) {
    Show(1);
    const QPoint content(100, 70);
    MoveTo(ItemRect(1).topLeft() + content);
    EXPECT_EQ(list_.HotItem(), 1);
    QImage painted = Painted();
    EXPECT_TRUE(ShowsPlainTile(painted, 0, content));
    EXPECT_FALSE(ShowsPlainTile(painted, 1, content));
    EXPECT_TRUE(ShowsPlainTile(painted, 2, content));
    // Off every item: the tint goes.
    MoveTo(QPoint(715, 415));
    EXPECT_EQ(list_.HotItem(), -1);
    painted = Painted();
    // The tile that was tinted has to match again too, so the tint is laid on while painting and
    // not stored in the tile.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(ShowsPlainTile(painted, i, content)) << i;
}

TEST_F(ShownListTest, TheBlueFrameMarksASelectedItemOnlyWithTheFocus) {
    Show(0);
    list_.SetSelected(1, true);
    list_.clearFocus();
    // A point on the frame's line: the left edge of the frame rectangle.
    const QPoint onFrame = list_.FrameRect(QPoint(0, 0)).topLeft() + QPoint(0, 40);
    QImage painted = Painted();
    // Item 1 is selected but the list has no focus, so its tile must look the same as an
    // unselected one.
    EXPECT_TRUE(ShowsPlainTile(painted, 1, onFrame));
    list_.activateWindow();
    list_.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list_.hasFocus(); }));
    painted = Painted();
    EXPECT_EQ(Pixel(painted, ItemRect(1).topLeft() + onFrame), CPrintPreviewList::kFrameColour);
    // The focus reaches the whole list, yet the items that are not selected stay without a frame.
    EXPECT_TRUE(ShowsPlainTile(painted, 0, onFrame));
    EXPECT_TRUE(ShowsPlainTile(painted, 2, onFrame));
}

}  // namespace
