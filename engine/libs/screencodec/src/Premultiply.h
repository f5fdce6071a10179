// Forms of the premultiplication of packed 4-byte pixels (B, G, R, A or R, G, B, A): each colour
// byte c of a pixel with alpha a becomes MulDiv255(a, c); alpha stays. Every form returns
// whether every pixel was opaque. PremultiplyArgb runs the fastest form the processor has.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define TOVRIC_SIMD_PREMULTIPLY_X86 1
#endif

namespace tovric {

// The plain loop: skips runs of four opaque or four clear pixels, then pixel by pixel.
bool premultiply_argb_plain(uint8_t* p, size_t bytes);

#ifdef TOVRIC_SIMD_PREMULTIPLY_X86
// Four pixels (SSE2) or eight (AVX2) at once, the tail through the plain loop.
bool premultiply_argb_sse2(uint8_t* p, size_t bytes);
bool premultiply_argb_avx2(uint8_t* p, size_t bytes);
// Whether the processor runs the AVX2 form.
bool premultiply_has_avx2();
// Forms `width` pixels from four rows of bytes (bytes[b] gives byte b of each pixel, bytes[3]
// alpha) and premultiplies them into out, as joining them and then premultiply_argb_plain would:
// sixteen pixels at a time, a clear group stored as zeros without reading its colour, an opaque
// one stored as joined.
void join_premultiplied_avx2(const uint8_t* const bytes[4], int width, uint8_t* out);
#endif

}  // namespace tovric
