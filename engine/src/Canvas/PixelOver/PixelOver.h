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

// True when every pixel of a width x height ARGB picture within the rectangle [left, right) x
// [top, bottom), grown by the 2 pixels a scaling filter reads around it and cut to the picture,
// is 0: laying that area over anything, scaled or not, changes nothing. False for a rectangle
// that is not finite.
bool IsClearArea(const uint8_t* pixels, size_t stride, int width, int height, double left,
                 double top, double right, double bottom);

}  // namespace Orvi
