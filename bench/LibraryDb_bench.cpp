// The library database layer against one prepared plain sqlite3 statement of the same columns,
// on the shared 10,000-note library.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "DbManager/DbManager.h"
#include "LibraryFixture.h"

namespace {

using bench_library::SharedLibrary;

const char* const kColumns =
    "path, name, GoogleId, EvernoteId, ModifiedTime, FileSize, IsLocked, HasFavorites, "
    "HasVoiceRecord, HasTag, TemplateType, CoverType, FolderPath, IsFolder, ChildFolderCount, "
    "InnerNoteCount, LastEditedPageIndex, account_name, account_type, dirty, deleted, sync1, "
    "sync2, sync3, sync4, ChangeOrder, syncpath, syncname, nimbraPathChecksum, EvernoteNoteId, "
    "EvernoteResourceId, EvernoteSyncTime, isScribletMemo";

// Points the layer at the shared library (its first open adds the indexes).
void UseLibrary() {
    DbManager::setDatabasePath(SharedLibrary().dbPath);
    DbManager::openDatabase();
}

// What a caller with plain sqlite3 would do: one prepared statement, rows copied into records.
class PlainQuery {
public:
    explicit PlainQuery(const std::string& sql) {
        sqlite3_open_v2(SharedLibrary().dbPath.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement_, nullptr);
    }
    ~PlainQuery() {
        sqlite3_finalize(statement_);
        sqlite3_close(db_);
    }
    std::vector<FileRecord> Run(const std::string& value) {
        std::vector<FileRecord> rows;
        sqlite3_bind_text(statement_, 1, value.c_str(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
        while (sqlite3_step(statement_) == SQLITE_ROW) {
            FileRecord& r = rows.emplace_back();
            int i = 0;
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
            auto flag = [&](uint8_t& out) { out = sqlite3_column_int64(statement_, i++) != 0; };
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
        sqlite3_reset(statement_);
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

// Listing the notes of one folder (condition kind 4, order kind 1).
void BM_ListFolder_DbManager(benchmark::State& state) {
    UseLibrary();
    int folder = 0;
    for (auto _ : state) {
        DbCondition condition;
        DbManager::makeFileListCondition(4, SharedLibrary().FolderPath(folder), condition);
        DbOrder order;
        DbManager::makeFileListOrder(1, 0, 0, order);
        std::vector<FileRecord> rows;
        DbManager::getFileList(&condition, &order, rows);
        if (rows.size() != bench_library::kNotesPerFolder) state.SkipWithError("wrong rows");
        benchmark::DoNotOptimize(rows.data());
        folder = (folder + 1) % bench_library::kFolders;
    }
}
BENCHMARK(BM_ListFolder_DbManager);

void BM_ListFolder_PlainSqlite(benchmark::State& state) {
    UseLibrary();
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
        DbManager::makeFileListCondition(
            6, SharedLibrary().NotePath(note % bench_library::kFolders, note % 20), condition);
        FileRecord record;
        if (!DbManager::get(condition, record)) state.SkipWithError("no row");
        benchmark::DoNotOptimize(record.path.data());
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
        auto rows = query.Run(SharedLibrary().NotePath(note % bench_library::kFolders, note % 20));
        if (rows.size() != 1) state.SkipWithError("no row");
        benchmark::DoNotOptimize(rows.data());
        note = (note + 7) % 10000;
    }
}
BENCHMARK(BM_RowByPath_PlainSqlite);

}  // namespace
