// The document library's common helpers: file and folder copies, cache folders, note size cap,
// hashes, log texts and geometry.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "_Common/Common.h"
#include "_Common/Geometry.h"
#include "_Common/LogText.h"
#include "_Common/NoteNames.h"
#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/System.h"

using namespace Orvi;
using namespace kavel_test;
using namespace Orvi::Doc;

namespace {

// Makes every write past limit bytes of a file fail (EFBIG) while it lives: a full disk.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored first because its default action ends the process; once ignored, the
    // write call itself fails and the code under test can handle it. The limit holds for the whole
    // process, so the tests keep this object in a small block of its own.
    explicit FileSizeLimit(rlim_t limit) {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        struct rlimit r = old_;
        // Lowering just the soft limit leaves the hard one in place, so the destructor can raise
        // it again without special rights.
        r.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }

private:
    struct rlimit old_;
};

// Every file under a folder with its content, for before/after comparisons.
std::map<std::string, std::string> FolderSnapshot(const std::string& root) {
    // Keys are paths relative to the root, so two trees in different places compare equal when
    // their contents match.
    std::map<std::string, std::string> out;
    // A missing root gives an empty map, the same as an empty folder. Tests that need to tell them
    // apart call Exists.
    if (!Exists(root)) return out;
    for (auto& e : std::filesystem::recursive_directory_iterator(root)) {
        const std::string rel = std::filesystem::relative(e.path(), root).string();
        // Folders get a marker as their content, so an empty folder counts as an entry and a
        // folder replaced by a file is noticed.
        out[rel] = e.is_directory() ? std::string("<dir>") : ReadFile(e.path().string());
    }
    return out;
}

TEST(CopyFile, CopiesReplacesAndLeavesItselfAlone) {
    TempDir dir;
    // 8192 bytes is a whole number of blocks for any power-of-two buffer up to that size, so such
    // a copy loop ends on a full block and not on a partial one.
    const std::string exact(8192, 'e');
    WriteFile(dir / "src", exact);
    WriteFile(dir / "dst", "old");
    // The destination comes first and the source second, here and in the folder copy and merge
    // functions.
    EXPECT_TRUE(OrviCopyFile1((dir / "dst").c_str(), (dir / "src").c_str()));
    EXPECT_EQ(ReadFile(dir / "dst"), exact);
    // Copying a file onto itself must succeed without opening it for truncation first, which would
    // empty it.
    EXPECT_TRUE(OrviCopyFile1((dir / "src").c_str(), (dir / "src").c_str()));
    EXPECT_EQ(ReadFile(dir / "src"), exact);

    auto s = Str(dir / "src");
    auto d = Str(dir / "dst2");
    EXPECT_TRUE(OrviCopyFile2(d.get(), s.get()));
    EXPECT_EQ(ReadFile(dir / "dst2"), exact);
    EXPECT_TRUE(OrviCopyFile3(Str(dir / "dst3")->GetPointer(), s->GetPointer()));
    EXPECT_EQ(ReadFile(dir / "dst3"), exact);
    // Nothing but the copies is left beside them.
    EXPECT_EQ(FolderSnapshot(dir.path()).size(), 4u);
}

TEST(CopyFile, Failures) {
    TempDir dir;
    EXPECT_FALSE(OrviCopyFile1((dir / "d").c_str(), (dir / "missing").c_str()));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    WriteFile(dir / "src", "x");
    // The source is fine here but the destination's parent folder is missing. The copy does not
    // create it and reports the same error as for a missing source.
    EXPECT_FALSE(OrviCopyFile1((dir / "no/folder/d").c_str(), (dir / "src").c_str()));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
}

TEST(CopyFile, AShortWriteFailsAndKeepsTheOldDestination) {
    TempDir dir;
    WriteFile(dir / "big", std::string(20000, 'b'));
    WriteFile(dir / "dst", "precious");
    {
        // The source has 20000 bytes, so the copy can start but cannot pass byte 4096. The block
        // ends before the checks, which lifts the limit again.
        FileSizeLimit limit(4096);
        EXPECT_FALSE(OrviCopyFile1((dir / "dst").c_str(), (dir / "big").c_str()));
    }
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    // The old content survives, so the destination cannot have been truncated before the new
    // content was complete.
    EXPECT_EQ(ReadFile(dir / "dst"), "precious");
    EXPECT_EQ(FolderSnapshot(dir.path()).size(), 2u);  // no half-written file left
}

TEST(CopyFile, NewFilesAreNotExecutable) {
    TempDir dir;
    WriteFile(dir / "src", "x");
    // With an empty umask the file shows the exact mode it was created with. The usual mask would
    // hide write bits for group and others. The old mask is put back right after the copy, since
    // it is shared by the whole process.
    const mode_t old = ::umask(0);
    EXPECT_TRUE(OrviCopyFile1((dir / "dst").c_str(), (dir / "src").c_str()));
    ::umask(old);
    struct stat st;
    ASSERT_EQ(::stat((dir / "dst").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
}

TEST(CopyDirectory, IntoNewAndExistingFolders) {
    TempDir dir;
    WriteFile(dir / "src/a.txt", "A");
    WriteFile(dir / "src/sub/b.txt", "B");
    // The last argument says whether an existing destination folder is accepted: 0 refuses it, 1
    // copies into it and replaces files of the same name.
    EXPECT_TRUE(OrviCopyDirectory((dir / "dst").c_str(), (dir / "src").c_str(), 0));
    EXPECT_EQ(FolderSnapshot(dir / "dst"), FolderSnapshot(dir / "src"));

    WriteFile(dir / "src/a.txt", "A2");
    WriteFile(dir / "dst/keep.txt", "K");
    const auto before = FolderSnapshot(dir / "dst");
    EXPECT_FALSE(OrviCopyDirectory((dir / "dst").c_str(), (dir / "src").c_str(), 0));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    EXPECT_EQ(FolderSnapshot(dir / "dst"), before);  // the existing folder is untouched

    auto d = Str(dir / "dst");
    auto s = Str(dir / "src");
    // With 1 the changed a.txt is replaced, while keep.txt, which the source lacks, stays. The
    // copy adds and replaces but does not mirror.
    EXPECT_TRUE(OrviCopyDirectory(d.get(), s.get(), 1));
    EXPECT_EQ(ReadFile(dir / "dst/a.txt"), "A2");
    EXPECT_EQ(ReadFile(dir / "dst/keep.txt"), "K");
    EXPECT_EQ(ReadFile(dir / "dst/sub/b.txt"), "B");
    // Source and destination are the same existing folder, yet 0 succeeds: this case is not
    // treated as a refused destination.
    EXPECT_TRUE(OrviCopyDirectory(s.get(), s.get(), 0));
}

TEST(CopyDirectory, AFailureRestoresWhatWasThere) {
    TempDir dir;
    WriteFile(dir / "src/a.txt", "new A");
    WriteFile(dir / "src/fresh.txt", "fresh");
    WriteFile(dir / "src/sub/deep.txt", "deep");
    // A file named zz meets a folder named zz, and this clash makes the copy fail. Folder order is
    // not fixed, so a.txt may or may not have been replaced by then; the destination must look the
    // same afterwards either way.
    WriteFile(dir / "src/zz", "a file where the destination has a folder");
    WriteFile(dir / "dst/a.txt", "old A");
    WriteFile(dir / "dst/zz/inside.txt", "inside");
    const auto before = FolderSnapshot(dir / "dst");
    const auto source = FolderSnapshot(dir / "src");
    EXPECT_FALSE(OrviCopyDirectory((dir / "dst").c_str(), (dir / "src").c_str(), 1));
    EXPECT_EQ(FolderSnapshot(dir / "dst"), before);
    EXPECT_EQ(FolderSnapshot(dir / "src"), source);

    // A short write in the middle of the copy, into a folder that did not exist.
    WriteFile(dir / "src2/small.txt", "s");
    // small.txt fits under the 4096 byte limit and big.bin does not, so the failure can come after
    // one file has already been copied.
    WriteFile(dir / "src2/big.bin", std::string(50000, 'b'));
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(OrviCopyDirectory((dir / "new").c_str(), (dir / "src2").c_str(), 0));
    }
    // The folder did not exist before the call, so undoing the copy means removing the folder too,
    // not just its files.
    EXPECT_FALSE(Exists(dir / "new"));
}

TEST(MergeDirectory, MovesFilesAndHonoursOverwrite) {
    TempDir dir;
    WriteFile(dir / "src/a.txt", "src A");
    WriteFile(dir / "src/sub/b.txt", "B");
    WriteFile(dir / "dst/a.txt", "dst A");
    // With 0 a name that exists on both sides is no failure: the destination's file wins, the
    // source keeps its own, and the remaining files are still moved.
    EXPECT_TRUE(OrviMergeDirectory((dir / "dst").c_str(), (dir / "src").c_str(), 0));
    EXPECT_EQ(ReadFile(dir / "dst/a.txt"), "dst A");
    EXPECT_EQ(ReadFile(dir / "src/a.txt"), "src A");  // left in the source
    EXPECT_EQ(ReadFile(dir / "dst/sub/b.txt"), "B");
    EXPECT_FALSE(Exists(dir / "src/sub/b.txt"));
    EXPECT_TRUE(Exists(dir / "src/sub"));  // folders stay, emptied

    auto d = Str(dir / "dst");
    auto s = Str(dir / "src");
    // Only a.txt is left to move after the first merge, and with 1 it now replaces the
    // destination's file.
    EXPECT_TRUE(OrviMergeDirectory(d.get(), s.get(), 1));
    EXPECT_EQ(ReadFile(dir / "dst/a.txt"), "src A");
    EXPECT_FALSE(Exists(dir / "src/a.txt"));
    EXPECT_EQ(FolderSnapshot(dir / "dst").size(),
              3u);  // a.txt, sub, sub/b.txt: no saved copies left
}

TEST(MergeDirectory, AFailureMovesEverythingBack) {
    TempDir dir;
    WriteFile(dir / "src/a.txt", "src A");
    WriteFile(dir / "src/c.txt", "C");
    WriteFile(dir / "src/sub/d.txt", "D");
    WriteFile(dir / "src/zz", "file");
    WriteFile(dir / "dst/a.txt", "dst A");
    WriteFile(dir / "dst/zz/inside.txt", "inside");
    const auto before = FolderSnapshot(dir / "dst");
    const auto source = FolderSnapshot(dir / "src");
    // A merge moves files, so a failure has to be undone on both sides: moved files go back to the
    // source and the replaced a.txt returns to the destination. The clash is again zz, a file
    // against a folder.
    EXPECT_FALSE(OrviMergeDirectory((dir / "dst").c_str(), (dir / "src").c_str(), 1));
    EXPECT_EQ(FolderSnapshot(dir / "dst"), before);
    EXPECT_EQ(FolderSnapshot(dir / "src"), source);
}

TEST(DeleteDirectory, RemovesTheTreeButNotWhatLinksPointTo) {
    TempDir dir;
    WriteFile(dir / "t/a/b/c.txt", "c");
    WriteFile(dir / "keep/k.txt", "k");
    // The link sits inside the tree but points outside it. Deleting must remove the link itself;
    // walking through it would delete k.txt.
    std::filesystem::create_symlink(dir / "keep", dir / "t/link");
    EXPECT_TRUE(OrviDeleteDirectory((dir / "t").c_str()));
    EXPECT_FALSE(Exists(dir / "t"));
    EXPECT_EQ(ReadFile(dir / "keep/k.txt"), "k");
    // The tree is already gone, and deleting a missing folder is reported as a failure rather than
    // as nothing to do.
    EXPECT_FALSE(OrviDeleteDirectory(Str(dir / "t")->GetPointer()));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
}

TEST(CacheState, ReadsAndWrites) {
    TempDir dir;
    auto folder = Str(dir.path());
    // A folder without a state file reads as state 0, which is not an error.
    EXPECT_EQ(GetCacheState(folder.get()), 0);
    EXPECT_TRUE(SetCacheState(folder.get(), 2));
    // The state is stored as four bytes, lowest first. The explicit length 4 is needed because the
    // text contains zero bytes and would otherwise end after the first byte.
    EXPECT_EQ(ReadFile(dir / "state.dat"), std::string("\x02\x00\x00\x00", 4));
    EXPECT_EQ(GetCacheState(folder.get()), 2);
    // Three bytes are too few for a state, so the result is -1, distinct from the 0 of a missing
    // file.
    WriteFile(dir / "state.dat", "abc");
    EXPECT_EQ(GetCacheState(folder.get()), -1);
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    // An empty folder name is a bad argument, while a named folder that does not exist is a file
    // error. Callers can tell the two apart by the error code.
    auto empty = Str("");
    EXPECT_FALSE(SetCacheState(empty.get(), 1));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_EQ(GetCacheState(nullptr), -1);
    auto missing = Str(dir / "no/such");
    EXPECT_FALSE(SetCacheState(missing.get(), 1));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
}

TEST(MaxWidthHeight, CapsTheNoteArea) {
    // The screen area, 1080 * 1920 = 2,073,600, is the cap for this table. 3000x2000 is scaled by
    // sqrt(2,073,600 / 6,000,000), about 0.588, to a width of 1763, cut to 1760 as a multiple of
    // 32; the height follows from the cut width, 1760 * 2000 / 3000 = 1173. 2000x100 stays as it
    // is, because the area counts and not the width.
    System::SetScreenSize(1080, 1920);
    struct Case {
        double w, h;
        int ew, eh;
    } cases[] = {
        {1000, 1000, 1000, 1000},   {3000, 2000, 1760, 1173}, {1080, 1920, 1080, 1920},
        {1000.7, 300.2, 1000, 300}, {2000, 100, 2000, 100},
    };
    for (const Case& c : cases) {
        // The start value -1 is not an expected result, so an output that was never written fails
        // the check.
        int w = -1, h = -1;
        GetMaxWidthHeight(c.w, c.h, &w, &h);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
    }
    System::SetScreenSize(4000, 4000);  // above the fixed cap of 4,096,000
    int w, h;
    // The area is scaled to the cap: sqrt(4,096,000 / 16,000,000) * 4000 is about 2023, which is
    // cut to 2016.
    GetMaxWidthHeight(4000, 4000, &w, &h);
    EXPECT_LE(double(w) * h, 4096000.0);
    EXPECT_EQ(w % 32, 0);
    System::SetScreenSize(0, 0);  // unknown screen: only the fixed cap
    // Were the zero screen area used as a cap, everything would shrink to nothing. 1000 is not a
    // multiple of 32, so this result also shows that the size was not scaled.
    GetMaxWidthHeight(1000, 1000, &w, &h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 1000);
}

// Sizes read from a note file may be anything: results stay in the int range, NaN gives 0.
TEST(MaxWidthHeight, OutOfRangeSizesAreHeldToInt) {
    // INT_MAX is 2147483647, and cutting it to a multiple of 32 gives the 2147483616 in the table.
    // The product 1e300 * 1e300 overflows to infinity, which makes the scale 0 and so both sides
    // 0. A comparison with NaN is false, so that size skips scaling and its valid height 5
    // survives.
    System::SetScreenSize(1080, 1920);
    struct Case {
        double w, h;
        int ew, eh;
    } cases[] = {
        {1e12, 1e-9, INT_MAX, 0},   // not scaled (tiny area), width beyond int
        {-1e12, 1e-9, INT_MIN, 0},  // the same below
        {std::nan(""), 5, 0, 5},    // NaN area: not scaled
        {1e30, 1, 2147483616, 0},   // scaled width still beyond int, then cut to 32s
        {1e300, 1e300, 0, 0},       // infinite area
    };
    for (const Case& c : cases) {
        int w = -1, h = -1;
        GetMaxWidthHeight(c.w, c.h, &w, &h);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
    }
    // The screen size is shared by the whole process, so it is reset to keep later tests from
    // inheriting this one.
    System::SetScreenSize(0, 0);
}

TEST(Hash, ElfHashOfUtf16) {
    // Null gives -1, which no text can give, since the ELF hash clears its top four bits and stays
    // below 2^28.
    EXPECT_EQ(GetStringHash(nullptr, 3), -1);
    auto a = Str("A");
    EXPECT_EQ(GetStringHash(a.get(), 1), 65);
    EXPECT_EQ(GetStringHash(a.get(), 0), 0);
    auto ab = Str("AB");
    // Each step shifts the hash left by four bits and adds the next character: 65 * 16 + 66 =
    // 1106.
    EXPECT_EQ(GetStringHash(ab.get(), 2), 65 * 16 + 66);
    auto longer = Str("a fairly long path/with/several/parts.kvx");
    const int h = GetStringHash(longer.get(), longer->GetLength());
    EXPECT_GE(h, 0);
    // A length beyond the end of the text is held to the text, so 1000 gives the same hash as the
    // real length.
    EXPECT_EQ(GetStringHash(longer.get(), 1000), h);
}

TEST(CacheDirectoryName, ExtensionFromTheFileName) {
    struct Case {
        const char* path;
        const char* prefix;
    } cases[] = {
        {"C:/notes/a.kvx", "KVX_"},
        {"C:/notes/a", "ORVI_"},
        {"C:/my.notes/a", "ORVI_"},
        {"/x/y/Note.Kvx", "KVX_"},
        {"/x/a.verylongextension", "VERYLONG_"},
        {"/x/a.", "_"},
    };
    // The prefix is the extension in capitals, cut to eight letters, as in VERYLONG_. A dot in a
    // folder name does not count, so my.notes/a falls back to ORVI_, while a trailing dot is an
    // extension with no letters and leaves just the underscore.
    for (const Case& c : cases) {
        auto p = Str(c.path);
        auto out = Str("untouched");
        MakeCacheDirectoryName(p.get(), out.get());
        std::string name;
        ASSERT_EQ(ToUtf8(out.get(), name), 0u);
        char expect[64];
        // The hash is padded with zeros to ten digits. It has at most 28 bits, so nine digits are
        // enough and the name keeps a fixed width after the prefix.
        std::snprintf(expect, sizeof expect, "%s%010d", c.prefix,
                      GetStringHash(p.get(), p->GetLength()));
        EXPECT_EQ(name, expect) << c.path;
    }
    auto out = Str("untouched");
    auto empty = Str("");
    // An empty or null path has no name to build, and the output must keep its old text instead of
    // being cleared.
    MakeCacheDirectoryName(empty.get(), out.get());
    MakeCacheDirectoryName(nullptr, out.get());
    EXPECT_EQ(out->CompareTo("untouched"), 0);
}

TEST(CacheDirectoryName, CollidingPathsGetTheirOwnFolders) {
    TempDir dir;
    // "AQ" and "BA" have one ELF hash: 65 * 16 + 81 == 66 * 16 + 65.
    auto first = Str("/notes/AQ.kvx");
    auto second = Str("/notes/BA.kvx");
    auto n1 = Str(""), n2 = Str("");
    MakeCacheDirectoryName(first.get(), n1.get());
    MakeCacheDirectoryName(second.get(), n2.get());
    // The rest of the test depends on this collision. If the plain names differed, the unique
    // names would differ too and prove nothing.
    ASSERT_EQ(n1->CompareTo(n2.get()), 0);

    auto parent = Str(dir.path());
    auto name1 = Str("");
    // The parent folder is still empty, so the first note gets the plain name without any change.
    ASSERT_TRUE(MakeUniqueCacheDirectoryName(parent.get(), first.get(), name1.get()));
    EXPECT_EQ(name1->CompareTo(n1.get()), 0);
    std::string folder1;
    ToUtf8(name1.get(), folder1);
    std::filesystem::create_directories(dir / folder1);
    auto f1 = Str(dir / folder1);
    // The folder has to exist before its owner can be written into it, and the owner must be
    // written before the second name is asked for, since it is what tells the two notes apart.
    ASSERT_TRUE(WriteCacheDirectoryOwner(f1.get(), first.get()));
    WriteFile(dir / folder1 + "/note.note", "first's");

    auto name2 = Str("");
    // The plain name is now taken by a folder that belongs to another path, so a different name
    // has to come back.
    ASSERT_TRUE(MakeUniqueCacheDirectoryName(parent.get(), second.get(), name2.get()));
    EXPECT_NE(name2->CompareTo(name1.get()), 0);
    EXPECT_TRUE(IsCacheDirectoryOf(f1.get(), first.get()));
    EXPECT_FALSE(IsCacheDirectoryOf(f1.get(), second.get()));

    // The first note finds its own folder again.
    auto again = Str("");
    // An existing folder alone does not force a new name; one owned by the same path is reused, so
    // a note does not lose its cache when it is opened again.
    ASSERT_TRUE(MakeUniqueCacheDirectoryName(parent.get(), first.get(), again.get()));
    EXPECT_EQ(again->CompareTo(name1.get()), 0);
}

TEST(ShortFileKey, HashAndFileName) {
    auto out = Str("");
    auto p = Str("/a/b/name.kvx");
    ASSERT_TRUE(MakeShortFileKey(p.get(), out.get()));
    char expect[64];
    // The key is the hash of the whole path in hex, then @ and the file name, so equal file names
    // in different folders normally get different keys.
    std::snprintf(expect, sizeof expect, "%x@name.kvx", GetStringHash(p.get(), p->GetLength()));
    EXPECT_EQ(out->CompareTo(expect), 0);

    const std::string longName(200, 'n');
    auto lp = Str("/a/" + longName);
    ASSERT_TRUE(MakeShortFileKey(lp.get(), out.get()));
    std::string key;
    ToUtf8(out.get(), key);
    // A name of 200 characters is shortened to 128 with three dots in front.
    EXPECT_NE(key.find("..." + std::string(128, 'n')), std::string::npos);
    EXPECT_EQ(key.size(), key.find('@') + 1 + key.substr(key.find('@') + 1).size());
    auto empty = Str("");
    EXPECT_FALSE(MakeShortFileKey(empty.get(), out.get()));
}

TEST(Clock, MicrosecondsSince1970) {
    const int64_t a = GetCurrentTimeMicroseconds();
    // The bound is 1.6e15. A clock counting milliseconds would give about 1.6e12 and fail, so this
    // checks the unit as well as the starting year.
    EXPECT_GT(a, int64_t(1600000000) * 1000000);
    // Two readings can fall in the same microsecond, so equal values are allowed.
    EXPECT_GE(GetCurrentTimeMicroseconds(), a);
    uint32_t other = 0;
    std::thread([&] { other = GetCallingThreadId(); }).join();
    EXPECT_NE(other, GetCallingThreadId());
}

// The calling thread's id is the kernel's, one per thread, and a forked child's own even when
// the thread that forked had asked for its id before.
TEST(Clock, CallingThreadIdIsEachThreadsOwnAlsoAfterAFork) {
    const uint32_t parent = Doc::GetCallingThreadId();
    EXPECT_EQ(parent, static_cast<uint32_t>(::syscall(SYS_gettid)));
    // Asking again before the fork makes sure that any remembered id is already in memory when the
    // child gets its copy.
    EXPECT_EQ(Doc::GetCallingThreadId(), parent);
    uint32_t other = 0, otherKernel = 0;
    std::thread([&] {
        other = Doc::GetCallingThreadId();
        otherKernel = static_cast<uint32_t>(::syscall(SYS_gettid));
    }).join();
    EXPECT_EQ(other, otherKernel);
    EXPECT_NE(other, parent);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit: returning would run the remaining tests a second time,
    // and a normal exit would flush output buffers copied from the parent. Its verdict travels
    // back as the exit code.
    if (child == 0) {
        const uint32_t own = Doc::GetCallingThreadId();
        ::_exit(own == static_cast<uint32_t>(::syscall(SYS_gettid)) && own != parent ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS has meaning only after a normal exit, so WIFEXITED is tested first and a crashed
    // child counts as a failure.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(LogText, FormatIsPerThreadAndBounded) {
    const char* mine = FormatLogText("main %d", 1);
    std::string fromThread;
    // The text is copied into a string inside the worker, because a buffer that belongs to a
    // thread does not outlive it.
    std::thread([&] { fromThread = FormatLogText("worker %s", "two"); }).join();
    EXPECT_STREQ(mine, "main 1");  // the worker did not overwrite this thread's text
    EXPECT_EQ(fromThread, "worker two");
    const std::string big(5000, 'x');
    // Longer text is cut to 1023 characters, which with the closing zero makes 1024 bytes.
    EXPECT_EQ(std::strlen(FormatLogText("%s", big.c_str())), 1023u);
}

TEST(LogText, StringsAndPaths) {
    EXPECT_STREQ(LogString(nullptr), "[null]");
    // 255 characters is the longest text shown. At 256 the fixed notice replaces all of it, so
    // nothing is cut off silently.
    auto fits = Str(std::string(255, 'a'));
    EXPECT_EQ(std::string(LogString(fits.get())), std::string(255, 'a'));
    auto tooLong = Str(std::string(256, 'a'));
    EXPECT_STREQ(LogString(tooLong.get()), "[string is longer than 256.]");
    EXPECT_STREQ(LogStringUnmasked(tooLong.get()), "[string is longer than 256.]");
    EXPECT_STREQ(LogPath(nullptr), "[null]");
    EXPECT_STREQ(LogPath("/a/b"), "/a/b");
}

TEST(Utf8Text, HoldsTheUtf8Form) {
    Utf8Text t;
    auto s = Str("h\xC3\xA9");
    ASSERT_TRUE(t.Set(s.get(), false));
    EXPECT_STREQ(t.Get(), "h\xC3\xA9");
    auto empty = Str("");
    // The second argument says whether empty text is allowed: with false it is an invalid
    // argument, with true it is held as an empty string.
    EXPECT_FALSE(t.Set(empty.get(), false));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_TRUE(t.Set(empty.get(), true));
    EXPECT_STREQ(t.Get(), "");
}

TEST(Geometry, UnionRectF) {
    struct Case {
        RectF a, b, expect;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, {0, 0, 20, 20}},
        {{3, 3, 3, 3}, {7, 7, 7, 7}, {0, 0, 0, 0}},
        {{0, 0, 10, 0}, {5, 5, 20, 20}, {5, 5, 20, 20}},
        {{5, 5, 20, 20}, {0, 0, 10, 0}, {5, 5, 20, 20}},
        {{10, 10, 0, 0}, {2, 2, 4, 4}, {0, 0, 10, 10}},
    };
    // A rectangle without width or height is empty and is left out of the union, whichever side it
    // is on; two empty ones give all zeros. {10,10,0,0} is reversed but not empty, so its edges
    // are put in order and it covers {2,2,4,4}.
    for (const Case& c : cases) {
        RectF out{-1, -1, -1, -1};
        UnionRectF(&out, &c.a, &c.b);
        EXPECT_EQ(out.left, c.expect.left);
        EXPECT_EQ(out.top, c.expect.top);
        EXPECT_EQ(out.right, c.expect.right);
        EXPECT_EQ(out.bottom, c.expect.bottom);
    }
}

TEST(Geometry, Rotation) {
    // Angles are in degrees and turn from x towards y, so (10,0) becomes (0,10), clockwise on a
    // screen where y grows downwards.
    PointF p = RotatePointF({10, 0}, {0, 0}, 90);
    EXPECT_NEAR(p.x, 0, 1e-5);
    EXPECT_NEAR(p.y, 10, 1e-5);
    double d[2] = {1, 1};
    const double c[2] = {0, 0};
    // The double version writes its result back into the point it is given.
    RotatePointD(d, c, 180);
    EXPECT_NEAR(d[0], -1, 1e-12);
    EXPECT_NEAR(d[1], -1, 1e-12);
    // The rectangle turns about its own centre (5,10). Its half sizes 5 and 10 change places, so x
    // runs from 5-10 to 5+10 and y from 10-5 to 10+5.
    RectF b = GetRotatedBoundingRect({0, 0, 10, 20}, 90);
    EXPECT_NEAR(b.left, -5, 1e-4);
    EXPECT_NEAR(b.top, 5, 1e-4);
    EXPECT_NEAR(b.right, 15, 1e-4);
    EXPECT_NEAR(b.bottom, 15, 1e-4);
    // Only the centre is rotated: (2,1) goes to (-2,-1), and the unturned 4 by 2 rectangle is laid
    // around it, which puts its corner at (-4,-2).
    RectF r = RotateRectCenter({0, 0, 4, 2}, {0, 0}, 180);
    EXPECT_NEAR(r.left, -4, 1e-5);
    EXPECT_NEAR(r.top, -2, 1e-5);
    EXPECT_NEAR(r.right - r.left, 4, 1e-5);
    EXPECT_NEAR(r.bottom - r.top, 2, 1e-5);
}

// The flag is process-wide and takes only its first setting, so the test runs it in a child
// process of its own: the other tests, and this one when repeated, see the flag untouched.
TEST(DebugMode, OnlyTheFirstSetCounts) {
    // A failed EXPECT in the child would not reach the parent, so each check prints its reason and
    // ends the child with code 1, which the parent sees as a failure.
    auto check = [](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "failed: %s\n", what);
            std::_Exit(1);
        }
    };
    EXPECT_EXIT(
        {
            check(IsDebugMode() == 1, "starts in debug mode");
            check(IsDebugModeSet() == 0, "starts unset");
            check(SetDebugMode(0) == 0, "the first set reports unset");
            check(SetDebugMode(1) == 1, "the second set reports set");
            check(IsDebugMode() == 0, "the first set counts");
            check(IsDebugModeSet() == 1, "is set");
            auto s = Str("/secret/path");
            check(std::strcmp(LogString(s.get()), "[#### user mode]") == 0, "LogString masks");
            check(std::strcmp(LogPath("/secret/path"), "[#### user mode]") == 0, "LogPath masks");
            check(std::strcmp(LogStringUnmasked(s.get()), "/secret/path") == 0,
                  "LogStringUnmasked shows");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The parent's flag still has its starting values, which shows that the settings stayed in the
    // child.
    EXPECT_EQ(IsDebugMode(), 1);
    EXPECT_EQ(IsDebugModeSet(), 0);
}

}  // namespace

namespace {

TEST(NoteNamesTest, NoteIdsNameFoldersOnlyAsUuids) {
    const struct {
        std::u16string text;
        bool uuid;
    } cases[] = {
        {u"123e4567-e89b-12d3-a456-426614174000", true},
        {u"123E4567-E89B-12D3-A456-426614174000", true},
        {u"../../x", false},
        {u"", false},
        {u"123e4567-e89b-12d3-a456-42661417400", false},
        {u"123e4567e89b-12d3-a456-4266141740000", false},
        {u"123e4567-e89b-12d3-a456-42661417400/", false},
        {u"g23e4567-e89b-12d3-a456-426614174000", false},
    };
    // A valid id has 36 characters, hex digits in either case with dashes after the 8th, 12th,
    // 16th and 20th digit. The case with a missing first dash and the one ending in a slash also
    // have 36 characters, so checking the length alone would let them through.
    for (const auto& c : cases) EXPECT_EQ(Orvi::Doc::IsUuidText(c.text), c.uuid);
    // The cast is needed to choose the overload that takes a String pointer; null is simply not a
    // UUID.
    EXPECT_FALSE(Orvi::Doc::IsUuidText(static_cast<const Orvi::String*>(nullptr)));
}

TEST(NoteNamesTest, TemporaryNoteFoldersStayUnderTheCacheRoot) {
    const struct {
        const char* path;
        const char* folder;  // null: refused
    } cases[] = {
        {"orvi-temp://abc", "temp@@abc"},    {"orvi-temp://", "temp@@"},
        {"orvi-temp://../x", nullptr},       {"orvi-temp://a/b", nullptr},
        {"orvi-temp://a\\b", nullptr},       {"orvi-temp://..", nullptr},
        {"/notes/orvi-temp://abc", nullptr},
    };
    // The scheme must stand at the very start and is replaced by temp@@. What follows may be
    // empty, but a slash, a backslash or a bare .. is refused, because the result is used as a
    // single folder name and must not lead anywhere else.
    for (const auto& c : cases) {
        std::string folder;
        EXPECT_EQ(Orvi::Doc::TemporaryNoteFolderName(c.path, &folder), c.folder != nullptr)
            << c.path;
        // The folder text is compared only for accepted paths; nothing is expected of it after a
        // refusal.
        if (c.folder) {
            EXPECT_EQ(folder, c.folder);
        }
    }
}

}  // namespace
