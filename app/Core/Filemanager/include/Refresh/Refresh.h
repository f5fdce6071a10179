#pragma once

// The library refresh: brings the rows of the library database (Files, PageInfo, TextInfo,
// TagInfo, DeletedFiles) in line with the folders and note files on disk below a folder of the
// library. The caller walks the folder (LibraryWalk::walk), adds every entry with addLocalFile,
// runs refresh on its worker thread, reads the fail list, then empties both lists. Paths are
// UTF-8 with "/" separators and are compared exactly.
//
// An item whose row is up to date (same time on disk; for a note as many page rows as its row
// counts) is not opened; a new or changed note is read once and its Files, page, text and tag
// rows are written in one transaction. Notes that cannot be read lose their rows and are named
// in the fail list; so are the items whose rows could not be written (they keep the rows they
// had). A thumbnail folder that takes no file does not keep rows from being written: the
// thumbnails are drawn on demand.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ControlCore {

// Whether the bytes are UTF-8 text: a path that is not cannot be handed to the document library
// (its notes are named as notes whose names cannot be handled).
bool IsUtf8Text(const std::string& text);

// Told of every item the refresh has to write, on the refresh's thread.
class ProgressUpdateListener {
public:
    virtual ~ProgressUpdateListener() = default;
    // position counts from 1 in the local file list; total is its size.
    virtual void onProgressUpdate(const std::string& path, int32_t position, int32_t total) = 0;
};

class Refresh {
public:
    Refresh();
    virtual ~Refresh();
    Refresh(const Refresh&) = delete;
    Refresh& operator=(const Refresh&) = delete;

    // Sets the listener (required, not owned); false (E_ALREADY_INIT) when done before,
    // E_INVALID_ARG without a listener.
    bool init(ProgressUpdateListener* listener);

    // Appends a path to the local file list (ignored before init, and while a refresh runs:
    // E_INVALID_STATE).
    void addLocalFile(const std::string& path);

    // Reconciles the rows of the folder (the data root: every live row) with the local file
    // list. False with E_INVALID_STATE before init or while another refresh of this object runs,
    // with E_INVALID_ARG for an empty folder, and when the rows cannot be read or the refresh
    // was stopped (then rows of items not reached yet are left alone).
    bool refresh(const std::string& folder);

    // Writes the row (and for a note its page, text and tag rows) of one folder or note file
    // from disk in one transaction. A note that cannot be read loses its row and its file name
    // goes to the fail list, as does the name of an item whose rows could not be written. False
    // when nothing was written.
    bool filesync(const std::string& path);

    // Empties the local file list (not while a refresh runs).
    void removeLocalFileList();
    void removeFailList();

    // The file names of the notes the last refresh could not read and of the items whose rows
    // it could not write, in list order.
    const std::vector<std::string>& failList() const { return m_failList; }
    // The file names (as they are on disk) of the notes the last refresh left out because their
    // paths are no UTF-8 text; emptied with the fail list.
    const std::vector<std::string>& badNameList() const { return m_badNameList; }
    // Whether a row write of the last refresh failed because the disk under the database was
    // full (the cause of its fail list's unwritten items).
    bool diskWasFull() const { return m_diskFull; }
    const std::vector<std::string>& localFileList() const;

    // Asks a running refresh to stop before its next item (from any thread); the next refresh
    // starts afresh.
    void stop();
    bool isRunning() const { return m_running.load(); }

private:
    struct Body;
    std::unique_ptr<Body> m_body;
    std::vector<std::string> m_failList;
    std::vector<std::string> m_badNameList;
    bool m_diskFull = false;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};

    friend struct RefreshRun;
};

}  // namespace ControlCore
