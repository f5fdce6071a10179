#include "ObjectConfigSpec/ObjectConfigSpec.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kavel_test/Text.h"
#include "orvi/ObjectBase.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

using kavel_test::Str;
using kavel_test::Units;

std::unique_ptr<Orvi::ObjectBase> NewImage() {
    return std::unique_ptr<Orvi::ObjectBase>(
        Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_IMAGE));
}

TEST(ObjectConfigSpec, TheKeyTableHoldsTheTwentyEightKeysInOrder) {
    const std::vector<std::u16string> expected = {
        u"Type",        u"FilePath",          u"currentPage",
        u"VideoPath",   u"YoutubeID",         u"Geo",
        u"Preload",     u"KeepRatio",         u"BorderType",
        u"title",       u"filePath",          u"time",
        u"ListType",    u"shapeType",         u"isGuideLine",
        u"isVisualCue", u"map-data-get-type", u"map-address",
        u"MainTextbox", u"ModifiedTextbox",   u"isChangingObject",
        u"checkState",  u"ListType",          u"State",
        u"imageBorder", u"iconCue",           u"#FF000000",
        u"#00000000"};
    ASSERT_EQ(expected.size(), static_cast<size_t>(ObjectConfigSpec::KEY_COUNT));
    for (int i = 0; i < ObjectConfigSpec::KEY_COUNT; ++i) {
        const auto key = static_cast<ObjectConfigSpec::Key>(i);
        ASSERT_NE(ObjectConfigSpec::text(key), nullptr) << i;
        EXPECT_EQ(std::u16string(ObjectConfigSpec::text(key)), expected[i]) << i;
        ASSERT_NE(ObjectConfigSpec::string(key), nullptr) << i;
        EXPECT_EQ(Units(ObjectConfigSpec::string(key)), expected[i]) << i;
    }
    // 27 distinct texts: "ListType" stands twice.
    EXPECT_EQ(std::set<std::u16string>(expected.begin(), expected.end()).size(), 27u);
}

TEST(ObjectConfigSpec, KeysOutsideTheTableHaveNoText) {
    for (int key : {-1, static_cast<int>(ObjectConfigSpec::KEY_COUNT), INT_MAX}) {
        EXPECT_EQ(ObjectConfigSpec::text(static_cast<ObjectConfigSpec::Key>(key)), nullptr);
        EXPECT_EQ(ObjectConfigSpec::string(static_cast<ObjectConfigSpec::Key>(key)), nullptr);
    }
}

TEST(ObjectConfigSpec, InitChangesNothingAndTheStringsAreMadeOnce) {
    const Orvi::String* before = ObjectConfigSpec::string(ObjectConfigSpec::TYPE);
    ObjectConfigSpec::init();
    ObjectConfigSpec::init();
    EXPECT_EQ(ObjectConfigSpec::string(ObjectConfigSpec::TYPE), before);
    // Threads asking at once all get the one table.
    std::vector<const Orvi::String*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back(
            [&, i] { seen[i] = ObjectConfigSpec::string(ObjectConfigSpec::ICON_CUE); });
    for (std::thread& t : threads) t.join();
    for (const Orvi::String* s : seen) EXPECT_EQ(s, seen[0]);
}

TEST(ObjectConfigSpec, BothListTypeKeysNameTheSameValue) {
    auto object = NewImage();
    ASSERT_TRUE(object);
    ASSERT_TRUE(object->SetExtraDataInt(ObjectConfigSpec::string(ObjectConfigSpec::LIST_TYPE), 3));
    EXPECT_EQ(object->GetExtraDataInt(ObjectConfigSpec::string(ObjectConfigSpec::LIST_TYPE_2)), 3);
}

TEST(ObjectConfigSpec, FilePathKeysDifferByCase) {
    auto object = NewImage();
    ASSERT_TRUE(object);
    ASSERT_TRUE(object->SetExtraDataString(ObjectConfigSpec::string(ObjectConfigSpec::FILE_PATH),
                                           Str("/pictures/a.png").get()));
    EXPECT_FALSE(
        object->HasExtraDataString(ObjectConfigSpec::string(ObjectConfigSpec::VOICE_FILE_PATH)));
}

TEST(ObjectTypeValue, TheTableHasAnEntryForEachValueWithItsPanel) {
    struct Case {
        int value;
        const char* panel;
        int style;
    };
    const Case cases[] = {
        {0, "ObjectPanelListUnsupportedObject", 2},
        {1, "ObjectPanelImageBasic", 0},
        {4, nullptr, 0},
        {6, "ObjectPanelContainerImageList", 2},
        {7, "ObjectPanelImageShape", 0},
        {14, "ObjectPanelImageYoutube", 0},
        {15, nullptr, 0},
        {16, "ObjectPanelImageRating", 2},
        {17, "ObjectPanelTextBasic", 0},
        {21, "ObjectPanelTextExpansion", 0},
        {22, nullptr, 0},
        {23, "ObjectPanelContainerVoiceTag", 2},
        {26, "ObjectPanelStroke", 0},
        {27, "ObjectPanelStrokePaste", 1},
        {28, "ObjectPanelImageCrop", 0},
        {32, "ObjectPanelContainerScheduleCalendar", 1},
        {33, "ObjectPanelTextAccount", 0},
    };
    const ObjectTypeInfo* table = objectTypeTable();
    for (int i = 0; i < OBJECT_TYPE_COUNT; ++i) EXPECT_EQ(table[i].value, i);
    for (const Case& c : cases) {
        const ObjectTypeInfo& entry = table[c.value];
        if (c.panel)
            EXPECT_STREQ(entry.panel, c.panel) << c.value;
        else
            EXPECT_EQ(entry.panel, nullptr) << c.value;
        EXPECT_EQ(entry.controlStyle, c.style) << c.value;
    }
    // Exactly the three reserved values select no panel.
    int withoutPanel = 0;
    for (int i = 0; i < OBJECT_TYPE_COUNT; ++i) withoutPanel += table[i].panel == nullptr;
    EXPECT_EQ(withoutPanel, 3);
}

TEST(ObjectTypeValue, AnyStoredValueReadsAsAValueTheTablesHold) {
    struct Case {
        bool store;
        int stored;
        int read;
    };
    const Case cases[] = {{false, 0, 0},      {true, 0, 0},       {true, 1, 1},
                          {true, 33, 33},     {true, 34, 0},      {true, -1, 0},
                          {true, INT_MAX, 0}, {true, INT_MIN, 0}, {true, 23, 23}};
    for (const Case& c : cases) {
        auto object = NewImage();
        ASSERT_TRUE(object);
        if (c.store) {
            ASSERT_TRUE(object->SetExtraDataInt(ObjectConfigSpec::string(ObjectConfigSpec::TYPE),
                                                c.stored));
        }
        EXPECT_EQ(getObjectType(object.get()), c.read) << c.stored;
        // The stored value stays as it was.
        if (c.store) {
            EXPECT_EQ(object->GetExtraDataInt(ObjectConfigSpec::string(ObjectConfigSpec::TYPE)),
                      c.stored);
        }
    }
    EXPECT_EQ(getObjectType(nullptr), 0);
}

TEST(ObjectTypeValue, OnlyValuesOfTheTableAreWritten) {
    auto object = NewImage();
    ASSERT_TRUE(object);
    EXPECT_TRUE(setObjectType(object.get(), OBJECT_TYPE_VOICE_TAG));
    EXPECT_EQ(getObjectType(object.get()), 23);
    for (int bad : {-1, 34, INT_MAX}) {
        EXPECT_FALSE(setObjectType(object.get(), bad));
        EXPECT_EQ(getObjectType(object.get()), 23);
    }
    EXPECT_FALSE(setObjectType(nullptr, 1));

    // The run-time copy takes the same values, and only it changes.
    const auto key = ObjectConfigSpec::string(ObjectConfigSpec::TYPE);
    EXPECT_TRUE(setObjectRuntimeType(object.get(), OBJECT_TYPE_VOICE_TAG + 1));
    EXPECT_EQ(object->GetOorDataInt(key), 24);
    EXPECT_FALSE(setObjectRuntimeType(object.get(), 34));
    EXPECT_EQ(object->GetOorDataInt(key), 24);
    EXPECT_EQ(getObjectType(object.get()), 23);
    EXPECT_FALSE(setObjectRuntimeType(nullptr, 1));
}

}  // namespace
