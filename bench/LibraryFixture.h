/*
 * The first call of SharedLibrary() creates the scratch folder, makes the tables, fills them in
 * one transaction and closes the database; later calls return the same Library object. The path
 * and tag helpers of Library serve both the filling code and the benchmarks, so a query built from
 * them matches the stored text exactly. Exec, Prepare and Step end the program on an SQLite error,
 * so a partly filled library is never handed out. The contents depend only on loop counters, apart
 * from the scratch folder's name inside the paths.
 */
#pragma once

// A library database of realistic size for the library benchmarks, written with plain SQL:
// 10,000 notes in 500 folders (20 a folder), 20 pages a note, 2 texts a page, tags on one page
// in ten. Built once per program in a scratch folder that goes when the program ends.

#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "SQLiteDBHelper/SQLiteDBHelper.h"

namespace bench_library {

// Together these give 500 folder rows and 10,000 note rows in Files, 200,000 pages, 400,000 texts
// and 20,000 tag rows. The benchmarks compare their results with counts that follow from these
// values, some of them written as plain numbers, so change both together.
constexpr int kFolders = 500;
constexpr int kNotesPerFolder = 20;
constexpr int kPagesPerNote = 20;
constexpr int kTextsPerPage = 2;
constexpr int kTagEvery = 10;  // one page in ten carries a tag

struct Library {
    std::string folder;  // scratch folder
    std::string dbPath;  // the database file in it
    // Must end with a slash, because FolderPath appends the folder name directly.
    std::string root;    // data root that every note lies under

    // The result keeps a trailing slash: folder 3 gives root + "Folder3/". Notes store this form
    // in their FolderPath column, and a lookup by folder has to use the same form.
    static std::string FolderPath(const std::string& root, int folder) {
        return root + "Folder" + std::to_string(folder) + "/";
    }
    std::string FolderPath(int folder) const { return FolderPath(root, folder); }
    std::string NotePath(int folder, int note) const {
        return FolderPath(folder) + "Note" + std::to_string(note) + ".kvx";
    }
    // The tag that pages of note n carry.
    static std::string TagOf(int note) { return "tag" + std::to_string(note % 50); }
    // Every hundredth text holds this word, so a search finds it in 1% of texts.
    static constexpr const char* kRareWord = "xylophone";

    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do. An empty folder name means no scratch folder was made, and nothing is removed.
    ~Library() {
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

inline void Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "fixture: %s: %s\n", sql, error ? error : "");
        std::abort();
    }
}

// The caller owns the returned statement and must finalize it before closing the connection.
inline sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "fixture: %s: %s\n", sql, sqlite3_errmsg(db));
        std::abort();
    }
    return statement;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so callers can pass temporaries
// such as "Folder" + std::to_string(f). The index i counts from 1.
inline void Text(sqlite3_stmt* s, int i, const std::string& v) {
    sqlite3_bind_text(s, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

// For statements that return no rows: anything but SQLITE_DONE, a constraint failure included,
// aborts. The reset allows the next bind but keeps the old values, so a parameter that is not
// bound again repeats its last one.
inline void Step(sqlite3_stmt* s) {
    if (sqlite3_step(s) != SQLITE_DONE) std::abort();
    sqlite3_reset(s);
}

// The function-local static is initialised once, even with concurrent first calls, and since the
// function is inline all source files of a program share the one library.
inline const Library& SharedLibrary() {
    static const Library library = [] {
        Library lib;
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kavel-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        lib.folder = pattern;
        lib.dbPath = pattern + "/Kavel.db";
        lib.root = pattern + "/Kavel_Data/";

        sqlite3* db = nullptr;
        if (sqlite3_open(lib.dbPath.c_str(), &db) != SQLITE_OK) std::abort();
        Exec(db, "PRAGMA journal_mode=OFF");
        Exec(db, "PRAGMA synchronous=OFF");
        Exec(db, "BEGIN");
        // The tables come from the program's own schema list, so a renamed column makes a Prepare
        // below abort instead of leaving the fixture out of date.
        for (const DbTableSchema& table : libraryTables()) Exec(db, table.createStatement);
        // Only the question marks are numbered: 5 is HasFavorites, 6 HasTag, 7 FolderPath, 8
        // IsFolder, 9 InnerNoteCount and 10 ChangeOrder. Folder and note rows share this
        // statement, so both bind all ten.
        sqlite3_stmt* file = Prepare(
            db,
            "INSERT INTO Files (path, name, ModifiedTime, FileSize, IsLocked, HasFavorites, "
            "HasVoiceRecord, HasTag, TemplateType, CoverType, FolderPath, IsFolder, "
            "ChildFolderCount, InnerNoteCount, LastEditedPageIndex, account_type, dirty, "
            "deleted, ChangeOrder, EvernoteSyncTime, isScribletMemo) VALUES (?, ?, ?, ?, 0, ?, "
            "0, ?, 0, 1, ?, ?, 0, ?, 0, 'local', 0, 0, ?, 0, 0)");
        sqlite3_stmt* page = Prepare(
            db,
            "INSERT INTO PageInfo (path, thumbnailPath, pageIndex, pageId, Latitude, Longitude, "
            "ModifiedTime, ModifiedTimeMMYY, pageIndexColor) VALUES (?, ?, ?, ?, 0, 0, ?, ?, 0)");
        sqlite3_stmt* text = Prepare(
            db, "INSERT INTO TextInfo (TextInfoID, text, path, pageIndex) VALUES (?, ?, ?, ?)");
        sqlite3_stmt* tag = Prepare(
            db,
            "INSERT INTO TagInfo (tag, path, pageIndex, ModifiedTime, IsLocked) VALUES (?, ?, ?, "
            "?, 0)");
        const int64_t baseTime = 1'700'000'000;
        int64_t textId = 0;
        for (int f = 0; f < kFolders; ++f) {
            const std::string folderPath = lib.FolderPath(f);
            // A folder's own path is stored without the trailing slash, while its notes name it
            // with the slash in FolderPath.
            Text(file, 1, folderPath.substr(0, folderPath.size() - 1));
            Text(file, 2, "Folder" + std::to_string(f));
            sqlite3_bind_int64(file, 3, baseTime + f);
            sqlite3_bind_int64(file, 4, 0);
            sqlite3_bind_int(file, 5, 0);
            sqlite3_bind_int(file, 6, 0);
            Text(file, 7, lib.root);
            sqlite3_bind_int(file, 8, 1);
            sqlite3_bind_int(file, 9, 0);
            sqlite3_bind_int(file, 10, f);
            Step(file);
            for (int n = 0; n < kNotesPerFolder; ++n) {
                // The number of the note in the whole library: folder 3, note 4 gives 3 * 20 + 4 =
                // 64, whose tag is tag14.
                const int note = f * kNotesPerFolder + n;
                const std::string notePath = lib.NotePath(f, n);
                Text(file, 1, notePath);
                Text(file, 2, "Note" + std::to_string(n) + ".kvx");
                // The multiplication and remainder come before the addition, so the times spread
                // over 1000 seconds: note 150 gives 1050 % 1000 = 50 after baseTime. List order by
                // time thus differs from creation order across the library.
                sqlite3_bind_int64(file, 3, baseTime + note * 7 % 1000);
                sqlite3_bind_int64(file, 4, 100'000 + note);
                sqlite3_bind_int(file, 5, note % 13 == 0);
                sqlite3_bind_int(file, 6, 1);
                Text(file, 7, folderPath);
                sqlite3_bind_int(file, 8, 0);
                sqlite3_bind_int(file, 9, kPagesPerNote);
                sqlite3_bind_int(file, 10, n);
                Step(file);
                for (int p = 0; p < kPagesPerNote; ++p) {
                    Text(page, 1, notePath);
                    Text(page, 2,
                         lib.folder + "/thumb/" + std::to_string(note) + "_" + std::to_string(p) +
                             ".png");
                    sqlite3_bind_int(page, 3, p);
                    Text(page, 4, "page-" + std::to_string(note) + "-" + std::to_string(p));
                    sqlite3_bind_int64(page, 5, baseTime + p * 86400);
                    Text(page, 6, "2023-" + std::to_string(1 + p % 12));
                    Step(page);
                    for (int t = 0; t < kTextsPerPage; ++t) {
                        ++textId;
                        Text(text, 1, "text-" + std::to_string(textId));
                        std::string body = "Meeting notes about project " +
                                           std::to_string(textId % 977) + " and its plans";
                        // textId runs from 1 to 400,000, so 4,000 texts get the word.
                        if (textId % 100 == 0) body += std::string(" ") + Library::kRareWord;
                        Text(text, 2, body);
                        Text(text, 3, notePath);
                        sqlite3_bind_int(text, 4, p);
                        Step(text);
                    }
                    // Holds for pages 0 and 10, so each note gets two rows with the same tag.
                    if (p % kTagEvery == 0) {
                        Text(tag, 1, Library::TagOf(note));
                        Text(tag, 2, notePath);
                        sqlite3_bind_int(tag, 3, p);
                        sqlite3_bind_int64(tag, 4, baseTime + p * 86400);
                        Step(tag);
                    }
                }
            }
        }
        // The statements must be gone before sqlite3_close, which would otherwise refuse to close
        // the connection.
        for (sqlite3_stmt* s : {file, page, text, tag}) sqlite3_finalize(s);
        Exec(db, "COMMIT");
        Exec(db, "PRAGMA journal_mode=DELETE");
        sqlite3_close(db);
        return lib;
    }();
    return library;
}

}  // namespace bench_library
