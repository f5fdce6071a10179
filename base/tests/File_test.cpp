#include "orvi/File.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kavel_test/AllocationFailure.h"
#include "kavel_test/Files.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/Log.h"
#include "orvi/String.h"

// Stands in for the C library's renameat2 so that a test can play a file system that does not
// know RENAME_NOREPLACE (it answers EINVAL, as such file systems do).
std::atomic<bool> g_noReplaceRefused{false};
std::atomic<int> g_noReplaceRefusals{0};
extern "C" __attribute__((visibility("default"))) int renameat2(int fromDir, const char* from,
                                                                int toDir, const char* to,
                                                                unsigned int flags) noexcept {
    if (g_noReplaceRefused && (flags & RENAME_NOREPLACE)) {
        ++g_noReplaceRefusals;
        errno = EINVAL;
        return -1;
    }
    using Real = int (*)(int, const char*, int, const char*, unsigned int);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "renameat2"));
    return real(fromDir, from, toDir, to, flags);
}

namespace {

using Orvi::Error;
using Orvi::File;

using kavel_test::Exists;
using kavel_test::LogCapture;
using kavel_test::ReadFile;
using kavel_test::Str;
using kavel_test::WriteFile;

class FileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

    std::string Path(const std::string& name) const { return dir_ / name; }

    kavel_test::TempDir dir_;
};

TEST_F(FileTest, MissingFileFailsWithLinesThenAlreadyInit) {
    const std::string missing = Path("missing.bin");
    File f;
    {
        LogCapture capture;
        EXPECT_FALSE(f.Construct(Str(missing).get(), "rb", false));
        EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
        ASSERT_EQ(LogCapture::lines.size(), 2u);
        EXPECT_EQ(LogCapture::lines[0],
                  "[OrviBase_File]:OpenFile - Fail to open file(" + missing + "). errno = 2");
        EXPECT_EQ(LogCapture::lines[1].rfind("[OrviBase_File]:@ Native Error 11 : ", 0), 0u)
            << LogCapture::lines[1];
        EXPECT_EQ(f.Construct(missing.c_str(), "rb"), false);
        EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
        ASSERT_EQ(LogCapture::lines.size(), 3u);
        EXPECT_EQ(LogCapture::lines[2].rfind("[OrviBase_File]:@ Native Error 4 : ", 0), 0u)
            << LogCapture::lines[2];
    }
    // The failed handle answers like one without body.
    char byte;
    EXPECT_EQ(f.Read(&byte, 1, 1), 0u);
    EXPECT_EQ(f.Write(&byte, 1, 1), 0u);
    EXPECT_EQ(f.Seek(0, SEEK_SET), -1);
    EXPECT_EQ(f.Tell(), -1);
    EXPECT_EQ(f.Eof(), -1);
    EXPECT_EQ(f.Error(), -1);
    EXPECT_EQ(f.GetFilePointer(), nullptr);
}

TEST_F(FileTest, UnconstructedAndBadArguments) {
    File none;
    char byte = 0;
    EXPECT_EQ(none.Read(&byte, 1, 1), 0u);
    EXPECT_EQ(none.Write(&byte, 1, 1), 0u);
    EXPECT_EQ(none.Seek(0, SEEK_SET), -1);
    EXPECT_EQ(none.Tell(), -1);
    EXPECT_EQ(none.Eof(), -1);
    EXPECT_EQ(none.Error(), -1);
    EXPECT_EQ(none.GetFilePointer(), nullptr);

    const std::string path = Path("a.bin");
    Orvi::String unconstructed;
    struct {
        const char* what;
        bool (*open)(File&, const std::string&, const Orvi::String*);
    } cases[] = {
        {"null String",
         [](File& f, const std::string&, const Orvi::String*) {
             return f.Construct(static_cast<const Orvi::String*>(nullptr), "wb", false);
         }},
        {"null char path",
         [](File& f, const std::string&, const Orvi::String*) {
             return f.Construct(static_cast<const char*>(nullptr), "wb");
         }},
        {"null mode, String",
         [](File& f, const std::string& p, const Orvi::String*) {
             return f.Construct(Str(p).get(), nullptr, false);
         }},
        {"null mode, char", [](File& f, const std::string& p,
                               const Orvi::String*) { return f.Construct(p.c_str(), nullptr); }},
        {"unconstructed String", [](File& f, const std::string&,
                                    const Orvi::String* u) { return f.Construct(u, "wb", false); }},
    };
    for (const auto& c : cases) {
        File f;
        Error::SetError(0);
        {
            LogCapture capture;
            EXPECT_FALSE(c.open(f, path, &unconstructed)) << c.what;
            EXPECT_TRUE(LogCapture::lines.empty()) << c.what << ": " << LogCapture::lines[0];
        }
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG) << c.what;
        // Nothing was attached: a proper open still works.
        EXPECT_TRUE(f.Construct(path.c_str(), "wb")) << c.what;
    }
}

TEST_F(FileTest, WriteReadSeekTellEofOnUtf8Path) {
    const std::string path = Path("Notiz \xC3\xA9t\xC3\xA9 \xE3\x83\x87.page");  // "Notiz été デ"
    {
        File f;
        ASSERT_TRUE(f.Construct(Str(path).get(), "wb", false));
        const uint32_t words[3] = {1, 0xDEADBEEF, 3};
        EXPECT_EQ(f.Write(words, 4, 3), 3u);
        EXPECT_EQ(f.Write("xy", 1, 2), 2u);
        EXPECT_EQ(f.Tell(), 14);
    }                           // flushed and closed here
    ASSERT_TRUE(Exists(path));  // the name reached the file system as UTF-8
    EXPECT_EQ(ReadFile(path).size(), 14u);

    File f;
    ASSERT_TRUE(f.Construct(path.c_str(), "rb"));
    EXPECT_EQ(f.Seek(0, 2), 0);
    EXPECT_EQ(f.Tell(), 14);
    EXPECT_EQ(f.Seek(4, 0), 0);
    uint32_t word = 0;
    EXPECT_EQ(f.Read(&word, 4, 1), 1u);
    EXPECT_EQ(word, 0xDEADBEEFu);
    EXPECT_EQ(f.Seek(-4, 1), 0);
    EXPECT_EQ(f.Tell(), 4);
    EXPECT_NE(f.Seek(-100, 0), 0);  // before the start
    EXPECT_EQ(f.Tell(), 4);
    EXPECT_EQ(f.Seek(8, 0), 0);
    uint32_t items[10] = {};
    EXPECT_EQ(f.Read(items, 4, 10), 1u);  // 6 bytes left: one whole item
    EXPECT_NE(f.Eof(), 0);
    EXPECT_EQ(f.Error(), 0);
    EXPECT_EQ(f.Read(items, 0, 10), 0u);
    EXPECT_EQ(f.Read(nullptr, 4, 1), 0u);
    // A byte count that would wrap around is refused instead of reading less than claimed.
    ASSERT_EQ(f.Seek(0, 0), 0);
    EXPECT_EQ(f.Read(items, 1ul << 33, (1ul << 31) + 1), 0u);
    EXPECT_EQ(f.Tell(), 0);
}

TEST_F(FileTest, ModesAppendPatchAndStreamError) {
    const std::string path = Path("m.bin");
    WriteFile(path, "abcdef");
    {
        File f;
        ASSERT_TRUE(f.Construct(path.c_str(), "ab+"));
        EXPECT_EQ(f.Write("GH", 1, 2), 2u);
    }
    EXPECT_EQ(ReadFile(path), "abcdefGH");
    {
        File f;
        ASSERT_TRUE(f.Construct(path.c_str(), "rb+"));
        ASSERT_EQ(f.Seek(2, 0), 0);
        EXPECT_EQ(f.Write("Z", 1, 1), 1u);
    }
    EXPECT_EQ(ReadFile(path), "abZdefGH");
    {
        File f;
        ASSERT_TRUE(f.Construct(path.c_str(), "wb"));
        char c;
        EXPECT_EQ(f.Read(&c, 1, 1), 0u);  // a write-only stream
        EXPECT_NE(f.Error(), 0);
    }
    EXPECT_EQ(ReadFile(path), "");  // "wb" truncates
}

TEST_F(FileTest, KeepOpenLeavesStreamToItsReader) {
    const std::string path = Path("keep.bin");
    FILE* stream = nullptr;
    {
        File f;
        ASSERT_TRUE(f.Construct(Str(path).get(), "wb", true));
        EXPECT_EQ(f.Write("abc", 1, 3), 3u);
        stream = f.GetFilePointer();
        ASSERT_NE(stream, nullptr);
    }
    EXPECT_GE(std::fputs("def", stream), 0);
    EXPECT_EQ(std::fclose(stream), 0);
    EXPECT_EQ(ReadFile(path), "abcdef");
}

TEST_F(FileTest, CreatedFilesAreNotExecutable) {
    const mode_t old = ::umask(0);
    {
        File f;
        EXPECT_TRUE(f.Construct(Path("new.bin").c_str(), "wb"));
    }
    ::umask(old);
    struct stat st;
    ASSERT_EQ(::stat(Path("new.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
}

TEST_F(FileTest, FolderCannotBeOpenedAsFile) {
    for (const char* mode : {"rb", "rb+", "ab+"}) {
        File f;
        Error::SetError(0);
        EXPECT_FALSE(f.Construct(dir_.path().c_str(), mode)) << mode;
        EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN) << mode;
    }
}

TEST_F(FileTest, IsAccessible) {
    const std::string file = Path("f.bin");
    WriteFile(file, "x");
    struct {
        std::string path;
        int mode;
        int expected;
    } cases[] = {
        {file, 0, 0},        {file, 2, 0},        {file, 4, 0},  {file, 6, 0},  {dir_.path(), 0, 0},
        {Path("no"), 0, -1}, {Path("no"), 4, -1}, {file, 1, -1}, {file, 7, -1}, {file, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(File::IsAccessible(c.path.c_str(), c.mode), c.expected)
            << c.path << " " << c.mode;
        EXPECT_EQ(File::IsAccessible(Str(c.path).get(), c.mode), c.expected)
            << c.path << " " << c.mode;
    }
    EXPECT_EQ(File::IsAccessible(static_cast<const char*>(nullptr), 0), -1);
    EXPECT_EQ(File::IsAccessible(static_cast<const Orvi::String*>(nullptr), 0), -1);
    if (::geteuid() != 0) {  // root may write anything
        ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
        EXPECT_EQ(File::IsAccessible(file.c_str(), 4), 0);
        EXPECT_EQ(File::IsAccessible(file.c_str(), 2), -1);
        EXPECT_EQ(File::IsAccessible(file.c_str(), 6), -1);
    }
}

TEST_F(FileTest, UnlinkSetsNoErrorCode) {
    const std::string a = Path("a"), b = Path("b");
    WriteFile(a, "1");
    WriteFile(b, "2");
    ::mkdir(Path("sub").c_str(), 0777);
    Error::SetError(12345);
    EXPECT_EQ(File::Unlink(a.c_str()), 0);
    EXPECT_FALSE(Exists(a));
    EXPECT_EQ(File::Unlink(Str(b).get()), 0);
    EXPECT_FALSE(Exists(b));
    EXPECT_EQ(File::Unlink(a.c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(File::Unlink(Str(Path("sub")).get()), -1);  // a folder is no file
    EXPECT_TRUE(Exists(Path("sub")));
    EXPECT_EQ(File::Unlink(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(Error::GetError(), 12345u);
}

TEST_F(FileTest, RenameNeverReplacesTarget) {
    const std::string a = Path("a.kvx"), b = Path("b.kvx"), c = Path("c.kvx");
    WriteFile(a, "note A");
    WriteFile(b, "note B");
    EXPECT_NE(File::Rename(a.c_str(), b.c_str()), 0);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_NE(File::Rename(Str(a).get(), Str(b).get()), 0);
    EXPECT_EQ(ReadFile(a), "note A");
    EXPECT_EQ(ReadFile(b), "note B");

    EXPECT_EQ(File::Rename(Str(a).get(), Str(c).get()), 0);
    EXPECT_FALSE(Exists(a));
    EXPECT_EQ(ReadFile(c), "note A");
    EXPECT_NE(File::Rename(a.c_str(), Path("d").c_str()), 0);  // gone now
    EXPECT_EQ(errno, ENOENT);
    EXPECT_NE(File::Rename(c.c_str(), c.c_str()), 0);  // onto itself: the target exists
    EXPECT_EQ(ReadFile(c), "note A");
    EXPECT_EQ(File::Rename(static_cast<const char*>(nullptr), c.c_str()), -1);
    EXPECT_EQ(File::Rename(Str(c).get(), static_cast<const Orvi::String*>(nullptr)), -1);
}

TEST_F(FileTest, RenameFolders) {
    const std::string from = Path("cache_new"), to = Path("cache"), empty = Path("empty");
    ASSERT_EQ(::mkdir(from.c_str(), 0777), 0);
    WriteFile(from + "/page", "p");
    ASSERT_EQ(::mkdir(empty.c_str(), 0777), 0);
    // An empty folder would be replaced by a plain rename; it must stay.
    EXPECT_NE(File::Rename(Str(from).get(), Str(empty).get()), 0);
    EXPECT_EQ(ReadFile(from + "/page"), "p");
    EXPECT_FALSE(Exists(empty + "/page"));
    EXPECT_EQ(File::Rename(Str(from).get(), Str(to).get()), 0);
    EXPECT_EQ(ReadFile(to + "/page"), "p");
    EXPECT_FALSE(Exists(from));
}

TEST_F(FileTest, RenameWithoutNoReplaceSupportStillNeverReplaces) {
    g_noReplaceRefusals = 0;
    g_noReplaceRefused = true;
    const std::string a = Path("a"), b = Path("b"), c = Path("c");
    const std::string d1 = Path("d1"), d2 = Path("d2"), d3 = Path("d3");
    WriteFile(a, "A");
    WriteFile(b, "B");
    ::mkdir(d1.c_str(), 0777);
    WriteFile(d1 + "/in", "i");
    ::mkdir(d2.c_str(), 0777);
    const int ontoFile = File::Rename(a.c_str(), b.c_str());
    const int ontoFileErrno = errno;
    const int toNewFile = File::Rename(Str(a).get(), Str(c).get());
    const int ontoFolder = File::Rename(d1.c_str(), d2.c_str());
    const int ontoFolderErrno = errno;
    const int toNewFolder = File::Rename(d1.c_str(), d3.c_str());
    g_noReplaceRefused = false;

    ASSERT_GE(g_noReplaceRefusals.load(), 4) << "the stand-in renameat2 was not used";
    EXPECT_NE(ontoFile, 0);
    EXPECT_EQ(ontoFileErrno, EEXIST);
    EXPECT_EQ(ReadFile(b), "B");
    EXPECT_EQ(toNewFile, 0);
    EXPECT_FALSE(Exists(a));
    EXPECT_EQ(ReadFile(c), "A");
    EXPECT_NE(ontoFolder, 0);
    EXPECT_EQ(ontoFolderErrno, EEXIST);
    EXPECT_FALSE(Exists(d2 + "/in"));
    EXPECT_EQ(toNewFolder, 0);
    EXPECT_EQ(ReadFile(d3 + "/in"), "i");
    EXPECT_FALSE(Exists(d1));
}

TEST_F(FileTest, RenameMovesFileToAnotherFileSystem) {
    kavel_test::OtherFileSystemDir other(dir_.path());
    if (other.path().empty()) GTEST_SKIP() << "no second file system";
    const std::string from = other.path() + "/orvi_file_move";
    WriteFile(from, std::string(200000, 'q'));
    ASSERT_EQ(::chmod(from.c_str(), 0640), 0);
    const std::string taken = Path("taken"), to = Path("moved");
    WriteFile(taken, "mine");
    EXPECT_NE(File::Rename(from.c_str(), taken.c_str()), 0);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadFile(taken), "mine");
    EXPECT_TRUE(Exists(from));

    EXPECT_EQ(File::Rename(Str(from).get(), Str(to).get()), 0);
    EXPECT_FALSE(Exists(from));
    EXPECT_EQ(ReadFile(to), std::string(200000, 'q'));
    struct stat st;
    ASSERT_EQ(::stat(to.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ::unlink(from.c_str());

    // Set-id bits do not come along: the copy now belongs to the mover.
    const std::string setId = from + "_setid", landed = Path("setid");
    WriteFile(setId, "#!/bin/sh\n");
    ASSERT_EQ(::chmod(setId.c_str(), 06755), 0);
    const mode_t old = ::umask(0);
    const int moved = File::Rename(setId.c_str(), landed.c_str());
    ::umask(old);
    EXPECT_EQ(moved, 0);
    ASSERT_EQ(::stat(landed.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ::unlink(setId.c_str());
}

// Without memory the path operations fail like any other failure: nothing is thrown, nothing
// is opened or changed.
TEST_F(FileTest, OutOfMemoryFailsWithoutThrowing) {
    const std::string path = Path("a-name-longer-than-a-short-string.bin");
    const std::string other = Path("another-name-longer-than-a-short-string.bin");
    WriteFile(path, "x");
    const auto text = Str(path), otherText = Str(other);
    File viaString, viaNarrow;
    bool openedString = true, openedNarrow = true;
    uint32_t codeString = 0, codeNarrow = 0;
    int accessible = 0, renamed = 0, unlinked = 0;
    {
        kavel_test::LogLineCounter lines;
        kavel_test::FailAllocations fail;
        openedString = viaString.Construct(text.get(), "rb", false);
        codeString = Error::GetError();
        openedNarrow = viaNarrow.Construct(path.c_str(), "rb");
        codeNarrow = Error::GetError();
        accessible = File::IsAccessible(text.get(), 0);
        renamed = File::Rename(text.get(), otherText.get());
        unlinked = File::Unlink(text.get());
    }
    EXPECT_FALSE(openedString);
    EXPECT_EQ(codeString, Error::E_OUT_OF_MEMORY);
    EXPECT_FALSE(openedNarrow);
    EXPECT_EQ(codeNarrow, Error::E_OUT_OF_MEMORY);
    EXPECT_EQ(accessible, -1);
    EXPECT_EQ(renamed, -1);
    EXPECT_EQ(unlinked, -1);
    EXPECT_EQ(ReadFile(path), "x");
    EXPECT_FALSE(Exists(other));
    // With memory again the same path opens.
    File f;
    EXPECT_TRUE(f.Construct(text.get(), "rb", false));
}

}  // namespace
