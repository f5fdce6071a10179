#include "ThreadWake/ThreadWake.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Runs the owning thread's events until done() holds or ten seconds have passed.
template <typename Done>
bool RunEventsUntil(Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Values a worker queues under its lock reach the owning thread whole, in order, on that
// thread, however many wakes were coalesced on the way.
TEST(ThreadWakeTest, AWorkersQueuedValuesReachTheOwningThreadInOrder) {
    std::mutex lock;
    std::vector<int> queued;
    std::vector<int> taken;
    int calls = 0;
    bool offThread = false;
    ControlCore::ThreadWake wake([&] {
        ++calls;
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) offThread = true;
        std::lock_guard<std::mutex> guard(lock);
        taken.insert(taken.end(), queued.begin(), queued.end());
        queued.clear();
    });
    ASSERT_TRUE(wake.isValid());
    constexpr int kValues = 5000;
    std::thread worker([&] {
        for (int i = 0; i < kValues; ++i) {
            {
                std::lock_guard<std::mutex> guard(lock);
                queued.push_back(i);
            }
            wake.Wake();
        }
    });
    ASSERT_TRUE(RunEventsUntil([&] { return taken.size() == kValues; }));
    worker.join();
    for (int i = 0; i < kValues; ++i) ASSERT_EQ(taken[static_cast<size_t>(i)], i);
    EXPECT_FALSE(offThread);
    EXPECT_GE(calls, 1);
    EXPECT_LE(calls, kValues);
}

// Without a wake nothing is called; wakes before the events run give one call.
TEST(ThreadWakeTest, WakesBeforeTheEventsRunGiveOneCall) {
    int calls = 0;
    ControlCore::ThreadWake wake([&] { ++calls; });
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
    for (int i = 0; i < 10; ++i) wake.Wake();
    ASSERT_TRUE(RunEventsUntil([&] { return calls > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

// A wake taken while the callback is empty calls nothing and is not kept for the next one; a
// callback set later runs for the wakes after it.
TEST(ThreadWakeTest, ACallbackSetLaterRunsForTheWakesAfterIt) {
    int first = 0;
    int later = 0;
    ControlCore::ThreadWake wake([&] { ++first; });
    wake.SetCallback(nullptr);
    std::thread([&] { wake.Wake(); }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(first, 0);
    wake.SetCallback([&] { ++later; });
    QCoreApplication::processEvents();
    EXPECT_EQ(later, 0);
    std::thread([&] { wake.Wake(); }).join();
    ASSERT_TRUE(RunEventsUntil([&] { return later > 0; }));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(later, 1);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
