#include "WorkerPace.h"

#include <time.h>

#include <algorithm>

namespace tovric {

bool WorkerPace::hand_out() {
    if (left_ == 0) return true;
    --left_;
    return false;
}

void WorkerPace::record(int64_t waited_ns, int64_t taken_ns) {
    // Paid: the wait was under three quarters of the work taken off the calling thread (a
    // hand-out that only breaks even still costs the wake-ups and a picture's worth of cache).
    if (waited_ns * 4 < taken_ns * 3) {
        skips_ /= 2;
        left_ = 0;
    } else {
        skips_ = std::clamp(skips_ * 2, 1, kMaxSkips);
        left_ = skips_;
    }
}

int64_t thread_cpu_ns() {
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

}  // namespace tovric
