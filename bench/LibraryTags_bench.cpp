// The tag view's list and use count against one plain grouped sqlite3 query giving the same
// tags and counts, on the shared 10,000-note library; and renaming a tag carried by 1% of the
// notes, real note files written by the document library (each note is opened, changed, saved
// and closed: the saves dominate).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DbManager/DbAccess.h"
#include "DbManager/DbManager.h"
#include "LibraryContext/ProgramPaths.h"
#include "LibraryFixture.h"
#include "TagManager/TagManager.h"
#include "orvi/Error.h"
#include "orvi/NoteDoc.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

using bench_library::SharedLibrary;

// Times the library's tag work: reading the tag list with its use count, through TagManager and
// through one SQL statement, and renaming a tag. Both reading benchmarks call UseLibrary first, so
// DbManager works on the shared database, and both reject a run whose tags or total are wrong. The
// rename works on a RenameLibrary, a database copy made once, so the 50 tags the readers expect
// stay as they are in the shared one. DbManager's database path and the program paths are
// process-wide settings, so each benchmark sets them before it uses TagManager.
[[noreturn]] void Die(const char* what) {
    std::fprintf(stderr, "LibraryTags_bench: %s (error %lu)\n", what, Orvi::Error::GetError());
    std::abort();
}

// The root comes with a trailing slash, which is cut here: "/x/lib/" becomes the data root
// "/x/lib". The trash, thumbnail and cache folders hang under the other argument, so a caller can
// keep them apart from the notes.
ProgramPaths PathsFor(const std::string& folder, const std::string& root) {
    ProgramPaths paths;
    paths.dataRoot = root.substr(0, root.size() - 1);
    paths.trashFolder = folder + "/Kavel_DeleteItem";
    paths.scribletFolder = paths.dataRoot + "/Scriblet";
    paths.thumbnailCache = folder + "/thumb";
    paths.cacheFolder = folder + "/cache";
    return paths;
}

void UseLibrary() {
    // The path is set before openDatabase, since the rename benchmark may have left it on its own
    // copy.
    DbManager::setDatabasePath(SharedLibrary().dbPath);
    setProgramPaths(PathsFor(SharedLibrary().folder, SharedLibrary().root));
    DbManager::openDatabase();
}

// ---- The tag view: list and use count -------------------------------------------------------

void BM_TagListAndUseCount_TagManager(benchmark::State& state) {
    UseLibrary();
    for (auto _ : state) {
        std::vector<std::string> tags;
        TagManager::getLibraryTagList(tags);
        const int uses = TagManager::getLibraryTagUseCount();
        // The use count is one per tagged page: notes in all times tagged pages per note. With
        // 10,000 notes and 2 tagged pages each it would have to be 20,000.
        if (tags.size() != 50 ||
            uses != bench_library::kFolders * bench_library::kNotesPerFolder *
                        (bench_library::kPagesPerNote / bench_library::kTagEvery))
            state.SkipWithError("wrong tags or count");
        benchmark::DoNotOptimize(tags.data());
    }
}
BENCHMARK(BM_TagListAndUseCount_TagManager)->Unit(benchmark::kMillisecond);

// The same tags (A to Z ignoring case, created tags included) with their row counts in one
// statement.
void BM_TagListAndUseCount_PlainGroupedQuery(benchmark::State& state) {
    UseLibrary();
    sqlite3* db = nullptr;
    // A connection of its own, opened and prepared before the loop, so that only binding, stepping
    // and reading are timed.
    sqlite3_open_v2(SharedLibrary().dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    // The inner query counts the rows of each tag on undeleted notes under the root. The rows with
    // the path 'CreatedTag' join in with a count of 0, so a created tag no note uses is still
    // listed, while one used 30 times sums to 30 + 0 and stays one row.
    sqlite3_prepare_v2(db,
                       "SELECT tag, SUM(n) FROM (SELECT TagInfo.tag AS tag, COUNT(*) AS n FROM "
                       "TagInfo JOIN Files ON Files.path = TagInfo.path WHERE Files.deleted = 0 "
                       "AND (Files.FolderPath = ?1 OR (Files.FolderPath >= ?2 AND "
                       "Files.FolderPath < ?3)) GROUP BY TagInfo.tag UNION ALL SELECT tag, 0 "
                       "FROM TagInfo WHERE path = 'CreatedTag') GROUP BY tag ORDER BY tag "
                       "COLLATE NOCASE",
                       -1, &statement, nullptr);
    const std::string base = SharedLibrary().root.substr(0, SharedLibrary().root.size() - 1);
    const std::string under = base + "/";
    // '0' is the character right after '/' in ASCII, so the range from base + "/" up to but not
    // including base + "0" holds exactly the paths that begin with base + "/". For "/x/lib" that
    // takes in "/x/lib/A" but not "/x/lib2". The folder itself has no slash and is matched by ?1.
    const std::string after = base + "0";
    // Taken once, outside the timing, so the plain query must agree with TagManager's own count.
    const int expectedUses = TagManager::getLibraryTagUseCount();
    for (auto _ : state) {
        // SQLITE_STATIC makes no copy, so the three strings must stay alive and unchanged while
        // the statement uses them; they are declared outside the loop.
        sqlite3_bind_text(statement, 1, base.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(statement, 2, under.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(statement, 3, after.c_str(), -1, SQLITE_STATIC);
        std::vector<std::string> tags;
        int64_t uses = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            tags.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            uses += sqlite3_column_int64(statement, 1);
        }
        // A statement that has run to its end must be reset before new values can be bound in the
        // next iteration.
        sqlite3_reset(statement);
        if (tags.size() != 50 || uses != expectedUses) state.SkipWithError("wrong tags or count");
        benchmark::DoNotOptimize(tags.data());
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
}
BENCHMARK(BM_TagListAndUseCount_PlainGroupedQuery)->Unit(benchmark::kMillisecond);

// ---- Renaming a tag on 1% of the notes ------------------------------------------------------

constexpr int kRenamedNotes = bench_library::kFolders * bench_library::kNotesPerFolder / 100;  // 1%

// A copy of the shared library whose every hundredth note is a real note file carrying the tag
// "rare-0" on the pages that carry a tag in the rows.
struct RenameLibrary {
    std::string folder;
    std::string dbPath;

    // The note files are written at the shared library's own paths, because the copied rows name
    // those; only the database, cache and thumbnails lie in the "rename" folder. A step that goes
    // through Die ends the program, so no half-made library is timed.
    RenameLibrary() {
        const auto& shared = SharedLibrary();
        folder = shared.folder + "/rename";
        dbPath = folder + "/Kavel.db";
        std::filesystem::create_directories(folder + "/cache");
        std::filesystem::create_directories(folder + "/thumb");
        // Overwriting brings back the original tags if the folder still holds a copy from before.
        std::filesystem::copy_file(shared.dbPath, dbPath,
                                   std::filesystem::copy_options::overwrite_existing);
        sqlite3* db = nullptr;
        if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) Die("cannot open the database");
        // One transaction around all the updates, so SQLite commits once and not once per note.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        Orvi::System::SetScreenSize(1080, 1920);
        Orvi::System::SetSDKCacheDirectoryPath((folder + "/cache").c_str());
        Orvi::String cache;
        cache.Construct((folder + "/cache").c_str());
        for (int i = 0; i < kRenamedNotes; ++i) {
            // The running number is split into folder and place in it. With 1,000 notes to a
            // folder, i = 23 gives note 2300, which is note 300 of folder 2.
            const int note = i * 100;
            const std::string path = shared.NotePath(note / bench_library::kNotesPerFolder,
                                                     note % bench_library::kNotesPerFolder);
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            Orvi::NoteDoc doc;
            Orvi::String tag;
            tag.Construct("rare-0");
            Orvi::String notePath;
            notePath.Construct(path.c_str());
            if (!doc.Construct(&cache, Orvi::ORIENTATION_PORTRAIT, 1080, 1920))
                Die("cannot make a note");
            for (int p = 0; p < bench_library::kPagesPerNote; ++p) {
                Orvi::PageDoc* page = doc.AppendPage();
                if (!page) Die("cannot add a page");
                // The pages tagged in the file must be those tagged in the rows: every
                // kTagEvery-th from page 0 on, so 0, 5, 10 if it were 5.
                if (p % bench_library::kTagEvery == 0) page->AddTag(&tag);
            }
            if (!doc.Save(&notePath) || !doc.Close(true)) Die("cannot save a note");
            // All the tag rows of this note take the new tag, so database and file agree before
            // the first rename.
            const std::string sql = "UPDATE TagInfo SET tag = 'rare-0' WHERE path = '" + path + "'";
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

void BM_RenameTagOnOnePercentOfNotes(benchmark::State& state) {
    // Static, so repetitions reuse the library; it is built on the first call, before the timed
    // loop starts.
    static RenameLibrary library;
    DbManager::setDatabasePath(library.dbPath);
    // The data root stays the shared one, where the note files are, while trash, thumbnails and
    // cache go to the copy's folder.
    setProgramPaths(PathsFor(library.folder, SharedLibrary().root));
    // The notes keep the tag of the last rename across repetitions: the count goes on with them.
    static int round = 0;
    for (auto _ : state) {
        // Each iteration renames what the last one left: the first goes from "rare-0" to "rare-1",
        // and after three iterations a repetition starts from "rare-3". Starting again at 0 would
        // look for a tag no note carries.
        const std::string from = "rare-" + std::to_string(round);
        const std::string to = "rare-" + std::to_string(round + 1);
        std::vector<std::string> failed;
        if (!TagManager::renameTag(from, to, nullptr, &failed)) state.SkipWithError("failed");
        ++round;
    }
    state.counters["notes"] = kRenamedNotes;
    // An iteration-invariant rate multiplies the value by the iterations and divides by the time:
    // 100 notes in 3 iterations over 6 seconds give 50 notes per second.
    state.counters["notes_per_s"] =
        benchmark::Counter(kRenamedNotes, benchmark::Counter::kIsIterationInvariantRate);
    DbManager::closeThreadConnection();
}
// Wall time, because CPU time leaves out the waiting for the disk when notes are saved. The
// iterations are fixed, as each one rewrites every renamed note.
BENCHMARK(BM_RenameTagOnOnePercentOfNotes)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
