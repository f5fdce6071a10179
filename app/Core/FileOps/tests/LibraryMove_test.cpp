// Moving the whole library to another data folder: the checks before anything moves, a move in
// one rename and entry by entry, across file systems, a failed step undone, and a process killed
// at every step of it finished by the next start's replay.

#include "OperationJournal/LibraryMove.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FileOpsFixture.h"
#include "FileOpsKill.h"
#include "kavel_test/Files.h"

namespace fs = std::filesystem;
using file_ops_test::FileOpsTest;
using FileOps::LibraryMoveResult;

namespace {

constexpr const char* kMoveKillRunEnv = "KAVEL_LIBRARY_MOVE_KILL_RUN";

// The step that fails (false) on its n-th pass, counted over every step.
int g_failingPass = -1;
const char* g_failingStep = "";
bool FailAtPass(const char* step) {
    if (std::strcmp(step, g_failingStep) != 0) return true;
    return --g_failingPass != 0;
}
// Every rename reports another file system.
bool CrossDevice(const char* step) {
    return std::strcmp(step, "same-device") != 0;
}

class LibraryMoveTest : public FileOpsTest {
protected:
    // The library: notes in the root and in two folders (rows for each), a file the database
    // does not list, a FIFO and a link.
    void MakeLibrary(int notes = 4) {
        FolderWithRow(data());
        FolderWithRow(data() + "/A");
        FolderWithRow(data() + "/A/S");
        for (int i = 0; i < notes; ++i) {
            const std::string folder = i % 3 == 0   ? data()
                                       : i % 3 == 1 ? data() + "/A"
                                                    : data() + "/A/S";
            NoteWithRows(folder + "/n" + std::to_string(i) + ".kvx", 1 + i % 2);
        }
        kavel_test::WriteFile(data() + "/A/readme.txt", "not listed");
        ASSERT_EQ(::mkfifo((data() + "/pipe").c_str(), 0600), 0);
        ASSERT_EQ(::symlink("A/readme.txt", (data() + "/link").c_str()), 0);
    }

    // A file's bytes as a short text that tells any two apart (their size and hash).
    static std::string Digest(const std::string& bytes) {
        return std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
    }
    // Every entry below the folder by its relative path: a file's digest, "dir", "fifo" or
    // "link:" and the link's text.
    static std::map<std::string, std::string> Tree(const std::string& root) {
        std::map<std::string, std::string> tree;
        if (!fs::exists(root)) return tree;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string rel = entry.path().string().substr(root.size());
            const fs::file_status st = entry.symlink_status();
            if (fs::is_symlink(st))
                tree[rel] = "link:" + fs::read_symlink(entry.path()).string();
            else if (fs::is_directory(st))
                tree[rel] = "dir";
            else if (fs::is_fifo(st))
                tree[rel] = "fifo";
            else
                tree[rel] = Digest(kavel_test::ReadFile(entry.path().string()));
        }
        return tree;
    }

    // The live rows below the folder, relative to it.
    std::vector<std::string> RowsBelow(const std::string& root) const {
        std::vector<std::string> out;
        for (const std::string& row : Sql("SELECT path FROM Files WHERE deleted = 0 ORDER BY path"))
            if (FileInfo::isBelowFolder(row, root) || row == root)
                out.push_back(row.substr(root.size()));
        return out;
    }

    std::string Target(const char* name) const { return dir().path() + "/" + name; }

    LibraryMoveResult Move(const std::string& to, const std::function<bool()>& settle = {}) {
        return FileOps::moveLibrary(data(), to, {}, *journal_, settle);
    }
};

TEST_F(LibraryMoveTest, TheChecksBeforeAnythingMoves) {
    MakeLibrary(1);
    const std::string root = dir().path();
    fs::create_directories(root + "/Busy");
    kavel_test::WriteFile(root + "/Busy/n0.kvx", "someone else's");
    kavel_test::WriteFile(root + "/afile", "x");
    ASSERT_EQ(::symlink(data().c_str(), (root + "/alias").c_str()), 0);
    fs::create_directories(root + "/Own/Trash");
    const std::string longName(256, 'n');
    const std::string deep = root + "/" + std::string(4000, 'd').substr(0, 200);
    std::string tooDeep = root;
    while (tooDeep.size() < 4090) tooDeep += "/" + std::string(200, 'p');
    const struct {
        std::string to;
        LibraryMoveResult result;
    } cases[] = {
        {data(), LibraryMoveResult::SameFolder},
        {root + "/alias", LibraryMoveResult::SameFolder},
        {data() + "/A", LibraryMoveResult::Nested},
        {data() + "/New", LibraryMoveResult::Nested},
        {root, LibraryMoveResult::Nested},
        {data() + "2", LibraryMoveResult::Moved},
        {root + "/Own", LibraryMoveResult::OwnFolder},
        {root + "/Own/Trash/x", LibraryMoveResult::OwnFolder},
        {root + "/afile", LibraryMoveResult::NotAFolder},
        {"relative/path", LibraryMoveResult::NotAFolder},
        {root + "/Busy", LibraryMoveResult::Clash},
        {root + "/" + longName, LibraryMoveResult::NameTooLong},
        {tooDeep, LibraryMoveResult::NameTooLong},
        {deep, LibraryMoveResult::Moved},
    };
    const auto before = Tree(data());
    for (const auto& c : cases)
        EXPECT_EQ(FileOps::checkLibraryMove(data(), c.to, {root + "/Own/Trash"}), c.result)
            << c.to.substr(0, 120);
    EXPECT_EQ(Tree(data()), before);
    EXPECT_TRUE(journal_->pending().empty());
    // Parent and child by whole components.
    EXPECT_TRUE(FileOps::isSameOrBelow("/a/b/c", "/a/b"));
    EXPECT_FALSE(FileOps::isSameOrBelow("/a/bc", "/a/b"));
    EXPECT_FALSE(FileOps::isSameOrBelow("/A/b", "/a"));
}

TEST_F(LibraryMoveTest, AMissingTargetTakesTheWholeFolder) {
    MakeLibrary();
    const auto before = Tree(data());
    const auto rows = RowsBelow(data());
    int settled = 0;
    const std::string to = Target("Moved");
    ASSERT_EQ(Move(to, [&] { return ++settled > 0; }), LibraryMoveResult::Moved);
    EXPECT_EQ(settled, 1);
    EXPECT_FALSE(fs::exists(data()));
    EXPECT_EQ(Tree(to), before);
    EXPECT_EQ(RowsBelow(to), rows);
    EXPECT_TRUE(RowsBelow(data()).empty());
    EXPECT_GT(PageRows(to + "/A/n1.kvx"), 0);
    EXPECT_TRUE(journal_->pending().empty());
}

TEST_F(LibraryMoveTest, AFolderWithOtherFilesTakesEveryEntry) {
    MakeLibrary();
    const auto before = Tree(data());
    const std::string to = Target("Busy");
    fs::create_directories(to);
    kavel_test::WriteFile(to + "/mine.txt", "the user's");
    ASSERT_EQ(Move(to), LibraryMoveResult::Moved);
    auto after = Tree(to);
    EXPECT_EQ(after["/mine.txt"], Digest("the user's"));
    after.erase("/mine.txt");
    EXPECT_EQ(after, before);
    EXPECT_FALSE(fs::exists(data()));
    EXPECT_EQ(RowsBelow(to).size(), 7u);  // the root, two folders, four notes
}

TEST_F(LibraryMoveTest, AcrossFileSystemsEveryEntryIsCopiedThenRemoved) {
    MakeLibrary();
    const auto before = Tree(data());
    FileOps::SetFaultHook(CrossDevice);
    const std::string to = Target("Other");
    ASSERT_EQ(Move(to), LibraryMoveResult::Moved);
    EXPECT_EQ(Tree(to), before);
    EXPECT_FALSE(fs::exists(data()));
    EXPECT_EQ(RowsBelow(to).size(), 7u);
}

// The real thing, where the machine has a second file system.
TEST_F(LibraryMoveTest, ToAnotherRealFileSystem) {
    kavel_test::OtherFileSystemDir other(dir().path());
    if (other.path().empty()) GTEST_SKIP() << "no second file system";
    MakeLibrary();
    const auto before = Tree(data());
    const std::string to = other.path() + "/Library";
    EXPECT_EQ(Move(to), LibraryMoveResult::Moved);
    EXPECT_EQ(Tree(to), before);
    EXPECT_FALSE(fs::exists(data()));
}

// A step that fails half-way moves back what had moved: the library is whole where it was,
// with its rows, and the target holds only what it held.
TEST_F(LibraryMoveTest, AFailedStepMovesEverythingBack) {
    MakeLibrary(6);
    const auto before = Tree(data());
    const auto rows = RowsBelow(data());
    const struct {
        const char* step;
        int pass;
        bool cross;
    } cases[] = {{"entry-move", 4, false}, {"copy-written", 3, true}, {"folder-copied", 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        const std::string to = Target("Busy");
        fs::create_directories(to);
        kavel_test::WriteFile(to + "/mine.txt", "the user's");
        g_failingStep = c.step;
        g_failingPass = c.pass;
        FileOps::SetFaultHook(
            c.cross ? +[](const char* step) { return CrossDevice(step) && FailAtPass(step); }
                    : FailAtPass);
        EXPECT_EQ(Move(to), LibraryMoveResult::Failed);
        FileOps::SetFaultHook(nullptr);
        EXPECT_EQ(Tree(data()), before);
        EXPECT_EQ(RowsBelow(data()), rows);
        EXPECT_EQ(Tree(to),
                  (std::map<std::string, std::string>{{"/mine.txt", Digest("the user's")}}));
        EXPECT_TRUE(journal_->pending().empty());
        fs::remove_all(to);
    }
    // The settings refusing the new folder: everything back too.
    EXPECT_EQ(Move(Target("New"), [] { return false; }), LibraryMoveResult::Failed);
    EXPECT_EQ(Tree(data()), before);
    EXPECT_EQ(RowsBelow(data()), rows);
    EXPECT_FALSE(fs::exists(Target("New")));
}

enum class KillScenario { Whole, Busy, Cross };

class LibraryMoveKillTest : public LibraryMoveTest,
                            public ::testing::WithParamInterface<KillScenario> {};

}  // namespace

// The entry of the program the kill tests start (switched off, so test runs never start it).
TEST(LibraryMoveKilled, DISABLED_Run) {
    kavel_test::ServeKilledRuns(kMoveKillRunEnv, [](const std::string& run) {
        const std::vector<std::string> parts = file_ops_test::SplitRun(run);
        ASSERT_EQ(parts.size(), 3u);
        const std::string root = parts[0];
        const auto scenario = static_cast<KillScenario>(std::stoi(parts[1]));
        library_ops::PngThumbnailer thumbnailer;
        const ProgramPaths paths = file_ops_test::StartKilledRun(
            root, std::stoi(parts[2]), scenario == KillScenario::Cross, thumbnailer);
        FileOps::OperationJournal journal(file_ops_test::KilledRunJournal(root));
        // The program's settings as a file that names the data folder.
        FileOps::moveLibrary(paths.dataRoot, root + "/Target", {}, journal, [&] {
            kavel_test::WriteFile(root + "/setting", root + "/Target");
            return true;
        });
        ::_exit(0);
    });
}

// Killed at each step: after the replay every note exists once, byte for byte, with its rows, in
// the folder the replay names (or where it was, when the move had ended).
TEST_P(LibraryMoveKillTest, AKillAtEveryStepLosesNothing) {
    const KillScenario s = GetParam();
    const std::string to = Target("Target");
    int kills = 0;
    for (int point = 1; point < 400; ++point) {
        SCOPED_TRACE("killed at point " + std::to_string(point));
        DbManager::closeThreadConnection();
        for (const std::string& path :
             {data(), to, fs::path(dbPath()).parent_path().string(), dir().path() + "/setting"})
            fs::remove_all(path);
        fs::create_directories(fs::path(dbPath()).parent_path());
        MakeLibrary(s == KillScenario::Whole ? 4 : 9);
        if (s == KillScenario::Busy) {
            fs::create_directories(to);
            kavel_test::WriteFile(to + "/mine.txt", "the user's");
        }
        const auto before = Tree(data());
        const auto rows = RowsBelow(data());
        DbManager::closeThreadConnection();
        const std::string runText =
            dir().path() + "|" + std::to_string(static_cast<int>(s)) + "|" + std::to_string(point);
        const int status = file_ops_test::RunKilledChild(kMoveKillRunEnv, runText,
                                                         "LibraryMoveKilled.DISABLED_Run");
        FileOps::OperationJournal journal(journal_->path());
        const FileOps::OperationJournal::ReplayResult replayed = journal.replay();
        EXPECT_TRUE(journal.pending().empty());
        // The data folder as the next start takes it: the one a replay names, else the stored
        // one. Killed before the move was announced, the library stays; after, it is finished.
        const std::string setting = dir().path() + "/setting";
        std::string where = fs::exists(setting) ? kavel_test::ReadFile(setting) : data();
        if (status == 0) {
            EXPECT_TRUE(replayed.libraryFolder.empty());
            EXPECT_EQ(where, to);
        } else {
            ASSERT_EQ(status, -SIGKILL);
            ++kills;
            if (!replayed.libraryFolder.empty()) {
                EXPECT_EQ(replayed.libraryFolder, to);
                where = replayed.libraryFolder;
            }
        }
        const std::string other = where == to ? data() : to;
        auto after = Tree(where);
        auto left = Tree(other);
        if (s == KillScenario::Busy) {
            auto& mine = where == to ? after : left;
            EXPECT_EQ(mine["/mine.txt"], Digest("the user's"));
            mine.erase("/mine.txt");
        }
        EXPECT_EQ(after, before);
        EXPECT_TRUE(left.empty());
        EXPECT_EQ(RowsBelow(where), rows);
        EXPECT_TRUE(RowsBelow(other).empty());
        if (HasFailure() || status == 0) break;
    }
    EXPECT_GE(kills, 3);
}

INSTANTIATE_TEST_SUITE_P(Moves, LibraryMoveKillTest,
                         ::testing::Values(KillScenario::Whole, KillScenario::Busy,
                                           KillScenario::Cross),
                         [](const ::testing::TestParamInfo<KillScenario>& info) {
                             switch (info.param) {
                                 case KillScenario::Whole:
                                     return std::string("Whole");
                                 case KillScenario::Busy:
                                     return std::string("Busy");
                                 case KillScenario::Cross:
                                     return std::string("Cross");
                             }
                             return std::string();
                         });
