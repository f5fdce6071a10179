#pragma once

// A worker thread's wake-up call to a thread with an event loop (the UI thread). Wake() may be
// called from any thread; the callback runs on the thread that made the ThreadWake, once for any
// number of wakes since it last ran. Nothing but a count crosses: the data waits in the caller's
// own queue, under its own lock. The count goes through an event counter (eventfd) that a
// notifier of the owning thread watches: its write and read order the two threads in a way
// ThreadSanitizer sees, where a posted Qt event is ordered only inside Qt.

#include <QObject>
#include <functional>
#include <memory>
#include <utility>

#include "orvi/UniqueFd.h"

class QSocketNotifier;

namespace ControlCore {

class ThreadWake : public QObject {
public:
    // Made and destroyed on the thread that runs onWake.
    explicit ThreadWake(std::function<void()> onWake, QObject* parent = nullptr);
    ~ThreadWake() override;
    ThreadWake(const ThreadWake&) = delete;
    ThreadWake& operator=(const ThreadWake&) = delete;

    // False when the system gave no event counter (logged): Wake() then does nothing, and the
    // owner has to take its results some other way (each caller polls at its end).
    bool isValid() const { return m_fd.get() >= 0; }
    // Any thread.
    void Wake();
    // Owner's thread: the callback from now on; empty takes the wakes and calls nothing.
    void SetCallback(std::function<void()> onWake) { m_onWake = std::move(onWake); }

private:
    void Drain();

    std::function<void()> m_onWake;
    Orvi::UniqueFd m_fd;
    // Goes before the counter it watches.
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace ControlCore
