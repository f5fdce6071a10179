/*
 * Exercises the SQLite wrapper from its error texts up to nested transactions. The first two tests
 * need no open database; the others use the one DbManager opens, through the fixture. Misuse of a
 * helper or cursor is expected to throw SQLiteException with code 1000, whereas a statement that
 * SQLite refuses for a constraint is reported through the return value of runStatement.
 */
#include "SQLiteDBHelper/SQLiteDBHelper.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DbManager/DbAccess.h"
#include "DbManager/DbManager.h"
#include "LibraryDbFixture.h"

namespace {

// Codes without a name of their own, such as 26, 99 and -1, must fall back to UNKNOWN_ERROR. A
// message is built as name, code in brackets, colon and text.
TEST(SQLiteExceptionTest, CodeNamesAndMessages) {
    const struct {
        int code;
        const char* name;
    } names[] = {{0, "SQLITE_OK"},          {1, "SQLITE_ERROR"},       {5, "SQLITE_BUSY"},
                 {11, "SQLITE_CORRUPT"},    {19, "SQLITE_CONSTRAINT"}, {25, "SQLITE_RANGE"},
                 {26, "UNKNOWN_ERROR"},     {100, "SQLITE_ROW"},       {101, "SQLITE_DONE"},
                 {1000, "CPPSQLITE_ERROR"}, {-1, "UNKNOWN_ERROR"},     {99, "UNKNOWN_ERROR"}};
    for (const auto& c : names) EXPECT_STREQ(sqliteCodeName(c.code), c.name) << c.code;

    EXPECT_EQ(SQLiteException(1000, "Database not open").message(),
              "CPPSQLITE_ERROR[1000]: Database not open");
    EXPECT_EQ(SQLiteException(5, "database is locked").message(),
              "SQLITE_BUSY[5]: database is locked");
    // A null text is accepted and leaves nothing after the colon and space.
    EXPECT_EQ(SQLiteException(26, nullptr).message(), "UNKNOWN_ERROR[26]: ");
    const SQLiteException original(19, "UNIQUE constraint failed: Files.path");
    const SQLiteException copy = original;
    EXPECT_EQ(copy.code(), 19);
    EXPECT_EQ(copy.message(), original.message());
}

TEST(SQLiteDBHelperTest, ClosedHelperRefusesWork) {
    SQLiteDBHelper db;
    EXPECT_EQ(db.busyTimeout(), 60000);
    // The exception is caught by hand because EXPECT_THROW would check its type but not its
    // message.
    try {
        db.runStatement("SELECT 1");
        FAIL() << "no error raised";
    } catch (const SQLiteException& e) {
        EXPECT_EQ(e.message(), "CPPSQLITE_ERROR[1000]: Database not open");
    }
    EXPECT_THROW(db.runQuery("SELECT 1"), SQLiteException);
    EXPECT_THROW(db.prepareStatement("SELECT 1"), SQLiteException);
}

using SQLiteQueryTest = LibraryDbTest;

TEST_F(SQLiteQueryTest, CursorChecksPositionsNamesAndItsStatement) {
    SQLiteDBHelper& db = DbManager::openDatabase();
    // The cursor stands on the first row as soon as runQuery returns, so columns can be read
    // without an advance() first.
    SQLiteQuery query = db.runQuery("SELECT 'x' AS Name, NULL AS other");
    ASSERT_FALSE(query.isAtEnd());
    EXPECT_STREQ(query.columnText(0), "x");
    // An SQL NULL comes back as a null pointer rather than an empty string, so callers must test
    // it before use.
    EXPECT_EQ(query.columnText(1), nullptr);
    EXPECT_STREQ(query.columnTextByName("Name"), "x");
    // With two columns the valid indexes are 0 and 1, so 2 and -1 both lie outside. Name lookup
    // respects case: "Name" was found above, but "name" is refused.
    const struct {
        std::function<void()> call;
        const char* message;
    } errors[] = {
        {[&] { query.columnText(2); }, "CPPSQLITE_ERROR[1000]: Invalid field index requested"},
        {[&] { query.columnText(-1); }, "CPPSQLITE_ERROR[1000]: Invalid field index requested"},
        {[&] { query.columnIndex("name"); }, "CPPSQLITE_ERROR[1000]: Invalid field name requested"},
    };
    for (const auto& e : errors) {
        try {
            e.call();
            ADD_FAILURE() << "no error raised for " << e.message;
        } catch (const SQLiteException& error) {
            EXPECT_EQ(error.message(), e.message);
        }
    }
    query.advance();
    EXPECT_TRUE(query.isAtEnd());
    // Finishing gives up the statement, after which even isAtEnd() throws. A cursor that never had
    // a statement may still be finished without error.
    query.finish();
    try {
        query.isAtEnd();
        ADD_FAILURE() << "no error raised";
    } catch (const SQLiteException& error) {
        EXPECT_EQ(error.message(), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
    }
    SQLiteQuery empty;
    EXPECT_THROW(empty.advance(), SQLiteException);
    EXPECT_NO_THROW(empty.finish());

    // A cursor moved into another takes its statement; the source holds none.
    SQLiteQuery first = db.runQuery("SELECT 1");
    SQLiteQuery second = db.runQuery("SELECT 2");
    // The target already holds a live statement here, so the assignment has to replace it; reading
    // 1 instead of 2 shows that it did.
    second = std::move(first);
    EXPECT_EQ(second.columnInt64(0), 1);
    EXPECT_THROW(first.columnInt64(0), SQLiteException);
}

TEST_F(SQLiteQueryTest, SameStatementTwiceAtOnceGivesTwoCursors) {
    SQLiteDBHelper& db = DbManager::openDatabase();
    // Both cursors must use identical text, since the point is that a second query must not reuse
    // a statement still being stepped.
    const std::string sql = "SELECT value FROM json_each('[1,2,3]')";
    SQLiteQuery outer = db.runQuery(sql);
    int64_t sum = 0;
    for (; !outer.isAtEnd(); outer.advance()) {
        SQLiteQuery inner = db.runQuery(sql);
        for (; !inner.isAtEnd(); inner.advance())
            sum += outer.columnInt64(0) * inner.columnInt64(0);
    }
    // Every pair is multiplied, giving (1 + 2 + 3) * (1 + 2 + 3) = 36. Were the position shared,
    // the inner loop would run the outer cursor to its end and the sum would differ.
    EXPECT_EQ(sum, 36);
}

TEST_F(SQLiteQueryTest, TransactionsNestAndRollBackWhatFailed) {
    SQLiteDBHelper& db = DbManager::openDatabase();
    auto insert = [&](const char* key) {
        const DbValue values[] = {std::string(key)};
        EXPECT_EQ(db.runStatement("INSERT INTO AppInfo (key, value) VALUES (?, 'v')", values), 0);
    };
    {
        DbTransaction outer(db);
        insert("kept");
        try {
            // The throw unwinds this inner transaction before commit(), so its destructor takes
            // back "dropped" alone, and the outer one stays usable with "kept" in place.
            DbTransaction inner(db);
            insert("dropped");
            throw SQLiteException(1000, "failure inside");
        } catch (const SQLiteException&) {
        }
        {
            DbTransaction inner(db);
            insert("kept too");
            inner.commit();
        }
        // Both inner transactions have ended, one rolled back and one committed, and each must
        // have given back its level, leaving just the outer one.
        EXPECT_EQ(db.transactionDepth(), 1);
        outer.commit();
    }
    {
        // Leaving the block without commit() rolls back, so "never" must be missing from the list
        // below and the depth must return to 0.
        DbTransaction dropped(db);
        insert("never");
    }
    EXPECT_EQ(db.transactionDepth(), 0);
    EXPECT_EQ(Sql("SELECT key FROM AppInfo ORDER BY key"),
              (std::vector<std::string>{"kept", "kept too"}));
    // A refused change reports SQLite's code.
    const DbValue values[] = {std::string("kept")};
    // The key "kept" was committed above, so this insert breaks uniqueness; the result is
    // returned, not thrown.
    EXPECT_EQ(db.runStatement("INSERT INTO AppInfo (key, value) VALUES (?, 'v')", values),
              SQLITE_CONSTRAINT);
    EXPECT_TRUE(db.hasFilesTable());
}

}  // namespace
