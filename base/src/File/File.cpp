#include "orvi/File.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>
#include <string>

#include "orvi/Fail.h"
#include "orvi/Handle.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

// Bad arguments and a failed allocation set their code without an error line (kSilentFail).
constexpr FailSite kFail{"[OrviBase_File]:", 0};

// The mode with 'e' added before any ",ccs=" part, so the descriptor is not inherited by the
// programs the application starts.
std::string CloseOnExecMode(const char* mode) {
    std::string text = mode;
    const size_t comma = text.find(',');
    text.insert(comma == std::string::npos ? text.size() : comma, 1, 'e');
    return text;
}

// Retries a system call interrupted by a signal.
template <class Call>
auto Retry(Call call) {
    decltype(call()) result;
    do result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

// Moves a regular file to another file system: copies it to a new target (never replacing one)
// and deletes the original. On failure nothing is left at the target and errno says why.
int MoveAcrossFileSystems(const char* from, const char* to) {
    struct stat st;
    if (::lstat(from, &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = EXDEV;
        return -1;
    }
    const int in = Retry([&] { return ::open(from, O_RDONLY | O_CLOEXEC | O_NOFOLLOW); });
    if (in < 0) return -1;
    // Only the permission bits travel: the copy belongs to whoever moves it, so a set-user-id
    // or set-group-id bit must not come along.
    const int out = Retry(
        [&] { return ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777); });
    if (out < 0) {
        const int saved = errno;
        ::close(in);
        errno = saved;
        return -1;
    }
    bool ok = true;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = Retry([&] { return ::read(in, buffer, sizeof buffer); });
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = Retry([&] { return ::write(out, buffer + done, got - done); });
            if (put <= 0)
                ok = false;
            else
                done += put;
        }
        if (!ok) break;
    }
    // The copy reaches the disk before the original goes, so a crash cannot lose both.
    if (ok && ::fsync(out) != 0) ok = false;
    int saved = errno;
    ::close(in);
    if (::close(out) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && ::unlink(from) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(to);
        errno = saved;
        return -1;
    }
    return 0;
}

// rename() that fails with EEXIST instead of replacing an existing target.
int RenameNoReplace(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno == EXDEV) return MoveAcrossFileSystems(from, to);
    if (errno != EINVAL && errno != ENOSYS) return -1;

    // The file system has no no-replace rename. A file is linked under the new name (which
    // fails when the name is taken) and then unlinked under the old one.
    struct stat st;
    if (::lstat(from, &st) != 0) return -1;
    if (!S_ISDIR(st.st_mode)) {
        if (::link(from, to) == 0) {
            if (::unlink(from) == 0) return 0;
            const int saved = errno;
            ::unlink(to);
            errno = saved;
            return -1;
        }
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return -1;
    }
    // Folders, and file systems without hard links: check, then rename.
    if (::lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from, to);
}

}  // namespace

class FileImpl {
public:
    FILE* stream = nullptr;
    bool keepOpen = false;
};

File::File() = default;

File::~File() {
    if (m_impl && m_impl->stream && !m_impl->keepOpen) std::fclose(m_impl->stream);
}

bool File::Construct(const String* path, const char* mode, bool keepOpen) {
    if (m_impl) return ORVI_FAIL(kFail, E_ALREADY_INIT);
    if (!mode) return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    std::string text;
    if (const uint32_t code = ToUtf8(path, text)) return ORVI_FAIL(kSilentFail, code);
    return Open(text.c_str(), mode, keepOpen);
}

bool File::Construct(const char* path, const char* mode) {
    if (m_impl) return ORVI_FAIL(kFail, E_ALREADY_INIT);
    if (!path || !mode) return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    return Open(path, mode, false);
}

bool File::Open(const char* path, const char* mode, bool keepOpen) {
    if (!ORVI_CONSTRUCT_BODY(m_impl, kSilentFail)) return false;
    std::string fullMode;
    try {
        fullMode = CloseOnExecMode(mode);
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kSilentFail, E_OUT_OF_MEMORY);
    }
    FILE* stream = std::fopen(path, fullMode.c_str());
    // A folder opens as a stream here but not as a file; refuse it as an open failure.
    if (stream) {
        struct stat st;
        if (::fstat(::fileno(stream), &st) == 0 && S_ISDIR(st.st_mode)) {
            std::fclose(stream);
            stream = nullptr;
            errno = EISDIR;
        }
    }
    if (!stream) {
        const int error = errno;
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "OpenFile - Fail to open file(%s). errno = %d",
                         path, error);
    }
    m_impl->stream = stream;
    m_impl->keepOpen = keepOpen;
    return true;
}

unsigned long File::Read(void* buffer, unsigned long size, unsigned long count) {
    if (!m_impl || !m_impl->stream || !buffer || size == 0) return 0;
    if (count > SIZE_MAX / size) return 0;  // the byte count would wrap
    return std::fread(buffer, size, count, m_impl->stream);
}

unsigned long File::Write(const void* data, unsigned long size, unsigned long count) {
    if (!m_impl || !m_impl->stream || !data || size == 0) return 0;
    if (count > SIZE_MAX / size) return 0;
    return std::fwrite(data, size, count, m_impl->stream);
}

int File::Seek(long offset, int origin) {
    if (!m_impl || !m_impl->stream) return -1;
    return std::fseek(m_impl->stream, offset, origin);
}

long File::Tell() {
    if (!m_impl || !m_impl->stream) return -1;
    return std::ftell(m_impl->stream);
}

int File::Eof() {
    if (!m_impl || !m_impl->stream) return -1;
    return std::feof(m_impl->stream);
}

int File::Error() {
    if (!m_impl || !m_impl->stream) return -1;
    return std::ferror(m_impl->stream);
}

FILE* File::GetFilePointer() {
    return m_impl ? m_impl->stream : nullptr;
}

int File::IsAccessible(const String* path, int mode) {
    std::string text;
    if (ToUtf8(path, text) != 0) return -1;
    return IsAccessible(text.c_str(), mode);
}

int File::IsAccessible(const char* path, int mode) {
    if (!path) return -1;
    if (mode != 0 && mode != 2 && mode != 4 && mode != 6) {
        errno = EINVAL;
        return -1;
    }
    const int access = (mode & 2 ? W_OK : 0) | (mode & 4 ? R_OK : 0);
    return ::access(path, access == 0 ? F_OK : access) == 0 ? 0 : -1;
}

int File::Unlink(const String* path) {
    std::string text;
    if (ToUtf8(path, text) != 0) return -1;
    return Unlink(text.c_str());
}

int File::Unlink(const char* path) {
    if (!path) return -1;
    return ::unlink(path) == 0 ? 0 : -1;
}

int File::Rename(const String* from, const String* to) {
    std::string fromText, toText;
    if (ToUtf8(from, fromText) != 0 || ToUtf8(to, toText) != 0) return -1;
    return RenameNoReplace(fromText.c_str(), toText.c_str());
}

int File::Rename(const char* from, const char* to) {
    if (!from || !to) return -1;
    return RenameNoReplace(from, to);
}

}  // namespace Orvi
