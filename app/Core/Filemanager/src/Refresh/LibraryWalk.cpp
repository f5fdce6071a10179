#include "Refresh/LibraryWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "CoreFail/CoreFail.h"
#include "orvi/Fail.h"
#include "orvi/Log.h"

namespace LibraryWalk {

namespace {

constexpr Orvi::FailSite kFail = kCoreFail;
constexpr const char* kNoteExtension = ".kvx";

struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId&) const = default;
};

// A sub-folder as its parent's listing saw it.
struct SubFolder {
    std::string name;
    FolderId id;
};

// A folder being walked: its sub-folders (the next one to enter at `next`) and its note files,
// listed once. No descriptor stays open: a tree of any depth holds only names.
struct Frame {
    std::string path;
    FolderId id;
    std::vector<SubFolder> folders;
    std::vector<std::string> files;
    size_t next = 0;
};

class Walker {
public:
    explicit Walker(const std::function<void(const std::string&)>& found) : m_found(found) {}

    // Walks from the open root (takes the descriptor), depth first without recursion.
    void walk(int rootFd, const std::string& root) {
        struct stat self {};
        if (::fstat(rootFd, &self) != 0) {
            ::close(rootFd);
            return;
        }
        m_stack.push_back(Frame{root, {self.st_dev, self.st_ino}, {}, {}, 0});
        list(rootFd, m_stack.back());
        ::close(rootFd);
        while (!m_stack.empty()) {
            Frame& frame = m_stack.back();
            if (frame.next >= frame.folders.size()) {
                const Frame done = std::move(frame);
                m_stack.pop_back();
                for (const std::string& name : done.files) m_found(done.path + "/" + name);
                continue;
            }
            const SubFolder sub = frame.folders[frame.next++];
            const std::string child = frame.path + "/" + sub.name;
            m_found(child);
            enter(child, sub.id);
        }
    }

private:
    // Opens the listed sub-folder by its path and pushes its frame. The folder opened must be
    // the one the listing saw (a folder swapped for a link on the way is not entered), must not
    // be one being walked (bind mounts), and must lie within the depth and path limits.
    void enter(const std::string& path, const FolderId& id) {
        if (m_stack.size() > static_cast<size_t>(kMaxDepth) || path.size() >= PATH_MAX) {
            if (!m_limitLogged)
                ORVI_LOG(0, "[CORE] ", "walk() - folders below %s are not read (too deep)",
                         path.c_str());
            m_limitLogged = true;
            return;
        }
        for (const Frame& open : m_stack)
            if (open.id == id) return;
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return;
        struct stat self {};
        if (::fstat(fd, &self) != 0 || !(FolderId{self.st_dev, self.st_ino} == id)) {
            ::close(fd);
            return;
        }
        m_stack.push_back(Frame{path, id, {}, {}, 0});
        list(fd, m_stack.back());
        ::close(fd);
    }

    // The folder's sub-folders and note files, sorted; the descriptor stays open.
    static void list(int fd, Frame& frame) {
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
            // listing does not tell it, and for every folder (its identity).
            unsigned char kind = entry->d_type;
            struct stat st {};
            if (kind == DT_UNKNOWN || kind == DT_DIR) {
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                kind = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (kind == DT_DIR)
                frame.folders.push_back(SubFolder{name, {st.st_dev, st.st_ino}});
            else if (kind == DT_REG && std::strstr(name, kNoteExtension))
                frame.files.emplace_back(name);
        }
        ::closedir(dir);
        std::sort(frame.folders.begin(), frame.folders.end(),
                  [](const SubFolder& a, const SubFolder& b) { return a.name < b.name; });
        std::sort(frame.files.begin(), frame.files.end());
    }

    const std::function<void(const std::string&)>& m_found;
    std::vector<Frame> m_stack;
    bool m_limitLogged = false;
};

}  // namespace

bool walk(const std::string& root, const std::function<void(const std::string&)>& found) {
    if (root.empty() || !found) return ORVI_FAIL(kFail, E_INVALID_ARG, "walk() - no folder");
    std::string base = root;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "walk() - cannot open the folder");
    try {
        Walker(found).walk(fd, base == "/" ? std::string() : base);
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "walk() - out of memory");
    }
    return true;
}

}  // namespace LibraryWalk
