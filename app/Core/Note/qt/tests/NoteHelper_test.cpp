/*
 * Runs NoteHelper against real note files: each test writes its notes with WriteNote, fills a
 * NoteOpenInfo through Info, calls construct and reads the helper's state back. What outlives a
 * helper is outside it: the files under data(), the cache folders under cache(), the page rows in
 * DbManager and the count from engineFontUses(). That is why many checks come after destruct() or
 * after an inner block has ended the helper. Tests that alter an open note and must leave its file
 * alone call discardCurrentNote() first. main creates the QApplication before any test, because
 * the fixture owns a widget.
 */
#include "NoteHelper/NoteHelper.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <fstream>
#include <string>

#include "GuideLineHelper/GuideLineHelper.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelperTestRig.h"
#include "PageDocHelper/PageDocHelper.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

namespace {

using namespace note_test;
using ControlCore::NoteHelper;
using ControlCore::NoteOpenInfo;

// A null string and one with a null buffer both come back as "", so a table can write "" for a
// value that was never set. It cannot tell absent from empty; a test that needs the difference has
// to look at the pointer itself.
std::string Text(const Orvi::String* s) {
    return s && s->GetPointer() ? kavel_test::Utf8(s) : std::string();
}

class NoteHelperTest : public NoteTest {};

// The folder string has to be constructed before the note can fill it. EXPECT is used since
// gtest's ASSERT macros cannot stand in a function that returns a value, so after a failure the
// calling test still runs on with whatever text came back.
std::string FolderOf(const Orvi::NoteDoc& note) {
    Orvi::String folder;
    EXPECT_TRUE(folder.Construct());
    EXPECT_TRUE(note.GetInternalDirectory(&folder));
    return Text(&folder);
}

// Opening by page index: an index outside the note opens nothing and leaves no font use and no
// cache folder holding the note open.
TEST_F(NoteHelperTest, OpensOnlyAPageTheNoteHas) {
    const std::string name = "two.kvx";
    WriteNote(name, 2);
    // The note has two pages, so 0 and 1 are its only valid indexes; 2 and -1 are the nearest ones
    // outside on either side.
    struct Case {
        const char* what;
        std::string fileName;
        int pageIndex;
        bool opens;
    } cases[] = {
        {"the first page", name, 0, true},        {"the last page", name, 1, true},
        {"index = count", name, 2, false},        {"index -1", name, -1, false},
        {"a missing file", "none.kvx", 0, false}, {"a damaged archive", "damaged.kvx", 0, false},
        {"a cut archive", "cut.kvx", 0, false},
    };
    // The first four bytes are a zip entry's signature and the rest is plain text, so a check of
    // the signature alone would take this for an archive. The space after \x04 ends the hex
    // escape. The temporary stream closes at the end of the statement, so the bytes are on disk
    // before the loop.
    std::ofstream(data() + "/damaged.kvx") << "PK\x03\x04 not an archive";
    {
        std::ifstream in(data() + "/" + name, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Keeps the first half, rounded down: 1001 bytes would leave 500. The start of the file is
        // genuine, so the damage shows only to a reader that goes further.
        std::ofstream(data() + "/cut.kvx", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoteHelper helper;
        NoteOpenInfo info = Info(c.fileName, c.pageIndex);
        EXPECT_EQ(helper.construct(&info), c.opens);
        EXPECT_EQ(helper.isConstructed(), c.opens);
        EXPECT_EQ(helper.getNoteDocHelper() != nullptr, c.opens);
        // Read before destruct(), so a failed construct must itself have given back any font use
        // it took.
        EXPECT_EQ(engineFontUses(), c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_TRUE(helper.isCanvasViewAvail());
            // Compares pointers: the current page is the document's own page object, not a copy of
            // it.
            EXPECT_EQ(helper.getCurrentPageDoc(), helper.getNoteDocHelper()->GetPage(c.pageIndex));
            EXPECT_EQ(helper.getCurrentPageIndex(), c.pageIndex);
            EXPECT_NE(helper.getGuideLineHelper(), nullptr);
            EXPECT_EQ(helper.getLaunchEditMode(), 1);
            EXPECT_FLOAT_EQ(helper.getScaleRatio(), 1.0f);
        } else {
            EXPECT_FALSE(helper.isCanvasViewAvail());
            EXPECT_EQ(helper.getCurrentNoteFullPath(), QString());
        }
        // Called for the failed rows too, so destruct() has to accept a helper that was never
        // constructed.
        helper.destruct();
        EXPECT_FALSE(helper.isConstructed());
        EXPECT_EQ(engineFontUses(), 0);
    }
    // The note opens again: nothing of the failed opens holds it.
    NoteHelper helper;
    NoteOpenInfo info = Info(name, 1);
    EXPECT_TRUE(helper.construct(&info));
}

// A document opened ahead (the program's open checks the note with it) is the one the note
// takes over: no second open. One for another note or mode is left alone, and one never taken
// closes keeping its cache folder. A locked note opens ahead with its password only.
TEST_F(NoteHelperTest, ADocumentOpenedAheadIsTakenOverForItsNoteOnly) {
    const std::string path = WriteNote("ahead.kvx", 3);
    WriteNote("other.kvx", 1);
    const QString full = QString::fromStdString(path);
    // Declared outside the blocks because the folder seen in the first one is compared in the
    // last.
    std::string folder;
    {
        std::shared_ptr<ControlCore::OpenedNoteDocument> opened =
            ControlCore::OpenedNoteDocument::open(full, QString());
        ASSERT_NE(opened, nullptr);
        ControlCore::CNoteDocHelper* document = opened->document();
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->GetPageCount(), 3);
        NoteHelper helper;
        NoteOpenInfo info = Info("ahead.kvx", 2);
        info.opened = opened;
        ASSERT_TRUE(helper.construct(&info));
        // The same pointer shows that the document was taken over and not opened a second time.
        // From here the helper holds it and the opened object gives null, so ownership has moved.
        EXPECT_EQ(helper.getNoteDocHelper(), document);
        EXPECT_EQ(opened->document(), nullptr);
        EXPECT_EQ(helper.getCurrentPageDoc(), document->GetPage(2));
        // Read while the helper is still open; after destruct() the document pointer must not be
        // used.
        folder = FolderOf(*document);
        helper.destruct();
    }
    {
        std::shared_ptr<ControlCore::OpenedNoteDocument> opened =
            ControlCore::OpenedNoteDocument::open(full, QString());
        ASSERT_NE(opened, nullptr);
        NoteHelper helper;
        NoteOpenInfo info = Info("other.kvx");
        // The document on offer is for ahead.kvx with three pages, while the note asked for has
        // one. A page count of 1 below therefore proves that the helper opened its own file.
        info.opened = opened;
        ASSERT_TRUE(helper.construct(&info));
        EXPECT_NE(helper.getNoteDocHelper(), nullptr);
        EXPECT_NE(opened->document(), nullptr);
        EXPECT_EQ(helper.getNoteDocHelper()->GetPageCount(), 1);
        helper.destruct();
        // Read-only asked: a writable document opened ahead is not it.
        NoteHelper reader;
        NoteOpenInfo readOnly = Info("ahead.kvx");
        // Mode 0 asks for read-only. The path matches the document on offer this time, so the mode
        // alone must make the helper refuse it.
        readOnly.noteMode = 0;
        readOnly.opened = opened;
        ASSERT_TRUE(reader.construct(&readOnly));
        EXPECT_NE(opened->document(), nullptr);
        EXPECT_NE(reader.getNoteDocHelper(), opened->document());
        reader.destruct();
    }
    // Nothing holds the note now: the documents not taken closed, and it opens writable again
    // in its kept folder (a folder still held would give it one of its own).
    {
        NoteHelper helper;
        NoteOpenInfo info = Info("ahead.kvx", 1);
        ASSERT_TRUE(helper.construct(&info));
        // An equal folder name is the evidence that both earlier holders let go: the helper that
        // took the first document, and the opened object whose document was never taken.
        EXPECT_EQ(FolderOf(*helper.getNoteDocHelper()), folder);
        helper.destruct();
    }

    // Locking comes last because the opens above pass no password and would fail on a locked note.
    ASSERT_TRUE(Orvi::NoteFile::Lock(Str(cache()).get(), Str(path).get(), Str("s3cret").get()));
    EXPECT_EQ(ControlCore::OpenedNoteDocument::open(full, QStringLiteral("wrong")), nullptr);
    EXPECT_EQ(ControlCore::OpenedNoteDocument::open(full, QString()), nullptr);
    // The returned object is a temporary, so this document is released at the end of the
    // statement.
    EXPECT_NE(ControlCore::OpenedNoteDocument::open(full, QStringLiteral("s3cret")), nullptr);
    EXPECT_EQ(ControlCore::OpenedNoteDocument::open(QString::fromStdString(data() + "/none.kvx"),
                                                    QString()),
              nullptr);
}

// One page gives a cleared flag, two and three a set one.
TEST_F(NoteHelperTest, CoverUpdateIsSetForNotesOfMoreThanOnePage) {
    for (int pages : {1, 2, 3}) {
        SCOPED_TRACE(pages);
        const std::string name = "n" + std::to_string(pages) + ".kvx";
        WriteNote(name, pages);
        NoteHelper helper;
        NoteOpenInfo info = Info(name);
        ASSERT_TRUE(helper.construct(&info));
        EXPECT_EQ(helper.getCoverUpdateFlag(), pages > 1);
        // Sets the opposite of the value just read: with one page false becomes true, with two or
        // three true becomes false. Both directions of the setter are covered.
        helper.setCoverUpdateFlag(pages == 1);
        EXPECT_EQ(helper.getCoverUpdateFlag(), pages == 1);
    }
}

// A locked note opens with its password only; an unlocked one opens whatever password the
// caller gave, which is not passed on.
TEST_F(NoteHelperTest, APasswordIsPassedForALockedNoteOnly) {
    const std::string locked = WriteNote("locked.kvx", 1);
    WriteNote("open.kvx", 1);
    ASSERT_TRUE(Orvi::NoteFile::Lock(Str(cache()).get(), Str(locked).get(), Str("s3cret").get()));
    // isLocked is compared only in rows that open; in the two failing rows it has no effect.
    struct Case {
        const char* name;
        const char* password;
        bool opens;
        bool isLocked;
    } cases[] = {
        {"locked.kvx", "s3cret", true, true}, {"locked.kvx", "wrong", false, true},
        {"locked.kvx", "", false, true},      {"open.kvx", "anything", true, false},
        {"open.kvx", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.password);
        // There is no destruct() in this loop, so the helper's destructor has to release the font
        // use. One left over from the first row would make the second, which fails to open, count
        // 1 instead of 0. The check after the loop does the same for the last row.
        NoteHelper helper;
        NoteOpenInfo info = Info(c.name);
        info.password = QString::fromLatin1(c.password);
        EXPECT_EQ(helper.construct(&info), c.opens);
        if (c.opens) {
            EXPECT_EQ(helper.isNoteLock(), c.isLocked);
        }
        EXPECT_EQ(engineFontUses(), c.opens ? 1 : 0);
    }
    EXPECT_EQ(engineFontUses(), 0);
}

// "PageWidth" and "Density" are written when a new note is opened, not when an old one is,
// even one that carries them already.
TEST_F(NoteHelperTest, ANewNoteGetsItsPageWidthAndDensity) {
    WriteNote("new.kvx", 1);
    const std::string old = WriteNote("old.kvx", 1);
    {
        // Gives the old note values that differ from the 1080 and 3.0 a new note receives, so that
        // overwriting them would show. The width belongs to the note, the density to its page.
        Orvi::NoteDoc note;
        ASSERT_TRUE(note.Construct(Str(cache()).get(), Str(old).get(), nullptr, 1080,
                                   Orvi::NoteDoc::MODE_WRITABLE, false));
        ASSERT_TRUE(note.SetExtraDataString(Str("PageWidth").get(), Str("720").get()));
        ASSERT_TRUE(note.GetPage(0)->SetExtraDataString(Str("Density").get(), Str("2.0").get()));
        ASSERT_TRUE(note.Save(Str(old).get()));
        ASSERT_TRUE(note.Close(true));
    }
    // The order of the first two rows matters. Both open new.kvx: the first writes 1080 and 3.0
    // into the open document and discards it, and the second must find neither value in the file.
    struct Case {
        const char* name;
        bool newlyCreated;
        const char* width;
        const char* density;
    } cases[] = {
        {"new.kvx", true, "1080", "3.0"},
        {"new.kvx", false, "", ""},
        {"old.kvx", false, "720", "2.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.newlyCreated ? " new" : " old"));
        NoteHelper helper;
        NoteOpenInfo info = Info(c.name);
        info.newlyCreated = c.newlyCreated;
        ASSERT_TRUE(helper.construct(&info));
        EXPECT_EQ(helper.isNoteNewlyCreated(), c.newlyCreated);
        ControlCore::CNoteDocHelper* doc = helper.getNoteDocHelper();
        EXPECT_EQ(Text(doc->GetExtraDataString(Str("PageWidth").get())), c.width);
        EXPECT_EQ(Text(doc->GetPage(0)->GetExtraDataString(Str("Density").get())), c.density);
        // Not saved: the next open finds the file as it was.
        helper.discardCurrentNote();
    }
}

// A new note from a diary template has its date filled and no history; one from a note without
// a template keeps its page as it was.
TEST_F(NoteHelperTest, ANewDiaryNoteHasItsDateFilledAndNoHistory) {
    // base() is joined without a separator, so it must end with a slash; data() is joined with
    // one.
    const std::string diary = base() + "Template/template_portrait/Diary.kvx";
    fs::create_directories(fs::path(diary).parent_path());
    {
        Orvi::NoteDoc note;
        // This overload takes an orientation and a size instead of a file to load, so the note
        // starts out new and gets its page from AppendPage.
        ASSERT_TRUE(note.Construct(Str(cache()).get(), Orvi::ORIENTATION_PORTRAIT, 1080, 1920));
        Orvi::PageDoc* page = note.AppendPage();
        ASSERT_NE(page, nullptr);
        auto* block = static_cast<Orvi::ObjectContainer*>(
            Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_CONTAINER));
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(
                block->AppendObject(Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX)));
        // The mark goes on the container, not on the four text boxes that hold the parts of the
        // date.
        ASSERT_TRUE(block->SetExtraDataString(Str("isDiaryDateObject").get(), Str("1").get()));
        ASSERT_TRUE(page->AppendObject(block));
        ASSERT_TRUE(note.Save(Str(diary).get()));
        ASSERT_TRUE(note.Close(true));
    }
    // The template path is the second argument; WriteNote passes an empty one there, which is why
    // it has to add pages itself.
    ASSERT_TRUE(createNoteFile(data() + "/diary.kvx", diary, base()));
    WriteNote("blank.kvx", 1);

    for (const char* name : {"diary.kvx", "blank.kvx"}) {
        SCOPED_TRACE(name);
        const bool isDiary = std::string(name) == "diary.kvx";
        NoteHelper helper;
        NoteOpenInfo info = Info(name);
        // Both notes are opened as new, so the template is the only reason for a different result.
        info.newlyCreated = true;
        ASSERT_TRUE(helper.construct(&info));
        Orvi::PageDoc* page = helper.getCurrentPageDoc();
        ASSERT_NE(page, nullptr);
        const Orvi::ObjectList* objects = page->GetObjectList();
        ASSERT_EQ(objects->GetCount(), isDiary ? 1 : 0);
        if (isDiary) {
            auto* block = static_cast<Orvi::ObjectContainer*>(objects->Get(0));
            const Orvi::ObjectList* parts = block->GetObjectList();
            ASSERT_EQ(parts->GetCount(), 4);
            // The date changes with the day of the run, so only non-empty text is asked for. The
            // streamed index names the box that failed.
            for (int i = 0; i < 4; ++i)
                EXPECT_FALSE(
                    Text(static_cast<Orvi::ObjectTextBox*>(parts->Get(i))->GetText()).empty())
                    << i;
            EXPECT_FALSE(page->GetExtraDataString(Str("PAGE_LAST_EDITED_TIME").get()) == nullptr);
        }
        // Filling in the date edits the page. Were that edit kept in the history, the user's first
        // undo would take the date out again.
        EXPECT_FALSE(page->IsUndoable());
        EXPECT_FALSE(page->IsRedoable());
        helper.discardCurrentNote();
    }
}

// Discarding closes the note with its cache folder deleted; closing without keeps it.
TEST_F(NoteHelperTest, ADiscardedNoteClosesWithItsCacheDeleted) {
    WriteNote("kept.kvx", 1);
    WriteNote("dropped.kvx", 1);
    // Counted after both notes are written, so folders left by the writing are part of the base
    // number. The SDK folder must exist by now, as directory_iterator throws on a missing one.
    const int before = CacheFolders();
    {
        NoteHelper helper;
        NoteOpenInfo info = Info("kept.kvx");
        ASSERT_TRUE(helper.construct(&info));
        EXPECT_FALSE(helper.getDiscard());
        helper.destruct();
    }
    EXPECT_EQ(CacheFolders(), before + 1);
    {
        NoteHelper helper;
        NoteOpenInfo info = Info("dropped.kvx");
        ASSERT_TRUE(helper.construct(&info));
        // Has to come before destruct(), since closing is when the choice between keeping and
        // deleting the folder takes effect.
        helper.discardCurrentNote();
        EXPECT_TRUE(helper.getDiscard());
        helper.destruct();
    }
    // With 2 folders before, the kept note makes 3 and the dropped one must leave it at 3; an
    // ignored discard would give 4.
    EXPECT_EQ(CacheFolders(), before + 1);
}

// The note's page rows are copied aside while it is open and dropped at close; a new note that
// was never saved takes the thumbnails of its rows with it.
TEST_F(NoteHelperTest, TheLibraryBaselineLivesWhileTheNoteIsOpen) {
    for (bool newlyCreated : {false, true}) {
        SCOPED_TRACE(newlyCreated);
        const std::string name = newlyCreated ? "fresh.kvx" : "older.kvx";
        const std::string path = WriteNote(name, 1);
        fs::create_directories(getThumbnailCacheFolder());
        const std::string thumbnail = getThumbnailCacheFolder() + "/" + name + ".png";
        std::ofstream(thumbnail) << "png";
        // A row naming a file outside the thumbnail folder never has it deleted.
        const std::string outside = m_dir.path() + "/" + name + ".png";
        std::ofstream(outside) << "png";
        PageInfoRecord row;
        row.path = path;
        row.thumbnailPath = thumbnail;
        row.pageId = "p0";
        ASSERT_TRUE(DbManager::insertPageInfo(row));
        // The same record is inserted again with another page index and thumbnail, so the two rows
        // share their note path and page id.
        row.pageIndex = 1;
        row.thumbnailPath = outside;
        ASSERT_TRUE(DbManager::insertPageInfo(row));
        std::vector<PageInfoRecord> temp;
        {
            NoteHelper helper;
            NoteOpenInfo info = Info(name);
            info.newlyCreated = newlyCreated;
            ASSERT_TRUE(helper.construct(&info));
            ASSERT_TRUE(DbManager::getTempPageInfoList(path, temp));
            ASSERT_EQ(temp.size(), 2u);
            EXPECT_EQ(temp[0].thumbnailPath, thumbnail);
            // Discarded in both passes, so neither note is saved; the pass with newlyCreated set
            // is the one that must lose its thumbnail. The block's end then destroys the helper,
            // which closes the note and drops the copied rows.
            helper.discardCurrentNote();
        }
        // Emptied first, so the two rows read earlier cannot be mistaken for rows still in the
        // table. The call's result is left unchecked; only the list counts.
        temp.clear();
        DbManager::getTempPageInfoList(path, temp);
        EXPECT_TRUE(temp.empty());
        EXPECT_EQ(fs::exists(thumbnail), !newlyCreated);
        EXPECT_TRUE(fs::exists(outside));
    }
}

TEST_F(NoteHelperTest, ThePathSettersAreIndependent) {
    WriteNote("paths.kvx", 1);
    NoteHelper helper;
    NoteOpenInfo info = Info("paths.kvx");
    ASSERT_TRUE(helper.construct(&info));
    const QString folder = QString::fromStdString(data() + "/");
    EXPECT_EQ(helper.getCurrentNoteFilePath(), folder);
    EXPECT_EQ(helper.getCurrentNoteFileName(), "paths.kvx");
    EXPECT_EQ(helper.getCurrentNoteFullPath(), folder + "paths.kvx");
    // The full path is a value of its own, not joined from folder and name when asked for.
    // Changing it leaves the other two as they were, and the reverse holds below, so code that
    // moves a note to a new place has to set all three.
    helper.setCurrentNoteFullPath("/x/y.kvx");
    EXPECT_EQ(helper.getCurrentNoteFilePath(), folder);
    EXPECT_EQ(helper.getCurrentNoteFileName(), "paths.kvx");
    helper.setCurrentNoteFilePath("/a/");
    helper.setCurrentNoteFileName("b.kvx");
    EXPECT_EQ(helper.getCurrentNoteFullPath(), "/x/y.kvx");
    EXPECT_EQ(helper.getCurrentNoteFilePath(), "/a/");
    EXPECT_EQ(helper.getCurrentNoteFileName(), "b.kvx");
}

// Counts calls only. The callbacks take no argument, so whether undo became possible or impossible
// is not visible here.
struct HistoryCounts : ControlCore::NoteListener::PageHistoryListener {
    int commits = 0, undos = 0, redos = 0;
    void onCommit() override { ++commits; }
    void onUndo() override { ++undos; }
    void onRedo() override { ++redos; }
};

// The page's history events reach the editor's listener once it is set, and nothing after it
// is cleared.
TEST_F(NoteHelperTest, PageHistoryEventsReachTheEditorsListener) {
    WriteNote("history.kvx", 1);
    NoteHelper helper;
    NoteOpenInfo info = Info("history.kvx");
    ASSERT_TRUE(helper.construct(&info));
    // The page already has a listener after construct, before the editor has set its own; the
    // helper passes events on from there.
    const Orvi::HistoryEventListener* listener =
        helper.getCurrentPageDoc()->GetHistoryEventListener();
    ASSERT_NE(listener, nullptr);
    // The getter returns a pointer to const, through which the event methods cannot be called. The
    // test raises the events by hand instead of editing the page.
    auto* forward = const_cast<Orvi::HistoryEventListener*>(listener);
    forward->OnCommit(nullptr);  // no listener yet: nothing happens
    HistoryCounts counts;
    helper.setOnPageHistoryListener(&counts);
    forward->OnCommit(nullptr);
    // Both values of the flag are passed on as onUndo, hence two undos from one true and one
    // false. Commits stay at 1 because the event sent before the listener was set is not delivered
    // later.
    forward->OnUndoable(nullptr, true);
    forward->OnUndoable(nullptr, false);
    forward->OnRedoable(nullptr, true);
    EXPECT_EQ(counts.commits, 1);
    EXPECT_EQ(counts.undos, 2);
    EXPECT_EQ(counts.redos, 1);
    // The helper keeps a bare pointer to counts. Since counts is declared after the helper it is
    // destroyed first, so clearing the pointer also keeps the helper from reaching a dead object
    // while it closes.
    helper.setOnPageHistoryListener(nullptr);
    forward->OnCommit(nullptr);
    EXPECT_EQ(counts.commits, 1);
}

TEST_F(NoteHelperTest, NoteFlagsAndKeys) {
    WriteNote("flags.kvx", 1);
    NoteHelper helper;
    // Asked before construct: with no note open these must answer false or empty without needing a
    // document.
    EXPECT_FALSE(helper.isLandscapeTemplateCurrentNote());
    EXPECT_EQ(helper.getTemplateUri(), QString());
    EXPECT_FALSE(helper.hasVoiceMemo());
    NoteOpenInfo info = Info("flags.kvx");
    // An unknown mode is not kept: 7 goes in and getNoteMode() gives 1.
    info.noteMode = 7;
    ASSERT_TRUE(helper.construct(&info));
    EXPECT_EQ(helper.getNoteMode(), 1);
    EXPECT_FALSE(helper.isLandscapeTemplateCurrentNote());
    EXPECT_FALSE(helper.isNoteChanged());
    helper.setNoteChanged(true);
    EXPECT_TRUE(helper.isNoteChanged());
    helper.setOpenedNoteDoc();
    EXPECT_EQ(helper.getNoteDocHelper()->GetExtraDataInt("NOTE_OPEN_STATE_CHECK_KEY"), 1);
    EXPECT_FALSE(helper.hasVoiceMemo());
    std::vector<std::string> memos{"a.m4a"};
    // The array is written straight into the open document and hasVoiceMemo() changes at once, so
    // the answer is not one remembered from construct.
    ASSERT_TRUE(helper.getNoteDocHelper()->SetExtraDataStringArray("VoiceMemo", &memos));
    EXPECT_TRUE(helper.hasVoiceMemo());
    EXPECT_EQ(helper.getTotalPageCount(), 1);
    // With one page only index 0 is valid. Indexes on either side give null and are not moved to
    // the nearest page, so callers must check the result.
    EXPECT_EQ(helper.getPageDoc(1), nullptr);
    EXPECT_EQ(helper.getPageDoc(-1), nullptr);
    // The canvas helper is the NoteHelper itself seen as its base class, so it lives exactly as
    // long as the helper.
    EXPECT_EQ(helper.getCanvasHelper(), static_cast<ControlCore::CanvasHelper*>(&helper));
    EXPECT_TRUE(NoteHelper::getModuleFolder().endsWith("/"));
    helper.discardCurrentNote();
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
    // before that. A value already given by the environment wins; an unset or empty one becomes
    // offscreen, which needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
