#pragma once

#include <cstdint>

#include "orvi/Export.h"

namespace Orvi {

// A byte sink of the document library: notes are saved into one. Positions, offsets and counts
// are 32-bit. A stream handed to an operation is borrowed; only its creator closes and destroys
// it, through its concrete class.
class ORVI_EXPORT IOutputStream {
public:
    static constexpr int OUTPUT_STREAM_SEEK_SET = 0;
    static constexpr int OUTPUT_STREAM_SEEK_CUR = 1;
    static constexpr int OUTPUT_STREAM_SEEK_END = 2;

    virtual void Close() = 0;
    // Writes length bytes; the count written, -1 on failure.
    virtual int Write(uint8_t* buffer, int length) = 0;
    // The same from buffer + offset.
    virtual int Write(uint8_t* buffer, int offset, int length) = 0;
    // The position, -1 on failure.
    virtual int Tell() = 0;
    virtual bool Seek(int offset, int whence) = 0;
    virtual bool Flush() = 0;

protected:
    ~IOutputStream() = default;
};

}  // namespace Orvi
