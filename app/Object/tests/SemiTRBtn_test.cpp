/*
 * Checks the picture button by itself: its size and transparency, and the messages it posts to its
 * owner for clicks and drags. Mouse events go to the button in its own coordinates, and a
 * MessageSink as owner gathers what arrives. The button is 32 x 32, and the drag and click limits
 * in the tests follow from that size.
 */
#include "Common/SemiTRBtn.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QTest>
#include <memory>

#include "WebCamTestRig.h"

namespace {

using webcam_test::Deliver;
using webcam_test::MessageSink;

class SemiTRBtnTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner_ = std::make_unique<MessageSink>();
        owner_->resize(200, 200);
        button_ = new CSemiTRBtn(owner_.get());
        // The zoom-in pictures: 32 x 32.
        ASSERT_TRUE(button_->SetImages(3603, 3604, 3605));
        // The 1 x 1 size is a placeholder. Only the position counts, and the size comes from the
        // pictures loaded just before.
        button_->Create(QRect(40, 50, 1, 1));
        button_->show();
    }
    // Delivers what is still waiting, then counts all messages with this id since the test began.
    // The list isn't cleared, so the numbers add up: a repeated 3 means nothing new came. Each
    // match must also name this button as its sender.
    int Posted(int id) {
        Deliver(owner_.get());
        int n = 0;
        for (const auto& m : owner_->messages)
            if (m.id == id) {
                EXPECT_EQ(m.wParam, reinterpret_cast<intptr_t>(button_));
                ++n;
            }
        return n;
    }
    std::unique_ptr<MessageSink> owner_;
    CSemiTRBtn* button_ = nullptr;
};

TEST_F(SemiTRBtnTest, TakesTheSizeOfItsNormalPictureAtItsPosition) {
    EXPECT_EQ(button_->geometry(), QRect(40, 50, 32, 32));
    EXPECT_TRUE(button_->isWindow());
    EXPECT_TRUE(button_->testAttribute(Qt::WA_TranslucentBackground));
    CSemiTRBtn empty(owner_.get());
    EXPECT_FALSE(empty.SetImages(0, 0, 0));
    // One picture that can't be loaded makes the whole call fail, even with the other two present.
    EXPECT_FALSE(empty.SetImages(3603, 3604, 999999));
}

TEST_F(SemiTRBtnTest, ShowsThePicturesAlphaAroundItsShape) {
    const QImage shown = button_->grab().toImage();
    // The pill's corner is transparent, its middle opaque enough to see.
    EXPECT_LT(qAlpha(shown.pixel(0, 0)), 10);
    EXPECT_GT(qAlpha(shown.pixel(16, 8)), 100);
}

TEST_F(SemiTRBtnTest, ADragBelowItsEdgePostsAtEveryMove) {
    // The button isn't released in this test, so all the moves below belong to one drag.
    QTest::mousePress(button_, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(button_->DrawnState(), 2);
    QTest::mouseMove(button_, QPoint(10, 20));  // inside
    EXPECT_EQ(Posted(CSemiTRBtn::UM_SEMI_DRAG_BELOW), 0);
    QTest::mouseMove(button_, QPoint(10, 32));  // on the edge: not below
    EXPECT_EQ(Posted(CSemiTRBtn::UM_SEMI_DRAG_BELOW), 0);
    // The height is 32, so y 33 is the first point below. The moves to 33, 40 and 300 post one
    // message each, which makes three.
    QTest::mouseMove(button_, QPoint(10, 33));
    QTest::mouseMove(button_, QPoint(12, 40));
    QTest::mouseMove(button_, QPoint(12, 300));
    EXPECT_EQ(Posted(CSemiTRBtn::UM_SEMI_DRAG_BELOW), 3);
    // Beside the button: neither end.
    QTest::mouseMove(button_, QPoint(0, 60));
    // Both side edges count as beside: x 0 and x 32 post nothing at y 60, while x 10 and 12 did
    // post lower and higher up.
    QTest::mouseMove(button_, QPoint(32, 60));
    QTest::mouseMove(button_, QPoint(-5, 60));
    EXPECT_EQ(Posted(CSemiTRBtn::UM_SEMI_DRAG_BELOW), 3);
    EXPECT_EQ(Posted(CSemiTRBtn::UM_SEMI_DRAG_ABOVE), 0);
}

TEST_F(SemiTRBtnTest, ADragAbovePostsOnlyBeyondItsHeight) {
    QTest::mousePress(button_, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The upward limit lies a full button height away: -1 to -32 post nothing and -33 is the first
    // to post. Downward, the message starts right past the edge.
    for (const int y : {-1, -20, -32}) QTest::mouseMove(button_, QPoint(10, y));
    EXPECT_EQ(Posted(CSemiTRBtn::UM_SEMI_DRAG_ABOVE), 0);
    QTest::mouseMove(button_, QPoint(10, -33));
    QTest::mouseMove(button_, QPoint(20, -100));
    EXPECT_EQ(Posted(CSemiTRBtn::UM_SEMI_DRAG_ABOVE), 2);
    EXPECT_EQ(Posted(CSemiTRBtn::UM_SEMI_DRAG_BELOW), 0);
}

TEST_F(SemiTRBtnTest, MovesWithoutAPressPostNothing) {
    for (const int y : {-100, 100}) QTest::mouseMove(button_, QPoint(10, y));
    EXPECT_EQ(Posted(CSemiTRBtn::UM_SEMI_DRAG_ABOVE), 0);
    EXPECT_EQ(Posted(CSemiTRBtn::UM_SEMI_DRAG_BELOW), 0);
}

TEST_F(SemiTRBtnTest, AReleaseInsideClicksAndOutsideDoesNot) {
    QTest::mousePress(button_, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // Let go at y 40, outside the button. There is no click, but the pressed state must still be
    // cleared.
    QTest::mouseRelease(button_, Qt::LeftButton, Qt::NoModifier, QPoint(10, 40));
    EXPECT_EQ(Posted(CSemiTRBtn::UM_SEMI_CLICK), 0);
    EXPECT_FALSE(button_->IsPressed());
    QTest::mousePress(button_, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The last pixel inside a 32 x 32 button, so the release still clicks.
    QTest::mouseRelease(button_, Qt::LeftButton, Qt::NoModifier, QPoint(31, 31));
    EXPECT_EQ(Posted(CSemiTRBtn::UM_SEMI_CLICK), 1);
    // A release without a press on the button is no click.
    QTest::mouseRelease(button_, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(Posted(CSemiTRBtn::UM_SEMI_CLICK), 1);
}

TEST_F(SemiTRBtnTest, AHiddenButtonPostsNoClick) {
    QTest::mousePress(button_, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // Hidden between press and release: the release lies inside the button, yet it must not click
    // any more.
    button_->hide();
    QTest::mouseRelease(button_, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(Posted(CSemiTRBtn::UM_SEMI_CLICK), 0);
}

}  // namespace
