/*
 * Checks a picture item that is not a widget: the test passes it mouse points and a painter
 * directly. A press inside arms the item, and a release inside then reports its id to the
 * listener, while moves and leaves change the state that selects the picture. Drawing uses the
 * painter given at creation or one passed to the draw call.
 */
#include "Setting/CSingleDrawBitmap.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <vector>

namespace {

using Orvi::CSingleDrawBitmap;

struct DrawBitmapClicks : CSingleDrawBitmap::CSingleDrawBitmapListener {
    void OnClick(int id) override { ids.push_back(id); }
    std::vector<int> ids;
};

constexpr int kStateDown = 0, kStateUp = 1, kStateHover = 2;

TEST(CSingleDrawBitmap, ClicksOnlyWhenPressAndReleaseAreInside) {
    CSingleDrawBitmap item;
    DrawBitmapClicks clicks;
    item.create(nullptr, Orvi::Rect{10, 10, 50, 40}, 7);
    item.SetListener(&clicks);
    EXPECT_EQ(item.State(), kStateUp);

    // Border points are outside.
    struct Point {
        int x, y;
        bool hit;
    };
    // Each edge is tried by itself, then the points one pixel inside two opposite corners.
    const Point points[] = {{10, 20, false}, {50, 20, false}, {20, 10, false}, {20, 40, false},
                            {11, 11, true},  {49, 39, true},  {30, 25, true}};
    for (const Point& p : points) {
        EXPECT_EQ(item.OnLButtonDown(0, p.x, p.y), p.hit) << p.x << "," << p.y;
        // A release outside disarms the item without a click, so each point starts from the same
        // state.
        item.OnLButtonUp(0, 0, 0);
    }
    EXPECT_TRUE(clicks.ids.empty());
    EXPECT_EQ(item.State(), kStateUp);

    EXPECT_TRUE(item.OnLButtonDown(1, 30, 25));
    EXPECT_EQ(item.State(), kStateDown);
    EXPECT_TRUE(item.OnLButtonUp(0, 31, 26));
    EXPECT_EQ(clicks.ids, std::vector<int>{7});
    EXPECT_EQ(item.State(), kStateUp);

    // A release outside a pressed item restores it without a click.
    item.OnLButtonDown(1, 30, 25);
    EXPECT_FALSE(item.OnLButtonUp(0, 5, 5));
    EXPECT_EQ(item.State(), kStateUp);
    EXPECT_EQ(clicks.ids.size(), 1u);
    // A release inside without a press is no click.
    EXPECT_TRUE(item.OnLButtonUp(0, 30, 25));
    EXPECT_EQ(clicks.ids.size(), 1u);
}

TEST(CSingleDrawBitmap, MovesHoverAndLeave) {
    CSingleDrawBitmap item;
    item.create(nullptr, Orvi::Rect{0, 0, 20, 20}, 1);
    EXPECT_FALSE(item.OnMouseMove(0, 30, 30));
    EXPECT_EQ(item.State(), kStateUp);
    EXPECT_TRUE(item.OnMouseMove(0, 5, 5));
    EXPECT_EQ(item.State(), kStateHover);
    item.OnLButtonDown(1, 5, 5);
    item.OnMouseLeave(0, 0, 0);
    EXPECT_EQ(item.State(), kStateUp);
    // Leaving changed the look but did not end the press, so coming back shows the down state
    // instead of hover.
    EXPECT_TRUE(item.OnMouseMove(1, 5, 5));  // still pressed: down again
    EXPECT_EQ(item.State(), kStateDown);
    // The point is far outside the item, yet hover reports true: unlike a move, it does not depend
    // on the position.
    EXPECT_TRUE(item.OnMouseHover(0, 100, 100));
}

TEST(CSingleDrawBitmap, DrawsTheStatesPictureStretchedIntoItsRectangle) {
    QImage target(40, 40, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    CSingleDrawBitmap item;
    item.create(&painter, Orvi::Rect{4, 4, 36, 36}, 3);
    // Only the down picture (the program's test picture 5202); up falls back to it, hover to
    // the missing up picture and draws nothing.
    EXPECT_EQ(item.LoadBitmaps(5202, 0, 0), 1);
    item.OnMouseMove(0, 10, 10);
    // With no painter passed, the item draws with the one it got from create. That is why the same
    // painter object is begun again below.
    item.OnDraw(nullptr);
    // Painting is ended before the pixels are read.
    painter.end();
    EXPECT_EQ(target.pixel(20, 20), 0u);
    painter.begin(&target);
    item.OnMouseLeave(0, 0, 0);
    item.OnDraw(nullptr);
    painter.end();
    EXPECT_NE(qAlpha(target.pixel(20, 20)), 0);
    EXPECT_EQ(target.pixel(2, 2), 0u);

    CSingleDrawBitmap missing;
    QImage other(8, 8, QImage::Format_ARGB32_Premultiplied);
    other.fill(Qt::transparent);
    QPainter p2(&other);
    missing.create(nullptr, Orvi::Rect{0, 0, 8, 8}, 1);
    // The names match no picture and the result is still 1, so it does not tell whether anything
    // was found.
    EXPECT_EQ(missing.LoadBitmaps(u"NO_SUCH", u"NO_SUCH", u"NO_SUCH"), 1);
    missing.OnDraw(&p2);
    p2.end();
    EXPECT_EQ(other.pixel(4, 4), 0u);
}

}  // namespace
