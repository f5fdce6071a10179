#pragma once

#include <memory>

#include "orvi/IOutputStream.h"

namespace Orvi {

class ByteArrayOutputStreamImpl;

// An output stream into a growing byte array. Seeking past the end and writing there leaves the
// skipped bytes zero. OUTPUT_STREAM_SEEK_END counts from the length written. After Close, Tell
// and GetByteArraySize still give the position and the length; Write, Seek and GetByteArray fail
// with E_ALREADY_CLOSED.
class ORVI_EXPORT ByteArrayOutputStream : public IOutputStream {
public:
    ByteArrayOutputStream();
    virtual ~ByteArrayOutputStream();
    ByteArrayOutputStream(const ByteArrayOutputStream&) = delete;
    ByteArrayOutputStream& operator=(const ByteArrayOutputStream&) = delete;

    void Close() override;
    int Write(uint8_t* buffer, int length) override;
    int Write(uint8_t* buffer, int offset, int length) override;
    int Tell() override;
    bool Seek(int offset, int whence) override;
    bool Flush() override;

    // initialCapacity < 1 gives 1,024 bytes.
    virtual bool Construct(int initialCapacity);
    // The size of the result: the highest position a write reached.
    virtual int GetByteArraySize() const;
    // Copies GetByteArraySize() bytes into destination.
    virtual bool GetByteArray(uint8_t* destination) const;

    // The capacity of the buffer (for tests of the growth rule).
    int GetCapacity() const;

private:
    std::unique_ptr<ByteArrayOutputStreamImpl> m_impl;
};

}  // namespace Orvi
