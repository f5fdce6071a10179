#include "Canvas/PixelOver/PixelOver.h"

#include <gtest/gtest.h>
#include <pixman.h>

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
