#include "RowBands.h"

#include <algorithm>

namespace tovric {

namespace {

constexpr int kMaxBands = 8;
constexpr int kLeastBandRows = 64;

struct Band {
    RowBandFn fn = nullptr;
    void* arg = nullptr;
    int y0 = 0, y1 = 0;
};

int run_band(void* arg) {
    const auto* b = static_cast<const Band*>(arg);
    return b->fn(b->arg, b->y0, b->y1);
}

}  // namespace

int run_row_bands(const TovricThreadOps& ops, void* const* workers, int worker_count, int rows,
                  RowBandFn band, void* arg) {
    const int n = std::clamp(std::min(worker_count, rows / kLeastBandRows), 1, kMaxBands);
    if (n < 2 || !ops.run || !ops.wait) return band(arg, 0, rows);
    Band bands[kMaxBands];
    for (int i = 0; i < n; ++i) {
        bands[i].fn = band;
        bands[i].arg = arg;
        bands[i].y0 = static_cast<int>(int64_t{rows} * i / n);
        bands[i].y1 = static_cast<int>(int64_t{rows} * (i + 1) / n);
    }
    bool started[kMaxBands] = {};
    for (int i = 1; i < n; ++i)
        started[i] = workers[i] && ops.run(workers[i], run_band, &bands[i]) >= 0;
    int result = run_band(&bands[0]);
    for (int i = 1; i < n; ++i) {
        int r = 0;
        if (!started[i]) {
            r = run_band(&bands[i]);  // no worker took it
        } else {
            const int w = ops.wait(workers[i], &r);
            if (w < 0) r = w;
        }
        if (r < 0 && result >= 0) result = r;
    }
    return result;
}

}  // namespace tovric
