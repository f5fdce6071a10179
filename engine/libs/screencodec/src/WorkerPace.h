#pragma once

// How an instance's recent hand-outs of work to its workers went, kept so that work is not
// handed to workers a loaded machine holds back. A hand-out pays when hand-outs take less time
// per unit of work than the calls worked alone, each way a running mean over recent calls. Until
// both ways are timed (a machine that has not been busy has no calls worked alone), a hand-out pays
// when the calling thread waited less than the work the workers took off it (their processor time).
// Its waiting is the handing over (with every processor busy, a worker woken takes the calling
// thread's own processor, and the calling thread waits for it back) and, its own share done, the
// wait for begun workers. That test alone misjudges a busy machine both ways: workers that begin
// late may still end the call sooner than the calling thread alone, and work spread over busy
// processors runs slower on each than their processor time says. After a hand-out that did not pay
// the next ones are skipped, the calling thread working alone (1, 2, 4 ... up to kMaxSkips calls,
// each timed), and then one is tried again; one that pays halves the skips. Once both ways are
// timed, one call in kPaidBeforeAlone + 1 is worked alone while hand-outs pay, so that the time
// alone stays current.

#include <chrono>
#include <cstdint>

namespace tovric {

class WorkerPace {
public:
    static constexpr int kMaxSkips = 64;
    static constexpr int kPaidBeforeAlone = 32;

    // Whether this call hands work to workers; false while hand-outs are skipped (the call
    // counts as one skipped).
    bool hand_out();
    // The result of a hand-out: how long the calling thread waited (handing over, and for begun
    // workers after its own share), the processor time the workers spent on their shares, and
    // the call's whole time for its units of work (rows, macroblocks; 0: not timed).
    void record(int64_t waited_ns, int64_t taken_ns, int64_t wall_ns = 0, int64_t units = 0);
    // The time of a call that hand_out() kept from the workers, worked alone, for its units.
    void record_alone(int64_t wall_ns, int64_t units);

    int skips_left() const { return left_; }
    int skips() const { return skips_; }
    // Running means of the time per unit of work, handed out and alone; 0 before the first.
    double hand_out_ns_per_unit() const { return hand_ns_; }
    double alone_ns_per_unit() const { return alone_ns_; }

private:
    int skips_ = 0;  // calls skipped after the next hand-out that does not pay, halved or doubled
    int left_ = 0;   // calls still to skip
    double hand_ns_ = 0, alone_ns_ = 0;
    int paid_since_alone_ = 0;  // hand-outs that paid since the last call worked alone
};

// Processor time of the calling thread, in nanoseconds.
int64_t thread_cpu_ns();

using PaceClock = std::chrono::steady_clock;

inline int64_t ns_between(PaceClock::time_point a, PaceClock::time_point b) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count();
}

}  // namespace tovric
