/*
 * Runs the note and folder operations of FileDbOperation against a test database and checks the
 * Files, PageInfo, TextInfo, TagInfo and trash rows, plus the thumbnail files. The operations only
 * follow a change on disk, so a test normally copies, moves or removes the file first, then calls
 * the operation, then reads the rows back. In these tests 1 means done, 0 a refusal, a failure or
 * nothing to delete, and 3 a folder that is not on disk. The first fixture works with notes made
 * by its helpers. The second uses real note files and compares the resulting rows with those of a
 * fresh build.
 */
#include "FileDbOperation/FileDbOperation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "DbManager/DbManager.h"
#include "FileInfo/FileInfo.h"
#include "LibraryOpsFixture.h"
#include "NoteRows/NoteRows.h"
#include "RealNotes.h"
#include "kavel_test/Files.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/Text.h"
#include "orvi/NoteFile.h"

namespace {

using namespace library_ops;
using kavel_test::Exists;
using kavel_test::ReadFile;
using kavel_test::WriteFile;

// Helpers that put a note or folder on disk and in the database in one step, so a test starts from
// matching files and rows. The static functions Nimbra and Evernote can be passed to AddNote as
// its change.
class FileDbOperationTest : public LibraryOpsTest {
protected:
    // A note on disk with its Files row, page rows (with thumbnails), text rows and tag rows; the
    // row is then changed as asked.
    std::string AddNote(const std::string& path, int pages = 2,
                        const std::function<void(FileRecord&)>& change = nullptr) {
        // The checks in this helper are EXPECT, not ASSERT, because a fatal GoogleTest assertion
        // can only be used in a function returning void. A setup failure is therefore reported,
        // but the test runs on.
        NoteContent content = MakeContent(pages);
        // Only the first page is tagged, so a note has one TagInfo row however many pages it has,
        // and tests count on that 1. With zero pages there is no pages[0] to touch.
        if (pages > 0) content.pages[0].tags = {"tag"};
        Note(path, content);
        EXPECT_EQ(FileDbOperation::fileCreated(path), 1);
        EXPECT_EQ(NoteRows::buildPageRows(path, nullptr, nullptr, nullptr), 1);
        EXPECT_TRUE(DbManager::syncTagsOfNote(path, nullptr));
        // The change edits a copy of the row, and nothing is stored until updateFile writes it
        // back. An empty function skips the step and leaves the row as fileCreated and the
        // builders made it.
        if (change) {
            FileRecord row;
            EXPECT_TRUE(Live(path, row));
            change(row);
            EXPECT_TRUE(DbManager::updateFile(row));
        }
        return path;
    }
    std::string AddFolder(const std::string& path) {
        // The directory has to exist first: folderCreated answers 3 for a folder that is not on
        // disk.
        Folder(path);
        EXPECT_EQ(FileDbOperation::folderCreated(path), 1);
        return path;
    }
    // Moves a file on disk as the file operation would before calling us.
    static void MoveOnDisk(const std::string& from, const std::string& to) {
        // rename does not create missing parent directories. When the parent is already there,
        // this call does nothing.
        std::filesystem::create_directories(std::filesystem::path(to).parent_path());
        std::filesystem::rename(from, to);
    }
    // Counts rows whose path equals the given one. Table and path are pasted into the SQL text, so
    // a path must not contain a single quote.
    int RowCount(const char* table, const std::string& path) const {
        return Count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE path = '" + path + "'");
    }
    // Makes the row look synced. The key is built from the name the note has at this moment, so
    // key-t0.kvx still identifies the row after its path or name has changed.
    static void Nimbra(FileRecord& r) {
        r.account_type = "nimbrasync";
        r.account_name = "me";
        r.sync1 = "1400000000000";
        r.syncname = "key-" + r.name;
        r.syncpath = r.name;  // relative to the data folder
        r.nimbraPathChecksum = "sum";
    }
    // Fills only the Evernote columns and leaves account_type alone, so such a row still counts as
    // local for the dirty test. The non-zero sync time is what LifecycleOfANote uses to recognise
    // this case.
    static void Evernote(FileRecord& r) {
        r.EvernoteId = "me@evernote";
        r.EvernoteNoteId = "en-" + r.name;
        r.EvernoteResourceId = "res";
        r.EvernoteSyncTime = 12345;
    }
};

// The copy must start without any sync identity: keys shared with the source would make two rows
// claim one cloud note. Ordinary properties such as the favourite flag are carried over.
TEST_F(FileDbOperationTest, CopyIsALocalNoteWithCopiesOfTheRows) {
    const std::string source = AddNote(data() + "/a.kvx", 2, [](FileRecord& r) {
        Nimbra(r);
        Evernote(r);
        r.HasFavorites = 1;
    });
    // The folder is made on disk only and gets no row. The live items in it are then exactly x.kvx
    // and y.kvx, which gives the copy change order 2.
    Folder(data() + "/dst");
    AddNote(data() + "/dst/x.kvx");
    AddNote(data() + "/dst/y.kvx");
    const std::string target = data() + "/dst/a copy.kvx";
    std::filesystem::copy_file(source, target);
    ASSERT_EQ(FileDbOperation::fileCopy(source, target), 1);
    FileRecord copy;
    ASSERT_TRUE(Live(target, copy));
    EXPECT_EQ(copy.name, "a copy.kvx");
    EXPECT_EQ(copy.FolderPath, data() + "/dst/");
    EXPECT_EQ(copy.account_type, "local");
    for (const std::string* text :
         {&copy.account_name, &copy.sync1, &copy.syncpath, &copy.syncname, &copy.nimbraPathChecksum,
          &copy.EvernoteId, &copy.EvernoteNoteId, &copy.EvernoteResourceId})
        EXPECT_EQ(*text, "");
    EXPECT_EQ(copy.EvernoteSyncTime, 0);
    EXPECT_EQ(copy.HasFavorites, 1);
    EXPECT_EQ(copy.ChangeOrder, 2);  // two live items in the folder before the copy
    EXPECT_EQ(copy.ModifiedTime, FileInfo::getFileModificationTime(target));
    EXPECT_EQ(RowCount("PageInfo", target), 2);
    EXPECT_EQ(RowCount("TextInfo", target), 2);
    EXPECT_EQ(RowCount("TagInfo", target), 1);
    const auto from = Pages(source);
    const auto to = Pages(target);
    // The files must differ in name but not in content. If both notes pointed to one thumbnail
    // file, purging one note would take the picture from the other.
    for (size_t i = 0; i < to.size(); ++i) {
        EXPECT_NE(to[i].thumbnailPath, from[i].thumbnailPath);
        EXPECT_EQ(ReadFile(to[i].thumbnailPath), ReadFile(from[i].thumbnailPath));
    }
    FileRecord original;
    ASSERT_TRUE(Live(source, original));
    EXPECT_EQ(original.account_type, "nimbrasync");
    // Copying a note onto itself reports success and keeps its rows. Clearing the target's rows
    // before reading the source's would lose both here, since they are the same rows.
    EXPECT_EQ(FileDbOperation::fileCopy(source, source), 1);
    EXPECT_EQ(RowCount("PageInfo", source), 2);
}

// A.kvx and a.kvx are different notes, so a lookup that ignores case would overwrite or purge the
// wrong one. The test needs a file system that tells the two names apart.
TEST_F(FileDbOperationTest, TargetRowsAreComparedExactly) {
    const std::string upper = AddNote(data() + "/A.kvx");
    // Three pages against the two of A.kvx, so a mix-up of the two notes shows in the counts.
    const std::string source = AddNote(data() + "/src.kvx", 3);
    const std::string lower = data() + "/a.kvx";
    std::filesystem::copy_file(source, lower);
    ASSERT_EQ(FileDbOperation::fileCopy(source, lower), 1);
    FileRecord row;
    ASSERT_TRUE(Live(upper, row));
    EXPECT_EQ(row.InnerNoteCount, 2);
    EXPECT_EQ(RowCount("PageInfo", upper), 2);
    EXPECT_EQ(RowCount("PageInfo", lower), 3);
}

TEST_F(FileDbOperationTest, MoveKeepsTheRowAndMovesItsRows) {
    // The change runs Nimbra first, which sets syncpath to a.kvx, and then overrides it with the
    // place the note is about to move to.
    const std::string source = AddNote(data() + "/a.kvx", 20, [&](FileRecord& r) {
        Nimbra(r);
        Evernote(r);
        r.syncpath = "sub/a.kvx";  // where the cloud already has it
    });
    // Read before the move, because afterwards no page rows are left under the old path to tell
    // the old thumbnail names.
    const auto before = Pages(source);
    Folder(data() + "/sub");
    const std::string target = data() + "/sub/a.kvx";
    MoveOnDisk(source, target);
    ASSERT_EQ(FileDbOperation::fileMove(source, target), 1);
    FileRecord row;
    EXPECT_FALSE(AnyRow(source, row));
    ASSERT_TRUE(Live(target, row));
    EXPECT_EQ(row.FolderPath, data() + "/sub/");
    EXPECT_EQ(row.dirty, 0);  // the cloud path is the new path
    // The move replaces the 12345 set by the helper with a value computed from the row's own
    // ModifiedTime. A ModifiedTime of 1230 would give 123.
    EXPECT_EQ(row.EvernoteSyncTime, row.ModifiedTime / 10);
    EXPECT_EQ(row.EvernoteResourceId, "res");
    EXPECT_EQ(row.account_type, "nimbrasync");
    const auto after = Pages(target);
    ASSERT_EQ(after.size(), 20u);
    // A move gives the thumbnails new names, unlike a rename. The old files must be gone and the
    // new ones present, and the total of 20 below shows that no stray file is left.
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_FALSE(Exists(before[i].thumbnailPath));
        EXPECT_TRUE(Exists(after[i].thumbnailPath));
    }
    EXPECT_EQ(Thumbs().size(), 20u);
    // Counts cannot be negative, so a sum of 0 proves that each of the three tables is empty for
    // the old path.
    EXPECT_EQ(
        RowCount("PageInfo", source) + RowCount("TextInfo", source) + RowCount("TagInfo", source),
        0);
    EXPECT_EQ(RowCount("TextInfo", target), 20);
    EXPECT_EQ(RowCount("TagInfo", target), 1);

    // Moved on again to a place the cloud does not know: dirty.
    MoveOnDisk(target, data() + "/b.kvx");
    // syncpath still says sub/a.kvx while the note is now b.kvx relative to the data folder. The
    // mismatch is what has to be uploaded, hence dirty.
    ASSERT_EQ(FileDbOperation::fileMove(target, data() + "/b.kvx"), 1);
    ASSERT_TRUE(Live(data() + "/b.kvx", row));
    EXPECT_EQ(row.dirty, 1);
}

// A synced row in the way must survive as a deleted row, since its key is needed to tell the cloud
// about the deletion. It gives up its path by taking a placeholder one.
TEST_F(FileDbOperationTest, MoveOntoSyncedRowsRetiresThemToFreePlaceholders) {
    // Placeholders from earlier rounds stay in the table, so each round needs the next free name:
    // deleteItem, then deleteItem1, then deleteItem2.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string name = "t" + std::to_string(round) + ".kvx";
        const std::string target = AddNote(data() + "/" + name, 1, Nimbra);
        const std::string source = AddNote(data() + "/s.kvx", 3);
        // Only the file goes. The target's rows stay behind on purpose, so that fileMove finds
        // them in its way.
        std::filesystem::remove(target);
        MoveOnDisk(source, target);
        ASSERT_EQ(FileDbOperation::fileMove(source, target), 1);
        const std::string placeholder =
            round == 0 ? "deleteItem" : "deleteItem" + std::to_string(round);
        FileRecord retired;
        ASSERT_TRUE(AnyRow(placeholder, retired));
        EXPECT_EQ(retired.deleted, 1);
        // The key shows that the retired row is the one that belonged to the target and not the
        // row of the moved note.
        EXPECT_EQ(retired.syncname, "key-" + name);
        // The source had three pages and the old target one, so 3 means the old page rows were
        // replaced and not added to, which would give 4.
        EXPECT_EQ(RowCount("PageInfo", target), 3);
    }
    // Unsynced rows in the way are purged instead.
    const std::string target = AddNote(data() + "/u.kvx", 1);
    const auto old = Pages(target);
    const std::string source = AddNote(data() + "/v.kvx", 2);
    std::filesystem::remove(target);
    MoveOnDisk(source, target);
    ASSERT_EQ(FileDbOperation::fileMove(source, target), 1);
    // Still the three from the rounds above: a local row has no cloud copy to report, so no fourth
    // placeholder appears.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Files WHERE path LIKE 'deleteItem%'"), 3);
    EXPECT_FALSE(Exists(old[0].thumbnailPath));
    EXPECT_EQ(RowCount("PageInfo", target), 2);
}

TEST_F(FileDbOperationTest, MoveOfANoteWithoutARowBuildsOne) {
    Folder(data() + "/sub");
    // One live item in the folder beforehand, which is why the new row gets change order 1.
    AddNote(data() + "/sub/other.kvx");
    NoteContent c = MakeContent(3);
    c.pages[2].tags = {"found"};
    // The note is written straight to the target, and the source path passed to fileMove has
    // neither a file nor a row. Everything in the new rows must come from the target file.
    const std::string target = Note(data() + "/sub/new.kvx", c);
    ASSERT_EQ(FileDbOperation::fileMove(dir() / "elsewhere/new.kvx", target), 1);
    FileRecord row;
    ASSERT_TRUE(Live(target, row));
    EXPECT_EQ(row.InnerNoteCount, 3);
    EXPECT_EQ(row.ChangeOrder, 1);
    EXPECT_EQ(RowCount("PageInfo", target), 3);
    // Sql joins the columns of a row with a bar. The tag sits on the third page, whose zero-based
    // index is 2.
    EXPECT_EQ(Sql("SELECT tag, pageIndex FROM TagInfo WHERE path = '" + target + "'"),
              (std::vector<std::string>{"found|2"}));
}

TEST_F(FileDbOperationTest, RenameRewritesPathsAndKeepsThumbnails) {
    const std::string source = AddNote(data() + "/a.kvx", 2, Evernote);
    const std::string existing = AddNote(data() + "/b.kvx", 1);
    const auto thumbs = Pages(source);
    const auto doomed = Pages(existing);
    // Removes the file but not its rows, so the rename has to clear the rows of b.kvx and delete
    // their thumbnail before the source row can take over that path.
    std::filesystem::remove(existing);
    MoveOnDisk(source, existing);
    ASSERT_EQ(FileDbOperation::fileRenamed(source, existing), 1);
    FileRecord row;
    ASSERT_TRUE(Live(existing, row));
    EXPECT_EQ(row.name, "b.kvx");
    // The id was built from the old name, so en-a.kvx proves that the source row was kept and
    // rewritten, not built anew for b.kvx.
    EXPECT_EQ(row.EvernoteNoteId, "en-a.kvx");
    EXPECT_EQ(row.dirty, 0);  // account_type still "local"
    const auto pages = Pages(existing);
    ASSERT_EQ(pages.size(), 2u);
    // A rename keeps the stored thumbnail path and the file behind it. Only the thumbnail of the
    // overwritten note disappears.
    EXPECT_EQ(pages[0].thumbnailPath, thumbs[0].thumbnailPath);
    EXPECT_TRUE(Exists(thumbs[0].thumbnailPath));
    EXPECT_FALSE(Exists(doomed[0].thumbnailPath));
    EXPECT_EQ(RowCount("TagInfo", existing), 1);
    EXPECT_FALSE(AnyRow(source, row));
    // Renaming onto itself changes nothing.
    const auto rows = Rows();
    ASSERT_EQ(FileDbOperation::fileRenamed(existing, existing), 1);
    EXPECT_EQ(Rows(), rows);
    // A synced row becomes dirty.
    const std::string synced = AddNote(data() + "/c.kvx", 1, Nimbra);
    // The helper set syncpath to c.kvx, which no longer matches the file name d.kvx.
    MoveOnDisk(synced, data() + "/d.kvx");
    ASSERT_EQ(FileDbOperation::fileRenamed(synced, data() + "/d.kvx"), 1);
    ASSERT_TRUE(Live(data() + "/d.kvx", row));
    EXPECT_EQ(row.dirty, 1);
}

// Live, trash, live again, trash, purged; and retired, for a local, a Nimbra-synced and an
// Evernote-synced note.
TEST_F(FileDbOperationTest, LifecycleOfANote) {
    // The function pointer decides the kind of note. A null one means a plain local note, for
    // which AddNote gets an empty function and changes nothing.
    const struct {
        const char* name;
        void (*sync)(FileRecord&);
    } cases[] = {{"local.kvx", nullptr}, {"nimbra.kvx", Nimbra}, {"evernote.kvx", Evernote}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string live = data() + "/" + c.name;
        const std::string binned = trash() + "/" + c.name;
        AddNote(live, 3, c.sync ? std::function<void(FileRecord&)>(c.sync) : nullptr);
        FileRecord original;
        ASSERT_TRUE(Live(live, original));
        // These thumbnail paths are kept for the whole cycle: the restore must bring the same ones
        // back, and the purge must delete these very files.
        const auto pages = Pages(live);

        MoveOnDisk(live, binned);
        ASSERT_EQ(FileDbOperation::fileDeleted(live, binned), 1);
        FileRecord row;
        EXPECT_FALSE(Live(live, row));
        ASSERT_TRUE(AnyRow(binned, row));
        EXPECT_EQ(row.deleted, 1);
        EXPECT_EQ(row.name, c.name);
        // A trashed row points to the trash with its path but keeps the folder it came from in
        // FolderPath. The rule that path equals FolderPath plus name therefore holds for live rows
        // only, and code that joins the two must not use a trashed row.
        EXPECT_EQ(row.FolderPath, data() + "/");
        EXPECT_TRUE(FileInfo::isInTrash(binned));
        DeletedFileRecord bin;
        // The trash record is separate from the Files row. It holds the original path, name and
        // folder.
        ASSERT_TRUE(FileInfo::getDeletedFileRecord(binned, bin));
        EXPECT_EQ(bin.deletedFolder, trash() + "/");
        EXPECT_EQ(bin.originPath, live);
        EXPECT_EQ(bin.originName, c.name);
        EXPECT_EQ(bin.originFolder, data() + "/");
        EXPECT_EQ(RowCount("PageInfo", binned), 3);

        MoveOnDisk(binned, live);
        ASSERT_EQ(FileDbOperation::fileRestored(binned, live), 1);
        ASSERT_TRUE(Live(live, row));
        EXPECT_EQ(row.name, c.name);
        EXPECT_EQ(row.deleted, 0);
        EXPECT_FALSE(FileInfo::isInTrash(binned));
        EXPECT_EQ(row.account_type, original.account_type);
        // Restoring clears the resource id of a note that had been synced with Evernote: a sync
        // time of 12345 expects an empty string. For the other two cases the time is 0 and the
        // column must be unchanged.
        EXPECT_EQ(row.EvernoteResourceId,
                  original.EvernoteSyncTime ? "" : original.EvernoteResourceId);
        const auto restored = Pages(live);
        ASSERT_EQ(restored.size(), pages.size());
        for (size_t i = 0; i < pages.size(); ++i)
            EXPECT_EQ(restored[i].thumbnailPath, pages[i].thumbnailPath);  // moved, not recaptured

        MoveOnDisk(live, binned);
        ASSERT_EQ(FileDbOperation::fileDeleted(live, binned), 1);
        std::filesystem::remove(binned);
        ASSERT_EQ(FileDbOperation::fileDeleteComplete(binned), 1);
        // The purge drops the note's rows but leaves its trash record, so the first call still
        // finds one and gives 1. The second has nothing left to delete and gives 0.
        EXPECT_EQ(FileDbOperation::deleteTrashRecord(binned), 1);
        EXPECT_EQ(FileDbOperation::deleteTrashRecord(binned), 0);
        EXPECT_FALSE(AnyRow(binned, row));
        EXPECT_EQ(RowCount("PageInfo", binned) + RowCount("TextInfo", binned) +
                      RowCount("TagInfo", binned),
                  0);
        for (const auto& page : pages) EXPECT_FALSE(Exists(page.thumbnailPath));

        // The purge has freed the path, so the same note can be created again as a new row for the
        // retire step.
        AddNote(live, 2, c.sync ? std::function<void(FileRecord&)>(c.sync) : nullptr);
        const auto last = Pages(live);
        // Retiring works on rows and thumbnails without any change on disk beforehand. The Files
        // row is kept under a placeholder path, while page rows and thumbnails are dropped.
        ASSERT_EQ(FileDbOperation::retireFileRecord(live), 1);
        EXPECT_FALSE(Live(live, row));
        EXPECT_EQ(RowCount("PageInfo", live), 0);
        EXPECT_FALSE(Exists(last[0].thumbnailPath));
    }
    // One placeholder for each of the three cases, the local note included. An explicit retire
    // keeps the row whatever its sync state, whereas a move onto a local row purges it.
    EXPECT_EQ(Sql("SELECT path, deleted FROM Files WHERE path LIKE 'deleteItem%' ORDER BY path"),
              (std::vector<std::string>{"deleteItem|1", "deleteItem1|1", "deleteItem2|1"}));
    // Retiring a path without a row counts as done and must not create a placeholder; the total
    // stays at 3.
    EXPECT_EQ(FileDbOperation::retireFileRecord(data() + "/none.kvx"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Files"), 3);
}

// This folder's path is answered with success but nothing may be removed, so the snapshot of the
// rows must be the same before and after.
TEST_F(FileDbOperationTest, PurgeOfTheScribletFolderChangesNothing) {
    AddFolder(paths_.scribletFolder);
    const auto rows = Rows();
    EXPECT_EQ(FileDbOperation::fileDeleteComplete(paths_.scribletFolder), 1);
    EXPECT_EQ(Rows(), rows);
}

TEST_F(FileDbOperationTest, FolderChangeOrderAndMissingFolders) {
    AddFolder(data() + "/parent");
    AddNote(data() + "/parent/n.kvx");  // the only item: change order 0
    Folder(data() + "/parent/new");
    // Only the target matters for the new row: the source folder x does not exist on disk or in
    // the database.
    ASSERT_EQ(FileDbOperation::folderCopy(data() + "/x", data() + "/parent/new"), 1);
    FileRecord row;
    ASSERT_TRUE(Live(data() + "/parent/new", row));
    // A folder is placed before the existing item, 0 - 1 = -1, whereas a new note takes the number
    // of live items and goes behind them.
    EXPECT_EQ(row.ChangeOrder, -1);
    EXPECT_EQ(row.IsFolder, 1);
    Folder(data() + "/other");
    // The folder is not on disk yet, so the call gives 3. The same call succeeds once the
    // directory exists, and in an empty parent the order starts at 0.
    ASSERT_EQ(FileDbOperation::folderCreated(data() + "/other/first"), 3);
    Folder(data() + "/other/first");
    ASSERT_EQ(FileDbOperation::folderCreated(data() + "/other/first"), 1);
    ASSERT_TRUE(Live(data() + "/other/first", row));
    EXPECT_EQ(row.ChangeOrder, 0);
    const auto rows = Rows();
    // The target is missing on disk, so the move is turned down before any row changes, and the
    // source row stays usable for the real move below.
    EXPECT_EQ(FileDbOperation::folderMove(data() + "/other/first", data() + "/gone"), 3);
    EXPECT_EQ(Rows(), rows);
    // A moved folder keeps its sync columns and answers the dirty test.
    FileRecord synced;
    ASSERT_TRUE(Live(data() + "/other/first", synced));
    synced.account_type = "nimbrasync";
    // Set to the name the folder will have relative to the data folder, so that after the move the
    // row matches the cloud and is not dirty.
    synced.syncpath = "moved";
    synced.syncname = "folder-key";
    ASSERT_TRUE(DbManager::updateFile(synced));
    std::filesystem::rename(data() + "/other/first", data() + "/moved");
    ASSERT_EQ(FileDbOperation::folderMove(data() + "/other/first", data() + "/moved"), 1);
    EXPECT_FALSE(AnyRow(data() + "/other/first", row));
    ASSERT_TRUE(Live(data() + "/moved", row));
    EXPECT_EQ(row.syncname, "folder-key");
    EXPECT_EQ(row.dirty, 0);
    EXPECT_EQ(row.name, "moved");
}

TEST_F(FileDbOperationTest, FolderRenameRewritesEverythingBelow) {
    AddFolder(data() + "/A");
    AddNote(data() + "/A/n.kvx", 2);
    AddFolder(data() + "/A/sub");
    AddNote(data() + "/A/sub/m.kvx", 1);
    AddFolder(data() + "/A/sub/deep");
    AddNote(data() + "/A/sub/deep/k.kvx", 1);
    AddFolder(data() + "/AB");  // shares the prefix, not the folder
    AddNote(data() + "/AB/o.kvx", 1);
    // A crafted row that names itself as its own child must not loop.
    FileRecord self = MakeRow(data() + "/A/", "", true);
    self.path = data() + "/A/sub";
    self.FolderPath = data() + "/A/sub/";
    self.path = data() + "/A/sub/loop";
    // With its own path as its parent folder, the row turns up again in every search for its
    // children, so a walk that does not remember visited folders would never end. It is also not
    // listed as a child of /A/sub.
    self.FolderPath = data() + "/A/sub/loop/";
    ASSERT_TRUE(DbManager::insertFile(self));
    std::filesystem::rename(data() + "/A", data() + "/B");
    ASSERT_EQ(FileDbOperation::folderRenamed(data() + "/A", data() + "/B"), 1);
    for (const char* path : {"/B", "/B/n.kvx", "/B/sub", "/B/sub/m.kvx", "/B/sub/deep",
                             "/B/sub/deep/k.kvx", "/AB", "/AB/o.kvx"}) {
        FileRecord row;
        EXPECT_TRUE(Live(data() + path, row)) << path;
        // Each rewritten row has to stay consistent in itself. Changing the path without
        // FolderPath would hide the row from searches by folder.
        EXPECT_EQ(row.path, row.FolderPath + row.name) << path;
    }
    // The one row left is the self-parented loop, which a walk down from A does not reach. The
    // patterns ask for a slash or the end after A, so /AB is not counted.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Files WHERE path LIKE '%/A/%' OR path LIKE '%/A'"), 1);
    EXPECT_EQ(RowCount("PageInfo", data() + "/B/sub/deep/k.kvx"), 1);
    EXPECT_EQ(RowCount("PageInfo", data() + "/B/n.kvx"), 2);

    // Renaming the data folder rewrites only the rows below it; below itself is refused.
    EXPECT_EQ(FileDbOperation::folderRenamed(data() + "/B", data() + "/B/inner"), 0);
    std::filesystem::rename(data(), dir() / "Data2");
    ASSERT_EQ(FileDbOperation::folderRenamed(data(), dir() / "Data2"), 1);
    // The eight rows are those of the list above: B, n.kvx, sub, m.kvx, deep, k.kvx, AB and o.kvx.
    // The data folder has no row here, and the loop row keeps its old path.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Files WHERE path LIKE '" + dir() / "Data2/%'"), 8);
}

TEST_F(FileDbOperationTest, FolderTrashRestoreAndPurge) {
    AddFolder(data() + "/F");
    AddNote(data() + "/F/n.kvx", 2);
    AddFolder(data() + "/F/G");
    AddNote(data() + "/F/G/m.kvx", 1);
    // A crafted row that is its own parent.
    FileRecord self = MakeRow(data() + "/F/G/", "loop", true);
    // Again a row that lists itself as its own child. Trash, restore and purge of the folders
    // above it must all come to an end.
    self.FolderPath = data() + "/F/G/loop/";
    ASSERT_TRUE(DbManager::insertFile(self));
    const auto thumbs = Thumbs();
    // Two pages of n.kvx and one of m.kvx. The number guards the later check that no thumbnails
    // are left, which would pass trivially if none had been made.
    ASSERT_EQ(thumbs.size(), 3u);

    // The trash directory may not exist yet, and the plain rename below does not create it.
    std::filesystem::create_directories(trash());
    std::filesystem::rename(data() + "/F/G", trash() + "/G");
    ASSERT_EQ(FileDbOperation::folderDeleted(data() + "/F/G", trash() + "/G"), 1);
    FileRecord row;
    ASSERT_TRUE(AnyRow(trash() + "/G", row));
    EXPECT_EQ(row.deleted, 1);
    EXPECT_EQ(row.name, "G");
    EXPECT_TRUE(FileInfo::isInTrash(trash() + "/G"));
    std::filesystem::rename(trash() + "/G", data() + "/F/G");
    ASSERT_EQ(FileDbOperation::folderRestored(trash() + "/G", data() + "/F/G"), 1);
    ASSERT_TRUE(Live(data() + "/F/G", row));
    EXPECT_FALSE(FileInfo::isInTrash(trash() + "/G"));

    // Purging F must also reach G and its note one level down, together with their page rows and
    // thumbnails.
    ASSERT_EQ(FileDbOperation::folderDeleteComplete(data() + "/F"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Files WHERE path LIKE '" + data() + "/F%'"), 1);  // loop
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PageInfo"), 0);
    EXPECT_TRUE(Thumbs().empty());
    // The data folder's own row (when there is one) stays.
    AddFolder(data());
    AddNote(data() + "/top.kvx", 1);
    // Purging the data folder empties it but keeps its own row, in contrast to F above, whose row
    // went with its contents.
    ASSERT_EQ(FileDbOperation::folderDeleteComplete(data()), 1);
    EXPECT_TRUE(Live(data(), row));
    EXPECT_FALSE(Live(data() + "/top.kvx", row));
}

// A thumbnail path read from the database is deleted only if it really names a file of the
// thumbnail folder. The canary lies outside that folder and must survive each way of pointing at
// it.
TEST_F(FileDbOperationTest, StoredPathsOutsideTheirFolderAreNeverDeleted) {
    WriteFile(dir() / "canary.png", "canary");
    // Through this link thumbs/up/canary.png begins with the thumbnail folder but leads to the
    // canary, so comparing prefixes is not enough. The second link lies in the folder itself but
    // points out of it.
    std::filesystem::create_directory_symlink(dir().path(), thumbs() + "/up");
    std::filesystem::create_symlink(dir() / "canary.png", thumbs() + "/link.png");
    // An absolute path outside, one climbing out with dots, one through a linked directory, a link
    // itself, the root, and two relative paths that depend on the working directory.
    const std::string crafted[] = {dir() / "canary.png",
                                   thumbs() + "/../canary.png",
                                   thumbs() + "/up/canary.png",
                                   thumbs() + "/link.png",
                                   "/",
                                   "canary.png",
                                   "../canary.png"};
    // One page for each crafted path: the seven pages must match the length of the array that the
    // loop below indexes. The update needs no path filter, as this is the only note at that point.
    const std::string note = AddNote(data() + "/n.kvx", 7);
    for (int i = 0; i < 7; ++i)
        Sql("UPDATE PageInfo SET thumbnailPath = '" + crafted[i] +
            "' WHERE pageIndex = " + std::to_string(i));
    // Retire, move and purge all drop these rows' thumbnails.
    const std::string copy = data() + "/copy.kvx";
    std::filesystem::copy_file(note, copy);
    ASSERT_EQ(FileDbOperation::fileCopy(note, copy), 1);
    MoveOnDisk(note, data() + "/moved.kvx");
    ASSERT_EQ(FileDbOperation::fileMove(note, data() + "/moved.kvx"), 1);
    ASSERT_EQ(FileDbOperation::fileDeleteComplete(data() + "/moved.kvx"), 1);
    ASSERT_EQ(FileDbOperation::retireFileRecord(copy), 1);
    EXPECT_EQ(ReadFile(dir() / "canary.png"), "canary");
    // is_symlink looks at the link and not at what it points to, so this shows that the link
    // itself was left alone too.
    EXPECT_TRUE(std::filesystem::is_symlink(thumbs() + "/link.png"));
    // The rows are dropped even though their thumbnail files were refused, so a bad path cannot
    // keep a note from being purged.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PageInfo"), 0);
}

TEST_F(FileDbOperationTest, OperationsLogTheirNamesAndDatabaseFailures) {
    const std::string note = AddNote(data() + "/a.kvx", 1);
    // The arguments are picked so that there is little or nothing to do: missing files, a note
    // onto itself, empty paths. The name must be logged even then, and the note must survive for
    // the rename at the end.
    const struct {
        const char* line;
        std::function<int()> op;
    } cases[] = {
        {"[CORE] fileCreated()",
         [&] { return FileDbOperation::fileCreated(data() + "/none.kvx"); }},
        {"[CORE] fileCopy()", [&] { return FileDbOperation::fileCopy(note, note); }},
        {"[CORE] fileMove()", [&] { return FileDbOperation::fileMove(note, note); }},
        {"[CORE] fileRenamed()", [&] { return FileDbOperation::fileRenamed(note, note); }},
        {"[CORE] fileDeleted()", [&] { return FileDbOperation::fileDeleted("", ""); }},
        {"[CORE] fileDeleteComplete()",
         [&] { return FileDbOperation::fileDeleteComplete(paths_.scribletFolder); }},
        {"[CORE] folderCreated()",
         [&] { return FileDbOperation::folderCreated(data() + "/none"); }},
        {"[CORE] folderCopy()", [&] { return FileDbOperation::folderCopy("", data() + "/none"); }},
        {"[CORE] folderMove()",
         [&] { return FileDbOperation::folderMove(data() + "/x", data() + "/none"); }},
    };
    for (const auto& c : cases) {
        kavel_test::LogCapture capture(1);
        // The result is ignored on purpose. Several of these calls are turned down, and only the
        // log line counts here.
        c.op();
        EXPECT_TRUE(kavel_test::LogCapture::Has(c.line)) << c.line;
    }
    kavel_test::LogCapture capture(1);
    // Makes the first statement run from here on fail. It is switched off with 0 right after the
    // call, so the failure cannot reach statements that follow.
    SQLiteDBHelper::failNthStatement(1);
    EXPECT_EQ(FileDbOperation::fileRenamed(note, data() + "/b.kvx"), 0);
    SQLiteDBHelper::failNthStatement(0);
    EXPECT_TRUE(kavel_test::LogCapture::Has("[CORE] fileRenamed() - FAIL SQLITE_IOERR"));
}

// Every statement of every operation failing in turn leaves the rows (and thumbnails) as they
// were; the run that meets no failure does the operation.
TEST_F(FileDbOperationTest, EveryStatementFailureLeavesTheRows) {
    AddFolder(data() + "/F");
    AddNote(data() + "/F/a.kvx", 3, Nimbra);
    AddNote(data() + "/F/b.kvx", 2, Evernote);
    AddNote(data() + "/F/t.kvx", 1, Nimbra);
    AddFolder(data() + "/F/G");
    AddNote(data() + "/F/G/c.kvx", 2);
    Folder(data() + "/H");
    std::filesystem::create_directories(trash());
    const std::string f = data() + "/F";
    const std::string h = data() + "/H";
    // The steps form a chain in which each starts from the files and rows the previous one left,
    // so their order matters. The copy H/a.kvx, for example, becomes moved.kvx, then renamed.kvx,
    // goes to the trash, returns as back.kvx and is purged.
    const struct {
        const char* name;
        std::function<void()> disk;
        std::function<int()> op;
    } steps[] = {
        {"fileCopy", [&] { std::filesystem::copy_file(f + "/a.kvx", h + "/a.kvx"); },
         [&] { return FileDbOperation::fileCopy(f + "/a.kvx", h + "/a.kvx"); }},
        {"fileCopy onto a synced row",
         [&] {
             // The target already exists here, and without this option copy_file would fail.
             std::filesystem::copy_file(f + "/b.kvx", f + "/t.kvx",
                                        std::filesystem::copy_options::overwrite_existing);
         },
         [&] { return FileDbOperation::fileCopy(f + "/b.kvx", f + "/t.kvx"); }},
        {"fileMove", [&] { MoveOnDisk(h + "/a.kvx", h + "/moved.kvx"); },
         [&] { return FileDbOperation::fileMove(h + "/a.kvx", h + "/moved.kvx"); }},
        {"fileRenamed", [&] { MoveOnDisk(h + "/moved.kvx", h + "/renamed.kvx"); },
         [&] { return FileDbOperation::fileRenamed(h + "/moved.kvx", h + "/renamed.kvx"); }},
        {"fileDeleted", [&] { MoveOnDisk(h + "/renamed.kvx", trash() + "/renamed.kvx"); },
         [&] {
             return FileDbOperation::fileDeleted(h + "/renamed.kvx", trash() + "/renamed.kvx");
         }},
        {"fileRestored", [&] { MoveOnDisk(trash() + "/renamed.kvx", h + "/back.kvx"); },
         [&] { return FileDbOperation::fileRestored(trash() + "/renamed.kvx", h + "/back.kvx"); }},
        {"retireFileRecord", [] {},
         [&] { return FileDbOperation::retireFileRecord(f + "/b.kvx"); }},
        {"fileDeleteComplete", [] {},
         [&] { return FileDbOperation::fileDeleteComplete(h + "/back.kvx"); }},
        {"fileMove of a note without a row", [&] { Note(h + "/fresh.kvx", MakeContent(3)); },
         [&] {
             // The source path has no row and no file, so this covers the branch that builds the
             // rows from the target note.
             return FileDbOperation::fileMove(dir() / "elsewhere/fresh.kvx", h + "/fresh.kvx");
         }},
        {"folderCreated", [&] { Folder(h + "/new"); },
         [&] { return FileDbOperation::folderCreated(h + "/new"); }},
        {"folderMove", [&] { std::filesystem::rename(h + "/new", h + "/newer"); },
         [&] { return FileDbOperation::folderMove(h + "/new", h + "/newer"); }},
        {"folderRenamed", [&] { std::filesystem::rename(f, data() + "/R"); },
         [&] { return FileDbOperation::folderRenamed(f, data() + "/R"); }},
        {"folderDeleted", [&] { std::filesystem::rename(data() + "/R/G", trash() + "/G"); },
         [&] { return FileDbOperation::folderDeleted(data() + "/R/G", trash() + "/G"); }},
        {"folderRestored", [&] { std::filesystem::rename(trash() + "/G", data() + "/R/G"); },
         [&] { return FileDbOperation::folderRestored(trash() + "/G", data() + "/R/G"); }},
        {"folderDeleteComplete", [] {},
         [&] { return FileDbOperation::folderDeleteComplete(data() + "/R"); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The change on disk is made once, while the operation is then run again and again with a
        // different statement failing. That works only because a failed run leaves nothing behind.
        step.disk();
        EXPECT_EQ(ExpectEveryStatementFailureLeavesRows(step.op), 1);
        // A later step would start from the wrong state and only add misleading failures.
        if (HasFailure()) return;
    }
    FileRecord row;
    EXPECT_TRUE(Live(h + "/newer", row));
    EXPECT_FALSE(Live(data() + "/R", row));
    EXPECT_TRUE(Live(h + "/fresh.kvx", row));
    EXPECT_EQ(Pages(h + "/fresh.kvx").size(), 3u);
    // The rest was purged, retired or deleted with R. H itself never got a row, because it was
    // made on disk only.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Files WHERE deleted = 0"), 2);  // H/newer, H/fresh.kvx
}

// ---- Real notes, end to end ---------------------------------------------------------------------

class FileDbOperationRealTest : public real_notes::RealNotesTest {
protected:
    // What the program does for a new note: its row, its page and text rows, its tag rows.
    void Create(const std::string& path) {
        // A fatal failure here only leaves this helper, not the test that called it, so the test
        // goes on with incomplete rows.
        ASSERT_EQ(FileDbOperation::fileCreated(path), 1);
        ASSERT_EQ(NoteRows::buildPageRows(path, nullptr, nullptr, nullptr), 1);
        ASSERT_TRUE(DbManager::syncTagsOfNote(path, nullptr));
    }
    static void MoveOnDisk(const std::string& from, const std::string& to) {
        std::filesystem::create_directories(std::filesystem::path(to).parent_path());
        std::filesystem::rename(from, to);
    }
    // The rows of a database that a build from the note files gives: the Files columns a note
    // fills, page rows without their thumbnail names, text rows without their ids, tag rows.
    std::vector<std::string> NoteRowsOf(const std::string& db) const {
        // The letter in front of each row names its table, so rows of different tables cannot be
        // mistaken for each other once they are in one list.
        std::vector<std::string> all;
        for (const char* sql :
             {"SELECT 'F', path, name, FolderPath, FileSize, ModifiedTime, IsLocked, HasFavorites, "
              "HasTag, TemplateType, InnerNoteCount, HasVoiceRecord, CoverType, isScribletMemo "
              "FROM Files WHERE deleted = 0 AND IsFolder = 0",
              "SELECT 'P', path, pageIndex, pageId, ModifiedTime, ModifiedTimeMMYY, Latitude, "
              "Longitude, pageIndexColor FROM PageInfo",
              "SELECT 'X', path, pageIndex, text FROM TextInfo",
              "SELECT 'T', tag, path, pageIndex, ModifiedTime, IsLocked FROM TagInfo"}) {
            auto rows = SqlOn(db, sql);
            all.insert(all.end(), rows.begin(), rows.end());
        }
        // Rows come back in an order that depends on how they were inserted. Sorting lets two
        // databases with different histories be compared directly.
        std::sort(all.begin(), all.end());
        return all;
    }
    // The note files below the data folder, as the library holds them.
    std::vector<std::string> NotesOnDisk() const {
        std::vector<std::string> notes;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data()))
            if (entry.is_regular_file() && entry.path().extension() == ".kvx")
                notes.push_back(entry.path().string());
        // Directory iteration has no defined order, while the test compares this list with a fixed
        // one.
        std::sort(notes.begin(), notes.end());
        return notes;
    }
};

// After a series of operations the rows must equal those of a database built from the final files
// alone. Any column an operation forgets to update, or any row it leaves behind, shows up as a
// difference.
TEST_F(FileDbOperationRealTest, OperationsLeaveTheRowsAFreshBuildGives) {
    // Keeps the libraries' output out of the test log. GoogleTest allows one stdout capture at a
    // time, so each capture has to be ended by GetCapturedStdout before the next begins.
    testing::internal::CaptureStdout();
    real_notes::NoteSpec first = real_notes::Pages(3);
    first.pages[1].geoTag = true;
    first.pages[1].latitude = -33.75;
    first.pages[1].longitude = 151.5;
    first.pages[2].indexColor = "color04";
    first.pages[2].tags.push_back("shared");
    real_notes::NoteSpec second = real_notes::Pages(2);
    second.landscape = true;
    second.favorite = true;
    second.voiceMemo = true;
    second.coverName = "15_cover.png";
    real_notes::NoteSpec locked = real_notes::Pages(2);
    locked.password = "pw";
    const std::string a = RealNote(data() + "/a.kvx", first);
    const std::string b = RealNote(data() + "/F/b.kvx", second);
    const std::string l = RealNote(data() + "/l.kvx", locked);
    ASSERT_EQ(FileDbOperation::folderCreated(data() + "/F"), 1);
    for (const std::string& note : {a, b, l}) Create(note);

    // Copied, moved, renamed, trashed and restored, trashed and purged.
    const std::string copy = data() + "/F/a copy.kvx";
    // NoteFile::Copy takes the destination first and the source second, the reverse of fileCopy
    // below.
    ASSERT_TRUE(Orvi::NoteFile::Copy(kavel_test::Str(copy).get(), kavel_test::Str(a).get()));
    ASSERT_EQ(FileDbOperation::fileCopy(a, copy), 1);
    const std::string movedB = data() + "/b.kvx";
    MoveOnDisk(b, movedB);
    ASSERT_EQ(FileDbOperation::fileMove(b, movedB), 1);
    const std::string renamedA = data() + "/a2.kvx";
    MoveOnDisk(a, renamedA);
    ASSERT_EQ(FileDbOperation::fileRenamed(a, renamedA), 1);
    const std::string binnedL = trash() + "/l.kvx";
    MoveOnDisk(l, binnedL);
    ASSERT_EQ(FileDbOperation::fileDeleted(l, binnedL), 1);
    MoveOnDisk(binnedL, l);
    ASSERT_EQ(FileDbOperation::fileRestored(binnedL, l), 1);
    // Read while the copy is still live: after the purge there are no rows left that could name
    // the files to look for.
    const auto copyPages = Pages(copy);
    ASSERT_EQ(copyPages.size(), 3u);
    const std::string binnedCopy = trash() + "/a copy.kvx";
    MoveOnDisk(copy, binnedCopy);
    ASSERT_EQ(FileDbOperation::fileDeleted(copy, binnedCopy), 1);
    std::filesystem::remove(binnedCopy);
    ASSERT_EQ(FileDbOperation::fileDeleteComplete(binnedCopy), 1);
    for (const auto& page : copyPages) EXPECT_FALSE(Exists(page.thumbnailPath));
    for (const char* table : {"PageInfo", "TextInfo", "TagInfo"})
        EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE path LIKE '" +
                        trash() + "%'"),
                  0)
            << table;
    // Every page row still has a thumbnail file of its own.
    std::set<std::string> thumbnails;
    for (const std::string& row : Sql("SELECT thumbnailPath FROM PageInfo")) {
        EXPECT_TRUE(Exists(row)) << row;
        // insert reports false in second when the path is already in the set, that is, when two
        // page rows share one thumbnail file.
        EXPECT_TRUE(thumbnails.insert(row).second) << row;
    }

    // The same notes built afresh in a database of their own.
    const std::vector<std::string> kept = NoteRowsOf(dbPath());
    const std::string fresh = dir() / "fresh.db";
    DbManager::setDatabasePath(fresh);
    EXPECT_EQ(NotesOnDisk(), (std::vector<std::string>{renamedA, movedB, l}));
    // Create makes no folder rows, and NoteRowsOf leaves folders out, so the row of F in the first
    // database does not disturb the comparison.
    for (const std::string& note : NotesOnDisk()) Create(note);
    const std::vector<std::string> built = NoteRowsOf(fresh);
    // The connection to the fresh database is closed before the path is set back, so the work
    // after this point uses the fixture's own database again.
    DbManager::closeThreadConnection();
    DbManager::setDatabasePath(dbPath());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(kept, built);
    // a2.kvx gives 3 pages and b.kvx 2, making 5 page and 5 text rows. Tags are one per page plus
    // the extra shared one, 5 + 1 = 6. The locked note adds only its Files row. The fixed total
    // also rules out two equal but empty lists.
    EXPECT_EQ(kept.size(), 3u + 5u + 5u + 6u);  // notes, pages, texts, tags
}

// A note without page rows may still have tag rows (a locked note's, read with its password):
// purging or retiring the note takes them too.
TEST_F(FileDbOperationRealTest, NoteRowsGoWithTheNoteAlsoWithoutPageRows) {
    testing::internal::CaptureStdout();
    real_notes::NoteSpec spec = real_notes::Pages(2);
    spec.password = "pw";
    const std::string password = "pw";
    for (const char* step : {"purge", "retire"}) {
        SCOPED_TRACE(step);
        const std::string live = RealNote(data() + "/locked.kvx", spec);
        Create(live);
        // Create passes no password, so the tags of the locked note are read only here: one for
        // each of its two pages.
        ASSERT_TRUE(DbManager::syncTagsOfNote(live, &password));
        ASSERT_EQ(Count("SELECT COUNT(*) FROM TagInfo WHERE path = '" + live + "'"), 2);
        // The point of the setup: there are tag rows but no page rows, so a cleanup that finds its
        // work through PageInfo would leave the tags behind.
        ASSERT_EQ(Count("SELECT COUNT(*) FROM PageInfo"), 0);
        // The conversion to std::string compares the text; comparing the two char pointers would
        // compare addresses.
        if (std::string(step) == "purge") {
            const std::string binned = trash() + "/locked.kvx";
            MoveOnDisk(live, binned);
            ASSERT_EQ(FileDbOperation::fileDeleted(live, binned), 1);
            std::filesystem::remove(binned);
            ASSERT_EQ(FileDbOperation::fileDeleteComplete(binned), 1);
            // The trash record goes as well, so the retire round begins without leftovers from
            // this one.
            ASSERT_EQ(FileDbOperation::deleteTrashRecord(binned), 1);
        } else {
            ASSERT_EQ(FileDbOperation::retireFileRecord(live), 1);
            std::filesystem::remove(live);
        }
        EXPECT_EQ(Count("SELECT COUNT(*) FROM TagInfo"), 0);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM TextInfo"), 0);
    }
    testing::internal::GetCapturedStdout();
}

// A note moved in from outside the library gets its rows from the file: all of them when it can
// be read, the summary alone when it is locked.
TEST_F(FileDbOperationRealTest, MoveOfARealNoteWithoutARowBuildsItsRows) {
    testing::internal::CaptureStdout();
    real_notes::NoteSpec open = real_notes::Pages(3);
    open.pages[2].tags.push_back("found");
    real_notes::NoteSpec locked = real_notes::Pages(2);
    locked.password = "pw";
    locked.favorite = true;
    const std::string a = RealNote(data() + "/in/open.kvx", open);
    const std::string b = RealNote(data() + "/in/locked.kvx", locked);
    // The source paths outside the library were never created. The notes already lie at their
    // targets, as they would after the move on disk.
    ASSERT_EQ(FileDbOperation::fileMove(dir() / "outside/open.kvx", a), 1);
    ASSERT_EQ(FileDbOperation::fileMove(dir() / "outside/locked.kvx", b), 1);
    testing::internal::GetCapturedStdout();
    FileRecord row;
    ASSERT_TRUE(Live(a, row));
    EXPECT_EQ(row.InnerNoteCount, 3);
    EXPECT_EQ(row.HasTag, 1);
    EXPECT_EQ(row.IsLocked, 0);
    EXPECT_EQ(
        Sql("SELECT pageIndex, text FROM TextInfo WHERE path = '" + a + "' ORDER BY pageIndex"),
        (std::vector<std::string>{"0|text of page 0", "1|text of page 1", "2|text of page 2"}));
    // Each page carries its own tag, and found was added to the last one, so three pages give four
    // rows.
    EXPECT_EQ(Sql("SELECT tag FROM TagInfo WHERE path = '" + a + "' ORDER BY tag"),
              (std::vector<std::string>{"found", "tag-0", "tag-1", "tag-2"}));
    EXPECT_EQ(Pages(a).size(), 3u);
    ASSERT_TRUE(Live(b, row));
    EXPECT_EQ(row.IsLocked, 1);
    EXPECT_EQ(row.HasFavorites, 1);
    // No password is available to fileMove, so the locked note gets no page, text or tag rows. The
    // lock and favourite flags above can still be read from the file.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PageInfo WHERE path = '" + b + "'") +
                  Count("SELECT COUNT(*) FROM TextInfo WHERE path = '" + b + "'") +
                  Count("SELECT COUNT(*) FROM TagInfo WHERE path = '" + b + "'"),
              0);
}

}  // namespace
