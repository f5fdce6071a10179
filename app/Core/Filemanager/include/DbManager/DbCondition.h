#pragma once

// The condition of a library-database operation: a WHERE fragment and the values bound to its
// placeholders. Its text is made only of column names from the column-name table and of the
// program's own fixed words (SqlText accepts compile-time text only); every run-time value is a
// placeholder with its value in the list.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "SQLiteDBHelper/DbValue.h"

// Clang 14 destroys temporaries it never built when a consteval call shares their full
// expression; there the check falls back to constexpr (the GCC build still enforces it).
#if defined(__clang__) && __clang_major__ < 15
#define KAVEL_SQL_TEXT_CONSTRUCTOR constexpr
#else
#define KAVEL_SQL_TEXT_CONSTRUCTOR consteval
#endif

// Text of the program's own SQL: constructible from a string literal only.
class SqlText {
public:
    template <size_t N>
    KAVEL_SQL_TEXT_CONSTRUCTOR SqlText(const char (&text)[N]) : m_text(text) {}
    const char* c_str() const { return m_text; }

private:
    const char* m_text;
};

class DbCondition {
public:
    // Appends fixed text verbatim.
    DbCondition& text(SqlText fragment);
    // Appends a name of the column-name table; an index the table lacks makes the condition
    // invalid (operations refuse an invalid condition).
    DbCondition& column(int index);
    // Appends one placeholder and its value.
    DbCondition& value(DbValue bound);
    // Appends " AND " when the condition already holds something.
    DbCondition& and_();

    // "<column> <op> ?", joined to what is there with AND.
    DbCondition& where(int columnIndex, SqlText op, DbValue bound);
    // "<column> <op and literal>" ("= 0", "<> ''"), joined with AND.
    DbCondition& whereFixed(int columnIndex, SqlText opAndLiteral);
    // Rows whose column is the path or lies below it: equal to it, or beginning with it
    // followed by "/". Exact and case-sensitive; no character of the path is a wildcard. A path
    // given with a trailing "/" means the same folder.
    DbCondition& whereUnder(int columnIndex, std::string_view path);
    // The whole of another condition in parentheses, joined with AND.
    DbCondition& append(const DbCondition& other);
    // The same without the AND, after fixed text such as " WHERE " of a sub-select.
    DbCondition& group(const DbCondition& other);

    const std::string& sql() const { return m_sql; }
    const std::vector<DbValue>& values() const { return m_values; }
    bool empty() const { return m_sql.empty(); }
    bool valid() const { return m_valid; }

private:
    std::string m_sql;
    std::vector<DbValue> m_values;
    bool m_valid = true;
};

class DbOrder;
namespace DbManager {
bool makeFileListOrder(int kind, int limit, int offset, DbOrder& target);
// The same order made total: rows the kind's keys leave tied come in one fixed order, so that a
// part read with a limit and offset is that part of the whole listing.
bool makeTotalFileListOrder(int kind, int limit, int offset, DbOrder& target);
bool makeFolderGroupedOrder(int kind, DbOrder& target);
}  // namespace DbManager

// An order clause (" ORDER BY ..." and a limit part), written only by
// DbManager::makeFileListOrder, makeTotalFileListOrder and makeFolderGroupedOrder.
class DbOrder {
public:
    const std::string& sql() const { return m_sql; }

private:
    friend bool DbManager::makeFileListOrder(int kind, int limit, int offset, DbOrder& target);
    friend bool DbManager::makeTotalFileListOrder(int kind, int limit, int offset, DbOrder& target);
    friend bool DbManager::makeFolderGroupedOrder(int kind, DbOrder& target);
    std::string m_sql;
};
