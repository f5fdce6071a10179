// The status bar's tag strip in the main frame over real notes and a real library database: its
// chips and buttons, typing a tag, removing one, the rows and the expanded panel.

#include "Note/NoteTagInStatusBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/SelectButton.h"
#include "NoteTagTestSupport.h"
#include "ProgramFrameFactory.h"
#include "TagManager/TagManager.h"

namespace {

using editor_test::TestEditView;

class TagStripTest : public note_tag_test::TagStoreTest {
protected:
    // parts_ is filled before the base SetUp, after which frame_ is in use, so the frame has the
    // tag strip and no tool pane. The window must be active because hasFocus() and typed keys
    // depend on it. If the wait fails, the fatal assertion keeps the test body from running.
    void SetUp() override {
        parts_.toolPane = false;
        parts_.makeTagBar = [](CMainFrame& frame, QWidget* parent) {
            return MakeNoteTagBar(frame, parent);
        };
        TagStoreTest::SetUp();
        frame_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    }
    void TearDown() override {
        CloseAll();
        TagStoreTest::TearDown();
    }
    // The frame is the active window again.
    void Activate() {
        frame_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    }

    // Opens the note with the tags on its first page (unsaved) and answers the frame's strip.
    CNoteTagInStatusBar* OpenWithTags(const std::string& name, const QStringList& tags,
                                      TestEditView** view = nullptr) {
        TestEditView* opened = Open(name, 2);
        if (opened == nullptr) return nullptr;
        for (const QString& tag : tags) {
            // The target is fetched again for each tag and is the active note, so this relies on
            // the note opened just above being the active one.
            NoteTagTarget target = NoteTagTarget::Active();
            EXPECT_TRUE(CNoteTagStore::AddTagToNote(target, tag, "x"));
        }
        // Adding the tags may have marked the note as changed. The mark is cleared and the title
        // set back to the plain file name, so a '*' seen later in a test comes from the test's own
        // action.
        opened->GetNoteHelper()->setNoteChanged(false);
        Document()->SetTitle(opened->GetNoteHelper()->getCurrentNoteFileName());
        if (view != nullptr) *view = opened;
        QCoreApplication::sendPostedEvents();
        // The tags went in through the store and not through the strip, so the strip is told to
        // read the page again before a test looks at it.
        SendKavelMessage(frame_.get(), UM_RELOAD_TAG_BAR, 0, 0);
        Activate();
        return Strip();
    }
    CNoteTagInStatusBar* Strip() const { return frame_->findChild<CNoteTagInStatusBar*>(); }
    // The texts as the chips display them, which may be shortened. GetTagTexts() gives the whole
    // tags, and tests compare the two.
    static QStringList Shown(const CNoteTagInStatusBar& strip) {
        QStringList texts;
        for (const CACEdit* edit : strip.GetTagEdits()) texts << edit->text();
        return texts;
    }
    // Opens a new chip and types the text into it.
    static CACEdit* Type(CNoteTagInStatusBar& strip, const QString& text) {
        // Answers null when the button opened no chip, so callers check the result before using
        // it. A new chip is the last one in the list.
        strip.OnClickedTagPlusBtn();
        if (!strip.IsEditActive()) return nullptr;
        CACEdit* chip = strip.GetTagEdits().last();
        QTest::keyClicks(chip, text);
        return chip;
    }
    // Runs the body with every modal box that opens meanwhile closed; the boxes' messages.
    static QStringList ClosingBoxes(const std::function<void()>& body) {
        QStringList messages;
        // A modal box runs its own event loop inside body(), which does not return until the box
        // closes. A timer of interval 0 also fires in that inner loop, so it can close the box
        // from there. Only a COneButtonDialog is handled: a modal box of another type would keep
        // body() waiting.
        QTimer closer;
        closer.setInterval(0);
        QObject::connect(&closer, &QTimer::timeout, [&messages] {
            if (auto* box = qobject_cast<COneButtonDialog*>(QApplication::activeModalWidget())) {
                messages << box->m_strMessage;
                box->done(IDOK);
            }
        });
        closer.start();
        body();
        // Gives a box that opens only through a posted event its chance to appear and be closed
        // while the timer still runs.
        QCoreApplication::processEvents();
        return messages;
    }
    // Asks through the frame's message instead of calling strip->IsEditActive(), so the frame's
    // part in the answer is tested too.
    int IsTagEditActive() {
        return int(SendKavelMessage(frame_.get(), UM_IS_TAG_EDIT_ACTIVE, 0, 0));
    }
};

TEST_F(TagStripTest, APageWithoutTagsShowsTheIconJustLeftOfTheAddButton) {
    CNoteTagInStatusBar* strip = OpenWithTags("plain.kvx", {});
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(strip->isVisible());
    const int R = strip->width();
    // Makes sure the strip has a real width first. The icon then covers R - 31 up to R - 20 and
    // the add button R - 18 up to R - 2, which leaves 2 pixels between them and 2 at the right
    // end.
    ASSERT_GT(R, 100);
    EXPECT_TRUE(strip->GetTagEdits().isEmpty());
    EXPECT_EQ(strip->GetIconButton()->geometry(), QRect(R - 31, 0, 11, 16));
    EXPECT_EQ(strip->GetAddButton()->geometry(), QRect(R - 18, 3, 16, 16));
    EXPECT_FALSE(strip->GetExpandButton()->isVisible());
    EXPECT_EQ(strip->GetAddButton()->toolTip(), QStringLiteral("Add tags"));
}

TEST_F(TagStripTest, LongTagsAreShownShortenedAndRemovedWhole) {
    // Twenty characters is the longest text shown whole. The tag of 21 is shown as its first 20
    // characters and three dots.
    const QString twenty(20, QLatin1Char('t'));
    const QString longer = QStringLiteral("abcdefghijklmnopqrstu");
    TestEditView* view = nullptr;
    CNoteTagInStatusBar* strip = OpenWithTags("long.kvx", {twenty, longer}, &view);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(Shown(*strip), (QStringList{twenty, QStringLiteral("abcdefghijklmnopqrst...")}));
    EXPECT_EQ(strip->GetTagTexts(), (QStringList{twenty, longer}));
    // Chips sit left of the add button, the newest rightmost, the icon left of the oldest.
    const CACEdit* oldest = strip->GetTagEdits().first();
    const CACEdit* newest = strip->GetTagEdits().last();
    EXPECT_LT(oldest->geometry().right(), newest->x());
    // QRect::right() is the last column inside the rectangle, hence the + 1. The newest chip ends
    // 28 pixels before the strip's right end, clear of the add button at 18.
    EXPECT_EQ(newest->geometry().right() + 1, strip->width() - 20 - 8);
    EXPECT_EQ(strip->GetIconButton()->x(), oldest->x() - 20);

    // Removal has to go by the whole tag: the shortened text on the chip matches no tag of the
    // page, and the tag would stay there.
    strip->OnACEditCloseBox(strip->GetTagEdits().last());
    EXPECT_EQ(PageTags(view, 0), QStringList{twenty});
    EXPECT_EQ(strip->GetTagTexts(), QStringList{twenty});
    EXPECT_TRUE(Title().endsWith('*'));
}

TEST_F(TagStripTest, ATypedTagIsStoredTrimmedOnThePageAndInTheLibrary) {
    TestEditView* view = nullptr;
    CNoteTagInStatusBar* strip = OpenWithTags("typed.kvx", {}, &view);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(IsTagEditActive(), 0);
    CACEdit* chip = Type(*strip, QStringLiteral("  project  "));
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->hasFocus());
    EXPECT_EQ(IsTagEditActive(), 1);
    // Return ends the input. The chip becomes read-only, its text loses the blanks at both ends,
    // and the tag goes to the page and the library together.
    QTest::keyClick(chip, Qt::Key_Return);
    EXPECT_EQ(IsTagEditActive(), 0);
    EXPECT_EQ(strip->GetTagTexts(), QStringList{"project"});
    EXPECT_EQ(Shown(*strip), QStringList{"project"});
    EXPECT_TRUE(strip->GetTagEdits().last()->isReadOnly());
    EXPECT_EQ(PageTags(view, 0), QStringList{"project"});
    EXPECT_TRUE(Title().endsWith('*'));
    EXPECT_TRUE(LibraryTags().contains(QStringLiteral("project")));

    // Saved and opened again, the page carries it.
    view->OnSaveNote();
    EXPECT_FALSE(Title().endsWith('*'));
    // The path is read before CloseAll(), since the view belongs to the window being closed.
    const std::string path = view->GetNoteHelper()->getCurrentNoteFullPath().toStdString();
    CloseAll();
    // A separate document object opens the saved file, so the tag it finds was written to disk and
    // is not left over in the view's memory.
    Orvi::NoteDoc note;
    ASSERT_TRUE(note.Construct(kavel_test::Str(cache()).get(), kavel_test::Str(path).get(), nullptr,
                               1080, Orvi::NoteDoc::MODE_READ_ONLY, false));
    EXPECT_EQ(CNoteTagStore::PageTags(note.GetPage(0)), QStringList{"project"});
    EXPECT_TRUE(note.Close(false));
    EXPECT_TRUE(LibraryTags().contains(QStringLiteral("project")));
}

TEST_F(TagStripTest, ABlankTagOrEscapeDropsTheNewChip) {
    TestEditView* view = nullptr;
    CNoteTagInStatusBar* strip = OpenWithTags("blank.kvx", {"kept"}, &view);
    ASSERT_NE(strip, nullptr);
    // Return is tried with blanks alone, which leave nothing after trimming, and Escape with a
    // real text, which has to be thrown away. In both cases the title must stay without '*',
    // because the page was not changed.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
        CACEdit* chip =
            Type(*strip, key == Qt::Key_Return ? QStringLiteral("   ") : QStringLiteral("gone"));
        ASSERT_NE(chip, nullptr);
        QTest::keyClick(chip, Qt::Key(key));
        EXPECT_EQ(strip->GetTagTexts(), QStringList{"kept"}) << key;
        EXPECT_EQ(strip->GetTagEdits().size(), 1) << key;
        EXPECT_EQ(PageTags(view, 0), QStringList{"kept"}) << key;
        EXPECT_FALSE(Title().endsWith('*')) << key;
    }
    EXPECT_FALSE(LibraryTags().contains(QStringLiteral("gone")));
}

TEST_F(TagStripTest, AChipTakesAtMost64CharactersAndNoneOfTheRefusedOnes) {
    TestEditView* view = nullptr;
    CNoteTagInStatusBar* strip =
        OpenWithTags("limits.kvx", {QString(1024, QLatin1Char('k'))}, &view);
    ASSERT_NE(strip, nullptr);
    // A page's longest tag is shown shortened and kept whole.
    EXPECT_EQ(Shown(*strip), QStringList{QString(20, QLatin1Char('k')) + "..."});
    // The 64-character limit applies to what is entered into a chip. A longer tag already on a
    // page is neither cut nor refused.
    EXPECT_EQ(strip->GetTagTexts(), QStringList{QString(1024, QLatin1Char('k'))});

    CACEdit* chip = Type(*strip, QString());
    ASSERT_NE(chip, nullptr);
    // One character over the limit: the paste is cut to 64 rather than refused as a whole.
    QGuiApplication::clipboard()->setText(QString(65, QLatin1Char('p')));
    chip->paste();
    EXPECT_EQ(chip->text(), QString(64, QLatin1Char('p')));
    chip->clear();
    const QStringList boxes = ClosingBoxes([&] {
        QGuiApplication::clipboard()->setText(QStringLiteral("a/b"));
        chip->paste();
    });
    EXPECT_EQ(boxes.size(), 1);
    // Only the absence of the refused character is checked. Whether the rest of the pasted text
    // remains is left open.
    EXPECT_FALSE(chip->text().contains('/'));
    chip->setText(QStringLiteral("ab"));
    // The message box took the activation, so the window and the chip get it back before Return is
    // typed.
    Activate();
    chip->setFocus();
    QTest::keyClick(chip, Qt::Key_Return);
    EXPECT_EQ(PageTags(view, 0), (QStringList{QString(1024, QLatin1Char('k')), "ab"}));
}

TEST_F(TagStripTest, ADuplicateShowsTheBoxAndTheChipStaysEditable) {
    TestEditView* view = nullptr;
    CNoteTagInStatusBar* strip = OpenWithTags("dup.kvx", {"same"}, &view);
    ASSERT_NE(strip, nullptr);
    CACEdit* chip = Type(*strip, QStringLiteral("same"));
    ASSERT_NE(chip, nullptr);
    // The key click does not return while the duplicate box is open, so it has to run inside
    // ClosingBoxes.
    const QStringList boxes = ClosingBoxes([&] { QTest::keyClick(chip, Qt::Key_Return); });
    EXPECT_EQ(boxes, QStringList{"There is already a tag called same.\nTry again with a different "
                                 "name."});
    ASSERT_EQ(strip->GetTagEdits().size(), 2);
    EXPECT_FALSE(strip->GetTagEdits().last()->isReadOnly());
    EXPECT_EQ(strip->GetTagEdits().last()->text(), QStringLiteral("same"));
    Activate();
    EXPECT_TRUE(strip->GetTagEdits().last()->hasFocus());
    EXPECT_EQ(PageTags(view, 0), QStringList{"same"});
    // Typed on, it is stored.
    QTest::keyClicks(strip->GetTagEdits().last(), QStringLiteral("r"));
    QTest::keyClick(strip->GetTagEdits().last(), Qt::Key_Return);
    EXPECT_EQ(PageTags(view, 0), (QStringList{"same", "samer"}));
}

TEST_F(TagStripTest, ChipsNearTheLeftEdgeStartARowThatExpandsAndCollapses) {
    QStringList tags;
    // The number is padded to three digits, tag000 to tag039, so the texts are of equal length.
    // Forty of them are meant to need more than one row, which the assertions below confirm before
    // the rest relies on it.
    for (int i = 0; i < 40; ++i) tags << QStringLiteral("tag%1").arg(i, 3, 10, QLatin1Char('0'));
    CNoteTagInStatusBar* strip = OpenWithTags("rows.kvx", tags);
    ASSERT_NE(strip, nullptr);
    const int collapsedHeight = strip->height();
    ASSERT_TRUE(strip->IsOverflowing());
    ASSERT_GE(strip->GetRows(), 2);
    EXPECT_TRUE(strip->GetExpandButton()->isVisible());
    EXPECT_EQ(strip->GetIconButton()->x(), 0);
    // RowCount() is the number of rows on display, 1 while collapsed, and GetRows() the number the
    // chips need. The two agree only once the strip is expanded.
    EXPECT_EQ(strip->RowCount(), 1);
    for (const CACEdit* edit : strip->GetTagEdits()) EXPECT_GT(edit->x(), 0);
    // Collapsed, the upper rows lie above the strip.
    EXPECT_LT(strip->GetTagEdits().first()->y(), 0);

    strip->OnClickedExpandBtn();
    QCoreApplication::processEvents();
    EXPECT_TRUE(strip->IsExpanded());
    EXPECT_EQ(strip->RowCount(), strip->GetRows());
    EXPECT_GT(strip->height(), collapsedHeight);
    for (const CACEdit* edit : strip->GetTagEdits()) {
        EXPECT_GE(edit->y(), 0);
        EXPECT_LE(edit->geometry().bottom(), strip->height());
    }
    EXPECT_FALSE(strip->mask().isEmpty());
    const QTimer& timer = strip->GetCollapseTimer();
    EXPECT_TRUE(timer.isActive());
    EXPECT_TRUE(timer.isSingleShot());
    EXPECT_EQ(timer.interval(), 3000);
    // Its 3 seconds run out at once.
    const_cast<QTimer&>(timer).start(0);
    for (int i = 0; i < 1000 && strip->IsExpanded(); ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(strip->IsExpanded());
    QCoreApplication::processEvents();
    EXPECT_EQ(strip->height(), collapsedHeight);
}

TEST_F(TagStripTest, TwoHundredTagsFlowIntoRows) {
    QStringList tags;
    for (int i = 0; i < 200; ++i) tags << QStringLiteral("t%1").arg(i);
    CNoteTagInStatusBar* strip = OpenWithTags("many.kvx", tags);
    ASSERT_NE(strip, nullptr);
    // Every tag gets its chip, including those in rows that a collapsed strip does not show.
    EXPECT_EQ(strip->GetTagEdits().size(), 200);
    EXPECT_GT(strip->GetRows(), 2);
    EXPECT_TRUE(strip->IsOverflowing());
}

TEST_F(TagStripTest, AChipStoresIntoThePageItWasOpenedFor) {
    TestEditView* first = nullptr;
    ASSERT_NE(OpenWithTags("first.kvx", {}, &first), nullptr);
    // child_ follows the note opened last, so the first window is kept before the second note
    // replaces it. A QPointer turns null by itself when its window is destroyed.
    QPointer<QMdiSubWindow> firstChild = child_.data();
    TestEditView* second = nullptr;
    ASSERT_NE(OpenWithTags("second.kvx", {"other"}, &second), nullptr);
    QPointer<QMdiSubWindow> secondChild = child_.data();
    // Which note is active is the test's to say.
    QPointer<QMdiSubWindow> active = firstChild;
    // The lookup captures the variable by reference, so assigning to active is enough to switch
    // notes, without any window being activated.
    CNoteActiveNote::SetActiveChildLookup([&active]() -> QWidget* { return active.data(); });
    SendKavelMessage(frame_.get(), UM_RELOAD_TAG_BAR, 0, 0);
    CNoteTagInStatusBar* strip = Strip();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(strip->GetTagTexts().isEmpty());
    CACEdit* chip = Type(*strip, QStringLiteral("mine"));
    ASSERT_NE(chip, nullptr);
    // The user switches notes before the input ends.
    active = secondChild;
    // The chip was opened while the first note was active and ends while the second one is. The
    // tag must go to the first, the note remembered when the chip opened, and not to the one
    // active at Return.
    QTest::keyClick(chip, Qt::Key_Return);
    EXPECT_FALSE(strip->IsEditActive());
    EXPECT_EQ(PageTags(first, 0), QStringList{"mine"});
    EXPECT_EQ(PageTags(second, 0), QStringList{"other"});
    // The strip shows the active note's tags again.
    EXPECT_EQ(strip->GetTagTexts(), QStringList{"other"});

    // A chip whose note closed before its input ended stores nothing.
    active = secondChild;
    chip = Type(*strip, QStringLiteral("late"));
    ASSERT_NE(chip, nullptr);
    child_ = qobject_cast<CChildFrame*>(secondChild.data());
    // Cleared so that the close does not meet unsaved changes. The view is not used again after
    // this, since closing the note takes it away.
    second->GetNoteHelper()->setNoteChanged(false);
    active = firstChild;
    ASSERT_TRUE(CloseNote());
    // Closing the note may already have ended the input, or the chip may still be open. Both are
    // accepted, as long as the tag reaches neither the remaining note nor the library.
    if (strip->IsEditActive()) QTest::keyClick(strip->GetTagEdits().last(), Qt::Key_Return);
    EXPECT_FALSE(strip->IsEditActive());
    EXPECT_EQ(PageTags(first, 0), QStringList{"mine"});
    EXPECT_FALSE(LibraryTags().contains(QStringLiteral("late")));
}

TEST_F(TagStripTest, RemovingATagForgetsItOnlyWhenNothingElseUsesIt) {
    // This note is written to disk but not opened in a window, so "shared" stays in use by
    // something the frame does not show. "solo" is used by the open note alone.
    const std::string closed = WriteTaggedNote("closed.kvx", {"shared"});
    for (const char* tag : {"solo", "shared"}) ASSERT_TRUE(TagManager::createTag(std::string(tag)));
    TestEditView* view = nullptr;
    CNoteTagInStatusBar* strip = OpenWithTags("here.kvx", {"solo", "shared"}, &view);
    // Each removal changes the list of chips, so the loop below asks for the first chip anew each
    // time instead of walking over the list.
    ASSERT_NE(strip, nullptr);
    while (!strip->GetTagEdits().isEmpty()) strip->OnACEditCloseBox(strip->GetTagEdits().first());
    EXPECT_TRUE(PageTags(view, 0).isEmpty());
    const QStringList library = LibraryTags();
    EXPECT_FALSE(library.contains(QStringLiteral("solo")));
    EXPECT_TRUE(library.contains(QStringLiteral("shared")));
    // The library must keep the link between the tag and the closed note as well as the tag's
    // name.
    EXPECT_TRUE(TagManager::noteHasTag(QStringLiteral("shared"), QString::fromStdString(closed)));
}

TEST_F(TagStripTest, WithoutANoteTheAddButtonOpensNoChip) {
    CNoteTagInStatusBar* strip = OpenWithTags("gone.kvx", {"kept"});
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->GetTagTexts(), QStringList{"kept"});
    // No note window is active any more.
    CNoteActiveNote::SetActiveChildLookup(nullptr);
    // Losing the active note does not clear the strip by itself: the old chip stays and no new one
    // opens. Only the reload below finds no page to read, removes the chips and leaves the icon
    // visible.
    strip->OnClickedTagPlusBtn();
    EXPECT_FALSE(strip->IsEditActive());
    EXPECT_EQ(strip->GetTagEdits().size(), 1);
    strip->ReloadTags();
    EXPECT_TRUE(strip->GetTagEdits().isEmpty());
    EXPECT_TRUE(strip->GetIconButton()->isVisible());
}

}  // namespace
