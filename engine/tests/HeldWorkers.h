#pragma once

// The canvas tests' hold of the kept worker threads.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "DecoderThreads.h"
#include "Util/WorkerJob.h"

namespace engine_test {

// Every kept worker thread (the codec's, which the canvas hands its layer decodes to) held in a
// job until Open or the end: work handed to the workers meanwhile stays queued, so a thread that
// needs it must run it itself or take it back.
class HeldWorkers {
public:
    HeldWorkers() : m_gate(std::make_shared<Gate>()) {
        const size_t n = tovric::tovric_worker_thread_limit();
        int started = 0;
        for (size_t i = 0; i < n; ++i) {
            m_jobs.push_back(std::make_unique<Orvi::WorkerJob>());
            std::shared_ptr<Gate> gate = m_gate;
            if (m_jobs.back()->Start([gate] {
                    gate->begun.fetch_add(1);
                    while (!gate->open) std::this_thread::yield();
                }))
                ++started;
        }
        m_all = started == static_cast<int>(n);
        // Each held job has a thread of its own.
        while (m_gate->begun.load() < started) std::this_thread::yield();
    }
    ~HeldWorkers() {
        Open();
        m_jobs.clear();  // each waited for
    }
    HeldWorkers(const HeldWorkers&) = delete;
    HeldWorkers& operator=(const HeldWorkers&) = delete;

    bool AllHeld() const { return m_all; }
    void Open() { m_gate->open = true; }

private:
    struct Gate {
        std::atomic<int> begun{0};
        std::atomic<bool> open{false};
    };
    std::shared_ptr<Gate> m_gate;
    std::vector<std::unique_ptr<Orvi::WorkerJob>> m_jobs;
    bool m_all = false;
};

}  // namespace engine_test
