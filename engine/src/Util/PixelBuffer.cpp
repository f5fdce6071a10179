#include "Util/PixelBuffer.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

namespace Orvi {

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

// Asks for huge pages over the whole huge-page stretches inside [data, data + bytes); a refusal
// leaves ordinary pages, which are as good, only slower to fault in.
void AdviseHugePages(uint8_t* data, size_t bytes) {
#ifdef MADV_HUGEPAGE
    if (bytes < 2 * kHugePage) return;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHugePage - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace

uint8_t* NewClearedPixels(size_t bytes) {
    auto* data = new (std::nothrow) uint8_t[bytes];
    if (!data) return nullptr;
    AdviseHugePages(data, bytes);
    std::memset(data, 0, bytes);
    return data;
}

}  // namespace Orvi
