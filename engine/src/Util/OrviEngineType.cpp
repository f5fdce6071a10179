/*
 * Builds, repairs and frees bitmaps whose pixel buffer is drawn on through a cairo surface and
 * context. GetCanvasBitmap takes the caller's buffer or allocates a cleared one, constructs the
 * bitmap over it and then lays the surface and context on the same memory. isExternalBuffer
 * records who owns the pixels, and the destructor frees them by that flag alone, so a failure path
 * must have it right before deleting.
 */
#include <cstddef>
#include <cstdint>
#include <new>

#include "Util/EngineLog.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/PixelMemory.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] CanvasBitmap: ", 0};

// A canvas bitmap never holds more than this many bytes of pixels.
constexpr size_t kMaxCanvasBitmapBytes = size_t{1} << 31;

}  // namespace

CanvasBitmap::CanvasBitmap() = default;

// Cairo goes first because its surface points into the pixels; finishing the surface ends its
// access to them even if someone still holds a reference.
CanvasBitmap::~CanvasBitmap() {
    if (canvas) cairo_destroy(canvas);
    if (surface) {
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
    }
    if (!isExternalBuffer) DeletePixels(Lock());
}

// A cairo context in error ignores further drawing, so a broken one is replaced here. The call
// that replaces it still reports a failure, since drawing was lost; the next call finds the new
// context good and returns true.
bool CanvasBitmap::CheckCanvas() {
    if (canvas && cairo_status(canvas) == CAIRO_STATUS_SUCCESS) return true;
    const cairo_status_t status = canvas ? cairo_status(canvas) : CAIRO_STATUS_NULL_POINTER;
    if (canvas) cairo_destroy(canvas);
    canvas = nullptr;
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return ORVI_FAIL(kFail, E_INVALID_STATE, "no surface to draw on");
    cairo_t* fresh = cairo_create(surface);
    if (cairo_status(fresh) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(fresh);
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "context cannot be made again");
    }
    canvas = fresh;
    return ORVI_FAIL(kFail, E_INVALID_STATE, "context was in error (%s); drawing lost",
                     cairo_status_to_string(status));
}

}  // namespace Orvi

using Orvi::CanvasBitmap;

extern "C" CanvasBitmap* GetCanvasBitmap(int width, int height, unsigned char* pixels) {
    using namespace Orvi;
    if (width < 1 || height < 1 || width > kMaxCanvasBitmapSide || height > kMaxCanvasBitmapSide)
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG, "size %d x %d", width, height);
    const int rowBytes = width * 4;
    // Multiplied as size_t because a product such as 32768 x 4 x 32768 does not fit an int.
    const size_t bytes = static_cast<size_t>(rowBytes) * static_cast<size_t>(height);
    if (bytes > kMaxCanvasBitmapBytes ||
        cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width) != rowBytes)
        return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY, "size %d x %d", width, height);

    CanvasBitmap* made = new (std::nothrow) CanvasBitmap;
    if (!made) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    made->isExternalBuffer = pixels != nullptr;
    uint8_t* buffer = pixels;
    if (!buffer) {
        buffer = NewClearedPixels(bytes);
        if (!buffer) {
            made->isExternalBuffer = true;  // nothing of its own to free
            {
                LastErrorKeeper keep;
                delete made;
            }
            return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY,
                                "GetCanvasBitmap width = %d, height = %d failed", width, height);
        }
    }
    ENGINE_LOG("GetCanvasBitmap width = %d, height = %d, buffer = %p", width, height,
               made->isExternalBuffer ? nullptr : static_cast<void*>(buffer));
    if (!made->Construct(buffer, width, height, rowBytes, Bitmap::FORMAT_ARGB32, false, false)) {
        if (!made->isExternalBuffer) DeletePixels(buffer);
        // The buffer is already freed or was the caller's, so the destructor must not free it.
        made->isExternalBuffer = true;
        LastErrorKeeper keep;
        delete made;
        return nullptr;
    }
    made->surface =
        cairo_image_surface_create_for_data(buffer, CAIRO_FORMAT_ARGB32, width, height, rowBytes);
    made->canvas = cairo_create(made->surface);
    // cairo_create on a failed surface returns a context in error, so this one check covers both;
    // the destructor then frees context, surface and any own buffer.
    if (cairo_status(made->canvas) != CAIRO_STATUS_SUCCESS) {
        {
            LastErrorKeeper keep;
            delete made;
        }
        return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY, "no cairo surface for %d x %d", width,
                            height);
    }
    return made;
}

extern "C" void DeleteCanvasBitmap(CanvasBitmap* bitmap) {
    if (!bitmap) return;
    ENGINE_LOG("DeleteCanvasBitmap width = %d, height = %d, buffer = %p", bitmap->GetWidth(),
               bitmap->GetHeight(),
               bitmap->isExternalBuffer ? nullptr : static_cast<const void*>(bitmap->GetBuffer()));
    delete bitmap;
}
