// Tovric screen-codec image files (".kvi") through the bitmap factory and Image: save, load,
// queries, resizing, and the reader's refusals of damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BitmapFactoryInternal/BitmapFactoryInternal.h"
#include "kavel_test/Files.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Error.h"
#include "orvi/Image.h"

namespace {

namespace bfi = Orvi::BitmapFactoryInternal;
using kavel_test::LogCapture;
using kavel_test::Str;
using Orvi::Bitmap;
using Orvi::BitmapFactory;
using Orvi::Error;
using Orvi::Image;
using Bytes = std::vector<uint8_t>;

// Factory bitmaps are released through DestroyBitmap, not plain delete. unique_ptr skips the
// deleter for a null pointer, so a failed create needs no special handling.
struct ScDestroy {
    void operator()(Bitmap* b) const { BitmapFactory::DestroyBitmap(b); }
};
using ScBitmapPtr = std::unique_ptr<Bitmap, ScDestroy>;

// Straight B, G, R, A pixels: a drawing of a few colours with smooth and translucent parts.
Bytes Drawing(int w, int h, bool translucent) {
    // Widening w first makes the whole product size_t arithmetic, and the rows are packed at w * 4
    // bytes with no padding.
    Bytes px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            // Ink forms slanted stripes two pixels wide, repeating every 11 and moving two pixels
            // left per row: row 0 inks x = 0, 1, 11, 12 and row 1 inks x = 9, 10, 20, 21.
            const bool ink = (x + 2 * y) % 11 < 2;
            // The ramps stay within a byte without wrapping: blue runs over 200 to 239 and green
            // over 100 to 189.
            p[0] = ink ? 20 : uint8_t(200 + x % 40);
            p[1] = ink ? 40 : uint8_t(100 + y % 90);
            p[2] = ink ? 220 : 250;
            // In translucent drawings every fourth column has an alpha of 40 to 239. It is never
            // 0, so no pixel loses its colour entirely when premultiplied.
            p[3] = translucent && x % 4 == 0 ? uint8_t(40 + y % 200) : 255;
        }
    return px;
}

// Peak signal-to-noise ratio in dB of two byte runs.
double Psnr(const uint8_t* a, const uint8_t* b, size_t n) {
    // Squared differences are summed in double, and all bytes passed in count, alpha included.
    double se = 0;
    for (size_t i = 0; i < n; ++i)
        se += double(int(a[i]) - int(b[i])) * double(int(a[i]) - int(b[i]));
    // Equal runs would divide by zero, so they score 99. Otherwise this is 10 log10(255² / mean
    // squared error): every byte off by 1 gives about 48.1 dB, and a root mean square error of
    // about 4.5 gives 35 dB.
    return se == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(n) / se);
}

// The sizes include a single pixel and odd sides as well as even ones, and each round overwrites
// the same file. Input rows are packed, and the reader must hand back packed rows too.
TEST(TovricImage, WriterAndReaderRoundTrip) {
    kavel_test::TempDir dir;
    const int sizes[][2] = {{1, 1}, {3, 2}, {33, 17}, {64, 48}, {130, 70}};
    for (const auto& s : sizes) {
        const int w = s[0], h = s[1];
        const Bytes px = Drawing(w, h, true);
        const std::string path = dir / "a.kvi";
        ASSERT_TRUE(bfi::write_tovric_argb(Str(path).get(), px.data(), w, h, w * 4));
        const Bytes file = kavel_test::ReadBytes(path);
        // This has to be an assertion that stops the test, because the next checks index into the
        // file. Bytes 4 and 5 come straight after the four-byte header length.
        ASSERT_GT(file.size(), 30u);
        EXPECT_EQ(file[4], 0xAA);
        EXPECT_EQ(file[5], 0x01);
        int rw = 0, rh = 0, rb = 0;
        // The reader returns an array that the caller owns, hence the array form of unique_ptr.
        std::unique_ptr<uint8_t[]> back(bfi::read_tovric_argb(Str(path).get(), &rw, &rh, &rb));
        ASSERT_TRUE(back) << w << "x" << h;
        EXPECT_EQ(rw, w);
        EXPECT_EQ(rh, h);
        EXPECT_EQ(rb, w * 4);
        // Straight colour in and out, within the loss of quantiser 24.
        EXPECT_GE(Psnr(back.get(), px.data(), px.size()), 35.0) << w << "x" << h;
        // Alpha is coded at the file's quantiser too: close, not exact.
        for (size_t i = 3; i < px.size(); i += 4) ASSERT_LE(std::abs(back[i] - px[i]), 16) << i;
    }
}

TEST(TovricImage, FactorySavesKviAndLoadsItBack) {
    kavel_test::TempDir dir;
    const int w = 45, h = 30;
    const Bytes px = Drawing(w, h, false);
    ScBitmapPtr src(
        BitmapFactory::CreateBitmap(px.data(), w, h, w * 4, Bitmap::FORMAT_ARGB32, false));
    ASSERT_TRUE(src);
    // The upper-case name shows that the choice of format by extension ignores case.
    for (const char* name : {"s.kvi", "S.KVI"}) {
        const std::string path = dir / name;
        ASSERT_TRUE(BitmapFactory::SaveBitmap(src.get(), Str(path).get(), 0)) << name;
        EXPECT_TRUE(Image::IsSupportedImage(Str(path).get()));
        EXPECT_EQ(Image::GetCodecType(Str(path).get()), Image::CODEC_TOVRIC);
        Image::Info info{};
        ASSERT_TRUE(Image::GetInfo(Str(path).get(), &info));
        EXPECT_EQ(info.width, w);
        EXPECT_EQ(info.height, h);
        ScBitmapPtr back(BitmapFactory::CreateBitmap(Str(path).get()));
        ASSERT_TRUE(back) << name;
        EXPECT_EQ(back->GetWidth(), w);
        EXPECT_EQ(back->GetHeight(), h);
        // Rows are compared one at a time because the bitmap's row stride may be larger than w *
        // 4. It also keeps one bad row from hiding in the average of the picture; 30 dB allows a
        // root mean square error of about 8.
        for (int y = 0; y < h; ++y)
            EXPECT_GE(Psnr(back->GetBuffer() + y * back->GetRowBytes(), &px[size_t(y) * w * 4],
                           size_t(w) * 4),
                      30.0);
        // 45 x 30 down to 9 x 6 is an exact 5 to 1 reduction, so the aspect ratio does not change.
        ScBitmapPtr small(BitmapFactory::CreateBitmap(Str(path).get(), 9, 6));
        ASSERT_TRUE(small);
        EXPECT_EQ(small->GetWidth(), 9);
    }
}

// The factory bitmap holds premultiplied colour while the file must hold straight colour. If
// saving left out the division by alpha, premultiplying the result below would apply alpha twice:
// at x = 4, y = 0, blue 204 with alpha 40 is 32 premultiplied, but would come back as about 5.
TEST(TovricImage, TranslucentBitmapsAreSavedAsStraightColour) {
    kavel_test::TempDir dir;
    const int w = 20, h = 20;
    const Bytes straight = Drawing(w, h, true);
    Bytes premultiplied = straight;
    bfi::Premultiply(premultiplied.data(), premultiplied.size());
    ScBitmapPtr src(BitmapFactory::CreateBitmap(premultiplied.data(), w, h, w * 4,
                                                Bitmap::FORMAT_ARGB32, false));
    ASSERT_TRUE(src);
    const std::string path = dir / "t.kvi";
    ASSERT_TRUE(BitmapFactory::SaveBitmap(src.get(), Str(path).get(), 0));
    int rw = 0, rh = 0, rb = 0;
    std::unique_ptr<uint8_t[]> back(bfi::read_tovric_argb(Str(path).get(), &rw, &rh, &rb));
    ASSERT_TRUE(back);
    // Compare premultiplied: the straight colour of faint pixels is not recoverable exactly.
    bfi::Premultiply(back.get(), size_t(rb) * rh);
    EXPECT_GE(Psnr(back.get(), premultiplied.data(), premultiplied.size()), 35.0);
    for (size_t i = 3; i < premultiplied.size(); i += 4)
        ASSERT_LE(std::abs(back[i] - premultiplied[i]), 16) << i;
}

TEST(TovricImage, ResizeKeepsTheFormat) {
    kavel_test::TempDir dir;
    const Bytes px = Drawing(80, 40, false);
    const std::string path = dir / "r.kvi";
    ASSERT_TRUE(bfi::write_tovric_argb(Str(path).get(), px.data(), 80, 40, 80 * 4));
    // The file is resized in place and 20 x 20 acts as a bounding box: 80 x 40 is scaled by the
    // smaller of 20/80 and 20/40, which gives 20 x 10.
    ASSERT_TRUE(Image::ResizeImage(Str(path).get(), 20, 20, true));
    Image::Info info{};
    ASSERT_TRUE(Image::GetInfo(Str(path).get(), &info));
    EXPECT_EQ(info.type, Image::CODEC_TOVRIC);
    EXPECT_EQ(info.width, 20);
    EXPECT_EQ(info.height, 10);
}

TEST(TovricImage, ReaderRefusesDamagedFiles) {
    kavel_test::TempDir dir;
    const Bytes px = Drawing(40, 20, false);
    const std::string good = dir / "g.kvi";
    ASSERT_TRUE(bfi::write_tovric_argb(Str(good).get(), px.data(), 40, 20, 160));
    const Bytes file = kavel_test::ReadBytes(good);
    // Each call patches a fresh copy, so damage from one case never reaches another. The patch
    // must lie inside the file, since it overwrites bytes and does not extend it.
    auto with = [&](size_t at, const Bytes& b) {
        Bytes f = file;
        for (size_t i = 0; i < b.size(); ++i) f[at + i] = b[i];
        return f;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        // Text that must appear in the log. Every case below expects the same error code, so this
        // text is what shows at which stage the reader gave up.
        const char* text;
        uint32_t code;
    };
    // The header length is little-endian: {1, 0, 0, 0xF0} is 0xF0000001, negative as a signed
    // 32-bit value, and {0, 0, 0, 0x7F} is 0x7F000000, far beyond the file. The fixed offsets 19,
    // 24 and 28 depend on the header the writer produces for this picture, so a change to its
    // layout means finding them again.
    const Case cases[] = {
        {"zero header length", with(0, {0, 0, 0, 0}), "read_tovric_argb 5", Error::E_UNKNOWN},
        {"negative header length", with(0, {1, 0, 0, 0xF0}), "read_tovric_argb 5",
         Error::E_UNKNOWN},
        {"header past the end", with(0, {0, 0, 0, 0x7F}), "read_tovric_argb 5", Error::E_UNKNOWN},
        {"bad unit start", with(4, {0x12}), "read_tovric_argb 7 -Decoding failed",
         Error::E_UNKNOWN},
        {"planar colour space", with(19, {0}),
         "read_tovric_argb 9 - Color space of bitstream is invalid [13]", Error::E_UNKNOWN},
        {"no picture", Bytes(file.begin(), file.begin() + 24), "read_tovric_argb 11",
         Error::E_UNKNOWN},
        {"cut picture", Bytes(file.begin(), file.end() - 3), "read_tovric_argb 11",
         Error::E_UNKNOWN},
        {"bad slice", with(28, {0x00}), "read_tovric_argb 13 - Decoding failed", Error::E_UNKNOWN},
    };
    for (const Case& c : cases) {
        const std::string path = dir / "bad.kvi";
        kavel_test::WriteBytes(path, c.bytes);
        // The capture has to exist before the read, because the checks below look for lines logged
        // during that call.
        LogCapture capture;
        int w = 0, h = 0, rb = 0;
        EXPECT_EQ(bfi::read_tovric_argb(Str(path).get(), &w, &h, &rb), nullptr) << c.name;
        EXPECT_TRUE(LogCapture::Has(c.text)) << c.name;
        EXPECT_TRUE(LogCapture::Has("[OrviBase_BitmapFactoryInternalSC]:")) << c.name;
        EXPECT_EQ(Error::GetError(), c.code) << c.name;
    }
    int w = 0, h = 0, rb = 0;
    // Missing file.
    EXPECT_EQ(bfi::read_tovric_argb(Str(dir / "none.kvi").get(), &w, &h, &rb), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    // The parent directories do not exist, so the writer cannot create the file and must report
    // the same code as a failed open for reading.
    EXPECT_FALSE(bfi::write_tovric_argb(Str(dir / "no/such/x.kvi").get(), px.data(), 40, 20, 160));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
}

}  // namespace
