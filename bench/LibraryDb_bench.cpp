// The library database layer against one prepared plain sqlite3 statement of the same columns,
// on the shared 10,000-note library.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DbManager/DbAccess.h"
#include "DbManager/DbManager.h"
#include "LibraryFixture.h"

namespace {

using bench_library::SharedLibrary;

// The order here is a contract with PlainQuery::Run, which reads the 33 columns by position and
// not by name. A column added, dropped or moved here needs the same change there, or each later
// value lands in the wrong field without any error.
const char* const kColumns =
    "path, name, GoogleId, EvernoteId, ModifiedTime, FileSize, IsLocked, HasFavorites, "
    "HasVoiceRecord, HasTag, TemplateType, CoverType, FolderPath, IsFolder, ChildFolderCount, "
    "InnerNoteCount, LastEditedPageIndex, account_name, account_type, dirty, deleted, sync1, "
    "sync2, sync3, sync4, ChangeOrder, syncpath, syncname, nimbraPathChecksum, EvernoteNoteId, "
    "EvernoteResourceId, EvernoteSyncTime, isScribletMemo";

// Points the layer at the shared library (its first open adds the indexes).
void UseLibrary() {
    // The path must be set before the open. The argument also triggers the build of the whole
    // library on first use, so every benchmark calls this ahead of its timed loop.
    DbManager::setDatabasePath(SharedLibrary().dbPath);
    DbManager::openDatabase();
}

// What a caller with plain sqlite3 would do: one prepared statement, rows copied into records.
class PlainQuery {
public:
    // Opens its own connection and prepares the statement once, so the timed loops pay for
    // binding, stepping and copying but not for parsing SQL. The open flags do not include
    // SQLITE_OPEN_CREATE, so the database file must already exist; SharedLibrary() has built it by
    // the time it returns the path.
    explicit PlainQuery(const std::string& sql) {
        sqlite3_open_v2(SharedLibrary().dbPath.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement_, nullptr);
    }
    ~PlainQuery() {
        // Finalize comes first because sqlite3_close refuses to close a connection that still has
        // prepared statements.
        sqlite3_finalize(statement_);
        sqlite3_close(db_);
    }
    // Binds the single parameter, copies each result row into a fresh record and leaves the
    // statement ready for the next call. The SQL must select kColumns in order and hold one
    // placeholder. No match gives an empty vector.
    std::vector<FileRecord> Run(const std::string& value) {
        std::vector<FileRecord> rows;
        sqlite3_bind_text(statement_, 1, value.c_str(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
        while (sqlite3_step(statement_) == SQLITE_ROW) {
            FileRecord& r = rows.emplace_back();
            int i = 0;
            // The readers below share the column counter i, and each call moves it on by one. The
            // text pointer is fetched before the byte count, so the count refers to the UTF-8
            // form. A NULL column yields a null pointer and zero bytes, which becomes an empty
            // string.
            auto text = [&](std::string& out) {
                const auto* p = sqlite3_column_text(statement_, i);
                out.assign(p ? reinterpret_cast<const char*>(p) : "",
                           static_cast<size_t>(sqlite3_column_bytes(statement_, i)));
                ++i;
            };
            auto i64 = [&](int64_t& out) { out = sqlite3_column_int64(statement_, i++); };
            auto i32 = [&](int32_t& out) {
                out = static_cast<int32_t>(sqlite3_column_int64(statement_, i++));
            };
            // Any nonzero integer becomes 1, and 0 or NULL becomes 0.
            auto flag = [&](uint8_t& out) { out = sqlite3_column_int64(statement_, i++) != 0; };
            // The comma operator evaluates from left to right, so these calls take the columns
            // strictly in the order of kColumns. Putting them in the arguments of one function
            // call would lose that guarantee.
            text(r.path), text(r.name), text(r.GoogleId), text(r.EvernoteId);
            i64(r.ModifiedTime), i64(r.FileSize), flag(r.IsLocked), flag(r.HasFavorites);
            flag(r.HasVoiceRecord), flag(r.HasTag), i32(r.TemplateType), i32(r.CoverType);
            text(r.FolderPath), flag(r.IsFolder), i32(r.ChildFolderCount);
            i32(r.InnerNoteCount), i32(r.LastEditedPageIndex), text(r.account_name);
            text(r.account_type), i32(r.dirty), i32(r.deleted), text(r.sync1), text(r.sync2);
            text(r.sync3), text(r.sync4), i32(r.ChangeOrder), text(r.syncpath);
            text(r.syncname), text(r.nimbraPathChecksum), text(r.EvernoteNoteId);
            text(r.EvernoteResourceId), i64(r.EvernoteSyncTime), i32(r.isScribletMemo);
        }
        // Without the reset, the bind in the next Run would be refused. It also ends the read, so
        // this connection does not keep a shared lock on the file while others write.
        sqlite3_reset(statement_);
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

// Listing the notes of one folder (condition kind 4, order kind 1).
void BM_ListFolder_DbManager(benchmark::State& state) {
    // Done before the loop, so neither the library build nor the first open is timed.
    UseLibrary();
    int folder = 0;
    for (auto _ : state) {
        DbCondition condition;
        DbManager::makeFileListCondition(4, SharedLibrary().FolderPath(folder), condition);
        DbOrder order;
        DbManager::makeFileListOrder(1, 0, 0, order);
        std::vector<FileRecord> rows;
        DbManager::getFileList(&condition, &order, rows);
        // The fixture puts 20 notes in each folder, and the folder's own row is filed under the
        // root, so exactly 20 rows must come back. The check keeps a query that finds nothing from
        // passing as a fast one.
        if (rows.size() != bench_library::kNotesPerFolder) state.SkipWithError("wrong rows");
        benchmark::DoNotOptimize(rows.data());
        // Moves to another folder on each iteration, so the same 20 rows are not read over and
        // over. After folder 499 it returns to 0.
        folder = (folder + 1) % bench_library::kFolders;
    }
}
BENCHMARK(BM_ListFolder_DbManager);

void BM_ListFolder_PlainSqlite(benchmark::State& state) {
    // Also needed on the plain side: the layer's first open adds the indexes, so both sides query
    // the same schema whichever benchmark runs first.
    UseLibrary();
    // The sort matters to the cost as well as to the result. Within one fixture folder
    // neighbouring notes have times 7 apart, modulo 1000, so the 20 times all differ and the name
    // comparison never has to break a tie.
    PlainQuery query(std::string("SELECT ") + kColumns +
                     " FROM Files WHERE FolderPath = ? AND deleted = 0 ORDER BY IsFolder DESC, "
                     "ModifiedTime DESC, name COLLATE NOCASE ASC");
    int folder = 0;
    for (auto _ : state) {
        auto rows = query.Run(SharedLibrary().FolderPath(folder));
        if (rows.size() != bench_library::kNotesPerFolder) state.SkipWithError("wrong rows");
        benchmark::DoNotOptimize(rows.data());
        folder = (folder + 1) % bench_library::kFolders;
    }
}
BENCHMARK(BM_ListFolder_PlainSqlite);

// Reading the live row of one note by its path (condition kind 6).
void BM_RowByPath_DbManager(benchmark::State& state) {
    UseLibrary();
    int note = 0;
    for (auto _ : state) {
        DbCondition condition;
        // Both indexes stay within the fixture's ranges of 500 folders and 20 notes. For example,
        // note 1204 asks for folder 204 and note 4 in it.
        DbManager::makeFileListCondition(
            6, SharedLibrary().NotePath(note % bench_library::kFolders, note % 20), condition);
        FileRecord record;
        if (!DbManager::get(condition, record)) state.SkipWithError("no row");
        benchmark::DoNotOptimize(record.path.data());
        // The stride of 7 makes successive lookups hit different folders: 0, 7, 14 and so on,
        // wrapping at 10,000.
        note = (note + 7) % 10000;
    }
}
BENCHMARK(BM_RowByPath_DbManager);

void BM_RowByPath_PlainSqlite(benchmark::State& state) {
    UseLibrary();
    PlainQuery query(std::string("SELECT ") + kColumns +
                     " FROM Files WHERE path = ? AND deleted = 0 LIMIT 1");
    int note = 0;
    for (auto _ : state) {
        // Picks paths by the same sequence as the DbManager benchmark, so the two look up the same
        // rows in the same order.
        auto rows = query.Run(SharedLibrary().NotePath(note % bench_library::kFolders, note % 20));
        if (rows.size() != 1) state.SkipWithError("no row");
        benchmark::DoNotOptimize(rows.data());
        note = (note + 7) % 10000;
    }
}
BENCHMARK(BM_RowByPath_PlainSqlite);

}  // namespace

namespace {

// Builds 500 rows with page indexes 0 to 499 and a different pageId and thumbnail path for each.
// The reference p is used only within its own turn of the loop, since the next emplace_back may
// move the vector's storage. pageIndexColor is not set here and keeps the record's default.
std::vector<PageInfoRecord> PagesOf(const std::string& path) {
    std::vector<PageInfoRecord> pages;
    for (int i = 0; i < 500; ++i) {
        PageInfoRecord& p = pages.emplace_back();
        p.path = path;
        p.thumbnailPath = path + "." + std::to_string(i) + ".png";
        p.pageIndex = i;
        p.pageId = "page-" + std::to_string(i);
        p.ModifiedTime = 1'700'000'000 + i;
        p.ModifiedTimeMMYY = "January 2024";
        p.Latitude = 1.5;
        p.Longitude = 2.5;
    }
    return pages;
}

// This path lies outside the fixture's root and the fixture writes no Files row for it, so the
// inserted pages do not mix with the library's own notes. It is only a key in the table; no such
// file is opened here.
const char* const kBenchNote = "/bench/insert.kvx";

// Removes the rows just inserted with the clock stopped, so each iteration inserts into a table
// without them and the table does not grow from one iteration to the next. The plain benchmarks
// use it too, which means the delete arrives on the layer's connection and their own insert must
// have been committed by then.
void DeleteBenchPages(benchmark::State& state) {
    state.PauseTiming();
    DbManager::deletePageInfo(kBenchNote);
    state.ResumeTiming();
}

// 500 page rows of one note (the editor saving a full note).
void BM_InsertPages500_DbManager(benchmark::State& state) {
    UseLibrary();
    // Built once outside the loop, so making the strings is not part of the measured time.
    const auto pages = PagesOf(kBenchNote);
    for (auto _ : state) {
        if (!DbManager::insertPageInfoList(pages)) state.SkipWithError("insert failed");
        DeleteBenchPages(state);
    }
}
BENCHMARK(BM_InsertPages500_DbManager)->Unit(benchmark::kMillisecond);

// The hand-written counterpart of insertPageInfoList, with one prepared INSERT used for every row.
// Run can wrap all rows in a single transaction or leave each row to commit by itself.
class PlainInsert {
public:
    PlainInsert() {
        sqlite3_open_v2(SharedLibrary().dbPath.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        // Two connections write to the same file, this one and the layer's, which deletes the rows
        // between iterations. With the timeout SQLite retries for up to 60,000 ms when it finds
        // the file locked, where it would otherwise return busy at once.
        sqlite3_busy_timeout(db_, 60000);
        sqlite3_prepare_v2(db_,
                           "INSERT INTO PageInfo (path, thumbnailPath, pageIndex, pageId, "
                           "Latitude, Longitude, ModifiedTime, ModifiedTimeMMYY, pageIndexColor) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           -1, &statement_, nullptr);
    }
    ~PlainInsert() {
        sqlite3_finalize(statement_);
        sqlite3_close(db_);
    }
    void Run(const std::vector<PageInfoRecord>& pages, bool oneTransaction) {
        // IMMEDIATE takes the write lock at the start, so any wait for the other connection
        // happens here and not at the first insert. Without an open transaction SQLite runs in
        // autocommit mode, and 500 rows mean 500 commits instead of one.
        if (oneTransaction) sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const PageInfoRecord& p : pages) {
            auto text = [&](int i, const std::string& v) {
                sqlite3_bind_text(statement_, i, v.c_str(), static_cast<int>(v.size()),
                                  SQLITE_TRANSIENT);
            };
            // Parameter numbers start at 1 and follow the column list of the INSERT. All nine are
            // bound for every row, because a reset does not clear the values of the row before.
            text(1, p.path);
            text(2, p.thumbnailPath);
            sqlite3_bind_int64(statement_, 3, p.pageIndex);
            text(4, p.pageId);
            sqlite3_bind_double(statement_, 5, p.Latitude);
            sqlite3_bind_double(statement_, 6, p.Longitude);
            sqlite3_bind_int64(statement_, 7, p.ModifiedTime);
            text(8, p.ModifiedTimeMMYY);
            sqlite3_bind_int64(statement_, 9, p.pageIndexColor);
            sqlite3_step(statement_);
            // The statement has to be reset before the next row can be bound to it.
            sqlite3_reset(statement_);
        }
        if (oneTransaction) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

void BM_InsertPages500_PlainOneTransaction(benchmark::State& state) {
    UseLibrary();
    const auto pages = PagesOf(kBenchNote);
    PlainInsert insert;
    for (auto _ : state) {
        insert.Run(pages, true);
        DeleteBenchPages(state);
    }
}
BENCHMARK(BM_InsertPages500_PlainOneTransaction)->Unit(benchmark::kMillisecond);

// For comparison: what one commit per row (the layer's old shape) costs.
void BM_InsertPages500_PlainCommitPerRow(benchmark::State& state) {
    UseLibrary();
    const auto pages = PagesOf(kBenchNote);
    PlainInsert insert;
    for (auto _ : state) {
        insert.Run(pages, false);
        DeleteBenchPages(state);
    }
}
// Three iterations already make 1,500 separate commits; the fixed count stops the library from
// choosing a larger number.
BENCHMARK(BM_InsertPages500_PlainCommitPerRow)->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs one text-column query per iteration and counts its rows.
class PlainTextQuery {
public:
    explicit PlainTextQuery(const char* sql) {
        sqlite3_open_v2(SharedLibrary().dbPath.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_prepare_v2(db_, sql, -1, &statement_, nullptr);
    }
    ~PlainTextQuery() {
        sqlite3_finalize(statement_);
        sqlite3_close(db_);
    }
    // Returns the first column of each row as a string, with NULL read as empty. The SQL needs
    // exactly one placeholder, and the value is copied at bind time.
    std::vector<std::string> Run(const std::string& value) {
        std::vector<std::string> rows;
        sqlite3_bind_text(statement_, 1, value.c_str(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
        while (sqlite3_step(statement_) == SQLITE_ROW) {
            const auto* p = sqlite3_column_text(statement_, 0);
            rows.emplace_back(p ? reinterpret_cast<const char*>(p) : "",
                              static_cast<size_t>(sqlite3_column_bytes(statement_, 0)));
        }
        sqlite3_reset(statement_);
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

// The tags of the whole library (the tag view of the data root).
void BM_FolderTags_DbManager(benchmark::State& state) {
    UseLibrary();
    for (auto _ : state) {
        std::vector<std::string> tags;
        DbManager::getFolderTagList(tags, SharedLibrary().root, false);
        // TagOf takes the note number modulo 50, and every note has tagged pages, so the whole
        // library holds the 50 tags tag0 to tag49. This number must follow any change to that
        // modulus.
        if (tags.size() != 50) state.SkipWithError("wrong tags");
        benchmark::DoNotOptimize(tags.data());
    }
}
BENCHMARK(BM_FolderTags_DbManager)->Unit(benchmark::kMillisecond);

void BM_FolderTags_PlainSqlite(benchmark::State& state) {
    UseLibrary();
    // The data root is bound as a prefix, so notes in every folder below it match. DISTINCT is
    // what reduces the 20,000 tag rows to 50.
    PlainTextQuery query(
        "SELECT DISTINCT t.tag FROM TagInfo t JOIN Files f ON f.path = t.path WHERE f.deleted = "
        "0 AND f.FolderPath LIKE ? || '%' ORDER BY t.tag COLLATE NOCASE");
    for (auto _ : state) {
        auto tags = query.Run(SharedLibrary().root);
        if (tags.size() != 50) state.SkipWithError("wrong tags");
        benchmark::DoNotOptimize(tags.data());
    }
}
BENCHMARK(BM_FolderTags_PlainSqlite)->Unit(benchmark::kMillisecond);

// The notes that carry one tag (200 of the 10,000).
void BM_LiveTag_DbManager(benchmark::State& state) {
    UseLibrary();
    for (auto _ : state) {
        std::vector<std::string> paths;
        DbManager::getLiveTagList(paths, bench_library::Library::TagOf(7));
        // tag7 belongs to notes 7, 57, 107 and so on up to 9957, which is 10,000 / 50 = 200 notes.
        if (paths.size() != 200) state.SkipWithError("wrong notes");
        benchmark::DoNotOptimize(paths.data());
    }
}
BENCHMARK(BM_LiveTag_DbManager);

void BM_LiveTag_PlainSqlite(benchmark::State& state) {
    UseLibrary();
    // Each note carries its tag on two pages, so the join yields 400 rows and DISTINCT brings them
    // down to 200 paths. The fixture writes every tag row unlocked and every Files row undeleted,
    // so the two filters drop nothing.
    PlainTextQuery query(
        "SELECT DISTINCT t.path FROM TagInfo t JOIN Files f ON f.path = t.path WHERE t.tag = ? "
        "AND t.IsLocked = 0 AND f.deleted = 0");
    for (auto _ : state) {
        auto paths = query.Run(bench_library::Library::TagOf(7));
        if (paths.size() != 200) state.SkipWithError("wrong notes");
        benchmark::DoNotOptimize(paths.data());
    }
}
BENCHMARK(BM_LiveTag_PlainSqlite);

}  // namespace
