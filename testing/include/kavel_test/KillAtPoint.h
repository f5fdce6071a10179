#pragma once

// Killing a test's child process at a chosen fault point, to check what a kill leaves behind.

#include <signal.h>

#include <atomic>

namespace kavel_test {

// How many fault points KillAtPoint lets pass before the one it kills at (counted down; -1:
// none is reached). A forked child sets it before setting the hook.
inline std::atomic<int> g_killPointsLeft{-1};

// A fault hook that kills the process (SIGKILL) at the g_killPointsLeft-th fault point it
// passes and lets every other one go on.
inline bool KillAtPoint(const char*) {
    if (g_killPointsLeft.fetch_sub(1) == 1) ::raise(SIGKILL);
    return true;
}

}  // namespace kavel_test
