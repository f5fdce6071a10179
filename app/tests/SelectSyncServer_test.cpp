/*
 * Drives a modal chooser with three radio buttons and checks its pixel layout, its selection rules
 * and the result it hands back. The dialog is built from a stored index and then worked with
 * simulated clicks and keys. Because DoModal() blocks until the dialog ends, tests that need its
 * result queue the user's action first and only then enter the modal loop.
 */
#include "sync/SelectSyncServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

class SelectSyncServerTest : public ::testing::Test {
protected:
    void SetUp() override { InitDialogGlobals(); }
};

// The action must be queued before DoModal(), whose event loop then fires the timer. The box is
// the timer's context object, so the timer cannot outlive it.
int RunChooserWith(CKavelDialog& box, std::function<void()> action) {
    QTimer::singleShot(0, &box, [&box, action] {
        if (!box.isVisible()) return;
        action();
    });
    return box.DoModal();
}

TEST_F(SelectSyncServerTest, TheExplanationTakesALinePerStarted292Pixels) {
    // A line is 18 pixels high: 292 still fits one line, 293 starts a second, and 600 is two full
    // lines plus 16 pixels, so 3 * 18 = 54.
    const struct { int width, height; } cases[] = {{1, 18}, {292, 18}, {293, 36}, {600, 54}};
    for (const auto& c : cases)
        EXPECT_EQ(CSelectSyncServer::TextHeight(c.width), c.height) << c.width;

    CSelectSyncServer box(0);
    box.Prepare();
    // The text width depends on the font's metrics, so the offset b is measured here and the
    // controls below the text are expected to shift by it.
    const int b = CSelectSyncServer::TextHeight(
        QFontMetrics(KavelDialogFont(500)).horizontalAdvance(box.GetExplanation()->text()));
    ASSERT_GT(b, 0);
    EXPECT_EQ(box.size(), QSize(340, 174 + b));
    EXPECT_EQ(box.GetExplanation()->geometry(), QRect(24, 20, 292, b));
    const int tops[] = {38, 68, 94};
    const char* labels[] = {"Use local drive only", "Velmora account", "Evernote"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(box.GetRadio(i)->geometry(), QRect(24, b + tops[i], 13, 13)) << i;
        EXPECT_EQ(box.GetLabel(i)->geometry(), QRect(46, b + tops[i], 200, 17)) << i;
        EXPECT_EQ(box.GetLabel(i)->text(), QString::fromLatin1(labels[i]));
    }
    EXPECT_EQ(box.GetSeparator()->geometry(), QRect(0, b + 129, 340, 1));
    EXPECT_EQ(box.GetOkButton()->geometry(), QRect(240, b + 138, 86, 26));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Select sync server"));
}

TEST_F(SelectSyncServerTest, TheStoredChoiceIsSelectedAndTheArrowsGoRoundTheGroup) {
    for (int stored : {-1, 0, 1, 2, 3}) {
        CSelectSyncServer box(stored);
        // Stored values outside 0 to 2 select nothing, which reads back as -1.
        EXPECT_EQ(box.GetCheckedIndex(), stored >= 0 && stored <= 2 ? stored : -1) << stored;
    }
    CSelectSyncServer box(2);
    const struct {
        Qt::Key key;
        int after;
    } steps[] = {{Qt::Key_Up, 1},    {Qt::Key_Up, 0},   {Qt::Key_Up, 2},   {Qt::Key_Down, 0},
                 {Qt::Key_Right, 1}, {Qt::Key_Left, 0}, {Qt::Key_Down, 1}, {Qt::Key_Down, 2}};
    // Starts at 2. The third Up wraps from 0 to 2 and the Down after it wraps from 2 to 0.
    for (const auto& s : steps) {
        QTest::keyClick(box.GetRadio(box.GetCheckedIndex()), s.key);
        EXPECT_EQ(box.GetCheckedIndex(), s.after);
    }
    // With nothing selected the arrows change nothing.
    CSelectSyncServer none(7);
    QTest::keyClick(&none, Qt::Key_Down);
    QTest::keyClick(&none, Qt::Key_Up);
    EXPECT_EQ(none.GetCheckedIndex(), -1);
}

TEST_F(SelectSyncServerTest, ALabelClickSelectsItsButtonAndOkGivesTheChoice) {
    CSelectSyncServer box(0);
    box.Prepare();
    QTest::mouseClick(box.GetLabel(2), Qt::LeftButton);
    EXPECT_EQ(box.GetCheckedIndex(), 2);
    EXPECT_FALSE(box.GetRadio(0)->isChecked());
    EXPECT_EQ(RunChooserWith(box, [&] { box.GetOkButton()->click(); }), IDOK);
    EXPECT_EQ(box.m_nSelection, 2);

    CSelectSyncServer escaped(1);
    EXPECT_EQ(RunChooserWith(escaped, [&] { QTest::keyClick(&escaped, Qt::Key_Escape); }),
              IDCANCEL);
    // Button 1 was preselected, yet Escape leaves -1, so a caller cannot mistake a cancelled
    // dialog for a choice.
    EXPECT_EQ(escaped.m_nSelection, -1);
    CSelectSyncServer closed(1);
    EXPECT_EQ(RunChooserWith(closed, [&] { closed.close(); }), IDCANCEL);
}

TEST_F(SelectSyncServerTest, OkWaitsForAChoice) {
    CSelectSyncServer box(-1);
    EXPECT_FALSE(box.GetOkButton()->isEnabled());
    box.Prepare();
    QTest::mouseClick(box.GetLabel(1), Qt::LeftButton);
    EXPECT_TRUE(box.GetOkButton()->isEnabled());
    EXPECT_EQ(RunChooserWith(box, [&] { QTest::keyClick(box.GetOkButton(), Qt::Key_Return); }),
              IDOK);
    EXPECT_EQ(box.m_nSelection, 1);
}

}  // namespace
