/*
 * Checks the FileInfo queries against three sources: rows in the library database, entries on disk
 * and the content of note files. One fixture points the program paths into a temporary folder and
 * seeds rows that differ in letter case, trash state, lock and sync data, so a query that picks
 * the wrong row gives a visibly wrong number. Further tests run the same queries over damaged
 * inputs and over real notes built on a separate fixture. Output strings are often preset to a
 * marker word, which shows whether a query wrote to them.
 */
#include "FileInfo/FileInfo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DbManager/DbManager.h"
#include "FileDbOperation/FileDbOperation.h"
#include "LibraryContext/ProgramPaths.h"
#include "LibraryDbFixture.h"
#include "NoteReader/NoteReader.h"
#include "NoteRows/NoteRows.h"
#include "RealNotes.h"
#include "kavel_test/Files.h"

namespace {

// Each row stands for one case the queries must tell apart: two names differing in case, a trashed
// note, a folder, an Evernote-linked note and a locked one. The expected numbers in the tests
// depend on these values, so changing a count here changes the sums there.
class FileInfoTest : public LibraryDbTest {
protected:
    // The base set-up has to run first, because the paths are built from dir() and the inserts
    // need the library database.
    void SetUp() override {
        LibraryDbTest::SetUp();
        ProgramPaths paths = ProgramPaths::defaults(dir() / "Data");
        paths.cacheFolder = dir() / "cache";
        paths.trashFolder = dir() / "Trash";
        setProgramPaths(paths);
        // Output of the inserts is swallowed until GetCapturedStdout at the end. The two calls
        // must stay paired: googletest allows one stdout capture at a time, and
        // CoverKindIsTheStoredOne starts its own later.
        testing::internal::CaptureStdout();
        FileRecord a = MakeRow("/D/Data/", "a.kvx");
        a.TemplateType = 1;
        a.InnerNoteCount = 12;
        a.HasVoiceRecord = 1;
        a.CoverType = 7;
        a.account_type = "nimbrasync";
        add(a);
        // Same folder and same letters as the row before, with 3 pages instead of 12, so a lookup
        // that ignores case returns a wrong count.
        FileRecord upper = MakeRow("/D/Data/", "A.kvx");
        upper.InnerNoteCount = 3;
        upper.CoverType = 12;
        upper.isScribletMemo = 1;
        add(upper);
        // Its 9 pages must not show up in a count of live notes, just as the 100 of the locked row
        // must not.
        FileRecord trashed = MakeRow("/D/Data/", "t.kvx");
        trashed.deleted = 1;
        trashed.InnerNoteCount = 9;
        add(trashed);
        add(MakeRow("/D/Data/", "sub", true));
        FileRecord evernote = MakeRow("/D/Data/", "e.kvx");
        evernote.EvernoteId = "account";
        evernote.EvernoteNoteId = "note-7";
        evernote.InnerNoteCount = 5;
        add(evernote);
        FileRecord locked = MakeRow("/D/Data/", "l.kvx");
        locked.IsLocked = 1;
        locked.InnerNoteCount = 100;
        add(locked);
        // One record is inserted twice with a changed index and time. Page 4 has the newer time,
        // 50 against 10, but goes in first, so the last modified page cannot be found by insertion
        // order.
        PageInfoRecord page;
        page.path = "/D/Data/a.kvx";
        page.pageIndex = 4;
        page.pageIndexColor = 6;
        page.ModifiedTime = 50;
        DbManager::insertPageInfo(page);
        page.pageIndex = 2;
        page.ModifiedTime = 10;
        DbManager::insertPageInfo(page);
        DeletedFileRecord bin;
        bin.deletedPath = "/T/t.kvx";
        bin.originPath = "/D/Data/t.kvx";
        DbManager::insertDeletedFile(bin);
        testing::internal::GetCapturedStdout();
    }
    // The program paths outlive the fixture object, so they are put back before the next test can
    // see a folder of this one.
    void TearDown() override {
        setProgramPaths(ProgramPaths::defaults());
        LibraryDbTest::TearDown();
    }
    // ASSERT_TRUE needs a void function and returns from this helper alone: a failed insert marks
    // the test as failed, but the caller carries on.
    static void add(const FileRecord& r) { ASSERT_TRUE(DbManager::insertFile(r)); }
};

TEST_F(FileInfoTest, RowQueriesCompareThePathExactly) {
    EXPECT_EQ(FileInfo::getTemplateType("/D/Data/a.kvx"), 1);
    EXPECT_EQ(FileInfo::getInnerNoteCount("/D/Data/a.kvx"), 12);
    EXPECT_EQ(FileInfo::getInnerNoteCount("/D/Data/A.kvx"), 3);
    EXPECT_EQ(FileInfo::getInnerNoteCount("/D/Data/A.KVX"), 0);
    EXPECT_EQ(FileInfo::getInnerNoteCount("/D/Data/t.kvx"), 0);  // trashed: not live
    EXPECT_TRUE(FileInfo::isFileInDb("/D/Data/A.kvx"));
    EXPECT_FALSE(FileInfo::isFileInDb("/D/Data/a.KVX"));
    EXPECT_FALSE(FileInfo::isFileInDb("/D/Data/t.kvx"));
    FileRecord record;
    ASSERT_TRUE(FileInfo::getFileRecord("/D/Data/A.kvx", record));
    EXPECT_EQ(record.InnerNoteCount, 3);
    ASSERT_TRUE(FileInfo::getFileRecordByEvernoteNoteId("note-7", record));
    EXPECT_EQ(record.path, "/D/Data/e.kvx");

    EXPECT_TRUE(FileInfo::hasVoiceRecord("/D/Data/a.kvx"));
    EXPECT_FALSE(FileInfo::hasVoiceRecord("/D/Data/A.kvx"));
    // True for a path without a row and false for the folder row, so this is no test for
    // existence; isFileInDb is.
    EXPECT_TRUE(FileInfo::isFileFromDB("/D/Data/none.kvx"));
    EXPECT_FALSE(FileInfo::isFileFromDB("/D/Data/sub"));
    EXPECT_TRUE(FileInfo::isScribletMemo("/D/Data/A.kvx"));
    EXPECT_TRUE(FileInfo::hasFixedCover("/D/Data/a.kvx"));
    // Two ways to count as synced: a.kvx through its account type, e.kvx through its Evernote ids.
    // A.kvx was given neither.
    EXPECT_TRUE(FileInfo::isNimbraSynced("/D/Data/a.kvx"));
    EXPECT_TRUE(FileInfo::isNimbraSynced("/D/Data/e.kvx"));
    EXPECT_FALSE(FileInfo::isNimbraSynced("/D/Data/A.kvx"));
    // The preset word shows that a failed lookup leaves the output alone. On success the folder
    // comes back without the trailing slash that MakeRow was given.
    std::string folder = "kept";
    ASSERT_TRUE(FileInfo::getFolderPath("/D/Data/a.kvx", folder));
    EXPECT_EQ(folder, "/D/Data");
    folder = "kept";
    EXPECT_FALSE(FileInfo::getFolderPath("/D/none", folder));
    EXPECT_EQ(folder, "kept");
    EXPECT_EQ(FileInfo::getPageIndexColor("/D/Data/a.kvx", 4), 6);
    EXPECT_EQ(FileInfo::getPageIndexColor("/D/Data/a.kvx", 5), 0);
    // Page 4 wins by its time. A note without page rows answers 0, which a caller cannot tell
    // apart from page 0.
    EXPECT_EQ(FileInfo::getLastModifiedPageIndex("/D/Data/a.kvx"), 4);
    EXPECT_EQ(FileInfo::getLastModifiedPageIndex("/D/Data/A.kvx"), 0);
    // Trash lookups go by the path inside the trash, not by the original one, and letter case
    // counts here too.
    EXPECT_TRUE(FileInfo::isInTrash("/T/t.kvx"));
    EXPECT_FALSE(FileInfo::isInTrash("/T/T.kvx"));
    DeletedFileRecord bin;
    ASSERT_TRUE(FileInfo::getDeletedFileRecord("/T/t.kvx", bin));
    EXPECT_EQ(bin.originPath, "/D/Data/t.kvx");
    // The sum is 20; the trashed row would make it 29 and the locked one 120.
    EXPECT_EQ(FileInfo::getLibraryPageCount(), 12 + 3 + 5);  // live, unlocked notes
    std::string cover = "kept";
    // Kind 12 is returned as the result, while the string for a picture path stays as it was.
    EXPECT_EQ(FileInfo::getCoverImage(cover, "/D/Data/A.kvx"), 12);
    EXPECT_EQ(cover, "kept");
}

// Callers that need several answers can read the chosen columns once and must get the same results
// as from the separate queries.
TEST_F(FileInfoTest, ARowReadOnceAnswersAsTheSingleRowQuestions) {
    const int columns[] = {DbColumn::CoverType, DbColumn::AccountType, DbColumn::EvernoteId,
                           DbColumn::HasVoiceRecord};
    // Rows in any state (the trashed one too), exact paths only.
    for (const char* path :
         {"/D/Data/a.kvx", "/D/Data/A.kvx", "/D/Data/e.kvx", "/D/Data/t.kvx", "/D/Data/sub"}) {
        SCOPED_TRACE(path);
        FileRecord row;
        ASSERT_TRUE(FileInfo::getFileRowColumns(path, columns, row));
        EXPECT_EQ(row.HasVoiceRecord != 0, FileInfo::hasVoiceRecord(path));
        // EvernoteNoteId is not among the columns, so e.kvx has to be recognised by EvernoteId and
        // the account type.
        EXPECT_EQ(isSyncedRow(row), FileInfo::isNimbraSynced(path));
        std::string one = "kept", other = "kept";
        EXPECT_EQ(FileInfo::getCoverImageOfRow(one, path, &row),
                  FileInfo::getCoverImage(other, path));
        EXPECT_EQ(one, other);
        EXPECT_TRUE(row.path.empty());  // not asked for
        // Stays 0 even for a.kvx, which has 12 in the database: a field outside the column list
        // says nothing about the stored value.
        EXPECT_EQ(row.InnerNoteCount, 0);
    }
    // Three ways to get no row: a different case, an empty path and an empty column list, the last
    // one although the row exists. In each the record passed in keeps its content.
    FileRecord row;
    row.name = "kept";
    EXPECT_FALSE(FileInfo::getFileRowColumns("/D/Data/A.KVX", columns, row));
    EXPECT_FALSE(FileInfo::getFileRowColumns("", columns, row));
    EXPECT_FALSE(FileInfo::getFileRowColumns("/D/Data/a.kvx", {}, row));
    EXPECT_EQ(row.name, "kept");
    // Without a row the cover kind is 0, as for a path without one.
    std::string cover = "kept";
    EXPECT_EQ(FileInfo::getCoverImageOfRow(cover, "/D/Data/none.kvx", nullptr), 0);
}

TEST_F(FileInfoTest, DiskQueriesLookAtExactlyThePath) {
    const std::string folder = dir() / "Folder";
    std::filesystem::create_directories(folder);
    // The first entry is the access time, the second the modification time. They differ by 123
    // seconds, so mixing them up would show, and the 5 nanoseconds must vanish from the result in
    // whole seconds.
    const struct timespec times[2] = {{1'600'000'000, 0}, {1'600'000'123, 5}};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
    EXPECT_EQ(FileInfo::getFolderModificationTime(folder), 1'600'000'123);
    // Needs a file system that distinguishes case, since "Folder" does exist.
    EXPECT_EQ(FileInfo::getFolderModificationTime(dir() / "folder"), 0);
    EXPECT_EQ(FileInfo::getFolderModificationTime(dir() / "missing"), 0);
    const std::string note = dir() / "n.kvx";
    kavel_test::WriteFile(note, "bytes");
    ASSERT_EQ(::utimensat(AT_FDCWD, note.c_str(), times, 0), 0);
    // The folder query answers 0 for a regular file, although the file has a modification time.
    EXPECT_EQ(FileInfo::getFolderModificationTime(note), 0);
    EXPECT_EQ(FileInfo::getFileModificationTime(note), 1'600'000'123);
    EXPECT_EQ(FileInfo::getFileModificationTime(dir() / "missing.kvx"), 0);
    EXPECT_TRUE(FileInfo::isFile(note));
    EXPECT_FALSE(FileInfo::isFile(folder));
    const std::string fifo = dir() / "pipe.kvx";
    // A named pipe exists but is not a regular file, so isFile has to look at the type and not
    // just at existence.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(FileInfo::isFile(fifo));
    // Opening a pipe for reading normally blocks until a writer appears, so a query that opened it
    // that way would hang the test here. The value itself is not compared.
    FileInfo::getFileModificationTime(fifo);  // answers without waiting for a writer

    // Only the ending decides, in any case. The bare ".kvx" passes without a stem, while "kvx"
    // fails for want of the dot.
    const struct {
        const char* path;
        bool kvx;
    } names[] = {{"a.kvx", true}, {"a.KVX", true},      {"/x/b.KvX", true}, {".kvx", true},
                 {"kvx", false},  {"a.kvx.bak", false}, {"a.kv", false},    {"", false}};
    for (const auto& n : names) EXPECT_EQ(FileInfo::isKVXfile(n.path), n.kvx) << n.path;
}

// Comparing plain prefixes would wrongly accept /a/Work2 for /a/Work. The folder itself is not
// below itself, with or without a trailing slash, and an empty string on either side gives false.
TEST(FileInfoPaths, BelowAFolderByWholeComponents) {
    const struct {
        const char* path;
        const char* folder;
        bool below;
    } cases[] = {
        {"/a/Work/n.kvx", "/a/Work", true},
        {"/a/Work/x/n.kvx", "/a/Work", true},
        {"/a/Work2/n.kvx", "/a/Work", false},
        {"/a/Work", "/a/Work", false},
        {"/a/Work/", "/a/Work", false},
        {"/a/work/n.kvx", "/a/Work", false},
        {"/a/Work/n.kvx", "", false},
        {"", "/a", false},
        {"/a/Work/n.kvx", "/a/Work/n.kvx", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileInfo::isBelowFolder(c.path, c.folder), c.below) << c.path << " " << c.folder;
}

// Stands in for a real reader: it accepts one pair of path and password, refuses a null password
// and leaves the content unfilled.
class PasswordReader : public NoteReader {
public:
    bool read(const std::string& path, const std::string* password, NoteContent&) override {
        return path == "/D/Data/l.kvx" && password && *password == "secret";
    }
};

TEST_F(FileInfoTest, PasswordIsCheckedByOpeningTheNote) {
    PasswordReader reader;
    // The registered pointer refers to a local object, so it must be cleared before the test
    // returns. The checks in between are EXPECT, which lets a failure still reach that reset.
    setNoteReader(&reader);
    EXPECT_TRUE(FileInfo::checkNotePassword("/D/Data/l.kvx", "secret"));
    EXPECT_FALSE(FileInfo::checkNotePassword("/D/Data/l.kvx", "Secret"));
    setNoteReader(nullptr);
    // Without a reader even the right password is refused.
    EXPECT_FALSE(FileInfo::checkNotePassword("/D/Data/l.kvx", "secret"));
}

// Damaged and hostile notes: every note-file query answers false or 0, nothing is written.
TEST_F(FileInfoTest, HostileNotesAnswerFalseAndStayUnchanged) {
    const std::filesystem::path corpus =
        (std::filesystem::path(KAVEL_TEST_DATA_DIR) / "../../../../../document/fuzz/corpus/EndTag")
            .lexically_normal();
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) inputs.push_back(entry);
    // With an empty corpus the loop would pass without having checked anything.
    ASSERT_FALSE(inputs.empty());
    // Created up front because is_empty throws on a missing path, and the set-up merely names this
    // folder.
    std::filesystem::create_directories(programPaths().cacheFolder);
    const std::string notes = dir() / "notes";
    std::filesystem::create_directories(notes);
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.filename().string());
        // Every input is copied over the same name, so the folder must hold exactly one entry
        // afterwards; a temporary or lock file left beside the note would raise the count.
        const std::string path = notes + "/note.kvx";
        std::filesystem::copy_file(input, path, std::filesystem::copy_options::overwrite_existing);
        const std::string before = kavel_test::ReadFile(path);
        // Results are dropped on purpose in most of these calls: the point is that they return on
        // any input and leave the bytes as they were.
        FileInfo::isLocked(path);
        FileInfo::isLockedNoteFile(path);
        FileInfo::isValidNoteFile(path);
        const int orientation = FileInfo::getNoteOrientation(path);
        EXPECT_TRUE(orientation == 0 || orientation == 1);
        std::string name;
        FileInfo::getNoteAppName(path, name);
        FileInfo::isFavorite(path);
        std::string cover;
        FileInfo::getCoverImage(cover, path);
        EXPECT_EQ(kavel_test::ReadFile(path), before);
        size_t entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(notes)) ++entries;
        EXPECT_EQ(entries, 1u);
        // No cover picture was extracted from it either.
        EXPECT_TRUE(std::filesystem::is_empty(programPaths().cacheFolder));
    }
}

// The stored cover kind comes back whatever the file; only kinds without a fixed picture look
// for one in the note, and a path without a note gives none.
TEST_F(FileInfoTest, CoverKindIsTheStoredOne) {
    std::filesystem::create_directories(programPaths().cacheFolder);
    const std::string notes = dir() / "covers";
    std::filesystem::create_directories(notes);
    kavel_test::WriteFile(notes + "/plain.kvx", "not a note");
    testing::internal::CaptureStdout();
    // These rows have no files behind them, so there is no picture to find for any kind. The list
    // must match the one in the loop below.
    for (int kind : {0, 1, 2, 3, 4, 7, 10, 15, 18, 19}) {
        FileRecord row = MakeRow(notes + "/", "k" + std::to_string(kind) + ".kvx");
        row.CoverType = kind;
        add(row);
    }
    testing::internal::GetCapturedStdout();
    for (int kind : {0, 1, 2, 3, 4, 7, 10, 15, 18, 19}) {
        std::string cover = "kept";
        EXPECT_EQ(FileInfo::getCoverImage(cover, notes + "/k" + std::to_string(kind) + ".kvx"),
                  kind);
        EXPECT_EQ(cover, "kept") << kind;
    }
    std::string cover = "kept";
    // The reverse case: the file exists but has no row, and the kind falls back to 0.
    EXPECT_EQ(FileInfo::getCoverImage(cover, notes + "/plain.kvx"), 0);  // no row
    EXPECT_EQ(cover, "kept");
    EXPECT_TRUE(std::filesystem::is_empty(programPaths().cacheFolder));
}

// ---- Real notes ---------------------------------------------------------------------------------

using FileInfoRealTest = real_notes::RealNotesTest;

TEST_F(FileInfoRealTest, NoteQueriesAnswerFromRealNotes) {
    real_notes::NoteSpec wide = real_notes::Pages(3);
    wide.landscape = true;
    wide.favorite = true;
    wide.coverName = "3_own.png";
    real_notes::NoteSpec memo = real_notes::Pages(1);
    memo.appName = "Quick Note";
    memo.password = "pw";
    const std::string a = RealNote(data() + "/wide.kvx", wide);
    const std::string b = RealNote(paths_.scribletFolder + "/memo.kvx", memo);
    kavel_test::WriteFile(data() + "/junk.kvx", "junk");
    // The locked memo still counts as valid and yields its app name without a password. A junk
    // file and a missing one give the same answers.
    const struct {
        std::string path;
        bool locked, valid, favourite;
        int orientation;
        const char* appName;  // null: no name read
    } cases[] = {
        {a, false, true, true, 1, "Kavel"},
        {b, true, true, false, 0, "Quick Note"},
        {data() + "/junk.kvx", false, false, false, 0, nullptr},
        {data() + "/none.kvx", false, false, false, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileInfo::isLocked(c.path), c.locked);
        EXPECT_EQ(FileInfo::isValidNoteFile(c.path), c.valid);
        EXPECT_EQ(FileInfo::isFavorite(c.path), c.favourite);
        EXPECT_EQ(FileInfo::getNoteOrientation(c.path), c.orientation);
        std::string name = "none";
        EXPECT_EQ(FileInfo::getNoteAppName(c.path, name), c.appName != nullptr);
        EXPECT_EQ(name, c.appName ? c.appName : "none");
    }

    // The password is checked by opening the note.
    EXPECT_TRUE(FileInfo::checkNotePassword(b, "pw"));
    EXPECT_FALSE(FileInfo::checkNotePassword(b, "PW"));
    EXPECT_FALSE(FileInfo::checkNotePassword(data() + "/junk.kvx", "pw"));

    // Rows from the notes: the queries of the library views answer from them.
    ASSERT_EQ(FileDbOperation::fileCreated(a), 1);
    ASSERT_EQ(FileDbOperation::fileCreated(b), 1);
    ASSERT_EQ(NoteRows::buildPageRows(a, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(FileInfo::getInnerNoteCount(a), 3);
    EXPECT_EQ(FileInfo::getTemplateType(a), 1);
    EXPECT_FALSE(FileInfo::isScribletMemo(a));
    EXPECT_TRUE(FileInfo::isScribletMemo(b));
    EXPECT_EQ(FileInfo::getInnerNoteCount(b), 0);  // locked: the page count is not read
    // The 3 pages all come from the wide note; the locked memo adds nothing.
    EXPECT_EQ(FileInfo::getLibraryPageCount(), 3);
    // A cover picture without a fixed kind is taken out of the note.
    std::string cover;
    // Kind 0 with a picture in the note: the result is still 0, but the string now holds the path
    // of an extracted file, whose name and bytes are compared.
    EXPECT_EQ(FileInfo::getCoverImage(cover, a), 0);
    EXPECT_EQ(std::filesystem::path(cover).filename(), "3_own.png");
    EXPECT_EQ(kavel_test::ReadFile(cover), library_ops::TinyPng());
}

}  // namespace
