#pragma once

// A program's profile signed in to the cloud stand-in's account and staying signed in, as an
// earlier version of the program left it: the account's rows in the library database with the
// token in the clear (the program moves it to the keychain on its first read), the cloud's
// host and test-made CA in the settings, and a folder in the library to carry up.

#include <sqlite3.h>

#include <QSettings>
#include <QString>
#include <filesystem>
#include <string>

#include "kavel_test/NimbraCloud.h"
#include "kavel_test/Program.h"

namespace kavel_test {

struct CloudAccount {
    std::string token = "tok-profile-5e4d3c";
    std::string user = "user1";
    std::string account = "acct-1";
};

// Runs statements on a database with SQLite itself; false (with the error) when one fails.
inline bool SqlExec(const std::string& database, const std::string& statements,
                    std::string* error = nullptr) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(database.c_str(), &db) == SQLITE_OK;
    char* message = nullptr;
    ok = ok && sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    if (error && message) *error = message;
    sqlite3_free(message);
    sqlite3_close(db);
    return ok;
}

// The value of an AppInfo key ("" when there is none).
inline std::string AppInfoValue(const std::string& database, const std::string& key) {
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

// Writes the profile before the program's first start on it: the first run done, the account
// (autoSync: the automatic sync every minute; without it, none), the folder "Work" in the
// library. False when the database could not be written.
inline bool WriteSignedInProfile(const Program& program, const NimbraCloud& cloud,
                                 const CloudAccount& account, bool autoSync,
                                 int requestTimeoutSeconds = 0) {
    std::filesystem::create_directories(program.dataFolder() + "/Kavel_Data/Work");
    {
        QSettings s(QString::fromStdString(program.settingsFile()), QSettings::IniFormat);
        s.setValue("General/IsFirstRun", 1);
        s.setValue("Settings/SyncType", 1);
        s.setValue("Settings/StaySignedIn", 1);
        s.setValue("Settings/AccountID", QString::fromStdString(account.account));
        s.setValue("Settings/AutoSync", autoSync ? 1 : 0);
        s.setValue("Settings/AutoSyncPeriod", 0);
        s.setValue("Cloud/ClientId", "kvlpc30a1z");
        s.setValue("Cloud/ClientTypeId", "k123456789");
        s.setValue("Cloud/CaFile", QString::fromStdString(cloud.caFile()));
        s.setValue("Cloud/AccountHost", QString::fromStdString(cloud.address()));
        if (requestTimeoutSeconds > 0) s.setValue("Cloud/RequestTimeout", requestTimeoutSeconds);
    }
    return SqlExec(program.dataFolder() + "/Kavel.db",
                   "CREATE TABLE IF NOT EXISTS AppInfo (key TEXT PRIMARY KEY, value TEXT);"
                   "INSERT OR REPLACE INTO AppInfo VALUES ('nimbraAccessToken', '" +
                       account.token +
                       "');"
                       "INSERT OR REPLACE INTO AppInfo VALUES ('nimbraUserId', '" +
                       account.user +
                       "');"
                       "INSERT OR REPLACE INTO AppInfo VALUES ('nimbraAccountId', '" +
                       account.account +
                       "');"
                       "INSERT OR REPLACE INTO AppInfo VALUES ('staySignedIn', '1');");
}

// How many of the cloud's requests carried the token.
inline int RequestsWithToken(const NimbraCloud& cloud, const std::string& token) {
    int n = 0;
    for (const CloudRequest& r : cloud.Requests())
        n += r.target.find("access_token=" + token) != std::string::npos ? 1 : 0;
    return n;
}

}  // namespace kavel_test
