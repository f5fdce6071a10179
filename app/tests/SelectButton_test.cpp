/*
 * Drives the picture button with sent mouse and key events and reads the result from its state
 * fields, its command signal and pixels of the painted face. SetImages() takes the pictures in the
 * order normal, pressed, hover, disabled and overlay; solid colours tell which one was drawn. A
 * button must be created with its parent before pictures or events reach it.
 */
#include "Common/SelectButton.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "WindowTestSupport.h"

namespace {

using kavel_app_test::Painted;
using kavel_app_test::SendClick;
using kavel_app_test::SendMouse;

// Solid pictures of the program: normal, hover and pressed backgrounds, and a grey divider.
constexpr unsigned kBlueNormal = 1834, kBlueHover = 1833, kBluePressed = 1835, kGreyImage = 1849;
// The colours of those pictures as painted; they differ, so one pixel is enough to tell the states
// apart.
constexpr QRgb kNormalRgb = 0xFFE4F3FA, kHoverRgb = 0xFFE7F3FC, kPressedRgb = 0xFFD1E6F9,
               kGreyRgb = 0xFFB1BCC4;
// No picture of the program has this id.
constexpr unsigned kMissing = 4242424;

// Holds the parent window of the buttons, shown before any is made, so that they can be painted
// and receive events.
class SelectButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        kavel_app_test::PinUiFace();
        host.resize(200, 100);
        host.show();
    }

    // The default rectangle makes a button of 40 by 30, so (20, 15) is its middle and an x of 80
    // is outside.
    CSelectButton* Make(int id, QRect rect = QRect(10, 10, 40, 30)) {
        auto* b = new CSelectButton;
        EXPECT_TRUE(b->Create(QString(), 0, rect, &host, id, 3));
        return b;
    }

    QWidget host;
};

TEST_F(SelectButtonTest, ZeroKeepsASlotAndEveryOtherIdReplacesIt) {
    CSelectButton* b = Make(100);
    EXPECT_EQ(b->SetImages(kBlueNormal, kBluePressed, kBlueHover, 0, 0), 1);
    const QImage* hover = b->Picture(CSelectButton::kSlotHover);
    ASSERT_NE(hover, nullptr);
    EXPECT_FALSE(b->HasPicture(CSelectButton::kSlotDisabled));
    b->SetImages(0, 0, 0, 0, 0);
    // The same pointer shows that the picture was kept, not loaded again.
    EXPECT_EQ(b->Picture(CSelectButton::kSlotHover), hover);
    b->SetImages(kGreyImage, 0, 0, kGreyImage, 0);
    EXPECT_EQ(b->Picture(CSelectButton::kSlotHover), hover);
    EXPECT_EQ(b->Picture(CSelectButton::kSlotNormal)->pixel(0, 0), kGreyRgb);
    // A picture that cannot be loaded keeps its slot and draws nothing.
    b->SetImages(0, 0, kMissing, 0, 0);
    EXPECT_TRUE(b->HasPicture(CSelectButton::kSlotHover));
    EXPECT_EQ(b->Picture(CSelectButton::kSlotHover), nullptr);
}

TEST_F(SelectButtonTest, EachStateShowsItsPicture) {
    // The order of choice: checked or pressed wins, then disabled, then hover, and the normal
    // picture stands in where the hover or disabled one is not set.
    struct {
        bool enabled;
        int checked, pressed, hovered;
        unsigned hover, disabled;
        QRgb expected;
    } cases[] = {
        {true, 0, 0, 0, kBlueHover, kGreyImage, kNormalRgb},
        {true, 0, 0, 1, kBlueHover, kGreyImage, kHoverRgb},
        {true, 0, 0, 1, 0, kGreyImage, kNormalRgb},
        {true, 0, 2, 1, kBlueHover, kGreyImage, kPressedRgb},
        {false, 0, 0, 0, kBlueHover, kGreyImage, kGreyRgb},
        {false, 0, 0, 0, kBlueHover, 0, kNormalRgb},
        {false, 1, 0, 0, kBlueHover, kGreyImage, kPressedRgb},  // checked, even disabled
    };
    for (const auto& c : cases) {
        // A new button for each row, because an id of 0 keeps the picture already in a slot: a
        // reused button would still have the hover picture in the row that wants none.
        CSelectButton* b = Make(100);
        b->SetImages(kBlueNormal, kBluePressed, c.hover, c.disabled, 0);
        b->setEnabled(c.enabled);
        b->SetCheck(c.checked);
        b->m_nPressed = c.pressed;
        b->m_bHover = c.hovered;
        EXPECT_EQ(Painted(b).pixel(20, 15), c.expected)
            << c.enabled << c.checked << c.pressed << c.hovered;
        delete b;
    }
}

TEST_F(SelectButtonTest, BackgroundOverlayAndCaptionLieUnderAndOverThePicture) {
    CSelectButton* b = Make(100, QRect(0, 0, 60, 30));
    // No picture object at all: nothing is painted.
    EXPECT_EQ(qAlpha(Painted(b).pixel(5, 5)), 0);
    // A picture that cannot be loaded: the background, the overlay and the caption still are.
    b->SetImages(kMissing, 0, 0, 0, 3865);
    b->m_clrBack = 0xFF204060;
    const QImage face = Painted(b);
    EXPECT_EQ(face.pixel(1, 1), 0xFF204060u);
    // The 11 x 11 overlay is centred at its own size: (25, 10) to (35, 20).
    EXPECT_EQ(face.pixel(25, 10), kNormalRgb);
    EXPECT_EQ(face.pixel(35, 20), kNormalRgb);
    // The margins are uneven: (60 - 11) / 2 is 24.5 and the overlay starts at 25, leaving 25
    // pixels at the left and 24 at the right.
    EXPECT_EQ(face.pixel(24, 10), 0xFF204060u);
    EXPECT_EQ(face.pixel(36, 20), 0xFF204060u);

    b->SetText(QStringLiteral("WWWW"));
    const QImage captioned = Painted(b);
    int dark = 0;
    // The background has red 0x20 and green 0x40, both above the limit of 16, and the overlay is
    // light, so neither adds to the count.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            if (qRed(captioned.pixel(x, y)) < 16 && qGreen(captioned.pixel(x, y)) < 16) ++dark;
    EXPECT_GT(dark, 20);  // the caption is drawn in near black
}

// These two ids handle the press themselves, through m_nPressed, and leave the standard button
// state alone.
TEST_F(SelectButtonTest, TheToolbarsOwnButtonsSendTheirCommandOnlyWhenReleasedInside) {
    for (int id : {CSelectButton::kMoreButtonId, CSelectButton::kNewArrowId}) {
        CSelectButton* b = Make(id, QRect(10, 10, 19, 19));
        b->SetImages(kBlueNormal, kBluePressed, kBlueHover, 0, 0);
        QSignalSpy commands(b, &CPictureButton::commandIssued);
        SendMouse(b, QEvent::MouseButtonPress, QPoint(5, 5));
        EXPECT_EQ(b->m_nPressed, 2);
        EXPECT_FALSE(b->isDown());  // no standard press
        SendMouse(b, QEvent::MouseButtonRelease, QPoint(5, 5));
        ASSERT_EQ(commands.size(), 1);
        EXPECT_EQ(commands[0][0].toInt(), id);
        SendMouse(b, QEvent::MouseButtonPress, QPoint(5, 5));
        // The button is 19 wide, so x = 40 is outside: the press ends without a command and the
        // count stays at one.
        SendMouse(b, QEvent::MouseButtonRelease, QPoint(40, 5));
        EXPECT_EQ(commands.size(), 1);
        EXPECT_EQ(b->focusPolicy(), Qt::TabFocus);
        delete b;
    }
}

TEST_F(SelectButtonTest, OtherButtonsClickTheStandardWayAndReportEveryMove) {
    CSelectButton* b = Make(555);
    b->SetImages(kBlueNormal, kBluePressed, 0, 0, 0);
    QSignalSpy commands(b, &CPictureButton::commandIssued);
    QSignalSpy moves(b, &CSelectButton::mouseMoved);
    SendClick(b, QPoint(5, 5));
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0][0].toInt(), 555);
    SendMouse(b, QEvent::MouseButtonPress, QPoint(5, 5));
    // Outside the 40 pixel width, so the standard click does not happen either.
    SendMouse(b, QEvent::MouseButtonRelease, QPoint(80, 5));
    EXPECT_EQ(commands.size(), 1);

    SendMouse(b, QEvent::MouseMove, QPoint(17, 4), Qt::NoButton, Qt::ControlModifier);
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves[0][0].toInt(), 8);  // Ctrl
    EXPECT_EQ(moves[0][1].toInt(), 17);

    // The right button presses only a button that allows it, and never clicks.
    SendMouse(b, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton);
    // m_bRightPress is still off, so the right button leaves no mark.
    EXPECT_EQ(b->m_nPressed, 0);
    SendMouse(b, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::RightButton);
    b->m_bRightPress = 1;
    SendMouse(b, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton);
    EXPECT_EQ(b->m_nPressed, 2);
    SendMouse(b, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::RightButton);
    EXPECT_EQ(b->m_nPressed, 0);
    EXPECT_EQ(commands.size(), 1);
}

TEST_F(SelectButtonTest, HoverAfterARestingPointerAndLeaveEndsHoverAndPress) {
    CSelectButton* b = Make(100);
    b->SetImages(kBlueNormal, kBluePressed, kBlueHover, 0, 0);
    SendMouse(b, QEvent::MouseMove, QPoint(5, 5));
    // The move alone does not switch hover on; it comes a little later, and the wait below gives
    // it up to two seconds.
    EXPECT_EQ(b->m_bHover, 0);
    EXPECT_TRUE(QTest::qWaitFor([b] { return b->m_bHover == 1; }, 2000));
    EXPECT_EQ(Painted(b).pixel(20, 15), kHoverRgb);
    // Set by hand, so that the leave has both a hover and a press to end.
    b->m_nPressed = 2;
    kavel_app_test::SendLeave(b);
    EXPECT_EQ(b->m_bHover, 0);
    EXPECT_EQ(b->m_nPressed, 0);
    EXPECT_EQ(Painted(b).pixel(20, 15), kNormalRgb);
}

TEST_F(SelectButtonTest, ReturnOnTheFocusedButtonSendsOneCommandAndNotTheDialogsDefault) {
    QDialog dialog;
    dialog.resize(200, 100);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setGeometry(100, 60, 80, 26);
    ok->setDefault(true);
    auto* b = new CSelectButton;
    ASSERT_TRUE(b->Create(QString(), 0, QRect(10, 10, 40, 30), &dialog, 700, 0));
    b->SetImages(kBlueNormal, kBluePressed, 0, 0, 0);
    dialog.show();
    // Keyboard focus needs an active window; without it setFocus() below would not take effect.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QSignalSpy commands(b, &CPictureButton::commandIssued);
    QSignalSpy defaults(ok, &QPushButton::clicked);
    b->setFocus();
    // Focus alone turns the hover state on, without a pointer.
    ASSERT_EQ(b->m_bHover, 1);
    QTest::keyClick(b, Qt::Key_Return);
    EXPECT_EQ(commands.size(), 1);
    // The button uses up the key, or the dialog would click its default button as well.
    EXPECT_EQ(defaults.size(), 0);
    // Disabled or pressed, Return is the dialog's.
    b->m_nPressed = 2;
    QTest::keyClick(b, Qt::Key_Return);
    EXPECT_EQ(commands.size(), 1);
    EXPECT_EQ(defaults.size(), 1);
}

}  // namespace
