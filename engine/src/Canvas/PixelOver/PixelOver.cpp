/*
 * Lays premultiplied 32-bit pixels over each other row by row, with two roundings that must not be
 * mixed. BlendOver goes through OverRowAvx2 or OverRowSse2 and rounds as OverPixel does; the
 * ComposeLayers family goes through Compose and a row function that rounds as OverPixelAsQt does.
 * The vector loops handle whole groups and pass the leftover pixels to narrower code, so vector
 * and scalar arithmetic have to agree to the byte. The row functions are picked once by processor
 * and kept in function-local statics, the only state held between calls. IsClearArea shares the
 * zero test that Compose uses to drop empty rows.
 */
#include "Canvas/PixelOver/PixelOver.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Orvi {

namespace {

// One pixel: the channels two at a time in 16-bit lanes of a 32-bit word.
uint32_t OverPixel(uint32_t s, uint32_t d) {
    // Only the source's alpha matters here; the target's alpha is blended like a colour channel,
    // in the ag pair.
    const uint32_t ia = 255 - (s >> 24);
    auto mul = [ia](uint32_t x) {  // x = two channels at bits 0-7 and 16-23
        // A lane peaks at 255 x 255 + 128 = 65153, below 65536, so nothing carries into the
        // neighbouring channel. For d = 200 and ia = 127: 25400 + 128 = 25528, plus 25528 >> 8 =
        // 99 gives 25627, and >> 8 gives 100.
        uint32_t t = x * ia + 0x00800080u;
        return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    };
    auto add = [](uint32_t x, uint32_t y) {  // saturating, two channels
        uint32_t t = x + y;
        // A lane that overflowed has bit 8 set, so the subtraction leaves 0xFF there and the or
        // forces 255: 200 + 100 = 300 ends as 255. A lane without overflow only gets bit 8, which
        // the mask drops.
        t |= 0x01000100u - ((t >> 8) & 0x00FF00FFu);
        return t & 0x00FF00FFu;
    };
    const uint32_t rb = add(s & 0x00FF00FFu, mul(d & 0x00FF00FFu));
    const uint32_t ag = add((s >> 8) & 0x00FF00FFu, mul((d >> 8) & 0x00FF00FFu));
    return rb | ag << 8;
}

// The channels of the pixels (16-bit lanes) times (255 - their alpha), rounded as pixman
// rounds: t = d x ia + 128, then (t + t / 256) / 256, which is t x 257 / 65536.
__m128i MulInverseAlpha(__m128i d16, __m128i a16) {
    // The low half of the product is enough, since 255 x 255 + 128 fits in 16 unsigned bits. The
    // high multiply below has to be the unsigned one, because t can exceed 32767.
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(d16, a16), _mm_set1_epi16(0x0080));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(0x0101));
}

// Four pixels: s + d x (255 - sa) / 255, saturated.
__m128i Over4(__m128i sv, __m128i dv) {
    const __m128i zero = _mm_setzero_si128();
    // 255 - alpha of each pixel, in all four 16-bit lanes of its channels.
    __m128i ia = _mm_xor_si128(_mm_srli_epi32(sv, 24), _mm_set1_epi32(0xFF));
    // The value sits in the low 16 bits of each pixel; copying it to the high 16 and then
    // unpacking ia with itself fills all four channel lanes of each pixel.
    ia = _mm_or_si128(ia, _mm_slli_epi32(ia, 16));
    const __m128i lo = MulInverseAlpha(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi32(ia, ia));
    const __m128i hi = MulInverseAlpha(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi32(ia, ia));
    return _mm_adds_epu8(sv, _mm_packus_epi16(lo, hi));
}

// Unaligned loads and stores are used, so rows need no 16-byte alignment.
void OverRowSse2(uint32_t* d, const uint32_t* s, int width) {
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), Over4(sv, dv));
    }
    // Up to three pixels remain; OverPixel rounds and saturates as Over4 does, so a pixel's result
    // does not depend on its column.
    for (; x < width; ++x) d[x] = OverPixel(s[x], d[x]);
}

// The same eight pixels at a time (the unpacks and the pack work within each 128-bit half, so
// the pixels keep their order).
__attribute__((target("avx2"))) void OverRowAvx2(uint32_t* d, const uint32_t* s, int width) {
    // The target attribute compiles just this function for AVX2, so it may run only after the
    // processor check in PickOverRow.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i half = _mm256_set1_epi16(0x0080), spread = _mm256_set1_epi16(0x0101);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
        __m256i ia = _mm256_xor_si256(_mm256_srli_epi32(sv, 24), _mm256_set1_epi32(0xFF));
        ia = _mm256_or_si256(ia, _mm256_slli_epi32(ia, 16));
        const __m256i dl = _mm256_unpacklo_epi8(dv, zero), dh = _mm256_unpackhi_epi8(dv, zero);
        const __m256i tl =
            _mm256_add_epi16(_mm256_mullo_epi16(dl, _mm256_unpacklo_epi32(ia, ia)), half);
        const __m256i th =
            _mm256_add_epi16(_mm256_mullo_epi16(dh, _mm256_unpackhi_epi32(ia, ia)), half);
        const __m256i lo = _mm256_mulhi_epu16(tl, spread), hi = _mm256_mulhi_epu16(th, spread);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x),
                            _mm256_adds_epu8(sv, _mm256_packus_epi16(lo, hi)));
    }
    // Up to seven pixels remain: at most one group of four, then single pixels.
    OverRowSse2(d + x, s + x, width - x);
}

// QPainter's source-over of one pixel: every channel s + d x (255 - sa) / 255, the product rounded
// (t + t / 256 + 128) / 256 for t = d x (255 - sa), the sum kept to 8 bits.
uint32_t OverPixelAsQt(uint32_t s, uint32_t d) {
    // The rounding differs from OverPixel in when 128 is added. For d = 253 and source alpha 64, t
    // = 253 x 191 = 48323: here 48323 + 188 + 128 = 48639 gives 189, while OverPixel gets 48451 +
    // 189 = 48640 and so 190.
    const uint32_t ia = 255 - (s >> 24);
    auto mul = [ia](uint32_t x) {  // x = two channels at bits 0-7 and 16-23
        const uint32_t t = x * ia;
        return ((t + ((t >> 8) & 0x00FF00FFu) + 0x00800080u) >> 8) & 0x00FF00FFu;
    };
    // The mask wraps a sum over 255 instead of saturating it. Premultiplied pixels never get
    // there, as s is at most sa and the product at most 255 - sa.
    const uint32_t rb = ((s & 0x00FF00FFu) + mul(d & 0x00FF00FFu)) & 0x00FF00FFu;
    const uint32_t ag = (((s >> 8) & 0x00FF00FFu) + mul((d >> 8) & 0x00FF00FFu)) & 0x00FF00FFu;
    return rb | ag << 8;
}

// The most layers one row pass takes; a taller stack is composed in passes over the target.
constexpr size_t kRowLayers = 16;

// The upper layers of a row: their pixels in it.
struct UpperRows {
    // Borrowed pointers, lowest layer first; entries from count on are not initialised.
    const uint32_t* rows[kRowLayers];
    size_t count = 0;
};

// True when size bytes from bytes are all zero: whole 64-byte blocks or'ed together, then the
// rest.
bool BytesClear(const uint8_t* bytes, size_t size) {
    size_t i = 0;
    for (; i + 64 <= size; i += 64) {
        uint64_t any = 0;
        for (size_t k = 0; k < 64; k += 8) {
            uint64_t v;
            // Copying through memcpy lets the bytes have any alignment. Testing once per block
            // keeps the inner loop free of branches and still stops early on a drawn row.
            std::memcpy(&v, bytes + i + k, 8);
            any |= v;
        }
        if (any) return false;
    }
    for (; i < size; ++i)
        if (bytes[i]) return false;
    // A size of 0 also ends here and counts as clear.
    return true;
}

// The width must not be negative, as the cast would turn it into a huge size; Compose returns
// before that.
bool RowClear(const uint32_t* row, int width) {
    return BytesClear(reinterpret_cast<const uint8_t*>(row), static_cast<size_t>(width) * 4);
}

// All layers of a pixel are read before it is written, so d may be the same row as base, which
// Compose relies on in its later passes.
void ComposeRowPlain(uint32_t* d, const uint32_t* base, const UpperRows& upper, int width) {
    for (int x = 0; x < width; ++x) {
        uint32_t v = base[x];
        for (size_t k = 0; k < upper.count; ++k) v = OverPixelAsQt(upper.rows[k][x], v);
        d[x] = v;
    }
}

// Eight pixels at a time (the unpacks and the pack work within each 128-bit half, so the pixels
// keep their order); a clear group of an upper layer is left out, an opaque one replaces.
__attribute__((target("avx2"))) void ComposeRowAvx2(uint32_t* d, const uint32_t* base,
                                                    const UpperRows& upper, int width) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i half = _mm256_set1_epi16(0x0080);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + x));
        for (size_t k = 0; k < upper.count; ++k) {
            const __m256i sv =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper.rows[k] + x));
            // Skipping is exact, not an approximation: with alpha 0 the product d x 255 rounds
            // back to d.
            if (_mm256_testz_si256(sv, sv)) continue;
            // True only when all eight alphas are 255; the product would then round to 0 and leave
            // s. A group mixing opaque and other pixels takes the full arithmetic below, with the
            // same result.
            if (_mm256_testc_si256(sv, alpha)) {
                dv = sv;
                continue;
            }
            __m256i ia = _mm256_xor_si256(_mm256_srli_epi32(sv, 24), _mm256_set1_epi32(0xFF));
            ia = _mm256_or_si256(ia, _mm256_slli_epi32(ia, 16));
            __m256i lo =
                _mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, zero), _mm256_unpacklo_epi32(ia, ia));
            __m256i hi =
                _mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, zero), _mm256_unpackhi_epi32(ia, ia));
            // t / 256 is taken before 128 is added, as in OverPixelAsQt; the other order would
            // give BlendOver's rounding. The lane peaks at 65025 + 254 + 128 = 65407, so it does
            // not overflow.
            lo = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_add_epi16(lo, _mm256_srli_epi16(lo, 8)), half), 8);
            hi = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_add_epi16(hi, _mm256_srli_epi16(hi, 8)), half), 8);
            // The wrapping add matches the mask in OverPixelAsQt; a saturating one would differ
            // from it on pixels that are not premultiplied.
            dv = _mm256_add_epi8(sv, _mm256_packus_epi16(lo, hi));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), dv);
    }
    // The leftover pixels need every upper pointer moved on by x, in step with d and base.
    UpperRows rest;
    rest.count = upper.count;
    for (size_t k = 0; k < upper.count; ++k) rest.rows[k] = upper.rows[k] + x;
    ComposeRowPlain(d + x, base + x, rest, width - x);
}

// The same four pixels at a time.
void ComposeRowSse2(uint32_t* d, const uint32_t* base, const UpperRows& upper, int width) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(0x0080);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + x));
        for (size_t k = 0; k < upper.count; ++k) {
            const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper.rows[k] + x));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(sv, zero)) == 0xFFFF) continue;
            // SSE2 lacks the test instructions used above, so the bytes are compared and the mask
            // must have all 16 bits set.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sv, alpha), alpha)) == 0xFFFF) {
                dv = sv;
                continue;
            }
            __m128i ia = _mm_xor_si128(_mm_srli_epi32(sv, 24), _mm_set1_epi32(0xFF));
            ia = _mm_or_si128(ia, _mm_slli_epi32(ia, 16));
            __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi32(ia, ia));
            __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi32(ia, ia));
            lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), half), 8);
            hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), half), 8);
            dv = _mm_add_epi8(sv, _mm_packus_epi16(lo, hi));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), dv);
    }
    UpperRows rest;
    rest.count = upper.count;
    for (size_t k = 0; k < upper.count; ++k) rest.rows[k] = upper.rows[k] + x;
    ComposeRowPlain(d + x, base + x, rest, width - x);
}

using ComposeRow = void (*)(uint32_t*, const uint32_t*, const UpperRows&, int);

// Runs a stack in passes of up to kRowLayers upper layers, the first pass also taking the base. A
// stack of 40 goes as layers 0-16, 17-32 and 33-39. Splitting changes no byte, because the row
// functions round to 8 bits after each layer anyway.
void Compose(ComposeRow composeRow, uint8_t* dst, size_t dstStride, const LayerRows* layers,
             size_t count, int width, int height) {
    if (!dst || !layers || count == 0 || width <= 0 || height <= 0) return;
    // A stack taller than one pass takes: its first layers composed, the rest laid over them.
    const size_t first = std::min(count, kRowLayers + 1);
    for (int y = 0; y < height; ++y) {
        uint32_t* d = reinterpret_cast<uint32_t*>(dst + y * dstStride);
        const uint32_t* base =
            reinterpret_cast<const uint32_t*>(layers[0].pixels + y * layers[0].stride);
        UpperRows upper;
        for (size_t k = 1; k < first; ++k) {
            const uint32_t* row =
                reinterpret_cast<const uint32_t*>(layers[k].pixels + y * layers[k].stride);
            // At most kRowLayers rows can be added, as first is at most kRowLayers + 1 and k
            // starts at 1.
            if (!RowClear(row, width)) upper.rows[upper.count++] = row;
        }
        if (upper.count == 0) {
            // The base may already be the target, in which case there is nothing to copy; memmove
            // also allows the two rows to overlap.
            if (d != base) std::memmove(d, base, static_cast<size_t>(width) * 4);
        } else {
            composeRow(d, base, upper, width);
        }
    }
    // From here dst holds the layers composed so far and serves as the base, so a row whose
    // further layers are all clear needs no work.
    for (size_t from = first; from < count; from += kRowLayers) {
        const size_t to = std::min(count, from + kRowLayers);
        for (int y = 0; y < height; ++y) {
            uint32_t* d = reinterpret_cast<uint32_t*>(dst + y * dstStride);
            UpperRows upper;
            for (size_t k = from; k < to; ++k) {
                const uint32_t* row =
                    reinterpret_cast<const uint32_t*>(layers[k].pixels + y * layers[k].stride);
                if (!RowClear(row, width)) upper.rows[upper.count++] = row;
            }
            if (upper.count) composeRow(d, d, upper, width);
        }
    }
}

ComposeRow PickComposeRow() {
    __builtin_cpu_init();
    // The fallback needs no check of its own, since SSE2 is part of every x86-64 processor.
    return __builtin_cpu_supports("avx2") ? ComposeRowAvx2 : ComposeRowSse2;
}

using OverRow = void (*)(uint32_t*, const uint32_t*, int);

OverRow PickOverRow() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? OverRowAvx2 : OverRowSse2;
}

}  // namespace

void BlendOver(uint8_t* dst, size_t dstStride, const uint8_t* src, size_t srcStride, int width,
               int height) {
    // Picked on the first call; the language makes this initialisation happen once even when
    // threads arrive together.
    static const OverRow overRow = PickOverRow();
    for (int y = 0; y < height; ++y) {
        uint32_t* d = reinterpret_cast<uint32_t*>(dst + y * dstStride);
        // With a height of 1 the source stride is never used beyond row 0, so a caller with a
        // single row may pass 0.
        const uint32_t* s = reinterpret_cast<const uint32_t*>(src + y * srcStride);
        overRow(d, s, width);
    }
}

void ComposeLayers(uint8_t* dst, size_t dstStride, const LayerRows* layers, size_t count, int width,
                   int height) {
    static const ComposeRow composeRow = PickComposeRow();
    Compose(composeRow, dst, dstStride, layers, count, width, height);
}

void ComposeLayersSse2(uint8_t* dst, size_t dstStride, const LayerRows* layers, size_t count,
                       int width, int height) {
    // Goes past the processor check but through the same Compose, so argument checks, passes and
    // skipped rows are shared and only the row arithmetic differs.
    Compose(ComposeRowSse2, dst, dstStride, layers, count, width, height);
}

void ComposeLayersPlain(uint8_t* dst, size_t dstStride, const LayerRows* layers, size_t count,
                        int width, int height) {
    Compose(ComposeRowPlain, dst, dstStride, layers, count, width, height);
}

bool IsClearArea(const uint8_t* pixels, size_t stride, int width, int height, double left,
                 double top, double right, double bottom) {
    // False means "not known to be clear", so a caller that skips clear areas still draws.
    if (!pixels || !std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) ||
        !std::isfinite(bottom))
        return false;
    // Clamped while still a double, because converting an out-of-range double to int is undefined.
    // In a picture 100 wide, left 10.5 and right 20.2 give x0 = 8 and x1 = 23, so columns 8 to 22
    // are tested.
    const int x0 = static_cast<int>(std::clamp(std::floor(left) - 2, 0.0, double(width)));
    const int y0 = static_cast<int>(std::clamp(std::floor(top) - 2, 0.0, double(height)));
    const int x1 = static_cast<int>(std::clamp(std::ceil(right) + 2, 0.0, double(width)));
    const int y1 = static_cast<int>(std::clamp(std::ceil(bottom) + 2, 0.0, double(height)));
    // A rectangle beside the picture, or with its sides swapped far enough, leaves no columns; 0
    // bytes then keeps the subtraction from wrapping and the answer is true.
    const size_t bytes = x1 > x0 ? static_cast<size_t>(x1 - x0) * 4 : 0;
    for (int y = y0; y < y1; ++y) {
        const uint8_t* row = pixels + y * stride + static_cast<size_t>(x0) * 4;
        if (!BytesClear(row, bytes)) return false;
    }
    return true;
}

}  // namespace Orvi
