/*
 * Computes at compile time the multipliers and rounding offsets for all 52 QPs from two small base
 * tables, and quantises coefficient blocks in place. The caller picks a QP row of the exposed
 * tables and passes it to the 4x4 or 8x8 quantiser, which replaces each coefficient by a level and
 * reports whether, or how many, levels are non-zero. The 16x16 quantiser takes one scale and one
 * offset for the whole block instead. The tables are constant, so the functions share no mutable
 * state.
 */
#include "Quant.h"

#include <cstdlib>

namespace tovric {

namespace {

constexpr int kQ4[6][3] = {{13107, 8066, 5243}, {11916, 7490, 4660}, {10082, 6554, 4194},
                           {9362, 5825, 3647},  {8192, 5243, 3355},  {7282, 4559, 2893}};
constexpr int kQ8[6][6] = {
    {13107, 11428, 20972, 12222, 16777, 15481}, {11916, 10826, 19174, 11058, 14980, 14290},
    {10082, 8943, 15978, 9675, 12710, 11985},   {9362, 8228, 14913, 8931, 11984, 11259},
    {8192, 7346, 13159, 7740, 10486, 9777},     {7282, 6428, 11570, 6830, 9118, 8640}};

// Column of kQ4 for position (i, j) of a 4x4 block (row, column; the tables are symmetric in
// them): 0 both even, 1 one odd, 2 both odd (the forward scale's order a, c, b).
constexpr int quant_column_4x4(int i, int j) {
    if (i % 2 == 0 && j % 2 == 0) return 0;
    if (i % 2 == 1 && j % 2 == 1) return 2;
    return 1;
}

// Column of kQ8 for position (i, j) of an 8x8 block.
constexpr int quant_column_8x8(int i, int j) {
    if (i % 4 == 0 && j % 4 == 0) return 0;
    if (i % 2 == 1 && j % 2 == 1) return 1;
    if (i % 4 == 2 && j % 4 == 2) return 2;
    if ((i % 4 == 0 && j % 2 == 1) || (i % 2 == 1 && j % 4 == 0)) return 3;
    if ((i % 4 == 0 && j % 4 == 2) || (i % 4 == 2 && j % 4 == 0)) return 4;
    // What is left pairs an odd index with one that is 2 modulo 4, such as (1, 2).
    return 5;
}

// Stored offsets where they differ from the plain third of a step (QP, class 0, 1, 2).
constexpr int kBias4Rows[5][4] = {
    {0, 1, 1, 2}, {12, 3, 5, 8}, {24, 13, 21, 33}, {36, 52, 85, 131}, {51, 295, 467, 768}};

struct QuantTables {
    uint16_t mf4[52][16];
    uint16_t mf8[52][64];
    uint16_t bias4[52][16];
    uint16_t bias8_intra[52][64];
    uint16_t bias8_inter[52][64];
};

// Divides by 2^s, rounding half up. A shift of 0 (QP 0..5) needs its own case, since 1 << (s - 1)
// would then shift by -1.
constexpr uint16_t rounded_shift(int v, int s) {
    return static_cast<uint16_t>(s == 0 ? v : (v + (1 << (s - 1))) >> s);
}

constexpr QuantTables make_tables() {
    QuantTables t{};
    for (int qp = 0; qp < 52; ++qp) {
        // Multipliers halve every six QPs: m picks the base row and s the halvings. QP 51 gives s
        // = 8 and m = 3, so the first 4x4 multiplier is (2 * 9362 + 128) >> 8 = 73.
        const int s = qp / 6, m = qp % 6;
        for (int i = 0; i < 16; ++i) {
            const int k = quant_column_4x4(i / 4, i % 4);
            const uint16_t mf = rounded_shift(2 * kQ4[m][k], s);
            t.mf4[qp][i] = mf;
            // 65536 / mf is the step in coefficient units, so this is a third of it, truncated. At
            // QP 51 class 0 it gives 299, which the stored row replaces with 295.
            int b = 65536 / (3 * mf);
            for (const auto& row : kBias4Rows)
                if (row[0] == qp) b = row[1 + k];
            // At QP 1 class 0 the third is 65536 / (3 * 23832) = 0, which is raised to 1.
            t.bias4[qp][i] = static_cast<uint16_t>(b < 1 ? 1 : b);
        }
        for (int i = 0; i < 64; ++i) {
            const int k = quant_column_8x8(i / 8, i % 8);
            const uint16_t mf = rounded_shift(kQ8[m][k], s);
            t.mf8[qp][i] = mf;
            const int bi = 65536 / (3 * mf);
            t.bias8_intra[qp][i] = static_cast<uint16_t>(bi < 1 ? 1 : bi);
            t.bias8_inter[qp][i] = static_cast<uint16_t>(65536 / (6 * mf) + 1);
        }
    }
    return t;
}

constexpr QuantTables kTables = make_tables();

static_assert(kTables.mf4[51][0] == 73, "QP 51 DC multiplier");
static_assert(kTables.bias4[51][0] == 295, "QP 51 DC offset");
static_assert(kTables.bias8_intra[24][0] == 26 && kTables.bias8_intra[24][1 * 8 + 0] == 28 &&
                  kTables.bias8_intra[24][2] == 20,
              "8x8 intra offsets at QP 24");
static_assert(kTables.bias8_inter[24][0] == 14 && kTables.bias8_inter[24][1 * 8 + 0] == 15 &&
                  kTables.bias8_inter[24][2] == 11,
              "8x8 inter offsets at QP 24");

// The offset leaves a dead zone of about two thirds of a step. With mf 73 and bias 295, 602 gives
// 897 * 73 = 65481 and level 0, while 603 gives 898 * 73 = 65554 and level 1.
inline int16_t quantise(int c, uint32_t mf, uint32_t bias) {
    if (c == 0) return 0;
    const uint32_t a = static_cast<uint32_t>(c < 0 ? -c : c);
    const int level = static_cast<int>(((a + bias) * mf) >> 16);
    // The sign returns after the shift, so both signs truncate toward zero.
    return static_cast<int16_t>(c < 0 ? -level : level);
}

}  // namespace

// These references bind straight to the constant tables, without a copy.
const uint16_t (&quant_mf_4x4)[52][16] = kTables.mf4;
const uint16_t (&quant_mf_8x8)[52][64] = kTables.mf8;
const uint16_t (&quant_bias_4x4)[52][16] = kTables.bias4;
const uint16_t (&quant_bias_8x8_intra)[52][64] = kTables.bias8_intra;
const uint16_t (&quant_bias_8x8_inter)[52][64] = kTables.bias8_inter;
// A list of its own: the first and last two entries are twice the first column of kQ4, the middle
// three are not.
const int32_t quant_scale_16x16[6] = {26214, 23302, 20560, 18396, 16384, 14564};

int quant_4x4(int16_t* c, const uint16_t* mf, const uint16_t* bias) {
    int any = 0;
    for (int i = 0; i < 16; ++i) {
        c[i] = quantise(c[i], mf[i], bias[i]);
        any |= c[i];
    }
    return any != 0 ? 1 : 0;
}

int quant_8x8(int16_t* c, const uint16_t* mf, const uint16_t* bias) {
    int count = 0;
    for (int i = 0; i < 64; ++i) {
        c[i] = quantise(c[i], mf[i], bias[i]);
        count += c[i] != 0;
    }
    return count;
}

int quant_16x16(int16_t* c, int qp_div6, int scale, int offset) {
    int shift = qp_div6 + 17;
    if (shift < 17) shift = 17;
    if (shift > 31) shift = 31;  // QP / 6 is at most 8; keeps the shift defined
    int count = 0;
    for (int i = 0; i < 256; ++i) {
        const int v = c[i];
        if (v == 0) continue;
        // Negation happens in int, so -32768 becomes 32768 without overflow. With scale 26214 and
        // offset 43776 (QP 0), 3 gives level 0 and 4 gives level 1.
        const uint32_t a = static_cast<uint32_t>(v < 0 ? -v : v);
        const int level = static_cast<int>(
            (a * static_cast<uint32_t>(scale) + static_cast<uint32_t>(offset)) >> shift);
        c[i] = static_cast<int16_t>(v < 0 ? -level : level);
        count += level != 0;
    }
    return count;
}

int any_nonzero_16(const int16_t* c) {
    int v = 0;
    for (int i = 0; i < 16; ++i) v |= c[i];
    return v != 0 ? 1 : 0;
}

int count_nonzero_64(const int16_t* c) {
    int n = 0;
    for (int i = 0; i < 64; ++i) n += c[i] != 0;
    return n;
}

// On a block already quantised by quant_16x16 this gives the count that call returned.
int count_nonzero_256(const int16_t* c) {
    int n = 0;
    for (int i = 0; i < 256; ++i) n += c[i] != 0;
    return n;
}

TovricQpParams make_qp_params(int qp) {
    // Clamping precedes the division, so mod6 is a valid index into quant_scale_16x16; 60 becomes
    // 51, with div6 8 and mod6 3.
    if (qp < 0) qp = 0;
    if (qp > 51) qp = 51;
    return TovricQpParams{qp, qp / 6, qp % 6};
}

}  // namespace tovric
