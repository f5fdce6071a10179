#pragma once

// The database layer's own access to the calling thread's connection and to the columns of a
// query's current row, for the layer's operations and its transaction helper. These raise
// SQLiteException, which the operations catch.

#include <cstdint>
#include <string>

#include "DbManager/DbManager.h"
#include "SQLiteDBHelper/SQLiteDBHelper.h"

namespace DbManager {

// The calling thread's open connection (raises SQLiteException; for the operations and the
// transaction helper of this layer).
SQLiteDBHelper& openDatabase();
// Read the named column of the cursor's current row; false when the name is missing or not a
// result column, or a number does not fit the target. SQL NULL gives an empty string and
// leaves numbers unchanged.
bool readStringColumn(const SQLiteQuery& query, const char* column, std::string& target);
bool readIntColumn(const SQLiteQuery& query, const char* column, int32_t& target);
bool readInt64Column(const SQLiteQuery& query, const char* column, int64_t& target);
bool readDoubleColumn(const SQLiteQuery& query, const char* column, double& target);
bool readBoolColumn(const SQLiteQuery& query, const char* column, uint8_t& target);

// Copies the cursor's current Files row into the record; false when a column is missing or
// does not fit.
bool readFileRecord(const SQLiteQuery& query, FileRecord& record);

}  // namespace DbManager
