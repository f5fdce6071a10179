/*
 * Exercises the StoredPathFiles calls against a real directory tree, so the checks cover what the
 * file system does with links, FIFOs and taken names. The fixture builds a root folder with a
 * canary file beside it and links inside it that lead back out. A test passes a root and a path,
 * looks at the returned bool, name or descriptor, and then reads the tree again to see what
 * changed. The canary's bytes are the shared witness: a call that followed a link or climbed out
 * of the root would alter them.
 */
#include "StoredPathFiles/StoredPathFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"

namespace {

using kavel_test::Exists;
using kavel_test::ReadFile;
using kavel_test::WriteFile;

class StoredPathFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = dir_ / "root";
        std::filesystem::create_directories(root_ + "/sub");
        // The sibling's name starts with the root's name, so a plain prefix comparison without a
        // separator would take root2/x.png for a path inside root.
        std::filesystem::create_directories(dir_ / "root2");
        WriteFile(canary(), "canary");
        WriteFile(dir_ / "root2/x.png", "sibling");
        // Through this link root/up/canary.png reads as a path below the root but resolves to the
        // canary, so the text of the path alone can't decide the question.
        std::filesystem::create_directory_symlink(dir_.path(), root_ + "/up");
        std::filesystem::create_symlink(canary(), root_ + "/link.png");
    }
    std::string canary() const { return dir_ / "canary.png"; }

    kavel_test::TempDir dir_;
    std::string root_;
};

TEST_F(StoredPathFilesTest, PathsThatLeaveTheRootAreRefused) {
    const std::string d = dir_.path();
    // The last entry carries a NUL after "/sub", and its length is given as 22 (4 + 1 + 17)
    // because a plain literal would end at the NUL. What remained would be root/sub, an empty
    // folder that removeEmptyFolder may rightly remove.
    const std::string cases[] = {
        "",
        "/",
        "canary.png",
        d + "/canary.png",
        root_,
        root_ + "/",
        root_ + "/../canary.png",
        root_ + "/sub/../../canary.png",
        root_ + "/./sub/../../canary.png",
        root_ + "//canary.png",
        root_ + "2/x.png",
        root_ + "/up/canary.png",
        root_ + "/up/root2/x.png",
        root_ + "/link.png",
        root_ + std::string("/sub\0/../../canary.png", 22),
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(StoredPathFiles::removeFile(root_, path));
        EXPECT_FALSE(StoredPathFiles::removeEmptyFolder(root_, path));
        EXPECT_FALSE(StoredPathFiles::copyContent(root_, path, root_, root_ + "/sub/t.png"));
        EXPECT_FALSE(StoredPathFiles::ensureRegularFile(root_, path));
        EXPECT_EQ(StoredPathFiles::openForReading(root_, path), -1);
    }
    // A false result alone doesn't prove that nothing happened, so the targets and the link itself
    // are looked at once the loop is done.
    EXPECT_EQ(ReadFile(canary()), "canary");
    EXPECT_EQ(ReadFile(dir_ / "root2/x.png"), "sibling");
    EXPECT_TRUE(std::filesystem::is_symlink(root_ + "/link.png"));
    // A root that is no folder of its own acts on nothing.
    EXPECT_FALSE(StoredPathFiles::removeFile("/", canary()));
    EXPECT_FALSE(StoredPathFiles::removeFile("", canary()));
    EXPECT_FALSE(StoredPathFiles::removeFile("relative", "relative/x"));
    EXPECT_TRUE(Exists(canary()));
}

TEST_F(StoredPathFilesTest, RemovesFilesAndEmptyFoldersInside) {
    WriteFile(root_ + "/sub/a.png", "a");
    WriteFile(root_ + "/b.png", "b");
    EXPECT_TRUE(StoredPathFiles::isInside(root_, root_ + "/sub/a.png"));
    // A root given with a trailing slash means the same folder as one without.
    EXPECT_TRUE(StoredPathFiles::isInside(root_ + "/", root_ + "/b.png"));
    EXPECT_TRUE(StoredPathFiles::removeFile(root_ + "/", root_ + "/b.png"));
    EXPECT_FALSE(Exists(root_ + "/b.png"));
    EXPECT_FALSE(StoredPathFiles::removeFile(root_, root_ + "/b.png"));       // gone already
    EXPECT_FALSE(StoredPathFiles::removeFile(root_, root_ + "/sub"));         // a folder
    EXPECT_FALSE(StoredPathFiles::removeEmptyFolder(root_, root_ + "/sub"));  // not empty
    EXPECT_TRUE(Exists(root_ + "/sub/a.png"));
    // Order matters from here: the folder was refused while a.png was in it, and goes once that
    // file is removed.
    EXPECT_TRUE(StoredPathFiles::removeFile(root_, root_ + "/sub/a.png"));
    EXPECT_TRUE(StoredPathFiles::removeEmptyFolder(root_, root_ + "/sub"));
    EXPECT_FALSE(std::filesystem::exists(root_ + "/sub"));
}

TEST_F(StoredPathFilesTest, ExclusiveCreationCountsPastTakenNames) {
    const std::string first = StoredPathFiles::createExclusive(root_, "n_0_1", ".png");
    EXPECT_EQ(first, root_ + "/n_0_1.png");
    // Content is put into the first file so that a later call which reopened and truncated it
    // would show.
    WriteFile(first, "kept");
    const std::string second = StoredPathFiles::createExclusive(root_, "n_0_1", ".png");
    const std::string third = StoredPathFiles::createExclusive(root_, "n_0_1", ".png");
    // The taken name gets a counter before the extension: n_0_1.png, then n_0_1_1.png, then
    // n_0_1_2.png.
    EXPECT_EQ(second, root_ + "/n_0_1_1.png");
    EXPECT_EQ(third, root_ + "/n_0_1_2.png");
    EXPECT_EQ(ReadFile(first), "kept");
    // A link planted under the next name is taken as taken, never written through.
    std::filesystem::create_symlink(canary(), root_ + "/n_0_1_3.png");
    EXPECT_EQ(StoredPathFiles::createExclusive(root_, "n_0_1", ".png"), root_ + "/n_0_1_4.png");
    EXPECT_EQ(ReadFile(canary()), "canary");
    // Names that would leave the folder are refused; a missing root is made.
    EXPECT_EQ(StoredPathFiles::createExclusive(root_, "../x", ".png"), "");
    EXPECT_EQ(StoredPathFiles::createExclusive(root_, "", ".png"), "");
    // Neither made nor made/here exists yet, so both levels have to be created.
    EXPECT_EQ(StoredPathFiles::createExclusive(dir_ / "made/here", "a", ".png"),
              dir_ / "made/here/a.png");
}

TEST_F(StoredPathFilesTest, CopiesContentIntoAnExistingFileOnly) {
    WriteFile(root_ + "/from.png", "picture");
    // The old text is 14 bytes and the new one 7. Without truncation the file would read "picture
    // longer".
    WriteFile(root_ + "/to.png", "old and longer");
    EXPECT_TRUE(StoredPathFiles::copyContent(root_, root_ + "/from.png", root_, root_ + "/to.png"));
    EXPECT_EQ(ReadFile(root_ + "/to.png"), "picture");
    EXPECT_FALSE(
        StoredPathFiles::copyContent(root_, root_ + "/from.png", root_, root_ + "/new.png"));
    EXPECT_FALSE(Exists(root_ + "/new.png"));
    // Never into a link's target, never from one.
    EXPECT_FALSE(
        StoredPathFiles::copyContent(root_, root_ + "/from.png", root_, root_ + "/link.png"));
    EXPECT_FALSE(
        StoredPathFiles::copyContent(root_, root_ + "/link.png", root_, root_ + "/to.png"));
    EXPECT_EQ(ReadFile(canary()), "canary");
    // The refused copy from the link must not have emptied its destination first.
    EXPECT_EQ(ReadFile(root_ + "/to.png"), "picture");
}

TEST_F(StoredPathFilesTest, ContentChecksAndFifosDoNotBlock) {
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a
    // blocking open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((root_ + "/fifo.png").c_str(), 0600), 0);
    WriteFile(root_ + "/to.png", "x");
    EXPECT_FALSE(
        StoredPathFiles::copyContent(root_, root_ + "/fifo.png", root_, root_ + "/to.png"));
    EXPECT_FALSE(StoredPathFiles::hasContent(root_, root_ + "/fifo.png"));
    EXPECT_FALSE(StoredPathFiles::removeFile(root_, root_ + "/fifo.png"));
    EXPECT_FALSE(StoredPathFiles::ensureRegularFile(root_, root_ + "/fifo.png"));
    EXPECT_EQ(StoredPathFiles::openForReading(root_, root_ + "/fifo.png"), -1);
    EXPECT_EQ(StoredPathFiles::openForReading(root_, root_ + "/sub"), -1);
    WriteFile(root_ + "/empty.png", "");
    EXPECT_FALSE(StoredPathFiles::hasContent(root_, root_ + "/empty.png"));
    EXPECT_TRUE(StoredPathFiles::hasContent(root_, root_ + "/to.png"));
    // An existing empty file already satisfies ensureRegularFile, though hasContent answers false
    // for it; the next call shows that a missing file is created.
    EXPECT_TRUE(StoredPathFiles::ensureRegularFile(root_, root_ + "/empty.png"));
    EXPECT_TRUE(StoredPathFiles::ensureRegularFile(root_, root_ + "/sub/made.png"));
    EXPECT_TRUE(Exists(root_ + "/sub/made.png"));
}

TEST_F(StoredPathFilesTest, OpensRegularFilesInsideForReading) {
    WriteFile(root_ + "/sub/a.m4a", "audio");
    const int fd = StoredPathFiles::openForReading(root_, root_ + "/sub/a.m4a");
    ASSERT_GE(fd, 0);
    // Eight zeroed bytes hold the five that are read, and the zeros left over end the string built
    // from the buffer below.
    char bytes[8] = {};
    EXPECT_EQ(::read(fd, bytes, sizeof bytes), 5);
    EXPECT_EQ(std::string(bytes), "audio");
    ::close(fd);
}

}  // namespace
