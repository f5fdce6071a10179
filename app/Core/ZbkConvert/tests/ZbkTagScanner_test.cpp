/*
 * Checks how the tag scanner turns bytes into handler calls and how the number readers treat odd
 * input. Most tests go through Scan, which writes the bytes to a scratch file, scans it and
 * returns the calls as lines to compare with the expected ones. Tests that need the raw handlers,
 * a memory bound or a return code call scanZbkFile or ZbkTagScanner directly. Limits on names,
 * values and attribute counts are pinned here as plain numbers, so a changed limit in the scanner
 * must be changed here too.
 */
#include "ZbkTagScanner/ZbkTagScanner.h"

#include <string>
#include <vector>

#include "ZbkFixture.h"
#include "ZbkTagCalls.h"
#include "kavel_test/AllocationFailure.h"

namespace {

using namespace ZbkConvert;
using ZbkTest::ScratchDir;
using ZbkTest::WriteFile;

// Expects the scan to reach kEnd, so it serves only inputs that can be opened;
// NoFileGivesNoCallbacks covers the others. With no prefixes the scan is unfiltered.
std::vector<std::string> Scan(const std::string& bytes,
                              const std::vector<std::string_view>* prefixes = nullptr) {
    ScratchDir dir;
    const std::string path = dir.path() + "part.xml";
    WriteFile(path, bytes);
    // The handlers hold a pointer to this object, so it has to outlive the scan.
    ZbkTest::TagCalls calls;
    EXPECT_EQ(scanZbkFile(path, calls.handlers(), prefixes), ZbkTagScanner::kEnd);
    return calls.lines;
}

using Lines = std::vector<std::string>;

struct ScanCase {
    const char* what;
    // A std::string rather than a C string, because one row holds a NUL byte and needs its length
    // given.
    std::string bytes;
    Lines expected;
};

TEST(ZbkTagScanner, CallsTheHandlersPerTag) {
    // A tag that can't be read costs only itself: `<a="1"><b>` still reports b. Note the two forms
    // of an empty element: after attributes the slash is taken off the name, while `<kv:b/>`
    // reports "kv:b/" at both start and end, so a handler comparing names has to expect the slash.
    const std::vector<ScanCase> cases = {
        {"a declaration gives no callback", "<?xml version=\"1.0\"?><a>", {"S a"}},
        {"a text keeps spaces and line ends, CR LF read as LF",
         "<kv:t>  Hello\r\n world\r</kv:t>",
         {"S kv:t", "E kv:t [  Hello\n world\r]"}},
        {"a space before '=' gives an empty name, the value still read",
         "<a x =\"1\" y=\"2\">",
         {"S a =1 y=2"}},
        {"a comment is an element named from its '!--'", "<!-- note -->", {"S !--"}},
        {"an empty element ends at once",
         "<kv:pgSz kv:w=\"8\" kv:h=\"6\"/>",
         {"S kv:pgSz kv:w=8 kv:h=6", "E kv:pgSz []"}},
        {"an empty kv:t has no end", "<kv:t />", {"S kv:t"}},
        {"a bare empty element keeps its slash", "<kv:b/>", {"S kv:b/", "E kv:b/ []"}},
        {"only text elements carry their text", "<kv:r>x</kv:r>", {"S kv:r", "E kv:r []"}},
        {"a '<' without '>' is dropped", "<a><b", {"S a"}},
        {"a '=' with no space before it leaves the tag unread", "<a=\"1\"><b>", {"S b"}},
        {"a value without double quotation marks leaves the tag unread", "<a x='1'><b>", {"S b"}},
        {"a name glued to the previous value leaves the tag unread",
         "<a x=\"1\"y=\"2\"><b>",
         {"S b"}},
        {"NUL bytes are dropped", std::string("<a\0b>", 5), {"S ab"}},
        {"an end tag", "</kv:page>", {"E kv:page []"}},
    };
    for (const ScanCase& c : cases) EXPECT_EQ(Scan(c.bytes), c.expected) << c.what;
}

TEST(ZbkTagScanner, FindsATagSplitAcrossReads) {
    // Texts that put a tag's '<' and '>' on either side of every read boundary.
    for (const size_t before : {5118u, 5119u, 5120u, 65535u, 65536u, 65537u}) {
        // The '<' lands at offset `before`, so 5119 makes it the last of the first 5120 bytes with
        // its '>' in the bytes that follow. The trailing <z> shows that scanning picks up again
        // after the split tag.
        const std::string bytes = std::string(before, 'x') + "<kv:pgSz kv:w=\"1\"/><z>";
        EXPECT_EQ(Scan(bytes), (Lines{"S kv:pgSz kv:w=1", "E kv:pgSz []", "S z"})) << before;
    }
}

TEST(ZbkTagScanner, NamesValuesAndTextsOfEveryLengthAreReadWhole) {
    // Spans searched several bytes at a time: every length from empty to past the first words,
    // so each stop byte falls at every place in a word and beyond the short search.
    for (size_t n = 1; n <= 48; ++n) {
        const std::string name(n, 'n');
        const std::string attribute(n, 'a');
        const std::string value(n - 1, 'v');
        const std::string text(n - 1, 't');
        // Varies the gap between the bare word x and the next attribute from 1 to 11 spaces. The x
        // has no '=', so the expected lines leave it out.
        const std::string spaces(n % 11, ' ');
        // The third tag ends in "?>", which the expected lines report as a start with the '?'
        // removed and no end call.
        const std::string bytes = text + "<" + name + "><" + name + " x" + spaces + " " +
                                  attribute + "=\"" + value + "\" b=\"" + value + "\"/>" + text +
                                  "<" + name + "?><kv:t>" + text + "</kv:t>";
        const std::string cutName = name.substr(0, 95);
        EXPECT_EQ(
            Scan(bytes),
            (Lines{"S " + cutName, "S " + cutName + " " + attribute + "=" + value + " b=" + value,
                   "E " + cutName + " []", "S " + cutName, "S kv:t", "E kv:t [" + text + "]"}))
            << n;
    }
}

TEST(ZbkTagScanner, APartDenseWithCarriageReturnsAndNulBytesReadsAsItsLines) {
    // Far more CR and NUL bytes than a read's worth, on both sides of every read boundary.
    std::string part = "<kv:t>";
    std::string expected;
    while (part.size() < 200000) {
        // The length 6 counts the written \0 and the literal's own terminator, so each round adds
        // two NUL bytes. The round's 8 bytes become 5 characters: CR LF turns into LF, the lone CR
        // stays and the NULs go.
        part += std::string("x\r\ny\0", 6) + "\rz";
        expected += "x\ny\rz";
    }
    part += "</kv:t>";
    EXPECT_EQ(Scan(part), (Lines{"S kv:t", "E kv:t [" + expected + "]"}));
}

TEST(ZbkTagScanner, ATagOrTextLongerThanAReadIsFoundWhole) {
    const std::string value(100000, 'v');
    // 20 MiB of text comes back whole, while the attribute value above is cut to 1535 bytes: the
    // value limit doesn't apply to text.
    const std::string text(20 << 20, 't');
    const Lines lines = Scan("<a x=\"" + value + "\"><kv:t>" + text + "</kv:t><b>");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "S a x=" + std::string(1535, 'v'));
    EXPECT_EQ(lines[2], "E kv:t [" + text + "]");
    EXPECT_EQ(lines[3], "S b");
}

TEST(ZbkTagScanner, AManyTaggedPartIsReadInABoundedWindow) {
    std::string part;
    while (part.size() < (10u << 20))
        part += "<kv:r kv:rStyle=\"1\"><kv:t>some text</kv:t></kv:r>\n";
    ScratchDir dir;
    WriteFile(dir.path() + "p", part);
    size_t ends = 0;
    // onStart stays unset, so this also requires the scanner to accept a missing handler.
    ZbkTagHandlers h;
    h.onEnd = [&ends](std::string_view, std::string_view) { ++ends; };
    // Created after the 10 MiB part has been built, so that string's own allocations come before
    // the measuring starts.
    kavel_test::LargestAllocation largest;
    EXPECT_EQ(scanZbkFile(dir.path() + "p", h), ZbkTagScanner::kEnd);
    // The largest single block must stay under 1 MiB for a part of over 10 MiB, which fails if the
    // scanner loads the whole file at once.
    EXPECT_LT(largest.Bytes(), size_t(1) << 20);
    EXPECT_EQ(ends, part.size() / 50 * 2);  // each line holds two end tags
}

TEST(ZbkTagScanner, CutsLongNamesAndValuesAndDropsAttributesPastTheLimit) {
    std::string many = "<a";
    for (int i = 0; i < 10000; ++i) many += " n" + std::to_string(i) + "=\"" + "v\"";
    many += ">";
    ScratchDir dir;
    WriteFile(dir.path() + "p", many);
    size_t count = 0;
    std::string last;
    ZbkTagHandlers h;
    h.onStart = [&](std::string_view, const ZbkElement& e) {
        count = e.count;
        // Copied into a string because the name is looked at only after the scan. Indexing with
        // count - 1 relies on the tag having at least one attribute.
        last = e.attributes[e.count - 1].name;
    };
    EXPECT_EQ(scanZbkFile(dir.path() + "p", h), ZbkTagScanner::kEnd);
    EXPECT_EQ(count, 384u);
    // Names count from n0, so the 384th and last one kept is n383; the other 9616 are dropped.
    EXPECT_EQ(last, "n383");

    // A value of "é" (two bytes) repeated is cut before a whole character.
    std::string accents;
    // The text is 2000 bytes long. A cut at 1535 would split the 768th character, so 1534 bytes,
    // or 767 whole characters, are expected.
    for (int i = 0; i < 1000; ++i) accents += "\xC3\xA9";
    const Lines lines =
        Scan("<" + std::string(200, 'n') + " " + std::string(150, 'a') + "=\"" + accents + "\">");
    ASSERT_EQ(lines.size(), 1u);
    const std::string expected =
        "S " + std::string(95, 'n') + " " + std::string(95, 'a') + "=" + accents.substr(0, 1534);
    EXPECT_EQ(lines[0], expected);
}

TEST(ZbkTagScanner, FilteredScanPassesOnlyPrefixedTagsWithoutText) {
    // A prefix is compared as plain text, not as a whole name: "<kv:font" also lets <kv:fonts>
    // through. The <kv:t> tags match neither entry and give no call.
    const std::vector<std::string_view> prefixes = {"<kv:font", "</kv:font"};
    EXPECT_EQ(Scan("<kv:fonts><kv:font a=\"1\">x</kv:font><kv:t>y</kv:t>", &prefixes),
              (Lines{"S kv:fonts", "S kv:font a=1", "E kv:font []"}));
}

TEST(ZbkTagScanner, NoFileGivesNoCallbacks) {
    ZbkTest::TagCalls calls;
    const ZbkTagHandlers h = calls.handlers();
    // A scanner with no path must report kNoFile just as a missing file does.
    ZbkTagScanner scanner(&h, nullptr);
    EXPECT_EQ(scanner.scanZbkTags(), ZbkTagScanner::kNoFile);
    ScratchDir dir;
    EXPECT_EQ(scanZbkFile(dir.path() + "missing.xml", h), ZbkTagScanner::kNoFile);
    // A link is not read either.
    WriteFile(dir.path() + "real.xml", "<a>");
    ZbkTest::fs::create_symlink(dir.path() + "real.xml", dir.path() + "link.xml");
    EXPECT_EQ(scanZbkFile(dir.path() + "link.xml", h), ZbkTagScanner::kNoFile);
    EXPECT_TRUE(calls.lines.empty());
}

TEST(ZbkTagScanner, NumbersFollowTheCLibraryAndSaturate) {
    struct NumberCase {
        const char* value;
        int number;
        unsigned unsignedValue;
    };
    // Reading stops at the first character that doesn't fit, so "0x10" gives 0. The unsigned
    // reader wraps negatives: "-7" is 4294967296 - 7. It limits the magnitude before negating, so
    // "-99999999999" becomes 4294967295 and then 1.
    const NumberCase cases[] = {
        {"12pt", 12, 12},
        {"  -7", -7, 4294967289u},
        {"-0", 0, 0},
        {"0x10", 0, 0},
        {"", 0, 0},
        {"+5", 5, 5},
        {"999999999", 999999999, 999999999u},
        {"7 ", 7, 7},
        {"2147483648", INT32_MAX, 2147483648u},
        {"99999999999", INT32_MAX, UINT32_MAX},
        {"-99999999999", INT32_MIN, 1},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(zbkNumber(c.value), c.number) << c.value;
        EXPECT_EQ(zbkUnsigned(c.value), c.unsignedValue) << c.value;
    }
    EXPECT_EQ(zbkHex("0000FF"), 0xFFu);
    // Unlike the two decimal readers, the hex reader accepts a 0x prefix.
    EXPECT_EQ(zbkHex("0x10"), 0x10u);
    EXPECT_EQ(zbkHex("FFFFFFFFFF"), UINT32_MAX);
    EXPECT_FLOAT_EQ(zbkFloat(" 1.5e1"), 15.0f);
    EXPECT_EQ(zbkFloat("x"), 0.0f);
}

}  // namespace
