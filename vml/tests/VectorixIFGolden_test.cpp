// Pictures of whole shapes compared with stored reference pictures, and the arc and quadrant
// commands compared with the same outlines written as SVG and drawn by rsvg-convert.
//
// The comparison and its limits are kavel_test/Golden.h: to make the reference pictures again
// (after a deliberate change in drawing), run the tests with KAVEL_UPDATE_GOLDEN=1 and look at
// every picture in tests/data/golden before committing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "Vectorix/VectorixIF.h"
#include "VmlTestSupport.h"
#include "kavel_test/Golden.h"
#include "kavel_test/TempDir.h"

namespace {

// Side of the square pictures in pixels. RenderSvg writes 256 into its SVG header and command as
// plain text, so those must change along with this value.
constexpr int kSize = 256;

using kavel_test::Picture;

// The text is loaded first, then colors and stroke are set, and makeBitmap draws last. The pixels
// are copied because e, which hands out the bitmap, is gone on return. Without a bitmap the
// Picture stays as constructed, and the size check in ExpectGolden reports it.
Picture Render(const std::string& text, bool lineObject = false, float strokeSize = 4) {
    VectorixIF e;
    e.makeVectorData(text.c_str());
    e.setFillColorStr("#FFFFCC00");
    e.setStrokeColorStr("#FF203080");
    e.setStrokeSize(strokeSize);
    e.setIsLineObject(lineObject);
    e.makeBitmap(kSize, kSize, 0);
    Picture p;
    if (const VMLBitmap* b = e.getBitmap()) {
        p.width = b->width;
        p.height = b->height;
        p.pixels = vml_test::Copy(*b);
    }
    return p;
}

// ASSERT leaves just this helper, so after a wrong size the loop in the calling test goes on with
// the next shape.
void ExpectGolden(const std::string& name, const Picture& actual) {
    ASSERT_EQ(actual.width, kSize) << name;
    ASSERT_EQ(actual.height, kSize) << name;
    kavel_test::ExpectGolden(kavel_test::kGoldenDir, "vml", name, actual);
}

struct Shape {
    const char* name;
    std::string text;
    bool lineObject = false;
};

// path is pasted into a double-quoted attribute without escaping, so it must not contain a double
// quote. extra is added as further attributes.
std::string ShapeWithPath(const std::string& path, const std::string& extra = "") {
    return "<v:shape coordsize=\"21600,21600\" path=\"" + path + "\" " + extra + "></v:shape>";
}

TEST(VectorixIFGolden, Shapes) {
    // The shape names its shapetype by "#" and the id, and has its own adj of 3600 beside the
    // type's 5400. In VML "sum a b c" is a + b - c, so with 3600 and a width and height of 21600
    // the formulas give @0 = 3600 and @1 = @2 = 18000, the points where the corner curves begin
    // and end.
    const std::string program =
        "<html><head><title>Shape</title></head><body>"
        "<v:shapetype id=\"_x0000_t21\" coordsize=\"21600,21600\" adj=\"5400\" "
        "path=\"m@0,qy0@0l0@2qx@0,21600l@1,21600qy21600@2l21600@0qx@1,xe\">"
        "<v:stroke joinstyle=\"miter\"/><v:formulas><v:f eqn=\"val #0\"/>"
        "<v:f eqn=\"sum width 0 #0\"/><v:f eqn=\"sum height 0 #0\"/></v:formulas>"
        "</v:shapetype><v:shape id=\"plaque\" type=\"#_x0000_t21\" adj=\"3600\"></v:shape>"
        "</body></html>";
    const Shape shapes[] = {
        {"program_plaque", program},
        {"arc_ar", ShapeWithPath("ar0,0,21600,21600,21600,10800,0,10800xe")},
        {"arc_at", ShapeWithPath("m10800,10800at0,0,21600,21600,21600,10800,10800,0xe")},
        {"arc_wr", ShapeWithPath("wr0,0,21600,21600,10800,0,21600,10800xe")},
        {"arc_wa", ShapeWithPath("m10800,10800wa0,0,21600,21600,21600,10800,10800,0xe")},
        {"arc_al", ShapeWithPath("al10800,10800,10800,5400,0,90xe")},
        {"arc_ae", ShapeWithPath("m10800,10800ae10800,10800,10800,10800,0,-180xe")},
        {"quadrant_qx", ShapeWithPath("m0,0qx21600,21600l0,21600xe")},
        {"quadrant_qy", ShapeWithPath("m0,10800qy10800,0,21600,10800,10800,21600,0,10800xe")},
        {"quadrant_qb", ShapeWithPath("m21600,21600qb0,21600xe")},
        {"predefined_rect", "<v:rect style=\"width:100;height:60\"></v:rect>"},
        {"predefined_roundrect",
         "<v:roundrect arcsize=\"30%\" style=\"width:100;height:60\"></v:roundrect>"},
        {"predefined_oval", "<v:oval style=\"width:100;height:60\"></v:oval>"},
        {"predefined_arc",
         "<v:arc startangle=\"30\" endangle=\"200\" style=\"width:100;height:100\"></v:arc>"},
        {"predefined_line",
         "<v:line from=\"0,0\" to=\"100,60\" style=\"width:100;height:60\"></v:line>"},
        {"predefined_curve",
         "<v:curve from=\"0,60\" control1=\"20,-40\" control2=\"80,120\" to=\"100,0\" "
         "style=\"width:100;height:60\"></v:curve>"},
        {"predefined_polyline",
         "<v:polyline points=\"0,60,30,0,60,60,100,10\" style=\"width:100;height:60\">"
         "</v:polyline>"},
        {"line_object_arrows",
         "<v:shape path=\"m0,0l21600,21600\"><v:stroke startarrow=\"block\" "
         "endarrow=\"open\"/></v:shape>",
         true},
    };
    for (const Shape& s : shapes) {
        // Adds the shape's name to each failure message inside this pass of the loop.
        SCOPED_TRACE(s.name);
        ExpectGolden(s.name, Render(s.text, s.lineObject));
    }
}

TEST(VectorixIFGolden, LineBitmapWithArrows) {
    VectorixIF e;
    // A shape without a path is enough here, since the line to draw comes from the four
    // coordinates passed to makeLineBitmap.
    e.makeVectorData("<v:shape></v:shape>");
    e.setStrokeColorStr("#FF802020");
    e.setStrokeSize(3);
    e.setIsArrowSt(true);
    e.setIsArrowEd(true);
    e.makeLineBitmap(10, 66, 66, 10);
    const VMLBitmap* b = e.getBitmap();
    ASSERT_NE(b, nullptr);
    // makeLineBitmap takes no size, yet its picture must be 256 by 256 too, because ExpectGolden
    // checks that first.
    ExpectGolden("line_bitmap_arrows", Picture{b->width, b->height, vml_test::Copy(*b)});
}

// --- The same outlines drawn by librsvg ---

bool HaveRsvg() {
    // The shell returns 0 only when the program was found and ran; its output is thrown away to
    // keep the test log readable.
    return std::system("rsvg-convert --version > /dev/null 2>&1") == 0;
}

// Renders an SVG outline given in shape units (the drawing maps shape point p to pixel
// (p + 4320) * 256 / 30240) filled in opaque black.
Picture RenderSvg(const kavel_test::TempDir& dir, const std::string& name,
                  const std::string& path) {
    // 30240 is 21600 plus a margin of 4320 on both sides. Shape point 0 lands at 4320 * 256 /
    // 30240 = 36.6 pixels and 21600 at 219.4.
    const double scale = kSize / 30240.0;
    const std::string svg = dir / (name + ".svg");
    const std::string png = dir / (name + ".png");
    // SVG applies the rightmost transform first, so points are moved by the margin and then
    // scaled. The unnamed stream closes at the end of the statement, so the file is complete
    // before rsvg-convert reads it.
    std::ofstream(svg) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\">"
                       << "<g transform=\"scale(" << scale << ") translate(4320,4320)\">"
                       << "<path fill=\"#000000\" fill-rule=\"nonzero\" d=\"" << path
                       << "\"/></g></svg>";
    Picture p;
    // Single quotes protect spaces in the paths, so name must not contain a single quote.
    const std::string command = "rsvg-convert -w 256 -h 256 -o '" + png + "' '" + svg + "'";
    // After a failed run the unfilled picture goes back, and the width check in the test catches
    // it.
    if (std::system(command.c_str()) != 0) return p;
    kavel_test::ReadPng(png, p);
    return p;
}

// Opaque black without a stroke matches the SVG, which has a fill and no outline; a stroke would
// widen our shape and spoil the comparison.
Picture RenderFilled(const std::string& text) {
    VectorixIF e;
    e.makeVectorData(text.c_str());
    e.setFillColorStr("#FF000000");
    e.setStrokeSize(0);
    e.makeBitmap(kSize, kSize, 0);
    const VMLBitmap* b = e.getBitmap();
    return b ? Picture{b->width, b->height, vml_test::Copy(*b)} : Picture();
}

TEST(VectorixIFGolden, ArcsAndQuadrantsAgreeWithSvg) {
    // Skipping shows in the test report that nothing was compared, where a plain return would
    // count as a pass.
    if (!HaveRsvg()) GTEST_SKIP() << "rsvg-convert is not installed";
    kavel_test::TempDir dir;
    // The ray through the top-right corner of a 2:1 box meets the ellipse at parametric 45.
    const double c = std::cos(std::numbers::pi / 4);
    char corner[128];
    // With c = 0.7071 the end point is 10800 + 7636.753 = 18436.753 and 5400 - 3818.377 =
    // 1581.623. The ray has to be turned into a point on the ellipse because an SVG arc must end
    // on its curve.
    std::snprintf(corner, sizeof corner, "M21600 5400 A10800 5400 0 0 0 %.3f %.3f Z",
                  10800 + 10800 * c, 5400 - 5400 * c);
    struct Case {
        const char* name;
        std::string vml;
        std::string svg;
    };
    // In the SVG arcs the two flags before the end point are "large arc" and "sweep", and sweep 1
    // runs clockwise on screen. ar and at pair with sweep 0, wr and wa with 1. wa_pie goes
    // clockwise from the right side to the top, which is 270 degrees, so it also needs the large
    // arc flag.
    const Case cases[] = {
        {"ar_chord", "ar0,0,21600,21600,21600,10800,10800,0xe",
         "M21600 10800 A10800 10800 0 0 0 10800 0 Z"},
        {"at_pie", "m10800,10800at0,0,21600,21600,21600,10800,10800,0xe",
         "M10800 10800 L21600 10800 A10800 10800 0 0 0 10800 0 Z"},
        {"wa_pie", "m10800,10800wa0,0,21600,21600,21600,10800,10800,0xe",
         "M10800 10800 L21600 10800 A10800 10800 0 1 1 10800 0 Z"},
        {"wr_chord", "wr0,0,21600,21600,10800,0,21600,10800xe",
         "M10800 0 A10800 10800 0 0 1 21600 10800 Z"},
        {"ar_half_ellipse", "ar0,0,21600,10800,21600,5400,0,5400xe",
         "M21600 5400 A10800 5400 0 0 0 0 5400 Z"},
        {"ar_corner_ray", "ar0,0,21600,10800,21600,5400,21600,0xe", corner},
        {"al_chord", "al10800,10800,10800,5400,0,90xe",
         "M21600 10800 A10800 5400 0 0 0 10800 5400 Z"},
        {"ae_half", "m10800,10800ae10800,10800,10800,10800,0,-180xe",
         "M10800 10800 L21600 10800 A10800 10800 0 0 1 0 10800 Z"},
        {"qx_quarter", "m0,0qx21600,21600l0,21600xe",
         "M0 0 A21600 21600 0 0 1 21600 21600 L0 21600 Z"},
        {"qy_circle", "m0,10800qy10800,0,21600,10800,10800,21600,0,10800xe",
         "M0 10800 A10800 10800 0 0 1 10800 0 A10800 10800 0 0 1 21600 10800 "
         "A10800 10800 0 0 1 10800 21600 A10800 10800 0 0 1 0 10800 Z"},
        {"qb_curve", "m21600,21600qb0,21600xe", "M21600 21600 Q0 21600 0 0 Z"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Picture ours = RenderFilled(ShapeWithPath(k.vml));
        const Picture theirs = RenderSvg(dir, k.name, k.svg);
        // A failed conversion ends the whole test here, whereas a mismatch further down is
        // recorded and the loop goes on.
        ASSERT_EQ(theirs.width, kSize);
        // A blank picture of ours is reported as such here, before pixels are counted. The
        // const_cast is needed because VMLBitmap takes a pointer to non-const pixels.
        ASSERT_FALSE(vml_test::Bounds(VMLBitmap{ours.width, ours.height, 4,
                                                const_cast<uint8_t*>(ours.pixels.data())})
                         .empty());
        Picture diff;
        const int bad = kavel_test::Mismatches(ours, theirs, &diff);
        if (!kavel_test::WithinGoldenLimits(bad, theirs)) {
            // Our picture and the difference picture are kept just for a mismatch, and the message
            // says where to find them.
            const std::string out =
                kavel_test::KeepMismatch("vml", std::string("svg-") + k.name, ours, diff);
            ADD_FAILURE() << bad << " pixels differ; see " << out;
        }
    }
}

}  // namespace
