#include "KavelDockablePane.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QMainWindow>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "Common/KavelMessage.h"
#include "MainFrameFakes.h"
#include "MainFrm.h"

namespace {

using kavel_frame_fakes::FakeFactory;
using kavel_frame_fakes::FakeParts;

// A frame that answers whether its page preview shows, and counts the layouts a pane asks of it
// (a size event that keeps the size).
class PreviewFrame : public QMainWindow {
public:
    PreviewFrame() {
        setCentralWidget(new QWidget);
        setGeometry(0, 0, 800, 600);
    }
    bool previewVisible = false;
    int layouts = 0;

protected:
    bool event(QEvent* event) override {
        if (event->type() == CKavelMessageEvent::EventType()) {
            auto& message = static_cast<CKavelMessageEvent&>(*event);
            if (message.message == UM_IS_PAGE_PREVIEW_VISIBLE) message.result = previewVisible;
            return true;
        }
        return QMainWindow::event(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        if (event->size() == event->oldSize()) ++layouts;
        QMainWindow::resizeEvent(event);
    }
};

void FinishSlide(CKavelDockablePane& pane) {
    QPropertyAnimation* slide = pane.GetSlideAnimation();
    ASSERT_EQ(slide->state(), QAbstractAnimation::Running);
    slide->setCurrentTime(slide->duration());
    ASSERT_EQ(slide->state(), QAbstractAnimation::Stopped);
}

void Hover(QWidget* widget) {
    QEnterEvent enter(QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)),
                      widget->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(widget, &enter);
}

TEST(KavelDockablePaneTest, APaneNeverShowsACloseButton) {
    CKavelDockablePane pane(QStringLiteral("Toolbox"));
    EXPECT_FALSE(pane.features() & QDockWidget::DockWidgetClosable);
    pane.setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                     QDockWidget::DockWidgetFloatable);
    EXPECT_FALSE(pane.features() & QDockWidget::DockWidgetClosable);
    EXPECT_TRUE(pane.features() & QDockWidget::DockWidgetMovable);
    pane.show();
    // The caption's only button is the pin.
    const auto buttons = pane.titleBarWidget()->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0], pane.GetPinButton());
    for (QAbstractButton* button : pane.findChildren<QAbstractButton*>()) {
        if (button != pane.GetPinButton()) {
            EXPECT_FALSE(button->isVisible()) << button->objectName().toStdString();
        }
    }
}

class AutoHideTest : public ::testing::Test {
protected:
    void SetUp() override {
        pane = new CKavelDockablePane(QStringLiteral("Toolbox"));
        pane->setWidget(new QWidget);
        ASSERT_TRUE(pane->Create(QString(), &frame, QSize(215, 400), Qt::RightDockWidgetArea));
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        pane->GetPinButton()->click();
        ASSERT_TRUE(pane->IsAutoHideMode());
        frame.layouts = 0;
        // The pointer far from the pane.
        QCursor::setPos(frame.mapToGlobal(QPoint(20, 300)));
    }

    PreviewFrame frame;
    CKavelDockablePane* pane = nullptr;
};

TEST_F(AutoHideTest, ThePinLeavesATabOnTheSideStrip) {
    EXPECT_FALSE(pane->isVisible());
    EXPECT_EQ(pane->parentWidget(), frame.centralWidget());
    ASSERT_NE(pane->GetAutoHideTab(), nullptr);
    EXPECT_EQ(pane->GetAutoHideTab()->text(), QStringLiteral("Toolbox"));
    auto* strip = qobject_cast<QToolBar*>(pane->GetAutoHideTab()->parentWidget());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(frame.toolBarArea(strip), Qt::RightToolBarArea);
    EXPECT_TRUE(pane->GetPinButton()->isChecked());
    pane->GetPinButton()->click();
    EXPECT_FALSE(pane->IsAutoHideMode());
    EXPECT_EQ(pane->parentWidget(), &frame);
    EXPECT_EQ(frame.dockWidgetArea(pane), Qt::RightDockWidgetArea);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->GetAutoHideTab(), nullptr);
    EXPECT_EQ(frame.findChild<QToolBar*>(), nullptr);
}

TEST_F(AutoHideTest, HoveringTheTabSlidesThePaneInAndEachSlideLaysTheFrameOutOnce) {
    Hover(pane->GetAutoHideTab());
    EXPECT_TRUE(pane->IsSlidIn());
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(frame.layouts, 0);
    FinishSlide(*pane);
    EXPECT_EQ(frame.layouts, 1);
    EXPECT_EQ(pane->geometry(), pane->SlidInRect());
    EXPECT_EQ(pane->geometry().right(), frame.centralWidget()->width() - 1);
    EXPECT_TRUE(pane->GetCheckTimer()->isActive());

    pane->OnTimer(CKavelDockablePane::kAutoHideCheckTimer);
    EXPECT_FALSE(pane->IsSlidIn());
    EXPECT_FALSE(pane->GetCheckTimer()->isActive());
    FinishSlide(*pane);
    EXPECT_EQ(frame.layouts, 2);
    EXPECT_FALSE(pane->isVisible());
    EXPECT_TRUE(pane->IsAutoHideMode());
}

TEST_F(AutoHideTest, ThePaneStaysInWhileThePagePreviewShows) {
    Hover(pane->GetAutoHideTab());
    FinishSlide(*pane);
    frame.previewVisible = true;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(pane->CheckAutoHideCondition());
        pane->OnTimer(CKavelDockablePane::kAutoHideCheckTimer);
    }
    EXPECT_TRUE(pane->IsSlidIn());
    EXPECT_TRUE(pane->GetCheckTimer()->isActive());
    frame.previewVisible = false;
    EXPECT_TRUE(pane->CheckAutoHideCondition());
    EXPECT_FALSE(pane->IsSlidIn());
}

TEST_F(AutoHideTest, ThePaneStaysInWhileThePointerIsOverItOrItsTab) {
    Hover(pane->GetAutoHideTab());
    FinishSlide(*pane);
    QCursor::setPos(pane->mapToGlobal(QPoint(30, 30)));
    EXPECT_FALSE(pane->CheckAutoHideCondition());
    QCursor::setPos(pane->GetAutoHideTab()->mapToGlobal(QPoint(2, 2)));
    EXPECT_FALSE(pane->CheckAutoHideCondition());
    EXPECT_TRUE(pane->IsSlidIn());
}

TEST(KavelDockablePaneTest, APaneOutsideAFrameIsNotPinned) {
    CKavelDockablePane pane(QStringLiteral("Loose"));
    pane.GetPinButton()->click();
    EXPECT_FALSE(pane.IsAutoHideMode());
    EXPECT_FALSE(pane.GetPinButton()->isChecked());
    EXPECT_FALSE(pane.CheckAutoHideCondition());
}

// The frame's tool pane, made a pane of the program's base.
class PaneFactory : public FakeFactory {
public:
    using FakeFactory::FakeFactory;
    QDockWidget* CreateToolPane(CMainFrame&) override {
        made = new CKavelDockablePane(QStringLiteral("Toolbox"));
        made->setWidget(new QWidget);
        return made;
    }
    QPointer<CKavelDockablePane> made;
};

TEST(KavelDockablePaneTest, TheFrameClosesWithAPinnedPaneDockedAgain) {
    FakeParts parts;
    auto factory = std::make_unique<PaneFactory>(parts);
    PaneFactory* made = factory.get();
    CMainFrame frame(std::move(factory));
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    CKavelDockablePane* pane = made->made;
    ASSERT_NE(pane, nullptr);
    pane->setFloating(false);
    frame.addDockWidget(Qt::RightDockWidgetArea, pane);
    pane->show();
    pane->SetAutoHideMode(true);
    ASSERT_TRUE(pane->IsAutoHideMode());
    Hover(pane->GetAutoHideTab());
    FinishSlide(*pane);
    // The frame's own page preview keeps the pane in, the pointer away from it.
    QCursor::setPos(frame.mapToGlobal(QPoint(300, 300)));
    const QString path = QStringLiteral("/n/Trip.kvx");
    const QRect screen(100, 200, 300, 400);
    ASSERT_EQ(SendKavelMessage(&frame, UM_SHOW_PAGE_PREVIEW, reinterpret_cast<intptr_t>(&path),
                               reinterpret_cast<intptr_t>(&screen)),
              1);
    EXPECT_FALSE(pane->CheckAutoHideCondition());
    EXPECT_TRUE(pane->IsSlidIn());
    SendKavelMessage(&frame, UM_CLOSE_PAGE_PREVIEW, 0, 0);
    EXPECT_TRUE(pane->CheckAutoHideCondition());
    FinishSlide(*pane);
    EXPECT_FALSE(pane->isVisible());
    EXPECT_TRUE(frame.close());
    EXPECT_FALSE(pane->IsAutoHideMode());
    EXPECT_EQ(pane->parentWidget(), &frame);
    EXPECT_EQ(frame.dockWidgetArea(pane), Qt::RightDockWidgetArea);
    EXPECT_FALSE(pane->isFloating());
}

}  // namespace

namespace {

// Closing a pane toggles its auto-hide mode; closing a floating pane's window docks it back
// first. The pane never goes.
TEST(KavelDockablePaneTest, ClosingAPaneTogglesItsAutoHideMode) {
    PreviewFrame frame;
    auto* pane = new CKavelDockablePane(QStringLiteral("Toolbox"));
    pane->setWidget(new QWidget);
    ASSERT_TRUE(pane->Create(QString(), &frame, QSize(215, 400), Qt::RightDockWidgetArea));
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QPointer<CKavelDockablePane> alive = pane;

    // Docked: pinned.
    EXPECT_FALSE(pane->close());
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(pane->IsAutoHideMode());
    EXPECT_NE(pane->GetAutoHideTab(), nullptr);
    // Pinned: docked again and shown.
    EXPECT_FALSE(pane->close());
    EXPECT_FALSE(pane->IsAutoHideMode());
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(frame.dockWidgetArea(pane), Qt::RightDockWidgetArea);

    // Floating: the window's close docks it at its side and pins it there.
    pane->setFloating(true);
    ASSERT_TRUE(pane->isWindow());
    EXPECT_FALSE(pane->close());
    ASSERT_FALSE(alive.isNull());
    EXPECT_FALSE(pane->isFloating());
    EXPECT_TRUE(pane->IsAutoHideMode());
    EXPECT_EQ(pane->parentWidget(), frame.centralWidget());
    EXPECT_EQ(pane->GetDockSide(), Qt::RightDockWidgetArea);
}

}  // namespace
