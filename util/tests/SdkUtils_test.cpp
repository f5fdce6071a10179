#include "orvi/SdkUtils.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "orvi/Bitmap.h"
#include "orvi/Split.h"
#include "orvi/String.h"

namespace Orvi {
// Found by argument-dependent lookup from the test macros.
bool operator==(const RectF& a, const RectF& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
bool operator==(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::ostream& operator<<(std::ostream& os, const RectF& r) {
    return os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
}  // namespace Orvi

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

using Orvi::RectF;
using R = Orvi::SdkUtils::Rect;
using IRect = Orvi::Rect;

TEST(Rect, IsContainsFloat) {
    const RectF r{0, 0, 10, 10};
    const RectF neg{-10, -10, -2, -2};
    const RectF empty{5, 5, 5, 9};
    const RectF inverted{10, 10, 0, 0};
    struct {
        RectF r;
        float x, y;
        bool inside;
    } cases[] = {
        {r, 0, 0, true},         {r, 10, 5, false},     {r, 5, 10, false},
        {r, 9.99f, 9.99f, true}, {r, -0.01f, 5, false}, {r, 5, -0.01f, false},
        {neg, -10, -10, true},   {neg, -2, -5, false},  {neg, -2.01f, -2.01f, true},
        {neg, -11, -5, false},   {empty, 5, 5, false},  {empty, 5, 7, false},
        {inverted, 5, 5, false}, {r, NAN, 5, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(R::IsContains(c.r, c.x, c.y), c.inside) << c.r << " " << c.x << "," << c.y;
        EXPECT_EQ(R::IsContains(&c.r, c.x, c.y), c.inside) << c.r << " " << c.x << "," << c.y;
    }
    // Integer points against a float rectangle are converted first.
    EXPECT_TRUE(R::IsContains(r, 0, 0));
    EXPECT_FALSE(R::IsContains(&r, 10, 0));
    EXPECT_TRUE(R::IsContains(neg, -10, -3));
}

TEST(Rect, IsContainsInteger) {
    struct {
        IRect r;
        int x, y;
        bool inside;
    } cases[] = {
        {{0, 0, 10, 10}, 0, 0, true},   {{0, 0, 10, 10}, 9, 9, true},
        {{0, 0, 10, 10}, 10, 9, false}, {{0, 0, 10, 10}, 9, 10, false},
        {{-5, -5, 0, 0}, -5, -1, true}, {{-5, -5, 0, 0}, 0, -1, false},
        {{5, 5, 5, 9}, 5, 5, false},    {{3, 3, 1, 1}, 2, 2, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(R::IsContains(c.r, c.x, c.y), c.inside) << c.r << " " << c.x << "," << c.y;
        EXPECT_EQ(R::IsContains(&c.r, c.x, c.y), c.inside) << c.r << " " << c.x << "," << c.y;
    }
}

TEST(Rect, ContainsIsInclusiveAndIgnoresEmptiness) {
    struct {
        RectF outer, inner;
        bool contains;
    } cases[] = {
        {{0, 0, 10, 10}, {0, 0, 10, 10}, true},
        {{0, 0, 10, 10}, {8, 8, 2, 2}, true},  // inverted inner between the edges
        {{0, 0, 10, 10}, {2, 2, 11, 5}, false},
        {{0, 0, 10, 10}, {-1, 2, 5, 5}, false},
        {{-10, -10, -1, -1}, {-5, -5, -1, -1}, true},
        {{-10, -10, -1, -1}, {-5, -5, 0, -1}, false},
        {{5, 5, 5, 5}, {5, 5, 5, 5}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(R::Contains(c.outer, c.inner), c.contains) << c.outer << " " << c.inner;
}

TEST(Rect, IsEmpty) {
    EXPECT_TRUE(R::IsEmpty({5, 5, 5, 9}));
    EXPECT_TRUE(R::IsEmpty({5, 5, 9, 5}));
    EXPECT_TRUE(R::IsEmpty({5, 5, 4, 9}));
    EXPECT_FALSE(R::IsEmpty({-5, -5, -4, -4}));
}

TEST(Rect, UnionRect) {
    struct {
        RectF dst, src, expected;
    } cases[] = {
        {{0, 0, 0, 0}, {2, 3, 4, 5}, {2, 3, 4, 5}},        // empty dst takes src
        {{2, 3, 4, 5}, {9, 9, 9, 20}, {2, 3, 4, 5}},       // empty src changes nothing
        {{2, 3, 4, 5}, {4, 3, 6, 5}, {2, 3, 6, 5}},        // shared edge
        {{-4, -4, -1, -1}, {1, 1, 3, 3}, {-4, -4, 3, 3}},  // across the origin
        {{0, 0, 10, 10}, {2, 2, 3, 3}, {0, 0, 10, 10}},    // inside
        {{5, 5, 1, 1}, {2, 2, 3, 3}, {2, 2, 3, 3}},        // inverted dst counts as empty
    };
    for (const auto& c : cases) {
        RectF dst = c.dst;
        R::UnionRect(&dst, c.src);
        EXPECT_EQ(dst, c.expected) << c.dst << " + " << c.src;

        IRect idst{int(c.dst.left), int(c.dst.top), int(c.dst.right), int(c.dst.bottom)};
        const IRect isrc{int(c.src.left), int(c.src.top), int(c.src.right), int(c.src.bottom)};
        R::UnionRect(&idst, isrc);
        EXPECT_EQ(R::Convert(idst), c.expected) << c.dst << " + " << c.src;
    }
}

TEST(Rect, Intersect) {
    struct {
        RectF dst, src;
        bool overlap;
        RectF expected;
    } cases[] = {
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false, {0, 0, 10, 10}},  // shared vertical edge
        {{0, 0, 10, 10}, {0, 10, 10, 20}, false, {0, 0, 10, 10}},  // shared horizontal edge
        {{0, 0, 10, 10}, {5, 5, 20, 20}, true, {5, 5, 10, 10}},
        {{-10, -10, 0, 0}, {-5, -20, 5, -8}, true, {-5, -10, 0, -8}},
        {{-10, -10, -5, -5}, {-5, -5, 0, 0}, false, {-10, -10, -5, -5}},  // corner only
        {{3, 3, 3, 3}, {0, 0, 10, 10}, true, {3, 3, 3, 3}},  // zero-size dst inside src
        {{0, 0, 10, 10}, {2, 2, 4, 4}, true, {2, 2, 4, 4}},
    };
    for (const auto& c : cases) {
        RectF dst = c.dst;
        EXPECT_EQ(R::Intersect(&dst, c.src), c.overlap) << c.dst << " x " << c.src;
        EXPECT_EQ(dst, c.expected) << c.dst << " x " << c.src;
    }
}

TEST(Rect, CentresAndSizes) {
    struct {
        IRect r;
        int cx, cy, w, h;
    } cases[] = {
        {{-3, 0, 0, 0}, -2, 0, 3, 0},
        {{1, 0, 2, 0}, 1, 0, 1, 0},
        {{-5, -7, -2, -2}, -4, -5, 3, 5},
        {{INT_MAX, 0, 1, 0}, INT_MIN >> 1, 0, INT_MIN + 2, 0},  // the sum wraps in 32 bits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(R::GetCenterX(c.r), c.cx) << c.r;
        EXPECT_EQ(R::GetCenterX(&c.r), c.cx) << c.r;
        EXPECT_EQ(R::GetCenterY(c.r), c.cy) << c.r;
        EXPECT_EQ(R::GetCenterY(&c.r), c.cy) << c.r;
        EXPECT_EQ(R::GetWidth(c.r), c.w) << c.r;
        EXPECT_EQ(R::GetWidth(&c.r), c.w) << c.r;
        EXPECT_EQ(R::GetHeight(c.r), c.h) << c.r;
        EXPECT_EQ(R::GetHeight(&c.r), c.h) << c.r;
    }
    const RectF f{-3, 1, 0, 4};
    EXPECT_EQ(R::GetCenterX(f), -1.5f);
    EXPECT_EQ(R::GetCenterY(&f), 2.5f);
    EXPECT_EQ(R::GetWidth(&f), 3.0f);
    EXPECT_EQ(R::GetHeight(f), 3.0f);
}

TEST(Rect, RoundRect) {
    struct {
        RectF src;
        IRect expected;
    } cases[] = {
        {{0.5f, 1.49f, -0.5f, -1.5f}, {1, 1, 0, -1}},
        {{-1.7f, -0.6f, 2.5f, 0.49999997f}, {-1, 0, 3, 0}},
        {{1e10f, -1e10f, NAN, 0}, {INT_MAX, INT_MIN, 0, 0}},  // out of range saturates
    };
    for (const auto& c : cases) {
        IRect out{9, 9, 9, 9};
        R::RoundRect(c.src, &out);
        EXPECT_EQ(out, c.expected) << c.src;
    }
}

TEST(Rect, Offset) {
    IRect r{1, 2, 3, 4};
    R::Offset(&r, 1.9f, -1.9f);
    EXPECT_EQ(r, (IRect{2, 1, 4, 3}));
    R::Offset(&r, -0.9f, 0.9f);
    EXPECT_EQ(r, (IRect{2, 1, 4, 3}));
    RectF f{1, 2, 3, 4};
    R::Offset(&f, -1.5f, 0.25f);
    EXPECT_EQ(f, (RectF{-0.5f, 2.25f, 1.5f, 4.25f}));
}

TEST(Rect, BuildingAndPlatformConversion) {
    EXPECT_EQ(R::Set(1.5f, 2.5f, 3.5f, 4.5f), (RectF{1.5f, 2.5f, 3.5f, 4.5f}));
    EXPECT_EQ(R::SetCopy(1.5f, 2.5f, 3.5f, 4.5f), (RectF{1.5f, 2.5f, 3.5f, 4.5f}));
    EXPECT_EQ(R::Set(1, 2, 3, 4), (IRect{1, 2, 3, 4}));
    EXPECT_EQ(R::SetCopy(-1, -2, 3, 4), (IRect{-1, -2, 3, 4}));

    // Platform rectangles are origin and size; QRect::right() is inclusive, so the exclusive
    // edge is x + width.
    const QRect q(10, 20, 30, 40);
    const IRect fromQ = R::SetCopy(q);
    EXPECT_EQ(fromQ, (IRect{10, 20, 40, 60}));
    EXPECT_EQ(fromQ.right, q.right() + 1);
    EXPECT_EQ(R::SetCopy(fromQ), QRectF(10, 20, 30, 40));
    EXPECT_EQ(R::SetCopy(QRect(-5, -6, 2, 3)), (IRect{-5, -6, -3, -3}));

    EXPECT_EQ(R::SetCopy(QRectF(1.5, -2.5, 3.0, 4.0)), (RectF{1.5f, -2.5f, 4.5f, 1.5f}));
    EXPECT_EQ(R::SetCopy(RectF{1.5f, -2.5f, 4.5f, 1.5f}), QRectF(1.5, -2.5, 3.0, 4.0));
    // An inverted rectangle keeps its negative size.
    EXPECT_EQ(R::SetCopy(IRect{5, 5, 1, 2}), QRectF(5, 5, -4, -3));
    EXPECT_EQ(R::Convert(IRect{-1, 2, -3, 4}), (RectF{-1, 2, -3, 4}));
}

TEST(Rect, PlatformRectanglesAtTheLimitsWrap) {
    // Sizes that do not fit 32 bits: the exclusive edge is x + width in wrapping arithmetic,
    // computed without overflowing.
    struct {
        QRect q;
        IRect expected;
    } cases[] = {
        {QRect(QPoint(INT_MIN, INT_MIN), QPoint(INT_MAX - 1, INT_MAX - 1)),
         {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
        {QRect(QPoint(INT_MIN, 0), QPoint(INT_MAX, 0)), {INT_MIN, 0, INT_MIN, 1}},
        {QRect(QPoint(-1, -1), QPoint(INT_MAX, INT_MAX)), {-1, -1, INT_MIN, INT_MIN}},
    };
    for (const auto& c : cases) EXPECT_EQ(R::SetCopy(c.q), c.expected);
}

using Pieces = std::vector<std::string>;

TEST(Split, KeepsEmptyPieces) {
    struct {
        std::string text;
        char separator;
        Pieces expected;
    } cases[] = {
        {"a;b;c", ';', {"a", "b", "c"}},
        {"a;;b;", ';', {"a", "", "b", ""}},
        {"", ';', {""}},
        {";", ';', {"", ""}},
        {";;", ';', {"", "", ""}},
        {"no separator", ';', {"no separator"}},
        {"Ink Pen;libOrviInkPen.so;1", ';', {"Ink Pen", "libOrviInkPen.so", "1"}},
        {"x,y;z", ',', {"x", "y;z"}},
        {std::string("a\0b", 3), '\0', {"a", "b"}},
    };
    for (const auto& c : cases) {
        Pieces out;
        Split(out, c.text, c.separator);
        EXPECT_EQ(out, c.expected) << "text: " << c.text;
    }
}

TEST(Split, AppendsWithoutClearing) {
    Pieces out{"kept"};
    Split(out, "a;b", ';');
    EXPECT_EQ(out, (Pieces{"kept", "a", "b"}));
}

}  // namespace
