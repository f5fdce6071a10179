// Vector forms of the encoder's difference, cost, direction and activity kernels (set A: SSE2
// and SSSE3). Each returns exactly what its plain twin in EncPixel.cpp returns, for every input;
// shapes a form has no straight-line path for are handed to the plain twin.
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "EncPixel.h"
#include "KernelFill.h"

#if defined(__x86_64__) || defined(__i386__)
#define TOVRIC_COST_X86 1
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse2,ssse3"))), apply_to = function)
#else
#pragma GCC target("sse2,ssse3")
#endif
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace tovric {

#ifdef TOVRIC_COST_X86

namespace {

inline __m128i load8(const void* p) {
    return _mm_loadl_epi64(static_cast<const __m128i*>(p));
}
inline __m128i load16(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void store16(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// n bytes (4, 8 or 16) of a row, zero above them.
inline __m128i load_row_u8(const uint8_t* p, int n) {
    if (n == 16) return load16(p);
    if (n == 8) return load8(p);
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

// Mask of the first `count` bytes (0..16).
inline __m128i byte_mask(int count) {
    alignas(16) static const uint8_t kOnes[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    return load16(kOnes + 16 - count);
}

// The low signed 16-bit lanes widened to 32-bit lanes.
inline __m128i widen_lo(__m128i v) {
    return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
}

inline int hsum32(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
    return _mm_cvtsi128_si32(v);
}

// Sum of |a - b| over four 16-bit lanes (the low 64 bits), differences in 32 bits.
inline __m128i absdiff4_s16(__m128i a, __m128i b) {
    return _mm_abs_epi32(_mm_sub_epi32(widen_lo(a), widen_lo(b)));
}

// |x| of 16-bit lanes as the plain code's int16 cast gives it (-32768 stays 0x8000).
inline __m128i abs16_sse2(__m128i x) {
    return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}
// Unsigned 16-bit maximum from signed compares.
inline __m128i max_u16_sse2(__m128i a, __m128i b) {
    const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(0x8000));
    return _mm_xor_si128(_mm_max_epi16(_mm_xor_si128(a, bias), _mm_xor_si128(b, bias)), bias);
}

// The even 16-bit lanes of two vectors, packed into one (4 from lo, then 4 from hi).
inline __m128i even_lanes(__m128i lo, __m128i hi) {
    lo = _mm_srai_epi32(_mm_slli_epi32(lo, 16), 16);
    hi = _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16);
    return _mm_packs_epi32(lo, hi);
}

// One row pair of the first Haar level: v0, v1 hold eight samples of rows 2k and 2k+1 as 16-bit
// lanes. Writes L/H interleaved to lh, V/D interleaved to vd; returns the maxima in even lanes.
inline __m128i haar_pairs(__m128i v0, __m128i v1, int16_t* lh, int16_t* vd) {
    const __m128i s0 = _mm_srli_epi32(v0, 16), s1 = _mm_srli_epi32(v1, 16);
    const __m128i a = _mm_add_epi16(v0, s0), b = _mm_add_epi16(v1, s1);
    const __m128i c = _mm_sub_epi16(v0, s0), d = _mm_sub_epi16(v1, s1);
    const __m128i l = _mm_add_epi16(a, b), v = _mm_sub_epi16(a, b);
    const __m128i h = _mm_add_epi16(c, d), dd = _mm_sub_epi16(c, d);
    const __m128i lo16 = _mm_set1_epi32(0xFFFF);
    store16(lh, _mm_or_si128(_mm_and_si128(l, lo16), _mm_slli_epi32(h, 16)));
    store16(vd, _mm_or_si128(_mm_and_si128(v, lo16), _mm_slli_epi32(dd, 16)));
    return max_u16_sse2(max_u16_sse2(abs16_sse2(h), abs16_sse2(v)), abs16_sse2(dd));
}

// Second Haar level over out[0..255] into out[256..511], as the plain routine forms it.
inline void haar_second_level(int16_t* out) {
    const int16_t* f = out;
    int16_t* g = out + 256;
    const __m128i m = _mm_set_epi32(0, -1, 0, -1);  // 16-bit lanes 0, 1 of each group of 4
    for (int i = 0; i < 32; ++i) {
        const __m128i v = load16(f + 8 * i);
        const __m128i s = _mm_shuffle_epi32(v, 0xB1);  // [f2 f3 f0 f1] per group
        const __m128i sum = _mm_add_epi16(v, s), dif = _mm_sub_epi16(s, v);
        store16(g + 8 * i, _mm_or_si128(_mm_and_si128(m, sum), _mm_andnot_si128(m, dif)));
    }
    for (int n = 0; n < 4; ++n) {
        for (int r = 4 * n; r <= 4 * n + 1; ++r) {
            for (int h = 0; h < 16; h += 8) {
                const __m128i a = load16(g + 16 * r + h), b = load16(g + 16 * (r + 2) + h);
                store16(g + 16 * r + h, _mm_add_epi16(a, b));
                store16(g + 16 * (r + 2) + h, _mm_sub_epi16(a, b));
            }
        }
    }
}

inline void haar_rows(const __m128i (&rows)[4], int16_t* out, int16_t* maxima, int k) {
    // rows: [0] row 2k cols 0-7, [1] cols 8-15, [2] row 2k+1 cols 0-7, [3] cols 8-15
    int16_t* f = out + 32 * k;
    const __m128i m0 = haar_pairs(rows[0], rows[2], f, f + 16);
    const __m128i m1 = haar_pairs(rows[1], rows[3], f + 8, f + 24);
    store16(maxima + 8 * k, even_lanes(m0, m1));
}

// The columns of a 4-lane group starting at column x that lie below `limit`.
inline __m128i lane_mask(int x, int limit) {
    const __m128i idx = _mm_add_epi32(_mm_set1_epi32(x), _mm_set_epi32(3, 2, 1, 0));
    return _mm_cmplt_epi32(idx, _mm_set1_epi32(limit));
}

inline int pick_mode(const int (&s)[8]) {
    static constexpr int kMode[8] = {1, 0, 6, 3, 4, 7, 5, 8};
    int best = 0;
    for (int i = 1; i < 8; ++i)
        if (s[i] < s[best]) best = i;
    return kMode[best];
}

}  // namespace

// out = a - b, 16-bit wrap; widths that are multiples of 4.
void diff_s16_sse2(int width, int height, const int16_t* a, const int16_t* b, int a_stride,
                   int b_stride, int out_stride, int16_t* out) {
    if (width <= 0 || width % 4 != 0)
        return diff_s16(width, height, a, b, a_stride, b_stride, out_stride, out);
    for (int y = 0; y < height; ++y) {
        const int16_t* pa = a + static_cast<ptrdiff_t>(y) * a_stride;
        const int16_t* pb = b + static_cast<ptrdiff_t>(y) * b_stride;
        int16_t* po = out + static_cast<ptrdiff_t>(y) * out_stride;
        int x = 0;
        for (; x + 8 <= width; x += 8)
            store16(po + x, _mm_sub_epi16(load16(pa + x), load16(pb + x)));
        if (x < width)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(po + x),
                             _mm_sub_epi16(load8(pa + x), load8(pb + x)));
    }
}

// DPCM cost of 16-bit samples: differences in 32 bits, widths that are multiples of 4.
int dpcm_cost_s16_ssse3(const int16_t* block, const int16_t* ref, int width, int height,
                        int block_stride, int ref_stride, int direction) {
    if (direction != 0 && direction != 1) return 0;
    if (width <= 0 || width % 4 != 0)
        return dpcm_cost_s16(block, ref, width, height, block_stride, ref_stride, direction);
    __m128i acc = _mm_setzero_si128();
    for (int y = 0; y < height; ++y) {
        const int16_t* row = block + static_cast<ptrdiff_t>(y) * block_stride;
        if (direction == 0) {
            const int16_t* above = y == 0 ? ref : row - block_stride;
            for (int x = 0; x < width; x += 4)
                acc = _mm_add_epi32(acc, absdiff4_s16(load8(row + x), load8(above + x)));
        } else {
            const __m128i first = load8(row);
            const __m128i left = _mm_insert_epi16(_mm_slli_si128(first, 2),
                                                  ref[static_cast<ptrdiff_t>(y) * ref_stride], 0);
            acc = _mm_add_epi32(acc, absdiff4_s16(first, left));
            for (int x = 4; x < width; x += 4)
                acc = _mm_add_epi32(acc, absdiff4_s16(load8(row + x), load8(row + x - 1)));
        }
    }
    return hsum32(acc);
}

// DPCM residual of 16-bit samples (16-bit wrap, as the plain routine stores it).
void dpcm_residual_s16_ssse3(const int16_t* block, const int16_t* ref, int width, int height,
                             int block_stride, int ref_stride, int direction, int16_t* out,
                             int out_stride) {
    if (direction != 0 && direction != 1) return;
    if (width <= 0 || width % 4 != 0)
        return dpcm_residual_s16(block, ref, width, height, block_stride, ref_stride, direction,
                                 out, out_stride);
    for (int y = 0; y < height; ++y) {
        const int16_t* row = block + static_cast<ptrdiff_t>(y) * block_stride;
        int16_t* o = out + static_cast<ptrdiff_t>(y) * out_stride;
        for (int x = 0; x < width; x += 4) {
            const __m128i cur = load8(row + x);
            __m128i prev;
            if (direction == 0)
                prev = load8((y == 0 ? ref : row - block_stride) + x);
            else if (x == 0)
                prev = _mm_insert_epi16(_mm_slli_si128(cur, 2),
                                        ref[static_cast<ptrdiff_t>(y) * ref_stride], 0);
            else
                prev = load8(row + x - 1);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o + x), _mm_sub_epi16(cur, prev));
        }
    }
}

// Sobel activity, 16-bit lane sums (the result is the same modulo 65536).
uint16_t edge_activity_16x16_sse2(const uint8_t* p) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep14 = _mm_set_epi16(0, 0, -1, -1, -1, -1, -1, -1);
    __m128i acc = zero;
    // Per row: c0 = columns x, c1 = 2 * columns x+1, c2 = columns x+2 (lo: x 0-7, hi: x 8-15).
    __m128i c0[3][2], c1[3][2], c2[3][2];
    auto prep = [&](int slot, const uint8_t* row) {
        const __m128i r = load16(row), r1 = _mm_srli_si128(r, 1), r2 = _mm_srli_si128(r, 2);
        c0[slot][0] = _mm_unpacklo_epi8(r, zero);
        c0[slot][1] = _mm_unpackhi_epi8(r, zero);
        c1[slot][0] = _mm_slli_epi16(_mm_unpacklo_epi8(r1, zero), 1);
        c1[slot][1] = _mm_slli_epi16(_mm_unpackhi_epi8(r1, zero), 1);
        c2[slot][0] = _mm_unpacklo_epi8(r2, zero);
        c2[slot][1] = _mm_unpackhi_epi8(r2, zero);
    };
    prep(0, p);
    prep(1, p + 16);
    for (int y = 0; y < 14; ++y) {
        const int s0 = y % 3, s1 = (y + 1) % 3, s2 = (y + 2) % 3;
        prep(s2, p + 16 * (y + 2));
        for (int h = 0; h < 2; ++h) {
            const __m128i top = _mm_add_epi16(_mm_add_epi16(c0[s0][h], c1[s0][h]), c2[s0][h]);
            const __m128i bot = _mm_add_epi16(_mm_add_epi16(c0[s2][h], c1[s2][h]), c2[s2][h]);
            const __m128i right =
                _mm_add_epi16(_mm_add_epi16(c2[s0][h], c2[s2][h]), _mm_slli_epi16(c2[s1][h], 1));
            const __m128i left =
                _mm_add_epi16(_mm_add_epi16(c0[s0][h], c0[s2][h]), _mm_slli_epi16(c0[s1][h], 1));
            __m128i t = _mm_add_epi16(abs16_sse2(_mm_sub_epi16(top, bot)),
                                      abs16_sse2(_mm_sub_epi16(right, left)));
            if (h == 1) t = _mm_and_si128(t, keep14);
            acc = _mm_add_epi16(acc, t);
        }
    }
    acc = _mm_add_epi16(acc, _mm_srli_si128(acc, 8));
    acc = _mm_add_epi16(acc, _mm_srli_si128(acc, 4));
    acc = _mm_add_epi16(acc, _mm_srli_si128(acc, 2));
    return static_cast<uint16_t>(_mm_cvtsi128_si32(acc));
}

void haar_activity_u8_sse2(const uint8_t* block, int16_t* out, int16_t* maxima, int stride) {
    const __m128i zero = _mm_setzero_si128();
    for (int k = 0; k < 8; ++k) {
        const __m128i r0 = load16(block + static_cast<ptrdiff_t>(2 * k) * stride);
        const __m128i r1 = load16(block + static_cast<ptrdiff_t>(2 * k + 1) * stride);
        const __m128i rows[4] = {_mm_unpacklo_epi8(r0, zero), _mm_unpackhi_epi8(r0, zero),
                                 _mm_unpacklo_epi8(r1, zero), _mm_unpackhi_epi8(r1, zero)};
        haar_rows(rows, out, maxima, k);
    }
    haar_second_level(out);
}

void haar_activity_s16_sse2(const int16_t* block, int16_t* out, int16_t* maxima, int stride) {
    for (int k = 0; k < 8; ++k) {
        const int16_t* r0 = block + static_cast<ptrdiff_t>(2 * k) * stride;
        const int16_t* r1 = r0 + stride;
        const __m128i rows[4] = {load16(r0), load16(r0 + 8), load16(r1), load16(r1 + 8)};
        haar_rows(rows, out, maxima, k);
    }
    haar_second_level(out);
}

// Directional sums with byte SADs; columns outside each sum's range are masked off.
int estimate_intra_direction_sse2(const uint8_t* block, int stride, int n) {
    if (n != 4 && n != 8) n = 16;
    const __m128i m2 = byte_mask(n - 2), m1 = byte_mask(n - 1);
    __m128i s[8];
    for (auto& v : s) v = _mm_setzero_si128();
    auto row = [&](int y) { return load_row_u8(block + static_cast<ptrdiff_t>(y) * stride, n); };
    auto sad = [](__m128i a, __m128i b, __m128i m) {
        return _mm_sad_epu8(_mm_and_si128(a, m), _mm_and_si128(b, m));
    };
    __m128i r0 = row(0), r1 = row(1);
    for (int y = 0; y <= n - 2; ++y) {
        const __m128i r0s1 = _mm_srli_si128(r0, 1), r0s2 = _mm_srli_si128(r0, 2);
        const __m128i r1s1 = _mm_srli_si128(r1, 1), r1s2 = _mm_srli_si128(r1, 2);
        s[0] = _mm_add_epi32(s[0], sad(r0, r0s1, m2));
        s[3] = _mm_add_epi32(s[3], sad(r0, r1s1, m2));
        s[5] = _mm_add_epi32(s[5], sad(r0, r1s2, m2));
        s[7] = _mm_add_epi32(s[7], sad(r1, r0s2, m2));
        if (y <= n - 3) {
            const __m128i r2 = row(y + 2);
            s[1] = _mm_add_epi32(s[1], sad(r0, r1, m1));
            s[2] = _mm_add_epi32(s[2], sad(r0s1, r1, m1));
            s[4] = _mm_add_epi32(s[4], sad(r0, _mm_srli_si128(r2, 1), m1));
            s[6] = _mm_add_epi32(s[6], sad(r0s1, r2, m1));
            r0 = r1;
            r1 = r2;
        }
    }
    int sums[8];
    for (int i = 0; i < 8; ++i)
        sums[i] = _mm_cvtsi128_si32(_mm_add_epi32(s[i], _mm_srli_si128(s[i], 8)));
    return pick_mode(sums);
}

// 16-bit form: the block is widened into a zero-padded 32-bit copy, then each sum runs over
// four columns at a time with the columns outside its range masked off.
int estimate_intra_direction_s16_ssse3(const int16_t* block, int stride, int n) {
    if (n != 4 && n != 8) n = 16;
    alignas(16) int32_t buf[16][24];
    for (int y = 0; y < n; ++y) {
        const int16_t* src = block + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < n; x += 4)
            _mm_store_si128(reinterpret_cast<__m128i*>(&buf[y][x]), widen_lo(load8(src + x)));
        _mm_store_si128(reinterpret_cast<__m128i*>(&buf[y][n]), _mm_setzero_si128());
        _mm_store_si128(reinterpret_cast<__m128i*>(&buf[y][n + 4]), _mm_setzero_si128());
    }
    auto at = [&](int y, int x) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&buf[y][x]));
    };
    auto ad = [](__m128i a, __m128i b, __m128i m) {
        return _mm_and_si128(_mm_abs_epi32(_mm_sub_epi32(a, b)), m);
    };
    __m128i s[8];
    for (auto& v : s) v = _mm_setzero_si128();
    for (int x = 0; x < n - 2; x += 4) {
        const __m128i m = lane_mask(x, n - 2);
        for (int y = 0; y <= n - 2; ++y) {
            const __m128i a0 = at(y, x), a1 = at(y, x + 1), a2 = at(y, x + 2);
            const __m128i b0 = at(y + 1, x), b1 = at(y + 1, x + 1), b2 = at(y + 1, x + 2);
            s[0] = _mm_add_epi32(s[0], ad(a0, a1, m));
            s[3] = _mm_add_epi32(s[3], ad(a0, b1, m));
            s[5] = _mm_add_epi32(s[5], ad(a0, b2, m));
            s[7] = _mm_add_epi32(s[7], ad(b0, a2, m));
        }
    }
    for (int x = 0; x < n - 1; x += 4) {
        const __m128i m = lane_mask(x, n - 1);
        for (int y = 0; y <= n - 3; ++y) {
            const __m128i a0 = at(y, x), a1 = at(y, x + 1);
            const __m128i b0 = at(y + 1, x), c0 = at(y + 2, x), c1 = at(y + 2, x + 1);
            s[1] = _mm_add_epi32(s[1], ad(a0, b0, m));
            s[2] = _mm_add_epi32(s[2], ad(a1, b0, m));
            s[4] = _mm_add_epi32(s[4], ad(a0, c1, m));
            s[6] = _mm_add_epi32(s[6], ad(a1, c0, m));
        }
    }
    int sums[8];
    for (int i = 0; i < 8; ++i) sums[i] = hsum32(s[i]);
    return pick_mode(sums);
}

// Horizontal and vertical gradient sums of both chroma blocks, compared as 16-bit values.
int estimate_chroma_direction_sse2(const uint8_t* c1, const uint8_t* c2, int luma_mode, int stride,
                                   int n) {
    if (n != 4 && n != 8) n = 16;
    const __m128i m1 = byte_mask(n - 1);
    __m128i h = _mm_setzero_si128(), v = _mm_setzero_si128();
    for (const uint8_t* p : {c1, c2}) {
        __m128i prev = load_row_u8(p, n);
        for (int y = 0; y < n; ++y) {
            h = _mm_add_epi32(h, _mm_sad_epu8(_mm_and_si128(prev, m1),
                                              _mm_and_si128(_mm_srli_si128(prev, 1), m1)));
            if (y + 1 < n) {
                const __m128i next = load_row_u8(p + static_cast<ptrdiff_t>(y + 1) * stride, n);
                v = _mm_add_epi32(v, _mm_sad_epu8(prev, next));
                prev = next;
            }
        }
    }
    const uint16_t hs =
        static_cast<uint16_t>(_mm_cvtsi128_si32(_mm_add_epi32(h, _mm_srli_si128(h, 8))));
    const uint16_t vs =
        static_cast<uint16_t>(_mm_cvtsi128_si32(_mm_add_epi32(v, _mm_srli_si128(v, 8))));
    const int candidate = hs < vs ? 1 : 0;
    return candidate == luma_mode ? 4 : candidate;
}

void fill_enc_set_a_cost(TovricEncTable* t, const TovricCpuFeatures& f) {
    if (!f.sse2) return;
    t->diff_s16 = diff_s16_sse2;
    t->edge_activity_16x16 = edge_activity_16x16_sse2;
    t->haar_activity_u8 = haar_activity_u8_sse2;
    t->haar_activity_s16 = haar_activity_s16_sse2;
    t->estimate_intra_direction = estimate_intra_direction_sse2;
    t->estimate_chroma_direction = estimate_chroma_direction_sse2;
    if (!f.ssse3) return;
    t->dpcm_cost_s16 = dpcm_cost_s16_ssse3;
    t->dpcm_residual_s16 = dpcm_residual_s16_ssse3;
    t->estimate_intra_direction_s16 = estimate_intra_direction_s16_ssse3;
}

#else  // not x86: the plain kernels stay

void fill_enc_set_a_cost(TovricEncTable*, const TovricCpuFeatures&) {}

#endif

}  // namespace tovric

#if defined(TOVRIC_COST_X86) && defined(__clang__)
#pragma clang attribute pop
#endif
