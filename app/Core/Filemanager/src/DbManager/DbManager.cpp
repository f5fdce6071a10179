#include "DbManager/DbManager.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "CoreFail/CoreFail.h"
#include "DbManager/DbAccess.h"
#include "DbManager/DbOperation.h"
#include "LibraryContext/LibraryContext.h"
#include "SQLiteDBHelper/SQLiteDBHelper.h"
#include "orvi/Fail.h"
#include "orvi/String.h"

namespace DbManager {

namespace {

// The column-name table: index to column or table name; null where the table has none.
constexpr const char* kColumnNames[] = {
    "Kavel.db", "Files",
    // Files
    "path", "name", "GoogleId", "EvernoteId", "ModifiedTime", "FileSize", "IsLocked",
    "HasFavorites", "HasVoiceRecord", "HasTag", "TemplateType", "CoverType", "FolderPath",
    "IsFolder", "ChildFolderCount", "InnerNoteCount", "LastEditedPageIndex", "account_name",
    "account_type", "dirty", "deleted", "sync1", "sync2", "sync3", "sync4", "ChangeOrder",
    "syncpath", "syncname", "nimbraPathChecksum", "EvernoteNoteId", "EvernoteResourceId",
    "EvernoteSyncTime", "isScribletMemo",
    // 35
    "tag",
    // DeletedFiles
    "deletedPath", "deletedFolder", "originPath", "originName", "originFolder",
    // 41
    nullptr,
    // FileDetail
    "synckey", "fileDetailPath", "dirty", "deleted", "checksum",
    // 47
    nullptr,
    // AppInfo keys
    "nimbraAccessToken", "nimbraUserId",
    // TagInfo
    "tag", "path", "pageIndex", "ModifiedTime", "IsLocked",
    // PageInfo, TempPageInfo
    "path", "thumbnailPath", "pageIndex", "pageId", "Latitude", "Longitude", "ModifiedTime",
    "ModifiedTimeMMYY", "pageIndexColor",
    // RecentPageInfo
    "path", "pageIndex", "ModifiedTime",
    // 67, 68
    nullptr, nullptr,
    // TextInfo
    "TextInfoID", "text", "path", "pageIndex"};
static_assert(std::size(kColumnNames) == 73);

struct ThreadConnection {
    std::unique_ptr<SQLiteDBHelper> db;
    std::string path;
    uint64_t generation = 0;
};
thread_local ThreadConnection t_connection;
thread_local int t_busyTimeoutMs = SQLiteDBHelper::kDefaultBusyTimeoutMs;

// Connections released by threads that ended, for the next thread that opens the same file.
constexpr size_t kMaxIdleConnections = 4;
struct IdleConnections {
    std::mutex lock;
    std::vector<std::unique_ptr<SQLiteDBHelper>> idle;
};
IdleConnections& idleConnections() {
    static IdleConnections connections;
    return connections;
}

// A released connection to the file at the path, or null.
std::unique_ptr<SQLiteDBHelper> takeIdleConnection(const std::string& path) {
    IdleConnections& connections = idleConnections();
    std::lock_guard<std::mutex> guard(connections.lock);
    for (auto it = connections.idle.begin(); it != connections.idle.end(); ++it) {
        if ((*it)->path() != path) continue;
        std::unique_ptr<SQLiteDBHelper> found = std::move(*it);
        connections.idle.erase(it);
        return found;
    }
    return nullptr;
}

}  // namespace

// ---- Database file and connections --------------------------------------------------------

std::string defaultDatabasePath() {
    std::string base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : "") + "/.local/share";
    }
    return base + "/Kavel/" + kColumnNames[DbColumn::DatabaseFile];
}

void setDatabasePath(const std::string& path) {
    LibraryContext::current().setDatabasePath(path);
}

uint64_t fullDiskFailures() {
    return fullDiskFailureCount();
}

std::string databasePath() {
    std::string path = LibraryContext::current().databasePath();
    return path.empty() ? defaultDatabasePath() : path;
}

void setScribletFolderPath(const std::string& path) {
    LibraryContext::current().setScribletFolder(path);
}

std::string scribletFolderPath() {
    return LibraryContext::current().scribletFolder();
}

SQLiteDBHelper& openDatabase() {
    ThreadConnection& connection = t_connection;
    const uint64_t generation = LibraryContext::current().databaseGeneration();
    if (connection.generation != generation) {
        connection.path = databasePath();
        connection.generation = generation;
    }
    SQLiteDBHelper* db = connection.db.get();
    // Inside a transaction the connection stays as it is; otherwise a file removed or replaced
    // under it is opened afresh (and rebuilt when missing).
    if (db && db->isOpen() && db->path() == connection.path &&
        (db->transactionDepth() > 0 || db->isSameFile()))
        return *db;
    if (!db) {
        connection.db = takeIdleConnection(connection.path);
        db = connection.db.get();
        if (db && db->isOpen() && db->isSameFile()) {
            // A connection another thread released waits as long as this thread's do.
            if (db->busyTimeout() != t_busyTimeoutMs) db->setBusyTimeout(t_busyTimeoutMs);
            return *db;
        }
        if (!db) {
            connection.db = std::make_unique<SQLiteDBHelper>();
            db = connection.db.get();
        }
    }
    if (db->busyTimeout() != t_busyTimeoutMs) db->setBusyTimeout(t_busyTimeoutMs);
    db->open(connection.path);
    return *db;
}

void setThreadBusyTimeout(int milliseconds) {
    t_busyTimeoutMs = milliseconds;
    if (SQLiteDBHelper* db = t_connection.db.get()) db->setBusyTimeout(milliseconds);
}

bool isDatabaseHeld(const std::string& path, int waitMs) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_busy_timeout(db, waitMs > 0 ? waitMs : 0);
    // A write lock is what every change needs: taken and given back at once.
    const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

void closeThreadConnection() {
    t_connection.db.reset();
}

void releaseThreadConnection() {
    std::unique_ptr<SQLiteDBHelper> db = std::move(t_connection.db);
    if (!db || !db->isOpen() || db->transactionDepth() > 0) return;
    std::unique_ptr<SQLiteDBHelper> dropped;  // closed outside the lock
    IdleConnections& connections = idleConnections();
    std::lock_guard<std::mutex> guard(connections.lock);
    try {
        if (connections.idle.size() >= kMaxIdleConnections) {
            dropped = std::move(connections.idle.front());
            connections.idle.erase(connections.idle.begin());
        }
        connections.idle.push_back(std::move(db));
    } catch (...) {
        // Not kept: the connection closes as it goes out of scope.
    }
}

bool isAvailable() {
    return true;
}

void setSecretStore(SecretStore* store) {
    LibraryContext::current().setSecretStore(store);
}

namespace {
std::atomic<bool> g_statementEcho{true};
}  // namespace

void setStatementEcho(bool on) {
    g_statementEcho.store(on, std::memory_order_relaxed);
}

bool statementEcho() {
    return g_statementEcho.load(std::memory_order_relaxed);
}

// ---- Failures -------------------------------------------------------------------------------

}  // namespace DbManager

namespace DbOperation {

bool fail(const char* operation, uint32_t orviCode, const char* reason) {
    // The layer's one line is its whole report: it names the operation and the reason.
    return ORVI_FAIL_MESSAGE(kCoreFail, orviCode, "DbManager::%s() - FAIL %s", operation, reason);
}

bool fail(const char* operation, const SQLiteException& error) {
    return fail(operation, error.orviCode(), error.message().c_str());
}

void echoStatement(const std::string& sql) {
    if (!DbManager::statementEcho()) return;
    std::printf("\n%s\n", sql.c_str());
    // Seen as it happens, beside the log lines on standard error.
    std::fflush(stdout);
}

void raiseRefused(SQLiteDBHelper& db, int code) {
    db.raise(code);
}

void change(SQLiteDBHelper& db, const std::string& sql, std::span<const DbValue> values) {
    const int rc = db.runStatement(sql, values);
    if (rc != SQLITE_OK) raiseRefused(db, rc);
}

bool readTextAt(const SQLiteQuery& query, int index, std::string& target) {
    const char* text = query.columnText(index);
    if (!text) {
        target.clear();
        return true;
    }
    target.assign(text, static_cast<size_t>(query.columnBytes(index)));
    return true;
}

bool readInt64At(const SQLiteQuery& query, int index, int64_t& target) {
    switch (query.columnType(index)) {
        case SQLITE_NULL:
            return true;
        case SQLITE_FLOAT: {
            const double value = query.columnDouble(index);
            // Only values that an int64 holds exactly enough; NaN and huge values do not fit.
            if (!(value >= -9.2e18 && value <= 9.2e18)) return false;
            target = static_cast<int64_t>(value);
            return true;
        }
        default:
            target = query.columnInt64(index);
            return true;
    }
}

bool readInt32At(const SQLiteQuery& query, int index, int32_t& target) {
    int64_t value = target;
    if (!readInt64At(query, index, value)) return false;
    if (value < INT32_MIN || value > INT32_MAX) return false;
    target = static_cast<int32_t>(value);
    return true;
}

bool readFlagAt(const SQLiteQuery& query, int index, uint8_t& target) {
    switch (query.columnType(index)) {
        case SQLITE_NULL:
            return true;
        case SQLITE_FLOAT:
            target = query.columnDouble(index) != 0.0 ? 1 : 0;
            return true;
        default:
            target = query.columnInt64(index) != 0 ? 1 : 0;
            return true;
    }
}

bool readDoubleAt(const SQLiteQuery& query, int index, double& target) {
    if (query.columnType(index) == SQLITE_NULL) return true;
    target = query.columnDouble(index);
    return true;
}

SecretStore* secretStore() {
    return LibraryContext::current().secretStore();
}

bool invalidArgument(const char* operation) {
    return fail(operation, Orvi::Error::E_INVALID_ARG, "invalid argument");
}

bool changeOperation(const char* operation, const std::string& sql, std::vector<DbValue> values,
                     bool echo) {
    return guarded(operation, false, [&] {
        SQLiteDBHelper& db = openDatabase();
        if (echo) echoStatement(sql);
        change(db, sql, values);
        return true;
    });
}

int countOperation(const char* operation, const std::string& sql, std::vector<DbValue> values,
                   int failure) {
    return guarded(operation, failure, [&] {
        SQLiteDBHelper& db = openDatabase();
        SQLiteQuery query = db.runQuery(sql, values);
        if (query.isAtEnd()) return 0;
        const int64_t count = query.columnInt64(0);
        return count > INT32_MAX ? INT32_MAX : static_cast<int>(count);
    });
}

bool textListOperation(const char* operation, const std::string& sql, std::vector<DbValue> values,
                       std::vector<std::string>& list) {
    return guarded(operation, false, [&] {
        SQLiteDBHelper& db = openDatabase();
        std::vector<std::string> rows;
        for (SQLiteQuery query = db.runQuery(sql, values); !query.isAtEnd(); query.advance())
            readTextAt(query, 0, rows.emplace_back());
        if (rows.empty()) return false;
        list.insert(list.end(), std::make_move_iterator(rows.begin()),
                    std::make_move_iterator(rows.end()));
        return true;
    });
}

bool existsOperation(const char* operation, const std::string& sql, std::vector<DbValue> values) {
    return guarded(operation, false, [&] {
        SQLiteDBHelper& db = openDatabase();
        return !db.runQuery(sql, values).isAtEnd();
    });
}

void appendWhere(std::string& sql, std::vector<DbValue>& values, const DbCondition* condition) {
    if (!condition) return;
    if (!condition->valid())
        throw SQLiteException(kLayerErrorCode, "invalid condition", Orvi::Error::E_INVALID_ARG);
    if (condition->empty()) return;
    sql += " WHERE ";
    sql += condition->sql();
    values.insert(values.end(), condition->values().begin(), condition->values().end());
}

}  // namespace DbOperation

namespace DbManager {

// ---- Column names and typed readers ---------------------------------------------------------

const char* columnName(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kColumnNames))) return nullptr;
    return kColumnNames[index];
}

void getColumnName(Orvi::String& target, int index) {
    if (const char* name = columnName(index)) target.Set(name);
}

void getColumnName(std::string& target, int index) {
    if (const char* name = columnName(index)) target = name;
}

namespace {

// Position of the named column, or -1 (the readers answer false instead of raising).
int ColumnPosition(const SQLiteQuery& query, const char* column) {
    if (!column) return -1;
    try {
        return query.columnIndex(column);
    } catch (const SQLiteException&) {
        return -1;
    }
}

}  // namespace

bool readStringColumn(const SQLiteQuery& query, const char* column, std::string& target) {
    const int index = ColumnPosition(query, column);
    return index >= 0 && DbOperation::readTextAt(query, index, target);
}

bool readIntColumn(const SQLiteQuery& query, const char* column, int32_t& target) {
    const int index = ColumnPosition(query, column);
    return index >= 0 && DbOperation::readInt32At(query, index, target);
}

bool readInt64Column(const SQLiteQuery& query, const char* column, int64_t& target) {
    const int index = ColumnPosition(query, column);
    return index >= 0 && DbOperation::readInt64At(query, index, target);
}

bool readDoubleColumn(const SQLiteQuery& query, const char* column, double& target) {
    const int index = ColumnPosition(query, column);
    return index >= 0 && DbOperation::readDoubleAt(query, index, target);
}

bool readBoolColumn(const SQLiteQuery& query, const char* column, uint8_t& target) {
    const int index = ColumnPosition(query, column);
    return index >= 0 && DbOperation::readFlagAt(query, index, target);
}

}  // namespace DbManager

// ---- DbCondition ------------------------------------------------------------------------------

DbCondition& DbCondition::text(SqlText fragment) {
    m_sql += fragment.c_str();
    return *this;
}

DbCondition& DbCondition::column(int index) {
    const char* name = DbManager::columnName(index);
    if (!name) {
        m_valid = false;
        return *this;
    }
    m_sql += name;
    return *this;
}

DbCondition& DbCondition::value(DbValue bound) {
    m_sql += '?';
    m_values.push_back(std::move(bound));
    return *this;
}

DbCondition& DbCondition::and_() {
    if (!m_sql.empty()) m_sql += " AND ";
    return *this;
}

DbCondition& DbCondition::where(int columnIndex, SqlText op, DbValue bound) {
    and_().column(columnIndex);
    m_sql += ' ';
    m_sql += op.c_str();
    m_sql += ' ';
    return value(std::move(bound));
}

DbCondition& DbCondition::whereFixed(int columnIndex, SqlText opAndLiteral) {
    and_().column(columnIndex);
    m_sql += ' ';
    m_sql += opAndLiteral.c_str();
    return *this;
}

// Equal to the path, or within [path + "/", path + "0"): '0' follows '/' in byte order, so the
// range holds exactly the texts that begin with path + "/". Text compares byte by byte, so no
// character is special and the column's index serves the range.
DbCondition& DbCondition::whereUnder(int columnIndex, std::string_view path) {
    std::string base(path);
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base == "/") base.clear();
    auto col = [&]() -> DbCondition& { return column(columnIndex); };
    and_().text("(");
    col().text(" = ").value(base);
    text(" OR (");
    col().text(" >= ").value(base + "/");
    text(" AND ");
    col().text(" < ").value(base + "0");
    return text("))");
}

DbCondition& DbCondition::append(const DbCondition& other) {
    if (other.m_sql.empty()) {
        if (!other.m_valid) m_valid = false;
        return *this;
    }
    and_();
    return group(other);
}

DbCondition& DbCondition::group(const DbCondition& other) {
    if (!other.m_valid) m_valid = false;
    m_sql += '(';
    m_sql += other.m_sql;
    m_sql += ')';
    m_values.insert(m_values.end(), other.m_values.begin(), other.m_values.end());
    return *this;
}
