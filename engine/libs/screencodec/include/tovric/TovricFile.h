// Tovric files and the entry points that read and write them: a 32-bit ARGB picture (words
// 0xAARRGGBB, premultiplied colour in memory) compressed with the codec into a file of two chunks,
// each a 32-bit little-endian size followed by its bytes (the stream-header unit, then the slice
// units of one picture). Files hold straight (not premultiplied) colour.
//
// Writes encode with four workers (the files' slicing follows: at most two slices a worker)
// and reads decode with eight, a slice each, so that a page opens in the time of one slice.
// Results are bools; `error` receives the last-error code of the base runtime (1 any codec
// failure or bad field, 2 memory, 11 file cannot be opened) and `step` the failing step's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace tovric {

// Failure report of an entry point.
struct TovricFileStatus {
    int error = 0;          // 0, 1, 2 or 11
    const char* step = "";  // e.g. "read_tovric_argb 5"
    int codec_result = 0;   // the codec's result behind a "Decoding failed" step
};

// Rounded a x b / 255.
inline uint8_t MulDiv255(uint8_t a, uint8_t b) {
    const uint32_t t = uint32_t{a} * b + 128;
    return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

// In place over whole 4-byte pixels (B, G, R, A); pixels with alpha 255 are untouched.
// PremultiplyArgb returns whether every pixel was opaque (and so left as it was).
bool PremultiplyArgb(uint8_t* buffer, size_t bytes);
void UnpremultiplyArgb(uint8_t* buffer, size_t bytes);
// Entry a of the reciprocal table: (255 x 2^24 + a/2) / a, entry 0 = 0.
uint32_t tovric_unpremultiply_factor(int alpha);

// One chunk of a Tovric file: a 32-bit little-endian size above 0, then that many bytes.
enum class ChunkRead {
    kOk,
    kNoSize,     // no size could be read, or it is not above 0
    kTruncated,  // the stream ends before the chunk does
    kNoMemory,
};
// Reads the next chunk into *data (*size bytes), never allocating more than a seekable stream
// still holds.
ChunkRead ReadTovricChunk(FILE* fp, std::unique_ptr<uint8_t[]>* data, int32_t* size);
// Writes a chunk; false when the stream did not take all of it.
bool WriteTovricChunk(FILE* fp, const uint8_t* data, int32_t size);

// Writes the picture (width x height, rows row_bytes apart, premultiplied) to path. The buffer
// is turned into straight colour for the encoder and premultiplied again before the call
// returns. *handle (when given) receives a token of the call (0 when no encoder was made).
//
// The encoder (and its output buffer) of a finished write is kept for the next write of the
// same size; encoders of the two sizes written last are kept.
bool WriteTovricArgb(const char* path, uint8_t* pixels, int width, int height, int row_bytes,
                     intptr_t* handle, TovricFileStatus* status = nullptr);

// Reads a file into a premultiplied buffer of the file's picture size (rows width x 4 bytes
// apart). *handle receives the read's token for CancelTovricArgb from another thread: a number
// never handed out before, so a token kept from an earlier read reaches nothing. The decoder of
// a read that succeeds is kept for the next read of the same size (two sizes are kept).
bool ReadTovricArgb(const char* path, uint8_t* pixels, int width, int height, intptr_t* handle,
                    TovricFileStatus* status = nullptr);
// The same over an open stream (what the fuzz target drives).
bool ReadTovricArgbStream(FILE* fp, uint8_t* pixels, int width, int height, intptr_t* handle,
                          TovricFileStatus* status = nullptr);
// Called by a read once its token is handed out, before anything is decoded (a cancel with the
// token reaches the read from then on); false stops the read there.
using TovricReadBegun = bool (*)(void* context, intptr_t token);
// Called by a read once the whole picture is decoded, before anything is written to the
// pixels (with the context of the read's TovricReadBegun); false refuses the picture: the read
// fails and the pixels stay as they were.
using TovricReadDecoded = bool (*)(void* context);
// The same over a file's bytes already in memory (size bytes at data), read in place: the
// chunks are checked against the buffer's end and not copied. pixels is written only when the
// whole picture was decoded (and decoded, when given, accepted it).
bool ReadTovricArgbBuffer(const uint8_t* data, size_t size, uint8_t* pixels, int width, int height,
                          intptr_t* handle, TovricFileStatus* status = nullptr,
                          TovricReadBegun begun = nullptr, void* context = nullptr,
                          TovricReadDecoded decoded = nullptr);

// Where the entry points' log lines go: the texts after the log tag, formatted ("WriteTovricArgb",
// "read_tovric_argb 5", ...). The engine sends them to its log; null (the default) drops them.
using TovricLogSink = void (*)(const char* line);
void SetTovricLogSink(TovricLogSink sink);

// Deletes the encoders and decoders kept between writes and reads (when memory is wanted
// elsewhere).
void ReleaseIdleTovricWriters();

// Asks a running read to stop; a handle of a finished read (or of anything else) has no effect.
int CancelTovricArgb(intptr_t handle);

// Writes the pixel words as a text table: "[n] = {", rows of "0x%08x, ", "};".
bool WriteTxtArgb(const char* path, const uint8_t* pixels, int width, int height, int row_bytes);

}  // namespace tovric
