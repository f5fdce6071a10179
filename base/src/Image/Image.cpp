#include "orvi/Image.h"

#include <cerrno>
#include <cmath>
#include <memory>
#include <string>

#include "BitmapFactoryInternal/BitmapFactoryInternal.h"
#include "String/StringLog.h"
#include "orvi/ByteReader.h"
#include "orvi/Fail.h"
#include "orvi/File.h"
#include "orvi/Log.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

namespace bfi = BitmapFactoryInternal;

// Shared with the header readers of the image codecs.
constexpr const FailSite& kFail = BitmapFactoryInternal::kImageFail;

// Opens a file for an information reader, logging the reader's two opening lines on failure.
bool OpenForInfo(File& file, const String* path, const char* reader) {
    if (file.Construct(path, "rb", false)) return true;
    const int err = errno;
    ORVI_LOG(0, kFail.prefix, "[%s] errno = %d", reader, err);
    return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "[%s] Failed to open [%s]", reader,
                     ToLogText(path));
}

// A Tovric file keeps its width and height as big-endian 16-bit fields from this offset.
constexpr long kTovricSizeOffset = 15;

bool InfoTovric(const String* path, int* width, int* height) {
    File file;
    if (!OpenForInfo(file, path, "__getInfoTOVRIC")) return false;
    if (file.Seek(kTovricSizeOffset, SEEK_SET) != 0)
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "__getInfoTOVRIC 1");
    uint8_t bytes[4];
    ByteReader in(bytes, file.Read(bytes, 1, sizeof bytes));
    uint16_t w = 0, h = 0;
    if (!in.u16be(w)) return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "__getInfoTOVRIC 2");
    if (!in.u16be(h)) return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "__getInfoTOVRIC 3");
    *width = w;
    *height = h;
    return true;
}

bool ReadInfo(const String* path, int type, int* width, int* height) {
    File file;
    switch (type) {
        case Image::CODEC_PNG:
            if (!OpenForInfo(file, path, "__getInfoPNG")) return false;
            return bfi::InfoPng(file.GetFilePointer(), bfi::LogName(path).c_str(), width, height);
        case Image::CODEC_JPEG:
            if (!OpenForInfo(file, path, "__getInfoJPEG")) return false;
            return bfi::InfoJpeg(file.GetFilePointer(), width, height);
        case Image::CODEC_BMP:
            if (!OpenForInfo(file, path, "__getInfoBMP")) return false;
            return bfi::InfoBmp(file.GetFilePointer(), width, height);
        case Image::CODEC_WBMP:
            if (!OpenForInfo(file, path, "__getInfoWBMP")) return false;
            return bfi::InfoWbmp(file.GetFilePointer(), width, height);
        case Image::CODEC_GIF:
            if (!file.Construct(path, "rb", false)) return false;  // the file layer reported it
            if (!bfi::InfoGif(file.GetFilePointer(), width, height)) {
                ORVI_LOG(0, kFail.prefix, "[__getInfoGIF] errno = %d", errno);
                ORVI_LOG(0, kFail.prefix, "[__getInfoGIF] Failed to open [%s]", ToLogText(path));
                return false;
            }
            return true;
        case Image::CODEC_TOVRIC:
            return InfoTovric(path, width, height);
        default:
            ORVI_LOG(0, kFail.prefix, "Unsupported codec[%d] type !", type);
            return false;
    }
}

// Writes a resized picture with the writer of its codec.
bool WriteAs(int codec, const String* dest, const uint8_t* pixels, int width, int height) {
    switch (codec) {
        case Image::CODEC_PNG:
            return bfi::write_png_argb(dest, pixels, width, height, width * 4, 32);
        case Image::CODEC_JPEG:
            return bfi::write_jpeg_argb(dest, pixels, width, height, 100);
        case Image::CODEC_BMP:
            return bfi::write_bmp_argb(dest, pixels, width, height, width * 4, 32);
        case Image::CODEC_GIF:
            return bfi::write_gif_argb(dest, pixels, width, height);
        case Image::CODEC_TOVRIC:
            return bfi::write_tovric_argb(dest, pixels, width, height, width * 4);
        default:
            return false;
    }
}

bool CanResize(int codec) {
    return codec == Image::CODEC_PNG || codec == Image::CODEC_JPEG || codec == Image::CODEC_BMP ||
           codec == Image::CODEC_GIF || codec == Image::CODEC_TOVRIC;
}

// One member of the resize family: read, fit, sample, write.
bool Resize(int codec, const String* src, const String* dest, int width, int height, bool ratio) {
    int sw = 0, sh = 0, srb = 0;
    std::unique_ptr<uint8_t[]> source(bfi::PathReaderFor(codec)(src, &sw, &sh, &srb));
    if (!source) return false;
    if (ratio) {
        // Both aspects rounded to single precision; the fitted side is taken from the rounded
        // a in double precision (400 x 300 into 100 x 100 gives 100 x 74).
        const float a = float(sw) / float(sh);
        const float r = float(width) / float(height);
        if (a <= r)
            width = int(std::trunc(double(height) * double(a)));
        else
            height = int(std::trunc(double(width) / double(a)));
        if (codec == Image::CODEC_BMP) {
            width = width < 4 ? 4 : width / 4 * 4;
            height = height < 4 ? 4 : height / 4 * 4;
            ORVI_LOG(1, "", "resize width:%d  height:%d \n", width, height);
        }
    }
    if (width <= 0 || height <= 0) return ORVI_FAIL(kFail, E_INVALID_ARG);
    std::unique_ptr<uint8_t[]> out(bfi::AllocPixels(width, height));
    if (!out) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    bfi::SampleNearest(source.get(), sw, sh, out.get(), width, height);
    source.reset();
    return WriteAs(codec, dest, out.get(), width, height);
}

}  // namespace

Image::CodecType Image::GetCodecType(const String* path) {
    if (!path) return ORVI_FAIL_AS(CODEC_NONE, kFail, E_INVALID_ARG);
    File file;
    if (!file.Construct(path, "rb", false)) {
        const int err = errno;
        ORVI_LOG(0, kFail.prefix, "[GetCodecType] errno = %d", err);
        return ORVI_FAIL_AS(CODEC_NONE, kFail, E_FILE_CAN_NOT_OPEN, "[GetCodecType] file path[%s]",
                            ToLogText(path));
    }
    uint8_t header[8];
    if (file.Read(header, 8, 1) != 1)
        return ORVI_FAIL_AS(CODEC_NONE, kFail, E_INVALID_ARG, "[GetCodecType] Fail fread");
    const auto type = CodecType(bfi::DetectCodec(header));
    ORVI_LOG(1, kFail.prefix, "GetCodecType: %d", int(type));
    return type;
}

bool Image::IsSupportedImage(const String* path) {
    if (!path) return ORVI_FAIL(kFail, E_INVALID_ARG);
    const CodecType type = GetCodecType(path);
    if (type == CODEC_PNG || type == CODEC_JPEG || type == CODEC_BMP || type == CODEC_WBMP ||
        type == CODEC_GIF || type == CODEC_TOVRIC)
        return true;
    ORVI_LOG(0, kFail.prefix, "Unsupported Image type[%d]", int(type));
    return false;
}

bool Image::GetInfo(const String* path, Info* info) {
    if (!path || !info) return ORVI_FAIL(kFail, E_INVALID_ARG);
    const CodecType type = GetCodecType(path);
    int width = 0, height = 0;
    if (!ReadInfo(path, type, &width, &height)) {
        ORVI_LOG(0, kFail.prefix, "Fail GetInfo!");
        return false;
    }
    info->width = width;
    info->height = height;
    info->type = type;
    ORVI_LOG(1, kFail.prefix, "GetInfo: type[%d], width[%d], height[%d]", int(type), width, height);
    return true;
}

bool Image::ResizeImage(const String* path, int width, int height, bool ratio) {
    if (!path || width <= 0 || height <= 0) return ORVI_FAIL(kFail, E_INVALID_ARG);
    ORVI_LOG(1, kFail.prefix, "ResizeImage file[%s], width[%d], height[%d], ratio[%d]",
             ToLogText(path), width, height, int(ratio));
    const CodecType type = GetCodecType(path);
    bool result = false;
    if (CanResize(type))
        result = Resize(type, path, path, width, height, ratio);
    else
        ORVI_LOG(0, kFail.prefix, "Unsupported codec[%d] type !", int(type));
    ORVI_LOG(1, kFail.prefix, "ResizeImage done");
    return result;
}

bool Image::ResizeImage(const String* src, const String* dest, int width, int height, bool ratio) {
    if (!src || !dest || width <= 0 || height <= 0) return ORVI_FAIL(kFail, E_INVALID_ARG);
    const std::string srcText = ToLogText(src);
    ORVI_LOG(1, kFail.prefix, "ResizeImage src[%s], dest[%s], width[%d], height[%d], ratio[%d]",
             srcText.c_str(), ToLogText(dest), width, height, int(ratio));
    const CodecType type = GetCodecType(src);
    bool result = false;
    if (!CanResize(type)) {
        ORVI_LOG(0, kFail.prefix, "Unsupported codec[%d] type !", int(type));
        ORVI_FAIL(kFail, E_UNKNOWN);
    } else if (!(result = Resize(type, src, dest, width, height, ratio))) {
        ORVI_FAIL(kFail, E_UNKNOWN);
    }
    ORVI_LOG(1, kFail.prefix, "ResizeImage done");
    return result;
}

}  // namespace Orvi
