#include "FileInputStream/FileStreamImpl.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <new>

#include "_Common/Common.h"
#include "_Common/LogText.h"

namespace Orvi {

bool FileStreamImpl::Adopt(std::unique_ptr<FileStreamImpl>& out, int descriptor) {
    std::unique_ptr<FileStreamImpl> impl(new (std::nothrow) FileStreamImpl);
    if (!impl) return ORVI_DOC_FAIL(E_OUT_OF_MEMORY);
    impl->descriptor = descriptor;
    out = std::move(impl);
    return true;
}

bool FileStreamImpl::Open(std::unique_ptr<FileStreamImpl>& out, const String* filePath,
                          int flags) {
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
    impl->descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (impl->descriptor < 0) {
        const int err = errno;
        return ORVI_DOC_FAIL_MSG(E_FILE_CAN_NOT_OPEN, "Construct - Fail to open file(%s). errno = %d",
                                 Doc::LogString(filePath), err);
    }
    out = std::move(impl);
    return true;
}

void FileStreamImpl::Close() {
    path.reset();
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
}

int FileStreamImpl::Tell() const {
    const off_t at = ::lseek(descriptor, 0, SEEK_CUR);
    return at < 0 || at > INT_MAX ? -1 : static_cast<int>(at);
}

bool FileStreamImpl::Seek(int offset, int whence) {
    if (::lseek(descriptor, offset, whence) == -1)
        return ORVI_DOC_FAIL_MSG(E_FILE_CAN_NOT_OPEN, "Seek - Seek failure. errno = %d", errno);
    return true;
}

}  // namespace Orvi
