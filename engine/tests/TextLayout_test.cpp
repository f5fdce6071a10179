/*
 * Checks the text layout engine by laying out small texts with real fonts and comparing the
 * resulting lines, cells, styles and glyphs with fixed numbers, a reference face or ICU. Helpers
 * build a source record with its spans and paragraph records, the fixture runs it through the
 * engine, and the tests read the result's parallel tables: measures, spans and unit glyphs are
 * indexed by UTF-16 unit, lines by line number. The fixture's fonts must be registered before the
 * engine is built on them. Later groups compare line breaks and visual order with ICU, feed very
 * large or deeply nested texts, and check that shaping a run in pieces gives the same glyphs as
 * shaping it whole.
 */
#include "Text/TextLayout/TextLayout.h"

#include <gtest/gtest.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TextTestFonts.h"
#include "kavel_test/TempDir.h"
#include "orvi/ObjectTextBox.h"

namespace {

using Orvi::MeasureData;
using Orvi::TextLayoutResult;
using Orvi::TextLayoutSource;
using Orvi::TextSpanRecord;
using text_test::kSans;
using text_test::kSerifBold;

// Line height at the default font size of 36 without a spacing record: 36 x 1.3 = 46.8.
constexpr float kLineHeight36 = 36 * 1.3f;

// A span carries its value as 32 bits, so a font size travels as the bit pattern of a float, not
// as a converted integer: 20.0f becomes 0x41A00000, not 20. The copy through memcpy avoids reading
// a float through an integer pointer, which is undefined behaviour.
uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Start and end count UTF-16 units and the end is exclusive, so 1 to 2 styles just unit 1.
TextSpanRecord SpanOf(int32_t type, int32_t start, int32_t end, uint32_t value) {
    TextSpanRecord span;
    span.type = type;
    span.start = start;
    span.end = end;
    span.value = value;
    return span;
}

// A font span passes its family by name, so the numeric value stays 0 and hasName must be set
// along with the name.
TextSpanRecord FontSpan(const char* name, int32_t start, int32_t end) {
    TextSpanRecord span = SpanOf(Orvi::ObjectTextBox::SPAN_TYPE_FONT_NAME, start, end, 0);
    span.hasName = true;
    span.name = name;
    return span;
}

// For alignment records start and end count paragraphs, not text units, with the end exclusive,
// and value is the alignment. For line spacing records value is the kind of spacing and the float
// holds the amount.
Orvi::TextParagraphRecord ParagraphOf(int32_t type, int32_t start, int32_t end, uint32_t value,
                                      float spacing = 0) {
    return Orvi::TextParagraphRecord{type, start, end, value, spacing};
}

// Gives a test a font manager that knows the pinned fonts and an engine working on it. The engine
// keeps using that manager, so a test may add more font folders to it later.
class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The links must be in the folder before its path is appended below. A fatal failure in
        // SetUp keeps the test body from running with an engine that is not ready.
        text_test::LinkPinnedFonts(dir.path());
        ASSERT_TRUE(fonts.AppendFontPath(dir.path().c_str()));
        Orvi::ICUEngine* icu = Orvi::ICUEngine::GetInstance();
        engine = std::make_unique<Orvi::TextLayoutEngine>(icu->GetBidiFunctions(),
                                                          icu->GetScriptFunctions(), &fonts);
        ASSERT_TRUE(engine->IsReady());
    }

    // The text in DejaVu Sans, in a box `width` wide without margins.
    static TextLayoutSource Source(const std::u16string& text, float width = 1000) {
        TextLayoutSource source;
        source.text = text;
        source.hasText = true;
        source.rect = Orvi::RectF{0, 0, width, 1000};
        // The end lies far beyond the short texts, which is allowed. In a text longer than 65,535
        // units the rest is outside this span. Because it comes first in the list, spans a test
        // appends afterwards win over it.
        source.spans.push_back(FontSpan(kSans, 0, 65535));
        return source;
    }

    // A negative width stands for the width of the source's own box, so that 0 can still be asked
    // for as a real width. Failure is reported with EXPECT because ASSERT can't be used in a
    // function that returns a value.
    TextLayoutResult Lay(const TextLayoutSource& source, int width = -1) {
        TextLayoutResult result;
        const int w = width >= 0 ? width : int(source.rect.right - source.rect.left);
        EXPECT_TRUE(engine->Layout(source, w, false, &result));
        return result;
    }

    // Members are destroyed in reverse order, so the engine goes before the font manager it points
    // to, and the folder of font links goes last. Keep this order when adding members.
    kavel_test::TempDir dir;
    Orvi::FontManager fonts;
    std::unique_ptr<Orvi::TextLayoutEngine> engine;
};

// First and last unit of the lines, as parallel arrays. The last unit is included, so a line of
// one unit has equal numbers, and a line without units is -1, -1.
struct LayoutLines {
    std::vector<int32_t> starts, ends;
    bool operator==(const LayoutLines&) const = default;
};

LayoutLines LinesOf(const TextLayoutResult& r) {
    return {r.lines.starts, r.lines.ends};
}

// Lets a failed comparison print readable lines: "a\nb" shows as [0,0][1,2]. It reads ends at the
// indexes of starts, so both arrays must have the same length.
std::ostream& operator<<(std::ostream& out, const LayoutLines& lines) {
    for (size_t i = 0; i < lines.starts.size(); ++i)
        out << "[" << lines.starts[i] << "," << lines.ends[i] << "]";
    return out;
}

// Pins down which line a break belongs to. In "ab\n" the break is unit 2 and makes a second line
// of its own, [2,2], so a trailing break adds a line to the height: 2 x 46.8 = 93.6.
TEST_F(TextLayoutTest, LinesOfShortTexts) {
    struct {
        std::u16string text;
        LayoutLines lines;
    } cases[] = {
        {u"ab", {{0}, {1}}},
        // A line break is the first unit of the line after it.
        {u"a\nb", {{0, 1}, {0, 2}}},
        {u"ab\n", {{0, 2}, {1, 2}}},
        // A text that starts with a line break begins with an empty line holding no unit.
        {u"\nb", {{-1, 0}, {-1, 1}}},
        {u"\n", {{-1, 0}, {-1, 0}}},
        {u"a\r\nb", {{0, 1, 2}, {0, 1, 3}}},
    };
    for (const auto& c : cases) {
        const TextLayoutResult r = Lay(Source(c.text));
        // Narrowing the units to char is enough for the failure message, since the texts here are
        // plain ASCII.
        EXPECT_EQ(LinesOf(r), c.lines) << std::string(c.text.begin(), c.text.end());
        for (size_t i = 0; i < c.text.size(); ++i) {
            // Both halves of CR LF pass this filter, so each must be a break of zero width even
            // though CR stays at the end of its line and LF starts the next.
            if (c.text[i] != u'\n' && c.text[i] != u'\r') continue;
            EXPECT_EQ(r.measure[i].type, Orvi::MEASURE_TYPE_LINE_BREAK);
            EXPECT_EQ(r.measure[i].width, 0);
        }
        // Every line is 1.3 x 36 tall and the height covers them all.
        EXPECT_FLOAT_EQ(r.height, kLineHeight36 * float(c.lines.starts.size()));
        for (int line = 0; line < r.lines.Count(); ++line) {
            const float top = kLineHeight36 * float(line);
            // The terms after top cancel: 46.8 - 10.8 - 36 = 0. The position of a line is thus its
            // top edge, 0 for the first line and 46.8 for the second.
            EXPECT_FLOAT_EQ(r.lines.positions[size_t(line)].y, top + kLineHeight36 - 0.3f * 36 - 36)
                << line;
        }
    }
}

// The units are a, b, space, a, tab, b at indexes 0 to 5. Expected widths come from a reference
// face opened apart from the engine, so the engine's numbers are not compared with themselves.
TEST_F(TextLayoutTest, UnitsTakeTheFacesAdvances) {
    const text_test::ReferenceFace sans("DejaVu Sans");
    TextLayoutSource source = Source(u"ab a\tb");
    source.leftMargin = 7;
    const TextLayoutResult r = Lay(source);
    ASSERT_EQ(r.measure.size(), 6u);
    EXPECT_FLOAT_EQ(r.measure[0].width, sans.Advance('a', 36));
    EXPECT_FLOAT_EQ(r.measure[1].width, sans.Advance('b', 36));
    EXPECT_EQ(r.measure[2].type, Orvi::MEASURE_TYPE_SPACE);
    // A tab is four spaces of its own face and size.
    EXPECT_EQ(r.measure[4].type, Orvi::MEASURE_TYPE_TAB);
    EXPECT_FLOAT_EQ(r.measure[4].width, 4 * sans.Advance(' ', 36));
    // The tab's width comes from the measure alone; it has no glyph to draw.
    EXPECT_EQ(r.unitGlyphs[4].count, 0u);
    // Cells follow one another from the left margin.
    float x = 7;
    // The sum starts at the left margin of 7 and grows by each width, so a gap or an overlap
    // anywhere on the line shows up at the first cell after it.
    for (const MeasureData& m : r.measure) {
        EXPECT_FLOAT_EQ(m.x, x);
        EXPECT_FLOAT_EQ(m.rect.left, x);
        EXPECT_FLOAT_EQ(m.rect.right, x + m.width);
        EXPECT_FLOAT_EQ(m.fontSize, 36);
        x += m.width;
    }
    // Ink lies inside the line, around the glyph's own cell.
    EXPECT_LT(r.measure[0].bounds.top, r.measure[0].y);
    EXPECT_GT(r.measure[0].bounds.right, r.measure[0].bounds.left);
    ASSERT_EQ(r.unitGlyphs[0].count, 1u);
    // Glyphs sit in one shared array; a unit names its part of it by first index and count.
    EXPECT_EQ(r.glyphs[r.unitGlyphs[0].first].id, sans.Glyph('a'));
    // Without colour or size spans a unit is opaque black at size 36.
    EXPECT_EQ(r.spans[0].color, 0xFF000000u);
    EXPECT_EQ(r.spans[0].fontSize, 36);
}

// Records apply in list order, the later one winning where two overlap. Unit 1 shows it: bold is
// set over 0 to 6 and then cleared over 1 to 2, so it ends up plain between bold neighbours.
TEST_F(TextLayoutTest, SpansStyleTheirUnitsAndLaterSpansWin) {
    using Box = Orvi::ObjectTextBox;
    TextLayoutSource source = Source(u"abcdef");
    source.spans.push_back(SpanOf(Box::SPAN_TYPE_FOREGROUND_COLOR, 0, 4, 0xFF112233));
    // The end of 100 is past the six units and is cut to the text. Units 2 and 3 lie in both
    // colour spans and take this later one.
    source.spans.push_back(SpanOf(Box::SPAN_TYPE_FOREGROUND_COLOR, 2, 100, 0xFF445566));
    source.spans.push_back(SpanOf(Box::SPAN_TYPE_BACKGROUND_COLOR, 3, 3, 0xFFFFFFFF));  // empty
    source.spans.push_back(SpanOf(Box::SPAN_TYPE_BACKGROUND_COLOR, 5, 2, 0xFFFFFFFF));  // reversed
    source.spans.push_back(SpanOf(Box::SPAN_TYPE_BOLD, 0, 6, 1));
    source.spans.push_back(SpanOf(Box::SPAN_TYPE_BOLD, 1, 2, 0));
    // The value need not be exactly 1 to turn italic on; 0x101 does so as well.
    source.spans.push_back(SpanOf(Box::SPAN_TYPE_ITALIC, 4, 6, 0x101));
    source.spans.push_back(SpanOf(Box::SPAN_TYPE_UNDERLINE, 5, 6, 1));
    // Hypertext kinds 1..5 mark, 0 and 6 clear.
    source.spans.push_back(SpanOf(Box::SPAN_TYPE_HYPER_TEXT, 0, 6, 3));
    source.spans.push_back(SpanOf(Box::SPAN_TYPE_HYPER_TEXT, 0, 1, 0));
    source.spans.push_back(SpanOf(Box::SPAN_TYPE_HYPER_TEXT, 5, 6, 6));
    source.spans.push_back(SpanOf(Box::SPAN_TYPE_TEXT_DIRECTION, 0, 6, 1));  // no effect
    const TextLayoutResult r = Lay(source);
    ASSERT_EQ(r.spans.size(), 6u);
    const uint32_t colors[] = {0xFF112233, 0xFF112233, 0xFF445566,
                               0xFF445566, 0xFF445566, 0xFF445566};
    const uint8_t bold = Orvi::CHAR_STYLE_BOLD, italic = Orvi::CHAR_STYLE_ITALIC,
                  underline = Orvi::CHAR_STYLE_UNDERLINE;
    // Bold covers 0 to 6 except unit 1, italic starts at unit 4 and underline adds unit 5, so the
    // flags build up towards the end of the text.
    const uint8_t flags[] = {bold, 0, bold, bold, bold | italic, bold | italic | underline};
    const bool hyper[] = {false, true, true, true, true, false};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(r.spans[i].color, colors[i]) << i;
        // The background stays 0 throughout, because the empty span and the reversed one hold no
        // unit.
        EXPECT_EQ(r.spans[i].backgroundColor, 0u) << i;
        EXPECT_EQ(r.spans[i].styleFlags, flags[i]) << i;
        EXPECT_EQ(r.spans[i].hyperText, hyper[i]) << i;
    }
    // Synthetic bold and italic change the ink, not the advance.
    const TextLayoutResult plain = Lay(Source(u"abcdef"));
    EXPECT_FLOAT_EQ(r.measure[4].width, plain.measure[4].width);
    EXPECT_GT(r.measure[4].bounds.right - r.measure[4].bounds.left,
              plain.measure[4].bounds.right - plain.measure[4].bounds.left);
}

// Sizes that are not finite fall back to the default 36, while finite ones are clamped to 1 to
// 1000. Without this a single NaN would spread through the sums into the line heights and
// positions.
TEST_F(TextLayoutTest, FontSizesAreCheckedOnEntry) {
    const float inf = std::numeric_limits<float>::infinity();
    struct {
        float given, used;
    } cases[] = {
        {20, 20}, {std::nanf(""), 36}, {inf, 36}, {-inf, 36}, {0, 1}, {-5, 1}, {5000, 1000},
    };
    for (const auto& c : cases) {
        // The box is wider than usual so that two letters at size 1000 still share one line; a
        // wrap would double the height checked below.
        TextLayoutSource source = Source(u"ab", 3000);
        source.spans.push_back(
            SpanOf(Orvi::ObjectTextBox::SPAN_TYPE_FONT_SIZE, 0, 2, FloatBits(c.given)));
        const TextLayoutResult r = Lay(source);
        ASSERT_EQ(r.measure.size(), 2u);
        EXPECT_EQ(r.spans[0].fontSize, c.used) << c.given;
        EXPECT_EQ(r.measure[1].fontSize, c.used) << c.given;
        EXPECT_TRUE(std::isfinite(r.height)) << c.given;
        // One line at the size really used: 20 gives 26 and 5000, clamped to 1000, gives 1300.
        EXPECT_FLOAT_EQ(r.height, c.used * 1.3f) << c.given;
    }
}

// Two rules are tested with opposite precedence: for line spacing the last usable record decides,
// for alignment the first record that holds the paragraph. Keep them apart when changing how
// records are read.
TEST_F(TextLayoutTest, ParagraphRecordsSetSpacingAndAlignment) {
    using Box = Orvi::ObjectTextBox;
    const float nan = std::nanf("");
    struct {
        std::vector<Orvi::TextParagraphRecord> records;
        // Pixel spacing is the line height itself. Percent spacing is a factor of the font size
        // and not of the default line height: 2 x 36 = 72, not 2 x 46.8.
        float lineHeight;
    } spacings[] = {
        {{ParagraphOf(Box::PARAGRAPH_TYPE_LINE_SPACING, 0, 9, Box::LINE_SPACING_PIXEL, 50)}, 50},
        {{ParagraphOf(Box::PARAGRAPH_TYPE_LINE_SPACING, 0, 9, Box::LINE_SPACING_PERCENT, 2)}, 72},
        // The last usable record wins; unusable ones are left out.
        {{ParagraphOf(Box::PARAGRAPH_TYPE_LINE_SPACING, 0, 9, Box::LINE_SPACING_PIXEL, 50),
          ParagraphOf(Box::PARAGRAPH_TYPE_LINE_SPACING, 0, 9, Box::LINE_SPACING_PIXEL, 60),
          ParagraphOf(Box::PARAGRAPH_TYPE_LINE_SPACING, 0, 9, Box::LINE_SPACING_PIXEL, nan),
          ParagraphOf(Box::PARAGRAPH_TYPE_LINE_SPACING, 0, 9, Box::LINE_SPACING_PIXEL, -4),
          ParagraphOf(Box::PARAGRAPH_TYPE_LINE_SPACING, 0, 9, 7, 80)},
         60},
        {{ParagraphOf(Box::PARAGRAPH_TYPE_LINE_SPACING, 0, 9, Box::LINE_SPACING_PERCENT, 0)},
         kLineHeight36},
    };
    for (size_t k = 0; k < std::size(spacings); ++k) {
        TextLayoutSource source = Source(u"a\nb\nc");
        source.paragraphs = spacings[k].records;
        const TextLayoutResult r = Lay(source);
        // Stop here if the count is wrong, since the checks below assume three lines and a unit 2.
        ASSERT_EQ(r.lines.Count(), 3) << k;
        // Zero or tiny spacings never merge lines: the tables come from the breaker.
        EXPECT_FLOAT_EQ(r.height, 3 * spacings[k].lineHeight) << k;
        // Unit 2 is "b" on the second line, so its cell starts one line height down: 50 for the
        // first case, where the whole text is 150 tall.
        EXPECT_FLOAT_EQ(r.measure[2].rect.top, spacings[k].lineHeight) << k;
    }

    // Alignment by paragraph number: the first record holding a paragraph decides.
    TextLayoutSource source = Source(u"a\nb\nc\nd");
    // The paragraphs are numbered 0 to 3. Paragraph 0 is in no usable record, 1 and 2 fall to the
    // right-aligned record, and 3 to the centred one. Paragraph 2 is also in the centred record,
    // but that comes later, and so does the record with value 9 for paragraph 3.
    source.paragraphs = {
        // Records of paragraphs the text does not have change nothing.
        ParagraphOf(Box::PARAGRAPH_TYPE_ALIGN, 50, 60, Box::ALIGN_CENTER),
        ParagraphOf(Box::PARAGRAPH_TYPE_ALIGN, 4, 2, Box::ALIGN_CENTER),
        ParagraphOf(Box::PARAGRAPH_TYPE_ALIGN, 1, 3, Box::ALIGN_RIGHT),
        ParagraphOf(Box::PARAGRAPH_TYPE_ALIGN, 2, 4, Box::ALIGN_CENTER),
        ParagraphOf(Box::PARAGRAPH_TYPE_ALIGN, 3, 4, 9),
    };
    const TextLayoutResult r = Lay(source);
    EXPECT_FLOAT_EQ(r.measure[0].x, 0);                                // left
    EXPECT_FLOAT_EQ(r.measure[2].x + r.measure[2].width, 1000);        // right
    EXPECT_FLOAT_EQ(r.measure[4].x + r.measure[4].width, 1000);        // right
    // The letters are units 0, 2, 4 and 6 because a line break sits between them.
    EXPECT_FLOAT_EQ(r.measure[6].x, (1000 - r.measure[6].width) / 2);  // centre
    // An alignment outside 0..3 places lines as left.
    source.paragraphs = {ParagraphOf(Box::PARAGRAPH_TYPE_ALIGN, 0, 4, 9)};
    const TextLayoutResult left = Lay(source);
    for (size_t i : {0, 2, 4, 6}) EXPECT_FLOAT_EQ(left.measure[i].x, 0) << i;
    // Zero-height lines are lines all the same.
    TextLayoutSource zero = Source(u"a\nb");
    zero.topMargin = 5;
    zero.paragraphs = {
        ParagraphOf(Box::PARAGRAPH_TYPE_LINE_SPACING, 0, 9, Box::LINE_SPACING_PERCENT, 0.0001f)};
    EXPECT_EQ(Lay(zero).lines.Count(), 2);
}

TEST_F(TextLayoutTest, RightToLeftParagraphsAreRightAlignedInIcuOrder) {
    // "שלום (abc) עולם": the Latin in brackets reads as it stands, its brackets unmirrored where
    // they resolve left to right and mirrored by the shaper where they resolve right to left, so
    // that "(" is drawn left of "abc" either way.
    const std::u16string text = u"\u05E9\u05DC\u05D5\u05DD (abc) \u05E2\u05D5\u05DC\u05DD";
    TextLayoutSource source = Source(text, 800);
    source.rightMargin = 10;
    // The record asks for alignment 0, which puts left-to-right text at the left edge. The
    // right-to-left paragraph still ends at the right edge less the margin: 800 - 10 = 790.
    source.paragraphs = {ParagraphOf(Orvi::ObjectTextBox::PARAGRAPH_TYPE_ALIGN, 0, 1, 0)};
    const TextLayoutResult r = Lay(source);
    ASSERT_EQ(r.lines.Count(), 1);
    float right = 0;
    // Units are stored in logical order, so the rightmost cell can't be found by index and the
    // whole line is scanned.
    for (const MeasureData& m : r.measure) right = std::max(right, m.x + m.width);
    EXPECT_FLOAT_EQ(right, 790);
    // The first Hebrew letter is rightmost.
    EXPECT_FLOAT_EQ(r.measure[0].x + r.measure[0].width, 790);
    // "(abc)" left to right as written.
    const text_test::ReferenceFace sans("DejaVu Sans");
    // Four Hebrew letters and a space come first, so "(abc)" is units 5 to 9. Sorting these
    // indexes by x turns logical order into the order seen on screen.
    std::vector<size_t> latin = {5, 6, 7, 8, 9};
    std::sort(latin.begin(), latin.end(),
              [&](size_t a, size_t b) { return r.measure[a].x < r.measure[b].x; });
    std::vector<uint32_t> drawn;
    for (size_t i : latin) drawn.push_back(r.glyphs[r.unitGlyphs[i].first].id);
    const std::vector<uint32_t> expected = {sans.Glyph('('), sans.Glyph('a'), sans.Glyph('b'),
                                            sans.Glyph('c'), sans.Glyph(')')};
    EXPECT_EQ(drawn, expected);
}

// Each text has three units, of which the first two make one cluster: a surrogate pair or a letter
// with its accent. The first unit carries the whole width and the glyphs, the second has none, so
// a sum over units never counts a cluster twice.
TEST_F(TextLayoutTest, ClustersLiveInTheirFirstUnit) {
    const text_test::ReferenceFace sans("DejaVu Sans");
    struct {
        std::u16string text;
        const char* font;
    } cases[] = {
        {u"\U0001F600x", kSans},
        {u"\U0001D400x", kSerifBold},
        {u"e\u0301x", kSans},
    };
    for (const auto& c : cases) {
        TextLayoutSource source = Source(c.text);
        // This replaces the span that Source added, so the case's font is the one font asked for.
        source.spans = {FontSpan(c.font, 0, 3)};
        const TextLayoutResult r = Lay(source);
        ASSERT_EQ(r.measure.size(), 3u);
        EXPECT_GT(r.measure[0].width, 0) << int(c.text[0]);
        EXPECT_EQ(r.measure[1].width, 0) << int(c.text[0]);
        EXPECT_EQ(r.unitGlyphs[1].count, 0u);
        EXPECT_GE(r.unitGlyphs[0].count, 1u);
        // The face of the font span draws it, not a fallback.
        ASSERT_GE(r.unitGlyphs[0].face, 0);
        // The two sides must differ: for the sans font the path lacks the serif name while the
        // right side is true, and for the serif font it is the other way round. One check thus
        // covers both fonts.
        EXPECT_NE(
            r.faces[size_t(r.unitGlyphs[0].face)]->GetPath().find(kSerifBold) != std::string::npos,
            c.font == kSans);
        EXPECT_NE(r.glyphs[r.unitGlyphs[0].first].id, 0u) << int(c.text[0]);
        EXPECT_FLOAT_EQ(r.measure[2].x, r.measure[0].x + r.measure[0].width);
    }
}

// The units are a, smiley, Han character, e and accent at indexes 0 to 4. Together they cover a
// face taken from the span, one from the default family, one from fallback, and a cluster whose
// mark has a span of its own.
TEST_F(TextLayoutTest, FacesComeFromSpansTheDefaultFamilyAndFallback) {
    // A second folder gives the default family "Pimbrel" (DejaVu Serif Bold's file).
    kavel_test::TempDir pimbrel;
    std::filesystem::create_symlink(text_test::FcMatch("DejaVu Serif:bold"),
                                    pimbrel / "Pimbrel.ttf");
    ASSERT_TRUE(fonts.AppendFontPath(pimbrel.path().c_str()));
    // "a", a smiley, a Han character DejaVu Sans lacks, "e" with an acute accent whose own span
    // names another family.
    TextLayoutSource source = Source(u"a\u263A\u4E2De\u0301");
    // This span covers just the accent. Honouring it would split the cluster between two faces and
    // the mark could no longer be placed on its letter.
    source.spans.push_back(FontSpan(kSerifBold, 4, 5));
    // A negative face index means the unit has no face. It becomes a printable word here, so that
    // a failing check shows a message and does not index out of range.
    auto faceOf = [](const TextLayoutResult& r, size_t unit) {
        const int32_t face = r.unitGlyphs[unit].face;
        return face < 0 ? std::string("(none)") : r.faces[size_t(face)]->GetPath();
    };
    const TextLayoutResult r = Lay(source);
    EXPECT_EQ(faceOf(r, 0), dir / "DejaVuSans.ttf");
    EXPECT_EQ(faceOf(r, 1), pimbrel / "Pimbrel.ttf");
    // The Han character is drawn by a face that has it.
    ASSERT_GE(r.unitGlyphs[2].face, 0);
    EXPECT_TRUE(r.faces[size_t(r.unitGlyphs[2].face)]->HasCharacter(U'\u4E2D')) << faceOf(r, 2);
    EXPECT_NE(faceOf(r, 2), dir / "DejaVuSans.ttf");
    // The accent stays with its letter, in one cluster of the letter's face.
    EXPECT_EQ(faceOf(r, 3), dir / "DejaVuSans.ttf");
    EXPECT_EQ(r.measure[4].width, 0);
    EXPECT_EQ(r.unitGlyphs[4].count, 0u);
    // With the default family every unit is in it, fallback aside.
    TextLayoutResult all;
    ASSERT_TRUE(engine->Layout(source, 1000, true, &all));
    // Unit 2 is left out because the Han character comes from a fallback face, and unit 4 because
    // it draws nothing of its own.
    for (size_t unit : {0, 1, 3}) EXPECT_EQ(faceOf(all, unit), pimbrel / "Pimbrel.ttf") << unit;
}

// A surrogate without its partner is replaced by U+FFFD, one unit for one, so indexes into the
// original text stay valid. In D83D D83D DE00 the first lead is alone, while the second pairs with
// the trail after it.
TEST_F(TextLayoutTest, LoneSurrogatesAndControlsAreSafe) {
    struct {
        std::u16string text, laidOut;
    } cases[] = {
        {u"a\xD800", u"a\uFFFD"},
        {u"\xDC00"
         u"a",
         u"\uFFFDa"},
        {u"a\xD83D\xD83D\xDE00", u"a\uFFFD\U0001F600"},
        {u"\xDE00\xD83D", u"\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        const TextLayoutResult r = Lay(Source(c.text));
        EXPECT_EQ(r.text, c.laidOut);
        ASSERT_EQ(r.measure.size(), c.text.size());
        for (size_t i = 0; i < c.laidOut.size(); ++i) {
            if (c.laidOut[i] != u'\uFFFD') continue;
            // The replacement must take up room, so that broken text stays visible and does not
            // vanish.
            EXPECT_GT(r.measure[i].width, 0) << i;
        }
    }
    // NUL and other controls but tab, LF and CR take no space.
    const std::u16string controls(
        u"a\0b\x01"
        u"c\x1F\x7F\x85"
        u"d",
        9);
    // The literal above is split because c and d are hex digits and would be read into the escapes
    // before them. Its length of 9 is given because the NUL at unit 1 would otherwise end the
    // string.
    const TextLayoutResult r = Lay(Source(controls));
    for (size_t i : {1, 3, 5, 6, 7}) {
        EXPECT_EQ(r.measure[i].width, 0) << i;
        EXPECT_EQ(r.unitGlyphs[i].count, 0u) << i;
    }
    // Unit 7 is U+0085, which Unicode counts as a next-line control, but here it must not start a
    // line.
    EXPECT_EQ(r.lines.Count(), 1);
}

// Options 1 and 3 widen the box to its widest piece plus both margins, w + 3 + 4, while 0 and 2
// keep the width of 20. The lines are the same in both cases, because widening stops at what one W
// needs.
TEST_F(TextLayoutTest, AutoFitReportsTheWidthItNeedsAndNarrowBoxesClip) {
    TextLayoutSource source = Source(u"W W", 20);
    source.leftMargin = 3;
    source.rightMargin = 4;
    const float w = text_test::ReferenceFace("DejaVu Sans").Advance('W', 36);
    // The test means something just while a W is wider than the box, so this is checked first.
    ASSERT_GT(w, 20);
    for (int option : {0, 1, 2, 3}) {
        source.autoFitOption = option;
        const TextLayoutResult r = Lay(source, 20);
        const bool widens = option == 1 || option == 3;
        EXPECT_EQ(r.autoFitWidened, widens) << option;
        EXPECT_FLOAT_EQ(r.rect.right, widens ? w + 7 : 20) << option;
        // Each W on a line of its own; without auto-fit it is clipped, never dropped.
        EXPECT_EQ(LinesOf(r), (LayoutLines{{0, 2}, {1, 2}})) << option;
        EXPECT_FLOAT_EQ(r.measure[0].x, 3);
        EXPECT_FLOAT_EQ(r.measure[2].width, w);
    }
    // The width needed is reported in the result; the source keeps its own box.
    EXPECT_FLOAT_EQ(source.rect.right, 20);
}

// An empty text has no line at all, unlike a text of one line break, which has two.
TEST_F(TextLayoutTest, EmptyTextLaysOutNothing) {
    TextLayoutSource source = Source(u"");
    const TextLayoutResult r = Lay(source);
    EXPECT_TRUE(r.measure.empty());
    EXPECT_EQ(r.lines.Count(), 0);
}

// ---- Lines of real texts against ICU ----

struct IcuBreaks {
    // Offsets into the text, including 0 and the text's length. "ab cd" has line breaks at 0, 3
    // and 5. Being sorted, the sets give the next break after an offset by upper_bound.
    std::set<int32_t> lines, graphemes;
};

// Runs ICU's iterator over the text once for line breaks and once for grapheme boundaries. A break
// at offset n lies before unit n, so it compares directly with the exclusive end of a line.
IcuBreaks BreaksOfText(const std::u16string& text) {
    IcuBreaks out;
    for (auto [type, into] : {std::pair{UBRK_LINE, &out.lines}, {UBRK_CHARACTER, &out.graphemes}}) {
        UErrorCode error = U_ZERO_ERROR;
        UBreakIterator* it = ubrk_open(type, "", text.data(), int32_t(text.size()), &error);
        EXPECT_TRUE(U_SUCCESS(error));
        for (int32_t at = ubrk_first(it); at != UBRK_DONE; at = ubrk_next(it)) into->insert(at);
        ubrk_close(it);
    }
    return out;
}

// The units of one paragraph of text laid out in a box `width` wide without margins: every
// line ends at one of ICU's line breaks (a grapheme boundary inside a word longer than the
// line), no line could have taken the next word, and every line is in ICU's visual order.
void ExpectIcuLines(const TextLayoutResult& r, const std::u16string& text, int width) {
    const int32_t n = int32_t(text.size());
    const IcuBreaks breaks = BreaksOfText(text);
    const auto& m = r.measure;
    ASSERT_GT(r.lines.Count(), 0);
    EXPECT_EQ(r.lines.starts.front(), 0);
    EXPECT_EQ(r.lines.ends.back(), n - 1);
    UErrorCode error = U_ZERO_ERROR;
    UBiDi* para = ubidi_open();
    UBiDi* line = ubidi_open();
    // The first strong character decides the direction. A text without one counts as left to
    // right, the same fallback that is handed to ubidi_setPara.
    const bool rtl = ubidi_getBaseDirection(text.data(), n) == UBIDI_RTL;
    ubidi_setPara(para, text.data(), n, rtl ? UBIDI_DEFAULT_RTL : UBIDI_DEFAULT_LTR, nullptr,
                  &error);
    ASSERT_TRUE(U_SUCCESS(error));
    for (int k = 0; k < r.lines.Count(); ++k) {
        // The table stores the last unit of the line, so one is added to get an exclusive end for
        // ICU and the loops.
        const int32_t start = r.lines.starts[size_t(k)], end = r.lines.ends[size_t(k)] + 1;
        ASSERT_LT(start, end);
        // The last line is exempt from the checks on breaking, as it ends with the text and not
        // for want of room.
        if (k + 1 < r.lines.Count()) {
            ASSERT_EQ(r.lines.starts[size_t(k + 1)], end);
            float lineWidth = 0;
            for (int32_t i = start; i < end; ++i) lineWidth += m[size_t(i)].width;
            // A line ends at a break, or inside a word too long for a line of its own.
            const bool atBreak = breaks.lines.count(end) > 0;
            // True when the first break after the line's start lies beyond its end. For a
            // ten-letter word cut after four letters the breaks are 0 and 10, and 10 > 4, so a cut
            // at a grapheme boundary is accepted.
            const bool wordTooLong = breaks.lines.upper_bound(start) == breaks.lines.end() ||
                                     *breaks.lines.upper_bound(start) > end;
            EXPECT_TRUE(atBreak || (wordTooLong && breaks.graphemes.count(end)))
                << "line " << k << " ends before " << end;
            // The next word (or, inside a long word, the next cluster) did not fit.
            const std::set<int32_t>& next = atBreak ? breaks.lines : breaks.graphemes;
            // Dereferencing is sound because another line follows, so end is below the text's
            // length, and that length is itself a boundary. Trailing spaces are then taken off the
            // piece, since they hang past the edge and don't need to fit.
            int32_t pieceEnd = *next.upper_bound(end);
            while (pieceEnd > end && text[size_t(pieceEnd - 1)] == u' ') --pieceEnd;
            float piece = 0;
            for (int32_t i = end; i < pieceEnd; ++i) piece += m[size_t(i)].width;
            // The comparison is strict: a piece that would have filled the width exactly belongs
            // on this line.
            EXPECT_GT(lineWidth + piece, float(width)) << "line " << k << " could take more";
        }
        // Visual order: cells follow one another in ICU's order of the line.
        ubidi_setLine(para, start, end, line, &error);
        std::vector<int32_t> map(size_t(end - start));
        // The map gives, for each place from left to right, the logical index counted from the
        // line's start. That is why start is added before looking up a cell.
        ubidi_getVisualMap(line, map.data(), &error);
        ASSERT_TRUE(U_SUCCESS(error));
        for (size_t v = 0; v + 1 < map.size(); ++v) {
            const MeasureData& a = m[size_t(start + map[v])];
            const MeasureData& b = m[size_t(start + map[v + 1])];
            // Positions are sums of floats that may be added up in another order than here, hence
            // the small tolerance.
            EXPECT_NEAR(b.x, a.x + a.width, 0.01) << "line " << k << " visual " << v;
        }
        // Left-to-right lines start at the left edge, right-to-left ones end at the right edge.
        const MeasureData& leftmost = m[size_t(start + map.front())];
        const MeasureData& rightmost = m[size_t(start + map.back())];
        if (rtl)
            EXPECT_NEAR(rightmost.x + rightmost.width, float(width), 0.01) << "line " << k;
        else
            EXPECT_FLOAT_EQ(leftmost.x, 0) << "line " << k;
    }
    ubidi_close(line);
    ubidi_close(para);
}

// Covers Latin, Cyrillic, Greek, Hebrew and Arabic with numbers, Chinese and accented clusters.
// The widths run from about one large letter, which forces cuts inside words, up to 2000.
TEST_F(TextLayoutTest, LinesOfManyScriptsBreakWhereIcuAllowsInIcuOrder) {
    const std::u16string texts[] = {
        u"The quick brown fox jumps over the lazy dog. Pack my box with five dozen jugs.",
        u"Съешь же ещё этих мягких французских булок, да выпей чаю.",
        u"Ξεσκεπάζω την ψυχοφθόρα βδελυγμία και τα πάντα, 2024.",
        u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD, \u05D6\u05D4 \u05DE\u05D1\u05D7\u05DF "
        u"123 \u05E2\u05DD 45.6 \u05D5-abc \u05D8\u05E7\u05E1\u05D8.",
        u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645\u060C "
        u"\u0647\u0630\u0627 \u0627\u062E\u062A\u0628\u0627\u0631 \u0631\u0642\u0645 123 \u0648 "
        u"4567 \u0644\u0644\u0646\u0635 \u0627\u0644\u0639\u0631\u0628\u064A.",
        u"中文字符。「引号」测试中文字符。「引号」测试中文字符。「引号」测试",
        u"e\u0301e\u0301e\u0301e\u0301 e\u0301e\u0301 e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"
        u"e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301",
    };
    for (const std::u16string& text : texts) {
        for (int width : {45, 90, 160, 333, 2000}) {
            SCOPED_TRACE(testing::Message() << "width " << width << " text " << text.size()
                                            << " units starting " << int(text[0]));
            const TextLayoutResult r = Lay(Source(text, float(width)));
            ExpectIcuLines(r, text, width);
        }
    }
}

TEST_F(TextLayoutTest, ChineseNeverBreaksBeforeClosingNorAfterOpeningPunctuation) {
    const std::u16string text =
        u"中文字符。「引号」测试中文字符。「引号」测试中文字符。「引号」测试";
    int breaksSeen = 0;
    // Two full-width characters at size 36 need 72, so from 75 on a closing mark has room beside
    // the character before it. The odd step of 7 moves the breaks through the text.
    for (int width = 75; width <= 400; width += 7) {
        const TextLayoutResult r = Lay(Source(text, float(width)));
        for (int k = 0; k + 1 < r.lines.Count(); ++k) {
            // The last unit of this line; end + 1 is the first of the next, which exists because
            // the loop leaves out the last line.
            const int32_t end = r.lines.ends[size_t(k)];
            EXPECT_NE(text[size_t(end + 1)], u'。') << width;
            EXPECT_NE(text[size_t(end + 1)], u'」') << width;
            EXPECT_NE(text[size_t(end)], u'「') << width;
            ++breaksSeen;
        }
    }
    // Guards against passing without checking anything, for example if the lines stopped wrapping.
    EXPECT_GT(breaksSeen, 50);
}

// ---- Hostile input ----

TEST_F(TextLayoutTest, LargeTextsManySpansAndDeepEmbeddingsLayOut) {
    // A paragraph of a megabyte.
    std::u16string big;
    while (big.size() < (1u << 19)) big += u"word \u05D0\u05D1 12 ";
    // 2^19 units of two bytes make the megabyte, with both directions and digits mixed so that it
    // falls into a great many runs.
    TextLayoutResult r = Lay(Source(big, 1080));
    ASSERT_EQ(r.measure.size(), big.size());
    EXPECT_GT(r.lines.Count(), 1000);
    for (int k = 0; k + 1 < r.lines.Count(); ++k)
        ASSERT_EQ(r.lines.starts[size_t(k + 1)], r.lines.ends[size_t(k)] + 1);

    // 10,000 spans, one a word, of changing sizes and faces.
    std::u16string words;
    TextLayoutSource spans;
    for (int i = 0; i < 10000; ++i) {
        // A word with its space is five units, so the spans touch without overlapping and the text
        // comes to 50,000 units. The sizes cycle from 10 to 39.
        const int32_t start = int32_t(words.size());
        words += u"w\u00E9rd ";
        spans.spans.push_back(FontSpan(i % 2 ? kSans : kSerifBold, start, start + 5));
        spans.spans.push_back(SpanOf(Orvi::ObjectTextBox::SPAN_TYPE_FONT_SIZE, start, start + 5,
                                     FloatBits(float(10 + i % 30))));
    }
    spans.text = words;
    spans.hasText = true;
    spans.rect = Orvi::RectF{0, 0, 400, 100};
    r = Lay(spans);
    EXPECT_EQ(r.measure.size(), words.size());
    EXPECT_EQ(r.lines.ends.back(), int32_t(words.size()) - 1);
    // Names are kept once each, however many spans repeat them.
    EXPECT_EQ(r.fontNames.size(), 2u);

    // 200 nested embeddings and isolates.
    for (const char16_t* opening : {u"\u202B", u"\u202A", u"\u2067", u"\u2066"}) {
        // The bidirectional algorithm allows 125 levels, so 200 openings go well past the limit.
        // The surplus ones must still be kept as units, or the counts below would not match.
        std::u16string nested;
        for (int i = 0; i < 200; ++i) nested += opening;
        nested += u"abc \u05D0\u05D1\u05D2 123";
        // Isolates, U+2066 and U+2067, close with U+2069, while the embeddings close with U+202C.
        for (int i = 0; i < 200; ++i) nested += opening[0] >= 0x2066 ? u"\u2069" : u"\u202C";
        r = Lay(Source(nested, 100));
        EXPECT_EQ(r.measure.size(), nested.size());
        EXPECT_EQ(r.lines.ends.back(), int32_t(nested.size()) - 1);
    }
}

TEST_F(TextLayoutTest, ZeroWidthBoxesHoldOneClusterALine) {
    const std::u16string text = u"ab e\u0301\U0001F600";
    TextLayoutSource source = Source(text, 0);
    // A line takes at least one cluster even when nothing fits; otherwise breaking would never
    // advance. The accented e stays whole as units 3 and 4 and the emoji as 5 and 6.
    const TextLayoutResult r = Lay(source, 0);
    // Spaces hang: "a", "b ", "é", the emoji.
    EXPECT_EQ(LinesOf(r), (LayoutLines{{0, 1, 3, 5}, {0, 2, 4, 6}}));
}

}  // namespace

namespace {

// A unit's glyphs as the layout placed them, to compare two layouts by.
struct PlacedGlyph {
    int32_t unit;
    uint32_t id;
    // Position in the box, made from the unit's cell and the glyph's offset in it, so a glyph that
    // moved shows up even if its unit did not.
    float x, y, advance;
    bool operator==(const PlacedGlyph&) const = default;
};

// Walks the units in text order and not the glyph array, so two layouts compare equal even if they
// stored their glyphs at different indexes.
std::vector<PlacedGlyph> GlyphsOf(const TextLayoutResult& r) {
    std::vector<PlacedGlyph> glyphs;
    for (size_t i = 0; i < r.unitGlyphs.size(); ++i) {
        const Orvi::UnitGlyphs& u = r.unitGlyphs[i];
        for (uint32_t g = u.first; g < u.first + u.count; ++g) {
            const Orvi::LaidOutGlyph& glyph = r.glyphs[g];
            glyphs.push_back({int32_t(i), glyph.id, r.measure[i].x + glyph.x,
                              r.measure[i].y + glyph.y, glyph.advance});
        }
    }
    return glyphs;
}

// Repeats the words and cuts to length, or to one unit less if the cut would split a pair: "ab" to
// length 3 gives "aba". The words must not be empty, or the loop would never end.
std::u16string Repeated(const std::u16string& words, size_t length) {
    std::u16string text;
    while (text.size() < length) text += words;
    text.resize(length);
    // Never end inside a surrogate pair.
    if (!text.empty() && U16_IS_LEAD(text.back())) text.pop_back();
    return text;
}

TEST_F(TextLayoutTest, LongRunsAreShapedInBoundedPieces) {
    // However long the run, no call of the shaper gets more than a few hundred units of one
    // cluster, or a few thousand of ordinary text.
    constexpr int32_t kCluster = 256, kPiece = 2048;
    const struct {
        const char* name;
        std::u16string text;
        int32_t largest;  // the most units one shaper call may get
    } cases[] = {
        {"a and 40,000 combining acutes", u"a" + std::u16string(40000, u'\u0301'), kCluster},
        {"acutes alone", std::u16string(5000, u'\u0301'), kCluster},
        {"a long line of words", Repeated(u"Lorem ipsum dolor sit amet, office ", 20000), kPiece},
        {"a long word", Repeated(u"abcdefghij", 20000), kPiece},
        {"long Hebrew", Repeated(u"\u05E9\u05DC\u05D5\u05DD ", 20000), kPiece},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The very wide box keeps the lines long, so the limit on a piece is not met merely
        // because lines are short.
        const TextLayoutResult r = Lay(Source(c.text, 100000));
        const Orvi::TextLayoutEngine::ShapeStats stats = engine->GetShapeStats();
        EXPECT_LE(stats.largestPiece, c.largest);
        EXPECT_GT(stats.largestPiece, 0);
        // A lower bound from the limit itself: 40,001 units in pieces of at most 256 need at least
        // 156 calls by whole division.
        EXPECT_GE(stats.calls, int64_t(c.text.size()) / c.largest);
        // Every unit is laid out and drawn.
        ASSERT_EQ(r.measure.size(), c.text.size());
        size_t glyphs = 0;
        for (const Orvi::UnitGlyphs& u : r.unitGlyphs) glyphs += u.count;
        // Fewer glyphs than units are fine, since ligatures and composed letters merge some, but
        // losing a whole piece of a text must fail. 20,000 units need at least 9,999 glyphs.
        EXPECT_GE(glyphs + 1, c.text.size() / 2);
    }
    // The marks stay with their base: no line starts among them in a narrow box.
    const TextLayoutResult narrow = Lay(Source(u"a" + std::u16string(3000, u'\u0301') + u" b", 5));
    ASSERT_GE(narrow.lines.Count(), 1);
    for (int line = 1; line < narrow.lines.Count(); ++line)
        EXPECT_GT(narrow.lines.starts[size_t(line)], 3000) << line;
}

// Cutting a run can lose what depends on neighbours: kerning, ligatures, joined forms and marks on
// their base. The texts hold these features, and the uncut layout serves as the expected result.
TEST_F(TextLayoutTest, ShapingInPiecesGivesTheGlyphsOfTheWholeRun) {
    const text_test::ReferenceFace sans("DejaVu Sans");
    const struct {
        const char* name;
        std::u16string text;
    } cases[] = {
        {"latin with kerning", u"AVATAR Wave To. Yes, LT Vogue AWAY"},
        {"ligatures", u"office flow affix fjord fi fl ffi"},
        {"arabic joining",
         u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644"
         u"\u0645 \u0644\u0627 \u0633\u0644\u0627\u0645\u064C"},
        {"hebrew with points",
         u"\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD \u05E2\u05D5\u05DC\u05DD"},
        {"mixed directions",
         u"abc \u05E9\u05DC\u05D5\u05DD 123 \u0645\u0631\u062D\u0628\u0627 (x)"},
        {"marks and pairs", u"e\u0301te\u0301 a\u0308\u0301 \U0001F600\U0001F601x \u00E9t\u00E9"},
        {"tabs and controls", u"a\tb\u200Bc\u200Dd e\u00ADf"},
    };
    Orvi::TextLayoutEngine::ShapeLimits whole;
    // Both limits are far above the 400 units of a text here, so no run is cut for the expected
    // layout.
    whole.piece = std::numeric_limits<int32_t>::max() / 2;
    whole.cluster = std::numeric_limits<int32_t>::max() / 4;
    for (const auto& c : cases) {
        // Small pieces of differing length make the cuts fall at different places in the repeated
        // words.
        for (const int32_t piece : {6, 7, 11, 32}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            // Long enough for many pieces.
            const TextLayoutSource source = Source(Repeated(c.text + u" ", 400), 700);
            // The limits stay set on the engine, so they must be raised again in each round before
            // the expected layout is made.
            engine->SetShapeLimits(whole);
            const TextLayoutResult expected = Lay(source);
            // The cluster limit of 3 still holds the longest clusters in these texts, such as a
            // with diaeresis and acute, so they need not be cut.
            engine->SetShapeLimits({piece, 3});
            const TextLayoutResult r = Lay(source);
            EXPECT_LE(engine->GetShapeStats().largestPiece, piece);
            EXPECT_EQ(GlyphsOf(r), GlyphsOf(expected));
            ASSERT_EQ(r.measure.size(), expected.measure.size());
            for (size_t i = 0; i < r.measure.size(); ++i) {
                // Widths are compared exactly, without tolerance: cutting must not change even the
                // rounding.
                EXPECT_EQ(r.measure[i].width, expected.measure[i].width) << i;
                EXPECT_EQ(r.measure[i].x, expected.measure[i].x) << i;
            }
            EXPECT_EQ(LinesOf(r), LinesOf(expected));
        }
    }
    // The cases shape as they claim: a ligature takes "fi" into one glyph, a joined Arabic
    // letter is not its isolated form.
    engine->SetShapeLimits({6, 3});
    const TextLayoutResult fi = Lay(Source(Repeated(u"office ", 70)));
    // In "office" units 1 to 3 are f, f and i, and together they have one glyph, even with pieces
    // of 6 units.
    EXPECT_EQ(fi.unitGlyphs[1].count + fi.unitGlyphs[2].count + fi.unitGlyphs[3].count, 1u);
    const TextLayoutResult arabic = Lay(Source(Repeated(u"\u0645\u0631\u062D\u0628\u0627 ", 60)));
    // Unit 2 is the letter hah, which joins the letter after it, so its glyph must differ from the
    // one the face maps the bare character to.
    ASSERT_GT(arabic.unitGlyphs[2].count, 0u);
    EXPECT_NE(arabic.glyphs[arabic.unitGlyphs[2].first].id, sans.Glyph(U'\u062D'));
}

}  // namespace
