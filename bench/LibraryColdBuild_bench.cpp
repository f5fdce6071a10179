// The cold build of a library of 10,000 real notes in 200 folders (hard links of one note of
// five pages written by the document library): every note read and its rows written into an
// empty database, against one plain read of each file of the walk. The two run by turns in the
// same run, which one goes first changing each time; every build starts from a new database and
// an empty thumbnail folder. Counters (ms): each side's min/median/max, the build per note, and
// the ratio of the medians.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DbManager/DbManager.h"
#include "LibraryContext/ProgramPaths.h"
#include "Refresh/LibraryWalk.h"
#include "Refresh/Refresh.h"
#include "SdkText/SdkText.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

constexpr int kFolders = 200;
constexpr int kNotesPerFolder = 50;
constexpr int kNotes = kFolders * kNotesPerFolder;
constexpr int kPages = 5;

void Die(const char* what) {
    std::fprintf(stderr, "LibraryColdBuild_bench: %s\n", what);
    std::abort();
}

// A note of kPages pages, each with a tag and a text box.
void WriteNote(const std::string& cache, const std::string& path) {
    Orvi::NoteDoc note;
    SdkText appDir(cache);
    if (!note.Construct(&appDir.s, Orvi::ORIENTATION_PORTRAIT, 1080, 1920)) Die("new note");
    for (int i = 0; i < kPages; ++i) {
        Orvi::PageDoc* page = note.AppendPage();
        SdkText tag("tag-" + std::to_string(i));
        if (!page || !page->AddTag(&tag.s)) Die("page");
        Orvi::ObjectBase* object = Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX);
        auto* box = static_cast<Orvi::ObjectTextBox*>(object);
        SdkText text("text of page " + std::to_string(i));
        if (!box || !box->SetText(&text.s) || !page->AppendObject(box)) Die("text box");
    }
    SdkText file(path);
    if (!note.Save(&file.s) || !note.Close(true)) Die("save");
}

class NullListener : public ControlCore::ProgressUpdateListener {
public:
    void onProgressUpdate(const std::string&, int32_t, int32_t) override {}
};

struct Library {
    std::string folder;
    ProgramPaths paths;
    std::vector<std::string> files;  // every note of the walk
    int builds = 0;

    ~Library() {
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

Library& Shared() {
    static Library library = [] {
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
        // The program starts the SDK on the document cache; the note reader needs it started.
        if (!Orvi::System::SetSDKCacheDirectoryPath((lib.paths.cacheFolder + "/OrviSDK30").c_str()))
            Die("SDK cache");
        Orvi::System::SetScreenSize(1080, 1920);
        const std::string original = pattern + "/original.kvx";
        WriteNote(lib.paths.cacheFolder, original);
        for (int f = 0; f < kFolders; ++f) {
            const std::string dir = lib.paths.dataRoot + "/Folder" + std::to_string(f);
            std::filesystem::create_directories(dir);
            for (int n = 0; n < kNotesPerFolder; ++n) {
                const std::string path = dir + "/Note" + std::to_string(n) + ".kvx";
                if (::link(original.c_str(), path.c_str()) != 0) Die("hard link");
            }
        }
        LibraryWalk::walk(lib.paths.dataRoot, [&](const std::string& path) {
            if (path.size() > 4 && path.compare(path.size() - 4, 4, ".kvx") == 0)
                lib.files.push_back(path);
        });
        if (lib.files.size() != static_cast<size_t>(kNotes)) Die("walk");
        return lib;
    }();
    return library;
}

// One cold build: a new database and thumbnail folder, the walk, the refresh.
bool ColdBuild(Library& lib) {
    const std::string run = lib.folder + "/run" + std::to_string(lib.builds++);
    std::filesystem::create_directories(run + "/thumbs");
    DbManager::closeThreadConnection();
    DbManager::setDatabasePath(run + "/Kavel.db");
    ProgramPaths paths = lib.paths;
    paths.thumbnailCache = run + "/thumbs";
    setProgramPaths(paths);
    NullListener listener;
    ControlCore::Refresh refresh;
    if (!refresh.init(&listener)) return false;
    LibraryWalk::walk(lib.paths.dataRoot,
                      [&](const std::string& path) { refresh.addLocalFile(path); });
    const bool done = refresh.refresh(lib.paths.dataRoot) && refresh.failList().empty();
    DbManager::closeThreadConnection();
    std::error_code ec;
    std::filesystem::remove_all(run, ec);
    return done;
}

// One plain read of every note file, whole.
bool ReadEachFile(const Library& lib) {
    static std::vector<char> buffer(1 << 20);
    size_t total = 0;
    for (const std::string& path : lib.files) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        ssize_t got = 0;
        while ((got = ::read(fd, buffer.data(), buffer.size())) > 0)
            total += static_cast<size_t>(got);
        ::close(fd);
    }
    benchmark::DoNotOptimize(total);
    return total > 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_ColdBuild_ByTurns(benchmark::State& state) {
    Library& lib = Shared();
    using Clock = std::chrono::steady_clock;
    std::vector<double> build, read;
    bool failed = false;
    bool buildFirst = true;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const bool isBuild = (k == 0) == buildFirst;
            const auto t0 = Clock::now();
            const bool ok = isBuild ? ColdBuild(lib) : ReadEachFile(lib);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            if (!ok) failed = true;
            (isBuild ? build : read).push_back(ms);
        }
        buildFirst = !buildFirst;
    }
    if (failed) state.SkipWithError("a build or read failed");
    const auto [bmin, bmax] = std::minmax_element(build.begin(), build.end());
    const auto [rmin, rmax] = std::minmax_element(read.begin(), read.end());
    state.counters["build_min"] = *bmin;
    state.counters["build_med"] = Median(build);
    state.counters["build_max"] = *bmax;
    state.counters["build_ms_per_note"] = Median(build) / kNotes;
    state.counters["read_min"] = *rmin;
    state.counters["read_med"] = Median(read);
    state.counters["read_max"] = *rmax;
    state.counters["ratio_min"] = *bmin / *rmin;
    state.counters["ratio_med"] = Median(build) / Median(read);
    state.counters["ratio_max"] = *bmax / *rmax;
}
BENCHMARK(BM_ColdBuild_ByTurns)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
