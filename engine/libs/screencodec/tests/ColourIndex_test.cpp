#include "ColourIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace tovric {
namespace {

// Colours numbered in the order met, as a walk over the list so far numbers them: random keys
// from a small set (repeats), keys that differ only above the table's hash bits (the same home
// slot), and all 256 distinct colours a macroblock can hold.
TEST(ColourIndex, NumbersColoursInTheOrderMet) {
    std::mt19937 rng(7);
    std::vector<std::vector<uint32_t>> inputs;
    for (int spread : {3, 40, 256}) {
        std::vector<uint32_t> keys(256);
        for (auto& k : keys) k = (rng() % spread) * 0x010203u;
        inputs.push_back(keys);
    }
    std::vector<uint32_t> same_home(256);
    for (int i = 0; i < 256; ++i) same_home[i] = static_cast<uint32_t>(i % 50) << 23;
    inputs.push_back(same_home);
    std::vector<uint32_t> distinct(256);
    for (int i = 0; i < 256; ++i) distinct[i] = static_cast<uint32_t>(255 - i) * 0x10101u;
    inputs.push_back(distinct);
    for (const auto& keys : inputs) {
        ColourIndex index;
        std::vector<uint32_t> listed;
        for (uint32_t k : keys) {
            const auto it = std::find(listed.begin(), listed.end(), k);
            const int expected = static_cast<int>(it - listed.begin());
            if (it == listed.end()) {
                EXPECT_EQ(index.find(k), -1);
                listed.push_back(k);
            }
            ASSERT_EQ(index.find_or_add(k), expected);
            ASSERT_EQ(index.find(k), expected);
        }
        ASSERT_EQ(index.count(), static_cast<int>(listed.size()));
        EXPECT_TRUE(std::equal(listed.begin(), listed.end(), index.keys()));
    }
}

TEST(ColourIndex, FullListRefusesANewColourAndKeepsTheOthers) {
    ColourIndex index;
    for (uint32_t k = 0; k < ColourIndex::kMaxColours; ++k)
        ASSERT_EQ(index.find_or_add(k * 7), int(k));
    EXPECT_EQ(index.find_or_add(0xFFFFFFu), -1);
    EXPECT_EQ(index.count(), ColourIndex::kMaxColours);
    EXPECT_EQ(index.find(0xFFFFFFu), -1);
    EXPECT_EQ(index.find_or_add(7 * 200), 200);
}

}  // namespace
}  // namespace tovric
