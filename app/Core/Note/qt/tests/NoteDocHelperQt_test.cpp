/*
 * Checks the NoteQt functions, which give the note, page and template helpers a QString interface
 * over the engine's own strings. Each test starts with an open note of one page in a scratch
 * folder. Values are written through the Qt forms and read back either the same way or straight
 * from the engine objects, so a loss in one direction is not hidden by the other. Lists that must
 * be replaced or left alone are filled beforehand to tell the two apart.
 */
#include "NoteDocHelperQt/NoteDocHelperQt.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <ctime>
#include <filesystem>

#include "kavel_test/ScratchCacheFolder.h"
#include "kavel_test/Text.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

using namespace ControlCore;
using kavel_test::Str;

class NoteDocHelperQtTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folders are made before construct() is handed the app folder, and before a test
        // saves into the notes folder.
        std::filesystem::create_directories(cache_.path() + "/app");
        std::filesystem::create_directories(cache_.path() + "/notes");
        ASSERT_TRUE(NoteQt::construct(note_, app(), 0, 800, 1200));
        ASSERT_NE(note_.AppendPage(), nullptr);
    }
    void TearDown() override { note_.Close(true); }
    QString app() const { return QString::fromStdString(cache_.path() + "/app"); }
    QString notes() const { return QString::fromStdString(cache_.path() + "/notes"); }

    kavel_test::ScratchCacheFolder cache_;
    CNoteDocHelper note_;
};

TEST_F(NoteDocHelperQtTest, NoteTextsRoundTripThroughSavingAndOpening) {
    // Non-ASCII characters in the file name send the path itself through the conversion, on saving
    // and again on opening.
    const QString path = notes() + QStringLiteral("/\u00fcbung \u65e5\u8a18.kvx");
    // The empty entry in the middle must keep its place; dropping it would shift the third memo to
    // second.
    const QStringList memos = {QStringLiteral("a.m4a"), QString(), QStringLiteral("\u00e9.m4a")};
    ASSERT_TRUE(NoteQt::SetTemplateUri(note_, QStringLiteral("orvi-template://Diary")));
    ASSERT_TRUE(NoteQt::SetExtraDataStringArray(note_, QStringLiteral("VoiceMemo"), &memos));
    ASSERT_TRUE(NoteQt::SetExtraDataInt(note_, QStringLiteral("CHANGE_BACKGROUND_ALL_PAGE"), 1));
    const QString pageId = NoteQt::GetPageIdByIndex(note_, 0);
    ASSERT_FALSE(pageId.isEmpty());
    ASSERT_TRUE(NoteQt::Save(note_, path));
    // The first document is closed before a second helper opens the same file, so what is read
    // below comes from the saved note.
    note_.Close(true);

    CNoteDocHelper opened;
    ASSERT_TRUE(NoteQt::construct(opened, app(), path, QString(), 800, 1, false));
    EXPECT_EQ(NoteQt::GetTemplateUri(opened), QStringLiteral("orvi-template://Diary"));
    // The old entry must be gone afterwards: a successful read replaces the list and does not
    // append to it.
    QStringList read = {QStringLiteral("stale")};
    EXPECT_TRUE(NoteQt::GetExtraDataStringArray(opened, QStringLiteral("VoiceMemo"), &read));
    EXPECT_EQ(read, memos);
    EXPECT_EQ(NoteQt::GetExtraDataInt(opened, QStringLiteral("CHANGE_BACKGROUND_ALL_PAGE")), 1);
    // The page keeps its id across saving, so the id taken before closing still finds index 0.
    EXPECT_EQ(NoteQt::GetPageIndexById(opened, pageId), 0);
    opened.Close(true);
}

TEST_F(NoteDocHelperQtTest, MissingKeysAndNullListsLeaveTargetsAsTheyWere) {
    QStringList target = {QStringLiteral("kept")};
    EXPECT_FALSE(NoteQt::GetExtraDataStringArray(note_, QStringLiteral("absent"), &target));
    EXPECT_EQ(target, QStringList{QStringLiteral("kept")});
    EXPECT_FALSE(NoteQt::GetExtraDataStringArray(note_, QStringLiteral("absent"), nullptr));
    EXPECT_FALSE(NoteQt::SetExtraDataStringArray(note_, QStringLiteral("VoiceMemo"), nullptr));
    // The refused null list left no entry behind, so the count for the key is still 0.
    EXPECT_EQ(NoteQt::GetExtraDataStringArrayCount(note_, QStringLiteral("VoiceMemo")), 0);
    EXPECT_TRUE(NoteQt::GetTemplateUri(note_).isEmpty());
    EXPECT_TRUE(NoteQt::GetAttachedFile(note_, QStringLiteral("none")).isEmpty());
}

// An empty text is an empty string, not a missing one; a text ends at its first NUL; keys with
// lone surrogates reach the same value they were stored under.
TEST_F(NoteDocHelperQtTest, PageTextsConvertAtTheBoundary) {
    CPageDocHelper page(note_.GetPage(0));
    ASSERT_TRUE(NoteQt::SetExtraDataString(page, QStringLiteral("empty"), QString()));
    // Asked of the engine directly, because the QString comparison below cannot tell an empty
    // value from a missing one: both compare equal to QString().
    EXPECT_TRUE(note_.GetPage(0)->HasExtraDataString(Str("empty").get()));
    EXPECT_EQ(NoteQt::GetExtraDataString(page, QStringLiteral("empty")), QString());

    // The QString is 12 characters long with the NUL at index 6, and only the 6 characters before
    // it are kept.
    const QString withNul = QStringLiteral("before") + QChar(0) + QStringLiteral("after");
    ASSERT_TRUE(NoteQt::SetExtraDataString(page, QStringLiteral("nul"), withNul));
    EXPECT_EQ(NoteQt::GetExtraDataString(page, QStringLiteral("nul")), QStringLiteral("before"));

    // 0xD800 is the first half of a surrogate pair with no second half, which has no valid UTF-8
    // form.
    const QString lone = QStringLiteral("key") + QChar(0xD800);
    ASSERT_TRUE(NoteQt::SetExtraDataString(page, lone, QStringLiteral("value")));
    EXPECT_EQ(NoteQt::GetExtraDataString(page, lone), QStringLiteral("value"));
    // The plain key finds nothing, so the surrogate was not simply dropped from the stored key.
    EXPECT_TRUE(NoteQt::GetExtraDataString(page, QStringLiteral("key")).isEmpty());
    // A lone surrogate in a value comes back as the replacement character.
    ASSERT_TRUE(NoteQt::SetExtraDataString(page, QStringLiteral("v"), QString(QChar(0xDC00))));
    EXPECT_EQ(NoteQt::GetExtraDataString(page, QStringLiteral("v")), QString(QChar(0xFFFD)));
}

TEST_F(NoteDocHelperQtTest, TagsAndObjectListsThroughTheQtForms) {
    CPageDocHelper page(note_.GetPage(0));
    for (const QString& tag : {QStringLiteral("work"), QStringLiteral("\u65e5\u8a18")})
        ASSERT_TRUE(NoteQt::AddTag(page, tag));
    QStringList tags = {QStringLiteral("stale")};
    EXPECT_TRUE(NoteQt::GetTag(page, tags, 1));
    EXPECT_EQ(tags, (QStringList{QStringLiteral("work"), QStringLiteral("\u65e5\u8a18")}));
    EXPECT_TRUE(NoteQt::RemoveTag(page, QStringLiteral("work")));

    Orvi::ObjectBase* image = Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_IMAGE);
    // This value is what the filtered list below matches on; the key and the number 5 have to be
    // the same in both places.
    ASSERT_TRUE(image->SetExtraDataInt(Str("Type").get(), 5));
    ASSERT_TRUE(page.AppendObject(image));
    const Orvi::ObjectList* found = NoteQt::GetObjectList(page, 15, QStringLiteral("Type"), 5);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetCount(), 1);

    // A page helper with no page behind it: reads fail or come back empty, and the target list is
    // not touched.
    CPageDocHelper unbound;
    QStringList untouched = {QStringLiteral("kept")};
    EXPECT_FALSE(NoteQt::GetTag(unbound, untouched, 1));
    EXPECT_EQ(untouched, QStringList{QStringLiteral("kept")});
    EXPECT_TRUE(NoteQt::GetId(unbound).isEmpty());
}

TEST_F(NoteDocHelperQtTest, RevertingToAnEmptyPathEmptiesThePage) {
    Orvi::PageDoc* page = note_.GetPage(0);
    // The page needs an object first, or the count of 0 at the end would prove nothing.
    ASSERT_TRUE(page->AppendObject(Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_STROKE)));
    EXPECT_TRUE(NoteQt::RevertToTemplatePage(note_, 0, QString()));
    EXPECT_EQ(note_.GetPage(0)->GetObjectList()->GetCount(), 0);
}

TEST_F(NoteDocHelperQtTest, TemplateFieldsTakeTheTemplateTextAsAQString) {
    Orvi::PageDoc* page = note_.GetPage(0);
    Orvi::ObjectBase* month = Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX);
    // This entry marks the text box as the month field, which is why the initializer writes the
    // month name into it.
    ASSERT_TRUE(month->SetExtraDataString(Str("isMonthObject").get(), Str("1").get()));
    ASSERT_TRUE(page->AppendObject(month));
    // tm_year counts from 1900 and tm_mon from 0, so 125, 9 and 3 mean 3 October 2025, a Friday.
    // Noon keeps the time well away from a change of date, and tm_isdst of -1 lets mktime() work
    // out daylight saving.
    std::tm local{};
    local.tm_year = 125;
    local.tm_mon = 9;
    local.tm_mday = 3;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    // The initializer takes its time from this function, so the expected names do not depend on
    // the day the test runs.
    CTemplatePageInit init([t] { return t; });
    NoteQt::templateObjectInitialize(init, page, QStringLiteral("Template/Schedule_A"), false);
    // The cast is valid because the object was created as TYPE_TEXT_BOX above.
    const Orvi::String* text = static_cast<Orvi::ObjectTextBox*>(month)->GetText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(kavel_test::Utf8(text), "October");
    EXPECT_EQ(NoteQt::getMonthName(init), QStringLiteral("October"));
    EXPECT_EQ(NoteQt::getWeekdayName(init), QStringLiteral("Fri"));
}

}  // namespace
