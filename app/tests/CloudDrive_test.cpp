// The cloud-drive folder as the settings give it: what the commands do for each.

#include "Common/CloudDrive.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <filesystem>
#include <string>

#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"

namespace {

namespace fs = std::filesystem;
using CloudDrive::Action;

TEST(CloudDriveTest, TheSettingsDecideBetweenTheFolderTheClientAndThePrompt) {
    kavel_test::TempDir dir;
    const QString root = QString::fromStdString(dir.path());
    fs::create_directories(dir.path() + "/Drive");
    kavel_test::WriteFile(dir.path() + "/file", "x");
    kavel_test::WriteFile(dir.path() + "/client", "#!/bin/sh\n");
    fs::permissions(dir.path() + "/client", fs::perms::owner_all);
    kavel_test::WriteFile(dir.path() + "/plain", "not executable");
    fs::create_symlink(dir.path() + "/loopA", dir.path() + "/loopB");
    fs::create_symlink(dir.path() + "/loopB", dir.path() + "/loopA");
    fs::create_directory_symlink(dir.path() + "/Drive", dir.path() + "/DriveLink");
    const struct {
        const char* name;
        QString folder;
        QString client;
        Action action;
        QString found;
    } cases[] = {
        {"the folder there", root + "/Drive", "", Action::kUseFolder, root + "/Drive"},
        {"the folder through a link", root + "/DriveLink", "", Action::kUseFolder, root + "/Drive"},
        {"folder and client: the folder", root + "/Drive", root + "/client", Action::kUseFolder,
         root + "/Drive"},
        {"folder missing, client set", root + "/Gone", root + "/client", Action::kStartClient, ""},
        {"neither", "", "", Action::kPrompt, ""},
        {"a relative folder", "Drive", "", Action::kPrompt, ""},
        {"a folder that is a file", root + "/file", "", Action::kPrompt, ""},
        {"a link loop", root + "/loopA", "", Action::kPrompt, ""},
        {"a client that does not exist", "", root + "/nothing", Action::kPrompt, ""},
        {"a client not executable", "", root + "/plain", Action::kPrompt, ""},
        {"a relative client", "", "client", Action::kPrompt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString ini = root + "/settings.ini";
        QFile::remove(ini);
        QSettings settings(ini, QSettings::IniFormat);
        if (!c.folder.isEmpty()) settings.setValue("CloudDrive/LocalFolder", c.folder);
        if (!c.client.isEmpty()) settings.setValue("CloudDrive/ClientProgram", c.client);
        QString folder;
        EXPECT_EQ(CloudDrive::Decide(CloudDrive::ReadSettings(settings), folder), c.action);
        EXPECT_EQ(folder, c.found);
    }
}

TEST(CloudDriveTest, OnlyHttpsAddressesAreOpened) {
    const struct {
        const char* address;
        bool opened;
    } cases[] = {
        {"https://drive.example.com/download", true},
        {"https://drive.example.com", true},
        {"", false},
        {"drive.example.com", false},
        {"/usr/bin/browser", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"http://drive.example.com", false},
        {"HTTPS//drive.example.com", false},
        {"https://", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CloudDrive::IsOpenableAddress(QString::fromUtf8(c.address)), c.opened)
            << c.address;
}

}  // namespace
