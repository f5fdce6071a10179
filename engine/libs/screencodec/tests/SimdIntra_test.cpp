// The vector intra predictors against their plain twins, through the kernel tables (the test cap
// puts both forms in the same run) and called directly.
#include "SimdIntra.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Cpu.h"
#include "IntraPred.h"
#include "KernelTable.h"
#include "StreamBuilder.h"
#include "tovric/Decoder.h"

namespace tovric {

namespace {

// The block sizes at which the angular kernels are compared with their plain twins. Other sizes
// have tests of their own further down.
constexpr int kSizes[] = {4, 8, 16};
// Values outside the kernel modes 0..17: the DC block.
constexpr int kOutOfRange[] = {18, -1, 1000};
// The largest sample that is still non-negative in a signed 16-bit lane. The edges are stored as
// uint16_t, so larger values could be written but would read as negative there.
constexpr int kMaxS16 = 32767;

using U8 = std::vector<uint8_t>;
using S16 = std::vector<uint16_t>;

// Both features are needed because the first vector set mixes SSE2 and SSSE3 kernels. Tests that
// call a vector kernel directly must skip when this is false, or they would run instructions the
// processor lacks.
bool have_vector_set() {
    return cpu_features().sse2 && cpu_features().ssse3;
}

// Tables filled with the plain kernels only and with the first vector set.
struct IntraTables {
    // The decoder and the encoder have separate tables with separate installers, so both are
    // filled and checked. The tables start zeroed, and a test that needs them builds its own set.
    TovricDecTable dec_plain{}, dec_vec{};
    TovricEncTable enc_plain{}, enc_vec{};
    IntraTables() {
        const TovricCpuFeatures& f = cpu_features();
        EXPECT_EQ(
            dec_install_kernels_for(&dec_plain, 1, 1, nullptr, f, TovricKernelCap::kPlainOnly), 0);
        EXPECT_EQ(
            dec_install_kernels_for(&dec_vec, 1, 1, nullptr, f, TovricKernelCap::kFirstVectorSet),
            0);
        EXPECT_EQ(
            enc_install_kernels_for(&enc_plain, 1, 1, nullptr, f, TovricKernelCap::kPlainOnly), 0);
        EXPECT_EQ(
            enc_install_kernels_for(&enc_vec, 1, 1, nullptr, f, TovricKernelCap::kFirstVectorSet),
            0);
    }
};

// Edge values: uniformly random, or drawn from the extremes only, or constant extremes.
template <typename T>
std::vector<T> edge(std::mt19937& rng, int kind, int max) {
    std::vector<T> e(TOVRIC_EDGE_LEN);  // exactly the callers' length, so overreads are caught
    std::uniform_int_distribution<int> any(0, max), bit(0, 1);
    for (auto& v : e) {
        switch (kind) {
            case 0:
                v = static_cast<T>(any(rng));
                break;
            case 1:
                // Neighbouring samples jump between 0 and max, which gives the interpolation its
                // largest differences.
                v = static_cast<T>(bit(rng) ? max : 0);
                break;
            case 2:
                v = static_cast<T>(max);
                break;
            case 3:
                v = 0;
                break;
            default:
                // Values within 3 of either end, where rounding or saturation shows first: with
                // max 255 they are 0..3 or 252..255.
                v = static_cast<T>(any(rng) < max / 2 ? any(rng) % 4 : max - any(rng) % 4);
                break;
        }
    }
    return e;
}

// Must match the switch in edge(): kinds 0 to 3 have their own case and 4 takes the default. A
// larger count would repeat the default kind.
constexpr int kKinds = 5;
constexpr int kIntraRounds = 60;  // per kind, size and mode

// Labels a failed comparison. Some tests put another number in the kind or round place, such as
// the constant sample value or the offset in a guard area.
std::string where(int n, int mode, int kind, int round) {
    return "n " + std::to_string(n) + " mode " + std::to_string(mode) + " kind " +
           std::to_string(kind) + " round " + std::to_string(round);
}

template <typename T>
std::string rows(const std::vector<T>& b, int n) {
    // Reads n * n samples packed without padding, so b must hold at least that many.
    std::string s;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) s += std::to_string(b[static_cast<size_t>(y * n + x)]) + " ";
        s += "/ ";
    }
    return s;
}

// ---- table installation --------------------------------------------------------------------

TEST(SimdIntraTest, VectorSetFillsTheIntraSlots) {
    // GTEST_SKIP returns from the function it stands in, so it has to be written in the test body
    // and not in a helper.
    if (!have_vector_set()) GTEST_SKIP() << "no SSSE3";
    IntraTables t;
    // Of the four kernels in this set the 16-bit angular one needs SSSE3 and the others SSE2.
    // Address checks make sure that the comparisons below, which go through the tables, do reach
    // the vector code.
    EXPECT_EQ(t.dec_vec.intra_pred_planar, &intra_pred_planar_u8_sse2);
    EXPECT_EQ(t.dec_vec.intra_pred_angular, &intra_pred_angular_u8_sse2);
    EXPECT_EQ(t.dec_vec.intra_pred_planar_s16, &intra_pred_planar_s16_sse2);
    EXPECT_EQ(t.dec_vec.intra_pred_angular_s16, &intra_pred_angular_s16_ssse3);
    EXPECT_EQ(t.enc_vec.intra_pred_planar, &intra_pred_planar_u8_sse2);
    EXPECT_EQ(t.enc_vec.intra_pred_angular, &intra_pred_angular_u8_sse2);
    EXPECT_EQ(t.enc_vec.intra_pred_planar_s16, &intra_pred_planar_s16_sse2);
    EXPECT_EQ(t.enc_vec.intra_pred_angular_s16, &intra_pred_angular_s16_ssse3);

    EXPECT_EQ(t.dec_plain.intra_pred_planar, &intra_pred_planar);
    EXPECT_EQ(t.dec_plain.intra_pred_angular, &intra_pred_angular);
    EXPECT_EQ(t.dec_plain.intra_pred_planar_s16, &intra_pred_planar_s16);
    EXPECT_EQ(t.dec_plain.intra_pred_angular_s16, &intra_pred_angular_s16);
    EXPECT_EQ(t.enc_plain.intra_pred_angular_s16, &intra_pred_angular_s16);

    // The default cap installs the same kernels.
    TovricEncTable all{};
    // Sets added by the higher cap must not replace the angular kernels of the first set.
    ASSERT_EQ(enc_install_kernels_for(&all, 1, 1, nullptr, cpu_features(), TovricKernelCap::kAll),
              0);
    EXPECT_EQ(all.intra_pred_angular_s16, &intra_pred_angular_s16_ssse3);
    EXPECT_EQ(all.intra_pred_angular, &intra_pred_angular_u8_sse2);
}

// ---- bit-exact against the plain kernels ---------------------------------------------------

TEST(SimdIntraTest, AngularU8MatchesPlainForEveryModeAndSize) {
    if (!have_vector_set()) GTEST_SKIP() << "no SSSE3";
    IntraTables t;
    std::mt19937 rng(1);
    // 3 sizes, 18 modes, 5 kinds and 60 rounds make 16200 pairs of edges.
    for (int n : kSizes)
        for (int mode = 0; mode <= 17; ++mode)
            for (int kind = 0; kind < kKinds; ++kind)
                for (int round = 0; round < kIntraRounds; ++round) {
                    // The two edges are drawn separately, so left[0] and top[0] usually differ. A
                    // kernel that took the corner sample from the other array than its plain twin
                    // would be found here.
                    const U8 left = edge<uint8_t>(rng, kind, 255),
                             top = edge<uint8_t>(rng, kind, 255);
                    const size_t area = static_cast<size_t>(n * n);
                    U8 want(area), dec(area), enc(area), direct(area);
                    t.dec_plain.intra_pred_angular(left.data(), top.data(), want.data(), n, mode);
                    t.dec_vec.intra_pred_angular(left.data(), top.data(), dec.data(), n, mode);
                    t.enc_vec.intra_pred_angular(left.data(), top.data(), enc.data(), n, mode);
                    // Called directly as well, so the kernel is covered independently of what the
                    // tables hold.
                    intra_pred_angular_u8_sse2(left.data(), top.data(), direct.data(), n, mode);
                    ASSERT_EQ(dec, want) << where(n, mode, kind, round);
                    ASSERT_EQ(enc, want) << where(n, mode, kind, round);
                    ASSERT_EQ(direct, want) << where(n, mode, kind, round);
                }
}

TEST(SimdIntraTest, AngularS16MatchesPlainForEveryModeAndSize) {
    if (!have_vector_set()) GTEST_SKIP() << "no SSSE3";
    IntraTables t;
    std::mt19937 rng(2);
    // 511 keeps the samples small. With 32767 a weighted sum reaches 32 * 32767, far outside 16
    // bits, so the products have to be formed in wider lanes.
    for (int max : {511, kMaxS16})
        for (int n : kSizes)
            for (int mode = 0; mode <= 17; ++mode)
                for (int kind = 0; kind < kKinds; ++kind)
                    for (int round = 0; round < kIntraRounds; ++round) {
                        const S16 left = edge<uint16_t>(rng, kind, max),
                                  top = edge<uint16_t>(rng, kind, max);
                        const size_t area = static_cast<size_t>(n * n);
                        S16 want(area), dec(area), enc(area), direct(area);
                        intra_pred_angular_s16(left.data(), top.data(), want.data(), n, mode);
                        t.dec_vec.intra_pred_angular_s16(left.data(), top.data(), dec.data(), n,
                                                         mode);
                        t.enc_vec.intra_pred_angular_s16(left.data(), top.data(), enc.data(), n,
                                                         mode);
                        intra_pred_angular_s16_ssse3(left.data(), top.data(), direct.data(), n,
                                                     mode);
                        ASSERT_EQ(dec, want) << where(n, mode, kind, round) << " max " << max;
                        ASSERT_EQ(enc, want) << where(n, mode, kind, round) << " max " << max;
                        ASSERT_EQ(direct, want) << where(n, mode, kind, round) << " max " << max;
                    }
}

TEST(SimdIntraTest, AngularS16GivesTheDcBlockOutsideTheModes) {
    if (!have_vector_set()) GTEST_SKIP() << "no SSSE3";
    std::mt19937 rng(3);
    for (int n : kSizes)
        for (int mode : kOutOfRange)
            for (int kind = 0; kind < kKinds; ++kind) {
                const S16 left = edge<uint16_t>(rng, kind, kMaxS16),
                          top = edge<uint16_t>(rng, kind, kMaxS16);
                const size_t area = static_cast<size_t>(n * n);
                S16 dc(area), got(area);
                // The expected block is the plain kernel's mode 0, not its answer for the same odd
                // mode, so the DC fallback itself is pinned down and not just agreement between
                // the two forms.
                intra_pred_angular_s16(left.data(), top.data(), dc.data(), n, 0);
                intra_pred_angular_s16_ssse3(left.data(), top.data(), got.data(), n, mode);
                ASSERT_EQ(got, dc) << where(n, mode, kind, 0);
            }
}

TEST(SimdIntraTest, PlanarMatchesPlainInBothSampleWidths) {
    if (!have_vector_set()) GTEST_SKIP() << "no SSSE3";
    IntraTables t;
    std::mt19937 rng(4);
    for (int n : kSizes)
        for (int kind = 0; kind < kKinds; ++kind)
            for (int round = 0; round < 4 * kIntraRounds; ++round) {
                const size_t area = static_cast<size_t>(n * n);
                const U8 l8 = edge<uint8_t>(rng, kind, 255), t8 = edge<uint8_t>(rng, kind, 255);
                U8 want8(area), dec8(area), enc8(area), direct8(area);
                t.dec_plain.intra_pred_planar(l8.data(), t8.data(), want8.data(), n);
                t.dec_vec.intra_pred_planar(l8.data(), t8.data(), dec8.data(), n);
                t.enc_vec.intra_pred_planar(l8.data(), t8.data(), enc8.data(), n);
                intra_pred_planar_u8_sse2(l8.data(), t8.data(), direct8.data(), n);
                // Planar takes no mode; the 17 passed to where() is a filler in the message.
                ASSERT_EQ(dec8, want8) << where(n, 17, kind, round);
                ASSERT_EQ(enc8, want8) << where(n, 17, kind, round);
                ASSERT_EQ(direct8, want8) << where(n, 17, kind, round);

                // Odd rounds use the full signed 16-bit range and even rounds stay within 511, so
                // both occur for each size and kind.
                const int max = round % 2 ? kMaxS16 : 511;
                const S16 l16 = edge<uint16_t>(rng, kind, max),
                          t16 = edge<uint16_t>(rng, kind, max);
                S16 want16(area), dec16(area), enc16(area), direct16(area);
                t.dec_plain.intra_pred_planar_s16(l16.data(), t16.data(), want16.data(), n);
                t.dec_vec.intra_pred_planar_s16(l16.data(), t16.data(), dec16.data(), n);
                t.enc_vec.intra_pred_planar_s16(l16.data(), t16.data(), enc16.data(), n);
                intra_pred_planar_s16_sse2(l16.data(), t16.data(), direct16.data(), n);
                ASSERT_EQ(dec16, want16) << where(n, 17, kind, round) << " max " << max;
                ASSERT_EQ(enc16, want16) << where(n, 17, kind, round) << " max " << max;
                ASSERT_EQ(direct16, want16) << where(n, 17, kind, round) << " max " << max;
            }
}

TEST(SimdIntraTest, PlanarU8OtherSizesFollowThePlainForm) {
    if (!have_vector_set()) GTEST_SKIP() << "no SSSE3";
    std::mt19937 rng(5);
    // Takes in sizes that are not a power of two and those without a comparison above, where the
    // vector entry still has to return the plain result.
    for (int n = 1; n <= 32; ++n) {
        // Arrays as long as the plain form reads for this size.
        U8 left(static_cast<size_t>(std::max(n + 1, TOVRIC_EDGE_LEN))), top(left.size());
        // Planar reads up to index n, so n + 1 entries are needed once that exceeds the usual edge
        // length. Storing the raw generator output keeps its low byte, which covers 0..255.
        for (auto& v : left) v = static_cast<uint8_t>(rng());
        for (auto& v : top) v = static_cast<uint8_t>(rng());
        const size_t area = static_cast<size_t>(n * n);
        U8 want(area), got(area);
        intra_pred_planar(left.data(), top.data(), want.data(), n);
        intra_pred_planar_u8_sse2(left.data(), top.data(), got.data(), n);
        ASSERT_EQ(got, want) << "n " << n;
    }
}

// ---- the worked examples -------------------------------------------------------------------

struct Example {
    int mode;
    std::vector<int> block;     // 4 x 4, rows top to bottom
    std::vector<int> s16 = {};  // the 16-bit block where it differs (the 8-bit form's DC modes)
};

// left = {10, 15, 25, 35, 45, 55, 65, 75, 85}, top = {10, 20, ..., 90}, n = 4.
const std::vector<Example>& angular_examples() {
    // Mode 0 averages samples 1..4 of both edges: (120 + 140 + 4) >> 3 = 33. The angled modes step
    // in 1/32 samples: in mode 7 the first row moves 13/32 from 20 towards 30, giving 24, and the
    // second 26/32, giving 28. Mode 3 steps by -13/32, so its first sample lies 19/32 of the way
    // from 10 to 20 and rounds to 16.
    static const std::vector<Example> ex = {
        {0, std::vector<int>(16, 33)},
        {5, {20, 30, 40, 50, 20, 30, 40, 50, 20, 30, 40, 50, 20, 30, 40, 50}},
        {13, {15, 15, 15, 15, 25, 25, 25, 25, 35, 35, 35, 35, 45, 45, 45, 45}},
        {1, {10, 20, 30, 40, 15, 10, 20, 30, 25, 15, 10, 20, 35, 25, 15, 10}},
        {9, {30, 40, 50, 60, 40, 50, 60, 70, 50, 60, 70, 80, 60, 70, 80, 90}},
        {17, {25, 35, 45, 55, 35, 45, 55, 65, 45, 55, 65, 75, 55, 65, 75, 85}},
        {7, {24, 34, 44, 54, 28, 38, 48, 58, 32, 42, 52, 62, 36, 46, 56, 66}},
        {3, {16, 26, 36, 46, 12, 22, 32, 42, 13, 18, 28, 38, 19, 14, 24, 34}},
        {15, {19, 23, 27, 31, 29, 33, 37, 41, 39, 43, 47, 51, 49, 53, 57, 61}},
        {11, {13, 11, 14, 23, 21, 17, 14, 12, 31, 27, 23, 19, 41, 37, 33, 29}},
        // Angles -21 (vertical) and +21 (horizontal): DC in the 8-bit form.
        {2,
         std::vector<int>(16, 33),
         {13, 23, 33, 43, 15, 17, 27, 37, 25, 10, 20, 30, 31, 19, 14, 24}},
        {16,
         std::vector<int>(16, 33),
         {22, 28, 35, 41, 32, 38, 45, 51, 42, 48, 55, 61, 52, 58, 65, 71}},
    };
    return ex;
}

template <typename T>
void example_edges(std::vector<T>& left, std::vector<T>& top) {
    // Only entries 0..8 carry values, which is 2n + 1 for n = 4; modes 9 and 17 use the last of
    // them in their bottom right sample. The zeros behind make a read past that point change the
    // result.
    left.assign(TOVRIC_EDGE_LEN, 0);
    top.assign(TOVRIC_EDGE_LEN, 0);
    const int l[9] = {10, 15, 25, 35, 45, 55, 65, 75, 85};
    for (int i = 0; i < 9; ++i) {
        left[static_cast<size_t>(i)] = static_cast<T>(l[i]);
        top[static_cast<size_t>(i)] = static_cast<T>(10 * (i + 1));
    }
}

TEST(SimdIntraTest, WorkedExamplesAtFourByFour) {
    if (!have_vector_set()) GTEST_SKIP() << "no SSSE3";
    U8 l8, t8;
    S16 l16, t16;
    example_edges(l8, t8);
    example_edges(l16, t16);
    // This loop has to run before the planar part, which overwrites the example edges.
    for (const Example& e : angular_examples()) {
        U8 b8(16);
        S16 b16(16);
        intra_pred_angular_u8_sse2(l8.data(), t8.data(), b8.data(), 4, e.mode);
        intra_pred_angular_s16_ssse3(l16.data(), t16.data(), b16.data(), 4, e.mode);
        EXPECT_EQ(std::vector<int>(b8.begin(), b8.end()), e.block)
            << "u8 mode " << e.mode << ": " << rows(b8, 4);
        // The plain 16-bit form is held to the written numbers too, so an error common to both
        // forms cannot pass as agreement.
        S16 plain16(16);
        intra_pred_angular_s16(l16.data(), t16.data(), plain16.data(), 4, e.mode);
        const std::vector<int>& want16 = e.s16.empty() ? e.block : e.s16;
        EXPECT_EQ(std::vector<int>(b16.begin(), b16.end()), want16)
            << "s16 mode " << e.mode << ": " << rows(b16, 4);
        EXPECT_EQ(std::vector<int>(plain16.begin(), plain16.end()), want16)
            << "plain s16 mode " << e.mode << ": " << rows(plain16, 4);
    }
    // Planar reads only [1..n]: the same block with other corners and far samples.
    const std::vector<int> planar = {25, 33, 41, 49, 32, 38, 43, 49,
                                     39, 42, 45, 48, 46, 46, 47, 48};
    // Both ends of the range are tried, since a stray read might happen not to change the result
    // for one of them.
    for (int far : {0, 255}) {
        for (size_t i = 0; i < l8.size(); ++i) {
            // Leaves the four samples that planar uses and overwrites the corner and everything
            // from index 5 on. A kernel that took its far corner from index n + 1 would fail here.
            if (i >= 1 && i <= 4) continue;
            l8[i] = t8[i] = static_cast<uint8_t>(far);
            l16[i] = t16[i] = static_cast<uint16_t>(far);
        }
        U8 b8(16);
        S16 b16(16);
        intra_pred_planar_u8_sse2(l8.data(), t8.data(), b8.data(), 4);
        intra_pred_planar_s16_sse2(l16.data(), t16.data(), b16.data(), 4);
        EXPECT_EQ(std::vector<int>(b8.begin(), b8.end()), planar) << rows(b8, 4);
        EXPECT_EQ(std::vector<int>(b16.begin(), b16.end()), planar) << rows(b16, 4);
    }
}

TEST(SimdIntraTest, PlanarU8SixteenFromBlackLeftAndWhiteTop) {
    if (!have_vector_set()) GTEST_SKIP() << "no SSSE3";
    const U8 left(TOVRIC_EDGE_LEN, 0), top(TOVRIC_EDGE_LEN, 255);
    U8 b(256);
    intra_pred_planar_u8_sse2(left.data(), top.data(), b.data(), 16);
    // With left 0 and top 255 the sum is 255 * ((x + 1) + (15 - y)) + 16, shifted right by 5. At
    // the origin that is 4096 >> 5 = 128, next to it 4351 >> 5 = 135, and at x = 15 it is 7921 >>
    // 5 = 247.
    EXPECT_EQ(b[0], 128);
    EXPECT_EQ(b[1], 135);
    EXPECT_EQ(b[2], 143);
    EXPECT_EQ(b[3], 151);
    EXPECT_EQ(b[15], 247);
    // In the bottom row the weight of the top edge is 0 and only the far right corner counts: x =
    // 0 gives 271 >> 5 = 8 and x = 15 gives 4096 >> 5 = 128.
    for (int x = 0; x < 16; ++x) EXPECT_EQ(b[static_cast<size_t>(15 * 16 + x)], 8 * (x + 1)) << x;
}

TEST(SimdIntraTest, ConstantEdgesGiveConstantBlocks) {
    if (!have_vector_set()) GTEST_SKIP() << "no SSSE3";
    for (int n : kSizes) {
        const size_t area = static_cast<size_t>(n * n);
        // Weights that add up to the divisor must return the constant unchanged. 1 shows a lost
        // rounding term and 255 an overflow or a wrong saturation.
        for (int v : {0, 1, 128, 255}) {
            const U8 e(TOVRIC_EDGE_LEN, static_cast<uint8_t>(v));
            for (int mode = 0; mode <= 17; ++mode) {
                U8 b(area);
                intra_pred_angular_u8_sse2(e.data(), e.data(), b.data(), n, mode);
                // The sample value v stands in the kind place of the message.
                ASSERT_EQ(b, U8(area, static_cast<uint8_t>(v))) << where(n, mode, v, 0);
            }
            U8 p(area);
            intra_pred_planar_u8_sse2(e.data(), e.data(), p.data(), n);
            ASSERT_EQ(p, U8(area, static_cast<uint8_t>(v))) << n << " " << v;
        }
        // At 32767 a result that is one too high would turn negative in a signed lane.
        for (int v : {0, 511, kMaxS16}) {
            const S16 e(TOVRIC_EDGE_LEN, static_cast<uint16_t>(v));
            for (int mode = 0; mode <= 17; ++mode) {
                S16 b(area);
                intra_pred_angular_s16_ssse3(e.data(), e.data(), b.data(), n, mode);
                ASSERT_EQ(b, S16(area, static_cast<uint16_t>(v))) << where(n, mode, v, 0);
            }
            S16 p(area);
            intra_pred_planar_s16_sse2(e.data(), e.data(), p.data(), n);
            ASSERT_EQ(p, S16(area, static_cast<uint16_t>(v))) << n << " " << v;
        }
    }
}

// ---- sizes and bounds ----------------------------------------------------------------------

TEST(SimdIntraTest, NothingIsWrittenPastTheBlock) {
    if (!have_vector_set()) GTEST_SKIP() << "no SSSE3";
    std::mt19937 rng(6);
    // 64 elements on either side, wider than a 16-byte store, so a store that runs over the end or
    // starts too early lands in the pattern and not outside the vector.
    constexpr int kGuard = 64;
    for (int n : kSizes) {
        const size_t area = static_cast<size_t>(n * n);
        const U8 l8 = edge<uint8_t>(rng, 0, 255), t8 = edge<uint8_t>(rng, 0, 255);
        const S16 l16 = edge<uint16_t>(rng, 0, kMaxS16), t16 = edge<uint16_t>(rng, 0, kMaxS16);
        // 0..17 are the angular modes; 18 is used in this loop to select planar and is not passed
        // to a kernel.
        for (int mode = 0; mode <= 18; ++mode) {
            U8 b8(area + 2 * kGuard, 0xA5);
            S16 b16(area + 2 * kGuard, 0xA5A5);
            if (mode <= 17)
                intra_pred_angular_u8_sse2(l8.data(), t8.data(), b8.data() + kGuard, n, mode);
            else
                intra_pred_planar_u8_sse2(l8.data(), t8.data(), b8.data() + kGuard, n);
            if (mode <= 17)
                intra_pred_angular_s16_ssse3(l16.data(), t16.data(), b16.data() + kGuard, n, mode);
            else
                intra_pred_planar_s16_sse2(l16.data(), t16.data(), b16.data() + kGuard, n);
            // Only the guards are compared. The block between them holds prediction output, which
            // other tests check.
            for (int g = 0; g < kGuard; ++g) {
                ASSERT_EQ(b8[static_cast<size_t>(g)], 0xA5) << where(n, mode, 0, g);
                ASSERT_EQ(b8[area + kGuard + static_cast<size_t>(g)], 0xA5) << where(n, mode, 0, g);
                ASSERT_EQ(b16[static_cast<size_t>(g)], 0xA5A5) << where(n, mode, 0, g);
                ASSERT_EQ(b16[area + kGuard + static_cast<size_t>(g)], 0xA5A5)
                    << where(n, mode, 0, g);
            }
        }
    }
}

TEST(SimdIntraTest, AngularU8TreatsLargeSizesAsSixteenAndIgnoresSmallOnes) {
    if (!have_vector_set()) GTEST_SKIP() << "no SSSE3";
    std::mt19937 rng(7);
    const U8 left = edge<uint8_t>(rng, 0, 255), top = edge<uint8_t>(rng, 0, 255);
    for (int mode = 0; mode <= 17; ++mode) {
        // The buffer has room for a full 32 x 32 block, so a kernel that did write that size would
        // be caught by the comparison and not run out of bounds.
        U8 want(256), got(32 * 32, 0x5A);
        intra_pred_angular(left.data(), top.data(), want.data(), 16, mode);
        intra_pred_angular_u8_sse2(left.data(), top.data(), got.data(), 32, mode);
        // The 256 samples are packed with a stride of 16, not 32, so they can be compared as one
        // run from the start of the buffer.
        ASSERT_TRUE(std::equal(want.begin(), want.end(), got.begin())) << mode;
        for (size_t i = 256; i < got.size(); ++i) ASSERT_EQ(got[i], 0x5A) << mode;
        // A size below 16 that is neither 4 nor 8 would not fit a 16 x 16 block: nothing is
        // written.
        for (int n : {-1, 0, 1, 2, 12}) {
            // Large enough for 16 x 16, the most a kernel would write if it took such a size for
            // the default.
            U8 small(256, 0x5A);
            intra_pred_angular_u8_sse2(left.data(), top.data(), small.data(), n, mode);
            ASSERT_EQ(small, U8(256, 0x5A)) << mode << " n " << n;
        }
    }
}

// ---- the decoder with the vector set ---------------------------------------------------------

using Bytes = std::vector<uint8_t>;

// Restores the process-wide kernel cap when a test ends.
class IntraCapGuard {
public:
    IntraCapGuard() : saved_(tovric_kernel_cap()) {}
    ~IntraCapGuard() { tovric_set_kernel_cap(saved_); }
    IntraCapGuard(const IntraCapGuard&) = delete;
    IntraCapGuard& operator=(const IntraCapGuard&) = delete;

private:
    TovricKernelCap saved_;
};

// Decodes a one-picture stream with the given cap; the four planes, or empty on failure.
std::vector<Bytes> decode_with(Bytes stream, TovricKernelCap cap, int w, int h) {
    // The cap is set before the decoder is created and stays changed on return, so a caller needs
    // an IntraCapGuard. The stream is taken by value, which gives each run its own bytes.
    tovric_set_kernel_cap(cap);
    TovricDecParams params{1, nullptr};
    int err = 0;
    TovricDecoder* dec = tovric_dec_create(&params, &err);
    // ASSERT works only in functions that return void, so failures are recorded with EXPECT and
    // the null case returns by hand.
    EXPECT_NE(dec, nullptr) << err;
    if (!dec) return {};
    std::vector<Bytes> planes(4, Bytes(static_cast<size_t>(w * h), 0));
    TovricBufferDesc in{stream.data(), static_cast<int32_t>(stream.size())};
    const int rc = tovric_dec_decode(dec, &in, nullptr);
    EXPECT_EQ(rc, 0);
    TovricImageDesc dst{};
    dst.format = 43;
    // Each plane is w * h bytes with rows packed at w, so sample (x, y) is at y * w + x in the
    // result.
    for (int p = 0; p < 4; ++p) {
        dst.origin[p] = planes[static_cast<size_t>(p)].data();
        dst.row_bytes[p] = w;
        dst.rows[p] = h;
    }
    // Pulls only after a successful decode. Otherwise the decode error is carried on, so either
    // failure ends in an empty result, and the decoder is deleted on both paths.
    const int pulled = rc == 0 ? tovric_dec_pull(dec, &dst) : rc;
    EXPECT_EQ(pulled, 0);
    tovric_dec_delete(dec);
    return pulled == 0 ? planes : std::vector<Bytes>{};
}

// Writes 3 * 256 sample bytes after aligning, one run per plane. It advances the shared generator,
// so the order of the macroblocks decides the content of the picture.
void put_random_pcm(test::Bits& w, std::mt19937& rng) {
    w.mb_type(5).align();
    Bytes samples(256);
    for (int p = 0; p < 3; ++p) {
        for (auto& v : samples) v = static_cast<uint8_t>(rng());
        w.bytes(samples);
    }
}

// One intra macroblock predicted with coded mode `mode` everywhere: one 16 x 16 unit
// (structure 0), four 8 x 8 units (1) or sixteen 4 x 4 blocks (2); its neighbours are PCM.
void put_intra(test::Bits& w, int mode, int structure) {
    // luma_mode takes the mode to code, then the modes of the left and upper neighbours. Coded
    // mode 2 is passed for neighbours outside the macroblock, which are PCM.
    w.mb_type(3).bit(0);
    if (structure == 0) {
        w.bit(0).luma_mode(mode, 2, 2).chroma_mode(4).cbp3(0);
        return;
    }
    w.bit(1);
    for (int q = 0; q < 4; ++q) {
        // Quadrants 1 and 3 have their left neighbour inside the macroblock, quadrants 2 and 3
        // their upper one; those were coded with `mode`.
        const int ql = (q & 1) ? mode : 2;
        const int qa = (q >> 1) ? mode : 2;
        if (structure == 1) {
            w.bit(0).luma_mode(mode, ql, qa).chroma_mode(4).cbp3(0);
        } else {
            w.bit(1);
            // The same rule one level down: block 0 of quadrant 1 has `mode` on its left and 2
            // above, while block 2 of that quadrant has `mode` on both sides.
            for (int b = 0; b < 4; ++b)
                w.luma_mode(mode, (b & 1) ? mode : ql, (b >> 1) ? mode : qa);
            w.chroma_mode(4).ue(26);  // pattern 0 at QP 0
        }
    }
}

TEST(SimdIntraTest, DecoderGivesThePlainPictureWithTheVectorSet) {
    if (!have_vector_set()) GTEST_SKIP() << "no SSSE3";
    IntraCapGuard guard;
    // Two macroblock rows: PCM noise above; below, PCM and intra macroblocks alternate, one
    // intra macroblock per coded mode 0..17, so every prediction reads noisy edges.
    constexpr int kCols = 36, kW = 16 * kCols, kH = 32;
    struct Case {
        int colour_space, planar, qp, structure;
    };
    // The rows give colour space, planar flag, QP and block structure. In colour space 3 the
    // structure is not used: the test codes one 16 x 16 unit per plane there.
    const Case cases[] = {
        {0, 1, 0, 0},  {0, 1, 0, 1}, {0, 1, 0, 2},
        {0, 1, 20, 0}, {3, 0, 0, 0},  // packed RGB, lossless colour transform: 16-bit planes
        {3, 0, 24, 0},                // packed RGB, lossy
    };
    for (const Case& c : cases) {
        // The sum differs for each of the six cases (100, 101, 102, 120, 121, 145), so each gets
        // its own noise.
        std::mt19937 rng(static_cast<uint32_t>(100 + c.structure + 7 * c.colour_space + c.qp));
        test::HeaderFields f;
        f.width = kW;
        f.height = kH;
        f.slice_rows = 8;
        f.colour_space_index = c.colour_space;
        f.planar = c.planar;
        test::SliceFields s;
        s.qp = s.qp2 = c.qp;
        // Built once and decoded twice, so the kernel cap is the only difference between the two
        // pictures.
        const Bytes stream =
            test::concat({test::header_unit(f), test::slice_unit(s, [&](test::Bits& w) {
                              for (int x = 0; x < kCols; ++x) put_random_pcm(w, rng);
                              for (int x = 0; x < kCols; ++x) {
                                  if (x % 2 == 0) {
                                      put_random_pcm(w, rng);
                                  } else if (c.colour_space == 3) {
                                      w.mb_type(3).bit(0);
                                      // The three planes carry their own mode here, so the unit is
                                      // written three times, without a chroma mode.
                                      for (int p = 0; p < 3; ++p)
                                          w.bit(0).luma_mode(x / 2, 2, 2).cbp3(0);
                                  } else {
                                      put_intra(w, x / 2, c.structure);
                                  }
                              }
                          })});
        const std::vector<Bytes> plain = decode_with(stream, TovricKernelCap::kPlainOnly, kW, kH);
        const std::vector<Bytes> vec =
            decode_with(stream, TovricKernelCap::kFirstVectorSet, kW, kH);
        // decode_with returns an empty list on failure, so the sizes must be checked before the
        // planes are indexed.
        ASSERT_EQ(plain.size(), 4u);
        ASSERT_EQ(vec.size(), 4u);
        // Starts at row 16, as the upper macroblock row is all PCM and involves no prediction. The
        // fourth plane is left out. The mode in the message applies to odd macroblock columns; the
        // even ones are PCM.
        for (int p = 0; p < 3; ++p)
            for (int y = 16; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const size_t i = static_cast<size_t>(y * kW + x);
                    ASSERT_EQ(vec[static_cast<size_t>(p)][i], plain[static_cast<size_t>(p)][i])
                        << "case " << c.colour_space << "/" << c.qp << "/" << c.structure
                        << " plane " << p << " at " << x << "," << y << " (coded mode "
                        << (x / 16) / 2 << ")";
                }
    }
}

// A damaged lossless stream of the colour transform: a residual that takes a 16-bit sample far
// below 0, read by the predictions of the next blocks (coded modes 2 and 17), decodes to the
// same picture with every kernel set the processor has. The rebuilt sample is kept to the
// plane's range, so the vector predictors (signed 16-bit lanes) see what the plain ones see.
TEST(SimdIntraTest, ADamagedLosslessSampleDecodesAlikeWithEveryKernelSet) {
    IntraCapGuard guard;
    constexpr int kW = 16, kH = 16;
    // The plain set comes first and serves as the reference, so this test is not skipped without
    // SSSE3. It then only checks that the stream decodes.
    std::vector<TovricKernelCap> caps{TovricKernelCap::kPlainOnly};
    if (have_vector_set())
        caps.insert(caps.end(), {TovricKernelCap::kFirstVectorSet, TovricKernelCap::kAll});
    const int kModes[] = {2, 17};  // modes whose vector predictors differed on such samples
    for (int mode : kModes) {
        test::HeaderFields f;
        f.width = kW;
        f.height = kH;
        f.colour_space_index = 3;  // packed RGB: 16-bit planes at QP 0
        f.planar = 0;
        test::SliceFields s;
        s.qp = s.qp2 = 0;
        const Bytes stream =
            test::concat({test::header_unit(f), test::slice_unit(s, [&](test::Bits& w) {
                              w.mb_type(3).bit(0);
                              for (int p = 0; p < 3; ++p) {
                                  // Quadrant 0 in 4x4 blocks: block 0 (DC) codes a level of
                                  // -200 at its last sample, the corner the others read.
                                  w.bit(1).bit(1);
                                  w.luma_mode(2, 2, 2);
                                  // Blocks 1 and 2 each touch block 0 on one side and the
                                  // macroblock border on the other, and both count as mode 2.
                                  // Block 3, coded next, has blocks 2 and 1 as neighbours, so both
                                  // are `mode`.
                                  w.luma_mode(mode, 2, 2).luma_mode(mode, 2, 2);
                                  w.luma_mode(mode, mode, mode);
                                  w.ue(31);  // block 0 only
                                  // The low four bits, 15, put the level at the last of the 16
                                  // samples, and 199 is its magnitude 200 less one. (199 << 4) |
                                  // 15 is 3199, and 127 more makes the coded value 3326.
                                  w.ue(0).pair_code(127 + ((199 << 4) | 15), 1);
                                  // The other three quadrants code no residual, so whatever
                                  // differs in them was carried over by prediction from quadrant
                                  // 0.
                                  for (int q = 1; q < 4; ++q) w.bit(0).luma_mode(2, 2, 2).cbp3(0);
                              }
                          })});
        const std::vector<Bytes> plain = decode_with(stream, caps[0], kW, kH);
        ASSERT_EQ(plain.size(), 4u) << "mode " << mode;
        // Starts at 1 because entry 0 is the reference. EXPECT on the planes lets one run report
        // the differences of all planes and caps.
        for (size_t c = 1; c < caps.size(); ++c) {
            const std::vector<Bytes> other = decode_with(stream, caps[c], kW, kH);
            ASSERT_EQ(other.size(), 4u);
            for (size_t p = 0; p < 3; ++p)
                EXPECT_EQ(other[p], plain[p]) << "mode " << mode << " cap " << c << " plane " << p;
        }
    }
}

}  // namespace
}  // namespace tovric
