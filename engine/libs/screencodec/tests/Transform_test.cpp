/*
 * Pins the exact integer output of the inverse transforms and dequantizers on small blocks worked
 * out by hand, and spot-checks the constant tables. Both families write their results over their
 * input, so each case starts from a freshly filled block. The last argument selects a DC-only
 * form, whose answer is read from element 0 alone.
 */
#include "Transform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace tovric {
namespace {

// Every sample of an n x n row-major block, from a row pattern (value per row) or a column pattern.
std::vector<int16_t> rows_of(const std::vector<int>& per_row) {
    const size_t n = per_row.size();
    std::vector<int16_t> out(n * n);
    for (size_t y = 0; y < n; ++y)
        for (size_t x = 0; x < n; ++x) out[y * n + x] = static_cast<int16_t>(per_row[y]);
    return out;
}

std::vector<int16_t> columns_of(const std::vector<int>& per_col) {
    const size_t n = per_col.size();
    std::vector<int16_t> out(n * n);
    for (size_t y = 0; y < n; ++y)
        for (size_t x = 0; x < n; ++x) out[y * n + x] = static_cast<int16_t>(per_col[x]);
    return out;
}

// Coefficients are stored column by column but samples row by row, so index 1 gives a pattern of
// rows and index n a pattern of columns. In the 4x4 case, 64 at index 1 becomes 64, 32, -32, -64
// down the block, and (v + 32) >> 6 turns these into 1, 1, 0, -1.
TEST(InverseTransform, WorkedExamples) {
    struct Case {
        int n;
        int index;
        int16_t value;
        std::vector<int16_t> expect;
    } cases[] = {
        {4, 0, 64, rows_of({1, 1, 1, 1})},
        {4, 1, 64, rows_of({1, 1, 0, -1})},     // vertical frequency 1
        {4, 4, 64, columns_of({1, 1, 0, -1})},  // horizontal frequency 1
        {8, 1, 64, rows_of({2, 1, 1, 0, 0, -1, -1, -1})},
        {8, 8, 64, columns_of({2, 1, 1, 0, 0, -1, -1, -1})},
        {16, 0, 1000, rows_of(std::vector<int>(16, 8))},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> block(c.n * c.n, 0);
        block[c.index] = c.value;
        if (c.n == 4) inverse_transform_4x4(block.data(), 0);
        if (c.n == 8) inverse_transform_8x8(block.data(), 0);
        if (c.n == 16) inverse_transform_16x16(block.data(), 0);
        EXPECT_EQ(block, c.expect) << "n " << c.n << " index " << c.index;
    }
    // The initializer zeroes the other 255 entries. Only element 0 is compared, because in this
    // form one value stands for the whole block.
    int16_t dc[256] = {1000};
    inverse_transform_16x16(dc, 1);
    EXPECT_EQ(dc[0], 8);
}

TEST(InverseTransform, DcOnlyFormMatchesFullTransformOfADcBlock) {
    // 37 is odd, so the 217 values hit every remainder modulo 64 with both signs, which exercises
    // the rounding on either side of each step.
    for (int v = -4000; v <= 4000; v += 37) {
        for (int n : {4, 8, 16}) {
            std::vector<int16_t> full(n * n, 0), dc(n * n, 0);
            full[0] = dc[0] = static_cast<int16_t>(v);
            auto* fn = n == 4   ? inverse_transform_4x4
                       : n == 8 ? inverse_transform_8x8
                                : inverse_transform_16x16;
            fn(full.data(), 0);
            fn(dc.data(), 1);
            for (int i = 0; i < n * n; ++i) ASSERT_EQ(full[i], dc[0]) << n << " " << v;
        }
    }
}

TEST(InverseTransform, Matrix16IsTheH265CoreTransform) {
    const int row1[16] = {90, 87, 80, 70, 57, 43, 25, 9, -9, -25, -43, -57, -70, -80, -87, -90};
    const int row2[8] = {89, 75, 50, 18, -18, -50, -75, -89};
    // Four values describe the whole row: each next group of four repeats them with the sign
    // flipped, so entry 4 is -83.
    const int row4[4] = {83, 36, -36, -83};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(transform_matrix_16[0][i], 64);
        EXPECT_EQ(transform_matrix_16[1][i], row1[i]);
        // Even rows are symmetric, so the second half mirrors the first: entry 8 equals entry 7,
        // -89.
        EXPECT_EQ(transform_matrix_16[2][i], i < 8 ? row2[i] : row2[15 - i]);
        EXPECT_EQ(transform_matrix_16[4][i],
                  row4[i % 4] * ((i / 4) % 2 == 0 ? 1 : -1) * (i % 4 < 2 ? 1 : 1));
        EXPECT_EQ(transform_matrix_16[8][i], (i % 4 == 0 || i % 4 == 3) ? 64 : -64);
    }
    // Near-orthogonal rows of nearly equal norm.
    for (int a = 0; a < 16; ++a) {
        for (int b = 0; b < 16; ++b) {
            int dot = 0;
            for (int i = 0; i < 16; ++i)
                dot += transform_matrix_16[a][i] * transform_matrix_16[b][i];
            // The integer entries only approximate a scaled cosine basis, hence the tolerance: row
            // 1 has a squared norm of 65546 and row 4 of 65480, against 65536 for row 0.
            if (a == b)
                EXPECT_NEAR(dot, 16 * 4096, 200) << a;
            else
                EXPECT_LE(std::abs(dot), 200) << a << "," << b;
        }
    }
}

// q is a power-of-two exponent. For 4x4 the product is shifted by q - 4, for 8x8 by q - 6, and a
// right shift rounds first: 8x8 at q 0 gives (160 + 32) >> 6 = 3, at q 7 -160 << 1 = -320.
TEST(Dequant, WorkedExamples) {
    int16_t scale[64];
    for (auto& s : scale) s = 160;
    int16_t c[64];
    struct Case {
        int size, q, level, expect;
    } cases[] = {
        {4, 0, 1, 10}, {4, 5, 1, 320}, {4, 3, -3, -240},  // (-480 + 1) >> 1
        {8, 0, 1, 3},  {8, 6, 2, 320}, {8, 7, -1, -320},
    };
    for (const Case& k : cases) {
        for (auto& v : c) v = static_cast<int16_t>(k.level);
        if (k.size == 4)
            dequant_4x4(c, k.q, scale, 0);
        else
            dequant_8x8(c, k.q, scale, 0);
        for (int i = 0; i < k.size * k.size; ++i)
            ASSERT_EQ(c[i], k.expect) << k.size << " q " << k.q;
    }
    // dc_only scales c[0] alone.
    for (auto& v : c) v = 1;
    dequant_4x4(c, 0, scale, 1);
    EXPECT_EQ(c[0], 10);
    EXPECT_EQ(c[1], 1);

    int16_t big[256];
    for (auto& v : big) v = 3;
    dequant_16x16(big, 2, 57, 0);  // ((57*3 << 2) + 4) >> 3 = 86
    for (int16_t v : big) ASSERT_EQ(v, 86);
    // Equal inputs show that only the first is scaled. The shift rounds down, so -196 >> 3 is -25,
    // where a division would give -24.
    big[0] = big[1] = -5;
    dequant_16x16(big, 0, 40, 1);  // (-200 + 4) >> 3 = -25
    EXPECT_EQ(big[0], -25);
    EXPECT_EQ(big[1], -5);
}

// The 4x4 and 8x8 entries are the standard's factors times the flat weight 16, such as 10 * 16 =
// 160 and 20 * 16 = 320.
TEST(Dequant, ScaleTablesAreTheFlatH264Ones) {
    EXPECT_EQ(dequant_scale_4x4[0][0], 160);
    EXPECT_EQ(dequant_scale_4x4[0][5], 256);
    EXPECT_EQ(dequant_scale_4x4[0][1], 208);
    EXPECT_EQ(dequant_scale_4x4[5][0], 288);
    EXPECT_EQ(dequant_scale_8x8[0][0], 320);
    EXPECT_EQ(dequant_scale_8x8[0][9], 288);   // (1,1)
    EXPECT_EQ(dequant_scale_8x8[0][18], 512);  // (2,2)
    EXPECT_EQ(dequant_scale_8x8[0][1], 304);   // (0,1)
    EXPECT_EQ(dequant_scale_8x8[0][2], 400);   // (0,2)
    EXPECT_EQ(dequant_scale_8x8[0][3 * 8 + 2], 384);
    EXPECT_EQ(dequant_scale_16x16[5], 72);
    EXPECT_EQ(chroma_qp(29), 29);
    EXPECT_EQ(chroma_qp(30), 29);
    EXPECT_EQ(chroma_qp(51), 39);
    // Inputs above 51 are clamped, so 99 gives the same result as 51.
    EXPECT_EQ(chroma_qp(99), 39);
}

}  // namespace
}  // namespace tovric
