#include <gtest/gtest.h>

#include <vector>

#include "Descriptor/Descriptor.h"
#include "PluginTestSupport.h"
#include "kavel_test/AllocationFailure.h"
#include "orvi/Error.h"
#include "orvi/IPlugin.h"
#include "orvi/List.h"
#include "orvi/OrviPluginInfo.h"
#include "orvi/PluginManager.h"
#include "orvi/String.h"

namespace {

using Orvi::Error;
using Orvi::PluginInfo;
using Orvi::PluginManager;
using Orvi::String;
using Orvi::Descriptor::TextOf;

Orvi::PluginManagerGlueListener g_table;

struct Text {
    explicit Text(const char* utf8) { EXPECT_TRUE(s.Construct(utf8)); }
    String s;
};

TEST(Facade, ListsAppendAndReleaseLeavesEntries) {
    pluginfw_test::ScratchPlugins plugins;
    PluginManager manager;
    ASSERT_TRUE(manager.Construct(&g_table));
    Orvi::List list;
    ASSERT_TRUE(list.Construct());
    int mine = 0;
    ASSERT_TRUE(list.Add(&mine));
    Text pen("Pen");
    ASSERT_TRUE(manager.GetPluginList(&list, &pen.s));
    ASSERT_EQ(list.GetCount(), 9);
    EXPECT_EQ(list.Get(0), &mine);
    auto* ink = static_cast<PluginInfo*>(list.Get(3));
    EXPECT_EQ(TextOf(ink->GetClassName()), "InkPen");
    EXPECT_EQ(TextOf(ink->GetPackageName()), "com.velmora.mobile.sdk.pen.pen.preload");
    EXPECT_EQ(TextOf(ink->GetIconImageUri()), "inkpen_unselect");
    EXPECT_EQ(TextOf(ink->GetUuid()), "uuidInfo");
    EXPECT_EQ(ink->GetBinaryType(), PluginInfo::BINARY_TYPE_NATIVE);
    EXPECT_EQ(ink->GetVersion(), 1);

    ASSERT_TRUE(list.Remove(0));
    ASSERT_TRUE(manager.ReleasePluginList(&list));
    EXPECT_EQ(list.GetCount(), 8);  // the objects are gone, the entries stay for the caller
    list.RemoveAll();
}

TEST(Facade, LookUps) {
    pluginfw_test::ScratchPlugins plugins;
    PluginManager manager;
    ASSERT_TRUE(manager.Construct(&g_table));
    PluginInfo info;
    ASSERT_TRUE(info.Construct());
    Text unknown("Nothing");
    EXPECT_TRUE(manager.GetPluginInfo(&info, &unknown.s));
    EXPECT_TRUE(info.GetClassName()->IsEmpty());
    EXPECT_TRUE(info.GetType()->IsEmpty());
    EXPECT_EQ(manager.LoadPlugin(&info, nullptr), nullptr);

    Text marker("Marker");
    EXPECT_TRUE(manager.GetPluginInfo(&info, &marker.s));
    EXPECT_EQ(TextOf(info.GetSelectedIconImageUri()), "marker_select");
    EXPECT_EQ(manager.LoadPlugin(&info, nullptr), nullptr);  // no library

    // A table that answers null for an index outside the sequence.
    void* sequence = g_table.newPluginInfoVector();
    EXPECT_EQ(g_table.getPluginListGet(sequence, 0), nullptr);
    EXPECT_EQ(g_table.getPluginListGet(sequence, -1), nullptr);
    g_table.deletePluginInfoVector(sequence);
}

TEST(Facade, LoadsAndUnloadsThroughTheTable) {
    pluginfw_test::ScratchPlugins plugins;
    plugins.Put("Good", "OrviInkPen");
    PluginManager first;
    PluginManager second;
    ASSERT_TRUE(first.Construct(&g_table));
    ASSERT_TRUE(second.Construct(&g_table));
    Error::SetError(0);
    EXPECT_FALSE(first.Construct(&g_table));  // would drop the manager it holds
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);

    PluginInfo info;
    ASSERT_TRUE(info.Construct());
    Text ink("InkPen");
    ASSERT_TRUE(first.GetPluginInfo(&info, &ink.s));
    Orvi::IPlugin* plugin = first.LoadPlugin(&info, nullptr);
    ASSERT_NE(plugin, nullptr);
    const intptr_t handle = first.GetNativeHandle(plugin);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(second.GetNativeHandle(plugin), 0);  // the other facade's manager never loaded it
    EXPECT_TRUE(second.UnloadPlugin(plugin));
    EXPECT_EQ(pluginfw_test::CountOf("destroy", handle), 0);
    EXPECT_TRUE(first.UnloadPlugin(plugin));
    EXPECT_EQ(pluginfw_test::CountOf("destroy", handle), 1);
    EXPECT_EQ(first.GetNativeHandle(plugin), 0);
}

TEST(Facade, WithoutTableNothingWorks) {
    PluginManager manager;
    EXPECT_FALSE(manager.Construct(nullptr));
    Orvi::List list;
    ASSERT_TRUE(list.Construct());
    Text pen("Pen");
    EXPECT_FALSE(manager.GetPluginList(&list, &pen.s));
    EXPECT_EQ(manager.LoadPlugin(nullptr, nullptr), nullptr);
    EXPECT_FALSE(manager.UnloadPlugin(nullptr));
    EXPECT_EQ(manager.GetNativeHandle(nullptr), 0);
}

class Recorder : public Orvi::PluginEventListener {
public:
    void onInstalled(const String* a, const String*) override { seen.push_back(TextOf(a)); }
    std::vector<std::string> seen;
};

TEST(Facade, EventListenerSlot) {
    pluginfw_test::ScratchPlugins plugins;
    PluginManager manager;
    ASSERT_TRUE(manager.Construct(&g_table));
    Recorder kept;
    ASSERT_TRUE(manager.SetEventListener(&kept));
    EXPECT_FALSE(manager.SetEventListener(nullptr));
    Text a("A");
    Text b("B");
    native_Installed(&a.s, &b.s);
    native_Installed(nullptr, &b.s);
    EXPECT_EQ(kept.seen, std::vector<std::string>{"A"});
    {
        Recorder passing;
        ASSERT_TRUE(manager.SetEventListener(&passing));
        native_Installed(&b.s, &a.s);
        EXPECT_EQ(passing.seen, std::vector<std::string>{"B"});
    }
    // The listener that went away cleared its registration; nothing is called.
    native_Installed(&a.s, &b.s);
    native_Uninstalled(&a.s, &b.s);
    EXPECT_EQ(kept.seen.size(), 1u);
}

}  // namespace

// Running out of memory anywhere on the engine's path is reported, never thrown.
TEST(Facade, EveryAllocationFailureIsReported) {
    pluginfw_test::ScratchPlugins plugins;
    plugins.Put("Good", "OrviMagicPen");
    // One descriptor line keeps the number of allocations, and so of rounds, small.
    plugins.WriteListFile(std::string(Orvi::Descriptor::kBuiltInLines[7]) + "\n");
    Text pen("Pen");
    Text magic("MagicPen");
    for (size_t n = 1;; ++n) {
        SCOPED_TRACE(n);
        bool failed = false;
        {
            kavel_test::FailAllocationNumber fail(n);
            {
                PluginManager manager;
                if (manager.Construct(&g_table)) {
                    Orvi::List list;
                    if (list.Construct() && manager.GetPluginList(&list, &pen.s))
                        manager.ReleasePluginList(&list);
                    PluginInfo info;
                    if (info.Construct() && manager.GetPluginInfo(&info, &magic.s)) {
                        Orvi::IPlugin* plugin = manager.LoadPlugin(&info, nullptr);
                        if (plugin) {
                            EXPECT_NE(manager.GetNativeHandle(plugin), 0);
                            manager.UnloadPlugin(plugin);
                        }
                    }
                }
            }
            failed = fail.Failed();
        }
        if (!failed) break;
        ASSERT_LT(n, 5000u);
    }
}
