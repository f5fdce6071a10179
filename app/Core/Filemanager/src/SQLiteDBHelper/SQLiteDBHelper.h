#pragma once

// The thin layer over SQLite that the library database uses: one connection, its prepared
// statements, cursors over query results and the error that ends a database operation.
// These raise SQLiteException; the DbManager operations catch it, so it never leaves the core.

#include <sqlite3.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "SQLiteDBHelper/DbValue.h"

// The code the layer uses for its own errors.
constexpr int kLayerErrorCode = 1000;

// SQLite's name of a primary result code ("SQLITE_BUSY"), "CPPSQLITE_ERROR" for 1000 and
// "UNKNOWN_ERROR" for anything else.
const char* sqliteCodeName(int code);

// How many SQLite failures for a full disk (SQLITE_FULL) the process has met.
uint64_t fullDiskFailureCount();

class SQLiteException {
public:
    // The message reads "<code name>[<code>]: <detail>". orviCode is the last-error code that the
    // failing operation reports (Orvi::Error); 0 chooses one from the SQLite code.
    SQLiteException(int code, const char* detail, uint32_t orviCode = 0);
    virtual ~SQLiteException() = default;

    int code() const { return m_code; }
    const std::string& message() const { return m_message; }
    uint32_t orviCode() const { return m_orviCode; }

private:
    int m_code;
    std::string m_message;
    uint32_t m_orviCode;
};

class SQLiteDBHelper;

// A cursor over the rows of one statement. It stands on the first row after
// SQLiteDBHelper::runQuery, or is at end when there was none.
class SQLiteQuery {
public:
    SQLiteQuery() = default;
    SQLiteQuery(SQLiteQuery&& other) noexcept;
    SQLiteQuery& operator=(SQLiteQuery&& other) noexcept;
    SQLiteQuery(const SQLiteQuery&) = delete;
    SQLiteQuery& operator=(const SQLiteQuery&) = delete;
    virtual ~SQLiteQuery();

    bool isAtEnd() const;
    void advance();
    int columnCount() const;
    // UTF-8 text of a column of the current row; null for SQL NULL.
    const char* columnText(int index) const;
    int columnBytes(int index) const;
    int columnType(int index) const;
    int64_t columnInt64(int index) const;
    double columnDouble(int index) const;
    // Position of the first result column named exactly so (case matters).
    int columnIndex(const char* name) const;
    const char* columnTextByName(const char* name) const;
    // Gives the statement back (or finalizes it when the cursor owns it).
    void finish();

private:
    friend class SQLiteDBHelper;
    SQLiteQuery(SQLiteDBHelper* owner, sqlite3_stmt* statement, bool owning);
    void requireStatement() const;
    void checkIndex(int index) const;
    void release() noexcept;

    SQLiteDBHelper* m_owner = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    bool m_atEnd = true;
    int m_columnCount = 0;
    bool m_owning = false;
};

// One connection to the library database file with its prepared statements. A helper belongs to
// one thread.
class SQLiteDBHelper {
public:
    static constexpr int kDefaultBusyTimeoutMs = 60000;

    SQLiteDBHelper() = default;
    SQLiteDBHelper(const SQLiteDBHelper&) = delete;
    SQLiteDBHelper& operator=(const SQLiteDBHelper&) = delete;
    virtual ~SQLiteDBHelper();

    // Opens the database at the UTF-8 path, creating it (folder 0700, file 0600, full schema)
    // when it is missing; an empty file is built into a new database where it lies. Refuses
    // anything else that is not a database of this program: a foreign file, a truncated one, a
    // folder, or tables with other columns. Adds missing tables and indexes of an intact
    // database in one transaction.
    void open(const std::string& path);
    void close() noexcept;
    bool isOpen() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }
    const std::string& path() const { return m_path; }
    // True while the path still names the file this connection opened.
    bool isSameFile() const;

    // Runs one statement that returns no rows; the SQLite result code, 0 on success.
    int runStatement(const std::string& sql, std::span<const DbValue> values = {});
    // Prepares, binds and takes the first step.
    SQLiteQuery runQuery(const std::string& sql, std::span<const DbValue> values = {});
    // A statement prepared once per connection and reused.
    sqlite3_stmt* prepareStatement(const std::string& sql);

    void setBusyTimeout(int milliseconds);
    int busyTimeout() const { return m_busyTimeoutMs; }
    bool hasFilesTable();

    // Transactions nest: the outermost level is BEGIN IMMEDIATE ... COMMIT, inner levels are
    // savepoints. Each raises when its statement fails.
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction() noexcept;
    int transactionDepth() const { return m_depth; }

    void requireOpen() const;
    [[noreturn]] void raise(int code) const;

    // Test hook: the nth statement that the calling thread runs from now on (BEGIN, COMMIT and
    // savepoints count, rollbacks do not) fails as a disk I/O error; 0 disarms it.
    static void failNthStatement(int n);
    // Statements left before the armed failure; 0 once it fired or when none is armed.
    static int statementsBeforeFailure();

private:
    friend class SQLiteQuery;
    struct CachedStatement {
        sqlite3_stmt* statement = nullptr;
        bool inUse = false;
    };

    void checkSchema();
    void giveBack(sqlite3_stmt* statement) noexcept;
    sqlite3_stmt* lease(const std::string& sql, bool& owning);
    void bindAll(sqlite3_stmt* statement, std::span<const DbValue> values);
    void execute(const char* sql);

    sqlite3* m_db = nullptr;
    std::string m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    int m_busyTimeoutMs = kDefaultBusyTimeoutMs;
    int m_depth = 0;
    std::unordered_map<std::string, CachedStatement> m_statements;
};

// A transaction over one helper: committed by commit(), rolled back when it ends without one
// (also when an exception passes).
class DbTransaction {
public:
    explicit DbTransaction(SQLiteDBHelper& db) : m_db(db) { m_db.beginTransaction(); }
    ~DbTransaction() {
        if (!m_done) m_db.rollbackTransaction();
    }
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

    void commit() {
        m_db.commitTransaction();
        m_done = true;
    }

private:
    SQLiteDBHelper& m_db;
    bool m_done = false;
};

// The eleven tables of the library database, their CREATE statements in schema order, and the
// indexes each connection adds.
struct DbTableSchema {
    const char* name;
    const char* createStatement;
    std::vector<const char*> columns;
};
const std::vector<DbTableSchema>& libraryTables();
const std::vector<std::pair<const char*, const char*>>& libraryIndexes();  // name, statement
