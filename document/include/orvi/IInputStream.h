#pragma once

#include <cstdint>

#include "orvi/Export.h"

namespace Orvi {

// A byte source of the document library: notes are loaded from one. Positions, offsets and
// counts are 32-bit, so a stream addresses at most 2 GiB - 1 bytes. A stream handed to an
// operation is borrowed; only its creator closes and destroys it, through its concrete class.
class ORVI_EXPORT IInputStream {
public:
    static constexpr int INPUT_STREAM_SEEK_SET = 0;
    static constexpr int INPUT_STREAM_SEEK_CUR = 1;
    static constexpr int INPUT_STREAM_SEEK_END = 2;

    virtual void Close() = 0;
    // Reads up to length bytes; the count read, 0 at the end, -1 on failure.
    virtual int Read(uint8_t* buffer, int length) = 0;
    // The same into buffer + offset.
    virtual int Read(uint8_t* buffer, int offset, int length) = 0;
    // The position, -1 on failure.
    virtual int Tell() = 0;
    virtual bool Seek(int offset, int whence) = 0;
    // Moves forward by up to count bytes; the count moved, -1 on failure.
    virtual int Skip(int count) = 0;

protected:
    ~IInputStream() = default;
};

}  // namespace Orvi
