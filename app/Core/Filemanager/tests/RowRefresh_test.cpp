/*
 * Tests how the library's database rows are brought in line with notes and folders on disk: by a
 * refresh, by locking and unlocking, by favourite marks and covers, and by turning quick memos
 * into notes. The usual path is to create a file, fix its modification time, build or insert its
 * row, change one side, call RowRefresh and compare the rows, page data and thumbnails.
 * RowTimeTest works mostly on stub files with rows inserted by hand, while RowRefreshTest and
 * QuickMemoTest use real notes. Times are set explicitly where the result depends on them, because
 * a refresh judges by the time whether a note changed. Several refused or cancelled calls are
 * compared with a snapshot of the rows taken beforehand.
 */
#include "RowRefresh/RowRefresh.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ControlCore/ControlCoreListeners.h"
#include "DbManager/DbManager.h"
#include "FileInfo/FileInfo.h"
#include "LibraryOpsFixture.h"
#include "RealNotes.h"
#include "kavel_test/Files.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/NoteDoc.h"
#include "orvi/NoteFile.h"
#include "orvi/PageDoc.h"

namespace {

using namespace library_ops;
using kavel_test::Str;
using real_notes::NoteSpec;

// In seconds. The tests expect two values derived from it: 1400000000000 in sync1 (times 1000) and
// 140000000 in EvernoteSyncTime (divided by 10).
constexpr int64_t kDiskTime = 1'400'000'000;

// Sets the modification time of a file or folder (seconds since 1970).
void SetRowTime(const std::string& path, int64_t seconds) {
    // The first entry is the access time, the second the modification time. Both have zero
    // nanoseconds, so nothing is lost when the time is later compared in whole seconds.
    struct timespec times[2] = {{static_cast<time_t>(seconds), 0},
                                {static_cast<time_t>(seconds), 0}};
    // On a symbolic link the time of the link itself is set, not that of its target. A failed
    // ASSERT leaves only this helper, so the calling test is marked as failed but runs on.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Tests of the time and favourite columns. Most of the files hold just "x", which is enough
// because these updates need the file's time and not its content; the rows are put in by AddRow
// instead of a refresh.
class RowTimeTest : public LibraryOpsTest {
protected:
    // A row for the path as given (not read from disk), live unless deleted.
    FileRecord AddRow(const std::string& path, bool isFolder, int deleted = 0) {
        // The folder part keeps its slash: "/d/fav.kvx" is split into "/d/" and "fav.kvx".
        const size_t slash = path.rfind('/');
        FileRecord row = MakeRow(path.substr(0, slash + 1), path.substr(slash + 1), isFolder);
        // Differs from kDiskTime, so a row that still holds 7 was not brought to the disk's time.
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
    // evernoteMarker is the EvernoteSyncTime before the call and expectedMarker the one after it.
    // expectedSync1 counts only for accounts other than "local".
    struct Case {
        const char* name;
        bool isFolder;
        const char* account;
        int64_t evernoteMarker;
        int64_t expectedMarker;
        const char* expectedSync1;
        const char* expectedResource;
    };
    // A marker of 0 stays 0 and the resource id is kept; a marker of 99 becomes 1400000000 / 10 =
    // 140000000 and the resource id is emptied. Only the nimbrasync file gets a new sync1,
    // 1400000000 * 1000.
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
        // Must come after the file or folder is made, since creating it sets the time to now.
        SetRowTime(path, kDiskTime);
        FileRecord row = AddRow(path, c.isFolder);
        row.account_type = c.account;
        // Recognisable old values, so that a column left alone can be told from one that was
        // rewritten or emptied.
        row.sync1 = "old";
        row.EvernoteSyncTime = c.evernoteMarker;
        row.EvernoteResourceId = "res";
        Update(row);

        EXPECT_TRUE(RowRefresh::updateModifiedTime(path));
        const FileRecord after = RowOf(path);
        EXPECT_EQ(after.ModifiedTime, kDiskTime);
        EXPECT_EQ(after.EvernoteSyncTime, c.expectedMarker);
        // For a local account the table's sync1 is not looked at: the column must still hold
        // "old".
        EXPECT_EQ(after.sync1, std::string(c.account) == "local" ? "old" : c.expectedSync1);
        EXPECT_EQ(after.EvernoteResourceId, c.expectedResource);
    }
}

// The lookup is by the path letter for letter and passes over rows marked as deleted. A path
// without such a row gives false and changes nothing.
TEST_F(RowTimeTest, ModifiedTimeNeedsALiveRowOfExactlyThatPath) {
    const std::string path = data() + "/Note.kvx";
    kavel_test::WriteFile(path, "x");
    SetRowTime(path, kDiskTime);
    const std::string trashed = trash() + "/Note.kvx";
    // The trashed file does exist on disk, so the false result below can come only from its row's
    // deleted mark and not from a missing file.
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

// Setting the mark also brings the time, sync1 and the Evernote columns up to date, by the same
// rules as updateModifiedTime.
TEST_F(RowTimeTest, FavoriteStateWritesFlagTimeAndSyncColumns) {
    const std::string path = data() + "/fav.kvx";
    kavel_test::WriteFile(path, "x");
    SetRowTime(path, kDiskTime);
    FileRecord row = AddRow(path, false);
    row.account_type = "nimbrasync";
    // Not zero, so the row counts as synchronised: the value must turn into 1400000000 / 10 and
    // the resource id must be emptied. With 0 here both would be left as they are.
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
    // Without a row there is nothing to mark, and the call reports that with false.
    EXPECT_FALSE(RowRefresh::updateFavoriteState(data() + "/none.kvx", true));
}

TEST_F(RowTimeTest, AFailedStatementLeavesTheRowAsItWas) {
    const std::string path = data() + "/n.kvx";
    kavel_test::WriteFile(path, "x");
    SetRowTime(path, kDiskTime);
    AddRow(path, false);
    // The lambda turns the bool into a number because the helper's result is compared as one. The
    // row holds the disk's time afterwards, so the 1 stands for a run that went through.
    EXPECT_EQ(ExpectEveryStatementFailureLeavesRows(
                  [&] { return RowRefresh::updateModifiedTime(path) ? 1 : 0; }),
              1);
    EXPECT_EQ(RowOf(path).ModifiedTime, kDiskTime);
}

// A new or changed note is read once for all its rows; an unchanged one is not read at all.
TEST_F(RowTimeTest, ARefreshReadsANoteOnceOrNotAtAll) {
    NoteContent content = MakeContent(3);
    // Only the second page has a tag, which is why a single TagInfo row is expected for three
    // pages.
    content.pages[1].tags = {"t"};
    const std::string path = Note(data() + "/n.kvx", content);
    SetRowTime(path, kDiskTime);
    EXPECT_EQ(RowRefresh::refreshFileRecord(path), RowRefresh::kInserted);
    EXPECT_EQ(reader_.reads(), 1);
    EXPECT_EQ(Pages(path).size(), 3u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TagInfo WHERE path = '" + path + "'"), 1);

    // The row already has the file's time, so the refresh can answer without opening the note and
    // the read count stays at 1.
    EXPECT_EQ(RowRefresh::refreshFileRecord(path), RowRefresh::kUnchanged);
    EXPECT_EQ(reader_.reads(), 1);

    // One second is enough to make the note count as changed, even though its content is the same.
    // The new time costs one more read.
    SetRowTime(path, kDiskTime + 1);
    EXPECT_EQ(RowRefresh::refreshFileRecord(path), RowRefresh::kUpdated);
    EXPECT_EQ(reader_.reads(), 2);
    // The first page drawn with the rows; the pages did not change: no new captures.
    EXPECT_EQ(thumbnailer_.captures, 1);
}

// ---- Refresh, lock, favourite, cover and quick memos on real notes ------------------------------

// Remembers every percentage reported.
class ProgressLog : public ControlCore::updatePageProgressListener {
public:
    void updateProgress(int percent) override { reports.push_back(percent); }
    std::vector<int> reports;
};

// Tests on real notes. The helpers return what the database holds for one path as plain values, so
// a test can compare a whole list at once; RefreshedNote and Settle build the starting state.
class RowRefreshTest : public real_notes::RealNotesTest {
protected:
    // The table name and path go into the statement as they are, so a test path must not contain a
    // single quote. The same holds for Texts and Tags.
    int RowCount(const char* table, const std::string& path) const {
        return Count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE path = '" + path + "'");
    }
    FileRecord LiveRow(const std::string& path) const {
        FileRecord row;
        EXPECT_TRUE(Live(path, row)) << path;
        return row;
    }
    bool HasRow(const std::string& path) const {
        FileRecord row;
        return AnyRow(path, row);
    }
    // Gives entries such as "0:text of page 0". The sorting makes the order certain, so the result
    // can be compared with a fixed list.
    std::vector<std::string> Texts(const std::string& path) const {
        return Sql("SELECT pageIndex || ':' || text FROM TextInfo WHERE path = '" + path +
                   "' ORDER BY pageIndex, text");
    }
    std::vector<std::string> Tags(const std::string& path) const {
        return Sql("SELECT pageIndex || ':' || tag FROM TagInfo WHERE path = '" + path +
                   "' ORDER BY pageIndex, tag");
    }
    // A note with its rows as a refresh builds them.
    std::string RefreshedNote(const std::string& path, const NoteSpec& layout) {
        RealNote(path, layout);
        // Expects kInserted, so the path must not have a live row yet.
        EXPECT_EQ(RowRefresh::refreshFileRecord(path), RowRefresh::kInserted);
        return path;
    }
    // Sets the file's time and brings the note's row to it: what a refresh would leave.
    void Settle(const std::string& path, int64_t seconds) {
        SetRowTime(path, seconds);
        FileRecord row = LiveRow(path);
        row.ModifiedTime = seconds;
        ASSERT_TRUE(DbManager::updateFile(row));
    }
    static bool Locked(const std::string& path) {
        return Orvi::NoteFile::IsLocked(Str(path).get());
    }
};

// The layout sets one property for each column to be checked: landscape shows as TemplateType 1,
// the voice memo and favourite as flags, and the number at the start of "12_cover.png" as
// CoverType 12.
TEST_F(RowRefreshTest, ANewNoteGetsItsRowPagesTextsAndTags) {
    NoteSpec layout = real_notes::Pages(3);
    layout.landscape = true;
    layout.voiceMemo = true;
    layout.favorite = true;
    layout.coverName = "12_cover.png";
    const std::string path = RealNote(data() + "/sub/Note.kvx", layout);
    SetRowTime(path, kDiskTime);
    ProgressLog progress;

    EXPECT_EQ(RowRefresh::refreshFileRecord(path, RowRefresh::kNoSync, nullptr, nullptr, &progress),
              RowRefresh::kInserted);
    const FileRecord row = LiveRow(path);
    EXPECT_EQ(row.name, "Note.kvx");
    // The row's folder path ends with a slash.
    EXPECT_EQ(row.FolderPath, data() + "/sub/");
    EXPECT_EQ(row.ModifiedTime, kDiskTime);
    EXPECT_EQ(row.FileSize, static_cast<int64_t>(std::filesystem::file_size(path)));
    EXPECT_EQ(row.InnerNoteCount, 3);
    EXPECT_EQ(row.TemplateType, 1);
    EXPECT_EQ(row.HasTag, 1);
    EXPECT_EQ(row.HasVoiceRecord, 1);
    EXPECT_EQ(row.HasFavorites, 1);
    EXPECT_EQ(row.CoverType, 12);
    EXPECT_EQ(row.IsLocked, 0);
    EXPECT_EQ(row.isScribletMemo, 0);
    EXPECT_EQ(row.IsFolder, 0);
    EXPECT_EQ(Pages(path).size(), 3u);
    EXPECT_EQ(Texts(path), (std::vector<std::string>{"0:text of page 0", "1:text of page 1",
                                                     "2:text of page 2"}));
    EXPECT_EQ(Tags(path), (std::vector<std::string>{"0:tag-0", "1:tag-1", "2:tag-2"}));
    EXPECT_EQ(Thumbs().size(), 3u);
    ASSERT_FALSE(progress.reports.empty());
    // Only the last report is fixed at 100; the steps before it are left open.
    EXPECT_EQ(progress.reports.back(), 100);
}

// These inputs give kSkipped, not an error, and neither rows nor thumbnails may appear.
TEST_F(RowRefreshTest, WhatIsNotALibraryItemIsSkippedAndWritesNothing) {
    const std::string text = data() + "/readme.txt";
    kavel_test::WriteFile(text, "x");
    const std::string corrupt = data() + "/corrupt.kvx";
    // Begins like a ZIP archive but has no valid content after that, so it has to be opened before
    // it can be turned down.
    kavel_test::WriteFile(corrupt, "PK\x03\x04 not really a note");
    const std::string note = RealNote(data() + "/n.kvx", real_notes::Pages(1));
    // False from the start, so the refresh is told to stop before it does any work. The note
    // itself is a good one and would otherwise be inserted.
    std::atomic<bool> running{false};
    const auto before = Rows();
    struct Case {
        std::string path;
        const std::atomic<bool>* running;
    };
    const Case cases[] = {
        {text, nullptr},                   // not a note
        {paths_.scribletFolder, nullptr},  // the Scriblet folder itself
        {corrupt, nullptr},                // cannot be read
        {data() + "/gone.kvx", nullptr},   // nothing there
        {note, &running},                  // running cleared
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(RowRefresh::refreshFileRecord(c.path, RowRefresh::kNoSync, nullptr, c.running),
                  RowRefresh::kSkipped);
        EXPECT_EQ(Rows(), before);
        EXPECT_TRUE(Thumbs().empty());
    }
}

TEST_F(RowRefreshTest, AnUnchangedNoteIsLeftAloneAndReportsDone) {
    const std::string path = RefreshedNote(data() + "/n.kvx", real_notes::Pages(2));
    const auto before = Rows();
    const auto thumbs = Thumbs();
    ProgressLog progress;
    EXPECT_EQ(RowRefresh::refreshFileRecord(path, RowRefresh::kNoSync, nullptr, nullptr, &progress),
              RowRefresh::kUnchanged);
    // Listeners are told 100 once even when there was nothing to do, so whoever waits for the end
    // still gets it.
    EXPECT_EQ(progress.reports, std::vector<int>{100});
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(Thumbs(), thumbs);
}

// With an unchanged file time, the sync values handed in can still cause a rewrite. Empty values
// do not overwrite: sync1 is then worked out from the file's time and syncpath is kept.
TEST_F(RowRefreshTest, NimbraValuesThatDifferRewriteTheRow) {
    const std::string path = RefreshedNote(data() + "/n.kvx", real_notes::Pages(1));
    Settle(path, kDiskTime);
    FileRecord row = LiveRow(path);
    row.account_type = "nimbrasync";
    row.account_name = "me";
    row.syncname = "key";
    row.syncpath = "n.kvx";
    row.sync1 = "1400000000000";
    // Set so the end of the test can show that a rewrite clears it. It does not force a rewrite by
    // itself: the first refresh below still gives kUnchanged.
    row.dirty = 1;
    ASSERT_TRUE(DbManager::updateFile(row));

    RowRefresh::SyncValues same;
    // The order is sync1, syncpath, syncname, account type, account name, path checksum. The row
    // was not given the checksum "sum", yet this counts as the same: the checksum is stored along
    // with a rewrite but does not cause one.
    same.nimbra = {"1400000000000", "n.kvx", "key", "nimbrasync", "me", "sum"};
    EXPECT_EQ(RowRefresh::refreshFileRecord(path, RowRefresh::kNimbraSync, &same),
              RowRefresh::kUnchanged);

    RowRefresh::SyncValues other = same;
    // The one real difference. It alone turns the result into kUpdated.
    other.nimbra.syncname = "new-key";
    other.nimbra.sync1 = "";     // taken from the file's time
    other.nimbra.syncpath = "";  // kept as it is
    EXPECT_EQ(RowRefresh::refreshFileRecord(path, RowRefresh::kNimbraSync, &other),
              RowRefresh::kUpdated);
    const FileRecord after = LiveRow(path);
    EXPECT_EQ(after.syncname, "new-key");
    EXPECT_EQ(after.sync1, "1400000000000");  // thirteen digits
    EXPECT_EQ(after.syncpath, "n.kvx");
    EXPECT_EQ(after.nimbraPathChecksum, "sum");
    EXPECT_EQ(after.dirty, 0);
    // The page rows are still single after the rewrite, not added a second time.
    EXPECT_EQ(Pages(path).size(), 1u);
}

TEST_F(RowRefreshTest, EvernoteValuesGoIntoTheRow) {
    const std::string path = RealNote(data() + "/n.kvx", real_notes::Pages(1));
    RowRefresh::SyncValues values;
    // The last value is a time in milliseconds. The row stores it divided by 100 with the rest
    // dropped: 1400000000123 becomes 14000000001.
    values.evernote = {"me@evernote", "guid", path, "resource", 1'400'000'000'123};
    EXPECT_EQ(RowRefresh::refreshFileRecord(path, RowRefresh::kEvernoteSync, &values),
              RowRefresh::kInserted);
    const FileRecord row = LiveRow(path);
    EXPECT_EQ(row.EvernoteId, "me@evernote");
    EXPECT_EQ(row.EvernoteNoteId, "guid");
    EXPECT_EQ(row.EvernoteResourceId, "resource");
    EXPECT_EQ(row.EvernoteSyncTime, 14'000'000'001);
}

// Times before 1970 and after 2038 are kept as they are, and compare as unchanged afterwards.
TEST_F(RowRefreshTest, TimesOutsideThe32BitRangeAreKept) {
    struct Case {
        int64_t seconds;
        const char* sync1;
    };
    // -86400 is one day before 1970. 2208988800 is above 2147483647, the largest signed 32-bit
    // number, so it would be spoilt by any step that held the time in 32 bits.
    const Case cases[] = {
        {-86'400, "-86400000"}, {2'208'988'800, "2208988800000"},  // 2040
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const std::string path =
            RealNote(data() + "/t" + std::to_string(n++) + ".kvx", real_notes::Pages(1));
        SetRowTime(path, c.seconds);
        RowRefresh::SyncValues values;
        // sync1 is left empty, so it is derived from the file's time: -86400 * 1000 gives
        // "-86400000".
        values.nimbra.account_type = "nimbrasync";
        EXPECT_EQ(RowRefresh::refreshFileRecord(path, RowRefresh::kNimbraSync, &values),
                  RowRefresh::kInserted);
        EXPECT_EQ(LiveRow(path).ModifiedTime, c.seconds);
        EXPECT_EQ(LiveRow(path).sync1, c.sync1);
        // Had the time been cut short when it was stored, it would differ from the file's and the
        // note would be read anew at each refresh.
        EXPECT_EQ(RowRefresh::refreshFileRecord(path), RowRefresh::kUnchanged);
    }
}

TEST_F(RowRefreshTest, AChangedNoteBringsItsRowsInLine) {
    const std::string path = RefreshedNote(data() + "/n.kvx", real_notes::Pages(3));
    Settle(path, kDiskTime);
    // Outside the library: the last page goes, a text changes on the first.
    ASSERT_TRUE(Edit(path, [](Orvi::NoteDoc& note) { return note.RemovePage(2); }));
    // Comes after the edit because saving the note sets a time of its own.
    SetRowTime(path, kDiskTime + 60);
    FileRecord row = LiveRow(path);
    // Any value but 0 lets the refresh renew it, here to 1400000060 / 10 = 140000006.
    row.EvernoteSyncTime = 77;
    ASSERT_TRUE(DbManager::updateFile(row));

    EXPECT_EQ(RowRefresh::refreshFileRecord(path), RowRefresh::kUpdated);
    const FileRecord after = LiveRow(path);
    EXPECT_EQ(after.ModifiedTime, kDiskTime + 60);
    EXPECT_EQ(after.InnerNoteCount, 2);
    EXPECT_EQ(after.EvernoteSyncTime, (kDiskTime + 60) / 10);
    EXPECT_EQ(Pages(path).size(), 2u);
    EXPECT_EQ(Texts(path), (std::vector<std::string>{"0:text of page 0", "1:text of page 1"}));
    EXPECT_EQ(Tags(path), (std::vector<std::string>{"0:tag-0", "1:tag-1"}));
    EXPECT_EQ(Thumbs().size(), 2u);  // the removed page's thumbnail went
}

TEST_F(RowRefreshTest, TheScribletFolderListsQuickMemosOnly) {
    NoteSpec memo = real_notes::Pages(1);
    // The application name stored in the note marks it as a quick memo.
    memo.appName = "Quick Note";
    const std::string quick = RealNote(paths_.scribletFolder + "/memo.kvx", memo);
    const std::string plain = RealNote(paths_.scribletFolder + "/plain.kvx", real_notes::Pages(1));
    // A folder whose name only begins like the Scriblet folder's is an ordinary folder.
    const std::string beside =
        RealNote(paths_.scribletFolder + "2/plain.kvx", real_notes::Pages(1));

    // An ordinary note in the Scriblet folder gives kUnchanged although it has no row. This result
    // therefore does not prove that a row exists.
    EXPECT_EQ(RowRefresh::refreshFileRecord(plain), RowRefresh::kUnchanged);
    EXPECT_FALSE(HasRow(plain));
    EXPECT_EQ(RowCount("PageInfo", plain), 0);
    EXPECT_EQ(RowRefresh::refreshFileRecord(quick), RowRefresh::kInserted);
    EXPECT_EQ(LiveRow(quick).isScribletMemo, 1);
    // The folder "...2" shares the beginning of the Scriblet folder's path. A comparison that
    // ignored where the folder name ends would take this note for one inside it and leave it out.
    EXPECT_EQ(RowRefresh::refreshFileRecord(beside), RowRefresh::kInserted);
    EXPECT_EQ(LiveRow(beside).isScribletMemo, 0);
}

TEST_F(RowRefreshTest, ANoteLockedOutsideTheProgramLosesItsPageRows) {
    // Also when its page rows were lost already: its text and tag rows go all the same.
    for (const bool pageRowsLost : {false, true}) {
        SCOPED_TRACE(pageRowsLost);
        const std::string path = RefreshedNote(
            data() + "/n" + std::to_string(pageRowsLost) + ".kvx", real_notes::Pages(2));
        Settle(path, kDiskTime);
        // Takes away the rows that lead from the note to its pages, while the text and tag rows
        // and the thumbnails stay behind.
        if (pageRowsLost) Sql("DELETE FROM PageInfo WHERE path = '" + path + "'");
        // Locks the file directly, past RowRefresh, so the database knows nothing of it until the
        // refresh.
        ASSERT_TRUE(Orvi::NoteFile::Lock(Str(cache()).get(), Str(path).get(), Str("secret").get()));
        SetRowTime(path, kDiskTime + 5);

        // The note had a row before, but a refresh that finds it newly locked reports kInserted
        // and not kUpdated.
        EXPECT_EQ(RowRefresh::refreshFileRecord(path), RowRefresh::kInserted);
        const FileRecord row = LiveRow(path);
        EXPECT_EQ(row.IsLocked, 1);
        EXPECT_EQ(row.ModifiedTime, kDiskTime + 5);
        EXPECT_EQ(RowCount("PageInfo", path), 0);
        EXPECT_EQ(RowCount("TextInfo", path), 0);
        EXPECT_EQ(RowCount("TagInfo", path), 0);
    }
    // The two thumbnails of n0 went with its page rows. For n1 those rows were gone already, and
    // its two thumbnails remain.
    EXPECT_EQ(Thumbs().size(), 2u);  // those of the note whose page rows were lost
}

TEST_F(RowRefreshTest, FoldersAndPathsAreTakenExactly) {
    const std::string folder = Folder(data() + "/Folder");
    SetRowTime(folder, kDiskTime);
    EXPECT_EQ(RowRefresh::refreshFileRecord(folder), RowRefresh::kInserted);
    FileRecord row = LiveRow(folder);
    EXPECT_EQ(row.IsFolder, 1);
    EXPECT_EQ(row.ModifiedTime, kDiskTime);
    EXPECT_EQ(row.FolderPath, data() + "/");
    EXPECT_EQ(RowRefresh::refreshFileRecord(folder), RowRefresh::kUnchanged);
    SetRowTime(folder, kDiskTime + 1);
    EXPECT_EQ(RowRefresh::refreshFileRecord(folder), RowRefresh::kUpdated);
    EXPECT_EQ(LiveRow(folder).ModifiedTime, kDiskTime + 1);

    // Two notes whose names differ only in case are two notes with rows of their own.
    const std::string upper = RefreshedNote(folder + "/Note.kvx", real_notes::Pages(1));
    // Needs a file system that tells upper from lower case; otherwise it would write over the
    // first note. The different page counts show that neither row was taken for the other's.
    const std::string lower = RealNote(folder + "/note.kvx", real_notes::Pages(2));
    EXPECT_EQ(RowRefresh::refreshFileRecord(lower), RowRefresh::kInserted);
    EXPECT_EQ(LiveRow(lower).InnerNoteCount, 2);
    EXPECT_EQ(LiveRow(upper).InnerNoteCount, 1);
    EXPECT_EQ(LiveRow(lower).path, lower);
    EXPECT_EQ(LiveRow(lower).ChangeOrder, 1);  // the folder held the other note
}

// The refresh gathers everything before it writes, so a stop during the capture leaves no partial
// rows. The picture already captured has to go as well.
TEST_F(RowRefreshTest, ClearingRunningDuringTheCapturesWritesNothing) {
    const std::string path = RealNote(data() + "/n.kvx", real_notes::Pages(3));
    std::atomic<bool> running{true};
    thumbnailer_.onCapture = [&](int32_t page) {
        if (page == 0) running = false;  // the build's one capture: the first page
    };
    EXPECT_EQ(RowRefresh::refreshFileRecord(path, RowRefresh::kNoSync, nullptr, &running),
              RowRefresh::kSkipped);
    EXPECT_FALSE(HasRow(path));
    EXPECT_EQ(RowCount("PageInfo", path), 0);
    EXPECT_EQ(RowCount("TextInfo", path), 0);
    EXPECT_TRUE(Thumbs().empty());
}

TEST_F(RowRefreshTest, AFailedStatementLeavesEveryRowAsItWas) {
    const std::string fresh = RealNote(data() + "/new.kvx", real_notes::Pages(2));
    EXPECT_EQ(ExpectEveryStatementFailureLeavesRows([&] {
                  // Clears the Orvi library's last error before each run, so that one run does not
                  // start with an error left by the run before.
                  Orvi::Error::SetError(0);
                  return RowRefresh::refreshFileRecord(fresh);
              }),
              RowRefresh::kInserted);

    // Now that the row exists, the second half goes through the update of a changed note in place
    // of the insertion.
    Settle(fresh, kDiskTime);
    ASSERT_TRUE(Edit(fresh, [](Orvi::NoteDoc& note) { return note.RemovePage(1); }));
    SetRowTime(fresh, kDiskTime + 9);
    EXPECT_EQ(
        ExpectEveryStatementFailureLeavesRows([&] { return RowRefresh::refreshFileRecord(fresh); }),
        RowRefresh::kUpdated);
    EXPECT_EQ(Pages(fresh).size(), 1u);
}

// ---- Lock and unlock ----

TEST_F(RowRefreshTest, LockingDropsThePagesTextsAndTagsOfTheNote) {
    const std::string path = RefreshedNote(data() + "/n.kvx", real_notes::Pages(2));
    const std::string other = RefreshedNote(data() + "/other.kvx", real_notes::Pages(1));
    ProgressLog progress;
    ASSERT_TRUE(RowRefresh::lockNote(path, "secret", &progress));
    EXPECT_TRUE(Locked(path));
    const FileRecord row = LiveRow(path);
    EXPECT_EQ(row.IsLocked, 1);
    EXPECT_EQ(row.InnerNoteCount, 0);
    // Locking rewrites the file, so the row must take the new time. With the old one, the next
    // refresh would see a change.
    EXPECT_EQ(row.ModifiedTime, FileInfo::getFileModificationTime(path));
    EXPECT_EQ(RowCount("PageInfo", path), 0);
    EXPECT_EQ(RowCount("TextInfo", path), 0);
    EXPECT_EQ(RowCount("TagInfo", path), 0);
    // lockNote reports 0 and 50 and stops there. A listener must not wait for 100 from it.
    EXPECT_EQ(progress.reports, (std::vector<int>{0, 50}));
    EXPECT_EQ(Thumbs().size(), 1u);  // the other note's
    EXPECT_EQ(RowCount("PageInfo", other), 1);
}

TEST_F(RowRefreshTest, ANoteThatCannotBeLockedKeepsItsRows) {
    const std::string path = RefreshedNote(data() + "/n.kvx", real_notes::Pages(1));
    const auto before = Rows();
    // An empty password is refused before the file is touched: the note is still unlocked
    // afterwards.
    EXPECT_FALSE(RowRefresh::lockNote(path, ""));
    EXPECT_FALSE(RowRefresh::lockNote(data() + "/none.kvx", "secret"));
    EXPECT_FALSE(Locked(path));
    EXPECT_EQ(Rows(), before);
}

// Unlocking takes two steps. unlockNote changes only the file; updateLockState then reads the note
// and restores the page, text and tag rows that locking removed.
TEST_F(RowRefreshTest, UnlockingBuildsTheRowsAgain) {
    const std::string path = RefreshedNote(data() + "/n.kvx", real_notes::Pages(2));
    ASSERT_TRUE(RowRefresh::lockNote(path, "secret"));
    EXPECT_FALSE(RowRefresh::unlockNote(path, "wrong"));
    EXPECT_TRUE(Locked(path));
    ASSERT_TRUE(RowRefresh::unlockNote(path, "secret"));
    EXPECT_FALSE(Locked(path));
    EXPECT_EQ(LiveRow(path).IsLocked, 1);  // the row waits for updateLockState

    ProgressLog progress;
    std::atomic<bool> cancel{false};
    EXPECT_TRUE(RowRefresh::updateLockState(path, false, &progress, &cancel));
    const FileRecord row = LiveRow(path);
    EXPECT_EQ(row.IsLocked, 0);
    EXPECT_EQ(row.InnerNoteCount, 2);
    EXPECT_EQ(row.ModifiedTime, FileInfo::getFileModificationTime(path));
    EXPECT_EQ(Pages(path).size(), 2u);
    EXPECT_EQ(Texts(path), (std::vector<std::string>{"0:text of page 0", "1:text of page 1"}));
    EXPECT_EQ(Tags(path), (std::vector<std::string>{"0:tag-0", "1:tag-1"}));
    ASSERT_FALSE(progress.reports.empty());
    EXPECT_EQ(progress.reports.back(), 100);

    // Asked again, the rows are replaced, not doubled.
    EXPECT_TRUE(RowRefresh::updateLockState(path, false));
    EXPECT_EQ(Pages(path).size(), 2u);
    EXPECT_EQ(Thumbs().size(), 2u);
}

TEST_F(RowRefreshTest, AnUnlockCancelledDuringTheCapturesLeavesTheRowLocked) {
    const std::string path = RefreshedNote(data() + "/n.kvx", real_notes::Pages(3));
    ASSERT_TRUE(RowRefresh::lockNote(path, "secret"));
    ASSERT_TRUE(RowRefresh::unlockNote(path, "secret"));
    const auto before = Rows();
    // Works the other way round from the refresh's running flag: here true means stop.
    std::atomic<bool> cancel{false};
    thumbnailer_.onCapture = [&](int32_t page) {
        if (page == 0) cancel = true;  // the build's one capture: the first page
    };
    // A cancelled call still returns true, so the result does not tell whether the rows were
    // built. The row's IsLocked does.
    EXPECT_TRUE(RowRefresh::updateLockState(path, false, nullptr, &cancel));
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(LiveRow(path).IsLocked, 1);
    EXPECT_TRUE(Thumbs().empty());
}

// ---- Favourite and cover ----

TEST_F(RowRefreshTest, TheFavouriteMarkGoesToTheFileThenTheRow) {
    const std::string path = RefreshedNote(data() + "/n.kvx", real_notes::Pages(1));
    ASSERT_TRUE(RowRefresh::setFavorite(path, true));
    EXPECT_TRUE(Orvi::NoteFile::IsFavorite(Str(path).get()));
    EXPECT_EQ(LiveRow(path).HasFavorites, 1);
    EXPECT_EQ(LiveRow(path).ModifiedTime, FileInfo::getFileModificationTime(path));

    // A file that does not take the mark leaves its row alone.
    const std::string broken = data() + "/broken.kvx";
    kavel_test::WriteFile(broken, "not a note");
    // Gives the unreadable file a row, so that the unchanged snapshot shows the row was spared and
    // not merely absent.
    FileRecord row = MakeRow(data() + "/", "broken.kvx");
    ASSERT_TRUE(DbManager::insertFileRecord(row));
    const auto before = Rows();
    EXPECT_FALSE(RowRefresh::setFavorite(broken, true));
    EXPECT_EQ(Rows(), before);
}

// CoverType is the number before the underscore in the picture's name: "15_blue.png" gives 15 and
// "4_red.png" gives 4. A picture that does not exist leaves the earlier kind in place.
TEST_F(RowRefreshTest, TheCoverKindFollowsThePictureTheFileTook) {
    const std::string path = RefreshedNote(data() + "/n.kvx", real_notes::Pages(1));
    const std::string picture = dir() / "15_blue.png";
    kavel_test::WriteFile(picture, TinyPng());
    ASSERT_TRUE(RowRefresh::setCoverImage(path, "", picture));
    EXPECT_EQ(LiveRow(path).CoverType, 15);

    const auto before = Rows();
    EXPECT_FALSE(RowRefresh::setCoverImage(path, "", dir() / "2_missing.png"));
    EXPECT_EQ(Rows(), before);

    // A locked note takes a cover with its password.
    ASSERT_TRUE(RowRefresh::lockNote(path, "secret"));
    const std::string other = dir() / "4_red.png";
    kavel_test::WriteFile(other, TinyPng());
    EXPECT_TRUE(RowRefresh::setCoverImage(path, "secret", other));
    EXPECT_EQ(LiveRow(path).CoverType, 4);
}

// ---- Quick memos ----

class QuickMemoTest : public RowRefreshTest {
protected:
    std::string Memo() {
        NoteSpec layout = real_notes::Pages(2);
        layout.appName = "Quick Note";
        return RealNote(paths_.scribletFolder + "/memo.kvx", layout);
    }
    // A white JPEG picture where the quick memo's background is installed.
    void InstallBackground() {
        paths_.assetFolder = dir() / "share/kavel";
        // The changed folder takes effect only once the paths are set again, so this has to happen
        // before the conversion.
        setProgramPaths(paths_);
        const std::string file = paths_.assetFolder + "/Template/QuickMemo_bg/bg_h_White.jpg";
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        // 8 by 8 pixels of 4 bytes make 256 bytes. With all of them 0xFF, each pixel is opaque
        // white. The buffer lives until the end of the function and so outlasts the bitmap.
        std::vector<uint8_t> pixels(8 * 8 * 4, 0xFF);
        Orvi::Bitmap* bitmap = Orvi::BitmapFactory::CreateBitmap(
            pixels.data(), 8, 8, 32, Orvi::Bitmap::FORMAT_ARGB32, false);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_TRUE(Orvi::BitmapFactory::SaveBitmap(bitmap, Str(file).get(), 90));
        // The bitmap belongs to the caller and is given back here, also when saving failed,
        // because the check above it is an EXPECT and does not return.
        Orvi::BitmapFactory::DestroyBitmap(bitmap);
    }
    // The application name and the first page's background mode and picture of a note.
    void Look(const std::string& path, std::string& appName, int& mode, std::string& picture) {
        Orvi::NoteDoc note;
        ASSERT_TRUE(note.Construct(Str(cache()).get(), Str(path).get(), nullptr, 1080,
                                   Orvi::NoteDoc::MODE_READ_ONLY, false));
        appName = kavel_test::Utf8(note.GetAppName());
        Orvi::PageDoc* page = note.GetPage(0);
        ASSERT_NE(page, nullptr);
        mode = page->GetBackgroundImageMode();
        picture = kavel_test::Utf8(page->GetBackgroundImagePath());
        note.Close(true);
    }
};

TEST_F(QuickMemoTest, AMemoBecomesANoteOnTheWhiteBackground) {
    InstallBackground();
    const std::string memo = Memo();
    const std::string note = data() + "/From memo.kvx";
    ASSERT_TRUE(RowRefresh::convertScribletMemo(memo, note, ""));
    std::string appName, picture;
    int mode = -1;
    Look(note, appName, mode, picture);
    EXPECT_EQ(appName, "Kavel3G");
    EXPECT_EQ(mode, Orvi::PageDoc::BACKGROUND_IMAGE_MODE_STRETCH);
    // Checks only that some picture is set, not which one, since the path inside the opened note
    // is not fixed.
    EXPECT_NE(picture, "<null>");
    const FileRecord row = LiveRow(note);
    EXPECT_EQ(row.isScribletMemo, 0);
    EXPECT_EQ(row.InnerNoteCount, 2);
    EXPECT_EQ(Pages(note).size(), 2u);
    // The conversion makes a copy: the memo stays where it was.
    EXPECT_TRUE(std::filesystem::exists(memo));
}

TEST_F(QuickMemoTest, WithoutTheInstalledBackgroundThePageKeepsItsOwn) {
    const std::string memo = Memo();
    std::string memoApp, memoPicture;
    int memoMode = -1;
    // Read before the conversion, to have the memo's own mode and picture for the comparison
    // below.
    Look(memo, memoApp, memoMode, memoPicture);
    const std::string note = data() + "/n.kvx";
    ASSERT_TRUE(RowRefresh::convertScribletMemo(memo, note, ""));
    std::string appName, picture;
    int mode = -1;
    Look(note, appName, mode, picture);
    // The application name changes even without the background picture, so a missing picture does
    // not make the conversion fail.
    EXPECT_EQ(appName, "Kavel3G");
    EXPECT_EQ(picture, memoPicture);
    EXPECT_EQ(mode, memoMode);
}

// The row is added only after the note was saved. When opening the memo or saving the note fails,
// neither a row nor a file may be left.
TEST_F(QuickMemoTest, NothingIsAddedWhenTheNoteIsNotSaved) {
    const std::string memo = Memo();
    const auto before = Rows();
    struct Case {
        std::string memo;
        std::string note;
    };
    const Case cases[] = {
        {data() + "/missing.kvx", data() + "/a.kvx"},  // no memo to open
        {memo, data() + "/no such folder/a.kvx"},      // cannot be saved there
        {memo, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo + " -> " + c.note);
        EXPECT_FALSE(RowRefresh::convertScribletMemo(c.memo, c.note, ""));
        EXPECT_EQ(Rows(), before);
        // An empty path names no file to look for.
        if (!c.note.empty()) {
            EXPECT_FALSE(std::filesystem::exists(c.note));
        }
    }
}

}  // namespace
