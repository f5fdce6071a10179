#include "StoredPathFiles/StoredPathFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "orvi/UniqueFd.h"

namespace StoredPathFiles {

namespace {

// Bounds the counter of createExclusive: a folder with this many names taken is not usable.
constexpr int kMaxCounter = 100000;

// The counters createExclusive took last, by folder, stem and extension (a bounded memory: it
// only spares look-ups, any free name being as good).
class CounterMemory {
public:
    int after(const std::string& key) {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto found = m_taken.find(key);
        return found == m_taken.end() ? 0 : found->second + 1;
    }
    void took(const std::string& key, int n) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_taken.size() >= kMaxKeys) m_taken.clear();
        m_taken[key] = n;
    }

private:
    static constexpr size_t kMaxKeys = 4096;
    std::mutex m_lock;
    std::unordered_map<std::string, int> m_taken;
};

CounterMemory& TakenCounters() {
    static CounterMemory memory;
    return memory;
}

// The root without trailing "/"; empty when it is no usable root.
std::string NormalRoot(const std::string& root) {
    std::string r = root;
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    if (r.empty() || r[0] != '/' || r == "/" || r.find('\0') != std::string::npos) return {};
    return r;
}

// The components of the path below the root; empty when the path is not strictly inside.
std::vector<std::string> Components(const std::string& root, const std::string& path) {
    const std::string base = NormalRoot(root);
    if (base.empty() || path.find('\0') != std::string::npos) return {};
    if (path.size() <= base.size() + 1 || path.compare(0, base.size(), base) != 0 ||
        path[base.size()] != '/')
        return {};
    std::vector<std::string> parts;
    size_t start = base.size() + 1;
    while (true) {
        const size_t end = path.find('/', start);
        std::string part = path.substr(start, end == std::string::npos ? end : end - start);
        if (part.empty() || part == "." || part == "..") return {};
        parts.push_back(std::move(part));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

using Fd = Orvi::UniqueFd;

// Opens the folder that holds the path's last component, walking from the root without
// following links; the last component is given back in name.
bool OpenParent(const std::string& root, const std::string& path, Fd& folder, std::string& name) {
    std::vector<std::string> parts = Components(root, path);
    if (parts.empty()) return false;
    folder.reset(::open(NormalRoot(root).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.ok()) return false;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const int next = ::openat(folder.get(), parts[i].c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        folder.reset(next);
        if (!folder.ok()) return false;
    }
    name = parts.back();
    return true;
}

bool IsRegular(int folder, const std::string& name, struct stat* out = nullptr) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (out) *out = st;
    return true;
}

// Opens a regular file (never through a link) inside the root.
int OpenRegular(const std::string& root, const std::string& path, int flags) {
    Fd folder;
    std::string name;
    if (!OpenParent(root, path, folder, name)) return -1;
    // Non-blocking, so that a FIFO planted under the name cannot hold the open.
    const int fd =
        ::openat(folder.get(), name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool isInside(const std::string& root, const std::string& path) {
    return !Components(root, path).empty();
}

bool removeFile(const std::string& root, const std::string& path) {
    Fd folder;
    std::string name;
    if (!OpenParent(root, path, folder, name) || !IsRegular(folder.get(), name)) return false;
    return ::unlinkat(folder.get(), name.c_str(), 0) == 0;
}

bool removeEmptyFolder(const std::string& root, const std::string& path) {
    Fd folder;
    std::string name;
    if (!OpenParent(root, path, folder, name)) return false;
    struct stat st {};
    if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(st.st_mode))
        return false;
    return ::unlinkat(folder.get(), name.c_str(), AT_REMOVEDIR) == 0;
}

bool hasContent(const std::string& root, const std::string& path) {
    Fd folder;
    std::string name;
    struct stat st {};
    return OpenParent(root, path, folder, name) && IsRegular(folder.get(), name, &st) &&
           st.st_size > 0;
}

int openForReading(const std::string& root, const std::string& path) {
    return OpenRegular(root, path, O_RDONLY);
}

std::string createExclusive(const std::string& root, const std::string& stem,
                            const std::string& extension) {
    const std::string base = NormalRoot(root);
    if (base.empty() || stem.empty() || stem.find('/') != std::string::npos ||
        extension.find('/') != std::string::npos || stem == "." || stem == "..")
        return {};
    std::error_code ec;
    std::filesystem::create_directories(base, ec);
    Fd folder(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.ok()) return {};
    // Many notes of one name in one moment ask for the same stem: the search starts after the
    // counter the last one of that stem took, instead of trying every taken name again.
    const std::string key = base + "/" + stem + extension;
    int n = TakenCounters().after(key);
    for (; n <= kMaxCounter; ++n) {
        const std::string name =
            n == 0 ? stem + extension : stem + "_" + std::to_string(n) + extension;
        const int fd = ::openat(folder.get(), name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            TakenCounters().took(key, n);
            return base + "/" + name;
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

bool ensureRegularFile(const std::string& root, const std::string& path) {
    Fd folder;
    std::string name;
    if (!OpenParent(root, path, folder, name)) return false;
    const int fd = ::openat(folder.get(), name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == EEXIST && IsRegular(folder.get(), name);
}

bool copyContent(const std::string& fromRoot, const std::string& from, const std::string& toRoot,
                 const std::string& to) {
    Fd source(OpenRegular(fromRoot, from, O_RDONLY));
    if (!source.ok()) return false;
    Fd target(OpenRegular(toRoot, to, O_WRONLY));
    if (!target.ok()) return false;
    // Truncating only a file that holds bytes: ext4 writes back a truncated-then-rewritten file
    // when it is closed, which a new (empty) thumbnail does not need.
    struct stat st {};
    if (::fstat(target.get(), &st) != 0 || (st.st_size > 0 && ::ftruncate(target.get(), 0) != 0))
        return false;
    char buffer[64 * 1024];
    while (true) {
        const ssize_t n = ::read(source.get(), buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (!Orvi::WriteAllBytes(target.get(), buffer, static_cast<size_t>(n))) return false;
    }
}

}  // namespace StoredPathFiles
