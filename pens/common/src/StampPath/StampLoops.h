#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orvi {

// The stamp path and its blur run their per-pixel loops with the widest instructions the
// processor has (AVX2), or the plain loops, which compute the same values. Tests switch the
// plain loops on to compare the two; nothing else does.
bool StampPlainLoops();
void SetStampPlainLoops(bool plain);

// The stamp path's 8-bit masks are laid out so that the wide loops read whole blocks of 8
// pixels with their neighbours and never step outside: each row's bytes from its width up to
// the stride are 0, kStampMaskLead zero bytes precede the first row, and StampMaskStride rows
// apart leaves room past the last block of a row.
constexpr size_t kStampMaskLead = 8;
inline int StampMaskStride(int width) {
    return (width + 7) / 8 * 8 + 16;
}

// BlurMask over such a mask (the same values), the rows scratch kept between calls. With `over`
// (rows overStride apart, at least width x height) the blurred mask is laid over it as one A8
// picture lays over another with OVER; the mask's own pixels are then left undefined. Where the
// wide loops cannot serve (a kernel of another shape), the plain ones do.
void BlurStampMask(uint8_t* pixels, int width, int height, int stride,
                   const std::vector<uint32_t>& taps, std::vector<uint8_t>& scratch,
                   uint8_t* over = nullptr, int overStride = 0);

// Lays the 8-bit picture src (w x h) over dst as cairo lays one A8 surface over another with
// OVER: d = s + d x (255 - s) / 255, rounded as pixman rounds.
void LayOver(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int w, int h);

// Lays the opaque colour argb (0xFFRRGGBB) over the w x h pixels at (x, y) of 32-bit
// premultiplied rows rowBytes apart through the 8-bit mask (rows maskStride apart), as cairo
// lays a solid source through an A8 mask with OVER: the same bytes.
void LayColourOver(uint8_t* pixels, int rowBytes, uint32_t argb, const uint8_t* mask,
                   int maskStride, int x, int y, int w, int h);

}  // namespace Orvi
