/*
 * Checks the sync feature's three small windows: the toast for a finished sync, the notice with
 * one button and the question asked when no server is set. Layout is compared with sizes worked
 * out from text widths, partly through the dialogs' static helpers. Results are read by running
 * each dialog modally with one user action queued beforehand.
 */
#include "sync/SyncStatusDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

class SyncStatusDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { InitDialogGlobals(); }
};

// The action is queued before DoModal starts and runs inside its event loop; queued afterwards it
// would come too late, as DoModal returns only when the box ends. With the box as the timer's
// context, the call is dropped if the box is destroyed first.
int RunModalWith(CKavelDialog& box, std::function<void()> action) {
    QTimer::singleShot(0, &box, [&box, action] {
        if (!box.isVisible()) return;
        action();
    });
    return box.DoModal();
}

TEST_F(SyncStatusDialogsTest, TheToastSitsAboveTheFramesBottomAndHidesAfterItsTime) {
    QWidget frame;
    frame.setGeometry(100, 50, 1000, 700);
    frame.show();
    CSyncCompleteDialog toast(&frame);
    EXPECT_FALSE(toast.isVisible());
    EXPECT_EQ(toast.GetText(), QStringLiteral("Synchronisation completed"));
    // The toast is 30 pixels wider than its text; the paint test looks for the text 15 pixels in
    // from each side.
    const int width =
        QFontMetrics(CSyncCompleteDialog::ToastFont()).horizontalAdvance(toast.GetText()) + 30;
    EXPECT_EQ(toast.GetToastWidth(), width);

    toast.ShowToastWithTimer();
    ASSERT_TRUE(toast.isVisible());
    const QRect outer = frame.frameGeometry();
    // QRect::right() and bottom() name the last pixel inside, hence the + 1. For an outer frame at
    // 100, 50 of 1000 by 700 the centre is (100 + 1099 + 1) / 2 = 600 and the toast's top is 749 +
    // 1 - 88 = 662, which leaves 41 pixels below its 47.
    const int centre = (outer.left() + outer.right() + 1) / 2;
    EXPECT_EQ(toast.geometry(), QRect(centre - width / 2, outer.bottom() + 1 - 88, width, 47));
    EXPECT_TRUE(toast.GetTimer().isActive());
    // Well under the full two seconds, so that a slow machine does not fail the check.
    EXPECT_GT(toast.GetTimer().remainingTime(), 1500);

    // A second completion 1.5 s into the first: the toast stays, its two seconds start again.
    toast.GetTimer().start(500);
    toast.ShowToastWithTimer();
    EXPECT_TRUE(toast.isVisible());
    // The timer was just set to 500 ms, so more than 1500 left proves that the second call
    // restarted it.
    EXPECT_GT(toast.GetTimer().remainingTime(), 1500);

    toast.OnTimer();
    EXPECT_FALSE(toast.isVisible());
    EXPECT_FALSE(toast.GetTimer().isActive());

    // Shown again after the frame moved: placed over it where it is now.
    frame.move(300, 120);
    toast.ShowToastWithTimer();
    const QRect moved = frame.frameGeometry();
    EXPECT_EQ(toast.geometry().topLeft(),
              QPoint((moved.left() + moved.right() + 1) / 2 - width / 2, moved.bottom() + 1 - 88));
}

TEST_F(SyncStatusDialogsTest, TheToastPaintsItsBandWithTheTextOverIt) {
    QWidget frame;
    frame.setGeometry(0, 0, 800, 600);
    CSyncCompleteDialog toast(&frame);
    // The toast is not shown in this test, so it is given its size by hand.
    toast.resize(toast.GetToastWidth(), 47);
    QImage picture(toast.size(), QImage::Format_ARGB32);
    // Starts from full transparency, so any alpha found afterwards was painted by the toast.
    picture.fill(Qt::transparent);
    toast.render(&picture);
    // The band covers the middle, and the text's white pixels stand in it.
    EXPECT_GT(qAlpha(picture.pixel(picture.width() / 2, 40)), 0);
    int white = 0;
    for (int y = 0; y < 31; ++y)
        for (int x = 15; x < picture.width() - 15; ++x)
            white += picture.pixel(x, y) == qRgba(255, 255, 255, 255) ? 1 : 0;
    // A low limit, not an exact count: only fully white pixels are counted, and how many the text
    // has depends on the font.
    EXPECT_GT(white, 20);
}

TEST_F(SyncStatusDialogsTest, TheNoticesTextTakesALinePerStartedFourHundredPixels) {
    const struct {
        int width, height;
    } cases[] = {{0, 16}, {399, 16}, {400, 32}, {850, 48}, {5000, 208}};
    // The height is 16 for each line, with width / 400 + 1 lines: 399 gives one, 400 already two,
    // 850 three (48) and 5000 thirteen (208).
    for (const auto& c : cases) EXPECT_EQ(CSyncInfoDlg::TextHeight(c.width), c.height) << c.width;

    CSyncInfoDlg box;
    box.m_strTitle = QStringLiteral("Select sync server");
    box.m_strText = QString(300, QLatin1Char('m'));
    box.Prepare();
    const int h = CSyncInfoDlg::TextHeight(
        QFontMetrics(box.QWidget::font()).horizontalAdvance(box.m_strText));
    // Makes sure the long text really takes more than one line; otherwise the positions below
    // would not show that they move with h. With h = 32 the box is 151 high, the line stands at
    // 106 and the button runs from 115 to 141.
    EXPECT_GT(h, 16);
    EXPECT_EQ(box.size(), QSize(458, 119 + h));
    EXPECT_EQ(box.GetTextLabel()->geometry(), QRect(30, 33, 400, h + 2));
    EXPECT_EQ(box.GetSeparator()->geometry(), QRect(0, h + 74, 458, 1));
    EXPECT_EQ(box.GetOkButton()->geometry(), QRect(358, h + 83, 86, 26));
    EXPECT_EQ(box.GetOkButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Select sync server"));
    EXPECT_EQ(box.GetTextLabel()->text(), box.m_strText);
}

// Escape counts as OK here, since the notice has nothing to refuse; only the close box gives
// IDCANCEL. In the question further down Escape cancels.
TEST_F(SyncStatusDialogsTest, TheNoticeEndsWithOkForItsKeysAndCancelForTheCloseBox) {
    const struct {
        const char* name;
        std::function<void(CSyncInfoDlg&)> action;
        int result;
    } cases[] = {
        {"OK", [](CSyncInfoDlg& b) { b.GetOkButton()->click(); }, IDOK},
        {"Enter", [](CSyncInfoDlg& b) { QTest::keyClick(b.GetOkButton(), Qt::Key_Return); }, IDOK},
        {"Escape", [](CSyncInfoDlg& b) { QTest::keyClick(&b, Qt::Key_Escape); }, IDOK},
        {"close box", [](CSyncInfoDlg& b) { b.close(); }, IDCANCEL},
    };
    for (const auto& c : cases) {
        // A new box for each row, so that no result or state is carried over from the last run.
        CSyncInfoDlg box;
        box.m_strText = QStringLiteral("Text");
        EXPECT_EQ(RunModalWith(box, [&] { c.action(box); }), c.result) << c.name;
    }
}

// Pins the width rule on both sides of its limit. Up to 80 the buttons take fixed widths, 89 and
// 86; above it they take the text plus 6. A text of 81 therefore gives a settings button of 87,
// narrower than the 89 for 80.
TEST_F(SyncStatusDialogsTest, TheNotSetUpButtonsFollowTheirTexts) {
    const struct {
        int settings, cancel;
        int settingsWidth, cancelWidth;
    } cases[] = {{70, 50, 89, 86}, {81, 50, 87, 86}, {80, 80, 89, 86}, {100, 120, 106, 126}};
    for (const auto& c : cases) {
        const auto [s, k] = CSyncNoSetDialog::ButtonWidths(c.settings, c.cancel);
        EXPECT_EQ(s, c.settingsWidth) << c.settings;
        EXPECT_EQ(k, c.cancelWidth) << c.cancel;
    }

    CSyncNoSetDialog box;
    box.Prepare();
    EXPECT_EQ(box.size(), QSize(458, 147));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Sync"));
    EXPECT_EQ(
        box.GetTextLabel()->text(),
        QStringLiteral("Sync server is not set. Do you want to change the sync server settings?"));
    EXPECT_EQ(box.GetTextLabel()->geometry(), QRect(86, 33, 340, 30));
    EXPECT_EQ(box.GetSeparator()->geometry(), QRect(0, 102, 458, 1));
    const QRect cancel = box.GetCancelButton()->geometry();
    const QRect settings = box.GetSettingsButton()->geometry();
    // Cancel ends 14 pixels from the right edge of the 458, and the settings button is placed from
    // Cancel's left side, so a wider Cancel pushes it to the left.
    EXPECT_EQ(cancel.right() + 1, 444);
    EXPECT_EQ(cancel.top(), 111);
    EXPECT_EQ(settings.right() + 1, cancel.left() - 10);
    EXPECT_EQ(settings.height(), 26);
    EXPECT_EQ(box.GetSettingsButton()->text(), QStringLiteral("Sync settings"));
    EXPECT_EQ(box.GetCancelButton()->text(), QStringLiteral("Cancel"));
}

// Enter is sent to the dialog itself, not to a button, so the row shows that the settings button
// is the default one.
TEST_F(SyncStatusDialogsTest, TheNotSetUpQuestionsResults) {
    const struct {
        const char* name;
        std::function<void(CSyncNoSetDialog&)> action;
        int result;
    } cases[] = {
        {"Sync settings", [](CSyncNoSetDialog& b) { b.GetSettingsButton()->click(); }, IDOK},
        {"Enter", [](CSyncNoSetDialog& b) { QTest::keyClick(&b, Qt::Key_Return); }, IDOK},
        {"Cancel", [](CSyncNoSetDialog& b) { b.GetCancelButton()->click(); }, IDCANCEL},
        {"Escape", [](CSyncNoSetDialog& b) { QTest::keyClick(&b, Qt::Key_Escape); }, IDCANCEL},
        {"close box", [](CSyncNoSetDialog& b) { b.close(); }, IDCANCEL},
    };
    for (const auto& c : cases) {
        CSyncNoSetDialog box;
        EXPECT_EQ(RunModalWith(box, [&] { c.action(box); }), c.result) << c.name;
    }
}

}  // namespace
