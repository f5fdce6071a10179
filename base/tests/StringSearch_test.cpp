// Comparison, search, trimming, case conversion and tokens of Orvi::String.
#include <gtest/gtest.h>

#include <string>

#include "StringTestSupport.h"
#include "orvi/Error.h"
#include "orvi/String.h"

namespace {

using Orvi::Error;
using Orvi::String;
using kavel_test::U;
using kavel_test::Units;
using stringtest::Made;
using stringtest::ResetError;

// Every comparison is checked through all three argument forms.
struct Cmp {
    // The text of other and otherUtf8 must be the same in each row, once in UTF-16 and once in
    // UTF-8, or the three forms could not agree.
    const char16_t* mine;
    const char16_t* other;
    const char* otherUtf8;
    int count;  // -1: the form without a count
    int expected;
};

// Runs the same comparison with a String, with UTF-16 units and with UTF-8 text. Any disagreement
// is reported here, so the caller needs to check only the one result returned.
int CompareAll(const Cmp& c, bool ignoreCase) {
    Made mine(c.mine), other(c.other);
    int results[3];
    if (c.count < 0) {
        results[0] = ignoreCase ? mine.s.CompareToIgnoreCase(&other.s) : mine.s.CompareTo(&other.s);
        results[1] =
            ignoreCase ? mine.s.CompareToIgnoreCase(U(c.other)) : mine.s.CompareTo(U(c.other));
        results[2] =
            ignoreCase ? mine.s.CompareToIgnoreCase(c.otherUtf8) : mine.s.CompareTo(c.otherUtf8);
    } else {
        results[0] = ignoreCase ? mine.s.CompareToIgnoreCase(&other.s, c.count)
                                : mine.s.CompareTo(&other.s, c.count);
        results[1] = ignoreCase ? mine.s.CompareToIgnoreCase(U(c.other), c.count)
                                : mine.s.CompareTo(U(c.other), c.count);
        results[2] = ignoreCase ? mine.s.CompareToIgnoreCase(c.otherUtf8, c.count)
                                : mine.s.CompareTo(c.otherUtf8, c.count);
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
    return results[0];
}

TEST(StringCompare, Ordinal) {
    // The results are exactly -1, 0 or 1, not just a sign. A count limits how many units are
    // compared: "abcxyz" and "abcdef" are equal for 3, but at 4 the x (0x78) is above the d
    // (0x64). A count beyond the shorter text still notices the length, so "ab" is below "abc" for
    // 3 and equal to it for 2.
    const Cmp cases[] = {
        {u"ab", u"abc", "abc", -1, -1},
        {u"abc", u"ab", "ab", -1, 1},
        {u"abc", u"abc", "abc", -1, 0},
        {u"", u"", "", -1, 0},
        {u"", u"a", "a", -1, -1},
        {u"abcxyz", u"abcdef", "abcdef", 3, 0},
        {u"abcxyz", u"abcdef", "abcdef", 4, 1},
        {u"abc", u"xyz", "xyz", 0, 0},
        {u"\u00e9", u"z", "z", -1, 1},              // unsigned unit order
        {u"\uffff", u"\u0100", "\xC4\x80", -1, 1},  // not signed 16-bit
        {u"a", u"A", "A", -1, 1},
        {u"\U0001F600", u"\U0001F600", "\xF0\x9F\x98\x80", -1, 0},
        {u"ab", u"abc", "abc", 2, 0},
        {u"ab", u"abc", "abc", 3, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.otherUtf8 << " count " << c.count);
        EXPECT_EQ(CompareAll(c, false), c.expected);
    }
}

TEST(StringCompare, IgnoreCaseFoldsOnlyAsciiLetters) {
    // Case decides only whether two letters match. At the first real difference the raw units are
    // compared, not folded ones: "_" (0x5F) is above "A" (0x41) but below "a" (0x61), so "a_"
    // comes after "aA" and before "aa". Folding both sides to one case first would break one of
    // the last two rows.
    const Cmp cases[] = {
        {u"abd", u"ABC", "ABC", -1, 1},
        {u"a_", u"aA", "aA", -1, 1},
        {u"a_", u"aa", "aa", -1, -1},
        {u"Hello", u"hELLO", "hELLO", -1, 0},
        {u"HELLO world", u"hello WORLD", "hello WORLD", -1, 0},
        {u"\u00c4", u"\u00e4", "\xC3\xA4", -1, -1},  // no folding outside ASCII
        {u"abcX", u"ABCy", "ABCy", 3, 0},
        {u"abcX", u"ABCy", "ABCy", 4, -1},
        {u"[", u"a", "a", -1, -1},  // 0x5B vs 0x61, raw
        {u"A", u"[", "[", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.otherUtf8 << " count " << c.count);
        EXPECT_EQ(CompareAll(c, true), c.expected);
    }
}

TEST(StringCompare, InvalidCallsNeverReadAsEqual) {
    Made m(u"abc");
    String none;
    ResetError();
    // Only "not 0" is required, since the value itself means nothing here; the code tells a null
    // argument from an unconstructed String.
    EXPECT_NE(m.s.CompareTo(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    ResetError();
    EXPECT_NE(m.s.CompareTo(&none), 0);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    ResetError();
    EXPECT_NE(none.CompareToIgnoreCase("abc"), 0);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
}

// Positions count UTF-16 units, also for a UTF-8 needle. An empty needle is found at 0 from the
// front and at the length from the back. Matches may overlap: in "aaaa" the last "aa" starts at 2.
TEST(StringSearch, FindAndReverseFind) {
    struct Case {
        const char16_t* haystack;
        const char16_t* needle;
        const char* needleUtf8;
        int first, last;
    } cases[] = {
        {u"abab", u"b", "b", 1, 3},
        {u"a.b.c", u".", ".", 1, 3},
        {u"abc", u"", "", 0, 3},
        {u"", u"", "", 0, 0},
        {u"abc", u"x", "x", -1, -1},
        {u"abc", u"abc", "abc", 0, 0},
        {u"aaaa", u"aa", "aa", 0, 2},
        {u"caf\u00e9.kvx", u"\u00e9", "\xC3\xA9", 3, 3},
        {u"x\U0001F600y", u"\U0001F600", "\xF0\x9F\x98\x80", 1, 1},
        {u"path/to/file.page", u"/", "/", 4, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.needleUtf8);
        Made hay(c.haystack), needle(c.needle);
        // Leaves E_PERMISSION_DENY as a marker, which the last check of the loop expects to find
        // untouched.
        ResetError();
        EXPECT_EQ(hay.s.Find(&needle.s), c.first);
        EXPECT_EQ(hay.s.Find(U(c.needle)), c.first);
        EXPECT_EQ(hay.s.Find(c.needleUtf8), c.first);
        EXPECT_EQ(hay.s.ReverseFind(&needle.s), c.last);
        EXPECT_EQ(hay.s.ReverseFind(U(c.needle)), c.last);
        EXPECT_EQ(hay.s.ReverseFind(c.needleUtf8), c.last);
        EXPECT_EQ(Error::GetError(), Error::E_PERMISSION_DENY);  // no match sets no code
    }
}

TEST(StringSearch, Failures) {
    Made m(u"abc");
    Made longer(u"abcd");
    String none;
    struct Case {
        const char* name;
        // The results are gathered while the array is built; the loop then checks only that each
        // one is -1.
        int result;
    } cases[] = {
        {"longer utf8", m.s.Find("abcd")},
        {"longer units", m.s.Find(U(u"abcd"))},
        {"longer string", m.s.ReverseFind(&longer.s)},
        {"null", m.s.Find(static_cast<const char*>(nullptr))},
        {"null reverse", m.s.ReverseFind(static_cast<const unsigned short*>(nullptr))},
        {"unconstructed needle", m.s.Find(&none)},
        {"unconstructed string", none.Find("a")},
    };
    // Each call above ran in order; check the code once more per form here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, -1);
    }
    ResetError();
    // A needle longer than the text is an error with a code, unlike a shorter one that is simply
    // not found and sets none.
    EXPECT_EQ(m.s.Find("abcd"), -1);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    ResetError();
    EXPECT_EQ(m.s.ReverseFind(static_cast<const String*>(nullptr)), -1);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
}

// Units up to 0x20 go from both ends, control characters included, and the blank between a and b
// stays. A text of blanks alone becomes empty.
TEST(StringEdit, Trim) {
    struct Case {
        const char16_t* text;
        const char16_t* trimmed;
    } cases[] = {
        {u" \t a b\r\n", u"a b"},
        {u"   ", u""},
        {u"", u""},
        {u"x", u"x"},
        {u"\x1f"
         u"x\x20",
         u"x"},
        {u"\u00a0x\u3000", u"\u00a0x\u3000"},  // only units up to 0x20
    };
    for (const auto& c : cases) {
        Made m(c.text);
        m.s.Trim();
        EXPECT_EQ(Units(m.s), c.trimmed);
        // Trimming shortens the text, so the terminating zero has to stand at the new length.
        EXPECT_EQ(m.s.GetPointer()[m.s.GetLength()], 0);
    }
}

// Only ASCII letters change; the accented first letter keeps its case in both directions.
TEST(StringEdit, CaseConversion) {
    Made upper(u"\u00e4bc-xYz_1");
    upper.s.MakeUpper();
    EXPECT_EQ(Units(upper.s), u"\u00e4BC-XYZ_1");
    Made lower(u"\u00c4BC-XyZ_1");
    lower.s.MakeLower();
    EXPECT_EQ(Units(lower.s), u"\u00c4bc-xyz_1");

    Made empty(u"");
    ResetError();
    // An empty String is refused with the same code as an unconstructed one, even though there is
    // nothing to convert.
    empty.s.MakeLower();
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    String none;
    ResetError();
    none.MakeUpper();
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
}

// A call skips leading delimiters, takes the text up to the next one and consumes that one too.
// From "a//b" it takes "a" and leaves "/b"; the next call skips the slash and takes "b". Each
// character of the delimiter text splits by itself, and an empty delimiter text yields the whole
// string. With nothing left, the call still succeeds and gives an empty token.
TEST(StringToken, SplitsOneTokenPerCall) {
    struct Step {
        const char16_t* token;
        const char16_t* rest;
    };
    struct Case {
        const char16_t* text;
        const char* delimiters;
        std::vector<Step> steps;
    } cases[] = {
        {u"/a/b/", "/", {{u"a", u"b/"}, {u"b", u""}, {u"", u""}}},
        {u"a//b", "/", {{u"a", u"/b"}, {u"b", u""}, {u"", u""}}},
        {u"whole text", "", {{u"whole text", u""}}},
        {u"12:34 56", ": ", {{u"12", u"34 56"}, {u"34", u"56"}, {u"56", u""}}},
        {u"////", "/", {{u"", u""}}},
        {u"a\u00e9b", "\xC3\xA9", {{u"a", u"b"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delimiters);
        for (int form = 0; form < 3; ++form) {
            // Token eats the text, so each argument form starts from a fresh copy, while the steps
            // of one form build on each other.
            Made m(c.text);
            String delimiters;
            ASSERT_TRUE(delimiters.Construct(c.delimiters));
            // Kept in a named variable because the pointer from c_str() is used through all the
            // steps.
            std::u16string delimiterUnits = Units(delimiters);
            for (const auto& step : c.steps) {
                String token;
                // The old content shows that the token replaces the output, also when the token is
                // empty.
                ASSERT_TRUE(token.Construct(U(u"previous")));
                bool ok = form == 0   ? m.s.Token(c.delimiters, &token)
                          : form == 1 ? m.s.Token(&delimiters, &token)
                                      : m.s.Token(U(delimiterUnits.c_str()), &token);
                EXPECT_TRUE(ok);
                EXPECT_EQ(Units(token), step.token);
                EXPECT_EQ(Units(m.s), step.rest);
            }
        }
    }
}

TEST(StringToken, NullOutputStillConsumesAndErrorsAreReported) {
    Made m(u"a.b");
    // Without an output the token is dropped, but the text moves on past it.
    EXPECT_TRUE(m.s.Token(".", nullptr));
    EXPECT_EQ(Units(m.s), u"b");

    ResetError();
    EXPECT_FALSE(m.s.Token(static_cast<const char*>(nullptr), nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    String none;
    ResetError();
    // An unconstructed delimiter String counts as a bad argument, while an unconstructed text, two
    // checks below, is bad data.
    EXPECT_FALSE(m.s.Token(&none, nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    ResetError();
    EXPECT_FALSE(none.Token(".", nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    // An output String that cannot take the token: reported, and nothing consumed.
    ResetError();
    EXPECT_FALSE(m.s.Token(".", &none));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    // The text has stayed at "b" through all the failed calls above.
    EXPECT_EQ(Units(m.s), u"b");
}

}  // namespace
