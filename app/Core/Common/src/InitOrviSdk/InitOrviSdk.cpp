#include "InitOrviSdk/InitOrviSdk.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "orvi/ByteReader.h"
#include "orvi/Directory.h"
#include "orvi/Fail.h"
#include "orvi/Log.h"
#include "orvi/System.h"
#include "orvi/UniqueFd.h"

namespace InitOrviSdk {

namespace {

constexpr const char* kTag = "[Init_OrviSdk] ";
constexpr Orvi::FailSite kFail{kTag, 0};
constexpr uint64_t kMegabyte = 1048576;
// Note cache folders are a few levels deep; a deeper tree is not walked further (its deletion
// fails and ends the trim).
constexpr int kMaxDepth = 64;

using Fd = Orvi::UniqueFd;

// Opens without touching the access time, which orders the caches for the trim (only the
// owner may ask for that; others open plainly).
int OpenAt(int dirfd, const char* name, int flags) {
    const int fd = ::openat(dirfd, name, flags | O_NOATIME);
    if (fd >= 0 || errno != EPERM) return fd;
    return ::openat(dirfd, name, flags);
}

// The folder name at (dirfd, name) opened for listing; a symbolic link is not followed (the open
// fails).
int OpenFolderAt(int dirfd, const char* name) {
    return OpenAt(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The regular files below an open folder; false when a folder in it cannot be listed.
bool TreeSizeOf(int fd, int depth, uint64_t& size) {
    if (depth > kMaxDepth) return false;
    std::vector<Orvi::DirectoryEntry> entries;
    if (!Orvi::Directory::ListEntries(fd, entries, true)) return false;
    for (const Orvi::DirectoryEntry& entry : entries) {
        if (S_ISREG(entry.status.st_mode)) {
            size += static_cast<uint64_t>(entry.status.st_size);
        } else if (S_ISDIR(entry.status.st_mode)) {
            Fd sub(OpenFolderAt(fd, entry.name.c_str()));
            if (sub.get() < 0 || !TreeSizeOf(sub.get(), depth + 1, size)) {
                ORVI_LOG(0, kTag, "GetTreeSize - Fail to walk [%s]", entry.name.c_str());
                return false;
            }
        }
    }
    return true;
}

// The first 4 bytes of a file of the folder as a little-endian unsigned value; false when the
// file is missing, a link, not a regular file or shorter.
bool ReadWordAt(int dirfd, const std::string& name, uint32_t& value) {
    Fd file(OpenAt(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) return false;
    struct stat st;
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    uint8_t bytes[4];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::read(file.get(), bytes + got, sizeof bytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    Orvi::ByteReader reader(bytes, got);
    return reader.u32(value);
}

// Deletes what an open folder holds; deleted receives the bytes of the regular files removed.
bool EmptyFolder(int fd, int depth, const std::string& path, uint64_t& deleted) {
    if (depth > kMaxDepth) return false;
    std::vector<Orvi::DirectoryEntry> entries;
    if (!Orvi::Directory::ListEntries(fd, entries, true)) {
        ORVI_LOG(0, kTag, "DeleteDirectory - Fail to list [%s]", path.c_str());
        return false;
    }
    for (const Orvi::DirectoryEntry& entry : entries) {
        const std::string entryPath = path + "/" + entry.name;
        if (S_ISDIR(entry.status.st_mode)) {
            Fd sub(OpenFolderAt(fd, entry.name.c_str()));
            if (sub.get() < 0 || !EmptyFolder(sub.get(), depth + 1, entryPath, deleted) ||
                ::unlinkat(fd, entry.name.c_str(), AT_REMOVEDIR) != 0) {
                ORVI_LOG(0, kTag, "DeleteDirectory - Fail DeleteDirectory [%s]", entryPath.c_str());
                return false;
            }
            continue;
        }
        // Files, links (the link itself) and anything else.
        if (::unlinkat(fd, entry.name.c_str(), 0) != 0) {
            ORVI_LOG(0, kTag, "DeleteDirectory - Fail DeleteFile [%s]", entryPath.c_str());
            return false;
        }
        if (S_ISREG(entry.status.st_mode)) deleted += static_cast<uint64_t>(entry.status.st_size);
    }
    return true;
}

// Deletes the folder name of an open folder with everything below it.
bool DeleteFolderAt(int dirfd, const std::string& name, const std::string& path,
                    uint64_t& deleted) {
    Fd fd(OpenFolderAt(dirfd, name.c_str()));
    if (fd.get() < 0) {
        ORVI_LOG(0, kTag, "DeleteDirectory - Fail to open [%s]", path.c_str());
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN);
    }
    uint64_t bytes = 0;
    const bool emptied = EmptyFolder(fd.get(), 0, path, bytes);
    deleted = bytes;
    if (!emptied || ::unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) != 0)
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN);
    ORVI_LOG(0, kTag, "DeleteDirectory - [%s] is deleted", path.c_str());
    return true;
}

// Splits a folder path into its parent (opened following links, as any path the program is
// given) and its last component, which is never followed.
bool OpenParent(const std::string& folder, Fd& parent, std::string& name) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.rfind('/');
    const std::string parentPath =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return false;
    parent.reset(::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return parent.get() >= 0;
}

// The folder itself opened for listing, its last component not followed.
int OpenFolder(const std::string& folder) {
    Fd parent;
    std::string name;
    if (!OpenParent(folder, parent, name)) return -1;
    return OpenFolderAt(parent.get(), name.c_str());
}

// The document library builds a note's cache folder under "<name>.part-<pid>-XXXXXX" and gives a
// second holder of a note "<name>.own-<pid>-XXXXXX"; it sweeps those of ended processes itself.
bool IsWriterScratch(const std::string& name) {
    return name.find(".part-") != std::string::npos || name.find(".own-") != std::string::npos;
}

// True while a note holds the folder open for writing: its ".lock" carries an exclusive lock.
// The probe takes a shared lock without waiting and lets it go at once.
bool IsHeldByANote(int folder) {
    Fd lock(::openat(folder, kLockFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (lock.get() < 0) return false;
    if (::flock(lock.get(), LOCK_SH | LOCK_NB) != 0) return errno == EWOULDBLOCK;
    ::flock(lock.get(), LOCK_UN);
    return false;
}

struct Candidate {
    std::string name;
    struct timespec accessed;
};

}  // namespace

uint64_t CacheLimitBytes(int maxCacheSizeMb) {
    return static_cast<uint64_t>(std::max(maxCacheSizeMb, kMinCacheSizeMb)) * kMegabyte;
}

uint64_t BytesToFree(uint64_t size, uint64_t limit) {
    if (size <= limit) return 0;
    // The limit is at most 2^31 megabytes, so the product cannot overflow.
    return size - limit * kTrimTargetPercent / 100;
}

bool GetDirectorySize(const std::string& folder, uint64_t& size) {
    size = 0;
    Fd fd(OpenFolder(folder));
    std::vector<Orvi::DirectoryEntry> entries;
    if (fd.get() < 0 || !Orvi::Directory::ListEntries(fd.get(), entries, true)) {
        ORVI_LOG(0, kTag, "GetDirectorySize - Fail to list [%s]", folder.c_str());
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN);
    }
    uint64_t total = 0;
    for (const Orvi::DirectoryEntry& entry : entries) {
        if (!S_ISDIR(entry.status.st_mode)) continue;
        Fd sub(OpenFolderAt(fd.get(), entry.name.c_str()));
        if (sub.get() < 0) continue;
        uint32_t cached = 0;
        if (ReadWordAt(sub.get(), kSizeFileName, cached)) {
            total += cached;
            continue;
        }
        // What can be walked is counted; an unreadable part below counts as nothing.
        uint64_t walked = 0;
        TreeSizeOf(sub.get(), 1, walked);
        total += walked;
    }
    ORVI_LOG(0, kTag, "Total Orvi SDK Directory Size = %llu",
             static_cast<unsigned long long>(total));
    size = total;
    return true;
}

bool GetTreeSize(const std::string& folder, uint64_t& size) {
    size = 0;
    Fd fd(OpenFolder(folder));
    uint64_t total = 0;
    if (fd.get() < 0 || !TreeSizeOf(fd.get(), 0, total)) {
        ORVI_LOG(0, kTag, "GetTreeSize - Fail to list [%s]", folder.c_str());
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN);
    }
    size = total;
    return true;
}

bool DeleteDirectory(const std::string& folder, uint64_t& deleted) {
    deleted = 0;
    Fd parent;
    std::string name;
    if (!OpenParent(folder, parent, name)) {
        ORVI_LOG(0, kTag, "DeleteDirectory - Fail to open [%s]", folder.c_str());
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN);
    }
    return DeleteFolderAt(parent.get(), name, folder, deleted);
}

int DeleteOldestSubDirectory(const std::string& folder, bool all, uint64_t bytesToFree,
                             uint64_t& freed) {
    freed = 0;
    Fd fd(OpenFolder(folder));
    std::vector<Orvi::DirectoryEntry> entries;
    if (fd.get() < 0 || !Orvi::Directory::ListEntries(fd.get(), entries, true)) {
        ORVI_LOG(0, kTag, "DeleteOldestSubDirectory - Fail to list [%s]", folder.c_str());
        ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN);
        return kTrimFailed;
    }
    std::vector<Candidate> candidates;
    for (const Orvi::DirectoryEntry& entry : entries) {
        if (!S_ISDIR(entry.status.st_mode)) continue;
        // A folder a note is writing is never a candidate, not even when every cache goes:
        // removing it would lose the holder's unsaved changes.
        if (IsWriterScratch(entry.name)) continue;
        int64_t state = 0;
        Fd sub(OpenFolderAt(fd.get(), entry.name.c_str()));
        if (sub.get() < 0) continue;
        if (IsHeldByANote(sub.get())) {
            ORVI_LOG(0, kTag, "DeleteOldestSubDirectory - [%s] is held by an open note",
                     entry.name.c_str());
            continue;
        }
        uint32_t word = 0;
        const int probe = ::faccessat(sub.get(), kStateFileName, F_OK, AT_SYMLINK_NOFOLLOW);
        if (probe != 0) {
            ORVI_LOG(0, kTag, "DeleteOldestSubDirectory - no cache state in [%s]",
                     entry.name.c_str());
        } else if (!ReadWordAt(sub.get(), kStateFileName, word)) {
            ORVI_LOG(0, kTag, "DeleteOldestSubDirectory - Fail to read cache state of [%s]",
                     entry.name.c_str());
            state = -1;
        } else {
            state = static_cast<int32_t>(word);
        }
        if (state == 0 || all) candidates.push_back({entry.name, entry.status.st_atim});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.accessed.tv_sec != b.accessed.tv_sec) return a.accessed.tv_sec < b.accessed.tv_sec;
        if (a.accessed.tv_nsec != b.accessed.tv_nsec)
            return a.accessed.tv_nsec < b.accessed.tv_nsec;
        return a.name < b.name;
    });
    for (const Candidate& candidate : candidates) {
        if (freed >= bytesToFree) break;
        if (candidate.name.empty()) return kTrimNoCandidatePath;
        uint64_t deleted = 0;
        const bool ok =
            DeleteFolderAt(fd.get(), candidate.name, folder + "/" + candidate.name, deleted);
        freed += deleted;
        if (!ok) return kTrimFailed;
    }
    return kTrimDone;
}

bool SdkCacheDirectory::Init(const std::string& cacheRoot, int screenWidth, int screenHeight,
                             int maxCacheSizeMb) {
    ORVI_LOG(0, kTag, "Init - screen_width = %d, screen_height = %d, maxCacheSize = %d M",
             screenWidth, screenHeight, maxCacheSizeMb);
    if (cacheRoot.empty())
        return ORVI_FAIL(kFail, E_INVALID_ARG, "Init() : app directory is INVALID");
    struct stat st;
    if (::stat(cacheRoot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "Init() : Fail to access app directory. errno = %d", errno);

    std::string root = cacheRoot;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    const std::string dir = (root == "/" ? "" : root) + "/" + kSdkCacheFolderName;
    if (dir.size() > static_cast<size_t>(Orvi::System::MAX_CACHE_PATH))
        return ORVI_FAIL(kFail, E_INVALID_ARG, "Init() : sdk cache path is too long");

    struct stat own;
    if (::lstat(dir.c_str(), &own) != 0) {
        if (::mkdir(dir.c_str(), 0700) != 0)
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "Init() : Fail to make the app sdk cache directory. errno = %d",
                             errno);
        m_checked = true;
    } else if (S_ISLNK(own.st_mode)) {
        // A folder the user put elsewhere: the SDK may use it, the trim never deletes through
        // it.
        if (::stat(dir.c_str(), &own) != 0 || !S_ISDIR(own.st_mode))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "Init() : the app sdk cache directory is no folder");
        ORVI_LOG(0, kTag, "Init() : [%s] is a link, not trimmed", dir.c_str());
        m_checked = true;
    } else if (!S_ISDIR(own.st_mode)) {
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "Init() : the app sdk cache directory is no folder");
    }

    const std::string marker = dir + "/" + kNoMediaFileName;
    Fd markerFd(
        ::open(marker.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    if (markerFd.get() < 0 && errno != ELOOP && errno != EEXIST)
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "Init() : Fail to make the .nomedia file in app sdk directory. errno = %d",
                         errno);

    if (!m_checked) {
        m_checked = true;
        const uint64_t limit = CacheLimitBytes(maxCacheSizeMb);
        uint64_t size = 0;
        if (GetDirectorySize(dir, size) && size > limit) {
            uint64_t freed = 0;
            const int result =
                DeleteOldestSubDirectory(dir, false, BytesToFree(size, limit), freed);
            if (result != kTrimDone) {
                ORVI_LOG(0, kTag, "Fail to delete the oldest cache directory!!");
                if (result == kTrimNoCandidatePath)
                    ORVI_LOG(0, kTag, "There is no removable directory!!");
            }
            ORVI_LOG(0, kTag, "DeleteOldestSubDirectory (before : %llu; after : %llu)",
                     static_cast<unsigned long long>(size),
                     static_cast<unsigned long long>(size - std::min(size, freed)));
        }
    }

    Orvi::System::SetScreenSize(screenWidth, screenHeight);
    if (!Orvi::System::SetSDKCacheDirectoryPath(dir.c_str()))
        return ORVI_FAIL(kFail, E_INVALID_ARG, "Init() : sdk cache path is not taken");
    return true;
}

bool Init(const std::string& cacheRoot, int screenWidth, int screenHeight, int maxCacheSizeMb) {
    static SdkCacheDirectory process;
    return process.Init(cacheRoot, screenWidth, screenHeight, maxCacheSizeMb);
}

}  // namespace InitOrviSdk
