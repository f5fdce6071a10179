#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "orvi/Bitmap.h"

namespace Orvi {

// The shared body behind Bitmap handles. refCount is atomic: handles on one body are created and
// released on different threads (the factory's cache hands one body to every loader of a path).
struct BitmapBody {
    const Bitmap* owner = nullptr;
    std::atomic<int32_t> refCount{1};
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    uint8_t* buffer = nullptr;
    Bitmap::Format format = Bitmap::FORMAT_ARGB32;
    bool isMutable = false;
    bool ownsBuffer = false;
    int32_t id = 0;
    // Known to hold opaque pixels only (set by the factory for the immutable bitmaps it decodes
    // and derives), so that saving need not look for translucent ones.
    bool opaque = false;
    std::map<std::string, void*> userData;
};

// Bytes per pixel of a format (0 for a value outside the table).
inline int BytesPerPixel(Bitmap::Format format) {
    switch (format) {
        case Bitmap::FORMAT_ARGB32:
            return 4;
        case Bitmap::FORMAT_16BIT:
            return 2;
        case Bitmap::FORMAT_8BIT:
            return 1;
    }
    return 0;
}

}  // namespace Orvi
