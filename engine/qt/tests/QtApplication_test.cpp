// The application object every window test of this program shares, made once the tests run
// (listing the tests needs none). The tests run under Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QtTest/QTest>
#include <memory>

#include "kavel_test/NoKeysHeld.h"

namespace {

class EngineWindowsApplication : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "libOrviengine_qt_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

::testing::Environment* const g_engineWindowsApplication =
    ::testing::AddGlobalTestEnvironment(new EngineWindowsApplication);
const bool g_noKeysHeld = kavel_test::StartEveryTestWithNoKeysHeld();

TEST(EngineWindowsApplicationTest, RunsOnTheOffscreenPlatform) {
    ASSERT_NE(qApp, nullptr);
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
}

// A key sent with Shift leaves Shift as the application's keyboard state; the listener every
// test starts with clears it.
TEST(EngineWindowsApplicationTest, EveryTestStartsWithNoKeysHeld) {
    QWidget widget;
    QTest::keyClick(&widget, Qt::Key_PageUp, Qt::ShiftModifier);
    ASSERT_EQ(QGuiApplication::keyboardModifiers(), Qt::ShiftModifier);
    kavel_test::NoKeysHeldListener listener;
    listener.OnTestStart(*testing::UnitTest::GetInstance()->current_test_info());
    EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
}

// A press QTest sent without its release leaves the button held for QTest and the application,
// and a move in a later test would carry it; the listener lets it go.
TEST(EngineWindowsApplicationTest, EveryTestStartsWithNoMouseButtonHeld) {
    struct Buttons : QWidget {
        Qt::MouseButtons seen;
        int moves = 0;
        void mouseMoveEvent(QMouseEvent* event) override {
            seen = event->buttons();
            ++moves;
        }
    } widget;
    widget.setMouseTracking(true);
    widget.resize(40, 40);
    widget.show();
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(&widget, QPoint(8, 8));
    ASSERT_EQ(widget.seen, Qt::LeftButton);
    ASSERT_EQ(QGuiApplication::mouseButtons(), Qt::LeftButton);
    kavel_test::NoKeysHeldListener listener;
    listener.OnTestStart(*testing::UnitTest::GetInstance()->current_test_info());
    EXPECT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
    EXPECT_EQ(QTestPrivate::qtestMouseButtons, Qt::NoButton);
    const int moves = widget.moves;
    QTest::mouseMove(&widget, QPoint(20, 20));
    if (widget.moves > moves) {
        EXPECT_EQ(widget.seen, Qt::NoButton);
    }
}

}  // namespace
