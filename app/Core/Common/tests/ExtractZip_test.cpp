/*
 * Tests zip extraction with archives built in memory, byte by byte, and with archives from the zip
 * command. Entries go through MakeArchive, are written to a fresh temporary folder and unpacked
 * into a destination beside them. The tests then look at the result code and at the files on disk,
 * including places that must stay untouched. Hostile names, links and false sizes are placed after
 * a harmless entry, so that a file already written betrays a check made too late.
 */
#include "ExtractZip/ExtractZip.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"

namespace {

namespace fs = std::filesystem;
using kavel_test::Exists;
using kavel_test::ReadFile;
using kavel_test::TempDir;
using kavel_test::WriteFile;

// One stored (uncompressed) entry of an archive made byte by byte from the zip format, so that
// names and attributes no zip tool would write can be tried.
struct Entry {
    std::string name;
    std::string data;
    // Octal, as in a Unix mode: 0100644 is a regular file, 040755 a folder and 0120777 a symbolic
    // link.
    uint32_t unixMode = 0100644;  // the file type and permissions in the external attributes
};

// Standard zip CRC-32, worked out bit by bit: the register starts as all ones and is inverted at
// the end. The text "123456789" gives 0xCBF43926.
uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        // The subtraction turns the lowest bit into a mask, 0 or all ones, so the polynomial is
        // mixed in just when the bit shifted out was 1.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Zip numbers are little-endian, so 0x0304 is written as 04 03. Bits above the lower 16 are
// dropped.
void Put16(std::string& out, uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
// The low half goes first, which turns 0x04034b50 into the bytes 50 4b 03 04.
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndOfCentral = 0x06054b50;
constexpr uint32_t kVersion20 = 20;
// The upper byte of the "made by" field names the host system. With 3 for Unix, a reader takes the
// upper half of the external attributes as a Unix mode.
constexpr uint32_t kMadeOnUnix = 3 << 8;
constexpr uint32_t kStored = 0;
// Years count from 1980, hence 45. The date fills the upper 16 bits and the lower 16, the time,
// stay zero for midnight.
constexpr uint32_t kDosDate = (45u << 25) | (1u << 21) | (1u << 16);  // 1 January 2025

// Builds the local records and the central directory in one pass, in the same order, and joins
// them at the end. Names and contents are not checked, which is what lets a test pass in bad ones.
std::string MakeArchive(const std::vector<Entry>& entries) {
    std::string out, central;
    for (const Entry& e : entries) {
        // Read before the header is written, since the central record has to point at the start of
        // the local one.
        const uint32_t offset = uint32_t(out.size());
        const uint32_t crc = Crc32(e.data);
        Put32(out, kLocalHeader);
        Put16(out, kVersion20);
        Put16(out, 0);
        Put16(out, kStored);
        Put32(out, kDosDate);
        Put32(out, crc);
        // Compressed size, then uncompressed size: equal, because the data is stored as it is.
        Put32(out, uint32_t(e.data.size()));
        Put32(out, uint32_t(e.data.size()));
        Put16(out, uint32_t(e.name.size()));
        Put16(out, 0);
        out += e.name;
        out += e.data;

        Put32(central, kCentralHeader);
        Put16(central, kMadeOnUnix | kVersion20);
        Put16(central, kVersion20);
        Put16(central, 0);
        Put16(central, kStored);
        Put32(central, kDosDate);
        Put32(central, crc);
        Put32(central, uint32_t(e.data.size()));
        Put32(central, uint32_t(e.data.size()));
        Put16(central, uint32_t(e.name.size()));
        Put16(central, 0);  // extra
        Put16(central, 0);  // comment
        Put16(central, 0);  // disk
        Put16(central, 0);  // internal attributes
        // The mode belongs in the upper 16 bits, so 0100644, or 0x81A4, becomes 0x81A40000.
        Put32(central, e.unixMode << 16);
        Put32(central, offset);
        central += e.name;
    }
    // Must be taken before the directory is appended, as the end record stores where it begins.
    const uint32_t centralOffset = uint32_t(out.size());
    out += central;
    Put32(out, kEndOfCentral);
    Put16(out, 0);
    Put16(out, 0);
    // Entries on this disk, then entries in total; a single-part archive has the same number in
    // both.
    Put16(out, uint32_t(entries.size()));
    Put16(out, uint32_t(entries.size()));
    Put32(out, uint32_t(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

// Every name below folder, relative, sorted by the walk (links listed, not followed).
std::vector<std::string> Tree(const std::string& folder) {
    std::vector<std::string> names;
    // With the error code a missing folder gives an empty list instead of an exception.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        names.push_back(it->path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ExtractZip, FolderAndFileEntriesLandBelowTheDestination) {
    TempDir dir;
    WriteFile(dir / "p.zip", MakeArchive({{"a/", "", 040755}, {"a/b.png", "picture"}}));
    EXPECT_EQ(extractZipFile((dir / "p.zip").c_str(), (dir / "D").c_str(), nullptr), 0);
    EXPECT_EQ(ReadFile(dir / "D/a/b.png"), "picture");
    EXPECT_EQ(Tree(dir / "D"), (std::vector<std::string>{"a", "a/b.png"}));
}

TEST(ExtractZip, BackslashesAreFolderSeparators) {
    TempDir dir;
    WriteFile(dir / "p.zip", MakeArchive({{"a\\b\\c.txt", "deep"}}));
    EXPECT_EQ(extractZipFile((dir / "p.zip").c_str(), (dir / "D").c_str(), nullptr), 0);
    EXPECT_EQ(ReadFile(dir / "D/a/b/c.txt"), "deep");
}

TEST(ExtractZip, ResultCodes) {
    TempDir dir;
    WriteFile(dir / "empty.zip", MakeArchive({}));
    WriteFile(dir / "one.zip", MakeArchive({{"x.txt", "x"}}));
    WriteFile(dir / "junk.zip", "this is no archive at all");
    // Pads the path to 255 characters: with a temporary path of 20, 234 letters follow the slash,
    // and 20 + 1 + 234 = 255. One more letter crosses the limit.
    const std::string longest = dir.path() + "/" + std::string(255 - dir.path().size() - 1, 'd');
    ASSERT_EQ(longest.size(), 255u);
    const struct {
        std::string archive, dest;
        int expected;
    } cases[] = {
        {dir / "missing.zip", dir / "D1", kExtractArchiveNotOpened},
        {dir / "junk.zip", dir / "D2", kExtractArchiveNotOpened},
        {dir / "empty.zip", dir / "D3", 0},
        {dir / "one.zip", longest + "e", kExtractBadDestination},  // 256 characters
        {dir / "one.zip", "", kExtractBadDestination},
        {dir / "one.zip", longest, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive + " -> " + c.dest);
        EXPECT_EQ(extractZipFile(c.archive.c_str(), c.dest.c_str(), nullptr), c.expected);
    }
    EXPECT_EQ(extractZipFile((dir / "one.zip").c_str(), nullptr, nullptr), kExtractBadDestination);
    // An archive that cannot be opened must not leave an empty destination folder behind.
    EXPECT_FALSE(Exists(dir / "D1"));
    EXPECT_FALSE(Exists(dir / "D2"));
    EXPECT_EQ(ReadFile(longest + "/x.txt"), "x");
}

TEST(ExtractZip, AnExistingFileIsReplaced) {
    TempDir dir;
    // The old text is longer than the new one, so a write without truncation would leave a tail
    // and fail the comparison.
    WriteFile(dir / "D/a.txt", "old contents, longer than the new");
    WriteFile(dir / "p.zip", MakeArchive({{"a.txt", "new"}}));
    EXPECT_EQ(extractZipFile((dir / "p.zip").c_str(), (dir / "D").c_str(), nullptr), 0);
    EXPECT_EQ(ReadFile(dir / "D/a.txt"), "new");
}

// Names that leave the destination, link entries and links on the way fail the whole
// extraction before anything is written, and nothing appears outside the destination.
TEST(ExtractZip, EntriesLeavingTheDestinationFailTheExtraction) {
    const struct {
        Entry entry;
        const char* what;
    } cases[] = {
        {{"../x", "escaped"}, "parent"},
        {{"a/../../x", "escaped"}, "parent inside"},
        {{"..\\x", "escaped"}, "parent with backslash"},
        {{"/etc/x", "escaped"}, "absolute"},
        {{"\\x", "escaped"}, "absolute with backslash"},
        {{"C:/x", "escaped"}, "drive letter"},
        {{"link", "../outside", 0120777}, "link entry"},
        {{"out/x", "escaped"}, "link on the way"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directories(dir / "D");
        fs::create_directories(dir / "outside");
        // The link sits inside the destination and points out of it, so "out/x" looks harmless as
        // text and is caught by looking at the disk.
        fs::create_symlink(dir / "outside", dir / "D/out");
        WriteFile(dir / "p.zip", MakeArchive({{"first.txt", "first"}, c.entry}));
        EXPECT_NE(extractZipFile((dir / "p.zip").c_str(), (dir / "D").c_str(), nullptr), 0);
        // This is where "../x" would land, one level above D.
        EXPECT_FALSE(Exists(dir / "x"));
        EXPECT_FALSE(Exists(dir / "outside/x"));
        EXPECT_FALSE(Exists(dir / "D/link"));
        EXPECT_TRUE(Tree(dir / "outside").empty());
        // For the entry behind the link the test asks for a failure and an untouched outside
        // folder, and leaves open whether first.txt was written.
        if (c.entry.name != "out/x") {
            EXPECT_FALSE(Exists(dir / "D/first.txt")) << "refused before writing";
        }
    }
}

TEST(ExtractZip, ImpossibleSizesAreRefusedBeforeWriting) {
    TempDir dir;
    std::string bytes = MakeArchive({{"a.txt", "first"}, {"b.txt", "second"}});
    // The central record of b.txt claims a size its stored data cannot give.
    const size_t central = bytes.rfind(std::string("\x50\x4b\x01\x02", 4));
    ASSERT_NE(central, std::string::npos);
    // The uncompressed size begins 24 bytes into a central record. Its low bytes change from 06 00
    // to FF FF, so 6 stored bytes claim to be 65535. Searching from the end found the record of
    // b.txt, the last one.
    bytes[central + 24] = char(0xFF);
    bytes[central + 25] = char(0xFF);
    WriteFile(dir / "p.zip", bytes);
    EXPECT_NE(extractZipFile((dir / "p.zip").c_str(), (dir / "D").c_str(), nullptr), 0);
    EXPECT_FALSE(Exists(dir / "D/a.txt"));
}

// Archives made by Info-ZIP, deflated and stored, with folders, extract byte for byte.
TEST(ExtractZip, InfoZipArchivesExtractByteForByte) {
    TempDir dir;
    std::string big;
    // Steps through the alphabet by 15 letters, a, p, e and so on, repeating after 26, so the text
    // is large but deflates well.
    for (int i = 0; i < 20000; ++i) big += char('a' + (i * 7919) % 26);
    std::string binary;
    // The factor is odd, so each byte value occurs, zero included, which would expose handling as
    // text.
    for (int i = 0; i < 3000; ++i) binary += char((i * 131) & 0xFF);
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Spring/Thumbnail.png", binary},
        {"Spring/deep/Background.png", big},
        {"Spring/empty.txt", ""},
        {"Spring/Preview (1).png", "preview"},
    };
    for (const auto& [name, bytes] : files) WriteFile(dir / ("src/" + name), bytes);
    // Level 9 deflates and level 0 stores; each gets its own archive and destination, so no file
    // is left over from the other run.
    for (const char* level : {"-9", "-0"}) {
        SCOPED_TRACE(level);
        const std::string archive = dir / (std::string("p") + level + ".zip");
        const std::string command =
            "cd '" + dir / "src" + "' && zip -q -r " + level + " '" + archive + "' Spring";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string dest = dir / (std::string("D") + level);
        EXPECT_EQ(extractZipFile(archive.c_str(), dest.c_str(), nullptr), 0);
        for (const auto& [name, bytes] : files) EXPECT_EQ(ReadFile(dest + "/" + name), bytes);
        // Comparing the trees also catches extra or missing names, which reading the known files
        // would not.
        EXPECT_EQ(Tree(dest), Tree(dir / "src"));
    }
}

}  // namespace
