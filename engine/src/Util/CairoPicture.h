#pragma once

// Small cairo helpers the engine's drawing code shares.

#include <cairo.h>

#include <cstdint>
#include <limits>

namespace Orvi {

class Bitmap;

// Sets the source to the colour 0xAARRGGBB.
void SetSourceArgb(cairo_t* cr, uint32_t argb);

// A read-only cairo surface over a picture's own pixels; null when the picture is no ARGB
// picture of at least one pixel whose rows hold its width, or a side is above maxSide.
cairo_surface_t* WrapPicture(const Bitmap* picture, int maxSide = std::numeric_limits<int>::max());

}  // namespace Orvi
