// Operations on closed notes: queries through the end tag, favourite mark, copy, lock and unlock
// (checked with the unzip program), cover pictures, unsaved data, removal, and notes that
// survive a rewrite killed or failing at every step.
#include "orvi/NoteFile.h"

#include <fcntl.h>
#include <glog/logging.h>
#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZipArchives.h"
#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_EndTag/EndTag.h"
#include "_EndTag/ReplaceFile.h"
#include "_Zip/Unzip.h"
#include "_Zip/Zip.h"
#define KAVEL_TEST_REPLACE_OPERATOR_NEW
#include "kavel_test/AllocationFailure.h"
#include "kavel_test/Files.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/Shell.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/ByteReader.h"
#include "orvi/Error.h"
#include "orvi/FileOutputStream.h"
#include "orvi/Image.h"
#include "orvi/Log.h"
#include "orvi/String.h"

using namespace Orvi;
using namespace kavel_test;

namespace {

// Goes from the highest byte down, shifting by 24, 16, 8 and 0, because PNG stores lengths,
// dimensions and checksums big-endian. Be32(out, 13) appends 00 00 00 0D on any machine, whatever
// its own byte order.
void Be32(std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}

// A PNG of w x h RGB pixels (a colour gradient, so the file is not trivially small).
std::string Png(int w, int h) {
    // Appends one PNG chunk: length, type, data, checksum. The length counts the data alone while
    // the CRC covers type and data, which is why body is built as one string. For IHDR the length
    // field says 13, and the CRC runs over 17 bytes.
    auto chunk = [](std::string& out, const char* type, const std::string& data) {
        Be32(out, static_cast<uint32_t>(data.size()));
        const std::string body = std::string(type, 4) + data;
        out += body;
        Be32(out, static_cast<uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    };
    std::string ihdr;
    Be32(ihdr, w);
    Be32(ihdr, h);
    // Bit depth 8, colour type 2 (RGB), then compression, filter and interlace methods 0. The
    // explicit count of 5 is needed: without it the string would end at the first zero byte and
    // hold two characters. With the two four-byte dimensions IHDR comes to the 13 bytes PNG
    // requires.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    std::string raw;
    raw.reserve(size_t(h) * (1 + size_t(w) * 3));
    for (int y = 0; y < h; ++y) {
        // PNG puts a filter byte in front of each row, and 0 means the pixels are stored as they
        // are. A 40 x 30 picture therefore has rows of 1 + 40 * 3 = 121 bytes and 3630 bytes
        // before compression, the amount reserved above.
        raw += '\0';
        for (int x = 0; x < w; ++x) {
            raw += static_cast<char>(x);
            raw += static_cast<char>(y);
            raw += static_cast<char>(x ^ y);
        }
    }
    // compressBound gives the largest size the result can have. compress2 then overwrites size
    // with the length it really used, and z must be cut to that, or the IDAT chunk would end in
    // filler bytes.
    uLongf size = compressBound(raw.size());
    std::string z(size, '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              raw.size(), 1);
    z.resize(size);
    std::string out("\x89PNG\r\n\x1a\n", 8);
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", "");
    return out;
}

using Files = std::map<std::string, std::string>;

// The tag values that tests vary; Fill sets the rest to constants. The default id is not empty, so
// a copy that clears it can be told from its source, and flags 0 means no favourite mark and
// portrait. An empty cover means a note without a cover picture.
struct TagFields {
    std::string id = "5c1b-note-id";
    uint32_t flags = 0;
    std::string cover;
    int width = 1080;
    // A float, since a note's height can be fractional while GetSize reports whole numbers. The
    // query test expects 1920.25 to come back as 1921 and 1920.0 as 1920, so it is rounded up.
    float height = 1920.0f;
};

// Other tests rely on these constants: the query test expects the application name and versions
// back, and FavoriteRewritesOnlyTheTag computes the tag's length from the character counts of the
// id, the application name and the patch name. Changing a string's length here changes that sum.
void Fill(EndTag& tag, const TagFields& f) {
    tag.version = 24;
    tag.noteId.Set(f.id.c_str());
    tag.modifiedTime = 1700000000000000LL;
    tag.flags = f.flags;
    tag.coverImage.Set(f.cover.c_str());
    tag.width = f.width;
    tag.height = f.height;
    tag.appName.Set("Kavel");
    tag.appMajorVersion = 4;
    tag.appMinorVersion = 2;
    tag.appPatchName.Set("p7");
    // The value GetFormatVersion is expected to return. It differs from version above (18 against
    // 24), so a query that read the wrong field would be noticed.
    tag.minFormatVersion = 18;
    tag.createdTime = 1600000000000000LL;
}

// Every file of the note as the archive holds it.
Files NoteContent(const std::string& cover) {
    Files files = {
        {"note.note", std::string(3000, 'n') + "note body"},
        {"1a2b.page", std::string(5000, 'p')},
        {"pageIdInfo.dat", "\x01\x00\x04\x00"},
        {"media/m1.bin", std::string(20000, 'm')},
    };
    // The cover is stored under the name given in the tag, and its bytes stay available to the
    // test as files.at(cover). With an empty name there is no such entry. Tests that want a tag
    // naming a cover the archive lacks pass "" here and set the name in TagFields.
    if (!cover.empty()) files[cover] = Png(40, 30);
    return files;
}

// Writes a note archive as the note document saves it: the working folder packed, the end tag
// inside it and appended after the end record.
void WriteNote(const TempDir& dir, const std::string& path, const Files& files, const TagFields& f,
               const std::string& prefix = "") {
    const std::string work = dir / ("work-" + std::to_string(std::rand()));
    // ASSERT macros return from the function they stand in, which is why this helper returns void.
    // A failure in here ends the helper and is recorded, but the calling test goes on with
    // whatever was written so far.
    EndTag tag;
    Fill(tag, f);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(tag.GetBinary(&bytes));
    const std::string tagBytes(bytes.begin(), bytes.end());
    Zip zip;
    ASSERT_TRUE(zip.Construct(Str(work).get()));
    // Files is a sorted map, so entries go into the archive in name order, not in the order a test
    // listed them. With the usual content 1a2b.page comes first, and a cover called cover.png
    // follows it.
    for (const auto& [name, content] : files) {
        WriteFile(work + "/" + name, content);
        ASSERT_TRUE(zip.Add(Str(name).get(), true));
    }
    // The same tag bytes are stored twice, here as an entry and later behind the archive. That is
    // why tests expect one entry more than Files holds: five files with a cover give six entries.
    WriteFile(work + "/end_tag.bin", tagBytes);
    ASSERT_TRUE(zip.Add(Str("end_tag.bin").get(), true));
    // The prefix becomes the start of the file, and seeking to the end then places the archive
    // directly behind it. With the default empty prefix the archive starts at offset 0. Writing
    // the file first also discards a note that an earlier call left at the same path.
    WriteFile(path, prefix);
    FileOutputStream out;
    ASSERT_TRUE(out.Construct(Str(path).get(), false));
    ASSERT_TRUE(out.Seek(0, IOutputStream::OUTPUT_STREAM_SEEK_END));
    ASSERT_TRUE(zip.ZipStream(&out, nullptr, nullptr));
    // Goes in after ZipStream has written the archive's end record, so the tag is the last thing
    // in the file. NoteFile's queries read this copy.
    ASSERT_EQ(out.Write(bytes.data(), static_cast<int>(bytes.size())),
              static_cast<int>(bytes.size()));
    out.Close();
    std::filesystem::remove_all(work);
}

// Every entry of an archive, extracted with the unzip program (which must accept the password).
std::map<std::string, std::string> UnzipAll(const TempDir& dir, const std::string& archive,
                                            const std::string& password) {
    // Successive calls share this folder, so it is emptied first. Otherwise files of the previous
    // archive would show up in the result and hide an entry that has disappeared.
    const std::string out = dir / "unzipped";
    std::filesystem::remove_all(out);
    const std::string pw = password.empty() ? "" : "-P " + Q(password) + " ";
    // The exit status is the whole check here, so the program's output is thrown away. -o lets it
    // overwrite without asking, as a question would stall the test.
    EXPECT_EQ(Shell("unzip -qq -o " + pw + Q(archive) + " -d " + Q(out) + " >/dev/null 2>&1"), 0)
        << archive;
    std::map<std::string, std::string> files;
    // When unzip creates nothing, iterating over the folder would throw. The failure is already
    // recorded above, so an empty map is enough.
    if (!Exists(out)) return files;
    for (auto& e : std::filesystem::recursive_directory_iterator(out))
        if (e.is_regular_file())
            files[std::filesystem::relative(e.path(), out).string()] = ReadFile(e.path().string());
    return files;
}

// Which entries are encrypted (general-purpose flag bit 0).
std::map<std::string, bool> EncryptionFlags(const std::string& archive) {
    // An archive that does not open gives an empty map, and a loop over it checks nothing. A
    // caller that depends on the flags should compare the number of entries first, as
    // LockAndUnlockRoundTrip does.
    std::map<std::string, bool> flags;
    unzFile uf = unzOpen(archive.c_str());
    if (!uf) return flags;
    for (int err = unzGoToFirstFile(uf); err == UNZ_OK; err = unzGoToNextFile(uf)) {
        unz_file_info info;
        char name[256];
        unzGetCurrentFileInfo(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        flags[name] = (info.flag & 1) != 0;
    }
    unzClose(uf);
    return flags;
}

class NoteFileTest : public ::testing::Test {
protected:
    // Each test gets a fresh pair of folders. The cache folder's OrviSDK30 is where scratch and
    // cache folders appear, and library holds the note, so ExpectNoLeftovers can judge a rewrite
    // by looking at these two places.
    void SetUp() override {
        app = dir / "cache";
        std::filesystem::create_directories(app + "/OrviSDK30");
        note = dir / "library/My note.kvx";
        std::filesystem::create_directories(dir / "library");
    }
    // Nothing of a rewrite stays behind: no scratch folder, no file beside the note.
    void ExpectNoLeftovers() {
        // Demands a completely empty folder. A picture extracted by GetCoverImage lies in here
        // too, so a test must delete the picture's folder before it calls this.
        EXPECT_TRUE(std::filesystem::is_empty(app + "/OrviSDK30"));
        // The temporary file of a rewrite lies beside the note under a name that starts with a
        // dot. rfind with position 0 tests just the beginning of the name, so "My note.kvx" passes
        // although it contains a dot.
        for (auto& e : std::filesystem::directory_iterator(dir / "library"))
            EXPECT_EQ(e.path().filename().string().rfind(".", 0), std::string::npos) << e.path();
    }
    TempDir dir;
    std::string app, note;
};

TEST_F(NoteFileTest, QueriesReadOnlyTheEndTag) {
    TagFields f;
    f.flags = EndTag::FLAG_LANDSCAPE;
    f.height = 1920.25f;
    f.cover = "cover.png";
    WriteNote(dir, note, NoteContent(f.cover), f);
    // Damage every entry's data: queries that read only the tag do not notice.
    std::string bytes = ReadFile(note);
    for (size_t p = bytes.find("nnnn"); p != std::string::npos && p < 2000; p += 97)
        bytes[p] ^= 0x5A;
    WriteFile(note, bytes);
    const auto path = Str(note);

    EXPECT_TRUE(NoteFile::IsValid(path.get()));
    EXPECT_EQ(NoteFile::GetOrientation(path.get()), ORIENTATION_LANDSCAPE);
    int w = 0, h = 0;
    ASSERT_TRUE(NoteFile::GetSize(path.get(), &w, &h));
    EXPECT_EQ(w, 1080);
    EXPECT_EQ(h, 1921);
    // Output pointers may be null. The result still says whether the tag could be read, so a
    // caller can ask for one of the values or for none.
    EXPECT_TRUE(NoteFile::GetSize(path.get(), nullptr, nullptr));
    EXPECT_FALSE(NoteFile::IsFavorite(path.get()));
    String name;
    name.Construct();
    ASSERT_TRUE(NoteFile::GetAppName(path.get(), &name));
    EXPECT_EQ(Utf8(name), "Kavel");
    int major = 0, minor = 0;
    String patch;
    patch.Construct();
    ASSERT_TRUE(NoteFile::GetAppVersion(path.get(), &major, &minor, &patch));
    EXPECT_EQ(major, 4);
    EXPECT_EQ(minor, 2);
    EXPECT_EQ(Utf8(patch), "p7");
    EXPECT_TRUE(NoteFile::GetAppVersion(path.get(), nullptr, nullptr, nullptr));
    EXPECT_EQ(NoteFile::GetFormatVersion(path.get()), 18u);
    EXPECT_FALSE(NoteFile::IsLocked(path.get()));
    // None of them unpacked anything.
    EXPECT_TRUE(std::filesystem::is_empty(app + "/OrviSDK30"));

    f.height = 1920.0f;
    f.flags = EndTag::FLAG_FAVORITE;
    // The path object is reused after the file has been replaced, so the queries below also show
    // that nothing is remembered from the first note. The landscape flag is gone from this one,
    // and the orientation falls back to portrait.
    WriteNote(dir, note, NoteContent(""), f);
    ASSERT_TRUE(NoteFile::GetSize(path.get(), &w, &h));
    EXPECT_EQ(h, 1920);
    EXPECT_EQ(NoteFile::GetOrientation(path.get()), ORIENTATION_PORTRAIT);
    EXPECT_TRUE(NoteFile::IsFavorite(path.get()));
}

TEST_F(NoteFileTest, ForeignAndMissingFilesGiveTheirCodes) {
    WriteFile(dir / "src/a.txt", "x");
    ASSERT_TRUE(Zip::Zip2(Str(dir / "src").get(), Str(dir / "plain.zip").get(), nullptr, nullptr));
    WriteFile(dir / "junk.bin", std::string(4000, 'j'));
    // Two kinds of foreign file: a real archive that carries no end tag, and bytes that are no
    // archive at all. Both must give the same results and the same error code.
    for (const std::string& p : {dir / "plain.zip", dir / "junk.bin"}) {
        SCOPED_TRACE(p);
        const auto path = Str(p);
        LogCapture log(Doc::kLogVerbosity);
        EXPECT_FALSE(NoteFile::IsValid(path.get()));
        EXPECT_TRUE(LogCapture::Has("IsValid - Invalid file."));
        // Clears the code left by IsValid, so the value checked next was set by GetFormatVersion.
        // Its result 0 means failure, and the error code carries the reason.
        Error::SetError(0);
        EXPECT_EQ(NoteFile::GetFormatVersion(path.get()), 0u);
        EXPECT_EQ(Error::GetError(), Error::E_UNSUPPORTED_TYPE);
        // Portrait is also the answer for a file that cannot be read, so the return value alone
        // does not tell a portrait note from a failure.
        EXPECT_EQ(NoteFile::GetOrientation(path.get()), ORIENTATION_PORTRAIT);
        // A failing GetSize leaves its outputs as they were. The -7 would not survive if it stored
        // a default first.
        int w = -7;
        EXPECT_FALSE(NoteFile::GetSize(path.get(), &w, nullptr));
        EXPECT_EQ(w, -7);
        EXPECT_FALSE(NoteFile::IsFavorite(path.get()));
        EXPECT_FALSE(NoteFile::SetFavorite(path.get(), true));
        EXPECT_FALSE(NoteFile::GetAppName(path.get(), nullptr));
        EXPECT_FALSE(NoteFile::RemoveNote(path.get()));
        EXPECT_FALSE(NoteFile::Lock(Str(app).get(), path.get(), Str("pw").get()));
        EXPECT_EQ(Error::GetError(), Error::E_UNSUPPORTED_TYPE);
    }
    EXPECT_EQ(ReadFile(dir / "junk.bin"), std::string(4000, 'j'));

    Error::SetError(0);
    EXPECT_EQ(NoteFile::GetOrientation(nullptr), ORIENTATION_PORTRAIT);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    // Null and empty paths are mixed, and both must give false here. Copy is called with null
    // alone, because it treats an empty path as a file that cannot be opened, which the copy test
    // checks.
    const bool results[] = {
        NoteFile::IsValid(nullptr),
        NoteFile::IsLocked(Str("").get()),
        NoteFile::IsFavorite(nullptr),
        NoteFile::SetFavorite(nullptr, true),
        NoteFile::GetSize(nullptr, nullptr, nullptr),
        NoteFile::GetAppName(nullptr, nullptr),
        NoteFile::Copy(nullptr, Str(note).get()),
        NoteFile::RemoveNote(nullptr),
        NoteFile::Lock(nullptr, Str(note).get(), Str("pw").get()),
        NoteFile::Unlock(Str(app).get(), Str("").get(), Str("pw").get()),
        NoteFile::HasUnsavedData(Str(app).get(), nullptr, nullptr),
    };
    for (bool r : results) EXPECT_FALSE(r);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

// The one-open query answers exactly what the two queries answer, on notes in every state and
// on files that are no note or only part of one.
TEST_F(NoteFileTest, LockAndFavoriteInOneOpenAnswerAsTheTwoQueries) {
    // Compares the combined query with the two single ones and returns the pair, so the caller can
    // also check it against known values. opens is the expected return value, which says that the
    // file could be opened, not that it is a note: a plain archive gives true with both answers
    // false.
    auto expectSame = [](const std::string& file, bool opens) {
        SCOPED_TRACE(file);
        const auto path = Str(file);
        // Starts from true, so a query that leaves its outputs unwritten differs from the expected
        // false. The variable used for the calls with one null output is set back to true for the
        // same reason.
        bool locked = true, favorite = true;
        EXPECT_EQ(NoteFile::GetLockAndFavorite(path.get(), &locked, &favorite), opens);
        EXPECT_EQ(locked, NoteFile::IsLocked(path.get()));
        EXPECT_EQ(favorite, NoteFile::IsFavorite(path.get()));
        bool one = true;
        NoteFile::GetLockAndFavorite(path.get(), &one, nullptr);
        EXPECT_EQ(one, locked);
        one = true;
        NoteFile::GetLockAndFavorite(path.get(), nullptr, &one);
        EXPECT_EQ(one, favorite);
        return std::pair(locked, favorite);
    };
    const auto appDir = Str(app);
    TagFields f;
    WriteNote(dir, note, NoteContent(""), f);
    EXPECT_EQ(expectSame(note, true), std::pair(false, false));
    ASSERT_TRUE(NoteFile::SetFavorite(Str(note).get(), true));
    EXPECT_EQ(expectSame(note, true), std::pair(false, true));
    ASSERT_TRUE(NoteFile::Lock(appDir.get(), Str(note).get(), Str("pw").get()));
    EXPECT_EQ(expectSame(note, true), std::pair(true, true));
    ASSERT_TRUE(NoteFile::SetFavorite(Str(note).get(), false));
    EXPECT_EQ(expectSame(note, true), std::pair(true, false));

    // The tag cut off a locked note: still locked, no longer a favourite.
    const std::string locked = ReadFile(note);
    EndTag tag;
    ASSERT_TRUE(tag.Parse2(Str(note).get()));
    const std::string untagged = dir / "untagged.kvx";
    // The tag's size field does not count the two bytes in front of it, so both are cut off
    // together. By the sum in FavoriteRewritesOnlyTheTag this tag takes 122 bytes in the file,
    // which makes size 120. What remains ends with the archive's own last byte.
    WriteFile(untagged, locked.substr(0, locked.size() - tag.size - 2));
    EXPECT_EQ(expectSame(untagged, true), std::pair(true, false));

    // A favourite note after other bytes, and one whose directory lies far before the end: the
    // probe entry comes first and 1,500 entries with long names follow it.
    f.flags = EndTag::FLAG_FAVORITE;
    const std::string prefixed = dir / "prefixed.kvx";
    WriteNote(dir, prefixed, NoteContent(""), f, std::string(100000, 'x'));
    EXPECT_EQ(expectSame(prefixed, true), std::pair(false, true));
    // Sorts before the names starting with "zz/", which makes it the archive's first entry.
    Files many = {{"note.note", "body"}};
    for (int i = 0; i < 1500; ++i)
        many["zz/" + std::to_string(10000 + i) + std::string(60, 'e') + ".bin"] = "x";
    const std::string large = dir / "large-directory.kvx";
    WriteNote(dir, large, many, f);
    // Makes sure the directory really is long. A ZIP directory entry has 46 fixed bytes plus the
    // name, so 1500 entries of 46 + 72 bytes take 177,000 bytes before the file data is counted.
    ASSERT_GT(std::filesystem::file_size(large), 150000u);
    EXPECT_EQ(expectSame(large, true), std::pair(false, true));
    const std::string largeLocked = dir / "large-locked.kvx";
    std::filesystem::copy_file(large, largeLocked);
    ASSERT_TRUE(NoteFile::Lock(appDir.get(), Str(largeLocked).get(), Str("pw").get()));
    EXPECT_EQ(expectSame(largeLocked, true), std::pair(true, true));

    // A note after 2 GiB of other bytes (a sparse file): beyond what the stream addresses.
    const std::string huge = dir / "huge.kvx";
    {
        const std::string bytes = ReadFile(largeLocked);
        const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // The cast comes before the addition, because INT_MAX + 10 would overflow an int. Writing
        // at that offset leaves a hole in front, so the file is over 2 GiB long but takes up
        // little more than the note itself.
        const off_t at = off_t(INT_MAX) + 10;
        // The result is kept and asserted after the close, since an assertion that fails returns
        // at once and would leave the descriptor open.
        const bool written = ::pwrite(fd, bytes.data(), bytes.size(), at) == ssize_t(bytes.size());
        ::close(fd);
        ASSERT_TRUE(written);
    }
    // The returned pair is not compared with fixed values. What counts is that the combined query
    // and the single ones agree at this offset.
    expectSame(huge, true);
    std::filesystem::remove(huge);

    // Cut at every length, and damaged at every byte of its end, a locked favourite answers as
    // the two queries do.
    const std::string cut = dir / "cut.kvx";
    // The note was locked with its mark removed above. Setting the mark again gives a file where
    // both answers are true, so damage can change either of them.
    ASSERT_TRUE(NoteFile::SetFavorite(Str(note).get(), true));
    const std::string whole = ReadFile(note);
    // Tries lengths 0, 7, 14 and so on below the full size. Length 0 is an empty file, which must
    // still count as opened. The right answers are not spelled out, because they depend on what
    // the cut left over.
    for (size_t n = 0; n < whole.size(); n += 7) {
        SCOPED_TRACE(n);
        WriteFile(cut, whole.substr(0, n));
        expectSame(cut, true);
    }
    // Walks backwards from the last byte. 400 bytes reach past the 122 bytes of the tag into the
    // end record and the directory in front of it. XOR with a value other than zero is sure to
    // change the byte.
    for (size_t back = 1; back <= 400 && back <= whole.size(); ++back) {
        std::string damaged = whole;
        damaged[damaged.size() - back] ^= 0x41;
        // The number is negative to tell these failures from the cuts above: a trace of -5 means
        // the fifth byte from the end was damaged.
        SCOPED_TRACE(-static_cast<int>(back));
        WriteFile(cut, damaged);
        expectSame(cut, true);
    }

    // Files that do not open as notes.
    WriteFile(dir / "src/a.txt", "x");
    ASSERT_TRUE(Zip::Zip2(Str(dir / "src").get(), Str(dir / "plain.zip").get(), nullptr, nullptr));
    EXPECT_EQ(expectSame(dir / "plain.zip", true), std::pair(false, false));
    EXPECT_EQ(expectSame(dir / "missing.kvx", false), std::pair(false, false));
    EXPECT_EQ(expectSame(dir / "src", false), std::pair(false, false));
    const std::string fifo = dir / "fifo.kvx";
    // Nobody writes to this pipe, and an ordinary blocking open for reading would wait for a
    // writer. That the call returns at all is part of the check.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    bool lockedFifo = true, favoriteFifo = true;
    EXPECT_FALSE(NoteFile::GetLockAndFavorite(Str(fifo).get(), &lockedFifo, &favoriteFifo));
    // When the file does not open, both outputs are set to false. GetSize behaves differently and
    // leaves its outputs alone on failure.
    EXPECT_FALSE(lockedFifo);
    EXPECT_FALSE(favoriteFifo);
    Error::SetError(0);
    EXPECT_FALSE(NoteFile::GetLockAndFavorite(nullptr, &lockedFifo, &favoriteFifo));
    EXPECT_FALSE(NoteFile::GetLockAndFavorite(Str("").get(), nullptr, nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

TEST_F(NoteFileTest, FavoriteRewritesOnlyTheTag) {
    WriteNote(dir, note, NoteContent(""), TagFields{});
    const std::string before = ReadFile(note);
    const auto path = Str(note);
    ASSERT_TRUE(NoteFile::SetFavorite(path.get(), true));
    EXPECT_TRUE(NoteFile::IsFavorite(path.get()));
    const std::string after = ReadFile(note);
    // Length of everything in front of the tag: 84 fixed bytes plus two for each character of the
    // id (12), "Kavel" (5) and "p7" (2), so 122 bytes are taken off. The cover name is empty and
    // adds nothing. Up to here the file must not change by a single byte.
    const size_t archiveEnd = before.size() - (84 + 2 * (12 + 5 + 2));
    EXPECT_EQ(after.substr(0, archiveEnd), before.substr(0, archiveEnd));
    ASSERT_TRUE(NoteFile::SetFavorite(path.get(), false));
    EXPECT_FALSE(NoteFile::IsFavorite(path.get()));
    // Equality of the whole file shows that clearing the mark undoes it exactly. The mark
    // therefore changes no other field of the tag, the modification time included.
    EXPECT_EQ(ReadFile(note), before);
    ExpectNoLeftovers();
}

TEST_F(NoteFileTest, CopyClearsTheIdAndNeverLeavesAHalfCopy) {
    TagFields f;
    f.cover = "c.png";
    f.flags = 3;
    WriteNote(dir, note, NoteContent(f.cover), f);
    const std::string source = ReadFile(note);
    const std::string copy = dir / "library/copy.kvx";
    LogCapture log(Doc::kLogVerbosity);
    // The destination comes first, the source second.
    ASSERT_TRUE(NoteFile::Copy(Str(copy).get(), Str(note).get()));
    EXPECT_TRUE(LogCapture::Has(">>> NoteFile::Copy Start"));
    EXPECT_TRUE(LogCapture::Has("<<< NoteFile::Copy End"));
    EXPECT_EQ(ReadFile(note), source);
    EndTag a, b;
    ASSERT_TRUE(a.Parse2(Str(note).get()));
    ASSERT_TRUE(b.Parse2(Str(copy).get()));
    EXPECT_EQ(Utf8(a.noteId), "5c1b-note-id");
    EXPECT_TRUE(b.noteId.IsEmpty());
    EXPECT_EQ(b.flags, a.flags);
    EXPECT_EQ(Utf8(b.coverImage), "c.png");
    EXPECT_EQ(b.createdTime, a.createdTime);
    // The comparison includes end_tag.bin, so the tag inside the copy's archive still equals the
    // source's and keeps the id. The id is cleared just in the tag behind the archive, the one
    // Parse2 read above.
    EXPECT_EQ(UnzipAll(dir, copy, ""), UnzipAll(dir, note, ""));

    // A source without end tag makes no copy, and an existing destination stays as it was.
    WriteFile(dir / "library/other.kvx", "precious");
    WriteFile(dir / "junk", std::string(100, 'j'));
    EXPECT_FALSE(NoteFile::Copy(Str(dir / "library/other.kvx").get(), Str(dir / "junk").get()));
    EXPECT_EQ(ReadFile(dir / "library/other.kvx"), "precious");
    EXPECT_FALSE(NoteFile::Copy(Str(dir / "library/none.kvx").get(), Str(dir / "junk").get()));
    EXPECT_FALSE(Exists(dir / "library/none.kvx"));
    // The source is a good note, but the destination's folder does not exist, so the failure comes
    // from opening the target and carries the code for that.
    EXPECT_FALSE(NoteFile::Copy(Str(dir / "nowhere/x.kvx").get(), Str(note).get()));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    // Empty paths are paths that cannot be opened, not missing arguments.
    {
        LogCapture emptyLog(Doc::kLogVerbosity);
        EXPECT_FALSE(NoteFile::Copy(Str(copy).get(), Str("").get()));
        EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
        EXPECT_TRUE(LogCapture::Has("Copy - Fail to parse end tag"));
        EXPECT_FALSE(NoteFile::Copy(Str("").get(), Str(note).get()));
        EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    }
    ExpectNoLeftovers();
}

TEST_F(NoteFileTest, LockAndUnlockRoundTrip) {
    TagFields f;
    f.cover = "cover.png";
    const Files files = NoteContent(f.cover);
    WriteNote(dir, note, files, f);
    const std::string original = ReadFile(note);
    // The reference for the whole round trip. It contains the inner end_tag.bin too, so comparing
    // with it shows that neither Lock nor Unlock altered that entry.
    const auto content = UnzipAll(dir, note, "");
    const auto path = Str(note), appDir = Str(app);

    ASSERT_TRUE(NoteFile::Lock(appDir.get(), path.get(), Str("s3cret pw").get()));
    EXPECT_TRUE(NoteFile::IsLocked(path.get()));
    ExpectNoLeftovers();
    // Every entry but the cover is encrypted, and the unzip program reads them all.
    const auto flags = EncryptionFlags(note);
    // Guards the loop below: if the archive could not be listed, flags would be empty and the loop
    // would pass without looking at anything.
    ASSERT_EQ(flags.size(), content.size());
    for (const auto& [name, encrypted] : flags) EXPECT_EQ(encrypted, name != "cover.png") << name;
    EXPECT_EQ(UnzipAll(dir, note, "s3cret pw"), content);
    // The end tag survives unchanged.
    EndTag before, after;
    WriteFile(dir / "orig.kvx", original);
    ASSERT_TRUE(before.Parse2(Str(dir / "orig.kvx").get()));
    ASSERT_TRUE(after.Parse2(path.get()));
    std::vector<uint8_t> x, y;
    // Comparing the serialised tags covers the stored fields at once, with no list of fields to
    // keep up to date.
    before.GetBinary(&x);
    after.GetBinary(&y);
    EXPECT_EQ(x, y);

    // The cover is readable without the password.
    String cover;
    cover.Construct();
    ASSERT_TRUE(NoteFile::GetCoverImage(appDir.get(), path.get(), &cover));
    EXPECT_EQ(ReadFile(Utf8(cover)), files.at("cover.png"));
    // GetCoverImage puts the picture into a folder of its own and leaves it to the caller. It has
    // to go before the next ExpectNoLeftovers, which wants the SDK folder empty.
    std::filesystem::remove_all(std::filesystem::path(Utf8(cover)).parent_path());

    // A wrong password changes nothing.
    const std::string locked = ReadFile(note);
    Error::SetError(0);
    EXPECT_FALSE(NoteFile::Unlock(appDir.get(), path.get(), Str("wrong").get()));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_PASSWORD);
    EXPECT_EQ(ReadFile(note), locked);
    // Null, wrong and unneeded passwords are told apart: null is an invalid argument, while a
    // wrong one, and further down one given for a note that is not locked, are invalid passwords.
    // In each case the file must keep its bytes.
    EXPECT_FALSE(NoteFile::Unlock(appDir.get(), path.get(), nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(NoteFile::Lock(appDir.get(), path.get(), Str("again").get()));  // already locked
    EXPECT_EQ(ReadFile(note), locked);
    ExpectNoLeftovers();

    ASSERT_TRUE(NoteFile::Unlock(appDir.get(), path.get(), Str("s3cret pw").get()));
    EXPECT_FALSE(NoteFile::IsLocked(path.get()));
    for (const auto& [name, encrypted] : EncryptionFlags(note)) EXPECT_FALSE(encrypted) << name;
    // The contents are compared and not the file's bytes, because unlocking packs the archive
    // anew.
    EXPECT_EQ(UnzipAll(dir, note, ""), content);
    EXPECT_TRUE(NoteFile::IsValid(path.get()));
    ExpectNoLeftovers();

    // An unlocked note does not unlock, and an empty password does not lock.
    const std::string plain = ReadFile(note);
    EXPECT_FALSE(NoteFile::Unlock(appDir.get(), path.get(), Str("s3cret pw").get()));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_PASSWORD);
    EXPECT_FALSE(NoteFile::Lock(appDir.get(), path.get(), Str("").get()));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_EQ(ReadFile(note), plain);
    ExpectNoLeftovers();
}

// The cache folders earlier opens left hold the note's pages unpacked: the lock removes those
// of the note that are closed, and leaves one with unsaved changes, one open, another note's and
// a link.
TEST_F(NoteFileTest, LockRemovesTheNotesClosedCacheFolders) {
    WriteNote(dir, note, NoteContent(""), TagFields{});
    const std::string other = dir / "library/Other.kvx";
    const std::string root = app + "/OrviSDK30";
    // Builds a cache folder as an earlier open would leave it: .notepath names the note it belongs
    // to, and state.dat holds the state as four bytes in the machine's own order. State 0 writes
    // no state.dat, which stands for a closed folder; 1 means unsaved changes and 2 a note that is
    // open.
    auto folder = [&](const std::string& name, const std::string& owner, int32_t state) {
        const std::string path = root + "/" + name;
        std::filesystem::create_directories(path + "/canvas");
        WriteFile(path + "/.notepath", owner);
        WriteFile(path + "/canvas/page.dat", "the page, unpacked");
        if (state != 0) {
            std::string bytes(4, '\0');
            std::memcpy(bytes.data(), &state, 4);
            WriteFile(path + "/state.dat", bytes);
        }
        return path;
    };
    const std::string closed = folder("KVX_0000000001", note, 0);
    const std::string copy = folder("KVX_0000000001@18b2f0c1a2b", note, 0);
    const std::string changed = folder("KVX_0000000001_1", note, 1);
    const std::string open = folder("KVX_0000000001_2", note, 2);
    const std::string others = folder("KVX_0000000002", other, 0);
    // The owner's path begins with the note's whole path but goes on with ".bak". Comparing just
    // the beginning of .notepath would take this folder for the note's own and delete it.
    const std::string longer = folder("KVX_0000000003", note + ".bak", 0);
    const std::string outside = dir / "outside";
    std::filesystem::create_directories(outside);
    // The folder behind the link claims to belong to the note, so its .notepath alone would make
    // it a candidate. Both the link and the folder it leads to must survive, since deleting
    // through a link would reach outside the SDK folder.
    WriteFile(outside + "/.notepath", note);
    std::filesystem::create_directory_symlink(outside, root + "/KVX_0000000004");

    ASSERT_TRUE(NoteFile::Lock(Str(app).get(), Str(note).get(), Str("pw").get()));
    EXPECT_FALSE(std::filesystem::exists(closed));
    EXPECT_FALSE(std::filesystem::exists(copy));
    for (const std::string& kept : {changed, open, others, longer})
        EXPECT_TRUE(std::filesystem::exists(kept + "/canvas/page.dat")) << kept;
    EXPECT_TRUE(std::filesystem::is_symlink(root + "/KVX_0000000004"));
    EXPECT_TRUE(std::filesystem::exists(outside + "/.notepath"));
}

TEST_F(NoteFileTest, LockKeepsPermissionsAndLinks) {
    WriteNote(dir, note, NoteContent(""), TagFields{});
    ::chmod(note.c_str(), 0640);
    ASSERT_TRUE(NoteFile::Lock(Str(app).get(), Str(note).get(), Str("pw").get()));
    struct stat st;
    ASSERT_EQ(::stat(note.c_str(), &st), 0);
    // The rewritten note is a new file renamed over the old one, so it would get default
    // permissions unless the old mode was carried over.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A link to the note keeps pointing at the note, which is what changes.
    const std::string link = dir / "library/link.kvx";
    // Renaming over the path as given would replace the link by a regular file and leave the real
    // note locked. The path has to be resolved before the rewrite starts.
    ASSERT_EQ(::symlink(note.c_str(), link.c_str()), 0);
    ASSERT_TRUE(NoteFile::Unlock(Str(app).get(), Str(link).get(), Str("pw").get()));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_FALSE(NoteFile::IsLocked(Str(note).get()));
}

// The steps of a rewrite at which a test stops or fails it.
const char* const kSteps[] = {"extracted", "packed", "appended", "synced"};
int g_stopAt = -1;  // index into kSteps: the process kills itself there
int g_failAt = -1;  // index into kSteps: the step fails as a failed write would
// SIGKILL cannot be caught, so no destructor or cleanup code runs, just as in a crash or a power
// cut of the process. At other steps the result true lets the rewrite go on. The check for a
// negative index comes first, so the array is not read at -1.
bool StopHook(const char* step) {
    if (g_stopAt >= 0 && std::strcmp(step, kSteps[g_stopAt]) == 0) ::raise(SIGKILL);
    return true;
}
// Returning false makes the rewrite treat the step as failed. Unlike after StopHook, the process
// lives on and its cleanup runs, which is why tests using this hook expect no leftovers.
bool FailHook(const char* step) {
    return !(g_failAt >= 0 && std::strcmp(step, kSteps[g_failAt]) == 0);
}

// Runs fn in a child process; true when the child was killed by SIGKILL.
template <class Fn>
bool KilledChild(Fn fn) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Runs in a copy of the process, so the hook and the globals fn sets do not reach the
        // test. _exit then ends the child without returning into the test framework or destroying
        // the fixture, whose folders the parent still uses.
        fn();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that gets to the end of fn exits normally and gives false. A true result therefore
    // also proves that the rewrite reached the step at which the hook kills.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST_F(NoteFileTest, KilledRewritesLeaveTheNoteIntact) {
    TagFields f;
    f.cover = "cover.png";
    WriteNote(dir, note, NoteContent(f.cover), f);
    const std::string original = ReadFile(note);
    const auto path = Str(note), appDir = Str(app);

    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(kSteps[step]);
        EXPECT_TRUE(KilledChild([&] {
            g_stopAt = step;
            Doc::SetFaultHook(StopHook);
            NoteFile::Lock(appDir.get(), path.get(), Str("pw").get());
        }));
        // In the steps tried here the note has not been replaced yet, so the file must still equal
        // the original byte for byte.
        EXPECT_EQ(ReadFile(note), original);
        if (step >= 2) {  // the favourite mark has no extract or pack step
            EXPECT_TRUE(KilledChild([&] {
                g_stopAt = step;
                Doc::SetFaultHook(StopHook);
                NoteFile::SetFavorite(path.get(), true);
            }));
            EXPECT_EQ(ReadFile(note), original);
        }
    }
    // A killed writer leaves its unfinished file beside the note; the next rewrite of the note
    // deletes it.
    auto abandoned = [&] {
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator(dir / "library"))
            n += e.path().filename().string().rfind(".My note.kvx.", 0) == 0;
        return n;
    };
    // Several writers were killed, yet one file is left: each later rewrite deleted the file of
    // the one before it, and just the last victim's remains.
    EXPECT_EQ(abandoned(), 1);

    // Killed after the rename, the note is the complete locked note.
    EXPECT_TRUE(KilledChild([&] {
        // "renamed" is not in kSteps because the outcome is the opposite one: the new file is
        // already in place, and the note has to be the finished new version.
        Doc::SetFaultHook([](const char* step) {
            if (std::strcmp(step, "renamed") == 0) ::raise(SIGKILL);
            return true;
        });
        NoteFile::Lock(appDir.get(), path.get(), Str("pw").get());
    }));
    EXPECT_TRUE(NoteFile::IsLocked(path.get()));
    // One more than the note's files because of end_tag.bin: five files with the cover make six
    // entries.
    EXPECT_EQ(UnzipAll(dir, note, "pw").size(), NoteContent(f.cover).size() + 1);
    // This lock removed the file its killed predecessor left, and its own was renamed to the note,
    // so nothing is left over although it was killed too.
    EXPECT_EQ(abandoned(), 0);
}

TEST_F(NoteFileTest, KilledAtRandomTimesTheNoteIsOldOrNew) {
    // A larger note, so that a lock takes long enough to be cut at many places.
    Files files = NoteContent("");
    for (int i = 0; i < 6; ++i) {
        std::string media(400000, '\0');
        for (size_t k = 0; k < media.size(); ++k) media[k] = static_cast<char>((k * 7919 + i) >> 3);
        files["media/big" + std::to_string(i) + ".bin"] = media;
    }
    WriteNote(dir, note, files, TagFields{});
    const std::string original = ReadFile(note);
    const auto path = Str(note), appDir = Str(app);
    // How long one lock takes here, so that the kills spread over all of it.
    WriteFile(dir / "probe.kvx", original);
    const auto t0 = std::chrono::steady_clock::now();
    // Times a lock on a separate copy, so the note under test stays plain. Without this
    // measurement fixed delays could all fall before or after the lock, depending on the machine.
    ASSERT_TRUE(NoteFile::Lock(appDir.get(), Str(dir / "probe.kvx").get(), Str("pw").get()));
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - t0);
    int oldSeen = 0, newSeen = 0;
    for (int i = 0; i < 12; ++i) {
        // Each round starts from the plain note, since the previous round may have completed its
        // lock.
        WriteFile(note, original);
        const pid_t pid = ::fork();
        if (pid == 0) {
            NoteFile::Lock(appDir.get(), path.get(), Str("pw").get());
            ::_exit(0);
        }
        // Delays run from 0 to 11/8 of the measured time: round 4 kills near the middle, round 8
        // about when the lock should end, and the last ones after it.
        std::this_thread::sleep_for(span * i / 8);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const std::string now = ReadFile(note);
        // There are two permitted outcomes: the old bytes exactly, or a locked note whose entries
        // unpack with the password. Anything in between fails.
        if (now == original) {
            ++oldSeen;
        } else {
            ++newSeen;
            EXPECT_TRUE(NoteFile::IsLocked(path.get()));
            EXPECT_EQ(UnzipAll(dir, note, "pw").size(), files.size() + 1);
        }
    }
    // The first round kills without delay, so at least one old note is expected. How many locks
    // get through depends on the speed of the machine, so that number is recorded but not
    // asserted.
    EXPECT_GT(oldSeen, 0);
    RecordProperty("replaced", newSeen);
}

TEST_F(NoteFileTest, FailedWritesLeaveTheNoteIntact) {
    TagFields f;
    f.cover = "cover.png";
    WriteNote(dir, note, NoteContent(f.cover), f);
    const std::string original = ReadFile(note);
    const auto path = Str(note), appDir = Str(app);
    WriteFile(dir / "new.png", Png(20, 20));
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(kSteps[step]);
        g_failAt = step;
        Doc::SetFaultHook(FailHook);
        Error::SetError(0);
        // Without a password on the note, the three rewrites differ in where they start: the mark
        // has no extract or pack step, so it is tried from the third step on. Here it matters that
        // some error code is set, not which one.
        EXPECT_FALSE(NoteFile::Lock(appDir.get(), path.get(), Str("pw").get()));
        EXPECT_NE(Error::GetError(), 0u);
        EXPECT_FALSE(
            NoteFile::SetCoverImage(appDir.get(), path.get(), nullptr, Str(dir / "new.png").get()));
        if (step >= 2) {
            EXPECT_FALSE(NoteFile::SetFavorite(path.get(), true));
        }
        // The hook is global to the process. It is taken out before the checks, and the file size
        // test further down needs rewrites that fail by themselves.
        Doc::SetFaultHook(nullptr);
        EXPECT_EQ(ReadFile(note), original);
        ExpectNoLeftovers();
    }
    g_failAt = -1;

    // A real failed write: the file system refuses to grow any file past a limit.
    {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the
        // process. The old limit is saved so it can be put back below.
        struct rlimit old;
        ::getrlimit(RLIMIT_FSIZE, &old);
        struct rlimit r = old;
        // Half the note's size is too little for writing out the whole note, so both rewrites must
        // fail on the way. Just the soft limit is lowered; with the hard limit untouched, an
        // ordinary process may raise it again.
        r.rlim_cur = original.size() / 2;
        ::setrlimit(RLIMIT_FSIZE, &r);
        const bool locked = NoteFile::Lock(appDir.get(), path.get(), Str("pw").get());
        const bool favourite = NoteFile::SetFavorite(path.get(), true);
        ::setrlimit(RLIMIT_FSIZE, &old);
        // Checked after the limit is restored, because the limit holds for files the test program
        // itself writes as well.
        EXPECT_FALSE(locked);
        EXPECT_FALSE(favourite);
    }
    EXPECT_EQ(ReadFile(note), original);
    ExpectNoLeftovers();
}

TEST_F(NoteFileTest, CoverNamesThatAreNotPlainFilesAreRefused) {
    // Covers paths that leave the note's folder, subfolders, backslashes, hidden files and names
    // that belong to the note itself, also in other letter case or with a .bak ending. Any of them
    // as a cover name would let a tag point at something that is not a picture.
    const char* const names[] = {"../evil.png",        "media/m1.bin", "note.note",   "NOTE.NOTE",
                                 "1a2b.page",          "end_tag.bin",  ".hidden.png", "a\\b.png",
                                 "pageIdInfo.dat.bak", "/abs.png"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        TagFields f;
        f.cover = name;
        // The tag names the cover, but the archive gets no picture for it. The error must be
        // E_INVALID_DATA for names that do exist as entries, such as note.note, and for those that
        // do not, such as /abs.png.
        WriteNote(dir, note, NoteContent(""), f);
        const std::string before = ReadFile(note);
        String out;
        out.Construct();
        Error::SetError(0);
        EXPECT_FALSE(NoteFile::Lock(Str(app).get(), Str(note).get(), Str("pw").get()));
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
        EXPECT_FALSE(NoteFile::GetCoverImage(Str(app).get(), Str(note).get(), &out));
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
        EXPECT_EQ(ReadFile(note), before);
        EXPECT_FALSE(Exists(dir / "evil.png"));
    }
    // A new cover picture named like a part of the note is refused too.
    WriteNote(dir, note, NoteContent(""), TagFields{});
    const std::string before = ReadFile(note);
    WriteFile(dir / "pics/note.note", Png(10, 10));
    // The file name of the picture becomes the name of the cover entry, so this one would collide
    // with the note's own note.note. The picture itself is a valid PNG, which leaves the name as
    // the reason for the refusal.
    EXPECT_FALSE(NoteFile::SetCoverImage(Str(app).get(), Str(note).get(), nullptr,
                                         Str(dir / "pics/note.note").get()));
    EXPECT_EQ(ReadFile(note), before);
    ExpectNoLeftovers();
}

TEST_F(NoteFileTest, SetCoverImageScalesForWideNotes) {
    WriteFile(dir / "pics/tall.png", Png(1000, 1500));
    WriteFile(dir / "pics/wide.png", Png(2000, 1000));
    // width and height are the expected size of the stored cover. unchanged asks for more than
    // equal dimensions: the entry must hold the very bytes of the picture file, not a newly
    // encoded copy.
    struct Case {
        int noteWidth;
        const char* picture;
        int width, height;
        bool unchanged;
    };
    // The wide picture on a note of width 1080 is scaled by 0.96 on both sides, 2000 to 1920 and
    // 1000 to 960, which keeps its 2:1 shape. The tall one is stored as it is, and a note of width
    // 0 gets no scaling.
    const Case cases[] = {
        {1080, "tall.png", 1000, 1500, true},
        {1080, "wide.png", 1920, 960, false},
        {0, "wide.png", 2000, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " on width " + std::to_string(c.noteWidth));
        TagFields f;
        f.cover = "old.png";
        f.width = c.noteWidth;
        WriteNote(dir, note, NoteContent(f.cover), f);
        const std::string picture = dir / (std::string("pics/") + c.picture);
        ASSERT_TRUE(
            NoteFile::SetCoverImage(Str(app).get(), Str(note).get(), nullptr, Str(picture).get()));
        ExpectNoLeftovers();
        EndTag tag;
        ASSERT_TRUE(tag.Parse2(Str(note).get()));
        // The tag stores the file name without its folder. The old cover's entry must be gone, so
        // a change of cover does not add up pictures.
        EXPECT_EQ(Utf8(tag.coverImage), c.picture);
        const auto files = UnzipAll(dir, note, "");
        EXPECT_EQ(files.count("old.png"), 0u);
        ASSERT_EQ(files.count(c.picture), 1u);
        // The archive's own end_tag.bin names the new cover as well.
        EndTag inner;
        const std::string innerTag = files.at("end_tag.bin");
        // The stored tag starts with two bytes that Parse1 does not take, so they are skipped and
        // the length is reduced to match. They are the same two that come on top of tag.size when
        // a tag is cut off a file.
        ASSERT_TRUE(inner.Parse1(reinterpret_cast<const uint8_t*>(innerTag.data()) + 2,
                                 static_cast<int>(innerTag.size()) - 2));
        EXPECT_EQ(Utf8(inner.coverImage), c.picture);
        String extracted;
        extracted.Construct();
        ASSERT_TRUE(NoteFile::GetCoverImage(Str(app).get(), Str(note).get(), &extracted));
        Image::Info info{};
        ASSERT_TRUE(Image::GetInfo(&extracted, &info));
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        if (c.unchanged) {
            EXPECT_EQ(ReadFile(Utf8(extracted)), ReadFile(picture));
        }
        std::filesystem::remove_all(std::filesystem::path(Utf8(extracted)).parent_path());
    }
    // Not a picture: refused before anything is touched.
    WriteFile(dir / "pics/text.png", "not a picture");
    const std::string before = ReadFile(note);
    EXPECT_FALSE(NoteFile::SetCoverImage(Str(app).get(), Str(note).get(), nullptr,
                                         Str(dir / "pics/text.png").get()));
    EXPECT_EQ(ReadFile(note), before);
    // A PNG whose header does not read (a text chunk claims 2 GiB) never becomes the cover.
    std::string hostile("\x89PNG\r\n\x1a\n", 8);
    // Chunk type and data together, 4 + 13 = 17 bytes, so the CRC can be taken over the string
    // directly. The count is spelled out because the literal contains zero bytes.
    const std::string ihdr("IHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0", 17);
    Be32(hostile, 13);
    hostile += ihdr;
    // A correct checksum makes the IHDR chunk valid, so a reader gets past it and meets the next
    // chunk's false length.
    Be32(hostile, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), ihdr.size())));
    // Announces 2,147,483,647 bytes of text, but the file ends three bytes after the chunk type. A
    // reader that trusted the length would try to allocate or skip that much.
    Be32(hostile, 0x7FFFFFFFu);
    hostile += "tEXtkey";
    WriteFile(dir / "pics/hostile.png", hostile);
    EXPECT_FALSE(NoteFile::SetCoverImage(Str(app).get(), Str(note).get(), nullptr,
                                         Str(dir / "pics/hostile.png").get()));
    EXPECT_EQ(ReadFile(note), before);
}

TEST_F(NoteFileTest, SetCoverImageOnALockedNoteKeepsItLocked) {
    TagFields f;
    f.cover = "old.png";
    WriteNote(dir, note, NoteContent(f.cover), f);
    ASSERT_TRUE(NoteFile::Lock(Str(app).get(), Str(note).get(), Str("pw").get()));
    WriteFile(dir / "pics/new.png", Png(30, 30));
    const std::string locked = ReadFile(note);
    // Null as password says the note is not locked. On a locked note this must fail and change
    // nothing.
    EXPECT_FALSE(NoteFile::SetCoverImage(Str(app).get(), Str(note).get(), nullptr,
                                         Str(dir / "pics/new.png").get()));
    EXPECT_EQ(ReadFile(note), locked);
    ASSERT_TRUE(NoteFile::SetCoverImage(Str(app).get(), Str(note).get(), Str("pw").get(),
                                        Str(dir / "pics/new.png").get()));
    const auto flags = EncryptionFlags(note);
    EXPECT_EQ(flags.count("old.png"), 0u);
    // The new cover is left unencrypted like the one it replaces, so it can be shown without the
    // password, while the other entries stay encrypted.
    for (const auto& [name, encrypted] : flags) EXPECT_EQ(encrypted, name != "new.png") << name;
    EXPECT_EQ(UnzipAll(dir, note, "pw").at("new.png"), ReadFile(dir / "pics/new.png"));
    ExpectNoLeftovers();
}

TEST_F(NoteFileTest, GetCoverImageOfANoteWithoutCover) {
    WriteNote(dir, note, NoteContent(""), TagFields{});
    String out;
    // Starts with text in it: a note without cover is a success with an empty path, so the old
    // value must be cleared and not just left alone.
    out.Construct("stale");
    ASSERT_TRUE(NoteFile::GetCoverImage(Str(app).get(), Str(note).get(), &out));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_TRUE(std::filesystem::is_empty(app + "/OrviSDK30"));
}

TEST_F(NoteFileTest, HasUnsavedDataReadsTheCacheFolder) {
    WriteNote(dir, note, NoteContent(""), TagFields{});
    const auto path = Str(note), appDir = Str(app);
    String name;
    name.Construct();
    // The folder's name is derived from the note's path. Asking the library for it puts the files
    // below exactly where HasUnsavedData will look.
    Doc::MakeCacheDirectoryName(path.get(), &name);
    const std::string cache = app + "/OrviSDK30/" + Utf8(name);
    // A value no real time has. It must still be there after each false result, since the time is
    // written just when there is unsaved data.
    int64_t time = -1;
    EXPECT_FALSE(NoteFile::HasUnsavedData(appDir.get(), path.get(), &time));  // no cache folder
    EXPECT_EQ(time, -1);

    auto setState = [&](int32_t state) {
        std::string bytes(4, '\0');
        std::memcpy(bytes.data(), &state, 4);
        WriteFile(cache + "/state.dat", bytes);
    };
    // Sets access and modification time to a whole second. It has to follow the write, which would
    // put the modification time back to now.
    auto setTime = [](const std::string& p, time_t when) {
        struct timespec t[2] = {{when, 0}, {when, 0}};
        ::utimensat(AT_FDCWD, p.c_str(), t, 0);
    };
    std::filesystem::create_directories(cache);
    WriteFile(cache + "/pageIdInfo.dat", "ids");
    WriteFile(cache + "/pageIdInfo.dat.bak", "old ids");
    // The two files get different times, so the reported value shows which of them was used.
    setTime(cache + "/pageIdInfo.dat", 1700000000);
    setTime(cache + "/pageIdInfo.dat.bak", 1600000000);

    setState(2);
    EXPECT_FALSE(NoteFile::HasUnsavedData(appDir.get(), path.get(), &time));
    EXPECT_EQ(time, -1);
    setState(1);
    EXPECT_TRUE(NoteFile::HasUnsavedData(appDir.get(), path.get(), nullptr));
    EXPECT_TRUE(NoteFile::HasUnsavedData(appDir.get(), path.get(), &time));
    // File times are in seconds, the reported time in microseconds: 1700000000 becomes
    // 1700000000000000.
    EXPECT_EQ(time, 1700000000LL * 1000000);
    // An empty pageIdInfo.dat does not count, and the time of the .bak file is reported instead.
    // With the file removed altogether, the last case, the result is still true but the time is 0,
    // although the .bak file is there.
    WriteFile(cache + "/pageIdInfo.dat", "");
    setTime(cache + "/pageIdInfo.dat", 1700000000);
    EXPECT_TRUE(NoteFile::HasUnsavedData(appDir.get(), path.get(), &time));
    EXPECT_EQ(time, 1600000000LL * 1000000);
    std::filesystem::remove(cache + "/pageIdInfo.dat");
    EXPECT_TRUE(NoteFile::HasUnsavedData(appDir.get(), path.get(), &time));
    EXPECT_EQ(time, 0);
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
}

TEST_F(NoteFileTest, AFailedAllocationIsAFailureNotAnException) {
    WriteNote(dir, note, NoteContent(""), TagFields{});
    const std::string before = ReadFile(note);
    const auto source = Str(note), copy = Str(dir / "library/copy.kvx");
    // The copy's read buffer is the one allocation of this size.
    Error::SetError(0);
    bool copied = true;
    {
        // Lives in its own block, so allocations work normally again before the checks run. The
        // failed allocation must come back as false with an error code; an exception leaving Copy
        // would end the test here.
        FailAllocationOfSize fail(65536);
        copied = NoteFile::Copy(copy.get(), source.get());
    }
    EXPECT_FALSE(copied);
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_MEMORY);
    EXPECT_FALSE(Exists(dir / "library/copy.kvx"));
    EXPECT_EQ(ReadFile(note), before);
    ExpectNoLeftovers();
}

TEST_F(NoteFileTest, RemoveNoteKeepsWhatPrecedesTheArchive) {
    WriteNote(dir, note, NoteContent(""), TagFields{});
    ASSERT_TRUE(NoteFile::RemoveNote(Str(note).get()));
    // With nothing in front of the archive, the whole content goes and an empty file stays behind.
    // RemoveNote does not delete the file itself.
    EXPECT_EQ(std::filesystem::file_size(note), 0u);

    const std::string picture = Png(64, 64);
    // A PNG with a note appended to it. The note is still found because the end tag is looked up
    // from the end of the file, and removing it must give back the picture byte for byte.
    WriteNote(dir, note, NoteContent(""), TagFields{}, picture);
    EXPECT_TRUE(NoteFile::IsValid(Str(note).get()));
    ASSERT_TRUE(NoteFile::RemoveNote(Str(note).get()));
    EXPECT_EQ(ReadFile(note), picture);
    EXPECT_FALSE(NoteFile::RemoveNote(Str(note).get()));  // nothing left to remove
    EXPECT_EQ(ReadFile(note), picture);
}

// ---- damaged entries, read-only notes, scratch folders, rewrites at once ----

TEST_F(NoteFileTest, RepacksOfADamagedEntryFailAndLeaveTheNoteAsItWas) {
    TagFields f;
    f.cover = "cover.png";
    // A plain note with a page that holds less than its headers declare.
    WriteNote(dir, note, NoteContent(f.cover), f);
    std::string bytes = ReadFile(note);
    std::vector<zip_test::CentralEntry> entries;
    ASSERT_TRUE(zip_test::ReadCentral(bytes, &entries));
    auto page = std::find_if(entries.begin(), entries.end(),
                             [](const auto& e) { return e.name == "1a2b.page"; });
    ASSERT_NE(page, entries.end());
    ASSERT_TRUE(
        zip_test::PatchEntrySizes(bytes, "1a2b.page", page->compressedSize, page->size + 100));
    WriteFile(note, bytes);
    WriteFile(dir / "pics/new.png", Png(20, 20));
    const auto path = Str(note), appDir = Str(app), picture = Str(dir / "pics/new.png");
    Error::SetError(0);
    EXPECT_FALSE(NoteFile::Lock(appDir.get(), path.get(), Str("pw").get()));
    // Packing such an entry again would make the loss permanent behind correct headers, so the
    // rewrite has to stop.
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    EXPECT_FALSE(NoteFile::SetCoverImage(appDir.get(), path.get(), nullptr, picture.get()));
    EXPECT_EQ(ReadFile(note), bytes);

    // A locked note whose plain cover entry is cut short.
    WriteNote(dir, note, NoteContent(f.cover), f);
    ASSERT_TRUE(NoteFile::Lock(appDir.get(), path.get(), Str("pw").get()));
    bytes = ReadFile(note);
    entries.clear();
    ASSERT_TRUE(zip_test::ReadCentral(bytes, &entries));
    auto cover = std::find_if(entries.begin(), entries.end(),
                              [](const auto& e) { return e.name == "cover.png"; });
    ASSERT_NE(cover, entries.end());
    ASSERT_TRUE(
        zip_test::PatchEntrySizes(bytes, "cover.png", cover->compressedSize / 2, cover->size));
    WriteFile(note, bytes);
    EXPECT_FALSE(NoteFile::Unlock(appDir.get(), path.get(), Str("pw").get()));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    EXPECT_FALSE(NoteFile::SetCoverImage(appDir.get(), path.get(), Str("pw").get(), picture.get()));
    EXPECT_EQ(ReadFile(note), bytes);
    ExpectNoLeftovers();
}

TEST_F(NoteFileTest, ReadOnlyNotesAreRefusedByEveryRewrite) {
    TagFields f;
    f.cover = "cover.png";
    WriteFile(dir / "pics/new.png", Png(20, 20));
    const auto path = Str(note), appDir = Str(app), picture = Str(dir / "pics/new.png");
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "plain");
        WriteNote(dir, note, NoteContent(f.cover), f);
        if (locked) {
            ASSERT_TRUE(NoteFile::Lock(appDir.get(), path.get(), Str("pw").get()));
        }
        // Replacing a file by rename needs write permission on the folder, not on the file. The
        // system would let such a rewrite through, so the refusal must come from the library.
        ASSERT_EQ(::chmod(note.c_str(), 0444), 0);
        const std::string before = ReadFile(note);
        const auto pw = Str("pw");
        // Points into pw, which lives as long as this round. The lambdas below capture by
        // reference and run within the same round.
        const String* password = locked ? pw.get() : nullptr;
        struct Rewrite {
            const char* name;
            std::function<bool()> run;
        } rewrites[] = {
            {"Lock", [&] { return NoteFile::Lock(appDir.get(), path.get(), pw.get()); }},
            {"Unlock", [&] { return NoteFile::Unlock(appDir.get(), path.get(), pw.get()); }},
            {"SetCoverImage",
             [&] {
                 return NoteFile::SetCoverImage(appDir.get(), path.get(), password, picture.get());
             }},
            {"SetFavorite", [&] { return NoteFile::SetFavorite(path.get(), true); }},
            {"RemoveNote", [&] { return NoteFile::RemoveNote(path.get()); }},
        };
        for (const Rewrite& r : rewrites) {
            Error::SetError(0);
            EXPECT_FALSE(r.run()) << r.name;
            // The code is the same for each rewrite in both states of the note. Locking a locked
            // note or unlocking a plain one would otherwise fail for its own reason, so the
            // missing write permission has to be found first.
            EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN) << r.name;
            EXPECT_EQ(ReadFile(note), before) << r.name;
            struct stat st;
            ASSERT_EQ(::stat(note.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0444u) << r.name;
        }
        ExpectNoLeftovers();
        // Write permission comes back so the next round's WriteNote can replace the file.
        ASSERT_EQ(::chmod(note.c_str(), 0644), 0);
    }
}

// What a rewrite's scratch folder looked like when its entries had just been extracted.
std::string g_sdkFolder;
// The fault hook is a plain function that gets nothing but the step's name, so what it needs and
// what it finds travel through globals.
int g_scratchFolders = 0;
mode_t g_scratchMode = 0, g_noteEntryMode = 0;
// Looks but does not interfere: it returns true at each step. At "extracted" the scratch folder is
// full and not yet removed, the moment when the note's entries lie unpacked on disk.
bool InspectScratch(const char* step) {
    if (std::strcmp(step, "extracted") != 0) return true;
    g_scratchFolders = 0;
    for (auto& e : std::filesystem::directory_iterator(g_sdkFolder)) {
        struct stat st;
        ++g_scratchFolders;
        // The mask keeps the set-id and sticky bits too, so the test's comparison with 0700 covers
        // the whole mode.
        if (::stat(e.path().c_str(), &st) == 0) g_scratchMode = st.st_mode & 07777;
        if (::stat((e.path() / "note.note").c_str(), &st) == 0)
            g_noteEntryMode = st.st_mode & 07777;
    }
    return true;
}

// A rewrite that waits at its "extracted" step until the test writes a byte into the pipe.
int g_resume = -1;
// Blocks until a byte arrives, retrying when a signal interrupts the read. Reading also ends when
// the other side of the pipe is closed, so the waiting process goes on in that case as well.
bool WaitAtExtracted(const char* step) {
    char c;
    if (std::strcmp(step, "extracted") == 0)
        while (::read(g_resume, &c, 1) < 0 && errno == EINTR) {
        }
    return true;
}

TEST_F(NoteFileTest, ScratchFoldersArePrivateAndThoseOfDeadOwnersAreSwept) {
    TagFields f;
    f.cover = "cover.png";
    WriteNote(dir, note, NoteContent(f.cover), f);
    const std::string other = dir / "library/other.kvx";
    WriteNote(dir, other, NoteContent(f.cover), f);
    const auto path = Str(note), appDir = Str(app), otherPath = Str(other);
    const std::string sdk = app + "/OrviSDK30";
    // Counts directories alone: the scratch folders of rewrites and those of extracted pictures.
    auto folders = [&] {
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator(sdk)) n += e.is_directory();
        return n;
    };

    // The decrypted note is readable by its owner only.
    g_sdkFolder = sdk;
    g_scratchFolders = 0;
    // With a mask of 0 the system removes no permission bits. The modes found by the hook are then
    // those the library asked for, not the effect of the user's settings.
    const mode_t oldMask = ::umask(0);
    Doc::SetFaultHook(InspectScratch);
    const bool locked = NoteFile::Lock(appDir.get(), path.get(), Str("pw").get());
    Doc::SetFaultHook(nullptr);
    ::umask(oldMask);
    ASSERT_TRUE(locked);
    EXPECT_EQ(g_scratchFolders, 1);
    EXPECT_EQ(g_scratchMode, 0700u);
    EXPECT_EQ(g_noteEntryMode, 0600u);
    // Back to a plain note, because the writer killed further down has to get as far as extracting
    // it for a lock.
    ASSERT_TRUE(NoteFile::Unlock(appDir.get(), path.get(), Str("pw").get()));

    // A live writer, paused in the middle of its rewrite of the other note ...
    int resume[2];
    ASSERT_EQ(::pipe(resume), 0);
    const pid_t live = ::fork();
    if (live == 0) {
        ::close(resume[1]);
        g_resume = resume[0];
        Doc::SetFaultHook(WaitAtExtracted);
        ::_exit(NoteFile::Lock(appDir.get(), otherPath.get(), Str("pw").get()) ? 0 : 1);
    }
    ::close(resume[0]);
    while (folders() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // ... and one killed with its scratch folder full.
    EXPECT_TRUE(KilledChild([&] {
        // The index of the step at which the folder is full. By then the wait above has made sure
        // that the live writer's folder exists as well, so two are expected.
        g_stopAt = 0;  // "extracted"
        Doc::SetFaultHook(StopHook);
        NoteFile::Lock(appDir.get(), path.get(), Str("pw").get());
    }));
    EXPECT_EQ(folders(), 2);

    // The next operation in the folder sweeps the dead writer's folder, not the live one's.
    String picture;
    picture.Construct();
    // Any operation that works in the folder can do the sweeping. The count goes from 2 to 3 with
    // the picture and back to 2 as the dead writer's folder goes.
    ASSERT_TRUE(NoteFile::GetCoverImage(appDir.get(), path.get(), &picture));
    EXPECT_EQ(folders(), 2);  // the live writer's and the picture's
    std::filesystem::remove_all(std::filesystem::path(Utf8(picture)).parent_path());
    EXPECT_EQ(folders(), 1);

    // Lets the paused writer continue. It must still find its files and finish with exit code 0,
    // which it could not do if the sweep had taken its folder.
    ASSERT_EQ(::write(resume[1], "x", 1), 1);
    ::close(resume[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(live, &status, 0), live);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(NoteFile::IsLocked(otherPath.get()));
    ExpectNoLeftovers();
}

// A second process that runs one operation per round, started by the test at the moment the
// test runs its own: the two rewrites of a round run at the same time. (One process for all
// rounds: forking for each would cost more than the rewrites.)
class Partner {
public:
    // operation(round) runs in the partner process.
    explicit Partner(std::function<bool(int)> operation) {
        // On failure m_pid stays -1 and Round returns false, so the test fails at its assertion
        // instead of waiting on a partner that does not exist.
        if (::pipe(m_go) != 0 || ::pipe(m_done) != 0) return;
        // The partner works on a copy of the test's memory made at this moment. Whatever operation
        // captures by reference must be set up before the Partner is built, and later changes in
        // the test are not seen over there; just the round number is passed on.
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(m_go[1]);
            ::close(m_done[0]);
            int round;
            // One round number in, one result byte out. The loop ends when the test closes its end
            // of the pipe.
            while (ReadAll(m_go[0], &round, sizeof round)) {
                const char result = operation(round) ? 1 : 0;
                if (::write(m_done[1], &result, 1) != 1) break;
            }
            ::_exit(0);
        }
        ::close(m_go[0]);
        ::close(m_done[1]);
    }
    ~Partner() {
        ::close(m_go[1]);  // the partner ends when it reads the end
        ::close(m_done[0]);
        // Has to come after the pipe is closed. The partner would otherwise keep waiting for a
        // round, and this call would wait for the partner.
        if (m_pid > 0) ::waitpid(m_pid, nullptr, 0);
    }
    // Starts the partner's operation for round, runs mine, and gives the partner's result.
    bool Round(int round, const std::function<bool()>& mine, bool* partnerResult) {
        if (m_pid <= 0 || ::write(m_go[1], &round, sizeof round) != sizeof round) return false;
        // Runs while the partner works on its own operation. The partner's answer is read
        // afterwards, so both rewrites are finished when Round returns and the test sees the final
        // state of the note.
        const bool result = mine();
        char theirs = 0;
        *partnerResult = ReadAll(m_done[0], &theirs, 1) && theirs == 1;
        return result;
    }

private:
    // A read from a pipe may deliver fewer bytes than asked for, so it repeats until size bytes
    // have come. The end of the pipe or an error gives false, and an interrupted read is tried
    // again.
    static bool ReadAll(int fd, void* buffer, size_t size) {
        auto* p = static_cast<char*>(buffer);
        while (size > 0) {
            const ssize_t n = ::read(fd, p, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            size -= size_t(n);
        }
        return true;
    }
    int m_go[2] = {-1, -1};
    int m_done[2] = {-1, -1};
    pid_t m_pid = -1;
};

// Whether the note reads completely: its end tag, and every entry with the password (or none).
bool ReadsCompletely(const TempDir& dir, const std::string& note, const char* password,
                     const Files& files) {
    EndTag tag;
    if (!tag.Parse2(Str(note).get())) return false;
    const std::string out = dir / "check";
    std::filesystem::remove_all(out);
    if (!Unzip::Unzip2(Str(note).get(), Str(out).get(), password, true, &tag.coverImage))
        return false;
    // Checks the files the caller names and their full contents. Further entries, such as
    // end_tag.bin, are not looked at.
    for (const auto& [name, content] : files)
        if (!Exists(out + "/" + name) || ReadFile(out + "/" + name) != content) return false;
    return true;
}

// A TempDir in memory where the system has one (/dev/shm): the two-process tests rewrite a
// note hundreds of times, and flushing each rewrite to a disk would make them slow.
std::unique_ptr<TempDir> MemoryTempDir() {
    const char* old = std::getenv("TMPDIR");
    // Copied at once, since setenv may invalidate the pointer getenv returned. Further down old
    // merely tells whether the variable was set.
    const std::string saved = old ? old : "";
    if (std::filesystem::is_directory("/dev/shm")) ::setenv("TMPDIR", "/dev/shm", 1);
    // The variable has to be changed before the folder is made and put back after it, so other
    // temporary folders still go where the user wants them.
    auto made = std::make_unique<TempDir>();
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    return made;
}

// The app folder and the note of a two-process test, in memory; nothing of the rewrites may
// stay behind.
struct MemoryNote {
    // Declared first because members are initialised in order of declaration, and the paths below
    // are built from this folder.
    std::unique_ptr<TempDir> dir = MemoryTempDir();
    std::string app = *dir / "cache";
    std::string note = *dir / "library/My note.kvx";
    MemoryNote() {
        std::filesystem::create_directories(app + "/OrviSDK30");
        std::filesystem::create_directories(*dir / "library");
    }
    void ExpectNoLeftovers() const {
        EXPECT_TRUE(std::filesystem::is_empty(app + "/OrviSDK30"));
        for (auto& e : std::filesystem::directory_iterator(*dir / "library"))
            EXPECT_EQ(e.path().filename().string().rfind(".", 0), std::string::npos) << e.path();
    }
};

TEST_F(NoteFileTest, LockAndFavoriteFromTwoProcessesKeepBothEffects) {
    MemoryNote m;
    // These names hide the fixture's members on purpose of the helpers below: the note that gets
    // rewritten is the one in memory.
    const TempDir& dir = *m.dir;
    const std::string& note = m.note;
    WriteNote(dir, note, NoteContent(""), TagFields{});
    const Files files = NoteContent("");
    const auto path = Str(note), appDir = Str(m.app), pw = Str("pw");
    // True in rounds 0 and 1, false in 2 and 3. The other process locks in even rounds and unlocks
    // in odd ones, so four rounds go through each pairing of the two operations, and 200 rounds
    // repeat that 50 times.
    auto favoriteOf = [](int round) { return (round / 2) % 2 == 0; };
    Partner marker([&](int round) { return NoteFile::SetFavorite(path.get(), favoriteOf(round)); });
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        const bool lock = i % 2 == 0;
        bool marked = false;
        const bool rewritten = marker.Round(
            i,
            [&] {
                return lock ? NoteFile::Lock(appDir.get(), path.get(), pw.get())
                            : NoteFile::Unlock(appDir.get(), path.get(), pw.get());
            },
            &marked);
        // Both operations must succeed, so a rewrite that meets another one has to wait for it and
        // may not give up.
        ASSERT_TRUE(marked);
        ASSERT_TRUE(rewritten);
        // If one rewrite started from the note as it was before the other, the later rename would
        // undo the earlier effect. Checking both marks after each round catches such a loss.
        ASSERT_EQ(NoteFile::IsLocked(path.get()), lock);
        ASSERT_EQ(NoteFile::IsFavorite(path.get()), favoriteOf(i));
        ASSERT_TRUE(ReadsCompletely(dir, note, lock ? "pw" : nullptr, files));
    }
    m.ExpectNoLeftovers();
}

TEST_F(NoteFileTest, UnlockAndCoverFromTwoProcessesKeepBothEffects) {
    TagFields f;
    f.cover = "cover.png";
    const Files files = NoteContent(f.cover);
    MemoryNote m;
    const TempDir& dir = *m.dir;
    const std::string& note = m.note;
    WriteNote(dir, note, files, f);
    WriteFile(dir / "pics/coverA.png", Png(20, 20));
    WriteFile(dir / "pics/coverB.png", Png(24, 20));
    const auto path = Str(note), appDir = Str(m.app), pw = Str("pw");
    // The two names take turns, so a cover that was set in this round differs from the one set in
    // the round before.
    auto coverOf = [](int round) { return round % 2 == 0 ? "coverA.png" : "coverB.png"; };
    // The cover needs the password while the note is locked: once the note is unlocked it
    // fails as a wrong password, and the note keeps its cover.
    Partner coverer([&](int round) {
        const auto picture = Str(dir / (std::string("pics/") + coverOf(round)));
        return NoteFile::SetCoverImage(appDir.get(), path.get(), pw.get(), picture.get());
    });
    std::string cover = "cover.png";
    int both = 0;
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        // Locked by the test alone while the partner is idle, so each race starts from a locked
        // note and the password is the right one at first.
        ASSERT_TRUE(NoteFile::Lock(appDir.get(), path.get(), pw.get()));
        bool covered = false;
        const bool unlocked = coverer.Round(
            i, [&] { return NoteFile::Unlock(appDir.get(), path.get(), pw.get()); }, &covered);
        ASSERT_TRUE(unlocked);
        // True means the cover was changed before the unlock took effect, and then both results
        // must be visible. Otherwise the unlock came first, and the cover of an earlier round has
        // to be still in place.
        if (covered) {
            cover = coverOf(i);
            ++both;
        }
        ASSERT_FALSE(NoteFile::IsLocked(path.get()));
        EndTag tag;
        ASSERT_TRUE(tag.Parse2(path.get()));
        ASSERT_EQ(Utf8(tag.coverImage), cover);
        Files expected = files;
        // The original cover is removed from the expected files and put back in the next statement
        // if it is still the current one. The new pictures are small and expected unscaled, so
        // their files serve as the reference.
        expected.erase("cover.png");
        expected[cover] =
            cover == "cover.png" ? files.at("cover.png") : ReadFile(dir / ("pics/" + cover));
        ASSERT_TRUE(ReadsCompletely(dir, note, nullptr, expected));
    }
    // Which operation wins is a matter of timing, so the number of rounds with both effects is
    // reported and not asserted.
    RecordProperty("both", both);
    m.ExpectNoLeftovers();
}

}  // namespace
