#include "FileInputStream/FileStreamImpl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <new>

#include "_Common/Common.h"
#include "_Common/LogText.h"

namespace Orvi {

bool FileStreamImpl::Open(const String* filePath, int flags) {
    std::string utf8;
    if (!filePath || filePath->IsEmpty() || ToUtf8(filePath, utf8) != 0) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                         "Construct - (filePath == NULL || filePath->IsEmpty() == true)");
    }
    std::unique_ptr<String> copy(new (std::nothrow) String);
    if (!copy || !copy->Construct(filePath)) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    // 0666: notes are not executable; the user's umask decides the rest.
    // Opened without blocking and refused unless it is a regular file: a FIFO or device named
    // like a note would otherwise hold the caller until another process opens its other end.
    const int fd = ::open(utf8.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        const int err = errno;
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN,
                         "Construct - Fail to open file(%s). errno = %d", Doc::LogString(filePath),
                         err);
    }
    struct stat st;
    const int fileFlags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fileFlags < 0 ||
        ::fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN, "Construct - [%s] is no regular file",
                         Doc::LogString(filePath));
    }
    descriptor = fd;
    path = std::move(copy);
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
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN, "Seek - Seek failure. errno = %d", errno);
    return true;
}

}  // namespace Orvi
