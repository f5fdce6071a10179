// The note reader over the document library: what it gives of real notes (pages, tags, texts,
// bookmarks, geo tags, summary), locked notes with and without their password, files that are no
// note, concurrent reads of one note, and the cache it leaves behind (nothing).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "DbManager/DbManager.h"
#include "NoteReader/NoteDocReader.h"
#include "RealNotes.h"
#include "kavel_test/Files.h"
#include "orvi/Error.h"
#include "orvi/NoteDoc.h"
#include "orvi/PageDoc.h"

namespace {

using real_notes::NoteSpec;
using real_notes::PageSpec;

// Read is for tests where nothing else works in the cache. Tests with overlapping reads or an open
// editor call reader.read directly, since entries made by others could spoil the before-and-after
// comparison.
class NoteReaderTest : public real_notes::RealNotesTest {
protected:
    // The reader with the note's cache untouched afterwards.
    bool Read(const std::string& path, NoteContent& content,
              const std::string* password = nullptr) {
        // Comparing with a snapshot, not with an empty cache, lets entries that were there earlier
        // stand. The check is an EXPECT because an ASSERT returns without a value, which a method
        // returning bool cannot do.
        const auto before = CacheEntries();
        const bool read = reader.read(path, password, content);
        EXPECT_EQ(CacheEntries(), before) << "the read left the cache changed";
        return read;
    }

    NoteDocReader reader;
};

TEST_F(NoteReaderTest, GivesPagesTagsTextsAndSummaryOfANote) {
    NoteSpec spec;
    spec.landscape = true;
    spec.appName = "Kavel";
    spec.voiceMemo = true;
    spec.favorite = true;
    spec.coverName = "12_cover.png";
    // Each page is filled before the next emplace_back, since growing a vector may move its
    // elements and leave an earlier reference dangling.
    PageSpec& first = spec.pages.emplace_back();
    first.tags = {"work", "urgent"};
    // The empty text in the middle must keep its place: three texts are expected back, not two.
    first.texts = {"alpha", "", "beta"};
    first.indexColor = "color07";
    first.geoTag = true;
    // Both coordinates are exact in binary, so no rounding can blur the comparison after the round
    // trip through the file.
    first.latitude = 37.5;
    first.longitude = 127.25;
    spec.pages.emplace_back();  // a page without anything
    PageSpec& third = spec.pages.emplace_back();
    third.texts = {"gamma"};
    const std::string path = RealNote(data() + "/a.kvx", spec);

    NoteContent c;
    ASSERT_TRUE(Read(path, c));
    EXPECT_FALSE(c.isLocked);
    EXPECT_TRUE(c.isFavorite);
    EXPECT_EQ(c.appName, "Kavel");
    EXPECT_EQ(c.coverImage, "12_cover.png");
    EXPECT_EQ(c.orientation, 1);
    // This flag speaks for the whole note: one tagged page out of three is enough to set it.
    EXPECT_TRUE(c.hasTaggedPage);
    EXPECT_TRUE(c.hasVoiceMemo);
    EXPECT_EQ(c.pageCount, 3);
    // An ASSERT, because the lines below index into pages and would run past the end of a shorter
    // list.
    ASSERT_EQ(c.pages.size(), 3u);
    EXPECT_EQ(c.pages[0].tags, (std::vector<std::string>{"work", "urgent"}));
    EXPECT_EQ(c.pages[0].texts, (std::vector<std::string>{"alpha", "", "beta"}));
    EXPECT_EQ(c.pages[0].pageIndexColor, "color07");
    EXPECT_TRUE(c.pages[0].hasGeoTag);
    EXPECT_DOUBLE_EQ(c.pages[0].latitude, 37.5);
    EXPECT_DOUBLE_EQ(c.pages[0].longitude, 127.25);
    EXPECT_TRUE(c.pages[1].tags.empty());
    EXPECT_TRUE(c.pages[1].texts.empty());
    EXPECT_FALSE(c.pages[1].hasGeoTag);
    EXPECT_EQ(c.pages[1].pageIndexColor, "");
    EXPECT_EQ(c.pages[2].texts, std::vector<std::string>{"gamma"});
    // Page ids are the note's own, one per page; times are microseconds of this era.
    for (const NotePageContent& page : c.pages) {
        EXPECT_FALSE(page.pageId.empty());
        // The bound is 1.5e9 seconds times 1e6, or 1.5e15. A present-day time in milliseconds,
        // about 1.7e12, would fall below it, so a wrong unit is caught. The int64_t keeps the
        // product from overflowing int.
        EXPECT_GT(page.lastEditedTime, int64_t{1'500'000'000} * 1'000'000);
    }
    EXPECT_NE(c.pages[0].pageId, c.pages[1].pageId);
    EXPECT_NE(c.pages[1].pageId, c.pages[2].pageId);

    // A second read gives the same (the first left nothing to reuse or trip over).
    NoteContent again;
    ASSERT_TRUE(Read(path, again));
    ASSERT_EQ(again.pages.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(again.pages[i].pageId, c.pages[i].pageId);
}

TEST_F(NoteReaderTest, APlainNoteHasNoFlagsAndAScribletMemoNamesItsApplication) {
    NoteSpec plain = real_notes::Pages(1);
    // Pages made by the helper carry tags, so they are cleared here to get a note without any. The
    // memo keeps its own, which is why hasTaggedPage is true for it further down.
    plain.pages[0].tags.clear();
    NoteSpec memo = real_notes::Pages(2);
    memo.appName = "Quick Note";
    const std::string a = RealNote(data() + "/plain.kvx", plain);
    const std::string b = RealNote(data() + "/Scriblet/memo.kvx", memo);

    NoteContent c;
    ASSERT_TRUE(Read(a, c));
    EXPECT_FALSE(c.hasTaggedPage);
    EXPECT_FALSE(c.hasVoiceMemo);
    EXPECT_FALSE(c.isFavorite);
    EXPECT_EQ(c.coverImage, "");
    EXPECT_EQ(c.orientation, 0);
    // c still holds the plain note's one page. Finding 2 pages afterwards, not 3, shows that a
    // read replaces the content and does not add to it.
    ASSERT_TRUE(Read(b, c));
    EXPECT_EQ(c.appName, "Quick Note");
    EXPECT_EQ(c.pages.size(), 2u);
    EXPECT_TRUE(c.hasTaggedPage);

    // Paths, tags and texts beyond ASCII come back as they were written.
    NoteSpec wide = real_notes::Pages(1);
    wide.pages[0].tags = {"회의", "réunion"};
    wide.pages[0].texts = {"😀 emoji and 中文"};
    const std::string u = RealNote(data() + "/Données/노트 1.kvx", wide);
    ASSERT_TRUE(Read(u, c));
    ASSERT_EQ(c.pages.size(), 1u);
    EXPECT_EQ(c.pages[0].tags, (std::vector<std::string>{"회의", "réunion"}));
    EXPECT_EQ(c.pages[0].texts, std::vector<std::string>{"😀 emoji and 中文"});
}

TEST_F(NoteReaderTest, ALockedNoteGivesItsSummaryAloneWithoutThePasswordAndPagesWithIt) {
    NoteSpec spec = real_notes::Pages(2);
    spec.password = "secret";
    spec.favorite = true;
    spec.coverName = "7_blue.png";
    spec.appName = "Kavel";
    const std::string path = RealNote(data() + "/locked.kvx", spec);

    NoteContent summary;
    // A locked note read without a password counts as a success. A caller has to look at isLocked
    // before taking an empty page list to mean that the note has no pages.
    ASSERT_TRUE(Read(path, summary));
    EXPECT_TRUE(summary.isLocked);
    EXPECT_TRUE(summary.isFavorite);
    EXPECT_EQ(summary.appName, "Kavel");
    EXPECT_EQ(summary.coverImage, "7_blue.png");
    EXPECT_TRUE(summary.pages.empty());

    const std::string right = "secret";
    NoteContent full;
    ASSERT_TRUE(Read(path, full, &right));
    // isLocked describes the file, not the outcome of the read: it stays true even when the
    // password opened the pages.
    EXPECT_TRUE(full.isLocked);
    ASSERT_EQ(full.pages.size(), 2u);
    EXPECT_EQ(full.pages[1].tags, std::vector<std::string>{"tag-1"});
    EXPECT_EQ(full.pages[1].texts, std::vector<std::string>{"text of page 1"});
    EXPECT_EQ(full.coverImage, "7_blue.png");

    // Differs from the right password in the case of one letter, so a comparison that ignores case
    // would fail here.
    const std::string wrong = "Secret";
    NoteContent refused;
    // A leftover value is planted to show that a refused read clears the content it was handed,
    // summary fields included.
    refused.appName = "stale";
    EXPECT_FALSE(Read(path, refused, &wrong));
    EXPECT_TRUE(refused.pages.empty());
    EXPECT_EQ(refused.appName, "");
}

TEST_F(NoteReaderTest, FilesThatAreNoNoteAreNotRead) {
    const std::string real = RealNote(data() + "/real.kvx", real_notes::Pages(2));
    // The cut cases are made from the bytes of a note that reads well, so the missing end is the
    // only thing wrong with them.
    const std::string bytes = kavel_test::ReadFile(real);
    struct Case {
        const char* name;
        // A std::function, since the lambdas that capture bytes cannot become plain function
        // pointers. Each one puts its case at the given path; "missing" leaves the path without a
        // file.
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"missing", [](const std::string&) {}},
        {"empty", [](const std::string& p) { kavel_test::WriteFile(p, ""); }},
        {"text", [](const std::string& p) { kavel_test::WriteFile(p, "not a note at all"); }},
        {"first half",
         [&](const std::string& p) {
             kavel_test::WriteFile(p, bytes.substr(0, bytes.size() / 2));
         }},
        {"without its last byte",
         [&](const std::string& p) {
             // The start of this file is still that of a good note, so looking at the head alone
             // would accept it.
             kavel_test::WriteFile(p, bytes.substr(0, bytes.size() - 1));
         }},
        {"zip without an end tag",
         [&](const std::string& p) {
             // Four signature bytes and 18 zeros make the 22-byte end record of a zip with no
             // entries. The archive can be opened, yet there is no note inside.
             kavel_test::WriteFile(p, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
         }},
        {"folder", [](const std::string& p) { std::filesystem::create_directories(p); }},
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string path = data() + "/bad-" + std::string(test.name) + ".kvx";
        test.make(path);
        NoteContent c;
        c.pageCount = 9;
        // Cleared for each case, so an error left by the one before cannot satisfy the check
        // below. The page count of 9 serves the same end: it must be reset to 0.
        Orvi::Error::SetError(0);
        // In the fifo case the read must come back although nobody writes to the other end; a
        // plain blocking open would wait forever and hang the test.
        EXPECT_FALSE(Read(path, c));
        EXPECT_NE(Orvi::Error::GetError(), 0u);
        EXPECT_TRUE(c.pages.empty());
        EXPECT_EQ(c.pageCount, 0);
        // With a password too.
        const std::string password = "pw";
        EXPECT_FALSE(Read(path, c, &password));
    }
    // The temporary content lives until the whole expression ends, so the reference stays valid
    // during the call.
    EXPECT_FALSE(reader.read("", nullptr, *std::make_unique<NoteContent>()));
}

TEST_F(NoteReaderTest, ConcurrentReadsOfOneNoteAllSucceedAndLeaveNoCache) {
    const std::string path = RealNote(data() + "/shared.kvx", real_notes::Pages(3));
    NoteContent first;
    ASSERT_TRUE(Read(path, first));
    // Taken once before the threads start and compared once after all are joined, because entries
    // may come and go while reads overlap.
    const auto before = CacheEntries();
    constexpr int kThreads = 4;
    // Each thread counts in its own element, so no lock is needed, and the totals are checked only
    // after the joins. A thread whose three reads all match the first one ends at 3.
    std::vector<int> good(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                NoteContent c;
                if (reader.read(path, nullptr, c) && c.pages.size() == 3 &&
                    c.pages[2].pageId == first.pages[2].pageId &&
                    c.pages[2].texts == first.pages[2].texts)
                    ++good[size_t(t)];
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(good[size_t(t)], 3) << "thread " << t;
    EXPECT_EQ(CacheEntries(), before);
}

// A note open for editing keeps its own cache folder: reading the file meanwhile neither takes
// the folder away nor stops the editor saving.
TEST_F(NoteReaderTest, ANoteOpenForEditingKeepsItsCacheFolder) {
    const std::string path = RealNote(data() + "/edited.kvx", real_notes::Pages(2));
    Orvi::NoteDoc editor;
    ASSERT_TRUE(editor.Construct(kavel_test::Str(cache()).get(), kavel_test::Str(path).get(),
                                 nullptr, 0.0f, Orvi::NoteDoc::MODE_WRITABLE));
    Orvi::String folder;
    ASSERT_TRUE(folder.Construct());
    ASSERT_TRUE(editor.GetInternalDirectory(&folder));
    // Noted before the read, so that the same folder can be looked for after it.
    const std::string editorFolder = kavel_test::Utf8(folder);
    real_notes::PageSpec added;
    added.texts = {"unsaved"};
    ASSERT_TRUE(real_notes::AddPage(editor, added));

    NoteContent c;
    ASSERT_TRUE(reader.read(path, nullptr, c));
    // Two pages are saved in the file and a third exists only in the editor, so the test asks for
    // no more than the saved ones.
    EXPECT_GE(c.pages.size(), 2u);
    EXPECT_TRUE(std::filesystem::is_directory(editorFolder));
    // Saving after the read shows that the editor's working files are still usable, not just that
    // the folder exists.
    ASSERT_TRUE(editor.Save(kavel_test::Str(path).get()));
    ASSERT_TRUE(editor.Close(true));

    // With the editor closed, the cache check in Read applies again. The two saved pages and the
    // added one make 3, the new one last.
    ASSERT_TRUE(Read(path, c));
    ASSERT_EQ(c.pages.size(), 3u);
    EXPECT_EQ(c.pages[2].texts, std::vector<std::string>{"unsaved"});
}

TEST_F(NoteReaderTest, TheDatabaseLayerUsesThisReaderUnlessAnotherIsSet) {
    EXPECT_NE(dynamic_cast<NoteDocReader*>(noteReader()), nullptr);
    library_ops::FakeNoteReader fake;
    setNoteReader(&fake);
    EXPECT_EQ(noteReader(), &fake);
    // Null brings the default reader back. This has to happen before fake goes out of scope, and
    // the tag rows below need it too: fake has no content for that path and would refuse the read.
    setNoteReader(nullptr);
    EXPECT_EQ(noteReader(), defaultNoteReader());

    // The tag rows of a real note come through it.
    NoteSpec spec = real_notes::Pages(2);
    spec.pages[1].tags = {"b", "c"};
    const std::string path = RealNote(data() + "/tags.kvx", spec);
    ASSERT_TRUE(DbManager::syncTagsOfNote(path, nullptr));
    // SQL promises no row order without ORDER BY. A line reads tag, page, locked: "b|1|0" is tag b
    // on the second page of an unlocked note.
    EXPECT_EQ(Sql("SELECT tag, pageIndex, IsLocked FROM TagInfo ORDER BY pageIndex, tag"),
              (std::vector<std::string>{"tag-0|0|0", "b|1|0", "c|1|0"}));

    // Rebuilt from the file after the note changed: the old rows go, the file's come back.
    ASSERT_TRUE(Edit(path, [](Orvi::NoteDoc& note) {
        // AddTag runs only if RemoveTag succeeded, so a failure of either step fails the edit.
        return note.GetPage(0)->RemoveTag(kavel_test::Str("tag-0").get()) &&
               note.GetPage(1)->AddTag(kavel_test::Str("d").get());
    }));
    ASSERT_TRUE(DbManager::deleteTagsWhere({path}));
    // The table is not expected to be empty after the delete. Page 0 lost its only tag and has no
    // row, while page 1 has b, c and the new d.
    EXPECT_EQ(Sql("SELECT tag, pageIndex FROM TagInfo ORDER BY pageIndex, tag"),
              (std::vector<std::string>{"b|1", "c|1", "d|1"}));
}

}  // namespace
