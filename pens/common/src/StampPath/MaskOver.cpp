// The stamp path's last step: an opaque colour laid over 32-bit premultiplied pixels through
// an 8-bit mask, as cairo lays a solid source through an A8 mask with OVER.
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "StampLoops.h"

namespace Orvi {

namespace {

// a x b / 255 rounded as pixman rounds: t = a x b + 128, then (t + t / 256) / 256.
inline uint32_t Mul(uint32_t a, uint32_t b) {
    const uint32_t t = a * b + 0x80;
    return (t + (t >> 8)) >> 8;
}

// One row: every channel d becomes c x m + d x (255 - m), each product rounded, the sum
// saturated (the colour's alpha is 255, so the source's coverage is the mask's).
void OverRowPlain(uint32_t* d, const uint8_t* mask, int count, uint32_t argb) {
    for (int i = 0; i < count; ++i) {
        const uint32_t m = mask[i];
        if (m == 0) continue;
        if (m == 255) {
            d[i] = argb;
            continue;
        }
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t v =
                Mul((argb >> shift) & 0xFF, m) + Mul((d[i] >> shift) & 0xFF, 255 - m);
            out |= std::min(v, 255u) << shift;
        }
        d[i] = out;
    }
}

// Mul in 16-bit lanes.
[[gnu::target("avx2")]] inline __m256i Mul16(__m256i a, __m256i b, __m256i half, __m256i spread) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(a, b), half), spread);
}

// The same eight pixels a step: the products in 16-bit lanes, rounded as above (t x 257 / 65536
// is (t + t / 256) / 256 for t below 65536), the sum a saturating byte add.
[[gnu::target("avx2")]] void OverRowAvx2(uint32_t* d, const uint8_t* mask, int count,
                                         uint32_t argb) {
    const __m256i zero = _mm256_setzero_si256(), half = _mm256_set1_epi16(0x80);
    const __m256i spread = _mm256_set1_epi16(0x0101), full = _mm256_set1_epi16(255);
    const __m256i colour = _mm256_set1_epi32(static_cast<int>(argb));
    const __m256i c16 = _mm256_unpacklo_epi8(colour, zero);  // two pixels' channels a half
    // The mask byte of each pixel of four, in its four channels' lanes.
    const __m256i lanes = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 0, 0, 0,
                                           0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    for (int i = 0; i < count; i += 8) {
        // The last block of a row may be short: its mask bytes past the row count as 0, and
        // only its pixels within the row are read and written.
        const int n = std::min(count - i, 8);
        uint64_t bits = 0;
        std::memcpy(&bits, mask + i, static_cast<size_t>(n));
        if (bits == 0) continue;
        __m256i* at = reinterpret_cast<__m256i*>(d + i);
        const __m256i inside =
            _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        if (bits == ~uint64_t{0}) {
            _mm256_storeu_si256(at, colour);
            continue;
        }
        // Each pixel's mask byte in its four channels' bytes (pixels 0-3 in the low half, 4-7 in
        // the high one), then in 16-bit lanes as the unpacks of the pixels place them: pixels
        // 0-1 and 4-5 low, 2-3 and 6-7 high.
        const __m128i m8 = _mm_cvtsi64_si128(static_cast<long long>(bits));
        const __m256i spreadMask =
            _mm256_shuffle_epi8(_mm256_set_m128i(_mm_srli_si128(m8, 4), m8), lanes);
        const __m256i mLow = _mm256_unpacklo_epi8(spreadMask, zero);
        const __m256i mHigh = _mm256_unpackhi_epi8(spreadMask, zero);
        int* pixels = reinterpret_cast<int*>(d + i);
        const __m256i dv = n == 8 ? _mm256_loadu_si256(at) : _mm256_maskload_epi32(pixels, inside);
        const __m256i dl = _mm256_unpacklo_epi8(dv, zero), dh = _mm256_unpackhi_epi8(dv, zero);
        const __m256i lo = _mm256_add_epi16(Mul16(c16, mLow, half, spread),
                                            Mul16(dl, _mm256_sub_epi16(full, mLow), half, spread));
        const __m256i hi = _mm256_add_epi16(Mul16(c16, mHigh, half, spread),
                                            Mul16(dh, _mm256_sub_epi16(full, mHigh), half, spread));
        const __m256i result = _mm256_packus_epi16(lo, hi);
        if (n == 8)
            _mm256_storeu_si256(at, result);
        else
            _mm256_maskstore_epi32(pixels, inside, result);
    }
}

}  // namespace

void LayColourOver(uint8_t* pixels, int rowBytes, uint32_t argb, const uint8_t* mask,
                   int maskStride, int x, int y, int w, int h) {
    static const bool wide = __builtin_cpu_supports("avx2");
    const auto row = wide && !StampPlainLoops() ? OverRowAvx2 : OverRowPlain;
    // The rows lie far apart in a page's pixels: the next two are fetched while one is laid.
    auto fetch = [&](int j) {
        const uint8_t* from = pixels + static_cast<size_t>(y + j) * rowBytes + size_t(x) * 4;
        for (size_t at = 0; at < size_t(w) * 4; at += 64) __builtin_prefetch(from + at, 1);
    };
    for (int j = 0; j < h; ++j) {
        if (j + 2 < h) fetch(j + 2);
        row(reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y + j) * rowBytes) + x,
            mask + static_cast<size_t>(j) * maskStride, w, argb);
    }
}

}  // namespace Orvi
