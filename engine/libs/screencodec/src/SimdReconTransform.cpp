// Vector forms of the inverse transforms and dequantisers.
#include <cstdint>

#include "SimdRecon.h"
#include "Transform.h"

#ifdef TOVRIC_SIMD_RECON_X86
#include <emmintrin.h>

namespace tovric {

#define TOVRIC_SSE2 __attribute__((target("sse2")))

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

TOVRIC_SSE2 inline void store64(void* p, __m128i v) {
    _mm_storel_epi64(static_cast<__m128i*>(p), v);
}

inline int clamp_shift(int q) {
    return q < 0 ? 0 : q > 12 ? 12 : q;
}

// Exact 32-bit products of eight 16-bit pairs, low four and high four.
TOVRIC_SSE2 inline void mul32(__m128i a, __m128i b, __m128i* lo, __m128i* hi) {
    const __m128i l = _mm_mullo_epi16(a, b);
    const __m128i h = _mm_mulhi_epi16(a, b);
    *lo = _mm_unpacklo_epi16(l, h);
    *hi = _mm_unpackhi_epi16(l, h);
}

// Dequantises `count` (a multiple of 8) values: s >= 0 shifts the product left (32-bit,
// wrapping), s < 0 rounds and shifts it right; results saturate to 16 bits.
TOVRIC_SSE2 void dequant_rows(int16_t* c, const int16_t* scale, int count, int s) {
    const __m128i left = _mm_cvtsi32_si128(s > 0 ? s : 0);
    const __m128i right = _mm_cvtsi32_si128(s < 0 ? -s : 0);
    const __m128i round = _mm_set1_epi32(s < 0 ? 1 << (-s - 1) : 0);
    for (int i = 0; i < count; i += 8) {
        __m128i lo, hi;
        mul32(loadu(c + i), loadu(scale + i), &lo, &hi);
        lo = _mm_sra_epi32(_mm_add_epi32(_mm_sll_epi32(lo, left), round), right);
        hi = _mm_sra_epi32(_mm_add_epi32(_mm_sll_epi32(hi, left), round), right);
        storeu(c + i, _mm_packs_epi32(lo, hi));
    }
}

// The DC-only form: element 0 alone in 32-bit arithmetic, low 16 bits kept.
int16_t dequant_dc(int c, int m, int s) {
    const uint32_t p = static_cast<uint32_t>(c * m);  // |c*m| < 2^30
    if (s >= 0) return static_cast<int16_t>(p << s);
    return static_cast<int16_t>(static_cast<int32_t>(p + (1u << (-s - 1))) >> -s);
}

// ---- 4x4 ----

struct V4 {
    __m128i d[4];
};

// One-dimensional H.264 4-point step, lane-wise; `rnd` is added to e0 and e1.
TOVRIC_SSE2 inline V4 idct4(__m128i d0, __m128i d1, __m128i d2, __m128i d3, __m128i rnd) {
    const __m128i e0 = _mm_add_epi16(_mm_add_epi16(d0, d2), rnd);
    const __m128i e1 = _mm_add_epi16(_mm_sub_epi16(d0, d2), rnd);
    const __m128i e2 = _mm_sub_epi16(_mm_srai_epi16(d1, 1), d3);
    const __m128i e3 = _mm_add_epi16(d1, _mm_srai_epi16(d3, 1));
    return V4{{_mm_add_epi16(e0, e3), _mm_add_epi16(e1, e2), _mm_sub_epi16(e1, e2),
               _mm_sub_epi16(e0, e3)}};
}

// ---- 8x8 ----

struct V8 {
    __m128i d[8];
};

TOVRIC_SSE2 inline V8 idct8(const V8& in) {
    const __m128i* d = in.d;
    const __m128i a0 = _mm_add_epi16(d[0], d[4]);
    const __m128i a4 = _mm_sub_epi16(d[0], d[4]);
    const __m128i a2 = _mm_sub_epi16(_mm_srai_epi16(d[2], 1), d[6]);
    const __m128i a6 = _mm_add_epi16(d[2], _mm_srai_epi16(d[6], 1));
    const __m128i b0 = _mm_add_epi16(a0, a6);
    const __m128i b2 = _mm_add_epi16(a4, a2);
    const __m128i b4 = _mm_sub_epi16(a4, a2);
    const __m128i b6 = _mm_sub_epi16(a0, a6);
    const __m128i a1 =
        _mm_sub_epi16(_mm_sub_epi16(_mm_sub_epi16(d[5], d[3]), d[7]), _mm_srai_epi16(d[7], 1));
    const __m128i a3 =
        _mm_sub_epi16(_mm_sub_epi16(_mm_add_epi16(d[1], d[7]), d[3]), _mm_srai_epi16(d[3], 1));
    const __m128i a5 =
        _mm_add_epi16(_mm_add_epi16(_mm_sub_epi16(d[7], d[1]), d[5]), _mm_srai_epi16(d[5], 1));
    const __m128i a7 =
        _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(d[3], d[5]), d[1]), _mm_srai_epi16(d[1], 1));
    const __m128i b1 = _mm_add_epi16(a1, _mm_srai_epi16(a7, 2));
    const __m128i b7 = _mm_sub_epi16(a7, _mm_srai_epi16(a1, 2));
    const __m128i b3 = _mm_add_epi16(a3, _mm_srai_epi16(a5, 2));
    const __m128i b5 = _mm_sub_epi16(_mm_srai_epi16(a3, 2), a5);
    return V8{{_mm_add_epi16(b0, b7), _mm_add_epi16(b2, b5), _mm_add_epi16(b4, b3),
               _mm_add_epi16(b6, b1), _mm_sub_epi16(b6, b1), _mm_sub_epi16(b4, b3),
               _mm_sub_epi16(b2, b5), _mm_sub_epi16(b0, b7)}};
}

// Transposes eight vectors of eight 16-bit values in registers.
TOVRIC_SSE2 inline V8 transpose8(const V8& m) {
    const __m128i* r = m.d;
    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    return V8{{_mm_unpacklo_epi64(b0, b4), _mm_unpackhi_epi64(b0, b4), _mm_unpacklo_epi64(b1, b5),
               _mm_unpackhi_epi64(b1, b5), _mm_unpacklo_epi64(b2, b6), _mm_unpackhi_epi64(b2, b6),
               _mm_unpacklo_epi64(b3, b7), _mm_unpackhi_epi64(b3, b7)}};
}

// ---- 16x16 ----

// Pairs of matrix entries for the multiply-adds: kEvenPairs[y][j] holds (M[4j][y], M[4j+2][y])
// and kOddPairs[y][j] holds (M[4j+1][y], M[4j+3][y]) for output rows y = 0..7.
struct Pairs16 {
    int32_t even[8][4];
    int32_t odd[8][4];
};

Pairs16 make_pairs() {
    Pairs16 p{};
    auto pack = [](int lo, int hi) {
        return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16) |
                                    static_cast<uint16_t>(lo));
    };
    for (int y = 0; y < 8; ++y) {
        for (int j = 0; j < 4; ++j) {
            p.even[y][j] = pack(transform_matrix_16[4 * j][y], transform_matrix_16[4 * j + 2][y]);
            p.odd[y][j] =
                pack(transform_matrix_16[4 * j + 1][y], transform_matrix_16[4 * j + 3][y]);
        }
    }
    return p;
}

const Pairs16& pairs16() {
    static const Pairs16 p = make_pairs();
    return p;
}

// out[16y + h] = sat16((sum_v M[v][y] * in[16v + h] + (1 << (shift - 1))) >> shift) for all
// y, h: the one-dimensional transform down every column. Rows of the same parity are
// interleaved so that one multiply-add takes two matrix entries; M[v][15-y] = (-1)^v M[v][y]
// gives rows 15-y from the even and odd sums of row y.
TOVRIC_SSE2 void column_pass16(const int16_t* in, int16_t* out, int shift) {
    const Pairs16& pr = pairs16();
    const __m128i rnd = _mm_set1_epi32(1 << (shift - 1));
    const __m128i sh = _mm_cvtsi32_si128(shift);
    for (int half = 0; half < 2; ++half) {
        __m128i ev_lo[4], ev_hi[4], od_lo[4], od_hi[4];
        for (int j = 0; j < 4; ++j) {
            const __m128i r0 = loadu(in + 16 * (4 * j) + 8 * half);
            const __m128i r2 = loadu(in + 16 * (4 * j + 2) + 8 * half);
            const __m128i r1 = loadu(in + 16 * (4 * j + 1) + 8 * half);
            const __m128i r3 = loadu(in + 16 * (4 * j + 3) + 8 * half);
            ev_lo[j] = _mm_unpacklo_epi16(r0, r2);
            ev_hi[j] = _mm_unpackhi_epi16(r0, r2);
            od_lo[j] = _mm_unpacklo_epi16(r1, r3);
            od_hi[j] = _mm_unpackhi_epi16(r1, r3);
        }
        for (int y = 0; y < 8; ++y) {
            __m128i e_lo = _mm_setzero_si128(), e_hi = e_lo, o_lo = e_lo, o_hi = e_lo;
            for (int j = 0; j < 4; ++j) {
                const __m128i me = _mm_set1_epi32(pr.even[y][j]);
                const __m128i mo = _mm_set1_epi32(pr.odd[y][j]);
                e_lo = _mm_add_epi32(e_lo, _mm_madd_epi16(ev_lo[j], me));
                e_hi = _mm_add_epi32(e_hi, _mm_madd_epi16(ev_hi[j], me));
                o_lo = _mm_add_epi32(o_lo, _mm_madd_epi16(od_lo[j], mo));
                o_hi = _mm_add_epi32(o_hi, _mm_madd_epi16(od_hi[j], mo));
            }
            const __m128i top_lo = _mm_sra_epi32(_mm_add_epi32(_mm_add_epi32(e_lo, o_lo), rnd), sh);
            const __m128i top_hi = _mm_sra_epi32(_mm_add_epi32(_mm_add_epi32(e_hi, o_hi), rnd), sh);
            const __m128i bot_lo = _mm_sra_epi32(_mm_add_epi32(_mm_sub_epi32(e_lo, o_lo), rnd), sh);
            const __m128i bot_hi = _mm_sra_epi32(_mm_add_epi32(_mm_sub_epi32(e_hi, o_hi), rnd), sh);
            storeu(out + 16 * y + 8 * half, _mm_packs_epi32(top_lo, top_hi));
            storeu(out + 16 * (15 - y) + 8 * half, _mm_packs_epi32(bot_lo, bot_hi));
        }
    }
}

// dst = transpose of the 16x16 block src (row stride 16), as four 8x8 transposes.
TOVRIC_SSE2 void transpose16(const int16_t* src, int16_t* dst) {
    for (int by = 0; by < 2; ++by) {
        for (int bx = 0; bx < 2; ++bx) {
            V8 m;
            for (int i = 0; i < 8; ++i) m.d[i] = loadu(src + 16 * (8 * by + i) + 8 * bx);
            const V8 t = transpose8(m);
            for (int i = 0; i < 8; ++i) storeu(dst + 16 * (8 * bx + i) + 8 * by, t.d[i]);
        }
    }
}

}  // namespace

TOVRIC_SSE2 void dequant_4x4_sse2(int16_t* c, int qp_div6, const int16_t* scale, int dc_only) {
    const int s = clamp_shift(qp_div6) - 4;
    if (dc_only == 1) {
        c[0] = dequant_dc(c[0], scale[0], s);
        return;
    }
    dequant_rows(c, scale, 16, s);
}

TOVRIC_SSE2 void dequant_8x8_sse2(int16_t* c, int qp_div6, const int16_t* scale, int dc_only) {
    const int s = clamp_shift(qp_div6) - 6;
    if (dc_only == 1) {
        c[0] = dequant_dc(c[0], scale[0], s);
        return;
    }
    dequant_rows(c, scale, 64, s);
}

TOVRIC_SSE2 void dequant_16x16_sse2(int16_t* c, int shift, int scale, int dc_only) {
    shift = clamp_shift(shift);
    const int16_t m = static_cast<int16_t>(scale);
    if (dc_only == 1) {
        const uint32_t p = static_cast<uint32_t>(c[0] * m) << shift;
        c[0] = static_cast<int16_t>(static_cast<int32_t>(p + 4u) >> 3);
        return;
    }
    const __m128i mv = _mm_set1_epi16(m);
    const __m128i sh = _mm_cvtsi32_si128(shift);
    const __m128i four = _mm_set1_epi32(4);
    for (int i = 0; i < 256; i += 8) {
        __m128i lo, hi;
        mul32(loadu(c + i), mv, &lo, &hi);
        lo = _mm_srai_epi32(_mm_add_epi32(_mm_sll_epi32(lo, sh), four), 3);
        hi = _mm_srai_epi32(_mm_add_epi32(_mm_sll_epi32(hi, sh), four), 3);
        storeu(c + i, _mm_packs_epi32(lo, hi));
    }
}

// The DC-only form of the 4x4 and 8x8 transforms: element 0 of the full 16-bit transform of a
// block holding the DC alone, (DC + 32) >> 6 with the sum wrapping in 16 bits. Only element 0
// is written (the value of every sample of such a block, and all that reconstruction reads).
inline void dc_only_4x4_8x8(int16_t* c) {
    c[0] = static_cast<int16_t>(static_cast<int16_t>(c[0] + 32) >> 6);
}

TOVRIC_SSE2 void inverse_transform_4x4_sse2(int16_t* c, int dc_only) {
    if (dc_only == 1) {
        dc_only_4x4_8x8(c);
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    // Pass 1: vector h holds horizontal frequency h of the four vertical frequencies (lanes v);
    // result x holds t_v[x] in lane v.
    const V4 t = idct4(load64(c), load64(c + 4), load64(c + 8), load64(c + 12), zero);
    // Transpose: lane x of u[k] is t_k[x].
    const __m128i a = _mm_unpacklo_epi16(t.d[0], t.d[1]);
    const __m128i b = _mm_unpacklo_epi16(t.d[2], t.d[3]);
    const __m128i u01 = _mm_unpacklo_epi32(a, b);  // u[0] | u[1]
    const __m128i u23 = _mm_unpackhi_epi32(a, b);  // u[2] | u[3]
    const V4 s =
        idct4(u01, _mm_srli_si128(u01, 8), u23, _mm_srli_si128(u23, 8), _mm_set1_epi16(32));
    for (int y = 0; y < 4; ++y) store64(c + 4 * y, _mm_srai_epi16(s.d[y], 6));
}

TOVRIC_SSE2 void inverse_transform_8x8_sse2(int16_t* c, int dc_only) {
    if (dc_only == 1) {
        dc_only_4x4_8x8(c);
        return;
    }
    c[0] = static_cast<int16_t>(c[0] + 32);  // every output's rounding term, wrapping
    V8 in;
    for (int h = 0; h < 8; ++h) in.d[h] = loadu(c + 8 * h);
    // Pass 1 (lanes v): row m of the result is tmp[8m + v]; pass 2 runs on its transpose.
    const V8 s = idct8(transpose8(idct8(in)));
    for (int y = 0; y < 8; ++y) storeu(c + 8 * y, _mm_srai_epi16(s.d[y], 6));
}

TOVRIC_SSE2 void inverse_transform_16x16_sse2(int16_t* c, int dc_only) {
    if (dc_only == 1) {
        const int32_t p = ((static_cast<int32_t>(c[0]) * 64) + 64) >> 7;
        c[0] = static_cast<int16_t>(((p * 64) + 2048) >> 12);
        return;
    }
    alignas(16) int16_t a[256];
    alignas(16) int16_t b[256];
    column_pass16(c, a, 7);   // a[16y + h]
    transpose16(a, b);        // b[16h + y]
    column_pass16(b, a, 12);  // a[16x + y]
    transpose16(a, c);
}

}  // namespace tovric

#endif  // TOVRIC_SIMD_RECON_X86
