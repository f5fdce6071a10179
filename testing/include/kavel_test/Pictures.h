#pragma once

// Pictures for tests: written to files, and read pixel by pixel.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"

namespace kavel_test {

// Writes an opaque picture of width x height whose bytes depend on seed (byte i is i x 7 + seed,
// alpha 255), in the format the path's ending names, making its folders first.
inline void WriteSeededPicture(const std::string& path, int width, int height, uint8_t seed) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + seed);
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0xFF;
    Orvi::Bitmap* bitmap = Orvi::BitmapFactory::CreateBitmap(
        pixels.data(), width, height, width * 4, Orvi::Bitmap::FORMAT_ARGB32, false);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(Orvi::BitmapFactory::SaveBitmap(bitmap, Str(path).get(), 100));
    Orvi::BitmapFactory::DestroyBitmap(bitmap);
}

// The 32-bit pixel (premultiplied 0xAARRGGBB) at (x, y) of a bitmap.
inline uint32_t PixelAt(const Orvi::Bitmap& b, int x, int y) {
    uint32_t v;
    std::memcpy(
        &v, b.GetBuffer() + static_cast<size_t>(y) * b.GetRowBytes() + static_cast<size_t>(x) * 4,
        4);
    return v;
}
inline uint32_t PixelAt(const Orvi::Bitmap* b, int x, int y) {
    return PixelAt(*b, x, y);
}

}  // namespace kavel_test
