// The Files table: rows of notes and folders, keyed by their full path.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "DbManager/DbAccess.h"
#include "DbManager/DbManager.h"
#include "DbManager/DbOperation.h"

namespace DbManager {

using DbOperation::guarded;

namespace {

constexpr int kFirstFilesColumn = DbColumn::Path;
constexpr int kLastFilesColumn = DbColumn::IsScribletMemo;
constexpr int kFilesColumnCount = kLastFilesColumn - kFirstFilesColumn + 1;

enum class ColumnKind { Text, Integer, Flag };

ColumnKind KindOf(int column) {
    switch (column) {
        case DbColumn::IsLocked:
        case DbColumn::HasFavorites:
        case DbColumn::HasVoiceRecord:
        case DbColumn::HasTag:
        case DbColumn::IsFolder:
            return ColumnKind::Flag;
        case DbColumn::ModifiedTime:
        case DbColumn::FileSize:
        case DbColumn::TemplateType:
        case DbColumn::CoverType:
        case DbColumn::ChildFolderCount:
        case DbColumn::InnerNoteCount:
        case DbColumn::LastEditedPageIndex:
        case DbColumn::Dirty:
        case DbColumn::Deleted:
        case DbColumn::ChangeOrder:
        case DbColumn::EvernoteSyncTime:
        case DbColumn::IsScribletMemo:
            return ColumnKind::Integer;
        default:
            return ColumnKind::Text;
    }
}

// Columns held in 64 bits; the other integer columns must fit 32 bits.
bool IsWideColumn(int column) {
    return column == DbColumn::ModifiedTime || column == DbColumn::FileSize ||
           column == DbColumn::EvernoteSyncTime;
}

// "path, name, ..., isScribletMemo" from the column-name table.
const std::string& FilesColumnList() {
    static const std::string list = [] {
        std::string text;
        for (int column = kFirstFilesColumn; column <= kLastFilesColumn; ++column) {
            if (!text.empty()) text += ", ";
            text += columnName(column);
        }
        return text;
    }();
    return list;
}

const std::string& FilesTable() {
    static const std::string name = columnName(DbColumn::FilesTable);
    return name;
}

std::string SelectFiles() {
    return "SELECT " + FilesColumnList() + " FROM " + FilesTable();
}

int64_t Flag(uint8_t value) {
    return value ? 1 : 0;
}

// The record's values for path (when asked) and every column after it, in table order.
void AppendRecordValues(const FileRecord& r, bool withPath, std::vector<DbValue>& v) {
    if (withPath) v.emplace_back(r.path);
    v.emplace_back(r.name);
    v.emplace_back(r.GoogleId);
    v.emplace_back(r.EvernoteId);
    v.emplace_back(r.ModifiedTime);
    v.emplace_back(r.FileSize);
    v.emplace_back(Flag(r.IsLocked));
    v.emplace_back(Flag(r.HasFavorites));
    v.emplace_back(Flag(r.HasVoiceRecord));
    v.emplace_back(Flag(r.HasTag));
    v.emplace_back(int64_t{r.TemplateType});
    v.emplace_back(int64_t{r.CoverType});
    v.emplace_back(r.FolderPath);
    v.emplace_back(Flag(r.IsFolder));
    v.emplace_back(int64_t{r.ChildFolderCount});
    v.emplace_back(int64_t{r.InnerNoteCount});
    v.emplace_back(int64_t{r.LastEditedPageIndex});
    v.emplace_back(r.account_name);
    v.emplace_back(r.account_type);
    v.emplace_back(int64_t{r.dirty});
    v.emplace_back(int64_t{r.deleted});
    v.emplace_back(r.sync1);
    v.emplace_back(r.sync2);
    v.emplace_back(r.sync3);
    v.emplace_back(r.sync4);
    v.emplace_back(int64_t{r.ChangeOrder});
    v.emplace_back(r.syncpath);
    v.emplace_back(r.syncname);
    v.emplace_back(r.nimbraPathChecksum);
    v.emplace_back(r.EvernoteNoteId);
    v.emplace_back(r.EvernoteResourceId);
    v.emplace_back(r.EvernoteSyncTime);
    v.emplace_back(int64_t{r.isScribletMemo});
}

// Reads a row selected with FilesColumnList(), by position.
bool ReadFileRow(const SQLiteQuery& q, FileRecord& r) {
    using namespace DbOperation;
    int i = 0;
    return readTextAt(q, i++, r.path) && readTextAt(q, i++, r.name) &&
           readTextAt(q, i++, r.GoogleId) && readTextAt(q, i++, r.EvernoteId) &&
           readInt64At(q, i++, r.ModifiedTime) && readInt64At(q, i++, r.FileSize) &&
           readFlagAt(q, i++, r.IsLocked) && readFlagAt(q, i++, r.HasFavorites) &&
           readFlagAt(q, i++, r.HasVoiceRecord) && readFlagAt(q, i++, r.HasTag) &&
           readInt32At(q, i++, r.TemplateType) && readInt32At(q, i++, r.CoverType) &&
           readTextAt(q, i++, r.FolderPath) && readFlagAt(q, i++, r.IsFolder) &&
           readInt32At(q, i++, r.ChildFolderCount) && readInt32At(q, i++, r.InnerNoteCount) &&
           readInt32At(q, i++, r.LastEditedPageIndex) && readTextAt(q, i++, r.account_name) &&
           readTextAt(q, i++, r.account_type) && readInt32At(q, i++, r.dirty) &&
           readInt32At(q, i++, r.deleted) && readTextAt(q, i++, r.sync1) &&
           readTextAt(q, i++, r.sync2) && readTextAt(q, i++, r.sync3) &&
           readTextAt(q, i++, r.sync4) && readInt32At(q, i++, r.ChangeOrder) &&
           readTextAt(q, i++, r.syncpath) && readTextAt(q, i++, r.syncname) &&
           readTextAt(q, i++, r.nimbraPathChecksum) && readTextAt(q, i++, r.EvernoteNoteId) &&
           readTextAt(q, i++, r.EvernoteResourceId) && readInt64At(q, i++, r.EvernoteSyncTime) &&
           readInt32At(q, i++, r.isScribletMemo);
}

// Reads one Files column at the result position into its record field.
using ColumnReader = bool (*)(const SQLiteQuery&, int, FileRecord&);

ColumnReader ReaderOf(int column) {
    using namespace DbOperation;
    switch (column) {
#define KAVEL_READER(col, reader, field) \
    case DbColumn::col:                  \
        return [](const SQLiteQuery& q, int i, FileRecord& r) { return reader(q, i, r.field); };
        KAVEL_READER(Path, readTextAt, path)
        KAVEL_READER(Name, readTextAt, name)
        KAVEL_READER(GoogleId, readTextAt, GoogleId)
        KAVEL_READER(EvernoteId, readTextAt, EvernoteId)
        KAVEL_READER(ModifiedTime, readInt64At, ModifiedTime)
        KAVEL_READER(FileSize, readInt64At, FileSize)
        KAVEL_READER(IsLocked, readFlagAt, IsLocked)
        KAVEL_READER(HasFavorites, readFlagAt, HasFavorites)
        KAVEL_READER(HasVoiceRecord, readFlagAt, HasVoiceRecord)
        KAVEL_READER(HasTag, readFlagAt, HasTag)
        KAVEL_READER(TemplateType, readInt32At, TemplateType)
        KAVEL_READER(CoverType, readInt32At, CoverType)
        KAVEL_READER(FolderPath, readTextAt, FolderPath)
        KAVEL_READER(IsFolder, readFlagAt, IsFolder)
        KAVEL_READER(ChildFolderCount, readInt32At, ChildFolderCount)
        KAVEL_READER(InnerNoteCount, readInt32At, InnerNoteCount)
        KAVEL_READER(LastEditedPageIndex, readInt32At, LastEditedPageIndex)
        KAVEL_READER(AccountName, readTextAt, account_name)
        KAVEL_READER(AccountType, readTextAt, account_type)
        KAVEL_READER(Dirty, readInt32At, dirty)
        KAVEL_READER(Deleted, readInt32At, deleted)
        KAVEL_READER(Sync1, readTextAt, sync1)
        KAVEL_READER(Sync2, readTextAt, sync2)
        KAVEL_READER(Sync3, readTextAt, sync3)
        KAVEL_READER(Sync4, readTextAt, sync4)
        KAVEL_READER(ChangeOrder, readInt32At, ChangeOrder)
        KAVEL_READER(SyncPath, readTextAt, syncpath)
        KAVEL_READER(SyncName, readTextAt, syncname)
        KAVEL_READER(NimbraPathChecksum, readTextAt, nimbraPathChecksum)
        KAVEL_READER(EvernoteNoteId, readTextAt, EvernoteNoteId)
        KAVEL_READER(EvernoteResourceId, readTextAt, EvernoteResourceId)
        KAVEL_READER(EvernoteSyncTime, readInt64At, EvernoteSyncTime)
        KAVEL_READER(IsScribletMemo, readInt32At, isScribletMemo)
#undef KAVEL_READER
        default:
            return nullptr;
    }
}

bool ValidReadColumn(int column) {
    return column >= kFirstFilesColumn && column <= kLastFilesColumn;
}

// Reads one column of the row of the path into the reader's target; false without a row.
template <class Read>
bool ReadOneColumn(const char* operation, const std::string& path, int column, Read&& read) {
    if (path.empty() || !ValidReadColumn(column))
        return DbOperation::fail(operation, Orvi::Error::E_INVALID_ARG, "invalid argument");
    return guarded(operation, false, [&] {
        SQLiteDBHelper& db = openDatabase();
        const std::string sql = std::string("SELECT ") + columnName(column) + " FROM " +
                                FilesTable() + " WHERE " + columnName(DbColumn::Path) + " = ?";
        const DbValue values[] = {path};
        SQLiteQuery query = db.runQuery(sql, values);
        if (query.isAtEnd()) return false;
        DbOperation::requireRow(read(query));
        return true;
    });
}

bool FindPath(const char* operation, int keyColumn, const std::string& key, std::string& path) {
    if (key.empty())
        return DbOperation::fail(operation, Orvi::Error::E_INVALID_ARG, "invalid argument");
    return guarded(operation, false, [&] {
        SQLiteDBHelper& db = openDatabase();
        const std::string sql = std::string("SELECT ") + columnName(DbColumn::Path) + " FROM " +
                                FilesTable() + " WHERE " + columnName(keyColumn) + " = ? LIMIT 1";
        const DbValue values[] = {key};
        SQLiteQuery query = db.runQuery(sql, values);
        if (query.isAtEnd()) return false;
        std::string found;
        DbOperation::readTextAt(query, 0, found);
        path = std::move(found);
        return true;
    });
}

}  // namespace

}  // namespace DbManager

namespace DbOperation {

const std::string& filesColumnList() {
    return DbManager::FilesColumnList();
}

bool readFileRow(const SQLiteQuery& query, FileRecord& record) {
    return DbManager::ReadFileRow(query, record);
}

}  // namespace DbOperation

namespace DbManager {

bool insertFile(const FileRecord& record) {
    return insertFileRecord(record);
}

bool insertFileRecord(const FileRecord& record) {
    if (record.path.empty())
        return DbOperation::fail("insertFileRecord", Orvi::Error::E_INVALID_ARG,
                                 "invalid argument");
    return guarded("insertFileRecord", false, [&] {
        SQLiteDBHelper& db = openDatabase();
        static const std::string sql = [] {
            std::string text =
                "INSERT INTO " + FilesTable() + " (" + FilesColumnList() + ") VALUES (";
            for (int i = 0; i < kFilesColumnCount; ++i) text += i ? ", ?" : "?";
            return text + ")";
        }();
        std::vector<DbValue> values;
        values.reserve(kFilesColumnCount);
        AppendRecordValues(record, true, values);
        DbOperation::echoStatement(sql);
        DbOperation::change(db, sql, values);
        return true;
    });
}

bool updateFile(const FileRecord& record) {
    if (record.path.empty())
        return DbOperation::fail("updateFile", Orvi::Error::E_INVALID_ARG, "invalid argument");
    return guarded("updateFile", false, [&] {
        SQLiteDBHelper& db = openDatabase();
        static const std::string sql = [] {
            std::string text = "UPDATE " + FilesTable() + " SET ";
            for (int column = kFirstFilesColumn + 1; column <= kLastFilesColumn; ++column) {
                if (column > kFirstFilesColumn + 1) text += ", ";
                text += columnName(column);
                text += " = ?";
            }
            return text + " WHERE " + columnName(DbColumn::Path) + " = ?";
        }();
        std::vector<DbValue> values;
        values.reserve(kFilesColumnCount);
        AppendRecordValues(record, false, values);
        values.emplace_back(record.path);
        DbOperation::change(db, sql, values);
        return true;
    });
}

bool updateFileIntColumn(const std::string& path, int columnIndex, const DbValue& value) {
    constexpr const char* kOperation = "updateFileIntColumn";
    if (path.empty() || columnIndex < DbColumn::Name || columnIndex > kLastFilesColumn)
        return DbOperation::fail(kOperation, Orvi::Error::E_INVALID_ARG, "invalid argument");
    DbValue stored = value;
    const ColumnKind kind = KindOf(columnIndex);
    if (kind == ColumnKind::Text) {
        if (value.type != DbValue::Type::Text)
            return DbOperation::fail(kOperation, Orvi::Error::E_INVALID_ARG, "invalid argument");
    } else {
        if (value.type != DbValue::Type::Integer)
            return DbOperation::fail(kOperation, Orvi::Error::E_INVALID_ARG, "invalid argument");
        const int64_t number = value.integer;
        if (kind == ColumnKind::Flag) {
            stored = DbValue(int64_t{number != 0 ? 1 : 0});
        } else if (!IsWideColumn(columnIndex) && (number < INT32_MIN || number > INT32_MAX)) {
            return DbOperation::fail(kOperation, Orvi::Error::E_OUT_OF_RANGE, "value out of range");
        }
    }
    return guarded(kOperation, false, [&] {
        SQLiteDBHelper& db = openDatabase();
        const std::string sql = "UPDATE " + FilesTable() + " SET " + columnName(columnIndex) +
                                " = ? WHERE " + columnName(DbColumn::Path) + " = ?";
        const DbValue values[] = {stored, path};
        DbOperation::change(db, sql, values);
        return true;
    });
}

bool deleteFile(const std::string& path) {
    if (path.empty())
        return DbOperation::fail("deleteFile", Orvi::Error::E_INVALID_ARG, "invalid argument");
    return guarded("deleteFile", false, [&] {
        SQLiteDBHelper& db = openDatabase();
        static const std::string sql =
            "DELETE FROM " + FilesTable() + " WHERE " + columnName(DbColumn::Path) + " = ?";
        const DbValue values[] = {path};
        DbOperation::change(db, sql, values);
        return true;
    });
}

bool deleteFilesWithoutPath() {
    return DbOperation::changeOperation(
        "deleteFilesWithoutPath", "DELETE FROM Files WHERE path = '' OR path IS NULL", {}, false);
}

bool getFileBoolColumn(const std::string& path, int columnIndex, uint8_t& target) {
    return ReadOneColumn("getFileBoolColumn", path, columnIndex, [&](const SQLiteQuery& q) {
        uint8_t value = 0;
        if (!DbOperation::readFlagAt(q, 0, value)) return false;
        target = value;
        return true;
    });
}

bool getFileFlagColumn(const std::string& path, int columnIndex, int32_t& target) {
    return ReadOneColumn("getFileFlagColumn", path, columnIndex, [&](const SQLiteQuery& q) {
        uint8_t value = 0;
        if (!DbOperation::readFlagAt(q, 0, value)) return false;
        target = value;
        return true;
    });
}

bool getFileIntColumn(const std::string& path, int columnIndex, int64_t& target) {
    return ReadOneColumn("getFileIntColumn", path, columnIndex, [&](const SQLiteQuery& q) {
        int64_t value = 0;
        if (!DbOperation::readInt64At(q, 0, value)) return false;
        target = value;
        return true;
    });
}

bool getFileStringColumn(const std::string& path, int columnIndex, std::string& target) {
    return ReadOneColumn("getFileStringColumn", path, columnIndex, [&](const SQLiteQuery& q) {
        return DbOperation::readTextAt(q, 0, target);
    });
}

bool get(const DbCondition& condition, FileRecord& record) {
    return guarded("get", false, [&] {
        SQLiteDBHelper& db = openDatabase();
        std::string sql = SelectFiles();
        std::vector<DbValue> values;
        DbOperation::appendWhere(sql, values, &condition);
        sql += " LIMIT 1";
        SQLiteQuery query = db.runQuery(sql, values);
        if (query.isAtEnd()) return false;
        FileRecord row;
        DbOperation::requireRow(ReadFileRow(query, row));
        record = std::move(row);
        return true;
    });
}

bool getFileList(const DbCondition* condition, const DbOrder* order,
                 std::vector<FileRecord>& list) {
    return guarded("getFileList", false, [&] {
        SQLiteDBHelper& db = openDatabase();
        std::string sql = SelectFiles();
        std::vector<DbValue> values;
        DbOperation::appendWhere(sql, values, condition);
        if (order) sql += order->sql();
        std::vector<FileRecord> rows;
        for (SQLiteQuery query = db.runQuery(sql, values); !query.isAtEnd(); query.advance()) {
            DbOperation::requireRow(ReadFileRow(query, rows.emplace_back()));
        }
        if (rows.empty()) return false;
        if (list.empty()) {
            list = std::move(rows);
        } else {
            list.insert(list.end(), std::make_move_iterator(rows.begin()),
                        std::make_move_iterator(rows.end()));
        }
        return true;
    });
}

bool getFileListColumns(std::span<const int> columns, const DbCondition* condition,
                        const DbOrder* order, std::vector<FileRecord>& list) {
    constexpr const char* kOperation = "getFileListColumns";
    std::vector<ColumnReader> readers;
    std::string sql = "SELECT ";
    for (const int column : columns) {
        const ColumnReader reader = ValidReadColumn(column) ? ReaderOf(column) : nullptr;
        if (reader == nullptr)
            return DbOperation::fail(kOperation, Orvi::Error::E_INVALID_ARG, "invalid argument");
        if (!readers.empty()) sql += ", ";
        sql += columnName(column);
        readers.push_back(reader);
    }
    if (readers.empty())
        return DbOperation::fail(kOperation, Orvi::Error::E_INVALID_ARG, "invalid argument");
    return guarded(kOperation, false, [&] {
        SQLiteDBHelper& db = openDatabase();
        sql += " FROM " + FilesTable();
        std::vector<DbValue> values;
        DbOperation::appendWhere(sql, values, condition);
        if (order) sql += order->sql();
        // Rows are gathered where they stay put and moved into the list once: a growing
        // vector would move every record (some thirty fields) each time it grows.
        std::deque<FileRecord> rows;
        for (SQLiteQuery query = db.runQuery(sql, values); !query.isAtEnd(); query.advance()) {
            FileRecord& row = rows.emplace_back();
            for (size_t i = 0; i < readers.size(); ++i)
                DbOperation::requireRow(readers[i](query, static_cast<int>(i), row));
        }
        if (rows.empty()) return false;
        list.reserve(list.size() + rows.size());
        list.insert(list.end(), std::make_move_iterator(rows.begin()),
                    std::make_move_iterator(rows.end()));
        return true;
    });
}

bool getFileListEntries(const DbCondition* condition, const DbOrder* order,
                        std::vector<FileListEntry>& list) {
    return guarded("getFileListEntries", false, [&] {
        SQLiteDBHelper& db = openDatabase();
        std::string sql =
            "SELECT path, name, FolderPath, InnerNoteCount, IsFolder, IsLocked, HasFavorites "
            "FROM " +
            FilesTable();
        std::vector<DbValue> values;
        DbOperation::appendWhere(sql, values, condition);
        if (order) sql += order->sql();
        const size_t first = list.size();
        for (SQLiteQuery query = db.runQuery(sql, values); !query.isAtEnd(); query.advance()) {
            FileListEntry& row = list.emplace_back();
            DbOperation::requireRow(DbOperation::readTextAt(query, 0, row.path) &&
                                    DbOperation::readTextAt(query, 1, row.name) &&
                                    DbOperation::readTextAt(query, 2, row.FolderPath) &&
                                    DbOperation::readInt32At(query, 3, row.InnerNoteCount) &&
                                    DbOperation::readFlagAt(query, 4, row.IsFolder) &&
                                    DbOperation::readFlagAt(query, 5, row.IsLocked) &&
                                    DbOperation::readFlagAt(query, 6, row.HasFavorites));
        }
        return list.size() > first;
    });
}

bool getFileStamps(const DbCondition* condition, std::vector<FileStamp>& list) {
    return guarded("getFileStamps", false, [&] {
        std::string sql = "SELECT path, ModifiedTime, InnerNoteCount, IsFolder FROM Files";
        std::vector<DbValue> values;
        DbOperation::appendWhere(sql, values, condition);
        return DbOperation::listOperation(
            "getFileStamps", sql, std::move(values), list,
            [](const SQLiteQuery& query, FileStamp& row) {
                return DbOperation::readTextAt(query, 0, row.path) &&
                       DbOperation::readInt64At(query, 1, row.ModifiedTime) &&
                       DbOperation::readInt32At(query, 2, row.InnerNoteCount) &&
                       DbOperation::readFlagAt(query, 3, row.IsFolder);
            });
    });
}

int getFileCount(const DbCondition* condition) {
    return guarded("getFileCount", 0, [&] {
        SQLiteDBHelper& db = openDatabase();
        std::string sql = "SELECT COUNT(*) FROM " + FilesTable();
        std::vector<DbValue> values;
        DbOperation::appendWhere(sql, values, condition);
        SQLiteQuery query = db.runQuery(sql, values);
        if (query.isAtEnd()) return 0;
        const int64_t count = query.columnInt64(0);
        return count > INT32_MAX ? INT32_MAX : static_cast<int>(count);
    });
}

int getShownFileCount(const std::string& folderPath, const std::string& except) {
    // The terms of Files_FolderPath_Shown's rows, word for word: the count walks that index
    // alone.
    static const std::string shown =
        " WHERE FolderPath = ? AND deleted = 0 AND isScribletMemo = 0 AND (IsFolder <> 0 OR "
        "instr(name, '.') > 0)";
    const auto count = [&](const char* operation, const std::string& sql,
                           std::vector<DbValue> values) {
        return guarded(operation, int64_t{-1}, [&]() -> int64_t {
            SQLiteQuery query = openDatabase().runQuery(sql, values);
            return query.isAtEnd() ? 0 : query.columnInt64(0);
        });
    };
    int64_t total =
        count("getShownFileCount",
              "SELECT COUNT(*) FROM Files INDEXED BY Files_FolderPath_Shown" + shown, {folderPath});
    // A database without the index counts the rows themselves.
    if (total < 0)
        total = count("getShownFileCount", "SELECT COUNT(*) FROM Files" + shown, {folderPath});
    if (total < 0) return 0;
    if (!except.empty())
        total -= std::max<int64_t>(
            0, count("getShownFileCount", "SELECT COUNT(*) FROM Files" + shown + " AND path = ?",
                     {folderPath, except}));
    return total > INT32_MAX ? INT32_MAX : static_cast<int>(std::max<int64_t>(0, total));
}

int64_t getLibraryPageCount() {
    return guarded("getLibraryPageCount", int64_t{0}, [&]() -> int64_t {
        SQLiteDBHelper& db = openDatabase();
        SQLiteQuery query = db.runQuery(
            "SELECT COALESCE(SUM(InnerNoteCount), 0) FROM Files WHERE IsFolder = 0 AND deleted = "
            "0 AND IsLocked = 0");
        return query.isAtEnd() ? 0 : query.columnInt64(0);
    });
}

bool getPathBySyncName(const std::string& syncName, std::string& path) {
    return FindPath("getPathBySyncName", DbColumn::SyncName, syncName, path);
}

bool getPathByEvernoteNoteId(const std::string& noteId, std::string& path) {
    return FindPath("getPathByEvernoteNoteId", DbColumn::EvernoteNoteId, noteId, path);
}

bool readFileRecord(const SQLiteQuery& query, FileRecord& record) {
    try {
        for (int column = kFirstFilesColumn; column <= kLastFilesColumn; ++column) {
            const char* name = columnName(column);
            bool ok = true;
            switch (column) {
#define KAVEL_TEXT(col, field)                            \
    case DbColumn::col:                                   \
        ok = readStringColumn(query, name, record.field); \
        break;
#define KAVEL_INT32(col, field)                        \
    case DbColumn::col:                                \
        ok = readIntColumn(query, name, record.field); \
        break;
#define KAVEL_INT64(col, field)                          \
    case DbColumn::col:                                  \
        ok = readInt64Column(query, name, record.field); \
        break;
#define KAVEL_FLAG(col, field)                          \
    case DbColumn::col:                                 \
        ok = readBoolColumn(query, name, record.field); \
        break;
                KAVEL_TEXT(Path, path)
                KAVEL_TEXT(Name, name)
                KAVEL_TEXT(GoogleId, GoogleId)
                KAVEL_TEXT(EvernoteId, EvernoteId)
                KAVEL_INT64(ModifiedTime, ModifiedTime)
                KAVEL_INT64(FileSize, FileSize)
                KAVEL_FLAG(IsLocked, IsLocked)
                KAVEL_FLAG(HasFavorites, HasFavorites)
                KAVEL_FLAG(HasVoiceRecord, HasVoiceRecord)
                KAVEL_FLAG(HasTag, HasTag)
                KAVEL_INT32(TemplateType, TemplateType)
                KAVEL_INT32(CoverType, CoverType)
                KAVEL_TEXT(FolderPath, FolderPath)
                KAVEL_FLAG(IsFolder, IsFolder)
                KAVEL_INT32(ChildFolderCount, ChildFolderCount)
                KAVEL_INT32(InnerNoteCount, InnerNoteCount)
                KAVEL_INT32(LastEditedPageIndex, LastEditedPageIndex)
                KAVEL_TEXT(AccountName, account_name)
                KAVEL_TEXT(AccountType, account_type)
                KAVEL_INT32(Dirty, dirty)
                KAVEL_INT32(Deleted, deleted)
                KAVEL_TEXT(Sync1, sync1)
                KAVEL_TEXT(Sync2, sync2)
                KAVEL_TEXT(Sync3, sync3)
                KAVEL_TEXT(Sync4, sync4)
                KAVEL_INT32(ChangeOrder, ChangeOrder)
                KAVEL_TEXT(SyncPath, syncpath)
                KAVEL_TEXT(SyncName, syncname)
                KAVEL_TEXT(NimbraPathChecksum, nimbraPathChecksum)
                KAVEL_TEXT(EvernoteNoteId, EvernoteNoteId)
                KAVEL_TEXT(EvernoteResourceId, EvernoteResourceId)
                KAVEL_INT64(EvernoteSyncTime, EvernoteSyncTime)
                KAVEL_INT32(IsScribletMemo, isScribletMemo)
#undef KAVEL_TEXT
#undef KAVEL_INT32
#undef KAVEL_INT64
#undef KAVEL_FLAG
            }
            if (!ok) return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace DbManager
