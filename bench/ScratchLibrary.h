#pragma once

// Shared set-up of the benchmarks that run the program's windows and library code: the offscreen
// application, a scratch library folder that the program's paths and database point into, blank
// notes in it, rows written with plain SQL, and the ratio counters every such benchmark reports.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "DbManager/DbManager.h"
#include "LibraryContext/ProgramPaths.h"
#include "orvi/NoteDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace bench_scratch {

using Clock = std::chrono::steady_clock;

// The program's one QApplication, offscreen unless QT_QPA_PLATFORM says otherwise; `init` runs
// once right after it is made (before any window exists). It is never destroyed: at exit Qt's
// own statics (the pointing devices) may already be gone, and deleting it then crashed.
inline QApplication& App(const char* name, void (*init)() = nullptr) {
    static QApplication* app = [name, init] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static std::string program = name;
        static int argc = 1;
        static char* argv[] = {program.data(), nullptr};
        auto* made = new QApplication(argc, argv);
        if (init != nullptr) init();
        return made;
    }();
    return *app;
}

inline std::unique_ptr<Orvi::String> Str(const std::string& text) {
    auto s = std::make_unique<Orvi::String>();
    s->Construct(text.c_str());
    return s;
}

// A scratch folder under /tmp holding a library: the program's paths (data root, trash, cache,
// thumbnail cache) and its database point into it while it lives; it is removed afterwards.
struct ScratchLibrary {
    std::string folder;
    ProgramPaths paths;

    explicit ScratchLibrary(const std::string& name) {
        std::string pattern = "/tmp/" + name + ".XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        folder = pattern;
        paths.dataRoot = folder + "/Data";
        paths.trashFolder = folder + "/Trash";
        paths.scribletFolder = paths.dataRoot + "/Scriblet";
        paths.cacheFolder = folder + "/cache";
        paths.thumbnailCache = folder + "/thumbs";
        for (const std::string& f : {paths.dataRoot, paths.cacheFolder, paths.thumbnailCache})
            std::filesystem::create_directories(f);
        setProgramPaths(paths);
        DbManager::setDatabasePath(Database());
        DbManager::setScribletFolderPath(paths.scribletFolder);
        Orvi::System::SetSDKCacheDirectoryPath((paths.cacheFolder + "/OrviSDK30").c_str());
    }
    ~ScratchLibrary() {
        DbManager::closeThreadConnection();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    ScratchLibrary(const ScratchLibrary&) = delete;
    ScratchLibrary& operator=(const ScratchLibrary&) = delete;

    std::string Database() const { return folder + "/Kavel.db"; }

    // A portrait note of `pages` blank pages saved as `name` under the data root; its path.
    std::string MakeBlankNote(const std::string& name, int pages) const {
        const std::string path = paths.dataRoot + "/" + name;
        Orvi::NoteDoc doc;
        if (!doc.Construct(Str(paths.cacheFolder).get(), Orvi::ORIENTATION_PORTRAIT, 1080, 1920))
            std::abort();
        for (int i = 0; i < pages; ++i)
            if (!doc.AppendPage()) std::abort();
        if (!doc.Save(Str(path).get())) std::abort();
        doc.Close(true);
        return path;
    }

    // Makes the database through the program's layer, then runs `sql` on it directly.
    void RunSql(const std::string& sql) const {
        DbManager::getFileCount(nullptr);
        sqlite3* handle = nullptr;
        if (sqlite3_open(Database().c_str(), &handle) != SQLITE_OK) std::abort();
        char* error = nullptr;
        if (sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "fixture: %s\n", error ? error : "");
            std::abort();
        }
        sqlite3_close(handle);
    }
};

inline double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The "ratio" counter: our time over the plain one.
inline double SetRatio(benchmark::State& state, Clock::duration ours, Clock::duration plain) {
    const double ratio = Seconds(ours) / Seconds(plain);
    state.counters["ratio"] = ratio;
    return ratio;
}

// The ratio with both times an iteration ("<ours>_ms", "plain_ms") and whether it meets `goal`.
inline void SetRatioAndGoal(benchmark::State& state, const char* ours, Clock::duration oursTime,
                            Clock::duration plainTime, double goal) {
    const double ratio = SetRatio(state, oursTime, plainTime);
    const double iterations = static_cast<double>(state.iterations());
    state.counters[std::string(ours) + "_ms"] =
        std::chrono::duration<double, std::milli>(oursTime).count() / iterations;
    state.counters["plain_ms"] =
        std::chrono::duration<double, std::milli>(plainTime).count() / iterations;
    state.counters["goal_met"] = ratio <= goal ? 1 : 0;
}

}  // namespace bench_scratch
