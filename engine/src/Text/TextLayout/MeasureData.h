#pragma once

#include <cstdint>
#include <vector>

#include "orvi/Geometry.h"

namespace Orvi {

// What a unit of the text is, for line breaking and placement.
enum MeasureType : int32_t {
    MEASURE_TYPE_ORDINARY = 0,
    MEASURE_TYPE_SPACE = 1,       // U+0020
    MEASURE_TYPE_LINE_BREAK = 2,  // U+000A or U+000D
    MEASURE_TYPE_TAB = 3,         // U+0009
};

// The geometry of one UTF-16 unit of laid-out text. A shaped cluster keeps its advance and ink
// on its first unit; the cluster's other units have width 0 and empty bounds.
struct MeasureData {
    float width = 0;     // advance; 0 for line breaks and controls; a tab is 4 spaces
    float fontSize = 0;  // the unit's font size
    float x = 0;         // left edge of the unit's cell
    float y = 0;         // baseline
    RectF rect;          // the cell: (x, line top, x + width, line bottom)
    RectF bounds;        // ink bounds, placed at (x, y)
    int32_t type = MEASURE_TYPE_ORDINARY;
};

// Style bits of CharSpan::styleFlags.
inline constexpr uint8_t CHAR_STYLE_UNDERLINE = 0x01;
inline constexpr uint8_t CHAR_STYLE_BOLD = 0x02;
inline constexpr uint8_t CHAR_STYLE_ITALIC = 0x04;

// The style of one unit, from the box's span records.
struct CharSpan {
    float fontSize = 36.0f;
    uint32_t color = 0xFF000000;
    uint32_t backgroundColor = 0;  // 0: no background
    uint8_t styleFlags = 0;
    bool hyperText = false;
    // Index into the layout's font names; -1 for the default family.
    int32_t fontName = -1;
};

// Paragraph alignments (ParagraphLayout::align); any other value places lines as left.
enum ParagraphAlign : uint8_t {
    PARAGRAPH_ALIGN_LEFT = 0,
    PARAGRAPH_ALIGN_RIGHT = 1,
    PARAGRAPH_ALIGN_CENTER = 2,
    PARAGRAPH_ALIGN_JUSTIFIED = 3,
};

inline constexpr float kDefaultLineSpacingMultiplier = 1.3f;

// The paragraph settings the line placement follows.
struct ParagraphLayout {
    uint8_t align = PARAGRAPH_ALIGN_LEFT;
    float lineSpacing = 0;  // pixels; 0: from the font size and the multiplier
    float lineSpacingMultiplier = kDefaultLineSpacingMultiplier;
    // The paragraph opens the text: its first line is never made so short that its letters
    // would stand above the text's top.
    bool opensText = false;
};

// The lines of laid-out text, in order: per line its position (x of its first unit in text
// order, its baseline minus its largest font size) and its first and last unit (-1 and -1 for
// the empty line a text that starts with a line break begins with).
struct LineTable {
    std::vector<PointF> positions;
    std::vector<int32_t> starts;
    std::vector<int32_t> ends;

    int Count() const { return int(starts.size()); }
    void Add(PointF position, int32_t start, int32_t end) {
        positions.push_back(position);
        starts.push_back(start);
        ends.push_back(end);
    }
    void Clear() {
        positions.clear();
        starts.clear();
        ends.clear();
    }
};

}  // namespace Orvi
