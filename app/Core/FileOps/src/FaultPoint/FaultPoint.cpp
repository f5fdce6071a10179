/*
 * Keeps one hook for the process; passFaultPoint loads it once, so swapping it mid-check cannot
 * yield a null call.
 */
#include "FaultPoint/FaultPoint.h"

#include <atomic>
#include <cerrno>

namespace FileOps {

namespace {
std::atomic<FaultHook> g_faultHook{nullptr};
}  // namespace

void SetFaultHook(FaultHook hook) {
    g_faultHook.store(hook);
}

bool passFaultPoint(const char* step) {
    const FaultHook hook = g_faultHook.load();
    if (!hook || hook(step)) return true;
    errno = EIO;
    return false;
}

}  // namespace FileOps
