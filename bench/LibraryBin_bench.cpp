// A folder of 1,000 notes moved to the recycle bin and restored by the recycle bin of the file
// operations core (journal records, one rename each way, the rows following item by item),
// against the same 1,000 fileDeleted and fileRestored row steps (and the folder's) alone, in the
// same run. Goal: within 1.5 times the row steps.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "DbManager/DbManager.h"
#include "FileDbOperation/FileDbOperation.h"
#include "LibraryContext/ProgramPaths.h"
#include "OperationJournal/OperationJournal.h"
#include "RecycleBin/RecycleBin.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNotes = 1000;

class ConfirmingHost : public FileOps::RecycleBinHost {
public:
    Answer askReplace(bool, const std::string&, bool) override { return {true, true}; }
    void showMessage(int, const std::string&) override {}
    bool isNoteOpen(const std::string&) override { return false; }
    bool hasOpenNoteInFolder(const std::string&) override { return false; }
    void addIgnorePath(const std::string&) override {}
    void clearIgnoreList() override {}
    bool confirm(int, int, int, int) override { return true; }
    FileOps::PasswordAnswer askPassword(const std::string&, const std::string&) override {
        return FileOps::PasswordAnswer::Right;
    }
};

FileRecord Row(const std::string& folder, const std::string& name, bool isFolder) {
    FileRecord row;
    row.path = folder + "/" + name;
    row.name = name;
    row.FolderPath = folder + "/";
    row.IsFolder = isFolder ? 1 : 0;
    row.ModifiedTime = 1'700'000'000;
    row.FileSize = isFolder ? 0 : 1000;
    return row;
}

// A scratch library: the data folder, the folder "Notes" of kNotes small note files with rows.
struct Scratch {
    std::string root, data, bin, folder, binFolder;
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "kavel-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        root = pattern;
        data = root + "/Data";
        bin = root + "/Kavel_DeleteItem";
        folder = data + "/Notes";
        binFolder = bin + "/Notes";
        fs::create_directories(folder);
        fs::create_directories(bin);
        ProgramPaths paths;
        paths.dataRoot = data;
        paths.trashFolder = bin;
        paths.scribletFolder = data + "/Scriblet";
        paths.thumbnailCache = root + "/thumbs";
        paths.cacheFolder = root + "/cache";
        setProgramPaths(paths);
        DbManager::setDatabasePath(root + "/Kavel.db");
        const std::string bytes(1000, 'n');
        if (!DbManager::insertFile(Row(data, "Notes", true))) std::abort();
        for (int i = 0; i < kNotes; ++i) {
            const std::string name = "note" + std::to_string(i) + ".kvx";
            const int fd = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT, 0644);
            if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != 1000) std::abort();
            ::close(fd);
            if (!DbManager::insertFile(Row(folder, name, false))) std::abort();
        }
    }
};

// Made once and left to the end of the program (the database layer closes its connection
// itself); the scratch folder goes at exit.
Scratch& Shared() {
    static Scratch* scratch = [] {
        auto* made = new Scratch;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(Shared().root, ec);
        });
        return made;
    }();
    return *scratch;
}

void BM_FolderToBinAndBack_RecycleBin(benchmark::State& state) {
    Scratch& s = Shared();
    ConfirmingHost host;
    FileOps::OperationJournal journal(FileOps::OperationJournal::pathBeside(s.root + "/Kavel.db"));
    FileOps::RecycleBin recycle(host, journal);
    for (auto _ : state) {
        if (recycle.deleteItems({s.folder}).changed != 1 || !fs::exists(s.binFolder))
            state.SkipWithError("the delete failed");
        if (recycle.restoreItems({s.binFolder}, false).changed != 1 || !fs::exists(s.folder))
            state.SkipWithError("the restore failed");
    }
    state.SetItemsProcessed(state.iterations() * kNotes * 2);
}
BENCHMARK(BM_FolderToBinAndBack_RecycleBin)->Unit(benchmark::kMillisecond);

// The same row steps with the folder moved by hand: the rows of the notes and the folder into
// the bin and back.
void BM_FolderToBinAndBack_RowStepsAlone(benchmark::State& state) {
    Scratch& s = Shared();
    auto note = [](const std::string& folder, int i) {
        return folder + "/note" + std::to_string(i) + ".kvx";
    };
    for (auto _ : state) {
        fs::rename(s.folder, s.binFolder);
        bool ok = FileDbOperation::folderDeleted(s.folder, s.binFolder) == FileDbOperation::kDone;
        for (int i = 0; i < kNotes; ++i)
            ok = ok && FileDbOperation::fileDeleted(note(s.folder, i), note(s.binFolder, i)) ==
                           FileDbOperation::kDone;
        fs::rename(s.binFolder, s.folder);
        ok = ok && FileDbOperation::folderRestored(s.binFolder, s.folder) == FileDbOperation::kDone;
        for (int i = 0; i < kNotes; ++i)
            ok = ok && FileDbOperation::fileRestored(note(s.binFolder, i), note(s.folder, i)) ==
                           FileDbOperation::kDone;
        if (!ok) state.SkipWithError("a row step failed");
    }
    state.SetItemsProcessed(state.iterations() * kNotes * 2);
}
BENCHMARK(BM_FolderToBinAndBack_RowStepsAlone)->Unit(benchmark::kMillisecond);

}  // namespace
