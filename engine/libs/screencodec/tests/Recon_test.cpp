/*
 * Checks the pixel kernels around the codec: adding residuals to predictions, clip-table maps,
 * resampling, the reversible colour transform, conversion between packed pixels and planes,
 * running sums and block copies. Most tests feed small patterns whose results can be worked out by
 * hand; the colour and conversion tests run a path forward and back and demand the exact input.
 * Sentinel bytes around several outputs catch writes outside the block or row. Most kernels take
 * explicit strides, and some work in place, so inputs are refilled where a call has overwritten
 * them.
 */
#include "Recon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "Premultiply.h"
#include "tovric/Codec.h"
#include "tovric/Result.h"

namespace tovric {
namespace {

TEST(Recon, U8Modes) {
    int16_t res[256];
    uint8_t pred[256], out[256];
    std::memset(pred, 250, sizeof pred);
    // r0 goes into residual[0] and rest into all others. Mode 1 adds residual[0] to the whole
    // block and mode 7 adds each sample's own residual, so with prediction 250 a residual of 3
    // gives 253 and -251 is limited to 0.
    struct Case {
        int mode;
        int16_t r0, rest;
        int expect;
    } cases[] = {
        {1, 10, 0, 255},      {1, -300, 0, 0},
        {1, 300, -999, 255},  // mode 1 reads residual[0] only
        {7, 3, 3, 253},       {7, -251, -251, 0},
        {7, 32767, 32767, 0},                      // the 16-bit sum 32767 + 250 wraps negative
        {3, 100, 100, 250},   {0, 100, 100, 250},  // other modes copy
        {0x107, 2, 2, 252},                        // only the low 8 bits of the mode count
    };
    for (const Case& c : cases) {
        for (int n : {4, 8, 16}) {
            for (auto& r : res) r = c.rest;
            res[0] = c.r0;
            // The sentinel must survive outside n x n, which is what want expects there.
            std::memset(out, 0xEE, sizeof out);
            recon_u8(res, n, pred, 16, c.mode, n, 16, out);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const int want = (x < n && y < n) ? c.expect : 0xEE;
                    ASSERT_EQ(out[16 * y + x], want) << c.mode << " n " << n;
                }
        }
    }
    // recon_u8_or_copy: zero copies, anything else adds the full residual.
    for (auto& r : res) r = -5;
    recon_u8_or_copy(res, 16, pred, 16, 0, 16, 16, out);
    EXPECT_EQ(out[255], 250);
    recon_u8_or_copy(res, 16, pred, 16, 1, 16, 16, out);
    EXPECT_EQ(out[255], 245);
}

TEST(Recon, S16Adders) {
    int16_t res[64];
    uint16_t pred[64], out[64];
    for (auto& p : pred) p = 500;
    for (auto& r : res) r = 20;
    // The last argument is the sample depth: 9 bits limit the result to 511, so 500 + 20 is cut.
    recon_s16(res, 8, pred, 8, 7, 8, 8, out, 9);
    EXPECT_EQ(out[63], 511);
    for (auto& r : res) r = 32767;
    // 32767 + 500 ends at the upper limit here, whereas the 8-bit adder wraps the same kind of sum
    // to a negative value and gives 0.
    recon_s16(res, 8, pred, 8, 7, 8, 8, out, 9);
    EXPECT_EQ(out[0], 511);
    for (auto& r : res) r = -600;
    recon_s16(res, 8, pred, 8, 1, 8, 8, out, 9);
    EXPECT_EQ(out[9], 0);
    for (auto& r : res) r = 11;
    recon_s16(res, 8, pred, 8, 5, 8, 8, out, 9);
    EXPECT_EQ(out[9], 500);

    for (auto& p : pred) p = 40000;
    for (auto& r : res) r = 0;
    // The prediction is read as unsigned: 40000 plus 0 is capped at 32767, while the plain copy
    // below keeps 40000.
    recon_s16_or_copy(res, 8, pred, 8, 1, 8, 8, out);
    EXPECT_EQ(out[0], 32767);
    recon_s16_or_copy(res, 8, pred, 8, 0, 8, 8, out);
    EXPECT_EQ(out[0], 40000);
    for (auto& p : pred) p = 3;
    for (auto& r : res) r = -10;
    recon_s16_or_copy(res, 8, pred, 8, 1, 4, 8, out);
    // This form does not stop at 0: 3 - 10 is stored as a 16-bit pattern in an unsigned sample, so
    // it is cast back before comparing.
    EXPECT_EQ(static_cast<int16_t>(out[0]), -7);
}

TEST(Recon, MapsThroughTheClipTable) {
    // The pointer lies inside its table, so negative indices are valid. The checks reach from -128
    // to 383.
    const uint8_t* clip = codec_clip_table();
    EXPECT_EQ(clip[-128], 0);
    EXPECT_EQ(clip[-1], 0);
    EXPECT_EQ(clip[77], 77);
    EXPECT_EQ(clip[256], 255);
    EXPECT_EQ(clip[383], 255);
    uint8_t a[256], b[256];
    // The map stores clip[a - b + 128]: 200 - 100 + 128 = 228, and 0 - 255 + 128 = -127 is clipped
    // to 0. The largest index, 255 - 0 + 128 = 383, is the last one tested above.
    struct Case {
        uint8_t a, b, diff;
    } cases[] = {{0, 255, 0}, {255, 0, 255}, {90, 90, 128}, {200, 100, 228}};
    for (const Case& c : cases) {
        std::memset(a, c.a, sizeof a);
        std::memset(b, c.b, sizeof b);
        residual_map_16x16(a, b, clip);
        ASSERT_EQ(a[0], c.diff);
        ASSERT_EQ(a[255], c.diff);
        recon_map_16x16(a, b, clip);
        // The way back is clip[diff + b - 128], here 228 + 100 - 128 = 200. A difference clipped
        // to 0 or 255 has lost information, so those rows are not expected to return.
        if (c.diff != 0 && c.diff != 255) {
            ASSERT_EQ(a[100], c.a);
        }
        // The maps overwrite a, so it is refilled before the 8x8 form; b is left as it was.
        std::memset(a, c.a, 64);
        residual_map_8x8(a, b, clip);
        ASSERT_EQ(a[63], c.diff);
    }
}

TEST(Recon, Resampling) {
    uint8_t in[256], half[128], out[64];
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) in[16 * y + x] = static_cast<uint8_t>(x % 2 ? 255 : 0);
    // Weights are 1, 2, 1 around the even columns. Inside the row (255 + 0 + 255 + 2) >> 2 is 128;
    // at the left edge the first sample stands in for its missing neighbour and (0 + 0 + 255 + 2)
    // >> 2 is 64.
    downsample_h_121(in, half);
    EXPECT_EQ(half[0], 64);
    EXPECT_EQ(half[7], 128);
    EXPECT_EQ(half[8 * 15 + 3], 128);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) half[8 * y + x] = static_cast<uint8_t>(y * 10 + x);
    downsample_v_avg(half, out);
    EXPECT_EQ(out[0], 5);            // (0 + 10 + 1) >> 1
    EXPECT_EQ(out[8 * 7 + 7], 152);  // (147 + 157 + 1) >> 1
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) in[16 * y + x] = static_cast<uint8_t>(8 * x + y);
    uint8_t fused[64], tmp[128], two[64];
    // The fused form must match the two separate steps bit for bit, including their intermediate
    // rounding.
    downsample_16x16_to_8x8(in, fused);
    downsample_h_121(in, tmp);
    downsample_v_avg(tmp, two);
    EXPECT_EQ(0, std::memcmp(fused, two, 64));

    // Upsampling: a constant stays constant; a ramp of rows 8r gives 0, 2, 6, 10, ..., 54, 56.
    uint8_t buf[256];
    std::memset(buf, 93, sizeof buf);
    upsample_8x8_to_16x16(buf, 8, buf, 16);  // in place
    for (uint8_t v : buf) ASSERT_EQ(v, 93);
    uint8_t ramp[64];
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < 8; ++x) ramp[8 * r + x] = static_cast<uint8_t>(8 * r);
    uint8_t up[256];
    upsample_8x8_to_16x16(ramp, 8, up, 16);
    for (int y = 0; y < 16; ++y) {
        // Inner rows mix two source rows 3 to 1: y = 2 gives (0 + 3 * 8 + 2) >> 2 = 6 and y = 3
        // gives 10. The first and last rows have no outer neighbour and copy the source.
        const int want = y == 0    ? 0
                         : y == 15 ? 56
                                   : (y % 2 ? 8 * ((y - 1) / 2) + 2 : 8 * ((y - 2) / 2) + 6);
        for (int x = 0; x < 16; ++x) ASSERT_EQ(up[16 * y + x], want) << y;
    }
    // Horizontal doubling: s0, avg, s1, ..., s6, avg, s7, s7.
    uint8_t cols[64];
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < 8; ++x) cols[8 * r + x] = static_cast<uint8_t>(10 * x);
    upsample_8x8_to_16x16(cols, 8, up, 16);
    const uint8_t row[16] = {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 70};
    // The source rows are identical, so the vertical filter changes nothing and any output row
    // would serve.
    EXPECT_EQ(0, std::memcmp(up + 16 * 9, row, 16));
}

TEST(Colour, ForwardExamples) {
    uint8_t p[256], q[256], r[256];
    uint16_t y[256], cg[256], co[256];
    for (int i = 0; i < 256; ++i) p[i] = q[i] = r[i] = static_cast<uint8_t>(i);
    // Grey has no colour difference, and both chroma outputs carry a bias of 256 so that they stay
    // positive.
    colour_fwd_16x16(p, q, r, y, cg, co);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(y[i], i);
        ASSERT_EQ(cg[i], 256);
        ASSERT_EQ(co[i], 256);
    }
    uint8_t g[33] = {255}, b[33] = {0}, rr[33] = {0};
    uint16_t ly[33], lcg[33], lco[33];
    // Pure green: co is 0 and stored as 256, cg is 255 and stored as 511, and luma is 255 >> 1 =
    // 127.
    ycocg_r_forward_line(g, b, rr, ly, lcg, lco, 0);
    EXPECT_EQ(ly[0], 127);
    EXPECT_EQ(lcg[0], 511);
    EXPECT_EQ(lco[0], 256);
    // The line form and the block form agree.
    std::mt19937 rng(7);
    for (int i = 0; i < 33; ++i) {
        g[i] = static_cast<uint8_t>(rng());
        b[i] = static_cast<uint8_t>(rng());
        rr[i] = static_cast<uint8_t>(rng());
        // The two forms order their inputs differently: the line form takes green, blue, red, and
        // the block form blue, green, red.
        q[i] = g[i];
        p[i] = b[i];
        r[i] = rr[i];
    }
    ycocg_r_forward_line(g, b, rr, ly, lcg, lco, 5);
    colour_fwd_16x16(p, q, r, y, cg, co);
    for (int i = 0; i < 33; ++i) {
        EXPECT_EQ(ly[i], y[i]);
        EXPECT_EQ(lcg[i], cg[i]);
        EXPECT_EQ(lco[i], co[i]);
    }
}

TEST(Colour, InverseClampsBlueBeforeRed) {
    uint16_t y[256] = {}, cg[256], co[256];
    for (auto& v : cg) v = 256;
    for (auto& v : co) v = 512;
    uint8_t g[256], b[256], r[256];
    // Here co is 512 - 256 = 256, so blue is 0 - 128 and clamps to 0, and red is 0 + 256, limited
    // to 255. Adding co to the unclamped blue would give 128 instead.
    ycocg_r_inverse_16x16(y, cg, co, g, b, r, 16);
    EXPECT_EQ(g[0], 0);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(r[0], 255);
}

// Forward then inverse is exact for every one of the 2^24 colours.
TEST(Colour, YCoCgRRoundTripsEveryColour) {
    alignas(16) uint8_t p[256], q[256], rr[256], g[256], b[256], r[256];
    alignas(16) uint16_t y[256], cg[256], co[256];
    // One block holds all 256 blues, so the loops need one call for each pair of red and green.
    for (int i = 0; i < 256; ++i) p[i] = static_cast<uint8_t>(i);
    long mismatches = 0, out_of_range = 0;
    for (int red = 0; red < 256; ++red) {
        std::memset(rr, red, 256);
        for (int green = 0; green < 256; ++green) {
            std::memset(q, green, 256);
            colour_fwd_16x16(p, q, rr, y, cg, co);
            // Failures are counted and checked once at the end. With the bias of 256, a chroma
            // difference of -255 to 255 must land in 1 to 511.
            for (int i = 0; i < 256; ++i)
                out_of_range +=
                    (y[i] > 255) | (cg[i] < 1) | (cg[i] > 511) | (co[i] < 1) | (co[i] > 511);
            ycocg_r_inverse_16x16(y, cg, co, g, b, r, 16);
            for (int i = 0; i < 256; ++i)
                mismatches += (g[i] != green) | (b[i] != i) | (r[i] != red);
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(out_of_range, 0);
}

TEST(Convert, PackedAndPlanarRoundTripForEveryColourSpace) {
    // plane_of_byte[k] names the plane that byte k of a pixel belongs to: 0 green, 1 blue, 2 red,
    // 3 alpha. The -1 of three-byte formats is not used as an index, since the loops stop at
    // bytes.
    struct Case {
        int cs, bytes;
        int plane_of_byte[4];
    } cases[] = {
        {400, 3, {2, 0, 1, -1}}, {401, 3, {1, 0, 2, -1}}, {500, 4, {2, 0, 1, 3}},
        {501, 4, {1, 0, 2, 3}},  {502, 4, {3, 2, 0, 1}},  {503, 4, {3, 1, 0, 2}},
    };
    // A width with a tail after whole 16-pixel groups, and one past the 256 pixels the
    // conversion works in at a time.
    constexpr int kH = 5;
    std::mt19937 rng(99);
    for (const int kW : {21, 300})
        for (const Case& c : cases) {
            // packed_to_planes takes no plane stride and rounds the width up to 16 itself, so 21
            // needs rows of 32 and 300 needs 304.
            const int kPlaneStride = (kW + 15) & ~15;  // as packed_to_planes lays planes out
            // Three spare bytes end each packed row, so a kernel that confuses stride with width,
            // or writes past the pixels, is caught.
            const int stride = kW * c.bytes + 3;
            std::vector<uint8_t> packed(stride * kH);
            for (auto& v : packed) v = static_cast<uint8_t>(rng());
            std::vector<uint8_t> pl[4];
            uint8_t* planes[4];
            for (int i = 0; i < 4; ++i) {
                pl[i].assign(kPlaneStride * kH, 0);
                planes[i] = pl[i].data();
            }
            ASSERT_EQ(packed_to_planes(packed.data(), planes, kW, kH, stride, c.cs), 0);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    for (int k = 0; k < c.bytes; ++k)
                        ASSERT_EQ(pl[c.plane_of_byte[k]][y * kPlaneStride + x],
                                  packed[y * stride + x * c.bytes + k]);
            // The bytes past each row's pixels are never written.
            constexpr uint8_t kUntouched = 0xA5;
            auto padding_untouched = [&](const std::vector<uint8_t>& out) {
                for (int y = 0; y < kH; ++y)
                    for (int i = kW * c.bytes; i < stride; ++i)
                        if (out[y * stride + i] != kUntouched) return false;
                return true;
            };
            std::vector<uint8_t> back(stride * kH, kUntouched);
            const uint8_t* cplanes[4] = {planes[0], planes[1], planes[2], planes[3]};
            ASSERT_EQ(planes_to_packed(cplanes, kW, kH, kPlaneStride, back.data(), stride, c.cs),
                      0);
            for (int y = 0; y < kH; ++y)
                ASSERT_EQ(0, std::memcmp(&back[y * stride], &packed[y * stride], kW * c.bytes))
                    << c.cs;
            EXPECT_TRUE(padding_untouched(back)) << c.cs;
            if (c.bytes == 4) {
                // Without an alpha plane every alpha byte is 255 and the colours stay in place.
                const uint8_t* no_alpha[4] = {planes[0], planes[1], planes[2], nullptr};
                // Refilled so that the padding check applies to this second call and not to what
                // the first one left.
                std::fill(back.begin(), back.end(), kUntouched);
                ASSERT_EQ(
                    planes_to_packed(no_alpha, kW, kH, kPlaneStride, back.data(), stride, c.cs), 0);
                // Finds where alpha sits in the pixel: byte 3 for 500 and 501, byte 0 for 502 and
                // 503. Each four-byte case has a 3, so the search ends.
                int alpha_byte = 0;
                while (c.plane_of_byte[alpha_byte] != 3) ++alpha_byte;
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x)
                        for (int k = 0; k < 4; ++k)
                            ASSERT_EQ(back[y * stride + x * 4 + k],
                                      k == alpha_byte ? 255 : packed[y * stride + x * 4 + k])
                                << c.cs << " byte " << k;
                EXPECT_TRUE(padding_untouched(back)) << c.cs;
            }
        }
}

TEST(Convert, BitmapWordsMapToGreenBlueRedAlpha) {
    const uint32_t px[2] = {0x80112233u, 0xFFA0B0C0u};  // 0xAARRGGBB, little-endian memory
    // Two pixels still need 16 bytes a plane, because the plane row is rounded up to 16.
    uint8_t p0[16], p1[16], p2[16], p3[16];
    uint8_t* planes[4] = {p0, p1, p2, p3};
    ASSERT_EQ(packed_to_planes(reinterpret_cast<const uint8_t*>(px), planes, 2, 1, 8, 501), 0);
    EXPECT_EQ(p0[0], 0x22);  // green
    EXPECT_EQ(p1[0], 0x33);  // blue
    EXPECT_EQ(p2[0], 0x11);  // red
    EXPECT_EQ(p3[0], 0x80);
    EXPECT_EQ(p3[1], 0xFF);
}

TEST(Convert, RefusesOtherColourSpaces) {
    uint8_t buf[64] = {}, a[16], b[16], c[16];
    uint8_t* planes[4] = {a, b, c, nullptr};
    const uint8_t* cplanes[4] = {a, b, c, nullptr};
    // Includes the neighbours of the accepted ranges (399, 402, 499, 504) and the planar codes 13
    // and 43, which copy_planes takes but these conversions refuse.
    for (int cs : {0, 13, 43, 399, 402, 499, 504, 600, -1}) {
        EXPECT_EQ(packed_to_planes(buf, planes, 2, 1, 16, cs), TOVRIC_E_BAD_LAYOUT) << cs;
        EXPECT_EQ(planes_to_packed(cplanes, 2, 1, 16, buf, 16, cs), TOVRIC_E_BAD_LAYOUT) << cs;
    }
    EXPECT_EQ(packed_to_planes(buf, planes, -1, 1, 16, 501), TOVRIC_E_BAD_ARGUMENT);
    uint8_t* missing[4] = {a, nullptr, c, nullptr};
    EXPECT_EQ(packed_to_planes(buf, missing, 2, 1, 16, 501), TOVRIC_E_BAD_ARGUMENT);
}

TEST(Convert, CopyPlanesCopiesAlphaOnlyFor43) {
    constexpr int kW = 5, kH = 3;
    std::vector<uint8_t> src[4], dst[4];
    uint8_t *s[4], *d[4];
    for (int i = 0; i < 4; ++i) {
        // Each source plane is filled with its index plus 1, so a destination byte tells which
        // plane it came from.
        src[i].assign(8 * kH, static_cast<uint8_t>(i + 1));
        dst[i].assign(16 * kH, 0);
        s[i] = src[i].data();
        d[i] = dst[i].data();
    }
    const int ds[4] = {16, 16, 16, 16};
    copy_planes(kW, kH, s, 8, d, ds, 13);
    // Column 4 is the last of the 5 visible ones and is copied; column 5 lies in the row's spare
    // bytes and stays 0.
    EXPECT_EQ(dst[2][16 * 2 + 4], 3);
    EXPECT_EQ(dst[2][16 * 2 + 5], 0);
    EXPECT_EQ(dst[3][0], 0);
    copy_planes(kW, kH, s, 8, d, ds, 43);
    EXPECT_EQ(dst[3][16 * 2 + 4], 4);
}

// Rows of every width up to a few vector groups and a page's, with groups of sixteen pixels
// wholly clear, wholly opaque, translucent or mixed (colour under alpha 0 as well): joined and
// premultiplied in one pass (each form the processor runs), they are the plain join's pixels
// with the plain loop's premultiplication, and nothing is written past the row. Each plane is a
// buffer of exactly the row (one byte for an empty row), so that a read past it is the
// sanitizer's.
TEST(Convert, PremultipliedJoinMatchesJoinThenPremultiply) {
    std::mt19937 rng(195);
    std::vector<int> widths;
    for (int w = 0; w <= 70; ++w) widths.push_back(w);
    widths.push_back(1080);
    for (int trial = 0; trial < 3; ++trial) {
        for (int width : widths) {
            std::vector<uint8_t> planes[4];
            for (auto& p : planes) p.resize(static_cast<size_t>(std::max(width, 1)));
            for (int x = 0; x < width; ++x)
                for (int p = 0; p < 3; ++p) planes[p][size_t(x)] = static_cast<uint8_t>(rng());
            for (int g = 0; g < width; g += 16) {
                // Kinds 0 to 3 are clear, opaque, alternating and mostly clear; kind 4 keeps the
                // random alpha.
                const uint32_t kind = rng() % 5;
                for (int x = g; x < std::min(width, g + 16); ++x) {
                    uint8_t a = static_cast<uint8_t>(rng());
                    if (kind == 0) a = 0;
                    if (kind == 1) a = 255;
                    if (kind == 2) a = (x & 1) ? 0 : 255;
                    if (kind == 3 && rng() % 4) a = 0;  // a stray translucent pixel or few
                    planes[3][size_t(x)] = a;
                }
            }
            const uint8_t* rows[4] = {planes[0].data(), planes[1].data(), planes[2].data(),
                                      planes[3].data()};
            for (int cs : {TOVRIC_CS_RGBA, TOVRIC_CS_BGRA}) {
                // The 64 bytes after the row hold a marker in both buffers, and comparing whole
                // vectors checks them too.
                std::vector<uint8_t> want(size_t(width) * 4 + 64, 0xA5);
                // There is one row, so the output stride of 0 has no effect.
                ASSERT_EQ(planes_to_packed(rows, width, 1, width, want.data(), 0, cs), 0);
                premultiply_argb_plain(want.data(), size_t(width) * 4);
                for (bool vector : {false, true}) {
                    std::vector<uint8_t> got(want.size(), 0xA5);
                    ASSERT_EQ(planes_to_premultiplied(rows, width, got.data(), cs, vector), 0);
                    ASSERT_EQ(got, want) << "width " << width << " cs " << cs << " vector "
                                         << vector << " trial " << trial;
                }
            }
        }
    }
    const uint8_t zero[1] = {0};
    // A missing alpha plane is an error here, whereas planes_to_packed fills in 255.
    const uint8_t* rows[4] = {zero, zero, zero, nullptr};
    uint8_t out[4] = {};
    EXPECT_EQ(planes_to_premultiplied(rows, 1, out, TOVRIC_CS_BGRA), TOVRIC_E_BAD_ARGUMENT);
    // Supplying alpha again leaves the byte order as the reason for the next refusal.
    rows[3] = zero;
    EXPECT_EQ(planes_to_premultiplied(rows, 1, out, TOVRIC_CS_ARGB), TOVRIC_E_BAD_LAYOUT);
    EXPECT_EQ(planes_to_premultiplied(rows, -1, out, TOVRIC_CS_BGRA), TOVRIC_E_BAD_ARGUMENT);
}

TEST(Dpcm, RunningSums) {
    int16_t blk[16 * 16];
    for (int dir : {0, 1, 2}) {
        for (auto& v : blk) v = 1;
        dpcm_reconstruct(blk, 4, 0, 16, dir);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                int want = 1;
                // Ones make the running sum equal to the position plus 1: direction 0 sums down
                // the columns, 1 along the rows, and 2 leaves the block as it is.
                if (x < 4 && y < 4) want = dir == 0 ? y + 1 : dir == 1 ? x + 1 : 1;
                ASSERT_EQ(blk[16 * y + x], want);
            }
    }
    for (auto& v : blk) v = 1;
    dpcm_reconstruct(blk, 16, 0, 16, 1);  // only the top-left 8x8 area
    EXPECT_EQ(blk[7], 8);
    EXPECT_EQ(blk[8], 1);
    EXPECT_EQ(blk[16 * 8], 1);
    for (auto& v : blk) v = 32767;
    dpcm_reconstruct(blk, 4, 0, 16, 0);
    // 32767 + 32767 = 65534, which is -2 as an int16_t.
    EXPECT_EQ(blk[16], -2);  // wraps in 16 bits
}

TEST(Copy, BlocksAndDifferences) {
    uint8_t src[32 * 20], dst[24 * 16];
    for (int i = 0; i < 32 * 20; ++i) src[i] = static_cast<uint8_t>(i);
    std::memset(dst, 0, sizeof dst);
    // Starts at row 1, column 1 of the source, so the last byte copied is row 16, column 16.
    copy_16x16_u8(src + 32 + 1, dst, 32, 24);
    EXPECT_EQ(dst[0], src[33]);
    EXPECT_EQ(dst[24 * 15 + 15], src[32 * 16 + 16]);
    // Byte 16 is the first one past the block in a destination row of 24, so it must keep its 0.
    EXPECT_EQ(dst[16], 0);
    copy_8x8_u8(src, dst, 32, 24);
    EXPECT_EQ(dst[24 * 7 + 7], src[32 * 7 + 7]);
    const uint8_t a[4] = {10, 20, 30, 40}, b[4] = {15, 5, 30, 50};
    int16_t d[8] = {};
    // The result is a minus b, with a stride of 4 in the output: 10 - 15 = -5 at d[0], and the
    // second row starts at d[4].
    diff_2x2(a, 2, b, 2, 4, d);
    EXPECT_EQ(d[0], -5);
    EXPECT_EQ(d[1], 15);
    EXPECT_EQ(d[4], 0);
    EXPECT_EQ(d[5], -10);
}

}  // namespace
}  // namespace tovric
