/*
 * Wraps CPUID and the atomic counters, and condenses the processor's feature bits into one record.
 * cpu_features asks for the highest leaf of each range before reading a leaf from it, then keeps
 * the result for the life of the process.
 */
#include "Cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace tovric {

void cpu_query_sub(uint32_t out[4], uint32_t leaf, uint32_t sub) {
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(leaf, sub, a, b, c, d);
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = d;
#else
    (void)leaf;
    (void)sub;
    out[0] = out[1] = out[2] = out[3] = 0;
#endif
}

// Leaves without sub-leaves ignore ECX; it is zero here rather than whatever it held.
void cpu_query(uint32_t out[4], uint32_t leaf) {
    cpu_query_sub(out, leaf, 0);
}

int32_t atomic_increment(int32_t* counter) {
    return __atomic_add_fetch(counter, 1, __ATOMIC_SEQ_CST);
}

int32_t atomic_decrement(int32_t* counter) {
    return __atomic_sub_fetch(counter, 1, __ATOMIC_SEQ_CST);
}

// Leaves lzcnt and bmi2 at false, since their bits live in other leaves; cpu_features fills them
// in.
TovricCpuFeatures cpu_features_from_leaf1(uint32_t ecx, uint32_t edx) {
    TovricCpuFeatures f;
    f.sse2 = (edx >> 26) & 1u;
    f.ssse3 = (ecx >> 9) & 1u;
    f.sse41 = (ecx >> 19) & 1u;
    f.sse42 = (ecx >> 20) & 1u;
    return f;
}

const TovricCpuFeatures& cpu_features() {
    // A function-local static is initialised once even when several threads arrive together. Off
    // x86 the maximum leaf reads as 0, so every feature stays false.
    static const TovricCpuFeatures features = [] {
        uint32_t max[4];
        cpu_query(max, 0);
        if (max[0] < 1) return TovricCpuFeatures{};
        uint32_t r[4];
        cpu_query(r, 1);
        TovricCpuFeatures f = cpu_features_from_leaf1(r[2], r[3]);
        if (max[0] >= 7) {
            // Leaf 7 is read with sub-leaf 0.
            cpu_query_sub(r, 7, 0);
            f.bmi2 = (r[1] >> 8) & 1u;
        }
        uint32_t ext[4];
        cpu_query(ext, 0x80000000u);
        if (ext[0] >= 0x80000001u) {
            cpu_query(r, 0x80000001u);
            f.lzcnt = (r[2] >> 5) & 1u;
        }
        return f;
    }();
    return features;
}

}  // namespace tovric
