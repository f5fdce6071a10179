// The library's file operations (a 20-page note moved and renamed, a 20-note folder renamed)
// against the same row changes and thumbnail copies written with plain sqlite3 in one
// transaction, on the shared 10,000-note library.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "DbManager/DbAccess.h"
#include "DbManager/DbManager.h"
#include "FileDbOperation/FileDbOperation.h"
#include "LibraryContext/ProgramPaths.h"
#include "LibraryFixture.h"

namespace {

using bench_library::Library;
using bench_library::SharedLibrary;

// Times a note move, a note rename and a folder rename, each through FileDbOperation and through
// hand-written SQL on a second connection to the same database. Every benchmark calls UseLibrary,
// then swaps one note or folder between two paths a and b, renaming it on disk before its rows
// change. After an odd number of swaps one more follows outside the timed loop, because the next
// call of the function starts from a again. Each benchmark has a note or folder of its own, so
// none disturbs another.
constexpr int kMovedFolderA = 1;
constexpr int kMovedFolderB = 2;
// The folder after this one, number 4, is taken by BM_FolderRenamed_PlainSqlite, so a change of
// these numbers must leave that one free too.
constexpr int kRenamedFolder = 3;

std::string ThumbFolder() {
    return SharedLibrary().folder + "/thumb";
}

// The content is filler, size times the letter p. A file that can't be opened ends the run.
void WriteSmallFile(const std::string& path, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::string bytes(size, 'p');
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Points the core at the shared library and puts the notes the operations touch on disk, with
// the thumbnails of their pages (4 KB each).
void UseLibrary() {
    // A local static is initialised once per process, so the files are written by the first
    // benchmark that gets here, before its timed loop.
    static const bool ready = [] {
        const Library& lib = SharedLibrary();
        ProgramPaths paths;
        // root ends with a slash and dataRoot is wanted without one: "/x/Data/" becomes "/x/Data".
        paths.dataRoot = lib.root.substr(0, lib.root.size() - 1);
        paths.trashFolder = lib.folder + "/Kavel_DeleteItem";
        paths.scribletFolder = paths.dataRoot + "/Scriblet";
        paths.thumbnailCache = ThumbFolder();
        paths.cacheFolder = lib.folder + "/cache";
        setProgramPaths(paths);
        DbManager::setDatabasePath(lib.dbPath);
        std::filesystem::create_directories(ThumbFolder());
        // With 20 notes a folder and 20 pages a note this writes 60 note files and 1,200
        // thumbnails.
        for (int folder : {kMovedFolderA, kMovedFolderB, kRenamedFolder}) {
            std::filesystem::create_directories(lib.FolderPath(folder));
            for (int n = 0; n < bench_library::kNotesPerFolder; ++n) {
                WriteSmallFile(lib.NotePath(folder, n), 1000);
                // Notes are numbered through the whole library, so thumbnail names need no folder:
                // folder 2, note 5 is 2 * 20 + 5 = 45, and its first page is 45_0.png.
                const int note = folder * bench_library::kNotesPerFolder + n;
                for (int p = 0; p < bench_library::kPagesPerNote; ++p)
                    WriteSmallFile(ThumbFolder() + "/" + std::to_string(note) + "_" +
                                       std::to_string(p) + ".png",
                                   4096);
            }
        }
        return true;
    }();
    (void)ready;
    DbManager::openDatabase();
}

// ---- Plain sqlite3
// --------------------------------------------------------------------------------

class Plain {
public:
    Plain() {
        sqlite3_open_v2(SharedLibrary().dbPath.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        // The core has its own connection to this file; a lock held there is waited for up to 60
        // seconds before a call fails as busy.
        sqlite3_busy_timeout(db_, 60000);
    }
    // Statements go first, since sqlite3_close refuses a connection that still has unfinalized
    // ones. Pointers from prepare are dead after this.
    ~Plain() {
        for (auto* s : statements_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    // The object keeps the statement and finalizes it, so callers must not. Benchmarks prepare
    // before the timed loop, which leaves compilation out of the measured time.
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) std::abort();
        statements_.push_back(s);
        return s;
    }
    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    }
    // SQLITE_TRANSIENT makes sqlite copy the bytes during the call, so a temporary string may be
    // passed, as PlainMove does for the new text ids.
    static void text(sqlite3_stmt* s, int i, const std::string& v) {
        sqlite3_bind_text(s, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    // For statements that give no rows: any result but SQLITE_DONE aborts. The reset allows new
    // bindings, but old ones stay until overwritten, so callers bind every parameter again.
    static void done(sqlite3_stmt* s) {
        if (sqlite3_step(s) != SQLITE_DONE) std::abort();
        sqlite3_reset(s);
    }

private:
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
};

// The columns of Files in table order, less the three a move changes. insertFile names no target
// columns, so values land by position: path, name, these 10, the folder, then the 20 below, 33 in
// all. A column added to the table or moved in it must be matched here.
constexpr const char* kOtherFileColumns =
    "GoogleId, EvernoteId, ModifiedTime, FileSize, IsLocked, HasFavorites, HasVoiceRecord, "
    "HasTag, TemplateType, CoverType";
constexpr const char* kLaterFileColumns =
    "IsFolder, ChildFolderCount, InnerNoteCount, LastEditedPageIndex, account_name, "
    "account_type, dirty, deleted, sync1, sync2, sync3, sync4, ChangeOrder, syncpath, syncname, "
    "nimbraPathChecksum, EvernoteNoteId, EvernoteResourceId, EvernoteSyncTime, isScribletMemo";

// Copies in pieces of up to 64 KB, so a 4 KB thumbnail takes one read and one write, then a read
// of 0 that ends the loop.
void CopyFile(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char buffer[64 * 1024];
    ssize_t n = 0;
    while (in >= 0 && out >= 0 && (n = ::read(in, buffer, sizeof buffer)) > 0)
        if (::write(out, buffer, static_cast<size_t>(n)) != n) break;
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
}

// A move done by hand: the row under its new path, copies of the page rows with copied
// thumbnails, of the text rows (new ids) and of the tag rows, then the old rows and thumbnails
// gone; one transaction.
struct PlainMove {
    Plain plain;
    sqlite3_stmt* insertFile;
    sqlite3_stmt* pages;
    sqlite3_stmt* insertPage;
    sqlite3_stmt* texts;
    sqlite3_stmt* insertText;
    sqlite3_stmt* copyTags;
    sqlite3_stmt* drop[4];
    // Shared by thumbnail names and text ids and not reset between moves, so a move can't write a
    // copy over a thumbnail the move before it made. With 20 pages the first move uses 1 to 20 for
    // thumbnails and goes on at 21 for texts.
    long serial = 0;

    PlainMove() {
        insertFile =
            plain.prepare((std::string("INSERT INTO Files SELECT ?1, ?2, ") + kOtherFileColumns +
                           ", ?3, " + kLaterFileColumns + " FROM Files WHERE path = ?4")
                              .c_str());
        pages = plain.prepare(
            "SELECT thumbnailPath, pageIndex, pageId, Latitude, Longitude, ModifiedTime, "
            "ModifiedTimeMMYY, pageIndexColor FROM PageInfo WHERE path = ? ORDER BY pageIndex");
        insertPage = plain.prepare(
            "INSERT INTO PageInfo (path, thumbnailPath, pageIndex, pageId, Latitude, Longitude, "
            "ModifiedTime, ModifiedTimeMMYY, pageIndexColor) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        texts = plain.prepare("SELECT text, pageIndex FROM TextInfo WHERE path = ?");
        insertText = plain.prepare(
            "INSERT INTO TextInfo (TextInfoID, text, path, pageIndex) VALUES (?, ?, ?, ?)");
        // GROUP BY leaves one row per tag name, however many pages carry it.
        copyTags = plain.prepare(
            "INSERT INTO TagInfo SELECT tag, ?1, pageIndex, ModifiedTime, IsLocked FROM TagInfo "
            "WHERE path = ?2 AND IsLocked = 0 GROUP BY tag");
        const char* drops[] = {
            "DELETE FROM Files WHERE path = ?", "DELETE FROM PageInfo WHERE path = ?",
            "DELETE FROM TextInfo WHERE path = ?", "DELETE FROM TagInfo WHERE path = ?"};
        for (int i = 0; i < 4; ++i) drop[i] = plain.prepare(drops[i]);
    }

    // Expects the note file to be renamed already. The inserts read the rows under the old path,
    // so the deletes must come after all of them.
    void run(const std::string& from, const std::string& to) {
        // The last slash stays with the folder: "/r/Folder2/MovedPlain.kvx" gives "/r/Folder2/"
        // and "MovedPlain.kvx".
        const std::string folder = to.substr(0, to.rfind('/') + 1);
        const std::string name = to.substr(to.rfind('/') + 1);
        // IMMEDIATE takes the write lock here, so any wait for another writer is over before a
        // thumbnail is copied or a row changed.
        plain.exec("BEGIN IMMEDIATE");
        Plain::text(insertFile, 1, to);
        Plain::text(insertFile, 2, name);
        Plain::text(insertFile, 3, folder);
        Plain::text(insertFile, 4, from);
        Plain::done(insertFile);
        std::vector<std::string> oldThumbs;
        Plain::text(pages, 1, from);
        // PageInfo gets new rows while this SELECT on it is still open. They carry the new path,
        // so the condition on the old one can't pick them up.
        while (sqlite3_step(pages) == SQLITE_ROW) {
            const std::string thumb = reinterpret_cast<const char*>(sqlite3_column_text(pages, 0));
            const std::string copy = ThumbFolder() + "/plain-" + std::to_string(++serial) + ".png";
            CopyFile(thumb, copy);
            oldThumbs.push_back(thumb);
            Plain::text(insertPage, 1, to);
            Plain::text(insertPage, 2, copy);
            // Columns 1 to 7 go to parameters 3 to 9, behind the new path and thumbnail;
            // pageIndex, column 1, becomes parameter 3. Binding the value itself keeps its type
            // and any NULL.
            for (int c = 1; c < 8; ++c)
                sqlite3_bind_value(insertPage, c + 2, sqlite3_column_value(pages, c));
            Plain::done(insertPage);
        }
        // Without the reset, sqlite would refuse the bind at the start of the next move.
        sqlite3_reset(pages);
        Plain::text(texts, 1, from);
        while (sqlite3_step(texts) == SQLITE_ROW) {
            Plain::text(insertText, 1, "plain-text-" + std::to_string(++serial));
            sqlite3_bind_value(insertText, 2, sqlite3_column_value(texts, 0));
            Plain::text(insertText, 3, to);
            sqlite3_bind_value(insertText, 4, sqlite3_column_value(texts, 1));
            Plain::done(insertText);
        }
        sqlite3_reset(texts);
        Plain::text(copyTags, 1, to);
        Plain::text(copyTags, 2, from);
        Plain::done(copyTags);
        for (sqlite3_stmt* s : drop) {
            Plain::text(s, 1, from);
            Plain::done(s);
        }
        plain.exec("COMMIT");
        // Done after the commit, so if the transaction doesn't complete, the old rows still find
        // their thumbnails.
        for (const std::string& thumb : oldThumbs) ::unlink(thumb.c_str());
    }
};

// ---- Moving a 20-page note
// ------------------------------------------------------------------------

void BM_FileMove_FileDbOperation(benchmark::State& state) {
    UseLibrary();
    const Library& lib = SharedLibrary();
    const std::string a = lib.NotePath(kMovedFolderA, 0);
    const std::string b = lib.FolderPath(kMovedFolderB) + "Moved.kvx";
    bool there = false;
    for (auto _ : state) {
        const std::string& from = there ? b : a;
        const std::string& to = there ? a : b;
        std::filesystem::rename(from, to);
        // The core is told after the file has its new name; 1 is taken as success.
        if (FileDbOperation::fileMove(from, to) != 1) state.SkipWithError("fileMove failed");
        there = !there;
    }
    if (there) {
        std::filesystem::rename(b, a);
        FileDbOperation::fileMove(b, a);
    }
}
BENCHMARK(BM_FileMove_FileDbOperation)->Unit(benchmark::kMillisecond);

void BM_FileMove_PlainSqlite(benchmark::State& state) {
    UseLibrary();
    const Library& lib = SharedLibrary();
    const std::string a = lib.NotePath(kMovedFolderA, 1);
    const std::string b = lib.FolderPath(kMovedFolderB) + "MovedPlain.kvx";
    // Built before the loop, so opening the connection and compiling its ten statements are not
    // timed.
    PlainMove move;
    bool there = false;
    for (auto _ : state) {
        const std::string& from = there ? b : a;
        const std::string& to = there ? a : b;
        std::filesystem::rename(from, to);
        move.run(from, to);
        there = !there;
    }
    if (there) {
        std::filesystem::rename(b, a);
        move.run(b, a);
    }
}
BENCHMARK(BM_FileMove_PlainSqlite)->Unit(benchmark::kMillisecond);

// ---- Renaming a 20-page note
// ----------------------------------------------------------------------

void BM_FileRenamed_FileDbOperation(benchmark::State& state) {
    UseLibrary();
    const Library& lib = SharedLibrary();
    const std::string a = lib.NotePath(kMovedFolderA, 2);
    // Both paths lie in the same folder, so FolderPath stays as it is; the SQL version below
    // relies on the same.
    const std::string b = lib.FolderPath(kMovedFolderA) + "Renamed.kvx";
    bool there = false;
    for (auto _ : state) {
        const std::string& from = there ? b : a;
        const std::string& to = there ? a : b;
        std::filesystem::rename(from, to);
        if (FileDbOperation::fileRenamed(from, to) != 1) state.SkipWithError("fileRenamed failed");
        there = !there;
    }
    if (there) {
        std::filesystem::rename(b, a);
        FileDbOperation::fileRenamed(b, a);
    }
}
BENCHMARK(BM_FileRenamed_FileDbOperation)->Unit(benchmark::kMillisecond);

// Expects exactly four statements with ?1 as the new path and ?2 as the old one. RenameFolderPlain
// numbers them the other way round.
void RenameRowsPlain(Plain& plain, sqlite3_stmt* const* updates, const std::string& from,
                     const std::string& to) {
    plain.exec("BEGIN IMMEDIATE");
    for (int i = 0; i < 4; ++i) {
        Plain::text(updates[i], 1, to);
        Plain::text(updates[i], 2, from);
        Plain::done(updates[i]);
    }
    plain.exec("COMMIT");
}

void BM_FileRenamed_PlainSqlite(benchmark::State& state) {
    UseLibrary();
    const Library& lib = SharedLibrary();
    const std::string a = lib.NotePath(kMovedFolderA, 3);
    const std::string b = lib.FolderPath(kMovedFolderA) + "RenamedPlain.kvx";
    Plain plain;
    // The name starts one past the length of FolderPath, which ends with a slash: for
    // "/r/Folder1/RenamedPlain.kvx" that is 11 + 1 = 12, giving "RenamedPlain.kvx".
    sqlite3_stmt* updates[] = {
        plain.prepare("UPDATE Files SET path = ?1, name = substr(?1, length(FolderPath) + 1) "
                      "WHERE path = ?2"),
        plain.prepare("UPDATE PageInfo SET path = ?1 WHERE path = ?2"),
        plain.prepare("UPDATE TextInfo SET path = ?1 WHERE path = ?2"),
        plain.prepare("UPDATE TagInfo SET path = ?1 WHERE path = ?2")};
    bool there = false;
    for (auto _ : state) {
        const std::string& from = there ? b : a;
        const std::string& to = there ? a : b;
        std::filesystem::rename(from, to);
        RenameRowsPlain(plain, updates, from, to);
        there = !there;
    }
    if (there) {
        std::filesystem::rename(b, a);
        RenameRowsPlain(plain, updates, b, a);
    }
}
BENCHMARK(BM_FileRenamed_PlainSqlite)->Unit(benchmark::kMillisecond);

// ---- Renaming a 20-note folder
// ----------------------------------------------------------------------

void BM_FolderRenamed_FileDbOperation(benchmark::State& state) {
    UseLibrary();
    const Library& lib = SharedLibrary();
    std::string a = lib.FolderPath(kRenamedFolder);
    // Drops the trailing slash that FolderPath adds, so a has the same form as b.
    a.pop_back();
    const std::string b = lib.root + "RenamedFolder";
    bool there = false;
    for (auto _ : state) {
        const std::string& from = there ? b : a;
        const std::string& to = there ? a : b;
        std::filesystem::rename(from, to);
        if (FileDbOperation::folderRenamed(from, to) != 1)
            state.SkipWithError("folderRenamed failed");
        there = !there;
    }
    if (there) {
        std::filesystem::rename(b, a);
        FileDbOperation::folderRenamed(b, a);
    }
}
BENCHMARK(BM_FolderRenamed_FileDbOperation)->Unit(benchmark::kMillisecond);

// Expects exactly five statements with ?1 as the old folder and ?2 as the new one. All but the
// first swap the front of a path: with "/r/Folder4", 10 characters long, "/r/Folder4/Note1.kvx"
// keeps what starts at character 11, "/Note1.kvx", behind the new folder.
void RenameFolderPlain(Plain& plain, sqlite3_stmt* const* updates, const std::string& from,
                       const std::string& to) {
    plain.exec("BEGIN IMMEDIATE");
    for (int i = 0; i < 5; ++i) {
        Plain::text(updates[i], 1, from);
        Plain::text(updates[i], 2, to);
        Plain::done(updates[i]);
    }
    plain.exec("COMMIT");
}

// The character after "/" in ASCII is "0", so the range from ?1 || '/' up to but not including ?1
// || '0' holds just the paths that begin with the folder and a slash. "/r/Folder4/Note1.kvx" is in
// it; "/r/Folder40/Note1.kvx" sorts after "/r/Folder40" and is not. Unlike a test on substr, such
// a range can use an index on the column.
void BM_FolderRenamed_PlainSqlite(benchmark::State& state) {
    UseLibrary();
    const Library& lib = SharedLibrary();
    std::string a = lib.FolderPath(kRenamedFolder + 1);
    a.pop_back();
    const std::string b = lib.root + "RenamedFolderPlain";
    // UseLibrary puts no files in this folder. The plain code changes rows and renames the
    // directory, so an empty one is enough.
    std::filesystem::create_directories(a);
    Plain plain;
    // The folder's row, then the rows below it (paths that begin with the folder and "/").
    sqlite3_stmt* updates[] = {
        plain.prepare("UPDATE Files SET path = ?2, name = substr(?2, length(FolderPath) + 1) "
                      "WHERE path = ?1"),
        plain.prepare("UPDATE Files SET path = ?2 || substr(path, length(?1) + 1), FolderPath = "
                      "?2 || substr(FolderPath, length(?1) + 1) WHERE FolderPath >= ?1 || '/' AND "
                      "FolderPath < ?1 || '0'"),
        plain.prepare("UPDATE PageInfo SET path = ?2 || substr(path, length(?1) + 1) WHERE path "
                      ">= ?1 || '/' AND path < ?1 || '0'"),
        plain.prepare("UPDATE TextInfo SET path = ?2 || substr(path, length(?1) + 1) WHERE path "
                      ">= ?1 || '/' AND path < ?1 || '0'"),
        plain.prepare("UPDATE TagInfo SET path = ?2 || substr(path, length(?1) + 1) WHERE path >= "
                      "?1 || '/' AND path < ?1 || '0'")};
    bool there = false;
    for (auto _ : state) {
        const std::string& from = there ? b : a;
        const std::string& to = there ? a : b;
        std::filesystem::rename(from, to);
        RenameFolderPlain(plain, updates, from, to);
        there = !there;
    }
    if (there) {
        std::filesystem::rename(b, a);
        RenameFolderPlain(plain, updates, b, a);
    }
}
BENCHMARK(BM_FolderRenamed_PlainSqlite)->Unit(benchmark::kMillisecond);

}  // namespace
