/*
 * Runs a callback on the thread that owns the object when another thread calls Wake. Wake adds one
 * to an eventfd counter, the owner's event loop reports it readable through the notifier, and
 * Drain clears it and calls back.
 */
#include "ThreadWake/ThreadWake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdint>

#include "orvi/Log.h"

namespace ControlCore {

ThreadWake::ThreadWake(std::function<void()> onWake, QObject* parent)
    : QObject(parent), m_onWake(std::move(onWake)), m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (m_fd.get() < 0) {
        ORVI_LOG(0, "[CORE] ", "ThreadWake() : no event counter");
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_fd.get(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { Drain(); });
}

ThreadWake::~ThreadWake() {
    m_notifier.reset();
}

void ThreadWake::Wake() {
    const uint64_t one = 1;
    if (m_fd.get() >= 0) Orvi::WriteAllBytes(m_fd.get(), &one, sizeof one);
}

void ThreadWake::Drain() {
    uint64_t count = 0;
    // One read takes the whole count and resets it, so ten wakes can end in one callback; the
    // non-blocking descriptor ends the loop.
    while (::read(m_fd.get(), &count, sizeof count) == static_cast<ssize_t>(sizeof count)) {
    }
    if (m_onWake) m_onWake();
}

}  // namespace ControlCore
