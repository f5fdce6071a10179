/*
 * Drives VectorixIF through its public calls: makeVectorData loads the markup, setters change how
 * it looks, makeBitmap or makeLineBitmap draws, and the pixels are read back from getBitmap
 * through the vml_test helpers. Order matters, since a load resets the settings and setters called
 * before one have no effect. The trace path and switch are static and outlive an engine. Colours
 * are compared as unsigned ARGB values with alpha in the top byte.
 */
#include "Vectorix/VectorixIF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "VmlTestSupport.h"
#include "kavel_test/TempDir.h"

namespace {

using vml_test::Alpha;
using vml_test::Bounds;
using vml_test::Pixel;

// A shape file as the program writes them: a shapetype with formulas and a shape using it.
const char* kTriangle =
    "<html><body><v:shapetype id=\"_x0000_t5\" coordsize=\"21600,21600\" adj=\"10800\" "
    "path=\"m@0,l,21600r21600,xe\"><v:stroke joinstyle=\"miter\"/><v:formulas>"
    "<v:f eqn=\"val #0\"></v:f></v:formulas></v:shapetype>"
    "<v:shape id=\"s\" type=\"#_x0000_t5\"></v:shape></body></html>";

const char* kSquare =
    "<v:shape coordsize=\"21600,21600\" path=\"m0,0l21600,0,21600,21600,0,21600xe\"></v:shape>";

TEST(VectorixIF, NewEngine) {
    VectorixIF e;
    EXPECT_FALSE(e.getIsValidEngine());
    EXPECT_EQ(e.getBitmap(), nullptr);
    EXPECT_EQ(e.getStrokeSize(), 0.0f);
    EXPECT_EQ(e.getStrokeColor(), 0);
    EXPECT_EQ(e.getFillColor(), 0);
    // With no text loaded these calls are dropped, so the getters below still answer 0 and false.
    e.setStrokeSize(9);
    e.setStrokeColorStr("#FF0000");
    e.setIsLineObject(true);
    EXPECT_EQ(e.getStrokeSize(), 0.0f);
    EXPECT_EQ(e.getStrokeColor(), 0);
    EXPECT_FALSE(e.getIsLineObject());
    e.makeBitmap(10, 10, 0);  // nothing to draw
    EXPECT_EQ(e.getBitmap(), nullptr);
}

TEST(VectorixIF, DefaultsAfterLoading) {
    VectorixIF e;
    e.makeVectorData(kTriangle);
    ASSERT_TRUE(e.getIsValidEngine());
    EXPECT_EQ(e.getStrokeSize(), 4.0f);
    EXPECT_EQ(static_cast<uint32_t>(e.getStrokeColor()), 0xFF000000u);
    EXPECT_EQ(static_cast<uint32_t>(e.getFillColor()), 0x00FFFFFFu);
    EXPECT_FALSE(e.getPossibleFill() || e.getIsLineObject() || e.getIsArrowSt() ||
                 e.getIsArrowEd());

    e.setStrokeSize(2);
    e.setFillColorInt(static_cast<int>(0xFF00FF00));
    e.setIsArrowSt(true);
    e.setPossibleFill(true);
    EXPECT_TRUE(e.getIsArrowSt());
    EXPECT_TRUE(e.getPossibleFill());
    e.makeVectorData(kTriangle);  // a second load resets every setting
    EXPECT_EQ(e.getStrokeSize(), 4.0f);
    EXPECT_EQ(static_cast<uint32_t>(e.getFillColor()), 0x00FFFFFFu);
    EXPECT_FALSE(e.getIsArrowSt());
}

TEST(VectorixIF, ColourRoundTrips) {
    VectorixIF e;
    e.makeVectorData(kTriangle);
    struct Case {
        uint32_t set;
        uint32_t read;
    };
    // A colour goes in as an int, passes through hex text without leading zeros and is parsed
    // again, so small values can come back changed. Zero is the exception to the padding: it reads
    // as 0, not as opaque black.
    const Case cases[] = {
        {0xFF123456, 0xFF123456},
        {0x00FF0000, 0xFFFF0000},  // "#ff0000": six digits read as opaque
        {0, 0},
        {0x80FF0000, 0x80FF0000},
        {0x000000FF, 0xFFFF0000},  // "#ff" pads on the right: opaque red
    };
    for (const Case& c : cases) {
        e.setStrokeColorInt(static_cast<int>(c.set));
        EXPECT_EQ(static_cast<uint32_t>(e.getStrokeColor()), c.read) << std::hex << c.set;
        e.setFillColorInt(static_cast<int>(c.set));
        EXPECT_EQ(static_cast<uint32_t>(e.getFillColor()), c.read) << std::hex << c.set;
    }
    e.setStrokeColorStr("red");
    EXPECT_EQ(static_cast<uint32_t>(e.getStrokeColor()), 0xFFFF0000u);
    e.setStrokeColorStr("#");  // does not read: 0
    EXPECT_EQ(e.getStrokeColor(), 0);
    e.setFillColorStr("#zz");
    EXPECT_EQ(e.getFillColor(), 0);
}

TEST(VectorixIF, StaticHelpers) {
    EXPECT_EQ(VectorixIF::getDefaultLinePathMargin(), 100);
    EXPECT_EQ(VectorixIF::getDefaultStrokeWeight(), 4);
    EXPECT_EQ(VectorixIF::strToHex(""), 0);
    EXPECT_EQ(VectorixIF::strToHex(nullptr), 0);
    EXPECT_EQ(VectorixIF::strToHex("red"), 0);
    EXPECT_EQ(static_cast<uint32_t>(VectorixIF::strToHex("#ff0000")), 0xFFFF0000u);
    EXPECT_EQ(static_cast<uint32_t>(VectorixIF::strToHex("#80FF0000")), 0x80FF0000u);
    EXPECT_EQ(VectorixIF::strToHex("#xyz"), 0);
    for (const auto& [value, text] :
         std::vector<std::pair<int, std::string>>{{255, "ff"}, {0, "0"}, {-16777216, "ff000000"}}) {
        // The caller owns the returned array, and the char[] form of unique_ptr frees it with
        // delete[]. A negative value gives its two's complement digits: -16777216 is 0xFF000000.
        std::unique_ptr<char[]> digits(VectorixIF::intToHexStr(value));
        ASSERT_NE(digits, nullptr);
        EXPECT_STREQ(digits.get(), text.c_str());
    }
}

TEST(VectorixIF, UnreadableTextLeavesTheEngineEmpty) {
    VectorixIF e;
    e.makeVectorData(kSquare);
    e.makeBitmap(20, 20, 0);
    ASSERT_NE(e.getBitmap(), nullptr);
    e.makeVectorData("<v:shape style=\"flip:x\"></v:shape>");
    EXPECT_FALSE(e.getIsValidEngine());
    EXPECT_EQ(e.getStrokeSize(), 0.0f);
    ASSERT_NE(e.getBitmap(), nullptr);  // the earlier bitmap stays
    e.makeVectorData(nullptr);
    EXPECT_TRUE(e.getIsValidEngine());  // the empty text is an empty document
    // With no shapes to draw, the requested 20 by 20 is not used and the result is a 0 by 0 bitmap
    // rather than null.
    e.makeBitmap(20, 20, 0);
    EXPECT_EQ(e.getBitmap()->width, 0);
    EXPECT_EQ(e.getBitmap()->height, 0);
}

TEST(VectorixIF, SizesAreTruncated) {
    VectorixIF e;
    e.makeVectorData(kTriangle);
    e.makeBitmap(100.7f, 50.2f, 0);
    const VMLBitmap* b = e.getBitmap();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, 100);
    EXPECT_EQ(b->height, 50);
    EXPECT_EQ(b->bytesPerPixel, 4);
    EXPECT_FALSE(Bounds(*b).empty());
}

TEST(VectorixIF, FlipsMirrorTheUnflippedPicture) {
    VectorixIF e;
    e.makeVectorData(kTriangle);
    e.setFillColorStr("#FF3366CC");
    e.makeBitmap(61, 40, 0);
    // A copy is needed because the next makeBitmap replaces the engine's picture, and the
    // comparison below would lose its reference.
    const std::vector<uint8_t> plain = vml_test::Copy(*e.getBitmap());
    const int w = 61, h = 40;
    auto at = [&](const std::vector<uint8_t>& p, int x, int y) {
        uint32_t v;
        std::memcpy(&v, p.data() + (static_cast<size_t>(y) * w + x) * 4, 4);
        return v;
    };
    for (int flip : {1, 2, 3, 7, -1}) {
        e.makeBitmap(61, 40, flip);
        const VMLBitmap& b = *e.getBitmap();
        ASSERT_EQ(b.width, w);
        ASSERT_EQ(b.height, h);
        // Bit 1 mirrors top to bottom and bit 2 left to right, so 3 does both. Other values, here
        // 7 and -1, must draw unflipped although their low bits are set.
        const int f = (flip >= 1 && flip <= 3) ? flip : 0;
        int mismatches = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // For flip 2, column 0 must equal column 60 of the plain picture, while column 30
                // is the centre and maps to itself.
                const int sx = (f & 2) ? w - 1 - x : x;
                const int sy = (f & 1) ? h - 1 - y : y;
                if (Pixel(b, x, y) != at(plain, sx, sy)) ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0) << "flip " << flip;
    }
}

TEST(VectorixIF, SizesThatCannotBeDrawn) {
    VectorixIF e;
    e.makeVectorData(kSquare);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const auto& [w, h] : std::vector<std::pair<float, float>>{
             {nan, 10}, {10, nan}, {-1, 10}, {10, -1}, {1e9f, 10}, {inf, inf}, {16385, 1}}) {
        // A good bitmap is made first in each round, so the null afterwards proves that a refused
        // size discards the old picture. A failed makeVectorData, by contrast, keeps it.
        e.makeBitmap(20, 20, 0);
        ASSERT_NE(e.getBitmap(), nullptr);
        e.makeBitmap(w, h, 0);
        EXPECT_EQ(e.getBitmap(), nullptr) << w << " x " << h;
    }
    // Zero is a valid size: it gives a bitmap object with no pixels, not null.
    e.makeBitmap(0, 0, 3);
    ASSERT_NE(e.getBitmap(), nullptr);
    EXPECT_EQ(e.getBitmap()->width, 0);
    e.makeLineBitmap(0, 0, nan, 0);
    EXPECT_EQ(e.getBitmap(), nullptr);
}

TEST(VectorixIF, LineBitmaps) {
    VectorixIF empty;
    // Unlike makeBitmap, this works without loaded text. The size is the distance between the ends
    // plus the margin of 100 on both sides: 300 + 200 wide, 0 + 200 high.
    empty.makeLineBitmap(0, 0, 300, 0);
    ASSERT_NE(empty.getBitmap(), nullptr);
    EXPECT_EQ(empty.getBitmap()->width, 500);
    EXPECT_EQ(empty.getBitmap()->height, 200);
    EXPECT_TRUE(Bounds(*empty.getBitmap(), 0).empty());

    VectorixIF e;
    e.makeVectorData(kSquare);
    e.setStrokeColorStr("#FF0000FF");
    e.setIsArrowEd(true);
    // The end lies left of and above the start, so the size comes from absolute differences.
    // Shifted by the margin, the start (300, 50) lands on (400, 150) and the end (0, 0) on (100,
    // 100), which puts the midpoint at (250, 125).
    e.makeLineBitmap(300, 50, 0, 0);
    const VMLBitmap& b = *e.getBitmap();
    EXPECT_EQ(b.width, 500);
    EXPECT_EQ(b.height, 250);
    EXPECT_EQ(Pixel(b, 250, 125), 0xFF0000FFu);  // the middle of the line
    // The end arrow's two strokes leave the tip (100, 100) back toward the start, 30 degrees
    // either side of the line; a point beside the line between them stays clear.
    EXPECT_GT(Alpha(b, 112, 110), 100u);
    EXPECT_GT(Alpha(b, 115, 94), 100u);
    EXPECT_EQ(Alpha(b, 140, 130), 0u);
}

TEST(VectorixIF, BadFormulasAndShapesAfterThem) {
    VectorixIF e;
    // Formula 0 divides 1 * 2 by 0, formula 1 takes the root of -1, and formula 2 builds on
    // formula 0, so these results reach move, line, arc and curve commands alike. The second shape
    // adds a negative width and stroke weight.
    e.makeVectorData(
        "<v:shapetype id=\"t\" path=\"m@0,@1l@2,@2ar@0,@0,@1,@1,@2,@2,@0,@1qx@1,@0al@0,@0,@1,@1,0,"
        "@2e\"><v:formulas><v:f eqn=\"prod 1 2 0\"/><v:f eqn=\"sqrt -1\"/>"
        "<v:f eqn=\"sum @0 0 @0\"/></v:formulas></v:shapetype>"
        "<v:shape type=\"#t\"></v:shape>"
        "<v:shape style=\"width:-80\" path=\"m0,0l21600,21600\" strokeweight=\"-5\"></v:shape>"
        "<v:shape path=\"m0,0l21600,0,21600,21600,0,21600x\"></v:shape>");
    e.setFillColorStr("#FF00FF00");
    e.setStrokeSize(-1);
    e.makeBitmap(100, 100, 0);
    ASSERT_NE(e.getBitmap(), nullptr);
    // The last, plain square is drawn despite the shapes before it.
    EXPECT_EQ(Pixel(*e.getBitmap(), 50, 50), 0xFF00FF00u);
}

TEST(VectorixIF, PossibleFillFollowsTheLastShape) {
    VectorixIF e;
    e.makeVectorData(kTriangle);
    // Loading leaves the flag false; drawing sets it. The closed triangle gives true, an image
    // after an open line gives false, and the oval gives true.
    e.makeBitmap(50, 50, 0);
    EXPECT_TRUE(e.getPossibleFill());
    e.makeVectorData("<v:shape path=\"m0,0l5,5\"></v:shape><v:image></v:image>");
    e.makeBitmap(50, 50, 0);
    EXPECT_FALSE(e.getPossibleFill());
    e.makeVectorData("<v:oval></v:oval>");
    e.makeBitmap(50, 50, 0);
    EXPECT_TRUE(e.getPossibleFill());
}

TEST(VectorixIF, TraceSwitch) {
    kavel_test::TempDir dir;
    const std::string file = dir / "vectorix.txt";
    // Naming the path neither turns tracing on nor creates the file, as the failed open below
    // shows.
    VectorixIF::setTracePath(file.c_str());
    {
        VectorixIF e;
        e.makeVectorData(kSquare);  // off: nothing
    }
    std::ifstream before(file);
    EXPECT_FALSE(before.good());

    VectorixIF::DebugStart();
    {
        // The inner block destroys the engine before DebugEnd; otherwise the ~VectorixIF() record
        // would be missing.
        VectorixIF e;
        e.makeVectorData(kSquare);
        e.makeBitmap(30, 30, 0);
    }
    VectorixIF::DebugEnd();
    VectorixIF after;
    after.makeVectorData(kSquare);
    // The path is static and would otherwise carry over into later tests, past the life of the
    // temporary directory.
    VectorixIF::setTracePath(nullptr);

    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string t = text.str();
    for (const char* record :
         {"] [VectorixIF()]\n", "] [makeVectorData] [START]\n", "] [ParseStart]\n",
          "] [makeVectorData] [END]\n", "] [makeBitmap] [START]\n", "] [createPicture]\n",
          "] [createPath] [MoveTo] [", "] [makeBitmap] [END]\n", "] [~VectorixIF()]\n"}) {
        EXPECT_NE(t.find(record), std::string::npos) << record;
    }
    // Only the one engine's records: the later engine wrote nothing.
    size_t constructions = 0;
    // The destructor's record is not counted, because a ~ follows its opening bracket.
    for (size_t p = t.find("[VectorixIF()]"); p != std::string::npos;
         p = t.find("[VectorixIF()]", p + 1)) {
        ++constructions;
    }
    EXPECT_EQ(constructions, 1u);
}

}  // namespace
