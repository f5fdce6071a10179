// Vector forms of the lossless colour transform, the chroma halving kernels, the intra-mode map
// fills and the encoder's biased block maps.
#include <cstddef>
#include <cstring>

#include "SimdRecon.h"

#ifdef TOVRIC_SIMD_RECON_X86
#include <emmintrin.h>
#include <smmintrin.h>
#include <tmmintrin.h>

namespace tovric {

// Most kernels here need SSE2 only, and two need more, as their suffixes say. None of them checks
// the processor, so that is up to whoever calls them or puts them into a table.
#define TOVRIC_SSE2 __attribute__((target("sse2")))
#define TOVRIC_SSSE3 __attribute__((target("ssse3")))
#define TOVRIC_SSE41 __attribute__((target("sse4.1")))

namespace {

TOVRIC_SSE2 inline __m128i loadu(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

TOVRIC_SSE2 inline void storeu(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

TOVRIC_SSE2 inline __m128i load64(const void* p) {
    return _mm_loadl_epi64(static_cast<const __m128i*>(p));
}

// YCoCg-R of eight samples in 16-bit lanes.
TOVRIC_SSE2 inline void ycocg_fwd8(__m128i g, __m128i b, __m128i r, uint16_t* y, uint16_t* cg,
                                   uint16_t* co) {
    // Both differences can be negative, from -255 to 255. The bias of 256 moves them to 1 to 511,
    // so they fit the unsigned outputs.
    const __m128i bias = _mm_set1_epi16(256);
    // Each step uses the one before it, and the inverse undoes them in reverse. For g 100, b 50, r
    // 201: c_o is 151, t is 125, c_g is -25 and y is 125 - 13 = 112. The shift rounds down, -25 to
    // -13; the inverse must round alike or the result is no longer lossless.
    const __m128i c_o = _mm_sub_epi16(r, b);
    const __m128i t = _mm_add_epi16(b, _mm_srai_epi16(c_o, 1));
    const __m128i c_g = _mm_sub_epi16(g, t);
    storeu(y, _mm_add_epi16(t, _mm_srai_epi16(c_g, 1)));
    storeu(cg, _mm_add_epi16(c_g, bias));
    storeu(co, _mm_add_epi16(c_o, bias));
}

// Halving of a 32-byte line by the [1 2 1] filter centred on the even samples, the first output
// using 3*e[0] + e[1]: 16 results as two vectors of eight 16-bit values.
TOVRIC_SSE2 inline __m128i halve_121_8(__m128i v, __m128i odd_before) {
    // The low byte of each 16-bit lane is the even sample and the high byte the odd one, so a mask
    // and a shift separate them.
    const __m128i mask = _mm_set1_epi16(0x00FF);
    const __m128i even = _mm_and_si128(v, mask);
    const __m128i odd = _mm_srli_epi16(v, 8);
    // odd_before supplies the odd sample left of lane 0 in its lane 0.
    const __m128i prev = _mm_or_si128(_mm_slli_si128(odd, 2), odd_before);
    // The sum is at most 4 x 255 + 2 = 1022, so it cannot overflow. For a line that starts 10, 20,
    // 30, 40 the results are (30 + 20 + 2) >> 2 = 13 and (20 + 60 + 40 + 2) >> 2 = 30.
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(prev, odd),
                                      _mm_add_epi16(_mm_add_epi16(even, even), _mm_set1_epi16(2)));
    return _mm_srli_epi16(sum, 2);
}

// Lane 0 of the first vector's "sample before": e[0] itself, so that h[0] = (3e0 + e1 + 2) >> 2.
TOVRIC_SSE2 inline __m128i first_even(__m128i v) {
    // The other lanes must be zero because the result is OR-ed over the shifted odd samples.
    return _mm_and_si128(v, _mm_cvtsi32_si128(0x00FF));
}

// Moves byte 15 of a vector into lane 0 and clears the rest. It is the left neighbour of the next
// vector's first sample.
TOVRIC_SSE2 inline __m128i last_odd(__m128i v) {
    return _mm_srli_si128(_mm_srli_epi16(v, 8), 14);
}

// A null map is skipped, so a caller may leave out planes. memcpy lets the four bytes start at any
// address.
inline void fill_dc_block(uint8_t* map, int stride, int offset) {
    if (!map) return;
    const uint32_t word = 0x02020202u;
    for (int r = 0; r < 4; ++r)
        std::memcpy(map + offset + static_cast<ptrdiff_t>(r) * stride, &word, sizeof word);
}

}  // namespace

// Two steps of 16 cover samples 0 to 31, and the last one is done in scalar code, since another
// 16-byte load would run 15 bytes past the line.
TOVRIC_SSE2 void ycocg_r_forward_line_sse2(const uint8_t* g, const uint8_t* b, const uint8_t* r,
                                           uint16_t* y, uint16_t* cg, uint16_t* co, int) {
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < 32; i += 16) {
        const __m128i gv = loadu(g + i), bv = loadu(b + i), rv = loadu(r + i);
        ycocg_fwd8(_mm_unpacklo_epi8(gv, zero), _mm_unpacklo_epi8(bv, zero),
                   _mm_unpacklo_epi8(rv, zero), y + i, cg + i, co + i);
        ycocg_fwd8(_mm_unpackhi_epi8(gv, zero), _mm_unpackhi_epi8(bv, zero),
                   _mm_unpackhi_epi8(rv, zero), y + i + 8, cg + i + 8, co + i + 8);
    }
    // The 33rd sample.
    const int c_o = r[32] - b[32];
    // Has to round as the vector lanes do, so the shift is taken on a signed int and rounds down
    // for negative values.
    const int t = b[32] + (c_o >> 1);
    const int c_g = g[32] - t;
    y[32] = static_cast<uint16_t>(t + (c_g >> 1));
    cg[32] = static_cast<uint16_t>(c_g + 256);
    co[32] = static_cast<uint16_t>(c_o + 256);
}

// Undoes the forward steps in reverse: t from y and c_g, then green, then blue, then red. The
// inputs are 256 consecutive values per plane; only the outputs use out_stride.
TOVRIC_SSE2 void ycocg_r_inverse_16x16_sse2(const uint16_t* y, const uint16_t* cg,
                                            const uint16_t* co, uint8_t* g, uint8_t* b, uint8_t* r,
                                            int out_stride) {
    const __m128i bias = _mm_set1_epi16(256);
    const __m128i zero = _mm_setzero_si128();
    const __m128i max8 = _mm_set1_epi16(255);
    for (int row = 0; row < 16; ++row) {
        __m128i gs[2], bs[2], rs[2];
        for (int h = 0; h < 2; ++h) {
            const int i = 16 * row + 8 * h;
            const __m128i c_g = _mm_sub_epi16(loadu(cg + i), bias);
            const __m128i c_o = _mm_sub_epi16(loadu(co + i), bias);
            // Continuing the forward example: 112 + 13 gives t = 125, green is 125 - 25 = 100,
            // blue 125 - 75 = 50 and red 50 + 151 = 201.
            const __m128i t = _mm_sub_epi16(loadu(y + i), _mm_srai_epi16(c_g, 1));
            gs[h] = _mm_add_epi16(t, c_g);
            // Blue is limited before red uses it, which matters for values the forward transform
            // does not produce. A raw blue of -5 with c_o 20 gives blue 0 and red 20, not 15.
            const __m128i bb =
                _mm_min_epi16(_mm_max_epi16(_mm_sub_epi16(t, _mm_srai_epi16(c_o, 1)), zero), max8);
            bs[h] = bb;
            rs[h] = _mm_add_epi16(bb, c_o);
        }
        const ptrdiff_t o = static_cast<ptrdiff_t>(row) * out_stride;
        // The pack limits green and red to 0..255, and blue is already within that range.
        storeu(g + o, _mm_packus_epi16(gs[0], gs[1]));
        storeu(b + o, _mm_packus_epi16(bs[0], bs[1]));
        storeu(r + o, _mm_packus_epi16(rs[0], rs[1]));
    }
}

void mode_map_fill_dc_x86(uint8_t* const maps[4], int stride, int offset, int all_planes) {
    fill_dc_block(maps[0], stride, offset);
    // Only the exact value 1 adds planes 1 and 2; any other value fills plane 0 alone.
    if (all_planes == 1) {
        fill_dc_block(maps[1], stride, offset);
        fill_dc_block(maps[2], stride, offset);
    }
}

void mode_map_fill_dc_alpha_x86(uint8_t* const maps[4], int stride, int offset) {
    fill_dc_block(maps[3], stride, offset);
}

// Works in place: 32 bytes are read and the first 16 replaced, while bytes 16 to 31 keep their old
// content. Both halves must be loaded before the store.
TOVRIC_SSE2 void edge_halve_121_sse2(uint8_t* e) {
    const __m128i lo = loadu(e), hi = loadu(e + 16);
    const __m128i a = halve_121_8(lo, first_even(lo));
    // The second half continues the same line, so its left neighbour is byte 15 and not a repeated
    // edge sample.
    const __m128i b = halve_121_8(hi, last_odd(lo));
    storeu(e, _mm_packus_epi16(a, b));
}

TOVRIC_SSE2 void edge_halve_avg_sse2(uint8_t* e) {
    const __m128i mask = _mm_set1_epi16(0x00FF);
    const __m128i lo = loadu(e), hi = loadu(e + 16);
    const __m128i even = _mm_packus_epi16(_mm_and_si128(lo, mask), _mm_and_si128(hi, mask));
    const __m128i odd = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
    // The average rounds up, (a + b + 1) >> 1, so 10 and 13 give 12.
    storeu(e, _mm_avg_epu8(even, odd));
}

TOVRIC_SSSE3 void edge_halve_avg_ssse3(uint8_t* e) {
    const __m128i ones = _mm_set1_epi8(1);
    const __m128i one16 = _mm_set1_epi16(1);
    // The first operand is taken as unsigned and the second as signed, so the samples must come
    // first. A pair sums to at most 510, and adding 1 before the shift gives the rounding of
    // _mm_avg_epu8.
    const __m128i a = _mm_maddubs_epi16(loadu(e), ones);  // e[2k] + e[2k+1]
    const __m128i b = _mm_maddubs_epi16(loadu(e + 16), ones);
    storeu(e, _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(a, one16), 1),
                               _mm_srli_epi16(_mm_add_epi16(b, one16), 1)));
}

// Turns 16 rows of 16 bytes into 16 rows of 8, two rows per step. Each row is a line of its own,
// so both vectors use first_even and nothing carries over from the row above.
TOVRIC_SSE2 void downsample_h_121_sse2(const uint8_t* in, uint8_t* out) {
    for (int y = 0; y < 16; y += 2) {
        const __m128i r0 = loadu(in + 16 * y), r1 = loadu(in + 16 * y + 16);
        const __m128i a = halve_121_8(r0, first_even(r0));
        const __m128i b = halve_121_8(r1, first_even(r1));
        storeu(out + 8 * y, _mm_packus_epi16(a, b));
    }
}

TOVRIC_SSE2 void downsample_v_avg_sse2(const uint8_t* in, uint8_t* out) {
    // Input rows 2k and 2k+1 lie in one 16-byte load; two output rows per step.
    for (int k = 0; k < 8; k += 2) {
        const __m128i p0 = loadu(in + 16 * k), p1 = loadu(in + 16 * k + 16);
        // top gathers the upper row of each pair and bottom the lower one, so a single average
        // yields two finished rows of eight.
        const __m128i top = _mm_unpacklo_epi64(p0, p1);
        const __m128i bottom = _mm_unpackhi_epi64(p0, p1);
        storeu(out + 8 * k, _mm_avg_epu8(top, bottom));
    }
}

// Adds a residual stored with a bias of 128 to the prediction, in place over 256 consecutive
// bytes. 200 and 100 give 172, 250 and 200 give 322 and are stored as 255, and 10 and 20 give -98
// and are stored as 0.
TOVRIC_SSE2 void recon_map_16x16_sse2(uint8_t* block, const uint8_t* pred, const uint8_t*) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(128);
    for (int i = 0; i < 256; i += 16) {
        const __m128i a = loadu(block + i), b = loadu(pred + i);
        const __m128i lo = _mm_sub_epi16(
            _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)), bias);
        const __m128i hi = _mm_sub_epi16(
            _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)), bias);
        storeu(block + i, _mm_packus_epi16(lo, hi));
    }
}

// The opposite of recon_map_16x16_sse2: 200 over a prediction of 100 becomes 228. Only differences
// from -128 to 127 survive the round trip; 255 over 0 saturates to 255 and would be rebuilt as
// 127.
TOVRIC_SSE2 void residual_map_16x16_sse2(uint8_t* block, const uint8_t* pred, const uint8_t*) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(128);
    for (int i = 0; i < 256; i += 16) {
        const __m128i a = loadu(block + i), b = loadu(pred + i);
        const __m128i lo = _mm_add_epi16(
            _mm_sub_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)), bias);
        const __m128i hi = _mm_add_epi16(
            _mm_sub_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)), bias);
        storeu(block + i, _mm_packus_epi16(lo, hi));
    }
}

// The same mapping for 64 consecutive bytes, two rows of eight per step. The widening instruction
// is what calls for SSE4.1.
TOVRIC_SSE41 void residual_map_8x8_sse41(uint8_t* block, const uint8_t* pred, const uint8_t*) {
    const __m128i bias = _mm_set1_epi16(128);
    for (int i = 0; i < 64; i += 16) {
        const __m128i a0 = _mm_cvtepu8_epi16(load64(block + i));
        const __m128i a1 = _mm_cvtepu8_epi16(load64(block + i + 8));
        const __m128i b0 = _mm_cvtepu8_epi16(load64(pred + i));
        const __m128i b1 = _mm_cvtepu8_epi16(load64(pred + i + 8));
        const __m128i lo = _mm_add_epi16(_mm_sub_epi16(a0, b0), bias);
        const __m128i hi = _mm_add_epi16(_mm_sub_epi16(a1, b1), bias);
        storeu(block + i, _mm_packus_epi16(lo, hi));
    }
}

}  // namespace tovric

#endif  // TOVRIC_SIMD_RECON_X86
