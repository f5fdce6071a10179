/*
 * Checks how a library folder on disk becomes rows of the Files, PageInfo, TextInfo and TagInfo
 * tables: first the folder walk alone, then the refresh over hand-built note contents, then the
 * refresh over notes written by the document library. The usual path is init with a listener, the
 * walk handing paths to addLocalFile, and refresh on the walked folder; the results are then read
 * from the fail list, the listener's calls and SQL queries. A fixture's listener gathers calls
 * over several refreshes, so tests clear it between them. File times are set by hand, since a
 * later time is what marks a note as changed.
 */
#include "Refresh/Refresh.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DbManager/DbAccess.h"
#include "DbManager/DbManager.h"
#include "FileDbOperation/FileDbOperation.h"
#include "FileInfo/FileInfo.h"
#include "LibraryOpsFixture.h"
#include "NoteRows/NoteRows.h"
#include "RealNotes.h"
#include "Refresh/LibraryWalk.h"
#include "SQLiteDBHelper/SQLiteDBHelper.h"
#include "kavel_test/Files.h"
#include "kavel_test/KillAtPoint.h"
#include "kavel_test/Shell.h"
#include "orvi/Error.h"
#include "orvi/NoteFile.h"

namespace {

using namespace library_ops;
using kavel_test::Exists;
using kavel_test::WriteFile;

// Sets access and modification time alike, in whole seconds, so that the value can be compared
// with the ModifiedTime column. A link would get the time itself rather than its target. The
// assertion leaves only this helper when it fails; the calling test is marked as failed but goes
// on.
void SetTime(const std::string& path, int64_t seconds) {
    struct timespec times[2] = {{static_cast<time_t>(seconds), 0},
                                {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Gathers the paths in the order in which the walk reports them, so a comparison with the result
// checks the order as well as the set. A walk that fails marks the test as failed and still gives
// the paths found until then.
std::vector<std::string> Walk(const std::string& root) {
    std::vector<std::string> found;
    EXPECT_TRUE(LibraryWalk::walk(root, [&](const std::string& path) { found.push_back(path); }));
    return found;
}

// Keeps each progress call as one string, "path@position/total", which lets a test compare paths,
// order and counts at once. The call is recorded before onCall runs, so a hook that stops the
// refresh or kills the process acts in the middle of a refresh, at an item already counted.
class Listener : public ControlCore::ProgressUpdateListener {
public:
    void onProgressUpdate(const std::string& path, int32_t position, int32_t total) override {
        calls.push_back(path + "@" + std::to_string(position) + "/" + std::to_string(total));
        if (onCall) onCall();
    }
    std::vector<std::string> calls;
    // Optional hook run inside the progress call. It often captures a test's local Refresh by
    // reference, and the fixture's listener outlives that object, so no refresh may use the
    // listener after the captured one is gone unless the hook is replaced or cleared.
    std::function<void()> onCall;
};

// ---- The walk -----------------------------------------------------------------------------------

class LibraryWalkTest : public ::testing::Test {
protected:
    kavel_test::TempDir dir_;
    // Gives the name of the folder without making it; a test has to put something there before it
    // walks, or the walk fails as it does for a missing root.
    std::string root() const { return dir_ / "lib"; }
};

// Siblings come in byte order, folders before files, and a folder's contents come before its next
// sibling: "A", "A/deep", "A/deep/d.kvx", "A/empty", then "B". "folder.kvx" is listed among the
// folders in spite of its name. "notes.txt" is left out, while "old.kvx.bak" gets through because
// the walk looks for the extension anywhere in the name; the refresh applies the stricter test on
// the ending.
TEST_F(LibraryWalkTest, SubFoldersFirstEachFollowedByItsContentsThenNoteFiles) {
    const std::string r = root();
    WriteFile(r + "/b.kvx", "x");
    WriteFile(r + "/a.kvx", "x");
    WriteFile(r + "/notes.txt", "x");
    WriteFile(r + "/old.kvx.bak", "x");  // the name contains the extension
    WriteFile(r + "/B/inner.kvx", "x");
    WriteFile(r + "/A/deep/d.kvx", "x");
    std::filesystem::create_directories(r + "/A/empty");
    std::filesystem::create_directories(r + "/folder.kvx");
    EXPECT_EQ(Walk(r), (std::vector<std::string>{r + "/A", r + "/A/deep", r + "/A/deep/d.kvx",
                                                 r + "/A/empty", r + "/B", r + "/B/inner.kvx",
                                                 r + "/folder.kvx", r + "/a.kvx", r + "/b.kvx",
                                                 r + "/old.kvx.bak"}));
    // A trailing "/" names the same root.
    EXPECT_EQ(Walk(r + "/").front(), r + "/A");
}

// Following "sub/loop" would enter the root again without end, and following "away" would bring
// files from outside the library into it. The links to files are left out whether their target
// exists or not, so only the real folder and the real note remain.
TEST_F(LibraryWalkTest, LinksFifosAndLoopsAreNotFollowed) {
    const std::string r = root();
    const std::string outside = dir_ / "outside";
    WriteFile(outside + "/secret.kvx", "x");
    WriteFile(r + "/real.kvx", "x");
    std::filesystem::create_directories(r + "/sub");
    std::filesystem::create_directory_symlink(r, r + "/sub/loop");
    std::filesystem::create_directory_symlink(outside, r + "/away");
    std::filesystem::create_symlink(outside + "/secret.kvx", r + "/link.kvx");
    std::filesystem::create_symlink(r + "/missing.kvx", r + "/dangling.kvx");
    // A pipe named like a note: opening one for reading normally blocks until somebody writes to
    // it, so it must be told from a regular file by its type and not by its name.
    ASSERT_EQ(::mkfifo((r + "/pipe.kvx").c_str(), 0600), 0);
    EXPECT_EQ(Walk(r), (std::vector<std::string>{r + "/sub", r + "/real.kvx"}));
}

// Four kinds of bad root: a regular file, a path that does not exist, a link to a real folder, and
// the empty string. The link fails although its target could be walked, which is the same rule as
// for links met further down.
TEST_F(LibraryWalkTest, RootThatIsNotAFolderFails) {
    WriteFile(dir_ / "file.kvx", "x");
    std::filesystem::create_directories(root());
    std::filesystem::create_directory_symlink(root(), dir_ / "link");
    for (const std::string& bad :
         {dir_ / "file.kvx", dir_ / "missing", dir_ / "link", std::string()}) {
        // Reset for each root, since an error left by the one before would let the check below
        // pass even if this failure set none.
        Orvi::Error::SetError(0);
        EXPECT_FALSE(LibraryWalk::walk(bad, [](const std::string&) {})) << bad;
        EXPECT_NE(Orvi::Error::GetError(), 0u) << bad;
    }
}

TEST_F(LibraryWalkTest, DeepFoldersAreListedButNotEnteredBeyondTheLimit) {
    // Made one level at a time (a deep tree is more than one call can make).
    std::string path = root();
    std::filesystem::create_directories(path);
    for (int i = 0; i <= LibraryWalk::kMaxDepth + 1; ++i) {
        path += "/d";
        ASSERT_TRUE(std::filesystem::create_directory(path)) << i;
    }
    WriteFile(path + "/n.kvx", "x");
    const auto found = Walk(root());
    // The loop makes kMaxDepth + 2 nested folders. The folder at level kMaxDepth + 1 is still
    // reported but not entered, so the last folder and the note in it are missing. With a limit of
    // 3, for example, five folders are made and four are found. The walk as a whole still
    // succeeds, as Walk expects.
    EXPECT_EQ(found.size(), static_cast<size_t>(LibraryWalk::kMaxDepth + 1));
    EXPECT_EQ(std::count_if(found.begin(), found.end(),
                            [](const std::string& p) { return p.ends_with(".kvx"); }),
              0);
}

// ---- The refresh with hand-built note contents --------------------------------------------------

class RefreshTest : public LibraryOpsTest {
protected:
    // Walks the folder, refreshes it and gives the fail list.
    std::vector<std::string> RefreshFolder(const std::string& folder, bool expectDone = true) {
        // A new object for each call, so that the local files and failures of one refresh cannot
        // leak into the next; what carries over between calls is the database and the fixture's
        // listener.
        ControlCore::Refresh refresh;
        EXPECT_TRUE(refresh.init(&listener_));
        // The refresh works on the list given to it and does not walk by itself. Walk and refresh
        // must get the same folder: rows below the folder whose path is not in the list are taken
        // for items that are gone.
        LibraryWalk::walk(folder, [&](const std::string& path) { refresh.addLocalFile(path); });
        EXPECT_EQ(refresh.refresh(folder), expectDone);
        // Emptying the list of local files must leave the failures alone, as they are read right
        // after it.
        refresh.removeLocalFileList();
        EXPECT_TRUE(refresh.localFileList().empty());
        return refresh.failList();
    }
    std::vector<std::string> RefreshAll() { return RefreshFolder(data()); }

    // Gives the selected columns joined by "|", or an empty string when the path has no row, so
    // that a comparison with "" means "no row". A note of two pages reads
    // "plan.kvx|<folder>/|0|2|0|0|1500000000": not a folder, two pages, not locked, not deleted,
    // then the time. The path goes into the SQL text as it is, so a test's file names must hold no
    // single quote.
    std::string FileRow(const std::string& path) {
        auto rows =
            Sql("SELECT name, FolderPath, IsFolder, InnerNoteCount, IsLocked, deleted, "
                "ModifiedTime FROM Files WHERE path = '" +
                path + "'");
        return rows.empty() ? "" : rows[0];
    }
    // Counts by path without looking at the Files table, so it also finds page rows left behind
    // after their note's row has gone.
    int PageRows(const std::string& path) {
        return Count("SELECT COUNT(*) FROM PageInfo WHERE path = '" + path + "'");
    }

    Listener listener_;
};

// Follows one object through its states. A refused init with no listener leaves it uninitialised,
// so the next init succeeds, and a second one after that is refused. The empty folder name is
// tried after init so that it meets the argument check rather than the state check. None of the
// refusals harms the object: the last refresh works, even with no local files added.
TEST_F(RefreshTest, RefreshBeforeInitOrWithoutListenerFails) {
    ControlCore::Refresh refresh;
    Orvi::Error::SetError(0);
    EXPECT_FALSE(refresh.refresh(data()));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_STATE);
    EXPECT_FALSE(refresh.init(nullptr));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_ARG);
    EXPECT_TRUE(refresh.init(&listener_));
    EXPECT_FALSE(refresh.init(&listener_));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_ALREADY_INIT);
    EXPECT_FALSE(refresh.refresh(""));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_ARG);
    EXPECT_TRUE(refresh.refresh(data()));
    EXPECT_FALSE(refresh.isRunning());
}

// The list has three items because the Scriblet folder lies in the library too; its name sorts
// before "Work", so it is reported first. A folder's row takes its time from FileInfo and counts
// no notes, while the note's row has the time set on the file.
TEST_F(RefreshTest, NewNotesAndFoldersGetRowsAndAreReportedOnce) {
    const std::string folder = Folder(data() + "/Work");
    NoteContent content = MakeContent(2, 1'400'000'000, {"alpha"});
    content.pages[1].tags = {"red", "blue"};
    const std::string note = Note(folder + "/plan.kvx", content);
    SetTime(note, 1'500'000'000);
    EXPECT_TRUE(RefreshAll().empty());

    const std::string scriblet = paths_.scribletFolder;
    EXPECT_EQ(listener_.calls,
              (std::vector<std::string>{scriblet + "@1/3", folder + "@2/3", note + "@3/3"}));
    EXPECT_EQ(FileRow(folder), "Work|" + data() + "/|1|0|0|0|" +
                                   std::to_string(FileInfo::getFolderModificationTime(folder)));
    EXPECT_EQ(FileRow(note), "plan.kvx|" + folder + "/|0|2|0|0|1500000000");
    EXPECT_EQ(PageRows(note), 2);
    for (const PageInfoRecord& page : Pages(note)) EXPECT_TRUE(Exists(page.thumbnailPath));
    EXPECT_EQ(Sql("SELECT tag, pageIndex FROM TagInfo WHERE path = '" + note + "' ORDER BY tag"),
              (std::vector<std::string>{"blue|1", "red|1"}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TextInfo WHERE path = '" + note + "'"), 2);

    // Nothing changed: nothing is reported, no note is read, no row changes.
    const auto rows = Rows();
    // The reader's count runs on from the first refresh, so the number before the second one is
    // kept and compared, not zero.
    const int reads = reader_.reads();
    listener_.calls.clear();
    EXPECT_TRUE(RefreshAll().empty());
    EXPECT_TRUE(listener_.calls.empty());
    EXPECT_EQ(reader_.reads(), reads);
    EXPECT_EQ(Rows(), rows);
}

// In numbers: "A" gets 0; "B" and "Scriblet" each find one row of order 0, that of "A", and get
// -1; "x.kvx" finds three rows and gets 3, "y.kvx" finds four and gets 4.
TEST_F(RefreshTest, ChangeOrderCountsTheFolderItemsBeforeTheNewOne) {
    Folder(data() + "/A");
    Folder(data() + "/B");
    Note(data() + "/x.kvx", MakeContent(1));
    Note(data() + "/y.kvx", MakeContent(1));
    RefreshAll();
    // In walk order: the first folder finds no row beside it, the next ones find one of change
    // order 0, the notes count the rows there before them.
    EXPECT_EQ(Sql("SELECT name, ChangeOrder FROM Files ORDER BY name"),
              (std::vector<std::string>{"A|0", "B|-1", "Scriblet|-1", "x.kvx|3", "y.kvx|4"}));
    // A folder whose time changed is written again with its own row among the counted.
    SetTime(data() + "/B", 1'500'000'000);
    listener_.calls.clear();
    RefreshAll();
    // The position is the item's place in the whole list (A, B, Scriblet, x.kvx, y.kvx) and not a
    // count of changed items, so the one changed folder is reported as 2 of 5.
    EXPECT_EQ(listener_.calls, (std::vector<std::string>{data() + "/B@2/5"}));
    EXPECT_EQ(Sql("SELECT ModifiedTime, ChangeOrder FROM Files WHERE name = 'B'"),
              (std::vector<std::string>{"1500000000|-1"}));
}

// The note goes from three pages to two: page 0 keeps its id and gains a tag, page 1 gets another
// id and text, and page 2 disappears. One read of the note has to serve its file, page, text and
// tag rows.
TEST_F(RefreshTest, ChangedNoteIsReadOnceAndItsRowsFollowTheFile) {
    const std::string note = Note(data() + "/n.kvx", MakeContent(3));
    SetTime(note, 1'500'000'000);
    RefreshAll();
    // A copy of the row from before the change; its thumbnail path is compared later to show that
    // an unchanged page keeps its picture.
    const auto keptPage = Pages(note).at(0);

    NoteContent changed = MakeContent(2);
    changed.pages[1].pageId = "new-page";
    changed.pages[1].texts = {"changed"};
    changed.pages[0].tags = {"kept"};
    reader_.set(note, changed);
    // The later time is what tells the refresh that the note changed. With the time and the rows
    // as they were, the note would not be read and the new contents would stay unseen.
    SetTime(note, 1'500'000'100);
    const int reads = reader_.reads();
    listener_.calls.clear();
    RefreshAll();
    EXPECT_EQ(reader_.reads() - reads, 1);
    EXPECT_EQ(listener_.calls, (std::vector<std::string>{note + "@2/2"}));
    EXPECT_EQ(FileRow(note), "n.kvx|" + data() + "/|0|2|0|0|1500000100");
    const auto pages = Pages(note);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].thumbnailPath, keptPage.thumbnailPath);  // unchanged page: not captured
    EXPECT_EQ(pages[1].pageId, "new-page");
    EXPECT_EQ(Sql("SELECT text FROM TextInfo WHERE path = '" + note + "' AND pageIndex = 1"),
              (std::vector<std::string>{"changed"}));
    EXPECT_EQ(Sql("SELECT tag FROM TagInfo WHERE path = '" + note + "'"),
              (std::vector<std::string>{"kept"}));
    EXPECT_EQ(Thumbs().size(), 2u);  // the thumbnails of the replaced and removed pages are gone
}

// The time in the Files row still equals that of the file, so a refresh that compared times alone
// would pass over the note and leave it without pages. The single call is the note's; the Scriblet
// folder is up to date by then.
TEST_F(RefreshTest, MissingPageRowsAreWrittenAgainAtTheSameTime) {
    const std::string note = Note(data() + "/n.kvx", MakeContent(2));
    RefreshAll();
    Sql("DELETE FROM PageInfo");
    listener_.calls.clear();
    RefreshAll();
    EXPECT_EQ(listener_.calls.size(), 1u);
    EXPECT_EQ(PageRows(note), 2);
}

// A local note and a folder lose their rows outright. A synced note keeps its Files row under the
// path "deleteItem", marked as deleted and with its sync name, while its page, text and tag rows
// and its thumbnail go as those of the local note do.
TEST_F(RefreshTest, GoneItemsArePurgedOrRetiredWhenSynced) {
    const std::string local = Note(data() + "/local.kvx", MakeContent(1));
    const std::string synced = Note(data() + "/synced.kvx", MakeContent(1));
    const std::string folder = Folder(data() + "/Gone");
    RefreshAll();
    // Makes the note a synced one by hand; the account type is what sets it apart from the local
    // note when its file is gone.
    Sql("UPDATE Files SET account_type = 'nimbrasync', syncname = 's' WHERE path = '" + synced +
        "'");
    const auto thumbs = Thumbs();
    std::filesystem::remove(local);
    std::filesystem::remove(synced);
    std::filesystem::remove(folder);
    RefreshAll();
    EXPECT_EQ(FileRow(local), "");
    EXPECT_EQ(FileRow(synced), "");
    EXPECT_EQ(FileRow(folder), "");
    EXPECT_EQ(PageRows(local) + PageRows(synced), 0);
    EXPECT_EQ(Sql("SELECT path, deleted, syncname FROM Files WHERE path LIKE 'deleteItem%'"),
              (std::vector<std::string>{"deleteItem|1|s"}));
    EXPECT_TRUE(Thumbs().empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TagInfo") + Count("SELECT COUNT(*) FROM TextInfo"), 0);
}

// Names that are no UTF-8 text (Latin-1 from an old drive) are left out and named apart, not
// as notes that could not be read; a folder so named gets no row and each note in it is named.
TEST_F(RefreshTest, NotesWhoseNamesAreNoUtf8TextAreNamedApart) {
    const std::string good = Note(data() + "/good.kvx", MakeContent(1));
    const std::string latin = Note(data() + "/caf\xE9.kvx", MakeContent(1));
    // The literal is split because a hex escape takes in every hex digit that follows: in one
    // piece, "\xE9e" would be read as a single escape that is too large for a char. In
    // "caf\xE9.kvx" the dot ends the escape, so no split is needed there.
    const std::string inFolder = Note(data() + "/Ann\xE9" + "e/plain.kvx", MakeContent(1));
    ControlCore::Refresh refresh;
    ASSERT_TRUE(refresh.init(&listener_));
    LibraryWalk::walk(data(), [&](const std::string& path) { refresh.addLocalFile(path); });
    EXPECT_TRUE(refresh.refresh(data()));
    EXPECT_TRUE(refresh.failList().empty());
    // The list holds file names, not paths. "plain.kvx" is good text by itself and is listed
    // because of its folder's name; it comes first because the walk goes through sub-folders
    // before the files beside them.
    EXPECT_EQ(refresh.badNameList(), (std::vector<std::string>{"plain.kvx", "caf\xE9.kvx"}));
    EXPECT_NE(FileRow(good), "");
    EXPECT_EQ(FileRow(latin), "");
    EXPECT_EQ(FileRow(inFolder), "");
    EXPECT_EQ(FileRow(data() + "/Ann\xE9" + "e"), "");
    // Clears the names that are no text along with the failures.
    refresh.removeFailList();
    EXPECT_TRUE(refresh.badNameList().empty());
}

// A full disk under the database (SQLite's own SQLITE_FULL, met when the database may grow no
// more): the notes whose rows could not be written are named as before, the rows already there
// stay, and the refresh tells that the disk was full; once there is room, the next refresh
// writes them and tells nothing.
TEST_F(RefreshTest, AFullDiskIsToldAsTheCauseOfTheRowsNotWritten) {
    const std::string old = Note(data() + "/old.kvx", MakeContent(1));
    RefreshAll();
    ASSERT_NE(FileRow(old), "");
    std::vector<std::string> added;
    // Forty notes of eight pages need far more rows than the free space inside the existing
    // database pages can take, so the writes must ask for new ones and meet the limit.
    for (int i = 0; i < 40; ++i)
        added.push_back(Note(data() + "/new " + std::to_string(100 + i) + ".kvx", MakeContent(8)));
    // The page limit belongs to one connection and is not stored in the file, so it has to be set
    // on the connection that the refresh will use on this thread.
    sqlite3* db = DbManager::openDatabase().handle();
    // SQLite does not go below the present size of the database: a limit of 1 page becomes the
    // number of pages there are now, so what is stored stays readable and growth fails.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA max_page_count = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    ControlCore::Refresh refresh;
    ASSERT_TRUE(refresh.init(&listener_));
    LibraryWalk::walk(data(), [&](const std::string& path) { refresh.addLocalFile(path); });
    refresh.refresh(data());
    EXPECT_FALSE(refresh.failList().empty());
    EXPECT_TRUE(refresh.diskWasFull());
    EXPECT_NE(FileRow(old), "");
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA max_page_count = 1073741823", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The list of local files is kept, so the next refresh tries the same notes again without
    // another walk.
    refresh.removeFailList();
    EXPECT_TRUE(refresh.refresh(data()));
    EXPECT_TRUE(refresh.failList().empty());
    EXPECT_FALSE(refresh.diskWasFull());
    for (const std::string& path : added) EXPECT_NE(FileRow(path), "") << path;
}

// Three cases: a local note that had rows, a synced note that had rows, and a file that had none.
// All three are named, but only the synced note leaves a retired "deleteItem" row behind. The
// names follow walk order, so "bad.kvx" from the sub-folder comes before the two at the top.
TEST_F(RefreshTest, UnreadableNotesLoseTheirRowsAndAreNamed) {
    const std::string good = Note(data() + "/good.kvx", MakeContent(1));
    const std::string bad = Note(data() + "/Sub/bad.kvx", MakeContent(1));
    const std::string syncedBad = Note(data() + "/synced bad.kvx", MakeContent(1));
    RefreshAll();
    Sql("UPDATE Files SET account_type = 'nimbrasync' WHERE path = '" + syncedBad + "'");
    // Without its contents in the reader a note cannot be read. The new times set below are needed
    // as well, since an unchanged note would not be read and so could not fail.
    reader_.erase(bad);
    reader_.erase(syncedBad);
    SetTime(bad, 1'600'000'000);
    SetTime(syncedBad, 1'600'000'000);
    WriteFile(data() + "/corrupt.kvx", "not a note");
    EXPECT_EQ(RefreshAll(), (std::vector<std::string>{"bad.kvx", "corrupt.kvx", "synced bad.kvx"}));
    EXPECT_EQ(FileRow(bad), "");
    EXPECT_EQ(FileRow(syncedBad), "");
    EXPECT_EQ(Sql("SELECT name, deleted FROM Files WHERE path = 'deleteItem'"),
              (std::vector<std::string>{"synced bad.kvx|1"}));
    EXPECT_EQ(FileRow(data() + "/corrupt.kvx"), "");
    EXPECT_EQ(PageRows(bad), 0);
    EXPECT_NE(FileRow(good), "");
}

// A thumbnail folder that takes no file (here a regular file stands where it belongs, which
// stops root as well) keeps no note out of the library: every note gets its rows, and its page
// pictures are drawn on demand once the folder is back.
TEST_F(RefreshTest, ThumbnailFolderThatTakesNoFileKeepsNoRowsOut) {
    std::vector<std::string> notes;
    for (int i = 0; i < 6; ++i)
        notes.push_back(Note(data() + "/n" + std::to_string(i) + ".kvx", MakeContent(2)));
    std::filesystem::remove_all(thumbs());
    // Opening or making a file below a path that is itself a regular file fails for any user,
    // whereas root would get past a folder whose permissions forbid writing.
    WriteFile(thumbs(), "not a folder");

    EXPECT_TRUE(RefreshAll().empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Files WHERE IsFolder = 0 AND InnerNoteCount = 2"), 6);
    for (const std::string& note : notes) {
        const auto pages = Pages(note);
        ASSERT_EQ(pages.size(), 2u) << note;
        for (const PageInfoRecord& page : pages)
            EXPECT_EQ(page.thumbnailPath.rfind(thumbs() + "/", 0), 0u) << page.thumbnailPath;
    }
    // No picture was drawn, yet every page row already holds a path in the thumbnail folder; the
    // name is settled when the row is written, and the file may follow later.
    EXPECT_EQ(thumbnailer_.captures, 0);
    // Up to date now: the next refresh reads nothing.
    const int reads = reader_.reads();
    EXPECT_TRUE(RefreshAll().empty());
    EXPECT_EQ(reader_.reads(), reads);

    // The folder is back: the picture of a page is drawn at its stored name when asked for.
    std::filesystem::remove(thumbs());
    std::filesystem::create_directories(thumbs());
    std::string drawn;
    // The second page of the fourth note stands for the rest: the call must fill in the path the
    // row already has, so that the row needs no change once the picture exists.
    ASSERT_TRUE(NoteRows::makePageThumbnail(notes[3], 1, drawn, false));
    EXPECT_EQ(drawn, Pages(notes[3]).at(1).thumbnailPath);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // file begins with the bytes of the picture.
    EXPECT_EQ(kavel_test::ReadFile(drawn).rfind(TinyPng(), 0), 0u);
}

// A note whose rows cannot be written is named, never passed over as if the library were whole;
// the others are written.
TEST_F(RefreshTest, NoteWhoseRowsCannotBeWrittenIsNamed) {
    const std::string good = Note(data() + "/good.kvx", MakeContent(1));
    const std::string bad = Note(data() + "/bad.kvx", MakeContent(2));
    // Refuses the Files row of this one note from inside the database, while the note itself can
    // be read. The failure is thus one of writing, and it must end in the fail list as a failure
    // of reading does.
    Sql("CREATE TRIGGER refuse BEFORE INSERT ON Files WHEN NEW.path LIKE '%/bad.kvx' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(RefreshAll(), std::vector<std::string>{"bad.kvx"});
    EXPECT_NE(FileRow(good), "");
    EXPECT_EQ(FileRow(bad), "");
    EXPECT_EQ(PageRows(bad), 0);  // the note's change is undone whole, its thumbnails too
    // The one thumbnail left is that of good.kvx, which has a single page; none of the two pages
    // of bad.kvx may leave a file behind.
    EXPECT_EQ(Thumbs().size(), 1u);

    Sql("DROP TRIGGER refuse");
    // The undone note has no row at all, so it counts as new and is written without any change to
    // its file.
    EXPECT_TRUE(RefreshAll().empty());
    EXPECT_EQ(PageRows(bad), 2);
}

TEST_F(RefreshTest, RowsWithoutAPathGo) {
    const std::string note = Note(data() + "/n.kvx", MakeContent(1));
    // In SQL a comparison with '' does not match NULL, so the two kinds of missing path need
    // separate conditions. One row is live and the other marked as deleted, which shows that the
    // mark does not keep such a row.
    Sql("INSERT INTO Files (path, name, deleted) VALUES ('', 'empty', 0), (NULL, 'null', 1)");
    EXPECT_TRUE(RefreshAll().empty());
    EXPECT_EQ(Sql("SELECT name FROM Files WHERE IsFolder = 0"),
              (std::vector<std::string>{"n.kvx"}));
}

// The walk hands this name over because it contains the extension, so the refusal has to come from
// the refresh. The row is put in by hand to show that an old one is removed too, and the reader's
// count of 0 shows that the name decides before the note is opened.
TEST_F(RefreshTest, FilesWithoutTheNoteEndingAreIgnored) {
    const std::string note = Note(data() + "/n.kvx.bak", MakeContent(1));
    FileRecord row = MakeRow(data() + "/", "n.kvx.bak");
    ASSERT_TRUE(DbManager::insertFile(row));
    EXPECT_TRUE(RefreshAll().empty());
    EXPECT_EQ(FileRow(note), "");  // its row is dropped as well
    EXPECT_EQ(reader_.reads(), 0);
}

// Both notes in the Scriblet folder can be read; the application name decides which one is listed.
// The other is passed over without being named as a failure.
TEST_F(RefreshTest, ScribletFolderListsOnlyQuickMemos) {
    const std::string scriblet = paths_.scribletFolder;
    NoteContent memo = MakeContent(1);
    memo.appName = "Quick Note";
    const std::string quick = Note(scriblet + "/memo.kvx", memo);
    const std::string other = Note(scriblet + "/other.kvx", MakeContent(1));
    const std::string beside = Note(data() + "/Scriblet2/n.kvx", MakeContent(1));
    EXPECT_TRUE(RefreshAll().empty());
    EXPECT_NE(FileRow(quick), "");
    EXPECT_EQ(FileRow(other), "");
    EXPECT_NE(FileRow(beside), "");  // "Scriblet2" is another folder
    EXPECT_NE(FileRow(scriblet), "");
    // The Scriblet folder's row stays even when the folder is gone.
    std::filesystem::remove_all(scriblet);
    RefreshAll();
    EXPECT_NE(FileRow(scriblet), "");
    EXPECT_EQ(FileRow(quick), "");
}

// All three notes are gone from disk, but the refresh of "A" may judge only what lies below it.
// "/AB/x.kvx" begins with the same text as "/A", so the comparison has to include the "/" after
// the folder's name, or this row would be purged as well.
TEST_F(RefreshTest, SubFolderRefreshConsidersOnlyRowsBelowIt) {
    const std::string inside = Note(data() + "/A/in.kvx", MakeContent(1));
    const std::string outside = Note(data() + "/B/out.kvx", MakeContent(1));
    const std::string sibling = Note(data() + "/AB/x.kvx", MakeContent(1));
    RefreshAll();
    std::filesystem::remove(inside);
    std::filesystem::remove(outside);
    std::filesystem::remove(sibling);
    RefreshFolder(data() + "/A");
    EXPECT_EQ(FileRow(inside), "");
    EXPECT_NE(FileRow(outside), "");
    EXPECT_NE(FileRow(sibling), "");
}

TEST_F(RefreshTest, TrashEntriesWhoseFileWasRemovedByHandGo) {
    const std::string note = Note(data() + "/n.kvx", MakeContent(1));
    const std::string kept = Note(data() + "/k.kvx", MakeContent(1));
    RefreshAll();
    const std::string trashed = trash() + "/n.kvx";
    const std::string trashedKept = trash() + "/k.kvx";
    std::filesystem::rename(note, trashed);
    std::filesystem::rename(kept, trashedKept);
    // The files are moved before the operation is called, and it is what records them in
    // DeletedFiles. Removing one of them directly afterwards leaves an entry without a file, next
    // to one whose file is still there.
    ASSERT_EQ(FileDbOperation::fileDeleted(note, trashed), FileDbOperation::kDone);
    ASSERT_EQ(FileDbOperation::fileDeleted(kept, trashedKept), FileDbOperation::kDone);
    std::filesystem::remove(trashed);
    RefreshAll();
    EXPECT_EQ(Sql("SELECT deletedPath FROM DeletedFiles"), (std::vector<std::string>{trashedKept}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Files WHERE path = '" + trashed + "'"), 0);
    EXPECT_EQ(PageRows(trashed), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Files WHERE path = '" + trashedKept + "'"), 1);
}

// The page rows belong to a path with no note. Both rows must go, but a file is removed only if it
// lies in the thumbnail folder: the stored path is data, and following it blindly would delete
// "precious.png".
TEST_F(RefreshTest, OrphanPageRowsGoWithTheirThumbnailsOnly) {
    const std::string note = Note(data() + "/n.kvx", MakeContent(1));
    RefreshAll();
    const std::string orphan = data() + "/gone.kvx";
    const std::string thumb = thumbs() + "/orphan.png";
    const std::string outsideFile = dir() / "precious.png";
    WriteFile(thumb, "png");
    WriteFile(outsideFile, "png");
    for (const std::string& file : {thumb, outsideFile}) {
        PageInfoRecord page;
        page.path = orphan;
        // Two rows of the same path, told apart by their page index.
        page.pageIndex = file == thumb ? 0 : 1;
        page.thumbnailPath = file;
        ASSERT_TRUE(DbManager::insertPageInfo(page));
    }
    RefreshAll();
    EXPECT_EQ(PageRows(orphan), 0);
    EXPECT_FALSE(Exists(thumb));
    EXPECT_TRUE(Exists(outsideFile));  // a stored path outside the thumbnail folder is not ours
    EXPECT_EQ(PageRows(note), 1);
}

// The reader still gives two pages for the locked note, yet the row must count none, and the
// pages, texts, tags and thumbnails written while it was open must disappear.
TEST_F(RefreshTest, NoteLockedOutsideTheProgramLosesItsPageRows) {
    const std::string note = Note(data() + "/n.kvx", MakeContent(2));
    RefreshAll();
    NoteContent locked = MakeContent(2);
    locked.isLocked = true;
    reader_.set(note, locked);
    SetTime(note, 1'700'000'000);
    RefreshAll();
    // A fresh row: a locked note gives no page count.
    EXPECT_EQ(FileRow(note), "n.kvx|" + data() + "/|0|0|1|0|1700000000");
    EXPECT_EQ(PageRows(note), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TagInfo") + Count("SELECT COUNT(*) FROM TextInfo"), 0);
    EXPECT_TRUE(Thumbs().empty());
}

// The times are one year before 1970 (-31,536,000), the start of 2100 (4,102,444,800, beyond the
// 2,147,483,647 that a signed 32-bit number can hold), and one second after the epoch.
TEST_F(RefreshTest, NotesDatedBefore1970AndAfter2038KeepTheirTimes) {
    const struct {
        const char* name;
        int64_t seconds;
    } cases[] = {{"old.kvx", -86400 * 365}, {"late.kvx", 4'102'444'800}, {"epoch.kvx", 1}};
    for (const auto& c : cases) SetTime(Note(data() + "/" + c.name, MakeContent(1)), c.seconds);
    EXPECT_TRUE(RefreshAll().empty());
    for (const auto& c : cases) {
        struct stat st {};
        // The expected time is read back from the disk and not taken from the table above, because
        // a file system with a narrower range may store another time than the one asked for.
        ASSERT_EQ(::lstat((data() + "/" + c.name).c_str(), &st), 0);
        EXPECT_EQ(Sql(std::string("SELECT ModifiedTime FROM Files WHERE name = '") + c.name + "'"),
                  (std::vector<std::string>{std::to_string(st.st_mtim.tv_sec)}))
            << c.name;
    }
    const int reads = reader_.reads();
    RefreshAll();
    // A time cut short or changged in sign on its way into the database would differ from the
    // file's on each refresh, and the note would be read again every time.
    EXPECT_EQ(reader_.reads(), reads);
}

// The change adds a page and brings in a new text and a tag, so the sync of this one note writes
// to several tables, and a failure between two statements would show as a half-written note. The
// lambda turns success into 1, the value expected back.
TEST_F(RefreshTest, EachItemIsOneTransaction) {
    const std::string note = Note(data() + "/n.kvx", MakeContent(2));
    RefreshAll();
    NoteContent changed = MakeContent(3, 1'500'000'000, {"new"});
    changed.pages[0].tags = {"t"};
    reader_.set(note, changed);
    SetTime(note, 1'600'000'000);
    ControlCore::Refresh refresh;
    ASSERT_TRUE(refresh.init(&listener_));
    EXPECT_EQ(ExpectEveryStatementFailureLeavesRows([&] { return refresh.filesync(note) ? 1 : 0; }),
              1);
    EXPECT_EQ(PageRows(note), 3);
}

// The time of "a" is changed so that the listener is called at all; unchanged items are not
// reported. The stop comes from inside that call, before the refresh gets to the rows of files
// that are gone, so the row of "b" outlives its file for now.
TEST_F(RefreshTest, StoppedRefreshLeavesRowsOfItemsNotReached) {
    const std::string a = Note(data() + "/a.kvx", MakeContent(1));
    const std::string b = Note(data() + "/b.kvx", MakeContent(1));
    RefreshAll();
    SetTime(a, 1'650'000'000);
    std::filesystem::remove(b);
    ControlCore::Refresh refresh;
    listener_.onCall = [&] { refresh.stop(); };
    ASSERT_TRUE(refresh.init(&listener_));
    LibraryWalk::walk(data(), [&](const std::string& path) { refresh.addLocalFile(path); });
    EXPECT_FALSE(refresh.refresh(data()));
    EXPECT_FALSE(refresh.isRunning());
    EXPECT_NE(FileRow(b), "");  // not purged by a stopped refresh
    listener_.onCall = nullptr;
    // The same object and list can be used again: an earlier stop does not hold for the next
    // refresh, which then runs to its end and purges "b".
    EXPECT_TRUE(refresh.refresh(data()));
    EXPECT_EQ(FileRow(b), "");
}

// A build killed part way leaves each note with all its rows or none: the notes of the batches
// that committed have theirs, the others none, and the next refresh gives every note its rows.
TEST_F(RefreshTest, ABuildKilledPartWayLeavesRowsThatAgreeWithTheFiles) {
    // Note i lies in folder f(i mod 7) and has 1 + i mod 3 pages, so a note's number tells how
    // many page rows it must have: n5 lies in f5 and has 3.
    constexpr int kNotes = 300;
    std::vector<std::string> notes;
    for (int i = 0; i < kNotes; ++i)
        notes.push_back(
            Note(data() + "/f" + std::to_string(i % 7) + "/n" + std::to_string(i) + ".kvx",
                 MakeContent(1 + i % 3)));
    const int folders = 7;
    // A build from nothing reports 308 items: 300 notes, 7 folders and the Scriblet folder. The
    // kills fall on the first two, both folders, twice in the middle, and at 307, one item before
    // the end.
    for (const int killAt : {1, 2, 135, 250, kNotes + folders}) {
        for (const char* table : {"Files", "PageInfo", "TextInfo", "TagInfo"})
            Sql(std::string("DELETE FROM ") + table);
        // An SQLite connection must not be carried into a child process, so the parent closes its
        // own here and opens a new one for its next query.
        DbManager::closeThreadConnection();
        const int status = kavel_test::RunInChild([&] {
            int calls = 0;
            Listener listener;
            listener.onCall = [&] {
                // This signal cannot be caught, so no destructor or handler gets to commit, roll
                // back or close the database; what the parent finds is what had been committed by
                // then.
                if (++calls == killAt) ::raise(SIGKILL);
            };
            ControlCore::Refresh refresh;
            refresh.init(&listener);
            LibraryWalk::walk(data(), [&](const std::string& path) { refresh.addLocalFile(path); });
            refresh.refresh(data());
            ::_exit(3);
        });
        // A negative status stands for the signal that ended the child. Had the refresh finished
        // before the chosen call, the child would have left with 3 instead.
        ASSERT_EQ(status, -SIGKILL) << killAt;
        int withRows = 0;
        for (int i = 0; i < kNotes; ++i) {
            const std::string& note = notes[size_t(i)];
            // A note without a Files row must have no page or text rows either, and a note with
            // one must have all its pages; anything between the two would mean that a note was
            // split over two commits.
            if (FileRow(note).empty()) {
                EXPECT_EQ(PageRows(note), 0) << note;
                EXPECT_EQ(Count("SELECT COUNT(*) FROM TextInfo WHERE path = '" + note + "'"), 0);
                continue;
            }
            ++withRows;
            EXPECT_EQ(PageRows(note), 1 + i % 3) << note;
        }
        // Items reported before the kill were written; whole batches of them committed.
        EXPECT_LT(withRows, killAt) << killAt;
        // With a kill at 250 or 307, at least 100 notes must have been committed. A build held in
        // one single transaction would leave none and fail here, while for the early kills no
        // lower bound is asked.
        if (killAt > 200) {
            EXPECT_GE(withRows, 100) << killAt;
        }
        // Starts from the rows the killed build left, without clearing them, so the refresh has to
        // add the missing notes to those already there.
        EXPECT_TRUE(RefreshAll().empty());
        for (int i = 0; i < kNotes; ++i) EXPECT_EQ(PageRows(notes[size_t(i)]), 1 + i % 3);
    }
}

// Calls the running object from its own progress call. The second refresh is refused with its own
// error, and the outer one must still succeed.
TEST_F(RefreshTest, RefreshWhileOneRunsIsRefused) {
    Note(data() + "/n.kvx", MakeContent(1));
    ControlCore::Refresh refresh;
    bool runningSeen = false;
    bool secondRefused = false;
    listener_.onCall = [&] {
        runningSeen = refresh.isRunning();
        Orvi::Error::SetError(0);
        secondRefused =
            !refresh.refresh(data()) && Orvi::Error::GetError() == Orvi::Error::E_INVALID_STATE;
        // The list being walked stays as it is.
        for (int i = 0; i < 100; ++i) refresh.addLocalFile(data() + "/more" + std::to_string(i));
        refresh.removeLocalFileList();
    };
    ASSERT_TRUE(refresh.init(&listener_));
    refresh.addLocalFile(data() + "/n.kvx");
    EXPECT_TRUE(refresh.refresh(data()));
    EXPECT_TRUE(runningSeen);
    EXPECT_TRUE(secondRefused);
    EXPECT_FALSE(refresh.isRunning());
    EXPECT_EQ(refresh.localFileList(), (std::vector<std::string>{data() + "/n.kvx"}));
}

// The refresh has to check the type of what it is given even when the list did not come from the
// walk. The pipe is passed over without a row and without being named, the folder gets a folder's
// row, and neither is opened as a note.
TEST_F(RefreshTest, FifoAndFolderNamedLikeNotesAreNotRead) {
    ASSERT_EQ(::mkfifo((data() + "/pipe.kvx").c_str(), 0600), 0);
    const std::string folder = Folder(data() + "/folder.kvx");
    ControlCore::Refresh refresh;
    ASSERT_TRUE(refresh.init(&listener_));
    refresh.addLocalFile(data() + "/pipe.kvx");  // added by hand: the walk leaves it out
    refresh.addLocalFile(folder);
    EXPECT_TRUE(refresh.refresh(data()));
    EXPECT_TRUE(refresh.failList().empty());
    EXPECT_EQ(FileRow(data() + "/pipe.kvx"), "");
    EXPECT_EQ(Sql("SELECT IsFolder FROM Files WHERE path = '" + folder + "'"),
              (std::vector<std::string>{"1"}));
    EXPECT_EQ(reader_.reads(), 0);
}

// ---- The refresh with real notes ----------------------------------------------------------------

using real_notes::NoteSpec;

// Here the notes are read by the document library's reader, so the count of the hand-built one
// says nothing; the tests tell whether a note was handled again from the listener's calls.
class RefreshRealNotesTest : public real_notes::RealNotesTest {
protected:
    std::vector<std::string> RefreshAll() {
        ControlCore::Refresh refresh;
        EXPECT_TRUE(refresh.init(&listener_));
        LibraryWalk::walk(data(), [&](const std::string& path) { refresh.addLocalFile(path); });
        EXPECT_TRUE(refresh.refresh(data()));
        return refresh.failList();
    }

    // The rows a refresh builds, in a comparable form: live Files rows (change order aside: it
    // depends on the order in which rows came), and the page (thumbnail file aside), text (id
    // aside) and tag rows of live notes.
    std::vector<std::string> Library() const {
        std::vector<std::string> all;
        // The leading letter names the table a row came from, so that rows of different tables
        // cannot be taken for each other once they are sorted into one list.
        for (const char* sql :
             {"SELECT 'F', path, name, GoogleId, EvernoteId, ModifiedTime, FileSize, IsLocked, "
              "HasFavorites, HasVoiceRecord, HasTag, TemplateType, CoverType, FolderPath, "
              "IsFolder, ChildFolderCount, InnerNoteCount, LastEditedPageIndex, account_name, "
              "account_type, dirty, isScribletMemo FROM Files WHERE deleted = 0",
              "SELECT 'P', path, pageIndex, pageId, Latitude, Longitude, ModifiedTime, "
              "ModifiedTimeMMYY, pageIndexColor FROM PageInfo WHERE path IN (SELECT path FROM "
              "Files WHERE deleted = 0)",
              "SELECT 'X', text, path, pageIndex FROM TextInfo WHERE path IN (SELECT path FROM "
              "Files WHERE deleted = 0)",
              "SELECT 'T', * FROM TagInfo WHERE path IN (SELECT path FROM Files WHERE deleted = "
              "0)"}) {
            auto rows = Sql(sql);
            all.insert(all.end(), rows.begin(), rows.end());
        }
        // The operations and a refresh insert rows in different orders; sorting leaves only the
        // contents to compare.
        std::sort(all.begin(), all.end());
        return all;
    }

    // Runs the refresh in a child process without root's right to read every file (the tests
    // may run as root); gives the fail list, one name a line.
    std::string RefreshAllAsNobody() {
        const uid_t nobody = 65534;
        std::string failures;
        // The child must own the database and folders to write to them. Owning a file of mode 0
        // still gives no right to read it, so the unreadable note stays unreadable.
        EXPECT_EQ(kavel_test::Shell("chown -R " + std::to_string(nobody) + ":" +
                                    std::to_string(nobody) + " '" + dir().path() + "'"),
                  0);
        // Closed before the fork, so that the child opens a connection of its own and does not
        // share the parent's.
        DbManager::closeThreadConnection();
        int pipeFds[2];
        EXPECT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            // The group goes first: once the user id is given up, the process may no longer change
            // its group. The exit codes tell failures apart: 1 for a refresh that did not finish,
            // 2 for the ids, 3 for the pipe.
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
            ControlCore::Refresh refresh;
            // The child works on its own copy of the listener, so its calls do not appear in the
            // parent's.
            refresh.init(&listener_);
            LibraryWalk::walk(data(), [&](const std::string& path) { refresh.addLocalFile(path); });
            const bool done = refresh.refresh(data());
            std::string out;
            for (const std::string& name : refresh.failList()) out += name + "\n";
            if (::write(pipeFds[1], out.data(), out.size()) < 0) ::_exit(3);
            // Leaving through _exit runs no destructors, so the connection has to be closed by
            // hand.
            DbManager::closeThreadConnection();
            ::_exit(done ? 0 : 1);
        }
        ::close(pipeFds[1]);
        // Reading ends when no write end is open any more, which is why the parent has just closed
        // its own. The wait comes after the reading, since a child blocked on a full pipe could
        // not exit.
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) failures.append(buffer, n);
        ::close(pipeFds[0]);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        return failures;
    }

    Listener listener_;
};

// Mixes good notes with things that merely look like notes. Just three files may be named: damaged
// bytes, a zip archive that holds no note, and a note that may not be read. The pipe, the folder
// called ".kvx" and the looping link are no failures.
TEST_F(RefreshRealNotesTest, BadInputEndsWithExactlyTheUnreadableNotesNamed) {
    // Notes that must get their rows.
    NoteSpec rich = real_notes::Pages(2);
    rich.favorite = true;
    // The number in front of the cover's file name comes back as CoverType 12, and "color05" as
    // the page's colour index 5.
    rich.coverName = "12_cover.png";
    rich.pages[0].indexColor = "color05";
    const std::string good = RealNote(data() + "/good.kvx", rich);
    const std::string old = RealNote(data() + "/Old/old.kvx", real_notes::Pages(1));
    const std::string late = RealNote(data() + "/late.kvx", real_notes::Pages(1));
    NoteSpec locked = real_notes::Pages(1);
    locked.password = "pw";
    const std::string lockedNote = RealNote(data() + "/locked.kvx", locked);
    SetTime(old, -86400 * 400);
    SetTime(late, 4'102'444'800);
    // What must not.
    WriteFile(data() + "/corrupt.kvx", std::string(300, '\x07'));
    ASSERT_EQ(kavel_test::Shell("python3 -c \"import zipfile; z = zipfile.ZipFile('" + data() +
                                "/foreign.kvx', 'w'); z.writestr('a.txt', 'hi'); z.close()\""),
              0);
    ASSERT_EQ(::mkfifo((data() + "/pipe.kvx").c_str(), 0600), 0);
    std::filesystem::create_directories(data() + "/.kvx");
    std::filesystem::create_directory_symlink(data(), data() + "/Old/loop");
    const std::string unreadable = RealNote(data() + "/unreadable.kvx", real_notes::Pages(1));
    ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);

    // Root can read a file of mode 0, so under root the refresh runs in a child with an ordinary
    // user's rights. Otherwise it runs here, and the lambda puts the names into the same form, one
    // a line.
    const std::string failures = ::geteuid() == 0 ? RefreshAllAsNobody() : [&] {
        std::string out;
        for (const std::string& name : RefreshAll()) out += name + "\n";
        return out;
    }();
    EXPECT_EQ(failures, "corrupt.kvx\nforeign.kvx\nunreadable.kvx\n");
    ::chmod(unreadable.c_str(), 0600);

    // Ordered by path in byte order, so "." comes before capitals and capitals before small
    // letters. The locked note has a row with a page count of 0, and the page query further down
    // finds no rows for it.
    EXPECT_EQ(Sql("SELECT name, IsFolder, InnerNoteCount, IsLocked, HasFavorites, CoverType FROM "
                  "Files ORDER BY path"),
              (std::vector<std::string>{".kvx|1|0|0|0|0", "Old|1|0|0|0|0", "old.kvx|0|1|0|0|0",
                                        "Scriblet|1|0|0|0|0", "good.kvx|0|2|0|1|12",
                                        "late.kvx|0|1|0|0|0", "locked.kvx|0|0|1|0|0"}));
    for (const std::string& note : {old, late}) {
        struct stat st {};
        ASSERT_EQ(::lstat(note.c_str(), &st), 0);
        EXPECT_EQ(Sql("SELECT ModifiedTime FROM Files WHERE path = '" + note + "'"),
                  (std::vector<std::string>{std::to_string(st.st_mtim.tv_sec)}));
    }
    EXPECT_EQ(
        Sql("SELECT path, pageIndex, pageIndexColor FROM PageInfo ORDER BY path, pageIndex"),
        (std::vector<std::string>{old + "|0|0", good + "|0|5", good + "|1|0", late + "|0|0"}));
    EXPECT_EQ(Sql("SELECT tag FROM TagInfo WHERE path = '" + good + "' ORDER BY tag"),
              (std::vector<std::string>{"tag-0", "tag-1"}));
    EXPECT_EQ(Sql("SELECT text FROM TextInfo WHERE path = '" + good + "' ORDER BY text"),
              (std::vector<std::string>{"text of page 0", "text of page 1"}));
}

TEST_F(RefreshRealNotesTest, EditedNoteIsReadOnceAndLockedOutsideLosesItsPages) {
    const std::string note = RealNote(data() + "/n.kvx", real_notes::Pages(1));
    RefreshAll();
    ASSERT_TRUE(Edit(note, [](Orvi::NoteDoc& doc) {
        real_notes::PageSpec page;
        page.tags = {"added"};
        page.texts = {"second"};
        return static_cast<bool>(real_notes::AddPage(doc, page));
    }));
    // Saving gives the file a time of its own, so the fixed one is set afterwards; the lock below
    // is followed by a time 100 seconds later for the same reason.
    SetTime(note, 1'600'000'000);
    listener_.calls.clear();
    EXPECT_TRUE(RefreshAll().empty());
    EXPECT_EQ(listener_.calls.size(), 1u);
    EXPECT_EQ(Sql("SELECT InnerNoteCount, HasTag FROM Files WHERE path = '" + note + "'"),
              (std::vector<std::string>{"2|1"}));
    EXPECT_EQ(Sql("SELECT tag, pageIndex FROM TagInfo ORDER BY tag"),
              (std::vector<std::string>{"added|1", "tag-0|0"}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TextInfo WHERE text = 'second'"), 1);

    ASSERT_TRUE(Orvi::NoteFile::Lock(kavel_test::Str(cache()).get(), kavel_test::Str(note).get(),
                                     kavel_test::Str("pw").get()));
    SetTime(note, 1'600'000'100);
    EXPECT_TRUE(RefreshAll().empty());
    EXPECT_EQ(Sql("SELECT IsLocked, InnerNoteCount FROM Files WHERE path = '" + note + "'"),
              (std::vector<std::string>{"1|0"}));
    // Adds up the three tables, none of which can count below zero, so a sum of 0 means that all
    // of them are empty.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PageInfo") + Count("SELECT COUNT(*) FROM TagInfo") +
                  Count("SELECT COUNT(*) FROM TextInfo"),
              0);
    EXPECT_TRUE(Thumbs().empty());
}

// Brings four kinds of leftovers into one refresh: a removed note, a trash entry whose file was
// deleted by hand, an ordinary note in the Scriblet folder, and a page row without a note. The two
// notes that remain show that the clean-up does not reach too far.
TEST_F(RefreshRealNotesTest, RemovedTrashedByHandScribletAndOrphanRowsWithRealNotes) {
    const std::string kept = RealNote(data() + "/kept.kvx", real_notes::Pages(1));
    const std::string removed = RealNote(data() + "/removed.kvx", real_notes::Pages(2));
    const std::string trashedByHand = RealNote(data() + "/bin.kvx", real_notes::Pages(1));
    NoteSpec memo = real_notes::Pages(1);
    memo.appName = "Quick Note";
    const std::string quick = RealNote(paths_.scribletFolder + "/memo.kvx", memo);
    const std::string plain = RealNote(paths_.scribletFolder + "/plain.kvx", real_notes::Pages(1));
    EXPECT_TRUE(RefreshAll().empty());
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM Files WHERE path = '" + quick + "' AND isScribletMemo = 1"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Files WHERE path = '" + plain + "'"), 0);

    const std::string inTrash = trash() + "/bin.kvx";
    std::filesystem::rename(trashedByHand, inTrash);
    ASSERT_EQ(FileDbOperation::fileDeleted(trashedByHand, inTrash), FileDbOperation::kDone);
    std::filesystem::remove(inTrash);
    std::filesystem::remove(removed);
    PageInfoRecord orphan;
    orphan.path = data() + "/never.kvx";
    ASSERT_TRUE(DbManager::insertPageInfo(orphan));
    EXPECT_TRUE(RefreshAll().empty());
    EXPECT_EQ(Sql("SELECT name FROM Files WHERE IsFolder = 0 ORDER BY name"),
              (std::vector<std::string>{"kept.kvx", "memo.kvx"}));
    EXPECT_EQ(Sql("SELECT DISTINCT path FROM PageInfo ORDER BY path"),
              (std::vector<std::string>{quick, kept}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DeletedFiles"), 0);
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM TagInfo WHERE path NOT IN ('" + kept + "', '" + quick + "')"),
        0);
}

// The document library's fuzz corpora of whole notes, archives and end tags as notes of a
// library: the refresh ends, and each file either has its rows or is named, never both.
TEST_F(RefreshRealNotesTest, FuzzCorporaAsNotesEndTheRefresh) {
    const std::filesystem::path corpora =
        (std::filesystem::path(KAVEL_TEST_DATA_DIR) / "../../../../../document/fuzz/corpus")
            .lexically_normal();
    std::vector<std::string> names;
    for (const char* corpus : {"EndTag", "NoteHeader", "Unzip", "KOLVMemo"}) {
        // With an error code, a corpus folder that cannot be opened gives an empty loop instead of
        // an exception; the check on the number of names afterwards keeps the test from passing
        // with nothing to read.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(corpora / corpus, ec)) {
            // The corpus name in front keeps files of the same name from two corpora apart, and
            // the ending makes the refresh treat each of them as a note.
            const std::string name =
                std::string(corpus) + "-" + entry.path().filename().string() + ".kvx";
            std::filesystem::copy_file(entry.path(), data() + "/" + name);
            names.push_back(name);
        }
    }
    ASSERT_GT(names.size(), 20u);
    const std::vector<std::string> failed = RefreshAll();
    for (const std::string& name : names) {
        const bool named = std::find(failed.begin(), failed.end(), name) != failed.end();
        const int rows = Count("SELECT COUNT(*) FROM Files WHERE name = '" + name + "'");
        // Exactly one of the two must hold: the file is named as a failure, or it has one row.
        // Both or neither fails.
        EXPECT_NE(named, rows == 1) << name;
        const int pages =
            Count("SELECT COUNT(*) FROM PageInfo WHERE path = '" + data() + "/" + name + "'");
        // Checked in one direction only: a named file must have no page rows, but a listed one may
        // have none, as a locked note does.
        EXPECT_TRUE(!named || pages == 0) << name;
    }
}

// Notes created, copied, moved, renamed, trashed, restored and purged through the file
// operations have the rows that a refresh of the library from nothing builds.
TEST_F(RefreshRealNotesTest, FileOperationsLeaveTheRowsARefreshBuilds) {
    namespace fs = std::filesystem;
    using namespace FileDbOperation;
    const std::string folder = data() + "/Projects";
    fs::create_directories(folder);
    ASSERT_EQ(folderCreated(folder), kDone);
    NoteSpec first = real_notes::Pages(2);
    first.pages[1].indexColor = "color07";
    // A new note's page and tag rows come from the editor that saved it.
    auto create = [&](const std::string& path, const NoteSpec& spec) {
        RealNote(path, spec);
        EXPECT_EQ(fileCreated(path), kDone);
        EXPECT_EQ(NoteRows::buildPageRows(path, nullptr, nullptr, nullptr), 1);
        EXPECT_TRUE(DbManager::syncTagsOfNote(path, nullptr));
        return path;
    };
    const std::string a = create(data() + "/a.kvx", first);
    const std::string b = create(folder + "/b.kvx", real_notes::Pages(3));

    // In each step the file on disk is changed first and the operation told afterwards. In the end
    // "a" is "renamed.kvx" at the top, having been to the trash and back, its copy lies in
    // Projects, and "b" is purged.
    const std::string copy = folder + "/a copy.kvx";
    fs::copy_file(a, copy);
    ASSERT_EQ(fileCopy(a, copy), kDone);
    const std::string moved = data() + "/b moved.kvx";
    fs::rename(b, moved);
    ASSERT_EQ(fileMove(b, moved), kDone);
    const std::string renamed = data() + "/renamed.kvx";
    fs::rename(a, renamed);
    ASSERT_EQ(fileRenamed(a, renamed), kDone);
    const std::string trashed = trash() + "/renamed.kvx";
    fs::rename(renamed, trashed);
    ASSERT_EQ(fileDeleted(renamed, trashed), kDone);
    fs::rename(trashed, renamed);
    ASSERT_EQ(fileRestored(trashed, renamed), kDone);
    const std::string purged = trash() + "/b moved.kvx";
    fs::rename(moved, purged);
    ASSERT_EQ(fileDeleted(moved, purged), kDone);
    fs::remove(purged);
    ASSERT_EQ(fileDeleteComplete(purged), kDone);

    // The folder's time on disk moved with the files put into it after its row was written.
    const std::string folderTime = std::to_string(FileInfo::getFolderModificationTime(folder));
    Sql("UPDATE Files SET ModifiedTime = " + folderTime + " WHERE path = '" + folder + "'");
    const auto byOperations = Library();
    ASSERT_FALSE(byOperations.empty());

    // The refresh finds nothing to do over these rows.
    listener_.calls.clear();
    EXPECT_TRUE(RefreshAll().empty());
    // The list is Projects, "a copy.kvx" in it, the Scriblet folder and "renamed.kvx". The
    // operations wrote no row for the Scriblet folder, so it alone is reported, as 3 of 4.
    EXPECT_EQ(listener_.calls, (std::vector<std::string>{paths_.scribletFolder + "@3/4"}));
    Sql("DELETE FROM Files WHERE path = '" + paths_.scribletFolder + "'");

    // A library refreshed from nothing.
    Sql("DELETE FROM Files; DELETE FROM PageInfo; DELETE FROM TextInfo; DELETE FROM TagInfo; "
        "DELETE FROM DeletedFiles");
    EXPECT_TRUE(RefreshAll().empty());
    // The rows kept for comparison were taken before any refresh gave the Scriblet folder a row,
    // so that row is removed before the two libraries are compared.
    Sql("DELETE FROM Files WHERE path = '" + paths_.scribletFolder + "'");
    EXPECT_EQ(Library(), byOperations);
}

}  // namespace
