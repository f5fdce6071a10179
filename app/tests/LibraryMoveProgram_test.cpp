// A library move that a kill cut short, in the real program: the next start finishes it, the
// settings name the new data folder and every note is there once, with its row.

#include <gtest/gtest.h>
#include <signal.h>

#include <QSettings>
#include <filesystem>
#include <string>
#include <vector>

#include "NoteHelperTestRig.h"
#include "OperationJournal/OperationJournal.h"
#include "ProgramStarts.h"
#include "kavel_test/Files.h"
#include "kavel_test/Program.h"

namespace {

namespace fs = std::filesystem;

using program_starts::LiveNotes;

class LibraryMoveProgramTest : public note_test::NoteTest {};

TEST_F(LibraryMoveProgramTest, AMoveCutShortIsFinishedAtTheNextStart) {
    kavel_test::Program program;
    const std::string old = program.dataFolder() + "/Kavel_Data";
    const std::string source = WriteNote("source.kvx", 1);
    std::vector<std::string> names;
    for (const char* folder : {"/A", "/B"}) {
        fs::create_directories(old + folder);
        for (int i = 0; i < 3; ++i) {
            names.push_back(std::string(folder) + "/n" + std::to_string(i) + ".kvx");
            fs::copy_file(source, old + names.back());
        }
    }
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput(program_starts::kWelcomeShown)) << program.output();
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_EQ(program.wait(), 0) << program.output();
    const std::string database = program.dataFolder() + "/Kavel.db";
    ASSERT_EQ(LiveNotes(database).size(), names.size());

    // What a kill left: the move announced, folder A moved over, B still in the old folder.
    const std::string target = program.home() + "/Library";
    FileOps::OperationJournal journal(FileOps::OperationJournal::pathBeside(database));
    ASSERT_NE(journal.append(FileOps::OperationJournal::Kind::LibraryMove, old, target), 0u);
    fs::create_directories(target);
    fs::rename(old + "/A", target + "/A");

    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput("Replayed 1 file operations")) << program.output();
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_EQ(program.wait(), 0) << program.output();
    std::vector<std::string> expected;
    for (const std::string& name : names) {
        expected.push_back(target + name);
        EXPECT_EQ(kavel_test::ReadFile(target + name), kavel_test::ReadFile(source)) << name;
    }
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(LiveNotes(database), expected);
    QSettings settings(QString::fromStdString(program.settingsFile()), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("Settings/LocalFolderPath")).toString(),
              QString::fromStdString(target));
}

}  // namespace
