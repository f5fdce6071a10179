#pragma once

// What the text benchmarks time their layout against: HarfBuzz shaping a text in DejaVu Sans
// alone (hb_shape, the least any layout must do), with the steady clock they time by.

#include <benchmark/benchmark.h>
#include <hb-ot.h>
#include <hb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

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

}  // namespace text_bench
