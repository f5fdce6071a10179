#include "orvi/Directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "orvi/Fail.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviBase_Directory]:", 0};

bool RemoveContents(int dirFd);

// Removes the entry `name` of the open folder parentFd. A folder is emptied first; anything
// else, symbolic links included, is unlinked itself.
bool RemoveEntry(int parentFd, const DirectoryEntry& entry) {
    const char* name = entry.name.c_str();
    unsigned char type = entry.type;
    if (type == DT_UNKNOWN) {
        struct stat st;
        if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
        type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
    }
    if (type != DT_DIR) return ::unlinkat(parentFd, name, 0) == 0;

    // O_NOFOLLOW: a folder swapped for a link meanwhile is not entered.
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR) return ::unlinkat(parentFd, name, 0) == 0;
        // A folder that cannot be read can still go when it is empty.
        if (::unlinkat(parentFd, name, AT_REMOVEDIR) == 0) return true;
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN);
    }
    const bool emptied = RemoveContents(fd);
    ::close(fd);
    if (emptied && ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0) return true;
    return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN);
}

// Removes everything in the open folder; stops at the first entry that cannot be removed.
bool RemoveContents(int dirFd) {
    std::vector<DirectoryEntry> entries;
    if (!Directory::ListEntries(dirFd, entries)) return false;
    for (const DirectoryEntry& entry : entries)
        if (!RemoveEntry(dirFd, entry)) return false;
    return true;
}

bool RemoveTree(const char* path) {
    std::string folder;
    try {
        folder = path;
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    // "link/" would resolve the link; the folder is named without trailing slashes.
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty() || folder == "/") return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN);

    struct stat st;
    if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (::unlink(folder.c_str()) == 0) return true;
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN);
    }
    // A folder that cannot be opened (a missing one) is not an error yet; removing it decides.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        const bool emptied = RemoveContents(fd);
        ::close(fd);
        if (!emptied) return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN);
    }
    if (::rmdir(folder.c_str()) == 0) return true;
    return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN);
}

}  // namespace

bool Directory::ListEntries(int dirFd, std::vector<DirectoryEntry>& entries, bool withStatus) {
    // A duplicate is listed, so that closing the listing leaves dirFd open.
    const int listFd = ::dup(dirFd);
    if (listFd < 0) return false;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return false;
    }
    ::rewinddir(dir);
    bool ok = true;
    try {
        errno = 0;
        while (const dirent* d = ::readdir(dir)) {
            if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) {
                DirectoryEntry entry;
                entry.type = d->d_type;
                if (!withStatus ||
                    ::fstatat(dirFd, d->d_name, &entry.status, AT_SYMLINK_NOFOLLOW) == 0) {
                    entry.name = d->d_name;
                    entries.push_back(std::move(entry));
                }
            }
            errno = 0;  // readdir's end and its failure differ only in errno
        }
        if (errno != 0) ok = false;
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    ::closedir(dir);
    return ok;
}

bool Directory::Construct(const String*) {
    return true;
}

int Directory::MakeDirectory(const String* path) {
    if (!path) return ORVI_FAIL_AS(-1, kFail, E_INVALID_ARG);
    std::string text;
    if (const uint32_t code = ToUtf8(path, text)) return ORVI_FAIL_AS(-1, kFail, code);
    return MakeDirectory(text.c_str());
}

int Directory::MakeDirectory(const char* path) {
    if (!path) return -1;
    return ::mkdir(path, 0777) == 0 ? 0 : -1;
}

bool Directory::RemoveDirectoryW(const String* path) {
    std::string text;
    if (const uint32_t code = ToUtf8(path, text)) return ORVI_FAIL(kFail, code);
    return RemoveTree(text.c_str());
}

bool Directory::RemoveDirectoryW(const char* path) {
    if (!path) return ORVI_FAIL(kFail, E_INVALID_ARG);
    return RemoveTree(path);
}

}  // namespace Orvi
