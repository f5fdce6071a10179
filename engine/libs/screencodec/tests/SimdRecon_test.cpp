// The vector reconstruction, colour, resampling, transform and dequantisation kernels against
// their plain twins: through kernel tables filled with and without the vector set in the same
// run, and by direct calls. Where the vector arithmetic deliberately differs outside the values
// the codec produces, the vector kernels are checked against a scalar model of that arithmetic.
#include "SimdRecon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

#include "IntraPred.h"
#include "KernelTable.h"
#include "Recon.h"
#include "Transform.h"
#include "tovric/Result.h"

#ifdef TOVRIC_SIMD_RECON_X86

namespace tovric {
namespace {

// Feeds plain kernels and their vector counterparts identical copies of pseudo-random input and
// requires bit-equal output. The SimdRecon fixture fills one plain and one vector table per codec
// side, and SetUp stops a test before its body can call through an unfilled slot. Test bodies draw
// their data from the fixture's seeded generator, so adding, removing or reordering draws changes
// the data that follows. level_limit keeps coefficients in the range where both arithmetics agree,
// while the *_model functions give the expected vector results over the whole 16-bit range. Many
// kernels overwrite their input, so the copies have to be taken before the first call.
constexpr int kReconRounds = 400;

// Decoder and encoder tables with plain kernels only and with the first vector set.
struct ReconTables {
    // Zeroed before filling, so a slot that an installer leaves alone compares as null in the
    // installation test rather than as garbage.
    TovricDecTable dec_plain{}, dec_vec{};
    TovricEncTable enc_plain{}, enc_vec{};
    // True only if the four fills each returned 0. SetUp checks it before a test calls through a
    // slot.
    bool ok = false;
    // Fills the four tables from the same CPU feature record, so only the kernel cap separates
    // plain from vector. The && chain stops at the first fill that fails, which leaves the later
    // tables empty; ok is then false and the tables must not be used.
    ReconTables() {
        const TovricCpuFeatures& f = cpu_features();
        ok = dec_install_kernels_for(&dec_plain, 1, 1, nullptr, f, TovricKernelCap::kPlainOnly) ==
                 0 &&
             dec_install_kernels_for(&dec_vec, 1, 1, nullptr, f,
                                     TovricKernelCap::kFirstVectorSet) == 0 &&
             enc_install_kernels_for(&enc_plain, 1, 1, nullptr, f, TovricKernelCap::kPlainOnly) ==
                 0 &&
             enc_install_kernels_for(&enc_vec, 1, 1, nullptr, f,
                                     TovricKernelCap::kFirstVectorSet) == 0;
    }
};

// Googletest builds a new fixture object for each test, so the tables are refilled and the
// generator restarts from its seed for each one. A test therefore sees the same data whichever
// tests ran before it.
class SimdRecon : public ::testing::Test {
protected:
    void SetUp() override {
        // The tables are filled in the fixture's constructor, before this check runs. A skip here,
        // or the failed assertion below, keeps the test body from running, so a null slot is not
        // called.
        if (!cpu_features().ssse3) GTEST_SKIP() << "no SSSE3: codec tables cannot be filled";
        ASSERT_TRUE(t.ok);
    }

public:
    // Public because the compare_* templates are free functions that reach the fixture through a
    // pointer.
    ReconTables t;
    // A fixed seed makes a failure repeatable with the same standard library. The compare_*
    // helpers receive this same object by reference and also use it through rand_in, so both
    // routes advance one sequence.
    std::mt19937 rng{12345};

    // Both ends are included and lo must not exceed hi. Callers that pass -lim and lim may have
    // lim equal to 0, which gives 0.
    int rand_in(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    // Uniform over the whole range half the time, otherwise one of the extremes or near zero.
    int16_t any16() {
        switch (rand_in(0, 7)) {
            case 0:
                return 32767;
            case 1:
                return -32768;
            case 2:
                return static_cast<int16_t>(rand_in(-300, 300));
            case 3:
                return static_cast<int16_t>(rand_in(-40, 40));
            default:
                return static_cast<int16_t>(rand_in(-32768, 32767));
        }
    }
    // Returns 0 and 255 about one time in six each, plus their share of the uniform draws, so that
    // clamping at both ends of the byte range is hit often.
    uint8_t any8() {
        switch (rand_in(0, 5)) {
            case 0:
                return 0;
            case 1:
                return 255;
            default:
                return static_cast<uint8_t>(rand_in(0, 255));
        }
    }
    // Besides both ends, this favours 32767, the last value that reads the same as signed and
    // unsigned 16-bit, and the 9-bit range 0..511.
    uint16_t anyu16() {
        switch (rand_in(0, 5)) {
            case 0:
                return 0;
            case 1:
                return 65535;
            case 2:
                return 32767;
            case 3:
                return static_cast<uint16_t>(rand_in(0, 511));
            default:
                return static_cast<uint16_t>(rand_in(0, 65535));
        }
    }
    // Calls f once per element in ascending order. The order of fill calls in a test is thus part
    // of what determines its data.
    template <typename T, typename F>
    std::vector<T> fill(size_t n, F f) {
        std::vector<T> v(n);
        for (auto& x : v) x = f();
        return v;
    }
};

// Largest level magnitude whose dequantised value stays within `bound` for block size n at qp.
int level_limit(int n, int qp, double bound) {
    // The dequantisers multiply by a scale and then shift by div less a fixed base (4, 6 or 3 for
    // the three sizes). The code below works out the gain per level from that, as a real number
    // because the shift can go either way.
    const int div = qp / 6, mod = qp % 6;
    double m, per;
    if (n == 4) {
        // The scale differs by position for 4x4 and 8x8, so the largest entry is used and the
        // limit holds wherever in the block a level lands.
        m = *std::max_element(dequant_scale_4x4[mod], dequant_scale_4x4[mod] + 16);
        per = m * std::ldexp(1.0, div - 4);
    } else if (n == 8) {
        m = *std::max_element(dequant_scale_8x8[mod], dequant_scale_8x8[mod] + 64);
        per = m * std::ldexp(1.0, div - 6);
    } else {
        // One scale serves the whole 16x16 block. For example, a scale of 72 with div 2 gives 72 *
        // 2^-1 = 36 per level, so a bound of 32700 allows levels up to 908.
        per = dequant_scale_16x16[mod] * std::ldexp(1.0, div - 3);
    }
    // Truncation rounds the limit down, and it reaches 0 when a single level already exceeds the
    // bound. Callers have to cope with 0; the block chain test does so explicitly.
    return static_cast<int>(bound / per);
}

// ---- installation ----------------------------------------------------------------------------

TEST_F(SimdRecon, TablesHoldTheVectorFormsOnlyAboveThePlainCap) {
    // Compares function addresses without running a kernel. If a vector slot silently kept its
    // plain kernel, the table-driven comparisons below would compare that kernel with itself and
    // pass.
    EXPECT_EQ(t.dec_vec.recon_u8, &recon_u8_sse2);
    EXPECT_EQ(t.dec_vec.recon_u8_or_copy, &recon_u8_or_copy_sse2);
    EXPECT_EQ(t.dec_vec.recon_s16, &recon_s16_sse2);
    EXPECT_EQ(t.dec_vec.recon_s16_or_copy, &recon_s16_or_copy_sse2);
    EXPECT_EQ(t.dec_vec.dpcm_reconstruct_sse2, &dpcm_reconstruct_sse2);
    EXPECT_EQ(t.dec_vec.copy_16x16_u8, &copy_16x16_u8_sse2);
    EXPECT_EQ(t.dec_vec.downsample_h_121, &downsample_h_121_sse2);
    EXPECT_EQ(t.dec_vec.downsample_v_avg, &downsample_v_avg_sse2);
    EXPECT_EQ(t.dec_vec.inverse_transform_4x4, &inverse_transform_4x4_sse2);
    EXPECT_EQ(t.dec_vec.inverse_transform_8x8, &inverse_transform_8x8_sse2);
    EXPECT_EQ(t.dec_vec.inverse_transform_16x16, &inverse_transform_16x16_sse2);
    EXPECT_EQ(t.dec_vec.dequant_4x4, &dequant_4x4_sse2);
    EXPECT_EQ(t.dec_vec.dequant_8x8, &dequant_8x8_sse2);
    EXPECT_EQ(t.dec_vec.dequant_16x16, &dequant_16x16_sse2);
    // Slots without a vector form keep their plain kernels.
    EXPECT_EQ(t.dec_vec.upsample_8x8_to_16x16, &upsample_8x8_to_16x16);
    EXPECT_EQ(t.dec_vec.downsample_16x16_to_8x8, &downsample_16x16_to_8x8);

    EXPECT_EQ(t.dec_plain.recon_u8, &recon_u8);
    EXPECT_EQ(t.dec_plain.inverse_transform_16x16, &inverse_transform_16x16);
    // The slot is named after the vector form, but in a plain table it holds the plain function.
    EXPECT_EQ(t.dec_plain.dpcm_reconstruct_sse2, &dpcm_reconstruct);

    EXPECT_EQ(t.enc_vec.copy_8x8_u8, &copy_8x8_u8_sse2);
    EXPECT_EQ(t.enc_vec.recon_u8, &recon_u8_sse2);
    EXPECT_EQ(t.enc_vec.recon_s16, &recon_s16_sse2);
    EXPECT_EQ(t.enc_vec.recon_s16_or_copy, &recon_s16_or_copy_sse2);
    EXPECT_EQ(t.enc_vec.dequant_8x8, &dequant_8x8_sse2);
    EXPECT_EQ(t.enc_vec.inverse_transform_8x8, &inverse_transform_8x8_sse2);
    EXPECT_EQ(t.enc_vec.edge_halve_121, &edge_halve_121_sse2);
    EXPECT_EQ(t.enc_vec.dpcm_reconstruct_sse2, &dpcm_reconstruct_sse2);
    EXPECT_EQ(t.enc_vec.copy_16x16_u8, &copy_16x16_u8_sse2);
    EXPECT_EQ(t.enc_vec.recon_u8_or_copy, &recon_u8_or_copy_sse2);
    EXPECT_EQ(t.enc_plain.copy_8x8_u8, &copy_8x8_u8);
    EXPECT_EQ(t.enc_plain.copy_16x16_u8, &copy_16x16_u8);
    EXPECT_EQ(t.enc_plain.recon_u8_or_copy, &recon_u8_or_copy);

    // Without SSE2 reported nothing of this file is installed.
    TovricCpuFeatures no_sse2 = cpu_features();
    // Only this flag is cleared and the cap is kAll, so it is the missing CPU feature, not the
    // cap, that keeps the plain kernels in place.
    no_sse2.sse2 = false;
    TovricDecTable d{};
    ASSERT_EQ(dec_install_kernels_for(&d, 1, 1, nullptr, no_sse2, TovricKernelCap::kAll), 0);
    EXPECT_EQ(d.recon_u8, &recon_u8);
    EXPECT_EQ(d.dequant_4x4, &dequant_4x4);
}

// ---- reconstruction --------------------------------------------------------------------------

// Runs an 8-bit reconstruction kernel pair on random blocks with guard bytes around the output.
template <typename Fn>
void compare_recon_u8(SimdRecon* s, std::mt19937& rng, Fn plain, Fn vec, const char* name) {
    // The last four modes carry bits above the low byte: 0x107 has low byte 7, 0x201 has 1, 0x100
    // has 0 and -255 has 1. They check that both kernels treat the upper bits alike.
    const int modes[] = {0, 1, 3, 7, 0x107, 0x201, 0x100, -255};
    for (int round = 0; round < kReconRounds; ++round) {
        // Sizes 5 and 0 are not block sizes. The buffers are made large enough for a 16x16 block
        // for any n other than 4 or 8, and the two kernels must agree there too.
        const int n = std::array<int, 5>{4, 8, 16, 5, 0}[rng() % 5];
        const int nn = n == 4 || n == 8 ? n : 16;
        // The residual stride grows in steps of 8 while the other two strides grow by 0 to 8
        // samples, so prediction and output rows often start at unaligned addresses.
        const int rs = nn + static_cast<int>(rng() % 3) * 8;
        const int ps = nn + static_cast<int>(rng() % 9);
        const int os = nn + static_cast<int>(rng() % 9);
        // The modulus has to match the number of entries in modes; the same holds for the size
        // array above.
        const int mode = modes[rng() % 8];
        // Half the rounds use residuals a decoder produces, half the whole 16-bit range.
        const bool small = round % 2 == 0;
        auto res = std::vector<int16_t>(static_cast<size_t>(rs) * nn);
        for (auto& r : res) r = small ? static_cast<int16_t>(s->rand_in(-300, 300)) : s->any16();
        auto pred = s->fill<uint8_t>(static_cast<size_t>(ps) * nn, [&] { return s->any8(); });
        // One spare row and the columns between nn and os hold a known pattern. Comparing whole
        // vectors then also catches one kernel writing outside the block where the other does not.
        std::vector<uint8_t> a(static_cast<size_t>(os) * (nn + 1), 0x5A), b = a;
        plain(res.data(), rs, pred.data(), ps, mode, n, os, a.data());
        vec(res.data(), rs, pred.data(), ps, mode, n, os, b.data());
        // A failed assertion returns from this helper only, so the calling test goes on to its
        // next kernel pair. The name argument tells the pairs apart in the output.
        ASSERT_EQ(a, b) << name << " n " << n << " mode " << mode << " round " << round;
    }
}

TEST_F(SimdRecon, ReconU8MatchesPlain) {
    // Four comparisons share one generator, so each sees different blocks. The last calls the
    // functions directly and so does not depend on what the tables hold.
    compare_recon_u8(this, rng, t.dec_plain.recon_u8, t.dec_vec.recon_u8, "dec recon_u8");
    compare_recon_u8(this, rng, t.enc_plain.recon_u8, t.enc_vec.recon_u8, "enc recon_u8");
    compare_recon_u8(this, rng, t.dec_plain.recon_u8_or_copy, t.dec_vec.recon_u8_or_copy,
                     "recon_u8_or_copy");
    compare_recon_u8(this, rng, &recon_u8, &recon_u8_sse2, "direct recon_u8");
}

TEST_F(SimdRecon, ReconU8EdgeCases) {
    alignas(16) int16_t res[256];
    alignas(16) uint8_t pred[256], out[256];
    std::memset(pred, 250, sizeof pred);
    // Expected values by hand: 250 + 10 = 260 clamps to 255; 250 - 300 = -50 clamps to 0; mode 3
    // ignores the residual and returns the prediction; 10 + 32767 = 32777 wraps to -32759 and then
    // clamps to 0.
    struct Case {
        int mode;
        int16_t r;
        int pred, want;
    } cases[] = {{1, 10, 250, 255},
                 {1, -300, 250, 0},
                 {3, 99, 250, 250},
                 {7, 32767, 10, 0} /* 16-bit sum wraps negative */};
    for (const Case& c : cases) {
        for (auto& r : res) r = c.r;
        std::memset(pred, c.pred, sizeof pred);
        recon_u8_sse2(res, 16, pred, 16, c.mode, 16, 16, out);
        for (uint8_t v : out) ASSERT_EQ(v, c.want) << c.mode << " " << c.r;
    }
    // In place, as the decoder reconstructs its working block.
    for (int i = 0; i < 256; ++i) {
        // A ramp gives each sample its own value, so a row or column written to the wrong place
        // shows up, as does a prediction sample read after it was overwritten.
        pred[i] = static_cast<uint8_t>(i);
        res[i] = 1;
    }
    // The prediction and output pointers are the same, with equal strides. The last sample, 255 +
    // 1, must clamp rather than wrap to 0.
    recon_u8_or_copy_sse2(res, 16, pred, 16, 1, 16, 16, pred);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(pred[i], i == 255 ? 255 : i + 1);
}

template <typename Fn>
void compare_recon_s16(SimdRecon* s, std::mt19937& rng, Fn plain, Fn vec, const char* name) {
    // Two of the modes again carry bits above the low byte, here over low bytes 7 and 1.
    const int modes[] = {0, 1, 3, 7, 0x107, 0x301};
    for (int round = 0; round < kReconRounds; ++round) {
        // Size 12 takes the place of an odd size here and, like 16, gets buffers for a 16x16
        // block.
        const int n = std::array<int, 4>{4, 8, 16, 12}[rng() % 4];
        const int nn = n == 4 || n == 8 ? n : 16;
        const int rs = nn + static_cast<int>(rng() % 3) * 8;
        const int ps = nn + static_cast<int>(rng() % 5);
        const int os = nn + static_cast<int>(rng() % 5);
        const int mode = modes[rng() % 6];
        // Reaches below 0 and above 16 on purpose, so the kernels must also agree on depths
        // outside the width of a sample. It is drawn for the or-copy form as well, which takes no
        // depth.
        const int bits = s->rand_in(-1, 17);
        auto res = s->fill<int16_t>(static_cast<size_t>(rs) * nn, [&] { return s->any16(); });
        auto pred = s->fill<uint16_t>(static_cast<size_t>(ps) * nn, [&] { return s->anyu16(); });
        std::vector<uint16_t> a(static_cast<size_t>(os) * (nn + 1), 0xA5A5), b = a;
        // The two kernel types differ by the trailing bits argument. The branch has to be if
        // constexpr, because the call that does not fit Fn would not compile if it were
        // instantiated. A new kernel signature needs its own branch.
        if constexpr (std::is_same_v<Fn, ReconS16Fn>) {
            plain(res.data(), rs, pred.data(), ps, mode, n, os, a.data(), bits);
            vec(res.data(), rs, pred.data(), ps, mode, n, os, b.data(), bits);
        } else {
            plain(res.data(), rs, pred.data(), ps, mode, n, os, a.data());
            vec(res.data(), rs, pred.data(), ps, mode, n, os, b.data());
        }
        ASSERT_EQ(a, b) << name << " n " << n << " mode " << mode << " bits " << bits;
    }
}

TEST_F(SimdRecon, ReconS16MatchesPlain) {
    // Fn is named explicitly because the helper picks its call by comparing Fn with ReconS16Fn
    // exactly.
    compare_recon_s16<ReconS16Fn>(this, rng, t.dec_plain.recon_s16, t.dec_vec.recon_s16, "dec");
    compare_recon_s16<ReconS16Fn>(this, rng, t.enc_plain.recon_s16, t.enc_vec.recon_s16, "enc");
    compare_recon_s16<ReconS16OrCopyFn>(this, rng, t.dec_plain.recon_s16_or_copy,
                                        t.dec_vec.recon_s16_or_copy, "dec or_copy");
    compare_recon_s16<ReconS16OrCopyFn>(this, rng, t.enc_plain.recon_s16_or_copy,
                                        t.enc_vec.recon_s16_or_copy, "enc or_copy");

    alignas(16) int16_t res[64];
    alignas(16) uint16_t pred[64], out[64];
    for (auto& p : pred) p = 500;
    // At 9 bits the ceiling is 511. 500 + 20 = 520 is clamped to it, and 500 + 32767 = 33267 must
    // be as well: were that sum wrapped to 16 bits it would be -32269 and clamp to 0. This differs
    // from the 8-bit kernel, where the sum does wrap.
    for (int16_t r : {int16_t{20}, int16_t{32767}}) {
        for (auto& v : res) v = r;
        recon_s16_sse2(res, 8, pred, 8, 7, 8, 8, out, 9);
        for (uint16_t v : out) ASSERT_EQ(v, 511);
    }
    for (auto& p : pred) p = 40000;  // read unsigned: the true sum saturates
    for (auto& v : res) v = 0;
    // With no bit depth to clamp to, the result tops out at 32767. Read as signed, 40000 would be
    // -25536 and the result would be something else.
    recon_s16_or_copy_sse2(res, 8, pred, 8, 1, 8, 8, out);
    for (uint16_t v : out) ASSERT_EQ(v, 32767);
}

// ---- inverse DPCM and copies -----------------------------------------------------------------

TEST_F(SimdRecon, DpcmReconstructMatchesPlain) {
    for (int round = 0; round < kReconRounds * 2; ++round) {
        // Sizes 2 and 0 and directions -1 and 2 are outside the normal set; the kernels have to
        // treat them alike.
        const int n = std::array<int, 5>{4, 8, 16, 2, 0}[rng() % 5];
        const int direction = rand_in(-1, 2);
        // A stride of 8 is enough even with n = 16, because the kernel changes only the top-left
        // 8x8 area of such a block.
        const int stride = std::array<int, 3>{8, 16, 24}[rng() % 3];
        auto a = fill<int16_t>(static_cast<size_t>(stride) * 16, [&] { return any16(); });
        // The kernels work in place, so each gets its own copy. The whole buffer is compared,
        // including what lies outside the block.
        auto b = a, c = a;
        t.dec_plain.dpcm_reconstruct_sse2(a.data(), n, 77, stride, direction);
        t.dec_vec.dpcm_reconstruct_sse2(b.data(), n, 77, stride, direction);
        t.enc_vec.dpcm_reconstruct_sse2(c.data(), n, 77, stride, direction);
        ASSERT_EQ(a, b) << "n " << n << " dir " << direction << " stride " << stride;
        ASSERT_EQ(a, c);
    }
    int16_t blk[16];
    for (auto& v : blk) v = 1;
    // Direction 0 accumulates down the columns: with ones as input, row y ends up holding y + 1.
    dpcm_reconstruct_sse2(blk, 4, 0, 4, 0);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(blk[i], i / 4 + 1);
    for (auto& v : blk) v = 1;
    // Direction 1 accumulates along the rows, so column x holds x + 1.
    dpcm_reconstruct_sse2(blk, 4, 0, 4, 1);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(blk[i], i % 4 + 1);
    // A 16x16 block: only its top-left 8x8 area changes.
    int16_t big[256];
    for (auto& v : big) v = 1;
    dpcm_reconstruct_sse2(big, 16, 0, 16, 0);
    // Inside the 8x8 area the rows count 1 to 8. Elsewhere the original ones must remain, in the
    // right half of the upper rows as well as in the lower rows.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(big[i], (i % 16 < 8 && i / 16 < 8) ? i / 16 + 1 : 1);
}

TEST_F(SimdRecon, BlockCopiesMatchPlain) {
    for (int round = 0; round < 50; ++round) {
        // Source and destination strides are drawn separately, so a kernel that mixes them up
        // fails. Strides of at least 16 serve the 8x8 copy too.
        const int ss = 16 + rand_in(0, 20), ds = 16 + rand_in(0, 20);
        auto src = fill<uint8_t>(static_cast<size_t>(ss) * 16, [&] { return any8(); });
        // The seventeenth row and the padding columns keep 0x33. For the 8x8 copy, so does the
        // rest of the 16x16 area.
        std::vector<uint8_t> a(static_cast<size_t>(ds) * 17, 0x33), b = a, c = a, d = a;
        t.dec_plain.copy_16x16_u8(src.data(), a.data(), ss, ds);
        t.dec_vec.copy_16x16_u8(src.data(), b.data(), ss, ds);
        ASSERT_EQ(a, b);
        t.enc_plain.copy_8x8_u8(src.data(), c.data(), ss, ds);
        t.enc_vec.copy_8x8_u8(src.data(), d.data(), ss, ds);
        ASSERT_EQ(c, d);
    }
}

// ---- colour transform and mode maps ----------------------------------------------------------

TEST_F(SimdRecon, ColourForwardLineMatchesPlain) {
    for (int round = 0; round < kReconRounds; ++round) {
        // Forty samples leave seven after the 33 that are converted. As 33 is two groups of 16
        // plus one, the last sample does not fit into full 16-byte steps.
        auto g = fill<uint8_t>(40, [&] { return any8(); });
        auto b = fill<uint8_t>(40, [&] { return any8(); });
        auto r = fill<uint8_t>(40, [&] { return any8(); });
        std::vector<uint16_t> y1(40, 7), cg1(40, 7), co1(40, 7), y2 = y1, cg2 = cg1, co2 = co1;
        ycocg_r_forward_line(g.data(), b.data(), r.data(), y1.data(), cg1.data(), co1.data(), 5);
        ycocg_r_forward_line_sse2(g.data(), b.data(), r.data(), y2.data(), cg2.data(), co2.data(),
                                  5);
        ASSERT_EQ(y1, y2);
        ASSERT_EQ(cg1, cg2);
        ASSERT_EQ(co1, co2);
        ASSERT_EQ(y2[33], 7);  // exactly 33 samples, whatever the count
    }
    uint8_t g[33], b[33], r[33];
    std::memset(g, 255, 33);
    std::memset(b, 0, 33);
    std::memset(r, 0, 33);
    uint16_t y[33], cg[33], co[33];
    // Only green is set, so the red-blue difference is 0 and the green difference is 255. Luma is
    // 255 >> 1 = 127. Both differences are stored with 256 added, giving cg = 511 and co = 256.
    // The count argument is 0 and 33 samples are still written.
    ycocg_r_forward_line_sse2(g, b, r, y, cg, co, 0);
    for (int i = 0; i < 33; ++i) {
        ASSERT_EQ(y[i], 127);
        ASSERT_EQ(cg[i], 511);
        ASSERT_EQ(co[i], 256);
    }
}

TEST_F(SimdRecon, ColourInverseMatchesPlainAndRoundTrips) {
    for (int round = 0; round < kReconRounds; ++round) {
        // Lossy blocks can hold any value; lossless ones hold forward-transform output.
        const bool any = round % 2 == 0;
        std::vector<uint16_t> y(256), cg(256), co(256);
        std::vector<uint8_t> g0(256), b0(256), r0(256);
        if (any) {
            for (int i = 0; i < 256; ++i) {
                y[i] = anyu16();
                // Three quarters of the chroma values are 0..600, a little past the 1..511 that
                // the forward transform yields with its offset of 256. The rest can be any 16-bit
                // value.
                cg[i] = static_cast<uint16_t>(rand_in(0, 3) ? rand_in(0, 600) : anyu16());
                co[i] = static_cast<uint16_t>(rand_in(0, 3) ? rand_in(0, 600) : anyu16());
            }
        } else {
            for (int i = 0; i < 256; ++i) {
                g0[i] = any8();
                b0[i] = any8();
                r0[i] = any8();
            }
            // The forward transform takes blue before green, while the inverse below writes green
            // before blue. Swapping the arguments would still compile, as the types are the same.
            colour_fwd_16x16(b0.data(), g0.data(), r0.data(), y.data(), cg.data(), co.data());
        }
        const int os = 16 + rand_in(0, 8);
        // The planes start at 1, so the columns past 16 show a stray write when a wider stride was
        // drawn.
        std::vector<uint8_t> pg(static_cast<size_t>(os) * 16, 1), pb = pg, pr = pg, vg = pg,
                                                                  vb = pg, vr = pg;
        ycocg_r_inverse_16x16(y.data(), cg.data(), co.data(), pg.data(), pb.data(), pr.data(), os);
        ycocg_r_inverse_16x16_sse2(y.data(), cg.data(), co.data(), vg.data(), vb.data(), vr.data(),
                                   os);
        ASSERT_EQ(pg, vg);
        ASSERT_EQ(pb, vb);
        ASSERT_EQ(pr, vr);
        // The colour transform is reversible, so forward output must return the exact source
        // bytes. Random values have no source to compare with.
        if (!any) {
            for (int i = 0; i < 256; ++i) {
                const size_t o = static_cast<size_t>(i / 16) * os + i % 16;
                ASSERT_EQ(vg[o], g0[i]);
                ASSERT_EQ(vb[o], b0[i]);
                ASSERT_EQ(vr[o], r0[i]);
            }
        }
    }
    // Red is formed from the clamped blue.
    uint16_t y[256], cg[256], co[256];
    // After the 256 offset is removed, cg is 0 and co is 256. Blue is 0 - 128, clamped to 0, and
    // red is then 0 + 256, clamped to 255. Formed from the unclamped blue, red would be -128 + 256
    // = 128, so the case tells the two orders apart.
    for (int i = 0; i < 256; ++i) {
        y[i] = 0;
        cg[i] = 256;
        co[i] = 512;
    }
    uint8_t g[256], b[256], r[256];
    ycocg_r_inverse_16x16_sse2(y, cg, co, g, b, r, 16);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(g[i], 0);
        ASSERT_EQ(b[i], 0);
        ASSERT_EQ(r[i], 255);
    }
}

TEST_F(SimdRecon, ModeMapFillsMatchPlain) {
    for (int flag : {0, 1, 2, -1}) {
        for (int alpha = 0; alpha < 2; ++alpha) {
            std::vector<uint8_t> a[4], b[4];
            uint8_t* pa[4];
            uint8_t* pb[4];
            for (int m = 0; m < 4; ++m) {
                // Each map gets a different starting value, so a fill that lands in the wrong map
                // is visible. With a stride of 12 and 8 rows, the offset of row 2, column 4 leaves
                // cells on all sides of it to check.
                a[m].assign(12 * 8, static_cast<uint8_t>(9 + m));
                b[m] = a[m];
                pa[m] = a[m].data();
                pb[m] = b[m].data();
            }
            if (alpha) {
                mode_map_fill_dc_alpha(pa, 12, 12 * 2 + 4);
                mode_map_fill_dc_alpha_x86(pb, 12, 12 * 2 + 4);
            } else {
                mode_map_fill_dc(pa, 12, 12 * 2 + 4, flag);
                mode_map_fill_dc_x86(pb, 12, 12 * 2 + 4, flag);
            }
            for (int m = 0; m < 4; ++m) ASSERT_EQ(a[m], b[m]) << flag << " " << alpha << " " << m;
            if (!alpha) {
                // Map 1 is written only when flag is exactly 1; for 0, 2 and -1 it keeps its
                // starting value of 10.
                EXPECT_EQ(b[1][12 * 2 + 4], flag == 1 ? 2 : 10);
            }
        }
    }
    // An absent alpha map is left alone.
    std::vector<uint8_t> m0(64, 0);
    uint8_t* maps[4] = {m0.data(), nullptr, nullptr, nullptr};
    mode_map_fill_dc_alpha_x86(maps, 8, 0);
    // With flag 2 the null maps must not be touched by this form either. Map 0 is filled with 2,
    // and the check below reads row 3, column 3 of it.
    mode_map_fill_dc_x86(maps, 8, 0, 2);
    EXPECT_EQ(m0[8 * 3 + 3], 2);
}

// ---- chroma halving and block maps -----------------------------------------------------------

TEST_F(SimdRecon, EdgeHalvingMatchesPlain) {
    const bool ssse3 = cpu_features().ssse3;
    for (int round = 0; round < kReconRounds; ++round) {
        auto line = fill<uint8_t>(32, [&] { return any8(); });
        // Round 0 gives the largest sums: 255 + 2 * 255 + 255 + 2 = 1022 does not fit a byte, so
        // arithmetic that is too narrow would show.
        if (round == 0) line.assign(32, 255);
        if (round == 1)
            for (int i = 0; i < 32; ++i) line[i] = i % 2 ? 255 : 0;
        // Halving happens in place, so each kernel needs its own copy. The results are compared
        // over all 32 bytes, including the upper half.
        auto a = line, b = line, c = line, d = line, e = line;
        t.dec_plain.edge_halve_121(a.data());
        t.dec_vec.edge_halve_121(b.data());
        ASSERT_EQ(a, b);
        t.enc_plain.edge_halve_avg(c.data());
        t.enc_vec.edge_halve_avg(d.data());
        ASSERT_EQ(c, d);
        if (ssse3) {
            edge_halve_avg_ssse3(e.data());
            ASSERT_EQ(c, e);
        }
        if (round == 1) {
            // The line alternates 0, 255. Output k is centred on input 2k, so it gets (255 + 2 * 0
            // + 255 + 2) >> 2 = 128. The first output has no left neighbour and gives (0 + 0 + 255
            // + 2) >> 2 = 64. Bytes 16 to 31 are not written.
            EXPECT_EQ(b[0], 64);
            for (int k = 1; k < 16; ++k) EXPECT_EQ(b[k], 128);
            for (int k = 16; k < 32; ++k) EXPECT_EQ(b[k], k % 2 ? 255 : 0);
        }
    }
}

TEST_F(SimdRecon, DownsamplingMatchesPlain) {
    for (int round = 0; round < kReconRounds; ++round) {
        auto in = fill<uint8_t>(256, [&] { return any8(); });
        // The horizontal form writes 8 x 16 = 128 bytes, and the 16 after them are a guard. The
        // vertical form writes less, so more of its buffer serves as guard.
        std::vector<uint8_t> a(128 + 16, 0x11), b = a, c = a, d = a;
        t.dec_plain.downsample_h_121(in.data(), a.data());
        t.dec_vec.downsample_h_121(in.data(), b.data());
        ASSERT_EQ(a, b);
        t.enc_plain.downsample_v_avg(in.data(), c.data());
        t.enc_vec.downsample_v_avg(in.data(), d.data());
        ASSERT_EQ(c, d);
        // The pair gives the 16x16 -> 8x8 chroma form.
        std::vector<uint8_t> h(128), v(64), whole(64);
        // The horizontal pass has to come first, since its 128 bytes are the input of the vertical
        // one. Both passes round, so equality with the single kernel also fixes the order and the
        // rounding of the intermediate values.
        downsample_h_121_sse2(in.data(), h.data());
        downsample_v_avg_sse2(h.data(), v.data());
        downsample_16x16_to_8x8(in.data(), whole.data());
        ASSERT_EQ(v, whole);
    }
}

TEST_F(SimdRecon, BlockMapsMatchTheClipTableExhaustively) {
    // Every pair of bytes: 256 pairs per call, 256 calls.
    const uint8_t* clip = codec_clip_table();
    const bool sse41 = cpu_features().sse41;
    for (int av = 0; av < 256; ++av) {
        uint8_t a[256], b[256];
        for (int i = 0; i < 256; ++i) {
            // A holds one value for the whole block while B runs through 0..255. The outer loop
            // then steps A.
            a[i] = static_cast<uint8_t>(av);
            b[i] = static_cast<uint8_t>(i);
        }
        uint8_t p1[256], v1[256], p2[256], v2[256];
        std::memcpy(p1, a, 256);
        std::memcpy(v1, a, 256);
        std::memcpy(p2, a, 256);
        std::memcpy(v2, a, 256);
        recon_map_16x16(p1, b, clip);
        // The vector forms get null in place of the clip table, so they have to compute the clamp
        // themselves and must not read through that pointer.
        recon_map_16x16_sse2(v1, b, nullptr);
        ASSERT_EQ(0, std::memcmp(p1, v1, 256)) << av;
        residual_map_16x16(p2, b, clip);
        residual_map_16x16_sse2(v2, b, nullptr);
        ASSERT_EQ(0, std::memcmp(p2, v2, 256)) << av;
        if (sse41) {
            // An 8x8 block covers only 64 values of B, so four calls are needed for the full
            // range. A is constant, which is why its first 64 bytes serve each part.
            for (int part = 0; part < 4; ++part) {
                uint8_t p3[64], v3[64];
                std::memcpy(p3, a, 64);
                std::memcpy(v3, a, 64);
                residual_map_8x8(p3, b + 64 * part, clip);
                residual_map_8x8_sse41(v3, b + 64 * part, nullptr);
                ASSERT_EQ(0, std::memcmp(p3, v3, 64)) << av;
            }
        }
    }
    // A = B maps to 128, and the recon map of that against B returns A.
    uint8_t a[256], b[256];
    // Multiplying by 7 modulo 256 gives each byte value once, because 7 is odd, and in an order
    // that is not a plain ramp.
    for (int i = 0; i < 256; ++i) a[i] = b[i] = static_cast<uint8_t>(i * 7);
    residual_map_16x16_sse2(a, b, nullptr);
    for (uint8_t v : a) ASSERT_EQ(v, 128);
    recon_map_16x16_sse2(a, b, nullptr);
    ASSERT_EQ(0, std::memcmp(a, b, 256));
}

// ---- dequantisers ----------------------------------------------------------------------------

int16_t sat16(int64_t v) {
    return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// The vector arithmetic: 32-bit (wrapping) product and shift, saturated to 16 bits.
void dequant_model(int16_t* c, int count, int q, const int16_t* scale, int base) {
    // Works in place. The multiplication cannot overflow, as a product of two 16-bit values fits
    // in 32 bits. The left shift is done unsigned so that lost high bits are well defined.
    // Wrapping comes before saturation, so a product that overflows 32 bits does not necessarily
    // end at a limit.
    for (int i = 0; i < count; ++i) {
        const uint32_t p = static_cast<uint32_t>(c[i] * scale[i]);
        int32_t v;
        if (q >= base)
            v = static_cast<int32_t>(p << (q - base));
        else
            v = (static_cast<int32_t>(p) + (1 << (base - 1 - q))) >> (base - q);
        // For a right shift, half the divisor was added first: with base 4, q = 3 and a product of
        // 25 the result is (25 + 1) >> 1 = 13.
        c[i] = sat16(v);
    }
}

TEST_F(SimdRecon, DequantisersMatchPlainOnCodecValues) {
    for (int round = 0; round < kReconRounds * 2; ++round) {
        // Gives dc = 1 in a quarter of the rounds and splits the rest between 7 and 0. Only the
        // value 1 selects the DC-only form; 7 must act like 0.
        const int qp = rand_in(0, 51), dc = rand_in(0, 3) == 0 ? 1 : rand_in(0, 1) ? 7 : 0;
        const int div = qp / 6, mod = qp % 6;
        // Levels whose dequantised values stay inside 16 bits.
        const int lim4 = level_limit(4, qp, 32700), lim8 = level_limit(8, qp, 32700);
        const int lim16 = level_limit(16, qp, 32700);
        auto c4 = fill<int16_t>(16, [&] { return static_cast<int16_t>(rand_in(-lim4, lim4)); });
        auto c8 = fill<int16_t>(64, [&] { return static_cast<int16_t>(rand_in(-lim8, lim8)); });
        auto c16 = fill<int16_t>(256, [&] { return static_cast<int16_t>(rand_in(-lim16, lim16)); });
        auto a4 = c4, b4 = c4, a8 = c8, b8 = c8, a16 = c16, b16 = c16, e16 = c16;
        t.dec_plain.dequant_4x4(a4.data(), div, dequant_scale_4x4[mod], dc);
        t.dec_vec.dequant_4x4(b4.data(), div, dequant_scale_4x4[mod], dc);
        ASSERT_EQ(a4, b4) << qp << " " << dc;
        t.enc_plain.dequant_8x8(a8.data(), div, dequant_scale_8x8[mod], dc);
        t.enc_vec.dequant_8x8(b8.data(), div, dequant_scale_8x8[mod], dc);
        ASSERT_EQ(a8, b8) << qp << " " << dc;
        t.dec_plain.dequant_16x16(a16.data(), div, dequant_scale_16x16[mod], dc);
        t.dec_vec.dequant_16x16(b16.data(), div, dequant_scale_16x16[mod], dc);
        t.enc_vec.dequant_16x16(e16.data(), div, dequant_scale_16x16[mod], dc);
        ASSERT_EQ(a16, b16) << qp << " " << dc;
        ASSERT_EQ(a16, e16);
    }
}

TEST_F(SimdRecon, DequantisersSaturateFullBlocksAndWrapTheDcForm) {
    for (int round = 0; round < kReconRounds; ++round) {
        // div runs over 0..8, the values that qp 0..51 can give, which covers both the right and
        // the left shift for the 4x4 and 8x8 forms.
        const int div = rand_in(0, 8), mod = rand_in(0, 5);
        auto c4 = fill<int16_t>(16, [&] { return any16(); });
        auto c8 = fill<int16_t>(64, [&] { return any16(); });
        auto c16 = fill<int16_t>(256, [&] { return any16(); });
        auto m4 = c4, m8 = c8, v4 = c4, v8 = c8, v16 = c16;
        dequant_model(m4.data(), 16, div, dequant_scale_4x4[mod], 4);
        dequant_model(m8.data(), 64, div, dequant_scale_8x8[mod], 6);
        // 7 is passed as the dc argument while the model handles the full block, so this also
        // checks that 7 is not taken for DC-only.
        dequant_4x4_sse2(v4.data(), div, dequant_scale_4x4[mod], 7);
        dequant_8x8_sse2(v8.data(), div, dequant_scale_8x8[mod], 0);
        ASSERT_EQ(m4, v4);
        ASSERT_EQ(m8, v8);
        dequant_16x16_sse2(v16.data(), div, dequant_scale_16x16[mod], 7);
        for (int i = 0; i < 256; ++i) {
            // The 16x16 form cannot use dequant_model: it shifts left by div first, then adds 4
            // and shifts right by 3. The high bits are lost before the right shift, so it wraps
            // earlier than a single net shift would.
            const uint32_t p = static_cast<uint32_t>(c16[i] * dequant_scale_16x16[mod]) << div;
            ASSERT_EQ(v16[i], sat16(static_cast<int32_t>(p + 4u) >> 3)) << i;
        }
        // The DC-only forms keep the low 16 bits of element 0 (as the plain kernels do) and
        // touch nothing else.
        auto p4 = c4, d4 = c4, p8 = c8, d8 = c8, p16 = c16, d16 = c16;
        dequant_4x4(p4.data(), div, dequant_scale_4x4[mod], 1);
        dequant_4x4_sse2(d4.data(), div, dequant_scale_4x4[mod], 1);
        dequant_8x8(p8.data(), div, dequant_scale_8x8[mod], 1);
        dequant_8x8_sse2(d8.data(), div, dequant_scale_8x8[mod], 1);
        dequant_16x16(p16.data(), div, dequant_scale_16x16[mod], 1);
        dequant_16x16_sse2(d16.data(), div, dequant_scale_16x16[mod], 1);
        ASSERT_EQ(p4, d4);
        ASSERT_EQ(p8, d8);
        ASSERT_EQ(p16, d16);
    }
    int16_t c[16] = {2047};
    const int16_t m[16] = {400};
    // 2047 * 400 = 818800, and with div 8 against base 4 it is shifted left by 4 to 13100800, far
    // above the 16-bit limit.
    dequant_4x4_sse2(c, 8, m, 7);
    EXPECT_EQ(c[0], 32767);
    int16_t z[256] = {10};
    // 10 * 72 << 2 = 2880, and (2880 + 4) >> 3 = 360.
    dequant_16x16_sse2(z, 2, 72, 0);
    EXPECT_EQ(z[0], 360);
    for (int i = 1; i < 256; ++i) ASSERT_EQ(z[i], 0);
}

// ---- inverse transforms ----------------------------------------------------------------------

int16_t w16(int v) {
    return static_cast<int16_t>(v);
}

// The 4x4 and 8x8 transforms in 16-bit wrapping arithmetic throughout.
void idct4_model(int16_t* c) {
    // One four-point butterfly. The rounding term enters e0 and e1, which between them feed the
    // four outputs, so it reaches each of them once. The first pass gives 0 and the second 32,
    // half of the final divisor 64.
    auto step = [](int16_t d0, int16_t d1, int16_t d2, int16_t d3, int rnd, int16_t o[4]) {
        const int16_t e0 = w16(w16(d0 + d2) + rnd), e1 = w16(w16(d0 - d2) + rnd);
        const int16_t e2 = w16((d1 >> 1) - d3), e3 = w16(d1 + (d3 >> 1));
        o[0] = w16(e0 + e3);
        o[1] = w16(e1 + e2);
        o[2] = w16(e1 - e2);
        o[3] = w16(e0 - e3);
    };
    int16_t t[4][4];
    // The input index is v + 4 * h, so vertical frequency runs along a row of the array, while the
    // result is written as ordinary rows of samples. Input and output layouts are therefore
    // transposed. The intermediate array lets the second pass overwrite c.
    for (int v = 0; v < 4; ++v) step(c[v], c[v + 4], c[v + 8], c[v + 12], 0, t[v]);
    for (int x = 0; x < 4; ++x) {
        int16_t o[4];
        step(t[0][x], t[1][x], t[2][x], t[3][x], 32, o);
        for (int y = 0; y < 4; ++y) c[4 * y + x] = w16(o[y] >> 6);
    }
}

// One eight-point butterfly: a0, a2, a4, a6 come from the even inputs and a1, a3, a5, a7 from the
// odd ones. The nested w16 calls follow the order of the additions. The shifts act on wrapped
// values, so terms must not be merged into a wider sum.
void idct8_step_model(const int16_t d[8], int16_t o[8]) {
    const int16_t a0 = w16(d[0] + d[4]), a4 = w16(d[0] - d[4]);
    const int16_t a2 = w16((d[2] >> 1) - d[6]), a6 = w16(d[2] + (d[6] >> 1));
    const int16_t b0 = w16(a0 + a6), b2 = w16(a4 + a2), b4 = w16(a4 - a2), b6 = w16(a0 - a6);
    const int16_t a1 = w16(w16(w16(d[5] - d[3]) - d[7]) - (d[7] >> 1));
    const int16_t a3 = w16(w16(w16(d[1] + d[7]) - d[3]) - (d[3] >> 1));
    const int16_t a5 = w16(w16(w16(d[7] - d[1]) + d[5]) + (d[5] >> 1));
    const int16_t a7 = w16(w16(w16(d[3] + d[5]) + d[1]) + (d[1] >> 1));
    const int16_t b1 = w16(a1 + (a7 >> 2)), b7 = w16(a7 - (a1 >> 2));
    const int16_t b3 = w16(a3 + (a5 >> 2)), b5 = w16((a3 >> 2) - a5);
    o[0] = w16(b0 + b7);
    o[1] = w16(b2 + b5);
    o[2] = w16(b4 + b3);
    o[3] = w16(b6 + b1);
    o[4] = w16(b6 - b1);
    o[5] = w16(b4 - b3);
    o[6] = w16(b2 - b5);
    o[7] = w16(b0 - b7);
}

void idct8_model(int16_t* c) {
    // Rounding is added to the DC coefficient once, before both passes. DC reaches each output
    // unshifted, so this equals adding 32 before the final shift by 6. Near the top it wraps:
    // 32767 + 32 becomes -32737, and >> 6 gives -512.
    c[0] = w16(c[0] + 32);
    int16_t tmp[64];
    for (int v = 0; v < 8; ++v) {
        int16_t d[8], o[8];
        for (int h = 0; h < 8; ++h) d[h] = c[v + 8 * h];
        idct8_step_model(d, o);
        // The first pass stores its output transposed, so the second can read eight consecutive
        // values per column. As in the 4x4 model, the coefficients are indexed v + 8 * h.
        for (int m = 0; m < 8; ++m) tmp[8 * m + v] = o[m];
    }
    for (int x = 0; x < 8; ++x) {
        int16_t o[8];
        idct8_step_model(tmp + 8 * x, o);
        for (int y = 0; y < 8; ++y) c[8 * y + x] = w16(o[y] >> 6);
    }
}

// The 16x16 transform with both passes saturated to 16 bits.
void idct16_model(int16_t* c) {
    int16_t tmp[256];
    for (int h = 0; h < 16; ++h)
        for (int y = 0; y < 16; ++y) {
            int64_t sum = 0;
            for (int v = 0; v < 16; ++v) sum += transform_matrix_16[v][y] * c[16 * v + h];
            // Unlike the smaller sizes, the coefficients lie with vertical frequency as the row,
            // and the sums are 64-bit, so nothing wraps. The first pass must be saturated here,
            // before the second uses it; clamping only at the end would give other results.
            tmp[16 * y + h] = sat16((sum + 64) >> 7);
        }
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            int64_t sum = 0;
            for (int h = 0; h < 16; ++h) sum += transform_matrix_16[h][x] * tmp[16 * y + h];
            c[16 * y + x] = sat16((sum + 2048) >> 12);
        }
}

TEST_F(SimdRecon, InverseTransformsMatchPlainOnCodecValues) {
    for (int round = 0; round < kReconRounds * 2; ++round) {
        // Coefficient magnitudes for which no intermediate leaves 16 bits; a quarter of the
        // rounds are sparse blocks with a few large coefficients.
        const bool sparse = round % 4 == 0;
        // Returns a generator that holds lim and sparse by value, so it stays valid after gen
        // returns. In sparse rounds about nine of ten coefficients are 0 and the others reach four
        // times the limit.
        auto gen = [&](int lim) {
            return [this, lim, sparse] {
                if (sparse)
                    return static_cast<int16_t>(rand_in(0, 9) ? 0 : rand_in(-lim * 4, lim * 4));
                return static_cast<int16_t>(rand_in(-lim, lim));
            };
        };
        // 8x8 gets the smallest limit because more terms add up in 16 bits than for 4x4. The 16x16
        // form can take more, since its first pass divides by 128 before narrowing.
        auto c4 = fill<int16_t>(16, gen(1000));
        auto c8 = fill<int16_t>(64, gen(400));
        auto c16 = fill<int16_t>(256, gen(2000));
        auto a4 = c4, b4 = c4, a8 = c8, b8 = c8, a16 = c16, b16 = c16;
        t.dec_plain.inverse_transform_4x4(a4.data(), 0);
        t.dec_vec.inverse_transform_4x4(b4.data(), 0);
        ASSERT_EQ(a4, b4) << round;
        t.enc_plain.inverse_transform_8x8(a8.data(), 7);
        t.enc_vec.inverse_transform_8x8(b8.data(), 7);
        ASSERT_EQ(a8, b8) << round;
        t.dec_plain.inverse_transform_16x16(a16.data(), 0);
        t.dec_vec.inverse_transform_16x16(b16.data(), 0);
        ASSERT_EQ(a16, b16) << round;
        // DC-only blocks: the vector forms give element 0 of the plain ones.
        for (int dc : {c4[0], c8[0], c16[0]}) {
            int16_t p4[16] = {static_cast<int16_t>(dc)}, v4[16] = {static_cast<int16_t>(dc)};
            int16_t p8[64] = {static_cast<int16_t>(dc)}, v8[64] = {static_cast<int16_t>(dc)};
            int16_t p16[256] = {static_cast<int16_t>(dc)}, v16[256] = {static_cast<int16_t>(dc)};
            // A stray coefficient next to the DC value; the two DC-only forms have to leave it the
            // same.
            v16[5] = p16[5] = 1234;
            inverse_transform_4x4(p4, 1);
            inverse_transform_4x4_sse2(v4, 1);
            inverse_transform_8x8(p8, 1);
            inverse_transform_8x8_sse2(v8, 1);
            inverse_transform_16x16(p16, 1);
            inverse_transform_16x16_sse2(v16, 1);
            ASSERT_EQ(0, std::memcmp(p4, v4, sizeof p4)) << dc;
            ASSERT_EQ(0, std::memcmp(p8, v8, sizeof p8)) << dc;
            ASSERT_EQ(0, std::memcmp(p16, v16, sizeof p16)) << dc;
            // ...which is the value the full transform gives every sample of that block.
            int16_t f4[16] = {static_cast<int16_t>(dc)}, f8[64] = {static_cast<int16_t>(dc)};
            inverse_transform_4x4_sse2(f4, 0);
            inverse_transform_8x8_sse2(f8, 0);
            for (int16_t v : f4) ASSERT_EQ(v, v4[0]) << dc;
            for (int16_t v : f8) ASSERT_EQ(v, v8[0]) << dc;
        }
    }
}

TEST_F(SimdRecon, InverseTransformsOnTheWholeSixteenBitRange) {
    for (int round = 0; round < kReconRounds; ++round) {
        auto c4 = fill<int16_t>(16, [&] { return any16(); });
        auto c8 = fill<int16_t>(64, [&] { return any16(); });
        auto c16 = fill<int16_t>(256, [&] { return any16(); });
        // The models and the kernels both work in place, so the models get their copies before
        // either runs.
        auto m4 = c4, m8 = c8, m16 = c16;
        idct4_model(m4.data());
        idct8_model(m8.data());
        idct16_model(m16.data());
        inverse_transform_4x4_sse2(c4.data(), 0);
        inverse_transform_8x8_sse2(c8.data(), 0);
        inverse_transform_16x16_sse2(c16.data(), 0);
        ASSERT_EQ(m4, c4);
        ASSERT_EQ(m8, c8);
        ASSERT_EQ(m16, c16);
    }
    // DC-only blocks: the full form fills the block, the dc_only form writes element 0 alone.
    struct Case {
        // For 4x4, (100 + 32) >> 6 = 2. With -100 the sum is -68, and the arithmetic shift rounds
        // down to -2, not towards 0 to -1.
        int n, dc_only, dc, want0;
    } cases[] = {{4, 1, 100, 2},
                 {4, 0, 100, 2},
                 {4, 1, -100, -2},
                 {4, 0, -100, -2},
                 {8, 1, 32767, -512} /* the +32 wraps */,
                 {8, 0, 32767, -512},
                 {4, 1, 32767, -512},
                 {16, 1, 64, 1},
                 {16, 1, 1000, 8},
                 {16, 0, 1000, 8},
                 {4, 0, 64, 1},
                 {8, 0, 64, 1}};
    for (const Case& c : cases) {
        int16_t blk[256] = {static_cast<int16_t>(c.dc)};
        if (c.dc_only) blk[c.n * c.n - 1] = 77;  // not a codec input: shows it is left alone
        if (c.n == 4) inverse_transform_4x4_sse2(blk, c.dc_only);
        if (c.n == 8) inverse_transform_8x8_sse2(blk, c.dc_only);
        if (c.n == 16) inverse_transform_16x16_sse2(blk, c.dc_only);
        // The DC-only form gives one valid sample and the caller has to spread it over the block;
        // the full form is checked on all n * n samples.
        const int fill_count = c.dc_only ? 1 : c.n * c.n;
        for (int i = 0; i < fill_count; ++i) ASSERT_EQ(blk[i], c.want0) << c.n << " " << c.dc;
        if (c.dc_only) {
            ASSERT_EQ(blk[c.n * c.n - 1], 77) << c.n;
        }
    }
    // Rows of 1, 1, 0, -1 for vertical frequency 1 of a 4x4 block; all zeros stay zeros.
    int16_t b4[16] = {0, 64};
    // Element 1 is vertical frequency 1 in the transposed layout. The first pass spreads 64 along
    // the row; the second has e0 = e1 = 32, e2 = 32 and e3 = 64, giving 96, 64, 0 and -32, which
    // >> 6 turns into 1, 1, 0 and -1.
    inverse_transform_4x4_sse2(b4, 0);
    const int rows[4] = {1, 1, 0, -1};
    for (int i = 0; i < 16; ++i) ASSERT_EQ(b4[i], rows[i / 4]);
    int16_t zero[256] = {};
    inverse_transform_16x16_sse2(zero, 0);
    inverse_transform_8x8_sse2(zero, 0);
    inverse_transform_4x4_sse2(zero, 0);
    for (int16_t v : zero) ASSERT_EQ(v, 0);
}

// The decoder's chain for one coded block: dequantise, inverse transform, reconstruct.
TEST_F(SimdRecon, DecoderBlockChainMatchesPlain) {
    for (int round = 0; round < kReconRounds * 2; ++round) {
        const int n = std::array<int, 3>{4, 8, 16}[round % 3];
        // cls is used twice: as the reconstruction mode, and to choose the DC-only forms when it
        // is 1. Both values add the residual to the prediction.
        const int qp = rand_in(0, 51), cls = rand_in(0, 2) ? 7 : 1;
        const int div = qp / 6, mod = qp % 6;
        alignas(16) int16_t a[256] = {}, b[256] = {};
        // Dequantised values inside the range where no transform intermediate leaves 16 bits;
        // at the coarsest quantisers that leaves DC-only blocks.
        const int lim = level_limit(n, qp, n == 4 ? 1000 : n == 8 ? 400 : 2000);
        // With a limit of 0, only element 0 is set and max below makes its range -1..1, so the
        // block is not always zero. Otherwise the first count elements in array order are filled.
        const int count = cls == 1 || lim == 0 ? 1 : rand_in(1, n * n);
        for (int i = 0; i < count; ++i)
            a[i] = b[i] = static_cast<int16_t>(rand_in(-std::max(lim, 1), std::max(lim, 1)));
        const TovricDecTable* tabs[2] = {&t.dec_plain, &t.dec_vec};
        int16_t* blocks[2] = {a, b};
        uint8_t pred[256], out[2][256];
        for (auto& p : pred) p = any8();
        for (int k = 0; k < 2; ++k) {
            const TovricDecTable* d = tabs[k];
            int16_t* c = blocks[k];
            // The same flag must go to the dequantiser and to the inverse transform. The DC-only
            // forms give a result in element 0 alone, and in mode 1 both tables must turn that
            // into the same block.
            const int dc = cls == 1 ? 1 : 0;
            if (n == 4) {
                d->dequant_4x4(c, div, dequant_scale_4x4[mod], dc);
                d->inverse_transform_4x4(c, dc);
            } else if (n == 8) {
                d->dequant_8x8(c, div, dequant_scale_8x8[mod], dc);
                d->inverse_transform_8x8(c, dc);
            } else {
                d->dequant_16x16(c, div, dequant_scale_16x16[mod], dc);
                d->inverse_transform_16x16(c, dc);
            }
            // The residual block is packed with a stride of n, while prediction and output use 16.
            d->recon_u8(c, n, pred, 16, cls, n, 16, out[k]);
        }
        // out is not initialised, so only the n x n samples that were written may be compared.
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                ASSERT_EQ(out[0][16 * y + x], out[1][16 * y + x])
                    << n << " qp " << qp << " cls " << cls;
    }
}

}  // namespace
}  // namespace tovric

#endif  // TOVRIC_SIMD_RECON_X86
