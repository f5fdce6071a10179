// The line-spacing pop-up: switching types converts through the font size, the list item of a
// value, the clamps of Init, the lists' place, choosing an item, a press on the other button
// while a list is open, the keyboard never pressing a button, and the values under a locale
// whose decimal separator is a comma.

#include "Note/NoteLineSpaceDlg.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// Keeps the reports in arrival order, so a test can count them as well as read them. Tests that
// measure a single step clear the vector first, because opening a list can already have reported a
// change of type.
class Recorder : public CNoteLineSpaceDlg::INoteLineSpaceDlgListener {
public:
    void onLineSpaceChanged(int type, float value) override { reports.emplace_back(type, value); }
    std::vector<std::pair<int, float>> reports;
};

class LineSpaceDlgTest : public ::testing::Test {
protected:
    // The dialog gets the fixture's members by pointer, the owner in its constructor and the
    // recorder as listener. TearDown runs before the fixture's members are destroyed, so deleting
    // the dialog there means it goes while both still exist.
    void SetUp() override {
        owner_.setGeometry(100, 100, 200, 200);
        owner_.show();
        dlg_ = new CNoteLineSpaceDlg(&owner_);
        dlg_->SetListener(&recorder_);
        dlg_->setGeometry(120, 150, 149, 54);
    }
    void TearDown() override { delete dlg_; }

    // Answers -1 both when nothing is selected and when several items are, so a test expecting a
    // row also proves that the selection is a single item.
    int SelectedRow(CNoteLineSpaceListboxDlg& list) {
        const QList<QListWidgetItem*> selected = list.GetList().selectedItems();
        return selected.size() == 1 ? list.GetList().row(selected.front()) : -1;
    }

    QWidget owner_;
    CNoteLineSpaceDlg* dlg_ = nullptr;
    Recorder recorder_;
};

TEST_F(LineSpaceDlgTest, SwitchingTypesConvertsThroughTheFontSize) {
    struct Row {
        int type;
        float value;
        float font;
        int newType;
        float expected;
    };
    // How the expected values come about: 24 / 12 = 2.0 and 1.5 * 12 = 18. 100 / 12 is about 8.3
    // and is cut to the largest factor 2.0, while 2.0 * 100 = 200 is cut to 128. 5 / 12 is about
    // 0.417 and becomes 0.4, one decimal. 1 / 100 = 0.01 is raised to the smallest factor 0.1.
    // With font size 0 the 24 is carried over unconverted and then clamped to 2.0, whereas 1.5
    // already lies in the fixed range and stays as it is, without rounding to a whole number.
    const Row rows[] = {
        {0, 24, 12, 1, 2.0f},
        {1, 1.5f, 12, 0, 18.0f},
        {0, 100, 12, 1, 2.0f},
        {1, 2.0f, 100, 0, 128},
        {0, 5, 12, 1, 0.4f},
        {0, 1, 100, 1, 0.1f},
        // A font size that gives no conversion keeps the value in the new range.
        {0, 24, 0, 1, 2.0f},
        {1, 1.5f, 0, 0, 1.5f},
        {1, 1.5f, std::numeric_limits<float>::quiet_NaN(), 0, 1.5f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.value) + " at " + std::to_string(row.font));
        // Cleared before Init and not after it, so the single report expected below also shows
        // that Init itself reports nothing.
        recorder_.reports.clear();
        dlg_->Init(row.type, row.value, row.font);
        if (row.newType == 1)
            dlg_->OnClickedLineSpaceMagnificationBtn();
        else
            dlg_->OnClickedLineSpaceFixedBtn();
        EXPECT_EQ(dlg_->GetType(), row.newType);
        EXPECT_FLOAT_EQ(dlg_->GetValue(), row.expected);
        ASSERT_EQ(recorder_.reports.size(), 1u);
        EXPECT_EQ(recorder_.reports[0].first, row.newType);
        EXPECT_FLOAT_EQ(recorder_.reports[0].second, row.expected);
        EXPECT_EQ(dlg_->GetFixedButton().GetChecked(), row.newType == 0 ? 1 : 0);
        EXPECT_EQ(dlg_->GetMagnificationButton().GetChecked(), row.newType == 1 ? 1 : 0);
    }
    // The button of the current type only opens its list.
    recorder_.reports.clear();
    // Type 0 is set again and its own button clicked, so there is nothing to convert: the list
    // must open without a report.
    dlg_->Init(0, 24, 12);
    dlg_->OnClickedLineSpaceFixedBtn();
    EXPECT_TRUE(recorder_.reports.empty());
    EXPECT_TRUE(dlg_->GetFixedList().isVisible());
}

TEST_F(LineSpaceDlgTest, InitClampsAndSelectsTheValuesItem) {
    struct Row {
        int type;
        float value;
        float clamped;
        int fixedRow;
        int magnificationRow;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Fixed items start at 1 and go up by 1, so value 128 is row 127. Factors start at 0.1 and go
    // up by 0.1, so 2.0 is row 19 and 0.3 is row 2. 12.7 stays the value but selects the item 12
    // at row 11, cut and not rounded up to 13. NaN ends at the lower limit 0.1, and -5 at the
    // lower limit 1.
    const Row rows[] = {
        {1, 2.0f, 2.0f, -1, 19}, {0, 12.7f, 12.7f, 11, -1}, {0, 300, 128, 127, -1},
        {1, 0.05f, 0.1f, -1, 0}, {1, 0.3f, 0.3f, -1, 2},    {1, nan, 0.1f, -1, 0},
        {0, -5, 1, 0, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        // One dialog serves all the rows, so a selection left by the row before could otherwise
        // pass for the one Init has to make.
        dlg_->GetFixedList().GetList().clearSelection();
        dlg_->GetMagnificationList().GetList().clearSelection();
        dlg_->Init(row.type, row.value, 12);
        EXPECT_FLOAT_EQ(dlg_->GetValue(), row.clamped);
        // The flag is 1 after Init although no list has been shown yet. It says that a list is
        // meant to be open, not that one is visible, and OnDeactivate goes by it.
        EXPECT_EQ(dlg_->GetListOpen(), 1);
        // A -1 in the table means that this list is not looked at for the row. It does not claim
        // that the list has no selection.
        if (row.fixedRow >= 0) {
            EXPECT_EQ(SelectedRow(dlg_->GetFixedList()), row.fixedRow);
        }
        if (row.magnificationRow >= 0) {
            EXPECT_EQ(SelectedRow(dlg_->GetMagnificationList()), row.magnificationRow);
        }
    }
    // A type it does not know checks neither button and selects nothing.
    dlg_->GetFixedList().GetList().clearSelection();
    dlg_->Init(5, 1, 12);
    EXPECT_EQ(dlg_->GetFixedButton().GetChecked(), 0);
    EXPECT_EQ(dlg_->GetMagnificationButton().GetChecked(), 0);
    EXPECT_EQ(SelectedRow(dlg_->GetFixedList()), -1);
    // With an unknown type there is no list to take a value from, so a choice reports nothing. The
    // recorder has not been cleared in this test, so the check also covers the Init calls above.
    dlg_->OnItemChosen();
    EXPECT_TRUE(recorder_.reports.empty());
}

TEST_F(LineSpaceDlgTest, TheListOpensAtTheButtonsRightEdge) {
    dlg_->show();
    dlg_->Init(1, 1.0f, 12);
    dlg_->OnClickedLineSpaceFixedBtn();
    CLineSpaceButton& button = dlg_->GetFixedButton();
    // width() is one past the button's last column, so the list begins directly beside the button,
    // one pixel below its top. The point is turned into screen coordinates because the list's
    // geometry is compared as that of a window of its own.
    const QPoint corner = button.mapToGlobal(QPoint(button.width(), 1));
    EXPECT_EQ(dlg_->GetFixedList().geometry(), QRect(corner, QSize(64, 192)));
    EXPECT_TRUE(dlg_->GetFixedList().isVisible());
    EXPECT_FALSE(dlg_->GetMagnificationList().isVisible());
    // Type 0 is current after the click before, so this click switches the type as well as the
    // list. One list has to be hidden when the other opens.
    dlg_->OnClickedLineSpaceMagnificationBtn();
    CLineSpaceButton& other = dlg_->GetMagnificationButton();
    EXPECT_EQ(dlg_->GetMagnificationList().geometry(),
              QRect(other.mapToGlobal(QPoint(other.width(), 1)), QSize(64, 192)));
    EXPECT_FALSE(dlg_->GetFixedList().isVisible());
}

TEST_F(LineSpaceDlgTest, AChoiceReportsAndHidesEverything) {
    dlg_->show();
    dlg_->Init(0, 10, 12);
    dlg_->OnClickedLineSpaceFixedBtn();
    recorder_.reports.clear();
    QListWidget& list = dlg_->GetFixedList().GetList();
    // Item views take mouse events on their viewport, and visualItemRect answers in the viewport's
    // coordinates, so the click goes there. The row clicked is the one Init made current for 10.
    // Choosing the value already set still has to report it and close everything.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.item(list.currentRow())).center());
    ASSERT_EQ(recorder_.reports.size(), 1u);
    EXPECT_EQ(recorder_.reports[0].first, 0);
    EXPECT_FLOAT_EQ(recorder_.reports[0].second, 10.0f);
    EXPECT_EQ(dlg_->GetListOpen(), 0);
    EXPECT_FALSE(dlg_->isVisible());
    EXPECT_FALSE(dlg_->GetFixedList().isVisible());
    EXPECT_FALSE(dlg_->GetMagnificationList().isVisible());
}

TEST_F(LineSpaceDlgTest, APressOnTheOtherButtonWhileAListIsOpenSwitchesType) {
    dlg_->show();
    dlg_->Init(0, 24, 12);
    dlg_->OnClickedLineSpaceFixedBtn();
    CLineSpaceButton& magnification = dlg_->GetMagnificationButton();
    // The list lost the focus to a press on the pop-up's other button.
    dlg_->GetFixedList().OnDeactivate(magnification.mapToGlobal(QPoint(40, 10)));
    EXPECT_EQ(dlg_->GetType(), 1);
    EXPECT_FLOAT_EQ(dlg_->GetValue(), 2.0f);
    EXPECT_TRUE(dlg_->GetMagnificationList().isVisible());
    EXPECT_FALSE(dlg_->GetFixedList().isVisible());
    // A press on its own button's type changes nothing; one far away closes everything.
    dlg_->GetMagnificationList().OnDeactivate(magnification.mapToGlobal(QPoint(40, 10)));
    EXPECT_EQ(dlg_->GetType(), 1);
    // Whether the press before left the list open is not checked, so this click opens it again and
    // the far press starts from a visible list.
    dlg_->OnClickedLineSpaceMagnificationBtn();
    dlg_->GetMagnificationList().OnDeactivate(QPoint(5000, 5000));
    EXPECT_FALSE(dlg_->isVisible());
    EXPECT_EQ(dlg_->GetListOpen(), 0);
}

TEST_F(LineSpaceDlgTest, ThePopupLosingTheFocusHidesUnlessItStillMatters) {
    const QPoint inside = dlg_->mapToGlobal(QPoint(10, 10));
    // A list meant to be open and the pointer on the pop-up: it stays.
    dlg_->Init(0, 12, 12);
    dlg_->show();
    dlg_->OnDeactivate(inside);
    EXPECT_TRUE(dlg_->isVisible());
    // No list shown and the pointer elsewhere: it hides.
    dlg_->OnDeactivate(QPoint(5000, 5000));
    EXPECT_FALSE(dlg_->isVisible());
    // Nothing meant to be open: it hides with its lists wherever the pointer is.
    dlg_->show();
    dlg_->OnClickedLineSpaceFixedBtn();
    // Set after the click, so the list is on the screen while the flag says none is meant to be
    // open. The flag has to win here, even with the pointer inside the pop-up.
    dlg_->SetListOpen(0);
    dlg_->OnDeactivate(inside);
    EXPECT_FALSE(dlg_->isVisible());
    EXPECT_FALSE(dlg_->GetFixedList().isVisible());
}

TEST_F(LineSpaceDlgTest, APressElsewhereAnotherFocusOrTheOwnerHidingClosesIt) {
    // The pop-up never takes the focus: a press outside it is where it loses its activation.
    QPushButton toggle(&owner_);
    toggle.setGeometry(0, 0, 40, 30);
    QLineEdit other(&owner_);
    other.setGeometry(0, 160, 100, 30);
    toggle.show();
    other.show();
    // A press on this button must leave the pop-up open, while a press on the line edit, a child
    // of the same owner, must close it.
    dlg_->SetToggleButton(&toggle);
    struct Step {
        const char* what;
        bool listOpen;
        std::function<void()> act;
        bool staysOpen;
    };
    // Each step runs against a freshly opened pop-up. The two that hide the owner or press
    // elsewhere with a list open also show that the list goes along with the pop-up.
    const Step steps[] = {
        {"a press on the owner's toggle", false,
         [&] { QTest::mousePress(&toggle, Qt::LeftButton); }, true},
        {"a press on the pop-up", false,
         [&] { QTest::mousePress(&dlg_->GetFixedButton(), Qt::LeftButton); }, true},
        {"a press elsewhere", false, [&] { QTest::mousePress(&other, Qt::LeftButton); }, false},
        {"a press elsewhere with a list open", true,
         [&] { QTest::mousePress(&other, Qt::LeftButton); }, false},
        {"another control taking the focus", false, [&] { other.setFocus(); }, false},
        {"the owner hiding", true, [&] { owner_.hide(); }, false},
    };
    for (const Step& step : steps) {
        owner_.show();
        // Undoes what an earlier step may have left: a button still held down, or the focus in the
        // line edit. With the focus already there, other.setFocus() would be no change and the
        // focus step would test nothing. The owner is shown again on every round for the same
        // reason.
        QTest::mouseRelease(&other, Qt::LeftButton);
        other.clearFocus();
        toggle.setFocus();
        dlg_->Init(0, 12, 12);
        dlg_->show();
        if (step.listOpen) dlg_->OnClickedLineSpaceFixedBtn();
        // Init leaves the flag at 1, so it has to be set after Init for the steps without a list
        // to run with 0.
        dlg_->SetListOpen(step.listOpen ? 1 : 0);
        step.act();
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg_->isVisible(), step.staysOpen) << step.what;
        if (!step.staysOpen) {
            EXPECT_FALSE(dlg_->GetFixedList().isVisible()) << step.what;
        }
        // The steps that leave the pop-up open would otherwise hand it on to the next one.
        dlg_->CloseAll();
    }
}

TEST_F(LineSpaceDlgTest, ReturnAndSpaceNeverPressAButton) {
    dlg_->show();
    CLineSpaceButton& button = dlg_->GetFixedButton();
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(&button, key);
    EXPECT_EQ(clicks.count(), 0);
    // The mouse click shows that the spy is connected and the button works, so the count of 0
    // above really comes from the keys being ignored.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(LineSpaceDlgTest, ValuesAreTheSameUnderACommaLocale) {
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied before the locale changes. The test needs de_DE.UTF-8 on the machine and fails
    // without it.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    dlg_->show();
    dlg_->Init(1, 1.5f, 12);
    dlg_->OnClickedLineSpaceMagnificationBtn();
    recorder_.reports.clear();
    QListWidget& list = dlg_->GetMagnificationList().GetList();
    // Row 14 is the factor (14 + 1) / 10 = 1.5. Number parsing that follows the C locale would
    // stop at the point of "1.5" under a decimal comma and give 1. The second report below gets
    // the same 1.5 by conversion, 18 / 12.
    list.setCurrentRow(14);
    dlg_->OnItemChosen();
    dlg_->Init(0, 18, 12);
    dlg_->OnClickedLineSpaceMagnificationBtn();
    // Restored before the checks, because a failing ASSERT leaves the function at once and the
    // tests after it would run under the comma locale.
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_EQ(recorder_.reports.size(), 2u);
    EXPECT_FLOAT_EQ(recorder_.reports[0].second, 1.5f);
    EXPECT_FLOAT_EQ(recorder_.reports[1].second, 1.5f);
    EXPECT_EQ(list.item(14)->text(), QStringLiteral("   1.5"));
}

}  // namespace

namespace {

TEST(LineSpaceButtonLabel, EachLabelHasRoomBeforeTheArrow) {
    // The width between the label's left edge and the arrow, less a gap of 4 pixels. LabelFont is
    // given the text because its size depends on it: a label too wide for this room has to get a
    // smaller font.
    const int room = CLineSpaceButton::kArrowLeft - 4 - CLineSpaceButton::kLabelLeft;
    for (const char* label : {"Fixed", "Magnification", "Magnification 0.7"}) {
        const QString text = QString::fromLatin1(label);
        EXPECT_LE(QFontMetrics(CLineSpaceButton::LabelFont(text)).horizontalAdvance(text), room)
            << label;
    }
    // A short label keeps the 12 points.
    EXPECT_EQ(CLineSpaceButton::LabelFont(QStringLiteral("Fixed")).pointSize(), 12);
}

TEST_F(LineSpaceDlgTest, ThePointerOnAChoiceOpensItsListAndItsItemSetsItsType) {
    dlg_->show();
    dlg_->Init(0, 12.0f, 12);  // fixed spacing
    // As a menu's submenu: the pointer on "Magnification" opens its list, the type unchanged.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // The event is sent straight to the button, so the result does not depend on where the real
    // mouse pointer is.
    QCoreApplication::sendEvent(&dlg_->GetMagnificationButton(), &enter);
    EXPECT_TRUE(dlg_->GetMagnificationList().isVisible());
    EXPECT_FALSE(dlg_->GetFixedList().isVisible());
    EXPECT_TRUE(recorder_.reports.empty());
    // Its 0.7 sets the multiple spacing 0.7.
    QListWidget& factors = dlg_->GetMagnificationList().GetList();
    // Row 6 is the factor (6 + 1) / 10 = 0.7. The current type is still 0, so the 1 in the report
    // has to come from the list the item belongs to. Emitting itemClicked by hand stands for the
    // mouse click and runs whatever is connected to that signal.
    factors.setCurrentRow(6, QItemSelectionModel::ClearAndSelect);
    emit factors.itemClicked(factors.item(6));
    ASSERT_EQ(recorder_.reports.size(), 1u);
    EXPECT_EQ(recorder_.reports[0].first, 1);
    EXPECT_FLOAT_EQ(recorder_.reports[0].second, 0.7f);
    EXPECT_FALSE(dlg_->isVisible());
    // Back on "Fixed", its list opens in turn.
    dlg_->show();
    // The choice above left type 1 at 0.7 and hid the pop-up. With type 1 set again, the pointer
    // on the fixed button has to swap the lists in the other direction.
    dlg_->Init(1, 1.0f, 12);
    QCoreApplication::sendEvent(&dlg_->GetFixedButton(), &enter);
    EXPECT_TRUE(dlg_->GetFixedList().isVisible());
    EXPECT_FALSE(dlg_->GetMagnificationList().isVisible());
}

}  // namespace
