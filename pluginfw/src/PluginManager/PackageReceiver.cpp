#include <algorithm>
#include <new>

#include "Descriptor/FrameworkLog.h"
#include "PluginManager/SharedReceiver.h"
#include "orvi/OrviPluginManager.h"
#include "orvi/PluginManager.h"
#include "orvi/String.h"

namespace Orvi {

// The body of a PluginListener: hands notices to the library's own install entry points.
struct PluginListenerImpl {
    void onEventInstalled(String* first, String* second) { native_Installed(first, second); }
    void onEventUninstalled(String* first, String* second) { native_Uninstalled(first, second); }
};

const char* const PackageReceiver::ACTION_PACKAGE_ADDED = "ACTION_PACKAGE_ADDED";
const char* const PackageReceiver::ACTION_PACKAGE_REMOVED = "ACTION_PACKAGE_REMOVED";

PackageReceiver::PackageReceiver() = default;
PackageReceiver::PackageReceiver(const PackageReceiver& other) {
    std::lock_guard<std::recursive_mutex> lock(SharedReceiver::Mutex());
    m_listeners = other.m_listeners;
}
PackageReceiver& PackageReceiver::operator=(const PackageReceiver& other) {
    std::lock_guard<std::recursive_mutex> lock(SharedReceiver::Mutex());
    if (this != &other) m_listeners = other.m_listeners;
    return *this;
}
PackageReceiver::~PackageReceiver() = default;

void PackageReceiver::onReceive(std::string packageName, std::string action,
                                std::vector<std::string> extras) {
    const bool added = action == ACTION_PACKAGE_ADDED;
    if (!added && action != ACTION_PACKAGE_REMOVED) return;
    if (extras.empty()) return;
    String className;
    String package;
    if (!className.Construct(extras.back().c_str()) || !package.Construct(packageName.c_str()))
        return;
    std::lock_guard<std::recursive_mutex> lock(SharedReceiver::Mutex());
    // A listener may register another while it is told; those hear the next notice.
    const size_t count = m_listeners.size();
    for (size_t i = 0; i < count && i < m_listeners.size(); ++i) {
        if (added)
            m_listeners[i]->onInstalled(&className, &package);
        else
            m_listeners[i]->onUninstalled(&className, &package);
    }
}

void PackageReceiver::setNotifyListener(OrviPluginManager::PluginListener* listener) {
    if (!listener) return;
    std::lock_guard<std::recursive_mutex> lock(SharedReceiver::Mutex());
    try {
        m_listeners.push_back(listener);
    } catch (const std::bad_alloc&) {
        ORVI_FAIL(kFrameworkFail, E_OUT_OF_MEMORY);
    }
}

void PackageReceiver::removeNotifyListener(OrviPluginManager::PluginListener* listener) {
    std::lock_guard<std::recursive_mutex> lock(SharedReceiver::Mutex());
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener),
                      m_listeners.end());
}

OrviPluginManager::PluginListener::PluginListener() = default;

OrviPluginManager::PluginListener::~PluginListener() {
    // The shared receiver must not call a listener that is gone.
    std::lock_guard<std::recursive_mutex> lock(SharedReceiver::Mutex());
    if (mPackageReceiver) mPackageReceiver->removeNotifyListener(this);
}

bool OrviPluginManager::PluginListener::Construct() {
    if (m_impl) return ORVI_FAIL(kFrameworkFail, E_INVALID_STATE);
    m_impl.reset(new (std::nothrow) PluginListenerImpl());
    if (!m_impl) return ORVI_FAIL(kFrameworkFail, E_OUT_OF_MEMORY);
    return true;
}

void OrviPluginManager::PluginListener::onInstalled(String* first, String* second) {
    if (m_impl) m_impl->onEventInstalled(first, second);
}

void OrviPluginManager::PluginListener::onUninstalled(String* first, String* second) {
    if (m_impl) m_impl->onEventUninstalled(first, second);
}

}  // namespace Orvi
