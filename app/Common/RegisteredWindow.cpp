#include "Common/RegisteredWindow.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <memory>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"

namespace {

// Subscriptions are made and delivered on the UI thread; the lock keeps a stray worker from
// corrupting the table, and delivery runs outside it so that a receiver may subscribe.
QMutex g_registryMutex;

QHash<QObject*, std::shared_ptr<CRegisteredWindow>>& Registry() {
    static QHash<QObject*, std::shared_ptr<CRegisteredWindow>> registry;
    return registry;
}

std::vector<QPointer<QObject>> Subscribers(int message) {
    QMutexLocker lock(&g_registryMutex);
    std::vector<QPointer<QObject>> windows;
    for (const auto& record : Registry()) {
        if (!record->m_window.isNull() && record->m_messages.contains(message))
            windows.push_back(record->m_window);
    }
    return windows;
}

}  // namespace

void SubscribeWindowMessage(QObject* window, int message) {
    if (window == nullptr) return;
    QMutexLocker lock(&g_registryMutex);
    auto& registry = Registry();
    auto it = registry.find(window);
    if (it == registry.end() || it.value()->m_window.isNull()) {
        auto record = std::make_shared<CRegisteredWindow>(window);
        it = registry.insert(window, record);
        // The record goes with its window; a later window at the same address gets its own.
        QObject::connect(window, &QObject::destroyed, [window, weak = std::weak_ptr(record)] {
            QMutexLocker inner(&g_registryMutex);
            auto found = Registry().find(window);
            if (found != Registry().end() && found.value() == weak.lock()) Registry().erase(found);
        });
    }
    it.value()->m_messages.insert(message);
}

void PostToSubscribedWindows(int message, intptr_t wParam) {
    for (const QPointer<QObject>& window : Subscribers(message)) {
        PostKavelMessage(window.data(), message, wParam, 0);
    }
}

void SendToSubscribedWindows(int message, intptr_t wParam, intptr_t lParam,
                             const QVariant& payload) {
    for (const QPointer<QObject>& window : Subscribers(message)) {
        // A receiver may have deleted another one meanwhile.
        if (!window.isNull()) SendKavelMessage(window.data(), message, wParam, lParam, payload);
    }
}

void ClearSubscriptionRegistry() {
    QMutexLocker lock(&g_registryMutex);
    Registry().clear();
}

int SubscribedWindowCount() {
    QMutexLocker lock(&g_registryMutex);
    return static_cast<int>(Registry().size());
}
