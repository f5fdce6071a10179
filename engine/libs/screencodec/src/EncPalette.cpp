// Palette macroblocks of the encoder: the colours of a macroblock, the palette kept from one
// palette macroblock to the next, and the index map.
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

#include "ColourIndex.h"
#include "EncPixel.h"
#include "EncSliceCoding.h"
#include "EncoderInternal.h"
#include "IntraPred.h"
#include "Recon.h"
#include "ResidualCoding.h"
#include "SimdRecon.h"
#include "Syntax.h"
#include "Transform.h"
#include "tovric/Result.h"

namespace tovric::slice_coder {

namespace {

uint32_t colour_key(uint8_t a, uint8_t b, uint8_t c) {
    return uint32_t{a} | uint32_t{b} << 8 | uint32_t{c} << 16;
}

}  // namespace

void code_palette(TovricEncoder* enc, TovricEncSlice* sl) {
    uint8_t colours[256][3];
    ColourIndex found;  // the macroblock's colours, in the order met
    alignas(16) uint32_t pix[256];
    uint8_t slot[256];  // each pixel's entry in `colours`
    // The pixels' colour keys, and which equal the pixel before (in raster order) or above,
    // sixteen pixels at a time.
    alignas(16) uint8_t same[256];  // 1: as the pixel before, 2: as the pixel above
    {
        const __m128i zero = _mm_setzero_si128();
        for (int i = 0; i < 256; i += 16) {
            const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sl->src[0] + i));
            const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sl->src[1] + i));
            const __m128i c2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sl->src[2] + i));
            const __m128i lo = _mm_unpacklo_epi8(c0, c1), hi = _mm_unpackhi_epi8(c0, c1);
            const __m128i z_lo = _mm_unpacklo_epi8(c2, zero), z_hi = _mm_unpackhi_epi8(c2, zero);
            __m128i* out = reinterpret_cast<__m128i*>(pix + i);
            _mm_store_si128(out, _mm_unpacklo_epi16(lo, z_lo));
            _mm_store_si128(out + 1, _mm_unpackhi_epi16(lo, z_lo));
            _mm_store_si128(out + 2, _mm_unpacklo_epi16(hi, z_hi));
            _mm_store_si128(out + 3, _mm_unpackhi_epi16(hi, z_hi));
        }
        for (int i = 0; i < 256; i += 4) {
            const __m128i cur = _mm_load_si128(reinterpret_cast<const __m128i*>(pix + i));
            const __m128i before =
                i ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(pix + i - 1))
                  : _mm_slli_si128(cur, 4);  // pixel 0 has none: compared below
            const __m128i above =
                i >= 16 ? _mm_load_si128(reinterpret_cast<const __m128i*>(pix + i - 16)) : cur;
            const __m128i left_eq = _mm_cmpeq_epi32(cur, before);
            const __m128i up_eq = _mm_andnot_si128(
                left_eq, i >= 16 ? _mm_cmpeq_epi32(cur, above) : _mm_setzero_si128());
            const __m128i code = _mm_or_si128(_mm_and_si128(left_eq, _mm_set1_epi32(1)),
                                              _mm_and_si128(up_eq, _mm_set1_epi32(2)));
            const __m128i packed = _mm_packs_epi32(code, code);
            const int32_t four = _mm_cvtsi128_si32(_mm_packus_epi16(packed, packed));
            std::memcpy(same + i, &four, 4);
        }
        same[0] = 0;
    }
    for (int i = 0; i < 256; ++i) {
        // Runs of one colour are common, along the row and down the column: a repeat of the
        // pixel before or above is listed already.
        if (same[i] == 1) {
            slot[i] = slot[i - 1];
            continue;
        }
        if (same[i] == 2) {
            slot[i] = slot[i - 16];
            continue;
        }
        const int before = found.count();
        const int c = found.find_or_add(pix[i]);
        if (c == before) {
            colours[c][0] = sl->src[0][i];
            colours[c][1] = sl->src[1][i];
            colours[c][2] = sl->src[2][i];
        }
        slot[i] = static_cast<uint8_t>(c);
    }
    const int count = found.count();
    const uint32_t* keys = found.keys();
    sl->mb_colours = count;
    const int limit = enc->level_mode ? 60 : 255;
    int missing = 0;
    ColourIndex kept;  // the kept palette's colours, in palette order
    if (sl->palette_valid) {
        for (int i = 0; i < sl->palette_count; ++i)
            kept.find_or_add(colour_key(sl->palette[i][0], sl->palette[i][1], sl->palette[i][2]));
        for (int i = 0; i < count; ++i)
            if (kept.find(keys[i]) < 0) ++missing;
    }

    // The kept palette is reused or extended unless a palette of this macroblock's colours
    // alone takes fewer bits: a long kept palette costs its index width in every run.
    int runs = 0;
    int64_t run_bits = 0;
    uint8_t run_slot[256], run_length[256];  // each run's colour and its length less one
    for (int pos = 0; pos < 256;) {
        int run = 0;
        while (pos + 1 + run < 256 && slot[pos + 1 + run] == slot[pos]) ++run;
        run_slot[runs] = slot[pos];
        run_length[runs] = static_cast<uint8_t>(run);
        ++runs;
        run_bits += bw_ue_length(static_cast<uint32_t>(run));
        pos += run + 1;
    }
    const int new_bits_width = bit_length(count - 1);
    const int64_t new_bits = 6 + new_bits_width + 24 * int64_t{count} +
                             (new_bits_width ? runs * int64_t{new_bits_width} + run_bits : 0);
    bool keep = false;
    if (sl->palette_valid && missing == 0) {
        keep = 1 + (sl->index_bits ? runs * int64_t{sl->index_bits} + run_bits : 0) <= new_bits;
    } else if (sl->palette_valid && sl->palette_count > 0 && sl->palette_count + missing <= limit) {
        const int w = bit_length(sl->palette_count + missing - 1);
        keep = 6 + w + 24 * int64_t{missing} + runs * int64_t{w} + run_bits <= new_bits;
    }
    put_mb_type(sl, kMbPalette);
    if (keep && missing == 0) {
        put(sl, 0, 1);  // reuse the kept palette
    } else if (keep) {
        const int from = sl->palette_count;
        for (int i = 0; i < count; ++i)
            if (kept.find(keys[i]) < 0) {
                kept.find_or_add(keys[i]);
                std::memcpy(sl->palette[sl->palette_count++], colours[i], 3);
            }
        sl->index_bits = bit_length(sl->palette_count - 1);
        put(sl, 1, 1);
        put(sl, 0, 1);
        put(sl, static_cast<uint32_t>(sl->index_bits), 4);
        put(sl, static_cast<uint32_t>(sl->palette_count - 1), sl->index_bits);
        for (int i = from; i < sl->palette_count; ++i)
            for (int c = 0; c < 3; ++c) put(sl, sl->palette[i][c], 8);
    } else {
        std::memcpy(sl->palette, colours, sizeof(colours[0]) * static_cast<size_t>(count));
        sl->palette_count = count;
        sl->index_bits = bit_length(count - 1);
        put(sl, 1, 1);
        put(sl, 1, 1);
        put(sl, static_cast<uint32_t>(sl->index_bits), 4);
        if (sl->index_bits) put(sl, static_cast<uint32_t>(count - 1), sl->index_bits);
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < 3; ++c) put(sl, sl->palette[i][c], 8);
    }
    sl->palette_valid = true;
    if (sl->index_bits) {
        // Palette index of each of the macroblock's colours, looked up once.
        int index[256];
        for (int c = 0; c < count; ++c) index[c] = keep ? kept.find(keys[c]) : c;
        for (int r = 0; r < runs; ++r) {
            put(sl, static_cast<uint32_t>(index[run_slot[r]]), sl->index_bits);
            put_ue(sl, run_length[r]);
        }
    }
    for (int p = 0; p < 3; ++p) std::memcpy(sl->blk[p], sl->src[p], 256);
}

}  // namespace tovric::slice_coder
