// The print preview over a note of a chosen size: the page edit's rules for what is typed and
// Enter, the navigation buttons at both ends, the grid's arrow keys at both ends, the print page
// list it hands over and empties on closing, and the page view's placement and kept capture.

#include "Note/NotePrintPreview.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "Common/SelectButton.h"
#include "Note/PrintButton.h"
#include "tests/WindowTestSupport.h"

namespace {

// A note of pageCount pages whose pages draw as grey sheets (null for the failing page); the
// document's print page list and the prints asked for are recorded.
class TestNote : public INotePrintPreviewNote {
public:
    explicit TestNote(int pages, int orientation = 1)
        : pageCount(pages), orientation(orientation) {}

    bool HasNote() const override { return hasNote; }
    int GetPageCount() const override { return pageCount; }
    int GetOrientation() const override { return orientation; }
    PrintPreviewPages GetPages() const override {
        PrintPreviewPages pages;
        // With all three counts equal, the grid sees a note whose thumbnails are all there.
        pages.pageCount = pageCount;
        pages.thumbnailCount = pageCount;
        pages.loadedCount = pageCount;
        pages.orientation = orientation;
        // Captures nothing, so the function stays valid whatever happens to the note.
        pages.thumbnail = [](int) {
            return kavel_app_test::SolidPicture(QSize(40, 30), QColor(90, 90, 90));
        };
        return pages;
    }
    QImage CapturePage(int index, float scale) override {
        // Recorded before the failure check, so a failed capture counts as well. The index starts
        // at 0, while the dialog's page numbers start at 1.
        captured.push_back(index);
        lastScale = scale;
        if (index == failingPage) return {};
        return kavel_app_test::SolidPicture(QSize(400, 300), QColor(120, 120, 120));
    }
    bool SetPrintPageList(const QStringList& pages) override {
        if (!hasNote) return false;
        printPages = pages;
        return true;
    }
    void ClearPrintPageList() override {
        printPages.clear();
        // Counted because an empty list alone cannot tell a cleared list from one that was never
        // set.
        ++clears;
    }
    // Keeps a copy of the list as it stands at this moment; clearing it later does not alter the
    // record.
    void Print() override { printed.push_back(printPages); }

    int pageCount;
    int orientation;
    bool hasNote = true;
    // -1 matches no index, so by default no capture fails.
    int failingPage = -1;
    std::vector<int> captured;
    float lastScale = 0;
    QStringList printPages;
    int clears = 0;
    std::vector<QStringList> printed;
};

class NotePrintPreviewTest : public testing::Test {
protected:
    void SetUp() override {
        // The font is a global that PinUiFace may change for later tests too, so TearDown puts it
        // back.
        saved_ = UiLogFont;
        kavel_app_test::PinUiFace();
    }
    void TearDown() override { UiLogFont = saved_; }

    static void Key(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        // Goes straight to the widget and returns once it is handled, so tests can send keys
        // without showing the dialog or giving it focus.
        QApplication::sendEvent(target, &press);
    }
    static std::vector<int> Selected(const CNotePrintPreview& dialog) {
        return dialog.ThumbnailList()->SelectedItems();
    }

    QFont saved_;
};

TEST_F(NotePrintPreviewTest, TheFirstPageShowsWithPreviousOffAndPrintFocused) {
    TestNote note(12);
    CNotePrintPreview dialog(&note);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // A widget reports focus only in the active window, which the wait for the Print button's
    // focus relies on.
    dialog.activateWindow();
    EXPECT_EQ(dialog.CurrentPage(), 1);
    EXPECT_EQ(dialog.PageCount(), 12);
    EXPECT_EQ(dialog.PageEdit()->text(), "1");
    EXPECT_EQ(dialog.PageCountLabel()->text(), "/ 12");
    EXPECT_EQ(dialog.windowTitle(), "Print preview");
    EXPECT_FALSE(dialog.PrevButton()->isEnabled());
    EXPECT_TRUE(dialog.NextButton()->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.PrintButton()->hasFocus(); }));
    EXPECT_EQ(dialog.PrintButton()->geometry(), QRect(10, 4, 73, 27));
    // The view takes everything below a strip 36 pixels high, whatever size the dialog opens with.
    EXPECT_EQ(dialog.GridView()->geometry(), QRect(0, 36, dialog.width(), dialog.height() - 36));
}

TEST_F(NotePrintPreviewTest, NextAndPreviousStepAndStopAtBothEnds) {
    TestNote note(12);
    CNotePrintPreview dialog(&note);
    // The handlers are called directly, past the disabled buttons, so they have to stop at the
    // ends themselves.
    dialog.OnPrevPage();
    EXPECT_EQ(dialog.CurrentPage(), 1);
    dialog.OnNextPage();
    EXPECT_EQ(dialog.CurrentPage(), 2);
    EXPECT_EQ(dialog.PageEdit()->text(), "2");
    EXPECT_EQ(dialog.GridView()->Page(), 2);
    EXPECT_TRUE(dialog.PrevButton()->isEnabled());
    // From page 2 ten steps reach page 12 and the other five must do nothing.
    for (int i = 0; i < 15; ++i) dialog.OnNextPage();
    EXPECT_EQ(dialog.CurrentPage(), 12);
    EXPECT_EQ(dialog.GridView()->Page(), 12);
    EXPECT_FALSE(dialog.NextButton()->isEnabled());
    dialog.OnPrevPage();
    EXPECT_EQ(dialog.CurrentPage(), 11);
    EXPECT_TRUE(dialog.NextButton()->isEnabled());
}

TEST_F(NotePrintPreviewTest, TypedTextAndEnterFollowThePageEditsRules) {
    struct Case {
        QString typed;
        QString shown;
        int pageAfterEnter;
        QString shownAfterEnter;
    };
    // The edit keeps the leading digits, cut at the first other character, and lowers a number
    // above the page count to it: "5x7" gives 5, not 57, and "999" gives 12. The two long numbers
    // exceed 32 and 64 bits and must still end at 12 instead of wrapping. U+0663 is a digit in
    // Unicode but not one of 0 to 9, so the text stops before it. Enter on an empty edit shows the
    // current page again.
    const Case cases[] = {
        {"", "", 1, "1"},
        {"999", "12", 12, "12"},
        {"12abc", "12", 12, "12"},
        {"5x7", "5", 5, "5"},
        {"99999999999", "12", 12, "12"},
        {"123456789012345678901234", "12", 12, "12"},
        {QString::fromUtf8("\u0663"), "", 1, "1"},
        {QString::fromUtf8("4\u0663"), "4", 4, "4"},
        {"1", "1", 1, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // A new dialog for each case, since Enter moves the page and the next case expects to
        // start at 1.
        TestNote note(12);
        CNotePrintPreview dialog(&note);
        dialog.PageEdit()->setText(c.typed);
        EXPECT_EQ(dialog.PageEdit()->text(), c.shown);
        // Typing alone never changes the page.
        EXPECT_EQ(dialog.CurrentPage(), 1);
        Key(dialog.PageEdit(), Qt::Key_Return);
        EXPECT_EQ(dialog.CurrentPage(), c.pageAfterEnter);
        EXPECT_EQ(dialog.GridView()->Page(), c.pageAfterEnter);
        EXPECT_EQ(dialog.PageEdit()->text(), c.shownAfterEnter);
    }
}

TEST_F(NotePrintPreviewTest, ALeadingZeroShowsTheCurrentPageAgainAfterTheTimer) {
    for (const char* typed : {"0", "07"}) {
        SCOPED_TRACE(typed);
        TestNote note(12);
        CNotePrintPreview dialog(&note);
        // Two steps lead to page 3, so the text put back differs both from what is typed and from
        // the first page.
        dialog.OnNextPage();
        dialog.OnNextPage();
        dialog.PageEdit()->setText(QString::fromLatin1(typed));
        // The text is left as typed until the timer fires; "07" is neither shortened to 7 nor
        // taken as a page.
        EXPECT_EQ(dialog.PageEdit()->text(), typed);
        EXPECT_TRUE(dialog.EditTimerActive());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.EditTimerActive(); }, 2000));
        EXPECT_EQ(dialog.PageEdit()->text(), "3");
        EXPECT_EQ(dialog.CurrentPage(), 3);
    }
    // Enter on "0" keeps the page and shows it again at once.
    TestNote note(12);
    CNotePrintPreview dialog(&note);
    dialog.PageEdit()->setText("0");
    Key(dialog.PageEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog.CurrentPage(), 1);
    EXPECT_EQ(dialog.PageEdit()->text(), "1");
}

TEST_F(NotePrintPreviewTest, PrintWithNothingSelectedLeavesTheListEmpty) {
    TestNote note(12);
    // A leftover entry, which would show up in the recorded print if it were still in the list.
    note.printPages = {"5"};
    CNotePrintPreview dialog(&note);
    dialog.OnClickedPrint();
    ASSERT_EQ(note.printed.size(), 1u);
    EXPECT_TRUE(note.printed[0].isEmpty());
    dialog.OnThumbnailMode();
    dialog.OnClickedPrint();
    ASSERT_EQ(note.printed.size(), 2u);
    EXPECT_TRUE(note.printed[1].isEmpty());
}

TEST_F(NotePrintPreviewTest, TheChosenPagesAreHandedOverAndClosingEmptiesTheList) {
    TestNote note(12);
    CNotePrintPreview dialog(&note);
    dialog.OnThumbnailMode();
    EXPECT_TRUE(dialog.ThumbnailMode());
    // The dialog is not shown in this test, so isVisible() would be false for its children;
    // isVisibleTo() tells whether they would appear with it.
    EXPECT_TRUE(dialog.ThumbnailList()->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.GridView()->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.PageEdit()->isVisibleTo(&dialog));
    ASSERT_EQ(dialog.ThumbnailList()->GetItemCount(), 12);
    dialog.ThumbnailList()->SetSelected(6, true);
    dialog.ThumbnailList()->SetSelected(2, true);
    dialog.OnClickedPrint();
    ASSERT_EQ(note.printed.size(), 1u);
    // The entries are the item indexes as text, counted from 0 as SetSelected takes them, and in
    // ascending order although 6 was selected first.
    EXPECT_EQ(note.printed[0], (QStringList{"2", "6"}));
    // A second switch to the grid builds nothing more.
    dialog.OnPageMode();
    EXPECT_TRUE(dialog.GridView()->isVisibleTo(&dialog));
    dialog.OnThumbnailMode();
    EXPECT_EQ(dialog.ThumbnailList()->GetItemCount(), 12);
    dialog.reject();
    EXPECT_TRUE(note.printPages.isEmpty());
    // A lower bound, so an additional clear elsewhere in the dialog does not fail the test.
    EXPECT_GE(note.clears, 1);
}

TEST_F(NotePrintPreviewTest, ShiftArrowsGrowAndShrinkTheSelection) {
    TestNote note(12);
    CNotePrintPreview dialog(&note);
    dialog.OnThumbnailMode();
    CPrintPreviewList* list = dialog.ThumbnailList();
    list->SetSelected(2, true);
    // Selection and focus are set separately; the arrow keys start from the focused item.
    list->FocusItem(2);
    Key(list, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Selected(dialog), (std::vector<int>{2, 3}));
    EXPECT_EQ(list->GetFocusedItem(), 3);
    // Back over the selected neighbour: the selection shrinks.
    Key(list, Qt::Key_Left, Qt::ShiftModifier);
    // Moving onto an item that is already selected drops the one left behind, here 3.
    EXPECT_EQ(Selected(dialog), (std::vector<int>{2}));
    EXPECT_EQ(list->GetFocusedItem(), 2);
    // Forward over a selected neighbour shrinks too.
    list->SetSelected(3, true);
    // Items 2 and 3 are now selected with the focus still on 2, so stepping right onto 3 drops 2.
    Key(list, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Selected(dialog), (std::vector<int>{3}));
    EXPECT_EQ(list->GetFocusedItem(), 3);
}

TEST_F(NotePrintPreviewTest, ArrowsStopAtBothEndsOfTheGrid) {
    TestNote note(5);
    CNotePrintPreview dialog(&note);
    dialog.OnThumbnailMode();
    CPrintPreviewList* list = dialog.ThumbnailList();
    // The start item is both selected and focused before the key is sent.
    struct Case {
        int start;
        int key;
        Qt::KeyboardModifiers mods;
        std::vector<int> selection;
        int focus;
    };
    // Five pages give items 0 to 4, so 0 and 4 are the ends. There the arrows change nothing under
    // any of the three modifier settings. From the middle a plain arrow moves selection and focus
    // together, while Ctrl with Right moves neither.
    const Case cases[] = {
        {0, Qt::Key_Left, Qt::NoModifier, {0}, 0},
        {0, Qt::Key_Left, Qt::ShiftModifier, {0}, 0},
        {0, Qt::Key_Left, Qt::ControlModifier, {0}, 0},
        {4, Qt::Key_Right, Qt::NoModifier, {4}, 4},
        {4, Qt::Key_Right, Qt::ShiftModifier, {4}, 4},
        {4, Qt::Key_Right, Qt::ControlModifier, {4}, 4},
        {2, Qt::Key_Right, Qt::ControlModifier, {2}, 2},
        {2, Qt::Key_Right, Qt::NoModifier, {3}, 3},
        {2, Qt::Key_Left, Qt::NoModifier, {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " key " << c.key << " mods " << c.mods);
        // The cases share one list, so the selection left by the previous one has to go first.
        list->DeselectAll();
        list->SetSelected(c.start, true);
        list->FocusItem(c.start);
        Key(list, c.key, c.mods);
        EXPECT_EQ(Selected(dialog), c.selection);
        EXPECT_EQ(list->GetFocusedItem(), c.focus);
    }
    // With nothing selected Left does nothing and Right takes the first page.
    list->DeselectAll();
    Key(list, Qt::Key_Left);
    EXPECT_TRUE(Selected(dialog).empty());
    Key(list, Qt::Key_Right);
    EXPECT_EQ(Selected(dialog), (std::vector<int>{0}));
}

TEST_F(NotePrintPreviewTest, NotesOfNoAndOnePage) {
    TestNote empty(0);
    CNotePrintPreview none(&empty);
    EXPECT_EQ(none.PageCount(), 0);
    EXPECT_FALSE(none.NextButton()->isEnabled());
    none.OnNextPage();
    none.OnPrevPage();
    // The current page stays 1 even when there are no pages, whereas a typed 3 is lowered to the
    // page count and shows as 0.
    EXPECT_EQ(none.CurrentPage(), 1);
    none.PageEdit()->setText("3");
    EXPECT_EQ(none.PageEdit()->text(), "0");
    none.OnThumbnailMode();
    EXPECT_EQ(none.ThumbnailList()->GetItemCount(), 0);

    TestNote one(1);
    CNotePrintPreview single(&one);
    EXPECT_FALSE(single.PrevButton()->isEnabled());
    EXPECT_FALSE(single.NextButton()->isEnabled());

    // Without a note: no pages, and Print asks for nothing.
    TestNote closed(4);
    closed.hasNote = false;
    CNotePrintPreview noNote(&closed);
    // The note still reports four pages; HasNote() being false is what brings the count to 0.
    EXPECT_EQ(noNote.PageCount(), 0);
    noNote.OnClickedPrint();
    // No record at all means Print() was not called, which differs from a print recorded with an
    // empty list.
    EXPECT_TRUE(closed.printed.empty());
}

TEST_F(NotePrintPreviewTest, ThePageViewKeepsItsCaptureUntilThePageChanges) {
    TestNote note(3);
    // Index 1 is the second page, the one reached by the first OnNextPage.
    note.failingPage = 1;
    CNotePrintPreview dialog(&note);
    dialog.resize(700, 500);
    CNotePrintPreviewGridview* view = dialog.GridView();
    view->grab();
    view->grab();
    // A new size changes where the page is placed but must not cause a second capture.
    dialog.resize(720, 520);
    view->grab();
    EXPECT_EQ(note.captured, (std::vector<int>{0}));
    EXPECT_FLOAT_EQ(note.lastScale, 0.5f);
    // A page that cannot be drawn shows the backdrop alone.
    dialog.OnNextPage();
    const QImage failed = view->grab().toImage();
    EXPECT_EQ(note.captured, (std::vector<int>{0, 1}));
    const QRgb backdrop = failed.pixel(failed.width() / 2, failed.height() / 2);
    EXPECT_NE(backdrop, QColor(120, 120, 120).rgb());
    // The third page draws normally, so a failed capture does not carry over to the next page.
    dialog.OnNextPage();
    const QImage shown = view->grab().toImage();
    EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2), QColor(120, 120, 120).rgb());
}

TEST_F(NotePrintPreviewTest, ThePageIsFittedToTheWidthOrTheHeight) {
    TestNote note(1);
    CNotePrintPreviewGridview view(&note);
    view.m_landscape = true;
    // Landscape fits the width: 700 less 50 on each side is 600, the height is 300 * 600 / 400 =
    // 450, and centring on 464 / 2 = 232 puts the top at 7.
    EXPECT_EQ(view.PageRect(QSize(700, 464), QSize(400, 300)), QRect(50, 232 - 225, 600, 450));
    view.m_landscape = false;
    // Portrait fits the height: 425 tall from y = 23, with a width of 300 * 425 / 400 = 318.75 cut
    // to 318 and centred on x = 350.
    EXPECT_EQ(view.PageRect(QSize(700, 464), QSize(300, 400)), QRect(350 - 318 / 2, 23, 318, 425));
    EXPECT_TRUE(view.PageRect(QSize(700, 464), QSize(0, 0)).isEmpty());
    // A width without a height is tried as well, because fitting to the height divides by it.
    EXPECT_TRUE(view.PageRect(QSize(700, 464), QSize(300, 0)).isEmpty());
}

}  // namespace
