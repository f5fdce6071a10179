#pragma once

// The image file readers and writers behind BitmapFactory and Image.
//
// Every reader returns a new buffer (array new; the caller frees it with array delete) of
// width x height pixels of 4 bytes B, G, R, A, rows top to bottom, alpha not premultiplied, or
// null after setting the last error. Writers take such a buffer and return a bool.
//
// Each format has a core over an open stdio stream (what the fuzz target and the tests drive,
// with fmemopen for bytes in memory) and the path form the factory and Image call, which opens
// the file through Orvi::File. Internal to the base library: its tests, benchmark and fuzz target
// reach them through the static library.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "orvi/Fail.h"
#include "orvi/Log.h"

namespace Orvi {
class String;
}

namespace Orvi::BitmapFactoryInternal {

inline constexpr FailSite kFail{"[OrviBase_BitmapFactoryInternal]:", 0};
// The header readers behind Image::GetInfo report as the Image module, which shares this site.
inline constexpr FailSite kImageFail{"[OrviBase_Image]:", 0};

// No reader allocates for a picture larger than this, whatever its header claims.
inline constexpr int kMaxSide = 30000;
inline constexpr int64_t kMaxPixels = int64_t(1) << 28;
inline bool FitsLimits(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           width * height <= kMaxPixels;
}

// Stream cores. `name` is what log lines print for the file.
uint8_t* ReadPng(FILE* fp, const char* name, int* width, int* height, int* rowBytes);
uint8_t* ReadJpeg(FILE* fp, const char* name, int* width, int* height, int* rowBytes);
uint8_t* ReadGif(FILE* fp, const char* name, int* width, int* height, int* rowBytes);
uint8_t* ReadRaw(FILE* fp, const char* name, int* width, int* height, int* rowBytes);
uint8_t* ReadBmp(FILE* fp, const char* name, int* width, int* height, int* rowBytes);
uint8_t* ReadWbmp(FILE* fp, const char* name, int* width, int* height, int* rowBytes);

// Writers read `height` rows `rowBytes` apart (at least width x 4). With `premultiplied` the
// pixels are converted to straight colour row by row on the way out (the buffer itself is never
// written), as the factory saves its premultiplied bitmaps.
bool WritePng(FILE* fp, const char* name, const uint8_t* buffer, int width, int height,
              int rowBytes, bool premultiplied = false);
bool WriteJpeg(FILE* fp, const char* name, const uint8_t* buffer, int width, int height,
               int rowBytes, int quality, bool premultiplied = false);
bool WriteGif(FILE* fp, const char* name, const uint8_t* buffer, int width, int height,
              int rowBytes, bool premultiplied = false);
bool WriteRaw(FILE* fp, const uint8_t* buffer, int width, int height, int rowBytes,
              bool premultiplied = false);
bool WriteBmp(FILE* fp, const char* name, const uint8_t* buffer, int width, int height,
              int rowBytes, int bitsPerPixel, bool premultiplied = false);

// The rows of a buffer as straight colour: with premultiplied pixels, a row that holds a
// translucent pixel is converted in a scratch row; other rows are handed out as they are.
class StraightRows {
public:
    StraightRows(const uint8_t* buffer, int width, int rowBytes, bool premultiplied);
    bool ok() const { return !premultiplied_ || scratch_; }
    const uint8_t* Row(int y);

private:
    const uint8_t* buffer_;
    int width_, rowBytes_;
    bool premultiplied_;
    std::unique_ptr<uint8_t[]> scratch_;
};

// Width and height from the headers only (Image::GetInfo). The BMP height keeps its sign.
bool InfoPng(FILE* fp, const char* name, int* width, int* height);
bool InfoJpeg(FILE* fp, int* width, int* height);
bool InfoGif(FILE* fp, int* width, int* height);
bool InfoBmp(FILE* fp, int* width, int* height);
bool InfoWbmp(FILE* fp, int* width, int* height);

// Median-cut reduction of B, G, R, A pixels (alpha ignored) to at most 256 colours: fills
// `palette` with count x (R, G, B) and `indices` with width x height entries. A picture of 256
// colours or fewer keeps its exact colours.
bool QuantizeColors(const uint8_t* buffer, int width, int height, int rowBytes,
                    uint8_t palette[256 * 3], int* count, uint8_t* indices);

// Premultiplied alpha over whole 4-byte pixels (B, G, R, A) of `bytes` bytes. Premultiply
// returns whether every pixel was opaque (and so left as it was).
bool Premultiply(uint8_t* pixels, size_t bytes);
void Unpremultiply(uint8_t* pixels, size_t bytes);

// Path forms, named as the factory and Image call them.
uint8_t* read_png_argb(const String* path, int* width, int* height, int* rowBytes);
uint8_t* read_jpeg_argb(const String* path, int* width, int* height, int* rowBytes);
uint8_t* read_gif_argb(const String* path, int* width, int* height, int* rowBytes);
uint8_t* read_raw_argb(const String* path, int* width, int* height, int* rowBytes);
uint8_t* read_bmp_argb(const String* path, int* width, int* height, int* rowBytes);
uint8_t* read_wbmp_argb(const String* path, int* width, int* height, int* rowBytes);

// The JPEG and GIF forms read rows width x 4 bytes apart unless given rowBytes.
bool write_png_argb(const String* path, const uint8_t* buffer, int width, int height, int rowBytes,
                    int bitsPerPixel, bool premultiplied = false);
bool write_jpeg_argb(const String* path, const uint8_t* buffer, int width, int height, int quality,
                     int rowBytes = 0, bool premultiplied = false);
bool write_gif_argb(const String* path, const uint8_t* buffer, int width, int height,
                    int rowBytes = 0, bool premultiplied = false);
bool write_raw_argb(const String* path, const uint8_t* buffer, int width, int height, int rowBytes,
                    int bitsPerPixel, bool premultiplied = false);
bool write_bmp_argb(const String* path, const uint8_t* buffer, int width, int height, int rowBytes,
                    int bitsPerPixel, bool premultiplied = false);

// Tovric screen-codec files (BitmapFactoryInternalSC): the stream core and the path forms. The
// writer takes straight colour unless `premultiplied`. With `shown`, the writer also hands back
// the pixels a read of what it wrote gives (straight B, G, R, A, width x 4 bytes a row): the
// encoder's own reconstruction, which the decoder rebuilds exactly; left empty when it cannot be
// had.
uint8_t* ReadTovric(FILE* fp, const char* name, int* width, int* height, int* rowBytes);
bool WriteTovric(FILE* fp, const char* name, const uint8_t* buffer, int width, int height,
                 int rowBytes, bool premultiplied = false,
                 std::unique_ptr<uint8_t[]>* shown = nullptr);
uint8_t* read_tovric_argb(const String* path, int* width, int* height, int* rowBytes);
bool write_tovric_argb(const String* path, const uint8_t* buffer, int width, int height,
                       int rowBytes, bool premultiplied = false,
                       std::unique_ptr<uint8_t[]>* shown = nullptr);

// The codec (an Image::CodecType value) named by the first 8 bytes of a file.
int DetectCodec(const uint8_t header[8]);

// Nearest-pixel sampling of a src picture (rows srcWidth x 4 bytes apart) into width x height
// pixels: output row i from source row trunc(srcHeight / height x i), column j from source
// column trunc(srcWidth / width x j).
void SampleNearest(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int width,
                   int height);

// The reader of a codec (Image::CodecType value), or null for one without a reader here (none,
// TIFF).
using PathReader = uint8_t* (*)(const String* path, int* width, int* height, int* rowBytes);
using StreamReader = uint8_t* (*)(FILE* fp, const char* name, int* width, int* height,
                                  int* rowBytes);
PathReader PathReaderFor(int codec);
StreamReader StreamReaderFor(int codec);

// Helpers shared by the cores.
// The path as log lines print it; empty when the copy cannot be allocated.
std::string LogName(const String* path) noexcept;
// The size of a seekable stream (position restored to 0), or -1.
long StreamSize(FILE* fp);
// Allocates width x height x 4 bytes (uninitialised), or null.
uint8_t* AllocPixels(int width, int height);

}  // namespace Orvi::BitmapFactoryInternal
