#include <new>
#include <string>

#include "ObjectRuntime/ObjectRuntimeLoader.h"
#include "ObjectRuntime/OrviObjectRuntimeImpl.h"
#include "Util/OrviEngineUtil.h"
#include "orvi/Handle.h"
#include "orvi/List.h"
#include "orvi/OrviObjectRuntime.h"
#include "orvi/OrviPluginInfo.h"
#include "orvi/OrviPluginManager.h"
#include "orvi/String.h"

namespace Orvi {
namespace {

constexpr FailSite kFail{"[OrviSDK-engine] ", 0};

constexpr const char* kObjectRuntimeType = "ObjectRuntime";

// "<package name>.<class name>" of a descriptor.
std::string FullClassName(const OrviPluginInfo& descriptor) {
    return Utf8Of(descriptor.packageName) + "." + Utf8Of(descriptor.className);
}

bool SameText(const String* a, const String* b) {
    return a && b && a->CompareTo(b) == 0;
}

// The plug-in manager loads pen plug-ins only: whatever it makes for a descriptor is a pen
// wrapper, never an object runtime (a plug-in list naming a pen as an object runtime would
// otherwise hand a pen to the runtime as its plug-in object), so it is unloaded again.
class PluginManagerLoader : public ObjectRuntimeLoader {
public:
    explicit PluginManagerLoader(OrviPluginManager*& manager) : m_manager(manager) {}
    OrviObjectRuntimeInterface* Load(OrviPluginInfo* descriptor) override {
        if (!m_manager) return nullptr;
        LastErrorKeeper keep;
        if (void* loaded = m_manager->LoadPlugin(descriptor)) m_manager->UnloadPlugin(loaded);
        return nullptr;
    }
    void Unload(OrviObjectRuntimeInterface*) override {}

private:
    OrviPluginManager*& m_manager;
};

}  // namespace

class ObjectRuntimeManagerImpl {
public:
    ObjectRuntimeManagerImpl() : defaultLoader(pluginManagerPointer) {}
    virtual ~ObjectRuntimeManagerImpl() {
        ReleaseDescriptors();
        pluginManager.reset();
    }

    bool Start() {
        pluginManager.reset(new (std::nothrow) OrviPluginManager());
        if (!pluginManager) return false;
        pluginManager->Construct();
        pluginManagerPointer = pluginManager.get();
        return descriptors.Construct() && ReadDescriptors();
    }

    // The object-runtime descriptors as the plug-in manager lists them now.
    bool ReadDescriptors() {
        ReleaseDescriptors();
        if (!pluginManager) return true;
        String type;
        if (!type.Construct(kObjectRuntimeType)) return false;
        pluginManager->GetPluginList(&descriptors, &type);
        return true;
    }

    void ReleaseDescriptors() {
        if (pluginManager)
            pluginManager->ReleasePluginList(&descriptors);
        else
            for (int i = descriptors.GetCount() - 1; i >= 0; --i)
                delete static_cast<OrviPluginInfo*>(descriptors.Get(i));
        descriptors.RemoveAll();
    }

    // A runtime around the descriptor's plug-in object (none when it cannot be loaded).
    OrviObjectRuntime* Create(OrviPluginInfo* descriptor) {
        std::unique_ptr<OrviObjectRuntime> runtime(new (std::nothrow) OrviObjectRuntime());
        if (!runtime) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
        OrviObjectRuntimeInterface* object = Loader().Load(descriptor);
        if (!runtime->Construct(object)) {
            LastErrorKeeper keep;
            if (object) Loader().Unload(object);
            return nullptr;
        }
        return runtime.release();
    }

    // False when the runtime has no plug-in object.
    bool Unload(OrviObjectRuntime& runtime) {
        OrviObjectRuntimeImpl* body = runtime.m_impl.get();
        if (!body || !body->object) return false;
        // The runtime forgets the plug-in that goes, so that its later calls fail instead of
        // reaching a freed object.
        OrviObjectRuntimeInterface* object = body->object;
        body->object = nullptr;
        Loader().Unload(object);
        body->forwarder.reset();
        return true;
    }

    ObjectRuntimeLoader& Loader() { return loader ? *loader : defaultLoader; }

    std::unique_ptr<OrviPluginManager> pluginManager;
    OrviPluginManager* pluginManagerPointer = nullptr;
    OrviObjectRuntimeManager::InstallEventListener* installListener = nullptr;
    List descriptors;
    PluginManagerLoader defaultLoader;
    ObjectRuntimeLoader* loader = nullptr;
};

OrviObjectRuntimeInfo::OrviObjectRuntimeInfo()
    : name(new (std::nothrow) String()),
      className(new (std::nothrow) String()),
      version(0),
      uuid(new (std::nothrow) String()),
      flag(false) {
    for (String* text : {name, className, uuid})
        if (text) text->Construct();
}

OrviObjectRuntimeInfo::~OrviObjectRuntimeInfo() {
    delete name;
    delete className;
    delete uuid;
}

OrviObjectRuntimeManager::OrviObjectRuntimeManager() = default;
OrviObjectRuntimeManager::~OrviObjectRuntimeManager() = default;

bool OrviObjectRuntimeManager::Construct(void*) {
    if (m_impl) return false;
    if (!ORVI_CONSTRUCT_BODY(m_impl, kFail)) return false;
    if (!m_impl->Start()) {
        m_impl.reset();
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    return true;
}

void OrviObjectRuntimeManager::SetListener(InstallEventListener* listener) {
    if (!m_impl) return (void)ORVI_FAIL(kFail, E_INVALID_STATE);
    m_impl->installListener = listener;
}

void OrviObjectRuntimeManager::GetObjectRuntimeInfoList(List* out) {
    if (!m_impl) return (void)ORVI_FAIL(kFail, E_INVALID_STATE);
    if (!out) {
        ORVI_FAIL_MESSAGE(kFail, E_INVALID_ARG, "E_INVALID_ARG : parameter 'outputList' is null");
        return;
    }
    if (!m_impl->ReadDescriptors()) {
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        return;
    }
    const int count = m_impl->descriptors.GetCount();
    for (int i = 0; i < count; ++i) {
        const auto* descriptor = static_cast<const OrviPluginInfo*>(m_impl->descriptors.Get(i));
        if (!descriptor) continue;
        std::unique_ptr<OrviObjectRuntimeInfo> info(new (std::nothrow) OrviObjectRuntimeInfo());
        if (!info || !info->name || !info->className || !info->uuid ||
            !info->name->Set(descriptor->nameUri) ||
            !info->className->Set(FullClassName(*descriptor).c_str()) ||
            !info->uuid->Set(descriptor->uuid) || !out->Add(info.get())) {
            ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
            return;
        }
        info->version = descriptor->version;
        info->flag = descriptor->reservedFlag;
        info.release();
    }
}

OrviObjectRuntime* OrviObjectRuntimeManager::CreateObjectRuntime(OrviObjectRuntimeInfo* info) {
    ORVI_BODY_OR(nullptr, kFail);
    if (!info) {
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG,
                            "E_INVALID_ARG : parameter 'info' is null");
    }
    if (!m_impl->pluginManager)
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_STATE, "E_INVALID_STATE : closed");
    const std::string className = Utf8Of(info->className);
    const int count = m_impl->descriptors.GetCount();
    for (int i = 0; i < count; ++i) {
        auto* descriptor = static_cast<OrviPluginInfo*>(m_impl->descriptors.Get(i));
        if (!descriptor || FullClassName(*descriptor) != className ||
            !SameText(info->name, descriptor->nameUri) || info->version != descriptor->version)
            continue;
        return m_impl->Create(descriptor);
    }
    return ORVI_FAIL_AS(nullptr, kFail, E_DATA_NOT_FOUND, "Can not find %s ObjectRuntime",
                        Utf8Of(info->name).c_str());
}

OrviObjectRuntime* OrviObjectRuntimeManager::CreateObjectRuntime(OrviObjectRuntimeInfo* info,
                                                                 String*) {
    return CreateObjectRuntime(info);
}

OrviObjectRuntime* OrviObjectRuntimeManager::CreateObjectRuntime(String* className) {
    ORVI_BODY_OR(nullptr, kFail);
    if (!className || className->GetLength() <= 0) {
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG,
                            "E_INVALID_ARG : parameter 'className' is null");
    }
    if (!m_impl->pluginManager)
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_STATE, "E_INVALID_STATE : closed");
    const std::string wanted = Utf8Of(className);
    const int count = m_impl->descriptors.GetCount();
    for (int i = 0; i < count; ++i) {
        auto* descriptor = static_cast<OrviPluginInfo*>(m_impl->descriptors.Get(i));
        if (descriptor && FullClassName(*descriptor) == wanted) return m_impl->Create(descriptor);
    }
    return ORVI_FAIL_AS(nullptr, kFail, E_DATA_NOT_FOUND, "Can not find %s ObjectRuntime",
                        wanted.c_str());
}

OrviObjectRuntime* OrviObjectRuntimeManager::CreateObjectRuntime(String* className, String*) {
    return CreateObjectRuntime(className);
}

void OrviObjectRuntimeManager::Unload(OrviObjectRuntime* runtime) {
    if (!m_impl) return (void)ORVI_FAIL(kFail, E_INVALID_STATE);
    if (!runtime || !m_impl->Unload(*runtime))
        ORVI_FAIL(kFail, E_INVALID_STATE, "E_INVALID_STATE : ObjectRuntime is not loaded");
}

void OrviObjectRuntimeManager::Close() {
    if (!m_impl) return (void)ORVI_FAIL(kFail, E_INVALID_STATE);
    m_impl->ReleaseDescriptors();
    m_impl->pluginManagerPointer = nullptr;
    m_impl->pluginManager.reset();
}

void SetObjectRuntimeLoader(OrviObjectRuntimeManager& manager, ObjectRuntimeLoader* loader) {
    if (manager.m_impl) manager.m_impl->loader = loader;
}

}  // namespace Orvi
