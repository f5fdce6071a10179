#include "DbManager/DbManager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "LibraryDbFixture.h"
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
    DbOrder byPath;
    EXPECT_TRUE(DbManager::makeFileListOrder(9, 0, 0, byPath));
    std::vector<FileRecord> rows;
    DbManager::getFileList(&condition, &byPath, rows);
    return Paths(rows);
}

// ---- Schema and database file -----------------------------------------------------------------

using SchemaTest = LibraryDbTest;

TEST_F(SchemaTest, NewDatabaseHoldsTheElevenTablesAsSQLiteKeepsThemAndTheIndexes) {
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
    const auto indexes = Sql(
        "SELECT tbl_name || '(' || name || ')' FROM sqlite_master WHERE type='index' AND sql IS "
        "NOT NULL ORDER BY name");
    for (const char* expected :
         {"Files(Files_FolderPath)", "PageInfo(PageInfo_path)", "TempPageInfo(TempPageInfo_path)",
          "TextInfo(TextInfo_path)", "TagInfo(TagInfo_path)", "TagInfo(TagInfo_tag)"})
        EXPECT_NE(std::find(indexes.begin(), indexes.end(), expected), indexes.end()) << expected;
    // A page lookup by note path uses the index instead of scanning the table.
    const auto plan = Sql("EXPLAIN QUERY PLAN SELECT * FROM PageInfo WHERE path = 'x'");
    ASSERT_FALSE(plan.empty());
    EXPECT_NE(plan[0].find("PageInfo_path"), std::string::npos) << plan[0];
}

TEST_F(SchemaTest, NewDatabaseIsPrivateToTheUser) {
    ASSERT_TRUE(DbManager::insertFile(MakeRow("/L/", "a.kvx")));
    struct stat st {};
    ASSERT_EQ(::stat(dbPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir() / "Kavel").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Nothing of the private build name is left beside it.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir() / "Kavel"))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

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
    EXPECT_EQ(DbManager::getFileCount(nullptr), 1);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM sqlite_master WHERE type='table'"),
              std::vector<std::string>{"11"});
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM sqlite_master WHERE name='TagInfo_path'"),
              std::vector<std::string>{"1"});
}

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
        DbManager::setDatabasePath(other);
        ASSERT_TRUE(DbManager::insertFile(MakeRow("/L/", "c.kvx")));
        ASSERT_TRUE(DbManager::insertFile(MakeRow("/L/", "d.kvx")));
        DbManager::setDatabasePath(dbPath());
    }
    EXPECT_EQ(DbManager::getFileCount(nullptr), 1);
    ASSERT_EQ(::rename(other.c_str(), dbPath().c_str()), 0);
    EXPECT_EQ(DbManager::getFileCount(nullptr), 2);
}

// Files that are no database of ours: every operation fails with one log line and the last
// error, and the file keeps its bytes.
TEST_F(SchemaTest, ForeignFilesFailEveryOperationAndStayUnchanged) {
    // A real database with rows, to cut short and to give other columns.
    const std::string good = dir() / "good.db";
    DbManager::setDatabasePath(good);
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(DbManager::insertFile(MakeRow("/L/", "n" + std::to_string(i) + ".kvx")));
    DbManager::closeThreadConnection();
    const std::string goodBytes = kavel_test::ReadFile(good);
    ASSERT_GT(goodBytes.size(), 8192u);

    std::string randomBytes;
    std::srand(7);
    for (int i = 0; i < 4096; ++i) randomBytes += static_cast<char>(std::rand() & 0xff);
    const std::string zipBytes = std::string("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10) +
                                 std::string(40, '\x01') + std::string("PK\x05\x06", 4) +
                                 std::string(18, '\0');

    struct Case {
        const char* name;
        std::string bytes;  // empty name of bytes with folder set: a folder
        bool folder;
        const char* sql;  // or a database made by this SQL
    };
    const Case cases[] = {
        {"empty file", "", false, nullptr},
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
        const std::string before = c.folder ? "" : kavel_test::ReadFile(path);
        DbManager::setDatabasePath(path);
        DbCondition live;
        DbManager::makeFileListCondition(8, "", live);
        FileRecord record;
        std::vector<FileRecord> rows;
        std::string text = "kept";
        struct Op {
            const char* name;
            std::function<bool()> run;
        };
        const Op ops[] = {
            {"getFileCount", [&] { return DbManager::getFileCount(&live) != 0; }},
            {"insertFileRecord",
             [&] {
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
            LogCapture capture;
            Orvi::Error::SetError(0);
            EXPECT_FALSE(op.run());
            EXPECT_NE(Orvi::Error::GetError(), 0u);
            ASSERT_EQ(LogCapture::lines.size(), 1u);
            EXPECT_EQ(LogCapture::lines[0].rfind(
                          std::string("[CORE] DbManager::") + op.name + "() - FAIL ", 0),
                      0u)
                << LogCapture::lines[0];
            EXPECT_EQ(LogCapture::lines[0].find("/L/"), std::string::npos);
        }
        EXPECT_TRUE(rows.empty());
        EXPECT_EQ(text, "kept");
        if (!c.folder) {
            EXPECT_EQ(kavel_test::ReadFile(path), before);
        }
    }
}

TEST_F(SchemaTest, BusyDatabaseFailsAfterTheTimeOutWithoutAPartialAnswer) {
    ASSERT_TRUE(DbManager::insertFile(MakeRow("/L/", "a.kvx")));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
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
    EXPECT_TRUE(DbManager::get(byPath, record));
}

// ---- Column names -----------------------------------------------------------------------------

TEST(ColumnNameTest, TableGivesTheNamesAndLeavesTheTargetForGaps) {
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
        auto wide = kavel_test::Str("before");
        DbManager::getColumnName(*wide, c.index);
        EXPECT_EQ(kavel_test::Utf8(*wide), c.name ? c.name : "before");
    }
}

// ---- Files table ------------------------------------------------------------------------------

using FilesTest = LibraryDbTest;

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
    const std::string echo = testing::internal::GetCapturedStdout();
    // The statement is echoed with its placeholders, never with the values.
    EXPECT_EQ(echo.rfind("\nINSERT INTO Files (path, name, GoogleId,", 0), 0u) << echo;
    EXPECT_NE(echo.find("VALUES (?, ?, ?"), std::string::npos);
    EXPECT_EQ(echo.find("quoted"), std::string::npos);
    EXPECT_EQ(echo.back(), '\n');

    DbCondition byPath;
    ASSERT_TRUE(DbManager::makeFileListCondition(6, full.path, byPath));
    FileRecord read;
    ASSERT_TRUE(DbManager::get(byPath, read));
    ExpectSameRecord(read, full);

    FileRecord changed = full;
    changed.name = "renamed";
    changed.ModifiedTime = -1;
    changed.HasTag = 0;
    changed.IsFolder = 200;  // any non-zero flag is stored as 1
    ASSERT_TRUE(DbManager::updateFile(changed));
    ASSERT_TRUE(DbManager::get(byPath, read));
    changed.IsFolder = 1;
    ExpectSameRecord(read, changed);

    ASSERT_TRUE(DbManager::deleteFile(full.path));
    EXPECT_FALSE(DbManager::get(byPath, read));
}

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

TEST_F(FilesTest, ChangesOfMissingPathsSucceedAndChangeNothing) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(DbManager::insertFile(MakeRow("/L/", "a.kvx")));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(DbManager::updateFile(MakeRow("/L/", "zz.kvx")));
    EXPECT_TRUE(DbManager::deleteFile("/L/zz.kvx"));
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
        EXPECT_EQ(DbManager::updateFileIntColumn(path, c.column, c.value), c.ok);
        if (!c.ok) {
            EXPECT_EQ(LogCapture::lines.size(), 1u);
        }
        if (c.stored) {
            const std::string name = DbManager::columnName(c.column);
            EXPECT_EQ(Sql("SELECT " + name + " FROM Files"), std::vector<std::string>{c.stored});
        }
    }

    SqlOn(dbPath(), "UPDATE Files SET HasTag = 7, ModifiedTime = 42, sync1 = NULL");
    uint8_t flag = 0;
    int32_t flag32 = 0;
    int64_t number = 0;
    std::string text = "kept";
    EXPECT_TRUE(DbManager::getFileBoolColumn(path, DbColumn::HasTag, flag));
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(DbManager::getFileFlagColumn(path, DbColumn::ModifiedTime, flag32));
    EXPECT_EQ(flag32, 1);
    EXPECT_TRUE(DbManager::getFileIntColumn(path, DbColumn::ModifiedTime, number));
    EXPECT_EQ(number, 42);
    EXPECT_TRUE(DbManager::getFileStringColumn(path, DbColumn::Sync1, text));
    EXPECT_EQ(text, "");
    text = "kept";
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
    DbManager::makeFileListOrder(9, 2, 0, two);
    std::vector<FileRecord> rows;
    EXPECT_TRUE(DbManager::getFileList(&inF, &two, rows));
    EXPECT_EQ(Paths(rows), (std::vector<std::string>{"/L/F/n0.kvx", "/L/F/n1.kvx"}));

    DbCondition none;
    DbManager::makeFileListCondition(4, "/L/G/", none);
    rows.clear();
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
    row.dirty = 5;
    ASSERT_TRUE(DbManager::get(a, row));
    EXPECT_EQ(row.name, "");
    EXPECT_EQ(row.dirty, 0);  // a NULL number reads as the new record's default
    EXPECT_EQ(row.CoverType, 0);
    EXPECT_EQ(row.FileSize, 2);
    DbCondition b;
    DbManager::makeFileListCondition(7, "/L/b.kvx", b);
    ASSERT_TRUE(DbManager::get(b, row));
    EXPECT_EQ(row.name.size(), 1'048'576u);

    // A number a 32-bit field cannot hold fails the read instead of wrapping.
    SqlOn(dbPath(), "UPDATE Files SET CoverType = 5000000000 WHERE path = '/L/a.kvx'");
    LogCapture capture;
    EXPECT_FALSE(DbManager::get(a, row));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_DATA);
}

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
    for (int c = DbColumn::IsScribletMemo; c >= DbColumn::Path; --c)
        columns += std::string(columns.empty() ? "" : ", ") + DbManager::columnName(c);
    SQLiteQuery query = db.runQuery("SELECT " + columns + " FROM Files");
    FileRecord read;
    ASSERT_TRUE(DbManager::readFileRecord(query, read));
    ExpectSameRecord(read, FullRecord());
    query.finish();

    SQLiteQuery partial = db.runQuery("SELECT path FROM Files");
    EXPECT_FALSE(DbManager::readFileRecord(partial, read));
    std::string text;
    EXPECT_FALSE(DbManager::readStringColumn(partial, "Path", text));
    EXPECT_FALSE(DbManager::readStringColumn(partial, nullptr, text));
    EXPECT_TRUE(DbManager::readStringColumn(partial, "path", text));
}

// ---- Conditions and orders ----------------------------------------------------------------------

class FileListTest : public LibraryDbTest {
protected:
    void SetUp() override {
        LibraryDbTest::SetUp();
        DbManager::setScribletFolderPath("/L/Data/Scriblet");
        auto add = [](FileRecord r) { ASSERT_TRUE(DbManager::insertFile(r)); };
        testing::internal::CaptureStdout();
        add(MakeRow("/L/", "Data", true));
        add(MakeRow("/L/Data/", "a.kvx"));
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
        add(MakeRow("/L/", "Data2", true));
        FileRecord locked2 = MakeRow("/L/Data2/", "c.kvx");
        locked2.IsLocked = 1;
        add(locked2);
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
    const std::vector<std::string> underData = {
        "/L/Data/.hidden.kvx",   "/L/Data/A.kvx",     "/L/Data/Scriblet/m.kvx", "/L/Data/a.kvx",
        "/L/Data/q'uo\"te;.kvx", "/L/Data/sub/b.kvx", "/L/Data/sub/n.kvx"};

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
        EXPECT_EQ(DbManager::getFileCount(&condition), static_cast<int>(c.rows.size()));
    }
}

TEST_F(FileListTest, KindsWithoutAConditionAndTheCallersCondition) {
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
    EXPECT_FALSE(DbManager::makeFileListCondition(14, "sub", folders));
    ASSERT_TRUE(DbManager::makeFileListCondition(14, named, folders));
    EXPECT_EQ(Select(folders), std::vector<std::string>{"/L/Data/sub"});
    // Composed further by the caller.
    DbCondition both;
    DbManager::makeFileListCondition(4, "/L/Data/", both);
    DbManager::makeFileListCondition(13, "55", both);
    EXPECT_TRUE(Select(both).empty());
    DbCondition invalid;
    invalid.column(41);
    EXPECT_FALSE(invalid.valid());
    std::vector<FileRecord> rows;
    LogCapture capture;
    EXPECT_FALSE(DbManager::getFileList(&invalid, nullptr, rows));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_ARG);
}

TEST_F(LibraryDbTest, OrderKindsSortAsTheyName) {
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
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.ModifiedTime > b.ModifiedTime;
    }));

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
    DbManager::makeFileListOrder(9, 2, 1, page);
    rows.clear();
    ASSERT_TRUE(DbManager::getFileList(nullptr, &page, rows));
    EXPECT_EQ(Paths(rows), (std::vector<std::string>{"/O/C.kvx", "/O/a.kvx"}));
}

// ---- Threads ------------------------------------------------------------------------------------

// Eight threads write and read one file at once for a while (KAVEL_DB_STRESS_SECONDS, 10 by
// default): no operation fails and the file stays sound.
TEST_F(LibraryDbTest, EightThreadsShareTheFile) {
    const char* configured = std::getenv("KAVEL_DB_STRESS_SECONDS");
    const int seconds = configured ? std::max(1, std::atoi(configured)) : 10;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::atomic<int> failures{0};
    std::atomic<int> operations{0};
    std::vector<std::thread> threads;
    testing::internal::CaptureStdout();
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            const std::string folder = "/T/" + std::to_string(t) + "/";
            int i = 0;
            while (std::chrono::steady_clock::now() < end) {
                FileRecord r = MakeRow(folder, std::to_string(i) + ".kvx");
                r.ModifiedTime = i;
                bool ok = DbManager::insertFile(r);
                r.FileSize = i * 2;
                ok = ok && DbManager::updateFile(r);
                DbCondition mine;
                DbManager::makeFileListCondition(4, folder, mine);
                ok = ok && DbManager::getFileCount(&mine) == (i % 10) + 1;
                std::vector<FileRecord> rows;
                ok = ok && DbManager::getFileList(&mine, nullptr, rows) &&
                     static_cast<int>(rows.size()) == (i % 10) + 1;
                DbCondition everyone;
                DbManager::makeFileListCondition(3, "/T", everyone);
                ok = ok && DbManager::getFileCount(&everyone) > 0;
                if (i % 10 == 9) {
                    // Keep ten rows a thread at most.
                    for (int k = i - 9; k <= i; ++k)
                        ok = ok && DbManager::deleteFile(folder + std::to_string(k) + ".kvx");
                }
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
    EXPECT_EQ(Sql("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

}  // namespace
