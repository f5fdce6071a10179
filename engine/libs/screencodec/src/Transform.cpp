/*
 * Turns quantised coefficient blocks back into sample values. A dequantiser first scales a block
 * in place, then the inverse transform of the same size overwrites it, so scaling has to come
 * first. The 4x4 and 8x8 transforms use shift-and-add butterflies, while 16x16 uses matrix
 * products with a computed cosine table. Constexpr functions build the tables, which are then
 * copied into the plain arrays the header declares. Results are narrowed to 16 bits by wrapping,
 * not saturation, and no mutable state is shared between calls.
 */
#include "Transform.h"

#include <array>

namespace tovric {

namespace {

// 16-bit storage of an intermediate value (wraps as the 16-bit lanes of the vector forms do).
inline int16_t s16(int v) {
    // Keeps the low 16 bits, so 40000 becomes -25536. Clamping here instead would change the
    // result of every block that overflows.
    return static_cast<int16_t>(v);
}

// One 4-point pass: x0 and x2 form the even half, x1 and x3 the odd half, and mirrored outputs
// differ only in the sign of the odd half. Inputs 0, 2, 0, 0 give 2, 1, -1, -2. The halvings round
// towards minus infinity, so rearranging the terms can change results.
inline void idct4(int x0, int x1, int x2, int x3, int out[4]) {
    const int e0 = x0 + x2;
    const int e1 = x0 - x2;
    const int e2 = (x1 >> 1) - x3;
    const int e3 = x1 + (x3 >> 1);
    out[0] = e0 + e3;
    out[1] = e1 + e2;
    out[2] = e1 - e2;
    out[3] = e0 - e3;
}

// One 8-point pass. The even inputs yield b0, b2, b4, b6 and the odd inputs b1, b3, b5, b7; out[i]
// and out[7 - i] are the sum and difference of one pair. With only d[1] = 4, a7 is 6, a3 is 4 and
// a5 is -4, which gives 6, 5, 3, 1, -1, -3, -5, -6.
inline void idct8(const int d[8], int out[8]) {
    const int a0 = d[0] + d[4];
    const int a4 = d[0] - d[4];
    const int a2 = (d[2] >> 1) - d[6];
    const int a6 = d[2] + (d[6] >> 1);
    const int b0 = a0 + a6;
    const int b2 = a4 + a2;
    const int b4 = a4 - a2;
    const int b6 = a0 - a6;
    const int a1 = -d[3] + d[5] - d[7] - (d[7] >> 1);
    const int a3 = d[1] + d[7] - d[3] - (d[3] >> 1);
    const int a5 = -d[1] + d[7] + d[5] + (d[5] >> 1);
    const int a7 = d[3] + d[5] + d[1] + (d[1] >> 1);
    const int b1 = a1 + (a7 >> 2);
    const int b7 = a7 - (a1 >> 2);
    const int b3 = a3 + (a5 >> 2);
    const int b5 = (a3 >> 2) - a5;
    out[0] = b0 + b7;
    out[1] = b2 + b5;
    out[2] = b4 + b3;
    out[3] = b6 + b1;
    out[4] = b6 - b1;
    out[5] = b4 - b3;
    out[6] = b2 - b5;
    out[7] = b0 - b7;
}

// Coefficients of the 32-point H.265 basis at angle index m (units of pi/64), m = 0..32.
constexpr int kCos32[33] = {64, 90, 90, 90, 89, 88, 87, 85, 83, 82, 80, 78, 75, 73, 70, 67, 64,
                            61, 57, 54, 50, 46, 43, 38, 36, 31, 25, 22, 18, 13, 9,  4,  0};

// Folds the angle of row k, sample n into the quarter wave that kCos32 holds. For k = 1, n = 15
// the angle index is 62, which is over 32, so the result is -kCos32[2] = -90. Entry 0 of the table
// is the flat row's 64; no row with k from 1 to 15 reaches it.
constexpr int basis16(int k, int n) {
    if (k == 0) return 64;
    int m = (2 * k * (2 * n + 1)) % 128;          // angle in units of pi/64, period 2*pi
    if (m > 64) m = 128 - m;                      // cos(2pi - x) = cos(x)
    return m > 32 ? -kCos32[64 - m] : kCos32[m];  // cos(pi - x) = -cos(x)
}

constexpr std::array<std::array<int16_t, 16>, 16> make_matrix16() {
    std::array<std::array<int16_t, 16>, 16> t{};
    for (int k = 0; k < 16; ++k)
        for (int n = 0; n < 16; ++n) t[k][n] = static_cast<int16_t>(basis16(k, n));
    return t;
}

constexpr auto kMatrix16 = make_matrix16();

int16_t store16(int64_t v) {
    return static_cast<int16_t>(v);
}

}  // namespace

// Written out element by element because a plain array can't be initialised from a std::array. The
// extern declaration in the header gives it external linkage; a namespace-scope const would
// otherwise be local to this unit.
const int16_t transform_matrix_16[16][16] = {
#define ROW(k)                                                                                   \
    {                                                                                            \
        kMatrix16[k][0], kMatrix16[k][1], kMatrix16[k][2], kMatrix16[k][3], kMatrix16[k][4],     \
            kMatrix16[k][5], kMatrix16[k][6], kMatrix16[k][7], kMatrix16[k][8], kMatrix16[k][9], \
            kMatrix16[k][10], kMatrix16[k][11], kMatrix16[k][12], kMatrix16[k][13],              \
            kMatrix16[k][14], kMatrix16[k][15]                                                   \
    }
    ROW(0), ROW(1), ROW(2),  ROW(3),  ROW(4),  ROW(5),  ROW(6),  ROW(7),
    ROW(8), ROW(9), ROW(10), ROW(11), ROW(12), ROW(13), ROW(14), ROW(15),
#undef ROW
};

void inverse_transform_4x4(int16_t* c, int dc_only) {
    // Only the value 1 selects the short form; any other value runs the full transform. A c[0] of
    // 64 gives (64 + 32) >> 6 = 1, and the other 15 entries stay untouched.
    if (dc_only == 1) {
        c[0] = s16((c[0] + 32) >> 6);
        return;
    }
    // Holds the whole first pass, because the second pass overwrites c in a different layout from
    // the one the first reads.
    int16_t t[4][4];  // t[v][x]
    for (int v = 0; v < 4; ++v) {
        int o[4];
        // The step of 4 picks the four horizontal frequencies of row v, so this pass is the
        // horizontal one.
        idct4(c[v], c[v + 4], c[v + 8], c[v + 12], o);
        for (int x = 0; x < 4; ++x) t[v][x] = s16(o[x]);
    }
    for (int x = 0; x < 4; ++x) {
        int o[4];
        idct4(t[0][x], t[1][x], t[2][x], t[3][x], o);
        for (int y = 0; y < 4; ++y) c[4 * y + x] = s16((s16(o[y]) + 32) >> 6);
    }
}

void inverse_transform_8x8(int16_t* c, int dc_only) {
    if (dc_only == 1) {
        c[0] = s16((c[0] + 32) >> 6);
        return;
    }
    // c[0] reaches each output through both passes without a shift or sign change, so adding 32
    // once here equals adding 32 to all 64 outputs before the final >> 6.
    c[0] = s16(c[0] + 32);  // gives every output its rounding term
    int16_t tmp[64];
    for (int v = 0; v < 8; ++v) {
        int d[8], o[8];
        for (int h = 0; h < 8; ++h) d[h] = c[v + 8 * h];
        idct8(d, o);
        // Stored by sample column, so the vertical pass below reads its eight inputs from
        // consecutive entries.
        for (int m = 0; m < 8; ++m) tmp[8 * m + v] = s16(o[m]);
    }
    for (int x = 0; x < 8; ++x) {
        int d[8], o[8];
        for (int v = 0; v < 8; ++v) d[v] = tmp[8 * x + v];
        idct8(d, o);
        for (int y = 0; y < 8; ++y) c[8 * y + x] = s16(s16(o[y]) >> 6);
    }
}

void inverse_transform_16x16(int16_t* c, int dc_only) {
    if (dc_only == 1) {
        // Follows the full path with all other coefficients zero, including both roundings: c[0] =
        // 100 gives 6464 >> 7 = 50, then (3200 + 2048) >> 12 = 1. Merging the two shifts could
        // round differently.
        c[0] = s16(((((64 * c[0] + 64) >> 7) * 64) + 2048) >> 12);
        return;
    }
    int16_t tmp[256];  // tmp[16*y + h]
    for (int h = 0; h < 16; ++h) {
        for (int y = 0; y < 16; ++y) {
            int sum = 0;
            // Vertical pass first, unlike the smaller sizes. The sum fits an int: 16 products of
            // at most 90 * 32768 stay below 2^26.
            for (int v = 0; v < 16; ++v) sum += kMatrix16[v][y] * c[16 * v + h];
            tmp[16 * y + h] = s16((sum + 64) >> 7);
        }
    }
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            int sum = 0;
            for (int h = 0; h < 16; ++h) sum += kMatrix16[h][x] * tmp[16 * y + h];
            c[16 * y + x] = s16((sum + 2048) >> 12);
        }
    }
}

namespace {

// Scales by scale[i] * 2^(qp_div6 - base). Below base this is a rounding right shift: with base 6,
// qp_div6 0, scale 288 and c[i] = 3, (864 + 32) >> 6 = 14. From base upwards it multiplies by a
// power of two, which also holds for negative products. Splitting at base keeps both shift counts
// from going negative.
void dequant_block(int16_t* c, int count, int qp_div6, const int16_t* scale, int dc_only,
                   int base) {
    const int n = dc_only == 1 ? 1 : count;
    for (int i = 0; i < n; ++i) {
        const int64_t p = static_cast<int64_t>(c[i]) * scale[i];
        if (qp_div6 < base)
            c[i] = store16((p + (int64_t{1} << (base - 1 - qp_div6))) >> (base - qp_div6));
        else
            c[i] = store16(p * (int64_t{1} << (qp_div6 - base)));
    }
}

}  // namespace

void dequant_4x4(int16_t* c, int qp_div6, const int16_t* scale, int dc_only) {
    if (qp_div6 < 0) qp_div6 = 0;
    if (qp_div6 > 12) qp_div6 = 12;
    dequant_block(c, 16, qp_div6, scale, dc_only, 4);
}

void dequant_8x8(int16_t* c, int qp_div6, const int16_t* scale, int dc_only) {
    if (qp_div6 < 0) qp_div6 = 0;
    if (qp_div6 > 12) qp_div6 = 12;
    dequant_block(c, 64, qp_div6, scale, dc_only, 6);
}

void dequant_16x16(int16_t* c, int shift, int scale, int dc_only) {
    if (shift < 0) shift = 0;
    if (shift > 12) shift = 12;
    const int n = dc_only == 1 ? 1 : 256;
    for (int i = 0; i < n; ++i) {
        // The 64-bit product is formed before rounding, so the left shift loses no bits: scale 45,
        // c[i] = 3 and shift 0 give (135 + 4) >> 3 = 17.
        const int64_t p = static_cast<int64_t>(scale) * c[i] * (int64_t{1} << shift);
        c[i] = store16((p + 4) >> 3);
    }
}

namespace {

constexpr int kNorm4[6][3] = {{10, 16, 13}, {11, 18, 14}, {13, 20, 16},
                              {14, 23, 18}, {16, 25, 20}, {18, 29, 23}};
constexpr int kNorm8[6][6] = {{20, 18, 32, 19, 25, 24}, {22, 19, 35, 21, 28, 26},
                              {26, 23, 42, 24, 33, 31}, {28, 25, 45, 26, 35, 33},
                              {32, 28, 51, 30, 40, 38}, {36, 32, 58, 34, 46, 43}};

// Column of kNorm4 for position (i, j) of a 4x4 block: 0 both even, 1 both odd, 2 one odd (the
// dequantiser's order a, b, c, which differs from the forward quantiser's).
constexpr int norm_column_4x4(int i, int j) {
    if (i % 2 == 0 && j % 2 == 0) return 0;
    if (i % 2 == 1 && j % 2 == 1) return 1;
    return 2;
}

// Column of kNorm8 for position (i, j) of an 8x8 block.
constexpr int norm_column_8x8(int i, int j) {
    if (i % 4 == 0 && j % 4 == 0) return 0;
    if (i % 2 == 1 && j % 2 == 1) return 1;
    if (i % 4 == 2 && j % 4 == 2) return 2;
    if ((i % 4 == 0 && j % 2 == 1) || (i % 2 == 1 && j % 4 == 0)) return 3;
    if ((i % 4 == 0 && j % 4 == 2) || (i % 4 == 2 && j % 4 == 0)) return 4;
    // What remains is one odd index and the other 2 mod 4, such as (1, 2).
    return 5;
}

constexpr std::array<std::array<int16_t, 16>, 6> make_scale4() {
    std::array<std::array<int16_t, 16>, 6> t{};
    for (int m = 0; m < 6; ++m)
        for (int i = 0; i < 16; ++i)
            t[m][i] = static_cast<int16_t>(16 * kNorm4[m][norm_column_4x4(i / 4, i % 4)]);
    return t;
}

constexpr std::array<std::array<int16_t, 64>, 6> make_scale8() {
    std::array<std::array<int16_t, 64>, 6> t{};
    for (int m = 0; m < 6; ++m)
        for (int i = 0; i < 64; ++i)
            t[m][i] = static_cast<int16_t>(16 * kNorm8[m][norm_column_8x8(i / 8, i % 8)]);
    return t;
}

constexpr auto kScale4 = make_scale4();
constexpr auto kScale8 = make_scale8();

}  // namespace

// Filled from the constexpr tables at compile time (constant initialisation of aggregates).
#define S4(m)                                                                                     \
    {                                                                                             \
        kScale4[m][0], kScale4[m][1], kScale4[m][2], kScale4[m][3], kScale4[m][4], kScale4[m][5], \
            kScale4[m][6], kScale4[m][7], kScale4[m][8], kScale4[m][9], kScale4[m][10],           \
            kScale4[m][11], kScale4[m][12], kScale4[m][13], kScale4[m][14], kScale4[m][15]        \
    }
const int16_t dequant_scale_4x4[6][16] = {S4(0), S4(1), S4(2), S4(3), S4(4), S4(5)};
#undef S4

#define E8(m, i) kScale8[m][i]
#define R8(m, b)                                                                                  \
    E8(m, b), E8(m, b + 1), E8(m, b + 2), E8(m, b + 3), E8(m, b + 4), E8(m, b + 5), E8(m, b + 6), \
        E8(m, b + 7)
#define S8(m) \
    { R8(m, 0), R8(m, 8), R8(m, 16), R8(m, 24), R8(m, 32), R8(m, 40), R8(m, 48), R8(m, 56) }
const int16_t dequant_scale_8x8[6][64] = {S8(0), S8(1), S8(2), S8(3), S8(4), S8(5)};
#undef S8
#undef R8
#undef E8

// Each step grows by about 2^(1/6), so six steps double the scale; the next value would be 80 = 2
// * 40, which the shift supplies.
const int16_t dequant_scale_16x16[6] = {40, 45, 51, 57, 64, 72};

int chroma_qp(int qp) {
    static constexpr int kMap[22] = {29, 30, 31, 32, 32, 33, 34, 34, 35, 35, 36,
                                     36, 37, 37, 37, 38, 38, 38, 39, 39, 39, 39};
    if (qp < 0) qp = 0;
    if (qp > 51) qp = 51;
    // Luma 29 stays 29, 35 maps to 33 and 51 to 39; neighbouring luma values may share a chroma
    // value.
    return qp < 30 ? qp : kMap[qp - 30];
}

}  // namespace tovric
