#pragma once

#include <cstdint>

#include "orvi/Export.h"

namespace Orvi {

class String;

// Static queries on image files by path: the codec (from the first bytes), whether the SDK reads
// it, its size without decoding, and nearest-pixel resizing into the same or another file.
class ORVI_EXPORT Image {
public:
    enum CodecType : int {
        CODEC_NONE = 0,
        CODEC_PNG = 1,
        CODEC_JPEG = 2,
        CODEC_BMP = 3,
        CODEC_WBMP = 4,
        CODEC_GIF = 5,
        CODEC_TIFF = 6,  // detected, never read
        CODEC_TOVRIC = 7,
        CODEC_RAW = 8,
    };

    struct Info {
        int32_t width;
        int32_t height;  // for BMP files the header's signed value (negative when top-down)
        int32_t type;    // a CodecType
    };

    static CodecType GetCodecType(const String* path);
    static bool IsSupportedImage(const String* path);
    static bool GetInfo(const String* path, Info* info);
    // Resizes the file in place; with ratio the picture keeps its aspect inside width x height.
    static bool ResizeImage(const String* path, int width, int height, bool ratio);
    // Writes the resized picture of src to dest in src's format.
    static bool ResizeImage(const String* src, const String* dest, int width, int height,
                            bool ratio);

    Image() = delete;
};

}  // namespace Orvi
