#include "draw/VDrawPredefined.h"

#include <gtest/gtest.h>

#include <string>

#include "Vectorix/VectorixIF.h"
#include "VmlTestSupport.h"

namespace {

using namespace Vectorix;
using vml_test::Alpha;
using vml_test::Bounds;
using vml_test::Box;
using vml_test::Pixel;

struct Drawn {
    Drawn(const std::string& text, int width, int height, float strokeSize = 0,
          const char* fill = "#FFFF0000", const char* stroke = "#FF0000FF") {
        e.makeVectorData(text.c_str());
        e.setFillColorStr(fill);
        e.setStrokeColorStr(stroke);
        e.setStrokeSize(strokeSize);
        e.makeBitmap(static_cast<float>(width), static_cast<float>(height), 0);
    }
    const VMLBitmap& bitmap() { return *e.getBitmap(); }
    VectorixIF e;
};

TEST(VDrawPredefined, RectFillsItsBox) {
    Drawn d("<v:rect style=\"width:100;height:50\"></v:rect>", 180, 130);
    const Box box = Bounds(d.bitmap());
    EXPECT_NEAR(box.left, 40, 1);
    EXPECT_NEAR(box.top, 40, 1);
    EXPECT_NEAR(box.right, 139, 1);
    EXPECT_NEAR(box.bottom, 89, 1);
    EXPECT_EQ(Pixel(d.bitmap(), 90, 65), 0xFFFF0000u);
}

TEST(VDrawPredefined, RoundRectRadius) {
    VPredefinedRoundRect r;
    ASSERT_TRUE(r.readArcSize("50%").ok());
    EXPECT_FLOAT_EQ(VDrawPredefined::roundRectRadius(r, 100, 50), 12.5f);
    ASSERT_TRUE(r.readArcSize("32768f").ok());
    EXPECT_FLOAT_EQ(VDrawPredefined::roundRectRadius(r, 100, 50), 12.5f);
    VPredefinedRoundRect plain;
    EXPECT_FLOAT_EQ(VDrawPredefined::roundRectRadius(plain, 100, 50), 5.0f);

    // The corner pixel is cut off; the middle of each edge is filled.
    Drawn d("<v:roundrect arcsize=\"50%\" style=\"width:100;height:50\"></v:roundrect>", 180, 130);
    EXPECT_EQ(Alpha(d.bitmap(), 41, 41), 0u);
    EXPECT_EQ(Pixel(d.bitmap(), 90, 41), 0xFFFF0000u);
    EXPECT_EQ(Pixel(d.bitmap(), 41, 65), 0xFFFF0000u);
    EXPECT_EQ(Pixel(d.bitmap(), 45, 45), 0xFFFF0000u);  // inside the 12.5 radius curve
}

TEST(VDrawPredefined, ThinStrokes) {
    // A rounded rectangle with "stroked" is stroked even below one pixel; a rectangle is not.
    Drawn round("<v:roundrect stroked=\"t\" style=\"width:100;height:50\"></v:roundrect>", 180, 130,
                0.5f, "");
    EXPECT_FALSE(Bounds(round.bitmap(), 0).empty());
    Drawn rect("<v:rect stroked=\"t\" filled=\"f\" style=\"width:100;height:50\"></v:rect>", 180,
               130, 0.5f, "");
    EXPECT_TRUE(Bounds(rect.bitmap(), 0).empty());
}

TEST(VDrawPredefined, ArcSweepsFromTheTop) {
    // startangle 90 and endangle 180: from the right-hand point half way round, through the
    // bottom; the chord closes the fill.
    Drawn d("<v:arc startangle=\"90\" endangle=\"180\" style=\"width:100;height:100\"></v:arc>",
            180, 180);
    EXPECT_EQ(Pixel(d.bitmap(), 90, 120), 0xFFFF0000u);
    EXPECT_EQ(Alpha(d.bitmap(), 90, 60), 0u);
    EXPECT_FALSE(d.e.getPossibleFill());
}

TEST(VDrawPredefined, LinesAndCurvesAreNeverFilled) {
    Drawn line("<v:line from=\"0,0\" to=\"100,100\" style=\"width:100;height:100\"></v:line>", 180,
               180, 3);
    EXPECT_EQ(Pixel(line.bitmap(), 90, 90), 0xFF0000FFu);
    EXPECT_EQ(Alpha(line.bitmap(), 120, 60), 0u);
    Drawn curve(
        "<v:curve from=\"0,0\" control1=\"100,0\" control2=\"100,0\" to=\"100,100\" "
        "style=\"width:100;height:100\"></v:curve>",
        180, 180, 3);
    EXPECT_EQ(Alpha(curve.bitmap(), 125, 70), 0u);  // inside the bend: no fill
    EXPECT_FALSE(Bounds(curve.bitmap()).empty());
}

TEST(VDrawPredefined, PolylineAndOval) {
    Drawn poly(
        "<v:polyline points=\"0,0,100,0,100,100\" style=\"width:100;height:100\"></v:polyline>",
        180, 180);
    EXPECT_EQ(Pixel(poly.bitmap(), 120, 70), 0xFFFF0000u);  // the fill closes the outline
    EXPECT_EQ(Alpha(poly.bitmap(), 60, 120), 0u);
    Drawn oval("<v:oval style=\"width:100;height:100\"></v:oval>", 180, 180);
    EXPECT_EQ(Pixel(oval.bitmap(), 90, 90), 0xFFFF0000u);
    EXPECT_EQ(Alpha(oval.bitmap(), 43, 43), 0u);
    const Box box = Bounds(oval.bitmap());
    EXPECT_NEAR(box.left, 40, 1);
    EXPECT_NEAR(box.right, 139, 1);
}

TEST(VDrawPredefined, DegenerateShapesDrawNothingHarmful) {
    for (const char* text :
         {"<v:rect style=\"width:-80;height:-80\"></v:rect>", "<v:oval></v:oval>",
          "<v:roundrect arcsize=\"1e30\" style=\"width:10;height:10\"></v:roundrect>",
          "<v:arc startangle=\"1e30\" endangle=\"-1e30\"></v:arc>", "<v:image></v:image>",
          "<v:polyline></v:polyline>"}) {
        Drawn d(text, 64, 64, 2);
        ASSERT_NE(d.e.getBitmap(), nullptr) << text;
    }
}

}  // namespace
