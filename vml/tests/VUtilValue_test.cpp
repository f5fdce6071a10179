/*
 * Checks how attribute text becomes booleans, numbers, colors, points and style records, and how
 * the tokenizer cuts text. Most converters return a VStatus and write through an argument, while
 * parseBoolean and parseArrow answer directly. Outputs are often preset to an unlikely value, to
 * tell "left alone" from "set to zero". The style parsers build on the same number rules, so a bad
 * number in a style gives the same message as parseUnitValue.
 */
#include "util/VUtilValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/VStringTokenizer.h"
#include "vector/attribute/VAttributeCore.h"

namespace {

using namespace Vectorix;
using namespace Vectorix::VUtilValue;

// The first letter decides and case matters: "tx" is true, "True" is false.
TEST(VUtilValue, ParseBoolean) {
    EXPECT_TRUE(parseBoolean("t"));
    EXPECT_TRUE(parseBoolean("true"));
    EXPECT_TRUE(parseBoolean("tx"));
    EXPECT_FALSE(parseBoolean("True"));
    EXPECT_FALSE(parseBoolean("T"));
    EXPECT_FALSE(parseBoolean("f"));
    EXPECT_FALSE(parseBoolean(""));
}

TEST(VUtilValue, ParseUnitValue) {
    struct Case {
        const char* text;
        float value;
    };
    // Units are dropped, not converted, so 100in and 100pt both give 100. Text that begins with
    // "0." reads as 1, as "0.75pt" and "0.0" show, while ".5" and "-0.5" keep their value.
    const Case cases[] = {
        {"", 0},
        {"100pt", 100},
        {"100px", 100},
        {"100in", 100},
        {"100", 100},
        {"0.75pt", 1},
        {"0.5", 1},
        {"0.0", 1},
        {"0", 0},
        {"-0.5", -0.5f},
        {".5", 0.5f},
        {"12.5%", 12.5f},
        {"65536f", 65536},
        {"7mm", 7},
        {"3em", 3},
        {"2ex", 2},
        {"4cm", 4},
        {"1pc", 1},
        {"21600", 21600},
        // Only one suffix goes; what is left stops the conversion.
        {"5ptpt", 5},
    };
    for (const Case& c : cases) {
        float v = -99;
        EXPECT_TRUE(parseUnitValue(c.text, v).ok()) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    float v = -99;
    const VStatus s = parseUnitValue("abc", v);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.message(), "Unable to format [abc] as a number!");
    EXPECT_EQ(v, -99);
    // Empty text reads as 0, but a suffix with nothing before it is an error.
    EXPECT_FALSE(parseUnitValue("pt", v).ok());
}

TEST(VUtilValue, ParseOpacity) {
    struct Case {
        const char* text;
        float value;
    };
    // The number is stored as written, without scaling for "%" or "f", and "0.5" stays 0.5 here,
    // unlike in parseUnitValue. Empty text keeps the old opacity.
    const Case cases[] = {{"50%", 50}, {"0.5", 0.5f}, {"32768f", 32768}, {"", 7}};
    for (const Case& c : cases) {
        VAttributeShape shape;
        shape.opacity = 7;
        EXPECT_TRUE(parseOpacity(c.text, shape).ok()) << c.text;
        EXPECT_EQ(shape.opacity, c.value) << c.text;
    }
    VAttributeShape shape;
    shape.opacity = 7;
    EXPECT_FALSE(parseOpacity("half", shape).ok());
    EXPECT_EQ(shape.opacity, 7);
}

TEST(VUtilValue, ParseColor) {
    struct Case {
        const char* text;
        uint32_t argb;
    };
    // Short hex is filled with zeros on the right: "#ABC" becomes ABC000 with alpha FF, and seven
    // digits are filled to eight, with alpha in front. "#000000" gives 0, so opaque black has to
    // be written "#FF000000". Names ignore case, and an unknown name such as "orange" gives 0
    // without an error.
    const Case cases[] = {
        {"#FF0000", 0xFFFF0000},
        {"#80FF0000", 0x80FF0000},
        {"#ABC", 0xFFABC000},
        {"#1234567", 0x12345670},
        {"#000000", 0},
        {"#00000000", 0},
        {"Red", 0xFFFF0000},
        {"darkGray", 0xFF444444},
        {"orange", 0},
        {"", 0},
        {"white", 0xFFFFFFFF},
        {"MAGENTA", 0xFFFF00FF},
        {"#00FFFFFF", 0x00FFFFFF},
        {"#FF000000", 0xFF000000},
        {"#0x10", 0},
    };
    for (const Case& c : cases) {
        // No case expects 1, so a result of 0 is known to have been written.
        uint32_t v = 1;
        EXPECT_TRUE(parseColor(c.text, v).ok()) << c.text;
        EXPECT_EQ(v, c.argb) << c.text;
    }
    for (const char* bad : {"#", "#xyz", "#123456789"}) {
        uint32_t v = 1;
        EXPECT_FALSE(parseColor(bad, v).ok()) << bad;
        EXPECT_EQ(v, 1u) << bad;
    }
}

TEST(VUtilValue, ParsePoint) {
    struct Case {
        const char* text;
        VPointF point;
    };
    // A comma, a space or both separate the numbers, and a third number is ignored. Empty text
    // changes neither coordinate, but an empty first field sets x to 0.
    const Case cases[] = {
        {"10,20", {10, 20}},
        {"10 20", {10, 20}},
        {"10, 20", {10, 20}},
        {"10,20,30", {10, 20}},
        {"0.5,0.5", {1, 1}},
        {"", {3, 4}},
        {",5", {0, 5}},
        {"7pt,8pt", {7, 8}},
        // A single value leaves the second number as it was.
        {"5", {5, 4}},
    };
    for (const Case& c : cases) {
        VPointF p{3, 4};
        EXPECT_TRUE(parsePoint(c.text, p).ok()) << c.text;
        EXPECT_EQ(p, c.point) << c.text;
    }
    VPointF p{3, 4};
    EXPECT_FALSE(parsePoint("1,x", p).ok());
    EXPECT_EQ(p, (VPointF{3, 4}));  // nothing half-set

    // Preset to true so that the false for empty text is seen to be written. The status is ok in
    // both cases, so filled is what tells a caller whether a pair was there.
    bool filled = true;
    VPointF size{21600, 21600};
    EXPECT_TRUE(parseCoordPair("", size, filled).ok());
    EXPECT_FALSE(filled);
    EXPECT_TRUE(parseCoordPair("1000,500", size, filled).ok());
    EXPECT_TRUE(filled);
    EXPECT_EQ(size, (VPointF{1000, 500}));
}

// The whole word must match, in any case: "blocks" is refused although it begins with "block".
TEST(VUtilValue, ParseArrow) {
    for (const char* yes : {"block", "Classic", "DIAMOND", "oval", "open"}) {
        EXPECT_TRUE(parseArrow(yes)) << yes;
    }
    for (const char* no : {"none", "", "blocks", "arrow"}) EXPECT_FALSE(parseArrow(no)) << no;
}

TEST(VUtilValue, ParseStyleOfTheProgramsShapes) {
    VCommonStyle style;
    style.rotation = 9;
    ASSERT_TRUE(parseStyle(style,
                           "position:absolute;left:0;margin-left:0pt;margin-top:0pt;width:100pt;"
                           "height:100pt;z-index:251624962;mso-position-horizontal-relative:page;"
                           "mso-position-vertical-relative:page")
                    .ok());
    EXPECT_EQ(style.position, "absolute");
    EXPECT_EQ(style.left, 0);
    EXPECT_EQ(style.marginLeft, 0);
    EXPECT_EQ(style.marginTop, 0);
    EXPECT_EQ(style.width, 100);
    EXPECT_EQ(style.height, 100);
    // A float this large moves in steps of 16, so both sides hold 251624960 and the comparison is
    // exact.
    EXPECT_EQ(style.zIndex, 251624962.0f);
    EXPECT_EQ(style.rotation, 9);  // untouched
    EXPECT_EQ(style.top, 0);
    EXPECT_EQ(style.visibility, "");
}

TEST(VUtilValue, ParseStyleForms) {
    VCommonStyle style;
    // Spaces around names and values do not matter here, in contrast to parseTextBoxStyle below.
    ASSERT_TRUE(parseStyle(style, "width : 10pt ; height:20pt").ok());
    EXPECT_EQ(style.width, 10);
    EXPECT_EQ(style.height, 20);

    // Each form starts from a new style, because parseStyle keeps the fields that its text does
    // not set.
    style = VCommonStyle();
    ASSERT_TRUE(parseStyle(style, ";;width:5;;").ok());
    EXPECT_EQ(style.width, 5);

    // A later declaration wins; names ignore case.
    style = VCommonStyle();
    ASSERT_TRUE(parseStyle(style, "WIDTH:5;width:6;Visibility:hidden").ok());
    EXPECT_EQ(style.width, 6);
    EXPECT_EQ(style.visibility, "hidden");

    // Known names without a value are skipped and change nothing.
    style = VCommonStyle();
    style.width = 3;
    ASSERT_TRUE(parseStyle(style, "flipY;width;height:4").ok());
    EXPECT_EQ(style.width, 3);
    EXPECT_EQ(style.height, 4);

    style = VCommonStyle();
    // flip is read as a number, so a word as its value ends in an error.
    const VStatus s = parseStyle(style, "flip:x");
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.message(), "Unable to format [x] as a number!");

    style = VCommonStyle();
    EXPECT_TRUE(parseStyle(style, "").ok());
    EXPECT_EQ(style.width, 0);
}

TEST(VUtilValue, ParseTextBoxAndTextPathStyles) {
    VCommonTextBoxStyle box;
    ASSERT_TRUE(parseTextBoxStyle(box, "v-text-anchor:middle;padding-left:5pt").ok());
    EXPECT_EQ(box.vTextAnchor, "middle");
    EXPECT_EQ(box.paddingLeft, 5);
    VCommonTextBoxStyle spaced;
    ASSERT_TRUE(parseTextBoxStyle(spaced, " v-text-anchor:middle").ok());
    // The leading space makes this an unknown name, which is skipped without an error.
    EXPECT_EQ(spaced.vTextAnchor, "");

    VCommonTextPathStyle path;
    ASSERT_TRUE(parseTextPathStyle(path,
                                   "font-family:\"Arial\";v-text-kern:t;v-letter-tracking:"
                                   "2;v-same-letter-heights:f;font-size:12pt")
                    .ok());
    // The quotes stay part of the family name, and font-size is kept as text with its unit, while
    // v-letter-tracking becomes a number.
    EXPECT_EQ(path.fontFamily, "\"Arial\"");
    EXPECT_TRUE(path.vTextKern);
    EXPECT_FALSE(path.vSameLetterHeights);
    EXPECT_EQ(path.vLetterTracking, 2);
    EXPECT_EQ(path.fontSize, "12pt");
    EXPECT_FALSE(parseTextPathStyle(path, "v-letter-tightening:wide").ok());
}

TEST(VUtilValue, AttributeCoreReset) {
    VAttributeCore core;
    core.id = "s1";
    core.title = "t";
    core.style.width = 5;
    core.coordsize = {1, 2};
    core.coordorigin = {3, 4};
    core.reset();
    EXPECT_EQ(core.coordsize, (VPointF{21600, 21600}));
    EXPECT_EQ(core.coordorigin, (VPointF{0, 0}));
    EXPECT_EQ(core.style.width, 0);
    // reset restores the geometry and style defaults but keeps id and title.
    EXPECT_EQ(core.id, "s1");
    EXPECT_EQ(core.title, "t");
}

// The loop has to ask hasMoreTokens, because nextToken past the end returns an empty string rather
// than failing.
std::vector<std::string> Tokens(const char* text, const char* delimiter) {
    std::vector<std::string> out;
    VStringTokenizer t(text, delimiter);
    while (t.hasMoreTokens()) out.push_back(t.nextToken());
    return out;
}

TEST(VUtilValue, Tokenizer) {
    using V = std::vector<std::string>;
    // Runs of delimiters give no empty tokens, unlike split, which would keep them.
    EXPECT_EQ(Tokens("a;;b;", ";"), (V{"a", "b"}));
    EXPECT_EQ(Tokens(";;;a;;;b;;;c", ";"), (V{"a", "b", "c"}));
    EXPECT_EQ(Tokens("", ";"), V{});
    EXPECT_EQ(Tokens(";;;", ";"), V{});
    // An empty delimiter gives no tokens at all, where split returns the whole text.
    EXPECT_EQ(Tokens("abc", ""), V{});
    EXPECT_EQ(Tokens("abc", ";"), (V{"abc"}));
    VStringTokenizer t("x", ";");
    EXPECT_EQ(t.nextToken(), "x");
    EXPECT_EQ(t.nextToken(), "");
}

}  // namespace
