#include "InitOrviSdk/InitOrviSdk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"
#include "orvi/Error.h"
#include "orvi/System.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMiB = 1048576;

// A file of the given size (sparse: the size is what counts).
void MakeFile(const std::string& path, uint64_t size) {
    fs::create_directories(fs::path(path).parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
}

void WriteWord(const std::string& path, uint32_t value, size_t bytes = 4) {
    const uint8_t le[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                           static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    kavel_test::WriteFile(path, std::string(reinterpret_cast<const char*>(le), bytes));
}

// The folder's last access, seconds since the epoch.
void SetAccessed(const std::string& path, time_t seconds) {
    struct timespec times[2] = {{seconds, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A note cache folder with one file of size bytes, last accessed at the given second, and a
// state file when state >= 0 (none counts as closed).
void MakeNoteCache(const std::string& sdk, const std::string& name, uint64_t size, time_t accessed,
                   int state = -1) {
    const std::string folder = sdk + "/" + name;
    MakeFile(folder + "/pages/1.page", size);
    if (state >= 0) WriteWord(folder + "/state.dat", static_cast<uint32_t>(state));
    SetAccessed(folder, accessed);
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename() != ".nomedia") names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class InitOrviSdkTest : public ::testing::Test {
protected:
    kavel_test::TempDir root;
    std::string sdk = root / "OrviSDK30";
    InitOrviSdk::SdkCacheDirectory cache;
};

TEST(InitOrviSdkLimits, LimitAndTrimTarget) {
    struct {
        int limitMb;
        uint64_t size;
        uint64_t limitBytes;
        uint64_t toFree;
    } cases[] = {
        {3, 6 * kMiB, 5242880, 6 * kMiB - 4194304},  // below the lowest limit: 5 MB
        {5, 5 * kMiB, 5242880, 0},                   // exactly the limit: no trim
        {5, 5 * kMiB + 1, 5242880, 5 * kMiB + 1 - 4194304},
        {200, 200 * kMiB + 1, 209715200, 200 * kMiB + 1 - 167772160},
        {-7, 1, 5242880, 0},
        {0x7fffffff, UINT64_MAX, uint64_t{0x7fffffff} * kMiB, UINT64_MAX - 1801439850109337u},
    };
    for (const auto& c : cases) {
        const uint64_t limit = InitOrviSdk::CacheLimitBytes(c.limitMb);
        EXPECT_EQ(limit, c.limitBytes) << c.limitMb;
        EXPECT_EQ(InitOrviSdk::BytesToFree(c.size, limit), c.toFree) << c.limitMb;
    }
}

TEST_F(InitOrviSdkTest, MakesTheFolderWithItsMarkerAndConfiguresTheSdk) {
    ASSERT_TRUE(cache.Init(root.path(), 1080, 1920, 200));
    EXPECT_TRUE(fs::is_directory(sdk));
    ASSERT_TRUE(fs::is_regular_file(sdk + "/.nomedia"));
    EXPECT_EQ(fs::file_size(sdk + "/.nomedia"), 0u);
    EXPECT_EQ(std::string(Orvi::System::GetSDKCacheDirectoryPath()), sdk);
    EXPECT_EQ(Orvi::System::GetScreenWidth(), 1080);
    EXPECT_EQ(Orvi::System::GetScreenHeight(), 1920);
}

TEST_F(InitOrviSdkTest, RefusesAMissingOrEmptyRoot) {
    EXPECT_FALSE(cache.Init("", 1080, 1920, 200));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::ErrorCodes::E_INVALID_ARG);
    EXPECT_FALSE(cache.Init(root / "missing", 1080, 1920, 200));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::ErrorCodes::E_FILE_CAN_NOT_OPEN);
    EXPECT_FALSE(fs::exists(root / "missing"));
    // A file where the SDK folder belongs.
    kavel_test::WriteFile(sdk, "x");
    EXPECT_FALSE(cache.Init(root.path(), 1080, 1920, 200));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::ErrorCodes::E_FILE_CAN_NOT_OPEN);
}

TEST_F(InitOrviSdkTest, AFreshFolderIsNotTrimmedAndAnUnwritableRootFails) {
    ASSERT_TRUE(cache.Init(root.path(), 1080, 1920, 5));
    MakeNoteCache(sdk, "a", 9 * kMiB, 1000);
    // The folder was made by this object: no trim in its lifetime.
    ASSERT_TRUE(cache.Init(root.path(), 1080, 1920, 5));
    EXPECT_EQ(Names(sdk), std::vector<std::string>{"a"});

    kavel_test::TempDir locked;
    ASSERT_EQ(::chmod(locked.path().c_str(), 0500), 0);
    if (::geteuid() != 0) {  // root writes anywhere
        InitOrviSdk::SdkCacheDirectory other;
        EXPECT_FALSE(other.Init(locked.path(), 1080, 1920, 5));
        EXPECT_EQ(Orvi::Error::GetError(), Orvi::ErrorCodes::E_FILE_CAN_NOT_OPEN);
    }
}

TEST_F(InitOrviSdkTest, TrimsOldestClosedCachesDownToTheTarget) {
    // 3 MB counts as 5 MB: 6 MiB is 1 MiB over, the trim frees down to 4,194,304 bytes.
    fs::create_directory(sdk);
    MakeNoteCache(sdk, "newest", kMiB, 6000);
    MakeNoteCache(sdk, "oldest", kMiB, 1000);
    MakeNoteCache(sdk, "second", kMiB, 2000);
    MakeNoteCache(sdk, "third", kMiB, 3000);
    MakeNoteCache(sdk, "fourth", kMiB, 4000);
    MakeNoteCache(sdk, "fifth", kMiB, 5000);
    ASSERT_TRUE(cache.Init(root.path(), 1080, 1920, 3));
    EXPECT_EQ(Names(sdk), (std::vector<std::string>{"fifth", "fourth", "newest", "third"}));
    uint64_t size = 0;
    ASSERT_TRUE(InitOrviSdk::GetDirectorySize(sdk, size));
    EXPECT_EQ(size, 4194304u);
    // Once per object.
    MakeNoteCache(sdk, "more", 3 * kMiB, 100);
    ASSERT_TRUE(cache.Init(root.path(), 1080, 1920, 3));
    EXPECT_TRUE(fs::exists(sdk + "/more"));
}

TEST_F(InitOrviSdkTest, ACacheOfExactlyTheLimitStays) {
    fs::create_directory(sdk);
    for (int i = 0; i < 5; ++i) MakeNoteCache(sdk, "n" + std::to_string(i), kMiB, 1000 + i);
    ASSERT_TRUE(cache.Init(root.path(), 1080, 1920, 5));
    EXPECT_EQ(Names(sdk).size(), 5u);

    MakeFile(sdk + "/n4/extra", 1);
    InitOrviSdk::SdkCacheDirectory next;
    ASSERT_TRUE(next.Init(root.path(), 1080, 1920, 5));
    // 1 MiB + 1 byte to free: the two oldest go.
    EXPECT_EQ(Names(sdk), (std::vector<std::string>{"n2", "n3", "n4"}));
}

TEST_F(InitOrviSdkTest, OpenChangedAndUnreadableStatesSurvive) {
    fs::create_directory(sdk);
    MakeNoteCache(sdk, "changed", 3 * kMiB, 1000, 1);
    MakeNoteCache(sdk, "open", 3 * kMiB, 1001, 2);
    MakeNoteCache(sdk, "nostate", kMiB, 1002, -1);
    MakeNoteCache(sdk, "short", kMiB, 1003, -1);
    WriteWord(sdk + "/short/state.dat", 0, 3);
    MakeNoteCache(sdk, "closed", kMiB, 1004, 0);
    // 9 MiB against 5 MiB: every closed cache goes and the trim ends short of its target.
    ASSERT_TRUE(cache.Init(root.path(), 1080, 1920, 5));
    EXPECT_EQ(Names(sdk), (std::vector<std::string>{"changed", "open", "short"}));

    uint64_t freed = 0;
    EXPECT_EQ(InitOrviSdk::DeleteOldestSubDirectory(sdk, true, 4 * kMiB, freed),
              InitOrviSdk::kTrimDone);
    EXPECT_EQ(freed, 6 * kMiB + 8);
    EXPECT_EQ(Names(sdk), (std::vector<std::string>{"short"}));
}

TEST_F(InitOrviSdkTest, FoldersANoteIsWritingAreNeverTrimmed) {
    // A folder still being extracted and a second holder's own folder carry no state and
    // count as closed by their state alone; a closed-looking folder whose lock a note holds is
    // in use. None of them goes, not even when every cache is asked to go.
    fs::create_directory(sdk);
    MakeNoteCache(sdk, "note.part-4242-0a1b2c", 2 * kMiB, 900);
    MakeNoteCache(sdk, "note.own-4242-3d4e5f", 2 * kMiB, 901);
    MakeNoteCache(sdk, "held", 2 * kMiB, 902, 0);
    MakeNoteCache(sdk, "unheld", 2 * kMiB, 903, 0);
    MakeFile(sdk + "/unheld/.lock", 0);
    MakeNoteCache(sdk, "closed", 2 * kMiB, 904, 0);
    MakeFile(sdk + "/held/.lock", 0);
    const int holder = ::open((sdk + "/held/.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    ASSERT_TRUE(cache.Init(root.path(), 1080, 1920, 5));
    EXPECT_EQ(Names(sdk),
              (std::vector<std::string>{"held", "note.own-4242-3d4e5f", "note.part-4242-0a1b2c"}));
    uint64_t freed = 0;
    EXPECT_EQ(InitOrviSdk::DeleteOldestSubDirectory(sdk, true, 100 * kMiB, freed),
              InitOrviSdk::kTrimDone);
    EXPECT_EQ(freed, 0u);
    EXPECT_EQ(Names(sdk).size(), 3u);

    // Once the note lets go, the folder is an ordinary closed cache again.
    ::close(holder);
    EXPECT_EQ(InitOrviSdk::DeleteOldestSubDirectory(sdk, false, 100 * kMiB, freed),
              InitOrviSdk::kTrimDone);
    EXPECT_EQ(Names(sdk),
              (std::vector<std::string>{"note.own-4242-3d4e5f", "note.part-4242-0a1b2c"}));
}

TEST_F(InitOrviSdkTest, CachedSizesAreReadFromSizeData) {
    fs::create_directory(sdk);
    MakeNoteCache(sdk, "cached", 2 * kMiB, 1000);
    WriteWord(sdk + "/cached/size.data", 12345);
    MakeNoteCache(sdk, "shortsize", 2 * kMiB, 1000);
    WriteWord(sdk + "/shortsize/size.data", 7, 2);  // too short: walked
    MakeNoteCache(sdk, "walked", 3, 1000);
    MakeFile(sdk + "/loose-file", kMiB);  // files of the SDK folder itself do not count
    uint64_t size = 0;
    ASSERT_TRUE(InitOrviSdk::GetDirectorySize(sdk, size));
    EXPECT_EQ(size, 12345u + (2 * kMiB + 2) + 3);
    EXPECT_FALSE(InitOrviSdk::GetDirectorySize(root / "missing", size));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::ErrorCodes::E_FILE_CAN_NOT_OPEN);
}

TEST_F(InitOrviSdkTest, ALyingSizeOnlyStartsTheTrimItCannotWiden) {
    // A size.data claiming 4 GiB starts a trim; what it frees is counted from the real files,
    // and open caches stay.
    fs::create_directory(sdk);
    MakeNoteCache(sdk, "liar", kMiB, 1000);
    WriteWord(sdk + "/liar/size.data", 0xffffffffu);
    MakeNoteCache(sdk, "open", kMiB, 900, 2);
    MakeNoteCache(sdk, "closed", kMiB, 1100);
    ASSERT_TRUE(cache.Init(root.path(), 1080, 1920, 5));
    EXPECT_EQ(Names(sdk), std::vector<std::string>{"open"});
}

TEST_F(InitOrviSdkTest, LinksAreNeverFollowed) {
    kavel_test::TempDir outside;
    MakeFile(outside / "keep/big", 8 * kMiB);
    MakeFile(outside / "file", kMiB);
    fs::create_directory(sdk);
    // A cache folder holding links out, a link at the top level that looks like a cache, and a
    // state file and a size file that are links.
    MakeNoteCache(sdk, "withlinks", 6 * kMiB, 1000);
    fs::create_directory_symlink(outside / "keep", sdk + "/withlinks/dirlink");
    fs::create_symlink(outside / "file", sdk + "/withlinks/filelink");
    fs::create_directory_symlink(outside / "keep", sdk + "/aaa-toplink");
    MakeNoteCache(sdk, "linkedstate", kMiB, 1001);
    fs::remove(sdk + "/linkedstate/state.dat");
    WriteWord(outside / "state", 2);
    fs::create_symlink(outside / "state", sdk + "/linkedstate/state.dat");

    uint64_t tree = 0;
    ASSERT_TRUE(InitOrviSdk::GetTreeSize(sdk + "/withlinks", tree));
    EXPECT_EQ(tree, 6 * kMiB);
    ASSERT_TRUE(cache.Init(root.path(), 1080, 1920, 5));

    // A state file that is a link is not read: its cache is kept like one of unknown state.
    EXPECT_EQ(Names(sdk), (std::vector<std::string>{"aaa-toplink", "linkedstate"}));
    EXPECT_EQ(fs::file_size(outside / "keep/big"), 8 * kMiB);
    EXPECT_EQ(fs::file_size(outside / "file"), kMiB);
    EXPECT_TRUE(fs::exists(outside / "state"));

    // Deleting through a link names the link, which is no folder of its own.
    uint64_t deleted = 0;
    EXPECT_FALSE(InitOrviSdk::DeleteDirectory(sdk + "/aaa-toplink", deleted));
    EXPECT_EQ(fs::file_size(outside / "keep/big"), 8 * kMiB);
}

TEST_F(InitOrviSdkTest, ALinkedSdkFolderIsUsedButNotTrimmed) {
    kavel_test::TempDir elsewhere;
    MakeNoteCache(elsewhere.path(), "old", 9 * kMiB, 1000);
    fs::create_directory_symlink(elsewhere.path(), sdk);
    ASSERT_TRUE(cache.Init(root.path(), 1080, 1920, 5));
    EXPECT_TRUE(fs::exists(elsewhere / "old/pages/1.page"));
    EXPECT_EQ(std::string(Orvi::System::GetSDKCacheDirectoryPath()), sdk);
}

TEST_F(InitOrviSdkTest, DeleteDirectoryCountsWhatItRemoved) {
    MakeFile(root / "tree/a", 10);
    MakeFile(root / "tree/sub/b", 20);
    MakeFile(root / "tree/sub/deeper/c", 30);
    uint64_t deleted = 0;
    ASSERT_TRUE(InitOrviSdk::DeleteDirectory(root / "tree", deleted));
    EXPECT_EQ(deleted, 60u);
    EXPECT_FALSE(fs::exists(root / "tree"));
    EXPECT_FALSE(InitOrviSdk::DeleteDirectory(root / "tree", deleted));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::ErrorCodes::E_FILE_CAN_NOT_OPEN);
}

}  // namespace
