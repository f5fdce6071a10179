// The web pages' plug-in is found beside the program's libraries, and a plug-in that cannot be
// bound (here: this test program does not export the program's code the plug-in takes from the
// program) gives no page, no player and no crash.

#include "WebPageLoader.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "Object/WebVideoPlayer.h"

namespace {

TEST(WebPageLoader, ThePlugInIsTheOneBesideTheProgramsLibraries) {
    const QString expected = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                             QStringLiteral("/../lib/libkavel_webpages.so"));
    // The plug-in is built with the program, which these tests depend on.
    ASSERT_TRUE(QFileInfo(expected).isFile()) << expected.toStdString();
    EXPECT_EQ(WebPageLoader::PluginFile(), expected);
}

TEST(WebPageLoader, APlugInThatCannotBeBoundGivesNoPageAndNoPlayer) {
    EXPECT_EQ(WebPageLoader::RunSignIn(nullptr, QStringLiteral("profile.ini")), 0);
    EXPECT_EQ(WebPageLoader::NewVideoPlayer(), nullptr);
    EXPECT_FALSE(WebPageLoader::EngineRefusesToStart());
    EXPECT_FALSE(WebPageLoader::Loaded());
}

}  // namespace
