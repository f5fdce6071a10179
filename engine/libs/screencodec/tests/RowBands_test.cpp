#include "RowBands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace tovric {
namespace {

// Counts how often each row is worked.
struct Rows {
    std::vector<std::atomic<int>> seen;
    int fail_at = -1;  // a band holding this row fails
    explicit Rows(int n) : seen(static_cast<size_t>(n)) {}
    static int work(void* arg, int y0, int y1) {
        auto* r = static_cast<Rows*>(arg);
        for (int y = y0; y < y1; ++y) r->seen[static_cast<size_t>(y)].fetch_add(1);
        return r->fail_at >= y0 && r->fail_at < y1 ? -7 : 0;
    }
    bool each_once() const {
        for (const auto& s : seen)
            if (s.load() != 1) return false;
        return true;
    }
};

// The codec's own worker layer with `count` workers (index 0, the calling thread, has none).
struct Workers {
    TovricThreadOps ops{};
    std::vector<void*> handles;
    explicit Workers(int count) {
        tovric_thread_ops_init(&ops, count);
        handles.assign(static_cast<size_t>(count), nullptr);
        for (int i = 1; i < count; ++i) handles[static_cast<size_t>(i)] = ops.create(&ops, i);
    }
    ~Workers() {
        for (void* h : handles)
            if (h) ops.destroy(h);
        tovric_thread_ops_clear(&ops);
    }
};

TEST(RowBands, EveryRowIsWorkedOnceWhateverTheWorkers) {
    for (int workers : {1, 2, 4, 8})
        for (int rows : {1, 63, 64, 200, 1920, 1921}) {
            Workers w(workers);
            Rows r(rows);
            ASSERT_EQ(run_row_bands(w.ops, w.handles.data(), workers, rows, Rows::work, &r), 0);
            EXPECT_TRUE(r.each_once()) << workers << " workers, " << rows << " rows";
        }
}

TEST(RowBands, AFailingBandIsReported) {
    for (int fail_at : {0, 1000, 1919}) {
        Workers w(4);
        Rows r(1920);
        r.fail_at = fail_at;
        EXPECT_EQ(run_row_bands(w.ops, w.handles.data(), 4, 1920, Rows::work, &r), -7);
        EXPECT_TRUE(r.each_once());
    }
}

// Workers the system holds back: a job handed over begins only after a delay (on a thread of
// its own), or never. One not begun is taken back and not waited for; one that begins late
// finds the rows done; either way every row is worked once and the call returns.
struct LateOps {
    static inline std::atomic<int> begun{0};
    static inline int delay_ms = 0;  // < 0: never begins
    struct Handle {
        std::thread thread;
        std::atomic<bool> taken{false};  // begun, or taken back
        bool revoked = false;
    };
    static inline std::atomic<int> handed{0};
    static int run(void* h, TovricJobFn fn, void* arg) {
        handed.fetch_add(1);
        auto* handle = static_cast<Handle*>(h);
        handle->taken = false;
        handle->revoked = false;
        if (delay_ms < 0) return 0;
        handle->thread = std::thread([handle, fn, arg] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            bool expected = false;
            if (!handle->taken.compare_exchange_strong(expected, true)) return;  // taken back
            begun.fetch_add(1);
            fn(arg);
        });
        return 0;
    }
    static int revoke(void* h) {
        auto* handle = static_cast<Handle*>(h);
        bool expected = false;
        handle->revoked = handle->taken.compare_exchange_strong(expected, true);
        return handle->revoked ? 1 : 0;
    }
    static int wait(void* h, int* result) {
        auto* handle = static_cast<Handle*>(h);
        if (handle->thread.joinable()) handle->thread.join();
        if (result) *result = 0;
        return 0;
    }
    static TovricThreadOps ops() {
        TovricThreadOps o{};
        o.run = run;
        o.wait = wait;
        o.revoke = revoke;
        return o;
    }
};

TEST(RowBands, WorkersHeldBackAreTakenBackOrFindTheRowsDone) {
    for (int delay : {-1, 0, 100}) {
        LateOps::delay_ms = delay;
        LateOps::begun = 0;
        const TovricThreadOps ops = LateOps::ops();
        LateOps::Handle handles[4];
        void* workers[4] = {nullptr, &handles[1], &handles[2], &handles[3]};
        Rows r(1920);
        ASSERT_EQ(run_row_bands(ops, workers, 4, 1920, Rows::work, &r), 0) << delay;
        EXPECT_TRUE(r.each_once()) << delay;
        for (auto& h : handles) LateOps::wait(&h, nullptr);
        // A delayed worker was taken back before it began (the rows take far less than 100 ms).
        if (delay != 0) {
            EXPECT_EQ(LateOps::begun.load(), 0) << delay;
        }
    }
}

// With a pace, workers that did not begin before the rows ran out are not woken for the next
// call: the calling thread works it alone, timed, and tries the workers again after that. (From
// then on the times of both ways decide, which a test cannot fix.)
TEST(RowBands, WorkersThatDidNotBeginAreNotWokenNextTime) {
    LateOps::delay_ms = -1;
    const TovricThreadOps ops = LateOps::ops();
    LateOps::Handle handles[4];
    void* workers[4] = {nullptr, &handles[1], &handles[2], &handles[3]};
    WorkerPace pace;
    // Jobs handed over after each call: the first call's hand-out skips one call.
    const int handed_after[] = {3, 3, 6};
    LateOps::handed = 0;
    for (int call = 0; call < 3; ++call) {
        Rows r(1920);
        ASSERT_EQ(run_row_bands(ops, workers, 4, 1920, Rows::work, &r, &pace), 0);
        EXPECT_TRUE(r.each_once()) << call;
        EXPECT_EQ(LateOps::handed.load(), handed_after[call]) << call;
        // Hand-outs are timed from the first call, and the calls worked alone from the second.
        EXPECT_GT(pace.hand_out_ns_per_unit(), 0) << call;
        EXPECT_EQ(pace.alone_ns_per_unit() > 0, call >= 1) << call;
    }
}

}  // namespace
}  // namespace tovric
