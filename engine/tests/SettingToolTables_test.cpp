/*
 * Checks the lookups between stored tool settings and the entries a setting window offers. Eraser
 * sizes map to an index and back, and selection types map to a mode and back. Input that matches
 * no entry falls back to a fixed one: the first eraser size, the "none" mode, or the lasso type.
 */
#include "Setting/SettingToolTables.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "orvi/OrviSettingInfo.h"

namespace {

TEST(SettingToolTables, EraserSizesMapByTheirIntegerPart) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float size;
        int index;
    } const cases[] = {
        {60.0f, 0},          {120.0f, 1}, {180.0f, 2},  {240.0f, 3},  {300.0f, 4},
        {300.9f, 4},         {120.5f, 1}, {59.9f, 0},   {59.999f, 0}, {-0.0f, 0},
        {0.0f, 0},           {10.0f, 0},  {-120.0f, 0}, {301.0f, 0},  {1e30f, 0},
        {-1e30f, 0},         {inf, 0},    {-inf, 0},    {NAN, 0},     {2147483520.0f, 0},
        {-2147483648.0f, 0},
    };
    // The fraction is dropped before the comparison, so 300.9 is still index 4 while 59.9 becomes
    // 59 and matches nothing. Values too large for an int, infinities and NaN must give 0 as well,
    // which a plain cast to int could not promise.
    for (const Case& c : cases) EXPECT_EQ(Orvi::EraserSizeIndex(c.size), c.index) << c.size;
}

TEST(SettingToolTables, EraserIndicesApplyTheirSizeAndOthersTheFirst) {
    const float sizes[] = {60.0f, 120.0f, 180.0f, 240.0f, 300.0f};
    for (int i = 0; i < Orvi::kEraserSizeCount; ++i) {
        EXPECT_EQ(Orvi::EraserSizeOf(i), sizes[i]);
        // The round trip holds for each valid index, so a size picked by index is found again
        // under that index.
        EXPECT_EQ(Orvi::EraserSizeIndex(Orvi::EraserSizeOf(i)), i);
        // The ids run on from the index: 301 for the first entry up to 305 for the fifth.
        EXPECT_EQ(Orvi::EraserSizeAt(i).id, 301 + i);
    }
    for (int bad : {-1, 5, INT_MIN, INT_MAX}) {
        EXPECT_EQ(Orvi::EraserSizeOf(bad), 60.0f);
        EXPECT_EQ(Orvi::EraserSizeAt(bad).id, 301);
    }
    // Square pictures, each 10 pixels higher than the one before, centres near y 145.
    for (int i = 0; i < Orvi::kEraserSizeCount; ++i) {
        const Orvi::Rect r = Orvi::EraserSizeAt(i).rect;
        EXPECT_EQ(r.right - r.left, r.bottom - r.top);
        EXPECT_NEAR((r.top + r.bottom) / 2, 145, 1);
        // The first picture has none before it to compare with.
        if (i > 0) {
            EXPECT_EQ(Orvi::EraserSizeAt(i - 1).rect.top - r.top, 10);
        }
    }
}

TEST(SettingToolTables, SelectionTypesAndModes) {
    using Orvi::OrviSettingSelectionInfo;
    struct Case {
        int type;
        int mode;
    } const cases[] = {
        {OrviSettingSelectionInfo::TYPE_LASSO, Orvi::kSelectionModeLasso},
        {OrviSettingSelectionInfo::TYPE_RECTANGLE, Orvi::kSelectionModeRectangle},
        {7, Orvi::kSelectionModeNone},
        {-1, Orvi::kSelectionModeNone},
        {INT_MIN, Orvi::kSelectionModeNone},
        {INT_MAX, Orvi::kSelectionModeNone},
    };
    for (const Case& c : cases) EXPECT_EQ(Orvi::SelectionModeIndex(c.type), c.mode) << c.type;
    EXPECT_EQ(Orvi::SelectionTypeOf(Orvi::kSelectionModeRectangle),
              OrviSettingSelectionInfo::TYPE_RECTANGLE);
    // The two lookups are not exact inverses: the "none" mode, which unknown types map to, comes
    // back as lasso.
    for (int mode : {Orvi::kSelectionModeNone, Orvi::kSelectionModeLasso, 3, -1, INT_MIN})
        EXPECT_EQ(Orvi::SelectionTypeOf(mode), OrviSettingSelectionInfo::TYPE_LASSO) << mode;
    EXPECT_EQ(Orvi::SelectionLassoEntry().rect.left, 25);
    EXPECT_EQ(Orvi::SelectionRectangleEntry().rect.left, 256);
}

}  // namespace
