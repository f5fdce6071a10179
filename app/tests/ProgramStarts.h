#pragma once

// Starting the real program in a test's home: a fresh home is a first run, whose start-up waits
// in the welcome box (ending the program there closes it, which is its Cancel); a home marked as
// started before runs the start-up through. And a copy of the program of its own, so that what
// it writes beside itself is the test's.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <QSettings>
#include <filesystem>
#include <string>
#include <vector>

#include "kavel_test/Program.h"

namespace program_starts {

// The start-up's last line, and the line of a first run's welcome (the start-up waits in it).
inline constexpr const char* kStarted = "CApplicationApp::InitInstance() done";
inline constexpr const char* kWelcomeShown = "SignInAtStartup() first run: the welcome shows";
// The line of the sync service chooser at start-up (a start that is left to ask for it).
inline constexpr const char* kSyncServiceAsked = "ChooseSyncServer(): the sync service is asked";

// The paths of the live note rows of a library database, read with SQLite itself.
inline std::vector<std::string> LiveNotes(const std::string& database) {
    std::vector<std::string> paths;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << database;
        return paths;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT path FROM Files WHERE deleted = 0 AND IsFolder = 0 "
                           "ORDER BY path",
                           -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            paths.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    } else {
        ADD_FAILURE() << sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return paths;
}

// Marks the home as one the program started in before: the first run is done and the data
// folder exists (a later start whose data folder is gone waits in the library's error box).
inline void MarkStartedBefore(const kavel_test::Program& program) {
    std::filesystem::create_directories(program.dataFolder() + "/Kavel_Data");
    QSettings settings(QString::fromStdString(program.settingsFile()), QSettings::IniFormat);
    settings.setValue(QStringLiteral("General/IsFirstRun"), 1);
}

// A copy of the program in a folder of its own below the build folder (bin/kavel, a hard link
// where it can be, beside lib and share/kavel), removed with the object.
class ScratchProgram {
public:
    ScratchProgram() {
        m_root = std::string(KAVEL_BINARY_DIR) + "/program-copy-XXXXXX";
        if (::mkdtemp(m_root.data()) == nullptr) {
            ADD_FAILURE() << "no scratch folder";
            m_root.clear();
            return;
        }
        std::error_code ec;
        std::filesystem::create_directories(m_root + "/bin");
        const std::string built = std::string(KAVEL_BINARY_DIR) + "/bin/kavel";
        std::filesystem::create_hard_link(built, executable(), ec);
        if (ec) std::filesystem::copy_file(built, executable(), ec);
        EXPECT_FALSE(ec) << ec.message();
        std::filesystem::create_directory_symlink(std::string(KAVEL_BINARY_DIR) + "/lib",
                                                  m_root + "/lib", ec);
        EXPECT_FALSE(ec) << ec.message();
    }
    ~ScratchProgram() {
        std::error_code ec;
        if (!m_root.empty()) std::filesystem::remove_all(m_root, ec);
    }
    ScratchProgram(const ScratchProgram&) = delete;
    ScratchProgram& operator=(const ScratchProgram&) = delete;

    std::string executable() const { return m_root + "/bin/kavel"; }
    // What the program writes beside itself.
    std::string share() const { return m_root + "/share/kavel"; }

private:
    std::string m_root;
};

// A start in a home started before, run through and ended (a first start of a copy writes the
// program's templates beside it), then the blank portrait template copied into the home as
// `name`, whose path is `note`.
inline testing::AssertionResult StartOnceThenCopyBlankNote(const ScratchProgram& copy,
                                                           kavel_test::Program& program,
                                                           const std::string& name,
                                                           std::string& note) {
    if (!program.start()) return testing::AssertionFailure() << "the program did not start";
    if (!program.waitForOutput(kStarted))
        return testing::AssertionFailure() << "no end of start-up: " << program.output();
    if (!program.signal(SIGTERM)) return testing::AssertionFailure() << "no SIGTERM sent";
    const int status = program.wait();
    if (status != 0)
        return testing::AssertionFailure() << "ended with " << status << ": " << program.output();
    note = program.home() + "/" + name;
    std::error_code ec;
    std::filesystem::copy_file(
        copy.share() + "/Template/hidden/carvell/template_portrait/Blank note.kvx", note, ec);
    if (ec) return testing::AssertionFailure() << "no blank note: " << ec.message();
    return testing::AssertionSuccess();
}

}  // namespace program_starts
