#pragma once

#include <memory>

#include "orvi/IInputStream.h"

namespace Orvi {

class ByteArrayInputStreamImpl;

// An input stream over a private copy of a byte array. Failures set the thread's last error
// (no log). After Close, Tell still gives the position; Read, Skip and Seek fail with
// E_ALREADY_CLOSED.
class ORVI_EXPORT ByteArrayInputStream : public IInputStream {
public:
    ByteArrayInputStream();
    virtual ~ByteArrayInputStream();
    ByteArrayInputStream(const ByteArrayInputStream&) = delete;
    ByteArrayInputStream& operator=(const ByteArrayInputStream&) = delete;

    void Close() override;
    int Read(uint8_t* buffer, int length) override;
    int Read(uint8_t* buffer, int offset, int length) override;
    int Tell() override;
    bool Seek(int offset, int whence) override;
    // A negative count moves nothing and returns 0.
    int Skip(int count) override;

    // Copies length bytes of data (the caller may free its array at once).
    virtual bool Construct(uint8_t* data, int length);

private:
    std::unique_ptr<ByteArrayInputStreamImpl> m_impl;
};

}  // namespace Orvi
