/*
 * Assembles the PNG in one string: the signature, then header, deflated rows and end marker, each
 * framed by the same chunk lambda.
 */
#pragma once

// The bytes of a w x h PNG of one opaque colour, made with zlib (no image library involved).

#include <zlib.h>

#include <cstdint>
#include <string>

namespace kavel_test {

inline std::string PngBytes(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
    auto be32 = [](std::string& out, uint32_t v) {
        for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto chunk = [&](std::string& out, const char* type, const std::string& data) {
        be32(out, static_cast<uint32_t>(data.size()));
        // The CRC covers type and data but not the length, so these two are joined first.
        const std::string body = std::string(type, 4) + data;
        out += body;
        be32(out, static_cast<uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    };
    std::string ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    // Bit depth 8, colour type 2 (RGB, no alpha); the explicit 5 keeps the zero bytes, which would
    // otherwise end the literal.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    const std::string pixel{static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
    std::string rows;
    for (uint32_t y = 0; y < h; ++y) {
        // Each row starts with filter type 0 (none), so a 2 x 2 picture gives 2 x (1 + 6) = 14
        // bytes.
        rows.push_back('\0');
        for (uint32_t x = 0; x < w; ++x) rows += pixel;
    }
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::string idat(size, '\0');
    compress(reinterpret_cast<Bytef*>(idat.data()), &size,
             reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()));
    // compress() has replaced the bound in size with the length written.
    idat.resize(size);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", idat);
    chunk(png, "IEND", "");
    return png;
}

}  // namespace kavel_test
