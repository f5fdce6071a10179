#include "draw/VDrawShape.h"

#include <gtest/gtest.h>

#include <string>

#include "Vectorix/VectorixIF.h"
#include "VmlTestSupport.h"

namespace {

using vml_test::Bounds;
using vml_test::Box;
using vml_test::Pixel;

// Draws a text at width x height with an opaque red fill and no stroke.
struct ShapeDrawn {
    ShapeDrawn(const std::string& text, int width, int height, float strokeSize = 0.5f,
               const char* fill = "#FFFF0000") {
        e.makeVectorData(text.c_str());
        e.setFillColorStr(fill);
        e.setStrokeSize(strokeSize);
        e.makeBitmap(static_cast<float>(width), static_cast<float>(height), 0);
    }
    const VMLBitmap& bitmap() { return *e.getBitmap(); }
    VectorixIF e;
};

const std::string kSquareType =
    "<v:shapetype id=\"sq\" coordsize=\"21600,21600\" "
    "path=\"m0,0l21600,0,21600,21600,0,21600xe\"></v:shapetype>";

TEST(VDrawShape, ShapeLeavesABorderOfOneSeventh) {
    // 4320 of 30240 units stay free on each side: 108 of 756 pixels.
    ShapeDrawn d(kSquareType + "<v:shape type=\"#SQ\"></v:shape>", 756, 756);
    const Box box = Bounds(d.bitmap());
    EXPECT_NEAR(box.left, 108, 1);
    EXPECT_NEAR(box.top, 108, 1);
    EXPECT_NEAR(box.right, 647, 1);
    EXPECT_NEAR(box.bottom, 647, 1);
    EXPECT_TRUE(d.e.getPossibleFill());
}

TEST(VDrawShape, ShapeTypeAfterItsShapeAndTheLaterOfTwoTypes) {
    ShapeDrawn d(
        "<v:shape type=\"#sq\"></v:shape>" + kSquareType +
            "<v:shapetype id=\"SQ\" path=\"m0,0l10800,0,10800,10800,0,10800xe\"></v:shapetype>",
        756, 756);
    const Box box = Bounds(d.bitmap());
    EXPECT_NEAR(box.left, 108, 1);
    EXPECT_NEAR(box.right, 108 + 756 * 10800 / 30240, 1);
}

TEST(VDrawShape, PointsBeyondTheCoordinateSpaceWidenTheExtent) {
    ShapeDrawn d("<v:shape path=\"m0,0l30000,0,30000,21600,0,21600xe\"></v:shape>", 772, 600);
    const float sx = 772.0f / (30000 + 8640), sy = 600.0f / (21600 + 8640);
    const Box box = Bounds(d.bitmap());
    EXPECT_NEAR(box.left, 4320 * sx, 1);
    EXPECT_NEAR(box.right, 34320 * sx - 1, 1);
    EXPECT_NEAR(box.top, 4320 * sy, 1);
    EXPECT_NEAR(box.bottom, 25920 * sy - 1, 1);
    // A small coordinate size still gives an extent of 21600.
    ShapeDrawn small(
        "<v:shape coordsize=\"1000,1000\" path=\"m0,0l1000,0,1000,1000,0,1000x\"></v:shape>", 756,
        756);
    const Box s = Bounds(small.bitmap());
    EXPECT_NEAR(s.right - s.left + 1, 25, 1);
}

TEST(VDrawShape, ShapeTypesOnlyGiveAnEmptyPicture) {
    ShapeDrawn d(kSquareType + "<v:group><v:shape type=\"#sq\"></v:shape></v:group>", 100, 100);
    EXPECT_EQ(d.bitmap().width, 0);
    EXPECT_EQ(d.bitmap().height, 0);
}

TEST(VDrawShape, TheLaterOfAShapeAndAPredefinedShapeWins) {
    const std::string oval = "<v:oval style=\"width:100;height:100\"></v:oval>";
    const std::string shape = kSquareType + "<v:shape type=\"#sq\"></v:shape>";
    ShapeDrawn ovalLast(shape + oval, 180, 180);
    // The oval leaves the corners of its square free; the square covers them.
    EXPECT_EQ(vml_test::Alpha(ovalLast.bitmap(), 45, 45), 0u);
    EXPECT_EQ(Pixel(ovalLast.bitmap(), 90, 90), 0xFFFF0000u);
    ShapeDrawn squareLast(oval + shape, 180, 180);
    EXPECT_EQ(Pixel(squareLast.bitmap(), 30, 30), 0xFFFF0000u);
    EXPECT_NEAR(Bounds(squareLast.bitmap()).left, 180 / 7, 1);
}

TEST(VDrawShape, TwoShapesShareThePicture) {
    const std::string left = "<v:shape path=\"m0,0l10000,0,10000,21600,0,21600x\"></v:shape>";
    const std::string right =
        "<v:shape path=\"m11600,0l21600,0,21600,21600,11600,21600x\"></v:shape>";
    ShapeDrawn d(left + right, 302, 302);
    EXPECT_EQ(Pixel(d.bitmap(), 90, 150), 0xFFFF0000u);
    EXPECT_EQ(Pixel(d.bitmap(), 210, 150), 0xFFFF0000u);
    EXPECT_EQ(vml_test::Alpha(d.bitmap(), 151, 150), 0u);
    // With a predefined shape between them, the recording restarts there and the shape after
    // it is drawn on top of it.
    ShapeDrawn mixed(left + "<v:rect style=\"width:10;height:10\"></v:rect>" + right, 302, 302);
    EXPECT_EQ(vml_test::Alpha(mixed.bitmap(), 60, 150), 0u);
    EXPECT_EQ(Pixel(mixed.bitmap(), 210, 150), 0xFFFF0000u);
    EXPECT_EQ(Pixel(mixed.bitmap(), 151, 151), 0xFFFF0000u);  // the rect's middle
}

TEST(VDrawShape, StrokeRules) {
    const std::string shape =
        "<v:shape strokeweight=\"6\" strokecolor=\"#FF0000FF\" filled=\"f\" "
        "path=\"m0,0l21600,0,21600,21600,0,21600x\"></v:shape>";
    // Below one pixel: no stroke; the fill colour is empty and filled is false: no fill.
    ShapeDrawn thin(shape, 302, 302, 0.5f, "");
    EXPECT_TRUE(Bounds(thin.bitmap(), 0).empty());
    // A negative size takes the shape's own weight and an empty colour its own strokecolor.
    VectorixIF e;
    e.makeVectorData(shape.c_str());
    e.setStrokeSize(-1);
    e.setStrokeColorStr("");
    e.setFillColorStr("");
    e.makeBitmap(302, 302, 0);
    const VMLBitmap& b = *e.getBitmap();
    EXPECT_EQ(Pixel(b, 150, 43), 0xFF0000FFu);
    EXPECT_EQ(vml_test::Alpha(b, 150, 150), 0u);
    const Box box = Bounds(b);
    EXPECT_NEAR(box.left, 43 - 3, 1);
}

TEST(VDrawShape, LineObjects) {
    VectorixIF e;
    e.makeVectorData("<v:shape path=\"m0,0l21600,21600\"><v:stroke endarrow=\"block\"/></v:shape>");
    e.setIsLineObject(true);
    e.setStrokeColorStr("#FF000000");
    e.makeBitmap(400, 300, 0);
    const VMLBitmap& b = *e.getBitmap();
    EXPECT_GT(vml_test::Alpha(b, 200, 150), 200u);  // on the line (100,100)-(300,200)
    EXPECT_GT(vml_test::Alpha(b, 100, 100), 100u);
    EXPECT_EQ(vml_test::Alpha(b, 50, 50), 0u);
    EXPECT_FALSE(Bounds(b).empty());
}

}  // namespace
