/*
 * Drives the menu customizing dialog through its own handlers, buttons, mouse and keys, and checks
 * the two lists, the button states and the stored text. A ScratchOptions object sets the stored
 * row first, because the dialog fills its lists from it on construction. Moves between the lists
 * change the text that GetMyMenuText gives, while the stored options change when DoModal ends with
 * OK and a main frame exists. That text is a run of catalogue numbers, each followed by a
 * backslash, where 0 is a separator and can repeat. Tests that need the toolbar build a whole main
 * frame around it.
 */
#include "ToolBar/MyMenu.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <functional>

#include "Common/CommonUtil.h"
#include "MainFrm.h"
#include "ToolBar/KavelToolBarPane.h"
#include "ToolBar/MyMenuButton.h"
#include "ToolBar/MyMenuLeftListCtrl.h"
#include "ToolBar/MyMenuRightListCtrl.h"
#include "WindowTestSupport.h"

namespace {

using kavel_app_test::ScratchOptions;

// The rows of a list as "name" (separator rows of the right list as "-").
QStringList RowsOf(const CMyMenuLeftListCtrl* list) {
    QStringList rows;
    for (int row = 0; row < list->count(); ++row) {
        const QString text = list->item(row)->text();
        // Both conditions are needed: the left list's separator entry also has index 0 but carries
        // the text "Separator", so it keeps its name, while an entry with another index and no
        // text shows up as an empty string.
        rows << (text.isEmpty() && list->ItemIndex(row) == 0 ? QStringLiteral("-") : text);
    }
    return rows;
}

// Holds no dialog of its own: a test creates its options, then the frame if it needs one, then the
// dialog, since the later objects read the earlier ones.
class MyMenuDialogTest : public ::testing::Test {
protected:
    void SetUp() override { kavel_app_test::PinUiFace(); }

    // Moves the current row and replaces the selection in one step, as the move handlers work on
    // the selected row. The dialog's selection handling runs as it would for a user.
    void Select(CMyMenuLeftListCtrl* list, int row) {
        list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    }
    // The button is used without a null check, so the id must be one that the dialog has a button
    // for.
    bool Enabled(CMyMenu& dialog, int id) { return dialog.GetButton(id)->isEnabled(); }
};

// Entries 2 and 9 leave the left list for the right one, but the separator stays on the left as it
// can be added again: 15 catalogue entries less 2 give the 13 names expected.
TEST_F(MyMenuDialogTest, TheStoredRowFillsBothLists) {
    ScratchOptions options(QStringLiteral("2\\0\\9\\"));
    CMyMenu dialog;
    EXPECT_EQ(RowsOf(dialog.GetRightList()), (QStringList{"New folder", "-", "Undo"}));
    EXPECT_EQ(
        RowsOf(dialog.GetLeftList()),
        (QStringList{"Separator", "New note with template", "Open", "Save as", "Import", "Export",
                     "Send to", "Print", "Redo", "Cut", "Copy", "Paste", "Delete"}));
    EXPECT_EQ(dialog.GetSeparatorCount(), 1);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Customize My Menu"));
    // The designed layout, with the lists widened by as much as their names need and what lies
    // right of each list moved over by that.
    const int grow = dialog.GetLeftList()->width() - 226;
    EXPECT_GE(grow, 0);
    // Both lists grow by the same amount, so what lies between them moves by one grow and what
    // lies at or beyond the right list's far edge by two. With grow 10 the window is 571 wide and
    // the right list runs from 311 for 236 pixels, which leaves the same 24 pixel margin as with
    // grow 0.
    EXPECT_EQ(dialog.size(), QSize(551 + 2 * grow, CaptionHeight + 354));
    EXPECT_EQ(dialog.GetLeftList()->geometry(), QRect(24, 36, 226 + grow, 266));
    EXPECT_EQ(dialog.GetRightList()->geometry(), QRect(301 + grow, 35, 226 + grow, 266));
    EXPECT_EQ(dialog.GetButton(CMyMenu::kAddButton)->geometry(), QRect(262 + grow, 140, 27, 27));
    EXPECT_EQ(dialog.GetButton(CMyMenu::kUpButton)->geometry(), QRect(484 + 2 * grow, 12, 20, 20));
    EXPECT_EQ(dialog.GetButton(IDOK)->geometry(), QRect(345 + 2 * grow, 311, 86, 26));
    for (int id :
         {CMyMenu::kAddButton, CMyMenu::kRemoveButton, CMyMenu::kUpButton, CMyMenu::kDownButton})
        EXPECT_FALSE(Enabled(dialog, id)) << id;
}

// Shown, each list has room for every entry's icon and whole name beside its scroll bar, with
// any entry moved to the other list (the longest names in both).
TEST_F(MyMenuDialogTest, EveryNameShowsWholeInEitherList) {
    // Entries 1 and 4 with a separator between them put the longest name on the right, so neither
    // list can get its width from its own rows alone.
    ScratchOptions options(QStringLiteral("1\\0\\4\\"));
    CMyMenu dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (const CMyMenuLeftListCtrl* list :
         {dialog.GetLeftList(), static_cast<CMyMenuLeftListCtrl*>(dialog.GetRightList())}) {
        // The scroll bar's width is taken off whether or not the bar is showing, so that a name
        // still fits once moved entries make the list long enough to scroll.
        const int room = list->width() - 2 * list->frameWidth() -
                         list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
        // An empty list would pass the loop below without checking a single name.
        ASSERT_GT(list->count(), 0);
        for (int row = 0; row < list->count(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            EXPECT_LE(list->sizeHintForIndex(index).width(), room)
                << RowsOf(list)[row].toStdString();
            EXPECT_LE(list->sizeHintForIndex(index).width(), list->viewport()->width())
                << RowsOf(list)[row].toStdString();
        }
    }
    // The right list holds the longest name, the left list lists the rest: both got its room.
    EXPECT_EQ(RowsOf(dialog.GetRightList()),
              (QStringList{"New note with template", "-", "Save as"}));
    EXPECT_EQ(dialog.GetLeftList()->width(), dialog.GetRightList()->width());
    // The halves do not overlap: left list, the move buttons, right list, then the window's edge.
    const QRect left = dialog.GetLeftList()->geometry();
    const QRect add = dialog.GetButton(CMyMenu::kAddButton)->geometry();
    const QRect right = dialog.GetRightList()->geometry();
    // QRect::right() is the last pixel inside the rectangle, so a strict comparison lets two
    // neighbours touch but not share a column.
    EXPECT_LT(left.right(), add.left());
    EXPECT_LT(add.right(), right.left());
    EXPECT_LE(right.right() + 24, dialog.width());
    EXPECT_LE(dialog.GetButton(IDCANCEL)->geometry().right(), right.right());
    EXPECT_GE(dialog.GetButton(CMyMenu::kUpButton)->geometry().left(), right.left());
}

// The separator can be added 15 times. The fifteenth takes its entry off the left list, and the
// entry returns as soon as the count falls to 14.
TEST_F(MyMenuDialogTest, FifteenSeparatorsTakeItFromTheLeftAndRemovingOneBringsItBack) {
    ScratchOptions options;
    CMyMenu dialog;
    for (int i = 0; i < 15; ++i) {
        // Checked before each move, so the separator must still be offered when 14 of them are
        // already on the right.
        ASSERT_EQ(dialog.GetLeftList()->ItemIndex(0), 0) << i;
        Select(dialog.GetLeftList(), 0);
        dialog.OnBnClickedRight();
    }
    EXPECT_EQ(dialog.GetSeparatorCount(), 15);
    EXPECT_EQ(dialog.GetLeftList()->count(), 14);
    EXPECT_EQ(dialog.GetLeftList()->ItemIndex(0), 1);
    EXPECT_EQ(dialog.GetMyMenuText(), QString(QStringLiteral("0\\")).repeated(15));
    // A row in the middle is removed, so the selection can stay at row 4, now held by the
    // separator that followed. Removing the last row instead moves the selection up, as the next
    // test shows.
    Select(dialog.GetRightList(), 4);
    dialog.OnBnClickedLeft();
    EXPECT_EQ(dialog.GetSeparatorCount(), 14);
    EXPECT_EQ(dialog.GetLeftList()->ItemIndex(0), 0);
    EXPECT_EQ(dialog.GetRightList()->SelectedRow(), 4);
}

TEST_F(MyMenuDialogTest, AddingAndRemovingKeepsCatalogueOrderOnTheLeft) {
    ScratchOptions options(QStringLiteral("9\\"));
    CMyMenu dialog;
    // "Open" is row 3 of the left list: separator, new note, new folder, open.
    Select(dialog.GetLeftList(), 3);
    dialog.OnBnClickedRight();
    // An added entry goes to the end of the row, so the text is in the order of the right list and
    // not of the catalogue.
    EXPECT_EQ(dialog.GetMyMenuText(), QStringLiteral("9\\3\\"));
    EXPECT_FALSE(RowsOf(dialog.GetLeftList()).contains(QStringLiteral("Open")));
    EXPECT_EQ(dialog.GetLeftList()->SelectedRow(), 3);  // the next entry
    // The two lists share one selection in effect: selecting on one side turns off the button that
    // moves entries from the other side.
    EXPECT_TRUE(Enabled(dialog, CMyMenu::kAddButton));
    EXPECT_FALSE(Enabled(dialog, CMyMenu::kRemoveButton));

    Select(dialog.GetRightList(), 1);
    dialog.OnBnClickedLeft();
    EXPECT_EQ(dialog.GetMyMenuText(), QStringLiteral("9\\"));
    // The entry goes back to its catalogue place and not to the end: entries 0, 1 and 2 are on the
    // left, so entry 3 lands on row 3.
    EXPECT_EQ(RowsOf(dialog.GetLeftList()).indexOf(QStringLiteral("Open")), 3);
    EXPECT_EQ(dialog.GetRightList()->SelectedRow(), 0);  // the last row left
    EXPECT_TRUE(Enabled(dialog, CMyMenu::kRemoveButton));
    EXPECT_FALSE(Enabled(dialog, CMyMenu::kAddButton));

    // Removing the only row leaves nothing selected on the right.
    dialog.OnBnClickedLeft();
    EXPECT_EQ(dialog.GetRightList()->count(), 0);
    EXPECT_EQ(dialog.GetRightList()->SelectedRow(), -1);
    // The catalogue is complete on the left again, with 14 commands and the separator.
    EXPECT_EQ(dialog.GetLeftList()->count(), 15);
    EXPECT_EQ(dialog.GetMyMenuText(), QString());
    // Nothing selected: nothing moves.
    dialog.GetLeftList()->clearSelection();
    dialog.OnBnClickedRight();
    EXPECT_EQ(dialog.GetMyMenuText(), QString());
}

// Moves at either end must leave both text and selection as they were, without wrapping round. A
// move in the middle swaps two neighbours and the selection follows the moved entry.
TEST_F(MyMenuDialogTest, UpOnTheFirstAndDownOnTheLastChangeNothing) {
    ScratchOptions options(QStringLiteral("1\\2\\3\\"));
    CMyMenu dialog;
    CMyMenuRightListCtrl* right = dialog.GetRightList();
    Select(right, 0);
    dialog.OnBnClickedUp();
    EXPECT_EQ(dialog.GetMyMenuText(), QStringLiteral("1\\2\\3\\"));
    EXPECT_EQ(right->SelectedRow(), 0);
    Select(right, 2);
    dialog.OnBnClickedDown();
    EXPECT_EQ(dialog.GetMyMenuText(), QStringLiteral("1\\2\\3\\"));
    // Entry 2 goes from row 1 to row 0, giving 2, 1, 3. It is now first, so Up goes off and Down
    // stays on, and the Down click that follows works on the same entry without a new selection.
    Select(right, 1);
    dialog.OnBnClickedUp();
    EXPECT_EQ(dialog.GetMyMenuText(), QStringLiteral("2\\1\\3\\"));
    EXPECT_EQ(right->SelectedRow(), 0);
    EXPECT_FALSE(Enabled(dialog, CMyMenu::kUpButton));
    EXPECT_TRUE(Enabled(dialog, CMyMenu::kDownButton));
    dialog.OnBnClickedDown();
    EXPECT_EQ(dialog.GetMyMenuText(), QStringLiteral("1\\2\\3\\"));
    EXPECT_EQ(right->SelectedRow(), 1);
    EXPECT_TRUE(Enabled(dialog, CMyMenu::kUpButton));
    EXPECT_TRUE(Enabled(dialog, CMyMenu::kDownButton));
    // With no row selected both handlers must return without touching the row.
    right->clearSelection();
    dialog.OnBnClickedDown();
    dialog.OnBnClickedUp();
    EXPECT_EQ(dialog.GetMyMenuText(), QStringLiteral("1\\2\\3\\"));
}

TEST_F(MyMenuDialogTest, DoubleClicksAddOnTheLeftAndRemoveOnTheRight) {
    ScratchOptions options(QStringLiteral("5\\"));
    CMyMenu dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    CMyMenuLeftListCtrl* left = dialog.GetLeftList();
    // With entry 5 on the right, the rows of the left list after "Import" move up by one, which
    // puts entry 10 on row 9. The text is checked before the click, so a changed catalogue fails
    // here and not in the results below.
    const QPoint redo = left->visualItemRect(left->item(9)).center();  // "Redo"
    ASSERT_EQ(left->item(9)->text(), QStringLiteral("Redo"));
    // The single click comes first to show that it selects the entry and turns the button on
    // without moving it. Clicks go to the viewport because that is the widget of a scrolling list
    // that receives the mouse.
    QTest::mouseClick(left->viewport(), Qt::LeftButton, {}, redo);
    EXPECT_TRUE(Enabled(dialog, CMyMenu::kAddButton));
    QTest::mouseDClick(left->viewport(), Qt::LeftButton, {}, redo);
    EXPECT_EQ(dialog.GetMyMenuText(), QStringLiteral("5\\10\\"));
    CMyMenuRightListCtrl* right = dialog.GetRightList();
    const QPoint first = right->visualItemRect(right->item(0)).center();
    QTest::mouseClick(right->viewport(), Qt::LeftButton, {}, first);
    EXPECT_TRUE(Enabled(dialog, CMyMenu::kRemoveButton));
    QTest::mouseDClick(right->viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(dialog.GetMyMenuText(), QStringLiteral("10\\"));
}

TEST_F(MyMenuDialogTest, ArrowKeysOnAButtonDoNothingAndInTheRightListMoveTheButtons) {
    ScratchOptions options(QStringLiteral("1\\2\\3\\"));
    CMyMenu dialog;
    dialog.show();
    // Keyboard focus needs an active window, so being exposed is not enough here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QPushButton* ok = dialog.GetButton(IDOK);
    ok->setFocus();
    // Qt's buttons pass the focus to a neighbouring button on an arrow key by default, which is
    // why the focus is checked after both keys.
    QTest::keyClick(ok, Qt::Key_Down);
    QTest::keyClick(ok, Qt::Key_Up);
    EXPECT_TRUE(ok->hasFocus());
    CMyMenuRightListCtrl* right = dialog.GetRightList();
    right->setFocus();
    Select(right, 0);
    QTest::keyClick(right, Qt::Key_Down);
    EXPECT_EQ(right->SelectedRow(), 1);
    // The button state may follow the selection by way of the event loop, so it is waited for, up
    // to two seconds. The other two buttons are read once that has happened.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Enabled(dialog, CMyMenu::kUpButton); }, 2000));
    EXPECT_TRUE(Enabled(dialog, CMyMenu::kDownButton));
    EXPECT_TRUE(Enabled(dialog, CMyMenu::kRemoveButton));
}

// The program's main frame with its toolbar.
class FrameWithToolBar {
public:
    FrameWithToolBar() {
        // The cast gives null for a pane of another type, so a test must check the pane before
        // calling RowButtons, which uses it unchecked.
        pane = qobject_cast<CKavelToolBarPane*>(window.GetToolBarPane());
        window.show();
        QCoreApplication::processEvents();
    }
    // Walks every possible position and counts those that hold a button, so a gap in the middle
    // does not end the count.
    int RowButtons() {
        int n = 0;
        for (int p = 0; p < CKavelToolBar::kMaxRowButtons; ++p)
            if (pane->GetToolBar().GetMyMenuButton(p)) ++n;
        return n;
    }

    CMainFrame window;
    CKavelToolBarPane* pane = nullptr;
};

// Number 15 is past the last catalogue entry, 14, so it gets neither a button nor a row. It stays
// in the stored text until OK writes the row back from the list, which turns 15, 1, 4 into 1, 4
// even with no edit made.
TEST_F(MyMenuDialogTest, OkStoresTheRowAndRebuildsTheToolbarCancelKeepsAll) {
    ScratchOptions options(QStringLiteral("15\\1\\4\\"));
    FrameWithToolBar frame;
    ASSERT_NE(frame.pane, nullptr);
    EXPECT_EQ(frame.RowButtons(), 2);
    {
        CMyMenu dialog;
        Select(dialog.GetRightList(), 0);
        dialog.OnBnClickedLeft();
        // DoModal blocks until the dialog closes, so the click is queued beforehand and runs
        // inside the modal loop.
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.GetButton(IDCANCEL)->click(); });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(options->m_values.myMenu, QStringLiteral("15\\1\\4\\"));
    EXPECT_EQ(frame.RowButtons(), 2);
    {
        CMyMenu dialog;
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.GetButton(IDOK)->click(); });
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    EXPECT_EQ(options->m_values.myMenu, QStringLiteral("1\\4\\"));  // "15" is gone
    EXPECT_EQ(options->m_myMenuList, (QStringList{"1", "4"}));
    EXPECT_EQ(frame.RowButtons(), 2);
    {
        // Each pass removes row 0, since the second entry moves up once the first is gone.
        CMyMenu dialog;
        for (int i = 0; i < 2; ++i) {
            Select(dialog.GetRightList(), 0);
            dialog.OnBnClickedLeft();
        }
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.GetButton(IDOK)->click(); });
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    // An empty row is a valid choice: it is stored as an empty text, and the toolbar loses its row
    // buttons and its more button.
    EXPECT_EQ(options->m_values.myMenu, QString());
    EXPECT_EQ(frame.RowButtons(), 0);
    EXPECT_EQ(frame.pane->GetToolBar().GetMoreButton(), nullptr);
}

// No frame is built here, so OK closes the dialog with its usual result but the edit is dropped.
TEST_F(MyMenuDialogTest, WithoutAMainWindowOkStoresNothing) {
    ScratchOptions options(QStringLiteral("3\\"));
    CMyMenu dialog;
    Select(dialog.GetRightList(), 0);
    dialog.OnBnClickedLeft();
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.GetButton(IDOK)->click(); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(options->m_values.myMenu, QStringLiteral("3\\"));
}

TEST_F(MyMenuDialogTest, HostileStoredTextsShowOnlyWhatTheyName) {
    QString forty;
    for (int i = 0; i < 40; ++i) forty += QStringLiteral("0\\");
    // Numbers outside the catalogue are skipped and repeated commands are kept, so the first text
    // leaves three rows of entry 1. Text that is no number reads as 0, which makes "x" a
    // separator. The 40 separators all show, as the limit of 15 applies to adding and not to
    // reading.
    const struct {
        QString stored;
        int rows;
        int separators;
    } cases[] = {
        {QStringLiteral("15\\-1\\99999999999\\1\\1\\1\\"), 3, 0},
        {forty, 40, 40},
        {QStringLiteral("3\\\\4\\"), 1, 0},  // stops at the empty element
        {QStringLiteral("3\\4"), 1, 0},      // and where no backslash follows
        {QString(200, QChar(u'7')) + u'\\', 0, 0},
        {QStringLiteral("x\\"), 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        ScratchOptions options(c.stored);
        CMyMenu dialog;
        EXPECT_EQ(dialog.GetRightList()->count(), c.rows);
        EXPECT_EQ(dialog.GetSeparatorCount(), c.separators);
        const int leftRows = dialog.GetLeftList()->count();
        // Repeated entries must not be taken off the left list more than once, nor may the list
        // exceed the 15 catalogue entries.
        EXPECT_GE(leftRows, 0);
        EXPECT_LE(leftRows, 15);
    }
}

TEST_F(MyMenuDialogTest, TheToolbarsRightClickRunsTheDialog) {
    ScratchOptions options;
    FrameWithToolBar frame;
    ASSERT_NE(frame.pane, nullptr);
    CKavelToolBar& bar = frame.pane->GetToolBar();
    bool shown = false;
    // Queued before the click, because the click does not return while the dialog is open. The
    // flag is set only if the active modal widget is this dialog, so another window would fail the
    // test.
    QTimer::singleShot(0, &bar, [&shown] {
        if (auto* dialog = qobject_cast<CMyMenu*>(QApplication::activeModalWidget())) {
            shown = true;
            dialog->GetButton(IDCANCEL)->click();
        }
    });
    // The point lies 5 pixels past the toolbar's fixed part, where the customizable row begins.
    kavel_app_test::SendClick(&bar, QPoint(bar.GetFixedWidth() + 5, 10), Qt::RightButton);
    EXPECT_TRUE(shown);
}

}  // namespace
