// Each thread's generator, seeded from the thread's own address and the clock on first use.

#include "SketchEffects/EffectRandom.h"

#include <chrono>

namespace ImageEffect {

namespace {

struct ThreadGenerator {
    uint32_t state;
    ThreadGenerator() {
        const auto now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        const auto where = uint64_t(reinterpret_cast<uintptr_t>(this));
        const uint64_t mixed = (now ^ (where << 7) ^ (where >> 3)) * 0x9E3779B97F4A7C15ull;
        state = uint32_t(mixed >> 32) ^ uint32_t(mixed);
    }
};

thread_local ThreadGenerator tGenerator;

}  // namespace

uint32_t& ThreadRandomState() {
    return tGenerator.state;
}

void SeedEffectRandom(uint32_t seed) {
    tGenerator.state = seed;
}

}  // namespace ImageEffect
