#include "orvi/PixelMemory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace Orvi {

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define ORVI_PIXELS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVI_PIXELS_FROM_HEAP 1
#endif
#endif

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kPage = 4096;
// From this size on a buffer is mapped on its own; below it, the heap's memory is cleared.
constexpr size_t kMappedFrom = size_t{1} << 20;

// The buffers mapped on their own, by their start, with their mapped lengths.
struct MappedBuffers {
    std::atomic<size_t> count{0};  // read without the lock: none mapped, nothing to look up
    std::mutex lock;
    std::unordered_map<const uint8_t*, size_t> lengths;
};

MappedBuffers& Mapped() {
    static MappedBuffers* buffers = new MappedBuffers;  // left for the process: freed last
    return *buffers;
}

#ifndef ORVI_PIXELS_FROM_HEAP
// Fresh pages for bytes bytes, the start on a huge-page boundary (mapped a stretch longer, the
// parts before and after it given back), or null.
uint8_t* MapCleared(size_t bytes, size_t* mappedLength) {
    const size_t length = (bytes + kPage - 1) & ~(kPage - 1);
    if (length < bytes || length > SIZE_MAX - kHugePage) return nullptr;
    void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t start = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = begin + length + kHugePage;
    if (start > begin) ::munmap(raw, start - begin);
    if (end > start + length)
        ::munmap(reinterpret_cast<void*>(start + length), end - start - length);
#ifdef MADV_HUGEPAGE
    // A refusal leaves ordinary pages, which are as good, only slower to fault in.
    const size_t whole = length & ~(kHugePage - 1);
    if (whole >= 2 * kHugePage) ::madvise(reinterpret_cast<void*>(start), whole, MADV_HUGEPAGE);
#endif
    *mappedLength = length;
    return reinterpret_cast<uint8_t*>(start);
}
#endif

}  // namespace

uint8_t* NewClearedPixels(size_t bytes) {
#ifndef ORVI_PIXELS_FROM_HEAP
    if (bytes >= kMappedFrom) {
        size_t length = 0;
        uint8_t* data = MapCleared(bytes, &length);
        if (!data) return nullptr;
        MappedBuffers& mapped = Mapped();
        try {
            std::lock_guard<std::mutex> hold(mapped.lock);
            mapped.lengths.emplace(data, length);
            mapped.count.fetch_add(1, std::memory_order_relaxed);
        } catch (const std::bad_alloc&) {
            ::munmap(data, length);
            return nullptr;
        }
        return data;
    }
#endif
    auto* data = new (std::nothrow) uint8_t[bytes];
    if (!data) return nullptr;
    std::memset(data, 0, bytes);
    return data;
}

void DeletePixels(uint8_t* data) {
    if (!data) return;
    size_t length = 0;
    MappedBuffers& mapped = Mapped();
    // A buffer being freed was made before: its count is seen by the thread freeing it.
    if (mapped.count.load(std::memory_order_relaxed) != 0) {
        std::lock_guard<std::mutex> hold(mapped.lock);
        const auto found = mapped.lengths.find(data);
        if (found != mapped.lengths.end()) {
            length = found->second;
            mapped.lengths.erase(found);
            mapped.count.fetch_sub(1, std::memory_order_relaxed);
        }
    }
    if (length != 0)
        ::munmap(data, length);
    else
        delete[] data;
}

}  // namespace Orvi
