#include "SettingViewInfoManager/SettingViewInfoManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "SettingStore/SettingStore.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/Text.h"
#include "orvi/String.h"

namespace {

using ControlCore::SettingViewInfoManager;
using kavel_test::Utf8;

constexpr const char* kPen = "KEY_SETTING_PEN_INFO";
constexpr const char* kText = "KEY_SETTING_TEXT_INFO";
constexpr const char* kRemover = "KEY_SETTING_REMOVER_INFO";
constexpr const char* kSelection = "KEY_SETTING_SELECTION_INFO";
constexpr const char* kPreset = "KEY_SETTING_PEN_PRESET_INFO";

const std::string kDefaultPens =
    "8:0:-16777216:1:FountainPen:20:-16777216:1:ObliquePen:40:-16777216:1:InkPen:10:"
    "-16777216:1:Pencil:10:-16777216:1:Brush:60:-16777216:1:Marker:10:"
    "-16777216:1:ChineseBrush:60:-16777216:1:MagicPen:60:";
const std::string kDefaultText = "0:0:-16777216:0:Roboto-Regular:0:1.3:24:0:";

Orvi::OrviSettingPenInfo Pen(const char* name, float size, int color = -1, bool curve = true) {
    Orvi::OrviSettingPenInfo pen;
    delete pen.name;
    pen.name = kavel_test::Str(name).release();
    pen.size = size;
    pen.color = color;
    pen.isCurvable = curve;
    return pen;
}

// A manager constructed over the store as a canvas makes it (density 3).
std::unique_ptr<SettingViewInfoManager> Construct(MemorySettingStore& store) {
    auto manager = std::make_unique<SettingViewInfoManager>(&store);
    manager->construct(nullptr, 3.0f);
    return manager;
}

std::string Presets(int count, int current) {
    std::string value = std::to_string(count) + ":" + std::to_string(current) + ":";
    for (int i = 0; i < count; ++i)
        value += "-2147483648:1:ChineseBrush:" + std::to_string(100 + i) + ":";
    return value;
}

TEST(SettingViewInfoManager, ACleanStoreGetsTheDefaultsByteForByte) {
    MemorySettingStore store;
    auto manager = Construct(store);
    EXPECT_EQ(store.stored(kPen), kDefaultPens);
    EXPECT_EQ(store.stored(kText), kDefaultText);
    EXPECT_EQ(store.stored(kRemover), "1:0:10:1:10:");
    EXPECT_EQ(store.stored(kSelection), "0:");
    EXPECT_EQ(store.stored(kPreset), "0:-1:");
    ASSERT_EQ(manager->getSettingPenInfoList().size(), 8u);
    EXPECT_EQ(Utf8(manager->getCurrentSettingPenInfo()->name), "FountainPen");
    EXPECT_FLOAT_EQ(manager->getSettingTextInfo()->size, 24);
    EXPECT_FLOAT_EQ(manager->getSettingTextInfo()->lineSpacing, 1.3f);
    EXPECT_EQ(manager->getCurrentRemoverType(), 1);
    EXPECT_EQ(manager->getCurrentPresetIndex(), -1);
    // Constructing again over what was written changes nothing and writes nothing: every value
    // is stored in its canonical form already.
    const int writes = store.writes();
    auto again = Construct(store);
    EXPECT_EQ(store.writes(), writes);
    EXPECT_EQ(store.stored(kPen), kDefaultPens);
    EXPECT_EQ(store.stored(kText), kDefaultText);
}

TEST(SettingViewInfoManager, StoredValuesLoadAsTheRulesSay) {
    struct Case {
        const char* what;
        const char* key;
        std::string stored;
        std::string written;
    };
    const Case cases[] = {
        {"a 4-character pen value is missing", kPen, "1:0:", kDefaultPens},
        {"one pen", kPen, "1:0:-1:1:InkPen:5:", "1:0:-1:1:InkPen:5:"},
        {"a size of 12.7 keeps its tenth", kPen, "1:0:-1:1:InkPen:12.7:", "1:0:-1:1:InkPen:12.7:"},
        {"a whole size is written whole", kPen, "1:0:-1:1:InkPen:12.0:", "1:0:-1:1:InkPen:12:"},
        {"a size keeps two decimals and never its next whole number", kPen,
         "1:0:-1:1:InkPen:12.999:", "1:0:-1:1:InkPen:12.99:"},
        {"a preset keeps its tenth", kPreset, "1:0:-1:1:InkPen:12.9:", "1:0:-1:1:InkPen:12.9:"},
        {"'::' reads as ':'", kPen, "1::0:-1::1:InkPen:5::", "1:0:-1:1:InkPen:5:"},
        {"a current pen past the list is the first", kPen,
         "1:7:-1:1:InkPen:5:", "1:0:-1:1:InkPen:5:"},
        {"a negative current pen is the first", kPen, "1:-3:-1:1:InkPen:5:", "1:0:-1:1:InkPen:5:"},
        {"no pen at all gives the default pens", kPen, "0:0:junk:", kDefaultPens},
        {"a group cut short is left out", kPen, "2:1:-1:1:InkPen:5:-1:0:", "1:0:-1:1:InkPen:5:"},
        {"a negative pen size is the default", kPen, "1:0:-1:1:InkPen:-5:", "1:0:-1:1:InkPen:10:"},
        {"a text size of 500 is 192", kText, "0:0:-16777216:0:Roboto-Regular:0:1.3:500:0:",
         "0:0:-16777216:0:Roboto-Regular:0:1.3:192:0:"},
        {"a text size of nan is the default, raised", kText,
         "0:0:-16777216:0:Roboto-Regular:0:nan:nan:0:", kDefaultText},
        {"an infinite text size is the default", kText,
         "0:0:-1:0:Noto:0:2.5:inf:3:", "0:0:-1:0:Noto:0:2.5:24:3:"},
        {"text read with a point in every locale", kText,
         "1:2:3:1:Noto:4:1.25:30.5:7:", "1:2:3:1:Noto:4:1.25:30.5:7:"},
        {"an empty text value is the default", kText, "", kDefaultText},
        {"a remover type outside 0 and 1 is 1", kRemover, "7:0:5:1:20:", "1:0:5:1:20:"},
        {"the remover of cut", kRemover, "0:0:20:1:40:", "0:0:20:1:40:"},
        {"a selection type outside 0 and 1 is lasso", kSelection, "5:", "0:"},
        {"the rectangle selection", kSelection, "1:", "1:"},
        {"40 presets load as 36", kPreset, Presets(40, 2), Presets(36, 2)},
        {"a current preset past the list is none", kPreset, Presets(3, 3), Presets(3, -1)},
        {"a current preset below -1 is none", kPreset, Presets(3, -2), Presets(3, -1)},
        {"a negative preset count is none", kPreset, "-4:0:-1:1:InkPen:5:", "0:-1:"},
    };
    for (const Case& c : cases) {
        MemorySettingStore store;
        ASSERT_TRUE(store.write(c.key, c.stored));
        auto manager = Construct(store);
        EXPECT_EQ(store.stored(c.key), c.written) << c.what;
    }
}

// The design read values of up to 1,022 units: 36 presets of long colour texts came to 1,122 and
// were lost at the next start.
TEST(SettingViewInfoManager, ThirtySixLongPresetsSurviveAStart) {
    MemorySettingStore store;
    const std::string value = Presets(36, 5);
    ASSERT_GT(value.size(), 1022u);
    ASSERT_TRUE(store.write(kPreset, value));
    auto manager = Construct(store);
    EXPECT_EQ(manager->getSettingPenPresetInfoCount(), 36);
    EXPECT_EQ(manager->getCurrentPresetIndex(), 5);
    EXPECT_EQ(store.stored(kPreset), value);
}

TEST(SettingViewInfoManager, AnUnreadableValueCountsAsMissing) {
    MemorySettingStore store;
    store.putNotText(kPen);
    store.putNotText(kRemover);
    auto manager = Construct(store);
    EXPECT_EQ(store.stored(kPen), kDefaultPens);
    EXPECT_EQ(store.stored(kRemover), "1:0:10:1:10:");
    // A store that refuses everything still gives a manager with the defaults.
    MemorySettingStore closed;
    closed.setAvailable(false);
    kavel_test::LogCapture log;
    auto alone = Construct(closed);
    EXPECT_EQ(alone->getSettingPenInfoList().size(), 8u);
    EXPECT_TRUE(kavel_test::LogCapture::Has("was not written"));
}

TEST(SettingViewInfoManager, OnlyValuesNotInTheirCanonicalFormAreWrittenBack) {
    MemorySettingStore store;
    Construct(store);
    // The text value in a form of its own (a size written with trailing zeros), the others as
    // written: the construct writes the text value back alone.
    const std::string canonicalText = store.stored(kText);
    ASSERT_TRUE(store.write(kText, "0:0:-16777216:0:Roboto-Regular:0:1.30:24.000:0:"));
    const std::string pens = store.stored(kPen);
    const int writes = store.writes();
    auto manager = Construct(store);
    EXPECT_EQ(store.writes(), writes + 1);
    EXPECT_EQ(store.stored(kText), canonicalText);
    EXPECT_EQ(store.stored(kPen), pens);
    // A pen list that is not there any more is written again, the others are left.
    MemorySettingStore partial;
    Construct(partial);
    partial.putNotText(kPen);
    const int before = partial.writes();
    Construct(partial);
    EXPECT_EQ(partial.writes(), before + 1);
    EXPECT_EQ(partial.stored(kPen), kDefaultPens);
}

TEST(SettingViewInfoManager, APenChangeIsStoredAndBecomesCurrent) {
    MemorySettingStore store;
    auto manager = Construct(store);
    manager->setSettingPenInfo(Pen("Pencil", 12.7f, 0x7f00ff00, false));
    EXPECT_EQ(manager->getCurrentPenIndex(), 3);
    EXPECT_FLOAT_EQ(manager->getCurrentSettingPenInfo()->size, 12.7f);
    ASSERT_NE(manager->findSettingPenInfo("Pencil"), nullptr);
    EXPECT_EQ(manager->findSettingPenInfo("Quill"), nullptr);
    auto reopened = Construct(store);
    EXPECT_EQ(reopened->getCurrentPenIndex(), 3);
    const Orvi::OrviSettingPenInfo* pencil = reopened->findSettingPenInfo("Pencil");
    EXPECT_FLOAT_EQ(pencil->size, 12.7f);
    EXPECT_EQ(pencil->color, 0x7f00ff00);
    EXPECT_FALSE(pencil->isCurvable);
    // A pen of no stored name is not stored.
    const std::string before = store.stored(kPen);
    manager->setSettingPenInfo(Pen("Quill", 5));
    EXPECT_EQ(store.stored(kPen), before);
}

// Each thickness the pen form sets (level x 0.3) comes back from the store as the same size to
// a hair, and the stored field starts with the whole number the truncated form wrote, which is
// what a reader taking the leading integer gets.
TEST(SettingViewInfoManager, PenAndPresetSizesComeBackAsTheyWereSet) {
    for (int level = 1; level <= 200; ++level) {
        MemorySettingStore store;
        auto manager = Construct(store);
        const float size = 0.3f * static_cast<float>(level);
        manager->setSettingPenInfo(Pen("Pencil", size));
        ASSERT_FALSE(manager->addSettingPenPresetInfo(Pen("Marker", size)));
        auto reopened = Construct(store);
        const float pen = reopened->findSettingPenInfo("Pencil")->size;
        ASSERT_EQ(reopened->getSettingPenPresetInfoCount(), 1);
        const float preset = reopened->getSettingPenPresetInfo(0)->size;
        EXPECT_NEAR(pen, size, 0.006) << level;
        EXPECT_NEAR(preset, size, 0.006) << level;
        const std::string value = store.stored(kPreset);
        const size_t at = value.find("Marker:") + 7;
        EXPECT_EQ(std::atoi(value.c_str() + at), static_cast<int>(size)) << value;
    }
}

TEST(SettingViewInfoManager, TheAppliedPresetStaysForOnePenChange) {
    MemorySettingStore store;
    ASSERT_TRUE(store.write(kPreset, Presets(5, 3)));
    auto manager = Construct(store);
    manager->setPresetApplied(true);
    manager->setSettingPenInfo(Pen("InkPen", 20));
    EXPECT_FALSE(manager->isPresetApplied());
    EXPECT_EQ(manager->getCurrentPresetIndex(), 3);
    manager->setSettingPenInfo(Pen("InkPen", 21));
    EXPECT_EQ(manager->getCurrentPresetIndex(), -1);
    EXPECT_EQ(store.stored(kPreset), Presets(5, -1));
}

TEST(SettingViewInfoManager, PresetsAreAddedFirstAndDuplicatesWithinATenthRefused) {
    MemorySettingStore store;
    auto manager = Construct(store);
    EXPECT_FALSE(manager->addSettingPenPresetInfo(Pen("InkPen", 10.0f)));
    EXPECT_TRUE(manager->addSettingPenPresetInfo(Pen("InkPen", 10.04f)));
    EXPECT_FALSE(manager->addSettingPenPresetInfo(Pen("InkPen", 10.1f)));
    EXPECT_FALSE(manager->addSettingPenPresetInfo(Pen("InkPen", 10.0f, -2)));
    EXPECT_FALSE(manager->addSettingPenPresetInfo(Pen("Brush", 10.0f)));
    EXPECT_EQ(manager->getSettingPenPresetInfoCount(), 4);
    EXPECT_EQ(Utf8(manager->getSettingPenPresetInfo(0)->name), "Brush");
    EXPECT_EQ(store.stored(kPreset).substr(0, 5), "4:-1:");
    // Without a name a preset cannot be stored.
    EXPECT_FALSE(manager->addSettingPenPresetInfo(Pen("", 3)));
    EXPECT_FALSE(manager->addSettingPenPresetInfo(Pen("a:b", 3)));
    EXPECT_EQ(manager->getSettingPenPresetInfoCount(), 4);
}

TEST(SettingViewInfoManager, AThirtySeventhPresetIsRefused) {
    MemorySettingStore store;
    ASSERT_TRUE(store.write(kPreset, Presets(36, -1)));
    auto manager = Construct(store);
    kavel_test::LogCapture log(1);
    EXPECT_FALSE(manager->addSettingPenPresetInfo(Pen("InkPen", 3)));
    EXPECT_EQ(manager->getSettingPenPresetInfoCount(), 36);
    EXPECT_EQ(store.stored(kPreset), Presets(36, -1));
    EXPECT_TRUE(kavel_test::LogCapture::Has("addSettingPenPresetInfo() - Error"));
}

// The current preset mark names the preset it named before the list changed.
TEST(SettingViewInfoManager, TheCurrentPresetMarkFollowsItsPreset) {
    MemorySettingStore store;
    ASSERT_TRUE(store.write(kPreset, Presets(4, 2)));
    auto manager = Construct(store);
    const float marked = manager->getSettingPenPresetInfo(2)->size;
    manager->addSettingPenPresetInfo(Pen("InkPen", 7));
    EXPECT_EQ(manager->getCurrentPresetIndex(), 3);
    EXPECT_FLOAT_EQ(manager->getSettingPenPresetInfo(3)->size, marked);
    manager->deleteSettingPenPresetInfo(0);
    EXPECT_EQ(manager->getCurrentPresetIndex(), 2);
    manager->deleteSettingPenPresetInfo(3);
    EXPECT_EQ(manager->getCurrentPresetIndex(), 2);
    EXPECT_FLOAT_EQ(manager->getSettingPenPresetInfo(2)->size, marked);
    manager->deleteSettingPenPresetInfo(2);
    EXPECT_EQ(manager->getCurrentPresetIndex(), -1);
    EXPECT_EQ(manager->getSettingPenPresetInfoCount(), 2);
    kavel_test::LogCapture log(1);
    manager->deleteSettingPenPresetInfo(5);
    manager->deleteSettingPenPresetInfo(-1);
    EXPECT_EQ(manager->getSettingPenPresetInfoCount(), 2);
    EXPECT_TRUE(
        kavel_test::LogCapture::Has("deleteSettingPenPresetInfo() - Error index=5, count=2"));
    manager->setCurrentPresetIndex(1);
    EXPECT_EQ(manager->getCurrentPresetIndex(), 1);
    manager->setCurrentPresetIndex(9);
    EXPECT_EQ(manager->getCurrentPresetIndex(), -1);
}

TEST(SettingViewInfoManager, ReloadingPresetsReadsWhatAnotherCanvasWrote) {
    MemorySettingStore store;
    auto first = Construct(store);
    auto second = Construct(store);
    first->addSettingPenPresetInfo(Pen("Brush", 30));
    EXPECT_EQ(second->getSettingPenPresetInfoCount(), 0);
    const int writes = store.writes();
    second->ReloadPenPresetData();
    EXPECT_EQ(second->getSettingPenPresetInfoCount(), 1);
    EXPECT_EQ(store.writes(), writes);
}

TEST(SettingViewInfoManager, RemoverTextAndSelectionChanges) {
    MemorySettingStore store;
    auto manager = Construct(store);
    Orvi::OrviSettingRemoverInfo cut;
    cut.type = 0;
    cut.size = 20.9f;
    manager->setSettingRemoverInfo(cut);
    EXPECT_EQ(store.stored(kRemover), "0:0:20:1:10:");
    Orvi::OrviSettingRemoverInfo odd;
    odd.type = 2;
    odd.size = 99;
    manager->setSettingRemoverInfo(odd);
    EXPECT_EQ(store.stored(kRemover), "0:0:20:1:10:");
    EXPECT_EQ(manager->getSettingRemoverInfo(2), nullptr);

    Orvi::OrviSettingTextInfo text;
    text.size = 1000;
    text.lineSpacing = std::numeric_limits<float>::quiet_NaN();
    text.style = Orvi::OrviSettingTextInfo::STYLE_BOLD | Orvi::OrviSettingTextInfo::STYLE_ITALIC;
    manager->setSettingTextInfo(text);
    EXPECT_EQ(store.stored(kText), "0:0:-16777216:0:Roboto-Regular:0:1.3:192:3:");

    Orvi::OrviSettingSelectionInfo rectangle;
    rectangle.type = 1;
    manager->setSettingSelectionInfo(rectangle);
    EXPECT_EQ(store.stored(kSelection), "1:");
}

}  // namespace
