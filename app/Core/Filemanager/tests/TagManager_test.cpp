// Tags across real note files and the library database: created tags (also two callers at once),
// deleting and renaming a tag in the files and the rows, notes that cannot be changed (a failed
// save, read-only, corrupt, gone, locked, outside the library), tags of any text, and the tag
// questions of the library views.

#include "TagManager/TagManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ControlCore/ControlCoreListeners.h"
#include "DbManager/DbManager.h"
#include "FileDbOperation/FileDbOperation.h"
#include "NoteReader/NoteDocReader.h"
#include "NoteRows/NoteRows.h"
#include "RealNotes.h"
#include "kavel_test/Files.h"
#include "orvi/Error.h"

// The document library's hook at the steps of a note rewrite (a test hook of its static twin).
namespace Orvi::Doc {
using FaultHook = bool (*)(const char* step);
// The hook is a plain function pointer and can't carry state of its own, which is why the switch
// for failing saves is a global. Passing nullptr takes the hook out again.
void SetFaultHook(FaultHook hook);
}  // namespace Orvi::Doc

namespace {

using real_notes::NoteSpec;
using real_notes::PageSpec;

// Saves fail while this is set.
std::atomic<bool> g_failSaves{false};

// Returning false makes the step fail. That happens at the step named "packed" alone, and only
// while the flag is set; the other steps go through.
bool FailPackedStep(const char* step) {
    return !(g_failSaves.load() && std::string(step) == "packed");
}

// Records what the ignore list is given, with the note file's bytes at that moment; can make
// the save of one note fail.
class RecordingListener : public ControlCore::AddIgnoreWatcherListListener {
public:
    void addSyncIgnorePath(std::string path) override { syncPaths.push_back(path); }
    void addIgnorePath(std::string path) override {
        paths.push_back(path);
        // The save also announces its temporary file and the folder, so the bytes are read only if
        // the path exists and is a regular file.
        if (kavel_test::Exists(path) && std::filesystem::is_regular_file(path))
            bytesAtCall[path] = kavel_test::ReadFile(path);
        // A save is announced as note, note + ".tmp", folder. Only the first ends in ".kvx", so
        // the flag is decided there and holds through the other two calls until the save runs. The
        // next note's announcement sets it anew, so the failure stays with the one note named in
        // failFor.
        if (!failFor.empty() && path.size() > 4 && path.ends_with(".kvx"))
            g_failSaves = path == failFor;
    }
    std::vector<std::string> paths;
    std::vector<std::string> syncPaths;
    // Keyed by path, so if a note is announced more than once the bytes of its last announcement
    // remain.
    std::map<std::string, std::string> bytesAtCall;
    std::string failFor;
};

class TagManagerTest : public real_notes::RealNotesTest {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so the hook is in place only while
        // the base environment exists.
        real_notes::RealNotesTest::SetUp();
        Orvi::Doc::SetFaultHook(FailPackedStep);
    }
    void TearDown() override {
        // The hook and the flag belong to the process, not to the fixture; left as they are, they
        // would reach into the next test.
        Orvi::Doc::SetFaultHook(nullptr);
        g_failSaves = false;
        real_notes::RealNotesTest::TearDown();
    }

    // A real note with the given page tags, with its library rows (Files, pages, tags).
    std::string LibraryNote(const std::string& path,
                            const std::vector<std::vector<std::string>>& pageTags) {
        NoteSpec spec;
        // One page is added for each inner list, and an empty list makes a page without tags. So
        // {{"t"}, {}} is a note of two pages with the tag on page 0.
        for (const auto& tags : pageTags) spec.pages.emplace_back().tags = tags;
        RealNote(path, spec);
        // The file row is created first, then the page rows, then the tag rows, and all of them
        // are read from the note written just above. The tests start from rows that agree with the
        // file.
        EXPECT_EQ(FileDbOperation::fileCreated(path), 1);
        EXPECT_EQ(NoteRows::buildPageRows(path, nullptr, nullptr, nullptr), 1);
        EXPECT_TRUE(DbManager::syncTagsOfNote(path, nullptr));
        return path;
    }

    // The tags of each page of the note file.
    static std::vector<std::vector<std::string>> FileTags(const std::string& path) {
        // The tags come from the note file itself and not from the database, which makes this the
        // independent side of the comparisons with TagRows.
        NoteContent content;
        EXPECT_TRUE(defaultNoteReader()->read(path, nullptr, content)) << path;
        std::vector<std::vector<std::string>> tags;
        for (const NotePageContent& page : content.pages) tags.push_back(page.tags);
        return tags;
    }

    std::vector<std::string> TagRows(const std::string& path) const {
        // A row is written as tag@page:locked, for example "new@0:0". The query gives no order, so
        // the list is sorted before it is compared.
        auto rows =
            Sql("SELECT tag || '@' || pageIndex || ':' || IsLocked FROM TagInfo WHERE "
                "path = '" +
                path + "'");
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    std::vector<std::string> CreatedTags() const {
        // A created tag is a TagInfo row whose path is the fixed text 'CreatedTag' instead of a
        // note's path. Duplicates are not merged here, so a tag stored twice appears twice.
        return Sql("SELECT tag FROM TagInfo WHERE path = 'CreatedTag' ORDER BY tag");
    }
    int HasTag(const std::string& path) const {
        return Count("SELECT HasTag FROM Files WHERE path = '" + path + "'");
    }
    // The file's tags as "tag@page" in the order rows are listed.
    static std::vector<std::string> FileTagList(const std::string& path) {
        // Builds the same text as TagRows from the file, with ":0" because these notes are not
        // locked. Equal lists mean that rows and file agree on tag, page and lock state.
        std::vector<std::string> out;
        const auto pages = FileTags(path);
        for (size_t i = 0; i < pages.size(); ++i)
            for (const std::string& tag : pages[i])
                out.push_back(tag + "@" + std::to_string(i) + ":0");
        std::sort(out.begin(), out.end());
        return out;
    }
};

// ---- Created tags -------------------------------------------------------------------------------

TEST_F(TagManagerTest, CreateTagWritesOneRowPerName) {
    const std::string note = LibraryNote(data() + "/a.kvx", {{"on-page"}});
    EXPECT_TRUE(TagManager::createTag("fresh"));
    // False has two meanings, an existing tag or a failure, and only the error value tells them
    // apart.
    EXPECT_FALSE(TagManager::createTag("fresh"));
    EXPECT_EQ(Orvi::Error::GetError(), 0u) << "an existing tag is no failure";
    // A tag that is only on pages becomes a created tag too, once.
    EXPECT_TRUE(TagManager::createTag("on-page"));
    EXPECT_FALSE(TagManager::createTag("on-page"));
    EXPECT_EQ(CreatedTags(), (std::vector<std::string>{"fresh", "on-page"}));
    // The row of a created tag has no page, time or lock of its own, so all three columns hold 0.
    EXPECT_EQ(Sql("SELECT pageIndex, ModifiedTime, IsLocked FROM TagInfo WHERE tag = 'fresh'"),
              (std::vector<std::string>{"0|0|0"}));
    // A created tag counts as used even with no page carrying it, while a question about one note
    // looks at that note's rows alone.
    EXPECT_TRUE(TagManager::isTagUsed("fresh"));
    EXPECT_FALSE(TagManager::noteHasTag("fresh", note));
}

TEST_F(TagManagerTest, CreateTagRefusesTagsNoPageCanCarry) {
    const std::string tooLong(1025, 'x');
    const std::string longest(1024, 'x');
    // Besides the empty and the overlong tag there is one with a NUL inside, whose length of 3 is
    // given so that it isn't cut to "a", and two byte sequences that are not valid UTF-8.
    for (const std::string& tag : {std::string(), std::string("a\0b", 3), tooLong,
                                   std::string("\xC3\x28"), std::string("\xED\xA0\x80")}) {
        SCOPED_TRACE(tag.size());
        // The error is reset for each tag; otherwise the value left by the previous refusal would
        // satisfy the check.
        Orvi::Error::SetError(0);
        EXPECT_FALSE(TagManager::createTag(tag));
        EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_ARG);
    }
    EXPECT_TRUE(CreatedTags().empty());
    // The limit itself is allowed: 1024 characters pass and 1025 are refused.
    EXPECT_TRUE(TagManager::createTag(longest));
}

// Checking for the tag and inserting it must act as one step. If two threads could both see it
// missing before either wrote, a round would end with two rows.
TEST_F(TagManagerTest, CreateTagFromManyThreadsAtOnceWritesOneRow) {
    Sql("SELECT 1");  // the database exists before the threads start
    constexpr int kThreads = 8;
    for (int round = 0; round < 5; ++round) {
        const std::string tag = "race-" + std::to_string(round);
        // The counters are shared by eight threads and therefore atomic. Losing the race is not
        // counted as a failure: a false answer with error 0 just means that another thread was
        // first.
        std::atomic<int> created{0};
        std::atomic<int> failed{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&] {
                while (!go) std::this_thread::yield();
                Orvi::Error::SetError(0);
                if (TagManager::createTag(tag))
                    ++created;
                else if (Orvi::Error::GetError() != 0)
                    ++failed;
                // The thread used a database connection of its own, which has to be closed before
                // the thread ends.
                DbManager::closeThreadConnection();
            });
        // The threads wait on this flag, so that they call createTag as close together as possible
        // and not one by one as they are started.
        go = true;
        for (std::thread& t : threads) t.join();
        // One thread creates the tag and the other seven find it present, without an error such as
        // a busy database.
        EXPECT_EQ(created.load(), 1) << tag;
        EXPECT_EQ(failed.load(), 0) << tag;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM TagInfo WHERE tag = '" + tag + "'"), 1);
    }
}

TEST_F(TagManagerTest, CreateTagOnADatabaseThatAlreadyHoldsTwoCreatedRows) {
    // The rows are inserted by hand because createTag would not write the second one.
    Sql("INSERT INTO TagInfo VALUES ('twice', 'CreatedTag', 0, 0, 0), "
        "('twice', 'CreatedTag', 0, 0, 0)");
    // Existing duplicates are neither repaired nor added to, and renaming and deleting below treat
    // both rows alike.
    EXPECT_FALSE(TagManager::createTag("twice"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TagInfo WHERE tag = 'twice'"), 2);
    EXPECT_TRUE(TagManager::renameTag("twice", "once", nullptr));
    EXPECT_EQ(CreatedTags(), (std::vector<std::string>{"once", "once"}));
    EXPECT_TRUE(TagManager::deleteTag("once", nullptr));
    EXPECT_TRUE(CreatedTags().empty());
}

// ---- Deleting and renaming across files and rows ------------------------------------------------

TEST_F(TagManagerTest, DeleteTagLeavesNoPageAndNoRowWithIt) {
    const std::string onlyTag = LibraryNote(data() + "/only.kvx", {{"gone"}, {}});
    const std::string mixed =
        LibraryNote(data() + "/sub/mixed.kvx", {{"keep", "gone"}, {"gone"}, {"keep"}});
    const std::string other = LibraryNote(data() + "/other.kvx", {{"keep"}});
    ASSERT_TRUE(TagManager::createTag("gone"));
    // The bytes are kept to show that a note without the tag isn't even rewritten; comparing its
    // tags alone would not reveal a needless save.
    const std::string otherBytes = kavel_test::ReadFile(other);
    ASSERT_EQ(HasTag(onlyTag), 1);

    RecordingListener listener;
    // The list starts with an old entry, so finding it empty afterwards shows that the call clears
    // it and doesn't merely append.
    std::vector<std::string> failed{"stale"};
    EXPECT_TRUE(TagManager::deleteTag("gone", &listener, &failed));
    EXPECT_TRUE(failed.empty());

    EXPECT_EQ(FileTags(onlyTag), (std::vector<std::vector<std::string>>{{}, {}}));
    EXPECT_EQ(FileTags(mixed), (std::vector<std::vector<std::string>>{{"keep"}, {}, {"keep"}}));
    EXPECT_EQ(kavel_test::ReadFile(other), otherBytes) << "a note without the tag is not saved";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TagInfo WHERE tag = 'gone'"), 0);
    EXPECT_EQ(TagRows(mixed), FileTagList(mixed));
    // HasTag describes the whole note: only.kvx lost its last tag and drops to 0, while mixed.kvx
    // still carries "keep" and stays at 1.
    EXPECT_EQ(HasTag(onlyTag), 0);
    EXPECT_EQ(HasTag(mixed), 1);
    EXPECT_FALSE(TagManager::isTagUsed("gone"));

    // The watcher hears of each saved note, its ".tmp" and its folder before the save.
    std::vector<std::string> expected = {onlyTag, onlyTag + ".tmp", data(),
                                         mixed,   mixed + ".tmp",   data() + "/sub"};
    // The order in which the notes are visited is not fixed by this test, so both lists are sorted
    // before they are compared.
    std::vector<std::string> heard = listener.paths;
    std::sort(expected.begin(), expected.end());
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, expected);
    // The unsorted list is walked in threes. With six entries i is 0 and 3, which compares entry 1
    // with 0 and entry 4 with 3, so each temporary name directly follows its own note.
    for (size_t i = 0; i + 2 < listener.paths.size(); i += 3)
        EXPECT_EQ(listener.paths[i + 1], listener.paths[i] + ".tmp");
    EXPECT_TRUE(listener.syncPaths.empty());
}

TEST_F(TagManagerTest, ListenerIsToldBeforeTheSaveWritesTheNote) {
    const std::string note = LibraryNote(data() + "/a.kvx", {{"old"}});
    const std::string before = kavel_test::ReadFile(note);
    RecordingListener listener;
    ASSERT_TRUE(TagManager::renameTag("old", "new", &listener));
    // Three calls are needed before the indexes below may be used, hence ASSERT and not EXPECT.
    ASSERT_EQ(listener.paths.size(), 3u);
    EXPECT_EQ(listener.paths[0], note);
    EXPECT_EQ(listener.paths[1], note + ".tmp");
    EXPECT_EQ(listener.paths[2], data());
    // The listener still saw the old bytes while the file holds new ones now, so the notice came
    // before the write. A watcher told afterwards could take the program's own save for an outside
    // change.
    EXPECT_EQ(listener.bytesAtCall[note], before);
    EXPECT_NE(kavel_test::ReadFile(note), before);
    // Renaming the note's only tag keeps it tagged.
    EXPECT_EQ(HasTag(note), 1);
    EXPECT_EQ(TagRows(note), std::vector<std::string>{"new@0:0"});
}

TEST_F(TagManagerTest, RenameTagMovesEveryPageAndRowToTheNewName) {
    const std::string a = LibraryNote(data() + "/a.kvx", {{"old"}, {"x", "old"}, {}});
    // A page carrying both names keeps one copy of the new one.
    const std::string b = LibraryNote(data() + "/f/b.kvx", {{"old", "new"}, {"new"}});
    ASSERT_TRUE(TagManager::createTag("old"));
    // The time is read before the rename, so that it can be compared with the value stored after
    // the note was saved again.
    const int64_t aTime =
        Count("SELECT ModifiedTime FROM PageInfo WHERE path = '" + a + "' AND pageIndex = 1");

    std::vector<std::string> failed;
    EXPECT_TRUE(TagManager::renameTag("old", "new", nullptr, &failed));
    EXPECT_TRUE(failed.empty());

    // The untagged third page stays untagged, and "x" keeps its place before the renamed tag.
    EXPECT_EQ(FileTags(a), (std::vector<std::vector<std::string>>{{"new"}, {"x", "new"}, {}}));
    EXPECT_EQ(FileTags(b), (std::vector<std::vector<std::string>>{{"new"}, {"new"}}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TagInfo WHERE tag = 'old'"), 0);
    EXPECT_EQ(TagRows(a), FileTagList(a));
    EXPECT_EQ(TagRows(b), FileTagList(b));
    // The created tag is renamed along with the pages, as its row lives in the same table.
    EXPECT_EQ(CreatedTags(), (std::vector<std::string>{"new"}));
    EXPECT_EQ(HasTag(a), 1);
    EXPECT_EQ(HasTag(b), 1);
    // Page rows keep the page's own time (a tag is no edit of the page).
    EXPECT_EQ(Count("SELECT ModifiedTime FROM PageInfo WHERE path = '" + a + "' AND pageIndex = 1"),
              aTime);
    // The comparison yields 1 for each tag row whose time equals that of its page. The join leaves
    // out the created tag, which has no page row to be paired with.
    const std::vector<std::string> tagTimes =
        Sql("SELECT TagInfo.ModifiedTime = PageInfo.ModifiedTime FROM TagInfo JOIN PageInfo ON "
            "TagInfo.path = PageInfo.path AND TagInfo.pageIndex = PageInfo.pageIndex WHERE "
            "TagInfo.tag = 'new'");
    EXPECT_EQ(tagTimes, std::vector<std::string>(tagTimes.size(), "1"));
}

// Saving a note writes the whole file again, so this guards what a rename has no business
// touching: page ids, texts, edit times, location and the flags of the note.
TEST_F(TagManagerTest, RenameKeepsEverythingElseOfTheNote) {
    NoteSpec spec = real_notes::Pages(3);
    spec.favorite = true;
    spec.voiceMemo = true;
    spec.pages[2].geoTag = true;
    spec.pages[2].latitude = 37.5;
    spec.pages[2].longitude = 127.25;
    const std::string note = RealNote(data() + "/full.kvx", spec);
    ASSERT_EQ(FileDbOperation::fileCreated(note), 1);
    // The tag rows are what leads renameTag to this note, so they have to be written before the
    // call.
    ASSERT_TRUE(DbManager::syncTagsOfNote(note, nullptr));
    NoteContent before;
    ASSERT_TRUE(defaultNoteReader()->read(note, nullptr, before));

    ASSERT_TRUE(TagManager::renameTag("tag-1", "renamed", nullptr));
    NoteContent after;
    ASSERT_TRUE(defaultNoteReader()->read(note, nullptr, after));
    // The page counts must agree first, because the loop indexes both lists by the same number.
    ASSERT_EQ(after.pages.size(), before.pages.size());
    for (size_t i = 0; i < after.pages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after.pages[i].pageId, before.pages[i].pageId);
        EXPECT_EQ(after.pages[i].texts, before.pages[i].texts);
        EXPECT_EQ(after.pages[i].lastEditedTime, before.pages[i].lastEditedTime);
        EXPECT_EQ(after.pages[i].latitude, before.pages[i].latitude);
        // Of the three pages the one at index 1 carries "tag-1", so it alone may differ from
        // before.
        EXPECT_EQ(after.pages[i].tags,
                  i == 1 ? std::vector<std::string>{"renamed"} : before.pages[i].tags);
    }
    EXPECT_EQ(after.isFavorite, before.isFavorite);
    EXPECT_EQ(after.hasVoiceMemo, before.hasVoiceMemo);
    EXPECT_EQ(after.appName, before.appName);
    EXPECT_EQ(after.orientation, before.orientation);
}

TEST_F(TagManagerTest, RenameOntoAnExistingCreatedTagKeepsOneCreatedRow) {
    ASSERT_TRUE(TagManager::createTag("old"));
    ASSERT_TRUE(TagManager::createTag("new"));
    // Changing the name on its own would leave two created rows called "new", so the two have to
    // become one.
    EXPECT_TRUE(TagManager::renameTag("old", "new", nullptr));
    EXPECT_EQ(CreatedTags(), (std::vector<std::string>{"new"}));
    EXPECT_FALSE(TagManager::createTag("new"));
    // The old name is free again after the rename and can be created like any other.
    EXPECT_TRUE(TagManager::createTag("old"));
}

TEST_F(TagManagerTest, RenameRefusesANewNameNoPageCanCarry) {
    const std::string note = LibraryNote(data() + "/a.kvx", {{"old"}});
    const std::string bytes = kavel_test::ReadFile(note);
    const auto rows = Rows();
    EXPECT_FALSE(TagManager::renameTag("old", std::string(1025, 'n'), nullptr));
    EXPECT_FALSE(TagManager::renameTag("old", "", nullptr));
    // The new name is checked before any work is done, so neither the note nor a row has changed
    // after the refusals.
    EXPECT_EQ(kavel_test::ReadFile(note), bytes);
    EXPECT_EQ(Rows(), rows);
    // Renaming a tag to itself succeeds without saving the note, as the unchanged bytes show.
    EXPECT_TRUE(TagManager::renameTag("old", "old", nullptr));
    EXPECT_EQ(kavel_test::ReadFile(note), bytes);
}

// Tags of any text are found, renamed and deleted exactly: no wildcard, no case folding, no
// confusion with the created-tag path.
TEST_F(TagManagerTest, TagsOfAnyTextAreHandledExactly) {
    // With the " 2" added below, the tag grows to 1,004 units, still under the limit of 1,024, so
    // the renamed form is valid too.
    const std::string longTag = std::string(1000, 'q') + "\xF0\x9F\x98\x80";  // 1,002 units
    struct Case {
        std::string tag;
        std::string lookalike;  // must stay as it is
    };
    // Each tag is paired with one that a careless match would confuse with it: "a_b" and "axb"
    // agree under LIKE, "Case" and "case" without regard to case. The tag "CreatedTag" has the
    // same text as the path that marks created tags, and the tags with quotes would break SQL
    // assembled from plain text.
    const std::vector<Case> cases = {
        {"it's \"quoted\"", "its quoted"}, {"100%", "1000"},      {"a_b", "axb"},
        {"CreatedTag", "createdtag"},      {"Case", "case"},      {"\xF0\x9D\x84\x9E clef", "clef"},
        {longTag, std::string(1000, 'q')}, {"x' OR '1'='1", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag.substr(0, 20));
        const std::string note =
            LibraryNote(data() + "/exact.kvx", {{c.tag, c.lookalike}, {c.tag}});
        const std::string renamed = c.tag + " 2";

        EXPECT_TRUE(TagManager::createTag(c.tag));
        EXPECT_TRUE(TagManager::noteHasTag(c.tag, note));
        // The count goes by pages: the tag is on both pages of this one note and gives 2, while
        // the created row adds nothing. The lookalike is on one page.
        EXPECT_EQ(TagManager::getLibraryTaggedNoteCount(c.tag), 2);
        EXPECT_EQ(TagManager::getLibraryTaggedNoteCount(c.lookalike), 1);

        ASSERT_TRUE(TagManager::renameTag(c.tag, renamed, nullptr));
        // The new name goes to the end of the page's tags: {tag, lookalike} becomes {lookalike,
        // renamed}.
        EXPECT_EQ(FileTags(note),
                  (std::vector<std::vector<std::string>>{{c.lookalike, renamed}, {renamed}}));
        EXPECT_EQ(TagRows(note), FileTagList(note));
        EXPECT_EQ(CreatedTags(), std::vector<std::string>{renamed});

        ASSERT_TRUE(TagManager::deleteTag(renamed, nullptr));
        EXPECT_EQ(FileTags(note), (std::vector<std::vector<std::string>>{{c.lookalike}, {}}));
        EXPECT_EQ(TagRows(note), FileTagList(note));
        EXPECT_TRUE(CreatedTags().empty());
        EXPECT_TRUE(TagManager::isTagUsed(c.lookalike));

        // The next case uses the same path again, so the file and its rows have to be gone before
        // it starts.
        ASSERT_EQ(FileDbOperation::fileDeleteComplete(note), 1);
        std::filesystem::remove(note);
        Sql("DELETE FROM TagInfo");
    }
}

// ---- Notes that cannot be changed -----------------------------------------------------------

// The save of the second of three notes fails: the first and third change in file and table,
// the second in neither, and the caller is told which.
TEST_F(TagManagerTest, AFailedSaveLeavesThatNoteAndItsRowsAlone) {
    for (const bool rename : {false, true}) {
        SCOPED_TRACE(rename ? "renameTag" : "deleteTag");
        const std::string first = LibraryNote(data() + "/1.kvx", {{"t"}, {"t", "u"}});
        const std::string second = LibraryNote(data() + "/2.kvx", {{"t"}});
        const std::string third = LibraryNote(data() + "/3.kvx", {{"u"}, {"t"}});
        const std::string secondBytes = kavel_test::ReadFile(second);
        // The rows are copied whole before the attempt, so any change to a column of the failing
        // note shows, not only a changed tag.
        const auto secondRows = Sql("SELECT * FROM TagInfo WHERE path = '" + second + "'");
        const auto secondPages = Sql("SELECT * FROM PageInfo WHERE path = '" + second + "'");
        const auto secondFile = Sql("SELECT * FROM Files WHERE path = '" + second + "'");

        RecordingListener listener;
        listener.failFor = second;
        std::vector<std::string> failed;
        Orvi::Error::SetError(0);
        const bool done = rename ? TagManager::renameTag("t", "v", &listener, &failed)
                                 : TagManager::deleteTag("t", &listener, &failed);
        // The flag stays set if the failing note was the last one visited, and the second attempt
        // below would then fail as well.
        g_failSaves = false;
        EXPECT_FALSE(done);
        EXPECT_NE(Orvi::Error::GetError(), 0u);
        // The failure of one note doesn't stop the run. The overall answer is false, and the list
        // names just the note that was left out.
        EXPECT_EQ(failed, std::vector<std::string>{second});

        EXPECT_EQ(kavel_test::ReadFile(second), secondBytes);
        EXPECT_EQ(Sql("SELECT * FROM TagInfo WHERE path = '" + second + "'"), secondRows);
        EXPECT_EQ(Sql("SELECT * FROM PageInfo WHERE path = '" + second + "'"), secondPages);
        EXPECT_EQ(Sql("SELECT * FROM Files WHERE path = '" + second + "'"), secondFile);
        // The failed note keeps its tag rows as well as its file, which is what lets the later
        // attempt find it again.
        EXPECT_TRUE(TagManager::noteHasTag("t", second));

        for (const std::string& note : {first, third}) {
            EXPECT_EQ(TagRows(note), FileTagList(note)) << note;
            EXPECT_FALSE(TagManager::noteHasTag("t", note)) << note;
            for (const auto& page : FileTags(note))
                EXPECT_EQ(std::count(page.begin(), page.end(), "t"), 0) << note;
        }
        if (rename) {
            EXPECT_EQ(FileTags(first), (std::vector<std::vector<std::string>>{{"v"}, {"u", "v"}}));
            EXPECT_EQ(FileTags(third), (std::vector<std::vector<std::string>>{{"u"}, {"v"}}));
        } else {
            EXPECT_EQ(FileTags(first), (std::vector<std::vector<std::string>>{{}, {"u"}}));
        }

        // Once the note can be saved again, the change reaches it.
        failed.clear();
        // The same call is enough to finish the work. In the rename case the new name is already
        // on the other notes, and they don't stand in the way.
        EXPECT_TRUE(rename ? TagManager::renameTag("t", "v", nullptr, &failed)
                           : TagManager::deleteTag("t", nullptr, &failed));
        EXPECT_TRUE(failed.empty());
        EXPECT_EQ(TagRows(second), FileTagList(second));
        EXPECT_EQ(Count("SELECT COUNT(*) FROM TagInfo WHERE tag = 't'"), 0);

        // Both rounds use the same three paths, so the files, the file rows and the tag rows are
        // removed before the next one.
        for (const std::string& note : {first, second, third}) {
            ASSERT_EQ(FileDbOperation::fileDeleteComplete(note), 1);
            std::filesystem::remove(note);
        }
        Sql("DELETE FROM TagInfo");
    }
}

// Each case makes a note whose rows carry the tag but whose file must not be rewritten, next to a
// good note. The good one has to change, and the bad one has to be named and keep its bytes and
// rows.
TEST_F(TagManagerTest, NotesThatCannotBeRewrittenAreSkippedAndNamed) {
    struct Case {
        const char* name;
        std::function<std::string()> make;  // gives the note's path
    };
    const std::vector<Case> cases = {
        {"read-only",
         [this] {
             // The note is made normally first and write permission is taken away afterwards, so
             // its rows are complete and only the save is hindered.
             const std::string p = LibraryNote(data() + "/ro.kvx", {{"t"}});
             ::chmod(p.c_str(), 0444);
             return p;
         }},
        {"corrupt",
         [this] {
             const std::string p = LibraryNote(data() + "/bad.kvx", {{"t"}});
             std::string bytes = kavel_test::ReadFile(p);
             // Every seventh byte, from the first one on, is inverted. Inverting always gives a
             // different value, so the damage is certain, and the file keeps its length.
             for (size_t i = 0; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(~bytes[i]);
             kavel_test::WriteFile(p, bytes);
             return p;
         }},
        {"removed after listing",
         [this] {
             const std::string p = LibraryNote(data() + "/gone.kvx", {{"t"}});
             // The file goes without the database being told, so its rows still list it as
             // carrying the tag.
             std::filesystem::remove(p);
             return p;
         }},
        {"outside the library",
         [this] {
             const std::string p = dir() / "elsewhere/out.kvx";
             real_notes::WriteNote(cache(), p, real_notes::Pages(1));
             // The file row and the tag row are inserted by hand with the outside path, so the
             // note is listed for the tag although it doesn't lie in the data folder.
             FileRecord row = MakeRow(data() + "/", "out.kvx");
             row.path = p;
             EXPECT_TRUE(DbManager::insertFile(row));
             TagInfoRecord tag;
             tag.tag = "t";
             tag.path = p;
             EXPECT_TRUE(DbManager::insertTag(tag));
             return p;
         }},
        {"link to a note",
         [this] {
             const std::string target = LibraryNote(dir() / "real/target.kvx", {{"t"}});
             // The target's own tag rows are removed, so that the note is listed through the link
             // alone and the failure is reported under the link's path.
             Sql("DELETE FROM TagInfo WHERE path = '" + target + "'");
             const std::string p = data() + "/link.kvx";
             std::filesystem::create_symlink(target, p);
             EXPECT_EQ(FileDbOperation::fileCreated(p), 1);
             EXPECT_TRUE(DbManager::syncTagsOfNote(p, nullptr));
             return p;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string good = LibraryNote(data() + "/good.kvx", {{"t"}});
        const std::string bad = c.make();
        // One of the cases has no file, so whether it exists is remembered and its bytes are read
        // only if it does.
        const bool exists = std::filesystem::exists(bad);
        const std::string badBytes = exists ? kavel_test::ReadFile(bad) : "";
        const auto badRows = Sql("SELECT * FROM TagInfo WHERE path = '" + bad + "'");
        // Without a tag row the bad note would never be looked at, and the checks below would
        // prove nothing.
        ASSERT_FALSE(badRows.empty());

        // The rename runs first and moves the good note to "t2". Deleting "t2" then touches the
        // good note alone and succeeds.
        for (const bool rename : {true, false}) {
            std::vector<std::string> failed;
            const bool done = rename ? TagManager::renameTag("t", "t2", nullptr, &failed)
                                     : TagManager::deleteTag("t2", nullptr, &failed);
            if (!rename) {
                // The bad note carries "t" (not "t2") and is not listed for deleting "t2".
                EXPECT_TRUE(done);
                continue;
            }
            EXPECT_FALSE(done);
            EXPECT_EQ(failed, std::vector<std::string>{bad});
            EXPECT_EQ(exists ? kavel_test::ReadFile(bad) : "", badBytes);
            // A missing note must not be created by the attempt to save it.
            EXPECT_EQ(std::filesystem::exists(bad), exists);
            EXPECT_EQ(Sql("SELECT * FROM TagInfo WHERE path = '" + bad + "'"), badRows);
            EXPECT_EQ(TagRows(good), std::vector<std::string>{"t2@0:0"});
        }
        std::vector<std::string> failed;
        // Now "t" is left on the bad note alone, so deleting it has to fail too and leave the rows
        // in place.
        EXPECT_FALSE(TagManager::deleteTag("t", nullptr, &failed));
        EXPECT_EQ(failed, std::vector<std::string>{bad});
        EXPECT_EQ(Sql("SELECT * FROM TagInfo WHERE path = '" + bad + "'"), badRows);

        ::chmod(bad.c_str(), 0644);
        // The results are not checked here because the cases leave different things behind;
        // emptying both tables afterwards removes whatever remains.
        for (const std::string& p : {good, bad}) {
            FileDbOperation::fileDeleteComplete(p);
            std::filesystem::remove(p);
        }
        Sql("DELETE FROM TagInfo; DELETE FROM Files");
    }
}

// A locked note is no failure for deleteTag: its file stays as it is and is not named, yet its tag
// rows go, so the library no longer shows the tag.
TEST_F(TagManagerTest, DeleteTagLeavesALockedNoteFileAndDropsItsRows) {
    const std::string open = LibraryNote(data() + "/open.kvx", {{"t"}});
    NoteSpec spec = real_notes::Pages(1);
    spec.pages[0].tags = {"t"};
    spec.password = "pw";
    const std::string locked = RealNote(data() + "/locked.kvx", spec);
    ASSERT_EQ(FileDbOperation::fileCreated(locked), 1);
    // Rows written before the note was locked outside the program.
    TagInfoRecord row;
    // The row is inserted directly, because it stands for one that was written while the note
    // could still be read.
    row.tag = "t";
    row.path = locked;
    ASSERT_TRUE(DbManager::insertTag(row));
    const std::string lockedBytes = kavel_test::ReadFile(locked);

    std::vector<std::string> failed;
    EXPECT_TRUE(TagManager::deleteTag("t", nullptr, &failed));
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(kavel_test::ReadFile(locked), lockedBytes);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TagInfo WHERE tag = 't'"), 0);
    EXPECT_EQ(FileTags(open), (std::vector<std::vector<std::string>>{{}}));
}

TEST_F(TagManagerTest, StaleRowsFollowTheFile) {
    // The rows say page 0 carries "t"; the file says page 1.
    const std::string note = LibraryNote(data() + "/a.kvx", {{}, {"t"}});
    // The stored page is moved from 1 to 0, so rows and file disagree before the rename.
    Sql("UPDATE TagInfo SET pageIndex = 0 WHERE path = '" + note + "'");
    EXPECT_TRUE(TagManager::renameTag("t", "n", nullptr));
    EXPECT_EQ(FileTags(note), (std::vector<std::vector<std::string>>{{}, {"n"}}));
    // The rows lead to the note, but the pages are taken from the file: the renamed row says page
    // 1 again, and page 0 gains no tag.
    EXPECT_EQ(TagRows(note), FileTagList(note));
}

// ---- Database failures -----------------------------------------------------------------------

// Any failing statement of createTag, of deleting a tag from the list, or of the table-wide step
// of a rename leaves every row as it was and answers false with the last error.
TEST_F(TagManagerTest, AFailingStatementLeavesTheRowsAsTheyWere) {
    const std::string note = LibraryNote(data() + "/a.kvx", {{"t"}});
    // Rows of a note in the recycle bin: not opened, renamed by the table-wide step.
    std::filesystem::rename(note, trash() + "/a.kvx");
    // With the note in the trash the rename has no file to save, which leaves the database
    // statements as the thing under test.
    ASSERT_EQ(FileDbOperation::fileDeleted(note, trash() + "/a.kvx"), 1);
    ASSERT_TRUE(TagManager::createTag("t"));
    ASSERT_TRUE(TagManager::createTag("u"));

    // The helper expects the rows to be unchanged after each failing statement and ends with a run
    // that succeeds, whose answer is the 1 compared here. That last run takes effect, so "fresh"
    // exists from now on.
    EXPECT_EQ(ExpectEveryStatementFailureLeavesRows(
                  [] { return TagManager::createTag("fresh") ? 1 : 0; }),
              1);
    EXPECT_EQ(ExpectEveryStatementFailureLeavesRows(
                  [] { return TagManager::deleteTagFromList("u") ? 1 : 0; }),
              1);
    EXPECT_EQ(ExpectEveryStatementFailureLeavesRows(
                  [] { return TagManager::renameTag("t", "v", nullptr) ? 1 : 0; }),
              1);
    // This is the sum of the three successful runs: "fresh" was added, "u" was deleted and "t"
    // became "v".
    EXPECT_EQ(CreatedTags(), (std::vector<std::string>{"fresh", "v"}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TagInfo WHERE tag = 't'"), 0);
}

// ---- Questions of the tag views -----------------------------------------------------------------

TEST_F(TagManagerTest, LibraryQuestionsCountLiveNotesBelowTheDataFolderAndCreatedTags) {
    const std::string a = LibraryNote(data() + "/a.kvx", {{"Beta", "alpha"}, {"alpha"}});
    const std::string b = LibraryNote(data() + "/sub/b.kvx", {{"alpha"}, {"gamma"}});
    const std::string trashed = LibraryNote(data() + "/t.kvx", {{"trash-only"}, {"alpha"}});
    std::filesystem::rename(trashed, trash() + "/t.kvx");
    ASSERT_EQ(FileDbOperation::fileDeleted(trashed, trash() + "/t.kvx"), 1);
    ASSERT_TRUE(TagManager::createTag("created"));
    ASSERT_TRUE(TagManager::createTag("alpha"));
    // A row of a note outside the data folder (a sibling whose name extends the folder's).
    FileRecord outside = MakeRow(data() + "2/", "o.kvx");
    ASSERT_TRUE(DbManager::insertFile(outside));
    // The extra "alpha" row lies outside the data folder, so counting it would raise the result
    // below from 3 to 4.
    for (const char* tag : {"outside-only", "alpha"}) {
        TagInfoRecord row;
        row.tag = tag;
        row.path = outside.path;
        ASSERT_TRUE(DbManager::insertTag(row));
    }

    std::vector<std::string> tags;
    ASSERT_TRUE(TagManager::getLibraryTagList(tags));
    // The list ignores case when sorting, as "Beta" would come before "alpha" in byte order. The
    // tags found only in the trash or outside the folder are missing, and "created" is present
    // without any page.
    EXPECT_EQ(tags, (std::vector<std::string>{"alpha", "Beta", "created", "gamma"}));
    EXPECT_EQ(TagManager::getLibraryTagCount(), 4);
    // The three are both pages of a.kvx and the first page of sub/b.kvx. The trashed page and the
    // outside row carry "alpha" too but don't count.
    EXPECT_EQ(TagManager::getLibraryTaggedNoteCount("alpha"), 3);
    EXPECT_EQ(TagManager::getLibraryTaggedNoteCount("created"), 0);
    int sum = 0;
    for (const std::string& tag : tags) sum += TagManager::getLibraryTaggedNoteCount(tag);
    EXPECT_EQ(TagManager::getLibraryTagUseCount(), sum);
    // The uses add up to alpha 3, Beta 1, created 0 and gamma 1, which makes 5.
    EXPECT_EQ(sum, 5);

    // For one note the distinct tags are counted: "alpha" is on both pages and still counts once.
    EXPECT_EQ(TagManager::getNoteTagCount(a), 2);
    std::vector<std::string> noteTags;
    ASSERT_TRUE(TagManager::getSortedTagList(noteTags, a));
    EXPECT_EQ(noteTags, (std::vector<std::string>{"Beta", "alpha"}));
    EXPECT_TRUE(TagManager::noteHasTag("gamma", b));
    EXPECT_FALSE(TagManager::noteHasTag("gamma", a));
    EXPECT_TRUE(TagManager::isTagUsed("created"));
    // A tag whose only row belongs to a trashed note doesn't count as used.
    EXPECT_FALSE(TagManager::isTagUsed("trash-only"));
}

TEST_F(TagManagerTest, EmptyLibraryAnswersZero) {
    std::vector<std::string> tags;
    // With no tag to list the answer is false, not true with an empty list, so a caller can't take
    // false for a database error without looking further.
    EXPECT_FALSE(TagManager::getLibraryTagList(tags));
    EXPECT_TRUE(tags.empty());
    EXPECT_EQ(TagManager::getLibraryTagCount(), 0);
    EXPECT_EQ(TagManager::getLibraryTagUseCount(), 0);
    // Deleting or renaming a tag that nothing carries leaves no work to do and counts as success.
    EXPECT_TRUE(TagManager::deleteTag("nothing", nullptr));
    EXPECT_TRUE(TagManager::renameTag("nothing", "else", nullptr));
    EXPECT_TRUE(TagManager::deleteTagFromList("nothing"));
}

TEST_F(TagManagerTest, DeleteTagFromListKeepsThePages) {
    const std::string note = LibraryNote(data() + "/a.kvx", {{"t"}});
    ASSERT_TRUE(TagManager::createTag("t"));
    const std::string bytes = kavel_test::ReadFile(note);
    EXPECT_TRUE(TagManager::deleteTagFromList("t"));
    EXPECT_EQ(kavel_test::ReadFile(note), bytes);
    // All rows of the tag are gone, those of the note's pages included, so the library no longer
    // knows it although the file still carries it. This is the difference from deleteTag, which
    // changes the notes as well.
    EXPECT_FALSE(TagManager::isTagUsed("t"));
    EXPECT_EQ(FileTags(note), (std::vector<std::vector<std::string>>{{"t"}}));
}

}  // namespace
