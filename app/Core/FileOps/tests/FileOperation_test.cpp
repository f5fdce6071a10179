// Copy, cut and paste, rename and folder removal over real notes and the real database.

#include "FileOperation/FileOperation.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "FileOpsFixture.h"
#include "kavel_test/KillAtPoint.h"

namespace fs = std::filesystem;
using file_ops_test::FileOpsTest;
using FileOps::FileOperation;
using kavel_test::ReadFile;

namespace {

bool FailCopyOpened(const char* step) {
    return std::string(step) != "copy-opened";
}

bool OtherDevice(const char* step) {
    return std::string(step) != "same-device";
}

}  // namespace

// Numbered copies: into its own folder a note gets " - Copy (N)" before its extension, with the
// first N that is free; a folder pasted into its own parent gets the same suffix at its end.
TEST_F(FileOpsTest, CopiesIntoTheirOwnFolderGetNumberedNames) {
    const std::string folder = FolderWithRow(data() + "/Work");
    struct Case {
        std::string name;
        bool isFolder;
        std::vector<std::string> expected;  // after the first and second paste
    } cases[] = {
        {"n.kvx", false, {"n - Copy (1).kvx", "n - Copy (2).kvx"}},
        {"a.b.kvx", false, {"a.b - Copy (1).kvx", "a.b - Copy (2).kvx"}},
        {"Sub", true, {"Sub - Copy (1)", "Sub - Copy (2)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = folder + "/" + c.name;
        if (c.isFolder) {
            FolderWithRow(source);
            NoteWithRows(source + "/inner.kvx");
        } else {
            NoteWithRows(source);
        }
        for (const std::string& expected : c.expected) {
            const auto result = Paste({source}, true, folder);
            EXPECT_EQ(result.summaryKind, FileOps::kSummaryCopied);
            EXPECT_EQ(result.lastPasted, folder + "/" + expected);
            EXPECT_TRUE(fs::exists(folder + "/" + expected));
            EXPECT_TRUE(HasRow(folder + "/" + expected));
            if (c.isFolder) {
                EXPECT_EQ(ReadFile(folder + "/" + expected + "/inner.kvx"),
                          ReadFile(source + "/inner.kvx"));
                EXPECT_TRUE(HasRow(folder + "/" + expected + "/inner.kvx"));
            } else {
                EXPECT_EQ(ReadFile(folder + "/" + expected), ReadFile(source));
                EXPECT_EQ(PageRows(folder + "/" + expected), PageRows(source));
            }
        }
    }
    EXPECT_TRUE(host_.messages.empty());
    EXPECT_TRUE(journal_->pending().empty());
    EXPECT_FALSE(fs::exists(journal_->path()) && fs::file_size(journal_->path()) > 0);
}

// Refused pastes: each shows its message in the check pass, writes nothing and reports the
// failure summary with the full counts of the list.
TEST_F(FileOpsTest, RefusedPastesWarnAndCountAsFailed) {
    const std::string work = FolderWithRow(data() + "/Work");
    const std::string sub = FolderWithRow(work + "/Sub");
    const std::string work2 = FolderWithRow(data() + "/Work2");
    const std::string note = NoteWithRows(work + "/n.kvx");
    struct Case {
        const char* name;
        std::vector<std::string> items;
        bool copy;
        std::string destination;
        std::vector<int> messages;
        int kind;
        int files;
        int folders;
    } cases[] = {
        {"note cut into its own folder",
         {note},
         false,
         work,
         {FileOps::kMessageSamePath},
         FileOps::kSummaryMoveFailed,
         1,
         0},
        {"folder copied into itself",
         {work},
         true,
         work,
         {FileOps::kMessageSubfolder},
         FileOps::kSummaryCopyFailed,
         0,
         1},
        {"folder copied into its subfolder",
         {work},
         true,
         sub,
         {FileOps::kMessageSubfolder},
         FileOps::kSummaryCopyFailed,
         0,
         1},
        {"folder cut into its own parent",
         {sub},
         false,
         work,
         {FileOps::kMessageSameFolder},
         FileOps::kSummaryMoveFailed,
         0,
         1},
        {"folder and note into the folder",
         {work, note},
         false,
         work,
         {FileOps::kMessageSubfolder, FileOps::kMessageSamePath},
         FileOps::kSummaryMoveFailed,
         1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_.messages.clear();
        const auto files = FilesOnDisk();
        const auto rows = LiveRows();
        const auto result = Paste(c.items, c.copy, c.destination);
        EXPECT_EQ(host_.messages, c.messages);
        EXPECT_EQ(result.summaryKind, c.kind);
        EXPECT_EQ(result.files, c.files);
        EXPECT_EQ(result.folders, c.folders);
        EXPECT_EQ(FilesOnDisk(), files);
        EXPECT_EQ(LiveRows(), rows);
    }
    // "Work2" only begins like "Work": it is no subfolder of it.
    const auto result = Paste({work}, true, work2);
    EXPECT_EQ(result.summaryKind, FileOps::kSummaryCopied);
    EXPECT_EQ(ReadFile(work2 + "/Work/n.kvx"), ReadFile(note));
}

// The file-exists question: asked without the apply-to-all box for one item, with it for
// several; Yes with the box ticked answers the remaining conflicts of the paste. Inside a merged
// folder existing files are replaced without asking.
TEST_F(FileOpsTest, ConflictsAskOnceWithApplyToAll) {
    const std::string from = FolderWithRow(data() + "/From");
    const std::string to = FolderWithRow(data() + "/To");
    for (const char* name : {"A", "B", "C"}) {
        FolderWithRow(from + "/" + name);
        NoteWithRows(from + "/" + name + "/n.kvx", 2);
        FolderWithRow(to + "/" + name);
        NoteWithRows(to + "/" + name + "/n.kvx", 1);
    }
    struct Case {
        const char* name;
        std::vector<std::string> items;
        std::vector<FileOps::FileOperationHost::Answer> answers;
        std::vector<bool> boxShown;  // one per question asked
        std::vector<std::string> replaced;
        std::vector<std::string> kept;
        int written;
    } cases[] = {
        {"one folder, Yes", {from + "/A"}, {{true, false}}, {false}, {"A"}, {}, 1},
        {"two folders, Yes to all",
         {from + "/B", from + "/C"},
         {{true, true}},
         {true},
         {"B", "C"},
         {},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_.questions.clear();
        host_.answers.assign(c.answers.begin(), c.answers.end());
        const auto result = Paste(c.items, true, to);
        ASSERT_EQ(host_.questions.size(), c.boxShown.size());
        for (size_t i = 0; i < c.boxShown.size(); ++i) {
            EXPECT_TRUE(host_.questions[i].folder);
            EXPECT_EQ(host_.questions[i].showApplyAll, c.boxShown[i]);
        }
        for (const std::string& name : c.replaced) {
            EXPECT_EQ(ReadFile(to + "/" + name + "/n.kvx"), ReadFile(from + "/" + name + "/n.kvx"));
            EXPECT_EQ(PageRows(to + "/" + name + "/n.kvx"), 2);
        }
        EXPECT_EQ(result.folders, c.written);
    }
}

// No with the box ticked leaves every further conflict alone; a file conflict names the file
// with its leading "/".
TEST_F(FileOpsTest, NoToAllSkipsEveryConflict) {
    const std::string from = FolderWithRow(data() + "/From");
    const std::string to = FolderWithRow(data() + "/To");
    std::vector<std::string> items;
    for (const char* name : {"a.kvx", "b.kvx", "c.kvx"}) {
        items.push_back(NoteWithRows(from + "/" + name, 2));
        NoteWithRows(to + "/" + std::string(name), 1);
    }
    const std::string fresh = NoteWithRows(from + "/fresh.kvx");
    items.push_back(fresh);
    const std::string before = ReadFile(to + "/a.kvx");
    host_.answers = {{false, true}};
    const auto result = Paste(items, true, to);
    ASSERT_EQ(host_.questions.size(), 1u);
    EXPECT_FALSE(host_.questions[0].folder);
    EXPECT_EQ(host_.questions[0].name, "/a.kvx");
    EXPECT_TRUE(host_.questions[0].showApplyAll);
    for (const char* name : {"a.kvx", "b.kvx", "c.kvx"}) EXPECT_EQ(PageRows(to + "/" + name), 1);
    EXPECT_EQ(ReadFile(to + "/a.kvx"), before);
    EXPECT_EQ(result.summaryKind, FileOps::kSummaryCopied);
    EXPECT_EQ(result.files, 1);
    EXPECT_EQ(result.lastPasted, to + "/fresh.kvx");
}

// A move keeps the note's bytes and moves its rows; a folder moves whole with the rows below it.
TEST_F(FileOpsTest, CutAndPasteMovesNotesAndFoldersWithTheirRows) {
    const std::string work = FolderWithRow(data() + "/Work");
    const std::string other = FolderWithRow(data() + "/Other");
    const std::string note = NoteWithRows(work + "/n.kvx", 3);
    const std::string sub = FolderWithRow(work + "/Sub");
    const std::string inner = NoteWithRows(sub + "/inner.kvx", 2);
    const std::string noteBytes = ReadFile(note);
    const std::string innerBytes = ReadFile(inner);
    const auto result = Paste({note, sub}, false, other);
    EXPECT_EQ(result.summaryKind, FileOps::kSummaryMoved);
    EXPECT_EQ(result.files, 1);
    EXPECT_EQ(result.folders, 1);
    EXPECT_EQ(result.lastPasted, other + "/Sub");
    EXPECT_FALSE(fs::exists(note));
    EXPECT_FALSE(fs::exists(sub));
    EXPECT_EQ(ReadFile(other + "/n.kvx"), noteBytes);
    EXPECT_EQ(ReadFile(other + "/Sub/inner.kvx"), innerBytes);
    EXPECT_FALSE(HasRow(note));
    EXPECT_FALSE(HasRow(inner));
    EXPECT_FALSE(HasRow(sub));
    EXPECT_EQ(PageRows(other + "/n.kvx"), 3);
    EXPECT_EQ(PageRows(other + "/Sub/inner.kvx"), 2);
    EXPECT_TRUE(HasRow(other + "/Sub"));
    // After a paste the list is used up: nothing is pasted a second time.
    EXPECT_FALSE(operation_->paste(work).ran);
}

// Across file systems a move is a placed copy whose source goes after its rows committed; a
// folder goes item by item and its emptied source goes last.
TEST_F(FileOpsTest, MovesAcrossFileSystemsCopyThenRemoveTheSource) {
    const std::string work = FolderWithRow(data() + "/Work");
    const std::string other = FolderWithRow(data() + "/Other");
    const std::string note = NoteWithRows(work + "/n.kvx", 2);
    const std::string sub = FolderWithRow(work + "/Sub");
    const std::string inner = NoteWithRows(sub + "/inner.kvx");
    const std::string noteBytes = ReadFile(note);
    FileOps::SetFaultHook(OtherDevice);
    const auto result = Paste({note, sub}, false, other);
    FileOps::SetFaultHook(nullptr);
    EXPECT_EQ(result.summaryKind, FileOps::kSummaryMoved);
    EXPECT_EQ(ReadFile(other + "/n.kvx"), noteBytes);
    EXPECT_FALSE(fs::exists(note));
    EXPECT_FALSE(fs::exists(sub));
    EXPECT_TRUE(fs::exists(other + "/Sub/inner.kvx"));
    EXPECT_EQ(LiveRows(), (std::vector<std::string>{other, other + "/Sub", other + "/Sub/inner.kvx",
                                                    other + "/n.kvx", work}));
    EXPECT_EQ(PageRows(other + "/n.kvx"), 2);
    EXPECT_TRUE(result.notWritten.empty());
}

// An item that cannot be moved (its name is taken by a folder at the target) stays in its folder
// with its rows: the rest of the folder moves, the source folder is not removed and the user is
// told.
TEST_F(FileOpsTest, AFolderMoveLeavesWhatItCouldNotMove) {
    const std::string from = FolderWithRow(data() + "/From");
    const std::string to = FolderWithRow(data() + "/To");
    const std::string source = FolderWithRow(from + "/S");
    const std::string kept = NoteWithRows(source + "/a.kvx", 2);
    const std::string moved = NoteWithRows(source + "/b.kvx", 2);
    FolderWithRow(to + "/S");
    fs::create_directories(to + "/S/a.kvx");
    host_.answers = {{true, false}};
    const auto result = Paste({source}, false, to);
    EXPECT_EQ(host_.messages, std::vector<int>{FileOps::kMessageNotWritten});
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(HasRow(kept));
    EXPECT_EQ(PageRows(kept), 2);
    EXPECT_TRUE(HasRow(source));
    EXPECT_FALSE(fs::exists(moved));
    EXPECT_EQ(PageRows(to + "/S/b.kvx"), 2);
    EXPECT_EQ(result.notWritten, (std::vector<std::string>{kept, source}));
    EXPECT_EQ(result.summaryKind, FileOps::kSummaryMoved);
}

// A merge target holding an open note refuses the whole folder (143).
TEST_F(FileOpsTest, AMergeIntoAFolderWithAnOpenNoteIsRefused) {
    const std::string from = FolderWithRow(data() + "/From");
    const std::string to = FolderWithRow(data() + "/To");
    const std::string source = FolderWithRow(from + "/S");
    const std::string note = NoteWithRows(source + "/a.kvx", 2);
    FolderWithRow(to + "/S");
    host_.openNotes = {NoteWithRows(to + "/S/a.kvx", 1)};
    const auto result = Paste({source}, false, to);
    EXPECT_EQ(host_.messages, std::vector<int>{FileOps::kMessageFolderNoteOpen});
    EXPECT_TRUE(host_.questions.empty());
    EXPECT_TRUE(fs::exists(note));
    EXPECT_EQ(result.summaryKind, FileOps::kSummaryMoveFailed);
}

// Open notes are not moved: a note (142) or a folder holding one (143).
TEST_F(FileOpsTest, OpenNotesAreNotMoved) {
    const std::string work = FolderWithRow(data() + "/Work");
    const std::string other = FolderWithRow(data() + "/Other");
    const std::string note = NoteWithRows(data() + "/n.kvx");
    const std::string inner = NoteWithRows(work + "/inner.kvx");
    host_.openNotes = {note, inner};
    const auto result = Paste({note, work}, false, other);
    EXPECT_EQ(host_.messages,
              (std::vector<int>{FileOps::kMessageFolderNoteOpen, FileOps::kMessageNoteOpen}));
    EXPECT_EQ(result.summaryKind, FileOps::kSummaryMoveFailed);
    EXPECT_TRUE(fs::exists(note));
    EXPECT_TRUE(fs::exists(inner));
    // A copy of an open note is fine.
    host_.messages.clear();
    EXPECT_EQ(Paste({note}, true, other).summaryKind, FileOps::kSummaryCopied);
    EXPECT_TRUE(host_.messages.empty());
}

// Path limits: a note path of 257 characters and a folder path of 248 are refused with message
// 116; 256 and 247 are written.
TEST_F(FileOpsTest, PathLimitsRefuseLongTargets) {
    const std::string note = NoteWithRows(data() + "/n.kvx");
    const std::string folder = FolderWithRow(data() + "/F");
    // A destination folder whose path has the given length.
    auto destination = [&](size_t length) {
        std::string path = data();
        while (path.size() + 1 < length) {
            const size_t part = std::min<size_t>(200, length - path.size() - 1);
            path += "/" + std::string(part, 'd');
            if (path.size() + 1 < length && length - path.size() - 1 < 2) path.pop_back();
        }
        fs::create_directories(path);
        return path;
    };
    struct Case {
        std::string item;
        size_t targetLength;
        bool written;
    } cases[] = {
        {note, 256, true},
        {note, 257, false},
        {folder, 247, true},
        {folder, 248, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.targetLength));
        host_.messages.clear();
        const std::string name = "/" + FileOps::nameOf(c.item);
        const std::string dest = destination(c.targetLength - name.size());
        ASSERT_EQ(dest.size() + name.size(), c.targetLength);
        const auto result = Paste({c.item}, true, dest);
        EXPECT_EQ(fs::exists(dest + name), c.written);
        if (!c.written) {
            EXPECT_EQ(host_.messages, std::vector<int>{FileOps::kMessageNameTooLong});
        }
        EXPECT_EQ(result.files + result.folders, 1);
        fs::remove_all(dest + name);
    }
    // A name of 255 bytes is a path far past the limit.
    const std::string longName = std::string(251, 'x') + ".kvx";
    const std::string longNote = data() + "/" + longName;
    kavel_test::WriteFile(longNote, "bytes");
    host_.messages.clear();
    EXPECT_EQ(Paste({longNote}, true, folder).summaryKind, FileOps::kSummaryCopyFailed);
    EXPECT_EQ(host_.messages, std::vector<int>{FileOps::kMessageNameTooLong});
}

// What the disk refuses: a file whose name is taken by a folder, a link (never followed, never
// copied in), a copy that cannot be written. Nothing is half written, the sources stay, and the
// user is told once what was not written.
TEST_F(FileOpsTest, DiskRefusalsLeaveSourcesAndNameThem) {
    const std::string from = FolderWithRow(data() + "/From");
    const std::string to = FolderWithRow(data() + "/To");
    const std::string note = NoteWithRows(from + "/n.kvx");
    fs::create_directories(to + "/n.kvx");
    const std::string outside = dir().path() + "/outside.kvx";
    kavel_test::WriteFile(outside, "not in the library");
    fs::create_symlink(outside, from + "/link.kvx");
    const auto result = Paste({note, from + "/link.kvx"}, false, to);
    EXPECT_EQ(result.summaryKind, FileOps::kSummaryMoveFailed);
    EXPECT_EQ(result.notWritten, (std::vector<std::string>{note, from + "/link.kvx"}));
    EXPECT_EQ(host_.messages, std::vector<int>{FileOps::kMessageNotWritten});
    EXPECT_TRUE(fs::exists(note));
    EXPECT_TRUE(HasRow(note));
    EXPECT_FALSE(fs::exists(to + "/link.kvx"));

    // A copy that cannot be written (the disk refuses the temporary file).
    const std::string fresh = NoteWithRows(from + "/fresh.kvx");
    FileOps::SetFaultHook(FailCopyOpened);
    const auto failed = Paste({fresh}, true, to);
    FileOps::SetFaultHook(nullptr);
    EXPECT_EQ(failed.summaryKind, FileOps::kSummaryCopyFailed);
    EXPECT_FALSE(fs::exists(to + "/fresh.kvx"));
    EXPECT_FALSE(HasRow(to + "/fresh.kvx"));
    EXPECT_FALSE(fs::exists(FileOps::temporaryNameFor(to + "/fresh.kvx")));
    EXPECT_TRUE(journal_->pending().empty());
}

// An existing target that is a link: Yes replaces the link itself, never the file it points to.
TEST_F(FileOpsTest, AReplacedLinkTargetLeavesItsFileAlone) {
    const std::string from = FolderWithRow(data() + "/From");
    const std::string to = FolderWithRow(data() + "/To");
    const std::string note = NoteWithRows(from + "/n.kvx");
    const std::string outside = dir().path() + "/outside.kvx";
    kavel_test::WriteFile(outside, "not in the library");
    fs::create_symlink(outside, to + "/n.kvx");
    host_.answers = {{true, false}};
    EXPECT_EQ(Paste({note}, true, to).summaryKind, FileOps::kSummaryCopied);
    EXPECT_EQ(ReadFile(outside), "not in the library");
    EXPECT_FALSE(fs::is_symlink(to + "/n.kvx"));
    EXPECT_EQ(ReadFile(to + "/n.kvx"), ReadFile(note));
}

// A write that fails (the file size limit of a child process): the copy is refused whole, no
// temporary file or row is left.
TEST_F(FileOpsTest, AFailedWriteLeavesNothingBehind) {
    const std::string from = FolderWithRow(data() + "/From");
    const std::string to = FolderWithRow(data() + "/To");
    const std::string note = NoteWithRows(from + "/n.kvx", 3);
    ASSERT_GT(fs::file_size(note), 1024u);
    const int status = kavel_test::RunInChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        file_ops_test::RecordingHost host;
        FileOps::OperationJournal journal(journal_->path());
        FileOperation operation(host, journal);
        operation.setCopyList({note}, true);
        const auto result = operation.paste(to);
        ::_exit(result.summaryKind == FileOps::kSummaryCopyFailed ? 0 : 1);
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(to + "/n.kvx"));
    EXPECT_FALSE(fs::exists(FileOps::temporaryNameFor(to + "/n.kvx")));
    EXPECT_FALSE(HasRow(to + "/n.kvx"));
}

// A read-only destination folder: the copy is refused whole, nothing is written, the source and
// its rows stay. The child drops to the unprivileged user first when the test runs as root (root
// passes every permission check).
TEST_F(FileOpsTest, AReadOnlyFolderRefusesTheCopy) {
    const std::string from = FolderWithRow(data() + "/From");
    const std::string to = FolderWithRow(data() + "/To");
    const std::string note = NoteWithRows(from + "/n.kvx");
    DbManager::closeThreadConnection();
    for (const auto& entry : fs::recursive_directory_iterator(dir().path())) {
        const auto all = entry.is_directory()
                             ? fs::perms::all
                             : fs::perms::owner_read | fs::perms::owner_write |
                                   fs::perms::group_read | fs::perms::group_write |
                                   fs::perms::others_read | fs::perms::others_write;
        fs::permissions(entry.path(), all, fs::perm_options::add);
    }
    fs::permissions(dir().path(), fs::perms::all, fs::perm_options::add);
    fs::permissions(to,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    const int status = kavel_test::RunInChild([&] {
        constexpr uid_t kNobody = 65534;
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(3);
        file_ops_test::RecordingHost host;
        FileOps::OperationJournal journal(journal_->path());
        FileOperation operation(host, journal);
        operation.setCopyList({note}, true);
        const auto result = operation.paste(to);
        ::_exit(result.summaryKind == FileOps::kSummaryCopyFailed &&
                        result.notWritten == std::vector<std::string>{note}
                    ? 0
                    : 1);
    });
    fs::permissions(to, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::is_empty(to));
    EXPECT_TRUE(fs::exists(note));
    EXPECT_TRUE(HasRow(note));
    EXPECT_FALSE(HasRow(to + "/n.kvx"));
}

// Copy and cut make paste available unless the first item is the data folder or the bin.
TEST_F(FileOpsTest, TheLibraryRootsDoNotMakePasteAvailable) {
    const std::string note = NoteWithRows(data() + "/n.kvx");
    struct Case {
        std::vector<std::string> items;
        bool available;
    } cases[] = {
        {{note}, true},
        {{data(), note}, false},
        {{trash(), note}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(operation_->setCopyList(c.items, true), c.available);
        EXPECT_EQ(operation_->setCopyList(c.items, false), c.available);
    }
}

// Renames never replace: a taken name refuses the rename and both entries stay; a note or folder
// renamed takes its rows along; a name differing only in letter case is another name here.
TEST_F(FileOpsTest, RenamesNeverReplaceAndTakeTheRows) {
    const std::string work = FolderWithRow(data() + "/Work");
    const std::string a = NoteWithRows(work + "/a.kvx", 2);
    const std::string b = NoteWithRows(work + "/b.kvx", 1);
    const std::string aBytes = ReadFile(a);
    EXPECT_FALSE(operation_->rename(a, b));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadFile(a), aBytes);
    EXPECT_EQ(PageRows(b), 1);

    EXPECT_TRUE(operation_->rename(a, work + "/A.kvx"));
    EXPECT_EQ(ReadFile(work + "/A.kvx"), aBytes);
    EXPECT_FALSE(HasRow(a));
    EXPECT_EQ(PageRows(work + "/A.kvx"), 2);

    EXPECT_TRUE(operation_->rename(work, data() + "/Renamed"));
    EXPECT_TRUE(HasRow(data() + "/Renamed/A.kvx"));
    EXPECT_TRUE(HasRow(data() + "/Renamed/b.kvx"));
    EXPECT_FALSE(HasRow(work));
    EXPECT_FALSE(operation_->rename(work, data() + "/Again"));
    EXPECT_TRUE(journal_->pending().empty());
}

// A folder tree goes from the disk and the rows, level by level; the library's fixed folders are
// refused.
TEST_F(FileOpsTest, FolderTreesAreRemovedWithTheirRows) {
    const std::string work = FolderWithRow(data() + "/Work");
    NoteWithRows(work + "/a.kvx");
    FolderWithRow(work + "/Sub");
    NoteWithRows(work + "/Sub/b.kvx");
    const std::string keep = NoteWithRows(data() + "/keep.kvx");
    EXPECT_TRUE(operation_->deleteFolderTree(work));
    EXPECT_FALSE(fs::exists(work));
    EXPECT_EQ(LiveRows(), std::vector<std::string>{keep});
    EXPECT_EQ(host_.changes, 2);
    EXPECT_FALSE(operation_->deleteFolderTree(data()));
    EXPECT_FALSE(operation_->deleteFolderTree(work));
    EXPECT_TRUE(fs::exists(keep));
}

// Whole components: "/a/Work2" is not below "/a/Work".
TEST(FileOperationPaths, SubfoldersAreTestedOnWholeComponents) {
    struct Case {
        const char* path;
        const char* folder;
        bool below;
    } cases[] = {
        {"/a/Work", "/a/Work", true},   {"/a/Work/x", "/a/Work", true},
        {"/a/Work2", "/a/Work", false}, {"/a/Work2/x", "/a/Work", false},
        {"/a/Wor", "/a/Work", false},   {"/a/Work/x", "/a/Work/", true},
        {"/a/Work", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileOperation::isSameOrBelow(c.path, c.folder), c.below)
            << c.path << " in " << c.folder;
}
