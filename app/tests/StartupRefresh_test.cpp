// The start-up refresh of the library in the real program: notes copied into the data folder
// get their rows, a damaged one is named, and a data folder that has gone leaves every row.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "NoteHelperTestRig.h"
#include "ProgramStarts.h"
#include "kavel_test/Files.h"
#include "kavel_test/Program.h"

namespace {

namespace fs = std::filesystem;

using program_starts::LiveNotes;

class StartupRefreshTest : public note_test::NoteTest {
protected:
    // n copies of one real note in the program's data folder, as Note001.kvx, Note002.kvx, ...
    std::vector<std::string> CopyNotes(const kavel_test::Program& program, int n) {
        const std::string source = WriteNote("source.kvx", 1);
        const std::string folder = program.dataFolder() + "/Kavel_Data/Copied";
        fs::create_directories(folder);
        std::vector<std::string> paths;
        for (int i = 1; i <= n; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/Note%03d.kvx", i);
            paths.push_back(folder + name);
            fs::copy_file(source, paths.back());
        }
        return paths;
    }
};

TEST_F(StartupRefreshTest, CopiedNotesGetRowsAndADamagedOneIsNamed) {
    kavel_test::Program program;
    // A library of notes copied in while the program was closed (a small one: each note is
    // read and its page captured), one of them damaged.
    std::vector<std::string> notes = CopyNotes(program, 23);
    const std::string damaged = program.dataFolder() + "/Kavel_Data/Copied/Damaged.kvx";
    kavel_test::WriteFile(damaged, "not a note");
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput("RunRefresh() notes that could not be read: 1"))
        << program.output();
    // The dialog is up: the rows are written by now.
    EXPECT_EQ(LiveNotes(program.dataFolder() + "/Kavel.db"), notes);
    // Asked to end while the dialog is up, the program closes it and ends.
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();
}

TEST_F(StartupRefreshTest, AGoneDataFolderKeepsEveryRow) {
    kavel_test::Program program;
    const std::vector<std::string> notes = CopyNotes(program, 3);
    ASSERT_TRUE(program.start());
    // A first run: the library is refreshed before the welcome shows.
    ASSERT_TRUE(program.waitForOutput(program_starts::kWelcomeShown)) << program.output();
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_EQ(program.wait(), 0) << program.output();
    const std::string database = program.dataFolder() + "/Kavel.db";
    ASSERT_EQ(LiveNotes(database), notes);

    // The drive is gone: the folder has moved away before the next start.
    const std::string data = program.dataFolder() + "/Kavel_Data";
    fs::rename(data, data + ".away");
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput("the library folder cannot be read")) << program.output();
    EXPECT_EQ(LiveNotes(database), notes);
    EXPECT_FALSE(fs::exists(data));
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();
    EXPECT_EQ(LiveNotes(database), notes);
}

}  // namespace
