/*
 * Checks how EditPageHelper lists the voice memos of a note, as stored names and as attached
 * files, both from a bound note document and from an open NoteHelper. The fixture owns a document
 * without pages and a helper that starts unbound, so each test binds the document itself when it
 * needs it. Target lists start with a marker entry, which shows whether a failed call wrote to
 * them.
 */
#include "EditPageHelper/EditPageHelper.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <fstream>
#include <string>
#include <vector>

#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelperTestRig.h"

namespace {

using namespace note_test;
using ControlCore::CNoteDocHelper;
using ControlCore::EditPageHelper;

class EditPageHelperTest : public NoteTest {
protected:
    void SetUp() override {
        NoteTest::SetUp();
        // The document takes its cache folder from the base fixture, so the base is set up first
        // and torn down last.
        ASSERT_TRUE(note_.construct(cache(), 1080, 1920));
    }
    void TearDown() override {
        note_.Close(true);
        NoteTest::TearDown();
    }
    // The note's two arrays: memos named m0.., display names d0..
    void SetArrays(int memos, int displayNames) {
        std::vector<std::string> m, d;
        for (int i = 0; i < memos; ++i) m.push_back("m" + std::to_string(i) + ".m4a");
        for (int i = 0; i < displayNames; ++i) d.push_back("d" + std::to_string(i));
        // A count of 0 stores nothing at all, so those cases test a missing key and not an empty
        // array.
        if (memos) {
            ASSERT_TRUE(note_.SetExtraDataStringArray("VoiceMemo", &m));
        }
        if (displayNames) {
            ASSERT_TRUE(note_.SetExtraDataStringArray("VoiceMemo_DisplayName", &d));
        }
    }
    CNoteDocHelper note_;
    EditPageHelper helper_;
};

// The lists are as long as the shorter array, in the arrays' order; a failed list is left as it
// was.
TEST_F(EditPageHelperTest, NamesFollowTheShorterArray) {
    // With 3 memos and 2 display names the shorter length is 2, so m2.m4a is dropped. With either
    // array missing the call fails and "keep" survives.
    struct Case {
        int memos, displayNames;
        bool listed;
        QStringList names;
    } cases[] = {
        {2, 2, true, {"m0.m4a", "m1.m4a"}},
        {3, 2, true, {"m0.m4a", "m1.m4a"}},
        {1, 3, true, {"m0.m4a"}},
        {0, 3, false, {"keep"}},
        {3, 0, false, {"keep"}},
        {0, 0, false, {"keep"}},
    };
    EXPECT_TRUE(helper_.isConstructed());
    QStringList names{"keep"};
    EXPECT_FALSE(helper_.getBoundVoiceMemoNames(names));  // nothing bound
    EXPECT_EQ(names, QStringList{"keep"});
    helper_.setNoteDocHelper(&note_);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.memos) + " memos, " + std::to_string(c.displayNames) +
                     " display names");
        // SetArrays() skips empty arrays, so without these removals the case of 0 memos and 3
        // display names would still see the memo from the case before.
        note_.RemoveExtraDataStringArray("VoiceMemo");
        note_.RemoveExtraDataStringArray("VoiceMemo_DisplayName");
        SetArrays(c.memos, c.displayNames);
        names = QStringList{"keep"};
        EXPECT_EQ(helper_.getBoundVoiceMemoNames(names), c.listed);
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(EditPageHelperTest, FilesAreTheMemosAttachedFilesInOrder) {
    helper_.setNoteDocHelper(&note_);
    QStringList files{"keep"};
    EXPECT_FALSE(helper_.getBoundVoiceMemoFiles(files));
    EXPECT_EQ(files, QStringList{"keep"});
    // Three display names against two memos: the file list must stop at two as well.
    SetArrays(2, 3);
    for (int i = 0; i < 2; ++i) {
        const std::string source = m_dir.path() + "/memo" + std::to_string(i);
        // Each file holds its own index as its second word, so reading it back proves which source
        // was attached under which name.
        std::ofstream(source) << "audio " << i;
        ASSERT_TRUE(
            note_.AttachFile(Str("m" + std::to_string(i) + ".m4a").get(), Str(source).get()));
    }
    ASSERT_TRUE(helper_.getBoundVoiceMemoFiles(files));
    ASSERT_EQ(files.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(files[i].toStdString(), note_.GetAttachedFile("m" + std::to_string(i) + ".m4a"));
        std::ifstream in(files[i].toStdString());
        std::string word, number;
        in >> word >> number;
        EXPECT_EQ(number, std::to_string(i));
    }
}

// The names of an open note's memos; a null or closed note gives none.
TEST_F(EditPageHelperTest, NamesOfAnOpenNote) {
    QStringList names{"keep"};
    EXPECT_FALSE(helper_.getVoiceMemoNames(nullptr, names));
    ControlCore::NoteHelper closed;
    EXPECT_FALSE(helper_.getVoiceMemoNames(&closed, names));
    EXPECT_EQ(names, QStringList{"keep"});

    WriteNote("memos.kvx", 1);
    ControlCore::NoteHelper open;
    ControlCore::NoteOpenInfo info = Info("memos.kvx");
    ASSERT_TRUE(open.construct(&info));
    EXPECT_TRUE(helper_.getVoiceMemoNames(&open, names));  // no memos: an empty list
    EXPECT_TRUE(names.isEmpty());
    // Deliberately not in alphabetical order, so a list that came back sorted would fail.
    std::vector<std::string> memos{"b.m4a", "a.m4a"}, shown{"B", "A"};
    ASSERT_TRUE(open.getNoteDocHelper()->SetExtraDataStringArray("VoiceMemo", &memos));
    ASSERT_TRUE(open.getNoteDocHelper()->SetExtraDataStringArray("VoiceMemo_DisplayName", &shown));
    EXPECT_TRUE(helper_.getVoiceMemoNames(&open, names));
    EXPECT_EQ(names, (QStringList{"b.m4a", "a.m4a"}));
    open.discardCurrentNote();
}

}  // namespace
