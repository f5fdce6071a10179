/*
 * Runs VoiceMemoControl against a real note document and checks its memo list, selection, voice
 * tags, removal and the resolving of stored paths. A test first writes attachments, arrays and tag
 * objects into the note, then calls construct, which reads them into the control's lists. Edits
 * made through the control are then checked twice, in its own lists and in the note's arrays or
 * pages. The fixture shares one note and one control per test; cases that need a fresh start build
 * local ones, because a control can be constructed only once.
 */
#include "VoiceMemoControl/VoiceMemoControl.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "VoiceMemoTestNote.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/TempDir.h"

namespace {

using ControlCore::VoiceData_FileInfo;
using ControlCore::VoiceData_TagInfo;
using ControlCore::VoiceMemoControl;
using voice_test::VoiceNote;
using Strings = std::vector<std::string>;

// Gives the display names in list order. A null list gives an empty result too, so a comparison
// with {} passes for a control that lists no memos.
Strings Names(VoiceMemoControl& control) {
    Strings names;
    if (const VoiceMemoControl::MemoList* list = control.getVoiceList())
        for (const auto& memo : *list) names.push_back(memo->name);
    return names;
}

// The note is declared before the control, so the control is destroyed first, while the document
// behind its access still exists.
class VoiceMemoControlTest : public ::testing::Test {
protected:
    // Memos a, b, c of 65 s, 110 s and 3,725 s with names A, B, C.
    void ThreeMemos() {
        note_.attach("a", 65000);
        note_.attach("b", 110000);
        // 3,725 s is 62 * 60 + 5, so this memo shows that minutes run past 59 ("62:05") instead of
        // turning into hours.
        note_.attach("c", 3725000);
        note_.setArray("VoiceMemo", {"a", "b", "c"});
        note_.setArray("VoiceMemo_DisplayName", {"A", "B", "C"});
    }
    // Call this after the note's arrays and attachments are in place, since the control reads them
    // here.
    bool Construct() { return control_.construct(nullptr, &note_.access); }

    VoiceNote note_;
    VoiceMemoControl control_;
};

TEST_F(VoiceMemoControlTest, ListsTheNotesMemos) {
    ThreeMemos();
    ASSERT_TRUE(Construct());
    // This is an ASSERT because the loop below dereferences the list and indexes it up to 2.
    ASSERT_EQ(control_.getVoiceCount(), 3);
    EXPECT_EQ(Names(control_), (Strings{"A", "B", "C"}));
    const Strings durations = {"01:05", "01:50", "62:05"};
    for (int i = 0; i < 3; ++i) {
        const VoiceData_FileInfo& memo = *(*control_.getVoiceList())[size_t(i)];
        EXPECT_TRUE(memo.available) << i;
        EXPECT_EQ(*control_.getVoiceDurationByIndex(i), durations[size_t(i)]);
        // Only the shape of the date text is checked: regex_match needs the whole text to fit, but
        // the pattern would accept a first field up to 39 and a second up to 19.
        EXPECT_TRUE(std::regex_match(*control_.getVoiceInfoByIndex(i),
                                     std::regex("[0-3][0-9]/[01][0-9]/[0-9]{4}")))
            << *control_.getVoiceInfoByIndex(i);
        // The attachment key is built from the index: 0 gives "a", 1 gives "b", 2 gives "c".
        EXPECT_EQ(memo.path, note_.note.GetAttachedFile(std::string(1, char('a' + i))));
    }
    EXPECT_EQ(*control_.getVoiceTitleByIndex(1), "B");
    // Index 3 is one past the last memo and -1 lies before the first; both must give null rather
    // than read outside the list.
    EXPECT_EQ(control_.getVoiceTitleByIndex(3), nullptr);
    EXPECT_EQ(control_.getVoiceTitleByIndex(-1), nullptr);
    EXPECT_EQ(control_.getVoiceInfoByIndex(3), nullptr);
    EXPECT_EQ(control_.getVoiceDurationByIndex(3), nullptr);
    // Constructing selects no memo, and -1 is the answer for that.
    EXPECT_EQ(control_.getCurrentVoiceIndex(), -1);
    EXPECT_FALSE(control_.construct(nullptr, &note_.access)) << "a second construct";
    EXPECT_EQ(control_.getVoiceCount(), 3);
}

// Arrays of different lengths list as many memos as both have; a missing attachment is listed
// as unavailable and the memos after it are still read.
TEST_F(VoiceMemoControlTest, ArraysOfDifferentLengthsAndMissingFiles) {
    // The files are attached once for all cases; "z" and "gone" never get one. Only the arrays
    // change from case to case.
    note_.attach("a");
    note_.attach("c", 59999);
    struct Case {
        const char* what;
        Strings keys;
        Strings names;
        Strings listed;
        std::vector<bool> available;
    };
    const Case cases[] = {
        {"more names than keys", {"a"}, {"A", "X", "Y"}, {"A"}, {true}},
        {"more keys than names", {"a", "c", "z"}, {"A", "C"}, {"A", "C"}, {true, true}},
        {"a missing attachment in the middle",
         {"a", "gone", "c"},
         {"A", "G", "C"},
         {"A", "G", "C"},
         {true, false, true}},
        {"no names", {"a", "c"}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        note_.setArray("VoiceMemo", c.keys);
        // An empty list of names stands for a note without the array, so the key is removed rather
        // than stored with no entries.
        if (c.names.empty())
            note_.note.RemoveExtraDataStringArray("VoiceMemo_DisplayName");
        else
            note_.setArray("VoiceMemo_DisplayName", c.names);
        // Each case needs a new control, because the arrays are read in construct and a second
        // construct on the same control is refused.
        VoiceMemoControl control;
        ASSERT_TRUE(control.construct(nullptr, &note_.access));
        EXPECT_EQ(Names(control), c.listed);
        // The list is indexed only as far as the case expects memos. In the last case that is zero
        // times, so a null list is not dereferenced there.
        for (size_t i = 0; i < c.available.size(); ++i) {
            const VoiceData_FileInfo& memo = *(*control.getVoiceList())[i];
            EXPECT_EQ(memo.available, c.available[i]) << i;
            if (!memo.available) {
                // An unavailable memo keeps its place and name, but its date text is empty and its
                // duration reads as zero.
                EXPECT_EQ(memo.info, "");
                EXPECT_EQ(memo.duration, "00:00");
            }
        }
    }
}

// The arrays name a memo and the page holds a tag, but no file is attached, and that alone leaves
// both lists without entries.
TEST_F(VoiceMemoControlTest, NoMemosWithoutAttachmentsOrDocument) {
    note_.setArray("VoiceMemo", {"a"});
    note_.setArray("VoiceMemo_DisplayName", {"A"});
    note_.addTag(0, "kvx://a.m4a", "A", 1000);
    {
        kavel_test::LogCapture log;
        ASSERT_TRUE(Construct());
        EXPECT_TRUE(kavel_test::LogCapture::Has("loadVoiceFromNoteDoc()"));
    }
    EXPECT_EQ(control_.getVoiceCount(), 0);
    // The two empty answers differ: the memo list is null, while the tag list exists and has no
    // entries. Callers have to handle both forms.
    EXPECT_EQ(control_.getVoiceList(), nullptr);
    ASSERT_NE(control_.getVoiceTagList(), nullptr);
    EXPECT_TRUE(control_.getVoiceTagList()->empty());
    EXPECT_EQ(control_.removeVoice(), 0);
    EXPECT_EQ(control_.addVoiceTag(5), nullptr);

    // With opened false the access reports a note that is not constructed. The control's construct
    // still succeeds, but the tag list is then null and the tag count -1, not an empty list and 0.
    note_.access.opened = false;
    VoiceMemoControl closed;
    ASSERT_TRUE(closed.construct(nullptr, &note_.access));
    EXPECT_EQ(closed.getVoiceTagList(), nullptr);
    EXPECT_EQ(closed.getVoiceTagCountInCurPage(), -1);
}

// Without a display-name array no memo is listed, but the page's voice tags are read.
TEST_F(VoiceMemoControlTest, TagsLoadWithoutDisplayNames) {
    // One attachment is the difference from the test above: with it the page's tag is read,
    // although the missing names keep the memo count at 0.
    note_.attach("a");
    note_.setArray("VoiceMemo", {"a"});
    note_.addTag(0, "kvx://a.m4a", "A", 3000);
    ASSERT_TRUE(Construct());
    EXPECT_EQ(control_.getVoiceCount(), 0);
    ASSERT_NE(control_.getVoiceTagList(), nullptr);
    EXPECT_EQ(control_.getVoiceTagList()->size(), 1u);
}

// Calls the methods on a control that was never constructed. Each must return its neutral value,
// and the log must name the refused call.
TEST_F(VoiceMemoControlTest, AControlWithoutBodyAnswersNothing) {
    VoiceMemoControl control;
    kavel_test::LogCapture log;
    EXPECT_EQ(control.getVoiceCount(), 0);
    EXPECT_TRUE(kavel_test::LogCapture::Has("getVoiceCount()"));
    EXPECT_EQ(control.getVoiceList(), nullptr);
    EXPECT_EQ(control.getCurrentVoice(), nullptr);
    // The index is 0 here, not the -1 of a constructed control without a selection, so 0 alone
    // does not prove that the first memo is selected.
    EXPECT_EQ(control.getCurrentVoiceIndex(), 0);
    EXPECT_EQ(control.setVoice(0), 0);
    EXPECT_EQ(control.getVoiceTitleByIndex(0), nullptr);
    EXPECT_EQ(control.removeVoice(), 0);
    EXPECT_EQ(control.addVoiceTag(1), nullptr);
    EXPECT_EQ(control.getVoiceTagList(), nullptr);
    EXPECT_EQ(control.getVoiceTagCountInCurPage(), -1);
    EXPECT_EQ(control.getCurrentVoiceTagList(), nullptr);
    EXPECT_EQ(control.getAbsoluteFilepath("kvx://a.m4a"), std::nullopt);
    EXPECT_EQ(control.getVoiceMemofileDuration("/x"), "");
    // These calls return nothing to compare; the test passes if they come back without touching
    // the body that does not exist.
    control.renameVoice(0, "x");
    control.removeVoiceTagFromDoc("a.m4a");
    control.destruct();
}

TEST_F(VoiceMemoControlTest, RenameRewritesOnlyTheNames) {
    ThreeMemos();
    ASSERT_TRUE(Construct());
    control_.renameVoice(1, "Beta");
    EXPECT_EQ(note_.array("VoiceMemo_DisplayName"), (Strings{"A", "Beta", "C"}));
    // The keys tie the memos to their attachments, so a rename must leave them alone or the files
    // would no longer be found.
    EXPECT_EQ(note_.array("VoiceMemo"), (Strings{"a", "b", "c"}));
    EXPECT_EQ(Names(control_), (Strings{"A", "Beta", "C"}));
    EXPECT_EQ(note_.access.changedMarks, 1);
    // Index 3 and index -1 name no memo, so the note must not be marked as changed again and the
    // count stays at 1.
    control_.renameVoice(3, "nobody");
    control_.renameVoice(-1, "nobody");
    EXPECT_EQ(note_.access.changedMarks, 1);
}

// Removing memo i removes entry i of both arrays and nothing else, whatever the other keys and
// the arrays' lengths; after a save and a reopen every other memo is there.
TEST_F(VoiceMemoControlTest, RemovalEditsTheArraysByPosition) {
    // The "After" arrays are what the note stores, while listedAfter is what the control shows;
    // they differ when there are more keys than names.
    struct Case {
        const char* what;
        Strings keys;
        Strings names;
        int remove;
        Strings keysAfter;
        Strings namesAfter;
        Strings listedAfter;
    };
    // In the first case a prefix search for "voice_1" would hit "voice_10" at index 0, but index 1
    // must go. In the second, removing entry 1 from four keys and three names leaves three keys
    // and two names, so "voice_4" stays stored without being listed.
    const Case cases[] = {
        {"a key that prefixes an earlier one",
         {"voice_10", "voice_1"},
         {"ten", "one"},
         1,
         {"voice_10"},
         {"ten"},
         {"ten"}},
        {"more keys than names",
         {"voice_1", "voice_2", "voice_3", "voice_4"},
         {"one", "two", "three"},
         1,
         {"voice_1", "voice_3", "voice_4"},
         {"one", "three"},
         {"one", "three"}},
        {"a missing attachment before the removed memo",
         {"voice_1", "gone", "voice_3"},
         {"one", "gone", "three"},
         2,
         {"voice_1", "gone"},
         {"one", "gone"},
         {"one", "gone"}},
        {"the memo whose file is missing",
         {"voice_1", "gone", "voice_3"},
         {"one", "gone", "three"},
         1,
         {"voice_1", "voice_3"},
         {"one", "three"},
         {"one", "three"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VoiceNote note(1);
        // The key "gone" stays in the array without an attachment, which makes its memo
        // unavailable.
        for (const std::string& key : c.keys)
            if (key != "gone") note.attach(key);
        note.setArray("VoiceMemo", c.keys);
        note.setArray("VoiceMemo_DisplayName", c.names);
        const std::string removedKey = c.keys[size_t(c.remove)];
        {
            VoiceMemoControl control;
            ASSERT_TRUE(control.construct(nullptr, &note.access));
            // A memo must be selected first, since removeVoice takes no index and works on the
            // selection.
            EXPECT_EQ(control.setVoice(c.remove), 1);
            // The result is 0 here and also when nothing is selected, so the removal is proved by
            // the arrays and the list below, not by this value.
            EXPECT_EQ(control.removeVoice(), 0);
            EXPECT_EQ(control.getCurrentVoiceIndex(), -1);
            EXPECT_EQ(control.addVoiceTag(1), nullptr) << "no memo is selected any more";
            EXPECT_EQ(note.array("VoiceMemo"), c.keysAfter);
            EXPECT_EQ(note.array("VoiceMemo_DisplayName"), c.namesAfter);
            EXPECT_EQ(Names(control), c.listedAfter);
            // The attachment goes together with the array entries. For "gone" there was no
            // attachment to begin with, so the check holds either way.
            EXPECT_FALSE(note.note.HasAttachedFile(SdkText(removedKey).get()));
        }
        // Saving and opening the note again shows that the edit reached the stored document and
        // not just the lists in memory.
        const std::string file = note.cache.dir() / "saved.kvn";
        ASSERT_TRUE(note.note.Save(file));
        ControlCore::CNoteDocHelper reopened;
        ASSERT_TRUE(reopened.construct(note.app(), file, "", 800, 1, true));
        voice_test::TestNoteAccess access;
        access.doc = &reopened;
        VoiceMemoControl control;
        ASSERT_TRUE(control.construct(nullptr, &access));
        EXPECT_EQ(Names(control), c.listedAfter);
        // At least one memo is left in each case, so the list is not null. The missing memo is
        // called "gone" in both arrays, so its name tells whether the file should be there.
        for (const auto& memo : *control.getVoiceList())
            EXPECT_EQ(memo->available, memo->name != "gone") << memo->name;
        reopened.Close(true);
    }
}

TEST_F(VoiceMemoControlTest, RemovingBeforeASelectionRemovesNothing) {
    ThreeMemos();
    ASSERT_TRUE(Construct());
    EXPECT_EQ(control_.removeVoice(), 0);
    EXPECT_EQ(control_.getVoiceCount(), 3);
    EXPECT_EQ(note_.array("VoiceMemo"), (Strings{"a", "b", "c"}));
    // No change mark means that the call left the document alone, so the note is not reported as
    // edited.
    EXPECT_EQ(note_.access.changedMarks, 0);
}

TEST_F(VoiceMemoControlTest, SelectionCopiesTheMemoWithItsResolvedPath) {
    ThreeMemos();
    ASSERT_TRUE(Construct());
    // A result of 1 does not mean that a memo was selected: index 3 is past the end, gives 1 and
    // leaves the index at -1.
    EXPECT_EQ(control_.setVoice(3), 1);
    EXPECT_EQ(control_.getCurrentVoiceIndex(), -1);
    EXPECT_EQ(control_.setVoice(1), 1);
    EXPECT_EQ(control_.getCurrentVoiceIndex(), 1);
    EXPECT_EQ(control_.getCurrentVoice()->name, "B");
    EXPECT_EQ(control_.getCurrentVoice()->path, note_.note.GetAttachedFile("b"));
    EXPECT_TRUE(control_.getCurrentVoice()->available);
    // A negative index is refused with 0 and keeps the earlier selection, here memo B at index 1.
    EXPECT_EQ(control_.setVoice(-1), 0);
    EXPECT_EQ(control_.getCurrentVoiceIndex(), 1);
    EXPECT_EQ(control_.getCurrentVoice()->name, "B");
}

// The voice tags of the current page: counted whatever their memo, listed for the selected one;
// times pass as they are, -1 and INT_MAX included.
TEST_F(VoiceMemoControlTest, VoiceTagsOfTheCurrentPage) {
    ThreeMemos();
    const std::string a = note_.note.GetAttachedFile("a");
    const std::string b = note_.note.GetAttachedFile("b");
    note_.addTag(0, a, "A_1", -1);
    // This path lies in another folder than the attachment of memo b, yet it belongs to b, because
    // tags are matched to memos by base name.
    note_.addTag(0, "kvx://elsewhere/b.m4a", "B_1", INT_MAX);
    note_.addTag(0, a, "A_2", 4000);
    note_.addTag(1, a, "A_other_page", 1);
    ASSERT_TRUE(Construct());
    const VoiceMemoControl::TagList* tags = control_.getVoiceTagList();
    ASSERT_NE(tags, nullptr);
    // Four tags were added, but the one on page 1 is left out because the current page is 0.
    ASSERT_EQ(tags->size(), 3u);
    EXPECT_EQ((*tags)[0]->time, -1);
    EXPECT_EQ((*tags)[1]->time, INT_MAX);
    EXPECT_EQ((*tags)[1]->title, "B_1");
    EXPECT_EQ((*tags)[2]->filePath, a);
    const std::string pageId = note_.note.GetPageIdByIndex(0);
    EXPECT_EQ((*tags)[0]->pageId, pageId);
    EXPECT_EQ(control_.getVoiceTagCountInCurPage(), 3);
    EXPECT_EQ(control_.getCurrentVoiceTagList(), nullptr) << "no memo selected";
    // Selecting memo a narrows the list to A_1 and A_2, in page order; B_1 belongs to the other
    // memo.
    control_.setVoice(0);
    auto mine = control_.getCurrentVoiceTagList();
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(mine->size(), 2u);
    EXPECT_EQ((*mine)[1]->title, "A_2");
    control_.setVoice(1);
    EXPECT_EQ(control_.getCurrentVoiceTagList()->size(), 1u) << b;

    // The probe is a separate record with just a title and a time, so removal goes by these values
    // and not by the address of the record. 4001 against 4000 is enough to miss.
    VoiceData_TagInfo probe;
    probe.title = "A_2";
    probe.time = 4001;
    control_.removeVoiceTag(&probe);
    EXPECT_EQ(tags->size(), 3u);
    probe.time = 4000;
    control_.removeVoiceTag(&probe);
    // The pointer taken earlier shows the smaller list, so the entry was removed in place.
    EXPECT_EQ(tags->size(), 2u);
    control_.removeVoiceTag(nullptr);
}

TEST_F(VoiceMemoControlTest, AddedTagsTakeTheSelectedMemosName) {
    note_.attach("a");
    note_.attach("b");
    note_.setArray("VoiceMemo", {"a", "b"});
    note_.setArray("VoiceMemo_DisplayName", {"Voice 001", "a b c"});
    // Page 1 is made current so that the page id of a new tag can be told from that of page 0.
    note_.access.currentPage = 1;
    ASSERT_TRUE(Construct());
    EXPECT_EQ(control_.addVoiceTag(5), nullptr);
    control_.setVoice(0);
    const VoiceData_TagInfo* tag = control_.addVoiceTag(65);
    ASSERT_NE(tag, nullptr);
    // The title is the memo's display name with its first space turned into an underscore; "a b c"
    // below becomes "a_b c", with the second space kept.
    EXPECT_EQ(tag->title, "Voice_001");
    EXPECT_EQ(tag->time, 65);
    EXPECT_EQ(tag->filePath, note_.note.GetAttachedFile("a"));
    EXPECT_EQ(tag->pageId, note_.note.GetPageIdByIndex(1));
    // addVoiceTag adds a record to the control's list and creates no object on the page.
    EXPECT_EQ(note_.note.GetPage(1)->GetObjectList()->GetCount(), 0) << "the page is untouched";
    control_.renameVoice(0, "Renamed one");
    // The selection is a copy taken by setVoice, so a rename does not reach it. The new name is
    // used once the memo is selected again.
    EXPECT_EQ(control_.addVoiceTag(1)->title, "Voice_001");
    control_.setVoice(0);
    EXPECT_EQ(control_.addVoiceTag(1)->title, "Renamed_one");
    control_.setVoice(1);
    EXPECT_EQ(control_.addVoiceTag(1)->title, "a_b c");
    // The four calls made with a selection each added a record; the first call, made without one,
    // added none.
    EXPECT_EQ(control_.getVoiceTagCountInCurPage(), 4);
}

// Removing a memo removes its voice-tag objects from every page that loads (a page that does
// not load is passed over), and only those: base names compare exactly, and a path without an
// extension has its last component as its base name.
TEST_F(VoiceMemoControlTest, RemovalTakesTheMemosTagsOffEveryPage) {
    VoiceNote note(4);
    note.attach("voice");
    note.attach("voice_1");
    note.setArray("VoiceMemo", {"voice", "voice_1"});
    note.setArray("VoiceMemo_DisplayName", {"V", "V1"});
    const std::string path = note.note.GetAttachedFile("voice");
    note.addTag(0, path, "V", 1);
    note.addTag(1, "kvx://voice.m4a", "V", 2);
    note.addTag(1, "kvx://sub/other", "O", 3);
    note.addTag(2, "kvx://voice_1.m4a", "V1", 4);
    // The folder and the extension differ from the attachment, but the base name is still "voice",
    // so this tag must go. "Voice" on the next line differs in case and must stay.
    note.addTag(3, "/elsewhere/voice.mp4", "V", 5);
    note.addTag(3, "kvx://Voice.m4a", "v", 6);
    // Page 0 is withheld only by the access. addTag and tagPaths go to the document directly, so
    // the test can still write and read that page.
    note.access.unloadable = {0};
    note.access.currentPage = 1;
    VoiceMemoControl control;
    ASSERT_TRUE(control.construct(nullptr, &note.access));
    ASSERT_EQ(control.getVoiceTagList()->size(), 2u);
    control.setVoice(0);
    EXPECT_EQ(control.removeVoice(), 0);
    EXPECT_EQ(note.tagPaths(note.note, 0), (Strings{path})) << "the page that did not load";
    EXPECT_EQ(note.tagPaths(note.note, 1), (Strings{"kvx://sub/other"}));
    EXPECT_EQ(note.tagPaths(note.note, 2), (Strings{"kvx://voice_1.m4a"}));
    EXPECT_EQ(note.tagPaths(note.note, 3), (Strings{"kvx://Voice.m4a"}));
    // Tags leave both page 1 and page 3, but the view is refreshed and the panel closed once for
    // the whole removal.
    EXPECT_EQ(note.access.updates, 1);
    EXPECT_EQ(note.access.panelCloses, 1);
    ASSERT_EQ(control.getVoiceTagList()->size(), 1u) << "the records are read again";
    EXPECT_EQ((*control.getVoiceTagList())[0]->title, "O");
    EXPECT_EQ(Names(control), (Strings{"V1"}));
}

TEST(VoiceMemoNamesTest, BaseNamesAndDurationTexts) {
    struct NameCase {
        std::string path;
        bool ok;
        std::string name;
    };
    // The base name runs from after the last slash to the last dot: "a.b.m4a" gives "a.b" and
    // ".m4a" gives an empty name that still counts as success. An empty path fails and leaves the
    // output as it was.
    for (const NameCase& c :
         {NameCase{"C:/x/voice_0001.m4a", true, "voice_0001"},
          NameCase{"C:/x/voice", true, "voice"}, NameCase{"kvx://attach/a.b.m4a", true, "a.b"},
          NameCase{"/x/.m4a", true, ""}, NameCase{"plain.m4a", true, "plain"},
          NameCase{"", false, "kept"}}) {
        std::string name = "kept";
        EXPECT_EQ(VoiceMemoControl::getFilenameFromFilepath(c.path, name), c.ok) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
    struct DurationCase {
        uint32_t ms;
        const char* text;
    };
    // Milliseconds are cut off, not rounded, so 59999 gives 00:59. Minutes have at least two
    // digits and grow as needed: UINT32_MAX is 4,294,967 s, that is 71,582 minutes and 47 seconds.
    for (const DurationCase& c :
         {DurationCase{3725000, "62:05"}, DurationCase{59999, "00:59"},
          DurationCase{110000, "01:50"}, DurationCase{0, "00:00"}, DurationCase{999, "00:00"},
          DurationCase{6000000, "100:00"}, DurationCase{UINT32_MAX, "71582:47"}})
        EXPECT_EQ(VoiceMemoControl::durationText(c.ms), c.text) << c.ms;
}

// Stored memo paths resolve only inside the working folder; a canary outside is never opened.
TEST_F(VoiceMemoControlTest, PathsStayInTheWorkingFolder) {
    ASSERT_TRUE(Construct());
    const std::string wf = note_.workingFolder();
    // With an empty folder the expected paths below would start at the file system root, so the
    // test stops here.
    ASSERT_FALSE(wf.empty());
    kavel_test::TempDir outside;
    const std::string canary = outside / "canary.m4a";
    // The canary is a valid 4 s memo, so reading it would show as "00:04" rather than pass for a
    // broken file.
    kavel_test::WriteBytes(canary, kavel_test::mp4::AudioFile(1000, 4000));
    std::filesystem::create_directories(wf + "/attach");
    kavel_test::WriteBytes(wf + "/attach/a.m4a", kavel_test::mp4::AudioFile(1000, 7000));
    std::filesystem::create_symlink(canary, wf + "/attach/link.m4a");
    std::filesystem::create_directory_symlink(outside.path(), wf + "/attach/out");
    // Opening a FIFO for reading normally waits for a writer, so code that opened it like a plain
    // file would hang the test.
    ASSERT_EQ(::mkfifo((wf + "/attach/fifo.m4a").c_str(), 0600), 0);

    // The watch starts after the canary is written, or that write would be reported too.
    // IN_NONBLOCK lets the last read return at once when no event has come.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, canary.c_str(), IN_OPEN | IN_ACCESS), 0);

    struct Case {
        std::string stored;
        std::optional<std::string> resolved;
    };
    // Paths with "..", "." or a doubled slash are refused, not tidied up. The length 22 keeps the
    // part after the embedded NUL in the string; without it the text would end at "a.m4a" and
    // resolve.
    const Case cases[] = {
        {"kvx://attach/a.m4a", wf + "/attach/a.m4a"},
        {wf + "/attach/a.m4a", wf + "/attach/a.m4a"},
        {"kvx://attach/link.m4a", wf + "/attach/link.m4a"},  // resolved, but never read
        {"kvx://attach/out/canary.m4a", wf + "/attach/out/canary.m4a"},
        {"kvx://../canary.m4a", std::nullopt},
        {"kvx://attach/../../canary.m4a", std::nullopt},
        {"kvx://./attach/a.m4a", std::nullopt},
        {"kvx:///etc/passwd", std::nullopt},
        {"kvx://", std::nullopt},
        {std::string("kvx://attach/a.m4a\0/x", 22), std::nullopt},
        {"kvxattach/a.m4a", std::nullopt},
        {"kvx:/attach/a.m4a", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {canary, std::nullopt},
        {wf + "/../" + std::filesystem::path(canary).filename().string(), std::nullopt},
        {wf + "/attach//a.m4a", std::nullopt},
        {"C:/cache/note/attach/a.m4a", std::nullopt},
        {"attach/a.m4a", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> got = control_.getAbsoluteFilepath(c.stored);
        EXPECT_EQ(got, c.resolved) << c.stored;
        if (!got) continue;
        // Only the real 7 s file may be read. The paths through links resolve as text, but must
        // give the zero duration and an empty date.
        const bool readable = *got == wf + "/attach/a.m4a";
        EXPECT_EQ(control_.getVoiceMemofileDuration(*got), readable ? "00:07" : "00:00");
        EXPECT_EQ(control_.getVoiceMemofileInfo(*got).empty(), !readable) << c.stored;
    }
    EXPECT_EQ(control_.getVoiceMemofileDuration(wf + "/attach/fifo.m4a"), "00:00");
    // The canary's path is passed in directly here, so the reading methods must refuse it
    // themselves, without getAbsoluteFilepath before them.
    EXPECT_EQ(control_.getVoiceMemofileDuration(canary), "00:00");
    EXPECT_EQ(control_.getVoiceMemofileInfo(canary), "");
    char events[4096];
    // The read returns -1 when no event is queued; an open or a read of the canary would make it
    // return a positive byte count.
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the canary was opened";
    ::close(watch);
}

}  // namespace
