#include "orvi/StampPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "StampPath/StampLoops.h"

namespace {

using Orvi::StampPath;

// An ARGB target of its own pixels with a cairo context over them.
struct PathSurface {
    PathSurface(int w, int h) : width(w), height(h), pixels(size_t(w) * h, 0) {
        surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, w, h, w * 4);
        cr = cairo_create(surface);
    }
    ~PathSurface() {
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

// The blur written out directly: each output pixel of a pass is the weighted sum of its 2k + 1
// neighbours in the input of that pass (0 beyond the mask), rounded; rows first, then columns.
std::vector<uint8_t> ReferenceBlur(const std::vector<uint8_t>& in, int w, int h, int stride,
                                   double sigma) {
    const int k = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> weights(2 * k + 1);
    double total = 0;
    for (int i = -k; i <= k; ++i)
        total += weights[i + k] = std::exp(-0.5 * i * i / (sigma * sigma));
    std::vector<uint32_t> kernel(2 * k + 1);
    uint32_t sum = 0;
    for (int i = 0; i <= 2 * k; ++i) sum += kernel[i] = uint32_t(weights[i] / total * 65536 + 0.5);
    kernel[k] += 65536 - sum;
    auto at = [&](const std::vector<uint8_t>& m, int x, int y) -> uint32_t {
        return x < 0 || y < 0 || x >= w || y >= h ? 0 : m[size_t(y) * stride + x];
    };
    std::vector<uint8_t> rows = in, out = in;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t acc = 0;
            for (int t = -k; t <= k; ++t) acc += kernel[t + k] * at(in, x + t, y);
            rows[size_t(y) * stride + x] = uint8_t((acc + 32768) >> 16);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t acc = 0;
            for (int t = -k; t <= k; ++t) acc += kernel[t + k] * at(rows, x, y + t);
            out[size_t(y) * stride + x] = uint8_t((acc + 32768) >> 16);
        }
    return out;
}

TEST(StampPath, BlurMatchesTheDirectSumOnAnyShape) {
    // Wide and tall masks with empty rows and columns, solid blocks and noise, blurs reaching
    // 1 to 7 pixels.
    const struct {
        int w, h;
        double sigma;
    } shapes[] = {{40, 7, 0.673205}, {7, 40, 0.3}, {33, 33, 1.5},
                  {1, 9, 0.6},       {12, 1, 2.2}, {20, 16, 1.2}};
    std::mt19937 random(5);
    for (const auto& shape : shapes) {
        const int stride = shape.w + 3;
        std::vector<uint8_t> mask(size_t(stride) * shape.h, 0);
        for (int y = 0; y < shape.h; ++y)
            for (int x = 0; x < shape.w; ++x) {
                const int kind = (x / 4 + y / 3) % 4;  // empty, full, noise, a constant
                uint8_t v = 0;
                if (kind == 1) v = 255;
                if (kind == 2) v = uint8_t(random());
                if (kind == 3) v = 90;
                if (y % 5 == 4 || x % 6 == 5) v = 0;  // whole empty rows and columns
                mask[size_t(y) * stride + x] = v;
            }
        const std::vector<uint8_t> expected =
            ReferenceBlur(mask, shape.w, shape.h, stride, shape.sigma);
        Orvi::BlurMask(mask.data(), shape.w, shape.h, stride, shape.sigma);
        EXPECT_EQ(mask, expected) << shape.w << " x " << shape.h;
    }
}

TEST(StampPath, CirclesFillAsOneShapeInThePenColour) {
    PathSurface s(64, 64);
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
        PathSurface s(32, 24);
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

TEST(StampPath, HugeCircleEdgesKeepTheirPartialPixels) {
    // Far beyond cairo's range, centred on row 12: the edge crosses the row at x = 8.5 and
    // bends by far less than a pixel over the target.
    PathSurface s(32, 24);
    StampPath path;
    path.AddCircle(-5e7, 12.5, 5e7 + 8.5);
    EXPECT_FALSE(path.Fill(s.cr, 32, 24, 0xFF0000FF, 0));
    for (int y = 0; y < 24; ++y) {
        EXPECT_EQ(s.At(0, y), 0xFF0000FFu) << y;
        EXPECT_EQ(s.At(7, y), 0xFF0000FFu) << y;
        const uint32_t half = s.At(8, y);  // half covered: about 128 of 255, premultiplied
        EXPECT_NEAR(int(half >> 24), 128, 1) << y;
        EXPECT_EQ(half & 0xFFFFFF, half >> 24) << y;
        EXPECT_EQ(s.At(9, y), 0u) << y;
    }
}

TEST(StampPath, AGroupCoveringTheTargetFillsEveryPixel) {
    // Groups before and after the covering one change nothing: every pixel is the colour at
    // full coverage, and the fill reports it.
    for (bool coveringGroup : {true, false}) {
        PathSurface s(40, 30);
        StampPath path;
        path.AddCircle(5, 5, 3);
        path.BeginGroup();
        if (coveringGroup)
            path.AddCircle(20, 15, 1e9);
        else
            path.AddCircle(-5e7, 15, 5e7 + 30);  // ends inside the target
        path.BeginGroup();
        path.AddCircle(35, 25, 8);
        const bool full = path.Fill(s.cr, 40, 30, 0x80FF0000, Orvi::BlurSigma(0.3));
        EXPECT_EQ(full, coveringGroup);
        int exact = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) exact += s.At(x, y) == 0x80800000u;
        if (coveringGroup) {
            EXPECT_EQ(exact, 40 * 30);
        } else {
            EXPECT_EQ(s.At(39, 15), 0u);
            EXPECT_EQ(s.At(35, 25), 0x80800000u);
        }
    }
}

// The coverage an 8-bit target gets from an opaque fill of the path.
std::vector<uint8_t> AlphaOf(StampPath& path, int w, int h, double sigma) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
    std::vector<uint8_t> pixels(size_t(stride) * h, 0);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_A8, w, h, stride);
    cairo_t* cr = cairo_create(surface);
    path.Fill(cr, w, h, 0xFF000000u, sigma);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return pixels;
}

// Groups filled in one draw leave exactly what each group filled on its own would leave, the
// groups drawn one over the other in order; stroke-like rows of overlapping circles, blurred and
// sharp, some off the target's edges, and one path kept for every fill (its buffers reused).
TEST(StampPath, GroupsInOneFillLayLikeSeparateFills) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    StampPath batched;
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        const int w = 30 + trial * 3, h = 20 + trial * 2;
        const double sigma = trial % 4 == 3 ? 0 : Orvi::BlurSigma(0.3 + (trial % 3));
        std::vector<std::vector<StampPath::Circle>> groups(1 + trial % 7);
        double x = unit(random) * w - 5, y = unit(random) * h;
        for (auto& group : groups)
            for (int i = 0; i < 1 + trial % 9; ++i) {
                x += unit(random) * 3 - 0.5;
                y += unit(random) * 4 - 2;
                group.push_back({x, y, 0.5 + unit(random) * (1 + trial % 5)});
            }
        std::vector<uint8_t> separate;
        {
            const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
            separate.assign(size_t(stride) * h, 0);
            cairo_surface_t* surface =
                cairo_image_surface_create_for_data(separate.data(), CAIRO_FORMAT_A8, w, h, stride);
            cairo_t* cr = cairo_create(surface);
            for (const auto& group : groups) {
                StampPath alone;
                for (const auto& c : group) alone.AddCircle(c.x, c.y, c.r);
                alone.Fill(cr, w, h, 0xFF000000u, sigma);
            }
            cairo_destroy(cr);
            cairo_surface_finish(surface);
            cairo_surface_destroy(surface);
        }
        for (const auto& group : groups) {
            batched.BeginGroup();
            for (const auto& c : group) batched.AddCircle(c.x, c.y, c.r);
        }
        EXPECT_EQ(AlphaOf(batched, w, h, sigma), separate);
    }
}

}  // namespace

// The circles' coverage, measured chord by chord, matches cairo filling the same circles as one
// path (nonzero rule) and blurring the mask as the ink pen does, within the golden pictures'
// tolerance (cairo's arcs are Bezier curves flattened to within 0.1 pixel of the circle, so edge
// pixels differ by a few levels: at most 2 % of the stroke's bounds by more than 8): stamp rows of
// several sizes, spacings and places.
TEST(StampPath, CoverageMatchesCairoFillingTheSameCircles) {
    const struct {
        double r, spacing, angle;
    } rows[] = {{1.0, 2, 0.3},  {2.5, 2, 1.1},  {5.0, 3, 0.0},  {5.3, 3, 0.7},
                {9.7, 4, 1.57}, {17.2, 6, 2.3}, {40.0, 10, 0.9}};
    const double sigma = Orvi::BlurSigma(0.3);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(0, 1);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.r);
        std::vector<StampPath::Circle> circles;
        const double x0 = 280 + jitter(random), y0 = 280 + jitter(random);
        for (int i = 0; i < 40; ++i) {
            const double d = (i - 20) * row.spacing;
            circles.push_back({x0 + d * std::cos(row.angle + 0.01 * i),
                               y0 + d * std::sin(row.angle + 0.01 * i), row.r + 0.05 * (i % 3)});
        }
        PathSurface ours(560, 560);
        StampPath path;
        for (const auto& c : circles) path.AddCircle(c.x, c.y, c.r);
        path.Fill(ours.cr, 560, 560, 0xFF000000, sigma);
        cairo_surface_t* theirs = cairo_image_surface_create(CAIRO_FORMAT_A8, 560, 560);
        cairo_t* cr = cairo_create(theirs);
        for (const auto& c : circles) {
            cairo_new_sub_path(cr);
            cairo_arc_negative(cr, c.x, c.y, c.r, 0, -2 * M_PI);
        }
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(theirs);
        uint8_t* mask = cairo_image_surface_get_data(theirs);
        const int stride = cairo_image_surface_get_stride(theirs);
        Orvi::BlurMask(mask, 560, 560, stride, sigma);
        int off = 0, worst = 0, inked = 0, bounds = 0;
        int left = 560, top = 560, right = 0, bottom = 0;
        for (int y = 0; y < 560; ++y) {
            for (int x = 0; x < 560; ++x) {
                const int a = int(ours.At(x, y) >> 24), b = mask[y * stride + x];
                if (a || b) {
                    left = std::min(left, x), right = std::max(right, x + 1);
                    top = std::min(top, y), bottom = std::max(bottom, y + 1);
                }
                inked += b > 0;
                worst = std::max(worst, std::abs(a - b));
                off += std::abs(a - b) > 8;
            }
        }
        cairo_surface_destroy(theirs);
        bounds = (right - left) * (bottom - top);
        EXPECT_GT(inked, 0);
        EXPECT_LE(worst, 16);
        EXPECT_LE(off, bounds / 50) << worst << " " << bounds;
    }
}

// The wide loops (where the processor has them) and the plain ones draw the same pixels: stroke
// rows of circles of many sizes (measured in floats and, larger, in doubles), in groups and
// alone, at the pens' blurs and at others (reaching 1 to 9 pixels, the widest beyond what the
// wide blur takes), on one path kept for every fill.
TEST(StampPath, WideAndPlainLoopsDrawTheSamePixels) {
    struct PlainLoops {
        explicit PlainLoops(bool on) { Orvi::SetStampPlainLoops(on); }
        ~PlainLoops() { Orvi::SetStampPlainLoops(false); }
    };
    const double radii[] = {0, 0.3, 1.25, 0.1, 2.0, 3.4};
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0, 1);
    StampPath wide, plain;
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        const int w = 20 + trial * 5, h = 16 + trial * 3;
        const double sigma = Orvi::BlurSigma(radii[trial % 6]);
        std::vector<std::vector<StampPath::Circle>> groups(1 + trial % 5);
        double x = unit(random) * w - 4, y = unit(random) * h;
        for (auto& group : groups)
            for (int i = 0; i < 1 + trial % 11; ++i) {
                x += unit(random) * 4 - 1;
                y += unit(random) * 5 - 2.5;
                // Every fifth trial with circles too large for the measure in floats.
                const double scale = trial % 5 == 4 ? 12 : 1;
                group.push_back({x, y, 0.4 + unit(random) * (1 + trial % 13) * scale});
            }
        for (StampPath* path : {&wide, &plain})
            for (const auto& group : groups) {
                if (trial % 3) path->BeginGroup();
                for (const auto& c : group) path->AddCircle(c.x, c.y, c.r);
            }
        const std::vector<uint8_t> fast = AlphaOf(wide, w, h, sigma);
        PlainLoops on(true);
        EXPECT_EQ(AlphaOf(plain, w, h, sigma), fast);
    }
}

// An opaque colour laid over 32-bit pixels through an 8-bit mask leaves the bytes cairo leaves
// laying a solid source through an A8 mask with OVER: premultiplied pixels of every alpha, mask
// rows of empty, full and partial runs, widths around the wide loops' blocks, with the wide loops
// and the plain ones.
TEST(StampPath, ColourLaidOverPixelsMatchesCairo) {
    struct PlainLoops {
        explicit PlainLoops(bool on) { Orvi::SetStampPlainLoops(on); }
        ~PlainLoops() { Orvi::SetStampPlainLoops(false); }
    };
    std::mt19937 random(3);
    for (int trial = 0; trial < 48; ++trial) {
        SCOPED_TRACE(trial);
        const int w = 1 + trial % 19 + (trial / 19) * 13, h = 1 + trial % 5;
        const uint32_t colour = 0xFF000000u | (random() & 0xFFFFFF);
        PathSurface ours(w + 3, h + 2), theirs(w + 3, h + 2);
        for (size_t i = 0; i < ours.pixels.size(); ++i) {
            const uint32_t a = random() & 0xFF;
            uint32_t p = a << 24;
            for (int shift = 0; shift < 24; shift += 8) p |= (random() % (a + 1)) << shift;
            ours.pixels[i] = theirs.pixels[i] = p;
        }
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
        std::vector<uint8_t> mask(size_t(stride) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int kind = (x / 3 + y + trial) % 4;  // empty, full or any
                mask[size_t(y) * stride + x] = kind == 0 ? 0 : kind == 1 ? 255 : random() & 0xFF;
            }
        cairo_surface_t* m =
            cairo_image_surface_create_for_data(mask.data(), CAIRO_FORMAT_A8, w, h, stride);
        cairo_set_source_rgba(theirs.cr, ((colour >> 16) & 0xFF) / 255.0,
                              ((colour >> 8) & 0xFF) / 255.0, (colour & 0xFF) / 255.0, 1.0);
        cairo_mask_surface(theirs.cr, m, 2, 1);
        cairo_surface_destroy(m);
        cairo_surface_flush(theirs.surface);
        PlainLoops plain(trial % 2 == 1);
        Orvi::LayColourOver(reinterpret_cast<uint8_t*>(ours.pixels.data()), (w + 3) * 4, colour,
                            mask.data(), stride, 2, 1, w, h);
        EXPECT_EQ(ours.pixels, theirs.pixels);
    }
}
