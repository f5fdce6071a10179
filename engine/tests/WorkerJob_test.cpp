// Work run on the codec's kept worker threads beside the codec's own jobs.

#include "Util/WorkerJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "HeldWorkers.h"
#include "tovric/Codec.h"

namespace {

// Ends the test program with a message when a test has not ended in time, so that a deadlock
// fails the run rather than hanging it.
class Watchdog {
public:
    Watchdog(const char* what, std::chrono::seconds limit) : m_state(std::make_shared<State>()) {
        m_thread = std::thread([state = m_state, what, limit] {
            std::unique_lock<std::mutex> guard(state->lock);
            if (!state->changed.wait_for(guard, limit, [&] { return state->done; })) {
                std::fprintf(stderr, "%s: not ended after %lld s, deadlocked\n", what,
                             static_cast<long long>(limit.count()));
                std::abort();
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> guard(m_state->lock);
            m_state->done = true;
        }
        m_state->changed.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;
    };
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

// Work that waits for its owner's decision, as a layer decode started early waits for the
// binding to take or refuse its picture.
struct Decision {
    std::mutex lock;
    std::condition_variable changed;
    bool decided = false;
    std::atomic<bool> begun{false};
    std::thread::id on;

    void Await() {
        on = std::this_thread::get_id();
        begun = true;
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [this] { return decided; });
    }
    void Decide() {
        {
            std::lock_guard<std::mutex> guard(lock);
            decided = true;
        }
        changed.notify_all();
    }
};

int SetFlag(void* arg) {
    static_cast<std::atomic<bool>*>(arg)->store(true);
    return 0;
}

}  // namespace

// A thread holding a lock (the page's store lock while a save encodes) waits for a codec job
// while work queued earlier waits for a decision that its owner makes only once it has that
// lock. The waiting thread must leave that work to the kept threads rather than run it
// meanwhile: run there, it would wait for the decision while holding the lock.
TEST(WorkerJob, AWaiterHoldingALockNeverRunsWorkThatWaitsForItsOwner) {
    Watchdog watchdog("WorkerJob.AWaiterHoldingALockNeverRunsWorkThatWaitsForItsOwner",
                      std::chrono::seconds(30));
    auto store_lock = std::make_shared<std::mutex>();
    auto decision = std::make_shared<Decision>();
    std::atomic<bool> slice_ran{false};
    std::atomic<bool> waiting{false};
    std::thread::id holder_id;
    {
        engine_test::HeldWorkers held;
        ASSERT_TRUE(held.AllHeld());
        Orvi::WorkerJob decode;
        ASSERT_TRUE(decode.Start([decision] { decision->Await(); }));
        std::thread holder([&] {
            std::lock_guard<std::mutex> guard(*store_lock);
            tovric::TovricThreadOps ops{};
            tovric::tovric_thread_ops_init(&ops, 2);
            void* worker = ops.create(&ops, 1);
            if (worker && ops.run(worker, SetFlag, &slice_ran) == 0) {
                waiting = true;
                int result = -1;
                ops.wait(worker, &result);
            }
            if (worker) ops.destroy(worker);
            tovric::tovric_thread_ops_clear(&ops);
        });
        holder_id = holder.get_id();
        // The holder waits with every kept thread busy: a helping wait would take the queued
        // decode at once.
        while (!waiting) std::this_thread::yield();
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (!decision->begun && std::chrono::steady_clock::now() < give_up)
            std::this_thread::yield();
        held.Open();
        {
            std::lock_guard<std::mutex> guard(*store_lock);
            decision->Decide();
        }
        holder.join();
        decode.Wait();
    }
    EXPECT_TRUE(slice_ran);
    EXPECT_TRUE(decision->begun);
    EXPECT_NE(decision->on, holder_id);
}
