#include "Common/ColorButton.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "WindowTestSupport.h"
#include "kavel_test/Golden.h"

namespace {

using kavel_app_test::Painted;
using kavel_app_test::SendMouse;

constexpr unsigned kLightBlue = 1834, kHoverBlue = 1833, kPressedBlue = 1835, kGrey = 1849;
constexpr QRgb kLightBlueRgb = 0xFFE4F3FA;

class ColorButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(120, 60);
        button = new CColorButton;
        ASSERT_TRUE(button->Create(QString(), 0, QRect(0, 0, 40, 24), &host, 1500, 0));
        button->SetImages(kLightBlue, kPressedBlue, 0, kGrey, 1);
        button->m_rcColor = QRect(4, 4, 16, 16);
        host.show();
    }

    QWidget host;
    CColorButton* button = nullptr;
};

TEST_F(ColorButtonTest, APressRightOf25IsOnTheDropPart) {
    QSignalSpy commands(button, &CPictureButton::commandIssued);
    const struct {
        int x;
        int dropPart;
        int hoverPart;
    } cases[] = {{0, 0, 1}, {25, 0, 1}, {26, 1, 2}, {39, 1, 2}};
    for (const auto& c : cases) {
        SendMouse(button, QEvent::MouseButtonPress, QPoint(c.x, 5));
        EXPECT_EQ(button->m_bDropPart, c.dropPart) << c.x;
        EXPECT_EQ(button->m_nHoverPart, c.hoverPart) << c.x;
        EXPECT_EQ(button->m_nPressed, 2);
        SendMouse(button, QEvent::MouseButtonRelease, QPoint(c.x, 5));
        EXPECT_EQ(button->m_nPressed, 0);
        EXPECT_EQ(button->m_nHoverPart, 0);
        EXPECT_EQ(button->m_bDropPart, c.dropPart);  // kept for the owner's click handler
    }
    EXPECT_EQ(commands.size(), 4);
    kavel_app_test::SendLeave(button);
    EXPECT_EQ(button->m_bDropPart, 0);
}

TEST_F(ColorButtonTest, SetColorTakesAlphaFromTheTopByte) {
    button->SetColor(0x80FF0000u);  // alpha 128, blue 255
    EXPECT_EQ(button->m_nAlpha, 128);
    EXPECT_EQ(button->m_clrSwatch, 0x0000FF);
    button->SetColor(0xFF0000FFu);  // opaque red
    EXPECT_EQ(button->m_nAlpha, 255);
    EXPECT_EQ(button->m_clrSwatch, 0xFF0000);
}

TEST_F(ColorButtonTest, AHalfTransparentBlueSwatchLiesOverTheFace) {
    button->SetColor(0x80FF0000u);
    const QImage face = Painted(button);
    // Half blue over the light blue face.
    const QRgb inside = face.pixel(10, 10);
    EXPECT_NEAR(qRed(inside), 228 / 2, 2);
    EXPECT_NEAR(qGreen(inside), 243 / 2, 2);
    EXPECT_NEAR(qBlue(inside), (250 + 255) / 2, 2);
    EXPECT_EQ(face.pixel(3, 3), kLightBlueRgb);
    EXPECT_EQ(face.pixel(20, 20), kLightBlueRgb);
    kavel_test::ExpectGolden(kavel_test::kGoldenDir, "kavel_app", "color_button_half_blue",
                             kavel_test::PictureOf(face.constBits(), face.width(), face.height(),
                                                   static_cast<int>(face.bytesPerLine())));

    // No swatch when disabled, or when the owner turned it off.
    button->setEnabled(false);
    EXPECT_EQ(qRed(Painted(button).pixel(10, 10)), 0xB1);
    button->setEnabled(true);
    button->m_bShowColor = 0;
    EXPECT_EQ(Painted(button).pixel(10, 10), kLightBlueRgb);
}

TEST_F(ColorButtonTest, HoverPicksTheHalfUnderThePointerWithoutAHoverPicture) {
    button->SetSlotImage(CColorButton::kSlotHoverLeft, kHoverBlue);
    button->SetSlotImage(CColorButton::kSlotHoverRight, kGrey);
    button->m_bShowColor = 0;
    SendMouse(button, QEvent::MouseMove, QPoint(10, 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->m_nHoverPart == 1; }, 2000));
    EXPECT_EQ(button->m_bHover, 1);
    EXPECT_EQ(Painted(button).pixel(30, 10), 0xFFE7F3FCu);
    SendMouse(button, QEvent::MouseMove, QPoint(26, 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->m_nHoverPart == 2; }, 2000));
    EXPECT_EQ(Painted(button).pixel(30, 10), 0xFFB1BCC4u);
    // A hover picture wins over both halves.
    button->SetSlotImage(CColorButton::kSlotHover, kPressedBlue);
    EXPECT_EQ(Painted(button).pixel(30, 10), 0xFFD1E6F9u);
}

TEST_F(ColorButtonTest, BothOverlaysOrNone) {
    button->m_bShowColor = 0;
    button->SetSlotImage(CColorButton::kSlotOverlayA, 3867);  // 11 x 11
    EXPECT_EQ(Painted(button).pixel(3, 6), kLightBlueRgb);    // one alone is not drawn
    button->SetSlotImage(CColorButton::kSlotOverlayB, 1925);  // 19 x 19
    const QImage face = Painted(button);
    EXPECT_EQ(face.pixel(3, 6), 0xFFD1E6F9u);
    EXPECT_EQ(face.pixel(26, 0), 0xFFE7F3FCu);
    EXPECT_EQ(face.pixel(25, 0), kLightBlueRgb);
    EXPECT_EQ(face.pixel(2, 6), kLightBlueRgb);
}

}  // namespace
