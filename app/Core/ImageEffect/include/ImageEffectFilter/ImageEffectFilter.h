// The image effect filter: a bitmap turned into a new bitmap with one of the sketch effects
// (types 1 to 33) at one of five levels (0 to 4). Re-entrant; it keeps no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Orvi {
class Bitmap;
}

// A new mutable ARGB32 bitmap of the source's size holding the filtered picture, which the caller
// frees with Orvi::BitmapFactory::DestroyBitmap; the source is not changed. The source's colour
// is premultiplied, as the SDK's bitmaps hold it, and so is the result's. Null with the thread's
// last error E_INVALID_ARG for a null source or buffer, a format other than ARGB32, rows shorter
// than their pixels, an unknown type or a level outside 0 to 4 for a type that takes one; with
// E_OUT_OF_MEMORY for an empty or too large picture or when memory runs out.
Orvi::Bitmap* ImageEffectFilter(const Orvi::Bitmap* source, int filterType, int filterLevel);

// Runs the kernel of filterType from src into dst, two buffers of width x height pixel words of
// straight colour (alpha in bits 24 to 31, then red, green, blue). False when filterType is not
// one of the effects, its level is refused, or a kernel cannot have its working memory; dst is
// then not to be used.
bool DispatchImageEffect(const uint32_t* src, uint32_t* dst, size_t width, size_t height,
                         int filterType, int filterLevel);

// The kernel parameter of a type and level: the type's row value for levels 0 to 4, -1 for any
// other level (a negative one included), 0 for a type that takes no parameter.
int GetImageEffectParameter(int filterType, int filterLevel);
