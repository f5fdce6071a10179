// The program started while another program holds its library database (an exclusive lock on
// Kavel.db): it says so at once instead of waiting behind the lock, and a termination signal
// ends it in order.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "ProgramStarts.h"
#include "kavel_test/Program.h"

namespace held_database_program {

constexpr const char* kHeld = "The library database is in use by another program";

// A connection of the test's own that holds the database with an exclusive lock while it lives.
class HeldDatabase {
public:
    explicit HeldDatabase(const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) return;
        m_held = Exec("CREATE TABLE IF NOT EXISTS AppInfo (key TEXT PRIMARY KEY, value TEXT);") &&
                 Exec("BEGIN EXCLUSIVE") && Exec("INSERT INTO AppInfo VALUES ('held', '1')");
    }
    ~HeldDatabase() {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    HeldDatabase(const HeldDatabase&) = delete;
    HeldDatabase& operator=(const HeldDatabase&) = delete;

    bool held() const { return m_held; }

private:
    bool Exec(const char* sql) {
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    sqlite3* m_db = nullptr;
    bool m_held = false;
};

TEST(HeldDatabaseProgram, AHeldDatabaseIsToldAtOnceAndATerminationEndsTheProgram) {
    kavel_test::Program program;
    program_starts::MarkStartedBefore(program);
    program.setEnv("GLOG_logtostderr", "1");
    HeldDatabase lock(program.dataFolder() + "/Kavel.db");
    ASSERT_TRUE(lock.held());

    ASSERT_TRUE(program.start());
    // Each statement would wait a minute for the lock: the notice comes well before.
    ASSERT_TRUE(program.waitForOutput(kHeld, 30000)) << program.output();
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(30000), 0) << program.output();
    EXPECT_EQ(program.output().find(program_starts::kStarted), std::string::npos);
}

TEST(HeldDatabaseProgram, ADatabaseLetGoStartsAsUsual) {
    kavel_test::Program program;
    program_starts::MarkStartedBefore(program);
    program.setEnv("GLOG_logtostderr", "1");
    { HeldDatabase lock(program.dataFolder() + "/Kavel.db"); }

    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput(program_starts::kStarted)) << program.output();
    EXPECT_EQ(program.output().find(kHeld), std::string::npos);
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();
}

TEST(HeldDatabaseProgram, ADatabaseHeldAfterTheStartLetsATerminationEndTheProgram) {
    kavel_test::Program program;
    program_starts::MarkStartedBefore(program);
    program.setEnv("GLOG_logtostderr", "1");
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput(program_starts::kStarted)) << program.output();
    HeldDatabase lock(program.dataFolder() + "/Kavel.db");
    ASSERT_TRUE(lock.held());
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(30000), 0) << program.output();
}

}  // namespace held_database_program
