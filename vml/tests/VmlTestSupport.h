#pragma once

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Vectorix/VectorixIF.h"

// Reading rendered bitmaps in tests.
namespace vml_test {

struct Box {
    int left = -1, top = -1, right = -1, bottom = -1;  // inclusive pixel bounds; -1 when empty
    bool empty() const { return left < 0; }
};

inline uint32_t Pixel(const VMLBitmap& b, int x, int y) {
    uint32_t v = 0;
    std::memcpy(&v, b.pixels + (static_cast<size_t>(y) * b.width + x) * 4, 4);
    return v;
}

inline uint32_t Alpha(const VMLBitmap& b, int x, int y) {
    return Pixel(b, x, y) >> 24;
}

// The bounds of the pixels whose alpha exceeds the threshold.
inline Box Bounds(const VMLBitmap& b, uint32_t threshold = 127) {
    Box box;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            if (Alpha(b, x, y) <= threshold) continue;
            if (box.left < 0 || x < box.left) box.left = x;
            if (box.right < 0 || x > box.right) box.right = x;
            if (box.top < 0) box.top = y;
            box.bottom = y;
        }
    }
    return box;
}

inline std::vector<uint8_t> Copy(const VMLBitmap& b) {
    return std::vector<uint8_t>(b.pixels, b.pixels + static_cast<size_t>(b.width) * b.height * 4);
}

// Writes the pixels as a PNG (for looking at failures and making reference pictures).
inline bool WritePng(const std::string& path, int width, int height, const uint8_t* pixels) {
    std::vector<uint8_t> copy(pixels, pixels + static_cast<size_t>(width) * height * 4);
    cairo_surface_t* s = cairo_image_surface_create_for_data(copy.data(), CAIRO_FORMAT_ARGB32,
                                                             width, height, width * 4);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

// Reads a PNG as premultiplied ARGB words; false when it cannot be read.
inline bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& out) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return false;
    }
    cairo_surface_t* argb = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(argb);
    width = cairo_image_surface_get_width(argb);
    height = cairo_image_surface_get_height(argb);
    const int stride = cairo_image_surface_get_stride(argb);
    const uint8_t* data = cairo_image_surface_get_data(argb);
    out.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        std::memcpy(out.data() + static_cast<size_t>(y) * width * 4, data + y * stride,
                    static_cast<size_t>(width) * 4);
    }
    cairo_surface_destroy(argb);
    cairo_surface_destroy(s);
    return true;
}

}  // namespace vml_test
