#include "SpareComposite.h"

#include <algorithm>
#include <cstddef>

namespace Orvi {

void CompositeSpare(const uint8_t* cover, int coverStride, const uint8_t* spare, int spareStride,
                    uint8_t* target, int targetStride, int x0, int y0, int w, int h, int penAlpha,
                    bool replay) {
    const uint32_t alpha = uint32_t(penAlpha);
    auto scale = [](uint32_t v, uint32_t k) { return (v * k + 127) / 255; };
    // The spare's channels at the pen alpha.
    uint8_t scaled[256];
    for (uint32_t v = 0; v < 256; ++v) scaled[v] = uint8_t(scale(v, alpha));
    auto atAlpha = [&](uint32_t p) {
        return uint32_t(scaled[p >> 24]) << 24 | uint32_t(scaled[(p >> 16) & 0xFF]) << 16 |
               uint32_t(scaled[(p >> 8) & 0xFF]) << 8 | scaled[p & 0xFF];
    };
    for (int y = 0; y < h; ++y) {
        const uint8_t* c = cover + size_t(y) * coverStride;
        const uint32_t* s =
            reinterpret_cast<const uint32_t*>(spare + size_t(y0 + y) * spareStride) + x0;
        uint32_t* d = reinterpret_cast<uint32_t*>(target + size_t(y0 + y) * targetStride) + x0;
        for (int x = 0; x < w; ++x) {
            const uint32_t k = c[x];
            if (!k) continue;
            if (k == 255 && (!replay || (alpha == 255 && s[x] >> 24 == 255))) {
                // Fully inside: the spare's pixel at the pen alpha replaces the target's (or,
                // opaque at full opacity, covers it).
                d[x] = alpha == 255 ? s[x] : atAlpha(s[x]);
                continue;
            }
            uint32_t channel[4], out[4];
            for (int i = 0; i < 4; ++i) channel[i] = scaled[(s[x] >> (8 * i)) & 0xFF];
            for (int i = 0; i < 4; ++i) {
                const int dst = int((d[x] >> (8 * i)) & 0xFF);
                if (replay) {
                    // The spare at the pen alpha laid over the target, through the coverage.
                    const uint32_t src = scale(channel[i], k);
                    const uint32_t srcAlpha = scale(channel[3], k);
                    out[i] = std::min<uint32_t>(src + scale(uint32_t(dst), 255 - srcAlpha), 255);
                } else {
                    // The spare at the pen alpha replaces the target, mixed at the edges: where
                    // the two already agree, nothing changes.
                    const int diff = int(channel[i]) - dst;
                    const int step =
                        diff >= 0 ? (diff * int(k) + 127) / 255 : -((-diff * int(k) + 127) / 255);
                    out[i] = uint32_t(dst + step);
                }
            }
            // Colour never above alpha in premultiplied pixels.
            for (int i = 0; i < 3; ++i) out[i] = std::min(out[i], out[3]);
            d[x] = out[3] << 24 | out[2] << 16 | out[1] << 8 | out[0];
        }
    }
}

}  // namespace Orvi
