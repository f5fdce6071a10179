// Windows BMP files (read: 1 to 32 bits, uncompressed, RLE8, RLE4 and bit fields; written: 32
// bits) and WBMP files (type 0, read only).
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "BitmapFactoryInternal/BitmapFactoryInternal.h"
#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"

namespace Orvi::BitmapFactoryInternal {

namespace {

// The fixed parts of a BMP file: the file header ("BM", file size, reserved, pixel offset) and
// the BITMAPINFOHEADER that every later info header (V4, V5) starts with.
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;
// Where the info header keeps the width (the height follows it).
constexpr size_t kWidthOffset = kFileHeaderSize + 4;

// The compression field.
enum Compression : uint32_t {
    kCompressionRgb = 0,        // uncompressed
    kCompressionRle8 = 1,       // run-length encoded, 8 bits per pixel
    kCompressionRle4 = 2,       // run-length encoded, 4 bits per pixel
    kCompressionBitFields = 3,  // 16 or 32 bits with red, green and blue masks after the header
};

// RLE escape codes: a run of length 0 followed by one of these (larger values start a literal
// run of that many pixels).
enum RleEscape : uint8_t {
    kRleEndOfLine = 0,
    kRleEndOfBitmap = 1,
    kRleDelta = 2,
};

// The masks of 16-bit pixels without bit fields: 5 bits each of red, green and blue.
constexpr uint32_t kDefaultMasks[3] = {0x7C00, 0x03E0, 0x001F};

// Files larger than any picture the readers accept (plus room for headers) are refused.
constexpr long kMaxFileBytes = long(kMaxPixels * 4 + (1 << 20));

// Reads the whole stream (of the size measured before) into `out`.
bool ReadAll(FILE* fp, long size, std::vector<uint8_t>& out) {
    try {
        out.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return size == 0 || fread(out.data(), size_t(size), 1, fp) == 1;
}

struct Channel {
    uint32_t mask;
    int right, left;
};

Channel MakeChannel(uint32_t mask) {
    Channel c{mask & 0xFFFF, 0, 0};
    if (!c.mask) return c;
    c.right = std::countr_zero(c.mask);
    const int bits = std::bit_width(c.mask >> c.right);
    c.left = bits < 8 ? 8 - bits : 0;
    return c;
}

inline uint8_t Apply(const Channel& c, uint32_t pixel) {
    return uint8_t(((pixel & c.mask) >> c.right) << c.left);
}

struct Palette {
    const uint8_t* entries = nullptr;  // B, G, R, reserved
    size_t count = 0;
    // Indices past the stored palette give opaque black.
    void Put(uint8_t* out, size_t index) const {
        if (index < count) {
            const uint8_t* e = entries + index * 4;
            out[0] = e[0];
            out[1] = e[1];
            out[2] = e[2];
        } else {
            out[0] = out[1] = out[2] = 0;
        }
        out[3] = 255;
    }
};

// Run-length data is read for pictures of up to kRleFreeArea pixels, and for larger ones when
// there is a byte of data for every kRlePixelsPerByte pixels: escapes skip whole rows in a few
// bytes, and a gigabyte cleared from a few bytes is no picture.
constexpr int64_t kRleFreeArea = int64_t(1) << 22;
constexpr int64_t kRlePixelsPerByte = 1024;

// Run-length data of 4 or 8 bits per pixel. Rows count down from the bottom of the picture;
// pixels the stream never paints stay transparent black.
void DecodeRle(const uint8_t* data, size_t size, bool four, const Palette& palette, int width,
               int height, bool topDown, uint8_t* out) {
    ByteReader in(data, size);
    int row = height - 1;
    int x = 0;
    auto put = [&](int px, int r, size_t index) {
        if (px < 0 || px >= width || r < 0 || r >= height) return;
        const int target = topDown ? height - 1 - r : r;
        palette.Put(out + (size_t(target) * size_t(width) + size_t(px)) * 4, index);
    };
    uint8_t first = 0, second = 0;
    while (in.u8(first) && in.u8(second)) {
        if (first > 0) {
            for (int i = 0; i < first && x < width; ++i, ++x)
                put(x, row, four ? ((i & 1) ? second & 0x0F : second >> 4) : second);
            continue;
        }
        if (second == kRleEndOfLine) {
            x = 0;
            if (--row < 0) return;
        } else if (second == kRleEndOfBitmap) {
            return;
        } else if (second == kRleDelta) {
            uint8_t dx = 0, dy = 0;
            if (!in.u8(dx) || !in.u8(dy)) return;
            x = std::min(x + dx, width);
            row -= dy;
            if (row < 0) return;
        } else {  // literal run of `second` pixels
            const int n = second;
            const int bytes = four ? (n + 1) / 2 : n;
            const uint8_t* literal = nullptr;
            const size_t have = std::min<size_t>(size_t(bytes), in.remaining());
            in.view(literal, have);
            for (int i = 0; i < n; ++i, ++x) {
                const size_t byteIndex = four ? size_t(i / 2) : size_t(i);
                if (byteIndex >= have) return;
                const uint8_t b = literal[byteIndex];
                put(x, row, four ? ((i & 1) ? b & 0x0F : b >> 4) : b);
            }
            // Pixels past the row's end are dropped; x stops there so that long streams of
            // literals cannot run it past the int range.
            x = std::min(x, width);
            if (bytes & 1) in.skip(1);
            if (!in.ok()) return;
        }
    }
}

}  // namespace

uint8_t* ReadBmp(FILE* fp, const char* name, int* width, int* height, int* rowBytes) {
    if (!fp) return ORVI_FAIL_AS(nullptr, kFail, E_UNKNOWN);
    if (fseek(fp, 0, SEEK_END) != 0)
        return ORVI_FAIL_AS(nullptr, kFail, E_FILE_CAN_NOT_OPEN,
                            "read_bmp_argb - Failed to fseek(fp, 0, SEEK_END) != 0");
    const long fileSize = ftell(fp);
    if (fileSize < 0 || fseek(fp, 0, SEEK_SET) != 0)
        return ORVI_FAIL_AS(nullptr, kFail, E_FILE_CAN_NOT_OPEN,
                            "read_bmp_argb - Failed to fseek(fp, 0, SEEK_SET) != 0");
    if (fileSize > kMaxFileBytes)
        return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY, "read_bmp_argb - file too large [%s]",
                            name);
    std::vector<uint8_t> file;
    if (!ReadAll(fp, fileSize, file))
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG, "read_bmp_argb - Fail 6");
    const size_t size = file.size();

    // The file header and the info header; bytes past a short file read as 0.
    uint8_t raw[kHeadersSize] = {};
    std::memcpy(raw, file.data(), std::min(size, kHeadersSize));
    ByteReader hdr(raw, sizeof raw);
    uint16_t type = 0, planes = 0, bpp = 0;
    uint32_t declaredSize = 0, reserved = 0, offset = 0, infoSize = 0, compression = 0;
    int32_t w = 0, h = 0;
    hdr.u16(type);
    hdr.u32(declaredSize);
    hdr.u32(reserved);
    hdr.u32(offset);
    hdr.u32(infoSize);
    hdr.i32(w);
    hdr.i32(h);
    hdr.u16(planes);
    hdr.u16(bpp);
    hdr.u32(compression);

    if (offset < kHeadersSize || offset > declaredSize)
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG,
                            "read_bmp_argb - Fail 1 Invalid file. offset is wrong");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG, "read_bmp_argb - Fail 2");
    const bool topDown = h < 0;
    const int64_t absHeight = h < 0 ? -int64_t(h) : int64_t(h);
    if (w <= 0 || absHeight == 0)
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA,
                            "read_bmp_argb - invalid size [%d x %d]", w, h);
    if (!FitsLimits(w, absHeight))
        return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY,
                            "read_bmp_argb - image too large [%d x %d]", w, h);
    const int imageHeight = int(absHeight);

    // The palette follows the info header, or a longer (V4, V5) header.
    size_t pos = kHeadersSize;
    Palette palette;
    size_t paletteOffset = 0;
    if (bpp <= 8) {
        size_t paletteStart = kHeadersSize;
        if (infoSize > kInfoHeaderSize && uint64_t(infoSize) + kFileHeaderSize <= offset)
            paletteStart = kFileHeaderSize + infoSize;
        const size_t paletteBytes = (offset - paletteStart) & ~size_t(3);
        if (offset < paletteStart || paletteBytes < 4)
            return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG, "read_bmp_argb - Fail 3");
        if (paletteStart + paletteBytes > size)
            return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG, "read_bmp_argb - Fail 3-1");
        paletteOffset = paletteStart;
        palette.count = paletteBytes / 4;
        pos = paletteStart + paletteBytes;
    }

    const bool rle = (compression == kCompressionRle8 || compression == kCompressionRle4) &&
                     (bpp == 4 || bpp == 8);
    uint32_t masks[3] = {kDefaultMasks[0], kDefaultMasks[1], kDefaultMasks[2]};
    if (compression == kCompressionBitFields) {
        static constexpr const char* kMaskFail[3] = {
            "read_bmp_argb - Fail 3-2", "read_bmp_argb - Fail 3-3", "read_bmp_argb - Fail 3-4"};
        ByteReader in(file.data(), size);
        in.seek(pos);
        for (int i = 0; i < 3; ++i) {
            if (!in.u32(masks[i]))
                return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG, "%s", kMaskFail[i]);
        }
        pos += 12;
    }
    const Channel red = MakeChannel(masks[0]), green = MakeChannel(masks[1]),
                  blue = MakeChannel(masks[2]);

    const int64_t stride = ((int64_t(w) * bpp + 31) / 32) * 4;
    size_t start = pos;
    if (offset != 0 && offset > pos && offset < size) start = offset;
    if (!rle && int64_t(start) + stride * imageHeight > int64_t(size) + 1)
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA,
                            "read_bmp_argb - Fail 5 bmp data is corrupt");
    if (start >= size) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG, "read_bmp_argb - Fail 6");
    const size_t dataSize = size - start;
    file.resize(size + 4, 0);  // the last row may lack its final byte: it reads as 0
    const uint8_t* data = file.data() + start;
    if (palette.count) palette.entries = file.data() + paletteOffset;

    // Run-length data too short for its picture is refused before the picture is allocated, so a
    // few hostile bytes never cost a gigabyte.
    if (rle) {
        const int64_t area = int64_t(w) * imageHeight;
        if (area > kRleFreeArea && area / kRlePixelsPerByte > int64_t(dataSize))
            return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA,
                                "read_bmp_argb - run-length data too short for the picture");
    }
    std::unique_ptr<uint8_t[]> pixels(AllocPixels(w, imageHeight));
    if (!pixels) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    uint8_t* out = pixels.get();

    if (rle) {
        std::memset(out, 0, size_t(w) * size_t(imageHeight) * 4);
        DecodeRle(data, dataSize, bpp == 4, palette, w, imageHeight, topDown, out);
    } else {
        for (int k = 0; k < imageHeight; ++k) {
            const uint8_t* src = data + size_t(k) * size_t(stride);
            const int target = topDown ? k : imageHeight - 1 - k;
            uint8_t* dst = out + size_t(target) * size_t(w) * 4;
            switch (bpp) {
                case 1:
                    for (int x = 0; x < w; ++x)
                        palette.Put(dst + x * 4, (src[x >> 3] >> (7 - (x & 7))) & 1);
                    break;
                case 4:
                    for (int x = 0; x < w; ++x)
                        palette.Put(dst + x * 4, (x & 1) ? src[x >> 1] & 0x0F : src[x >> 1] >> 4);
                    break;
                case 8:
                    for (int x = 0; x < w; ++x) palette.Put(dst + x * 4, src[x]);
                    break;
                case 16: {
                    ByteReader pixelsIn(src, size_t(w) * 2);
                    for (int x = 0; x < w; ++x) {
                        uint16_t p = 0;
                        pixelsIn.u16(p);
                        uint8_t* o = dst + x * 4;
                        o[0] = Apply(blue, p);
                        o[1] = Apply(green, p);
                        o[2] = Apply(red, p);
                        o[3] = 255;
                    }
                    break;
                }
                case 24:
                    for (int x = 0; x < w; ++x) {
                        uint8_t* o = dst + x * 4;
                        o[0] = src[x * 3];
                        o[1] = src[x * 3 + 1];
                        o[2] = src[x * 3 + 2];
                        o[3] = 255;
                    }
                    break;
                default:  // 32: B, G, R, A as stored
                    std::memcpy(dst, src, size_t(w) * 4);
                    break;
            }
        }
    }
    *width = w;
    *height = imageHeight;
    *rowBytes = w * 4;
    ORVI_LOG(1, kFail.prefix, "read_bmp_argb - read done [%s], width[%d], height[%d]", name, w,
             imageHeight);
    return pixels.release();
}

bool WriteBmp(FILE* fp, const char* name, const uint8_t* buffer, int width, int height,
              int rowBytes, int bitsPerPixel, bool premultiplied) {
    if (!fp) return ORVI_FAIL(kFail, E_UNKNOWN);
    if (bitsPerPixel != 32)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "write_bmp_argb - Fail Not supported format !!");
    if (!buffer || width <= 0 || height <= 0 || rowBytes < width * 4 || !FitsLimits(width, height))
        return ORVI_FAIL(kFail, E_INVALID_ARG);
    const size_t pixelBytes = size_t(width) * size_t(height) * 4;
    StraightRows rows(buffer, width, rowBytes, premultiplied);
    if (!rows.ok()) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    std::vector<uint8_t> block;
    try {
        block.reserve(pixelBytes + kHeadersSize);
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    ByteWriter outHeader(block);
    outHeader.bytes("BM", 2);
    outHeader.u32(uint32_t(pixelBytes + kHeadersSize));
    outHeader.u32(0);                       // reserved
    outHeader.u32(uint32_t(kHeadersSize));  // pixel offset
    outHeader.u32(kInfoHeaderSize);
    outHeader.i32(width);
    outHeader.i32(height);  // positive: rows bottom up
    outHeader.u16(1);       // planes
    outHeader.u16(32);      // bits per pixel
    outHeader.u32(kCompressionRgb);
    outHeader.u32(uint32_t(pixelBytes));
    for (int i = 0; i < 4; ++i) outHeader.u32(0);  // resolution and palette counts
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* row = rows.Row(y);
        block.insert(block.end(), row, row + size_t(width) * 4);
    }
    if (fwrite(block.data(), block.size(), 1, fp) != 1 || fflush(fp) != 0)
        return ORVI_FAIL(kFail, E_UNKNOWN);
    ORVI_LOG(1, kFail.prefix, "write_bmp_argb - write done [%s], width[%d], height[%d]", name,
             width, height);
    return true;
}

bool InfoBmp(FILE* fp, int* width, int* height) {
    if (!fp) return ORVI_FAIL(kImageFail, E_UNKNOWN);
    uint8_t raw[kHeadersSize] = {};
    (void)fread(raw, 1, sizeof raw, fp);
    ByteReader in(raw, sizeof raw);
    int32_t w = 0, h = 0;
    in.skip(kWidthOffset);
    in.i32(w);
    in.i32(h);
    *width = w;
    *height = h;
    return true;
}

namespace {

// A WBMP file starts with its type (0) and a fixed header byte, then width and height.
constexpr size_t kWbmpTypeAndFixedHeader = 2;
// Enough bytes for the start of any WBMP header the info reader accepts.
constexpr size_t kWbmpInfoBytes = 8;

// A WBMP multi-byte integer: 7 bits per byte, the top bit set while more bytes follow.
bool MultiByte(ByteReader& in, int64_t& value) {
    value = 0;
    uint8_t b = 0;
    do {
        if (!in.u8(b)) return false;
        value = (value << 7) | (b & 0x7F);
        if (value > kMaxSide * int64_t(1024)) return false;
    } while (b & 0x80);
    return true;
}

}  // namespace

uint8_t* ReadWbmp(FILE* fp, const char* name, int* width, int* height, int* rowBytes) {
    if (!fp) return ORVI_FAIL_AS(nullptr, kFail, E_UNKNOWN);
    if (fseek(fp, 0, SEEK_END) != 0)
        return ORVI_FAIL_AS(nullptr, kFail, E_FILE_CAN_NOT_OPEN,
                            "read_wbmp_argb - Failed to fseek(fp, 0, SEEK_END) != 0");
    const long fileSize = ftell(fp);
    if (fileSize < 0 || fseek(fp, 0, SEEK_SET) != 0)
        return ORVI_FAIL_AS(nullptr, kFail, E_FILE_CAN_NOT_OPEN,
                            "read_wbmp_argb - Failed to fseek(fp, 0, SEEK_SET) != 0");
    if (fileSize == 0)
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG, "read_wbmp_argb - file length is 0");
    if (fileSize > kMaxFileBytes)
        return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY, "read_wbmp_argb - file too large [%s]",
                            name);
    std::vector<uint8_t> file;
    if (!ReadAll(fp, fileSize, file))
        return ORVI_FAIL_AS(nullptr, kFail, E_FILE_CAN_NOT_OPEN,
                            "read_wbmp_argb - Failed to fread(buf, len, 1, fp) != 1");
    ByteReader in(file.data(), file.size());
    int64_t w = 0, h = 0;
    if (!in.skip(kWbmpTypeAndFixedHeader) || !MultiByte(in, w) || !MultiByte(in, h))
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA, "read_wbmp_argb - bad header [%s]",
                            name);
    if (w <= 0 || h <= 0)
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA, "read_wbmp_argb - invalid size [%s]",
                            name);
    if (!FitsLimits(w, h))
        return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY,
                            "read_wbmp_argb - image too large [%s]", name);
    const size_t stride = size_t(w + 7) / 8;
    const uint8_t* bits = nullptr;
    if (!in.view(bits, stride * size_t(h)))
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA,
                            "read_wbmp_argb - pixel data is short [%s]", name);
    std::unique_ptr<uint8_t[]> pixels(AllocPixels(int(w), int(h)));
    if (!pixels) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    uint8_t* out = pixels.get();
    for (int64_t y = 0; y < h; ++y) {
        const uint8_t* row = bits + size_t(y) * stride;
        for (int64_t x = 0; x < w; ++x, out += 4) {
            const uint8_t v = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
            out[0] = out[1] = out[2] = v;
            out[3] = 255;
        }
    }
    *width = int(w);
    *height = int(h);
    *rowBytes = int(w) * 4;
    ORVI_LOG(1, kFail.prefix, "read_wbmp_argb - read done [%s], width[%d], height[%d]", name,
             *width, *height);
    return pixels.release();
}

bool InfoWbmp(FILE* fp, int* width, int* height) {
    if (!fp) return ORVI_FAIL(kImageFail, E_UNKNOWN);
    uint8_t raw[kWbmpInfoBytes];
    if (fread(raw, sizeof raw, 1, fp) != 1) {
        return ORVI_FAIL(kImageFail, E_FILE_CAN_NOT_OPEN,
                         "[__getInfoWBMP] Failed to fread(buf, 8, 1, fp) != 1");
    }
    ByteReader in(raw, sizeof raw);
    int64_t w = 0, h = 0;
    in.skip(kWbmpTypeAndFixedHeader);
    if (!MultiByte(in, w) || !MultiByte(in, h)) return ORVI_FAIL(kImageFail, E_INVALID_DATA);
    *width = int(w);
    *height = int(h);
    return true;
}

}  // namespace Orvi::BitmapFactoryInternal
