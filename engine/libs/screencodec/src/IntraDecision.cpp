// The content class of a macroblock: a few counts over its samples that tell flat text, few-colour
// drawings and photographic content apart, so that the macroblock loop picks a coding method.
#include <algorithm>
#include <cstdlib>

#include "tovric/Encoder.h"

namespace tovric {

namespace {

// Largest absolute difference of a sample to its predecessor (left neighbour; first sample of a
// row: the first sample of the row above; the very first sample: itself).
int max_step(const uint8_t* p, int stride) {
    int m = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int pred = x ? p[y * stride + x - 1] : (y ? p[(y - 1) * stride] : p[0]);
            m = std::max(m, std::abs(p[y * stride + x] - pred));
        }
    return m;
}

}  // namespace

int classify_macroblock(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, int stride,
                        int chroma_limit) {
    bool seen[256] = {};
    int distinct = 0, flat = 0, jumps = 0, lo = 255, hi = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int v = p0[y * stride + x];
            const int pred = x ? p0[y * stride + x - 1] : (y ? p0[(y - 1) * stride] : p0[0]);
            if (!seen[v]) {
                seen[v] = true;
                ++distinct;
            }
            if (v == pred) ++flat;
            if (std::abs(v - pred) > 80) ++jumps;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    const int chroma_max = std::max(max_step(p1, stride), max_step(p2, stride));
    if (jumps <= 30 && flat <= 150 - 5 * jumps) return chroma_max <= chroma_limit + 15 ? 1 : 0;
    if (flat > 250) return 2;
    if (hi - lo < 10) return 3;
    if (distinct > 4 && (flat < 190 || hi - lo < 250 || distinct > 20)) {
        if (chroma_max < chroma_limit) return 5;
        return distinct <= 32 ? 2 : 0;
    }
    return 2;
}

}  // namespace tovric
