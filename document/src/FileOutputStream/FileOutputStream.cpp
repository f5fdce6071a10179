#include "orvi/FileOutputStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <new>

#include "FileInputStream/FileStreamImpl.h"
#include "_Common/Common.h"
#include "_Common/LogText.h"
#include "orvi/String.h"

namespace Orvi {

using Doc::LogString;

FileOutputStream::FileOutputStream() = default;

FileOutputStream::~FileOutputStream() {
    // A descriptor the stream opened from a path is its own; a caller's stays open.
    if (m_impl && m_impl->path) Close();
}

bool FileOutputStream::Construct(int descriptor) {
    if (m_impl) return ORVI_DOC_FAIL(E_ALREADY_INIT);
    std::unique_ptr<FileStreamImpl> impl(new (std::nothrow) FileStreamImpl);
    if (!impl) return ORVI_DOC_FAIL(E_OUT_OF_MEMORY);
    impl->descriptor = descriptor;
    m_impl = std::move(impl);
    return true;
}

bool FileOutputStream::Construct(const String* filePath) { return Construct(filePath, true); }

bool FileOutputStream::Construct(const String* filePath, bool truncate) {
    if (m_impl) return ORVI_DOC_FAIL(E_ALREADY_INIT);
    std::string path;
    if (!filePath || filePath->IsEmpty() || !Doc::ToUtf8(filePath, &path)) {
        return ORVI_DOC_FAIL_MSG(E_INVALID_ARG,
                                 "Construct - (filePath == NULL || filePath->IsEmpty() == true)");
    }
    std::unique_ptr<FileStreamImpl> impl(new (std::nothrow) FileStreamImpl);
    if (!impl) return ORVI_DOC_FAIL(E_OUT_OF_MEMORY);
    impl->path.reset(new (std::nothrow) String);
    if (!impl->path || !impl->path->Construct(filePath)) return ORVI_DOC_FAIL(E_OUT_OF_MEMORY);
    // 0666: notes are not executable; the user's umask decides the rest.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    impl->descriptor = ::open(path.c_str(), flags, 0666);
    if (impl->descriptor < 0) {
        return ORVI_DOC_FAIL_MSG(E_FILE_CAN_NOT_OPEN, "Construct - Fail to open file(%s). errno = %d",
                                 LogString(filePath), errno);
    }
    m_impl = std::move(impl);
    return true;
}

void FileOutputStream::Close() {
    if (!m_impl) return;
    m_impl->path.reset();
    if (m_impl->descriptor >= 0) ::close(m_impl->descriptor);
    m_impl->descriptor = -1;
}

int FileOutputStream::Write(uint8_t* buffer, int length) { return Write(buffer, 0, length); }

int FileOutputStream::Write(uint8_t* buffer, int offset, int length) {
    if (!m_impl) return ORVI_FAIL_AS(-1, Doc::kFail, E_INVALID_STATE);
    if (offset < 0 || length < 0 || (length > 0 && !buffer))
        return ORVI_FAIL_AS(-1, Doc::kFail, E_INVALID_ARG);
    ssize_t n;
    do {
        n = ::write(m_impl->descriptor, buffer + offset, size_t(length));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        ORVI_DOC_LOG("Write - Write failure. errno = %d", errno);
        return ORVI_FAIL_AS(-1, Doc::kFail, E_FILE_CAN_NOT_OPEN);
    }
    return static_cast<int>(n);
}

int FileOutputStream::Tell() {
    if (!m_impl) return ORVI_FAIL_AS(-1, Doc::kFail, E_INVALID_STATE);
    const off_t at = ::lseek(m_impl->descriptor, 0, SEEK_CUR);
    return at < 0 || at > INT_MAX ? -1 : static_cast<int>(at);
}

bool FileOutputStream::Seek(int offset, int whence) {
    if (!m_impl) return ORVI_DOC_FAIL(E_INVALID_STATE);
    if (::lseek(m_impl->descriptor, offset, whence) == -1)
        return ORVI_DOC_FAIL_MSG(E_FILE_CAN_NOT_OPEN, "Seek - Seek failure. errno = %d", errno);
    return true;
}

bool FileOutputStream::Flush() { return true; }

int FileOutputStream::GetFileDescriptor() {
    if (!m_impl) return ORVI_FAIL_AS(-1, Doc::kFail, E_INVALID_STATE);
    return m_impl->descriptor;
}

}  // namespace Orvi
