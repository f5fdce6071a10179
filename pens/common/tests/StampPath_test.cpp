#include "orvi/StampPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using Orvi::StampPath;

// An ARGB target of its own pixels with a cairo context over them.
struct Surface {
    Surface(int w, int h) : width(w), height(h), pixels(size_t(w) * h, 0) {
        surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, w, h, w * 4);
        cr = cairo_create(surface);
    }
    ~Surface() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    uint32_t At(int x, int y) {
        cairo_surface_flush(surface);
        return pixels[size_t(y) * width + x];
    }
    int width, height;
    std::vector<uint32_t> pixels;
    cairo_surface_t* surface;
    cairo_t* cr;
};

TEST(StampPath, BlurSigmaIsTheMaskFilterConversion) {
    EXPECT_DOUBLE_EQ(Orvi::BlurSigma(0), 0);
    EXPECT_DOUBLE_EQ(Orvi::BlurSigma(-1), 0);
    EXPECT_NEAR(Orvi::BlurSigma(0.3), 0.673205, 1e-6);
    EXPECT_NEAR(Orvi::BlurSigma(1.25), 1.2216875, 1e-6);
}

TEST(StampPath, BlurSpreadsAPointSymmetricallyAndKeepsItsWeight) {
    const int w = 21, stride = 24;
    std::vector<uint8_t> mask(size_t(stride) * w, 0);
    mask[10 * stride + 10] = 255;
    Orvi::BlurMask(mask.data(), w, w, stride, 1.2);
    int total = 0;
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x) total += mask[y * stride + x];
    EXPECT_NEAR(total, 255, 12);  // rounding of each tap
    EXPECT_LT(mask[10 * stride + 10], 255);
    EXPECT_EQ(mask[10 * stride + 9], mask[10 * stride + 11]);
    EXPECT_EQ(mask[9 * stride + 10], mask[11 * stride + 10]);
    EXPECT_EQ(mask[10 * stride + 9], mask[9 * stride + 10]);
    EXPECT_EQ(mask[10 * stride + 15], 0);  // beyond 3 sigma (radius 4)
    // The padding beyond the width is never touched.
    for (int y = 0; y < w; ++y) EXPECT_EQ(mask[y * stride + 22], 0);
    // A solid area stays solid inside.
    std::vector<uint8_t> solid(size_t(stride) * w, 255);
    Orvi::BlurMask(solid.data(), w, w, stride, 0.67);
    EXPECT_EQ(solid[10 * stride + 10], 255);
    EXPECT_LT(solid[0], 255);  // the outside counts as empty
    // No blur, no change.
    std::vector<uint8_t> same(size_t(stride) * w, 7);
    Orvi::BlurMask(same.data(), w, w, stride, 0);
    EXPECT_EQ(same[0], 7);
}

TEST(StampPath, CirclesFillAsOneShapeInThePenColour) {
    Surface s(64, 64);
    StampPath path;
    path.AddCircle(20, 20, 8);
    path.AddCircle(26, 20, 8);  // overlapping: one shape, no darker overlap
    path.AddCircle(50, 50, 0);  // no radius
    path.AddCircle(std::nan(""), 5, 3);
    path.AddCircle(5, 5, HUGE_VAL);
    EXPECT_EQ(path.Count(), 2u);
    path.Fill(s.cr, 64, 64, 0x80FF0000, 0);
    EXPECT_EQ(path.Count(), 0u);
    // Premultiplied half-transparent red, the same where the circles overlap.
    EXPECT_EQ(s.At(23, 20), 0x80800000u);
    EXPECT_EQ(s.At(16, 20), 0x80800000u);
    EXPECT_EQ(s.At(50, 50), 0u);
    EXPECT_EQ(s.At(40, 20), 0u);
}

TEST(StampPath, CirclesOfAnySizeAndPlaceStayInsideTheTarget) {
    const struct {
        double x, y, r;
        bool coversAll;
    } cases[] = {
        {16, 12, 1e30, true},        // covers everything
        {-5e7, 12, 5e7 + 8, false},  // too large for cairo, its edge crosses the target
        {1e9, 1e9, 10, false},       // far away: nothing
        {16, -1e12, 1e12 + 12.5, false},
    };
    for (const auto& c : cases) {
        Surface s(32, 24);
        StampPath path;
        path.AddCircle(c.x, c.y, c.r);
        path.Fill(s.cr, 32, 24, 0xFF0000FF, Orvi::BlurSigma(0.3));
        int covered = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) covered += s.At(x, y) == 0xFF0000FFu;
        if (c.coversAll) {
            EXPECT_EQ(covered, 32 * 24) << c.r;
        }
        if (c.x == -5e7) {
            // The circle's edge lies at x = 8.
            EXPECT_EQ(s.At(4, 12), 0xFF0000FFu);
            EXPECT_EQ(s.At(12, 12), 0u);
        }
        if (c.x == 1e9) {
            EXPECT_EQ(covered, 0);
        }
        if (c.y == -1e12) {
            // The edge is the line y = 12.5 across the whole width.
            EXPECT_EQ(s.At(0, 8), 0xFF0000FFu);
            EXPECT_EQ(s.At(31, 8), 0xFF0000FFu);
            EXPECT_EQ(s.At(0, 15), 0u);
        }
    }
}

}  // namespace
