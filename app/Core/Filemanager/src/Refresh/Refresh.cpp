#include "Refresh/Refresh.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <new>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "CoreFail/CoreFail.h"
#include "DbManager/DbManager.h"
#include "FileDbOperation/FileRowSteps.h"
#include "FileInfo/FileInfo.h"
#include "LibraryContext/ProgramPaths.h"
#include "NoteReader/NoteReader.h"
#include "NoteRows/NoteRowSteps.h"
#include "NoteRows/NoteRows.h"
#include "RowTransaction/RowTransaction.h"
#include "orvi/Error.h"
#include "orvi/Fail.h"
#include "orvi/Log.h"

namespace ControlCore {

namespace {

constexpr Orvi::FailSite kFail = kCoreFail;
constexpr const char* kLogPrefix = "[CORE] ";

using NoteRowSteps::lastComponentOf;

void Log(const char* name) {
    ORVI_LOG(1, kLogPrefix, "%s", name);
}

// What lies at a path, without following a symbolic link.
enum class Entry { None, Folder, File, Other };

Entry EntryAt(const std::string& path, int64_t& time) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return Entry::None;
    time = static_cast<int64_t>(st.st_mtim.tv_sec);
    if (S_ISDIR(st.st_mode)) return Entry::Folder;
    if (S_ISREG(st.st_mode)) return Entry::File;
    return Entry::Other;
}

// Nothing at all is at the path (a link to nowhere still counts as something).
bool NothingAt(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// Drops the path's live row (or its row in any state: a recycle-bin entry's) inside the change:
// retired when it belongs to a synced account, purged otherwise.
void DropRow(RowTransaction& change, const std::string& path, bool anyState = false) {
    FileRecord row;
    if (!(anyState ? FileRowSteps::rowOf(path, row) : FileRowSteps::liveRow(path, row))) return;
    if (isSyncedRow(row))
        FileRowSteps::retire(change, path);
    else
        FileRowSteps::deleteComplete(change, path);
}

bool DropRowOf(const std::string& path) {
    return Rows::run("refresh", false, [&](RowTransaction& change) {
        DropRow(change, path);
        return true;
    });
}

bool LiveRowOutside(const std::string& path, FileRecord& row, bool& failed) {
    failed = false;
    try {
        return FileRowSteps::liveRow(path, row);
    } catch (const RowFailure&) {
        failed = true;
        return false;
    }
}

// Whether the path has a Files row in any state (true also when that cannot be read: its page
// rows are then left alone).
bool HasAnyRow(const std::string& path) {
    try {
        FileRecord row;
        return FileRowSteps::rowOf(path, row);
    } catch (const RowFailure&) {
        return true;
    }
}

// The recycle bin: rows of trash entries that are gone from disk are dropped with the entry's
// note rows, one entry per change.
void DropVanishedTrashEntries() {
    DbCondition condition;
    condition.whereUnder(DbColumn::DeletedFolder, programPaths().trashFolder);
    std::vector<DeletedFileRecord> entries;
    DbManager::getDeletedFileList(&condition, entries);
    for (const DeletedFileRecord& entry : entries) {
        if (entry.deletedPath.empty() || !NothingAt(entry.deletedPath)) continue;
        Rows::run("refresh", false, [&](RowTransaction& change) {
            DropRow(change, entry.deletedPath, true);
            FileRowSteps::deleteTrashRecord(entry.deletedPath);
            return true;
        });
    }
}

// Page rows of the paths without any Files row, with their thumbnails (inside the thumbnail
// folder).
void DropOrphanPageRows(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        Rows::run("refresh", false, [&](RowTransaction& change) {
            FileRecord row;
            if (FileRowSteps::rowOf(path, row)) return true;  // came meanwhile
            FileRowSteps::dropPageRows(change, path);
            return true;
        });
    }
}

// The rows of many items committed together: the items' own changes run inside one outer change
// (each is a savepoint of it, and one that fails costs that item only), which commits after
// kBatchItems items or kBatchTime, whichever comes first, so that the database's write lock is
// never held long and a kill loses at most the batch being written: the items without rows are
// written by the next refresh.
class RowBatch {
public:
    static constexpr size_t kBatchItems = 128;
    static constexpr std::chrono::milliseconds kBatchTime{200};

    RowBatch() = default;
    ~RowBatch() { commit(); }
    RowBatch(const RowBatch&) = delete;
    RowBatch& operator=(const RowBatch&) = delete;

    // Called before an item's rows are written; opens the outer change when none is open (when
    // it cannot be opened, the item's change stands alone).
    void begin() {
        if (m_change) return;
        try {
            m_change.emplace("refresh");
            m_started = std::chrono::steady_clock::now();
        } catch (const RowFailure&) {
            m_change.reset();
        }
    }
    // An item's change ended inside the batch; written: its rows went in (they are lost if the
    // batch does not commit).
    void ended(const std::string& path, bool written) {
        if (!m_change) return;
        if (written) m_paths.push_back(path);
        if (++m_items >= kBatchItems || std::chrono::steady_clock::now() - m_started >= kBatchTime)
            commit();
    }
    // Commits what the batch holds; the paths whose rows did not go in (the commit failed).
    std::vector<std::string> commit() {
        std::vector<std::string> lost;
        if (!m_change) return lost;
        if (!m_change->commit()) lost = std::move(m_paths);
        m_change.reset();
        m_paths.clear();
        m_items = 0;
        return lost;
    }

private:
    std::optional<RowTransaction> m_change;
    std::vector<std::string> m_paths;
    size_t m_items = 0;
    std::chrono::steady_clock::time_point m_started;
};

}  // namespace

// Whether the bytes are UTF-8 text: no stray continuation byte, no overlong or cut sequence, no
// surrogate, nothing above U+10FFFF.
bool IsUtf8Text(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p++;
        if (c < 0x80) continue;
        int more = 0;
        uint32_t code = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            code = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            code = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            code = c & 0x07u;
        } else {
            return false;
        }
        if (end - p < more) return false;
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xC0u) != 0x80u) return false;
            code = code << 6 | (*p & 0x3Fu);
        }
        const uint32_t least = more == 1 ? 0x80u : more == 2 ? 0x800u : 0x10000u;
        if (code < least || code > 0x10FFFFu || (code >= 0xD800u && code <= 0xDFFFu)) return false;
    }
    return true;
}

struct Refresh::Body {
    ProgressUpdateListener* listener = nullptr;
    std::vector<std::string> localFiles;
};

// The writing steps of one refresh, with the object's fail list.
struct RefreshRun {
    Refresh& self;

    void fail(const std::string& path) { self.m_failList.push_back(lastComponentOf(path)); }

    // A note that cannot be read: its row goes, its name to the fail list.
    void unreadable(const std::string& path) {
        DropRowOf(path);
        fail(path);
    }

    // An item whose rows could not be written keeps the rows it had; its name goes to the fail
    // list, so that no refresh ends as if the library were whole.
    bool unwritten(const std::string& path) {
        fail(path);
        return false;
    }

    bool syncFolder(const std::string& path) {
        bool failed = false;
        FileRecord record;
        const bool exists = LiveRowOutside(path, record, failed);
        if (failed) return unwritten(path);
        if (NoteRows::fillFolderRecord(path, record) != NoteRows::kFilled) return false;
        const bool written = Rows::run("filesync", false, [&](RowTransaction&) {
            record.ChangeOrder = FileRowSteps::folderChangeOrder(record.FolderPath);
            Rows::require(exists ? DbManager::updateFile(record) : DbManager::insertFile(record));
            return true;
        });
        return written || unwritten(path);
    }

    // Writes the rows of a note read once (content null: it could not be read).
    bool syncNote(const std::string& path, const NoteContent* content) {
        if (!content) {
            unreadable(path);
            return false;
        }
        bool failed = false;
        FileRecord row;
        const bool exists = LiveRowOutside(path, row, failed);
        if (failed) return unwritten(path);
        const bool locked = content->isLocked;
        // A note locked outside the program: its unlocked row and page rows go, a fresh row
        // comes. A row that knows the lock keeps its cloud columns.
        const bool dropFirst = exists && locked && !row.IsLocked;
        const bool fresh = !exists || dropFirst;
        FileRecord record = fresh ? FileRecord() : row;
        if (NoteRowSteps::fillFileRecordFromContent(path, content, record) != NoteRows::kFilled) {
            unreadable(path);
            return false;
        }

        // Captures are made before the change so that the database is not held meanwhile.
        NoteRowSteps::PreparedPageRows pages;
        NoteRowSteps::PreparedPageSync sync;
        try {
            if (!locked && fresh)
                NoteRowSteps::preparePageRows(path, *content, nullptr, nullptr, nullptr, pages);
            else if (!locked)
                NoteRowSteps::preparePageSync(path, *content, sync);
        } catch (...) {
            NoteRowSteps::discardPageRows(pages);
            NoteRowSteps::discardPageSync(sync);
            return unwritten(path);
        }
        const bool written = Rows::run("filesync", false, [&](RowTransaction& change) {
            if (dropFirst) DropRow(change, path);
            record.ChangeOrder = FileRowSteps::noteChangeOrder(record.FolderPath);
            if (!locked) {
                if (fresh)
                    NoteRowSteps::writePageRows(change, pages);
                else
                    NoteRowSteps::writePageSync(change, sync);
                Rows::require(DbManager::replaceTagRows(path, NoteRows::tagRowsOf(path, *content)));
            }
            Rows::require(fresh ? DbManager::insertFile(record) : DbManager::updateFile(record));
            return true;
        });
        if (!written) {
            NoteRowSteps::discardPageRows(pages);
            NoteRowSteps::discardPageSync(sync);
            return unwritten(path);
        }
        return true;
    }

    static bool readNote(const std::string& path, NoteContent& content) {
        try {
            return NoteRowSteps::readNote(path, content);
        } catch (...) {
            return false;  // a reader that raises is one that could not read
        }
    }

    bool filesync(const std::string& path) {
        int64_t time = 0;
        switch (EntryAt(path, time)) {
            case Entry::Folder:
                return syncFolder(path);
            case Entry::File: {
                NoteContent content;
                const bool read = readNote(path, content);
                return syncNote(path, read ? &content : nullptr);
            }
            default:
                return false;
        }
    }

    // Commits the batch; the items whose rows it lost go to the fail list.
    void settle(RowBatch& batch) {
        for (const std::string& path : batch.commit()) fail(path);
    }

    bool run(const std::string& folder);
};

bool RefreshRun::run(const std::string& folder) {
    const ProgramPaths places = programPaths();
    Refresh::Body& body = *self.m_body;

    // 1. Rows without a path, the recycle bin's vanished entries.
    DbManager::deleteFilesWithoutPath();
    DropVanishedTrashEntries();

    // 2. The rows to reconcile, and the page-row count of every note.
    const bool wholeLibrary = folder == places.dataRoot;
    DbCondition condition;
    if (wholeLibrary)
        DbManager::makeFileListCondition(8, "", condition);
    else
        DbManager::makeFileListCondition(5, folder, condition);
    std::vector<DbManager::FileStamp> rows;
    Orvi::Error::SetError(0);
    if (!DbManager::getFileStamps(&condition, rows) && Orvi::Error::GetError() != 0) return false;
    std::vector<std::pair<std::string, int32_t>> pageCounts;
    Orvi::Error::SetError(0);
    if (!DbManager::getPageCountsByPath(pageCounts) && Orvi::Error::GetError() != 0) return false;

    self.m_failList.clear();
    self.m_badNameList.clear();
    self.m_diskFull = false;
    const uint64_t fullBefore = DbManager::fullDiskFailures();
    struct FullDiskSeen {
        Refresh& self;
        uint64_t before;
        ~FullDiskSeen() { self.m_diskFull = DbManager::fullDiskFailures() != before; }
    } fullDiskSeen{self, fullBefore};
    const std::vector<std::string>& local = body.localFiles;
    if (local.empty() && rows.empty()) {
        ORVI_LOG(1, kLogPrefix, "if there is no file, return");
        return true;
    }
    ORVI_LOG(1, kLogPrefix, "refresh DbSize: %zu, FolderListsize: %zu", rows.size(), local.size());

    std::unordered_map<std::string, size_t> rowOfPath;
    rowOfPath.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) rowOfPath.emplace(rows[i].path, i);
    std::unordered_map<std::string, int32_t> pagesOfPath;
    pagesOfPath.reserve(pageCounts.size());
    for (auto& [path, count] : pageCounts) pagesOfPath.emplace(std::move(path), count);
    pageCounts.clear();

    // 3. Page rows of no note. Over the whole library only paths without a live row can be such;
    // they are few, and each is looked up on its own.
    std::vector<std::string> orphans;
    if (wholeLibrary) {
        for (const auto& [path, count] : pagesOfPath) {
            if (!rowOfPath.count(path) && !HasAnyRow(path)) orphans.push_back(path);
        }
    } else {
        DbManager::getOrphanPagePaths(orphans);
    }
    DropOrphanPageRows(orphans);
    std::unordered_set<std::string> matched;
    matched.reserve(rows.size());

    // 4. Every local item: up-to-date rows are confirmed, the others written.
    const int32_t total = static_cast<int32_t>(std::min<size_t>(local.size(), INT32_MAX));
    RowBatch batch;
    for (size_t k = 0; k < local.size(); ++k) {
        if (self.m_stop.load()) {
            settle(batch);
            ORVI_FAIL(kFail, E_INVALID_STATE, "refresh() - stopped");
            return false;
        }
        const std::string& path = local[k];
        const auto found = rowOfPath.find(path);
        const DbManager::FileStamp* row = found == rowOfPath.end() ? nullptr : &rows[found->second];
        if (row && path == places.scribletFolder) continue;
        int64_t time = 0;
        const Entry entry = EntryAt(path, time);
        if (entry != Entry::Folder && entry != Entry::File) continue;
        const bool isFolder = entry == Entry::Folder;
        if (!isFolder && !FileInfo::isKVXfile(path)) continue;
        // A name that is no UTF-8 text cannot be handed to the document library: the note is
        // named apart (its name cannot be handled), not as a damaged one; a folder so named
        // gets no row, and each note in it is named.
        if (!IsUtf8Text(path)) {
            if (!isFolder) self.m_badNameList.push_back(lastComponentOf(path));
            continue;
        }

        if (row) {
            matched.insert(path);
            bool upToDate = (row->IsFolder != 0) == isFolder && row->ModifiedTime == time;
            if (upToDate && !isFolder) {
                const auto pages = pagesOfPath.find(path);
                upToDate = row->InnerNoteCount == (pages == pagesOfPath.end() ? 0 : pages->second);
            }
            if (upToDate) continue;
        }

        const int32_t position = static_cast<int32_t>(std::min<size_t>(k + 1, INT32_MAX));
        if (isFolder) {
            body.listener->onProgressUpdate(path, position, total);
            batch.begin();
            batch.ended(path, syncFolder(path));
            continue;
        }
        NoteContent content;
        const bool read = readNote(path, content);
        // Only notes made by the quick memo are listed from the Scriblet folder.
        if (!row && NoteRowSteps::isBelow(path, places.scribletFolder) &&
            (!read || content.appName != kQuickNoteAppName))
            continue;
        batch.begin();
        if (!read) {
            unreadable(path);
            batch.ended(path, false);
            continue;
        }
        body.listener->onProgressUpdate(path, position, total);
        batch.ended(path, syncNote(path, &content));
    }
    settle(batch);

    // 5. Rows whose item is gone: retired when synced, else purged; the Scriblet folder stays.
    if (matched.size() != rows.size()) {
        for (const DbManager::FileStamp& row : rows) {
            if (matched.count(row.path) || row.path == places.scribletFolder) continue;
            if (self.m_stop.load()) return false;
            Rows::run("refresh", false, [&](RowTransaction& change) {
                DropRow(change, row.path);
                return true;
            });
        }
    }

    // 6. The recycle bin again, for entries the steps above left without a file.
    DropVanishedTrashEntries();
    return true;
}

// ---- Refresh ------------------------------------------------------------------------------------

Refresh::Refresh() = default;
Refresh::~Refresh() = default;

bool Refresh::init(ProgressUpdateListener* listener) {
    if (m_body) return ORVI_FAIL(kFail, E_ALREADY_INIT);
    if (!listener) return ORVI_FAIL(kFail, E_INVALID_ARG, "init() - no listener");
    m_body.reset(new (std::nothrow) Body);
    if (!m_body) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    m_body->listener = listener;
    return true;
}

void Refresh::addLocalFile(const std::string& path) {
    Log("addLocalFile()");
    if (!m_body) return;
    // The running refresh walks the list: it is not changed under it.
    if (m_running.load()) {
        ORVI_FAIL(kFail, E_INVALID_STATE, "addLocalFile() - a refresh is running");
        return;
    }
    try {
        m_body->localFiles.push_back(path);
    } catch (const std::bad_alloc&) {
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "addLocalFile() - out of memory");
    }
}

const std::vector<std::string>& Refresh::localFileList() const {
    static const std::vector<std::string> kNone;
    return m_body ? m_body->localFiles : kNone;
}

bool Refresh::refresh(const std::string& folder) {
    Log("refresh()");
    if (!m_body) return ORVI_FAIL(kFail, E_INVALID_STATE, "refresh() - not initialised");
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base.empty()) return ORVI_FAIL(kFail, E_INVALID_ARG, "refresh() - no folder");
    if (m_running.exchange(true))
        return ORVI_FAIL(kFail, E_INVALID_STATE, "refresh() - already running");
    m_stop = false;
    bool done = false;
    try {
        done = RefreshRun{*this}.run(base);
    } catch (const std::bad_alloc&) {
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "refresh() - out of memory");
    } catch (...) {
        ORVI_FAIL(kFail, E_UNKNOWN, "refresh() - failed");
    }
    m_running = false;
    return done;
}

bool Refresh::filesync(const std::string& path) {
    Log("filesync()");
    if (path.empty()) return ORVI_FAIL(kFail, E_INVALID_ARG, "filesync() - no path");
    try {
        return RefreshRun{*this}.filesync(path);
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "filesync() - out of memory");
    } catch (...) {
        return ORVI_FAIL(kFail, E_UNKNOWN, "filesync() - failed");
    }
}

void Refresh::removeLocalFileList() {
    Log("removeLocalFileList()");
    if (m_running.load()) {
        ORVI_FAIL(kFail, E_INVALID_STATE, "removeLocalFileList() - a refresh is running");
        return;
    }
    if (m_body) std::vector<std::string>().swap(m_body->localFiles);
}

void Refresh::removeFailList() {
    Log("removeFailList()");
    std::vector<std::string>().swap(m_failList);
    std::vector<std::string>().swap(m_badNameList);
}

void Refresh::stop() {
    m_stop = true;
}

}  // namespace ControlCore
