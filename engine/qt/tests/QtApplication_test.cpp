// The application object every window test of this program shares, made once the tests run
// (listing the tests needs none). The tests run under Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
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

}  // namespace
