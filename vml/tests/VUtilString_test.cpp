/*
 * Pins down the edge cases of the string helpers and number readers. The readers return a VStatus
 * and touch their output on success alone, which the tables check with a preset value. The last
 * test repeats two reads under a comma-decimal locale and puts the old locale back before
 * checking.
 */
#include "util/VUtilString.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

using namespace Vectorix;
using namespace Vectorix::VUtilString;

TEST(VUtilString, PrefixAndSuffix) {
    EXPECT_TRUE(startsWith("v:shape", "v:"));
    // An empty prefix or suffix does not match, unlike std::string::starts_with, which accepts it.
    EXPECT_FALSE(startsWith("v:shape", ""));
    EXPECT_FALSE(startsWith("v", "v:"));
    EXPECT_TRUE(endsWith("100pt", "pt"));
    EXPECT_FALSE(endsWith("100pt", ""));
    EXPECT_FALSE(endsWith("t", "pt"));
}

TEST(VUtilString, Substring) {
    EXPECT_EQ(substring("#abc", 1), "abc");
    EXPECT_EQ(substring("#", 1), "");
    // A start past the end gives an empty string, where std::string::substr would throw.
    EXPECT_EQ(substring("abc", 9), "");
    // The third argument is an end index, not a length: 1 to 3 takes "b" and "c". An end past the
    // text is cut back, and an end before the start gives an empty string.
    EXPECT_EQ(substring("abcdef", 1, 3), "bc");
    EXPECT_EQ(substring("abc", 2, 99), "c");
    EXPECT_EQ(substring("abc", 3, 1), "");
}

TEST(VUtilString, EqualsIgnoreCase) {
    EXPECT_TRUE(equalsIgnoreCase("v:Shape", "V:SHAPE"));
    EXPECT_FALSE(equalsIgnoreCase("v:shape", "v:shape "));
    EXPECT_TRUE(equalsIgnoreCase("", ""));
    // Only ASCII letters fold: bytes above 127 compare as they are.
    EXPECT_FALSE(equalsIgnoreCase("\xC4", "\xE4"));
}

// Empty pieces are kept, so "a," gives "a" and "". Empty text gives one empty piece, and an empty
// delimiter returns the text whole.
TEST(VUtilString, Split) {
    struct Case {
        const char* delimiter;
        const char* text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {",", "1,,2", {"1", "", "2"}},
        {",", "abc", {"abc"}},
        {",", "", {""}},
        {",", ",", {"", ""}},
        {",", "a,", {"a", ""}},
        {";", "#001;0,0", {"#001", "0,0"}},
        // A longer delimiter skips one character only.
        {"ab", "xaby", {"x", "by"}},
        {"", "abc", {"abc"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split(c.delimiter, c.text), c.pieces) << c.text;
}

TEST(VUtilString, WhiteSpaceAndReplace) {
    EXPECT_EQ(removeSpaces(" a\tb\nc\rd\fe\vf "), "abcdef");
    EXPECT_EQ(replaceAll("sum 1 2 ", " ", ","), "sum,1,2,");
    // Replacing goes from left to right without overlap: the first two letters become "b" and the
    // third is left over. An empty search text changes nothing.
    EXPECT_EQ(replaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(toLowerCase("M0,0L10XE"), "m0,0l10xe");
    EXPECT_TRUE(contains("#0x1F", "0x"));
    EXPECT_FALSE(contains("#1F", "0x"));
}

TEST(VUtilString, ToHexString) {
    EXPECT_EQ(toHexString(255), "ff");
    EXPECT_EQ(toHexString(0), "0");
    // Negative numbers print as their 32-bit two's complement.
    EXPECT_EQ(toHexString(-1), "ffffffff");
    EXPECT_EQ(toHexString(0x1000), "1000");
}

// "0x" selects base 16 even when it is not in front: "1F0x" reads as 0x1F0, which is 496. Reading
// stops at the first character that does not fit, but at least one digit is needed. The signed
// 32-bit limit holds for hex too, so "0xFFFFFFFF" fails here.
TEST(VUtilString, ParseInt) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    const Case cases[] = {
        {"0x1F", true, 31},       {"0X1f", true, 31},
        {"12", true, 12},         {"12abc", true, 12},
        {"  -7", true, -7},       {"+3", true, 3},
        {"1F0x", true, 0x1F0},    {"2147483647", true, 2147483647},
        {"abc", false, 0},        {"", false, 0},
        {"0x", false, 0},         {"-", false, 0},
        {"2147483648", false, 0}, {"0xFFFFFFFF", false, 0},
    };
    for (const Case& c : cases) {
        // No case expects -99, so finding it afterwards means that the output was not written.
        int32_t v = -99;
        const VStatus s = parseInt(c.text, v);
        EXPECT_EQ(s.ok(), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : -99) << c.text;
    }
    int32_t v = 0;
    const VStatus s = parseInt("abc", v);
    EXPECT_EQ(s.message(), "Unable to format [abc] as a number!");
}

TEST(VUtilString, ParseUnsignedLong) {
    uint32_t v = 0;
    EXPECT_TRUE(parseUnsignedLong("0xFFFFFFFF", v).ok());
    EXPECT_EQ(v, 0xFFFFFFFFu);
    EXPECT_TRUE(parseUnsignedLong("0x80FF0000", v).ok());
    EXPECT_EQ(v, 0x80FF0000u);
    // A minus sign wraps around as in strtoul, so -1 becomes the largest 32-bit value.
    // "0x100000000" needs 33 bits and fails.
    EXPECT_TRUE(parseUnsignedLong("-1", v).ok());
    EXPECT_EQ(v, 0xFFFFFFFFu);
    EXPECT_FALSE(parseUnsignedLong("0x100000000", v).ok());
    EXPECT_FALSE(parseUnsignedLong("0x", v).ok());
    EXPECT_FALSE(parseUnsignedLong("0xZZ", v).ok());
}

// The longest start that is a number counts: "1e" reads as 1 because its exponent has no digits,
// and "1.5.3" as 1.5. Too large a value fails, too small a one gives 0, and the words "inf" and
// "nan" are refused.
TEST(VUtilString, ParseFloat) {
    struct Case {
        const char* text;
        bool ok;
        float value;
    };
    const Case cases[] = {
        {"4.5", true, 4.5f}, {".5", true, 0.5f}, {"-0.5", true, -0.5f}, {" 12x", true, 12},
        {"1e3", true, 1000}, {"1e", true, 1},    {"+2", true, 2},       {"1.5.3", true, 1.5f},
        {"1e-60", true, 0},  {"", false, 0},     {"abc", false, 0},     {"inf", false, 0},
        {"nan", false, 0},   {".", false, 0},    {"+-1", false, 0},     {"1e60", false, 0},
        {"-", false, 0},
    };
    for (const Case& c : cases) {
        float v = -99;
        const VStatus s = parseFloat(c.text, v);
        EXPECT_EQ(s.ok(), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(v, c.value) << c.text;
        else
            EXPECT_EQ(v, -99) << c.text;
    }
    float v = 0;
    EXPECT_EQ(parseFloat("", v).message(), "Unable to format [] as a number!");
}

// The host program runs under the user's locale; numbers must still read with a decimal point.
TEST(VUtilString, NumbersIgnoreTheProcessLocale) {
    // Copied into a string because later setlocale calls may overwrite the text behind the
    // returned pointer.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
    const char* set = nullptr;
    for (const char* name : names) {
        // setlocale returns null and changes nothing for a locale that is not installed, so the
        // skip below has nothing to restore.
        if ((set = std::setlocale(LC_ALL, name))) break;
    }
    if (!set) GTEST_SKIP() << "no comma-decimal locale installed";
    float f = 0;
    int32_t i = 0;
    const bool floatOk = parseFloat("4.5", f).ok();
    const bool intOk = parseInt("0x1F", i).ok();
    // The old locale returns before the checks, so that they and their messages do not run under
    // the comma-decimal one.
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_TRUE(floatOk);
    EXPECT_EQ(f, 4.5f);
    EXPECT_TRUE(intOk);
    EXPECT_EQ(i, 31);
}

}  // namespace
