// GIF reading (the first image, composited on the background colour) and writing (one image,
// colours reduced by QuantizeColors) through giflib.
#include <gif_lib.h>

#include <cstring>
#include <memory>
#include <vector>

#include "BitmapFactoryInternal/BitmapFactoryInternal.h"
#include "orvi/Log.h"

namespace Orvi::BitmapFactoryInternal {

namespace {

// A screen of up to this many pixels is read whatever the size of its image; a larger one at
// most this many times its image's area.
constexpr int64_t kGifFreeScreen = int64_t(1) << 22;
// The free size above is 4194304 pixels, for example 2048 x 2048. This factor matters only for
// screens beyond that.
constexpr int64_t kGifScreenPerImage = 16;

// Called by giflib whenever it wants bytes; UserData is the FILE* given to DGifOpen. At the end of
// the file the count falls short of the request, which giflib turns into an error of the call in
// progress. A negative length must stop here, since as a size_t it would become enormous.
int ReadFromStream(GifFileType* gif, GifByteType* bytes, int length) {
    if (length <= 0) return 0;
    return int(fread(bytes, 1, size_t(length), static_cast<FILE*>(gif->UserData)));
}

// A short count tells giflib that the write failed. As stdio buffers, a full disk may show only at
// the flush, which is why WriteGif also checks fflush.
int WriteToStream(GifFileType* gif, const GifByteType* bytes, int length) {
    if (length <= 0) return 0;
    return int(fwrite(bytes, 1, size_t(length), static_cast<FILE*>(gif->UserData)));
}

// Covers the early returns, where the result of closing no longer matters. It frees giflib's state
// but leaves the FILE* open, because giflib knows that only as user data.
struct GifReadCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifReadPtr = std::unique_ptr<GifFileType, GifReadCloser>;

struct GifWriteCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};
using GifWritePtr = std::unique_ptr<GifFileType, GifWriteCloser>;

// The map made in WriteGif stays ours to free, since giflib takes its own copy with the screen
// descriptor.
struct MapCloser {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// Skips the data blocks that follow an extension record.
bool SkipExtension(GifFileType* gif) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        return ORVI_FAIL(kFail, E_UNKNOWN, "read_gif_argb - Fail 6");
    while (block) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return ORVI_FAIL(kFail, E_UNKNOWN, "read_gif_argb - Fail 7");
    }
    return true;
}

}  // namespace

// The result has the size of the whole screen, not of the image in it. The caller owns it and
// frees it with delete[]. The outputs are written only once everything has succeeded.
uint8_t* ReadGif(FILE* fp, const char* name, int* width, int* height, int* rowBytes) {
    if (!fp) return ORVI_FAIL_AS(nullptr, kFail, E_UNKNOWN);
    int error = 0;
    GifReadPtr gif(DGifOpen(fp, ReadFromStream, &error));
    if (!gif) {
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG, "read_gif_argb - Failed to open [%s]",
                            name);
    }
    const int sw = gif->SWidth, sh = gif->SHeight;
    if (!FitsLimits(sw, sh)) {
        ORVI_LOG(0, kFail.prefix, "read_gif_argb - bad screen size [%d x %d]", sw, sh);
        // FitsLimits refuses both kinds of bad size; this separates a zero size, which is bad
        // data, from one that is merely too large to hold.
        if (sw <= 0 || sh <= 0) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA);
        return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    }

    // The records up to the first image. A file without one holds no picture: it fails rather
    // than reading as a screen of background colour.
    bool haveImage = false;
    while (!haveImage) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
            return ORVI_FAIL_AS(nullptr, kFail, E_UNKNOWN, "read_gif_argb - Fail 1");
        if (type == IMAGE_DESC_RECORD_TYPE) {
            // Reads the position, size and any local colour map of the image. The pixel data
            // follows it in the stream, so no other record may be read before the lines are.
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
                return ORVI_FAIL_AS(nullptr, kFail, E_UNKNOWN, "read_gif_argb - Fail 2");
            haveImage = true;
        } else if (type == EXTENSION_RECORD_TYPE) {
            if (!SkipExtension(gif.get())) return nullptr;
        } else if (type == TERMINATE_RECORD_TYPE) {
            break;
        }
    }
    // A reference into giflib's own structure, so neither it nor the lambda below may be used once
    // the file is closed.
    const GifImageDesc& d = gif->Image;
    if (!haveImage || d.Width <= 0 || d.Height <= 0) {
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA, "read_gif_argb - no image data [%s]",
                            name);
    }
    // The lines are decoded straight into the screen buffer, and this test keeps them inside it.
    // On a screen 100 wide, an image at left 90 with width 20 would end at 110 and is refused.
    if (d.Left < 0 || d.Top < 0 || int64_t(d.Left) + d.Width > sw || int64_t(d.Top) + d.Height > sh)
        return ORVI_FAIL_AS(nullptr, kFail, E_UNKNOWN,
                            "read_gif_argb - Fail 3 Image is not confined to screen "
                            "dimension, aborted.");
    // A screen far larger than its image is background made from nothing: a few bytes would
    // cost a gigabyte. Screens up to kGifFreeScreen pixels are always read.
    const int64_t screenArea = int64_t(sw) * sh, imageArea = int64_t(d.Width) * d.Height;
    // A 4096 x 4096 screen has 16777216 pixels, so its image needs at least 1048576, such as 1024
    // x 1024. Both areas are 64-bit so that the products can't overflow.
    if (screenArea > kGifFreeScreen && screenArea > kGifScreenPerImage * imageArea) {
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA,
                            "read_gif_argb - screen [%d x %d] out of proportion to image", sw, sh);
    }

    std::unique_ptr<uint8_t[]> screen(new (std::nothrow) uint8_t[size_t(sw) * size_t(sh)]);
    if (!screen) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    // The buffer holds one colour index per pixel, not colours. Whatever the image doesn't cover
    // keeps the background index.
    std::memset(screen.get(), gif->SBackGroundColor, size_t(sw) * size_t(sh));
    auto line = [&](int row) {
        return screen.get() + size_t(d.Top + row) * size_t(sw) + size_t(d.Left);
    };
    if (d.Interlace) {
        // Interlaced lines are stored in four passes, and giflib hands them out in stored order,
        // so the rows must be visited in that order too. For a height of 10 the passes fill rows 0
        // and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9.
        static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int row = kStart[pass]; row < d.Height; row += kStep[pass])
                if (DGifGetLine(gif.get(), line(row), d.Width) == GIF_ERROR)
                    return ORVI_FAIL_AS(nullptr, kFail, E_UNKNOWN, "read_gif_argb - Fail 4");
    } else {
        for (int row = 0; row < d.Height; ++row)
            if (DGifGetLine(gif.get(), line(row), d.Width) == GIF_ERROR)
                return ORVI_FAIL_AS(nullptr, kFail, E_UNKNOWN, "read_gif_argb - Fail 5");
    }

    // The image's own map takes precedence over the screen's. A file may have neither, which
    // leaves null and fails below.
    const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    if (!map || !map->Colors)
        return ORVI_FAIL_AS(nullptr, kFail, E_UNKNOWN, "read_gif_argb - Fail 8 colorMap is null");
    // Every index must name an entry of the map; the map is never read past its end.
    const size_t count = size_t(sw) * size_t(sh);
    const int entries = map->ColorCount;
    // Runs over the whole screen, so a background index outside the map fails the file too if any
    // background pixel is left. With a map of 16 entries, index 15 passes and 16 is refused.
    for (size_t i = 0; i < count; ++i) {
        if (screen[i] >= entries) {
            return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA,
                                "read_gif_argb - colour index %d outside the map of %d [%s]",
                                screen[i], entries, name);
        }
    }
    std::unique_ptr<uint8_t[]> pixels(AllocPixels(sw, sh));
    if (!pixels) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    uint8_t* out = pixels.get();
    for (size_t i = 0; i < count; ++i, out += 4) {
        const GifColorType& c = map->Colors[screen[i]];
        // Bytes go out as blue, green, red, alpha, which puts alpha at byte 3, where RowOpaque
        // looks for it.
        out[0] = c.Blue;
        out[1] = c.Green;
        out[2] = c.Red;
        out[3] = 255;
    }
    int closeError = 0;
    // Released first, or the unique_ptr would close the file a second time. If closing fails, the
    // finished pixels are dropped and the read fails.
    if (DGifCloseFile(gif.release(), &closeError) == GIF_ERROR)
        return ORVI_FAIL_AS(nullptr, kFail, E_UNKNOWN, "read_gif_argb - Fail 9");

    *width = sw;
    *height = sh;
    *rowBytes = sw * 4;
    ORVI_LOG(1, kFail.prefix, "read_gif_argb - read done [%s], width[%d], height[%d]", name, sw,
             sh);
    return pixels.release();
}

bool WriteGif(FILE* fp, const char* name, const uint8_t* buffer, int width, int height,
              int rowBytes, bool premultiplied) {
    if (!fp) return ORVI_FAIL(kFail, E_UNKNOWN);
    // GIF stores width and height in 16 bits, hence the limit of 65535. A row must hold at least
    // its pixels, so a width of 100 needs a rowBytes of 400 or more; padding beyond that is fine.
    if (!buffer || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF ||
        int64_t(rowBytes) < int64_t(width) * 4)
        return ORVI_FAIL(kFail, E_INVALID_ARG);
    if (!FitsLimits(width, height)) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    // Straight colour for the quantizer: premultiplied pixels are converted in a copy.
    std::unique_ptr<uint8_t[]> straight;
    if (premultiplied) {
        straight.reset(AllocPixels(width, height));
        if (!straight) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        StraightRows rows(buffer, width, rowBytes, true);
        if (!rows.ok()) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        // Each row is copied at once because Row may reuse its scratch memory on the next call.
        for (int y = 0; y < height; ++y)
            std::memcpy(straight.get() + size_t(y) * size_t(width) * 4, rows.Row(y),
                        size_t(width) * 4);
        // From here on the code sees only the tightly packed copy, so rowBytes has to change
        // together with the pointer. The copy is declared outside this block so that it lives
        // until the quantizer is done.
        buffer = straight.get();
        rowBytes = width * 4;
    }
    constexpr int kColours = 256;  // the writer always stores a full 8-bit colour table
    std::unique_ptr<ColorMapObject, MapCloser> map(GifMakeMapObject(kColours, nullptr));
    if (!map) return ORVI_FAIL(kFail, E_UNKNOWN, "write_gif_argb - Fail 1");
    std::unique_ptr<uint8_t[]> indices(new (std::nothrow) uint8_t[size_t(width) * size_t(height)]);
    if (!indices) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    // Zeroed, so that entries the quantizer doesn't set are black when all 256 are copied into the
    // map.
    uint8_t palette[kColours * 3] = {};
    int count = 0;
    if (!QuantizeColors(buffer, width, height, rowBytes, palette, &count, indices.get()))
        return ORVI_FAIL(kFail, E_UNKNOWN, "write_gif_argb - Fail 2");
    for (int i = 0; i < kColours; ++i) {
        map->Colors[i].Red = palette[i * 3];
        map->Colors[i].Green = palette[i * 3 + 1];
        map->Colors[i].Blue = palette[i * 3 + 2];
    }

    int error = 0;
    GifWritePtr gif(EGifOpen(fp, WriteToStream, &error));
    if (!gif) return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "write_gif_argb - Fail 3");
    // The map goes in as the screen's map; the null in the image descriptor means that the image
    // has none of its own and uses that one. The indices are written with 8 bits and not
    // interlaced, so the loop below can go straight from top to bottom.
    if (EGifPutScreenDesc(gif.get(), width, height, 8, 0, map.get()) == GIF_ERROR ||
        EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) == GIF_ERROR)
        return ORVI_FAIL(kFail, E_UNKNOWN, "write_gif_argb - Fail 4");
    for (int y = 0; y < height; ++y) {
        if (EGifPutLine(gif.get(), indices.get() + size_t(y) * size_t(width), width) == GIF_ERROR)
            return ORVI_FAIL(kFail, E_UNKNOWN, "write_gif_argb - Fail 5");
    }
    int closeError = 0;
    // Closing writes the last bytes into the stream, so the flush must come after it. Only when
    // both succeed has everything been handed to the system.
    if (EGifCloseFile(gif.release(), &closeError) == GIF_ERROR || fflush(fp) != 0)
        return ORVI_FAIL(kFail, E_UNKNOWN, "write_gif_argb - Fail 6");
    ORVI_LOG(1, kFail.prefix, "write_gif_argb - write done [%s], width[%d], height[%d]", name,
             width, height);
    return true;
}

// Opening reads just the header and screen descriptor, which is enough for the size ReadGif would
// return. Success doesn't mean that ReadGif will accept the file: neither the limits nor the
// presence of an image is checked here.
bool InfoGif(FILE* fp, int* width, int* height) {
    if (!fp) return ORVI_FAIL(kImageFail, E_UNKNOWN);
    int error = 0;
    GifReadPtr gif(DGifOpen(fp, ReadFromStream, &error));
    // The same failure to open gives E_INVALID_ARG in ReadGif.
    if (!gif) return ORVI_FAIL(kImageFail, E_FILE_CAN_NOT_OPEN);
    *width = gif->SWidth;
    *height = gif->SHeight;
    return true;
}

}  // namespace Orvi::BitmapFactoryInternal
