// Fails each allocation of an operation in turn, so that a test can show that running out of
// memory anywhere in it is reported and never thrown out of the library.
#pragma once

#include <cstddef>

#include "kavel_test/AllocationFailure.h"
#include "orvi/Error.h"

namespace kavel_test {

// Runs run() (which answers whether the operation succeeded) with the nth allocation of the
// calling thread failing, for n = 1, 2, ... until a run needs fewer than n allocations; after each
// run, judge(n, answered, threw) with the thread's last error cleared before the run. True when
// that end was reached within most runs.
template <class Run, class Judge>
bool SweepAllocationFailures(Run run, Judge judge, std::size_t most = 20000) {
    for (std::size_t n = 1; n <= most; ++n) {
        bool answered = false;
        bool threw = false;
        bool reachedEnd = false;
        {
            FailAllocationNumber fail(n);
            Orvi::Error::SetError(0);
            try {
                answered = run();
            } catch (...) {
                threw = true;
            }
            reachedEnd = !fail.Failed();
        }
        judge(n, answered, threw);
        if (reachedEnd) return true;
    }
    return false;
}

}  // namespace kavel_test
