// The SDK's raw pixel files: "raw", width, height and rowBytes (little-endian 32-bit), then
// height x rowBytes bytes of B, G, R, A rows.
#include <cstring>
#include <memory>
#include <vector>

#include "BitmapFactoryInternal/BitmapFactoryInternal.h"
#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"

namespace Orvi::BitmapFactoryInternal {

namespace {
// Three characters with no terminating zero, so sizeof gives 3 and the header comes to 3 + 12 = 15
// bytes.
constexpr char kRawMagic[3] = {'r', 'a', 'w'};
// The magic, then width, height and rowBytes.
constexpr size_t kRawHeaderSize = sizeof kRawMagic + 3 * 4;
}  // namespace

// Unlike ReadPng, keeps the file's own rowBytes, padding included, so callers must step by the
// returned value and not by width * 4. The caller owns the returned array.
uint8_t* ReadRaw(FILE* fp, const char* name, int* width, int* height, int* rowBytes) {
    if (!fp) return ORVI_FAIL_AS(nullptr, kFail, E_UNKNOWN);
    const long fileSize = StreamSize(fp);
    uint8_t header[kRawHeaderSize];
    // A short read is not an error yet: the reader is given only the bytes that arrived, and the
    // first field that does not fit reports it. A 9-byte file passes the magic and the width, then
    // fails at the height.
    const size_t got = fread(header, 1, sizeof header, fp);
    ByteReader in(header, got);
    uint8_t magic[sizeof kRawMagic];
    if (!in.bytes(magic, sizeof magic))
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA,
                            "read_raw_argb() - Failed to read the header");
    if (std::memcmp(magic, kRawMagic, sizeof kRawMagic) != 0)
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA,
                            "read_raw_argb() - This file is not raw file.");
    int32_t w = 0, h = 0, rb = 0;
    if (!in.i32(w))
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA,
                            "read_raw_argb() - Failed to read the width");
    if (!in.i32(h))
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA,
                            "read_raw_argb() - Failed to read the height");
    if (!in.i32(rb))
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA,
                            "read_raw_argb() - Failed to read the rowBytes");
    // Rows must hold their pixels, and the file must hold its rows, before anything is allocated.
    const int64_t length = int64_t(h) * int64_t(rb);
    // The signs are tested one by one because two negatives multiply to a plausible length: -2
    // rows of -400 bytes give 800.
    if (w <= 0 || h <= 0 || rb <= 0 || int64_t(rb) < int64_t(w) * 4 || length <= 0)
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA,
                            "read_raw_argb() - Failed to calculate the length");
    // The length needs its own limit, as padding is not counted in width and height: 1 x 1000
    // pixels with a rowBytes of 1000000 would ask for 1000000000 bytes.
    if (!FitsLimits(w, h) || length > kMaxPixels * 4)
        return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY, "read_raw_argb() - out of memory");
    // A negative fileSize skips this test, leaving a short file to the fread below. A 2 x 2
    // picture with a rowBytes of 8 needs 15 + 16 = 31 bytes; extra bytes at the end are accepted.
    if (fileSize >= 0 && length > int64_t(fileSize) - int64_t(kRawHeaderSize))
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA,
                            "read_raw_argb() - Failed to read the buffer");
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[size_t(length)]);
    if (!pixels)
        return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY, "read_raw_argb() - out of memory");
    if (fread(pixels.get(), 1, size_t(length), fp) != size_t(length))
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA,
                            "read_raw_argb() - Failed to read the buffer");
    (void)name;
    *width = w;
    *height = h;
    *rowBytes = rb;
    return pixels.release();
}

// Writes the layout ReadRaw expects, so the order of the header fields must match in both.
bool WriteRaw(FILE* fp, const uint8_t* buffer, int width, int height, int rowBytes,
              bool premultiplied) {
    if (!fp) return ORVI_FAIL(kFail, E_UNKNOWN);
    if (!buffer || width <= 0 || height <= 0 || rowBytes < width * 4)
        return ORVI_FAIL(kFail, E_INVALID_ARG);
    std::vector<uint8_t> header;
    ByteWriter out(header);
    out.bytes(kRawMagic, sizeof kRawMagic);
    out.i32(width);
    out.i32(height);
    out.i32(rowBytes);
    StraightRows rows(buffer, width, rowBytes, premultiplied);
    // Checked before the first fwrite, so running out of memory here writes nothing to the stream.
    if (!rows.ok()) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    if (fwrite(header.data(), 1, header.size(), fp) != header.size())
        return ORVI_FAIL(kFail, E_UNKNOWN);
    // Each row: its pixels (as straight colour), then whatever the row holds past them.
    const size_t pixelBytes = size_t(width) * 4, tail = size_t(rowBytes) - pixelBytes;
    // The tail is copied from the caller's buffer unconverted: a width of 3 with a rowBytes of 16
    // gives 12 pixel bytes and 4 tail bytes. This holds for the last row too, so the buffer must
    // span the full height * rowBytes bytes.
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = buffer + size_t(y) * size_t(rowBytes);
        if (fwrite(rows.Row(y), 1, pixelBytes, fp) != pixelBytes ||
            (tail && fwrite(source + pixelBytes, 1, tail, fp) != tail))
            return ORVI_FAIL(kFail, E_UNKNOWN);
    }
    if (fflush(fp) != 0) return ORVI_FAIL(kFail, E_UNKNOWN);
    return true;
}

}  // namespace Orvi::BitmapFactoryInternal
