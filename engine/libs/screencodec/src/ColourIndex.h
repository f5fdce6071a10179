// The distinct colours of one macroblock (24-bit keys) numbered in the order they are first met,
// found through a small open-addressed table rather than a walk over the colours so far (an
// antialiased stroke puts dozens of colours into a macroblock).
#pragma once

#include <cstdint>
#include <cstring>

namespace tovric {

class ColourIndex {
public:
    static constexpr int kMaxColours = 256;

    ColourIndex() { std::memset(slot_, 0, sizeof slot_); }

    int count() const { return count_; }
    const uint32_t* keys() const { return keys_; }

    // The key's number, -1 when it is not listed.
    int find(uint32_t key) const {
        for (unsigned s = home(key);; s = (s + 1) & (kSlots - 1)) {
            const int v = slot_[s];
            if (v == 0) return -1;
            if (keys_[v - 1] == key) return v - 1;
        }
    }

    // The key's number, listed as the next one when new; -1 when the list is full.
    int find_or_add(uint32_t key) {
        unsigned s = home(key);
        for (;; s = (s + 1) & (kSlots - 1)) {
            const int v = slot_[s];
            if (v == 0) break;
            if (keys_[v - 1] == key) return v - 1;
        }
        if (count_ == kMaxColours) return -1;
        keys_[count_] = key;
        slot_[s] = static_cast<uint16_t>(++count_);
        return count_ - 1;
    }

private:
    // Twice the most colours: a probe ends at an empty slot within a few steps.
    static constexpr int kSlots = 2 * kMaxColours;

    static unsigned home(uint32_t key) { return (key * 0x9E3779B1u) >> 23; }

    uint16_t slot_[kSlots];  // colour number + 1, 0 empty
    uint32_t keys_[kMaxColours];
    int count_ = 0;
};

}  // namespace tovric
