// Picture export from the library's thumbnails: a 500-page note whose thumbnails are all missing
// exported as pictures (the rows read, the missing thumbnails drawn from one read of the note,
// each converted to a JPEG), against opening the note once and capturing, saving and converting
// the same pages alone in the same iterations. The goal is a ratio of 1.3 at most: drawing a
// missing thumbnail must not read the note again.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "AppPaths/AppPaths.h"
#include "Common/NoteExport.h"
#include "DbManager/DbManager.h"
#include "LibraryContext/ProgramPaths.h"
#include "NoteReader/NoteReader.h"
#include "NoteRows/NoteRows.h"
#include "PageCaptureHelper/PageCaptureHelper.h"
#include "PageThumbnailer/PageThumbnailer.h"
#include "orvi/BitmapFactory.h"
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
        static char name[] = "ExportImagesThumbnails_bench";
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

// A scratch library with one note of 500 pages whose rows name empty thumbnail files.
struct Library {
    std::string folder;
    std::string thumbnails;
    QString note;
    QString exportFolder;
    std::string plainFolder;

    Library() {
        char pattern[] = "/tmp/ExportImagesThumbnails_bench.XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        folder = pattern;
        ProgramPaths paths;
        paths.dataRoot = folder + "/Data";
        paths.trashFolder = folder + "/Trash";
        paths.scribletFolder = paths.dataRoot + "/Scriblet";
        paths.cacheFolder = folder + "/cache";
        paths.thumbnailCache = folder + "/thumbs";
        thumbnails = paths.thumbnailCache;
        for (const std::string& f : {paths.dataRoot, paths.cacheFolder, paths.thumbnailCache,
                                     folder + "/export", folder + "/plain"})
            std::filesystem::create_directories(f);
        setProgramPaths(paths);
        DbManager::setDatabasePath(folder + "/Kavel.db");
        DbManager::setScribletFolderPath(paths.scribletFolder);
        Orvi::System::SetSDKCacheDirectoryPath((paths.cacheFolder + "/OrviSDK30").c_str());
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
        setPageThumbnailer(nullptr);
        if (NoteRows::buildPageRows(path, nullptr, nullptr, nullptr) != 1) {
            std::fprintf(stderr, "fixture: the page rows could not be built\n");
            std::abort();
        }
        note = QString::fromStdString(path);
        exportFolder = QString::fromStdString(folder + "/export");
        plainFolder = folder + "/plain";
    }
    ~Library() {
        setPageThumbnailer(nullptr);
        DbManager::closeThreadConnection();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // Every thumbnail file emptied again: all are missing for the next export.
    void EmptyThumbnails() const {
        for (const auto& entry : std::filesystem::directory_iterator(thumbnails))
            std::filesystem::resize_file(entry.path(), 0);
    }
};

// The same pages from one open of the note: captured at the thumbnails' scale, saved as PNG and
// converted to JPEG, with no rows and no names checked.
int CaptureAndConvert(const Library& library) {
    int saved = 0;
    useReadOnlyNote(library.note.toStdString(), nullptr, [&](Orvi::NoteDoc& doc) {
        PageCaptureHelper capture;
        for (int i = 0; i < doc.GetPageCount(); ++i) {
            Orvi::PageDoc* page = doc.GetPage(i);
            if (page == nullptr) continue;
            {
                PenSdkLock lock;
                capture.setPageDoc(page);
            }
            Orvi::Bitmap* bitmap = capture.capturePage(PageThumbnailer::kScale);
            const std::string png = library.plainFolder + "/" + std::to_string(i + 1) + ".png";
            if (bitmap != nullptr && Orvi::BitmapFactory::SaveBitmap(bitmap, Str(png).get(), 100)) {
                const QImage picture(QString::fromStdString(png));
                const QString jpeg = QString::fromStdString(library.plainFolder + "/" +
                                                            std::to_string(i + 1) + ".jpg");
                if (!picture.isNull() && picture.save(jpeg, "JPEG", 100)) ++saved;
            }
            capture.destroyBitmap(bitmap);
        }
        return true;
    });
    return saved;
}

void BM_ExportANoteWithoutThumbnailsAsPictures(benchmark::State& state) {
    App();
    Library library;
    NoteThumbnailer thumbnailer;
    setPageThumbnailer(&thumbnailer);
    Clock::duration exportTime{}, plainTime{};
    for (auto _ : state) {
        library.EmptyThumbnails();
        auto start = Clock::now();
        const NoteExport::PagesOutcome outcome =
            NoteExport::ExportThumbnailPages(library.note, library.exportFolder, kPages, nullptr);
        exportTime += Clock::now() - start;
        if (outcome.written != kPages) state.SkipWithError("pictures missing");

        start = Clock::now();
        const int saved = CaptureAndConvert(library);
        plainTime += Clock::now() - start;
        if (saved != kPages) state.SkipWithError("plain pictures missing");
    }
    const double ratio = std::chrono::duration<double>(exportTime).count() /
                         std::chrono::duration<double>(plainTime).count();
    state.counters["export_ms"] =
        std::chrono::duration<double, std::milli>(exportTime).count() / state.iterations();
    state.counters["plain_ms"] =
        std::chrono::duration<double, std::milli>(plainTime).count() / state.iterations();
    state.counters["ratio"] = ratio;
    state.counters["goal_met"] = ratio <= 1.3 ? 1 : 0;
}
BENCHMARK(BM_ExportANoteWithoutThumbnailsAsPictures)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
