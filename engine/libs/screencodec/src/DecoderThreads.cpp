// The library-use mark and the portable worker layer: each worker is one std::thread that sleeps
// until a job is handed to it, runs it, records the result and signals its end.
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "tovric/Codec.h"

namespace tovric {

namespace {

struct TovricThreadCtx {
    int index = 0;
    int thread_count = 0;  // of its instance: the calling thread and the workers
#ifdef __linux__
    cpu_set_t mask;         // the processors the worker was last allowed
    bool mask_set = false;  // by follow_handing_thread
#endif
    std::mutex lock;
    std::condition_variable wakeup;  // a job or the stop request arrived
    std::condition_variable done;    // the job ended
    TovricJobFn fn = nullptr;
    void* arg = nullptr;
    int result = 0;
    bool pending = false;  // a job was handed over and has not ended yet
    bool stop = false;
    std::thread thread;
};

void tovric_thread_main(TovricThreadCtx* ctx) {
    std::unique_lock<std::mutex> guard(ctx->lock);
    for (;;) {
        ctx->wakeup.wait(guard, [ctx] { return ctx->stop || (ctx->pending && ctx->fn); });
        if (ctx->stop && !ctx->fn) return;
        TovricJobFn fn = ctx->fn;
        void* arg = ctx->arg;
        ctx->fn = nullptr;
        guard.unlock();
        const int result = fn(arg);
        guard.lock();
        ctx->result = result;
        ctx->pending = false;
        ctx->done.notify_all();
    }
}

// A worker may run wherever the thread handing it a job may, but off that thread's processor.
// With every processor busy, the system often wakes a worker on the waker's own processor,
// where it takes that processor from the handing thread until its time slice ends: about 1 ms
// lost at each hand-over, measured beside twice as many busy threads as processors, against
// 50 microseconds with the worker kept off. Only while the handing thread may run on a processor
// for each thread of the instance, so that each worker still has one of its own.
void follow_handing_thread(TovricThreadCtx* ctx) {
#ifdef __linux__
    const int cpu = sched_getcpu();
    cpu_set_t want;
    CPU_ZERO(&want);
    if (cpu < 0 || sched_getaffinity(0, sizeof want, &want) != 0) return;
    if (CPU_ISSET(cpu, &want) && CPU_COUNT(&want) >= ctx->thread_count) CPU_CLR(cpu, &want);
    if (ctx->mask_set && CPU_EQUAL(&want, &ctx->mask)) return;
    if (pthread_setaffinity_np(ctx->thread.native_handle(), sizeof want, &want) == 0) {
        ctx->mask = want;
        ctx->mask_set = true;
    }
#else
    (void)ctx;
#endif
}

void* tovric_thread_create(TovricThreadOps* ops, int index) {
    auto* ctx = new (std::nothrow) TovricThreadCtx;
    if (!ctx) return nullptr;
    ctx->index = index;
    ctx->thread_count = ops ? ops->worker_count : 0;
    try {
        ctx->thread = std::thread(tovric_thread_main, ctx);
    } catch (...) {
        delete ctx;
        return nullptr;
    }
    return ctx;
}

int tovric_thread_run(void* handle, TovricJobFn fn, void* arg) {
    auto* ctx = static_cast<TovricThreadCtx*>(handle);
    if (!ctx || !fn) return -1;
    follow_handing_thread(ctx);
    std::lock_guard<std::mutex> guard(ctx->lock);
    ctx->result = 0;
    ctx->fn = fn;
    ctx->arg = arg;
    ctx->pending = true;
    ctx->wakeup.notify_all();
    return 0;
}

int tovric_thread_wait(void* handle, int* result) {
    auto* ctx = static_cast<TovricThreadCtx*>(handle);
    if (!ctx) return -1;
    std::unique_lock<std::mutex> guard(ctx->lock);
    ctx->done.wait(guard, [ctx] { return !ctx->pending; });
    if (result) *result = ctx->result;
    return 0;
}

int tovric_thread_revoke(void* handle) {
    auto* ctx = static_cast<TovricThreadCtx*>(handle);
    if (!ctx) return 0;
    std::lock_guard<std::mutex> guard(ctx->lock);
    if (!ctx->pending || !ctx->fn) return 0;  // begun (the worker took it) or ended
    ctx->fn = nullptr;
    ctx->arg = nullptr;
    ctx->pending = false;
    return 1;
}

void tovric_thread_destroy(void* handle) {
    auto* ctx = static_cast<TovricThreadCtx*>(handle);
    if (!ctx) return;
    {
        std::lock_guard<std::mutex> guard(ctx->lock);
        ctx->stop = true;
        ctx->wakeup.notify_all();
    }
    if (ctx->thread.joinable()) ctx->thread.join();
    delete ctx;
}

std::atomic<bool> g_in_use{false};

}  // namespace

int tovric_init() {
    g_in_use.store(true);
    return 0;
}

void tovric_deinit() {
    g_in_use.store(false);
}

bool tovric_in_use() {
    return g_in_use.load();
}

int tovric_thread_ops_init(TovricThreadOps* ops, int worker_count) {
    if (!ops) return -1;
    ops->create = tovric_thread_create;
    ops->run = tovric_thread_run;
    ops->wait = tovric_thread_wait;
    ops->destroy = tovric_thread_destroy;
    ops->worker_count = worker_count;
    ops->revoke = tovric_thread_revoke;
    return 0;
}

void tovric_thread_ops_clear(TovricThreadOps* ops) {
    if (ops) std::memset(ops, 0, sizeof(*ops));
}

}  // namespace tovric
