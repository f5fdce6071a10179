// The vector forward transforms, quantisers, scan and non-zero tests against their plain twins,
// through encoder tables filled with and without the vector sets in the same run.
#include "SimdEncoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ForwardTransform.h"
#include "KernelTable.h"
#include "Quant.h"
#include "Scan.h"

#ifdef TOVRIC_SIMD_ENC_X86

namespace tovric {
namespace {

constexpr int kEncoderRounds = 2000;

// One kernel table per cap, so a test can run two forms of a kernel on the same input in one run.
// The checks in the constructor are EXPECT because ASSERT returns from the function, which a
// constructor does not allow.
struct EncoderTables {
    TovricEncTable plain{}, a{}, all{};
    bool set_b = false;
    EncoderTables() {
        const TovricCpuFeatures& f = cpu_features();
        EXPECT_EQ(enc_install_kernels_for(&plain, 1, 1, nullptr, f, TovricKernelCap::kPlainOnly),
                  0);
        EXPECT_EQ(enc_install_kernels_for(&a, 1, 1, nullptr, f, TovricKernelCap::kFirstVectorSet),
                  0);
        EXPECT_EQ(enc_install_kernels_for(&all, 1, 1, nullptr, f, TovricKernelCap::kAll), 0);
        // Set B depends on the processor, so this is read back from what was installed. Tests must
        // look at it before they call an SSE4.1 kernel.
        set_b = (all.sets & TOVRIC_SET_B) != 0;
    }
};

const EncoderTables& encoderTables() {
    // Built on the first call and shared by the tests, so a failed installation is reported in
    // whichever test runs first.
    static const EncoderTables t;
    return t;
}

// Random blocks in -range..range with a share of extreme and zero values.
std::vector<int16_t> random_block(std::mt19937& rng, int n, int lo, int hi) {
    // Three blocks in ten are sparse: there 60% of the values are forced to zero and the rest are
    // uniform. In the others about 10% are lo, 10% are hi and 80% are uniform.
    std::uniform_int_distribution<int> d(lo, hi), pick(0, 9);
    std::vector<int16_t> b(n);
    const int mode = pick(rng);
    for (auto& v : b) {
        const int p = pick(rng);
        if (mode < 3 && p < 6)
            v = 0;  // sparse blocks
        else if (p == 0)
            v = static_cast<int16_t>(lo);
        else if (p == 1)
            v = static_cast<int16_t>(hi);
        else
            v = static_cast<int16_t>(d(rng));
    }
    return b;
}

// Compares the addresses of the kernels. Without this, a table that silently kept the plain forms
// would pass the comparisons below by testing plain code against itself.
TEST(SimdEncoder, TablesHoldTheVectorForms) {
    const EncoderTables& t = encoderTables();
    EXPECT_EQ(t.plain.fwd_transform_4x4, fwd_transform_4x4);
    EXPECT_EQ(t.a.fwd_transform_4x4, fwd_transform_4x4_sse2);
    EXPECT_EQ(t.a.fwd_transform_8x8, fwd_transform_8x8_sse2);
    EXPECT_EQ(t.a.fwd_transform_16x16, fwd_transform_16x16_sse2);
    EXPECT_EQ(t.a.scan_4x4, scan_4x4_ssse3);
    EXPECT_EQ(t.a.quant_16x16, quant_16x16_sse2);
    EXPECT_EQ(t.a.scan_4x4_kind, scan_4x4_kind_ssse3);
    EXPECT_EQ(t.a.count_nonzero_256, count_nonzero_256_ssse3);
    EXPECT_EQ(t.a.quant_8x8, quant_8x8);  // set B only
    if (t.set_b) {
        EXPECT_EQ(t.all.quant_8x8, quant_8x8_sse41);
        EXPECT_EQ(t.all.quant_4x4, quant_4x4_sse41);
    }
}

TEST(SimdEncoder, ForwardTransformsMatchThePlainForms) {
    const EncoderTables& t = encoderTables();
    std::mt19937 rng(11);
    for (int r = 0; r < kEncoderRounds; ++r) {
        auto b4 = random_block(rng, 16, -32768, 32767);  // every input
        // The transforms work in place, so the copy has to be taken before the first call.
        auto v4 = b4;
        t.plain.fwd_transform_4x4(b4.data());
        t.a.fwd_transform_4x4(v4.data());
        ASSERT_EQ(b4, v4) << r;
        auto b16 = random_block(rng, 256, -255, 255);
        auto v16 = b16;
        t.plain.fwd_transform_16x16(b16.data());
        t.a.fwd_transform_16x16(v16.data());
        ASSERT_EQ(b16, v16) << r;
        auto b8 = random_block(rng, 64, -511, 511);
        auto v8 = b8;
        t.plain.fwd_transform_8x8(b8.data());
        t.a.fwd_transform_8x8(v8.data());
        ASSERT_EQ(b8, v8) << r;
    }
    // The row sums 10, 26, 42, 58 add up to 136 at index 0. 2 * (10 - 58) + (26 - 42) = -112 lands
    // at index 1 and the slope along the rows, 4 * -7 = -28, at index 4, so vertical frequencies
    // run along the first four outputs.
    int16_t rows[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    fwd_transform_4x4_sse2(rows);
    const std::vector<int16_t> expect = {136, -112, 0, -16, -28, 0, 0, 0, 0, 0, 0, 0, -4, 0, 0, 0};
    EXPECT_EQ(std::vector<int16_t>(rows, rows + 16), expect);
    // A flat block leaves its DC value alone. At 255 that is 128 * 255 = 32640, which still fits
    // int16_t; 256 would not.
    for (int r : {-255, -1, 1, 255}) {
        std::vector<int16_t> flat(256, static_cast<int16_t>(r));
        fwd_transform_16x16_sse2(flat.data());
        EXPECT_EQ(flat[0], 128 * r);
        for (int i = 1; i < 256; ++i) ASSERT_EQ(flat[i], 0) << i;
    }
    int16_t one[64] = {};
    one[1] = 1;
    fwd_transform_8x8_sse2(one);
    const std::vector<int16_t> first = {1, 1, 1, 1, 1, 1, 0, 0};
    EXPECT_EQ(std::vector<int16_t>(one, one + 8), first);
}

TEST(SimdEncoder, QuantisersMatchThePlainForms) {
    const EncoderTables& t = encoderTables();
    std::mt19937 rng(12);
    std::uniform_int_distribution<int> qpd(0, 51);
    for (int r = 0; r < kEncoderRounds; ++r) {
        const int qp = qpd(rng);
        // Starts at -32767, as the magnitude of -32768 does not fit 16 signed bits. The 8x8 and
        // 4x4 blocks below do include -32768.
        auto b = random_block(rng, 256, -32767, 32767);
        auto v = b;
        const int n1 = t.plain.quant_16x16(b.data(), qp / 6, quant_scale_16x16[qp % 6],
                                           quant_offset_16x16(qp / 6));
        const int n2 = t.a.quant_16x16(v.data(), qp / 6, quant_scale_16x16[qp % 6],
                                       quant_offset_16x16(qp / 6));
        ASSERT_EQ(b, v) << qp;
        ASSERT_EQ(n1, n2);
        // Skipping here also skips random draws, so the later 16x16 blocks differ between
        // processors with and without set B.
        if (!t.set_b) continue;
        auto c8 = random_block(rng, 64, -32768, 32767);
        auto w8 = c8;
        const uint16_t* bias = r % 2 ? quant_bias_8x8_intra[qp] : quant_bias_8x8_inter[qp];
        ASSERT_EQ(t.plain.quant_8x8(c8.data(), quant_mf_8x8[qp], bias),
                  t.all.quant_8x8(w8.data(), quant_mf_8x8[qp], bias));
        ASSERT_EQ(c8, w8) << qp;
        auto c4 = random_block(rng, 16, -32768, 32767);
        auto w4 = c4;
        ASSERT_EQ(t.plain.quant_4x4(c4.data(), quant_mf_4x4[qp], quant_bias_4x4[qp]),
                  t.all.quant_4x4(w4.data(), quant_mf_4x4[qp], quant_bias_4x4[qp]));
        ASSERT_EQ(c4, w4) << qp;
    }
    // Worked examples at QP 24 (16x16) and QP 0 (4x4).
    std::vector<int16_t> q(256, 0);
    // The expected levels follow from (|x| * 26214 + (171 << 12)) >> 21 with the sign put back:
    // 1000 gives 26914416 >> 21 = 12. 80 * 26214 is 32 short of 2^21, so 80 reaches level 1
    // through the offset alone. Five levels stay non-zero, which is the return value.
    q[0] = 1000, q[1] = -1000, q[2] = 80, q[3] = -81, q[4] = 82, q[5] = 1;
    EXPECT_EQ(quant_16x16_sse2(q.data(), 4, 26214, 171 << 12), 5);
    EXPECT_EQ(q[0], 12);
    EXPECT_EQ(q[1], -12);
    EXPECT_EQ(q[2], 1);
    EXPECT_EQ(q[3], -1);
    EXPECT_EQ(q[5], 0);
    if (t.set_b) {
        // The multiplier depends on the position: 10 becomes 4 at index 0, but -10 becomes -2 at
        // index 1. The result is 1 although four levels remain, so it is a flag and not a count as
        // in the 16x16 form.
        int16_t c[16] = {10, -10, 0, 0, 100, -100};
        EXPECT_EQ(quant_4x4_sse41(c, quant_mf_4x4[0], quant_bias_4x4[0]), 1);
        EXPECT_EQ(c[0], 4);
        EXPECT_EQ(c[1], -2);
        EXPECT_EQ(c[4], 24);
        EXPECT_EQ(c[5], -16);
        int16_t z[16] = {};
        EXPECT_EQ(quant_4x4_sse41(z, quant_mf_4x4[0], quant_bias_4x4[0]), 0);
        std::vector<int16_t> z8(64, 0);
        EXPECT_EQ(quant_8x8_sse41(z8.data(), quant_mf_8x8[0], quant_bias_8x8_intra[0]), 0);
        EXPECT_EQ(z8, std::vector<int16_t>(64, 0));
    }
}

TEST(SimdEncoder, ScanAndNonZeroTestsMatchThePlainForms) {
    const EncoderTables& t = encoderTables();
    std::mt19937 rng(13);
    for (int r = 0; r < kEncoderRounds; ++r) {
        auto b = random_block(rng, 256, -32767, 32767);
        ASSERT_EQ(t.plain.count_nonzero_256(b.data()), t.a.count_nonzero_256(b.data()));
        ASSERT_EQ(t.plain.count_nonzero_64(b.data() + 64), t.a.count_nonzero_64(b.data() + 64));
        ASSERT_EQ(t.plain.any_nonzero_16(b.data() + 240), t.a.any_nonzero_16(b.data() + 240));
        {
            // Left uninitialised on purpose of the comparison: all 16 outputs are compared, so
            // both forms have to write all of them.
            int16_t p[16], v[16];
            t.plain.scan_4x4(b.data(), p);
            t.a.scan_4x4(b.data(), v);
            ASSERT_EQ(std::vector<int16_t>(p, p + 16), std::vector<int16_t>(v, v + 16));
        }
        for (int kind = -1; kind <= 3; ++kind) {
            int16_t p[16], v[16];
            t.plain.scan_4x4_kind(b.data(), p, kind);
            t.a.scan_4x4_kind(b.data(), v, kind);
            ASSERT_EQ(std::vector<int16_t>(p, p + 16), std::vector<int16_t>(v, v + 16)) << kind;
        }
    }
    // Random blocks hardly ever hold 16 zeros in a row, so the zero answers are checked by hand
    // here.
    std::vector<int16_t> z(256, 0);
    EXPECT_EQ(count_nonzero_256_ssse3(z.data()), 0);
    EXPECT_EQ(any_nonzero_16_ssse3(z.data()), 0);
    // The low byte of -32768 is zero and its magnitude overflows int16_t, so a test on either
    // would miss it.
    z[7] = -32768;
    EXPECT_EQ(any_nonzero_16_ssse3(z.data()), 1);
    // Sets indices 5, 37, up to 229, one in each run of 32. With z[7] still set the count is 9.
    for (int g = 0; g < 8; ++g) z[32 * g + 5] = 1;
    EXPECT_EQ(count_nonzero_256_ssse3(z.data()), 9);
    std::vector<int16_t> full(256, 3);
    // 256 is one more than a byte can hold, so a total kept in 8 bits would come out as 0.
    EXPECT_EQ(count_nonzero_256_ssse3(full.data()), 256);
    EXPECT_EQ(count_nonzero_64_ssse3(full.data()), 64);
}

}  // namespace
}  // namespace tovric

#endif  // TOVRIC_SIMD_ENC_X86
