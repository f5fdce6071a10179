#include "orvi/OrviObjectRuntime.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Descriptor/PluginPaths.h"
#include "ObjectRuntime/ObjectRuntimeLoader.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/Geometry.h"
#include "orvi/List.h"
#include "orvi/MotionEvent.h"
#include "orvi/OrviPluginInfo.h"
#include "orvi/String.h"

namespace {

using Orvi::Error;
using Orvi::OrviObjectRuntime;
using Orvi::OrviObjectRuntimeInfo;
using Orvi::OrviObjectRuntimeManager;
using Orvi::OrviORUpdateEventListener;

constexpr const char* kVideoClass = "com.velmora.mobile.sdk.pen.objectruntime.preload.Video";
constexpr const char* kVideoFrameClass =
    "com.velmora.mobile.sdk.pen.objectruntime.preload.VideoFrame";

// A plug-in that records what it is asked, and notifies its listener on demand.
class RecordingRuntimePlugin : public Orvi::OrviObjectRuntimeInterface {
public:
    bool GetMenuList() override { return Note("menus"), true; }
    void OnMenuSelected(int id) override { Note("menu " + std::to_string(id)); }
    int GetType() override { return Note("type"), TYPE_IMAGE; }
    void OnStart(Orvi::PageDoc*, Orvi::ObjectContainer*, Orvi::RectF*, Orvi::PointF*, float,
                 Orvi::PointF*, Orvi::ViewGroup*) override {
        Note("start container");
    }
    void OnStart(Orvi::PageDoc*, Orvi::ObjectImage*, Orvi::RectF*, Orvi::PointF*, float,
                 Orvi::PointF*, Orvi::ViewGroup*) override {
        Note("start image");
    }
    void OnStart(Orvi::PageDoc*, Orvi::RectF* rect, Orvi::PointF*, float ratio, Orvi::PointF*,
                 Orvi::ViewGroup*) override {
        Note("start area " + std::to_string(int(rect ? rect->right : -1)) + " " +
             std::to_string(int(ratio)));
    }
    void OnStart(Orvi::ObjectBase*, Orvi::RectF*, Orvi::PointF*, float, Orvi::PointF*,
                 Orvi::ViewGroup*) override {
        Note("start object");
    }
    void OnStop() override { Note("stop"); }
    void OnTouchEvent(Orvi::MotionEvent* event) override {
        Note("touch " + std::to_string(event ? int(event->GetX()) : -1));
    }
    void SetRect(Orvi::RectF*) override { Note("rect"); }
    void SetListener(OrviORUpdateEventListener* l) override { listener = l; }
    ~RecordingRuntimePlugin() override { ++*deleted; }

    std::vector<std::string> calls;
    OrviORUpdateEventListener* listener = nullptr;
    int* deleted = &ownDeleted;

private:
    void Note(const std::string& call) { calls.push_back(call); }
    int ownDeleted = 0;
};

class RuntimeNotices : public OrviORUpdateEventListener {
public:
    void OnUpdate(int32_t a, int32_t b) override { seen.push_back({a, b}); }
    void OnUpdate(int32_t a) override { seen.push_back({a, -1}); }
    std::vector<std::pair<int, int>> seen;
};

// Loads a recording plug-in for every descriptor, as a plug-in package would.
class RecordingRuntimeLoader : public Orvi::ObjectRuntimeLoader {
public:
    Orvi::OrviObjectRuntimeInterface* Load(Orvi::OrviPluginInfo* descriptor) override {
        loadedNames.push_back(kavel_test::Utf8(descriptor->className));
        auto* plugin = new RecordingRuntimePlugin();
        plugin->deleted = &deleted;
        return plugin;
    }
    void Unload(Orvi::OrviObjectRuntimeInterface* object) override {
        ++unloaded;
        delete object;
    }
    std::vector<std::string> loadedNames;
    int unloaded = 0;
    int deleted = 0;
};

TEST(OrviObjectRuntimeTest, ConstructTwiceKeepsTheFirstPlugin) {
    RecordingRuntimePlugin first;
    RecordingRuntimePlugin second;
    OrviObjectRuntime runtime;
    Error::SetError(0);
    EXPECT_EQ(runtime.GetObjectRuntimeObject(), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    ASSERT_TRUE(runtime.Construct(&first));
    Error::SetError(0);
    EXPECT_FALSE(runtime.Construct(&second));
    EXPECT_FALSE(runtime.Construct());
    EXPECT_EQ(Error::GetError(), 0u);
    EXPECT_EQ(runtime.GetObjectRuntimeObject(), &first);
}

TEST(OrviObjectRuntimeTest, CallsReachThePluginUnchanged) {
    RecordingRuntimePlugin plugin;
    OrviObjectRuntime runtime;
    ASSERT_TRUE(runtime.Construct(&plugin));
    Orvi::RectF rect{0, 0, 640, 480};
    Orvi::PointF pan;
    Orvi::MotionEvent event;
    ASSERT_TRUE(event.Construct());
    event.SetX(33);
    EXPECT_TRUE(runtime.GetMenuList());
    EXPECT_EQ(runtime.GetType(), Orvi::OrviObjectRuntimeInterface::TYPE_IMAGE);
    runtime.OnMenuSelected(7);
    runtime.OnStart(nullptr, static_cast<Orvi::ObjectContainer*>(nullptr), &rect, &pan, 2, &pan,
                    nullptr);
    runtime.OnStart(nullptr, static_cast<Orvi::ObjectImage*>(nullptr), &rect, &pan, 2, &pan,
                    nullptr);
    runtime.OnStart(static_cast<Orvi::PageDoc*>(nullptr), &rect, &pan, 2, &pan, nullptr);
    runtime.OnStart(static_cast<Orvi::ObjectBase*>(nullptr), &rect, &pan, 2, &pan, nullptr);
    runtime.OnTouchEvent(&event);
    runtime.SetRect(&rect);
    runtime.OnStop();
    EXPECT_EQ(plugin.calls, (std::vector<std::string>{"menus", "type", "menu 7", "start container",
                                                      "start image", "start area 640 2",
                                                      "start object", "touch 33", "rect", "stop"}));
}

TEST(OrviObjectRuntimeTest, WithoutBodyOrPluginNothingIsCalled) {
    for (bool constructed : {false, true}) {
        OrviObjectRuntime runtime;
        if (constructed) {
            ASSERT_TRUE(runtime.Construct());
        }
        Error::SetError(0);
        EXPECT_FALSE(runtime.GetMenuList());
        EXPECT_EQ(runtime.GetType(), 0);
        // Without a body these two answer quietly.
        EXPECT_EQ(Error::GetError(), constructed ? Error::E_INVALID_STATE : 0u);
        Error::SetError(0);
        runtime.OnStop();
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
        Error::SetError(0);
        runtime.OnTouchEvent(nullptr);
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
        RuntimeNotices notices;
        EXPECT_FALSE(runtime.SetListener(&notices));
    }
}

TEST(OrviObjectRuntimeTest, EachRuntimesNoticesReachItsOwnListener) {
    RecordingRuntimePlugin pluginA;
    RecordingRuntimePlugin pluginB;
    RuntimeNotices noticesA;
    RuntimeNotices noticesB;
    {
        OrviObjectRuntime a;
        OrviObjectRuntime b;
        ASSERT_TRUE(a.Construct(&pluginA));
        ASSERT_TRUE(b.Construct(&pluginB));
        ASSERT_TRUE(a.SetListener(&noticesA));
        ASSERT_TRUE(b.SetListener(&noticesB));
        ASSERT_NE(pluginA.listener, nullptr);
        pluginA.listener->OnUpdate(1, 2);
        pluginB.listener->OnUpdate(3);
        pluginA.listener->OnUpdate(4);
        EXPECT_EQ(noticesA.seen, (std::vector<std::pair<int, int>>{{1, 2}, {4, -1}}));
        EXPECT_EQ(noticesB.seen, (std::vector<std::pair<int, int>>{{3, -1}}));
        // A new listener replaces the old one; null takes it away.
        RuntimeNotices later;
        ASSERT_TRUE(a.SetListener(&later));
        pluginA.listener->OnUpdate(5);
        EXPECT_EQ(later.seen.size(), 1u);
        EXPECT_EQ(noticesA.seen.size(), 2u);
        ASSERT_TRUE(b.SetListener(nullptr));
        EXPECT_EQ(pluginB.listener, nullptr);
    }
    // A runtime that goes takes its forwarder back from the plug-in that stays.
    EXPECT_EQ(pluginA.listener, nullptr);
}

TEST(OrviObjectRuntimeManagerTest, ListsTheBuiltInVideoRuntimes) {
    OrviObjectRuntimeManager manager;
    ASSERT_TRUE(manager.Construct(nullptr));
    EXPECT_FALSE(manager.Construct(nullptr));
    Orvi::List list;
    ASSERT_TRUE(list.Construct());
    manager.GetObjectRuntimeInfoList(&list);
    ASSERT_EQ(list.GetCount(), 2);
    const struct {
        const char* name;
        const char* className;
        const char* uuid;
    } expected[] = {
        {"Video", kVideoClass, "58db232b-2b64-419d-83a7-3a8763571234"},
        {"VideoFrame", kVideoFrameClass, "58db232b-2b64-419d-83a7-3a8763571235"},
    };
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<OrviObjectRuntimeInfo> info(
            static_cast<OrviObjectRuntimeInfo*>(list.Get(i)));
        EXPECT_EQ(kavel_test::Utf8(info->name), expected[i].name);
        EXPECT_EQ(kavel_test::Utf8(info->className), expected[i].className);
        EXPECT_EQ(kavel_test::Utf8(info->uuid), expected[i].uuid);
        EXPECT_EQ(info->version, 1);
    }
    list.RemoveAll();
    // A second listing appends the same two again.
    manager.GetObjectRuntimeInfoList(&list);
    EXPECT_EQ(list.GetCount(), 2);
    for (int i = 0; i < list.GetCount(); ++i)
        delete static_cast<OrviObjectRuntimeInfo*>(list.Get(i));
}

TEST(OrviObjectRuntimeManagerTest, VideoIsFoundButHasNoPluginObject) {
    OrviObjectRuntimeManager manager;
    ASSERT_TRUE(manager.Construct(nullptr));
    auto className = kavel_test::Str(kVideoClass);
    std::unique_ptr<OrviObjectRuntime> runtime(manager.CreateObjectRuntime(className.get()));
    ASSERT_NE(runtime, nullptr);
    Error::SetError(0);
    EXPECT_EQ(runtime->GetObjectRuntimeObject(), nullptr);
    EXPECT_EQ(Error::GetError(), 0u);
    runtime->OnStop();
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);

    kavel_test::LogCapture log;
    Error::SetError(0);
    manager.Unload(runtime.get());
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_TRUE(log.Has("E_INVALID_STATE : ObjectRuntime is not loaded"));

    // By name, class name and version.
    OrviObjectRuntimeInfo info;
    info.name->Set("VideoFrame");
    info.className->Set(kVideoFrameClass);
    info.version = 1;
    std::unique_ptr<OrviObjectRuntime> frame(manager.CreateObjectRuntime(&info, nullptr));
    EXPECT_NE(frame, nullptr);
}

TEST(OrviObjectRuntimeManagerTest, FailuresAreReportedNotThrown) {
    OrviObjectRuntimeManager manager;
    auto video = kavel_test::Str(kVideoClass);
    Error::SetError(0);
    EXPECT_EQ(manager.CreateObjectRuntime(video.get()), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    ASSERT_TRUE(manager.Construct(nullptr));

    OrviObjectRuntimeInfo wrongVersion;
    wrongVersion.name->Set("Video");
    wrongVersion.className->Set(kVideoClass);
    wrongVersion.version = 2;
    OrviObjectRuntimeInfo wrongName;
    wrongName.name->Set("VideoFrame");
    wrongName.className->Set(kVideoClass);
    wrongName.version = 1;
    auto empty = kavel_test::Str("");
    auto shortName = kavel_test::Str("Video");
    auto pen = kavel_test::Str("com.velmora.mobile.sdk.pen.pen.preload.InkPen");
    const struct {
        const char* what;
        std::function<OrviObjectRuntime*()> call;
        uint32_t error;
        const char* line;
    } cases[] = {
        {"null info",
         [&] { return manager.CreateObjectRuntime(static_cast<OrviObjectRuntimeInfo*>(nullptr)); },
         Error::E_INVALID_ARG, "E_INVALID_ARG : parameter 'info' is null"},
        {"null class name",
         [&] { return manager.CreateObjectRuntime(static_cast<Orvi::String*>(nullptr)); },
         Error::E_INVALID_ARG, "E_INVALID_ARG : parameter 'className' is null"},
        {"empty class name", [&] { return manager.CreateObjectRuntime(empty.get()); },
         Error::E_INVALID_ARG, "E_INVALID_ARG : parameter 'className' is null"},
        {"class name without package", [&] { return manager.CreateObjectRuntime(shortName.get()); },
         Error::E_DATA_NOT_FOUND, "Can not find Video ObjectRuntime"},
        {"a pen", [&] { return manager.CreateObjectRuntime(pen.get()); }, Error::E_DATA_NOT_FOUND,
         "Can not find com.velmora.mobile.sdk.pen.pen.preload.InkPen ObjectRuntime"},
        {"wrong version", [&] { return manager.CreateObjectRuntime(&wrongVersion); },
         Error::E_DATA_NOT_FOUND, "Can not find Video ObjectRuntime"},
        {"wrong name", [&] { return manager.CreateObjectRuntime(&wrongName); },
         Error::E_DATA_NOT_FOUND, "Can not find VideoFrame ObjectRuntime"},
    };
    for (const auto& c : cases) {
        kavel_test::LogCapture log;
        Error::SetError(0);
        EXPECT_EQ(c.call(), nullptr) << c.what;
        EXPECT_EQ(Error::GetError(), c.error) << c.what;
        EXPECT_TRUE(log.Has(c.line)) << c.what;
    }
    Error::SetError(0);
    manager.GetObjectRuntimeInfoList(nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    Error::SetError(0);
    manager.Unload(nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    // Closed: no more runtimes.
    manager.Close();
    Error::SetError(0);
    EXPECT_EQ(manager.CreateObjectRuntime(video.get()), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
}

TEST(OrviObjectRuntimeManagerTest, ALoadedPluginGetsStartTouchStopAndIsUnloaded) {
    RecordingRuntimeLoader loader;
    {
        OrviObjectRuntimeManager manager;
        ASSERT_TRUE(manager.Construct(nullptr));
        Orvi::SetObjectRuntimeLoader(manager, &loader);
        auto className = kavel_test::Str(kVideoClass);
        std::unique_ptr<OrviObjectRuntime> runtime(manager.CreateObjectRuntime(className.get()));
        ASSERT_NE(runtime, nullptr);
        EXPECT_EQ(loader.loadedNames, std::vector<std::string>{"Video"});
        auto* plugin = static_cast<RecordingRuntimePlugin*>(runtime->GetObjectRuntimeObject());
        ASSERT_NE(plugin, nullptr);
        RuntimeNotices notices;
        ASSERT_TRUE(runtime->SetListener(&notices));
        Orvi::RectF area{0, 0, 100, 50};
        Orvi::PointF pan;
        Orvi::MotionEvent touch;
        ASSERT_TRUE(touch.Construct());
        touch.SetX(12);
        runtime->OnStart(static_cast<Orvi::PageDoc*>(nullptr), &area, &pan, 1, &pan, nullptr);
        runtime->OnTouchEvent(&touch);
        runtime->OnStop();
        EXPECT_EQ(plugin->calls,
                  (std::vector<std::string>{"start area 100 1", "touch 12", "stop"}));
        plugin->listener->OnUpdate(9, 8);
        EXPECT_EQ(notices.seen.size(), 1u);

        manager.Unload(runtime.get());
        EXPECT_EQ(loader.unloaded, 1);
        // The runtime forgets the plug-in that went.
        Error::SetError(0);
        runtime->OnStop();
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
        EXPECT_EQ(runtime->GetObjectRuntimeObject(), nullptr);
        Error::SetError(0);
        manager.Unload(runtime.get());
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
        EXPECT_EQ(loader.unloaded, 1);
    }
    EXPECT_EQ(loader.deleted, 1);
}

TEST(OrviObjectRuntimeManagerTest, APenListedAsARuntimeIsNoRuntimePlugin) {
    kavel_test::TempDir folder;
    const std::string list = folder / "plugin.ini";
    std::ofstream(list) << "ObjectRuntime;1;OrviObjectRuntimeInterface;1;native;0;a;b;c;d;e;Ink;"
                           "com.velmora.mobile.sdk.pen.pen.preload;InkPen\n";
    Orvi::PluginPaths::SetListFile(list);
    {
        OrviObjectRuntimeManager manager;
        ASSERT_TRUE(manager.Construct(nullptr));
        auto className = kavel_test::Str("com.velmora.mobile.sdk.pen.pen.preload.InkPen");
        std::unique_ptr<OrviObjectRuntime> runtime(manager.CreateObjectRuntime(className.get()));
        ASSERT_NE(runtime, nullptr);
        EXPECT_EQ(runtime->GetObjectRuntimeObject(), nullptr);
    }
    Orvi::PluginPaths::SetListFile("");
}

}  // namespace
