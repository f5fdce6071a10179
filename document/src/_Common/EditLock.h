#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "orvi/HistoryUpdateInfo.h"

namespace Orvi {

// A page's lock over its layers, their objects and its history: the note's thread holds it while
// it changes them, another thread (the canvas's page worker) while it reads or commits them. It
// is recursive. History listener calls made while a thread holds it are kept and made once that
// thread has let it go, so that no listener runs under it: a listener may call into the canvas,
// whose own lock is taken before this one.
class EditLock {
public:
    enum class Event { kCommit, kUndoable, kRedoable };

    EditLock() = default;
    EditLock(const EditLock&) = delete;
    EditLock& operator=(const EditLock&) = delete;

    void Lock();
    // Lets go of one level; ignored when the calling thread does not hold the lock.
    void Unlock();
    // Tells the listener of the event now, or, while the calling thread holds the lock, once it
    // has let it go.
    void Notify(const HistoryListenerInfo& listener, Event event, bool value);

private:
    struct Pending {
        HistoryListenerInfo listener;
        Event event;
        bool value;
    };
    static void Deliver(const Pending& pending);
    bool HeldHere() const { return m_owner.load() == std::this_thread::get_id(); }

    std::recursive_mutex m_mutex;
    std::atomic<std::thread::id> m_owner{};
    int m_depth = 0;                 // levels held by m_owner
    std::vector<Pending> m_pending;  // listener calls due when m_owner lets go
};

// Holds an EditLock for a scope (a null lock holds nothing).
class EditHold {
public:
    explicit EditHold(EditLock* lock) : m_lock(lock) {
        if (m_lock) m_lock->Lock();
    }
    ~EditHold() {
        if (m_lock) m_lock->Unlock();
    }
    EditHold(const EditHold&) = delete;
    EditHold& operator=(const EditHold&) = delete;

private:
    EditLock* m_lock;
};

}  // namespace Orvi
