// A note of real size, as a heavy user has it: 500 pages of 200 handwritten strokes of 100 points
// each and five 1 MB pictures (about 56 MB on disk). Saving it after one late page changed, against
// the full rewrite of every page; opening it to its first page with and without a kept cache
// folder, against reading the note file once; and the fsyncs each save makes. The note is built
// and saved once per process; every row prints its ratio and its absolute time.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "NoteDoc/NoteSaveSteps.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

// Every fsync, fdatasync and syncfs of the process is counted here before it goes to the C
// library.
namespace {
std::atomic<long> g_syncs{0};
}  // namespace

extern "C" int fsync(int fd) {
    using Call = int (*)(int);
    static const Call next = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "fsync"));
    g_syncs.fetch_add(1);
    return next(fd);
}

extern "C" int syncfs(int fd) {
    using Call = int (*)(int);
    static const Call next = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "syncfs"));
    g_syncs.fetch_add(1);
    return next(fd);
}

extern "C" int fdatasync(int fd) {
    using Call = int (*)(int);
    static const Call next = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "fdatasync"));
    g_syncs.fetch_add(1);
    return next(fd);
}

namespace {

using namespace Orvi;
using Clock = std::chrono::steady_clock;

// The note.
constexpr int kPages = 500;
constexpr int kStrokesPerPage = 200;
constexpr int kPointsPerStroke = 100;
constexpr int kPictures = 5;       // on pages 0, 100, 200, 300 and 400
constexpr int kPictureSide = 512;  // 512 x 512 pixels of noise: a PNG of about 1 MB
constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

std::unique_ptr<String> Text(const std::string& utf8) {
    auto s = std::make_unique<String>();
    s->Construct(utf8.c_str());
    return s;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A handwriting-like stroke: small steps along a curve, rising and falling pressure.
ObjectStroke* NewStroke(int page, int index) {
    PointF points[kPointsPerStroke];
    float pressures[kPointsPerStroke];
    int32_t times[kPointsPerStroke];
    const float seed = static_cast<float>(page * kStrokesPerPage + index);
    const float row = static_cast<float>(index % 40) * 45.0f;
    const float column = static_cast<float>(index / 40) * 200.0f;
    for (int i = 0; i < kPointsPerStroke; ++i) {
        const float t = static_cast<float>(i) * 0.06f + seed;
        points[i] = PointF{60 + column + 25 * std::cos(t) + 1.2f * static_cast<float>(i),
                           80 + row + 15 * std::sin(1.3f * t)};
        pressures[i] = 0.4f + 0.3f * std::sin(0.07f * static_cast<float>(i) + seed);
        times[i] = 8 * i;
    }
    auto* stroke = new ObjectStroke();
    stroke->Construct(nullptr, points, pressures, times, kPointsPerStroke);
    return stroke;
}

// A PNG of noise (it does not compress): about 1 MB.
bool WritePicture(const std::string& path, uint32_t seed) {
    std::vector<uint8_t> pixels(static_cast<size_t>(kPictureSide) * kPictureSide * 4);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < pixels.size(); ++i) {
        x = x * 1664525u + 1013904223u;
        pixels[i] = (i % 4 == 3) ? 0xFF : static_cast<uint8_t>(x >> 24);
    }
    Bitmap* bitmap = BitmapFactory::CreateBitmap(pixels.data(), kPictureSide, kPictureSide,
                                                 kPictureSide * 4, Bitmap::FORMAT_ARGB32, false);
    if (!bitmap) return false;
    const bool ok = BitmapFactory::SaveBitmap(bitmap, Text(path).get(), 100);
    BitmapFactory::DestroyBitmap(bitmap);
    return ok;
}

// Reads the whole file once: the floor of any open that needs the note's bytes.
bool ReadWholeFile(const std::string& path, std::vector<char>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) benchmark::DoNotOptimize(buffer);
    ::close(fd);
    return n == 0;
}

// Copies the whole file at from into a new file at to with kernel copies and flushes it: what
// any save that writes the note anew must at least do. Seconds, or a negative value on failure.
double CopyAndFlush(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return -1;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return -1;
    }
    const auto start = Clock::now();
    bool ok = true;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 8u << 20, 0);
        if (n == 0) break;
        if (n < 0) {
            ok = false;
            break;
        }
    }
    ok = ok && ::fsync(out) == 0;
    const double seconds = Seconds(Clock::now() - start);
    ::close(out);
    ::close(in);
    ::unlink(to.c_str());
    return ok ? seconds : -1;
}

// The note, made and saved once; a copy of the saved file for the open rows.
struct Fixture {
    std::string root, app, path, openPath;
    NoteDoc note;
    bool ready = false;
    int nextEdit = 0;
    double fullRewriteSeconds = 0;  // the last full rewrite, the one-page save's baseline

    Fixture() {
        char pattern[] = "/tmp/kavel-notesave-bench-XXXXXX";
        if (!::mkdtemp(pattern)) return;
        root = pattern;
        app = root + "/app";
        path = root + "/note.kvx";
        openPath = root + "/open.kvx";
        std::filesystem::create_directories(app);
        System::SetSDKCacheDirectoryPath(root.c_str());
        System::SetScreenSize(kWidth, kHeight);
        Doc::SetSettledFileMargin(0);  // saves seconds apart, as in use
        if (!note.Construct(Text(app).get(), kWidth, kHeight)) return;
        for (int p = 0; p < kPages; ++p) {
            PageDoc* page = note.AppendPage();
            if (!page) return;
            for (int s = 0; s < kStrokesPerPage; ++s)
                if (!page->AppendObject(NewStroke(p, s))) return;
        }
        for (int i = 0; i < kPictures; ++i) {
            const std::string picture = root + "/picture" + std::to_string(i) + ".png";
            if (!WritePicture(picture, static_cast<uint32_t>(i + 1))) return;
            auto* image = new ObjectImage();
            if (!image->Construct() || !image->SetImage(Text(picture).get()) ||
                !image->SetRect(RectF{100, 100, 612, 612}, false) ||
                !note.GetPage(i * (kPages / kPictures))->AppendObject(image))
                return;
        }
        if (!note.Save(Text(path).get())) return;
        std::error_code error;
        std::filesystem::copy_file(path, openPath, error);
        ready = !error;
    }
    ~Fixture() {
        note.Close(true);
        std::filesystem::remove_all(root);
    }
    void Edit(int index) { note.GetPage(index)->AppendObject(NewStroke(index, nextEdit++)); }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

double Min(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// Every page changed: the save writes every page file and packs all of them.
void BM_SaveAfterEveryPageChanged(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ready) return state.SkipWithError("fixture");
    double seconds = 0;
    long syncs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int p = 0; p < kPages; ++p) f.Edit(p);
        const long before = g_syncs.load();
        state.ResumeTiming();
        const auto start = Clock::now();
        if (!f.note.Save(Text(f.path).get())) return state.SkipWithError("save");
        seconds += Seconds(Clock::now() - start);
        syncs += g_syncs.load() - before;
    }
    const double saves = static_cast<double>(state.iterations());
    f.fullRewriteSeconds = seconds / saves;
    state.counters["ms"] = 1000 * seconds / saves;
    state.counters["fsyncs"] = static_cast<double>(syncs) / saves;
}
BENCHMARK(BM_SaveAfterEveryPageChanged)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", Min);

// One late page changed: the rest of the archive is carried over. Its ratio is against the last
// full rewrite above (goal: under 2 % and under 100 ms); of_file_copy is against copying the
// saved note file with the kernel and flushing it, the floor of a save that writes a new file.
void BM_SaveAfterOnePageEdit(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ready || f.fullRewriteSeconds <= 0) return state.SkipWithError("fixture");
    double seconds = 0;
    long syncs = 0;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.Edit(kPages - 1 - (i++ % 100));
        const long before = g_syncs.load();
        state.ResumeTiming();
        const auto start = Clock::now();
        if (!f.note.Save(Text(f.path).get())) return state.SkipWithError("save");
        seconds += Seconds(Clock::now() - start);
        syncs += g_syncs.load() - before;
    }
    const double saves = static_cast<double>(state.iterations());
    double copySeconds = 0;
    for (int n = 0; n < state.iterations(); ++n) {
        const double once = CopyAndFlush(f.path, f.root + "/copy.kvx");
        if (once < 0) return state.SkipWithError("copy");
        copySeconds += once;
    }
    state.counters["ms"] = 1000 * seconds / saves;
    state.counters["of_full_rewrite"] = seconds / saves / f.fullRewriteSeconds;
    state.counters["of_file_copy"] = seconds / copySeconds;
    state.counters["fsyncs"] = static_cast<double>(syncs) / saves;
}
BENCHMARK(BM_SaveAfterOnePageEdit)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ComputeStatistics("min", Min);

// Opening the copy of the note to its first page (its objects loaded). Arg 1: the cache folder of
// the previous open is kept (goal under 30 ms); 0: no cache folder yet (goal under 100 ms). The
// ratio is against reading the whole note file once.
void BM_OpenToFirstPage(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ready) return state.SkipWithError("fixture");
    const bool keepCache = state.range(0) != 0;
    std::vector<char> buffer(1 << 20);
    // Opens the note and loads its first page's objects.
    auto open = [&](NoteDoc& note) {
        if (!note.Construct(Text(f.app).get(), Text(f.openPath).get(), nullptr, kWidth,
                            NoteDoc::MODE_WRITABLE, false))
            return false;
        PageDoc* page = note.GetPage(0);
        if (!page || !page->LoadObject()) return false;
        benchmark::DoNotOptimize(page->GetObjectCount(true));
        return true;
    };
    if (keepCache) {  // the folder a first open leaves
        NoteDoc note;
        if (!open(note)) return state.SkipWithError("open");
        note.Close(false);
    }
    double openSeconds = 0, readSeconds = 0;
    for (auto _ : state) {
        NoteDoc note;
        const auto start = Clock::now();
        if (!open(note)) return state.SkipWithError("open");
        openSeconds += Seconds(Clock::now() - start);
        state.PauseTiming();  // closing, and the baseline, are not part of the open
        note.Close(!keepCache);
        const auto readStart = Clock::now();
        if (!ReadWholeFile(f.openPath, buffer)) return state.SkipWithError("read");
        readSeconds += Seconds(Clock::now() - readStart);
        state.ResumeTiming();
    }
    const double opens = static_cast<double>(state.iterations());
    state.counters["ms"] = 1000 * openSeconds / opens;
    state.counters["of_file_read"] = openSeconds / readSeconds;
}
BENCHMARK(BM_OpenToFirstPage)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ComputeStatistics("min", Min);

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Closing the note keeping its cache folder after opening it to its first page and saving it five
// times with one late page changed (the editor's day with a big note), against the same close
// with every page file of the archive put into the folder first, as closes did before. By turns,
// each from an open without a cache folder; min, median and max of each and the ratio.
void BM_CloseAfterFiveSaves(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ready) return state.SkipWithError("fixture");
    constexpr int kRuns = 5;
    std::vector<double> close, fillThenClose;
    // One run: opens in a fresh application folder, saves five times, and times the close.
    auto run = [&](bool fillFirst, double* seconds) {
        const std::string app = f.root + "/close-app";
        std::filesystem::remove_all(app);
        std::filesystem::create_directories(app);
        NoteDoc note;
        if (!note.Construct(Text(app).get(), Text(f.openPath).get(), nullptr, kWidth,
                            NoteDoc::MODE_WRITABLE, false))
            return false;
        PageDoc* first = note.GetPage(0);
        if (!first || !first->LoadObject()) return false;
        for (int i = 0; i < 5; ++i) {
            note.GetPage(kPages - 1 - i)->AppendObject(NewStroke(kPages - 1 - i, f.nextEdit++));
            if (!note.Save(Text(f.openPath).get())) return false;
        }
        const auto start = Clock::now();
        if (fillFirst) {
            String folder;
            if (!folder.Construct() || !note.GetInternalDirectory(&folder)) return false;
        }
        if (!note.Close(false)) return false;
        *seconds = Seconds(Clock::now() - start);
        std::filesystem::remove_all(app);
        return true;
    };
    for (auto _ : state) {
        for (int r = 0; r < kRuns; ++r) {
            double a = 0, b = 0;
            if (!run(false, &a) || !run(true, &b)) return state.SkipWithError("run");
            close.push_back(a);
            fillThenClose.push_back(b);
        }
    }
    state.counters["close_min_ms"] = 1000 * Min(close);
    state.counters["close_median_ms"] = 1000 * Median(close);
    state.counters["close_max_ms"] = 1000 * *std::max_element(close.begin(), close.end());
    state.counters["filled_min_ms"] = 1000 * Min(fillThenClose);
    state.counters["filled_median_ms"] = 1000 * Median(fillThenClose);
    state.counters["filled_max_ms"] =
        1000 * *std::max_element(fillThenClose.begin(), fillThenClose.end());
    state.counters["of_filled_close"] = Median(close) / Median(fillThenClose);
}
BENCHMARK(BM_CloseAfterFiveSaves)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
