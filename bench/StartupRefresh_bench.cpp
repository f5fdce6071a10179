// The start-up refresh of an up-to-date library of 10,000 real notes in 100 folders (hard links
// of one note written by the document library, their rows written by a first refresh): the
// refresh driver (walk and refresh on its worker, the veil shown offscreen until the worker has
// ended) against the library refresh alone over the same walk, in the same run, on the calling
// thread and on a thread of its own. Goal: at most 1.1 times the plain refresh.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "Common/KavelDialog.h"
#include "DbManager/DbManager.h"
#include "LibraryContext/ProgramPaths.h"
#include "Refresh/LibraryWalk.h"
#include "Refresh/Refresh.h"
#include "SdkText/SdkText.h"
#include "orvi/NoteDoc.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"
#include "sync/DBSyncManager.h"

namespace {

constexpr int kFolders = 100;
constexpr int kNotesPerFolder = 100;
constexpr int kPages = 3;

void Die(const char* what) {
    std::fprintf(stderr, "StartupRefresh_bench: %s\n", what);
    std::abort();
}

void WriteNote(const std::string& cache, const std::string& path) {
    Orvi::NoteDoc note;
    SdkText appDir(cache);
    if (!note.Construct(&appDir.s, Orvi::ORIENTATION_PORTRAIT, 1080, 1920)) Die("new note");
    for (int i = 0; i < kPages; ++i)
        if (!note.AppendPage()) Die("page");
    SdkText file(path);
    if (!note.Save(&file.s) || !note.Close(true)) Die("save");
}

class NullListener : public ControlCore::ProgressUpdateListener {
public:
    void onProgressUpdate(const std::string&, int32_t, int32_t) override {}
};

bool PlainRefresh(const std::string& root) {
    NullListener listener;
    ControlCore::Refresh refresh;
    if (!refresh.init(&listener)) return false;
    LibraryWalk::walk(root, [&](const std::string& path) { refresh.addLocalFile(path); });
    return refresh.refresh(root);
}

struct Library {
    std::string folder;
    ProgramPaths paths;
    ~Library() {
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

Library& Shared() {
    static Library library = [] {
        static int argc = 1;
        static char name[] = "StartupRefresh_bench";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static QApplication app(argc, argv);
        InitDialogGlobals();

        Library lib;
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kavel-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) Die("scratch folder");
        lib.folder = pattern;
        lib.paths.dataRoot = pattern + "/Data";
        lib.paths.trashFolder = pattern + "/Trash";
        lib.paths.scribletFolder = lib.paths.dataRoot + "/Scriblet";
        lib.paths.thumbnailCache = pattern + "/thumbs";
        lib.paths.cacheFolder = pattern + "/cache";
        for (const std::string& f : {lib.paths.dataRoot, lib.paths.trashFolder,
                                     lib.paths.thumbnailCache, lib.paths.cacheFolder})
            std::filesystem::create_directories(f);
        setProgramPaths(lib.paths);
        DbManager::setDatabasePath(pattern + "/Kavel.db");
        if (!Orvi::System::SetSDKCacheDirectoryPath((lib.paths.cacheFolder + "/OrviSDK30").c_str()))
            Die("SDK cache");
        Orvi::System::SetScreenSize(1080, 1920);
        const std::string original = pattern + "/original.kvx";
        WriteNote(lib.paths.cacheFolder, original);
        for (int f = 0; f < kFolders; ++f) {
            const std::string sub = lib.paths.dataRoot + "/Folder" + std::to_string(f);
            std::filesystem::create_directories(sub);
            for (int n = 0; n < kNotesPerFolder; ++n) {
                const std::string path = sub + "/Note" + std::to_string(n) + ".kvx";
                if (::link(original.c_str(), path.c_str()) != 0) Die("hard link");
            }
        }
        if (!PlainRefresh(lib.paths.dataRoot)) Die("first refresh");
        return lib;
    }();
    return library;
}

void BM_StartupRefresh_Plain(benchmark::State& state) {
    Library& lib = Shared();
    for (auto _ : state)
        if (!PlainRefresh(lib.paths.dataRoot)) state.SkipWithError("refresh failed");
}
BENCHMARK(BM_StartupRefresh_Plain)->Unit(benchmark::kMillisecond);

// The same on a thread of its own, as the driver runs it: a new thread opens its own database
// connection, whose page cache starts cold. This measures what the driver adds on top (the
// veil and the hand-over) apart from that.
void BM_StartupRefresh_PlainOnAThread(benchmark::State& state) {
    Library& lib = Shared();
    for (auto _ : state) {
        bool ok = false;
        std::thread worker([&] {
            ok = PlainRefresh(lib.paths.dataRoot);
            DbManager::closeThreadConnection();
        });
        worker.join();
        if (!ok) state.SkipWithError("refresh failed");
    }
}
BENCHMARK(BM_StartupRefresh_PlainOnAThread)->Unit(benchmark::kMillisecond);

void BM_StartupRefresh_RunRefresh(benchmark::State& state) {
    Shared();
    CDBSyncManager manager;
    for (auto _ : state) {
        manager.RunRefresh();
        if (manager.GetOutcome() != CDBSyncManager::Outcome::Done)
            state.SkipWithError("refresh failed");
    }
}
BENCHMARK(BM_StartupRefresh_RunRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
