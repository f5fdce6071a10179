// The random numbers of the pencil sketches and the library's spread: values 0 to 32767, from a
// generator of each thread's own, so that no other caller's draws and no other thread change a
// sketch. A thread's generator starts from a seed of its own, so two runs differ.
#pragma once

#include <cstdint>

namespace ImageEffect {

// The calling thread's generator state. Kernels copy it into an EffectRandom for a whole pass and
// store it back, so the loop keeps it in a register.
uint32_t& ThreadRandomState();

// A linear congruential generator whose draws are the state's bits 16 to 30.
class EffectRandom {
public:
    EffectRandom() : state_(ThreadRandomState()) {}
    ~EffectRandom() { ThreadRandomState() = state_; }
    EffectRandom(const EffectRandom&) = delete;
    EffectRandom& operator=(const EffectRandom&) = delete;

    static constexpr int kMax = 32767;

    int Next() {
        state_ = state_ * 214013u + 2531011u;
        return int((state_ >> 16) & 0x7FFFu);
    }

private:
    uint32_t state_;
};

// Test hook: restarts the calling thread's generator from seed, so that sketches can be compared
// with stored pictures. Internal to the module (its tests reach src/); nothing else calls it.
void SeedEffectRandom(uint32_t seed);

}  // namespace ImageEffect
