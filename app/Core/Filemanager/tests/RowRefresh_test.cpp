#include "RowRefresh/RowRefresh.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DbManager/DbManager.h"
#include "FileInfo/FileInfo.h"
#include "LibraryOpsFixture.h"
#include "kavel_test/Files.h"

namespace {

using namespace library_ops;

constexpr int64_t kDiskTime = 1'400'000'000;

// Sets the modification time of a file or folder (seconds since 1970).
void SetTime(const std::string& path, int64_t seconds) {
    struct timespec times[2] = {{static_cast<time_t>(seconds), 0},
                                {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class RowTimeTest : public LibraryOpsTest {
protected:
    // A row for the path as given (not read from disk), live unless deleted.
    FileRecord AddRow(const std::string& path, bool isFolder, int deleted = 0) {
        const size_t slash = path.rfind('/');
        FileRecord row = MakeRow(path.substr(0, slash + 1), path.substr(slash + 1), isFolder);
        row.ModifiedTime = 7;
        row.deleted = deleted;
        EXPECT_TRUE(DbManager::insertFileRecord(row));
        return row;
    }
    static void Update(const FileRecord& row) { ASSERT_TRUE(DbManager::updateFile(row)); }
    static FileRecord RowOf(const std::string& path) {
        FileRecord row;
        EXPECT_TRUE(AnyRow(path, row)) << path;
        return row;
    }
};

// The row's time follows the disk; the sync columns derived from it follow the time.
TEST_F(RowTimeTest, ModifiedTimeComesFromTheDiskWithTheSyncColumns) {
    struct Case {
        const char* name;
        bool isFolder;
        const char* account;
        int64_t evernoteMarker;
        int64_t expectedMarker;
        const char* expectedSync1;
        const char* expectedResource;
    };
    const Case cases[] = {
        {"local.kvx", false, "local", 0, 0, "", "res"},
        {"cloud.kvx", false, "nimbrasync", 0, 0, "1400000000000", "res"},
        {"evernote.kvx", false, "local", 99, kDiskTime / 10, "", ""},
        {"folder", true, "local", 0, 0, "", "res"},
        // A folder's sync time is not derived from its time.
        {"cloudfolder", true, "nimbrasync", 0, 0, "old", "res"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = data() + "/" + c.name;
        if (c.isFolder)
            Folder(path);
        else
            kavel_test::WriteFile(path, "x");
        SetTime(path, kDiskTime);
        FileRecord row = AddRow(path, c.isFolder);
        row.account_type = c.account;
        row.sync1 = "old";
        row.EvernoteSyncTime = c.evernoteMarker;
        row.EvernoteResourceId = "res";
        Update(row);

        EXPECT_TRUE(RowRefresh::updateModifiedTime(path));
        const FileRecord after = RowOf(path);
        EXPECT_EQ(after.ModifiedTime, kDiskTime);
        EXPECT_EQ(after.EvernoteSyncTime, c.expectedMarker);
        EXPECT_EQ(after.sync1, std::string(c.account) == "local" ? "old" : c.expectedSync1);
        EXPECT_EQ(after.EvernoteResourceId, c.expectedResource);
    }
}

TEST_F(RowTimeTest, ModifiedTimeNeedsALiveRowOfExactlyThatPath) {
    const std::string path = data() + "/Note.kvx";
    kavel_test::WriteFile(path, "x");
    SetTime(path, kDiskTime);
    const std::string trashed = trash() + "/Note.kvx";
    kavel_test::WriteFile(trashed, "x");
    AddRow(trashed, false, 1);
    AddRow(path, false);
    const auto before = Rows();

    EXPECT_FALSE(RowRefresh::updateModifiedTime(data() + "/none.kvx"));
    EXPECT_FALSE(RowRefresh::updateModifiedTime(data() + "/note.kvx"));  // other case
    EXPECT_FALSE(RowRefresh::updateModifiedTime(trashed));               // not live
    EXPECT_FALSE(RowRefresh::updateModifiedTime(""));
    EXPECT_EQ(Rows(), before);
}

TEST_F(RowTimeTest, FavoriteStateWritesFlagTimeAndSyncColumns) {
    const std::string path = data() + "/fav.kvx";
    kavel_test::WriteFile(path, "x");
    SetTime(path, kDiskTime);
    FileRecord row = AddRow(path, false);
    row.account_type = "nimbrasync";
    row.EvernoteSyncTime = 5;
    row.EvernoteResourceId = "res";
    Update(row);

    EXPECT_TRUE(RowRefresh::updateFavoriteState(path, true));
    FileRecord after = RowOf(path);
    EXPECT_EQ(after.HasFavorites, 1);
    EXPECT_EQ(after.ModifiedTime, kDiskTime);
    EXPECT_EQ(after.sync1, "1400000000000");
    EXPECT_EQ(after.EvernoteSyncTime, kDiskTime / 10);
    EXPECT_EQ(after.EvernoteResourceId, "");

    EXPECT_TRUE(RowRefresh::updateFavoriteState(path, false));
    EXPECT_EQ(RowOf(path).HasFavorites, 0);
    EXPECT_FALSE(RowRefresh::updateFavoriteState(data() + "/none.kvx", true));
}

TEST_F(RowTimeTest, AFailedStatementLeavesTheRowAsItWas) {
    const std::string path = data() + "/n.kvx";
    kavel_test::WriteFile(path, "x");
    SetTime(path, kDiskTime);
    AddRow(path, false);
    EXPECT_EQ(ExpectEveryStatementFailureLeavesRows(
                  [&] { return RowRefresh::updateModifiedTime(path) ? 1 : 0; }),
              1);
    EXPECT_EQ(RowOf(path).ModifiedTime, kDiskTime);
}

}  // namespace
