// A process killed at every step of a delete (a note, a folder, a folder keeping a locked note,
// across file systems), an empty and a restore (into a removed origin, whole, into an existing
// folder, over a live note, across file systems): after the journal's replay every note is once
// in the library or in the bin, byte for byte, with its rows.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "FileOpsKill.h"
#include "RecycleBinFixture.h"

namespace fs = std::filesystem;
using file_ops_test::RecycleBinTest;

namespace {

constexpr const char* kBinKillRunEnv = "KAVEL_RECYCLE_BIN_KILL_RUN";

enum class BinScenario {
    DeleteNote,
    DeleteFolder,
    DeleteKeepingLocked,
    DeleteCross,
    Empty,
    RestoreNote,
    RestoreFolder,
    RestoreMerge,
    RestoreReplace,
    RestoreCross,
};

const char* BinName(BinScenario s) {
    switch (s) {
        case BinScenario::DeleteNote:
            return "delete_note";
        case BinScenario::DeleteFolder:
            return "delete_folder";
        case BinScenario::DeleteKeepingLocked:
            return "delete_folder_keeping_a_locked_note";
        case BinScenario::DeleteCross:
            return "delete_across_file_systems";
        case BinScenario::Empty:
            return "empty";
        case BinScenario::RestoreNote:
            return "restore_into_a_removed_origin";
        case BinScenario::RestoreFolder:
            return "restore_folder_whole";
        case BinScenario::RestoreMerge:
            return "restore_into_an_existing_folder";
        case BinScenario::RestoreReplace:
            return "restore_over_a_live_note";
        case BinScenario::RestoreCross:
            return "restore_across_file_systems";
    }
    return "";
}

bool BinCrossing(BinScenario s) {
    return s == BinScenario::DeleteCross || s == BinScenario::RestoreCross;
}

// The operation of the scenario over the library that MakeLibrary left.
void RunBinScenario(BinScenario s, const std::string& data, const std::string& bin,
                    const std::string& journalPath) {
    file_ops_test::BinHost host;
    host.answers = {{true, true}};
    FileOps::OperationJournal journal(journalPath);
    FileOps::RecycleBin recycle(host, journal);
    switch (s) {
        case BinScenario::DeleteNote:
            recycle.deleteItems({data + "/A/n.kvx"});
            break;
        case BinScenario::DeleteFolder:
        case BinScenario::DeleteCross:
            recycle.deleteItems({data + "/A"});
            break;
        case BinScenario::DeleteKeepingLocked:
            host.passwords = {FileOps::PasswordAnswer::Cancel};
            recycle.deleteItems({data + "/A"});
            break;
        case BinScenario::Empty:
            recycle.emptyItems({bin + "/n.kvx", bin + "/S"}, false);
            break;
        case BinScenario::RestoreNote:
        case BinScenario::RestoreReplace:
            recycle.restoreItems({bin + "/n.kvx"}, false);
            break;
        case BinScenario::RestoreFolder:
        case BinScenario::RestoreMerge:
        case BinScenario::RestoreCross:
            recycle.restoreItems({bin + "/S", bin + "/n.kvx"}, false);
            break;
    }
}

class RecycleBinKillTest : public RecycleBinTest,
                           public ::testing::WithParamInterface<BinScenario> {
protected:
    // A/n.kvx, A/S/x.kvx, A/S/y.kvx (A/S/locked.kvx locked when kept), B; for the empty and the
    // restores n.kvx and S are in the bin first, with origins removed or replaced as the case says.
    void MakeLibrary(BinScenario s) {
        DbManager::closeThreadConnection();
        const std::string databaseFolder = fs::path(dbPath()).parent_path().string();
        for (const std::string& path : {data(), trash(), thumbs(), databaseFolder})
            fs::remove_all(path);
        for (const std::string& path : {trash(), thumbs(), databaseFolder})
            fs::create_directories(path);
        journal_ = std::make_unique<FileOps::OperationJournal>(
            FileOps::OperationJournal::pathBeside(dbPath()));
        bin_ = std::make_unique<FileOps::RecycleBin>(binHost_, *journal_);
        FolderWithRow(data());
        FolderWithRow(data() + "/A");
        FolderWithRow(data() + "/B");
        NoteWithRows(data() + "/A/n.kvx", 2);
        FolderWithRow(data() + "/A/S");
        NoteWithRows(data() + "/A/S/x.kvx", 3);
        NoteWithRows(data() + "/A/S/y.kvx", 1);
        if (s == BinScenario::DeleteKeepingLocked) LockedNote(data() + "/A/S/locked.kvx");
        if (s < BinScenario::Empty) return;
        binHost_ = {};
        ASSERT_TRUE(bin_->deleteItems({data() + "/A/n.kvx", data() + "/A/S"}).ran);
        if (s == BinScenario::RestoreNote) fs::remove_all(data() + "/A");
        if (s == BinScenario::RestoreNote) FileDbOperation::folderDeleteComplete(data() + "/A");
        if (s == BinScenario::RestoreMerge) {
            FolderWithRow(data() + "/A/S");
            NoteWithRows(data() + "/A/S/z.kvx", 4);
        }
        if (s == BinScenario::RestoreReplace) NoteWithRows(data() + "/A/n.kvx", 4);
    }

    std::map<std::string, std::string> AllNotes() const {
        auto notes = NotesBelow(data());
        for (auto& [path, bytes] : NotesBelow(trash())) notes[path] = bytes;
        return notes;
    }

    int RunKilled(BinScenario s, int killPoint) {
        const std::string run = dir().path() + "|" + std::to_string(static_cast<int>(s)) + "|" +
                                std::to_string(killPoint);
        return file_ops_test::RunKilledChild(kBinKillRunEnv, run, "RecycleBinKilled.DISABLED_Run");
    }

    // After the replay: nothing pending, no temporary file; each note of before exists once in
    // the library or the bin (an emptied or replaced one at most once); every note and folder of
    // the library has its live row, every one in the bin its bin row, every note its page rows,
    // and every row its entry.
    void ExpectEveryNoteOnce(const std::map<std::string, std::string>& before, BinScenario s) {
        EXPECT_TRUE(journal_->pending().empty());
        std::map<std::string, int> copies;
        for (const auto& [path, bytes] : before) copies[bytes] = 0;
        for (const auto& [path, bytes] : AllNotes())
            if (copies.count(bytes)) ++copies[bytes];
        for (const auto& [path, bytes] : before) {
            const int n = copies[bytes];
            const bool mayGo =
                (s == BinScenario::Empty && FileInfo::isBelowFolder(path, trash())) ||
                (s == BinScenario::RestoreReplace && path == data() + "/A/n.kvx");
            if (mayGo) {
                EXPECT_LE(n, 1) << path;
            } else {
                EXPECT_EQ(n, 1) << path;
            }
        }
        for (const std::string& root : {data(), trash()}) {
            const bool library = root == data();
            for (const auto& entry : fs::recursive_directory_iterator(root)) {
                const std::string path = entry.path().string();
                EXPECT_FALSE(FileOps::isTemporaryName(path)) << "left: " << path;
                const bool note = FileInfo::isKVXfile(path);
                if (!entry.is_directory() && !note) continue;
                if (library) {
                    EXPECT_TRUE(HasRow(path)) << "no row: " << path;
                } else {
                    EXPECT_TRUE(FileInfo::isInTrash(path)) << "no bin row: " << path;
                }
                if (note && !FileInfo::isLockedNoteFile(path)) {
                    EXPECT_GT(PageRows(path), 0) << path;
                }
            }
        }
        for (const std::string& row : LiveRows()) EXPECT_TRUE(fs::exists(row)) << "row " << row;
        for (const std::string& row : Sql("SELECT DeletedPath FROM DeletedFiles"))
            EXPECT_TRUE(fs::exists(row)) << "bin row " << row;
    }
};

}  // namespace

// Not a test of its own (switched off, so the test runs never start it): the entry of the
// program the kill tests start.
TEST(RecycleBinKilled, DISABLED_Run) {
    kavel_test::ServeKilledRuns(kBinKillRunEnv, [](const std::string& run) {
        const std::vector<std::string> parts = file_ops_test::SplitRun(run);
        ASSERT_EQ(parts.size(), 3u);
        const std::string root = parts[0];
        const auto scenario = static_cast<BinScenario>(std::stoi(parts[1]));
        library_ops::PngThumbnailer thumbnailer;
        const ProgramPaths paths = file_ops_test::StartKilledRun(
            root, std::stoi(parts[2]), BinCrossing(scenario), thumbnailer);
        RunBinScenario(scenario, paths.dataRoot, paths.trashFolder,
                       file_ops_test::KilledRunJournal(root));
        ::_exit(0);
    });
}

TEST_P(RecycleBinKillTest, AKillAtEveryStepLosesNothing) {
    const BinScenario s = GetParam();
    int kills = 0;
    for (int point = 1; point < 300; ++point) {
        SCOPED_TRACE("killed at point " + std::to_string(point));
        MakeLibrary(s);
        if (HasFailure()) return;
        const auto before = AllNotes();
        DbManager::closeThreadConnection();
        const int status = RunKilled(s, point);
        FileOps::OperationJournal journal(journal_->path());
        journal.replay();
        if (status == 0) {
            ExpectEveryNoteOnce(before, s);
            break;
        }
        ASSERT_EQ(status, -SIGKILL);
        ++kills;
        ExpectEveryNoteOnce(before, s);
        if (HasFailure()) return;
    }
    EXPECT_GE(kills, 3);
}

INSTANTIATE_TEST_SUITE_P(Operations, RecycleBinKillTest,
                         ::testing::Values(BinScenario::DeleteNote, BinScenario::DeleteFolder,
                                           BinScenario::DeleteKeepingLocked,
                                           BinScenario::DeleteCross, BinScenario::Empty,
                                           BinScenario::RestoreNote, BinScenario::RestoreFolder,
                                           BinScenario::RestoreMerge, BinScenario::RestoreReplace,
                                           BinScenario::RestoreCross),
                         [](const ::testing::TestParamInfo<BinScenario>& info) {
                             return std::string(BinName(info.param));
                         });
