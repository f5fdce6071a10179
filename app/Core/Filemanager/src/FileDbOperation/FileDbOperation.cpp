/*
 * Keeps the library's rows in step with note files and folders that were created, copied, moved,
 * renamed, trashed, restored or purged. Nearly every public operation goes through Run, which
 * hands an operation body to Rows::run with one RowTransaction; fileMove and deleteTrashRecord
 * call Rows::run themselves. The bodies read the row, adjust it in memory and write it under its
 * new path, then carry the page, text and tag rows along or drop them. Times and new rows are read
 * from the target path, so the file or folder has to be in place on disk before the operation is
 * called.
 */
#include "FileDbOperation/FileDbOperation.h"

#include <vector>

#include "CoreFail/CoreFail.h"
#include "DbManager/DbManager.h"
#include "FileDbOperation/FileRowSteps.h"
#include "FileInfo/FileInfo.h"
#include "LibraryContext/ProgramPaths.h"
#include "NoteReader/NoteReader.h"
#include "NoteRows/NoteRowSteps.h"
#include "NoteRows/NoteRows.h"
#include "orvi/Error.h"
#include "orvi/Fail.h"
#include "orvi/Log.h"

namespace FileDbOperation {

namespace {

constexpr Orvi::FailSite kFail = kCoreFail;
constexpr const char* kLogPrefix = "[CORE] ";
constexpr const char* kPlaceholderPath = "deleteItem";
// Rename steps set dirty to 1 on rows of every account type except this one.
constexpr const char* kLocalAccount = "local";

using NoteRowSteps::folderOf;
using NoteRowSteps::lastComponentOf;

// The kind of item about to take the target path, stated by the caller and not read from the row
// being replaced. ReplaceTarget uses it to choose between a purge with dependent rows and a plain
// row delete.
enum class Kind { Note, Folder };

void Log(const char* name) {
    ORVI_LOG(1, kLogPrefix, "%s", name);
}

// Ends the change with an error of our own (not a database step).
[[noreturn]] void Refuse(uint32_t code, const char* what) {
    ORVI_FAIL(kFail, code, "%s", what);
    throw RowFailure{};
}

// Callers run this after giving the row its new path and ModifiedTime, so
// LocalChangeEvernoteSyncTime receives the row in its new state.
void ApplyEvernoteMarker(FileRecord& row) {
    row.EvernoteSyncTime = LocalChangeEvernoteSyncTime(row);
}

// Compares the new path with the one formed from the data root and syncpath. With data root "/d"
// and syncpath "a/n", a move to "/d/b/n" sets dirty to 1, and a move back to "/d/a/n" sets it to 0
// again. Rows of other account types keep their dirty value.
void ApplyNimbraDirty(FileRecord& row, const std::string& newPath) {
    if (row.account_type == kNimbraAccountType)
        row.dirty = programPaths().dataRoot + "/" + row.syncpath != newPath ? 1 : 0;
}

// The live items directly in the folder whose path lies strictly below it (a crafted row that
// names itself or something elsewhere as a child is left out).
std::vector<FileRecord> ChildrenOf(const std::string& folder) {
    DbCondition condition;
    DbManager::makeFileListCondition(4, folder + "/", condition);
    std::vector<FileRecord> items;
    Rows::found([&] { return DbManager::getFileList(&condition, nullptr, items); });
    std::vector<FileRecord> children;
    // For folder "/d/a" the prefix is "/d/a/": "/d/a/n" is kept, while "/d/a/" (nothing after the
    // slash) and "/d/ab/n" are dropped. The recursive rename and delete rely on this, because each
    // level then works on a strictly longer path and a row naming itself as its child cannot make
    // them loop.
    const std::string prefix = folder + "/";
    for (FileRecord& item : items)
        if (item.path.size() > prefix.size() && item.path.compare(0, prefix.size(), prefix) == 0)
            children.push_back(std::move(item));
    return children;
}

// Renames the page, text and tag rows in place, so no thumbnail file is queued for removal. The
// Files row is not touched here; callers write it under the new path themselves.
void MoveDependentRows(const std::string& from, const std::string& to) {
    Rows::require(DbManager::renamePageInfoPath(from, to));
    Rows::require(DbManager::renameTextInfoPath(from, to));
    Rows::require(DbManager::renameTagPath(from, to));
}

// Text and tag rows go also when the note has no page rows (tag rows read with a locked note's
// password, a build that was stopped): none may outlive the note.
void DropDependentRows(RowTransaction& change, const std::string& path) {
    FileRowSteps::dropPageRows(change, path);
    Rows::require(DbManager::deleteTextInfo(path));
    Rows::require(DbManager::deleteTagsOfPath(path));
}

// Frees the target's path: a live row there is retired when synchronised with a cloud, else
// purged (notes) or deleted (folders).
void ReplaceTarget(RowTransaction& change, const std::string& target, Kind kind) {
    // Only a live row counts as an occupant. Callers must return early when source and target are
    // equal, or this would remove the very row they are working on.
    FileRecord row;
    if (!FileRowSteps::liveRow(target, row)) return;
    if (isSyncedRow(row))
        FileRowSteps::retire(change, target);
    else if (kind == Kind::Note)
        FileRowSteps::deleteComplete(change, target);
    else
        Rows::require(DbManager::deleteFile(target));
}

void InsertRow(const FileRecord& row) {
    Rows::require(DbManager::insertFileRecord(row));
}

// A note's fresh row from its file (for notes the library has no row of yet).
FileRecord RowFromNote(const std::string& path) {
    // The file is read from disk at the given path. A file that cannot be opened and a file with
    // unusable content end the change with different error codes, so a caller can tell them apart.
    FileRecord row;
    const int filled = NoteRows::fillFileRecordFromNote(path, row);
    if (filled != NoteRows::kFilled)
        Refuse(filled == NoteRows::kCannotOpenFile ? Orvi::Error::E_FILE_CAN_NOT_OPEN
                                                   : Orvi::Error::E_INVALID_DATA,
               "the note cannot be read");
    return row;
}

// The steps shared by the trash operations: the row of source moves to the trash path as
// deleted, with its DeletedFiles row.
void MoveToTrash(const std::string& source, const std::string& trashPath, int64_t trashTime) {
    FileRecord row;
    FileRowSteps::liveRow(source, row);
    // The bin record is filled before the row is altered, because originName and originFolder must
    // hold the values from before the move.
    DeletedFileRecord bin;
    bin.deletedPath = trashPath;
    bin.deletedFolder = folderOf(trashPath);
    bin.originPath = source;
    bin.originName = row.name;
    bin.originFolder = row.FolderPath;
    // Only the path, time and deleted flag change. The row keeps its name and FolderPath from
    // before the move, even though its path now points into the trash.
    row.path = trashPath;
    row.ModifiedTime = trashTime;
    row.deleted = 1;
    Rows::require(DbManager::deleteFile(source));
    InsertRow(row);
    Rows::require(DbManager::insertDeletedFile(bin));
}

// Gives a note's row a new path by deleting and reinserting it, then renames its dependent rows.
// Equal paths return at once, since the purge of the target would otherwise hit the source itself.
void RenameFile(RowTransaction& change, const std::string& source, const std::string& target) {
    if (source == target) return;
    FileRecord row;
    const bool found = FileRowSteps::liveRow(source, row);
    FileRecord existing;
    // A live row at the target is purged even when the source has no row, since the file now at
    // that path is no longer the one the old row described. The purge also clears the target's
    // page, text and tag rows, which must happen before MoveDependentRows renames the source's
    // rows onto that path.
    if (FileRowSteps::liveRow(target, existing)) FileRowSteps::deleteComplete(change, target);
    if (!found) return;
    row.name = lastComponentOf(target);
    row.path = target;
    row.FolderPath = folderOf(target);
    row.ModifiedTime = FileInfo::getFileModificationTime(target);
    ApplyEvernoteMarker(row);
    if (row.account_type != kLocalAccount) row.dirty = 1;
    Rows::require(DbManager::deleteFile(source));
    InsertRow(row);
    MoveDependentRows(source, target);
}

// wholeLibrary: the folder is the data folder moving as a whole, whose own row goes with it.
void RenameFolder(RowTransaction& change, const std::string& source, const std::string& target,
                  bool wholeLibrary = false) {
    if (source == target) return;
    // Refuses "/a" to "/a/b" but allows "/a" to "/ab", because the character after the common
    // prefix must be "/". The size test comes first and keeps that index inside the string.
    // Without this check the renamed rows would land below the folder still being walked.
    if (target.size() > source.size() && target.compare(0, source.size(), source) == 0 &&
        target[source.size()] == '/')
        Refuse(Orvi::Error::E_INVALID_ARG, "a folder cannot move below itself");
    // The data folder's own row stays where it is unless the library moves as a whole; its
    // children are renamed in both cases.
    if (wholeLibrary || source != programPaths().dataRoot) {
        FileRecord row;
        if (FileRowSteps::liveRow(source, row)) {
            row.name = lastComponentOf(target);
            row.path = target;
            row.FolderPath = folderOf(target);
            row.ModifiedTime = FileInfo::getFolderModificationTime(target);
            if (row.account_type != kLocalAccount) row.dirty = 1;
            Rows::require(DbManager::deleteFile(source));
            InsertRow(row);
        }
    }
    // Children are looked up by the old folder path, which still works after the folder's own row
    // has moved because their rows are not rewritten until this loop. ChildrenOf returns a
    // finished list, so changing rows during the loop does not disturb it.
    for (const FileRecord& child : ChildrenOf(source)) {
        // Renaming "/d/a" to "/d/b" turns the child "/d/a/n" into "/d/b/n".
        const std::string newPath = target + "/" + lastComponentOf(child.path);
        // The choice is made from the disk at the new path, not from the row's IsFolder. Whatever
        // is not a file there takes the folder branch.
        if (FileInfo::isFile(newPath))
            RenameFile(change, child.path, newPath);
        else
            RenameFolder(change, child.path, newPath);
    }
}

// Works depth first: the contents go before the folder's own row. Here the branch follows IsFolder
// from the row, so nothing has to exist on disk any more. Called with the data folder, it empties
// the library but keeps that folder's row.
void DeleteFolderComplete(RowTransaction& change, const std::string& path) {
    for (const FileRecord& child : ChildrenOf(path)) {
        if (child.IsFolder)
            DeleteFolderComplete(change, child.path);
        else
            FileRowSteps::deleteComplete(change, child.path);
    }
    if (path != programPaths().dataRoot) Rows::require(DbManager::deleteFile(path));
}

// Shared entry for operations whose body needs no more than two paths. The body is a plain
// function pointer and cannot capture further state.
int Run(const char* operation, const std::string& first, const std::string& second,
        int (*body)(RowTransaction&, const std::string&, const std::string&)) {
    // Only a call with both paths empty is stopped here. One empty path may be legitimate, such as
    // the empty source of a created note, so each body checks the paths it needs.
    if (first.empty() && second.empty()) {
        ORVI_FAIL(kFail, E_INVALID_ARG, "%s() - no path", operation);
        return kFailed;
    }
    return Rows::run(operation, kFailed,
                     [&](RowTransaction& change) { return body(change, first, second); });
}

// ---- Operation bodies ---------------------------------------------------------------------------

int CopyBody(RowTransaction& change, const std::string& source, const std::string& target) {
    if (target.empty()) Refuse(Orvi::Error::E_INVALID_ARG, "no target");
    // An empty source means a newly created note: the row comes from the file at the target, and
    // there are no dependent rows to copy.
    if (source.empty()) {
        FileRecord row = RowFromNote(target);
        row.ChangeOrder = FileRowSteps::noteChangeOrder(row.FolderPath);
        InsertRow(row);
        return kDone;
    }
    // Must come before ReplaceTarget, which would otherwise purge the note being copied.
    if (source == target) return kDone;
    FileRecord row;
    // The source row is read before the target is freed. When there is none, the target's old row
    // is still replaced and the operation reports kDone without inserting anything.
    const bool found = FileRowSteps::liveRow(source, row);
    ReplaceTarget(change, target, Kind::Note);
    if (found) {
        row.name = lastComponentOf(target);
        row.FolderPath = folderOf(target);
        row.path = row.FolderPath + row.name;
        row.ModifiedTime = FileInfo::getFileModificationTime(row.path);
        // The copy starts as a local note. With the source's account and sync columns left in, two
        // rows would claim the same cloud item.
        FileRowSteps::clearNimbraColumns(row);
        FileRowSteps::clearEvernoteColumns(row);
        // Counted after ReplaceTarget, so a row that was just replaced at the target is not
        // included.
        row.ChangeOrder = FileRowSteps::noteChangeOrder(row.FolderPath);
        InsertRow(row);
        NoteRowSteps::copyPageRows(change, source, target);
        NoteRowSteps::copyTextRows(source, target);
        NoteRowSteps::copyTagRows(source, target);
    }
    return kDone;
}

// pages: the target's page rows, prepared before the change for a source without a row.
int MoveBody(RowTransaction& change, const std::string& source, const std::string& target,
             const NoteRowSteps::PreparedPageRows* pages, bool& pagesWritten) {
    if (source.empty() || target.empty()) Refuse(Orvi::Error::E_INVALID_ARG, "no path");
    if (source == target) return kDone;
    FileRecord row;
    // Without a source row the note is registered afresh from the file at the target. RowFromNote
    // runs before ReplaceTarget, so an unreadable note ends the change before any row is touched.
    if (!FileRowSteps::liveRow(source, row)) {
        row = RowFromNote(target);
        ReplaceTarget(change, target, Kind::Note);
        row.ChangeOrder = FileRowSteps::noteChangeOrder(row.FolderPath);
        // A locked note gets its Files row but no page rows here, so any prepared rows stay
        // unwritten and fileMove discards them.
        if (!row.IsLocked) {
            // ReplaceTarget does nothing when the target has no live row, so tag rows still stored
            // under that path are cleared separately.
            Rows::require(DbManager::deleteTagsWhere({target}));
            if (pages) {
                NoteRowSteps::writePageRows(change, *pages);
                // Set only once writePageRows has returned, since this flag decides whether
                // fileMove may keep the prepared thumbnails.
                pagesWritten = true;
            } else {
                NoteRowSteps::buildPageRows(change, target, nullptr, nullptr, nullptr);
            }
        }
        InsertRow(row);
        return kDone;
    }
    ReplaceTarget(change, target, Kind::Note);
    // The row takes the target's name too: a move that also renames must not leave the row at
    // the old name (where it would clash with the source row).
    row.name = lastComponentOf(target);
    row.FolderPath = folderOf(target);
    row.path = target;
    row.ModifiedTime = FileInfo::getFileModificationTime(row.path);
    ApplyEvernoteMarker(row);
    ApplyNimbraDirty(row, row.path);
    row.ChangeOrder = FileRowSteps::noteChangeOrder(row.FolderPath);
    InsertRow(row);
    // The dependent rows are copied while the source still has them. The deleteComplete call below
    // then removes the source row with its own page, text and tag rows, so it has to stay last.
    NoteRowSteps::copyPageRows(change, source, row.path);
    NoteRowSteps::copyTextRows(source, row.path);
    NoteRowSteps::copyTagRows(source, row.path);
    FileRowSteps::deleteComplete(change, source);
    return kDone;
}

int RenamedBody(RowTransaction& change, const std::string& source, const std::string& target) {
    if (source.empty() || target.empty()) Refuse(Orvi::Error::E_INVALID_ARG, "no path");
    RenameFile(change, source, target);
    return kDone;
}

// The modification time is read at the trash path, so the file is expected to be there already.
// Page, text and tag rows follow the note into the trash, which lets RestoredBody bring them back
// by renaming them once more.
int DeletedBody(RowTransaction&, const std::string& source, const std::string& trashPath) {
    if (source.empty() || trashPath.empty()) Refuse(Orvi::Error::E_INVALID_ARG, "no path");
    MoveToTrash(source, trashPath, FileInfo::getFileModificationTime(trashPath));
    MoveDependentRows(source, trashPath);
    return kDone;
}

int DeleteCompleteBody(RowTransaction& change, const std::string& path, const std::string&) {
    FileRowSteps::deleteComplete(change, path);
    return kDone;
}

int RestoredBody(RowTransaction&, const std::string& trashPath, const std::string& target) {
    if (trashPath.empty() || target.empty()) Refuse(Orvi::Error::E_INVALID_ARG, "no path");
    if (trashPath == target) return kDone;
    FileRecord row;
    // A trashed row is marked deleted, so it is looked up with rowOf; liveRow would not find it.
    FileRowSteps::rowOf(trashPath, row);
    row.path = target;
    row.FolderPath = folderOf(target);
    row.ModifiedTime = FileInfo::getFileModificationTime(target);
    row.deleted = 0;
    // Zero means the row carries no Evernote sync time, and such a row is left without a marker.
    // Otherwise the marker is renewed and the resource id dropped.
    if (row.EvernoteSyncTime != 0) {
        ApplyEvernoteMarker(row);
        row.EvernoteResourceId.clear();
    }
    Rows::require(DbManager::deleteFile(trashPath));
    InsertRow(row);
    Rows::require(DbManager::deleteDeletedFile(trashPath));
    MoveDependentRows(trashPath, target);
    return kDone;
}

// Serves both folderCreated and folderCopy. The source is ignored because the row is built from
// the folder at the target, and only that one row is written; items inside the folder get no rows
// here.
int FolderCopyBody(RowTransaction& change, const std::string&, const std::string& target) {
    FileRecord row;
    // Returned as a result of its own instead of a refusal. No row has been changed at this point.
    if (NoteRows::fillFolderRecord(target, row) != NoteRows::kFilled) return kFolderNotFound;
    ReplaceTarget(change, target, Kind::Folder);
    row.ChangeOrder = FileRowSteps::folderChangeOrder(row.FolderPath);
    InsertRow(row);
    return kDone;
}

int FolderMoveBody(RowTransaction& change, const std::string& source, const std::string& target) {
    FileRecord row;
    if (source.empty()) Refuse(Orvi::Error::E_INVALID_ARG, "no source");
    // The source row is loaded first, so any column that fillFolderRecord leaves alone keeps the
    // source's value.
    FileRowSteps::liveRow(source, row);
    if (NoteRows::fillFolderRecord(target, row) != NoteRows::kFilled) return kFolderNotFound;
    // Tested after the folder was read, so a missing folder reports kFolderNotFound even when both
    // paths are equal. It still precedes ReplaceTarget and the final delete, which would remove
    // the folder's only row.
    if (source == target) return kDone;
    ReplaceTarget(change, target, Kind::Folder);
    row.ChangeOrder = FileRowSteps::folderChangeOrder(row.FolderPath);
    ApplyNimbraDirty(row, row.path);
    InsertRow(row);
    Rows::require(DbManager::deleteFile(source));
    return kDone;
}

int FolderRenamedBody(RowTransaction& change, const std::string& source,
                      const std::string& target) {
    if (source.empty() || target.empty()) Refuse(Orvi::Error::E_INVALID_ARG, "no path");
    RenameFolder(change, source, target);
    return kDone;
}

// Differs from FolderRenamedBody only in the last argument, which lets the data folder's own row
// move too. Nested calls fall back to the default, as only the top folder needs the exception.
int LibraryMovedBody(RowTransaction& change, const std::string& source, const std::string& target) {
    if (source.empty() || target.empty()) Refuse(Orvi::Error::E_INVALID_ARG, "no path");
    RenameFolder(change, source, target, true);
    return kDone;
}

// Moves the folder's own row only. Rows of items inside it are not touched, and a folder has no
// page, text or tag rows to carry along.
int FolderDeletedBody(RowTransaction&, const std::string& source, const std::string& trashPath) {
    if (source.empty() || trashPath.empty()) Refuse(Orvi::Error::E_INVALID_ARG, "no path");
    MoveToTrash(source, trashPath, FileInfo::getFolderModificationTime(trashPath));
    return kDone;
}

int FolderDeleteCompleteBody(RowTransaction& change, const std::string& path, const std::string&) {
    DeleteFolderComplete(change, path);
    return kDone;
}

// Reverses FolderDeletedBody for the folder's own row. Unlike the note version it leaves the
// Evernote columns alone and has no dependent rows to rename.
int FolderRestoredBody(RowTransaction&, const std::string& trashPath, const std::string& target) {
    if (trashPath.empty() || target.empty()) Refuse(Orvi::Error::E_INVALID_ARG, "no path");
    if (trashPath == target) return kDone;
    FileRecord row;
    FileRowSteps::rowOf(trashPath, row);
    row.path = target;
    row.FolderPath = folderOf(target);
    row.ModifiedTime = FileInfo::getFolderModificationTime(target);
    row.deleted = 0;
    Rows::require(DbManager::deleteFile(trashPath));
    InsertRow(row);
    Rows::require(DbManager::deleteDeletedFile(trashPath));
    return kDone;
}

int RetireBody(RowTransaction& change, const std::string& path, const std::string&) {
    FileRowSteps::retire(change, path);
    return kDone;
}

}  // namespace

// ---- Steps shared with the sync maintenance -----------------------------------------------------

}  // namespace FileDbOperation

namespace FileRowSteps {

// The steps use the operations' own helpers.
using namespace FileDbOperation;

// Thumbnail files are queued with removeAfterCommit and not deleted on the spot, so a change that
// fails does not leave surviving page rows without their images. The paths must be collected
// before deletePageInfo removes the rows holding them. onPage, when given, receives a zero-based
// index and the total before each page.
void dropPageRows(RowTransaction& change, const std::string& path,
                  const std::function<void(size_t, size_t)>& onPage) {
    std::vector<PageInfoRecord> pages;
    if (!Rows::found([&] { return DbManager::getPageInfoList(path, pages); })) return;
    const std::string root = programPaths().thumbnailCache;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (onPage) onPage(i, pages.size());
        change.removeAfterCommit(root, pages[i].thumbnailPath);
    }
    Rows::require(DbManager::deletePageInfo(path));
}

// The next position at the end of the folder: with three live items the result is 3, and with none
// it is 0. The caller inserts the new row afterwards, so that row does not count itself.
int noteChangeOrder(const std::string& folderPath) {
    DbCondition condition;
    DbManager::makeFileListCondition(4, folderPath, condition);  // FolderPath with its "/"
    return Rows::count([&] { return DbManager::getFileCount(&condition); });
}

int folderChangeOrder(const std::string& folderPath) {
    DbCondition condition;
    DbManager::makeFileListCondition(4, folderPath, condition);
    DbOrder order;
    DbManager::makeFileListOrder(1, 0, 0, order);
    std::vector<FileRecord> items;
    if (!Rows::found([&] { return DbManager::getFileList(&condition, &order, items); })) return 0;
    // A single item with order 0 makes the result -1. Orders 1, 2, 3 give 3, while orders 0, 1, 2
    // give -1; an empty folder has already returned 0 above.
    for (const FileRecord& item : items)
        if (item.ChangeOrder == 0) return -1;
    return static_cast<int>(items.size());
}

// Finds a row only while it is not marked deleted. An empty path returns false without a query,
// and callers use false to mean that the library does not know the item.
bool liveRow(const std::string& path, FileRecord& record) {
    if (path.empty()) return false;
    DbCondition condition;
    DbManager::makeFileListCondition(6, path, condition);
    return Rows::found([&] { return DbManager::get(condition, record); });
}

// Unlike liveRow, this also finds rows marked deleted, which the restore operations and retire
// depend on.
bool rowOf(const std::string& path, FileRecord& record) {
    if (path.empty()) return false;
    DbCondition condition;
    DbManager::makeFileListCondition(7, path, condition);
    return Rows::found([&] { return DbManager::get(condition, record); });
}

void deleteComplete(RowTransaction& change, const std::string& path) {
    // The folder in scribletFolder keeps its row whatever the caller asks.
    if (path.empty() || path == programPaths().scribletFolder) return;
    // IsFolder has to be read before the row is deleted, as it decides whether dependent rows go
    // too. A path without a row ends here with nothing changed.
    uint8_t isFolder = 0;
    if (!Rows::found(
            [&] { return DbManager::getFileBoolColumn(path, DbColumn::IsFolder, isFolder); }))
        return;
    Rows::require(DbManager::deleteFile(path));
    if (isFolder) return;
    DropDependentRows(change, path);
}

// Frees a path but keeps the row: it is stored again as deleted under a placeholder path with its
// other columns, such as the account and sync values, intact. A note's page, text and tag rows are
// dropped, not moved to the placeholder.
void retire(RowTransaction& change, const std::string& path) {
    FileRecord row;
    if (!rowOf(path, row)) return;
    // The first placeholder no row uses; at most one more than there are rows.
    std::string placeholder = kPlaceholderPath;
    // Tries "deleteItem", then "deleteItem1", "deleteItem2" and so on. If the first two are taken,
    // the third pass finds "deleteItem2" free and stops. The count includes deleted rows, because
    // earlier placeholders are themselves marked deleted.
    for (int n = 1;; ++n) {
        DbCondition condition;
        DbManager::makeFileListCondition(7, placeholder, condition);
        if (Rows::count([&] { return DbManager::getFileCount(&condition); }) == 0) break;
        placeholder = kPlaceholderPath + std::to_string(n);
    }
    const bool isFolder = row.IsFolder != 0;
    row.path = placeholder;
    row.deleted = 1;
    Rows::require(DbManager::deleteFile(path));
    InsertRow(row);
    if (!isFolder) DropDependentRows(change, path);
}

// Counts first, so a path without a DeletedFiles row gives false instead of counting as a failed
// change.
bool deleteTrashRecord(const std::string& path) {
    DbCondition condition;
    condition.where(DbColumn::DeletedPath, "=", path);
    if (Rows::count([&] { return DbManager::getDeletedFileCount(&condition); }) == 0) return false;
    Rows::require(DbManager::deleteDeletedFile(path));
    return true;
}

void clearNimbraColumns(FileRecord& row) {
    row.account_name.clear();
    row.account_type = kLocalAccount;
    row.sync1.clear();
    row.sync2.clear();
    row.sync3.clear();
    row.sync4.clear();
    row.syncpath.clear();
    row.syncname.clear();
    row.nimbraPathChecksum.clear();
}

void clearEvernoteColumns(FileRecord& row) {
    row.EvernoteId.clear();
    row.EvernoteNoteId.clear();
    row.EvernoteResourceId.clear();
    row.EvernoteSyncTime = 0;
}

}  // namespace FileRowSteps

namespace FileDbOperation {

// ---- Operations ---------------------------------------------------------------------------------

int fileCreated(const std::string& target) {
    Log("fileCreated()");
    return Run("fileCreated", "", target, CopyBody);
}

int fileCopy(const std::string& source, const std::string& target) {
    Log("fileCopy()");
    return Run("fileCopy", source, target, CopyBody);
}

int fileMove(const std::string& source, const std::string& target) {
    Log("fileMove()");
    // Checked here as well as in MoveBody, because the page preparation below already uses the
    // target before any change begins.
    if (source.empty() || target.empty()) {
        ORVI_FAIL(kFail, E_INVALID_ARG, "fileMove() - no path");
        return kFailed;
    }
    // A note the library has no row of yet: its pages are read and captured before the change.
    NoteRowSteps::PreparedPageRows pages;
    bool prepared = false;
    // isFileInDb returns false both for a missing row and for a failed read, and only the thread's
    // last error tells them apart. It is cleared first so that an older error is not mistaken for
    // a failed read.
    Orvi::Error::SetError(0);
    // Equal paths count as having a row, which skips the lookup and the preparation; MoveBody then
    // returns kDone at once.
    const bool sourceHasRow = source == target || FileInfo::isFileInDb(source);
    if (!sourceHasRow && Orvi::Error::GetError() != 0) return kFailed;  // the read failed
    if (!sourceHasRow) {
        // This runs outside Rows::run, so whatever the preparation throws has to be caught here.
        // Rows prepared up to that point are discarded before returning.
        try {
            NoteRowSteps::preparePageRows(target, nullptr, nullptr, nullptr, pages);
            prepared = true;
        } catch (...) {
            NoteRowSteps::discardPageRows(pages);
            return kFailed;
        }
    }
    bool pagesWritten = false;
    // Calls Rows::run directly because the body also needs the prepared pages and the pagesWritten
    // flag, which Run cannot pass on.
    const int result = Rows::run("fileMove", kFailed, [&](RowTransaction& change) {
        return MoveBody(change, source, target, prepared ? &pages : nullptr, pagesWritten);
    });
    // Prepared rows that the move did not write (it failed, or the source had a row after all)
    // leave no thumbnail files behind.
    if (prepared && (result == kFailed || !pagesWritten)) NoteRowSteps::discardPageRows(pages);
    return result;
}

int fileRenamed(const std::string& source, const std::string& target) {
    Log("fileRenamed()");
    return Run("fileRenamed", source, target, RenamedBody);
}

int fileDeleted(const std::string& source, const std::string& trashPath) {
    Log("fileDeleted()");
    return Run("fileDeleted", source, trashPath, DeletedBody);
}

int fileDeleteComplete(const std::string& path) {
    Log("fileDeleteComplete()");
    return Run("fileDeleteComplete", path, "", DeleteCompleteBody);
}

int fileRestored(const std::string& trashPath, const std::string& target) {
    return Run("fileRestored", trashPath, target, RestoredBody);
}

int folderCreated(const std::string& target) {
    Log("folderCreated()");
    return Run("folderCreated", "", target, FolderCopyBody);
}

int folderCopy(const std::string& source, const std::string& target) {
    Log("folderCopy()");
    return Run("folderCopy", source, target, FolderCopyBody);
}

int folderMove(const std::string& source, const std::string& target) {
    Log("folderMove()");
    return Run("folderMove", source, target, FolderMoveBody);
}

int folderRenamed(const std::string& source, const std::string& target) {
    return Run("folderRenamed", source, target, FolderRenamedBody);
}

int libraryMoved(const std::string& source, const std::string& target) {
    return Run("libraryMoved", source, target, LibraryMovedBody);
}

int folderDeleted(const std::string& source, const std::string& trashPath) {
    return Run("folderDeleted", source, trashPath, FolderDeletedBody);
}

int folderDeleteComplete(const std::string& path) {
    return Run("folderDeleteComplete", path, "", FolderDeleteCompleteBody);
}

int folderRestored(const std::string& trashPath, const std::string& target) {
    return Run("folderRestored", trashPath, target, FolderRestoredBody);
}

int retireFileRecord(const std::string& path) {
    return Run("retireFileRecord", path, "", RetireBody);
}

// Returns 1 when a record was removed. An empty path, a path without a record and a failed change
// all return 0, so the result alone does not tell them apart.
int deleteTrashRecord(const std::string& path) {
    if (path.empty()) return 0;
    return Rows::run("deleteTrashRecord", 0, [&](RowTransaction&) {
        return FileRowSteps::deleteTrashRecord(path) ? 1 : 0;
    });
}

}  // namespace FileDbOperation
