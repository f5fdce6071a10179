/*
 * Drives a picture button through real Qt events and through its public state fields, then judges
 * it by the command signals it sends and the pixels it paints. The fixture gives the button four
 * plain pictures of different colours, so one pixel tells which picture was drawn. Some tests
 * reach a state with the mouse, the keyboard or focus; others write the fields directly to cover
 * combinations quickly. Both ways meet in the same painting code.
 */
#include "ToolBar/MyMenuButton.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "WindowTestSupport.h"

namespace {

using kavel_app_test::Painted;
using kavel_app_test::SendDrag;
using kavel_app_test::SendLeave;
using kavel_app_test::SendMouse;
using kavel_app_test::SolidPicture;

class MyMenuButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(200, 60);
        button = new CMyMenuButton;
        ASSERT_TRUE(button->Create(QString(), 0, QRect(10, 2, 40, 27), &host, 32994, 7));
        // The pictures are passed by address; as fixture members they live as long as the test
        // does.
        button->SetImages(&normal, &pressed, &hover, &disabled);
        host.show();
    }

    // The colour the button shows now.
    QRgb Shown() { return Painted(button).pixel(20, 13); }

    QWidget host;
    CMyMenuButton* button = nullptr;
    const QImage normal = SolidPicture(QSize(40, 27), QColor(10, 20, 30));
    const QImage pressed = SolidPicture(QSize(40, 27), QColor(200, 0, 0));
    const QImage hover = SolidPicture(QSize(40, 27), QColor(0, 200, 0));
    const QImage disabled = SolidPicture(QSize(40, 27), QColor(0, 0, 200));
};

TEST_F(MyMenuButtonTest, CreateKeepsTheIdsAndTheSize) {
    EXPECT_EQ(button->GetCtrlId(), 32994);
    EXPECT_EQ(button->GetData(), 7);
    EXPECT_EQ(button->m_nWidth, 40);
    EXPECT_EQ(button->m_nHeight, 27);
    EXPECT_EQ(button->geometry(), QRect(10, 2, 40, 27));
    EXPECT_TRUE(button->isVisible());
    // Without a parent window Create reports failure by its return value.
    CMyMenuButton orphan;
    EXPECT_FALSE(orphan.Create(QString(), 0, QRect(0, 0, 5, 5), nullptr, 1));
}

TEST_F(MyMenuButtonTest, OnlyAPressReleasedInsideSendsTheCommand) {
    QSignalSpy commands(button, &CPictureButton::commandIssued);
    SendMouse(button, QEvent::MouseButtonPress, QPoint(5, 5));
    // A press is stored as 2 and cleared to 0, not as 1; the tests below that set the field by
    // hand use the same value.
    EXPECT_EQ(button->m_nPressed, 2);
    EXPECT_EQ(Shown(), pressed.pixel(0, 0));
    EXPECT_FALSE(button->hasFocus());  // a press takes no focus
    SendMouse(button, QEvent::MouseButtonRelease, QPoint(5, 5));
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0][0].toInt(), 32994);
    EXPECT_EQ(button->m_nPressed, 0);

    // Released outside: nothing, and the press look goes as soon as the pointer leaves.
    SendMouse(button, QEvent::MouseButtonPress, QPoint(5, 5));
    // The button is 40 wide, so x = 60 lies outside it while the mouse button is still held.
    SendDrag(button, QPoint(60, 5));
    EXPECT_EQ(button->m_nPressed, 0);
    EXPECT_EQ(button->DrawState(), CPictureButton::kNormal);
    SendMouse(button, QEvent::MouseButtonRelease, QPoint(60, 5));
    EXPECT_EQ(commands.size(), 1);
    // Other buttons do nothing.
    SendMouse(button, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton);
    SendMouse(button, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::RightButton);
    EXPECT_EQ(commands.size(), 1);
    EXPECT_EQ(button->m_nPressed, 0);
}

TEST_F(MyMenuButtonTest, HoverFollowsARestingPointerAndEndsWithLeave) {
    SendMouse(button, QEvent::MouseMove, QPoint(5, 5));
    EXPECT_EQ(button->m_bHover, 0);  // not before the pointer rests
    // Hover arrives after a delay, so this polls for up to two seconds instead of expecting it at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->m_bHover == 1; }, 2000));
    EXPECT_EQ(Shown(), hover.pixel(0, 0));
    SendLeave(button);
    EXPECT_EQ(button->m_bHover, 0);
    EXPECT_EQ(Shown(), normal.pixel(0, 0));

    // A disabled button never asks for hover.
    button->setEnabled(false);
    SendMouse(button, QEvent::MouseMove, QPoint(5, 5));
    // Waits four times the hover delay, so a hover that was wrongly requested would have shown up
    // by now.
    QTest::qWait(4 * CPictureButton::kHoverDelayMs);
    EXPECT_EQ(button->m_bHover, 0);
}

TEST_F(MyMenuButtonTest, EachStateShowsItsPicture) {
    const QImage* none = nullptr;
    // The rows fix the order of precedence: checked comes before disabled, and pressed before
    // hover. If the hover or disabled picture is not set, the normal one is shown; the third row
    // has hovered = 1 without a hover picture and expects normal.
    struct {
        bool enabled;
        int checked;
        int pressed;
        int hovered;
        bool withHover;
        bool withDisabled;
        const QImage* expected;
    } cases[] = {
        {true, 0, 0, 0, true, true, &normal},    {true, 0, 0, 1, true, true, &hover},
        {true, 0, 0, 1, false, true, &normal},   {true, 0, 2, 1, true, true, &pressed},
        {false, 0, 0, 0, true, true, &disabled}, {false, 0, 0, 0, true, false, &normal},
        {false, 1, 0, 0, true, true, &pressed},  // checked beats disabled
        {true, 1, 0, 0, true, true, &pressed},
    };
    for (const auto& c : cases) {
        // Each row needs a new button, because a null passed to SetImages keeps the picture
        // already in that slot. On a reused button, a row without a hover picture would still find
        // the one from an earlier row.
        CMyMenuButton b;
        ASSERT_TRUE(b.Create(QString(), 0, QRect(0, 30, 40, 27), &host, 1));
        b.SetImages(&normal, &pressed, c.withHover ? &hover : none,
                    c.withDisabled ? &disabled : none);
        b.setEnabled(c.enabled);
        b.m_bChecked = c.checked;
        b.m_nPressed = c.pressed;
        b.m_bHover = c.hovered;
        EXPECT_EQ(Painted(&b).pixel(3, 3), c.expected->pixel(0, 0))
            << c.enabled << c.checked << c.pressed << c.hovered;
    }
}

TEST_F(MyMenuButtonTest, NullKeepsASlotAndAnEmptySlotPaintsNothing) {
    const QImage other = SolidPicture(QSize(40, 27), QColor(90, 90, 90));
    button->SetImages(nullptr, nullptr, nullptr, nullptr);
    // Four nulls change nothing, so the picture from SetUp is still shown.
    EXPECT_EQ(Shown(), normal.pixel(0, 0));
    button->SetImages(&other, nullptr, nullptr, nullptr);
    button->m_bHover = 1;
    EXPECT_EQ(Shown(), hover.pixel(0, 0));  // the hover picture stayed
    button->m_bHover = 0;
    EXPECT_EQ(Shown(), other.pixel(0, 0));

    CMyMenuButton bare;
    ASSERT_TRUE(bare.Create(QString(), 0, QRect(0, 30, 40, 27), &host, 1));
    // With no picture at all even the background is left out, so the pixel stays fully
    // transparent.
    EXPECT_EQ(qAlpha(Painted(&bare).pixel(3, 3)), 0);
}

TEST_F(MyMenuButtonTest, TheNormalPictureLiesOnTheBackgroundAndOthersAreStretched) {
    QImage seeThrough(QSize(20, 10), QImage::Format_ARGB32_Premultiplied);
    seeThrough.fill(Qt::transparent);
    CMyMenuButton b;
    ASSERT_TRUE(b.Create(QString(), 0, QRect(0, 30, 40, 27), &host, 1));
    b.SetImages(&seeThrough, &pressed, &seeThrough, nullptr);
    // The 20 x 10 picture is transparent, so the button's background colour shows through. The
    // pixel (39, 26) is the far corner of the 40 x 27 button. The value reads as alpha, red,
    // green, blue, and is the colour before m_clrBack is set.
    EXPECT_EQ(Painted(&b).pixel(39, 26), 0xFFE4F3FAu);  // stretched over the background
    b.m_clrBack = 0xFF102030;
    EXPECT_EQ(Painted(&b).pixel(0, 0), 0xFF102030u);
    b.m_bHover = 1;
    // The same transparent picture in the hover slot leaves alpha 0, which shows that the
    // background is filled in the normal state and not under hover.
    EXPECT_EQ(qAlpha(Painted(&b).pixel(0, 0)), 0);  // no fill outside state 0
    b.m_bHover = 0;
    b.m_nPressed = 2;
    EXPECT_EQ(Painted(&b).pixel(39, 26), pressed.pixel(0, 0));
}

TEST_F(MyMenuButtonTest, ReturnSendsTheCommandAndFocusMeansHover) {
    QSignalSpy commands(button, &CPictureButton::commandIssued);
    host.activateWindow();
    // Qt gives a widget keyboard focus once its window is active, so the wait must come before
    // setFocus().
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    button->setFocus();
    // Focus turns hover on at once, without the delay a resting pointer needs.
    EXPECT_EQ(button->m_bHover, 1);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(commands.size(), 1);
    QTest::keyClick(button, Qt::Key_A);
    // The count stays at 1, so the letter key sent no command.
    EXPECT_EQ(commands.size(), 1);
    button->clearFocus();
    EXPECT_EQ(button->m_bHover, 0);
}

}  // namespace
