// The "My" drag payload: written and read back, the narrow form, cuts, counts and texts that
// are refused, and the paths a drop accepts.

#include "LibraryDragData/LibraryDragData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using FileOps::LibraryDragData;

namespace {

// Checks the byte form of the drag payload in both directions, and apart from it the filter on the
// paths. Payloads that write does not produce are put together by hand: Count gives the leading
// number of paths, Narrow a text behind a single length byte, and literals starting with FF FE FF
// the wide texts of two-byte units. Narrow suits short texts only, since its length has to fit
// that one byte.
std::string Narrow(const std::string& text) {
    std::string out;
    out.push_back(static_cast<char>(text.size()));
    return out + text;
}

// Lowest byte first whatever the machine's byte order: 5 gives 05 00 00 00, and 0x80000000 gives
// 00 00 00 80.
std::string Count(uint32_t n) {
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    return out;
}

}  // namespace

TEST(LibraryDragData, PathsSurviveTheRoundTrip) {
    // Covers plain ASCII, Chinese characters, an emoji that takes two UTF-16 units, a text of 303
    // units whose length does not fit one byte, and an empty text.
    const std::vector<std::string> paths = {
        "/d/Kavel_Data/n.kvx", "/d/Kavel_Data/\xe4\xb8\xad\xe6\x96\x87.kvx",
        "/d/Kavel_Data/\xf0\x9f\x98\x80 smile", "/d/" + std::string(300, 'x'), ""};
    std::vector<std::string> read;
    const std::string bytes = LibraryDragData::write(paths);
    ASSERT_TRUE(LibraryDragData::read(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read, paths);
    // Field by field: the count, then the wide mark and the length byte of the first path.
    EXPECT_EQ(bytes.substr(0, 4), Count(5));
    // 0x13 is 19, the number of units in "/d/Kavel_Data/n.kvx".
    EXPECT_EQ(bytes.substr(4, 4), std::string("\xff\xfe\xff\x13", 4));
}

TEST(LibraryDragData, TheNarrowFormIsRead) {
    const std::string bytes = Count(2) + Narrow("/d/a.kvx") + Narrow("/d/b");
    std::vector<std::string> read;
    ASSERT_TRUE(LibraryDragData::read(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read, (std::vector<std::string>{"/d/a.kvx", "/d/b"}));
}

// Cut at every offset: only the whole payload reads, and then it gives every path.
TEST(LibraryDragData, APayloadCutAnywhereIsRefused) {
    // The second path has 403 units, so some cuts fall inside its longer length field as well as
    // inside the text.
    const std::string bytes = LibraryDragData::write({"/d/one.kvx", "/d/" + std::string(400, 'y')});
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        // The old entry proves that a refused read empties the vector, so a caller cannot take
        // leftovers for paths.
        std::vector<std::string> read = {"stale"};
        EXPECT_FALSE(LibraryDragData::read(bytes.data(), cut, read)) << "cut at " << cut;
        EXPECT_TRUE(read.empty());
    }
}

TEST(LibraryDragData, BadCountsAndTextsAreRefused) {
    // One well-formed wide path, so in the first two cases only the count is wrong. The explicit
    // sizes here and below keep the zero bytes, at which a plain literal would end.
    const std::string wideA = std::string("\xff\xfe\xff\x01", 4) + std::string("a\0", 2);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a count of 2^31", Count(0x80000000u) + wideA},
        {"more paths than bytes", Count(3) + wideA},
        {"a lone high surrogate", Count(1) + std::string("\xff\xfe\xff\x01\x00\xd8", 6)},
        {"a lone low surrogate", Count(1) + std::string("\xff\xfe\xff\x01\x00\xdc", 6)},
        {"a NUL unit", Count(1) + std::string("\xff\xfe\xff\x01\x00\x00", 6)},
        {"a narrow NUL", Count(1) + std::string("\x02"
                                                "a\0",
                                                3)},
        {"narrow bytes that are not UTF-8", Count(1) + std::string("\x02\xc3\x28", 3)},
        {"a 64-bit length", Count(1) + std::string("\xff\xfe\xff\xff\xff\xff\xff\xff\xff\xff\xff"
                                                   "\xff\xff\xff\xff\xff\xff\xff\x7f",
                                                   19)},
        {"a length past the limit", Count(1) + std::string("\xff\xfe\xff\xff\x01\x20", 6)},
    };
    for (const Case& c : cases) {
        std::vector<std::string> read;
        EXPECT_FALSE(LibraryDragData::read(c.bytes.data(), c.bytes.size(), read)) << c.name;
    }
}

// Only paths inside the data folder or the bin are accepted, by whole components, absolute and
// without "." or ".." parts.
TEST(LibraryDragData, OnlyLibraryPathsAreAccepted) {
    const std::vector<std::string> roots = {"/d/Kavel_Data", "/d/Kavel_DeleteItem"};
    // A root itself is refused because it is not below itself, and Kavel_Data2 because sharing
    // leading characters is not enough. One outside path refuses the whole list, even behind a
    // good one, and so does an empty list.
    struct Case {
        std::vector<std::string> paths;
        bool accepted;
    } cases[] = {
        {{"/d/Kavel_Data/n.kvx"}, true},
        {{"/d/Kavel_Data/A/n.kvx", "/d/Kavel_DeleteItem/x.kvx"}, true},
        {{"/d/Kavel_Data"}, false},
        {{"/d/Kavel_Data2/n.kvx"}, false},
        {{"/d/Kavel_Data/../etc/passwd"}, false},
        {{"/d/Kavel_Data/./n.kvx"}, false},
        {{"/d/Kavel_Data//n.kvx"}, false},
        {{"d/Kavel_Data/n.kvx"}, false},
        {{"/home/user/n.kvx"}, false},
        {{"/d/Kavel_Data/n.kvx", "/tmp/x"}, false},
        {{}, false},
    };
    // The failure text shows the first path; the test for empty is needed because front() on an
    // empty vector is undefined.
    for (const Case& c : cases)
        EXPECT_EQ(LibraryDragData::allBelow(c.paths, roots), c.accepted)
            << (c.paths.empty() ? "" : c.paths.front());
}
