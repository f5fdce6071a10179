// Overflow-checked size arithmetic for sizes and offsets derived from stream values.
// Every helper returns false (and leaves *out unspecified) when the exact result does not fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace tovric {

inline bool size_add(size_t a, size_t b, size_t* out) {
    return !__builtin_add_overflow(a, b, out);
}

inline bool size_mul(size_t a, size_t b, size_t* out) {
    return !__builtin_mul_overflow(a, b, out);
}

// a * b + c
inline bool size_mul_add(size_t a, size_t b, size_t c, size_t* out) {
    size_t p;
    return size_mul(a, b, &p) && size_add(p, c, out);
}

// Narrows a size to the 32-bit signed fields of the codec's records.
inline bool size_to_i32(size_t v, int32_t* out) {
    if (v > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// Rounds v up to a multiple of the power of two `align` (0 or 1 leaves v unchanged).
inline bool size_align_up(size_t v, size_t align, size_t* out) {
    if (align <= 1) {
        *out = v;
        return true;
    }
    size_t t;
    if (!size_add(v, align - 1, &t)) return false;
    *out = t & ~(align - 1);
    return true;
}

}  // namespace tovric
