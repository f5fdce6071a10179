/*
 * Reads pixels, alpha values and bounds out of a VMLBitmap, taking its rows as 4-byte pixels
 * packed without padding. Coordinates are not checked, so callers must keep x and y inside the
 * bitmap.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Vectorix/VectorixIF.h"

// Reading rendered bitmaps in tests.
namespace vml_test {

struct Box {
    int left = -1, top = -1, right = -1, bottom = -1;  // inclusive pixel bounds; -1 when empty
    bool empty() const { return left < 0; }
};

inline uint32_t Pixel(const VMLBitmap& b, int x, int y) {
    uint32_t v = 0;
    // In a bitmap 10 wide, pixel (2, 1) starts at byte (1 * 10 + 2) * 4 = 48. Copying the bytes
    // avoids any alignment demand on the buffer.
    std::memcpy(&v, b.pixels + (static_cast<size_t>(y) * b.width + x) * 4, 4);
    return v;
}

inline uint32_t Alpha(const VMLBitmap& b, int x, int y) {
    return Pixel(b, x, y) >> 24;
}

// The bounds of the pixels whose alpha exceeds the threshold.
inline Box Bounds(const VMLBitmap& b, uint32_t threshold = 127) {
    Box box;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            if (Alpha(b, x, y) <= threshold) continue;
            if (box.left < 0 || x < box.left) box.left = x;
            if (box.right < 0 || x > box.right) box.right = x;
            // Rows are scanned downwards, so the first hit fixes the top and the latest hit is the
            // bottom.
            if (box.top < 0) box.top = y;
            box.bottom = y;
        }
    }
    return box;
}

inline std::vector<uint8_t> Copy(const VMLBitmap& b) {
    return std::vector<uint8_t>(b.pixels, b.pixels + static_cast<size_t>(b.width) * b.height * 4);
}

}  // namespace vml_test
