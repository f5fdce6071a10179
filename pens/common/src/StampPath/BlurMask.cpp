// The pens' blur mask filter: a separable Gaussian over an 8-bit mask.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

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

}  // namespace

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
