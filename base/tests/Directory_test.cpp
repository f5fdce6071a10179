#include "orvi/Directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kavel_test/AllocationFailure.h"
#include "kavel_test/Files.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/Log.h"
#include "orvi/String.h"

namespace {

using Orvi::Directory;
using Orvi::Error;

using kavel_test::Exists;
using kavel_test::LogCapture;
using kavel_test::Str;

// The "@ Native Error" lines of this module with the code among the captured lines.
size_t ErrorLines(const std::string& code) {
    return LogCapture::NativeErrors("[OrviBase_Directory]:", code);
}

class DirectoryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

    std::string Path(const std::string& name) const { return dir_ / name; }
    static void Touch(const std::string& path, const std::string& bytes = "x") {
        kavel_test::WriteFile(path, bytes);
    }
    void MakeTree(const std::string& root) {
        ASSERT_EQ(::mkdir(root.c_str(), 0777), 0);
        ASSERT_EQ(::mkdir((root + "/a").c_str(), 0777), 0);
        ASSERT_EQ(::mkdir((root + "/a/b").c_str(), 0777), 0);
        ASSERT_EQ(::mkdir((root + "/empty").c_str(), 0777), 0);
        Touch(root + "/top.page");
        Touch(root + "/a/mid.dat");
        Touch(root + "/a/b/deep.png");
        Touch(root + "/a/.hidden");
    }

    kavel_test::TempDir dir_;
};

TEST_F(DirectoryTest, MakeDirectory) {
    const std::string path = Path("Notiz \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Directory::MakeDirectory(Str(path).get()), 0);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(Directory::MakeDirectory(Str(path).get()), -1);  // exists
    EXPECT_EQ(Directory::MakeDirectory(path.c_str()), -1);
    EXPECT_EQ(Directory::MakeDirectory(Path("no/child").c_str()), -1);  // parent missing
    EXPECT_FALSE(Exists(Path("no")));
    EXPECT_EQ(Directory::MakeDirectory(Path("plain").c_str()), 0);

    Error::SetError(0);
    EXPECT_EQ(Directory::MakeDirectory(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(Error::GetError(), 0u);
    LogCapture capture;
    EXPECT_EQ(Directory::MakeDirectory(static_cast<const Orvi::String*>(nullptr)), -1);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_EQ(ErrorLines("7"), 1u);
}

TEST_F(DirectoryTest, ConstructDoesNothing) {
    Directory d;
    EXPECT_TRUE(d.Construct(nullptr));
    EXPECT_TRUE(d.Construct(Str(Path("never")).get()));
    EXPECT_FALSE(Exists(Path("never")));
}

TEST_F(DirectoryTest, RemovesNestedTree) {
    MakeTree(Path("note"));
    EXPECT_TRUE(Directory::RemoveDirectoryW(Str(Path("note")).get()));
    EXPECT_FALSE(Exists(Path("note")));

    MakeTree(Path("narrow"));
    EXPECT_TRUE(Directory::RemoveDirectoryW((Path("narrow") + "//").c_str()));
    EXPECT_FALSE(Exists(Path("narrow")));
}

TEST_F(DirectoryTest, RemovesTreeDeeperThanOldPathLimit) {
    std::string path = Path("deep");
    const std::string top = path;
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(::mkdir(path.c_str(), 0777), 0);
        Touch(path + "/f");
        path += "/level_" + std::to_string(i);
    }
    ASSERT_GT(path.size(), 600u);
    EXPECT_TRUE(Directory::RemoveDirectoryW(top.c_str()));
    EXPECT_FALSE(Exists(top));
}

TEST_F(DirectoryTest, MissingFolderFails) {
    LogCapture capture;
    EXPECT_FALSE(Directory::RemoveDirectoryW(Path("missing").c_str()));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    EXPECT_EQ(ErrorLines("11"), 1u);
    Error::SetError(0);
    EXPECT_FALSE(Directory::RemoveDirectoryW(Str(Path("missing")).get()));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    // A file is not a folder: it stays.
    Touch(Path("file"));
    EXPECT_FALSE(Directory::RemoveDirectoryW(Path("file").c_str()));
    EXPECT_TRUE(Exists(Path("file")));
    EXPECT_FALSE(Directory::RemoveDirectoryW(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(Directory::RemoveDirectoryW(static_cast<const Orvi::String*>(nullptr)));
    Orvi::String unconstructed;
    EXPECT_FALSE(Directory::RemoveDirectoryW(&unconstructed));
    EXPECT_FALSE(Directory::RemoveDirectoryW(""));
}

TEST_F(DirectoryTest, SymbolicLinksInsideAreRemovedNotFollowed) {
    const std::string outside = Path("outside");
    ASSERT_EQ(::mkdir(outside.c_str(), 0777), 0);
    Touch(outside + "/precious.kvx", "keep me");
    Touch(Path("lonely.kvx"), "keep me too");

    const std::string note = Path("note");
    MakeTree(note);
    ASSERT_EQ(::symlink(outside.c_str(), (note + "/link_dir").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (note + "/a/b/link_dir_deep").c_str()), 0);
    ASSERT_EQ(::symlink(Path("lonely.kvx").c_str(), (note + "/a/link_file").c_str()), 0);
    ASSERT_EQ(::symlink(Path("gone").c_str(), (note + "/dangling").c_str()), 0);

    EXPECT_TRUE(Directory::RemoveDirectoryW(Str(note).get()));
    EXPECT_FALSE(Exists(note));
    EXPECT_TRUE(Exists(outside + "/precious.kvx"));
    EXPECT_TRUE(Exists(Path("lonely.kvx")));
}

TEST_F(DirectoryTest, PathThatIsLinkLosesOnlyTheLink) {
    const std::string target = Path("target");
    MakeTree(target);
    for (const std::string suffix : {"", "/"}) {
        const std::string link = Path("link");
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        EXPECT_TRUE(Directory::RemoveDirectoryW((link + suffix).c_str())) << suffix;
        EXPECT_FALSE(Exists(link)) << suffix;
        EXPECT_TRUE(Exists(target + "/a/b/deep.png")) << suffix;
    }
}

// Failure below the top: the entry that cannot go stops the removal, and every folder above it
// reports its own failure.
TEST_F(DirectoryTest, UndeletableEntryStopsRemoval) {
    const std::string note = Path("note");
    MakeTree(note);
    const std::string stuck = note + "/a/b/deep.png";
    bool locked = false;
    if (::geteuid() != 0) {
        locked = ::chmod((note + "/a/b").c_str(), 0555) == 0;
    } else {
        const int fd = ::open(stuck.c_str(), O_RDONLY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            locked = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0) ::close(fd);
    }
    if (!locked) GTEST_SKIP() << "cannot make an entry undeletable here";

    {
        LogCapture capture;
        EXPECT_FALSE(Directory::RemoveDirectoryW(Str(note).get()));
        EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
        EXPECT_EQ(ErrorLines("11"), 3u);  // b, a and note
    }
    EXPECT_TRUE(Exists(stuck));
    EXPECT_TRUE(Exists(note));

    // Unlock and clean up.
    if (::geteuid() != 0) {
        ::chmod((note + "/a/b").c_str(), 0777);
    } else {
        const int fd = ::open(stuck.c_str(), O_RDONLY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0) ::close(fd);
    }
    EXPECT_TRUE(Directory::RemoveDirectoryW(note.c_str()));
    EXPECT_FALSE(Exists(note));
}

// procfs refuses every removal: a tree there fails at the first entry, level by level, and
// nothing is lost. Works for any user.
TEST_F(DirectoryTest, TreeWhoseEntriesCannotBeRemoved) {
    LogCapture capture;
    EXPECT_FALSE(Directory::RemoveDirectoryW("/proc/self/fdinfo"));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    EXPECT_EQ(ErrorLines("11"), 1u);
    EXPECT_TRUE(Exists("/proc/self/fdinfo"));
}

size_t OpenDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// Without memory every form fails with a code instead of throwing; the tree stays whole and no
// folder is left open.
TEST_F(DirectoryTest, ListsEntriesWithTheirOwnStatusAndLeavesTheFolderOpen) {
    const std::string root = Path("list");
    MakeTree(root);
    ASSERT_EQ(::symlink((root + "/a").c_str(), (root + "/link").c_str()), 0);
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);

    std::vector<Orvi::DirectoryEntry> plain, withStatus;
    ASSERT_TRUE(Directory::ListEntries(fd, plain));
    // A second listing of the same descriptor starts again from the beginning.
    ASSERT_TRUE(Directory::ListEntries(fd, withStatus, true));
    struct stat st;
    EXPECT_EQ(::fstat(fd, &st), 0);  // still open
    ::close(fd);

    std::map<std::string, mode_t> kinds;
    for (const auto& entry : withStatus) kinds[entry.name] = entry.status.st_mode & S_IFMT;
    const std::map<std::string, mode_t> expected = {
        {"a", S_IFDIR}, {"empty", S_IFDIR}, {"top.page", S_IFREG}, {"link", S_IFLNK}};
    EXPECT_EQ(kinds, expected);
    std::vector<std::string> names;
    for (const auto& entry : plain) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "empty", "link", "top.page"}));
    for (const auto& entry : withStatus) {
        if (entry.name == "top.page") {
            EXPECT_EQ(entry.status.st_size, 1);
        }
    }

    std::vector<Orvi::DirectoryEntry> none;
    EXPECT_FALSE(Directory::ListEntries(-1, none));
    EXPECT_TRUE(none.empty());
}

TEST_F(DirectoryTest, OutOfMemoryFailsWithoutThrowing) {
    const std::string notePath = Path("note");
    MakeTree(notePath);
    const auto note = Str(notePath), fresh = Str(Path("fresh-folder-with-a-long-name"));
    // A short relative name needs no memory of its own, so the removal gets as far as listing.
    char* const previousFolder = ::getcwd(nullptr, 0);
    ASSERT_NE(previousFolder, nullptr);
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    const size_t descriptors = OpenDescriptors();

    bool removedString = true, removedNarrow = true, removedShort = true;
    uint32_t codeString = 0, codeNarrow = 0, codeShort = 0, codeMake = 0;
    int made = 0;
    {
        kavel_test::LogLineCounter lines;
        kavel_test::FailAllocations fail;
        removedString = Directory::RemoveDirectoryW(note.get());
        codeString = Error::GetError();
        removedNarrow = Directory::RemoveDirectoryW(notePath.c_str());
        codeNarrow = Error::GetError();
        removedShort = Directory::RemoveDirectoryW("note");
        codeShort = Error::GetError();
        made = Directory::MakeDirectory(fresh.get());
        codeMake = Error::GetError();
    }
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_EQ(::chdir(previousFolder), 0);
    std::free(previousFolder);

    EXPECT_FALSE(removedString);
    EXPECT_EQ(codeString, Error::E_OUT_OF_MEMORY);
    EXPECT_FALSE(removedNarrow);
    EXPECT_EQ(codeNarrow, Error::E_OUT_OF_MEMORY);
    EXPECT_FALSE(removedShort);
    EXPECT_EQ(codeShort, Error::E_FILE_CAN_NOT_OPEN);
    EXPECT_EQ(made, -1);
    EXPECT_EQ(codeMake, Error::E_OUT_OF_MEMORY);
    EXPECT_TRUE(Exists(Path("note/a/b/deep.png")));
    EXPECT_FALSE(Exists(Path("fresh-folder-with-a-long-name")));
    EXPECT_TRUE(Directory::RemoveDirectoryW(note.get()));
    EXPECT_FALSE(Exists(Path("note")));
}

}  // namespace
