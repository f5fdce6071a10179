// The clipboard HTML scanner: a table of single tokens (kind, name, opening flag, attributes and
// where the position lands), the skip to the body, and whole pages read to their end.

#include "Object/ObjectTagReader.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace {

using Attributes = std::vector<std::pair<std::u16string, std::u16string>>;

// Copies the reader's attribute records into plain name and value pairs, in the reader's order, so
// a whole list can be compared with one EXPECT_EQ. A vector rather than a map is needed, because
// the order counts and a name may be empty.
std::vector<std::pair<std::u16string, std::u16string>> AttributesOf(const CObjectTagReader& r) {
    Attributes out;
    for (const CObjectTagAttribute& a : r.Attributes()) out.emplace_back(a.name, a.value);
    return out;
}

// One input and the full state expected after a single read. In the table kind 1 goes with a
// finished token that starts with "<!", 2 with any other finished tag, 3 with text, and 0 means
// that no token was completed.
struct TokenCase {
    const char* what;
    std::u16string text;
    int kind;
    // For a tag without blanks this is all the text between the brackets, as in "a=b". With a
    // blank it stops there, as in "img". A closing tag loses its slash. Text keeps its inner
    // characters but not tabs or line breaks.
    std::u16string name;
    // Also true for comments, declarations and tokens cut off by the end of the text. The rows
    // with false are the closing tag, the text and the blank text.
    bool opening;
    Attributes attributes;
    size_t position;  // after the read (0 once the end was reached)
    bool end;
};

class TokenTable : public ::testing::TestWithParam<TokenCase> {};

// Each row gets a fresh reader, so no name, attribute or position can be left over from another
// row. The value ReadNext returns must be the same as the name the reader keeps.
TEST_P(TokenTable, FirstTokenReadsAsWritten) {
    const TokenCase& c = GetParam();
    CObjectTagReader reader;
    reader.SetText(c.text);
    const std::u16string returned = reader.ReadNext();
    EXPECT_EQ(reader.GetKind(), c.kind);
    EXPECT_EQ(reader.GetName(), c.name);
    EXPECT_EQ(returned, c.name);
    EXPECT_EQ(reader.IsOpening(), c.opening);
    EXPECT_EQ(AttributesOf(reader), c.attributes);
    // Position and end flag are checked as a pair: the position drops to 0 when a token uses up
    // the text, so the number alone could be taken for the start.
    EXPECT_EQ(reader.Position(), c.position);
    EXPECT_EQ(reader.IsEnd(), c.end);
}

// A tag leaves the position just past its ">", while text leaves it on the next "<":
// "hello\tworld\n<b>" gives 12, the index of the bracket. Quotes do not protect a ">": in <img
// src="a>b.png"> the tag ends at index 11, so the position is 12 and src is empty. The last row
// passes its lengths, 7 and 4, because a constructor from a bare pointer would stop at the NUL,
// and it splits the literal so that the "b" is not read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Tokens, TokenTable,
    ::testing::Values(
        TokenCase{"br", u"<br>x", 2, u"br", true, {}, 4, false},
        TokenCase{"closing td", u"</td>x", 2, u"td", false, {}, 5, false},
        TokenCase{"tag at the end", u"<p>", 2, u"p", true, {}, 0, true},
        TokenCase{
            "quoted src", u"<img src=\"a.png\">", 2, u"img", true, {{u"src", u"a.png"}}, 0, true},
        TokenCase{"unquoted src, last value dropped",
                  u"<img src=a.png width=10>",
                  2,
                  u"img",
                  true,
                  {{u"src", u"a.png"}, {u"width", u""}},
                  0,
                  true},
        TokenCase{
            "blank before =", u"<img src =\"b.png\">", 2, u"img", true, {{u"", u"b.png"}}, 0, true},
        TokenCase{"two quotes in a row",
                  u"<img alt=\"\" src=\"c.png\">",
                  2,
                  u"img",
                  true,
                  {{u"alt", u"c.png"}},
                  0,
                  true},
        TokenCase{"> inside quotes ends the tag",
                  u"<img src=\"a>b.png\">",
                  2,
                  u"img",
                  true,
                  {{u"src", u""}},
                  12,
                  false},
        TokenCase{"blank inside quotes kept",
                  u"<a title=\"x y\">",
                  2,
                  u"a",
                  true,
                  {{u"title", u"x y"}},
                  0,
                  true},
        TokenCase{"line breaks inside the tag skipped",
                  u"<img\nsrc=\"d\r\n.png\">",
                  2,
                  u"img\nsrc=\"d\r\n.png\"",
                  true,
                  {{u"imgsrc", u"d.png"}},
                  0,
                  true},
        TokenCase{"attributes after the first blank",
                  u"<a=b c=\"d\">",
                  2,
                  u"a=b",
                  true,
                  {{u"c", u"d"}},
                  0,
                  true},
        TokenCase{"no blank: attributes from the start",
                  u"<a=b>",
                  2,
                  u"a=b",
                  true,
                  {{u"a", u""}},
                  0,
                  true},
        TokenCase{"comment keeps no dashes", u"<!-- a-b -->x", 1, u" ab ", true, {}, 12, false},
        TokenCase{"declaration", u"<!DOCTYPE html>", 1, u"DOCTYPE html", true, {}, 0, true},
        TokenCase{
            "text stops before <", u"hello\tworld\n<b>", 3, u"helloworld", false, {}, 12, false},
        TokenCase{"blank text is no token", u" \t\r\n <b>", 0, u"", false, {}, 5, false},
        TokenCase{"unterminated comment", u"<!-- never", 0, u" never", true, {}, 0, true},
        TokenCase{"unterminated tag", u"<img src=\"x", 0, u"img src=\"x", true, {}, 0, true},
        TokenCase{"empty tag", u"<>x", 2, u"", true, {}, 2, false},
        TokenCase{"NUL and lone surrogate are text",
                  std::u16string(u"a\0\xD800"
                                 u"b<i>",
                                 7),
                  3,
                  std::u16string(u"a\0\xD800"
                                 u"b",
                                 4),
                  false,
                  {},
                  4,
                  false}),
    [](const ::testing::TestParamInfo<TokenCase>& info) {
        // gtest accepts only letters, digits and underscores in a parameter's name, so each other
        // character of the description becomes an underscore: "closing td" at index 1 is run as
        // "closing_td_1".
        std::string name;
        for (const char* p = info.param.what; *p != '\0'; ++p)
            name.push_back((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') ? *p : '_');
        // The index keeps the names unique even if two descriptions come out the same once their
        // signs are replaced, and gtest insists on unique names.
        return name + "_" + std::to_string(info.index);
    });

TEST(ObjectTagReader, SkipToBodyStopsAfterTheBodyTag) {
    CObjectTagReader reader;
    // The body tag is in capitals and carries an attribute, so the skip has to ignore case and go
    // on to the closing bracket, not just past the name.
    const std::u16string html = u"<html><head><title>t</title></head><BODY class=x><img src=a>";
    reader.SetText(html);
    const size_t after = reader.SkipToBody();
    EXPECT_EQ(after, html.find(u"<img"));
    EXPECT_FALSE(reader.IsEnd());
    // Reading goes on from where the skip stopped, without setting the text again.
    reader.ReadNext();
    EXPECT_EQ(reader.GetName(), u"img");
}

TEST(ObjectTagReader, NoBodyEndsAtZeroWithTheEndFlag) {
    CObjectTagReader reader;
    reader.SetText(u"<html><img src=\"a.png\"></html>");
    // The skip runs over the img tag while it looks for a body. Its 0 is no usable offset here, so
    // a caller has to ask IsEnd before going on.
    EXPECT_EQ(reader.SkipToBody(), 0u);
    EXPECT_TRUE(reader.IsEnd());
    EXPECT_EQ(reader.Position(), 0u);
}

TEST(ObjectTagReader, EmptyTextChangesNothing) {
    CObjectTagReader reader;
    reader.SetText(u"<b>x");
    // Setting an empty text is ignored and the former one stays. That text has no body tag, so the
    // skip below still runs to the end.
    reader.SetText(std::u16string());
    EXPECT_EQ(reader.GetText(), u"<b>x");
    EXPECT_EQ(reader.SkipToBody(), 0u);
    EXPECT_TRUE(reader.IsEnd());
}

// Blanks count only inside the name: " IMG\t" matches, "i mg" does not. The lengths must agree as
// well, so "im" and "imgs" both fail.
TEST(ObjectTagReader, NameEqualsTrimsAndIgnoresCase) {
    struct {
        std::u16string name;
        bool equal;
    } cases[] = {{u"img", true},   {u" IMG\t", true}, {u"iMg\r\n", true}, {u"im", false},
                 {u"imgs", false}, {u"", false},      {u"i mg", false}};
    for (const auto& c : cases)
        EXPECT_EQ(CObjectTagReader::NameEquals(c.name, "img"), c.equal)
            << std::string(c.name.begin(), c.name.end());
}

// Reads to the end, checking that every token moves the position on; the tokens' kinds.
std::vector<int> ReadAll(CObjectTagReader& reader, size_t* reads) {
    std::vector<int> kinds;
    *reads = 0;
    // Starts from the reader's present position, so it can follow SkipToBody. If the skip already
    // reached the end, the loop is not entered and the count stays 0.
    size_t last = reader.Position();
    while (!reader.IsEnd()) {
        reader.ReadNext();
        ++*reads;
        // The last token puts the position back to 0, so progress can be checked only while the
        // end flag is off.
        if (!reader.IsEnd()) {
            EXPECT_GT(reader.Position(), last);
            // EXPECT_GT records a failure but does not stop, so a reader that stands still would
            // loop forever without this break.
            if (reader.Position() <= last) break;
            last = reader.Position();
        }
        kinds.push_back(reader.GetKind());
    }
    return kinds;
}

TEST(ObjectTagReader, AWholePageReadsToItsEnd) {
    CObjectTagReader reader;
    reader.SetText(u"<body><!-- c --><p>Text <img src=\"a.png\"> more</p>\n</body>");
    // Uses up the body tag itself, which is why the first kind below is the comment's 1. The line
    // break before the closing body tag gives a 0 in mid-page, so kind 0 is no sign of the end.
    reader.SkipToBody();
    size_t reads = 0;
    const std::vector<int> kinds = ReadAll(reader, &reads);
    // comment, p, text, img, text, /p, blank text (none), /body
    EXPECT_EQ(kinds, (std::vector<int>{1, 2, 3, 2, 3, 2, 0, 2}));
}

TEST(ObjectTagReader, LargeHostilePagesEnd) {
    struct {
        const char* what;
        std::u16string text;
    } cases[] = {
        {"10,000 img tags",
         [] {
             std::u16string s = u"<body>";
             // Each tag is 26 characters long, so this page comes to 260,006 characters.
             for (int i = 0; i < 10000; ++i) s += u"<img src=\"http://h/a.png\">";
             return s;
         }()},
        {"unterminated quotes", u"<body><img src=\"" + std::u16string(100000, u'x')},
        {"many equals signs", u"<body><a " + std::u16string(200000, u'=') + u">"},
        {"no tags at all", std::u16string(1 << 20, u'a')},
        {"brackets only", std::u16string(100000, u'<') + std::u16string(100000, u'>')},
    };
    for (const auto& c : cases) {
        CObjectTagReader reader;
        reader.SetText(c.text);
        reader.SkipToBody();
        size_t reads = 0;
        ReadAll(reader, &reads);
        EXPECT_TRUE(reader.IsEnd()) << c.what;
        // A token that moves on takes at least one character, so the number of reads can't exceed
        // the length of the text. The one on top leaves room for a final read that finds nothing.
        EXPECT_LE(reads, c.text.size() + 1) << c.what;
        // The limit has to hold for the single tag with 200,000 equals signs too.
        EXPECT_LE(reader.Attributes().size(), CObjectTagReader::kMaxAttributes) << c.what;
    }
}

TEST(ObjectTagReader, TenThousandImgTagsAllRead) {
    std::u16string s = u"<body>";
    // The source names run through the alphabet and start again: picture 27 has "b".
    for (int i = 0; i < 10000; ++i) s += u"<img src=\"" + std::u16string(1, u'a' + i % 26) + u"\">";
    CObjectTagReader reader;
    reader.SetText(s);
    reader.SkipToBody();
    int images = 0;
    while (!reader.IsEnd()) {
        reader.ReadNext();
        // The last picture's read also sets the end flag, so the kind is tested after the read and
        // inside the same pass. Testing the flag in between would count 9,999.
        if (reader.GetKind() == 2 && CObjectTagReader::NameEquals(reader.Name(), "img") &&
            reader.Attributes().size() == 1 && reader.Attributes()[0].value.size() == 1)
            ++images;
    }
    EXPECT_EQ(images, 10000);
}

}  // namespace
