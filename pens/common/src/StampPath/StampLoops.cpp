/*
 * Keeps the plain-loops switch in one atomic flag, shared by all threads.
 */
#include "StampLoops.h"

#include <atomic>

namespace Orvi {

namespace {

std::atomic<bool> g_plainLoops{false};

}  // namespace

bool StampPlainLoops() {
    // Relaxed order suffices: the flag publishes no other data.
    return g_plainLoops.load(std::memory_order_relaxed);
}

void SetStampPlainLoops(bool plain) {
    g_plainLoops.store(plain, std::memory_order_relaxed);
}

}  // namespace Orvi
