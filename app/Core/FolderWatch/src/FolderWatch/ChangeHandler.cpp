/*
 * Turns single changes on disk into database row updates and into notices for a sink. A caller
 * reports each entry through closedWrite(), added(), removed() or renamed() and then calls
 * endBatch(), which posts what the batch gathered: the names that cannot be handled and one
 * general notice if m_changed is set. closedWrite() picks added() or modified() by whether the
 * path has a row. Every step looks at the disk or the database anew, since an entry may have
 * changed again before its report is handled. Nothing here locks, so the reporting calls belong on
 * one thread.
 */
#include "FolderWatch/ChangeHandler.h"

#include <sys/stat.h>

#include "FileDbOperation/FileDbOperation.h"
#include "FileInfo/FileInfo.h"
#include "Refresh/LibraryWalk.h"
#include "Refresh/Refresh.h"
#include "RowRefresh/RowRefresh.h"
#include "orvi/Log.h"

namespace FolderWatch {

namespace {

constexpr const char* kLogPrefix = "[APP] ";

// lstat() does not follow links, so a link whose target is missing still counts as an entry.
bool EntryThere(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool RegularFileThere(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The most paths of notes with unhandled names kept to be named only once; past it they are
// logged only.
constexpr size_t kMaxNamesTold = 10000;

bool FolderThere(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

ChangeHandler::ChangeHandler(WatchSettings settings, NoticeSink& sink)
    : m_settings(std::move(settings)), m_sink(sink) {
    m_refresh.init(&m_progress);
}

// Only the Scriblet folder's own path is matched here, so entries inside it are handled as usual.
// An unset isIgnored callback ignores nothing more.
bool ChangeHandler::isIgnored(const std::string& path) const {
    if (path == m_settings.scribletFolder) return true;
    return m_settings.isIgnored && m_settings.isIgnored(path);
}

bool ChangeHandler::isNoteOpen(const std::string& path) const {
    return m_settings.isNoteOpen && m_settings.isNoteOpen(path);
}

void ChangeHandler::post(Notice::Kind kind, int change, const std::string& path,
                         const std::string& newPath) {
    Notice notice;
    notice.kind = kind;
    notice.change = change;
    notice.path = path;
    notice.newPath = newPath;
    m_sink.post(std::move(notice));
}

// A note that was closed and cannot be read: its row goes unless the note is synced with the
// cloud (retiring that row would have the sync delete the server's copy) or locked.
void ChangeHandler::dropBrokenRow(const std::string& path, bool tellPane) {
    if (!FileInfo::isFileInDb(path) || FileInfo::isLocked(path)) return;
    if (FileInfo::isNimbraSynced(path)) {
        ORVI_LOG(0, kLogPrefix, "CFolderWatcher: %s cannot be read; its synced row is kept",
                 path.c_str());
        return;
    }
    FileDbOperation::fileDeleteComplete(path);
    if (tellPane) {
        post(Notice::Kind::FileChanged, kRemoved, path);
        m_changed = false;
    } else {
        m_changed = true;
    }
}

// True means the caller must leave the path alone. That holds for every name that is no UTF-8
// text, but only regular note files are logged and named. m_namesTold outlives the batch, while
// endBatch() empties m_unhandledNames, so a note written ten times is still named once. For
// "/L/caf\xE9.kvx" the part after the last slash, "caf\xE9.kvx", is what gets told.
bool ChangeHandler::unhandledName(const std::string& path) {
    if (ControlCore::IsUtf8Text(path)) return false;
    if (!RegularFileThere(path) || !FileInfo::isKVXfile(path)) return true;
    ORVI_LOG(0, kLogPrefix, "CFolderWatcher: a note whose name is no UTF-8 text came");
    if (m_namesTold.size() < kMaxNamesTold && m_namesTold.insert(path).second)
        m_unhandledNames.push_back(path.substr(path.rfind('/') + 1));
    return true;
}

void ChangeHandler::closedWrite(const std::string& path) {
    if (FileInfo::isFileInDb(path))
        modified(path);
    else
        added(path);
}

// Takes notes and folders alike. The same entry may be reported twice, by its event and by a
// folder scan; the second report finds the row and posts nothing.
void ChangeHandler::added(const std::string& path) {
    if (!EntryThere(path)) return;
    if (unhandledName(path)) return;
    if (RegularFileThere(path)) {
        const bool locked = FileInfo::isLockedNoteFile(path);
        if (!FileInfo::isKVXfile(path)) return;
        // A locked note skips the validity check, so it is not taken for a broken one.
        if (!locked && !FileInfo::isValidNoteFile(path)) {
            dropBrokenRow(path, false);
            return;
        }
    } else if (!FolderThere(path)) {
        return;  // links, devices
    }
    // The entry is looked up again because it may have vanished during the checks above, and a row
    // for a missing file must not be made.
    if (!FileInfo::isFileInDb(path) && EntryThere(path) &&
        RowRefresh::refreshFileRecord(path) == RowRefresh::kInserted) {
        post(Notice::Kind::FileChanged, kAdded, path);
        m_changed = true;
    }
    if (isNoteOpen(path)) m_changed = true;
}

void ChangeHandler::modified(const std::string& path) {
    if (isNoteOpen(path)) {
        // The editor owns that file.
        m_changed = true;
        return;
    }
    if (!EntryThere(path)) return;
    if (unhandledName(path)) return;
    // A locked note's row stays as it is, whether the lock shows in the row or, further down, in
    // the file itself.
    if (FileInfo::isFileInDb(path) && FileInfo::isLocked(path)) return;
    if (!RegularFileThere(path)) return;
    const bool locked = FileInfo::isLockedNoteFile(path);
    if (!FileInfo::isKVXfile(path)) return;
    if (!locked && !FileInfo::isValidNoteFile(path)) {
        dropBrokenRow(path, true);
        return;
    }
    if (locked) return;
    const int refreshed = RowRefresh::refreshFileRecord(path);
    // An insert is possible here too, when the row is missing by the time of the refresh. Any
    // other result means no change worth a notice.
    if (refreshed == RowRefresh::kInserted || refreshed == RowRefresh::kUpdated) {
        post(Notice::Kind::FileChanged, refreshed == RowRefresh::kInserted ? kAdded : kUpdated,
             path);
        m_changed = false;
    }
}

void ChangeHandler::removed(const std::string& path) {
    if (isNoteOpen(path)) return;
    if (!FileInfo::isFileInDb(path)) return;
    // The entry is already gone from disk, so whether it was a file or a folder has to come from
    // its row. That is also why the row must still exist at this point: a second report of the
    // same removal ends at the check above.
    if (FileInfo::isFileFromDB(path)) {
        // A synced note is retired rather than deleted completely, so the two calls must not be
        // swapped or merged.
        if (FileInfo::isNimbraSynced(path))
            FileDbOperation::retireFileRecord(path);
        else
            FileDbOperation::fileDeleteComplete(path);
    } else {
        FileDbOperation::folderDeleteComplete(path);
    }
    post(Notice::Kind::FileChanged, kRemoved, path);
    m_changed = false;
}

void ChangeHandler::renamed(const std::string& oldPath, const std::string& newPath) {
    if (!ControlCore::IsUtf8Text(newPath)) {
        // Renamed to a name that cannot be handled: gone from the library, and named.
        removed(oldPath);
        unhandledName(newPath);
        return;
    }
    if (FileInfo::isFileInDb(oldPath)) {
        // Only the new path exists by now, so the disk is asked about that one.
        if (FileInfo::isFile(newPath))
            FileDbOperation::fileRenamed(oldPath, newPath);
        else
            FileDbOperation::folderRenamed(oldPath, newPath);
        m_changed = true;
    } else {
        // An entry the library did not know took a name in it (a writer's temporary file
        // renamed over its note): the new name is a closed write.
        closedWrite(newPath);
    }
    // Told even when the old path had no row, so that whoever holds the note open learns its new
    // path.
    if (isNoteOpen(oldPath)) post(Notice::Kind::OpenNoteRenamed, 0, oldPath, newPath);
    if (isNoteOpen(newPath)) m_changed = true;
}

// Single changes are unknown after a loss, so the library is listed anew and refreshed from that
// list. If the walk fails, refresh() is not run, but FullRefresh is still posted. The lists are
// emptied before and after, so no paths carry over into the next refresh.
void ChangeHandler::overflowed() {
    ORVI_LOG(0, kLogPrefix, "CFolderWatcher: changes were lost; the library is refreshed");
    m_refresh.removeLocalFileList();
    m_refresh.removeFailList();
    if (LibraryWalk::walk(m_settings.dataRoot,
                          [this](const std::string& path) { m_refresh.addLocalFile(path); }))
        m_refresh.refresh(m_settings.dataRoot);
    m_refresh.removeLocalFileList();
    m_refresh.removeFailList();
    post(Notice::Kind::FullRefresh, 0, std::string());
    m_changed = true;
}

// Must follow each batch, or names and the flag run on into the next one. Names are joined by line
// breaks in path and counted in change: two names give "a.kvx\nb.kvx" and 2.
void ChangeHandler::endBatch() {
    if (!m_unhandledNames.empty()) {
        std::string names;
        for (const std::string& name : m_unhandledNames)
            names += (names.empty() ? "" : "\n") + name;
        post(Notice::Kind::UnhandledNames, static_cast<int>(m_unhandledNames.size()), names);
        m_unhandledNames.clear();
    }
    if (m_changed) post(Notice::Kind::BatchChanged, 0, std::string());
    m_changed = false;
}

}  // namespace FolderWatch
