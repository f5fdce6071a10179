#pragma once

#include <cairo.h>

#include <cstdint>

#include "Text/FontManager/FontManager.h"

namespace Orvi {

struct LaidOutGlyph;

// How one cluster of laid-out text is painted: its size, straight ARGB colour and the style
// bits of CharSpan::styleFlags (bold and italic are made from the regular outlines here).
struct GlyphPaint {
    float size = 0;
    uint32_t color = 0xFF000000;
    uint8_t styleFlags = 0;
};

// Paints `count` glyphs of the face at (x + glyph x, baseline + glyph y) through cairo's
// FreeType face, without metric hinting so that drawn advances equal measured ones. Bold fills
// and strokes the outlines, italic slants them; underline puts a bar of the face's underline
// offset and thickness under `advance` pixels from x. The context's state is kept.
void PaintGlyphs(cairo_t* cr, const Typeface& face, const LaidOutGlyph* glyphs, uint32_t count,
                 const GlyphPaint& paint, float x, float baseline, float advance);

// The stroke width of fake bold at a size: size / 24 up to 9 px, size / 32 from 36 px, between
// them in proportion.
float BoldStrokeWidth(float size);

// The advance of the face's glyph for the character at the size, and its glyph id in *glyph;
// 0 (and glyph 0) when the face lacks it.
float CharacterAdvance(const Typeface& face, char32_t character, float size, uint32_t* glyph);

// The two 54 x 54 corner markers that tell that more text lies above (upper) or below, as
// premultiplied ARGB pixels, rows 54 x 4 bytes apart; made once, shared read-only.
inline constexpr int kMarkerSide = 54;
const uint32_t* MarkerPixels(bool upper);

// Paints a marker scaled into the square of side `side` at (left, top).
void PaintMarker(cairo_t* cr, bool upper, double left, double top, double side);

}  // namespace Orvi
