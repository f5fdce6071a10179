#pragma once

#include <cstddef>
#include <cstdint>

namespace Orvi {

// One layer of a zoomed composition: width x height premultiplied ARGB pixels, rows stride bytes
// apart.
struct ZoomSource {
    const uint8_t* pixels = nullptr;
    size_t stride = 0;
    int width = 0;
    int height = 0;
};

// A frame showing layers at a whole zoom: the frame's pixel (X, Y) shows the layers' point
// (X / zoom + panX, Y / zoom + panY); every layer covers the frame's rectangle that its pixels
// reach, [zoom x (0 - panX), zoom x (width - panX)) across and likewise down, cut to the frame.
struct ZoomView {
    int zoom = 0;
    int panX = 0;
    int panY = 0;
    int frameWidth = 0;
    int frameHeight = 0;
};

// The largest zoom ComposeWholeZoom takes, and the largest pan (either way).
inline constexpr int kMaxWholeZoom = 64;
inline constexpr int kMaxWholeZoomPan = 1 << 20;

// Composes rows [top, bottom) of the frame (frameStride bytes apart) from the stack of layers
// (bottom first) at the view's zoom, in one pass over each row: the pixels cairo gives, bit for
// bit, by clearing the frame, then painting each layer scaled over its rectangle of the frame
// with the bilinear filter, the first layer replacing the pixels there and each other one laid
// over with source-over. The filter is pixman's: each pixel centre sampled between the four
// nearest layer pixels, the weights taken to 7 bits, the weighted sum cut to 8 bits, and what
// lies outside a layer's pixels clear; the source-over is BlendOver's. The zoom is a power of
// two, at which the sample positions are exact (at other zooms pixman's fixed-point steps move
// the weights of some pixels, and those are left to cairo).
// An upper layer's rows with nothing drawn cost a read of their pixels. False, with nothing
// written, for arguments out of range (a zoom below 2, above kMaxWholeZoom or not a power of
// two, a pan beyond kMaxWholeZoomPan, rows outside the frame, a layer without pixels) or
// without memory.
bool ComposeWholeZoom(uint8_t* frame, size_t frameStride, const ZoomView& view,
                      const ZoomSource* layers, size_t count, int top, int bottom);

}  // namespace Orvi
