#include "Text/OrviTextUtil/OrviTextUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Orvi::MeasureData;

// Records of units of the given widths and size; ' ' marks a space, '\t' a tab.
std::vector<MeasureData> UtilRecords(const std::string& kinds, float width, float size = 36) {
    std::vector<MeasureData> records(kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        records[i].width = width;
        records[i].fontSize = size;
        if (kinds[i] == ' ') records[i].type = Orvi::MEASURE_TYPE_SPACE;
        if (kinds[i] == '\t') records[i].type = Orvi::MEASURE_TYPE_TAB;
    }
    return records;
}

struct UtilLines {
    std::vector<int> starts, ends;
    float bottom = 0;
};

UtilLines UtilLayout(std::vector<MeasureData>& records, int width,
                     Orvi::ParagraphLayout layout = {}, bool rightToLeft = false, float left = 0,
                     float right = 0) {
    Orvi::ParagraphLines paragraph;
    paragraph.records = records.data();
    paragraph.count = int(records.size());
    paragraph.rightToLeft = rightToLeft;
    Orvi::LineTable table;
    UtilLines out;
    out.bottom = Orvi::CalculateMeasureData(paragraph, layout, left, right, width, 0, &table);
    out.starts.assign(table.starts.begin(), table.starts.end());
    out.ends.assign(table.ends.begin(), table.ends.end());
    return out;
}

TEST(OrviTextUtil, LinesBreakAfterTheLastSpaceThatFitsOrBetweenCharacters) {
    struct {
        const char* kinds;
        float unitWidth;
        int width;
        std::vector<int> starts, ends;
    } cases[] = {
        // A space at index 2 ends the first line; without it the word breaks where it overflows.
        {"ab cd", 30, 100, {0, 3}, {2, 4}},
        {"abcde", 30, 100, {0, 3}, {2, 4}},
        // Exactly filling the line still fits.
        {"abcd", 25, 100, {0}, {3}},
        // A space that overflows stays at the end of its line, and so do the spaces after it.
        {"abc d", 30, 90, {0, 4}, {3, 4}},
        {"abc   d", 30, 90, {0, 6}, {5, 6}},
        // A tab that overflows starts the next line.
        {"abc\td", 30, 90, {0, 3}, {2, 4}},
        // A character wider than the line holds a line of its own (clipped), and the text goes on.
        {"ab", 150, 100, {0, 1}, {0, 1}},
        {"a b", 150, 100, {0, 2}, {1, 2}},
        {"", 30, 100, {}, {}},
    };
    for (const auto& c : cases) {
        auto records = UtilRecords(c.kinds, c.unitWidth);
        const UtilLines lines = UtilLayout(records, c.width);
        EXPECT_EQ(lines.starts, c.starts) << c.kinds;
        EXPECT_EQ(lines.ends, c.ends) << c.kinds;
    }
}

TEST(OrviTextUtil, BreakFlagsChooseWhereALineMayEnd) {
    // Five units of 30 in a line of 100: a break opportunity before unit 2 ends the line there;
    // without one the line ends before the last cluster start that fits; a line whose first
    // cluster (units 0-2) is too wide holds that cluster.
    using Orvi::BREAK_CLUSTER;
    using Orvi::BREAK_LINE;
    const uint8_t c = BREAK_CLUSTER, l = BREAK_LINE | BREAK_CLUSTER;
    struct {
        std::vector<uint8_t> flags;
        std::vector<float> widths;
        int end;
    } cases[] = {
        {{c, c, l, c, c}, {30, 30, 30, 30, 30}, 1},
        {{c, c, c, c, c}, {30, 30, 30, 30, 30}, 2},
        {{c, c, 0, c, c}, {30, 30, 0, 30, 30}, 3},
        // A break opportunity inside a cluster is no place to end a line.
        {{c, c, BREAK_LINE, c, c}, {30, 60, 0, 30, 30}, 2},
        {{c, 0, 0, c, c}, {120, 0, 0, 30, 30}, 2},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        std::vector<MeasureData> records(cases[k].widths.size());
        for (size_t i = 0; i < records.size(); ++i) records[i].width = cases[k].widths[i];
        EXPECT_EQ(
            Orvi::FindLineEnd(records.data(), cases[k].flags.data(), 0, int(records.size()), 100),
            cases[k].end)
            << k;
    }
}

TEST(OrviTextUtil, AlignmentPlacesEachLine) {
    // "ab " of 30 each in a box of 100 with margins 5 and 5: 90 available, the line is 90 wide
    // with its trailing space; "ab" alone is 60.
    struct {
        const char* kinds;
        uint8_t align;
        bool rightToLeft;
        float firstX;
    } cases[] = {
        {"ab", Orvi::PARAGRAPH_ALIGN_LEFT, false, 5},
        {"ab", Orvi::PARAGRAPH_ALIGN_RIGHT, false, 35},
        {"ab", Orvi::PARAGRAPH_ALIGN_CENTER, false, 20},
        {"ab", Orvi::PARAGRAPH_ALIGN_JUSTIFIED, false, 5},
        // Trailing spaces count in the line's width.
        {"a ", Orvi::PARAGRAPH_ALIGN_RIGHT, false, 35},
        // A right-to-left paragraph is right-aligned whatever its alignment.
        {"ab", Orvi::PARAGRAPH_ALIGN_LEFT, true, 35},
        {"ab", Orvi::PARAGRAPH_ALIGN_CENTER, true, 35},
        // An alignment outside 0..3 is left.
        {"ab", 7, false, 5},
    };
    for (const auto& c : cases) {
        auto records = UtilRecords(c.kinds, 30);
        Orvi::ParagraphLayout layout;
        layout.align = c.align;
        const UtilLines lines = UtilLayout(records, 100, layout, c.rightToLeft, 5, 5);
        ASSERT_EQ(lines.starts.size(), 1u) << c.kinds;
        EXPECT_FLOAT_EQ(records[0].x, c.firstX) << c.kinds << " align " << int(c.align);
        EXPECT_FLOAT_EQ(records[1].x, c.firstX + 30) << c.kinds;
        EXPECT_FLOAT_EQ(lines.bottom, 36 * 1.3f);
    }
}

TEST(OrviTextUtil, JustifiedLinesWidenSpacesAndTabsByTheirUnits) {
    struct {
        const char* kinds;
        float spaceGrowth, tabGrowth;
    } cases[] = {
        // Two spaces and 10 to spare: each space takes 5.
        {"a b c", 5, 0},
        // A tab counts four spaces: 10 over 1 + 4 units.
        {"a b\tc", 2, 8},
        // Nothing to widen: the line stays as it is, without dividing by zero.
        {"abc", 0, 0},
    };
    for (const auto& c : cases) {
        auto records = UtilRecords(c.kinds, 10);
        Orvi::ParagraphLayout layout;
        layout.align = Orvi::PARAGRAPH_ALIGN_JUSTIFIED;
        const int width = int(std::string(c.kinds).size()) * 10 + 10;
        UtilLayout(records, width, layout);
        float x = 0;
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_FLOAT_EQ(records[i].x, x) << c.kinds << " " << i;
            float growth = 0;
            if (c.kinds[i] == ' ') growth = c.spaceGrowth;
            if (c.kinds[i] == '\t') growth = c.tabGrowth;
            EXPECT_FLOAT_EQ(records[i].rect.right - records[i].rect.left, 10 + growth)
                << c.kinds << " " << i;
            x += 10 + growth;
        }
    }
    // A line wider than its box is never shrunk.
    auto records = UtilRecords("a b", 50);
    Orvi::ParagraphLayout layout;
    layout.align = Orvi::PARAGRAPH_ALIGN_JUSTIFIED;
    UtilLayout(records, 60, layout);
    EXPECT_FLOAT_EQ(records[1].rect.right - records[1].rect.left, 50);
}

TEST(OrviTextUtil, LineHeightFollowsSpacingOrTheLargestSize) {
    auto records = UtilRecords("ab cd", 30);
    records[1].fontSize = 50;
    // Default: 1.3 x the largest size; the baseline lies the largest size below the top.
    UtilLines lines = UtilLayout(records, 100);
    EXPECT_FLOAT_EQ(lines.bottom, 50 * 1.3f + 36 * 1.3f);
    EXPECT_FLOAT_EQ(records[0].y, 50);
    EXPECT_FLOAT_EQ(records[0].rect.top, 0);
    EXPECT_FLOAT_EQ(records[0].rect.bottom, 65);
    EXPECT_FLOAT_EQ(records[3].rect.top, 65);
    EXPECT_FLOAT_EQ(records[3].y, 65 + 36);
    // A line spacing of 50 makes every line 50 tall, the baseline 0.3 x its largest size above
    // its bottom.
    Orvi::ParagraphLayout layout;
    layout.lineSpacing = 50;
    lines = UtilLayout(records, 100, layout);
    EXPECT_FLOAT_EQ(lines.bottom, 100);
    EXPECT_FLOAT_EQ(records[0].y, 50 - 0.3f * 50);
    EXPECT_FLOAT_EQ(records[3].y, 100 - 0.3f * 36);
    EXPECT_FLOAT_EQ(records[4].rect.bottom, 100);
}

TEST(OrviTextUtil, VisualOrderPlacesUnitsLeftToRight) {
    // The line order callback gives the visual order; bounds move with their unit.
    auto records = UtilRecords("abc", 10);
    for (auto& r : records) r.bounds = Orvi::RectF{1, -20, 9, 0};
    Orvi::ParagraphLines paragraph;
    paragraph.records = records.data();
    paragraph.count = 3;
    paragraph.textOffset = 7;
    paragraph.order = [](int first, int last, int32_t* order) {
        for (int k = 0; k <= last - first; ++k) order[k] = last - k;
    };
    Orvi::LineTable table;
    Orvi::CalculateMeasureData(paragraph, {}, 0, 0, 100, 10, &table);
    EXPECT_FLOAT_EQ(records[2].x, 0);
    EXPECT_FLOAT_EQ(records[1].x, 10);
    EXPECT_FLOAT_EQ(records[0].x, 20);
    EXPECT_FLOAT_EQ(records[0].bounds.left, 21);
    EXPECT_FLOAT_EQ(records[0].bounds.top, records[0].y - 20);
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(table.starts[0], 7);
    EXPECT_EQ(table.ends[0], 9);
    // The line's position: x of its first unit in text order, baseline minus its largest size.
    EXPECT_FLOAT_EQ(table.positions[0].x, 20);
    EXPECT_FLOAT_EQ(table.positions[0].y, records[0].y - 36);
}

}  // namespace

TEST(OrviTextUtil, TheTextsFirstLineKeepsRoomForItsLettersAtAnySpacing) {
    // Lines of "ab" and "cd" (the space ends the first), sizes 50 and 36; the baseline lies
    // 0.3 x the largest size above a line's bottom, so a line needs 1.3 x that size for its
    // letters (a size tall) to start at or below its top.
    struct {
        const char* what;
        float spacing, multiplier;
        bool opensText;
        float firstBottom, secondBottom;
    } rows[] = {
        {"0.7 opening the text", 0, 0.7f, true, 65, 65 + 36 * 0.7f},
        {"0.7 after other text", 0, 0.7f, false, 35, 35 + 36 * 0.7f},
        {"2.0 opening the text", 0, 2.0f, true, 100, 100 + 72},
        {"fixed 20 opening the text", 20, 1.3f, true, 65, 85},
        {"fixed 80 opening the text", 80, 1.3f, true, 80, 160},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto records = UtilRecords("ab cd", 30);
        records[1].fontSize = 50;
        Orvi::ParagraphLayout layout;
        layout.lineSpacing = row.spacing;
        layout.lineSpacingMultiplier = row.multiplier;
        layout.opensText = row.opensText;
        const UtilLines lines = UtilLayout(records, 100, layout);
        EXPECT_FLOAT_EQ(records[0].rect.bottom, row.firstBottom);
        EXPECT_FLOAT_EQ(records[0].y, row.firstBottom - 0.3f * 50);
        EXPECT_FLOAT_EQ(lines.bottom, row.secondBottom);
        if (row.opensText) {
            EXPECT_GE(records[0].y - 50, 0.0f) << "letters above the top";
        }
    }
}
