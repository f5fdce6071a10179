// The library refresh after one note changed, over 10,000 real notes in 100 folders (hard links
// of one note written by the document library; the changed note is a file of its own), against
// plain code doing the same work: one SELECT of the live rows' paths and times, an lstat of every
// file of the walk, one read of the changed note through the note reader, and its rows replaced
// by plain SQL in one transaction. The cold build of the library (every note read and its rows
// written) is measured once and printed per note.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "DbManager/DbManager.h"
#include "LibraryContext/ProgramPaths.h"
#include "NoteReader/NoteReader.h"
#include "Refresh/LibraryWalk.h"
#include "Refresh/Refresh.h"
#include "SdkText/SdkText.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

// Times a refresh of a library in which a single note has changed, through the core's Refresh and
// through plain code. Shared builds the library on first use: it writes one note, links or copies
// it to every note path and fills a new database with a first refresh, timed apart. Each turn then
// calls Touch to make the one note stale and brings its rows up to date. Both benchmarks use the
// same files and database, and a finished turn leaves rows and file times in step for the next.
constexpr int kFolders = 100;
constexpr int kNotesPerFolder = 100;  // the changed note is one of them
constexpr int kPages = 5;

// Ends the process, since timings over a half-built library would mean nothing. It doesn't return,
// so code after a failed check can rely on the check.
void Die(const char* what) {
    std::fprintf(stderr, "LibraryRefresh_bench: %s\n", what);
    std::abort();
}

// A note of kPages pages, each with a tag and a text box.
void WriteNote(const std::string& cache, const std::string& path) {
    Orvi::NoteDoc note;
    SdkText appDir(cache);
    if (!note.Construct(&appDir.s, Orvi::ORIENTATION_PORTRAIT, 1080, 1920)) Die("new note");
    for (int i = 0; i < kPages; ++i) {
        Orvi::PageDoc* page = note.AppendPage();
        SdkText tag("tag-" + std::to_string(i));
        if (!page || !page->AddTag(&tag.s)) Die("page");
        Orvi::ObjectBase* object = Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX);
        auto* box = static_cast<Orvi::ObjectTextBox*>(object);
        SdkText text("text of page " + std::to_string(i));
        if (!box || !box->SetText(&text.s) || !page->AppendObject(box)) Die("text box");
    }
    SdkText file(path);
    // Close is reached just when the save has succeeded.
    if (!note.Save(&file.s) || !note.Close(true)) Die("save");
}

// Refresh::init is given a listener; this one ignores progress, so reporting costs no more than
// the calls.
class NullListener : public ControlCore::ProgressUpdateListener {
public:
    void onProgressUpdate(const std::string&, int32_t, int32_t) override {}
};

struct Library {
    std::string folder;
    ProgramPaths paths;
    std::string changed;
    // The time last given to the changed note, in seconds. It goes on counting through both
    // benchmarks.
    int64_t time = 1'600'000'000;
    double coldPerNoteMs = 0.0;

    std::string NotePath(int f, int n) const {
        return paths.dataRoot + "/Folder" + std::to_string(f) + "/Note" + std::to_string(n) +
               ".kvx";
    }

    // Gives the changed note a new time, so that it is stale for the next refresh.
    void Touch() {
        // A second is the smallest useful step, because the plain code compares whole seconds. The
        // first call sets 1600000001.
        ++time;
        // Access time first, then modification time.
        struct timespec times[2] = {{static_cast<time_t>(time), 0}, {static_cast<time_t>(time), 0}};
        ::utimensat(AT_FDCWD, changed.c_str(), times, 0);
    }

    ~Library() {
        // With an error_code, remove_all reports a failed removal there instead of throwing out of
        // the destructor.
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

// Uses a new Refresh each time: init, then addLocalFile for every path of the walk, then refresh
// on the root. The walk is therefore part of the measured time. False means that init or refresh
// failed.
bool RunRefresh(const std::string& root) {
    // Declared before refresh, which is given its address, so it is destroyed after it.
    NullListener listener;
    ControlCore::Refresh refresh;
    if (!refresh.init(&listener)) return false;
    LibraryWalk::walk(root, [&](const std::string& path) { refresh.addLocalFile(path); });
    return refresh.refresh(root);
}

Library& Shared() {
    static Library library = [] {
        Library lib;
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kavel-bench-XXXXXX").string();
        // mkdtemp writes the real name over the X's in place, so from here on pattern is the path
        // of the folder.
        if (!::mkdtemp(pattern.data())) Die("scratch folder");
        lib.folder = pattern;
        lib.paths.dataRoot = pattern + "/Data";
        lib.paths.trashFolder = pattern + "/Trash";
        lib.paths.scribletFolder = lib.paths.dataRoot + "/Scriblet";
        lib.paths.thumbnailCache = pattern + "/thumbs";
        lib.paths.cacheFolder = pattern + "/cache";
        for (const std::string& f : {lib.paths.dataRoot, lib.paths.trashFolder,
                                     lib.paths.thumbnailCache, lib.paths.cacheFolder})
            std::filesystem::create_directories(f);
        setProgramPaths(lib.paths);
        DbManager::setDatabasePath(pattern + "/Kavel.db");
        // The program starts the SDK on the document cache; the note reader needs it started.
        if (!Orvi::System::SetSDKCacheDirectoryPath((lib.paths.cacheFolder + "/OrviSDK30").c_str()))
            Die("SDK cache");
        Orvi::System::SetScreenSize(1080, 1920);

        // Lies beside the data root, not in it, so the walk doesn't find it as an extra note.
        const std::string original = pattern + "/original.kvx";
        WriteNote(lib.paths.cacheFolder, original);
        for (int f = 0; f < kFolders; ++f) {
            std::filesystem::create_directories(lib.paths.dataRoot + "/Folder" + std::to_string(f));
            for (int n = 0; n < kNotesPerFolder; ++n) {
                const std::string path = lib.NotePath(f, n);
                // Picks Folder50/Note50. It has to be a copy: hard links share one inode, so a new
                // time set through a link would show on all the other notes and make them stale
                // too.
                if (f == kFolders / 2 && n == kNotesPerFolder / 2) {
                    lib.changed = path;
                    std::filesystem::copy_file(original, path);
                } else if (::link(original.c_str(), path.c_str()) != 0) {
                    Die("hard link");
                }
            }
        }
        // The clock starts once all files exist, so it covers the refresh and not the making of
        // the library.
        const auto start = std::chrono::steady_clock::now();
        if (!RunRefresh(lib.paths.dataRoot)) Die("cold build");
        const std::chrono::duration<double, std::milli> spent =
            std::chrono::steady_clock::now() - start;
        // Milliseconds over 100 * 100 notes: 20,000 ms in all would be 2 ms a note.
        lib.coldPerNoteMs = spent.count() / (kFolders * kNotesPerFolder);
        std::fprintf(stderr, "cold build: %.3f ms per note (%d notes, %.1f s)\n", lib.coldPerNoteMs,
                     kFolders * kNotesPerFolder, spent.count() / 1000.0);
        return lib;
    }();
    return library;
}

void BM_RefreshOneChanged_Refresh(benchmark::State& state) {
    Library& lib = Shared();
    for (auto _ : state) {
        // Without this, turns after the first would find nothing changed.
        lib.Touch();
        if (!RunRefresh(lib.paths.dataRoot)) state.SkipWithError("refresh failed");
    }
    state.counters["cold_ms_per_note"] = lib.coldPerNoteMs;
}
BENCHMARK(BM_RefreshOneChanged_Refresh)->Unit(benchmark::kMillisecond);

// ---- Plain code ---------------------------------------------------------------------------------

void Exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Die(sqlite3_errmsg(db));
}

// Finalizes itself at the end of its scope. The binding calls return the object, so a temporary
// can be bound and run in one expression, and run resets it for the next row.
struct Statement {
    sqlite3_stmt* s = nullptr;
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) Die(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(s); }
    Statement& text(int i, const std::string& v) {
        sqlite3_bind_text(s, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& integer(int i, int64_t v) {
        sqlite3_bind_int64(s, i, v);
        return *this;
    }
    void run() {
        if (sqlite3_step(s) != SQLITE_DONE) Die("step");
        sqlite3_reset(s);
    }
};

// Every regular file below the folder with its time, without following links.
void PlainWalk(const std::string& folder, std::vector<std::pair<std::string, int64_t>>& files) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        // Leaves out "." and "..", which would make the recursion endless, and every other name
        // with a leading dot.
        if (entry->d_name[0] == '.') continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        // lstat describes a symbolic link itself, which is neither a directory nor a regular file,
        // so it drops out here. Hard links are regular files and give one entry per name.
        if (S_ISDIR(st.st_mode))
            PlainWalk(path, files);
        else if (S_ISREG(st.st_mode))
            files.emplace_back(path, st.st_mtim.tv_sec);
    }
    ::closedir(dir);
}

void BM_RefreshOneChanged_Plain(benchmark::State& state) {
    // Must come first: it sets the database path opened below and starts the SDK that the reader
    // needs.
    Library& lib = Shared();
    sqlite3* db = nullptr;
    if (sqlite3_open(DbManager::databasePath().c_str(), &db) != SQLITE_OK) Die("open");
    sqlite3_busy_timeout(db, 60000);
    NoteReader* reader = noteReader();
    for (auto _ : state) {
        lib.Touch();
        std::unordered_map<std::string, int64_t> rows;
        {
            // The block finalizes the SELECT before the write transaction below begins.
            Statement select(db, "SELECT path, ModifiedTime FROM Files WHERE deleted = 0");
            while (sqlite3_step(select.s) == SQLITE_ROW)
                rows.emplace(reinterpret_cast<const char*>(sqlite3_column_text(select.s, 0)),
                             sqlite3_column_int64(select.s, 1));
        }
        std::vector<std::pair<std::string, int64_t>> files;
        PlainWalk(lib.paths.dataRoot, files);
        for (const auto& [path, time] : files) {
            const auto row = rows.find(path);
            // Any difference counts, earlier or later, and a file without a row is read too. After
            // Touch, one of the 10,000 files gets past this line.
            if (row != rows.end() && row->second == time) continue;
            NoteContent content;
            // Reading before BEGIN keeps the write lock free while the note is parsed. A note that
            // can't be read keeps its old rows and time.
            if (!reader->read(path, nullptr, content)) continue;
            Exec(db, "BEGIN IMMEDIATE");
            // Old rows go first, as the text ids below are built from path, page and position and
            // come out the same on every pass.
            for (const char* sql :
                 {"DELETE FROM PageInfo WHERE path = ?", "DELETE FROM TextInfo WHERE path = ?",
                  "DELETE FROM TagInfo WHERE path = ?"})
                Statement(db, sql).text(1, path).run();
            // Compiled once for the note and reused for all its pages. thumbnailPath stays empty,
            // as no thumbnail is made here.
            Statement page(db,
                           "INSERT INTO PageInfo (path, thumbnailPath, pageIndex, pageId, "
                           "ModifiedTime) VALUES (?, '', ?, ?, ?)");
            Statement text(db,
                           "INSERT INTO TextInfo (TextInfoID, text, path, pageIndex) VALUES (?, "
                           "?, ?, ?)");
            Statement tag(db,
                          "INSERT INTO TagInfo (tag, path, pageIndex, ModifiedTime, IsLocked) "
                          "VALUES (?, ?, ?, ?, 0)");
            for (size_t i = 0; i < content.pages.size(); ++i) {
                const NotePageContent& p = content.pages[i];
                // Integer division drops the fraction: 1600000001500000 gives 1600000001.
                const int64_t seconds = p.lastEditedTime / 1000000;
                page.text(1, path).integer(2, static_cast<int64_t>(i)).text(3, p.pageId);
                page.integer(4, seconds).run();
                for (size_t t = 0; t < p.texts.size(); ++t) {
                    // The first text on the third page of Note50 gets an id ending in
                    // "Note50.kvx#2#0".
                    text.text(1, path + "#" + std::to_string(i) + "#" + std::to_string(t));
                    text.text(2, p.texts[t]).text(3, path).integer(4, static_cast<int64_t>(i));
                    text.run();
                }
                for (const std::string& name : p.tags) {
                    tag.text(1, name).text(2, path).integer(3, static_cast<int64_t>(i));
                    tag.integer(4, seconds).run();
                }
            }
            // Stores the time of the file, not of a page, because the next pass compares that one.
            // It shares the transaction with the new rows, so the note can't look up to date while
            // its rows are old.
            Statement(db, "UPDATE Files SET ModifiedTime = ?, InnerNoteCount = ? WHERE path = ?")
                .integer(1, time)
                .integer(2, static_cast<int64_t>(content.pages.size()))
                .text(3, path)
                .run();
            Exec(db, "COMMIT");
        }
    }
    sqlite3_close(db);
}
BENCHMARK(BM_RefreshOneChanged_Plain)->Unit(benchmark::kMillisecond);

}  // namespace
