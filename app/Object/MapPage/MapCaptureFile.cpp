/*
 * Builds a bitmap file in memory, names it by time and writes it to disk. The header fields and
 * the rows both depend on RowBytes, so the sizes stated in the headers match the bytes that
 * follow. BuildBitmap signals refusal with an empty string, which WriteFile in turn rejects.
 */
#include "Object/MapPage/MapCaptureFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace map_capture {

namespace {

// Low byte first, as the BMP format requires, whatever the machine's own byte order.
void Put16(std::string* out, uint16_t v) {
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>(v >> 8));
}

void Put32(std::string* out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out->push_back(static_cast<char>((v >> shift) & 0xFF));
}

}  // namespace

// Rounds up to a multiple of four: width 5 gives (120 + 31) / 8 = 18, masked to 16 for 15 colour
// bytes.
uint32_t RowBytes(int width) {
    return ((static_cast<uint32_t>(width) * kBitsPerPixel + 31) / 8) & ~uint32_t(3);
}

std::string BuildBitmap(int width, int height, const uint8_t* pixels, size_t stride) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || pixels == nullptr ||
        stride < static_cast<size_t>(width) * 4)
        return {};
    const uint32_t rowBytes = RowBytes(width);
    const uint32_t imageSize = rowBytes * static_cast<uint32_t>(height);
    std::string out;
    out.reserve(kPixelOffset + imageSize);
    // File header.
    out += "BM";
    Put32(&out, imageSize + kPixelOffset);
    Put16(&out, 0);
    Put16(&out, 0);
    Put32(&out, kPixelOffset);
    // Info header.
    Put32(&out, kInfoHeaderSize);
    Put32(&out, static_cast<uint32_t>(width));
    // A positive height tells readers that the bottom row comes first, so it must agree with the
    // loop below.
    Put32(&out, static_cast<uint32_t>(height));
    Put16(&out, 1);
    Put16(&out, kBitsPerPixel);
    Put32(&out, kCompressionRgb);
    Put32(&out, imageSize);
    Put32(&out, 0);
    Put32(&out, 0);
    Put32(&out, 0);
    Put32(&out, 0);
    // Rows bottom up.
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            out.push_back(static_cast<char>(row[x * 4 + 0]));
            out.push_back(static_cast<char>(row[x * 4 + 1]));
            out.push_back(static_cast<char>(row[x * 4 + 2]));
        }
        // Zero to three bytes of padding; width 5 needs 16 - 15 = 1.
        out.append(rowBytes - static_cast<uint32_t>(width) * 3, '\0');
    }
    return out;
}

std::string FileName(const std::string& folder, int year, int month, int day, int hour, int minute,
                     int second) {
    char name[128];
    std::snprintf(name, sizeof name, "/%04d%02d%02d%02d%02d%02d.bmp", year, month, day, hour,
                  minute, second);
    return folder + name;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    if (path.empty() || bytes.empty()) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes buffered data, so a full disk may show only here. It runs even after a short
    // write, to release the handle.
    const bool closed = std::fclose(file) == 0;
    return wrote && closed;
}

}  // namespace map_capture
