/*
 * Watches a folder tree with inotify on a thread of its own and passes each change to the change
 * handler. start() sets a watch on every folder it can and then starts run(), which waits for
 * records, drains them into one batch, decodes it and ends it with endBatch(). inotify names a
 * folder only by its watch number, so m_paths maps numbers to paths and must follow each folder
 * that is created, renamed or moved away. Once the thread runs, m_paths belongs to it, until
 * stop() has joined it. Notices and the settings' callbacks therefore run on that thread.
 */
#include "FolderWatch/FolderWatcher.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "DbManager/DbManager.h"
#include "orvi/Log.h"

namespace FolderWatch {

namespace {

constexpr const char* kWatchLogPrefix = "[APP] ";
// There is no IN_MODIFY, so a file being written is noticed only when its writer closes it.
// IN_ONLYDIR and IN_DONT_FOLLOW make the watch fail if the path has become a file or a link since
// it was looked at.
constexpr uint32_t kFolderMask = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                 IN_MOVED_TO | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;
constexpr size_t kReadBuffer = 64 * 1024;
// A moved-from record whose pair may follow in the next read is kept this long.
constexpr int kPairWaitMs = 5;

// A link to a folder is no folder here, which keeps the walk inside the tree and out of link
// loops.
bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The slash check keeps siblings apart: "/L/Ab" starts with "/L/A" but has 'b' where the slash
// must be, so it is not below it.
bool IsBelowOrSame(const std::string& path, const std::string& folder) {
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            path[folder.size()] == '/');
}

}  // namespace

FolderWatcher::FolderWatcher(WatchSettings settings, NoticeSink& sink)
    : m_handler(settings, sink), m_root(settings.dataRoot), m_maxWatches(settings.maxWatches) {}

FolderWatcher::~FolderWatcher() {
    stop();
}

// Calling it while the thread is held does nothing and returns true. Each failure goes through
// stop(), which closes whatever was opened.
bool FolderWatcher::start() {
    if (m_thread.joinable()) return true;
    if (!IsFolder(m_root)) {
        ORVI_LOG(0, kWatchLogPrefix, "CFolderWatcher: no data folder %s to watch", m_root.c_str());
        return false;
    }
    // Reads must not block: readRecords() relies on EAGAIN to learn that the queue is empty.
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_stop = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_inotify < 0 || m_stop < 0) {
        ORVI_LOG(0, kWatchLogPrefix, "CFolderWatcher: cannot watch (%s)", std::strerror(errno));
        stop();
        return false;
    }
    // The watches are in place before start() returns: a change made after it is seen.
    watchTree(m_root, false);
    // Without a watch, not even on the root, the thread would wait for nothing.
    if (m_paths.empty()) {
        stop();
        return false;
    }
    m_thread = std::thread([this] { run(); });
    return true;
}

// May be called repeatedly, and also on a watcher that never started. It must not be called from a
// notice or a settings callback, since those run on the very thread that is joined here.
void FolderWatcher::stop() {
    if (m_thread.joinable()) {
        // run() looks at the stop event only between batches, so a library refresh already under
        // way has to be told separately, before the join waits for it.
        m_handler.stopRefresh();
        const uint64_t one = 1;
        while (::write(m_stop, &one, sizeof one) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    if (m_inotify >= 0) ::close(m_inotify);
    if (m_stop >= 0) ::close(m_stop);
    m_inotify = -1;
    m_stop = -1;
    m_paths.clear();
}

// Watches top and all folders below it. With scan, what already lies there is also reported, for a
// folder that appeared with contents; top itself is left to the caller to report.
void FolderWatcher::watchTree(const std::string& top, bool scan) {
    // Depth first without recursion: a tree of any depth uses no stack.
    std::vector<std::string> folders{top};
    while (!folders.empty()) {
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        if (m_inotify >= 0) {
            // A limit of 0 means none is set here. Reaching the limit is turned into ENOSPC so
            // that it takes the same path as the system's own limit: with a limit of 3 and six
            // folders, three are watched and three are counted as unwatched.
            const bool full = m_maxWatches > 0 && m_watched.load() >= m_maxWatches;
            if (full) errno = ENOSPC;
            const int wd = full ? -1 : ::inotify_add_watch(m_inotify, folder.c_str(), kFolderMask);
            if (wd >= 0) {
                // inotify returns the existing number for a folder that is already watched. Then
                // only its path is renewed and the count stays.
                if (m_paths.emplace(wd, folder).second)
                    ++m_watched;
                else
                    m_paths[wd] = folder;
            } else if (errno == ENOSPC) {
                ++m_unwatched;
                if (!m_limitLogged)
                    ORVI_LOG(0, kWatchLogPrefix,
                             "CFolderWatcher: the system's watch limit is reached; %s and the "
                             "folders after it are not watched",
                             folder.c_str());
                m_limitLogged = true;
            }
        }
        if (scan && folder != top) m_handler.added(folder);
        // The folder is read after its watch is set. An entry made in between may be seen twice,
        // but in the opposite order it could be missed altogether.
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) continue;
        std::vector<std::string> files;
        while (const dirent* item = ::readdir(dir)) {
            const std::string name = item->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = folder + "/" + name;
            if (IsFolder(path))
                folders.push_back(path);
            else if (scan)
                files.push_back(path);
        }
        ::closedir(dir);
        // Files are reported once the folder is closed, so no directory handle stays open during
        // the database work.
        for (const std::string& file : files)
            if (!m_handler.isIgnored(file)) m_handler.closedWrite(file);
    }
}

void FolderWatcher::forgetTree(const std::string& folder) {
    for (auto it = m_paths.begin(); it != m_paths.end();) {
        if (IsBelowOrSame(it->second, folder)) {
            // Removing a watch makes the system send IN_IGNORED for it later. The entry is gone
            // from m_paths by then, so handleBatch() does not lower the count a second time.
            if (m_inotify >= 0) ::inotify_rm_watch(m_inotify, it->first);
            it = m_paths.erase(it);
            --m_watched;
        } else {
            ++it;
        }
    }
}

// Watches stay with a folder when it is renamed, so only the stored paths need changing. From
// "/L/A" to "/L/B", "/L/A/x" becomes "/L/B" plus "/x".
void FolderWatcher::renameTree(const std::string& from, const std::string& to) {
    for (auto& [wd, path] : m_paths)
        if (IsBelowOrSame(path, from)) path = to + path.substr(from.size());
}

// Collects everything queued, over as many reads as it takes, so that a burst of changes becomes
// one batch. True means the queue is empty; false means that reading failed.
bool FolderWatcher::readRecords(std::vector<char>& batch) {
    alignas(inotify_event) char buffer[kReadBuffer];
    for (;;) {
        const ssize_t got = ::read(m_inotify, buffer, sizeof buffer);
        if (got > 0) {
            batch.insert(batch.end(), buffer, buffer + got);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN) return true;
        return false;
    }
}

void FolderWatcher::handleBatch(const std::vector<char>& batch, std::map<uint32_t, Moved>& moved) {
    size_t at = 0;
    while (at + sizeof(inotify_event) <= batch.size()) {
        inotify_event event;
        // The header is copied out because a record's place in the byte vector need not be aligned
        // for it.
        std::memcpy(&event, batch.data() + at, sizeof event);
        const size_t nameAt = at + sizeof(inotify_event);
        if (event.len > batch.size() - nameAt) break;  // a record cut short
        const char* nameBytes = batch.data() + nameAt;
        // The system pads names with zero bytes, and len counts the padding. With a 16-byte header
        // and "n.kvx" padded to 16, the name ends after 5 bytes and the next record starts at 32.
        const std::string name(nameBytes, ::strnlen(nameBytes, event.len));
        at = nameAt + event.len;

        // An overflow record carries no valid watch number, so it must be handled before the
        // lookup in m_paths.
        if (event.mask & IN_Q_OVERFLOW) {
            m_handler.overflowed();
            continue;
        }
        if (event.mask & IN_IGNORED) {
            // The system has dropped this watch, as it does when the folder is deleted. This is
            // where deleted folders leave m_paths.
            if (m_paths.erase(event.wd) > 0) --m_watched;
            continue;
        }
        const auto folder = m_paths.find(event.wd);
        if (folder == m_paths.end() || name.empty()) continue;
        const std::string path = folder->second + "/" + name;
        const bool isFolder = (event.mask & IN_ISDIR) != 0;

        if (event.mask & IN_MOVED_FROM) {
            // Held back until the IN_MOVED_TO with the same cookie arrives. What finds no pair
            // becomes a removal in flushMoved().
            moved[event.cookie] = Moved{path, isFolder};
            continue;
        }
        if (event.mask & IN_MOVED_TO) {
            const auto from = moved.find(event.cookie);
            if (from != moved.end()) {
                const Moved old = from->second;
                moved.erase(from);
                // Done before the ignore check, because paths of later records are built from
                // m_paths even when the rename itself is not reported.
                if (old.folder) renameTree(old.path, path);
                // The program's own renames announce one side (a copy's temporary file is
                // renamed onto its announced target).
                if (!m_handler.isIgnored(old.path) && !m_handler.isIgnored(path))
                    m_handler.renamed(old.path, path);
            } else if (!m_handler.isIgnored(path)) {
                if (isFolder) {
                    // The folder is reported before its contents, which the scan then adds.
                    m_handler.added(path);
                    watchTree(path, true);
                } else {
                    m_handler.closedWrite(path);
                }
            } else if (isFolder) {
                // An ignored folder is still watched, so later changes inside it are seen, but
                // what it holds now is not reported.
                watchTree(path, false);
            }
            continue;
        }
        if (event.mask & IN_CREATE) {
            if (!isFolder) continue;  // a file counts once its writer closes it
            if (m_handler.isIgnored(path)) {
                watchTree(path, false);
            } else {
                m_handler.added(path);
                // Files and subfolders may have been made before the watch was in place, and no
                // event will come for them, so the folder is scanned.
                watchTree(path, true);
            }
            continue;
        }
        if (m_handler.isIgnored(path)) continue;
        if (event.mask & IN_CLOSE_WRITE) {
            m_handler.closedWrite(path);
        } else if (event.mask & IN_DELETE) {
            m_handler.removed(path);
        }
    }
}

void FolderWatcher::flushMoved(std::map<uint32_t, Moved>& moved) {
    // Entries moved out of the library without a pair are gone from it.
    for (const auto& [cookie, entry] : moved) {
        // Watches follow a folder even out of the library. Left in place, they would report
        // changes elsewhere under the old library paths.
        if (entry.folder) forgetTree(entry.path);
        if (!m_handler.isIgnored(entry.path)) m_handler.removed(entry.path);
    }
    moved.clear();
}

void FolderWatcher::handleRecordsForTest(const void* records, size_t size) {
    const char* bytes = static_cast<const char*>(records);
    std::vector<char> batch(bytes, bytes + size);
    // The map lives for one call, so a moved-from record never pairs with a moved-to record of a
    // later call.
    std::map<uint32_t, Moved> moved;
    handleBatch(batch, moved);
    flushMoved(moved);
    m_handler.endBatch();
}

void FolderWatcher::run() {
    pollfd fds[2] = {{m_inotify, POLLIN, 0}, {m_stop, POLLIN, 0}};
    std::map<uint32_t, Moved> moved;
    for (;;) {
        fds[0].revents = fds[1].revents = 0;
        // No time limit is needed, since the stop event wakes the wait.
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            ORVI_LOG(0, kWatchLogPrefix, "CFolderWatcher: poll failed (%s); watching ends",
                     std::strerror(errno));
            break;
        }
        // The stop event goes first: once it is set, records still queued are left unhandled.
        if (fds[1].revents != 0) break;
        if ((fds[0].revents & POLLIN) == 0) {
            if (fds[0].revents != 0) break;
            continue;
        }
        std::vector<char> batch;
        if (!readRecords(batch)) {
            ORVI_LOG(0, kWatchLogPrefix, "CFolderWatcher: reading changes failed; watching ends");
            break;
        }
        handleBatch(batch, moved);
        // A moved-from record may have its pair in the next read: wait for it briefly.
        if (!moved.empty()) {
            pollfd more[2] = {{m_inotify, POLLIN, 0}, {m_stop, POLLIN, 0}};
            // At most one short wait is made for each batch, and the stop event ends it early.
            // Whatever is still unpaired afterwards is flushed as removed.
            if (::poll(more, 2, kPairWaitMs) > 0 && more[1].revents == 0 &&
                (more[0].revents & POLLIN) != 0) {
                std::vector<char> rest;
                if (readRecords(rest)) handleBatch(rest, moved);
            }
            if (more[1].revents != 0) break;
        }
        flushMoved(moved);
        m_handler.endBatch();
    }
    // Every way out of the loop leads here, and the call has to be made on this thread, whose
    // connection it closes.
    DbManager::closeThreadConnection();
}

}  // namespace FolderWatch
