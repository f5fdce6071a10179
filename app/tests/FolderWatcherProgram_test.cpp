// The folder watcher in the real program: a note copied into a library folder from a shell gets
// its rows and its notice while the program runs, and the batch asks the frame for the refresh
// that follows.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "NoteHelperTestRig.h"
#include "ProgramStarts.h"
#include "kavel_test/Program.h"

namespace {

namespace fs = std::filesystem;

using program_starts::kStarted;

bool HasLiveRow(const std::string& database, const std::string& path) {
    sqlite3* db = nullptr;
    bool found = false;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT 1 FROM Files WHERE deleted = 0 AND path = ?", -1,
                               &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, path.c_str(), -1, SQLITE_TRANSIENT);
            found = sqlite3_step(statement) == SQLITE_ROW;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return found;
}

// The program started from a copy of its own (its built-in files are its own), in a home it
// started in before, so that the start-up runs through to the watcher.
class FolderWatcherProgramTest : public note_test::NoteTest {
protected:
    std::string program() const { return copy_.executable(); }

private:
    program_starts::ScratchProgram copy_;
};

TEST_F(FolderWatcherProgramTest, ANoteCopiedInFromAShellAppearsWhileTheProgramRuns) {
    kavel_test::Program program(this->program());
    program_starts::MarkStartedBefore(program);
    const std::string source = WriteNote("source.kvx", 1);
    const std::string folder = program.dataFolder() + "/Kavel_Data/Copied";
    fs::create_directories(folder);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput(kStarted)) << program.output();
    ASSERT_TRUE(program.waitForOutput("CFolderWatcher: watching")) << program.output();
    const std::string note = folder + "/Copied in.kvx";
    fs::copy_file(source, note);
    ASSERT_TRUE(program.waitForOutput("CFolderWatcher: change 1 of " + note)) << program.output();
    ASSERT_TRUE(program.waitForOutput("CFolderWatcher: the library changed")) << program.output();
    EXPECT_TRUE(HasLiveRow(program.dataFolder() + "/Kavel.db", note));
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();
}

}  // namespace
