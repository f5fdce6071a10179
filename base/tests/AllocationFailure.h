#pragma once

// Test support: while a FailAllocations object lives, every C++ allocation of the calling thread
// throws std::bad_alloc (the nothrow forms return null), so a test can show that running out of
// memory is reported as a failure and never thrown across the library's interface. Include it in
// one source of a test program only: it replaces the program's global operator new and delete.

#include <atomic>
#include <cstdlib>
#include <new>

#include "orvi/Log.h"

namespace alloc_test {

inline thread_local bool t_fail = false;

struct FailAllocations {
    FailAllocations() { t_fail = true; }
    ~FailAllocations() { t_fail = false; }
    FailAllocations(const FailAllocations&) = delete;
    FailAllocations& operator=(const FailAllocations&) = delete;
};

// A log sink that only counts, since a capturing sink would allocate.
inline std::atomic<int> g_lines{0};
inline void CountLine(const char*, int, const char*) {
    ++g_lines;
}
struct CountLines {
    Orvi::Log::Sink previous;
    CountLines() : previous(Orvi::Log::SetSink(CountLine)) { g_lines = 0; }
    ~CountLines() { Orvi::Log::SetSink(previous); }
};

}  // namespace alloc_test

// The replacements below pair malloc with free by design.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (alloc_test::t_fail) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

#pragma GCC diagnostic pop
