// Allocation failure on demand, so that a test can show that running out of memory is reported
// as a failure and never thrown across the library's interface.
//
// The controls work through a replacement of the program's global operator new and delete.
// Every test program made by kavel_tests carries it (testing/src/OperatorNew.cpp, the one source
// that defines KAVEL_TEST_OPERATOR_NEW_SOURCE); test files include this header plainly. A
// control used in a program without the replacement fails the test instead of silently failing
// nothing. The replacements pair malloc with free, so every pointer goes back to the allocator
// that made it, sanitizers included. While allocations fail, capture log lines with
// kavel_test::LogLineCounter, whose sink does not allocate.

#ifndef KAVEL_TEST_ALLOCATION_FAILURE_H
#define KAVEL_TEST_ALLOCATION_FAILURE_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace kavel_test {
namespace alloc_detail {

inline bool g_replaced = false;  // set once by the replacement's source
inline thread_local bool t_failAll = false;
inline thread_local std::size_t t_failSize = 0;
inline thread_local std::size_t t_failCountdown = 0;  // fail when it drops from 1 to 0
inline thread_local std::size_t t_largest = 0;        // the largest request seen

// Whether this allocation of the calling thread is to fail (a failure of one size is used up).
inline bool ShouldFail(std::size_t size) {
    if (size > t_largest) t_largest = size;
    if (t_failAll) return true;
    if (t_failCountdown != 0 && --t_failCountdown == 0) return true;
    if (t_failSize != 0 && size == t_failSize) {
        t_failSize = 0;
        return true;
    }
    return false;
}

inline void ExpectReplaced() {
    EXPECT_TRUE(g_replaced) << "this test program does not carry testing/src/OperatorNew.cpp";
}

}  // namespace alloc_detail

// While it lives, every C++ allocation of the calling thread throws std::bad_alloc (the nothrow
// forms return null).
class FailAllocations {
public:
    FailAllocations() {
        alloc_detail::ExpectReplaced();
        alloc_detail::t_failAll = true;
    }
    ~FailAllocations() { alloc_detail::t_failAll = false; }
    FailAllocations(const FailAllocations&) = delete;
    FailAllocations& operator=(const FailAllocations&) = delete;
};

// While it lives, the next C++ allocation of exactly this many bytes on the calling thread fails
// (once), as it would when memory runs out; other allocations go through.
class FailAllocationOfSize {
public:
    explicit FailAllocationOfSize(std::size_t size) {
        alloc_detail::ExpectReplaced();
        alloc_detail::t_failSize = size;
    }
    ~FailAllocationOfSize() { alloc_detail::t_failSize = 0; }
    FailAllocationOfSize(const FailAllocationOfSize&) = delete;
    FailAllocationOfSize& operator=(const FailAllocationOfSize&) = delete;
};

// While it lives, the nth C++ allocation of the calling thread from now on fails (once; n counts
// from 1), so that a test can fail each allocation of an operation in turn.
class FailAllocationNumber {
public:
    explicit FailAllocationNumber(std::size_t n) {
        alloc_detail::ExpectReplaced();
        alloc_detail::t_failCountdown = n;
    }
    ~FailAllocationNumber() { alloc_detail::t_failCountdown = 0; }
    // Whether the nth allocation has come (and failed).
    bool Failed() const { return alloc_detail::t_failCountdown == 0; }
    FailAllocationNumber(const FailAllocationNumber&) = delete;
    FailAllocationNumber& operator=(const FailAllocationNumber&) = delete;
};

// From its construction, the largest C++ allocation the calling thread asks for (failed or not):
// a bound on what an operation may take that holds on any machine, where a time limit does not.
class LargestAllocation {
public:
    LargestAllocation() {
        alloc_detail::ExpectReplaced();
        alloc_detail::t_largest = 0;
    }
    std::size_t Bytes() const { return alloc_detail::t_largest; }
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;
};

}  // namespace kavel_test

#endif  // KAVEL_TEST_ALLOCATION_FAILURE_H

#if defined(KAVEL_TEST_OPERATOR_NEW_SOURCE) && !defined(KAVEL_TEST_OPERATOR_NEW_REPLACED)
#define KAVEL_TEST_OPERATOR_NEW_REPLACED

namespace kavel_test::alloc_detail {
[[maybe_unused]] static const bool kMarkReplaced = (g_replaced = true);
}  // namespace kavel_test::alloc_detail

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer leaves out what the libraries it is told to ignore (testing/tsan.supp's
// called_from_lib lines: Qt's and GLib's, whose own locks it cannot see) do through its
// allocator. Their C++ allocations come here, to this program's replacement, so the replacement
// does the same for a caller in one of those libraries: its allocation and freeing are not
// counted as writes.
#include <link.h>

#include <cstdint>
#include <cstring>

extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);

namespace kavel_test::alloc_detail {

struct CodeRange {
    std::uintptr_t begin;
    std::uintptr_t end;
};
struct IgnoredCode {
    CodeRange ranges[64];
    int count = 0;
};

inline int AddIgnoredModule(dl_phdr_info* info, std::size_t, void* data) {
    auto* code = static_cast<IgnoredCode*>(data);
    const char* name = info->dlpi_name;
    if (name == nullptr ||
        (std::strstr(name, "/libQt6") == nullptr && std::strstr(name, "/libglib-2.0") == nullptr))
        return 0;
    for (int i = 0; i < info->dlpi_phnum && code->count < 64; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) continue;
        const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        code->ranges[code->count++] = {begin, begin + segment.p_memsz};
    }
    return 0;
}

// The libraries are this program's own dependencies, loaded before it runs.
inline bool CalledFromIgnoredLibrary(const void* caller) {
    static const IgnoredCode code = [] {
        IgnoredCode found;
        dl_iterate_phdr(&AddIgnoredModule, &found);
        return found;
    }();
    const auto pc = reinterpret_cast<std::uintptr_t>(caller);
    for (int i = 0; i < code.count; ++i)
        if (pc >= code.ranges[i].begin && pc < code.ranges[i].end) return true;
    return false;
}

inline void* Allocate(std::size_t size, const void* caller) {
    if (!CalledFromIgnoredLibrary(caller)) return std::malloc(size);
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    void* p = std::malloc(size);
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
    return p;
}
inline void Release(void* p, const void* caller) {
    if (!CalledFromIgnoredLibrary(caller)) return std::free(p);
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    std::free(p);
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
}

}  // namespace kavel_test::alloc_detail
#define KAVEL_TEST_ALLOCATE(size) \
    kavel_test::alloc_detail::Allocate(size, __builtin_return_address(0))
#define KAVEL_TEST_RELEASE(p) kavel_test::alloc_detail::Release(p, __builtin_return_address(0))
#else
#define KAVEL_TEST_ALLOCATE(size) std::malloc(size)
#define KAVEL_TEST_RELEASE(p) std::free(p)
#endif

void* operator new(std::size_t size) {
    if (kavel_test::alloc_detail::ShouldFail(size)) throw std::bad_alloc();
    if (void* p = KAVEL_TEST_ALLOCATE(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (kavel_test::alloc_detail::ShouldFail(size)) throw std::bad_alloc();
    if (void* p = KAVEL_TEST_ALLOCATE(size ? size : 1)) return p;
    throw std::bad_alloc();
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
    KAVEL_TEST_RELEASE(p);
}
void operator delete[](void* p) noexcept {
    KAVEL_TEST_RELEASE(p);
}
void operator delete(void* p, std::size_t) noexcept {
    KAVEL_TEST_RELEASE(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    KAVEL_TEST_RELEASE(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

#pragma GCC diagnostic pop

#endif  // KAVEL_TEST_OPERATOR_NEW_SOURCE
