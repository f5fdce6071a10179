// Pages by month: the time view over 10,000 pages of 1,000 notes in 120 months, whose thumbnails
// are files on disk, until every tile is in the list, against loading and composing the same
// tiles with QImage alone on one thread, in the same iterations: the goal is a ratio of 1.3 at
// most. Then the first screen of tiles (from the request until they are in the list and painted)
// against making those tiles alone: within 2x.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/CommonUtil.h"
#include "DbManager/DbManager.h"
#include "FileManager/TimeView.h"
#include "ScratchLibrary.h"

namespace {

using bench_scratch::Clock;

constexpr int kNotes = 1000;
constexpr int kPagesPerNote = 10;
constexpr int kPages = kNotes * kPagesPerNote;
constexpr int kMonths = 120;
const QSize kViewSize(700, 500);

QApplication& App() {
    return bench_scratch::App("GroupedViews_bench");
}

const char* const kMonthNames[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

// A scratch library: the note rows, their page rows (page p of note n changed in month
// (n * 10 + p) % 120) and a thumbnail file for every page, a third of them portrait.
struct Library : bench_scratch::ScratchLibrary {
    QString dataRoot;
    std::vector<QString> thumbnails;  // by page row, newest month first as the view loads them
    Library() : ScratchLibrary("GroupedViews_bench") {
        const std::string db = Database();
        DbManager::getFileCount(nullptr);
        sqlite3* handle = nullptr;
        if (sqlite3_open(db.c_str(), &handle) != SQLITE_OK) std::abort();
        const std::string in = paths.dataRoot + "/Notes/";
        std::string sql = "BEGIN;";
        sql +=
            "INSERT INTO Files(path, name, FolderPath, IsFolder, deleted, isScribletMemo, "
            "ModifiedTime, InnerNoteCount) "
            "WITH RECURSIVE n(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM n WHERE j < " +
            std::to_string(kNotes - 1) + ") SELECT '" + in +
            "Note' || j || '.kvx', 'Note' || j || '.kvx', '" + in + "', 0, 0, 0, j, 1 FROM n;";
        for (int n = 0; n < kNotes; ++n) {
            for (int p = 0; p < kPagesPerNote; ++p) {
                const int page = n * kPagesPerNote + p;
                const int month = page % kMonths;
                const std::string label =
                    std::string(kMonthNames[month % 12]) + " " + std::to_string(2000 + month / 12);
                const std::string thumb =
                    paths.thumbnailCache + "/" + std::to_string(page) + ".png";
                QImage picture(page % 3 == 0 ? QSize(90, 129) : QSize(129, 90),
                               QImage::Format_RGB32);
                picture.fill(QColor::fromHsv(page % 360, 120, 220));
                QPainter mark(&picture);
                mark.drawText(picture.rect(), Qt::AlignCenter, QString::number(page));
                mark.end();
                if (!picture.save(QString::fromStdString(thumb))) std::abort();
                // A month's pages change one second apart; later months are newer.
                const long long time = 1000000LL * month + page;
                sql +=
                    "INSERT INTO PageInfo(path, thumbnailPath, pageIndex, pageId, Latitude, "
                    "Longitude, ModifiedTime, ModifiedTimeMMYY, pageIndexColor) VALUES ('" +
                    in + "Note" + std::to_string(n) + ".kvx', '" + thumb + "', " +
                    std::to_string(p) + ", 'id" + std::to_string(page) + "', 0, 0, " +
                    std::to_string(time) + ", '" + label + "', 0);";
            }
        }
        sql += "COMMIT;";
        char* error = nullptr;
        if (sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "fixture: %s\n", error ? error : "");
            std::abort();
        }
        // The thumbnails in the order the view shows them: newest month first, newest page first.
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(handle,
                               "SELECT thumbnailPath FROM PageInfo ORDER BY ModifiedTime DESC", -1,
                               &rows, nullptr) != SQLITE_OK)
            std::abort();
        while (sqlite3_step(rows) == SQLITE_ROW)
            thumbnails.push_back(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0))));
        sqlite3_finalize(rows);
        sqlite3_close(handle);
        dataRoot = QString::fromStdString(paths.dataRoot);
    }
};

// The plain way: read the thumbnail, draw a frame and the picture onto a 147 x 147 canvas and
// keep its upper-left 137 x 137.
QImage PlainTile(const QString& file, const QImage& tallFrame, const QImage& wideFrame) {
    QImage thumbnail(file);
    QImage canvas(147, 147, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (thumbnail.width() < thumbnail.height()) {
        painter.drawImage(QRect(25, 5, 98, 137), tallFrame);
        painter.drawImage(QRect(25, 12, 90, 129), thumbnail);
    } else {
        painter.drawImage(QRect(5, 35, 137, 98), wideFrame);
        painter.drawImage(QRect(5, 35, 129, 90), thumbnail);
    }
    painter.end();
    return canvas.copy(0, 0, 137, 137);
}

void WaitUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void BM_TimeViewAllTiles(benchmark::State& state) {
    App();
    Library library;
    const QImage tall = LoadPngResourceImage(810);
    const QImage wide = LoadPngResourceImage(1448);
    Clock::duration viewTime{}, plainTime{};
    for (auto _ : state) {
        auto start = Clock::now();
        {
            CTimeView view;
            view.resize(kViewSize);
            view.show();
            view.RedrawList(library.dataRoot, 10, QStringLiteral("Time"));
            WaitUntil([&] { return !view.IsLoading(); });
            if (view.GetItemCount() != kPages) std::abort();
            benchmark::DoNotOptimize(view.grab());
        }
        auto middle = Clock::now();
        {
            std::vector<QImage> tiles;
            tiles.reserve(library.thumbnails.size());
            for (const QString& file : library.thumbnails)
                tiles.push_back(PlainTile(file, tall, wide));
            benchmark::DoNotOptimize(tiles.data());
        }
        auto end = Clock::now();
        viewTime += middle - start;
        plainTime += end - middle;
    }
    bench_scratch::SetRatio(state, viewTime, plainTime);
}
BENCHMARK(BM_TimeViewAllTiles)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TimeViewFirstScreen(benchmark::State& state) {
    App();
    Library library;
    const QImage tall = LoadPngResourceImage(810);
    const QImage wide = LoadPngResourceImage(1448);
    Clock::duration viewTime{}, plainTime{};
    for (auto _ : state) {
        CTimeView view;
        view.resize(kViewSize);
        view.show();
        CTimeViewListCtrl* list = view.listCtrl();
        // The tiles of the first screen: the rows under the first header that the list shows.
        const int columns = list->viewport()->width() / list->IconSpacing().width();
        const int rows = (list->viewport()->height() - CGroupedPageList::kHeaderHeight +
                          list->IconSpacing().height() - 1) /
                         list->IconSpacing().height();
        const int screen = columns * rows;
        auto start = Clock::now();
        view.RedrawList(library.dataRoot, 10, QStringLiteral("Time"));
        WaitUntil([&] { return view.GetItemCount() >= screen; });
        benchmark::DoNotOptimize(view.grab());
        auto middle = Clock::now();
        {
            std::vector<QImage> tiles;
            for (int i = 0; i < screen; ++i)
                tiles.push_back(PlainTile(library.thumbnails[static_cast<size_t>(i)], tall, wide));
            benchmark::DoNotOptimize(tiles.data());
        }
        auto end = Clock::now();
        view.StopLoading();
        viewTime += middle - start;
        plainTime += end - middle;
        state.counters["tiles"] = screen;
    }
    bench_scratch::SetRatio(state, viewTime, plainTime);
}
BENCHMARK(BM_TimeViewFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
