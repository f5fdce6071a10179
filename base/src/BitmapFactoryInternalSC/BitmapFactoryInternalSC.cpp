// Tovric image files (".kvi") for the bitmap factory and Image: a 4-byte little-endian length and
// the codec's stream-header chunk, then a 4-byte length and the picture chunk. Read and written
// with the screen codec, four worker threads a call.
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "BitmapFactoryInternal/BitmapFactoryInternal.h"
#include "String/StringLog.h"
#include "orvi/Error.h"
#include "orvi/File.h"
#include "orvi/String.h"
#include "tovric/Codec.h"
#include "tovric/Decoder.h"
#include "tovric/Encoder.h"
#include "tovric/TovricFile.h"

namespace Orvi::BitmapFactoryInternal {

namespace {

constexpr const char* kTagSC = "[OrviBase_BitmapFactoryInternalSC]:";
constexpr FailSite kFailSC{kTagSC, 0};
constexpr int kWorkers = 4;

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

// Reads the next chunk and decodes it. Returns the decoder's result, or 1 when the chunk could
// not be had (its failure already reported with the step's texts).
int DecodeChunk(FILE* fp, tovric::TovricDecoder* dec, const char* missingText,
                const char* memoryText, tovric::TovricDecodeStat* stat, int32_t* length,
                bool* failed) {
    *failed = false;
    std::unique_ptr<uint8_t[]> chunk;
    switch (tovric::ReadTovricChunk(fp, &chunk, length)) {
        case tovric::ChunkRead::kOk:
            break;
        case tovric::ChunkRead::kNoMemory:
            *failed = true;
            ORVI_FAIL(kFailSC, E_OUT_OF_MEMORY, "%s", memoryText);
            return 1;
        default:
            *failed = true;
            ORVI_FAIL(kFailSC, E_UNKNOWN, "%s", missingText);
            return 1;
    }
    tovric::TovricBufferDesc in{chunk.get(), *length};
    *stat = tovric::TovricDecodeStat{};
    return tovric::tovric_dec_decode(dec, &in, stat);
}

// The encoder's reconstruction of its last picture as the reader pulls it: straight B, G, R, A,
// width x 4 bytes a row. The encoder packs it in the stream's own order (the planes are the
// decoder's; only their order in a pixel differs).
bool CopyReconstruction(tovric::TovricEncoder* enc, int width, int height,
                        std::unique_ptr<uint8_t[]>* out) {
    tovric::TovricImageDesc* rec = nullptr;
    int size = 0;
    if (tovric::tovric_enc_config(enc, tovric::TOVRIC_ENC_PROP_RECON, &rec, &size) != 0 || !rec)
        return false;
    std::unique_ptr<uint8_t[]> pixels(FitsLimits(width, height) ? AllocPixels(width, height)
                                                                : nullptr);
    const bool swapped = rec->format == tovric::TOVRIC_CS_RGBA;
    const bool fits = pixels && (swapped || rec->format == tovric::TOVRIC_CS_BGRA) &&
                      rec->width == width && rec->height == height && rec->origin[0] &&
                      int64_t(rec->row_bytes[0]) >= int64_t(width) * 4;
    for (int y = 0; fits && y < height; ++y) {
        uint8_t* row = pixels.get() + size_t(y) * size_t(width) * 4;
        std::memcpy(row, rec->origin[0] + ptrdiff_t(y) * rec->row_bytes[0], size_t(width) * 4);
        if (swapped)
            for (int x = 0; x < width; ++x) std::swap(row[size_t(x) * 4], row[size_t(x) * 4 + 2]);
    }
    rec->release(rec);
    if (!fits) return false;
    *out = std::move(pixels);
    return true;
}

}  // namespace

uint8_t* ReadTovric(FILE* fp, const char* name, int* width, int* height, int* rowBytes) {
    ORVI_LOG(1, kTagSC, "read_tovric_argb start");
    if (!fp || !width || !height || !rowBytes) return ORVI_FAIL_AS(nullptr, kFailSC, E_INVALID_ARG);
    CodecUse codec;
    if (codec.started != 0) return ORVI_FAIL_AS(nullptr, kFailSC, E_UNKNOWN, "read_tovric_argb 2");
    tovric::TovricDecParams params{1, &codec.ops};
    int err = 0;
    codec.dec = tovric::tovric_dec_create(&params, &err);
    if (!codec.dec) return ORVI_FAIL_AS(nullptr, kFailSC, E_UNKNOWN, "read_tovric_argb 4");

    tovric::TovricDecodeStat stat{};
    int32_t headerLength = 0;
    bool failed = false;
    int r = DecodeChunk(fp, codec.dec, "read_tovric_argb 5", "read_tovric_argb 6", &stat,
                        &headerLength, &failed);
    if (failed) return nullptr;
    if (r < 0)
        return ORVI_FAIL_AS(nullptr, kFailSC, E_UNKNOWN,
                            "read_tovric_argb 7 -Decoding failed: error=%d\n", r);
    if (stat.consumed != headerLength) ORVI_FAIL(kFailSC, E_UNKNOWN, "read_tovric_argb 8");

    int w = 0, h = 0, cs = 0, size = 4;
    tovric::tovric_dec_config(codec.dec, tovric::TOVRIC_DEC_PROP_WIDTH, &w, &size);
    tovric::tovric_dec_config(codec.dec, tovric::TOVRIC_DEC_PROP_HEIGHT, &h, &size);
    tovric::tovric_dec_config(codec.dec, tovric::TOVRIC_DEC_PROP_COLOUR_SPACE, &cs, &size);
    if (cs != tovric::TOVRIC_CS_RGB && cs != tovric::TOVRIC_CS_RGBA && cs != tovric::TOVRIC_CS_BGRA)
        return ORVI_FAIL_AS(nullptr, kFailSC, E_UNKNOWN,
                            "read_tovric_argb 9 - Color space of bitstream is invalid [%d]", cs);
    ORVI_LOG(1, kTagSC, "read_tovric_argb - width:%d height:%d color_type:%d", w, h, cs);
    std::unique_ptr<uint8_t[]> pixels(FitsLimits(w, h) ? AllocPixels(w, h) : nullptr);
    if (!pixels)
        return ORVI_FAIL_AS(nullptr, kFailSC, E_OUT_OF_MEMORY,
                            "read_tovric_argb 10 - Cannot create image buffer\n");
    tovric::TovricImageDesc desc{};
    desc.width = w;
    desc.height = h;
    desc.format = tovric::TOVRIC_CS_BGRA;
    desc.row_bytes[0] = w * 4;
    desc.rows[0] = h;
    desc.origin[0] = pixels.get();

    int32_t pictureLength = 0;
    r = DecodeChunk(fp, codec.dec, "read_tovric_argb 11", "read_tovric_argb 12", &stat,
                    &pictureLength, &failed);
    if (failed) return nullptr;
    if (r < 0)
        return ORVI_FAIL_AS(nullptr, kFailSC, E_UNKNOWN,
                            "read_tovric_argb 13 - Decoding failed: error=%d\n", r);
    if (stat.consumed != pictureLength) ORVI_FAIL(kFailSC, E_UNKNOWN, "read_tovric_argb 14");
    // A picture chunk that finishes no picture leaves nothing to show: the read fails rather
    // than hand out a buffer of undefined pixels.
    if (stat.picture_number < 0 || tovric::tovric_dec_pull(codec.dec, &desc) != 0)
        return ORVI_FAIL_AS(nullptr, kFailSC, E_UNKNOWN, "read_tovric_argb 14");
    *width = w;
    *height = h;
    *rowBytes = w * 4;
    ORVI_LOG(1, kTagSC, "read_tovric_argb - end [%s], width[%d], height[%d]", name ? name : "", w,
             h);
    return pixels.release();
}

bool WriteTovric(FILE* fp, const char* name, const uint8_t* buffer, int width, int height,
                 int rowBytes, bool premultiplied, std::unique_ptr<uint8_t[]>* shown) {
    ORVI_LOG(1, kTagSC, "write_tovric_argb start");
    if (!fp || !buffer || width <= 0 || height <= 0 || int64_t(rowBytes) < int64_t(width) * 4)
        return ORVI_FAIL(kFailSC, E_INVALID_ARG);
    CodecUse codec;
    if (codec.started != 0)
        return ORVI_FAIL(kFailSC, CodecError(codec.started), "write_tovric_argb 2 - err[%d]",
                         codec.started);
    tovric::TovricEncParams params{1,         width, height, 1, 1, 0, 24, 0, tovric::TOVRIC_CS_RGBA,
                                   &codec.ops};
    int err = 0;
    codec.enc = tovric::tovric_enc_create(&params, &err);
    if (!codec.enc)
        return ORVI_FAIL(kFailSC, CodecError(err), "write_tovric_argb 3 - err[%d]", err);
    const int64_t capacity = tovric::tovric_enc_max_picture_bytes(width, height, kWorkers);
    std::unique_ptr<uint8_t[]> out(capacity > 0 && capacity <= INT32_MAX
                                       ? new (std::nothrow) uint8_t[size_t(capacity)]
                                       : nullptr);
    if (!out) return ORVI_FAIL(kFailSC, E_OUT_OF_MEMORY, "write_tovric_argb 3-1");
    int preset = 3, size = 4;
    tovric::tovric_enc_config(codec.enc, tovric::TOVRIC_ENC_SET_PRESET, &preset, &size);

    // The codec takes straight colour; premultiplied bitmaps are converted into a copy.
    std::unique_ptr<uint8_t[]> straight;
    const uint8_t* pixels = buffer;
    int stride = rowBytes;
    if (premultiplied) {
        straight.reset(AllocPixels(width, height));
        StraightRows rows(buffer, width, rowBytes, true);
        if (!straight || !rows.ok())
            return ORVI_FAIL(kFailSC, E_OUT_OF_MEMORY, "write_tovric_argb 3-1");
        for (int y = 0; y < height; ++y)
            std::memcpy(straight.get() + size_t(y) * width * 4, rows.Row(y), size_t(width) * 4);
        pixels = straight.get();
        stride = width * 4;
    }

    // The picture goes in before the header, so that the header's slicing fits it.
    tovric::TovricImageDesc desc{};
    desc.width = width;
    desc.height = height;
    desc.format = tovric::TOVRIC_CS_BGRA;
    desc.row_bytes[0] = stride;
    desc.origin[0] = const_cast<uint8_t*>(pixels);  // read only
    int r = tovric::tovric_enc_push(codec.enc, &desc);
    if (r < 0) return ORVI_FAIL(kFailSC, CodecError(r), "write_tovric_argb 4 - err[%d]", r);
    tovric::TovricBufferDesc ob{out.get(), int32_t(capacity)};
    tovric::TovricEncStat stat{};
    r = tovric::tovric_enc_encode_header(codec.enc, &ob, &stat);
    if (r < 0)
        return ORVI_FAIL(kFailSC, CodecError(r),
                         "write_tovric_argb 5 - cannot encode header - err[%d]", r);
    if (stat.bytes > 0 && !tovric::WriteTovricChunk(fp, out.get(), stat.bytes))
        return ORVI_FAIL(kFailSC, E_UNKNOWN, "write_tovric_argb 5 - cannot encode header - err[%d]",
                         0);
    r = tovric::tovric_enc_encode_picture(codec.enc, &ob, &stat);
    if (r < 0) return ORVI_FAIL(kFailSC, CodecError(r), "write_tovric_argb 6 - err[%d]", r);
    // A file the disk did not take in full is a failure, not a success.
    if ((stat.bytes > 0 && !tovric::WriteTovricChunk(fp, out.get(), stat.bytes)) || fflush(fp) != 0)
        return ORVI_FAIL(kFailSC, E_UNKNOWN, "write_tovric_argb 6 - err[%d]", 0);
    // Without the reconstruction (shown left empty) the caller reads the file back.
    if (shown) CopyReconstruction(codec.enc, width, height, shown);
    ORVI_LOG(1, kTagSC, "write_tovric_argb - end [%s], width[%d], height[%d]", name ? name : "",
             width, height);
    return true;
}

uint8_t* read_tovric_argb(const String* path, int* width, int* height, int* rowBytes) {
    File file;
    if (!path || !file.Construct(path, "rb", false))
        return ORVI_FAIL_AS(nullptr, kFailSC, E_FILE_CAN_NOT_OPEN, "read_tovric_argb 1");
    const std::string name = ToLogText(path);
    return ReadTovric(file.GetFilePointer(), name.c_str(), width, height, rowBytes);
}

bool write_tovric_argb(const String* path, const uint8_t* buffer, int width, int height,
                       int rowBytes, bool premultiplied, std::unique_ptr<uint8_t[]>* shown) {
    if (!path) return ORVI_FAIL(kFailSC, E_INVALID_ARG);
    File file;
    if (!file.Construct(path, "wb", false))
        return ORVI_FAIL(kFailSC, E_FILE_CAN_NOT_OPEN, "write_tovric_argb 1");
    const std::string name = ToLogText(path);
    return WriteTovric(file.GetFilePointer(), name.c_str(), buffer, width, height, rowBytes,
                       premultiplied, shown);
}

}  // namespace Orvi::BitmapFactoryInternal
