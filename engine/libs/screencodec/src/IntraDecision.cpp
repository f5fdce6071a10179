// The content class of a macroblock: a few counts over its samples that tell flat text, few-colour
// drawings and photographic content apart, so that the macroblock loop picks a coding method.
#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>

#include "tovric/Encoder.h"

namespace tovric {

namespace {

// Largest absolute difference of a sample to its predecessor (left neighbour; first sample of a
// row: the first sample of the row above; the very first sample: itself). A row at a time: its
// samples against the same samples shifted by one.
int max_step(const uint8_t* p, int stride) {
    int first = 0;
    __m128i m = _mm_setzero_si128();
    for (int y = 0; y < 16; ++y) {
        const uint8_t* r = p + y * stride;
        if (y) first = std::max(first, std::abs(r[0] - r[-stride]));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
        const __m128i next = _mm_srli_si128(a, 1);  // lane x holds r[x + 1]
        const __m128i d = _mm_or_si128(_mm_subs_epu8(a, next), _mm_subs_epu8(next, a));
        m = _mm_max_epu8(m, _mm_slli_si128(d, 1));  // lane 15 compared r[15] with nothing
    }
    m = _mm_max_epu8(m, _mm_srli_si128(m, 8));
    m = _mm_max_epu8(m, _mm_srli_si128(m, 4));
    m = _mm_max_epu8(m, _mm_srli_si128(m, 2));
    m = _mm_max_epu8(m, _mm_srli_si128(m, 1));
    return std::max(first, _mm_cvtsi128_si32(m) & 0xFF);
}

}  // namespace

int classify_macroblock(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, int stride,
                        int chroma_limit) {
    bool seen[256] = {};
    int distinct = 0, flat = 0, jumps = 0, lo = 255, hi = 0;
    for (int y = 0; y < 16; ++y) {
        const uint8_t* r = p0 + y * stride;
        for (int x = 0; x < 16; ++x) {
            distinct += seen[r[x]] ? 0 : 1;
            seen[r[x]] = true;
        }
        const int d0 = r[0] - (y ? r[-stride] : r[0]);
        flat += d0 == 0 ? 1 : 0;
        jumps += std::abs(d0) > 80 ? 1 : 0;
        // The rest of the row against the left neighbour (loops the compiler vectorises).
        for (int x = 1; x < 16; ++x) {
            const int d = r[x] - r[x - 1];
            flat += d == 0 ? 1 : 0;
            jumps += std::abs(d) > 80 ? 1 : 0;
        }
        for (int x = 0; x < 16; ++x) {
            lo = std::min(lo, int{r[x]});
            hi = std::max(hi, int{r[x]});
        }
    }
    // The colour planes' steps matter to two of the classes only.
    const auto chroma_max = [&] { return std::max(max_step(p1, stride), max_step(p2, stride)); };
    if (jumps <= 30 && flat <= 150 - 5 * jumps) return chroma_max() <= chroma_limit + 15 ? 1 : 0;
    if (flat > 250) return 2;
    if (hi - lo < 10) return 3;
    if (distinct > 4 && (flat < 190 || hi - lo < 250 || distinct > 20)) {
        if (chroma_max() < chroma_limit) return 5;
        return distinct <= 32 ? 2 : 0;
    }
    return 2;
}

}  // namespace tovric
