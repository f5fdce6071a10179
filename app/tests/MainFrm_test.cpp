/*
 * Checks the main frame from the outside: what it shows when it opens empty, and how closing it
 * depends on the note windows inside. Each test shows a real frame and waits until it is exposed
 * before reading sizes or visibility. The second test puts its own widget into the frame's MDI
 * area, lets it refuse the close event, then lets it accept.
 */
#include "MainFrm.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTest>

namespace {

TEST(MainFrameTest, TheEmptyFrameShowsItsClientAndPanesAndCloses) {
    CMainFrame frame;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Kavel"));
    EXPECT_GE(frame.width(), 1024);
    EXPECT_GE(frame.height(), 768);
    // No smaller than 1024 x 768.
    frame.resize(640, 480);
    EXPECT_GE(frame.width(), 1024);
    EXPECT_GE(frame.height(), 768);

    QMdiArea* client = frame.GetMdiClient();
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(client->isVisible());
    EXPECT_TRUE(client->subWindowList().isEmpty());
    EXPECT_EQ(frame.GetTabGroups().size(), 1u);

    QStatusBar* status = frame.statusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible());
    for (int i = 0; i < 3; ++i) {
        QWidget* pane = frame.GetStatusPane(i);
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(pane->isVisible()) << i;
        EXPECT_TRUE(frame.GetStatusPaneText(i).isEmpty()) << i;
    }
    EXPECT_EQ(frame.GetStatusPane(0)->width(), 400);
    EXPECT_EQ(frame.GetStatusPane(1)->width(), 144);
    EXPECT_NE(frame.GetStatusProgressBar(), nullptr);
    EXPECT_FALSE(frame.IsStatusProgressEnabled());
    // The last pane takes what is left of the bar.
    EXPECT_GT(frame.GetStatusPane(2)->width(), frame.width() - 400 - 144 - 60);
    EXPECT_EQ(frame.GetStatusPane(3), nullptr);
    EXPECT_EQ(frame.GetStatusPane(-1), nullptr);

    frame.SetStatusText(QStringLiteral("Saved"), 2);
    // Index 3 names no pane, so this text has to be dropped; pane 2 is read next to show that it
    // kept its own.
    frame.SetStatusText(QStringLiteral("ignored"), 3);
    EXPECT_EQ(frame.GetStatusPaneText(2), QStringLiteral("Saved"));

    EXPECT_TRUE(frame.close());
    EXPECT_FALSE(frame.isVisible());
}

// A note window that refuses to close, as one whose user cancels the save prompt.
class StubbornNote : public QWidget {
public:
    bool refuse = true;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (refuse)
            event->ignore();
        else
            event->accept();
    }
};

TEST(MainFrameTest, ANoteWindowThatStaysOpenKeepsTheFrameOpen) {
    CMainFrame frame;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // Made with new because addSubWindow reparents the widget into the subwindow, which then owns
    // it. The raw pointer stays usable here for flipping refuse before the second close.
    auto* note = new StubbornNote;
    QMdiSubWindow* sub = frame.GetMdiClient()->addSubWindow(note);
    sub->show();
    // QWidget::close() returns false when the close event ends up ignored, so one refusing note
    // must hold back the whole frame.
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.GetMdiClient()->subWindowList().size(), 1);

    note->refuse = false;
    EXPECT_TRUE(frame.close());
    EXPECT_FALSE(frame.isVisible());
    EXPECT_TRUE(frame.GetMdiClient()->subWindowList().isEmpty());
}

}  // namespace
