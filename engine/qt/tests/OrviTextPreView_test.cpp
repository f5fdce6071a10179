/*
 * Drives a text preview off screen: the tests set its area, size, typeface and style, have it
 * paint into a transparent image, and judge the result by counting red pixels or against a stored
 * picture. TextPreviewPainted is the way to a drawn image, and RedPixels relies on its transparent
 * background, so that only what the preview painted can count. Construct has to come before the
 * setters; a bare object answers zero for its colour and style and has to survive a draw call with
 * no painter.
 */
#include "orvi/OrviTextPreView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "kavel_test/Golden.h"
#include "orvi/OrviFont.h"

namespace {

using Orvi::OrviTextPreView;

constexpr const char* kTextPreviewFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

QImage TextPreviewPainted(OrviTextPreView& preview, int width, int height) {
    QImage target(width, height, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    preview.OnDraw(&painter);
    painter.end();
    return target;
}

// Pixels of the text's colour (red) somewhere in the picture.
int RedPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // For a premultiplied format pixel() returns the stored value, where red never exceeds
            // alpha. A pure red edge pixel at half coverage reads about 128 and is not counted, so
            // only nearly solid parts of the letters add to n.
            if (qAlpha(p) > 128 && qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) ++n;
        }
    return n;
}

TEST(OrviTextPreView, DefaultsAndStyleBits) {
    OrviTextPreView bare;
    EXPECT_EQ(bare.GetPreviewTextColor(), 0);
    EXPECT_EQ(bare.GetTextStyle(), 0);
    bare.OnDraw(nullptr);

    OrviTextPreView preview;
    ASSERT_TRUE(preview.Construct());
    EXPECT_FALSE(preview.Construct());
    EXPECT_EQ(static_cast<uint32_t>(preview.GetPreviewTextColor()), 0xFFFF0000u);
    EXPECT_EQ(preview.GetPreviewTextSize(), 10.0f);
    // Skew never set: not skewed, no skew bit.
    EXPECT_FALSE(preview.GetPreviewTextSkewX());
    EXPECT_EQ(preview.GetTextStyle(), 0);

    struct Case {
        bool bold, skew, underline, italic;
        uint8_t style;
    };
    // Bold adds 1, skew 2 and underline 4, so all three together give 7. Italic has no bit: the
    // last row sets it alone and expects 0.
    const Case cases[] = {
        {true, false, false, false, 1}, {false, true, false, false, 2},
        {false, false, true, false, 4}, {true, true, true, true, 7},
        {false, false, false, true, 0},
    };
    for (const Case& c : cases) {
        preview.SetPreviewBold(c.bold);
        preview.SetPreviewTextSkewX(c.skew);
        preview.SetPreviewUnderLine(c.underline);
        preview.SetPreviewItalic(c.italic);
        EXPECT_EQ(preview.GetTextStyle(), c.style);
        EXPECT_EQ(preview.GetPreviewTextSkewX(), c.skew);
        EXPECT_EQ(preview.GetPreviewItalic(), c.italic);
    }
    preview.SetPreviewDrection(1);
    EXPECT_EQ(preview.GetPreviewDrection(), 1);
    for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        // A good size goes in first, so a refused value shows as 30 staying in place rather than
        // as the default 10.
        preview.SetPreviewTextSize(30);
        preview.SetPreviewTextSize(bad);
        EXPECT_EQ(preview.GetPreviewTextSize(), 30.0f);
    }
}

TEST(OrviTextPreView, KeepsItsTypefaceWhenTheFamilyEnds) {
    OrviTextPreView preview;
    ASSERT_TRUE(preview.Construct());
    preview.SetPosition(0, 0, 480, 100);
    preview.SetPreviewTextSize(40);
    {
        // The family dies at the end of this block, before anything is drawn. The preview was
        // given a plain pointer, so the drawing below works only if it holds on to what it needs
        // from the typeface.
        std::unique_ptr<Orvi::FontFamily> family = Orvi::FontFamily::Load(kTextPreviewFont);
        ASSERT_NE(family, nullptr);
        preview.SetPreviewTypeface(family.get());
    }
    const QImage withFile = TextPreviewPainted(preview, 480, 100);
    EXPECT_GT(RedPixels(withFile), 200);
    preview.SetPreviewTypeface(nullptr);
    EXPECT_GT(RedPixels(TextPreviewPainted(preview, 480, 100)), 200);
}

TEST(OrviTextPreView, OddAreasAndSizesDrawWithoutHarm) {
    OrviTextPreView preview;
    ASSERT_TRUE(preview.Construct());
    const int areas[][4] = {{0, 0, 0, 0},
                            {-1, -1, -1, -1},
                            {INT_MIN, INT_MIN, INT_MIN, INT_MIN},
                            {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
                            {0, 0, 1000000000, 1000000000}};
    // There is nothing to compare here: the test passes if the extreme corners and sizes neither
    // crash nor hang. The target stays 64 x 32, so a huge area does not mean a huge image.
    for (const auto& a : areas) {
        preview.SetPosition(a[0], a[1], a[2], a[3]);
        for (float size : {0.0f, -5.0f, 1e9f}) {
            preview.SetPreviewTextSize(size);
            TextPreviewPainted(preview, 64, 32);
        }
    }
}

TEST(OrviTextPreView, BoldItalicMatchesItsPicture) {
    OrviTextPreView preview;
    ASSERT_TRUE(preview.Construct());
    preview.SetPosition(0, 0, 480, 100);
    preview.SetPreviewTextSize(40);
    preview.SetPreviewBold(true);
    preview.SetPreviewItalic(true);
    const QImage image = TextPreviewPainted(preview, 480, 100);
    kavel_test::ExpectGolden(
        kavel_test::kGoldenDir, "libOrviengine_qt", "TextPreviewBoldItalic",
        kavel_test::PictureOf(image.constBits(), 480, 100, int(image.bytesPerLine())));
}

}  // namespace
