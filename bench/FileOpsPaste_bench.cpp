// The library's paste of a folder of 1,000 files (8 KB each) into another folder, each file
// announced in the journal, written beside its target, flushed and renamed into place, with its
// row step: against std::filesystem::copy_file of the same files (no flush), and against the same
// copies each flushed with fsync (the durability the paste gives). A move within one file system
// is one rename of the folder, against std::filesystem::rename.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "DbManager/DbManager.h"
#include "FileOperation/FileOperation.h"
#include "LibraryContext/ProgramPaths.h"
#include "OperationJournal/OperationJournal.h"

namespace {

namespace fs = std::filesystem;

// One copy pass handles 1000 x 8192 = 8,192,000 bytes. The setup and the per-file rates both use
// this count, so changing it keeps them in step.
constexpr int kFiles = 1000;
constexpr size_t kFileSize = 8 * 1024;

// Answers every question at once and reports no note as open, so a paste runs without a user
// interface and its time holds no waiting for a person.
class QuietHost : public FileOps::FileOperationHost {
public:
    Answer askReplace(bool, const std::string&, bool) override { return {true, true}; }
    void showMessage(int, const std::string&) override {}
    bool isNoteOpen(const std::string&) override { return false; }
    bool hasOpenNoteInFolder(const std::string&) override { return false; }
    void addIgnorePath(const std::string&) override {}
    void clearIgnoreList() override {}
};

// A scratch library with one folder of kFiles files; its places are the core's.
struct Scratch {
    // Source lies inside the data folder, and so do the benchmarks' destinations, which keeps
    // every copy and move within one temporary tree.
    std::string root, data, source;
    Scratch() {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string, and root can take its value only after the call.
        std::string pattern = (fs::temp_directory_path() / "kavel-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        root = pattern;
        data = root + "/Data";
        source = data + "/Source";
        fs::create_directories(source);
        fs::create_directories(root + "/Trash");
        fs::create_directories(root + "/thumbs");
        const std::string bytes(kFileSize, 'n');
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = source + "/file" + std::to_string(i) + ".bin";
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // A short write counts as a failure too: a truncated file would make every later copy
            // cheaper than the stated size.
            if (fd < 0 ||
                ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(kFileSize))
                std::abort();
            ::close(fd);
        }
        ProgramPaths paths;
        paths.dataRoot = data;
        paths.trashFolder = root + "/Trash";
        paths.scribletFolder = data + "/Scriblet";
        paths.thumbnailCache = root + "/thumbs";
        paths.cacheFolder = root + "/cache";
        // The places and the database path are process-wide settings, so they are set here, before
        // a benchmark builds its journal or operation.
        setProgramPaths(paths);
        DbManager::setDatabasePath(root + "/Kavel.db");
    }
    ~Scratch() {
        // This thread's database connection is closed before the folder holding the database is
        // removed. The error_code overload reports a failed removal without throwing out of the
        // destructor.
        DbManager::closeThreadConnection();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Built on the first call and kept until the program exits. Each benchmark calls it before its
// loop, so writing the files is never timed, and each must leave Source as it found it.
Scratch& Shared() {
    static Scratch scratch;
    return scratch;
}

void BM_PasteFolderCopy_FileOperation(benchmark::State& state) {
    Scratch& s = Shared();
    QuietHost host;
    FileOps::OperationJournal journal(FileOps::OperationJournal::pathBeside(s.root + "/Kavel.db"));
    // The host and journal are declared before the operation that takes them, so they are
    // destroyed after it.
    FileOps::FileOperation operation(host, journal);
    int run = 0;
    for (auto _ : state) {
        // A fresh name per pass (Copy0, Copy1, Copy2) means no paste meets files left by an
        // earlier one.
        const std::string destination = s.data + "/Copy" + std::to_string(run++);
        fs::create_directories(destination);
        // The list is set again before each paste; true copies, while the move benchmark passes
        // false.
        operation.setCopyList({s.source}, true);
        const auto result = operation.paste(destination);
        // One folder was listed, so exactly one must be reported and nothing left unwritten;
        // otherwise the run stops rather than time a partial paste.
        if (result.folders != 1 || !result.notWritten.empty()) std::abort();
        state.PauseTiming();
        fs::remove_all(destination);
        state.ResumeTiming();
    }
    // Counts files, not folders: 3 passes give 3000 items.
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_PasteFolderCopy_FileOperation)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PasteFolderCopy_PlainCopyFile(benchmark::State& state) {
    Scratch& s = Shared();
    int run = 0;
    for (auto _ : state) {
        // The extra Source level gives the same layout as the paste, which is why the cleanup
        // removes the parent folder.
        const std::string destination = s.data + "/Plain" + std::to_string(run++) + "/Source";
        fs::create_directories(destination);
        // The iterator does not descend, which is enough because Source holds only plain files.
        // copy_file throws if the target exists, so the destination must be new.
        for (const auto& entry : fs::directory_iterator(s.source))
            fs::copy_file(entry.path(), destination + "/" + entry.path().filename().string());
        state.PauseTiming();
        fs::remove_all(fs::path(destination).parent_path());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_PasteFolderCopy_PlainCopyFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PasteFolderCopy_PlainCopyFileFsync(benchmark::State& state) {
    Scratch& s = Shared();
    int run = 0;
    for (auto _ : state) {
        const std::string destination = s.data + "/Synced" + std::to_string(run++) + "/Source";
        fs::create_directories(destination);
        for (const auto& entry : fs::directory_iterator(s.source)) {
            const std::string target = destination + "/" + entry.path().filename().string();
            fs::copy_file(entry.path(), target);
            // copy_file leaves no descriptor open, so the target is reopened for the flush. Each
            // file is flushed before the next is copied, and that wait is part of the timing.
            const int fd = ::open(target.c_str(), O_RDONLY);
            ::fsync(fd);
            ::close(fd);
        }
        state.PauseTiming();
        fs::remove_all(fs::path(destination).parent_path());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_PasteFolderCopy_PlainCopyFileFsync)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PasteFolderMove_FileOperation(benchmark::State& state) {
    Scratch& s = Shared();
    QuietHost host;
    FileOps::OperationJournal journal(FileOps::OperationJournal::pathBeside(s.root + "/Kavel.db"));
    FileOps::FileOperation operation(host, journal);
    const std::string other = s.data + "/Other";
    fs::create_directories(other);
    for (auto _ : state) {
        // Each pass moves the folder out and back, so Source is in place again for the next pass
        // and for later benchmarks, with no untimed cleanup.
        operation.setCopyList({s.source}, false);
        operation.paste(other);
        operation.setCopyList({other + "/Source"}, false);
        operation.paste(s.data);
    }
    // An item here is one folder move, two per pass: 100 passes count as 200 items, whatever the
    // number of files inside.
    state.SetItemsProcessed(state.iterations() * 2);
}
// No fixed iteration count: a pass restores its own starting state, so the library may repeat it
// as often as it needs for a steady time.
BENCHMARK(BM_PasteFolderMove_FileOperation)->Unit(benchmark::kMicrosecond);

void BM_PasteFolderMove_PlainRename(benchmark::State& state) {
    Scratch& s = Shared();
    const std::string other = s.data + "/Other";
    fs::create_directories(other);
    for (auto _ : state) {
        // Both names are full paths ending in Source, since rename takes the new name itself and
        // not the folder to move into.
        fs::rename(s.source, other + "/Source");
        fs::rename(other + "/Source", s.source);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_PasteFolderMove_PlainRename)->Unit(benchmark::kMicrosecond);

}  // namespace
