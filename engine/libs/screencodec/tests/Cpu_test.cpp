/*
 * Tests the processor feature query and the atomic counters. On x86 the features and raw registers
 * are compared with the compiler's own CPUID helpers, while the decoding of leaf 1 is checked on
 * made-up register values. In the counter tests eight threads share one plain int32_t, and results
 * are read only after all have joined.
 */
#include "Cpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace tovric {
namespace {

#if defined(__x86_64__) || defined(__i386__)
TEST(Cpu, FeaturesAgreeWithCompilerQuery) {
    __builtin_cpu_init();
    const TovricCpuFeatures& f = cpu_features();
    // The builtin returns some non-zero int for a supported feature, not necessarily 1, so it is
    // made a bool before comparing.
    EXPECT_EQ(f.sse2, __builtin_cpu_supports("sse2") != 0);
    EXPECT_EQ(f.ssse3, __builtin_cpu_supports("ssse3") != 0);
    EXPECT_EQ(f.sse41, __builtin_cpu_supports("sse4.1") != 0);
    EXPECT_EQ(f.sse42, __builtin_cpu_supports("sse4.2") != 0);
}

TEST(Cpu, QueryReturnsRegistersInOrder) {
    uint32_t r[4];
    cpu_query(r, 0);
    EXPECT_EQ(r[0], __get_cpuid_max(0, nullptr));
    unsigned a, b, c, d;
    __get_cpuid(1, &a, &b, &c, &d);
    cpu_query(r, 1);
    // EBX is left out because in leaf 1 it carries the APIC ID, which depends on the processor the
    // thread runs on.
    EXPECT_EQ(r[2], c);
    EXPECT_EQ(r[3], d);
}
#endif

TEST(Cpu, FeatureBitsOfLeaf1) {
    // Each flag follows its own bit: SSE2 is EDX bit 26; SSSE3, SSE4.1 and SSE4.2 are ECX bits 9,
    // 19 and 20. None implies another.
    struct Case {
        uint32_t ecx, edx;
        bool sse2, ssse3, sse41, sse42;
    } cases[] = {
        {0, 0, false, false, false, false},
        {1u << 9, 1u << 26, true, true, false, false},
        {(1u << 9) | (1u << 19), 0, false, true, true, false},
        {(1u << 19) | (1u << 20), 0, false, false, true, true},
        {~0u & ~(1u << 9), ~0u & ~(1u << 26), false, false, true, true},
    };
    for (const Case& c : cases) {
        const TovricCpuFeatures f = cpu_features_from_leaf1(c.ecx, c.edx);
        EXPECT_EQ(f.sse2, c.sse2);
        EXPECT_EQ(f.ssse3, c.ssse3);
        EXPECT_EQ(f.sse41, c.sse41);
        EXPECT_EQ(f.sse42, c.sse42);
    }
}

TEST(Cpu, AtomicCounterHandsOutEverySliceOnce) {
    constexpr int kSlices = 5000;
    constexpr int kWorkers = 8;
    int32_t counter = 0;
    std::vector<std::vector<int32_t>> taken(kWorkers);
    std::vector<int32_t> beyond(kWorkers);
    std::vector<std::thread> threads;
    for (int w = 0; w < kWorkers; ++w) {
        threads.emplace_back([&, w] {
            for (;;) {
                const int32_t i = atomic_increment(&counter);
                // The increment returns the new value, so the first draw is 1 and the slice index
                // is i - 1. Each worker stops after one draw too many, 5001 to 5008 in total.
                if (i - 1 >= kSlices) {
                    beyond[w] = i;
                    return;
                }
                taken[w].push_back(i);
            }
        });
    }
    for (auto& t : threads) t.join();
    std::vector<int32_t> all;
    for (auto& v : taken) all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), static_cast<size_t>(kSlices));
    for (int i = 0; i < kSlices; ++i) EXPECT_EQ(all[i], i + 1);
    for (int32_t b : beyond) EXPECT_GT(b, kSlices);
}

TEST(Cpu, AtomicDecrementReachesZeroOnce) {
    constexpr int kThreads = 8, kEach = 1000;
    int32_t count = kThreads * kEach;
    std::atomic<int> zeros{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            // The 8 * 1000 decrements end exactly at 0, and only the call that takes the last step
            // may see it.
            for (int i = 0; i < kEach; ++i)
                if (atomic_decrement(&count) == 0) zeros.fetch_add(1);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(count, 0);
    EXPECT_EQ(zeros.load(), 1);
}

}  // namespace
}  // namespace tovric
