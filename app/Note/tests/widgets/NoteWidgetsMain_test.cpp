// The widget tests share one application object, made before any test runs.
#include <gtest/gtest.h>

#include <QApplication>

#include "Common/KavelDialog.h"
#include "kavel_test/NoKeysHeld.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    InitDialogGlobals();
    testing::InitGoogleTest(&argc, argv);
    kavel_test::StartEveryTestWithNoKeysHeld();
    return RUN_ALL_TESTS();
}
