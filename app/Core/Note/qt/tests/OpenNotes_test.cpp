#include "OpenNotes/OpenNotes.h"

#include <gtest/gtest.h>

#include <string>

#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelperTestRig.h"

namespace {

using namespace note_test;
using ControlCore::Note;
using ControlCore::NoteHelper;
using ControlCore::NoteOpenInfo;

// Every test leaves the process's registry as it found it: empty.
class OpenNotesTest : public NoteTest {
protected:
    void TearDown() override {
        EXPECT_EQ(Note::openNoteCount(), 0);
        NoteTest::TearDown();
    }
    QString Key(const std::string& name) const {
        return QString::fromStdString(data() + "/" + name);
    }
    Note registry_;
};

TEST_F(OpenNotesTest, AFailedOpenRegistersNothing) {
    WriteNote("one.kvx", 1);
    for (auto [name, index] : {std::pair{"none.kvx", 0}, {"one.kvx", 1}, {"one.kvx", -1}}) {
        SCOPED_TRACE(std::string(name) + " " + std::to_string(index));
        NoteOpenInfo info = Info(name, index);
        EXPECT_EQ(registry_.openNote(&info), nullptr);
        EXPECT_EQ(Note::openNoteCount(), 0);
        EXPECT_EQ(Note::findNote(Key(name)), nullptr);
        EXPECT_EQ(engineFontUses(), 0);
    }
}

TEST_F(OpenNotesTest, OpenFindAndCloseByTheExactKey) {
    WriteNote("One.kvx", 1);
    NoteOpenInfo info = Info("One.kvx");
    NoteHelper* helper = registry_.openNote(&info);
    ASSERT_NE(helper, nullptr);
    EXPECT_TRUE(helper->isConstructed());
    EXPECT_EQ(helper->getCurrentNoteFullPath(), Key("One.kvx"));
    EXPECT_EQ(Note::findNote(Key("One.kvx")), helper);
    // Another registry object works on the same map.
    EXPECT_EQ(Note().findNote(Key("One.kvx")), helper);
    EXPECT_EQ(Note::findNote(Key("one.kvx")), nullptr);
    registry_.closeNote(Key("one.kvx"));  // the case differs: not found
    EXPECT_EQ(Note::openNoteCount(), 1);
    registry_.closeNote(Key("One.kvx"));
    EXPECT_EQ(Note::openNoteCount(), 0);
    EXPECT_EQ(engineFontUses(), 0);
    registry_.closeNote(Key("One.kvx"));  // twice: nothing
    EXPECT_EQ(Note::openNoteCount(), 0);
}

// Opening a registered note again gives its handle and opens no second document.
TEST_F(OpenNotesTest, OpeningARegisteredNoteGivesItsHandle) {
    WriteNote("twice.kvx", 2);
    NoteOpenInfo info = Info("twice.kvx");
    NoteHelper* first = registry_.openNote(&info);
    ASSERT_NE(first, nullptr);
    NoteOpenInfo again = Info("twice.kvx", 1);
    EXPECT_EQ(registry_.openNote(&again), first);
    EXPECT_EQ(Note::openNoteCount(), 1);
    EXPECT_EQ(engineFontUses(), 1);
    EXPECT_EQ(first->getCurrentPageIndex(), 0);
    registry_.closeNote(Key("twice.kvx"));
    EXPECT_EQ(engineFontUses(), 0);
}

TEST_F(OpenNotesTest, RenamingMovesOneEntryAndNeverOntoAnother) {
    WriteNote("a.kvx", 1);
    WriteNote("b.kvx", 1);
    NoteOpenInfo ia = Info("a.kvx"), ib = Info("b.kvx");
    NoteHelper* a = registry_.openNote(&ia);
    NoteHelper* b = registry_.openNote(&ib);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Onto a registered key: refused, both kept.
    EXPECT_FALSE(registry_.renameNote(Key("b.kvx"), Key("a.kvx")));
    EXPECT_EQ(Note::findNote(Key("a.kvx")), a);
    EXPECT_EQ(Note::findNote(Key("b.kvx")), b);
    // A key without an entry stores nothing under the new one.
    EXPECT_FALSE(registry_.renameNote(Key("c.kvx"), Key("none.kvx")));
    EXPECT_EQ(Note::findNote(Key("c.kvx")), nullptr);
    EXPECT_TRUE(registry_.renameNote(Key("c.kvx"), Key("a.kvx")));
    EXPECT_EQ(Note::findNote(Key("a.kvx")), nullptr);
    EXPECT_EQ(Note::findNote(Key("c.kvx")), a);
    EXPECT_EQ(Note::openNoteCount(), 2);
    registry_.closeNote(Key("a.kvx"));  // the old key: nothing
    EXPECT_EQ(Note::openNoteCount(), 2);
    registry_.closeNote(Key("c.kvx"));
    registry_.closeNote(Key("b.kvx"));
}

// A hundred notes opened and closed leave no handle, font use or open cache behind.
TEST_F(OpenNotesTest, AHundredNotesOpenAndClose) {
    for (int i = 0; i < 100; ++i) WriteNote("n" + std::to_string(i) + ".kvx", 1);
    const int folders = CacheFolders();
    for (int i = 0; i < 100; ++i) {
        NoteOpenInfo info = Info("n" + std::to_string(i) + ".kvx");
        ASSERT_NE(registry_.openNote(&info), nullptr) << i;
    }
    EXPECT_EQ(Note::openNoteCount(), 100);
    EXPECT_EQ(engineFontUses(), 100);
    for (int i = 0; i < 100; ++i) registry_.closeNote(Key("n" + std::to_string(i) + ".kvx"));
    EXPECT_EQ(engineFontUses(), 0);
    // Each closed note keeps its cache folder, marked closed, as the document leaves it.
    EXPECT_EQ(CacheFolders(), folders + 100);
}

}  // namespace
