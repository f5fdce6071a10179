// The library rows of an open 500-page note: the current page's rows with the baseline renewal
// at save, save-as's move of the page and text rows (thumbnails copied), and the rollback of a
// discarded note, each against the same row changes (and thumbnail copies) by plain sqlite3 in
// one transaction, on the shared 10,000-note library.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QString>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "DbManager/DbManager.h"
#include "LibraryContext/ProgramPaths.h"
#include "LibraryFixture.h"
#include "NoteHelper/NoteHelper.h"
#include "NoteHelper/NoteHelperImpl.h"
#include "OpenNoteFixture.h"
#include "PageCaptureHelper/PageCaptureHelper.h"
#include "PageDocHelper/PageDocHelper.h"
#include "RowRefresh/RowRefresh.h"
#include "SdkText/SdkText.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/System.h"

namespace {

namespace fs = std::filesystem;
using bench_library::SharedLibrary;
using namespace bench_open_note;

// Times three kinds of row change on one note that stays open for the whole process, each through
// the program's own code and through hand-written SQL. OpenNote makes the note, its rows and
// thumbnails on the first call and returns the same helper afterwards, so the benchmarks share the
// note, the database and the thumbnail folder. PageInfo and TextInfo hold the current rows and
// TempPageInfo the baseline copy of the page rows; a thumbnail is deleted only once neither needs
// it. The SQL side runs on a Plain connection with statements prepared before the timing, and the
// save-as runs bring the rows back under NotePath() when they end.
constexpr int kPages = 500;

// Names of the files the runs make, new across all runs of the program.
int NextSerial() {
    // Shared by all the benchmarks here. The thumbnails are created with O_EXCL, so a count that
    // began again with each call of a benchmark would meet files that already exist.
    static int serial = 0;
    return ++serial;
}

std::string Folder() {
    // The root already ends in a slash and so does this, so file names are appended directly.
    return SharedLibrary().root + "Big/";
}
std::string NotePath() {
    return Folder() + "Big.kvx";
}
std::string CopyPath() {
    return Folder() + "BigCopy.kvx";
}

// A 500-page note with a text box on each page, its rows as the library's refresh makes them and
// 4 KB thumbnails.
void MakeBigNote() {
    // Only a fresh insert will do; with any other result the benchmarks would not start from known
    // rows.
    if (MakeTextNote(NotePath(), kPages) != RowRefresh::kInserted) std::abort();
    std::vector<PageInfoRecord> rows;
    DbManager::getPageInfoList(NotePath(), rows);
    // Filler and not a picture: it gives each thumbnail a fixed size of 4,096 bytes for the
    // copying in the save-as runs.
    const std::string bytes(4096, 'p');
    for (const PageInfoRecord& row : rows) {
        std::FILE* f = std::fopen(row.thumbnailPath.c_str(), "wb");
        if (!f) std::abort();
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// The program's places on the shared library, the SDK started, and the big note open at page 0.
ControlCore::NoteHelper& OpenNote() {
    // The static runs its initialiser once, on the first call from any benchmark. The steps depend
    // on each other: the application and the library's places first, then the note and its rows,
    // then the opening. The helper is not deleted here and lasts until the program ends.
    static ControlCore::NoteHelper* helper = [] {
        OffscreenApp("NoteRows_bench");
        UseSharedLibrary();
        MakeBigNote();
        return OpenNoteAt(Folder(), "Big.kvx");
    }();
    return *helper;
}

// Marks the current page changed, as an edit would.
void TouchPage(ControlCore::NoteHelper& helper, int serial) {
    ControlCore::CPageDocHelper page(helper.getCurrentPageDoc());
    // The serial gives the entry a new value each time, so every call is a real change to the
    // page.
    page.SetExtraDataString("BENCH_EDIT", std::to_string(serial));
}

// The page capture both sides make: the page drawn at the library's scale into a new PNG.
std::string CaptureThumbnail(Orvi::PageDoc* page, const std::string& name) {
    const std::string path = Thumbs() + "/" + name;
    // Creates the file empty and claims its name; a name already taken aborts the run. SaveBitmap
    // then writes to the same path. If no bitmap comes back, the file stays empty and its path is
    // still returned.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    ::close(fd);
    PageCaptureHelper capture;
    {
        // The lock covers only the two set-up calls and is released before capturePage.
        PenSdkLock lock;
        capture.SetHyperTextViewEnabled(true);
        capture.setPageDoc(page);
    }
    if (Orvi::Bitmap* bitmap = capture.capturePage(0.35f)) {
        Orvi::BitmapFactory::SaveBitmap(bitmap, SdkText(path).get(), 100);
        capture.destroyBitmap(bitmap);
    }
    return path;
}

// Copies in blocks of up to 64 KB, so a 4 KB thumbnail takes one read and a second that returns 0.
// The target must be a new name, because of O_EXCL.
void CopyFile(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    char buffer[64 * 1024];
    ssize_t n = 0;
    while (in >= 0 && out >= 0 && (n = ::read(in, buffer, sizeof buffer)) > 0)
        if (::write(out, buffer, static_cast<size_t>(n)) != n) break;
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
}

// ---- Plain sqlite3

class Plain {
public:
    // A second connection to the file that DbManager also uses. The timeout lets a statement wait
    // up to 60 seconds for the other's lock; without it a busy database would fail at once, and
    // exec and done abort on failure.
    Plain() {
        sqlite3_open_v2(SharedLibrary().dbPath.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db_, 60000);
    }
    ~Plain() {
        // Statements go before the connection: sqlite3_close refuses to close while any is
        // unfinalized.
        for (auto* s : statements_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    // The statement belongs to this object, which finalizes it in the destructor; callers only
    // bind, step and reset it.
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db_));
            std::abort();
        }
        statements_.push_back(s);
        return s;
    }
    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    }
    static void text(sqlite3_stmt* s, int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so callers may pass temporaries such as
        // "id-" + std::to_string(serial). Parameters count from 1, while the columns read by
        // column() count from 0.
        sqlite3_bind_text(s, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    // For statements that return no rows: a row or an error aborts. The reset makes the statement
    // ready to be bound and run again.
    static void done(sqlite3_stmt* s) {
        if (sqlite3_step(s) != SQLITE_DONE) std::abort();
        sqlite3_reset(s);
    }
    static std::string column(sqlite3_stmt* s, int i) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
        // A NULL column gives a null pointer, from which a std::string must not be made, so it is
        // read as an empty string.
        return t ? t : "";
    }

private:
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
};

// Used for both the INSERT and the SELECT side of each copy between PageInfo and TempPageInfo,
// which match columns by position; one list keeps the two sides in step.
constexpr const char* kPageColumns =
    "path, thumbnailPath, pageIndex, pageId, Latitude, Longitude, ModifiedTime, "
    "ModifiedTimeMMYY, pageIndexColor";

// The current page's rows and the renewal by hand: the row rewritten with its new thumbnail, its
// text rows replaced, the old copy's stale thumbnails listed, the copy taken again and the text
// rows read; old thumbnails removed after the commit.
struct PlainPageSave {
    // Must stay the first member: members are initialised in the order they are declared, and the
    // statements below are prepared on this connection.
    Plain plain;
    sqlite3_stmt* row = plain.prepare(
        "SELECT thumbnailPath FROM PageInfo WHERE path = ? AND pageIndex = ? LIMIT 1");
    // Asks whether the baseline still names a thumbnail, in which case the file may not be dropped
    // yet.
    sqlite3_stmt* named =
        plain.prepare("SELECT 1 FROM TempPageInfo WHERE thumbnailPath = ? LIMIT 1");
    sqlite3_stmt* update = plain.prepare(
        "UPDATE PageInfo SET thumbnailPath = ?, pageId = ?, ModifiedTime = ?, "
        "ModifiedTimeMMYY = ?, Latitude = 0, Longitude = 0, pageIndexColor = 0 WHERE path = ? AND "
        "pageIndex = ?");
    sqlite3_stmt* dropTexts =
        plain.prepare("DELETE FROM TextInfo WHERE path = ? AND pageIndex = ?");
    sqlite3_stmt* addText = plain.prepare(
        "INSERT INTO TextInfo (TextInfoID, text, path, pageIndex) VALUES (?, ?, ?, ?)");
    // Lists the baseline's thumbnails that no current row of the note names any more. It means
    // something only after the page's row has been updated and before the old copy is deleted.
    sqlite3_stmt* stale = plain.prepare(
        "SELECT a.thumbnailPath FROM TempPageInfo a WHERE a.path = ? AND a.thumbnailPath <> '' "
        "AND NOT EXISTS (SELECT 1 FROM PageInfo b WHERE b.path = ? AND b.thumbnailPath = "
        "a.thumbnailPath)");
    sqlite3_stmt* dropCopy = plain.prepare("DELETE FROM TempPageInfo WHERE path = ?");
    sqlite3_stmt* copy =
        plain.prepare((std::string("INSERT INTO TempPageInfo (") + kPageColumns + ") SELECT " +
                       kPageColumns + " FROM PageInfo WHERE path = ?")
                          .c_str());
    sqlite3_stmt* texts =
        plain.prepare("SELECT TextInfoID, text, path, pageIndex FROM TextInfo WHERE path = ?");
};

void BM_SavePageInfoDb_NoteHelper(benchmark::State& state) {
    ControlCore::NoteHelper& helper = OpenNote();
    int serial = 0;
    for (auto _ : state) {
        // The edit is left out of the timing; the page only has to be changed before the save.
        state.PauseTiming();
        serial = NextSerial();
        TouchPage(helper, serial);
        state.ResumeTiming();
        if (!helper.savePageInfoDb()) state.SkipWithError("savePageInfoDb failed");
    }
}
BENCHMARK(BM_SavePageInfoDb_NoteHelper)->Unit(benchmark::kMillisecond);

void BM_SavePageInfoDb_PlainSql(benchmark::State& state) {
    ControlCore::NoteHelper& helper = OpenNote();
    PlainPageSave s;
    const std::string path = NotePath();
    int serial = 0;
    for (auto _ : state) {
        state.PauseTiming();
        serial = NextSerial();
        TouchPage(helper, serial);
        state.ResumeTiming();
        Orvi::PageDoc* page = helper.getCurrentPageDoc();
        // Timed, since the save draws the page too, but done before the transaction so that the
        // write lock is not held while drawing.
        const std::string thumb =
            CaptureThumbnail(page, "plain_0_" + std::to_string(serial) + ".png");
        std::vector<std::string> drop;
        // IMMEDIATE takes the write lock at the start, so any waiting happens here and not at the
        // first write after the reads.
        s.plain.exec("BEGIN IMMEDIATE");
        Plain::text(s.row, 1, path);
        // Page 0 is the current page, as the note was opened there.
        sqlite3_bind_int(s.row, 2, 0);
        std::string old;
        if (sqlite3_step(s.row) == SQLITE_ROW) old = Plain::column(s.row, 0);
        sqlite3_reset(s.row);
        Plain::text(s.named, 1, old);
        // The replaced thumbnail goes now only if the baseline does not name it. If a.png is in
        // both, it is kept here, the row changes to b.png, and the stale query below then finds
        // a.png, so it is dropped once and by one route.
        if (sqlite3_step(s.named) != SQLITE_ROW) drop.push_back(old);
        sqlite3_reset(s.named);
        Plain::text(s.update, 1, thumb);
        Plain::text(s.update, 2, "page-id");
        // The page id and the times are fixed values; only the cost of writing them counts.
        sqlite3_bind_int64(s.update, 3, 1'700'000'000);
        Plain::text(s.update, 4, "December 2026");
        Plain::text(s.update, 5, path);
        sqlite3_bind_int(s.update, 6, 0);
        Plain::done(s.update);
        Plain::text(s.dropTexts, 1, path);
        sqlite3_bind_int(s.dropTexts, 2, 0);
        Plain::done(s.dropTexts);
        Plain::text(s.addText, 1, "id-" + std::to_string(serial));
        Plain::text(s.addText, 2, "text of page 0");
        Plain::text(s.addText, 3, path);
        sqlite3_bind_int(s.addText, 4, 0);
        Plain::done(s.addText);
        // After the update and before the copy is deleted, as the query compares the old baseline
        // with the new rows.
        Plain::text(s.stale, 1, path);
        Plain::text(s.stale, 2, path);
        while (sqlite3_step(s.stale) == SQLITE_ROW) drop.push_back(Plain::column(s.stale, 0));
        sqlite3_reset(s.stale);
        Plain::text(s.dropCopy, 1, path);
        Plain::done(s.dropCopy);
        // The new baseline is taken from the rows just written, so the next run compares against
        // this state.
        Plain::text(s.copy, 1, path);
        Plain::done(s.copy);
        std::vector<TextInfoRecord> rows;
        Plain::text(s.texts, 1, path);
        while (sqlite3_step(s.texts) == SQLITE_ROW)
            rows.push_back({Plain::column(s.texts, 0), Plain::column(s.texts, 1),
                            Plain::column(s.texts, 2), sqlite3_column_int(s.texts, 3)});
        sqlite3_reset(s.texts);
        s.plain.exec("COMMIT");
        // Files go only after the commit: a transaction that failed would leave rows naming
        // deleted files. The name is empty when the page had no earlier thumbnail.
        for (const std::string& file : drop)
            if (!file.empty()) ::unlink(file.c_str());
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_SavePageInfoDb_PlainSql)->Unit(benchmark::kMillisecond);

// Save-as between the note's path and its copy's, back and forth: the target has no rows before
// each run (those the previous run left the source with are cleared untimed).
void ClearRows(const std::string& path) {
    std::vector<PageInfoRecord> rows;
    // The list is read before the rows are deleted, as it is the only source of the file names.
    // Thumbnails that a baseline row names are kept, and the TempPageInfo rows are not touched.
    DbManager::getPageInfoList(path, rows);
    for (const PageInfoRecord& row : rows)
        if (!DbManager::findTempPageByThumbnail(row.thumbnailPath))
            ::unlink(row.thumbnailPath.c_str());
    DbManager::deletePageInfo(path);
    DbManager::deleteTextInfo(path);
}

void BM_SaveAsRowMove_NoteHelper(benchmark::State& state) {
    ControlCore::NoteHelper& helper = OpenNote();
    bool forth = true;
    for (auto _ : state) {
        // The direction flips each time: the first run goes from Big.kvx to BigCopy.kvx, the
        // second back, so the rows never have to be rebuilt between runs.
        const std::string from = forth ? NotePath() : CopyPath();
        const std::string to = forth ? CopyPath() : NotePath();
        state.PauseTiming();
        ClearRows(to);
        state.ResumeTiming();
        if (!helper.saveAsPageInfoDb(QString::fromStdString(from), QString::fromStdString(to)))
            state.SkipWithError("saveAsPageInfoDb failed");
        forth = !forth;
    }
    // After the timed loop: back under the note's path.
    if (!forth) {
        // An odd number of runs, say 3, ends with the moved rows under the copy's path. The note's
        // path is cleared first, since the last run put the baseline's rows back there.
        ClearRows(NotePath());
        helper.saveAsPageInfoDb(QString::fromStdString(CopyPath()),
                                QString::fromStdString(NotePath()));
    }
    ClearRows(CopyPath());
}
BENCHMARK(BM_SaveAsRowMove_NoteHelper)->Unit(benchmark::kMillisecond);

// The same by hand: the current page's row rewritten (a capture), every page's thumbnail copied
// to a new name and stored in its row, the rows moved, the old note's copy put back with its text
// rows (new ids) and the copy of the new path taken.
struct PlainMove {
    Plain plain;
    sqlite3_stmt* update =
        plain.prepare("UPDATE PageInfo SET thumbnailPath = ? WHERE path = ? AND pageIndex = ?");
    sqlite3_stmt* pages = plain.prepare(
        "SELECT thumbnailPath, pageIndex FROM PageInfo WHERE path = ? ORDER BY pageIndex ASC");
    sqlite3_stmt* named =
        plain.prepare("SELECT 1 FROM TempPageInfo WHERE thumbnailPath = ? LIMIT 1");
    sqlite3_stmt* movePages = plain.prepare("UPDATE PageInfo SET path = ? WHERE path = ?");
    sqlite3_stmt* moveTexts = plain.prepare("UPDATE TextInfo SET path = ? WHERE path = ?");
    // Puts the baseline's page rows back under the old path. It runs after the move, when PageInfo
    // has no rows left there, so none are doubled.
    sqlite3_stmt* restore =
        plain.prepare((std::string("INSERT INTO PageInfo (") + kPageColumns + ") SELECT " +
                       kPageColumns + " FROM TempPageInfo WHERE path = ?")
                          .c_str());
    sqlite3_stmt* dropCopy = plain.prepare("DELETE FROM TempPageInfo WHERE path = ?");
    sqlite3_stmt* addText = plain.prepare(
        "INSERT INTO TextInfo (TextInfoID, text, path, pageIndex) VALUES (?, ?, ?, ?)");
    sqlite3_stmt* copy =
        plain.prepare((std::string("INSERT INTO TempPageInfo (") + kPageColumns + ") SELECT " +
                       kPageColumns + " FROM PageInfo WHERE path = ?")
                          .c_str());
    sqlite3_stmt* texts =
        plain.prepare("SELECT TextInfoID, text, path, pageIndex FROM TextInfo WHERE path = ?");
};

void BM_SaveAsRowMove_PlainSql(benchmark::State& state) {
    ControlCore::NoteHelper& helper = OpenNote();
    PlainMove s;
    std::vector<TextInfoRecord> baseline;
    // Read once before the loop and used in both directions as the text rows to put back under the
    // path the rows moved away from.
    DbManager::searchTextInfo(NotePath(), nullptr, false, baseline);
    bool forth = true;
    int serial = 0;
    for (auto _ : state) {
        const std::string from = forth ? NotePath() : CopyPath();
        const std::string to = forth ? CopyPath() : NotePath();
        const std::string stem = forth ? "BigCopy_" : "Big_";
        state.PauseTiming();
        ClearRows(to);
        serial = NextSerial();
        state.ResumeTiming();
        const std::string current = CaptureThumbnail(
            helper.getCurrentPageDoc(), "plainmove_" + std::to_string(serial) + ".png");
        std::vector<std::string> drop;
        s.plain.exec("BEGIN IMMEDIATE");
        Plain::text(s.update, 1, current);
        Plain::text(s.update, 2, from);
        sqlite3_bind_int(s.update, 3, 0);
        Plain::done(s.update);
        // The rows are read into memory first, because the loop below updates the same table and
        // should not do so under an open SELECT.
        std::vector<std::pair<std::string, int>> rows;
        Plain::text(s.pages, 1, from);
        while (sqlite3_step(s.pages) == SQLITE_ROW)
            rows.emplace_back(Plain::column(s.pages, 0), sqlite3_column_int(s.pages, 1));
        sqlite3_reset(s.pages);
        for (const auto& [thumb, index] : rows) {
            // The name follows the target path, the page and the run: page 3 in run 12 towards the
            // copy gives BigCopy_3_p12.png.
            const std::string copyName = Thumbs() + "/" + stem + std::to_string(index) + "_p" +
                                         std::to_string(serial) + ".png";
            CopyFile(thumb, copyName);
            Plain::text(s.named, 1, thumb);
            // Thumbnails the baseline names must survive, as the restore below brings back rows
            // that point to them. The capture just made for page 0 is not among them, so it is
            // dropped once it has been copied.
            if (sqlite3_step(s.named) != SQLITE_ROW) drop.push_back(thumb);
            sqlite3_reset(s.named);
            Plain::text(s.update, 1, copyName);
            Plain::text(s.update, 2, from);
            sqlite3_bind_int(s.update, 3, index);
            Plain::done(s.update);
        }
        for (sqlite3_stmt* move : {s.movePages, s.moveTexts}) {
            Plain::text(move, 1, to);
            Plain::text(move, 2, from);
            Plain::done(move);
        }
        // The restore reads the old path's TempPageInfo rows, so it has to come before they are
        // deleted.
        Plain::text(s.restore, 1, from);
        Plain::done(s.restore);
        Plain::text(s.dropCopy, 1, from);
        Plain::done(s.dropCopy);
        for (const TextInfoRecord& text : baseline) {
            // The moved text rows keep the ids they had, so those put back get the run's serial
            // added: id "t1" becomes "t1-12" in run 12.
            Plain::text(s.addText, 1, text.TextInfoID + "-" + std::to_string(serial));
            Plain::text(s.addText, 2, text.text);
            Plain::text(s.addText, 3, from);
            sqlite3_bind_int(s.addText, 4, text.pageIndex);
            Plain::done(s.addText);
        }
        Plain::text(s.copy, 1, to);
        Plain::done(s.copy);
        std::vector<TextInfoRecord> read;
        Plain::text(s.texts, 1, to);
        while (sqlite3_step(s.texts) == SQLITE_ROW)
            read.push_back({Plain::column(s.texts, 0), Plain::column(s.texts, 1),
                            Plain::column(s.texts, 2), sqlite3_column_int(s.texts, 3)});
        sqlite3_reset(s.texts);
        s.plain.exec("COMMIT");
        for (const std::string& file : drop) ::unlink(file.c_str());
        benchmark::DoNotOptimize(read.data());
        forth = !forth;
    }
    // After the timed loop: back under the note's path.
    if (!forth) {
        // Back under the note's path, as the helper's baseline expects.
        ClearRows(NotePath());
        // Renames the rows onto the path cleared just above; otherwise they would lie beside the
        // rows the last run put back there.
        DbManager::renamePageInfoPath(CopyPath(), NotePath());
        DbManager::renameTextInfoPath(CopyPath(), NotePath());
        DbManager::deleteTempPageInfo(CopyPath());
    }
    ClearRows(CopyPath());
}
BENCHMARK(BM_SaveAsRowMove_PlainSql)->Unit(benchmark::kMillisecond);

// The rollback of a discard: before each run (untimed) one page row names a thumbnail made since
// the baseline; the run puts the note's page and text rows back as the baseline holds them.
struct RollbackState {
    // A state of its own for rollBackBaseline, apart from the open helper's; only the path and
    // text fields set below are filled in.
    ControlCore::NoteHelperImpl body;

    RollbackState() {
        OpenNote();
        body.fullPath = QString::fromStdString(NotePath());
        body.baselinePath = NotePath();
        // The old copy is deleted first, or copying would add a second set of rows to it.
        // Afterwards the baseline equals the current rows.
        DbManager::deleteTempPageInfo(NotePath());
        DbManager::copyPageInfoToTemp(NotePath());
        DbManager::searchTextInfo(NotePath(), nullptr, false, body.textRows);
    }
    // Gives page 0 a thumbnail the baseline does not know, so that each run has one row to put
    // back and one file to remove. The file is empty, since only its name matters.
    void edit() {
        const std::string thumb = Thumbs() + "/edited_" + std::to_string(NextSerial()) + ".png";
        const int fd = ::open(thumb.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
        PageInfoRecord row;
        DbManager::getPageInfoListWhere(NotePath(), row, 0);
        row.thumbnailPath = thumb;
        DbManager::updatePageInfo(row);
    }
};

void BM_DiscardRollback_NoteHelper(benchmark::State& state) {
    RollbackState s;
    for (auto _ : state) {
        state.PauseTiming();
        s.edit();
        state.ResumeTiming();
        if (!ControlCore::rollBackBaseline(s.body)) state.SkipWithError("rollback failed");
    }
}
BENCHMARK(BM_DiscardRollback_NoteHelper)->Unit(benchmark::kMillisecond);

void BM_DiscardRollback_PlainSql(benchmark::State& state) {
    RollbackState r;
    Plain plain;
    // The reverse of the query in PlainPageSave: here the current rows name files that the
    // baseline lacks, and those are to go. It must run before the page rows are deleted.
    sqlite3_stmt* stale = plain.prepare(
        "SELECT a.thumbnailPath FROM PageInfo a WHERE a.path = ? AND a.thumbnailPath <> '' AND "
        "NOT EXISTS (SELECT 1 FROM TempPageInfo b WHERE b.path = ? AND b.thumbnailPath = "
        "a.thumbnailPath)");
    sqlite3_stmt* dropPages = plain.prepare("DELETE FROM PageInfo WHERE path = ?");
    sqlite3_stmt* restore =
        plain.prepare((std::string("INSERT INTO PageInfo (") + kPageColumns + ") SELECT " +
                       kPageColumns + " FROM TempPageInfo WHERE path = ?")
                          .c_str());
    sqlite3_stmt* dropTexts = plain.prepare("DELETE FROM TextInfo WHERE path = ?");
    sqlite3_stmt* addText = plain.prepare(
        "INSERT INTO TextInfo (TextInfoID, text, path, pageIndex) VALUES (?, ?, ?, ?)");
    const std::string path = NotePath();
    for (auto _ : state) {
        state.PauseTiming();
        r.edit();
        state.ResumeTiming();
        std::vector<std::string> drop;
        plain.exec("BEGIN IMMEDIATE");
        Plain::text(stale, 1, path);
        Plain::text(stale, 2, path);
        while (sqlite3_step(stale) == SQLITE_ROW) drop.push_back(Plain::column(stale, 0));
        sqlite3_reset(stale);
        // The order matters: the current page rows are deleted before the baseline's go in, or
        // every page would have two. Each statement has the path as its one parameter.
        // TempPageInfo is only read, so the next run can use it again.
        for (sqlite3_stmt* step : {dropPages, restore, dropTexts}) {
            Plain::text(step, 1, path);
            Plain::done(step);
        }
        for (const TextInfoRecord& text : r.body.textRows) {
            // The ids are put back unchanged, since the rows that had them were deleted just
            // before.
            Plain::text(addText, 1, text.TextInfoID);
            Plain::text(addText, 2, text.text);
            Plain::text(addText, 3, path);
            sqlite3_bind_int(addText, 4, text.pageIndex);
            Plain::done(addText);
        }
        plain.exec("COMMIT");
        // With one edited page per run, the list holds just that page's new thumbnail; the other
        // pages' files are named by the baseline and stay.
        for (const std::string& file : drop) ::unlink(file.c_str());
    }
}
BENCHMARK(BM_DiscardRollback_PlainSql)->Unit(benchmark::kMillisecond);

}  // namespace
