// What the readers and writers share: allocation, premultiplied alpha, and the path forms that
// open the file through Orvi::File and run a stream core on it.
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "BitmapFactoryInternal/BitmapFactoryInternal.h"
#include "String/StringLog.h"
#include "orvi/File.h"
#include "orvi/Image.h"
#include "orvi/String.h"
#include "tovric/TovricFile.h"

namespace Orvi::BitmapFactoryInternal {

// The conversion to std::string allocates, and an exception leaving a noexcept function would end
// the process. So an allocation failure becomes an empty name here: a missing name in a log line
// must not stop a read or write.
std::string LogName(const String* path) noexcept {
    try {
        return ToLogText(path);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// Measures by seeking to the end, then rewinds, so a successful call leaves the stream at byte 0
// and not where it stood before. Returns -1 when a seek fails; a failed ftell also yields -1,
// which passes through as the size.
long StreamSize(FILE* fp) {
    if (fseek(fp, 0, SEEK_END) != 0) return -1;
    const long size = ftell(fp);
    if (fseek(fp, 0, SEEK_SET) != 0) return -1;
    return size;
}

// Returns null both for a size outside the limits and for failed memory, so callers can't tell the
// two apart unless they test FitsLimits first. The widening to size_t comes before the
// multiplication, which therefore isn't done in int. The pixels are uninitialised, and the caller
// owns them and frees them with delete[].
uint8_t* AllocPixels(int width, int height) {
    if (!FitsLimits(width, height)) return nullptr;
    return new (std::nothrow) uint8_t[size_t(width) * size_t(height) * 4];
}

// Needs 8 readable bytes. The other signatures start with different bytes, so their order among
// themselves doesn't matter. The Tovric test looks only at bytes 4 and 5, which may hold anything
// in some other formats, so it has to come last: a file starting "BM" with 0xAA at byte 4 and 0 at
// byte 5 is still a BMP.
int DetectCodec(const uint8_t h[8]) {
    static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // A Tovric file: its first chunk's marker byte, then its colour space (RGB or YUV).
    constexpr uint8_t kTovricMarker = 0xAA;
    if (std::memcmp(h, "raw", 3) == 0) return Image::CODEC_RAW;
    if (std::memcmp(h, kPng, 8) == 0) return Image::CODEC_PNG;
    if (h[0] == 0xFF && h[1] == 0xD8) return Image::CODEC_JPEG;  // start of image
    if (std::memcmp(h, "GIF", 3) == 0) return Image::CODEC_GIF;
    if (std::memcmp(h, "II\x2A\x00", 4) == 0 || std::memcmp(h, "MM\x00\x2A", 4) == 0)
        return Image::CODEC_TIFF;
    if (h[0] == 'B' && h[1] == 'M') return Image::CODEC_BMP;
    if (h[0] == 0 && h[1] == 0) return Image::CODEC_WBMP;  // type 0, fixed header 0
    if (h[4] == kTovricMarker && (h[5] == 0x00 || h[5] == 0x01)) return Image::CODEC_TOVRIC;
    return Image::CODEC_NONE;
}

// Both images are tightly packed at 4 bytes a pixel. Each target position is scaled back and
// truncated: going from 4 columns to 2 gives a step of 2.0 and picks columns 0 and 2, while going
// from 2 to 4 gives a step of 0.5 and picks 0, 0, 1, 1.
void SampleNearest(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int width,
                   int height) {
    const double sy = double(srcHeight) / double(height);
    const double sx = double(srcWidth) / double(width);
    // Cleared first because the loops below may skip a position, which then stays transparent
    // black instead of uninitialised.
    std::memset(dst, 0, size_t(width) * size_t(height) * 4);
    for (int i = 0; i < height; ++i) {
        const double fy = sy * i;
        // Guards against a product that rounds up to the source height, which would read one row
        // past the end. The column test below does the same for x.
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

// Whether every pixel of a row is opaque: the alpha bytes ANDed 8 pixels at a time, without an
// early exit, so the loop stays a straight run of loads.
inline bool RowOpaque(const uint8_t* row, int width) {
    // One 64-bit word holds two pixels, and the mask picks bytes 3 and 7, their alpha bytes, on a
    // little-endian machine.
    constexpr uint64_t kAlpha = 0xFF000000FF000000ull;
    uint64_t acc = kAlpha;
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        uint64_t w[4];
        // Copying into words puts no alignment demand on the row pointer.
        std::memcpy(w, row + size_t(x) * 4, 32);
        acc &= w[0] & w[1] & w[2] & w[3];
    }
    // A single alpha of 254 clears one bit in the accumulator for good, so the comparison fails
    // wherever in the row that pixel was.
    bool opaque = (acc & kAlpha) == kAlpha;
    // The last width % 8 pixels are tested one by one: a width of 10 takes one block of 8 and then
    // 2 here. A width of 0 skips both loops and counts as opaque.
    for (; x < width; ++x) opaque &= row[size_t(x) * 4 + 3] == 255;
    return opaque;
}

// The codec keeps the one premultiply and unpremultiply of the SDK.
bool Premultiply(uint8_t* p, size_t bytes) {
    return tovric::PremultiplyArgb(p, bytes);
}

// Works in place, and the length is in bytes, not pixels. StraightRows::Row therefore passes a
// copy, so that the caller's buffer stays unchanged.
void Unpremultiply(uint8_t* p, size_t bytes) {
    tovric::UnpremultiplyArgb(p, bytes);
}

// Borrows the buffer, which must outlive this object. Scratch memory for one row is needed only
// for premultiplied input. If that allocation fails the constructor doesn't throw, so the user
// must test ok() before the first call to Row, as WriteGif does.
StraightRows::StraightRows(const uint8_t* buffer, int width, int rowBytes, bool premultiplied)
    : buffer_(buffer), width_(width), rowBytes_(rowBytes), premultiplied_(premultiplied) {
    if (premultiplied_ && width_ > 0)
        scratch_.reset(new (std::nothrow) uint8_t[size_t(width_) * 4]);
}

// The result points either into the caller's buffer or at the scratch row. The next converted row
// overwrites the scratch, so use or copy a row before asking for another.
const uint8_t* StraightRows::Row(int y) {
    const uint8_t* row = buffer_ + size_t(y) * size_t(rowBytes_);
    if (!premultiplied_) return row;
    // With alpha 255 the premultiplied and straight forms are the same, so an opaque row needs
    // neither the copy nor the conversion.
    if (RowOpaque(row, width_)) return row;
    std::memcpy(scratch_.get(), row, size_t(width_) * 4);
    Unpremultiply(scratch_.get(), size_t(width_) * 4);
    return scratch_.get();
}

namespace {

// How a reader or writer reports a file it cannot open.
struct OpenReport {
    const char* format;  // takes the path, or errno for the raw files
    // Set when the format has a %d for errno after the %s of the path; the flag and the format
    // must agree. It isn't looked at when pathLast is set.
    bool withErrno;
    bool pathLast;  // raw files log errno, then the path on its own line
    uint32_t code;
};

// Opens `path` for a stream core; on failure logs the caller's text and sets its code (or
// E_OUT_OF_MEMORY, when that is why the file did not open).
bool OpenFile(File& file, const String* path, const char* mode, const OpenReport& report) {
    if (file.Construct(path, mode, false)) return true;
    // Tested before the caller's report is used, so that lack of memory isn't passed off as a file
    // that can't be opened.
    if (Error::GetError() == Error::E_OUT_OF_MEMORY) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    // Saved before the path is converted and logged, since library calls made there may change
    // errno.
    const int err = errno;
    const char* text = ToLogText(path);
    // Here the format gets only errno, so it must hold one %d and no %s. The error code is set
    // with the second line, the one that carries the path.
    if (report.pathLast) {
        ORVI_LOG(0, kFail.prefix, report.format, err);
        return ORVI_FAIL(kFail, report.code, "%s", text);
    }
    if (report.withErrno) return ORVI_FAIL(kFail, report.code, report.format, text, err);
    return ORVI_FAIL(kFail, report.code, report.format, text);
}

// When the open fails, OpenFile has already logged and set the error, and the three outputs stay
// untouched. The File and the name are locals that live until the reader has returned, so the
// reader may use both throughout but must not keep them.
uint8_t* ReadPath(const String* path, const char* formatOnFail, bool withErrno, uint32_t code,
                  StreamReader reader, int* width, int* height, int* rowBytes) {
    File file;
    if (!OpenFile(file, path, "rb", {formatOnFail, withErrno, false, code})) return nullptr;
    const std::string name = LogName(path);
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

// A file that can't be opened is reported as E_INVALID_ARG here, while the PNG, JPEG, BMP and WBMP
// forms report E_FILE_CAN_NOT_OPEN.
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

// Calls OpenFile itself because ReadPath always passes pathLast as false, and the raw text has
// room for errno only.
uint8_t* read_raw_argb(const String* path, int* width, int* height, int* rowBytes) {
    if (!path)
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG, "read_raw_argb() - path is null.");
    File file;
    if (!OpenFile(file, path, "rb",
                  {"read_raw_argb() - Can't open file - errno[%d]", true, true,
                   Error::E_FILE_CAN_NOT_OPEN}))
        return nullptr;
    const std::string name = LogName(path);
    return ReadRaw(file.GetFilePointer(), name.c_str(), width, height, rowBytes);
}

// The unnamed int is ignored. rowBytes reaches WritePng as given; a 0 isn't replaced here as it is
// in the JPEG and GIF forms.
bool write_png_argb(const String* path, const uint8_t* buffer, int width, int height, int rowBytes,
                    int, bool premultiplied) {
    File file;
    if (!OpenFile(
            file, path, "wb",
            {"write_png_argb - File not opened!!! [%s]", false, false, Error::E_FILE_CAN_NOT_OPEN}))
        return false;
    const std::string name = LogName(path);
    return WritePng(file.GetFilePointer(), name.c_str(), buffer, width, height, rowBytes,
                    premultiplied);
}

// Quality comes before rowBytes here, and both are ints, so swapped arguments would compile
// without complaint.
bool write_jpeg_argb(const String* path, const uint8_t* buffer, int width, int height, int quality,
                     int rowBytes, bool premultiplied) {
    File file;
    if (!OpenFile(
            file, path, "wb",
            {"write_jpeg_argb - Failed to open [%s]", false, false, Error::E_FILE_CAN_NOT_OPEN}))
        return false;
    const std::string name = LogName(path);
    // A rowBytes of 0 stands for tightly packed rows: a width of 640 gives 2560.
    return WriteJpeg(file.GetFilePointer(), name.c_str(), buffer, width, height,
                     rowBytes ? rowBytes : width * 4, quality, premultiplied);
}

bool write_gif_argb(const String* path, const uint8_t* buffer, int width, int height, int rowBytes,
                    bool premultiplied) {
    File file;
    if (!OpenFile(file, path, "wb",
                  {"write_gif_argb - Fail 3 [%s]", false, false, Error::E_FILE_CAN_NOT_OPEN}))
        return false;
    const std::string name = LogName(path);
    // The 0 has to be replaced before the call, because WriteGif rejects a rowBytes below width *
    // 4.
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
    const std::string name = LogName(path);
    return WriteBmp(file.GetFilePointer(), name.c_str(), buffer, width, height, rowBytes,
                    bitsPerPixel, premultiplied);
}

// Returns null for codecs without a reader, which includes CODEC_TIFF and CODEC_NONE although
// DetectCodec can return both, so test the result before calling it. StreamReaderFor covers the
// same codecs; a new one belongs in both switches.
PathReader PathReaderFor(int codec) {
    switch (codec) {
        case Image::CODEC_PNG:
            return read_png_argb;
        case Image::CODEC_JPEG:
            return read_jpeg_argb;
        case Image::CODEC_BMP:
            return read_bmp_argb;
        case Image::CODEC_WBMP:
            return read_wbmp_argb;
        case Image::CODEC_GIF:
            return read_gif_argb;
        case Image::CODEC_TOVRIC:
            return read_tovric_argb;
        case Image::CODEC_RAW:
            return read_raw_argb;
        default:
            return nullptr;
    }
}

StreamReader StreamReaderFor(int codec) {
    switch (codec) {
        case Image::CODEC_PNG:
            return ReadPng;
        case Image::CODEC_JPEG:
            return ReadJpeg;
        case Image::CODEC_BMP:
            return ReadBmp;
        case Image::CODEC_WBMP:
            return ReadWbmp;
        case Image::CODEC_GIF:
            return ReadGif;
        case Image::CODEC_TOVRIC:
            return ReadTovric;
        case Image::CODEC_RAW:
            return ReadRaw;
        default:
            return nullptr;
    }
}

}  // namespace Orvi::BitmapFactoryInternal
