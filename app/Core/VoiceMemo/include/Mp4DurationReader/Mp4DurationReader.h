#pragma once

// The length of an MPEG-4 audio file (ISO base media file format) from its box headers: the
// first track header's duration in the movie's time scale, converted to milliseconds. Only box
// headers, the movie header and the first track header are read; the media data is skipped.
// Every unexpected layout gives 0: a first box other than "ftyp", no "moov", a first "trak"
// whose first box is not "tkhd", no movie header or a time scale of 0, a box size below its
// header (size 0, the rest of the file, included) or past its parent, an unknown duration (all
// bits set). Values past 32 bits saturate.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Mp4DurationReader {

// No walk reads more box headers than this.
inline constexpr int kMaxBoxHeaders = 10000;

// What one read did, for the checks of hostile files.
struct ReadStats {
    int boxHeaders = 0;
};

// The duration in milliseconds of the file at the path (a regular file, opened without
// following a FIFO's block), 0 on any failure.
uint32_t fromPath(const std::string& path, ReadStats* stats = nullptr);
// The same from an open descriptor, read with positioned reads (its offset is left alone).
uint32_t fromDescriptor(int fd, ReadStats* stats = nullptr);
// The same from bytes in memory.
uint32_t fromBytes(const uint8_t* data, size_t size, ReadStats* stats = nullptr);

}  // namespace Mp4DurationReader
