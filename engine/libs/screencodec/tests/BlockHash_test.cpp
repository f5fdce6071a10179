/*
 * Checks the CRC-32C block hashes from the bottom up: the CRC step against known check values, the
 * plane kernels against chains of that step, the size and comparison functions of hash images, and
 * last the kernel table that hands these functions out. The comparison tests write image entries
 * directly, so they need no samples. Positions are passed in samples, while an image stores its
 * entries column after column.
 */
#include "BlockHash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "KernelTable.h"
#include "tovric/Result.h"

namespace tovric {
namespace {

// CRC-32C check values of 32-byte messages (iSCSI test vectors).
TEST(BlockHash, CrcMatchesTheCastagnoliCheckValues) {
    uint8_t zeros[32] = {}, ones[32], ramp[32];
    std::memset(ones, 0xFF, sizeof(ones));
    for (int i = 0; i < 32; ++i) ramp[i] = static_cast<uint8_t>(i);
    // The last argument counts 8-byte words, so 4 covers the 32-byte message.
    EXPECT_EQ(crc_update(0xFFFFFFFFu, zeros, 4), 0x8A9136AAu);
    EXPECT_EQ(crc_update(0xFFFFFFFFu, ones, 4), 0x62A8AB43u);
    EXPECT_EQ(crc_update(0xFFFFFFFFu, ramp, 4), 0x46DD794Eu);
    // Splitting the message chains through the inverted register.
    EXPECT_EQ(crc_update(~crc_update(0xFFFFFFFFu, ramp, 1), ramp + 8, 3), 0x46DD794Eu);
}

TEST(BlockHash, KernelsChainOverThePlanes) {
    uint8_t p0[256], p1[256], p2[256];
    for (int i = 0; i < 256; ++i) {
        p0[i] = static_cast<uint8_t>(i);
        p1[i] = static_cast<uint8_t>(i * 3);
        p2[i] = static_cast<uint8_t>(255 - i);
    }
    // The kernels feed each returned value straight into the next plane, without the inversion a
    // split message needs, so the result is not the CRC of the joined planes.
    uint32_t h = crc_update(0xFFFFFFFFu, p0, 2);
    h = crc_update(h, p1, 2);
    EXPECT_EQ(hash_3planes_16B(p0, p1, p2), crc_update(h, p2, 2));
    h = crc_update(0xFFFFFFFFu, p0, 32);
    h = crc_update(h, p1, 32);
    EXPECT_EQ(hash_3planes_256B(p0, p1, p2), crc_update(h, p2, 32));
    EXPECT_EQ(hash_1plane_16B(p0), crc_update(0xFFFFFFFFu, p0, 2));
    // Of the four kernels here only this one starts from 0x0000FFFF; the next line guards against
    // the all-ones seed.
    EXPECT_EQ(hash_1plane_256B(p0), crc_update(0x0000FFFFu, p0, 32));
    EXPECT_NE(hash_1plane_256B(p0), crc_update(0xFFFFFFFFu, p0, 32));
    // Only the first 16 bytes of each plane take part in the row hash.
    const uint32_t row = hash_3planes_16B(p0, p1, p2);
    p2[16] ^= 1;
    EXPECT_EQ(hash_3planes_16B(p0, p1, p2), row);
    p2[15] ^= 1;
    EXPECT_NE(hash_3planes_16B(p0, p1, p2), row);
}

TEST(BlockHash, RowsEqualFormsAndBounds) {
    size_t entries = 0;
    // Both dimensions round up to whole macroblocks: 40 x 33 gives 3 columns and 3 rows, so 3 * 16
    // = 48 row hashes a column.
    ASSERT_TRUE(hash_image_entries(40, 33, false, &entries));
    EXPECT_EQ(entries, 3u * 48u);
    ASSERT_TRUE(hash_image_entries(40, 33, true, &entries));
    EXPECT_EQ(entries, 3u * 3u);
    EXPECT_FALSE(hash_image_entries(0, 5, false, &entries));

    std::vector<uint32_t> a(3 * 48), b(3 * 48);
    TovricHashImage ia{a.data(), 3, 48, 0}, ib{b.data(), 3, 48, 0};
    hash_image_fill(&ia);
    for (uint32_t v : a) EXPECT_EQ(v, 0xFFFFFFFFu);
    for (int i = 0; i < 48; ++i) {
        a[48 + i] = static_cast<uint32_t>(1000 + i);     // column 1
        b[2 * 48 + i] = static_cast<uint32_t>(995 + i);  // column 2, shifted by 5 rows
    }
    // Column 1 holds 1010 at row 10, and column 2 holds 995 + 15 = 1010 at row 15, so all 16 rows
    // agree. Starting at row 14 compares 1010 with 1009.
    EXPECT_EQ(hash_rows_equal_rows(16, 10, 32, 15, &ia, &ib), 1);
    EXPECT_EQ(hash_rows_equal_rows(16, 10, 32, 14, &ia, &ib), 0);
    EXPECT_EQ(hash_rows_equal_rows(16, 32, 32, 37, &ia, &ib), 0);  // 37 + 16 passes 48 rows
    EXPECT_EQ(hash_rows_equal_rows(16, -1, 32, 4, &ia, &ib), 0);
    EXPECT_EQ(hash_rows_equal_rows(48, 0, 32, 0, &ia, &ib), 0);  // column 3 does not exist
    EXPECT_EQ(hash_rows_equal_rows(0, 0, 0, 16, &ia, &ia), 1);   // both still 0xFF...

    std::vector<uint32_t> one = {1, 2, 3, 4, 5, 6, 7, 8, 2};
    TovricHashImage io{one.data(), 3, 3, 1};
    // Sample (0, 16) is entry 1; (32, 40) is column 2, row 40 / 16 = 2, entry 2 * 3 + 2 = 8. Both
    // hold 2.
    EXPECT_EQ(hash_rows_equal_one_hash(0, 16, 32, 40, &io, &io), 1);  // [0][1] vs [2][2]
    EXPECT_EQ(hash_rows_equal_one_hash(0, 0, 32, 40, &io, &io), 0);
    EXPECT_EQ(hash_rows_equal_one_hash(0, 48, 0, 0, &io, &io), 0);  // row 3 does not exist
}

TEST(BlockHash, KernelTableHoldsTheHashKernels) {
    TovricCpuFeatures f;
    f.sse2 = f.ssse3 = true;
    TovricEncOps ops{};
    ops.hash_rows_equal_one_hash = reinterpret_cast<EncSlotFn>(hash_rows_equal_one_hash);
    ops.hash_rows_equal_rows = reinterpret_cast<EncSlotFn>(hash_rows_equal_rows);
    TovricEncTable t;
    // The third argument picks the comparison: 1 gives the one-hash form, 30 the row form.
    ASSERT_EQ(enc_install_kernels_for(&t, 1, 1, &ops, f, TovricKernelCap::kPlainOnly), TOVRIC_OK);
    EXPECT_EQ(enc_hash_rows_equal(&t), hash_rows_equal_one_hash);
    EXPECT_EQ(t.hash_3planes_16B, hash_3planes_16B);
    ASSERT_EQ(enc_install_kernels_for(&t, 1, 30, &ops, f, TovricKernelCap::kPlainOnly), TOVRIC_OK);
    EXPECT_EQ(enc_hash_rows_equal(&t), hash_rows_equal_rows);
    for (int s : {22, 23, 27, 31, 32, 33, 35, 37, 38, 40, 41, 43, 44, 45, 46, 47,
                  50, 52, 53, 54, 55, 56, 57, 58, 61, 62, 65, 66, 67, 68, 69, 70})
        EXPECT_TRUE(enc_slot_filled(&t, s)) << s;
}

}  // namespace
}  // namespace tovric
