#pragma once

// Pictures compared with stored reference pictures (PNG files in a test's tests/data/golden).
//
// Two pictures match when at most 0.5 % of their pixels have a channel that differs by more than
// 8. A mismatch writes the picture and a difference picture (red where they differ) under the
// build folder, in golden-failures/<group>. With KAVEL_UPDATE_GOLDEN=1 the reference pictures
// are written from the pictures the test makes instead; look at every one before committing.
//
// Pixels are 32-bit premultiplied ARGB words (B, G, R, A in memory), rows width x 4 bytes apart,
// as the SDK's bitmaps and cairo's ARGB32 surfaces hold them. Tests that use this link cairo.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace kavel_test {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// Largest channel difference that still counts as equal.
inline constexpr int kGoldenChannelTolerance = 8;
// Pictures match while mismatching pixels x kGoldenPixelShare <= all pixels (0.5 %).
inline constexpr int kGoldenPixelShare = 200;

// A picture from rows that are rowBytes apart.
inline Picture PictureOf(const uint8_t* pixels, int width, int height, int rowBytes) {
    Picture p{width, height, {}};
    p.pixels.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        std::memcpy(p.pixels.data() + static_cast<size_t>(y) * width * 4,
                    pixels + static_cast<size_t>(y) * rowBytes, static_cast<size_t>(width) * 4);
    }
    return p;
}

// Writes the pixels as a PNG.
inline bool WritePng(const std::string& path, int width, int height, const uint8_t* pixels) {
    std::vector<uint8_t> copy(pixels, pixels + static_cast<size_t>(width) * height * 4);
    cairo_surface_t* s = cairo_image_surface_create_for_data(copy.data(), CAIRO_FORMAT_ARGB32,
                                                             width, height, width * 4);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

inline bool WritePng(const std::string& path, const Picture& p) {
    return WritePng(path, p.width, p.height, p.pixels.data());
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

inline bool ReadPng(const std::string& path, Picture& p) {
    return ReadPng(path, p.width, p.height, p.pixels);
}

// The pixels of a and b that have a channel differing by more than the tolerance (every pixel,
// plus one, when the sizes differ), and a difference picture: opaque red there, faint black
// elsewhere.
inline int Mismatches(const Picture& a, const Picture& b, Picture* diff = nullptr,
                      int tolerance = kGoldenChannelTolerance) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
        return a.width * a.height + 1;
    int count = 0;
    if (diff) *diff = Picture{a.width, a.height, std::vector<uint8_t>(a.pixels.size(), 0)};
    for (size_t i = 0; i < a.pixels.size(); i += 4) {
        bool differs = false;
        for (int c = 0; c < 4; ++c) {
            if (std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) > tolerance) differs = true;
        }
        if (differs) ++count;
        if (diff) {
            if (differs)
                diff->pixels[i + 2] = diff->pixels[i + 3] = 255;
            else
                diff->pixels[i + 3] = 40;
        }
    }
    return count;
}

// True when the pictures match within the limits above.
inline bool WithinGoldenLimits(int mismatches, const Picture& p) {
    return static_cast<int64_t>(mismatches) * kGoldenPixelShare <=
           static_cast<int64_t>(p.width) * p.height;
}

#ifdef KAVEL_TEST_DATA_DIR
// The test program's folder of reference pictures (its tests/data/golden).
inline const std::string kGoldenDir = KAVEL_TEST_DATA_DIR "/golden";
#endif

// Where a mismatch of the group leaves its pictures: golden-failures/<group> in the build folder.
inline std::string GoldenFailureDir(const std::string& group) {
#ifdef KAVEL_BINARY_DIR
    return std::string(KAVEL_BINARY_DIR) + "/golden-failures/" + group;
#else
    return (std::filesystem::temp_directory_path() / "golden-failures" / group).string();
#endif
}

// Writes the picture and the difference beside each other in the group's failure folder and
// returns that folder.
inline std::string KeepMismatch(const std::string& group, const std::string& name,
                                const Picture& actual, const Picture& diff) {
    const std::string out = GoldenFailureDir(group);
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    WritePng(out + "/" + name + ".png", actual);
    if (!diff.pixels.empty()) WritePng(out + "/" + name + "-diff.png", diff);
    return out;
}

// Compares the picture with the reference goldenDir/<name>.png (or writes the reference under
// KAVEL_UPDATE_GOLDEN=1). group names the test program's failure folder.
inline void ExpectGolden(const std::string& goldenDir, const std::string& group,
                         const std::string& name, const Picture& actual) {
    const std::string golden = goldenDir + "/" + name + ".png";
    if (std::getenv("KAVEL_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(goldenDir);
        ASSERT_TRUE(WritePng(golden, actual)) << golden;
        return;
    }
    Picture expected;
    if (!ReadPng(golden, expected)) {
        const std::string out = KeepMismatch(group, name, actual, Picture{});
        FAIL() << "missing reference " << golden << "; the picture made is in " << out;
    }
    Picture diff;
    const int bad = Mismatches(actual, expected, &diff);
    if (!WithinGoldenLimits(bad, expected) || actual.width != expected.width ||
        actual.height != expected.height) {
        const std::string out = KeepMismatch(group, name, actual, diff);
        ADD_FAILURE() << name << ": " << bad << " of " << expected.width * expected.height
                      << " pixels differ from " << golden << "; see " << out;
    }
}

}  // namespace kavel_test
