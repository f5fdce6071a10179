#include "WorkerPace.h"

#include <time.h>

#include <algorithm>

namespace tovric {

bool WorkerPace::hand_out() {
    if (left_ == 0) return true;
    --left_;
    return false;
}

namespace {

// A running mean over recent calls: each new time counts for a quarter, so that one call held
// up by the system moves it little and a change of load shows within a few calls.
void add_time(double* mean, int64_t wall_ns, int64_t units) {
    if (wall_ns <= 0 || units <= 0) return;
    const double x = static_cast<double>(wall_ns) / static_cast<double>(units);
    *mean = *mean > 0 ? *mean + (x - *mean) / 4 : x;
}

}  // namespace

void WorkerPace::record_alone(int64_t wall_ns, int64_t units) {
    add_time(&alone_ns_, wall_ns, units);
}

void WorkerPace::record(int64_t waited_ns, int64_t taken_ns, int64_t wall_ns, int64_t units) {
    add_time(&hand_ns_, wall_ns, units);
    // Paid: hand-outs take less time than working alone did; until both ways are timed, the
    // calling thread waited less than the work taken off it.
    const bool timed = hand_ns_ > 0 && alone_ns_ > 0;
    const bool paid = timed ? hand_ns_ < alone_ns_ : waited_ns < taken_ns;
    if (paid) {
        skips_ /= 2;
        left_ = 0;
        // Now and then one call is worked alone, so that the time alone stays current.
        if (timed && ++paid_since_alone_ >= kPaidBeforeAlone) left_ = 1;
    } else {
        skips_ = std::clamp(skips_ * 2, 1, kMaxSkips);
        left_ = skips_;
    }
    if (left_ > 0) paid_since_alone_ = 0;
}

int64_t thread_cpu_ns() {
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

}  // namespace tovric
