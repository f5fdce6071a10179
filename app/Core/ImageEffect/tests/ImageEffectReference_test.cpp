// The filter against independent references: ImageMagick's convert on the same picture, and
// stored pictures of every type and level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ImageEffectFilter/ImageEffectFilter.h"
#include "ImageEffectTestPictures.h"
#include "SketchEffects/EffectRandom.h"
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
    // The words are handed over as bytes, rows without padding. On a little-endian machine the
    // bytes run blue, green, red, alpha, which is why ExpectLikeConvert compares byte c with the
    // bits from 8 x c.
    return kavel_test::PictureOf(reinterpret_cast<const uint8_t*>(words.data()), w, h, w * 4);
}

// Our result against convert's (both premultiplied): opaque pixels within `opaqueTolerance`,
// translucent ones within the rounding of going through straight colour twice.
void ExpectLikeConvert(const std::string& options, int type, int opaqueTolerance,
                       const std::vector<uint32_t>& picture = TestPicture(kWidth, kHeight)) {
    // GTEST_SKIP, like a failed ASSERT, only returns from this helper. The tests call it as their
    // last statement, so nothing runs after it; keep it so.
    if (kavel_test::Shell("convert -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    kavel_test::TempDir dir;
    // The size is fixed to kWidth x kHeight, so a picture handed in must have exactly that many
    // words.
    ASSERT_TRUE(kavel_test::WritePng(dir / "in.png", PictureOfWords(picture, kWidth, kHeight)));
    ASSERT_EQ(kavel_test::Shell("convert " + kavel_test::Q(dir / "in.png") + " " + options +
                                " -depth 8 PNG32:" + kavel_test::Q(dir / "out.png")),
              0);
    kavel_test::Picture theirs;
    ASSERT_TRUE(kavel_test::ReadPng(dir / "out.png", theirs));
    ASSERT_EQ(theirs.width, kWidth);
    ASSERT_EQ(theirs.height, kHeight);
    // The source bitmap is a temporary that lives until the end of this statement, so the result
    // must not depend on it. The level is 0 for each type compared.
    BitmapPtr ours(ImageEffectFilter(BitmapOf(picture, kWidth, kHeight).get(), type, 0));
    ASSERT_TRUE(ours);
    const std::vector<uint32_t> mine = WordsOf(ours.get());
    int worst = 0;
    for (size_t i = 0; i < mine.size(); ++i) {
        const uint8_t* t = &theirs.pixels[i * 4];
        const int alpha = int(mine[i] >> 24);
        ASSERT_EQ(int(t[3]), alpha) << i;
        // Alpha must match exactly; only colour has a tolerance. Grey may differ by 1 on opaque
        // pixels and by 3 on translucent ones, the negative by 0 and 2.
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

TEST(ImageEffectReference, BlurAtRadiusOneWithinOneOfConvertMean3x3) {
    // Level 0 of a 160-pixel-wide picture: radius 1, a 3 x 3 box with the edges repeated. The
    // blur averages premultiplied colour, convert straight colour: they agree on opaque pictures.
    std::vector<uint32_t> opaque = TestPicture(kWidth, kHeight);
    // Sets alpha to 255 and leaves the colour bits alone, so the translucent ramp turns into dark
    // opaque colours.
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    ExpectLikeConvert("-virtual-pixel edge -statistic Mean 3x3", 6, 1, opaque);
}

TEST(ImageEffectReference, EveryTypeAndLevelMatchesItsPicture) {
    const std::vector<uint32_t> picture = TestPicture(kWidth, kHeight);
    // One source serves all the runs below, which works only as long as the filter leaves its
    // source unchanged.
    BitmapPtr source = BitmapOf(picture, kWidth, kHeight);
    // A type listed with 1 level ignores it and is run once, at level 0; the others run at levels
    // 0 to 4.
    const struct {
        int type;
        int levels;
    } types[] = {{1, 1},  {2, 1},  {3, 5},  {4, 5},  {5, 5},  {6, 5},  {7, 5},  {8, 5},  {9, 5},
                 {10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 5}, {15, 5}, {16, 5}, {17, 1}, {18, 5},
                 {19, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1}, {24, 1}, {25, 1}, {26, 1}, {27, 1},
                 {28, 1}, {29, 5}, {30, 1}, {31, 1}, {32, 5}, {33, 1}};
    for (const auto& t : types)
        for (int level = 0; level < t.levels; ++level) {
            // The pencil sketches draw random strokes: the same seed gives the same picture.
            ImageEffect::SeedEffectRandom(20261228);
            BitmapPtr out(ImageEffectFilter(source.get(), t.type, level));
            ASSERT_TRUE(out) << t.type << " level " << level;
            // Names the stored picture: type 1 is "type1", type 3 at level 0 is "type3_level0".
            // Changing the number of levels from or to 1 changes the name that is looked up.
            const std::string name = "type" + std::to_string(t.type) +
                                     (t.levels > 1 ? "_level" + std::to_string(level) : "");
            kavel_test::ExpectGolden(std::string(KAVEL_TEST_DATA_DIR) + "/golden", "imageeffect",
                                     name, PictureOfWords(WordsOf(out.get()), kWidth, kHeight));
        }
}

}  // namespace
