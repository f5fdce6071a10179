#include "Util/PixelBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

bool AllZero(const uint8_t* data, size_t bytes) {
    return std::all_of(data, data + bytes, [](uint8_t b) { return b == 0; });
}

// Sizes below, at and well past the huge-page stretch, a page-size picture among them, each at
// once and again in memory a buffer of that size left dirty.
TEST(PixelBufferTest, EveryBufferStartsClearAlsoInMemoryUsedBefore) {
    const size_t sizes[] = {1,
                            4096,
                            size_t{2} << 20,
                            (size_t{4} << 20) + 12,
                            size_t{1080} * 1920 * 4,
                            size_t{2048} * 2048 * 4 + 4};
    for (const size_t bytes : sizes) {
        std::unique_ptr<uint8_t[]> first(Orvi::NewClearedPixels(bytes));
        ASSERT_NE(first, nullptr) << bytes;
        EXPECT_TRUE(AllZero(first.get(), bytes)) << bytes;
        std::memset(first.get(), 0xA5, bytes);
        first.reset();
        // Two at a time: the second may reuse the first one's memory, as dirty as it was left.
        std::vector<std::unique_ptr<uint8_t[]>> again;
        for (int i = 0; i < 2; ++i) {
            again.emplace_back(Orvi::NewClearedPixels(bytes));
            ASSERT_NE(again.back(), nullptr) << bytes;
            EXPECT_TRUE(AllZero(again.back().get(), bytes)) << bytes << " #" << i;
            std::memset(again.back().get(), 0x5A, bytes);
        }
    }
}

}  // namespace
