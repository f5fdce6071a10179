// SSSE3 form of the 16-bit DC / angular predictor, for samples 0..32767.
//
// It predicts every kernel mode 0..17 exactly as the plain form does (values outside 1..17 give
// the DC block). Sums are taken in 32-bit lanes; each (mode, size) pair is straight-line code
// (the row loops run over compile-time sizes and are unrolled completely).
#if defined(__x86_64__) || defined(__i386__)

#include <cstdint>

#include "IntraPred.h"
#include "SimdIntra.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3"))), apply_to = function)
#else
#pragma GCC target("ssse3")
#endif

#include <tmmintrin.h>

namespace tovric {

namespace {

using V = __m128i;

inline V load4(const uint16_t* p) {
    return _mm_loadl_epi64(reinterpret_cast<const V*>(p));
}
inline V load8(const uint16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const V*>(p));
}
inline void store4(uint16_t* p, V v) {
    _mm_storel_epi64(reinterpret_cast<V*>(p), v);
}
inline void store8(uint16_t* p, V v) {
    _mm_storeu_si128(reinterpret_cast<V*>(p), v);
}

// Copies N samples from src to dst.
template <int N>
inline void copy_row(uint16_t* dst, const uint16_t* src) {
    if constexpr (N == 4) {
        store4(dst, load4(src));
    } else {
        store8(dst, load8(src));
        if constexpr (N == 16) store8(dst + 8, load8(src + 8));
    }
}

template <int N>
inline void fill_row(uint16_t* dst, V v) {
    if constexpr (N == 4) {
        store4(dst, v);
    } else {
        store8(dst, v);
        if constexpr (N == 16) store8(dst + 8, v);
    }
}

template <int N>
constexpr int log2_of() {
    return N == 4 ? 2 : N == 8 ? 3 : 4;
}

// Reverses the eight 16-bit lanes of v.
inline V reverse_words(V v) {
    v = _mm_shuffle_epi32(v, 0x1B);
    v = _mm_shufflelo_epi16(v, 0xB1);
    return _mm_shufflehi_epi16(v, 0xB1);
}

// ---- transposes --------------------------------------------------------------------------

// 8 x 8 samples from rows of `ss` samples to rows of `ds` samples.
inline void transpose_8x8(const uint16_t* s, int ss, uint16_t* d, int ds) {
    V r[8];
    for (int k = 0; k < 8; ++k) r[k] = load8(s + k * ss);
    const V a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const V a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const V a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const V a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const V b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const V b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const V b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const V b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    store8(d, _mm_unpacklo_epi64(b0, b4));
    store8(d + ds, _mm_unpackhi_epi64(b0, b4));
    store8(d + 2 * ds, _mm_unpacklo_epi64(b1, b5));
    store8(d + 3 * ds, _mm_unpackhi_epi64(b1, b5));
    store8(d + 4 * ds, _mm_unpacklo_epi64(b2, b6));
    store8(d + 5 * ds, _mm_unpackhi_epi64(b2, b6));
    store8(d + 6 * ds, _mm_unpacklo_epi64(b3, b7));
    store8(d + 7 * ds, _mm_unpackhi_epi64(b3, b7));
}

template <int N>
inline void transpose_block(const uint16_t* s, uint16_t* d) {
    if constexpr (N == 4) {
        const V a0 = _mm_unpacklo_epi16(load4(s), load4(s + 4));
        const V a1 = _mm_unpacklo_epi16(load4(s + 8), load4(s + 12));
        store8(d, _mm_unpacklo_epi32(a0, a1));
        store8(d + 8, _mm_unpackhi_epi32(a0, a1));
    } else if constexpr (N == 8) {
        transpose_8x8(s, 8, d, 8);
    } else {
        transpose_8x8(s, 16, d, 16);
        transpose_8x8(s + 8, 16, d + 8 * 16, 16);
        transpose_8x8(s + 8 * 16, 16, d + 8, 16);
        transpose_8x8(s + 8 * 16 + 8, 16, d + 8 * 16 + 8, 16);
    }
}

// ---- DC and the copy modes -----------------------------------------------------------------

template <int N>
void dc_s16(const uint16_t* left, const uint16_t* top, uint16_t* out) {
    const V zero = _mm_setzero_si128();
    // The 2N samples widened (unsigned) to 32-bit lanes and summed.
    V s;
    if constexpr (N == 4) {
        const V v = _mm_unpacklo_epi64(load4(top + 1), load4(left + 1));
        s = _mm_add_epi32(_mm_unpacklo_epi16(v, zero), _mm_unpackhi_epi16(v, zero));
        s = _mm_hadd_epi32(s, s);
        s = _mm_hadd_epi32(s, s);
    } else {
        s = zero;
        for (int k = 0; k < N; k += 8) {
            const V t = load8(top + 1 + k), l = load8(left + 1 + k);
            s = _mm_add_epi32(
                s, _mm_add_epi32(_mm_unpacklo_epi16(t, zero), _mm_unpackhi_epi16(t, zero)));
            s = _mm_add_epi32(
                s, _mm_add_epi32(_mm_unpacklo_epi16(l, zero), _mm_unpackhi_epi16(l, zero)));
        }
        s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
        s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    }
    s = _mm_srli_epi32(_mm_add_epi32(s, _mm_set1_epi32(N)), log2_of<N>() + 1);
    const V row = _mm_shuffle_epi32(_mm_shufflelo_epi16(s, 0), 0);
#pragma GCC unroll 16
    for (int y = 0; y < N; ++y) fill_row<N>(out + y * N, row);
}

template <int N>
void vertical_s16(const uint16_t* top, uint16_t* out) {
#pragma GCC unroll 16
    for (int y = 0; y < N; ++y) copy_row<N>(out + y * N, top + 1);
}

template <int N>
void horizontal_s16(const uint16_t* left, uint16_t* out) {
#pragma GCC unroll 16
    for (int y = 0; y < N; ++y)
        fill_row<N>(out + y * N, _mm_set1_epi16(static_cast<short>(left[y + 1])));
}

// Angle +32: row y is main[y+2 .. y+N+1] (symmetric, so it serves both families).
template <int N>
void diagonal_down_s16(const uint16_t* main, uint16_t* out) {
#pragma GCC unroll 16
    for (int y = 0; y < N; ++y) copy_row<N>(out + y * N, main + y + 2);
}

// Angle -32: out[y][x] = top[x-y] for x >= y, left[y-x] otherwise.
template <int N>
void diagonal_up_s16(const uint16_t* left, const uint16_t* top, uint16_t* out) {
    // line[16 + k] = top[k] for k = 0..N-1, line[16 - k] = left[k] for k = 1..N-1.
    alignas(16) uint16_t line[32];
    store8(line + 8, reverse_words(load8(left + 1)));
    if constexpr (N == 16) store8(line, reverse_words(load8(left + 9)));
    copy_row<N>(line + 16, top);
#pragma GCC unroll 16
    for (int y = 0; y < N; ++y) copy_row<N>(out + y * N, line + 16 - y);
}

// ---- weighted pairs (the angles between the main directions) -------------------------------

struct RowStep {
    int i;  // whole-sample offset of the row
    int f;  // fraction in 1/32 sample
};

template <int Angle>
struct Steps {
    RowStep row[16];
    constexpr Steps() : row() {
        for (int r = 0; r < 16; ++r) {
            const int p = Angle * (r + 1);
            row[r].i = p >> 5;
            row[r].f = p & 31;
        }
    }
};

// Side samples projected in front of the main reference for a negative angle: entry k (1..16)
// is the side index that lands at main position -k.
template <int Angle>
struct Projection {
    int side[17];
    constexpr Projection() : side() {
        const int a = Angle < 0 ? -Angle : Angle;
        const int inv = a == 5 ? 1638 : a == 13 ? 630 : a == 21 ? 390 : 256;
        for (int k = 1; k <= 16; ++k) side[k] = (k * inv + 128) >> 8;
    }
};

// (a[x] x (32 - f) + a[x+1] x f + 16) >> 5 for x = 0..N-1, written to dst.
template <int N>
inline void weighted_row(uint16_t* dst, const uint16_t* a, int f) {
    const V w = _mm_set1_epi32(
        static_cast<int>((static_cast<uint32_t>(f) << 16) | static_cast<uint32_t>(32 - f)));
    const V rnd = _mm_set1_epi32(16);
    if constexpr (N == 4) {
        const V pairs = _mm_unpacklo_epi16(load4(a), load4(a + 1));
        const V s = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, w), rnd), 5);
        store4(dst, _mm_packs_epi32(s, s));
    } else {
#pragma GCC unroll 2
        for (int k = 0; k < N; k += 8) {
            const V va = load8(a + k), vb = load8(a + k + 1);
            const V lo = _mm_srli_epi32(
                _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(va, vb), w), rnd), 5);
            const V hi = _mm_srli_epi32(
                _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(va, vb), w), rnd), 5);
            store8(dst + k, _mm_packs_epi32(lo, hi));
        }
    }
}

// Row r of an angular block: whole-sample rows are copies, the others weighted pairs.
template <int N>
inline void angular_row(uint16_t* dst, const uint16_t* a, int f) {
    if (f == 0)
        copy_row<N>(dst, a);
    else
        weighted_row<N>(dst, a, f);
}

// A positive angle with `main` as the main reference, vertical layout. The rows reach at most
// main[2N].
template <int N, int Angle>
void angle_pos_s16(const uint16_t* main, uint16_t* out) {
    static_assert(Angle > 0 && Angle < 32);
    constexpr Steps<Angle> s;
#pragma GCC unroll 16
    for (int r = 0; r < N; ++r) angular_row<N>(out + r * N, main + s.row[r].i + 1, s.row[r].f);
}

// A negative angle with `main` as the main reference and `side` projected in front of it.
template <int N, int Angle>
void angle_neg_s16(const uint16_t* main, const uint16_t* side, uint16_t* out) {
    static_assert(Angle < 0 && Angle > -32);
    constexpr Steps<Angle> s;
    constexpr Projection<Angle> p;
    constexpr int kCount = -((N * Angle) >> 5);
    // line[32 + k] = ref[k] for k = -kCount .. N.
    alignas(16) uint16_t line[64];
    line[32] = main[0];
    copy_row<N>(line + 33, main + 1);
#pragma GCC unroll 16
    for (int k = 1; k <= kCount; ++k) line[32 - k] = side[p.side[k]];
#pragma GCC unroll 16
    for (int r = 0; r < N; ++r) angular_row<N>(out + r * N, line + 32 + s.row[r].i + 1, s.row[r].f);
}

// One angle of either family: vertical layout straight into out, horizontal layout through a
// transpose (main and side swap roles).
template <int N, int Angle>
void angle_s16(const uint16_t* main, const uint16_t* side, uint16_t* out, bool horizontal) {
    if (!horizontal) {
        if constexpr (Angle < 0)
            angle_neg_s16<N, Angle>(main, side, out);
        else
            angle_pos_s16<N, Angle>(main, out);
        return;
    }
    alignas(16) uint16_t twin[256];
    if constexpr (Angle < 0)
        angle_neg_s16<N, Angle>(main, side, twin);
    else
        angle_pos_s16<N, Angle>(main, twin);
    transpose_block<N>(twin, out);
}

template <int N>
void angular_s16(const uint16_t* left, const uint16_t* top, uint16_t* out, int mode) {
    switch (mode) {
        case kKernelVerticalMinus32:
            diagonal_up_s16<N>(left, top, out);
            return;
        case 2:
            angle_s16<N, -21>(top, left, out, false);
            return;
        case kKernelVerticalMinus13:
            angle_s16<N, -13>(top, left, out, false);
            return;
        case 4:
            angle_s16<N, -5>(top, left, out, false);
            return;
        case kKernelVertical:
            vertical_s16<N>(top, out);
            return;
        case 6:
            angle_s16<N, 5>(top, left, out, false);
            return;
        case kKernelVerticalPlus13:
            angle_s16<N, 13>(top, left, out, false);
            return;
        case 8:
            angle_s16<N, 21>(top, left, out, false);
            return;
        case kKernelVerticalPlus32:
            diagonal_down_s16<N>(top, out);
            return;
        case 10:
            angle_s16<N, -21>(left, top, out, true);
            return;
        case kKernelHorizontalMinus13:
            angle_s16<N, -13>(left, top, out, true);
            return;
        case 12:
            angle_s16<N, -5>(left, top, out, true);
            return;
        case kKernelHorizontal:
            horizontal_s16<N>(left, out);
            return;
        case 14:
            angle_s16<N, 5>(left, top, out, true);
            return;
        case kKernelHorizontalPlus13:
            angle_s16<N, 13>(left, top, out, true);
            return;
        case 16:
            angle_s16<N, 21>(left, top, out, true);
            return;
        case kKernelHorizontalPlus32:
            diagonal_down_s16<N>(left, out);
            return;
        default:
            dc_s16<N>(left, top, out);  // 0 and values outside 1..17
            return;
    }
}

}  // namespace

void intra_pred_angular_s16_ssse3(const uint16_t* left, const uint16_t* top, uint16_t* out, int n,
                                  int mode) {
    if (n == 4)
        angular_s16<4>(left, top, out, mode);
    else if (n == 8)
        angular_s16<8>(left, top, out, mode);
    else if (n == 16)
        angular_s16<16>(left, top, out, mode);
}

}  // namespace tovric

#if defined(__clang__)
#pragma clang attribute pop
#endif

#endif  // x86
