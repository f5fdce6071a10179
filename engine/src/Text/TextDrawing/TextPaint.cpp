/*
 * Paints the output of the text layout through cairo, and measures single characters through
 * HarfBuzz. Glyph positions arrive in pixels relative to their cluster, and PaintGlyphs adds the
 * pen position and baseline, with y growing downwards. Bold, italic and underline are synthesised
 * here, so the layout's ink bounds have to allow for the same slant and stroke. The corner markers
 * are drawn into a pixel table on first use and scaled from it afterwards.
 */
#include "Text/TextDrawing/TextPaint.h"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <vector>

#include "Text/TextLayout/TextLayout.h"
#include "Util/CairoPicture.h"

namespace Orvi {

namespace {

// Equals the skew the layout uses to widen the ink bounds of italic text. If one changes without
// the other, slanted glyphs no longer match their measured bounds.
constexpr double kItalicSkew = -0.25;

// The face's underline offset below the baseline and thickness at the size, in pixels.
void UnderlineMetrics(const Typeface& face, float size, float* offset, float* thickness) {
    // HarfBuzz measures upwards from the baseline and cairo downwards, hence the negated offset.
    // With a scale of 1000, size 20 and a face offset of -100, the bar starts 2 pixels below the
    // baseline.
    hb_font_t* font = face.GetHarfBuzzFont();
    int xScale = 0, yScale = 0;
    hb_font_get_scale(font, &xScale, &yScale);
    const float scale = yScale > 0 ? size / float(yScale) : 0;
    hb_position_t position = 0, width = 0;
    *offset = hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_UNDERLINE_OFFSET, &position)
                  ? -float(position) * scale
                  : size / 9.0f;
    *thickness =
        hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_UNDERLINE_SIZE, &width) && width > 0
            ? float(width) * scale
            : size / 18.0f;
    if (*thickness < 1) *thickness = 1;
}

std::array<uint32_t, kMarkerSide * kMarkerSide> DrawMarker(bool upper) {
    std::array<uint32_t, kMarkerSide * kMarkerSide> pixels{};
    // Cairo draws straight into the array, so the surface must be flushed and destroyed before the
    // pixels are returned.
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, kMarkerSide,
        kMarkerSide, kMarkerSide * 4);
    cairo_t* cr = cairo_create(s);
    const double n = kMarkerSide;
    // An orange right triangle on the right half of the square, split along the diagonal.
    if (upper) {
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, n, 0);
        cairo_line_to(cr, n, n);
    } else {
        cairo_move_to(cr, n, 0);
        cairo_line_to(cr, n, n);
        cairo_line_to(cr, 0, n);
    }
    cairo_close_path(cr);
    SetSourceArgb(cr, 0xFFD68B0B);
    cairo_fill(cr);
    // The light edge: along the top of the upper marker, along the diagonal of the lower one.
    cairo_set_line_width(cr, 4);
    SetSourceArgb(cr, 0xFFF3C77A);
    if (upper) {
        cairo_move_to(cr, 2, 2);
        cairo_line_to(cr, n, 2);
    } else {
        cairo_move_to(cr, n - 1.5, 1.5);
        cairo_line_to(cr, 1.5, n - 1.5);
    }
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
    return pixels;
}

}  // namespace

float BoldStrokeWidth(float size) {
    // Between the two ends the divisor itself is interpolated: at 22.5 px t is 0.5, so the width
    // is 22.5 / 28, about 0.8 px.
    const float t = std::clamp((size - 9.0f) / 27.0f, 0.0f, 1.0f);
    return size / (24.0f + 8.0f * t);
}

void PaintGlyphs(cairo_t* cr, const Typeface& face, const LaidOutGlyph* glyphs, uint32_t count,
                 const GlyphPaint& paint, float x, float baseline, float advance) {
    // Written as a negated comparison so that a NaN size is rejected as well.
    if (!(paint.size > 0)) return;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    SetSourceArgb(cr, paint.color);
    if (count > 0) {
        cairo_set_font_face(cr, face.GetCairoFace());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
        const double size = paint.size;
        cairo_matrix_t matrix;
        // The skew multiplies y, which is negative above the baseline, so tops lean right. At size
        // 40 a point 20 pixels above the baseline moves 5 pixels to the right.
        cairo_matrix_init(&matrix, size, 0,
                          (paint.styleFlags & CHAR_STYLE_ITALIC) ? kItalicSkew * size : 0, size, 0,
                          0);
        cairo_set_font_matrix(cr, &matrix);
        std::vector<cairo_glyph_t> placed(count);
        for (uint32_t g = 0; g < count; ++g)
            placed[g] = cairo_glyph_t{glyphs[g].id, double(x) + glyphs[g].x,
                                      double(baseline) + glyphs[g].y};
        if (paint.styleFlags & CHAR_STYLE_BOLD) {
            // The path has to survive the fill, because the stroke that thickens it follows the
            // same outlines.
            cairo_glyph_path(cr, placed.data(), int(count));
            cairo_fill_preserve(cr);
            cairo_set_line_width(cr, BoldStrokeWidth(paint.size));
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(cr);
        } else {
            cairo_show_glyphs(cr, placed.data(), int(count));
        }
    }
    // Stands outside the glyph branch, so a cluster with an advance but no glyphs, such as a tab,
    // is still underlined.
    if ((paint.styleFlags & CHAR_STYLE_UNDERLINE) && advance > 0) {
        float offset = 0, thickness = 0;
        UnderlineMetrics(face, paint.size, &offset, &thickness);
        cairo_rectangle(cr, x, double(baseline) + offset, advance, thickness);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

float CharacterAdvance(const Typeface& face, char32_t character, float size, uint32_t* glyph) {
    hb_font_t* font = face.GetHarfBuzzFont();
    hb_codepoint_t id = 0;
    *glyph = 0;
    if (!hb_font_get_nominal_glyph(font, character, &id)) return 0;
    int xScale = 0, yScale = 0;
    hb_font_get_scale(font, &xScale, &yScale);
    // Guards the division below; *glyph is still 0 here, so the caller sees a missing glyph.
    if (xScale <= 0) return 0;
    *glyph = id;
    return float(hb_font_get_glyph_h_advance(font, id)) * size / float(xScale);
}

const uint32_t* MarkerPixels(bool upper) {
    // Function-local statics are initialised once even when several threads arrive together. The
    // first call draws both markers.
    static const auto kUpper = DrawMarker(true);
    static const auto kLower = DrawMarker(false);
    return upper ? kUpper.data() : kLower.data();
}

void PaintMarker(cairo_t* cr, bool upper, double left, double top, double side) {
    if (!(side > 0)) return;
    // Cairo only reads the pixels of a source surface.
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(MarkerPixels(upper))),
        CAIRO_FORMAT_ARGB32, kMarkerSide, kMarkerSide, kMarkerSide * 4);
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_translate(cr, left, top);
    // From here on units are marker pixels: a side of 27 gives a scale of 0.5, and the 54-unit
    // rectangle below covers exactly that square.
    cairo_scale(cr, side / kMarkerSide, side / kMarkerSide);
    cairo_set_source_surface(cr, s, 0, 0);
    // The filter belongs to the source pattern, so it can be set only after the source surface is.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0, 0, kMarkerSide, kMarkerSide);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(s);
}

}  // namespace Orvi
