#pragma once

#include <cstdint>

#include "orvi/Bitmap.h"
#include "orvi/Export.h"

namespace Orvi {

class String;

// Makes and ends bitmaps: from a caller's pixels, from image files (loads of one file share one
// decoded body through a process-wide cache), at a size, as clones, rotations and mirror images;
// saves a bitmap in the format its file extension names. Every bitmap it returns is ended with
// DestroyBitmap.
class ORVI_EXPORT BitmapFactory {
public:
    // Copies the caller's pixels; the caller keeps its buffer.
    static Bitmap* CreateBitmap(const uint8_t* buffer, int width, int height, int rowBytes,
                                Bitmap::Format format, bool isMutable);
    // Decodes an image file into immutable premultiplied ARGB, or shares the body already decoded
    // from the same unchanged file.
    static Bitmap* CreateBitmap(const String* path);
    // Decodes an image file and samples it to width x height (nearest pixel); not cached.
    static Bitmap* CreateBitmap(const String* path, int width, int height);
    static Bitmap* CreateClone(const Bitmap* source);
    static Bitmap* CreateMutableClone(const Bitmap* source);
    // Rotates clockwise by a multiple of 90 degrees (negative turns counter-clockwise).
    static Bitmap* CreateRotatedBitmap(const Bitmap* source, int degree);
    static Bitmap* CreateFlippedBitmap(const Bitmap* source, bool horizontal, bool vertical);
    // Writes the bitmap as PNG, JPEG (with quality), BMP, GIF or raw by the path's extension.
    static bool SaveBitmap(const Bitmap* bitmap, const String* path, int quality);
    // SaveBitmap, then the bitmap CreateBitmap(path) makes of the file written, without reading
    // it back where the format allows: a ".kvi" writer hands back its encoder's reconstruction,
    // which the decoder rebuilds exactly. Null when either step failed (a file may be left).
    static Bitmap* SaveAndReloadBitmap(const Bitmap* bitmap, const String* path, int quality);
    static void DestroyBitmap(const Bitmap* bitmap);

    BitmapFactory() = delete;
};

}  // namespace Orvi
