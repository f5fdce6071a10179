// A start while another program holds the library database: the user is told at once in a box
// over the desktop, its OK ends the start, and a start after the other program let go shows the
// library.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QSettings>
#include <QString>
#include <filesystem>
#include <string>

#include "kavel_test/Journey.h"

namespace held_database_journey {

constexpr const char* kHeld = "The library database is in use by another program";

TEST(HeldDatabaseJourney, AHeldDatabaseIsToldInABoxAndALaterStartShowsTheLibrary) {
    kavel_test::Journey journey;
    std::filesystem::create_directories(journey.libraryFolder());
    {
        QSettings s(QString::fromStdString(journey.profile().settingsFile()), QSettings::IniFormat);
        s.setValue("General/IsFirstRun", 1);
        s.setValue("Settings/SyncType", 0);
        s.setValue("Settings/StaySignedIn", 1);
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(journey.databasePath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "CREATE TABLE IF NOT EXISTS AppInfo (key TEXT PRIMARY KEY, value TEXT);"
                           "BEGIN EXCLUSIVE; INSERT INTO AppInfo VALUES ('held', '1');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);

    ASSERT_TRUE(journey.start());
    const kavel_test::Control box = journey.waitModal();
    EXPECT_EQ(box.title, "Kavel");
    // The box says why, in words the user reads.
    journey.waitControl(
        [&](const kavel_test::Control& c) { return c.window == box.id && c.label() == kHeld; },
        "the box's text");
    journey.clickButton("OK", box.id);
    // The start ends unfinished: no library was shown over a database it could not read.
    EXPECT_EQ(journey.waitExit(), 1);

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    journey.startReturning();
    EXPECT_EQ(journey.exitProgram(), 0);
}

}  // namespace held_database_journey
