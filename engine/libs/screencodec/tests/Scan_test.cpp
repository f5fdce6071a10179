/*
 * Checks coefficient scan orders by feeding blocks whose samples reveal their own position, then
 * pins single entries of the 8x8 and 16x16 tables.
 */
#include "Scan.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovric {
namespace {

TEST(Scan, FourByFourKinds) {
    int16_t c[16];
    // Each sample is 100 plus its raster index, so a wrong output names the position it was read
    // from: 104 came from index 4, the start of the second row.
    for (int i = 0; i < 16; ++i) c[i] = static_cast<int16_t>(100 + i);
    const std::vector<int> kinds[3] = {
        {0, 4, 1, 2, 5, 8, 12, 9, 6, 3, 7, 10, 13, 14, 11, 15},
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
        {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15},
    };
    int16_t out[16];
    scan_4x4(c, out);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(out[k], 100 + kinds[0][k]) << k;
    for (int kind = 0; kind < 3; ++kind) {
        scan_4x4_kind(c, out, kind);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(out[k], 100 + kinds[kind][k]) << kind << "/" << k;
    }
    for (int kind : {3, -1, 9}) {  // other kinds copy the block
        scan_4x4_kind(c, out, kind);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(out[k], 100 + k) << kind;
    }
}

TEST(Scan, Tables) {
    const int zz8[16] = {0, 8, 1, 2, 9, 16, 24, 17, 10, 3, 4, 11, 18, 25, 32, 40};
    for (int k = 0; k < 16; ++k) EXPECT_EQ(scan_table_8x8(0)[k], zz8[k]);
    EXPECT_EQ(scan_table_8x8(0)[63], 63);
    EXPECT_EQ(scan_table_8x8(2)[1], 8);
    EXPECT_EQ(scan_table_8x8(2)[8], 1);
    EXPECT_EQ(scan_table_8x8(1)[37], 37);
    const int zz16[15] = {0, 16, 1, 2, 17, 32, 48, 33, 18, 3, 4, 19, 34, 49, 64};
    for (int k = 0; k < 15; ++k) EXPECT_EQ(scan_table_16x16()[k], zz16[k]);
    EXPECT_EQ(scan_table_16x16()[15], 80);
    EXPECT_EQ(scan_table_16x16()[255], 255);
    // The spot checks leave most entries open; 256 entries hitting each of the 256 counters
    // exactly once prove that no position is skipped or repeated.
    std::vector<int> seen(256, 0);
    for (int k = 0; k < 256; ++k) ++seen[scan_table_16x16()[k]];
    for (int v : seen) EXPECT_EQ(v, 1);
}

}  // namespace
}  // namespace tovric
