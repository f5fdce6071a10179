#include "ForwardTransform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "Quant.h"
#include "Transform.h"

namespace tovric {
namespace {

constexpr int kC4[4][4] = {{1, 1, 1, 1}, {2, 1, -1, -2}, {1, -1, -1, 1}, {1, -2, 2, -1}};

TEST(ForwardTransform, FourByFourSingleValueSelectsTheGroupOfItsColumn) {
    int16_t c[16] = {};
    c[1] = 1;  // row 0, column 1
    fwd_transform_4x4(c);
    const int col[4] = {1, 1, -1, -2};
    const int row[4] = {1, 2, 1, 1};
    for (int h = 0; h < 4; ++h)
        for (int v = 0; v < 4; ++v) EXPECT_EQ(c[4 * h + v], col[h] * row[v]) << h << "," << v;
}

TEST(ForwardTransform, WorkedExamples) {
    int16_t rows[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    fwd_transform_4x4(rows);
    const std::vector<int16_t> expect = {136, -112, 0, -16, -28, 0, 0, 0, 0, 0, 0, 0, -4, 0, 0, 0};
    EXPECT_EQ(std::vector<int16_t>(rows, rows + 16), expect);
    int16_t one[64] = {};
    one[1] = 1;  // row 0, column 1: horizontal frequencies of the first column group
    fwd_transform_8x8(one);
    const std::vector<int16_t> first = {1, 1, 1, 1, 1, 1, 0, 0};
    EXPECT_EQ(std::vector<int16_t>(one, one + 8), first);
}

TEST(ForwardTransform, FourByFourIsTheExactCoreTransform) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> d(-255, 255);
    for (int iter = 0; iter < 200; ++iter) {
        int16_t x[16];
        for (auto& v : x) v = static_cast<int16_t>(d(rng));
        int16_t c[16];
        std::copy(x, x + 16, c);
        fwd_transform_4x4(c);
        for (int v = 0; v < 4; ++v) {
            for (int h = 0; h < 4; ++h) {
                int sum = 0;
                for (int r = 0; r < 4; ++r)
                    for (int k = 0; k < 4; ++k) sum += kC4[v][r] * x[4 * r + k] * kC4[h][k];
                ASSERT_EQ(c[4 * h + v], sum);
            }
        }
    }
}

TEST(ForwardTransform, ConstantBlocksGiveOnlyADcCoefficient) {
    struct Case {
        int n;
        int r;
        int dc;
    } cases[] = {{4, 3, 48},   {4, -255, -4080},   {8, 5, 320},     {8, -100, -6400},
                 {16, 1, 128}, {16, -255, -32640}, {16, 200, 25600}};
    for (const Case& k : cases) {
        std::vector<int16_t> b(k.n * k.n, static_cast<int16_t>(k.r));
        if (k.n == 4) fwd_transform_4x4(b.data());
        if (k.n == 8) fwd_transform_8x8(b.data());
        if (k.n == 16) fwd_transform_16x16(b.data());
        EXPECT_EQ(b[0], k.dc) << k.n << " " << k.r;
        for (size_t i = 1; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << k.n << " index " << i;
    }
}

TEST(ForwardTransform, SixteenBySixteenOutputIsRowMajor) {
    // Columns alternating +r / -r vary along x only: horizontal frequencies in row 0.
    int16_t b[256];
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) b[16 * y + x] = static_cast<int16_t>(x < 8 ? 50 : -50);
    fwd_transform_16x16(b);
    EXPECT_NE(b[1], 0);   // h = 1, v = 0
    EXPECT_EQ(b[16], 0);  // h = 0, v = 1
    for (int v = 1; v < 16; ++v)
        for (int h = 0; h < 16; ++h) ASSERT_EQ(b[16 * v + h], 0) << v << "," << h;
}

// Forward transform, quantise, dequantise and inverse transform with the decoder's kernels:
// the rebuilt residual stays within a bound that grows with the quantiser step.
void round_trip(int n, int qp, bool intra, int bound, int rng_seed) {
    std::mt19937 rng(static_cast<unsigned>(rng_seed));
    std::uniform_int_distribution<int> d(-255, 255);
    int worst = 0;
    for (int iter = 0; iter < 100; ++iter) {
        std::vector<int16_t> x(n * n), c(n * n);
        for (auto& v : x) v = static_cast<int16_t>(d(rng));
        c = x;
        const int div6 = qp / 6, mod6 = qp % 6;
        if (n == 4) {
            fwd_transform_4x4(c.data());
            quant_4x4(c.data(), quant_mf_4x4[qp], quant_bias_4x4[qp]);
            dequant_4x4(c.data(), div6, dequant_scale_4x4[mod6], 0);
            inverse_transform_4x4(c.data(), 0);
        } else if (n == 8) {
            fwd_transform_8x8(c.data());
            quant_8x8(c.data(), quant_mf_8x8[qp],
                      intra ? quant_bias_8x8_intra[qp] : quant_bias_8x8_inter[qp]);
            dequant_8x8(c.data(), div6, dequant_scale_8x8[mod6], 0);
            inverse_transform_8x8(c.data(), 0);
        } else {
            fwd_transform_16x16(c.data());
            quant_16x16(c.data(), div6, quant_scale_16x16[mod6], quant_offset_16x16(div6));
            dequant_16x16(c.data(), div6, dequant_scale_16x16[mod6], 0);
            inverse_transform_16x16(c.data(), 0);
        }
        for (int i = 0; i < n * n; ++i) worst = std::max(worst, std::abs(c[i] - x[i]));
    }
    EXPECT_LE(worst, bound) << "n " << n << " qp " << qp;
}

TEST(ForwardTransform, RoundTripsThroughTheDecoderInverses) {
    struct Case {
        int n, qp;
        bool intra;
        int bound;
    } cases[] = {{4, 1, true, 1},
                 {4, 12, true, 4},
                 {4, 24, true, 16},
                 {8, 1, true, 1},
                 {8, 12, true, 4},
                 {8, 24, false, 20},
                 // The 16-point integer basis is not exactly orthogonal: a few units of
                 // error remain on full-range residuals even without quantisation.
                 {16, 1, true, 4},
                 {16, 12, true, 6},
                 {16, 24, true, 16}};
    int seed = 1;
    for (const Case& c : cases) round_trip(c.n, c.qp, c.intra, c.bound, seed++);
}

}  // namespace
}  // namespace tovric
