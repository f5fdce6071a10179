// Processor feature query and the atomic counters of the codec's workers and shared pictures.
#pragma once

#include <cstdint>

namespace tovric {

// Runs CPUID with `leaf` in EAX (no sub-leaf) and stores EAX, EBX, ECX, EDX into out[0..3].
// Off x86 every word is 0, so no vector feature is ever reported there.
void cpu_query(uint32_t out[4], uint32_t leaf);
// The same with `sub` in ECX, for the leaves that have sub-leaves.
void cpu_query_sub(uint32_t out[4], uint32_t leaf, uint32_t sub);

// One locked read-modify-write each (a full barrier); the result is the value this very
// operation produced, so two threads never see the same one.
int32_t atomic_increment(int32_t* counter);
int32_t atomic_decrement(int32_t* counter);

// The vector features that choose the codec's kernels, read from CPUID leaf 1.
struct TovricCpuFeatures {
    bool sse2 = false;   // EDX bit 26
    bool ssse3 = false;  // ECX bit 9: required to create a codec instance
    bool sse41 = false;  // ECX bit 19
    bool sse42 = false;  // ECX bit 20
    bool lzcnt = false;  // leaf 0x80000001 ECX bit 5
    bool bmi2 = false;   // leaf 7 EBX bit 8
};

// Features of the running processor (queried once): leaf 1's, and LZCNT and BMI2 from their
// leaves where the processor has them.
const TovricCpuFeatures& cpu_features();

// Features decoded from the leaf-1 ECX and EDX words.
TovricCpuFeatures cpu_features_from_leaf1(uint32_t ecx, uint32_t edx);

}  // namespace tovric
