// The tag dialog over a real library database and real notes in note windows: what it lists
// and ticks, which texts it takes, what OK and Cancel leave on the page and in the library.

#include "Note/TagDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "Common/KavelMessage.h"
#include "NoteTagTestSupport.h"
#include "TagManager/TagManager.h"

namespace {

using editor_test::MessageCapture;
using editor_test::TestEditView;
using note_tag_test::TagStoreTest;

// The dialog with its message boxes recorded instead of shown.
class TestTagDlg : public CTagDlg {
public:
    using CTagDlg::CTagDlg;
    // The three texts of one request, held as they were passed so that a test can compare title,
    // message and button one by one.
    struct Box {
        QString title;
        QString message;
        QString button;
    };
    // Kept in the order asked. Tests compare its size with a running count, so a refusal that
    // raised two boxes, or none, would fail.
    std::vector<Box> boxes;

protected:
    // Returns at once, so the dialog's code runs on as though the user had already closed the box,
    // and a test is not held up by a modal loop.
    void ShowMessage(const QString& title, const QString& message, const QString& button) override {
        boxes.push_back({title, message, button});
    }
};

class TagDlgTest : public TagStoreTest {
protected:
    // Gives the raw row texts in list order. A row's text is a space followed by the tag, which is
    // why the expected lists read " Alpha" and not "Alpha".
    static QStringList Rows(const CTagDlg& dialog) {
        QStringList rows;
        for (int i = 0; i < dialog.GetList()->count(); ++i)
            rows << dialog.GetList()->item(i)->text();
        return rows;
    }
    // Passes each ticked row through RowTag, so these results have no leading space: the row "
    // alpha" comes back as "alpha".
    static QStringList Ticked(const CTagDlg& dialog) {
        QStringList rows;
        for (int i = 0; i < dialog.GetList()->count(); ++i) {
            const QListWidgetItem* row = dialog.GetList()->item(i);
            if (row->checkState() == Qt::Checked) rows << CTagDlg::RowTag(row->text());
        }
        return rows;
    }
    // Looks the row up by its whole text, space included, so "alpha" does not find " Alpha".
    // Exactly one row must match. The ASSERT leaves only this helper, so after a failed lookup the
    // calling test runs on with the tick unchanged.
    static void Tick(const CTagDlg& dialog, const QString& tag, bool on) {
        const QList<QListWidgetItem*> rows =
            dialog.GetList()->findItems(QLatin1Char(' ') + tag, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1) << tag.toStdString();
        rows.front()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    // The page carries the tags (unsaved), and the library lists the created ones.
    TestEditView* OpenWithTags(const std::string& name, const QStringList& pageTags) {
        // Tests read the tags of page 0 and page 1, so the note needs two pages.
        TestEditView* view = Open(name, 2);
        if (view == nullptr) return nullptr;
        for (const QString& tag : pageTags) {
            // The target is whatever note is active, so the note opened above has to be the active
            // one by now.
            NoteTagTarget target = NoteTagTarget::Active();
            EXPECT_TRUE(CNoteTagStore::AddTagToNote(target, tag, "x"));
        }
        // Clears the changed mark after the setup's own edits, so a '*' in the title later can
        // come only from what the dialog did.
        view->GetNoteHelper()->setNoteChanged(false);
        return view;
    }
};

TEST_F(TagDlgTest, EveryLibraryTagIsListedSortedAndTickedWhenThePageCarriesIt) {
    for (const char* tag : {"beta", "Alpha", "gamma", "alpha"})
        ASSERT_TRUE(TagManager::createTag(std::string(tag)));
    // "unlisted" is on the page but not in the library, so it gets no row. "Alpha" and "alpha" are
    // two separate tags, and only the one the page carries is ticked.
    TestEditView* view = OpenWithTags("here.kvx", {"gamma", "alpha", "unlisted"});
    ASSERT_NE(view, nullptr);
    TestTagDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit tags"));
    EXPECT_EQ(Rows(dialog), (QStringList{" Alpha", " alpha", " beta", " gamma"}));
    EXPECT_EQ(Ticked(dialog), (QStringList{"alpha", "gamma"}));
    EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
    EXPECT_FALSE(dialog.GetAddButton()->isEnabled());
    EXPECT_EQ(dialog.GetEdit()->maxLength(), 64);
}

TEST_F(TagDlgTest, OkIsEnabledOnlyWhileTheTicksDifferFromThePage) {
    for (const char* tag : {"a", "b"}) ASSERT_TRUE(TagManager::createTag(std::string(tag)));
    // "unlisted" has no row that could be ticked, yet it must not count as a difference: with just
    // "a" ticked, OK stays disabled.
    ASSERT_NE(OpenWithTags("here.kvx", {"a", "unlisted"}), nullptr);
    TestTagDlg dialog;
    Tick(dialog, "b", true);
    EXPECT_TRUE(dialog.GetOkButton()->isEnabled());
    // Going back to the page's state disables OK again, so the ticks themselves are compared, not
    // whether the user has touched them.
    Tick(dialog, "b", false);
    EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
    Tick(dialog, "a", false);
    EXPECT_TRUE(dialog.GetOkButton()->isEnabled());
    Tick(dialog, "a", true);
    EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
}

TEST_F(TagDlgTest, TheNineRefusedCharactersStayOutHoweverTheyArrive) {
    TestTagDlg dialog;
    dialog.show();
    QLineEdit* edit = dialog.GetEdit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("ab"));
    ASSERT_EQ(edit->text(), QStringLiteral("ab"));
    const QString refused = QStringLiteral("\\/:*?\"<>|");
    // Counts the boxes expected so far: nine after the typed characters, ten after the paste,
    // eleven after the input method's commit.
    size_t boxes = 0;
    for (QChar c : refused) {
        QTest::keyClicks(edit, QString(c));
        EXPECT_EQ(edit->text(), QStringLiteral("ab")) << "typed " << QString(c).toStdString();
        EXPECT_EQ(dialog.boxes.size(), ++boxes);
    }
    // One refused character rejects the whole paste: "x/y" does not leave "xy" behind, and it
    // raises a single box.
    QGuiApplication::clipboard()->setText(QStringLiteral("x/y"));
    edit->paste();
    EXPECT_EQ(edit->text(), QStringLiteral("ab"));
    EXPECT_EQ(dialog.boxes.size(), ++boxes);
    // Text committed by an input method arrives without key presses, so this path needs its own
    // check.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("c|d"));
    QCoreApplication::sendEvent(edit, &commit);
    EXPECT_EQ(edit->text(), QStringLiteral("ab"));
    EXPECT_EQ(dialog.boxes.size(), ++boxes);
    for (const TestTagDlg::Box& box : dialog.boxes) {
        EXPECT_EQ(box.title, QStringLiteral("Kavel"));
        EXPECT_TRUE(box.message.startsWith("File names cannot contain"))
            << box.message.toStdString();
        EXPECT_EQ(box.button, QStringLiteral("OK"));
    }
    // A text without them still arrives whole, cut at 64 characters.
    edit->clear();
    // One character over the limit. The box count stays as it was, so cutting a long text is
    // silent, unlike refusing a character.
    QGuiApplication::clipboard()->setText(QString(65, QLatin1Char('m')));
    edit->paste();
    EXPECT_EQ(edit->text(), QString(64, QLatin1Char('m')));
    EXPECT_EQ(dialog.boxes.size(), boxes);
}

TEST_F(TagDlgTest, AddTakesTheTrimmedTextAndRefusesAListedTag) {
    ASSERT_TRUE(TagManager::createTag(std::string("known")));
    TestTagDlg dialog;
    MessageCapture changed(frame_.get(), UM_LIBRARY_SEND);
    QLineEdit* edit = dialog.GetEdit();
    EXPECT_FALSE(dialog.GetAddButton()->isEnabled());
    EXPECT_TRUE(dialog.GetOkButton()->isDefault());
    // Blanks alone count as no text: Add stays disabled. The default button is now Cancel, not OK
    // as it was when the dialog opened.
    edit->setText(QStringLiteral("   "));
    EXPECT_FALSE(dialog.GetAddButton()->isEnabled());
    EXPECT_TRUE(dialog.GetCancelButton()->isDefault());
    edit->setText(QStringLiteral("  a  "));
    EXPECT_TRUE(dialog.GetAddButton()->isEnabled());
    EXPECT_TRUE(dialog.GetAddButton()->isDefault());
    // Add writes to the library at once, without waiting for OK, and sends one library message.
    // The new row is listed under the trimmed text and starts unticked.
    dialog.OnAdd();
    EXPECT_EQ(Rows(dialog), (QStringList{" a", " known"}));
    EXPECT_TRUE(Ticked(dialog).isEmpty());
    EXPECT_TRUE(LibraryTags().contains(QStringLiteral("a")));
    EXPECT_EQ(changed.seen.size(), 1u);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_FALSE(dialog.GetAddButton()->isEnabled());
    EXPECT_TRUE(dialog.GetCancelButton()->isDefault());
    EXPECT_TRUE(dialog.boxes.empty());

    // A tag that is already listed is refused: the text stays in the field to be altered, and
    // neither the rows nor the message count change.
    edit->setText(QStringLiteral("known"));
    dialog.OnAdd();
    ASSERT_EQ(dialog.boxes.size(), 1u);
    EXPECT_EQ(dialog.boxes[0].title, QStringLiteral("Add tags"));
    EXPECT_EQ(dialog.boxes[0].message,
              QStringLiteral("There is already a tag called known.\nTry again with a different "
                             "name."));
    EXPECT_EQ(dialog.boxes[0].button, QStringLiteral("Close"));
    EXPECT_EQ(edit->text(), QStringLiteral("known"));
    EXPECT_EQ(Rows(dialog), (QStringList{" a", " known"}));
    EXPECT_EQ(changed.seen.size(), 1u);
}

TEST_F(TagDlgTest, CancelAfterAddKeepsTheNewTagInTheLibraryAndOffThePage) {
    TestEditView* view = OpenWithTags("here.kvx", {});
    ASSERT_NE(view, nullptr);
    {
        // The inner scope destroys the dialog before the checks, so they see what remains once it
        // is gone.
        TestTagDlg dialog;
        dialog.GetEdit()->setText(QStringLiteral("fresh"));
        dialog.OnAdd();
        // A tick is only pending until OK, whereas the Add before it is already stored. Cancel
        // therefore drops the first and keeps the second.
        Tick(dialog, "fresh", true);
        dialog.GetCancelButton()->click();
        EXPECT_EQ(dialog.result(), IDCANCEL);
    }
    EXPECT_TRUE(LibraryTags().contains(QStringLiteral("fresh")));
    EXPECT_TRUE(PageTags(view, 0).isEmpty());
    EXPECT_FALSE(Title().endsWith('*'));
}

TEST_F(TagDlgTest, OkStoresTheTicksReloadsTheStripAndForgetsWhatNothingUses) {
    for (const char* tag : {"add", "solo", "shared"})
        ASSERT_TRUE(TagManager::createTag(std::string(tag)));
    // This second note also carries "shared", so the library must keep that tag after the open
    // page loses it. Nothing else carries "solo", so it must go.
    const std::string closed = WriteTaggedNote("closed.kvx", {"shared"});
    TestEditView* view = OpenWithTags("here.kvx", {"solo", "shared", "unlisted"});
    ASSERT_NE(view, nullptr);
    // Set up after the note is opened and tagged, so that only messages from the dialog's OK are
    // counted.
    MessageCapture reloads(frame_.get(), UM_RELOAD_TAG_BAR);
    {
        TestTagDlg dialog;
        Tick(dialog, "add", true);
        Tick(dialog, "solo", false);
        Tick(dialog, "shared", false);
        ASSERT_TRUE(dialog.GetOkButton()->isEnabled());
        dialog.GetOkButton()->click();
        EXPECT_EQ(dialog.result(), IDOK);
    }
    // The page had solo, shared, unlisted. Unticking removes the first two, "unlisted" survives
    // because it has no row, and "add" is appended behind it.
    EXPECT_EQ(PageTags(view, 0), (QStringList{"unlisted", "add"}));
    EXPECT_TRUE(PageTags(view, 1).isEmpty());
    EXPECT_TRUE(Title().endsWith('*'));
    EXPECT_EQ(reloads.seen.size(), 1u);
    const QStringList library = LibraryTags();
    EXPECT_FALSE(library.contains(QStringLiteral("solo")));
    EXPECT_TRUE(library.contains(QStringLiteral("shared")));
    EXPECT_TRUE(TagManager::noteHasTag(QStringLiteral("shared"), QString::fromStdString(closed)));
}

TEST_F(TagDlgTest, WithoutANoteTheTagsAreListedUntickedAndOkOnlyReloads) {
    ASSERT_TRUE(TagManager::createTag(std::string("t")));
    MessageCapture reloads(frame_.get(), UM_RELOAD_TAG_BAR);
    TestTagDlg dialog;
    EXPECT_EQ(Rows(dialog), QStringList{" t"});
    // With no note there is no page for the ticks to differ from, so even a ticked row leaves OK
    // disabled.
    Tick(dialog, "t", true);
    EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
    // A click on a disabled button does nothing, so OK is enabled by hand to reach its handler. It
    // must reload the strip once and keep "t", although no note uses it.
    dialog.GetOkButton()->setEnabled(true);
    dialog.GetOkButton()->click();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(reloads.seen.size(), 1u);
    EXPECT_TRUE(LibraryTags().contains(QStringLiteral("t")));
}

TEST_F(TagDlgTest, ThePageMenuOpensTheDialogForTheCurrentPage) {
    ASSERT_TRUE(TagManager::createTag(std::string("project")));
    TestEditView* view = OpenWithTags("here.kvx", {});
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsPageMenuItemEnabled(CNoteEditView::ID_PAGE_MENU_TAGS));
    ASSERT_EQ(SendKavelMessage(view, UM_NOTE_SET_PAGE, 1, 0), 1);
    ASSERT_EQ(view->GetNoteHelper()->getCurrentPageIndex(), 1);
    // The page change's own reload of the strip comes first.
    QCoreApplication::sendPostedEvents();
    MessageCapture reloads(frame_.get(), UM_RELOAD_TAG_BAR);
    bool seen = false;
    // The menu command returns only after the modal dialog has closed, so the step that drives the
    // dialog is queued first and runs inside the dialog's own event loop. Without a tag dialog,
    // `seen` stays false and the test fails.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CTagDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        seen = true;
        Tick(*dialog, "project", true);
        dialog->GetOkButton()->click();
    });
    view->OnPageMenuCommand(CNoteEditView::ID_PAGE_MENU_TAGS);
    ASSERT_TRUE(seen);
    // Only the page that was current when the menu ran gets the tag.
    EXPECT_TRUE(PageTags(view, 0).isEmpty());
    EXPECT_EQ(PageTags(view, 1), QStringList{"project"});
    EXPECT_EQ(reloads.seen.size(), 1u);
}

TEST_F(TagDlgTest, ALargeLibraryFillsTheList) {
    constexpr int kTags = 10000;
    // One note in the library carries them all, written in one transaction.
    const std::string note = WriteTaggedNote("many.kvx", {});
    std::vector<TagInfoRecord> rows(kTags);
    for (int i = 0; i < kTags; ++i) {
        rows[static_cast<size_t>(i)].tag = "tag" + std::to_string(i);
        rows[static_cast<size_t>(i)].path = note;
    }
    // No note is opened here, so all the rows come from the library's table.
    ASSERT_TRUE(DbManager::replaceTagRows(note, rows));
    TestTagDlg dialog;
    ASSERT_EQ(dialog.GetList()->count(), kTags);
    // tag0 and tag9999 stand at the ends whether the names are sorted as text or by number, so the
    // check does not depend on which is used.
    EXPECT_EQ(dialog.GetList()->item(0)->text(), QStringLiteral(" tag0"));
    EXPECT_EQ(dialog.GetList()->item(kTags - 1)->text(), QStringLiteral(" tag9999"));
}

}  // namespace
