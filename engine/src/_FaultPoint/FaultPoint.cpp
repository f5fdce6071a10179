/*
 * Keeps one process-wide hook in an atomic, so one thread may set it while others pass steps.
 */
#include "_FaultPoint/FaultPoint.h"

#include <atomic>
#include <cerrno>

namespace Orvi::Engine {

namespace {
std::atomic<FaultHook> g_faultHook{nullptr};
}  // namespace

void SetFaultHook(FaultHook hook) {
    g_faultHook.store(hook);
}

bool PassFaultPoint(const char* step) {
    // Loaded once, so the null test and the call use the same hook.
    const FaultHook hook = g_faultHook.load();
    if (!hook || hook(step)) return true;
    errno = EIO;
    return false;
}

}  // namespace Orvi::Engine
