#include "orvi/FileOutputStream.h"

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

FileOutputStream::FileOutputStream() = default;

FileOutputStream::~FileOutputStream() {
    // A descriptor the stream opened from a path is its own; a caller's stays open.
    if (m_impl && m_impl->path) Close();
}

bool FileOutputStream::Construct(int descriptor) {
    if (!ORVI_CONSTRUCT_BODY(m_impl, Doc::kFail)) return false;
    m_impl->descriptor = descriptor;
    return true;
}

bool FileOutputStream::Construct(const String* filePath) {
    return Construct(filePath, true);
}

bool FileOutputStream::Construct(const String* filePath, bool truncate) {
    if (!ORVI_CONSTRUCT_BODY(m_impl, Doc::kFail)) return false;
    if (m_impl->Open(filePath, O_WRONLY | O_CREAT | (truncate ? O_TRUNC : 0))) return true;
    m_impl.reset();  // a failed open leaves the stream unconstructed
    return false;
}

void FileOutputStream::Close() {
    if (!m_impl) return;
    m_impl->Close();
}

int FileOutputStream::Write(uint8_t* buffer, int length) {
    return Write(buffer, 0, length);
}

int FileOutputStream::Write(uint8_t* buffer, int offset, int length) {
    ORVI_BODY_OR(-1, Doc::kFail);
    // A negative count would let the system read past the buffer into the file: refused here.
    if (offset < 0 || length < 0) return ORVI_FAIL_AS(-1, Doc::kFail, E_INVALID_ARG);
    // A null buffer goes to the system as it is, which refuses it as a write failure (EFAULT).
    uint8_t* const at = buffer ? buffer + offset : nullptr;
    ssize_t n;
    do {
        n = ::write(m_impl->descriptor, at, size_t(length));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        const int err = errno;
        return ORVI_FAIL_AS(-1, Doc::kFail, E_FILE_CAN_NOT_OPEN,
                            "Write - Write failure. errno = %d", err);
    }
    return static_cast<int>(n);
}

int FileOutputStream::Tell() {
    ORVI_BODY_OR(-1, Doc::kFail);
    return m_impl->Tell();
}

bool FileOutputStream::Seek(int offset, int whence) {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->Seek(offset, whence);
}

bool FileOutputStream::Flush() {
    return true;
}

int FileOutputStream::GetFileDescriptor() {
    ORVI_BODY_OR(-1, Doc::kFail);
    return m_impl->descriptor;
}

}  // namespace Orvi
