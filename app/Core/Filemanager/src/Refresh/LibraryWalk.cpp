#include "Refresh/LibraryWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "CoreFail/CoreFail.h"
#include "orvi/Fail.h"

namespace LibraryWalk {

namespace {

constexpr Orvi::FailSite kFail = kCoreFail;
constexpr const char* kNoteExtension = ".kvx";

struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId&) const = default;
};

class Walker {
public:
    explicit Walker(const std::function<void(const std::string&)>& found) : m_found(found) {}

    // Walks the open folder (takes the descriptor).
    void walkFolder(int fd, const std::string& path, int depth) {
        struct stat self {};
        if (::fstat(fd, &self) != 0) {
            ::close(fd);
            return;
        }
        const FolderId id{self.st_dev, self.st_ino};
        if (std::find(m_open.begin(), m_open.end(), id) != m_open.end()) {
            ::close(fd);
            return;
        }
        std::vector<std::string> folders;
        std::vector<std::string> files;
        list(fd, folders, files);
        m_open.push_back(id);
        for (const std::string& name : folders) {
            const std::string child = path + "/" + name;
            m_found(child);
            if (depth >= kMaxDepth) continue;
            const int childFd =
                ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (childFd >= 0) walkFolder(childFd, child, depth + 1);
        }
        m_open.pop_back();
        ::close(fd);
        for (const std::string& name : files) m_found(path + "/" + name);
    }

private:
    // The folder's sub-folders and note files, sorted; the descriptor stays open.
    static void list(int fd, std::vector<std::string>& folders, std::vector<std::string>& files) {
        const int listFd = ::dup(fd);
        if (listFd < 0) return;
        DIR* dir = ::fdopendir(listFd);
        if (!dir) {
            ::close(listFd);
            return;
        }
        while (const dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            // The entry's own kind (a link is a link); asked of the file system only when the
            // listing does not tell it.
            unsigned char kind = entry->d_type;
            if (kind == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                kind = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (kind == DT_DIR)
                folders.emplace_back(name);
            else if (kind == DT_REG && std::strstr(name, kNoteExtension))
                files.emplace_back(name);
        }
        ::closedir(dir);
        std::sort(folders.begin(), folders.end());
        std::sort(files.begin(), files.end());
    }

    const std::function<void(const std::string&)>& m_found;
    std::vector<FolderId> m_open;
};

}  // namespace

bool walk(const std::string& root, const std::function<void(const std::string&)>& found) {
    if (root.empty() || !found) return ORVI_FAIL(kFail, E_INVALID_ARG, "walk() - no folder");
    std::string base = root;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "walk() - cannot open the folder");
    try {
        Walker(found).walkFolder(fd, base == "/" ? std::string() : base, 0);
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "walk() - out of memory");
    }
    return true;
}

}  // namespace LibraryWalk
