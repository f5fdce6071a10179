#pragma once

// The pixels of a window's soft drop shadow, without any window system: the window's outline as
// one span per row goes in, a premultiplied ARGB bitmap (one 32-bit word per pixel, alpha in the
// top byte, rows from the top) comes out. The shadow window of CWndShadow shows it.

#include <cstdint>
#include <vector>

// One window row's covered columns [left, right); empty when left >= right.
struct ShadowSpan {
    int left = 0;
    int right = 0;
};

struct ShadowParams {
    int size = 0;        // how far the shadow reaches beyond every side (negative shrinks it)
    int sharpness = 5;   // width of the soft edge in pixels
    int darkness = 150;  // alpha of the solid part
    int offsetX = 5;     // shift of the shadow against the window
    int offsetY = 5;
    uint32_t color = 0;  // 0x00RRGGBB
};

struct ShadowBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // width x height words, row 0 at the top
};

// The shadow of a window of width x height whose rows (height of them; a missing row counts as
// empty) give its outline. The bitmap is (width + 2 size) x (height + 2 size); false, and an
// empty bitmap, when either side is not positive.
bool BuildShadowBits(ShadowBitmap& out, int width, int height, const std::vector<ShadowSpan>& rows,
                     const ShadowParams& params);

// The premultiplied word of the colour at the alpha (integer division, as the shadow's pixels).
uint32_t ShadowPixel(uint32_t color, int alpha);
