// The library's tag dialogs over real notes and the library database: the list of tags with
// their page counts, deleting and renaming tags, the confirmation and the name box.

#include "FileManager/EditTags.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "DbManager/DbManager.h"
#include "FileDbOperation/FileDbOperation.h"
#include "FileManager/TagRename.h"
#include "FileManager/TagsDelete.h"
#include "FileManagerTestSupport.h"
#include "RealNotes.h"
#include "TagManagerQt.h"

namespace {

// Runs the action on whichever modal dialog shows next (once).
void OnNextModal(std::function<void(QWidget*)> action) {
    // A zero timer fires on the next turn of the event loop, which here is the loop the dialog
    // runs while it waits. So this has to be called before the call that opens the dialog, as that
    // call does not return until the dialog ends. It looks once: if no modal dialog is up by then,
    // the action is dropped.
    QTimer::singleShot(0, qApp, [action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr) action(modal);
    });
}

// Presses the dialog's button of that object name.
void Press(QWidget* dialog, const char* button) {
    // If the dialog has no such button nothing is pressed, and a dialog waiting for an answer goes
    // on waiting.
    if (auto* b = dialog->findChild<QPushButton*>(QLatin1String(button))) b->click();
}

// Tests over a library filled by Note, which writes the file first, then enters it as a new file
// and last syncs its tags, since both later steps work from the note's path.
class EditTagsTest : public filemanager_test::NotesLibraryTest {
protected:
    void SetUp() override {
        NotesLibraryTest::SetUp();
        InitDialogGlobals();
    }
    // A note whose pages carry the tags given, one list per page, with its library rows.
    QString Note(const std::string& name, const std::vector<std::vector<std::string>>& pages) {
        real_notes::NoteSpec spec;
        // Each inner list becomes one page, so a tag's count is the number of inner lists that
        // name it, not the number of notes.
        for (const auto& tags : pages) spec.pages.emplace_back().tags = tags;
        const std::string path = data() + "/" + name;
        EXPECT_TRUE(real_notes::WriteNote(cache_, path, spec));
        EXPECT_EQ(FileDbOperation::fileCreated(path), 1);
        EXPECT_TRUE(DbManager::syncTagsOfNote(path, nullptr));
        return QString::fromStdString(path);
    }
    // The texts as the user sees them, name and count together and in list order, so one
    // comparison covers names, counts and sorting.
    static QStringList Items(const CEditTags& dialog) {
        QStringList texts;
        for (int i = 0; i < dialog.GetList()->count(); ++i)
            texts << dialog.GetList()->item(i)->text();
        return texts;
    }
    // Rows are positions in the list as it stands now. Deleting or renaming reorders it, so they
    // have to be worked out again afterwards, and each must exist because item() gives null for a
    // row out of range.
    static void SelectRows(CEditTags& dialog, const std::vector<int>& rows) {
        dialog.GetList()->clearSelection();
        for (int row : rows) dialog.GetList()->item(row)->setSelected(true);
    }
};

// A tag's name may contain parentheses itself, so just the last group is taken as the count: a (b)
// (2) gives a (b). The one space before the count goes with it, while a leading space belongs to
// the name and stays. Text without a count is returned whole.
TEST_F(EditTagsTest, TheTagNameIsTheTextBeforeItsLastParenthesis) {
    const struct {
        const char* text;
        const char* tag;
    } cases[] = {{"work (3)", "work"},
                 {"a (b) (2)", "a (b)"},
                 {"x( (0)", "x("},
                 {" (3) (1)", " (3)"},
                 {"plain", "plain"}};
    for (const auto& c : cases)
        EXPECT_EQ(CEditTags::TagNameOf(QString::fromUtf8(c.text)), QString::fromUtf8(c.tag))
            << c.text;
}

TEST_F(EditTagsTest, TheListShowsEveryTagWithItsPagesAndTheButtonsFollowTheSelection) {
    // work is on one page here and on two of Other.kvx, which makes 3. Work, with a capital, is
    // counted apart, and the tag created without a page is listed with 0.
    const QString open = Note("Open.kvx", {{"work", "home"}});
    Note("Other.kvx", {{"work"}, {"work", "Work"}, {"trip (2019)"}});
    ASSERT_TRUE(TagManager::createTag(QStringLiteral("empty")));
    CEditTags dialog(QStringList{open});
    // A to Z ignoring case; tags differing only in case are two (their order between them is
    // the database's).
    const QStringList items = Items(dialog);
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items.mid(0, 3), (QStringList{"empty (0)", "home (1)", "trip (2019) (1)"}));
    // indexOf gives -1 for a missing text, so the checks for at least 3 also prove that both tags
    // are listed.
    const int lower = static_cast<int>(items.indexOf(QStringLiteral("work (3)")));
    const int upper = static_cast<int>(items.indexOf(QStringLiteral("Work (1)")));
    EXPECT_GE(lower, 3);
    EXPECT_GE(upper, 3);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit tags"));
    EXPECT_EQ(dialog.size(), QSize(557, 265));
    EXPECT_EQ(dialog.GetList()->geometry(), QRect(24, 24, 407, 169));
    EXPECT_EQ(dialog.GetDeleteButton()->geometry(), QRect(441, 24, 86, 26));
    EXPECT_EQ(dialog.GetRenameButton()->geometry(), QRect(441, 60, 86, 26));
    EXPECT_EQ(dialog.GetCloseButton()->geometry(), QRect(458, 223, 86, 26));
    EXPECT_EQ(dialog.GetSeparator()->geometry(), QRect(0, 213, 557, 1));

    // Delete needs at least one row and Rename exactly one, and a single selected tag of an open
    // note switches both off. Open.kvx carries work but not Work, so the last case shows that this
    // match respects letter case.
    const struct {
        const char* name;
        std::vector<int> rows;
        bool remove, rename;
    } cases[] = {
        {"none", {}, false, false},
        {"one", {2}, true, true},
        {"two", {0, 2}, true, false},
        {"a tag of the open note", {1}, false, false},
        {"with a tag of the open note", {0, lower}, false, false},
        {"same letters, other case", {upper}, true, true},
    };
    for (const auto& c : cases) {
        SelectRows(dialog, c.rows);
        EXPECT_EQ(dialog.GetDeleteButton()->isEnabled(), c.remove) << c.name;
        EXPECT_EQ(dialog.GetRenameButton()->isEnabled(), c.rename) << c.name;
    }
    // Ctrl+A on the list selects every tag.
    dialog.GetList()->clearSelection();
    dialog.show();
    dialog.GetList()->setFocus();
    QTest::keyClick(dialog.GetList(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(dialog.GetList()->selectedItems().size(), 5);
}

// y is on a page of each note, so its count of 2 and its removal from both show that deletion
// reaches across notes. Rows 1 to 3 are x, y and z.
TEST_F(EditTagsTest, DeletingTagsAsksFirstThenRemovesThemFromEveryPageAndSelectsTheFirst) {
    const QString a = Note("A.kvx", {{"x", "y"}, {"z"}});
    const QString b = Note("B.kvx", {{"y"}, {"keep"}});
    CEditTags dialog(QStringList{});
    ASSERT_EQ(Items(dialog), (QStringList{"keep (1)", "x (1)", "y (2)", "z (1)"}));
    // Cancel at the question changes nothing.
    SelectRows(dialog, {1, 2, 3});
    OnNextModal([](QWidget* question) { Press(question, "CancelButton"); });
    dialog.DeleteSelectedTags(false);
    EXPECT_EQ(Items(dialog).size(), 4);
    EXPECT_TRUE(TagManager::noteHasTag(QStringLiteral("x"), a));

    // The rows are not selected again: the cancelled question has to leave the selection as it was
    // for this second try to delete the same three tags.
    OnNextModal([](QWidget* question) { Press(question, "OkButton"); });
    dialog.DeleteSelectedTags(false);
    EXPECT_EQ(Items(dialog), QStringList{"keep (1)"});
    ASSERT_EQ(dialog.GetList()->selectedItems().size(), 1);
    EXPECT_EQ(dialog.GetList()->selectedItems().front()->text(), QStringLiteral("keep (1)"));
    for (const char* gone : {"x", "y", "z"}) {
        EXPECT_FALSE(TagManager::noteHasTag(QString::fromLatin1(gone), a)) << gone;
        EXPECT_FALSE(TagManager::noteHasTag(QString::fromLatin1(gone), b)) << gone;
    }
    EXPECT_TRUE(TagManager::noteHasTag(QStringLiteral("keep"), b));
    // Delete with nothing selected does nothing.
    dialog.GetList()->clearSelection();
    // No answer is prepared for a question here, so the key has to be ignored without one being
    // asked.
    dialog.show();
    dialog.GetList()->setFocus();
    QTest::keyClick(dialog.GetList(), Qt::Key_Delete);
    EXPECT_EQ(Items(dialog), QStringList{"keep (1)"});
}

// Place markers and percent signs in a tag's name are shown as they are, beside its count, and
// a renamed tag keeps them too.
TEST_F(EditTagsTest, PercentSignsInTagNamesAreShownAsTheyAre) {
    // Guards against building the text by replacing markers one after another: with name %1 and
    // count 2, a pattern of %1 (%2) filled in two steps would turn into 2 (%2), because the second
    // step would replace the marker brought in by the name.
    Note("A.kvx", {{"%1"}, {"%1", "a%2b"}, {"100%%"}});
    CEditTags dialog(QStringList{});
    EXPECT_EQ(Items(dialog), (QStringList{"%1 (2)", "100%% (1)", "a%2b (1)"}));
    SelectRows(dialog, {2});
    OnNextModal([](QWidget* box) {
        auto* edit = box->findChild<QLineEdit*>(QStringLiteral("NameBox"));
        // The box opens with the old name in it, so it is selected for the typed text to replace
        // it.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("z%1%2"));
        Press(box, "OkButton");
    });
    dialog.RenameSelectedTag(false);
    EXPECT_EQ(Items(dialog), (QStringList{"%1 (2)", "100%% (1)", "z%1%2 (1)"}));
}

// Covers three renames in a row: to a new name, to a name already taken, and of a tag without
// pages. The list is sorted again after each success, so the rows used below refer to the new
// order.
TEST_F(EditTagsTest, RenamingMovesThePagesAndSelectsTheRenamedTag) {
    const QString a = Note("A.kvx", {{"draft"}, {"draft"}, {"final"}});
    ASSERT_TRUE(TagManager::createTag(QStringLiteral("unused")));
    CEditTags dialog(QStringList{});
    ASSERT_EQ(Items(dialog), (QStringList{"draft (2)", "final (1)", "unused (0)"}));
    // Prepares the answer and returns at once. The name is captured by value because it is used
    // later, when RenameSelectedTag has opened its box.
    auto renameTo = [](const QString& name) {
        OnNextModal([name](QWidget* box) {
            auto* edit = box->findChild<QLineEdit*>(QStringLiteral("NameBox"));
            edit->selectAll();
            QTest::keyClicks(edit, name);
            Press(box, "OkButton");
        });
    };
    SelectRows(dialog, {0});
    renameTo(QStringLiteral("  review  "));
    dialog.RenameSelectedTag(false);
    // The typed blanks around the name are gone, both pages came along, and the selection follows
    // the tag from row 0 to its new place at row 1.
    EXPECT_EQ(Items(dialog), (QStringList{"final (1)", "review (2)", "unused (0)"}));
    ASSERT_EQ(dialog.GetList()->selectedItems().size(), 1);
    EXPECT_EQ(dialog.GetList()->selectedItems().front()->text(), QStringLiteral("review (2)"));
    EXPECT_TRUE(TagManager::noteHasTag(QStringLiteral("review"), a));
    EXPECT_FALSE(TagManager::noteHasTag(QStringLiteral("draft"), a));

    // Onto an existing tag: refused with the duplicate message, nothing changes.
    SelectRows(dialog, {1});
    // Stays empty if no second box appears, so comparing the title below also proves that the
    // refusal was shown.
    QString shown;
    OnNextModal([&shown](QWidget* box) {
        auto* edit = box->findChild<QLineEdit*>(QStringLiteral("NameBox"));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("final"));
        // The duplicate box shows once the rename box has ended.
        OnNextModal([&shown](QWidget* duplicate) {
            shown = duplicate->windowTitle();
            duplicate->close();
        });
        Press(box, "OkButton");
    });
    dialog.RenameSelectedTag(false);
    EXPECT_EQ(shown, QStringLiteral("Add tags"));
    EXPECT_TRUE(TagManager::noteHasTag(QStringLiteral("review"), a));

    // A created tag no page carries renames too.
    SelectRows(dialog, {2});
    renameTo(QStringLiteral("later"));
    dialog.RenameSelectedTag(false);
    EXPECT_EQ(Items(dialog), (QStringList{"final (1)", "later (0)", "review (2)"}));
    // isTagUsed holds for later although no page carries it, so it tells here that the tag exists
    // under its new name and, on the next line, that the old name is gone.
    EXPECT_TRUE(TagManager::isTagUsed(QStringLiteral("later")));
    EXPECT_FALSE(TagManager::isTagUsed(QStringLiteral("unused")));
}

// The question is never run: its texts and geometry are in place once it is constructed, unlike
// the name box, which needs Prepare or show.
TEST_F(EditTagsTest, TheDeleteQuestionsLayout) {
    CTagsDelete question;
    EXPECT_EQ(question.windowTitle(), QStringLiteral("Remove Tags"));
    EXPECT_EQ(question.size(), QSize(458, 140));
    EXPECT_EQ(question.GetFirstLine()->text(), QStringLiteral("The selected tags will be deleted"));
    EXPECT_EQ(question.GetSecondLine()->text(),
              QStringLiteral("Tag information will be removed from all tagged pages"));
    EXPECT_EQ(question.GetFirstLine()->geometry(), QRect(30, 24, 398, 20));
    EXPECT_EQ(question.GetSecondLine()->geometry(), QRect(30, 44, 398, 20));
    EXPECT_EQ(question.GetOkButton()->geometry(), QRect(265, 97, 86, 26));
    EXPECT_EQ(question.GetCancelButton()->geometry(), QRect(359, 97, 86, 26));
    EXPECT_EQ(question.GetSeparator()->geometry(), QRect(0, 88, 458, 1));
}

// The box is prepared but not shown. OK starts disabled because the name is still the initial one.
TEST_F(EditTagsTest, TheNameBoxRefusesTheNineCharactersHoweverTheyCome) {
    CTagRename box;
    box.SetInitialName(QStringLiteral("notes"));
    box.Prepare();
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Rename Tag"));
    EXPECT_EQ(box.GetNameBox()->text(), QStringLiteral("notes"));
    EXPECT_FALSE(box.GetOkButton()->isEnabled());
    EXPECT_EQ(box.size(), QSize(250, 113));
    EXPECT_EQ(box.GetNameBox()->geometry(), QRect(10, 20, 220, 25));
    EXPECT_EQ(box.GetNameBox()->maxLength(), 64);

    // Typed: the warning, the text as it was, all of it selected.
    QString warning;
    // Has to be in place before the key is sent, since the warning opens while the key press is
    // being handled and the test would wait there.
    OnNextModal([&warning](QWidget* shown) {
        if (auto* label = shown->findChild<QLabel*>(QStringLiteral("Message")))
            warning = label->text();
        shown->close();
    });
    box.GetNameBox()->setCursorPosition(5);
    QTest::keyClicks(box.GetNameBox(), QStringLiteral("?"));
    EXPECT_TRUE(warning.startsWith(QStringLiteral("File names cannot contain")));
    EXPECT_EQ(box.GetNameBox()->text(), QStringLiteral("notes"));
    EXPECT_EQ(box.GetNameBox()->selectedText(), QStringLiteral("notes"));

    // Pasted: the same.
    OnNextModal([](QWidget* shown) { shown->close(); });
    QApplication::clipboard()->setText(QStringLiteral("a|b"));
    // The first warning left the whole text selected. Without a selection the pasted text goes in
    // beside the old name instead of over it.
    box.GetNameBox()->deselect();
    box.GetNameBox()->paste();
    EXPECT_EQ(box.GetNameBox()->text(), QStringLiteral("notes"));

    // The text is now neither blank nor the initial name, and that is enough to enable OK.
    QTest::keyClicks(box.GetNameBox(), QStringLiteral(" 2"));
    EXPECT_TRUE(box.GetOkButton()->isEnabled());
    for (const char* bad : {"\"", "*", "/", ":", "<", ">", "?", "\\", "|"})
        EXPECT_TRUE(CTagRename::HasForbiddenCharacter(QString::fromLatin1(bad))) << bad;
    // Parentheses, spaces and characters outside ASCII, such as the dash, are accepted in names.
    EXPECT_FALSE(CTagRename::HasForbiddenCharacter(QStringLiteral("work (3) – ok")));
}

// Blanks at both ends are removed but those inside stay, so a b is unchanged. Blanks alone count
// as no name and leave OK disabled.
TEST_F(EditTagsTest, TheNameIsTrimmedAndBlanksGiveBackTheInitialName) {
    const struct {
        const char* typed;
        const char* result;
        bool ok;
    } cases[] = {{"  plans  ", "plans", true}, {"   ", "", false}, {"a b", "a b", true}};
    for (const auto& c : cases) {
        CTagRename box;
        // Has to be set before show: in create mode the title differs and the box starts empty
        // even though an initial name was given.
        box.m_bRenameMode = false;
        box.SetInitialName(QStringLiteral("before"));
        box.show();
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Create Tag"));
        EXPECT_TRUE(box.GetNameBox()->text().isEmpty());
        QTest::keyClicks(box.GetNameBox(), QString::fromLatin1(c.typed));
        EXPECT_EQ(box.GetOkButton()->isEnabled(), c.ok) << c.typed;
        // A disabled button ignores click(), so the box would not end and there would be no result
        // to compare.
        if (!c.ok) continue;
        box.GetOkButton()->click();
        EXPECT_EQ(box.result(), IDOK);
        EXPECT_EQ(box.GetNewName(), QString::fromLatin1(c.result));
    }
}

}  // namespace
