// Picture export: a 200-page locked note exported as rendered pictures (opened read-only with its
// password, every page captured at half size and written as a JPEG beside its name, then renamed
// over it), against opening the same note and capturing and saving the same pages alone in the
// same iterations. The goal is a ratio of 1.3 at most.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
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
#include "PageCaptureHelper/PageCaptureHelper.h"
#include "ScratchLibrary.h"
#include "orvi/BitmapFactory.h"
#include "orvi/NoteDoc.h"
#include "orvi/NoteFile.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

using bench_scratch::Clock;

constexpr int kPages = 200;
constexpr char kPassword[] = "bench-pass";

QApplication& App() {
    return bench_scratch::App("ExportImages_bench");
}

using bench_scratch::Str;

// A scratch library with one locked note of 200 pages and two empty destination folders.
struct Library : bench_scratch::ScratchLibrary {
    QString note;
    QString exportFolder;
    std::string plainFolder;

    Library() : ScratchLibrary("ExportImages_bench") {
        for (const std::string& f : {folder + "/export", folder + "/plain"})
            std::filesystem::create_directories(f);
        const std::string path = MakeBlankNote("Trip.kvx", kPages);
        if (!Orvi::NoteFile::Lock(Str(paths.cacheFolder).get(), Str(path).get(),
                                  Str(kPassword).get())) {
            std::fprintf(stderr, "fixture: the note could not be locked\n");
            std::abort();
        }
        note = QString::fromStdString(path);
        exportFolder = QString::fromStdString(folder + "/export");
        plainFolder = folder + "/plain";
    }
};

// The same pages opened, captured and saved, with no names checked and no renames.
int CaptureAndSave(const Library& library) {
    const std::string password = kPassword;
    int saved = 0;
    useReadOnlyNote(library.note.toStdString(), &password, [&](Orvi::NoteDoc& doc) {
        PageCaptureHelper capture;
        for (int i = 0; i < doc.GetPageCount(); ++i) {
            Orvi::PageDoc* page = doc.GetPage(i);
            if (page == nullptr) continue;
            {
                PenSdkLock lock;
                capture.setPageDoc(page);
            }
            Orvi::Bitmap* bitmap = capture.capturePage(0.5f);
            const std::string target = library.plainFolder + "/" + std::to_string(i + 1) + ".jpg";
            if (bitmap != nullptr &&
                Orvi::BitmapFactory::SaveBitmap(bitmap, Str(target).get(), 100))
                ++saved;
            capture.destroyBitmap(bitmap);
        }
        return true;
    });
    return saved;
}

void BM_ExportALockedNoteAsPictures(benchmark::State& state) {
    App();
    Library library;
    Clock::duration exportTime{}, plainTime{};
    for (auto _ : state) {
        auto start = Clock::now();
        const NoteExport::PagesOutcome outcome = NoteExport::ExportRenderedPages(
            library.note, library.exportFolder, QString::fromLatin1(kPassword), nullptr);
        exportTime += Clock::now() - start;
        if (outcome.written != kPages) state.SkipWithError("pictures missing");

        start = Clock::now();
        const int saved = CaptureAndSave(library);
        plainTime += Clock::now() - start;
        if (saved != kPages) state.SkipWithError("plain pictures missing");
    }
    bench_scratch::SetRatioAndGoal(state, "export", exportTime, plainTime, 1.3);
}
BENCHMARK(BM_ExportALockedNoteAsPictures)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
