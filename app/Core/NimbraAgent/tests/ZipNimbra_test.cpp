/*
 * Packs real folders with ZipNimbra::Zip and judges the archives from outside: by raw bytes, with
 * Python's zipfile and the unzip tool, and once by opening the result as a note. The fixture gives
 * each test a temporary directory; a test fills the source folder, calls the fixture's Zip, then
 * inspects the archive and, where it matters, the captured output or the paths the listener
 * collected. python3 and unzip must be on the machine's path.
 */
#include "ZipNimbra/ZipNimbra.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ControlCore/ControlCoreListeners.h"
#include "kavel_test/Files.h"
#include "kavel_test/ScratchNote.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"

namespace {

using kavel_test::ReadFile;
using kavel_test::WriteFile;

class Ignored : public ControlCore::AddIgnoreWatcherListListener {
public:
    // Both lists keep order and duplicates, so comparing one with a single-element vector also
    // proves that the path was reported just once.
    void addSyncIgnorePath(std::string path) override { sync.push_back(path); }
    void addIgnorePath(std::string path) override { own.push_back(path); }
    std::vector<std::string> sync, own;
};

// Runs a command, its output in out; the exit status.
int RunCommand(const std::string& command, std::string* out = nullptr) {
    // Errors are merged into the output so that a failing tool explains itself in the test
    // message. Callers quote paths with single quotes, so a path containing one would break the
    // command.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    const int status = ::pclose(pipe);
    if (out) *out = text;
    // A command killed by a signal gives -1, as a failed popen does, so neither passes for
    // success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The entry names Python's zipfile reads, one a line, after it tested every entry.
std::string PythonNames(const std::string& archive) {
    std::string out;
    // The names come in the archive's own order, unsorted, so exact comparisons also pin the order
    // in which entries are written. A damaged entry trips the assert and gives a non-zero status.
    const int rc = RunCommand(
        "python3 -c \"import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
        "assert z.testzip() is None; print('\\n'.join(z.namelist()))\" '" +
            archive + "'",
        &out);
    EXPECT_EQ(rc, 0) << out;
    return out;
}

class ZipNimbraTest : public ::testing::Test {
protected:
    // Must stay the first member: the initializers of the two paths below use it.
    kavel_test::TempDir dir_;
    std::string folder_ = dir_ / "meta";
    // Beside the source folder, not in it, so the archive can't become its own entry.
    std::string archive_ = dir_ / "note.kvx";
    void SetUp() override { std::filesystem::create_directories(folder_); }
    int Zip(Ignored* listener = nullptr) {
        ::testing::internal::CaptureStdout();
        const int rc = ZipNimbra::Zip(archive_, folder_, listener);
        printed_ = ::testing::internal::GetCapturedStdout();
        return rc;
    }
    std::string printed_;
};

TEST_F(ZipNimbraTest, EntriesAreNamedBelowTheFolderWithSlashes) {
    WriteFile(folder_ + "/media/data1.dat", "one");
    // 70,000 bytes is more than a 16-bit length can express (65,535).
    WriteFile(folder_ + "/page/sub/data22.bin", std::string(70000, 'x'));
    WriteFile(folder_ + "/info.xml", "<a/>");
    Ignored listener;
    ASSERT_EQ(Zip(&listener), 0) << printed_;
    EXPECT_EQ(listener.sync, std::vector<std::string>{archive_});
    EXPECT_EQ(PythonNames(archive_), "info.xml\nmedia/data1.dat\npage/sub/data22.bin\n");
    std::string out;
    EXPECT_EQ(RunCommand("unzip -t '" + archive_ + "'", &out), 0) << out;
    EXPECT_EQ(RunCommand("unzip -p '" + archive_ + "' media/data1.dat", &out), 0);
    EXPECT_EQ(out, "one");
}

TEST_F(ZipNimbraTest, AnEmptyFolderGivesAnEmptyArchive) {
    ASSERT_EQ(Zip(), 0);
    // Joining no names gives an empty text; the newline is print's own.
    EXPECT_EQ(PythonNames(archive_), "\n");
    const std::string bytes = ReadFile(archive_);
    ASSERT_EQ(bytes.size(), 22u) << "the end record alone";
    EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x05\x06", 4));
}

TEST_F(ZipNimbraTest, TheEndTagIsAnEntryAndFollowsTheArchiveUnchanged) {
    std::string tag;
    // The bytes run 0 to 255, then 0 to 43, so the tag holds each byte value, zero included.
    for (int i = 0; i < 300; ++i) tag += static_cast<char>(i);
    WriteFile(folder_ + "/end_tag.bin", tag);
    WriteFile(folder_ + "/abc.dat", "x");
    ASSERT_EQ(Zip(), 0);
    const std::string bytes = ReadFile(archive_);
    ASSERT_GT(bytes.size(), tag.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tag.size()), tag);
    // The end record lies right before the tag.
    const size_t end = bytes.size() - tag.size() - 22;
    EXPECT_EQ(bytes.substr(end, 4), std::string("PK\x05\x06", 4));
    // zipfile searches backwards for the end record through roughly the last 64 KiB, so it still
    // finds it before a 300-byte tag.
    EXPECT_EQ(PythonNames(archive_), "abc.dat\nend_tag.bin\n");
}

TEST_F(ZipNimbraTest, ALargeEndTagIsCopiedWhole) {
    std::string tag(10 << 20, '\0');
    // Marks each 4 KiB block with its number modulo 256, so neighbouring blocks differ: block 257
    // gets 1.
    for (size_t i = 0; i < tag.size(); i += 4096) tag[i] = static_cast<char>(i >> 12);
    WriteFile(folder_ + "/end_tag.bin", tag);
    ASSERT_EQ(Zip(), 0);
    const std::string bytes = ReadFile(archive_);
    ASSERT_GT(bytes.size(), tag.size());
    // Compared as a bool, so a failure doesn't print 10 MiB.
    EXPECT_TRUE(bytes.compare(bytes.size() - tag.size(), tag.size(), tag) == 0);
}

TEST_F(ZipNimbraTest, ShortNamesLinksAndSpecialFilesAreLeftOut) {
    WriteFile(folder_ + "/ab", "two characters");
    WriteFile(folder_ + "/abc", "three");
    WriteFile(dir_ / "outside.txt", "secret");
    ASSERT_EQ(::symlink((dir_ / "outside.txt").c_str(), (folder_ + "/link.txt").c_str()), 0);
    // Points at the parent of the source folder: following it would lead back into the folder
    // itself without end.
    ASSERT_EQ(::symlink(dir_.path().c_str(), (folder_ + "/linkdir").c_str()), 0);
    // Opening a pipe for reading blocks until a writer comes, so packing it could hang the test.
    ASSERT_EQ(::mkfifo((folder_ + "/pipe.fifo").c_str(), 0600), 0);
    ASSERT_EQ(Zip(), 0);
    EXPECT_EQ(PythonNames(archive_), "abc\n");
}

TEST_F(ZipNimbraTest, TooLongPathsAreReportedAndTheNextEntryIsPacked) {
    // A chain of folders whose joined path passes the system's path limit.
    const std::string segment(200, 'd');
    // Descends by descriptor, since 22 levels of 201 characters make 4,422, beyond Linux's 4,096
    // limit for one path.
    int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int depth = 0; depth < 22; ++depth) {
        ASSERT_EQ(::mkdirat(fd, segment.c_str(), 0700), 0);
        const int next = ::openat(fd, segment.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    const int file = ::openat(fd, "deep.dat", O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    ::close(file);
    ::close(fd);
    const std::string longName(255, 'n');
    WriteFile(folder_ + "/" + longName, "at the limit");
    WriteFile(folder_ + "/zzz.dat", "after");
    ASSERT_EQ(Zip(), 0);
    EXPECT_NE(printed_.find("exceeded the length of the Max Length(255)."), std::string::npos)
        << printed_;
    const std::string names = PythonNames(archive_);
    EXPECT_EQ(names.find("deep.dat"), std::string::npos);
    EXPECT_NE(names.find(longName + "\n"), std::string::npos);
    EXPECT_NE(names.find("zzz.dat\n"), std::string::npos);
}

TEST_F(ZipNimbraTest, ManyFilesAndOddNames) {
    for (int i = 0; i < 10000; ++i) WriteFile(folder_ + "/many/file" + std::to_string(i), "");
    WriteFile(folder_ + "/quote\"back\\slash\nline", "odd");
    WriteFile(folder_ + "/bad\xff\xfename", "latin");
    ASSERT_EQ(Zip(), 0);
    std::string out;
    EXPECT_EQ(RunCommand("unzip -tq '" + archive_ + "'", &out), 0) << out;
    // Counts the names instead of listing them, as one contains a newline: 10,000 plus the 2 odd
    // ones.
    EXPECT_EQ(RunCommand("python3 -c \"import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
                         "assert z.testzip() is None; print(len(z.namelist()))\" '" +
                             archive_ + "'",
                         &out),
              0);
    EXPECT_EQ(out, "10002\n");
}

TEST_F(ZipNimbraTest, TheDocumentLibraryOpensARebuiltNote) {
    kavel_test::ScratchNote scratch(3, 800, 600);
    const std::string original = dir_ / "original.kvx";
    ASSERT_TRUE(scratch.note.Save(kavel_test::Str(original).get()));
    std::string out;
    ASSERT_EQ(RunCommand("unzip -q '" + original + "' -d '" + folder_ + "'", &out), 0) << out;
    ASSERT_TRUE(kavel_test::Exists(folder_ + "/end_tag.bin"));
    ASSERT_EQ(Zip(), 0);
    std::filesystem::create_directories(scratch.cache.dir() / "other");
    Orvi::NoteDoc rebuilt;
    ASSERT_TRUE(rebuilt.Construct(kavel_test::Str(scratch.cache.dir() / "other").get(),
                                  kavel_test::Str(archive_).get(), nullptr, 800,
                                  Orvi::NoteDoc::MODE_READ_ONLY, false));
    EXPECT_EQ(rebuilt.GetPageCount(), 3);
    rebuilt.Close(true);
}

TEST_F(ZipNimbraTest, BadFoldersAndArchives) {
    EXPECT_EQ(ZipNimbra::Zip(archive_, ""), ZipNimbra::kBadFolder);
    EXPECT_EQ(ZipNimbra::Zip(archive_, dir_ / "missing"), ZipNimbra::kBadFolder);
    EXPECT_EQ(ZipNimbra::Zip(archive_, std::string(5000, 'a')), ZipNimbra::kBadFolder);
    // Here the folder is good and the archive's directory is missing; any non-zero result will do.
    EXPECT_NE(ZipNimbra::Zip(dir_ / "no/such/folder/a.kvx", folder_), 0);
}

}  // namespace
