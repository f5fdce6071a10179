#include "Canvas/PixelOver/PixelOver.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Random premultiplied pixels, with runs of clear and opaque ones (the fast paths) and some that
// are not validly premultiplied (a channel above alpha: the saturation).
std::vector<uint32_t> Pixels(size_t count, std::mt19937& random) {
    std::vector<uint32_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t kind = (i / 5) % 5;
        const uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : random() & 0xFF;
        auto channel = [&] { return kind == 4 ? random() & 0xFF : a ? random() % (a + 1) : 0; };
        out[i] = a << 24 | channel() << 16 | channel() << 8 | channel();
    }
    return out;
}

// Every width up to a few blocks of four (the tail after them) and a strided source, against
// pixman's own source-over of the same pixels.
TEST(PixelOver, MatchesPixmanOverByteForByte) {
    std::mt19937 random(11);
    for (int width : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 64, 101}) {
        SCOPED_TRACE(width);
        const int height = 7, srcStride = width + 3;
        std::vector<uint32_t> src = Pixels(size_t(srcStride) * height, random);
        std::vector<uint32_t> ours = Pixels(size_t(width) * height, random);
        std::vector<uint32_t> theirs = ours;
        Orvi::BlendOver(reinterpret_cast<uint8_t*>(ours.data()), size_t(width) * 4,
                        reinterpret_cast<const uint8_t*>(src.data()), size_t(srcStride) * 4, width,
                        height);
        pixman_image_t* s =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, src.data(), srcStride * 4);
        pixman_image_t* d =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, theirs.data(), width * 4);
        ASSERT_TRUE(s && d);
        pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, width, height);
        pixman_image_unref(s);
        pixman_image_unref(d);
        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_EQ(ours[i], theirs[i]) << "pixel " << i << " source " << std::hex
                                          << src[(i / width) * srcStride + i % width];
    }
}

}  // namespace

namespace {

// A clear 40 x 30 picture with one dot: the area is clear unless the dot lies within it grown by
// two pixels (cut to the picture); a rectangle that is not finite is never taken as clear.
TEST(PixelOver, ClearAreaSeesADotWithinTwoPixelsOfTheRectangle) {
    const struct {
        const char* name;
        int x, y;  // the dot; -1: none
        double left, top, right, bottom;
        bool clear;
    } cases[] = {
        {"no dot", -1, -1, 0, 0, 40, 30, true},
        {"dot inside", 10, 10, 8, 8, 20, 20, false},
        {"two pixels right of the edge", 21, 10, 8, 8, 20, 20, false},
        {"three pixels right of the edge", 22, 10, 8, 8, 20, 20, true},
        {"two pixels above", 10, 6, 8, 8, 20, 20, false},
        {"three pixels above", 10, 5, 8, 8, 20, 20, true},
        {"fractional edges round outward", 22, 10, 8.5, 8.5, 20.2, 20, false},
        {"rectangle off the picture", 39, 29, 50, 50, 60, 60, true},
        {"rectangle reaching past the picture", 39, 29, 30, 20, 90, 90, false},
        {"not finite", -1, -1, 0, 0, HUGE_VAL, 30, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> pixels(40 * 30, 0);
        if (c.x >= 0) pixels[size_t(c.y) * 40 + c.x] = 0x01000000;
        EXPECT_EQ(Orvi::IsClearArea(reinterpret_cast<const uint8_t*>(pixels.data()), 40 * 4, 40, 30,
                                    c.left, c.top, c.right, c.bottom),
                  c.clear);
    }
}

}  // namespace

namespace {

// QPainter's source-over of one pixel, channel by channel (alpha too): s + d x (255 - sa) / 255
// with the product rounded (t + t / 256 + 128) / 256, the sum kept to 8 bits.
uint32_t QtOver(uint32_t s, uint32_t d) {
    const uint32_t ia = 255 - (s >> 24);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t t = ((d >> shift) & 0xFF) * ia;
        out |= ((((s >> shift) & 0xFF) + ((t + (t >> 8) + 128) >> 8)) & 0xFF) << shift;
    }
    return out;
}

// A layer of width x height pixels (rows `stride` pixels apart): a clear band of rows (an upper
// layer's row with nothing drawn is left out), and rows of clear, opaque and translucent runs
// (the vector rows' groups of four and eight whole, and across them).
std::vector<uint32_t> Layer(int width, int height, int stride, int clearRows,
                            std::mt19937& random) {
    std::vector<uint32_t> out(size_t(stride) * height, 0);
    for (int y = clearRows; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t kind = (uint32_t(x + y) / 3 + random() % 2) % 4;
            const uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : random() & 0xFF;
            auto channel = [&] { return a ? random() % (a + 1) : 0; };
            out[size_t(y) * stride + x] = a << 24 | channel() << 16 | channel() << 8 | channel();
        }
    return out;
}

// Stacks of one layer (a copy), two, three and more than one row pass takes (17), over every
// width around the vector groups: the vector rows and the plain ones give the first layer laid
// under the others with QPainter's source-over, one after the other, and nothing outside the area.
TEST(PixelOver, ComposedLayersAreQPainterSourceOverOneAfterTheOther) {
    std::mt19937 random(5);
    using Compose = void (*)(uint8_t*, size_t, const Orvi::LayerRows*, size_t, int, int);
    const struct {
        const char* name;
        Compose compose;
    } kinds[] = {{"best", Orvi::ComposeLayers},
                 {"four at a time", Orvi::ComposeLayersSse2},
                 {"plain", Orvi::ComposeLayersPlain}};
    for (size_t count : {size_t(1), size_t(2), size_t(3), size_t(18), size_t(20)})
        for (int width : {1, 3, 4, 7, 8, 9, 15, 17, 33, 101}) {
            const int height = 9, stride = width + 5, dstStride = width + 2;
            std::vector<std::vector<uint32_t>> layers;
            std::vector<Orvi::LayerRows> rows;
            for (size_t k = 0; k < count; ++k)
                layers.push_back(Layer(width, height, stride, int(k % 4) * 2, random));
            for (const auto& layer : layers)
                rows.push_back(
                    {reinterpret_cast<const uint8_t*>(layer.data()), size_t(stride) * 4});
            std::vector<uint32_t> expected(size_t(dstStride) * height, 0xDEADBEEFu);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    uint32_t v = layers[0][size_t(y) * stride + x];
                    for (size_t k = 1; k < count; ++k)
                        v = QtOver(layers[k][size_t(y) * stride + x], v);
                    expected[size_t(y) * dstStride + x] = v;
                }
            for (const auto& kind : kinds) {
                SCOPED_TRACE(testing::Message()
                             << kind.name << ", " << count << " layers, width " << width);
                std::vector<uint32_t> ours(expected.size(), 0xDEADBEEFu);
                kind.compose(reinterpret_cast<uint8_t*>(ours.data()), size_t(dstStride) * 4,
                             rows.data(), rows.size(), width, height);
                for (size_t i = 0; i < ours.size(); ++i)
                    ASSERT_EQ(ours[i], expected[i])
                        << "pixel " << i % dstStride << ", " << i / dstStride;
            }
        }
}

}  // namespace
