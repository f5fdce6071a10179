#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>

namespace Vectorix {

// A recorded drawing of a fixed size, played later into a raster (a cairo recording surface).
// begin() starts a new recording and drops the old one; canvas() gives the context to draw with
// (made again after end() while the recording lasts).
class VPicture {
public:
    VPicture() = default;
    VPicture(const VPicture&) = delete;
    VPicture& operator=(const VPicture&) = delete;
    ~VPicture();

    // A fresh recording of width x height pixels; its context, or null when none can be made.
    cairo_t* begin(int width, int height);
    // The context of the current recording, or null when nothing is recorded.
    cairo_t* canvas();
    // Ends drawing into the recording; the recording stays.
    void end();

    int width() const { return width_; }
    int height() const { return height_; }

    // Plays the recording into cr at (0, 0).
    void playInto(cairo_t* cr) const;

private:
    void reset();

    int width_ = 0;
    int height_ = 0;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

// Pixels of an ARGB raster: rows of width words, no padding, premultiplied, alpha on top.
struct VRaster {
    int width = 0;
    int height = 0;
    std::unique_ptr<uint8_t[]> pixels;
};

// The largest side and pixel count a raster may have.
constexpr int MAX_RASTER_SIDE = 16384;
constexpr uint64_t MAX_RASTER_BYTES = uint64_t{1} << 31;

// Whether a width x height raster may be made (each given in pixels before truncation): finite,
// not negative, at most MAX_RASTER_SIDE a side and MAX_RASTER_BYTES in all.
bool rasterSizeOk(float width, float height);

// A zeroed raster of the size, or false when the pixels cannot be had.
bool makeRaster(int width, int height, VRaster& out);
// As makeRaster, but keeps the pixels of a raster that already has the size (clearing them).
bool reuseRaster(int width, int height, VRaster& raster);

// A cairo image surface over the raster's pixels (to be destroyed by the caller), or null.
cairo_surface_t* rasterSurface(VRaster& raster);

}  // namespace Vectorix
