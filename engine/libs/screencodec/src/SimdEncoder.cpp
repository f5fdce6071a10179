// Vector forms of the encoder-only kernels: forward transforms, quantisers, the 4x4 scan and the
// non-zero tests, and the fill of the encoder's sets A and B with them.
#include "SimdEncoder.h"

#include <cstring>

#include "KernelFill.h"
#include "SimdRecon.h"
#include "Transform.h"

#ifdef TOVRIC_SIMD_ENC_X86
#include <emmintrin.h>
#include <smmintrin.h>
#include <tmmintrin.h>
#endif

namespace tovric {

#ifdef TOVRIC_SIMD_ENC_X86

// Each function is compiled for its own instruction set, so the file needs no global vector
// switches. The helpers' sets are subsets of their callers', which lets them be inlined. A kernel
// may run only on a processor that has its set; the fill functions at the end test for that before
// they store a pointer.
#define TOVRIC_SSE2 __attribute__((target("sse2")))
#define TOVRIC_SSSE3 __attribute__((target("sse2,ssse3")))
#define TOVRIC_SSE41 __attribute__((target("sse2,ssse3,sse4.1")))

namespace {

// Loads and stores through these two need no alignment, so a block may start at any int16_t.
TOVRIC_SSE2 inline __m128i load(const int16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
TOVRIC_SSE2 inline void store(int16_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// 4x4 transpose of four vectors holding four words each in their low halves.
TOVRIC_SSE2 inline void transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
    // Only the low halves of the inputs count. Afterwards a and c still carry another row in their
    // high halves, which does no harm: fdct4 works lane by lane and the next transpose again reads
    // low halves only.
    const __m128i t0 = _mm_unpacklo_epi16(a, b);
    const __m128i t1 = _mm_unpacklo_epi16(c, d);
    const __m128i u0 = _mm_unpacklo_epi32(t0, t1);
    const __m128i u1 = _mm_unpackhi_epi32(t0, t1);
    a = u0;
    b = _mm_srli_si128(u0, 8);
    c = u1;
    d = _mm_srli_si128(u1, 8);
}

// 8x8 transpose of eight vectors of eight words.
TOVRIC_SSE2 inline void transpose8(__m128i r[8]) {
    // Three rounds of interleaving: words of neighbouring rows, then pairs of words, then halves.
    // After the last one r[k] holds word k of all eight inputs, in input order.
    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}

// The 4-point core butterflies across four vectors.
TOVRIC_SSE2 inline void fdct4(__m128i& x0, __m128i& x1, __m128i& x2, __m128i& x3) {
    // All sums and differences are taken before x0 is overwritten. Nothing is rounded here: the
    // inputs 1, 2, 3, 4 give s03 = 5, s12 = 5, d03 = -3, d12 = -1 and so 10, -7, 0, -1.
    const __m128i s03 = _mm_add_epi16(x0, x3), s12 = _mm_add_epi16(x1, x2);
    const __m128i d03 = _mm_sub_epi16(x0, x3), d12 = _mm_sub_epi16(x1, x2);
    x0 = _mm_add_epi16(s03, s12);
    x1 = _mm_add_epi16(_mm_slli_epi16(d03, 1), d12);
    x2 = _mm_sub_epi16(s03, s12);
    x3 = _mm_sub_epi16(d03, _mm_slli_epi16(d12, 1));
}

// The 8-point butterflies across eight vectors (a[k] = input k, out in place).
TOVRIC_SSE2 inline void fdct8(__m128i a[8]) {
    // The inputs are all read into sums and differences first, since the results go back into a[].
    // Eight inputs of 1 give e0 = e1 = 4, so a[0] = 8 and the rest 0: a flat block grows by 8 in
    // each pass, 64 in both, which the 16-bit lanes have to hold.
    const __m128i s07 = _mm_add_epi16(a[0], a[7]), s16 = _mm_add_epi16(a[1], a[6]);
    const __m128i s25 = _mm_add_epi16(a[2], a[5]), s34 = _mm_add_epi16(a[3], a[4]);
    const __m128i d07 = _mm_sub_epi16(a[0], a[7]), d16 = _mm_sub_epi16(a[1], a[6]);
    const __m128i d25 = _mm_sub_epi16(a[2], a[5]), d34 = _mm_sub_epi16(a[3], a[4]);
    const __m128i e0 = _mm_add_epi16(s07, s34), e1 = _mm_add_epi16(s16, s25);
    const __m128i e2 = _mm_sub_epi16(s07, s34), e3 = _mm_sub_epi16(s16, s25);
    // The odd outputs are built from o4 to o7, where x + (x >> 1) stands for 1.5x. The shifts drop
    // low bits, rounding down, so regrouping these terms can change results.
    const __m128i o4 =
        _mm_add_epi16(_mm_add_epi16(d16, d25), _mm_add_epi16(d07, _mm_srai_epi16(d07, 1)));
    const __m128i o5 =
        _mm_sub_epi16(_mm_sub_epi16(d07, d34), _mm_add_epi16(d25, _mm_srai_epi16(d25, 1)));
    const __m128i o6 =
        _mm_sub_epi16(_mm_add_epi16(d07, d34), _mm_add_epi16(d16, _mm_srai_epi16(d16, 1)));
    const __m128i o7 =
        _mm_add_epi16(_mm_sub_epi16(d16, d25), _mm_add_epi16(d34, _mm_srai_epi16(d34, 1)));
    a[0] = _mm_add_epi16(e0, e1);
    a[1] = _mm_add_epi16(o4, _mm_srai_epi16(o7, 2));
    a[2] = _mm_add_epi16(e2, _mm_srai_epi16(e3, 1));
    a[3] = _mm_add_epi16(o5, _mm_srai_epi16(o6, 2));
    a[4] = _mm_sub_epi16(e0, e1);
    a[5] = _mm_sub_epi16(o6, _mm_srai_epi16(o5, 2));
    a[6] = _mm_sub_epi16(_mm_srai_epi16(e2, 1), e3);
    a[7] = _mm_sub_epi16(_mm_srai_epi16(o4, 2), o7);
}

// Non-zero count of n vectors (n * 8 values) by comparing with zero.
TOVRIC_SSE2 inline int count_nonzero(const int16_t* c, int vectors) {
    const __m128i zero = _mm_setzero_si128();
    // A compare yields -1 for an equal lane, so each lane falls by one per zero and reaches
    // -vectors at the lowest, far from overflow.
    __m128i acc = zero;  // minus the zeros seen per lane
    for (int i = 0; i < vectors; ++i)
        acc = _mm_add_epi16(acc, _mm_cmpeq_epi16(load(c + 8 * i), zero));
    // The multiply-add by 1 widens the lanes to 32 bits in pairs, and two shuffles fold the four
    // sums into one. With 8 vectors and 3 non-zero values the sum is -61, and 64 - 61 = 3.
    const __m128i sums = _mm_madd_epi16(acc, _mm_set1_epi16(1));
    __m128i t = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0x4E));
    t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0xB1));
    return 8 * vectors + _mm_cvtsi128_si32(t);
}

// Shuffle masks of the 4x4 scans of kinds 0 and 2: out half h takes from input half s.
struct ScanMasks {
    // The alignment is required by the aligned load in mask().
    alignas(16) uint8_t m[2][2][2][16];  // [kind 0 / 2][out half][source half]
};

constexpr ScanMasks make_scan_masks() {
    // The first list has to stay equal to the zig-zag list of the plain scan_4x4, or the two forms
    // would order levels differently.
    constexpr uint8_t kLists[2][16] = {{0, 4, 1, 2, 5, 8, 12, 9, 6, 3, 7, 10, 13, 14, 11, 15},
                                       {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}};
    ScanMasks s{};
    for (int k = 0; k < 2; ++k)
        for (int h = 0; h < 2; ++h)
            for (int src = 0; src < 2; ++src)
                for (int j = 0; j < 8; ++j) {
                    // Bit 3 of the index selects the source half and the low three bits the word
                    // in it. Output 6 of the zig-zag is index 12: source half 1, word 4, bytes 8
                    // and 9. In the mask of the other half the same two bytes are 0x80, for which
                    // the shuffle writes zero, so the two shuffled halves can simply be ORed.
                    const int idx = kLists[k][8 * h + j];
                    const bool here = (idx >> 3) == src;
                    s.m[k][h][src][2 * j] = here ? static_cast<uint8_t>(2 * (idx & 7)) : 0x80;
                    s.m[k][h][src][2 * j + 1] =
                        here ? static_cast<uint8_t>(2 * (idx & 7) + 1) : 0x80;
                }
    return s;
}

constexpr ScanMasks kScanMasks = make_scan_masks();

TOVRIC_SSSE3 inline __m128i mask(int k, int h, int src) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(kScanMasks.m[k][h][src]));
}

// Matrix pairs of the 16-point transform for 16-bit pair multiply-adds:
// rows[p][q]: (M[4q+i][2p], M[4q+i][2p+1]) for i = 0..3 (four frequencies of one input pair);
// cols[v][p]: (M[v][2p], M[v][2p+1]) repeated (one frequency, any lane).
struct Matrix16Pairs {
    // Both tables are read with aligned loads, which their alignment here permits.
    alignas(16) int16_t rows[8][4][8];
    alignas(16) int16_t cols[16][8][8];
};

Matrix16Pairs make_matrix16_pairs() {
    Matrix16Pairs m{};
    for (int p = 0; p < 8; ++p)
        for (int q = 0; q < 4; ++q)
            for (int i = 0; i < 4; ++i) {
                // Entries 2i and 2i + 1 belong to one 32-bit lane, so a multiply-add with the
                // input pair (x[2p], x[2p+1]) yields the share of that pair in frequency 4q + i.
                m.rows[p][q][2 * i] = transform_matrix_16[4 * q + i][2 * p];
                m.rows[p][q][2 * i + 1] = transform_matrix_16[4 * q + i][2 * p + 1];
            }
    for (int v = 0; v < 16; ++v)
        for (int p = 0; p < 8; ++p)
            for (int i = 0; i < 4; ++i) {
                // The same pair fills all four lanes, because in the second pass the lanes are
                // different columns that share one vertical frequency.
                m.cols[v][p][2 * i] = transform_matrix_16[v][2 * p];
                m.cols[v][p][2 * i + 1] = transform_matrix_16[v][2 * p + 1];
            }
    return m;
}

const Matrix16Pairs& matrix16_pairs() {
    // A function-local static is initialised on first use, and by the language's rules only once
    // even when several threads arrive together.
    static const Matrix16Pairs m = make_matrix16_pairs();  // built once, read-only afterwards
    return m;
}

// The address must be a multiple of 16, or the load faults. It is used only for the matrix pairs
// and the local rows array, never for the caller's block.
TOVRIC_SSE2 inline __m128i aload(const int16_t* p) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}

}  // namespace

TOVRIC_SSE2 void fwd_transform_16x16_sse2(int16_t* c) {
    const Matrix16Pairs& m = matrix16_pairs();
    // The first pass goes to a separate array, the second writes back to c. The result lies at
    // c[16 * v + h], vertical frequency by row, unlike the 4x4 and 8x8 transforms, which put the
    // horizontal frequency in the row.
    alignas(16) int16_t rows[256];  // pass 1: rows[16*y + h]
    const __m128i r1 = _mm_set1_epi32(4);
    for (int y = 0; y < 16; ++y) {
        __m128i acc[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                          _mm_setzero_si128()};
        for (int p = 0; p < 8; ++p) {
            int32_t pair;
            // Two neighbouring samples are copied as one 32-bit value and repeated in all lanes;
            // memcpy avoids an alignment or aliasing assumption.
            std::memcpy(&pair, c + 16 * y + 2 * p, 4);
            const __m128i x = _mm_set1_epi32(pair);
            for (int q = 0; q < 4; ++q)
                acc[q] = _mm_add_epi32(acc[q], _mm_madd_epi16(aload(m.rows[p][q]), x));
        }
        // Rounds to nearest with halves going up: 12 becomes (12 + 4) >> 3 = 2, and -12 becomes -8
        // >> 3 = -1. The packs then saturate to 16 bits.
        for (int q = 0; q < 4; ++q) acc[q] = _mm_srai_epi32(_mm_add_epi32(acc[q], r1), 3);
        _mm_store_si128(reinterpret_cast<__m128i*>(rows + 16 * y), _mm_packs_epi32(acc[0], acc[1]));
        _mm_store_si128(reinterpret_cast<__m128i*>(rows + 16 * y + 8),
                        _mm_packs_epi32(acc[2], acc[3]));
    }
    // Pass 2 along y, all 16 horizontal frequencies at once: rows y and y + 1 interleaved.
    __m128i pairs[8][4];
    for (int p = 0; p < 8; ++p) {
        const __m128i a0 = aload(rows + 32 * p), a1 = aload(rows + 32 * p + 8);
        const __m128i b0 = aload(rows + 32 * p + 16), b1 = aload(rows + 32 * p + 24);
        // pairs[p][q] holds rows 2p and 2p + 1 of the horizontal frequencies 4q to 4q + 3. That
        // order lets the packs at the end restore the frequencies without a shuffle.
        pairs[p][0] = _mm_unpacklo_epi16(a0, b0);
        pairs[p][1] = _mm_unpackhi_epi16(a0, b0);
        pairs[p][2] = _mm_unpacklo_epi16(a1, b1);
        pairs[p][3] = _mm_unpackhi_epi16(a1, b1);
    }
    const __m128i r2 = _mm_set1_epi32(512);
    for (int v = 0; v < 16; ++v) {
        // The sums start at the rounding term, half of the divisor 1024, so the shift by 10 needs
        // no further addition.
        __m128i acc[4] = {r2, r2, r2, r2};
        for (int p = 0; p < 8; ++p) {
            const __m128i k = aload(m.cols[v][p]);
            for (int q = 0; q < 4; ++q)
                acc[q] = _mm_add_epi32(acc[q], _mm_madd_epi16(pairs[p][q], k));
        }
        for (int q = 0; q < 4; ++q) acc[q] = _mm_srai_epi32(acc[q], 10);
        store(c + 16 * v, _mm_packs_epi32(acc[0], acc[1]));
        store(c + 16 * v + 8, _mm_packs_epi32(acc[2], acc[3]));
    }
}

TOVRIC_SSSE3 void scan_4x4_ssse3(const int16_t* c, int16_t* out) {
    scan_4x4_kind_ssse3(c, out, 0);
}

TOVRIC_SSE2 void fwd_transform_4x4_sse2(int16_t* c) {
    __m128i r0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c));
    __m128i r1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c + 4));
    __m128i r2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c + 8));
    __m128i r3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c + 12));
    transpose4(r0, r1, r2, r3);  // columns, lanes = rows
    fdct4(r0, r1, r2, r3);       // horizontal frequencies, lanes = rows
    transpose4(r0, r1, r2, r3);  // rows, lanes = horizontal frequency
    fdct4(r0, r1, r2, r3);       // vertical frequencies, lanes = horizontal frequency
    transpose4(r0, r1, r2, r3);  // horizontal frequency h, lanes = vertical frequency
    // After the last transpose the block lies at c[4 * h + v], horizontal frequency by row. Scans
    // and per-coefficient tables applied to it have to use that layout.
    store(c, _mm_unpacklo_epi64(r0, r1));
    store(c + 8, _mm_unpacklo_epi64(r2, r3));
}

TOVRIC_SSE2 void fwd_transform_8x8_sse2(int16_t* c) {
    __m128i r[8];
    for (int i = 0; i < 8; ++i) r[i] = load(c + 8 * i);  // rows, lanes = columns
    // The vertical pass has to come first: fdct8 drops bits in its shifts, so swapping the passes
    // could change low bits. No transpose follows the second pass, which leaves the result at c[8
    // * h + v].
    fdct8(r);                                            // vertical frequency v, lanes = columns
    transpose8(r);                                       // column x, lanes = vertical frequency
    fdct8(r);  // horizontal frequency h, lanes = vertical frequency
    for (int i = 0; i < 8; ++i) store(c + 8 * i, r[i]);
}

TOVRIC_SSE2 int quant_16x16_sse2(int16_t* c, int qp_div6, int scale, int offset) {
    // The shift is kept within 17 to 31, so a negative qp_div6 acts as 0 and one above 14 as 14.
    int shift = qp_div6 + 17;
    if (shift < 17) shift = 17;
    if (shift > 31) shift = 31;
    const __m128i zero = _mm_setzero_si128();
    // The zero upper word cancels the padding word of each unpacked magnitude, so a multiply-add
    // becomes a plain 16 by 16 bit product. It reads words as signed, so scale has to stay below
    // 32768.
    const __m128i vscale = _mm_set1_epi32(scale & 0xFFFF);  // (scale, 0) word pairs
    const __m128i voff = _mm_set1_epi32(offset);
    const __m128i vshift = _mm_cvtsi32_si128(shift);
    __m128i zeros = zero;
    for (int i = 0; i < 256; i += 8) {
        const __m128i v = load(c + i);
        // Absolute value in SSE2 terms: s is -1 for a negative lane, so -5 becomes -6 and,
        // inverted, 5.
        const __m128i s = _mm_srai_epi16(v, 15);
        const __m128i a = _mm_xor_si128(_mm_add_epi16(v, s), s);
        __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(a, zero), vscale);
        __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(a, zero), vscale);
        // With qp_div6 = 0, scale = 10000 and offset = 43690, a coefficient of -100 gives 1043690
        // >> 17 = 7, and the sign makes it -7. Working on the magnitude makes the rounding
        // symmetric around zero.
        lo = _mm_sra_epi32(_mm_add_epi32(lo, voff), vshift);
        hi = _mm_sra_epi32(_mm_add_epi32(hi, voff), vshift);
        const __m128i level = _mm_packs_epi32(lo, hi);
        // sign(c): +1, -1, or 0 for c = 0.
        const __m128i sign = _mm_sub_epi16(_mm_cmplt_epi16(v, zero), _mm_cmpgt_epi16(v, zero));
        const __m128i q = _mm_mullo_epi16(level, sign);
        store(c + i, q);
        // Zeros are counted after quantising, at most 32 per lane, so the result is the number of
        // levels left, not of coefficients that came in.
        zeros = _mm_add_epi16(zeros, _mm_cmpeq_epi16(q, zero));
    }
    const __m128i sums = _mm_madd_epi16(zeros, _mm_set1_epi16(1));
    __m128i t = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0x4E));
    t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0xB1));
    return 256 + _mm_cvtsi128_si32(t);
}

TOVRIC_SSSE3 void scan_4x4_kind_ssse3(const int16_t* c, int16_t* out, int kind) {
    // Both halves are loaded before anything is stored, so out may be c itself; the plain loop
    // would overwrite values it has yet to read.
    const __m128i lo = load(c), hi = load(c + 8);
    if (kind != 0 && kind != 2) {
        store(out, lo);
        store(out + 8, hi);
        return;
    }
    // Kind 2 uses the second mask set, since kind 1 is a plain copy and has none.
    const int k = kind == 0 ? 0 : 1;
    for (int h = 0; h < 2; ++h) {
        const __m128i v =
            _mm_or_si128(_mm_shuffle_epi8(lo, mask(k, h, 0)), _mm_shuffle_epi8(hi, mask(k, h, 1)));
        store(out + 8 * h, v);
    }
}

TOVRIC_SSSE3 int count_nonzero_256_ssse3(const int16_t* c) {
    return count_nonzero(c, 32);
}

TOVRIC_SSSE3 int count_nonzero_64_ssse3(const int16_t* c) {
    return count_nonzero(c, 8);
}

TOVRIC_SSSE3 int any_nonzero_16_ssse3(const int16_t* c) {
    // ORing the halves keeps every set bit, so one compare is enough. The byte mask is 0xFFFF only
    // when all 16 values are zero.
    const __m128i v = _mm_or_si128(load(c), load(c + 8));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_setzero_si128())) != 0xFFFF ? 1 : 0;
}

namespace {

// Eight levels: sign(c) * (((|c| + bias) * mf) >> 16), saturated to 16 bits; c = 0 gives 0.
TOVRIC_SSE41 inline __m128i quant8(const int16_t* c, const uint16_t* mf, const uint16_t* bias) {
    const __m128i v = load(c);
    const __m128i a = _mm_abs_epi16(v);  // -32768 stays 0x8000, read unsigned below
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mf));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bias));
    // The magnitude is widened without sign, mf and bias with sign, so a table entry of 32768 or
    // more would act as negative. For entries below that, the largest product is 65535 * 32767,
    // which still fits a signed 32-bit lane.
    __m128i lo = _mm_add_epi32(_mm_cvtepu16_epi32(a), _mm_cvtepi16_epi32(b));
    __m128i hi = _mm_add_epi32(_mm_cvtepu16_epi32(_mm_srli_si128(a, 8)),
                               _mm_cvtepi16_epi32(_mm_srli_si128(b, 8)));
    // With bias 20 and mf 6554, a coefficient of -100 gives 120 * 6554 = 786480, shifted right by
    // 16 is 12, and the sign step makes it -12. That step also clears a lane whose coefficient was
    // 0 even if the bias alone reached a level.
    lo = _mm_srai_epi32(_mm_mullo_epi32(lo, _mm_cvtepi16_epi32(m)), 16);
    hi = _mm_srai_epi32(_mm_mullo_epi32(hi, _mm_cvtepi16_epi32(_mm_srli_si128(m, 8))), 16);
    return _mm_sign_epi16(_mm_packs_epi32(lo, hi), v);
}

}  // namespace

TOVRIC_SSE41 int quant_8x8_sse41(int16_t* c, const uint16_t* mf, const uint16_t* bias) {
    const __m128i zero = _mm_setzero_si128();
    __m128i zeros = zero;
    for (int i = 0; i < 64; i += 8) {
        // mf and bias are indexed like c, so both need 64 entries in the layout of the transformed
        // block.
        const __m128i q = quant8(c + i, mf + i, bias + i);
        store(c + i, q);
        zeros = _mm_add_epi16(zeros, _mm_cmpeq_epi16(q, zero));
    }
    const __m128i sums = _mm_madd_epi16(zeros, _mm_set1_epi16(1));
    __m128i t = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0x4E));
    t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0xB1));
    return 64 + _mm_cvtsi128_si32(t);
}

TOVRIC_SSE41 int quant_4x4_sse41(int16_t* c, const uint16_t* mf, const uint16_t* bias) {
    const __m128i q0 = quant8(c, mf, bias);
    const __m128i q1 = quant8(c + 8, mf + 8, bias + 8);
    store(c, q0);
    store(c + 8, q1);
    // The result is only a flag, 1 when a level is left, whereas quant_8x8_sse41 and
    // quant_16x16_sse2 return a count.
    return _mm_testz_si128(_mm_or_si128(q0, q1), _mm_or_si128(q0, q1)) ? 0 : 1;
}

void fill_enc_set_a_encoder(TovricEncTable* t, const TovricCpuFeatures& f) {
    // Slots are replaced in tiers: each early return leaves the remaining slots as they were, so
    // the table should already hold usable kernels before this call.
    if (!f.sse2) return;
    t->fwd_transform_4x4 = fwd_transform_4x4_sse2;
    t->fwd_transform_8x8 = fwd_transform_8x8_sse2;
    t->quant_16x16 = quant_16x16_sse2;
    t->fwd_transform_16x16 = fwd_transform_16x16_sse2;
    if (!f.ssse3) return;
    t->scan_4x4 = scan_4x4_ssse3;
    t->scan_4x4_kind = scan_4x4_kind_ssse3;
    t->count_nonzero_256 = count_nonzero_256_ssse3;
    t->count_nonzero_64 = count_nonzero_64_ssse3;
    t->any_nonzero_16 = any_nonzero_16_ssse3;
    fill_enc_set_a_cost(t, f);
}

void fill_enc_set_b_encoder(TovricEncTable* t, const TovricCpuFeatures& f) {
    // This set is all or nothing: the kernels with an sse2 suffix below are also installed only
    // when both SSSE3 and SSE4.1 are present.
    if (!f.ssse3 || !f.sse41) return;
    t->quant_8x8 = quant_8x8_sse41;
    t->quant_4x4 = quant_4x4_sse41;
    t->recon_map_16x16 = recon_map_16x16_sse2;
    t->residual_map_16x16 = residual_map_16x16_sse2;
    t->residual_map_8x8 = residual_map_8x8_sse41;
    t->edge_halve_avg = edge_halve_avg_ssse3;
    fill_enc_set_b_cost(t, f);
}

#else  // not x86: the plain kernels stay

// The empty forms keep the same signatures, so a caller needs no platform test of its own.
void fill_enc_set_a_encoder(TovricEncTable*, const TovricCpuFeatures&) {}
void fill_enc_set_b_encoder(TovricEncTable*, const TovricCpuFeatures&) {}

#endif

}  // namespace tovric
