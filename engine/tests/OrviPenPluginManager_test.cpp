#include "orvi/OrviPenPluginManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "PenTestSupport.h"
#include "kavel_test/ScratchPluginFolder.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/List.h"
#include "orvi/OrviPenInterface.h"
#include "orvi/OrviPluginInfo.h"
#include "orvi/OrviPluginManager.h"
#include "orvi/String.h"

namespace {

using Orvi::Error;
using Orvi::OrviPenPluginInfo;
using Orvi::OrviPenPluginManager;
using Orvi::OrviPluginManager;
using Orvi::String;

// The built-in pens in the order the framework lists them.
const char* const kBuiltInPens[] = {"FountainPen", "ObliquePen", "InkPen",       "Pencil",
                                    "Brush",       "Marker",     "ChineseBrush", "MagicPen"};

// A scratch plug-in folder with its own list file (the built-in lines until one is written), the
// recording pen put in under pen library names, and a plug-in manager reading it.
class PenListFolder {
public:
    PenListFolder() { engine_test::KeepEngineLoaded(); }
    void WriteList(const std::string& text) const {
        std::ofstream(m_folder.ListFilePath(), std::ios::binary) << text;
    }
    void PutRecording(const std::string& penClass) const {
        m_folder.Copy(std::string(ENGINE_TEST_MODULES) + "/libRecordingPen.so", "Orvi" + penClass);
    }

private:
    kavel_test::ScratchPluginFolder m_folder{kavel_test::ScratchPluginFolder::kListInFolder};
};

std::string PenListLine(const std::string& className, const std::string& package) {
    return "Pen;1;OrviPenInterface;1;native;0;i;s;u;extraInfo;uuid;" + className + ";" + package +
           ";" + className + "\n";
}

OrviPenPluginInfo* EntryAt(OrviPenPluginManager& list, int index) {
    return static_cast<OrviPenPluginInfo*>(list.GetPenPluginInfoList()->Get(index));
}

TEST(OrviPenPluginManager, ListsTheFrameworksPensInItsOrder) {
    PenListFolder folder;
    OrviPluginManager plugins;
    ASSERT_TRUE(plugins.Construct());
    OrviPenPluginManager list;
    ASSERT_TRUE(list.Construct(&plugins));

    ASSERT_EQ(list.GetPenCount(), 8);
    ASSERT_EQ(list.GetPenPluginInfoList()->GetCount(), 8);
    for (int i = 0; i < 8; ++i) {
        OrviPenPluginInfo* entry = EntryAt(list, i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(kavel_test::Utf8(entry->GetPenName()), kBuiltInPens[i]);
        EXPECT_EQ(kavel_test::Utf8(entry->GetPackageName()),
                  "com.velmora.mobile.sdk.pen.pen.preload");
        EXPECT_EQ(kavel_test::Utf8(entry->GetPluginInfo()->className), kBuiltInPens[i]);
        EXPECT_EQ(entry->GetPenPluginObject(), nullptr);
        EXPECT_FALSE(entry->IsSetBitmap());
        EXPECT_FALSE(entry->IsLoaded());
        auto name = kavel_test::Str(kBuiltInPens[i]);
        EXPECT_EQ(list.GetPenPluginIndexByPenName(name.get()), i);
    }
    auto package = kavel_test::Str("com.velmora.mobile.sdk.pen.pen.preload");
    EXPECT_EQ(list.GetPenPluginIndexByPackageName(package.get()), 0);
    auto unknown = kavel_test::Str("Crayon");
    EXPECT_EQ(list.GetPenPluginIndexByPenName(unknown.get()), -1);
    EXPECT_EQ(list.GetPenPluginIndexByPenName(nullptr), -1);
    auto prefix = kavel_test::Str("Ink");
    EXPECT_EQ(list.GetPenPluginIndexByPenName(prefix.get()), -1);
}

TEST(OrviPenPluginManager, WithoutBodyEveryCallIsNeutral) {
    OrviPenPluginManager list;
    auto name = kavel_test::Str("InkPen");
    EXPECT_EQ(list.GetPenCount(), -1);
    EXPECT_EQ(list.GetPenPluginInfoList(), nullptr);
    EXPECT_EQ(list.GetPenPluginIndexByPenName(name.get()), -1);
    EXPECT_EQ(list.GetPenPluginIndexByPackageName(name.get()), -1);
    list.LoadPenPlugin(name.get());
    list.InstallPenPlugin(name.get());
    list.UninstallPenPlugin(name.get());
    list.InitPenPlugin();
    list.SetPluginManager(nullptr);
    EXPECT_EQ(list.GetPenCount(), -1);

    OrviPenPluginInfo entry;
    EXPECT_EQ(entry.GetPenName(), nullptr);
    EXPECT_EQ(entry.GetPluginInfo(), nullptr);
    EXPECT_EQ(entry.GetPackageName(), nullptr);
    entry.SetBitmap(true);
    entry.SetLoaded(true);
    EXPECT_FALSE(entry.IsSetBitmap());
    EXPECT_FALSE(entry.IsLoaded());
    EXPECT_EQ(entry.GetPenPluginObject(), nullptr);
}

TEST(OrviPenPluginManager, SecondConstructIsRefused) {
    PenListFolder folder;
    OrviPluginManager plugins;
    ASSERT_TRUE(plugins.Construct());
    OrviPenPluginManager list;
    ASSERT_TRUE(list.Construct(&plugins));
    EXPECT_FALSE(list.Construct(&plugins));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
    EXPECT_EQ(list.GetPenCount(), 8);

    OrviPenPluginInfo entry;
    Orvi::OrviPluginInfo info;
    ASSERT_TRUE(entry.Construct(info));
    EXPECT_FALSE(entry.Construct(info));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
    entry.SetBitmap(true);
    entry.SetLoaded(true);
    EXPECT_TRUE(entry.IsSetBitmap());
    EXPECT_TRUE(entry.IsLoaded());
}

TEST(OrviPenPluginManager, EmptyFrameworkListGivesAnEmptyList) {
    PenListFolder folder;
    folder.WriteList("");
    OrviPluginManager plugins;
    ASSERT_TRUE(plugins.Construct());
    OrviPenPluginManager list;
    ASSERT_TRUE(list.Construct(&plugins));
    EXPECT_EQ(list.GetPenCount(), 0);
    EXPECT_EQ(list.GetPenPluginInfoList()->GetCount(), 0);
    auto name = kavel_test::Str("InkPen");
    EXPECT_EQ(list.GetPenPluginIndexByPenName(name.get()), -1);
    EXPECT_EQ(list.GetPenPluginIndexByPackageName(name.get()), -1);
    list.LoadPenPlugin(name.get());
    list.UninstallPenPlugin(name.get());
    EXPECT_EQ(list.GetPenCount(), 0);

    // Without a plug-in manager the list stays empty too.
    OrviPenPluginManager orphan;
    ASSERT_TRUE(orphan.Construct(nullptr));
    EXPECT_EQ(orphan.GetPenCount(), 0);
    orphan.LoadPenPlugin(name.get());
}

TEST(OrviPenPluginManager, LoadGivesOnePenObjectAndRetriesAPenThatFailed) {
    PenListFolder folder;
    folder.PutRecording("InkPen");
    OrviPluginManager plugins;
    ASSERT_TRUE(plugins.Construct());
    OrviPenPluginManager list;
    ASSERT_TRUE(list.Construct(&plugins));

    auto ink = kavel_test::Str("InkPen");
    const int inkIndex = list.GetPenPluginIndexByPenName(ink.get());
    ASSERT_EQ(inkIndex, 2);
    list.LoadPenPlugin(ink.get());
    Orvi::OrviPenInterface* pen = EntryAt(list, inkIndex)->GetPenPluginObject();
    ASSERT_NE(pen, nullptr);
    EXPECT_NE(pen->getNativeHandle(), 0);
    list.InstallPenPlugin(ink.get());
    EXPECT_EQ(EntryAt(list, inkIndex)->GetPenPluginObject(), pen);

    // "Marker" has no library yet: the entry stays without pen until one is there.
    auto marker = kavel_test::Str("Marker");
    const int markerIndex = list.GetPenPluginIndexByPenName(marker.get());
    list.LoadPenPlugin(marker.get());
    EXPECT_EQ(EntryAt(list, markerIndex)->GetPenPluginObject(), nullptr);
    folder.PutRecording("Marker");
    list.LoadPenPlugin(marker.get());
    EXPECT_NE(EntryAt(list, markerIndex)->GetPenPluginObject(), nullptr);
    EXPECT_NE(EntryAt(list, markerIndex)->GetPenPluginObject(), pen);

    // A name that is not listed changes nothing.
    auto crayon = kavel_test::Str("Crayon");
    list.LoadPenPlugin(crayon.get());
    list.LoadPenPlugin(nullptr);
    for (int i = 0; i < list.GetPenPluginInfoList()->GetCount(); ++i) {
        if (i != inkIndex && i != markerIndex) {
            EXPECT_EQ(EntryAt(list, i)->GetPenPluginObject(), nullptr) << i;
        }
    }
}

TEST(OrviPenPluginManager, SecondInitAppendsAndLoadTakesTheFirstOfAName) {
    PenListFolder folder;
    folder.PutRecording("Pencil");
    OrviPluginManager plugins;
    ASSERT_TRUE(plugins.Construct());
    OrviPenPluginManager list;
    ASSERT_TRUE(list.Construct(&plugins));
    list.InitPenPlugin();
    EXPECT_EQ(list.GetPenCount(), 8);
    ASSERT_EQ(list.GetPenPluginInfoList()->GetCount(), 16);

    auto pencil = kavel_test::Str("Pencil");
    ASSERT_EQ(list.GetPenPluginIndexByPenName(pencil.get()), 3);
    list.LoadPenPlugin(pencil.get());
    EXPECT_NE(EntryAt(list, 3)->GetPenPluginObject(), nullptr);
    EXPECT_EQ(EntryAt(list, 11)->GetPenPluginObject(), nullptr);
}

TEST(OrviPenPluginManager, UninstallTakesTheFirstEntryOfAPackagePrefix) {
    PenListFolder folder;
    folder.WriteList(PenListLine("InkPen", "org.one.ink") +
                     PenListLine("Pencil", "org.two.pencil") +
                     PenListLine("Brush", "org.two.brush"));
    folder.PutRecording("Pencil");
    OrviPluginManager plugins;
    ASSERT_TRUE(plugins.Construct());

    struct Case {
        const char* package;
        int removedIndex;  // -1: nothing removed
    };
    const Case cases[] = {
        {"org.two", 1},           {"org.two.brush", 2}, {"", 0},
        {"org.two.pencil.x", -1}, {"com", -1},          {"org.one.inkpen", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package);
        OrviPenPluginManager list;
        ASSERT_TRUE(list.Construct(&plugins));
        std::vector<OrviPenPluginInfo*> before;
        for (int i = 0; i < 3; ++i) before.push_back(EntryAt(list, i));
        auto package = kavel_test::Str(c.package);
        list.UninstallPenPlugin(package.get());
        const int expectedCount = c.removedIndex < 0 ? 3 : 2;
        EXPECT_EQ(list.GetPenCount(), expectedCount);
        ASSERT_EQ(list.GetPenPluginInfoList()->GetCount(), expectedCount);
        if (c.removedIndex >= 0) {
            EXPECT_EQ(list.GetPenPluginInfoList()->GetIndex(before[c.removedIndex]), -1);
            // The removed entry lives on for whoever still holds it.
            EXPECT_NE(before[c.removedIndex]->GetPenName(), nullptr);
        }
    }

    // A removed entry keeps its pen loaded and readable until the list ends.
    OrviPenPluginManager list;
    ASSERT_TRUE(list.Construct(&plugins));
    auto pencil = kavel_test::Str("Pencil");
    list.LoadPenPlugin(pencil.get());
    OrviPenPluginInfo* held = EntryAt(list, 1);
    Orvi::OrviPenInterface* pen = held->GetPenPluginObject();
    ASSERT_NE(pen, nullptr);
    auto package = kavel_test::Str("org.two.pencil");
    list.UninstallPenPlugin(package.get());
    EXPECT_EQ(kavel_test::Utf8(held->GetPenName()), "Pencil");
    EXPECT_EQ(held->GetPenPluginObject(), pen);
    pen->setSize(3);
    EXPECT_EQ(pen->getSize(), 3);
    list.UninstallPenPlugin(nullptr);
    EXPECT_EQ(list.GetPenCount(), 2);
}

TEST(OrviPenPluginManager, LargeListsWithLongNamesStayWhole) {
    PenListFolder folder;
    // The framework takes lines up to 1,023 bytes; the longest listed name fills most of one.
    const std::string longName(300, 'P');
    std::string text;
    for (int i = 0; i < 1000; ++i) text += PenListLine("Pen" + std::to_string(i), "org.many");
    text += PenListLine(longName, "org." + longName);
    folder.WriteList(text);
    OrviPluginManager plugins;
    ASSERT_TRUE(plugins.Construct());
    OrviPenPluginManager list;
    ASSERT_TRUE(list.Construct(&plugins));
    ASSERT_EQ(list.GetPenCount(), 1001);

    auto last = kavel_test::Str("Pen999");
    EXPECT_EQ(list.GetPenPluginIndexByPenName(last.get()), 999);
    auto longPen = kavel_test::Str(longName);
    EXPECT_EQ(list.GetPenPluginIndexByPenName(longPen.get()), 1000);
    // Names of 10 KB find nothing and remove nothing.
    auto huge = kavel_test::Str(std::string(10 * 1024, 'P'));
    EXPECT_EQ(list.GetPenPluginIndexByPenName(huge.get()), -1);
    EXPECT_EQ(list.GetPenPluginIndexByPackageName(huge.get()), -1);
    list.LoadPenPlugin(huge.get());
    list.UninstallPenPlugin(huge.get());
    // Pens the framework has no library for stay without pen object.
    list.LoadPenPlugin(longPen.get());
    list.LoadPenPlugin(last.get());
    EXPECT_EQ(EntryAt(list, 1000)->GetPenPluginObject(), nullptr);
    EXPECT_EQ(EntryAt(list, 999)->GetPenPluginObject(), nullptr);
    auto longPackage = kavel_test::Str("org." + longName + "X");
    list.UninstallPenPlugin(longPackage.get());
    EXPECT_EQ(list.GetPenCount(), 1001);
    auto many = kavel_test::Str("org.many");
    list.UninstallPenPlugin(many.get());
    EXPECT_EQ(list.GetPenCount(), 1000);
    EXPECT_EQ(list.GetPenPluginIndexByPenName(last.get()), 998);
}

}  // namespace
