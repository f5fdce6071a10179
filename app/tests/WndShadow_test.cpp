#include "Common/WndShadow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

#include "Common/ShadowBits.h"
#include "kavel_test/Golden.h"

namespace {

std::vector<ShadowSpan> Rectangle(int width, int height) {
    return std::vector<ShadowSpan>(static_cast<size_t>(height), ShadowSpan{0, width});
}

int AlphaAt(const ShadowBitmap& bits, int x, int y) {
    return static_cast<int>(bits.pixels[static_cast<size_t>(y) * bits.width + x] >> 24);
}

kavel_test::Picture PictureOf(const ShadowBitmap& bits) {
    return kavel_test::PictureOf(reinterpret_cast<const uint8_t*>(bits.pixels.data()), bits.width,
                                 bits.height, bits.width * 4);
}

TEST(ShadowBitsTest, InitialValuesGiveAFivePixelEdgeShiftedByFive) {
    ShadowBitmap bits;
    ASSERT_TRUE(BuildShadowBits(bits, 40, 30, Rectangle(40, 30), ShadowParams{}));
    ASSERT_EQ(bits.width, 40);
    ASSERT_EQ(bits.height, 30);
    // The window covers columns 0 to 34 and rows 0 to 24 of the shadow; beyond them the edge
    // fades from the core's last column (34) over five pixels: 150 x (1 - d / 6), truncated;
    // the corners round off.
    const struct {
        int x, y, alpha;
    } cases[] = {
        {0, 0, 0},    {20, 12, 0},  {34, 24, 0},   {35, 15, 125}, {36, 15, 100}, {37, 15, 75},
        {38, 15, 50}, {39, 15, 24}, {20, 25, 125}, {20, 29, 24},  {37, 27, 43},  {39, 2, 0},
        {39, 5, 24},  {2, 29, 0},   {5, 29, 24},   {4, 26, 94},
    };
    for (const auto& c : cases) EXPECT_EQ(AlphaAt(bits, c.x, c.y), c.alpha) << c.x << ", " << c.y;
    kavel_test::ExpectGolden(kavel_test::kGoldenDir, "kavel_app", "shadow_initial",
                             PictureOf(bits));
}

TEST(ShadowBitsTest, PixelsArePremultipliedByTheirAlpha) {
    EXPECT_EQ(ShadowPixel(0xFF8040, 255), 0xFFFF8040u);
    EXPECT_EQ(ShadowPixel(0xFF8040, 150), 0x96964B25u);
    EXPECT_EQ(ShadowPixel(0xFFFFFF, 0), 0u);
}

TEST(ShadowBitsTest, ScribletValuesReachFourPixelsBeyondAndFadeOverFifteen) {
    ShadowParams scriblet;
    scriblet.size = 4;
    scriblet.sharpness = 15;
    scriblet.darkness = 160;
    scriblet.offsetX = scriblet.offsetY = 0;
    ShadowBitmap bits;
    ASSERT_TRUE(BuildShadowBits(bits, 60, 50, Rectangle(60, 50), scriblet));
    ASSERT_EQ(bits.width, 68);
    ASSERT_EQ(bits.height, 58);
    // The core is the window moved by 4 and shrunk by 11: columns 15 to 52. A pixel d away from
    // it has 160 x (1 - d / 16).
    const struct {
        int x, y, alpha;
    } cases[] = {{0, 29, 10},  {3, 29, 40}, {67, 29, 10}, {64, 29, 40}, {34, 0, 10},
                 {34, 57, 10}, {4, 29, 0},  {63, 53, 0},  {34, 29, 0}};
    for (const auto& c : cases) EXPECT_EQ(AlphaAt(bits, c.x, c.y), c.alpha) << c.x << ", " << c.y;
    kavel_test::ExpectGolden(kavel_test::kGoldenDir, "kavel_app", "shadow_scriblet",
                             PictureOf(bits));
}

TEST(ShadowBitsTest, ABitmapWithoutPixelsIsNotMade) {
    const struct {
        int width, height, size;
    } cases[] = {{0, 10, 0}, {10, 0, 0}, {10, 10, -5}, {10, 300, -5}, {1, 1, -1}, {-3, 10, 0}};
    for (const auto& c : cases) {
        ShadowParams params;
        params.size = c.size;
        ShadowBitmap bits;
        EXPECT_FALSE(BuildShadowBits(bits, c.width, c.height,
                                     Rectangle(std::max(c.width, 0), std::max(c.height, 0)),
                                     params))
            << c.width << " x " << c.height << " size " << c.size;
        EXPECT_TRUE(bits.pixels.empty());
    }
}

// Every record value the shadow accepts, on windows thinner than their soft edge and large ones:
// the bitmap has its size and nothing is written outside it (the sanitizer presets watch).
TEST(ShadowBitsTest, ExtremeValuesStayInsideTheBitmap) {
    const struct {
        int width, height, size, sharpness, darkness, ox, oy;
    } cases[] = {
        {1, 1, 0, 5, 150, 5, 5},
        {1, 1, 127, 255, 255, -128, 127},
        {3, 400, -1, 255, 0, 128, -128},
        {300, 300, -128, 255, 255, 127, 127},
        {257, 300, -128, 0, 255, -128, -128},
        {600, 600, 0, 255, 255, 0, 0},
        {600, 20, 127, 0, 255, 127, -128},
        {2, 2, 127, 255, 255, 0, 0},
        {4000, 4000, 0, 5, 150, 5, 5},
        {4000, 4000, -128, 3, 255, -128, 128},
    };
    for (const auto& c : cases) {
        ShadowParams params{c.size, c.sharpness, c.darkness, c.ox, c.oy, 0x204060};
        ShadowBitmap bits;
        const bool made =
            BuildShadowBits(bits, c.width, c.height, Rectangle(c.width, c.height), params);
        const int W = c.width + 2 * c.size, H = c.height + 2 * c.size;
        EXPECT_EQ(made, W > 0 && H > 0) << c.width << " x " << c.height << " size " << c.size;
        if (!made) continue;
        EXPECT_EQ(bits.width, W);
        EXPECT_EQ(bits.height, H);
        EXPECT_EQ(bits.pixels.size(), static_cast<size_t>(W) * H);
        // Darkness bounds every pixel's alpha.
        int most = 0;
        for (uint32_t p : bits.pixels) most = std::max(most, static_cast<int>(p >> 24));
        EXPECT_LE(most, c.darkness);
    }
}

TEST(ShadowBitsTest, FewerRowsThanTheHeightCountAsEmpty) {
    ShadowBitmap bits;
    ASSERT_TRUE(BuildShadowBits(bits, 20, 20, Rectangle(20, 3), ShadowParams{}));
    EXPECT_EQ(bits.pixels.size(), 400u);
}

TEST(ShadowOutlineTest, AMaskGivesEachRowItsFirstAndLastColumn) {
    const QSize size(10, 4);
    const auto full = CWndShadow::OutlineOf(size, QRegion());
    ASSERT_EQ(full.size(), 4u);
    EXPECT_EQ(full[2].left, 0);
    EXPECT_EQ(full[2].right, 10);
    QRegion mask(QRect(2, 1, 3, 2));
    mask += QRect(7, 2, 2, 1);
    const auto rows = CWndShadow::OutlineOf(size, mask);
    EXPECT_GE(rows[0].left, rows[0].right);
    EXPECT_EQ(rows[1].left, 2);
    EXPECT_EQ(rows[1].right, 5);
    EXPECT_EQ(rows[2].left, 2);
    EXPECT_EQ(rows[2].right, 9);
    EXPECT_GE(rows[3].left, rows[3].right);
}

class WndShadowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CWndShadow::IsSupported());
        window = new QWidget(nullptr, Qt::FramelessWindowHint);
        window->setGeometry(100, 80, 60, 50);
    }
    void TearDown() override { delete window.data(); }

    QPointer<QWidget> window;
    CWndShadow shadow;
};

TEST_F(WndShadowTest, AShownWindowGetsItsShadowAtOnceAndTheShadowFollowsIt) {
    window->show();
    shadow.Attach(window);
    ASSERT_NE(shadow.GetShadowWindow(), nullptr);
    EXPECT_EQ(shadow.GetState(), 7);
    EXPECT_TRUE(shadow.GetShadowWindow()->isVisible());
    EXPECT_EQ(shadow.GetShadowWindow()->geometry(), QRect(105, 85, 60, 50));
    EXPECT_TRUE(shadow.GetShadowWindow()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(shadow.GetShadowWindow()->windowFlags() & Qt::WindowTransparentForInput);
    window->move(200, 150);
    EXPECT_EQ(shadow.GetShadowWindow()->pos(), QPoint(205, 155));
    shadow.SetShadowSize(4);
    shadow.SetShadowOffset(0, 0);
    EXPECT_EQ(shadow.GetShadowWindow()->geometry(), QRect(196, 146, 68, 58));
}

TEST_F(WndShadowTest, AHiddenWindowGetsItsShadowWhenShown) {
    shadow.Attach(window);
    EXPECT_EQ(shadow.GetState(), CWndShadow::kEnabled);
    EXPECT_FALSE(shadow.GetShadowWindow()->isVisible());
    window->show();
    EXPECT_EQ(shadow.GetState(), 7);
    EXPECT_TRUE(shadow.GetShadowWindow()->isVisible());
    EXPECT_EQ(shadow.GetShadowImage().size(), QSize(60, 50));
    window->hide();
    EXPECT_EQ(shadow.GetState(), CWndShadow::kEnabled);
    EXPECT_FALSE(shadow.GetShadowWindow()->isVisible());
}

TEST_F(WndShadowTest, MaximisingHidesItAndRestoringRebuildsIt) {
    window->show();
    shadow.Attach(window);
    window->showMaximized();
    EXPECT_FALSE(shadow.GetShadowWindow()->isVisible());
    EXPECT_FALSE(shadow.GetState() & CWndShadow::kShadowVisible);
    window->showNormal();
    window->setGeometry(100, 80, 30, 20);
    EXPECT_TRUE(shadow.GetShadowWindow()->isVisible());
    EXPECT_TRUE(shadow.GetState() & CWndShadow::kShadowVisible);
    EXPECT_EQ(shadow.GetShadowImage().size(), QSize(30, 20));
    EXPECT_EQ(shadow.GetShadowWindow()->geometry(), QRect(105, 85, 30, 20));
}

TEST_F(WndShadowTest, AnEnlargedWindowIsRebuiltAtItsNextPaint) {
    window->show();
    shadow.Attach(window);
    window->resize(90, 70);
    EXPECT_EQ(shadow.GetShadowImage().size(), QSize(60, 50));
    window->repaint();
    EXPECT_EQ(shadow.GetShadowImage().size(), QSize(90, 70));
    window->resize(40, 30);
    EXPECT_EQ(shadow.GetShadowImage().size(), QSize(40, 30));
}

TEST_F(WndShadowTest, ARoundedMaskGivesARoundedShadow) {
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, 60, 50), 12, 12);
    window->setMask(QRegion(path.toFillPolygon().toPolygon()));
    window->show();
    shadow.Attach(window);
    const QImage image = shadow.GetShadowImage();
    ASSERT_EQ(image.size(), QSize(60, 50));
    // The corner beyond the rounding is lighter than the straight edge.
    EXPECT_LT(qAlpha(image.pixel(63 - 5, 53 - 5)), qAlpha(image.pixel(30, 49)));
    kavel_test::ExpectGolden(kavel_test::kGoldenDir, "kavel_app", "shadow_rounded",
                             kavel_test::PictureOf(image.constBits(), image.width(), image.height(),
                                                   static_cast<int>(image.bytesPerLine())));
}

TEST_F(WndShadowTest, DestroyingTheWindowRemovesTheShadow) {
    window->show();
    shadow.Attach(window);
    QPointer<QWidget> shadowWindow = shadow.GetShadowWindow();
    ASSERT_FALSE(shadowWindow.isNull());
    delete window.data();
    EXPECT_TRUE(shadowWindow.isNull());
    EXPECT_EQ(shadow.GetShadowWindow(), nullptr);
    shadow.Redraw();
}

}  // namespace
