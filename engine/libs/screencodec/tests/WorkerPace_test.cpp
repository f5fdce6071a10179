#include "WorkerPace.h"

#include <gtest/gtest.h>

namespace tovric {
namespace {

constexpr int64_t kMs = 1000000;

// Calls skipped before the next hand-out.
int skipped_before_next(WorkerPace& pace) {
    int skipped = 0;
    while (!pace.hand_out()) ++skipped;
    return skipped;
}

TEST(WorkerPace, HandsOutWhileHandOutsPay) {
    WorkerPace pace;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(pace.hand_out());
        pace.record(kMs / 10, kMs);  // waited a tenth of the work taken off
    }
}

// Each hand-out that does not pay doubles the calls worked alone before the next try, up to the
// cap; one that pays halves them.
TEST(WorkerPace, BacksOffAfterHandOutsThatDoNotPayAndComesBack) {
    WorkerPace pace;
    const int expected[] = {1, 2, 4, 8, 16, 32, 64, 64, 64};
    for (int want : expected) {
        ASSERT_TRUE(pace.hand_out());
        pace.record(3 * kMs, kMs);  // waited longer than the work taken off
        EXPECT_EQ(skipped_before_next(pace), want);
    }
    // The last hand_out above was a try: it pays, and so do the next ones.
    pace.record(0, kMs);
    EXPECT_EQ(pace.skips(), 32);
    EXPECT_TRUE(pace.hand_out());
    int paid = 1;
    while (pace.skips() > 0) {
        pace.record(0, kMs);
        ASSERT_TRUE(pace.hand_out());
        ++paid;
    }
    EXPECT_EQ(paid, 7);  // 32 -> 16 -> 8 -> 4 -> 2 -> 1 -> 0
    // Back at the start: one more failure skips one call.
    pace.record(kMs, kMs);
    EXPECT_EQ(skipped_before_next(pace), 1);
}

TEST(WorkerPace, WorkersThatTookNothingDoNotPay) {
    // Every worker was taken back (none began): nothing was taken off the calling thread.
    WorkerPace pace;
    pace.record(0, 0);
    EXPECT_FALSE(pace.hand_out());
    EXPECT_TRUE(pace.hand_out());
}

TEST(WorkerPace, TheWaitMustBeUnderTheWorkTaken) {
    struct Case {
        int64_t waited, taken;
        bool paid;
    };
    const Case cases[] = {
        {0, 1, true}, {99, 100, true}, {100, 100, false}, {250, 100, false}, {1, 1000000000, true}};
    for (const Case& c : cases) {
        WorkerPace pace;
        pace.record(c.waited, c.taken);
        EXPECT_EQ(pace.hand_out(), c.paid) << c.waited << " / " << c.taken;
    }
}

TEST(WorkerPace, ThreadProcessorTimeAdvancesWithWork) {
    const int64_t a = thread_cpu_ns();
    volatile uint64_t x = 1;
    for (int i = 0; i < 2000000; ++i) x = x * 6364136223846793005ull + 1;
    const int64_t b = thread_cpu_ns();
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
}

}  // namespace
}  // namespace tovric
