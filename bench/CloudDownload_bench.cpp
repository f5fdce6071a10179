// Peak memory of a 100 MiB download: the client's receive buffer handed to the caller as it is,
// against collecting into a buffer and handing over a second copy. Each run happens in a child
// process so its peak resident size is its own.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ObjectStore/ObjectStore.h"

namespace {

constexpr size_t kDownload = size_t(100) << 20;
constexpr size_t kChunk = 16 << 10;  // what libcurl hands a write callback at a time

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Feeds the download through the client's write callback; with secondCopy the bytes are then
// copied into a new block of their size, as a caller-owned copy would be.
long RunDownload(bool secondCopy) {
    const long before = PeakKiB();
    std::vector<char> chunk(kChunk, 'x');
    cloud::download_memory memory;
    if (!cloud::make_download_memory(memory, uint64_t(2) << 30)) return -1;
    for (size_t done = 0; done < kDownload; done += kChunk)
        if (cloud::write_to_memory_callback(chunk.data(), 1, kChunk, &memory) != kChunk) return -1;
    unsigned char* handed = nullptr;
    if (secondCopy) {
        handed = static_cast<unsigned char*>(std::calloc(memory.size ? memory.size : 1, 1));
        std::memcpy(handed, memory.data, memory.size);
        cloud::release_download_memory(memory);
    } else {
        handed = static_cast<unsigned char*>(std::realloc(memory.data, memory.size + 1));
        memory = cloud::download_memory{};
    }
    benchmark::DoNotOptimize(handed);
    std::free(handed);
    return PeakKiB() - before;
}

// The peak growth in MiB of one download run in a child process.
double ChildPeakMiB(bool secondCopy) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const long kib = RunDownload(secondCopy);
        (void)!write(fds[1], &kib, sizeof kib);
        _exit(0);
    }
    close(fds[1]);
    long kib = -1;
    (void)!read(fds[0], &kib, sizeof kib);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return kib / 1024.0;
}

void BM_Download100MiBHandedOver(benchmark::State& state) {
    double peak = 0;
    for (auto _ : state) peak = ChildPeakMiB(false);
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_Download100MiBHandedOver)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Download100MiBSecondCopy(benchmark::State& state) {
    double peak = 0;
    for (auto _ : state) peak = ChildPeakMiB(true);
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_Download100MiBSecondCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
