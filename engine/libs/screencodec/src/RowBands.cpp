#include "RowBands.h"

#include <algorithm>
#include <atomic>

namespace tovric {

namespace {

constexpr int kMaxBands = 8;
constexpr int kLeastBandRows = 64;

// The rows of one call, taken a chunk at a time by whoever is free.
struct Bands {
    RowBandFn fn = nullptr;
    void* arg = nullptr;
    int rows = 0, chunk = 0;
    std::atomic<int> next{0};
    std::atomic<int> result{0};
};

int run_chunks(void* arg) {
    auto* b = static_cast<Bands*>(arg);
    for (;;) {
        const int y0 = b->next.fetch_add(b->chunk);
        if (y0 >= b->rows) return 0;
        const int r = b->fn(b->arg, y0, std::min(b->rows, y0 + b->chunk));
        if (r < 0) {
            int ok = 0;
            b->result.compare_exchange_strong(ok, r);
        }
    }
}

}  // namespace

int run_row_bands(const TovricThreadOps& ops, void* const* workers, int worker_count, int rows,
                  RowBandFn band, void* arg) {
    const int n = std::clamp(std::min(worker_count, rows / kLeastBandRows), 1, kMaxBands);
    if (n < 2 || !ops.run || !ops.wait) return band(arg, 0, rows);
    // Chunks of a quarter band: a worker that starts late finds its share done by the others,
    // and one that has not begun when the rows are all done is taken back, not waited for.
    Bands bands;
    bands.fn = band;
    bands.arg = arg;
    bands.rows = rows;
    bands.chunk = std::max(16, rows / (4 * n));
    bool started[kMaxBands] = {};
    for (int i = 1; i < n; ++i)
        started[i] = workers[i] && ops.run(workers[i], run_chunks, &bands) >= 0;
    run_chunks(&bands);
    int result = bands.result.load();
    for (int i = 1; i < n; ++i) {
        if (!started[i] || (ops.revoke && ops.revoke(workers[i]) == 1)) continue;
        int r = 0;
        const int w = ops.wait(workers[i], &r);
        if (w < 0) r = w;
        if (r < 0 && result >= 0) result = r;
    }
    const int late = bands.result.load();
    return result < 0 ? result : late;
}

}  // namespace tovric
