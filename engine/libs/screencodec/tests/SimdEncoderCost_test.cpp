// The vector difference, cost, activity, direction and hash kernels against their plain twins,
// through encoder tables filled with and without the vector sets in the same run, over random
// and extreme inputs and every block shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "BlockHash.h"
#include "Cpu.h"
#include "EncPixel.h"
#include "KernelTable.h"

namespace tovric {
namespace {

// Base count that the tests scale: halved to 300 for the cost kernels, which also loop over the
// shapes, doubled to 1200 for the hashes and times four, 2400, for activity and direction.
constexpr int kRounds = 600;

// Three tables filled from the same detected processor features, differing only in the cap, so
// every form can be called in one run. The constructor uses EXPECT because a fatal ASSERT returns
// from its function, which a constructor does not allow.
struct Tables {
    TovricEncTable plain{}, a{}, all{};
    Tables() {
        const TovricCpuFeatures& f = cpu_features();
        EXPECT_EQ(enc_install_kernels_for(&plain, 1, 1, nullptr, f, TovricKernelCap::kPlainOnly),
                  0);
        EXPECT_EQ(enc_install_kernels_for(&a, 1, 1, nullptr, f, TovricKernelCap::kFirstVectorSet),
                  0);
        EXPECT_EQ(enc_install_kernels_for(&all, 1, 1, nullptr, f, TovricKernelCap::kAll), 0);
    }
    // The tables whose kernels are compared with the plain ones.
    std::vector<const TovricEncTable*> vector_tables() const { return {&a, &all}; }
};

const Tables& tables() {
    // Built once, on first use, and shared read-only afterwards. A failed install is therefore
    // reported under whichever test happens to call this first.
    static const Tables t;
    return t;
}

// Values lo..hi with a share of the extremes, runs of equal values and zeros.
template <typename T>
std::vector<T> random_plane(std::mt19937& rng, size_t n, int lo, int hi) {
    // Drawn as int whatever T is, since the standard distribution does not support 8-bit types.
    // Both ends are included.
    std::uniform_int_distribution<int> d(lo, hi), pick(0, 9);
    std::vector<T> v(n);
    // One mode is drawn for the whole plane: 0 gives all lo, 1 gives an even mix of lo and hi, 2
    // and 3 repeat the previous value six times in ten, and the rest give each extreme about one
    // time in ten on top of ordinary draws.
    const int mode = pick(rng);
    // In modes 2 and 3 a plane that opens with a repeat starts with zeros, because there is no
    // earlier value yet.
    int prev = 0;
    for (auto& x : v) {
        const int p = pick(rng);
        int val;
        if (mode == 0)
            val = lo;
        else if (mode == 1)
            val = p < 5 ? lo : hi;
        else if (mode < 4 && p < 6)
            val = prev;  // flat runs
        else if (p == 0)
            val = lo;
        else if (p == 1)
            val = hi;
        else
            val = d(rng);
        x = static_cast<T>(val);
        prev = val;
    }
    return v;
}

std::vector<uint8_t> rand_u8(std::mt19937& rng, size_t n) {
    return random_plane<uint8_t>(rng, n, 0, 255);
}
std::vector<int16_t> rand_s16(std::mt19937& rng, size_t n) {
    // Four ranges take turns, so the kernels meet differences that overflow 16 bits as well as
    // small signed and non-negative values where sums stay modest.
    std::uniform_int_distribution<int> r(0, 3);
    switch (r(rng)) {
        case 0:
            return random_plane<int16_t>(rng, n, -32768, 32767);
        case 1:
            return random_plane<int16_t>(rng, n, 0, 511);
        case 2:
            return random_plane<int16_t>(rng, n, 0, 32767);
        default:
            return random_plane<int16_t>(rng, n, -255, 255);
    }
}

TEST(SimdEncoderCost, VectorSetsFillTheSlots) {
    // Compares function addresses only. Without this, a slot that silently kept its plain form
    // would pass every comparison below, being measured against itself.
    const Tables& t = tables();
#if !defined(__x86_64__) && !defined(__i386__)
    GTEST_SKIP() << "the vector forms exist on x86 only";
#endif
    // With no vector set installed the slots hold the plain forms, and the inequalities below
    // could not hold.
    if (!(t.a.sets & TOVRIC_SET_VECTOR)) GTEST_SKIP();
    const TovricCpuFeatures& f = cpu_features();
    if (f.sse2 && f.ssse3) {
        EXPECT_NE(t.a.diff_s16, t.plain.diff_s16);
        EXPECT_NE(t.a.dpcm_cost_s16, t.plain.dpcm_cost_s16);
        EXPECT_NE(t.a.dpcm_residual_s16, t.plain.dpcm_residual_s16);
        EXPECT_NE(t.a.edge_activity_16x16, t.plain.edge_activity_16x16);
        EXPECT_NE(t.a.haar_activity_u8, t.plain.haar_activity_u8);
        EXPECT_NE(t.a.haar_activity_s16, t.plain.haar_activity_s16);
        EXPECT_NE(t.a.estimate_intra_direction, t.plain.estimate_intra_direction);
        EXPECT_NE(t.a.estimate_intra_direction_s16, t.plain.estimate_intra_direction_s16);
        EXPECT_NE(t.a.estimate_chroma_direction, t.plain.estimate_chroma_direction);
        // Set B's kernels stay plain under the first cap.
        EXPECT_EQ(t.a.sad_u8_capped, t.plain.sad_u8_capped);
        EXPECT_EQ(t.a.hash_3planes_16B, t.plain.hash_3planes_16B);
    }
    if (t.all.sets & TOVRIC_SET_B) {
        EXPECT_NE(t.all.sad_u8_capped, t.plain.sad_u8_capped);
        EXPECT_NE(t.all.u8_to_s16_centred, t.plain.u8_to_s16_centred);
        EXPECT_NE(t.all.sad_s16, t.plain.sad_s16);
        EXPECT_NE(t.all.ssd_s16, t.plain.ssd_s16);
        // Compared with table a and not with plain: set B has to replace the form that set A
        // already put in this slot, and the same goes for the next line.
        EXPECT_NE(t.all.edge_activity_16x16, t.a.edge_activity_16x16);
        EXPECT_NE(t.all.haar_activity_u8, t.a.haar_activity_u8);
        EXPECT_NE(t.all.hash_3planes_16B, t.plain.hash_3planes_16B);
        EXPECT_NE(t.all.hash_3planes_256B, t.plain.hash_3planes_256B);
    }
}

// A processor without SSE4.1/SSE4.2 gets set A's forms only; the set B slots stay plain.
TEST(SimdEncoderCost, SetBNeedsItsFeatures) {
    // The feature record is written by hand, so the outcome does not hang on the machine running
    // the test. The kernels are compared by address and never called here.
    TovricCpuFeatures f;
    f.sse2 = f.ssse3 = true;
    TovricEncTable t{}, plain{};
    ASSERT_EQ(enc_install_kernels_for(&plain, 1, 1, nullptr, f, TovricKernelCap::kPlainOnly), 0);
    ASSERT_EQ(enc_install_kernels_for(&t, 1, 1, nullptr, f, TovricKernelCap::kAll), 0);
    // The cap allows everything, so it is the missing features alone that keep set B out.
    EXPECT_EQ(t.sets & TOVRIC_SET_B, 0u);
    EXPECT_EQ(t.sad_u8_capped, plain.sad_u8_capped);
    EXPECT_EQ(t.sad_s16, plain.sad_s16);
    EXPECT_EQ(t.hash_3planes_256B, plain.hash_3planes_256B);
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_NE(t.dpcm_cost_s16, plain.dpcm_cost_s16);
    EXPECT_NE(t.estimate_intra_direction, plain.estimate_intra_direction);
#endif
}

// Block shapes: the square encoder blocks plus odd ones the vector forms hand to the plain form.
struct Shape {
    int w, h;
};
// Includes widths that are no multiple of four, a single row and a zero width, so the hand-over to
// the plain form is exercised too.
constexpr Shape kShapes[] = {{4, 4}, {8, 8}, {16, 16}, {8, 2}, {16, 3}, {12, 5},
                             {4, 1}, {3, 3}, {5, 7},   {2, 2}, {32, 4}, {0, 4}};

TEST(SimdEncoderCost, DifferenceAndCostKernelsMatchPlain) {
    // The seed is fixed, so a failing round comes back on a rerun. All inputs come from this one
    // generator in order: adding a shape or a draw changes every input after it.
    std::mt19937 rng(132);
    const Tables& t = tables();
    for (int round = 0; round < kRounds / 2; ++round) {
        for (const Shape& s : kShapes) {
            // Three different strides, all wider than the block, so a kernel that mixes them up or
            // assumes packed rows gives a different result.
            const int sa = s.w + 3, sb = s.w + 7, so = s.w + 5;
            // 1600 samples are ample: the furthest block, 16x16 at stride 23, ends at 15 * 23 + 16
            // = 361.
            const size_t n = static_cast<size_t>(40) * 40;
            const auto a8 = rand_u8(rng, n), b8 = rand_u8(rng, n);
            auto b8near = a8;  // mostly below the 128 cap
            for (auto& v : b8near)
                v = static_cast<uint8_t>(std::min(255, v + static_cast<int>(rng() % 128)));
            // Flipping the top bit of one byte can push a difference over the cap: 10 against 50
            // becomes 10 against 178, a difference of 168. The byte may also fall in the gap
            // between rows, where it must have no effect.
            if (round % 7 == 0) b8near[rng() % (static_cast<size_t>(s.h) * sb + 1)] ^= 0x80;
            const auto a16 = rand_s16(rng, n), b16 = rand_s16(rng, n);
            const int dir = static_cast<int>(rng() % 4);
            const int rs = 1 + static_cast<int>(rng() % 20);
            for (const TovricEncTable* v : t.vector_tables()) {
                SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " round " << round);
                // The expected values come from the plain functions called by name, so they do not
                // depend on what the installer put into the plain table.
                EXPECT_EQ(v->sad_u8_capped(s.w, s.h, a8.data(), b8.data(), sa, sb),
                          sad_u8_capped(s.w, s.h, a8.data(), b8.data(), sa, sb));
                EXPECT_EQ(v->sad_u8_capped(s.w, s.h, a8.data(), b8near.data(), sa, sb),
                          sad_u8_capped(s.w, s.h, a8.data(), b8near.data(), sa, sb));
                EXPECT_EQ(v->sad_s16(s.w, s.h, a16.data(), b16.data(), sa, sb),
                          sad_s16(s.w, s.h, a16.data(), b16.data(), sa, sb));
                EXPECT_EQ(v->ssd_s16(s.w, s.h, a16.data(), b16.data(), sa, sb),
                          ssd_s16(s.w, s.h, a16.data(), b16.data(), sa, sb));
                // Both outputs start from the same garbage so untouched samples compare too.
                std::vector<int16_t> o1(n, 0x5A5A), o2(n, 0x5A5A);
                v->u8_to_s16_centred(s.w, s.h, a8.data(), sa, so, o1.data());
                u8_to_s16_centred(s.w, s.h, a8.data(), sa, so, o2.data());
                EXPECT_EQ(o1, o2);
                // The outputs are reused without a refill. Both hold the same contents if the
                // check above passed, so one mismatch there can bring further failures here.
                v->diff_s16(s.w, s.h, a16.data(), b16.data(), sa, sb, so, o1.data());
                diff_s16(s.w, s.h, a16.data(), b16.data(), sa, sb, so, o2.data());
                EXPECT_EQ(o1, o2);
                if (s.w == 0) continue;  // the plain DPCM form reads the first sample regardless
                // The block sits below its reference row inside one plane (stride sa).
                const int16_t* blk = a16.data() + sa + 1;
                // Direction 0 takes the row directly above the block, which is why the block
                // starts one row and one sample into the plane. Other directions read from offset
                // 1000, clear of the block.
                const int16_t* ref = dir == 0 ? blk - sa : a16.data() + 1000;
                EXPECT_EQ(v->dpcm_cost_s16(blk, ref, s.w, s.h, sa, rs, dir),
                          dpcm_cost_s16(blk, ref, s.w, s.h, sa, rs, dir));
                v->dpcm_residual_s16(blk, ref, s.w, s.h, sa, rs, dir, o1.data(), so);
                dpcm_residual_s16(blk, ref, s.w, s.h, sa, rs, dir, o2.data(), so);
                EXPECT_EQ(o1, o2);
            }
        }
    }
}

TEST(SimdEncoderCost, CostEdgeCases) {
    uint8_t a[256], b[256];
    std::memset(a, 200, sizeof(a));
    std::memset(b, 200, sizeof(b));
    b[77] = 72;  // one difference of 128
    int16_t out[256];
    for (const TovricEncTable* v : tables().vector_tables()) {
        // A single difference of 128 turns the whole result into -1, while 127 is still summed.
        EXPECT_EQ(v->sad_u8_capped(16, 16, a, b, 16, 16), -1);
        b[77] = 73;  // 127
        EXPECT_EQ(v->sad_u8_capped(16, 16, a, b, 16, 16), 127);
        std::memset(b, 73, sizeof(b));
        // The largest sum a 16x16 block can reach under the cap: 256 * 127 = 32512.
        EXPECT_EQ(v->sad_u8_capped(16, 16, a, b, 16, 16), 32512);
        b[77] = 72;
        const int16_t big[16] = {32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767,
                                 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767};
        const int16_t neg[16] = {-32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768,
                                 -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768};
        const int16_t zero[16] = {};
        v->diff_s16(4, 4, big, zero, 4, 4, 4, out);
        EXPECT_EQ(out[15], 32767);
        // Each difference is 32767 + 32768 = 65535, too large for a signed 16-bit lane, so a
        // kernel that subtracts in 16 bits without widening fails here.
        EXPECT_EQ(v->sad_s16(4, 4, big, neg, 4, 4), 16 * 65535);
        // The true sum, 17179344900, does not fit 32 bits. The expected value is computed in
        // unsigned arithmetic and wraps to 4294443012. With a single row the zero strides play no
        // part.
        EXPECT_EQ(v->ssd_s16(4, 1, big, neg, 0, 0), 4u * 65535u * 65535u);
        std::memset(out, 0x11, sizeof(out));
        // Direction 3 leaves the output alone, so the first sample keeps the 0x1111 made by the
        // fill.
        v->dpcm_residual_s16(big, zero, 4, 4, 4, 1, 3, out, 4);
        EXPECT_EQ(out[0], 0x1111);
        EXPECT_EQ(v->dpcm_cost_s16(big, big, 4, 4, 0, 1, 0), 0);
        EXPECT_EQ(v->dpcm_cost_s16(big, big, 4, 4, 4, 1, 2), 0);
        // Puts back the one difference of 128 that the next table's first check expects.
        std::memset(b, 200, sizeof(b));
        b[77] = 72;
    }
}

TEST(SimdEncoderCost, ActivityKernelsMatchPlain) {
    std::mt19937 rng(146);
    for (int round = 0; round < kRounds * 4; ++round) {
        const int stride = 16 + static_cast<int>(rng() % 3) * 8;
        const auto p8 = rand_u8(rng, 16 * static_cast<size_t>(stride));
        const auto p16 = rand_s16(rng, 16 * static_cast<size_t>(stride));
        std::vector<int16_t> w1(512), w2(512), m1(64), m2(64);
        // The plain results are computed once per plane and serve both tables, so the loop must
        // not write to w2 or m2.
        haar_activity_u8(p8.data(), w2.data(), m2.data(), stride);
        const uint16_t edge = edge_activity_16x16(p8.data());
        for (const TovricEncTable* v : tables().vector_tables()) {
            EXPECT_EQ(v->edge_activity_16x16(p8.data()), edge);
            // Clears out the previous table's results. A sample the kernel fails to write stays
            // 0x3C3C and shows up against the plain output.
            std::fill(w1.begin(), w1.end(), 0x3C3C);
            v->haar_activity_u8(p8.data(), w1.data(), m1.data(), stride);
            EXPECT_EQ(w1, w2);
            EXPECT_EQ(m1, m2);
        }
        haar_activity_s16(p16.data(), w2.data(), m2.data(), stride);
        for (const TovricEncTable* v : tables().vector_tables()) {
            v->haar_activity_s16(p16.data(), w1.data(), m1.data(), stride);
            ASSERT_EQ(w1, w2);
            ASSERT_EQ(m1, m2);
        }
    }
}

TEST(SimdEncoderCost, ActivityEdgeCases) {
    uint8_t stripes[256], flat[256], dot[256] = {};
    // Columns run in pairs, 0, 0, 255, 255, so the left and right neighbours of every inner column
    // differ by the full 255.
    for (int i = 0; i < 256; ++i) stripes[i] = (i % 16) / 2 % 2 ? 255 : 0;
    std::memset(flat, 99, sizeof(flat));
    dot[1] = 255;
    int16_t w[512], m[64];
    for (const TovricEncTable* v : tables().vector_tables()) {
        // The total of 199920 does not fit the 16-bit result and wraps to 199920 - 3 * 65536 =
        // 3312; a kernel that saturates would return 65535 and fail.
        EXPECT_EQ(v->edge_activity_16x16(stripes), static_cast<uint16_t>(196 * 1020 % 65536));
        v->haar_activity_u8(flat, w, m, 16);
        for (int16_t x : m) EXPECT_EQ(x, 0);
        v->haar_activity_u8(dot, w, m, 16);
        // The lone bright sample at index 1 shows in full in the first output and must not leak
        // into the other 63.
        EXPECT_EQ(m[0], 255);
        for (int i = 1; i < 64; ++i) EXPECT_EQ(m[i], 0);
    }
}

TEST(SimdEncoderCost, DirectionEstimatesMatchPlain) {
    std::mt19937 rng(133);
    for (int round = 0; round < kRounds * 4; ++round) {
        const int stride = 16 + static_cast<int>(rng() % 5);
        const auto p8 = rand_u8(rng, 16 * static_cast<size_t>(stride));
        const auto q8 = rand_u8(rng, 16 * static_cast<size_t>(stride));
        const auto p16 = rand_s16(rng, 16 * static_cast<size_t>(stride));
        // Sizes 5 and 0 are included so that unusual sizes must also give the plain answer.
        for (int n : {4, 8, 16, 5, 0}) {
            const int luma = static_cast<int>(rng() % 10);
            for (const TovricEncTable* v : tables().vector_tables()) {
                ASSERT_EQ(v->estimate_intra_direction(p8.data(), stride, n),
                          estimate_intra_direction(p8.data(), stride, n))
                    << "n " << n << " round " << round;
                ASSERT_EQ(v->estimate_intra_direction_s16(p16.data(), stride, n),
                          estimate_intra_direction_s16(p16.data(), stride, n))
                    << "n " << n << " round " << round;
                ASSERT_EQ(v->estimate_chroma_direction(p8.data(), q8.data(), luma, stride, n),
                          estimate_chroma_direction(p8.data(), q8.data(), luma, stride, n))
                    << "n " << n << " round " << round;
            }
        }
    }
}

TEST(SimdEncoderCost, DirectionEdgeCases) {
    uint8_t flat[256], stripes[256];
    int16_t stripes16[256];
    std::memset(flat, 7, sizeof(flat));
    for (int i = 0; i < 256; ++i) {
        stripes[i] = i % 2 ? 255 : 0;
        // Neighbours differ by 65535 here, so the 16-bit estimate has to widen before it
        // subtracts.
        stripes16[i] = static_cast<int16_t>(i % 2 ? 32767 : -32768);
    }
    for (const TovricEncTable* v : tables().vector_tables()) {
        EXPECT_EQ(v->estimate_intra_direction(flat, 16, 16), 1);
        EXPECT_EQ(v->estimate_intra_direction(stripes, 16, 16), 0);
        EXPECT_EQ(v->estimate_intra_direction_s16(stripes16, 16, 16), 0);
        // Flat blocks: H = V, candidate 0.
        EXPECT_EQ(v->estimate_chroma_direction(flat, flat, 1, 16, 8), 0);
        // Only the luma argument differs from the call above: the same flat planes give 0 for luma
        // 1 but 4 for luma 0.
        EXPECT_EQ(v->estimate_chroma_direction(flat, flat, 0, 16, 8), 4);
        // Vertical stripes: V = 0 < H, candidate 0; horizontal gradient only in H.
        EXPECT_EQ(v->estimate_chroma_direction(stripes, stripes, 3, 16, 4), 0);
    }
}

// Standard CRC-32C, bit by bit.
uint32_t crc32c_reference(const uint8_t* p, size_t n) {
    // Starts from all ones and inverts at the end, as CRC-32C prescribes. Bits are taken lowest
    // first, hence the right shifts and the reflected polynomial.
    uint32_t r = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        r ^= p[i];
        for (int k = 0; k < 8; ++k) r = (r & 1u) ? (r >> 1) ^ 0x82F63B78u : r >> 1;
    }
    return ~r;
}

TEST(SimdEncoderCost, HashesMatchPlain) {
    std::mt19937 rng(66);
    const Tables& t = tables();
    for (int round = 0; round < kRounds * 2; ++round) {
        const auto p0 = rand_u8(rng, 256), p1 = rand_u8(rng, 256), p2 = rand_u8(rng, 256);
        for (const TovricEncTable* v : t.vector_tables()) {
            ASSERT_EQ(v->hash_3planes_16B(p0.data(), p1.data(), p2.data()),
                      hash_3planes_16B(p0.data(), p1.data(), p2.data()));
            ASSERT_EQ(v->hash_3planes_256B(p0.data(), p1.data(), p2.data()),
                      hash_3planes_256B(p0.data(), p1.data(), p2.data()));
            ASSERT_EQ(v->hash_1plane_16B(p0.data()), hash_1plane_16B(p0.data()));
            ASSERT_EQ(v->hash_1plane_256B(p0.data()), hash_1plane_256B(p0.data()));
        }
    }
    // One plane from the standard preset is the standard CRC-32C.
    const uint8_t zeros[256] = {};
    EXPECT_EQ(t.all.hash_1plane_16B(zeros), crc32c_reference(zeros, 16));
    const uint8_t digits[16] = {'1', '2', '3', '4', '5', '6', '7', '8',
                                '9', '1', '2', '3', '4', '5', '6', '7'};
    // Checks the reference itself first: the digits 1 to 9 give the well-known CRC-32C check
    // value. Only then is it used to judge the kernel on all 16 bytes.
    EXPECT_EQ(crc32c_reference(digits, 9), 0xE3069283u);
    EXPECT_EQ(t.all.hash_1plane_16B(digits), crc32c_reference(digits, 16));
}

}  // namespace
}  // namespace tovric
