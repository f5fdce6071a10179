#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Text/FontManager/FontManager.h"
#include "Text/ICUEngine/ICUEngine.h"
#include "Text/TextLayout/MeasureData.h"
#include "orvi/Geometry.h"

namespace Orvi {

class ObjectTextBox;

// A span record as the layout reads it: the record's fields, its value word (a colour, a float
// size's bits, a number, or a flag in the low byte) and, for a font name, the name in UTF-8.
struct TextSpanRecord {
    int32_t type = 0;
    int32_t start = 0;
    int32_t end = 0;
    uint32_t value = 0;
    bool hasName = false;  // a font name record with a name (else the default family)
    std::string name;
};

// A paragraph record as the layout reads it (start and end count paragraphs).
struct TextParagraphRecord {
    int32_t type = 0;
    int32_t start = 0;
    int32_t end = 0;
    uint32_t value = 0;
    float spacing = 0;
};

// Everything the layout reads of a text box, copied once, so that the layout never touches
// records a later edit of the box frees.
struct TextLayoutSource {
    std::u16string text;
    std::vector<TextSpanRecord> spans;
    std::vector<TextParagraphRecord> paragraphs;
    float leftMargin = 0;
    float topMargin = 0;
    float rightMargin = 0;
    float bottomMargin = 0;
    RectF rect;
    int32_t autoFitOption = 0;
    // False for a box without text (null text), which lays nothing out.
    bool hasText = false;

    // Copies the box; null span and paragraph records are left out. Throws std::bad_alloc.
    void CopyFrom(const ObjectTextBox& box);
};

// One glyph of a shaped cluster, placed relative to its unit's cell: drawn at (x + unit's x,
// y + unit's baseline) with the unit's face at its font size.
struct LaidOutGlyph {
    uint32_t id = 0;
    float x = 0;
    float y = 0;
    float advance = 0;
};

// The glyphs a unit draws: the first unit of a shaped cluster holds the cluster's glyphs;
// other units, line breaks, tabs and controls hold none.
struct UnitGlyphs {
    int32_t face = -1;  // index into TextLayoutResult::faces
    uint32_t first = 0;
    uint32_t count = 0;
};

// What a layout makes of a text.
struct TextLayoutResult {
    std::u16string text;  // the laid-out text (a lone surrogate is U+FFFD)
    std::vector<CharSpan> spans;
    std::vector<MeasureData> measure;
    // Per unit, its resolved bidi level (odd: the unit runs right to left); a paragraph's
    // leading line break takes the paragraph's level.
    std::vector<uint8_t> levels;
    std::vector<UnitGlyphs> unitGlyphs;
    std::vector<LaidOutGlyph> glyphs;
    std::vector<TypefaceRef> faces;
    std::vector<std::string> fontNames;  // CharSpan::fontName indexes these
    LineTable lines;
    float height = 0;
    // The box's rectangle as the layout used it: auto-fit widens it so that the widest
    // character fits (autoFitWidened); the caller applies it to the box.
    RectF rect;
    bool autoFitWidened = false;

    void Clear();
};

// Lays out text: paragraphs at line breaks, bidi levels, scripts and line breaks from ICU,
// runs of one level, script, face and size shaped by HarfBuzz, lines broken and placed.
// Holds the ICU and HarfBuzz objects it reuses from one layout to the next; used by one thread
// at a time.
class TextLayoutEngine {
public:
    TextLayoutEngine(const ICUBidiFunctions* bidi, const ICUScriptFunctions* script,
                     FontManager* fonts);
    ~TextLayoutEngine();
    TextLayoutEngine(const TextLayoutEngine&) = delete;
    TextLayoutEngine& operator=(const TextLayoutEngine&) = delete;

    // False when an ICU or HarfBuzz object could not be made.
    bool IsReady() const;

    // Lays the source out for a box `width` pixels wide; with useDefaultFamily every unit is
    // in the default family. False (with an empty result) when ICU fails on the text; throws
    // std::bad_alloc.
    bool Layout(const TextLayoutSource& source, int width, bool useDefaultFamily,
                TextLayoutResult* result);

    // How much text one call of the shaper gets. A run is shaped in windows of at most `piece`
    // units that end on grapheme boundaries, each kept up to the last place HarfBuzz marks safe
    // to break, so the glyphs are those of shaping the run whole; a grapheme longer than
    // `cluster` units (a base with thousands of marks) is shaped in pieces of that many units.
    // Shaping a run whole costs time quadratic in such a cluster's length.
    struct ShapeLimits {
        int32_t piece = 1024;
        int32_t cluster = 128;
    };
    // Smaller limits (tests); piece is raised to at least 2 x cluster, cluster to at least 2.
    void SetShapeLimits(ShapeLimits limits);
    // The shaper calls of the last Layout and the most units one of them was given.
    struct ShapeStats {
        int64_t calls = 0;
        int32_t largestPiece = 0;
    };
    ShapeStats GetShapeStats() const;

private:
    struct Body;
    std::unique_ptr<Body> m;
};

// The smallest int at or above the value, saturated to int's range (NaN gives 0).
int SaturatingCeil(double value);
// The value rounded toward zero, saturated to int's range (NaN gives 0).
int SaturatingTruncate(double value);

}  // namespace Orvi
