// Page preview: the pop-up of a 500-page note whose page thumbnails are cached, all its tiles made
// by the loader (the library's thumbnail path and page index colour of every page, a bounded
// read, the tile drawn with the page picture scaled to 92 x 129, handed to the UI thread and
// inserted), against loading and scaling the same 500 files with QImage alone in the same
// iterations. The goal is a ratio of 1.5 at most.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Common/CommonUtil.h"
#include "DbManager/DbManager.h"
#include "FileDbOperationQt.h"
#include "FileManager/PagePreViewListCtl.h"
#include "FileManager/PagePreview.h"
#include "LibraryContext/ProgramPaths.h"
#include "PageCaptureHelper/PageCaptureHelper.h"
#include "PageThumbnailer/PageThumbnailer.h"
#include "RowRefresh/RowRefresh.h"
#include "orvi/NoteDoc.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPages = 500;

QApplication& App() {
    static std::unique_ptr<QApplication> app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "PagePreview_bench";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

std::unique_ptr<Orvi::String> Str(const std::string& text) {
    auto s = std::make_unique<Orvi::String>();
    s->Construct(text.c_str());
    return s;
}

// A scratch library with one note of 500 pages, its row and every page thumbnail made.
struct Library {
    std::string folder;
    QString note;
    QStringList thumbnails;
    NoteThumbnailer thumbnailer;

    Library() {
        char pattern[] = "/tmp/PagePreview_bench.XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        folder = pattern;
        ProgramPaths paths;
        paths.dataRoot = folder + "/Data";
        paths.trashFolder = folder + "/Trash";
        paths.scribletFolder = paths.dataRoot + "/Scriblet";
        paths.cacheFolder = folder + "/cache";
        paths.thumbnailCache = folder + "/thumbs";
        for (const std::string& f : {paths.dataRoot, paths.cacheFolder, paths.thumbnailCache})
            std::filesystem::create_directories(f);
        setProgramPaths(paths);
        DbManager::setDatabasePath(folder + "/Kavel.db");
        DbManager::setScribletFolderPath(paths.scribletFolder);
        Orvi::System::SetSDKCacheDirectoryPath((paths.cacheFolder + "/OrviSDK30").c_str());
        setPageThumbnailer(&thumbnailer);
        const std::string path = paths.dataRoot + "/Long.kvx";
        {
            Orvi::NoteDoc doc;
            if (!doc.Construct(Str(paths.cacheFolder).get(), Orvi::ORIENTATION_PORTRAIT, 1080,
                               1920))
                std::abort();
            for (int i = 0; i < kPages; ++i)
                if (!doc.AppendPage()) std::abort();
            if (!doc.Save(Str(path).get())) std::abort();
            doc.Close(true);
        }
        if (RowRefresh::refreshFileRecord(path) != RowRefresh::kInserted) {
            std::fprintf(stderr, "fixture: the note has no row\n");
            std::abort();
        }
        note = QString::fromStdString(path);
        for (int i = 0; i < kPages; ++i) {
            const QString thumbnail = NoteRows::makePageThumbnail(note, i, false);
            if (thumbnail.isEmpty() || QImage(thumbnail).isNull()) {
                std::fprintf(stderr, "fixture: page %d has no thumbnail\n", i);
                std::abort();
            }
            thumbnails << thumbnail;
        }
    }
    ~Library() {
        setPageThumbnailer(nullptr);
        DbManager::closeThreadConnection();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

void BM_PreviewOfACachedNote(benchmark::State& state) {
    App();
    Library library;
    Clock::duration previewTime{}, plainTime{};
    for (auto _ : state) {
        auto start = Clock::now();
        {
            CPagePreview preview(library.note, QRect(0, 0, 124, 165));
            CPagePreViewListCtl* list = preview.PageList();
            if (list->IsLoading()) {
                QEventLoop loop;
                QObject::connect(list, &CPagePreViewListCtl::loadFinished, &loop,
                                 &QEventLoop::quit);
                loop.exec();
            }
            if (list->ShownCount() != kPages) state.SkipWithError("tiles missing");
        }
        previewTime += Clock::now() - start;

        start = Clock::now();
        int made = 0;
        for (const QString& file : library.thumbnails) {
            const QImage scaled =
                QImage(file).scaled(92, 129, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            made += scaled.isNull() ? 0 : 1;
        }
        benchmark::DoNotOptimize(made);
        plainTime += Clock::now() - start;
    }
    const double ratio = std::chrono::duration<double>(previewTime).count() /
                         std::chrono::duration<double>(plainTime).count();
    state.counters["preview_ms"] =
        std::chrono::duration<double, std::milli>(previewTime).count() / state.iterations();
    state.counters["plain_ms"] =
        std::chrono::duration<double, std::milli>(plainTime).count() / state.iterations();
    state.counters["ratio"] = ratio;
    state.counters["goal_met"] = ratio <= 1.5 ? 1 : 0;
}
BENCHMARK(BM_PreviewOfACachedNote)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
