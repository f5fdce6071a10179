#pragma once

// Killing a test's child process at a chosen fault point, to check what a kill leaves behind.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Runs child in a forked process, which ends it with ::_exit (or is killed; returning ends it
// with 0). The child's exit status, or minus the signal that ended it (-1000 when neither).
template <class Child>
int RunInChild(Child&& child) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        child();
        ::_exit(0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1000;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? -WTERMSIG(status) : -1000;
}

}  // namespace kavel_test
