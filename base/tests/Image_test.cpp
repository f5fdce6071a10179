// Image file queries: codec detection, support, header sizes and resizing.
#include "orvi/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageTestSupport.h"
#include "kavel_test/Files.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Error.h"
#include "orvi/Log.h"

namespace {

using kavel_test::LogCapture;
using kavel_test::Str;
using Orvi::Error;
using Orvi::Image;

// Writes a width x height picture in the format its name's extension chooses.
void MakePicture(const std::string& path, int width, int height) {
    std::vector<uint8_t> px(size_t(width) * height * 4, 0xFF);
    for (size_t i = 0; i < px.size(); i += 4) px[i] = uint8_t(i / 4 % 251);
    Orvi::Bitmap* b = Orvi::BitmapFactory::CreateBitmap(px.data(), width, height, width * 4,
                                                        Orvi::Bitmap::FORMAT_ARGB32, false);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(Orvi::BitmapFactory::SaveBitmap(b, Str(path).get(), 90));
    Orvi::BitmapFactory::DestroyBitmap(b);
}

Image::Info InfoOf(const std::string& path) {
    Image::Info info{-1, -1, -1};
    EXPECT_TRUE(Image::GetInfo(Str(path).get(), &info)) << path;
    return info;
}

TEST(Image, CodecDetectionTable) {
    kavel_test::TempDir dir;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int codec;
    } cases[] = {
        {"raw before png", {'r', 'a', 'w', 'N', 'G', 0x0D, 0x0A, 0x1A}, 8},
        {"png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 1},
        {"png signature broken", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0B}, 0},
        {"jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0}, 2},
        {"gif", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, 5},
        {"tiff little-endian", {'I', 'I', 0x2A, 0, 8, 0, 0, 0}, 6},
        {"tiff big-endian", {'M', 'M', 0, 0x2A, 0, 0, 0, 8}, 6},
        {"bmp", {'B', 'M', 1, 2, 3, 4, 5, 6}, 3},
        {"wbmp before tovric", {0, 0, 0, 0, 0xAA, 0x00, 0, 0}, 4},
        {"tovric 0", {1, 0, 0, 0, 0xAA, 0x00, 0, 0}, 7},
        {"tovric 1", {1, 0, 0, 0, 0xAA, 0x01, 0, 0}, 7},
        {"tovric 2 is nothing", {1, 0, 0, 0, 0xAA, 0x02, 0, 0}, 0},
        {"text", {'h', 'e', 'l', 'l', 'o', '!', '!', '!'}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kavel_test::WriteBytes(dir / "f", c.bytes);
        EXPECT_EQ(Image::GetCodecType(Str(dir / "f").get()), c.codec);
    }
    // Fewer than 8 bytes is never a codec.
    kavel_test::WriteBytes(dir / "short", {'r', 'a', 'w', 0, 0, 0, 0});
    {
        LogCapture log;
        EXPECT_EQ(Image::GetCodecType(Str(dir / "short").get()), Image::CODEC_NONE);
    }
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_TRUE(LogCapture::Has("[GetCodecType] Fail fread"));
    EXPECT_EQ(Image::GetCodecType(Str(dir / "missing").get()), Image::CODEC_NONE);
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    EXPECT_EQ(Image::GetCodecType(nullptr), Image::CODEC_NONE);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

TEST(Image, SupportAndInfo) {
    kavel_test::TempDir dir;
    EXPECT_TRUE(Image::IsSupportedImage(Str(imagetest::Fixture("png24.png")).get()));
    EXPECT_TRUE(Image::IsSupportedImage(Str(imagetest::Fixture("rle8.bmp")).get()));
    EXPECT_FALSE(Image::IsSupportedImage(nullptr));
    kavel_test::WriteBytes(dir / "t.tif", {'I', 'I', 0x2A, 0, 8, 0, 0, 0, 0, 0});
    EXPECT_FALSE(Image::IsSupportedImage(Str(dir / "t.tif").get()));
    MakePicture(dir / "r.raw", 2, 2);
    EXPECT_FALSE(Image::IsSupportedImage(Str(dir / "r.raw").get()));

    struct Case {
        const char* file;
        int width, height, type;
    } cases[] = {
        {"png24.png", 4, 3, 1},          {"jpeg_gray.jpg", 8, 8, 2},      {"bmp4.bmp", 5, 3, 3},
        {"bmp24_topdown.bmp", 3, -3, 3}, {"gif_two_frames.gif", 6, 4, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Image::Info info = InfoOf(imagetest::Fixture(c.file));
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.type, c.type);
    }
    kavel_test::WriteBytes(dir / "w.wbmp", {0, 0, 0x81, 0x00, 0x0A, 0, 0, 0});
    const Image::Info wbmp = InfoOf(dir / "w.wbmp");
    EXPECT_EQ(wbmp.width, 128);
    EXPECT_EQ(wbmp.height, 10);
    std::vector<uint8_t> tovric(24, 0);
    tovric[0] = 9;
    tovric[4] = 0xAA;
    tovric[15] = 0x01;
    tovric[16] = 0xE0;
    tovric[17] = 0x03;
    tovric[18] = 0x20;
    kavel_test::WriteBytes(dir / "t.kvi", tovric);
    const Image::Info tv = InfoOf(dir / "t.kvi");
    EXPECT_EQ(tv.width, 480);
    EXPECT_EQ(tv.height, 800);
    EXPECT_EQ(tv.type, 7);

    Image::Info untouched{11, 22, 33};
    EXPECT_FALSE(Image::GetInfo(Str(dir / "t.tif").get(), &untouched));
    EXPECT_EQ(untouched.width, 11);
    EXPECT_FALSE(Image::GetInfo(Str(dir / "r.raw").get(), &untouched));
    EXPECT_FALSE(Image::GetInfo(nullptr, &untouched));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    kavel_test::WriteBytes(dir / "cut.png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0});
    EXPECT_FALSE(Image::GetInfo(Str(dir / "cut.png").get(), &untouched));
    EXPECT_EQ(untouched.height, 22);
}

TEST(Image, ResizeKeepsAspectWhenAsked) {
    kavel_test::TempDir dir;
    struct Case {
        const char* file;
        int srcW, srcH, boxW, boxH;
        bool ratio;
        int outW, outH;
    } cases[] = {
        {"a.jpg", 400, 200, 100, 100, true, 100, 50},
        {"b.jpg", 400, 200, 100, 100, false, 100, 100},
        {"c.jpg", 400, 300, 100, 100, true, 100, 74},
        {"d.bmp", 400, 300, 50, 50, true, 48, 36},
        {"e.png", 30, 60, 100, 100, true, 50, 100},
        {"f.gif", 16, 8, 4, 4, false, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        MakePicture(dir / c.file, c.srcW, c.srcH);
        const std::string out = dir / (std::string("out-") + c.file);
        ASSERT_TRUE(
            Image::ResizeImage(Str(dir / c.file).get(), Str(out).get(), c.boxW, c.boxH, c.ratio));
        Image::Info info = InfoOf(out);
        EXPECT_EQ(info.width, c.outW);
        EXPECT_EQ(info.height, c.outH);
        // In place gives the same size.
        ASSERT_TRUE(Image::ResizeImage(Str(dir / c.file).get(), c.boxW, c.boxH, c.ratio));
        info = InfoOf(dir / c.file);
        EXPECT_EQ(info.width, c.outW);
        EXPECT_EQ(info.height, c.outH);
    }
}

TEST(Image, ResizeRefusals) {
    kavel_test::TempDir dir;
    std::vector<uint8_t> wbmp = {0, 0, 8, 4, 0xFF, 0x00, 0xFF, 0x00};
    kavel_test::WriteBytes(dir / "w.wbmp", wbmp);
    auto path = Str(dir / "w.wbmp");
    {
        LogCapture log;
        Error::SetError(99);
        EXPECT_FALSE(Image::ResizeImage(path.get(), 4, 4, false));
    }
    EXPECT_TRUE(LogCapture::Has("Unsupported codec[4] type !"));
    EXPECT_EQ(Error::GetError(), 99u);  // the in-place form sets no error of its own
    EXPECT_FALSE(Image::ResizeImage(path.get(), Str(dir / "o.wbmp").get(), 4, 4, false));
    EXPECT_EQ(Error::GetError(), Error::E_UNKNOWN);
    EXPECT_EQ(kavel_test::ReadBytes(dir / "w.wbmp"), wbmp);

    EXPECT_FALSE(Image::ResizeImage(path.get(), 0, 4, false));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(Image::ResizeImage(path.get(), nullptr, 4, 4, false));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(Image::ResizeImage(Str(dir / "none.png").get(), 4, 4, true));
}

}  // namespace
