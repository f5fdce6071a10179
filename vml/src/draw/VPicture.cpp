/*
 * Records drawing on a cairo recording surface and replays it into cairo image surfaces laid over
 * plain pixel buffers. A recording goes through begin(), drawing on the returned context, end()
 * and then playInto(), which can be repeated since it leaves the recording as it was. The raster
 * functions check a size, supply zeroed pixels and wrap them in a surface; that surface borrows
 * the pixels, so the raster has to outlive it.
 */
#include "draw/VPicture.h"

#include <cmath>
#include <cstring>
#include <new>

namespace Vectorix {

VPicture::~VPicture() {
    reset();
}

void VPicture::reset() {
    // The context holds its own reference to the surface, so both are released here. Nulling the
    // members lets reset() run again from begin() or the destructor.
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
    cr_ = nullptr;
    surface_ = nullptr;
    width_ = height_ = 0;
}

cairo_t* VPicture::begin(int width, int height) {
    // Runs before the size check, so a refused size also drops the old recording.
    reset();
    if (width <= 0 || height <= 0) return nullptr;
    const cairo_rectangle_t extents = {0, 0, static_cast<double>(width),
                                       static_cast<double>(height)};
    cairo_surface_t* surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    // Cairo reports failure through an error object, not a null pointer, and that object is
    // destroyed like any other.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    surface_ = surface;
    width_ = width;
    height_ = height;
    return canvas();
}

cairo_t* VPicture::canvas() {
    if (!surface_) return nullptr;
    if (!cr_) {
        cairo_t* cr = cairo_create(surface_);
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
            cairo_destroy(cr);
            return nullptr;
        }
        cr_ = cr;
    }
    return cr_;
}

void VPicture::end() {
    if (cr_) cairo_destroy(cr_);
    cr_ = nullptr;
}

void VPicture::playInto(cairo_t* cr) const {
    if (!surface_ || !cr) return;
    cairo_save(cr);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

bool rasterSizeOk(float width, float height) {
    if (!std::isfinite(width) || !std::isfinite(height) || width < 0 || height < 0) return false;
    // Sides are cut to whole pixels before the limit test, so 16384.9 passes as 16384, while -0.5
    // is already refused above although it would cut to 0.
    const double w = std::trunc(width), h = std::trunc(height);
    if (w > MAX_RASTER_SIDE || h > MAX_RASTER_SIDE) return false;
    return w * h * 4 <= static_cast<double>(MAX_RASTER_BYTES);
}

bool makeRaster(int width, int height, VRaster& out) {
    if (width < 0 || height < 0 || width > MAX_RASTER_SIDE || height > MAX_RASTER_SIDE) {
        return false;
    }
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if (bytes > MAX_RASTER_BYTES) return false;
    out.width = width;
    out.height = height;
    out.pixels.reset();
    if (bytes == 0) return true;
    out.pixels.reset(new (std::nothrow) uint8_t[bytes]);
    if (!out.pixels) return false;
    std::memset(out.pixels.get(), 0, bytes);
    return true;
}

bool reuseRaster(int width, int height, VRaster& raster) {
    // makeRaster() sets the size before it allocates, so a failed raster can have the right size
    // and no pixels; the test for pixels sends it back to makeRaster().
    if (raster.width == width && raster.height == height &&
        (raster.pixels || width * height == 0)) {
        if (raster.pixels) {
            std::memset(raster.pixels.get(), 0, static_cast<size_t>(width) * height * 4);
        }
        return true;
    }
    return makeRaster(width, height, raster);
}

cairo_surface_t* rasterSurface(VRaster& raster) {
    if (!raster.pixels || raster.width <= 0 || raster.height <= 0) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        raster.pixels.get(), CAIRO_FORMAT_ARGB32, raster.width, raster.height, raster.width * 4);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

}  // namespace Vectorix
