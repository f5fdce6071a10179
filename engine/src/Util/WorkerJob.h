#pragma once

// One piece of work run beside the calling thread on the screen codec's kept worker threads
// (the threads its decoders hand their slices to), so that starting it creates no thread and the
// work shares the threads with the decodes it starts: a page's layer pictures, read and decoded
// side by side, hand all their slices to the same threads.
//
// Whoever needs the result asks for it: Wait runs the work on the calling thread when no worker
// has begun it yet (a loaded machine may hold a woken worker back for milliseconds), and while a
// begun one runs, the waiting thread works queued slice jobs of the codec meanwhile. Revoke
// takes back work no worker has begun, which then never runs.

#include <functional>

#include "tovric/Codec.h"

namespace Orvi {

class WorkerJob {
public:
    WorkerJob() = default;
    WorkerJob(const WorkerJob&) = delete;
    WorkerJob& operator=(const WorkerJob&) = delete;
    // Waits for the work when it was started (it may use what the owner holds).
    ~WorkerJob();

    // Hands the work to the workers; false (nothing kept) when none can take it: the caller runs
    // it itself. One piece of work at a time.
    bool Start(std::function<void()> work);
    // Whether work was started and has not been waited for or taken back.
    bool Started() const { return m_handle != nullptr; }
    // Takes back work that no worker has begun: true when it will never run.
    bool Revoke();
    // The work's end: run here when no worker has begun it, waited for otherwise (with help,
    // working queued jobs of the codec meanwhile: for work that takes long; without, for work of
    // microseconds, which a slice taken up meanwhile would hold up for milliseconds).
    void Wait(bool help = true);

private:
    static int Run(void* self);
    void Release();

    std::function<void()> m_work;
    void* m_handle = nullptr;
};

}  // namespace Orvi
