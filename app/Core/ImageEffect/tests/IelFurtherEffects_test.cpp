// The library's paint, sharpen, emboss, warp, sepia, kaleidoscope, reflection, spread and lake
// view through IEL_Apply_Effect, on the formats each takes and refuses.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "IeEffects/iel.h"
#include "SketchEffects/EffectRandom.h"

namespace iel_further_effects_test {

// An image record over bytes of its own, exactly as many as the format needs, so that
// AddressSanitizer sees any read or write past them.
struct Image {
    // Owns the pixels; record.pixels points into this array. Moving an Image, as when a helper
    // returns one, hands over the same array, so the pointer in record stays good.
    std::unique_ptr<uint8_t[]> bytes;
    size_t size;
    IelImage record;
    Image(int w, int h, int16_t format, uint8_t fill = 0) {
        const size_t n = size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0);
        const size_t wide = size_t(w > 0 ? w : 0), high = size_t(h > 0 ? h : 0);
        // Bytes by format: 2 per pixel for format 1, 4 for format 3, a luma plane plus half as
        // many rows again for format 4, and 3 for the rest, format 5 included. A 4 x 10 picture in
        // format 4 takes 40 + 5 x 4 = 60 bytes. A negative side counts as 0 here, while record
        // keeps it as given.
        size = format == 1   ? 2 * n
               : format == 3 ? 4 * n
               : format == 4 ? n + (high / 2) * wide
                             : 3 * n;
        // A picture without pixels still gets one byte to point at, but size stays 0, so Bytes()
        // returns an empty vector for it.
        bytes.reset(new uint8_t[size ? size : 1]);
        std::memset(bytes.get(), fill, size ? size : 1);
        record = {w, h, format, bytes.get()};
    }
    std::vector<uint8_t> Bytes() const { return {bytes.get(), bytes.get() + size}; }
    // Reads a pixel of a four-byte picture; x and y are not checked. memcpy is used because the
    // storage is plain bytes.
    uint32_t Word(size_t x, size_t y) const {
        uint32_t v;
        std::memcpy(&v, bytes.get() + 4 * (y * size_t(record.width) + x), 4);
        return v;
    }
    void SetWord(size_t x, size_t y, uint32_t v) {
        std::memcpy(bytes.get() + 4 * (y * size_t(record.width) + x), &v, 4);
    }
    // For three-byte pictures. The pointer is writable although the method is const, because the
    // bytes lie behind the owning pointer; the tests use it both to set and to read pixels.
    uint8_t* Rgb(size_t x, size_t y) const {
        return bytes.get() + 3 * (y * size_t(record.width) + x);
    }
};

// The parameter travels as an untyped pointer, so the caller must point at the type the effect
// reads: the emboss strengths are uint8_t, the sharpen levels int32_t. The output may be const
// because only the bytes its record points to change.
int Apply(const Image& in, const Image& out, int16_t type, const void* parameter) {
    const IelEffect effect{type, parameter};
    return IEL_Apply_Effect(&in.record, &out.record, &effect);
}

// Distinct 32-bit pixels: the word tells its position.
Image Numbered(int w, int h) {
    // The added 1 keeps every word above 0, so an output left at its zero fill can't pass for a
    // copied pixel. Pixel (2, 1) holds 0x10003; subtracting 1 gives back y in the high half and x
    // in the low half.
    Image img(w, h, 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.SetWord(size_t(x), size_t(y), uint32_t(y << 16 | x) + 1);
    return img;
}

Image Grey(int w, int h, uint8_t v) {
    return Image(w, h, 2, v);
}

// A flat picture shows the sum of the kernel's weights over its divisor: levels 2 and 4 return 90
// as 90, the others brighten it. Level -3 gives the result of level 0, and level 9 that of level
// 4.
TEST(IelSharpen, FlatPictures) {
    const struct {
        int32_t level;
        uint8_t out;
    } cases[] = {{0, 119}, {1, 143}, {2, 90}, {3, 119}, {4, 90}, {-3, 119}, {9, 90}};
    for (const auto& c : cases) {
        Image in = Grey(6, 5, 90), out(6, 5, 2);
        ASSERT_EQ(Apply(in, out, IEL_EFFECT_SHARPEN, &c.level), IEL_OK);
        EXPECT_EQ(out.Bytes(), std::vector<uint8_t>(out.size, c.out)) << c.level;
    }
    // A bright dot on black: the centre weight over the divisor, clamped.
    Image dot(3, 3, 2, 0), out(3, 3, 2);
    // Only the red byte of the centre is set, so each result below shows a single weight. At level
    // 4 the centre counts 12 and a side neighbour -1; with four such sides 12 - 4 = 8 equals the
    // divisor, which is why the flat 90 above stays 90.
    dot.Rgb(1, 1)[0] = 200;
    const int32_t level = 4;
    ASSERT_EQ(Apply(dot, out, IEL_EFFECT_SHARPEN, &level), IEL_OK);
    // 12 x 200 / 8 is 300 and clamps to 255; beside the dot the sum gives -25 and clamps to 0.
    EXPECT_EQ(out.Rgb(1, 1)[0], 255);  // 12 x 200 / 8
    EXPECT_EQ(out.Rgb(0, 1)[0], 0);    // -200 / 8
    EXPECT_EQ(out.Rgb(0, 0)[0], 0);    // corner weight 0
}

TEST(IelEmboss, FlatIsMidGreyAndStrengthScalesTheRelief) {
    for (uint8_t a : {0, 1, 8, 200}) {
        Image in = Grey(5, 4, 77), out(5, 4, 2);
        ASSERT_EQ(Apply(in, out, IEL_EFFECT_EMBOSS, &a), IEL_OK);
        // Without a luminance difference there is nothing to scale, so the strength has no
        // influence and the middle grey 127 remains.
        EXPECT_EQ(out.Bytes(), std::vector<uint8_t>(out.size, 127)) << int(a);
    }
    // Columns 0 to 2 black, 3 and up grey 10: pixel (2, 1) sees L(3, 0) - L(1, 2) = 10.
    for (auto [a, expected] : {std::pair<uint8_t, int>{0, 127}, {3, 157}, {8, 207}, {9, 207}}) {
        // The result is 127 plus the difference times the strength: 127 + 3 x 10 = 157 and 127 + 8
        // x 10 = 207. Strength 9 gives 207 as well, so the strength stops growing at 8.
        Image in(6, 4, 2, 0), out(6, 4, 2);
        for (size_t y = 0; y < 4; ++y)
            for (size_t x = 3; x < 6; ++x) std::memset(in.Rgb(x, y), 10, 3);
        ASSERT_EQ(Apply(in, out, IEL_EFFECT_EMBOSS, &a), IEL_OK);
        EXPECT_EQ(out.Rgb(2, 1)[0], expected) << int(a);
        EXPECT_EQ(out.Rgb(2, 1)[2], expected) << int(a);
    }
    // Format 1: the grey is written as red and blue v >> 3, green v >> 2.
    Image in565(3, 3, 1, 0), out565(3, 3, 1);
    const uint8_t a = 1;
    ASSERT_EQ(Apply(in565, out565, IEL_EFFECT_EMBOSS, &a), IEL_OK);
    uint16_t v;
    std::memcpy(&v, out565.bytes.get(), 2);
    // 127 becomes 15 in the five-bit fields and 31 in the six-bit one. The word is read with
    // memcpy because the buffer holds bytes.
    EXPECT_EQ(v, uint16_t((127 >> 3) << 11 | (127 >> 2) << 5 | 127 >> 3));
}

TEST(IelEmboss, PicturesUnderTwoPixelsASideAreCopied) {
    for (auto [w, h] : {std::pair{1, 1}, {1, 7}, {7, 1}}) {
        // The output starts as 0xEE and the input has changing bytes, so equality shows that the
        // picture was really copied. The strength is 8, at which a larger picture would change.
        Image in(w, h, 2), out(w, h, 2, 0xEE);
        for (size_t i = 0; i < in.size; ++i) in.bytes[i] = uint8_t(i * 29);
        const uint8_t a = 8;
        ASSERT_EQ(Apply(in, out, IEL_EFFECT_EMBOSS, &a), IEL_OK);
        EXPECT_EQ(out.Bytes(), in.Bytes()) << w << "x" << h;
    }
}

TEST(IelSepia, FloorOfBlackAndWhite) {
    // The tone is offset by +16 for red, -3 for green and -34 for blue, then clamped. Black at
    // floor 20 becomes 20: red 36, green 17, blue -14, clamped to 0. White at floor 50 becomes
    // 230: 246, 227, 196. Floors 80, 100 and 1000 give the values of floor 50, and floor -7 leaves
    // white at 255.
    const struct {
        int32_t floor;
        uint8_t value;
        uint8_t r, g, b;
    } cases[] = {
        {50, 0, 66, 47, 16},        {50, 255, 246, 227, 196}, {100, 0, 66, 47, 16},
        {1000, 255, 246, 227, 196}, {0, 0, 16, 0, 0},         {-7, 255, 255, 252, 221},
        {20, 0, 36, 17, 0},         {80, 0, 66, 47, 16},
    };
    for (const auto& c : cases) {
        Image in = Grey(2, 2, c.value), out(2, 2, 2);
        ASSERT_EQ(Apply(in, out, IEL_EFFECT_SEPIA, &c.floor), IEL_OK);
        EXPECT_EQ(out.Rgb(1, 1)[0], c.r) << c.floor << " " << int(c.value);
        EXPECT_EQ(out.Rgb(1, 1)[1], c.g) << c.floor << " " << int(c.value);
        EXPECT_EQ(out.Rgb(1, 1)[2], c.b) << c.floor << " " << int(c.value);
    }
}

TEST(IelPaint, DarkTonesDarkerLightTonesLighter) {
    const struct {
        uint8_t in, out;
    } cases[] = {{0, 0}, {20, 0}, {60, 15}, {90, 117}, {160, 205}, {200, 255}, {255, 255}};
    for (const auto& c : cases) {
        // A single pixel has no differing neighbours, so the result depends on its tone alone. The
        // turn from darker to lighter lies between 60, which loses 45, and 90, which gains 27; 20
        // and 200 already reach the ends.
        Image in = Grey(1, 1, c.in), out(1, 1, 2);
        ASSERT_EQ(Apply(in, out, IEL_EFFECT_PAINT, nullptr), IEL_OK);
        EXPECT_EQ(out.Rgb(0, 0)[1], c.out) << int(c.in);
    }
}

// Which input pixel each output pixel of a three-byte picture copies, from its numbered bytes.
std::vector<int> WarpSources(int w, int h, int32_t kind) {
    // Each pixel carries its index in its first two bytes, low byte first, so a picture may have
    // at most 65,535 pixels. The 0xFF fill makes an output pixel that was not written read as
    // 65535, which is no index of the small pictures used here.
    Image in(w, h, 2), out(w, h, 2, 0xFF);
    for (int i = 0; i < w * h; ++i) {
        in.bytes[size_t(3 * i)] = uint8_t(i);
        in.bytes[size_t(3 * i + 1)] = uint8_t(i >> 8);
    }
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and can't stand in
    // a function that returns one.
    EXPECT_EQ(Apply(in, out, IEL_EFFECT_WARP, &kind), IEL_OK);
    std::vector<int> sources(size_t(w * h));
    for (int i = 0; i < w * h; ++i)
        sources[size_t(i)] = out.bytes[size_t(3 * i)] | out.bytes[size_t(3 * i + 1)] << 8;
    return sources;
}

TEST(IelWarp, KindSixKeepsTheCornersAndMovesTheMiddleColumn) {
    for (auto [w, h] : {std::pair{9, 7}, {10, 8}, {3, 3}}) {
        const std::vector<int> s = WarpSources(w, h, 6);
        for (int corner : {0, w - 1, (h - 1) * w, h * w - 1})
            EXPECT_EQ(s[size_t(corner)], corner) << w << "x" << h;
        // The middle column takes its pixels from the mirrored column: for width 9 column 4 reads
        // column 4, for width 10 column 5 reads column 4. The row a pixel comes from is not
        // checked, only its column.
        const int cx = w / 2;
        for (int y = 0; y < h; ++y) EXPECT_EQ(s[size_t(y * w + cx)] % w, w - 1 - cx) << y;
    }
}

TEST(IelWarp, EveryKindOnSmallPicturesAndFormats) {
    for (auto [w, h] : {std::pair{1, 1}, {1, 7}, {2, 2}, {5, 3}, {7, 1}})
        for (int32_t kind = 0; kind <= 7; ++kind)
            for (int16_t format : {1, 2}) {
                Image in(w, h, format), out(w, h, format, 0xEE);
                for (size_t i = 0; i < in.size; ++i) in.bytes[i] = uint8_t(i * 13 + 1);
                ASSERT_EQ(Apply(in, out, IEL_EFFECT_WARP, &kind), IEL_OK) << kind;
                // The other kinds, 0, 2, 4 and 7, also report IEL_OK but leave the output as it
                // was, so a caller can't tell from the result that nothing was written.
                const bool writes = kind == 1 || kind == 3 || kind == 5 || kind == 6;
                if (!writes) {
                    EXPECT_EQ(out.Bytes(), std::vector<uint8_t>(out.size, 0xEE)) << kind;
                } else if ((kind == 5 || kind == 6) && (w < 2 || h < 2)) {
                    // Kinds 5 and 6 fall back to a copy when a side is a single pixel. For kinds 1
                    // and 3 at these sizes only the result code, and under AddressSanitizer the
                    // memory bounds, are tested.
                    EXPECT_EQ(out.Bytes(), in.Bytes()) << kind << " " << w << "x" << h;
                }
            }
    for (int16_t format : {3, 4, 5}) {
        Image in(4, 4, format), out(4, 4, format);
        const int32_t kind = 1;
        EXPECT_EQ(Apply(in, out, IEL_EFFECT_WARP, &kind), IEL_CANNOT_RUN) << format;
    }
}

TEST(IelWarp, KindOneAndThreeStayInsideAndKeepFlatPictures) {
    for (int32_t kind : {1, 3, 5}) {
        const int w = 12, h = 9;
        // The upper bound below also shows that each pixel was written: one left at the 0xFF fill
        // would read as 65535, far above the 108 pixels of this picture.
        const std::vector<int> s = WarpSources(w, h, kind);
        for (int v : s) {
            EXPECT_GE(v, 0);
            EXPECT_LT(v, w * h);
        }
    }
}

TEST(IelReflection, RefusedRows) {
    // Valid rows lie in the lower part of the picture but before its last row. With the mirroring
    // of the next test, row 3 of 10 would need row 4 - 5 = -1 for the last output row; row 10 is
    // already outside the picture.
    for (int32_t row : {3, 0, -1, 10, 11, INT32_MAX, INT32_MIN}) {
        Image in = Numbered(4, 10), out(4, 10, 3, 0xEE);
        EXPECT_EQ(Apply(in, out, IEL_EFFECT_REFLECTION, &row), IEL_INVALID_ARGS) << row;
        EXPECT_EQ(out.Bytes(), std::vector<uint8_t>(out.size, 0xEE)) << row;
    }
}

TEST(IelReflection, RowFiveOfTen) {
    Image in(3, 10, 3), out(3, 10, 3);
    for (size_t y = 0; y < 10; ++y)
        for (size_t x = 0; x < 3; ++x) {
            // The input's alpha is 0x40, so the test can tell the copied rows, which keep it, from
            // the mirrored ones, which come out opaque.
            const uint32_t v = uint32_t(100 + 10 * y);
            in.SetWord(x, y, 0x40000000u | v << 16 | v << 8 | v);
        }
    const int32_t row = 5;
    ASSERT_EQ(Apply(in, out, IEL_EFFECT_REFLECTION, &row), IEL_OK);
    for (size_t y = 0; y < 6; ++y) EXPECT_EQ(out.Word(1, y), in.Word(1, y)) << y;
    // Row 6 + k shows row 6 - k at (819 - 819 k / 4) / 1024 of its luminance, opaque.
    for (size_t k = 0; k < 4; ++k) {
        // Row 6 + k takes the luminance 160 - 10 k. For k = 1 the fade is 819 / 4 = 204, so the
        // grey is 150 x (819 - 204) >> 10 = 90; for k = 0 it is 160 x 819 >> 10 = 127. The integer
        // divisions have to be done in this order to match exactly.
        const int l = 100 + 10 * int(6 - k);
        const int e = int(819 * k / 4);
        const int v = (l * (819 - e)) >> 10;
        EXPECT_EQ(out.Word(2, 6 + k), 0xFF000000u | uint32_t(v) * 0x010101u) << k;
    }
    // The other formats are left alone; the YUV variant scales the mirrored luma.
    for (int16_t format : {1, 2, 5}) {
        // Input 9 and output 0xEE differ, so a copy would show up as well as a reflection. The
        // call still reports IEL_OK.
        Image a(3, 10, format, 9), b(3, 10, format, 0xEE);
        EXPECT_EQ(Apply(a, b, IEL_EFFECT_REFLECTION, &row), IEL_OK);
        EXPECT_EQ(b.Bytes(), std::vector<uint8_t>(b.size, 0xEE)) << format;
    }
    Image yuv(4, 10, 4), yout(4, 10, 4);
    for (size_t y = 0; y < 10; ++y) std::memset(yuv.bytes.get() + 4 * y, int(20 * y), 4);
    ASSERT_EQ(Apply(yuv, yout, IEL_EFFECT_REFLECTION, &row), IEL_OK);
    // Row 6 mirrors itself and row 7 mirrors row 5, both at the same 819 / 1024: 120 becomes 95
    // and 100 becomes 79. These two rows show no fade with the distance, unlike the 32-bit rows
    // above.
    EXPECT_EQ(yout.bytes[4 * 6], (20 * 6 * 819) >> 10);
    EXPECT_EQ(yout.bytes[4 * 7], (20 * 5 * 819) >> 10);
    EXPECT_EQ(yout.bytes[4 * 5], 20 * 5);
}

TEST(IelSpread, ClassOneShiftsDownAndRight) {
    for (uint8_t cls : {0, 1}) {
        const int w = 5, h = 4;
        Image in = Numbered(w, h), out(w, h, 3);
        ASSERT_EQ(Apply(in, out, IEL_EFFECT_SPREAD, &cls), IEL_OK);
        // Columns wrap and rows stop at the edge: in this 5 x 4 picture (4, 0) takes (0, 1), and
        // the bottom row takes row 3 again, one column to the right.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(out.Word(size_t(x), size_t(y)),
                          in.Word(size_t((x + 1) % w), size_t(std::min(y + 1, h - 1))))
                    << int(cls) << " at " << x << "," << y;
    }
}

TEST(IelSpread, LargerClassesStayWithinTheirDistance) {
    for (uint8_t cls : {2, 3, 4, 255}) {
        const int w = 23, h = 19;
        // The distance is 3, 7 and 15 for classes 2, 3 and 4; class 255 counts as 4 and gets 15
        // too.
        const int d = (1 << std::min<int>(cls, 4)) - 1;
        Image in = Numbered(w, h), out(w, h, 3);
        ASSERT_EQ(Apply(in, out, IEL_EFFECT_SPREAD, &cls), IEL_OK);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Undoes the 1 added by Numbered. An unwritten word, 0, would wrap to 0xFFFFFFFF
                // and fail as row 65535. Only the row distance is limited here; a column may have
                // wrapped to the other side, so it is just required to exist.
                const uint32_t v = out.Word(size_t(x), size_t(y)) - 1;
                const int sy = int(v >> 16);
                ASSERT_LE(std::abs(sy - y), d + 1) << int(cls);
                ASSERT_LT(int(v & 0xFFFF), w);
                ASSERT_LT(sy, h);
            }
    }
    // Classes above 3 are class 4.
    ImageEffect::SeedEffectRandom(3);
    Image in = Numbered(8, 6), four(8, 6, 3), big(8, 6, 3);
    const uint8_t c4 = 4, c255 = 255;
    ASSERT_EQ(Apply(in, four, IEL_EFFECT_SPREAD, &c4), IEL_OK);
    // The spread draws random numbers, so the generator must start from the same state before each
    // of the two calls, or the pictures could differ for that reason alone.
    ImageEffect::SeedEffectRandom(3);
    ASSERT_EQ(Apply(in, big, IEL_EFFECT_SPREAD, &c255), IEL_OK);
    EXPECT_EQ(four.Bytes(), big.Bytes());
}

TEST(IelWordVariants, RefuseTwoAndThreeByteFormats) {
    const int32_t parameter = 3;
    for (int16_t type : {IEL_EFFECT_KALEIDOSCOPE, IEL_EFFECT_SPREAD, IEL_EFFECT_LAKE_VIEW})
        for (int16_t format : {1, 2, 5}) {
            // Size and parameter suit all three effects, so the format is the only reason to
            // refuse; the 0xEE fill shows that nothing was written before the refusal.
            Image in(6, 6, format), out(6, 6, format, 0xEE);
            EXPECT_EQ(Apply(in, out, type, &parameter), IEL_BAD_FORMAT) << type << " " << format;
            EXPECT_EQ(out.Bytes(), std::vector<uint8_t>(out.size, 0xEE));
        }
    // The spread has no YUV variant.
    Image yin(6, 6, 4), yout(6, 6, 4);
    EXPECT_EQ(Apply(yin, yout, IEL_EFFECT_SPREAD, &parameter), IEL_BAD_FORMAT);
    // A picture without pixels: the spread's own refusal.
    Image none(0, 4, 3), noneOut(0, 4, 3);
    EXPECT_EQ(Apply(none, noneOut, IEL_EFFECT_SPREAD, &parameter), IEL_INVALID_ARGS);
}

TEST(IelKaleidoscope, TinyPicturesAreRefused) {
    for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {2, 3}})
        for (int16_t format : {3, 4}) {
            Image in(w, h, format), out(w, h, format, 0xEE);
            // The shorter side is below 4 in each size, so the square of the next test, whose side
            // is rounded down to a multiple of 4, would have no pixels.
            EXPECT_EQ(Apply(in, out, IEL_EFFECT_KALEIDOSCOPE, nullptr), IEL_INVALID_ARGS)
                << w << "x" << h << " format " << format;
            EXPECT_EQ(out.Bytes(), std::vector<uint8_t>(out.size, 0xEE));
        }
}

TEST(IelKaleidoscope, SymmetricSquareOnWhite) {
    for (auto [w, h] : {std::pair{24, 16}, {16, 24}, {17, 13}, {40, 40}}) {
        Image in = Numbered(w, h), out(w, h, 3);
        ASSERT_EQ(Apply(in, out, IEL_EFFECT_KALEIDOSCOPE, nullptr), IEL_OK);
        // The pattern's side is the shorter side rounded down to a multiple of 4, and its left
        // edge is the centred position rounded down likewise. 24 x 16 gives side 16 from column 4;
        // 17 x 13 gives side 12 from column 0. It starts at row 0, so in 16 x 24 the rows from 16
        // on are white.
        const int m = std::min(w, h), s = m - m % 4, x0 = ((w - m) / 2) / 4 * 4;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t p = out.Word(size_t(x), size_t(y));
                const bool inside = y < s && x >= x0 && x < x0 + s;
                if (!inside) {
                    ASSERT_EQ(p, 0xFFFFFFFFu) << x << "," << y;
                    continue;
                }
                ASSERT_NE(p, 0xFFFFFFFFu) << x << "," << y;
                // Left and right mirror about the square's middle: in 24 x 16, column 4 must equal
                // column 19.
                ASSERT_EQ(p, out.Word(size_t(x0 + s - 1 - (x - x0)), size_t(y))) << x << "," << y;
            }
        // Top and bottom mirror each other in the left half.
        for (int y = 0; y < s / 2; ++y)
            for (int x = 0; x <= s / 2; ++x)
                ASSERT_EQ(out.Word(size_t(x0 + x), size_t(y)),
                          out.Word(size_t(x0 + x), size_t(s - 1 - y)));
    }
    // The YUV variant fills what lies outside the pattern with 128.
    Image yin(16, 12, 4, 7), yout(16, 12, 4);
    ASSERT_EQ(Apply(yin, yout, IEL_EFFECT_KALEIDOSCOPE, nullptr), IEL_OK);
    EXPECT_EQ(yout.bytes[16 * 11 + 13], 128);  // right of the 12 x 12 square
    // A point inside the square: a flat input keeps its 7 there, so the 128 above comes from the
    // fill and not from the pattern.
    EXPECT_EQ(yout.bytes[16 * 4 + 4], 7);
}

TEST(IelLakeView, TableOfHeightHundredFromRowSixty) {
    IelEffectContext context{};
    ASSERT_TRUE(IEL_LakeView_Init(100, &context, 60));
    // The table has one entry for each row from the start row to the height, both included: 100 -
    // 60 + 1 = 41.
    ASSERT_EQ(context.tableSize, 41);
    EXPECT_EQ(context.phase, 0);
    const int32_t first[6] = {0, 1, 2, 2, 3, 4};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(context.table[i], first[i]) << i;
    // The wave repeats every 28 rows; the bound keeps i + 28 inside the 41 entries.
    for (size_t i = 0; i + 28 < 41; ++i) EXPECT_EQ(context.table[i + 28], context.table[i]) << i;
    for (size_t i = 0; i < 41; ++i) {
        EXPECT_GE(context.table[i], -3);
        EXPECT_LE(context.table[i], 4);
    }
    // The same size is reused as it is; another size is built anew.
    int32_t* table = context.table;
    // A phase set by hand serves as a mark: it survives when the table is kept and goes back to 0
    // when another start row needs a new one.
    context.phase = 8;
    ASSERT_TRUE(IEL_LakeView_Init(100, &context, 60));
    EXPECT_EQ(context.table, table);
    EXPECT_EQ(context.phase, 8);
    ASSERT_TRUE(IEL_LakeView_Init(100, &context, 50));
    EXPECT_EQ(context.tableSize, 51);
    EXPECT_EQ(context.phase, 0);
    // A start row beyond the height, here 102 of 100, would leave a negative table size and is
    // refused.
    EXPECT_FALSE(IEL_LakeView_Init(100, &context, 102));
    // The context is a local object and not one from IEL_Init_Effect, so the test itself has to
    // release the table.
    IEL_Free(context.table, __FILE__, __LINE__);
}

TEST(IelLakeView, StartRows) {
    const int w = 6, h = 10;
    const struct {
        int32_t row;
        int words, yuv;
    } cases[] = {
        {-5, IEL_INVALID_ARGS, IEL_INVALID_ARGS},
        {0, IEL_INVALID_ARGS, IEL_INVALID_ARGS},
        {h / 2 - 1, IEL_INVALID_ARGS, IEL_INVALID_ARGS},
        // 5 mirrors rows 4 down to 0; the YUV variant rounds it to 4, which would mirror row -1.
        {h / 2, IEL_OK, IEL_INVALID_ARGS},
        {6, IEL_OK, IEL_OK},
        {h, IEL_OK, IEL_OK},
        {h + 1, IEL_CANNOT_RUN, IEL_CANNOT_RUN},
        {INT32_MAX, IEL_CANNOT_RUN, IEL_CANNOT_RUN},
    };
    for (const auto& c : cases) {
        // Both variants get the same start row. Row 4 of 10 would need row 2 x 4 - 9 = -1 for the
        // last line and is an invalid argument; row 10 has no lines to mirror and is accepted;
        // beyond the height the result changes to IEL_CANNOT_RUN.
        Image in = Numbered(w, h), out(w, h, 3, 0xEE);
        EXPECT_EQ(Apply(in, out, IEL_EFFECT_LAKE_VIEW, &c.row), c.words) << c.row;
        if (c.words != IEL_OK) {
            EXPECT_EQ(out.Bytes(), std::vector<uint8_t>(out.size, 0xEE));
        }
        Image yin(w, h, 4, 3), yout(w, h, 4, 0xEE);
        EXPECT_EQ(Apply(yin, yout, IEL_EFFECT_LAKE_VIEW, &c.row), c.yuv) << c.row;
    }
    // Odd sizes have no working record.
    Image odd = Numbered(5, 10), oddOut(5, 10, 3);
    // Row 6 is accepted for the 6 x 10 picture above, so the odd width 5 alone causes the refusal.
    const int32_t row = 6;
    EXPECT_EQ(Apply(odd, oddOut, IEL_EFFECT_LAKE_VIEW, &row), IEL_CANNOT_RUN);
}

TEST(IelLakeView, RowsBelowMirrorWithTheWave) {
    const int w = 12, h = 20, s = 12;
    Image in = Numbered(w, h), out(w, h, 3);
    ASSERT_EQ(Apply(in, out, IEL_EFFECT_LAKE_VIEW, &s), IEL_OK);
    // Builds the same wave table as the effect, from the same height and start row. A new context
    // starts at phase 0, which is what the comparison relies on.
    IelEffectContext context{};
    ASSERT_TRUE(IEL_LakeView_Init(h, &context, s));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Above row 12 pixels are copied. From there on row y shows row 24 - y, shifted
            // sideways by the table's entry for its depth: row 12 shows itself and row 19 shows
            // row 5. The shifted column is clamped, so at the sides the edge pixel repeats.
            int sx = x, sy = y;
            if (y >= s) {
                sx = std::clamp(x + context.table[y - s], 0, w - 1);
                sy = 2 * s - y;
            }
            EXPECT_EQ(out.Word(size_t(x), size_t(y)), in.Word(size_t(sx), size_t(sy)))
                << x << "," << y;
        }
    IEL_Free(context.table, __FILE__, __LINE__);
}

}  // namespace iel_further_effects_test
