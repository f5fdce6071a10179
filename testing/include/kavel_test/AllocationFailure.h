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

void* operator new(std::size_t size) {
    if (kavel_test::alloc_detail::ShouldFail(size)) throw std::bad_alloc();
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

#endif  // KAVEL_TEST_OPERATOR_NEW_SOURCE
