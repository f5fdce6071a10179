// The capture's bitmap read back field by field, with its rows bottom up and padded, and the
// file's name and write.

#include "Object/MapPage/MapCaptureFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kavel_test/TempDir.h"

namespace {

// Reads four bytes, lowest first: 42 0C 00 00 in hex is 3138. The cast to uint8_t comes before
// widening because char may be signed, and a byte from 0x80 up would then fill the higher bits
// with ones.
uint32_t U32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t U16(const std::string& b, size_t at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

// A picture whose pixel (x, y) has blue x, green y and red x + y.
std::vector<uint8_t> Pixels(int width, int height, size_t stride) {
    // Bytes between the last pixel and the stride keep 0xEE, so source padding copied into the
    // bitmap would show up as non-zero.
    std::vector<uint8_t> p(stride * height, 0xEE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* px = &p[y * stride + x * 4];
            // Values wrap at 256, so column 300 has blue 44; the checks below wrap the same way.
            px[0] = uint8_t(x);
            px[1] = uint8_t(y);
            px[2] = uint8_t(x + y);
            px[3] = 0xFF;
        }
    return p;
}

TEST(MapCaptureFile, HeadersFieldByField) {
    // Widths 1 to 4 need 1, 2, 3 and 0 padding bytes, which covers each possible remainder.
    for (const int width : {1, 2, 3, 4, 5, 342}) {
        SCOPED_TRACE(width);
        const int height = 3;
        const size_t stride = width * 4 + 8;
        const std::vector<uint8_t> pixels = Pixels(width, height, stride);
        const std::string b = map_capture::BuildBitmap(width, height, pixels.data(), stride);
        // Rounds the row up to a multiple of four: 342 pixels take 1026 bytes, stored as 1028.
        const uint32_t row = (width * 3 + 3) / 4 * 4;
        // Stops the test on a wrong size, since the reads below use fixed offsets without a check.
        ASSERT_EQ(b.size(), 54 + row * height);
        EXPECT_EQ(b.substr(0, 2), "BM");
        EXPECT_EQ(U32(b, 2), 54 + row * height);
        EXPECT_EQ(U16(b, 6), 0);
        EXPECT_EQ(U16(b, 8), 0);
        EXPECT_EQ(U32(b, 10), 54u);
        EXPECT_EQ(U32(b, 14), 40u);
        EXPECT_EQ(U32(b, 18), uint32_t(width));
        // The height is positive, which in this format means that rows run bottom up.
        EXPECT_EQ(U32(b, 22), uint32_t(height));
        EXPECT_EQ(U16(b, 26), 1);
        EXPECT_EQ(U16(b, 28), 24);
        EXPECT_EQ(U32(b, 30), 0u);
        EXPECT_EQ(U32(b, 34), row * height);
        for (size_t at = 38; at < 54; at += 4) EXPECT_EQ(U32(b, at), 0u);
        // Row 0 of the file is the picture's bottom row; padding is zero.
        for (int fileRow = 0; fileRow < height; ++fileRow) {
            const int y = height - 1 - fileRow;
            for (int x = 0; x < width; ++x) {
                const size_t at = 54 + fileRow * row + x * 3;
                EXPECT_EQ(uint8_t(b[at]), uint8_t(x));
                EXPECT_EQ(uint8_t(b[at + 1]), uint8_t(y));
                EXPECT_EQ(uint8_t(b[at + 2]), uint8_t(x + y));
            }
            for (uint32_t pad = width * 3; pad < row; ++pad)
                EXPECT_EQ(b[54 + fileRow * row + pad], 0);
        }
    }
}

TEST(MapCaptureFile, RefusesEmptyAndOversizedPictures) {
    const std::vector<uint8_t> pixels = Pixels(2, 2, 8);
    EXPECT_TRUE(map_capture::BuildBitmap(0, 2, pixels.data(), 8).empty());
    EXPECT_TRUE(map_capture::BuildBitmap(2, -1, pixels.data(), 8).empty());
    EXPECT_TRUE(map_capture::BuildBitmap(2, 2, nullptr, 8).empty());
    // Two pixels need 8 bytes, so a stride of 7 is too short.
    EXPECT_TRUE(map_capture::BuildBitmap(2, 2, pixels.data(), 7).empty());
    // The stride fits the width, but the buffer holds only 16 bytes, so the refusal must come
    // before any pixel is read.
    EXPECT_TRUE(map_capture::BuildBitmap(30000, 1, pixels.data(), 120000).empty());
}

TEST(MapCaptureFile, NameAndWrite) {
    kavel_test::TempDir dir;
    const std::string name = map_capture::FileName(dir.path(), 2026, 1, 2, 3, 4, 5);
    EXPECT_EQ(name, dir.path() + "/20260102030405.bmp");
    const std::vector<uint8_t> pixels = Pixels(3, 2, 12);
    const std::string bytes = map_capture::BuildBitmap(3, 2, pixels.data(), 12);
    ASSERT_TRUE(map_capture::WriteFile(name, bytes));
    std::ifstream in(name, std::ios::binary);
    const std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(read, bytes);
    // The same second overwrites.
    ASSERT_TRUE(map_capture::WriteFile(name, "BM"));
    std::ifstream again(name, std::ios::binary);
    // Two bytes replace 78, so the earlier content must be truncated, not just written over.
    EXPECT_EQ(
        std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()),
        "BM");
    // A missing folder is a failure; it is not created.
    EXPECT_FALSE(map_capture::WriteFile(dir.path() + "/missing/x.bmp", bytes));
    // BuildBitmap returns an empty string when it refuses a picture, and writing that result fails
    // too.
    EXPECT_FALSE(map_capture::WriteFile(name, ""));
}

}  // namespace
