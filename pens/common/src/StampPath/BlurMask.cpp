// The pens' blur mask filter: a separable Gaussian over an 8-bit mask.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "StampLoops.h"
#include "orvi/StampPath.h"

namespace Orvi {

namespace {

// The weighted sum of the 2k + 1 values from p; K > 0 fixes k at compile time, so the loop
// unrolls.
template <int K>
uint32_t WindowSum(const uint8_t* p, const uint32_t* taps, int k) {
    uint32_t acc = 0;
    if constexpr (K > 0) {
        for (int t = 0; t <= 2 * K; ++t) acc += taps[t] * p[t];
    } else {
        for (int t = 0; t <= 2 * k; ++t) acc += taps[t] * p[t];
    }
    return acc;
}

// Blurs one line of count values, step apart, through line (count + 2k bytes whose first and
// last k are 0: the outside of the mask).
template <int K>
void BlurLine(uint8_t* start, int count, ptrdiff_t step, uint8_t* line, int k,
              const uint32_t* taps) {
    uint8_t any = 0;
    for (int i = 0; i < count; ++i) any |= line[k + i] = start[i * step];
    if (!any) return;  // an empty line stays empty
    // changed: the last index j <= i + 2k where line[j] differs from line[j - 1]. A window that
    // holds one value keeps it (most of a mask is empty or full).
    int changed = 0;
    for (int j = 1; j < 2 * k; ++j)
        if (line[j] != line[j - 1]) changed = j;
    for (int i = 0; i < count; ++i) {
        const int j = i + 2 * k;
        if (line[j] != line[j - 1]) changed = j;
        start[i * step] =
            changed <= i ? line[i]
                         : static_cast<uint8_t>((WindowSum<K>(line + i, taps, k) + 32768) >> 16);
    }
}

// Masks up to this width are blurred down their columns a row at a time.
constexpr int kRowWiseWidth = 256;

// The pass down the columns of a mask of at most kRowWiseWidth columns, one output row at a
// time (the loops run across the row, so that they vectorise): row y is the taps' sum of rows
// y - K .. y + K, those above y taken from copies made before they were overwritten. empty[y]
// tells the rows that hold only 0; a row whose window holds only empty rows stays 0. The sums
// are the column pass's, so the pixels are the same.
template <int K>
[[gnu::always_inline]] inline void BlurColumns(uint8_t* pixels, int width, int height, int stride,
                                               const uint8_t* empty, const uint32_t* taps) {
    uint8_t saved[K][kRowWiseWidth];
    uint32_t sums[kRowWiseWidth];
    const size_t w = static_cast<size_t>(width);
    for (int y = 0; y < height; ++y) {
        bool any = false;
        for (int r = std::max(0, y - K); r <= std::min(height - 1, y + K) && !any; ++r)
            any = !empty[r];
        uint8_t* out = pixels + static_cast<size_t>(y) * stride;
        if (!any) {
            std::memset(saved[y % K], 0, w);
            continue;
        }
        for (size_t i = 0; i < w; ++i) sums[i] = 32768;
        for (int t = 0; t <= 2 * K; ++t) {
            const int r = y + t - K;
            if (r < 0 || r >= height || empty[r]) continue;
            const uint8_t* from = r < y ? saved[r % K] : pixels + static_cast<size_t>(r) * stride;
            const uint32_t tap = taps[t];
            for (size_t i = 0; i < w; ++i) sums[i] += tap * from[i];
        }
        std::memcpy(saved[y % K], out, w);
        for (size_t i = 0; i < w; ++i) out[i] = static_cast<uint8_t>(sums[i] >> 16);
    }
}

// The pass along a row of at most kRowWiseWidth values, all of its outputs summed together
// (the loops run across the row, so that they vectorise), through line, whose first and last K
// bytes are 0. The sums are BlurLine's, so the pixels are the same.
template <int K>
[[gnu::always_inline]] inline void BlurRowWise(uint8_t* row, int width, uint8_t* line,
                                               const uint32_t* taps) {
    uint32_t sums[kRowWiseWidth];
    const size_t w = static_cast<size_t>(width);
    std::memcpy(line + K, row, w);
    for (size_t i = 0; i < w; ++i) sums[i] = 32768;
    for (int t = 0; t <= 2 * K; ++t) {
        const uint32_t tap = taps[t];
        const uint8_t* from = line + t;
        for (size_t i = 0; i < w; ++i) sums[i] += tap * from[i];
    }
    for (size_t i = 0; i < w; ++i) row[i] = static_cast<uint8_t>(sums[i] >> 16);
}

// Both passes over a mask of at most kRowWiseWidth pixels each way, a row at a time.
template <int K>
[[gnu::always_inline]] inline void BlurSmall(uint8_t* pixels, int width, int height, int stride,
                                             uint8_t* line, const uint32_t* taps) {
    uint8_t empty[kRowWiseWidth];
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(y) * stride;
        uint8_t any = 0;
        for (int i = 0; i < width; ++i) any |= row[i];
        empty[y] = !any;
        if (any) BlurRowWise<K>(row, width, line, taps);
    }
    BlurColumns<K>(pixels, width, height, stride, empty, taps);
}

// BlurSmall for the blurs the pens use, built twice: for AVX2 (eight 32-bit products a step)
// where the processor has it, and for the baseline instruction set.
using SmallBlur = void (*)(uint8_t*, int, int, int, uint8_t*, const uint32_t*);
template <int K>
[[gnu::target("avx2")]] void BlurSmallAvx2(uint8_t* pixels, int width, int height, int stride,
                                           uint8_t* line, const uint32_t* taps) {
    BlurSmall<K>(pixels, width, height, stride, line, taps);
}
template <int K>
void BlurSmallBase(uint8_t* pixels, int width, int height, int stride, uint8_t* line,
                   const uint32_t* taps) {
    BlurSmall<K>(pixels, width, height, stride, line, taps);
}
template <int K>
SmallBlur SmallBlurOf() {
    static const SmallBlur blur =
        __builtin_cpu_supports("avx2") ? BlurSmallAvx2<K> : BlurSmallBase<K>;
    return blur;
}

template <int K>
void BlurPasses(uint8_t* pixels, int width, int height, int stride, uint8_t* line, size_t lineSize,
                int k, const uint32_t* taps) {
    if constexpr (K > 0) {
        if (width <= kRowWiseWidth && height <= kRowWiseWidth) {
            SmallBlurOf<K>()(pixels, width, height, stride, line, taps);
            return;
        }
    }
    for (int y = 0; y < height; ++y)
        BlurLine<K>(pixels + static_cast<size_t>(y) * stride, width, 1, line, k, taps);
    std::memset(line, 0, lineSize);
    for (int x = 0; x < width; ++x) BlurLine<K>(pixels + x, height, stride, line, k, taps);
}

// One lay-over step of 8-bit coverage a onto d (cairo's A8 OVER, pixman's rounding).
inline uint8_t OverOne(uint8_t d, uint32_t a) {
    const uint32_t t = d * (255 - a) + 0x80;
    return static_cast<uint8_t>(a + ((t + (t >> 8)) >> 8));
}

// The kernels the wide blur takes: symmetric, reaching at most kWideReach pixels.
constexpr int kWideReach = 8;
bool WideKernel(const std::vector<uint32_t>& taps) {
    const int k = static_cast<int>(taps.size() / 2);
    if (taps.size() % 2 != 1 || k < 1 || k > kWideReach) return false;
    for (int d = 1; d <= k; ++d)
        if (taps[k - d] != taps[k + d]) return false;
    return true;
}

// The eight bytes at q as 32-bit values.
[[gnu::target("avx2")]] inline __m256i Widen(const uint8_t* q) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)));
}

// Eight 32-bit sums of a symmetric kernel over the bytes at p (its centre) and its neighbours
// `step` bytes apart: taps[k] x p[0] + taps[k + d] x (p[-d step] + p[d step]); products and sums
// stay below 2^24, so the integers are exact.
[[gnu::target("avx2")]] inline __m256i SymmetricSum(const uint8_t* p, ptrdiff_t step,
                                                    const __m256i* tv, int k) {
    __m256i acc = _mm256_add_epi32(_mm256_set1_epi32(32768), _mm256_mullo_epi32(Widen(p), tv[0]));
    for (int d = 1; d <= k; ++d)
        acc = _mm256_add_epi32(
            acc,
            _mm256_mullo_epi32(_mm256_add_epi32(Widen(p - d * step), Widen(p + d * step)), tv[d]));
    return _mm256_srli_epi32(acc, 16);
}

// Eight 32-bit values below 256 as eight bytes.
[[gnu::target("avx2")]] inline __m128i Bytes(__m256i v) {
    const __m256i words = _mm256_packus_epi32(v, v);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    return _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
}

// The row pass into rows (k zero rows above and below the mask's, rows stride apart, zeroed),
// then the column pass into the mask or laid over `over`. Empty rows are skipped: their sums
// are 0.
[[gnu::target("avx2")]] void BlurStampAvx2(uint8_t* pixels, int width, int height, int stride,
                                           const uint32_t* taps, int k, uint8_t* rows,
                                           uint8_t* empty, uint8_t* over, int overStride) {
    __m256i tv[kWideReach + 1];
    for (int d = 0; d <= k; ++d) tv[d] = _mm256_set1_epi32(static_cast<int>(taps[k + d]));
    const int blocks = (width + 7) / 8;
    // The lanes of the last block that lie inside the width.
    const int tail = width - (blocks - 1) * 8;
    const __m128i keep =
        _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(tail)),
                       _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    for (int y = 0; y < k; ++y) empty[y] = empty[height + k + y] = 1;
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = pixels + static_cast<size_t>(y) * stride;
        __m128i any = _mm_setzero_si128();
        for (int b = 0; b < blocks; ++b)
            any = _mm_or_si128(any, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 8 * b)));
        empty[y + k] = _mm_testz_si128(any, any);
        if (empty[y + k]) continue;
        uint8_t* out = rows + static_cast<size_t>(y + k) * stride;
        for (int b = 0; b < blocks; ++b) {
            __m128i v = Bytes(SymmetricSum(in + 8 * b, 1, tv, k));
            if (b == blocks - 1) v = _mm_and_si128(v, keep);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * b), v);
        }
    }
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80);
    const __m128i full = _mm_set1_epi16(255);
    for (int y = 0; y < height; ++y) {
        bool any = false;
        for (int t = 0; t <= 2 * k && !any; ++t) any = !empty[y + t];
        if (!any) {
            if (!over) std::memset(pixels + static_cast<size_t>(y) * stride, 0, width);
            continue;
        }
        const uint8_t* centre = rows + static_cast<size_t>(y + k) * stride;
        uint8_t* out = over ? over + static_cast<size_t>(y) * overStride
                            : pixels + static_cast<size_t>(y) * stride;
        for (int b = 0; b < blocks; ++b) {
            __m128i v = Bytes(SymmetricSum(centre + 8 * b, stride, tv, k));
            if (b == blocks - 1) v = _mm_and_si128(v, keep);
            __m128i* at = reinterpret_cast<__m128i*>(out + 8 * b);
            if (over) {
                // d = a + (t + (t >> 8)) >> 8 with t = d x (255 - a) + 0x80, in 16-bit lanes; a
                // lane of coverage 0 keeps d.
                const __m128i a = _mm_unpacklo_epi8(v, zero);
                const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(at), zero);
                const __m128i t = _mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(full, a)), half);
                const __m128i r =
                    _mm_add_epi16(a, _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8));
                v = _mm_packus_epi16(r, r);
            }
            _mm_storel_epi64(at, v);
        }
    }
}

}  // namespace

void LayOver(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int w, int h) {
    for (int j = 0; j < h; ++j) {
        uint8_t* d = dst + static_cast<size_t>(j) * dstStride;
        const uint8_t* p = src + static_cast<size_t>(j) * srcStride;
        for (int i = 0; i < w; ++i)
            if (p[i]) d[i] = OverOne(d[i], p[i]);
    }
}

void BlurStampMask(uint8_t* pixels, int width, int height, int stride,
                   const std::vector<uint32_t>& taps, std::vector<uint8_t>& scratch, uint8_t* over,
                   int overStride) {
    if (width <= 0 || height <= 0) return;
    static const bool wide = __builtin_cpu_supports("avx2");
    const int k = static_cast<int>(taps.size() / 2);
    if (wide && !StampPlainLoops() && WideKernel(taps) && stride >= StampMaskStride(width)) {
        // The row pass's rows with k zero rows above and below, then a flag a row.
        const size_t rowBytes = static_cast<size_t>(height + 2 * k) * stride;
        const size_t bytes = rowBytes + height + 2 * k;
        bool room = scratch.size() >= bytes;
        if (!room) {
            try {
                scratch.resize(bytes);
                room = true;
            } catch (const std::bad_alloc&) {
                // Out of memory: the plain loops below need less.
            }
        }
        if (room) {
            std::memset(scratch.data(), 0, rowBytes);
            BlurStampAvx2(pixels, width, height, stride, taps.data(), k, scratch.data(),
                          scratch.data() + rowBytes, over, overStride);
            return;
        }
    }
    // The plain loops blur the mask in place (out of memory, it stays sharp) and lay it over.
    BlurMask(pixels, width, height, stride, taps, scratch);
    if (over) LayOver(over, overStride, pixels, stride, width, height);
}

std::vector<uint32_t> GaussianTaps(double sigma) {
    const int k = static_cast<int>(std::ceil(3 * sigma));
    std::vector<uint32_t> kernel(2 * k + 1);
    std::vector<double> weights(2 * k + 1);
    double total = 0;
    for (int i = -k; i <= k; ++i)
        total += weights[i + k] = std::exp(-0.5 * i * i / (sigma * sigma));
    uint32_t sum = 0;
    for (int i = 0; i <= 2 * k; ++i) sum += kernel[i] = uint32_t(weights[i] / total * 65536 + 0.5);
    kernel[k] += 65536 - sum;  // the rounding error goes to the centre
    return kernel;
}

void BlurMask(uint8_t* pixels, int width, int height, int stride, double sigma) try {
    if (!(sigma > 0) || width <= 0 || height <= 0) return;
    std::vector<uint8_t> line;
    BlurMask(pixels, width, height, stride, GaussianTaps(sigma), line);
} catch (const std::bad_alloc&) {
    // Out of memory: the mask stays sharp.
}

void BlurMask(uint8_t* pixels, int width, int height, int stride,
              const std::vector<uint32_t>& kernel, std::vector<uint8_t>& buffer) try {
    if (kernel.empty() || width <= 0 || height <= 0) return;
    const int k = static_cast<int>(kernel.size() / 2);
    const size_t size = static_cast<size_t>(std::max(width, height)) + 2 * k;
    if (buffer.size() < size) buffer.resize(size);
    // The margins of the line stay 0 (the outside of the mask).
    std::memset(buffer.data(), 0, size);
    uint8_t* line = buffer.data();
    // The pens' blurs reach 1 to 4 pixels.
    switch (k) {
        case 1:
            BlurPasses<1>(pixels, width, height, stride, line, size, k, kernel.data());
            break;
        case 2:
            BlurPasses<2>(pixels, width, height, stride, line, size, k, kernel.data());
            break;
        case 3:
            BlurPasses<3>(pixels, width, height, stride, line, size, k, kernel.data());
            break;
        case 4:
            BlurPasses<4>(pixels, width, height, stride, line, size, k, kernel.data());
            break;
        default:
            BlurPasses<0>(pixels, width, height, stride, line, size, k, kernel.data());
            break;
    }
} catch (const std::bad_alloc&) {
    // Out of memory: the mask stays sharp.
}

}  // namespace Orvi
