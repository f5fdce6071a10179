#include "orvi/OrviPluginManager.h"

#include <algorithm>
#include <new>

#include "Descriptor/Descriptor.h"
#include "Descriptor/FrameworkLog.h"
#include "PenWrapper/PenWrapper.h"
#include "PluginManager/PluginNotices.h"
#include "PluginManager/SharedReceiver.h"
#include "orvi/IPlugin.h"
#include "orvi/List.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

// The receiver's reference count; guarded by SharedReceiver::Mutex().
int g_receiverCount = 0;

constexpr const char* kGetPluginList = "Orvi::OrviPluginManager::GetPluginList";
constexpr const char* kReleasePluginList = "Orvi::OrviPluginManager::ReleasePluginList";

}  // namespace

PackageReceiver* OrviPluginManager::mPackageReceiver = nullptr;

std::recursive_mutex& SharedReceiver::Mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// ---- OrviPluginObject ----------------------------------------------------------------------

OrviPluginObject::OrviPluginObject()
    : type(Descriptor::NewString("")),
      binaryType(0),
      packageName(Descriptor::NewString("")),
      className(Descriptor::NewString("")),
      plugin(nullptr),
      nativeHandle(0) {}

OrviPluginObject::OrviPluginObject(const OrviPluginObject& other)
    : type(Descriptor::CopyString(other.type)),
      binaryType(other.binaryType),
      packageName(Descriptor::CopyString(other.packageName)),
      className(Descriptor::CopyString(other.className)),
      plugin(other.plugin),
      nativeHandle(other.nativeHandle) {}

OrviPluginObject::~OrviPluginObject() {
    delete type;
    delete packageName;
    delete className;
}

OrviPluginObject& OrviPluginObject::operator=(const OrviPluginObject& other) {
    if (this == &other) return *this;
    String* copies[] = {Descriptor::CopyString(other.type),
                        Descriptor::CopyString(other.packageName),
                        Descriptor::CopyString(other.className)};
    delete type;
    delete packageName;
    delete className;
    type = copies[0];
    packageName = copies[1];
    className = copies[2];
    binaryType = other.binaryType;
    plugin = other.plugin;
    nativeHandle = other.nativeHandle;
    return *this;
}

// ---- OrviPluginManager ---------------------------------------------------------------------

struct OrviPluginManagerBody {
    bool hasGlue = false;
    bool holdsReceiver = false;
    std::vector<std::string> lines;
    // Loaded plug-ins in load order; each record's plugin is the wrapper below it.
    std::vector<std::unique_ptr<OrviPluginObject>> loaded;

    // Calls fn(info) for each descriptor line, parsed, in order, until it answers false.
    template <class Fn>
    void EachDescriptor(Fn fn) const {
        for (const std::string& line : lines) {
            OrviPluginInfo info;
            if (!Descriptor::Parse(line, info)) continue;
            if (!fn(info)) return;
        }
    }

    // Notifies the plug-in of its unloading, ends its object and releases its library: the
    // object goes before its library does.
    static void Unload(OrviPluginObject& entry) {
        PenWrapper* wrapper = LiveWrapper(entry.plugin);
        if (entry.nativeHandle) {
            PluginOnUnload(entry.nativeHandle);
            if (wrapper) wrapper->ForgetPen();
        } else if (entry.plugin) {
            entry.plugin->onUnload();
        }
        delete entry.plugin;
        entry.plugin = nullptr;
    }
};

OrviPluginManager::OrviPluginManager() = default;

OrviPluginManager::~OrviPluginManager() {
    if (!m_impl) return;
    for (auto& entry : m_impl->loaded)
        if (entry->plugin) OrviPluginManagerBody::Unload(*entry);
    m_impl->loaded.clear();
    m_impl->lines.clear();
    m_impl->hasGlue = false;
    if (m_impl->holdsReceiver) {
        std::lock_guard<std::recursive_mutex> lock(SharedReceiver::Mutex());
        if (g_receiverCount > 0 && --g_receiverCount == 0) {
            delete mPackageReceiver;
            mPackageReceiver = nullptr;
        }
    }
}

bool OrviPluginManager::Construct() {
    if (m_impl) return ORVI_FAIL(kFrameworkFail, E_INVALID_STATE);
    m_impl.reset(new (std::nothrow) OrviPluginManagerBody());
    if (!m_impl) return ORVI_FAIL(kFrameworkFail, E_OUT_OF_MEMORY);
    m_impl->hasGlue = true;
    {
        std::lock_guard<std::recursive_mutex> lock(SharedReceiver::Mutex());
        if (g_receiverCount > 0) {
            ++g_receiverCount;
        } else {
            if (!mPackageReceiver) mPackageReceiver = new (std::nothrow) PackageReceiver();
            if (!mPackageReceiver) {
                PLUGINFW_LOG("E_INVALID_STATE : Fail to create PackageReceiver");
                m_impl->hasGlue = false;
                return false;
            }
            g_receiverCount = 1;
        }
        m_impl->holdsReceiver = true;
    }
    try {
        Descriptor::ReadDescriptorLines(m_impl->lines);
    } catch (const std::bad_alloc&) {
        m_impl->lines.clear();
        m_impl->hasGlue = false;
        return ORVI_FAIL(kFrameworkFail, E_OUT_OF_MEMORY);
    }
    return true;
}

void OrviPluginManager::GetPluginList(std::vector<OrviPluginInfo>* out, const String* type) {
    if (!out) {
        ORVI_FAIL(kFrameworkFail, E_INVALID_STATE);
        return;
    }
    if (!m_impl || !type) return;
    const bool all = type->CompareTo(Descriptor::kAllTypes) == 0;
    try {
        m_impl->EachDescriptor([&](const OrviPluginInfo& info) {
            if (!all && !Descriptor::SameText(info.type, type)) return true;
            for (const OrviPluginInfo& held : *out)
                if (Descriptor::SameText(held.className, info.className)) return true;
            out->push_back(info);
            return true;
        });
    } catch (const std::bad_alloc&) {
        ORVI_FAIL(kFrameworkFail, E_OUT_OF_MEMORY);
        return;
    }
    PLUGINFW_LOG("%s is completed.", kGetPluginList);
}

void OrviPluginManager::GetPluginList(List* out, const String* type) {
    if (!out) {
        ORVI_FAIL(kFrameworkFail, E_INVALID_STATE);
        return;
    }
    if (!m_impl || !type) return;
    const bool all = type->CompareTo(Descriptor::kAllTypes) == 0;
    try {
        m_impl->EachDescriptor([&](const OrviPluginInfo& info) {
            if (!all && !Descriptor::SameText(info.type, type)) return true;
            const int count = out->GetCount();
            for (int i = 0; i < count; ++i) {
                auto* held = static_cast<const OrviPluginInfo*>(out->Get(i));
                if (held && Descriptor::SameText(held->className, info.className)) return true;
            }
            auto* copy = new OrviPluginInfo(info);
            if (!out->Add(copy)) delete copy;
            return true;
        });
    } catch (const std::bad_alloc&) {
        ORVI_FAIL(kFrameworkFail, E_OUT_OF_MEMORY);
        return;
    }
    PLUGINFW_LOG("%s is completed.", kGetPluginList);
}

void OrviPluginManager::ReleasePluginList(std::vector<OrviPluginInfo>* list) {
    if (!list) return;
    list->clear();
    PLUGINFW_LOG("%s is completed. size = %d", kReleasePluginList, static_cast<int>(list->size()));
}

void OrviPluginManager::ReleasePluginList(List* list) {
    if (!list) {
        PLUGINFW_LOG("E_INVALID_ARG : parameter 'info' is null");
        return;
    }
    const int count = list->GetCount();
    for (int i = 0; i < count; ++i) {
        auto* info = static_cast<OrviPluginInfo*>(list->Get(i));
        if (!info) PLUGINFW_LOG("%s %d is Fail.", kReleasePluginList, i);
        delete info;
    }
    list->RemoveAll();
    PLUGINFW_LOG("%s is completed. size = %d", kReleasePluginList, list->GetCount());
}

void OrviPluginManager::GetPluginInfo(OrviPluginInfo* info, const String* className) {
    if (!m_impl || !info || !className) return;
    try {
        m_impl->EachDescriptor([&](const OrviPluginInfo& found) {
            if (!Descriptor::SameText(found.className, className)) return true;
            *info = found;
            PLUGINFW_LOG("getPluginInfo() is completed");
            return false;
        });
    } catch (const std::bad_alloc&) {
        ORVI_FAIL(kFrameworkFail, E_OUT_OF_MEMORY);
    }
}

void* OrviPluginManager::LoadPlugin(OrviPluginInfo* info) {
    PLUGINFW_LOG("%s", "Orvi::OrviPluginManager::LoadPlugin");
    if (!m_impl || !m_impl->hasGlue) {
        PLUGINFW_LOG("E_INVALID_STATE : Unable to Use loadPlugin by NULL GluePluginManager");
        return nullptr;
    }
    if (!info || !info->className) return ORVI_FAIL_AS(nullptr, kFrameworkFail, E_INVALID_ARG);
    try {
        const std::string className = Descriptor::TextOf(info->className);
        bool listed = false;
        std::string field;
        for (const std::string& line : m_impl->lines) {
            if (Descriptor::ClassNameField(line, field) && field == className) {
                listed = true;
                break;
            }
        }
        if (!listed) return nullptr;

        // Every wrapper binds a native pen module, whose pen the manager starts and ends through
        // its native handle. Made for a descriptor of another binary type it would be recorded
        // without that handle: its pen never started and no user could draw with it.
        if (info->binaryType != 1 && HasWrapperClass(className))
            return ORVI_FAIL_AS(
                nullptr, kFrameworkFail, E_INVALID_ARG,
                "plug-in %s: binary type is not \"%s\", its pen module is not loaded",
                className.c_str(), Descriptor::kNativeBinaryType);

        std::unique_ptr<PenWrapper> wrapper(CreateWrapper(className));
        if (!wrapper) return nullptr;
        const intptr_t handle = wrapper->getNativeHandle();
        if (info->binaryType == 1 && handle == 0) {
            LastErrorKeeper keep;  // the wrapper's code says why
            wrapper.reset();
            return nullptr;
        }

        auto entry = std::make_unique<OrviPluginObject>();
        if (!entry->type || !entry->packageName || !entry->className ||
            !entry->type->Set(info->type) || !entry->packageName->Set(info->packageName) ||
            !entry->className->Set(info->className))
            return ORVI_FAIL_AS(nullptr, kFrameworkFail, E_OUT_OF_MEMORY);
        entry->binaryType = info->binaryType;
        entry->plugin = wrapper.get();
        entry->nativeHandle = info->binaryType == 1 ? handle : 0;
        m_impl->loaded.push_back(std::move(entry));
        PenWrapper* loaded = wrapper.release();

        if (m_impl->loaded.back()->nativeHandle)
            PluginOnLoad(m_impl->loaded.back()->nativeHandle, nullptr);
        else
            loaded->onLoad(nullptr);
        return loaded;
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(nullptr, kFrameworkFail, E_OUT_OF_MEMORY);
    }
}

void OrviPluginManager::UnloadPlugin(void* plugin) {
    PLUGINFW_LOG("%s", "Orvi::OrviPluginManager::UnloadPlugin");
    if (!m_impl || !m_impl->hasGlue) {
        PLUGINFW_LOG("E_INVALID_STATE : Unable to Use unloadPlugin by NULL JniPluginManager");
        return;
    }
    if (!plugin) {
        PLUGINFW_LOG("E_INVALID_ARG : parameter 'object' is NULL");
        return;
    }
    auto& loaded = m_impl->loaded;
    auto it = std::find_if(loaded.begin(), loaded.end(),
                           [&](const auto& entry) { return entry->plugin == plugin; });
    if (it == loaded.end()) {
        PLUGINFW_LOG("unloadPlugin() returns false");
        return;
    }
    OrviPluginManagerBody::Unload(**it);
    loaded.erase(it);
    PLUGINFW_LOG("unloadPlugin() is completed");
}

void OrviPluginManager::SetListener(PluginListener* listener) {
    PLUGINFW_LOG("%s", "Orvi::OrviPluginManager::SetListener");
    std::lock_guard<std::recursive_mutex> lock(SharedReceiver::Mutex());
    if (!mPackageReceiver) {
        PLUGINFW_LOG("E_INVALID_STATE : Unable to Use setPluginListener by null PackageReceiver");
        return;
    }
    if (!listener) {
        PLUGINFW_LOG("E_INVALID_ARG : parameter 'listener' is null");
        return;
    }
    mPackageReceiver->setNotifyListener(listener);
    PLUGINFW_LOG("%s is completed", "Orvi::OrviPluginManager::SetListener");
}

intptr_t OrviPluginManager::GetNativeHandle(void* plugin) {
    intptr_t handle = 0;
    if (m_impl && plugin) {
        for (const auto& entry : m_impl->loaded) {
            if (entry->plugin == plugin) {
                handle = entry->nativeHandle;
                break;
            }
        }
    }
    PLUGINFW_LOG("getNativeHandle() is completed. returns %lld", static_cast<long long>(handle));
    return handle;
}

// ---- DoubleClassLoaderProxyBuilder ---------------------------------------------------------

OrviPenInterface* DoubleClassLoaderProxyBuilder::build(const String& className) {
    try {
        return CreateWrapper(Descriptor::TextOf(&className));
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(nullptr, kFrameworkFail, E_OUT_OF_MEMORY);
    }
}

OrviPenInterface* DoubleClassLoaderProxyBuilder::build(void* object) {
    return LiveWrapper(object);
}

}  // namespace Orvi

// ---- The library's own load and unload notices ------------------------------------------------

namespace Orvi {

void PluginOnLoad(intptr_t handle, void* context) {
    PLUGINFW_PW_LOG("Native PluginManager call onLoad()");
    if (!handle) {
        PLUGINFW_PW_LOG("handle is NULL!");
        return;
    }
    auto* plugin = reinterpret_cast<IPlugin*>(handle);
    plugin->Construct();
    plugin->onLoad(context);
}

void PluginOnUnload(intptr_t handle) {
    PLUGINFW_PW_LOG("Native PluginManager call onUnload()");
    if (!handle) {
        PLUGINFW_PW_LOG("handle is NULL!");
        return;
    }
    auto* plugin = reinterpret_cast<IPlugin*>(handle);
    plugin->onUnload();
    delete plugin;
}

}  // namespace Orvi
