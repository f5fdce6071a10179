#include "Canvas/PenManager/PenManagerST.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "Util/EngineLog.h"
#include "Util/OrviEngineUtil.h"
#include "orvi/List.h"
#include "orvi/OrviPluginInfo.h"
#include "orvi/Pen.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] PenManagerST: ", 0};

// One listed pen plug-in: its full class name and its descriptor.
struct ListedPen {
    std::unique_ptr<String> fullName;
    std::unique_ptr<PluginInfo> info;
};

using PenList = std::vector<ListedPen>;

// Reads every plug-in of the type into a new list; false when the list cannot be had or a name
// cannot be made (nothing of it is kept then).
bool ReadList(PluginManager& manager, String* type, PenList& out) {
    List list;
    if (!list.Construct()) return false;
    if (!manager.GetPluginList(&list, type)) return false;
    const int n = list.GetCount();
    // Every descriptor of the list is owned from here on, kept or not.
    std::vector<std::unique_ptr<PluginInfo>> infos;
    bool ok = true;
    try {
        infos.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) infos.emplace_back(static_cast<PluginInfo*>(list.Get(i)));
    } catch (const std::bad_alloc&) {
        for (int i = static_cast<int>(infos.size()); i < n; ++i)
            delete static_cast<PluginInfo*>(list.Get(i));
        return false;
    }
    list.RemoveAll();
    PenList pens;
    try {
        pens.reserve(infos.size());
        for (auto& info : infos) {
            auto name = std::make_unique<String>();
            ok = name->Construct(info->GetPackageName()) && name->Append(".") &&
                 name->Append(info->GetClassName());
            if (!ok) break;
            ENGINE_LOG("PenManagerST add %s %p pen", Utf8Of(name.get()).c_str(),
                       static_cast<void*>(info.get()));
            pens.push_back(ListedPen{std::move(name), std::move(info)});
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) return false;
    out = std::move(pens);
    return true;
}

}  // namespace

struct PenManagerSTBody {
    String type;
    PluginManager pluginManager;
    PenList pens;
    void* context = nullptr;
    int listReads = 0;
};

PenManagerST::PenManagerST() = default;

PenManagerST::~PenManagerST() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_impl.reset();
}

PenManagerST* PenManagerST::getInstance() {
    // Made once, whichever thread asks first; destroyed at exit after every object that was
    // fully built after it (every PenManager asks for it while it is built).
    static PenManagerST instance;
    return &instance;
}

bool PenManagerST::SetContext(void* context) {
    PenManagerSTBody* made = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_impl) return true;
        std::unique_ptr<PenManagerSTBody> body(new (std::nothrow) PenManagerSTBody());
        if (!body) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "Engine Failed to create m");
        if (!body->pluginManager.Construct(context)) return false;
        if (!body->type.Construct(kPenType)) return false;
        if (!ReadList(body->pluginManager, &body->type, body->pens)) return false;
        body->context = context;
        body->listReads = 1;
        m_impl = std::move(body);
        made = m_impl.get();
    }
    // Registered outside the lock: install notices come in under the framework's listener lock
    // and then take this one, so this one is never held while taking the framework's.
    made->pluginManager.SetEventListener(this);
    return true;
}

PenLoadRecord* PenManagerST::getPen(String* loadArgument, String* fullClassName) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_impl) {
        ENGINE_LOG("ERROR: PenManagerST didn't set context");
        return nullptr;
    }
    if (!loadArgument || !fullClassName) return nullptr;
    ENGINE_LOG("PenManagerST style = %s", Utf8Of(fullClassName).c_str());
    const ListedPen* found = nullptr;
    for (const ListedPen& listed : m_impl->pens) {
        if (listed.fullName->CompareTo(fullClassName) == 0) {
            found = &listed;
            break;
        }
    }
    if (!found) return nullptr;
    ENGINE_LOG("PenManagerST packagename = %s", Utf8Of(found->info->GetPackageName()).c_str());
    ENGINE_LOG("PenManagerST classname = %s", Utf8Of(found->info->GetClassName()).c_str());
    IPlugin* plugin = m_impl->pluginManager.LoadPlugin(found->info.get(), loadArgument);
    ENGINE_LOG("PenManager pluginObj = %p", static_cast<void*>(plugin));
    if (!plugin) {
        ENGINE_LOG("PenManagerST Failed to load Plugin, pluginObj = %p",
                   static_cast<void*>(plugin));
        return nullptr;
    }
    auto* record = new (std::nothrow) PenLoadRecord{
        plugin, reinterpret_cast<Pen*>(m_impl->pluginManager.GetNativeHandle(plugin))};
    if (!record) {
        m_impl->pluginManager.UnloadPlugin(plugin);
        return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    }
    return record;
}

void PenManagerST::removePen(PenLoadRecord* record) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_impl) {
        ENGINE_LOG("ERROR: PenManagerST didn't set context");
        return;
    }
    if (!record) return;
    m_impl->pluginManager.UnloadPlugin(record->plugin);
    delete record;
}

void PenManagerST::Reload(const String* type) {
    if (!type) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_impl || m_impl->type.CompareTo(type) != 0) return;
    // The new list is read whole before the old one goes: a failed read keeps the old list.
    PenList fresh;
    if (!ReadList(m_impl->pluginManager, &m_impl->type, fresh)) return;
    m_impl->pens = std::move(fresh);
    m_impl->listReads += 1;
}

void PenManagerST::onInstalled(const String* type, const String*) {
    Reload(type);
}

void PenManagerST::onUninstalled(const String* type, const String*) {
    Reload(type);
}

int PenManagerST::GetPenCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_impl ? static_cast<int>(m_impl->pens.size()) : 0;
}

int PenManagerST::GetListReads() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_impl ? m_impl->listReads : 0;
}

void* PenManagerST::GetContext() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_impl ? m_impl->context : nullptr;
}

}  // namespace Orvi

Orvi::PenManagerST* native_PenManagerST_getInstance() {
    return Orvi::PenManagerST::getInstance();
}

bool native_PenManagerST_setContext(Orvi::PenManagerST* manager, void* context) {
    return manager && manager->SetContext(context);
}

Orvi::PenLoadRecord* native_PenManagerST_getPen(Orvi::PenManagerST* manager,
                                                Orvi::String* loadArgument,
                                                Orvi::String* fullClassName) {
    return manager ? manager->getPen(loadArgument, fullClassName) : nullptr;
}

void native_PenManagerST_removePen(Orvi::PenManagerST* manager, Orvi::PenLoadRecord* record) {
    if (manager) manager->removePen(record);
}
