/*
 * Checks how SyncRows writes, clears and judges the cloud columns of library rows, and how a purge
 * removes rows together with their files. The fixture puts real notes and folders on disk,
 * registers them through FileDbOperation and NoteRows, and then edits the row to look synchronised
 * with Nimbra, Evernote or both. Tests call SyncRows on those rows and compare the database with
 * the disk afterwards. Disk and rows have to be prepared in that order, because the sync record
 * kept in a row is taken from the file as it lies on disk.
 */
#include "SyncRows/SyncRows.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ControlCore/ControlCoreListeners.h"
#include "DbManager/DbManager.h"
#include "FileDbOperation/FileDbOperation.h"
#include "LibraryOpsFixture.h"
#include "NoteRows/NoteRows.h"
#include "kavel_test/Files.h"

namespace {

using namespace library_ops;
using kavel_test::Exists;
using kavel_test::ReadFile;
using kavel_test::WriteFile;

// Keeps the two kinds of ignore notice apart, so a test can tell that the purge reported its
// deletions through addIgnorePath and not through addSyncIgnorePath.
class IgnoreList : public ControlCore::AddIgnoreWatcherListListener {
public:
    void addSyncIgnorePath(std::string path) override { sync.push_back(path); }
    void addIgnorePath(std::string path) override { own.push_back(path); }
    std::vector<std::string> sync, own;
};

class SyncRowsTest : public LibraryOpsTest {
protected:
    // A row for a note or folder on disk, its page rows for a note, changed as asked.
    std::string Add(const std::string& path, bool folder,
                    const std::function<void(FileRecord&)>& change = nullptr) {
        if (folder) {
            Folder(path);
            EXPECT_EQ(FileDbOperation::folderCreated(path), 1);
        } else {
            Note(path, MakeContent(2));
            EXPECT_EQ(FileDbOperation::fileCreated(path), 1);
            // Page rows come after the file row and are built from the note just written, so the
            // note must be on disk before either call.
            EXPECT_EQ(NoteRows::buildPageRows(path, nullptr, nullptr, nullptr), 1);
        }
        // The row is read back before it is changed, so the callback sees the stored name and path
        // and updateFile writes the other columns back as they were.
        if (change) {
            FileRecord row;
            EXPECT_TRUE(AnyRow(path, row));
            change(row);
            EXPECT_TRUE(DbManager::updateFile(row));
        }
        return path;
    }
    // Moves an item into the trash as the file operations do.
    std::string Trash(const std::string& path) {
        // The trash keeps just the last part of the path: data/Shared/n.kvx becomes trash/n.kvx.
        // Two items of the same name would therefore meet at one trash path.
        const std::string binned = trash() + "/" + path.substr(path.rfind('/') + 1);
        std::filesystem::rename(path, binned);
        // The kind is asked of the new path, since the old one no longer exists after the rename.
        const bool folder = std::filesystem::is_directory(binned);
        EXPECT_EQ(folder ? FileDbOperation::folderDeleted(path, binned)
                         : FileDbOperation::fileDeleted(path, binned),
                  1);
        return binned;
    }
    static std::function<void(FileRecord&)> NimbraOf(const std::string& account) {
        // The account is captured by value because the returned function runs later, when the
        // string passed in may already be gone.
        return [account](FileRecord& r) {
            r.account_type = "nimbrasync";
            r.account_name = account;
            // The cloud key follows from the file name, for example "key-moved.kvx" for moved.kvx.
            // The test that finds a row by its key relies on this form.
            r.syncname = "key-" + r.name;
            r.sync1 = "1";
        };
    }
    // Synced as NimbraOf says, with the sync record of the file as it is now.
    static std::function<void(FileRecord&)> SyncedNimbraOf(const std::string& account) {
        return [account](FileRecord& r) {
            NimbraOf(account)(r);
            // The record is taken when the change is applied, which Add does after writing the
            // note and its rows. A later write to the file makes the record stale.
            r.sync3 = RecordOf(r.path);
        };
    }
    // "size:mtime_ns:server_ms" of the file as it is now.
    static std::string RecordOf(const std::string& path) {
        // lstat describes the path itself, so a link would be measured as a link and not as its
        // target.
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        // Seconds are widened to 64 bits before the multiplication: 1700000000 s and 5 ns give
        // 1700000000000000005, which would not fit in 32 bits.
        return std::to_string(info.st_size) + ":" +
               std::to_string(static_cast<uint64_t>(info.st_mtim.tv_sec) * 1000000000u +
                              static_cast<uint64_t>(info.st_mtim.tv_nsec)) +
               ":1700000000000";
    }
    // The account_type column is left alone, so a row linked to Evernote alone is recognised by
    // its Evernote columns, and one row can carry both links.
    static void EvernoteOf(FileRecord& r) {
        r.EvernoteId = "other@evernote";
        r.EvernoteNoteId = "en-" + r.name;
        r.EvernoteSyncTime = 99;
    }
};

TEST_F(SyncRowsTest, NimbraValuesAreWrittenToTheLiveRow) {
    const std::string path = Add(data() + "/a.kvx", false, [](FileRecord& r) {
        r.dirty = 1;
        r.syncpath = "kept";
    });
    // The second value, syncpath, is empty on purpose. An empty syncpath leaves the stored one in
    // place, so "kept" survives the first call, while the later call with "a.kvx" replaces it.
    SyncRows::NimbraSyncValues v{"1400000000000", "", "key", "nimbrasync", "me", "sum"};
    ASSERT_TRUE(SyncRows::setNimbraSyncInfo(path, v));
    FileRecord row;
    ASSERT_TRUE(Live(path, row));
    EXPECT_EQ(row.sync1, "1400000000000");
    EXPECT_EQ(row.syncpath, "kept");
    EXPECT_EQ(row.syncname, "key");
    EXPECT_EQ(row.account_type, "nimbrasync");
    EXPECT_EQ(row.account_name, "me");
    EXPECT_EQ(row.nimbraPathChecksum, "sum");
    // Storing the sync values also marks the row as clean; it was added with dirty set to 1.
    EXPECT_EQ(row.dirty, 0);
    v.syncpath = "a.kvx";
    ASSERT_TRUE(SyncRows::setNimbraSyncInfo(path, v));
    ASSERT_TRUE(Live(path, row));
    EXPECT_EQ(row.syncpath, "a.kvx");
    const auto rows = Rows();
    // The path differs from the live row in case alone, and that is enough for no match: the call
    // answers false and no row changes.
    EXPECT_FALSE(SyncRows::setNimbraSyncInfo(data() + "/A.kvx", v));  // no live row of that path
    EXPECT_EQ(Rows(), rows);

    ASSERT_TRUE(SyncRows::clearSyncColumns(path, SyncRows::kNimbra));
    ASSERT_TRUE(Live(path, row));
    EXPECT_EQ(row.account_type, "local");
    // Joining the five columns tests them together, as the result is empty only if each of them
    // is.
    EXPECT_EQ(row.account_name + row.sync1 + row.syncpath + row.syncname + row.nimbraPathChecksum,
              "");
    // A kind that is not one of the known clouds is refused.
    EXPECT_FALSE(SyncRows::clearSyncColumns(path, 3));
}

// A live row goes when its last cloud link goes, and stays, with the detached cloud's columns
// cleared, while the other cloud still holds it. A row in the trash stays even without any link
// left.
TEST_F(SyncRowsTest, DetachKeepsRowsStillLinkedElsewhere) {
    const struct {
        const char* what;
        bool nimbra, evernote, trashed;
        int kind;
        bool kept;
    } cases[] = {
        {"both clouds, Nimbra gone", true, true, false, SyncRows::kNimbra, true},
        {"Nimbra only, Nimbra gone", true, false, false, SyncRows::kNimbra, false},
        {"both clouds, Evernote gone", true, true, false, SyncRows::kEvernote, true},
        {"Evernote only, Evernote gone", false, true, false, SyncRows::kEvernote, false},
        {"Nimbra only, in the trash", true, false, true, SyncRows::kNimbra, true},
    };
    // The counter gives each case its own file, n0.kvx to n4.kvx, so a row kept by one case can't
    // be met by the next.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path =
            Add(data() + "/n" + std::to_string(n++) + ".kvx", false, [&](FileRecord& r) {
                if (c.nimbra) NimbraOf("me")(r);
                if (c.evernote) EvernoteOf(r);
            });
        // Trashing changes the row's path, so the detach has to use the path that Trash returns.
        if (c.trashed) path = Trash(path);
        ASSERT_TRUE(SyncRows::detachSyncedFile(path, c.kind, nullptr));
        FileRecord row;
        // AnyRow is used because the last case leaves its row in the trash, not among the live
        // ones.
        ASSERT_EQ(AnyRow(path, row), c.kept);
        if (!c.kept) continue;
        if (c.kind == SyncRows::kNimbra) {
            EXPECT_EQ(row.account_type, "local");
            EXPECT_EQ(row.syncname, "");
            EXPECT_EQ(row.EvernoteNoteId, c.evernote ? row.EvernoteNoteId : "");
        } else {
            EXPECT_EQ(row.EvernoteNoteId, "");
            EXPECT_EQ(row.EvernoteSyncTime, 0);
            // Detaching from Evernote leaves the Nimbra side of the row as it was.
            EXPECT_EQ(row.account_type, "nimbrasync");
        }
    }
}

TEST_F(SyncRowsTest, DetachFollowsTheCloudKeyToItsRow) {
    const std::string moved = Add(data() + "/moved.kvx", false, NimbraOf("me"));
    const std::string key = "key-moved.kvx";
    // No row has the path old.kvx, so the key decides: "key-moved.kvx" leads to the row of
    // moved.kvx. That row has no other link and is therefore removed.
    ASSERT_TRUE(SyncRows::detachSyncedFile(data() + "/old.kvx", SyncRows::kNimbra, &key));
    FileRecord row;
    EXPECT_FALSE(AnyRow(moved, row));
    const std::string unknown = "nothing";
    const auto rows = Rows();
    // When neither the path nor the key finds a row there is nothing to detach. That counts as
    // success and changes no row.
    ASSERT_TRUE(SyncRows::detachSyncedFile(data() + "/none.kvx", SyncRows::kNimbra, &unknown));
    EXPECT_EQ(Rows(), rows);
}

TEST_F(SyncRowsTest, AccountsAndTrashedSyncedRows) {
    Add(data() + "/a.kvx", false, NimbraOf("me"));
    Add(data() + "/b.kvx", false, EvernoteOf);
    Add(data() + "/c.kvx", false, [](FileRecord& r) {
        EvernoteOf(r);
        NimbraOf("you")(r);
    });
    // An account matches within its own cloud: "me" is a Nimbra account here, so the same name
    // asked of Evernote finds nothing.
    EXPECT_TRUE(SyncRows::hasSyncedFiles(SyncRows::kNimbra, "me"));
    EXPECT_FALSE(SyncRows::hasSyncedFiles(SyncRows::kNimbra, "nobody"));
    EXPECT_TRUE(SyncRows::hasSyncedFiles(SyncRows::kEvernote, "other@evernote"));
    EXPECT_FALSE(SyncRows::hasSyncedFiles(SyncRows::kEvernote, "me"));
    // Live rows don't count, so the answer is 0 until the notes are moved to the trash.
    EXPECT_EQ(SyncRows::getDeletedSyncedFileCount(SyncRows::kEvernote), 0);
    Trash(data() + "/a.kvx");
    Trash(data() + "/b.kvx");
    Trash(data() + "/c.kvx");
    // The accounts are not told apart here: a.kvx of "me" and c.kvx of "you" make 2. For Evernote
    // it is b.kvx and c.kvx, so c.kvx is counted for both clouds.
    EXPECT_EQ(SyncRows::getDeletedSyncedFileCount(SyncRows::kNimbra), 2);
    EXPECT_EQ(SyncRows::getDeletedSyncedFileCount(SyncRows::kEvernote),
              2);  // whatever account_type
    std::vector<FileRecord> list;
    ASSERT_TRUE(SyncRows::getDeletedSyncedFileList(SyncRows::kEvernote, list));
    ASSERT_EQ(list.size(), 2u);
    for (const auto& r : list) EXPECT_EQ(r.deleted, 1);
}

TEST_F(SyncRowsTest, PurgeRemovesAnotherAccountsItemsAndKeepsTheUsersOwn) {
    IgnoreList ignore;
    // Another account's folder holding the user's local note stays, as a local folder.
    Add(data() + "/Shared", true, NimbraOf("old"));
    Add(data() + "/Shared/theirs.kvx", false, NimbraOf("old"));
    Add(data() + "/Shared/mine.kvx", false);
    // Another account's folder with only its own notes goes.
    Add(data() + "/Gone", true, NimbraOf("old"));
    Add(data() + "/Gone/g.kvx", false, NimbraOf("old"));
    Add(data() + "/Gone/Sub", true, NimbraOf("old"));
    Add(data() + "/Gone/Sub/h.kvx", false, NimbraOf("old"));
    // The signed-in account's items and local items stay.
    Add(data() + "/own.kvx", false, NimbraOf("new"));
    Add(data() + "/local.kvx", false);
    // Another account's note in the trash goes with its trash row.
    const std::string binned = Trash(Add(data() + "/trashed.kvx", false, NimbraOf("old")));
    // Thumbnail paths have to be fetched now, because the purge removes the page rows that name
    // them.
    const auto goneThumbs = Pages(data() + "/Gone/g.kvx");

    ASSERT_TRUE(SyncRows::purgeForeignAccountFiles("new", SyncRows::kNimbra, false, &ignore));
    FileRecord row;
    // A folder can't go while it holds something of the user's, so it loses its cloud columns
    // instead and turns local.
    ASSERT_TRUE(Live(data() + "/Shared", row));
    EXPECT_EQ(row.account_type, "local");
    EXPECT_EQ(row.account_name, "");
    EXPECT_TRUE(std::filesystem::is_directory(data() + "/Shared"));
    EXPECT_TRUE(Live(data() + "/Shared/mine.kvx", row));
    EXPECT_FALSE(AnyRow(data() + "/Shared/theirs.kvx", row));
    EXPECT_FALSE(Exists(data() + "/Shared/theirs.kvx"));
    // The whole subtree has to go, in the database and on disk, including the nested folder and
    // the note inside it.
    for (const char* gone : {"/Gone", "/Gone/g.kvx", "/Gone/Sub", "/Gone/Sub/h.kvx"}) {
        EXPECT_FALSE(AnyRow(data() + gone, row)) << gone;
        EXPECT_FALSE(std::filesystem::exists(data() + gone)) << gone;
    }
    EXPECT_FALSE(Exists(goneThumbs[0].thumbnailPath));
    EXPECT_TRUE(Live(data() + "/own.kvx", row));
    EXPECT_TRUE(Live(data() + "/local.kvx", row));
    EXPECT_TRUE(Exists(data() + "/local.kvx"));
    EXPECT_FALSE(AnyRow(binned, row));
    EXPECT_FALSE(Exists(binned));
    // A result of 0 means there was no trash record left to delete, so the purge had already
    // removed it along with the file row.
    EXPECT_EQ(FileDbOperation::deleteTrashRecord(binned), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PageInfo WHERE path LIKE '%Gone%'"), 0);
    // The watcher heard of every path deleted outside the trash.
    EXPECT_NE(std::find(ignore.own.begin(), ignore.own.end(), data() + "/Gone"), ignore.own.end());
    // A nested note is reported under its own path; a notice for the top folder alone would not
    // satisfy this check.
    EXPECT_NE(std::find(ignore.own.begin(), ignore.own.end(), data() + "/Gone/Sub/h.kvx"),
              ignore.own.end());
    // The purge must not use the other notice, which the listener collects separately.
    EXPECT_TRUE(ignore.sync.empty());
}

// With no account kept (a sign-out), every synchronised item goes, of either cloud and any
// account; a local note, and the synchronised folder holding it, stay.
TEST_F(SyncRowsTest, PurgeWithNoAccountKeptRemovesEverySyncedItemAndNoLocalOne) {
    IgnoreList ignore;
    Add(data() + "/mine.kvx", false, NimbraOf("me"));
    Add(data() + "/theirs.kvx", false, NimbraOf("you"));
    // This note has no Nimbra account at all, so it goes only if the purge looks at the Evernote
    // columns as well.
    Add(data() + "/ever.kvx", false, EvernoteOf);
    Add(data() + "/local.kvx", false);
    Add(data() + "/Synced", true, NimbraOf("me"));
    Add(data() + "/Synced/s.kvx", false, NimbraOf("me"));
    Add(data() + "/Mixed", true, NimbraOf("me"));
    // The local note is what saves its folder: Synced, whose one note is synchronised, is removed,
    // while Mixed stays.
    Add(data() + "/Mixed/kept.kvx", false);
    const std::string binned = Trash(Add(data() + "/trashed.kvx", false, NimbraOf("me")));

    ASSERT_TRUE(SyncRows::purgeForeignAccountFiles("", SyncRows::kNoAccount, false, &ignore));
    FileRecord row;
    for (const char* gone : {"/mine.kvx", "/theirs.kvx", "/ever.kvx", "/Synced", "/Synced/s.kvx"}) {
        EXPECT_FALSE(AnyRow(data() + gone, row)) << gone;
        EXPECT_FALSE(std::filesystem::exists(data() + gone)) << gone;
    }
    EXPECT_FALSE(AnyRow(binned, row));
    EXPECT_FALSE(Exists(binned));
    for (const char* kept : {"/local.kvx", "/Mixed/kept.kvx"}) {
        EXPECT_TRUE(Live(data() + kept, row)) << kept;
        EXPECT_TRUE(Exists(data() + kept)) << kept;
    }
    ASSERT_TRUE(Live(data() + "/Mixed", row));
    // Mixed was synchronised and is kept for its content, so its row has to stop naming a cloud.
    EXPECT_EQ(row.account_type, "local");
    EXPECT_NE(std::find(ignore.own.begin(), ignore.own.end(), data() + "/ever.kvx"),
              ignore.own.end());
    // Any other kind is refused and removes nothing.
    Add(data() + "/later.kvx", false, NimbraOf("me"));
    // The note is added after the successful purge, so its survival shows that the refused call
    // did no work before answering false.
    EXPECT_FALSE(SyncRows::purgeForeignAccountFiles("", 3, false, nullptr));
    EXPECT_TRUE(Live(data() + "/later.kvx", row));
}

TEST_F(SyncRowsTest, PurgeNeverDeletesOutsideItsFolders) {
    WriteFile(dir() / "canary.kvx", "canary");
    Folder(dir() / "outside");
    WriteFile(dir() / "outside/keep.kvx", "keep");
    // Crafted rows of another account that name things outside the data folder and the trash.
    for (const std::string& path : {dir() / "canary.kvx", data() + "/../canary.kvx",
                                    std::string("/"), trash() + "/../canary.kvx"}) {
        // MakeRow supplies a plausible row whose path is then overwritten. The row goes straight
        // into the database, so no file operation gets a chance to reject it. Two of the paths
        // start with the text of the data folder or the trash and climb out again through "..".
        FileRecord r = MakeRow(data() + "/", "x");
        r.path = path;
        NimbraOf("old")(r);
        ASSERT_TRUE(DbManager::insertFile(r));
    }
    FileRecord folder = MakeRow(data() + "/", "x", true);
    folder.path = dir() / "outside";
    NimbraOf("old")(folder);
    ASSERT_TRUE(DbManager::insertFile(folder));
    // The link sits inside the data folder and points above it, so the row for link/canary.kvx has
    // a harmless-looking path that reaches the canary.
    std::filesystem::create_directory_symlink(dir().path(), data() + "/link");
    FileRecord viaLink = MakeRow(data() + "/", "link/canary.kvx");
    NimbraOf("old")(viaLink);
    ASSERT_TRUE(DbManager::insertFile(viaLink));
    // Such rows are no reason for the purge to fail: it still answers true, while the files they
    // name stay untouched.
    ASSERT_TRUE(SyncRows::purgeForeignAccountFiles("new", SyncRows::kNimbra, false, nullptr));
    EXPECT_EQ(ReadFile(dir() / "canary.kvx"), "canary");
    EXPECT_EQ(ReadFile(dir() / "outside/keep.kvx"), "keep");
    // The link was not removed either, although a row names a path through it.
    EXPECT_TRUE(std::filesystem::is_symlink(data() + "/link"));
}

// The steps build on one another. The first gives a.kvx the key "k", the second detaches Nimbra by
// that key, the third clears Evernote, and by then a.kvx is a local note that the purge leaves
// alone. Changing their order changes what the final checks may expect.
TEST_F(SyncRowsTest, EveryStatementFailureLeavesTheRows) {
    Add(data() + "/Gone", true, NimbraOf("old"));
    Add(data() + "/Gone/g.kvx", false, NimbraOf("old"));
    Add(data() + "/a.kvx", false, [](FileRecord& r) {
        NimbraOf("old")(r);
        EvernoteOf(r);
    });
    Trash(Add(data() + "/t.kvx", false, NimbraOf("old")));
    const SyncRows::NimbraSyncValues v{"1", "a.kvx", "k", "nimbrasync", "old", "s"};
    const std::string key = "k";  // the key setNimbraSyncInfo gives a.kvx
    const struct {
        const char* name;
        // The bool results are turned into int so that one helper can run all the operations, with
        // 1 standing for success.
        std::function<int()> op;
    } steps[] = {
        {"setNimbraSyncInfo",
         [&] { return int(SyncRows::setNimbraSyncInfo(data() + "/a.kvx", v)); }},
        {"detachSyncedFile",
         [&] {
             // The path x.kvx has no row on purpose: the row must be found by the key alone. It
             // survives the detach because a.kvx is still linked to Evernote.
             return int(SyncRows::detachSyncedFile(data() + "/x.kvx", SyncRows::kNimbra, &key));
         }},
        {"clearSyncColumns",
         [&] { return int(SyncRows::clearSyncColumns(data() + "/a.kvx", SyncRows::kEvernote)); }},
        {"purgeForeignAccountFiles",
         [&] {
             return int(
                 SyncRows::purgeForeignAccountFiles("new", SyncRows::kNimbra, true, nullptr));
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(ExpectEveryStatementFailureLeavesRows(step.op), 1);
        // A step that failed leaves rows the next one doesn't expect, so going on would only add
        // misleading failures.
        if (HasFailure()) return;
    }
    // The files went with the purge that committed; the note detached from Nimbra stayed.
    EXPECT_FALSE(std::filesystem::exists(data() + "/Gone"));
    EXPECT_FALSE(Exists(trash() + "/t.kvx"));
    EXPECT_TRUE(Exists(data() + "/a.kvx"));
    FileRecord row;
    // The row is still there but names neither cloud: the second step cleared Nimbra and the third
    // cleared Evernote.
    ASSERT_TRUE(Live(data() + "/a.kvx", row));
    EXPECT_EQ(row.account_type, "local");
    EXPECT_EQ(row.EvernoteId, "");
}

// A sync record describes the file exactly: its size and modification time, as a regular file.
TEST_F(SyncRowsTest, ASyncRecordMatchesOnlyTheFileAsItWas) {
    const std::string path = data() + "/recorded.kvx";
    Note(path, MakeContent(1));
    const std::string record = RecordOf(path);
    EXPECT_TRUE(SyncRows::matchesSyncRecord(path, record));
    // The record is split at its first colon. With "812:M:S" the size is "812" and the rest is
    // ":M:S", colon included, so the pieces can be joined again with one of them changed.
    const std::string size = record.substr(0, record.find(':'));
    const std::string rest = record.substr(record.find(':'));
    // The link leads to the very file the record describes, so what gets it refused is being a
    // link.
    std::filesystem::create_symlink(path, data() + "/link.kvx");
    // Each entry changes one thing about a pair that matches. For the two-field record the rest
    // ":M:S" is cut to M, the text between its colons, which leaves "812:M". Malformed text must
    // be answered with false as well, just like a file that differs.
    const struct {
        std::string path, record, what;
    } refused[] = {
        {path, std::to_string(std::stoull(size) + 1) + rest, "another size"},
        {path, size + ":1:1700000000000", "another time"},
        {path, "", "no record"},
        {path, size + ":" + rest.substr(1, rest.rfind(':') - 1), "two fields"},
        {path, record + ":", "a fourth field"},
        {path, record + "x", "trailing text"},
        {path, "a:b:c", "not numbers"},
        {path, "-" + record, "a sign"},
        {data() + "/gone.kvx", record, "a missing file"},
        {data(), record, "a folder"},
        {data() + "/link.kvx", record, "a link to the file"},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(SyncRows::matchesSyncRecord(c.path, c.record)) << c.what;
}

}  // namespace

// Before the library leaves the cloud, the account's notes with unsent changes become local
// notes; clean ones, another account's and the other cloud's stay synced.
TEST_F(SyncRowsTest, UnsyncedChangesAreDetachedBeforeLeavingTheCloud) {
    // Only the mark is set here and no sync record, so the dirty flag and the missing record both
    // speak for keeping this note.
    auto dirty = [](FileRecord& r) {
        NimbraOf("me")(r);
        r.dirty = 1;
    };
    const std::string changed = Add(data() + "/changed.kvx", false, dirty);
    const std::string clean = Add(data() + "/clean.kvx", false, SyncedNimbraOf("me"));
    // Saved again after its sync: the save's row refresh leaves no mark, the file tells.
    const std::string edited = Add(data() + "/edited.kvx", false, SyncedNimbraOf("me"));
    {
        // Appending changes the size, so the record stored a moment ago no longer fits. The
        // enclosing block closes the stream, which puts the bytes on disk before the notes are
        // counted.
        std::ofstream more(edited, std::ios::binary | std::ios::app);
        more << "saved again";
    }
    // Synced without a record of the file: nothing shows it unchanged, so it is kept.
    const std::string unrecorded = Add(data() + "/unrecorded.kvx", false, NimbraOf("me"));
    const std::string theirs = Add(data() + "/theirs.kvx", false, [](FileRecord& r) {
        NimbraOf("you")(r);
        r.dirty = 1;
    });
    const std::string evernote = Add(data() + "/evernote.kvx", false, [](FileRecord& r) {
        EvernoteOf(r);
        r.dirty = 1;
    });
    // The three are changed.kvx, edited.kvx and unrecorded.kvx. The clean note matches its record,
    // and the dirty notes of "you" and of Evernote belong to other accounts.
    EXPECT_EQ(SyncRows::countUnsyncedNotes(SyncRows::kNimbra, "me"), 3);
    EXPECT_EQ(SyncRows::detachUnsyncedNotes(SyncRows::kNimbra, "me"), 3);
    // Detached rows no longer name the account, so they drop out of the count, and repeating the
    // detach further down finds 0.
    EXPECT_EQ(SyncRows::countUnsyncedNotes(SyncRows::kNimbra, "me"), 0);
    FileRecord row;
    for (const std::string& kept : {changed, edited, unrecorded}) {
        ASSERT_TRUE(AnyRow(kept, row)) << kept;
        EXPECT_NE(row.account_type, "nimbrasync") << kept;
        EXPECT_EQ(row.account_name, "") << kept;
    }
    ASSERT_TRUE(AnyRow(clean, row));
    // The clean note keeps its account, so a purge can still recognise it as synchronised.
    EXPECT_EQ(row.account_name, "me");
    ASSERT_TRUE(AnyRow(theirs, row));
    EXPECT_EQ(row.account_name, "you");
    EXPECT_EQ(SyncRows::detachUnsyncedNotes(SyncRows::kEvernote, "other@evernote"), 1);
    ASSERT_TRUE(AnyRow(evernote, row));
    EXPECT_EQ(row.EvernoteId, "");
    EXPECT_EQ(SyncRows::detachUnsyncedNotes(SyncRows::kNimbra, "me"), 0);
    // An unknown kind gives -1, which a caller can tell from 0, the answer when there was nothing
    // to detach.
    EXPECT_EQ(SyncRows::detachUnsyncedNotes(7, "me"), -1);
}
