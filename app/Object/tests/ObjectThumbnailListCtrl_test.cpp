// The thumbnail grid: the key table, the reports of presses on items, on the delete box and on
// empty space, the frame and the box drawn on the highlighted picture only, and a rebuild that
// drops the highlight.

#include "Object/ObjectThumbnailListCtrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <utility>
#include <vector>

namespace {

using List = CObjectThumbnailListCtrl;

// Left and Right move by 1, Up and Down by a row of 4, the page keys by 12. Right stops at the
// last item and Page Down is cut to it: from 18 with last 30 it gives 30. Up and Page Up stay put
// when the full step doesn't fit, as from 3 and from 11. Down near the end differs by column: with
// last 9, item 6 goes to 9 but item 7 stays. Any other key in the table gives -1.
TEST(ThumbnailKeyTarget, Table) {
    struct Case {
        int key;
        int current;
        // The index of the last item, not the count: 9 stands for ten items.
        int last;
        int expected;
    };
    const Case cases[] = {
        {Qt::Key_Left, 0, 9, 0},        {Qt::Key_Left, 5, 9, 4},
        {Qt::Key_Right, 8, 9, 9},       {Qt::Key_Right, 9, 9, 9},
        {Qt::Key_Up, 3, 9, 3},          {Qt::Key_Up, 4, 9, 0},
        {Qt::Key_Down, 5, 9, 9},        {Qt::Key_Down, 6, 9, 9},
        {Qt::Key_Down, 7, 9, 7},        {Qt::Key_Down, 2, 9, 6},
        {Qt::Key_PageUp, 11, 30, 11},   {Qt::Key_PageUp, 12, 30, 0},
        {Qt::Key_PageDown, 0, 2, 2},    {Qt::Key_PageDown, 0, 30, 12},
        {Qt::Key_PageDown, 18, 30, 30}, {Qt::Key_PageDown, 0, 12, 12},
        {Qt::Key_A, 3, 9, -1},          {Qt::Key_Return, 3, 9, -1},
    };
    for (const Case& c : cases) {
        // All rows fail on the same source line, so the trace is what tells them apart.
        SCOPED_TRACE(testing::Message() << c.key << " from " << c.current << " last " << c.last);
        EXPECT_EQ(ThumbnailKeyTarget(c.key, c.current, c.last), c.expected);
    }
}

// One flat colour, so that a picture shrunk from 140 to 78 pixels still has exactly this colour at
// its centre.
QImage Solid(QColor colour) {
    QImage image(140, 140, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Drives a real list with events sent straight to it, then looks at two results: the messages
// gathered in sent_ and the pixels of ShownPicture. Events sent this way are handled before the
// call returns, so a test can check right after a press or key.
class ThumbnailListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Wide enough for four columns of 88 pixels, 352 in all, but not for a fifth at 440.
        list_.resize(374, 264);
        list_.setItemFlags(List::kReportClicks | List::kDeleteBox);
        Fill(6);
        list_.show();
        // Connected last, so nothing the list might report while it is filled and shown gets into
        // sent_.
        connect();
    }
    void Fill(int n) {
        QList<QImage> pictures;
        // The red part tells the pictures apart: number 3 is (30, 100, 50).
        for (int i = 0; i < n; ++i) pictures.push_back(Solid(QColor(10 * i, 100, 50)));
        list_.SetImageList(pictures, 78, 78, 10, 10);
        // Qt puts off laying out a list's items. Forcing it here gives PictureRect up-to-date
        // places before a test asks for them.
        list_.doItemsLayout();
    }
    void connect() {
        QObject::connect(&list_, &List::notify,
                         [this](int message, int w) { sent_.emplace_back(message, w); });
    }
    // Takes a point in the viewport's coordinates, the same ones PictureRect gives. The events go
    // to the viewport because a Qt item view gets its mouse input there. The release lists no held
    // button, as Qt does once the button is up.
    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent press(QEvent::MouseButtonPress, at, list_.viewport()->mapToGlobal(at), button,
                          button, Qt::NoModifier);
        QApplication::sendEvent(list_.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, list_.viewport()->mapToGlobal(at),
                            button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list_.viewport(), &release);
    }
    void Key(int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&list_, &event);
    }
    QPoint Centre(int item) const { return list_.PictureRect(item).center(); }

    List list_;
    // The message number and its value, in the order they were sent.
    std::vector<std::pair<int, int>> sent_;
};

TEST_F(ThumbnailListTest, GridOfFourColumnsInPathOrder) {
    EXPECT_EQ(list_.count(), 6);
    EXPECT_EQ(list_.PictureRect(0).size(), QSize(78, 78));
    // A picture of 78 and a gap of 10 make a step of 88, across and down. Item 4 is the first one
    // of the second row.
    EXPECT_EQ(list_.PictureRect(1).left() - list_.PictureRect(0).left(), 88);
    EXPECT_EQ(list_.PictureRect(4).top() - list_.PictureRect(0).top(), 88);
    EXPECT_EQ(list_.PictureRect(4).left(), list_.PictureRect(0).left());
    // Item k shows picture k.
    EXPECT_EQ(QColor(list_.ShownPicture(3).pixel(39, 39)), QColor(30, 100, 50));
}

TEST_F(ThumbnailListTest, PressOnItemReportsAndHighlights) {
    Press(Centre(2));
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0], std::make_pair(1034, 2));
    EXPECT_EQ(list_.CurrentSelection(), 2);
    const QImage shown = list_.ShownPicture(2);
    // The frame is sampled at the left edge and in the bottom row, 77 being the last of 78. The
    // centre must keep the picture's own colour, and (66, 13) lies inside the delete box at the
    // upper right.
    EXPECT_EQ(shown.pixel(1, 39), List::kHighlightColor);
    EXPECT_EQ(shown.pixel(39, 77), List::kHighlightColor);
    EXPECT_EQ(QColor(shown.pixel(39, 39)), QColor(20, 100, 50));
    EXPECT_EQ(shown.pixel(66, 13), List::kDeleteBoxFill);
    // Other items are drawn plain.
    EXPECT_EQ(QColor(list_.ShownPicture(1).pixel(1, 39)), QColor(10, 100, 50));
}

TEST_F(ThumbnailListTest, DeleteBoxOnHighlightedItemOnly) {
    // The hot rectangle can be asked for on any item, even one that shows no box yet.
    const QPoint box = list_.DeleteBoxHotRect(1).center();
    Press(box);  // not yet selected: selects only
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0], std::make_pair(1034, 1));
    Press(box);
    ASSERT_EQ(sent_.size(), 3u);
    EXPECT_EQ(sent_[1], std::make_pair(1034, 1));
    // The low 16 bits hold the item and the high ones a 4, so item 1 gives 262145. The ordinary
    // press message comes first, then this one.
    EXPECT_EQ(sent_[2], std::make_pair(1037, 1 | (4 << 16)));
    // Outside the box on the highlighted item: no delete.
    Press(Centre(1));
    EXPECT_EQ(sent_.back(), std::make_pair(1034, 1));
}

TEST_F(ThumbnailListTest, NoBoxWithoutFlagTwoOrWhenHidden) {
    // Two ways to lose the box: the flag is taken away, or the flag stays and the button is
    // hidden.
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        sent_.clear();
        if (variant == 0) {
            list_.setItemFlags(List::kReportClicks);
        } else {
            list_.setItemFlags(List::kReportClicks | List::kDeleteBox);
            list_.setCancelButtonVisible(false);
        }
        const QPoint box = list_.DeleteBoxHotRect(3).center();
        Press(box);
        // The second press is the one that counts, since by then the item is highlighted and a box
        // would have answered. The frame has to stay although the box is gone.
        Press(box);
        EXPECT_EQ(sent_.size(), 2u);
        for (const auto& s : sent_) EXPECT_EQ(s.first, 1034);
        EXPECT_NE(list_.ShownPicture(3).pixel(66, 13), List::kDeleteBoxFill);
        EXPECT_EQ(list_.ShownPicture(3).pixel(1, 39), List::kHighlightColor);
    }
}

TEST_F(ThumbnailListTest, EmptySpaceAfterHighlightReportsNoItem) {
    // Item 5 is in the second column of the last row, so 60 pixels to its right is the place a
    // seventh item would take.
    const QPoint empty(list_.PictureRect(5).right() + 60, list_.PictureRect(5).center().y());
    Press(empty);
    EXPECT_TRUE(sent_.empty());  // nothing highlighted yet
    Press(Centre(0));
    Press(empty);
    ASSERT_EQ(sent_.size(), 2u);
    // 0xFFFF fills the low 16 bits, where an item's index would otherwise be.
    EXPECT_EQ(sent_[1], std::make_pair(1034, 0xFFFF));
    EXPECT_TRUE(list_.selectedItems().isEmpty());
    EXPECT_NE(list_.ShownPicture(0).pixel(1, 39), List::kHighlightColor);
}

TEST_F(ThumbnailListTest, RightPressAndDoubleClick) {
    Press(Centre(4), Qt::RightButton);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0], std::make_pair(1035, 4));
    // The double click is sent without the press that goes before it in real use, so the list has
    // to take the item from this event's own position.
    const QPoint at = Centre(3);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, list_.viewport()->mapToGlobal(at),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list_.viewport(), &dbl);
    EXPECT_EQ(sent_.back(), std::make_pair(1036, 3));
}

TEST_F(ThumbnailListTest, KeysMoveOnlyAfterAHighlight) {
    Key(Qt::Key_Right);
    EXPECT_TRUE(sent_.empty());
    Press(Centre(0));
    // Drops the press's own message, so the count below covers the key alone.
    sent_.clear();
    Key(Qt::Key_PageDown);  // from 0 of 6: to the last
    ASSERT_EQ(sent_.size(), 1u);
    // A move by key reports 1035, the same number as a right press. Page Down's step of 12 is cut
    // to the last item, 5, and Up then goes back a row, 5 - 4 = 1.
    EXPECT_EQ(sent_[0], std::make_pair(1035, 5));
    EXPECT_EQ(list_.currentRow(), 5);
    EXPECT_EQ(list_.CurrentSelection(), 5);
    Key(Qt::Key_Up);
    EXPECT_EQ(sent_.back(), std::make_pair(1035, 1));
    EXPECT_EQ(list_.CurrentSelection(), 1);
}

TEST_F(ThumbnailListTest, KeysOnEmptyListSendNothing) {
    // With no items there is nothing to step to, so neither key may send a message.
    Fill(0);
    Key(Qt::Key_Down);
    Key(Qt::Key_PageDown);
    EXPECT_TRUE(sent_.empty());
}

TEST_F(ThumbnailListTest, RebuildDropsHighlight) {
    Press(Centre(5));
    ASSERT_EQ(list_.CurrentSelection(), 5);
    // The highlighted index 5 no longer exists among three pictures, so the highlight has to go
    // with the old items.
    Fill(3);
    EXPECT_EQ(list_.CurrentSelection(), -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(list_.ShownPicture(i).pixel(1, 39), List::kHighlightColor);
    // Without a highlight the keys are silent again, as they are before the first press.
    Key(Qt::Key_Left);
    EXPECT_TRUE(sent_.size() == 1u);  // only the press before the rebuild
}

}  // namespace
