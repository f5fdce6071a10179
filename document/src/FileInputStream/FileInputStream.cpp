#include "orvi/FileInputStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <new>

#include "FileInputStream/FileStreamImpl.h"
#include "_Common/Common.h"
#include "_Common/LogText.h"
#include "orvi/Handle.h"
#include "orvi/String.h"

namespace Orvi {

using Doc::LogString;

FileInputStream::FileInputStream() = default;

FileInputStream::~FileInputStream() {
    // A descriptor the stream opened from a path is its own; a caller's stays open.
    if (m_impl && m_impl->path) Close();
}

bool FileInputStream::Construct(int descriptor) {
    if (!ORVI_CONSTRUCT_BODY(m_impl, Doc::kFail)) return false;
    m_impl->descriptor = descriptor;
    return true;
}

bool FileInputStream::Construct(const String* filePath) {
    if (!ORVI_CONSTRUCT_BODY(m_impl, Doc::kFail)) return false;
    if (m_impl->Open(filePath, O_RDONLY)) return true;
    m_impl.reset();  // a failed open leaves the stream unconstructed
    return false;
}

void FileInputStream::Close() {
    if (!m_impl) return;
    m_impl->Close();
}

int FileInputStream::Read(uint8_t* buffer, int length) {
    return Read(buffer, 0, length);
}

int FileInputStream::Read(uint8_t* buffer, int offset, int length) {
    ORVI_BODY_OR(-1, Doc::kFail);
    // A negative count would let the system write past the buffer: refused here.
    if (offset < 0 || length < 0) return ORVI_FAIL_AS(-1, Doc::kFail, E_INVALID_ARG);
    // A null buffer goes to the system as it is, which refuses it as a read failure (EFAULT).
    uint8_t* const at = buffer ? buffer + offset : nullptr;
    ssize_t n;
    do {
        n = ::read(m_impl->descriptor, at, size_t(length));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        const int err = errno;
        return ORVI_FAIL_AS(-1, Doc::kFail, E_FILE_CAN_NOT_OPEN, "Read - Read failure. errno = %d",
                            err);
    }
    return static_cast<int>(n);
}

int FileInputStream::Tell() {
    ORVI_BODY_OR(-1, Doc::kFail);
    return m_impl->Tell();
}

bool FileInputStream::Seek(int offset, int whence) {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->Seek(offset, whence);
}

int FileInputStream::Skip(int count) {
    ORVI_BODY_OR(-1, Doc::kFail);
    const off_t from = ::lseek(m_impl->descriptor, 0, SEEK_CUR);
    const off_t to = from < 0 ? -1 : ::lseek(m_impl->descriptor, count, SEEK_CUR);
    if (to < 0) {
        const int err = errno;
        return ORVI_FAIL_AS(-1, Doc::kFail, E_FILE_CAN_NOT_OPEN, "Skip - Skip failure. errno = %d",
                            err);
    }
    return static_cast<int>(to - from);
}

int FileInputStream::GetFileDescriptor() const {
    ORVI_BODY_OR(-1, Doc::kFail);
    return m_impl->descriptor;
}

}  // namespace Orvi
