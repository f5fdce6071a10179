#include <gtest/gtest.h>

#include <QRect>
#include <QRectF>
#include <climits>
#include <cmath>
#include <limits>

#include "orvi/SdkUtils.h"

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

}  // namespace
