// What the readers and writers share: allocation, premultiplied alpha, and the path forms that
// open the file through Orvi::File and run a stream core on it.
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "BitmapFactoryInternal/BitmapFactoryInternal.h"
#include "String/StringLog.h"
#include "orvi/File.h"
#include "orvi/String.h"

namespace Orvi::BitmapFactoryInternal {

bool PathText(const String* path, std::string& out) {
    if (!path) return false;
    const int size = path->GetUTF8Size();
    if (size <= 0) return false;
    out.assign(size_t(size), '\0');
    if (!path->GetUTF8(out.data(), size)) return false;
    out.resize(out.find('\0'));
    return true;
}

long StreamSize(FILE* fp) {
    if (fseek(fp, 0, SEEK_END) != 0) return -1;
    const long size = ftell(fp);
    if (fseek(fp, 0, SEEK_SET) != 0) return -1;
    return size;
}

uint8_t* AllocPixels(int width, int height) {
    if (!FitsLimits(width, height)) return nullptr;
    return new (std::nothrow) uint8_t[size_t(width) * size_t(height) * 4];
}

int DetectCodec(const uint8_t h[8]) {
    static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::memcmp(h, "raw", 3) == 0) return 8;
    if (std::memcmp(h, kPng, 8) == 0) return 1;
    if (h[0] == 0xFF && h[1] == 0xD8) return 2;
    if (std::memcmp(h, "GIF", 3) == 0) return 5;
    if (std::memcmp(h, "II\x2A\x00", 4) == 0 || std::memcmp(h, "MM\x00\x2A", 4) == 0) return 6;
    if (h[0] == 'B' && h[1] == 'M') return 3;
    if (h[0] == 0 && h[1] == 0) return 4;
    if (h[4] == 0xAA && (h[5] == 0x00 || h[5] == 0x01)) return 7;
    return 0;
}

void SampleNearest(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int width,
                   int height) {
    const double sy = double(srcHeight) / double(height);
    const double sx = double(srcWidth) / double(width);
    std::memset(dst, 0, size_t(width) * size_t(height) * 4);
    for (int i = 0; i < height; ++i) {
        const double fy = sy * i;
        if (fy >= srcHeight) break;
        const uint8_t* row = src + size_t(fy) * size_t(srcWidth) * 4;
        uint32_t* out = reinterpret_cast<uint32_t*>(dst + size_t(i) * size_t(width) * 4);
        for (int j = 0; j < width; ++j) {
            const size_t x = size_t(sx * j);
            if (x >= size_t(srcWidth)) continue;
            std::memcpy(out + j, row + x * 4, 4);
        }
    }
}

// Whether 4 consecutive pixels are all opaque (one test for the common case).
inline bool FourOpaque(const uint8_t* p) {
    uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    constexpr uint64_t kAlpha = 0xFF000000FF000000ull;
    return (a & b & kAlpha) == kAlpha;
}

// Whether 4 consecutive pixels are all 0 (transparent black, the same premultiplied or not).
inline bool FourClear(const uint8_t* p) {
    uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    return (a | b) == 0;
}

// Whether every pixel of a row is opaque: the alpha bytes ANDed 8 pixels at a time, without an
// early exit, so the loop stays a straight run of loads.
inline bool RowOpaque(const uint8_t* row, int width) {
    constexpr uint64_t kAlpha = 0xFF000000FF000000ull;
    uint64_t acc = kAlpha;
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        uint64_t w[4];
        std::memcpy(w, row + size_t(x) * 4, 32);
        acc &= w[0] & w[1] & w[2] & w[3];
    }
    bool opaque = (acc & kAlpha) == kAlpha;
    for (; x < width; ++x) opaque &= row[size_t(x) * 4 + 3] == 255;
    return opaque;
}

bool Premultiply(uint8_t* p, size_t bytes) {
    bool opaque = true;
    for (size_t n = bytes / 4; n;) {
        if (n >= 4 && (FourOpaque(p) || FourClear(p))) {
            opaque = opaque && p[3] == 255;
            p += 16;
            n -= 4;
            continue;
        }
        const unsigned a = p[3];
        if (a != 255) {
            opaque = false;
            for (int i = 0; i < 3; ++i) {
                const unsigned t = p[i] * a + 128;
                p[i] = uint8_t((t + t / 256) / 256);
            }
        }
        p += 4;
        --n;
    }
    return opaque;
}

namespace {

struct UnpremultiplyTable {
    uint32_t scale[256];
    UnpremultiplyTable() {
        scale[0] = 0;
        for (uint32_t a = 1; a < 256; ++a) scale[a] = (0xFF000000u + a / 2) / a;
    }
};

}  // namespace

void Unpremultiply(uint8_t* p, size_t bytes) {
    static const UnpremultiplyTable table;
    for (size_t n = bytes / 4; n; --n, p += 4) {
        const unsigned a = p[3];
        if (a == 255) continue;
        const uint32_t s = table.scale[a];
        for (int i = 0; i < 3; ++i) p[i] = uint8_t((uint32_t(p[i]) * s + 0x800000u) >> 24);
    }
}

StraightRows::StraightRows(const uint8_t* buffer, int width, int rowBytes, bool premultiplied)
    : buffer_(buffer), width_(width), rowBytes_(rowBytes), premultiplied_(premultiplied) {
    if (premultiplied_ && width_ > 0)
        scratch_.reset(new (std::nothrow) uint8_t[size_t(width_) * 4]);
}

const uint8_t* StraightRows::Row(int y) {
    const uint8_t* row = buffer_ + size_t(y) * size_t(rowBytes_);
    if (!premultiplied_) return row;
    if (RowOpaque(row, width_)) return row;
    std::memcpy(scratch_.get(), row, size_t(width_) * 4);
    Unpremultiply(scratch_.get(), size_t(width_) * 4);
    return scratch_.get();
}

namespace {

// How a reader or writer reports a file it cannot open.
struct OpenReport {
    const char* format;  // takes the path, or errno for the raw files
    bool withErrno;
    bool pathLast;  // raw files log errno, then the path on its own line
    uint32_t code;
};

// Opens `path` for a stream core; on failure logs the caller's text and sets its code.
bool OpenFile(File& file, const String* path, const char* mode, const OpenReport& report) {
    if (file.Construct(path, mode, false)) return true;
    const int err = errno;
    const char* text = ToLogText(path);
    if (report.pathLast) {
        ORVI_LOG(0, kTag, report.format, err);
        ORVI_LOG(0, kTag, "%s", text);
    } else if (report.withErrno) {
        ORVI_LOG(0, kTag, report.format, text, err);
    } else {
        ORVI_LOG(0, kTag, report.format, text);
    }
    return ReportFailure(kFail, report.code, __FILE__, __LINE__);
}

uint8_t* ReadPath(const String* path, const char* formatOnFail, bool withErrno, uint32_t code,
                  StreamReader reader, int* width, int* height, int* rowBytes) {
    File file;
    if (!OpenFile(file, path, "rb", {formatOnFail, withErrno, false, code})) return nullptr;
    const std::string name = ToLogText(path);
    return reader(file.GetFilePointer(), name.c_str(), width, height, rowBytes);
}

}  // namespace

uint8_t* read_png_argb(const String* path, int* width, int* height, int* rowBytes) {
    return ReadPath(path, "read_png_argb - File not opened!!! [%s], errno[%d]", true,
                    Error::E_FILE_CAN_NOT_OPEN, ReadPng, width, height, rowBytes);
}

uint8_t* read_jpeg_argb(const String* path, int* width, int* height, int* rowBytes) {
    return ReadPath(path, "read_jpeg_argb - Failed to open [%s]", false, Error::E_FILE_CAN_NOT_OPEN,
                    ReadJpeg, width, height, rowBytes);
}

uint8_t* read_gif_argb(const String* path, int* width, int* height, int* rowBytes) {
    return ReadPath(path, "read_gif_argb - Failed to open [%s]", false, Error::E_INVALID_ARG,
                    ReadGif, width, height, rowBytes);
}

uint8_t* read_bmp_argb(const String* path, int* width, int* height, int* rowBytes) {
    return ReadPath(path, "read_bmp_argb - Failed to open [%s]", false, Error::E_FILE_CAN_NOT_OPEN,
                    ReadBmp, width, height, rowBytes);
}

uint8_t* read_wbmp_argb(const String* path, int* width, int* height, int* rowBytes) {
    return ReadPath(path, "read_wbmp_argb - Failed to open [%s]", false, Error::E_FILE_CAN_NOT_OPEN,
                    ReadWbmp, width, height, rowBytes);
}

uint8_t* read_raw_argb(const String* path, int* width, int* height, int* rowBytes) {
    if (!path) return IMG_FAIL_AS(nullptr, E_INVALID_ARG, "read_raw_argb() - path is null.");
    File file;
    if (!OpenFile(file, path, "rb",
                  {"read_raw_argb() - Can't open file - errno[%d]", true, true,
                   Error::E_FILE_CAN_NOT_OPEN}))
        return nullptr;
    const std::string name = ToLogText(path);
    return ReadRaw(file.GetFilePointer(), name.c_str(), width, height, rowBytes);
}

bool write_png_argb(const String* path, const uint8_t* buffer, int width, int height, int rowBytes,
                    int, bool premultiplied) {
    File file;
    if (!OpenFile(
            file, path, "wb",
            {"write_png_argb - File not opened!!! [%s]", false, false, Error::E_FILE_CAN_NOT_OPEN}))
        return false;
    const std::string name = ToLogText(path);
    return WritePng(file.GetFilePointer(), name.c_str(), buffer, width, height, rowBytes,
                    premultiplied);
}

bool write_jpeg_argb(const String* path, const uint8_t* buffer, int width, int height, int quality,
                     int rowBytes, bool premultiplied) {
    File file;
    if (!OpenFile(
            file, path, "wb",
            {"write_jpeg_argb - Failed to open [%s]", false, false, Error::E_FILE_CAN_NOT_OPEN}))
        return false;
    const std::string name = ToLogText(path);
    return WriteJpeg(file.GetFilePointer(), name.c_str(), buffer, width, height,
                     rowBytes ? rowBytes : width * 4, quality, premultiplied);
}

bool write_gif_argb(const String* path, const uint8_t* buffer, int width, int height, int rowBytes,
                    bool premultiplied) {
    File file;
    if (!OpenFile(file, path, "wb",
                  {"write_gif_argb - Fail 3 [%s]", false, false, Error::E_FILE_CAN_NOT_OPEN}))
        return false;
    const std::string name = ToLogText(path);
    return WriteGif(file.GetFilePointer(), name.c_str(), buffer, width, height,
                    rowBytes ? rowBytes : width * 4, premultiplied);
}

bool write_raw_argb(const String* path, const uint8_t* buffer, int width, int height, int rowBytes,
                    int, bool premultiplied) {
    File file;
    if (!OpenFile(file, path, "wb",
                  {"write_raw_argb() - Can't open file - errno[%d]", true, true,
                   Error::E_FILE_CAN_NOT_OPEN}))
        return false;
    return WriteRaw(file.GetFilePointer(), buffer, width, height, rowBytes, premultiplied);
}

bool write_bmp_argb(const String* path, const uint8_t* buffer, int width, int height, int rowBytes,
                    int bitsPerPixel, bool premultiplied) {
    File file;
    if (!OpenFile(
            file, path, "wb",
            {"write_bmp_argb - Failed to open [%s]", false, false, Error::E_FILE_CAN_NOT_OPEN}))
        return false;
    const std::string name = ToLogText(path);
    return WriteBmp(file.GetFilePointer(), name.c_str(), buffer, width, height, rowBytes,
                    bitsPerPixel, premultiplied);
}

PathReader PathReaderFor(int codec) {
    switch (codec) {
        case 1:
            return read_png_argb;
        case 2:
            return read_jpeg_argb;
        case 3:
            return read_bmp_argb;
        case 4:
            return read_wbmp_argb;
        case 5:
            return read_gif_argb;
        case 7:
            return read_tovric_argb;
        case 8:
            return read_raw_argb;
        default:
            return nullptr;
    }
}

StreamReader StreamReaderFor(int codec) {
    switch (codec) {
        case 1:
            return ReadPng;
        case 2:
            return ReadJpeg;
        case 3:
            return ReadBmp;
        case 4:
            return ReadWbmp;
        case 5:
            return ReadGif;
        case 7:
            return ReadTovric;
        case 8:
            return ReadRaw;
        default:
            return nullptr;
    }
}

}  // namespace Orvi::BitmapFactoryInternal
