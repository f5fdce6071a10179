// Level-DPCM macroblocks of the encoder: the vertical DPCM of each plane and its level code.
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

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

// The level code of a list of DPCM levels, given to a sink: after two equal levels, the run of
// further levels equal to them (sink.run), then each level that breaks it (sink.value). The writer
// and the bit count walk the list through this one function.
template <typename Sink>
void walk_dpcm_levels(const uint8_t* levels, int n, Sink& sink) {
    int before2 = 255, before1 = 0;
    int i = 0;
    while (i < n) {
        if (before2 == before1) {
            int run = 0;
            while (i + run < n && levels[i + run] == before1) ++run;
            sink.run(run);
            i += run;
            if (i == n) break;
        }
        const int v = levels[i++];
        sink.value(v);
        before2 = before1;
        before1 = v;
    }
}

// Writes the level code into the slice.
struct DpcmWriter {
    TovricEncSlice* sl;
    void run(int run) { put_ue(sl, static_cast<uint32_t>(run)); }
    void value(int v) {
        if (v <= 86) {
            put(sl, 1, (v >> 2) + 1);
            put(sl, static_cast<uint32_t>(v & 3), 2);
        } else {
            put(sl, 1, 22);
            put(sl, 3, 2);
            put(sl, static_cast<uint32_t>(v), 8);
        }
    }
};

// Counts the bits DpcmWriter would write.
struct DpcmBitCount {
    int64_t bits = 0;
    void run(int run) { bits += bw_ue_length(static_cast<uint32_t>(run)); }
    void value(int v) { bits += v <= 86 ? (v >> 2) + 3 : 32; }
};

void put_dpcm_levels(TovricEncSlice* sl, const uint8_t* levels, int n) {
    DpcmWriter writer{sl};
    walk_dpcm_levels(levels, n, writer);
}

int64_t dpcm_levels_bits(const uint8_t* levels, int n) {
    DpcmBitCount count;
    walk_dpcm_levels(levels, n, count);
    return count.bits;
}

// Vertical DPCM of an n x n block (n 16, or 8 for a halved plane; rows n apart) against the row
// above; fills the levels and the samples the decoder rebuilds from them. The quantised levels
// stay within the shorter way round the wrap, where the decoder's 8x8 remainder changes nothing.
// The level mode is a constant of each form, so the step divides as a shift.
template <int LevelMode>
void dpcm_vertical(const uint8_t* src, const uint8_t* above, int n, uint8_t* levels, uint8_t* rec) {
    static constexpr int kStep[3] = {1, 2, 4};
    static constexpr int kRange[3] = {256, 129, 65};
    constexpr int step = kStep[LevelMode];
    constexpr int range = kRange[LevelMode];
    constexpr int wrap = step * range;
    for (int y = 0; y < n; ++y) {
        const uint8_t* up = y ? rec + (y - 1) * n : above;
        for (int x = 0; x < n; ++x) {
            const int i = y * n + x;
            const int pred = up[x];
            if constexpr (step == 1) {
                const int d = static_cast<int8_t>(static_cast<uint8_t>(src[i] - pred));
                levels[i] = static_cast<uint8_t>(d < 0 ? -2 * d - 1 : 2 * d);
                rec[i] = src[i];
                continue;
            }
            const int d = src[i] - pred;
            int q = (std::abs(d) + step / 2) / step;
            if (d < 0) q = -q;
            // The shorter way round the wrap.
            if (std::abs(q) >= (range + 1) / 2) q = q > 0 ? -(range - q) : range + q;
            levels[i] = static_cast<uint8_t>(q < 0 ? -2 * q - 1 : 2 * q);
            int r = pred + step * q;
            if (r < -(step / 2))
                r += wrap;
            else if (r > 255 + step / 2)
                r -= wrap;
            rec[i] = static_cast<uint8_t>(std::clamp(r, 0, 255));
        }
    }
}

}  // namespace

// The two forms of the vertical DPCM coder that the picture set-up installs in slot 15.
void dpcm_vertical_lossless(const uint8_t* src, const uint8_t* above, int n, uint8_t* levels,
                            uint8_t* rec) {
    dpcm_vertical<0>(src, above, n, levels, rec);
}

void dpcm_vertical_quantised(const uint8_t* src, const uint8_t* above, int n, uint8_t* levels,
                             uint8_t* rec) {
    dpcm_vertical<2>(src, above, n, levels, rec);
}

namespace {

// Eight samples of a row of the quantised vertical DPCM (step 4, range 65), in 16-bit lanes:
// the levels (low bytes of *levels) and the rebuilt samples, as dpcm_vertical<2> makes them.
inline void dpcm_quantised_8(__m128i src, __m128i pred, __m128i* levels, __m128i* rec) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i d = _mm_sub_epi16(src, pred);
    const __m128i negative = _mm_cmplt_epi16(d, zero);
    const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(d, negative), negative);
    __m128i q = _mm_srli_epi16(_mm_add_epi16(magnitude, _mm_set1_epi16(2)), 2);  // 0..64
    // The shorter way round the wrap: |q| of 33 or more becomes 65 - |q| the other way.
    const __m128i wraps = _mm_cmpgt_epi16(q, _mm_set1_epi16(32));
    q = _mm_sub_epi16(q, _mm_and_si128(wraps, _mm_set1_epi16(65)));  // -32..32
    // q with the difference's sign: a wrapped q (33..64 became -32..-1) turns the other way.
    const __m128i signed_q = _mm_sub_epi16(_mm_xor_si128(q, negative), negative);
    const __m128i abs_q = _mm_sub_epi16(_mm_xor_si128(signed_q, _mm_srai_epi16(signed_q, 15)),
                                        _mm_srai_epi16(signed_q, 15));
    const __m128i neg_level = _mm_cmplt_epi16(signed_q, zero);
    // level = 2|q| - (1 when q < 0)
    *levels = _mm_add_epi16(_mm_add_epi16(abs_q, abs_q), neg_level);
    // r = pred + 4q, brought back into -2 .. 257 by 260 and clipped to 0..255.
    __m128i r = _mm_add_epi16(pred, _mm_slli_epi16(signed_q, 2));
    const __m128i low = _mm_cmplt_epi16(r, _mm_set1_epi16(-2));
    const __m128i high = _mm_cmpgt_epi16(r, _mm_set1_epi16(257));
    r = _mm_add_epi16(r, _mm_and_si128(low, _mm_set1_epi16(260)));
    r = _mm_sub_epi16(r, _mm_and_si128(high, _mm_set1_epi16(260)));
    *rec = r;  // packed with unsigned saturation: clipped to 0..255
}

// Sixteen levels of a row of the lossless vertical DPCM: the difference taken as a signed byte.
inline __m128i dpcm_lossless_levels_16(__m128i src, __m128i pred) {
    const __m128i d = _mm_sub_epi8(src, pred);
    const __m128i negative = _mm_cmplt_epi8(d, _mm_setzero_si128());
    // 2d for d >= 0; 2|d| - 1 = -2d - 1 = ~(2d) for d < 0 (bytes wrap alike).
    const __m128i twice = _mm_add_epi8(d, d);
    return _mm_xor_si128(twice, negative);
}

}  // namespace

void dpcm_vertical_quantised_sse2(const uint8_t* src, const uint8_t* above, int n, uint8_t* levels,
                                  uint8_t* rec) {
    if (n != 16 && n != 8) return dpcm_vertical_quantised(src, above, n, levels, rec);
    const __m128i zero = _mm_setzero_si128();
    for (int y = 0; y < n; ++y) {
        const uint8_t* up = y ? rec + (y - 1) * n : above;
        for (int x = 0; x < n; x += 8) {
            const __m128i s = _mm_unpacklo_epi8(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + y * n + x)), zero);
            const __m128i p =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(up + x)), zero);
            __m128i lv, r;
            dpcm_quantised_8(s, p, &lv, &r);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(levels + y * n + x),
                             _mm_packus_epi16(lv, lv));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(rec + y * n + x), _mm_packus_epi16(r, r));
        }
    }
}

void dpcm_vertical_lossless_sse2(const uint8_t* src, const uint8_t* above, int n, uint8_t* levels,
                                 uint8_t* rec) {
    if (n != 16) return dpcm_vertical_lossless(src, above, n, levels, rec);
    for (int y = 0; y < 16; ++y) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16 * y));
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(
            y ? src + 16 * (y - 1) : above));  // the rebuilt row above is the source row
        _mm_storeu_si128(reinterpret_cast<__m128i*>(levels + 16 * y),
                         dpcm_lossless_levels_16(s, p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rec + 16 * y), s);
    }
}

// Level DPCM of the three colour planes. Pictures with halved colour planes (planar layouts)
// may code planes 1 and 2 as 8x8 blocks at half resolution (chroma_half): at quantiser 0 only
// when that rebuilds them exactly in fewer bits, otherwise when the distortion plus the
// level-DPCM weight of its bits is lower.
void code_dpcm(TovricEncoder* enc, TovricEncSlice* sl) {
    prepare_edges(enc, sl);
    const auto dpcm = reinterpret_cast<EncDpcmVerticalFn>(enc->table.dpcm_vertical);
    uint8_t levels[3][256];
    for (int p = 0; p < 3; ++p) dpcm(sl->src[p], sl->edges.top[p] + 1, 16, levels[p], sl->blk[p]);
    bool half = false;
    uint8_t half_levels[2][64];
    if (!enc->rgb_mode) {
        const TovricEncTable* k = &enc->table;
        alignas(32) uint8_t half_blk[2][256];
        int64_t bits_full = 0, bits_half = 0, dist_full = 0, dist_half = 0;
        for (int c = 0; c < 2; ++c) {
            uint8_t top[TOVRIC_EDGE_LEN];
            std::memcpy(top, sl->edges.top[c + 1], TOVRIC_EDGE_LEN);
            k->edge_halve_121(top + 1);
            alignas(32) uint8_t src_half[64];
            downsample_16x16_to_8x8(sl->src[c + 1], src_half);
            dpcm(src_half, top + 1, 8, half_levels[c], sl->half[c]);
            k->upsample_8x8_to_16x16(sl->half[c], 8, half_blk[c], 16);
            bits_full += dpcm_levels_bits(levels[c + 1], 256);
            bits_half += dpcm_levels_bits(half_levels[c], 64);
            dist_full += ssd_u8(16, 16, sl->src[c + 1], sl->blk[c + 1], 16, 16);
            dist_half += ssd_u8(16, 16, sl->src[c + 1], half_blk[c], 16, 16);
        }
        if (enc->level_mode == 0) {
            half = dist_half == dist_full && bits_half < bits_full;
        } else {
            constexpr double kWeight = 0.85 * 7 * 7;
            half = static_cast<double>(dist_half) + kWeight * static_cast<double>(bits_half) <
                   static_cast<double>(dist_full) + kWeight * static_cast<double>(bits_full);
        }
        if (half)
            for (int c = 0; c < 2; ++c) std::memcpy(sl->blk[c + 1], half_blk[c], 256);
    }
    put_mb_type(sl, kMbDpcm);
    put(sl, half ? 1 : 0, 1);  // chroma_half
    put_dpcm_levels(sl, levels[0], 256);
    for (int c = 0; c < 2; ++c) {
        if (half)
            put_dpcm_levels(sl, half_levels[c], 64);
        else
            put_dpcm_levels(sl, levels[c + 1], 256);
    }
}

void dpcm_cost(TovricEncoder* enc, TovricEncSlice* sl, int64_t lambda, int64_t limit, int64_t* bits,
               int64_t* distortion) {
    prepare_edges(enc, sl);
    const auto dpcm = reinterpret_cast<EncDpcmVerticalFn>(enc->table.dpcm_vertical);
    uint8_t levels[256];
    alignas(32) uint8_t rec[256];
    int64_t b = 4 + 1, d = 0;  // mb_type and chroma_half
    for (int p = 0; p < 3 && d + lambda * b < limit; ++p) {
        dpcm(sl->src[p], sl->edges.top[p] + 1, 16, levels, rec);
        b += dpcm_levels_bits(levels, 256);
        d += ssd_u8(16, 16, sl->src[p], rec, 16, 16);
    }
    *bits = b;
    *distortion = d;
}

}  // namespace tovric::slice_coder
