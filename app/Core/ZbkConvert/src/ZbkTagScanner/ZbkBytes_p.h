#pragma once

// Byte searches over the short spans of a tag (a name, an attribute, a value): sixteen bytes are
// compared at a time with SSE2 where the processor has it, else eight in a 64-bit word, with no
// library call for the short distances most spans have; a long span goes to memchr after the
// first few blocks. Every load stays within the span.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ZbkConvert::zbk_bytes {

constexpr bool kWords = std::endian::native == std::endian::little;
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
// Words looked at before a search hands the rest to memchr.
constexpr size_t kShortWords = 4;

inline uint64_t Load(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The top bit of each byte of w that equals c, and no other bit.
inline uint64_t Equal(uint64_t w, char c) {
    const uint64_t x = w ^ (kOnes * static_cast<unsigned char>(c));
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

#if defined(__SSE2__)
// One bit per byte of the 16 at p that equals c (bit k for p[k]).
inline unsigned Mask16(const char* p, char c) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))));
}
#endif

// The offset of the first c in p[0, n), or n.
inline size_t Find(const char* p, size_t n, char c) {
    size_t i = 0;
#if defined(__SSE2__)
    for (size_t k = 0; k < kShortWords / 2 && i + 16 <= n; ++k, i += 16)
        if (const unsigned m = Mask16(p + i, c)) return i + size_t(std::countr_zero(m));
#endif
    if constexpr (kWords) {
        for (size_t k = 0; k < kShortWords && i + 8 <= n; ++k, i += 8)
            if (const uint64_t m = Equal(Load(p + i), c))
                return i + size_t(std::countr_zero(m)) / 8;
        const void* at = std::memchr(p + i, c, n - i);
        return at ? static_cast<size_t>(static_cast<const char*>(at) - p) : n;
    }
    while (i < n && p[i] != c) ++i;
    return i;
}

// The offset of the first of a, b or c in p[0, n), or n.
inline size_t FindAny(const char* p, size_t n, char a, char b, char c) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16)
        if (const unsigned m = Mask16(p + i, a) | Mask16(p + i, b) | Mask16(p + i, c))
            return i + size_t(std::countr_zero(m));
#endif
    if constexpr (kWords) {
        for (; i + 8 <= n; i += 8) {
            const uint64_t w = Load(p + i);
            if (const uint64_t m = Equal(w, a) | Equal(w, b) | Equal(w, c))
                return i + size_t(std::countr_zero(m)) / 8;
        }
    }
    while (i < n && p[i] != a && p[i] != b && p[i] != c) ++i;
    return i;
}

// The offset of the last c in p[0, n), or n when there is none.
inline size_t FindLast(const char* p, size_t n, char c) {
    size_t end = n;
#if defined(__SSE2__)
    for (; end >= 16; end -= 16)
        if (const unsigned m = Mask16(p + end - 16, c))
            return end - 16 + size_t(31 - std::countl_zero(m));
#endif
    if constexpr (kWords) {
        for (; end >= 8; end -= 8)
            if (const uint64_t m = Equal(Load(p + end - 8), c))
                return end - 8 + size_t(63 - std::countl_zero(m)) / 8;
    }
    while (end > 0)
        if (p[--end] == c) return end;
    return n;
}

}  // namespace ZbkConvert::zbk_bytes
