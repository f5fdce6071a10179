// Vector forms of the premultiplication. Each colour byte is widened to 16 bits and multiplied by
// its pixel's alpha (alpha by 255, which gives alpha back), then divided by 255 with
// MulDiv255's rounding: t = a x c + 128, (t + (t >> 8)) >> 8. A group of wholly opaque pixels is
// left as it is.
#include "Premultiply.h"

#ifdef TOVRIC_SIMD_PREMULTIPLY_X86
#include <immintrin.h>

namespace tovric {

namespace {

// The attribute turns on the instruction set for one function, so the rest of the file can be
// built for the base processor. The price is that a caller must know the processor has the set
// before it enters such a function.
#define TOVRIC_SSE2 __attribute__((target("sse2")))
#define TOVRIC_AVX2 __attribute__((target("avx2")))

// The multiplier lanes of two pixels in 16-bit lanes: alpha for the colour, 255 for alpha.
TOVRIC_SSE2 inline __m128i mul_div_255_x2(__m128i px16, __m128i alpha_keep, __m128i alpha_lane) {
    // Selector 0xFF copies 16-bit lane 3 of each four-lane group, a pixel's alpha, over the whole
    // group, so each colour lane meets its own pixel's alpha.
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, 0xFF), 0xFF);
    // Alpha's own lane is cleared and set to 255. For alpha 128 that gives 32640 + 128 = 32768,
    // and the rounding returns 128.
    a = _mm_or_si128(_mm_andnot_si128(alpha_lane, a), alpha_keep);
    // The largest value, 255 x 255 + 128 = 65153, fits 16 unsigned bits, so the low half of the
    // product is enough. It can set the top bit, hence the logical shifts below. Colour 200 at
    // alpha 128: 25728, plus 100, shifted by 8, gives 100.
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(px16, a), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

TOVRIC_AVX2 inline __m256i mul_div_255_x4(__m256i px16, __m256i alpha_keep, __m256i alpha_lane) {
    __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px16, 0xFF), 0xFF);
    a = _mm256_or_si256(_mm256_andnot_si256(alpha_lane, a), alpha_keep);
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(px16, a), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

}  // namespace

// Works in place and returns true when the whole buffer was opaque, which includes a null or empty
// one. Whole groups of four pixels are done here and the last 0 to 15 bytes go to the plain form.
TOVRIC_SSE2 bool premultiply_argb_sse2(uint8_t* p, size_t bytes) {
    if (!p) return true;
    const __m128i alpha_bytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i alpha_lane = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i alpha_keep = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i zero = _mm_setzero_si128();
    size_t n = bytes / 16;
    int opaque = 0xFFFF;
    for (; n; --n, p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // An opaque pixel compares equal in all 32 bits and sets four mask bits, so 0xFFFF means
        // four opaque pixels.
        const int alpha_255 =
            _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alpha_bytes), alpha_bytes));
        opaque &= alpha_255;
        // The loop header still advances p, so skipping the store loses no ground.
        if (alpha_255 == 0xFFFF) continue;
        const __m128i lo = mul_div_255_x2(_mm_unpacklo_epi8(v, zero), alpha_keep, alpha_lane);
        const __m128i hi = mul_div_255_x2(_mm_unpackhi_epi8(v, zero), alpha_keep, alpha_lane);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(lo, hi));
    }
    // The tail runs before the results are combined. Written inside the && it would be skipped
    // once an earlier pixel was translucent, and its bytes would stay unmultiplied.
    const bool tail = premultiply_argb_plain(p, bytes % 16);
    return opaque == 0xFFFF && tail;
}

// The SSE2 form takes the remainder: 60 bytes are split into 32 here, 16 there and 12 in the plain
// form. The return value means the same in all three.
TOVRIC_AVX2 bool premultiply_argb_avx2(uint8_t* p, size_t bytes) {
    if (!p) return true;
    const __m256i alpha_bytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i alpha_lane = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
    const __m256i alpha_keep =
        _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
    const __m256i zero = _mm256_setzero_si256();
    size_t n = bytes / 32;
    uint32_t opaque = 0xFFFFFFFFu;
    for (; n; --n, p += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const uint32_t alpha_255 = static_cast<uint32_t>(_mm256_movemask_epi8(
            _mm256_cmpeq_epi32(_mm256_and_si256(v, alpha_bytes), alpha_bytes)));
        opaque &= alpha_255;
        if (alpha_255 == 0xFFFFFFFFu) continue;
        // Unpacking and packing work within each 128-bit half, so the pixels keep their places.
        const __m256i lo = mul_div_255_x4(_mm256_unpacklo_epi8(v, zero), alpha_keep, alpha_lane);
        const __m256i hi = mul_div_255_x4(_mm256_unpackhi_epi8(v, zero), alpha_keep, alpha_lane);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_packus_epi16(lo, hi));
    }
    const bool tail = premultiply_argb_sse2(p, bytes % 32);
    return opaque == 0xFFFFFFFFu && tail;
}

// Interleaves four planes into 4-byte pixels, plane 3 being alpha, and premultiplies on the way.
// The alpha plane is tested first because its two extremes need no multiplication.
TOVRIC_AVX2 void join_premultiplied_avx2(const uint8_t* const bytes[4], int width, uint8_t* out) {
    const uint8_t* b0 = bytes[0];
    const uint8_t* b1 = bytes[1];
    const uint8_t* b2 = bytes[2];
    const uint8_t* b3 = bytes[3];
    const __m256i alpha_lane = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
    const __m256i alpha_keep =
        _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
    const __m256i zero = _mm256_setzero_si256();
    const __m128i zero128 = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi8(-1);
    int x = 0;
    for (; x + 16 <= width; x += 16, out += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b3 + x));
        __m256i* d = reinterpret_cast<__m256i*>(out);
        // The test is true when a has no bit set. Alpha 0 turns any colour into 0, so zeros are
        // the exact result and the colour planes need not be loaded.
        if (_mm_testc_si128(zero128, a)) {  // every alpha 0
            _mm256_storeu_si256(d, zero);
            _mm256_storeu_si256(d + 1, zero);
            continue;
        }
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b0 + x));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b1 + x));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b2 + x));
        // Bytes pair up as b0 b1 and b2 a; the 16-bit unpack below joins the pairs into whole
        // pixels. _mm256_set_m128i takes the upper half first, so the unpackhi result, the later
        // pixels, is its first argument.
        const __m128i lo01 = _mm_unpacklo_epi8(v0, v1), hi01 = _mm_unpackhi_epi8(v0, v1);
        const __m128i lo23 = _mm_unpacklo_epi8(v2, a), hi23 = _mm_unpackhi_epi8(v2, a);
        // Pixels 0-7 and 8-15, in order.
        const __m256i first =
            _mm256_set_m128i(_mm_unpackhi_epi16(lo01, lo23), _mm_unpacklo_epi16(lo01, lo23));
        const __m256i second =
            _mm256_set_m128i(_mm_unpackhi_epi16(hi01, hi23), _mm_unpacklo_epi16(hi01, hi23));
        if (_mm_testc_si128(a, ones)) {  // every alpha 255
            _mm256_storeu_si256(d, first);
            _mm256_storeu_si256(d + 1, second);
            continue;
        }
        for (int k = 0; k < 2; ++k) {
            const __m256i v = k == 0 ? first : second;
            const __m256i lo =
                mul_div_255_x4(_mm256_unpacklo_epi8(v, zero), alpha_keep, alpha_lane);
            const __m256i hi =
                mul_div_255_x4(_mm256_unpackhi_epi8(v, zero), alpha_keep, alpha_lane);
            _mm256_storeu_si256(d + k, _mm256_packus_epi16(lo, hi));
        }
    }
    // At most 15 pixels remain. out has already moved past the finished groups while the plane
    // pointers have not, so only the planes are indexed with x.
    const int rest = width - x;
    for (int i = 0; i < rest; ++i) {
        out[4 * i] = b0[x + i];
        out[4 * i + 1] = b1[x + i];
        out[4 * i + 2] = b2[x + i];
        out[4 * i + 3] = b3[x + i];
    }
    premultiply_argb_plain(out, static_cast<size_t>(rest) * 4);
}

bool premultiply_has_avx2() {
    // The static keeps the answer of the first call, so the processor is queried once.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

}  // namespace tovric

#endif  // TOVRIC_SIMD_PREMULTIPLY_X86
