#include "_EndTag/ReplaceFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "_Common/Common.h"

namespace Orvi::Doc {

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool WriteAll(int fd, const uint8_t* p, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads a run of lower-case hexadecimal digits at *p (at most 8) into value.
bool HexField(const char*& p, unsigned* value) {
    const char* start = p;
    unsigned v = 0;
    while ((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f')) {
        if (p - start == 8) return false;
        v = v * 16 + unsigned(*p <= '9' ? *p - '0' : *p - 'a' + 10);
        ++p;
    }
    *value = v;
    return p > start;
}

// The writer's process id when name is exactly prefix + "<pid>-<counter>-<time>.tmp" (hex).
bool WriterOf(const std::string& name, const std::string& prefix, pid_t* pid) {
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    const char* p = name.c_str() + prefix.size();
    unsigned id = 0, counter = 0, time = 0;
    if (!HexField(p, &id) || *p++ != '-' || !HexField(p, &counter) || *p++ != '-' ||
        !HexField(p, &time) || std::strcmp(p, ".tmp") != 0 || id == 0 || id > 0x7FFFFFFFu)
        return false;
    *pid = static_cast<pid_t>(id);
    return true;
}

// Deletes the replacements of target left behind by processes that ended before they could
// finish them. Only names of exactly the replacement pattern of this target count (another
// file whose name extends the target's has replacements that look alike), and only those
// whose writer process no longer exists: a live writer's file is never touched. An empty
// prefix takes the replacements of every target: "." + name + "." + the pattern.
void RemoveAbandoned(const std::string& folder, const std::string& prefix) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return;
    try {
        while (struct dirent* e = ::readdir(dir.get())) {
            pid_t pid = 0;
            if (prefix.empty()) {
                // ".<target>.<pid>-<counter>-<time>.tmp": the pattern follows the target's last
                // "." before the three hexadecimal fields.
                const std::string name = e->d_name;
                if (name.size() < 2 || name[0] != '.') continue;
                const size_t tail = name.rfind('.', name.rfind('-', name.rfind('-') - 1));
                if (tail == std::string::npos || tail == 0 ||
                    !WriterOf(name, name.substr(0, tail + 1), &pid))
                    continue;
            } else if (!WriterOf(e->d_name, prefix, &pid)) {
                continue;
            }
            if (::kill(pid, 0) != 0 && errno == ESRCH) ::unlink((folder + "/" + e->d_name).c_str());
        }
    } catch (const std::bad_alloc&) {
        // Tidying only: what is left goes at the next replacement of the file.
    }
}

// Deferred syncs of this thread: the depth of nested scopes and whether a commit deferred one.
thread_local int t_deferDepth = 0;
thread_local bool t_deferredAny = false;
// The files the scope's commits left unflushed, and whether that list is whole.
constexpr size_t kMaxListedFiles = 256;
thread_local std::vector<std::string> t_deferredFiles;
thread_local bool t_deferredListed = true;

// The folders whose notes swept them at open.
std::mutex g_sweptMutex;
std::set<std::string>& SweptFolders() {
    static std::set<std::string> folders;
    return folders;
}

bool WasSwept(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_sweptMutex);
    return SweptFolders().count(folder) != 0;
}

}  // namespace

DeferredSyncScope::DeferredSyncScope() {
    if (t_deferDepth++ == 0) {
        t_deferredAny = false;
        t_deferredFiles.clear();
        t_deferredListed = true;
    }
}

DeferredSyncScope::~DeferredSyncScope() {
    --t_deferDepth;
}

bool DeferredSyncScope::WroteAny() const {
    return t_deferredAny;
}

const std::vector<std::string>& DeferredSyncScope::Written() const {
    return t_deferredFiles;
}

bool DeferredSyncScope::Listed() const {
    return t_deferredListed;
}

bool SyncFileSystemOf(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

bool SyncFiles(const std::vector<std::string>& paths) {
    std::vector<int> opened;
    struct Closer {
        std::vector<int>& fds;
        ~Closer() {
            for (int fd : fds) ::close(fd);
        }
    } closer{opened};
    std::set<std::string> folders;
    opened.reserve(paths.size());
    for (const std::string& path : paths) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return false;
        opened.push_back(fd);
        // Only starts the write-back: the fsyncs below then wait on writes already under way.
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        folders.insert(FolderOf(path));
    }
    for (int fd : opened)
        if (::fsync(fd) != 0) return false;
    for (const std::string& folder : folders) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        if (!synced) return false;
    }
    return true;
}

BackgroundFileSync::~BackgroundFileSync() {
    Wait();
}

void BackgroundFileSync::CloseAll() {
    for (int fd : m_fds) ::close(fd);
    m_fds.clear();
}

bool BackgroundFileSync::Start(const std::vector<std::string>& paths) {
    if (m_started) return false;
    try {
        std::set<std::string> folders;
        m_fds.reserve(paths.size());
        for (const std::string& path : paths) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                CloseAll();
                return false;
            }
            m_fds.push_back(fd);
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            folders.insert(FolderOf(path));
        }
        for (const std::string& folder : folders) {
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) {
                CloseAll();
                return false;
            }
            m_fds.push_back(fd);
        }
        m_thread = std::thread([this] {
            bool ok = true;
            for (int fd : m_fds)
                if (::fsync(fd) != 0) ok = false;
            m_ok = ok;
        });
        m_started = true;
        return true;
    } catch (...) {
        // No memory or no thread: nothing runs, the caller flushes.
        CloseAll();
        return false;
    }
}

bool BackgroundFileSync::Wait() {
    if (m_thread.joinable()) m_thread.join();
    CloseAll();
    return m_started && m_ok;
}

void SweepAbandonedReplacements(const std::string& folder) {
    RemoveAbandoned(folder, std::string());
    try {
        std::lock_guard<std::mutex> lock(g_sweptMutex);
        SweptFolders().insert(folder);
    } catch (const std::bad_alloc&) {
        // Not noted: the folder's writes keep looking for themselves.
    }
}

ReplacementFile::~ReplacementFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_temp.empty() && !m_committed) ::unlink(m_temp.c_str());
}

bool ReplacementFile::Create(const std::string& target) {
    if (!m_temp.empty() || target.empty()) {
        errno = EINVAL;
        return false;
    }
    // A link is replaced by nothing: the file it names gets the new content.
    std::string resolved = target;
    char real[PATH_MAX];
    if (::realpath(target.c_str(), real)) resolved = real;
    // A fresh name beside the target, created with the default permissions (0666 less the umask)
    // so that a new file gets what any other new file would.
    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderOf(resolved);
    const std::string prefix = "." + FileNameOf(resolved) + ".";
    if (!WasSwept(folder)) RemoveAbandoned(folder, prefix);
    std::string name;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, "%x-%x-%x.tmp", static_cast<unsigned>(::getpid()),
                      counter.fetch_add(1),
                      static_cast<unsigned>(GetCurrentTimeMicroseconds() & 0xFFFFFFFF));
        name = folder + "/" + prefix + suffix;
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    ::close(fd);
    // Swapped in, not copied: nothing may fail between making the file and owning it, or an
    // empty scratch file would stay behind.
    m_target.swap(resolved);
    m_temp.swap(name);
    return true;
}

bool ReplacementFile::OpenForAppend() {
    if (m_fd >= 0) return true;
    if (m_temp.empty()) {
        errno = EINVAL;
        return false;
    }
    m_fd = ::open(m_temp.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    return m_fd >= 0;
}

bool ReplacementFile::Append(const void* data, size_t size) {
    if (!OpenForAppend()) return false;
    return WriteAll(m_fd, static_cast<const uint8_t*>(data), size);
}

bool ReplacementFile::AppendFrom(int descriptor, long long count) {
    if (descriptor < 0 || count < 0 || !OpenForAppend()) return false;
    std::vector<uint8_t> buffer(65536);
    long long offset = 0;
    while (count > 0) {
        const size_t want = count < static_cast<long long>(buffer.size())
                                ? static_cast<size_t>(count)
                                : buffer.size();
        const ssize_t n = ::pread(descriptor, buffer.data(), want, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;  // the file is shorter than it was
            return false;
        }
        if (!WriteAll(m_fd, buffer.data(), static_cast<size_t>(n))) return false;
        offset += n;
        count -= n;
    }
    return true;
}

bool ReplacementFile::Commit() {
    if (m_temp.empty() || m_committed || !OpenForAppend()) return false;
    if (!PassFaultPoint("appended")) return false;
    // The replacement keeps the permissions of the file it replaces.
    struct stat st;
    if (::stat(m_target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::fchmod(m_fd, st.st_mode & 07777) != 0)
        return false;
    const bool deferred = t_deferDepth > 0;
    if (!deferred && ::fsync(m_fd) != 0) return false;
    // A deferred file's write-back starts now, so that the flush at the end of its batch finds
    // it written (and the journal commit of the first flush takes its new blocks along).
    if (deferred) ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) return false;
    if (!PassFaultPoint("synced")) return false;
    // Named before the rename: once the target is replaced nothing here may fail the commit.
    const std::string folder = FolderOf(m_target);
    // The file replaced is freed when the late-release scope ends, if there is one.
    const int replaced = HoldForRelease(m_target.c_str());
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        const int err = errno;
        if (replaced >= 0) ::close(replaced);
        errno = err;
        return false;
    }
    CloseLater(replaced);
    m_committed = true;
    if (deferred) {
        t_deferredAny = true;
        if (t_deferredListed) {
            // Past a few hundred files their file system is flushed at once instead.
            try {
                if (t_deferredFiles.size() >= kMaxListedFiles) {
                    t_deferredListed = false;
                    t_deferredFiles.clear();
                } else if (std::find(t_deferredFiles.begin(), t_deferredFiles.end(), m_target) ==
                           t_deferredFiles.end()) {
                    t_deferredFiles.push_back(m_target);
                }
            } catch (const std::bad_alloc&) {
                t_deferredListed = false;
            }
        }
        PassFaultPoint("renamed");
        return true;
    }
    // The rename itself is on disk once the folder is.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    PassFaultPoint("renamed");
    return true;
}

}  // namespace Orvi::Doc
