// Storing a tag on a page of an open note and forgetting it in the library once nothing uses it:
// real notes in note windows over a real library database.

#include "Note/NoteTagStore.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <string>

#include "DbManager/DbManager.h"
#include "EditorTestRig.h"
#include "FileDbOperation/FileDbOperation.h"
#include "FileRecord/FileRecord.h"
#include "Note/NoteActiveNote.h"
#include "Note/NoteEditDocument.h"
#include "NoteTagTestSupport.h"
#include "TagManager/TagManager.h"
#include "TagManagerQt.h"
#include "orvi/PageDoc.h"

namespace {

using editor_test::TestEditView;
using note_tag_test::TagStoreTest;

// Builds a target by hand, so a test can name a page other than the one Active() gives. The index
// goes through unchecked: 1 and -1 on a one-page note reach the store as they are, and it is the
// store that must refuse them.
NoteTagTarget Page(CNoteEditView* view, int index) {
    NoteTagTarget target;
    target.view = view;
    target.pageIndex = index;
    return target;
}

TEST_F(TagStoreTest, AStoredTagMarksTheNoteChangedAndIsNeverStoredTwice) {
    TestEditView* view = Open("plain.kvx", 2);
    ASSERT_NE(view, nullptr);
    const NoteTagTarget target = NoteTagTarget::Active();
    ASSERT_EQ(target.view.data(), view);
    EXPECT_EQ(target.pageIndex, 0);
    EXPECT_FALSE(Title().endsWith('*'));

    EXPECT_TRUE(CNoteTagStore::AddTagToNote(target, QStringLiteral("project"), "AddTagToNote()"));
    EXPECT_TRUE(Title().endsWith('*')) << Title().toStdString();
    EXPECT_TRUE(view->GetNoteHelper()->isNoteChanged());
    // The same text on the same page is refused with false, while the next line stores it on page
    // 1: duplicates are judged per page, not per note.
    EXPECT_FALSE(CNoteTagStore::AddTagToNote(target, QStringLiteral("project"), "AddTagToNote()"));
    EXPECT_TRUE(CNoteTagStore::AddTagToNote(Page(view, 1), QStringLiteral("project"), "x"));
    EXPECT_EQ(PageTags(view, 0), QStringList{QStringLiteral("project")});
    EXPECT_EQ(PageTags(view, 1), QStringList{QStringLiteral("project")});

    EXPECT_TRUE(CNoteTagStore::DeleteTagToNote(target, QStringLiteral("project"), "x"));
    // The first delete took the tag off page 0, so a second one finds nothing to remove and
    // answers false.
    EXPECT_FALSE(CNoteTagStore::DeleteTagToNote(target, QStringLiteral("project"), "x"));
    EXPECT_TRUE(PageTags(view, 0).isEmpty());
    EXPECT_EQ(PageTags(view, 1), QStringList{QStringLiteral("project")});
}

TEST_F(TagStoreTest, TextsAPageCannotHoldAreRefused) {
    TestEditView* view = Open("plain.kvx", 1);
    ASSERT_NE(view, nullptr);
    // The length limit is tried from both sides: 1,024 characters go in, 1,025 do not. The NUL
    // case passes its length, 3, to fromUtf16; without it the conversion would end at the NUL and
    // give a plain "a".
    const struct {
        const char* name;
        QString tag;
        bool stored;
    } cases[] = {
        {"empty", QString(), false},
        {"1,024 characters", QString(1024, QLatin1Char('a')), true},
        {"1,025 characters", QString(1025, QLatin1Char('b')), false},
        {"NUL", QString::fromUtf16(u"a\0b", 3), false},
        {"lone surrogate", QString(QChar(0xD800)) + QLatin1Char('x'), false},
        {"right-to-left mark", QString::fromUtf16(u"\u200Fabc"), true},
        {"blanks", QStringLiteral("  a  "), true},
    };
    for (const auto& c : cases) {
        const NoteTagTarget target = NoteTagTarget::Active();
        EXPECT_EQ(CNoteTagStore::AddTagToNote(target, c.tag, "AddTagToNote()"), c.stored) << c.name;
        // One note serves all the rows, so accepted tags pile up on page 0. The comparison is by
        // whole text: the tag with blanks must come back with them, not trimmed to "a".
        EXPECT_EQ(PageTags(view, 0).contains(c.tag), c.stored) << c.name;
    }
}

TEST_F(TagStoreTest, AClosedNoteOrAMissingPageStoresNothing) {
    EXPECT_FALSE(NoteTagTarget::Active().view);
    EXPECT_FALSE(CNoteTagStore::AddTagToNote(NoteTagTarget::Active(), "a", "AddTagToNote()"));
    TestEditView* view = Open("plain.kvx", 1);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(CNoteTagStore::AddTagToNote(Page(view, 1), "a", "AddTagToNote()"));
    EXPECT_FALSE(CNoteTagStore::AddTagToNote(Page(view, -1), "a", "AddTagToNote()"));
    // Taken while the note is open and used after it closes. The target does not keep the view
    // alive: its handle must read null once the window is gone, and both store calls then answer
    // false.
    const NoteTagTarget target = NoteTagTarget::Active();
    ASSERT_TRUE(CloseNote());
    EXPECT_FALSE(target.view);
    EXPECT_FALSE(CNoteTagStore::AddTagToNote(target, "a", "AddTagToNote()"));
    EXPECT_FALSE(CNoteTagStore::DeleteTagToNote(target, "a", "DeleteTagToNote()"));
}

// Where else the tag is when it leaves page 1 of "here.kvx", and whether the library forgets it.
TEST_F(TagStoreTest, TheLibraryForgetsATagOnlyWhenNothingElseUsesIt) {
    const struct {
        const char* name;
        bool onClosedNote;
        bool onOtherOpenNote;
        bool onSecondPage;
        bool savedHere;
        bool forgotten;
    } cases[] = {
        {"only here, unsaved", false, false, false, false, true},
        {"only here, saved before", false, false, false, true, true},
        {"also on a closed note", true, false, false, false, false},
        {"also on another open note's page", false, true, false, false, false},
        {"on two pages of this note", false, false, true, false, false},
    };
    int round = 0;
    for (const auto& c : cases) {
        // Each round has its own tag and file names, topic1 with here1.kvx and so on, because
        // CloseAll() closes windows but leaves the library's rows, which would otherwise count in
        // the next round.
        const QString tag = QStringLiteral("topic%1").arg(++round);
        ASSERT_TRUE(TagManager::createTag(tag)) << c.name;
        std::string closed;
        if (c.onClosedNote)
            closed = WriteTaggedNote("closed" + std::to_string(round) + ".kvx", {tag});
        // The test writes no tag row for this note, so it is the open-notes lookup that has to
        // report the tag.
        if (c.onOtherOpenNote) {
            TestEditView* other = Open("other" + std::to_string(round) + ".kvx", 1);
            ASSERT_NE(other, nullptr);
            ASSERT_TRUE(CNoteTagStore::AddTagToNote(Page(other, 0), tag, "x")) << c.name;
        }
        TestEditView* view = Open("here" + std::to_string(round) + ".kvx", 2);
        ASSERT_NE(view, nullptr);
        const QString path = view->GetNoteHelper()->getCurrentNoteFullPath();
        ASSERT_TRUE(CNoteTagStore::AddTagToNote(Page(view, 0), tag, "x")) << c.name;
        if (c.onSecondPage) {
            ASSERT_TRUE(CNoteTagStore::AddTagToNote(Page(view, 1), tag, "x"));
        }
        // Gives the tag a row under this note's own path. The tag must still be forgotten, so a
        // row of the path handed to ForgetTagIfUnused does not count as a use.
        if (c.savedHere) {
            TagInfoRecord row;
            row.tag = tag.toStdString();
            row.path = path.toStdString();
            ASSERT_TRUE(DbManager::insertTag(row)) << c.name;
        }

        // The tag has to leave the page before the library is asked. The lookup also collects this
        // note's pages, as the two-page case shows: page 1 still holds the tag, so it stays.
        ASSERT_TRUE(CNoteTagStore::DeleteTagToNote(Page(view, 0), tag, "x")) << c.name;
        EXPECT_EQ(CNoteTagStore::ForgetTagIfUnused(tag, path), c.forgotten) << c.name;
        EXPECT_EQ(LibraryTags().contains(tag), !c.forgotten) << c.name;
        if (c.onClosedNote) {
            EXPECT_TRUE(TagManager::noteHasTag(tag, QString::fromStdString(closed))) << c.name;
            EXPECT_EQ(TagManager::getLibraryTaggedNoteCount(tag), 1) << c.name;
        }
        CloseAll();
    }
}

TEST_F(TagStoreTest, WithoutTheOpenNotesLookupOnlyTheRowsCount) {
    CNoteTagStore::SetOpenTagsLookup(nullptr);
    EXPECT_TRUE(CNoteTagStore::OpenNoteTags().isEmpty());
    ASSERT_TRUE(TagManager::createTag(QStringLiteral("lone")));
    // An empty path sets no note's rows aside; with no rows and no lookup the tag goes. An empty
    // tag, below, is answered with false.
    EXPECT_TRUE(CNoteTagStore::ForgetTagIfUnused(QStringLiteral("lone"), QString()));
    EXPECT_FALSE(LibraryTags().contains(QStringLiteral("lone")));
    EXPECT_FALSE(CNoteTagStore::ForgetTagIfUnused(QString(), QString()));
}

}  // namespace
