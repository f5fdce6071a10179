// PNG reading and writing through libpng. Library errors come back through longjmp to the
// reader or writer, which then fails; libpng never ends the process.
#include <png.h>

#include <csetjmp>
#include <memory>
#include <vector>

#include "BitmapFactoryInternal/BitmapFactoryInternal.h"
#include "orvi/Log.h"

namespace Orvi::BitmapFactoryInternal {

namespace {

// Logs libpng's text, then jumps to the setjmp of the running reader or writer. libpng requires an
// error handler never to return, since the failed call has no valid state to go on from. The text
// is logged here because the failure messages after setjmp do not carry it.
void PngError(png_structp png, png_const_charp message) {
    ORVI_LOG(1, kFail.prefix, "user_png_error: %s", message);
    png_longjmp(png, 1);
}

// Returning lets libpng carry on with the picture, so a warning costs only a log line.
void PngWarning(png_structp, png_const_charp message) {
    ORVI_LOG(1, kFail.prefix, "user_png_warning: %s", message);
}

// Everything a read owns, on the heap so that nothing in the reader's frame changes between
// setjmp and a longjmp.
struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    std::unique_ptr<uint8_t[]> pixels;
    std::vector<png_bytep> rows;
    bool headerRead = false;
    // Runs on every way out of a reader, including the return after a longjmp. Testing png is
    // enough, because both info structs are created from it and go with it. The pixel buffer and
    // the row table that points into it are members, so they are freed after this body has run.
    ~PngRead() {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, endInfo ? &endInfo : nullptr);
    }
};

// Owns the libpng write structs, so each early return in WritePng releases whatever had been
// created by then.
struct PngWrite {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWrite() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

// The largest ancillary chunk libpng may allocate for, and how many it may keep.
constexpr png_alloc_size_t kMaxChunkBytes = 1 << 20;
constexpr png_uint_32 kMaxCachedChunks = 32;

// The chunks a picture needs are IHDR, PLTE, tRNS, IDAT and IEND. Every other chunk (text,
// colour profiles, gamma, ...) is skipped unread, so that a chunk claiming gigabytes costs
// nothing; the limits bound whatever libpng still buffers.
void LimitReading(png_structp png) {
    // Each entry takes five bytes, the four letters of the chunk name and a zero, which is the
    // layout png_set_keep_unknown_chunks expects. Hence the division by 5 below: 90 bytes make 18
    // names. An entry without its zero would shift all the names after it.
    static const png_byte kSkipped[] = {
        'b', 'K', 'G', 'D', '\0', 'c', 'H', 'R', 'M', '\0', 'e', 'X', 'I', 'f', '\0',
        'g', 'A', 'M', 'A', '\0', 'h', 'I', 'S', 'T', '\0', 'i', 'C', 'C', 'P', '\0',
        'i', 'T', 'X', 't', '\0', 'o', 'F', 'F', 's', '\0', 'p', 'C', 'A', 'L', '\0',
        'p', 'H', 'Y', 's', '\0', 's', 'B', 'I', 'T', '\0', 's', 'C', 'A', 'L', '\0',
        's', 'P', 'L', 'T', '\0', 's', 'R', 'G', 'B', '\0', 's', 'T', 'E', 'R', '\0',
        't', 'E', 'X', 't', '\0', 't', 'I', 'M', 'E', '\0', 'z', 'T', 'X', 't', '\0'};
    // With an empty list this sets the default for chunks libpng does not know. The second call
    // extends the same treatment to the listed chunks, which libpng would otherwise parse itself.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, int(sizeof kSkipped / 5));
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, kMaxCachedChunks);
    // A picture wider or higher than kMaxSide now fails inside png_read_info, by way of PngError.
    png_set_user_limits(png, kMaxSide, kMaxSide);
}

// Reads and checks the 8 signature bytes; logs with the caller's texts.
bool ReadSignature(FILE* fp, const char* name, const char* who) {
    // Leaves the stream 8 bytes in, which ReadPng must then report through png_set_sig_bytes. The
    // eight bytes are read as one item, so a 5-byte file yields 0 items and fails here.
    png_byte header[8];
    if (fread(header, 8, 1, fp) != 1) {
        return ORVI_FAIL(kFail, E_INVALID_ARG, "%s - Fail : fread(header, 8, 1, fp) != 1", who);
    }
    if (png_sig_cmp(header, 0, 8) != 0) {
        return ORVI_FAIL(kFail, E_INVALID_ARG, "%s - '%s' is not png format", who, name);
    }
    return true;
}

}  // namespace

// Decodes into tightly packed B, G, R, A rows. On success the caller owns the array; on failure
// the result is null and width, height and rowBytes are left untouched.
uint8_t* ReadPng(FILE* fp, const char* name, int* width, int* height, int* rowBytes) {
    if (!fp) {
        return ORVI_FAIL_AS(nullptr, kFail, E_UNKNOWN, "read_png_argb - Fail 4-1");
    }
    if (!ReadSignature(fp, name, "read_png_argb")) return nullptr;

    auto st = std::make_unique<PngRead>();
    st->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!st->png) {
        return ORVI_FAIL_AS(nullptr, kFail, E_UNKNOWN, "read_png_argb - Fail 1");
    }
    st->info = png_create_info_struct(st->png);
    if (!st->info) {
        return ORVI_FAIL_AS(nullptr, kFail, E_UNKNOWN, "read_png_argb - Fail 2");
    }
    st->endInfo = png_create_info_struct(st->png);
    if (!st->endInfo) {
        return ORVI_FAIL_AS(nullptr, kFail, E_UNKNOWN, "read_png_argb - Fail 3");
    }
    // The jump buffer lives inside the png struct, so this can only come after its creation, and
    // it must precede the reading calls below. A libpng error from here on lands in this branch,
    // where headerRead tells whether the header or the pixels were being read.
    if (setjmp(png_jmpbuf(st->png))) {
        return ORVI_FAIL_AS(nullptr, kFail, E_UNKNOWN, "%s",
                            st->headerRead ? "read_png_argb - Fail 5" : "read_png_argb - Fail 4");
    }
    png_init_io(st->png, fp);
    // ReadSignature has already consumed the signature. Without this call libpng would look for it
    // at byte 8 and reject the file.
    png_set_sig_bytes(st->png, 8);
    LimitReading(st->png);
    png_read_info(st->png, st->info);

    png_uint_32 w = 0, h = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(st->png, st->info, &w, &h, &depth, &colorType, nullptr, nullptr, nullptr);
    ORVI_LOG(1, kFail.prefix, "read_png_argb - width:%d height:%d depth:%d color_type:%d", int(w),
             int(h), depth, colorType);
    // Comes before AllocPixels and the row table, both of which are sized from the header's
    // numbers.
    if (!FitsLimits(w, h)) {
        return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY, "read_png_argb - image too large [%s]",
                            name);
    }

    // Everything becomes 8-bit B, G, R, A. Palette images take their transparency as alpha;
    // the colour key of an RGB or grey image is not applied (those read opaque).
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(st->png);
        if (png_get_valid(st->png, st->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(st->png);
    }
    // Scales the samples to the full range as well as unpacking them: a 2-bit grey of 2 becomes
    // 170, not 2.
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(st->png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(st->png);
    // For example, a 16-bit sample of 255 becomes 1, where dropping the low byte would give 0.
    if (depth == 16) png_set_scale_16(st->png);  // rounded, not cut
    png_set_bgr(st->png);
    png_set_filler(st->png, 0xFF, PNG_FILLER_AFTER);  // only acts on pictures without alpha
    // Lets libpng merge the passes of an interlaced file into full rows. Like the other
    // transformations, it has to be requested before png_read_update_info.
    png_set_interlace_handling(st->png);
    // Recomputes the info struct for the transformed output. A row of 10 RGB pixels counts 30
    // bytes before this call and 40 after it, so the size check below depends on it.
    png_read_update_info(st->png, st->info);
    st->headerRead = true;

    const size_t stride = size_t(w) * 4;
    // libpng writes this many bytes through each row pointer, while the pointers are set stride
    // bytes apart. A larger row would run into the next one and, at the last row, past the buffer.
    if (png_get_rowbytes(st->png, st->info) != stride) {
        return ORVI_FAIL_AS(nullptr, kFail, E_UNKNOWN, "read_png_argb - Fail 5");
    }
    st->pixels.reset(AllocPixels(int(w), int(h)));
    if (!st->pixels) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    st->rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) st->rows[y] = st->pixels.get() + y * stride;
    // Takes pointers to all rows at once because an interlaced picture visits the same rows in
    // several passes.
    png_read_image(st->png, st->rows.data());
    // Reads on to IEND, so a file cut off after its pixel data still fails, and the decoded pixels
    // are freed with st.
    png_read_end(st->png, st->endInfo);

    *width = int(w);
    *height = int(h);
    *rowBytes = int(stride);
    ORVI_LOG(1, kFail.prefix, "read_png_argb - read done [%s], width[%d], height[%d]", name, *width,
             *height);
    return st->pixels.release();
}

// Writes an 8-bit RGBA file from B, G, R, A rows that may be padded. The stream is flushed but
// stays open for the caller.
bool WritePng(FILE* fp, const char* name, const uint8_t* buffer, int width, int height,
              int rowBytes, bool premultiplied) {
    if (!fp) {
        return ORVI_FAIL(kFail, E_UNKNOWN, "write_png_argb - Fail 2-1");
    }
    if (!buffer || width <= 0 || height <= 0 || rowBytes < width * 4)
        return ORVI_FAIL(kFail, E_INVALID_ARG);
    auto st = std::make_unique<PngWrite>();
    // Built before setjmp, so a longjmp never skips its construction or destructor. Row() supplies
    // the pixels as straight colour, which is what PNG stores.
    StraightRows rows(buffer, width, rowBytes, premultiplied);
    if (!rows.ok()) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    st->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!st->png) {
        return ORVI_FAIL(kFail, E_UNKNOWN, "write_png_argb - Fail 1");
    }
    st->info = png_create_info_struct(st->png);
    if (!st->info) {
        return ORVI_FAIL(kFail, E_UNKNOWN, "write_png_argb - Fail 2");
    }
    if (setjmp(png_jmpbuf(st->png))) {
        return ORVI_FAIL(kFail, E_UNKNOWN, "write_png_argb - Fail 3");
    }
    png_init_io(st->png, fp);
    png_set_IHDR(st->png, st->info, png_uint_32(width), png_uint_32(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Suggests white to viewers that draw the picture on a background of their own; the pixels and
    // their alpha are unaffected. It has to be set before png_write_info, which writes the chunk.
    png_color_16 background{};
    background.red = background.green = background.blue = 255;
    png_set_bKGD(st->png, st->info, &background);
    png_set_bgr(st->png);
    png_write_info(st->png, st->info);
    for (int y = 0; y < height; ++y) png_write_row(st->png, rows.Row(y));
    png_write_end(st->png, nullptr);
    // Part of the output may still sit in the stdio buffer, so a full disk may show only here.
    if (fflush(fp) != 0) return ORVI_FAIL(kFail, E_UNKNOWN);
    ORVI_LOG(1, kFail.prefix, "write_png_argb - write done [%s], width[%d], height[%d]", name,
             width, height);
    return true;
}

// Reads just far enough to learn the size, with no pixels decoded or allocated. It does its own
// signature check, since ReadSignature reports through kFail and this function through kImageFail.
bool InfoPng(FILE* fp, const char* name, int* width, int* height) {
    if (!fp) return ORVI_FAIL(kImageFail, E_UNKNOWN);
    png_byte header[8];
    if (fread(header, 1, 8, fp) != 8) {
        return ORVI_FAIL(kImageFail, E_INVALID_ARG, "[__getInfoPNG] fread(header, 1, 8, fp) != 8");
    }
    if (png_sig_cmp(header, 0, 8) != 0) {
        return ORVI_FAIL(kImageFail, E_INVALID_ARG, "'%s' is not png format", name);
    }
    auto st = std::make_unique<PngRead>();
    st->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!st->png) {
        return ORVI_FAIL(kImageFail, E_UNKNOWN, "Failed to png_create_read_struct");
    }
    st->info = png_create_info_struct(st->png);
    if (!st->info) {
        return ORVI_FAIL(kImageFail, E_UNKNOWN, "Failed to png_create_info_struct - info_ptr");
    }
    st->endInfo = png_create_info_struct(st->png);
    if (!st->endInfo) {
        return ORVI_FAIL(kImageFail, E_UNKNOWN, "Failed to png_create_info_struct - end_info");
    }
    if (setjmp(png_jmpbuf(st->png))) {
        return ORVI_FAIL(kImageFail, E_UNKNOWN, "Failed to png setjmp");
    }
    png_init_io(st->png, fp);
    png_set_sig_bytes(st->png, 8);
    // The side limits apply here too, so an oversized header fails instead of reporting its size.
    LimitReading(st->png);
    png_read_info(st->png, st->info);
    *width = int(png_get_image_width(st->png, st->info));
    *height = int(png_get_image_height(st->png, st->info));
    return true;
}

}  // namespace Orvi::BitmapFactoryInternal
