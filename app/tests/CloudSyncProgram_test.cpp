// The program's cloud sync against the cloud stand-in, with an unlocked keychain on a bus of the
// test's own: the automatic sync's timer starts a run with no input, and the run goes to its end
// with the program still running.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <QSettings>
#include <QString>
#include <filesystem>
#include <string>

#include "ProgramStarts.h"
#include "kavel_test/Files.h"
#include "kavel_test/NimbraCloud.h"
#include "kavel_test/PrivateKeyring.h"
#include "kavel_test/Program.h"

namespace cloud_sync_program {

constexpr const char* kToken = "tok-program-sync-5e4d3c";
constexpr const char* kUser = "user1";
constexpr const char* kAccount = "acct-1";
constexpr const char* kRunEnded = "NIMBRASYNC - END - complete";

// Runs statements on the library database with SQLite itself.
void Sql(const std::string& database, const std::string& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error != nullptr ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// The value of an AppInfo key ("" when there is none).
std::string AppInfo(const std::string& database, const std::string& key) {
    std::string value;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM AppInfo WHERE key = ?", -1, &statement,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW)
                value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

// A program signed in to the stand-in's account, staying signed in, with the automatic sync
// every minute; its library holds one folder to carry up. The account's token is the clear one
// an earlier version of the program left in the library database.
void SignedInProgram(kavel_test::Program& program, const kavel_test::NimbraCloud& cloud,
                     const kavel_test::PrivateKeyring& keyring) {
    program_starts::MarkStartedBefore(program);
    program.setEnv("DBUS_SESSION_BUS_ADDRESS", keyring.address());
    program.setEnv("GLOG_logtostderr", "1");
    {
        QSettings s(QString::fromStdString(program.settingsFile()), QSettings::IniFormat);
        s.setValue("Settings/SyncType", 1);
        s.setValue("Settings/StaySignedIn", 1);
        s.setValue("Settings/AccountID", kAccount);
        s.setValue("Settings/AutoSync", 1);
        s.setValue("Settings/AutoSyncPeriod", 0);
        s.setValue("Cloud/ClientId", "kvlpc30a1z");
        s.setValue("Cloud/ClientTypeId", "k123456789");
        s.setValue("Cloud/CaFile", QString::fromStdString(cloud.caFile()));
        s.setValue("Cloud/AccountHost", QString::fromStdString(cloud.address()));
    }
    std::filesystem::create_directories(program.dataFolder() + "/Kavel_Data/Work");
    Sql(program.dataFolder() + "/Kavel.db",
        std::string("CREATE TABLE IF NOT EXISTS AppInfo (key TEXT PRIMARY KEY, value TEXT);") +
            "INSERT INTO AppInfo VALUES ('nimbraAccessToken', '" + kToken + "');" +
            "INSERT INTO AppInfo VALUES ('nimbraUserId', '" + kUser + "');" +
            "INSERT INTO AppInfo VALUES ('nimbraAccountId', '" + kAccount + "');" +
            "INSERT INTO AppInfo VALUES ('staySignedIn', '1');");
}

TEST(CloudSyncProgram, TheAutoSyncTimerRunsASyncToItsEndAndMovesTheClearTokenToTheKeychain) {
    kavel_test::PrivateKeyring keyring;
    ASSERT_TRUE(keyring.ready()) << "no private keychain";
    kavel_test::NimbraCloud cloud;
    kavel_test::CloudSetup setup;
    setup.token = kToken;
    setup.uid = kUser;
    cloud.Set(setup);

    kavel_test::Program program;
    SignedInProgram(program, cloud, keyring);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput(program_starts::kStarted)) << program.output();
    // No input: the timer's minute passes and its run ends.
    ASSERT_TRUE(program.waitForOutput(kRunEnded, 150000)) << program.output();
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();

    // The run reached the cloud with the account's token and carried the folder up.
    bool authorised = false;
    for (const kavel_test::CloudRequest& r : cloud.Requests())
        authorised |= r.target.find(kToken) != std::string::npos;
    EXPECT_TRUE(authorised);
    EXPECT_EQ(cloud.Items().size(), 1u);
    // The clear token went to the keychain: the database holds only its marker.
    const std::string db = program.dataFolder() + "/Kavel.db";
    EXPECT_EQ(AppInfo(db, "nimbraAccessToken"), "kavel-keychain:nimbraAccessToken");
    EXPECT_EQ(kavel_test::ReadFile(db).find(kToken), std::string::npos);
}

}  // namespace cloud_sync_program
