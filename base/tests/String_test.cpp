/*
 * Drives Orvi::String and the free functions ToUtf8 and ToLogText through tables of cases and
 * compares text, length, capacity and error code with fixed expected values. A typical row runs
 * one operation on a freshly built String, because the operations change it in place. Where the
 * error code matters, the test first plants a code, makes the call and then reads the code, so a
 * missing or unwanted report shows up. Three states of a String are told apart: unconstructed
 * (length -1), constructed, and constructed without a buffer after a failed allocation. Lengths,
 * indexes and counts are in UTF-16 units, while sizes for UTF-8 output are in bytes and include
 * the closing NUL.
 */
#include "orvi/String.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "String/StringImpl.h"
#include "String/StringLog.h"
#include "StringTestSupport.h"
#include "kavel_test/AllocationFailure.h"
#include "kavel_test/LogCapture.h"
#include "orvi/Error.h"
#include "orvi/Log.h"

namespace {

using kavel_test::U;
using kavel_test::Units;
using kavel_test::Utf8;
using Orvi::Error;
using Orvi::String;
using stringtest::Made;
using stringtest::ResetError;

TEST(String, DefaultConstruction) {
    String s;
    ASSERT_TRUE(s.Construct());
    EXPECT_EQ(s.GetCapacity(), 16);
    EXPECT_EQ(s.GetLength(), 0);
    // The UTF-8 size counts the closing NUL, so an empty text needs 1 byte. An unconstructed
    // String answers 0 instead, which keeps the two states distinguishable.
    EXPECT_EQ(s.GetUTF8Size(), 1);
    EXPECT_TRUE(s.IsEmpty());
    ASSERT_NE(s.GetPointer(), nullptr);
    EXPECT_EQ(s.GetPointer()[0], 0);
    // Construct works once per String: a second call is refused whether or not it brings a text.
    // Changing the content later goes through Set, CopyFrom or SetSubstring.
    ResetError();
    EXPECT_FALSE(s.Construct());
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
    EXPECT_FALSE(s.Construct(U(u"x")));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
}

TEST(String, ConstructionOverloads) {
    String copySource;
    // The capacity of 300 is far from what the text alone would give (3 + 16 = 19), so the "string
    // copy" row can tell that Construct from a String takes over the capacity of the source as
    // well as its text.
    ASSERT_TRUE(copySource.Construct(300));
    ASSERT_TRUE(copySource.Append("abc"));

    struct Case {
        const char* name;
        // The lambdas in the table capture nothing, which is what lets them convert to plain
        // function pointers. They cannot see copySource for that reason, so it is handed to each
        // row as the second argument.
        bool (*make)(String&, const String&);
        std::u16string text;
        // Text overloads reserve 16 units beyond what they store: "hello" gives 5 + 16 = 21, and
        // its first 3 units give 19. A count past the end is cut to the text first, so "hi" with
        // count 10 gives 2 + 16 = 18. A single unit stays at 16, and an explicit capacity is taken
        // as it is, except that 0 becomes 16.
        int capacity;
    } cases[] = {
        {"string copy", [](String& s, const String& src) { return s.Construct(&src); }, u"abc",
         300},
        {"utf16", [](String& s, const String&) { return s.Construct(U(u"hello")); }, u"hello", 21},
        {"utf16 null",
         [](String& s, const String&) {
             return s.Construct(static_cast<const unsigned short*>(nullptr));
         },
         u"", 16},
        {"utf16 empty", [](String& s, const String&) { return s.Construct(U(u"")); }, u"", 16},
        {"utf16 count", [](String& s, const String&) { return s.Construct(U(u"hello"), 3); },
         u"hel", 19},
        {"utf16 count past end", [](String& s, const String&) { return s.Construct(U(u"hi"), 10); },
         u"hi", 18},
        {"utf16 count 0", [](String& s, const String&) { return s.Construct(U(u"hi"), 0); }, u"",
         16},
        {"utf8", [](String& s, const String&) { return s.Construct("h\xC3\xA9llo"); },
         u"h\u00e9llo", 21},
        {"utf8 empty", [](String& s, const String&) { return s.Construct(""); }, u"", 16},
        {"utf8 null",
         [](String& s, const String&) { return s.Construct(static_cast<const char*>(nullptr)); },
         u"", 16},
        {"unit",
         [](String& s, const String&) { return s.Construct(static_cast<unsigned short>('q')); },
         u"q", 16},
        {"char16_t unit", [](String& s, const String&) { return s.Construct(u'q'); }, u"q", 16},
        {"capacity", [](String& s, const String&) { return s.Construct(40); }, u"", 40},
        {"capacity 0", [](String& s, const String&) { return s.Construct(0); }, u"", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        String s;
        ASSERT_TRUE(c.make(s, copySource));
        EXPECT_EQ(Units(s), c.text);
        EXPECT_EQ(s.GetCapacity(), c.capacity);
        // The unit at index GetLength() has to be 0, because callers read GetPointer() as
        // NUL-terminated text. Comparing the text alone could miss a lost terminator.
        EXPECT_EQ(s.GetPointer()[s.GetLength()], 0);
    }
}

// The single-unit overload stores whatever unit it gets, zero included, so the length is 1
// although the text reads as empty. Code that treats length 0 and empty text as the same thing
// goes wrong on such a String.
TEST(String, ConstructFromUnitZeroHoldsOneNul) {
    String s;
    ASSERT_TRUE(s.Construct(static_cast<unsigned short>(0)));
    EXPECT_EQ(s.GetLength(), 1);
    // Starts at 1 so that the 0 read below must have been written by GetChar and cannot be the
    // initial value.
    unsigned short unit = 1;
    ASSERT_TRUE(s.GetChar(0, &unit));
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(s.GetPointer()[0], 0);  // reads as the empty text
    EXPECT_EQ(Utf8(s), "");
}

TEST(String, ConstructionFailures) {
    struct Case {
        const char* name;
        bool (*make)(String&);
        // A null source is a bad argument, while a source that exists but was not constructed
        // counts as bad data. Callers can tell the two mistakes apart by the code.
        unsigned long code;
    } cases[] = {
        {"null source", [](String& s) { return s.Construct(static_cast<const String*>(nullptr)); },
         Error::E_INVALID_ARG},
        {"unconstructed source",
         [](String& s) {
             String none;
             return s.Construct(&none);
         },
         Error::E_INVALID_DATA},
        {"negative count", [](String& s) { return s.Construct(U(u"abc"), -1); },
         Error::E_INVALID_ARG},
        {"negative capacity", [](String& s) { return s.Construct(-5); }, Error::E_INVALID_ARG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        String s;
        ResetError();
        EXPECT_FALSE(c.make(s));
        EXPECT_EQ(Error::GetError(), c.code);
        // A refused Construct must leave no half-built state behind. If it did, the Construct
        // below would fail with E_ALREADY_INIT instead of succeeding.
        EXPECT_EQ(s.GetLength(), -1);  // still unconstructed: it can be constructed now
        EXPECT_TRUE(s.Construct());
    }
}

// The state of the String is checked before the arguments. "Set null" shows it: on a constructed
// String a null text is accepted and empties it, but here the call fails with E_INVALID_DATA like
// the others.
TEST(String, UnconstructedStringFailsWithInvalidData) {
    String s;
    char utf8[8];
    unsigned short unit;
    // The lambdas hold references to s, utf8 and unit, so those are declared first and outlive the
    // list. One String serves all rows because a failing operation leaves it unconstructed.
    const std::vector<std::pair<const char*, std::function<bool()>>> ops = {
        {"Set", [&] { return s.Set("a"); }},
        {"Set null", [&] { return s.Set(static_cast<const char*>(nullptr)); }},
        {"Append", [&] { return s.Append(U(u"a")); }},
        {"Append int", [&] { return s.Append(5); }},
        {"Insert", [&] { return s.Insert(U(u"a"), 0); }},
        {"Insert unit", [&] { return s.Insert(static_cast<unsigned short>('a'), 0); }},
        {"Remove", [&] { return s.Remove(0, 0); }},
        {"SetChar", [&] { return s.SetChar('a', 0); }},
        {"GetChar", [&] { return s.GetChar(0, &unit); }},
        {"SetCapacity", [&] { return s.SetCapacity(4); }},
        {"CopyFrom", [&] { return s.CopyFrom(U(u"a"), 1); }},
        {"SetSubstring", [&] { return s.SetSubstring(U(u"ab"), 0); }},
        {"GetUTF8", [&] { return s.GetUTF8(utf8, sizeof utf8); }},
    };
    for (const auto& [name, op] : ops) {
        SCOPED_TRACE(name);
        ResetError();
        EXPECT_FALSE(op());
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    }
    // The plain getters and Clear have no way to report failure except by their values: -1 for
    // length and capacity, a null pointer, and 0 as UTF-8 size. The planted code must still be
    // there after them, and Clear must not turn the String into a constructed one.
    ResetError();
    EXPECT_EQ(s.GetLength(), -1);
    EXPECT_EQ(s.GetCapacity(), -1);
    EXPECT_EQ(s.GetPointer(), nullptr);
    EXPECT_EQ(s.GetUTF8Size(), 0);
    s.Clear();
    EXPECT_EQ(s.GetLength(), -1);
    EXPECT_EQ(Error::GetError(), Error::E_PERMISSION_DENY);  // these report nothing
}

// A growing buffer takes one and a half times its old capacity, rounded up to a multiple of 4, or
// the needed length if that is larger. From 36 the rule gives 54, rounded to 56; from 84 it gives
// 126, rounded to 128.
TEST(String, GrowthFollowsTheOneAndAHalfRule) {
    String s;
    ASSERT_TRUE(s.Construct());
    std::vector<int> seen{s.GetCapacity()};
    for (int i = 0; i < 400; ++i) {
        ASSERT_TRUE(s.Append(static_cast<unsigned short>('a' + i % 26)));
        // Records a capacity only when it changes, so 400 appends leave just the steps of the
        // growth. Any extra or skipped reallocation changes the list.
        if (s.GetCapacity() != seen.back()) seen.push_back(s.GetCapacity());
    }
    EXPECT_EQ(seen, (std::vector<int>{16, 24, 36, 56, 84, 128, 192, 288, 432}));
    EXPECT_EQ(s.GetLength(), 400);

    struct Case {
        int capacity;
        int appended;
        // The capacity after one append to an empty String. From 5 the half step gives 7, rounded
        // to 8; from 17 it gives 25, rounded to 28. From 16 with 30 units the step of 24 is too
        // small, so exactly 30 is taken without rounding. From 0 the step stays 0 and the needed 1
        // decides.
        int grown;
    } cases[] = {{1, 2, 4}, {5, 6, 8}, {17, 18, 28}, {16, 17, 24}, {16, 30, 30}, {0, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        String t;
        ASSERT_TRUE(t.Construct());
        // Sets the starting capacity exactly, even to values such as 0 or 1 that Construct would
        // not give, since Construct turns 0 into 16.
        ASSERT_TRUE(t.SetCapacity(c.capacity));
        std::u16string text(c.appended, u'x');
        ASSERT_TRUE(t.Append(U(text.c_str())));
        EXPECT_EQ(t.GetCapacity(), c.grown);
        EXPECT_EQ(Units(t), text);
    }
}

// Sixteen units fill the first buffer completely, as the terminator is not counted in the
// capacity. The 17th append is the first to need more room and moves it from 16 to 24. The UTF-8
// form of Append follows the same growth rule as the unit form.
TEST(String, SeventeenOneUnitAppendsGrowOnce) {
    String s;
    ASSERT_TRUE(s.Construct());
    int changes = 0, capacity = s.GetCapacity();
    for (int i = 0; i < 17; ++i) {
        ASSERT_TRUE(s.Append("z"));
        if (s.GetCapacity() != capacity) ++changes;
        capacity = s.GetCapacity();
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(capacity, 24);
}

TEST(String, SetForms) {
    struct Case {
        const char* name;
        bool (*op)(String&);
        bool ok;
        std::u16string text;
        // Each row starts at capacity 100, so these values show that a successful Set drops the
        // old buffer size. The UTF-16 forms start again from 16 and grow by the usual rule: 20
        // units give 24, and 30 units give 30. The UTF-8 form reserves its length plus 16 instead,
        // so the same 20 units give 36.
        int capacity;
        // Read only when the row expects failure; the 0 in the other rows is a filler.
        unsigned long code;
    } cases[] = {
        {"string",
         [](String& s) {
             // The source lives only until the lambda returns, while the text is compared
             // afterwards. Set therefore has to copy the units and must not keep a pointer into
             // the other String.
             Made m(u"xyz");
             return s.Set(&m.s);
         },
         true, u"xyz", 16, 0},
        {"null string", [](String& s) { return s.Set(static_cast<const String*>(nullptr)); }, true,
         u"", 16, 0},
        {"utf16", [](String& s) { return s.Set(U(u"0123456789abcdefghij")); }, true,
         u"0123456789abcdefghij", 24, 0},
        {"utf16 long", [](String& s) { return s.Set(U(u"0123456789abcdefghij0123456789")); }, true,
         u"0123456789abcdefghij0123456789", 30, 0},
        {"utf16 null", [](String& s) { return s.Set(static_cast<const unsigned short*>(nullptr)); },
         true, u"", 16, 0},
        {"utf16 count", [](String& s) { return s.Set(U(u"abcdef"), 2); }, true, u"ab", 16, 0},
        {"utf16 negative count", [](String& s) { return s.Set(U(u"abcdef"), -1); }, false, u"", 16,
         Error::E_INVALID_ARG},
        {"utf8 exact capacity", [](String& s) { return s.Set("0123456789abcdefghij"); }, true,
         u"0123456789abcdefghij", 36, 0},
        {"utf8 empty keeps text", [](String& s) { return s.Set(""); }, false, u"old", 100,
         Error::E_INVALID_ARG},
        {"utf8 null empties", [](String& s) { return s.Set(static_cast<const char*>(nullptr)); },
         true, u"", 16, 0},
        {"unit", [](String& s) { return s.Set(static_cast<unsigned short>('k')); }, true, u"k", 16,
         0},
        {"unit 0", [](String& s) { return s.Set(static_cast<unsigned short>(0)); }, true, u"", 16,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        String s;
        // The failing rows differ in what they leave behind. A negative count is refused after the
        // String was already emptied (capacity 16, no text), while an empty UTF-8 text is refused
        // up front and keeps "old" with its 100 units.
        ASSERT_TRUE(s.Construct(100));
        ASSERT_TRUE(s.Append("old"));
        ResetError();
        EXPECT_EQ(c.op(s), c.ok);
        EXPECT_EQ(Units(s), c.text);
        EXPECT_EQ(s.GetCapacity(), c.capacity);
        if (!c.ok) {
            EXPECT_EQ(Error::GetError(), c.code);
        }
    }
}

// CopyFrom takes at most count units and stops earlier at the end of the source. The two encodings
// differ at count 0: the UTF-16 form leaves the String as it was, the UTF-8 form empties it. In
// both, a negative count fails with E_INVALID_DATA and empties the text, but a null source fails
// with E_INVALID_ARG and keeps it.
TEST(String, CopyFrom) {
    struct Case {
        const char* name;
        bool (*op)(String&);
        bool ok;
        std::u16string text;
        unsigned long code;
    } cases[] = {
        {"utf16 count 0 unchanged", [](String& s) { return s.CopyFrom(U(u"abc"), 0); }, true,
         u"old", 0},
        {"utf16 count 10", [](String& s) { return s.CopyFrom(U(u"abc"), 10); }, true, u"abc", 0},
        {"utf16 count 2", [](String& s) { return s.CopyFrom(U(u"abc"), 2); }, true, u"ab", 0},
        {"utf16 negative", [](String& s) { return s.CopyFrom(U(u"abc"), -1); }, false, u"",
         Error::E_INVALID_DATA},
        {"utf16 empty", [](String& s) { return s.CopyFrom(U(u""), 5); }, true, u"", 0},
        {"utf16 null",
         [](String& s) { return s.CopyFrom(static_cast<const unsigned short*>(nullptr), 5); },
         false, u"old", Error::E_INVALID_ARG},
        {"utf8 count 0 empties", [](String& s) { return s.CopyFrom("abc", 0); }, true, u"", 0},
        {"utf8 count 10", [](String& s) { return s.CopyFrom("abc", 10); }, true, u"abc", 0},
        {"utf8 count 2 of decoded", [](String& s) { return s.CopyFrom("\xC3\xA9\xC3\xA8x", 2); },
         true, u"\u00e9\u00e8", 0},
        {"utf8 negative", [](String& s) { return s.CopyFrom("abc", -3); }, false, u"",
         Error::E_INVALID_DATA},
        {"utf8 null", [](String& s) { return s.CopyFrom(static_cast<const char*>(nullptr), 1); },
         false, u"old", Error::E_INVALID_ARG},
        {"string",
         [](String& s) {
             Made m(u"source");
             return s.CopyFrom(&m.s, 3);
         },
         true, u"sou", 0},
        {"null string",
         [](String& s) { return s.CopyFrom(static_cast<const String*>(nullptr), 3); }, false,
         u"old", Error::E_INVALID_ARG},
        {"unconstructed string",
         [](String& s) {
             String none;
             return s.CopyFrom(&none, 3);
         },
         false, u"old", Error::E_INVALID_DATA},
        {"own text", [](String& s) { return s.CopyFrom(s.GetPointer() + 1, 5); }, true, u"ld", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The "own text" row passes a pointer into this String's own buffer. Copying "ld" out of
        // "old" works only if the source units are still intact when they are read, so the buffer
        // must not be cleared or released before that.
        Made m(u"old");
        ResetError();
        EXPECT_EQ(c.op(m.s), c.ok);
        EXPECT_EQ(Units(m.s), c.text);
        if (!c.ok) {
            EXPECT_EQ(Error::GetError(), c.code);
        }
    }
}

// The end index is inclusive: 1 to 3 of "hello" is "ell", and 4 to 4 is "o". Start and end must
// each lie below the length, so 5 is refused for both, and the end may not come before the start.
// An empty source is the exception and succeeds with an empty result even for start 3.
TEST(String, SetSubstring) {
    struct Case {
        const char* name;
        // For UTF-8 sources the indexes apply after decoding. In the row with an emoji between "a"
        // and "z", units 1 and 2 are the two halves of the surrogate pair, not bytes 1 and 2 of
        // the input.
        bool (*op)(String&);
        bool ok;
        std::u16string text;
    } cases[] = {
        {"1 to 3", [](String& s) { return s.SetSubstring(U(u"hello"), 1, 3); }, true, u"ell"},
        {"3 to 1", [](String& s) { return s.SetSubstring(U(u"hello"), 3, 1); }, false, u"old"},
        {"start 5", [](String& s) { return s.SetSubstring(U(u"hello"), 5); }, false, u"old"},
        {"start 5 with end", [](String& s) { return s.SetSubstring(U(u"hello"), 5, 5); }, false,
         u"old"},
        {"end 5", [](String& s) { return s.SetSubstring(U(u"hello"), 0, 5); }, false, u"old"},
        {"negative start", [](String& s) { return s.SetSubstring(U(u"hello"), -1); }, false,
         u"old"},
        {"from 2", [](String& s) { return s.SetSubstring(U(u"hello"), 2); }, true, u"llo"},
        {"single", [](String& s) { return s.SetSubstring(U(u"hello"), 4, 4); }, true, u"o"},
        {"empty text", [](String& s) { return s.SetSubstring(U(u""), 3); }, true, u""},
        {"null",
         [](String& s) { return s.SetSubstring(static_cast<const unsigned short*>(nullptr), 0); },
         false, u"old"},
        {"utf8 units", [](String& s) { return s.SetSubstring("a\xF0\x9F\x98\x80z", 1, 2); }, true,
         u"\U0001F600"},
        {"utf8 from", [](String& s) { return s.SetSubstring("\xC3\xA9xyz", 2); }, true, u"yz"},
        {"string",
         [](String& s) {
             Made m(u"hello");
             return s.SetSubstring(&m.s, 1, 3);
         },
         true, u"ell"},
        {"own text", [](String& s) { return s.SetSubstring(s.GetPointer(), 1); }, true, u"ld"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Made m(u"old");
        ResetError();
        EXPECT_EQ(c.op(m.s), c.ok);
        EXPECT_EQ(Units(m.s), c.text);
        if (!c.ok) {
            // The rows that fail here share one code and keep the old text, so the table needs no
            // column for the code.
            EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
        }
    }
}

// The overload chosen by the argument type decides between text and number: a short, int, long or
// long long is written in decimal, while an unsigned short, char16_t or char is one unit. So 0 as
// an int adds "0", but 0 as a unit leaves the text reading as before. A char is sign-extended on
// the way to a unit, which turns 0xE9 into 0xFFE9.
TEST(String, AppendForms) {
    struct Case {
        const char* name;
        bool (*op)(String&);
        std::u16string text;
    } cases[] = {
        {"utf16", [](String& s) { return s.Append(U(u"xy")); }, u">xy"},
        {"utf16 null",
         [](String& s) { return s.Append(static_cast<const unsigned short*>(nullptr)); }, u">"},
        {"utf16 count", [](String& s) { return s.Append(U(u"xyz"), 2); }, u">xy"},
        {"utf16 count past end", [](String& s) { return s.Append(U(u"xyz"), 20); }, u">xyz"},
        {"string",
         [](String& s) {
             Made m(u"str");
             return s.Append(&m.s);
         },
         u">str"},
        {"null string", [](String& s) { return s.Append(static_cast<const String*>(nullptr)); },
         u">"},
        {"itself", [](String& s) { return s.Append(&s); }, u">>"},
        {"utf8", [](String& s) { return s.Append("\xE2\x82\xAC"); }, u">\u20ac"},
        {"utf8 empty", [](String& s) { return s.Append(""); }, u">"},
        {"unit", [](String& s) { return s.Append(static_cast<unsigned short>(0x4E2D)); },
         u">\u4e2d"},
        {"unit 0", [](String& s) { return s.Append(static_cast<unsigned short>(0)); }, u">"},
        {"char16_t is a unit", [](String& s) { return s.Append(u'x'); }, u">x"},
        {"char", [](String& s) { return s.Append('c'); }, u">c"},
        {"char 0xE9 widens signed", [](String& s) { return s.Append(static_cast<char>(0xE9)); },
         u">\uffe9"},
        {"char 0", [](String& s) { return s.Append('\0'); }, u">"},
        {"short min", [](String& s) { return s.Append(static_cast<short>(-32768)); }, u">-32768"},
        {"int min", [](String& s) { return s.Append(INT_MIN); }, u">-2147483648"},
        {"int 0", [](String& s) { return s.Append(0); }, u">0"},
        {"int", [](String& s) { return s.Append(1200); }, u">1200"},
        {"long", [](String& s) { return s.Append(-7L); }, u">-7"},
        {"long long min", [](String& s) { return s.Append(LLONG_MIN); }, u">-9223372036854775808"},
        {"long long max", [](String& s) { return s.Append(LLONG_MAX); }, u">9223372036854775807"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A one-unit text, so the "itself" row has something to double. Appending a String to
        // itself reads from the buffer that may be growing, so the source has to stay valid until
        // it is copied.
        Made m(u">");
        EXPECT_TRUE(c.op(m.s));
        EXPECT_EQ(Units(m.s), c.text);
        EXPECT_EQ(m.s.GetPointer()[m.s.GetLength()], 0);
    }
    // A negative count does not mean "up to the end"; it is refused. The check stands outside the
    // table because the loop above expects success.
    Made m(u"");
    ResetError();
    EXPECT_FALSE(m.s.Append(U(u"abc"), -1));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

// The value is written with six decimals, then trailing zeros after the point are removed, and the
// point too if nothing follows it. 0.1234567 rounds to 0.123457, and 1e-7 becomes 0.000000 and
// then 0. Zeros before the point stay, as in 100, and the sign of negative zero is kept.
TEST(String, AppendDouble) {
    struct Case {
        double value;
        std::u16string text;
    } cases[] = {
        {3.25, u"3.25"},
        {2.0, u"2"},
        {100.0, u"100"},
        {-0.5, u"-0.5"},
        {0.1234567, u"0.123457"},
        {1e-7, u"0"},
        {-0.0, u"-0"},
        {1.5, u"1.5"},
        {-3.0, u"-3"},
        {1e6, u"1000000"},
        {10.01, u"10.01"},
        {0.0, u"0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Made m(u"");
        ASSERT_TRUE(m.s.Append(c.value));
        EXPECT_EQ(Units(m.s), c.text);
    }
    Made huge(u"");
    ASSERT_TRUE(huge.s.Append(1e300));  // longer than 256 characters: kept whole
    // One leading digit and 300 more make 301; the six decimals are zeros and are cut away
    // together with the point.
    EXPECT_EQ(huge.s.GetLength(), 301);
}

// An index equal to the length is valid and appends. The pointer forms look at the text before the
// index: a null text is accepted as "nothing to do" even at index 9, while an empty text is an
// error even at index 0. Numbers are turned into decimal text and then inserted under the same
// index rule.
TEST(String, InsertForms) {
    struct Case {
        const char* name;
        bool (*op)(String&);
        bool ok;
        std::u16string text;
        // E_PERMISSION_DENY is the code planted by ResetError, so in the "unit past end" row it
        // means that the call failed without setting a code. The text and number forms do set
        // E_INVALID_ARG for a bad index.
        unsigned long code;
    } cases[] = {
        {"unit front", [](String& s) { return s.Insert(static_cast<unsigned short>('x'), 0); },
         true, u"xabc", 0},
        {"unit middle", [](String& s) { return s.Insert(static_cast<unsigned short>('x'), 1); },
         true, u"axbc", 0},
        {"unit at end", [](String& s) { return s.Insert(static_cast<unsigned short>('x'), 3); },
         true, u"abcx", 0},
        {"unit past end, no code",
         [](String& s) { return s.Insert(static_cast<unsigned short>('x'), 99); }, false, u"abc",
         Error::E_PERMISSION_DENY},
        {"char16_t unit", [](String& s) { return s.Insert(u'x', 1); }, true, u"axbc", 0},
        {"char widened", [](String& s) { return s.Insert(static_cast<char>(0x80), 0); }, true,
         u"\uff80abc", 0},
        {"utf16", [](String& s) { return s.Insert(U(u"12"), 2); }, true, u"ab12c", 0},
        {"utf16 null",
         [](String& s) { return s.Insert(static_cast<const unsigned short*>(nullptr), 9); }, true,
         u"abc", 0},
        {"utf16 empty", [](String& s) { return s.Insert(U(u""), 0); }, false, u"abc",
         Error::E_INVALID_DATA},
        {"utf16 bad index", [](String& s) { return s.Insert(U(u"z"), 4); }, false, u"abc",
         Error::E_INVALID_ARG},
        {"utf16 negative index", [](String& s) { return s.Insert(U(u"z"), -1); }, false, u"abc",
         Error::E_INVALID_ARG},
        {"string",
         [](String& s) {
             Made m(u"XY");
             return s.Insert(&m.s, 1);
         },
         true, u"aXYbc", 0},
        {"itself", [](String& s) { return s.Insert(&s, 1); }, true, u"aabcbc", 0},
        {"own tail", [](String& s) { return s.Insert(s.GetPointer() + 1, 0); }, true, u"bcabc", 0},
        {"utf8", [](String& s) { return s.Insert("\xC3\xA9", 3); }, true, u"abc\u00e9", 0},
        {"utf8 empty", [](String& s) { return s.Insert("", 0); }, false, u"abc",
         Error::E_INVALID_DATA},
        {"utf8 null", [](String& s) { return s.Insert(static_cast<const char*>(nullptr), 0); },
         true, u"abc", 0},
        {"short", [](String& s) { return s.Insert(static_cast<short>(-5), 1); }, true, u"a-5bc", 0},
        {"int", [](String& s) { return s.Insert(42, 3); }, true, u"abc42", 0},
        {"long", [](String& s) { return s.Insert(7L, 0); }, true, u"7abc", 0},
        {"long long", [](String& s) { return s.Insert(LLONG_MIN, 0); }, true,
         u"-9223372036854775808abc", 0},
        {"int bad index", [](String& s) { return s.Insert(1, 5); }, false, u"abc",
         Error::E_INVALID_ARG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two rows insert from the String's own buffer. "abc" into itself at 1 must give "a" +
        // "abc" + "bc", and its tail "bc" at 0 must give "bcabc". Moving the tail to open the gap
        // changes the units the source pointer refers to, so an insert that reads them after the
        // move would produce wrong text.
        Made m(u"abc");
        ResetError();
        EXPECT_EQ(c.op(m.s), c.ok);
        EXPECT_EQ(Units(m.s), c.text);
        if (!c.ok) {
            EXPECT_EQ(Error::GetError(), c.code);
        }
        EXPECT_EQ(m.s.GetPointer()[m.s.GetLength()], 0);
    }
}

TEST(String, InsertAndRemoveMoveTheTailInBothDirections) {
    // Long enough to overlap: the moved tail overlaps its old place.
    String s;
    // The 36 units come with a capacity of 52, so the 4 inserted ones fit and the tail moves
    // inside the same buffer instead of being copied to a new one.
    ASSERT_TRUE(s.Construct(U(u"0123456789abcdefghijklmnopqrstuvwxyz")));
    // 33 units move up by 4 places, so most of their new positions are still occupied by units not
    // yet moved. Only a copy that handles overlap, or one that runs from the back, keeps them.
    // Remove(3, 4) then makes the opposite move, which must run from the front.
    ASSERT_TRUE(s.Insert(U(u"++++"), 3));
    EXPECT_EQ(Units(s), u"012++++3456789abcdefghijklmnopqrstuvwxyz");
    ASSERT_TRUE(s.Remove(3, 4));
    EXPECT_EQ(Units(s), u"0123456789abcdefghijklmnopqrstuvwxyz");
    // Removes units 1 to 30 and leaves "0" followed by the last five.
    ASSERT_TRUE(s.Remove(1, 30));
    EXPECT_EQ(Units(s), u"0vwxyz");
    ASSERT_TRUE(s.Remove(0, 6));
    EXPECT_EQ(Units(s), u"");
    EXPECT_EQ(s.GetPointer()[0], 0);
}

// The index must point at an existing unit, so 3 is refused for "abc" even when nothing is to be
// removed. A bad index or a negative count gives E_INVALID_ARG; a count that reaches past the end
// gives E_INVALID_DATA and removes nothing, rather than being cut to fit. With index 1 and INT_MAX
// the sum would overflow an int, so the count has to be compared with the units left.
TEST(String, Remove) {
    struct Case {
        int index, count;
        bool ok;
        std::u16string text;
        unsigned long code;
    } cases[] = {
        {0, 0, true, u"abc", 0},
        {3, 0, false, u"abc", Error::E_INVALID_ARG},
        {1, 5, false, u"abc", Error::E_INVALID_DATA},
        {-1, 1, false, u"abc", Error::E_INVALID_ARG},
        {1, 1, true, u"ac", 0},
        {2, 1, true, u"ab", 0},
        {0, 3, true, u"", 0},
        {1, -1, false, u"abc", Error::E_INVALID_ARG},
        {1, INT_MAX, false, u"abc", Error::E_INVALID_DATA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << "," << c.count);
        Made m(u"abc");
        ResetError();
        EXPECT_EQ(m.s.Remove(c.index, c.count), c.ok);
        EXPECT_EQ(Units(m.s), c.text);
        if (!c.ok) {
            EXPECT_EQ(Error::GetError(), c.code);
        }
    }
}

TEST(String, ClearSetCapacitySetCharGetChar) {
    String s;
    ASSERT_TRUE(s.Construct(U(u"abcdefgh")));
    ASSERT_TRUE(s.SetCapacity(100));
    EXPECT_EQ(s.GetCapacity(), 100);
    EXPECT_EQ(Units(s), u"abcdefgh");
    // Shrinking below the length is allowed and shortens the text to fit, still terminated. This
    // is the one successful call in the test so far that loses text.
    ASSERT_TRUE(s.SetCapacity(3));  // cuts
    EXPECT_EQ(s.GetCapacity(), 3);
    EXPECT_EQ(Units(s), u"abc");
    ResetError();
    EXPECT_FALSE(s.SetCapacity(-1));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);

    ASSERT_TRUE(s.SetChar('Z', 2));
    EXPECT_EQ(Units(s), u"abZ");
    ResetError();
    // The terminator at index 3 is outside the range of SetChar and GetChar. Otherwise a caller
    // could overwrite it and leave the text without an end.
    EXPECT_FALSE(s.SetChar('Z', 3));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    unsigned short unit = 0;
    ASSERT_TRUE(s.GetChar(1, &unit));
    EXPECT_EQ(unit, 'b');
    ResetError();
    EXPECT_FALSE(s.GetChar(-1, &unit));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    ResetError();
    EXPECT_FALSE(s.GetChar(3, &unit));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);

    // SetChar with 0 embeds a NUL: the length stays, the text reads shorter.
    ASSERT_TRUE(s.SetChar(0, 1));
    EXPECT_EQ(s.GetLength(), 3);
    // The text is now "a", NUL, "Z". UTF-8 conversion stops at the first NUL, so the size is 1
    // byte plus the terminator, while GetLength still counts 3 units.
    EXPECT_EQ(s.GetUTF8Size(), 2);

    s.Clear();
    // Clear gives up the current buffer size and returns to the default of 16, the same result as
    // Set with a null text.
    EXPECT_EQ(s.GetCapacity(), 16);
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_TRUE(s.IsEmpty());
}

// Covers sequences of one to four bytes, up to the highest code point, U+10FFFF. U+FFFD itself
// must also pass as ordinary input, although the decoder uses the same unit to stand for errors.
TEST(String, Utf8RoundTrip) {
    struct Case {
        const char* utf8;
        std::u16string units;
    } cases[] = {
        {"plain", u"plain"},
        {"\xC3\xA9t\xC3\xA9", u"\u00e9t\u00e9"},
        {"\xE4\xB8\xAD\xE6\x96\x87", u"\u4e2d\u6587"},
        {"\xF0\x9F\x98\x80!", u"\U0001F600!"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"\xEF\xBF\xBD", u"\ufffd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        String s;
        ASSERT_TRUE(s.Construct(c.utf8));
        EXPECT_EQ(Units(s), c.units);
        // The size is in bytes, not units: the second row has 3 units but 5 bytes, so 6 with the
        // NUL.
        EXPECT_EQ(s.GetUTF8Size(), static_cast<int>(std::strlen(c.utf8)) + 1);
        EXPECT_EQ(Utf8(s), c.utf8);
    }
}

// Bad input does not make Construct fail; it becomes U+FFFD. A sequence that starts correctly and
// is then cut off gives one replacement, so E2 82 yields one. Bytes that cannot continue what came
// before are each replaced, so ED A0 80 yields three. The byte that breaks a sequence is read
// again as text, which is why the "x" in the last row survives.
TEST(String, MalformedUtf8DecodesToReplacementUnits) {
    struct Case {
        const char* utf8;
        std::u16string units;
    } cases[] = {
        {"a\x80z", u"a\ufffdz"},                  // stray continuation byte
        {"\xC3", u"\ufffd"},                      // cut at the end
        {"\xE2\x82", u"\ufffd"},                  // cut three-byte sequence: one replacement
        {"\xC0\xAF", u"\ufffd\ufffd"},            // overlong form
        {"\xED\xA0\x80", u"\ufffd\ufffd\ufffd"},  // encoded surrogate
        {"\xF5\x80", u"\ufffd\ufffd"},            // above U+10FFFF
        {"\xF0\x9F\x98x", u"\ufffdx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        String s;
        ASSERT_TRUE(s.Construct(c.utf8));
        EXPECT_EQ(Units(s), c.units);
        // The reserve is added to the number of decoded units, not to the number of bytes: E2 82
        // is 2 bytes but 1 unit, so the capacity is 17.
        EXPECT_EQ(s.GetCapacity(), static_cast<int>(c.units.size()) + 16);
    }
}

TEST(String, Utf8OutputOfSurrogates) {
    struct Case {
        std::u16string units;
        std::string utf8;
    } cases[] = {
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string(1, char16_t(0xD83D)) + u"x", "\xEF\xBF\xBDx"},  // lone high surrogate
        {std::u16string(1, char16_t(0xDE00)), "\xEF\xBF\xBD"},          // lone low surrogate
        {std::u16string(1, char16_t(0xD83D)), "\xEF\xBF\xBD"},          // high at the end
    };
    for (const auto& c : cases) {
        String s;
        ASSERT_TRUE(s.Construct(U(c.units.c_str())));
        // A lone half costs 3 bytes, the length of U+FFFD in UTF-8, against 4 bytes for a whole
        // pair. The size has to follow the same pairing rule as the conversion, or a buffer
        // allocated from it would not match the text.
        EXPECT_EQ(s.GetUTF8Size(), static_cast<int>(c.utf8.size()) + 1);
        EXPECT_EQ(Utf8(s), c.utf8);
    }
}

// Both modes join a high surrogate followed by a low one and differ only for halves left alone. By
// default those become EF BF BD; with kLoneKept the half is encoded like any other three-byte
// value, so D83D gives ED A0 BD. The order matters: low followed by high is two lone halves, not a
// pair.
TEST(String, ToUtf8OfUnitsInBothSurrogateForms) {
    using Orvi::Utf8Surrogates;
    const char16_t high = 0xD83D, low = 0xDE00;
    struct Case {
        // Carries its own length, so the row with a NUL in the middle must come out as 3 bytes.
        // The expected strings are built with an explicit length for the same reason, as a plain
        // literal would end at the NUL.
        std::u16string units;
        std::string paired;    // pairs joined, lone surrogates as U+FFFD
        std::string loneKept;  // pairs joined, lone surrogates encoded on their own
    } cases[] = {
        {u"", "", ""},
        {u"plain", "plain", "plain"},
        {u"h\u00E9\u4E2D", "h\xC3\xA9\xE4\xB8\xAD", "h\xC3\xA9\xE4\xB8\xAD"},
        {u"\U0001F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {std::u16string{u'a', high, low, high}, "a\xF0\x9F\x98\x80\xEF\xBF\xBD",
         "a\xF0\x9F\x98\x80\xED\xA0\xBD"},
        {std::u16string{high, u'x'}, "\xEF\xBF\xBDx", "\xED\xA0\xBDx"},
        {std::u16string{low}, "\xEF\xBF\xBD", "\xED\xB8\x80"},
        {std::u16string{high}, "\xEF\xBF\xBD", "\xED\xA0\xBD"},  // high at the end
        {std::u16string{low, high}, "\xEF\xBF\xBD\xEF\xBF\xBD", "\xED\xB8\x80\xED\xA0\xBD"},
        {std::u16string{u'a', 0, u'b'}, std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    // This overload reports through its return value alone. The planted code must still be there
    // after the conversions and again after the failed allocation further down.
    Error::SetError(Error::E_INVALID_PASSWORD);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.paired));
        // Holds text beforehand so that appending instead of replacing would be noticed. The
        // second call starts from the result of the first for the same effect.
        std::string out = "old text";
        EXPECT_EQ(Orvi::ToUtf8(c.units, out), 0u);
        EXPECT_EQ(out, c.paired);
        EXPECT_EQ(Orvi::ToUtf8(c.units, out, Utf8Surrogates::kLoneKept), 0u);
        EXPECT_EQ(out, c.loneKept);
    }
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_PASSWORD);

    // Becomes 600 bytes of UTF-8, too long to be stored inside the std::string object, so the
    // conversion has to allocate.
    const std::u16string longText(300, u'\u00E9');
    uint32_t code = 0;
    std::string fresh;
    {
        // The guard covers only the call. The results are kept in variables and checked after the
        // block, because the test framework may need memory itself.
        kavel_test::FailAllocations fail;
        code = Orvi::ToUtf8(longText, fresh);
    }
    EXPECT_EQ(code, Error::E_OUT_OF_MEMORY);
    EXPECT_TRUE(fresh.empty());
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_PASSWORD);
}

// The buffer must take the whole text and its NUL: 1 + 4 + 1 = 6 bytes here. One byte less is
// refused with an empty string in the buffer, not with a cut text, so a character is never split.
// A size of 0 and a null buffer are refused with the same code.
TEST(String, GetUtf8IntoATooSmallBuffer) {
    String s;
    ASSERT_TRUE(s.Construct("a\xF0\x9F\x98\x80"));
    ASSERT_EQ(s.GetUTF8Size(), 6);
    char buffer[8];
    // Fills the buffer with a visible mark and no NUL, so that both the terminator written at the
    // front and an overrun behind byte 4 can be detected.
    std::memset(buffer, 'X', sizeof buffer);
    ResetError();
    EXPECT_FALSE(s.GetUTF8(buffer, 5));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[5], 'X');  // nothing written past the size
    ResetError();
    EXPECT_FALSE(s.GetUTF8(buffer, 0));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    ResetError();
    EXPECT_FALSE(s.GetUTF8(nullptr, 8));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_TRUE(s.GetUTF8(buffer, 6));
    EXPECT_STREQ(buffer, "a\xF0\x9F\x98\x80");
}

// A String uses two allocations, a body and a buffer, and the outcome depends on which one fails.
// Without a body it remains unconstructed and can be constructed again. With a body but no buffer
// it counts as constructed and only some operations work. If a later growth fails, the old buffer
// stays in use.
TEST(String, AllocationFailures) {
    using Orvi::StringDetail::FailAllocationForTest;
    {
        String s;  // body allocation fails: unconstructed
        ResetError();
        {
            // Matching the size of the body object picks out that allocation alone; the buffer
            // goes through the separate FailAllocationForTest hook used below.
            kavel_test::FailAllocationOfSize fail(sizeof(Orvi::StringImpl));
            EXPECT_FALSE(s.Construct(U(u"abc")));
        }
        EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_MEMORY);
        EXPECT_EQ(s.GetLength(), -1);
        EXPECT_TRUE(s.Construct());
    }
    {
        String s;  // buffer allocation fails: damaged until Append gives it a buffer
        FailAllocationForTest(1);
        EXPECT_FALSE(s.Construct(U(u"abc")));
        EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_MEMORY);
        // Length 0 with capacity -1 is the mark of a constructed String that has no buffer.
        // Reading still works and yields the empty text, but Construct answers E_ALREADY_INIT, and
        // Remove and SetCapacity refuse.
        EXPECT_EQ(s.GetLength(), 0);
        EXPECT_EQ(s.GetCapacity(), -1);
        EXPECT_EQ(s.GetUTF8Size(), 1);
        ResetError();
        EXPECT_FALSE(s.Construct());
        EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
        ResetError();
        EXPECT_FALSE(s.Remove(0, 0));
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
        EXPECT_FALSE(s.SetCapacity(4));
        char text[4] = "zz";
        EXPECT_TRUE(s.GetUTF8(text, sizeof text));
        EXPECT_STREQ(text, "");
        // Append is the way back: it allocates the missing buffer at the default capacity of 16.
        // It succeeds without touching the hook again, so the failure armed above hit one
        // allocation and was used up.
        EXPECT_TRUE(s.Append("ok"));
        EXPECT_EQ(Units(s), u"ok");
        EXPECT_EQ(s.GetCapacity(), 16);
    }
    {
        String s;  // a failed growth keeps text and capacity
        ASSERT_TRUE(s.Construct(U(u"0123456789abcdef")));
        // Construct reserved 16 + 16 = 32 units. Cutting the capacity to the exact length makes
        // the very next append ask for a new buffer, which the armed failure then hits.
        ASSERT_TRUE(s.SetCapacity(16));
        FailAllocationForTest(1);
        ResetError();
        EXPECT_FALSE(s.Append("g"));
        EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_MEMORY);
        EXPECT_EQ(Units(s), u"0123456789abcdef");
        EXPECT_EQ(s.GetCapacity(), 16);
        FailAllocationForTest(1);
        EXPECT_FALSE(s.Insert(U(u"xy"), 1));
        EXPECT_EQ(Units(s), u"0123456789abcdef");
        FailAllocationForTest(1);
        EXPECT_FALSE(s.SetCapacity(40));
        EXPECT_EQ(s.GetCapacity(), 16);
        // A failed Set leaves the String empty.
        FailAllocationForTest(1);
        // Set differs from Append, Insert and SetCapacity here: the 32 units do not fit into 16,
        // and the old text is already gone when the allocation fails. A caller that needs the old
        // text after a failure has to keep its own copy.
        EXPECT_FALSE(s.Set(U(u"a text longer than sixteen units")));
        EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_MEMORY);
        EXPECT_EQ(Units(s), u"");
    }
    FailAllocationForTest(0);
}

// ToLogText gives back the text up to 255 bytes and a fixed notice from 256 bytes on. A null
// String is accepted and has its own text, so a log statement need not test for it.
TEST(String, LogText) {
    EXPECT_STREQ(Orvi::ToLogText(nullptr), "[null]");
    String s;
    ASSERT_TRUE(s.Construct(std::string(254, 'a').c_str()));
    // 255 units but 256 bytes, because the last character takes two. The notice appears, so the
    // limit is measured in UTF-8 bytes and not in units.
    ASSERT_TRUE(s.Append("\xC3\xA9"));  // 256 bytes of text
    EXPECT_EQ(s.GetUTF8Size(), 257);
    EXPECT_STREQ(Orvi::ToLogText(&s), "[string is longer than 256.]");
    ASSERT_TRUE(s.Set(std::string(255, 'b').c_str()));
    EXPECT_EQ(std::string(Orvi::ToLogText(&s)), std::string(255, 'b'));
    ASSERT_TRUE(s.Append("c"));
    EXPECT_STREQ(Orvi::ToLogText(&s), "[string is longer than 256.]");

    // Each thread formats into its own buffer.
    String other;
    ASSERT_TRUE(other.Construct("other thread"));
    ASSERT_TRUE(s.Set("main thread"));
    // The pointer is kept while the other thread formats its String. With one buffer shared by
    // both threads it would read "other thread" after the join.
    const char* mine = Orvi::ToLogText(&s);
    std::string seen;
    // Copies the text into a std::string inside the thread, since a buffer that belongs to a
    // thread may not be used after that thread has ended.
    std::thread t([&] { seen = Orvi::ToLogText(&other); });
    t.join();
    EXPECT_STREQ(mine, "main thread");
    EXPECT_EQ(seen, "other thread");
}

TEST(String, WritesNoLogLines) {
    {
        // Counts while it is in scope. The calls mix failures and successes, on an unconstructed
        // and on a constructed String, and none of them may log: callers learn about errors
        // through the return value and the error code.
        kavel_test::LogLineCounter lines;
        String s;
        s.Append("x");
        s.Construct(-1);
        s.Construct();
        s.Remove(5, 1);
        s.Find("abc");
    }
    EXPECT_EQ(kavel_test::LogLineCounter::count, 0);
}

// The String overload returns its code just like the one for plain units. An unconstructed String
// is reported as E_INVALID_ARG here, the same as null, while the String's own methods use
// E_INVALID_DATA for that state.
TEST(String, ToUtf8ReportsItsFailureCodeWithoutSettingIt) {
    std::string out = "kept";
    String unconstructed;
    Error::SetError(Error::E_INVALID_PASSWORD);
    EXPECT_EQ(Orvi::ToUtf8(nullptr, out), Error::E_INVALID_ARG);
    EXPECT_EQ(Orvi::ToUtf8(&unconstructed, out), Error::E_INVALID_ARG);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_PASSWORD);

    struct Case {
        const char16_t* text;
        std::string utf8;
    } cases[] = {
        {u"", ""},
        {u"plain", "plain"},
        {u"h\u00E9 \u4E2D \U0001F600", "h\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80"},
        {u"a path long enough to live on the heap", "a path long enough to live on the heap"},
    };
    for (const auto& c : cases) {
        String s;
        ASSERT_TRUE(s.Construct(U(c.text)));
        out = "old text";
        EXPECT_EQ(Orvi::ToUtf8(&s, out), 0u);
        EXPECT_EQ(out, c.utf8);
    }

    String s;
    ASSERT_TRUE(s.Construct("a text long enough to need the heap"));
    uint32_t code = 0;
    bool threw = false;
    {
        kavel_test::FailAllocations fail;
        std::string fresh;
        // Running out of memory has to come back as a code. std::string would report it by
        // throwing, so the conversion must catch that itself; an exception that got out would land
        // here and fail the test after the block.
        try {
            code = Orvi::ToUtf8(&s, fresh);
        } catch (...) {
            threw = true;
        }
    }
    EXPECT_FALSE(threw);
    EXPECT_EQ(code, Error::E_OUT_OF_MEMORY);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_PASSWORD);
}

// Comparison, search, trimming, case conversion and tokens of Orvi::String.
using kavel_test::U;
using kavel_test::Units;
using Orvi::Error;
using Orvi::String;
using stringtest::Made;
using stringtest::ResetError;

// Every comparison is checked through all three argument forms.
struct Cmp {
    const char16_t* mine;
    const char16_t* other;
    // The same text as other, in UTF-8. The two must be kept in step when a row is added, as the
    // results of the three forms are compared with each other.
    const char* otherUtf8;
    int count;  // -1: the form without a count
    int expected;
};

// Runs one comparison with a String, a UTF-16 and a UTF-8 argument, checks that they agree and
// returns the common result. A negative count selects the overloads without a count, so this
// helper cannot be used to test how a negative count is handled.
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

// The result is exactly -1, 0 or 1 and comes from the first differing unit, read as unsigned; a
// text that ends first is the smaller one. A count limits how far both sides are read: 3 units of
// "abcxyz" and "abcdef" are equal, and the 4th decides, "x" against "d". If the count goes past
// the end of one text, that end still counts, so "ab" is less than "abc" with count 3.
TEST(StringCompare, Ordinal) {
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

// Folding only decides whether two units are equal. Once they differ, the unfolded values give the
// order: "_" is 0x5F, which is above "A" (0x41) but below "a" (0x61), so "a_" is greater than "aA"
// and less than "aa". Folding both sides to one case first would change these rows.
TEST(StringCompare, IgnoreCaseFoldsOnlyAsciiLetters) {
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

// A comparison has no separate result for failure, so an invalid call must return something other
// than 0 or it would pass for a match. Only the error code tells such a result from a real
// difference.
TEST(StringCompare, InvalidCallsNeverReadAsEqual) {
    Made m(u"abc");
    String none;
    ResetError();
    EXPECT_NE(m.s.CompareTo(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    ResetError();
    EXPECT_NE(m.s.CompareTo(&none), 0);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    ResetError();
    EXPECT_NE(none.CompareToIgnoreCase("abc"), 0);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
}

// Positions are unit indexes, so an emoji counts as two. An empty needle is found at 0 from the
// front and at the length from the back. Matches may overlap: in "aaaa" the last "aa" starts at 2,
// which a search that steps over whole matches would get wrong only for other lengths.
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

// A needle longer than the text returns -1 like an ordinary miss, but it also sets E_INVALID_DATA,
// which a miss does not. Callers that treat a changed code as an error have to allow for that.
TEST(StringSearch, Failures) {
    Made m(u"abc");
    Made longer(u"abcd");
    String none;
    // The searches run while the table is being initialized, so each row stores only a finished
    // result. A code read in the loop would belong to the last search, which is why the codes are
    // tested separately below.
    struct Case {
        const char* name;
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
    EXPECT_EQ(m.s.Find("abcd"), -1);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    ResetError();
    EXPECT_EQ(m.s.ReverseFind(static_cast<const String*>(nullptr)), -1);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
}

// Cuts units from 0x01 up to 0x20 at both ends, which covers control characters as well as the
// space, and leaves those between other characters alone. Wider Unicode spaces stay, and a text
// made of spaces alone becomes empty.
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
        // Trimming shortens the text in place, so a new terminator has to be written behind the
        // last unit that is kept.
        EXPECT_EQ(m.s.GetPointer()[m.s.GetLength()], 0);
    }
}

// Changes only the ASCII letters; the umlaut, digits and punctuation pass through unchanged.
// Calling it on an empty String sets E_INVALID_DATA, the same code as for an unconstructed one, so
// a caller cannot tell those two apart by the code.
TEST(StringEdit, CaseConversion) {
    Made upper(u"\u00e4bc-xYz_1");
    upper.s.MakeUpper();
    EXPECT_EQ(Units(upper.s), u"\u00e4BC-XYZ_1");
    Made lower(u"\u00c4BC-XyZ_1");
    lower.s.MakeLower();
    EXPECT_EQ(Units(lower.s), u"\u00c4bc-xyz_1");

    Made empty(u"");
    ResetError();
    empty.s.MakeLower();
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    String none;
    ResetError();
    none.MakeUpper();
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
}

// Token skips leading delimiters, takes the units up to the next one and removes all of that plus
// the one delimiter from the String. So "a//b" leaves "/b", and the next call skips the slash and
// finds "b". Each unit of the delimiter text separates on its own. Calls on a used-up text still
// return true with an empty token, so a loop must test the remaining text and not the return
// value.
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
            // Token eats the text it splits, so each argument form (0: UTF-8, 1: String, 2:
            // UTF-16) starts again from a fresh copy and must go through the same steps.
            Made m(c.text);
            String delimiters;
            ASSERT_TRUE(delimiters.Construct(c.delimiters));
            std::u16string delimiterUnits = Units(delimiters);
            for (const auto& step : c.steps) {
                String token;
                // Old content in the output makes a token that is appended, or not written at all,
                // visible. This matters most for the empty tokens.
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

// A null output is allowed and serves to skip a token. Missing or unconstructed delimiters are
// both E_INVALID_ARG, while an unconstructed String to split is E_INVALID_DATA.
TEST(StringToken, NullOutputStillConsumesAndErrorsAreReported) {
    Made m(u"a.b");
    EXPECT_TRUE(m.s.Token(".", nullptr));
    EXPECT_EQ(Units(m.s), u"b");

    ResetError();
    EXPECT_FALSE(m.s.Token(static_cast<const char*>(nullptr), nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    String none;
    ResetError();
    EXPECT_FALSE(m.s.Token(&none, nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    ResetError();
    EXPECT_FALSE(none.Token(".", nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    // An output String that cannot take the token: reported, and nothing consumed.
    ResetError();
    // The token has to be stored before the source text is shortened. In the opposite order a
    // failing output would lose the token, and the caller could not repeat the call.
    EXPECT_FALSE(m.s.Token(".", &none));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    EXPECT_EQ(Units(m.s), u"b");
}

}  // namespace
