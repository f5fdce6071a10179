#pragma once

// DbOperation: the shapes of a database operation, shared by the DbManager operations and the
// library's own queries (search, tags): the one failure path, the guard that keeps every layer
// error inside the operation, statement runners and row readers.

#include <cstdint>
#include <iterator>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "DbManager/DbAccess.h"
#include "DbManager/DbManager.h"
#include "SQLiteDBHelper/SQLiteDBHelper.h"
#include "orvi/Error.h"

namespace DbOperation {

using DbManager::openDatabase;

// Writes "[CORE] DbManager::<operation>() - FAIL <reason>" (never a value) and sets the
// thread's last error. Returns false.
bool fail(const char* operation, uint32_t orviCode, const char* reason);
bool fail(const char* operation, const SQLiteException& error);

// Runs the body; a layer error, an allocation failure or anything else it raises ends the
// operation with the failure result.
template <class Result, class Body>
Result guarded(const char* operation, Result failure, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const SQLiteException& error) {
        fail(operation, error);
    } catch (const std::bad_alloc&) {
        fail(operation, SQLiteException(SQLITE_NOMEM, "out of memory"));
    } catch (...) {
        fail(operation, SQLiteException(kLayerErrorCode, "unexpected failure"));
    }
    return failure;
}

// Prints a write operation's statement (placeholders only) to standard output.
void echoStatement(const std::string& sql);

// A statement that SQLite refused (result code other than 0) as a layer error.
[[noreturn]] void raiseRefused(SQLiteDBHelper& db, int code);

// Runs a change and raises when SQLite refuses it.
void change(SQLiteDBHelper& db, const std::string& sql, std::span<const DbValue> values);

// Readers by position for statements whose select list this layer wrote.
bool readTextAt(const SQLiteQuery& query, int index, std::string& target);
bool readInt64At(const SQLiteQuery& query, int index, int64_t& target);
bool readInt32At(const SQLiteQuery& query, int index, int32_t& target);
bool readFlagAt(const SQLiteQuery& query, int index, uint8_t& target);
bool readDoubleAt(const SQLiteQuery& query, int index, double& target);

// Shapes of the simple operations: a change (echoed when asked), a count (the first column of
// the first row; failure otherwise), and a list of one text column.
bool changeOperation(const char* operation, const std::string& sql, std::vector<DbValue> values,
                     bool echo);
int countOperation(const char* operation, const std::string& sql, std::vector<DbValue> values,
                   int failure);
bool textListOperation(const char* operation, const std::string& sql, std::vector<DbValue> values,
                       std::vector<std::string>& list);
bool existsOperation(const char* operation, const std::string& sql, std::vector<DbValue> values);

// A row whose values do not fit their record fails the whole list.
inline void requireRow(bool ok) {
    if (!ok)
        throw SQLiteException(kLayerErrorCode, "row value out of range",
                              Orvi::Error::E_INVALID_DATA);
}

// Reads the rows of a query into records, appended to the list only when all were read; true
// when at least one was read.
template <class Record, class Read>
bool listOperation(const char* operation, const std::string& sql, std::vector<DbValue> values,
                   std::vector<Record>& list, Read read) {
    return guarded(operation, false, [&] {
        SQLiteDBHelper& db = openDatabase();
        std::vector<Record> rows;
        for (SQLiteQuery query = db.runQuery(sql, values); !query.isAtEnd(); query.advance())
            requireRow(read(query, rows.emplace_back()));
        if (rows.empty()) return false;
        list.insert(list.end(), std::make_move_iterator(rows.begin()),
                    std::make_move_iterator(rows.end()));
        return true;
    });
}

// The secret store of the context in use (null when none is set).
SecretStore* secretStore();

// A missing required argument: fails the operation before any connection is made.
bool invalidArgument(const char* operation);

// The Files columns in table order ("path, name, ...") and the reader of a row selected with
// them, by position.
const std::string& filesColumnList();
bool readFileRow(const SQLiteQuery& query, FileRecord& record);

// Appends " WHERE <condition>" (when there is one) and its values.
void appendWhere(std::string& sql, std::vector<DbValue>& values, const DbCondition* condition);

}  // namespace DbOperation
