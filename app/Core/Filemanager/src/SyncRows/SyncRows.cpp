#include "SyncRows/SyncRows.h"

#include <sys/stat.h>

#include <charconv>

#include "ControlCore/ControlCoreListeners.h"
#include "CoreFail/CoreFail.h"
#include "DbManager/DbManager.h"
#include "FileDbOperation/FileRowSteps.h"
#include "LibraryContext/ProgramPaths.h"
#include "NoteRows/NoteRowSteps.h"
#include "RowTransaction/RowTransaction.h"
#include "orvi/Fail.h"

namespace SyncRows {

namespace {

constexpr Orvi::FailSite kFail = kCoreFail;
constexpr const char* kLocalAccount = "local";

namespace ops = FileRowSteps;

bool ValidKind(int kind) {
    return kind == kNimbra || kind == kEvernote;
}

void ClearKind(FileRecord& row, int kind) {
    if (kind == kEvernote)
        ops::clearEvernoteColumns(row);
    else
        ops::clearNimbraColumns(row);
}

// Rows of another account than the given one; kind 0 (no account kept) spares none.
void ForeignAccount(DbCondition& condition, const std::string& account, int kind) {
    if (kind == kNoAccount) return;
    condition.where(kind == kNimbra ? DbColumn::AccountName : DbColumn::EvernoteId, "<>", account);
}

// Rows whose path is the trashed path of a DeletedFiles row in the trash folder.
void TrashedIn(DbCondition& condition, const std::string& deletedFolder) {
    condition.and_()
        .column(DbColumn::Path)
        .text(" IN (SELECT ")
        .column(DbColumn::DeletedPath)
        .text(" FROM DeletedFiles WHERE ")
        .column(DbColumn::DeletedFolder)
        .text(" = ")
        .value(deletedFolder)
        .text(")");
}

std::vector<FileRecord> Select(const DbCondition& condition, bool ordered) {
    DbOrder order;
    DbManager::makeFileListOrder(1, 0, 0, order);
    std::vector<FileRecord> rows;
    Rows::found(
        [&] { return DbManager::getFileList(&condition, ordered ? &order : nullptr, rows); });
    return rows;
}

struct Purge {
    RowTransaction& change;
    std::string account;
    int kind;
    ControlCore::AddIgnoreWatcherListListener* listener;
    std::string dataRoot;
    std::string trashRoot;

    void note(const std::string& path, bool inTrash) {
        FileRecord row;
        if (!ops::rowOf(path, row) || !isSyncedRow(row)) return;
        if (inTrash) {
            change.removeAfterCommit(trashRoot, path);
            ops::deleteTrashRecord(path);
        } else {
            if (listener) listener->addIgnorePath(path);
            change.removeAfterCommit(dataRoot, path);
        }
        ops::deleteComplete(change, path);
    }

    void item(const FileRecord& row, bool inTrash) {
        if (row.IsFolder)
            folder(row.path, inTrash);
        else
            note(row.path, inTrash);
    }

    DbCondition children(const std::string& path, bool inTrash, bool foreignOnly) const {
        DbCondition condition;
        if (inTrash) {
            TrashedIn(condition, path + "/");
        } else {
            condition.where(DbColumn::FolderPath, "=", path + "/");
            condition.whereFixed(DbColumn::Deleted, "= 0");
        }
        if (foreignOnly) ForeignAccount(condition, account, kind);
        return condition;
    }

    void folder(const std::string& path, bool inTrash) {
        for (const FileRecord& child : Select(children(path, inTrash, true), true))
            if (NoteRowSteps::isBelow(child.path, path)) item(child, child.deleted != 0);
        int remaining = 0;
        for (const FileRecord& child : Select(children(path, inTrash, false), false))
            if (NoteRowSteps::isBelow(child.path, path)) ++remaining;
        FileRecord row;
        if (!ops::rowOf(path, row) || !isSyncedRow(row)) return;
        if (remaining > 0) {
            ops::clearEvernoteColumns(row);
            ops::clearNimbraColumns(row);
            Rows::require(DbManager::updateFile(row));
            return;
        }
        if (inTrash) {
            change.removeAfterCommit(trashRoot, path, true);
            ops::deleteTrashRecord(path);
            ops::deleteComplete(change, path);
        } else {
            if (listener) listener->addIgnorePath(path);
            change.removeAfterCommit(dataRoot, path, true);
            Rows::require(DbManager::deleteFile(path));
        }
    }
};

}  // namespace

bool setNimbraSyncInfo(const std::string& path, const NimbraSyncValues& v) {
    return Rows::run("setNimbraSyncInfo", false, [&](RowTransaction&) {
        FileRecord row;
        if (!ops::liveRow(path, row)) return false;
        row.sync1 = v.sync1;
        if (!v.syncpath.empty()) row.syncpath = v.syncpath;
        row.syncname = v.syncname;
        row.account_type = v.account_type;
        row.account_name = v.account_name;
        row.nimbraPathChecksum = v.nimbraPathChecksum;
        row.dirty = 0;
        Rows::require(DbManager::updateFile(row));
        return true;
    });
}

bool clearSyncColumns(const std::string& path, int kind) {
    if (!ValidKind(kind)) return ORVI_FAIL(kFail, E_INVALID_ARG, "clearSyncColumns() - kind");
    return Rows::run("clearSyncColumns", false, [&](RowTransaction&) {
        FileRecord row;
        if (!ops::liveRow(path, row)) return true;
        ClearKind(row, kind);
        Rows::require(DbManager::updateFile(row));
        return true;
    });
}

bool detachSyncedFile(const std::string& path, int kind, const std::string* cloudKey) {
    if (!ValidKind(kind)) return ORVI_FAIL(kFail, E_INVALID_ARG, "detachSyncedFile() - kind");
    return Rows::run("detachSyncedFile", false, [&](RowTransaction&) {
        std::string target = path;
        if (cloudKey && !cloudKey->empty()) {
            std::string found;
            const bool known = Rows::found([&] {
                return kind == kNimbra ? DbManager::getPathBySyncName(*cloudKey, found)
                                       : DbManager::getPathByEvernoteNoteId(*cloudKey, found);
            });
            if (known && found != target) target = found;
        }
        FileRecord row;
        if (!ops::rowOf(target, row)) return true;
        DbCondition inTrash;
        inTrash.where(DbColumn::DeletedPath, "=", target);
        const bool trashed =
            Rows::count([&] { return DbManager::getDeletedFileCount(&inTrash); }) > 0;
        const bool keep = trashed || (kind == kEvernote ? row.account_type != kLocalAccount
                                                        : !row.EvernoteNoteId.empty());
        if (keep) {
            ClearKind(row, kind);
            Rows::require(DbManager::updateFile(row));
        } else {
            Rows::require(DbManager::deleteFile(target));
        }
        return true;
    });
}

bool setSyncPaths(const std::vector<std::pair<std::string, std::string>>& rows) {
    return Rows::run("setSyncPaths", false, [&](RowTransaction&) {
        for (const auto& [path, syncpath] : rows)
            Rows::require(DbManager::updateFileIntColumn(path, DbColumn::SyncPath, syncpath));
        return true;
    });
}

bool detachSyncedFileWithDetails(const std::string& path, int kind, const std::string& key) {
    if (!ValidKind(kind))
        return ORVI_FAIL(kFail, E_INVALID_ARG, "detachSyncedFileWithDetails() - kind");
    return Rows::run("detachSyncedFileWithDetails", false, [&](RowTransaction&) {
        Rows::require(detachSyncedFile(path, kind, &key));
        if (!key.empty()) Rows::require(DbManager::deleteSyncKeyItem(key));
        return true;
    });
}

bool detachChangedNote(const std::string& path, const std::string& key, bool markDirty) {
    return Rows::run("detachChangedNote", false, [&](RowTransaction&) {
        FileRecord row;
        if (ops::liveRow(path, row)) {
            ops::clearNimbraColumns(row);
            if (markDirty) row.dirty = 1;
            Rows::require(DbManager::updateFile(row));
        }
        if (!key.empty()) Rows::require(DbManager::deleteSyncKeyItem(key));
        return true;
    });
}

bool dropSyncedNote(const std::string& path, const std::string& key) {
    return Rows::run("dropSyncedNote", false, [&](RowTransaction& change) {
        ops::deleteComplete(change, path);
        if (!key.empty()) Rows::require(DbManager::deleteSyncKeyItem(key));
        return true;
    });
}

bool replaceDetailItems(const std::string& key, const std::vector<FileDetailRecord>& records) {
    return Rows::run("replaceDetailItems", false, [&](RowTransaction&) {
        Rows::require(DbManager::deleteSyncKeyItem(key));
        for (FileDetailRecord record : records) {
            record.synckey = key;
            Rows::require(DbManager::insertDetailItem(record));
        }
        return true;
    });
}

bool hasSyncedFiles(int kind, const std::string& account) {
    if (!ValidKind(kind)) return false;
    DbCondition condition;
    if (kind == kNimbra)
        condition.where(DbColumn::AccountType, "=", kNimbraAccountType)
            .where(DbColumn::AccountName, "=", account);
    else
        condition.where(DbColumn::EvernoteId, "=", account);
    return DbManager::getFileCount(&condition) > 0;
}

namespace {

// The size and modification time (ns) of a regular file; false for anything else.
bool FileStamp(const std::string& path, uint64_t& size, uint64_t& mtimeNs) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    size = static_cast<uint64_t>(info.st_size);
    mtimeNs = static_cast<uint64_t>(info.st_mtim.tv_sec) * 1000000000u +
              static_cast<uint64_t>(info.st_mtim.tv_nsec);
    return true;
}

}  // namespace

std::string syncRecordOf(const std::string& path, int64_t serverTime) {
    uint64_t size = 0, mtimeNs = 0;
    if (serverTime < 0 || !FileStamp(path, size, mtimeNs)) return {};
    return std::to_string(size) + ":" + std::to_string(mtimeNs) + ":" + std::to_string(serverTime);
}

bool matchesSyncRecord(const std::string& path, const std::string& record) {
    uint64_t fields[3] = {};
    const char* p = record.data();
    const char* end = record.data() + record.size();
    for (int i = 0; i < 3; ++i) {
        const auto [next, error] = std::from_chars(p, end, fields[i]);
        if (error != std::errc() || next == p) return false;
        p = next;
        if (i < 2) {
            if (p == end || *p != ':') return false;
            ++p;
        }
    }
    if (p != end) return false;
    uint64_t size = 0, mtimeNs = 0;
    return FileStamp(path, size, mtimeNs) && size == fields[0] && mtimeNs == fields[1];
}

namespace {

// The account's live notes in the kind's cloud.
DbCondition AccountNotes(int kind, const std::string& account) {
    DbCondition condition;
    condition.whereFixed(DbColumn::IsFolder, "= 0").whereFixed(DbColumn::Deleted, "= 0");
    if (kind == kNimbra)
        condition.where(DbColumn::AccountType, "=", kNimbraAccountType)
            .where(DbColumn::AccountName, "=", account);
    else
        condition.where(DbColumn::EvernoteId, "=", account);
    return condition;
}

// Changes the server does not have: marked dirty, or (Nimbra) a file saved since its sync. A
// save's row refresh clears the mark, so only the sync record still tells such an edit.
bool HoldsUnsyncedChanges(const FileRecord& row, int kind) {
    if (row.dirty != 0) return true;
    return kind == kNimbra && !matchesSyncRecord(row.path, row.sync3);
}

// The account's notes holding such changes; false when the rows cannot be read.
bool UnsyncedNotes(int kind, const std::string& account, std::vector<FileRecord>& notes) {
    const DbCondition condition = AccountNotes(kind, account);
    std::vector<FileRecord> rows;
    if (!DbManager::getFileList(&condition, nullptr, rows)) return false;
    for (FileRecord& row : rows)
        if (HoldsUnsyncedChanges(row, kind)) notes.push_back(std::move(row));
    return true;
}

}  // namespace

int countUnsyncedNotes(int kind, const std::string& account) {
    if (!ValidKind(kind)) return -1;
    std::vector<FileRecord> notes;
    if (!UnsyncedNotes(kind, account, notes)) return -1;
    return static_cast<int>(notes.size());
}

int detachUnsyncedNotes(int kind, const std::string& account) {
    if (!ValidKind(kind)) return -1;
    return Rows::run("detachUnsyncedNotes", -1, [&](RowTransaction&) {
        std::vector<FileRecord> rows;
        Rows::found([&] { return UnsyncedNotes(kind, account, rows); });
        for (FileRecord& row : rows) {
            ClearKind(row, kind);
            Rows::require(DbManager::updateFile(row));
        }
        return static_cast<int>(rows.size());
    });
}

namespace {

DbCondition DeletedSynced(int kind) {
    DbCondition condition;
    condition.whereFixed(DbColumn::Deleted, "= 1");
    if (kind == kNimbra)
        condition.where(DbColumn::AccountType, "=", kNimbraAccountType);
    else
        condition.whereFixed(DbColumn::EvernoteId, "<> ''");
    return condition;
}

}  // namespace

int getDeletedSyncedFileCount(int kind) {
    if (!ValidKind(kind)) return 0;
    const DbCondition condition = DeletedSynced(kind);
    return DbManager::getFileCount(&condition);
}

bool getDeletedSyncedFileList(int kind, std::vector<FileRecord>& list) {
    if (!ValidKind(kind)) return false;
    const DbCondition condition = DeletedSynced(kind);
    return DbManager::getFileList(&condition, nullptr, list);
}

bool purgeForeignAccountFiles(const std::string& account, int kind, bool flag,
                              ControlCore::AddIgnoreWatcherListListener* listener) {
    (void)flag;  // kept for callers; it changes nothing
    if (kind != kNoAccount && !ValidKind(kind))
        return ORVI_FAIL(kFail, E_INVALID_ARG, "purgeForeignAccountFiles() - kind");
    const ProgramPaths paths = programPaths();
    return Rows::run("purgeForeignAccountFiles", false, [&](RowTransaction& change) {
        Purge purge{change, account, kind, listener, paths.dataRoot, paths.trashFolder};
        DbCondition live;
        live.where(DbColumn::FolderPath, "=", paths.dataRoot + "/")
            .whereFixed(DbColumn::Deleted, "= 0");
        ForeignAccount(live, account, kind);
        for (const FileRecord& row : Select(live, false)) purge.item(row, false);
        DbCondition trashed;
        TrashedIn(trashed, paths.trashFolder + "/");
        ForeignAccount(trashed, account, kind);
        for (const FileRecord& row : Select(trashed, false)) purge.item(row, true);
        return true;
    });
}

}  // namespace SyncRows
