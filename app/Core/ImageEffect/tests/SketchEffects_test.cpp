// The sketch, blur and mosaic kernels, directly and through the filter.
#include "SketchEffects/SketchEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <thread>
#include <vector>

#include "ColourEffects/ColourEffects.h"
#include "ImageEffectFilter/ImageEffectFilter.h"
#include "ImageEffectTestPictures.h"
#include "SketchEffects/EffectRandom.h"

namespace sketch_effects_test {

using image_effect_test::Argb;
using image_effect_test::BitmapOf;
using image_effect_test::BitmapPtr;
using image_effect_test::TestPicture;
using image_effect_test::WordsOf;

constexpr uint32_t kWhite = 0xFFFFFFFFu;
// A recognisable fill for output buffers. A test that finds it intact after a call knows that the
// call wrote nothing there.
constexpr uint32_t kGuard = 0x5A5A5A5Au;

// Repeatable pseudo-random words: the same count and seed give the same picture, so a failure can
// be reproduced. All 32 bits vary, alpha included. Callers that need an opaque picture set the top
// byte themselves.
std::vector<uint32_t> Noise(size_t count, uint32_t seed) {
    std::vector<uint32_t> p(count);
    for (uint32_t& w : p) {
        // A linear congruential step. Unsigned arithmetic wraps modulo 2^32, so the overflow is
        // well defined.
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, so higher bits are folded into them.
        // Without this the lowest channel would show short patterns.
        w = seed ^ (seed >> 13);
    }
    return p;
}

// Runs one effect by type and level through the bitmap interface, so the conversions to and from a
// bitmap are tested along with the kernel. A null result is recorded as a failure and returned as
// an empty vector, which then differs from any non-empty expected picture.
std::vector<uint32_t> FilterWords(const std::vector<uint32_t>& words, int w, int h, int type,
                                  int level) {
    BitmapPtr source = BitmapOf(words, w, h);
    // The smart pointer owns the returned bitmap, so it is released on each way out of the helper.
    BitmapPtr out(ImageEffectFilter(source.get(), type, level));
    EXPECT_TRUE(out) << "type " << type;
    return out ? WordsOf(out.get()) : std::vector<uint32_t>{};
}

// ---- Blur ----

TEST(Blur, Radius) {
    // The expected radii fit half the width divided by 100 - p, truncated: 300 x 400 at 95 gives
    // 150 / 5 = 30, and 2048 wide at 0 gives 1024 / 100 = 10. A result of 0 is raised to 1, as for
    // 160 x 120 at 0. A low picture holds the radius down: 1000 x 3 at 98 gives 1, not 250, and 7
    // x 1 gives 0.
    const struct {
        size_t w, h;
        int p;
        size_t radius;
    } cases[] = {
        {100, 100, 0, 1},    {400, 300, 98, 100}, {160, 120, 0, 1},  {2048, 1536, 98, 512},
        {2048, 1536, 0, 10}, {1000, 3, 98, 1},    {7, 1, 98, 0},     {1, 1, 0, 1},
        {5, 3, 95, 1},       {300, 400, 95, 30},  {300, 400, 75, 6}, {300, 400, 50, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageEffect::BlurRadius(c.w, c.h, c.p), c.radius)
            << c.w << "x" << c.h << " p " << c.p;
}

// Every channel, alpha included, is the average of 2r + 1 pixels along the row (coordinates
// clamped, truncated), then of 2r + 1 of those down the column.
TEST(Blur, EqualsRowThenColumnAverages) {
    // The sizes include single rows and columns, where the window reaches past both ends at once.
    // The parameters include the largest accepted value, 99, and a negative one, which must also
    // succeed.
    for (auto [w, h] : {std::pair<size_t, size_t>{13, 11}, {1, 7}, {7, 1}, {5, 3}, {2, 2}})
        for (int p : {0, 50, 75, 95, 98, 99, -1}) {
            const std::vector<uint32_t> src = Noise(w * h, uint32_t(w * 31 + h));
            std::vector<uint32_t> dst(w * h, 0);
            ASSERT_TRUE(ImageEffect::Blur(src.data(), dst.data(), w, h, p));
            // The radius comes from the library, so this test checks the averaging alone; the
            // radius has its own table above. It is signed because x - r can be negative.
            const ptrdiff_t r = ptrdiff_t(ImageEffect::BlurRadius(w, h, p));
            const int d = int(2 * r + 1);
            // Coordinates outside the picture repeat its edge pixel. With r = 3 at x = 0, the
            // offsets -3 to 0 all read pixel 0, so it counts four times out of seven.
            auto at = [](ptrdiff_t v, size_t size) {
                return size_t(std::clamp<ptrdiff_t>(v, 0, ptrdiff_t(size) - 1));
            };
            // The four bytes of a word are averaged separately, so no carry can pass from one
            // channel to the next.
            for (int shift = 0; shift < 32; shift += 8) {
                std::vector<int> rows(w * h);
                for (size_t y = 0; y < h; ++y)
                    for (size_t x = 0; x < w; ++x) {
                        int sum = 0;
                        for (ptrdiff_t k = -r; k <= r; ++k)
                            sum += int((src[y * w + at(ptrdiff_t(x) + k, w)] >> shift) & 0xFF);
                        // The row average is truncated before the column pass, and that order
                        // shows in the result. With d = 3, row sums 8, 5 and 5 become 2, 1 and 1,
                        // whose average truncates to 1; one division of the total 18 by 9 would
                        // give 2.
                        rows[y * w + x] = sum / d;
                    }
                for (size_t y = 0; y < h; ++y)
                    for (size_t x = 0; x < w; ++x) {
                        int sum = 0;
                        for (ptrdiff_t k = -r; k <= r; ++k)
                            sum += rows[at(ptrdiff_t(y) + k, h) * w + x];
                        ASSERT_EQ(int((dst[y * w + x] >> shift) & 0xFF), sum / d)
                            << w << "x" << h << " p " << p << " at " << x << "," << y;
                    }
            }
        }
}

TEST(Blur, RefusesAParameterOfAHundredOrMore) {
    const std::vector<uint32_t> src(12, Argb(255, 1, 2, 3));
    for (int p : {100, 101, 1000, INT32_MAX}) {
        // A fresh guard buffer for each parameter: a refused call must return false and also leave
        // the destination as it was.
        std::vector<uint32_t> dst(12, kGuard);
        EXPECT_FALSE(ImageEffect::Blur(src.data(), dst.data(), 4, 3, p)) << p;
        EXPECT_EQ(dst, std::vector<uint32_t>(12, kGuard)) << p;
    }
}

// ---- Mosaic ----

TEST(Mosaic, BlocksTakeTheirTopLeftWord) {
    // Ten is not a multiple of 4, 8, 16 or 32, so the right and bottom blocks are cut off by the
    // edge. At shift 5 one block of 32 covers the whole picture and every pixel takes word 0.
    const size_t w = 10, h = 10;
    const std::vector<uint32_t> src = Noise(w * h, 3);
    for (int shift : {1, 2, 3, 4, 5}) {
        std::vector<uint32_t> dst(w * h, 0);
        ImageEffect::Mosaic(src.data(), dst.data(), w, h, shift);
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x)
                ASSERT_EQ(dst[y * w + x],
                          src[((y >> shift) << shift) * w + ((x >> shift) << shift)])
                    << shift << " at " << x << "," << y;
    }
    // Level 2 (blocks of 8): pixels 8 and 9 of a row copy pixel 8 of the block's first row.
    const std::vector<uint32_t> out = FilterWords(TestPicture(10, 10), 10, 10, 18, 2);
    const std::vector<uint32_t> in = TestPicture(10, 10);
    // Rows 8 and 9 begin a second row of blocks, so they copy from row 8, while rows 0 to 7 copy
    // from row 0.
    for (size_t y = 0; y < h; ++y) {
        EXPECT_EQ(out[y * w + 8], in[((y >> 3) << 3) * w + 8]) << y;
        EXPECT_EQ(out[y * w + 9], in[((y >> 3) << 3) * w + 8]) << y;
    }
}

// ---- Pen and pencil sketches ----

TEST(PenSketch, FlatPictureIsWhiteAndTheBorderAlwaysWhite) {
    for (int level = 0; level < 5; ++level) {
        const std::vector<uint32_t> flat(12 * 9, Argb(255, 90, 140, 30));
        EXPECT_EQ(FilterWords(flat, 12, 9, 9, level), std::vector<uint32_t>(12 * 9, kWhite));
        std::vector<uint32_t> busy = Noise(12 * 9, uint32_t(level));
        // The noise has random alpha; setting the top byte makes the input opaque.
        for (uint32_t& p : busy) p |= 0xFF000000u;
        const std::vector<uint32_t> out = FilterWords(busy, 12, 9, 9, level);
        size_t drawn = 0;
        for (size_t y = 0; y < 9; ++y)
            for (size_t x = 0; x < 12; ++x) {
                const uint32_t p = out[y * 12 + x];
                if (x == 0 || y == 0 || x == 11 || y == 8) {
                    EXPECT_EQ(p, kWhite) << x << "," << y;
                } else {
                    // Grey: three equal channels.
                    EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF);
                    EXPECT_EQ(p & 0xFF, (p >> 16) & 0xFF);
                    // The comparison adds 1 for each inside pixel that is not paper.
                    drawn += p != kWhite;
                }
            }
        // An entirely white result would pass the border and grey checks, so at least one stroke
        // is required.
        EXPECT_GT(drawn, 0u) << level;
    }
}

TEST(PenSketch, SmallerDivisorDrawsDarker) {
    const std::vector<uint32_t> picture = TestPicture(32, 24);
    // Total ink: white paper adds 0 and black adds 255. The low byte is enough because the pen
    // drawing has three equal channels.
    auto darkness = [&](int level) {
        long sum = 0;
        for (uint32_t p : FilterWords(picture, 32, 24, 9, level)) sum += 255 - long(p & 0xFF);
        return sum;
    };
    // Each higher level must draw strictly darker than the one before it.
    for (int level = 0; level < 4; ++level) EXPECT_LT(darkness(level), darkness(level + 1));
}

TEST(PencilSketch, SparseStrokesOnDarkGreyAndTheSeedDecides) {
    const size_t w = 64, h = 48;
    const std::vector<uint32_t> grey(w * h, Argb(255, 50, 50, 50));  // luminance 50
    const std::vector<uint32_t> first = FilterWords(grey, 64, 48, 8, 0);
    // The same call again, without seeding in between. The generator has moved on, so the strokes
    // fall differently.
    const std::vector<uint32_t> second = FilterWords(grey, 64, 48, 8, 0);
    size_t white = 0, strokes = 0;
    for (uint32_t p : first) {
        white += p == kWhite;
        strokes += p != kWhite;
    }
    // More than 1843 of the 3072 pixels must stay white.
    EXPECT_GT(white, w * h * 6 / 10);
    EXPECT_GT(strokes, 0u);
    EXPECT_NE(first, second);
    ImageEffect::SeedEffectRandom(99);
    const std::vector<uint32_t> seeded = FilterWords(grey, 64, 48, 8, 0);
    ImageEffect::SeedEffectRandom(99);
    // Seeding again with the same value before the same call repeats the drawing exactly. This
    // relies on the filter drawing its random numbers on the calling thread, as the generator
    // belongs to a thread.
    EXPECT_EQ(FilterWords(grey, 64, 48, 8, 0), seeded);
}

TEST(PencilSketch, EachThreadHasItsOwnGenerator) {
    // Draws on another thread do not move this thread's generator.
    ImageEffect::SeedEffectRandom(5);
    // The object is a temporary, yet a new one after reseeding must give the same number: the
    // state belongs to the thread, not to the object.
    const int expected = ImageEffect::EffectRandom().Next();
    ImageEffect::SeedEffectRandom(5);
    std::thread([] {
        ImageEffect::EffectRandom random;
        for (int i = 0; i < 100; ++i) random.Next();
    }).join();
    // The other thread has been joined by now, so its hundred draws are finished. Were the state
    // shared, this draw would come from further along the sequence.
    EXPECT_EQ(ImageEffect::EffectRandom().Next(), expected);
}

TEST(PencilSketch, DensityOneHundredReplacesEveryPixel) {
    // Every pixel becomes noise around 136 in the inverted plane: a flat white picture (inverted 0)
    // comes out grey inside its 2-pixel border.
    const size_t w = 9, h = 9;
    std::vector<uint8_t> plane(w * h, 255), out(w * h, 0);
    ASSERT_TRUE(ImageEffect::PencilSketchPlane(plane.data(), out.data(), w, h, 100));
    // A white plane stays 255 at every pixel, even at density 100.
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) EXPECT_EQ(out[y * w + x], 255) << x << "," << y;
    std::vector<uint8_t> black(w * h, 0);
    ASSERT_TRUE(ImageEffect::PencilSketchPlane(black.data(), out.data(), w, h, 100));
    // The centre of the 9 x 9 plane may lie from 121 to 151, as the noise varies. The buffer still
    // held 255 from the first call, so this value must come from the second. The corner belongs to
    // the border and stays paper.
    EXPECT_NEAR(out[4 * w + 4], 136, 15);
    EXPECT_EQ(out[0], 255);
}

// ---- YUV 4:2:0, scaling and the colour sketches ----

TEST(Yuv420, WhiteAndBlackRoundTrip) {
    // The round trip loses range: white comes back as 233, not 255. White also gets U 127 instead
    // of the neutral 128, which lowers its last channel by 3, to 230.
    const struct {
        uint32_t in;
        uint8_t y, u, v;
        uint32_t back;
    } cases[] = {
        {kWhite, 233, 127, 128, Argb(255, 233, 233, 230)},
        {Argb(255, 0, 0, 0), 16, 128, 128, Argb(255, 16, 16, 16)},
    };
    for (const auto& c : cases) {
        const std::vector<uint32_t> src(4, c.in);
        std::vector<uint8_t> yuv(6, 0);
        ImageEffect::RgbToYuv420(src.data(), yuv.data(), 2, 2);
        // The layout is planar: w * h luma bytes, then one U and one V for each 2 x 2 block. A 2 x
        // 2 picture therefore takes 4 + 1 + 1 = 6 bytes.
        EXPECT_EQ(yuv, (std::vector<uint8_t>{c.y, c.y, c.y, c.y, c.u, c.v}));
        std::vector<uint32_t> back(4, 0);
        ImageEffect::Yuv420ToRgb(back.data(), yuv.data(), 2, 2);
        EXPECT_EQ(back, std::vector<uint32_t>(4, c.back));
    }
    // Odd sizes and null pointers write nothing.
    std::vector<uint8_t> yuv(12, 7);
    const std::vector<uint32_t> src(6, kWhite);
    ImageEffect::RgbToYuv420(src.data(), yuv.data(), 3, 2);
    ImageEffect::RgbToYuv420(nullptr, yuv.data(), 2, 2);
    EXPECT_EQ(yuv, std::vector<uint8_t>(12, 7));
}

TEST(LumaPosterize, WhiteAtLevelsZeroAndFourAndShiftEightKeepsTheChroma) {
    // Luma 233 becomes 232 at level 0 and 128 at level 4, which matches shifts 4 and 8 in the
    // QuantizePlane table. The chroma is untouched, so the last channel stays 3 lower in both.
    EXPECT_EQ(FilterWords(std::vector<uint32_t>(4, kWhite), 2, 2, 16, 0),
              std::vector<uint32_t>(4, Argb(255, 232, 232, 229)));
    EXPECT_EQ(FilterWords(std::vector<uint32_t>(4, kWhite), 2, 2, 16, 4),
              std::vector<uint32_t>(4, Argb(255, 128, 128, 125)));
    // Shift 8: the luma of every pixel is 128, the chroma that of the source.
    const size_t w = 8, h = 6;
    std::vector<uint32_t> src = Noise(w * h, 11);
    for (uint32_t& p : src) p |= 0xFF000000u;
    std::vector<uint8_t> yuv(w * h * 3 / 2);
    ImageEffect::RgbToYuv420(src.data(), yuv.data(), w, h);
    // The first w * h bytes are the luma plane. Overwriting just those leaves the source chroma
    // behind them, which makes the expected picture.
    std::fill(yuv.begin(), yuv.begin() + ptrdiff_t(w * h), uint8_t(128));
    std::vector<uint32_t> expected(w * h), dst(w * h);
    ImageEffect::Yuv420ToRgb(expected.data(), yuv.data(), w, h);
    ASSERT_TRUE(ImageEffect::LumaPosterize(src.data(), dst.data(), w, h, 8));
    EXPECT_EQ(dst, expected);
}

TEST(ColourSketch, OddSizesGoThroughTheNextEvenSize) {
    // A 5 x 3 colour pen sketch is the 6 x 4 sketch of the scaled-up copy, scaled back.
    const std::vector<uint32_t> src = TestPicture(5, 3);
    // Sizes of the two stages: 6 x 4 = 24 words for the even copy and 5 x 3 = 15 for the real
    // picture.
    std::vector<uint32_t> padded(24), padDrawn(24), expected(15), dst(15);
    ImageEffect::ResizeBilinear(padded.data(), 6, 4, src.data(), 5, 3);
    ASSERT_TRUE(ImageEffect::ColourPenSketch(padded.data(), padDrawn.data(), 6, 4, 2));
    ImageEffect::ResizeBilinear(expected.data(), 5, 3, padDrawn.data(), 6, 4);
    // Alpha is restored last, at the original size, from the unscaled source. The comparison
    // covers whole words, so without this step the alpha bytes might not match.
    ImageEffect::RestoreAlpha(src.data(), expected.data(), 5, 3);
    ASSERT_TRUE(ImageEffect::ColourPenSketch(src.data(), dst.data(), 5, 3, 2));
    EXPECT_EQ(dst, expected);
}

TEST(ResizeBilinear, ScalingOfAFlatPictureIsFlat) {
    // Covers enlarging, shrinking, both at once in different directions, and equal sizes. The
    // blending weights must add up to exactly one, or a flat channel such as 250 would drift.
    for (auto [sw, sh, dw, dh] : {std::array<size_t, 4>{5, 3, 6, 4},
                                  {6, 4, 5, 3},
                                  {2, 2, 9, 7},
                                  {3, 9, 2, 2},
                                  {4, 4, 4, 4}}) {
        const std::vector<uint32_t> src(sw * sh, Argb(200, 10, 100, 250));
        std::vector<uint32_t> dst(dw * dh, 0);
        ImageEffect::ResizeBilinear(dst.data(), dw, dh, src.data(), sw, sh);
        EXPECT_EQ(dst, std::vector<uint32_t>(dw * dh, Argb(200, 10, 100, 250)))
            << sw << "x" << sh << " to " << dw << "x" << dh;
    }
}

// A picture one pixel wide or high: the scaling reads only its own pixels, not the row or column
// before it (which would get no weight, but lies outside the buffer: AddressSanitizer stops it).
TEST(ResizeBilinear, OnePixelWideOrHighReadsOnlyItsOwnPixels) {
    for (auto [w, h] : {std::pair<size_t, size_t>{1, 1}, {1, 7}, {7, 1}}) {
        // Allocated at exactly w * h words, so that a read of even one word outside the picture
        // leaves the allocation.
        const std::unique_ptr<uint32_t[]> src(new uint32_t[w * h]);
        std::fill(src.get(), src.get() + w * h, Argb(255, 40, 80, 120));
        // Rounds up to the next even size, as the colour sketches need: 7 becomes 8 and 1 becomes
        // 2.
        const size_t pw = w + w % 2, ph = h + h % 2;
        std::vector<uint32_t> dst(pw * ph, 0);
        ImageEffect::ResizeBilinear(dst.data(), pw, ph, src.get(), w, h);
        EXPECT_EQ(dst, std::vector<uint32_t>(pw * ph, Argb(255, 40, 80, 120))) << w << "x" << h;
    }
}

TEST(ColourSketch, ThinAndTinyPicturesThroughEveryColourSketch) {
    for (auto [w, h] : {std::pair<size_t, size_t>{1, 1}, {1, 7}, {7, 1}, {2, 2}, {5, 3}})
        for (int type : {10, 11, 12, 13, 16}) {
            const std::vector<uint32_t> src(w * h, kWhite);
            std::vector<uint32_t> dst(w * h, 0);
            // Calls the dispatcher on plain words, without a bitmap in between. With an odd side,
            // the picture takes the detour through the next even size.
            ASSERT_TRUE(DispatchImageEffect(src.data(), dst.data(), w, h, type, 0));
            // White paper stays white; through YUV the drawing's luma 255 keeps white's chroma
            // (U 127), and posterize turns luma 233 into 232.
            const uint32_t expected = type == 16                 ? Argb(255, 232, 232, 229)
                                      : type == 11 || type == 13 ? kWhite
                                                                 : Argb(255, 255, 255, 252);
            for (uint32_t p : dst) ASSERT_EQ(p, expected) << type << " " << w << "x" << h;
        }
}

TEST(ColourSketch, HsvSketchKeepsHueAndSaturation) {
    // A flat saturated colour has no edges: the drawing is paper, at full value in its own hue.
    const std::vector<uint32_t> src(6 * 5, Argb(255, 200, 0, 0));
    std::vector<uint32_t> dst(30, 0);
    ASSERT_TRUE(ImageEffect::ColourPenSketchHsv(src.data(), dst.data(), 6, 5, 8));
    // The value rises from 200 to 255 while hue and full saturation stay, so the two zero channels
    // remain zero.
    EXPECT_EQ(dst, std::vector<uint32_t>(30, Argb(255, 255, 0, 0)));
}

// Each value moves to the middle of its step of 2^shift: the low bits are cleared and half a step
// is added. With shift 4, 233 gives 224 + 8 = 232; with shift 8 there is one step and everything
// becomes 128. Shift 0 has no half step and changes nothing.
TEST(QuantizePlane, Steps) {
    const struct {
        int shift;
        uint8_t in, out;
    } cases[] = {{4, 233, 232}, {4, 0, 8},   {5, 255, 240}, {8, 0, 128},
                 {8, 255, 128}, {0, 77, 77}, {7, 200, 192}, {6, 255, 224}};
    for (const auto& c : cases) {
        uint8_t out = 0;
        ImageEffect::QuantizePlane(&c.in, &out, 1, 1, c.shift);
        EXPECT_EQ(out, c.out) << c.shift << " " << int(c.in);
    }
}

TEST(EdgeSketchPlane, StrengthAndDivisor) {
    // A vertical step from 0 to 255 in a 6 x 5 plane: the smoothing and the four gradients give
    // the pixels beside the step a strength far above 100, so any divisor draws them black.
    const size_t w = 6, h = 5;
    std::vector<uint8_t> plane(w * h), out(w * h);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) plane[y * w + x] = x < 3 ? 0 : 255;
    ASSERT_TRUE(ImageEffect::EdgeSketchPlane(plane.data(), out.data(), w, h, 2));
    // The first and last rows are border, so the loop covers the inside rows 1 to 3. Columns 2 and
    // 3 lie on either side of the step, and column 0 is border paper.
    for (size_t y = 1; y + 1 < h; ++y) {
        EXPECT_EQ(out[y * w + 2], 0) << y;
        EXPECT_EQ(out[y * w + 3], 0) << y;
        EXPECT_EQ(out[y * w], 255) << y;
    }
    // Below 3 pixels a side there is no inside pixel: all paper.
    std::vector<uint8_t> thin(2 * 9, 0), thinOut(2 * 9, 0);
    // The output starts as zeros, so 255 everywhere proves that the call fills the plane with
    // paper and does not just return early.
    ASSERT_TRUE(ImageEffect::EdgeSketchPlane(thin.data(), thinOut.data(), 2, 9, 2));
    EXPECT_EQ(thinOut, std::vector<uint8_t>(18, 255));
}

}  // namespace sketch_effects_test
