#pragma once

// The one application of the web page tests, made before the first test: WebEngine wants shared
// GL contexts before it, and no sandbox when the tests run as root.

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace webpage_test {

class WebEngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        static int argc = 1;
        static char name[] = "kavel_webpage_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

// Registered once for the whole program, whichever test file includes this first.
inline ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new WebEngineEnvironment);

}  // namespace webpage_test
