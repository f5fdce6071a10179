// The scan compiled over a handler type: the names it tells apart and the calls it makes, which
// must be those of the generic scan.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "ZbkFixture.h"
#include "ZbkTagCalls.h"
#include "ZbkTagScanner/ZbkScan_p.h"
#include "ZbkTagScanner/ZbkTagScanner.h"

namespace {

using namespace ZbkConvert;
using ZbkTest::ScratchDir;
using ZbkTest::WriteFile;
namespace fs = std::filesystem;

constexpr std::array<std::string_view, 12> kKnown = {
    "kv:t",       "kv:r",          "kv:l",           "kv:page",        "kv:pgSz",      "v:shape",
    "kv:paraend", "kv:bulletText", "kv:DrawHistory", "kv:kavelRecord", "Relationship", "a"};

constexpr unsigned kPgSzId = 5;
static_assert(kKnown[kPgSzId - 1] == "kv:pgSz");

// Calls written as the generic handlers of the tests write them, with the id of the name.
template <bool SkipsOthers>
struct Recorder {
    static constexpr std::array<std::string_view, kKnown.size()> kNames = kKnown;
    static constexpr bool kSkipsOthers = SkipsOthers;
    // Skipping the others, the end of "kv:pgSz" is not read either.
    static constexpr bool readsEnd(unsigned id) { return !SkipsOthers || id != kPgSzId; }
    std::vector<std::string> lines;
    std::vector<unsigned> ids;

    void start(unsigned id, std::string_view name, const ZbkElement& e) {
        std::string line = "S " + std::string(name);
        for (size_t i = 0; i < e.count; ++i)
            line +=
                " " + std::string(e.attributes[i].name) + "=" + std::string(e.attributes[i].value);
        lines.push_back(line);
        ids.push_back(id);
    }
    void end(unsigned id, std::string_view name, std::string_view text) {
        lines.push_back("E " + std::string(name) + " [" + std::string(text) + "]");
        ids.push_back(id);
    }
};

// The id the table gives the name, read from a buffer where other bytes follow it.
unsigned IdOf(std::string_view name, char after) {
    static constexpr zbk_scan::NameTable<kKnown.size()> table(kKnown);
    std::string buffer(name);
    buffer.append(32, after);
    return zbk_scan::Classify(table, buffer.data(), name.size());
}

TEST(ZbkScan, EveryKnownNameHasItsIdWhateverFollowsIt) {
    static_assert(zbk_scan::TableHoldsEveryName(kKnown));
    for (size_t i = 0; i < kKnown.size(); ++i)
        for (const char after : {'\0', ' ', '>', 'x', 'k'})
            EXPECT_EQ(IdOf(kKnown[i], after), i + 1) << kKnown[i] << " then " << int(after);
}

TEST(ZbkScan, NamesCloseToKnownOnesHaveNoId) {
    const char* const others[] = {
        "",                  // empty
        "kv:",               // a known name's prefix
        "kv:tt",             // one byte more
        "kv:x",              // the same length, the last byte changed
        "Kv:t",              // the first byte changed
        "kv:pag",            // one byte less
        "kv:b/",             // a bare empty element's name
        "kv:bulletTexT",     // thirteen bytes, the last changed
        "kv:DrawHistorY",    // fourteen bytes, in the second word
        "kv:kavelRecordXY",  // sixteen bytes, a known name's prefix
        "Relationships",     // a known name followed by one byte
        "kv:DrawHistory+more bytes than any name",
        "b",
        "!--",
    };
    for (const char* name : others) {
        EXPECT_EQ(IdOf(name, '\0'), 0u) << name;
        EXPECT_EQ(IdOf(name, 'x'), 0u) << name;
    }
    // Known names with bytes after them up to lengths whose low bits are the known name's length
    // or another's, and the lengths around them.
    for (const std::string_view known : kKnown) {
        for (const size_t length : {size_t(17), size_t(64), size_t(127), size_t(128),
                                    known.size() + 64, known.size() + 128, known.size() + 256}) {
            if (length <= known.size()) continue;
            const std::string name = std::string(known) + std::string(length - known.size(), 'z');
            EXPECT_EQ(IdOf(name, '\0'), 0u) << name.size() << " " << known;
            EXPECT_EQ(IdOf(name, ' '), 0u) << name.size() << " " << known;
        }
    }
}

// Names sharing their first 8 bytes: told apart by their lengths alone, or, of one length, by
// their second words (the table then hashes both).
TEST(ZbkScan, NamesSharingTheirFirstWordKeepTheirOwnIds) {
    struct Case {
        std::array<std::string_view, 4> names;
        bool wide;
    };
    static constexpr Case kCases[] = {
        {{"kv:kavelRecord", "kv:kavelTag", "kv:kavel", "kv:kave"}, false},
        {{"kv:kavelTag", "kv:kavelTab", "kv:kavelRecord", "kv:t"}, true},
        {{"abcdefgh12345678", "abcdefgh12345679", "abcdefgh1234567", "abcdefgh"}, true},
    };
    static_assert(zbk_scan::TableHoldsEveryName(kCases[0].names));
    static_assert(zbk_scan::TableHoldsEveryName(kCases[1].names));
    static_assert(zbk_scan::TableHoldsEveryName(kCases[2].names));
    static constexpr zbk_scan::NameTable<4> kTables[] = {zbk_scan::NameTable<4>(kCases[0].names),
                                                         zbk_scan::NameTable<4>(kCases[1].names),
                                                         zbk_scan::NameTable<4>(kCases[2].names)};
    for (size_t c = 0; c < std::size(kCases); ++c) {
        EXPECT_EQ(kTables[c].wide, kCases[c].wide) << c;
        const auto idOf = [&](std::string_view name, char after) {
            std::string buffer(name);
            buffer.append(32, after);
            return zbk_scan::Classify(kTables[c], buffer.data(), name.size());
        };
        for (size_t i = 0; i < 4; ++i) {
            const std::string_view name = kCases[c].names[i];
            for (const char after : {'\0', ' ', 'x'}) {
                EXPECT_EQ(idOf(name, after), i + 1) << name;
                // The same first word with another second word or length is no name.
                std::string other(name);
                other.back() = other.back() == 'Z' ? 'Y' : 'Z';
                EXPECT_EQ(idOf(other, after), 0u) << other;
                EXPECT_EQ(idOf(std::string(name) + "Z", after), 0u) << name << "Z";
            }
        }
    }
}

TEST(ZbkScan, TablesRefuseDuplicateEmptyAndOverlongNames) {
    static_assert(!zbk_scan::TableHoldsEveryName(std::array<std::string_view, 2>{"a", "a"}));
    static_assert(!zbk_scan::TableHoldsEveryName(std::array<std::string_view, 1>{""}));
    static_assert(
        !zbk_scan::TableHoldsEveryName(std::array<std::string_view, 1>{"seventeen bytes!!"}));
    static_assert(
        zbk_scan::TableHoldsEveryName(std::array<std::string_view, 1>{"sixteen bytes!!!"}));
    static_assert(zbk_scan::TableHoldsEveryName(std::array<std::string_view, 0>{}));
    SUCCEED();
}

// A part with every kind of tag: declarations, texts, empty elements, long tags in and across
// the blocks, malformed tags, and names known and not.
std::string SamplePart() {
    std::string s = "<?xml version=\"1.0\"?>\r\n<kv:document>";
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        s += "<kv:page><kv:pgSz kv:w=\"" + n + "\" kv:h=\"2\"/><kv:DrawHistory r:id=\"rId" + n +
             "\"/><kv:other x=\"1\"/></kv:page>\n";
        s += "<kv:l><kv:r kv:rStyle=\"" + n + "\"><kv:t>Text " + n + "\r\n</kv:t></kv:r>";
        s += "<kv:r><kv:bulletText>" + n + ".</kv:bulletText><kv:paraend /><kv:b/></kv:r></kv:l>";
        s += "<v:shape id=\"o" + n + "\" style=\"" + std::string(size_t(i % 150), 's') +
             "\" strokecolor=\"#0f0\" a" + std::string(size_t(i % 70), 'n') + "=\"v\">";
        s += "<a x=\"1\"y=\"2\"><a=\"1\"><a x='1'><!-- note --></v:shape>";
        s += "<Relationship Id=\"rId" + n + "\" Target=\"history/page" + n + ".xml\"/>";
        if (i % 37 == 0) s += std::string(size_t(i) * 5, ' ');
    }
    return s + "</kv:document>";
}

template <bool SkipsOthers>
Recorder<SkipsOthers> ScanWithRecorder(const std::string& path) {
    Recorder<SkipsOthers> r;
    EXPECT_EQ(zbk_scan::ScanFile(path, r), ZbkTagScanner::kEnd);
    return r;
}

TEST(ZbkScan, ACompiledHandlerGetsTheCallsOfTheGenericOneWithTheNamesIds) {
    ScratchDir dir;
    const std::string path = dir.path() + "part.xml";
    WriteFile(path, SamplePart());
    ZbkTest::TagCalls generic;
    ASSERT_EQ(scanZbkFile(path, generic.handlers()), ZbkTagScanner::kEnd);
    ASSERT_GT(generic.lines.size(), 5000u);

    const Recorder<false> all = ScanWithRecorder<false>(path);
    EXPECT_EQ(all.lines, generic.lines);
    ASSERT_EQ(all.ids.size(), all.lines.size());
    size_t known = 0;
    for (size_t i = 0; i < all.lines.size(); ++i) {
        // "S name ..." or "E name [...]": the name runs to the next space.
        const std::string& line = all.lines[i];
        const std::string name = line.substr(2, line.find(' ', 2) - 2);
        unsigned want = 0;
        for (size_t k = 0; k < kKnown.size(); ++k)
            if (kKnown[k] == name) want = static_cast<unsigned>(k + 1);
        EXPECT_EQ(all.ids[i], want) << line;
        if (want) ++known;
    }
    EXPECT_GT(known, 0u);
    EXPECT_LT(known, all.lines.size());

    // Skipping the others leaves exactly the calls with an id, less the ends not read.
    const Recorder<true> some = ScanWithRecorder<true>(path);
    std::vector<std::string> expected;
    size_t endsLeftOut = 0;
    for (size_t i = 0; i < all.lines.size(); ++i) {
        if (all.ids[i] == 0) continue;
        if (all.ids[i] == kPgSzId && all.lines[i][0] == 'E') {
            ++endsLeftOut;
            continue;
        }
        expected.push_back(all.lines[i]);
    }
    EXPECT_EQ(endsLeftOut, 300u);
    EXPECT_EQ(some.lines, expected);
    for (const unsigned id : some.ids) EXPECT_NE(id, 0u);
}

// A recorder over any names, reading every start and end; with SkipsBareText the starts of
// "kv:t" without attributes are said to do nothing.
template <const auto& Names, bool SkipsBareText = false>
struct NamedRecorder {
    static constexpr auto kNames = Names;
    static constexpr bool kSkipsOthers = false;
    static constexpr unsigned kTextId = zbk_scan::IdAmong(Names, "kv:t");
    static constexpr bool readsEnd(unsigned) { return true; }
    static constexpr bool readsBareStart(unsigned id) { return !SkipsBareText || id != kTextId; }
    std::vector<std::string> lines;
    void start(unsigned, std::string_view name, const ZbkElement& e) {
        std::string line = "S " + std::string(name);
        for (size_t i = 0; i < e.count; ++i)
            line +=
                " " + std::string(e.attributes[i].name) + "=" + std::string(e.attributes[i].value);
        lines.push_back(line);
    }
    void end(unsigned, std::string_view name, std::string_view text) {
        lines.push_back("E " + std::string(name) + " [" + std::string(text) + "]");
    }
};

constexpr std::array<std::string_view, 3> kBothTexts = {"kv:r", "kv:bulletText", "kv:t"};
constexpr std::array<std::string_view, 2> kPlainTextOnly = {"kv:t", "kv:r"};
constexpr std::array<std::string_view, 1> kBulletTextOnly = {"kv:bulletText"};
constexpr std::array<std::string_view, 2> kNoText = {"kv:r", "kv:tt"};

// Tags near the text ends and the text elements' empty tags: which end a text, which end their
// element, in long and short parts.
std::string TextEdgePart(size_t padding) {
    const std::string pad(padding, ' ');
    std::string s = "<kv:r>";
    const char* const tags[] = {"<kv:t>a</kv:t>",
                                "<kv:t>b</kv:t >",
                                "<kv:t>c</kv:t?>",
                                "<kv:t>d</kv:T>",
                                "<kv:t>e</kv:tt>",
                                "<kv:t>f</kv:t/>",
                                "<kv:t/>",
                                "<kv:t />",
                                "<kv:t x=\"1\"/>",
                                "<kv:bulletText>g</kv:bulletText>",
                                "<kv:bulletText>h</kv:bulletText >",
                                "<kv:bulletText/>",
                                "<kv:bulletText x=\"2\"/>",
                                "<kv:tt/>",
                                "<kv:r/>",
                                "<kv:t x=\"3\">i</kv:t>",
                                "<kv:bulletTexts/>",
                                "</kv:t>",
                                "</kv:bulletText>"};
    for (const char* t : tags) s += pad + t;
    return s + "</kv:r>";
}

template <const auto& Names>
void ExpectGenericCallsFor(const std::string& path, const std::vector<std::string>& generic) {
    NamedRecorder<Names> r;
    EXPECT_EQ(zbk_scan::ScanFile(path, r), ZbkTagScanner::kEnd);
    EXPECT_EQ(r.lines, generic);
}

TEST(ZbkScan, TextEndsAndEmptyTextElementsAreTheGenericOnesWhicheverNamesAreKnown) {
    ScratchDir dir;
    const std::string path = dir.path() + "part.xml";
    for (const size_t padding : {size_t(0), size_t(1), size_t(40), size_t(70)}) {
        SCOPED_TRACE(testing::Message() << "padding " << padding);
        WriteFile(path, TextEdgePart(padding));
        ZbkTest::TagCalls generic;
        ASSERT_EQ(scanZbkFile(path, generic.handlers()), ZbkTagScanner::kEnd);
        // The texts found: a, g and i after their elements' starts, and what came before the
        // two lone end tags.
        size_t texts = 0;
        for (const std::string& line : generic.lines)
            if (line == "E kv:t [a]" || line == "E kv:bulletText [g]" || line == "E kv:t [i]")
                ++texts;
        EXPECT_EQ(texts, 3u);
        ExpectGenericCallsFor<kBothTexts>(path, generic.lines);
        ExpectGenericCallsFor<kPlainTextOnly>(path, generic.lines);
        ExpectGenericCallsFor<kBulletTextOnly>(path, generic.lines);
        ExpectGenericCallsFor<kNoText>(path, generic.lines);
        ExpectGenericCallsFor<kKnown>(path, generic.lines);
    }
}

TEST(ZbkScan, StartsAHandlerDoesNotReadBareAreLeftOutAndNoOtherCall) {
    ScratchDir dir;
    const std::string path = dir.path() + "part.xml";
    WriteFile(path, SamplePart() + TextEdgePart(3));
    NamedRecorder<kKnown> all;
    ASSERT_EQ(zbk_scan::ScanFile(path, all), ZbkTagScanner::kEnd);
    NamedRecorder<kKnown, true> some;
    ASSERT_EQ(zbk_scan::ScanFile(path, some), ZbkTagScanner::kEnd);
    std::vector<std::string> expected;
    size_t left = 0;
    size_t withAttributes = 0;
    for (const std::string& line : all.lines) {
        if (line == "S kv:t") {
            ++left;
            continue;
        }
        if (line.starts_with("S kv:t ")) ++withAttributes;
        expected.push_back(line);
    }
    // The sample's texts, then the edge part's six texts and "<kv:t />" ("<kv:t/>" is named
    // "kv:t/").
    EXPECT_EQ(left, 300u + 7u);
    EXPECT_EQ(withAttributes, 2u);
    EXPECT_EQ(some.lines, expected);
}

TEST(ZbkScan, AFileThatCannotBeReadGivesNoCalls) {
    ScratchDir dir;
    Recorder<false> r;
    EXPECT_EQ(zbk_scan::ScanFile(dir.path() + "missing.xml", r), ZbkTagScanner::kNoFile);
    EXPECT_EQ(zbk_scan::ScanFile(dir.path(), r), ZbkTagScanner::kNoFile);  // a folder
    EXPECT_TRUE(r.lines.empty());
}

// A handler that is told the part's size, and records whether that came before the first call.
struct SizeRecorder {
    static constexpr std::array<std::string_view, 1> kNames = {"a"};
    static constexpr bool kSkipsOthers = false;
    static constexpr bool readsEnd(unsigned) { return true; }
    std::vector<size_t> sizes;
    size_t calls = 0;
    size_t callsBeforeSize = 0;
    void sized(size_t bytes) {
        sizes.push_back(bytes);
        callsBeforeSize = calls;
    }
    void start(unsigned, std::string_view, const ZbkElement&) { ++calls; }
    void end(unsigned, std::string_view, std::string_view) { ++calls; }
};

TEST(ZbkScan, AHandlerIsToldThePartsSizeOnceBeforeItsCalls) {
    ScratchDir dir;
    const std::string part = "<r><a x=\"1\"/><b/></r>";
    WriteFile(dir.path() + "p.xml", part);
    SizeRecorder r;
    EXPECT_EQ(zbk_scan::ScanFile(dir.path() + "p.xml", r), ZbkTagScanner::kEnd);
    EXPECT_EQ(r.sizes, std::vector<size_t>{part.size()});
    EXPECT_EQ(r.callsBeforeSize, 0u);
    EXPECT_EQ(r.calls, 6u);  // r, a and b: a start and an end each
    SizeRecorder none;
    EXPECT_EQ(zbk_scan::ScanFile(dir.path() + "missing.xml", none), ZbkTagScanner::kNoFile);
    EXPECT_TRUE(none.sizes.empty());
}

// Reads a part through the descriptor reader with room for `room` bytes a time; appended is
// written to its end once it is open.
std::string ReadPart(const std::string& path, size_t room, const std::string& appended,
                     int* reads) {
    size_t bytes = 0;
    const int fd = zbk_scan::OpenPart(path, &bytes);
    EXPECT_GE(fd, 0);
    if (fd < 0) return {};
    if (!appended.empty()) std::ofstream(path, std::ios::binary | std::ios::app) << appended;
    zbk_scan::DescriptorReader reader{fd, bytes};
    std::string out;
    std::string buf(room, '\0');
    *reads = 0;
    while (true) {
        ++*reads;
        const size_t n = reader.read(buf.data(), room);
        if (n == 0) break;
        out.append(buf.data(), n);
    }
    ::close(fd);
    return out;
}

TEST(ZbkScan, ThePartIsReadToItsEndWhateverTheRoomAndWhatIsAppended) {
    ScratchDir dir;
    const std::string part(1000, 'x');
    struct Case {
        size_t room;
        std::string appended;
        int reads;  // read() calls, the last one giving 0
    };
    const Case cases[] = {
        {4096, "", 2},      // one read holds it: the next call gives 0 without reading
        {1000, "", 2},      // a full read of exactly its bytes, then one that finds the end
        {300, "", 5},       // four reads, the last one short
        {4096, "yyyy", 2},  // grown since it was opened: read on to the real end
        {1000, "yyyy", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "room " << c.room << " appended " << c.appended);
        WriteFile(dir.path() + "p.xml", part);
        int reads = 0;
        EXPECT_EQ(ReadPart(dir.path() + "p.xml", c.room, c.appended, &reads), part + c.appended);
        EXPECT_EQ(reads, c.reads);
    }
}

TEST(ZbkScan, AReadThatEndsWithThePartsBytesCallsReadNoMore) {
    ScratchDir dir;
    const std::string part = "<a/><b/>";
    WriteFile(dir.path() + "p.xml", part);
    size_t bytes = 0;
    const int fd = zbk_scan::OpenPart(dir.path() + "p.xml", &bytes);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(bytes, part.size());
    zbk_scan::DescriptorReader reader{fd, bytes};
    char buf[64];
    EXPECT_EQ(reader.read(buf, sizeof buf), part.size());
    // The descriptor now reads endless zeros: a further read() would give bytes.
    const int zero = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(zero, 0);
    ASSERT_EQ(::dup2(zero, fd), fd);
    ::close(zero);
    EXPECT_EQ(reader.read(buf, sizeof buf), 0u);
    ::close(fd);
}

// How a part changes once it is open.
enum class Change { kNone, kGrown, kShrunk };
// What a part that grows gains: a tag and a byte of text.
constexpr std::string_view kGrowth = "<b >y";
constexpr size_t kChangeBytes = kGrowth.size();

void ChangePart(const std::string& path, Change change) {
    if (change == Change::kGrown) std::ofstream(path, std::ios::binary | std::ios::app) << kGrowth;
    if (change == Change::kShrunk) fs::resize_file(path, fs::file_size(path) - kChangeBytes);
}

TEST(ZbkScan, ReadsOfTheRoomThePartLeavesTakeItWholeWithTheFewestCalls) {
    ScratchDir dir;
    const std::string path = dir.path() + "p.xml";
    constexpr size_t M = zbk_scan::kMaxReadSize;
    struct Case {
        size_t size;
        Change change;
        int calls;  // reads that reach the system, the one that ends the part included
    };
    const Case cases[] = {
        {0, Change::kNone, 1},
        {1, Change::kNone, 1},
        {M - 1, Change::kNone, 1},
        {M, Change::kNone, 2},
        {M + 1, Change::kNone, 2},
        {2 * M + 3, Change::kNone, 3},
        {0, Change::kGrown, 2},
        {1, Change::kGrown, 3},
        {M - 1, Change::kGrown, 3},
        {M, Change::kGrown, 3},
        {M + 1, Change::kGrown, 4},
        {2 * M + 3, Change::kGrown, 5},
        {kChangeBytes, Change::kShrunk, 1},
        {M - 1, Change::kShrunk, 2},
        {M, Change::kShrunk, 2},
        {M + 1, Change::kShrunk, 2},
        {2 * M + 3, Change::kShrunk, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " change " << int(c.change));
        std::string part(c.size, 'x');
        for (size_t i = 0; i < part.size(); i += 997) part[i] = char('a' + i % 26);
        WriteFile(path, part);
        size_t bytes = 0;
        const int fd = zbk_scan::OpenPart(path, &bytes);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(bytes, c.size);
        ChangePart(path, c.change);
        if (c.change == Change::kGrown) part += kGrowth;
        if (c.change == Change::kShrunk) part.resize(part.size() - kChangeBytes);
        zbk_scan::DescriptorReader reader{fd, bytes};
        std::string out;
        int calls = 0;
        while (true) {
            const size_t room = reader.room();
            ASSERT_GE(room, 1u);
            ASSERT_LE(room, M);
            if (!reader.done) ++calls;
            std::string buf(room, '\0');
            const size_t n = reader.read(buf.data(), room);
            ASSERT_LE(n, room);
            if (n == 0) break;
            out.append(buf.data(), n);
        }
        ::close(fd);
        EXPECT_EQ(out, part);
        EXPECT_EQ(calls, c.calls);
    }
}

// A handler that changes its part once it is told the part's size, after the part is open and
// before its first read.
struct ChangingRecorder : NamedRecorder<kKnown> {
    std::string path;
    Change change = Change::kNone;
    void sized(size_t) { ChangePart(path, change); }
};

TEST(ZbkScan, APartThatChangesOnceOpenIsScannedAsItIsRead) {
    ScratchDir dir;
    const std::string path = dir.path() + "p.xml";
    constexpr size_t M = zbk_scan::kMaxReadSize;
    const std::string tag = "<a x=\"1\"/>";
    constexpr size_t kTags = 8;
    for (const size_t size : {size_t(200), M - 1, M, M + 1, 2 * M + 1}) {
        for (const Change change : {Change::kNone, Change::kGrown, Change::kShrunk}) {
            SCOPED_TRACE(testing::Message() << "size " << size << " change " << int(change));
            // Text, then tags up to the part's last byte: a tag lies across every read edge
            // near the end.
            std::string part = std::string(size - kTags * tag.size(), 't');
            for (size_t i = 0; i < kTags; ++i) part += tag;
            ASSERT_EQ(part.size(), size);
            WriteFile(path, part);
            if (change == Change::kGrown) part += kGrowth;
            if (change == Change::kShrunk) part.resize(part.size() - kChangeBytes);
            ChangingRecorder r;
            r.path = path;
            r.change = change;
            EXPECT_EQ(zbk_scan::ScanFile(path, r), ZbkTagScanner::kEnd);
            // The same bytes written at once and scanned without a change.
            WriteFile(path, part);
            NamedRecorder<kKnown> plain;
            EXPECT_EQ(zbk_scan::ScanFile(path, plain), ZbkTagScanner::kEnd);
            EXPECT_EQ(r.lines, plain.lines);
            // A grown part gains a start; a shrunk one loses its last tag, cut before its '>'.
            const size_t lines = change == Change::kGrown    ? 2 * kTags + 1
                                 : change == Change::kShrunk ? 2 * kTags - 2
                                                             : 2 * kTags;
            EXPECT_EQ(plain.lines.size(), lines);
        }
    }
}

// A handler whose part grows past the size limit once it is open: a part opened small.
struct OutgrowingRecorder : NamedRecorder<kKnown> {
    std::string path;
    std::string growth;
    void sized(size_t) { std::ofstream(path, std::ios::binary | std::ios::app) << growth; }
};

TEST(ZbkScan, APartThatGrowsPastTheLimitOnceOpenIsScannedUpToTheLimit) {
    ScratchDir dir;
    const std::string path = dir.path() + "p.xml";
    constexpr size_t kLimit = ZbkTagScanner::kMaxPartBytes;
    // A 1,000-byte part grows to the limit and 1,000 bytes more, with an end tag closing 3 bytes
    // before the limit: the reads of the part's known size must not have stopped short of it.
    const std::string end = "</a>";
    WriteFile(path, std::string(1000, 'p'));
    OutgrowingRecorder r;
    r.path = path;
    r.growth = std::string(kLimit - 1000 - 3 - end.size(), 'p') + end + std::string(1003, 'p');
    EXPECT_EQ(zbk_scan::ScanFile(path, r), ZbkTagScanner::kTooLarge);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].substr(0, 4), "E a ");
}

}  // namespace
