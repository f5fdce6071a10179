/*
 * Runs the library's SQLite connection: it opens or builds the file, checks header and tables,
 * reuses prepared statements, nests transactions and turns SQLite errors into SQLiteException.
 * Statements with values go through lease(), and the SQLiteQuery over one gives it back or
 * finalizes it when it ends. A query keeps plain pointers to the helper and the statement, so it
 * must end before the connection closes. m_depth counts the open transaction levels, of which the
 * first is a real transaction and the deeper ones are savepoints.
 */
#include "SQLiteDBHelper/SQLiteDBHelper.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "orvi/ByteReader.h"
#include "orvi/Error.h"

namespace {

using Orvi::Error;

// The closing zero belongs to the magic, so the array has exactly 16 bytes and sizeof can serve as
// the length to compare.
const char kSqliteMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                               'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
// SQLite's file header takes the first 100 bytes, and its numbers are big-endian whatever the
// machine.
constexpr size_t kHeaderSize = 100;
constexpr size_t kPageSizeOffset = 16;
constexpr size_t kChangeCounterOffset = 24;
constexpr size_t kVersionValidForOffset = 92;

// The low byte is the primary code, so extended codes map like their family: 522 (a short read) &
// 0xff is 10, SQLITE_IOERR.
uint32_t DefaultOrviCode(int code) {
    switch (code & 0xff) {
        case SQLITE_NOMEM:
            return Error::E_OUT_OF_MEMORY;
        case SQLITE_CANTOPEN:
            return Error::E_FILE_CAN_NOT_OPEN;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
        case SQLITE_MISMATCH:
        case SQLITE_RANGE:
        case SQLITE_SCHEMA:
            return Error::E_INVALID_DATA;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Error::E_INVALID_STATE;
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_AUTH:
            return Error::E_PERMISSION_DENY;
        case SQLITE_CONSTRAINT:
            return Error::E_ALREADY_SET;
        // A full disk and an I/O error share one Orvi code. The exception's SQLite code and
        // fullDiskFailureCount() still tell them apart.
        case SQLITE_FULL:
        case SQLITE_IOERR:
            return Error::E_FILE_CAN_NOT_OPEN;
        default:
            return Error::E_UNKNOWN;
    }
}

// Refuses what cannot be a database before SQLite opens it: a non-regular file (a folder, a
// device). The contents are checked once the connection is open (CheckDatabaseHeader).
void CheckDatabaseFile(const struct stat& st) {
    if (!S_ISREG(st.st_mode))
        throw SQLiteException(SQLITE_CANTOPEN, "not a regular file", Error::E_FILE_CAN_NOT_OPEN);
}

// Refuses a file without SQLite's header, or one shorter than its header says (truncated). An
// empty file holds nothing to lose: to SQLite it is a database without pages, and the schema
// check builds the tables in it, as in a new one. The header and size are read through the
// connection's own file, inside a read transaction: SQLite's shared lock keeps any other
// connection from writing the file meanwhile (a commit in progress looks truncated), and the
// file is not opened apart, since closing another descriptor of it would drop the locks that
// this process's other connections hold on it.
void CheckDatabaseHeader(sqlite3* db) {
    // A plain BEGIN takes no lock yet. The SELECT after it makes SQLite read the file, and that
    // read takes the shared lock.
    int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // Copied before the ROLLBACK, which would replace the connection's message.
        const std::string detail = sqlite3_errmsg(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw SQLiteException(rc & 0xff, detail.c_str());
    }
    sqlite3_file* file = nullptr;
    sqlite3_int64 size = 0;
    std::array<uint8_t, kHeaderSize> header{};
    const bool reached =
        sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file &&
        file->pMethods && file->pMethods->xFileSize(file, &size) == SQLITE_OK;
    // A short read leaves the rest zero, which no check below passes.
    const int read = reached && size > 0 ? file->pMethods->xRead(file, header.data(),
                                                                 static_cast<int>(header.size()), 0)
                                         : SQLITE_OK;
    // Ends the read transaction and frees the shared lock before any check can throw. Nothing was
    // written, so there is nothing to lose.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (!reached || (read != SQLITE_OK && read != SQLITE_IOERR_SHORT_READ))
        throw SQLiteException(SQLITE_CANTOPEN, "cannot read the file");
    if (size == 0) return;
    // Limits the reader to bytes that exist. With a 40-byte file the fields at 16, 24 and 28 can
    // be read, but the one at 92 lies outside and the file is refused.
    const size_t got = std::min<size_t>(header.size(), static_cast<size_t>(size));
    Orvi::ByteReader reader(header.data(), got);
    const uint8_t* magic = nullptr;
    if (!reader.view(magic, sizeof kSqliteMagic) ||
        std::memcmp(magic, kSqliteMagic, sizeof kSqliteMagic) != 0)
        throw SQLiteException(SQLITE_NOTADB, "file is not a database");
    uint16_t pageField = 0;
    uint32_t changeCounter = 0, pageCount = 0, validFor = 0;
    // A failed read leaves the reader failed; ok() answers for the whole run.
    reader.seek(kPageSizeOffset);
    reader.u16be(pageField);
    reader.seek(kChangeCounterOffset);
    reader.u32be(changeCounter);
    reader.u32be(pageCount);  // the page count follows the change counter
    reader.seek(kVersionValidForOffset);
    reader.u32be(validFor);
    if (!reader.ok()) throw SQLiteException(SQLITE_NOTADB, "file is not a database");
    uint32_t pageSize = pageField;
    // The field has 16 bits and can't hold 65536, so the format stores that page size as 1.
    if (pageSize == 1) pageSize = 65536;
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 1000 & 999 is
    // 992 and is refused.
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        throw SQLiteException(SQLITE_NOTADB, "file is not a database");
    // The sizes are compared in 64 bits, since page count times page size can pass 32 bits. For
    // example, 10 pages of 4096 need 40960 bytes, so a file of 36864 is truncated.
    const uint64_t bytes = static_cast<uint64_t>(size);
    // The page count in the header is only meaningful while the version stamp matches.
    if (bytes < pageSize || (changeCounter == validFor && pageCount != 0 &&
                             static_cast<uint64_t>(pageCount) * pageSize > bytes))
        throw SQLiteException(SQLITE_CORRUPT, "database file is truncated");
}

// Makes the folders that lead to the file; the folder that holds it is private to the user.
void MakeFolder(const std::filesystem::path& folder) {
    // Errors kept in ec aren't looked at: if a parent can't be made, the mkdir below fails and
    // reports it.
    std::error_code ec;
    if (folder.empty() || std::filesystem::exists(folder, ec)) return;
    std::filesystem::create_directories(folder.parent_path(), ec);
    // Mode 0700 applies to the last folder alone; the parents get the default mode. EEXIST means
    // that somebody else made the folder after the check above, which serves as well.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw SQLiteException(SQLITE_CANTOPEN, "cannot create the database folder");
}

// Zero means that no failure is armed. The count belongs to the thread, so it covers all helpers
// used on it.
thread_local int t_statementsBeforeFailure = 0;
// Failures for a full disk, counted where every SQLite failure becomes an exception.
std::atomic<uint64_t> g_fullDiskFailures{0};

// Counts a statement against the armed failure; true for the one that is to fail.
bool InjectedFailure() {
    // Armed with 2, the first call counts down to 1 and passes, and the second reaches 0 and
    // fails. The count then stays at 0, so a failure fires once.
    return t_statementsBeforeFailure > 0 && --t_statementsBeforeFailure == 0;
}

// A failed open can leave no connection at all, in which case the text comes from the code alone.
void ThrowFromConnection(sqlite3* db, int code) {
    throw SQLiteException(code & 0xff, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Schema

const std::vector<DbTableSchema>& libraryTables() {
    // Each column list must repeat the names of its CREATE statement in the same order, because
    // checkSchema() compares them by position. A column added here makes files with the former
    // table refused, as nothing in this code alters an existing table.
    static const std::vector<DbTableSchema> tables = {
        {"Metadata", "CREATE TABLE IF NOT EXISTS Metadata (locale TEXT);", {"locale"}},
        {"AppInfo",
         "CREATE TABLE IF NOT EXISTS AppInfo (key TEXT PRIMARY KEY, value TEXT);",
         {"key", "value"}},
        {"Files",
         "CREATE TABLE IF NOT EXISTS Files (path TEXT PRIMARY KEY, name TEXT, GoogleId TEXT, "
         "EvernoteId TEXT, ModifiedTime LONG, FileSize LONG, IsLocked BOOLEAN, HasFavorites "
         "BOOLEAN, HasVoiceRecord BOOLEAN, HasTag BOOLEAN, TemplateType LONG, CoverType INTEGER, "
         "FolderPath TEXT, IsFolder BOOLEAN, ChildFolderCount INTEGER, InnerNoteCount INTEGER, "
         "LastEditedPageIndex INTEGER, account_name TEXT, account_type TEXT, dirty INTEGER, "
         "deleted INTEGER, sync1 TEXT, sync2 TEXT, sync3 TEXT, sync4 TEXT, ChangeOrder INTEGER, "
         "syncpath TEXT, syncname TEXT, nimbraPathChecksum TEXT, EvernoteNoteId TEXT, "
         "EvernoteResourceId TEXT, EvernoteSyncTime LONG, isScribletMemo INTEGER);",
         {"path",
          "name",
          "GoogleId",
          "EvernoteId",
          "ModifiedTime",
          "FileSize",
          "IsLocked",
          "HasFavorites",
          "HasVoiceRecord",
          "HasTag",
          "TemplateType",
          "CoverType",
          "FolderPath",
          "IsFolder",
          "ChildFolderCount",
          "InnerNoteCount",
          "LastEditedPageIndex",
          "account_name",
          "account_type",
          "dirty",
          "deleted",
          "sync1",
          "sync2",
          "sync3",
          "sync4",
          "ChangeOrder",
          "syncpath",
          "syncname",
          "nimbraPathChecksum",
          "EvernoteNoteId",
          "EvernoteResourceId",
          "EvernoteSyncTime",
          "isScribletMemo"}},
        {"FileDetail",
         "CREATE TABLE IF NOT EXISTS FileDetail(synckey TEXT, fileDetailPath TEXT, dirty "
         "INTEGER, deleted INTEGER, checksum TEXT);",
         {"synckey", "fileDetailPath", "dirty", "deleted", "checksum"}},
        {"PageInfo",
         "CREATE TABLE IF NOT EXISTS PageInfo (path TEXT, thumbnailPath TEXT,  pageIndex "
         "INTEGER, pageId TEXT, Latitude DOUBLE, Longitude DOUBLE, ModifiedTime LONG, "
         "ModifiedTimeMMYY, pageIndexColor INTEGER);",
         {"path", "thumbnailPath", "pageIndex", "pageId", "Latitude", "Longitude", "ModifiedTime",
          "ModifiedTimeMMYY", "pageIndexColor"}},
        {"TextInfo",
         "CREATE TABLE IF NOT EXISTS TextInfo (TextInfoID TEXT PRIMARY KEY, text TEXT, path "
         "TEXT, pageIndex INTEGER);",
         {"TextInfoID", "text", "path", "pageIndex"}},
        {"RecentPageInfo",
         "CREATE TABLE IF NOT EXISTS RecentPageInfo (path TEXT, pageIndex INTEGER, "
         "thumbnail_image BYTE[], ModifiedTime LONG);",
         {"path", "pageIndex", "thumbnail_image", "ModifiedTime"}},
        {"sqliteSequence",
         "CREATE TABLE IF NOT EXISTS sqliteSequence (name TEXT, seq INTEGER);",
         {"name", "seq"}},
        {"TagInfo",
         "CREATE TABLE IF NOT EXISTS TagInfo(tag TEXT, path TEXT, pageIndex INTEGER, "
         "ModifiedTime LONG, IsLocked BOOLEAN);",
         {"tag", "path", "pageIndex", "ModifiedTime", "IsLocked"}},
        {"DeletedFiles",
         "CREATE TABLE IF NOT EXISTS DeletedFiles (deletedPath TEXT, deletedFolder TEXT, "
         "originPath TEXT, originName TEXT, originFolder TEXT);",
         {"deletedPath", "deletedFolder", "originPath", "originName", "originFolder"}},
        {"TempPageInfo",
         "CREATE TABLE IF NOT EXISTS TempPageInfo (path TEXT, thumbnailPath TEXT,  pageIndex "
         "INTEGER, pageId TEXT, Latitude DOUBLE, Longitude DOUBLE, ModifiedTime LONG, "
         "ModifiedTimeMMYY, pageIndexColor INTEGER);",
         {"path", "thumbnailPath", "pageIndex", "pageId", "Latitude", "Longitude", "ModifiedTime",
          "ModifiedTimeMMYY", "pageIndexColor"}},
    };
    return tables;
}

// Indexes on the columns that queries look rows up by; without them reading the pages, texts or
// tags of one note scans the whole table.
const std::vector<std::pair<const char*, const char*>>& libraryIndexes() {
    // checkSchema() looks for these by name, and IF NOT EXISTS skips a name that is there. A
    // changed definition therefore needs a new name to reach existing files. SQLite uses a partial
    // index only for queries whose conditions imply its WHERE clause.
    static const std::vector<std::pair<const char*, const char*>> indexes = {
        {"Files_FolderPath", "CREATE INDEX IF NOT EXISTS Files_FolderPath ON Files(FolderPath);"},
        {"Files_FolderPath_Name",
         "CREATE INDEX IF NOT EXISTS Files_FolderPath_Name ON Files(FolderPath, IsFolder DESC, "
         "name COLLATE NOCASE);"},
        // A folder's listing by name as the library's grid reads it, from the index alone
        // (without a lookup of each row in the table).
        {"Files_FolderPath_Grid",
         "CREATE INDEX IF NOT EXISTS Files_FolderPath_Grid ON Files(FolderPath, IsFolder DESC, "
         "name COLLATE NOCASE, deleted, isScribletMemo, path, InnerNoteCount, IsLocked, "
         "HasFavorites);"},
        // The rows a folder's grid shows, with the columns that pick them: their count is read
        // from this small index alone (the listing's own index holds every shown field and is
        // slower to walk).
        {"Files_FolderPath_Shown",
         "CREATE INDEX IF NOT EXISTS Files_FolderPath_Shown ON Files(FolderPath, deleted, "
         "isScribletMemo, IsFolder, name) WHERE deleted = 0 AND isScribletMemo = 0 AND (IsFolder "
         "<> 0 OR instr(name, '.') > 0);"},
        // The few favourite and memo rows, for the library-wide listings of each.
        {"Files_Favorites",
         "CREATE INDEX IF NOT EXISTS Files_Favorites ON Files(HasFavorites) WHERE HasFavorites = "
         "1;"},
        {"Files_ScribletMemos",
         "CREATE INDEX IF NOT EXISTS Files_ScribletMemos ON Files(isScribletMemo) WHERE "
         "isScribletMemo = 1;"},
        {"Files_syncname", "CREATE INDEX IF NOT EXISTS Files_syncname ON Files(syncname);"},
        {"Files_EvernoteNoteId",
         "CREATE INDEX IF NOT EXISTS Files_EvernoteNoteId ON Files(EvernoteNoteId);"},
        {"PageInfo_path", "CREATE INDEX IF NOT EXISTS PageInfo_path ON PageInfo(path);"},
        // The time view's pages of one month, newest first.
        {"PageInfo_month",
         "CREATE INDEX IF NOT EXISTS PageInfo_month ON PageInfo(ModifiedTimeMMYY, ModifiedTime);"},
        // The newest pages first, for the month the time view shows first.
        {"PageInfo_time", "CREATE INDEX IF NOT EXISTS PageInfo_time ON PageInfo(ModifiedTime);"},
        {"TempPageInfo_path",
         "CREATE INDEX IF NOT EXISTS TempPageInfo_path ON TempPageInfo(path);"},
        {"TextInfo_path", "CREATE INDEX IF NOT EXISTS TextInfo_path ON TextInfo(path);"},
        {"TagInfo_path", "CREATE INDEX IF NOT EXISTS TagInfo_path ON TagInfo(path);"},
        {"TagInfo_tag", "CREATE INDEX IF NOT EXISTS TagInfo_tag ON TagInfo(tag);"},
        {"DeletedFiles_deletedPath",
         "CREATE INDEX IF NOT EXISTS DeletedFiles_deletedPath ON DeletedFiles(deletedPath);"},
        {"FileDetail_synckey",
         "CREATE INDEX IF NOT EXISTS FileDetail_synckey ON FileDetail(synckey);"},
    };
    return indexes;
}

// ---------------------------------------------------------------------------------------------
// SQLiteException

const char* sqliteCodeName(int code) {
    // Ordered by SQLite's numeric codes, so the code is the index: 5 gives SQLITE_BUSY.
    static const char* const kNames[] = {
        "SQLITE_OK",       "SQLITE_ERROR",     "SQLITE_INTERNAL", "SQLITE_PERM",
        "SQLITE_ABORT",    "SQLITE_BUSY",      "SQLITE_LOCKED",   "SQLITE_NOMEM",
        "SQLITE_READONLY", "SQLITE_INTERRUPT", "SQLITE_IOERR",    "SQLITE_CORRUPT",
        "SQLITE_NOTFOUND", "SQLITE_FULL",      "SQLITE_CANTOPEN", "SQLITE_PROTOCOL",
        "SQLITE_EMPTY",    "SQLITE_SCHEMA",    "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
        "SQLITE_MISMATCH", "SQLITE_MISUSE",    "SQLITE_NOLFS",    "SQLITE_AUTH",
        "SQLITE_FORMAT",   "SQLITE_RANGE"};
    // 25 is the last index of kNames. Extended codes lie beyond it and come out as UNKNOWN_ERROR,
    // so callers mask them to the low byte first.
    if (code >= 0 && code <= 25) return kNames[code];
    if (code == SQLITE_ROW) return "SQLITE_ROW";
    if (code == SQLITE_DONE) return "SQLITE_DONE";
    if (code == kLayerErrorCode) return "CPPSQLITE_ERROR";
    return "UNKNOWN_ERROR";
}

uint64_t fullDiskFailureCount() {
    // The count covers the whole process and isn't reset here, so a caller finds new failures by
    // comparing two readings. Relaxed order is enough, as no other data depends on the number.
    return g_fullDiskFailures.load(std::memory_order_relaxed);
}

SQLiteException::SQLiteException(int code, const char* detail, uint32_t orviCode)
    : m_code(code),
      m_orviCode(orviCode
                     ? orviCode
                     : (code == kLayerErrorCode ? Error::E_INVALID_STATE : DefaultOrviCode(code))) {
    // Counted when the exception is built. A code that runStatement() returns isn't counted until
    // a caller raises it.
    if ((code & 0xff) == SQLITE_FULL) g_fullDiskFailures.fetch_add(1, std::memory_order_relaxed);
    // Builds texts such as "SQLITE_BUSY[5]: database is locked". A null detail leaves the part
    // after the colon empty.
    m_message = sqliteCodeName(code);
    m_message += '[';
    m_message += std::to_string(code);
    m_message += "]: ";
    m_message += detail ? detail : "";
}

// ---------------------------------------------------------------------------------------------
// SQLiteQuery

SQLiteQuery::SQLiteQuery(SQLiteDBHelper* owner, sqlite3_stmt* statement, bool owning)
    : m_owner(owner),
      m_statement(statement),
      m_atEnd(false),
      m_columnCount(sqlite3_column_count(statement)),
      m_owning(owning) {}

// The source loses its statement, so its destructor does nothing and the statement is given back
// or finalized once.
SQLiteQuery::SQLiteQuery(SQLiteQuery&& other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr)),
      m_statement(std::exchange(other.m_statement, nullptr)),
      m_atEnd(std::exchange(other.m_atEnd, true)),
      m_columnCount(std::exchange(other.m_columnCount, 0)),
      m_owning(std::exchange(other.m_owning, false)) {}

SQLiteQuery& SQLiteQuery::operator=(SQLiteQuery&& other) noexcept {
    if (this != &other) {
        // The statement held so far must go first, or it would leak or stay marked as in use. The
        // self check matters for the same reason: release() would drop the very statement to be
        // kept.
        release();
        m_owner = std::exchange(other.m_owner, nullptr);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_atEnd = std::exchange(other.m_atEnd, true);
        m_columnCount = std::exchange(other.m_columnCount, 0);
        m_owning = std::exchange(other.m_owning, false);
    }
    return *this;
}

SQLiteQuery::~SQLiteQuery() {
    release();
}

// Ends the hold on the statement: an owned one is finalized, a cached one goes back for the next
// user. A second call does nothing. Text pointers obtained from the query are invalid afterwards.
void SQLiteQuery::release() noexcept {
    if (!m_statement) return;
    if (m_owning)
        sqlite3_finalize(m_statement);
    else if (m_owner)
        m_owner->giveBack(m_statement);
    m_statement = nullptr;
    m_atEnd = true;
}

void SQLiteQuery::requireStatement() const {
    // Reached when a query is used after it was moved from, finished or released by a failed
    // advance().
    if (!m_statement) throw SQLiteException(kLayerErrorCode, "Null Virtual Machine pointer");
}

void SQLiteQuery::checkIndex(int index) const {
    requireStatement();
    // Columns count from 0. SQLite leaves the result of an index outside the row undefined, so it
    // is refused here.
    if (index < 0 || index >= m_columnCount)
        throw SQLiteException(kLayerErrorCode, "Invalid field index requested",
                              Error::E_INVALID_ARG);
}

bool SQLiteQuery::isAtEnd() const {
    requireStatement();
    // runQuery() has already made the first step, so false means that a row is ready to read, even
    // before any advance().
    return m_atEnd;
}

void SQLiteQuery::advance() {
    requireStatement();
    // Must not be called once isAtEnd() is true: SQLite would start the finished statement again
    // from its first row.
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) return;
    if (rc == SQLITE_DONE) {
        m_atEnd = true;
        return;
    }
    // The connection and its message are taken while the statement still exists, since release()
    // may finalize it.
    sqlite3* db = sqlite3_db_handle(m_statement);
    const std::string detail = sqlite3_errmsg(db);
    // The reset reports the code of the failed step; rc stands in if it reports none. The query is
    // released before the throw, so later use of it raises an exception too.
    const int code = sqlite3_reset(m_statement);
    release();
    throw SQLiteException((code ? code : rc) & 0xff, detail.c_str());
}

int SQLiteQuery::columnCount() const {
    requireStatement();
    return m_columnCount;
}

const char* SQLiteQuery::columnText(int index) const {
    checkIndex(index);
    // SQLite owns the text, which lasts until the next advance() or the end of the query, so
    // callers must copy what they keep. An SQL NULL gives a null pointer.
    return reinterpret_cast<const char*>(sqlite3_column_text(m_statement, index));
}

int SQLiteQuery::columnBytes(int index) const {
    checkIndex(index);
    // For text this is the length in bytes, without the closing zero. Asked after columnText(), it
    // measures the UTF-8 form that call returned.
    return sqlite3_column_bytes(m_statement, index);
}

int SQLiteQuery::columnType(int index) const {
    checkIndex(index);
    // To be asked before the value is read as another type, as the answer is undefined after a
    // conversion.
    return sqlite3_column_type(m_statement, index);
}

int64_t SQLiteQuery::columnInt64(int index) const {
    checkIndex(index);
    // An SQL NULL reads as 0; columnType() tells it from a stored zero.
    return sqlite3_column_int64(m_statement, index);
}

double SQLiteQuery::columnDouble(int index) const {
    checkIndex(index);
    return sqlite3_column_double(m_statement, index);
}

// Searches the result's columns from the left and takes the first exact match, with case counting.
// Loops over many rows do better to look the index up once.
int SQLiteQuery::columnIndex(const char* name) const {
    requireStatement();
    if (name)
        for (int i = 0; i < m_columnCount; ++i) {
            const char* column = sqlite3_column_name(m_statement, i);
            if (column && std::strcmp(column, name) == 0) return i;
        }
    throw SQLiteException(kLayerErrorCode, "Invalid field name requested", Error::E_INVALID_ARG);
}

const char* SQLiteQuery::columnTextByName(const char* name) const {
    return columnText(columnIndex(name));
}

// Ends the query like release(), but for an owned statement it also reports the error of its last
// run. A query that has already ended is left alone.
void SQLiteQuery::finish() {
    if (!m_statement) return;
    if (m_owning) {
        // Fetched first, because the finalized statement can no longer name its connection and the
        // message is read from there.
        sqlite3* db = sqlite3_db_handle(m_statement);
        const int rc = sqlite3_finalize(m_statement);
        m_statement = nullptr;
        m_atEnd = true;
        if (rc != SQLITE_OK) throw SQLiteException(rc & 0xff, sqlite3_errmsg(db));
        return;
    }
    release();
}

// ---------------------------------------------------------------------------------------------
// SQLiteDBHelper

SQLiteDBHelper::~SQLiteDBHelper() {
    close();
}

void SQLiteDBHelper::close() noexcept {
    if (!m_db) return;
    // Whatever is still uncommitted is given up here, at all levels at once.
    if (m_depth > 0) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_depth = 0;
    }
    // Finalizes cached statements even when marked as in use, which is why queries must have ended
    // by now.
    for (auto& [sql, cached] : m_statements) sqlite3_finalize(cached.statement);
    m_statements.clear();
    // Unlike sqlite3_close, the v2 call accepts statements that are still open: the connection
    // lingers until the last of them is finalized.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void SQLiteDBHelper::requireOpen() const {
    if (!m_db) throw SQLiteException(kLayerErrorCode, "Database not open");
}

void SQLiteDBHelper::raise(int code) const {
    // Reads the connection's latest message, so it must come before another SQLite call on that
    // connection.
    throw SQLiteException(code & 0xff, m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code));
}

void SQLiteDBHelper::failNthStatement(int n) {
    // 1 fails the next statement, while zero or less disarms. execute(), runStatement() and
    // runQuery() count, so a transaction's BEGIN uses up one.
    t_statementsBeforeFailure = n > 0 ? n : 0;
}

int SQLiteDBHelper::statementsBeforeFailure() {
    // A value above zero after a run means that the armed failure wasn't reached.
    return t_statementsBeforeFailure;
}

void SQLiteDBHelper::execute(const char* sql) {
    requireOpen();
    if (InjectedFailure()) throw SQLiteException(SQLITE_IOERR, "injected failure");
    // Runs the text directly, without the statement cache, and accepts several statements in one
    // string.
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) raise(rc);
}

void SQLiteDBHelper::open(const std::string& path) {
    // The former connection is gone even if the open below fails.
    close();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Only a missing file leads to building a new one. Another error, such as a folder that
        // can't be searched, may hide an existing database.
        if (errno != ENOENT) throw SQLiteException(SQLITE_CANTOPEN, "cannot reach the file");
        // A new database is built under a private name and linked into place whole, so no
        // other connection ever meets a half-made file.
        const std::filesystem::path target(path);
        MakeFolder(target.parent_path());
        // The temporary file sits in the target's folder because a hard link can't cross file
        // systems. mkstemp writes the unique name over the X's in place.
        std::string temp = path + ".new-XXXXXX";
        const int fd = ::mkstemp(temp.data());  // mode 0600
        if (fd < 0) throw SQLiteException(SQLITE_CANTOPEN, "cannot create the database file");
        ::close(fd);
        try {
            // Lives inside the try block, so a failure closes its connection before the handler
            // deletes the file.
            SQLiteDBHelper builder;
            builder.m_path = temp;
            int rc = sqlite3_open_v2(temp.c_str(), &builder.m_db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
            if (rc != SQLITE_OK) ThrowFromConnection(builder.m_db, rc);
            // The empty file has no tables, so this creates all of them and their indexes in one
            // transaction.
            builder.checkSchema();
            // Closed before the link is made, so the finished file appears under its real name
            // with no connection on it.
            builder.close();
        } catch (...) {
            ::unlink(temp.c_str());
            throw;
        }
        // link() doesn't replace an existing file, as rename() would. If another process was
        // first, EEXIST comes back and its database is used.
        const int linked = ::link(temp.c_str(), path.c_str());
        // Saved at once, because the unlink that follows can change errno.
        const int linkError = errno;
        ::unlink(temp.c_str());
        if (linked != 0 && linkError != EEXIST)
            throw SQLiteException(SQLITE_CANTOPEN, "cannot create the database file");
        // Asked again so that st describes the file now at the path, whoever built it.
        if (::stat(path.c_str(), &st) != 0)
            throw SQLiteException(SQLITE_CANTOPEN, "cannot reach the file");
    }
    CheckDatabaseFile(st);
    // Opened without SQLITE_OPEN_CREATE, so a file that vanishes after the stat is an error and
    // not a silent new database.
    const int rc =
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still returns a handle, which holds the message and has to be
        // closed.
        const std::string detail = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw SQLiteException(rc & 0xff, detail.c_str());
    }
    m_path = path;
    // Kept for isSameFile(), which compares them with what the path leads to later.
    m_device = st.st_dev;
    m_inode = st.st_ino;
    try {
        // With extended codes off, SQLite's calls return primary codes.
        sqlite3_extended_result_codes(m_db, 0);
        // Set before the first read, so that the checks wait for another connection's lock and
        // don't fail at once.
        setBusyTimeout(m_busyTimeoutMs);
        // Comes before checkSchema(), which may write: a truncated or foreign file is refused
        // before anything is added to it.
        CheckDatabaseHeader(m_db);
        checkSchema();
    } catch (...) {
        close();
        throw;
    }
}

bool SQLiteDBHelper::isSameFile() const {
    if (!m_db) return false;
    struct stat st {};
    // An open connection keeps its file even after the path was deleted or replaced. A different
    // inode or device, or no file at all, answers false, and the caller can then open the path
    // anew.
    return ::stat(m_path.c_str(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode;
}

// Refuses tables of ours that have other columns; then adds whatever tables and indexes are
// missing in one transaction. An intact database is only read.
void SQLiteDBHelper::checkSchema() {
    bool complete = true;
    for (const DbTableSchema& table : libraryTables()) {
        SQLiteQuery info = runQuery(std::string("PRAGMA table_info(") + table.name + ")");
        size_t column = 0;
        bool present = false;
        for (; !info.isAtEnd(); info.advance()) {
            present = true;
            const char* name = info.columnTextByName("name");
            // The bound is tested before the list is indexed, so a table with surplus columns is
            // refused without reading past the end.
            if (column >= table.columns.size() || !name ||
                std::strcmp(name, table.columns[column]) != 0)
                throw SQLiteException(kLayerErrorCode, "library table has other columns",
                                      Error::E_INVALID_DATA);
            ++column;
        }
        // Catches a table that stops early: AppInfo with just "key" ends at 1 of 2 columns.
        if (present && column != table.columns.size())
            throw SQLiteException(kLayerErrorCode, "library table has other columns",
                                  Error::E_INVALID_DATA);
        if (!present) complete = false;
    }
    // The indexes are looked at only when all tables are there; otherwise the creation below runs
    // anyway.
    if (complete) {
        // The names are this file's own constants.
        std::string names;
        // Builds a quoted list such as 'Files_FolderPath','Files_FolderPath_Name'. The first name
        // gets no comma.
        for (const auto& index : libraryIndexes())
            names += std::string(names.empty() ? "'" : ",'") + index.first + "'";
        SQLiteQuery count = runQuery(
            "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name IN (" + names + ")");
        complete = !count.isAtEnd() &&
                   count.columnInt64(0) == static_cast<int64_t>(libraryIndexes().size());
    }
    if (complete) return;
    // If a step fails, the missing parts are rolled back together. Another connection may have
    // added them since the check, and IF NOT EXISTS then makes the statements do nothing.
    DbTransaction transaction(*this);
    for (const DbTableSchema& table : libraryTables()) execute(table.createStatement);
    for (const auto& index : libraryIndexes()) execute(index.second);
    transaction.commit();
}

bool SQLiteDBHelper::hasFilesTable() {
    SQLiteQuery query =
        runQuery("SELECT name FROM sqlite_master WHERE type='table' AND name='Files'");
    return !query.isAtEnd();
}

void SQLiteDBHelper::setBusyTimeout(int milliseconds) {
    // Remembered even without a connection, because open() applies it to the next one. Zero or
    // less means no waiting: a locked database fails at once.
    m_busyTimeoutMs = milliseconds;
    if (m_db) sqlite3_busy_timeout(m_db, milliseconds > 0 ? milliseconds : 0);
}

sqlite3_stmt* SQLiteDBHelper::prepareStatement(const std::string& sql) {
    requireOpen();
    sqlite3_stmt* statement = nullptr;
    // The length includes the closing zero, which spares SQLite a copy of the text. Only the first
    // statement of the text is compiled, and whatever follows it is ignored.
    const int rc = sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()) + 1,
                                      &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        raise(rc);
    }
    // SQLite reports success but gives no statement for text that is empty or just a comment.
    if (!statement) throw SQLiteException(SQLITE_MISUSE, "empty statement");
    return statement;
}

// Statements are prepared once per connection; a statement already in use (a query still open
// over it) is prepared again for the second user, who then owns it.
sqlite3_stmt* SQLiteDBHelper::lease(const std::string& sql, bool& owning) {
    // The exact text is the key, so values belong in placeholders; written into the text, they
    // would make each call a new entry.
    auto found = m_statements.find(sql);
    if (found != m_statements.end() && !found->second.inUse) {
        found->second.inUse = true;
        owning = false;
        return found->second.statement;
    }
    sqlite3_stmt* statement = prepareStatement(sql);
    if (found != m_statements.end()) {
        // The map holds one statement per text, so this second one stays outside it, and its
        // SQLiteQuery finalizes it.
        owning = true;
        return statement;
    }
    // The set of statements is small (the operations and their condition kinds); the bound
    // keeps a caller that builds many distinct texts from holding them all.
    if (m_statements.size() >= 256) {
        // Drops all idle statements at once. Those in use belong to open queries and stay, so the
        // map can still grow past the bound while many queries are open.
        for (auto it = m_statements.begin(); it != m_statements.end();) {
            if (it->second.inUse) {
                ++it;
            } else {
                sqlite3_finalize(it->second.statement);
                it = m_statements.erase(it);
            }
        }
    }
    // Entered as already in use, since the caller holds it from here on.
    m_statements.emplace(sql, CachedStatement{statement, true});
    owning = false;
    return statement;
}

void SQLiteDBHelper::giveBack(sqlite3_stmt* statement) noexcept {
    // The result is ignored, as it only repeats the error of the last step. The reset also ends
    // the read that an unfinished query kept open.
    sqlite3_reset(statement);
    // A reset keeps the bound values. Clearing them frees the copied texts and leaves nothing for
    // the next user.
    sqlite3_clear_bindings(statement);
    for (auto& [sql, cached] : m_statements)
        if (cached.statement == statement) {
            cached.inUse = false;
            return;
        }
    // A statement the map doesn't know has nobody else to free it.
    sqlite3_finalize(statement);
}

void SQLiteDBHelper::bindAll(sqlite3_stmt* statement, std::span<const DbValue> values) {
    // SQLite treats an unbound placeholder as NULL without an error, so a missing value would pass
    // unnoticed.
    if (static_cast<int>(values.size()) != sqlite3_bind_parameter_count(statement))
        throw SQLiteException(SQLITE_RANGE, "bound values do not match the placeholders");
    // Placeholders count from 1, unlike result columns.
    int position = 1;
    for (const DbValue& value : values) {
        int rc = SQLITE_OK;
        switch (value.type) {
            case DbValue::Type::Text:
                // SQLITE_TRANSIENT makes SQLite copy the text, as the query from runQuery() can
                // outlive the caller's values. The explicit length keeps texts with zero bytes
                // whole.
                rc = sqlite3_bind_text64(statement, position, value.text.data(), value.text.size(),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            case DbValue::Type::Integer:
                rc = sqlite3_bind_int64(statement, position, value.integer);
                break;
            case DbValue::Type::Real:
                rc = sqlite3_bind_double(statement, position, value.real);
                break;
        }
        if (rc != SQLITE_OK) raise(rc);
        ++position;
    }
}

// A failed step comes back as a primary SQLite code for the caller to check, whereas a closed
// connection, a bad statement or wrong values raise an exception.
int SQLiteDBHelper::runStatement(const std::string& sql, std::span<const DbValue> values) {
    requireOpen();
    if (InjectedFailure()) return SQLITE_IOERR;
    bool owning = false;
    sqlite3_stmt* statement = lease(sql, owning);
    SQLiteQuery holder(this, statement, owning);  // gives the statement back on every path
    bindAll(statement, values);
    const int rc = sqlite3_step(statement);
    // One step carries out a write. A statement that yields a row counts as success too, and its
    // rows are dropped.
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return SQLITE_OK;
    const int code = sqlite3_reset(statement);
    return (code ? code : rc) & 0xff;
}

SQLiteQuery SQLiteDBHelper::runQuery(const std::string& sql, std::span<const DbValue> values) {
    requireOpen();
    if (InjectedFailure()) throw SQLiteException(SQLITE_IOERR, "injected failure");
    bool owning = false;
    sqlite3_stmt* statement = lease(sql, owning);
    // Takes charge of the statement before the binding, so an exception from bindAll() or
    // advance() still gives it back.
    SQLiteQuery query(this, statement, owning);
    bindAll(statement, values);
    // Moves to the first row. An empty result is at its end straight away, which lets callers loop
    // with isAtEnd() and advance().
    query.advance();
    return query;
}

void SQLiteDBHelper::beginTransaction() {
    requireOpen();
    // Autocommit is on only outside a transaction, so a depth left from one that SQLite ended
    // itself is stale.
    if (sqlite3_get_autocommit(m_db)) m_depth = 0;  // SQLite may have rolled back on its own
    if (m_depth == 0)
        execute("BEGIN IMMEDIATE");
    else
        execute(("SAVEPOINT kavel_" + std::to_string(m_depth)).c_str());
    // Counted after the statement succeeded, so a failed begin leaves no level to undo.
    ++m_depth;
}

void SQLiteDBHelper::commitTransaction() {
    requireOpen();
    if (m_depth <= 0) throw SQLiteException(kLayerErrorCode, "no transaction is open");
    // Only the outermost level makes the changes lasting. A released savepoint merges into the
    // level around it, which can still roll everything back.
    if (m_depth == 1)
        execute("COMMIT");
    else
        execute(("RELEASE kavel_" + std::to_string(m_depth - 1)).c_str());
    // Not reached when the statement throws: the level stays open, and rollbackTransaction() can
    // still undo it.
    --m_depth;
}

void SQLiteDBHelper::rollbackTransaction() noexcept {
    if (!m_db || m_depth <= 0) return;
    // SQLite has already ended the whole transaction, as it may after a full disk. With the depth
    // at 0, the rollbacks of the outer levels do nothing, and a commit there raises an exception.
    if (sqlite3_get_autocommit(m_db)) {
        m_depth = 0;
        return;
    }
    if (m_depth == 1) {
        // Calls SQLite directly and not through execute(), so it can't throw for a failed rollback
        // or use up the armed failure.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        const std::string name = "kavel_" + std::to_string(m_depth - 1);
        // ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE removes it, so
        // the name is free for the next begin at this depth.
        sqlite3_exec(m_db, ("ROLLBACK TO " + name + "; RELEASE " + name).c_str(), nullptr, nullptr,
                     nullptr);
    }
    --m_depth;
}
