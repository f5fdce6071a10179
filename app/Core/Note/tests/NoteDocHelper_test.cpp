/*
 * Exercises CNoteDocHelper on real note files in a scratch folder. Most tests construct a note,
 * change it through the helper, and check either the values read straight back or those found
 * after saving, closing and opening the file again. Others cover refused input: null arrays and
 * lists, absent keys and files, indexes out of range, and a wrong password. The last test captures
 * the trace output and searches it for the values that were passed in.
 */
#include "NoteDocHelper/NoteDocHelper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SdkText/SdkText.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/ScratchCacheFolder.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/NoteFile.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"
#include "orvi/System.h"

namespace {

using ControlCore::CNoteDocHelper;
using kavel_test::Str;

// A scratch SDK cache folder with an application folder and a place for note files.
class NoteDocHelperTest : public ::testing::Test {
protected:
    // The note files and the application folder need existing directories, so both are made before
    // each test body runs.
    void SetUp() override {
        std::filesystem::create_directories(app());
        std::filesystem::create_directories(notes());
    }
    std::string app() const { return cache_.path() + "/app"; }
    std::string notes() const { return cache_.path() + "/notes"; }

    // A new note of two pages saved at path, closed again.
    void SaveNote(const std::string& path, int orientation = 0) {
        // A failed ASSERT in here returns only from SaveNote; the calling test carries on and
        // fails later, when it opens the file.
        CNoteDocHelper note;
        ASSERT_TRUE(note.construct(app(), orientation, 800, 1200));
        ASSERT_NE(note.AppendPage(), nullptr);
        ASSERT_NE(note.AppendPage(), nullptr);
        ASSERT_TRUE(note.Save(path));
        // The note is closed before returning, so a test can lock the file or open it with another
        // helper.
        note.Close(true);
    }

    // Each test has its own fixture object and so its own folder. It outlives the notes declared
    // inside the test body.
    kavel_test::ScratchCacheFolder cache_;
};

// A successful AppendObject hands the box over to the page, and only a refused box is deleted
// here.
Orvi::ObjectBase* AddTextBox(Orvi::PageDoc* page) {
    Orvi::ObjectBase* box = Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX);
    EXPECT_NE(box, nullptr);
    if (box && !page->AppendObject(box)) delete box;
    return box;
}

TEST_F(NoteDocHelperTest, OrientationAndModeValuesMapAsTheProgramPassesThem) {
    struct Case {
        int orientation;
        int read;
    };
    // Only 1 survives as another orientation: 5 and -1 are accepted by construct() but read back
    // as 0.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{5, 0}, Case{-1, 0}}) {
        CNoteDocHelper note;
        ASSERT_TRUE(note.construct(app(), c.orientation, 800, 1200)) << c.orientation;
        EXPECT_EQ(note.GetOrientation(), c.read) << c.orientation;
        note.Close(true);
    }
    // A never constructed object reads portrait.
    CNoteDocHelper empty;
    EXPECT_EQ(empty.GetOrientation(), 0);
}

TEST_F(NoteDocHelperTest, ModeTwoOpensTheNoteReadOnlyAndModeOneWritable) {
    const std::string path = notes() + "/a.kvx";
    SaveNote(path);
    struct Case {
        int mode;
        bool saves;
    };
    // Opening succeeds in all three modes and the pages are readable; the difference shows only in
    // Save(). Mode 0 behaves like mode 2 here, so a caller that wants to write has to pass 1.
    for (const Case c : {Case{2, false}, Case{0, false}, Case{1, true}}) {
        CNoteDocHelper note;
        ASSERT_TRUE(note.construct(app(), path, "", 800, c.mode, false)) << c.mode;
        EXPECT_EQ(note.GetPageCount(), 2);
        EXPECT_EQ(note.Save(path), c.saves) << c.mode;
        note.Close(true);
    }
}

TEST_F(NoteDocHelperTest, WhatIsSavedReopensWhole) {
    const std::string path = notes() + "/whole.kvx";
    // Declared outside the block so that the id outlives the first helper and can be compared with
    // the reopened note's.
    std::string firstPageId;
    {
        CNoteDocHelper note;
        ASSERT_TRUE(note.construct(app(), 1, 800, 1200));
        ASSERT_TRUE(note.SetTemplateUri("orvi-template://diary"));
        ASSERT_TRUE(note.SetAppName("Kavel"));
        ASSERT_TRUE(note.SetExtraDataString("NOTE_OPEN_STATE_CHECK_KEY", "open"));
        ASSERT_TRUE(note.SetExtraDataInt("CHANGE_BACKGROUND_ALL_PAGE", 7));
        // The list holds a plain name, one with a non-ASCII character and an empty string, which
        // must still count as an entry: three are expected after reopening.
        const std::vector<std::string> memos = {"first.m4a", "zweite \xC3\xA9.m4a", ""};
        ASSERT_TRUE(note.SetExtraDataStringArray("VoiceMemo", &memos));
        Orvi::PageDoc* page = note.AppendPage();
        ASSERT_NE(page, nullptr);
        AddTextBox(page);
        // Inserting at 0 moves the page with the text box to index 1. After reopening, the box is
        // looked for on page 1, which shows that the page order was saved as well.
        ASSERT_NE(note.InsertPage(0), nullptr);
        firstPageId = note.GetPageIdByIndex(0);
        EXPECT_FALSE(firstPageId.empty());
        EXPECT_TRUE(note.IsChanged());
        ASSERT_TRUE(note.Save(path));
        note.Close(true);
    }
    // A second helper opens the file, so nothing can be answered from the first one's memory. The
    // empty password goes with a note that was never locked.
    CNoteDocHelper note;
    ASSERT_TRUE(note.construct(app(), path, "", 800, 1, false));
    EXPECT_EQ(note.GetOrientation(), 1);
    EXPECT_EQ(note.GetTemplateUri(), "orvi-template://diary");
    EXPECT_EQ(note.GetExtraDataInt("CHANGE_BACKGROUND_ALL_PAGE"), 7);
    EXPECT_EQ(note.GetExtraDataStringArrayCount("VoiceMemo"), 3);
    std::vector<std::string> memos;
    EXPECT_TRUE(note.GetExtraDataStringArray("VoiceMemo", &memos));
    EXPECT_EQ(memos, (std::vector<std::string>{"first.m4a", "zweite \xC3\xA9.m4a", ""}));
    ASSERT_EQ(note.GetPageCount(), 2);
    EXPECT_EQ(note.GetPageIdByIndex(0), firstPageId);
    EXPECT_EQ(note.GetPageIndexById(firstPageId), 0);
    ASSERT_NE(note.GetPage(1), nullptr);
    EXPECT_EQ(note.GetPage(1)->GetObjectList()->GetCount(), 1);
    EXPECT_TRUE(note.RemoveExtraDataStringArray("VoiceMemo"));
    // The count is 0 for a removed array, so it can't tell a removed one from an empty one.
    EXPECT_EQ(note.GetExtraDataStringArrayCount("VoiceMemo"), 0);
    note.Close(true);
}

TEST_F(NoteDocHelperTest, StringArraysLeaveTheDocumentOrTheTargetAsTheyWere) {
    CNoteDocHelper note;
    ASSERT_TRUE(note.construct(app(), 800, 1200));
    EXPECT_FALSE(note.SetExtraDataStringArray("VoiceMemo", nullptr));
    // The base class is asked directly, to show that the refused call left no entry behind, not
    // even an empty one.
    EXPECT_FALSE(note.Orvi::NoteDoc::HasExtraDataStringArray(Str("VoiceMemo").get()));

    const std::vector<std::string> none;
    // An empty array is a valid value, unlike a null pointer: the call succeeds and the count is
    // 0.
    EXPECT_TRUE(note.SetExtraDataStringArray("Empty", &none));
    EXPECT_EQ(note.GetExtraDataStringArrayCount("Empty"), 0);

    std::vector<std::string> target = {"kept", "as it was"};
    // The target is filled beforehand so that clearing it on a missing key would be noticed.
    // Callers may rely on their old contents after a false result.
    EXPECT_FALSE(note.GetExtraDataStringArray("Missing", &target));
    EXPECT_EQ(target, (std::vector<std::string>{"kept", "as it was"}));
    EXPECT_FALSE(note.GetExtraDataStringArray("Missing", nullptr));

    // Ten thousand entries pass whole.
    std::vector<std::string> many(10000);
    // Each entry holds its own index, so a lost, doubled or swapped entry makes the comparison
    // fail.
    for (size_t i = 0; i < many.size(); ++i) many[i] = std::to_string(i);
    ASSERT_TRUE(note.SetExtraDataStringArray("Many", &many));
    std::vector<std::string> read;
    ASSERT_TRUE(note.GetExtraDataStringArray("Many", &read));
    EXPECT_EQ(read, many);
    note.Close(true);
}

TEST_F(NoteDocHelperTest, MissingValuesComeBackEmpty) {
    CNoteDocHelper note;
    ASSERT_TRUE(note.construct(app(), 800, 1200));
    EXPECT_EQ(note.GetTemplateUri(), "");
    // The note has no pages at all, so index 3 is out of range, and so is index 0 further down.
    // Texts come back empty, the page lookup gives -1 and the page pointer is null.
    EXPECT_EQ(note.GetPageIdByIndex(3), "");
    EXPECT_EQ(note.GetAttachedFile("absent"), "");
    EXPECT_EQ(note.GetAttachedFileCount(), 0);
    EXPECT_FALSE(note.HasTaggedPage());
    EXPECT_EQ(note.GetPageIndexById("no such page"), -1);
    EXPECT_EQ(note.GetPage(0), nullptr);
    note.Close(true);
}

TEST_F(NoteDocHelperTest, RemovePageAndCloseGiveTheDocumentsResult) {
    CNoteDocHelper note;
    ASSERT_TRUE(note.construct(app(), 800, 1200));
    ASSERT_NE(note.AppendPage(), nullptr);
    // An index out of range is refused and the existing page stays. The only page can be removed
    // too, which leaves a valid note with none.
    EXPECT_FALSE(note.RemovePage(5));
    EXPECT_EQ(note.GetPageCount(), 1);
    EXPECT_TRUE(note.RemovePage(0));
    EXPECT_EQ(note.GetPageCount(), 0);
    EXPECT_TRUE(note.Discard());
    EXPECT_TRUE(note.Close(true));  // a closed note closes again
}

TEST_F(NoteDocHelperTest, RevertWithAnEmptyPathEmptiesThePage) {
    CNoteDocHelper note;
    ASSERT_TRUE(note.construct(app(), 800, 1200));
    for (int i = 0; i < 3; ++i) ASSERT_NE(note.AppendPage(), nullptr);
    Orvi::PageDoc* page = note.GetPage(2);
    AddTextBox(page);
    AddTextBox(page);
    ASSERT_EQ(page->GetObjectList()->GetCount(), 2);
    // The empty path stands for no template: the page stays in place but loses both boxes. It is
    // fetched again afterwards, so the check doesn't depend on the old pointer.
    EXPECT_TRUE(note.RevertToTemplatePage(2, ""));
    EXPECT_EQ(note.GetPage(2)->GetObjectList()->GetCount(), 0);
    note.Close(true);
}

TEST_F(NoteDocHelperTest, ObjectListBackupsRoundTripAndANullListIsRefused) {
    CNoteDocHelper note;
    ASSERT_TRUE(note.construct(app(), 800, 1200));
    Orvi::PageDoc* page = note.AppendPage();
    ASSERT_NE(page, nullptr);
    AddTextBox(page);
    const std::string backup = notes() + "/clip.kvx";
    EXPECT_FALSE(note.BackupObjectList(nullptr, backup));
    // The refusal must come before any writing, so no file may appear at the backup path.
    EXPECT_FALSE(std::filesystem::exists(backup));
    ASSERT_TRUE(note.BackupObjectList(page->GetObjectList(), backup));
    const Orvi::ObjectList* restored = note.RestoreObjectList(backup);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetCount(), 1);
    // An absent file gives a null pointer and not an empty list, so callers have to test the
    // result before using it.
    EXPECT_EQ(note.RestoreObjectList(notes() + "/absent.kvx"), nullptr);
    note.Close(true);
}

TEST_F(NoteDocHelperTest, AWrongPasswordFailsTheOpenWithTheDocumentsError) {
    const std::string path = notes() + "/locked.kvx";
    SaveNote(path);
    // Locking works on the closed file, with the same application folder the later opens use.
    ASSERT_TRUE(Orvi::NoteFile::Lock(Str(app()).get(), Str(path).get(), Str("s3cret").get()));
    {
        CNoteDocHelper note;
        EXPECT_FALSE(note.construct(app(), path, "wrong", 800, 1, false));
        // The error is read directly after the failed open, so the code belongs to that open.
        EXPECT_EQ(Orvi::Error::GetError(), Orvi::ErrorCodes::E_INVALID_PASSWORD);
    }
    // The right password is tried on a new object, not on the one whose construct() failed.
    CNoteDocHelper note;
    ASSERT_TRUE(note.construct(app(), path, "s3cret", 800, 1, false));
    EXPECT_EQ(note.GetPageCount(), 2);
    note.Close(true);
}

// The trace lines name the operations, never the paths, passwords or texts they were given.
TEST_F(NoteDocHelperTest, TheTraceCarriesNoArgumentValues) {
    const std::string path = notes() + "/TracePathSecretFolder.kvx";
    SaveNote(path);
    ASSERT_TRUE(
        Orvi::NoteFile::Lock(Str(app()).get(), Str(path).get(), Str("PasswordValue99").get()));
    // Capturing starts after the note is saved and locked, so only the calls in the block below
    // are examined.
    kavel_test::LogCapture log(1);
    {
        CNoteDocHelper note;
        ASSERT_TRUE(note.construct(app(), path, "PasswordValue99", 800, 1, false));
        // Results are ignored from here on because only the log lines matter. The template file
        // named further down is never created, so its two calls also show what is logged for a
        // path that doesn't exist.
        note.SetTemplateUri("TemplateTextValue");
        note.GetTemplateUri();
        note.SetAppName("AppNameValue");
        note.SetExtraDataString("KeyValueText", "ExtraTextValue");
        note.SetExtraDataInt("KeyValueText", 4242);
        const std::vector<std::string> array = {"ArrayTextValue"};
        note.SetExtraDataStringArray("KeyValueText", &array);
        std::vector<std::string> read;
        note.GetExtraDataStringArray("KeyValueText", &read);
        note.GetExtraDataInt("KeyValueText");
        note.GetExtraDataStringArrayCount("KeyValueText");
        note.RemoveExtraDataStringArray("KeyValueText");
        note.InsertTemplatePage(0, notes() + "/TemplatePathValue.kvx");
        note.RevertToTemplatePage(0, notes() + "/TemplatePathValue.kvx");
        note.GetPageIndexById("PageIdTextValue");
        note.GetAttachedFile("AttachmentNameValue");
        note.BackupObjectList(note.GetPage(0)->GetObjectList(), notes() + "/BackupPathValue.kvx");
        note.RestoreObjectList(notes() + "/BackupPathValue.kvx");
        note.Save(path);
        note.Discard();
        // The block ends after this, so whatever the helper logs on destruction is captured before
        // the lines are searched.
        note.Close(false);
    }
    // Without this flag the test would pass on an empty log, since the loop would have nothing to
    // reject.
    bool sawConstruct = false;
    for (const std::string& line : kavel_test::LogCapture::lines) {
        // The values are distinctive enough not to turn up in a line by accident; "4242" is the
        // integer passed above, and "0x" catches pointers printed in hexadecimal.
        for (const char* value :
             {"TracePathSecretFolder", "PasswordValue99", "TemplateTextValue", "AppNameValue",
              "KeyValueText", "ExtraTextValue", "4242", "ArrayTextValue", "TemplatePathValue",
              "PageIdTextValue", "AttachmentNameValue", "BackupPathValue", "0x"})
            EXPECT_EQ(line.find(value), std::string::npos) << line;
        // The expected line lists parameter names such as szPassword, which are allowed; only
        // their values are not. The |= keeps the flag set once one line has matched.
        sawConstruct |= line.find(
                            "[CORE] construct(szAppDirPath, szFilePath, szPassword, nWidth, "
                            "nNoteMode, bDiscardUnsavedData)") != std::string::npos;
    }
    EXPECT_TRUE(sawConstruct);
}

}  // namespace
