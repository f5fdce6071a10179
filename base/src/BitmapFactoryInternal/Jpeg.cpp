// JPEG reading and writing through the IJG libjpeg API (libjpeg-turbo). The library's fatal
// errors come back through longjmp to the reader or writer, which then fails; its default
// handler would end the process.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <memory>

#include "BitmapFactoryInternal/BitmapFactoryInternal.h"
#include "orvi/Log.h"

namespace Orvi::BitmapFactoryInternal {

namespace {

constexpr long kMaxDecoderMemory = 1L << 30;
// A progressive file may repeat scans without end, each one a pass over every coefficient of
// the picture; real files have a dozen or so. libjpeg-turbo's own tools stop at the same count.
constexpr int kMaxScans = 500;

struct JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    ORVI_LOG(1, kFail.prefix, "libjpeg: %s", message);
    longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings are logged; data that ends before the picture is complete is an error, not a picture
// padded with grey.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) JpegErrorExit(cinfo);
    cinfo->err->num_warnings++;
    if (cinfo->err->num_warnings == 1) {
        char message[JMSG_LENGTH_MAX];
        (*cinfo->err->format_message)(cinfo, message);
        ORVI_LOG(1, kFail.prefix, "libjpeg warning: %s", message);
    }
}

// Ends the decoding of a file with more scans than any real picture has.
void JpegProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    const auto* decoder = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decoder->input_scan_number > kMaxScans) {
        ORVI_LOG(1, kFail.prefix, "libjpeg: more than %d scans", kMaxScans);
        longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
    }
}

void InstallErrors(JpegErrorManager& errors) {
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JpegErrorExit;
    errors.pub.emit_message = JpegEmitMessage;
}

// Everything a read owns, on the heap so that nothing in the reader's frame changes between
// setjmp and a longjmp.
struct JpegRead {
    jpeg_decompress_struct cinfo{};
    JpegErrorManager errors{};
    jpeg_progress_mgr progress{};
    bool created = false;
    std::unique_ptr<uint8_t[]> pixels;
    std::unique_ptr<uint8_t[]> scratch;
    ~JpegRead() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

struct JpegWrite {
    jpeg_compress_struct cinfo{};
    JpegErrorManager errors{};
    bool created = false;
    ~JpegWrite() {
        if (created) jpeg_destroy_compress(&cinfo);
    }
};

// CMYK (or YCCK, converted to CMYK by the library) to B, G, R, 255. Adobe files store the inks
// inverted.
void CmykToBgra(const uint8_t* in, uint8_t* out, int width, bool inverted) {
    for (int x = 0; x < width; ++x, in += 4, out += 4) {
        unsigned c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[0] = uint8_t((y * k + 127) / 255);
        out[1] = uint8_t((m * k + 127) / 255);
        out[2] = uint8_t((c * k + 127) / 255);
        out[3] = 255;
    }
}

}  // namespace

uint8_t* ReadJpeg(FILE* fp, const char* name, int* width, int* height, int* rowBytes) {
    if (!fp) return ORVI_FAIL_AS(nullptr, kFail, E_UNKNOWN);
    auto st = std::make_unique<JpegRead>();
    st->cinfo.err = &st->errors.pub;
    InstallErrors(st->errors);
    if (setjmp(st->errors.jump)) {
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA, "read_jpeg_argb - decoding failed [%s]",
                            name);
    }
    jpeg_create_decompress(&st->cinfo);
    st->created = true;
    // Progressive files keep every coefficient of the picture; a header must not make that
    // grow without bound (past the limit the library fails instead of allocating).
    st->cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    st->progress.progress_monitor = JpegProgress;
    st->cinfo.progress = &st->progress;
    jpeg_stdio_src(&st->cinfo, fp);
    jpeg_read_header(&st->cinfo, TRUE);
    if (!FitsLimits(st->cinfo.image_width, st->cinfo.image_height)) {
        return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY,
                            "read_jpeg_argb - image too large [%s]", name);
    }
    const bool cmyk =
        st->cinfo.jpeg_color_space == JCS_CMYK || st->cinfo.jpeg_color_space == JCS_YCCK;
    st->cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&st->cinfo);
    ORVI_LOG(1, kFail.prefix,
             "read_jpeg_argb - width:%d  height:%d  num_components:%d  out_height:%d",
             int(st->cinfo.image_width), int(st->cinfo.image_height), st->cinfo.num_components,
             int(st->cinfo.output_height));

    const int w = int(st->cinfo.output_width), h = int(st->cinfo.output_height);
    const size_t stride = size_t(w) * 4;
    st->pixels.reset(AllocPixels(w, h));
    if (cmyk) st->scratch.reset(new (std::nothrow) uint8_t[stride]);
    if (!st->pixels || (cmyk && !st->scratch)) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    while (st->cinfo.output_scanline < st->cinfo.output_height) {
        uint8_t* row = st->pixels.get() + size_t(st->cinfo.output_scanline) * stride;
        JSAMPROW target = cmyk ? st->scratch.get() : row;
        if (jpeg_read_scanlines(&st->cinfo, &target, 1) != 1) {
            return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA,
                                "read_jpeg_argb - decoding failed [%s]", name);
        }
        if (cmyk) CmykToBgra(st->scratch.get(), row, w, st->cinfo.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&st->cinfo);

    *width = w;
    *height = h;
    *rowBytes = int(stride);
    ORVI_LOG(1, kFail.prefix, "read_jpeg_argb - read done [%s], width[%d], height[%d]", name, w, h);
    return st->pixels.release();
}

bool WriteJpeg(FILE* fp, const char* name, const uint8_t* buffer, int width, int height,
               int rowBytes, int quality, bool premultiplied) {
    if (!fp) return ORVI_FAIL(kFail, E_UNKNOWN);
    if (!buffer || width <= 0 || height <= 0 || rowBytes < width * 4 ||
        width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        return ORVI_FAIL(kFail, E_INVALID_ARG);
    auto st = std::make_unique<JpegWrite>();
    auto rows = std::make_unique<StraightRows>(buffer, width, rowBytes, premultiplied);
    if (!rows->ok()) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    st->cinfo.err = &st->errors.pub;
    InstallErrors(st->errors);
    if (setjmp(st->errors.jump)) {
        return ORVI_FAIL(kFail, E_UNKNOWN, "write_jpeg_argb - encoding failed [%s]", name);
    }
    jpeg_create_compress(&st->cinfo);
    st->created = true;
    jpeg_stdio_dest(&st->cinfo, fp);
    st->cinfo.image_width = JDIMENSION(width);
    st->cinfo.image_height = JDIMENSION(height);
    // The pixels go in as B, G, R, x: the library drops the fourth byte, as an R, G, B copy would.
    st->cinfo.input_components = 4;
    st->cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&st->cinfo);
    jpeg_set_quality(&st->cinfo, quality, TRUE);
    jpeg_start_compress(&st->cinfo, TRUE);
    while (st->cinfo.next_scanline < st->cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rows->Row(int(st->cinfo.next_scanline)));
        jpeg_write_scanlines(&st->cinfo, &row, 1);
    }
    jpeg_finish_compress(&st->cinfo);
    if (fflush(fp) != 0) return ORVI_FAIL(kFail, E_UNKNOWN);
    ORVI_LOG(1, kFail.prefix, "write_jpeg_argb - write done [%s], width[%d], height[%d]", name,
             width, height);
    return true;
}

bool InfoJpeg(FILE* fp, int* width, int* height) {
    if (!fp) return ORVI_FAIL(kImageFail, E_UNKNOWN);
    auto st = std::make_unique<JpegRead>();
    st->cinfo.err = &st->errors.pub;
    InstallErrors(st->errors);
    if (setjmp(st->errors.jump)) return ORVI_FAIL(kImageFail, E_INVALID_DATA);
    jpeg_create_decompress(&st->cinfo);
    st->created = true;
    jpeg_stdio_src(&st->cinfo, fp);
    jpeg_read_header(&st->cinfo, TRUE);
    *width = int(st->cinfo.image_width);
    *height = int(st->cinfo.image_height);
    return true;
}

}  // namespace Orvi::BitmapFactoryInternal
