#include "RowBands.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "DecoderThreads.h"

namespace tovric {

namespace {

constexpr int kMaxBands = 8;
constexpr int kLeastBandRows = 64;
// Rows of a chunk: small, so that a worker the system holds back in the middle of one keeps
// little of the picture (about 10 microseconds of a 1080-pixel-wide conversion).
constexpr int kChunkRows = 32;
// How long the calling thread, its own chunks done, looks for a begun worker to end before it
// sleeps: the last chunks take microseconds, and a thread that sleeps on a loaded machine may
// wait milliseconds for its processor back.
constexpr auto kSpinLimit = std::chrono::microseconds(200);

// The rows of one call, taken a chunk at a time by whoever is free.
struct Bands {
    RowBandFn fn = nullptr;
    void* arg = nullptr;
    int rows = 0, chunk = 0;
    std::atomic<int> next{0};
    std::atomic<int> result{0};
    std::atomic<int> ended{0};  // workers whose run over the chunks has returned
    bool timed = false;         // the workers add up their processor time
    std::atomic<int64_t> cpu_ns{0};
};

void take_chunks(Bands* b) {
    for (;;) {
        const int y0 = b->next.fetch_add(b->chunk);
        if (y0 >= b->rows) return;
        const int r = b->fn(b->arg, y0, std::min(b->rows, y0 + b->chunk));
        if (r < 0) {
            int ok = 0;
            b->result.compare_exchange_strong(ok, r);
        }
    }
}

int run_chunks(void* arg) {
    auto* b = static_cast<Bands*>(arg);
    const int64_t cpu0 = b->timed ? thread_cpu_ns() : 0;
    take_chunks(b);
    if (b->timed) b->cpu_ns.fetch_add(thread_cpu_ns() - cpu0, std::memory_order_relaxed);
    b->ended.fetch_add(1, std::memory_order_release);  // the last touch of *b
    return 0;
}

}  // namespace

int run_row_bands(const TovricThreadOps& ops, void* const* workers, int worker_count, int rows,
                  RowBandFn band, void* arg, WorkerPace* pace) {
    const int n = std::clamp(std::min(worker_count, rows / kLeastBandRows), 1, kMaxBands);
    if (n < 2 || !ops.run || !ops.wait) return band(arg, 0, rows);
    if (pace && !pace->hand_out()) {
        const auto alone_begin = PaceClock::now();
        const int r = band(arg, 0, rows);
        pace->record_alone(ns_between(alone_begin, PaceClock::now()), rows);
        return r;
    }
    // Whoever is free takes the next chunk: a worker that starts late finds the rows done by
    // the others, and one that has not begun when the rows are all done is taken back, not
    // waited for.
    Bands bands;
    bands.fn = band;
    bands.arg = arg;
    bands.rows = rows;
    bands.chunk = kChunkRows;
    bands.timed = pace != nullptr;
    const auto hand_begin = PaceClock::now();
    bool started[kMaxBands] = {};
    for (int i = 1; i < n; ++i)
        started[i] = workers[i] && ops.run(workers[i], run_chunks, &bands) >= 0;
    const auto own_begin = PaceClock::now();
    take_chunks(&bands);
    const auto own_end = PaceClock::now();
    int begun = 0;
    for (int i = 1; i < n; ++i) {
        if (started[i] && ops.revoke && ops.revoke(workers[i]) == 1) started[i] = false;
        if (started[i]) ++begun;
    }
    // A begun worker is finishing its last chunk: the calling thread keeps its processor a
    // little while for it rather than sleeping at once.
    const auto spin_end = own_end + kSpinLimit;
    while (bands.ended.load(std::memory_order_acquire) < begun && PaceClock::now() < spin_end)
        _mm_pause();
    int result = bands.result.load();
    // Other instances' jobs the waits run meanwhile are not this call's waiting.
    const int64_t helped_before = tovric_thread_helped_ns();
    for (int i = 1; i < n; ++i) {
        if (!started[i]) continue;
        int r = 0;
        const int w = ops.wait(workers[i], &r);
        if (w < 0) r = w;
        if (r < 0 && result >= 0) result = r;
    }
    // The handing over counts as waiting (a worker woken may take the calling thread's
    // processor).
    if (pace) {
        const auto end = PaceClock::now();
        const int64_t helped = tovric_thread_helped_ns() - helped_before;
        pace->record(ns_between(hand_begin, own_begin) + ns_between(own_end, end) - helped,
                     bands.cpu_ns.load(), ns_between(hand_begin, end) - helped, rows);
    }
    const int late = bands.result.load();
    return result < 0 ? result : late;
}

}  // namespace tovric
