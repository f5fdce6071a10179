#include "Util/WorkerJob.h"

#include <utility>

namespace Orvi {

namespace {

// The table the jobs' worker slots come from: the work may wait for anything (a layer decode
// waits for the binding's decision), so no thread waiting for a codec job runs it meanwhile. Its
// thread count (the calling thread and one beside it) only tells the codec's threads how many
// processors the hand-out wants.
const tovric::TovricThreadOps& JobOps() {
    static const tovric::TovricThreadOps ops = [] {
        tovric::TovricThreadOps o{};
        tovric::tovric_long_job_ops_init(&o, 2);
        return o;
    }();
    return ops;
}

}  // namespace

WorkerJob::~WorkerJob() {
    Wait();
}

int WorkerJob::Run(void* self) {
    auto* job = static_cast<WorkerJob*>(self);
    try {
        job->m_work();
    } catch (...) {
        // The work reports its own failures; nothing leaves a worker thread.
    }
    return 0;
}

bool WorkerJob::Start(std::function<void()> work) {
    if (m_handle) return false;
    tovric::TovricThreadOps ops = JobOps();
    if (!ops.create || !ops.run) return false;
    m_work = std::move(work);
    m_handle = ops.create(&ops, 1);
    if (!m_handle) return false;
    if (ops.run(m_handle, &WorkerJob::Run, this) != 0) {
        Release();
        return false;
    }
    return true;
}

bool WorkerJob::Revoke() {
    if (!m_handle) return false;
    const tovric::TovricThreadOps& ops = JobOps();
    if (!ops.revoke || ops.revoke(m_handle) != 1) return false;
    Release();
    return true;
}

void WorkerJob::Wait(bool help) {
    if (!m_handle) return;
    const tovric::TovricThreadOps& ops = JobOps();
    if (ops.revoke && ops.revoke(m_handle) == 1) {
        Release();
        Run(this);
        return;
    }
    int result = 0;
    if (help)
        ops.wait(m_handle, &result);
    else
        tovric::tovric_thread_wait_alone(m_handle, &result);
    Release();
}

void WorkerJob::Release() {
    JobOps().destroy(m_handle);
    m_handle = nullptr;
}

}  // namespace Orvi
