// Switching away from a changed page of an open 500-page note: setCurrentPage (which writes the
// row of the page left, with its capture at the library's scale) and updateNote (the page bound
// to the view under the engine lock), against the same document and view calls, the same capture
// and one plain sqlite3 row update in a loop, on the shared 10,000-note library.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QString>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "DbManager/DbManager.h"
#include "LibraryContext/ProgramPaths.h"
#include "LibraryFixture.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "OpenNoteFixture.h"
#include "PageCaptureHelper/PageCaptureHelper.h"
#include "PageDocHelper/PageDocHelper.h"
#include "RowRefresh/RowRefresh.h"
#include "SdkText/SdkText.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"
#include "orvi/System.h"

namespace {

namespace fs = std::filesystem;
using bench_library::SharedLibrary;
using namespace bench_open_note;

// The note is built with this many pages and both benchmarks step through it modulo this count, so
// page 499 is followed by page 0 and the index stays valid for any number of iterations.
constexpr int kPages = 500;

// The count runs on across both benchmarks and across repeated calls of the same one. Each edit
// therefore stores a value not used before in this process, and each capture gets a file name of
// its own.
int NextSerial() {
    static int serial = 0;
    return ++serial;
}

std::string Folder() {
    return SharedLibrary().root + "Switch/";
}
std::string NotePath() {
    return Folder() + "Switch.kvx";
}

// The first call sets up the application and the library, then makes and opens the note. Later
// calls return the same helper, so a benchmark starts from the state the previous one left. The
// helper is never freed.
ControlCore::NoteHelper& OpenNote() {
    static ControlCore::NoteHelper* helper = [] {
        OffscreenApp("PageSwitch_bench");
        UseSharedLibrary();
        MakeTextNote(NotePath(), kPages);
        return OpenNoteAt(Folder(), "Switch.kvx");
    }();
    return *helper;
}

// Marks the page changed, as an edit would.
void TouchPage(Orvi::PageDoc* page, int serial) {
    ControlCore::CPageDocHelper(page).SetExtraDataString("BENCH_EDIT", std::to_string(serial));
}

std::string CaptureThumbnail(Orvi::PageDoc* page, const std::string& name) {
    const std::string path = Thumbs() + "/" + name;
    // O_EXCL fails on a name that already exists, which aborts the run, so callers must pass a
    // fresh name each time.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    ::close(fd);
    PageCaptureHelper capture;
    {
        // The lock covers only binding the page. It is released at the end of this block, before
        // the capture is drawn.
        PenSdkLock lock;
        capture.SetHyperTextViewEnabled(true);
        capture.setPageDoc(page);
    }
    // A null bitmap skips the save, and the path is still returned for the row. The bitmap goes
    // back to the capture helper that made it.
    if (Orvi::Bitmap* bitmap = capture.capturePage(0.35f)) {
        Orvi::BitmapFactory::SaveBitmap(bitmap, SdkText(path).get(), 100);
        capture.destroyBitmap(bitmap);
    }
    return path;
}

void BM_PageSwitch_NoteHelper(benchmark::State& state) {
    ControlCore::NoteHelper& helper = OpenNote();
    for (auto _ : state) {
        state.PauseTiming();
        // The edit and the choice of the next page stay outside the timing, so only the switch
        // itself is measured.
        TouchPage(helper.getCurrentPageDoc(), NextSerial());
        const int next = (helper.getCurrentPageIndex() + 1) % kPages;
        state.ResumeTiming();
        if (!helper.setCurrentPage(next)) state.SkipWithError("setCurrentPage failed");
        helper.updateNote(0);
    }
}
BENCHMARK(BM_PageSwitch_NoteHelper)->Unit(benchmark::kMillisecond);

void BM_PageSwitch_PlainSql(benchmark::State& state) {
    ControlCore::NoteHelper& helper = OpenNote();
    ControlCore::CNoteDocHelper* note = helper.getNoteDocHelper();
    sqlite3* db = nullptr;
    sqlite3_open_v2(SharedLibrary().dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Waits up to 60 seconds for another connection's lock; without it a busy database would fail
    // the step below at once and abort.
    sqlite3_busy_timeout(db, 60000);
    sqlite3_stmt* update = nullptr;
    // Prepared once before the loop, so parsing the SQL is not part of the measured time.
    if (sqlite3_prepare_v2(db,
                           "UPDATE PageInfo SET thumbnailPath = ?, pageId = ?, ModifiedTime = ? "
                           "WHERE path = ? AND pageIndex = ?",
                           -1, &update, nullptr) != SQLITE_OK)
        std::abort();
    const std::string path = NotePath();
    int index = helper.getCurrentPageIndex();
    for (auto _ : state) {
        state.PauseTiming();
        Orvi::PageDoc* leaving = note->GetPage(index);
        const int serial = NextSerial();
        TouchPage(leaving, serial);
        const int next = (index + 1) % kPages;
        state.ResumeTiming();
        const std::string thumb =
            CaptureThumbnail(leaving, "switch_" + std::to_string(serial) + ".png");
        const std::string id = ControlCore::CPageDocHelper(leaving).GetId();
        // SQLITE_TRANSIENT makes SQLite copy the text. The bindings outlive the strings of this
        // iteration, because a reset does not clear them.
        sqlite3_bind_text(update, 1, thumb.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(update, 2, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 3, 1'700'000'000);
        sqlite3_bind_text(update, 4, path.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(update, 5, index);
        // No transaction is opened on this connection, so each step commits by itself and the
        // commit is timed. SQLITE_DONE also comes back when no row matches.
        if (sqlite3_step(update) != SQLITE_DONE) std::abort();
        // A stepped statement must be reset before the next iteration can bind to it again.
        sqlite3_reset(update);
        Orvi::PageDoc* page = note->GetPage(next);
        // The qualified names call the CanvasHelper versions directly, bypassing any override in
        // NoteHelper.
        helper.ControlCore::CanvasHelper::setCurrentPageDoc(page);
        {
            PenSdkLock lock;
            helper.ControlCore::CanvasHelper::setPageDoc(0, next);
        }
        index = next;
    }
    // The statement goes first, since sqlite3_close refuses to close a connection with unfinalized
    // statements.
    sqlite3_finalize(update);
    sqlite3_close(db);
}
BENCHMARK(BM_PageSwitch_PlainSql)->Unit(benchmark::kMillisecond);

}  // namespace
