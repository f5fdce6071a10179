// Folder listings and the library search against plain sqlite3 queries giving the same rows,
// on the shared 10,000-note library.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "DbManager/DbAccess.h"
#include "DbManager/DbManager.h"
#include "FileSearch/FileSearch.h"
#include "FolderFileList/FolderFileList.h"
#include "LibraryContext/ProgramPaths.h"
#include "LibraryFixture.h"

namespace {

using bench_library::SharedLibrary;

// Times folder listings and keyword searches through the core's classes and through hand-written
// SQL over the same shared database. Every benchmark starts with this function, which sets the
// database path and the program's folders before it opens the database. The SQL versions then open
// a connection of their own, prepare before the timed loop and fetch through RunPlain. Listings
// and one-folder searches take the next folder on each turn and wrap round after the last.
void UseLibrary() {
    DbManager::setDatabasePath(SharedLibrary().dbPath);
    ProgramPaths paths;
    paths.dataRoot = SharedLibrary().root.substr(0, SharedLibrary().root.size() - 1);
    paths.trashFolder = SharedLibrary().folder + "/Kavel_DeleteItem";
    paths.scribletFolder = paths.dataRoot + "/Scriblet";
    setProgramPaths(paths);
    DbManager::openDatabase();
}

// The caller owns the handle and must finalize its statements before closing it.
sqlite3* PlainConnection() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(SharedLibrary().dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    return db;
}

// Rows of a prepared statement: every column copied as text.
size_t RunPlain(sqlite3_stmt* statement, const std::vector<std::string>& values) {
    // values[0] goes to parameter 1, so the list must follow the numbering in the SQL: {path,
    // keyword} fills ?1 and ?2.
    for (size_t i = 0; i < values.size(); ++i)
        sqlite3_bind_text(statement, static_cast<int>(i + 1), values[i].c_str(),
                          static_cast<int>(values[i].size()), SQLITE_TRANSIENT);
    size_t rows = 0;
    std::vector<std::string> copy;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        copy.clear();
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            const auto* p = sqlite3_column_text(statement, c);
            // A NULL column comes back as a null pointer, which std::string can't be built from,
            // so it is copied as an empty string.
            copy.emplace_back(p ? reinterpret_cast<const char*>(p) : "");
        }
        // Keeps the compiler from dropping copies that nothing reads.
        benchmark::DoNotOptimize(copy.data());
        ++rows;
    }
    // The next call can't bind its values until the statement is reset.
    sqlite3_reset(statement);
    return rows;
}

// ---- A 20-item folder ---------------------------------------------------------------------------

void BM_ListNotes_FolderFileList(benchmark::State& state) {
    UseLibrary();
    const int sortKind = static_cast<int>(state.range(0));
    int folder = 0;
    for (auto _ : state) {
        // A new list each turn, so its construction is part of the measured time.
        FolderFileList list;
        list.construct(SharedLibrary().root + "Folder" + std::to_string(folder));
        std::vector<const FileRecord*> rows;
        list.listNotes(rows, sortKind, false);
        // The SQL version checks for the same count, so neither side can look faster by returning
        // fewer rows.
        if (rows.size() != bench_library::kNotesPerFolder) state.SkipWithError("wrong rows");
        folder = (folder + 1) % bench_library::kFolders;
    }
}
BENCHMARK(BM_ListNotes_FolderFileList)->Arg(0)->Arg(1);

void BM_ListNotes_PlainSqlite(benchmark::State& state) {
    UseLibrary();
    sqlite3* db = PlainConnection();
    // A sort order can't be a bound parameter, so it is chosen as text and built into the
    // statement. Argument 0 sorts by time and breaks ties by name; argument 1 puts folders first
    // and sorts by name.
    const char* order = state.range(0) == 0
                            ? "IsFolder ASC, ModifiedTime ASC, name COLLATE NOCASE ASC"
                            : "IsFolder DESC, name COLLATE NOCASE ASC";
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       (std::string("SELECT * FROM Files WHERE FolderPath = ? AND deleted = 0 AND "
                                    "isScribletMemo = 0 AND path <> ? ORDER BY ") +
                        order)
                           .c_str(),
                       -1, &statement, nullptr);
    int folder = 0;
    for (auto _ : state) {
        // The second value leaves out the row of the Scriblet folder, through path <> ? in the
        // statement.
        const size_t rows = RunPlain(
            statement, {SharedLibrary().FolderPath(folder), SharedLibrary().root + "Scriblet"});
        if (rows != bench_library::kNotesPerFolder) state.SkipWithError("wrong rows");
        folder = (folder + 1) % bench_library::kFolders;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
}
BENCHMARK(BM_ListNotes_PlainSqlite)->Arg(0)->Arg(1);

// ---- The library search of the data root --------------------------------------------------------

// Arguments: 0 tags only, 1 text only; 0 a keyword with hits, 1 a miss.
std::string Keyword(const benchmark::State& state) {
    // Tested first, so a miss uses the same word for tags and text. {0, 0} gives TagOf(7), {1, 0}
    // the rare word, {0, 1} and {1, 1} the word without hits.
    if (state.range(1) == 1) return "zqxjv";
    return state.range(0) == 0 ? bench_library::Library::TagOf(7)
                               : bench_library::Library::kRareWord;
}

void BM_Search_FileSearch(benchmark::State& state) {
    UseLibrary();
    ControlCore::FileSearch search;
    search.construct();
    search.setSearchFolder(SharedLibrary().root, false);
    // Of the last two flags exactly one is true: tags for argument 0, text for argument 1.
    search.setSearchTargets(false, false, state.range(0) == 0, state.range(0) == 1);
    search.setKeyword(Keyword(state));
    for (auto _ : state) {
        // Emptied each turn, so the counter after the loop shows the hits of one search.
        search.clearResults();
        search.search();
        benchmark::DoNotOptimize(search.results().data());
    }
    state.counters["results"] = static_cast<double>(search.results().size());
}
BENCHMARK(BM_Search_FileSearch)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// The root is bound first, then the keyword. Tag hits are grouped by note, so a note with two
// matching tags gives one row; text hits are grouped by note and page, so a word on three pages
// gives three. With % in front of the keyword, LIKE can't use an index to find it.
void BM_Search_PlainJoinLike(benchmark::State& state) {
    UseLibrary();
    sqlite3* db = PlainConnection();
    sqlite3_stmt* statement = nullptr;
    const char* sql =
        state.range(0) == 0
            ? "SELECT f.path, t.tag FROM Files f JOIN TagInfo t ON t.path = f.path WHERE "
              "f.deleted = 0 AND f.IsFolder = 0 AND f.HasTag = 1 AND f.FolderPath LIKE ? || '%' "
              "AND t.IsLocked = 0 AND t.tag LIKE '%' || ? || '%' GROUP BY f.path"
            : "SELECT f.path, t.pageIndex FROM Files f JOIN TextInfo t ON t.path = f.path WHERE "
              "f.deleted = 0 AND f.IsFolder = 0 AND f.FolderPath LIKE ? || '%' AND t.text LIKE "
              "'%' || ? || '%' GROUP BY f.path, t.pageIndex";
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    size_t rows = 0;
    for (auto _ : state) rows = RunPlain(statement, {SharedLibrary().root, Keyword(state)});
    state.counters["rows"] = static_cast<double>(rows);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}
BENCHMARK(BM_Search_PlainJoinLike)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// ---- The library search of one 20-note folder
// ----------------------------------------------------

// Arguments: 0 tags only, 1 text only; always a keyword with hits in the library.
void BM_SearchFolder_FileSearch(benchmark::State& state) {
    UseLibrary();
    ControlCore::FileSearch search;
    search.construct();
    search.setSearchTargets(false, false, state.range(0) == 0, state.range(0) == 1);
    search.setKeyword(state.range(0) == 0 ? bench_library::Library::TagOf(7)
                                          : bench_library::Library::kRareWord);
    int folder = 0;
    size_t results = 0;
    for (auto _ : state) {
        search.clearResults();
        // Set inside the loop because the folder changes each turn; targets and keyword stay as
        // set above.
        search.setSearchFolder(SharedLibrary().FolderPath(folder), false);
        search.search();
        // Summed over all turns and divided by their number through kAvgIterations, as folders can
        // differ in hits: 6 hits in 4 turns show as 1.5.
        results += search.results().size();
        folder = (folder + 1) % bench_library::kFolders;
    }
    state.counters["results"] =
        benchmark::Counter(static_cast<double>(results), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SearchFolder_FileSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same search done by hand as the library search does it: the folder's subtree (the folder
// and every path below it, whole path components, as an index range), the notes in it counted
// first, then the matches listed.
void BM_SearchFolder_PlainJoinLike(benchmark::State& state) {
    UseLibrary();
    sqlite3* db = PlainConnection();
    // Used by both the count and the listing. ?1 stands in it three times but is bound once, so
    // RunPlain gets one value for the count and two for the listing.
    const std::string under =
        "(f.FolderPath = ?1 OR (f.FolderPath >= ?1 || '/' AND f.FolderPath < ?1 || '0'))";
    const std::string count = "SELECT COUNT(*) FROM Files f WHERE f.deleted = 0 AND " + under;
    const std::string list =
        state.range(0) == 0
            ? "SELECT f.path, t.tag FROM Files f JOIN TagInfo t ON t.path = f.path WHERE "
              "f.deleted = 0 AND f.IsFolder = 0 AND f.HasTag = 1 AND " +
                  under + " AND t.IsLocked = 0 AND t.tag LIKE '%' || ?2 || '%' GROUP BY f.path"
            : "SELECT f.path, t.pageIndex FROM Files f JOIN TextInfo t ON t.path = f.path WHERE "
              "f.deleted = 0 AND f.IsFolder = 0 AND " +
                  under + " AND t.text LIKE '%' || ?2 || '%' GROUP BY f.path, t.pageIndex";
    sqlite3_stmt* counting = nullptr;
    sqlite3_stmt* listing = nullptr;
    sqlite3_prepare_v2(db, count.c_str(), -1, &counting, nullptr);
    sqlite3_prepare_v2(db, list.c_str(), -1, &listing, nullptr);
    const std::string keyword =
        state.range(0) == 0 ? bench_library::Library::TagOf(7) : bench_library::Library::kRareWord;
    int folder = 0;
    size_t rows = 0;
    for (auto _ : state) {
        const std::string path = SharedLibrary().FolderPath(folder);
        // Run for its cost alone; its row is not added to rows.
        RunPlain(counting, {path});
        rows += RunPlain(listing, {path, keyword});
        folder = (folder + 1) % bench_library::kFolders;
    }
    state.counters["rows"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
    // Both statements must go before the connection, which would not close otherwise.
    sqlite3_finalize(counting);
    sqlite3_finalize(listing);
    sqlite3_close(db);
}
BENCHMARK(BM_SearchFolder_PlainJoinLike)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
