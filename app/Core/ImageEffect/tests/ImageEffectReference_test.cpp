// The filter against independent references: ImageMagick's convert on the same picture, and
// stored pictures of every type and level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ImageEffectFilter/ImageEffectFilter.h"
#include "ImageEffectTestPictures.h"
#include "kavel_test/Golden.h"
#include "kavel_test/Shell.h"
#include "kavel_test/TempDir.h"

namespace {

using image_effect_test::BitmapOf;
using image_effect_test::BitmapPtr;
using image_effect_test::TestPicture;
using image_effect_test::WordsOf;

constexpr int kWidth = 160;
constexpr int kHeight = 120;

kavel_test::Picture PictureOfWords(const std::vector<uint32_t>& words, int w, int h) {
    return kavel_test::PictureOf(reinterpret_cast<const uint8_t*>(words.data()), w, h, w * 4);
}

// Our result against convert's (both premultiplied): opaque pixels within `opaqueTolerance`,
// translucent ones within the rounding of going through straight colour twice.
void ExpectLikeConvert(const std::string& options, int type, int opaqueTolerance) {
    if (kavel_test::Shell("convert -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    kavel_test::TempDir dir;
    const std::vector<uint32_t> picture = TestPicture(kWidth, kHeight);
    ASSERT_TRUE(kavel_test::WritePng(dir / "in.png", PictureOfWords(picture, kWidth, kHeight)));
    ASSERT_EQ(kavel_test::Shell("convert " + kavel_test::Q(dir / "in.png") + " " + options +
                                " -depth 8 PNG32:" + kavel_test::Q(dir / "out.png")),
              0);
    kavel_test::Picture theirs;
    ASSERT_TRUE(kavel_test::ReadPng(dir / "out.png", theirs));
    ASSERT_EQ(theirs.width, kWidth);
    ASSERT_EQ(theirs.height, kHeight);
    BitmapPtr ours(ImageEffectFilter(BitmapOf(picture, kWidth, kHeight).get(), type, 0));
    ASSERT_TRUE(ours);
    const std::vector<uint32_t> mine = WordsOf(ours.get());
    int worst = 0;
    for (size_t i = 0; i < mine.size(); ++i) {
        const uint8_t* t = &theirs.pixels[i * 4];
        const int alpha = int(mine[i] >> 24);
        ASSERT_EQ(int(t[3]), alpha) << i;
        const int tolerance = alpha == 255 ? opaqueTolerance : opaqueTolerance + 2;
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(int((mine[i] >> (8 * c)) & 0xFF) - int(t[c]));
            worst = std::max(worst, d);
            ASSERT_LE(d, tolerance) << "pixel " << i << " channel " << c;
        }
    }
    ::testing::Test::RecordProperty("worst", worst);
}

TEST(ImageEffectReference, NegativeEqualsConvertNegate) {
    ExpectLikeConvert("-channel RGB -negate", 2, 0);
}

TEST(ImageEffectReference, GreyWithinOneOfConvertRec601Luma) {
    ExpectLikeConvert("-grayscale Rec601Luma", 1, 1);
}

TEST(ImageEffectReference, EveryTypeAndLevelMatchesItsPicture) {
    const std::vector<uint32_t> picture = TestPicture(kWidth, kHeight);
    BitmapPtr source = BitmapOf(picture, kWidth, kHeight);
    const struct {
        int type;
        int levels;
    } types[] = {{1, 1},  {2, 1},  {3, 5},  {4, 5},  {5, 5},  {7, 5},  {14, 5}, {15, 5},
                 {17, 1}, {21, 1}, {28, 1}, {29, 5}, {30, 1}, {31, 1}, {32, 5}, {33, 1}};
    for (const auto& t : types)
        for (int level = 0; level < t.levels; ++level) {
            BitmapPtr out(ImageEffectFilter(source.get(), t.type, level));
            ASSERT_TRUE(out) << t.type << " level " << level;
            const std::string name = "type" + std::to_string(t.type) +
                                     (t.levels > 1 ? "_level" + std::to_string(level) : "");
            kavel_test::ExpectGolden(std::string(KAVEL_TEST_DATA_DIR) + "/golden", "imageeffect",
                                     name, PictureOfWords(WordsOf(out.get()), kWidth, kHeight));
        }
}

}  // namespace
