#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ZbkFixture.h"
#include "ZbkTagCalls.h"
#include "ZbkTagScanner/ZbkBlocks_p.h"
#include "ZbkTagScanner/ZbkScan_p.h"
#include "ZbkTagScanner/ZbkTagScanner.h"

namespace {

using namespace ZbkConvert;
using zbk_blocks::Kind;
using zbk_blocks::Masks;
using ZbkTest::ScratchDir;
using ZbkTest::WriteFile;

const Kind kKinds[] = {Kind::kPlain, Kind::kSse2, Kind::kAvx2};

std::vector<Masks> MasksOf(Kind kind, const std::string& bytes) {
    std::vector<Masks> out(bytes.size() / zbk_blocks::kBlock);
    zbk_blocks::ComputeMasksAs(kind, bytes.data(), out.size(), out.data());
    return out;
}

bool Same(const Masks& a, const Masks& b) {
    return a.lt == b.lt && a.gt == b.gt && a.eq == b.eq && a.quote == b.quote &&
           a.space == b.space && a.nameEnd == b.nameEnd;
}

TEST(ZbkBlocks, EachMarkedByteSetsItsBitAtEveryPlace) {
    struct Marker {
        char c;
        uint64_t Masks::*field;
        bool endsName;
    };
    const Marker markers[] = {
        {'<', &Masks::lt, false},    {'>', &Masks::gt, true},    {'=', &Masks::eq, false},
        {'"', &Masks::quote, false}, {' ', &Masks::space, true}, {'?', nullptr, true},
    };
    for (const Kind kind : kKinds) {
        if (!zbk_blocks::Runs(kind)) continue;
        for (const Marker& m : markers) {
            for (size_t at = 0; at < 128; ++at) {
                // Bytes next to the marked ones in value ('<' is 0x3C, '=' 0x3D, '>' 0x3E).
                std::string bytes(128, ';');
                bytes[at] = m.c;
                const std::vector<Masks> masks = MasksOf(kind, bytes);
                const uint64_t bit = uint64_t(1) << (at % 64);
                for (size_t b = 0; b < 2; ++b) {
                    const uint64_t want = b == at / 64 ? bit : 0;
                    if (m.field) {
                        EXPECT_EQ(masks[b].*m.field, want) << m.c << at;
                    }
                    EXPECT_EQ(masks[b].nameEnd, m.endsName ? want : 0) << m.c << at;
                    const uint64_t all = masks[b].lt | masks[b].gt | masks[b].eq | masks[b].quote |
                                         masks[b].space | masks[b].nameEnd;
                    EXPECT_EQ(all, want) << m.c << at;
                }
            }
        }
    }
}

TEST(ZbkBlocks, EveryFormGivesThePlainMasks) {
    std::mt19937 random(7);
    const std::string alphabet("<>=\"? \r\n\t\0a/\xff\x80;", 15);
    std::string bytes(64 * 40, 'x');
    for (char& c : bytes) c = alphabet[random() % alphabet.size()];
    const std::vector<Masks> plain = MasksOf(Kind::kPlain, bytes);
    for (const Kind kind : kKinds) {
        if (!zbk_blocks::Runs(kind)) continue;
        const std::vector<Masks> masks = MasksOf(kind, bytes);
        for (size_t b = 0; b < plain.size(); ++b)
            EXPECT_TRUE(Same(masks[b], plain[b])) << int(kind) << " block " << b;
    }
}

TEST(ZbkBlocks, FindsTheFirstCarriageReturnOrNulAtEveryLengthAndPlace) {
    // Past the first 64 bytes searched alone, one step of 128 and the tail after it.
    for (size_t n = 1; n <= 260; ++n) {
        // An exact-sized buffer: a read past the end shows under the address sanitizer.
        std::unique_ptr<char[]> bytes(new char[n]);
        std::fill_n(bytes.get(), n, 'x');
        EXPECT_EQ(zbk_blocks::FindCrOrNul(bytes.get(), n), n);
        for (const Kind kind : kKinds) {
            if (!zbk_blocks::Runs(kind)) continue;
            EXPECT_EQ(zbk_blocks::FindCrOrNulAs(kind, bytes.get(), n), n) << int(kind) << n;
        }
        for (size_t at = 0; at < n; ++at) {
            for (const char c : {'\r', '\0'}) {
                bytes[at] = c;
                if (at + 1 < n) bytes[n - 1] = '\0';
                EXPECT_EQ(zbk_blocks::FindCrOrNul(bytes.get(), n), at) << n << " " << at;
                for (const Kind kind : kKinds) {
                    if (!zbk_blocks::Runs(kind)) continue;
                    EXPECT_EQ(zbk_blocks::FindCrOrNulAs(kind, bytes.get(), n), at)
                        << int(kind) << " " << n << " " << at;
                }
                std::fill_n(bytes.get(), n, 'x');
            }
        }
    }
}

TEST(ZbkBlocks, FindsNoOtherByteValueForACarriageReturnOrNul) {
    // Every other byte value, those sharing the low or high four bits of a CR or a NUL and
    // those with the top bit set among them, filling whole steps of every search and their tails.
    constexpr size_t n = 300;
    std::unique_ptr<char[]> bytes(new char[n]);
    for (int value = 0; value < 256; ++value) {
        if (value == '\r' || value == 0) continue;
        std::fill_n(bytes.get(), n, static_cast<char>(value));
        for (const size_t at : {n, size_t(0), size_t(31), size_t(63), size_t(64), size_t(131),
                                size_t(191), size_t(192), size_t(257), n - 1}) {
            for (const char c : {'\r', '\0'}) {
                if (at < n) bytes[at] = c;
                EXPECT_EQ(zbk_blocks::FindCrOrNul(bytes.get(), n), at) << value << " " << at;
                for (const Kind kind : kKinds) {
                    if (!zbk_blocks::Runs(kind)) continue;
                    EXPECT_EQ(zbk_blocks::FindCrOrNulAs(kind, bytes.get(), n), at)
                        << int(kind) << " " << value << " " << at;
                }
                if (at < n) bytes[at] = static_cast<char>(value);
            }
        }
    }
}

using BlockLines = std::vector<std::string>;

// Where reads of a part end: the stream's reads, and the first read of a part larger than one.
constexpr size_t kReadEdges[] = {zbk_scan::kReadSize, zbk_scan::kMaxReadSize};

BlockLines ScanBytes(const std::string& bytes) {
    ScratchDir dir;
    WriteFile(dir.path() + "part.xml", bytes);
    ZbkTest::TagCalls calls;
    EXPECT_EQ(scanZbkFile(dir.path() + "part.xml", calls.handlers()), ZbkTagScanner::kEnd);
    return calls.lines;
}

TEST(ZbkBlocks, TagsOfEveryLengthAtEveryPlaceAroundBlockEdges) {
    // A tag with a name, an attribute with spaces before its value and a value of length n, after a
    // text that moves it across the 64-byte edges; then a tag whose '=' has no space before it,
    // which leaves it unread wherever its marks fall.
    for (size_t n = 1; n <= 130; ++n) {
        const std::string lead(n % 67 + 60, 't');
        const std::string value(n, 'v');
        const std::string name = "n" + std::string(n % 9, 'm');
        const std::string bytes = lead + "<" + name + " a=  \"" + value + "\" b=\"\"/><kv:t>" +
                                  lead + "</kv:t><x" + std::string(n, 'y') + "=\"1\"><z" +
                                  std::string(n, ' ') + ">";
        EXPECT_EQ(ScanBytes(bytes),
                  (BlockLines{"S " + name + " a=" + value + " b=", "E " + name + " []", "S kv:t",
                              "E kv:t [" + lead + "]", "S z"}))
            << n;
    }
}

TEST(ZbkBlocks, NamesFillingTheirTagsEndAtTheClosingMarkAtEveryPlace) {
    // Start, end and empty-element tags made of their name alone, of every size around the
    // longest split at once, at every place in a block and in a byte of the rows.
    for (size_t size = 3; size <= 66; ++size) {
        std::string bytes;
        BlockLines expected;
        for (size_t lead = 0; lead < 2 * zbk_blocks::kBlock; ++lead) {
            const std::string start(size - 2, 'a' + char(lead % 26));
            const std::string end(size - 3, 'A' + char(lead % 26));
            const std::string empty(size > 3 ? size - 3 : 1, 'n');
            bytes += std::string(lead, 'x') + "<" + start + ">" + "</" + end + ">";
            expected.push_back("S " + start);
            expected.push_back("E " + end + " []");
            if (size > 3) {
                bytes += "<" + empty + "/>";
                expected.push_back("S " + empty + "/");
                expected.push_back("E " + empty + "/ []");
            }
        }
        EXPECT_EQ(ScanBytes(bytes), expected) << size;
    }
}

// The calls of the bytes' tags found one byte at a time, each read on its own: a '<' opens a
// tag when none is open, the first '>' after it closes it.
BlockLines TagByTag(const std::string& bytes) {
    ZbkTest::TagCalls calls;
    const ZbkTagHandlers h = calls.handlers();
    ZbkElement element;
    size_t open = std::string::npos;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (open == std::string::npos) {
            if (bytes[i] == '<') open = i;
        } else if (bytes[i] == '>') {
            parseZbkTag("", std::string_view(bytes).substr(open, i + 1 - open), &h, element);
            open = std::string::npos;
        }
    }
    return calls.lines;
}

TEST(ZbkBlocks, MarksInAnyOrderPairAsTheyDoByteByByte) {
    // Parts of marks, names and attributes in random order: '<' within tags, '>' in texts,
    // tags running across blocks and batches, unreadable attributes.
    const std::string pieces[] = {"<",
                                  ">",
                                  "<a>",
                                  "</a>",
                                  "<g h=\"1\"/>",
                                  " i=\"2\"",
                                  "<j",
                                  "/>",
                                  "x",
                                  "=",
                                  "\"",
                                  "?",
                                  " ",
                                  "<k l=\"" + std::string(70, 'q'),
                                  std::string(40, 'p'),
                                  std::string(20, ' ')};
    std::mt19937 random(141);
    for (int part = 0; part < 40; ++part) {
        std::string bytes;
        while (bytes.size() < 6000) bytes += pieces[random() % std::size(pieces)];
        const BlockLines expected = TagByTag(bytes);
        ASSERT_GT(expected.size(), 100u);
        EXPECT_EQ(ScanBytes(bytes), expected) << part;
    }
}

TEST(ZbkBlocks, ATagGivenOnItsOwnIsReadWithinItsBytes) {
    for (size_t n = 1; n <= 130; ++n) {
        const std::string value(n, 'v');
        // Exactly sized on the heap: the last block is never read past the tag.
        const std::string tag = "<e" + std::string(n % 70, 'e') + " k=\"" + value + "\">";
        const std::unique_ptr<char[]> bytes(new char[tag.size()]);
        std::copy(tag.begin(), tag.end(), bytes.get());
        ZbkTest::TagCalls calls;
        const ZbkTagHandlers h = calls.handlers();
        ZbkElement element;
        EXPECT_EQ(parseZbkTag("", std::string_view(bytes.get(), tag.size()), &h, element), 1);
        EXPECT_EQ(calls.lines, (BlockLines{"S e" + std::string(n % 70, 'e') + " k=" + value})) << n;
    }
}

TEST(ZbkBlocks, LongTagsAcrossBatchEdgesAreSplitAsShortOnes) {
    // Tags whose parts lie more than 64 bytes from where an attribute may start (a long value,
    // many spaces before a name or a value, a long name), and refusals found that far in, placed
    // across the edges of the blocks looked at together; the longest span more blocks than are
    // held at once.
    struct Case {
        const char* what;
        std::string (*tag)(const std::string& run, const std::string& spaces);
        BlockLines (*lines)(const std::string& run);
    };
    const Case cases[] = {
        {"long value",
         [](const std::string& r, const std::string&) { return "<e a=\"" + r + "\" b=\"w\">"; },
         [](const std::string& r) {
             return BlockLines{"S e a=" + r.substr(0, ZbkElement::kValueSize - 1) + " b=w"};
         }},
        {"spaces before a name",
         [](const std::string&, const std::string& s) { return "<e" + s + "a=\"1\">"; },
         [](const std::string&) { return BlockLines{"S e a=1"}; }},
        {"spaces before a value",
         [](const std::string&, const std::string& s) { return "<e a=" + s + "\"1\" b=\"2\"/>"; },
         [](const std::string&) {
             return BlockLines{"S e a=1 b=2", "E e []"};
         }},
        {"long name",
         [](const std::string& r, const std::string&) { return "<e " + r + "=\"1\">"; },
         [](const std::string& r) {
             return BlockLines{"S e " + r.substr(0, ZbkElement::kNameSize - 1) + "=1"};
         }},
        {"value not quoted",
         [](const std::string& r, const std::string&) { return "<e a=\"" + r + "\" c=x\"1\">"; },
         [](const std::string&) { return BlockLines{}; }},
        {"no space before a name",
         [](const std::string& r, const std::string&) { return "<e a=\"" + r + "\"b=\"2\">"; },
         [](const std::string&) { return BlockLines{}; }},
        {"value not closed",
         [](const std::string& r, const std::string& s) { return "<e a=" + s + "\"" + r + ">"; },
         [](const std::string&) { return BlockLines{}; }},
    };
    std::vector<size_t> runs;
    for (size_t n = 1; n <= 140; ++n) runs.push_back(n);
    for (size_t n : {500, 1023, 1024, 1025, 1100, 1600, 2100}) runs.push_back(n);
    for (const Case& c : cases) {
        for (size_t n : runs) {
            const std::string run(n, 'v');
            const std::string spaces(n, ' ');
            const std::string tag = c.tag(run, spaces);
            const BlockLines lines = c.lines(run);
            // One part holds the tag at every place, each piece from a 4 KiB edge on, so each
            // lies where it would from the part's start.
            std::string bytes;
            BlockLines expected;
            for (size_t lead : {0, 1, 63, 64, 1024 - 200, 1024 - 70, 1024 - 64, 1024 - 63, 1024 - 1,
                                1024, 2048 - 40}) {
                bytes.resize((bytes.size() + 4095) / 4096 * 4096, 'x');
                bytes += std::string(lead, 'x') + tag + "<f />";
                expected.insert(expected.end(), lines.begin(), lines.end());
                expected.push_back("S f");
                expected.push_back("E f []");
            }
            EXPECT_EQ(ScanBytes(bytes), expected) << c.what << " " << n;
        }
    }
}

// A start tag of exactly `size` bytes built from its attributes (the last value padded with
// 'p' to the size), and the line its start call gives.
struct SizedTag {
    std::string bytes;
    std::string line;
};

SizedTag TagOfSize(size_t size, const std::string& name,
                   std::vector<std::pair<std::string, std::string>> attributes,
                   const std::string& before = " ", const std::string& spaces = "") {
    std::string bytes = "<" + name;
    for (const auto& [k, v] : attributes) bytes += before + k + "=" + spaces + "\"" + v + "\"";
    bytes += ">";
    if (bytes.size() > size || attributes.empty()) return {};
    attributes.back().second += std::string(size - bytes.size(), 'p');
    SizedTag tag{"<" + name, "S " + name};
    for (const auto& [k, v] : attributes) {
        tag.bytes += before + k + "=" + spaces + "\"" + v + "\"";
        tag.line += " " + k + "=" + v;
    }
    tag.bytes += ">";
    return tag;
}

TEST(ZbkBlocks, TagsOfTheSizesAroundTheBitWindowsAreSplitWhole) {
    // A tag's masks are read with one load of 57 bits or more; a tag of up to 57 bytes is split
    // on them at once, a longer one on windows of 57 bits from where its next attribute may
    // start, an attribute longer than a window searched for block by block with the windows
    // going on after it. Tags of the sizes around those edges, each shape putting a value's
    // closing mark, an '=' or a name's first byte on the last bits of a window, at every place
    // in a block and in a byte of the rows.
    struct Shape {
        const char* what;
        SizedTag (*make)(size_t size);
        bool read;  // false: the tag's attributes cannot be read, it makes no call
    };
    const Shape shapes[] = {
        {"one value",
         [](size_t n) {
             return TagOfSize(n, "e", {{"a", ""}});
         },
         true},
        {"short attributes to the end",
         [](size_t n) {
             std::vector<std::pair<std::string, std::string>> a;
             for (size_t i = 0; 6 * (i + 1) + 8 < n; ++i)
                 a.push_back({"k", std::to_string(i % 10)});
             a.push_back({"z", ""});
             return TagOfSize(n, "e", a);
         },
         true},
        {"a long value between short ones",
         [](size_t n) {
             return TagOfSize(n, "e",
                              {{"a", "1"}, {"b", std::string(70, 'v')}, {"c", "2"}, {"z", ""}});
         },
         true},
        {"a long name last",
         [](size_t n) {
             return TagOfSize(n, "e", {{"a", "1"}, {std::string(60, 'n'), ""}});
         },
         true},
        {"spaces before each value",
         [](size_t n) {
             return TagOfSize(n, "e", {{"a", "1"}, {"b", "2"}, {"c", ""}}, " ", "   ");
         },
         true},
        {"the name runs past the first window",
         [](size_t n) {
             return TagOfSize(n, std::string(70, 'm'), {{"a", ""}});
         },
         true},
        {"many attributes",
         [](size_t n) {
             std::vector<std::pair<std::string, std::string>> a(n / 6, {"q", ""});
             return TagOfSize(n, "e", a);
         },
         true},
        {"a name glued to the value before it",
         [](size_t n) {
             return TagOfSize(n, "e a=\"1\"", {{"b", ""}}, "");
         },
         false},
    };
    const size_t sizes[] = {40,  56,  57,  58,  63,  64,  65,  66,  100, 121,
                            122, 127, 128, 129, 130, 191, 192, 193, 300, 420};
    for (const Shape& shape : shapes) {
        for (const size_t size : sizes) {
            const SizedTag tag = shape.make(size);
            if (tag.bytes.empty()) continue;
            ASSERT_EQ(tag.bytes.size(), size) << shape.what;
            // The tag at every place in the first two blocks, each after an end tag of its own.
            std::string bytes;
            BlockLines expected;
            for (size_t lead = 0; lead < 2 * zbk_blocks::kBlock; ++lead) {
                bytes += std::string(lead, 'x') + tag.bytes + "</e>";
                if (shape.read) expected.push_back(tag.line);
                expected.push_back("E e []");
                bytes.resize((bytes.size() + 255) / 256 * 256, 'y');
            }
            EXPECT_EQ(ScanBytes(bytes), expected) << shape.what << " " << size;
            // Across a read edge, cut at its middle: that of a stream's reads, and that of a
            // part larger than one read.
            const BlockLines once(expected.end() - (shape.read ? 2 : 1), expected.end());
            for (const size_t edge : kReadEdges)
                EXPECT_EQ(ScanBytes(std::string(edge - size / 2, 'x') + tag.bytes + "</e>"), once)
                    << shape.what << " " << size << " across the read edge " << edge;
            // Unread, the tag of the same size with its last value left open.
            if (shape.read) {
                std::string open = tag.bytes;
                open[open.size() - 2] = 'p';
                EXPECT_EQ(ScanBytes("xx" + open + "<z>"), BlockLines{"S z"})
                    << shape.what << " " << size;
            }
        }
    }
}

TEST(ZbkBlocks, AValueOpenedNearAWindowsEndIsClosedWhereverItsMarkFalls) {
    // A long tag's value whose opening mark falls before, on and after the last bit of the
    // first window, of lengths that put its closing mark on either side of the following
    // window edges; then one more attribute, an empty-element end or nothing, and the same tag
    // with its value left open, which is not read.
    const size_t lengths[] = {0,  1,  2,   15,  16,  17,  50,  55,  56,  57,  58,  63,
                              64, 65, 100, 112, 113, 114, 121, 122, 128, 129, 200, 1600};
    for (size_t openAt = 40; openAt <= 72; ++openAt) {
        const std::string name = "e" + std::string(openAt - 5, 'n');
        std::string bytes;
        BlockLines expected;
        size_t place = 0;
        for (const size_t length : lengths) {
            const std::string value(length, 'v');
            const std::string kept = value.substr(0, ZbkElement::kValueSize - 1);
            for (const std::string tail : {"", " b=\"2\"", "/", "  c=  \"\" /"}) {
                const std::string tag = "<" + name + " a=\"" + value + "\"" + tail + ">";
                ASSERT_EQ(tag.find('"'), openAt);
                bytes += std::string(place++ % 67, 'x') + tag;
                std::string line = "S " + name + " a=" + kept;
                if (tail == " b=\"2\"") line += " b=2";
                if (tail.size() > 1 && tail.ends_with('/')) line += " c=";
                expected.push_back(line);
                if (tail.ends_with('/')) expected.push_back("E " + name + " []");
            }
            bytes += "<" + name + " a=\"" + value + "><f />";
            expected.push_back("S f");
            expected.push_back("E f []");
        }
        EXPECT_EQ(ScanBytes(bytes), expected) << openAt;
    }
}

TEST(ZbkBlocks, LongTagsAcrossReadEdgesReadWhole) {
    // A long tag cut by each read edge at many places, after bytes that fill whole blocks
    // or, with a CR LF read as LF, leave the last block of the read short.
    for (const size_t edge : kReadEdges) {
        for (const std::string head : {"", "\r\n"}) {
            for (size_t n : {60, 100, 200, 1000}) {
                const std::string value(n, 'v');
                const std::string tag = "<e a=\"" + value + "\"  b=\"w\">";
                for (size_t before = edge - tag.size() - 2; before <= edge + 2; ++before) {
                    if (before > edge - tag.size() + 70 && before < edge - 70 && before % 13 != 0)
                        continue;
                    EXPECT_EQ(ScanBytes(head + std::string(before, 'x') + tag + "<f />"),
                              (BlockLines{"S e a=" + value + " b=w", "S f", "E f []"}))
                        << edge << " " << head.size() << " " << n << " " << before;
                }
            }
        }
    }
}

TEST(ZbkBlocks, TagsAndCarriageReturnsAcrossReadEdgesReadWhole) {
    // A tag, a CR LF and a lone CR on either side of each read edge at every place near it.
    for (const size_t edge : kReadEdges) {
        for (size_t before = edge - 70; before <= edge + 70; ++before) {
            const std::string bytes =
                std::string(before, 'x') + "<kv:t>a\r\nb\rc</kv:t><p q=\"1\"/>";
            EXPECT_EQ(ScanBytes(bytes),
                      (BlockLines{"S kv:t", "E kv:t [a\nb\rc]", "S p q=1", "E p []"}))
                << edge << " " << before;
        }
    }
}

}  // namespace
