/*
 * Installs decoder and encoder kernel tables from made-up processor features and checks what lands
 * in them, then runs the real kernels against their plain twins. The install calls take a mode, a
 * count that picks between two operations, a set of operations, the features and a cap on the
 * kernel sets. The operations are fakes that can be told apart by return value or address, so a
 * test can see which one was chosen without a real decoder. The cap is process-wide state, so the
 * test that changes it holds a guard that puts it back.
 */
#include "KernelTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "tovric/Result.h"

namespace tovric {
namespace {

int fake_init(TovricDecoder*) {
    return 0;
}
int fake_fini(TovricDecoder*) {
    return 0;
}
// The return values 1 and 2 identify the operation: calling decode_slices with null arguments is
// harmless here, as neither fake touches them.
int fake_single(TovricDecoder*, TovricDecSlice*) {
    return 1;
}
int fake_mt(TovricDecoder*, TovricDecSlice*) {
    return 2;
}
void enc_one_hash() {}
void enc_rows() {}

// Operations are matched by position, so a null leaves that one out. The missing decode operation
// is why slot 2 is expected to stay empty in DecoderSlots.
const TovricDecOps kDecOps{fake_init, fake_fini, nullptr, fake_single, fake_mt, nullptr, nullptr};
const TovricEncOps kEncOps{nullptr, nullptr, nullptr,      nullptr,
                           nullptr, nullptr, enc_one_hash, enc_rows};

TovricCpuFeatures features(bool ssse3, bool sse41, bool sse42) {
    TovricCpuFeatures f;
    f.sse2 = true;
    f.ssse3 = ssse3;
    f.sse41 = sse41;
    f.sse42 = sse42;
    return f;
}

// Restores the process-wide cap when a test ends.
struct CapGuard {
    // The cap is read when the guard is constructed, so declare the guard before the first
    // tovric_set_kernel_cap. The destructor also runs when a failed ASSERT returns from the test
    // early.
    TovricKernelCap saved = tovric_kernel_cap();
    ~CapGuard() { tovric_set_kernel_cap(saved); }
};

TEST(KernelTable, RefusedWithoutSsse3OrWithAnotherMode) {
    TovricDecTable d;
    TovricEncTable e;
    // SSSE3 is the condition by itself: reporting SSE4.1 and SSE4.2 without it is still refused.
    EXPECT_EQ(dec_install_kernels_for(&d, 1, 1, &kDecOps, features(false, true, true),
                                      TovricKernelCap::kAll),
              TOVRIC_E_UNSUPPORTED);
    EXPECT_EQ(enc_install_kernels_for(&e, 1, 1, &kEncOps, features(false, true, true),
                                      TovricKernelCap::kAll),
              TOVRIC_E_UNSUPPORTED);
    // The features are sufficient here, so the refusal comes from the mode, the second argument.
    // The tests install with 1; 2 and 0 are turned down.
    EXPECT_EQ(dec_install_kernels_for(&d, 2, 1, &kDecOps, features(true, true, true),
                                      TovricKernelCap::kAll),
              TOVRIC_E_UNSUPPORTED);
    EXPECT_EQ(enc_install_kernels_for(&e, 0, 1, &kEncOps, features(true, true, true),
                                      TovricKernelCap::kAll),
              TOVRIC_E_UNSUPPORTED);
    // On this processor: works exactly when it reports SSSE3.
    const int want = cpu_features().ssse3 ? TOVRIC_OK : TOVRIC_E_UNSUPPORTED;
    EXPECT_EQ(dec_install_kernels(&d, 1, 4, &kDecOps), want);
    EXPECT_EQ(enc_install_kernels(&e, 1, 1, &kEncOps), want);
}

TEST(KernelTable, DecoderSlots) {
    TovricDecTable d;
    ASSERT_EQ(dec_install_kernels_for(&d, 1, 1, &kDecOps, features(true, false, false),
                                      TovricKernelCap::kAll),
              0);
    EXPECT_EQ(d.decode_slices(nullptr, nullptr), 1);
    for (int s = 6; s < TOVRIC_DEC_SLOTS; ++s) EXPECT_TRUE(dec_slot_filled(&d, s)) << s;
    EXPECT_TRUE(dec_slot_filled(&d, 0));
    EXPECT_FALSE(dec_slot_filled(&d, 2));  // no decode operation given
    // The loop above expects slots 6 to TOVRIC_DEC_SLOTS - 1 to be filled, so 28 can be empty only
    // by lying past the end. An index outside the table answers false, and so does -1.
    EXPECT_FALSE(dec_slot_filled(&d, 28));
    EXPECT_FALSE(dec_slot_filled(&d, -1));
    // Installing again into the same table replaces the earlier choice: a count of 4 selects
    // fake_mt, where 1 selected fake_single.
    ASSERT_EQ(dec_install_kernels_for(&d, 1, 4, &kDecOps, features(true, false, false),
                                      TovricKernelCap::kAll),
              0);
    EXPECT_EQ(d.decode_slices(nullptr, nullptr), 2);
}

TEST(KernelTable, EncoderSlotsAndSets) {
    // TOVRIC_SET_B needs SSE4.1 and SSE4.2 together: the second and third rows have one of them
    // and get TOVRIC_SET_VECTOR alone. The last two rows keep full features and lower the cap,
    // which removes first set B and then the vector set too.
    struct Case {
        TovricCpuFeatures f;
        TovricKernelCap cap;
        uint32_t sets;
    } cases[] = {
        {features(true, false, false), TovricKernelCap::kAll, TOVRIC_SET_VECTOR},
        {features(true, true, false), TovricKernelCap::kAll, TOVRIC_SET_VECTOR},
        {features(true, false, true), TovricKernelCap::kAll, TOVRIC_SET_VECTOR},
        {features(true, true, true), TovricKernelCap::kAll, TOVRIC_SET_VECTOR | TOVRIC_SET_B},
        {features(true, true, true), TovricKernelCap::kFirstVectorSet, TOVRIC_SET_VECTOR},
        {features(true, true, true), TovricKernelCap::kPlainOnly, 0},
    };
    for (const Case& c : cases) {
        TovricEncTable e;
        ASSERT_EQ(enc_install_kernels_for(&e, 1, 1, &kEncOps, c.f, c.cap), 0);
        EXPECT_EQ(e.sets, c.sets);
        // These answers are the same in all rows, the kPlainOnly one included, so the cap changes
        // which kernel fills a slot and not whether it is filled.
        EXPECT_FALSE(enc_slot_filled(&e, 34));
        EXPECT_TRUE(enc_slot_filled(&e, 28));
        EXPECT_TRUE(enc_slot_filled(&e, 51));
        EXPECT_EQ(e.hash_rows_equal, enc_one_hash);
    }
    TovricEncTable e;
    // A count of 30 selects enc_rows where 1 selected enc_one_hash. The value at which the choice
    // changes is not pinned by this test.
    ASSERT_EQ(enc_install_kernels_for(&e, 1, 30, &kEncOps, features(true, true, true),
                                      TovricKernelCap::kAll),
              0);
    EXPECT_EQ(e.hash_rows_equal, enc_rows);
    TovricDecTable d;
    ASSERT_EQ(dec_install_kernels_for(&d, 1, 1, &kDecOps, features(true, true, true),
                                      TovricKernelCap::kPlainOnly),
              0);
    EXPECT_EQ(d.sets, 0u);
}

// Every kernel slot gives its plain kernel's result, with the sets this processor allows.
TEST(KernelTable, InstalledKernelsMatchThePlainTwins) {
    // Without SSSE3 the install returns TOVRIC_E_UNSUPPORTED, and the ASSERT below would fail
    // rather than test anything.
    if (!cpu_features().ssse3) GTEST_SKIP() << "no SSSE3";
    CapGuard guard;
    // The reference table must be filled while the cap is kPlainOnly. It keeps those function
    // pointers when the loop raises the cap for the second table.
    tovric_set_kernel_cap(TovricKernelCap::kPlainOnly);
    TovricDecTable plain;
    ASSERT_EQ(dec_install_kernels(&plain, 1, 1, &kDecOps), 0);
    for (TovricKernelCap cap : {TovricKernelCap::kFirstVectorSet, TovricKernelCap::kAll}) {
        tovric_set_kernel_cap(cap);
        TovricDecTable t;
        ASSERT_EQ(dec_install_kernels(&t, 1, 1, &kDecOps), 0);
        // Seeding from the cap gives the two passes different data that is still the same on each
        // run.
        std::mt19937 rng(static_cast<unsigned>(cap) + 1);
        for (int round = 0; round < 50; ++round) {
            alignas(16) int16_t c1[256], c2[256];
            for (int i = 0; i < 256; ++i)
                c1[i] = c2[i] = static_cast<int16_t>(static_cast<int>(rng() % 512) - 256);
            const int dc = round % 5 == 0;
            for (auto pair :
                 {std::make_pair(plain.inverse_transform_4x4, t.inverse_transform_4x4),
                  std::make_pair(plain.inverse_transform_8x8, t.inverse_transform_8x8),
                  std::make_pair(plain.inverse_transform_16x16, t.inverse_transform_16x16)}) {
                // The transforms work in place, so both kernels get a fresh copy and c1 stays
                // intact for the reconstruction below.
                std::memcpy(c2, c1, sizeof c1);
                int16_t c3[256];
                std::memcpy(c3, c1, sizeof c1);
                pair.first(c2, dc);
                pair.second(c3, dc);
                // All 256 values are compared even for the 4x4 transform, so a write outside the
                // block shows up as well.
                ASSERT_EQ(0, std::memcmp(c2, c3, sizeof c2));
            }
            alignas(16) uint8_t pred[256], o1[256], o2[256];
            for (auto& p : pred) p = static_cast<uint8_t>(rng());
            for (int n : {4, 8, 16})
                for (int mode : {1, 7, 3}) {
                    // Both outputs start equal, which lets the full 256-byte comparison catch a
                    // kernel that writes beyond n x n.
                    std::memset(o1, 0, sizeof o1);
                    std::memset(o2, 0, sizeof o2);
                    plain.recon_u8(c1, 16, pred, 16, mode, n, 16, o1);
                    t.recon_u8(c1, 16, pred, 16, mode, n, 16, o2);
                    ASSERT_EQ(0, std::memcmp(o1, o2, sizeof o1));
                }
            alignas(16) uint8_t top[33], left[33];
            for (int i = 0; i < 33; ++i) {
                top[i] = static_cast<uint8_t>(rng());
                left[i] = static_cast<uint8_t>(rng());
            }
            for (int n : {4, 8, 16})
                for (int mode = 0; mode <= 17; ++mode) {
                    plain.intra_pred_angular(left, top, o1, n, mode);
                    t.intra_pred_angular(left, top, o2, n, mode);
                    // Predictions are compared over n * n bytes: 16 for n = 4 and the whole buffer
                    // for n = 16.
                    ASSERT_EQ(0, std::memcmp(o1, o2, static_cast<size_t>(n * n)));
                }
            uint8_t e1[32], e2[32];
            std::memcpy(e1, top, 32);
            std::memcpy(e2, top, 32);
            // The edge filter overwrites its input, so the plain and the installed kernel each
            // start from the same 32 bytes.
            plain.edge_halve_121(e1);
            t.edge_halve_121(e2);
            ASSERT_EQ(0, std::memcmp(e1, e2, 32));
        }
    }
}

}  // namespace
}  // namespace tovric
