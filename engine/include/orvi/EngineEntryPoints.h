#pragma once

#include "orvi/Export.h"

namespace Orvi {
class Background;
class Bitmap;
}  // namespace Orvi

// The engine's flat entry points that other libraries bind by name or call without the
// engine's classes. Failures return false, null or 0 and set the thread's last error.
extern "C" {

// GetCanvasBitmap and DeleteCanvasBitmap (orvi/CanvasBitmap.h) for callers that know only
// Bitmap: deleting anything but a canvas bitmap is refused (E_INVALID_ARG) and leaves it alone.
ORVI_EXPORT Orvi::Bitmap* native_getCanvasBitmap(int width, int height, unsigned char* pixels);
ORVI_EXPORT void native_deleteCanvasBitmap(Orvi::Bitmap* bitmap);

// Decodes a screen-codec file into a 32-bit bitmap of the file's size (rows width x 4 bytes
// apart), or encodes the bitmap into one. The codec's failure becomes the last error: 1 any
// codec failure, 2 memory, 11 the file cannot be opened; E_INVALID_ARG for a null or
// unsuitable argument. These calls cannot be cancelled.
ORVI_EXPORT bool native_readTovricArgb(const char* path, Orvi::Bitmap* bitmap);
ORVI_EXPORT bool native_writeTovricArgb(const char* path, Orvi::Bitmap* bitmap);

// Hands a font folder to the engine's font manager, which records each folder once and adds
// the font families found in it. False for a folder recorded before or one that cannot be read.
ORVI_EXPORT bool native_fontmanager_appendfontpath(const char* path);

// A page background painter. init makes an unconstructed handle, finalize deletes it (null
// accepted); the others call the operation of the same name and fail with E_INVALID_ARG on a
// null handle. Painting targets must be canvas bitmaps.
ORVI_EXPORT Orvi::Background* native_background_init();
ORVI_EXPORT void native_background_finalize(Orvi::Background* handle);
ORVI_EXPORT bool native_background_construct(Orvi::Background* handle);
ORVI_EXPORT bool native_background_setCanvasSize(Orvi::Background* handle, int width, int height);
// ratio rescales the picture once; at 1 the background keeps its own reference to it.
ORVI_EXPORT bool native_background_setBackground(Orvi::Background* handle, Orvi::Bitmap* image,
                                                 float ratio);
ORVI_EXPORT Orvi::Bitmap* native_background_getBackground(Orvi::Background* handle);
ORVI_EXPORT bool native_background_setBackgroundColor(Orvi::Background* handle, int argb);
ORVI_EXPORT bool native_background_getBackgroundColor(Orvi::Background* handle, int* argb);
ORVI_EXPORT bool native_background_setBackgroundImageMode(Orvi::Background* handle, int mode);
// 4 for a null or unconstructed handle.
ORVI_EXPORT int native_background_getBackgroundImageMode(Orvi::Background* handle);
ORVI_EXPORT bool native_background_getPageScreen(Orvi::Background* handle, Orvi::Bitmap* target,
                                                 int pageIndex);
ORVI_EXPORT bool native_background_getBackgroundRect(Orvi::Background* handle, Orvi::Bitmap* target,
                                                     int x, int y);

}  // extern "C"
