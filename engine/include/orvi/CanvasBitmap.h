#pragma once

#include <cairo.h>

#include "orvi/Bitmap.h"
#include "orvi/Export.h"

namespace Orvi {

// The engine's drawing surface: an Orvi::Bitmap over one buffer of 32-bit premultiplied ARGB
// pixels (rows width x 4 bytes apart) and a cairo image surface with its context over the same
// pixels. A pointer to it is used wherever a Bitmap is wanted; the pens and the canvas draw
// through `canvas`, everything else reads the pixels through the Bitmap.
//
// Made by GetCanvasBitmap and ended by DeleteCanvasBitmap only. A canvas bitmap is used by one
// thread at a time.
class ORVI_EXPORT CanvasBitmap : public Bitmap {
public:
    CanvasBitmap();
    ~CanvasBitmap() override;
    CanvasBitmap(const CanvasBitmap&) = delete;
    CanvasBitmap& operator=(const CanvasBitmap&) = delete;

    // A context that went into an error state (a singular matrix, a failed allocation) stays
    // in it and draws nothing more: this replaces it with a new context over the same surface.
    // Returns true when the context was usable; false (E_INVALID_STATE) when it had to be
    // replaced, so the drawing made through it was lost, or (E_OUT_OF_MEMORY) when no new one
    // could be made.
    bool CheckCanvas();

    cairo_surface_t* surface = nullptr;
    cairo_t* canvas = nullptr;
    // The pixels belong to the caller of GetCanvasBitmap and are never freed here.
    bool isExternalBuffer = false;
};

// The largest canvas bitmap: a side of at most this many pixels.
inline constexpr int kMaxCanvasBitmapSide = 16384;

}  // namespace Orvi

extern "C" {

// A canvas bitmap of width x height over the caller's pixels (which it never frees), or over its
// own zero-filled (fully transparent) pixels when `pixels` is null. Null with E_INVALID_ARG for a
// side below 1 or above kMaxCanvasBitmapSide, with E_OUT_OF_MEMORY when memory runs out.
ORVI_EXPORT Orvi::CanvasBitmap* GetCanvasBitmap(int width, int height, unsigned char* pixels);

// Frees the canvas bitmap and the pixels it owns (never a caller's). Null is ignored.
ORVI_EXPORT void DeleteCanvasBitmap(Orvi::CanvasBitmap* bitmap);

}  // extern "C"
