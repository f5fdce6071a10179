#include "orvi/SdkUtils.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <cstring>
#include <memory>
#include <vector>

#include "orvi/Bitmap.h"
#include "orvi/String.h"

namespace {

using Misc = Orvi::SdkUtils::Misc;
using Text = Orvi::SdkUtils::String;

TEST(Misc, ImageBecomesBitmapOverTheSamePixels) {
    QImage image(3, 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    image.setPixel(1, 0, 0x80402010u);
    image.setPixel(2, 1, 0xFF0000FFu);
    std::unique_ptr<Orvi::Bitmap> bitmap(Misc::Set(&image));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 3);
    EXPECT_EQ(bitmap->GetHeight(), 2);
    EXPECT_EQ(bitmap->GetRowBytes(), 12);
    EXPECT_EQ(bitmap->GetFormat(), Orvi::Bitmap::FORMAT_ARGB32);
    EXPECT_FALSE(bitmap->IsMutable());
    EXPECT_EQ(bitmap->GetBuffer(), image.constBits());
    // Bytes B, G, R, A in memory; GetPixel swaps red and blue.
    const uint8_t* p = bitmap->GetBuffer() + 4;
    EXPECT_EQ(p[0], 0x10);
    EXPECT_EQ(p[1], 0x20);
    EXPECT_EQ(p[2], 0x40);
    EXPECT_EQ(p[3], 0x80);
    EXPECT_EQ(static_cast<uint32_t>(bitmap->GetPixel(2, 1)), 0xFFFF0000u);
}

TEST(Misc, ImageSharedWithAnotherGetsItsOwnPixels) {
    QImage original(2, 2, QImage::Format_ARGB32);
    original.fill(0xFF112233u);
    QImage shared = original;  // implicitly shared until written
    std::unique_ptr<Orvi::Bitmap> bitmap(Misc::Set(&shared));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_NE(bitmap->GetBuffer(), original.constBits());
    EXPECT_EQ(bitmap->GetBuffer(), shared.constBits());
}

TEST(Misc, OtherImageFormatsGiveNull) {
    EXPECT_EQ(Misc::Set(static_cast<QImage*>(nullptr)), nullptr);
    QImage null;
    EXPECT_EQ(Misc::Set(&null), nullptr);
    for (auto format : {QImage::Format_RGB888, QImage::Format_RGB16, QImage::Format_Grayscale8,
                        QImage::Format_RGBA8888, QImage::Format_RGB32}) {
        QImage image(4, 4, format);
        EXPECT_EQ(Misc::Set(&image), nullptr) << format;
    }
}

TEST(Misc, BitmapBecomesImageCopy) {
    // 10 x 5 pixels with 40 bytes per row, and a padded row layout.
    struct {
        int width, height, rowBytes;
    } cases[] = {{10, 5, 40}, {10, 2, 44}};
    for (const auto& c : cases) {
        std::vector<uint8_t> pixels(static_cast<size_t>(c.rowBytes) * c.height);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
        Orvi::Bitmap bitmap;
        ASSERT_TRUE(bitmap.Construct(pixels.data(), c.width, c.height, c.rowBytes,
                                     Orvi::Bitmap::FORMAT_ARGB32, true, false));
        std::unique_ptr<QImage> image(Misc::Set(&bitmap));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width(), c.width);
        EXPECT_EQ(image->height(), c.height);
        EXPECT_EQ(image->depth(), 32);
        EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < c.height; ++y) {
            EXPECT_EQ(std::memcmp(image->constScanLine(y), pixels.data() + y * c.rowBytes,
                                  static_cast<size_t>(c.width) * 4),
                      0)
                << y;
        }
        EXPECT_NE(image->constBits(), pixels.data());  // a copy
    }
}

TEST(Misc, BitmapsWithoutA32BitImageGiveNull) {
    EXPECT_EQ(Misc::Set(static_cast<Orvi::Bitmap*>(nullptr)), nullptr);
    std::vector<uint8_t> pixels(64);
    struct {
        uint8_t* buffer;
        int width, height, rowBytes;
    } cases[] = {
        {nullptr, 4, 4, 16},                                   // no pixels
        {pixels.data(), 0, 4, 16},                             // no width: no division by zero
        {pixels.data(), 4, 0, 16},  {pixels.data(), 4, 4, 8},  // 16-bit rows
        {pixels.data(), -4, 4, 16},
    };
    for (const auto& c : cases) {
        Orvi::Bitmap bitmap;
        ASSERT_TRUE(bitmap.Construct(c.buffer, c.width, c.height, c.rowBytes,
                                     Orvi::Bitmap::FORMAT_ARGB32, false, false));
        EXPECT_EQ(Misc::Set(&bitmap), nullptr) << c.width << "x" << c.height << " " << c.rowBytes;
    }
}

TEST(Misc, CopyCBitmapMakesADeepCopy) {
    QImage src(5, 3, QImage::Format_ARGB32_Premultiplied);
    src.fill(0xFF00FF00u);
    QImage dst;
    ASSERT_TRUE(Misc::CopyCBitmap(&dst, &src));
    EXPECT_EQ(dst, src);
    EXPECT_NE(dst.constBits(), src.constBits());
    src.setPixel(0, 0, 0u);
    EXPECT_EQ(dst.pixel(0, 0), 0xFF00FF00u);
    EXPECT_FALSE(Misc::CopyCBitmap(nullptr, &src));
    EXPECT_FALSE(Misc::CopyCBitmap(&dst, nullptr));
}

TEST(Misc, GetRotatePoint) {
    struct {
        int x, y;
        float cx, cy;
        double degrees;
        float ex, ey;
    } cases[] = {
        {10, 0, 0, 0, 90, 0, 10},  // clockwise on screen
        {10, 0, 5, 0, 180, 0, 0},  {10, 0, 0, 0, -90, 0, -10},
        {-3, 4, -3, 4, 45, -3, 4},  // the centre stays
        {2, 1, 1, 1, 360, 2, 1},   {0, 0, 1.5f, 1.5f, 90, 3, 0},
    };
    for (const auto& c : cases) {
        const Orvi::PointF p = Misc::GetRotatePoint(c.x, c.y, c.cx, c.cy, c.degrees);
        EXPECT_NEAR(p.x, c.ex, 1e-5) << c.x << "," << c.y << " by " << c.degrees;
        EXPECT_NEAR(p.y, c.ey, 1e-5) << c.x << "," << c.y << " by " << c.degrees;
    }
}

TEST(StringConversion, KeepsCharactersBothWays) {
    const QString samples[] = {
        QString(),
        QStringLiteral("100% done %s %d"),
        QString::fromUtf8("Привет, мир"),
        QString::fromUtf8("漢字 😀 ä"),
    };
    for (const QString& text : samples) {
        std::unique_ptr<Orvi::String> str(Text::Set(text));
        ASSERT_NE(str, nullptr);
        EXPECT_EQ(str->GetLength(), text.size());
        EXPECT_EQ(std::memcmp(str->GetPointer(), text.utf16(), text.size() * 2), 0);
        EXPECT_EQ(Text::Set(str.get()), text);
    }
}

TEST(StringConversion, ByteOrderMarksAndLoneSurrogatesAreCopiedAsTheyAre) {
    // Units that a UTF-16 decoder would treat as byte order marks or replace must come through
    // unchanged, in both directions.
    const std::vector<std::vector<unsigned short>> samples = {
        {0xFEFF, 'a', 'b'},
        {0xFFFE, 'a', 'b'},
        {'x', 0xD800, 'y', 0xDC00},
        {0xFEFF},
    };
    for (const auto& units : samples) {
        std::vector<unsigned short> text = units;
        text.push_back(0);
        Orvi::String str;
        ASSERT_TRUE(str.Construct(text.data()));
        const QString converted = Text::Set(&str);
        ASSERT_EQ(converted.size(), static_cast<qsizetype>(units.size()));
        EXPECT_EQ(std::memcmp(converted.utf16(), units.data(), units.size() * 2), 0);

        std::unique_ptr<Orvi::String> back(Text::Set(converted));
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->GetLength(), static_cast<int>(units.size()));
        EXPECT_EQ(std::memcmp(back->GetPointer(), units.data(), units.size() * 2), 0);
    }
}

TEST(StringConversion, StopsAtTheFirstNul) {
    Orvi::String str;
    const unsigned short units[] = {'a', 'b', 0};
    ASSERT_TRUE(str.Construct(units));
    ASSERT_TRUE(str.Append(static_cast<unsigned short>('c')));
    ASSERT_TRUE(str.SetChar(0, 1));  // "a\0c"
    EXPECT_EQ(Text::Set(&str), QStringLiteral("a"));

    const QString withNul = QStringLiteral("x") + QChar(0) + QStringLiteral("y");
    std::unique_ptr<Orvi::String> back(Text::Set(withNul));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetLength(), 1);
}

TEST(StringConversion, NullOrUnconstructedGivesEmpty) {
    EXPECT_TRUE(Text::Set(static_cast<const Orvi::String*>(nullptr)).isEmpty());
    Orvi::String unconstructed;
    EXPECT_TRUE(Text::Set(&unconstructed).isEmpty());
}

}  // namespace
