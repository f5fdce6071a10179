/*
 * Checks how notes become database rows and thumbnail files: values taken from names and times,
 * records for files and folders, page and text rows, syncs after a note changes, and copies for a
 * copied note. The first tests hand NoteContent values to the fixture's reader_, while the last
 * ones write real documents from a NoteSpec and read them back. A drawn thumbnail holds TinyPng(),
 * the note's path and "#" with the page index, so a file's contents tell which page was drawn into
 * it, and an empty file means a page still to be drawn. Rows have to be built with buildPageRows
 * before they can be synced, copied or drawn.
 */
#include "NoteRows/NoteRows.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ControlCore/ControlCoreListeners.h"
#include "DbManager/DbManager.h"
#include "LibraryOpsFixture.h"
#include "NoteReader/NoteReader.h"
#include "PageThumbnailer/PageThumbnailer.h"
#include "RealNotes.h"
#include "kavel_test/Files.h"
#include "orvi/NoteDoc.h"
#include "orvi/PageDoc.h"

namespace {

using namespace library_ops;
using kavel_test::Exists;
using kavel_test::ReadFile;
using kavel_test::WriteFile;

// Keeps the percentages in order of arrival, so a test can compare the whole sequence and not just
// the last value.
class PageProgress : public ControlCore::updatePageProgressListener {
public:
    void updateProgress(int percent) override { reports.push_back(percent); }
    std::vector<int> reports;
};

// Seconds of a local time.
int64_t LocalSeconds(int year, int month, int day) {
    struct tm t {};
    // struct tm counts years from 1900 and months from 0, so March 2013 is stored as 113 and 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    // Noon keeps the time well away from midnight. The month tests use the first and the last day
    // of a month, where a shift of an hour around midnight could give the neighbouring month's
    // name.
    t.tm_hour = 12;
    // A negative value lets mktime work out whether daylight saving applies on that date. The zero
    // left by the initializer would state that it does not, and a summer date could come out an
    // hour off.
    t.tm_isdst = -1;
    return static_cast<int64_t>(::mktime(&t));
}

// The kind is the number between the last separator and the first "_", or the whole name if it has
// no "_". Backslashes separate when the name has no "/". The part must be digits alone: "07" gives
// 7, but a sign, a space or a letter gives 0. Being a number is not enough, as 3 and 19 also give
// 0.
TEST(NoteRowsNames, CoverKindFromFileName) {
    const struct {
        const char* name;
        int kind;
    } cases[] = {
        {"12_cover.png", 12},
        {"3_cover.png", 0},
        {"7", 7},
        {"", 0},
        {"/covers/18_x.jpg", 18},
        {"/covers/19_x.jpg", 0},
        {"C:\\covers\\10_x.jpg", 10},
        {"a/b\\12_x.jpg", 0},  // the part after the last "/" is "b\12_x.jpg"
        {"4_", 4},
        {"07_x", 7},
        {"0_x", 0},
        {"+7_x", 0},
        {" 7_x", 0},
        {"12abc_x", 0},
        {"12345678901234567890_x", 0},
        {"4294967297_x", 0},  // 2^32 + 1 must not wrap to 1
        {"_12", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoteRows::getTemplateTypeFromName(c.name), c.kind) << '"' << c.name << '"';
}

// The last two characters must both be digits, or the single one if the text has just one: "a12"
// gives 12, "1x" gives 0. Characters are counted as bytes and a NUL counts too, so "1\0" gives 0
// and not 1. The literal ending in "5" is split because a hex escape would otherwise take the 5 as
// one more hex digit.
TEST(NoteRowsNames, BookmarkColourFromLastTwoCharacters) {
    const struct {
        std::string text;
        int32_t color;
    } cases[] = {
        {"color05", 5},
        {"zz", 0},
        {"", 0},
        {"7", 7},
        {"a12", 12},
        {"1x", 0},
        {"x\xC3\xA9", 0},
        {"\xC3\xA9"
         "5",
         0},
        {std::string("1\0", 2), 0},
        {"-5", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(NoteRows::pageIndexColorFromText(c.text), c.color);
}

TEST(NoteRowsNames, MonthNamesAreEnglishWhateverTheLocale) {
    // monthYearText takes seconds and names the month in local time, which is why the expected
    // values come from LocalSeconds and not from fixed numbers.
    EXPECT_EQ(Thumbnails::monthYearText(LocalSeconds(2013, 3, 15)), "March 2013");
    EXPECT_EQ(Thumbnails::monthYearText(LocalSeconds(1999, 12, 1)), "December 1999");
    EXPECT_EQ(Thumbnails::monthYearText(LocalSeconds(2024, 1, 31)), "January 2024");
}

using NoteRowsTest = LibraryOpsTest;

TEST_F(NoteRowsTest, ThumbnailNamesFollowNoteAndPageAndAreNeverShared) {
    const std::string name = Thumbnails::makeThumbnailFileName("Meeting.kvx", 3);
    EXPECT_EQ(name.rfind(thumbs() + "/Meeting_3_", 0), 0u) << name;
    // "_YYYYMMDD_HHMMSSmmm.png" after the page index.
    const std::string stamp = name.substr((thumbs() + "/Meeting_3_").size());
    // Eight digits of date, "_", nine digits of time down to the millisecond and ".png" make 22
    // characters. The "_" is therefore at 8 and the extension begins at 18.
    ASSERT_EQ(stamp.size(), 8 + 1 + 9 + 4) << stamp;
    EXPECT_EQ(stamp.substr(8, 1), "_");
    EXPECT_EQ(stamp.substr(18), ".png");
    // Many files for one page at once: each gets a file of its own.
    std::set<std::string> made;
    // The stamp is no finer than a millisecond, so several rounds of this loop can fall on the
    // same one. The names must differ even then, or two pages would share a file.
    for (int i = 0; i < 50; ++i) {
        const std::string file = Thumbnails::createThumbnailFile(data() + "/Meeting.kvx", 3);
        ASSERT_FALSE(file.empty());
        EXPECT_TRUE(made.insert(file).second) << file;
    }
    // A very long note name still gives a file name the file system takes.
    const std::string longName(250, 'n');
    // Used whole, the name would have 250 characters, "_499_", 18 of stamp and 4 of extension, 277
    // in all. Common file systems stop at 255 bytes, so the note's part has to be shortened.
    EXPECT_FALSE(Thumbnails::createThumbnailFile(data() + "/" + longName + ".kvx", 499).empty());
}

TEST_F(NoteRowsTest, RecordFromAnUnlockedNote) {
    NoteContent c = MakeContent(4);
    // The orientation ends up in the record's TemplateType, and the cover's kind goes to
    // CoverType, by the same rule as getTemplateTypeFromName.
    c.orientation = 1;
    c.hasTaggedPage = true;
    c.hasVoiceMemo = true;
    c.isFavorite = true;
    c.coverImage = "12_cover.png";
    const std::string path = Note(data() + "/sub/A note.kvx", c);
    FileRecord r;
    ASSERT_EQ(NoteRows::fillFileRecordFromNote(path, r), NoteRows::kFilled);
    EXPECT_EQ(r.path, path);
    EXPECT_EQ(r.name, "A note.kvx");
    // FolderPath keeps its trailing slash, so FolderPath followed by name gives the path again.
    EXPECT_EQ(r.FolderPath, data() + "/sub/");
    EXPECT_EQ(r.IsFolder, 0);
    EXPECT_EQ(r.FileSize, static_cast<int64_t>(ReadFile(path).size()));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The record holds whole seconds; the nanoseconds of the file's time are dropped.
    EXPECT_EQ(r.ModifiedTime, st.st_mtim.tv_sec);
    EXPECT_EQ(r.TemplateType, 1);
    EXPECT_EQ(r.HasTag, 1);
    EXPECT_EQ(r.HasVoiceRecord, 1);
    EXPECT_EQ(r.InnerNoteCount, 4);
    EXPECT_EQ(r.HasFavorites, 1);
    EXPECT_EQ(r.IsLocked, 0);
    EXPECT_EQ(r.CoverType, 12);
    EXPECT_EQ(r.isScribletMemo, 0);
}

TEST_F(NoteRowsTest, RecordFromALockedNoteKeepsWhatOnlyTheDocumentGives) {
    NoteContent c = MakeContent(3);
    c.isLocked = true;
    c.appName = "Quick Note";
    c.coverImage = "/x/3_cover.png";
    const std::string path = Note(data() + "/locked.kvx", c);
    FileRecord r;
    // These values are set beforehand to tell a field left alone from one written: the content has
    // 3 pages, so a count still at 9 shows that the page count was not taken from it.
    r.TemplateType = 1;
    r.HasTag = 1;
    r.InnerNoteCount = 9;
    r.HasVoiceRecord = 1;
    r.CoverType = 7;
    ASSERT_EQ(NoteRows::fillFileRecordFromNote(path, r), NoteRows::kFilled);
    EXPECT_EQ(r.IsLocked, 1);
    EXPECT_EQ(r.isScribletMemo, 1);
    // The cover is known for a locked note too, so the 7 set above is overwritten. The result is 0
    // because 3 is not an accepted kind.
    EXPECT_EQ(r.CoverType, 0);
    EXPECT_EQ(r.TemplateType, 1);
    EXPECT_EQ(r.HasTag, 1);
    EXPECT_EQ(r.InnerNoteCount, 9);
    EXPECT_EQ(r.HasVoiceRecord, 1);
    EXPECT_EQ(r.name, "locked.kvx");
}

TEST_F(NoteRowsTest, RecordFailures) {
    FileRecord r;
    // The file exists, but the reader has no content for it, so the document is what fails to
    // open.
    WriteFile(data() + "/unread.kvx", "garbage");
    EXPECT_EQ(NoteRows::fillFileRecordFromNote(data() + "/unread.kvx", r),
              NoteRows::kCannotOpenDocument);
    // The opposite case: the reader knows the note, but there is no file on disk to take the size
    // and time from.
    reader_.set(data() + "/gone.kvx", MakeContent(1));
    EXPECT_EQ(NoteRows::fillFileRecordFromNote(data() + "/gone.kvx", r), NoteRows::kCannotOpenFile);
    // Opening a FIFO for reading normally blocks until something opens it for writing. It has to
    // be turned down as not being a regular file, or the call could hang.
    ASSERT_EQ(::mkfifo((data() + "/fifo.kvx").c_str(), 0600), 0);
    reader_.set(data() + "/fifo.kvx", MakeContent(1));
    EXPECT_EQ(NoteRows::fillFileRecordFromNote(data() + "/fifo.kvx", r), NoteRows::kCannotOpenFile);
    // The same record went through all three failures and is still empty, so a failed call does
    // not leave a half-filled one.
    EXPECT_TRUE(r.path.empty());

    Folder(data() + "/Folder");
    FileRecord f;
    // Unlike a locked note's record, a folder's is reset: values left from earlier use must go
    // back to 0.
    f.HasFavorites = 1;
    f.FileSize = 5;
    ASSERT_EQ(NoteRows::fillFolderRecord(data() + "/Folder", f), NoteRows::kFilled);
    EXPECT_EQ(f.IsFolder, 1);
    EXPECT_EQ(f.name, "Folder");
    EXPECT_EQ(f.FolderPath, data() + "/");
    EXPECT_EQ(f.HasFavorites, 0);
    EXPECT_EQ(f.FileSize, 0);
    // The path differs from the real folder in case alone and must not match it. The next check
    // gives a path that exists but is a plain file.
    EXPECT_EQ(NoteRows::fillFolderRecord(data() + "/folder", f), NoteRows::kCannotOpenFile);
    EXPECT_EQ(NoteRows::fillFolderRecord(data() + "/unread.kvx", f), NoteRows::kCannotOpenFile);
}

TEST_F(NoteRowsTest, BuildWritesPageAndTextRowsWithThumbnails) {
    NoteContent c = MakeContent(3, LocalSeconds(2013, 3, 15), {"first", "", "second"});
    c.pages[1].hasGeoTag = true;
    c.pages[1].latitude = 37.5;
    c.pages[1].longitude = 127.25;
    c.pages[2].pageIndexColor = "color07";
    const std::string path = Note(data() + "/n.kvx", c);
    PageProgress progress;
    // The two null arguments are the cancel and running flags; without them the build cannot be
    // stopped from outside.
    ASSERT_EQ(NoteRows::buildPageRows(path, nullptr, nullptr, &progress), 1);
    // A report comes for each page with the share of pages before it: 0 * 100 / 3 = 0, 1 * 100 / 3
    // = 33 and 2 * 100 / 3 = 66. There is no closing 100.
    EXPECT_EQ(progress.reports, (std::vector<int>{0, 33, 66}));
    const auto pages = Pages(path);
    ASSERT_EQ(pages.size(), 3u);
    std::set<std::string> files;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages[i].pageIndex, i);
        EXPECT_EQ(pages[i].pageId, "id-" + std::to_string(i));
        // MakeContent sets page i's time i seconds after the given start, so rows stored in the
        // wrong order would show here.
        EXPECT_EQ(pages[i].ModifiedTime, LocalSeconds(2013, 3, 15) + i);
        EXPECT_EQ(pages[i].ModifiedTimeMMYY, "March 2013");
        // The first page is drawn with the rows; the others' files wait, empty, for a view.
        EXPECT_EQ(ReadFile(pages[i].thumbnailPath),
                  i == 0 ? TinyPng() + path + "#0" : std::string());
        EXPECT_EQ(pages[i].thumbnailPath.rfind(thumbs() + "/n_" + std::to_string(i) + "_", 0), 0u);
        files.insert(pages[i].thumbnailPath);
    }
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(thumbnailer_.captures, 1);
    // Asked for, the other pages are drawn into the files their rows name.
    EXPECT_EQ(NoteRows::makePageThumbnails(path, {1, 2}, false),
              (std::vector<std::string>{pages[1].thumbnailPath, pages[2].thumbnailPath}));
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(ReadFile(pages[i].thumbnailPath), TinyPng() + path + "#" + std::to_string(i));
    EXPECT_DOUBLE_EQ(pages[1].Latitude, 37.5);
    EXPECT_DOUBLE_EQ(pages[1].Longitude, 127.25);
    EXPECT_DOUBLE_EQ(pages[0].Latitude, 0.0);
    EXPECT_EQ(pages[2].pageIndexColor, 7);
    EXPECT_EQ(thumbnailer_.lastScale, 0.35);
    // Two non-empty texts a page, each with an id of its own.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TextInfo WHERE path = '" + path + "'"), 6);
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT TextInfoID) FROM TextInfo"), 6);
    EXPECT_EQ(Sql("SELECT text FROM TextInfo WHERE pageIndex = 2 ORDER BY text"),
              (std::vector<std::string>{"first", "second"}));
}

TEST_F(NoteRowsTest, AStoppedBuildLeavesNoRowsAndNoThumbnails) {
    const std::string path = Note(data() + "/n.kvx", MakeContent(4));
    const struct {
        const char* what;
        bool cancelBefore;
        int cancelAtCapture;  // -1: never
        bool clearRunning;
    } cases[] = {
        {"cancel before the first page", true, -1, false},
        {"cancel during the first page's capture", false, 0, false},
        {"running cleared during the first page's capture", false, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Either flag stops a build, cancel by becoming true or running by becoming false, so both
        // start in the state that lets it go on, except in the first case.
        std::atomic<bool> cancel{c.cancelBefore};
        std::atomic<bool> running{true};
        // The flag changes while the first page is being captured, when its thumbnail file already
        // exists, so stopping has to remove what was made. The callback refers to this round's
        // variables and is replaced in the next round before the build starts.
        thumbnailer_.onCapture = [&](int32_t page) {
            if (page != c.cancelAtCapture) return;
            if (c.clearRunning)
                running = false;
            else
                cancel = true;
        };
        // A stopped build returns 1 just like a finished one, so a caller cannot tell them apart
        // by the result; the rows and files have to be checked.
        EXPECT_EQ(NoteRows::buildPageRows(path, &cancel, &running, nullptr), 1);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM PageInfo"), 0);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM TextInfo"), 0);
        EXPECT_TRUE(Thumbs().empty());
    }
}

TEST_F(NoteRowsTest, CapturesDoNotHoldTheDatabase) {
    const std::string path = Note(data() + "/n.kvx", MakeContent(3));
    Sql("SELECT 1");  // the database exists
    int writes = 0;
    thumbnailer_.onCapture = [&](int32_t) {
        // Another program writes while a page is captured, without waiting.
        sqlite3* db = nullptr;
        // A failed ASSERT inside the lambda leaves the lambda and not the test, so the count of
        // writes below is what shows that the writes took place.
        ASSERT_EQ(sqlite3_open(dbPath().c_str(), &db), SQLITE_OK);
        // With no timeout, a database locked by the build gives an error at once. Waiting would
        // hide a lock held during the capture, or block for good, as the build cannot go on until
        // this callback returns.
        sqlite3_busy_timeout(db, 0);
        if (sqlite3_exec(db, "INSERT INTO Metadata (locale) VALUES ('x')", nullptr, nullptr,
                         nullptr) == SQLITE_OK)
            ++writes;
        sqlite3_close(db);
    };
    ASSERT_EQ(NoteRows::buildPageRows(path, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(writes, 1);  // the build draws the first page
    EXPECT_EQ(Pages(path).size(), 3u);
    ASSERT_EQ(NoteRows::makePageThumbnails(path, {1, 2}, false).size(), 2u);
    // One write during the build's single capture and one for each of pages 1 and 2 make 3.
    EXPECT_EQ(writes, 3);
}

TEST_F(NoteRowsTest, BadNoteContents) {
    NoteContent many = MakeContent(500);
    NoteContent odd = MakeContent(2);
    // The length is given because a string built from the bare literal would end at the NUL and
    // hold just "a".
    const std::string nul("a\0b", 3);
    // These three bytes are not valid UTF-8. Text has to come back from the database byte for
    // byte, without being rejected, repaired or cut at the NUL of the other text.
    const std::string loneSurrogate = "\xED\xA0\x80 half";  // U+D800 as CESU bytes
    odd.pages[0].texts = {nul, loneSurrogate};
    odd.pages[0].pageIndexColor = "zz";
    odd.pages[1].pageId = std::string(10000, 'i');
    odd.pages[1].lastEditedTime = -5;
    odd.coverImage = "12345678901234567890_cover.png";
    const std::string manyPath = Note(data() + "/many.kvx", many);
    const std::string oddPath = Note(data() + "/odd.kvx", odd);
    const std::string nonePath = Note(data() + "/none.kvx", MakeContent(0));
    ASSERT_EQ(NoteRows::buildPageRows(manyPath, nullptr, nullptr, nullptr), 1);
    ASSERT_EQ(NoteRows::buildPageRows(oddPath, nullptr, nullptr, nullptr), 1);
    // A note without pages is no failure: the build succeeds and writes no rows.
    ASSERT_EQ(NoteRows::buildPageRows(nonePath, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(Pages(manyPath).size(), 500u);
    EXPECT_EQ(Pages(nonePath).size(), 0u);
    const auto pages = Pages(oddPath);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].pageIndexColor, 0);
    EXPECT_EQ(pages[1].pageId.size(), 10000u);
    std::vector<TextInfoRecord> texts;
    ASSERT_TRUE(DbManager::searchTextInfo(oddPath, nullptr, true, texts));
    std::set<std::string> stored;
    for (const auto& t : texts) stored.insert(t.text);
    // "hello" is the text MakeContent gives a page by default, here from page 1, whose texts were
    // left as they were.
    EXPECT_EQ(stored, (std::set<std::string>{nul, loneSurrogate, "hello"}));
    FileRecord r;
    ASSERT_EQ(NoteRows::fillFileRecordFromNote(oddPath, r), NoteRows::kFilled);
    // The cover name starts with twenty digits, too many for the integer types, and that counts as
    // no kind instead of failing the record.
    EXPECT_EQ(r.CoverType, 0);
}

TEST_F(NoteRowsTest, WithoutAThumbnailerRowsKeepNamesOfEmptyFilesDrawnLater) {
    setPageThumbnailer(nullptr);
    const std::string path = Note(data() + "/n.kvx", MakeContent(2));
    ASSERT_EQ(NoteRows::buildPageRows(path, nullptr, nullptr, nullptr), 1);
    const auto pages = Pages(path);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].thumbnailPath, pages[1].thumbnailPath);
    EXPECT_EQ(ReadFile(pages[0].thumbnailPath), "");
    std::string thumbnail;
    // True means that the page has a row and its path was returned, not that a picture was drawn.
    // Callers that need the picture must look at the file.
    ASSERT_TRUE(NoteRows::makePageThumbnail(path, 1, thumbnail, false));
    EXPECT_EQ(thumbnail, pages[1].thumbnailPath);
    EXPECT_EQ(ReadFile(thumbnail), "");  // nothing to draw with yet

    setPageThumbnailer(&thumbnailer_);
    ASSERT_TRUE(NoteRows::makePageThumbnail(path, 1, thumbnail, true));  // no capture asked
    EXPECT_EQ(ReadFile(thumbnail), "");
    ASSERT_TRUE(NoteRows::makePageThumbnail(path, 1, thumbnail, false));
    EXPECT_EQ(ReadFile(thumbnail), TinyPng() + path + "#1");
    const int captures = thumbnailer_.captures;
    // A file that is not empty counts as drawn, so asking again costs no capture.
    ASSERT_TRUE(NoteRows::makePageThumbnail(path, 1, thumbnail, false));  // drawn already
    EXPECT_EQ(thumbnailer_.captures, captures);
    // Page 7 has no row, so there is no path to give. The batch call reports the same case as an
    // empty string.
    EXPECT_FALSE(NoteRows::makePageThumbnail(path, 7, thumbnail, false));
}

TEST_F(NoteRowsTest, MakePageThumbnailDrawsNothingForLockedNotesOrOutsideTheFolder) {
    const std::string path = Note(data() + "/n.kvx", MakeContent(2));
    ASSERT_EQ(NoteRows::buildPageRows(path, nullptr, nullptr, nullptr), 1);
    const auto pages = Pages(path);
    // Without its file the page counts as missing and would be drawn again, so the lock set below
    // is what prevents it.
    std::filesystem::remove(pages[0].thumbnailPath);
    NoteContent locked = MakeContent(2);
    locked.isLocked = true;
    reader_.set(path, locked);
    std::string thumbnail;
    ASSERT_TRUE(NoteRows::makePageThumbnail(path, 0, thumbnail, false));
    EXPECT_EQ(thumbnail, pages[0].thumbnailPath);
    EXPECT_FALSE(Exists(thumbnail));

    // The note is unlocked again, so that from here on the stored path is the one reason left not
    // to draw.
    reader_.set(path, MakeContent(2));
    // The file is empty on purpose. An empty file is what a page still to be drawn has, so a path
    // wrongly accepted would get the picture written into it.
    WriteFile(dir() / "canary.png", "");
    std::filesystem::create_symlink(dir() / "canary.png", thumbs() + "/planted.png");
    // A path outside the folder, one that climbs out with "..", a link inside the folder that
    // leads out, and the root. Comparing the start of the path would let the second and third
    // through.
    for (const std::string& crafted : {dir() / "canary.png", thumbs() + "/../canary.png",
                                       thumbs() + "/planted.png", std::string("/")}) {
        SCOPED_TRACE(crafted);
        Sql("UPDATE PageInfo SET thumbnailPath = '" + crafted + "' WHERE pageIndex = 1");
        ASSERT_TRUE(NoteRows::makePageThumbnail(path, 1, thumbnail, false));
        // The stored path is still returned unchanged; what is refused is writing to it.
        EXPECT_EQ(thumbnail, crafted);
        EXPECT_EQ(ReadFile(dir() / "canary.png"), "");
    }
}

TEST_F(NoteRowsTest, MakePageThumbnailsReadsTheNoteOnceForEveryMissingPage) {
    // Without a thumbnailer the build leaves all five files empty, the first page's included, so
    // the test decides which pages are drawn.
    setPageThumbnailer(nullptr);
    const std::string path = Note(data() + "/n.kvx", MakeContent(5));
    ASSERT_EQ(NoteRows::buildPageRows(path, nullptr, nullptr, nullptr), 1);
    const auto pages = Pages(path);
    ASSERT_EQ(pages.size(), 5u);
    setPageThumbnailer(&thumbnailer_);
    // Page 2 drawn already; 7 and -1 have no row.
    std::string drawn;
    ASSERT_TRUE(NoteRows::makePageThumbnail(path, 2, drawn, false));
    const int reads = reader_.reads();
    const int captures = thumbnailer_.captures;
    const std::vector<int32_t> asked = {0, 2, 4, 7, -1, 1};
    const std::vector<std::string> paths = NoteRows::makePageThumbnails(path, asked, false);
    // The result has one entry for each index asked, in the same order, with an empty string where
    // there is no row. Callers can match paths to pages by position.
    EXPECT_EQ(paths,
              (std::vector<std::string>{pages[0].thumbnailPath, pages[2].thumbnailPath,
                                        pages[4].thumbnailPath, "", "", pages[1].thumbnailPath}));
    EXPECT_EQ(reader_.reads(), reads + 1);
    // Pages 0, 4 and 1 are drawn. Page 2 is already drawn, and 7 and -1 have no row.
    EXPECT_EQ(thumbnailer_.captures, captures + 3);
    for (int i : {0, 1, 4})
        EXPECT_EQ(ReadFile(pages[i].thumbnailPath), TinyPng() + path + "#" + std::to_string(i));

    // Nothing missing, no capture asked, or a locked note: the note is not read for drawing.
    EXPECT_EQ(NoteRows::makePageThumbnails(path, {0, 1}, false).size(), 2u);
    std::filesystem::remove(pages[3].thumbnailPath);
    EXPECT_EQ(NoteRows::makePageThumbnails(path, {3}, true),
              std::vector<std::string>{pages[3].thumbnailPath});
    NoteContent locked = MakeContent(5);
    locked.isLocked = true;
    reader_.set(path, locked);
    EXPECT_EQ(NoteRows::makePageThumbnails(path, {3}, false),
              std::vector<std::string>{pages[3].thumbnailPath});
    // The three calls since the batch add one read between them. The new lock is known to the
    // reader alone, so the last call has to ask it before it can decide not to draw.
    EXPECT_EQ(reader_.reads(), reads + 2);
    EXPECT_EQ(thumbnailer_.captures, captures + 3);
    EXPECT_FALSE(Exists(pages[3].thumbnailPath));
    // An empty note path still gives one empty string for the index asked, so matching by position
    // holds here too.
    EXPECT_TRUE(NoteRows::makePageThumbnails("", {0}, false) == std::vector<std::string>{""});
}

// A note's thumbnails are drawn in batches (the capture reads the note once for each): a build
// draws the first page alone, a view asking for other pages draws those together, a sync the
// pages it recaptures, nothing when none is.
TEST_F(NoteRowsTest, BuildAndSyncDrawANotesThumbnailsInOneBatch) {
    const std::string path = Note(data() + "/n.kvx", MakeContent(40));
    ASSERT_EQ(NoteRows::buildPageRows(path, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(thumbnailer_.batches, 1);
    EXPECT_EQ(thumbnailer_.batchPages, std::vector<size_t>{1});
    EXPECT_EQ(thumbnailer_.captures, 1);
    const auto pages = Pages(path);
    ASSERT_EQ(pages.size(), 40u);
    EXPECT_EQ(ReadFile(pages[0].thumbnailPath), TinyPng() + path + "#0");
    for (int i : {17, 39}) EXPECT_EQ(ReadFile(pages[i].thumbnailPath), "");
    EXPECT_EQ(NoteRows::makePageThumbnails(path, {17, 39, 0}, false).size(), 3u);
    // Page 0 was drawn by the build and is left out, so the second batch holds 2 pages although 3
    // were asked for.
    EXPECT_EQ(thumbnailer_.batchPages, (std::vector<size_t>{1, 2}));
    for (int i : {0, 17, 39})
        EXPECT_EQ(ReadFile(pages[i].thumbnailPath), TinyPng() + path + "#" + std::to_string(i));

    NoteContent now = MakeContent(42);
    // lastEditedTime is in microseconds, so this is one minute. The rows keep seconds, and a
    // change of less than a second might not show in them.
    for (int i : {3, 20}) now.pages[i].lastEditedTime += 60 * 1000000;
    reader_.set(path, now);
    ASSERT_EQ(NoteRows::syncPageRows(path), 1);
    // Edited pages 3 and 20 and new pages 40 and 41 go into a single batch of 4.
    EXPECT_EQ(thumbnailer_.batchPages, (std::vector<size_t>{1, 2, 4}));
    const auto synced = Pages(path);
    ASSERT_EQ(synced.size(), 42u);
    for (int i : {3, 20, 40, 41})
        EXPECT_EQ(ReadFile(synced[i].thumbnailPath), TinyPng() + path + "#" + std::to_string(i));

    ASSERT_EQ(NoteRows::syncPageRows(path), 1);
    // The second sync finds nothing changed and starts no batch, not even an empty one.
    EXPECT_EQ(thumbnailer_.batches, 3);
}

TEST_F(NoteRowsTest, SyncRecapturesOnlyChangedPagesAndDropsRemovedOnes) {
    const std::string path = Note(data() + "/n.kvx", MakeContent(5));
    ASSERT_EQ(NoteRows::buildPageRows(path, nullptr, nullptr, nullptr), 1);
    const auto before = Pages(path);
    ASSERT_EQ(before.size(), 5u);

    // The last two pages removed, page 1 edited.
    NoteContent now = MakeContent(3);
    now.pages[1].lastEditedTime += 60 * 1000000;
    now.pages[1].texts = {"edited"};
    reader_.set(path, now);
    const int captures = thumbnailer_.captures;
    ASSERT_EQ(NoteRows::syncPageRows(path), 1);
    // Page 1 alone is captured. MakeContent gives page i the same id and time at every page count,
    // so pages 0 and 2 match their rows.
    EXPECT_EQ(thumbnailer_.captures, captures + 1);
    const auto after = Pages(path);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].thumbnailPath, before[0].thumbnailPath);
    EXPECT_EQ(after[2].thumbnailPath, before[2].thumbnailPath);
    // A recaptured page gets a new file name and its old file is deleted, so a changed path tells
    // whoever holds the old one that the picture is out of date.
    EXPECT_NE(after[1].thumbnailPath, before[1].thumbnailPath);
    EXPECT_EQ(after[1].ModifiedTime, before[1].ModifiedTime + 60);
    for (int i : {1, 3, 4}) EXPECT_FALSE(Exists(before[i].thumbnailPath)) << i;
    for (int i : {0, 2}) EXPECT_TRUE(Exists(before[i].thumbnailPath)) << i;
    EXPECT_TRUE(Exists(after[1].thumbnailPath));
    EXPECT_EQ(Sql("SELECT pageIndex, text FROM TextInfo ORDER BY pageIndex"),
              (std::vector<std::string>{"0|hello", "1|edited", "2|hello"}));

    // Pages added: rows for them; a page whose id changed is recaptured.
    NoteContent more = MakeContent(4);
    // Page 1 keeps its edited time and text; with a fresh page from MakeContent it would count as
    // changed again.
    more.pages[1] = now.pages[1];
    // The time stays the same here, so the id alone must be enough for the page to count as
    // changed.
    more.pages[0].pageId = "other";
    reader_.set(path, more);
    ASSERT_EQ(NoteRows::syncPageRows(path), 1);
    const auto grown = Pages(path);
    ASSERT_EQ(grown.size(), 4u);
    EXPECT_EQ(grown[0].pageId, "other");
    EXPECT_NE(grown[0].thumbnailPath, after[0].thumbnailPath);
    EXPECT_EQ(grown[1].thumbnailPath, after[1].thumbnailPath);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TextInfo WHERE pageIndex = 3"), 1);
    // Four rows and four files: the file that page 0 had before its id changed is gone.
    EXPECT_EQ(Thumbs().size(), 4u);

    // A note that cannot be read keeps its rows.
    reader_.erase(path);
    const auto rows = Rows();
    ASSERT_EQ(NoteRows::syncPageRows(path), 1);
    EXPECT_EQ(Rows(), rows);
}

TEST_F(NoteRowsTest, CopiesOfRowsForACopiedNote) {
    NoteContent c = MakeContent(2);
    c.pages[0].tags = {"work", "home"};
    c.pages[1].tags = {"work"};
    const std::string source = Note(data() + "/a.kvx", c);
    ASSERT_EQ(NoteRows::buildPageRows(source, nullptr, nullptr, nullptr), 1);
    ASSERT_TRUE(DbManager::syncTagsOfNote(source, nullptr));
    // The test puts no note at this path, so the copies have to come from the source's rows.
    const std::string target = data() + "/b.kvx";
    EXPECT_EQ(NoteRows::copyPageRows(source, target), 1);
    EXPECT_EQ(NoteRows::copyTextRows(source, target), 1);
    EXPECT_EQ(NoteRows::copyTagRows(source, target), 1);
    const auto from = Pages(source);
    const auto to = Pages(target);
    ASSERT_EQ(to.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(to[i].thumbnailPath, from[i].thumbnailPath);
        EXPECT_EQ(to[i].thumbnailPath.rfind(thumbs() + "/b_" + std::to_string(i) + "_", 0), 0u);
        // Page 0's copy holds the source's path in its bytes, which shows that the file was copied
        // and not drawn again. Page 1 was not drawn yet, so both its files are empty.
        EXPECT_EQ(ReadFile(to[i].thumbnailPath), ReadFile(from[i].thumbnailPath));
        EXPECT_EQ(to[i].pageId, from[i].pageId);
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TextInfo WHERE path = '" + target + "'"), 2);
    // Two texts of the source and two of the copy: copied rows get ids of their own.
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT TextInfoID) FROM TextInfo"), 4);
    // One row per tag.
    EXPECT_EQ(Sql("SELECT tag FROM TagInfo WHERE path = '" + target + "' ORDER BY tag"),
              (std::vector<std::string>{"home", "work"}));
    // A source without tags returns 0 where a copy that wrote rows returns 1.
    EXPECT_EQ(NoteRows::copyTagRows(data() + "/untagged.kvx", target), 0);

    // A stored thumbnail outside the folder is not copied: the copy's file stays empty.
    WriteFile(dir() / "secret.png", "secret");
    Sql("UPDATE PageInfo SET thumbnailPath = '" + dir() / "secret.png" + "' WHERE path = '" +
        source + "'");
    // The copy still succeeds and both pages get rows. Just the picture is left out, so the
    // contents of a file elsewhere on the disk do not end up in the thumbnail folder.
    ASSERT_EQ(NoteRows::copyPageRows(source, data() + "/c.kvx"), 1);
    for (const auto& page : Pages(data() + "/c.kvx")) EXPECT_EQ(ReadFile(page.thumbnailPath), "");
}

TEST_F(NoteRowsTest, EveryStatementFailureOfBuildAndSyncLeavesTheRows) {
    const std::string path = Note(data() + "/n.kvx", MakeContent(3));
    EXPECT_EQ(ExpectEveryStatementFailureLeavesRows(
                  [&] { return NoteRows::buildPageRows(path, nullptr, nullptr, nullptr); }),
              1);
    // The rows are there once the helper returns, so its runs end with one that succeeds, and the
    // sync below starts from a complete set of three pages.
    EXPECT_EQ(Pages(path).size(), 3u);
    NoteContent now = MakeContent(2);
    // One page changed and one removed, so the sync has to replace a row as well as delete one,
    // and a failure can fall between the two.
    now.pages[0].pageId = "changed";
    reader_.set(path, now);
    EXPECT_EQ(ExpectEveryStatementFailureLeavesRows([&] { return NoteRows::syncPageRows(path); }),
              1);
    EXPECT_EQ(Pages(path).size(), 2u);
    EXPECT_EQ(ExpectEveryStatementFailureLeavesRows(
                  [&] { return NoteRows::copyPageRows(path, data() + "/copy.kvx"); }),
              1);
}

// ---- The same on real notes, read through the document library ---------------------------------

using real_notes::NoteSpec;
using NoteRowsRealTest = real_notes::RealNotesTest;

TEST_F(NoteRowsRealTest, RecordsOfRealNotes) {
    NoteSpec wide = real_notes::Pages(4);
    wide.landscape = true;
    wide.voiceMemo = true;
    wide.favorite = true;
    wide.coverName = "12_cover.png";
    NoteSpec plain = real_notes::Pages(2);
    // real_notes::Pages gives each page a tag, "tag-0" for page 0, so they have to be cleared to
    // get a note with HasTag 0.
    for (auto& page : plain.pages) page.tags.clear();
    NoteSpec locked = real_notes::Pages(3);
    locked.appName = "Quick Note";
    locked.coverName = "3_cover.png";
    locked.password = "pw";
    const struct {
        const char* name;
        const NoteSpec* spec;
        int templateType, hasTag, pages, voice, favourite, isLocked, cover, scriblet;
    } cases[] = {
        {"wide.kvx", &wide, 1, 1, 4, 1, 1, 0, 12, 0},
        {"plain.kvx", &plain, 0, 0, 2, 0, 0, 0, 0, 0},
        // Locked: the fields only the document gives keep the record's values (5 each).
        {"locked.kvx", &locked, 5, 5, 5, 5, 0, 1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = RealNote(data() + "/sub/" + c.name, *c.spec);
        const auto cache = CacheEntries();
        FileRecord r;
        // None of the notes yields 5 for these fields, so a 5 afterwards means the field was not
        // written.
        r.TemplateType = r.HasTag = r.InnerNoteCount = r.HasVoiceRecord = 5;
        ASSERT_EQ(NoteRows::fillFileRecordFromNote(path, r), NoteRows::kFilled);
        EXPECT_EQ(r.TemplateType, c.templateType);
        EXPECT_EQ(r.HasTag, c.hasTag);
        EXPECT_EQ(r.InnerNoteCount, c.pages);
        EXPECT_EQ(r.HasVoiceRecord, c.voice);
        EXPECT_EQ(r.HasFavorites, c.favourite);
        EXPECT_EQ(r.IsLocked, c.isLocked);
        EXPECT_EQ(r.CoverType, c.cover);
        EXPECT_EQ(r.isScribletMemo, c.scriblet);
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.FolderPath, data() + "/sub/");
        EXPECT_EQ(r.FileSize, static_cast<int64_t>(ReadFile(path).size()));
        // Filling a record opens the document, and the cache has to look the same afterwards, or
        // going through a large library would leave entries behind for each note.
        EXPECT_EQ(CacheEntries(), cache);
    }
    // A real note cut short is no document.
    const std::string whole = ReadFile(data() + "/sub/plain.kvx");
    WriteFile(data() + "/cut.kvx", whole.substr(0, whole.size() - 40));
    FileRecord r;
    EXPECT_EQ(NoteRows::fillFileRecordFromNote(data() + "/cut.kvx", r),
              NoteRows::kCannotOpenDocument);
}

TEST_F(NoteRowsRealTest, BuildWritesTheRowsOfTheNotesPages) {
    NoteSpec spec = real_notes::Pages(3);
    spec.pages[0].texts = {"first", "", "second"};
    spec.pages[1].geoTag = true;
    spec.pages[1].latitude = 37.5;
    spec.pages[1].longitude = 127.25;
    spec.pages[2].indexColor = "color07";
    spec.pages[2].tags = {"work", "home"};
    const std::string path = RealNote(data() + "/n.kvx", spec);
    NoteContent note;
    // The page ids and times of a real note are not set by the test, so the note is read once to
    // get the values to compare with.
    ASSERT_TRUE(noteReader()->read(path, nullptr, note));
    ASSERT_EQ(note.pages.size(), 3u);

    PageProgress progress;
    ASSERT_EQ(NoteRows::buildPageRows(path, nullptr, nullptr, &progress), 1);
    EXPECT_EQ(progress.reports, (std::vector<int>{0, 33, 66}));
    const auto pages = Pages(path);
    ASSERT_EQ(pages.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages[i].pageId, note.pages[i].pageId);
        // Microseconds in the note become whole seconds in the row by integer division.
        EXPECT_EQ(pages[i].ModifiedTime, note.pages[i].lastEditedTime / 1000000);
        EXPECT_EQ(pages[i].ModifiedTimeMMYY, Thumbnails::monthYearText(pages[i].ModifiedTime));
        // The first page is drawn with the rows, the others when asked for.
        EXPECT_EQ(ReadFile(pages[i].thumbnailPath),
                  i == 0 ? TinyPng() + path + "#0" : std::string());
    }
    ASSERT_EQ(NoteRows::makePageThumbnails(path, {1, 2}, false).size(), 2u);
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(ReadFile(pages[i].thumbnailPath), TinyPng() + path + "#" + std::to_string(i));
    EXPECT_DOUBLE_EQ(pages[1].Latitude, 37.5);
    EXPECT_DOUBLE_EQ(pages[1].Longitude, 127.25);
    EXPECT_DOUBLE_EQ(pages[0].Latitude, 0.0);
    EXPECT_EQ(pages[2].pageIndexColor, 7);
    EXPECT_EQ(pages[0].pageIndexColor, 0);
    EXPECT_EQ(
        Sql("SELECT pageIndex, text FROM TextInfo ORDER BY pageIndex, text"),
        (std::vector<std::string>{"0|first", "0|second", "1|text of page 1", "2|text of page 2"}));
    ASSERT_TRUE(DbManager::syncTagsOfNote(path, nullptr));
    EXPECT_EQ(Sql("SELECT pageIndex, tag, IsLocked FROM TagInfo ORDER BY pageIndex, tag"),
              (std::vector<std::string>{"0|tag-0|0", "1|tag-1|0", "2|home|0", "2|work|0"}));

    // A locked note read without its password has no pages to build rows from.
    NoteSpec locked = real_notes::Pages(2);
    locked.password = "pw";
    const std::string closed = RealNote(data() + "/locked.kvx", locked);
    // This counts as success with nothing to write, so a result of 1 does not mean that the note
    // has rows.
    ASSERT_EQ(NoteRows::buildPageRows(closed, nullptr, nullptr, nullptr), 1);
    EXPECT_TRUE(Pages(closed).empty());
    ASSERT_TRUE(DbManager::syncTagsOfNote(closed, nullptr));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TagInfo WHERE path = '" + closed + "'"), 0);
    // With it, the tag rows are marked locked.
    const std::string password = "pw";
    // The password goes in by pointer, and null stands for none. With it the pages can be read,
    // and IsLocked is 1 in each tag row, where the unlocked note above has 0.
    ASSERT_TRUE(DbManager::syncTagsOfNote(closed, &password));
    EXPECT_EQ(Sql("SELECT pageIndex, tag, IsLocked FROM TagInfo WHERE path = '" + closed +
                  "' ORDER BY pageIndex"),
              (std::vector<std::string>{"0|tag-0|1", "1|tag-1|1"}));
}

TEST_F(NoteRowsRealTest, SyncFollowsPagesRemovedReplacedAndAdded) {
    const std::string path = RealNote(data() + "/n.kvx", real_notes::Pages(5));
    ASSERT_EQ(NoteRows::buildPageRows(path, nullptr, nullptr, nullptr), 1);
    const auto before = Pages(path);
    ASSERT_EQ(before.size(), 5u);

    // The last two pages removed and page 1 replaced by a new page (a new id).
    ASSERT_TRUE(Edit(path, [](Orvi::NoteDoc& note) {
        real_notes::PageSpec edited;
        edited.texts = {"edited"};
        // Pages are removed from the back so that the indexes of those still to go do not shift:
        // after 4 and 3, page 1 is still page 1. The new page then takes index 1, and a failed
        // step ends the chain with false.
        return note.RemovePage(4) && note.RemovePage(3) && note.RemovePage(1) &&
               real_notes::AddPage(note, edited, 1);
    }));
    const int captures = thumbnailer_.captures;
    ASSERT_EQ(NoteRows::syncPageRows(path), 1);
    // Just the page put in at index 1 is new. Page 2 was moved down and back up by the edit, but
    // its id and time still match its row.
    EXPECT_EQ(thumbnailer_.captures, captures + 1);
    const auto after = Pages(path);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].thumbnailPath, before[0].thumbnailPath);
    EXPECT_EQ(after[2].thumbnailPath, before[2].thumbnailPath);
    EXPECT_EQ(after[2].pageId, before[2].pageId);
    EXPECT_NE(after[1].pageId, before[1].pageId);
    EXPECT_NE(after[1].thumbnailPath, before[1].thumbnailPath);
    for (int i : {1, 3, 4}) EXPECT_FALSE(Exists(before[i].thumbnailPath)) << i;
    for (int i : {0, 2}) EXPECT_TRUE(Exists(before[i].thumbnailPath)) << i;
    EXPECT_EQ(Sql("SELECT pageIndex, text FROM TextInfo ORDER BY pageIndex"),
              (std::vector<std::string>{"0|text of page 0", "1|edited", "2|text of page 2"}));

    // A page added at the end gets its row; the others are left as they are.
    ASSERT_TRUE(Edit(path, [](Orvi::NoteDoc& note) {
        real_notes::PageSpec added;
        added.texts = {"added"};
        // Without an index the page goes to the end, here to index 3.
        return real_notes::AddPage(note, added);
    }));
    ASSERT_EQ(NoteRows::syncPageRows(path), 1);
    const auto grown = Pages(path);
    ASSERT_EQ(grown.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(grown[i].thumbnailPath, after[i].thumbnailPath) << i;
    EXPECT_EQ(Sql("SELECT text FROM TextInfo WHERE pageIndex = 3"),
              std::vector<std::string>{"added"});
    EXPECT_EQ(Thumbs().size(), 4u);

    // Damaged on disk: the rows stay.
    const auto rows = Rows();
    // The file is still there but is no longer a document. As with a note the reader does not
    // know, the sync returns 1 and deletes nothing.
    WriteFile(path, "no longer a note");
    ASSERT_EQ(NoteRows::syncPageRows(path), 1);
    EXPECT_EQ(Rows(), rows);
}

}  // namespace
