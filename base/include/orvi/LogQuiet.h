#pragma once

#include "orvi/Export.h"

namespace Orvi::Log {

// While one lives, its thread writes no verbose line (verbosity 1 and more): IsOn answers false
// for them; lines of verbosity 0 still go. Work repeated at every idle update or pointer move
// holds one, so that a diagnosing run's log grows with what happens, not with time. Scopes nest.
// (IsOn also answers false for every line while glog's minimum level is above INFO.)
class ORVI_EXPORT Quiet {
public:
    Quiet();
    ~Quiet();
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
};

}  // namespace Orvi::Log
