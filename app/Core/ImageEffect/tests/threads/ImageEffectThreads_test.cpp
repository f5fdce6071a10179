#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ImageEffectFilter/ImageEffectFilter.h"
#include "ImageEffectTestPictures.h"
#include "SketchEffects/EffectRandom.h"

namespace {

using image_effect_test::BitmapOf;
using image_effect_test::BitmapPtr;
using image_effect_test::TestPicture;
using image_effect_test::WordsOf;

// Four threads filtering one source at once, each with its own type, give what one thread alone
// gives.
TEST(ImageEffectThreads, FourThreadsOneSourceGiveOneThreadsResults) {
    const int w = 96, h = 72;
    BitmapPtr source = BitmapOf(TestPicture(w, h), w, h);
    ASSERT_TRUE(source);
    const int types[4][2] = {{33, 0}, {31, 0}, {29, 3}, {14, 2}};
    std::vector<std::vector<uint32_t>> alone(4), together(4);
    for (int i = 0; i < 4; ++i) {
        BitmapPtr out(ImageEffectFilter(source.get(), types[i][0], types[i][1]));
        ASSERT_TRUE(out);
        alone[size_t(i)] = WordsOf(out.get());
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 3; ++round) {
                BitmapPtr out(ImageEffectFilter(source.get(), types[i][0], types[i][1]));
                if (out) together[size_t(i)] = WordsOf(out.get());
            }
        });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(together[size_t(i)], alone[size_t(i)]) << types[i][0];
}

// Pencil sketches and other filters at once on four threads: each thread's generator is its own,
// so a thread that seeds it gets the sketch one thread alone gets with that seed, whatever the
// others draw meanwhile.
TEST(ImageEffectThreads, PencilSketchesOnFourThreadsFollowTheirOwnSeeds) {
    const int w = 64, h = 48;
    BitmapPtr source = BitmapOf(TestPicture(w, h), w, h);
    ASSERT_TRUE(source);
    const int types[4][2] = {{8, 3}, {12, 1}, {13, 4}, {9, 2}};
    std::vector<std::vector<uint32_t>> alone(4), together(4);
    for (int i = 0; i < 4; ++i) {
        ImageEffect::SeedEffectRandom(uint32_t(100 + i));
        BitmapPtr out(ImageEffectFilter(source.get(), types[i][0], types[i][1]));
        ASSERT_TRUE(out);
        alone[size_t(i)] = WordsOf(out.get());
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 3; ++round) {
                ImageEffect::SeedEffectRandom(uint32_t(100 + i));
                BitmapPtr out(ImageEffectFilter(source.get(), types[i][0], types[i][1]));
                if (out) together[size_t(i)] = WordsOf(out.get());
            }
        });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(together[size_t(i)], alone[size_t(i)]) << types[i][0];
}

}  // namespace
