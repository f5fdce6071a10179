/*
 * Carries the program's messages as Qt events. A send runs the receiver's handler before it
 * returns and hands back event.result; a post only queues the event and reports whether there was
 * a receiver. Both wrap their arguments in the same event class, which receivers recognise by
 * EventType.
 */
#include "Common/KavelMessage.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

QEvent::Type CKavelMessageEvent::EventType() {
    // The static local registers the type once, on first use, even when several threads call
    // together.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

CKavelMessageEvent::CKavelMessageEvent(int message_, intptr_t wParam_, intptr_t lParam_,
                                       QVariant payload_)
    : QEvent(EventType()),
      message(message_),
      wParam(wParam_),
      lParam(lParam_),
      payload(std::move(payload_)) {}

intptr_t SendKavelMessage(QObject* receiver, int message, intptr_t wParam, intptr_t lParam,
                          const QVariant& payload, intptr_t fallback) {
    if (receiver == nullptr) {
        return fallback;
    }
    if (receiver->thread() == QThread::currentThread()) {
        CKavelMessageEvent event(message, wParam, lParam, payload);
        QCoreApplication::sendEvent(receiver, &event);
        // A receiver that leaves result alone yields 0, not fallback.
        return event.result;
    }
    // From another thread: the receiver's thread delivers the event and the sender waits. A
    // receiver deleted before the call runs answers the fallback.
    QPointer<QObject> guard(receiver);
    intptr_t result = fallback;
    // The lambda may capture locals by reference because the sender stays blocked until it has
    // run.
    QMetaObject::invokeMethod(
        receiver,
        [&]() {
            if (guard.isNull()) {
                return;
            }
            CKavelMessageEvent event(message, wParam, lParam, payload);
            QCoreApplication::sendEvent(guard.data(), &event);
            result = event.result;
        },
        Qt::BlockingQueuedConnection);
    return result;
}

bool PostKavelMessage(QObject* receiver, int message, intptr_t wParam, intptr_t lParam,
                      const QVariant& payload) {
    if (receiver == nullptr) {
        return false;
    }
    // The event queue takes ownership, so the event must be on the heap.
    QCoreApplication::postEvent(receiver, new CKavelMessageEvent(message, wParam, lParam, payload));
    return true;
}
