// The number and rectangle checks the engine's sources share, and the UTF-8 form of a text for
// log lines: a rectangle with an edge that is not a number is empty, so it never joins, meets or
// holds anything.
#include "Util/EngineMath.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Util/OrviEngineUtil.h"
#include "kavel_test/Floats.h"
#include "kavel_test/Text.h"
#include "orvi/Geometry.h"
#include "orvi/String.h"

namespace {

using Orvi::Rect;
using Orvi::RectF;

using kavel_test::kInf;
using kavel_test::kNaN;

// Compares exactly, without a tolerance. An edge that is not a number fails even against itself,
// so expected rectangles need ordinary edges.
void ExpectSameRect(const RectF& got, const RectF& want) {
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
}

TEST(EngineMath, FiniteNumbersAndRectangles) {
    EXPECT_TRUE(Orvi::Finite(1.5f));
    EXPECT_TRUE(Orvi::Finite(-3.0f, 4.0f, 0.0f));
    EXPECT_FALSE(Orvi::Finite(kNaN));
    EXPECT_FALSE(Orvi::Finite(1.0f, kInf));
    EXPECT_FALSE(Orvi::Finite(1.0f, 2.0f, -kInf));

    EXPECT_TRUE(Orvi::Finite(RectF{-10, -20, 30, 40}));
    // Four edges times three bad values: one bad edge is enough to make the rectangle not finite,
    // whichever it is.
    for (int edge = 0; edge < 4; ++edge) {
        for (float bad : {kNaN, kInf, -kInf}) {
            SCOPED_TRACE(edge);
            RectF r{0, 0, 10, 10};
            // The pointers lead into r, which is made anew in each pass, so exactly one edge is
            // bad at a time.
            float* edges[] = {&r.left, &r.top, &r.right, &r.bottom};
            *edges[edge] = bad;
            EXPECT_FALSE(Orvi::Finite(r));
        }
    }
}

// Empty means "not (left < right and top < bottom)". Testing left >= right instead would call a
// NaN edge not empty, since every ordered comparison with NaN is false. Infinite edges in order
// are not empty, so a rectangle can fail Finite and still hold something.
TEST(EngineMath, EmptyUnlessLeftBelowRightAndTopBelowBottom) {
    struct Case {
        const char* name;
        RectF r;
        bool empty;
    };
    const Case cases[] = {
        {"ordinary", {0, 0, 10, 5}, false},
        {"negative coordinates", {-20, -30, -10, -5}, false},
        {"no width", {3, 0, 3, 5}, true},
        {"no height", {0, 4, 10, 4}, true},
        {"turned over", {10, 5, 0, 0}, true},
        {"left not a number", {kNaN, 0, 10, 5}, true},
        {"bottom not a number", {0, 0, 10, kNaN}, true},
        {"infinite but ordered", {-kInf, 0, kInf, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Orvi::IsEmpty(c.r), c.empty);
    }
    // The same rule for whole-number rectangles: {5, 5, 4, 9} is empty by its width, although its
    // height is 4.
    EXPECT_FALSE(Orvi::IsEmpty(Rect{0, 0, 1, 1}));
    EXPECT_TRUE(Orvi::IsEmpty(Rect{0, 0, 0, 1}));
    EXPECT_TRUE(Orvi::IsEmpty(Rect{5, 5, 4, 9}));
}

// Touching is not meeting: {0, 0, 10, 10} and {10, 0, 20, 10} share the line x = 10 but no area.
// The empty rectangle at x = 5 lies inside the other and still does not count.
TEST(EngineMath, IntersectsNeedsAnOverlapOfTwoRectanglesThatAreNotEmpty) {
    struct Case {
        const char* name;
        RectF a;
        RectF b;
        bool meet;
    };
    const Case cases[] = {
        {"overlap", {0, 0, 10, 10}, {5, 5, 15, 15}, true},
        {"one inside the other", {0, 0, 10, 10}, {2, 2, 3, 3}, true},
        {"a shared edge only", {0, 0, 10, 10}, {10, 0, 20, 10}, false},
        {"a shared corner only", {0, 0, 10, 10}, {10, 10, 20, 20}, false},
        {"apart", {0, 0, 10, 10}, {11, 0, 20, 10}, false},
        {"an empty one inside", {0, 0, 10, 10}, {5, 5, 5, 8}, false},
        {"an edge not a number", {0, 0, 10, 10}, {2, 2, kNaN, 8}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Asked both ways round, as the answer must not depend on which rectangle comes first.
        EXPECT_EQ(Orvi::Intersects(c.a, c.b), c.meet);
        EXPECT_EQ(Orvi::Intersects(c.b, c.a), c.meet);
    }
}

TEST(EngineMath, JoinGrowsToHoldWhatIsNotEmpty) {
    RectF to{0, 0, 10, 10};
    Orvi::Join(&to, RectF{5, -5, 20, 8});
    // Each edge moves outwards or stays: left min(0, 5) = 0, top min(0, -5) = -5, right max(10,
    // 20) = 20, bottom max(10, 8) = 10.
    ExpectSameRect(to, {0, -5, 20, 10});

    // An empty rectangle, or one with an edge that is not a number, changes nothing.
    Orvi::Join(&to, RectF{100, 100, 100, 200});
    Orvi::Join(&to, RectF{-50, -50, kNaN, 50});
    ExpectSameRect(to, {0, -5, 20, 10});

    // An empty target (even one that is not a number) becomes what joins it.
    RectF empty{kNaN, 0, 0, 0};
    // Taking the minimum with the old edges would keep the 0 or the NaN, so an empty target has to
    // be replaced, not grown.
    Orvi::Join(&empty, RectF{1, 2, 3, 4});
    ExpectSameRect(empty, {1, 2, 3, 4});
}

// With the right and bottom edges left out, a point on the border of two adjoining rectangles
// belongs to one of them. A NaN coordinate is in none.
TEST(EngineMath, ContainsTakesTheLeftAndTopEdgesButNotTheRightAndBottom) {
    const RectF r{0, 0, 10, 5};
    EXPECT_TRUE(Orvi::Contains(r, 0, 0));
    EXPECT_TRUE(Orvi::Contains(r, 9.99f, 4.99f));
    EXPECT_FALSE(Orvi::Contains(r, 10, 2));
    EXPECT_FALSE(Orvi::Contains(r, 2, 5));
    EXPECT_FALSE(Orvi::Contains(r, -0.01f, 2));
    EXPECT_FALSE(Orvi::Contains(r, kNaN, 2));
}

TEST(EngineMath, WholeNumbersAndSides) {
    EXPECT_TRUE(Orvi::IsWhole(3.0));
    EXPECT_TRUE(Orvi::IsWhole(-7.0));
    EXPECT_FALSE(Orvi::IsWhole(2.5));
    EXPECT_FALSE(Orvi::IsWhole(-0.25));
    // NaN has to come out as not whole, so a caller may use the check before converting to an
    // integer type.
    EXPECT_FALSE(Orvi::IsWhole(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(Orvi::Width(RectF{-2, 1, 8, 4}), 10.0f);
    EXPECT_EQ(Orvi::Height(RectF{-2, 1, 8, 4}), 3.0f);
}

// No text and an empty text give the same empty result. The name holds characters of two, three
// and four bytes; the last one is a surrogate pair in UTF-16 and must come back as one four-byte
// sequence.
TEST(EngineMath, Utf8OfATextAndOfNone) {
    EXPECT_EQ(Orvi::Utf8Of(nullptr), "");
    const auto empty = kavel_test::Str("");
    EXPECT_EQ(Orvi::Utf8Of(empty.get()), "");
    const auto name = kavel_test::Str("Stift \xC3\xBC \xE2\x82\xAC \xF0\x9F\x96\x8A");
    EXPECT_EQ(Orvi::Utf8Of(name.get()), "Stift \xC3\xBC \xE2\x82\xAC \xF0\x9F\x96\x8A");
}

}  // namespace
