// The image readers and writers behind the factory: PNG, JPEG, GIF and raw over real files, with
// ImageMagick as the reference; then BMP and WBMP.
#include "BitmapFactoryInternal/BitmapFactoryInternal.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ImageTestSupport.h"
#include "kavel_test/AllocationFailure.h"
#include "kavel_test/Files.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"
#include "orvi/Error.h"
#include "orvi/Image.h"
#include "orvi/Log.h"

namespace {

namespace bfi = Orvi::BitmapFactoryInternal;
using imagetest::Decoded;
using imagetest::Read;
using kavel_test::Str;

// Largest channel difference between our B, G, R, A pixels and ImageMagick's R, G, B, A.
int MaxDifference(const Decoded& d, const std::vector<uint8_t>& rgba, bool withAlpha = true) {
    int worst = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            const uint8_t* p = d.At(x, y);
            const uint8_t* m = &rgba[size_t(y * d.width + x) * 4];
            worst = std::max({worst, std::abs(p[2] - m[0]), std::abs(p[1] - m[1]),
                              std::abs(p[0] - m[2]), withAlpha ? std::abs(p[3] - m[3]) : 0});
        }
    return worst;
}

uint32_t Crc32(const uint8_t* data, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// A PNG signature, an IHDR chunk (with a valid CRC) declaring the given size and the start of an
// empty IDAT chunk: a header that promises pixels the file does not hold.
std::vector<uint8_t> PngHeader(uint32_t width, uint32_t height) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
    const uint8_t body[17] = {'I',
                              'H',
                              'D',
                              'R',
                              uint8_t(width >> 24),
                              uint8_t(width >> 16),
                              uint8_t(width >> 8),
                              uint8_t(width),
                              uint8_t(height >> 24),
                              uint8_t(height >> 16),
                              uint8_t(height >> 8),
                              uint8_t(height),
                              8,
                              6,
                              0,
                              0,
                              0};
    out.insert(out.end(), body, body + 17);
    const uint32_t crc = Crc32(body, 17);
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(crc >> s));
    const uint8_t idat[8] = {0, 0, 0, 0, 'I', 'D', 'A', 'T'};
    out.insert(out.end(), idat, idat + 8);
    const uint32_t idatCrc = Crc32(idat + 4, 4);
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(idatCrc >> s));
    return out;
}

TEST(ImageCodecs, FixturesMatchImageMagick) {
    if (!imagetest::HaveMagick()) GTEST_SKIP() << "/usr/bin/convert not installed";
    struct Case {
        const char* file;
        bfi::PathReader reader;
        int tolerance;
    } cases[] = {
        {"png24.png", bfi::read_png_argb, 0},
        {"png_palette_trns.png", bfi::read_png_argb, 0},
        {"png_gray1.png", bfi::read_png_argb, 0},
        {"jpeg_gray.jpg", bfi::read_jpeg_argb, 1},
        {"gif_two_frames.gif", bfi::read_gif_argb, 0},
        {"interlaced.gif", bfi::read_gif_argb, 0},
        {"interlaced.png", bfi::read_png_argb, 1},  // 16-bit too
        {"png16.png", bfi::read_png_argb, 1},       // 16-bit channels: rounding may differ by one
        {"color.jpg", bfi::read_jpeg_argb, 1},
        {"progressive.jpg", bfi::read_jpeg_argb, 1},
        {"progressive444.jpg", bfi::read_jpeg_argb, 1},
        {"cmyk.jpg", bfi::read_jpeg_argb, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = imagetest::Fixture(c.file);
        Decoded d = Read(c.reader, path);
        ASSERT_TRUE(d.pixels);
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(imagetest::MagickPixels(path, w, h, rgba));
        ASSERT_EQ(d.width, w);
        ASSERT_EQ(d.height, h);
        EXPECT_EQ(d.rowBytes, w * 4);
        EXPECT_LE(MaxDifference(d, rgba), c.tolerance);
    }
}

TEST(ImageCodecs, ChannelExpansion) {
    Decoded rgb = Read(bfi::read_png_argb, imagetest::Fixture("png24.png"));
    ASSERT_TRUE(rgb.pixels);
    for (int i = 0; i < rgb.width * rgb.height; ++i) EXPECT_EQ(rgb.pixels[size_t(i) * 4 + 3], 255);
    EXPECT_EQ(0, std::memcmp(rgb.At(0, 0), "\x80\x40\x20\xFF", 4));  // #204080 as B, G, R, A
    EXPECT_EQ(0, std::memcmp(rgb.At(1, 1), "\x00\x00\xFF\xFF", 4));

    Decoded pal = Read(bfi::read_png_argb, imagetest::Fixture("png_palette_trns.png"));
    ASSERT_TRUE(pal.pixels);
    EXPECT_EQ(0, std::memcmp(pal.At(0, 0), "\xFF\x00\x00\xFF", 4));
    EXPECT_EQ(0, std::memcmp(pal.At(1, 0), "\x00\xFF\x00\x80", 4));
    EXPECT_EQ(pal.At(3, 1)[3], 0);

    // A colour key (tRNS) of an RGB or grey image is not applied: every pixel reads opaque.
    Decoded keyed = Read(bfi::read_png_argb, imagetest::Fixture("png24_trns.png"));
    ASSERT_TRUE(keyed.pixels);
    EXPECT_EQ(0, std::memcmp(keyed.At(0, 0), "\x00\x00\xFF\xFF", 4));
    EXPECT_EQ(0, std::memcmp(keyed.At(1, 0), "\xFF\x00\x00\xFF", 4));
    Decoded greyKeyed = Read(bfi::read_png_argb, imagetest::Fixture("png_gray_trns.png"));
    ASSERT_TRUE(greyKeyed.pixels);
    EXPECT_EQ(0, std::memcmp(greyKeyed.At(0, 0), "\x0A\x0A\x0A\xFF", 4));
    EXPECT_EQ(0, std::memcmp(greyKeyed.At(1, 0), "\xFF\xFF\xFF\xFF", 4));

    Decoded bw = Read(bfi::read_png_argb, imagetest::Fixture("png_gray1.png"));
    ASSERT_TRUE(bw.pixels);
    for (int i = 0; i < bw.width * bw.height; ++i) {
        const uint8_t* p = bw.pixels.get() + size_t(i) * 4;
        EXPECT_TRUE(p[0] == 0 || p[0] == 255);
        EXPECT_TRUE(p[0] == p[1] && p[1] == p[2] && p[3] == 255);
    }

    Decoded grey = Read(bfi::read_jpeg_argb, imagetest::Fixture("jpeg_gray.jpg"));
    ASSERT_TRUE(grey.pixels);
    for (int i = 0; i < grey.width * grey.height; ++i) {
        const uint8_t* p = grey.pixels.get() + size_t(i) * 4;
        EXPECT_TRUE(p[0] == p[1] && p[1] == p[2] && p[3] == 255);
    }
}

TEST(ImageCodecs, WrittenFilesReadBackInImageMagick) {
    if (!imagetest::HaveMagick()) GTEST_SKIP() << "/usr/bin/convert not installed";
    kavel_test::TempDir dir;
    // 64 x 48 with 3072 distinct colours and a translucent corner, rows padded to 65 pixels.
    const int w = 64, h = 48, rowBytes = 65 * 4;
    std::vector<uint8_t> px(size_t(rowBytes) * h, 0xCD);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[size_t(y) * rowBytes + size_t(x) * 4];
            p[0] = uint8_t(x * 4);
            p[1] = uint8_t(y * 5);
            p[2] = uint8_t((x + y) * 2);
            p[3] = (x < 4 && y < 4) ? 100 : 255;
        }
    auto expectClose = [&](const std::string& file, int tolerance, bool alpha) {
        SCOPED_TRACE(file);
        int mw = 0, mh = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(imagetest::MagickPixels(dir / file, mw, mh, rgba));
        ASSERT_EQ(mw, w);
        ASSERT_EQ(mh, h);
        Decoded view;
        view.width = w;
        view.height = h;
        view.rowBytes = rowBytes;
        view.pixels.reset(new uint8_t[px.size()]);
        std::memcpy(view.pixels.get(), px.data(), px.size());
        if (!alpha)
            for (int i = 0; i < w * h; ++i) rgba[size_t(i) * 4 + 3] = view.At(i % w, i / w)[3];
        EXPECT_LE(MaxDifference(view, rgba, alpha), tolerance);
    };

    ASSERT_TRUE(bfi::write_png_argb(Str(dir / "a.png").get(), px.data(), w, h, rowBytes, 32));
    expectClose("a.png", 0, true);

    // JPEG and GIF writers take rows of width x 4 bytes.
    std::vector<uint8_t> compact(size_t(w) * 4 * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(&compact[size_t(y) * w * 4], &px[size_t(y) * rowBytes], size_t(w) * 4);
    ASSERT_TRUE(bfi::write_jpeg_argb(Str(dir / "a.jpg").get(), compact.data(), w, h, 95));
    expectClose("a.jpg", 12, false);
    ASSERT_TRUE(bfi::write_gif_argb(Str(dir / "a.gif").get(), compact.data(), w, h));
    expectClose("a.gif", 32, false);

    // A picture of few colours keeps them exactly through GIF.
    std::vector<uint8_t> few(size_t(w) * 4 * h);
    for (size_t i = 0; i < few.size(); i += 4) {
        const int k = int(i / 4 % 7);
        few[i] = uint8_t(k * 37);
        few[i + 1] = uint8_t(255 - k * 11);
        few[i + 2] = uint8_t(k * 3 + 1);
        few[i + 3] = 255;
    }
    ASSERT_TRUE(bfi::write_gif_argb(Str(dir / "few.gif").get(), few.data(), w, h));
    Decoded back = Read(bfi::read_gif_argb, dir / "few.gif");
    ASSERT_TRUE(back.pixels);
    EXPECT_EQ(0, std::memcmp(back.pixels.get(), few.data(), few.size()));
}

TEST(ImageCodecs, QuantizerKeepsColoursNearAndIndicesInRange) {
    const int w = 256, h = 64;
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x);
            p[1] = uint8_t(y * 4);
            p[2] = uint8_t(255 - x);
            p[3] = 255;
        }
    uint8_t palette[256 * 3];
    int count = 0;
    std::vector<uint8_t> indices(size_t(w) * h);
    ASSERT_TRUE(bfi::QuantizeColors(px.data(), w, h, w * 4, palette, &count, indices.data()));
    EXPECT_EQ(count, 256);
    double total = 0;
    for (size_t i = 0; i < indices.size(); ++i) {
        ASSERT_LT(indices[i], count);
        const uint8_t* c = &palette[indices[i] * 3];
        const uint8_t* p = &px[i * 4];
        total += std::abs(c[0] - p[2]) + std::abs(c[1] - p[1]) + std::abs(c[2] - p[0]);
    }
    EXPECT_LT(total / double(indices.size() * 3), 6.0);
}

TEST(ImageCodecs, RawRoundTrip) {
    kavel_test::TempDir dir;
    const int w = 3, h = 2, rowBytes = 16;  // rows longer than their pixels survive as they are
    std::vector<uint8_t> px(size_t(rowBytes) * h);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 7);
    auto path = Str(dir / "a.raw");
    ASSERT_TRUE(bfi::write_raw_argb(path.get(), px.data(), w, h, rowBytes, 32));
    Decoded d = Read(bfi::read_raw_argb, dir / "a.raw");
    ASSERT_TRUE(d.pixels);
    EXPECT_EQ(d.width, w);
    EXPECT_EQ(d.height, h);
    EXPECT_EQ(d.rowBytes, rowBytes);
    EXPECT_EQ(0, std::memcmp(d.pixels.get(), px.data(), px.size()));
    std::vector<uint8_t> file = kavel_test::ReadBytes(dir / "a.raw");
    ASSERT_EQ(file.size(), 15u + px.size());
    EXPECT_EQ(0, std::memcmp(file.data(), "raw\x03\0\0\0\x02\0\0\0\x10\0\0\0", 15));
}

std::vector<uint8_t> RawFile(int32_t w, int32_t h, int32_t rowBytes, size_t dataBytes) {
    std::vector<uint8_t> out;
    Orvi::ByteWriter bw(out);
    bw.bytes("raw", 3);
    bw.i32(w);
    bw.i32(h);
    bw.i32(rowBytes);
    out.resize(out.size() + dataBytes, 7);
    return out;
}

// Damaged files of every format fail with a code, never crash, never allocate what a header
// merely claims.
TEST(ImageCodecs, DamagedFilesFailCleanly) {
    kavel_test::TempDir dir;
    std::vector<uint8_t> png = kavel_test::ReadBytes(imagetest::Fixture("png24.png"));
    std::vector<uint8_t> jpeg = kavel_test::ReadBytes(imagetest::Fixture("jpeg_gray.jpg"));
    std::vector<uint8_t> gif = kavel_test::ReadBytes(imagetest::Fixture("gif_two_frames.gif"));
    ASSERT_FALSE(png.empty());
    ASSERT_FALSE(jpeg.empty());
    ASSERT_FALSE(gif.empty());
    auto cut = [](std::vector<uint8_t> v, size_t n) {
        v.resize(n);
        return v;
    };
    auto corrupt = [](std::vector<uint8_t> v, size_t from) {
        for (size_t i = from; i < v.size(); ++i) v[i] ^= 0x5A;
        return v;
    };
    // GIF of one pixel whose index (3) lies past its two-entry colour map.
    const std::vector<uint8_t> gifBadIndex = {
        'G', 'I',  'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0,    0,    0, 255, 255,
        255, 0x2C, 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x5C, 0x01, 0, 0x3B};
    std::vector<uint8_t> gifHuge = gifBadIndex;
    gifHuge[6] = gifHuge[7] = gifHuge[8] = gifHuge[9] = 0xFF;
    std::vector<uint8_t> pngHuge = PngHeader(30000, 30000);
    // A progressive colour JPEG whose frame header claims 30000 x 8900: the library would keep
    // 1.6 GB of coefficients for it.
    std::vector<uint8_t> jpegHuge = kavel_test::ReadBytes(imagetest::Fixture("progressive444.jpg"));
    for (size_t i = 0; i + 9 < jpegHuge.size(); ++i) {
        if (jpegHuge[i] == 0xFF && jpegHuge[i + 1] == 0xC2) {
            jpegHuge[i + 5] = 8900 >> 8;
            jpegHuge[i + 6] = 8900 & 0xFF;
            jpegHuge[i + 7] = 30000 >> 8;
            jpegHuge[i + 8] = 30000 & 0xFF;
            break;
        }
    }

    struct Case {
        const char* name;
        bfi::PathReader reader;
        std::vector<uint8_t> bytes;
        uint32_t error;
    } cases[] = {
        {"png cut in the pixels", bfi::read_png_argb, cut(png, png.size() - 30),
         Orvi::Error::E_UNKNOWN},
        {"png cut in the signature", bfi::read_png_argb, cut(png, 5), Orvi::Error::E_INVALID_ARG},
        {"png corrupt", bfi::read_png_argb, corrupt(png, 40), Orvi::Error::E_UNKNOWN},
        {"png of 30000 x 30000", bfi::read_png_argb, pngHuge, Orvi::Error::E_OUT_OF_MEMORY},
        {"not a png", bfi::read_png_argb, jpeg, Orvi::Error::E_INVALID_ARG},
        {"jpeg cut", bfi::read_jpeg_argb, cut(jpeg, jpeg.size() / 2), Orvi::Error::E_INVALID_DATA},
        {"jpeg header only", bfi::read_jpeg_argb, cut(jpeg, 4), Orvi::Error::E_INVALID_DATA},
        {"jpeg corrupt", bfi::read_jpeg_argb, corrupt(jpeg, 2), Orvi::Error::E_INVALID_DATA},
        {"progressive jpeg of 30000 x 8900", bfi::read_jpeg_argb, jpegHuge,
         Orvi::Error::E_INVALID_DATA},
        {"gif cut", bfi::read_gif_argb, cut(gif, gif.size() / 2), Orvi::Error::E_UNKNOWN},
        {"gif cut in the header", bfi::read_gif_argb, cut(gif, 8), Orvi::Error::E_INVALID_ARG},
        {"gif index past the map", bfi::read_gif_argb, gifBadIndex, Orvi::Error::E_INVALID_DATA},
        {"gif screen of 65535 x 65535", bfi::read_gif_argb, gifHuge, Orvi::Error::E_OUT_OF_MEMORY},
        {"raw without rows", bfi::read_raw_argb, RawFile(4, 4, 16, 63),
         Orvi::Error::E_INVALID_DATA},
        {"raw rows shorter than pixels", bfi::read_raw_argb, RawFile(4, 4, 8, 64),
         Orvi::Error::E_INVALID_DATA},
        {"raw of 2^30 rows", bfi::read_raw_argb, RawFile(1, 1 << 30, 4, 16),
         Orvi::Error::E_OUT_OF_MEMORY},
        {"raw negative height", bfi::read_raw_argb, RawFile(4, -4, 16, 64),
         Orvi::Error::E_INVALID_DATA},
        {"raw cut in the header", bfi::read_raw_argb, cut(RawFile(4, 4, 16, 0), 9),
         Orvi::Error::E_INVALID_DATA},
        {"not raw", bfi::read_raw_argb, png, Orvi::Error::E_INVALID_DATA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kavel_test::WriteBytes(dir / "bad", c.bytes);
        Orvi::Error::SetError(0);
        Decoded d = Read(c.reader, dir / "bad");
        EXPECT_FALSE(d.pixels);
        EXPECT_EQ(Orvi::Error::GetError(), c.error);
    }
    Decoded missing = Read(bfi::read_png_argb, dir / "missing.png");
    EXPECT_FALSE(missing.pixels);
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_FILE_CAN_NOT_OPEN);
}

// BMP and WBMP files: every variant the reader handles against ImageMagick, the layout details
// of stored rows, and damaged files.
namespace bfi = Orvi::BitmapFactoryInternal;
using imagetest::Decoded;
using imagetest::Read;
using kavel_test::LogCapture;
using kavel_test::Str;

// A BMP with a 40-byte info header, the given palette (B, G, R, 0 entries) or masks, and data.
std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, uint16_t bpp, uint32_t compression,
                             const std::vector<uint8_t>& palette,
                             const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    Orvi::ByteWriter w(out);
    const uint32_t offset = uint32_t(54 + palette.size());
    w.bytes("BM", 2);
    w.u32(uint32_t(offset + data.size()));
    w.u32(0);
    w.u32(offset);
    w.u32(40);
    w.i32(width);
    w.i32(height);
    w.u16(1);
    w.u16(bpp);
    w.u32(compression);
    w.u32(uint32_t(data.size()));
    for (int i = 0; i < 4; ++i) w.u32(0);
    w.bytes(palette.data(), palette.size());
    w.bytes(data.data(), data.size());
    return out;
}

std::vector<uint8_t> GreyPalette(int entries) {
    std::vector<uint8_t> p;
    for (int i = 0; i < entries; ++i)
        p.insert(p.end(), {uint8_t(i * 10), uint8_t(i * 10), uint8_t(i * 10), 0});
    return p;
}

// Each fixture variant decodes to the pixels ImageMagick reads from the same file.
TEST(Bmp, EveryVariantMatchesImageMagick) {
    if (!imagetest::HaveMagick()) GTEST_SKIP() << "/usr/bin/convert not installed";
    struct Case {
        const char* file;
        int tolerance;  // 16-bit channels: ImageMagick fills the low bits, this reader leaves 0
    } cases[] = {
        {"bmp1.bmp", 0},  {"bmp4.bmp", 0},      {"bmp8.bmp", 0},  {"bmp8_v4.bmp", 0},
        {"bmp16.bmp", 7}, {"bmp16_565.bmp", 7}, {"bmp24.bmp", 0}, {"bmp24_topdown.bmp", 0},
        {"bmp32.bmp", 0}, {"rle8.bmp", 0},      {"rle4.bmp", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = imagetest::Fixture(c.file);
        Decoded ours = Read(bfi::read_bmp_argb, path);
        ASSERT_TRUE(ours.pixels);
        int mw = 0, mh = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(imagetest::MagickPixels(path, mw, mh, rgba));
        ASSERT_EQ(ours.width, mw);
        ASSERT_EQ(ours.height, mh);
        EXPECT_EQ(ours.rowBytes, mw * 4);
        for (int y = 0; y < mh; ++y) {
            for (int x = 0; x < mw; ++x) {
                const uint8_t* p = ours.At(x, y);
                const uint8_t* m = &rgba[size_t(y * mw + x) * 4];
                const int diffs[4] = {p[2] - m[0], p[1] - m[1], p[0] - m[2], p[3] - m[3]};
                for (int ch = 0; ch < 4; ++ch)
                    ASSERT_LE(std::abs(diffs[ch]), c.tolerance)
                        << "pixel " << x << "," << y << " channel " << ch;
            }
        }
    }
}

TEST(Bmp, StoredRowOrderAndPadding) {
    kavel_test::TempDir dir;
    // 24 bits, width 3: rows of 9 bytes padded to 12; the first stored row is the bottom one.
    std::vector<uint8_t> rows = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0xEE, 0xEE, 0xEE,
                                 11, 12, 13, 14, 15, 16, 17, 18, 19, 0xEE, 0xEE, 0xEE};
    kavel_test::WriteBytes(dir / "up.bmp", MakeBmp(3, 2, 24, 0, {}, rows));
    Decoded up = Read(bfi::read_bmp_argb, dir / "up.bmp");
    ASSERT_TRUE(up.pixels);
    EXPECT_EQ(0, std::memcmp(up.At(0, 1), "\x01\x02\x03\xFF", 4));
    EXPECT_EQ(0, std::memcmp(up.At(2, 1), "\x07\x08\x09\xFF", 4));
    EXPECT_EQ(0, std::memcmp(up.At(0, 0), "\x0B\x0C\x0D\xFF", 4));

    kavel_test::WriteBytes(dir / "down.bmp", MakeBmp(3, -2, 24, 0, {}, rows));
    Decoded down = Read(bfi::read_bmp_argb, dir / "down.bmp");
    ASSERT_TRUE(down.pixels);
    EXPECT_EQ(down.height, 2);
    EXPECT_EQ(0, std::memcmp(down.At(0, 0), "\x01\x02\x03\xFF", 4));

    // 1 bit, width 10: 2 bytes of bits and 2 of padding per row.
    std::vector<uint8_t> bits = {0xA0, 0x40, 0xFF, 0xFF, 0x00, 0xC0, 0xFF, 0xFF};
    std::vector<uint8_t> two = {0, 0, 0, 0, 255, 255, 255, 0};
    kavel_test::WriteBytes(dir / "one.bmp", MakeBmp(10, 2, 1, 0, two, bits));
    Decoded one = Read(bfi::read_bmp_argb, dir / "one.bmp");
    ASSERT_TRUE(one.pixels);
    const int bottom[10] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    const int top[10] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(one.At(x, 1)[0], bottom[x] ? 255 : 0) << x;
        EXPECT_EQ(one.At(x, 0)[0], top[x] ? 255 : 0) << x;
    }
}

TEST(Bmp, PixelFormats) {
    kavel_test::TempDir dir;
    // 32 bits: the fourth byte is alpha as stored, 0 included.
    kavel_test::WriteBytes(dir / "a.bmp", MakeBmp(1, 1, 32, 0, {}, {10, 20, 30, 0}));
    Decoded a = Read(bfi::read_bmp_argb, dir / "a.bmp");
    ASSERT_TRUE(a.pixels);
    EXPECT_EQ(0, std::memcmp(a.At(0, 0), "\x0A\x14\x1E\x00", 4));
    // 16 bits without masks: 5-5-5; 0x7FFF gives 0xF8 in each channel.
    kavel_test::WriteBytes(dir / "b.bmp", MakeBmp(1, 1, 16, 0, {}, {0xFF, 0x7F, 0, 0}));
    Decoded b = Read(bfi::read_bmp_argb, dir / "b.bmp");
    ASSERT_TRUE(b.pixels);
    EXPECT_EQ(0, std::memcmp(b.At(0, 0), "\xF8\xF8\xF8\xFF", 4));
}

TEST(Bmp, ShortPixelData) {
    kavel_test::TempDir dir;
    std::vector<uint8_t> rows(24, 0x55);  // 3 x 2 at 24 bits: 2 rows of 12
    rows.pop_back();
    kavel_test::WriteBytes(dir / "short1.bmp", MakeBmp(3, 2, 24, 0, {}, rows));
    Decoded one = Read(bfi::read_bmp_argb, dir / "short1.bmp");
    ASSERT_TRUE(one.pixels);  // the last (padding) byte reads as 0
    EXPECT_EQ(one.At(2, 0)[2], 0x55);

    rows.pop_back();
    rows.pop_back();
    rows.pop_back();  // the last row now lacks pixel bytes as well
    kavel_test::WriteBytes(dir / "short4.bmp", MakeBmp(3, 2, 24, 0, {}, rows));
    LogCapture log;
    Decoded four = Read(bfi::read_bmp_argb, dir / "short4.bmp");
    EXPECT_FALSE(four.pixels);
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_DATA);
    EXPECT_TRUE(LogCapture::Has("read_bmp_argb - Fail 5 bmp data is corrupt"));
}

TEST(Bmp, RunLengthStreams) {
    kavel_test::TempDir dir;
    // 4 x 2 RLE8: three pixels of entry 5, end of line, end of bitmap.
    kavel_test::WriteBytes(dir / "r8.bmp", MakeBmp(4, 2, 8, 1, GreyPalette(8), {3, 5, 0, 0, 0, 1}));
    Decoded r8 = Read(bfi::read_bmp_argb, dir / "r8.bmp");
    ASSERT_TRUE(r8.pixels);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(0, std::memcmp(r8.At(x, 1), "\x32\x32\x32\xFF", 4)) << x;

    // A delta moves right and up; a run past the width stops at the edge.
    kavel_test::WriteBytes(dir / "delta.bmp",
                           MakeBmp(4, 3, 8, 1, GreyPalette(8), {0, 2, 2, 1, 9, 7, 0, 1}));
    Decoded delta = Read(bfi::read_bmp_argb, dir / "delta.bmp");
    ASSERT_TRUE(delta.pixels);
    EXPECT_EQ(delta.At(2, 1)[0], 70);
    EXPECT_EQ(delta.At(3, 1)[0], 70);
    EXPECT_EQ(delta.At(1, 1)[3], 0);  // never painted

    // RLE4 literal of 3 pixels (2 bytes, no pad) then an encoded run alternating nibbles.
    kavel_test::WriteBytes(dir / "r4.bmp",
                           MakeBmp(5, 1, 4, 2, GreyPalette(16), {0, 3, 0x12, 0x30, 2, 0x45, 0, 1}));
    Decoded r4 = Read(bfi::read_bmp_argb, dir / "r4.bmp");
    ASSERT_TRUE(r4.pixels);
    const int expect[5] = {10, 20, 30, 40, 50};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(r4.At(x, 0)[0], expect[x]) << x;

    // Streams that end early or run off the picture stop without reading past the data.
    for (const auto& stream : std::vector<std::vector<uint8_t>>{
             {200, 1}, {0, 200, 1, 2}, {0, 2, 255, 255}, {0, 0, 0, 0, 0, 0, 0, 0}, {0}}) {
        kavel_test::WriteBytes(dir / "odd.bmp", MakeBmp(4, 2, 8, 1, GreyPalette(4), stream));
        Decoded odd = Read(bfi::read_bmp_argb, dir / "odd.bmp");
        EXPECT_TRUE(odd.pixels);
    }
}

TEST(Bmp, DamagedHeadersFailCleanly) {
    kavel_test::TempDir dir;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t error;
    };
    std::vector<uint8_t> offsetLow = MakeBmp(1, 1, 24, 0, {}, {1, 2, 3, 0});
    offsetLow[10] = 20;
    std::vector<uint8_t> offsetPastSize = MakeBmp(1, 1, 24, 0, {}, {1, 2, 3, 0});
    offsetPastSize[2] = 10;  // stated file size 10, below the pixel offset
    std::vector<uint8_t> masksMissing = MakeBmp(1, 1, 16, 3, {}, {});
    masksMissing[2] = 200;
    const Case cases[] = {
        {"offset below the headers", offsetLow, Orvi::Error::E_INVALID_ARG},
        {"offset past the stated size", offsetPastSize, Orvi::Error::E_INVALID_ARG},
        {"bits per pixel 3", MakeBmp(1, 1, 3, 0, {}, {0, 0, 0, 0}), Orvi::Error::E_INVALID_ARG},
        {"no palette", MakeBmp(2, 2, 8, 0, {}, std::vector<uint8_t>(8)),
         Orvi::Error::E_INVALID_ARG},
        {"width 0", MakeBmp(0, 1, 24, 0, {}, {0, 0, 0, 0}), Orvi::Error::E_INVALID_DATA},
        {"most negative height", MakeBmp(1, INT_MIN, 24, 0, {}, {0, 0, 0, 0}),
         Orvi::Error::E_OUT_OF_MEMORY},
        {"huge uncompressed", MakeBmp(30000, 30000, 24, 0, {}, {0, 0, 0, 0}),
         Orvi::Error::E_OUT_OF_MEMORY},
        {"huge run-length", MakeBmp(65535, 65535, 8, 1, GreyPalette(2), {0, 1}),
         Orvi::Error::E_OUT_OF_MEMORY},
        {"rows missing", MakeBmp(100, 100, 24, 0, {}, std::vector<uint8_t>(300)),
         Orvi::Error::E_INVALID_DATA},
        {"bit-field masks missing", masksMissing, Orvi::Error::E_INVALID_ARG},
        {"header only", std::vector<uint8_t>{'B', 'M', 0, 0}, Orvi::Error::E_INVALID_ARG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kavel_test::WriteBytes(dir / "bad.bmp", c.bytes);
        Orvi::Error::SetError(0);
        Decoded d = Read(bfi::read_bmp_argb, dir / "bad.bmp");
        EXPECT_FALSE(d.pixels);
        EXPECT_EQ(Orvi::Error::GetError(), c.error);
    }
    Decoded missing = Read(bfi::read_bmp_argb, dir / "missing.bmp");
    EXPECT_FALSE(missing.pixels);
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_FILE_CAN_NOT_OPEN);
}

TEST(Bmp, WriterRefusesOtherDepths) {
    kavel_test::TempDir dir;
    const uint8_t px[8] = {1, 2, 3, 255, 4, 5, 6, 128};
    auto path = Str(dir / "w.bmp");
    {
        LogCapture log;
        EXPECT_FALSE(bfi::write_bmp_argb(path.get(), px, 2, 1, 8, 16));
    }
    EXPECT_TRUE(LogCapture::Has("write_bmp_argb - Fail Not supported format !!"));

    ASSERT_TRUE(bfi::write_bmp_argb(path.get(), px, 2, 1, 8, 32));
    std::vector<uint8_t> file = kavel_test::ReadBytes(dir / "w.bmp");
    ASSERT_EQ(file.size(), 54u + 8u);
    Orvi::ByteReader in(file.data(), file.size());
    uint16_t type = 0, bpp = 0;
    uint32_t size = 0, zero = 0, offset = 0, info = 0;
    int32_t w = 0, h = 0;
    in.u16(type);
    in.u32(size);
    in.u32(zero);
    in.u32(offset);
    in.u32(info);
    in.i32(w);
    in.i32(h);
    in.skip(2);
    in.u16(bpp);
    EXPECT_EQ(type, 0x4D42);
    EXPECT_EQ(size, 62u);
    EXPECT_EQ(offset, 54u);
    EXPECT_EQ(info, 40u);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(bpp, 32);
    EXPECT_EQ(0, std::memcmp(file.data() + 54, px, 8));
}

TEST(Wbmp, HeaderAndPixels) {
    kavel_test::TempDir dir;
    // Width 128 (0x81 0x00), height 10; rows of 16 bytes.
    std::vector<uint8_t> file = {0, 0, 0x81, 0x00, 0x0A};
    for (int y = 0; y < 10; ++y)
        for (int i = 0; i < 16; ++i) file.push_back(i == 0 ? 0x80 : 0x00);
    kavel_test::WriteBytes(dir / "a.wbmp", file);
    Decoded d = Read(bfi::read_wbmp_argb, dir / "a.wbmp");
    ASSERT_TRUE(d.pixels);
    EXPECT_EQ(d.width, 128);
    EXPECT_EQ(d.height, 10);
    EXPECT_EQ(d.rowBytes, 512);
    EXPECT_EQ(0, std::memcmp(d.At(0, 3), "\xFF\xFF\xFF\xFF", 4));
    EXPECT_EQ(0, std::memcmp(d.At(1, 3), "\x00\x00\x00\xFF", 4));

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t error;
    } cases[] = {
        {"empty", {}, Orvi::Error::E_INVALID_ARG},
        {"rows missing", {0, 0, 8, 8, 0xFF}, Orvi::Error::E_INVALID_DATA},
        {"endless width",
         {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1},
         Orvi::Error::E_INVALID_DATA},
        {"huge", {0, 0, 0x81, 0xEA, 0x30, 0x81, 0xEA, 0x30}, Orvi::Error::E_OUT_OF_MEMORY},
        {"zero width", {0, 0, 0, 5, 1, 2, 3}, Orvi::Error::E_INVALID_DATA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kavel_test::WriteBytes(dir / "bad.wbmp", c.bytes);
        Decoded bad = Read(bfi::read_wbmp_argb, dir / "bad.wbmp");
        EXPECT_FALSE(bad.pixels);
        EXPECT_EQ(Orvi::Error::GetError(), c.error);
    }
}

// ---- hostile pictures: each must fail within a second and a few hundred megabytes, measured
// in a child process of its own ----

using Orvi::Error;

// What a decode cost, measured in a child process.
struct Cost {
    bool ran = false;  // the child reported
    bool ok = false;   // the decode succeeded
    uint32_t error = 0;
    long maxRssMb = 0;  // how far the decode raised the child's peak resident size
    double cpuSeconds = 0;
    size_t largestAllocation = 0;  // the largest C++ allocation the decode asked for, in bytes
};

// The peak resident size of this process so far, in kilobytes.
long PeakRssKb() {
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

Cost Measure(const std::function<bool()>& decode) {
    Cost cost;
    int report[2];
    if (::pipe(report) != 0) return cost;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        Cost c;
        c.ran = true;
        // The child starts with its parent's resident pages, which a long test run under a
        // sanitizer can make large; only what the decode adds counts.
        const long before = PeakRssKb();
        Error::SetError(0);
        kavel_test::LargestAllocation largest;
        c.ok = decode();
        c.largestAllocation = largest.Bytes();
        c.error = uint32_t(Error::GetError());
        c.maxRssMb = std::max(0L, PeakRssKb() - before) / 1024;
        struct rusage usage;
        ::getrusage(RUSAGE_SELF, &usage);
        c.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        const bool sent = ::write(report[1], &c, sizeof c) == ssize_t(sizeof c);
        ::_exit(sent ? 0 : 1);
    }
    ::close(report[1]);
    if (::read(report[0], &cost, sizeof cost) != ssize_t(sizeof cost)) cost = Cost{};
    ::close(report[0]);
    ::waitpid(pid, nullptr, 0);
    return cost;
}

// Decodes bytes with a stream reader; true when it made a picture.
bool Decodes(bfi::StreamReader reader, const std::vector<uint8_t>& bytes) {
    FILE* fp = ::fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
    if (!fp) return false;
    int w = 0, h = 0, rb = 0;
    std::unique_ptr<uint8_t[]> pixels(reader(fp, "hostile", &w, &h, &rb));
    std::fclose(fp);
    return pixels != nullptr;
}

// The limits every hostile picture must keep to (the test binary itself takes some of the
// memory; sanitizer builds run slower).
void ExpectBounded(const Cost& cost, uint32_t error) {
    ASSERT_TRUE(cost.ran);
    EXPECT_FALSE(cost.ok);
    EXPECT_EQ(cost.error, error);
    EXPECT_LT(cost.maxRssMb, 400) << "megabytes";
    EXPECT_LT(cost.cpuSeconds, 3.0);
}

void Put32be(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}
void Put16le(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32le(std::vector<uint8_t>& out, uint32_t v) {
    Put16le(out, v & 0xFFFF);
    Put16le(out, v >> 16);
}

// 44 bytes: the signature, a 1 x 1 IHDR, and a text chunk that declares 2 GiB - 1 of data.
std::vector<uint8_t> PngWithHugeText() {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const uint8_t ihdr[17] = {'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0};
    Put32be(out, 13);
    out.insert(out.end(), ihdr, ihdr + sizeof ihdr);
    Put32be(out, Crc32(ihdr, sizeof ihdr));
    Put32be(out, 0x7FFFFFFFu);
    for (char c : std::string("tEXtkey")) out.push_back(uint8_t(c));
    return out;
}

TEST(ImageLimits, PngChunksThatClaimGigabytesCostNothing) {
    const std::vector<uint8_t> png = PngWithHugeText();
    ASSERT_EQ(png.size(), 44u);
    ExpectBounded(Measure([&] { return Decodes(bfi::ReadPng, png); }), Error::E_UNKNOWN);
    // The header query and the picture read through a path.
    kavel_test::TempDir dir;
    kavel_test::WriteBytes(dir / "text.png", png);
    const auto path = kavel_test::Str(dir / "text.png");
    const Cost info = Measure([&] {
        Orvi::Image::Info i{};
        return Orvi::Image::GetInfo(path.get(), &i);
    });
    ASSERT_TRUE(info.ran);
    EXPECT_FALSE(info.ok);
    EXPECT_LT(info.maxRssMb, 400);
    EXPECT_LT(info.cpuSeconds, 3.0);
    ExpectBounded(Measure([&] {
                      int w = 0, h = 0, rb = 0;
                      std::unique_ptr<uint8_t[]> p(bfi::read_png_argb(path.get(), &w, &h, &rb));
                      return p != nullptr;
                  }),
                  Error::E_UNKNOWN);
}

// A progressive JPEG of side x side pixels of one grey whose last scan (a refinement of every
// coefficient, a few bytes here) is repeated `repeats` times.
std::vector<uint8_t> JpegWithRepeatedScans(int side, int repeats) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(side);
    cinfo.image_height = JDIMENSION(side);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(side));
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < side; ++x) row[size_t(x)] = 128;
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> file(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    // The last scan runs from its SOS marker to the EOI marker at the end.
    size_t lastScan = 0;
    for (size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xDA) lastScan = i;
    const std::vector<uint8_t> scan(file.begin() + long(lastScan), file.end() - 2);
    std::vector<uint8_t> out(file.begin(), file.end() - 2);
    for (int i = 0; i < repeats; ++i) out.insert(out.end(), scan.begin(), scan.end());
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

TEST(ImageLimits, ProgressiveJpegScansAreCapped) {
    // A dozen scans decode as ever.
    EXPECT_TRUE(Decodes(bfi::ReadJpeg, JpegWithRepeatedScans(64, 0)));
    EXPECT_TRUE(Decodes(bfi::ReadJpeg, JpegWithRepeatedScans(64, 20)));
    const std::vector<uint8_t> endless = JpegWithRepeatedScans(512, 20000);
    ExpectBounded(Measure([&] { return Decodes(bfi::ReadJpeg, endless); }), Error::E_INVALID_DATA);
}

// A GIF of the given screen with a two-colour table and, when imageSide > 0, one image of
// imageSide x imageSide pixels of colour 1 at the top left.
std::vector<uint8_t> Gif(int screenW, int screenH, int imageSide) {
    std::vector<uint8_t> out;
    for (char c : std::string("GIF89a")) out.push_back(uint8_t(c));
    Put16le(out, uint32_t(screenW));
    Put16le(out, uint32_t(screenH));
    out.insert(out.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
    if (imageSide > 0) {
        out.push_back(0x2C);
        Put16le(out, 0);
        Put16le(out, 0);
        Put16le(out, uint32_t(imageSide));
        Put16le(out, uint32_t(imageSide));
        out.push_back(0);
        // LZW, minimum code size 2: a clear code (4) before every two pixels (code 1), so that
        // every code stays 3 bits wide, then the end code (5).
        std::vector<int> codes;
        for (int i = 0; i < imageSide * imageSide; ++i) {
            if (i % 2 == 0) codes.push_back(4);
            codes.push_back(1);
        }
        codes.push_back(5);
        std::vector<uint8_t> data;
        uint32_t bits = 0;
        int count = 0;
        for (int code : codes) {
            bits |= uint32_t(code) << count;
            count += 3;
            while (count >= 8) {
                data.push_back(uint8_t(bits));
                bits >>= 8;
                count -= 8;
            }
        }
        if (count > 0) data.push_back(uint8_t(bits));
        out.push_back(2);
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t n = std::min<size_t>(255, data.size() - at);
            out.push_back(uint8_t(n));
            out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + n));
        }
        out.push_back(0);
    }
    out.push_back(0x3B);
    return out;
}

TEST(ImageLimits, GifWithoutAnImageIsNoPicture) {
    // The file the whole screen would otherwise be made from: 20 bytes.
    const std::vector<uint8_t> empty = Gif(16384, 16384, 0);
    ASSERT_EQ(empty.size(), 20u);
    ExpectBounded(Measure([&] { return Decodes(bfi::ReadGif, empty); }), Error::E_INVALID_DATA);
    Error::SetError(0);
    EXPECT_FALSE(Decodes(bfi::ReadGif, Gif(10, 10, 0)));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    // One pixel of image on a gigapixel screen is refused as well.
    ExpectBounded(Measure([&] { return Decodes(bfi::ReadGif, Gif(16384, 16384, 1)); }),
                  Error::E_INVALID_DATA);
    // A real image on its screen decodes; a small screen may be larger than its image.
    for (const auto& [screen, side] : {std::pair{4, 4}, std::pair{40, 3}}) {
        const std::vector<uint8_t> gif = Gif(screen, screen, side);
        FILE* fp = ::fmemopen(const_cast<uint8_t*>(gif.data()), gif.size(), "rb");
        ASSERT_NE(fp, nullptr);
        int w = 0, h = 0, rb = 0;
        std::unique_ptr<uint8_t[]> pixels(bfi::ReadGif(fp, "gif", &w, &h, &rb));
        std::fclose(fp);
        ASSERT_TRUE(pixels) << screen;
        EXPECT_EQ(w, screen);
        EXPECT_EQ(pixels[0], 255);  // colour 1 is white
        EXPECT_EQ(pixels[size_t(rb) * size_t(h - 1) + size_t(w - 1) * 4], side == screen ? 255 : 0);
    }
}

// A BMP of width x height with 8-bit run-length data.
std::vector<uint8_t> RleBmp(int width, int height, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out = {'B', 'M'};
    const uint32_t offset = 14 + 40 + 8;
    Put32le(out, offset + uint32_t(data.size()));
    Put32le(out, 0);
    Put32le(out, offset);
    Put32le(out, 40);
    Put32le(out, uint32_t(width));
    Put32le(out, uint32_t(height));
    Put16le(out, 1);
    Put16le(out, 8);
    Put32le(out, 1);  // run-length, 8 bits
    Put32le(out, uint32_t(data.size()));
    Put32le(out, 0);
    Put32le(out, 0);
    Put32le(out, 2);
    Put32le(out, 0);
    out.insert(out.end(), {0, 0, 0, 0, 255, 255, 255, 0});
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TEST(ImageLimits, RunLengthBmpDataMustBearItsSize) {
    // End of bitmap at once: a gigabyte of nothing from 64 bytes. The data is refused before
    // the picture is allocated: the decode asks for no more than the file's own few bytes.
    const std::vector<uint8_t> hostile = RleBmp(16384, 16384, {0, 1});
    const Cost cost = Measure([&] { return Decodes(bfi::ReadBmp, hostile); });
    ASSERT_TRUE(cost.ran);
    EXPECT_FALSE(cost.ok);
    EXPECT_EQ(cost.error, Error::E_INVALID_DATA);
    EXPECT_LT(cost.largestAllocation, 4096u) << "bytes";
    // Small pictures need not paint every pixel; their picture is the one large allocation.
    const Cost small = Measure([&] {
        return Decodes(bfi::ReadBmp, RleBmp(300, 300, {2, 1, 0, 1}));
    });
    EXPECT_TRUE(small.ok);
    EXPECT_EQ(small.largestAllocation, 300u * 300u * 4u);
}

}  // namespace
