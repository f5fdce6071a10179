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
    // Paid: the calling thread waited less than the work taken off it.
    if (waited_ns < taken_ns) {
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
