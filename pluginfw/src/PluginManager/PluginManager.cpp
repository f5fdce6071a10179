#include "orvi/PluginManager.h"

#include <mutex>
#include <new>

#include "Descriptor/FrameworkLog.h"
#include "orvi/IPlugin.h"
#include "orvi/List.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

// The process's registered listener. Calls to it are made under the lock, so a listener that
// goes away (its destructor clears the slot) is never called afterwards.
std::recursive_mutex g_listenerMutex;
PluginEventListener* g_listener = nullptr;

void g_pmOnInstalled(String* first, String* second) {
    PLUGINFW_PW_LOG("Orvi PluginManager g_pmOnInstalled ");
    std::lock_guard<std::recursive_mutex> lock(g_listenerMutex);
    if (g_listener) g_listener->onInstalled(first, second);
}

void g_pmOnUninstalled(String* first, String* second) {
    PLUGINFW_PW_LOG("Orvi PluginManager g_pmOnUninstalled ");
    std::lock_guard<std::recursive_mutex> lock(g_listenerMutex);
    if (g_listener) g_listener->onUninstalled(first, second);
}

}  // namespace

// ---- PluginEventListener -------------------------------------------------------------------

PluginEventListener::~PluginEventListener() {
    std::lock_guard<std::recursive_mutex> lock(g_listenerMutex);
    if (g_listener == this) g_listener = nullptr;
}

void PluginEventListener::onInstalled(const String*, const String*) {}
void PluginEventListener::onUninstalled(const String*, const String*) {}

// ---- PluginManager -------------------------------------------------------------------------

struct PluginManagerBody {
    PluginGlueListener* table = nullptr;
    void* manager = nullptr;
};

PluginManager::PluginManager() : m_impl(new (std::nothrow) PluginManagerBody()) {}

PluginManager::~PluginManager() {
    if (m_impl && m_impl->table) m_impl->table->deletePluginManager(m_impl->manager);
}

bool PluginManager::Construct(void* glueListener) {
    if (!m_impl || !glueListener) return false;
    // A second construction would drop the manager made by the first.
    if (m_impl->table) return ORVI_FAIL(kFrameworkFail, E_ALREADY_INIT);
    auto* table = static_cast<PluginManagerGlueListener*>(glueListener);
    m_impl->table = table;
    m_impl->manager = table->newPluginManager();
    return true;
}

bool PluginManager::GetPluginList(List* out, String* type) const {
    if (!m_impl || !m_impl->table || !out || !type) return false;
    PluginGlueListener* t = m_impl->table;
    void* sequence = t->newPluginInfoVector();
    if (!sequence) return false;
    t->getPluginList(m_impl->manager, sequence, *type);
    const int n = t->getPluginListSize(sequence);
    for (int i = 0; i < n; ++i) {
        void* record = t->getPluginListGet(sequence, i);
        if (!record) continue;
        auto* info = new (std::nothrow) PluginInfo();
        if (!info || !info->Construct()) {
            delete info;
            continue;
        }
        Win32GetPluginInfo(record, info);
        if (!out->Add(info)) delete info;
    }
    t->releasePluginList(m_impl->manager, sequence);
    t->deletePluginInfoVector(sequence);
    return true;
}

bool PluginManager::ReleasePluginList(const List* list) {
    if (!m_impl || !m_impl->table || !list) return false;
    const int n = list->GetCount();
    for (int i = 0; i < n; ++i) {
        PLUGINFW_PW_LOG("Native PluginMgr ReleasePluginList PluginInfo delete");
        delete static_cast<PluginInfo*>(list->Get(i));
    }
    PLUGINFW_PW_LOG("Native PluginMgr ReleasePluginList complete");
    return true;
}

bool PluginManager::GetPluginInfo(PluginInfo* out, String* className) const {
    if (!m_impl || !m_impl->table || !out || !className) return false;
    PluginGlueListener* t = m_impl->table;
    void* record = t->newPluginInfo();
    if (!record) return false;
    t->getPluginInfo(m_impl->manager, record, *className);
    Win32GetPluginInfo(record, out);
    t->deletePluginInfo(record);
    return true;
}

IPlugin* PluginManager::LoadPlugin(const PluginInfo* info, String*) {
    PLUGINFW_PW_LOG("Native PluginMgr LoadPlugin()");
    if (!m_impl || !m_impl->table || !info) return nullptr;
    PluginGlueListener* t = m_impl->table;
    void* record = t->newPluginInfo();
    if (!record) return nullptr;
    Win32SetPluginInfo(record, info);
    void* plugin = t->loadPlugin(m_impl->manager, record);
    t->deletePluginInfo(record);
    // An opaque token: callers only hand it back to GetNativeHandle and UnloadPlugin.
    return static_cast<IPlugin*>(plugin);
}

bool PluginManager::UnloadPlugin(IPlugin* plugin) {
    PLUGINFW_PW_LOG("Native PluginMgr UnloadPlugin()");
    if (!m_impl || !m_impl->table || !plugin) return false;
    m_impl->table->unloadPlugin(m_impl->manager, plugin);
    return true;
}

bool PluginManager::SetEventListener(PluginEventListener* listener) {
    PLUGINFW_PW_LOG("Native PluginMgr SetPluginEventListener()");
    if (!m_impl || !m_impl->table || !listener) return false;
    std::lock_guard<std::recursive_mutex> lock(g_listenerMutex);
    g_listener = listener;
    return true;
}

intptr_t PluginManager::GetNativeHandle(IPlugin* plugin) {
    if (!m_impl || !m_impl->table || !plugin) return 0;
    return m_impl->table->getNativeHandle(m_impl->manager, plugin);
}

bool PluginManager::Win32GetPluginInfo(void* record, PluginInfo* info) const {
    if (!m_impl || !m_impl->table || !record || !info) return false;
    PluginGlueListener* t = m_impl->table;
    // A record string missing after an allocation failure leaves the info's value as it was.
    auto set = [&](bool (PluginInfo::*setter)(const String*), String* value) {
        if (value) (info->*setter)(value);
    };
    set(&PluginInfo::SetPluginNameUri, t->getNameUri(record));
    set(&PluginInfo::SetPackageName, t->getPackageName(record));
    set(&PluginInfo::SetClassName, t->getClassName(record));
    set(&PluginInfo::SetInterfaceName, t->getInterfaceName(record));
    set(&PluginInfo::SetType, t->getType(record));
    set(&PluginInfo::SetIconImageUri, t->getIconImageUri(record));
    set(&PluginInfo::SetSelectedIconImageUri, t->getSelectedIconImageUri(record));
    set(&PluginInfo::SetSourceUrl, t->getSourceUrl(record));
    set(&PluginInfo::SetExtraInfo, t->getExtraInfo(record));
    info->SetBinaryType(t->getBinaryType(record) == 1 ? PluginInfo::BINARY_TYPE_NATIVE
                                                      : PluginInfo::BINARY_TYPE_OTHER);
    info->SetVersion(t->getVersion(record));
    info->SetInterfaceVersion(t->getInterfaceVersion(record));
    set(&PluginInfo::SetUuid, t->getUuid(record));
    return true;
}

bool PluginManager::Win32SetPluginInfo(void* record, const PluginInfo* info) const {
    if (!m_impl || !m_impl->table || !record || !info) return false;
    PluginGlueListener* t = m_impl->table;
    auto set = [&](void (PluginGlueListener::*setter)(void*, String&), const String* value) {
        if (value) (t->*setter)(record, const_cast<String&>(*value));
    };
    set(&PluginGlueListener::setNameUri, info->GetPluginNameUri());
    set(&PluginGlueListener::setPackageName, info->GetPackageName());
    set(&PluginGlueListener::setClassName, info->GetClassName());
    set(&PluginGlueListener::setInterfaceName, info->GetInterfaceName());
    set(&PluginGlueListener::setType, info->GetType());
    set(&PluginGlueListener::setIconImageUri, info->GetIconImageUri());
    set(&PluginGlueListener::setSelectedIconImageUri, info->GetSelectedIconImageUri());
    set(&PluginGlueListener::setSourceUrl, info->GetSourceUrl());
    set(&PluginGlueListener::setExtraInfo, info->GetExtraInfo());
    t->setBinaryType(record, info->GetBinaryType());
    t->SetVersion(record, info->GetVersion());
    t->SetInterfaceVersion(record, info->GetInterfaceVersion());
    set(&PluginGlueListener::setUuid, info->GetUuid());
    return true;
}

}  // namespace Orvi

// ---- Install callbacks ---------------------------------------------------------------------

void native_Installed(Orvi::String* first, Orvi::String* second) {
    PLUGINFW_PW_LOG("Native PluginManager native_onInstalled()");
    if (!first || !second) {
        PLUGINFW_PW_LOG("native_Installed failed!");
        return;
    }
    Orvi::g_pmOnInstalled(first, second);
}

void native_Uninstalled(Orvi::String* first, Orvi::String* second) {
    PLUGINFW_PW_LOG("Native PluginManager native_onUninstalled()");
    if (!first || !second) {
        PLUGINFW_PW_LOG("native_Uninstalled failed!");
        return;
    }
    Orvi::g_pmOnUninstalled(first, second);
}
