#include "TagManager/TagManager.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ControlCore/ControlCoreListeners.h"
#include "CoreFail/CoreFail.h"
#include "DbManager/DbAccess.h"
#include "DbManager/DbManager.h"
#include "DbManager/DbOperation.h"
#include "FileInfo/FileInfo.h"
#include "LibraryContext/ProgramPaths.h"
#include "NoteRows/NoteRowSteps.h"
#include "PageThumbnailer/PageThumbnailer.h"
#include "RowRefresh/RowRefresh.h"
#include "RowTransaction/RowTransaction.h"
#include "SdkText/SdkText.h"
#include "TagManager/TagNoteFile.h"
#include "orvi/Error.h"
#include "orvi/Fail.h"
#include "orvi/Log.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace TagManager {

namespace {

constexpr Orvi::FailSite kFail = kCoreFail;
constexpr const char* kLogPrefix = "[CORE] ";

using detail::ChangedPage;
using detail::FileEditResult;

void Log(const char* name) {
    ORVI_LOG(1, kLogPrefix, "%s", name);
}

bool RefuseTag(const char* operation) {
    return ORVI_FAIL(kFail, E_INVALID_ARG, "%s() - tag cannot be stored on a page", operation);
}

// The note's folder as its row names it (without the trailing "/"), else its path's folder part.
std::string FolderOfNote(const std::string& path) {
    std::string folder;
    if (FileInfo::getFolderPath(path, folder) && !folder.empty()) return folder;
    folder = NoteRowSteps::folderOf(path);
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// The tag rows of the tag and the path, in any state.
std::vector<TagInfoRecord> RowsOf(const std::string& tag, const std::string& path) {
    std::vector<TagInfoRecord> rows;
    const bool ok = DbOperation::guarded("tagRowsOf", false, [&] {
        SQLiteDBHelper& db = DbManager::openDatabase();
        const std::vector<DbValue> values{tag, path};
        for (SQLiteQuery q = db.runQuery("SELECT tag, path, pageIndex, ModifiedTime, IsLocked FROM "
                                         "TagInfo WHERE tag = ? AND path = ?",
                                         values);
             !q.isAtEnd(); q.advance()) {
            using namespace DbOperation;
            TagInfoRecord& r = rows.emplace_back();
            if (!readTextAt(q, 0, r.tag) || !readTextAt(q, 1, r.path) ||
                !readInt32At(q, 2, r.pageIndex) || !readInt64At(q, 3, r.ModifiedTime) ||
                !readFlagAt(q, 4, r.IsLocked))
                throw SQLiteException(kLayerErrorCode, "tag row out of range",
                                      Orvi::Error::E_INVALID_DATA);
        }
        return true;
    });
    Rows::require(ok);
    return rows;
}

// Refreshes the time of a live row; a path without one (the data folder) is left alone.
void RefreshTime(const std::string& path) {
    if (Rows::found([&] { return FileInfo::isFileInDb(path); }))
        Rows::require(RowRefresh::updateModifiedTime(path));
}

// The rows of one note after its file took the change (or showed that none was needed): its
// rows of oldTag go, each changed page gets its newTag row (unless it has one) and its page
// row's time, and the note's and its folder's times are refreshed. One transaction.
bool ApplyNoteRows(const char* operation, const std::string& path, const std::string& folder,
                   const std::string& oldTag, const std::string* newTag,
                   const std::vector<ChangedPage>& pages) {
    return Rows::run(operation, false, [&](RowTransaction&) {
        std::vector<int32_t> withNew;
        if (newTag) Rows::found([&] { return DbManager::getTagInfoList(withNew, path, *newTag); });
        Rows::require(DbManager::deleteTag(oldTag, path));
        for (const ChangedPage& page : pages) {
            if (newTag && std::find(withNew.begin(), withNew.end(), page.index) == withNew.end()) {
                TagInfoRecord row;
                row.tag = *newTag;
                row.path = path;
                row.pageIndex = page.index;
                row.ModifiedTime = page.seconds;
                row.IsLocked = 0;
                Rows::require(DbManager::insertTag(row));
            }
            PageInfoRecord pageRow;
            if (Rows::found(
                    [&] { return DbManager::getPageInfoListWhere(path, pageRow, page.index); })) {
                pageRow.ModifiedTime = page.seconds;
                pageRow.ModifiedTimeMMYY = Thumbnails::monthYearText(page.seconds);
                Rows::require(DbManager::updatePageInfo(pageRow));
            }
        }
        RefreshTime(path);
        if (!newTag) {
            const int left = DbManager::getTagCount(path);
            if (left < 0) throw RowFailure{};
            if (left == 0)
                Rows::require(DbManager::updateFileIntColumn(path, DbColumn::HasTag, int64_t{0}));
        }
        RefreshTime(folder);
        return true;
    });
}

// Changes the files of the notes whose live rows carry oldTag, each followed by its rows. The
// notes whose file could not be changed are collected in failed. False, with nothing changed,
// when the notes cannot be listed.
bool ChangeNotes(const char* operation, const std::string& oldTag, const std::string* newTag,
                 ControlCore::AddIgnoreWatcherListListener* listener,
                 std::vector<std::string>& failed, bool& rowsFailed) {
    std::vector<std::string> paths;
    Orvi::Error::SetError(0);
    if (!DbManager::getLiveTagList(paths, oldTag) && Orvi::Error::GetError() != 0) return false;
    detail::TagFileEdit edit;
    edit.oldTag = &oldTag;
    edit.newTag = newTag;
    edit.skipLocked = newTag == nullptr;
    for (const std::string& path : paths) {
        if (path.empty()) continue;
        const std::string folder = FolderOfNote(path);
        std::vector<ChangedPage> pages;
        const FileEditResult result = detail::editNoteFile(path, folder, edit, listener, pages);
        if (result == FileEditResult::Skipped) continue;
        if (result == FileEditResult::Failed) {
            ORVI_LOG(1, kLogPrefix, "%s() - note left as it was: %s", operation, path.c_str());
            failed.push_back(path);
            continue;
        }
        if (!ApplyNoteRows(operation, path, folder, oldTag, newTag, pages)) {
            // The file changed: the table-wide step still brings this note's rows in line.
            ORVI_LOG(1, kLogPrefix, "%s() - rows of a changed note not written: %s", operation,
                     path.c_str());
            rowsFailed = true;
        }
    }
    return true;
}

// The table-wide step, leaving the tag rows of the failed notes as they are. One transaction.
template <class Step>
bool ChangeTable(const char* operation, const std::string& tag,
                 const std::vector<std::string>& failed, Step step) {
    return Rows::run(operation, false, [&](RowTransaction&) {
        std::vector<TagInfoRecord> kept;
        for (const std::string& path : failed) {
            std::vector<TagInfoRecord> rows = RowsOf(tag, path);
            kept.insert(kept.end(), rows.begin(), rows.end());
            Rows::require(DbManager::deleteTag(tag, path));
        }
        step();
        for (const TagInfoRecord& row : kept) Rows::require(DbManager::insertTag(row));
        return true;
    });
}

// The outcome of a tag change across the files: false, with the last error, when a note was
// left as it was or a row step failed.
bool Outcome(const char* operation, const std::vector<std::string>& failed, bool rowsFailed,
             std::vector<std::string>* failedNotes) {
    if (failedNotes) *failedNotes = failed;
    if (!failed.empty())
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "%s() - %zu note(s) could not be changed",
                         operation, failed.size());
    if (rowsFailed) {
        if (Orvi::Error::GetError() == 0) ORVI_FAIL(kFail, E_UNKNOWN);
        return false;
    }
    return true;
}

}  // namespace

bool isValidTag(const std::string& tag) {
    if (tag.empty() || tag.find('\0') != std::string::npos) return false;
    Orvi::LastErrorKeeper keep;
    Orvi::String text;
    if (!text.Construct(tag.c_str())) return false;
    const int length = text.GetLength();
    if (length <= 0 || length > Orvi::PageDoc::kMaxTagLength) return false;
    // The text must come back as it went in (no invalid UTF-8 replaced on the way).
    return utf8Of(&text) == tag;
}

bool createTag(const std::string& tag) {
    Log("createTag()");
    if (!isValidTag(tag)) return RefuseTag("createTag");
    // One statement: SQLite takes the write lock before it reads, so two callers at once cannot
    // both find the tag missing.
    return DbOperation::guarded("createTag", false, [&] {
        SQLiteDBHelper& db = DbManager::openDatabase();
        const std::vector<DbValue> values{tag, std::string(DbManager::kCreatedTagPath), tag,
                                          std::string(DbManager::kCreatedTagPath)};
        const int code = db.runStatement(
            "INSERT INTO TagInfo (tag, path, pageIndex, ModifiedTime, IsLocked) SELECT ?, ?, 0, "
            "0, 0 WHERE NOT EXISTS (SELECT 1 FROM TagInfo WHERE tag = ? AND path = ?)",
            values);
        if (code != 0) DbOperation::raiseRefused(db, code);
        return sqlite3_changes(db.handle()) == 1;
    });
}

bool deleteTag(const std::string& tag, ControlCore::AddIgnoreWatcherListListener* listener,
               std::vector<std::string>* failedNotes) {
    Log("deleteTag()");
    if (failedNotes) failedNotes->clear();
    if (tag.empty() || tag.find('\0') != std::string::npos) return RefuseTag("deleteTag");
    std::vector<std::string> failed;
    bool rowsFailed = false;
    if (!ChangeNotes("deleteTag", tag, nullptr, listener, failed, rowsFailed)) return false;
    if (!ChangeTable("deleteTag", tag, failed,
                     [&] { Rows::require(DbManager::deleteTagEverywhere(tag)); }))
        rowsFailed = true;
    return Outcome("deleteTag", failed, rowsFailed, failedNotes);
}

bool deleteTagFromList(const std::string& tag) {
    Log("deleteTagFromList()");
    return DbManager::deleteTagEverywhere(tag);
}

bool renameTag(const std::string& oldTag, const std::string& newTag,
               ControlCore::AddIgnoreWatcherListListener* listener,
               std::vector<std::string>* failedNotes) {
    Log("renameTag()");
    if (failedNotes) failedNotes->clear();
    if (oldTag.empty() || oldTag.find('\0') != std::string::npos) return RefuseTag("renameTag");
    if (!isValidTag(newTag)) return RefuseTag("renameTag");
    if (oldTag == newTag) return true;
    std::vector<std::string> failed;
    bool rowsFailed = false;
    if (!ChangeNotes("renameTag", oldTag, &newTag, listener, failed, rowsFailed)) return false;
    const std::string created = DbManager::kCreatedTagPath;
    const bool tableDone = ChangeTable("renameTag", oldTag, failed, [&] {
        // A created tag of the new name already there takes the place of the old one.
        if (Rows::found([&] { return DbManager::hasTag(newTag, created); }))
            Rows::require(DbManager::deleteTag(oldTag, created));
        Rows::require(DbManager::renameTag(oldTag, newTag));
    });
    if (!tableDone) rowsFailed = true;
    return Outcome("renameTag", failed, rowsFailed, failedNotes);
}

// ---- Questions --------------------------------------------------------------------------------

namespace {

// The live notes below the data folder (columns of Files, joined with TagInfo).
DbCondition LibraryNotes() {
    DbCondition under;
    under.whereFixed(DbColumn::Deleted, "= 0")
        .whereUnder(DbColumn::FolderPath, programPaths().dataRoot);
    return under;
}

// The library's tags: each distinct tag of the table (read from its tag index) that some row on a
// library note carries (found at the first such row), with the created tags.
std::string LibraryTagsSql(const DbCondition& under) {
    return "SELECT tag FROM (SELECT DISTINCT tag FROM TagInfo) AS d WHERE EXISTS (SELECT 1 FROM "
           "TagInfo JOIN Files ON Files.path = TagInfo.path WHERE TagInfo.tag = d.tag AND " +
           under.sql() + ") UNION SELECT tag FROM TagInfo WHERE path = ?";
}

std::vector<DbValue> LibraryTagsValues(const DbCondition& under) {
    std::vector<DbValue> values = under.values();
    values.emplace_back(std::string(DbManager::kCreatedTagPath));
    return values;
}

}  // namespace

int getLibraryTagCount() {
    const DbCondition under = LibraryNotes();
    return DbOperation::countOperation("getLibraryTagCount",
                                       "SELECT COUNT(*) FROM (" + LibraryTagsSql(under) + ")",
                                       LibraryTagsValues(under), -1);
}

bool getLibraryTagList(std::vector<std::string>& tags) {
    const DbCondition under = LibraryNotes();
    return DbOperation::textListOperation(
        "getLibraryTagList", LibraryTagsSql(under) + " ORDER BY tag COLLATE NOCASE ASC",
        LibraryTagsValues(under), tags);
}

int getLibraryTaggedNoteCount(const std::string& tag) {
    return DbManager::getTaggedNoteCount(tag, programPaths().dataRoot);
}

int getLibraryTagUseCount() {
    // Every tag row of a library note has its tag in the library's list, so the sum over the
    // list is the number of those rows: one count over the notes' tag index.
    const DbCondition under = LibraryNotes();
    return DbOperation::countOperation(
        "getLibraryTagUseCount",
        "SELECT COUNT(*) FROM TagInfo JOIN Files ON Files.path = TagInfo.path WHERE " + under.sql(),
        under.values(), -1);
}

int getNoteTagCount(const std::string& path) {
    return DbManager::getTagCount(path);
}

bool getSortedTagList(std::vector<std::string>& tags, const std::string& path) {
    return DbManager::getSortedTagList(tags, path);
}

bool isTagUsed(const std::string& tag) {
    return DbManager::isTagUsed(tag);
}

bool noteHasTag(const std::string& tag, const std::string& path) {
    return DbManager::hasTag(tag, path);
}

}  // namespace TagManager
