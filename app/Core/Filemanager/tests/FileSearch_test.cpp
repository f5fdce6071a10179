#include "FileSearch/FileSearch.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <ios>
#include <string>
#include <thread>
#include <vector>

#include "DbManager/DbAccess.h"
#include "LibraryContext/ProgramPaths.h"
#include "LibraryDbFixture.h"

namespace {

using ControlCore::FileSearch;

struct Hit {
    int kind;
    std::string path;
    std::string matched;
    std::vector<int32_t> pages;
    bool operator==(const Hit&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Hit& h) {
    out << "{" << h.kind << " " << h.path << " '" << h.matched << "' [";
    for (int p : h.pages) out << p << " ";
    return out << "]}";
}

std::vector<Hit> Hits(const FileSearch& search) {
    std::vector<Hit> hits;
    for (const auto& r : search.results())
        hits.push_back({r->kind, r->record.path, r->matchedText, r->pages});
    return hits;
}

class FileSearchTest : public LibraryDbTest {
protected:
    void SetUp() override {
        LibraryDbTest::SetUp();
        ProgramPaths paths;
        paths.dataRoot = "/S/Data";
        paths.trashFolder = "/S/Trash";
        paths.scribletFolder = "/S/Data/Scriblet";
        setProgramPaths(paths);
        testing::internal::CaptureStdout();
        folder("/S/Data/", "Plans", 50);
        note("/S/Data/", "plan.kvx", 40, true, true);     // name, tag and text
        note("/S/Data/", "Ärger.kvx", 30, false, false);  // non-ASCII name
        note("/S/Data/", "notes.kvx", 20, false, true);   // text only, tag without match
        note("/S/Data/", "locked.kvx", 10, false, true);  // its only tag row is locked
        note("/S/Data2/", "plan2.kvx", 60, true, false);  // a sibling folder
        note("/S/Data/Scriblet/", "memo.kvx", 5, false, false, true);
        FileRecord trashed = MakeRow("/S/Data/", "plan-old.kvx");
        trashed.path = "/S/Trash/plan-old.kvx";
        trashed.deleted = 1;
        add(trashed);
        FileRecord deeper = MakeRow("/S/Data/", "plan-deep.kvx");
        deeper.path = "/S/Trash/Sub/plan-deep.kvx";
        deeper.deleted = 1;
        add(deeper);
        for (const auto& [path, folder] : std::vector<std::pair<std::string, std::string>>{
                 {"/S/Trash/plan-old.kvx", "/S/Trash/"},
                 {"/S/Trash/Sub/plan-deep.kvx", "/S/Trash/Sub/"}}) {
            DeletedFileRecord bin;
            bin.deletedPath = path;
            bin.deletedFolder = folder;
            ASSERT_TRUE(DbManager::insertDeletedFile(bin));
        }
        tag("Planning", "/S/Data/plan.kvx", 2);
        tag("zebra", "/S/Data/notes.kvx", 0);
        tag("plans", "/S/Data/locked.kvx", 0, 1);
        tag("Planer", "/S/Data/Ärger.kvx", 5);  // a stale row: the note's row says no tags
        text("/S/Data/plan.kvx", 3, "the PLAN for March");
        text("/S/Data/plan.kvx", 1, "a plan");
        text("/S/Data/plan.kvx", 3, "plan again");
        text("/S/Data/notes.kvx", 4, "no match here");
        text("/S/Data/notes.kvx", 0, "Plankton and plants");
        text("/S/Data/Ärger.kvx", 0, "GRÖSSE und Äpfel");
        text("/S/Data/Scriblet/memo.kvx", 0, "plan in a memo");
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(search_.construct());
        search_.setSortOrder(0, true);  // newest first
    }
    void TearDown() override {
        setProgramPaths(ProgramPaths::defaults());
        LibraryDbTest::TearDown();
    }
    static void add(const FileRecord& r) { ASSERT_TRUE(DbManager::insertFile(r)); }
    static void folder(const std::string& f, const std::string& n, int64_t t) {
        FileRecord r = MakeRow(f, n, true);
        r.ModifiedTime = t;
        add(r);
    }
    static void note(const std::string& f, const std::string& n, int64_t t, bool favourite,
                     bool tagged, bool memo = false) {
        FileRecord r = MakeRow(f, n);
        r.ModifiedTime = t;
        r.HasFavorites = favourite;
        r.HasTag = tagged;
        r.isScribletMemo = memo;
        add(r);
    }
    static void tag(const std::string& t, const std::string& path, int page, int locked = 0) {
        TagInfoRecord r;
        r.tag = t;
        r.path = path;
        r.pageIndex = page;
        r.IsLocked = static_cast<uint8_t>(locked);
        ASSERT_TRUE(DbManager::insertTag(r));
    }
    static void text(const std::string& path, int page, const std::string& body) {
        TextInfoRecord r;
        DbManager::makeTextInfoId(r.TextInfoID);
        r.path = path;
        r.pageIndex = page;
        r.text = body;
        ASSERT_TRUE(DbManager::insertTextInfo(r));
    }
    std::vector<Hit> Run(const std::string& keyword, const std::string& folder = "/S/Data",
                         bool favourites = false) {
        search_.clearResults();
        search_.setKeyword(keyword);
        search_.setSearchFolder(folder, favourites);
        testing::internal::CaptureStdout();
        search_.search();
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(search_.isRunning());
        return Hits(search_);
    }
    FileSearch search_;
};

TEST_F(FileSearchTest, NamesTagsAndTextsGiveOneResultPerNote) {
    // Newest first: the folder, plan.kvx (name, then its tag, then texts on pages 1 and 3),
    // notes.kvx (texts only: its tag does not match), the memo of the Scriblet folder. Ärger's
    // tag row is not read: its row says the note has no tags.
    EXPECT_EQ(Run("PLAN"), (std::vector<Hit>{{0, "/S/Data/Plans", "", {}},
                                             {1, "/S/Data/plan.kvx", "Planning", {1, 3}},
                                             {3, "/S/Data/notes.kvx", "", {0}},
                                             {3, "/S/Data/Scriblet/memo.kvx", "", {0}}}));
    // Results carry the whole row of their note.
    ASSERT_EQ(search_.results().size(), 4u);
    EXPECT_EQ(search_.results()[1]->record.name, "plan.kvx");
    EXPECT_EQ(search_.results()[1]->record.ModifiedTime, 40);
    EXPECT_EQ(search_.results()[1]->record.HasFavorites, 1);
    // Not found in the extension only; the keyword is literal.
    EXPECT_TRUE(Run("kvx").empty());
    EXPECT_TRUE(Run("p_an").empty());
    // Unicode case: "ä" finds "Ärger", "äpfel" and "größe" lower-cases without folding ß.
    EXPECT_EQ(Run("ärg"), (std::vector<Hit>{{1, "/S/Data/Ärger.kvx", "", {}}}));
    EXPECT_EQ(Run("äpfel"), (std::vector<Hit>{{3, "/S/Data/Ärger.kvx", "", {0}}}));
    // A tag alone starts its note's result.
    EXPECT_EQ(Run("zebra"), (std::vector<Hit>{{2, "/S/Data/notes.kvx", "zebra", {}}}));
}

TEST_F(FileSearchTest, TagsAndTextsAloneGiveWholeRowsToo) {
    search_.setSearchTargets(false, false, true, true);
    EXPECT_EQ(Run("PLAN"), (std::vector<Hit>{{2, "/S/Data/plan.kvx", "Planning", {1, 3}},
                                             {3, "/S/Data/notes.kvx", "", {0}},
                                             {3, "/S/Data/Scriblet/memo.kvx", "", {0}}}));
    ASSERT_EQ(search_.results().size(), 3u);
    const FileRecord& plan = search_.results()[0]->record;
    EXPECT_EQ(plan.name, "plan.kvx");
    EXPECT_EQ(plan.FolderPath, "/S/Data/");
    EXPECT_EQ(plan.ModifiedTime, 40);
    EXPECT_EQ(plan.HasFavorites, 1);
    EXPECT_EQ(search_.results()[2]->record.isScribletMemo, 1);
    // Texts alone; then a second search appends to the results of the first.
    search_.setSearchTargets(false, false, false, true);
    EXPECT_EQ(Run("äpfel"), (std::vector<Hit>{{3, "/S/Data/Ärger.kvx", "", {0}}}));
    EXPECT_EQ(search_.results()[0]->record.name, "Ärger.kvx");
    search_.setKeyword("zebra");  // a tag: tags are not searched now
    search_.search();
    ASSERT_EQ(search_.results().size(), 1u);
    search_.setKeyword("grösse");  // another keyword on the same note's page: its own result
    search_.search();
    ASSERT_EQ(search_.results().size(), 2u);
    EXPECT_EQ(search_.results()[1]->keyword, "grösse");
    EXPECT_EQ(search_.results()[1]->pages, std::vector<int32_t>{0});
    EXPECT_EQ(search_.results()[1]->record.name, "Ärger.kvx");
    EXPECT_TRUE(Run("nothing-like-it").empty());
}

// A scope that is most of the library reads the tag and text tables whole, a small one through
// its paths: the results are the same.
TEST_F(FileSearchTest, ResultsDoNotDependOnTheScopesShareOfTheLibrary) {
    // Hits outside the scope: a sibling folder's note and a note in the recycle bin.
    testing::internal::CaptureStdout();
    text("/S/Data2/plan2.kvx", 2, "PLAN b");
    text("/S/Trash/plan-old.kvx", 0, "plan c");
    tag("zebra", "/S/Data2/plan2.kvx", 1);
    testing::internal::GetCapturedStdout();
    const char* keywords[] = {"PLAN", "zebra", "äpfel", "", "plans"};
    std::vector<std::vector<Hit>> large;
    for (const char* keyword : keywords) large.push_back(Run(keyword));
    ASSERT_FALSE(large[0].empty());
    // Many notes elsewhere make /S/Data a small part of the library, with tags and texts that
    // would match if they were in scope.
    Sql("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 200) "
        "INSERT INTO Files (path, name, FolderPath, IsFolder, deleted, isScribletMemo, HasTag) "
        "SELECT '/S/Other/plan' || i || '.kvx', 'x' || i || '.kvx', '/S/Other/', 0, 0, 0, 1 "
        "FROM c");
    Sql("INSERT INTO TagInfo (tag, path, pageIndex, ModifiedTime, IsLocked) SELECT 'zebra', "
        "path, 0, 0, 0 FROM Files WHERE FolderPath = '/S/Other/'");
    Sql("INSERT INTO TextInfo (TextInfoID, text, path, pageIndex) SELECT 'id-' || path, 'PLANS', "
        "path, 0 FROM Files WHERE FolderPath = '/S/Other/'");
    for (size_t k = 0; k < std::size(keywords); ++k)
        EXPECT_EQ(Run(keywords[k]), large[k]) << keywords[k];
}

TEST_F(FileSearchTest, ScopesKeepToTheirFolders) {
    EXPECT_EQ(Run("plan", "/S/Data/Scriblet"),
              (std::vector<Hit>{{3, "/S/Data/Scriblet/memo.kvx", "", {0}}}));
    EXPECT_EQ(Run("plan", "/S/Trash"), (std::vector<Hit>{{1, "/S/Trash/plan-old.kvx", "", {}}}));
    const auto data2 = Run("plan", "/S/Data2");
    ASSERT_EQ(data2.size(), 1u);
    EXPECT_EQ(data2[0].path, "/S/Data2/plan2.kvx");
    for (const auto& hit : Run("plan", "/S/Data"))
        EXPECT_EQ(hit.path.find("/S/Data2/"), std::string::npos);
    // Favourites only: plan.kvx alone.
    const auto favourites = Run("plan", "/S/Data", true);
    ASSERT_EQ(favourites.size(), 1u);
    EXPECT_EQ(favourites[0].path, "/S/Data/plan.kvx");
}

// The search reads inside one transaction of its own and leaves the connection as it found it:
// back in autocommit, or inside the caller's open transaction.
TEST_F(FileSearchTest, LeavesTheConnectionsTransactionsAsTheyWere) {
    const auto expected = Run("PLAN");
    SQLiteDBHelper& db = DbManager::openDatabase();
    EXPECT_TRUE(sqlite3_get_autocommit(db.handle()));
    db.beginTransaction();
    EXPECT_EQ(Run("PLAN"), expected);
    EXPECT_EQ(db.transactionDepth(), 1);
    EXPECT_FALSE(sqlite3_get_autocommit(db.handle()));
    db.commitTransaction();
    EXPECT_TRUE(sqlite3_get_autocommit(db.handle()));
    // Another connection can write once the search is over.
    Sql("INSERT INTO TextInfo (TextInfoID, text, path, pageIndex) VALUES ('late', 'plan', "
        "'/S/Data/notes.kvx', 7)");
    EXPECT_EQ(Run("PLAN")[2], (Hit{3, "/S/Data/notes.kvx", "", {0, 7}}));
}

class Progress : public ControlCore::searchProgressUpdateListener {
public:
    explicit Progress(FileSearch* search = nullptr) : search_(search) {}
    void updateProgress(int percent) override {
        reports.push_back(percent);
        if (search_ && reports.size() == 1) {
            // A stop from another thread ends the search at its next step.
            std::thread stopper([this] { search_->stop(); });
            stopper.join();
        }
    }
    std::vector<int> reports;

private:
    FileSearch* search_;
};

TEST_F(FileSearchTest, ProgressAndStopFromAnotherThread) {
    Progress all;
    search_.setProgressListener(&all);
    Run("plan", "/S/Data", true);
    EXPECT_EQ(all.reports, std::vector<int>{33});  // the favourite row (second of six) only

    Progress stopping(&search_);
    search_.setProgressListener(&stopping);
    const auto hits = Run("plan");
    EXPECT_EQ(stopping.reports.size(), 1u);
    EXPECT_EQ(hits, (std::vector<Hit>{{0, "/S/Data/Plans", "", {}}}));  // kept
    EXPECT_FALSE(search_.isRunning());
    search_.setProgressListener(nullptr);
}

TEST(FileSearchCaseTest, SimpleCaseMappingOfUnicode) {
    EXPECT_EQ(FileSearch::lowerCase("ΣΑΣ"), "σασ");  // simple mapping: no final sigma
    EXPECT_EQ(FileSearch::lowerCase("ÄÖÜ ABC"), "äöü abc");
    // Lower case that is longer (Ⱥ, 2 bytes, becomes ⱥ, 3 bytes) or shorter (İ becomes i) in
    // UTF-8, with ASCII after it.
    EXPECT_EQ(FileSearch::lowerCase("ȺȺȺȺ XYZ"), "ⱥⱥⱥⱥ xyz");
    EXPECT_EQ(FileSearch::lowerCase("İSTANBUL"), "istanbul");
    EXPECT_EQ(FileSearch::lowerCase(""), "");
    EXPECT_EQ(FileSearch::lowerCase("\xff\x41"),
              "\xef\xbf\xbd"
              "a");  // damaged byte
}

TEST(FileSearchCaseTest, Utf16LoweringKeepsEveryPosition) {
    const struct {
        std::u16string text;
        std::u16string lower;
    } cases[] = {
        {u"Cat cat CAT", u"cat cat cat"},
        {u"ΣΑΣ ÄÖÜ", u"σασ äöü"},
        {u"İSTANBUL", u"istanbul"},  // U+0130 maps to i: one unit to one unit
        {u"ȺB", u"ⱥb"},
        {u"\U00010400X", u"\U00010428x"},  // a pair stays a pair
        {std::u16string(u"A\0B", 3), std::u16string(u"a\0b", 3)},
        {u"\xD801"
         u"A\xDC00",
         u"\xD801"
         u"a\xDC00"},                        // lone surrogates stay
        {u"\xDC00\xD801", u"\xDC00\xD801"},  // a trail before a lead is no pair
        {u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileSearch::lowerCaseUtf16(c.text), c.lower);
        EXPECT_EQ(FileSearch::lowerCaseUtf16(c.text).size(), c.text.size());
    }
    // Every code point keeps its number of units.
    std::u16string one, out;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        one.clear();
        if (c < 0x10000) {
            one.push_back(static_cast<char16_t>(c));
        } else {
            one.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
            one.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
        }
        FileSearch::lowerCaseUtf16Into(one, out);
        ASSERT_EQ(out.size(), one.size()) << std::hex << static_cast<uint32_t>(c);
    }
    FileSearch::lowerCaseUtf16Into(u"ABC", out);
    EXPECT_EQ(out, u"abc");
    FileSearch::lowerCaseUtf16Into(u"D", out);  // reused storage shrinks
    EXPECT_EQ(out, u"d");
}

}  // namespace
