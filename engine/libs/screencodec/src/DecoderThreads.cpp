// The library-use mark and the portable worker layer. The workers of every instance are one set
// of threads kept for the process: an instance's worker is a slot for one job at a time, and a
// job handed to it waits in one queue that any thread of the set takes from. So the jobs of
// instances working at once (the pictures of a page's layers decoding side by side) share the
// threads: a thread whose instance ran out of work takes another instance's job that no thread
// has begun yet, rather than sleeping while that job waits for its own worker to wake.
#include "DecoderThreads.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "tovric/Codec.h"
#include "tovric/Decoder.h"

namespace tovric {

namespace {

struct PoolThread;

// A thread asleep that a job handed over may wake: one of the set, or a thread waiting for a
// job's end meanwhile (it then sleeps on that job's end).
struct Sleeper {
    std::condition_variable* wakeup = nullptr;
    bool woken = false;
    PoolThread* of_set = nullptr;  // a thread of the set: its processors follow the handing one
    Sleeper* prev = nullptr;       // in the set's list of sleepers
    Sleeper* next = nullptr;
    bool listed = false;
};

// One thread of the set.
struct PoolThread {
#ifdef __linux__
    cpu_set_t mask;         // the processors the thread was last allowed
    bool mask_set = false;  // by follow_handing_thread
#endif
    std::condition_variable wakeup;
    Sleeper sleeper;
    std::thread thread;
};

// The processors a job handed over may run on (see follow_handing_thread).
struct Placement {
#ifdef __linux__
    cpu_set_t want;
#endif
    bool known = false;
};

// One worker of an instance: its job and where the job is.
struct TovricThreadCtx {
    enum class State { kIdle, kQueued, kRunning };
    int thread_count = 0;  // of its instance: the calling thread and the workers
    // Whether a thread waiting for another job may run it meanwhile: the slices and bands of a
    // picture, which wait for nothing but their own threads. A job that may wait for anything
    // else (a whole decode that waits for its owner's decision) runs on a thread of the set only,
    // since a waiter may hold what that job waits for.
    bool helpable = true;
    TovricJobFn fn = nullptr;
    void* arg = nullptr;
    int result = 0;
    State state = State::kIdle;
    Placement placement;              // worked out by the thread that handed the job over
    std::condition_variable done;     // the job ended
    TovricThreadCtx* prev = nullptr;  // in the queue, while queued
    TovricThreadCtx* next = nullptr;
};

// A list linked through its items' prev and next (the queue, the sleepers), so that a hand-out
// or a sleep allocates nothing and an item leaves it at once from anywhere.
template <class T>
struct Chain {
    T* first = nullptr;
    T* last = nullptr;

    bool empty() const { return first == nullptr; }
    void push_back(T* item) {
        item->prev = last;
        item->next = nullptr;
        if (last)
            last->next = item;
        else
            first = item;
        last = item;
    }
    void erase(T* item) {
        if (item->prev)
            item->prev->next = item->next;
        else
            first = item->next;
        if (item->next)
            item->next->prev = item->prev;
        else
            last = item->prev;
        item->prev = item->next = nullptr;
    }
};

// The threads and the queue of jobs handed over and not begun, oldest first. The set lives for
// the process (never freed): instances kept in other statics may end after any static of ours.
// Nothing in it allocates: a hand-out, a wait and the set's making never fail for memory.
struct WorkerSet {
    std::mutex lock;
    Chain<TovricThreadCtx> queue;
    Chain<Sleeper> idle;  // asleep, the last to fall asleep last
    size_t threads = 0;   // of the set, each kept for the process
    size_t limit = 0;
};

void list_sleeper(WorkerSet* set, Sleeper* s) {
    s->woken = false;
    s->listed = true;
    set->idle.push_back(s);
}

void unlist_sleeper(WorkerSet* set, Sleeper* s) {
    if (!s->listed) return;
    set->idle.erase(s);
    s->listed = false;
}

WorkerSet* g_set = nullptr;

// A process forked from one using the set has none of its threads: the child starts with an
// empty set and makes no threads (a child of a threaded process is about to exec or end, and
// ThreadSanitizer ends one that makes threads), so its instances work alone. The jobs queued
// at the fork are those of the parent's other threads, which the child has not either; they
// are dropped as if taken back.
void before_fork() {
    g_set->lock.lock();
}

void after_fork_in_parent() {
    g_set->lock.unlock();
}

void after_fork_in_child() {
    WorkerSet* set = g_set;
    while (!set->queue.empty()) {
        TovricThreadCtx* ctx = set->queue.first;
        set->queue.erase(ctx);
        ctx->fn = nullptr;
        ctx->arg = nullptr;
        ctx->state = TovricThreadCtx::State::kIdle;
    }
    set->idle = Chain<Sleeper>{};
    set->threads = 0;
    set->limit = 0;
    set->lock.unlock();
}

WorkerSet& worker_set() {
    alignas(WorkerSet) static unsigned char storage[sizeof(WorkerSet)];
    static WorkerSet* set = [] {
        auto* s = new (storage) WorkerSet;
        // A thread for each processor but the calling thread's, and at least the workers of
        // one instance, so that one instance's jobs all run at once as with threads of its own.
        const unsigned cpus = std::thread::hardware_concurrency();
        s->limit = std::max<size_t>(cpus > 1 ? cpus - 1 : 1, TOVRIC_MAX_WORKERS - 1);
        g_set = s;
        pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child);
        return s;
    }();
    return *set;
}

void place(PoolThread* t, const Placement& p);

// Runs a job taken out of the queue on the calling thread (the guard, over the set's lock, is
// released meanwhile); a thread of the set (self) first goes where the job was meant to run.
void run_job(TovricThreadCtx* ctx, std::unique_lock<std::mutex>& guard, PoolThread* self) {
    ctx->state = TovricThreadCtx::State::kRunning;
    const TovricJobFn fn = ctx->fn;
    void* arg = ctx->arg;
    const Placement placement = ctx->placement;
    guard.unlock();
    if (self) place(self, placement);
    const int result = fn(arg);
    guard.lock();
    ctx->result = result;
    ctx->fn = nullptr;
    ctx->arg = nullptr;
    ctx->state = TovricThreadCtx::State::kIdle;
    ctx->done.notify_all();
}

void pool_thread_main(WorkerSet* set, PoolThread* self) {
    std::unique_lock<std::mutex> guard(set->lock);
    for (;;) {
        while (!set->queue.empty()) {
            TovricThreadCtx* ctx = set->queue.first;
            set->queue.erase(ctx);
            run_job(ctx, guard, self);
        }
        Sleeper& sleeper = self->sleeper;
        list_sleeper(set, &sleeper);
        self->wakeup.wait(guard, [&sleeper] { return sleeper.woken; });
    }
}

// A worker may run wherever the thread handing it a job may, but off that thread's processor.
// With every processor busy, the system often wakes a worker on the waker's own processor,
// where it takes that processor from the handing thread until its time slice ends: about 1 ms
// lost at each hand-over, measured beside twice as many busy threads as processors, against
// 50 microseconds with the worker kept off. Only while the handing thread may run on a processor
// for each thread of the instance, so that each worker still has one of its own. Worked out by
// the handing thread; the thread woken for the job is moved before it wakes, and any other thread
// of the set that takes the job moves itself before running it.
Placement follow_handing_thread(int thread_count) {
    Placement p;
#ifdef __linux__
    const int cpu = sched_getcpu();
    CPU_ZERO(&p.want);
    if (cpu < 0 || sched_getaffinity(0, sizeof p.want, &p.want) != 0) return p;
    if (CPU_ISSET(cpu, &p.want) && CPU_COUNT(&p.want) >= thread_count) CPU_CLR(cpu, &p.want);
    p.known = true;
#else
    (void)thread_count;
#endif
    return p;
}

// Moves a thread of the set where a job is meant to run (nothing when it is there already).
// Only the thread itself while it runs a job, or a thread handing a job to it asleep (under the
// set's lock), moves it.
void place(PoolThread* t, const Placement& p) {
#ifdef __linux__
    if (!p.known || (t->mask_set && CPU_EQUAL(&p.want, &t->mask))) return;
    if (pthread_setaffinity_np(t->thread.native_handle(), sizeof p.want, &p.want) == 0) {
        t->mask = p.want;
        t->mask_set = true;
    }
#else
    (void)t;
    (void)p;
#endif
}

// Wakes a thread asleep for the job just queued, or adds one while the set has room; with
// every thread busy the job waits for the first to end its own. A thread of the set is woken
// before a waiter, and for a job no waiter may run, only a thread of the set. Called under the
// set's lock.
void wake_for_job(WorkerSet* set, const TovricThreadCtx* job) {
    Sleeper* chosen = nullptr;
    for (Sleeper* s = set->idle.last; s; s = s->prev) {
        if (s->of_set) {
            chosen = s;
            break;
        }
        if (job->helpable && !chosen) chosen = s;
    }
    if (chosen) {
        unlist_sleeper(set, chosen);
        if (chosen->of_set) place(chosen->of_set, job->placement);
        chosen->woken = true;
        chosen->wakeup->notify_all();
        return;
    }
    if (set->threads >= set->limit) return;
    auto* fresh = new (std::nothrow) PoolThread;
    if (!fresh) return;
    fresh->sleeper.wakeup = &fresh->wakeup;
    fresh->sleeper.of_set = fresh;
    try {
        fresh->thread = std::thread(pool_thread_main, set, fresh);
    } catch (...) {
        delete fresh;
        return;
    }
    ++set->threads;
}

thread_local int64_t t_helped_ns = 0;  // see tovric_thread_helped_ns

void* tovric_thread_create(TovricThreadOps* ops, int) {
    auto* ctx = new (std::nothrow) TovricThreadCtx;
    if (!ctx) return nullptr;
    ctx->thread_count = ops ? ops->worker_count : 0;
    return ctx;
}

void* tovric_long_thread_create(TovricThreadOps* ops, int index) {
    auto* ctx = static_cast<TovricThreadCtx*>(tovric_thread_create(ops, index));
    if (ctx) ctx->helpable = false;
    return ctx;
}

// Takes a queued job out of the queue; false when it is not queued. Under the set's lock.
bool unqueue(WorkerSet* set, TovricThreadCtx* ctx) {
    if (ctx->state != TovricThreadCtx::State::kQueued) return false;
    set->queue.erase(ctx);
    ctx->fn = nullptr;
    ctx->arg = nullptr;
    ctx->state = TovricThreadCtx::State::kIdle;
    return true;
}

int tovric_thread_run(void* handle, TovricJobFn fn, void* arg) {
    auto* ctx = static_cast<TovricThreadCtx*>(handle);
    if (!ctx || !fn) return -1;
    const Placement placement = follow_handing_thread(ctx->thread_count);
    WorkerSet& set = worker_set();
    std::lock_guard<std::mutex> guard(set.lock);
    if (ctx->state != TovricThreadCtx::State::kIdle) return -1;  // its last job has not ended
    set.queue.push_back(ctx);
    ctx->result = 0;
    ctx->fn = fn;
    ctx->arg = arg;
    ctx->state = TovricThreadCtx::State::kQueued;
    ctx->placement = placement;
    wake_for_job(&set, ctx);
    return 0;
}

// Waits for the job's end, meanwhile running the slice jobs of other workers that no thread has
// begun (the waiting thread has its processor now, a thread woken for them may not get one
// soon): the job waited for is left to the thread woken for it. Only jobs that wait for nothing
// but begun jobs, which end, are run here: the waiting thread may hold a lock that another job
// waits for.
int tovric_thread_wait(void* handle, int* result) {
    auto* ctx = static_cast<TovricThreadCtx*>(handle);
    if (!ctx) return -1;
    WorkerSet& set = worker_set();
    std::unique_lock<std::mutex> guard(set.lock);
    Sleeper waiting;
    waiting.wakeup = &ctx->done;
    const auto ended = [ctx] { return ctx->state == TovricThreadCtx::State::kIdle; };
    bool owed = false;  // woken for a job not run yet
    while (!ended()) {
        TovricThreadCtx* other = set.queue.first;
        while (other && (other == ctx || !other->helpable)) other = other->next;
        if (other) {
            set.queue.erase(other);
            owed = false;
            const auto begin = std::chrono::steady_clock::now();
            run_job(other, guard, nullptr);
            t_helped_ns += std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now() - begin)
                               .count();
            continue;
        }
        // No thread of the set may ever take the job (none could be made): it runs here.
        if (set.threads == 0 && ctx->state == TovricThreadCtx::State::kQueued) {
            set.queue.erase(ctx);
            run_job(ctx, guard, nullptr);
            continue;
        }
        // Woken for a job it may not run (its own, or one a waiter never runs): the wake goes
        // to another thread, else that job could stay queued while the threads sleep.
        if (owed && !set.queue.empty()) wake_for_job(&set, set.queue.first);
        owed = false;
        list_sleeper(&set, &waiting);
        ctx->done.wait(guard, [&] { return ended() || waiting.woken; });
        owed = waiting.woken;
        // Woken by the job's end while still listed: no job may wake it any more.
        unlist_sleeper(&set, &waiting);
    }
    // Woken for a job it leaves now: another thread is woken for it.
    if (owed && !set.queue.empty()) wake_for_job(&set, set.queue.first);
    if (result) *result = ctx->result;
    return 0;
}

}  // namespace

int tovric_thread_wait_alone(void* handle, int* result) {
    auto* ctx = static_cast<TovricThreadCtx*>(handle);
    if (!ctx) return -1;
    WorkerSet& set = worker_set();
    std::unique_lock<std::mutex> guard(set.lock);
    ctx->done.wait(guard, [ctx] { return ctx->state == TovricThreadCtx::State::kIdle; });
    if (result) *result = ctx->result;
    return 0;
}

namespace {

int tovric_thread_revoke(void* handle) {
    auto* ctx = static_cast<TovricThreadCtx*>(handle);
    if (!ctx) return 0;
    WorkerSet& set = worker_set();
    std::lock_guard<std::mutex> guard(set.lock);
    return unqueue(&set, ctx) ? 1 : 0;  // else begun (a thread took it) or ended
}

void tovric_thread_destroy(void* handle) {
    auto* ctx = static_cast<TovricThreadCtx*>(handle);
    if (!ctx) return;
    {
        WorkerSet& set = worker_set();
        std::unique_lock<std::mutex> guard(set.lock);
        unqueue(&set, ctx);
        ctx->done.wait(guard, [ctx] { return ctx->state == TovricThreadCtx::State::kIdle; });
    }
    delete ctx;
}

std::atomic<bool> g_in_use{false};

}  // namespace

size_t tovric_worker_thread_limit() {
    return worker_set().limit;
}

int64_t tovric_thread_helped_ns() {
    return t_helped_ns;
}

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

int tovric_long_job_ops_init(TovricThreadOps* ops, int worker_count) {
    if (tovric_thread_ops_init(ops, worker_count) != 0) return -1;
    ops->create = tovric_long_thread_create;
    return 0;
}

void tovric_thread_ops_clear(TovricThreadOps* ops) {
    if (ops) std::memset(ops, 0, sizeof(*ops));
}

}  // namespace tovric
