#pragma once

// The map capture's file: a 24-bit bottom-up BMP (a 14-byte file header and a 40-byte info
// header, then the rows, each padded to four bytes). Qt-free.

#include <cstddef>
#include <cstdint>
#include <string>

namespace map_capture {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize;
constexpr uint16_t kBitsPerPixel = 24;
constexpr uint32_t kCompressionRgb = 0;  // BI_RGB
// A capture wider or taller than this is refused (the map view is far smaller).
constexpr int kMaxSide = 16384;

// Bytes of one padded row of a 24-bit picture.
uint32_t RowBytes(int width);

// The file's bytes from 32-bit pixels (blue, green, red, unused in each pixel's bytes, rows top
// down, stride bytes apart); empty for a size of 0 or beyond kMaxSide.
std::string BuildBitmap(int width, int height, const uint8_t* pixels, size_t stride);

// The name of a capture made at that local time: "YYYYMMDDhhmmss.bmp" in folder.
std::string FileName(const std::string& folder, int year, int month, int day, int hour, int minute,
                     int second);

// Writes bytes to path (created or truncated) in whole; false when any of it failed.
bool WriteFile(const std::string& path, const std::string& bytes);

}  // namespace map_capture
