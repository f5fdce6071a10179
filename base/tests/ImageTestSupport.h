#pragma once

// Helpers shared by the imaging tests: fixtures, decoding a file with one reader, and reference
// pixels from ImageMagick.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BitmapFactoryInternal/BitmapFactoryInternal.h"
#include "kavel_test/Shell.h"
#include "kavel_test/Text.h"

namespace imagetest {

inline std::string Fixture(const std::string& name) {
    return std::string(KAVEL_TEST_DATA_DIR) + "/image/" + name;
}

// What one reader made of a file: its pixels (null when it failed) and their layout.
struct Decoded {
    std::unique_ptr<uint8_t[]> pixels;
    int width = 0, height = 0, rowBytes = 0;
    // B, G, R, A of pixel (x, y)
    const uint8_t* At(int x, int y) const { return pixels.get() + y * rowBytes + x * 4; }
};

inline Decoded Read(Orvi::BitmapFactoryInternal::PathReader reader, const std::string& path) {
    Decoded d;
    auto s = kavel_test::Str(path);
    d.pixels.reset(reader(s.get(), &d.width, &d.height, &d.rowBytes));
    return d;
}

inline bool HaveMagick() {
    return access("/usr/bin/convert", X_OK) == 0;
}

// What ImageMagick reads from a file (its first frame): size and straight R, G, B, A bytes.
inline bool MagickPixels(const std::string& path, int& width, int& height,
                         std::vector<uint8_t>& rgba) {
    const std::string quoted = "'" + path + "[0]'";
    const std::string size = kavel_test::ShellOutput("/usr/bin/convert " + quoted +
                                                     " -format '%w %h' info:- 2>/dev/null");
    if (std::sscanf(size.c_str(), "%d %d", &width, &height) != 2) return false;
    const std::string bytes =
        kavel_test::ShellOutput("/usr/bin/convert " + quoted + " -depth 8 rgba:- 2>/dev/null");
    rgba.assign(bytes.begin(), bytes.end());
    return rgba.size() == size_t(width) * size_t(height) * 4;
}

// Converts a file with ImageMagick (for example to make a test input in another format).
inline bool MagickConvert(const std::string& args) {
    return std::system(("/usr/bin/convert " + args + " 2>/dev/null").c_str()) == 0;
}

}  // namespace imagetest
