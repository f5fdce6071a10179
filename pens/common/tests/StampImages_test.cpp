#include "orvi/StampImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Orvi::StampBatch;
using Orvi::StampImages;

// Seven images of one alpha everywhere, or of a 2 x 2 checker of two alphas (image 1).
struct Images {
    explicit Images(uint8_t alpha) : data(Orvi::kStampImageBytes * Orvi::kStampImages + 16) {
        // Aligned as the generated data is.
        base = data.data() + (16 - reinterpret_cast<uintptr_t>(data.data()) % 16) % 16;
        for (int i = 0; i < Orvi::kStampImages; ++i) {
            for (int y = 0; y < Orvi::kStampSide; ++y) {
                for (int x = 0; x < Orvi::kStampSide; ++x) {
                    uint8_t a = alpha;
                    if (i == 1) a = (x < 48) == (y < 48) ? alpha : 0;
                    const uint32_t p = uint32_t(a) << 24;
                    std::memcpy(base + i * Orvi::kStampImageBytes + (y * 96 + x) * 4, &p, 4);
                }
            }
        }
    }
    std::vector<unsigned char> data;
    unsigned char* base;
};

// An ARGB image surface over pixels of its own.
struct Surface {
    Surface(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {
        surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, w, h, w * 4);
    }
    ~Surface() { cairo_surface_destroy(surface); }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
    int width, height;
    std::vector<uint32_t> pixels;
    cairo_surface_t* surface;
};

TEST(StampImages, AStampLaysTheColourAtItsAlpha) {
    Images full(200);
    StampImages images(full.base);
    EXPECT_EQ(images.Alpha(3, 10, 90), 200);
    Surface s(16, 16);
    StampBatch batch;
    // The square (4, 4) .. (8, 8): whole pixels 4 .. 7, at 200 x 128 / 255.
    batch.Add(6, 6, 2, 0, 128);
    const size_t work = batch.Fill(images, s.surface, 0xFF204080, 0);
    EXPECT_EQ(work, 16u);
    EXPECT_EQ(batch.Count(), 0u);
    const uint32_t a = (200 * 128 + 127) / 255;  // 100
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 4 && x < 8 && y >= 4 && y < 8;
            const uint32_t want = inside
                                      ? a << 24 | ((0x20 * a + 127) / 255) << 16 |
                                            ((0x40 * a + 127) / 255) << 8 | ((0x80 * a + 127) / 255)
                                      : 0;
            EXPECT_EQ(s.At(x, y), want) << x << "," << y;
        }
    }
}

TEST(StampImages, PartlyCoveredPixelsTakeTheirShare) {
    Images full(255);
    StampImages images(full.base);
    Surface s(8, 8);
    StampBatch batch;
    batch.Add(3, 3, 0.25, 0, 255);  // a quarter of pixel (2, 2) .. (3, 3) each
    batch.Fill(images, s.surface, 0xFF000000, 0);
    for (int y = 2; y <= 3; ++y)
        for (int x = 2; x <= 3; ++x) EXPECT_NEAR(double(s.At(x, y) >> 24), 255 / 16.0, 1) << x;
    EXPECT_EQ(s.At(1, 1), 0u);
    EXPECT_EQ(s.At(4, 4), 0u);
}

TEST(StampImages, ImagesAreSampledNearestAcrossTheSquare) {
    Images checker(255);
    StampImages images(checker.base);
    Surface s(8, 8);
    StampBatch batch;
    batch.Add(4, 4, 4, 1, 255);  // image 1 over the whole surface: 4 x 4 quarters
    batch.Fill(images, s.surface, 0xFFFFFFFF, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(s.At(x, y), (x < 4) == (y < 4) ? 0xFFFFFFFFu : 0u) << x << "," << y;
}

TEST(StampImages, StampsCombineAsSeparateDrawsWould) {
    // Two overlapping stamps of alpha 100 in one batch, or in two: the same pixels.
    Images full(255);
    StampImages images(full.base);
    Surface one(16, 16), two(16, 16);
    StampBatch batch;
    batch.Add(6, 6, 3, 0, 100);
    batch.Add(8, 8, 3, 0, 100);
    batch.Fill(images, one.surface, 0xFF3366CC, 0);
    batch.Add(6, 6, 3, 0, 100);
    batch.Fill(images, two.surface, 0xFF3366CC, 0);
    batch.Add(8, 8, 3, 0, 100);
    batch.Fill(images, two.surface, 0xFF3366CC, 0);
    for (int i = 0; i < 256; ++i) {
        const uint32_t a = one.pixels[i], b = two.pixels[i];
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(int(a >> shift & 0xFF), int(b >> shift & 0xFF), 1) << i;
    }
    // Where both lie: 100 over 100 = 100 + 100 x 155 / 255.
    EXPECT_EQ(one.At(7, 7) >> 24, 161u);
}

TEST(StampImages, OtherContentIsOverlaidAndThePenHueKept) {
    Images full(255);
    StampImages images(full.base);
    // A pixel already in the colour keeps its hue exactly; another is laid over.
    Surface s(4, 1);
    s.pixels[0] = 0x80102040;  // 0xFF204080 at alpha 128
    s.pixels[1] = 0xFF00FF00;  // opaque green
    cairo_surface_mark_dirty(s.surface);
    StampBatch batch;
    batch.Add(1, 0.5, 1, 0, 128);
    batch.Fill(images, s.surface, 0xFF204080, 0);
    const uint32_t a0 = s.At(0, 0) >> 24;
    EXPECT_EQ(a0, 192u);  // 128 over 128
    EXPECT_EQ(s.At(0, 0), a0 << 24 | ((0x20 * a0 + 127) / 255) << 16 |
                              ((0x40 * a0 + 127) / 255) << 8 | ((0x80 * a0 + 127) / 255));
    EXPECT_EQ(s.At(1, 0), 0xFF109F40u);  // 128 / 255 of the colour over the green
    EXPECT_EQ(s.At(2, 0), 0u);
}

TEST(StampImages, StampsOffTheTargetCostNothing) {
    Images full(255);
    StampImages images(full.base);
    Surface s(32, 32);
    StampBatch batch;
    const double nan = std::nan("");
    batch.Add(-1e9, 5, 3, 0, 255);
    batch.Add(5, 1e30, 1e6, 0, 255);  // far beyond: reaches no pixel
    batch.Add(nan, 5, 3, 0, 255);
    batch.Add(5, 5, 0, 0, 255);
    batch.Add(5, 5, 3, 0, 0);
    EXPECT_EQ(batch.Count(), 2u);  // non-finite, empty and transparent stamps are left out
    EXPECT_EQ(batch.Fill(images, s.surface, 0xFF000000, 0), 0u);
    for (uint32_t p : s.pixels) EXPECT_EQ(p, 0u);
    // A stamp larger than everything works the target's pixels only (and the blur's margin).
    batch.Add(16, 16, 1e12, 2, 255);
    EXPECT_EQ(batch.Fill(images, s.surface, 0xFF000000, 1.0), size_t(38) * 38);
    EXPECT_EQ(s.At(0, 0), 0xFF000000u);
    EXPECT_EQ(s.At(31, 31), 0xFF000000u);
}

TEST(StampImages, CoveredInAllowsTwoInEveryChannel) {
    std::vector<uint32_t> pixels(12, 0xFF204080);
    const auto* bytes = reinterpret_cast<const uint8_t*>(pixels.data());
    EXPECT_TRUE(Orvi::CoveredIn(bytes, 4, 3, 16, 0x00204080));
    pixels[5] = 0xFD224282;
    EXPECT_TRUE(Orvi::CoveredIn(bytes, 4, 3, 16, 0xFF204080));
    pixels[7] = 0xFC204080;
    EXPECT_FALSE(Orvi::CoveredIn(bytes, 4, 3, 16, 0xFF204080));
    pixels[7] = 0xFF204080;
    pixels[11] = 0xFF204083;
    EXPECT_FALSE(Orvi::CoveredIn(bytes, 4, 3, 16, 0xFF204080));
}

TEST(StampImages, PlansWalkOnlyTheVisibleStretch) {
    Orvi::PathMeasure m;
    m.MoveTo(-1e6, 50);
    m.LineTo(1e6, 50);
    const double length = m.GetLength();
    const Orvi::RectF bounds{0, 0, 100, 100};
    Orvi::StampPlan plan;
    // One stamp a pixel: those between x = -6 and 106 (half of 8 wide, and 1, and the pad 1).
    Orvi::PlanStamps(m, length, length, length, bounds, 8, 1, plan);
    ASSERT_EQ(plan.runs.size(), 1u);
    EXPECT_EQ(plan.stride, 1);
    EXPECT_NEAR(plan.runs[0].first, 1e6 - 6, 1e-3);
    EXPECT_NEAR(plan.runs[0].last, 1e6 + 106, 1e-3);
    // Stamps far larger than the bitmap: at most 16, spread along.
    Orvi::PlanStamps(m, length, length / 10, length / 10, bounds, 1e7, 0, plan);
    double total = 0;
    for (const auto& r : plan.runs) total += std::floor((r.last - r.first) / plan.stride) + 1;
    EXPECT_LE(total, 16);
    EXPECT_GE(total, 15);
    // The end stamp of a piece is reached despite rounding.
    Orvi::PathMeasure shortPiece;
    shortPiece.MoveTo(10, 10);
    shortPiece.QuadTo(30, 40, 70, 20);
    const double l = shortPiece.GetLength();
    Orvi::PlanStamps(shortPiece, l, 7, 7, bounds, 4, 0, plan);
    ASSERT_EQ(plan.runs.size(), 1u);
    EXPECT_EQ(plan.runs[0].first, 0);
    EXPECT_EQ(plan.runs[0].last, 7);
}

}  // namespace
