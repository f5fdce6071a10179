// The program's cloud sync against the cloud stand-in, with an unlocked keychain on a bus of the
// test's own: the automatic sync's timer starts a run with no input, and the run goes to its end
// with the program still running.

#include <gtest/gtest.h>
#include <signal.h>

#include <QSettings>
#include <filesystem>
#include <string>

#include "ProgramStarts.h"
#include "kavel_test/CloudProfile.h"
#include "kavel_test/Files.h"
#include "kavel_test/NimbraCloud.h"
#include "kavel_test/PrivateKeyring.h"
#include "kavel_test/Program.h"

namespace cloud_sync_program {

constexpr const char* kToken = "tok-program-sync-5e4d3c";
constexpr const char* kRunEnded = "NIMBRASYNC - END - complete";

TEST(CloudSyncProgram, TheAutoSyncTimerRunsASyncToItsEndAndMovesTheClearTokenToTheKeychain) {
    kavel_test::PrivateKeyring keyring;
    ASSERT_TRUE(keyring.ready()) << "no private keychain";
    kavel_test::NimbraCloud cloud;
    kavel_test::CloudSetup setup;
    setup.token = kToken;
    cloud.Set(setup);

    kavel_test::Program program;
    program.setEnv("DBUS_SESSION_BUS_ADDRESS", keyring.address());
    program.setEnv("GLOG_logtostderr", "1");
    kavel_test::CloudAccount account;
    account.token = kToken;
    ASSERT_TRUE(kavel_test::WriteSignedInProfile(program, cloud, account, true));
    // The automatic sync every two seconds rather than every minute.
    QSettings(QString::fromStdString(program.settingsFile()), QSettings::IniFormat)
        .setValue("Settings/AutoSyncSeconds", 2);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput(program_starts::kStarted)) << program.output();
    // No input: the timer's period passes and its run ends.
    ASSERT_TRUE(program.waitForOutput(kRunEnded, 90000)) << program.output();
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();

    // The run reached the cloud with the account's token and carried the folder up.
    EXPECT_GT(kavel_test::RequestsWithToken(cloud, kToken), 0);
    EXPECT_EQ(cloud.Items().size(), 1u);
    // The clear token went to the keychain: the database holds only its marker.
    const std::string db = program.dataFolder() + "/Kavel.db";
    EXPECT_EQ(kavel_test::AppInfoValue(db, "nimbraAccessToken"),
              "kavel-keychain:nimbraAccessToken");
    EXPECT_EQ(kavel_test::ReadFile(db).find(kToken), std::string::npos);
}

}  // namespace cloud_sync_program
