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
#include "kavel_test/Program.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kStarted = "CApplicationApp::InitInstance() done";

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

// A copy of the program in a folder of its own under the build folder (so that the copy can be a
// hard link): the built-in files it writes beside itself are its own.
class FolderWatcherProgramTest : public note_test::NoteTest {
protected:
    void SetUp() override {
        note_test::NoteTest::SetUp();
        root_ = std::string(KAVEL_BINARY_DIR) + "/watcher-program-XXXXXX";
        ASSERT_NE(::mkdtemp(root_.data()), nullptr);
        std::error_code ec;
        fs::create_directories(root_ + "/bin");
        const std::string built = std::string(KAVEL_BINARY_DIR) + "/bin/kavel";
        fs::create_hard_link(built, root_ + "/bin/kavel", ec);
        if (ec) fs::copy_file(built, root_ + "/bin/kavel", ec);
        ASSERT_FALSE(ec) << ec.message();
        fs::create_directory_symlink(std::string(KAVEL_BINARY_DIR) + "/lib", root_ + "/lib", ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    void TearDown() override {
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
        note_test::NoteTest::TearDown();
    }
    std::string program() const { return root_ + "/bin/kavel"; }

private:
    std::string root_;
};

TEST_F(FolderWatcherProgramTest, ANoteCopiedInFromAShellAppearsWhileTheProgramRuns) {
    kavel_test::Program program(this->program());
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
    EXPECT_EQ(program.wait(10000), 0) << program.output();
}

}  // namespace
