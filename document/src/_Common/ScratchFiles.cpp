#include "_Common/ScratchFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "_Common/Common.h"
#include "orvi/Fail.h"

namespace Orvi::Doc {

namespace {

constexpr const char* kScratchMark = ".part-";
constexpr const char* kOwnMark = ".own-";
constexpr size_t kScratchDigits = 6;
constexpr int kNameAttempts = 100;

// "<target>.part-<pid>-" followed by six hexadecimal digits that differ from call to call.
std::string NextScratchName(const std::string& target, const char* mark = kScratchMark) {
    static std::atomic<unsigned> serial{0};
    const unsigned mix = static_cast<unsigned>(GetCurrentTimeMicroseconds()) * 2654435761u +
                         serial.fetch_add(1) * 40503u;
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "%s%u-%06x", mark, static_cast<unsigned>(::getpid()),
                  mix & 0xFFFFFFu);
    return target + suffix;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The writer's process id when name ends in ".part-<pid>-XXXXXX" (or ".own-<pid>-XXXXXX").
bool ScratchWriter(const std::string& name, pid_t* pid) {
    size_t mark = name.rfind(kScratchMark);
    size_t markLength = std::strlen(kScratchMark);
    const size_t own = name.rfind(kOwnMark);
    if (own != std::string::npos && (mark == std::string::npos || own > mark)) {
        mark = own;
        markLength = std::strlen(kOwnMark);
    }
    if (mark == std::string::npos || mark == 0) return false;
    const char* p = name.c_str() + mark + markLength;
    unsigned long id = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && p - digits < 10) id = id * 10 + unsigned(*p++ - '0');
    if (p == digits || *p++ != '-' || id == 0 || id > 0x7FFFFFFFul) return false;
    for (size_t i = 0; i < kScratchDigits; ++i)
        if (!IsHexDigit(p[i])) return false;
    if (p[kScratchDigits] != '\0') return false;
    *pid = static_cast<pid_t>(id);
    return true;
}

}  // namespace

bool CreateScratchFile(const std::string& target, mode_t mode, std::string* path, int* fd) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = NextScratchName(target);
        const int opened =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (opened >= 0) {
            path->swap(name);
            *fd = opened;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

namespace {

bool CreateFolderMarked(const std::string& target, mode_t mode, const char* mark,
                        std::string* path) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = NextScratchName(target, mark);
        if (::mkdir(name.c_str(), mode) == 0) {
            path->swap(name);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

}  // namespace

bool CreateScratchFolder(const std::string& target, mode_t mode, std::string* path) {
    return CreateFolderMarked(target, mode, kScratchMark, path);
}

bool CreateOwnFolder(const std::string& target, mode_t mode, std::string* path) {
    return CreateFolderMarked(target, mode, kOwnMark, path);
}

bool PlaceScratch(const std::string& scratch, const std::string& target, bool replace,
                  bool* placed) {
    *placed = false;
    if (replace) {
        if (::rename(scratch.c_str(), target.c_str()) != 0) return false;
        *placed = true;
        return true;
    }
    if (::renameat2(AT_FDCWD, scratch.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        *placed = true;
        return true;
    }
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // A file system without the no-replace rename: a folder is renamed only over nothing (or
        // an empty folder), a file is linked, which refuses an existing name.
        struct stat st;
        if (::lstat(scratch.c_str(), &st) != 0) return false;
        if (S_ISDIR(st.st_mode)) {
            if (::lstat(target.c_str(), &st) != 0 &&
                ::rename(scratch.c_str(), target.c_str()) == 0) {
                *placed = true;
                return true;
            }
            error = EEXIST;
        } else if (::link(scratch.c_str(), target.c_str()) == 0) {
            ::unlink(scratch.c_str());
            *placed = true;
            return true;
        } else {
            error = errno;
        }
    }
    if (error != EEXIST && error != ENOTEMPTY) {
        errno = error;
        return false;
    }
    return true;  // someone else put a whole one in place first: it stays
}

bool IsScratchName(const std::string& name) {
    pid_t pid = 0;
    return ScratchWriter(name, &pid);
}

bool IsAbandonedScratchName(const std::string& name) {
    pid_t pid = 0;
    if (!ScratchWriter(name, &pid)) return false;
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

void SweepAbandonedScratch(const std::string& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return;
    try {
        while (struct dirent* e = ::readdir(dir.get())) {
            const std::string name = e->d_name;
            if (!IsAbandonedScratchName(name)) continue;
            const std::string path = folder + "/" + name;
            struct stat st;
            if (::lstat(path.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                LastErrorKeeper keep;
                OrviDeleteDirectory(path.c_str());
            } else {
                ::unlink(path.c_str());
            }
        }
    } catch (const std::bad_alloc&) {
        // Tidying only: what is left goes at a later sweep.
    }
}

}  // namespace Orvi::Doc
