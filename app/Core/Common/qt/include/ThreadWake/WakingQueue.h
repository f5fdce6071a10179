#pragma once

// Results a worker thread hands, in order, to the thread that owns a ThreadWake: one wake per
// batch however many values arrive before the owner takes them. The worker checks `running`
// between steps; the owner clears it to stop the worker, then joins.

#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

#include "ThreadWake/ThreadWake.h"

namespace ControlCore {

template <typename T>
class WakingQueue {
public:
    // The wake must outlive the worker: its owner joins the worker before the wake goes.
    explicit WakingQueue(ThreadWake* wake) : m_wake(wake) {}
    WakingQueue(const WakingQueue&) = delete;
    WakingQueue& operator=(const WakingQueue&) = delete;

    std::atomic<bool> running{true};

    // Worker: one more value.
    void Push(T value) {
        bool post = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_values.push_back(std::move(value));
            post = !m_notified;
            m_notified = true;
        }
        if (post) m_wake->Wake();
    }
    // Worker: nothing more comes; `running` goes false with it.
    void Finish() {
        bool post = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
            post = !m_notified;
            m_notified = true;
        }
        running.store(false);
        if (post) m_wake->Wake();
    }
    // Owner: what arrived since the last call, in order; true once the worker finished.
    bool Take(std::deque<T>& out) {
        std::lock_guard<std::mutex> lock(m_mutex);
        out.swap(m_values);
        m_notified = false;
        return m_finished;
    }

private:
    ThreadWake* m_wake;
    std::mutex m_mutex;
    std::deque<T> m_values;
    bool m_finished = false;
    bool m_notified = false;
};

}  // namespace ControlCore
