#pragma once

// Window-message subscriptions: a window registers the ids of the program's messages it wants
// to hear, and a sender that does not know who cares posts or sends the message to every window
// subscribed to its id, once each. A window's record goes with the window, so a window made
// later at the same address starts with no subscriptions.
//
// The ignore listener through which the core announces the files it is about to write, so that
// the folder watcher ignores their change notifications.

#include <QPointer>
#include <QSet>
#include <QVariant>
#include <cstdint>

#include "Common/WatcherIgnoreListener.h"
#include "ControlCore/ControlCoreListeners.h"

class QObject;

// The subscription record of one window.
class CRegisteredWindow {
public:
    explicit CRegisteredWindow(QObject* window) : m_window(window) {}

    // Null once the window is gone.
    QPointer<QObject> m_window;
    QSet<int> m_messages;
};

// Adds the id to the window's subscriptions (an id twice counts once); a null window subscribes
// nothing.
void SubscribeWindowMessage(QObject* window, int message);
// Posts the message with lParam 0 to every window subscribed to the id.
void PostToSubscribedWindows(int message, intptr_t wParam);
// Sends the message to every window subscribed to the id, one after the other; a payload rides
// along for receivers that read values rather than the sender's addresses.
void SendToSubscribedWindows(int message, intptr_t wParam, intptr_t lParam,
                             const QVariant& payload = {});
// Forgets every subscription (at the program's exit).
void ClearSubscriptionRegistry();
// The number of windows with a record.
int SubscribedWindowCount();
