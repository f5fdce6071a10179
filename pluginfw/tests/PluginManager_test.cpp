/*
 * Checks OrviPluginManager from listing to unloading, and the package notices that pass through
 * it. Tests put modules and sometimes a list file in a scratch folder, construct a manager, fetch
 * a class's descriptor record and hand that record to LoadPlugin. The void pointer they get back
 * is the key for GetNativeHandle and UnloadPlugin, and is used as an OrviPenInterface. The order
 * and number of events the module records show whether a plug-in was started once, told of its
 * unloading, and destroyed before its library went. Constructed managers share one static package
 * receiver, so tests depend on earlier managers being gone.
 */
#include "orvi/PluginManager.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Descriptor/Descriptor.h"
#include "PluginTestSupport.h"
#include "kavel_test/LogCapture.h"
#include "orvi/Error.h"
#include "orvi/List.h"
#include "orvi/OrviPenInterface.h"
#include "orvi/OrviPluginManager.h"
#include "orvi/String.h"

namespace {

using Orvi::Error;
using Orvi::OrviPluginInfo;
using Orvi::OrviPluginManager;
using Orvi::String;
using pluginfw_test::CountOf;
using pluginfw_test::IndexOf;

// The descriptor of a class name, as the manager lists it.
OrviPluginInfo Descriptor(OrviPluginManager& manager, const char* className) {
    OrviPluginInfo info;
    String name;
    EXPECT_TRUE(name.Construct(className));
    // Whether the class was found is not checked here. A test for a class that is not listed has
    // to go by what LoadPlugin answers.
    manager.GetPluginInfo(&info, &name);
    return info;
}

TEST(PluginManager, TwoManagersShareOneReceiver) {
    pluginfw_test::ScratchPlugins plugins;
    // The receiver is static, so this also requires that no manager of an earlier test is still
    // alive.
    ASSERT_EQ(OrviPluginManager::mPackageReceiver, nullptr);
    // Allocated with new so that the test decides which manager goes first.
    auto* first = new OrviPluginManager();
    auto* second = new OrviPluginManager();
    ASSERT_TRUE(first->Construct());
    ASSERT_TRUE(second->Construct());
    Orvi::PackageReceiver* shared = OrviPluginManager::mPackageReceiver;
    ASSERT_NE(shared, nullptr);
    delete first;
    // The receiver belongs to all constructed managers together: it stays, at the same address,
    // until the last of them goes.
    EXPECT_EQ(OrviPluginManager::mPackageReceiver, shared);
    delete second;
    EXPECT_EQ(OrviPluginManager::mPackageReceiver, nullptr);
}

TEST(PluginManager, ReceiverCountHoldsAcrossThreads) {
    pluginfw_test::ScratchPlugins plugins;
    // Holds one reference for the whole test. The threads add and drop 4 * 50 = 200 more, and a
    // lost update of the count could clear the pointer while this manager still needs it.
    OrviPluginManager keeper;
    ASSERT_TRUE(keeper.Construct());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 50; ++i) {
                OrviPluginManager manager;
                EXPECT_TRUE(manager.Construct());
            }
        });
    }
    // Every manager made by the threads is destroyed by now, so the keeper's reference is the only
    // one left.
    for (auto& t : threads) t.join();
    EXPECT_NE(OrviPluginManager::mPackageReceiver, nullptr);  // the keeper's reference stays
}

TEST(PluginManager, ConstructOnce) {
    pluginfw_test::ScratchPlugins plugins;
    OrviPluginManager manager;
    kavel_test::LogCapture capture(9);
    OrviPluginInfo info = Descriptor(manager, "InkPen");
    // The descriptor is asked for before Construct as well. The refusal shows in the null result
    // and in the log text below.
    EXPECT_EQ(manager.LoadPlugin(&info), nullptr);  // not constructed
    EXPECT_TRUE(kavel_test::LogCapture::Has(
        "E_INVALID_STATE : Unable to Use loadPlugin by NULL GluePluginManager"));
    ASSERT_TRUE(manager.Construct());
    Error::SetError(0);
    EXPECT_FALSE(manager.Construct());
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
}

TEST(PluginManager, ListingTwiceAddsNothing) {
    pluginfw_test::ScratchPlugins plugins;
    OrviPluginManager manager;
    ASSERT_TRUE(manager.Construct());
    String all;
    ASSERT_TRUE(all.Construct("all"));
    std::vector<OrviPluginInfo> list;
    manager.GetPluginList(&list, &all);
    manager.GetPluginList(&list, &all);
    // The second listing finds its records already there, so the count stays at 14. The pens are 8
    // of them, as the List overload shows below.
    EXPECT_EQ(list.size(), 14u);

    Orvi::List records;
    ASSERT_TRUE(records.Construct());
    String pen;
    ASSERT_TRUE(pen.Construct("Pen"));
    manager.GetPluginList(&records, &pen);
    manager.GetPluginList(&records, &pen);
    // Stays at 8, whereas OrviPenManager::GetPenInfoList appends and would give 16 for two
    // listings.
    EXPECT_EQ(records.GetCount(), 8);
    // Records go back through ReleasePluginList, which also empties the container; both overloads
    // are checked.
    manager.ReleasePluginList(&records);
    EXPECT_EQ(records.GetCount(), 0);
    manager.ReleasePluginList(&list);
    EXPECT_TRUE(list.empty());

    Error::SetError(0);
    // The cast chooses the vector overload, as a bare nullptr would fit both.
    manager.GetPluginList(static_cast<std::vector<OrviPluginInfo>*>(nullptr), &all);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
}

TEST(PluginManager, EachLoadMakesItsOwnPlugin) {
    pluginfw_test::ScratchPlugins plugins;
    plugins.Put("Good", "OrviMagicPen");
    OrviPluginManager manager;
    ASSERT_TRUE(manager.Construct());
    OrviPluginInfo info = Descriptor(manager, "MagicPen");
    void* first = manager.LoadPlugin(&info);
    void* second = manager.LoadPlugin(&info);
    ASSERT_TRUE(first && second);
    // One record loaded twice gives two separate plug-ins, each with its own native pen.
    EXPECT_NE(first, second);
    const intptr_t h1 = manager.GetNativeHandle(first);
    const intptr_t h2 = manager.GetNativeHandle(second);
    ASSERT_TRUE(h1 && h2);
    EXPECT_NE(h1, h2);
    // The load notice of a native plug-in: Construct, then onLoad with no context.
    for (intptr_t h : {h1, h2}) {
        EXPECT_EQ(CountOf("Construct", h), 1);
        EXPECT_EQ(CountOf("onLoad", h), 1);
        EXPECT_LT(IndexOf("Construct", h), IndexOf("onLoad", h));
    }

    manager.UnloadPlugin(first);
    // The pointer serves only as a key here. After UnloadPlugin the manager no longer knows it and
    // answers 0.
    EXPECT_EQ(manager.GetNativeHandle(first), 0);
    EXPECT_EQ(CountOf("onUnload", h1), 1);
    EXPECT_EQ(CountOf("destroy", h1), 1);
    // The second plug-in still uses the library, so unloading the first must not release it.
    EXPECT_EQ(CountOf("released"), 0);
    auto* pen = static_cast<Orvi::OrviPenInterface*>(second);
    pen->setSize(3);
    EXPECT_EQ(pen->getSize(), 3.0f);
    EXPECT_EQ(manager.GetNativeHandle(second), h2);
}

TEST(PluginManager, LoadRefusals) {
    pluginfw_test::ScratchPlugins plugins;
    // Replaces the built-in list with just these two classes, which leaves InkPen without a line
    // further down.
    plugins.WriteListFile(std::string(Orvi::Descriptor::kBuiltInLines[5]) + "\n" +
                          Orvi::Descriptor::kBuiltInLines[8] + "\n");  // Marker, Video
    OrviPluginManager manager;
    ASSERT_TRUE(manager.Construct());

    OrviPluginInfo video = Descriptor(manager, "Video");
    // The class is listed, but CreateWrapper knows no "Video" and gives null.
    EXPECT_EQ(manager.LoadPlugin(&video), nullptr);  // no wrapper class

    OrviPluginInfo marker = Descriptor(manager, "Marker");
    Error::SetError(0);
    EXPECT_EQ(manager.LoadPlugin(&marker), nullptr);  // no library
    EXPECT_EQ(Error::GetError(), Error::E_LIBRARY_NOT_FOUND);

    // A class without descriptor line, whatever the record says.
    OrviPluginInfo ink = marker;
    // Renames a record obtained for a listed class. InkPen's module is put in place next, so the
    // missing descriptor line is the only ground left for refusal.
    ink.className->Set("InkPen");
    plugins.Put("Good", "OrviInkPen");
    EXPECT_EQ(manager.LoadPlugin(&ink), nullptr);
    // The module was there to be loaded, and still its native_init never ran.
    EXPECT_EQ(CountOf("init"), 0);
    EXPECT_EQ(manager.LoadPlugin(nullptr), nullptr);
}

TEST(PluginManager, UnloadMisuseIsLogged) {
    pluginfw_test::ScratchPlugins plugins;
    OrviPluginManager manager;
    ASSERT_TRUE(manager.Construct());
    kavel_test::LogCapture capture(9);
    int stranger = 0;
    // An address the manager never handed out. The test can see the refusal only in the log.
    manager.UnloadPlugin(&stranger);
    EXPECT_TRUE(kavel_test::LogCapture::Has("unloadPlugin() returns false"));
    manager.UnloadPlugin(nullptr);
    EXPECT_TRUE(kavel_test::LogCapture::Has("E_INVALID_ARG : parameter 'object' is NULL"));
    EXPECT_EQ(manager.GetNativeHandle(&stranger), 0);
}

// The plug-in's object hears its unloading and is destroyed before its library is released.
TEST(PluginManager, DestructorUnloadsBeforeReleasing) {
    pluginfw_test::ScratchPlugins plugins;
    plugins.Put("Good", "OrviInkPen");
    plugins.Put("Good", "OrviPencil");
    // Kept outside the block, because the events are compared with these handles after the manager
    // is gone.
    intptr_t handles[2] = {};
    {
        OrviPluginManager manager;
        ASSERT_TRUE(manager.Construct());
        OrviPluginInfo ink = Descriptor(manager, "InkPen");
        OrviPluginInfo pencil = Descriptor(manager, "Pencil");
        handles[0] = manager.GetNativeHandle(manager.LoadPlugin(&ink));
        handles[1] = manager.GetNativeHandle(manager.LoadPlugin(&pencil));
        ASSERT_TRUE(handles[0] && handles[1]);
    }
    // Read once the manager's destructor has run; nothing was unloaded by hand.
    const auto events = pluginfw_test::Events();
    std::vector<std::string> tail;
    // Unloading gives three events for each plug-in, so the last six cover both.
    for (size_t i = events.size() - 6; i < events.size(); ++i) tail.push_back(events[i].event);
    EXPECT_EQ(tail, (std::vector<std::string>{"onUnload", "destroy", "released", "onUnload",
                                              "destroy", "released"}));
    // Six from the end is the first onUnload and three from the end the second. Plug-ins are
    // therefore unloaded in the order they were loaded, and one library is released before the
    // next plug-in is told.
    EXPECT_EQ(events[events.size() - 6].handle, handles[0]);
    EXPECT_EQ(events[events.size() - 3].handle, handles[1]);
    EXPECT_EQ(CountOf("finalize"), 0);  // ended once, by the unload notice
}

// A pen listed as not native is notified through its wrapper and still ended before release.
// A pen line's binary type and repeated class lines: the pen either loads and is started
// through its native handle, or is refused at load with a line saying why; never a wrapper
// recorded without its pen started.
TEST(PluginManager, PenLinesEitherWorkOrAreRefusedAtLoad) {
    // Only the binary type and the package vary. line("java", "first") gives
    // "Pen;1;OrviPenInterface;1;java;0;;;;;;Brush;first;Brush".
    const auto line = [](const char* binaryType, const char* package) {
        return std::string("Pen;1;OrviPenInterface;1;") + binaryType + ";0;;;;;;Brush;" + package +
               ";Brush\n";
    };
    // The type must match "native" exactly: other case, a space on either side or an empty field
    // is refused. With two lines for one class the first decides, so java before native is refused
    // although a usable line follows, and native before java loads.
    const struct {
        const char* name;
        std::string list;
        bool loads;
    } cases[] = {
        {"native", line("native", "pkg"), true},
        {"Native", line("Native", "pkg"), false},
        {"NATIVE", line("NATIVE", "pkg"), false},
        {"leading space", line(" native", "pkg"), false},
        {"trailing space", line("native ", "pkg"), false},
        {"java", line("java", "pkg"), false},
        {"empty", line("", "pkg"), false},
        {"a java line before a native one", line("java", "first") + line("native", "second"),
         false},
        {"a native line before a java one", line("native", "first") + line("java", "second"), true},
        {"two native lines", line("native", "first") + line("native", "second"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pluginfw_test::ScratchPlugins plugins;
        plugins.WriteListFile(c.list);
        plugins.Put("Good", "OrviBrush");
        OrviPluginManager manager;
        ASSERT_TRUE(manager.Construct());
        // The first line of the class is the one listed.
        std::vector<OrviPluginInfo> pens;
        String pen;
        ASSERT_TRUE(pen.Construct("Pen"));
        manager.GetPluginList(&pens, &pen);
        // Repeated lines for one class end up as a single record.
        ASSERT_EQ(pens.size(), 1u);
        // Starts after the listing, so the text looked for comes from the load alone.
        kavel_test::LogCapture capture(9);
        Error::SetError(0);
        void* plugin = manager.LoadPlugin(&pens[0]);
        if (c.loads) {
            ASSERT_NE(plugin, nullptr);
            const intptr_t handle = manager.GetNativeHandle(plugin);
            EXPECT_NE(handle, 0);
            EXPECT_EQ(CountOf("Construct", handle), 1);
            EXPECT_EQ(CountOf("onLoad", handle), 1);
            auto* wrapper = static_cast<Orvi::OrviPenInterface*>(plugin);
            // A size that is kept proves the native pen was really started, not merely that a
            // wrapper was recorded.
            wrapper->setSize(7);
            EXPECT_EQ(wrapper->getSize(), 7.0f);
            manager.UnloadPlugin(plugin);
            EXPECT_EQ(CountOf("destroy", handle), 1);
        } else {
            EXPECT_EQ(plugin, nullptr);
            // Refused for its descriptor, hence E_INVALID_ARG and not the E_LIBRARY_NOT_FOUND of a
            // module that cannot be used.
            EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
            EXPECT_TRUE(kavel_test::LogCapture::Has(
                "plug-in Brush: binary type is not \"native\", its pen module is not loaded"));
            // Nothing of the module was even loaded.
            EXPECT_EQ(CountOf("init"), 0);
        }
        manager.ReleasePluginList(&pens);
    }
}

// Refused libraries: each costs only its own pen.
TEST(PluginManager, ARefusedLibraryLeavesTheOthersWorking) {
    pluginfw_test::ScratchPlugins plugins;
    // Each class fails in its own way: an entry point found only in a dependency, an init that
    // makes no pen, a file with little more than the ELF magic and, for Marker, no file at all.
    plugins.Put("OnLoadElsewhere", "OrviInkPen");
    plugins.Put("NullInit", "OrviBrush");
    // The literal is split because a hex escape takes every hex digit that follows: in "\x7fELF"
    // the E would become part of the escape.
    plugins.PutBytes(
        "\x7f"
        "ELF but nothing more",
        "OrviChineseBrush");
    plugins.Put("Good", "OrviPencil");
    OrviPluginManager manager;
    ASSERT_TRUE(manager.Construct());
    const struct {
        const char* className;
        uint32_t code;
    } refused[] = {{"InkPen", Error::E_LIBRARY_NOT_FOUND},
                   {"Brush", Error::E_INVALID_STATE},
                   {"ChineseBrush", Error::E_LIBRARY_NOT_FOUND},
                   {"Marker", Error::E_LIBRARY_NOT_FOUND}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.className);
        OrviPluginInfo info = Descriptor(manager, r.className);
        Error::SetError(0);
        EXPECT_EQ(manager.LoadPlugin(&info), nullptr);
        EXPECT_EQ(Error::GetError(), r.code);
    }
    // Uses the same manager after four refusals, so what they left behind must not get in the way
    // of a good module.
    OrviPluginInfo pencil = Descriptor(manager, "Pencil");
    auto* pen = static_cast<Orvi::OrviPenInterface*>(manager.LoadPlugin(&pencil));
    ASSERT_NE(pen, nullptr);
    pen->setColor(5);
    EXPECT_EQ(pen->getColor(), 5);
}

// A package notice reaches the registered event listener through the library's entry points.
class RecordingListener : public Orvi::PluginEventListener {
public:
    void onInstalled(const String* a, const String* b) override {
        // The sign tells an installation from a removal, and the class comes before the package.
        // The text is copied, so the record outlives the strings passed in.
        seen.push_back("+" + Orvi::Descriptor::TextOf(a) + "/" + Orvi::Descriptor::TextOf(b));
    }
    void onUninstalled(const String* a, const String* b) override {
        seen.push_back("-" + Orvi::Descriptor::TextOf(a) + "/" + Orvi::Descriptor::TextOf(b));
    }
    std::vector<std::string> seen;
};

TEST(PluginManager, PackageNotices) {
    pluginfw_test::ScratchPlugins plugins;
    Orvi::PluginManagerGlueListener table;
    Orvi::PluginManager facade;
    ASSERT_TRUE(facade.Construct(&table));
    RecordingListener recorder;
    // The recorder is registered with the facade alone and never handed to the manager. A notice
    // gets there from the receiver through the manager's listener and the table the facade was
    // constructed with.
    ASSERT_TRUE(facade.SetEventListener(&recorder));

    OrviPluginManager manager;
    ASSERT_TRUE(manager.Construct());
    {
        OrviPluginManager::PluginListener listener;
        ASSERT_TRUE(listener.Construct());
        Error::SetError(0);
        // A listener, too, can be constructed only once, and the refused second call leaves it
        // working for the notices below.
        EXPECT_FALSE(listener.Construct());
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
        manager.SetListener(&listener);
        // Borrowed from the managers, so it may be used while a constructed one lives.
        Orvi::PackageReceiver* receiver = OrviPluginManager::mPackageReceiver;
        // Of the two strings sent, only "Cls" reaches the recorder.
        receiver->onReceive("pkg", Orvi::PackageReceiver::ACTION_PACKAGE_ADDED, {"x", "Cls"});
        receiver->onReceive("pkg", Orvi::PackageReceiver::ACTION_PACKAGE_REMOVED, {"Cls"});
        // An action other than the two known ones, and after it a notice without class names, are
        // both dropped. The four notices therefore leave two records.
        receiver->onReceive("pkg", "ACTION_OTHER", {"Cls"});
        receiver->onReceive("pkg", Orvi::PackageReceiver::ACTION_PACKAGE_ADDED, {});
    }
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"+Cls/pkg", "-Cls/pkg"}));
    // The listener is gone: later notices reach nobody.
    OrviPluginManager::mPackageReceiver->onReceive(
        "pkg", Orvi::PackageReceiver::ACTION_PACKAGE_ADDED, {"Cls"});
    // Nobody called SetListener again, so the listener's own end must have taken it off the
    // manager. Without that, the notice above would reach a destroyed object.
    EXPECT_EQ(recorder.seen.size(), 2u);
}

}  // namespace
