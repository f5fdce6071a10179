/*
 * Tests the image filter, the colour steps it is built from and the byte-image library on small
 * made-up pictures, comparing whole results, single pixels and error codes. Filter and FilterOne
 * wrap words into a source bitmap, run one type and hand back the result, while LibImage and Apply
 * build the records for library calls. The table of types drives the loops that put the filter's
 * types through the same checks. The filter reports failure by a null result plus a global error
 * number, so tests set that number to 0 before a call whose error they read. Random effects need
 * the same seed before each run that is compared.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "ColourEffects/ColourEffects.h"
#include "IeEffects/IelImageView.h"
#include "IeEffects/iel.h"
#include "ImageEffectFilter/ImageEffectFilter.h"
#include "ImageEffectTestPictures.h"
#include "SketchEffects/EffectRandom.h"
#include "kavel_test/AllocationFailure.h"
#include "orvi/Error.h"

namespace {

using image_effect_test::Argb;
using image_effect_test::BitmapOf;
using image_effect_test::BitmapPtr;
using image_effect_test::TestPicture;
using image_effect_test::WordsOf;

uint32_t Red(uint32_t p) {
    return (p >> 16) & 0xFF;
}
uint32_t Green(uint32_t p) {
    return (p >> 8) & 0xFF;
}
uint32_t Blue(uint32_t p) {
    return p & 0xFF;
}

// The types the filter runs, and whether each takes a level.
struct BuiltType {
    int type;
    bool takesLevel;
};
// takesLevel agrees with the parameter table below: true exactly for the types whose row has
// values. A type added here needs both to match, as the loops choose their checks by this flag.
constexpr BuiltType kBuiltTypes[] = {
    {1, false},  {2, false},  {3, true},   {4, true},   {5, true},   {6, true},   {7, true},
    {8, true},   {9, true},   {10, true},  {11, true},  {12, true},  {13, true},  {14, true},
    {15, true},  {16, true},  {17, false}, {18, true},  {19, false}, {20, false}, {21, false},
    {22, false}, {23, false}, {24, false}, {25, false}, {26, false}, {27, false}, {28, false},
    {29, true},  {30, false}, {31, false}, {32, true},  {33, false},
};

// The source bitmap is destroyed on return, so the result has to own its pixels. A refused call
// gives an empty pointer, which the caller must check before use.
BitmapPtr Filter(const std::vector<uint32_t>& words, int w, int h, int type, int level) {
    BitmapPtr source = BitmapOf(words, w, h);
    EXPECT_TRUE(source);
    return BitmapPtr(ImageEffectFilter(source.get(), type, level));
}

uint32_t FilterOne(uint32_t word, int type, int level = 0) {
    BitmapPtr out = Filter({word}, 1, 1, type, level);
    EXPECT_TRUE(out) << "type " << type;
    // On failure returns 0 after recording it, so that the comparison in the caller fails too
    // instead of reading through a null pointer.
    return out ? WordsOf(out.get())[0] : 0;
}

// ---- The parameter table ----

TEST(ImageEffectParameter, EveryTypeAndLevel) {
    const std::vector<std::vector<int>> rows = {{},  // 0
                                                {},
                                                {},
                                                {20, 40, 60, 80, 100},
                                                {20, 40, 60, 80, 100},
                                                {30, 40, 50, 60, 70},
                                                {0, 50, 75, 95, 98},
                                                {20, 40, 60, 80, 95},
                                                {10, 30, 50, 70, 90},
                                                {14, 11, 8, 5, 2},
                                                {14, 11, 8, 5, 2},
                                                {14, 11, 8, 5, 2},
                                                {10, 30, 50, 70, 90},
                                                {10, 30, 50, 70, 90},
                                                {20, 70, 130, 160, 190},
                                                {36, 108, 180, 250, 310},
                                                {4, 5, 6, 7, 8},
                                                {},
                                                {1, 2, 3, 4, 5},
                                                {},
                                                {},
                                                {},
                                                {},
                                                {},
                                                {},
                                                {},
                                                {},
                                                {},
                                                {},
                                                {10, 30, 50, 70, 90},
                                                {},
                                                {},
                                                {5, 4, 3, 2, 1},
                                                {}};
    // The rows are found by type number, so a row lost or added in the list above would shift all
    // those after it; this check stops the test before that misleads.
    ASSERT_EQ(rows.size(), 34u);
    for (int type = -1; type <= 35; ++type)
        for (int level : {INT_MIN, -1, 0, 1, 2, 3, 4, 5}) {
            // Without a row the answer is 0 at any level; with a row, a level outside 0 to 4 gives
            // -1. Type 14 gives 130 at level 2 and -1 at level 5, type 17 gives 0 at both. As type
            // 6 has 0 as its value at level 0, a 0 alone does not mean that the type is unknown.
            const bool hasRow = type >= 1 && type <= 33 && !rows[size_t(type)].empty();
            int expected = 0;
            if (hasRow)
                expected = level >= 0 && level <= 4 ? rows[size_t(type)][size_t(level)] : -1;
            EXPECT_EQ(GetImageEffectParameter(type, level), expected)
                << "type " << type << " level " << level;
        }
}

// ---- The front end ----

TEST(ImageEffectFilter, NullSourceAndNullBufferAreInvalid) {
    // Cleared first, so that the 7 read afterwards must come from this call and not from an
    // earlier one.
    Orvi::Error::SetError(0);
    EXPECT_EQ(ImageEffectFilter(nullptr, 1, 0), nullptr);
    EXPECT_EQ(Orvi::Error::GetError(), 7u);
    Orvi::Bitmap empty;
    // Construct accepts a null buffer with an otherwise valid size, row length and format, so the
    // filter itself has to notice it.
    ASSERT_TRUE(empty.Construct(nullptr, 4, 4, 16, Orvi::Bitmap::FORMAT_ARGB32, false, false));
    Orvi::Error::SetError(0);
    EXPECT_EQ(ImageEffectFilter(&empty, 1, 0), nullptr);
    EXPECT_EQ(Orvi::Error::GetError(), 7u);
}

TEST(ImageEffectFilter, RefusedBitmaps) {
    std::vector<uint32_t> words(64, Argb(255, 1, 2, 3));
    auto* bytes = reinterpret_cast<uint8_t*>(words.data());
    // Error 2 stands for a size that is empty, negative or too large, error 7 for a wrong row
    // length or format. The size decides first: 0 x 5 with a row length of 0 gives 2. Four pixels
    // need 16 bytes a row, so 15 is refused, and so is a negative length.
    struct Case {
        int width, height, rowBytes;
        Orvi::Bitmap::Format format;
        uint32_t error;
    } cases[] = {
        {0, 5, 0, Orvi::Bitmap::FORMAT_ARGB32, 2},
        {5, 0, 20, Orvi::Bitmap::FORMAT_ARGB32, 2},
        {-3, 2, 20, Orvi::Bitmap::FORMAT_ARGB32, 2},
        {4, 4, 0, Orvi::Bitmap::FORMAT_ARGB32, 7},
        {4, 4, 15, Orvi::Bitmap::FORMAT_ARGB32, 7},
        {4, 4, -16, Orvi::Bitmap::FORMAT_ARGB32, 7},
        {4, 4, 8, Orvi::Bitmap::FORMAT_16BIT, 7},
        {4, 4, 4, Orvi::Bitmap::FORMAT_8BIT, 7},
        // Claims more pixels than any picture may have: refused before a pixel is read.
        {16385, 16385, 16385 * 4, Orvi::Bitmap::FORMAT_ARGB32, 2},
    };
    for (const Case& c : cases) {
        Orvi::Bitmap b;
        ASSERT_TRUE(b.Construct(bytes, c.width, c.height, c.rowBytes, c.format, false, false));
        Orvi::Error::SetError(0);
        EXPECT_EQ(ImageEffectFilter(&b, 1, 0), nullptr) << c.width << "x" << c.height;
        EXPECT_EQ(Orvi::Error::GetError(), c.error) << c.width << "x" << c.height;
    }
}

TEST(ImageEffectFilter, LargestPictureFailsCleanlyWithoutMemory) {
    // 2^28 pixels are taken; when the destination cannot be had the call fails before reading.
    std::vector<uint32_t> words(16, 0);
    // Only 16 words lie behind a bitmap that claims 16384 x 16384, so the call must fail before it
    // reads the pixels.
    Orvi::Bitmap b;
    ASSERT_TRUE(b.Construct(reinterpret_cast<uint8_t*>(words.data()), 16384, 16384, 16384 * 4,
                            Orvi::Bitmap::FORMAT_ARGB32, false, false));
    // 2^28 pixels of 4 bytes make 2^30 bytes, the size of the destination; just an allocation of
    // that size fails.
    kavel_test::FailAllocationOfSize fail(size_t(1) << 30);
    Orvi::Error::SetError(0);
    EXPECT_EQ(ImageEffectFilter(&b, 2, 0), nullptr);
    EXPECT_EQ(Orvi::Error::GetError(), 2u);
}

TEST(ImageEffectFilter, RefusedTypesAndLevels) {
    // The bitmap is valid, so the type or the level is the only reason for the refusal. The levels
    // are tried only on types that take one; the next test covers the others.
    const std::vector<uint32_t> words(9, Argb(255, 90, 100, 110));
    BitmapPtr source = BitmapOf(words, 3, 3);
    struct Case {
        int type, level;
    } cases[] = {{0, 0},       {34, 0}, {-1, 0}, {INT_MIN, 0}, {3, -1},      {3, 5},
                 {3, INT_MIN}, {29, 5}, {7, -1}, {32, 5},      {14, 7},      {6, -1},
                 {8, 5},       {9, -1}, {16, 5}, {18, 5},      {13, INT_MIN}};
    for (const Case& c : cases) {
        Orvi::Error::SetError(0);
        EXPECT_EQ(ImageEffectFilter(source.get(), c.type, c.level), nullptr)
            << "type " << c.type << " level " << c.level;
        EXPECT_EQ(Orvi::Error::GetError(), 7u) << "type " << c.type << " level " << c.level;
    }
}

TEST(ImageEffectFilter, TypesWithoutLevelTakeAnyLevel) {
    for (const BuiltType& t : kBuiltTypes) {
        if (t.takesLevel) continue;
        const std::vector<uint32_t> picture = TestPicture(16, 12);
        // The three runs are not seeded, so the comparison needs these types to give the same
        // picture whatever state the random generator is in.
        BitmapPtr a = Filter(picture, 16, 12, t.type, 0);
        BitmapPtr b = Filter(picture, 16, 12, t.type, INT_MIN);
        BitmapPtr c = Filter(picture, 16, 12, t.type, 9);
        ASSERT_TRUE(a && b && c) << t.type;
        EXPECT_EQ(WordsOf(a.get()), WordsOf(b.get())) << t.type;
        EXPECT_EQ(WordsOf(a.get()), WordsOf(c.get())) << t.type;
    }
}

TEST(ImageEffectFilter, EveryTypeOnEverySmallSizeGivesANewBitmapAndKeepsTheSource) {
    for (const BuiltType& t : kBuiltTypes)
        for (auto [w, h] : {std::pair{1, 1},
                            {2, 1},
                            {1, 2},
                            {1, 7},
                            {7, 1},
                            {2, 2},
                            {3, 3},
                            {5, 3},
                            {6, 5},
                            {4097, 3}})
            for (int level : {0, 2, 4}) {
                // The sizes of one or two pixels a side leave an effect that looks at neighbours
                // with hardly any inside the picture, and 4097 x 3 adds a very wide one.
                const std::vector<uint32_t> picture = TestPicture(w, h);
                BitmapPtr source = BitmapOf(picture, w, h);
                BitmapPtr out(ImageEffectFilter(source.get(), t.type, level));
                ASSERT_TRUE(out) << t.type << " " << w << "x" << h;
                EXPECT_NE(out.get(), source.get());
                // A second bitmap object could still share the pixels, so the buffers are compared
                // as well; the words of the source are checked against the picture after the run.
                EXPECT_NE(out->GetBuffer(), source->GetBuffer());
                EXPECT_EQ(out->GetWidth(), w);
                EXPECT_EQ(out->GetHeight(), h);
                EXPECT_EQ(out->GetFormat(), Orvi::Bitmap::FORMAT_ARGB32);
                EXPECT_TRUE(out->IsMutable());
                EXPECT_EQ(WordsOf(source.get()), picture);
                // Premultiplied: no colour channel above its alpha.
                for (uint32_t p : WordsOf(out.get())) {
                    // Checked after each type and level: a colour above its alpha would not be a
                    // valid premultiplied pixel. For an opaque pixel the condition is met anyway,
                    // so the translucent ramp of the test picture matters here.
                    ASSERT_LE(std::max({Red(p), Green(p), Blue(p)}), p >> 24) << t.type;
                }
            }
}

TEST(ImageEffectFilter, RefilteringCompounds) {
    const std::vector<uint32_t> picture = TestPicture(16, 12);
    // Type 2 is the negative, which undoes itself when applied twice.
    BitmapPtr once = Filter(picture, 16, 12, 2, 0);
    ASSERT_TRUE(once);
    BitmapPtr twice(ImageEffectFilter(once.get(), 2, 0));
    ASSERT_TRUE(twice);
    // Opaque pixels come back exactly; translucent ones within the premultiplied rounding.
    const std::vector<uint32_t> back = WordsOf(twice.get());
    for (size_t i = 0; i < picture.size(); ++i) {
        if ((picture[i] >> 24) == 255) {
            EXPECT_EQ(back[i], picture[i]) << i;
        }
        // Each negative converts translucent colours to straight and back, and both conversions
        // round, hence the margin of 2.
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((back[i] >> shift) & 0xFF), int((picture[i] >> shift) & 0xFF), 2);
    }
    // Level 0 of type 3 adds 20, so two runs take 100 to 120 and then to 140: the second call
    // starts from the first one's result.
    BitmapPtr brighter = Filter({Argb(255, 100, 100, 100)}, 1, 1, 3, 0);
    BitmapPtr brighter2(ImageEffectFilter(brighter.get(), 3, 0));
    EXPECT_EQ(WordsOf(brighter2.get())[0], Argb(255, 140, 140, 140));
}

TEST(ImageEffectFilter, PaddedRowsGiveTheSamePicture) {
    const int w = 7, h = 5;
    const std::vector<uint32_t> picture = TestPicture(w, h);
    // 64 bytes of padding after the 28 bytes of pixels. They hold 0xCD, so an effect that took the
    // padding for pixels would give a visibly different picture.
    const int rowBytes = 4 * w + 64;
    std::vector<uint8_t> padded(size_t(rowBytes) * h, 0xCD);
    for (int y = 0; y < h; ++y)
        std::memcpy(padded.data() + size_t(y) * rowBytes, picture.data() + size_t(y) * w, 4 * w);
    Orvi::Bitmap b;
    ASSERT_TRUE(
        b.Construct(padded.data(), w, h, rowBytes, Orvi::Bitmap::FORMAT_ARGB32, false, false));
    for (const BuiltType& t : kBuiltTypes) {
        // Seeded again before each of the two runs, because the types that draw random strokes
        // would otherwise differ for reasons that have nothing to do with the padding.
        ImageEffect::SeedEffectRandom(7);
        BitmapPtr fromPadded(ImageEffectFilter(&b, t.type, 1));
        ImageEffect::SeedEffectRandom(7);
        BitmapPtr fromPacked = Filter(picture, w, h, t.type, 1);
        ASSERT_TRUE(fromPadded && fromPacked) << t.type;
        // The result is packed even if the source was not: 28 bytes a row and not 92.
        EXPECT_EQ(fromPadded->GetRowBytes(), 4 * w);
        EXPECT_EQ(WordsOf(fromPadded.get()), WordsOf(fromPacked.get())) << t.type;
    }
}

// Grey, Negative, Brighten, Darken and Sepia run over a packed picture in strips of 16,384
// pixels; a translucent pixel in any strip sends the whole picture through the straight copy.
// Either way each pixel comes out as it does alone.
TEST(ImageEffectFilter, PointwiseEffectsGiveEachPixelItsOwnResultWhereverTheTranslucentOneIs) {
    const int w = 200, h = 100;  // 20,000 pixels: two strips
    const uint32_t translucent = Argb(128, 100, 60, 20);
    // -1 stands for no translucent pixel. The others are the first pixel, the last of the first
    // strip, the first of the second strip and the last of the picture, where an error at a
    // strip's border would show.
    for (const int at : {-1, 0, 16383, 16384, w * h - 1}) {
        std::vector<uint32_t> picture(size_t(w) * h);
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = Argb(255, (i * 7) & 0xFF, (i * 13) & 0xFF, (i / 97) & 0xFF);
        if (at >= 0) picture[size_t(at)] = translucent;
        for (const int type : {1, 2, 3, 4, 5}) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", translucent at " << at);
            BitmapPtr out = Filter(picture, w, h, type, 2);
            ASSERT_TRUE(out);
            const std::vector<uint32_t> words = WordsOf(out.get());
            for (const size_t i : {size_t(0), size_t(16383), size_t(16384), picture.size() - 1}) {
                // An opaque pixel filtered alone never meets a translucent one, while in this
                // picture it may go through the straight copy. Equal results therefore show that
                // both ways give the same colour. The level 2 matters to types 3 to 5 only.
                EXPECT_EQ(words[i], FilterOne(picture[i], type, 2)) << i;
            }
            if (at >= 0) {
                EXPECT_EQ(words[size_t(at)], FilterOne(translucent, type, 2));
            }
        }
    }
}

TEST(ImageEffectFilter, KernelWithoutWorkingMemoryFailsTheCall) {
    // Saturation's value plane is the only allocation of 13 bytes of a 13 x 1 picture.
    const std::vector<uint32_t> words(13, Argb(255, 200, 50, 50));
    BitmapPtr source = BitmapOf(words, 13, 1);
    // Set after the source bitmap is made, so that only allocations of the filter call can be hit.
    // The picture itself takes 4 x 13 = 52 bytes and its allocation goes through.
    kavel_test::FailAllocationOfSize fail(13);
    Orvi::Error::SetError(0);
    EXPECT_EQ(ImageEffectFilter(source.get(), 14, 0), nullptr);
    EXPECT_EQ(Orvi::Error::GetError(), 2u);
}

TEST(ImageEffectFilter, EveryAllocationFailureIsReported) {
    const std::vector<uint32_t> picture = TestPicture(9, 7);
    BitmapPtr source = BitmapOf(picture, 9, 7);
    for (const BuiltType& t : kBuiltTypes)
        for (size_t n = 1;; ++n) {
            // Each round lets one allocation fail, the first, then the second and so on. The loop
            // ends at the first n the call doesn't reach, so each allocation of the call has
            // failed once by then, however many there are.
            Orvi::Bitmap* made;
            bool failed;
            {
                // The guard lives only in this block, so that allocations made by the checks below
                // neither count nor fail.
                kavel_test::FailAllocationNumber fail(n);
                Orvi::Error::SetError(0);
                made = ImageEffectFilter(source.get(), t.type, 1);
                // Has to be read while the guard still exists; it tells a run that met the failure
                // from one that made fewer than n allocations.
                failed = fail.Failed();
            }
            // Takes ownership outside the block, so that a bitmap returned in spite of the failure
            // is released too.
            BitmapPtr out(made);
            if (!failed) {
                EXPECT_TRUE(out);
                break;
            }
            EXPECT_FALSE(out) << t.type << " allocation " << n;
            EXPECT_EQ(Orvi::Error::GetError(), 2u) << t.type << " allocation " << n;
        }
}

TEST(ImageEffectFilter, NoAllocationAboveFourTimesThePicture) {
    const int w = 64, h = 48;
    const std::vector<uint32_t> picture = TestPicture(w, h);
    BitmapPtr source = BitmapOf(picture, w, h);
    for (const BuiltType& t : kBuiltTypes) {
        // Starts after the source is built and so measures the filter call. The picture takes 64 x
        // 48 x 4 = 12,288 bytes, which limits a single allocation to 49,152; the sum of several
        // may be larger.
        kavel_test::LargestAllocation largest;
        BitmapPtr out(ImageEffectFilter(source.get(), t.type, 4));
        ASSERT_TRUE(out);
        EXPECT_LE(largest.Bytes(), size_t(4) * w * h * 4) << t.type;
    }
}

// ---- Colour effects through the filter ----

TEST(ColourEffects, SinglePixelValues) {
    // Brighten at level 4 adds 100 and clamps: 200, 10, 250 become 255, 110, 255. Darken at level
    // 0 subtracts 20. A hue turn of 180 at level 2 makes red cyan. Type 7 at level 4 fades by 95
    // percent towards 104, 52, 72, so black becomes 98, 49, 68. The two grey rows differ only in
    // the level, which has no effect.
    struct Case {
        uint32_t in;
        int type, level;
        uint32_t out;
    } cases[] = {
        {Argb(255, 255, 0, 0), 1, 0, Argb(255, 76, 76, 76)},
        {Argb(255, 255, 0, 0), 1, 4, Argb(255, 76, 76, 76)},
        {Argb(255, 10, 20, 30), 2, 0, Argb(255, 245, 235, 225)},
        {Argb(255, 100, 100, 100), 5, 0, Argb(255, 130, 92, 66)},
        {Argb(255, 200, 10, 250), 3, 4, Argb(255, 255, 110, 255)},
        {Argb(255, 200, 10, 250), 4, 0, Argb(255, 180, 0, 230)},
        {Argb(255, 255, 0, 0), 15, 2, Argb(255, 0, 255, 255)},
        {Argb(255, 0, 0, 0), 7, 4, Argb(255, 98, 49, 68)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterOne(c.in, c.type, c.level), c.out) << "type " << c.type;
}

TEST(ColourEffects, HalfTransparentRedNegativeIsHalfTransparentCyan) {
    // 50 % red, premultiplied: (128, 128, 0, 0).
    EXPECT_EQ(FilterOne(Argb(128, 128, 0, 0), 2), Argb(128, 0, 128, 128));
    // Sepia keeps the alpha; the colour stays within it.
    const uint32_t sepia = FilterOne(Argb(128, 50, 50, 50), 5, 0);
    EXPECT_EQ(sepia >> 24, 128u);
    // The premultiplied 50 at alpha 128 is a straight 100, which sepia turns into 130 as for an
    // opaque pixel; premultiplied again it is (130 x 128 + 127) / 255 = 65.
    EXPECT_EQ(Red(sepia), (130u * 128 + 127) / 255);
    // A transparent pixel stays transparent black.
    EXPECT_EQ(FilterOne(0, 3, 4), 0u);
}

TEST(ColourEffects, NegativeKeepsStraightAlpha) {
    const uint32_t src = Argb(128, 10, 20, 30);
    uint32_t dst = 0;
    // Called directly, the step works on straight colour: each channel becomes 255 minus itself,
    // and 245 may stand above the alpha of 128. The conversion from and to premultiplied pixels is
    // the filter's part.
    ImageEffect::Negative(&src, &dst, 1, 1);
    EXPECT_EQ(dst, Argb(128, 245, 235, 225));
}

TEST(ColourEffects, FadeTone) {
    const uint32_t black = Argb(255, 0, 0, 0), grey = Argb(77, 90, 140, 200);
    uint32_t out = 0;
    EXPECT_EQ(ImageEffect::FadeTone(&black, &out, 1, 1, 100), ImageEffect::kKernelDone);
    EXPECT_EQ(out, Argb(255, 104, 52, 72));
    // Strength 0 returns the pixel unchanged, its alpha included; 140 and 200 above an alpha of 77
    // show that it is straight colour.
    EXPECT_EQ(ImageEffect::FadeTone(&grey, &out, 1, 1, 0), ImageEffect::kKernelDone);
    EXPECT_EQ(out, grey);
    // A mark in the output: it must still be there after the three refused calls, which means that
    // arguments are checked before anything is written. Strengths 0 and 100 are allowed, -1 and
    // 101 are not.
    out = 0x12345678;
    EXPECT_EQ(ImageEffect::FadeTone(&grey, &out, 1, 1, 101), ImageEffect::kKernelRefused);
    EXPECT_EQ(ImageEffect::FadeTone(&grey, &out, 1, 1, -1), ImageEffect::kKernelRefused);
    EXPECT_EQ(ImageEffect::FadeTone(nullptr, &out, 1, 1, 10), ImageEffect::kKernelRefused);
    EXPECT_EQ(out, 0x12345678u);
}

TEST(ColourEffects, VignetteKeepsTheCentreAndDarkensCornersToAnEighth) {
    const size_t w = 201, h = 151;
    std::vector<uint32_t> src(w * h, Argb(200, 240, 160, 80)), dst(w * h, 0);
    ImageEffect::Vignette(src.data(), dst.data(), w, h);
    // With odd sides the centre is a real pixel, (100, 75), and there the factor is exactly 1.
    EXPECT_EQ(dst[75 * w + 100], src[75 * w + 100]);
    for (size_t corner : {size_t(0), w - 1, (h - 1) * w, h * w - 1}) {
        // 240 / 8 is 30, and the edge's middle below gives 240 x 9 / 16 = 135, with a margin of 3
        // for rounding. Alpha is not darkened.
        EXPECT_NEAR(double(Red(dst[corner])), 240.0 / 8, 3.0) << corner;
        EXPECT_EQ(dst[corner] >> 24, 200u);
    }
    // Middle of the left edge: 9/16.
    EXPECT_NEAR(double(Red(dst[75 * w])), 240.0 * 9 / 16, 3.0);
}

TEST(ColourEffects, VignetteOfAThinImageIsACopy) {
    // A side of one pixel has no distance between centre and edge to measure the darkening by, so
    // such a picture passes unchanged.
    for (auto [w, h] : {std::pair<size_t, size_t>{1, 1}, {1, 9}, {9, 1}}) {
        std::vector<uint32_t> src(w * h, Argb(255, 240, 160, 80)), dst(w * h, 0);
        ImageEffect::Vignette(src.data(), dst.data(), w, h);
        EXPECT_EQ(dst, src);
    }
}

TEST(ColourEffects, PopArtQuadrantsOfFiveByThree) {
    // Dark pixels (L2 <= 107) map to each map's first colour; bright ones to its last.
    const uint32_t dark = Argb(255, 10, 10, 10), light = Argb(200, 250, 250, 250);
    // Light where x + y is even. Two even coordinates have an even sum, so the sampled pixels are
    // light, and a dark one in the result would mean that a wrong position was read.
    std::vector<uint32_t> src(15);
    for (size_t y = 0; y < 3; ++y)
        for (size_t x = 0; x < 5; ++x) src[y * 5 + x] = (x + y) % 2 ? dark : light;
    std::vector<uint32_t> dst(15, 0);
    ImageEffect::PopArt(src.data(), dst.data(), 5, 3);
    // The half image samples even positions, all light.
    const uint32_t d = Argb(200, 254, 247, 17), a = Argb(200, 131, 255, 192);
    const uint32_t b = Argb(200, 242, 158, 243), c = Argb(200, 245, 204, 18);
    // Odd sides round up for the first half: 3 of the 5 columns and 2 of the 3 rows. Each quadrant
    // shows one colour of its own map, with the alpha of 200 taken from the light pixels.
    const std::vector<uint32_t> expected = {d, d, d, a, a,  // top: 3 left, 2 right
                                            d, d, d, a, a,  //
                                            b, b, b, c, c};
    EXPECT_EQ(dst, expected);
}

TEST(ColourEffects, SoftContrastValueCurve) {
    for (int strength : {10, 30, 50, 70, 90}) {
        // The middle value 128 is the fixed point of the curve, so it must not move at any
        // strength.
        const uint32_t grey = Argb(255, 128, 128, 128);
        uint32_t out = 0;
        EXPECT_EQ(ImageEffect::SoftContrast(&grey, &out, 1, 1, strength), ImageEffect::kKernelDone);
        EXPECT_EQ(out, grey) << strength;
    }
    const uint32_t bright = Argb(255, 200, 100, 50);
    uint32_t out = 0;
    ImageEffect::SoftContrast(&bright, &out, 1, 1, 90);
    // The curve lifts values above the middle: at strength 90 a value of 200 reaches the top.
    EXPECT_EQ(Red(out), 255u);
    // Marks the output again, to show that the refused strength of 101 leaves it alone.
    out = 7;
    EXPECT_EQ(ImageEffect::SoftContrast(&bright, &out, 1, 1, 101), ImageEffect::kKernelRefused);
    EXPECT_EQ(out, 7u);
}

TEST(ColourEffects, SaturationLowersAndHueTintTurns) {
    // Lower saturation keeps the value, so red stays at 255 while green and blue rise together
    // towards it; equal green and blue mean that the hue has not moved.
    const uint32_t pale = FilterOne(Argb(255, 255, 0, 0), 14, 0);
    EXPECT_EQ(Red(pale), 255u);
    EXPECT_GT(Green(pale), 150u);
    EXPECT_EQ(Green(pale), Blue(pale));
    // A value of 128 loses a few levels through the percent planes.
    EXPECT_EQ(FilterOne(Argb(255, 128, 0, 0), 15, 2), Argb(255, 0, 124, 124));
}

TEST(ColourEffects, FixedHsvRoundTrip) {
    // Steps of 15 reach both 0 and 255 and give 18 values a channel, 5,832 colours, the greys
    // among them. The integer HSV form loses a little, hence the margin of 2.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15) {
                int h, s, v, r2, g2, b2;
                ImageEffect::RgbToHsvFixed(r, g, b, h, s, v);
                ImageEffect::HsvFixedToRgb(h, s, v, r2, g2, b2);
                ASSERT_NEAR(r2, r, 2) << r << "," << g << "," << b;
                ASSERT_NEAR(g2, g, 2) << r << "," << g << "," << b;
                ASSERT_NEAR(b2, b, 2) << r << "," << g << "," << b;
            }
}

// ---- The image effects library ----

struct LibImage {
    // Declared before record, because members are initialised in this order and record takes its
    // pointer from this vector.
    std::vector<uint8_t> bytes;
    IelImage record;
    // Makes one byte more than the picture needs, so even a picture without pixels has an address
    // to hand over. Loops over the picture's bytes therefore stop before the last one. Don't copy
    // a LibImage: the copied record would still point at the first one's bytes.
    LibImage(int w, int h, int16_t format, size_t bpp, uint8_t fill = 0)
        : bytes(size_t(w) * size_t(h) * bpp + 1, fill), record{w, h, format, bytes.data()} {}
};

int Apply(const LibImage& in, const LibImage& out, int16_t type, const void* parameter) {
    const IelEffect effect{type, parameter};
    return IEL_Apply_Effect(&in.record, &out.record, &effect);
}

TEST(IelApply, RefusedCalls) {
    LibImage in(4, 4, 2, 3, 9), out(4, 4, 2, 3, 0x55);
    const int32_t two = 2;
    for (int16_t type : {0, 10, 11, 17, -1, 255})
        EXPECT_EQ(Apply(in, out, type, &two), IEL_INVALID_ARGS) << type;
    // Type 3 runs without a parameter, so in the calls below the null argument is the only reason
    // to refuse.
    const IelEffect effect{3, nullptr};
    EXPECT_EQ(IEL_Apply_Effect(nullptr, &out.record, &effect), IEL_INVALID_ARGS);
    EXPECT_EQ(IEL_Apply_Effect(&in.record, nullptr, &effect), IEL_INVALID_ARGS);
    EXPECT_EQ(IEL_Apply_Effect(&in.record, &out.record, nullptr), IEL_INVALID_ARGS);
    IelImage noPixels = out.record;
    noPixels.pixels = nullptr;
    EXPECT_EQ(IEL_Apply_Effect(&in.record, &noPixels, &effect), IEL_INVALID_ARGS);
    // The effects that read a parameter refuse to run without one.
    for (int16_t type : {2, 4, 5, 6, 8, 9, 12, 14, 15, 16})
        EXPECT_EQ(Apply(in, out, type, nullptr), IEL_INVALID_ARGS) << type;
    // Looks at the output only after all the refused calls above, so one check covers them all.
    for (uint8_t b : out.bytes) ASSERT_EQ(b, 0x55);

    for (int16_t format : {0, 6, -1, 4}) {
        // Type 3 takes format 2 of the same size, so only the format can be the cause here, format
        // 4 included.
        LibImage fin(4, 4, format, 3), fout(4, 4, format, 3);
        EXPECT_EQ(Apply(fin, fout, 3, nullptr), IEL_BAD_FORMAT) << format;
    }
    LibImage zero(0, 5, 2, 3), zeroOut(0, 5, 2, 3);
    // An empty picture has its own result code, while two pictures of different size, as below,
    // are an invalid argument.
    EXPECT_EQ(Apply(zero, zeroOut, 7, nullptr), IEL_ZERO_SIZE);
    LibImage other(4, 5, 2, 3);
    EXPECT_EQ(Apply(in, other, 3, nullptr), IEL_INVALID_ARGS);
}

TEST(IelInit, WorkingRecord) {
    // The last two arguments are width and height; both must be even and positive, so 101, 99, 0
    // and -2 give no record.
    EXPECT_EQ(IEL_Init_Effect(16, 2, 101, 100), nullptr);
    EXPECT_EQ(IEL_Init_Effect(16, 2, 100, 99), nullptr);
    EXPECT_EQ(IEL_Init_Effect(16, 2, 0, 100), nullptr);
    EXPECT_EQ(IEL_Init_Effect(16, 2, -2, 100), nullptr);
    // The record for lake view starts with an empty table, which IEL_LakeView_Init fills once the
    // start row is known. The spread's record below has its table from the start, cleared to 0.
    IelEffectContext* lake = IEL_Init_Effect(16, 2, 100, 100);
    ASSERT_NE(lake, nullptr);
    EXPECT_EQ(lake->table, nullptr);
    EXPECT_EQ(lake->tableSize, 0);
    EXPECT_EQ(lake->phase, 0);
    // Takes the address of the pointer so that it can set it to null. A second call then finds
    // nothing to release, and a null address does no harm either.
    IEL_Deinit_Effect(&lake);
    EXPECT_EQ(lake, nullptr);
    IEL_Deinit_Effect(&lake);
    IEL_Deinit_Effect(nullptr);
    IelEffectContext* spread = IEL_Init_Effect(15, 3, 100, 50);
    ASSERT_NE(spread, nullptr);
    ASSERT_NE(spread->table, nullptr);
    EXPECT_EQ(spread->tableSize, 400);
    EXPECT_EQ(spread->table[99], 0);
    IEL_Deinit_Effect(&spread);
}

TEST(IelAllocation, Helpers) {
    EXPECT_EQ(IEL_Malloc(0, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(IEL_Malloc(-5, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(IEL_Calloc(0, 4, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(IEL_Calloc(4, -1, __FILE__, __LINE__), nullptr);
    // The product is greater than LONG_MAX, so the request must be refused instead of being
    // computed with an overflow.
    EXPECT_EQ(IEL_Calloc(LONG_MAX / 2, 4, __FILE__, __LINE__), nullptr);
    auto* p = static_cast<uint8_t*>(IEL_Calloc(3, 5, __FILE__, __LINE__));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(p[i], 0);
    IEL_Memset(p, 7, 15, __FILE__, __LINE__);
    // A null target and a length of 0 are both ignored. The 7 read from the copy below shows that
    // the call with 9 wrote nothing.
    IEL_Memset(nullptr, 7, 15, __FILE__, __LINE__);
    IEL_Memset(p, 9, 0, __FILE__, __LINE__);
    uint8_t copy[15];
    IEL_Memcpy(copy, p, 15, __FILE__, __LINE__);
    EXPECT_EQ(copy[14], 7);
    IEL_Free(p, __FILE__, __LINE__);
    IEL_Free(nullptr, __FILE__, __LINE__);
}

TEST(IelPosterize, SixValuesWhateverTheLevel) {
    LibImage in(256, 1, 2, 3), out1(256, 1, 2, 3), out8(256, 1, 2, 3);
    for (int i = 0; i < 256; ++i)
        in.bytes[size_t(3 * i)] = in.bytes[size_t(3 * i + 1)] = in.bytes[size_t(3 * i + 2)] =
            uint8_t(i);
    const int32_t one = 1, eight = 8;
    // Levels 1 and 8 must give the same bytes: this effect needs a parameter but does not vary
    // with it.
    ASSERT_EQ(Apply(in, out1, 6, &one), IEL_OK);
    ASSERT_EQ(Apply(in, out8, 6, &eight), IEL_OK);
    EXPECT_EQ(out1.bytes, out8.bytes);
    // Each output value covers 43 input values: 0 to 42 give 0, 43 to 85 give 25, and 215 to 255,
    // the shorter last group, give 233.
    const uint8_t values[6] = {0, 25, 77, 129, 181, 233};
    for (int i = 0; i < 256; ++i) EXPECT_EQ(out1.bytes[size_t(3 * i)], values[i / 43]) << i;
    EXPECT_EQ(out1.bytes[42 * 3], 0);
    EXPECT_EQ(out1.bytes[255 * 3], 233);
}

TEST(IelPosterize, SixteenBitAndFourByteFormats) {
    LibImage in565(2, 1, 1, 2), out565(2, 1, 1, 2);
    const uint16_t white = 0xFFFF;
    std::memcpy(in565.bytes.data(), &white, 2);
    const int32_t level = 3;
    // The 31 and 63 of white widen to 248 and 252, and both fall into the last group, as 248 / 43
    // and 252 / 43 are 5.
    ASSERT_EQ(Apply(in565, out565, 6, &level), IEL_OK);
    uint16_t v;
    std::memcpy(&v, out565.bytes.data(), 2);
    // White (248, 252, 248) -> 233 each -> (29 << 11 | 58 << 5 | 29).
    EXPECT_EQ(v, uint16_t(29 << 11 | 58 << 5 | 29));

    LibImage in4(1, 1, 3, 4, 255), out4(1, 1, 3, 4, 0x11);
    ASSERT_EQ(Apply(in4, out4, 6, &level), IEL_OK);
    EXPECT_EQ(out4.bytes[0], 233);
    EXPECT_EQ(out4.bytes[2], 233);
    EXPECT_EQ(out4.bytes[3], 0x11);  // the fourth byte is left alone
}

TEST(IelEffects, FlatPictures) {
    const int32_t two = 2;
    LibImage in(9, 7, 2, 3, 0), edges(9, 7, 2, 3, 0x33), coal(9, 7, 2, 3);
    // 63 pixels take 189 of the 190 bytes, so the bound leaves out the extra byte at the end.
    for (size_t i = 0; i + 3 < in.bytes.size(); i += 3) {
        in.bytes[i] = 150;
        in.bytes[i + 1] = 90;
        in.bytes[i + 2] = 30;
    }
    ASSERT_EQ(Apply(in, edges, 3, nullptr), IEL_OK);
    // A flat picture has no edges, so the 0x33 fill must have been overwritten with black
    // throughout.
    for (size_t i = 0; i + 1 < edges.bytes.size(); ++i) ASSERT_EQ(edges.bytes[i], 0) << i;
    ASSERT_EQ(Apply(in, coal, 4, &two), IEL_OK);
    // The tone itself is not fixed by the test, only that the three channels and all the pixels
    // share it, although the input is coloured.
    for (size_t i = 0; i + 1 < coal.bytes.size(); ++i) ASSERT_EQ(coal.bytes[i], coal.bytes[0]);
}

TEST(IelEffects, SmallPicturesAreCopiedNotOverrun) {
    const int32_t two = 2;
    struct Case {
        int w, h;
        int16_t type;
    } cases[] = {{2, 5, 3}, {5, 2, 3}, {1, 1, 3}, {4, 9, 5}, {9, 4, 5}, {1, 1, 5}};
    for (const Case& c : cases) {
        // Type 3 copies when a side is below 3, type 5 when a side is 4 or less in the cases here,
        // instead of reading neighbours outside the picture.
        LibImage in(c.w, c.h, 2, 3), out(c.w, c.h, 2, 3, 0xEE);
        for (size_t i = 0; i + 1 < in.bytes.size(); ++i) in.bytes[i] = uint8_t(i * 37);
        ASSERT_EQ(Apply(in, out, c.type, &two), IEL_OK);
        // The last byte is left out on both sides: it lies beyond the picture and still holds the
        // fills, 0xEE and 0.
        EXPECT_EQ(std::vector<uint8_t>(out.bytes.begin(), out.bytes.end() - 1),
                  std::vector<uint8_t>(in.bytes.begin(), in.bytes.end() - 1))
            << c.w << "x" << c.h << " type " << c.type;
    }
    LibImage in(1, 6, 2, 3), out(1, 6, 2, 3);
    // Type 7 does not copy such a thin picture: a width of 1 is reported as a picture of size
    // zero.
    EXPECT_EQ(Apply(in, out, 7, nullptr), IEL_ZERO_SIZE);
}

TEST(IelEffects, OilifyWithinOneBinTakesTheLastVisitedPixel) {
    const size_t w = 7, h = 6;
    std::vector<uint8_t> in(w * h * 3), out(w * h * 3);
    for (size_t i = 0; i < w * h; ++i) {
        in[3 * i] = uint8_t(64 + i % 16);  // luminances 64..79: one bin
        in[3 * i + 1] = in[3 * i + 2] = in[3 * i];
    }
    const iel::ByteImage a{in.data(), 3, w, h}, b{out.data(), 3, w, h};
    ASSERT_EQ(iel::OilifyFix(a, b), IEL_OK);
    // With all luminances in one bin, the last pixel visited in the window decides, and that is
    // the one two columns right and two rows down, held inside the picture: (0, 0) takes (2, 2),
    // and the bottom right pixel takes itself.
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x)
            EXPECT_EQ(out[3 * (y * w + x)],
                      in[3 * (std::min(y + 2, h - 1) * w + std::min(x + 2, w - 1))])
                << x << "," << y;
}

TEST(IelEffects, BoxBlurEqualsDirectSums) {
    const size_t w = 13, h = 11;
    std::vector<uint8_t> in(w * h * 3), out(w * h * 3);
    // A scattered pattern that varies from byte to byte, so a sum that takes in a wrong pixel or
    // channel is likely to show.
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t((i * 7919) % 251);
    for (int index : {0, 1, 2, 3, 4, 9, -1}) {
        ASSERT_EQ(iel::VariableBlurPreview({in.data(), 3, w, h}, {out.data(), 3, w, h}, index),
                  IEL_OK);
        // Index 0 means a 3 x 3 box and index 4 one of 11 x 11. The conversion to unsigned turns
        // -1 into a huge number, so it counts as 4, just like 9.
        const int half = (unsigned(index) > 4 ? 4 : index) + 1;
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x)
                for (size_t c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int dy = -half; dy <= half; ++dy)
                        for (int dx = -half; dx <= half; ++dx) {
                            // Computed as a signed number, since x + dx may be negative; the clamp
                            // then repeats the edge pixels, so the divisor stays the full box size
                            // even in the corners. The division drops the remainder, and the blur
                            // must match that exactly.
                            const size_t sx = iel::Clamp(ptrdiff_t(x) + dx, w);
                            const size_t sy = iel::Clamp(ptrdiff_t(y) + dy, h);
                            sum += in[(sy * w + sx) * 3 + c];
                        }
                    ASSERT_EQ(out[(y * w + x) * 3 + c], sum / ((2 * half + 1) * (2 * half + 1)))
                        << index << " at " << x << "," << y;
                }
    }
}

TEST(IelEffects, WorkingMemoryFailureIsCannotRun) {
    const int32_t two = 2;
    LibImage in(8, 8, 2, 3, 100), out(8, 8, 2, 3);
    for (int16_t type : {4, 5, 7}) {
        // Created after both pictures, so that only the effect's own working memory fails; the
        // guard ends with each round of the loop.
        kavel_test::FailAllocations fail;
        EXPECT_EQ(Apply(in, out, type, &two), IEL_CANNOT_RUN) << type;
    }
}

}  // namespace
