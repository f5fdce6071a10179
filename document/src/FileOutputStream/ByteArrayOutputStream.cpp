/*
 * Collects written bytes in a memory buffer that grows on demand and is copied out by
 * GetByteArray. Write first has Reserve make room, then stores at the position and raises the
 * length when it passes the old end. Seek may put the position beyond the length; the gap is
 * filled by the next Write, not by Seek. Close frees the buffer.
 */
#include "orvi/ByteArrayOutputStream.h"

#include <climits>
#include <cstring>
#include <new>

#include "orvi/Error.h"
#include "orvi/Fail.h"
#include "orvi/Handle.h"

namespace Orvi {

namespace {
constexpr int kDefaultCapacity = 1024;
}  // namespace

class ByteArrayOutputStreamImpl {
public:
    std::unique_ptr<uint8_t[]> data;
    int capacity = 0;
    int position = 0;
    int length = 0;
    bool closed = false;

    // Makes room for needed bytes: the capacity doubles until it holds them, or becomes exactly
    // needed when a doubled buffer cannot be had.
    bool Reserve(int needed) {
        if (needed <= capacity) return true;
        // Capacity 1024 and needed 5000 give 2048, 4096, then 8192. The count is 64-bit because
        // doubling can pass INT_MAX, in which case exactly needed is taken.
        int64_t grown = capacity > 0 ? capacity : 1;
        while (grown < needed) grown *= 2;
        if (grown > INT_MAX) grown = needed;
        std::unique_ptr<uint8_t[]> bigger(new (std::nothrow) uint8_t[size_t(grown)]);
        if (!bigger) {
            grown = needed;
            bigger.reset(new (std::nothrow) uint8_t[size_t(grown)]);
            if (!bigger) return false;
        }
        // The old buffer is replaced only after its bytes are copied, so a failed growth loses
        // nothing.
        if (length > 0) std::memcpy(bigger.get(), data.get(), size_t(length));
        data = std::move(bigger);
        capacity = static_cast<int>(grown);
        return true;
    }
};

ByteArrayOutputStream::ByteArrayOutputStream() = default;
ByteArrayOutputStream::~ByteArrayOutputStream() = default;

bool ByteArrayOutputStream::Construct(int initialCapacity) {
    if (!ORVI_CONSTRUCT_BODY(m_impl, kSilentFail)) return false;
    // Zero or a negative request selects the default capacity.
    const int capacity = initialCapacity < 1 ? kDefaultCapacity : initialCapacity;
    m_impl->data.reset(new (std::nothrow) uint8_t[size_t(capacity)]);
    if (!m_impl->data) {
        m_impl.reset();
        return ORVI_FAIL(kSilentFail, E_OUT_OF_MEMORY);
    }
    m_impl->capacity = capacity;
    return true;
}

void ByteArrayOutputStream::Close() {
    if (!m_impl) return;
    m_impl->data.reset();
    m_impl->capacity = 0;
    m_impl->closed = true;
}

int ByteArrayOutputStream::Write(uint8_t* buffer, int length) {
    return Write(buffer, 0, length);
}

int ByteArrayOutputStream::Write(uint8_t* buffer, int offset, int length) {
    ORVI_BODY_OR(-1, kSilentFail);
    ByteArrayOutputStreamImpl& s = *m_impl;
    if (s.closed) return ORVI_FAIL_AS(-1, kSilentFail, E_ALREADY_CLOSED);
    if (offset < 0 || length < 0 || (length > 0 && !buffer))
        return ORVI_FAIL_AS(-1, kSilentFail, E_INVALID_ARG);
    // This bound keeps needed, and so the position and the length, within int.
    if (int64_t(s.position) + length > INT_MAX)
        return ORVI_FAIL_AS(-1, kSilentFail, E_OUT_OF_RANGE);
    const int needed = s.position + length;
    if (!s.Reserve(needed)) return ORVI_FAIL_AS(-1, kSilentFail, E_OUT_OF_MEMORY);
    // Bytes skipped by a seek past the end read as zero, never as old heap content.
    if (s.position > s.length)
        std::memset(s.data.get() + s.length, 0, size_t(s.position - s.length));
    if (length > 0) std::memcpy(s.data.get() + s.position, buffer + offset, size_t(length));
    // Writing 0 bytes at position 100 in a stream of length 40 still raises the length to 100,
    // with 60 zero bytes between.
    s.position = needed;
    if (s.position > s.length) s.length = s.position;
    return length;
}

// Position and length outlive Close.
int ByteArrayOutputStream::Tell() {
    ORVI_BODY_OR(-1, kSilentFail);
    return m_impl->position;
}

bool ByteArrayOutputStream::Seek(int offset, int whence) {
    ORVI_BODY_OR(false, kSilentFail);
    if (m_impl->closed) return ORVI_FAIL(kSilentFail, E_ALREADY_CLOSED);
    int64_t target;
    switch (whence) {
        case OUTPUT_STREAM_SEEK_SET:
            target = offset;
            break;
        case OUTPUT_STREAM_SEEK_CUR:
            target = int64_t(m_impl->position) + offset;
            break;
        case OUTPUT_STREAM_SEEK_END:
            target = int64_t(m_impl->length) + offset;
            break;
        default:
            return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    }
    // The length is no upper limit here, and no memory is taken until a Write.
    if (target < 0 || target > INT_MAX) return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    m_impl->position = static_cast<int>(target);
    return true;
}

// Write stores straight into the buffer, so nothing is ever pending.
bool ByteArrayOutputStream::Flush() {
    return true;
}

// The size is still reported after Close, although GetByteArray then fails.
int ByteArrayOutputStream::GetByteArraySize() const {
    ORVI_BODY_OR(-1, kSilentFail);
    return m_impl->length;
}

// Copies the whole content from the first byte, wherever the position is; destination must have
// room for GetByteArraySize bytes, as no size is passed to check.
bool ByteArrayOutputStream::GetByteArray(uint8_t* destination) const {
    ORVI_BODY_OR(false, kSilentFail);
    if (m_impl->closed) return ORVI_FAIL(kSilentFail, E_ALREADY_CLOSED);
    if (!destination) return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    if (m_impl->length > 0) std::memcpy(destination, m_impl->data.get(), size_t(m_impl->length));
    return true;
}

int ByteArrayOutputStream::GetCapacity() const {
    ORVI_BODY_OR(-1, kSilentFail);
    return m_impl->capacity;
}

}  // namespace Orvi
