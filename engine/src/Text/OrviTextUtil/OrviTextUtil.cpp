/*
 * Breaks a measured paragraph into lines and gives its units their places. CalculateMeasureData
 * loops over the paragraph: FindLineEnd picks the last unit of a line, the optional order callback
 * sorts its units visually, and PlaceLine or PlaceLineJustified writes positions through the
 * shared Place. The bottom that Place returns is the top of the next line. The records are changed
 * in place, so their widths, sizes, types and bounds must be filled before the call.
 */
#include "Text/OrviTextUtil/OrviTextUtil.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Util/EngineLog.h"

namespace Orvi {

namespace {

constexpr float kBaselineFromBottom = 0.3f;
constexpr int kTabSpaceUnits = 4;

bool IsClusterStart(const uint8_t* breaks, int i) {
    return !breaks || (breaks[i] & BREAK_CLUSTER);
}

// A line may end before unit i (i > the line's first unit).
bool MayBreakBefore(const MeasureData* records, const uint8_t* breaks, int i) {
    // With flags, both bits are needed, so that a break opportunity inside a cluster does not
    // split it. Without flags the unit before i decides, which is why i must be at least 1.
    if (breaks) return (breaks[i] & BREAK_LINE) && (breaks[i] & BREAK_CLUSTER);
    return records[i - 1].type == MEASURE_TYPE_SPACE || records[i - 1].type == MEASURE_TYPE_TAB;
}

float LargestFontSize(const MeasureData* records, const int32_t* order, int n) {
    float m = 0;
    for (int k = 0; k < n; ++k) m = std::max(m, records[order[k]].fontSize);
    return m;
}

void MoveRectBy(RectF* rect, float dx, float dy) {
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
}

// Places one line; extraPerUnit widens spaces (one unit) and tabs (four units).
float Place(MeasureData* records, const int32_t* order, int n, float x, float startY,
            float extraPerUnit, float lineSpacing, float lineSpacingMultiplier) {
    // With a largest size of 10, a multiplier of 1.3 and startY 0, the bottom is 13 and the
    // baseline 10. A lineSpacing of 20 gives bottom 20 and baseline 17 instead.
    const float m = LargestFontSize(records, order, n);
    const float bottom =
        lineSpacing != 0 ? startY + lineSpacing : startY + m * lineSpacingMultiplier;
    const float baseline = bottom - kBaselineFromBottom * m;
    for (int k = 0; k < n; ++k) {
        MeasureData& c = records[order[k]];
        c.x = x;
        c.y = baseline;
        c.rect = RectF{x, startY, x + c.width, bottom};
        // The bounds arrive relative to the unit's origin on the baseline and are shifted in
        // place, so placing the same records twice would shift them twice.
        MoveRectBy(&c.bounds, x, baseline);
        x += c.width;
        // The extra goes into the cell and the pen position but not into c.width, which keeps the
        // measured width.
        float extra = 0;
        if (c.type == MEASURE_TYPE_SPACE) extra = extraPerUnit;
        if (c.type == MEASURE_TYPE_TAB) extra = kTabSpaceUnits * extraPerUnit;
        c.rect.right += extra;
        x += extra;
    }
    return bottom;
}

}  // namespace

// With widths of 5 and 22 available, "ab cd" overflows at d (25). The last break lies before c, at
// index 3, so the line ends at index 2, the space.
int FindLineEnd(const MeasureData* records, const uint8_t* breaks, int first, int count,
                float available) {
    float w = 0;
    int lastBreak = -1;    // the line may end before this unit
    int lastCluster = -1;  // a cluster starts at this unit
    for (int i = first; i < count; ++i) {
        const bool clusterStart = IsClusterStart(breaks, i);
        if (i > first) {
            if (MayBreakBefore(records, breaks, i)) lastBreak = i;
            if (clusterStart) lastCluster = i;
        }
        // The negated comparison below lets a width that is not a number count as fitting.
        const MeasureData& c = records[i];
        // Spaces at the end of a line hang past its margin.
        if (c.type == MEASURE_TYPE_SPACE || !(w + c.width > available)) {
            w += c.width;
            continue;
        }
        // A tab that opens the line is not moved, as the next line would have no more room for it.
        if (c.type == MEASURE_TYPE_TAB && i > first && clusterStart) return i - 1;
        if (lastBreak > first) return lastBreak - 1;
        if (lastCluster > first) return lastCluster - 1;
        // Not even the first cluster fits: the line holds it alone, and the spaces after it.
        int end = first + 1;
        while (end < count && !IsClusterStart(breaks, end)) ++end;
        while (end < count && records[end].type == MEASURE_TYPE_SPACE) ++end;
        return end - 1;
    }
    return count - 1;
}

float PlaceLine(MeasureData* records, const int32_t* order, int n, float x, float startY,
                float lineSpacing, float lineSpacingMultiplier) {
    return Place(records, order, n, x, startY, 0, lineSpacing, lineSpacingMultiplier);
}

float PlaceLineJustified(MeasureData* records, const int32_t* order, int n, float x, float startY,
                         int spaceUnits, float extra, float lineSpacing,
                         float lineSpacingMultiplier) {
    // An overfull line has a negative extra and stays as it is. With extra 12, two spaces and one
    // tab make 6 units of 2: a space grows by 2, the tab by 8.
    const float perUnit = spaceUnits > 0 && extra > 0 ? extra / float(spaceUnits) : 0;
    return Place(records, order, n, x, startY, perUnit, lineSpacing, lineSpacingMultiplier);
}

float CalculateMeasureData(const ParagraphLines& paragraph, const ParagraphLayout& layout,
                           float leftMargin, float rightMargin, int width, float startY,
                           LineTable* lines) {
    const int count = paragraph.count;
    if (count <= 0 || !paragraph.records) return startY;
    MeasureData* records = paragraph.records;
    // This may be zero or negative in a narrow box. FindLineEnd still returns at least p, so the
    // loop moves on.
    const float available = float(width) - rightMargin - leftMargin;
    std::vector<int32_t> order;
    float y = startY;
    for (int p = 0; p < count;) {
        const int last = FindLineEnd(records, paragraph.breaks, p, count, available);
        const int n = last - p + 1;
        order.resize(size_t(n));
        if (paragraph.order)
            paragraph.order(p, last, order.data());
        else
            for (int k = 0; k < n; ++k) order[size_t(k)] = p + k;

        float lineWidth = 0;
        int spaceUnits = 0;
        for (int i = p; i <= last; ++i) {
            lineWidth += records[i].width;
            if (records[i].type == MEASURE_TYPE_SPACE) spaceUnits += 1;
            if (records[i].type == MEASURE_TYPE_TAB) spaceUnits += kTabSpaceUnits;
        }
        const float rightX = available - lineWidth + leftMargin;
        float spacing = layout.lineSpacing;
        const float multiplier = layout.lineSpacingMultiplier;
        if (p == 0 && layout.opensText) {
            // The baseline lies 0.3 x the largest size above the line's bottom; a line shorter
            // than 1.3 x that size would have its letters stand above the text's top, where the
            // box cuts them. The first line keeps that room; the spacing sets the lines after it.
            const float m = LargestFontSize(records, order.data(), n);
            // With a largest size of 10, no spacing and a multiplier of 1, the height would be 10,
            // so the first line gets 13. The change is to the local spacing, and the next line is
            // 10 tall again.
            const float whole = (1.0f + kBaselineFromBottom) * m;
            const float height = spacing != 0 ? spacing : m * multiplier;
            if (height < whole) spacing = whole;
        }
        float bottom;
        if (paragraph.rightToLeft || layout.align == PARAGRAPH_ALIGN_RIGHT)
            bottom = PlaceLine(records, order.data(), n, rightX, y, spacing, multiplier);
        else if (layout.align == PARAGRAPH_ALIGN_CENTER)
            bottom = PlaceLine(records, order.data(), n,
                               leftMargin + (available - lineWidth) / 2.0f, y, spacing, multiplier);
        else if (layout.align == PARAGRAPH_ALIGN_JUSTIFIED)
            bottom = PlaceLineJustified(records, order.data(), n, leftMargin, y, spaceUnits,
                                        available - lineWidth, spacing, multiplier);
        else
            bottom = PlaceLine(records, order.data(), n, leftMargin, y, spacing, multiplier);

        if (lines) {
            // The recorded point belongs to the first unit in text order, which in a reordered
            // line need not be the leftmost. Its y lies the largest font size above the baseline:
            // baseline 10 and size 10 give 0.
            const float m = LargestFontSize(records, order.data(), n);
            lines->Add(PointF{records[p].x, records[p].y - m}, paragraph.textOffset + p,
                       paragraph.textOffset + last);
        }
        y = bottom;
        ENGINE_LOG("CalculateMeasureData startY = %f", double(y));
        p = last + 1;
    }
    return y;
}

}  // namespace Orvi
