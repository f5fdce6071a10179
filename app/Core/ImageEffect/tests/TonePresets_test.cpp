// The tone primitives and the preset chains.
#include "TonePresets/TonePresets.h"

#include <gtest/gtest.h>

#include <vector>

#include "ColourEffects/ColourEffects.h"
#include "ImageEffectFilter/ImageEffectFilter.h"
#include "ImageEffectTestPictures.h"

namespace tone_presets_test {

using image_effect_test::Argb;
using image_effect_test::BitmapOf;
using image_effect_test::BitmapPtr;
using image_effect_test::WordsOf;

// Bits 16 to 23 hold red. The int result keeps later comparisons with signed expected values
// signed.
int Red(uint32_t p) {
    return int((p >> 16) & 0xFF);
}
int Green(uint32_t p) {
    return int((p >> 8) & 0xFF);
}
int Blue(uint32_t p) {
    return int(p & 0xFF);
}

// Every grey level 0 to 255 with a translucent alpha.
std::vector<uint32_t> Ramp() {
    std::vector<uint32_t> p(256);
    // The index is the grey level, so after a filter out[c] is simply what level c became.
    for (uint32_t i = 0; i < 256; ++i) p[i] = Argb(77, i, i, i);
    return p;
}

// Colours spread over the cube.
std::vector<uint32_t> Colours() {
    std::vector<uint32_t> p;
    // Steps of 51 land on both 0 and 255, giving six levels a channel and 216 colours in all.
    for (uint32_t r = 0; r < 256; r += 51)
        for (uint32_t g = 0; g < 256; g += 51)
            for (uint32_t b = 0; b < 256; b += 51) p.push_back(Argb(200, r, g, b));
    return p;
}

// An argument of 10 is neutral and 12 pushes levels away from 128: 100 falls by 6, 200 rises by 16
// and 128 stays put.
TEST(ContrastStretch, NeverCrossesTheMiddle) {
    const std::vector<uint32_t> ramp = Ramp();
    std::vector<uint32_t> out(256);
    ImageEffect::ContrastStretch(ramp.data(), out.data(), 256, 1, 12);
    EXPECT_EQ(Red(out[100]), 94);
    EXPECT_EQ(Red(out[200]), 216);
    EXPECT_EQ(Red(out[128]), 128);
    // Arguments on both sides of the neutral 10 are swept over every level. A level may reach 128
    // from either side but not pass it, which is why both bounds include 128.
    for (int p : {0, 8, 9, 10, 11, 12, 13, 30}) {
        ImageEffect::ContrastStretch(ramp.data(), out.data(), 256, 1, p);
        for (int c = 0; c < 256; ++c) {
            if (c < 128) {
                ASSERT_LE(Red(out[size_t(c)]), 128) << p << " " << c;
            } else {
                ASSERT_GE(Red(out[size_t(c)]), 128) << p << " " << c;
            }
            ASSERT_EQ(out[size_t(c)] >> 24, 77u);
        }
    }
    // Whole words are compared, so the alpha has to survive as well as the grey.
    ImageEffect::ContrastStretch(ramp.data(), out.data(), 256, 1, 10);
    EXPECT_EQ(out, ramp);
}

TEST(TonePrimitives, NeutralArgumentsChangeNothing) {
    const std::vector<uint32_t> colours = Colours();
    const size_t n = colours.size();
    std::vector<uint32_t> out(n);
    // The neutral argument differs by primitive: 9 for each channel here, 10 for the saturation
    // below.
    ImageEffect::ColourBalance(colours.data(), out.data(), n, 1, 9, 9, 9);
    EXPECT_EQ(out, colours);
    ImageEffect::Saturate(colours.data(), out.data(), n, 1, 10);
    EXPECT_EQ(out, colours);
    // Low at or above high: skipped.
    for (auto [low, high] : {std::pair{40, 40}, {200, 100}}) {
        // Filling out with the source first lets a skipped step pass whether it copies the pixels
        // or writes nothing. The pairs cover equal bounds and crossed ones.
        out = colours;
        ImageEffect::InputLevels(colours.data(), out.data(), n, 1, ImageEffect::kAllChannels, low,
                                 high);
        ImageEffect::OutputLevels(colours.data(), out.data(), n, 1, ImageEffect::kAllChannels, low,
                                  high);
        EXPECT_EQ(out, colours);
    }
}

TEST(TonePrimitives, SinglePixelValues) {
    using namespace ImageEffect;
    const uint32_t grey100 = Argb(255, 100, 100, 100), grey128 = Argb(255, 128, 128, 128);
    // Runs one step on a single pixel. The result starts at 0, and as every expected colour has
    // alpha 255, a step that writes nothing fails its case.
    auto run = [](uint32_t in, auto step) {
        uint32_t out = 0;
        step(&in, &out);
        return out;
    };
    // The steps run while this table is being built; the loop after it only compares. Rounding is
    // pinned too: halving the saturation of pure red meets a grey near 78, so 255 becomes 166 and
    // 0 becomes 39. Input level 243, the high bound itself, gives 254 and not 255. Gamma 2 takes
    // green 128 to 255 * sqrt(128 / 255), about 180.7, stored as 181.
    const struct {
        const char* what;
        uint32_t got, expected;
    } cases[] = {
        {"brightness 11", run(grey100, [](auto s, auto d) { YccBrightness(s, d, 1, 1, 11); }),
         Argb(255, 110, 110, 110)},
        {"brightness 12", run(grey100, [](auto s, auto d) { YccBrightness(s, d, 1, 1, 12); }),
         Argb(255, 120, 120, 120)},
        {"scale 13", run(grey100, [](auto s, auto d) { ScaleBrightness(s, d, 1, 1, 13); }),
         Argb(255, 130, 130, 130)},
        {"scale 11", run(grey100, [](auto s, auto d) { ScaleBrightness(s, d, 1, 1, 11); }),
         Argb(255, 110, 110, 110)},
        {"saturate 5 of red",
         run(Argb(255, 255, 0, 0), [](auto s, auto d) { Saturate(s, d, 1, 1, 5); }),
         Argb(255, 166, 39, 39)},
        {"balance 11 12 8",
         run(grey100, [](auto s, auto d) { ColourBalance(s, d, 1, 1, 11, 12, 8); }),
         Argb(255, 106, 115, 79)},
        {"input levels 15 243 of 15",
         run(Argb(255, 15, 243, 255),
             [](auto s, auto d) { InputLevels(s, d, 1, 1, kAllChannels, 15, 243); }),
         Argb(255, 0, 254, 255)},
        {"input levels red only",
         run(Argb(255, 28, 28, 28),
             [](auto s, auto d) { InputLevels(s, d, 1, 1, kRedChannel, 28, 255); }),
         Argb(255, 0, 28, 28)},
        {"output levels blue 45 255",
         run(Argb(255, 0, 0, 0),
             [](auto s, auto d) { OutputLevels(s, d, 1, 1, kBlueChannel, 45, 255); }),
         Argb(255, 0, 0, 45)},
        {"gamma 1 keeps", run(grey100, [](auto s, auto d) { GammaCurve(s, d, 1, 1, 0, 1.0); }),
         grey100},
        {"gamma 2 green", run(grey128, [](auto s, auto d) { GammaCurve(s, d, 1, 1, 2, 2.0); }),
         Argb(255, 128, 181, 128)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    // The 9 is a marker: a refused call must leave the destination as it was. The same call with a
    // real source then reports done, so the null source alone causes the refusal.
    uint32_t out = 9;
    EXPECT_EQ(ScaleBrightness(nullptr, &out, 1, 1, 13), kKernelRefused);
    EXPECT_EQ(out, 9u);
    EXPECT_EQ(ScaleBrightness(&grey100, &out, 1, 1, 13), kKernelDone);
}

TEST(YccTint, ChromaShifts) {
    // On grey the shifted chroma shows directly: Cb' = u - 128, Cr' = v - 128.
    const struct {
        int p, cb, cr;
    } cases[] = {{6, 12, -10}, {12, -6, 5}, {13, -9, 8}, {14, -12, 10}};
    for (const auto& c : cases) {
        const uint32_t grey = Argb(255, 128, 128, 128);
        uint32_t out = 0;
        ImageEffect::YccTint(&grey, &out, 1, 1, c.p);
        // The factors are in 256ths, 359 / 256 being about 1.402, and the shift rounds negative
        // values down. For argument 6, red is 128 + (-3590 >> 8) = 113, green 128 - (-774 >> 8) =
        // 132 and blue 128 + (5448 >> 8) = 149.
        EXPECT_EQ(Red(out), 128 + ((359 * c.cr) >> 8)) << c.p;
        EXPECT_EQ(Green(out), 128 - ((88 * c.cb + 183 * c.cr) >> 8)) << c.p;
        EXPECT_EQ(Blue(out), 128 + ((454 * c.cb) >> 8)) << c.p;
    }
}

TEST(CrossCurves, LiftAndLower) {
    // The curves meet at 0, 2, 253 and 255 and part in between. Neighbouring rows pin uneven
    // steps, such as lift going from 57 at 46 to 59 at 47.
    const struct {
        int v, lift, lower;
    } cases[] = {
        {0, 0, 0},       {2, 2, 2},       {3, 4, 3},       {4, 5, 4},       {5, 6, 4},
        {38, 47, 29},    {39, 49, 30},    {43, 53, 33},    {44, 55, 34},    {46, 57, 35},
        {47, 59, 36},    {124, 155, 94},  {125, 156, 94},  {126, 157, 95},  {127, 159, 96},
        {128, 160, 97},  {129, 160, 98},  {130, 161, 99},  {131, 162, 101}, {133, 164, 103},
        {134, 164, 104}, {137, 167, 108}, {138, 167, 109}, {140, 169, 112}, {141, 169, 113},
        {144, 172, 117}, {145, 172, 118}, {249, 250, 248}, {250, 251, 249}, {251, 252, 251},
        {252, 253, 252}, {253, 253, 253}, {255, 255, 255},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImageEffect::LiftCurve(uint8_t(c.v)), c.lift) << c.v;
        EXPECT_EQ(ImageEffect::LowerCurve(uint8_t(c.v)), c.lower) << c.v;
    }
    // Both curves keep the order of the values.
    for (int v = 1; v < 256; ++v) {
        // Equal neighbours are allowed, since 128 and 129 both lift to 160.
        ASSERT_GE(ImageEffect::LiftCurve(uint8_t(v)), ImageEffect::LiftCurve(uint8_t(v - 1))) << v;
        ASSERT_GE(ImageEffect::LowerCurve(uint8_t(v)), ImageEffect::LowerCurve(uint8_t(v - 1)))
            << v;
    }
    const uint32_t grey = Argb(90, 128, 128, 128);
    uint32_t out = 0;
    ImageEffect::CrossCurves(&grey, &out, 1, 1);
    // Red takes the lift curve, blue the lower curve, and green and alpha pass through.
    EXPECT_EQ(out, Argb(90, 160, 128, 97));
}

TEST(CrossProcess, WarmCentreAndDarkerCorners) {
    // Odd sides give the picture an exact centre pixel, column 100 of row 75.
    const size_t w = 201, h = 151;
    std::vector<uint32_t> grey(w * h, Argb(255, 128, 128, 128)), out(w * h);
    ImageEffect::CrossProcess(grey.data(), out.data(), w, h);
    // Red moves up 24 where the full lift curve would give 32, and blue down 23 instead of 31.
    // Green still at 128 shows that the centre is not darkened.
    EXPECT_EQ(out[75 * w + 100], Argb(255, 152, 128, 105));
    // Each corner must fall below a quarter of the centre value: red under 38, green under 32.
    for (size_t corner : {size_t(0), w - 1, (h - 1) * w, h * w - 1}) {
        EXPECT_LT(Red(out[corner]), 152 / 4) << corner;
        EXPECT_LT(Green(out[corner]), 128 / 4) << corner;
    }
}

TEST(ToneChains, EveryChainOnOnePixelAndOnAThinPicture) {
    for (int type : {19, 20, 22, 23, 24, 25, 26, 27})
        for (auto [w, h] : {std::pair{1, 1}, {1, 7}, {7, 1}}) {
            const std::vector<uint32_t> in(size_t(w * h), Argb(255, 90, 140, 200));
            BitmapPtr source = BitmapOf(in, w, h);
            BitmapPtr out(ImageEffectFilter(source.get(), type, 0));
            // Stops here on a missing result, because the checks below read its pixels.
            ASSERT_TRUE(out) << type;
            const std::vector<uint32_t> words = WordsOf(out.get());
            // A flat picture stays flat (the vignette has no half size to scale by) and opaque.
            for (uint32_t p : words) {
                EXPECT_EQ(p, words[0]) << type;
                EXPECT_EQ(p >> 24, 255u) << type;
            }
            // Guards against a type that hands back the picture unchanged, which the flatness and
            // alpha checks would accept.
            EXPECT_NE(words[0], in[0]) << type;
        }
}

TEST(ToneChains, KeepTheAlphaOfEveryPixel) {
    const std::vector<uint32_t> colours = Colours();
    std::vector<uint32_t> out(colours.size());
    // Calls the presets directly on translucent pixels, as the opaque picture of the test above
    // cannot show an alpha being forced to 255.
    for (int preset = 1; preset <= 6; ++preset) {
        ImageEffect::TonePreset(preset, colours.data(), out.data(), colours.size(), 1);
        for (uint32_t p : out) ASSERT_EQ(p >> 24, 200u) << preset;
    }
    ImageEffect::Retro(colours.data(), out.data(), colours.size(), 1);
    for (uint32_t p : out) ASSERT_EQ(p >> 24, 200u);
}

}  // namespace tone_presets_test
