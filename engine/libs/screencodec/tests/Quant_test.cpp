/*
 * Checks the quantiser tables against known entries and the quantisers against results worked out
 * by hand. A level is the coefficient's magnitude plus an offset, times a multiplier and shifted
 * right, with the sign put back afterwards. The multiplier and offset tables are indexed by QP and
 * then by position, and the quantisers overwrite the coefficients they are given. The counters and
 * the QP split are tested on their edges.
 */
#include "Quant.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovric {
namespace {

TEST(QuantTables, MultipliersFollowTheQuantiserAndPositionClass) {
    // Multipliers halve for each 6 steps of QP. 26214 at QP 0 becomes 6554 at QP 12, a quarter
    // rounded, and 16132 becomes 1008 at QP 24, a sixteenth.
    struct Case {
        int qp, index, mf4;
    } cases4[] = {
        {0, 0, 26214}, {0, 1, 16132}, {0, 5, 10486},  // classes 0, 1, 2 at QP 0 (2 * Q4)
        {5, 4, 9118},  {12, 0, 6554}, {12, 5, 2622}, {24, 1, 1008},
        {51, 0, 73},   {51, 4, 46},   {51, 15, 28},
    };
    for (const Case& c : cases4)
        EXPECT_EQ(quant_mf_4x4[c.qp][c.index], c.mf4) << c.qp << "/" << c.index;
    struct Case8 {
        int qp, row, col, mf8;
    } cases8[] = {
        {0, 0, 0, 13107}, {0, 1, 1, 11428}, {0, 2, 2, 20972}, {0, 0, 1, 12222},
        {0, 0, 2, 16777}, {0, 1, 2, 15481}, {24, 0, 0, 819},  {51, 4, 4, 37},
    };
    for (const Case8& c : cases8) {
        EXPECT_EQ(quant_mf_8x8[c.qp][8 * c.row + c.col], c.mf8) << c.qp;
        EXPECT_EQ(quant_mf_8x8[c.qp][8 * c.col + c.row], c.mf8) << c.qp;  // symmetric
    }
}

TEST(QuantTables, StoredOffsets) {
    struct Row {
        int qp, c0, c1, c2;
    } rows[] = {
        {0, 1, 1, 2}, {12, 3, 5, 8}, {24, 13, 21, 33}, {36, 52, 85, 131}, {51, 295, 467, 768}};
    for (const Row& r : rows) {
        // Offsets follow the same position classes as the multipliers: 0 and 10 share one value, 1
        // and 4 another, and 5 has the third.
        EXPECT_EQ(quant_bias_4x4[r.qp][0], r.c0) << r.qp;
        EXPECT_EQ(quant_bias_4x4[r.qp][10], r.c0) << r.qp;  // row 2, column 2
        EXPECT_EQ(quant_bias_4x4[r.qp][1], r.c1) << r.qp;
        EXPECT_EQ(quant_bias_4x4[r.qp][4], r.c1) << r.qp;
        EXPECT_EQ(quant_bias_4x4[r.qp][5], r.c2) << r.qp;
    }
    EXPECT_EQ(quant_bias_8x8_intra[24][0], 26);
    EXPECT_EQ(quant_bias_8x8_intra[24][1], 28);
    EXPECT_EQ(quant_bias_8x8_intra[24][2], 20);
    EXPECT_EQ(quant_bias_8x8_inter[24][0], 14);
    EXPECT_EQ(quant_bias_8x8_inter[24][1], 15);
    EXPECT_EQ(quant_bias_8x8_inter[24][2], 11);
    // Every offset is a fraction of its step (65536 / multiplier): near a third or a sixth.
    for (int qp = 0; qp < 52; ++qp) {
        for (int i = 0; i < 64; ++i) {
            // At QP 24 and position 0 the step is 65536 / 819, about 80. A third is 26.7 and a
            // sixth 13.3, so the stored 26 and 14 pass; the added 1 leaves room for rounding.
            const double step = 65536.0 / quant_mf_8x8[qp][i];
            EXPECT_LE(quant_bias_8x8_intra[qp][i], step / 3 + 1) << qp;
            EXPECT_LE(quant_bias_8x8_inter[qp][i], step / 6 + 1) << qp;
            EXPECT_LT(quant_bias_8x8_inter[qp][i], quant_bias_8x8_intra[qp][i] + 1) << qp;
        }
    }
}

TEST(Quantisers, WorkedExamples) {
    int16_t c[16] = {200};
    EXPECT_EQ(quant_4x4(c, quant_mf_4x4[51], quant_bias_4x4[51]), 0);  // (200 + 295) * 73 >> 16
    EXPECT_EQ(c[0], 0);
    int16_t d[16] = {-1000, 0, 1000};
    // Returns 1 although two coefficients survive: the 4x4 form gives a flag, while the 8x8 and
    // 16x16 forms below return a count.
    EXPECT_EQ(quant_4x4(d, quant_mf_4x4[51], quant_bias_4x4[51]), 1);
    // 1295 * 73 = 94535, which shifts down to 1. The minus applies after the shift, since shifting
    // -94535 would give -2.
    EXPECT_EQ(d[0], -((1000 + 295) * 73 >> 16));
    EXPECT_EQ(d[2], (1000 + 295) * 73 >> 16);

    std::vector<int16_t> z8(64, 0), z16(256, 0);
    EXPECT_EQ(quant_8x8(z8.data(), quant_mf_8x8[20], quant_bias_8x8_intra[20]), 0);
    EXPECT_EQ(quant_16x16(z16.data(), 3, quant_scale_16x16[2], quant_offset_16x16(3)), 0);

    std::vector<int16_t> b8(64, 0);
    b8[0] = 500;
    b8[9] = -200;
    b8[63] = 3;  // below the dead zone at QP 24
    EXPECT_EQ(quant_8x8(b8.data(), quant_mf_8x8[24], quant_bias_8x8_intra[24]), 2);
    // 526 * 819 = 430794, and the shift by 16 leaves a level of 6.
    EXPECT_EQ(b8[0], (500 + 26) * 819 >> 16);
    EXPECT_EQ(b8[9], -((200 + quant_bias_8x8_intra[24][9]) * quant_mf_8x8[24][9] >> 16));
    EXPECT_EQ(b8[63], 0);

    // 16x16 at QP 24: level = (|c| * 16384 + (171 << 12)) >> 21.
    std::vector<int16_t> b16(256, 0);
    b16[0] = 25600;
    b16[17] = -300;
    b16[255] = 32767;
    EXPECT_EQ(quant_16x16(b16.data(), 4, quant_scale_16x16[0], quant_offset_16x16(4)), 3);
    // (671078400 + 700416) >> 21 is 320. The next two come to -4 and 409.
    EXPECT_EQ(b16[0], (25600 * 26214 + (171 << 12)) >> 21);
    EXPECT_EQ(b16[17], -((300 * 26214 + (171 << 12)) >> 21));
    EXPECT_EQ(b16[255], (32767LL * 26214 + (171 << 12)) >> 21);
}

TEST(Quantisers, ExtremeCoefficientsDoNotOverflow) {
    int16_t c[16];
    // The magnitude of -32768 is 32768, which no int16_t can hold, so it has to be taken in a
    // wider type. The expected levels are 13107 and -8066.
    for (int i = 0; i < 16; ++i) c[i] = static_cast<int16_t>(i % 2 ? -32768 : 32767);
    EXPECT_EQ(quant_4x4(c, quant_mf_4x4[0], quant_bias_4x4[0]), 1);
    EXPECT_EQ(c[0], (32767 + 1) * 26214 >> 16);
    EXPECT_EQ(c[1], -((32768 + 1) * 16132 >> 16));
}

TEST(Counters, CountNonZeroValues) {
    std::vector<int16_t> v(256, 0);
    EXPECT_EQ(any_nonzero_16(v.data()), 0);
    EXPECT_EQ(count_nonzero_64(v.data()), 0);
    EXPECT_EQ(count_nonzero_256(v.data()), 0);
    // The non-zero values sit at the borders of the counted ranges: 15 ends the first 16, 63 ends
    // the first 64, 64 lies just past them and 255 is the last.
    v[15] = -1;
    v[63] = 1;
    v[64] = 5;
    v[255] = -32768;
    EXPECT_EQ(any_nonzero_16(v.data()), 1);
    EXPECT_EQ(count_nonzero_64(v.data()), 2);
    EXPECT_EQ(count_nonzero_256(v.data()), 4);
}

TEST(QpParams, SplitsAndClamps) {
    const TovricQpParams a = make_qp_params(29);
    EXPECT_EQ(a.qp, 29);
    EXPECT_EQ(a.div6, 4);
    EXPECT_EQ(a.mod6, 5);
    EXPECT_EQ(make_qp_params(-3).qp, 0);
    // 60 is first limited to 51, and 51 / 6 is 8; without the limit it would be 10.
    EXPECT_EQ(make_qp_params(60).div6, 8);
}

}  // namespace
}  // namespace tovric
