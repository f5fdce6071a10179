#pragma once

// The byte reader of the engine's fuzz targets that decode call sequences: single bytes, and
// numbers that are either one of the target's special values or small ones around 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace fuzz_bytes {

class FuzzBytes {
public:
    // special: the values a number's first byte picks when it is below their count.
    FuzzBytes(const uint8_t* data, size_t size, std::span<const float> special)
        : m_data(data), m_size(size), m_special(special) {}
    bool More() const { return m_pos < m_size; }
    // The next byte; 0 past the end.
    uint8_t U8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // A special value, or a second byte - 64 plus a quarter step from the first.
    float Value() {
        const uint8_t selector = U8();
        if (selector < m_special.size()) return m_special[selector];
        return static_cast<float>(U8()) - 64.0f + (selector & 3) * 0.25f;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    std::span<const float> m_special;
};

// The special numbers of the targets that drive a 128 x 128 canvas: not a number, infinite,
// huge of either sign, 0, -1, the last pixel and the one past it, the target's extra values,
// and the largest float.
template <class... Extra>
constexpr std::array<float, 9 + sizeof...(Extra)> CanvasSpecials(Extra... extra) {
    return {std::numeric_limits<float>::quiet_NaN(),
            std::numeric_limits<float>::infinity(),
            -1e30f,
            1e30f,
            0.0f,
            -1.0f,
            127.0f,
            128.0f,
            static_cast<float>(extra)...,
            std::numeric_limits<float>::max()};
}

}  // namespace fuzz_bytes
