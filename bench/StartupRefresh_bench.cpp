// The start-up refresh of an up-to-date library of 10,000 real notes in 100 folders (hard links
// of one note written by the document library, their rows written by a first refresh): the
// refresh driver (walk and refresh on its worker, the veil shown offscreen until the worker has
// ended) against the library refresh alone over the same walk, in the same run. Goal: at most
// 1.1 times the plain refresh, read from BM_StartupRefresh_ByTurns (ratio_min and ratio_med),
// which runs the sides by turns. The rows run one after another measure each side in a window
// of its own; a refresh's time swings by a quarter from one second to the next on a shared
// machine (the processor time swings with it), so their ratios tell nothing within 1.3.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
// Real time picks the number of iterations: the calling thread only waits.
BENCHMARK(BM_StartupRefresh_PlainOnAThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartupRefresh_RunRefresh(benchmark::State& state) {
    Shared();
    CDBSyncManager manager;
    for (auto _ : state) {
        manager.RunRefresh();
        if (manager.GetOutcome() != CDBSyncManager::Outcome::Done)
            state.SkipWithError("refresh failed");
    }
}
BENCHMARK(BM_StartupRefresh_RunRefresh)->Unit(benchmark::kMillisecond)->UseRealTime();

// Processor time of the whole process (every thread, user and system), in ms: for the driver
// that is the worker's walk and refresh plus the UI thread's veil.
double ProcessCpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3;
}

struct Samples {
    std::vector<double> wall;  // ms
    std::vector<double> cpu;   // ms

    template <class Run>
    void time(Run&& run) {
        using Clock = std::chrono::steady_clock;
        const double cpu0 = ProcessCpuMs();
        const auto t0 = Clock::now();
        run();
        const auto t1 = Clock::now();
        cpu.push_back(ProcessCpuMs() - cpu0);
        wall.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    static double Min(const std::vector<double>& v) {
        return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
    }
    static double Median(std::vector<double> v) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
};

// A thread of its own that waits between runs, as the driver's worker does, and keeps its
// database connection from one run to the next.
class ParkedThread {
public:
    ParkedThread() : m_thread([this] { loop(); }) {}
    ~ParkedThread() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // Runs the work on the thread and returns when it has ended.
    void run(const std::function<void()>& work) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_work = &work;
        m_wake.notify_all();
        m_wake.wait(lock, [this] { return m_work == nullptr; });
    }

private:
    void loop() {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return m_work != nullptr || m_quit; });
            if (m_work == nullptr) break;
            lock.unlock();
            (*m_work)();
            lock.lock();
            m_work = nullptr;
            m_wake.notify_all();
        }
        lock.unlock();
        DbManager::closeThreadConnection();
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    const std::function<void()>* m_work = nullptr;
    bool m_quit = false;
    std::thread m_thread;
};

// The goal's comparison. The driver, the plain refresh on the calling thread and the plain
// refresh on a parked thread of its own run by turns: all three in every iteration, which one
// goes first changing each time, so that the machine's changing load and whatever one leaves
// the next (the page cache, the database's pages, freed memory) fall on all alike. All get the
// same warm-up. Counters (ms): each one's minimum and median wall time and median processor
// time of the process; the driver's over the calling thread's plain refresh (the goal: ratio_min,
// ratio_med and the median of the iterations' own ratios, ratio_pair_med) and the parked
// thread's over it (what running on a thread of its own costs); the 1-minute load average.
//
// With the argument 1 the row runs on one processor, the one the calling thread is on: the
// threads made for it (the driver's worker, the parked thread) inherit that. Otherwise the
// calling thread stays on one processor for seconds while the workers are placed anew at each
// wake-up, and a busy neighbour of one processor falls on one side only; on one processor both
// sides meet the same neighbours (the driver's veil then shares its worker's processor, which
// costs the driver and never helps it). With 0 the scheduler places every thread.
void BM_StartupRefresh_ByTurns(benchmark::State& state) {
    Library& lib = Shared();
    cpu_set_t before;
    const bool pinned = state.range(0) != 0 && ::sched_getaffinity(0, sizeof before, &before) == 0;
    if (pinned) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(::sched_getcpu(), &one);
        ::sched_setaffinity(0, sizeof one, &one);
    }
    CDBSyncManager manager;
    ParkedThread parked;
    bool failed = false;
    const std::function<void()> plain = [&] {
        if (!PlainRefresh(lib.paths.dataRoot)) failed = true;
    };
    const std::function<void()> onThread = [&] { parked.run(plain); };
    const std::function<void()> driver = [&] {
        manager.RunRefresh();
        if (manager.GetOutcome() != CDBSyncManager::Outcome::Done) failed = true;
    };
    const std::function<void()>* arms[] = {&plain, &onThread, &driver};
    constexpr int kArms = 3;
    constexpr int kWarmUp = 3;
    for (int i = 0; i < kWarmUp; ++i)
        for (const auto* arm : arms) (*arm)();
    Samples samples[kArms];
    int first = 0;
    for (auto _ : state) {
        for (int k = 0; k < kArms; ++k) {
            const int arm = (first + k) % kArms;
            samples[arm].time(*arms[arm]);
        }
        first = (first + 1) % kArms;
    }
    if (failed) state.SkipWithError("refresh failed");
    // KAVEL_BENCH_SAMPLES=1: every iteration's wall and processor times (ms) on standard error.
    if (std::getenv("KAVEL_BENCH_SAMPLES"))
        for (size_t i = 0; i < samples[0].wall.size(); ++i)
            std::fprintf(stderr, "S %zu plain %.2f %.2f | thread %.2f %.2f | drv %.2f %.2f\n", i,
                         samples[0].wall[i], samples[0].cpu[i], samples[1].wall[i],
                         samples[1].cpu[i], samples[2].wall[i], samples[2].cpu[i]);
    const char* names[kArms] = {"plain", "thread", "drv"};
    double mins[kArms], medians[kArms];
    for (int k = 0; k < kArms; ++k) {
        mins[k] = Samples::Min(samples[k].wall);
        medians[k] = Samples::Median(samples[k].wall);
        state.counters[std::string(names[k]) + "_min"] = mins[k];
        state.counters[std::string(names[k]) + "_med"] = medians[k];
        state.counters[std::string(names[k]) + "_cpu"] = Samples::Median(samples[k].cpu);
    }
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    state.counters["ratio_min"] = ratio(mins[2], mins[0]);
    state.counters["ratio_med"] = ratio(medians[2], medians[0]);
    state.counters["thread_ratio_med"] = ratio(medians[1], medians[0]);
    // The median of each iteration's own ratio: the two runs of a pair are a few milliseconds
    // apart, so a load that comes and goes over seconds falls on both.
    std::vector<double> pairs;
    for (size_t i = 0; i < samples[0].wall.size(); ++i)
        pairs.push_back(ratio(samples[2].wall[i], samples[0].wall[i]));
    state.counters["ratio_pair_med"] = Samples::Median(std::move(pairs));
    double load[1] = {0};
    if (::getloadavg(load, 1) == 1) state.counters["load"] = load[0];
    if (pinned) ::sched_setaffinity(0, sizeof before, &before);
}
BENCHMARK(BM_StartupRefresh_ByTurns)
    ->ArgName("one_cpu")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

}  // namespace
