// The recycle bin over a real database and real notes: naming, the checks before a delete, the
// confirmations' counts, restore's questions and origins, and stored paths that try to escape.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "FolderFileList/FolderFileList.h"
#include "RecycleBinFixture.h"
#include "kavel_test/KillAtPoint.h"

namespace fs = std::filesystem;
using file_ops_test::RecycleBinTest;
using FileOps::PasswordAnswer;
using FileOps::RecycleBin;

// The number goes before a file's last extension: "a.b.kvx" with 1 gives "a.b_1.kvx", and a file
// without a dot, "plain" with 3, takes it at the end. A folder's dot belongs to its name, so "W.x"
// with 2 gives "W.x_2" and not "W_2.x". Number 0 returns the path unchanged, which makes it the
// first candidate when a free name is looked for.
TEST(RecycleBinNames, NumberedBinPaths) {
    const struct {
        const char* path;
        bool file;
        int n;
        const char* expected;
    } cases[] = {
        {"/t/n.kvx", true, 0, "/t/n.kvx"},       {"/t/n.kvx", true, 2, "/t/n_2.kvx"},
        {"/t/a.b.kvx", true, 1, "/t/a.b_1.kvx"}, {"/t/plain", true, 3, "/t/plain_3"},
        {"/t/Work", false, 1, "/t/Work_1"},      {"/t/W.x", false, 2, "/t/W.x_2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecycleBin::numberedBinPath(c.path, c.file, c.n), c.expected) << c.path;
}

// The two occupying files are written straight to disk and get no rows, so the disk alone must be
// enough to make a name count as taken. With n.kvx and n_1.kvx there, numbers 0 and 1 fail and the
// note lands on n_2.kvx.
TEST_F(RecycleBinTest, ANoteWhoseNamesAreTakenGoesToTheNextFreeName) {
    FolderWithRow(data());
    const std::string note = NoteWithRows(data() + "/n.kvx", 2);
    for (const char* taken : {"/n.kvx", "/n_1.kvx"}) kavel_test::WriteFile(trash() + taken, "x");
    const auto result = bin_->deleteItems({note});
    ASSERT_TRUE(result.ran);
    ASSERT_EQ(binHost_.confirmations.size(), 1u);
    EXPECT_EQ(binHost_.confirmations[0].kind, FileOps::kConfirmDelete);
    EXPECT_EQ(binHost_.confirmations[0].notes, 1);
    EXPECT_FALSE(fs::exists(note));
    EXPECT_FALSE(HasRow(note));
    EXPECT_TRUE(InBin(trash() + "/n_2.kvx"));
    // The page rows follow the note to its numbered name: the two made under the library path are
    // counted under the bin path.
    EXPECT_EQ(PageRows(trash() + "/n_2.kvx"), 2);
    EXPECT_EQ(kavel_test::ReadFile(trash() + "/n.kvx"), "x");
    EXPECT_TRUE(journal_->pending().empty());
}

// Only the top folder is numbered. "F" is taken in the bin, so the tree goes to "F_1" and
// everything inside keeps its own name below it. Each entry inside needs a bin row as well,
// because InBin wants both the row and the path on disk.
TEST_F(RecycleBinTest, AFolderWhoseNameIsTakenGoesWholeWithItsRows) {
    FolderWithRow(data());
    FolderWithRow(data() + "/F");
    FolderWithRow(data() + "/F/S");
    NoteWithRows(data() + "/F/a.kvx");
    NoteWithRows(data() + "/F/S/b.kvx", 3);
    fs::create_directories(trash() + "/F");
    ASSERT_TRUE(bin_->deleteItems({data() + "/F"}).ran);
    // The dialog counts the selected items: F holds the folder S, yet the count is 1.
    EXPECT_EQ(binHost_.confirmations[0].folders, 1);
    EXPECT_FALSE(fs::exists(data() + "/F"));
    for (const char* path : {"/F_1", "/F_1/S", "/F_1/a.kvx", "/F_1/S/b.kvx"})
        EXPECT_TRUE(InBin(trash() + path)) << path;
    EXPECT_EQ(PageRows(trash() + "/F_1/S/b.kvx"), 3);
    EXPECT_TRUE(LiveRows() == std::vector<std::string>{}) << LiveRows().size();
    // The bin lists the folder, not what is inside it.
    std::vector<std::string> listed;
    FolderFileList list;
    std::vector<const FileRecord*> rows;
    // The short circuit matters here: listTrash runs only on a list whose construct succeeded.
    ASSERT_TRUE(list.construct(trash()) && list.listTrash(rows, 1, false));
    for (const FileRecord* row : rows) listed.push_back(row->path);
    EXPECT_EQ(listed, std::vector<std::string>{trash() + "/F_1"});
}

// A wrong password asks again for the same note, while a cancel ends the asking. Wrong, Wrong,
// Right makes three prompts and a delete; Wrong, Cancel makes two and leaves the note where it
// was.
TEST_F(RecycleBinTest, OneLockedNoteIsAskedUntilRightOrCancel) {
    const struct {
        std::vector<PasswordAnswer> answers;
        int prompts;
        bool deleted;
    } cases[] = {
        {{PasswordAnswer::Wrong, PasswordAnswer::Wrong, PasswordAnswer::Right}, 3, true},
        {{PasswordAnswer::Wrong, PasswordAnswer::Cancel}, 2, false},
    };
    FolderWithRow(data());
    for (const auto& c : cases) {
        const std::string note = LockedNote(data() + "/locked.kvx");
        // Clears the prompts, confirmations and answers of the round before, so the counts below
        // belong to one case. The host is assigned in place, and bin_ goes on using the same
        // object.
        binHost_ = {};
        binHost_.passwords.assign(c.answers.begin(), c.answers.end());
        bin_->deleteItems({note});
        EXPECT_EQ(static_cast<int>(binHost_.prompts.size()), c.prompts);
        // The host records "path|title"; the title is the file name without its extension.
        EXPECT_EQ(binHost_.prompts[0], note + "|locked");
        EXPECT_EQ(fs::exists(note), !c.deleted);
        // The password comes before the confirmation, so a cancelled prompt leaves no confirmation
        // behind.
        EXPECT_EQ(binHost_.confirmations.size(), c.deleted ? 1u : 0u);
        EXPECT_EQ(InBin(trash() + "/locked.kvx"), c.deleted);
        // The next case expects nothing at this bin path. A file left here by the first case would
        // make InBin true and fail the second.
        if (c.deleted) fs::remove(trash() + "/locked.kvx");
    }
}

// An open note blocks its own delete and that of a folder holding it at any selected level above.
// A single selection is answered with a message number, several with one text that names what
// stayed.
TEST_F(RecycleBinTest, OpenNotesStayUnderTheirEditors) {
    FolderWithRow(data());
    const std::string open = NoteWithRows(data() + "/open.kvx");
    const std::string other = NoteWithRows(data() + "/other.kvx");
    FolderWithRow(data() + "/Busy");
    const std::string inside = NoteWithRows(data() + "/Busy/in.kvx");
    binHost_.openNotes = {open, inside};
    // One open note: message 142, nothing asked, nothing moved.
    EXPECT_FALSE(bin_->deleteItems({open}).ran);
    EXPECT_EQ(binHost_.messages, std::vector<int>{FileOps::kMessageNoteOpen});
    EXPECT_TRUE(binHost_.confirmations.empty());
    EXPECT_TRUE(fs::exists(open));
    // Several: the open note and the folder holding one are kept and named; the rest moves.
    binHost_.messages.clear();
    binHost_.texts.clear();
    const auto result = bin_->deleteItems({open, other, data() + "/Busy"});
    // "ran" tells that the operation went ahead, not that everything moved: two of the three items
    // are kept here.
    EXPECT_TRUE(result.ran);
    // A folder is reported by its own path and not by the open note inside it, and the kept items
    // stand in the order they were passed in.
    EXPECT_EQ(result.kept, (std::vector<std::string>{open, data() + "/Busy"}));
    EXPECT_TRUE(fs::exists(open) && HasRow(open));
    EXPECT_TRUE(fs::exists(inside) && HasRow(inside));
    EXPECT_TRUE(InBin(trash() + "/other.kvx"));
    ASSERT_EQ(binHost_.texts.size(), 1u);
    EXPECT_NE(binHost_.texts[0].find("open.kvx"), std::string::npos);
    EXPECT_NE(binHost_.texts[0].find("Busy"), std::string::npos);
}

// F is split. The locked note needs F and F/S to stay in the library with their rows, while the
// two free notes go to the bin under folders of the same names. Both folders therefore exist on
// both sides afterwards, each side with its own rows.
TEST_F(RecycleBinTest, AFolderWithACancelledLockedNoteStaysWithThatNote) {
    FolderWithRow(data());
    FolderWithRow(data() + "/F");
    FolderWithRow(data() + "/F/S");
    const std::string locked = LockedNote(data() + "/F/S/locked.kvx");
    NoteWithRows(data() + "/F/S/free.kvx");
    NoteWithRows(data() + "/F/top.kvx");
    binHost_.passwords = {PasswordAnswer::Cancel};
    ASSERT_TRUE(bin_->deleteItems({data() + "/F"}).ran);
    // The host answers Cancel when its list is empty, so a repeated prompt would not hang or fail
    // by itself; this count is what shows that the note was asked about once.
    EXPECT_EQ(binHost_.prompts.size(), 1u);
    EXPECT_TRUE(fs::exists(locked) && HasRow(locked));
    EXPECT_TRUE(HasRow(data() + "/F") && HasRow(data() + "/F/S"));
    EXPECT_FALSE(fs::exists(data() + "/F/top.kvx"));
    EXPECT_FALSE(fs::exists(data() + "/F/S/free.kvx"));
    for (const char* path : {"/F", "/F/S", "/F/top.kvx", "/F/S/free.kvx"})
        EXPECT_TRUE(InBin(trash() + path)) << path;
    EXPECT_TRUE(journal_->pending().empty());
}

TEST_F(RecycleBinTest, ADeclinedConfirmationChangesNothing) {
    FolderWithRow(data());
    const std::string note = NoteWithRows(data() + "/n.kvx");
    binHost_.confirmAnswer = false;
    EXPECT_FALSE(bin_->deleteItems({note}).ran);
    EXPECT_TRUE(fs::exists(note) && HasRow(note));
    EXPECT_FALSE(bin_->deleteItems({data()}).ran);  // the data folder itself: nothing, no dialog
    // Still the one confirmation from the declined delete, so the second call opened no dialog.
    EXPECT_EQ(binHost_.confirmations.size(), 1u);
}

TEST_F(RecycleBinTest, EmptyRemovesForGoodAndAsksOnlyWhenSomethingExists) {
    FolderWithRow(data());
    FolderWithRow(data() + "/F");
    NoteWithRows(data() + "/F/a.kvx");
    const std::string note = NoteWithRows(data() + "/n.kvx");
    ASSERT_TRUE(bin_->deleteItems({note, data() + "/F"}).ran);
    // The delete above has asked its own confirmation; without this the counts below would include
    // it.
    binHost_.confirmations.clear();
    EXPECT_FALSE(bin_->emptyItems({trash() + "/gone.kvx"}, false).ran);
    EXPECT_TRUE(binHost_.confirmations.empty());
    const auto result = bin_->emptyItems({trash() + "/n.kvx", trash() + "/F"}, false);
    ASSERT_TRUE(result.ran);
    ASSERT_EQ(binHost_.confirmations.size(), 1u);
    EXPECT_EQ(binHost_.confirmations[0].kind, FileOps::kConfirmEmpty);
    // One note and one folder: a.kvx inside F is not added to the notes, or this would be 2.
    EXPECT_EQ(binHost_.confirmations[0].notes, 1);
    EXPECT_EQ(binHost_.confirmations[0].folders, 1);
    EXPECT_FALSE(fs::exists(trash() + "/n.kvx"));
    EXPECT_FALSE(fs::exists(trash() + "/F"));
    // The prefix match also finds rows below F, so rows left for the folder's contents would show
    // up here, not just those of the two selected items.
    EXPECT_TRUE(Sql("SELECT path FROM Files WHERE path LIKE '" + trash() + "%'").empty());
    EXPECT_TRUE(Sql("SELECT DeletedPath FROM DeletedFiles").empty());
    EXPECT_EQ(PageRows(trash() + "/F/a.kvx"), 0);
}

// The note is deleted before its folder so that the bin holds two separate entries, n.kvx and an A
// that contains only B. Restoring the note first then has to make A and A/B again, and restoring A
// afterwards meets folders that already exist.
TEST_F(RecycleBinTest, RestoreAsksEvenWithNothingCountedAndRecreatesTheOrigin) {
    FolderWithRow(data());
    FolderWithRow(data() + "/A");
    FolderWithRow(data() + "/A/B");
    const std::string note = NoteWithRows(data() + "/A/B/n.kvx", 2);
    ASSERT_TRUE(bin_->deleteItems({note}).ran);
    ASSERT_TRUE(bin_->deleteItems({data() + "/A"}).ran);
    binHost_.confirmations.clear();
    binHost_.confirmAnswer = false;
    // Nothing exists at this path, yet restore asks, with counts of zero, where emptying would
    // return without a dialog. The host declines, so the bin is unchanged for the next steps.
    bin_->restoreItems({trash() + "/nothing.kvx"}, false);
    ASSERT_EQ(binHost_.confirmations.size(), 1u);
    EXPECT_EQ(binHost_.confirmations[0].kind, FileOps::kConfirmRestore);
    EXPECT_EQ(binHost_.confirmations[0].notes + binHost_.confirmations[0].folders, 0);
    binHost_.confirmAnswer = true;
    // The note first: its origin's folders are gone and made again with their rows.
    ASSERT_TRUE(bin_->restoreItems({trash() + "/n.kvx"}, false).ran);
    EXPECT_TRUE(fs::exists(note) && HasRow(note));
    EXPECT_EQ(PageRows(note), 2);
    EXPECT_TRUE(HasRow(data() + "/A") && HasRow(data() + "/A/B"));
    EXPECT_FALSE(fs::exists(trash() + "/n.kvx"));
    // The folder now restores into the existing "A", entry by entry.
    const auto result = bin_->restoreItems({trash() + "/A"}, false);
    // B exists on both sides too, so it has to merge like A: nothing is kept, and the bin's copy
    // of the tree and its rows are gone.
    EXPECT_TRUE(result.kept.empty());
    EXPECT_FALSE(fs::exists(trash() + "/A"));
    EXPECT_TRUE(Sql("SELECT DeletedPath FROM DeletedFiles").empty());
    EXPECT_TRUE(journal_->pending().empty());
}

TEST_F(RecycleBinTest, RestoringOverExistingNotesAsksOncePerNoteUntilApplyToAll) {
    FolderWithRow(data());
    std::vector<std::string> bins;
    for (const char* name : {"/a.kvx", "/b.kvx", "/c.kvx"}) {
        // The page count tells the two notes of one name apart later: the deleted one has 1 page
        // row, the live one made below has 3.
        const std::string note = NoteWithRows(data() + name);
        ASSERT_TRUE(bin_->deleteItems({note}).ran);
        bins.push_back(trash() + name);
        NoteWithRows(data() + name, 3);  // a new note of the same name
    }
    // The first value is whether to replace, the second whether that holds for the rest. The first
    // answer declines a.kvx alone; the second accepts b.kvx and covers c.kvx. That is why three
    // clashes lead to two questions.
    binHost_.answers = {{false, false}, {true, true}};
    const auto result = bin_->restoreItems(bins, false);
    ASSERT_EQ(binHost_.questions.size(), 2u);
    EXPECT_TRUE(binHost_.questions[0].showApplyAll);
    // The question shows the path relative to the data folder, with its leading slash.
    EXPECT_EQ(binHost_.questions[0].name, "/a.kvx");
    EXPECT_EQ(result.kept, std::vector<std::string>{trash() + "/a.kvx"});
    // b and c replaced the live notes in one rename each: one note, the bin's, with its rows.
    for (const char* name : {"/b.kvx", "/c.kvx"}) {
        EXPECT_FALSE(fs::exists(trash() + name));
        EXPECT_EQ(PageRows(data() + name), 1) << name;
    }
    // The declined note keeps its live version, the one with 3 page rows.
    EXPECT_EQ(PageRows(data() + "/a.kvx"), 3);
    // A single restore never shows the box.
    binHost_.questions.clear();
    binHost_.answers = {{false, false}};
    bin_->restoreItems({trash() + "/a.kvx"}, false);
    ASSERT_EQ(binHost_.questions.size(), 1u);
    EXPECT_FALSE(binHost_.questions[0].showApplyAll);
}

TEST_F(RecycleBinTest, OriginsAreExactAndStayInsideTheDataFolder) {
    FolderWithRow(data());
    FolderWithRow(data() + "/Work");
    FolderWithRow(data() + "/Gone");
    const std::string work = NoteWithRows(data() + "/Work/w.kvx");
    const std::string gone = NoteWithRows(data() + "/Gone/g.kvx");
    ASSERT_TRUE(bin_->deleteItems({data() + "/Work", gone}).ran);
    // This remove takes only an empty folder, which Gone is once its single note has been deleted.
    fs::remove(data() + "/Gone");
    // Differs from the deleted "Work" only in case, so the test needs a file system that tells the
    // two apart. A lookup ignoring case would merge the restored folder into this one.
    FolderWithRow(data() + "/work");
    kavel_test::WriteFile(data() + "/Gone", "now a file");
    ASSERT_TRUE(bin_->restoreItems({trash() + "/Work", trash() + "/g.kvx"}, false).ran);
    // "Work" comes back as "Work", beside "work"; the note whose folder is now a file goes to
    // the data folder.
    EXPECT_TRUE(fs::exists(work) && HasRow(work));
    // Nothing of "Work" was merged into its lower-case neighbour.
    EXPECT_TRUE(fs::is_empty(data() + "/work"));
    EXPECT_TRUE(fs::exists(data() + "/g.kvx") && HasRow(data() + "/g.kvx"));
    EXPECT_EQ(kavel_test::ReadFile(data() + "/Gone"), "now a file");
}

// A path is judged by where it leads and not by how it begins. The list has absolute paths
// elsewhere, a ".." that climbs out of the bin, a link inside the bin and a file reached through
// that link. Several of them start with the bin's path, so a plain prefix check would let them
// through.
TEST_F(RecycleBinTest, StoredPathsThatEscapeAreNeverActedOn) {
    FolderWithRow(data());
    const std::string outside = dir().path() + "/outside";
    fs::create_directories(outside);
    kavel_test::WriteFile(outside + "/keep.kvx", "keep");
    ASSERT_EQ(::symlink(outside.c_str(), (trash() + "/link").c_str()), 0);
    const std::string note = NoteWithRows(data() + "/n.kvx");
    ASSERT_TRUE(bin_->deleteItems({note}).ran);
    // A bin row whose origin lies outside the data folder restores into the data folder.
    Sql("UPDATE DeletedFiles SET OriginPath = '/etc/n.kvx', OriginFolder = '/etc/'");
    const std::vector<std::string> escaping = {"/etc/passwd", trash() + "/../outside/keep.kvx",
                                               trash() + "/link", trash() + "/link/keep.kvx",
                                               "/home/someone/Kavel_DeleteItem/x.kvx"};
    for (const std::string& path : escaping) {
        auto result = bin_->emptyItems({path}, false);
        // Emptying may refuse such a path before it starts or run and keep it; both count as
        // leaving it alone. Restore has to report it as kept either way.
        if (result.ran) {
            EXPECT_EQ(result.kept, std::vector<std::string>{path});
        }
        result = bin_->restoreItems({path}, false);
        EXPECT_EQ(result.kept, std::vector<std::string>{path});
    }
    EXPECT_EQ(kavel_test::ReadFile(outside + "/keep.kvx"), "keep");
    // The link itself must survive as well, not just the file behind it.
    EXPECT_TRUE(fs::is_symlink(trash() + "/link"));
    // The stored origin is now /etc/n.kvx, so the note goes to the data folder under its own name,
    // which happens to be the path it was deleted from.
    ASSERT_TRUE(bin_->restoreItems({trash() + "/n.kvx"}, false).ran);
    EXPECT_TRUE(fs::exists(note) && HasRow(note));
}

TEST_F(RecycleBinTest, AcrossFileSystemsTheCopyIsPlacedBeforeTheOriginalGoes) {
    FolderWithRow(data());
    FolderWithRow(data() + "/F");
    const std::string inside = NoteWithRows(data() + "/F/a.kvx", 2);
    const std::string note = NoteWithRows(data() + "/n.kvx");
    // A step for which the hook returns false fails. Failing "same-device" makes two folders on
    // one disk count as separate file systems, so the copying path runs without a second mount;
    // every other step goes on as usual.
    FileOps::SetFaultHook([](const char* step) { return std::string(step) != "same-device"; });
    ASSERT_TRUE(bin_->deleteItems({note, data() + "/F"}).ran);
    EXPECT_TRUE(InBin(trash() + "/n.kvx") && !fs::exists(note));
    EXPECT_TRUE(InBin(trash() + "/F/a.kvx") && !fs::exists(data() + "/F"));
    EXPECT_EQ(PageRows(trash() + "/F/a.kvx"), 2);
    ASSERT_TRUE(bin_->restoreItems({trash() + "/n.kvx", trash() + "/F"}, false).ran);
    EXPECT_TRUE(fs::exists(note) && HasRow(note));
    EXPECT_TRUE(fs::exists(inside) && HasRow(inside) && HasRow(data() + "/F"));
    EXPECT_FALSE(fs::exists(trash() + "/F"));
    EXPECT_TRUE(journal_->pending().empty());
}

TEST_F(RecycleBinTest, AFailedCopyIntoTheBinKeepsTheNote) {
    FolderWithRow(data());
    FolderWithRow(data() + "/F");
    const std::string inside = NoteWithRows(data() + "/F/a.kvx");
    const std::string note = NoteWithRows(data() + "/n.kvx");
    const std::string bytes = kavel_test::ReadFile(note);
    // Another file system and a full disk: every copy fails while it is written.
    FileOps::SetFaultHook([](const char* step) {
        return std::string(step) != "same-device" && std::string(step) != "copy-written";
    });
    const auto result = bin_->deleteItems({note, data() + "/F"});
    EXPECT_EQ(result.kept, std::vector<std::string>{note});
    // The original must be unchanged byte for byte, because it is removed only after its copy has
    // been placed.
    EXPECT_EQ(kavel_test::ReadFile(note), bytes);
    EXPECT_TRUE(HasRow(note) && HasRow(inside) && HasRow(data() + "/F"));
    EXPECT_TRUE(fs::exists(inside));
    // No partial copy may stand under a final name in the bin, and the journal must have nothing
    // left to replay.
    EXPECT_FALSE(fs::exists(trash() + "/n.kvx"));
    EXPECT_FALSE(fs::exists(trash() + "/F/a.kvx"));
    EXPECT_TRUE(journal_->pending().empty());
}

// "taken" is how many names are occupied, counting from number 0. With 4, the names n.kvx,
// n_1.kvx, n_2.kvx and n_3.kvx exist and the note goes to n_4.kvx.
TEST_F(RecycleBinTest, BinNamesTakenUpToTheThirdAreSkipped) {
    FolderWithRow(data());
    const struct {
        bool folder;
        int taken;
        const char* expected;
    } cases[] = {
        {false, 0, "/n.kvx"}, {false, 1, "/n_1.kvx"}, {false, 4, "/n_4.kvx"},
        {true, 0, "/F"},      {true, 1, "/F_1"},      {true, 4, "/F_4"},
    };
    for (const auto& c : cases) {
        // Each round starts from an empty bin on disk, so names from the case before do not shift
        // the numbers.
        fs::remove_all(trash());
        fs::create_directories(trash());
        // The occupied names are made as folders even for the note cases: a folder called n.kvx
        // blocks that name just as a file would. Taking them from numberedBinPath keeps them in
        // step with the names the delete tries.
        for (int n = 0; n < c.taken; ++n)
            fs::create_directories(
                RecycleBin::numberedBinPath(trash() + (c.folder ? "/F" : "/n.kvx"), !c.folder, n));
        const std::string item =
            c.folder ? FolderWithRow(data() + "/F") : NoteWithRows(data() + "/n.kvx");
        ASSERT_TRUE(bin_->deleteItems({item}).ran);
        EXPECT_TRUE(InBin(trash() + c.expected)) << c.expected;
        EXPECT_FALSE(fs::exists(item));
    }
}

TEST_F(RecycleBinTest, TenThousandVanishedEntriesAskNothingAndRestoreNothing) {
    std::vector<std::string> paths;
    for (int i = 0; i < 10000; ++i) paths.push_back(trash() + "/gone" + std::to_string(i) + ".kvx");
    // With no entry on disk there is nothing to remove, so emptying returns before the dialog.
    EXPECT_FALSE(bin_->emptyItems(paths, false).ran);
    EXPECT_TRUE(binHost_.confirmations.empty());
    // The host accepts here, so restore goes through all 10000 paths, and each vanished one has to
    // come back as kept rather than be dropped silently.
    const auto result = bin_->restoreItems(paths, false);
    ASSERT_EQ(binHost_.confirmations.size(), 1u);
    EXPECT_EQ(binHost_.confirmations[0].kind, FileOps::kConfirmRestore);
    EXPECT_EQ(binHost_.confirmations[0].notes + binHost_.confirmations[0].folders, 0);
    EXPECT_EQ(result.kept.size(), paths.size());
}

TEST_F(RecycleBinTest, ANoteOpenedMeanwhileIsNotReplaced) {
    FolderWithRow(data());
    const std::string note = NoteWithRows(data() + "/n.kvx");
    ASSERT_TRUE(bin_->deleteItems({note}).ran);
    NoteWithRows(note, 3);
    binHost_.openNotes = {note};
    // A "replace" answer is waiting, so a question asked by mistake would be accepted and the live
    // note lost. The open note has to be noticed before the question, which leaves this answer
    // unused.
    binHost_.answers = {{true, false}};
    const auto result = bin_->restoreItems({trash() + "/n.kvx"}, false);
    EXPECT_EQ(result.kept, std::vector<std::string>{trash() + "/n.kvx"});
    EXPECT_TRUE(binHost_.questions.empty());
    // Still the live note's 3 page rows; the one in the bin has 1.
    EXPECT_EQ(PageRows(note), 3);
    EXPECT_TRUE(InBin(trash() + "/n.kvx"));
}

// A read-only bin: the rename is refused and the note stays with its rows. The child drops to
// the unprivileged user first when the test runs as root (root passes every permission check).
TEST_F(RecycleBinTest, AReadOnlyBinKeepsTheNote) {
    FolderWithRow(data());
    const std::string note = NoteWithRows(data() + "/n.kvx");
    // Closed before the child starts, so that no open database connection is carried into it.
    DbManager::closeThreadConnection();
    // The unprivileged child must still be able to write the library, the database and the
    // journal. Otherwise the delete could fail for another reason than the bin, and the test would
    // prove nothing.
    for (const auto& entry : fs::recursive_directory_iterator(dir().path()))
        fs::permissions(entry.path(),
                        entry.is_directory() ? fs::perms::all
                                             : fs::perms::owner_read | fs::perms::owner_write |
                                                   fs::perms::group_read | fs::perms::group_write |
                                                   fs::perms::others_read | fs::perms::others_write,
                        fs::perm_options::add);
    // The iterator yields what is below the folder but not the folder itself.
    fs::permissions(dir().path(), fs::perms::all, fs::perm_options::add);
    // Has to come after the loop, which would add the write permission again. "replace" drops
    // every write bit, while read and execute stay so that the bin can still be listed and
    // entered.
    fs::permissions(trash(),
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    const int status = kavel_test::RunInChild([&] {
        constexpr uid_t kNobody = 65534;
        // The group goes first: once the user id is no longer root, the process may not change its
        // group. Exit code 3 sets a failed drop apart from 1, a delete with the wrong result.
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(3);
        // The child uses its own host, journal and bin and reports through its exit code, since a
        // failed expectation recorded in the child would not reach the parent's test result.
        file_ops_test::BinHost host;
        FileOps::OperationJournal journal(journal_->path());
        RecycleBin recycle(host, journal);
        const auto result = recycle.deleteItems({note});
        ::_exit(result.kept == std::vector<std::string>{note} ? 0 : 1);
    });
    // Gives the owner write access back, without which nothing in the bin could be created or
    // removed later.
    fs::permissions(trash(), fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(status, 0);
    // The refused move must not leave a temporary file or a part of the note behind either.
    EXPECT_TRUE(fs::is_empty(trash()));
    EXPECT_TRUE(fs::exists(note) && HasRow(note));
}
