#pragma once

// Checks the stamping pens' tests share: the hue of what a pen laid, the alpha it may reach,
// the properties of a pen's stamp images, and a stroke across a bitmap.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "PenFixture.h"
#include "orvi/StampImages.h"

namespace pen_test {

// Every drawn pixel carries the colour's hue: its premultiplied red, green and blue are the
// colour's at the pixel's alpha, within 1.
inline void ExpectHue(const Target& t, uint32_t color) {
    int bad = 0, drawn = 0;
    for (int y = 0; y < t.height; ++y) {
        for (int x = 0; x < t.width; ++x) {
            const uint32_t p = t.At(x, y);
            const int a = int(p >> 24);
            if (a == 0) {
                EXPECT_EQ(p, 0u) << x << "," << y;
                continue;
            }
            ++drawn;
            for (int shift : {16, 8, 0}) {
                const double want = ((color >> shift) & 0xFF) * a / 255.0;
                const int got = int((p >> shift) & 0xFF);
                if (std::fabs(got - want) > 1 && ++bad <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " " << std::hex << p
                                  << " is not the hue of " << color;
            }
        }
    }
    EXPECT_EQ(bad, 0);
    EXPECT_GT(drawn, 0);
}

inline int MaxAlpha(const Target& t) {
    int most = 0;
    for (uint32_t p : t.pixels) most = std::max(most, int(p >> 24));
    return most;
}

inline int MaxStampAlpha(const unsigned char* data) {
    const Orvi::StampImages images(data);
    int most = 0;
    for (int i = 0; i < Orvi::kStampImages; ++i)
        for (int y = 0; y < Orvi::kStampSide; ++y)
            for (int x = 0; x < Orvi::kStampSide; ++x)
                most = std::max(most, int(images.Alpha(i, x, y)));
    return most;
}

struct StampStats {
    double coveredInside = 0;     // share of pixels well inside the disc with alpha > 0
    double meanCoveredAlpha = 0;  // their mean alpha
    int cornerAlpha = 0;          // the largest alpha in the square's corners
    bool premultipliedGrey = true;
    int distinctImages = 0;
};

inline StampStats StatsOf(const unsigned char* data) {
    StampStats s;
    const Orvi::StampImages images(data);
    const auto* words = reinterpret_cast<const uint32_t*>(data);
    double inside = 0, covered = 0, sum = 0;
    std::set<std::vector<uint32_t>> distinct;
    for (int i = 0; i < Orvi::kStampImages; ++i) {
        const uint32_t* image = words + size_t(i) * Orvi::kStampSide * Orvi::kStampSide;
        distinct.insert(std::vector<uint32_t>(image, image + Orvi::kStampSide * Orvi::kStampSide));
        for (int y = 0; y < Orvi::kStampSide; ++y) {
            for (int x = 0; x < Orvi::kStampSide; ++x) {
                const uint32_t p = image[y * Orvi::kStampSide + x];
                const int a = int(p >> 24), r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF),
                          b = int(p & 0xFF);
                EXPECT_EQ(a, images.Alpha(i, x, y));
                if (r > a || r != g || g != b) s.premultipliedGrey = false;
                const double d = std::hypot(x + 0.5 - 48, y + 0.5 - 48);
                if (d < 44) {
                    ++inside;
                    if (a > 0) {
                        ++covered;
                        sum += a;
                    }
                }
                if (d > 49) s.cornerAlpha = std::max(s.cornerAlpha, a);
            }
        }
    }
    s.coveredInside = covered / inside;
    s.meanCoveredAlpha = covered > 0 ? sum / covered : 0;
    s.distinctImages = int(distinct.size());
    return s;
}

// A wavy stroke across a square bitmap of that side, pressure rising and falling.
inline std::vector<Sample> Wave(int side) {
    std::vector<Sample> s;
    for (double x = side * 0.1; x < side * 0.9; x += 2.5) {
        const double t = (x - side * 0.1) / (side * 0.8);
        s.push_back({float(x), float(side / 2 + side * 0.25 * std::sin(t * 2 * M_PI)),
                     float(0.5 + 0.45 * std::sin(t * 5))});
    }
    return s;
}

}  // namespace pen_test
