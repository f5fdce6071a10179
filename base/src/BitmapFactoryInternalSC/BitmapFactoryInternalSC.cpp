// Tovric image files (".kvi") for the bitmap factory and Image: a 4-byte little-endian length and
// the codec's stream-header chunk, then a 4-byte length and the picture chunk. Read and written
// with the screen codec, four worker threads a call.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "BitmapFactoryInternal/BitmapFactoryInternal.h"
#include "String/StringLog.h"
#include "orvi/Error.h"
#include "orvi/File.h"
#include "orvi/String.h"
#include "tovric/Decoder.h"
#include "tovric/Encoder.h"
#include "tovric/Recon.h"

namespace Orvi::BitmapFactoryInternal {

namespace {

constexpr FailSite kFailSC{"[OrviBase_BitmapFactoryInternalSC]:", 0};
constexpr const char* kTagSC = "[OrviBase_BitmapFactoryInternalSC]:";
constexpr int kWorkers = 4;

#define SC_FAIL(code, ...) (ORVI_LOG(0, kTagSC, __VA_ARGS__), ORVI_FAIL(kFailSC, code))

uint32_t CodecError(int result) {
    return result == tovric::TOVRIC_E_NO_MEMORY || result == tovric::TOVRIC_E_NO_PICTURE
               ? Error::E_OUT_OF_MEMORY
               : Error::E_UNKNOWN;
}

// The codec's start and end around one read or write; the decoder or encoder and the thread
// table are released before the codec ends.
struct CodecUse {
    int started = -1;
    tovric::TovricThreadOps ops{};
    tovric::TovricDecoder* dec = nullptr;
    tovric::TovricEncoder* enc = nullptr;
    CodecUse() {
        started = tovric::tovric_init();
        tovric::tovric_thread_ops_init(&ops, kWorkers);
    }
    ~CodecUse() {
        tovric::tovric_dec_delete(dec);
        tovric::tovric_enc_delete(enc);
        tovric::tovric_thread_ops_clear(&ops);
        if (started == 0) tovric::tovric_deinit();
    }
};

// A chunk length: 4 one-byte items, little-endian, signed; 0 when nothing was read or the value
// is not above 0.
int32_t ReadLength(FILE* fp) {
    uint8_t b[4] = {};
    if (fread(b, 1, 4, fp) < 1) return 0;
    const int32_t v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                              uint32_t(b[3]) << 24);
    return v > 0 ? v : 0;
}

// Bytes between the position and the end of a seekable stream, or -1.
int64_t BytesLeft(FILE* fp) {
    const long pos = ftell(fp);
    if (pos < 0 || fseek(fp, 0, SEEK_END) != 0) return -1;
    const long end = ftell(fp);
    if (fseek(fp, pos, SEEK_SET) != 0 || end < pos) return -1;
    return int64_t(end) - pos;
}

// Reads a chunk of `length` bytes (never more than the stream holds) and decodes it. Returns
// the decoder's result, or 1 when the chunk could not be had (its failure already reported).
int DecodeChunk(FILE* fp, tovric::TovricDecoder* dec, int32_t length, const char* memoryText,
                const char* shortText, tovric::TovricDecodeStat* stat, bool* failed) {
    *failed = false;
    const int64_t left = BytesLeft(fp);
    if (left >= 0 && length > left) {
        *failed = true;
        SC_FAIL(Error::E_UNKNOWN, "%s", shortText);
        return 1;
    }
    std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[size_t(length)]);
    if (!chunk) {
        *failed = true;
        SC_FAIL(Error::E_OUT_OF_MEMORY, "%s", memoryText);
        return 1;
    }
    if (fread(chunk.get(), 1, size_t(length), fp) != size_t(length)) {
        *failed = true;
        SC_FAIL(Error::E_UNKNOWN, "%s", shortText);
        return 1;
    }
    tovric::TovricBufferDesc in{chunk.get(), length};
    *stat = tovric::TovricDecodeStat{};
    return tovric::tovric_dec_decode(dec, &in, stat);
}

bool WriteChunk(FILE* fp, const uint8_t* data, int32_t n) {
    const uint8_t b[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    return fwrite(b, 1, 4, fp) == 4 && fwrite(data, 1, size_t(n), fp) == size_t(n);
}

}  // namespace

uint8_t* ReadTovric(FILE* fp, const char* name, int* width, int* height, int* rowBytes) {
    ORVI_LOG(1, kTagSC, "read_tovric_argb start");
    if (!fp || !width || !height || !rowBytes)
        return ORVI_FAIL_AS(nullptr, kFailSC, E_INVALID_ARG);
    CodecUse codec;
    if (codec.started != 0)
        return SC_FAIL(E_UNKNOWN, "read_tovric_argb 2"), nullptr;
    tovric::TovricDecParams params{1, &codec.ops};
    int err = 0;
    codec.dec = tovric::tovric_dec_create(&params, &err);
    if (!codec.dec) return SC_FAIL(E_UNKNOWN, "read_tovric_argb 4"), nullptr;

    const int32_t headerLength = ReadLength(fp);
    if (headerLength <= 0) return SC_FAIL(E_UNKNOWN, "read_tovric_argb 5"), nullptr;
    tovric::TovricDecodeStat stat{};
    bool failed = false;
    int r = DecodeChunk(fp, codec.dec, headerLength, "read_tovric_argb 6", "read_tovric_argb 5",
                        &stat, &failed);
    if (failed) return nullptr;
    if (r < 0) {
        ORVI_LOG(0, kTagSC, "read_tovric_argb 7 -Decoding failed: error=%d\n", r);
        return ORVI_FAIL_AS(nullptr, kFailSC, E_UNKNOWN);
    }
    if (stat.consumed != headerLength) SC_FAIL(E_UNKNOWN, "read_tovric_argb 8");

    int w = 0, h = 0, cs = 0, size = 4;
    tovric::tovric_dec_config(codec.dec, tovric::TOVRIC_DEC_PROP_WIDTH, &w, &size);
    tovric::tovric_dec_config(codec.dec, tovric::TOVRIC_DEC_PROP_HEIGHT, &h, &size);
    tovric::tovric_dec_config(codec.dec, tovric::TOVRIC_DEC_PROP_COLOUR_SPACE, &cs, &size);
    if (cs != tovric::TOVRIC_CS_RGB && cs != tovric::TOVRIC_CS_RGBA && cs != tovric::TOVRIC_CS_BGRA) {
        ORVI_LOG(0, kTagSC, "read_tovric_argb 9 - Color space of bitstream is invalid [%d]", cs);
        return ORVI_FAIL_AS(nullptr, kFailSC, E_UNKNOWN);
    }
    ORVI_LOG(1, kTagSC, "read_tovric_argb - width:%d height:%d color_type:%d", w, h, cs);
    if (!FitsLimits(w, h))
        return SC_FAIL(E_OUT_OF_MEMORY, "read_tovric_argb 10 - Cannot create image buffer\n"),
               nullptr;
    std::unique_ptr<uint8_t[]> pixels(AllocPixels(w, h));
    if (!pixels)
        return SC_FAIL(E_OUT_OF_MEMORY, "read_tovric_argb 10 - Cannot create image buffer\n"),
               nullptr;
    tovric::TovricImageDesc desc{};
    desc.width = w;
    desc.height = h;
    desc.format = tovric::TOVRIC_CS_BGRA;
    desc.row_bytes[0] = w * 4;
    desc.rows[0] = h;
    desc.origin[0] = pixels.get();

    const int32_t pictureLength = ReadLength(fp);
    if (pictureLength <= 0) return SC_FAIL(E_UNKNOWN, "read_tovric_argb 11"), nullptr;
    r = DecodeChunk(fp, codec.dec, pictureLength, "read_tovric_argb 12", "read_tovric_argb 11",
                    &stat, &failed);
    if (failed) return nullptr;
    if (r < 0) {
        ORVI_LOG(0, kTagSC, "read_tovric_argb 13 - Decoding failed: error=%d\n", r);
        return ORVI_FAIL_AS(nullptr, kFailSC, E_UNKNOWN);
    }
    if (stat.consumed != pictureLength) SC_FAIL(E_UNKNOWN, "read_tovric_argb 14");
    // A picture chunk that finishes no picture leaves nothing to show: the read fails rather
    // than hand out a buffer of undefined pixels.
    if (stat.picture_number < 0 || tovric::tovric_dec_pull(codec.dec, &desc) != 0)
        return SC_FAIL(E_UNKNOWN, "read_tovric_argb 14"), nullptr;
    *width = w;
    *height = h;
    *rowBytes = w * 4;
    ORVI_LOG(1, kTagSC, "read_tovric_argb - end [%s], width[%d], height[%d]", name ? name : "", w,
             h);
    return pixels.release();
}

bool WriteTovric(FILE* fp, const char* name, const uint8_t* buffer, int width, int height,
                 int rowBytes, bool premultiplied) {
    ORVI_LOG(1, kTagSC, "write_tovric_argb start");
    if (!fp || !buffer || width <= 0 || height <= 0 || int64_t(rowBytes) < int64_t(width) * 4)
        return ORVI_FAIL(kFailSC, E_INVALID_ARG);
    CodecUse codec;
    if (codec.started != 0) {
        ORVI_LOG(0, kTagSC, "write_tovric_argb 2 - err[%d]", codec.started);
        return ReportFailure(kFailSC, CodecError(codec.started), __FILE__, __LINE__);
    }
    tovric::TovricEncParams params{1, width, height, 1, 1, 0, 24, 0, tovric::TOVRIC_CS_RGBA,
                                   &codec.ops};
    int err = 0;
    codec.enc = tovric::tovric_enc_create(&params, &err);
    if (!codec.enc) {
        ORVI_LOG(0, kTagSC, "write_tovric_argb 3 - err[%d]", err);
        return ReportFailure(kFailSC, CodecError(err), __FILE__, __LINE__);
    }
    const int64_t capacity = int64_t((height + 15) / 16) * ((width + 15) / 16) * 1026 + 60;
    std::unique_ptr<uint8_t[]> out(
        capacity <= INT32_MAX ? new (std::nothrow) uint8_t[size_t(capacity)] : nullptr);
    if (!out) return SC_FAIL(E_OUT_OF_MEMORY, "write_tovric_argb 3-1");
    int preset = 3, size = 4;
    tovric::tovric_enc_config(codec.enc, tovric::TOVRIC_ENC_SET_PRESET, &preset, &size);

    // The codec takes straight colour; premultiplied bitmaps are converted into a copy.
    std::unique_ptr<uint8_t[]> straight;
    const uint8_t* pixels = buffer;
    int stride = rowBytes;
    if (premultiplied) {
        straight.reset(AllocPixels(width, height));
        StraightRows rows(buffer, width, rowBytes, true);
        if (!straight || !rows.ok()) return SC_FAIL(E_OUT_OF_MEMORY, "write_tovric_argb 3-1");
        for (int y = 0; y < height; ++y)
            std::memcpy(straight.get() + size_t(y) * width * 4, rows.Row(y), size_t(width) * 4);
        pixels = straight.get();
        stride = width * 4;
    }

    tovric::TovricBufferDesc ob{out.get(), int32_t(capacity)};
    tovric::TovricEncStat stat{};
    int r = tovric::tovric_enc_encode_header(codec.enc, &ob, &stat);
    if (r < 0) {
        ORVI_LOG(0, kTagSC, "write_tovric_argb 5 - cannot encode header - err[%d]", r);
        return ReportFailure(kFailSC, CodecError(r), __FILE__, __LINE__);
    }
    if (stat.bytes > 0 && !WriteChunk(fp, out.get(), stat.bytes))
        return SC_FAIL(E_UNKNOWN, "write_tovric_argb 5 - cannot encode header - err[%d]", 0);
    tovric::TovricImageDesc desc{};
    desc.width = width;
    desc.height = height;
    desc.format = tovric::TOVRIC_CS_BGRA;
    desc.row_bytes[0] = stride;
    desc.origin[0] = const_cast<uint8_t*>(pixels);  // read only
    r = tovric::tovric_enc_push(codec.enc, &desc);
    if (r < 0) {
        ORVI_LOG(0, kTagSC, "write_tovric_argb 4 - err[%d]", r);
        return ReportFailure(kFailSC, CodecError(r), __FILE__, __LINE__);
    }
    r = tovric::tovric_enc_encode_picture(codec.enc, &ob, &stat);
    if (r < 0) {
        ORVI_LOG(0, kTagSC, "write_tovric_argb 6 - err[%d]", r);
        return ReportFailure(kFailSC, CodecError(r), __FILE__, __LINE__);
    }
    // A file the disk did not take in full is a failure, not a success.
    if ((stat.bytes > 0 && !WriteChunk(fp, out.get(), stat.bytes)) || fflush(fp) != 0)
        return SC_FAIL(E_UNKNOWN, "write_tovric_argb 6 - err[%d]", 0);
    ORVI_LOG(1, kTagSC, "write_tovric_argb - end [%s], width[%d], height[%d]", name ? name : "",
             width, height);
    return true;
}

uint8_t* read_tovric_argb(const String* path, int* width, int* height, int* rowBytes) {
    File file;
    if (!path || !file.Construct(path, "rb", false))
        return SC_FAIL(E_FILE_CAN_NOT_OPEN, "read_tovric_argb 1"), nullptr;
    const std::string name = ToLogText(path);
    return ReadTovric(file.GetFilePointer(), name.c_str(), width, height, rowBytes);
}

bool write_tovric_argb(const String* path, const uint8_t* buffer, int width, int height,
                       int rowBytes, bool premultiplied) {
    if (!path) return ORVI_FAIL(kFailSC, E_INVALID_ARG);
    File file;
    if (!file.Construct(path, "wb", false)) return SC_FAIL(E_FILE_CAN_NOT_OPEN, "write_tovric_argb 1");
    const std::string name = ToLogText(path);
    return WriteTovric(file.GetFilePointer(), name.c_str(), buffer, width, height, rowBytes,
                       premultiplied);
}

}  // namespace Orvi::BitmapFactoryInternal
