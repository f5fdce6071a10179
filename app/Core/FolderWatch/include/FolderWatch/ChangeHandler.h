#pragma once

// What the folder watcher does with one change of the data folder: it brings the library's rows
// in step with the disk and tells the program what changed. It acts on closed writes only, never
// retires the synced row of a note that is there but cannot be read (only a removal retires: the
// sync then deletes the server's copy), and asks for a full refresh when changes were lost.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Refresh/Refresh.h"

namespace FolderWatch {

// A change the program is told of, by value.
struct Notice {
    enum class Kind {
        FileChanged,      // change 1 added, 2 updated, 3 removed; path
        BatchChanged,     // a batch ended with changes the shown page may not have taken
        OpenNoteRenamed,  // an open note was renamed: path the old, newPath the new path
        FullRefresh,      // changes were lost (the system's queue overflowed): refresh all
        UnhandledNames,   // notes came whose names are no UTF-8 text: path holds their names,
                          // one a line, change their count
    };
    Kind kind = Kind::FileChanged;
    int change = 0;
    std::string path;
    std::string newPath;
};

// Takes the notices on the watcher's thread; it must not wait for the program's UI thread.
class NoticeSink {
public:
    virtual ~NoticeSink() = default;
    virtual void post(Notice notice) = 0;
};

struct WatchSettings {
    std::string dataRoot;        // without a trailing "/"
    std::string scribletFolder;  // its own entry is ignored
    // The program's own writes and the sync's (both called from the watcher's thread).
    std::function<bool(const std::string&)> isIgnored;
    // Whether a note is open in an editor (called from the watcher's thread).
    std::function<bool(const std::string&)> isNoteOpen;
    // The most folders watched (0: as many as the system takes); folders past it are logged and
    // left unwatched, as past the system's limit.
    int maxWatches = 0;
};

class ChangeHandler {
public:
    // Change kinds of the pane's notice.
    static constexpr int kAdded = 1;
    static constexpr int kUpdated = 2;
    static constexpr int kRemoved = 3;

    ChangeHandler(WatchSettings settings, NoticeSink& sink);

    bool isIgnored(const std::string& path) const;

    // A file whose writer closed it: added when it has no row, else modified.
    void closedWrite(const std::string& path);
    // An entry that appeared (a folder made, an entry moved in from outside the library).
    void added(const std::string& path);
    void modified(const std::string& path);
    void removed(const std::string& path);
    void renamed(const std::string& oldPath, const std::string& newPath);
    // The system dropped changes: the rows of the whole library are brought in step with the
    // disk (the library refresh, on the watcher's thread), then the shown page is refreshed.
    void overflowed();
    // Stops a library refresh that runs (from any thread).
    void stopRefresh() { m_refresh.stop(); }
    // Ends a batch: tells the program when it changed something no notice named.
    void endBatch();

private:
    bool isNoteOpen(const std::string& path) const;
    void dropBrokenRow(const std::string& path, bool tellPane);
    // A note whose path is no UTF-8 text: named once for the batch's notice, never as damaged.
    bool unhandledName(const std::string& path);
    void post(Notice::Kind kind, int change, const std::string& path,
              const std::string& newPath = std::string());

    class QuietProgress : public ControlCore::ProgressUpdateListener {
    public:
        void onProgressUpdate(const std::string&, int32_t, int32_t) override {}
    };

    WatchSettings m_settings;
    NoticeSink& m_sink;
    bool m_changed = false;
    std::set<std::string> m_namesTold;          // paths named already (bounded)
    std::vector<std::string> m_unhandledNames;  // the names for this batch's notice
    QuietProgress m_progress;
    ControlCore::Refresh m_refresh;
};

}  // namespace FolderWatch
