// The program's cloud sign-in at start-up, against the cloud stand-in: its sign-in page answers
// the account, which the program's keychain is to keep. The test's program has no desktop
// session, so no Secret Service: the sign-in says the account cannot be stored, nothing of it is
// written and the start goes on with the local drive.

#include <gtest/gtest.h>
#include <signal.h>

#include <QSettings>
#include <QString>
#include <cstdlib>
#include <string>

#include "ProgramStarts.h"
#include "kavel_test/Files.h"
#include "kavel_test/NimbraCloud.h"
#include "kavel_test/Program.h"

namespace {

constexpr const char* kToken = "tok-program-9a8b7c";
constexpr const char* kNotStored = "The account cannot be stored";

TEST(CloudSignInProgram, WithoutAKeychainTheSignInStoresNothingAndTheLocalDriveGoesOn) {
    kavel_test::NimbraCloud cloud;
    kavel_test::CloudSetup setup;
    setup.token = kToken;
    cloud.Set(setup);

    kavel_test::Program program;
    program_starts::MarkStartedBefore(program);
    program.setAskSyncService(true);
    program.setEnv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt WebEngine's own code deletes an object of its through a type of another size as its
    // page goes; AddressSanitizer (the asan preset's program) would stop the program there.
    const char* asan = std::getenv("ASAN_OPTIONS");
    program.setEnv("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") +
                                       (asan != nullptr && *asan ? ":" : "") +
                                       "new_delete_type_mismatch=0");
    {
        QSettings s(QString::fromStdString(program.settingsFile()), QSettings::IniFormat);
        s.setValue("Settings/SyncType", 1);
        s.setValue("Settings/StaySignedIn", 1);
        s.setValue("Cloud/SignInPage",
                   QString::fromStdString("https://" + cloud.address() + "/account/signin"));
        s.setValue("Cloud/ServiceId", "ab12cd34ef");
        s.setValue("Cloud/CaFile", QString::fromStdString(cloud.caFile()));
        s.setValue("Cloud/AccountHost", QString::fromStdString(cloud.address()));
    }
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput(kNotStored)) << program.output();
    // The page was asked for with the service's query.
    bool asked = false;
    for (const kavel_test::CloudRequest& r : cloud.Requests())
        asked |= r.target.rfind("/account/signin?serviceID=ab12cd34ef&actionID=Start", 0) == 0;
    EXPECT_TRUE(asked);
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();

    QSettings s(QString::fromStdString(program.settingsFile()), QSettings::IniFormat);
    EXPECT_EQ(s.value("Settings/SyncType").toString(), "0");
    EXPECT_EQ(kavel_test::ReadFile(program.settingsFile()).find(kToken), std::string::npos);
    EXPECT_EQ(program.output().find(kToken), std::string::npos);
    const std::string db = program.dataFolder() + "/Kavel.db";
    EXPECT_EQ(kavel_test::ReadFile(db).find("nimbraUserId"), std::string::npos);
    EXPECT_EQ(kavel_test::ReadFile(db).find(kToken), std::string::npos);
}

}  // namespace
