// The rows that describe the inside of the notes: pages (PageInfo and the editor's working copy
// TempPageInfo), tags (TagInfo) and page texts (TextInfo).

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DbManager/DbAccess.h"
#include "DbManager/DbManager.h"
#include "DbManager/DbOperation.h"
#include "LibraryContext/LibraryContext.h"
#include "orvi/String.h"
#include "orvi/Uuid.h"

namespace DbManager {

// Each call here checks its arguments, builds one SQL text with its bound values and hands both to
// a DbOperation helper, or opens a transaction itself when several rows must change together.
// Column lists, value builders and row readers depend on each other by position, so they have to
// change together. Folder queries share the condition built by NotesUnder, which joins a table's
// rows to Files by path. The tables are linked by path alone, so renaming or deleting a note takes
// a separate call for each table. The path constant below marks TagInfo rows for created tags,
// which count as in use without a live note in Files.
const char* const kCreatedTagPath = "CreatedTag";

using DbOperation::changeOperation;
using DbOperation::countOperation;
using DbOperation::existsOperation;
using DbOperation::guarded;
using DbOperation::invalidArgument;
using DbOperation::textListOperation;

namespace {

// The order is a contract: PageValues binds in it, ReadPageRow reads columns 0 to 8 in it, and
// both page INSERT statements carry nine placeholders for it. The copies between PageInfo and
// TempPageInfo use it too, so a new column must exist in both tables.
constexpr const char* kPageColumns =
    "path, thumbnailPath, pageIndex, pageId, Latitude, Longitude, ModifiedTime, "
    "ModifiedTimeMMYY, pageIndexColor";
// TagValues and ReadTagRow follow this order, and InsertTagSql has one placeholder for each of the
// five names.
constexpr const char* kTagColumns = "tag, path, pageIndex, ModifiedTime, IsLocked";

// Positions are rounded to six decimal places when written.
double Round6(double value) {
    // NaN and infinity are stored as 0, a value getLocationCount leaves out, so such a page does
    // not count as a place.
    if (!std::isfinite(value)) return 0.0;
    // For example 37.12345678 becomes 37123456.78, rounds to 37123457 and is stored as 37.123457.
    // Positions that round alike then compare equal in the DISTINCT of getLocationCount.
    return std::round(value * 1e6) / 1e6;
}

// Returns the bound values for an INSERT that names kPageColumns. The 32-bit fields are widened to
// int64_t, and both coordinates pass through Round6 so that inserted and updated rows hold the
// same precision.
std::vector<DbValue> PageValues(const PageInfoRecord& r) {
    return {r.path,         r.thumbnailPath,    int64_t{r.pageIndex},
            r.pageId,       Round6(r.Latitude), Round6(r.Longitude),
            r.ModifiedTime, r.ModifiedTimeMMYY, int64_t{r.pageIndexColor}};
}

// Works only for a SELECT whose columns come in the order of kPageColumns. Reading stops at the
// first column that fails, so after a false result the remaining fields of the record have not
// been filled.
bool ReadPageRow(const SQLiteQuery& q, PageInfoRecord& r) {
    using namespace DbOperation;
    return readTextAt(q, 0, r.path) && readTextAt(q, 1, r.thumbnailPath) &&
           readInt32At(q, 2, r.pageIndex) && readTextAt(q, 3, r.pageId) &&
           readDoubleAt(q, 4, r.Latitude) && readDoubleAt(q, 5, r.Longitude) &&
           readInt64At(q, 6, r.ModifiedTime) && readTextAt(q, 7, r.ModifiedTimeMMYY) &&
           readInt32At(q, 8, r.pageIndexColor);
}

// Expects the columns in the order of kTagColumns, plain or table-qualified; the position matters,
// not the name.
bool ReadTagRow(const SQLiteQuery& q, TagInfoRecord& r) {
    using namespace DbOperation;
    return readTextAt(q, 0, r.tag) && readTextAt(q, 1, r.path) && readInt32At(q, 2, r.pageIndex) &&
           readInt64At(q, 3, r.ModifiedTime) && readFlagAt(q, 4, r.IsLocked);
}

// Expects TextInfoID, text, path, pageIndex, the order that searchTextInfo selects.
bool ReadTextRow(const SQLiteQuery& q, TextInfoRecord& r) {
    using namespace DbOperation;
    return readTextAt(q, 0, r.TextInfoID) && readTextAt(q, 1, r.text) && readTextAt(q, 2, r.path) &&
           readInt32At(q, 3, r.pageIndex);
}

// The rows of a table whose note is live and lies in the folder or below it: a join with the
// note's Files row (" FROM <table> JOIN Files ..."), its condition and values. SQLite starts from
// whichever side is smaller: the folder's notes by their folder index, or the table.
struct UnderFolder {
    // Begins with a space because callers glue it straight behind their column list.
    std::string from;
    // Comes without the WHERE keyword, so callers can put their own conditions in front or use it
    // inside a subquery, as getNewestMonth does.
    std::string where;
    // Belongs to the placeholders in the condition. Values for placeholders that stand earlier in
    // the statement must be bound before these, which is what Join is for.
    std::vector<DbValue> values;
};

// The table name goes into the SQL as text, so it must be a fixed name from the code and never
// input. Because this is an inner join, rows whose path has no Files row drop out; FolderTags
// therefore adds the created tags separately.
UnderFolder NotesUnder(const std::string& folder, const std::string& table) {
    DbCondition under;
    under.whereFixed(DbColumn::Deleted, "= 0").whereUnder(DbColumn::FolderPath, folder);
    return {" FROM " + table + " JOIN Files ON Files.path = " + table + ".path", under.sql(),
            under.values()};
}

// "a, b" as "T.a, T.b".
std::string Qualified(const char* columns, const std::string& table) {
    // With table TagInfo, "tag, path" becomes "TagInfo.tag, TagInfo.path". The joined queries need
    // this because Files has a path column as well, and a bare "path" would be ambiguous.
    std::string out;
    std::string name;
    for (const char* c = columns;; ++c) {
        // The closing NUL is handled like a comma so that the last name is written out too; the
        // loop may end only after that.
        if (*c == ',' || *c == '\0') {
            while (!name.empty() && name.front() == ' ') name.erase(0, 1);
            // The separator goes before each name except the first, which leaves no trailing comma
            // in front of FROM.
            if (!out.empty()) out += ", ";
            out += table + "." + name;
            name.clear();
            if (*c == '\0') break;
        } else {
            name += *c;
        }
    }
    return out;
}

// Takes the first list by value so it can be extended and returned while the second stays
// untouched. The result follows the order of the placeholders: the month or tag first, then the
// folder values.
std::vector<DbValue> Join(std::vector<DbValue> first, const std::vector<DbValue>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const std::string& InsertTagSql() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid and loops over many rows do not rebuild the text.
    static const std::string sql =
        std::string("INSERT INTO TagInfo (") + kTagColumns + ") VALUES (?, ?, ?, ?, ?)";
    return sql;
}

std::vector<DbValue> TagValues(const TagInfoRecord& r) {
    // The lock flag is stored as 1 or 0, the form that the "IsLocked = 0" conditions compare with.
    return {r.tag, r.path, int64_t{r.pageIndex}, r.ModifiedTime, int64_t{r.IsLocked ? 1 : 0}};
}

// Reads each note once; a note that cannot be read gives no rows.
std::vector<TagInfoRecord> ReadTagRows(TagRowSource& source, const std::vector<std::string>& paths,
                                       const std::string* password) {
    std::vector<TagInfoRecord> rows;
    for (const std::string& path : paths) {
        // A fresh list for each note, so rows gathered before a failed read are dropped with it
        // instead of being mixed into the result.
        std::vector<TagInfoRecord> noteRows;
        if (!source.readTagRows(path, password, noteRows)) continue;
        rows.insert(rows.end(), std::make_move_iterator(noteRows.begin()),
                    std::make_move_iterator(noteRows.end()));
    }
    return rows;
}

}  // namespace

// ---- Page rows ----------------------------------------------------------------------------------

bool insertPageInfoList(const std::vector<PageInfoRecord>& records) {
    // Writes the whole list in one transaction. An empty list commits nothing and still returns
    // true; an exception from any row ends in guarded with false as the result.
    return guarded("insertPageInfoList", false, [&] {
        SQLiteDBHelper& db = openDatabase();
        static const std::string sql = std::string("INSERT INTO PageInfo (") + kPageColumns +
                                       ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
        DbTransaction transaction(db);
        for (const PageInfoRecord& record : records) {
            DbOperation::echoStatement(sql);
            DbOperation::change(db, sql, PageValues(record));
        }
        // Reached only after the last record was written; an exception thrown in the loop leaves
        // the block without passing here.
        transaction.commit();
        return true;
    });
}

bool insertPageInfo(const PageInfoRecord& record) {
    if (record.path.empty()) return invalidArgument("insertPageInfo");
    return changeOperation("insertPageInfo",
                           std::string("INSERT INTO PageInfo (") + kPageColumns +
                               ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           PageValues(record), true);
}

// Path and pageIndex select the row and are not changed themselves; renamePageInfoPath and
// shiftPageIndex do that. The values follow the order of the placeholders, so the two key values
// come last.
bool updatePageInfo(const PageInfoRecord& r) {
    if (r.path.empty()) return invalidArgument("updatePageInfo");
    return changeOperation(
        "updatePageInfo",
        "UPDATE PageInfo SET thumbnailPath = ?, pageId = ?, Latitude = ?, Longitude = ?, "
        "ModifiedTime = ?, ModifiedTimeMMYY = ?, pageIndexColor = ? WHERE path = ? AND "
        "pageIndex = ?",
        {r.thumbnailPath, r.pageId, Round6(r.Latitude), Round6(r.Longitude), r.ModifiedTime,
         r.ModifiedTimeMMYY, int64_t{r.pageIndexColor}, r.path, int64_t{r.pageIndex}},
        true);
}

bool deletePageInfo(const std::string& path) {
    if (path.empty()) return invalidArgument("deletePageInfo");
    return changeOperation("deletePageInfo", "DELETE FROM PageInfo WHERE path = ?", {path}, false);
}

bool deletePageInfoAt(const std::string& path, int32_t pageIndex) {
    if (path.empty()) return invalidArgument("deletePageInfoAt");
    return changeOperation("deletePageInfoAt",
                           "DELETE FROM PageInfo WHERE path = ? AND pageIndex = ?",
                           {path, int64_t{pageIndex}}, true);
}

bool renamePageInfoPath(const std::string& oldPath, const std::string& newPath) {
    if (oldPath.empty() || newPath.empty()) return invalidArgument("renamePageInfoPath");
    return changeOperation("renamePageInfoPath", "UPDATE PageInfo SET path = ? WHERE path = ?",
                           {newPath, oldPath}, false);
}

// Moves the pages from firstIndex on by one. With pages 0 to 3 and firstIndex 2, up turns 2 and 3
// into 3 and 4 and leaves index 2 free for a new page. Down turns them into 1 and 2, so page 1
// should be gone beforehand or two pages end up with the same index.
bool shiftPageIndex(const std::string& path, int32_t firstIndex, bool up) {
    if (path.empty()) return invalidArgument("shiftPageIndex");
    return changeOperation(
        "shiftPageIndex",
        up ? "UPDATE PageInfo SET pageIndex = pageIndex + 1 WHERE path = ? AND pageIndex >= ?"
           : "UPDATE PageInfo SET pageIndex = pageIndex - 1 WHERE path = ? AND pageIndex >= ?",
        {path, int64_t{firstIndex}}, true);
}

bool getPageInfoList(const std::string& path, std::vector<PageInfoRecord>& list) {
    if (path.empty()) return invalidArgument("getPageInfoList");
    return DbOperation::listOperation("getPageInfoList",
                                      std::string("SELECT ") + kPageColumns +
                                          " FROM PageInfo WHERE path = ? ORDER BY pageIndex ASC",
                                      {path}, list, ReadPageRow);
}

int getPagesCount(const std::string& path) {
    // The comma expression calls invalidArgument for its effect, drops its result and returns -1,
    // which callers can tell apart from a real count of 0.
    if (path.empty()) return invalidArgument("getPagesCount"), -1;
    return countOperation("getPagesCount", "SELECT COUNT(*) FROM PageInfo WHERE path = ?", {path},
                          -1);
}

bool getPageInfoListWhere(const std::string& path, PageInfoRecord& record, int32_t pageIndex) {
    if (path.empty()) return invalidArgument("getPageInfoListWhere");
    std::vector<PageInfoRecord> rows;
    if (!DbOperation::listOperation("getPageInfoListWhere",
                                    std::string("SELECT ") + kPageColumns +
                                        " FROM PageInfo WHERE path = ? AND pageIndex = ? LIMIT 1",
                                    {path, int64_t{pageIndex}}, rows, ReadPageRow))
        return false;
    // front() relies on listOperation returning true only when at least one row was read. The
    // caller's record is written only on this path and keeps its old content otherwise.
    record = std::move(rows.front());
    return true;
}

// Returns the index of the page changed last, not a record. When ModifiedTime ties, SQLite may
// pick either page.
int getRecentPageInfo(const std::string& path) {
    if (path.empty()) return invalidArgument("getRecentPageInfo"), -1;
    return guarded("getRecentPageInfo", -1, [&] {
        SQLiteDBHelper& db = openDatabase();
        const DbValue values[] = {path};
        SQLiteQuery query = db.runQuery(
            "SELECT pageIndex FROM PageInfo WHERE path = ? ORDER BY ModifiedTime DESC LIMIT 1",
            values);
        // A note without page rows gives 0, the same answer as a newest page at index 0; only an
        // error or an empty path gives -1.
        if (query.isAtEnd()) return 0;
        int32_t index = 0;
        DbOperation::requireRow(DbOperation::readInt32At(query, 0, index));
        // The cast keeps both return statements of the lambda at type int, since its return type
        // is deduced and has to be the same for each.
        return static_cast<int>(index);
    });
}

bool getPageInfoGroups(std::vector<std::string>& paths) {
    return textListOperation("getPageInfoGroups", "SELECT DISTINCT path FROM PageInfo", {}, paths);
}

int getPageInfoGroupCount() {
    return countOperation("getPageInfoGroupCount", "SELECT COUNT(DISTINCT path) FROM PageInfo", {},
                          -1);
}

// Gets the counts of all notes in one grouped query instead of one getPagesCount call per note. A
// note without page rows does not appear at all, rather than with a count of 0.
bool getPageCountsByPath(std::vector<std::pair<std::string, int32_t>>& counts) {
    return DbOperation::listOperation(
        "getPageCountsByPath", "SELECT path, COUNT(*) FROM PageInfo GROUP BY path", {}, counts,
        [](const SQLiteQuery& q, std::pair<std::string, int32_t>& row) {
            return DbOperation::readTextAt(q, 0, row.first) &&
                   DbOperation::readInt32At(q, 1, row.second);
        });
}

// Compares with Files as a whole and ignores its deleted flag, so pages of a note that is marked
// deleted but still has its row are not orphans.
bool getOrphanPagePaths(std::vector<std::string>& paths) {
    return textListOperation(
        "getOrphanPagePaths",
        "SELECT DISTINCT path FROM PageInfo WHERE path NOT IN (SELECT path FROM Files)", {}, paths);
}

int getMonthCount(const std::string& folder) {
    const UnderFolder u = NotesUnder(folder, "PageInfo");
    return countOperation(
        "getMonthCount",
        "SELECT COUNT(DISTINCT PageInfo.ModifiedTimeMMYY)" + u.from + " WHERE " + u.where, u.values,
        -1);
}

// Months are ordered by their newest page, not by their text. A month with pages at times 10 and
// 50 comes before one whose only page has time 40.
bool getMonthList(std::vector<std::string>& months, const std::string& folder) {
    const UnderFolder u = NotesUnder(folder, "PageInfo");
    return textListOperation("getMonthList",
                             "SELECT PageInfo.ModifiedTimeMMYY" + u.from + " WHERE " + u.where +
                                 " GROUP BY PageInfo.ModifiedTimeMMYY ORDER BY "
                                 "MAX(PageInfo.ModifiedTime) DESC",
                             u.values, months);
}

bool getNewestMonth(std::string& month, const std::string& folder) {
    const UnderFolder u = NotesUnder(folder, "PageInfo");
    // The page rows newest first over their time index, each looked up in Files until one is
    // under the folder (a join would rather read every note of the folder and sort its pages).
    std::vector<std::string> found;
    // Only the condition and its values are taken from the helper, not its join. The condition
    // names Files, which the inner SELECT provides, and LIMIT 1 lets the search end at the first
    // match.
    if (!textListOperation("getNewestMonth",
                           "SELECT PageInfo.ModifiedTimeMMYY FROM PageInfo WHERE EXISTS (SELECT 1 "
                           "FROM Files WHERE Files.path = PageInfo.path AND " +
                               u.where + ") ORDER BY PageInfo.ModifiedTime DESC LIMIT 1",
                           u.values, found))
        return false;
    // Relies on textListOperation returning false when no page matched; otherwise there would be
    // no first element to move from.
    month = std::move(found.front());
    return true;
}

int getPageCountInMonth(const std::string& month, const std::string& folder) {
    const UnderFolder u = NotesUnder(folder, "PageInfo");
    // The month's placeholder stands before those of the folder condition, so Join has to put the
    // month first. The other month queries follow the same rule.
    return countOperation(
        "getPageCountInMonth",
        "SELECT COUNT(*)" + u.from + " WHERE PageInfo.ModifiedTimeMMYY = ? AND " + u.where,
        Join({month}, u.values), -1);
}

bool getPageListInMonth(std::vector<PageInfoRecord>& list, const std::string& month,
                        const std::string& folder) {
    const UnderFolder u = NotesUnder(folder, "PageInfo");
    // Qualified keeps the column order of kPageColumns, so ReadPageRow can read the joined rows
    // just like those of a plain SELECT.
    return DbOperation::listOperation("getPageListInMonth",
                                      "SELECT " + Qualified(kPageColumns, "PageInfo") + u.from +
                                          " WHERE PageInfo.ModifiedTimeMMYY = ? AND " + u.where +
                                          " ORDER BY PageInfo.ModifiedTime DESC",
                                      Join({month}, u.values), list, ReadPageRow);
}

// A lighter form of getPageListInMonth with the same rows and order. Only path, thumbnailPath and
// pageIndex are read, so callers must not use the other fields of these records.
bool getPageTilesInMonth(std::vector<PageInfoRecord>& list, const std::string& month,
                         const std::string& folder) {
    const UnderFolder u = NotesUnder(folder, "PageInfo");
    return DbOperation::listOperation(
        "getPageTilesInMonth",
        "SELECT PageInfo.path, PageInfo.thumbnailPath, PageInfo.pageIndex" + u.from +
            " WHERE PageInfo.ModifiedTimeMMYY = ? AND " + u.where +
            " ORDER BY PageInfo.ModifiedTime DESC",
        Join({month}, u.values), list, [](const SQLiteQuery& q, PageInfoRecord& r) {
            using namespace DbOperation;
            return readTextAt(q, 0, r.path) && readTextAt(q, 1, r.thumbnailPath) &&
                   readInt32At(q, 2, r.pageIndex);
        });
}

// Counts distinct pairs of coordinates, so three pages at one place count once. A row where either
// coordinate is exactly 0 is skipped, so (0, 12.5) is left out just as (0, 0) is. The inner SELECT
// is needed because COUNT(DISTINCT) takes a single expression in SQLite.
int getLocationCount(const std::string& folder) {
    const UnderFolder u = NotesUnder(folder, "PageInfo");
    return countOperation("getLocationCount",
                          "SELECT COUNT(*) FROM (SELECT DISTINCT PageInfo.Latitude, "
                          "PageInfo.Longitude" +
                              u.from +
                              " WHERE PageInfo.Latitude <> 0 AND PageInfo.Longitude <> 0 AND " +
                              u.where + ")",
                          u.values, -1);
}

// Only adds rows: it neither removes the PageInfo rows nor clears earlier working rows of the
// note. To start from a fresh copy, call deleteTempPageInfo first.
bool copyPageInfoToTemp(const std::string& path) {
    if (path.empty()) return invalidArgument("copyPageInfoToTemp");
    // Naming the columns on both sides pairs them by name order, so the two tables may define
    // their columns in a different order.
    return changeOperation("copyPageInfoToTemp",
                           std::string("INSERT INTO TempPageInfo (") + kPageColumns + ") SELECT " +
                               kPageColumns + " FROM PageInfo WHERE path = ?",
                           {path}, false);
}

// The way back from the working copy. It does not replace the note's existing PageInfo rows; a
// caller that wants that removes them with deletePageInfo first, and the working rows remain until
// deleteTempPageInfo.
bool copyTempToPageInfo(const std::string& path) {
    if (path.empty()) return invalidArgument("copyTempToPageInfo");
    return changeOperation("copyTempToPageInfo",
                           std::string("INSERT INTO PageInfo (") + kPageColumns + ") SELECT " +
                               kPageColumns + " FROM TempPageInfo WHERE path = ?",
                           {path}, false);
}

bool deleteTempPageInfo(const std::string& path) {
    if (path.empty()) return invalidArgument("deleteTempPageInfo");
    return changeOperation("deleteTempPageInfo", "DELETE FROM TempPageInfo WHERE path = ?", {path},
                           false);
}

// Searches the working copies of all notes, not of one path, so a thumbnail counts as found
// whichever note's rows refer to it.
bool findTempPageByThumbnail(const std::string& thumbnailPath) {
    if (thumbnailPath.empty()) return invalidArgument("findTempPageByThumbnail");
    return existsOperation("findTempPageByThumbnail",
                           "SELECT 1 FROM TempPageInfo WHERE thumbnailPath = ? LIMIT 1",
                           {thumbnailPath});
}

bool getTempPageInfoList(const std::string& path, std::vector<PageInfoRecord>& list) {
    if (path.empty()) return invalidArgument("getTempPageInfoList");
    return DbOperation::listOperation(
        "getTempPageInfoList",
        std::string("SELECT ") + kPageColumns +
            " FROM TempPageInfo WHERE path = ? ORDER BY pageIndex ASC",
        {path}, list, ReadPageRow);
}

int getTempPageCount(const std::string& path) {
    if (path.empty()) return invalidArgument("getTempPageCount"), -1;
    return countOperation("getTempPageCount", "SELECT COUNT(*) FROM TempPageInfo WHERE path = ?",
                          {path}, -1);
}

namespace {

// Thumbnails of one table's rows of the note that the other table's rows of the note lack.
// NOT EXISTS (unlike NOT IN) is not emptied by a NULL thumbnail in the other table; rows
// without a thumbnail have none to list.
std::string StaleThumbnailsSql(bool fromPageInfo, bool count) {
    // If PageInfo has a.png and b.png and TempPageInfo has b.png and c.png, starting from PageInfo
    // gives a.png and starting from TempPageInfo gives c.png.
    const std::string from = fromPageInfo ? "PageInfo" : "TempPageInfo";
    const std::string other = fromPageInfo ? "TempPageInfo" : "PageInfo";
    // Both placeholders take the same path, which is why the callers bind it twice. A thumbnail
    // shared by two rows is listed twice and counted twice, so list and count agree.
    return std::string(count ? "SELECT COUNT(*)" : "SELECT a.thumbnailPath") + " FROM " + from +
           " a WHERE a.path = ? AND a.thumbnailPath <> '' AND NOT EXISTS (SELECT 1 FROM " + other +
           " b WHERE b.path = ? AND b.thumbnailPath = a.thumbnailPath)";
}

}  // namespace

bool getStaleThumbnails(const std::string& path, std::vector<std::string>& thumbnails,
                        bool fromPageInfo) {
    if (path.empty()) return invalidArgument("getStaleThumbnails");
    return textListOperation("getStaleThumbnails", StaleThumbnailsSql(fromPageInfo, false),
                             {path, path}, thumbnails);
}

int getStaleThumbnailCount(const std::string& path, bool fromPageInfo) {
    if (path.empty()) return invalidArgument("getStaleThumbnailCount"), -1;
    return countOperation("getStaleThumbnailCount", StaleThumbnailsSql(fromPageInfo, true),
                          {path, path}, -1);
}

// ---- Tag rows -----------------------------------------------------------------------------------

bool insertTag(const TagInfoRecord& record) {
    if (record.tag.empty() || record.path.empty()) return invalidArgument("insertTag");
    return changeOperation("insertTag", InsertTagSql(), TagValues(record), true);
}

// Reads the note's tags through the library's TagRowSource and adds them as rows without deleting
// the present ones; replaceTagRows and deleteTagsWhere do delete first. If the note cannot be
// read, nothing is added and the call still returns true.
bool syncTagsOfNote(const std::string& path, const std::string* password) {
    constexpr const char* kOperation = "syncTagsOfNote";
    if (path.empty()) return invalidArgument(kOperation);
    // The source belongs to the current library context and may be absent. This is checked before
    // the database is opened.
    TagRowSource* source = LibraryContext::current().tagRowSource();
    if (!source)
        return DbOperation::fail(kOperation, Orvi::Error::E_INVALID_STATE, "no note reader");
    return guarded(kOperation, false, [&] {
        // Reading comes before the transaction begins, so a slow note does not hold it open.
        const std::vector<TagInfoRecord> rows = ReadTagRows(*source, {path}, password);
        SQLiteDBHelper& db = openDatabase();
        DbTransaction transaction(db);
        for (const TagInfoRecord& row : rows) {
            DbOperation::echoStatement(InsertTagSql());
            DbOperation::change(db, InsertTagSql(), TagValues(row));
        }
        transaction.commit();
        return true;
    });
}

// Takes the rows from the caller instead of the note. The path only selects what is deleted, while
// each new row is stored under its own path, so the two should agree. An empty list just clears
// the note's tags.
bool replaceTagRows(const std::string& path, const std::vector<TagInfoRecord>& rows) {
    constexpr const char* kOperation = "replaceTagRows";
    if (path.empty()) return invalidArgument(kOperation);
    return guarded(kOperation, false, [&] {
        SQLiteDBHelper& db = openDatabase();
        DbTransaction transaction(db);
        // Must run before the inserts, or it would remove the new rows as well. Sharing their
        // transaction keeps the old tags from being lost alone when an insert fails.
        DbOperation::change(db, "DELETE FROM TagInfo WHERE path = ?", std::vector<DbValue>{path});
        for (const TagInfoRecord& row : rows) {
            DbOperation::echoStatement(InsertTagSql());
            DbOperation::change(db, InsertTagSql(), TagValues(row));
        }
        transaction.commit();
        return true;
    });
}

// Rebuilds the tag rows of the given notes rather than only deleting them: the old rows go and
// those read from the notes take their place. No password is passed, so the new rows come only
// from notes the source can read without one.
bool deleteTagsWhere(const std::vector<std::string>& paths) {
    constexpr const char* kOperation = "deleteTagsWhere";
    // All paths are checked before anything is read or changed, so one empty path refuses the
    // whole call.
    for (const std::string& path : paths)
        if (path.empty()) return invalidArgument(kOperation);
    TagRowSource* source = LibraryContext::current().tagRowSource();
    if (!source)
        return DbOperation::fail(kOperation, Orvi::Error::E_INVALID_STATE, "no note reader");
    return guarded(kOperation, false, [&] {
        // The notes are read before the write starts, so other writers wait only for the rows.
        const std::vector<TagInfoRecord> rows = ReadTagRows(*source, paths, nullptr);
        SQLiteDBHelper& db = openDatabase();
        DbTransaction transaction(db);
        // The deletes for all notes come first and the inserts follow in the same transaction, so
        // a failure in between is not committed as notes without tags.
        for (const std::string& path : paths)
            DbOperation::change(db, "DELETE FROM TagInfo WHERE path = ?",
                                std::vector<DbValue>{path});
        for (const TagInfoRecord& row : rows) {
            DbOperation::echoStatement(InsertTagSql());
            DbOperation::change(db, InsertTagSql(), TagValues(row));
        }
        transaction.commit();
        return true;
    });
}

bool deleteTagsOfPath(const std::string& path) {
    if (path.empty()) return invalidArgument("deleteTagsOfPath");
    return changeOperation("deleteTagsOfPath", "DELETE FROM TagInfo WHERE path = ?", {path}, false);
}

bool deleteTag(const std::string& tag, const std::string& path) {
    if (tag.empty() || path.empty()) return invalidArgument("deleteTag");
    return changeOperation("deleteTag", "DELETE FROM TagInfo WHERE tag = ? AND path = ?",
                           {tag, path}, false);
}

// Removes the tag from unlocked rows of live notes and from the created tags. Locked rows and rows
// of deleted notes keep it.
bool deleteTagEverywhere(const std::string& tag) {
    if (tag.empty()) return invalidArgument("deleteTagEverywhere");
    // The outer parentheses tie the tag to both alternatives. Without them, "OR path = ?" would
    // stand alone and delete every created tag, whatever its name.
    return changeOperation(
        "deleteTagEverywhere",
        "DELETE FROM TagInfo WHERE tag = ? AND ((IsLocked = 0 AND path IN (SELECT path FROM "
        "Files WHERE deleted = 0)) OR path = ?)",
        {tag, std::string(kCreatedTagPath)}, false);
}

bool renameTagPath(const std::string& oldPath, const std::string& newPath) {
    if (oldPath.empty() || newPath.empty()) return invalidArgument("renameTagPath");
    return changeOperation("renameTagPath", "UPDATE TagInfo SET path = ? WHERE path = ?",
                           {newPath, oldPath}, false);
}

// Changes all rows with the old name, including locked ones, those of deleted notes and the
// created tag. If the new name is already in use, the rows of both simply share it afterwards.
bool renameTag(const std::string& oldTag, const std::string& newTag) {
    if (oldTag.empty() || newTag.empty()) return invalidArgument("renameTag");
    return changeOperation("renameTag", "UPDATE TagInfo SET tag = ? WHERE tag = ?",
                           {newTag, oldTag}, false);
}

// GROUP BY leaves one row per tag. When a tag is on several pages, pageIndex and ModifiedTime come
// from one of its rows that SQLite chooses, so do not treat them as the first or the newest;
// getTagInfoList gives all the pages.
bool getTagList(std::vector<TagInfoRecord>& list, const std::string& path) {
    if (path.empty()) return invalidArgument("getTagList");
    return DbOperation::listOperation(
        "getTagList",
        std::string("SELECT ") + kTagColumns +
            " FROM TagInfo WHERE path = ? AND IsLocked = 0 GROUP BY tag",
        {path}, list, ReadTagRow);
}

bool getSortedTagList(std::vector<std::string>& tags, const std::string& path) {
    if (path.empty()) return invalidArgument("getSortedTagList");
    return textListOperation(
        "getSortedTagList",
        "SELECT DISTINCT tag FROM TagInfo WHERE path = ? AND IsLocked = 0 ORDER BY tag ASC", {path},
        tags);
}

// Uses the same filter and DISTINCT as getSortedTagList, so the number matches the length of that
// list.
int getTagCount(const std::string& path) {
    if (path.empty()) return invalidArgument("getTagCount"), -1;
    return countOperation("getTagCount",
                          "SELECT COUNT(DISTINCT tag) FROM TagInfo WHERE path = ? AND IsLocked = 0",
                          {path}, -1);
}

namespace {
// Shared by the list and the count below so that both apply the same rule: unlocked rows whose
// note has a Files row that is not deleted. The leading space separates it from the SELECT part.
constexpr const char* kLiveTaggedPaths =
    " FROM TagInfo WHERE tag = ? AND IsLocked = 0 AND EXISTS (SELECT 1 FROM Files WHERE "
    "Files.path = TagInfo.path AND deleted = 0)";
}

// Returns note paths, not tags. DISTINCT gives a note once even if the tag is on several of its
// pages.
bool getLiveTagList(std::vector<std::string>& paths, const std::string& tag) {
    if (tag.empty()) return invalidArgument("getLiveTagList");
    return textListOperation("getLiveTagList",
                             std::string("SELECT DISTINCT path") + kLiveTaggedPaths, {tag}, paths);
}

int getLiveTagCount(const std::string& tag) {
    if (tag.empty()) return invalidArgument("getLiveTagCount"), -1;
    return countOperation("getLiveTagCount",
                          std::string("SELECT COUNT(DISTINCT path)") + kLiveTaggedPaths, {tag}, -1);
}

// Appends the pages of the note that carry the tag. No match gives false just like an error does,
// so the result alone does not tell them apart.
bool getTagInfoList(std::vector<int32_t>& pageIndexes, const std::string& path,
                    const std::string& tag) {
    if (path.empty() || tag.empty()) return invalidArgument("getTagInfoList");
    return guarded("getTagInfoList", false, [&] {
        SQLiteDBHelper& db = openDatabase();
        const DbValue values[] = {path, tag};
        std::vector<int32_t> rows;
        // Each pass adds an element and reads straight into it; requireRow gets the outcome, so a
        // failed read is not ignored.
        for (SQLiteQuery query = db.runQuery(
                 "SELECT pageIndex FROM TagInfo WHERE path = ? AND tag = ? AND IsLocked = 0",
                 values);
             !query.isAtEnd(); query.advance())
            DbOperation::requireRow(DbOperation::readInt32At(query, 0, rows.emplace_back()));
        if (rows.empty()) return false;
        // The caller's list is touched only after all rows were read, so an error halfway leaves
        // it as it was.
        pageIndexes.insert(pageIndexes.end(), rows.begin(), rows.end());
        return true;
    });
}

int getTagInfoCount(const std::string& path, const std::string& tag) {
    if (path.empty() || tag.empty()) return invalidArgument("getTagInfoCount"), -1;
    return countOperation(
        "getTagInfoCount",
        "SELECT COUNT(*) FROM TagInfo WHERE path = ? AND tag = ? AND IsLocked = 0", {path, tag},
        -1);
}

namespace {

// The distinct tags of the notes under the folder, with the created tags when asked.
std::pair<std::string, std::vector<DbValue>> FolderTags(const std::string& folder,
                                                        bool withCreated) {
    // Locked rows are included, unlike in the tag queries for a single note.
    const UnderFolder u = NotesUnder(folder, "TagInfo");
    std::string sql = "SELECT TagInfo.tag AS tag" + u.from + " WHERE " + u.where;
    std::vector<DbValue> values = u.values;
    if (withCreated) {
        // UNION removes duplicates over both halves, so the first half needs no DISTINCT. Folder
        // tags work, work, home and created tags home, idea give work, home and idea. Its
        // placeholder comes last, and so does its value.
        sql += " UNION SELECT tag FROM TagInfo WHERE path = ?";
        values.emplace_back(std::string(kCreatedTagPath));
    } else {
        // Without the UNION nothing else removes duplicates, so the statement is built again with
        // DISTINCT; the values stay the same.
        sql = "SELECT DISTINCT TagInfo.tag AS tag" + u.from + " WHERE " + u.where;
    }
    return {sql, values};
}

}  // namespace

int getFolderTagCount(const std::string& folder, bool withCreated) {
    auto [sql, values] = FolderTags(folder, withCreated);
    // Wraps the same statement that getFolderTagList sorts, so count and list agree for equal
    // arguments.
    return countOperation("getFolderTagCount", "SELECT COUNT(*) FROM (" + sql + ")", values, -1);
}

bool getFolderTagList(std::vector<std::string>& tags, const std::string& folder, bool withCreated) {
    auto [sql, values] = FolderTags(folder, withCreated);
    // NOCASE puts "apple" before "Banana", where plain byte order would put the capital first. The
    // outer SELECT finds the column through the alias tag set in FolderTags.
    return textListOperation("getFolderTagList",
                             "SELECT tag FROM (" + sql + ") ORDER BY tag COLLATE NOCASE ASC",
                             values, tags);
}

bool getFolderTagNames(std::vector<std::string>& tags, const std::string& folder,
                       bool withCreated) {
    return getFolderTagList(tags, folder, withCreated);
}

// Counts TagInfo rows, so a note with the tag on two pages adds 2. getTaggedNoteList returns the
// same rows, also without removing duplicates or filtering by lock.
int getTaggedNoteCount(const std::string& tag, const std::string& folder) {
    if (tag.empty()) return invalidArgument("getTaggedNoteCount"), -1;
    const UnderFolder u = NotesUnder(folder, "TagInfo");
    return countOperation("getTaggedNoteCount",
                          "SELECT COUNT(*)" + u.from + " WHERE TagInfo.tag = ? AND " + u.where,
                          Join({tag}, u.values), -1);
}

bool getTaggedNoteList(std::vector<TagInfoRecord>& list, const std::string& tag,
                       const std::string& folder) {
    if (tag.empty()) return invalidArgument("getTaggedNoteList");
    const UnderFolder u = NotesUnder(folder, "TagInfo");
    return DbOperation::listOperation("getTaggedNoteList",
                                      "SELECT " + Qualified(kTagColumns, "TagInfo") + u.from +
                                          " WHERE TagInfo.tag = ? AND " + u.where,
                                      Join({tag}, u.values), list, ReadTagRow);
}

// A tag is in use if it is a created tag or sits on a note that is not deleted. Locked rows count
// as well, so a tag can be in use although getLiveTagCount gives 0.
bool isTagUsed(const std::string& tag) {
    if (tag.empty()) return invalidArgument("isTagUsed");
    return existsOperation("isTagUsed",
                           "SELECT 1 FROM TagInfo WHERE tag = ? AND (path = ? OR path IN (SELECT "
                           "path FROM Files WHERE deleted = 0)) LIMIT 1",
                           {tag, std::string(kCreatedTagPath)});
}

// Looks only at the row itself: a locked tag or a tag on a deleted note is found too.
bool hasTag(const std::string& tag, const std::string& path) {
    if (tag.empty() || path.empty()) return invalidArgument("hasTag");
    return existsOperation("hasTag", "SELECT 1 FROM TagInfo WHERE tag = ? AND path = ? LIMIT 1",
                           {tag, path});
}

// ---- Text rows ----------------------------------------------------------------------------------

bool makeTextInfoId(std::string& id) {
    Orvi::String text;
    if (!text.Construct())
        return DbOperation::fail("makeTextInfoId", Orvi::Error::E_OUT_OF_MEMORY, "");
    Orvi::Uuid::Generate(&text);
    std::string utf8;
    // A nonzero code means the conversion failed and is passed on as the error.
    if (const uint32_t code = Orvi::ToUtf8(&text, utf8))
        return DbOperation::fail("makeTextInfoId", code, "no id");
    // An empty id would be refused by insertTextInfo, so it is reported here as a failure.
    if (utf8.empty()) return DbOperation::fail("makeTextInfoId", Orvi::Error::E_UNKNOWN, "no id");
    // The caller's id is replaced only on success.
    id = std::move(utf8);
    return true;
}

// The id and the path are required, but the text may be empty, so a page without words can still
// have a row.
bool insertTextInfo(const TextInfoRecord& r) {
    if (r.TextInfoID.empty() || r.path.empty()) return invalidArgument("insertTextInfo");
    return changeOperation("insertTextInfo",
                           "INSERT INTO TextInfo (TextInfoID, text, path, pageIndex) VALUES (?, "
                           "?, ?, ?)",
                           {r.TextInfoID, r.text, r.path, int64_t{r.pageIndex}}, true);
}

bool deleteTextInfoAt(const std::string& path, int32_t pageIndex) {
    if (path.empty()) return invalidArgument("deleteTextInfoAt");
    return changeOperation("deleteTextInfoAt",
                           "DELETE FROM TextInfo WHERE path = ? AND pageIndex = ?",
                           {path, int64_t{pageIndex}}, false);
}

bool deleteTextInfo(const std::string& path) {
    if (path.empty()) return invalidArgument("deleteTextInfo");
    return changeOperation("deleteTextInfo", "DELETE FROM TextInfo WHERE path = ?", {path}, false);
}

bool renameTextInfoPath(const std::string& oldPath, const std::string& newPath) {
    if (oldPath.empty() || newPath.empty()) return invalidArgument("renameTextInfoPath");
    return changeOperation("renameTextInfoPath", "UPDATE TextInfo SET path = ? WHERE path = ?",
                           {newPath, oldPath}, false);
}

namespace {

// A LIKE pattern that finds the keyword as it is: its "%", "_" and "\" are escaped.
std::string ContainsPattern(const std::string& keyword) {
    // The keyword "50%_a" becomes "%50\%\_a%", which matches those exact characters anywhere in
    // the text. An empty keyword gives "%%", which matches any text that is not NULL.
    std::string pattern = "%";
    for (char c : keyword) {
        // The backslash has to be escaped as well, or one in the keyword would act on the
        // character after it. Going byte by byte is fine for UTF-8, where these three values never
        // occur inside a longer character.
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

std::pair<std::string, std::vector<DbValue>> TextSearch(const std::string& select,
                                                        const std::string& path,
                                                        const std::string* keyword,
                                                        bool byPageIndex) {
    // The caller supplies only the SELECT part, so the search and its count share one filter.
    std::string sql = select + " FROM TextInfo WHERE path = ?";
    std::vector<DbValue> values{path};
    // A null keyword means no text filter at all. An empty one still adds the LIKE, which leaves
    // out rows with a NULL text.
    if (keyword) {
        // SQLite's LIKE has no escape character unless one is named, so the backslashes from
        // ContainsPattern need this clause. The C++ literal yields a single backslash.
        sql += " AND text LIKE ? ESCAPE '\\'";
        values.emplace_back(ContainsPattern(*keyword));
    }
    // Without this clause SQLite is free to return the rows in any order.
    if (byPageIndex) sql += " ORDER BY pageIndex ASC";
    return {sql, values};
}

}  // namespace

// Finds the page texts of a single note; keyword may be null to get all of them.
bool searchTextInfo(const std::string& path, const std::string* keyword, bool byPageIndex,
                    std::vector<TextInfoRecord>& list) {
    if (path.empty()) return invalidArgument("searchTextInfo");
    auto [sql, values] =
        TextSearch("SELECT TextInfoID, text, path, pageIndex", path, keyword, byPageIndex);
    return DbOperation::listOperation("searchTextInfo", sql, values, list, ReadTextRow);
}

int searchTextInfoCount(const std::string& path, const std::string* keyword, bool byPageIndex) {
    // Gives 0 for an empty path where the other counts give -1, so 0 does not prove that a search
    // took place.
    if (path.empty()) return invalidArgument("searchTextInfoCount"), 0;
    auto [sql, values] = TextSearch("SELECT COUNT(*)", path, keyword, false);
    (void)byPageIndex;  // the order does not change the count
    return countOperation("searchTextInfoCount", sql, values, 0);
}

}  // namespace DbManager
