/*
 * Pins the geometry helpers to hand-worked numbers and to inputs at the edge of what floats and
 * ints can hold. Scaling is tested as a pair, with the result of listScale fed into scaleRect. The
 * object rules are tested with traits whose kind and type contradict each other, to show that both
 * must match.
 */
#include "ObjectPanelGeometry/ObjectPanelGeometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <optional>
#include <vector>

#include "kavel_test/Floats.h"

namespace {

using kavel_test::ExpectRect;
using kavel_test::kInf;
using kavel_test::kNaN;
using namespace ObjectPanelGeometry;

// The second rect reaches beyond the first at the top and right only, so the expected union mixes
// edges from both: left 0 and bottom 10 from the first, top -5 and right 20 from the second.
TEST(ObjectPanelGeometry, UnionOfTheObjectsRects) {
    const Orvi::RectF rects[] = {{0, 0, 10, 10}, {5, -5, 20, 8}};
    const std::optional<Orvi::RectF> u = unionOf(rects, 2);
    ASSERT_TRUE(u);
    ExpectRect(*u, 0, -5, 20, 10);
    EXPECT_FALSE(unionOf(rects, 0));
    EXPECT_FALSE(unionOf(nullptr, 2));
}

TEST(ObjectPanelGeometry, ListScaleDoublesAboutTheCentre) {
    const std::optional<ListScale> s = listScale({0, 0, 100, 100}, 200, 100);
    ASSERT_TRUE(s);
    EXPECT_FLOAT_EQ(s->centreX, 50);
    EXPECT_FLOAT_EQ(s->centreY, 50);
    EXPECT_FLOAT_EQ(s->scaleX, 2);
    EXPECT_FLOAT_EQ(s->scaleY, 1);
    // The left edge 10 lies 40 before the centre 50, and doubling that distance puts it at -30;
    // the right edge moves from 40 to 30. The vertical factor is 1, so top and bottom stay.
    const std::optional<Orvi::RectF> r = scaleRect({10, 20, 40, 60}, *s);
    ASSERT_TRUE(r);
    ExpectRect(*r, -30, 20, 30, 60);
}

TEST(ObjectPanelGeometry, ZeroWidthCollapsesOntoTheCentreLine) {
    const std::optional<ListScale> s = listScale({30, 0, 30, 100}, 200, 50);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->scaleX, 0);
    // With a horizontal factor of 0 both side edges land on the centre 30. Vertically the factor
    // is 50 / 100 about centre 50, so 10 moves to 30 and 90 to 70.
    const std::optional<Orvi::RectF> r = scaleRect({30, 10, 30, 90}, *s);
    ASSERT_TRUE(r);
    ExpectRect(*r, 30, 30, 30, 70);
}

TEST(ObjectPanelGeometry, ListScaleRefusesUnusableSizes) {
    struct Case {
        Orvi::RectF remembered;
        float width, height;
    };
    const float big = std::numeric_limits<float>::max();
    const Case cases[] = {
        {{0, 0, 100, 100}, 0, 100},
        {{0, 0, 100, 100}, 100, 0},
        {{0, 0, 100, 100}, -1, 100},
        {{0, 0, 100, 100}, kNaN, 100},
        {{0, 0, 100, 100}, 100, kInf},
        {{kNaN, 0, 100, 100}, 100, 100},
        {{0, 0, kInf, 100}, 100, 100},
        // Edges this far apart have no finite extent.
        {{-big, -big, big, big}, 100, 100},
        // A tiny extent scaled to a large size.
        {{0, 0, 1e-30f, 1}, 1e30f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_FALSE(listScale(c.remembered, c.width, c.height));
    }
    // A large scale overflows a far object's edges: the object keeps its rect.
    const std::optional<ListScale> s = listScale({0, 0, 1, 1}, 1e30f, 1);
    // The factor 1e30 is finite, so listScale accepts it; only the product with an edge near 1e30
    // exceeds the float range, which scaleRect has to detect itself.
    ASSERT_TRUE(s);
    EXPECT_FALSE(scaleRect({-1e30f, 0, 1e30f, 1}, *s));
}

TEST(ObjectPanelGeometry, FlipTogglesTheFlaggedBits) {
    struct Case {
        int state, flags, expected;
    };
    // Values beyond the two low bits show that the other bits survive: 4 becomes 5, INT_MIN keeps
    // its sign bit, and -1 loses just its two low bits, giving -4.
    const Case cases[] = {
        {0, 3, 3},   {3, 3, 0}, {1, 2, 3}, {2, 1, 3},
        {3, 0, 3},   {0, 0, 0}, {4, 1, 5}, {INT_MIN, 3, INT_MIN | 3},
        {-1, 3, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " ^ " << c.flags);
        EXPECT_EQ(flippedState(c.state, c.flags), c.expected);
    }
}

TEST(ObjectPanelGeometry, KeepRatioAndShapeRules) {
    const ObjectTraits stroke{kKindStroke, 26, 0, false};
    const ObjectTraits text{kKindTextBox, 17, 0, false};
    const ObjectTraits shape{kKindImage, 7, 1, false};
    // The two line objects separate the two signals: this one has the line shapeType without the
    // flag, and the next has the flag without the shapeType.
    const ObjectTraits lineTyped{kKindImage, 7, kShapeTypeLine, false};
    const ObjectTraits line{kKindImage, 7, 0, true};
    const ObjectTraits video{kKindImage, 12, 0, false};
    const ObjectTraits frame{kKindImage, 13, 0, false};
    const ObjectTraits web{kKindImage, 14, 0, false};
    // A container or stroke typed as a video or a shape is not one.
    const ObjectTraits fakeVideo{kKindContainer, 12, 0, false};
    const ObjectTraits fakeShape{kKindStroke, 7, kShapeTypeLine, true};

    EXPECT_TRUE(isKeepRatio(lineTyped));
    EXPECT_TRUE(isKeepRatio(video));
    EXPECT_TRUE(isKeepRatio(frame));
    EXPECT_TRUE(isKeepRatio(web));
    EXPECT_FALSE(isKeepRatio(shape));
    EXPECT_FALSE(isKeepRatio(text));
    EXPECT_FALSE(isKeepRatio(fakeVideo));
    EXPECT_FALSE(isKeepRatio(fakeShape));
    EXPECT_FALSE(isShapeImage(fakeShape));

    const ObjectTraits shapeAndText[] = {shape, text};
    EXPECT_FALSE(findKeepRatio(shapeAndText, 2));
    const ObjectTraits withVideo[] = {stroke, video};
    EXPECT_TRUE(findKeepRatio(withVideo, 2));
    EXPECT_FALSE(findKeepRatio(nullptr, 0));

    EXPECT_EQ(includeShapeObject(withVideo, 2), 0);
    EXPECT_EQ(includeShapeObject(shapeAndText, 2), 1);
    // The line comes after two plain shapes, so the scan must go on past a result of 1 to reach 2.
    const ObjectTraits shapesThenLine[] = {shape, shape, line, stroke};
    EXPECT_EQ(includeShapeObject(shapesThenLine, 4), 2);
    // A count of 3 with a null array shows that the pointer is checked before the loop reads it.
    EXPECT_EQ(includeShapeObject(nullptr, 3), 0);
}

TEST(ObjectPanelGeometry, KeepRatioTurnsEdgeHandlesIntoTheBody) {
    // The range runs past both ends of the four edge zones, so unknown zone numbers are also shown
    // to pass through unchanged.
    for (int zone = -1; zone <= 9; ++zone) {
        SCOPED_TRACE(zone);
        const bool edge = zone == 2 || zone == 4 || zone == 5 || zone == 7;
        EXPECT_EQ(keepRatioZone(zone, true), edge ? kZoneBody : zone);
        EXPECT_EQ(keepRatioZone(zone, false), zone);
    }
}

TEST(ObjectPanelGeometry, PasteCentreTruncatesTowardZero) {
    struct Case {
        Orvi::Rect rect;
        int x, y;
    };
    // The first row has odd sums, 41 and 61, which truncate to 20 and 30. The second tells
    // truncation from flooring: -5 / 2 must be -2, not -3. The last two would overflow if the
    // edges were added as ints.
    const Case cases[] = {
        {{10, 20, 31, 41}, 20, 30},
        {{-5, 0, 0, 0}, -2, 0},
        {{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, INT_MAX, INT_MAX},
        {{INT_MIN, INT_MIN, INT_MIN, INT_MIN}, INT_MIN, INT_MIN},
    };
    for (const Case& c : cases) {
        const WholePoint p = pasteCentre(c.rect);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

}  // namespace
