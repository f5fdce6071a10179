// The editor's voice tags and memo copy over real notes: the tag layout of portrait and
// landscape pages, tag names that meet the page's titles, memo files renamed when their name is
// taken (into a private folder, never beside the other note's file), failed copies, and the
// memo limit.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

#include "EditorTestRig.h"
#include "Note/NoteEditView.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "SdkText/SdkText.h"
#include "StringConversions/StringConversions.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"

namespace {

using editor_test::EditorTest;

// Checks the memos at the given indexes.
class CheckList : public IVoiceMemoSelectList {
public:
    explicit CheckList(std::vector<int> indexes) : m_indexes(std::move(indexes)) {}
    // Stands in for the user's dialog: it keeps the names it was shown, ticks the chosen rows and
    // returns true as if the choice was accepted. The caller sizes `checked`, so the indexes must
    // lie within the offered names.
    bool Run(QWidget*, const QStringList& names, QList<bool>& checked) override {
        offered = names;
        for (int i : m_indexes) checked[i] = true;
        return true;
    }
    QStringList offered;

private:
    std::vector<int> m_indexes;
};

class VoiceTest : public EditorTest {
protected:
    // A memo file in the scratch folder.
    QString MemoFile(const QString& folder, const QString& name) {
        QDir().mkpath(folder);
        const QString path = folder + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The content carries the file's own name, so a copy can be traced to its source even
        // after it was renamed.
        file.write("memo " + name.toUtf8());
        return path;
    }
    // Gives the note memos of these names, from files of the same names plus ".m4a".
    void AddMemos(CNoteEditView* view, const QStringList& names) {
        ControlCore::CNoteDocHelper* doc = view->GetNoteHelper()->getNoteDocHelper();
        // The lists are read first and written back whole with the new names at the end, so memos
        // the note already has stay. The two arrays run in parallel: the same index in both means
        // the same memo.
        std::vector<std::string> files, shown;
        doc->GetExtraDataStringArray("VoiceMemo", &files);
        doc->GetExtraDataStringArray("VoiceMemo_DisplayName", &shown);
        const QString folder = QString::fromStdString(m_dir.path()) + "/memos";
        for (const QString& name : names) {
            const QString path = MemoFile(folder, name + ".m4a");
            // The attachment's name has no ".m4a", because the entries of "VoiceMemo" are the
            // names by which attachments are looked up. A failed assert leaves this helper before
            // either array is written.
            ASSERT_TRUE(doc->AttachFile(SdkText(name.toStdString()).get(),
                                        SdkText(path.toStdString()).get()));
            files.push_back(name.toStdString());
            shown.push_back(("Shown " + name).toStdString());
        }
        doc->SetExtraDataStringArray("VoiceMemo", &files);
        doc->SetExtraDataStringArray("VoiceMemo_DisplayName", &shown);
    }
    static QStringList Array(CNoteEditView* view, const char* key) {
        std::vector<std::string> values;
        view->GetNoteHelper()->getNoteDocHelper()->GetExtraDataStringArray(key, &values);
        QStringList out;
        for (const std::string& v : values) out.push_back(QString::fromStdString(v));
        return out;
    }
    static QStringList TagTitles(CNoteEditView* view) {
        QStringList titles;
        Orvi::PageDoc* page = view->GetNoteHelper()->getCurrentPageDoc();
        // The list can be null, which gives no titles. It may also hold other objects, so the type
        // is checked before a title is read.
        const Orvi::ObjectList* list = page->GetObjectList(8);
        const SdkText key(std::string("title"));
        for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
            if (getObjectType(list->Get(i)) == OBJECT_TYPE_VOICE_TAG)
                titles.push_back(stringToCString(list->Get(i)->GetExtraDataString(key.get())));
        }
        return titles;
    }
};

TEST(VoiceTagLayoutTest, TagsFillColumnsDownThePage) {
    struct Case {
        bool landscape;
        int height;
        int n;
        QPoint at;
    } cases[] = {
        // Portrait 1920: 15 rows of trunc((1920 - 24) / 16) = 118, from x 30.
        {false, 1920, 1, {30, 118}},
        {false, 1920, 2, {30, 118 + 112}},
        {false, 1920, 15, {30, 118 + 14 * 112}},
        {false, 1920, 16, {592, 118}},
        {false, 1920, 31, {1184, 118}},
        // Landscape 1080: 8 rows of trunc(1056 / 9) = 117, from x 25.
        {true, 1080, 1, {25, 117}},
        {true, 1080, 8, {25, 117 + 7 * 111}},
        {true, 1080, 9, {532, 117}},
        // A landscape page taller than 1080 takes 12 rows.
        {true, 1440, 12, {25, 108 + 11 * 102}},
        {true, 1440, 13, {532, 108}},
    };
    // The n-th tag counts from 1: in portrait, tag 16 has index 15, which is column 15 / 15 = 1,
    // row 0. Rows lie 6 less than the first offset apart, 112 after 118 and 102 after trunc((1440
    // - 24) / 13) = 108. Columns are not evenly spaced: 30, 592, 1184.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.landscape << " " << c.height << " " << c.n);
        EXPECT_EQ(CNoteEditView::VoiceTagPosition(c.landscape, c.height, 3.0f, c.n), c.at);
    }
}

// Spaces become underscores and the position is added, then the name is compared with the titles
// without regard to case.
TEST(VoiceTagLayoutTest, NamesGrowWhileAPageTitleMatches) {
    EXPECT_EQ(CNoteEditView::VoiceTagName("My memo", 2, {}), "My_memo_2");
    EXPECT_EQ(CNoteEditView::VoiceTagName("My memo", 2, {"my_memo_2"}), "My_memo_2_1");
    // Each match adds another "_1" instead of counting up: My_memo_2 meets MY_MEMO_2, My_memo_2_1
    // meets my_memo_2_1, and My_memo_2_1_1 is free.
    EXPECT_EQ(CNoteEditView::VoiceTagName("My memo", 2, {"other", "MY_MEMO_2", "my_memo_2_1"}),
              "My_memo_2_1_1");
    // A title that differs in its number is no match, so the name stays as it was formed.
    EXPECT_EQ(CNoteEditView::VoiceTagName("a b c", 1, {"a_b_c_2"}), "a_b_c_1");
}

TEST(VoiceTagLayoutTest, AFileNameEndsAtItsOwnLastDot) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {{"/data/memos/My memo.m4a", "My memo"},
                 {"/data/a.b/memo", "memo"},
                 {"memo.x.m4a", "memo.x"},
                 {"/data/memos/", ""},
                 {"..", "."},
                 {"a/b", "b"}};
    // The folder part is cut first, so the dot in "a.b" does not end the name "memo". Just the
    // last dot counts: "memo.x.m4a" keeps "memo.x", and ".." keeps its first dot.
    for (const Case& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        // The start value shows that an empty result is really written, as for a path that ends in
        // a slash.
        QString name = "untouched";
        EXPECT_TRUE(CNoteEditView::GetFilenameFromFilepath(&path, &name)) << c.path;
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.path;
    }
    QString name;
    // A null path or a null target is answered with false.
    EXPECT_FALSE(CNoteEditView::GetFilenameFromFilepath(nullptr, &name));
    const QString path = "/a.m4a";
    EXPECT_FALSE(CNoteEditView::GetFilenameFromFilepath(&path, nullptr));
}

TEST_F(VoiceTest, ATagGoesOnTheCurrentPageUnderANameOfItsOwn) {
    CNoteEditView* view = Open("tags.kvx", 1);
    ASSERT_NE(view, nullptr);
    CVoiceTagRequest request{"My memo", "/data/memo.m4a", 12, 2, 1};
    // The request travels as a pointer in the message's first word. It lives on this stack, so it
    // has to be handled before the call returns.
    EXPECT_EQ(SendKavelMessage(view, 1246, reinterpret_cast<intptr_t>(&request), 0, {}, -1), 0);
    request.position = 2;
    SendKavelMessage(view, 1246, reinterpret_cast<intptr_t>(&request), 0, {}, -1);
    // The second tag asks for My_memo_2 again, which is now a title on the page, and so becomes
    // My_memo_2_1.
    EXPECT_EQ(TagTitles(view), (QStringList{"My_memo_2", "My_memo_2_1"}));
    // No request does nothing.
    SendKavelMessage(view, 1246, 0, 0, {}, -1);
    EXPECT_EQ(TagTitles(view).size(), 2);
}

TEST_F(VoiceTest, ATakenMemoNameIsCopiedUnderANewNameAndListedLast) {
    CNoteEditView* view = Open("memos.kvx", 1);
    ASSERT_NE(view, nullptr);
    AddMemos(view, {"name", "other"});
    const QString folder = QString::fromStdString(m_dir.path()) + "/elsewhere";
    const QString source = MemoFile(folder, "name.m4a");
    ASSERT_TRUE(view->CopyVoiceMemoFile(source));
    // The same file goes in twice. The first copy meets "name" and becomes name_1; the second
    // meets both and becomes name_1_1.
    ASSERT_TRUE(view->CopyVoiceMemoFile(source));
    EXPECT_EQ(Array(view, "VoiceMemo"), (QStringList{"name", "other", "name_1", "name_1_1"}));
    // A renamed copy is shown under its new name, while the memos already there keep their own
    // display names.
    EXPECT_EQ(Array(view, "VoiceMemo_DisplayName"),
              (QStringList{"Shown name", "Shown other", "name_1", "name_1_1"}));
    ControlCore::CNoteDocHelper* doc = view->GetNoteHelper()->getNoteDocHelper();
    // The attachment must be found under the listed name; an entry without its file would be a
    // memo that cannot be opened.
    const std::string copy = doc->GetAttachedFile("name_1_1");
    ASSERT_FALSE(copy.empty());
    QFile attached(QString::fromStdString(copy));
    ASSERT_TRUE(attached.open(QIODevice::ReadOnly));
    // The bytes are those of the source, though the attachment has another name.
    EXPECT_EQ(attached.readAll(), "memo name.m4a");
    // Nothing was written beside the other note's file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"name.m4a"});
    // Attaching counts as a change to the note, so the new memo is not lost for want of a save.
    EXPECT_TRUE(view->GetNoteHelper()->isNoteChanged());
}

TEST_F(VoiceTest, AFailedCopyAddsNothing) {
    CNoteEditView* view = Open("memos.kvx", 1);
    ASSERT_NE(view, nullptr);
    AddMemos(view, {"name"});
    // The missing file also has a taken name, so the failure must not leave a "name_1" entry
    // behind.
    const QString missing = QString::fromStdString(m_dir.path()) + "/nowhere/name.m4a";
    EXPECT_FALSE(view->CopyVoiceMemoFile(missing));
    EXPECT_FALSE(view->CopyVoiceMemoFile(QString()));
    // Names of dots alone, and paths that end in a folder.
    const QString folder = QString::fromStdString(m_dir.path()) + "/odd";
    // This creates the odd folder too, so the two paths below lead to a place that exists and are
    // refused for their names: ".." gives "." and a trailing slash gives an empty name.
    MemoFile(folder, "..m4a");
    EXPECT_FALSE(view->CopyVoiceMemoFile(folder + "/.."));
    EXPECT_FALSE(view->CopyVoiceMemoFile(folder + "/"));
    // Both arrays are checked, because an entry in one without its partner would pair the later
    // memos with wrong names.
    EXPECT_EQ(Array(view, "VoiceMemo"), QStringList{"name"});
    EXPECT_EQ(Array(view, "VoiceMemo_DisplayName"), QStringList{"Shown name"});
}

TEST_F(VoiceTest, ANoteOfFortyNineMemosTakesOneMore) {
    CNoteEditView* source = Open("source.kvx", 1);
    ASSERT_NE(source, nullptr);
    AddMemos(source, {"first", "second"});
    CNoteEditView* view = Open("full.kvx", 1);
    ASSERT_NE(view, nullptr);
    QStringList names;
    // 49 memos leave room for one below the limit of 50.
    for (int i = 0; i < 49; ++i) names.push_back("m" + QString::number(i));
    AddMemos(view, names);
    // Two memos are ticked for one free place, so the copy has to stop in the middle of the
    // choice: 49 + 1 = 50, and "second" stays out.
    CheckList both({0, 1});
    view->SetVoiceMemoSelectList(&both);
    view->CopyVoiceMemo(source->GetNoteHelper()->getNoteDocHelper());
    // The list offers the display names, not the attachment names.
    EXPECT_EQ(both.offered, (QStringList{"Shown first", "Shown second"}));
    const QStringList files = Array(view, "VoiceMemo");
    // The size is asserted before last() is called, since last() needs a list that is not empty.
    ASSERT_EQ(files.size(), 50);
    // The memo is listed under the attachment name from the source note, which was free here and
    // needed no suffix.
    EXPECT_EQ(files.last(), "first");
    // Without a check list nothing is copied.
    view->SetVoiceMemoSelectList(nullptr);
    view->CopyVoiceMemo(source->GetNoteHelper()->getNoteDocHelper());
    EXPECT_EQ(Array(view, "VoiceMemo").size(), 50);
}

}  // namespace
