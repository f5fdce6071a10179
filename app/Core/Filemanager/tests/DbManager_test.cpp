/*
 * Exercises DbManager, the layer over the library's SQLite file, by calling it and then checking
 * the outcome with plain SQL run beside it. The fixtures build on LibraryDbTest, which supplies
 * the database path and the Sql, SqlOn and MakeRow helpers; later ones add a seeded folder tree, a
 * fake note reader or a secret store. DbManager keeps a connection per thread, so workers close or
 * release theirs before they end, and tests that read the file's raw bytes close it first.
 * Failures are provoked with foreign files, held locks and triggers that abort a statement, and
 * the rows are then compared with those from before.
 */
#include "DbManager/DbManager.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "DbManager/DbAccess.h"
#include "LibraryDbFixture.h"
#include "NoteReader/NoteReader.h"
#include "SecretStore/SecretStore.h"
#include "kavel_test/Files.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/String.h"

namespace {

using kavel_test::LogCapture;

std::vector<std::string> Paths(const std::vector<FileRecord>& rows) {
    std::vector<std::string> paths;
    for (const auto& row : rows) paths.push_back(row.path);
    return paths;
}

// The rows that a condition selects, in byte order of their paths.
std::vector<std::string> Select(const DbCondition& condition) {
    // Order kind 9 sorts by path with SQLite's default binary collation, so 'A' comes before 'a'
    // and expected lists can be written in plain byte order. The result of getFileList is not
    // checked because it is false for an empty selection, which several callers expect.
    DbOrder byPath;
    EXPECT_TRUE(DbManager::makeFileListOrder(9, 0, 0, byPath));
    std::vector<FileRecord> rows;
    DbManager::getFileList(&condition, &byPath, rows);
    return Paths(rows);
}

// ---- Schema and database file -----------------------------------------------------------------

using SchemaTest = LibraryDbTest;

// Pins the schema text to the letter. SQLite keeps the column list of a CREATE TABLE statement as
// it was written, so the double space after thumbnailPath and the untyped ModifiedTimeMMYY column
// are part of the comparison, and ORDER BY rowid also fixes the order in which the tables are
// created.
TEST_F(SchemaTest, NewDatabaseHoldsTheElevenTablesAsSQLiteKeepsThemAndTheIndexes) {
    // The count makes DbManager open and build the database before the schema is read. A new
    // library has no rows, so it answers 0.
    EXPECT_EQ(DbManager::getFileCount(nullptr), 0);
    EXPECT_EQ(Sql("SELECT sql FROM sqlite_master WHERE type='table' ORDER BY rowid"),
              (std::vector<std::string>{
                  "CREATE TABLE Metadata (locale TEXT)",
                  "CREATE TABLE AppInfo (key TEXT PRIMARY KEY, value TEXT)",
                  "CREATE TABLE Files (path TEXT PRIMARY KEY, name TEXT, GoogleId TEXT, "
                  "EvernoteId TEXT, ModifiedTime LONG, FileSize LONG, IsLocked BOOLEAN, "
                  "HasFavorites BOOLEAN, HasVoiceRecord BOOLEAN, HasTag BOOLEAN, TemplateType "
                  "LONG, CoverType INTEGER, FolderPath TEXT, IsFolder BOOLEAN, ChildFolderCount "
                  "INTEGER, InnerNoteCount INTEGER, LastEditedPageIndex INTEGER, account_name "
                  "TEXT, account_type TEXT, dirty INTEGER, deleted INTEGER, sync1 TEXT, sync2 "
                  "TEXT, sync3 TEXT, sync4 TEXT, ChangeOrder INTEGER, syncpath TEXT, syncname "
                  "TEXT, nimbraPathChecksum TEXT, EvernoteNoteId TEXT, EvernoteResourceId TEXT, "
                  "EvernoteSyncTime LONG, isScribletMemo INTEGER)",
                  "CREATE TABLE FileDetail(synckey TEXT, fileDetailPath TEXT, dirty INTEGER, "
                  "deleted INTEGER, checksum TEXT)",
                  "CREATE TABLE PageInfo (path TEXT, thumbnailPath TEXT,  pageIndex INTEGER, "
                  "pageId TEXT, Latitude DOUBLE, Longitude DOUBLE, ModifiedTime LONG, "
                  "ModifiedTimeMMYY, pageIndexColor INTEGER)",
                  "CREATE TABLE TextInfo (TextInfoID TEXT PRIMARY KEY, text TEXT, path TEXT, "
                  "pageIndex INTEGER)",
                  "CREATE TABLE RecentPageInfo (path TEXT, pageIndex INTEGER, thumbnail_image "
                  "BYTE[], ModifiedTime LONG)",
                  "CREATE TABLE sqliteSequence (name TEXT, seq INTEGER)",
                  "CREATE TABLE TagInfo(tag TEXT, path TEXT, pageIndex INTEGER, ModifiedTime "
                  "LONG, IsLocked BOOLEAN)",
                  "CREATE TABLE DeletedFiles (deletedPath TEXT, deletedFolder TEXT, originPath "
                  "TEXT, originName TEXT, originFolder TEXT)",
                  "CREATE TABLE TempPageInfo (path TEXT, thumbnailPath TEXT,  pageIndex INTEGER, "
                  "pageId TEXT, Latitude DOUBLE, Longitude DOUBLE, ModifiedTime LONG, "
                  "ModifiedTimeMMYY, pageIndexColor INTEGER)"}));
    // SQLite's automatic indexes for PRIMARY KEY columns have no statement text, so the NULL test
    // leaves them out and only indexes created by a statement remain. Each is written as
    // table(index), which also checks that it sits on the right table.
    const auto indexes = Sql(
        "SELECT tbl_name || '(' || name || ')' FROM sqlite_master WHERE type='index' AND sql IS "
        "NOT NULL ORDER BY name");
    // Only the presence of these names is checked. Further indexes may exist, and some of them,
    // such as Files_Favorites and PageInfo_month, are checked through the query plans below.
    for (const char* expected :
         {"Files(Files_FolderPath)", "Files(Files_FolderPath_Name)", "Files(Files_FolderPath_Grid)",
          "Files(Files_FolderPath_Shown)", "PageInfo(PageInfo_path)", "PageInfo(PageInfo_time)",
          "TempPageInfo(TempPageInfo_path)", "TextInfo(TextInfo_path)", "TagInfo(TagInfo_path)",
          "TagInfo(TagInfo_tag)"})
        EXPECT_NE(std::find(indexes.begin(), indexes.end(), expected), indexes.end()) << expected;
    // A page lookup by note path uses the index instead of scanning the table.
    const auto plan = Sql("EXPLAIN QUERY PLAN SELECT * FROM PageInfo WHERE path = 'x'");
    ASSERT_FALSE(plan.empty());
    EXPECT_NE(plan[0].find("PageInfo_path"), std::string::npos) << plan[0];
    // A folder's listing by name reads the folder's index in order, without a sort; the
    // library-wide favourite and memo listings read their few rows only.
    const struct {
        const char* query;
        // A piece of text the plan has to contain. With "COVERING INDEX" in front it also demands
        // that the query is answered from the index alone, without visiting the table's rows;
        // adding a column to such a query that the index does not hold would make the check fail.
        const char* index;
    } plans[] = {
        {"SELECT path FROM Files WHERE FolderPath = 'x/' AND deleted = 0 ORDER BY IsFolder DESC, "
         "name COLLATE NOCASE ASC",
         "Files_FolderPath_Grid"},
        {"SELECT path FROM Files WHERE FolderPath >= 'x/' AND FolderPath < 'x0' ORDER BY "
         "FolderPath ASC, IsFolder DESC, name COLLATE NOCASE ASC",
         "Files_FolderPath_Grid"},
        // The grid's listing by name reads every field it shows from the index alone.
        {"SELECT path, name, FolderPath, IsFolder, InnerNoteCount, IsLocked, HasFavorites FROM "
         "Files WHERE FolderPath = 'x/' AND deleted = 0 AND isScribletMemo = 0 AND path <> "
         "'x/Scriblet' ORDER BY IsFolder DESC, name COLLATE NOCASE ASC",
         "COVERING INDEX Files_FolderPath_Grid"},
        // The count of a folder's shown rows walks their small index alone.
        {"SELECT COUNT(*) FROM Files INDEXED BY Files_FolderPath_Shown WHERE FolderPath = 'x/' "
         "AND deleted = 0 AND isScribletMemo = 0 AND (IsFolder <> 0 OR instr(name, '.') > 0)",
         "COVERING INDEX Files_FolderPath_Shown"},
        {"SELECT path FROM Files WHERE IsFolder = 0 AND deleted = 0 AND HasFavorites = 1",
         "Files_Favorites"},
        {"SELECT path FROM Files WHERE IsFolder = 0 AND deleted = 0 AND isScribletMemo = 1",
         "Files_ScribletMemos"},
        // The time view's pages of one month, newest first, without reading every page row.
        {"SELECT PageInfo.path FROM PageInfo JOIN Files ON Files.path = PageInfo.path WHERE "
         "PageInfo.ModifiedTimeMMYY = 'May 2020' AND Files.deleted = 0 ORDER BY "
         "PageInfo.ModifiedTime DESC",
         "PageInfo_month"},
        // The newest page under a folder, over the time index without sorting the pages.
        {"SELECT PageInfo.ModifiedTimeMMYY FROM PageInfo WHERE EXISTS (SELECT 1 FROM Files "
         "WHERE Files.path = PageInfo.path AND deleted = 0 AND (FolderPath = 'x' OR (FolderPath "
         ">= 'x/' AND FolderPath < 'x0'))) ORDER BY PageInfo.ModifiedTime DESC LIMIT 1",
         "PageInfo_time"},
    };
    // The queries for a whole subtree use the range from 'x/' up to but not including 'x0'. The
    // digit 0 follows the slash directly in ASCII, so the range holds exactly the paths that begin
    // with 'x/', and an index on the column can serve it where a pattern match might not.
    for (const auto& p : plans) {
        const auto steps = Sql(std::string("EXPLAIN QUERY PLAN ") + p.query);
        std::string all;
        // A plan has a row for each table or subquery it visits, so the rows are joined and the
        // index may appear in any of them.
        for (const std::string& step : steps) all += step + "\n";
        EXPECT_NE(all.find(p.index), std::string::npos) << all;
        // SQLite reports a temporary B-tree when it has to sort or group the rows itself. Its
        // absence shows that the index already delivers them in the wanted order, which is what
        // keeps a long listing quick to start.
        EXPECT_EQ(all.find("TEMP B-TREE"), std::string::npos) << all;
    }
}

// Checks the permissions on disk rather than any answer of DbManager: reading and writing for the
// owner alone on the file, and the same plus search on the folder that holds it.
TEST_F(SchemaTest, NewDatabaseIsPrivateToTheUser) {
    ASSERT_TRUE(DbManager::insertFile(MakeRow("/L/", "a.kvx")));
    struct stat st {};
    ASSERT_EQ(::stat(dbPath().c_str(), &st), 0);
    // st_mode also carries the file type, so the mask keeps only the permission bits before the
    // comparison.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir() / "Kavel").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Nothing of the private build name is left beside it.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir() / "Kavel"))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

// A database that holds only Files, in the full column layout and with one row, gains the other
// ten tables and their indexes on first use, and the row survives. The column list has to be the
// complete one: a Files table with other columns is refused, as
// ForeignFilesFailEveryOperationAndStayUnchanged shows.
TEST_F(SchemaTest, MissingTablesOfAnOlderDatabaseAreAdded) {
    std::filesystem::create_directories(dir() / "Kavel");
    SqlOn(dbPath(),
          "CREATE TABLE Files (path TEXT PRIMARY KEY, name TEXT, GoogleId TEXT, EvernoteId TEXT, "
          "ModifiedTime LONG, FileSize LONG, IsLocked BOOLEAN, HasFavorites BOOLEAN, "
          "HasVoiceRecord BOOLEAN, HasTag BOOLEAN, TemplateType LONG, CoverType INTEGER, "
          "FolderPath TEXT, IsFolder BOOLEAN, ChildFolderCount INTEGER, InnerNoteCount INTEGER, "
          "LastEditedPageIndex INTEGER, account_name TEXT, account_type TEXT, dirty INTEGER, "
          "deleted INTEGER, sync1 TEXT, sync2 TEXT, sync3 TEXT, sync4 TEXT, ChangeOrder "
          "INTEGER, syncpath TEXT, syncname TEXT, nimbraPathChecksum TEXT, EvernoteNoteId TEXT, "
          "EvernoteResourceId TEXT, EvernoteSyncTime LONG, isScribletMemo INTEGER);"
          "INSERT INTO Files (path, deleted) VALUES ('/L/old.kvx', 0);");
    // This call does the upgrade. The count of 1 is the row written before DbManager ever saw the
    // file, so the tables were added around it and nothing was rebuilt.
    EXPECT_EQ(DbManager::getFileCount(nullptr), 1);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM sqlite_master WHERE type='table'"),
              std::vector<std::string>{"11"});
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM sqlite_master WHERE name='TagInfo_path'"),
              std::vector<std::string>{"1"});
}

// On POSIX systems an open descriptor keeps a removed file alive. A connection that did not look
// at the path again would go on counting the row of a file nobody else can reach, so these steps
// check that DbManager notices when the path no longer leads to the file it has open.
TEST_F(SchemaTest, FileRemovedOrReplacedWhileRunningIsFollowed) {
    ASSERT_TRUE(DbManager::insertFile(MakeRow("/L/", "a.kvx")));
    ASSERT_EQ(::unlink(dbPath().c_str()), 0);
    // The next call rebuilds an empty library instead of writing to the removed file.
    EXPECT_EQ(DbManager::getFileCount(nullptr), 0);
    ASSERT_TRUE(DbManager::insertFile(MakeRow("/L/", "b.kvx")));
    EXPECT_EQ(Sql("SELECT path FROM Files"), std::vector<std::string>{"/L/b.kvx"});

    // Another database renamed over the file is the one read from then on.
    const std::string other = dir() / "other.db";
    {
        // Builds the replacement through DbManager itself and then returns to the first path. The
        // two databases hold one and two rows, so the counts below tell them apart.
        DbManager::setDatabasePath(other);
        ASSERT_TRUE(DbManager::insertFile(MakeRow("/L/", "c.kvx")));
        ASSERT_TRUE(DbManager::insertFile(MakeRow("/L/", "d.kvx")));
        DbManager::setDatabasePath(dbPath());
    }
    // Opens the old file again on this thread before the rename. The 2 that follows can then only
    // come from noticing that another file now lies under the same path.
    EXPECT_EQ(DbManager::getFileCount(nullptr), 1);
    ASSERT_EQ(::rename(other.c_str(), dbPath().c_str()), 0);
    EXPECT_EQ(DbManager::getFileCount(nullptr), 2);
}

// An empty file where the database belongs (left by a tool, or a copy cut short before its
// first byte) holds no rows to keep: it becomes a new database where it lies, also when two
// connections meet it at once, and what is written to it reads back after a reopen.
TEST_F(SchemaTest, EmptyFileBecomesANewDatabase) {
    std::filesystem::create_directories(dir() / "Kavel");
    kavel_test::WriteFile(dbPath(), "");
    std::atomic<int> inserted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        // The loop variable is captured by copy because the loop goes on changing it while the
        // thread starts; everything else is shared by reference and outlives the join below.
        threads.emplace_back([&, t] {
            if (DbManager::insertFile(MakeRow("/L/", "t" + std::to_string(t) + ".kvx"))) ++inserted;
            // A connection belongs to the thread that uses it, so each worker closes its own
            // before it ends.
            DbManager::closeThreadConnection();
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(inserted, 2);
    EXPECT_EQ(DbManager::getFileCount(nullptr), 2);
    DbManager::closeThreadConnection();
    EXPECT_EQ(Sql("SELECT path FROM Files ORDER BY path"),
              (std::vector<std::string>{"/L/t0.kvx", "/L/t1.kvx"}));
    // With two threads meeting the empty file at once, exactly eleven tables and one copy of the
    // index show that the schema was built a single time and completely, whichever thread came
    // first.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM sqlite_master WHERE type='table'"),
              std::vector<std::string>{"11"});
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM sqlite_master WHERE name='PageInfo_path'"),
              std::vector<std::string>{"1"});
}

// Files that are no database of ours: every operation fails with one log line and the last
// error, and the file keeps its bytes.
// Whether another process could take the write lock that SQLite's connections hold on the
// database file (its reserved byte): asked of the system from a child process, which shares no
// locks with this one.
bool ReservedLockFreeToOthers(const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        struct flock lock {};
        // Describes a one-byte range to ask about. The byte lies just past the first gibibyte
        // (0x40000000 + 1), far beyond the end of this small file, which POSIX allows for locks;
        // nothing is read or written there.
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0x40000001;  // SQLite's reserved byte
        lock.l_len = 1;
        // F_GETLK only asks. It sets l_type to F_UNLCK when the lock could be placed and otherwise
        // describes the one in the way. A file that cannot be opened counts as not free. The child
        // then leaves through _exit, which skips the exit handlers and the buffered output it
        // inherited from the test process.
        const bool free = fd >= 0 && ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type == F_UNLCK;
        ::_exit(free ? 1 : 0);
    }
    int status = 0;
    // A failed fork, a failed wait or a child that ended abnormally is recorded as a test failure.
    // The value returned after that carries no meaning; it only lets the caller go on.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        ADD_FAILURE() << "no child";
        return true;
    }
    return WEXITSTATUS(status) == 1;
}

// A connection opened while another connection of this process holds the write lock leaves that
// lock in place (a descriptor of the file opened and closed beside SQLite's would drop every
// POSIX lock of the process on it, and another process could then write at the same time), and
// it reads the library as it stands before that write.
TEST_F(SchemaTest, OpeningKeepsTheLocksOfTheProcessOtherConnections) {
    ASSERT_TRUE(DbManager::insertFile(MakeRow("/L/", "a.kvx")));
    // Leaves the writer below as the only connection in the process, so any lock the probe sees is
    // the writer's.
    DbManager::closeThreadConnection();
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &writer), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once instead of at the first change, while other
    // connections can still read. The transaction stays open until the COMMIT further down.
    ASSERT_EQ(sqlite3_exec(writer,
                           "BEGIN IMMEDIATE; DELETE FROM Files; INSERT INTO Files (path, name) "
                           "VALUES ('/L/b.kvx', 'b.kvx')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Shows first that the probe can see the held lock. Without this the same check after the
    // reader has run would prove nothing.
    ASSERT_FALSE(ReservedLockFreeToOthers(dbPath()));
    int64_t count = -1;
    // A new thread has no connection yet, so the count is made through one opened while the writer
    // holds its lock, and closed again before the thread ends. Both the opening and the closing
    // are moments at which the process could lose its locks on the file.
    std::thread reader([&] {
        count = DbManager::getFileCount(nullptr);
        DbManager::closeThreadConnection();
    });
    reader.join();
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(ReservedLockFreeToOthers(dbPath()));
    ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);
    // With the writer gone the probe gives the other answer, so it is not simply stuck on "held".
    EXPECT_TRUE(ReservedLockFreeToOthers(dbPath()));
    EXPECT_EQ(Sql("SELECT path FROM Files"), std::vector<std::string>{"/L/b.kvx"});
}

// A worker's released connection is the one the next worker of the same database takes (its
// page cache warm), never one of another database; a file replaced in between is opened afresh.
TEST_F(SchemaTest, ReleasedConnectionGoesToTheNextThreadOfTheSameDatabase) {
    // Follows one connection from worker to worker by a temporary table created in it. The steps
    // depend on each other: each worker either releases its connection for the next one or closes
    // it, and that decides what the following worker finds.
    ASSERT_TRUE(DbManager::insertFile(MakeRow("/L/", "a.kvx")));
    // Whether the thread's connection holds the temporary table that marks the first one (a
    // temporary table lives in its connection only), and the rows it counts.
    const auto onAThread = [](bool release, bool mark = false) {
        // first tells whether the marker table was found, second how many rows were counted. The
        // -1 remains if the worker never gets as far as counting.
        std::pair<bool, int64_t> seen{false, -1};
        std::thread worker([&] {
            seen.second = DbManager::getFileCount(nullptr);
            SQLiteDBHelper& db = DbManager::openDatabase();
            // 0 is the answer of a statement that worked and also the value used when no marking
            // is asked for, so one check covers both cases.
            const int marked = mark ? db.runStatement("CREATE TEMP TABLE Marker (x)") : 0;
            EXPECT_EQ(marked, 0);
            // The query object is a temporary that is gone at the end of this statement, before
            // the connection is released or closed below.
            seen.first =
                !db.runQuery("SELECT name FROM temp.sqlite_master WHERE name='Marker'").isAtEnd();
            if (release)
                DbManager::releaseThreadConnection();
            else
                DbManager::closeThreadConnection();
        });
        // Joining before returning means the workers never overlap, so there is no doubt about
        // which one takes the waiting connection. It also keeps the captured references valid.
        worker.join();
        return seen;
    };
    const auto first = onAThread(true, true);
    EXPECT_EQ(first.second, 1);
    const auto second = onAThread(true);
    EXPECT_TRUE(second.first);
    EXPECT_EQ(second.second, 1);

    // A closed connection is not handed on: the marked one waits for the thread after.
    EXPECT_TRUE(onAThread(false).first);
    // The worker before this one took the marked connection and closed it, and its temporary table
    // went with it. This one therefore starts on a new, unmarked connection, which it releases for
    // the steps below.
    EXPECT_FALSE(onAThread(true).first);

    // Rows written by another connection meanwhile are read.
    ASSERT_TRUE(DbManager::insertFile(MakeRow("/L/", "b.kvx")));
    // The waiting connection was opened before b.kvx was added by this thread. Counting both rows
    // shows that a reused connection does not answer from a stale cache.
    EXPECT_EQ(onAThread(true).second, 2);

    // Another database's thread does not take it.
    const std::string other = dir() / "other.db";
    DbManager::setDatabasePath(other);
    const auto elsewhere = onAThread(false);
    EXPECT_FALSE(elsewhere.first);
    // The count is what tells the two databases apart here: the waiting connection belongs to the
    // library with two rows, and the new database has none.
    EXPECT_EQ(elsewhere.second, 0);
    DbManager::setDatabasePath(dbPath());

    // A database renamed over the file is read, not the file the waiting connection holds.
    ASSERT_EQ(::rename(other.c_str(), dbPath().c_str()), 0);
    const auto renamed = onAThread(true);
    EXPECT_FALSE(renamed.first);
    // other.db now lies under the library's path and has no rows. A worker that trusted the path
    // alone would take the waiting connection to the replaced file and count 2.
    EXPECT_EQ(renamed.second, 0);
    ASSERT_TRUE(DbManager::insertFile(MakeRow("/L/", "c.kvx")));
    EXPECT_EQ(onAThread(false).second, 1);
}

// Runs seven operations against each kind of file that cannot be used as the library. Every
// operation has to answer false, set the last error and write exactly one log line, leave its
// output arguments alone and leave the file's bytes as they were.
TEST_F(SchemaTest, ForeignFilesFailEveryOperationAndStayUnchanged) {
    // A real database with rows, to cut short and to give other columns.
    const std::string good = dir() / "good.db";
    DbManager::setDatabasePath(good);
    // 300 rows make the file larger than 8192 bytes, so the copy cut in half below really loses
    // pages while its header stays intact. The check on the size guards that assumption.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(DbManager::insertFile(MakeRow("/L/", "n" + std::to_string(i) + ".kvx")));
    DbManager::closeThreadConnection();
    const std::string goodBytes = kavel_test::ReadFile(good);
    ASSERT_GT(goodBytes.size(), 8192u);

    std::string randomBytes;
    // A fixed seed gives the same bytes on every run with the same C library, so a failure can be
    // repeated.
    std::srand(7);
    for (int i = 0; i < 4096; ++i) randomBytes += static_cast<char>(std::rand() & 0xff);
    // The lengths are passed along because these strings contain zero bytes, at which the
    // constructor for a plain C string would stop.
    const std::string zipBytes = std::string("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10) +
                                 std::string(40, '\x01') + std::string("PK\x05\x06", 4) +
                                 std::string(18, '\0');

    // Each case is set up in one of three ways, tried in this order: a folder when folder is set,
    // a database built by sql when that is given, and otherwise a file holding bytes. A bytes
    // value next to folder or sql is ignored.
    struct Case {
        const char* name;
        std::string bytes;  // empty name of bytes with folder set: a folder
        bool folder;
        const char* sql;  // or a database made by this SQL
    };
    const Case cases[] = {
        {"random bytes", randomBytes, false, nullptr},
        {"note archive", zipBytes, false, nullptr},
        {"truncated database", goodBytes.substr(0, goodBytes.size() / 2), false, nullptr},
        {"header only", goodBytes.substr(0, 100), false, nullptr},
        {"folder", "", true, nullptr},
        {"Files with other columns", "", false,
         "CREATE TABLE Files (path TEXT PRIMARY KEY, name TEXT, size INTEGER);"
         "INSERT INTO Files VALUES ('/L/a.kvx', 'a.kvx', 3);"},
        {"Files with a column less", "", false,
         "CREATE TABLE Files (path TEXT PRIMARY KEY, name TEXT);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir() / (std::string("case-") + c.name);
        if (c.folder) {
            std::filesystem::create_directories(path);
        } else if (c.sql) {
            SqlOn(path, c.sql);
        } else {
            kavel_test::WriteFile(path, c.bytes);
        }
        // Taken after the file is in place and before DbManager learns its path, so the comparison
        // at the end covers everything DbManager did to it.
        const std::string before = c.folder ? "" : kavel_test::ReadFile(path);
        DbManager::setDatabasePath(path);
        DbCondition live;
        DbManager::makeFileListCondition(8, "", live);
        FileRecord record;
        std::vector<FileRecord> rows;
        std::string text = "kept";
        // The operations are wrapped so that false means failure for all of them. getFileCount has
        // no false of its own: it answers 0 when it cannot count, which the comparison with 0
        // turns into false. The name has to be the one DbManager logs, which is why insertFile is
        // listed as insertFileRecord.
        struct Op {
            const char* name;
            std::function<bool()> run;
        };
        const Op ops[] = {
            {"getFileCount", [&] { return DbManager::getFileCount(&live) != 0; }},
            {"insertFileRecord",
             [&] {
                 // insertFile can echo its statement to standard output. It is captured here so
                 // that the echo does not mix with the test's own report.
                 testing::internal::CaptureStdout();
                 const bool ok = DbManager::insertFile(MakeRow("/L/", "new.kvx"));
                 testing::internal::GetCapturedStdout();
                 return ok;
             }},
            {"get", [&] { return DbManager::get(live, record); }},
            {"getFileList", [&] { return DbManager::getFileList(nullptr, nullptr, rows); }},
            {"updateFile", [&] { return DbManager::updateFile(MakeRow("/L/", "a.kvx")); }},
            {"deleteFile", [&] { return DbManager::deleteFile("/L/a.kvx"); }},
            {"getFileStringColumn",
             [&] { return DbManager::getFileStringColumn("/L/a.kvx", DbColumn::Name, text); }},
        };
        for (const Op& op : ops) {
            SCOPED_TRACE(op.name);
            // Each operation gets a capture of its own, and the last error is reset to 0 right
            // after, so both checks below speak of this operation alone and not of the one before.
            LogCapture capture;
            Orvi::Error::SetError(0);
            EXPECT_FALSE(op.run());
            EXPECT_NE(Orvi::Error::GetError(), 0u);
            // An ASSERT, because the lines after it read the first entry and need it to exist.
            ASSERT_EQ(LogCapture::lines.size(), 1u);
            // rfind with position 0 matches only at the very start, so this checks that the line
            // begins with the operation's own name.
            EXPECT_EQ(LogCapture::lines[0].rfind(
                          std::string("[CORE] DbManager::") + op.name + "() - FAIL ", 0),
                      0u)
                << LogCapture::lines[0];
            // The paths in these calls begin with /L/; a log line must not repeat them.
            EXPECT_EQ(LogCapture::lines[0].find("/L/"), std::string::npos);
        }
        EXPECT_TRUE(rows.empty());
        EXPECT_EQ(text, "kept");
        if (!c.folder) {
            EXPECT_EQ(kavel_test::ReadFile(path), before);
        }
    }
}

// A second connection holds the exclusive lock, which with SQLite's rollback journal keeps readers
// out as well as writers. The read has to give up with an error, leave the record empty and work
// again once the lock is gone.
TEST_F(SchemaTest, BusyDatabaseFailsAfterTheTimeOutWithoutAPartialAnswer) {
    ASSERT_TRUE(DbManager::insertFile(MakeRow("/L/", "a.kvx")));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Shortens the wait to 50 milliseconds on this thread's connection, so the test does not sit
    // through the usual time-out.
    DbManager::openDatabase().setBusyTimeout(50);
    LogCapture capture;
    FileRecord record;
    DbCondition byPath;
    DbManager::makeFileListCondition(7, "/L/a.kvx", byPath);
    EXPECT_FALSE(DbManager::get(byPath, record));
    EXPECT_TRUE(record.path.empty());
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_STATE);
    EXPECT_TRUE(LogCapture::Has("SQLITE_BUSY[5]: "));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The same connection answers after the rollback, so a busy failure does not leave it
    // unusable.
    EXPECT_TRUE(DbManager::get(byPath, record));
}

// ---- Column names -----------------------------------------------------------------------------

TEST(ColumnNameTest, TableGivesTheNamesAndLeavesTheTargetForGaps) {
    // An index names an entry of one flat list: the database file, the Files table and then the
    // columns of each table in turn. The same text can therefore stand under several indexes, such
    // as path at 2 and 55 or IsLocked at 54. A null name marks a gap or an index outside the list,
    // for which the target has to stay as it was.
    const struct {
        int index;
        const char* name;
    } cases[] = {{0, "Kavel.db"},
                 {1, "Files"},
                 {2, "path"},
                 {14, "FolderPath"},
                 {34, "isScribletMemo"},
                 {35, "tag"},
                 {36, "deletedPath"},
                 {40, "originFolder"},
                 {42, "synckey"},
                 {46, "checksum"},
                 {48, "nimbraAccessToken"},
                 {49, "nimbraUserId"},
                 {50, "tag"},
                 {54, "IsLocked"},
                 {55, "path"},
                 {63, "pageIndexColor"},
                 {66, "ModifiedTime"},
                 {69, "TextInfoID"},
                 {72, "pageIndex"},
                 {41, nullptr},
                 {47, nullptr},
                 {67, nullptr},
                 {68, nullptr},
                 {-1, nullptr},
                 {73, nullptr},
                 {1000, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        std::string text = "before";
        DbManager::getColumnName(text, c.index);
        EXPECT_EQ(text, c.name ? c.name : "before");
        // The second overload writes into the document library's string type, so it is checked
        // with the same table, including that it leaves the text alone for a gap.
        auto wide = kavel_test::Str("before");
        DbManager::getColumnName(*wide, c.index);
        EXPECT_EQ(kavel_test::Utf8(*wide), c.name ? c.name : "before");
    }
}

// ---- Files table ------------------------------------------------------------------------------

using FilesTest = LibraryDbTest;

// Gives the columns values that differ from zero and the empty string, so a column that is skipped
// on writing or reading shows up in the comparison. The name holds both kinds of quotes and a
// semicolon, which would break a statement assembled from text. deleted is left as MakeRow gives
// it, because condition kind 6, used to read the row back, passes over deleted rows.
FileRecord FullRecord() {
    FileRecord r = MakeRow("/L/Data/", "full \"quoted\"; 'x'.kvx");
    r.GoogleId = "g";
    r.EvernoteId = "e";
    r.ModifiedTime = 5'000'000'000;  // beyond 32 bits
    r.FileSize = 3'000'000'000;
    r.IsLocked = 1;
    r.HasFavorites = 1;
    r.HasVoiceRecord = 1;
    r.HasTag = 1;
    r.TemplateType = 1;
    r.CoverType = 12;
    r.ChildFolderCount = 3;
    r.InnerNoteCount = 500;
    r.LastEditedPageIndex = 7;
    r.account_name = "someone";
    r.account_type = "nimbrasync";
    r.dirty = 1;
    r.sync1 = "1700000000000";
    r.sync2 = "s2";
    r.sync3 = "s3";
    r.sync4 = "s4";
    r.ChangeOrder = 9;
    r.syncpath = "/cloud/a";
    r.syncname = "key-1";
    r.nimbraPathChecksum = "ABC";
    r.EvernoteNoteId = "note-1";
    r.EvernoteResourceId = "res-1";
    r.EvernoteSyncTime = 17'000'000'000;  // server ms / 100
    r.isScribletMemo = 1;
    return r;
}

// Uses EXPECT throughout, so a single run reports every field that differs. The list is kept by
// hand: a field added to FileRecord has to be added here too, or the tests will not notice when it
// is lost.
void ExpectSameRecord(const FileRecord& a, const FileRecord& b) {
    EXPECT_EQ(a.tableName, b.tableName);
    EXPECT_EQ(a.path, b.path);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.GoogleId, b.GoogleId);
    EXPECT_EQ(a.EvernoteId, b.EvernoteId);
    EXPECT_EQ(a.ModifiedTime, b.ModifiedTime);
    EXPECT_EQ(a.FileSize, b.FileSize);
    EXPECT_EQ(a.IsLocked, b.IsLocked);
    EXPECT_EQ(a.HasFavorites, b.HasFavorites);
    EXPECT_EQ(a.HasVoiceRecord, b.HasVoiceRecord);
    EXPECT_EQ(a.HasTag, b.HasTag);
    EXPECT_EQ(a.TemplateType, b.TemplateType);
    EXPECT_EQ(a.CoverType, b.CoverType);
    EXPECT_EQ(a.FolderPath, b.FolderPath);
    EXPECT_EQ(a.IsFolder, b.IsFolder);
    EXPECT_EQ(a.ChildFolderCount, b.ChildFolderCount);
    EXPECT_EQ(a.InnerNoteCount, b.InnerNoteCount);
    EXPECT_EQ(a.LastEditedPageIndex, b.LastEditedPageIndex);
    EXPECT_EQ(a.account_name, b.account_name);
    EXPECT_EQ(a.account_type, b.account_type);
    EXPECT_EQ(a.dirty, b.dirty);
    EXPECT_EQ(a.deleted, b.deleted);
    EXPECT_EQ(a.sync1, b.sync1);
    EXPECT_EQ(a.sync2, b.sync2);
    EXPECT_EQ(a.sync3, b.sync3);
    EXPECT_EQ(a.sync4, b.sync4);
    EXPECT_EQ(a.ChangeOrder, b.ChangeOrder);
    EXPECT_EQ(a.syncpath, b.syncpath);
    EXPECT_EQ(a.syncname, b.syncname);
    EXPECT_EQ(a.nimbraPathChecksum, b.nimbraPathChecksum);
    EXPECT_EQ(a.EvernoteNoteId, b.EvernoteNoteId);
    EXPECT_EQ(a.EvernoteResourceId, b.EvernoteResourceId);
    EXPECT_EQ(a.EvernoteSyncTime, b.EvernoteSyncTime);
    EXPECT_EQ(a.isScribletMemo, b.isScribletMemo);
}

TEST_F(FilesTest, RowsRoundTripEveryColumnAndQuotesStayData) {
    const FileRecord full = FullRecord();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(DbManager::insertFile(full));
    // Captured around the insert alone, so the text examined below is the echo of that one
    // statement.
    const std::string echo = testing::internal::GetCapturedStdout();
    // The statement is echoed with its placeholders, never with the values.
    EXPECT_EQ(echo.rfind("\nINSERT INTO Files (path, name, GoogleId,", 0), 0u) << echo;
    EXPECT_NE(echo.find("VALUES (?, ?, ?"), std::string::npos);
    EXPECT_EQ(echo.find("quoted"), std::string::npos);
    EXPECT_EQ(echo.back(), '\n');

    DbCondition byPath;
    // Kind 6 finds a live row by its exact path; the value is bound, so the quotes in this name
    // need no escaping.
    ASSERT_TRUE(DbManager::makeFileListCondition(6, full.path, byPath));
    FileRecord read;
    ASSERT_TRUE(DbManager::get(byPath, read));
    ExpectSameRecord(read, full);

    FileRecord changed = full;
    changed.name = "renamed";
    changed.ModifiedTime = -1;
    changed.HasTag = 0;
    changed.IsFolder = 200;  // any non-zero flag is stored as 1
    // The row to change is found by its path, so every other column may differ from what is
    // stored, here the name, a negative time and two flags.
    ASSERT_TRUE(DbManager::updateFile(changed));
    ASSERT_TRUE(DbManager::get(byPath, read));
    // The expected record is adjusted to the stored form before the comparison: a flag of 200 goes
    // in and 1 comes out.
    changed.IsFolder = 1;
    ExpectSameRecord(read, changed);

    ASSERT_TRUE(DbManager::deleteFile(full.path));
    EXPECT_FALSE(DbManager::get(byPath, read));
}

TEST_F(FilesTest, NarrowListingsReadTheGivenColumnsOnly) {
    const FileRecord full = FullRecord();
    ASSERT_TRUE(DbManager::insertFile(full));
    FileRecord second = MakeRow("/L/Data/", "a second.kvx");
    second.CoverType = 3;
    ASSERT_TRUE(DbManager::insertFile(second));
    DbCondition byPath;
    ASSERT_TRUE(DbManager::makeFileListCondition(6, full.path, byPath));

    // Every column, given in reverse table order: the record the full listing reads.
    std::vector<int> every;
    // Runs from the last Files column down to the first, so a reader that assigned the results by
    // table position instead of by the requested column would mix up the fields.
    for (int column = DbColumn::IsScribletMemo; column >= DbColumn::Path; --column)
        every.push_back(column);
    std::vector<FileRecord> rows;
    ASSERT_TRUE(DbManager::getFileListColumns(every, &byPath, nullptr, rows));
    ASSERT_EQ(rows.size(), 1u);
    ExpectSameRecord(rows[0], full);

    // A few columns: those fields read, the others left at their defaults.
    const int some[] = {DbColumn::Name, DbColumn::CoverType, DbColumn::EvernoteSyncTime,
                        DbColumn::IsLocked};
    // The listing appends to the vector, so the row of the previous step has to go first.
    rows.clear();
    ASSERT_TRUE(DbManager::getFileListColumns(some, &byPath, nullptr, rows));
    ASSERT_EQ(rows.size(), 1u);
    // A default record with just the four requested fields filled in. path stays empty in it
    // although the condition selects by path: a column used for filtering is not read unless it is
    // asked for.
    FileRecord expected;
    expected.name = full.name;
    expected.CoverType = full.CoverType;
    expected.EvernoteSyncTime = full.EvernoteSyncTime;
    expected.IsLocked = full.IsLocked;
    ExpectSameRecord(rows[0], expected);

    // The order and the condition as getFileList takes them; rows are appended.
    DbOrder byName;
    ASSERT_TRUE(DbManager::makeFileListOrder(4, 0, 0, byName));
    const int path[] = {DbColumn::Path};
    std::vector<FileRecord> all;
    ASSERT_TRUE(DbManager::getFileList(nullptr, &byName, all));
    ASSERT_TRUE(DbManager::getFileListColumns(path, nullptr, &byName, rows));
    // The row of the four-column listing still leads the vector, and the two rows of the table
    // follow it, which makes three. The loop after this skips that first entry with 1 + i.
    ASSERT_EQ(rows.size(), 1 + all.size());
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(rows[1 + i].path, all[i].path);
    DbCondition none;
    ASSERT_TRUE(DbManager::makeFileListCondition(6, "/L/missing.kvx", none));
    // An empty selection answers false and leaves the rows already gathered in place.
    EXPECT_FALSE(DbManager::getFileListColumns(path, &none, nullptr, rows));
    EXPECT_EQ(rows.size(), 1 + all.size());
}

// One unsuitable column refuses the whole request. The cases cover no columns at all, the table's
// own index, columns of other tables, a negative index and one beyond the list, two of them hidden
// behind a valid column. A row exists in the table, so the empty result comes from the refusal and
// not from an empty library.
TEST_F(FilesTest, NarrowListingRefusesColumnsOutsideTheTable) {
    ASSERT_TRUE(DbManager::insertFile(FullRecord()));
    const std::vector<std::vector<int>> cases = {
        {},
        {DbColumn::FilesTable},
        {DbColumn::Tag},
        {-1},
        {DbColumn::Name, DbColumn::DeletedPath},
        {DbColumn::Path, 1000},
    };
    for (const auto& columns : cases) {
        SCOPED_TRACE(testing::Message() << columns.size() << " columns");
        std::vector<FileRecord> rows;
        EXPECT_FALSE(DbManager::getFileListColumns(columns, nullptr, nullptr, rows));
        EXPECT_TRUE(rows.empty());
    }
}

// path is the primary key, so the second insert breaks the constraint. The sizes 10 and 20 show
// which of the two records the table holds afterwards: the insert must neither replace nor update
// the first row.
TEST_F(FilesTest, SecondRowWithAPathIsRefusedAndTheFirstStays) {
    FileRecord first = MakeRow("/L/", "a.kvx");
    first.FileSize = 10;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(DbManager::insertFile(first));
    FileRecord second = first;
    second.FileSize = 20;
    LogCapture capture;
    EXPECT_FALSE(DbManager::insertFile(second));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(LogCapture::Has("SQLITE_CONSTRAINT[19]"));
    int64_t size = 0;
    ASSERT_TRUE(DbManager::getFileIntColumn("/L/a.kvx", DbColumn::FileSize, size));
    EXPECT_EQ(size, 10);
}

// In SQL an UPDATE or DELETE that matches no row is not an error, and DbManager passes that on as
// success. A caller cannot learn from the result whether the row existed.
TEST_F(FilesTest, ChangesOfMissingPathsSucceedAndChangeNothing) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(DbManager::insertFile(MakeRow("/L/", "a.kvx")));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(DbManager::updateFile(MakeRow("/L/", "zz.kvx")));
    EXPECT_TRUE(DbManager::deleteFile("/L/zz.kvx"));
    // The braces pick the 64-bit integer alternative of DbValue explicitly; a plain 4 would be an
    // int.
    EXPECT_TRUE(DbManager::updateFileIntColumn("/L/zz.kvx", DbColumn::FileSize, int64_t{4}));
    EXPECT_EQ(Sql("SELECT path, FileSize FROM Files"), std::vector<std::string>{"/L/a.kvx|0"});
    // Paths compare exactly.
    EXPECT_TRUE(DbManager::deleteFile("/L/A.kvx"));
    EXPECT_EQ(DbManager::getFileCount(nullptr), 1);
}

TEST_F(FilesTest, SingleColumnsAreWrittenAndReadAsTheirKind) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(DbManager::insertFile(MakeRow("/L/", "a.kvx")));
    testing::internal::GetCapturedStdout();
    const std::string path = "/L/a.kvx";
    // The cases run in order on one row, so what a refused write must leave behind is the value of
    // an earlier case: after 12 is stored in CoverType, 5000000000 is refused and 12 is still
    // there. A null stored value means that there is no column to look at for that case.
    const struct {
        int column;
        DbValue value;
        bool ok;
        const char* stored;  // as the table holds it afterwards
    } cases[] = {
        {DbColumn::Name, std::string("b.kvx"), true, "b.kvx"},
        {DbColumn::ModifiedTime, int64_t{5'000'000'000}, true, "5000000000"},
        {DbColumn::CoverType, int64_t{12}, true, "12"},
        {DbColumn::CoverType, int64_t{5'000'000'000}, false, "12"},  // not 32 bits
        {DbColumn::HasFavorites, int64_t{7}, true, "1"},
        {DbColumn::HasFavorites, int64_t{0}, true, "0"},
        {DbColumn::IsScribletMemo, int64_t{1}, true, "1"},
        {DbColumn::Name, int64_t{1}, false, "b.kvx"},               // a text column
        {DbColumn::FileSize, std::string("big"), false, "0"},       // a number column
        {DbColumn::Path, std::string("/L/x.kvx"), false, nullptr},  // the key
        {DbColumn::Tag, std::string("t"), false, nullptr},          // no Files column
        {0, std::string("t"), false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        LogCapture capture;
        // Despite its name this call takes text as well as numbers; the kind of the value has to
        // fit the kind of the column, or the write is refused with one log line.
        EXPECT_EQ(DbManager::updateFileIntColumn(path, c.column, c.value), c.ok);
        if (!c.ok) {
            EXPECT_EQ(LogCapture::lines.size(), 1u);
        }
        if (c.stored) {
            const std::string name = DbManager::columnName(c.column);
            EXPECT_EQ(Sql("SELECT " + name + " FROM Files"), std::vector<std::string>{c.stored});
        }
    }

    // Puts values into the row that the calls above would not store: a flag of 7 and a NULL text.
    SqlOn(dbPath(), "UPDATE Files SET HasTag = 7, ModifiedTime = 42, sync1 = NULL");
    uint8_t flag = 0;
    int32_t flag32 = 0;
    int64_t number = 0;
    std::string text = "kept";
    // The readers differ in what they make of a number. The two flag readers turn any non-zero
    // value into 1, so 7 and 42 both read as 1, while the integer reader gives 42 as it is. A NULL
    // text reads as an empty string and counts as found.
    EXPECT_TRUE(DbManager::getFileBoolColumn(path, DbColumn::HasTag, flag));
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(DbManager::getFileFlagColumn(path, DbColumn::ModifiedTime, flag32));
    EXPECT_EQ(flag32, 1);
    EXPECT_TRUE(DbManager::getFileIntColumn(path, DbColumn::ModifiedTime, number));
    EXPECT_EQ(number, 42);
    EXPECT_TRUE(DbManager::getFileStringColumn(path, DbColumn::Sync1, text));
    EXPECT_EQ(text, "");
    text = "kept";
    // A missing row, a path in other letter case, the index of the database name and a column of
    // another table all answer false without touching the text.
    EXPECT_FALSE(DbManager::getFileStringColumn("/L/missing.kvx", DbColumn::Name, text));
    EXPECT_FALSE(DbManager::getFileStringColumn("/L/A.KVX", DbColumn::Name, text));
    EXPECT_FALSE(DbManager::getFileStringColumn(path, 0, text));
    EXPECT_FALSE(DbManager::getFileStringColumn(path, DbColumn::Tag, text));
    EXPECT_EQ(text, "kept");
}

TEST_F(FilesTest, ListsFillFromOneQueryAndCountMatches) {
    testing::internal::CaptureStdout();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(DbManager::insertFile(MakeRow("/L/F/", "n" + std::to_string(i) + ".kvx")));
    testing::internal::GetCapturedStdout();
    DbCondition inF;
    DbManager::makeFileListCondition(4, "/L/F/", inF);
    EXPECT_EQ(DbManager::getFileCount(&inF), 5);
    EXPECT_EQ(DbManager::getFileCount(nullptr), 5);

    DbOrder two;
    // The second argument is the row limit, so two of the five rows come back, the first two by
    // path.
    DbManager::makeFileListOrder(9, 2, 0, two);
    std::vector<FileRecord> rows;
    EXPECT_TRUE(DbManager::getFileList(&inF, &two, rows));
    EXPECT_EQ(Paths(rows), (std::vector<std::string>{"/L/F/n0.kvx", "/L/F/n1.kvx"}));

    DbCondition none;
    DbManager::makeFileListCondition(4, "/L/G/", none);
    rows.clear();
    // No match is reported as false, so a caller that must tell an empty folder from a failed
    // query has to look at more than this result. The count for the same condition is simply 0.
    EXPECT_FALSE(DbManager::getFileList(&none, nullptr, rows));
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(DbManager::getFileCount(&none), 0);
}

TEST_F(FilesTest, ForeignValuesReadWithoutHarm) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(DbManager::insertFile(MakeRow("/L/", "a.kvx")));
    ASSERT_TRUE(DbManager::insertFile(MakeRow("/L/", "b.kvx")));
    testing::internal::GetCapturedStdout();
    // NULLs, text in number columns and a 1 MB name read as data.
    SqlOn(dbPath(),
          "UPDATE Files SET name = NULL, dirty = NULL, CoverType = 'seven', IsLocked = 'x', "
          "FileSize = 2.5 WHERE path = '/L/a.kvx';"
          "UPDATE Files SET name = replace(hex(zeroblob(524288)), '00', 'ab') WHERE path = "
          "'/L/b.kvx';");
    DbCondition a;
    DbManager::makeFileListCondition(7, "/L/a.kvx", a);
    FileRecord row;
    // Set before the read to show that get fills the record afresh: the stored NULL has to replace
    // this 5 with the default instead of leaving it in place.
    row.dirty = 5;
    ASSERT_TRUE(DbManager::get(a, row));
    EXPECT_EQ(row.name, "");
    EXPECT_EQ(row.dirty, 0);  // a NULL number reads as the new record's default
    EXPECT_EQ(row.CoverType, 0);
    // SQLite converts on reading: the text 'seven' has no leading digits and becomes 0, and 2.5 is
    // cut to 2.
    EXPECT_EQ(row.FileSize, 2);
    DbCondition b;
    DbManager::makeFileListCondition(7, "/L/b.kvx", b);
    ASSERT_TRUE(DbManager::get(b, row));
    // 524288 zero bytes give 1048576 hexadecimal digits, that is 524288 pairs "00", and each pair
    // is replaced by the two letters "ab". The length stays at 1048576 and nothing is cut off on
    // the way.
    EXPECT_EQ(row.name.size(), 1'048'576u);

    // A number a 32-bit field cannot hold fails the read instead of wrapping.
    SqlOn(dbPath(), "UPDATE Files SET CoverType = 5000000000 WHERE path = '/L/a.kvx'");
    LogCapture capture;
    // 5000000000 lies above 2147483647, the largest value of a signed 32-bit field. The whole read
    // fails, so the caller gets an error in place of a wrong number.
    EXPECT_FALSE(DbManager::get(a, row));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_DATA);
}

// Both lookups compare the stored text exactly, so KEY-1 does not find key-1, and a lookup without
// a match leaves the output string alone.
TEST_F(FilesTest, PathsBySyncNameAndEvernoteId) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(DbManager::insertFile(FullRecord()));
    testing::internal::GetCapturedStdout();
    std::string path = "kept";
    EXPECT_TRUE(DbManager::getPathBySyncName("key-1", path));
    EXPECT_EQ(path, FullRecord().path);
    path = "kept";
    EXPECT_TRUE(DbManager::getPathByEvernoteNoteId("note-1", path));
    EXPECT_EQ(path, FullRecord().path);
    path = "kept";
    EXPECT_FALSE(DbManager::getPathBySyncName("KEY-1", path));
    EXPECT_FALSE(DbManager::getPathByEvernoteNoteId("note-2", path));
    EXPECT_EQ(path, "kept");
}

TEST_F(FilesTest, NamedReadersCopyARowOfAnyColumnOrder) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(DbManager::insertFile(FullRecord()));
    testing::internal::GetCapturedStdout();
    SQLiteDBHelper& db = DbManager::openDatabase();
    // Columns in reverse order: the readers find them by name.
    std::string columns;
    // Builds the column list from the last Files column to the first, joined by commas, so that no
    // position in the row agrees with the table's order.
    for (int c = DbColumn::IsScribletMemo; c >= DbColumn::Path; --c)
        columns += std::string(columns.empty() ? "" : ", ") + DbManager::columnName(c);
    SQLiteQuery query = db.runQuery("SELECT " + columns + " FROM Files");
    FileRecord read;
    ASSERT_TRUE(DbManager::readFileRecord(query, read));
    ExpectSameRecord(read, FullRecord());
    // Ends the statement before the next query runs on the same connection.
    query.finish();

    SQLiteQuery partial = db.runQuery("SELECT path FROM Files");
    // The row has only its path, so a full record cannot be read from it. Below, single columns
    // are found by exact name: "Path" and a null name fail and "path" works.
    EXPECT_FALSE(DbManager::readFileRecord(partial, read));
    std::string text;
    EXPECT_FALSE(DbManager::readStringColumn(partial, "Path", text));
    EXPECT_FALSE(DbManager::readStringColumn(partial, nullptr, text));
    EXPECT_TRUE(DbManager::readStringColumn(partial, "path", text));
}

// ---- Conditions and orders ----------------------------------------------------------------------

class FileListTest : public LibraryDbTest {
protected:
    // Builds one library in which the condition kinds can be told apart: files and folders, live
    // and deleted rows, dot names, locked and synced notes, a memo, and sibling folders whose
    // names look alike to a careless comparison. The expected lists of the tests below depend on
    // every row here, so adding one means going through those lists again.
    void SetUp() override {
        LibraryDbTest::SetUp();
        DbManager::setScribletFolderPath("/L/Data/Scriblet");
        // An ASSERT inside a lambda returns from the lambda only. A failed insert is recorded as a
        // failure, but the set-up carries on with the next row.
        auto add = [](FileRecord r) { ASSERT_TRUE(DbManager::insertFile(r)); };
        testing::internal::CaptureStdout();
        add(MakeRow("/L/", "Data", true));
        add(MakeRow("/L/Data/", "a.kvx"));
        // Differs from a.kvx in letter case alone, so it shows whether a path comparison is exact,
        // and it is the locked note of this folder.
        FileRecord upper = MakeRow("/L/Data/", "A.kvx");
        upper.IsLocked = 1;
        add(upper);
        add(MakeRow("/L/Data/", "q'uo\"te;.kvx"));
        add(MakeRow("/L/Data/", ".hidden.kvx"));
        add(MakeRow("/L/Data/", ".cache", true));
        add(MakeRow("/L/Data/", "sub", true));
        add(MakeRow("/L/Data/sub/", "b.kvx"));
        FileRecord synced = MakeRow("/L/Data/sub/", "n.kvx");
        synced.account_type = "nimbrasync";
        synced.syncpath = "/cloud/x";
        synced.sync1 = "55";
        synced.EvernoteNoteId = "en1";
        synced.EvernoteResourceId = "er1";
        add(synced);
        // This row and gone2.kvx are both deleted and differ in dirty. Kinds 12 and 16 are
        // expected to return the first and not the second, so the pair shows that the dirty flag
        // takes part in the condition.
        FileRecord gone = MakeRow("/L/Data/", "gone.kvx");
        gone.deleted = 1;
        gone.syncpath = "/cloud/x";
        gone.sync1 = "123";
        add(gone);
        FileRecord goneDirty = MakeRow("/L/Data/", "gone2.kvx");
        goneDirty.deleted = 1;
        goneDirty.dirty = 1;
        goneDirty.syncpath = "/cloud/x";
        goneDirty.sync1 = "124";
        add(goneDirty);
        add(MakeRow("/L/Data/", "Scriblet", true));
        FileRecord memo = MakeRow("/L/Data/Scriblet/", "m.kvx");
        memo.isScribletMemo = 1;
        add(memo);
        // The name starts with the name of its neighbour Data. A subtree condition that compared
        // the beginning of the text without the closing slash would take in these rows too.
        add(MakeRow("/L/", "Data2", true));
        FileRecord locked2 = MakeRow("/L/Data2/", "c.kvx");
        locked2.IsLocked = 1;
        add(locked2);
        // The underscore and the percent sign are wildcards of LIKE: D_ta and D%ta taken as
        // patterns would also match Data. The backslash path further down covers the usual escape
        // character in the same way; it has a note but no folder row of its own.
        add(MakeRow("/L/", "D_ta", true));
        add(MakeRow("/L/D_ta/", "u.kvx"));
        add(MakeRow("/L/", "D%ta", true));
        add(MakeRow("/L/D%ta/", "p.kvx"));
        add(MakeRow("/L/D\\ta/", "w.kvx"));
        FileRecord maker = MakeRow("/L/Other/", "m1.kvx");
        maker.account_type = "com.velmora.app.signin";
        add(maker);
        FileRecord makerGone = MakeRow("/L/Other/", "m2.kvx");
        makerGone.account_type = "com.velmora.app.signin";
        makerGone.deleted = 1;
        add(makerGone);
        testing::internal::GetCapturedStdout();
    }
};

TEST_F(FileListTest, EveryConditionKindSelectsItsRows) {
    // The live rows, meaning those with deleted = 0, written in byte order of their paths, since
    // that is the order in which Select returns them.
    const std::vector<std::string> allLive = {"/L/D%ta",
                                              "/L/D%ta/p.kvx",
                                              "/L/D\\ta/w.kvx",
                                              "/L/D_ta",
                                              "/L/D_ta/u.kvx",
                                              "/L/Data",
                                              "/L/Data/.cache",
                                              "/L/Data/.hidden.kvx",
                                              "/L/Data/A.kvx",
                                              "/L/Data/Scriblet",
                                              "/L/Data/Scriblet/m.kvx",
                                              "/L/Data/a.kvx",
                                              "/L/Data/q'uo\"te;.kvx",
                                              "/L/Data/sub",
                                              "/L/Data/sub/b.kvx",
                                              "/L/Data/sub/n.kvx",
                                              "/L/Data2",
                                              "/L/Data2/c.kvx",
                                              "/L/Other/m1.kvx"};
    const std::vector<std::string> liveNotes = {
        "/L/D%ta/p.kvx",     "/L/D\\ta/w.kvx",         "/L/D_ta/u.kvx",  "/L/Data/.hidden.kvx",
        "/L/Data/A.kvx",     "/L/Data/Scriblet/m.kvx", "/L/Data/a.kvx",  "/L/Data/q'uo\"te;.kvx",
        "/L/Data/sub/b.kvx", "/L/Data/sub/n.kvx",      "/L/Data2/c.kvx", "/L/Other/m1.kvx"};
    std::vector<std::string> visibleNotes;
    for (const auto& p : liveNotes)
        if (p.find("/.") == std::string::npos) visibleNotes.push_back(p);
    // The notes at any depth below /L/Data, without folders and without deleted rows.
    const std::vector<std::string> underData = {
        "/L/Data/.hidden.kvx",   "/L/Data/A.kvx",     "/L/Data/Scriblet/m.kvx", "/L/Data/a.kvx",
        "/L/Data/q'uo\"te;.kvx", "/L/Data/sub/b.kvx", "/L/Data/sub/n.kvx"};

    // Kinds that resemble each other sit on the same folder so that their differences show. For
    // /L/Data, kind 4 gives the direct children and kind 5 everything below; kind 17 is kind 1
    // without dot names, and 18 does the same to 2; kind 30 is kind 4 without the locked note.
    // Kind 20 adds the folder itself and drops the Scriblet folder set in SetUp, while the memo
    // inside it stays. Kind 7 finds a deleted row that kind 6 does not.
    const struct {
        int kind;
        std::string value;
        std::vector<std::string> rows;
    } cases[] = {
        {1, "/L/Data/", {"/L/Data/.cache", "/L/Data/Scriblet", "/L/Data/sub"}},
        {15, "/L/Data/", {"/L/Data/.cache", "/L/Data/Scriblet", "/L/Data/sub"}},
        {2,
         "/L/Data/",
         {"/L/Data/.hidden.kvx", "/L/Data/A.kvx", "/L/Data/a.kvx", "/L/Data/q'uo\"te;.kvx"}},
        {3, "/L/Data", underData},
        {3, "/L/Data/", underData},  // the same folder
        {3, "/L/D_ta", {"/L/D_ta/u.kvx"}},
        {3, "/L/D%ta", {"/L/D%ta/p.kvx"}},
        {3, "/L/D\\ta", {"/L/D\\ta/w.kvx"}},
        {3, "/L/data", {}},  // case matters
        {4,
         "/L/Data/",
         {"/L/Data/.cache", "/L/Data/.hidden.kvx", "/L/Data/A.kvx", "/L/Data/Scriblet",
          "/L/Data/a.kvx", "/L/Data/q'uo\"te;.kvx", "/L/Data/sub"}},
        {5,
         "/L/Data",
         {"/L/Data/.cache", "/L/Data/.hidden.kvx", "/L/Data/A.kvx", "/L/Data/Scriblet",
          "/L/Data/Scriblet/m.kvx", "/L/Data/a.kvx", "/L/Data/q'uo\"te;.kvx", "/L/Data/sub",
          "/L/Data/sub/b.kvx", "/L/Data/sub/n.kvx"}},
        {5, "/L/D_ta", {"/L/D_ta/u.kvx"}},
        {6, "/L/Data/a.kvx", {"/L/Data/a.kvx"}},
        {6, "/L/Data/A.kvx", {"/L/Data/A.kvx"}},
        {6, "/L/Data/q'uo\"te;.kvx", {"/L/Data/q'uo\"te;.kvx"}},
        {6, "/L/Data/gone.kvx", {}},
        {7, "/L/Data/gone.kvx", {"/L/Data/gone.kvx"}},
        {7, "/L/data/gone.kvx", {}},
        {8, "", allLive},
        {8, "anything", allLive},
        {9, "", liveNotes},
        {10, "", {"/L/Other/m1.kvx"}},
        {11, "/L/", {"/L/Other/m2.kvx"}},
        {12, "/cloud/x", {"/L/Data/gone.kvx", "/L/Data/sub/n.kvx"}},
        {13, "55", {"/L/Data/sub/n.kvx"}},
        {16, "/L/Data/", {"/L/Data/gone.kvx"}},
        {17, "/L/Data/", {"/L/Data/Scriblet", "/L/Data/sub"}},
        {18, "/L/Data/", {"/L/Data/A.kvx", "/L/Data/a.kvx", "/L/Data/q'uo\"te;.kvx"}},
        {19, "", visibleNotes},
        {20,
         "/L/Data",
         {"/L/Data", "/L/Data/.cache", "/L/Data/.hidden.kvx", "/L/Data/A.kvx",
          "/L/Data/Scriblet/m.kvx", "/L/Data/a.kvx", "/L/Data/q'uo\"te;.kvx", "/L/Data/sub",
          "/L/Data/sub/b.kvx", "/L/Data/sub/n.kvx"}},
        {21, "/L", {"/L/Data/A.kvx", "/L/Data2/c.kvx"}},
        {21, "/L/Data", {"/L/Data/A.kvx"}},
        {22, "/L/Data/sub", {"/L/Data/sub", "/L/Data/sub/b.kvx", "/L/Data/sub/n.kvx"}},
        {22, "/L/D_ta", {"/L/D_ta", "/L/D_ta/u.kvx"}},
        {23, "/L/Data", {"/L/Data/sub/n.kvx"}},
        {24, "/L/Data", {"/L/Data/A.kvx"}},
        {24, "/L/Dat", {}},
        {30,
         "/L/Data/",
         {"/L/Data/.cache", "/L/Data/.hidden.kvx", "/L/Data/Scriblet", "/L/Data/a.kvx",
          "/L/Data/q'uo\"te;.kvx", "/L/Data/sub"}},
        {31, "en1", {"/L/Data/sub/n.kvx"}},
        {32, "er1", {"/L/Data/sub/n.kvx"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " value " << c.value);
        DbCondition condition;
        ASSERT_TRUE(DbManager::makeFileListCondition(c.kind, c.value, condition));
        // Run-time values are only ever bound.
        if (!c.value.empty()) {
            EXPECT_EQ(condition.sql().find(c.value), std::string::npos);
        }
        EXPECT_EQ(Select(condition), c.rows);
        // The listing and the count are separate queries over the same condition and have to
        // agree.
        EXPECT_EQ(DbManager::getFileCount(&condition), static_cast<int>(c.rows.size()));
    }
}

TEST_F(FileListTest, KindsWithoutAConditionAndTheCallersCondition) {
    // Numbers without a condition of their own succeed and add nothing: both the text and the
    // bound values of the caller's condition stay as they were. A caller that passes such a kind
    // gets its own selection back and no error.
    for (int kind : {0, 25, 27, 29, 33, -1}) {
        DbCondition condition;
        condition.where(DbColumn::Name, "=", std::string("sub"));
        const std::string before = condition.sql();
        EXPECT_TRUE(DbManager::makeFileListCondition(kind, "x", condition));
        EXPECT_EQ(condition.sql(), before);
        EXPECT_EQ(condition.values().size(), 1u);
    }
    DbCondition named;
    named.where(DbColumn::Name, "=", std::string("sub"));
    DbCondition folders;
    // Kind 14 builds on a condition, not on a text value, so the overload that takes a string
    // refuses it.
    EXPECT_FALSE(DbManager::makeFileListCondition(14, "sub", folders));
    ASSERT_TRUE(DbManager::makeFileListCondition(14, named, folders));
    EXPECT_EQ(Select(folders), std::vector<std::string>{"/L/Data/sub"});
    // Composed further by the caller.
    DbCondition both;
    DbManager::makeFileListCondition(4, "/L/Data/", both);
    // A second kind is joined to the first with AND. The first gives the direct children of
    // /L/Data/ and the second only n.kvx, which lies in sub, so nothing satisfies both; joined
    // with OR they would have returned rows.
    DbManager::makeFileListCondition(13, "55", both);
    EXPECT_TRUE(Select(both).empty());
    DbCondition invalid;
    // 41 is a gap in the list of names. The condition turns invalid as a whole and the query is
    // refused, so a wrong column does not end up as a listing without a filter.
    invalid.column(41);
    EXPECT_FALSE(invalid.valid());
    std::vector<FileRecord> rows;
    LogCapture capture;
    EXPECT_FALSE(DbManager::getFileList(&invalid, nullptr, rows));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_ARG);
}

TEST_F(LibraryDbTest, OrderKindsSortAsTheyName) {
    // The values are chosen so that the tie-breakers decide: a.kvx and C.kvx share the time 50,
    // both folders share the size 0, and the names mix upper and lower case so that NOCASE and
    // byte order give different results.
    auto row = [](const char* name, bool folder, int64_t time, int64_t size, int fav, int tag,
                  int changeOrder) {
        FileRecord r = MakeRow("/O/", name, folder);
        r.ModifiedTime = time;
        r.FileSize = size;
        r.HasFavorites = static_cast<uint8_t>(fav);
        r.HasTag = static_cast<uint8_t>(tag);
        r.ChangeOrder = changeOrder;
        return r;
    };
    testing::internal::CaptureStdout();
    for (const FileRecord& r :
         {row("beta", true, 10, 0, 0, 0, 2), row("Alpha", true, 20, 0, 0, 0, 4),
          row("b.kvx", false, 5, 30, 1, 0, 3), row("a.kvx", false, 50, 10, 0, 1, 1),
          row("C.kvx", false, 50, 20, 0, 0, 5)})
        ASSERT_TRUE(DbManager::insertFile(r));
    testing::internal::GetCapturedStdout();
    // Each kind is checked twice, by the exact clause and by the order of the rows it yields. Kind
    // 4 ignores case and gives a.kvx, b.kvx, C.kvx, while kind 9 compares bytes and puts Alpha and
    // C.kvx ahead of a.kvx.
    const struct {
        int kind;
        const char* clause;
        std::vector<std::string> names;
    } cases[] = {
        {1,
         " ORDER BY IsFolder DESC, ModifiedTime DESC, name COLLATE NOCASE ASC",
         {"Alpha", "beta", "a.kvx", "C.kvx", "b.kvx"}},
        {2,
         " ORDER BY IsFolder ASC, ModifiedTime ASC, name COLLATE NOCASE ASC",
         {"b.kvx", "a.kvx", "C.kvx", "beta", "Alpha"}},
        {3,
         " ORDER BY HasFavorites DESC, IsFolder DESC, name COLLATE NOCASE ASC",
         {"b.kvx", "Alpha", "beta", "a.kvx", "C.kvx"}},
        {4,
         " ORDER BY IsFolder DESC, name COLLATE NOCASE ASC",
         {"Alpha", "beta", "a.kvx", "b.kvx", "C.kvx"}},
        {5,
         " ORDER BY IsFolder ASC, name COLLATE NOCASE DESC",
         {"C.kvx", "b.kvx", "a.kvx", "beta", "Alpha"}},
        {6,
         " ORDER BY IsFolder DESC, HasTag DESC, name COLLATE NOCASE ASC",
         {"Alpha", "beta", "a.kvx", "b.kvx", "C.kvx"}},
        {7,
         " ORDER BY IsFolder DESC, FileSize ASC, name COLLATE NOCASE ASC",
         {"Alpha", "beta", "a.kvx", "C.kvx", "b.kvx"}},
        {9, " ORDER BY path ASC", {"Alpha", "C.kvx", "a.kvx", "b.kvx", "beta"}},
        {10, " ORDER BY ChangeOrder ASC", {"a.kvx", "beta", "b.kvx", "Alpha", "C.kvx"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        DbOrder order;
        ASSERT_TRUE(DbManager::makeFileListOrder(c.kind, 0, 0, order));
        EXPECT_EQ(order.sql(), c.clause);
        std::vector<FileRecord> rows;
        ASSERT_TRUE(DbManager::getFileList(nullptr, &order, rows));
        std::vector<std::string> names;
        for (const auto& r : rows) names.push_back(r.name);
        EXPECT_EQ(names, c.names);
    }
    DbOrder newest;
    DbManager::makeFileListOrder(8, 0, 0, newest);
    EXPECT_EQ(newest.sql(), " ORDER BY ModifiedTime DESC");
    std::vector<FileRecord> rows;
    ASSERT_TRUE(DbManager::getFileList(nullptr, &newest, rows));
    // Kind 8 has no second key, so the order of the two rows with time 50 is not fixed. Only
    // falling times are checked; equal neighbours pass, since neither is greater than the other.
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.ModifiedTime > b.ModifiedTime;
    }));

    // An offset counts only together with a limit: kind 9 with limit 0 and offset 20 gives no
    // LIMIT part at all. Kinds 0 and 11 add no ORDER BY, so with kind 0 the limit stands alone.
    const struct {
        int kind, limit, offset;
        const char* clause;
    } limits[] = {{0, 10, 20, " LIMIT 10 offset 20"},
                  {9, 0, 20, " ORDER BY path ASC"},
                  {10, 3, 0, " ORDER BY ChangeOrder ASC LIMIT 3"},
                  {11, 0, 0, ""}};
    for (const auto& c : limits) {
        DbOrder order;
        ASSERT_TRUE(DbManager::makeFileListOrder(c.kind, c.limit, c.offset, order));
        EXPECT_EQ(order.sql(), c.clause);
    }
    DbOrder page;
    // By path the rows are Alpha, C.kvx, a.kvx, b.kvx, beta. Skipping one and taking two gives
    // C.kvx and a.kvx.
    DbManager::makeFileListOrder(9, 2, 1, page);
    rows.clear();
    ASSERT_TRUE(DbManager::getFileList(nullptr, &page, rows));
    EXPECT_EQ(Paths(rows), (std::vector<std::string>{"/O/C.kvx", "/O/a.kvx"}));
}

// ---- Threads ------------------------------------------------------------------------------------

// Eight threads write and read one file at once, each for a set number of rounds (or, for a
// longer stress, for KAVEL_DB_STRESS_SECONDS seconds): no operation fails and the file stays
// sound.
TEST_F(LibraryDbTest, EightThreadsShareTheFile) {
    constexpr int kRounds = 100;
    const char* configured = std::getenv("KAVEL_DB_STRESS_SECONDS");
    // 0 means that the number of rounds decides. If the variable is set, the result is at least 1
    // second, even for text that atoi reads as 0.
    const int seconds = configured ? std::max(1, std::atoi(configured)) : 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::atomic<int> failures{0};
    std::atomic<int> operations{0};
    std::vector<std::thread> threads;
    testing::internal::CaptureStdout();
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // Each thread works in a folder of its own, so it can predict its row count exactly
            // however the threads interleave.
            const std::string folder = "/T/" + std::to_string(t) + "/";
            int i = 0;
            while (seconds > 0 ? std::chrono::steady_clock::now() < end : i < kRounds) {
                FileRecord r = MakeRow(folder, std::to_string(i) + ".kvx");
                r.ModifiedTime = i;
                bool ok = DbManager::insertFile(r);
                r.FileSize = i * 2;
                ok = ok && DbManager::updateFile(r);
                DbCondition mine;
                DbManager::makeFileListCondition(4, folder, mine);
                // Rows pile up for ten rounds and are then removed. In round 12 the folder holds
                // the notes 10, 11 and 12, and 12 % 10 + 1 is 3.
                ok = ok && DbManager::getFileCount(&mine) == (i % 10) + 1;
                std::vector<FileRecord> rows;
                ok = ok && DbManager::getFileList(&mine, nullptr, rows) &&
                     static_cast<int>(rows.size()) == (i % 10) + 1;
                DbCondition everyone;
                DbManager::makeFileListCondition(3, "/T", everyone);
                // The other threads add and remove rows below /T all the time, so no exact number
                // can be expected. It is above 0 because this thread's own row is there.
                ok = ok && DbManager::getFileCount(&everyone) > 0;
                // In round 19 this removes the notes 10 to 19, so round 20 starts with an empty
                // folder and the count begins again at 1. Once ok is false the remaining deletions
                // are skipped.
                if (i % 10 == 9) {
                    // Keep ten rows a thread at most.
                    for (int k = i - 9; k <= i; ++k)
                        ok = ok && DbManager::deleteFile(folder + std::to_string(k) + ".kvx");
                }
                // The workers only count their failures. The check comes after the join, when the
                // output capture has ended and the message can be seen.
                if (!ok) ++failures;
                ++operations;
                ++i;
            }
            DbManager::closeThreadConnection();
        });
    }
    for (auto& thread : threads) thread.join();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(operations.load(), 8);
    // SQLite's own check of the whole file, which answers with the single row "ok" when it finds
    // no damage.
    EXPECT_EQ(Sql("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

// ---- Page rows ----------------------------------------------------------------------------------

PageInfoRecord Page(const std::string& path, int index, int64_t time = 0,
                    const std::string& month = "") {
    PageInfoRecord r;
    r.path = path;
    r.pageIndex = index;
    // The id and the thumbnail follow from the index and the path, so a test can name an expected
    // thumbnail by building the same page again: Page("/L/a.kvx", 2) has "/L/a.kvx.thumb2.png".
    r.pageId = "id-" + std::to_string(index);
    r.thumbnailPath = path + ".thumb" + std::to_string(index) + ".png";
    r.ModifiedTime = time;
    r.ModifiedTimeMMYY = month;
    return r;
}

std::vector<int> Indexes(const std::vector<PageInfoRecord>& pages) {
    std::vector<int> out;
    for (const auto& p : pages) out.push_back(p.pageIndex);
    return out;
}

// The SQLite file change counter: one more for every write transaction that commits.
uint32_t ChangeCounter(const std::string& path) {
    const std::string bytes = kavel_test::ReadFile(path);
    // The counter fills bytes 24 to 27 of the file header, so a shorter file has none and gives 0.
    if (bytes.size() < 28) return 0;
    uint32_t value = 0;
    // The number is stored with its highest byte first: the bytes 0, 0, 1, 2 give 1 * 256 + 2 =
    // 258. The cast is needed because char may be signed, and a byte above 127 would otherwise be
    // added as a negative number.
    for (int i = 24; i < 28; ++i) value = value * 256 + static_cast<uint8_t>(bytes[i]);
    return value;
}

// Write operations echo their statements to standard output; these tests leave it as it is
// (capturing it would hide the failure messages too).
using RowsTest = LibraryDbTest;

// Takes the page rows of one note through a whole life: insert, read, update, shift, delete,
// rename and final removal. The steps build on one another, so each expected list starts from the
// state the previous step left.
TEST_F(RowsTest, PageRowsAreWrittenMovedAndRead) {
    const std::string note = "/L/Data/a.kvx";
    std::vector<PageInfoRecord> pages;
    // The times become 100, 101, 102, 150 and 104, so page 3 is the one edited last. This keeps
    // the most recent page from also being the first or the last one.
    for (int i = 0; i < 5; ++i) pages.push_back(Page(note, i, 100 + (i == 3 ? 50 : i)));
    pages[1].Latitude = 37.12345678;
    pages[1].Longitude = -122.98765449;
    pages[1].pageIndexColor = 3;
    ASSERT_TRUE(DbManager::insertPageInfoList(pages));
    EXPECT_TRUE(DbManager::insertPageInfoList({}));
    EXPECT_EQ(DbManager::getPagesCount(note), 5);
    EXPECT_EQ(DbManager::getPagesCount("/L/Data/A.kvx"), 0);
    EXPECT_EQ(DbManager::getRecentPageInfo(note), 3);
    // An unknown note gives 0 as well, the same answer as for a note whose first page is the most
    // recent.
    EXPECT_EQ(DbManager::getRecentPageInfo("/L/none.kvx"), 0);

    PageInfoRecord one;
    ASSERT_TRUE(DbManager::getPageInfoListWhere(note, one, 1));
    // Coordinates come back with six decimals, rounded to the nearest: 37.12345678 becomes
    // 37.123457 and -122.98765449 becomes -122.987654.
    EXPECT_DOUBLE_EQ(one.Latitude, 37.123457);
    EXPECT_DOUBLE_EQ(one.Longitude, -122.987654);
    EXPECT_EQ(one.pageIndexColor, 3);
    EXPECT_EQ(one.pageId, "id-1");
    PageInfoRecord untouched;
    untouched.pageId = "kept";
    EXPECT_FALSE(DbManager::getPageInfoListWhere(note, untouched, 9));
    EXPECT_EQ(untouched.pageId, "kept");

    one.pageId = "changed";
    one.ModifiedTime = 5'000'000'000;
    // Path and page index pick the row to change. The read after it goes into another record, so
    // the values seen there come from the table.
    ASSERT_TRUE(DbManager::updatePageInfo(one));
    ASSERT_TRUE(DbManager::getPageInfoListWhere(note, untouched, 1));
    EXPECT_EQ(untouched.pageId, "changed");
    EXPECT_EQ(untouched.ModifiedTime, 5'000'000'000);

    // Each shift moves the pages from first on by one and works on the result of the shift before
    // it. From 0 to 4, moving up at 2 gives 0, 1, 3, 4, 5; moving down at 3 closes that gap again;
    // moving up at 0 lifts all of them to 1 to 5. An insert of a page needs the first kind, a
    // removal the second.
    const struct {
        int first;
        bool up;
        std::vector<int> after;
    } shifts[] = {
        {2, true, {0, 1, 3, 4, 5}}, {3, false, {0, 1, 2, 3, 4}}, {0, true, {1, 2, 3, 4, 5}}};
    for (const auto& shift : shifts) {
        ASSERT_TRUE(DbManager::shiftPageIndex(note, shift.first, shift.up));
        std::vector<PageInfoRecord> list;
        ASSERT_TRUE(DbManager::getPageInfoList(note, list));
        EXPECT_EQ(Indexes(list), shift.after);
    }
    // Deleting a page leaves a gap: the pages after it keep their numbers until a shift moves
    // them, as the list 1, 2, 4, 5 below shows.
    ASSERT_TRUE(DbManager::deletePageInfoAt(note, 3));
    ASSERT_TRUE(DbManager::renamePageInfoPath(note, "/L/Data/b.kvx"));
    std::vector<PageInfoRecord> list;
    // After the rename no row is left under the old path, which the listing reports as false.
    EXPECT_FALSE(DbManager::getPageInfoList(note, list));
    ASSERT_TRUE(DbManager::getPageInfoList("/L/Data/b.kvx", list));
    EXPECT_EQ(Indexes(list), (std::vector<int>{1, 2, 4, 5}));
    std::vector<std::string> groups;
    ASSERT_TRUE(DbManager::getPageInfoGroups(groups));
    EXPECT_EQ(groups, std::vector<std::string>{"/L/Data/b.kvx"});
    EXPECT_EQ(DbManager::getPageInfoGroupCount(), 1);
    ASSERT_TRUE(DbManager::deletePageInfo("/L/Data/b.kvx"));
    EXPECT_EQ(DbManager::getPagesCount("/L/Data/b.kvx"), 0);
    // An empty path is refused; it does not count as a path that matches nothing.
    EXPECT_FALSE(DbManager::deletePageInfo(""));
}

TEST_F(RowsTest, FiveHundredPageRowsCommitOnceOrNotAtAll) {
    const std::string note = "/L/Data/big.kvx";
    std::vector<PageInfoRecord> pages;
    for (int i = 0; i < 500; ++i) pages.push_back(Page(note, i));
    ASSERT_TRUE(DbManager::insertPageInfo(Page("/L/Data/other.kvx", 0)));
    // The connection is closed before each look at the header, so the bytes on disk are settled
    // when they are read.
    DbManager::closeThreadConnection();
    const uint32_t before = ChangeCounter(dbPath());
    ASSERT_TRUE(DbManager::insertPageInfoList(pages));
    DbManager::closeThreadConnection();
    // One step of the counter for 500 rows means that they went in with one transaction. A commit
    // for each row would have raised it by 500.
    EXPECT_EQ(ChangeCounter(dbPath()), before + 1);
    ASSERT_TRUE(DbManager::deletePageInfo(note));

    // Fails the insert at the first, second, a middle and the last row. The table starts with one
    // row, so with n = 2 the first insert sees 1 row and passes, and the second sees 2 and is
    // aborted.
    for (int n : {1, 2, 250, 500}) {
        SCOPED_TRACE(n);
        // Refuses the insert that would make the table hold 1 + n rows: the nth of the list.
        Sql("DROP TRIGGER IF EXISTS fail_nth; CREATE TRIGGER fail_nth BEFORE INSERT ON PageInfo "
            "WHEN (SELECT COUNT(*) FROM PageInfo) >= " +
            std::to_string(n) + " BEGIN SELECT RAISE(ABORT, 'injected failure'); END;");
        LogCapture capture;
        EXPECT_FALSE(DbManager::insertPageInfoList(pages));
        EXPECT_EQ(LogCapture::lines.size(), 1u);
        // Only the row from before is left, so the rows inserted ahead of the failing one were
        // rolled back with it.
        EXPECT_EQ(Sql("SELECT path FROM PageInfo"), std::vector<std::string>{"/L/Data/other.kvx"});
    }
}

TEST_F(RowsTest, WorkingCopyFindsThumbnailsOfPagesRemovedAndAdded) {
    const std::string note = "/L/Data/a.kvx";
    ASSERT_TRUE(DbManager::insertPageInfoList({Page(note, 0), Page(note, 1), Page(note, 2)}));
    ASSERT_TRUE(DbManager::insertPageInfo(Page("/L/Data/other.kvx", 0)));
    ASSERT_TRUE(DbManager::copyPageInfoToTemp(note));
    EXPECT_EQ(DbManager::getTempPageCount(note), 3);
    EXPECT_TRUE(DbManager::findTempPageByThumbnail(Page(note, 2).thumbnailPath));
    // Only the rows of the given note are copied, so another note's thumbnail is not found among
    // them.
    EXPECT_FALSE(DbManager::findTempPageByThumbnail(Page("/L/Data/other.kvx", 0).thumbnailPath));

    // Page 1 removed, a new page 3 added since the copy; a NULL thumbnail changes nothing.
    ASSERT_TRUE(DbManager::deletePageInfoAt(note, 1));
    ASSERT_TRUE(DbManager::insertPageInfo(Page(note, 3)));
    // A row without a thumbnail, put straight into the working copy. It must not turn up among the
    // stale thumbnails, where a NULL could upset the comparison or add an empty name.
    Sql("INSERT INTO TempPageInfo (path, pageIndex) VALUES ('/L/Data/a.kvx', 9)");
    std::vector<std::string> removed, added;
    // The last argument chooses the direction. false gives thumbnails that the copy has and
    // PageInfo no longer does, here page 1; true gives those in PageInfo that the copy lacks, here
    // page 3.
    ASSERT_TRUE(DbManager::getStaleThumbnails(note, removed, false));
    EXPECT_EQ(removed, std::vector<std::string>{Page(note, 1).thumbnailPath});
    ASSERT_TRUE(DbManager::getStaleThumbnails(note, added, true));
    EXPECT_EQ(added, std::vector<std::string>{Page(note, 3).thumbnailPath});
    EXPECT_EQ(DbManager::getStaleThumbnailCount(note, true), 1);
    EXPECT_EQ(DbManager::getStaleThumbnailCount(note, false), 1);  // not the row without one

    // Discarding the changes: the copy goes back.
    ASSERT_TRUE(DbManager::deletePageInfo(note));
    ASSERT_TRUE(DbManager::copyTempToPageInfo(note));
    std::vector<PageInfoRecord> list;
    ASSERT_TRUE(DbManager::getPageInfoList(note, list));
    // Page 3 existed in PageInfo alone and went with the delete, page 1 is back from the copy, and
    // 9 is the row inserted into the copy above.
    EXPECT_EQ(Indexes(list), (std::vector<int>{0, 1, 2, 9}));
    ASSERT_TRUE(DbManager::deleteTempPageInfo(note));
    EXPECT_EQ(DbManager::getTempPageCount(note), 0);
    list.clear();
    EXPECT_FALSE(DbManager::getTempPageInfoList(note, list));
}

TEST_F(RowsTest, MonthsAndLocationsCountLiveNotesOfTheFolderOnly) {
    const struct {
        const char* folder;
        const char* name;
        int deleted;
    } notes[] = {{"/L/Data/", "a.kvx", 0},
                 {"/L/Data/sub/", "b.kvx", 0},
                 {"/L/Data2/", "c.kvx", 0},
                 {"/L/Data/", "gone.kvx", 1}};
    for (const auto& n : notes) {
        FileRecord r = MakeRow(n.folder, n.name);
        r.deleted = n.deleted;
        ASSERT_TRUE(DbManager::insertFile(r));
    }
    auto page = [](const std::string& path, int index, int64_t time, const char* month, double lat,
                   double lon) {
        PageInfoRecord p = Page(path, index, time, month);
        p.Latitude = lat;
        p.Longitude = lon;
        return p;
    };
    // Two months lie outside /L/Data for different reasons: December belongs to the sibling folder
    // Data2, and November to a note that is deleted. Both have later times than all the others, so
    // they would come first if they were let in.
    ASSERT_TRUE(DbManager::insertPageInfoList({
        page("/L/Data/a.kvx", 0, 100, "January 2024", 1.5, 2.5),
        page("/L/Data/a.kvx", 1, 300, "März 2024", 1.5, 2.5),
        page("/L/Data/sub/b.kvx", 0, 200, "January 2024", 0, 2.5),
        page("/L/Data/sub/b.kvx", 1, 250, "February 2024", 3, 4),
        page("/L/Data2/c.kvx", 0, 999, "December 2024", 5, 6),
        page("/L/Data/gone.kvx", 0, 998, "November 2024", 7, 8),
    }));
    EXPECT_EQ(DbManager::getMonthCount("/L/Data"), 3);
    std::vector<std::string> months;
    ASSERT_TRUE(DbManager::getMonthList(months, "/L/Data/"));
    // Months are ordered by their newest page, not by name or calendar. The times are 300 for
    // March, 250 for February and 200 for January, whose other page has 100.
    EXPECT_EQ(months, (std::vector<std::string>{"März 2024", "February 2024", "January 2024"}));
    EXPECT_EQ(DbManager::getPageCountInMonth("January 2024", "/L/Data"), 2);
    EXPECT_EQ(DbManager::getPageCountInMonth("January 2024", "/L/Data/sub"), 1);
    EXPECT_EQ(DbManager::getPageCountInMonth("December 2024", "/L/Data"), 0);
    std::vector<PageInfoRecord> inMonth;
    ASSERT_TRUE(DbManager::getPageListInMonth(inMonth, "January 2024", "/L/Data"));
    ASSERT_EQ(inMonth.size(), 2u);
    EXPECT_EQ(inMonth[0].path, "/L/Data/sub/b.kvx");  // newest first
    // Places are counted, not pages: the two pages at 1.5, 2.5 make one and 3, 4 the second. The
    // page with latitude 0 is not counted. For /L the page in Data2 adds a third.
    EXPECT_EQ(DbManager::getLocationCount("/L/Data"), 2);
    EXPECT_EQ(DbManager::getLocationCount("/L"), 3);
    // A path that is merely the beginning of a folder's name selects nothing.
    EXPECT_EQ(DbManager::getMonthCount("/L/Dat"), 0);
    // The newest month is the first of the month list, for a folder, a folder below it and the
    // whole library; a deleted note's newer page and a sibling folder's pages do not count.
    const struct {
        const char* folder;
        const char* month;
    } newest[] = {{"/L/Data", "März 2024"},
                  {"/L/Data/", "März 2024"},
                  {"/L/Data/sub", "February 2024"},
                  {"/L", "December 2024"},
                  {"/L/Data2", "December 2024"}};
    for (const auto& n : newest) {
        std::string month;
        EXPECT_TRUE(DbManager::getNewestMonth(month, n.folder)) << n.folder;
        EXPECT_EQ(month, n.month) << n.folder;
        std::vector<std::string> list;
        ASSERT_TRUE(DbManager::getMonthList(list, n.folder)) << n.folder;
        // getNewestMonth and getMonthList find the month by separate calls, so the answer is also
        // compared with the head of the list.
        EXPECT_EQ(list.front(), month) << n.folder;
    }
    std::string none = "unchanged";
    EXPECT_FALSE(DbManager::getNewestMonth(none, "/L/Dat"));
    EXPECT_EQ(none, "unchanged");
}

// The tile rows of a month are the full rows' path, thumbnail and page, in the same order, for
// every month and folder; nothing else is read.
TEST_F(RowsTest, PageTilesInMonthMatchThePageListInMonth) {
    const struct {
        const char* folder;
        const char* name;
        int deleted;
    } notes[] = {{"/L/Data/", "a.kvx", 0},
                 {"/L/Data/sub/", "b.kvx", 0},
                 {"/L/Data2/", "c.kvx", 0},
                 {"/L/Data/", "gone.kvx", 1}};
    for (const auto& n : notes) {
        FileRecord r = MakeRow(n.folder, n.name);
        r.deleted = n.deleted;
        ASSERT_TRUE(DbManager::insertFile(r));
    }
    std::vector<PageInfoRecord> pages;
    const char* const months[] = {"January 2024", "M\u00e4rz 2024", "it's (3)"};
    const char* const paths[] = {"/L/Data/a.kvx", "/L/Data/sub/b.kvx", "/L/Data2/c.kvx",
                                 "/L/Data/gone.kvx"};
    // Spreads 24 pages over four notes and three months, which gives each note two pages in every
    // month. Because 7 and 24 share no factor, (i * 7) % 24 yields 24 different times, so the
    // order by time has no ties and the two listings can be compared row by row.
    for (int i = 0; i < 24; ++i) {
        // Times interleave the notes so that the order is by time, not by note or page.
        PageInfoRecord p = Page(paths[i % 4], i / 4, (i * 7) % 24, months[i % 3]);
        // The coordinates and the colour are set so that the zeros expected from the tiles below
        // prove that these columns were not read.
        p.Latitude = 1.5;
        p.pageIndexColor = 3;
        pages.push_back(p);
    }
    ASSERT_TRUE(DbManager::insertPageInfoList(pages));
    const char* const folders[] = {"/L/Data", "/L/Data/", "/L/Data/sub",
                                   "/L",      "/L/Data2", "/L/Dat"};
    int nonEmpty = 0;
    for (const char* folder : folders) {
        for (const char* month : months) {
            std::vector<PageInfoRecord> full, tiles;
            // The full listing serves as the expected value: both calls have to agree on whether
            // there are rows, on their number and on their order.
            const bool any = DbManager::getPageListInMonth(full, month, folder);
            EXPECT_EQ(DbManager::getPageTilesInMonth(tiles, month, folder), any)
                << folder << " " << month;
            ASSERT_EQ(tiles.size(), full.size()) << folder << " " << month;
            nonEmpty += any ? 1 : 0;
            for (size_t k = 0; k < full.size(); ++k) {
                EXPECT_EQ(tiles[k].path, full[k].path) << folder << " " << month << " " << k;
                EXPECT_EQ(tiles[k].thumbnailPath, full[k].thumbnailPath);
                EXPECT_EQ(tiles[k].pageIndex, full[k].pageIndex);
                EXPECT_TRUE(tiles[k].pageId.empty());
                EXPECT_TRUE(tiles[k].ModifiedTimeMMYY.empty());
                EXPECT_EQ(tiles[k].ModifiedTime, 0);
                EXPECT_EQ(tiles[k].Latitude, 0.0);
                EXPECT_EQ(tiles[k].pageIndexColor, 0);
            }
        }
    }
    // Every folder but the misspelt one has pages in every month.
    EXPECT_EQ(nonEmpty, 15);
    std::vector<PageInfoRecord> kept{Page("/x", 9)};
    // Page 9 of /x is already in the vector. The folder sub holds one note with two pages in
    // January 2024, which makes three.
    ASSERT_TRUE(DbManager::getPageTilesInMonth(kept, "January 2024", "/L/Data/sub"));
    ASSERT_EQ(kept.size(), 3u);  // appended after what was there
    EXPECT_EQ(kept.front().path, "/x");
}

// ---- Tag rows -----------------------------------------------------------------------------------

class FakeNoteReader : public NoteReader {
public:
    // Stands in for the reader of note files and answers from the map. An unknown path, a missing
    // password or a wrong one gives false and leaves content untouched; a note without a password
    // opens whatever is passed. reads counts the failed attempts too.
    bool read(const std::string& path, const std::string* password, NoteContent& content) override {
        ++reads;
        auto found = notes.find(path);
        if (found == notes.end()) return false;
        if (!found->second.password.empty() && (!password || *password != found->second.password))
            return false;
        content = found->second.content;
        return true;
    }
    struct Note {
        NoteContent content;
        std::string password;
    };
    std::map<std::string, Note> notes;
    int reads = 0;
};

class TagsTest : public RowsTest {
protected:
    void SetUp() override {
        RowsTest::SetUp();
        // Installs the fake reader for calls that read a note's tags. It is a member of this
        // fixture, so TearDown takes the pointer back before the member is destroyed.
        setNoteReader(&reader_);
        for (const char* path : {"/L/Data/a.kvx", "/L/Data/b.kvx", "/L/Data2/c.kvx"}) {
            const std::string p = path;
            // Splits the path at its last slash: "/L/Data/a.kvx" becomes the folder "/L/Data/",
            // with the slash, and the name "a.kvx".
            ASSERT_TRUE(DbManager::insertFile(
                MakeRow(p.substr(0, p.rfind('/') + 1), p.substr(p.rfind('/') + 1))));
        }
        FileRecord gone = MakeRow("/L/Data/", "gone.kvx");
        gone.deleted = 1;
        ASSERT_TRUE(DbManager::insertFile(gone));
        // Nine rows that mix the cases the queries treat differently: one tag on two pages of a
        // note, locked rows, a tag of a deleted note, and rows whose path is the word CreatedTag,
        // which belong to no note. The expected counts in the tests below rest on this list.
        const struct {
            const char* tag;
            const char* path;
            int page;
            int locked;
        } rows[] = {{"apple", "/L/Data/a.kvx", 0, 0},    {"Banana", "/L/Data/a.kvx", 1, 0},
                    {"apple", "/L/Data/a.kvx", 2, 0},    {"secret", "/L/Data/b.kvx", 0, 1},
                    {"apple", "/L/Data/b.kvx", 0, 1},    {"cherry", "/L/Data2/c.kvx", 0, 0},
                    {"apple", "/L/Data/gone.kvx", 0, 0}, {"made", "CreatedTag", 0, 0},
                    {"apple", "CreatedTag", 0, 0}};
        for (const auto& r : rows) {
            TagInfoRecord t;
            t.tag = r.tag;
            t.path = r.path;
            t.pageIndex = r.page;
            t.ModifiedTime = 5'000'000'000;
            t.IsLocked = static_cast<uint8_t>(r.locked);
            ASSERT_TRUE(DbManager::insertTag(t));
        }
    }
    void TearDown() override {
        setNoteReader(nullptr);
        RowsTest::TearDown();
    }
    FakeNoteReader reader_;
};

TEST_F(TagsTest, QueriesAnswerOverNotesFoldersAndCreatedTags) {
    std::vector<TagInfoRecord> tags;
    ASSERT_TRUE(DbManager::getTagList(tags, "/L/Data/a.kvx"));
    // The note has three rows but two different tags, since apple stands on pages 0 and 2.
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].ModifiedTime, 5'000'000'000);
    std::vector<std::string> sorted;
    ASSERT_TRUE(DbManager::getSortedTagList(sorted, "/L/Data/a.kvx"));
    EXPECT_EQ(sorted, (std::vector<std::string>{"Banana", "apple"}));  // byte order
    EXPECT_EQ(DbManager::getTagCount("/L/Data/a.kvx"), 2);
    EXPECT_EQ(DbManager::getTagCount("/L/Data/b.kvx"), 0);  // locked rows only
    EXPECT_EQ(DbManager::getTagCount(""), -1);

    std::vector<std::string> paths;
    ASSERT_TRUE(DbManager::getLiveTagList(paths, "apple"));
    // apple stands under four paths, and only one remains: b.kvx is locked, gone.kvx is deleted,
    // and CreatedTag is no note.
    EXPECT_EQ(paths, std::vector<std::string>{"/L/Data/a.kvx"});
    EXPECT_EQ(DbManager::getLiveTagCount("apple"), 1);
    EXPECT_EQ(DbManager::getLiveTagCount("APPLE"), 0);
    std::vector<int32_t> pages;
    ASSERT_TRUE(DbManager::getTagInfoList(pages, "/L/Data/a.kvx", "apple"));
    EXPECT_EQ(pages, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(DbManager::getTagInfoCount("/L/Data/a.kvx", "apple"), 2);

    // Folder lists name each tag once and sort without regard to case, so apple comes before
    // Banana, unlike the byte order seen above. Locked rows count here, which is how secret
    // appears. withCreated adds the tags stored under CreatedTag, here made.
    const struct {
        const char* folder;
        bool withCreated;
        std::vector<std::string> tags;
    } folders[] = {
        {"/L/Data", false, {"apple", "Banana", "secret"}},
        {"/L/Data/", true, {"apple", "Banana", "made", "secret"}},
        {"/L/Data2", false, {"cherry"}},
        {"/L/Dat", false, {}},
        {"/L", true, {"apple", "Banana", "cherry", "made", "secret"}},
    };
    for (const auto& f : folders) {
        SCOPED_TRACE(f.folder);
        std::vector<std::string> list;
        EXPECT_EQ(DbManager::getFolderTagList(list, f.folder, f.withCreated), !f.tags.empty());
        EXPECT_EQ(list, f.tags);
        EXPECT_EQ(DbManager::getFolderTagCount(f.folder, f.withCreated),
                  static_cast<int>(f.tags.size()));
    }
    std::vector<TagInfoRecord> tagged;
    ASSERT_TRUE(DbManager::getTaggedNoteList(tagged, "apple", "/L/Data"));
    // Rows are listed, not notes: pages 0 and 2 of a.kvx and the locked page of b.kvx.
    ASSERT_EQ(tagged.size(), 3u);
    EXPECT_EQ(DbManager::getTaggedNoteCount("apple", "/L/Data"), 3);
    int locked = 0;
    for (const auto& t : tagged) locked += t.IsLocked;
    EXPECT_EQ(locked, 1);

    EXPECT_TRUE(DbManager::isTagUsed("made"));
    EXPECT_TRUE(DbManager::isTagUsed("cherry"));
    EXPECT_FALSE(DbManager::isTagUsed("durian"));
    EXPECT_TRUE(DbManager::hasTag("secret", "/L/Data/b.kvx"));
    EXPECT_FALSE(DbManager::hasTag("secret", "/L/Data/a.kvx"));
}

TEST_F(TagsTest, ChangesKeepLockedAndTrashedRows) {
    ASSERT_TRUE(DbManager::deleteTagEverywhere("apple"));
    // The rows of a.kvx and of CreatedTag are gone. The locked row and the one of the deleted note
    // stay, because deleteTagEverywhere passes over them.
    EXPECT_EQ(Sql("SELECT path FROM TagInfo WHERE tag = 'apple' ORDER BY path"),
              (std::vector<std::string>{"/L/Data/b.kvx", "/L/Data/gone.kvx"}));
    // Renaming does reach locked rows: secret exists only on the locked b.kvx, and it is found
    // there under its new name.
    ASSERT_TRUE(DbManager::renameTag("secret", "hidden"));
    EXPECT_TRUE(DbManager::hasTag("hidden", "/L/Data/b.kvx"));
    ASSERT_TRUE(DbManager::renameTagPath("/L/Data/b.kvx", "/L/Data/bb.kvx"));
    EXPECT_TRUE(DbManager::hasTag("hidden", "/L/Data/bb.kvx"));
    ASSERT_TRUE(DbManager::deleteTag("hidden", "/L/Data/bb.kvx"));
    ASSERT_TRUE(DbManager::deleteTagsOfPath("/L/Data/a.kvx"));
    EXPECT_FALSE(DbManager::hasTag("Banana", "/L/Data/a.kvx"));
    EXPECT_FALSE(DbManager::deleteTagEverywhere(""));
}

NoteContent TaggedNote(std::vector<std::vector<std::string>> tagsPerPage, bool locked) {
    NoteContent content;
    content.isLocked = locked;
    for (size_t i = 0; i < tagsPerPage.size(); ++i) {
        NotePageContent page;
        // The times are in microseconds and one second apart, so the tag rows show which page they
        // came from: page 0 is stored as 1700000000 and page 2 as 1700000002.
        page.lastEditedTime = 1'700'000'000'123'456 + static_cast<int64_t>(i) * 1'000'000;
        page.tags = tagsPerPage[i];
        content.pages.push_back(page);
    }
    content.pageCount = static_cast<int32_t>(content.pages.size());
    return content;
}

TEST_F(TagsTest, NotesGiveTheirTagRowsInOneTransaction) {
    reader_.notes["/L/Data/n.kvx"] = {TaggedNote({{"x", "y"}, {}, {"x"}}, false), ""};
    reader_.notes["/L/Data/p.kvx"] = {TaggedNote({{"locked"}}, true), "pw"};
    // The page without tags adds no row, and the others keep their own page numbers, so the rows
    // belong to pages 0, 0 and 2.
    ASSERT_TRUE(DbManager::syncTagsOfNote("/L/Data/n.kvx", nullptr));
    EXPECT_EQ(
        Sql("SELECT tag, pageIndex, ModifiedTime, IsLocked FROM TagInfo WHERE path = "
            "'/L/Data/n.kvx' ORDER BY rowid"),
        (std::vector<std::string>{"x|0|1700000000|0", "y|0|1700000000|0", "x|2|1700000002|0"}));
    // A note that does not open (no password) adds nothing and still succeeds.
    EXPECT_TRUE(DbManager::syncTagsOfNote("/L/Data/p.kvx", nullptr));
    EXPECT_TRUE(DbManager::syncTagsOfNote("/L/Data/missing.kvx", nullptr));
    EXPECT_EQ(DbManager::getTagInfoCount("/L/Data/p.kvx", "locked"), 0);
    const std::string password = "pw";
    // With the right password the note opens, and the lock state of its content goes into the row.
    ASSERT_TRUE(DbManager::syncTagsOfNote("/L/Data/p.kvx", &password));
    EXPECT_EQ(Sql("SELECT IsLocked FROM TagInfo WHERE path = '/L/Data/p.kvx'"),
              std::vector<std::string>{"1"});

    // Rebuilding: the old rows go, the note's current tags come back.
    reader_.notes["/L/Data/n.kvx"] = {TaggedNote({{"z"}}, false), ""};
    // The name suggests a plain deletion, but the rows of the given paths are removed and then
    // read anew from the notes. The fake reader does not know a.kvx, so that note ends up without
    // tags, and z of n.kvx is all that is left.
    ASSERT_TRUE(DbManager::deleteTagsWhere({"/L/Data/n.kvx", "/L/Data/a.kvx"}));
    EXPECT_EQ(Sql("SELECT tag FROM TagInfo WHERE path IN ('/L/Data/n.kvx', '/L/Data/a.kvx')"),
              std::vector<std::string>{"z"});

    // Without a reader of its own the layer reads through the document library: a note that is
    // not on disk adds no rows and keeps those there.
    setNoteReader(nullptr);
    EXPECT_TRUE(DbManager::syncTagsOfNote("/L/Data/n.kvx", nullptr));
    EXPECT_EQ(Sql("SELECT tag FROM TagInfo WHERE path = '/L/Data/n.kvx'"),
              std::vector<std::string>{"z"});
}

TEST_F(TagsTest, FailingAnyInsertLeavesTheTagRowsAsBefore) {
    reader_.notes["/L/Data/n.kvx"] = {TaggedNote({{"x", "y"}, {"z"}}, false), ""};
    reader_.notes["/L/Data/a.kvx"] = {TaggedNote({{"q"}}, false), ""};
    // Ordered by rowid, so the comparison also notices rows that were removed and added again in
    // another order.
    const auto before = Sql("SELECT tag, path, pageIndex FROM TagInfo ORDER BY rowid");
    const int rows = static_cast<int>(before.size());
    // n.kvx has three tags, so three inserts can fail. The table starts with nine rows: with n = 2
    // the trigger fires from ten rows on, so the first insert passes and the second is aborted.
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        Sql("DROP TRIGGER IF EXISTS fail_nth; CREATE TRIGGER fail_nth BEFORE INSERT ON TagInfo "
            "WHEN (SELECT COUNT(*) FROM TagInfo) >= " +
            std::to_string(rows + n - 1) + " BEGIN SELECT RAISE(ABORT, 'injected'); END;");
        LogCapture capture;
        EXPECT_FALSE(DbManager::syncTagsOfNote("/L/Data/n.kvx", nullptr));
        EXPECT_EQ(Sql("SELECT tag, path, pageIndex FROM TagInfo ORDER BY rowid"), before);
    }
    // deleteTagsWhere removes a.kvx's three rows first, then adds four: fail each of those.
    for (int n = 1; n <= 4; ++n) {
        // Nine rows less the three of a.kvx leave six, so the limits run from 6 to 9. With n = 4
        // three inserts pass at 6, 7 and 8 rows and the last one fails. The result has to equal
        // the state before the deletion as well, so removing and adding form one transaction.
        SCOPED_TRACE(n);
        Sql("DROP TRIGGER IF EXISTS fail_nth; CREATE TRIGGER fail_nth BEFORE INSERT ON TagInfo "
            "WHEN (SELECT COUNT(*) FROM TagInfo) >= " +
            std::to_string(rows - 3 + n - 1) + " BEGIN SELECT RAISE(ABORT, 'injected'); END;");
        LogCapture capture;
        EXPECT_FALSE(DbManager::deleteTagsWhere({"/L/Data/a.kvx", "/L/Data/n.kvx"}));
        EXPECT_EQ(Sql("SELECT tag, path, pageIndex FROM TagInfo ORDER BY rowid"), before);
    }
}

// ---- Text rows ----------------------------------------------------------------------------------

TEST_F(RowsTest, TextRowsAreFoundByTheirKeywordLiterally) {
    std::string id1, id2;
    ASSERT_TRUE(DbManager::makeTextInfoId(id1));
    ASSERT_TRUE(DbManager::makeTextInfoId(id2));
    EXPECT_EQ(id1.size(), 36u);
    EXPECT_NE(id1, id2);
    const std::string note = "/L/Data/a.kvx";
    // The texts come in pairs that a LIKE pattern would confuse: a_b taken as a pattern also
    // matches axb, and 100% also matches 1000. Page 0 holds two texts, which matters for the
    // deletion at the end.
    const struct {
        const char* text;
        int page;
    } texts[] = {{"plan a_b here", 2}, {"plan axb here", 1}, {"100% sure", 0},
                 {"1000 sure", 0},     {"back\\slash", 3},   {"ABC upper", 1}};
    int n = 0;
    for (const auto& t : texts) {
        TextInfoRecord r;
        r.TextInfoID = "id-" + std::to_string(n++);
        r.text = t.text;
        r.path = note;
        r.pageIndex = t.page;
        ASSERT_TRUE(DbManager::insertTextInfo(r));
    }
    TextInfoRecord empty;
    empty.path = note;
    // A row needs an id, so this record with only a path is refused. The next one is refused
    // because id-0 is already taken and the id is the primary key.
    EXPECT_FALSE(DbManager::insertTextInfo(empty));
    TextInfoRecord duplicate;
    duplicate.TextInfoID = "id-0";
    duplicate.path = note;
    EXPECT_FALSE(DbManager::insertTextInfo(duplicate));

    // Wildcard characters in a keyword stand for themselves, while ASCII letters match in either
    // case: abc finds "ABC upper" and PLAN finds both plans.
    const struct {
        const char* keyword;
        std::vector<std::string> found;
    } searches[] = {
        {"a_b", {"plan a_b here"}},
        {"100%", {"100% sure"}},
        {"\\s", {"back\\slash"}},
        {"abc", {"ABC upper"}},
        {"PLAN", {"plan a_b here", "plan axb here"}},
        {"missing", {}},
    };
    for (const auto& s : searches) {
        SCOPED_TRACE(s.keyword);
        const std::string keyword = s.keyword;
        std::vector<TextInfoRecord> list;
        EXPECT_EQ(DbManager::searchTextInfo(note, &keyword, false, list), !s.found.empty());
        std::vector<std::string> found;
        for (const auto& r : list) found.push_back(r.text);
        // The search was made without asking for an order, so the texts are sorted here before
        // they are compared.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, s.found);
        EXPECT_EQ(DbManager::searchTextInfoCount(note, &keyword, false),
                  static_cast<int>(s.found.size()));
    }
    std::vector<TextInfoRecord> all;
    // A null keyword matches every text of the note, and true asks for the rows in page order.
    ASSERT_TRUE(DbManager::searchTextInfo(note, nullptr, true, all));
    std::vector<int> order;
    for (const auto& r : all) order.push_back(r.pageIndex);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(all.size(), 6u);

    ASSERT_TRUE(DbManager::deleteTextInfoAt(note, 0));
    // Both texts of page 0 are removed, so four of the six remain.
    EXPECT_EQ(DbManager::searchTextInfoCount(note, nullptr, false), 4);
    ASSERT_TRUE(DbManager::renameTextInfoPath(note, "/L/Data/b.kvx"));
    EXPECT_EQ(DbManager::searchTextInfoCount("/L/Data/b.kvx", nullptr, false), 4);
    ASSERT_TRUE(DbManager::deleteTextInfo("/L/Data/b.kvx"));
    EXPECT_EQ(DbManager::searchTextInfoCount("/L/Data/b.kvx", nullptr, false), 0);
}

TEST_F(RowsTest, ForeignPageAndTextRowsReadAsData) {
    // Writes rows whose values do not fit their columns: words where numbers belong, NULLs, a blob
    // with a zero byte in the month, a text of a megabyte and bytes that are not valid UTF-8.
    // Reading has to give them back as data or as defaults and must not fail.
    Sql("INSERT INTO PageInfo (path, thumbnailPath, pageIndex, pageId, Latitude, Longitude, "
        "ModifiedTime, ModifiedTimeMMYY, pageIndexColor) VALUES ('/L/a.kvx', '../../etc/passwd', "
        "'seven', NULL, 'north', NULL, 'late', x'ff00fe', NULL);"
        "INSERT INTO TextInfo VALUES ('t1', replace(hex(zeroblob(524288)), '00', 'ab'), "
        "'/L/a.kvx', NULL);"
        "INSERT INTO TextInfo VALUES ('t2', x'c328ff', '/L/a.kvx', 1);");
    std::vector<PageInfoRecord> pages;
    ASSERT_TRUE(DbManager::getPageInfoList("/L/a.kvx", pages));
    EXPECT_EQ(pages[0].thumbnailPath, "../../etc/passwd");
    EXPECT_EQ(pages[0].pageIndex, 0);
    // The month holds the bytes ff, 00 and fe. All three arrive, so the length comes from SQLite
    // and the value does not end at the zero byte.
    EXPECT_EQ(pages[0].ModifiedTimeMMYY.size(), 3u);
    std::vector<TextInfoRecord> texts;
    ASSERT_TRUE(DbManager::searchTextInfo("/L/a.kvx", nullptr, true, texts));
    ASSERT_EQ(texts.size(), 2u);
    // SQLite sorts NULL before any number, so t1, which has no page index, comes first and t2 with
    // page 1 second.
    EXPECT_EQ(texts[0].text.size(), 1'048'576u);
    EXPECT_EQ(texts[1].text, "\xc3\x28\xff");
}

// ---- Account ------------------------------------------------------------------------------------

class AccountTest : public RowsTest {
protected:
    void SetUp() override {
        RowsTest::SetUp();
        // Hands DbManager a store kept in memory, so no test reaches the system's keychain. The
        // store is a member of this fixture, and TearDown takes it back before it is destroyed.
        DbManager::setSecretStore(&store_);
    }
    void TearDown() override {
        DbManager::setSecretStore(nullptr);
        RowsTest::TearDown();
    }
    std::vector<std::string> Rows() const {
        // quote() shows the type along with the value: text in single quotes, a blob as X'..' and
        // NULL without quotes. A plain SELECT would not tell these apart as clearly.
        return Sql("SELECT key || '=' || quote(value) FROM AppInfo ORDER BY key");
    }
    MemorySecretStore store_;
    const std::string token_ = "tok-3f9a2c77e1";
};

TEST_F(AccountTest, TokenLivesInTheStoreAndNeverInTheFileOrLog) {
    LogCapture capture(5);
    ASSERT_TRUE(DbManager::setNimbraAccount(token_, "user-1", "acct-1", true));
    // The second call replaces the account of the first: one row for each key remains, with the
    // later values.
    ASSERT_TRUE(DbManager::setNimbraAccount(token_, "user-2", "acct-2", false));
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"nimbraAccessToken='kavel-keychain:nimbraAccessToken'",
                                        "nimbraAccountId='acct-2'", "nimbraUserId='user-2'",
                                        "staySignedIn='0'"}));
    std::string token, user, account;
    ASSERT_TRUE(DbManager::getNimbraAuth(token, user));
    EXPECT_EQ(token, token_);
    EXPECT_EQ(user, "user-2");
    ASSERT_TRUE(DbManager::getNimbraAccountId(account));
    EXPECT_EQ(account, "acct-2");
    // Closed so that everything written is in the file when its bytes are searched for the token.
    // The search covers the whole file, including space that earlier rows may have used.
    DbManager::closeThreadConnection();
    EXPECT_EQ(kavel_test::ReadFile(dbPath()).find(token_), std::string::npos);
    for (const auto& line : LogCapture::lines) EXPECT_EQ(line.find(token_), std::string::npos);

    // Signing out has to empty both places, the AppInfo rows and the entry in the store.
    // Afterwards a read fails and leaves the caller's token as it was.
    ASSERT_TRUE(DbManager::clearNimbraAccount());
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(store_.size(), 0u);
    token = "kept";
    EXPECT_FALSE(DbManager::getNimbraAuth(token, user));
    EXPECT_EQ(token, "kept");
}

// The token has nowhere to go when the store refuses or none is set. The call then fails as a
// whole: not even the user and account ids are written, so no account is left half stored.
TEST_F(AccountTest, WithoutAStoreNothingIsWritten) {
    store_.setAvailable(false);
    LogCapture capture;
    EXPECT_FALSE(DbManager::setNimbraAccount(token_, "user", "acct", true));
    EXPECT_TRUE(Rows().empty());
    DbManager::setSecretStore(nullptr);
    EXPECT_FALSE(DbManager::setNimbraAccount(token_, "user", "acct", true));
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(DbManager::setNimbraAccount("", "user", "acct", true));
    EXPECT_FALSE(DbManager::setNimbraAccount(token_, "", "acct", true));
}

TEST_F(AccountTest, StoredTokenRowsOfOtherKindsAnswerSafely) {
    // Each case pairs a token row with a state of the store. A clear token is returned in any case
    // and moved into the store if that accepts it, which changes the row to the marker; if the
    // store refuses, the row keeps its text. A marker needs the entry in the store. Another
    // marker, a blob or NULL gives no token, and none of these rows is altered.
    const struct {
        const char* name;
        const char* value;  // SQL literal of the token row
        bool storeHoldsToken;
        bool storeAvailable;
        bool ok;
        const char* token;     // what getNimbraAuth gives
        const char* rowAfter;  // the token row afterwards
    } cases[] = {
        {"clear legacy value", "'legacy-token'", false, true, true, "legacy-token",
         "'kavel-keychain:nimbraAccessToken'"},
        {"clear value, keychain refuses", "'legacy-token'", false, false, true, "legacy-token",
         "'legacy-token'"},
        {"marker, entry missing", "'kavel-keychain:nimbraAccessToken'", false, true, false, nullptr,
         "'kavel-keychain:nimbraAccessToken'"},
        {"marker, keychain refuses", "'kavel-keychain:nimbraAccessToken'", true, false, false,
         nullptr, "'kavel-keychain:nimbraAccessToken'"},
        {"damaged marker", "'kavel-keychain:other'", true, true, false, nullptr,
         "'kavel-keychain:other'"},
        {"blob", "x'00ff'", true, true, false, nullptr, "X'00FF'"},
        {"null", "NULL", true, true, false, nullptr, "NULL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sql("DELETE FROM AppInfo; INSERT INTO AppInfo VALUES ('nimbraAccessToken', " +
            std::string(c.value) + "), ('nimbraUserId', 'user');");
        // The store is made available first because clearing and filling its entry need that; only
        // afterwards does it take the state the case asks for.
        store_.setAvailable(true);
        store_.remove(DbManager::kAccessTokenEntry);
        if (c.storeHoldsToken) store_.write(DbManager::kAccessTokenEntry, token_);
        store_.setAvailable(c.storeAvailable);
        // "none" stays in place when the call fails, so the comparison below also shows that no
        // partial token is handed out.
        std::string token = "none", user;
        LogCapture capture;
        EXPECT_EQ(DbManager::getNimbraAuth(token, user), c.ok);
        EXPECT_EQ(token, c.token ? c.token : "none");
        EXPECT_EQ(Sql("SELECT quote(value) FROM AppInfo WHERE key = 'nimbraAccessToken'"),
                  std::vector<std::string>{c.rowAfter});
    }
    store_.setAvailable(true);
    std::string moved;
    ASSERT_TRUE(store_.read(DbManager::kAccessTokenEntry, moved));
}

// Lets each of the four keys fail once on insertion and once on deletion, eight runs in all. After
// every failure the AppInfo rows have to be exactly those of user-1.
TEST_F(AccountTest, FailingAnyStatementLeavesTheAccountAsBefore) {
    ASSERT_TRUE(DbManager::setNimbraAccount(token_, "user-1", "acct-1", true));
    const auto before = Rows();
    const char* keys[] = {"nimbraAccessToken", "nimbraUserId", "nimbraAccountId", "staySignedIn"};
    for (const char* event : {"INSERT", "DELETE"}) {
        for (const char* key : keys) {
            SCOPED_TRACE(std::string(event) + " " + key);
            // Inside a trigger SQLite offers the row as NEW for an INSERT and as OLD for a DELETE,
            // so the condition on the key needs the name that fits the event.
            const std::string row = std::string(event) == "INSERT" ? "NEW" : "OLD";
            Sql(std::string("DROP TRIGGER IF EXISTS fail_key; CREATE TRIGGER fail_key BEFORE ") +
                event + " ON AppInfo WHEN " + row + ".key = '" + key +
                "' BEGIN SELECT RAISE(ABORT, 'injected'); END;");
            LogCapture capture;
            // Storing a new account fails under the DELETE triggers as well as the INSERT ones, so
            // both belong to the work that is undone together.
            EXPECT_FALSE(DbManager::setNimbraAccount("other-token", "user-2", "acct-2", false));
            EXPECT_EQ(Rows(), before);
            if (std::string(event) == "DELETE") {
                EXPECT_FALSE(DbManager::clearNimbraAccount());
                EXPECT_EQ(Rows(), before);
            }
        }
    }
}

// The address is of no use without the port. Until the rows exist the call answers false and
// leaves both strings as they were.
TEST_F(AccountTest, ProxyNeedsBothRows) {
    std::string address = "a", port = "p";
    EXPECT_FALSE(DbManager::getNimbraProxy(address, port));
    EXPECT_EQ(address, "a");
    EXPECT_EQ(port, "p");
    Sql("INSERT INTO AppInfo VALUES ('nimbraProxyIP', '10.0.0.1'), ('nimbraProxyPort', '8080')");
    ASSERT_TRUE(DbManager::getNimbraProxy(address, port));
    EXPECT_EQ(address + ":" + port, "10.0.0.1:8080");
}

// ---- Recycle bin and sync details ---------------------------------------------------------------

// Thirteen row writes echo their statement (placeholders, never values) framed by line breaks;
// every other write prints nothing.
TEST_F(RowsTest, OnlyTheListedRowWritesEchoTheirStatement) {
    // Every value written here contains "echo-secret", so a single search of the output is enough
    // to catch any of them in an echo.
    const std::string note = "/L/Data/echo-secret.kvx";
    FileRecord file = MakeRow("/L/Data/", "echo-secret.kvx");
    DeletedFileRecord trashed;
    trashed.deletedPath = "/T/echo-secret.kvx";
    FileDetailRecord detail;
    detail.synckey = "echo-secret-key";
    detail.fileDetailPath = "a.page";
    TagInfoRecord tag;
    tag.tag = "echo-secret-tag";
    tag.path = note;
    TextInfoRecord text;
    text.TextInfoID = "echo-secret-text";
    text.text = "echo-secret words";
    text.path = note;
    // The order of the writes matters, because later entries work on the rows of earlier ones.
    // Page 1 is inserted, updated and shifted to 2, then deleted at 2; page 0 is left for the
    // rename, and the removal after it uses the renamed path. The files, tags and texts likewise
    // exist before they are changed or deleted.
    const struct {
        const char* name;
        const char* statement;  // the start of the echo; null for a write that prints nothing
        std::function<bool()> run;
    } writes[] = {
        {"insertFileRecord", "INSERT INTO Files", [&] { return DbManager::insertFile(file); }},
        {"updateFile", nullptr, [&] { return DbManager::updateFile(file); }},
        {"deleteFilesWithoutPath", nullptr, [] { return DbManager::deleteFilesWithoutPath(); }},
        {"insertDeletedFile", "INSERT INTO DeletedFiles",
         [&] { return DbManager::insertDeletedFile(trashed); }},
        {"deleteDeletedFile", "DELETE FROM DeletedFiles",
         [&] { return DbManager::deleteDeletedFile(trashed.deletedPath); }},
        {"insertDetailItem", "INSERT INTO FileDetail",
         [&] { return DbManager::insertDetailItem(detail); }},
        {"deleteDetailItem", "DELETE FROM FileDetail",
         [&] { return DbManager::deleteDetailItem(detail.synckey, detail.fileDetailPath); }},
        {"deleteSyncKeyItem", "DELETE FROM FileDetail",
         [&] { return DbManager::deleteSyncKeyItem(detail.synckey); }},
        {"insertPageInfoList", "INSERT INTO PageInfo",
         [&] { return DbManager::insertPageInfoList({Page(note, 0)}); }},
        {"insertPageInfo", "INSERT INTO PageInfo",
         [&] { return DbManager::insertPageInfo(Page(note, 1)); }},
        {"updatePageInfo", "UPDATE PageInfo",
         [&] { return DbManager::updatePageInfo(Page(note, 1)); }},
        {"shiftPageIndex", "UPDATE PageInfo",
         [&] { return DbManager::shiftPageIndex(note, 1, true); }},
        {"deletePageInfoAt", "DELETE FROM PageInfo",
         [&] { return DbManager::deletePageInfoAt(note, 2); }},
        {"renamePageInfoPath", nullptr,
         [&] { return DbManager::renamePageInfoPath(note, note + ".moved"); }},
        {"deletePageInfo", nullptr, [&] { return DbManager::deletePageInfo(note + ".moved"); }},
        {"insertTag", "INSERT INTO TagInfo", [&] { return DbManager::insertTag(tag); }},
        {"renameTag", nullptr, [&] { return DbManager::renameTag(tag.tag, tag.tag + "2"); }},
        {"deleteTagsOfPath", nullptr, [&] { return DbManager::deleteTagsOfPath(note); }},
        {"insertTextInfo", "INSERT INTO TextInfo", [&] { return DbManager::insertTextInfo(text); }},
        {"deleteTextInfo", nullptr, [&] { return DbManager::deleteTextInfo(note); }},
        {"deleteFile", nullptr, [&] { return DbManager::deleteFile(file.path); }},
    };
    for (const auto& write : writes) {
        SCOPED_TRACE(write.name);
        // Capturing ends before the first check, so that a failure message is not swallowed along
        // with the echo.
        testing::internal::CaptureStdout();
        const bool ok = write.run();
        const std::string echo = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ok);
        // A write without a listed statement must print nothing at all, so the checks of the
        // echo's form are skipped for it.
        if (!write.statement) {
            EXPECT_EQ(echo, "");
            continue;
        }
        EXPECT_EQ(echo.rfind(std::string("\n") + write.statement, 0), 0u) << echo;
        EXPECT_EQ(echo.back(), '\n');
        EXPECT_EQ(echo.find("echo-secret"), std::string::npos) << echo;
    }
}

// With the echo turned off the same writes print nothing and still write their rows; turned on
// again, they echo.
TEST_F(RowsTest, StatementEchoCanBeTurnedOff) {
    // Turns the echo back on when the test is left by any path, including an ASSERT that returns
    // early. The setting belongs to DbManager and not to this fixture, and later tests check for
    // the echo.
    struct EchoRestored {
        ~EchoRestored() { DbManager::setStatementEcho(true); }
    } restored;
    ASSERT_TRUE(DbManager::statementEcho());
    DbManager::setStatementEcho(false);
    EXPECT_FALSE(DbManager::statementEcho());
    const std::string note = "/L/Data/quiet.kvx";
    TagInfoRecord tag;
    tag.tag = "quiet-tag";
    tag.path = note;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(DbManager::insertFile(MakeRow("/L/Data/", "quiet.kvx")));
    EXPECT_TRUE(DbManager::insertPageInfoList({Page(note, 0), Page(note, 1)}));
    EXPECT_TRUE(DbManager::insertTag(tag));
    EXPECT_TRUE(DbManager::deletePageInfoAt(note, 1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Silence alone could also mean that nothing was written, so the row is read back.
    DbCondition byPath;
    ASSERT_TRUE(DbManager::makeFileListCondition(6, note, byPath));
    FileRecord read;
    EXPECT_TRUE(DbManager::get(byPath, read));
    EXPECT_EQ(read.path, note);

    DbManager::setStatementEcho(true);
    testing::internal::CaptureStdout();
    // A new page row shows that the echo is back; it uses index 1, which was deleted above.
    EXPECT_TRUE(DbManager::insertPageInfo(Page(note, 1)));
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("\nINSERT INTO PageInfo", 0), 0u);
}

TEST_F(RowsTest, TrashAndDetailRows) {
    for (const char* name : {"x.kvx", "y.kvx"}) {
        DeletedFileRecord r;
        r.deletedPath = std::string("/T/") + name;
        r.deletedFolder = "/T/";
        r.originPath = std::string("/L/") + name;
        r.originName = name;
        r.originFolder = "/L/";
        ASSERT_TRUE(DbManager::insertDeletedFile(r));
    }
    DbCondition byPath;
    // The conditions for these tables are built by hand from a column and a bound value, since the
    // numbered kinds serve the Files listing.
    byPath.where(DbColumn::DeletedPath, "=", std::string("/T/y.kvx"));
    DeletedFileRecord found;
    ASSERT_TRUE(DbManager::getDeletedFile(byPath, found));
    EXPECT_EQ(found.originPath, "/L/y.kvx");
    DbCondition inTrash;
    inTrash.where(DbColumn::DeletedFolder, "=", std::string("/T/"));
    EXPECT_EQ(DbManager::getDeletedFileCount(&inTrash), 2);
    EXPECT_EQ(DbManager::getDeletedFileCount(nullptr), 2);
    std::vector<DeletedFileRecord> trash;
    ASSERT_TRUE(DbManager::getDeletedFileList(&inTrash, trash));
    EXPECT_EQ(trash.size(), 2u);
    ASSERT_TRUE(DbManager::deleteDeletedFile("/T/x.kvx"));
    // Deleting a path that is not in the trash succeeds and removes nothing, so the count after it
    // is 1 and not 0.
    ASSERT_TRUE(DbManager::deleteDeletedFile("/T/none.kvx"));
    EXPECT_EQ(DbManager::getDeletedFileCount(nullptr), 1);

    for (const char* file : {"a.page", "b.page"}) {
        FileDetailRecord d;
        d.synckey = "key-1";
        d.fileDetailPath = file;
        d.dirty = 1;
        d.checksum = "deadbeefé";
        ASSERT_TRUE(DbManager::insertDetailItem(d));
    }
    std::vector<FileDetailRecord> details;
    DbCondition ofKey;
    ofKey.where(DbColumn::SyncKey, "=", std::string("key-1"));
    ASSERT_TRUE(DbManager::getDetailItemList(&ofKey, details));
    ASSERT_EQ(details.size(), 2u);
    // The checksum comes back in upper case. Only ASCII letters are changed, so the two bytes of
    // the accented letter pass through untouched.
    EXPECT_EQ(details[0].checksum, "DEADBEEFé");  // ASCII letters only
    EXPECT_EQ(details[0].dirty, 1);
    ASSERT_TRUE(DbManager::deleteDetailItem("key-1", "a.page"));
    // Deleting a detail takes both the sync key and the path, so b.page stays. deleteSyncKeyItem
    // below takes only the key and removes whatever is left under it.
    EXPECT_EQ(DbManager::getDetailItemCount(&ofKey), 1);
    ASSERT_TRUE(DbManager::deleteSyncKeyItem("key-1"));
    EXPECT_EQ(DbManager::getDetailItemCount(nullptr), 0);
}

}  // namespace
