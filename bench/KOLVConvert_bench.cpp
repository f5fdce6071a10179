// Converting a 50 MiB legacy memo into a note (one page of 1,600 strokes of 1,000 points and 40
// MiB of sticker pictures), against reading the memo into memory and against reading its block
// alone. The peak resident memory of the process is reported with each.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../document/tests/KolvMemoWriter.h"
#include "_KOLVConverter/KOLVConverter.h"
#include "_KOLVFile/KOLVMemo.h"
#include "orvi/File.h"
#include "orvi/NoteDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

namespace fs = std::filesystem;

// Writes the sample memo once and holds its path and size for all the benchmarks. The object data
// is built first and the header is filled in alongside, because MemoFile needs both.
struct Fixture {
    std::string root;
    std::string memo;
    size_t size = 0;
    Fixture() {
        char pattern[] = "/tmp/kolv-bench-XXXXXX";
        root = ::mkdtemp(pattern) ? pattern : "/tmp";
        fs::create_directories(root + "/cache");
        fs::create_directories(root + "/app");
        Orvi::System::SetSDKCacheDirectoryPath((root + "/cache").c_str());
        Orvi::System::SetScreenSize(1080, 1920);
        kolv_test::HeaderSpec h;
        // Must match the number of blobs appended after the strokes.
        h.stickerCount = 10;
        std::vector<uint8_t> body;
        Orvi::ByteWriter w(body);
        constexpr int kStrokes = 1600, kPoints = 1000;
        std::vector<std::pair<int16_t, int16_t>> points(kPoints);
        std::vector<int16_t> pressures(kPoints, 2048);
        // Wrapping keeps each point inside the 540 x 960 rectangle given to every stroke: point
        // 700 becomes (160, 700) and point 999 becomes (459, 39).
        for (int i = 0; i < kPoints; ++i) points[i] = {int16_t(i % 540), int16_t(i % 960)};
        for (int s = 0; s < kStrokes; ++s) {
            kolv_test::Head(w, {.kind = 1,
                                .style = int8_t(s % 8),
                                .size = 3,
                                .color = 0xFF000000u,
                                .rect = std::array<int16_t, 4>{0, 0, 540, 960}});
            kolv_test::StrokePart(w, points, pressures, 0);
        }
        h.objectCount = kStrokes;
        // Ten blobs of 4 << 20 = 4,194,304 bytes make the 40 MiB. Each is filled with its own
        // index, so no two are alike.
        for (int i = 0; i < 10; ++i) kolv_test::Blob(w, std::vector<uint8_t>(4 << 20, uint8_t(i)));
        const std::string bytes = kolv_test::MemoFile(h, body);
        size = bytes.size();
        memo = root + "/memo.jpg";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before anything opens it.
        std::ofstream(memo, std::ios::binary) << bytes;
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Each benchmark calls this before its loop, so building the memo is not part of the measured
// time.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// Called after the timed loop. Throughput is the memo's file size times the iterations, the same
// basis for all three benchmarks.
void PeakMemory(benchmark::State& state) {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, so 204800 is reported as 200 MiB. It is the highest value
    // since the process started and never falls, so a benchmark also shows peaks left by the
    // fixture and by those run before it.
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Shared().size));
}

void BM_ConvertMemo(benchmark::State& state) {
    Fixture& f = Shared();
    Orvi::String path, app;
    path.Construct(f.memo.c_str());
    app.Construct((f.root + "/app").c_str());
    for (auto _ : state) {
        // A new note and converter for each pass, so no state carries over; closing the note is
        // timed too.
        Orvi::NoteDoc note;
        Orvi::KOLVConverter converter;
        if (!converter.LoadKOLVToKVX(&note, &path, &app, 1080)) state.SkipWithError("conversion");
        note.Close(true);
    }
    PeakMemory(state);
}
// A fixed count of three passes, instead of letting the library choose one.
BENCHMARK(BM_ConvertMemo)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadMemoBlock(benchmark::State& state) {
    Fixture& f = Shared();
    Orvi::String path;
    path.Construct(f.memo.c_str());
    for (auto _ : state) {
        // Declared inside the loop, so opening the file and releasing the buffers count in every
        // pass.
        Orvi::File file;
        file.Construct(&path, "rb", false);
        Orvi::Kolv::Memo memo;
        std::vector<uint8_t> body;
        if (!Orvi::Kolv::ReadMemo(&file, &memo, &body)) state.SkipWithError("read");
        benchmark::DoNotOptimize(memo.objects.data());
    }
    PeakMemory(state);
}
BENCHMARK(BM_ReadMemoBlock)->Unit(benchmark::kMillisecond);

// The plain read of the file a user would otherwise do.
void BM_ReadFileIntoMemory(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        std::ifstream in(f.memo, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration. Stream
        // iterators cannot tell the length in advance, so the vector grows as it reads.
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes.data());
    }
    PeakMemory(state);
}
BENCHMARK(BM_ReadFileIntoMemory)->Unit(benchmark::kMillisecond);

}  // namespace
