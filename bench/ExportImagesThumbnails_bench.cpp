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
#include "NoteReader/NoteReader.h"
#include "NoteRows/NoteRows.h"
#include "PageCaptureHelper/PageCaptureHelper.h"
#include "PageThumbnailer/PageThumbnailer.h"
#include "ScratchLibrary.h"
#include "orvi/BitmapFactory.h"
#include "orvi/NoteDoc.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

using bench_scratch::Clock;

constexpr int kPages = 500;

QApplication& App() {
    return bench_scratch::App("ExportImagesThumbnails_bench");
}

using bench_scratch::Str;

// A scratch library with one note of 500 pages whose rows name empty thumbnail files.
struct Library : bench_scratch::ScratchLibrary {
    std::string thumbnails;
    QString note;
    QString exportFolder;
    std::string plainFolder;

    Library() : ScratchLibrary("ExportImagesThumbnails_bench") {
        thumbnails = paths.thumbnailCache;
        for (const std::string& f : {folder + "/export", folder + "/plain"})
            std::filesystem::create_directories(f);
        const std::string path = MakeBlankNote("Long.kvx", kPages);
        setPageThumbnailer(nullptr);
        if (NoteRows::buildPageRows(path, nullptr, nullptr, nullptr) != 1) {
            std::fprintf(stderr, "fixture: the page rows could not be built\n");
            std::abort();
        }
        note = QString::fromStdString(path);
        exportFolder = QString::fromStdString(folder + "/export");
        plainFolder = folder + "/plain";
    }
    ~Library() { setPageThumbnailer(nullptr); }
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
    bench_scratch::SetRatioAndGoal(state, "export", exportTime, plainTime, 1.3);
}
BENCHMARK(BM_ExportANoteWithoutThumbnailsAsPictures)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
