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
#include "LibraryContext/ProgramPaths.h"
#include "NoteReader/NoteReader.h"
#include "PageCaptureHelper/PageCaptureHelper.h"
#include "orvi/BitmapFactory.h"
#include "orvi/NoteDoc.h"
#include "orvi/NoteFile.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPages = 200;
constexpr char kPassword[] = "bench-pass";

QApplication& App() {
    static std::unique_ptr<QApplication> app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "ExportImages_bench";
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

// A scratch library with one locked note of 200 pages and two empty destination folders.
struct Library {
    std::string folder;
    QString note;
    QString exportFolder;
    std::string plainFolder;

    Library() {
        char pattern[] = "/tmp/ExportImages_bench.XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        folder = pattern;
        ProgramPaths paths;
        paths.dataRoot = folder + "/Data";
        paths.trashFolder = folder + "/Trash";
        paths.scribletFolder = paths.dataRoot + "/Scriblet";
        paths.cacheFolder = folder + "/cache";
        paths.thumbnailCache = folder + "/thumbs";
        for (const std::string& f : {paths.dataRoot, paths.cacheFolder, paths.thumbnailCache,
                                     folder + "/export", folder + "/plain"})
            std::filesystem::create_directories(f);
        setProgramPaths(paths);
        DbManager::setDatabasePath(folder + "/Kavel.db");
        DbManager::setScribletFolderPath(paths.scribletFolder);
        Orvi::System::SetSDKCacheDirectoryPath((paths.cacheFolder + "/OrviSDK30").c_str());
        const std::string path = paths.dataRoot + "/Trip.kvx";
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
        if (!Orvi::NoteFile::Lock(Str(paths.cacheFolder).get(), Str(path).get(),
                                  Str(kPassword).get())) {
            std::fprintf(stderr, "fixture: the note could not be locked\n");
            std::abort();
        }
        note = QString::fromStdString(path);
        exportFolder = QString::fromStdString(folder + "/export");
        plainFolder = folder + "/plain";
    }
    ~Library() {
        DbManager::closeThreadConnection();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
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
    const double ratio = std::chrono::duration<double>(exportTime).count() /
                         std::chrono::duration<double>(plainTime).count();
    state.counters["export_ms"] =
        std::chrono::duration<double, std::milli>(exportTime).count() / state.iterations();
    state.counters["plain_ms"] =
        std::chrono::duration<double, std::milli>(plainTime).count() / state.iterations();
    state.counters["ratio"] = ratio;
    state.counters["goal_met"] = ratio <= 1.3 ? 1 : 0;
}
BENCHMARK(BM_ExportALockedNoteAsPictures)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
