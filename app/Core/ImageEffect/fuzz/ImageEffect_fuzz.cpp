// A bitmap built from the input through the image effect filter, and the input's bytes through
// the image effects library on every pixel format. Whatever the bytes, the filter answers a
// bitmap of the source's size or null, and the library a result code, without reading or writing
// outside the buffers.
//
// Input: width (byte 0, 0 to 47), height (byte 1, 0 to 47), row layout (byte 2: packed, 64 bytes
// of padding, one byte short; its upper bits pick a bitmap format), filter type and level (bytes
// 3 and 4, signed), library effect type (byte 5, -1 to 18; bit 7 drops the parameter, bit 6 takes
// it modulo 64 so that rows, kinds and classes near the picture's size come often) and parameter
// (bytes 6 to 9), then the pixels, repeated to fill the picture.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "IeEffects/iel.h"
#include "ImageEffectFilter/ImageEffectFilter.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "ImageEffect_fuzz: %s\n", what);
    std::abort();
}

void Fill(std::vector<uint8_t>& buffer, const uint8_t* data, size_t size) {
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = size ? data[i % size] : uint8_t(i);
}

void RunFilter(int width, int height, int layout, int type, int level, const uint8_t* pixels,
               size_t size) {
    static constexpr Orvi::Bitmap::Format kFormats[4] = {
        Orvi::Bitmap::FORMAT_ARGB32, Orvi::Bitmap::FORMAT_ARGB32, Orvi::Bitmap::FORMAT_16BIT,
        Orvi::Bitmap::FORMAT_8BIT};
    const int pad = (layout & 3) == 1 ? 64 : (layout & 3) == 2 ? -1 : 0;
    const int rowBytes = 4 * width + pad;
    std::vector<uint8_t> buffer(size_t(rowBytes > 0 ? rowBytes : 0) * size_t(height) + 1);
    Fill(buffer, pixels, size);
    Orvi::Bitmap source;
    if (!source.Construct(buffer.data(), width, height, rowBytes, kFormats[(layout >> 2) & 3],
                          false, false))
        return;
    const std::vector<uint8_t> before = buffer;
    Orvi::Bitmap* out = ImageEffectFilter(&source, type, level);
    if (buffer != before) Fail("the source changed");
    if (!out) return;
    if (out->GetWidth() != width || out->GetHeight() != height ||
        out->GetFormat() != Orvi::Bitmap::FORMAT_ARGB32 || out->GetRowBytes() != 4 * width)
        Fail("the result is not a bitmap of the source's size");
    Orvi::BitmapFactory::DestroyBitmap(out);
}

size_t LibraryBytes(int format, size_t width, size_t height) {
    switch (format) {
        case 1:
            return width * height * 2;
        case 3:
            return width * height * 4;
        case 4:
            return width * height + (height / 2) * width;
        default:
            return width * height * 3;
    }
}

void RunLibrary(int width, int height, int16_t type, const void* parameter, const uint8_t* pixels,
                size_t size) {
    for (int16_t format = 0; format <= 6; ++format) {
        std::vector<uint8_t> in(LibraryBytes(format, size_t(width), size_t(height)) + 1);
        std::vector<uint8_t> out(in.size(), 0x5A);
        Fill(in, pixels, size);
        const std::vector<uint8_t> before = in;
        const IelImage input{width, height, format, in.data()};
        const IelImage output{width, height, format, out.data()};
        const IelEffect effect{type, parameter};
        const int result = IEL_Apply_Effect(&input, &output, &effect);
        if (in != before) Fail("the library changed its input");
        if (result != IEL_OK && result != IEL_INVALID_ARGS && result != IEL_ZERO_SIZE &&
            result != IEL_BAD_FORMAT && result != IEL_CANNOT_RUN)
            Fail("the library answered an unknown result");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 10) return 0;
    const int width = data[0] % 48, height = data[1] % 48, layout = data[2];
    const int type = int8_t(data[3]), level = int8_t(data[4]);
    const int16_t libraryType = int16_t((data[5] & 0x3F) % 20) - 1;
    int32_t parameter;
    std::memcpy(&parameter, data + 6, sizeof parameter);
    if (data[5] & 0x40) parameter = int32_t(uint32_t(parameter) % 64);
    RunFilter(width, height, layout, type, level, data + 10, size - 10);
    RunLibrary(width, height, libraryType, (data[5] & 0x80) ? nullptr : &parameter, data + 10,
               size - 10);
    return 0;
}
