#pragma once

// What the text benchmarks time their layout against: HarfBuzz shaping a text in DejaVu Sans
// alone (hb_shape, the least any layout must do), and the same layout done plainly with the
// libraries (ICU's bidi runs and line breaks, HarfBuzz shaping each run and span, cairo drawing
// the lines), with the steady clock they time by.

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace text_bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The file fontconfig gives for "DejaVu Sans"; empty when it answers nothing.
inline std::string DejaVuSansFile() {
    std::string file;
    if (FILE* out = popen("fc-match -f '%{file}' 'DejaVu Sans'", "r")) {
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, out)) file.append(buffer, n);
        pclose(out);
    }
    return file;
}

// Shapes texts in DejaVu Sans with HarfBuzz alone.
class ShapeBaseline {
public:
    ShapeBaseline() {
        hb_blob_t* blob = hb_blob_create_from_file(DejaVuSansFile().c_str());
        face_ = hb_face_create(blob, 0);
        hb_blob_destroy(blob);
        font_ = hb_font_create(face_);
        hb_ot_font_set_funcs(font_);
        buffer_ = hb_buffer_create();
    }
    ~ShapeBaseline() {
        hb_buffer_destroy(buffer_);
        hb_font_destroy(font_);
        hb_face_destroy(face_);
    }
    ShapeBaseline(const ShapeBaseline&) = delete;
    ShapeBaseline& operator=(const ShapeBaseline&) = delete;

    // The seconds one shaping of text takes.
    double Time(const std::u16string& text) {
        const auto t0 = Clock::now();
        hb_buffer_clear_contents(buffer_);
        hb_buffer_add_utf16(buffer_, reinterpret_cast<const uint16_t*>(text.data()),
                            int(text.size()), 0, int(text.size()));
        hb_buffer_guess_segment_properties(buffer_);
        hb_shape(font_, buffer_, nullptr, 0);
        unsigned count = 0;
        benchmark::DoNotOptimize(hb_buffer_get_glyph_positions(buffer_, &count));
        return Seconds(Clock::now() - t0);
    }

private:
    hb_face_t* face_ = nullptr;
    hb_font_t* font_ = nullptr;
    hb_buffer_t* buffer_ = nullptr;
};

// A run of the text from start to the next span's start at one font size.
struct PlainSpan {
    size_t start;
    float size;
};

// The layout a program would make of a text with the libraries directly: ICU's bidi levels cut
// it into runs of one direction, each run is cut at the span starts and shaped by HarfBuzz at
// its span's size, ICU's line breaker gives the break opportunities and the lines are filled
// to the width; with a cairo context the glyphs of the lines are drawn (in DejaVu Sans, one
// cairo_show_glyphs a piece), the surface cleared first.
class PlainLayout {
public:
    PlainLayout() {
        const std::string file = DejaVuSansFile();
        hb_blob_t* blob = hb_blob_create_from_file(file.c_str());
        face_ = hb_face_create(blob, 0);
        hb_blob_destroy(blob);
        font_ = hb_font_create(face_);
        hb_ot_font_set_funcs(font_);
        buffer_ = hb_buffer_create();
        if (FT_Init_FreeType(&library_) == 0 && FT_New_Face(library_, file.c_str(), 0, &ft_) == 0)
            cairoFace_ = cairo_ft_font_face_create_for_ft_face(ft_, 0);
    }
    ~PlainLayout() {
        if (cairoFace_) cairo_font_face_destroy(cairoFace_);
        if (ft_) FT_Done_Face(ft_);
        if (library_) FT_Done_FreeType(library_);
        hb_buffer_destroy(buffer_);
        hb_font_destroy(font_);
        hb_face_destroy(face_);
    }
    PlainLayout(const PlainLayout&) = delete;
    PlainLayout& operator=(const PlainLayout&) = delete;

    // The seconds one layout (and drawing, with cr) of text takes; spans sorted by start, the
    // first at 0.
    double Time(const std::u16string& text, const std::vector<PlainSpan>& spans, float width,
                cairo_t* cr) {
        const auto t0 = Clock::now();
        const int32_t n = int32_t(text.size());
        const UChar* units = reinterpret_cast<const UChar*>(text.data());
        pieces_.clear();
        glyphs_.clear();
        advance_.assign(text.size() + 1, 0.0);
        // Bidi runs, in logical order, each cut at the span starts.
        UErrorCode status = U_ZERO_ERROR;
        UBiDi* bidi = ubidi_openSized(n, 0, &status);
        ubidi_setPara(bidi, units, n, UBIDI_DEFAULT_LTR, nullptr, &status);
        size_t span = 0;
        for (int32_t at = 0; U_SUCCESS(status) && at < n;) {
            int32_t end = at;
            UBiDiLevel level = 0;
            ubidi_getLogicalRun(bidi, at, &end, &level);
            while (at < end) {
                while (span + 1 < spans.size() && spans[span + 1].start <= size_t(at)) ++span;
                int32_t cut = end;
                if (span + 1 < spans.size()) cut = std::min(cut, int32_t(spans[span + 1].start));
                Shape(units, n, at, cut, (level & 1) != 0, spans.empty() ? 36 : spans[span].size);
                at = cut;
            }
        }
        ubidi_close(bidi);
        // Lines: the widest run of break opportunities that fits the width.
        lineStarts_.assign(1, 0);
        UBreakIterator* breaks = ubrk_open(UBRK_LINE, "en", units, n, &status);
        double lineWidth = 0, segment = 0;
        int32_t from = 0;
        for (int32_t to = breaks ? ubrk_following(breaks, 0) : UBRK_DONE; to != UBRK_DONE;
             to = ubrk_next(breaks)) {
            segment = 0;
            for (int32_t i = from; i < to; ++i) segment += advance_[size_t(i)];
            if (lineWidth + segment > width && lineWidth > 0) {
                lineStarts_.push_back(size_t(from));
                lineWidth = 0;
            }
            lineWidth += segment;
            from = to;
        }
        if (breaks) ubrk_close(breaks);
        if (cr) Draw(cr);
        return Seconds(Clock::now() - t0);
    }

private:
    struct Piece {
        size_t start, end;
        float size;
        size_t firstGlyph, glyphCount;
    };

    void Shape(const UChar* units, int32_t n, int32_t start, int32_t end, bool rtl, float size) {
        hb_buffer_clear_contents(buffer_);
        hb_buffer_add_utf16(buffer_, reinterpret_cast<const uint16_t*>(units), n, unsigned(start),
                            end - start);
        hb_buffer_set_direction(buffer_, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer_);
        const int scale = int(size * 64);
        hb_font_set_scale(font_, scale, scale);
        hb_shape(font_, buffer_, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, &count);
        pieces_.push_back({size_t(start), size_t(end), size, glyphs_.size(), count});
        for (unsigned g = 0; g < count; ++g) {
            advance_[info[g].cluster] += pos[g].x_advance / 64.0;
            glyphs_.push_back(cairo_glyph_t{info[g].codepoint, pos[g].x_advance / 64.0, 0});
        }
    }

    void Draw(cairo_t* cr) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgb(cr, 0, 0, 0);
        if (cairoFace_) cairo_set_font_face(cr, cairoFace_);
        const double height = cairo_image_surface_get_height(cairo_get_target(cr));
        size_t line = 0;
        double x = 0;
        std::vector<cairo_glyph_t> placed;
        for (const Piece& piece : pieces_) {
            placed.clear();
            for (size_t g = piece.firstGlyph; g < piece.firstGlyph + piece.glyphCount; ++g) {
                while (line + 1 < lineStarts_.size() && lineStarts_[line + 1] <= piece.start) {
                    ++line;
                    x = 0;
                }
                cairo_glyph_t glyph = glyphs_[g];
                const double advance = glyph.x;
                glyph.x = x;
                glyph.y = 40.0 * double(line + 1);
                x += advance;
                if (glyph.y < height + 40) placed.push_back(glyph);
            }
            if (placed.empty()) continue;
            cairo_set_font_size(cr, piece.size);
            cairo_show_glyphs(cr, placed.data(), int(placed.size()));
        }
        cairo_surface_flush(cairo_get_target(cr));
    }

    hb_face_t* face_ = nullptr;
    hb_font_t* font_ = nullptr;
    hb_buffer_t* buffer_ = nullptr;
    FT_Library library_ = nullptr;
    FT_Face ft_ = nullptr;
    cairo_font_face_t* cairoFace_ = nullptr;
    std::vector<Piece> pieces_;
    std::vector<cairo_glyph_t> glyphs_;
    std::vector<double> advance_;
    std::vector<size_t> lineStarts_;
};

}  // namespace text_bench
