/*
 * Serves reads from a private copy of the caller's bytes, so the caller may free or change its own
 * array once Construct returns. Read and Skip move one shared position forward and Seek sets it.
 * While the stream is open the position stays between 0 and size, so the count of bytes left is
 * never negative.
 */
#include "orvi/ByteArrayInputStream.h"

#include <cstring>
#include <new>
#include <vector>

#include "orvi/Error.h"
#include "orvi/Fail.h"
#include "orvi/Handle.h"

namespace Orvi {

class ByteArrayInputStreamImpl {
public:
    std::unique_ptr<uint8_t[]> data;
    int size = 0;
    int position = 0;
    bool closed = false;
};

ByteArrayInputStream::ByteArrayInputStream() = default;
ByteArrayInputStream::~ByteArrayInputStream() = default;

bool ByteArrayInputStream::Construct(uint8_t* data, int length) {
    if (!ORVI_CONSTRUCT_BODY(m_impl, kSilentFail)) return false;
    // Null data is accepted only with length 0, which makes an empty stream.
    if (length < 0 || (length > 0 && !data)) {
        m_impl.reset();
        return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    }
    m_impl->data.reset(new (std::nothrow) uint8_t[length > 0 ? length : 1]);
    if (!m_impl->data) {
        m_impl.reset();
        return ORVI_FAIL(kSilentFail, E_OUT_OF_MEMORY);
    }
    if (length > 0) std::memcpy(m_impl->data.get(), data, static_cast<size_t>(length));
    m_impl->size = length;
    return true;
}

void ByteArrayInputStream::Close() {
    if (!m_impl) return;
    // The position stays: Tell still reports it.
    m_impl->data.reset();
    m_impl->size = 0;
    m_impl->closed = true;
}

int ByteArrayInputStream::Read(uint8_t* buffer, int length) {
    return Read(buffer, 0, length);
}

int ByteArrayInputStream::Read(uint8_t* buffer, int offset, int length) {
    ORVI_BODY_OR(-1, kSilentFail);
    if (m_impl->closed) return ORVI_FAIL_AS(-1, kSilentFail, E_ALREADY_CLOSED);
    if (offset < 0 || length < 0) return ORVI_FAIL_AS(-1, kSilentFail, E_INVALID_ARG);
    if (!buffer) return ORVI_FAIL_AS(-1, kSilentFail, E_UNKNOWN);
    // With size 10 and position 7, a Read of 5 copies 3 bytes and returns 3; the next one returns
    // 0, the sign of the end.
    const int left = m_impl->size - m_impl->position;
    const int n = length < left ? length : left;
    if (n > 0) std::memcpy(buffer + offset, m_impl->data.get() + m_impl->position, size_t(n));
    m_impl->position += n;
    return n;
}

int ByteArrayInputStream::Skip(int count) {
    ORVI_BODY_OR(-1, kSilentFail);
    if (m_impl->closed) return ORVI_FAIL_AS(-1, kSilentFail, E_ALREADY_CLOSED);
    // A negative count moves nothing and is no error here, while Read fails on a negative length.
    if (count <= 0) return 0;
    const int left = m_impl->size - m_impl->position;
    const int n = count < left ? count : left;
    m_impl->position += n;
    return n;
}

int ByteArrayInputStream::Tell() {
    ORVI_BODY_OR(-1, kSilentFail);
    return m_impl->position;
}

bool ByteArrayInputStream::Seek(int offset, int whence) {
    ORVI_BODY_OR(false, kSilentFail);
    if (m_impl->closed) return ORVI_FAIL(kSilentFail, E_ALREADY_CLOSED);
    // The sums are made in 64 bits, so position plus offset cannot overflow before the range
    // check.
    const int64_t size = m_impl->size;
    int64_t target;
    switch (whence) {
        case INPUT_STREAM_SEEK_SET:
            target = offset;
            break;
        case INPUT_STREAM_SEEK_CUR:
            target = int64_t(m_impl->position) + offset;
            break;
        case INPUT_STREAM_SEEK_END:
            if (offset > 0) return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
            target = size + offset;
            break;
        default:
            return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    }
    // A target equal to size is allowed, and a refused one leaves the position as it was.
    if (target < 0 || target > size) return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    m_impl->position = static_cast<int>(target);
    return true;
}

}  // namespace Orvi
