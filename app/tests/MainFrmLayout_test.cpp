// The main frame's layout between runs: where a frame puts the Toolbox before any layout was
// kept, and the window's geometry and its panes' docks kept and brought back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QMenuBar>
#include <QSettings>
#include <QTest>

#include "MainFrameFakes.h"
#include "MainFrm.h"
#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"

namespace {

using namespace kavel_frame_fakes;

class FrameSavedLayoutTest : public ::testing::Test {
protected:
    QSettings Settings() {
        return QSettings(QString::fromStdString(dir / "Kavel.conf"), QSettings::IniFormat);
    }

    kavel_test::TempDir dir;
};

// Before any layout is kept (a first run), the Toolbox is docked at the right of the notes,
// beside the library, hidden until a note shows it: never floating over the menus or the page.
TEST_F(FrameSavedLayoutTest, AFrameDocksTheToolboxAtTheRight) {
    FakeParts parts;
    std::unique_ptr<CMainFrame> frame = MakeFrame(parts);
    QDockWidget* toolbox = parts.pane;
    ASSERT_NE(toolbox, nullptr);
    EXPECT_FALSE(toolbox->isFloating());
    EXPECT_EQ(frame->dockWidgetArea(toolbox), Qt::RightDockWidgetArea);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    EXPECT_FALSE(toolbox->isVisible());
    // Shown by a note, it lies inside the frame at its right edge, below the menu bar.
    toolbox->show();
    QApplication::processEvents();
    EXPECT_FALSE(toolbox->isFloating());
    const QRect inFrame = toolbox->geometry();
    EXPECT_GE(inFrame.top(), frame->menuBar()->geometry().bottom());
    EXPECT_GT(inFrame.left(), frame->centralWidget()->geometry().left());
    EXPECT_GE(inFrame.left(), frame->centralWidget()->geometry().right());
    EXPECT_LE(inFrame.right(), frame->rect().right());
    EXPECT_EQ(frame->dockWidgetArea(parts.libraryBar), Qt::LeftDockWidgetArea);
}

// What a frame keeps, the next frame brings back before it is shown: the window's size and
// place, the library's width, the Toolbox floating where it was left.
TEST_F(FrameSavedLayoutTest, TheWindowAndItsDocksComeBackInTheNextFrame) {
    QRect geometry;
    int libraryWidth = 0;
    QRect floating;
    {
        FakeParts parts;
        std::unique_ptr<CMainFrame> frame = MakeFrame(parts);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        frame->setGeometry(70, 60, 1180, 860);
        frame->resizeDocks({parts.libraryBar}, {430}, Qt::Horizontal);
        parts.pane->show();
        parts.pane->setFloating(true);
        parts.pane->setGeometry(300, 250, 215, 446);
        QApplication::processEvents();
        geometry = frame->geometry();
        libraryWidth = parts.libraryBar->width();
        floating = parts.pane->geometry();
        ASSERT_GT(libraryWidth, 400);
        QSettings settings = Settings();
        frame->SaveLayout(settings);
    }
    FakeParts parts;
    std::unique_ptr<CMainFrame> frame = MakeFrame(parts);
    QSettings settings = Settings();
    ASSERT_TRUE(frame->RestoreLayout(settings));
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    QApplication::processEvents();
    EXPECT_EQ(frame->geometry().size(), geometry.size());
    EXPECT_EQ(frame->geometry().topLeft(), geometry.topLeft());
    EXPECT_NEAR(parts.libraryBar->width(), libraryWidth, 2);
    // Kept while shown, the Toolbox waits for a note to show it, then shows where it was left.
    EXPECT_FALSE(parts.pane->isVisible());
    parts.pane->show();
    QApplication::processEvents();
    EXPECT_TRUE(parts.pane->isFloating());
    EXPECT_EQ(parts.pane->geometry(), floating);

    // A first run clears what was kept: the next frame stays as made.
    CMainFrame::ClearLayout(settings);
    FakeParts fresh;
    std::unique_ptr<CMainFrame> next = MakeFrame(fresh);
    QSettings cleared = Settings();
    EXPECT_FALSE(next->RestoreLayout(cleared));
    EXPECT_FALSE(fresh.pane->isFloating());
    EXPECT_EQ(next->dockWidgetArea(fresh.pane), Qt::RightDockWidgetArea);
}

// A kept layout that is not one (damaged, another program's, far too large) changes nothing.
TEST_F(FrameSavedLayoutTest, ALayoutThatIsNotOneChangesNothing) {
    const struct {
        const char* name;
        QVariant geometry;
        QVariant state;
    } cases[] = {
        {"text", QStringLiteral("wide"), QStringLiteral("docked")},
        {"bytes", QByteArray("\x00\x11\x22garbage", 10), QByteArray(40, '\xff')},
        {"huge", QByteArray(1 << 20, '\x01'), QByteArray(1 << 20, '\x01')},
        {"number", 7, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QSettings settings = Settings();
            settings.setValue(QStringLiteral("MainFrame/Geometry"), c.geometry);
            settings.setValue(QStringLiteral("MainFrame/DockState"), c.state);
        }
        FakeParts parts;
        std::unique_ptr<CMainFrame> frame = MakeFrame(parts);
        const QSize made = frame->size();
        QSettings settings = Settings();
        EXPECT_FALSE(frame->RestoreLayout(settings));
        EXPECT_EQ(frame->size(), made);
        EXPECT_FALSE(parts.pane->isFloating());
        EXPECT_EQ(frame->dockWidgetArea(parts.pane), Qt::RightDockWidgetArea);
        EXPECT_EQ(frame->dockWidgetArea(parts.libraryBar), Qt::LeftDockWidgetArea);
    }
    // A kept geometry cut short: the frame keeps at least its smallest size.
    QByteArray whole;
    {
        FakeParts parts;
        std::unique_ptr<CMainFrame> frame = MakeFrame(parts);
        whole = frame->saveGeometry();
    }
    for (qsizetype length = 0; length < whole.size(); length += 5) {
        {
            QSettings settings = Settings();
            settings.setValue(QStringLiteral("MainFrame/Geometry"), whole.left(length));
            settings.remove(QStringLiteral("MainFrame/DockState"));
        }
        FakeParts parts;
        std::unique_ptr<CMainFrame> frame = MakeFrame(parts);
        QSettings settings = Settings();
        frame->RestoreLayout(settings);
        EXPECT_GE(frame->width(), CMainFrame::kMinWidth) << length;
        EXPECT_GE(frame->height(), CMainFrame::kMinHeight) << length;
    }
}

}  // namespace
