// The common object record: properties and flags, the common block's bytes and its reading
// (version gates, scale, page rotation, damaged blocks), the undo commands of attached objects,
// the attached file in the media store, and the registry.
#include "orvi/ObjectBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ObjectBase/ObjectBaseHistory.h"
#include "ObjectBase/ObjectBaseImpl.h"
#include "_AttachedHandle/AttachedHandle.h"
#include "_HistoryManager/HistoryManager.h"
#include "_HistoryManager/HistoryManagerImpl.h"
#include "_MediaFileManager/MediaFileManager.h"
#include "_ObjectInstanceManager/ObjectInstanceManager.h"
#include "kavel_test/AllocationSweep.h"
#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bundle.h"
#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"
#include "orvi/Error.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

using namespace Orvi;
using namespace kavel_test;

namespace {

// The common part alone, as a kind of its own.
class TestObject : public ObjectBase {
public:
    bool Construct(Type type = TYPE_IMAGE, bool templateProperty = false) {
        return ObjectBase::Construct(type, templateProperty);
    }
    bool RawRect(RectF r) { return t_SetRect(r); }
    ObjectBaseImpl* Body() const { return GetBaseImpl(); }
};

ObjectBaseImpl* GetBody(const TestObject& o) {
    return o.Body();
}

bool operator==(const RectF& a, const RectF& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::vector<uint8_t> BlockOf(const ObjectBase& o) {
    const int size = o.GetBinarySize();
    EXPECT_GE(size, 30);
    std::vector<uint8_t> out(static_cast<size_t>(size));
    EXPECT_EQ(o.GetBinary(out.data()), ObjectBase::FORMAT_VERSION);
    return out;
}

bool Apply(ObjectBase& o, const std::vector<uint8_t>& block, unsigned version = 18,
           float scale = 1.0f, int rotation = 0, int width = 0, int height = 0) {
    return o.ApplyBinary(block.data(), version, static_cast<int>(block.size()), scale, rotation,
                         width, height);
}

// The fixed part of a block, built field by field.
std::vector<uint8_t> FixedBlock(uint32_t offset, uint8_t attributes, uint16_t options, RectF r,
                                int32_t time, uint8_t resize) {
    std::vector<uint8_t> out;
    ByteWriter w(out);
    w.u32(offset);
    w.u8(1);
    w.u8(attributes);
    w.u8(2);
    w.u16(options);
    w.f32(r.left);
    w.f32(r.top);
    w.f32(r.right);
    w.f32(r.bottom);
    w.i32(time);
    w.u8(resize);
    return out;
}

TEST(ObjectBlockTest, NewObjectWritesThirtyBytes) {
    TestObject o;
    ASSERT_TRUE(o.Construct());
    EXPECT_EQ(o.GetBinarySize(), 30);
    EXPECT_EQ(BlockOf(o), FixedBlock(0, 0xBF, 0, {}, 0, 0));
}

TEST(ObjectBlockTest, RotationAddsItsOptionalField) {
    TestObject o;
    ASSERT_TRUE(o.Construct());
    ASSERT_TRUE(o.SetRect({1, 2, 3, 4}, false));
    ASSERT_TRUE(o.SetRotation(45));
    ASSERT_TRUE(o.SetCreateTimeStamp(-7));
    ASSERT_TRUE(o.SetResizeOption(ObjectBase::RESIZE_OPTION_DISABLE));
    auto expected = FixedBlock(30, 0xBF, 0x0001, {1, 2, 3, 4}, -7, 2);
    ByteWriter(expected).f32(45.0f);
    EXPECT_EQ(BlockOf(o), expected);
}

TEST(ObjectBlockTest, EmptyOorInfoIsWrittenANullOneIsNot) {
    TestObject o;
    ASSERT_TRUE(o.Construct());
    ASSERT_TRUE(o.SetOorInfo(Str("").get()));
    auto expected = FixedBlock(30, 0xBF, 0x0004, {}, 0, 0);
    ByteWriter(expected).u16(0);
    EXPECT_EQ(BlockOf(o), expected);
    ASSERT_TRUE(o.SetOorInfo(nullptr));
    EXPECT_EQ(o.GetBinarySize(), 30);
}

// An object with every optional field set.
void FillAll(TestObject& o) {
    ASSERT_TRUE(o.SetRect({10, 20, 110, 70}, false));
    ASSERT_TRUE(o.SetRotation(30));
    ASSERT_TRUE(o.SetOorInfo(Str("com.example.map").get()));
    ASSERT_TRUE(o.SetOorPackageLink(Str("pkg://maps").get()));
    ASSERT_TRUE(o.SetOorDataInt(Str("zoom").get(), 12));
    ASSERT_TRUE(o.SetExtraDataString(Str("Type").get(), Str("map").get()));
    ASSERT_TRUE(o.SetMinSize(20, 30));
    ASSERT_TRUE(o.SetMaxSize(400, 500));
    ASSERT_TRUE(o.SetVisibility(false));
    ASSERT_TRUE(o.SetSelectable(false));
    ASSERT_TRUE(o.SetCreateTimeStamp(123456));
}

TEST(ObjectBlockTest, FullBlockReadsBackToTheSameBytes) {
    TestObject o;
    ASSERT_TRUE(o.Construct(ObjectBase::TYPE_IMAGE, true));
    FillAll(o);
    const auto block = BlockOf(o);
    TestObject again;
    ASSERT_TRUE(again.Construct());
    ASSERT_TRUE(Apply(again, block));
    EXPECT_EQ(BlockOf(again), block);
    EXPECT_FALSE(again.IsChanged());
    EXPECT_TRUE(again.GetTemplateProperty());
    EXPECT_FALSE(again.IsVisible());
    EXPECT_EQ(again.GetRotation(), 30.0f);
    EXPECT_EQ(Utf8(again.GetOorPackageLink()), "pkg://maps");
    EXPECT_EQ(again.GetOorDataInt(Str("zoom").get()), 12);
    EXPECT_EQ(Utf8(again.GetExtraDataString(Str("Type").get())), "map");
    EXPECT_EQ(again.GetMinWidth(), 20.0f);
    EXPECT_EQ(again.GetMaxHeight(), 500.0f);
}

TEST(ObjectBlockTest, VersionGatesOfTheLaterFields) {
    // Attached file id, minimum and maximum size, written by hand.
    auto block = FixedBlock(30, 0xBF, 0x0040 | 0x0080 | 0x0100, {}, 0, 0);
    ByteWriter w(block);
    w.i32(5);
    w.f32(11);
    w.f32(12);
    w.f32(300);
    w.f32(400);
    struct {
        unsigned version;
        bool fileId, minSize, maxSize;
    } cases[] = {{5, false, false, false}, {6, true, false, false}, {8, true, false, false},
                 {9, true, true, false},   {12, true, true, false}, {13, true, true, true}};
    for (const auto& c : cases) {
        TestObject o;
        ASSERT_TRUE(o.Construct());
        // Fields the version does not hold are not read, so the block is longer than needed.
        ASSERT_TRUE(Apply(o, block, c.version)) << c.version;
        const auto written = BlockOf(o);
        uint16_t options = static_cast<uint16_t>(written[7] | written[8] << 8);
        EXPECT_EQ((options & 0x0040) != 0, c.fileId) << c.version;
        EXPECT_EQ(o.GetMinWidth(), c.minSize ? 11.0f : 10.0f) << c.version;
        EXPECT_EQ(o.GetMaxWidth(), c.maxSize ? 300.0f : 0.0f) << c.version;
    }
}

TEST(ObjectBlockTest, ScaleAndPageRotationApplyOnReading) {
    TestObject source;
    ASSERT_TRUE(source.Construct());
    ASSERT_TRUE(source.SetRect({80, 40, 120, 60}, false));  // centre (100, 50), 40 x 20
    const auto block = BlockOf(source);
    struct {
        float scale;
        int rotation;
        RectF rect;
        float turned;
    } cases[] = {
        {1.0f, 0, {80, 40, 120, 60}, 0},        {2.0f, 0, {160, 80, 240, 120}, 0},
        {1.0f, 90, {730, 90, 770, 110}, 90},    {1.0f, -270, {730, 90, 770, 110}, 90},
        {1.0f, 180, {680, 540, 720, 560}, 180}, {1.0f, -90, {30, 490, 70, 510}, 270},
        {1.0f, 45, {80, 40, 120, 60}, 0},
    };
    for (const auto& c : cases) {
        TestObject o;
        ASSERT_TRUE(o.Construct());
        ASSERT_TRUE(Apply(o, block, 18, c.scale, c.rotation, 800, 600));
        EXPECT_TRUE(o.GetRect() == c.rect) << c.scale << " " << c.rotation;
        EXPECT_EQ(o.GetRotation(), c.turned) << c.rotation;
    }
}

TEST(ObjectBlockTest, BlockWithoutOptionalPartKeepsOptionalProperties) {
    TestObject o;
    ASSERT_TRUE(o.Construct());
    ASSERT_TRUE(o.SetOorInfo(Str("kept").get()));
    ASSERT_TRUE(o.SetExtraDataInt(Str("k").get(), 1));
    ASSERT_TRUE(Apply(o, FixedBlock(0, 0x00, 0, {1, 1, 2, 2}, 0, 7)));
    EXPECT_EQ(Utf8(o.GetOorInfo()), "kept");
    EXPECT_EQ(o.GetExtraDataInt(Str("k").get()), 1);
    EXPECT_FALSE(o.IsVisible());
    EXPECT_FALSE(o.IsChanged());
    EXPECT_EQ(o.GetResizeOption(), ObjectBase::RESIZE_OPTION_FREE);  // byte 7
}

TEST(ObjectBlockTest, DamagedBlocksFailAndLeaveTheObject) {
    TestObject full;
    ASSERT_TRUE(full.Construct());
    FillAll(full);
    const auto good = BlockOf(full);
    std::vector<std::vector<uint8_t>> bad;
    for (size_t cut = 0; cut < good.size(); ++cut)
        bad.emplace_back(good.begin(), good.begin() + static_cast<long>(cut));
    auto wideFlags = good;
    wideFlags[4] = 5;  // a flag field over 4 bytes
    bad.push_back(wideFlags);
    auto farOffset = good;
    farOffset[0] = 0xFF;  // optional part past the block
    bad.push_back(farOffset);
    auto earlyOffset = good;
    earlyOffset[0] = 12;  // optional part inside the fixed fields
    bad.push_back(earlyOffset);
    auto partial = FixedBlock(30, 0xBF, 0x0002, {}, 0, 0);
    ByteWriter(partial).u16(3);  // three partial rects announced, none there
    bad.push_back(partial);
    auto longText = FixedBlock(30, 0xBF, 0x0004, {}, 0, 0);
    ByteWriter(longText).u16(100);
    bad.push_back(longText);

    TestObject o;
    ASSERT_TRUE(o.Construct());
    ASSERT_TRUE(o.SetRect({1, 2, 3, 4}, false));
    ASSERT_TRUE(o.SetOorInfo(Str("before").get()));
    const auto before = BlockOf(o);
    for (size_t i = 0; i < bad.size(); ++i) {
        Error::SetError(0);
        EXPECT_FALSE(Apply(o, bad[i])) << i;
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA) << i;
        EXPECT_EQ(BlockOf(o), before) << i;
    }
    EXPECT_TRUE(o.IsChanged());
}

TEST(ObjectPropertiesTest, RectIsSwappedIntoOrderAndUnchangedRectsAreNoChange) {
    TestObject o;
    ASSERT_TRUE(o.Construct());
    ASSERT_TRUE(o.SetRect({0, 0, 10, 10}, false));
    o.ClearChangedFlag();
    ASSERT_TRUE(o.SetRect({0, 0, 10, 10}, false));
    EXPECT_FALSE(o.IsChanged());
    ASSERT_TRUE(o.SetRect({10, 10, 0, 0}, false));
    EXPECT_TRUE(o.GetRect() == (RectF{0, 0, 10, 10}));
    EXPECT_TRUE(o.IsChanged());  // a swap counts, even to the same rect
    o.ClearChangedFlag();
    ASSERT_TRUE(o.RawRect({0, 0, 10, 10}));
    EXPECT_FALSE(o.IsChanged());
}

TEST(ObjectPropertiesTest, SizeLimits) {
    TestObject o;
    ASSERT_TRUE(o.Construct());
    EXPECT_EQ(o.GetMinWidth(), 10.0f);
    ASSERT_TRUE(o.SetMinSize(5, 5));
    EXPECT_EQ(o.GetMinHeight(), 10.0f);
    ASSERT_TRUE(o.SetMinSize(20, 30));
    EXPECT_EQ(o.GetMinWidth(), 20.0f);
    EXPECT_EQ(o.GetMinHeight(), 30.0f);
    Error::SetError(0);
    EXPECT_FALSE(o.SetMinSize(-1, 5));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(o.SetMinSize(5, NAN));
    ASSERT_TRUE(o.SetMinSize(20, 20));
    EXPECT_FALSE(o.SetMaxSize(10, 50));
    EXPECT_EQ(o.GetMaxWidth(), 0.0f);

    TestObject p;
    ASSERT_TRUE(p.Construct());
    ASSERT_TRUE(p.SetMaxSize(0, 100));
    EXPECT_FALSE(p.SetMinSize(5, 5));  // 5 is above the maximum width 0
}

TEST(ObjectPropertiesTest, MaximumFollowsThePageWhenAttached) {
    AttachedHandle page;
    page.pageWidth = 1000;
    page.noteWidth = 600;
    page.noteHeight = 900.5f;
    struct {
        float max;
        int32_t pageWidth;
        float expected;
    } cases[] = {{0, 1000, 2000}, {1500, 1000, 2000}, {800, 1000, 800}, {0, 0, 1200}};
    for (const auto& c : cases) {
        TestObject o;
        ASSERT_TRUE(o.Construct());
        if (c.max) {
            ASSERT_TRUE(o.SetMaxSize(c.max, 0));
        }
        page.pageWidth = c.pageWidth;
        o.OnAttach(page.ToAddress());
        EXPECT_EQ(o.GetMaxWidth(), c.expected) << c.max << " " << c.pageWidth;
        EXPECT_EQ(o.GetMaxHeight(), 1801.0f);
    }
}

TEST(ObjectPropertiesTest, RotationIsStoredAsPassedAndTurnsTheDrawnRect) {
    TestObject o;
    ASSERT_TRUE(o.Construct());
    ASSERT_TRUE(o.SetRect({0, 0, 100, 50}, false));
    ASSERT_TRUE(o.SetRotation(400));
    EXPECT_EQ(o.GetRotation(), 400.0f);
    ASSERT_TRUE(o.SetRotation(90));
    const RectF d = o.GetDrawnRect();
    EXPECT_NEAR(d.right - d.left, 50, 1e-3);
    EXPECT_NEAR(d.bottom - d.top, 100, 1e-3);
    EXPECT_NEAR((d.left + d.right) / 2, 50, 1e-3);
    EXPECT_NEAR((d.top + d.bottom) / 2, 25, 1e-3);
}

TEST(ObjectPropertiesTest, TextsTheByteFormCannotHoldAreRefused) {
    TestObject o;
    ASSERT_TRUE(o.Construct());
    std::u16string units(70000, u'a');
    String text;
    ASSERT_TRUE(text.Construct(reinterpret_cast<const unsigned short*>(units.c_str()),
                               static_cast<int>(units.size())));
    Error::SetError(0);
    EXPECT_FALSE(o.SetOorInfo(&text));
    EXPECT_FALSE(o.SetOorPackageLink(&text));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_EQ(o.GetOorInfo(), nullptr);
}

TEST(ObjectPropertiesTest, ExtraAllDataRoundTripsForAnyCaller) {
    TestObject o, p;
    ASSERT_TRUE(o.Construct());
    ASSERT_TRUE(p.Construct());
    ASSERT_TRUE(o.SetExtraDataInt(Str("n").get(), 7));
    std::vector<unsigned char> bytes(static_cast<size_t>(o.GetExtraAllDataSize()));
    const auto key = Str("caller");
    Error::SetError(0);
    EXPECT_FALSE(o.GetExtraAllData(nullptr, bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(o.GetExtraAllData(key.get(), bytes.data(), static_cast<int>(bytes.size()) - 1));
    ASSERT_TRUE(o.GetExtraAllData(key.get(), bytes.data(), static_cast<int>(bytes.size())));
    p.ClearChangedFlag();
    ASSERT_TRUE(p.SetExtraAllData(key.get(), bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_EQ(p.GetExtraDataInt(Str("n").get()), 7);
    EXPECT_FALSE(p.IsChanged());
    EXPECT_FALSE(p.SetExtraAllData(key.get(), bytes.data(), static_cast<int>(bytes.size()) - 1));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
}

TEST(ObjectPropertiesTest, CopyKeepsIdentityAndRefusesOtherKinds) {
    TestObject source, dest, other;
    ASSERT_TRUE(source.Construct());
    ASSERT_TRUE(dest.Construct());
    ASSERT_TRUE(other.Construct(ObjectBase::TYPE_STROKE));
    FillAll(source);
    dest.SetUserId(9);
    Error::SetError(0);
    EXPECT_FALSE(dest.Copy(&other));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(dest.Copy(nullptr));
    EXPECT_EQ(dest.GetBinarySize(), 30);
    const int handle = dest.GetRuntimeHandle();
    ASSERT_TRUE(dest.Copy(&source));
    EXPECT_EQ(BlockOf(dest), BlockOf(source));
    EXPECT_EQ(dest.GetRuntimeHandle(), handle);
    EXPECT_EQ(dest.GetUserId(), 9);
}

TEST(ObjectPropertiesTest, UnconstructedObjectAnswersWithDefaults) {
    TestObject o;
    Error::SetError(0);
    EXPECT_TRUE(o.IsVisible());
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_EQ(o.GetMinWidth(), 10.0f);
    EXPECT_EQ(o.GetBinarySize(), -1);
    EXPECT_FALSE(o.SetRotation(3));
    EXPECT_EQ(o.GetAttachedHandle(), 0);
    o.OnAttach(0);
    o.ClearChangedFlag();
}

TEST(ObjectRegistryUseTest, ConstructRegistersAndTheRegistryDeletes) {
    auto* o = new TestObject();
    ASSERT_TRUE(o->Construct());
    const int handle = o->GetRuntimeHandle();
    EXPECT_GT(handle, 0);
    EXPECT_EQ(ObjectBase::FindObjectBase(handle), o);
    ASSERT_TRUE(o->BindInstance());
    EXPECT_TRUE(o->ReleaseInstance());  // the last holder: deleted through the callback
    EXPECT_EQ(ObjectBase::FindObjectBase(handle), nullptr);
}

TEST(ObjectRegistryUseTest, ReleaseInstanceGivesBackOneHoldAndRefusesAnObjectNobodyHolds) {
    TestObject unheld;
    ASSERT_TRUE(unheld.Construct());
    Error::SetError(0);
    EXPECT_FALSE(unheld.ReleaseInstance());
    EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
    EXPECT_FALSE(ObjectInstanceManager::IsExist(&unheld));

    TestObject blank;  // never constructed: no hold taken or given
    Error::SetError(0);
    EXPECT_FALSE(blank.BindInstance());
    EXPECT_FALSE(blank.ReleaseInstance());
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_FALSE(ObjectInstanceManager::IsExist(&blank));

    auto* o = new TestObject();
    ASSERT_TRUE(o->Construct());
    const int handle = o->GetRuntimeHandle();
    ASSERT_TRUE(o->BindInstance());
    ASSERT_TRUE(o->BindInstance());
    ASSERT_TRUE(o->ReleaseInstance());
    EXPECT_EQ(ObjectBase::FindObjectBase(handle), o);  // one holder left
    ASSERT_TRUE(o->ReleaseInstance());
    EXPECT_EQ(ObjectBase::FindObjectBase(handle), nullptr);
}

// An attached object with a real history.
struct AttachedObjectTest : ::testing::Test {
    TempDir dir;
    HistoryManager history;
    AttachedHandle record;
    TestObject object;
    static inline std::vector<int> changes;

    void SetUp() override {
        changes.clear();
        ASSERT_TRUE(history.Construct());
        String folder;
        ASSERT_TRUE(folder.Construct((dir.path() + "/").c_str()));
        ASSERT_TRUE(history.SetInternalDirectory(&folder));
        record.historyManager = &history;
        record.historyManagerId = 3;
        record.layerId = 2;
        record.objectCallbacks->onChangeObject = [](PageDoc*, ObjectBase*, int action) {
            changes.push_back(action);
        };
        ASSERT_TRUE(object.Construct());
        ASSERT_TRUE(object.SetRect({10, 10, 50, 30}, false));
        object.OnAttach(record.ToAddress());
    }
    std::vector<int32_t> Pending() {
        std::vector<int32_t> types;
        const StackData* step = history.GetHistoryManagerImpl(0)->GetCurrentStep();
        if (step)
            for (const HistoryCommand* c : step->container) types.push_back(c->commandType);
        return types;
    }
    bool Commit() {
        HistoryUpdateInfo info;
        return history.CommitHistory(&info);
    }
};

TEST_F(AttachedObjectTest, EachChangeRecordsOneCommandThatUndoesAndRedoes) {
    TestObject source;
    ASSERT_TRUE(source.Construct());
    FillAll(source);
    struct Case {
        const char* what;
        int32_t type;
        std::function<bool()> change;
    } cases[] = {
        {"rect", 16,
         [&] {
             return object.SetRect({20, 10, 60, 40}, true);
         }},
        {"rotation", 17, [&] { return object.SetRotation(30); }},
        {"visibility", 20, [&] { return object.SetVisibility(false); }},
        {"oor int", 19, [&] { return object.SetOorDataInt(Str("z").get(), 4); }},
        {"oor string", 19, [&] { return object.SetOorDataString(Str("s").get(), Str("v").get()); }},
        {"copy", 18, [&] { return object.Copy(&source); }},
    };
    for (const auto& c : cases) {
        const auto before = BlockOf(object);
        ASSERT_TRUE(c.change()) << c.what;
        EXPECT_EQ(Pending(), std::vector<int32_t>{c.type}) << c.what;
        const auto after = BlockOf(object);
        EXPECT_NE(after, before) << c.what;
        ASSERT_TRUE(Commit()) << c.what;
        changes.clear();
        ASSERT_NE(history.Undo(), nullptr) << c.what;
        EXPECT_EQ(BlockOf(object), before) << c.what;
        EXPECT_EQ(changes, std::vector<int>{1}) << c.what;
        ASSERT_NE(history.Redo(), nullptr) << c.what;
        EXPECT_EQ(BlockOf(object), after) << c.what;
        // The same value again records nothing (a copy is always recorded).
        if (c.type == 18) continue;
        ASSERT_TRUE(c.change()) << c.what;
        EXPECT_TRUE(Pending().empty()) << c.what;
    }
}

TEST_F(AttachedObjectTest, UndoOfAnInvertedRectRestoresTheOldRect) {
    ASSERT_TRUE(object.SetRect({60, 40, 20, 10}, false));
    ASSERT_TRUE(Commit());
    history.Undo();
    EXPECT_TRUE(object.GetRect() == (RectF{10, 10, 50, 30}));
    history.Redo();
    EXPECT_TRUE(object.GetRect() == (RectF{20, 10, 60, 40}));
}

TEST_F(AttachedObjectTest, KindsRecordTheirOwnTypesThroughTheCommonTarget) {
    static std::vector<std::pair<void*, int>> applied;
    applied.clear();
    HistoryData undo, redo;
    undo.w[0].SetInt(1);
    redo.w[0].SetInt(2);
    auto apply = [](HistoryTarget* target, HistoryData data, int32_t action) {
        if (action != HISTORY_ACTION_COMMIT)
            applied.emplace_back(target->object, data.w[0].AsInt());
    };
    ObjectBaseImpl* body = GetBody(object);
    ASSERT_TRUE(Doc::RecordObjectCommand(body, 21, apply, undo, redo, {0, 0, 5, 5}));
    EXPECT_EQ(Pending(), std::vector<int32_t>{21});
    ASSERT_TRUE(Commit());
    history.Undo();
    history.Redo();
    EXPECT_EQ(applied, (std::vector<std::pair<void*, int>>{{&object, 1}, {&object, 2}}));
    object.OnAttach(0);
    Error::SetError(0);
    EXPECT_FALSE(Doc::RecordObjectCommand(body, 21, apply, undo, redo, {}));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
}

TEST_F(AttachedObjectTest, CommandsCarryTheRecordsIds) {
    object.SetUserId(5);
    ASSERT_TRUE(object.SetRotation(10));
    const StackData* step = history.GetHistoryManagerImpl(0)->GetCurrentStep();
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(step->container.size(), 1u);
    const HistoryCommand& c = *step->container[0];
    EXPECT_EQ(c.target.object, &object);
    EXPECT_EQ(c.target.layerId, 2);
    EXPECT_EQ(c.target.historyManagerId, 3);
    EXPECT_EQ(c.target.userId, 5);
    EXPECT_EQ(c.target.runtimeHandle, object.GetRuntimeHandle());
    EXPECT_EQ(object.GetHistoryManagerId(), 3);
}

TEST_F(AttachedObjectTest, UndoOfTwoOorChangesRestoresTheFirstState) {
    ASSERT_TRUE(object.SetOorDataInt(Str("a").get(), 1));
    ASSERT_TRUE(Commit());
    ASSERT_TRUE(object.SetOorDataInt(Str("a").get(), 2));
    ASSERT_TRUE(object.RemoveOorDataInt(Str("a").get()));
    EXPECT_EQ(Pending(), (std::vector<int32_t>{19, 19}));
    ASSERT_TRUE(Commit());
    history.Undo();
    EXPECT_EQ(object.GetOorDataInt(Str("a").get()), 1);
    history.Undo();
    EXPECT_FALSE(object.HasOorDataInt(Str("a").get()));
}

TEST_F(AttachedObjectTest, UndoOfVisibilityLeavesTheChangedFlag) {
    ASSERT_TRUE(object.SetVisibility(false));
    ASSERT_TRUE(Commit());
    object.ClearChangedFlag();
    history.Undo();
    EXPECT_TRUE(object.IsVisible());
    EXPECT_FALSE(object.IsChanged());
}

TEST_F(AttachedObjectTest, RefusedCommandsKeepVisibilityButNotRotation) {
    HistoryManager unconstructed;
    record.historyManager = &unconstructed;
    object.OnAttach(record.ToAddress());
    EXPECT_FALSE(object.SetVisibility(false));
    EXPECT_TRUE(object.IsVisible());
    EXPECT_FALSE(object.SetRotation(15));
    EXPECT_EQ(object.GetRotation(), 15.0f);
}

TEST_F(AttachedObjectTest, DetachedObjectsRecordNothing) {
    object.OnAttach(0);
    EXPECT_EQ(object.GetAttachedHandle(), 0);
    ASSERT_TRUE(object.SetRotation(20));
    ASSERT_TRUE(object.SetVisibility(false));
    EXPECT_TRUE(Pending().empty());
    AttachedHandle plain;  // no history manager
    object.OnAttach(plain.ToAddress());
    EXPECT_NE(object.GetAttachedHandle(), 0);
    EXPECT_NE(object.GetAttachedHandle(), plain.ToAddress());  // its own copy
    ASSERT_TRUE(object.SetRotation(25));
    EXPECT_TRUE(Pending().empty());
    EXPECT_TRUE(changes.empty());
}

// The attached file and the note's media store.
struct AttachedFileTest : ::testing::Test {
    TempDir dir;
    MediaFileManager media;
    AttachedHandle record;
    TestObject object;

    void SetUp() override {
        std::filesystem::create_directories(dir / "note/media");
        ASSERT_TRUE(media.Construct(Str(dir / "note").get()));
        record.mediaFileManager = &media;
        ASSERT_TRUE(object.Construct());
    }
    std::string Source(const std::string& name, const std::string& bytes) {
        WriteFile(dir / name, bytes);
        return dir / name;
    }
};

TEST_F(AttachedFileTest, RefusedFileKeepsTheEarlierAttachment) {
    object.OnAttach(record.ToAddress());
    ASSERT_TRUE(object.AttachFile(Str(Source("a.txt", "first")).get()));
    EXPECT_EQ(Utf8(object.GetAttachedFile()), dir / "note/media/data0.txt");
    EXPECT_EQ(media.GetReferenceCount(0), 1);
    EXPECT_FALSE(object.AttachFile(Str(Source("empty.txt", "")).get()));
    EXPECT_EQ(Utf8(object.GetAttachedFile()), dir / "note/media/data0.txt");
    EXPECT_EQ(media.GetReferenceCount(0), 1);
    // Another file replaces it and gives the first one back.
    ASSERT_TRUE(object.AttachFile(Str(Source("b.txt", "second")).get()));
    EXPECT_EQ(media.GetReferenceCount(0), 0);
    EXPECT_EQ(media.GetReferenceCount(1), 1);
    ASSERT_TRUE(object.DetachFile());
    EXPECT_EQ(media.GetReferenceCount(1), 0);
    EXPECT_EQ(object.GetAttachedFile(), nullptr);
    EXPECT_TRUE(object.DetachFile());  // nothing attached
}

TEST_F(AttachedFileTest, BadPathsFailBeforeTheObjectChanges) {
    object.ClearChangedFlag();
    Error::SetError(0);
    EXPECT_FALSE(object.AttachFile(Str("").get()));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(object.AttachFile(Str(dir / "missing").get()));
    EXPECT_FALSE(object.AttachFile(nullptr));
    EXPECT_FALSE(object.IsChanged());
}

TEST_F(AttachedFileTest, FileIsBoundWhenTheObjectIsAttachedAndReleasedOnDetach) {
    ASSERT_TRUE(object.AttachFile(Str(Source("a.txt", "bytes")).get()));
    EXPECT_EQ(Utf8(object.GetAttachedFile()), dir / "a.txt");
    object.OnAttach(record.ToAddress());
    EXPECT_EQ(Utf8(object.GetAttachedFile()), dir / "note/media/data0.txt");
    EXPECT_EQ(media.GetReferenceCount(0), 1);
    object.OnDetach();
    EXPECT_EQ(media.GetReferenceCount(0), 0);
    EXPECT_EQ(object.GetAttachedHandle(), 0);
    // The id travels in the byte form; attaching a read object fills its path without binding.
    ASSERT_TRUE(object.AttachFile(Str(dir / "a.txt").get()));
    object.OnAttach(record.ToAddress());
    const auto block = BlockOf(object);
    TestObject read;
    ASSERT_TRUE(read.Construct());
    ASSERT_TRUE(Apply(read, block));
    read.OnAttach(record.ToAddress());
    EXPECT_EQ(Utf8(read.GetAttachedFile()), dir / "note/media/data0.txt");
    EXPECT_EQ(media.GetReferenceCount(0), 1);
}

TEST_F(AttachedFileTest, AttachWithoutMediaStoreIsRefused) {
    AttachedHandle bare;
    object.OnAttach(bare.ToAddress());
    Error::SetError(0);
    EXPECT_FALSE(object.AttachFile(Str(Source("a.txt", "x")).get()));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    EXPECT_FALSE(object.DetachFile());
}

// ---------------------------------------------------------------------------------------------
// Records when memory runs out

// Measuring, writing and reading the record of an object of each kind report running out of
// memory at any allocation (a failure answer, E_OUT_OF_MEMORY) and never throw out of the library;
// a record that is read is the one written.
TEST(ObjectRecordMemory, EveryKindReportsRunningOutOfMemory) {
    auto box = std::make_unique<ObjectTextBox>();
    ASSERT_TRUE(box->Construct());
    ASSERT_TRUE(box->SetText(Str("some text www.example.com").get()));
    auto stroke = std::make_unique<ObjectStroke>();
    ASSERT_TRUE(stroke->Construct());
    const PointF points[3] = {{1, 2}, {30, 40}, {50, 45}};
    const float pressures[3] = {1, 0.5f, 1};
    const int32_t times[3] = {0, 10, 20};
    stroke->SetPoint(points, pressures, times, 3);
    auto image = std::make_unique<ObjectImage>();
    ASSERT_TRUE(image->Construct());
    ASSERT_TRUE(image->SetRect({1, 2, 30, 40}, false));
    auto container = std::make_unique<ObjectContainer>();
    ASSERT_TRUE(container->Construct());
    auto* child = new ObjectTextBox();
    ASSERT_TRUE(child->Construct());
    ASSERT_TRUE(container->AppendObject(child));
    auto made = [](auto object) {
        EXPECT_TRUE(object->Construct());
        return std::unique_ptr<ObjectBase>(std::move(object));
    };
    struct Case {
        const char* name;
        ObjectBase* object;
        std::unique_ptr<ObjectBase> empty;
    } cases[] = {
        {"text box", box.get(), made(std::make_unique<ObjectTextBox>())},
        {"stroke", stroke.get(), made(std::make_unique<ObjectStroke>())},
        {"image", image.get(), made(std::make_unique<ObjectImage>())},
        {"container", container.get(), made(std::make_unique<ObjectContainer>())},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int size = c.object->GetBinarySize();
        ASSERT_GT(size, 0);
        std::vector<uint8_t> record(static_cast<size_t>(size));
        ASSERT_EQ(c.object->GetBinary(record.data()), ObjectBase::FORMAT_VERSION);
        std::vector<uint8_t> written(record.size());
        int version = 0;
        auto expectReported = [&](size_t n, bool done, bool threw) {
            EXPECT_FALSE(threw) << "allocation " << n;
            if (!done) {
                EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_MEMORY) << "allocation " << n;
            }
        };
        EXPECT_TRUE(SweepAllocationFailures([&] { return c.object->GetBinarySize() == size; },
                                            expectReported));
        EXPECT_TRUE(SweepAllocationFailures(
            [&] { return (version = c.object->GetBinary(written.data())) > 0; },
            [&](size_t n, bool done, bool threw) {
                expectReported(n, done, threw);
                if (done) {
                    EXPECT_EQ(written, record) << "allocation " << n;
                }
            }));
        EXPECT_TRUE(SweepAllocationFailures(
            [&] {
                return c.empty->ApplyBinary(record.data(), ObjectBase::FORMAT_VERSION, size, 1.0f,
                                            0, 1000, 1000);
            },
            expectReported));
        std::vector<uint8_t> again(record.size());
        ASSERT_EQ(c.empty->GetBinarySize(), size);
        ASSERT_EQ(c.empty->GetBinary(again.data()), ObjectBase::FORMAT_VERSION);
        EXPECT_EQ(again, record);
    }
}

}  // namespace
