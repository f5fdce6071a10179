/*
 * Acquire resolves the path once, then loops: open, wait for the lock, check that the path still
 * names the locked file, check that it may be written. Members are set only after all of these
 * pass, so a failed call leaves the object unacquired and it can be tried again.
 */
#include "_EndTag/NoteLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "_Common/DocLog.h"
#include "_Common/LogText.h"

namespace Orvi::Doc {

namespace {

// How often a waiter follows the note to a newer file before it gives up: each time another
// rewrite replaced the note while this one waited.
constexpr int kMaxFollows = 10000;

bool SameFile(const struct stat& a, const struct stat& b) {
    // Inode numbers are unique only within one device, so both must match.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool MayRewriteNote(const std::string& path, const struct stat& st) {
    // Mode 0444 & 0222 is 0, which refuses even root, for whom access() would succeed.
    return S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
}

NoteLock::~NoteLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing the last descriptor releases the lock
}

bool NoteLock::Acquire(const std::string& path, const char* operation) {
    if (m_fd >= 0) return ORVI_FAIL(kFail, E_ALREADY_INIT);
    char real[PATH_MAX];
    if (path.empty() || !::realpath(path.c_str(), real)) {
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "%s - Fail to open file[%s]. errno = %d",
                         operation, LogPath(path.c_str()), errno);
    }
    for (int follow = 0; follow < kMaxFollows; ++follow) {
        // Without O_CLOEXEC a program started meanwhile would inherit the descriptor and keep the
        // lock held.
        const int fd = ::open(real, O_RDWR | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "%s - Fail to open file[%s]. errno = %d",
                             operation, LogPath(real), errno);
        }
        int locked;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        struct stat held, named;
        if (locked != 0 || ::fstat(fd, &held) != 0) {
            // Saved first because close may overwrite errno.
            const int err = errno;
            ::close(fd);
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "%s - Fail to lock file[%s]. errno = %d",
                             operation, LogPath(real), err);
        }
        // If a rename put inode 11 in place while this call waited on inode 10, the lock guards a
        // file no longer at the path.
        if (::stat(real, &named) != 0 || !SameFile(held, named)) {
            ::close(fd);  // replaced (or removed) while this rewrite waited: follow the name
            continue;
        }
        if (!MayRewriteNote(real, held)) {
            ::close(fd);
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "%s - the note is read-only [%s]",
                             operation, LogPath(real));
        }
        m_fd = fd;
        m_path = real;
        return true;
    }
    return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "%s - the note keeps changing [%s]", operation,
                     LogPath(real));
}

}  // namespace Orvi::Doc
