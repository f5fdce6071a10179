#pragma once

#include <cstdint>
#include <functional>

#include "Text/TextLayout/MeasureData.h"

namespace Orvi {

// Where a line may end before a unit of a paragraph (ParagraphBreaks::flags).
inline constexpr uint8_t BREAK_LINE = 0x01;     // a line-break opportunity lies before the unit
inline constexpr uint8_t BREAK_CLUSTER = 0x02;  // a grapheme cluster (and shaped cluster) starts

// Fills order[0 .. last - first] with the paragraph indices first..last in their visual order,
// left to right.
using LineOrder = std::function<void(int first, int last, int32_t* order)>;

// One measured paragraph for CalculateMeasureData: records[0 .. count) in text order with width,
// fontSize, bounds and type filled.
struct ParagraphLines {
    MeasureData* records = nullptr;
    int count = 0;
    // Per unit, BREAK_ flags; null: a line may end after a space or tab, and every unit starts
    // a cluster.
    const uint8_t* breaks = nullptr;
    // Visual order of a line; null keeps text order.
    LineOrder order;
    // Lines are always right-aligned in a right-to-left paragraph.
    bool rightToLeft = false;
    // Index of records[0] in the whole text, for the line table.
    int32_t textOffset = 0;
};

// Breaks the paragraph into lines that fit between the margins of a box `width` pixels wide,
// puts each line into visual order, aligns it, and writes every unit's x, baseline y, cell rect
// and placed bounds. Each line is added to `lines`. Returns the y below the paragraph (startY
// for an empty one). A line holds at least one cluster: a box narrower than a character
// clips it.
float CalculateMeasureData(const ParagraphLines& paragraph, const ParagraphLayout& layout,
                           float leftMargin, float rightMargin, int width, float startY,
                           LineTable* lines);

// The last index of the line that starts at `first`: it ends at the last break opportunity
// that leaves it within `available`. Spaces at its end hang past the margin; an overflowing tab
// moves to the next line; a word longer than the line breaks between clusters; a line holds at
// least the cluster at `first`.
int FindLineEnd(const MeasureData* records, const uint8_t* breaks, int first, int count,
                float available);

// Places the units order[0 .. n) from x on, in the line whose top is startY; returns its
// bottom. The line is lineSpacing tall when that is not 0, else its largest font size times
// lineSpacingMultiplier; the baseline lies 0.3 x its largest font size above its bottom.
float PlaceLine(MeasureData* records, const int32_t* order, int n, float x, float startY,
                float lineSpacing, float lineSpacingMultiplier);

// As PlaceLine, and every space widens by extra / spaceUnits, every tab by four times that
// (never when there is no space unit or nothing to add).
float PlaceLineJustified(MeasureData* records, const int32_t* order, int n, float x, float startY,
                         int spaceUnits, float extra, float lineSpacing,
                         float lineSpacingMultiplier);

}  // namespace Orvi
