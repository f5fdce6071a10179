#include "WorkerPace.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

// Once calls worked alone are timed, a hand-out pays if hand-outs take less time per unit of
// work than they did, whatever the wait and the workers' processor time say: workers that begin
// late may still end the call sooner, and work spread over busy processors runs slower on each.
TEST(WorkerPace, OnceBothWaysAreTimedTheFasterWayIsTaken) {
    struct Case {
        int64_t alone_ns, hand_ns;  // for 1000 units each
        int64_t waited, taken;
        bool paid;
    };
    const Case cases[] = {
        {2000, 1000, 1, 10, true},   // twice as fast
        {1000, 999, 1, 10, true},    // barely faster
        {1000, 1000, 1, 10, false},  // no faster
        {1000, 1500, 1, 10, false},  // slower, though the workers' time says it paid
        {2000, 1500, 10, 1, true},   // faster, though the wait was longer than the work taken
        {2000, 1500, 10, 0, true},   // faster with no worker begun (the time decides)
        {0, 1500, 1, 10, true},      // nothing timed alone yet: the wait and the work taken
        {0, 1500, 10, 1, false},
    };
    for (const Case& c : cases) {
        WorkerPace pace;
        if (c.alone_ns) pace.record_alone(c.alone_ns * kMs, 1000);
        pace.record(c.waited * kMs, c.taken * kMs, c.hand_ns * kMs, 1000);
        EXPECT_EQ(pace.hand_out(), c.paid)
            << c.alone_ns << " / " << c.hand_ns << ", waited " << c.waited << " / " << c.taken;
    }
}

// While hand-outs pay, one call in kPaidBeforeAlone + 1 is worked alone once the time alone is
// known, and never before.
TEST(WorkerPace, TheTimeAloneIsKeptCurrent) {
    WorkerPace untimed;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(untimed.hand_out()) << i;
        untimed.record(0, kMs, 500, 1);
    }
    WorkerPace pace;
    pace.record_alone(1000, 1);
    std::vector<int> alone_at;
    for (int call = 0; call < 100; ++call) {
        if (pace.hand_out())
            pace.record(0, kMs, 500, 1);
        else
            alone_at.push_back(call), pace.record_alone(1000, 1);
    }
    const int n = WorkerPace::kPaidBeforeAlone;
    EXPECT_EQ(alone_at, (std::vector<int>{n, 2 * n + 1, 3 * n + 2}));
}

// The times are running means: one hand-out held up by the system does not stop hand-outs that
// are faster on the whole, while a lasting slowdown does within a few calls, and the calls then
// worked alone keep the comparison current.
TEST(WorkerPace, TimesAreRunningMeansOfRecentCalls) {
    // Hand-outs at half the time of working alone, one call at one and a half times.
    const auto steady = [] {
        auto pace = std::make_unique<WorkerPace>();
        pace->record_alone(1000, 1);
        for (int i = 0; i < 20; ++i) {
            EXPECT_TRUE(pace->hand_out());
            pace->record(0, kMs, 500, 1);
        }
        EXPECT_DOUBLE_EQ(pace->hand_out_ns_per_unit(), 500);
        return pace;
    };
    auto blip = steady();
    ASSERT_TRUE(blip->hand_out());
    blip->record(0, kMs, 1500, 1);  // the mean moves a quarter of the way
    EXPECT_DOUBLE_EQ(blip->hand_out_ns_per_unit(), 750);
    EXPECT_TRUE(blip->hand_out());

    // From now on, hand-outs take twice working alone: 500 -> 875 still pays, -> 1156.25 not.
    auto slowdown = steady();
    int paid = 0;
    for (;;) {
        ASSERT_LT(paid, 10);
        ASSERT_TRUE(slowdown->hand_out());
        slowdown->record(0, kMs, 2000, 1);
        if (!slowdown->hand_out()) break;
        ++paid;
    }
    EXPECT_EQ(paid, 1);
    EXPECT_DOUBLE_EQ(slowdown->hand_out_ns_per_unit(), 1156.25);
    // The skipped call is timed alone, and a faster time alone lowers its mean.
    slowdown->record_alone(200, 1);
    EXPECT_DOUBLE_EQ(slowdown->alone_ns_per_unit(), 800);
    // Calls without units or time are not timed.
    slowdown->record_alone(0, 1);
    slowdown->record_alone(1000, 0);
    slowdown->record(0, kMs, 0, 1);
    EXPECT_DOUBLE_EQ(slowdown->alone_ns_per_unit(), 800);
    EXPECT_DOUBLE_EQ(slowdown->hand_out_ns_per_unit(), 1156.25);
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
