// SSE2 forms of the 8-bit DC / angular predictor and of the 8-bit and 16-bit planar predictors.
//
// Every (mode, size) pair of the angular predictor is its own straight-line code: its row loops
// run over compile-time sizes and tables and are unrolled completely. The planar predictors run
// one pass per row over column terms formed once.
#if defined(__x86_64__) || defined(__i386__)

#include <cstdint>
#include <cstring>

#include "IntraPred.h"
#include "SimdIntra.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse2"))), apply_to = function)
#else
#pragma GCC target("sse2")
#endif

#include <emmintrin.h>

namespace tovric {

namespace {

using V = __m128i;

// ---- loads and stores of exactly N bytes ---------------------------------------------------

template <int N>
inline V load_bytes(const uint8_t* p) {
    // The copy through an int32_t allows any alignment of p. The 4- and 8-byte forms clear the
    // rest of the register, and dc_u8 relies on that when it sums whole 8-byte halves. Any N other
    // than 4 or 8 takes the 16-byte branch.
    if constexpr (N == 4) {
        int32_t v;
        std::memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(v);
    } else if constexpr (N == 8) {
        return _mm_loadl_epi64(reinterpret_cast<const V*>(p));
    } else {
        return _mm_loadu_si128(reinterpret_cast<const V*>(p));
    }
}

// Writes the low N bytes of v and nothing beyond them. Rows lie N bytes apart in the output, so a
// wider store would spill into the next row and, on the last row, past the end of the block.
// Callers may therefore leave anything in the upper lanes.
template <int N>
inline void store_bytes(uint8_t* p, V v) {
    if constexpr (N == 4) {
        const int32_t x = _mm_cvtsi128_si32(v);
        std::memcpy(p, &x, 4);
    } else if constexpr (N == 8) {
        _mm_storel_epi64(reinterpret_cast<V*>(p), v);
    } else {
        _mm_storeu_si128(reinterpret_cast<V*>(p), v);
    }
}

// Gives 2, 3 or 4 for N = 4, 8 or 16. The DC and planar code shift by one more than this, because
// both divide by 2N.
template <int N>
constexpr int log2_of() {
    return N == 4 ? 2 : N == 8 ? 3 : 4;
}

// Reverses the 16 bytes of v.
inline V reverse_bytes(V v) {
    // SSE2 has no general byte shuffle, so the order is reversed in steps: the four dwords, then
    // the two words inside each dword, then the two bytes inside each word.
    v = _mm_shuffle_epi32(v, 0x1B);
    v = _mm_shufflelo_epi16(v, 0xB1);
    v = _mm_shufflehi_epi16(v, 0xB1);
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

// ---- transposes (src and dst row stride N bytes; N x N) ------------------------------------

// 8 x 8 bytes from rows of `ss` bytes to rows of `ds` bytes.
inline void transpose_8x8(const uint8_t* s, int ss, uint8_t* d, int ds) {
    // All eight rows are in registers before the first store. The interleaves below then widen
    // from bytes to words to dwords, doubling the run of samples taken from one column each time:
    // 2, 4, then 8.
    const V r0 = _mm_loadl_epi64(reinterpret_cast<const V*>(s));
    const V r1 = _mm_loadl_epi64(reinterpret_cast<const V*>(s + ss));
    const V r2 = _mm_loadl_epi64(reinterpret_cast<const V*>(s + 2 * ss));
    const V r3 = _mm_loadl_epi64(reinterpret_cast<const V*>(s + 3 * ss));
    const V r4 = _mm_loadl_epi64(reinterpret_cast<const V*>(s + 4 * ss));
    const V r5 = _mm_loadl_epi64(reinterpret_cast<const V*>(s + 5 * ss));
    const V r6 = _mm_loadl_epi64(reinterpret_cast<const V*>(s + 6 * ss));
    const V r7 = _mm_loadl_epi64(reinterpret_cast<const V*>(s + 7 * ss));
    const V a0 = _mm_unpacklo_epi8(r0, r1), a1 = _mm_unpacklo_epi8(r2, r3);
    const V a2 = _mm_unpacklo_epi8(r4, r5), a3 = _mm_unpacklo_epi8(r6, r7);
    const V b0 = _mm_unpacklo_epi16(a0, a1), b1 = _mm_unpackhi_epi16(a0, a1);
    const V b2 = _mm_unpacklo_epi16(a2, a3), b3 = _mm_unpackhi_epi16(a2, a3);
    const V c0 = _mm_unpacklo_epi32(b0, b2), c1 = _mm_unpackhi_epi32(b0, b2);
    const V c2 = _mm_unpacklo_epi32(b1, b3), c3 = _mm_unpackhi_epi32(b1, b3);
    // Each of c0..c3 now holds two finished output rows of 8 bytes. The low half is stored
    // directly and the high half is first moved down, since the store writes only the low 8 bytes.
    _mm_storel_epi64(reinterpret_cast<V*>(d), c0);
    _mm_storel_epi64(reinterpret_cast<V*>(d + ds), _mm_unpackhi_epi64(c0, c0));
    _mm_storel_epi64(reinterpret_cast<V*>(d + 2 * ds), c1);
    _mm_storel_epi64(reinterpret_cast<V*>(d + 3 * ds), _mm_unpackhi_epi64(c1, c1));
    _mm_storel_epi64(reinterpret_cast<V*>(d + 4 * ds), c2);
    _mm_storel_epi64(reinterpret_cast<V*>(d + 5 * ds), _mm_unpackhi_epi64(c2, c2));
    _mm_storel_epi64(reinterpret_cast<V*>(d + 6 * ds), c3);
    _mm_storel_epi64(reinterpret_cast<V*>(d + 7 * ds), _mm_unpackhi_epi64(c3, c3));
}

// Transposes a packed N x N block. For N = 16 the source and destination must not overlap, because
// quadrants are written while others are still to be read.
template <int N>
inline void transpose_block(const uint8_t* s, uint8_t* d) {
    if constexpr (N == 4) {
        const V v = _mm_loadu_si128(reinterpret_cast<const V*>(s));
        // Interleaving the 16 bytes with their own upper half, twice, is a 4 x 4 transpose:
        // positions 0, 1, 2, 3, ... become 0, 8, 1, 9, ... and then 0, 4, 8, 12, 1, 5, 9, 13, ...
        const V t = _mm_unpacklo_epi8(v, _mm_srli_si128(v, 8));
        const V r = _mm_unpacklo_epi8(t, _mm_srli_si128(t, 8));
        _mm_storeu_si128(reinterpret_cast<V*>(d), r);
    } else if constexpr (N == 8) {
        transpose_8x8(s, 8, d, 8);
    } else {
        // Each 8 x 8 quadrant is transposed by itself, and the two off-diagonal quadrants also
        // trade places: top right goes to bottom left and the reverse.
        transpose_8x8(s, 16, d, 16);
        transpose_8x8(s + 8, 16, d + 8 * 16, 16);
        transpose_8x8(s + 8 * 16, 16, d + 8, 16);
        transpose_8x8(s + 8 * 16 + 8, 16, d + 8 * 16 + 8, 16);
    }
}

// ---- DC and the copy modes -------------------------------------------------------------------

template <int N>
void dc_u8(const uint8_t* left, const uint8_t* top, uint8_t* out) {
    // The block is filled with the rounded mean of top[1..N] and left[1..N]; the corner at index 0
    // takes no part. The sum of absolute differences against zero adds up eight bytes per 64-bit
    // half.
    const V zero = _mm_setzero_si128();
    V sums;
    if constexpr (N == 4) {
        // Four top and four left samples share the low half, so one sum covers all eight. The
        // upper half is zero and needs no folding, unlike in the larger sizes.
        const V both = _mm_unpacklo_epi32(load_bytes<4>(top + 1), load_bytes<4>(left + 1));
        sums = _mm_sad_epu8(both, zero);
    } else if constexpr (N == 8) {
        const V both = _mm_unpacklo_epi64(load_bytes<8>(top + 1), load_bytes<8>(left + 1));
        sums = _mm_sad_epu8(both, zero);
        sums = _mm_add_epi32(sums, _mm_srli_si128(sums, 8));
    } else {
        sums = _mm_add_epi32(_mm_sad_epu8(load_bytes<16>(top + 1), zero),
                             _mm_sad_epu8(load_bytes<16>(left + 1), zero));
        sums = _mm_add_epi32(sums, _mm_srli_si128(sums, 8));
    }
    // Adding N before dividing by 2N rounds to nearest. With N = 4, top samples of 10 and left
    // samples of 13, the sum is 40 + 52 = 92, and (92 + 4) >> 3 = 12.
    const int dc = (_mm_cvtsi128_si32(sums) + N) >> (log2_of<N>() + 1);
    const V row = _mm_set1_epi8(static_cast<char>(dc));
#pragma GCC unroll 16
    for (int y = 0; y < N; ++y) store_bytes<N>(out + y * N, row);
}

// Repeats top[1..N] in every row; the left edge is not needed.
template <int N>
void vertical_u8(const uint8_t* top, uint8_t* out) {
    const V row = load_bytes<N>(top + 1);
#pragma GCC unroll 16
    for (int y = 0; y < N; ++y) store_bytes<N>(out + y * N, row);
}

// Fills row y with left[y + 1], skipping the corner at index 0.
template <int N>
void horizontal_u8(const uint8_t* left, uint8_t* out) {
#pragma GCC unroll 16
    for (int y = 0; y < N; ++y)
        store_bytes<N>(out + y * N, _mm_set1_epi8(static_cast<char>(left[y + 1])));
}

// Angle +32: row y is main[y+2 .. y+N+1] (symmetric, so it serves both families).
template <int N>
void diagonal_down_u8(const uint8_t* main, uint8_t* out) {
#pragma GCC unroll 16
    // The last row ends at main[2N], so the reference must hold 2N + 1 samples counting the
    // corner.
    for (int y = 0; y < N; ++y) store_bytes<N>(out + y * N, load_bytes<N>(main + y + 2));
}

// Angle -32: out[y][x] = top[x-y] for x >= y, left[y-x] otherwise.
template <int N>
void diagonal_up_u8(const uint8_t* left, const uint8_t* top, uint8_t* out) {
    // line[16 + k] = top[k] for k = 0..N-1, line[16 - k] = left[k] for k = 1..N-1.
    alignas(16) uint8_t line[32];
    // Sixteen samples are loaded from each edge whatever N is, so left must be readable through
    // index 16 and top through index 15 even for a 4 x 4 block. The reversal puts left[1] at
    // line[15], directly before the corner top[0]. Each row then starts one sample earlier: for N
    // = 4, row 1 reads left[1], top[0], top[1], top[2].
    _mm_store_si128(reinterpret_cast<V*>(line), reverse_bytes(load_bytes<16>(left + 1)));
    _mm_store_si128(reinterpret_cast<V*>(line + 16), load_bytes<16>(top));
#pragma GCC unroll 16
    for (int y = 0; y < N; ++y) store_bytes<N>(out + y * N, load_bytes<N>(line + 16 - y));
}

// ---- weighted pairs (angles +13 and -13) ---------------------------------------------------

struct RowStep {
    int i;  // whole-sample offset of the row
    int f;  // fraction in 1/32 sample
};

// Table of row displacements for one angle, formed at compile time. It has 16 rows for the largest
// block; smaller blocks use the first N.
template <int Angle>
struct Steps {
    RowStep row[16];
    constexpr Steps() : row() {
        for (int r = 0; r < 16; ++r) {
            const int p = Angle * (r + 1);
            // The shift rounds down and the mask keeps the fraction non-negative, so i x 32 + f
            // equals p for negative angles too. For Angle = -13 and r = 0, p = -13 gives i = -1
            // and f = 19, as -32 + 19 = -13.
            row[r].i = p >> 5;
            row[r].f = p & 31;
        }
    }
};

// One row: (a x (32 - f) + b x f + 16) >> 5 for the N bytes at a and b.
template <int N>
inline V weighted_row_u8(const uint8_t* a, const uint8_t* b, int f) {
    // 16-bit lanes are wide enough because the two weights add up to 32: the largest sum is 255 x
    // 32 + 16 = 8176. For N below 16 all samples sit in the low half, so the high half is not
    // computed and the packed result simply repeats.
    const V zero = _mm_setzero_si128();
    const V w0 = _mm_set1_epi16(static_cast<short>(32 - f));
    const V w1 = _mm_set1_epi16(static_cast<short>(f));
    const V rnd = _mm_set1_epi16(16);
    const V va = load_bytes<N>(a), vb = load_bytes<N>(b);
    V lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), w0),
                         _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), w1));
    lo = _mm_srli_epi16(_mm_add_epi16(lo, rnd), 5);
    if constexpr (N == 16) {
        V hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), w0),
                             _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), w1));
        hi = _mm_srli_epi16(_mm_add_epi16(hi, rnd), 5);
        return _mm_packus_epi16(lo, hi);
    } else {
        return _mm_packus_epi16(lo, lo);
    }
}

// Angle +13 with `main` as the main reference, vertical layout.
template <int N>
void angle_pos13_u8(const uint8_t* main, uint8_t* out) {
    constexpr Steps<13> s;
#pragma GCC unroll 16
    for (int r = 0; r < N; ++r) {
        // Column x blends main[i + 1 + x] with its right neighbour. Row 2 has p = 39, so i = 1 and
        // f = 7: its first sample is (25 x main[2] + 7 x main[3] + 16) >> 5, which for 100 and 132
        // is 3440 >> 5 = 107. At N = 16 the last row has i = 6 and reads up to main[23].
        const uint8_t* p = main + s.row[r].i + 1;
        store_bytes<N>(out + r * N, weighted_row_u8<N>(p, p + 1, s.row[r].f));
    }
}

// Angle -13 with `main` as the main reference and `side` projected in front of it.
template <int N>
void angle_neg13_u8(const uint8_t* main, const uint8_t* side, uint8_t* out) {
    constexpr Steps<-13> s;
    // line[32 + k] = ref[k] for k = -(side samples reaching the output) .. N.
    alignas(16) uint8_t line[64];
    // The second store overlaps the first by 15 bytes and is there to add main[16], which the
    // first row of a 16 x 16 block reads as its last right neighbour. Both loads are 16 bytes for
    // every N, so main must be readable through index 16.
    _mm_store_si128(reinterpret_cast<V*>(line + 32), load_bytes<16>(main));
    _mm_storeu_si128(reinterpret_cast<V*>(line + 33), load_bytes<16>(main + 1));
    // Position -k takes the side sample nearest to k x 32 / 13: 2.46 gives side[2], 4.92 gives
    // side[5], 7.38 gives side[7], and so on. How many are needed depends on the lowest row: its
    // offset i is -2, -4 or -7 for N = 4, 8 or 16, and reading starts at i + 1, hence 1, 3 or 6
    // entries.
    line[31] = side[2];
    if constexpr (N >= 8) {
        line[30] = side[5];
        line[29] = side[7];
    }
    if constexpr (N >= 16) {
        line[28] = side[10];
        line[27] = side[12];
        line[26] = side[15];
    }
#pragma GCC unroll 16
    for (int r = 0; r < N; ++r) {
        // Row 0 has i = -1 and so starts at the corner, line[32]. For N = 4, row 3 has i = -2 and
        // f = 12, and its first sample is (20 x side[2] + 12 x main[0] + 16) >> 5.
        const uint8_t* p = line + 32 + s.row[r].i + 1;
        store_bytes<N>(out + r * N, weighted_row_u8<N>(p, p + 1, s.row[r].f));
    }
}

// Selects the predictor for one block size. A mode without a case of its own produces the DC
// block, so out is filled for every value of mode.
template <int N>
void angular_u8(const uint8_t* left, const uint8_t* top, uint8_t* out, int mode) {
    // Scratch block for the horizontal ±13 modes, sized for 16 x 16. They are predicted as
    // vertical modes with left and top in swapped roles, then transposed into out.
    alignas(16) uint8_t twin[256];
    switch (mode) {
        case kKernelDc:
            dc_u8<N>(left, top, out);
            return;
        case kKernelVertical:
            vertical_u8<N>(top, out);
            return;
        case kKernelHorizontal:
            horizontal_u8<N>(left, out);
            return;
        case kKernelVerticalMinus32:
            diagonal_up_u8<N>(left, top, out);
            return;
        case kKernelVerticalPlus32:
            diagonal_down_u8<N>(top, out);
            return;
        case kKernelHorizontalPlus32:
            diagonal_down_u8<N>(left, out);
            return;
        case kKernelVerticalMinus13:
            angle_neg13_u8<N>(top, left, out);
            return;
        case kKernelVerticalPlus13:
            angle_pos13_u8<N>(top, out);
            return;
        case kKernelHorizontalMinus13:
            angle_neg13_u8<N>(left, top, twin);
            transpose_block<N>(twin, out);
            return;
        case kKernelHorizontalPlus13:
            angle_pos13_u8<N>(left, twin);
            transpose_block<N>(twin, out);
            return;
        default:
            dc_u8<N>(left, top, out);
            return;
    }
}

// ---- planar ----------------------------------------------------------------------------------

// 8-bit planar in 16-bit lanes; eight columns of one row per vector.
template <int N>
void planar_u8(const uint8_t* left, const uint8_t* top, uint8_t* out) {
    // Each sample is ((N-1-x) x left[y+1] + (N-1-y) x top[x+1] + (x+1) x top[N] + (y+1) x left[N]
    // + N) >> kShift. The four weights add up to 2N, which the shift divides out. For N = 4 at x =
    // y = 0, with left[1] = 100, top[1] = 60, top[4] = 80 and left[4] = 20, that is (300 + 180 +
    // 80 + 20 + 4) >> 3 = 73.
    constexpr int kShift = log2_of<N>() + 1;
    constexpr int kHalves = N == 16 ? 2 : 1;
    const V zero = _mm_setzero_si128();
    const V t = load_bytes<N>(top + 1);
    V top_row[kHalves], col_weight[kHalves], col_term[kHalves];
    top_row[0] = _mm_unpacklo_epi8(t, zero);
    if constexpr (N == 16) top_row[1] = _mm_unpackhi_epi8(t, zero);
    const V tr = _mm_set1_epi16(top[N]);
    for (int h = 0; h < kHalves; ++h) {
        // With N = 4 the upper four lanes get negative weights and hold no real columns;
        // store_bytes<4> later drops them.
        const int x0 = 8 * h;
        // (N - 1 - x) and (x + 1) x top[N] + N.
        col_weight[h] =
            _mm_setr_epi16(static_cast<short>(N - 1 - x0), static_cast<short>(N - 2 - x0),
                           static_cast<short>(N - 3 - x0), static_cast<short>(N - 4 - x0),
                           static_cast<short>(N - 5 - x0), static_cast<short>(N - 6 - x0),
                           static_cast<short>(N - 7 - x0), static_cast<short>(N - 8 - x0));
        const V inc = _mm_setr_epi16(static_cast<short>(x0 + 1), static_cast<short>(x0 + 2),
                                     static_cast<short>(x0 + 3), static_cast<short>(x0 + 4),
                                     static_cast<short>(x0 + 5), static_cast<short>(x0 + 6),
                                     static_cast<short>(x0 + 7), static_cast<short>(x0 + 8));
        col_term[h] = _mm_add_epi16(_mm_mullo_epi16(inc, tr), _mm_set1_epi16(N));
    }
    const int bl = left[N];
    for (int y = 0; y < N; ++y) {
        const V l = _mm_set1_epi16(left[y + 1]);
        const V wy = _mm_set1_epi16(static_cast<short>(N - 1 - y));
        const V row_term = _mm_set1_epi16(static_cast<short>((y + 1) * bl));
        V v[kHalves];
        for (int h = 0; h < kHalves; ++h) {
            // The sum stays within a signed 16-bit lane: at N = 16 it is at most 32 x 255 + 16 =
            // 8176.
            V s = _mm_add_epi16(_mm_mullo_epi16(col_weight[h], l), _mm_mullo_epi16(wy, top_row[h]));
            s = _mm_add_epi16(s, _mm_add_epi16(row_term, col_term[h]));
            v[h] = _mm_srai_epi16(s, kShift);
        }
        if constexpr (N == 16)
            store_bytes<N>(out + y * N, _mm_packus_epi16(v[0], v[1]));
        else
            store_bytes<N>(out + y * N, _mm_packus_epi16(v[0], v[0]));
    }
}

// 16-bit planar in 32-bit lanes; four columns of one row per vector.
template <int N>
void planar_s16(const uint16_t* left, const uint16_t* top, uint16_t* out) {
    // Same formula as planar_u8. Samples must lie in 0..32767, because the multiply-add and the
    // final pack both work on signed 16-bit values.
    constexpr int kShift = log2_of<N>() + 1;
    constexpr int kQuads = N / 4;
    const V zero = _mm_setzero_si128();
    // top[1..N] and (N - 1 - x) zero-extended to 32-bit lanes; (x + 1) x top[N] + N.
    alignas(16) V top_row[kQuads], col_weight[kQuads], col_term[kQuads];
    const int tr = top[N];
    for (int q = 0; q < kQuads; ++q) {
        V t4 = _mm_loadl_epi64(reinterpret_cast<const V*>(top + 1 + 4 * q));
        top_row[q] = _mm_unpacklo_epi16(t4, zero);
        const int x0 = 4 * q;
        col_weight[q] = _mm_setr_epi32(N - 1 - x0, N - 2 - x0, N - 3 - x0, N - 4 - x0);
        col_term[q] = _mm_setr_epi32((x0 + 1) * tr + N, (x0 + 2) * tr + N, (x0 + 3) * tr + N,
                                     (x0 + 4) * tr + N);
    }
    const int bl = left[N];
    for (int y = 0; y < N; ++y) {
        // Widening to 32 bits leaves the upper half of each lane zero, so the multiply-add yields
        // a single product per lane.
        const V l = _mm_set1_epi32(left[y + 1]);
        const V wy = _mm_set1_epi32(N - 1 - y);
        const V row_term = _mm_set1_epi32((y + 1) * bl);
        V v[kQuads];
        for (int q = 0; q < kQuads; ++q) {
            // Multiply-adds of a 16-bit value with a 16-bit weight whose partner lane is zero.
            V s = _mm_add_epi32(_mm_madd_epi16(col_weight[q], l), _mm_madd_epi16(wy, top_row[q]));
            s = _mm_add_epi32(s, _mm_add_epi32(row_term, col_term[q]));
            v[q] = _mm_srai_epi32(s, kShift);
        }
        uint16_t* o = out + y * N;
        if constexpr (N == 4) {
            // There is only one quad at this size, so it is packed with itself and the low four
            // samples are stored. The branch below consumes quads in pairs.
            _mm_storel_epi64(reinterpret_cast<V*>(o), _mm_packs_epi32(v[0], v[0]));
        } else {
            for (int q = 0; q < kQuads; q += 2)
                _mm_storeu_si128(reinterpret_cast<V*>(o + 4 * q), _mm_packs_epi32(v[q], v[q + 1]));
        }
    }
}

}  // namespace

void intra_pred_angular_u8_sse2(const uint8_t* left, const uint8_t* top, uint8_t* out, int n,
                                int mode) {
    // Turns the run-time size into a compile-time one. A size below 16 other than 4 or 8 matches
    // no branch and leaves out untouched.
    if (n == 4)
        angular_u8<4>(left, top, out, mode);
    else if (n == 8)
        angular_u8<8>(left, top, out, mode);
    else if (n >= 16)  // larger sizes are handled as 16; a smaller one would overrun `out`
        angular_u8<16>(left, top, out, mode);
}

void intra_pred_planar_u8_sse2(const uint8_t* left, const uint8_t* top, uint8_t* out, int n) {
    if (n == 4)
        planar_u8<4>(left, top, out);
    else if (n == 8)
        planar_u8<8>(left, top, out);
    else if (n == 16)
        planar_u8<16>(left, top, out);
    else
        intra_pred_planar(left, top, out, n);  // the other sizes the plain form accepts
}

// Handles 4, 8 and 16 only. Unlike the 8-bit planar entry it has no plain form to fall back on, so
// any other n returns without writing out.
void intra_pred_planar_s16_sse2(const uint16_t* left, const uint16_t* top, uint16_t* out, int n) {
    if (n == 4)
        planar_s16<4>(left, top, out);
    else if (n == 8)
        planar_s16<8>(left, top, out);
    else if (n == 16)
        planar_s16<16>(left, top, out);
}

}  // namespace tovric

#if defined(__clang__)
#pragma clang attribute pop
#endif

#endif  // x86
