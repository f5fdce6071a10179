// The operation journal's records and its replay over the states a killed operation leaves.

#include "OperationJournal/OperationJournal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "FileDbOperation/FileDbOperation.h"
#include "FileOpsFixture.h"

namespace fs = std::filesystem;
using file_ops_test::FileOpsTest;
using FileOps::OperationJournal;
using Kind = FileOps::OperationJournal::Kind;

namespace {

std::string JournalBytes(const std::string& path) {
    return fs::exists(path) ? kavel_test::ReadFile(path) : std::string();
}

}  // namespace

TEST_F(FileOpsTest, JournalRecordsAreDroppedAndTheFileEmptied) {
    OperationJournal journal(journal_->path());
    const uint64_t first = journal.append(Kind::FileMove, "/a/x.kvx", "/b/x.kvx");
    const uint64_t second = journal.append(Kind::FolderCreate, "/a/S", "/b/S");
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, first);
    auto pending = journal.pending();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].kind, Kind::FileMove);
    EXPECT_EQ(pending[0].source, "/a/x.kvx");
    EXPECT_EQ(pending[1].target, "/b/S");
    EXPECT_TRUE(journal.drop(first));
    pending = journal.pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].id, second);
    // Another process (the next start) reads the same.
    EXPECT_EQ(OperationJournal(journal_->path()).pending().size(), 1u);
    EXPECT_TRUE(journal.drop(second));
    EXPECT_EQ(fs::file_size(journal_->path()), 0u);
    EXPECT_FALSE(journal.drop(second));
    // Numbers go on after those a journal holds.
    OperationJournal first_(journal_->path());
    const uint64_t a = first_.append(Kind::FileCopy, "/x", "/y");
    OperationJournal next(journal_->path());
    EXPECT_GT(next.append(Kind::FileCopy, "/x", "/z"), a);
}

// A journal cut at every offset (a torn last write) gives the records before the cut, never
// more; a damaged byte ends the reading there.
TEST_F(FileOpsTest, AJournalCutAnywhereGivesItsWholeRecords) {
    OperationJournal journal(journal_->path());
    journal.append(Kind::FileMove, "/a/one.kvx", "/b/one.kvx");
    const size_t firstEnd = fs::file_size(journal_->path());
    journal.append(Kind::FileRename, "/a/two.kvx", "/a/deux.kvx");
    const std::string whole = JournalBytes(journal_->path());
    const std::string cutPath = dir().path() + "/cut.journal";
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        kavel_test::WriteFile(cutPath, whole.substr(0, cut));
        const size_t expected = cut < firstEnd ? 0 : cut < whole.size() ? 1 : 2;
        EXPECT_EQ(OperationJournal(cutPath).pending().size(), expected) << "cut at " << cut;
    }
    for (size_t at = 0; at < whole.size(); ++at) {
        std::string damaged = whole;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x40);
        kavel_test::WriteFile(cutPath, damaged);
        EXPECT_LE(OperationJournal(cutPath).pending().size(), at < firstEnd ? 0u : 1u) << at;
    }
    // A path longer than a record may hold is refused before anything is written.
    EXPECT_EQ(journal.append(Kind::FileCopy, std::string(5000, 'p'), "/t"), 0u);
    EXPECT_EQ(JournalBytes(journal_->path()), whole);
}

// The replay's table: the disk says which step took place, the rows whether it committed.
TEST_F(FileOpsTest, TheReplayFollowsTheDisk) {
    const std::string a = FolderWithRow(data() + "/A");
    const std::string b = FolderWithRow(data() + "/B");
    struct Case {
        const char* name;
        Kind kind;
        // Prepares the state a kill left; the source and target of the record.
        std::function<void(const std::string&, const std::string&)> prepare;
        bool sourceAfter;
        bool targetAfter;
        bool rowAtSource;
        bool rowAtTarget;
    };
    auto moveOnDisk = [](const std::string& s, const std::string& t) { fs::rename(s, t); };
    auto copyOnDisk = [](const std::string& s, const std::string& t) { fs::copy_file(s, t); };
    auto nothing = [](const std::string&, const std::string&) {};
    auto halfCopy = [](const std::string&, const std::string& t) {
        kavel_test::WriteFile(FileOps::temporaryNameFor(t), "half a note");
    };
    auto copyAndRows = [](const std::string& s, const std::string& t) {
        fs::copy_file(s, t);
        FileDbOperation::fileMove(s, t);
    };
    const Case cases[] = {
        {"moved, rows not", Kind::FileMove, moveOnDisk, false, true, false, true},
        {"renamed, rows not", Kind::FileRename, moveOnDisk, false, true, false, true},
        {"nothing moved", Kind::FileMove, nothing, true, false, true, false},
        {"half a copy", Kind::FileMove, halfCopy, true, false, true, false},
        {"copied across, rows not", Kind::FileMove, copyOnDisk, true, false, true, false},
        {"copied across, rows committed", Kind::FileMove, copyAndRows, false, true, false, true},
        {"copy placed, rows not", Kind::FileCopy, copyOnDisk, true, true, true, true},
        {"copy half written", Kind::FileCopy, halfCopy, true, false, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = NoteWithRows(a + "/n" + std::to_string(n) + ".kvx", 2);
        const std::string target = b + "/n" + std::to_string(n++) + ".kvx";
        const std::string bytes = kavel_test::ReadFile(source);
        OperationJournal journal(journal_->path());
        journal.append(c.kind, source, target);
        c.prepare(source, target);
        OperationJournal(journal_->path()).replay();
        EXPECT_EQ(fs::exists(source), c.sourceAfter);
        EXPECT_EQ(fs::exists(target), c.targetAfter);
        EXPECT_FALSE(fs::exists(FileOps::temporaryNameFor(target)));
        EXPECT_EQ(HasRow(source), c.rowAtSource);
        EXPECT_EQ(HasRow(target), c.rowAtTarget);
        EXPECT_TRUE(!c.rowAtTarget || PageRows(target) == 2);
        EXPECT_EQ(kavel_test::ReadFile(c.sourceAfter ? source : target), bytes);
        EXPECT_TRUE(OperationJournal(journal_->path()).pending().empty());
    }
    // A target that is another note stays: both notes are kept.
    const std::string source = NoteWithRows(a + "/keep.kvx", 1);
    const std::string other = NoteWithRows(b + "/keep.kvx", 3);
    OperationJournal journal(journal_->path());
    journal.append(Kind::FileMove, source, other);
    OperationJournal(journal_->path()).replay();
    EXPECT_TRUE(fs::exists(source));
    EXPECT_EQ(PageRows(other), 3);
    // A folder moved whole whose rows had not followed.
    const std::string folder = FolderWithRow(a + "/S");
    NoteWithRows(folder + "/in.kvx");
    OperationJournal(journal_->path()).append(Kind::FolderMove, folder, b + "/S");
    fs::rename(folder, b + "/S");
    OperationJournal(journal_->path()).replay();
    EXPECT_TRUE(HasRow(b + "/S"));
    EXPECT_TRUE(HasRow(b + "/S/in.kvx"));
    EXPECT_FALSE(HasRow(folder + "/in.kvx"));
}

// The disk steps: a copy never goes over a target it was not told to replace, a move refuses an
// existing target, and a move onto another file system says so (/dev/shm is a memory file
// system, the test folder is not).
TEST_F(FileOpsTest, DiskStepsRefuseUnannouncedTargets) {
    const std::string a = dir().path() + "/a";
    const std::string b = dir().path() + "/b";
    kavel_test::WriteFile(a, "first");
    kavel_test::WriteFile(b, "second");
    errno = 0;
    EXPECT_FALSE(FileOps::copyFile(a, b, false));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(kavel_test::ReadFile(b), "second");
    EXPECT_EQ(FileOps::moveEntry(a, b, false), FileOps::MoveResult::TargetExists);
    EXPECT_EQ(kavel_test::ReadFile(a), "first");
    fs::create_directories(dir().path() + "/folder");
    EXPECT_EQ(FileOps::moveEntry(a, dir().path() + "/folder", true),
              FileOps::MoveResult::TargetExists);
    EXPECT_EQ(FileOps::moveEntry(a, b, true), FileOps::MoveResult::Moved);
    EXPECT_EQ(kavel_test::ReadFile(b), "first");
    EXPECT_TRUE(FileOps::copyFile(b, a, false));
    EXPECT_TRUE(FileOps::sameBytes(a, b));

    // An entry on another file system is not renamed across: the move says so and leaves it.
    kavel_test::OtherFileSystemDir other(dir().path());
    if (!other.path().empty()) {
        const std::string far = other.path() + "/far";
        kavel_test::WriteFile(far, "elsewhere");
        EXPECT_EQ(FileOps::moveEntry(far, dir().path() + "/c", false),
                  FileOps::MoveResult::CrossDevice);
        EXPECT_TRUE(fs::exists(far));
    }
}

TEST(FileOpsNames, TemporaryNamesHaveAFixedLength) {
    const std::string longName = "/d/" + std::string(255, 'n');
    const std::string part = FileOps::temporaryNameFor(longName);
    EXPECT_EQ(FileOps::folderOf(part), "/d");
    EXPECT_EQ(FileOps::nameOf(part).size(), 28u);
    EXPECT_TRUE(FileOps::isTemporaryName(part));
    EXPECT_NE(FileOps::temporaryNameFor("/d/a.kvx"), FileOps::temporaryNameFor("/d/b.kvx"));
    EXPECT_FALSE(FileOps::isTemporaryName("/d/a.kvx"));
    EXPECT_FALSE(FileOps::isTemporaryName("/d/.kavel-part-0123456789abcdeg"));
    struct {
        const char* text;
        size_t units;
    } lengths[] = {
        {"abc", 3}, {"\xc3\xa9t\xc3\xa9", 3}, {"\xe4\xb8\xad", 1}, {"\xf0\x9f\x98\x80", 2}};
    for (const auto& c : lengths) EXPECT_EQ(FileOps::textLength(c.text), c.units) << c.text;
}
