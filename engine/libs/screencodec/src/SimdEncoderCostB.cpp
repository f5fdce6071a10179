// Vector forms of the encoder's difference, cost, activity and hash kernels of set B (SSE4.1 and
// SSE4.2). Each returns exactly what its plain twin returns, for every input; shapes a form has
// no straight-line path for are handed to the plain twin.
#include <cstddef>
#include <cstring>

#include "BlockHash.h"
#include "EncPixel.h"
#include "KernelFill.h"

#if defined(__x86_64__) || defined(__i386__)
#define TOVRIC_COST_B_X86 1
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse2,ssse3,sse4.1,sse4.2"))), \
                             apply_to = function)
#else
#pragma GCC target("sse2,ssse3,sse4.1,sse4.2")
#endif
#include <nmmintrin.h>
#include <smmintrin.h>
#include <tmmintrin.h>
#endif

namespace tovric {

#ifdef TOVRIC_COST_B_X86

namespace {

inline __m128i load8(const void* p) {
    return _mm_loadl_epi64(static_cast<const __m128i*>(p));
}
inline __m128i load16(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void store16(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

inline int hsum32(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
    return _mm_cvtsi128_si32(v);
}

// Differences of four 16-bit samples each, in 32-bit lanes.
inline __m128i diff4_s16(const int16_t* a, const int16_t* b) {
    return _mm_sub_epi32(_mm_cvtepi16_epi32(load8(a)), _mm_cvtepi16_epi32(load8(b)));
}

// Raw CRC-32C register update over `bytes` bytes (a multiple of 8).
inline uint32_t crc_raw(uint32_t h, const uint8_t* p, int bytes) {
#if defined(__x86_64__)
    uint64_t r = h;
    for (int i = 0; i < bytes; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        r = _mm_crc32_u64(r, v);
    }
    return static_cast<uint32_t>(r);
#else
    for (int i = 0; i < bytes; i += 4) {
        uint32_t v;
        std::memcpy(&v, p + i, 4);
        h = _mm_crc32_u32(h, v);
    }
    return h;
#endif
}

// Planes chained as the plain hashes chain them: each plane starts from the finished hash
// (the inverted register) of the one before.
inline uint32_t hash_3planes(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, int bytes) {
    uint32_t h = ~crc_raw(0xFFFFFFFFu, p0, bytes);
    h = ~crc_raw(h, p1, bytes);
    return ~crc_raw(h, p2, bytes);
}

}  // namespace

// Sum of |a - b| with a -1 result when any difference reaches 128: the whole block is read and
// bit 7 of the OR of all absolute differences is tested once at the end.
int sad_u8_capped_sse41(int width, int height, const uint8_t* a, const uint8_t* b, int a_stride,
                        int b_stride) {
    if (width != 16 && width != 8) return sad_u8_capped(width, height, a, b, a_stride, b_stride);
    __m128i sum = _mm_setzero_si128(), any = _mm_setzero_si128();
    for (int y = 0; y < height; ++y) {
        const uint8_t* pa = a + static_cast<ptrdiff_t>(y) * a_stride;
        const uint8_t* pb = b + static_cast<ptrdiff_t>(y) * b_stride;
        const __m128i va = width == 16 ? load16(pa) : load8(pa);
        const __m128i vb = width == 16 ? load16(pb) : load8(pb);
        any = _mm_or_si128(any, _mm_or_si128(_mm_subs_epu8(va, vb), _mm_subs_epu8(vb, va)));
        sum = _mm_add_epi64(sum, _mm_sad_epu8(va, vb));
    }
    if (!_mm_testz_si128(any, _mm_set1_epi8(static_cast<char>(0x80)))) return -1;
    return _mm_cvtsi128_si32(_mm_add_epi64(sum, _mm_srli_si128(sum, 8)));
}

// dst = src - 128 for widths that are multiples of 4.
void u8_to_s16_centred_sse2(int width, int height, const uint8_t* src, int src_stride,
                            int dst_stride, int16_t* dst) {
    if (width <= 0 || width % 4 != 0)
        return u8_to_s16_centred(width, height, src, src_stride, dst_stride, dst);
    const __m128i zero = _mm_setzero_si128(), c128 = _mm_set1_epi16(128);
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<ptrdiff_t>(y) * src_stride;
        int16_t* d = dst + static_cast<ptrdiff_t>(y) * dst_stride;
        int x = 0;
        for (; x + 8 <= width; x += 8)
            store16(d + x, _mm_sub_epi16(_mm_unpacklo_epi8(load8(s + x), zero), c128));
        if (x < width) {
            int32_t v;
            std::memcpy(&v, s + x, 4);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + x),
                             _mm_sub_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), c128));
        }
    }
}

int sad_s16_sse41(int width, int height, const int16_t* a, const int16_t* b, int a_stride,
                  int b_stride) {
    if (width <= 0 || width % 4 != 0) return sad_s16(width, height, a, b, a_stride, b_stride);
    __m128i acc = _mm_setzero_si128();
    for (int y = 0; y < height; ++y) {
        const int16_t* pa = a + static_cast<ptrdiff_t>(y) * a_stride;
        const int16_t* pb = b + static_cast<ptrdiff_t>(y) * b_stride;
        for (int x = 0; x < width; x += 4)
            acc = _mm_add_epi32(acc, _mm_abs_epi32(diff4_s16(pa + x, pb + x)));
    }
    return hsum32(acc);
}

// Squares of differences up to 65535 fit 32 unsigned bits; the sum wraps as the plain one does.
uint32_t ssd_s16_sse41(int width, int height, const int16_t* a, const int16_t* b, int a_stride,
                       int b_stride) {
    if (width <= 0 || width % 4 != 0) return ssd_s16(width, height, a, b, a_stride, b_stride);
    __m128i acc = _mm_setzero_si128();
    for (int y = 0; y < height; ++y) {
        const int16_t* pa = a + static_cast<ptrdiff_t>(y) * a_stride;
        const int16_t* pb = b + static_cast<ptrdiff_t>(y) * b_stride;
        for (int x = 0; x < width; x += 4) {
            const __m128i d = diff4_s16(pa + x, pb + x);
            acc = _mm_add_epi32(acc, _mm_mullo_epi32(d, d));
        }
    }
    return static_cast<uint32_t>(hsum32(acc));
}

// Sobel activity, 16-bit lane sums (the result is the same modulo 65536).
uint16_t edge_activity_16x16_sse41(const uint8_t* p) {
    const __m128i keep14 = _mm_set_epi16(0, 0, -1, -1, -1, -1, -1, -1);
    __m128i acc = _mm_setzero_si128();
    // Per row, lo: x 0-7, hi: x 8-15 of columns x (c0), 2 * x+1 (c1) and x+2 (c2).
    __m128i c0[3][2], c1[3][2], c2[3][2];
    auto prep = [&](int slot, const uint8_t* row) {
        const __m128i r = load16(row), r1 = _mm_srli_si128(r, 1), r2 = _mm_srli_si128(r, 2);
        c0[slot][0] = _mm_cvtepu8_epi16(r);
        c0[slot][1] = _mm_cvtepu8_epi16(_mm_srli_si128(r, 8));
        c1[slot][0] = _mm_slli_epi16(_mm_cvtepu8_epi16(r1), 1);
        c1[slot][1] = _mm_slli_epi16(_mm_cvtepu8_epi16(_mm_srli_si128(r1, 8)), 1);
        c2[slot][0] = _mm_cvtepu8_epi16(r2);
        c2[slot][1] = _mm_cvtepu8_epi16(_mm_srli_si128(r2, 8));
    };
    prep(0, p);
    prep(1, p + 16);
    for (int y = 0; y < 14; ++y) {
        const int s0 = y % 3, s1 = (y + 1) % 3, s2 = (y + 2) % 3;
        prep(s2, p + 16 * (y + 2));
        for (int h = 0; h < 2; ++h) {
            const __m128i top = _mm_add_epi16(_mm_add_epi16(c0[s0][h], c1[s0][h]), c2[s0][h]);
            const __m128i bot = _mm_add_epi16(_mm_add_epi16(c0[s2][h], c1[s2][h]), c2[s2][h]);
            const __m128i right =
                _mm_add_epi16(_mm_add_epi16(c2[s0][h], c2[s2][h]), _mm_slli_epi16(c2[s1][h], 1));
            const __m128i left =
                _mm_add_epi16(_mm_add_epi16(c0[s0][h], c0[s2][h]), _mm_slli_epi16(c0[s1][h], 1));
            __m128i t = _mm_add_epi16(_mm_abs_epi16(_mm_sub_epi16(top, bot)),
                                      _mm_abs_epi16(_mm_sub_epi16(right, left)));
            if (h == 1) t = _mm_and_si128(t, keep14);
            acc = _mm_add_epi16(acc, t);
        }
    }
    acc = _mm_add_epi16(acc, _mm_srli_si128(acc, 8));
    acc = _mm_add_epi16(acc, _mm_srli_si128(acc, 4));
    acc = _mm_add_epi16(acc, _mm_srli_si128(acc, 2));
    return static_cast<uint16_t>(_mm_extract_epi16(acc, 0));
}

// Two-level Haar analysis; absolute values and maxima with the SSSE3 and SSE4.1 instructions.
void haar_activity_u8_sse41(const uint8_t* block, int16_t* out, int16_t* maxima, int stride) {
    const __m128i lo16 = _mm_set1_epi32(0xFFFF);
    for (int k = 0; k < 8; ++k) {
        const __m128i r0 = load16(block + static_cast<ptrdiff_t>(2 * k) * stride);
        const __m128i r1 = load16(block + static_cast<ptrdiff_t>(2 * k + 1) * stride);
        int16_t* f = out + 32 * k;
        __m128i mx[2];
        for (int half = 0; half < 2; ++half) {
            const __m128i v0 = _mm_cvtepu8_epi16(half ? _mm_srli_si128(r0, 8) : r0);
            const __m128i v1 = _mm_cvtepu8_epi16(half ? _mm_srli_si128(r1, 8) : r1);
            const __m128i s0 = _mm_srli_epi32(v0, 16), s1 = _mm_srli_epi32(v1, 16);
            const __m128i a = _mm_add_epi16(v0, s0), b = _mm_add_epi16(v1, s1);
            const __m128i c = _mm_sub_epi16(v0, s0), d = _mm_sub_epi16(v1, s1);
            const __m128i l = _mm_add_epi16(a, b), v = _mm_sub_epi16(a, b);
            const __m128i h = _mm_add_epi16(c, d), dd = _mm_sub_epi16(c, d);
            store16(f + 8 * half, _mm_or_si128(_mm_and_si128(l, lo16), _mm_slli_epi32(h, 16)));
            store16(f + 16 + 8 * half,
                    _mm_or_si128(_mm_and_si128(v, lo16), _mm_slli_epi32(dd, 16)));
            mx[half] = _mm_and_si128(
                _mm_max_epu16(_mm_max_epu16(_mm_abs_epi16(h), _mm_abs_epi16(v)), _mm_abs_epi16(dd)),
                lo16);
        }
        store16(maxima + 8 * k, _mm_packus_epi32(mx[0], mx[1]));
    }
    int16_t* g = out + 256;
    const __m128i first = _mm_set_epi32(0, -1, 0, -1);  // 16-bit lanes 0, 1 of each group of 4
    for (int i = 0; i < 32; ++i) {
        const __m128i v = load16(out + 8 * i);
        const __m128i s = _mm_shuffle_epi32(v, 0xB1);
        store16(g + 8 * i, _mm_blendv_epi8(_mm_sub_epi16(s, v), _mm_add_epi16(v, s), first));
    }
    for (int n = 0; n < 4; ++n) {
        for (int r = 4 * n; r <= 4 * n + 1; ++r) {
            for (int x = 0; x < 16; x += 8) {
                const __m128i a = load16(g + 16 * r + x), b = load16(g + 16 * (r + 2) + x);
                store16(g + 16 * r + x, _mm_add_epi16(a, b));
                store16(g + 16 * (r + 2) + x, _mm_sub_epi16(a, b));
            }
        }
    }
}

uint32_t hash_3planes_16B_sse42(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2) {
    return hash_3planes(p0, p1, p2, 16);
}

uint32_t hash_3planes_256B_sse42(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2) {
    return hash_3planes(p0, p1, p2, 256);
}

// One 16-sample row of the alpha plane, as the plain form hashes it.
uint32_t hash_1plane_16B_sse42(const uint8_t* p) {
    return ~crc_raw(0xFFFFFFFFu, p, 16);
}

void fill_enc_set_b_cost(TovricEncTable* t, const TovricCpuFeatures& f) {
    if (!f.sse2 || !f.ssse3 || !f.sse41) return;
    t->u8_to_s16_centred = u8_to_s16_centred_sse2;
    t->sad_u8_capped = sad_u8_capped_sse41;
    t->sad_s16 = sad_s16_sse41;
    t->ssd_s16 = ssd_s16_sse41;
    t->edge_activity_16x16 = edge_activity_16x16_sse41;
    t->haar_activity_u8 = haar_activity_u8_sse41;
    if (!f.sse42) return;
    t->hash_3planes_16B = hash_3planes_16B_sse42;
    t->hash_3planes_256B = hash_3planes_256B_sse42;
    t->hash_1plane_16B = hash_1plane_16B_sse42;
}

#else  // not x86: the plain kernels stay

void fill_enc_set_b_cost(TovricEncTable*, const TovricCpuFeatures&) {}

#endif

}  // namespace tovric

#if defined(TOVRIC_COST_B_X86) && defined(__clang__)
#pragma clang attribute pop
#endif
