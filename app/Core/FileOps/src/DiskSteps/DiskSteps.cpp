/*
 * Carries out single changes on disk through POSIX calls and reports failure by a return value,
 * with errno giving the reason for the operations that change entries. A change to a folder's
 * entries is followed by an fsync of that folder, whose result is ignored because the change has
 * already happened. A copy is built under a temporary name beside its target and renamed into
 * place only once complete and synced, so the target's name does not show a half-written file.
 * Fault points between the steps let a hook fail or stop the work there.
 */
#include "DiskSteps/DiskSteps.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "FaultPoint/FaultPoint.h"
#include "orvi/UniqueFd.h"

namespace FileOps {

namespace {

constexpr const char* kTemporaryPrefix = ".kavel-part-";
constexpr size_t kHashDigits = 16;
constexpr size_t kCopyBlock = 1 << 16;

// The result must stay the same from run to run, because a later copy finds an unfinished one by
// recomputing its name. Bytes are taken as unsigned so that those from 0x80 up are not
// sign-extended before the xor; the multiplication wraps modulo 2^64.
uint64_t Fnv1a(const std::string& text) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Keeps errno across clean-up that may change it.
class ErrnoKeeper {
public:
    ErrnoKeeper() : m_errno(errno) {}
    ~ErrnoKeeper() { errno = m_errno; }
    ErrnoKeeper(const ErrnoKeeper&) = delete;
    ErrnoKeeper& operator=(const ErrnoKeeper&) = delete;

private:
    int m_errno;
};

bool SyncFd(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// True with got at 0 means end of file. A read may also deliver fewer bytes than asked for, so
// callers loop.
bool ReadSome(int fd, char* buffer, size_t size, ssize_t& got) {
    for (;;) {
        got = ::read(fd, buffer, size);
        if (got >= 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives an empty string.
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporary name stays in the target's folder, so the final rename cannot cross file systems.
// It depends on the target's path alone, so two copies to one target at the same time would share
// it.
std::string temporaryNameFor(const std::string& target) {
    char digits[kHashDigits + 1];
    // Zero padding keeps the hash at exactly 16 digits, the length and lowercase form
    // isTemporaryName insists on.
    std::snprintf(digits, sizeof digits, "%016llx",
                  static_cast<unsigned long long>(Fnv1a(nameOf(target))));
    const std::string folder = folderOf(target);
    return (folder.empty() ? std::string() : folder + "/") + kTemporaryPrefix + digits;
}

bool isTemporaryName(const std::string& path) {
    const std::string name = nameOf(path);
    const std::string prefix = kTemporaryPrefix;
    if (name.size() != prefix.size() + kHashDigits || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Because lstat does not follow links, a dangling link counts as existing. An entry that cannot be
// examined counts as absent.
bool entryExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool isRealFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Counts UTF-16 units, not bytes: "é" is two bytes, of which the second is skipped, giving 1; an
// emoji of four bytes starting with 0xF0 gives 2.
size_t textLength(const std::string& utf8) {
    size_t units = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte
        units += c >= 0xF0 ? 2 : 1;        // four-byte sequences are surrogate pairs
    }
    return units;
}

bool syncFolder(const std::string& path) {
    Orvi::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.ok()) return false;
    return SyncFd(fd.get());
}

MoveResult moveEntry(const std::string& source, const std::string& target, bool replace) {
    if (source.empty() || target.empty()) {
        errno = EINVAL;
        return MoveResult::Failed;
    }
    // A refusal here imitates a rename across file systems, so errno is changed from the hook's
    // EIO to EXDEV.
    if (!passFaultPoint("same-device")) {
        errno = EXDEV;
        return MoveResult::CrossDevice;
    }
    // A file replacing a file goes over it in one rename; anything else must find no target.
    const bool overTarget = replace && isRegularFile(source) && isRegularFile(target);
    // RENAME_NOREPLACE makes the kernel test for the target and rename in one step, so an entry
    // created meanwhile is not overwritten.
    const int done = overTarget ? ::renameat(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str())
                                : ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(),
                                              RENAME_NOREPLACE);
    if (done != 0) {
        if (errno == EEXIST) return MoveResult::TargetExists;
        if (errno == EXDEV) return MoveResult::CrossDevice;
        return MoveResult::Failed;
    }
    // The points after a step that took place only ever stop the process.
    passFaultPoint("moved");
    const std::string from = folderOf(source);
    const std::string to = folderOf(target);
    // The new name's folder is synced before the old one's; a rename within one folder needs a
    // single sync.
    syncFolder(to);
    if (from != to) syncFolder(from);
    return MoveResult::Moved;
}

// The new file is created with mode 0644, less the umask; the source's mode and times are not
// carried over.
bool copyFile(const std::string& source, const std::string& target, bool replace) {
    // This early test only saves a useless copy. A target that appears later is caught by
    // RENAME_NOREPLACE at the end.
    if (!replace && entryExists(target)) {
        errno = EEXIST;
        return false;
    }
    Orvi::UniqueFd in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.ok()) return false;
    struct stat st {};
    // Asks the open descriptor rather than the path, so the type tested is that of the file that
    // will be read.
    if (::fstat(in.get(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    const std::string part = temporaryNameFor(target);
    ::unlink(part.c_str());  // a copy that never finished
    Orvi::UniqueFd out(
        ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out.ok()) return false;
    // Removes the part file on a failure. The keeper is destroyed last, so the caller sees the
    // errno of the step that failed, not of the close or unlink.
    auto fail = [&] {
        ErrnoKeeper keep;
        out.reset();
        ::unlink(part.c_str());
        return false;
    };
    if (!passFaultPoint("copy-opened")) return fail();
    std::vector<char> buffer(kCopyBlock);
    for (;;) {
        ssize_t got = 0;
        if (!ReadSome(in.get(), buffer.data(), buffer.size(), got)) return fail();
        if (got == 0) break;
        if (!Orvi::WriteAllBytes(out.get(), buffer.data(), static_cast<size_t>(got))) return fail();
    }
    if (!passFaultPoint("copy-written")) return fail();
    // The data must be on disk before the rename; otherwise a crash could leave the target's name
    // on incomplete contents.
    if (!SyncFd(out.get())) return fail();
    // The descriptor is released so that it is not closed twice, and closed by hand because close
    // can still report a write error.
    if (::close(out.release()) != 0) return fail();
    if (!passFaultPoint("copy-synced")) return fail();
    const int placed =
        replace ? ::renameat(AT_FDCWD, part.c_str(), AT_FDCWD, target.c_str())
                : ::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (placed != 0) return fail();
    passFaultPoint("copy-placed");
    syncFolder(folderOf(target));
    return true;
}

// An existing entry makes mkdir fail, so true means that this call created the folder.
bool makeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0) return false;
    syncFolder(folderOf(path));
    passFaultPoint("folder-made");
    return true;
}

bool removeFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0) return false;
    syncFolder(folderOf(path));
    return true;
}

// rmdir refuses a folder that still has entries; pasteFolder and removeTree rely on this to keep
// what they could not clear.
bool removeEmptyFolder(const std::string& path) {
    if (::rmdir(path.c_str()) != 0) return false;
    syncFolder(folderOf(path));
    return true;
}

// False also covers files that cannot be opened or read, so it does not prove a difference. Two
// empty regular files are equal.
bool sameBytes(const std::string& a, const std::string& b) {
    Orvi::UniqueFd first(::open(a.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    Orvi::UniqueFd second(::open(b.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!first.ok() || !second.ok()) return false;
    struct stat sa {
    }, sb{};
    if (::fstat(first.get(), &sa) != 0 || ::fstat(second.get(), &sb) != 0) return false;
    if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size) return false;
    std::vector<char> x(kCopyBlock), y(kCopyBlock);
    for (;;) {
        ssize_t gotX = 0, gotY = 0;
        if (!ReadSome(first.get(), x.data(), x.size(), gotX)) return false;
        // The sizes matched at the start, so reaching the end of the first file with no difference
        // found settles the answer.
        if (gotX == 0) return true;
        // Regular files give what they hold; a short read of the second is read on.
        size_t filled = 0;
        while (filled < static_cast<size_t>(gotX)) {
            if (!ReadSome(second.get(), y.data() + filled, static_cast<size_t>(gotX) - filled,
                          gotY) ||
                gotY == 0)
                return false;
            filled += static_cast<size_t>(gotY);
        }
        if (std::char_traits<char>::compare(x.data(), y.data(), static_cast<size_t>(gotX)) != 0)
            return false;
    }
}

}  // namespace FileOps
