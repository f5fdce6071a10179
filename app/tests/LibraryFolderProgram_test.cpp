// The library folder as the real program finds it on disk: named through a link, named as a
// folder that holds the program's own folders, holding notes many folders deep or notes whose
// names are no UTF-8 text, or on a disk that is full.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QSettings>
#include <filesystem>
#include <string>
#include <vector>

#include "NoteHelperTestRig.h"
#include "ProgramStarts.h"
#include "kavel_test/Program.h"

namespace {

namespace fs = std::filesystem;

using program_starts::LiveNotes;

constexpr const char* kWatching = "CFolderWatcher: watching";

// The program started from a copy of its own, in a home it started in before, so that the
// start-up runs through the refresh to the folder watcher.
class LibraryFolderProgramTest : public note_test::NoteTest {
protected:
    std::string program() const { return copy_.executable(); }
    static void StoreLibraryFolder(const kavel_test::Program& program, const std::string& folder) {
        QSettings settings(QString::fromStdString(program.settingsFile()), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Settings/LocalFolderPath"),
                          QString::fromStdString(folder));
    }
    static std::string StoredLibraryFolder(const kavel_test::Program& program) {
        QSettings settings(QString::fromStdString(program.settingsFile()), QSettings::IniFormat);
        return settings.value(QStringLiteral("Settings/LocalFolderPath")).toString().toStdString();
    }

private:
    program_starts::ScratchProgram copy_;
};

// A library kept on another disk through a link: its notes get their rows, a note copied in
// through the link while the program runs is seen, and the settings keep the link.
TEST_F(LibraryFolderProgramTest, ALibraryFolderThatIsALinkIsWalkedWatchedAndListed) {
    kavel_test::Program program(this->program());
    program_starts::MarkStartedBefore(program);
    const std::string disk = program.home() + "/disk/Library";
    const std::string link = program.home() + "/Library";
    fs::create_directories(disk + "/Trips");
    fs::create_directory_symlink(disk, link);
    const std::string source = WriteNote("source.kvx", 1);
    fs::copy_file(source, disk + "/Trips/First.kvx");
    StoreLibraryFolder(program, link);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput(kWatching)) << program.output();
    EXPECT_EQ(program.output().find("the library folder cannot be read"), std::string::npos)
        << program.output();
    EXPECT_EQ(LiveNotes(program.dataFolder() + "/Kavel.db"),
              std::vector<std::string>{disk + "/Trips/First.kvx"});
    fs::copy_file(source, link + "/Trips/Second.kvx");
    ASSERT_TRUE(program.waitForOutput("CFolderWatcher: the library changed")) << program.output();
    EXPECT_EQ(LiveNotes(program.dataFolder() + "/Kavel.db"),
              (std::vector<std::string>{disk + "/Trips/First.kvx", disk + "/Trips/Second.kvx"}));
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();
    EXPECT_EQ(StoredLibraryFolder(program), link);
}

// A stored library folder that holds the recycle bin, the downloads and the database reads as
// the default data folder: the recycle bin's notes do not become library notes.
TEST_F(LibraryFolderProgramTest,
       AStoredLibraryFolderHoldingTheProgramsOwnFoldersReadsAsTheDefault) {
    kavel_test::Program program(this->program());
    program_starts::MarkStartedBefore(program);
    const std::string source = WriteNote("source.kvx", 1);
    const std::string library = program.dataFolder() + "/Kavel_Data";
    fs::copy_file(source, library + "/Live.kvx");
    fs::create_directories(program.dataFolder() + "/Kavel_DeleteItem");
    fs::copy_file(source, program.dataFolder() + "/Kavel_DeleteItem/Gone.kvx");
    fs::create_directories(program.dataFolder() + "/Download_BK_Image/Spring");
    fs::copy_file(source, program.dataFolder() + "/Download_BK_Image/Spring/Page.kvx");
    StoreLibraryFolder(program, program.dataFolder());
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput(kWatching)) << program.output();
    EXPECT_NE(program.output().find("holds or lies in the program's own folders"),
              std::string::npos)
        << program.output();
    EXPECT_EQ(LiveNotes(program.dataFolder() + "/Kavel.db"),
              std::vector<std::string>{library + "/Live.kvx"});
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();
    EXPECT_EQ(StoredLibraryFolder(program), library);
}

// Notes kept many folders deep are listed (a hundred folders, deeper than any old limit).
TEST_F(LibraryFolderProgramTest, NotesAHundredFoldersDeepAreListed) {
    kavel_test::Program program(this->program());
    program_starts::MarkStartedBefore(program);
    std::string folder = program.dataFolder() + "/Kavel_Data";
    for (int i = 0; i < 100; ++i) folder += "/f" + std::to_string(i);
    fs::create_directories(folder);
    fs::copy_file(WriteNote("source.kvx", 1), folder + "/Deep.kvx");
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput(kWatching)) << program.output();
    EXPECT_EQ(LiveNotes(program.dataFolder() + "/Kavel.db"),
              std::vector<std::string>{folder + "/Deep.kvx"});
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();
}

// A note whose file name is no UTF-8 text (a Latin-1 name from an old drive) is named as a note
// whose name cannot be handled, never as a damaged one, in the library and on the command line.
TEST_F(LibraryFolderProgramTest, ANoteNamedInLatin1IsNamedAsSuchNotAsDamaged) {
    kavel_test::Program program(this->program());
    program_starts::MarkStartedBefore(program);
    const std::string source = WriteNote("source.kvx", 1);
    const std::string library = program.dataFolder() + "/Kavel_Data";
    fs::copy_file(source, library + "/caf\xE9.kvx");
    fs::copy_file(source, library + "/Plain.kvx");
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput("notes whose names cannot be handled: 1"))
        << program.output();
    EXPECT_EQ(program.output().find("notes that could not be read"), std::string::npos)
        << program.output();
    EXPECT_EQ(LiveNotes(program.dataFolder() + "/Kavel.db"),
              std::vector<std::string>{library + "/Plain.kvx"});
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();

    // Named on the command line: the same, not "file does not exist".
    fs::remove(library + "/caf\xE9.kvx");
    const std::string named = program.home() + "/Caf\xE9 notes.kvx";
    fs::copy_file(source, named);
    ASSERT_TRUE(program.start({named}));
    ASSERT_TRUE(program.waitForOutput("the note's name is no UTF-8 text")) << program.output();
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();
}

// Fills the file system holding the folder: a file written until no byte more fits.
void FillDisk(const std::string& folder) {
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::fsync(fd);
    ::close(fd);
}

// The program's data folder (its database and library) on a small file system of its own,
// unmounted at the end.
class FullDiskProgramTest : public LibraryFolderProgramTest {
protected:
    void TearDown() override {
        if (!mounted_.empty()) ::umount2(mounted_.c_str(), MNT_DETACH);
        LibraryFolderProgramTest::TearDown();
    }
    bool Mount(const std::string& folder) {
        fs::create_directories(folder);
        if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m") != 0)
            return false;
        mounted_ = folder;
        return true;
    }

private:
    std::string mounted_;
};

// A refresh that finds the disk under the database full says so once (the cause), names the
// notes whose rows could not be written, and keeps the rows written before.
TEST_F(FullDiskProgramTest, AFullDiskUnderTheDatabaseIsSaidOnceAndTheRowsStay) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    kavel_test::Program program(this->program());
    ASSERT_TRUE(Mount(program.dataFolder()));
    program_starts::MarkStartedBefore(program);
    const std::string source = WriteNote("source.kvx", 1);
    const std::string library = program.dataFolder() + "/Kavel_Data";
    fs::copy_file(source, library + "/Kept.kvx");
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput(kWatching)) << program.output();
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();
    ASSERT_EQ(LiveNotes(program.dataFolder() + "/Kavel.db"),
              std::vector<std::string>{library + "/Kept.kvx"});

    // Notes copied in, then the disk filled.
    for (const char* name : {"First.kvx", "Second.kvx", "Third.kvx"})
        fs::copy_file(source, library + "/" + name);
    FillDisk(program.dataFolder());
    ASSERT_TRUE(program.start());
    const std::string said = "the disk under the library database is full";
    ASSERT_TRUE(program.waitForOutput(said)) << program.output();
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();
    const std::string output = program.output();
    EXPECT_EQ(output.find(said), output.rfind(said)) << "said once: " << output;
    fs::remove(program.dataFolder() + "/filler");
    EXPECT_EQ(LiveNotes(program.dataFolder() + "/Kavel.db"),
              std::vector<std::string>{library + "/Kept.kvx"});
}

}  // namespace
