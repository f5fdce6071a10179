// A process killed at every step of a copy, move, rename, merge and cross-device move: after the
// journal's replay every note exists once, byte for byte, with its rows.

#include "FileOpsKill.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "FileOpsFixture.h"

namespace fs = std::filesystem;
using file_ops_test::FileOpsTest;

namespace {

// Runs one file operation in a child process that is killed at a chosen step, then replays the
// journal in the parent and inspects disk and rows. For each kill point the parent rebuilds the
// library, remembers its notes by path and bytes, and hands the child one text with the root, the
// scenario's number and the point. The point rises by one until the child ends by itself with
// status 0. The parent closes its database connection before each child starts.
constexpr const char* kKillRunEnv = "KAVEL_FILE_OPS_KILL_RUN";

enum class Scenario { Copy, Move, MoveCross, Rename, Merge, MergeCross, FolderMove, FolderCopy };

const char* Name(Scenario s) {
    switch (s) {
        case Scenario::Copy:
            return "copy";
        case Scenario::Move:
            return "move";
        case Scenario::MoveCross:
            return "move across file systems";
        case Scenario::Rename:
            return "rename";
        case Scenario::Merge:
            return "merge";
        case Scenario::MergeCross:
            return "merge across file systems";
        case Scenario::FolderMove:
            return "folder move";
        case Scenario::FolderCopy:
            return "folder copy";
    }
    return "";
}

// RunScenario makes the same calls for a crossing scenario as for its plain twin; only this flag,
// given to StartKilledRun, sets the two apart.
bool Crossing(Scenario s) {
    return s == Scenario::MoveCross || s == Scenario::MergeCross;
}

// The operation of the scenario, over the library of MakeLibrary.
void RunScenario(Scenario s, const std::string& data, const std::string& journalPath) {
    file_ops_test::RecordingHost host;
    // Answers are queued before the operation starts, since the child has no user to ask when the
    // merge meets an existing x.kvx.
    for (int i = 0; i < 8; ++i) host.answers.push_back({true, false});
    FileOps::OperationJournal journal(journalPath);
    FileOps::FileOperation operation(host, journal);
    switch (s) {
        case Scenario::Copy:
            // The second argument chooses between copy (true) and move (false); paste then acts on
            // the remembered list.
            operation.setCopyList({data + "/A/n.kvx"}, true);
            operation.paste(data + "/B");
            break;
        case Scenario::Move:
        case Scenario::MoveCross:
            operation.setCopyList({data + "/A/n.kvx"}, false);
            operation.paste(data + "/B");
            break;
        case Scenario::Rename:
            operation.rename(data + "/A/n.kvx", data + "/A/m.kvx");
            break;
        case Scenario::Merge:
        case Scenario::MergeCross:
        case Scenario::FolderMove:
            // The library makes the difference here: MakeLibrary puts a B/S in place for the
            // merges, so S meets a folder of its own name, while for a plain folder move B has no
            // S.
            operation.setCopyList({data + "/A/S"}, false);
            operation.paste(data + "/B");
            break;
        case Scenario::FolderCopy:
            operation.setCopyList({data + "/A/S"}, true);
            operation.paste(data + "/B");
            break;
    }
}

class FileOpsKillTest : public FileOpsTest, public ::testing::WithParamInterface<Scenario> {
protected:
    // Notes of distinct bytes: A/n.kvx; A/S with x.kvx and y.kvx; B; for the merges B/S with its
    // own x.kvx.
    void MakeLibrary(Scenario s) {
        // Must come before the folders are removed: a connection left open would go on using the
        // deleted database file instead of the new one.
        DbManager::closeThreadConnection();
        const std::string databaseFolder = fs::path(dbPath()).parent_path().string();
        for (const std::string& path : {data(), thumbs(), databaseFolder}) fs::remove_all(path);
        fs::create_directories(thumbs());
        fs::create_directories(databaseFolder);
        FolderWithRow(data());
        FolderWithRow(data() + "/A");
        FolderWithRow(data() + "/B");
        NoteWithRows(data() + "/A/n.kvx", 2);
        FolderWithRow(data() + "/A/S");
        NoteWithRows(data() + "/A/S/x.kvx", 3);
        NoteWithRows(data() + "/A/S/y.kvx", 1);
        if (s == Scenario::Merge || s == Scenario::MergeCross) {
            FolderWithRow(data() + "/B/S");
            // Has the name of A/S/x.kvx but other bytes, so the merge has a real clash and the
            // check can tell which of the two notes survived.
            NoteWithRows(data() + "/B/S/x.kvx", 4);
        }
    }

    std::map<std::string, std::string> Notes() const {
        std::map<std::string, std::string> notes;
        for (const std::string& path : FilesOnDisk())
            if (FileInfo::isKVXfile(path)) notes[path] = kavel_test::ReadFile(path);
        return notes;
    }

    int RunKilled(Scenario s, int killPoint) {
        // For Move at point 3 the text is the root followed by "|1|3"; the child splits it back
        // into three parts.
        const std::string run = dir().path() + "|" + std::to_string(static_cast<int>(s)) + "|" +
                                std::to_string(killPoint);
        return file_ops_test::RunKilledChild(kKillRunEnv, run, "FileOpsKilled.DISABLED_Run");
    }

    // After the replay: no temporary file, no pending record; each note of the library before
    // the operation exists once (a copied one once or twice), whole; every note and folder on
    // disk has its live row and every live row its entry; each note has its page rows.
    void ExpectOneWholeLibrary(const std::map<std::string, std::string>& before, Scenario s) {
        EXPECT_TRUE(journal_->pending().empty());
        // Counted by content, not by path, because a move or rename changes the path. This works
        // only while all notes of MakeLibrary differ in their bytes.
        std::map<std::string, int> copies;
        const auto after = Notes();
        // Starting each note at 0 makes a lost one show up as 0. A half-written note matches no
        // known bytes, so it is not counted as a copy.
        for (const auto& [path, bytes] : before) copies[bytes] = 0;
        for (const auto& [path, bytes] : after) {
            EXPECT_FALSE(FileOps::isTemporaryName(path)) << path;
            if (copies.count(bytes)) ++copies[bytes];
        }
        const bool copying = s == Scenario::Copy || s == Scenario::FolderCopy;
        const bool merging = s == Scenario::Merge || s == Scenario::MergeCross;
        for (const auto& [path, bytes] : before) {
            const int n = copies[bytes];
            // The merge's replaced target may be gone: the user agreed to replace it.
            if (merging && path == data() + "/B/S/x.kvx") {
                // 0 when the note from A/S has taken its place, 1 when the kill came earlier.
                // A/S/x.kvx is another key of the map and still has to pass the check for exactly
                // one.
                EXPECT_LE(n, 1) << path;
                continue;
            }
            if (copying) {
                EXPECT_TRUE(n == 1 || n == 2) << path << " " << n;
            } else {
                EXPECT_EQ(n, 1) << path;
            }
        }
        // Notes() sees only note files; this walk also meets folders and files of other kinds, so
        // a leftover temporary entry of either sort is found.
        for (const auto& entry : fs::recursive_directory_iterator(data())) {
            const std::string path = entry.path().string();
            EXPECT_FALSE(FileOps::isTemporaryName(path)) << "left: " << path;
            const bool note = FileInfo::isKVXfile(path);
            // Reads as "a folder or note implies a row"; a file that is neither passes without
            // one. The next line likewise asks for page rows of notes only.
            EXPECT_TRUE(!(entry.is_directory() || note) || HasRow(path)) << "no row: " << path;
            EXPECT_TRUE(!note || PageRows(path) > 0) << path;
        }
        // The opposite direction of the walk above: a row still naming the old path after a move
        // would fail here.
        for (const std::string& row : LiveRows()) EXPECT_TRUE(fs::exists(row)) << "row " << row;
    }
};

}  // namespace

// Not a test of its own (switched off, so the test runs never start it): the entry of the
// program the kill tests start.
TEST(FileOpsKilled, DISABLED_Run) {
    kavel_test::ServeKilledRuns(kKillRunEnv, [](const std::string& run) {
        const std::vector<std::string> parts = file_ops_test::SplitRun(run);
        ASSERT_EQ(parts.size(), 3u);
        const std::string root = parts[0];
        const auto scenario = static_cast<Scenario>(std::stoi(parts[1]));
        // Lives in this scope so that it outlasts StartKilledRun and is still there while the
        // operation runs.
        library_ops::PngThumbnailer thumbnailer;
        const ProgramPaths paths = file_ops_test::StartKilledRun(root, std::stoi(parts[2]),
                                                                 Crossing(scenario), thumbnailer);
        // If this call returns, the kill point was never reached, and the exit with 0 that follows
        // tells the parent so.
        RunScenario(scenario, paths.dataRoot, file_ops_test::KilledRunJournal(root));
        ::_exit(0);
    });
}

TEST_P(FileOpsKillTest, AKillAtEveryStepLosesNothing) {
    const Scenario s = GetParam();
    int kills = 0;
    for (int point = 1; point < 200; ++point) {
        SCOPED_TRACE("killed at point " + std::to_string(point));
        MakeLibrary(s);
        const auto before = Notes();
        DbManager::closeThreadConnection();
        const int status = RunKilled(s, point);
        // A new object over the same file, as the next start of the program would open it, with
        // nothing remembered from before the kill.
        FileOps::OperationJournal journal(journal_->path());
        journal.replay();
        // The operation ran to its end before reaching this point, so higher points would only
        // repeat the same run. The finished library is checked once more and the loop stops.
        if (status == 0) {
            ExpectOneWholeLibrary(before, s);
            break;
        }
        // Any other status means the child failed in its own way, and the library would then say
        // nothing about a kill.
        ASSERT_EQ(status, -SIGKILL);
        ++kills;
        ExpectOneWholeLibrary(before, s);
        if (HasFailure()) return;
    }
    // Without this, a child that never gets killed would end the loop at point 1 and the test
    // would pass having tried nothing.
    EXPECT_GE(kills, 3);
}

INSTANTIATE_TEST_SUITE_P(Operations, FileOpsKillTest,
                         ::testing::Values(Scenario::Copy, Scenario::Move, Scenario::MoveCross,
                                           Scenario::Rename, Scenario::Merge, Scenario::MergeCross,
                                           Scenario::FolderMove, Scenario::FolderCopy),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             // Test names may not hold spaces, so "folder move" becomes
                             // "folder_move".
                             std::string name = Name(info.param);
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });
