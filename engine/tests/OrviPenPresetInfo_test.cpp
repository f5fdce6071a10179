/*
 * Checks that a pen preset owns what it is given and what it hands out. One test reads a fresh
 * preset through its getters and then releases its thumbnail. The other fills a preset from
 * short-lived strings, takes a copy of its pen record and destroys the preset while that copy is
 * still in use.
 */
#include "orvi/OrviPenPresetInfo.h"

#include <gtest/gtest.h>

#include <memory>

#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/String.h"

namespace {

using Orvi::OrviPenPresetInfo;

TEST(OrviPenPresetInfo, StartsWithThePenRecordsDefaultsAndABlankThumbnail) {
    OrviPenPresetInfo preset;
    EXPECT_EQ(preset.getPresetOrder(), 0);
    EXPECT_FALSE(preset.getFlag());
    EXPECT_EQ(kavel_test::Utf8(preset.getPenName()), "InkPen");
    EXPECT_EQ(preset.getPenSize(), 10.0f);
    EXPECT_EQ(preset.getColor(), 0);
    ASSERT_NE(preset.getPresetImageName(), nullptr);
    EXPECT_EQ(kavel_test::Utf8(preset.getPresetImageName()), "");
    EXPECT_EQ(preset.hashCode(), 0);
    Orvi::Bitmap* bitmap = preset.getBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 87);
    EXPECT_EQ(bitmap->GetHeight(), 85);
    EXPECT_EQ(bitmap->GetPixel(0, 0), 0);
    // The thumbnail is 87 by 85, so (86, 84) is its last pixel.
    EXPECT_EQ(bitmap->GetPixel(86, 84), 0);
    // creatBitmap ends the thumbnail, once.
    preset.creatBitmap();
    EXPECT_EQ(preset.getBitmap(), nullptr);
    // The bitmap is already null here, so a second call has to cope with that.
    preset.creatBitmap();
}

TEST(OrviPenPresetInfo, KeepsCopiesOfWhatItIsGiven) {
    auto preset = std::make_unique<OrviPenPresetInfo>();
    {
        // Both strings die at the closing brace, before a getter reads them back, so a preset that
        // kept the pointers would read freed memory.
        auto name = kavel_test::Str("Pencil");
        auto picture = kavel_test::Str("pencil_select");
        preset->setPenName(*name);
        preset->setPresetImageName(*picture);
    }
    preset->setPenSize(3.5f);
    // 0x80FF0000 is above int's maximum, hence the cast here and the cast back to unsigned below.
    preset->setColor(static_cast<int>(0x80FF0000u));
    preset->setFlag(true);
    preset->setPresetOrder(7);
    Orvi::OrviSettingPenInfo data = preset->getPenData();
    EXPECT_EQ(kavel_test::Utf8(data.name), "Pencil");
    EXPECT_EQ(data.size, 3.5f);
    EXPECT_EQ(static_cast<uint32_t>(data.color), 0x80FF0000u);
    EXPECT_EQ(kavel_test::Utf8(preset->getPresetImageName()), "pencil_select");
    EXPECT_TRUE(preset->getFlag());
    EXPECT_EQ(preset->getPresetOrder(), 7);
    // The record given out is a copy: changing it leaves the preset's, and it outlives it.
    data.name->Set("Marker");
    EXPECT_EQ(kavel_test::Utf8(preset->getPenName()), "Pencil");
    preset.reset();
    EXPECT_EQ(kavel_test::Utf8(data.name), "Marker");
    // A preset ends its thumbnail with itself (LeakSanitizer checks the many made here).
    for (int i = 0; i < 100; ++i) OrviPenPresetInfo passing;
}

}  // namespace
