#pragma once

#include <cstddef>
#include <cstdint>

namespace Orvi {

// Lays a rectangle of premultiplied ARGB pixels over another with source-over, as pixman's
// PIXMAN_OP_OVER does, byte for byte: each channel becomes s + d x (255 - sa) / 255 (the
// product rounded as pixman rounds it), saturated at 255. Four pixels at a time: four clear
// source pixels leave the target as it is, four opaque ones are copied.
void BlendOver(uint8_t* dst, size_t dstStride, const uint8_t* src, size_t srcStride, int width,
               int height);

// One layer of a stack ComposeLayers composes: premultiplied ARGB rows `stride` bytes apart.
struct LayerRows {
    const uint8_t* pixels;
    size_t stride;
};

// Composes a width x height area of a stack of layers (bottom first) into dst as QPainter draws
// them into a 32-bit frame: the first layer's pixels copied as they are, each layer above laid
// over with source-over as Qt's raster engine computes it. Each channel (alpha too) becomes
// s + d x (255 - sa) / 255, the product rounded as t = d x (255 - sa), (t + t / 256 + 128) / 256
// (for some pixels one off pixman's rounding, which BlendOver follows), the sum kept to 8 bits.
// Each layer's pixel is read once and each target pixel written once; an upper layer's row with
// nothing drawn is left out. count 0 leaves dst as it is.
void ComposeLayers(uint8_t* dst, size_t dstStride, const LayerRows* layers, size_t count, int width,
                   int height);

// The same four pixels at a time (what ComposeLayers does on a processor without AVX2), and a
// pixel at a time without vector instructions: the twins tests check each other against.
void ComposeLayersSse2(uint8_t* dst, size_t dstStride, const LayerRows* layers, size_t count,
                       int width, int height);
void ComposeLayersPlain(uint8_t* dst, size_t dstStride, const LayerRows* layers, size_t count,
                        int width, int height);

// True when every pixel of a width x height ARGB picture within the rectangle [left, right) x
// [top, bottom), grown by the 2 pixels a scaling filter reads around it and cut to the picture,
// is 0: laying that area over anything, scaled or not, changes nothing. False for a rectangle
// that is not finite.
bool IsClearArea(const uint8_t* pixels, size_t stride, int width, int height, double left,
                 double top, double right, double bottom);

}  // namespace Orvi
