#pragma once

// The folder watcher's thread: a watch on every folder of the data folder (inotify), new folders
// watched and scanned as they appear, the changes of each read handled as one batch by the
// change handler. The thread waits in poll on the change descriptor and on an eventfd that the
// stop writes, so a stop ends the wait at once; after stop() returns no notice is posted.
//
// Actions: added = a closed write of a file without a row, a moved-in entry without a pair, a
// folder made; modified = a closed write; removed = a deletion, a moved-out entry without a
// pair; renamed = a moved-from and moved-to pair of one cookie. A lost-changes record has the
// whole library refreshed.

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "FolderWatch/ChangeHandler.h"

namespace FolderWatch {

class FolderWatcher {
public:
    FolderWatcher(WatchSettings settings, NoticeSink& sink);
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // Watches the data folder and starts the thread; false when the folder cannot be watched
    // (missing, or no change descriptor): the program runs on without watching.
    bool start();
    // Ends the wait and joins the thread; nothing is posted after it returns.
    void stop();
    bool isRunning() const { return m_thread.joinable(); }

    // Folders watched, and folders left unwatched past the system's watch limit (set by start
    // and the thread; read them after stop, or for a log line).
    int watchedFolders() const { return m_watched.load(); }
    int unwatchedFolders() const { return m_unwatched.load(); }

    // Test hook: records of the form the system writes, handled as one read (an overflow
    // record, a pair split across reads). Only before start() or after stop().
    void handleRecordsForTest(const void* records, size_t size);
    // Test hook: the folder a watch descriptor of those records stands for.
    void watchForTest(int wd, const std::string& folder) { m_paths[wd] = folder; }

private:
    struct Moved {
        std::string path;
        bool folder = false;
    };

    void run();
    // Adds watches on the folder and every folder below it; with scan, every entry found is
    // handled as added (it may have been written before its folder was watched).
    void watchTree(const std::string& folder, bool scan);
    void forgetTree(const std::string& folder);
    void renameTree(const std::string& from, const std::string& to);
    // Reads what the descriptor holds; false when reading failed.
    bool readRecords(std::vector<char>& batch);
    void handleBatch(const std::vector<char>& batch, std::map<uint32_t, Moved>& moved);
    void flushMoved(std::map<uint32_t, Moved>& moved);

    ChangeHandler m_handler;
    std::string m_root;
    int m_inotify = -1;
    int m_stop = -1;
    std::thread m_thread;
    std::unordered_map<int, std::string> m_paths;  // watch descriptor -> folder
    std::atomic<int> m_watched{0};
    std::atomic<int> m_unwatched{0};
    int m_maxWatches = 0;
    bool m_limitLogged = false;
};

}  // namespace FolderWatch
