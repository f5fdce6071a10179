/*
 * Checks a scale that maps between a thumb position in pixels, a value and single steps. Each
 * scale is built by setting the width first and then min and max, after which a test moves the
 * thumb by progress, by position or by step and reads back Pos and Value. ValueAtPixel counts from
 * the track's left end, while Pos counts from the bar's, so the two differ by 102.
 */
#include "Setting/SeekBarScale.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

using Orvi::SeekBarScale;

// A bar of 480 pixels: a track from 102 to 378, 276 pixels.
SeekBarScale ScaleOf(float min, float max, int width = 480) {
    SeekBarScale s;
    s.SetWidth(width);
    EXPECT_TRUE(s.SetMin(min));
    EXPECT_TRUE(s.SetMax(max));
    return s;
}

TEST(SeekBarScale, TwentyToFortyHasTwentyOneStepsOfThirteenPixels) {
    SeekBarScale s = ScaleOf(20, 40);
    ASSERT_EQ(s.TrackLeft(), 102);
    ASSERT_EQ(s.TrackRight(), 378);
    ASSERT_EQ(s.TrackWidth(), 276);
    // 276 / 21 = 13.14: each value holds 13 or 14 pixels, the last pixel reads 40.
    EXPECT_EQ(s.ValueAtPixel(0), 20);
    // Pixel p reads 20 plus the whole part of p * 21 / 276: 13 gives 0.99 and stays at 20, 14
    // gives 1.07 and reads 21.
    EXPECT_EQ(s.ValueAtPixel(13), 20);
    EXPECT_EQ(s.ValueAtPixel(14), 21);
    EXPECT_EQ(s.ValueAtPixel(275), 40);
    EXPECT_EQ(s.Value(), 20);

    // Every plus step goes up by one, the last to the right end; then nothing.
    for (int v = 21; v <= 40; ++v) {
        ASSERT_TRUE(s.StepPlus()) << v;
        EXPECT_EQ(s.Value(), v);
        if (v < 40) {
            const int c = static_cast<int>(s.Pos()) - 102;
            EXPECT_EQ(s.ValueAtPixel(c), v);
            // A step must stop on the first pixel that reads the new value, so the pixel before it
            // still reads the old one.
            EXPECT_EQ(s.ValueAtPixel(c - 1), v - 1) << "the first pixel of " << v;
        }
    }
    EXPECT_EQ(s.Pos(), 378.0f);
    EXPECT_FALSE(s.StepPlus());
    EXPECT_EQ(s.Value(), 40);
    for (int v = 39; v >= 20; --v) {
        ASSERT_TRUE(s.StepMinus()) << v;
        EXPECT_EQ(s.Value(), v);
    }
    EXPECT_EQ(s.Pos(), 102.0f);
    EXPECT_FALSE(s.StepMinus());
}

TEST(SeekBarScale, ProgressPlacesTheThumb) {
    SeekBarScale s = ScaleOf(20, 40);
    EXPECT_TRUE(s.SetProgress(40));
    EXPECT_EQ(s.Pos(), 378.0f);
    EXPECT_EQ(s.Value(), 40);
    EXPECT_TRUE(s.SetProgress(1000));  // clamped to max
    EXPECT_EQ(s.Value(), 40);
    EXPECT_TRUE(s.SetProgress(-5));  // clamped to min
    EXPECT_EQ(s.Pos(), 102.0f);
    EXPECT_EQ(s.Value(), 20);
    EXPECT_TRUE(s.SetProgress(30));
    // 30 is halfway from 20 to 40, so the thumb stands at 276 / 2 = 138 on the track.
    EXPECT_EQ(s.Pos(), 102.0f + 138);
    EXPECT_EQ(s.Value(), 30);

    SeekBarScale percent = ScaleOf(0, 100);
    EXPECT_TRUE(percent.SetProgress(99));
    EXPECT_EQ(percent.Value(), 99);
    EXPECT_TRUE(percent.SetProgress(0));
    EXPECT_EQ(percent.Pos(), 102.0f);
    EXPECT_TRUE(percent.SetProgress(100));
    EXPECT_EQ(percent.Value(), 100);
}

TEST(SeekBarScale, PositionsStayOnTheTrack) {
    SeekBarScale s = ScaleOf(0, 50);
    s.SetPos(-1000);
    EXPECT_EQ(s.Pos(), 102.0f);
    s.SetPos(1e9f);
    EXPECT_EQ(s.Pos(), 378.0f);
    s.SetPos(std::nanf(""));
    // NaN is ignored and the thumb stays where the call before put it.
    EXPECT_EQ(s.Pos(), 378.0f);
    s.SetWidth(300);
    // The narrower bar ends its track at 300 - 102 = 198, and the thumb is pulled back onto it.
    EXPECT_EQ(s.Pos(), 198.0f);
}

TEST(SeekBarScale, FlatScalesReadMinAndStepNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        int width;
        float min, max;
    };
    const Case cases[] = {
        {0, 0, 50},  {100, 0, 50},     {204, 0, 50},     {205, 0, 50},       {480, 7, 7},
        {480, 9, 3}, {INT_MIN, 0, 50}, {INT_MAX, 0, 50}, {480, -3e9f, 3e9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.min) + ".." +
                     std::to_string(c.max));
        SeekBarScale s = ScaleOf(c.min, c.max, c.width);
        // Width 204 leaves a track of 0 pixels and is flat, 205 leaves one pixel and is not. Equal
        // or reversed limits are flat at any width.
        const bool flat = s.TrackWidth() <= 0 || !(c.max > c.min);
        s.SetProgress(25);
        if (flat) {
            EXPECT_EQ(s.Pos(), 102.0f);
            EXPECT_EQ(s.Value(), static_cast<int>(c.min));
            EXPECT_FALSE(s.StepPlus());
            EXPECT_FALSE(s.StepMinus());
        } else {
            s.StepPlus();
            s.StepMinus();
            EXPECT_GE(s.Pos(), 102.0f);
            EXPECT_LE(s.Pos(), static_cast<float>(s.TrackRight()));
        }
    }
    SeekBarScale s = ScaleOf(20, 40);
    EXPECT_FALSE(s.SetMin(std::nanf("")));
    EXPECT_FALSE(s.SetMax(inf));
    EXPECT_FALSE(s.SetMin(-inf));
    // Refused limits leave the earlier ones in force.
    EXPECT_EQ(s.Min(), 20.0f);
    EXPECT_EQ(s.Max(), 40.0f);
}

}  // namespace
