/*
 * Checks the pixel kernels declared in EncPixel.h by calling them on small blocks whose results
 * can be worked out by hand, and by comparing some of them with plain loops. The calls give width
 * and height first where the size is not fixed, then the sample pointers and a separate row stride
 * for each, so many blocks sit inside wider buffers to show that samples beyond the width have no
 * effect. Kernels for 8-bit and 16-bit samples are fed related data, so that one set of expected
 * numbers serves both. The tests share no state and can run in any order.
 */
#include "EncPixel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace tovric {
namespace {

std::vector<uint8_t> filled(int n, uint8_t v) {
    return std::vector<uint8_t>(n, v);
}

// The measure gives the plain sum while every difference is at most 127, and -1 once one reaches
// 128. A negative result is therefore a refusal and must not be added to a cost.
TEST(EncPixel, SadCappedStopsAtADifferenceOf128) {
    auto a = filled(256, 0), b = filled(256, 127);
    EXPECT_EQ(sad_u8_capped(16, 16, a.data(), b.data(), 16, 16), 127 * 256);
    EXPECT_EQ(sad_u8_capped(8, 4, a.data(), b.data(), 16, 16), 127 * 32);
    // Sample 200 is row 12, column 8 at stride 16, so the 16x16 call meets it and the 16x12 call,
    // which ends with row 11, does not.
    b[200] = 128;
    EXPECT_EQ(sad_u8_capped(16, 16, a.data(), b.data(), 16, 16), -1);
    EXPECT_EQ(sad_u8_capped(16, 12, a.data(), b.data(), 16, 16), 127 * 192);  // row 12 not read
    // Here the first block is the larger one (255 against 127), where above it was the smaller, so
    // the limit is checked for both signs.
    a[5] = 255;
    b[5] = 127;
    EXPECT_EQ(sad_u8_capped(16, 1, a.data(), b.data(), 16, 16), -1);
}

TEST(EncPixel, CentredCopiesAndSixteenBitMeasures) {
    uint8_t src[32];
    for (int i = 0; i < 32; ++i) src[i] = static_cast<uint8_t>(i * 8);
    int16_t dst[4 * 6] = {};
    // The strides are 16 for the source and 6 for the output, so dst[6] is the start of row 1 and
    // comes from src[16] = 128, which centres to 0.
    u8_to_s16_centred(3, 2, src, 16, 6, dst);
    EXPECT_EQ(dst[0], -128);
    EXPECT_EQ(dst[2], 16 - 128);
    EXPECT_EQ(dst[6], 128 - 128);
    EXPECT_EQ(dst[3], 0);  // outside the width

    int16_t a[64], b[64], out[64];
    for (int i = 0; i < 64; ++i) {
        a[i] = static_cast<int16_t>(i * 100 - 3000);
        b[i] = static_cast<int16_t>(-i);
    }
    int sad = 0;
    uint32_t ssd = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const int d = a[8 * y + x] - b[8 * y + x];
            sad += d < 0 ? -d : d;
            ssd += static_cast<uint32_t>(d * d);
        }
    EXPECT_EQ(sad_s16(4, 4, a, b, 8, 8), sad);
    EXPECT_EQ(ssd_s16(4, 4, a, b, 8, 8), ssd);
    diff_s16(4, 4, a, b, 8, 8, 4, out);
    // The output stride is 4 and the input stride 8, so out[5] and a[9] are both row 1, column 1.
    EXPECT_EQ(out[5], a[9] - b[9]);
    int16_t big_a[1] = {32767}, big_b[1] = {-32768};
    // The difference of 65535 squares to 4,294,836,225, which fits 32 unsigned bits but not a
    // signed int; the sum has to be kept unsigned.
    EXPECT_EQ(ssd_s16(1, 1, big_a, big_b, 1, 1), 65535u * 65535u);
    int16_t copy[64] = {};
    copy_8x8_s16(a, copy, 8, 8);
    EXPECT_EQ(std::memcmp(copy, a, sizeof(a)), 0);
}

TEST(EncPixel, EdgeActivityOfVerticalStripesWraps) {
    uint8_t blk[256];
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) blk[16 * y + x] = (x / 2) % 2 ? 255 : 0;
    // Stripes two samples wide make the columns on either side of a window's centre always differ
    // by 255, so each of the 14 x 14 = 196 windows gives (1 + 2 + 1) x 255 = 1020. The total of
    // 199,920 exceeds 16 bits and is expected to wrap to 3,312.
    EXPECT_EQ(edge_activity_16x16(blk), static_cast<uint16_t>(196 * 1020));
    std::memset(blk, 77, sizeof(blk));
    EXPECT_EQ(edge_activity_16x16(blk), 0);
    // One bright sample in the middle: every window holding it sees it.
    blk[16 * 8 + 8] = 78;
    // The sample meets weights 1, 2, 1 on two opposite sides in each direction: 8 across and 8
    // down make 16.
    EXPECT_EQ(edge_activity_16x16(blk), 16);  // 3x3 windows: weights 1, 2, 1 per direction
}

TEST(EncPixel, HaarActivityOfARamp) {
    uint8_t blk[256];
    int16_t s16blk[256];
    for (int i = 0; i < 256; ++i) {
        blk[i] = static_cast<uint8_t>(i);  // x + 16 y
        s16blk[i] = static_cast<int16_t>(i - 300);
    }
    int16_t out[512], maxima[64];
    haar_activity_u8(blk, out, maxima, 16);
    // The first 2x2 cell holds 0, 1, 16, 17. Its sum 34, column difference 16 - 18 = -2, row
    // difference 1 - 33 = -32 and diagonal term 0 are stored in the cell's own four positions.
    EXPECT_EQ(out[0], 34);
    EXPECT_EQ(out[1], -2);
    EXPECT_EQ(out[16], -32);
    EXPECT_EQ(out[17], 0);
    // There is one maximum for each 2x2 cell, taken over the sizes of the differences; the sum is
    // left out, or this would be 34.
    EXPECT_EQ(maxima[0], 32);
    EXPECT_EQ(maxima[63], 32);
    // The second level starts at 256 and combines four neighbouring sums, stored two positions
    // apart: 34 + 42 + 162 + 170 = 408, and by rows 76 - 332 = -256.
    EXPECT_EQ(out[256 + 0], 408);
    EXPECT_EQ(out[256 + 32], -256);
    EXPECT_EQ(out[256 + 2], -8 + -8);  // F[0]-F[2] of rows 0 and 2
    int16_t out16[512], maxima16[64];
    haar_activity_s16(s16blk, out16, maxima16, 16);
    EXPECT_EQ(out16[1], -2);
    // An offset of -300 on each sample moves a sum of four by -1200 and cancels in the
    // differences, which is why the maxima agree with the 8-bit ones.
    EXPECT_EQ(out16[0], 34 - 1200);
    EXPECT_EQ(std::memcmp(maxima, maxima16, sizeof(maxima)), 0);
}

// Direction 0 predicts each sample from the one above and direction 1 from the one to its left,
// with the reference used for the first row or column. In direction 1, row 1 gives 11 - 30 = -19,
// 11 - 11 = 0 and 20 - 11 = 9. Direction 2 costs 0 and leaves the output untouched, so the 99s
// must survive.
TEST(EncPixel, DpcmCostAndResidual) {
    // 3x2 block at stride 4, reference row above and column left.
    const uint8_t block[8] = {10, 12, 15, 0, 11, 11, 20, 0};
    const uint8_t above[3] = {9, 14, 15};
    const uint8_t left[8] = {7, 0, 0, 0, 30, 0, 0, 0};  // stride 4
    struct Case {
        int direction;
        int cost;
        std::vector<int> residual;
    } cases[] = {
        {0, 1 + 2 + 0 + 1 + 1 + 5, {1, -2, 0, 1, -1, 5}},
        {1, 3 + 2 + 3 + 19 + 0 + 9, {3, 2, 3, -19, 0, 9}},
        {2, 0, {99, 99, 99, 99, 99, 99}},
    };
    for (const Case& c : cases) {
        const uint8_t* ref = c.direction == 1 ? left : above;
        EXPECT_EQ(dpcm_cost_u8(block, ref, 3, 2, 4, 4, c.direction), c.cost) << c.direction;
        int16_t out[6];
        std::fill(out, out + 6, int16_t{99});
        dpcm_residual_u8(block, ref, 3, 2, 4, 4, c.direction, out, 3);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], c.residual[i]) << c.direction << "/" << i;
        int16_t b16[8], r16[8];
        for (int i = 0; i < 8; ++i) {
            b16[i] = static_cast<int16_t>(block[i] * 3 - 200);
            // The row above has only three samples, hence the guard on i. Block and reference get
            // the same scale and offset, so the offset cancels and the cost is exactly three times
            // the 8-bit one.
            r16[i] = static_cast<int16_t>(
                (c.direction == 1 ? left[i] : (i < 3 ? above[i] : 0)) * 3 - 200);
        }
        EXPECT_EQ(dpcm_cost_s16(b16, r16, 3, 2, 4, 4, c.direction), 3 * c.cost) << c.direction;
    }
}

TEST(EncPixel, IntraDirectionEstimates) {
    uint8_t blk[256];
    std::memset(blk, 50, sizeof(blk));
    // A flat block has no preferred direction, and the tie is settled as 1. The chroma estimate
    // further down settles its tie as 0.
    for (int n : {4, 8, 16}) EXPECT_EQ(estimate_intra_direction(blk, 16, n), 1) << n;  // flat
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            blk[16 * y + x] = static_cast<uint8_t>(x * 9);  // columns constant
    for (int n : {4, 8, 16}) EXPECT_EQ(estimate_intra_direction(blk, 16, n), 0) << n;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            blk[16 * y + x] = static_cast<uint8_t>(y * 9);  // rows constant
    EXPECT_EQ(estimate_intra_direction(blk, 16, 8), 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            blk[16 * y + x] = static_cast<uint8_t>((x - y + 16) * 7);  // x - y const on diagonals
    EXPECT_EQ(estimate_intra_direction(blk, 16, 16), 3);
    int16_t s[256];
    for (int i = 0; i < 256; ++i) s[i] = static_cast<int16_t>((i % 16) * 40 - 300);
    EXPECT_EQ(estimate_intra_direction_s16(s, 16, 16), 0);

    uint8_t c1[64], c2[64];
    std::memset(c1, 9, sizeof(c1));
    std::memset(c2, 9, sizeof(c2));
    // In these cases the planes' own estimate is 1 when they vary more downwards and 0 otherwise,
    // and the result becomes 4 when that estimate equals the third argument.
    EXPECT_EQ(estimate_chroma_direction(c1, c2, 1, 8, 8), 0);  // H = V
    EXPECT_EQ(estimate_chroma_direction(c1, c2, 0, 8, 8), 4);
    for (int i = 0; i < 64; ++i) c1[i] = static_cast<uint8_t>((i / 8) * 10);  // varies down: V > H
    EXPECT_EQ(estimate_chroma_direction(c1, c2, 0, 8, 8), 1);
    EXPECT_EQ(estimate_chroma_direction(c1, c2, 1, 8, 8), 4);
    for (int i = 0; i < 64; ++i) c1[i] = static_cast<uint8_t>((i % 8) * 10);
    EXPECT_EQ(estimate_chroma_direction(c1, c2, 1, 8, 8), 0);
}

TEST(Distortion, WorkedExamples) {
    auto a = filled(256, 255), b = filled(256, 0);
    EXPECT_EQ(sad_16x16(a.data(), b.data(), 16, 16), 65280u);
    EXPECT_EQ(ssd_u8(16, 16, a.data(), b.data(), 16, 16), 16646400u);
    EXPECT_EQ(sad_16x16(a.data(), a.data(), 16, 16), 0u);
    EXPECT_EQ(ssd_u8(8, 8, a.data(), a.data(), 16, 16), 0u);
    EXPECT_EQ(sad_8x8(a.data(), b.data(), 16, 8), 64u * 255);
    EXPECT_EQ(sad_4x4(a.data(), b.data(), 16, 4), 16u * 255);

    int16_t out[16];
    // The difference is first minus second, so passing the zero block first gives -255.
    diff_4x4(b.data(), a.data(), 16, 16, 4, out);
    for (int16_t v : out) EXPECT_EQ(v, -255);
    // Filled with 1 beforehand, so the zeros checked below must have been written by the call.
    std::vector<int16_t> d16(256, 1);
    diff_16x16(a.data(), a.data(), 16, 16, 16, d16.data());
    for (int16_t v : d16) EXPECT_EQ(v, 0);

    const uint8_t ra[8] = {1, 2, 99, 99, 3, 4, 99, 99};
    const uint8_t zero[8] = {};
    EXPECT_EQ(sad_2x2(ra, zero, 4, 4), 10u);
    // The tables are indexed by the base-2 logarithm of the block side: entry 1 is 2x2 and entry 3
    // is 8x8. Entry 0 is null and must not be called.
    EXPECT_EQ(sad_by_size[1](ra, zero, 4, 4), 10u);
    EXPECT_EQ(sad_by_size[0], nullptr);
    EXPECT_EQ(diff_by_size[0], nullptr);
    int16_t d2[4] = {};
    diff_by_size[1](ra, zero, 4, 4, 2, d2);
    EXPECT_EQ(d2[0], 1);
    EXPECT_EQ(d2[3], 4);
    std::vector<int16_t> d8(64);
    diff_by_size[3](a.data(), b.data(), 16, 16, 8, d8.data());
    EXPECT_EQ(d8[63], 255);
}

// The distortion kernels against a scalar model, on random and extreme blocks at odd strides.
TEST(Distortion, MatchesAScalarModel) {
    std::mt19937 rng(21);
    std::uniform_int_distribution<int> d(0, 255), pick(0, 3);
    std::vector<uint8_t> a(64 * 70), b(64 * 70);
    for (int round = 0; round < 300; ++round) {
        const int mode = pick(rng);
        for (size_t i = 0; i < a.size(); ++i) {
            a[i] = static_cast<uint8_t>(mode == 0 ? 255 : d(rng));
            b[i] = static_cast<uint8_t>(mode == 0 ? 0 : d(rng));
        }
        // The strides run from 64 to 67 and from 61 to 64, so the two blocks' rows usually start
        // at different alignments. A stride below 64 only makes the widest rows overlap, which is
        // harmless for reading.
        const int sa = 64 + pick(rng), sb = 64 - pick(rng);
        for (int log2 = 1; log2 <= 4; ++log2) {
            const int n = 1 << log2;
            uint32_t sad = 0;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    sad += static_cast<uint32_t>(std::abs(a[y * sa + x] - b[y * sb + x]));
            ASSERT_EQ(sad_by_size[log2](a.data(), b.data(), sa, sb), sad) << n;
            // The output rows are 20 wide and filled with 7777, so a write past column n - 1 shows
            // up as a changed marker.
            std::vector<int16_t> out(n * 20, 7777);
            diff_by_size[log2](a.data(), b.data(), sa, sb, 20, out.data());
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < 20; ++x)
                    ASSERT_EQ(out[y * 20 + x], x < n ? a[y * sa + x] - b[y * sb + x] : 7777) << n;
        }
        for (int w : {4, 8, 16, 32, 64}) {
            for (int h : {4, 8, 2 + 2 * pick(rng), 1 + pick(rng)}) {
                // Widths 4 and 8 are called only with heights that are multiples of 4, and width
                // 16 only with even heights; widths 32 and 64 take any height, down to a single
                // row.
                if ((w == 4 || w == 8) && h % 4) continue;
                if (w == 16 && h % 2) continue;
                uint32_t ssd = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const int e = a[y * sa + x] - b[y * sb + x];
                        ssd += static_cast<uint32_t>(e * e);
                    }
                ASSERT_EQ(ssd_u8(w, h, a.data(), b.data(), sa, sb), ssd) << w << "x" << h;
            }
        }
    }
}

}  // namespace
}  // namespace tovric
