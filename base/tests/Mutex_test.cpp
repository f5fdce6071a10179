/*
 * Checks the recursive, owner-bound Mutex with real threads. A Waiter blocks on a lock held by the
 * test, which then releases it level by level and watches the flag. The sleeps give a lock that is
 * let go too early time to show; success itself rests on join and not on timing.
 */
#include "orvi/Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kavel_test/LogCapture.h"
#include "orvi/Error.h"
#include "orvi/Log.h"

namespace {

using kavel_test::LogCapture;
using namespace std::chrono_literals;

// Starts a thread that takes the lock and records that it got it; the caller releases it.
struct Waiter {
    // Declared before the thread, so the flag exists when the thread starts. The thread keeps this
    // pointer, so the Waiter must stay in place and be joined before it is destroyed.
    std::atomic<bool> got{false};
    std::thread thread;
    explicit Waiter(Orvi::Mutex& m)
        : thread([this, &m] {
              m.Lock();
              got = true;
              m.Unlock();
          }) {}
};

TEST(Mutex, ConstructTwiceFailsWithErrorLine) {
    Orvi::Mutex m;
    ASSERT_TRUE(m.Construct());
    {
        LogCapture log;
        EXPECT_FALSE(m.Construct());
    }
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_ALREADY_INIT);
    ASSERT_EQ(LogCapture::lines.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(LogCapture::lines[0].rfind("[OrviBase_Mutex]:@ Native Error 4 : ", 0), 0u)
        << LogCapture::lines[0];
}

TEST(Mutex, UnconstructedLockAndUnlockDoNothing) {
    Orvi::Mutex m;
    m.Lock();
    m.Lock();
    m.Unlock();
    // Another thread is not kept out either.
    std::atomic<bool> done{false};
    // If the lock kept this thread out, the join below would hang.
    std::thread t([&] {
        m.Lock();
        done = true;
    });
    t.join();
    EXPECT_TRUE(done);
}

TEST(Mutex, RecursiveOwnerKeepsOthersOutUntilLastUnlock) {
    Orvi::Mutex m;
    ASSERT_TRUE(m.Construct());
    m.Lock();
    m.Lock();
    m.Lock();
    Waiter waiter(m);
    // Three levels are held; the loop releases two, and the check after it covers the last one.
    for (int level = 3; level > 1; --level) {
        std::this_thread::sleep_for(30ms);
        EXPECT_FALSE(waiter.got) << "lock given away with " << level << " levels held";
        m.Unlock();
    }
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(waiter.got);
    m.Unlock();
    waiter.thread.join();
    EXPECT_TRUE(waiter.got);
    // Free again: the owner can take and release it.
    m.Lock();
    m.Unlock();
}

TEST(Mutex, UnlockByOtherThreadIsIgnored) {
    Orvi::Mutex m;
    ASSERT_TRUE(m.Construct());
    m.Lock();
    std::thread intruder([&] {
        m.Unlock();
        m.Unlock();
    });
    // Both foreign unlocks are over before the Waiter tries the lock.
    intruder.join();
    Waiter waiter(m);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(waiter.got);
    m.Unlock();
    waiter.thread.join();
    EXPECT_TRUE(waiter.got);
    // An unlock of a free lock changes nothing either.
    m.Unlock();
    m.Lock();
    m.Unlock();
}

TEST(Mutex, ContendingThreadsWithRecursionExcludeEachOther) {
    Orvi::Mutex m;
    ASSERT_TRUE(m.Construct());
    constexpr int kThreads = 8, kRounds = 2000;
    long counter = 0;  // guarded only by the Mutex
    std::atomic<int> inside{0}, worst{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                m.Lock();
                // Depth runs from 1 to 3: i = 1 and t = 1 give 3, so two more locks follow the
                // first and three unlocks end the round.
                const int depth = 1 + (i + t) % 3;
                for (int d = 1; d < depth; ++d) m.Lock();
                const int now = ++inside;
                int seen = worst.load();
                // Raises worst to now; a failed exchange reloads seen and tries again.
                while (now > seen && !worst.compare_exchange_weak(seen, now)) {
                }
                ++counter;
                --inside;
                for (int d = 0; d < depth; ++d) m.Unlock();
            }
        });
    for (auto& t : threads) t.join();
    // 8 threads of 2000 rounds make 16000; a lost update would leave less.
    EXPECT_EQ(counter, long{kThreads} * kRounds);
    EXPECT_EQ(worst.load(), 1);
}

}  // namespace
