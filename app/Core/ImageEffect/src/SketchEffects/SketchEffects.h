// The sketch, blur and mosaic kernels: from a source buffer of width x height pixel words (alpha
// in bits 24 to 31, then red, green, blue) into a destination of the same size, and the plane
// operations they share (one byte a pixel, rows without gaps). Kernels answer false, with the
// destination not written, when their working memory cannot be had or their parameter is
// refused. Plain functions of their arguments and the thread's generator: safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ImageEffect {

// A (2r + 1) x (2r + 1) box average of all four channels, r from the parameter (below 100) and
// the picture's size.
bool Blur(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int parameter);
// The blur's radius for a parameter below 100.
size_t BlurRadius(size_t width, size_t height, int parameter);
// One horizontal box filter of rows rowLength long, written transposed (position x of row y at
// x x rowCount + y); false when its division table cannot be had.
bool BoxBlurPass(const uint32_t* src, uint32_t* dst, size_t rowLength, size_t rowCount,
                 size_t radius);
// Blocks of 2^shift pixels take the whole word of their top-left pixel.
void Mosaic(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int shift);

bool PencilSketch(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int density);
bool PenSketch(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int divisor);
bool ColourPenSketch(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int divisor);
bool ColourPenSketchHsv(const uint32_t* src, uint32_t* dst, size_t width, size_t height,
                        int divisor);
bool ColourPencilSketch(const uint32_t* src, uint32_t* dst, size_t width, size_t height,
                        int density);
bool ColourPencilSketchHsv(const uint32_t* src, uint32_t* dst, size_t width, size_t height,
                           int density);
bool LumaPosterize(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int shift);

// The grey sketches before the alpha restore: opaque pixels.
bool PenSketchGrey(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int divisor);
bool PencilSketchGrey(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int density);

// Plane operations. EdgeSketchPlane smooths `plane` in place (inside pixels) and writes the edge
// drawing; false when its row copies cannot be had.
bool EdgeSketchPlane(uint8_t* plane, uint8_t* out, size_t width, size_t height, int divisor);
// The pencil texture of `plane`; false when its working planes cannot be had.
bool PencilSketchPlane(const uint8_t* plane, uint8_t* out, size_t width, size_t height,
                       int density);
void QuantizePlane(const uint8_t* plane, uint8_t* out, size_t width, size_t height, int shift);
// Replaces about probability x 100 % of `target`'s pixels by noise of the given amplitude around
// the base plane's value.
void AddNoise(const uint8_t* base, uint8_t* target, float probability, int amplitude, size_t width,
              size_t height);
// Strokes along the rising diagonal; the 2-pixel border is 255.
void DiagonalSmear(const uint8_t* plane, uint8_t* out, size_t width, size_t height);

// YUV 4:2:0 of an even-sized picture: the luma plane, then height / 2 rows of width bytes of
// U, V pairs. RgbToYuv420 writes nothing for odd sizes or null pointers.
void RgbToYuv420(const uint32_t* src, uint8_t* yuv, size_t width, size_t height);
void Yuv420ToRgb(uint32_t* dst, const uint8_t* yuv, size_t width, size_t height);

// Bilinear scaling of all four channels in 10-bit fixed point; nothing for a null pointer or an
// empty size.
void ResizeBilinear(uint32_t* dst, size_t dstWidth, size_t dstHeight, const uint32_t* src,
                    size_t srcWidth, size_t srcHeight);

}  // namespace ImageEffect
