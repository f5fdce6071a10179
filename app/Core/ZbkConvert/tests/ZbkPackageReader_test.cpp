#include "ZbkPackageReader/ZbkPackageReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ZbkExtract/ZbkExtract.h"
#include "ZbkFixture.h"
#include "ZbkSideParts/ZbkPartFile_p.h"
#include "ZbkTagScanner/ZbkTagScanner.h"

namespace {

using namespace ZbkConvert;
namespace fs = std::filesystem;
using ZbkTest::MinimalPackage;
using ZbkTest::ScratchDir;
using ZbkTest::WriteFile;
using ZbkTest::WriteZip;
using ZbkTest::ZipEntry;

// Writes the entries as a zip with minizip, extracts it into a fresh folder under cache and
// opens it.
struct OpenedPackage {
    ScratchDir cache;
    std::string folder;
    ZbkPackageReader reader;
    int extracted = 1;
    bool complete = false;

    explicit OpenedPackage(const std::vector<ZipEntry>& entries) {
        const std::string zip = cache.path() + "p.zbk";
        EXPECT_TRUE(WriteZip(zip, entries));
        folder = makeZbkExtractionFolder(cache.path() + "extract");
        extracted = extractZbkFile(zip, folder, nullptr);
        complete = openZbkPackage(reader, folder);
    }
    ~OpenedPackage() {
        closeZbkPackage(reader);
        removeFolderTree(folder);
    }
    ZbkPackage& p() { return *reader.package; }
};

std::vector<ZipEntry> With(std::vector<ZipEntry> entries, const std::string& name,
                           const std::string& data) {
    for (ZipEntry& e : entries)
        if (e.name == name) {
            e.data = data;
            return entries;
        }
    entries.push_back({name, data});
    return entries;
}

std::vector<ZipEntry> Without(std::vector<ZipEntry> entries, const std::string& name) {
    std::erase_if(entries, [&](const ZipEntry& e) { return e.name == name; });
    return entries;
}

// The targets of a list as strings, for comparing with a table.
std::vector<std::string> Targets(const ZbkTargets& targets) {
    return std::vector<std::string>(targets.begin(), targets.end());
}

std::string Doc(const std::string& body) {
    return "<kv:document>" + body + "</kv:document>";
}

// A main part of one empty page followed by an object per value, each an element carrying
// attribute="value", read alone.
ZbkDocument ReadObjectsWith(const std::string& element, const std::string& attribute,
                            const std::vector<std::string>& values) {
    std::string body = "<kv:page></kv:page>";
    for (const std::string& v : values)
        body += "<kv:KavelObj><" + element + " " + attribute + "=\"" + v + "\"/></kv:KavelObj>";
    ScratchDir dir;
    const std::string path = dir.path() + "kavel.xml";
    WriteFile(path, Doc(body));
    ZbkDocument d;
    parseZbkDocument(path, d);
    return d;
}

TEST(ZbkPackageReader, EachMandatoryPartMissingOpensWithFalse) {
    for (const char* part : {"kavel/kavel.xml", "kavel/_rels/kavel.xml.rels", "kavel/font.xml",
                             "kavel/settings.xml", "kavel/styles.xml"}) {
        OpenedPackage pkg(Without(MinimalPackage(), part));
        EXPECT_EQ(pkg.extracted, 0) << part;
        EXPECT_FALSE(pkg.complete) << part;
        ASSERT_TRUE(pkg.reader.package) << part;
    }
    OpenedPackage whole(MinimalPackage());
    EXPECT_TRUE(whole.complete);
    EXPECT_TRUE(whole.p().master.pages.empty());
    EXPECT_TRUE(whole.p().fields.linkTargets.empty());
    EXPECT_TRUE(whole.p().numbering.bulletTypes.empty());
    EXPECT_EQ(whole.p().partFolder, whole.folder + "kavel/");
}

TEST(ZbkPackageReader, PartsAreFoundBelowAnyFolderAndTheCoverIsNamedNotParsed) {
    auto entries = Without(MinimalPackage(), "kavel/font.xml");
    entries.push_back({"x/kavel/font.xml", "<kv:font a=\"Serif\"></kv:font>"});
    entries.push_back({"deep/page1_coverimage_.png", "<kv:font a=\"Never\"></kv:font>"});
    entries.push_back({"ab", "<kv:page></kv:page>"});
    OpenedPackage pkg(entries);
    EXPECT_TRUE(pkg.complete);
    EXPECT_EQ(pkg.p().fonts.names, (std::vector<std::string>{"Serif"}));
    EXPECT_EQ(pkg.p().coverImagePath, pkg.folder + "deep/page1_coverimage_.png");
}

TEST(ZbkPackageReader, RelationsKeepTargetsInFileOrderWhateverTheIds) {
    OpenedPackage pkg(With(MinimalPackage(), "kavel/_rels/kavel.xml.rels",
                           "<Relationships><Relationship Id=\"rId9\" Target=\"a.png\"/>"
                           "<Relationship Id=\"rId1\" Target=\"b.png\"></Relationship>"
                           "<Relationship Id=\"rId7\" Target=\"media/img3.png\"/>"
                           "</Relationships>"));
    EXPECT_EQ(Targets(pkg.p().documentRelations.targets),
              (std::vector<std::string>{"a.png", "b.png", "media/img3.png"}));
}

// A start of "Relationship" sets the current target (empty without a Target attribute), its end
// appends the current target; the list keeps the last target set. Odd orders follow the same
// rule, and a list read into twice keeps what it held.
TEST(ZbkPackageReader, RelationTargetsFollowStartsAndEndsInAnyOrder) {
    struct Case {
        const char* part;
        std::vector<std::string> targets;
        std::string current;
    };
    const std::string kLong(140, 'x');
    const std::vector<Case> cases = {
        {"<Relationship Target=\"a\"/><Relationship Target=\"b\"/>", {"a", "b"}, "b"},
        {"<Relationship Target=\"a\"></Relationship></Relationship>", {"a", "a"}, "a"},
        {"<Relationship Target=\"a\"><Relationship Target=\"b\"></Relationship>", {"b"}, "b"},
        {"<Relationship Target=\"a\"/><Relationship Target=\"b\">", {"a"}, "b"},
        {"<Relationship Target=\"a\">", {}, "a"},
        {"</Relationship><Relationship Target=\"a\"/>", {"old", "a"}, "a"},
        {"</Relationship></Relationship>", {"old", "old"}, "old"},
        {"<Relationship Id=\"rId1\"/><Relationship Target=\"history/page1.xml\"/>",
         {"", "history/page1.xml"},
         "history/page1.xml"},
        {"<Relationship Target=\"history/page1.xml\"/></Relationship><Other Target=\"c\"/>",
         {"history/page1.xml", "history/page1.xml"},
         "history/page1.xml"},
        {"", {}, "old"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        const std::string path = dir.path() + "kavel.xml.rels";
        WriteFile(path, std::string("<Relationships>") + c.part + "</Relationships>");
        ZbkRelationList list;
        list.currentTarget = "old";
        parseZbkRelations(path, list);
        EXPECT_EQ(Targets(list.targets), c.targets);
        EXPECT_EQ(list.currentTarget, c.current);
        // Read again into the same list: the targets are appended after the first read's.
        std::vector<std::string> twice = c.targets;
        std::vector<std::string> second = c.targets;
        const std::string before(list.currentTarget.view());
        parseZbkRelations(path, list);
        for (std::string& t : second)
            if (t == "old") t = before;
        twice.insert(twice.end(), second.begin(), second.end());
        EXPECT_EQ(Targets(list.targets), twice);
    }
    // A long target is cut to its field.
    const std::string path = dir.path() + "long.rels";
    WriteFile(path, "<Relationships><Relationship Target=\"" + kLong + "\"/></Relationships>");
    ZbkRelationList list;
    parseZbkRelations(path, list);
    EXPECT_EQ(Targets(list.targets), (std::vector<std::string>{std::string(127, 'x')}));
    EXPECT_EQ(list.currentTarget, std::string(127, 'x'));
}

TEST(ZbkPackageReader, ShapeStyleSegments) {
    struct Case {
        const char* style;
        std::array<int, 6> numbers;  // left, margin-left, margin-top, width, height, rotation
        bool flipX, flipY;
    };
    const std::vector<Case> cases = {
        {"position:absolute;left:12pt;margin-left:3.5pt;margin-top:40pt;width:300pt;"
         "height:120pt;rotation:45",
         {12, 3, 40, 300, 120, 45},
         false,
         false},
        {"left:7pt;;margin-top:9pt;", {0, 0, 9, 0, 0, 0}, false, false},
        {";height:8pt;flipX;rotation:-30pt;width:5", {0, 0, 0, 0, 8, -30}, true, false},
        {";flipY;flipX;margin-left:2pt", {0, 2, 0, 0, 0, 0}, true, true},
        {";leftX99;margin:4pt;wide:3;high:2;flip;rot:1", {99, 0, 0, 0, 0, 0}, false, false},
        {";l;m;w;h;f;r;", {0, 0, 0, 0, 0, 0}, false, false},
    };
    for (const Case& c : cases) {
        const std::string doc =
            Doc(std::string("<kv:page></kv:page><kv:KavelObj><v:shape style=\"") + c.style +
                "\"/></kv:KavelObj>");
        OpenedPackage pkg(With(MinimalPackage(), "kavel/kavel.xml", doc));
        const ZbkDocument& d = pkg.p().document;
        ASSERT_EQ(d.pages.size(), 1u) << c.style;
        ASSERT_EQ(d.pages[0].objects.size(), 1u) << c.style;
        const ZbkObject& o = d.pages[0].objects[0];
        EXPECT_EQ(
            (std::array<int, 6>{o.left, o.marginLeft, o.marginTop, o.width, o.height, o.rotation}),
            c.numbers)
            << c.style;
        EXPECT_EQ(o.flipX, c.flipX) << c.style;
        EXPECT_EQ(o.flipY, c.flipY) << c.style;
    }
}

// The segments of a style are found wherever their ';' fall: before, across and after each
// sixteen bytes of the value, in values shorter and longer than sixteen bytes, and the last
// segment runs to the value's end. A segment that ran on past its ';', or stopped short of it
// or of the end, would keep another number ("4567;" or "456" less its last two bytes rather
// than "4567").
TEST(ZbkPackageReader, ShapeStyleSegmentsAreFoundAtEveryPosition) {
    const struct {
        const char* segments;
        std::vector<size_t> after;  // the filler bytes after them
        int height, width;
    } families[] = {
        {";height:4567;width:123;", {0, 1, 2, 5, 10, 20}, 45, 1},
        {";width:123;", {0, 1, 2, 5, 10, 20}, 0, 1},
        {";height:4567;width:12345", {0}, 45, 123},
        {";width:12345", {0}, 0, 123},
    };
    struct Style {
        std::string value;
        int height, width;
    };
    std::vector<Style> styles;
    std::vector<std::string> values;
    for (const auto& f : families)
        for (size_t before = 0; before <= 40; ++before)
            for (size_t after : f.after) {
                styles.push_back({std::string(before, 'a') + f.segments + std::string(after, 'b'),
                                  f.height, f.width});
                values.push_back(styles.back().value);
            }
    const ZbkDocument d = ReadObjectsWith("v:shape", "style", values);
    ASSERT_EQ(d.pages.size(), 1u);
    ASSERT_EQ(d.pages[0].objects.size(), styles.size());
    for (size_t i = 0; i < styles.size(); ++i) {
        SCOPED_TRACE(styles[i].value);
        EXPECT_EQ(d.pages[0].objects[i].height, styles[i].height);
        EXPECT_EQ(d.pages[0].objects[i].width, styles[i].width);
    }
}

// A shape's style against a plain reading of its rule, for segments of every length class
// (within the first sixteen bytes after their ';', across them and past them), numbers of one
// to more than fifteen digits, signs and white space, units of none to two bytes, and each
// segment at every offset of the value, its last one running to the value's end.
TEST(ZbkPackageReader, ShapeStylesReadAsTheirRuleSays) {
    struct Style {
        int left = 0, marginLeft = 0, marginTop = 0, width = 0, height = 0, rotation = 0;
        bool flipX = false, flipY = false;
        bool operator==(const Style&) const = default;
    };
    const auto reference = [](const std::string& v) {
        Style r;
        size_t pos = v.find(';');
        while (pos != std::string::npos) {
            const size_t next = v.find(';', pos + 1);
            const std::string seg = v.substr(pos, next == std::string::npos ? v.npos : next - pos);
            pos = next;
            const auto starts = [&seg](const std::string& name) { return seg.rfind(name, 0) == 0; };
            const auto number = [&seg](size_t nameSize, bool dropUnit) {
                std::string rest = seg.substr(nameSize);
                if (dropUnit) {
                    if (rest.size() <= 2) return 0;
                    rest.resize(rest.size() - 2);
                }
                return zbkNumber(rest.substr(0, 15));
            };
            if (starts(";left"))
                r.left = seg.size() > 6 ? zbkNumber(seg.substr(6, 15)) : 0;
            else if (starts(";margin-left:"))
                r.marginLeft = number(13, true);
            else if (starts(";margin-top:"))
                r.marginTop = number(12, true);
            else if (starts(";width:"))
                r.width = number(7, true);
            else if (starts(";height:"))
                r.height = number(8, true);
            else if (starts(";flipX"))
                r.flipX = true;
            else if (starts(";flipY"))
                r.flipY = true;
            else if (starts(";rotation:"))
                r.rotation = number(10, false);
        }
        return r;
    };
    const std::vector<std::string> segments = {
        "left:12pt",
        "left:",
        "left",
        "leftX7",
        "left:123456789012345678",
        "margin-left:3.5pt",
        "margin-left:1234567pt",
        "margin-left:12345678901234567pt",
        "margin-left:-7pt",
        "margin-left: 9pt",
        "margin-left:pt",
        "margin-left:5",
        "margin-left:55",
        "margin-left:555",
        "margin-top:40pt",
        "margin-top:4",
        "margin-top:999999999999pt",
        "width:300pt",
        "width:5",
        "width:12345",
        "width:123456789pt",
        "width:1234567890pt",
        "width:+8px",
        "height:120pt",
        "height:1p",
        "height:2147483648pt",
        "height:",
        "rotation:0",
        "rotation:-30",
        "rotation:123456789012345",
        "rotation:",
        "rotation:7x",
        "flipX",
        "flipY",
        "flip",
        "position:absolute",
        "",
        "mso-position-horizontal:center",
    };
    std::vector<std::string> styles;
    for (size_t i = 0; i < segments.size(); ++i)
        for (size_t before = 0; before <= 20; before += 4)
            for (size_t j = 0; j < 3; ++j) {
                std::string v = std::string(before, 'a') + ";" + segments[i];
                if (j > 0) v += ";" + segments[(i * 7 + j * 5) % segments.size()];
                if (j > 1) v += ";width:" + std::to_string(i) + "pt;";
                styles.push_back(v);
            }
    const ZbkDocument d = ReadObjectsWith("v:shape", "style", styles);
    ASSERT_EQ(d.pages.size(), 1u);
    ASSERT_EQ(d.pages[0].objects.size(), styles.size());
    for (size_t i = 0; i < styles.size(); ++i) {
        SCOPED_TRACE(styles[i]);
        const ZbkObject& o = d.pages[0].objects[i];
        const Style read{o.left,   o.marginLeft, o.marginTop, o.width,
                         o.height, o.rotation,   o.flipX,     o.flipY};
        EXPECT_TRUE(read == reference(styles[i]));
    }
    // The reading itself, on a few of them.
    EXPECT_EQ(reference(";margin-left:3.5pt").marginLeft, 3);
    EXPECT_EQ(reference(";width:12345").width, 123);
    EXPECT_EQ(reference(";left:123456789012345678").left, INT32_MAX);
    EXPECT_EQ(reference("a;rotation:-30;flipY").rotation, -30);
    EXPECT_TRUE(reference("a;rotation:-30;flipY").flipY);
    EXPECT_EQ(reference("width:5;height:9pt").height, 9);
    EXPECT_EQ(reference("width:5;height:9pt").width, 0);
}

TEST(ZbkPackageReader, MainPartEdgeCases) {
    const std::string doc =
        Doc("<kv:KavelObj kv:type=\"9\"></kv:KavelObj>"  // before any page ended: dropped
            "<kv:l><kv:r><kv:t>lost</kv:t></kv:r></kv:l>"
            "<kv:page><kv:pgSz kv:w=\"1\" kv:h=\"2\"/></kv:page>"
            "<kv:page><kv:pgSz kv:w=\"800\" kv:h=\"600\"/><kv:pagePr kv:masterPgFlag=\"2\" "
            "kv:masterPgNum=\"4\"/><kv:kavelTag kv:num=\"3\" kv:val=\"tag text\"/></kv:page>"
            "<kv:KavelObj kv:type=\"3\" kv:hyperlink=\"99999999999\">"
            "<v:shape id=\"s1\" style=\"position:absolute;left:12pt;margin-left:3.5pt;"
            "width:100pt;flipY\" strokecolor=\"#0f0\" fillcolor=\"red\"/>"
            "<v:textbox style=\"mso:inner\" inset=\"1,2\"/>"
            "<v:imagedata r:id=\"rId3\"/>"
            "<kv:l kv:sStyle=\"sStyl7\" kv:pStyle=\"pSt\"><kv:r kv:rStyle=\"2\">"
            "<kv:t>a &lt;b&gt; &amp;amp; &apos;</kv:t></kv:r>"
            "<kv:r><kv:paraend /></kv:r><kv:r></kv:r></kv:l>"
            "</kv:KavelObj>"
            "<kv:KavelObj><v:oval style=\";width:5\"/></kv:KavelObj>"
            "<kv:l kv:bulletID=\"5\"><kv:r><kv:bulletText>1.</kv:bulletText></kv:r></kv:l>");
    OpenedPackage pkg(With(MinimalPackage(), "kavel/kavel.xml", doc));
    const ZbkDocument& d = pkg.p().document;
    ASSERT_EQ(d.pageCount, 2);
    ASSERT_EQ(d.pages.size(), 2u);
    EXPECT_TRUE(d.pages[0].objects.empty());
    EXPECT_TRUE(d.pages[0].lines.empty());
    const ZbkPage& page = d.pages[1];
    EXPECT_EQ(page.width, 800);
    EXPECT_EQ(page.height, 600);
    EXPECT_TRUE(page.masterPageFlag);
    EXPECT_EQ(page.masterPageNumber, 4);
    EXPECT_EQ(page.tagNumber, 3);
    EXPECT_EQ(page.tagText, "tag text");
    ASSERT_EQ(page.objects.size(), 2u);
    const ZbkObject& o = page.objects[0];
    EXPECT_EQ(o.objectType, 3);
    EXPECT_EQ(o.hyperlink, INT32_MAX);
    EXPECT_EQ(o.shapeId, "s1");
    EXPECT_EQ(o.left, 12);
    EXPECT_EQ(o.marginLeft, 3);
    EXPECT_EQ(o.width, 100);
    EXPECT_TRUE(o.flipY);
    EXPECT_FALSE(o.flipX);
    EXPECT_EQ(o.strokeColor, "#0000f0");
    EXPECT_EQ(o.fillColor, "red");
    EXPECT_EQ(o.textboxStyle, "inner");
    EXPECT_TRUE(o.hasInset);
    EXPECT_EQ(o.inset, (std::array<int, 4>{1, 2, 0, 0}));
    EXPECT_EQ(o.imageRelationId, "rId3");
    ASSERT_EQ(o.lines.size(), 1u);
    const ZbkLine& line = o.lines[0];
    EXPECT_EQ(line.sStyle, 7);
    EXPECT_EQ(line.pStyle, 0);
    ASSERT_EQ(line.runs.size(), 3u);
    EXPECT_EQ(line.runs[0].rStyle, 2);
    EXPECT_EQ(line.runs[0].textLength, 28);
    EXPECT_EQ(line.runs[0].text, "a <b> &amp; &apos;");
    EXPECT_EQ(line.runs[1].textLength, -1);
    EXPECT_EQ(line.runs[1].text, "\n");
    EXPECT_EQ(line.runs[2].textLength, 0);
    EXPECT_FALSE(line.runs[2].text.has_value());
    EXPECT_EQ(page.objects[1].width, 0);
    ASSERT_EQ(page.lines.size(), 1u);
    EXPECT_EQ(page.lines[0].bulletId, 5);
    ASSERT_EQ(page.lines[0].runs.size(), 1u);
    EXPECT_EQ(page.lines[0].runs[0].bulletText, "1.");
}

// A text box's style keeps what follows its first ':' (cut to its field), wherever that ':'
// lies in values of every length (within the first word, across words, in the last few bytes),
// and nothing when it has none.
TEST(ZbkPackageReader, TextboxStylesKeepWhatFollowsTheirFirstColon) {
    std::vector<std::string> styles;
    for (size_t size = 0; size <= 40; ++size) {
        std::string filler;
        for (size_t i = 0; i < size; ++i) filler += static_cast<char>('a' + i % 26);
        styles.push_back(filler);  // no ':'
        for (size_t at = 0; at < size; ++at) {
            std::string v = filler;
            v[at] = ':';
            if (at + 2 < size) v[at + 2] = ':';  // a second one is kept as text
            styles.push_back(v);
        }
    }
    const ZbkDocument d = ReadObjectsWith("v:textbox", "style", styles);
    ASSERT_EQ(d.pages.size(), 1u);
    ASSERT_EQ(d.pages[0].objects.size(), styles.size());
    for (size_t i = 0; i < styles.size(); ++i) {
        SCOPED_TRACE(styles[i]);
        const size_t colon = styles[i].find(':');
        const std::string expected =
            colon == std::string::npos ? "" : styles[i].substr(colon + 1).substr(0, 15);
        EXPECT_EQ(d.pages[0].objects[i].textboxStyle.view(), expected);
    }
}

// The numbers of the model are the decimal conversion of their values, whatever their length
// and first bytes: values of one, two and nine bytes (read inline), ten and more (saturated),
// signs, white space, letters after the digits and none at all.
TEST(ZbkPackageReader, NumbersAreTheDecimalConversionOfTheirValues) {
    const std::vector<std::string> values = {
        "",
        "0",
        "7",
        "x",
        "-",
        "12",
        "1x",
        "x1",
        "00",
        "99",
        "-5",
        "+5",
        " 5",
        "\t7",
        "123",
        "1.5",
        "12345678",
        "123456789",
        "987654321x",
        "1234567890",
        "2147483647",
        "2147483648",
        "99999999999",
        "-2147483648",
        "-2147483649",
        "123456789012345",
        "000000000000042",
        "4\xC3\xBC",
        "\xC3\xBC"
        "4",
        "9 9",
        "0x10",
    };
    std::string body;
    for (const std::string& v : values)
        body += "<kv:page><kv:pgSz kv:w=\"" + v + "\" kv:h=\"" + v + "\"/><kv:pgMar kv:top=\"" + v +
                "\" kv:left=\"" + v + "\"/></kv:page>";
    ScratchDir dir;
    const std::string path = dir.path() + "kavel.xml";
    WriteFile(path, Doc(body));
    ZbkDocument d;
    parseZbkDocument(path, d);
    ASSERT_EQ(d.pages.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i]);
        const int n = zbkNumber(values[i]);
        const ZbkPage& p = d.pages[i];
        EXPECT_EQ((std::array<int, 4>{p.width, p.height, p.marginTop, p.marginLeft}),
                  (std::array<int, 4>{n, n, n, n}));
    }
    // The conversion itself, on a few of them.
    EXPECT_EQ(zbkNumber("12"), 12);
    EXPECT_EQ(zbkNumber("1x"), 1);
    EXPECT_EQ(zbkNumber(" 5"), 5);
    EXPECT_EQ(zbkNumber("123456789"), 123456789);
    EXPECT_EQ(zbkNumber("99999999999"), INT32_MAX);
    EXPECT_EQ(zbkNumber("-2147483649"), INT32_MIN);
    EXPECT_EQ(zbkNumber("x1"), 0);
}

// The four numbers of a text box's inset: the value's leading number, then the number after
// each of the next three ',' (0 for a missing one), each by the decimal conversion of the rest
// of the value. Numbers of one to nine digits end right before their ',', or not; longer ones,
// signed ones and those after white space take the conversion's longer way, and a ',' is looked
// for from where each number starts.
TEST(ZbkPackageReader, TextboxInsetsReadFourNumbers) {
    const auto expected = [](const std::string& v) {
        std::array<int, 4> inset{zbkNumber(v), 0, 0, 0};
        size_t pos = 0;
        for (size_t i = 1; i < 4; ++i) {
            pos = v.find(',', pos);
            if (pos == std::string::npos) break;
            inset[i] = zbkNumber(std::string_view(v).substr(++pos));
        }
        return inset;
    };
    const std::vector<std::string> insets = {
        "1,2,3,4",
        "1,2",
        "7",
        "",
        ",",
        ",,,",
        ",,,,5",
        "1,,3",
        "1,2,3,4,5,6",
        "123456789,987654321,5,6",
        "1234567890,2,3,4",
        "99999999999,-99999999999,3,4",
        " 1, 2,\t3,\n4",
        "-1,+2,-0,+",
        "1a,2b,3.5,4pt",
        "a1,b2,c3,d4",
        "12,34",
        "1,2,3,",
        "+12345678,-12345678,123456789012345,4",
        "1\xC3\xBC,2",
        "00000000001,002,3,4",
    };
    const ZbkDocument d = ReadObjectsWith("v:textbox", "inset", insets);
    ASSERT_EQ(d.pages.size(), 1u);
    ASSERT_EQ(d.pages[0].objects.size(), insets.size());
    for (size_t i = 0; i < insets.size(); ++i) {
        SCOPED_TRACE(insets[i]);
        EXPECT_TRUE(d.pages[0].objects[i].hasInset);
        EXPECT_EQ(d.pages[0].objects[i].inset, expected(insets[i]));
    }
    // Spot checks of the reading itself.
    EXPECT_EQ(expected("1,2"), (std::array<int, 4>{1, 2, 0, 0}));
    EXPECT_EQ(expected(" 1, 2,\t3,\n4"), (std::array<int, 4>{1, 2, 3, 4}));
    EXPECT_EQ(expected("1234567890,2,3,4"), (std::array<int, 4>{1234567890, 2, 3, 4}));
    EXPECT_EQ(expected("99999999999,-99999999999,3,4"),
              (std::array<int, 4>{INT32_MAX, INT32_MIN, 3, 4}));
}

TEST(ZbkPackageReader, LongValuesAreCutToTheirFields) {
    const std::string doc =
        Doc("<kv:page><kv:Video kv:val=\"" + std::string(1100, 'v') +
            "\"/></kv:page><kv:page><kv:Video kv:val=\"" + std::string(1022, 'w') +
            "\xC3\xBC\"/></kv:page><kv:KavelObj><v:shape id=\"" + std::string(300, 'i') +
            "\" filled=\"truefalse\"/></kv:KavelObj>");
    OpenedPackage pkg(With(MinimalPackage(), "kavel/kavel.xml", doc));
    ASSERT_EQ(pkg.p().document.pages.size(), 2u);
    EXPECT_EQ(pkg.p().document.pages[0].video.view(), std::string(1023, 'v'));
    // The two bytes of the last character do not both fit: neither is kept.
    EXPECT_EQ(pkg.p().document.pages[1].video.view(), std::string(1022, 'w'));
    ASSERT_EQ(pkg.p().document.pages[1].objects.size(), 1u);
    EXPECT_EQ(pkg.p().document.pages[1].objects[0].shapeId, std::string(63, 'i'));
    EXPECT_EQ(pkg.p().document.pages[1].objects[0].filled, "tru");
}

TEST(ZbkPackageReader, SidePartEdgeCases) {
    auto entries = MinimalPackage();
    entries =
        With(entries, "kavel/master.xml",
             "<kv:page><kv:pagePr kv:pgNum=\"1\"/></kv:page>"
             "<kv:KavelObj kv:insertimagetype=\"2\"><v:imagedata r:id=\"rId1\"/></kv:KavelObj>"
             "<kv:page><kv:pagePr kv:pgNum=\"2\"/></kv:page>"
             "<kv:KavelObj kv:insertimagetype=\"1\"><v:imagedata r:id=\"rId4\"/></kv:KavelObj>"
             "<kv:KavelObj><v:imagedata r:id=\"rId5\"/></kv:KavelObj>");
    entries = With(entries, "kavel/font.xml",
                   "<kv:font kv:a=\"One\" kv:b=\"Two\"></kv:font><kv:font x=\"Three\"></kv:font>");
    entries =
        With(entries, "kavel/styles.xml",
             "<kv:pPr><kv:spacing kv:line=\"240\" kv:lineRule=\"auto\"/><kv:jc kv:val=\"left\"/>"
             "</kv:pPr><kv:rPr><kv:b /><kv:color kv:val=\"0000FF\"/></kv:rPr>"
             "<kv:rPr><kv:color kv:val=\"80FF0000\"/></kv:rPr>");
    entries = With(entries, "kavel/settings.xml",
                   "<kv:password kv:val=\"secret\" kv:pw=\"x\"/><kv:kavelRecord r:id=\"rId2\"/>"
                   "<kv:TemplateInfo kv:val=\"12 a\"/>");
    entries = With(entries, "kavel/numbering.xml",
                   "<kv:bulletOrgType kv:val=\"3\"/><kv:bulletOrgType/><kv:bulletOrgType />");
    entries =
        With(entries, "kavel/field.xml", "<kv:field><kv:linkTarget a=\"http://x\"/></kv:field>");
    OpenedPackage pkg(entries);
    ASSERT_TRUE(pkg.complete);
    const ZbkMaster& m = pkg.p().master;
    ASSERT_EQ(m.pageCount, 2);
    EXPECT_TRUE(m.pages[0].images.empty());
    ASSERT_EQ(m.pages[1].images.size(), 1u);
    EXPECT_EQ(m.pages[1].images[0].imageRelationId, "rId4");
    EXPECT_EQ(pkg.p().fonts.names, (std::vector<std::string>{"Two", "Three"}));
    const ZbkStyles& s = pkg.p().styles;
    ASSERT_EQ(s.paragraphStyles.size(), 1u);
    EXPECT_EQ(s.paragraphStyles[0].lineSpacing, 240);
    EXPECT_EQ(s.paragraphStyles[0].lineRule, "auto");
    EXPECT_EQ(s.paragraphStyles[0].justification, "left");
    ASSERT_EQ(s.runStyles.size(), 2u);
    EXPECT_TRUE(s.runStyles[0].bold);
    EXPECT_EQ(s.runStyles[0].color, 0xFF0000FFu);
    EXPECT_FALSE(s.runStyles[1].bold);
    EXPECT_EQ(s.runStyles[1].color, 0x7FFF0000u);
    EXPECT_EQ(pkg.p().settings.password, "secret");
    EXPECT_EQ(pkg.p().settings.pw, "x");
    EXPECT_TRUE(pkg.p().settings.pageFavorite.empty());
    EXPECT_EQ(pkg.p().settings.recordIds, (std::vector<std::string>{"rId2"}));
    EXPECT_EQ(pkg.p().settings.templateInfo, "12 a");
    // The attribute-less "<kv:bulletOrgType/>" keeps its slash and matches nothing.
    EXPECT_EQ(pkg.p().numbering.bulletTypes, (std::vector<int>{3, 0}));
    EXPECT_EQ(pkg.p().fields.linkTargets, (std::vector<std::string>{"http://x"}));
}

TEST(ZbkPackageReader, StrokeHistoryNeedsEventTimeLast) {
    ScratchDir dir;
    WriteFile(dir.path() + "h.xml",
              "<stroke type=\"2\" color=\"4294967295\" width=\"3\">"
              "<event x=\"1.5\" y=\"2\" pressure=\"0.5\" event_time=\"10\"/>"
              "<event event_time=\"11\" x=\"7\"/><event x=\"8\"/></stroke>");
    ZbkStrokeHistory h;
    parseStrokeHistory(dir.path() + "h.xml", h);
    ASSERT_EQ(h.strokes.size(), 1u);
    EXPECT_EQ(h.strokes[0].penType, 2);
    EXPECT_EQ(h.strokes[0].color, 0xFFFFFFFFu);
    ASSERT_EQ(h.strokes[0].events.size(), 2u);
    EXPECT_FLOAT_EQ(h.strokes[0].events[0].x, 1.5f);
    EXPECT_EQ(h.strokes[0].events[0].eventTime, 10u);
    EXPECT_EQ(h.strokes[0].events[1].x, 0.0f);
}

TEST(ZbkPackageReader, TheWalkFollowsNoLink) {
    ScratchDir outside, dir;
    WriteFile(outside.path() + "kavel/font.xml", "<kv:font a=\"Outside\"></kv:font>");
    fs::create_symlink(outside.path() + "kavel", dir.path() + "kavel");
    ZbkPackageReader reader;
    EXPECT_FALSE(openZbkPackage(reader, dir.path()));
    EXPECT_FALSE(reader.hasFonts);
    EXPECT_TRUE(reader.package->fonts.names.empty());
    closeZbkPackage(reader);
    EXPECT_FALSE(reader.package);
}

// Only regular files are parts: a linked file is not read, nor is a pipe opened (which would
// wait for a writer), whatever their names; the walk still finds the regular parts beside them.
TEST(ZbkPackageReader, TheWalkReadsNoLinkedFileNorPipe) {
    ScratchDir outside, dir;
    WriteFile(outside.path() + "font.xml", "<kv:font a=\"Outside\"></kv:font>");
    WriteFile(dir.path() + "kavel/settings.xml", "<kv:settings></kv:settings>");
    fs::create_symlink(outside.path() + "font.xml", dir.path() + "kavel/font.xml");
    ASSERT_EQ(::mkfifo((dir.path() + "kavel/styles.xml").c_str(), 0600), 0);
    ZbkPackageReader reader;
    EXPECT_FALSE(openZbkPackage(reader, dir.path()));
    EXPECT_FALSE(reader.hasFonts);
    EXPECT_TRUE(reader.package->fonts.names.empty());
    EXPECT_FALSE(reader.hasStyles);
    EXPECT_TRUE(reader.hasSettings);
    closeZbkPackage(reader);
}

}  // namespace

namespace {

// The page-level text of page i: of every length from 1 to 40 bytes, and three of them longer
// than the reader's allocation chunks or a quarter of one.
std::string PageText(int i) {
    if (i == 7) return std::string(20000, 'q');
    if (i == 300) return std::string(70000, 'r');
    if (i == 301) return std::string(200000, 's');
    return std::to_string(i) + std::string(size_t(i % 40), char('a' + i % 26));
}

// A run's text as plain bytes, "(none)" for none.
std::string TextOf(const ZbkRun& run) {
    return run.text ? std::string(run.text.view()) : "(none)";
}

}  // namespace

TEST(ZbkPackageReader, ManyRecordsAndLongTextsStayWholeAndCopiesOutliveThePackage) {
    constexpr int kPages = 1500;
    std::string body;
    for (int i = 0; i < kPages; ++i) {
        body += "<kv:page><kv:pgSz kv:w=\"" + std::to_string(i) + "\" kv:h=\"2\"/></kv:page>";
        body += "<kv:KavelObj kv:type=\"" + std::to_string(i) + "\"><v:shape id=\"s" +
                std::to_string(i) + "\"/>";
        for (int l = 0; l < i % 3; ++l)
            body += "<kv:l><kv:r kv:rStyle=\"" + std::to_string(l) + "\"><kv:t>object " +
                    std::to_string(i) + " line " + std::to_string(l) + " &amp; more</kv:t></kv:r>" +
                    "<kv:r><kv:paraend /></kv:r></kv:l>";
        body += "</kv:KavelObj><kv:l kv:bulletID=\"" + std::to_string(i) + "\"><kv:r><kv:t>" +
                PageText(i) + "</kv:t></kv:r></kv:l>";
    }
    ZbkPage copy;
    {
        OpenedPackage pkg(With(MinimalPackage(), "kavel/kavel.xml", Doc(body)));
        ASSERT_TRUE(pkg.complete);
        const ZbkDocument& d = pkg.p().document;
        ASSERT_EQ(d.pageCount, kPages);
        ASSERT_EQ(d.pages.size(), size_t(kPages));
        for (int i = 0; i < kPages; ++i) {
            SCOPED_TRACE(i);
            const ZbkPage& page = d.pages[size_t(i)];
            EXPECT_EQ(page.width, i);
            ASSERT_EQ(page.objects.size(), 1u);
            const ZbkObject& o = page.objects[0];
            EXPECT_EQ(o.objectType, i);
            EXPECT_EQ(o.shapeId, "s" + std::to_string(i));
            ASSERT_EQ(o.lines.size(), size_t(i % 3));
            for (int l = 0; l < i % 3; ++l) {
                const ZbkLine& line = o.lines[size_t(l)];
                ASSERT_EQ(line.runs.size(), 2u);
                EXPECT_EQ(line.runs[0].rStyle, l);
                EXPECT_EQ(TextOf(line.runs[0]),
                          "object " + std::to_string(i) + " line " + std::to_string(l) + " & more");
                EXPECT_EQ(TextOf(line.runs[1]), "\n");
            }
            ASSERT_EQ(page.lines.size(), 1u);
            EXPECT_EQ(page.lines[0].bulletId, i);
            ASSERT_EQ(page.lines[0].runs.size(), 1u);
            EXPECT_EQ(TextOf(page.lines[0].runs[0]), PageText(i));
        }
        copy = d.pages[301];
    }
    // The copy owns its arrays and texts: it outlives the package it came from.
    ASSERT_EQ(copy.lines.size(), 1u);
    ASSERT_EQ(copy.lines[0].runs.size(), 1u);
    EXPECT_EQ(TextOf(copy.lines[0].runs[0]), PageText(301));
    ASSERT_EQ(copy.objects.size(), 1u);
    EXPECT_EQ(copy.objects[0].lines.size(), 1u);
}

// Pages far more than the room reserved from the part's size (a few bytes each) grow the array
// past it again and again; every page keeps its own fields and objects, in file order, however
// many objects a page has.
TEST(ZbkPackageReader, PagesBeyondTheReservedRoomKeepTheirFields) {
    for (const int pages : {1, 4, 5, 3000}) {
        SCOPED_TRACE(pages);
        std::string body;
        for (int i = 0; i < pages; ++i) {
            body += "<kv:page><kv:pgSz kv:w=\"" + std::to_string(i) + "\"/></kv:page>";
            for (int k = 0; k <= i % 10; ++k)
                body += "<kv:KavelObj kv:type=\"" + std::to_string(i) + "\" kv:videoID=\"" +
                        std::to_string(k) + "\"></kv:KavelObj>";
        }
        ScratchDir dir;
        const std::string path = dir.path() + "kavel.xml";
        WriteFile(path, Doc(body));
        ZbkDocument d;
        parseZbkDocument(path, d);
        ASSERT_EQ(d.pageCount, pages);
        ASSERT_EQ(d.pages.size(), size_t(pages));
        for (int i = 0; i < pages; ++i) {
            const ZbkPage& page = d.pages[size_t(i)];
            ASSERT_EQ(page.width, i);
            ASSERT_EQ(page.objects.size(), size_t(i % 10 + 1)) << i;
            for (int k = 0; k <= i % 10; ++k) {
                ASSERT_EQ(page.objects[size_t(k)].objectType, i);
                ASSERT_EQ(page.objects[size_t(k)].videoId, k);
            }
        }
    }
}

TEST(ZbkPackageReader, AMainPartMetTwiceIsReadAfresh) {
    auto entries = Without(MinimalPackage(), "kavel/kavel.xml");
    entries.push_back(
        {"a/kavel/kavel.xml",
         Doc("<kv:page><kv:pgSz kv:w=\"1\"/></kv:page><kv:page></kv:page>"
             "<kv:l><kv:r><kv:t>first part's text, long enough</kv:t></kv:r></kv:l>")});
    entries.push_back(
        {"b/kavel/kavel.xml",
         Doc("<kv:page><kv:pgSz kv:w=\"2\"/></kv:page>"
             "<kv:l><kv:r><kv:t>second part's text, long enough</kv:t></kv:r></kv:l>")});
    OpenedPackage pkg(entries);
    ASSERT_TRUE(pkg.complete);
    const ZbkDocument& d = pkg.p().document;
    ASSERT_EQ(d.pageCount, 1);
    ASSERT_EQ(d.pages.size(), 1u);
    EXPECT_EQ(d.pages[0].width, 2);
    ASSERT_EQ(d.pages[0].lines.size(), 1u);
    ASSERT_EQ(d.pages[0].lines[0].runs.size(), 1u);
    EXPECT_EQ(TextOf(d.pages[0].lines[0].runs[0]), "second part's text, long enough");
}

namespace {

// The pages of a document as "width:type/lines,type/lines" with "|" between pages.
std::string PagesAndObjects(const ZbkDocument& d) {
    std::string out;
    for (const ZbkPage& page : d.pages) {
        if (!out.empty()) out += "|";
        out += std::to_string(page.width) + ":";
        for (size_t k = 0; k < page.objects.size(); ++k)
            out += (k ? "," : "") + std::to_string(page.objects[k].objectType) + "/" +
                   std::to_string(page.objects[k].lines.size());
    }
    return out;
}

}  // namespace

TEST(ZbkPackageReader, ObjectsLandOnTheLastPageEndedBeforeTheirEnd) {
    const std::string p1 = "<kv:page><kv:pgSz kv:w=\"1\"/></kv:page>";
    const std::string p2 = "<kv:page><kv:pgSz kv:w=\"2\"/></kv:page>";
    const auto o = [](int type) {
        return "<kv:KavelObj kv:type=\"" + std::to_string(type) + "\">";
    };
    const std::string end = "</kv:KavelObj>";
    const std::string line = "<kv:l><kv:r><kv:t>x</kv:t></kv:r></kv:l>";
    const struct {
        const char* what;
        std::string body;
        std::string model;
    } cases[] = {
        {"an object before any page is dropped", o(1) + end + p1 + o(2) + end, "1:2/0"},
        {"a page ended within an object that began before it", o(1) + p1 + end, "1:1/0"},
        {"a page ended within an object moves it there", p1 + o(2) + line + p2 + end, "1:|2:2/1"},
        {"a second start clears the object; the second end adds an empty one",
         p1 + o(1) + line + o(2) + end + end, "1:2/0,0/0"},
        {"an end without a start adds an empty object", p1 + end, "1:0/0"},
        {"an object the part does not end is left out", p1 + o(1) + line + o(3) + line, "1:"},
        {"objects and their lines in order", p1 + o(1) + line + line + end + o(2) + end + p2,
         "1:1/2,2/0|2:"},
        {"an object in the work record, then one after a page, then a stray end",
         o(5) + line + p1 + o(6) + end + end, "1:6/0,0/0"},
        {"a page started within an object and never ended", p1 + o(1) + "<kv:page>" + end, "1:1/0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenedPackage pkg(With(MinimalPackage(), "kavel/kavel.xml", Doc(c.body)));
        EXPECT_EQ(PagesAndObjects(pkg.p().document), c.model);
    }
}

// An object built while many pages end within it (the pages array grows past its room again
// and again) keeps every field set before those ends and lands on the last page; what follows
// the first of them is read in no object's state, so it is ignored. One still open at the end
// of the part is left in the work record with its fields.
TEST(ZbkPackageReader, AnObjectKeepsItsFieldsWhilePagesEndWithinIt) {
    std::string pages;
    for (int i = 0; i < 3000; ++i)
        pages += "<kv:page><kv:pgSz kv:w=\"" + std::to_string(i) + "\"/></kv:page>";
    const std::string object =
        "<kv:KavelObj kv:type=\"7\"><v:shape id=\"s1\" style=\";width:30pt\"/>"
        "<v:textbox inset=\"1,2,3,4\"/><v:stroke linestyle=\"thin\"/><v:shapetype id=\"t2\"/>"
        "<kv:l kv:sStyle=\"style5\"><kv:r><kv:t>in the object</kv:t></kv:r></kv:l>" +
        pages + "<v:fill opacity=\"0.5\"/><kv:l><kv:r><kv:t>after</kv:t></kv:r></kv:l>";
    const auto check = [](const ZbkObject& o) {
        EXPECT_EQ(o.objectType, 7);
        EXPECT_EQ(o.shapeId, "s1");
        EXPECT_EQ(o.width, 30);
        EXPECT_EQ(o.inset, (std::array<int, 4>{1, 2, 3, 4}));
        EXPECT_EQ(o.lineStyle, "thin");
        EXPECT_EQ(o.shapeTypeId, "t2");
        EXPECT_TRUE(o.opacity.empty());
        ASSERT_EQ(o.lines.size(), 1u);
        EXPECT_EQ(o.lines[0].sStyle, 5);
        ASSERT_EQ(o.lines[0].runs.size(), 1u);
        EXPECT_EQ(o.lines[0].runs[0].text, "in the object");
    };
    ScratchDir dir;
    const std::string path = dir.path() + "kavel.xml";
    {
        SCOPED_TRACE("ended");
        WriteFile(path, Doc("<kv:page></kv:page>" + object + "</kv:KavelObj>"));
        ZbkDocument d;
        parseZbkDocument(path, d);
        ASSERT_EQ(d.pages.size(), 3001u);
        for (size_t i = 0; i + 1 < d.pages.size(); ++i) ASSERT_TRUE(d.pages[i].objects.empty());
        EXPECT_EQ(d.pages.back().width, 2999);
        ASSERT_EQ(d.pages.back().objects.size(), 1u);
        check(d.pages.back().objects[0]);
    }
    {
        SCOPED_TRACE("open at the end of the part");
        WriteFile(path, Doc("<kv:page></kv:page>" + object));
        ZbkDocument d;
        parseZbkDocument(path, d);
        ASSERT_EQ(d.pages.size(), 3001u);
        for (const ZbkPage& page : d.pages) ASSERT_TRUE(page.objects.empty());
        check(d.currentObject);
    }
}

TEST(ZbkPackageReader, RunTextsAreDecodedInOnePass) {
    const std::string longPlain(300, 'x');
    const struct {
        std::string text;
        std::string decoded;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"&lt;", "<"},
        {"&quot;quoted&quot;", "\"quoted\""},
        {"a&amp;lt;b", "a&lt;b"},
        {"&", "&"},
        {"ends in &lt", "ends in &lt"},
        {"&amp&gt;&#65;&apos;", "&amp>&#65;&apos;"},
        {std::string(255, 'y') + "&gt;", std::string(255, 'y') + ">"},
        {std::string(256, 'z'), std::string(256, 'z')},
        {longPlain + "&amp;" + longPlain + "&", longPlain + "&" + longPlain + "&"},
    };
    std::string body = "<kv:page></kv:page>";
    for (const auto& c : cases) body += "<kv:l><kv:r><kv:t>" + c.text + "</kv:t></kv:r></kv:l>";
    OpenedPackage pkg(With(MinimalPackage(), "kavel/kavel.xml", Doc(body)));
    ASSERT_EQ(pkg.p().document.pages.size(), 1u);
    const ZbkArray<ZbkLine>& lines = pkg.p().document.pages[0].lines;
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(cases[i].text);
        ASSERT_EQ(lines[i].runs.size(), 1u);
        EXPECT_EQ(lines[i].runs[0].textLength, int(cases[i].text.size()));
        EXPECT_EQ(TextOf(lines[i].runs[0]), cases[i].decoded);
    }
}

namespace {

// The page-level lines of the first page and the lines of its first object as
// "rStyle:text,rStyle:text" with ";" between lines and "#" between the two lists.
std::string LinesAndRuns(const ZbkDocument& d) {
    const auto lines = [](const ZbkArray<ZbkLine>& ls) {
        std::string out;
        for (size_t l = 0; l < ls.size(); ++l) {
            if (l) out += ";";
            for (size_t r = 0; r < ls[l].runs.size(); ++r)
                out += (r ? "," : "") + std::to_string(ls[l].runs[r].rStyle) + ":" +
                       TextOf(ls[l].runs[r]);
        }
        return out;
    };
    if (d.pages.empty()) return "no page";
    const ZbkPage& page = d.pages[0];
    return lines(page.lines) + "#" + (page.objects.empty() ? "-" : lines(page.objects[0].lines));
}

}  // namespace

TEST(ZbkPackageReader, RunsLandInTheLineOpenAtTheirEnd) {
    const std::string page = "<kv:page></kv:page>";
    const auto r = [](int style) { return "<kv:r kv:rStyle=\"" + std::to_string(style) + "\">"; };
    const auto t = [](const std::string& text) { return "<kv:t>" + text + "</kv:t>"; };
    const std::string re = "</kv:r>", l = "<kv:l>", le = "</kv:l>";
    const std::string obj = "<kv:KavelObj>", oe = "</kv:KavelObj>";
    const struct {
        const char* what;
        std::string body;
        std::string model;
    } cases[] = {
        {"runs in order", page + l + r(1) + t("a") + re + r(2) + t("b") + re + le, "1:a,2:b#-"},
        {"a run without text and a paragraph end",
         page + l + r(1) + re + r(2) + "<kv:paraend />" + re + le, "1:(none),2:\n#-"},
        {"a second start clears the run; the second end adds an empty one",
         page + l + r(1) + t("a") + r(2) + t("b") + re + re + le, "2:b,0:(none)#-"},
        {"an end without a start adds an empty run", page + l + re + le, "0:(none)#-"},
        {"a start without attributes clears the run too",
         page + l + r(2) + t("a") + "<kv:r>" + t("b") + re + le, "0:b#-"},
        {"a text outside any run goes to the next run's end", page + l + t("x") + re + le, "0:x#-"},
        {"a line ended within a run leaves the run to the next line",
         page + l + r(3) + t("a") + le + l + t("b") + re + le, ";3:b#-"},
        {"a line started within a run clears it; the run joins the new line",
         page + l + r(4) + t("a") + l + re + le, "4:a#-"},
        {"a line the part does not end is left out",
         page + l + r(1) + t("a") + re + le + l + r(2) + t("b"), "1:a#-"},
        {"a second line start drops the first line", page + l + r(1) + t("a") + re + l + le, "#-"},
        {"object lines and page lines",
         page + obj + l + r(1) + t("in") + re + le + oe + l + r(2) + t("out") + re + le,
         "2:out#1:in"},
        {"a paragraph end outside a run goes to the next run's end",
         page + l + r(5) + re + "<kv:paraend />" + re + le, "5:(none),0:\n#-"},
        {"a run's start clears a paragraph end before it",
         page + l + "<kv:paraend />" + r(5) + re + le, "5:(none)#-"},
        {"runs before any page are read into lines that belong to none",
         l + r(1) + t("lost") + re + le + page + l + r(2) + t("kept") + re + le, "2:kept#-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenedPackage pkg(With(MinimalPackage(), "kavel/kavel.xml", Doc(c.body)));
        EXPECT_EQ(LinesAndRuns(pkg.p().document), c.model);
    }
}

// Each element's attributes are read in the states its table names and ignored in the others:
// a page's elements in a page (1), an object's in an object (2), the text elements' in an object
// or a page-level line (2 and 3); a paragraph end in any state. The bodies reach every state
// with an object or a line still open where its fields can be seen afterwards.
TEST(ZbkPackageReader, EachElementIsReadInItsOwnStates) {
    const std::string page = "<kv:page></kv:page>";
    using Get = std::function<std::string(const ZbkDocument&)>;
    const auto pageWidth = [](size_t p) -> Get {
        return [p](const ZbkDocument& d) {
            return d.pages.size() > p ? std::to_string(d.pages[p].width) : "no page";
        };
    };
    const auto object = [](size_t p, const std::function<std::string(const ZbkObject&)>& f) {
        return [p, f](const ZbkDocument& d) -> std::string {
            if (d.pages.size() <= p || d.pages[p].objects.size() != 1) return "not one object";
            return f(d.pages[p].objects[0]);
        };
    };
    const auto shapeId = [](const ZbkObject& o) { return std::string(o.shapeId.view()); };
    // The first run of the first line, of the first page's object or of the first page.
    const auto run = [](bool inObject, const std::function<std::string(const ZbkRun&)>& f) {
        return [inObject, f](const ZbkDocument& d) -> std::string {
            if (d.pages.empty()) return "no page";
            if (inObject && d.pages[0].objects.empty()) return "no object";
            const ZbkArray<ZbkLine>& lines =
                inObject ? d.pages[0].objects[0].lines : d.pages[0].lines;
            if (lines.empty() || lines[0].runs.empty()) return "no run";
            return f(lines[0].runs[0]);
        };
    };
    const auto rStyle = [](const ZbkRun& r) { return std::to_string(r.rStyle); };
    const auto text = [](const ZbkRun& r) {
        return std::to_string(r.textLength) + ":" +
               (r.text.has_value() ? std::string(r.text.view()) : "(none)");
    };
    // A line whose run is read in a page (state 1), then moved to an object, where its end
    // puts it.
    const auto inPage = [&](const std::string& run) {
        return page + "<kv:l><kv:r><kv:page>" + run + "</kv:r><kv:KavelObj></kv:l></kv:KavelObj>";
    };
    const struct {
        const char* what;
        std::string body;
        Get get;
        std::string expected;
    } cases[] = {
        {"a page's element in a page", "<kv:page><kv:pgSz kv:w=\"5\"/></kv:page>", pageWidth(0),
         "5"},
        {"a page's element in an object",
         "<kv:page><kv:KavelObj><kv:pgSz kv:w=\"5\"/></kv:KavelObj></kv:page>", pageWidth(0), "0"},
        {"a page's element in a page-level line",
         "<kv:page><kv:l><kv:pgSz kv:w=\"5\"/></kv:l></kv:page>", pageWidth(0), "0"},
        {"a page's element after a line's end",
         "<kv:page><kv:l></kv:l><kv:pgSz kv:w=\"5\"/></kv:page>", pageWidth(0), "0"},
        {"v:shape in an object", page + "<kv:KavelObj><v:shape id=\"s\"/></kv:KavelObj>",
         object(0, shapeId), "s"},
        {"v:roundrect in an object", page + "<kv:KavelObj><v:roundrect id=\"s\"/></kv:KavelObj>",
         object(0, shapeId), "s"},
        {"v:oval in an object", page + "<kv:KavelObj><v:oval id=\"s\"/></kv:KavelObj>",
         object(0, shapeId), "s"},
        {"a shape in an object's line",
         page + "<kv:KavelObj><kv:l><v:shape id=\"s\"/></kv:l></kv:KavelObj>", object(0, shapeId),
         "s"},
        {"the object's other elements",
         page + "<kv:KavelObj><v:stroke linestyle=\"thin\" endarrow=\"open\" "
                "startarrow=\"oval\"/><v:fill opacity=\"0.5\"/><v:shapetype id=\"t1\"/>"
                "</kv:KavelObj>",
         object(0,
                [](const ZbkObject& o) {
                    return std::string(o.lineStyle.view()) + "," + std::string(o.endArrow.view()) +
                           "," + std::string(o.startArrow.view()) + "," +
                           std::string(o.opacity.view()) + "," + std::string(o.shapeTypeId.view());
                }),
         "thin,open,oval,0.5,t1"},
        {"a shape in a page within an object",
         page + "<kv:KavelObj><kv:page><v:shape id=\"s\"/></kv:page></kv:KavelObj>",
         object(1, shapeId), ""},
        {"a shape in a page-level line within an object",
         page + "<kv:KavelObj>" + page + "<kv:l><v:shape id=\"s\"/></kv:l></kv:KavelObj>",
         object(1, shapeId), ""},
        {"a run's style in a page-level line", page + "<kv:l><kv:r kv:rStyle=\"4\"></kv:r></kv:l>",
         run(false, rStyle), "4"},
        {"a run's style in an object's line",
         page + "<kv:KavelObj><kv:l><kv:r kv:rStyle=\"4\"></kv:r></kv:l></kv:KavelObj>",
         run(true, rStyle), "4"},
        {"a run's style in a page", inPage("<kv:r kv:rStyle=\"4\">"), run(true, rStyle), "0"},
        {"a break in a line", page + "<kv:l><kv:r><kv:br kv:type=\"page\"/></kv:r></kv:l>",
         run(false, [](const ZbkRun& r) { return std::string(r.breakType.view()); }), "page"},
        {"a break in a page", inPage("<kv:br kv:type=\"page\"/>"),
         run(true, [](const ZbkRun& r) { return std::string(r.breakType.view()); }), ""},
        {"any attribute of a bullet text in a line",
         page + "<kv:l><kv:r><kv:bulletText any=\"7\"/></kv:r></kv:l>",
         run(false, [](const ZbkRun& r) { return std::string(r.bulletText.view()); }), "7"},
        {"a bullet text in a page", inPage("<kv:bulletText>7</kv:bulletText>"),
         run(true, [](const ZbkRun& r) { return std::string(r.bulletText.view()); }), ""},
        {"a text's attribute of its own name in a line",
         page + "<kv:l><kv:r><kv:t other=\"x\" kv:t=\"a&amp;b\"/></kv:r></kv:l>", run(false, text),
         "7:a&b"},
        {"a text in a page", inPage("<kv:t>x</kv:t>"), run(true, text), "0:(none)"},
        {"a paragraph end in a page", inPage("<kv:paraend />"), run(true, text), "-1:\n"},
    };
    ScratchDir dir;
    const std::string path = dir.path() + "kavel.xml";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(path, Doc(c.body));
        ZbkDocument document;
        parseZbkDocument(path, document);
        EXPECT_EQ(c.get(document), c.expected);
    }
}

// The arena hands out aligned room of its own to every request, inline while the current chunk
// has room and from a new chunk or a block of its own otherwise: texts between records leave
// the next record to be aligned, requests end exactly at a chunk's end and pass it, and large
// ones get blocks of their own. Each allocation is filled and checked after all of them.
TEST(ZbkPackageReader, ArenaRoomIsAlignedAndApart) {
    constexpr size_t kChunk = size_t(64) << 10;
    struct Request {
        size_t bytes;
        size_t alignment;  // 0: a text
    };
    std::vector<Request> requests = {{0, 8},
                                     {0, 1},
                                     {1, 0},
                                     {8, 8},
                                     {3, 0},
                                     {16, 16},
                                     {1, 0},
                                     {4, 4},
                                     {1, 0},
                                     {2, 2},
                                     {kChunk / 4 + 1, 8}};
    // Up to and past the end of a chunk: one byte short, exactly at it, one byte over.
    for (size_t k = 0; k < 3; ++k) {
        requests.push_back({kChunk - 40 + k, 8});
        requests.push_back({37, 0});
        requests.push_back({24, 8});
    }
    // Records of 0 to 97 bytes at alignments 1 to 16 among texts (of at least a byte).
    for (size_t i = 0; i < 2000; ++i) {
        const size_t alignment = i % 3 ? size_t(1) << (i % 5) : 0;
        requests.push_back({(i * 37) % 97 + (i % 5 == 0 && alignment ? 0 : 1), alignment});
    }
    requests.push_back({kChunk, 16});
    requests.push_back({kChunk * 3, 8});

    ZbkArena arena;
    std::vector<std::pair<unsigned char*, size_t>> given;
    for (size_t i = 0; i < requests.size(); ++i) {
        const Request& r = requests[i];
        unsigned char* p = r.alignment
                               ? static_cast<unsigned char*>(arena.allocate(r.bytes, r.alignment))
                               : reinterpret_cast<unsigned char*>(arena.AllocateText(r.bytes));
        ASSERT_NE(p, nullptr) << i;
        if (r.alignment) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % r.alignment, 0u) << i;
        }
        std::memset(p, static_cast<int>(i & 0xFF), r.bytes);
        given.emplace_back(p, r.bytes);
    }
    std::vector<const void*> starts;
    for (size_t i = 0; i < given.size(); ++i) {
        starts.push_back(given[i].first);
        for (size_t k = 0; k < given[i].second; ++k)
            ASSERT_EQ(given[i].first[k], static_cast<unsigned char>(i & 0xFF)) << i << " " << k;
    }
    // Empty requests too have addresses of their own.
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(std::adjacent_find(starts.begin(), starts.end()), starts.end());
}

// Every field a page sets goes back to its default for the next page, which sets none.
TEST(ZbkPackageReader, APagesFieldsDoNotCarryIntoTheNext) {
    const std::string full =
        "<kv:page><kv:pagePr kv:masterPgFlag=\"1\" kv:masterPgNum=\"3\"/>"
        "<kv:pgSz kv:w=\"800\" kv:h=\"600\"/><kv:pgMar kv:top=\"1\" kv:right=\"2\" "
        "kv:bottom=\"3\" kv:left=\"4\"/><kv:Video kv:val=\"v.mp4\"/><kv:kavelRecord r:id=\"rId1\"/>"
        "<kv:DrawHistory r:id=\"rId2\"/><kv:kavelTag kv:num=\"5\" kv:val=\"tag\"/></kv:page>"
        "<kv:KavelObj kv:type=\"1\"></kv:KavelObj><kv:l><kv:r><kv:t>a</kv:t></kv:r></kv:l>";
    ScratchDir dir;
    const std::string path = dir.path() + "kavel.xml";
    WriteFile(path, Doc(full + "<kv:page></kv:page>" + full + "<kv:page></kv:page>"));
    ZbkDocument d;
    parseZbkDocument(path, d);
    ASSERT_EQ(d.pages.size(), 4u);
    for (size_t i = 0; i < 4; i += 2) {
        SCOPED_TRACE(i);
        const ZbkPage& set = d.pages[i];
        EXPECT_TRUE(set.masterPageFlag);
        EXPECT_EQ(
            (std::array<int, 8>{set.masterPageNumber, set.width, set.height, set.marginTop,
                                set.marginRight, set.marginBottom, set.marginLeft, set.tagNumber}),
            (std::array<int, 8>{3, 800, 600, 1, 2, 3, 4, 5}));
        EXPECT_EQ(set.video, "v.mp4");
        EXPECT_EQ(set.recordRelationId, "rId1");
        EXPECT_EQ(set.drawHistoryRelationId, "rId2");
        EXPECT_EQ(set.tagText, "tag");
        EXPECT_EQ(set.objects.size(), 1u);
        EXPECT_EQ(set.lines.size(), 1u);
        const ZbkPage& next = d.pages[i + 1];
        EXPECT_FALSE(next.masterPageFlag);
        EXPECT_EQ((std::array<int, 8>{next.masterPageNumber, next.width, next.height,
                                      next.marginTop, next.marginRight, next.marginBottom,
                                      next.marginLeft, next.tagNumber}),
                  (std::array<int, 8>{}));
        EXPECT_FALSE(next.video.has_value());
        EXPECT_TRUE(next.recordRelationId.empty());
        EXPECT_TRUE(next.drawHistoryRelationId.empty());
        EXPECT_FALSE(next.tagText.has_value());
        EXPECT_TRUE(next.objects.empty());
        EXPECT_TRUE(next.lines.empty());
    }
}

// Nor do a line's fields and runs carry into the next line: after a page-level line, an
// object's line and a line that belongs to no page.
TEST(ZbkPackageReader, ALinesFieldsDoNotCarryIntoTheNext) {
    const std::string full =
        "<kv:l kv:sStyle=\"style3\" kv:pStyle=\"pSty4\" kv:bulletID=\"5\"><kv:r kv:rStyle=\"6\">"
        "<kv:t>a</kv:t></kv:r></kv:l>";
    const std::string bare = "<kv:l><kv:r></kv:r></kv:l>";
    ScratchDir dir;
    const std::string path = dir.path() + "kavel.xml";
    WriteFile(path, Doc(full + bare + "<kv:page></kv:page>" + full + bare + "<kv:KavelObj>" + full +
                        bare + "</kv:KavelObj>"));
    ZbkDocument d;
    parseZbkDocument(path, d);
    ASSERT_EQ(d.pages.size(), 1u);
    ASSERT_EQ(d.pages[0].objects.size(), 1u);
    for (const ZbkArray<ZbkLine>* lines : {&d.pages[0].lines, &d.pages[0].objects[0].lines}) {
        ASSERT_EQ(lines->size(), 2u);
        const ZbkLine& set = (*lines)[0];
        EXPECT_EQ((std::array<int, 3>{set.sStyle, set.pStyle, set.bulletId}),
                  (std::array<int, 3>{3, 4, 5}));
        ASSERT_EQ(set.runs.size(), 1u);
        EXPECT_EQ(set.runs[0].rStyle, 6);
        const ZbkLine& next = (*lines)[1];
        EXPECT_EQ((std::array<int, 3>{next.sStyle, next.pStyle, next.bulletId}),
                  (std::array<int, 3>{}));
        ASSERT_EQ(next.runs.size(), 1u);
        EXPECT_EQ(next.runs[0].rStyle, 0);
        EXPECT_FALSE(next.runs[0].text.has_value());
    }
}

TEST(ZbkPackageReader, ShortHashColoursArePaddedToSevenCharacters) {
    const struct {
        const char* value;
        const char* stored;
    } cases[] = {
        {"#", "#000000"},       {"#a", "#00000a"},
        {"#0f0", "#0000f0"},    {"#12345", "#012345"},
        {"#123456", "#123456"}, {"#1234567", "#1234567"},
        {"red", "red"},         {"", ""},
        {"0f0", "0f0"},
    };
    std::string body = "<kv:page></kv:page>";
    for (const auto& c : cases)
        body += std::string("<kv:KavelObj><v:shape strokecolor=\"") + c.value + "\" fillcolor=\"" +
                c.value + "\"/></kv:KavelObj>";
    OpenedPackage pkg(With(MinimalPackage(), "kavel/kavel.xml", Doc(body)));
    ASSERT_EQ(pkg.p().document.pages.size(), 1u);
    const ZbkArray<ZbkObject>& objects = pkg.p().document.pages[0].objects;
    ASSERT_EQ(objects.size(), std::size(cases));
    for (size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(cases[i].value);
        EXPECT_EQ(objects[i].strokeColor, cases[i].stored);
        EXPECT_EQ(objects[i].fillColor, cases[i].stored);
    }
}

// Values of every length up to past each field's size, with a two-byte UTF-8 character across
// the last byte that fits: a field keeps at most its size less one byte, never half a character.
TEST(ZbkPackageReader, FieldsKeepWholeCharactersUpToTheirSize) {
    const auto check = [](auto field, size_t size) {
        for (size_t n = 0; n <= size + 2; ++n) {
            SCOPED_TRACE(n);
            const std::string ascii(n, 'a');
            field = ascii;
            EXPECT_EQ(field.view(), ascii.substr(0, size - 1));
            EXPECT_EQ(std::strlen(field.c_str()), field.size());
            EXPECT_EQ(field.empty(), n == 0);
            if (n < 1) continue;
            // "\xC3\xBC" starts at byte n - 1: it fits only when both bytes do.
            const std::string wide = std::string(n - 1, 'b') + "\xC3\xBC";
            field.assign(wide);
            EXPECT_EQ(field.view(),
                      n + 1 <= size - 1 ? wide : std::string(std::min(n - 1, size - 1), 'b'));
            const auto copy = field;
            EXPECT_EQ(copy, field);
            EXPECT_EQ(copy.view(), field.view());
            EXPECT_EQ(copy.c_str()[copy.size()], '\0');
        }
        field.clear();
        EXPECT_TRUE(field.empty());
        EXPECT_EQ(field.c_str()[0], '\0');
    };
    check(ZbkField<4>(), 4);
    check(ZbkField<8>(), 8);
    check(ZbkField<16>(), 16);
    check(ZbkField<64>(), 64);
    check(ZbkField<128>(), 128);
}

// The short copy behind every field and run text moves exactly n bytes, each to its place, for
// every n up to 64 (the edges of its size classes at 3/4, 7/8, 15/16 and 31/32 among them) and
// writes nothing around them.
TEST(ZbkPackageReader, ShortCopiesMoveExactlyTheirBytes) {
    std::array<char, 64> from{};
    for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<char>('A' + i);
    for (size_t n = 0; n <= from.size(); ++n) {
        SCOPED_TRACE(n);
        for (const bool viaBytes : {false, true}) {
            std::array<char, 64 + 16> to;
            to.fill('.');
            if (viaBytes)
                zbk_detail::CopyBytes(to.data() + 8, from.data(), n);
            else
                zbk_detail::CopyShort(to.data() + 8, from.data(), n);
            const std::string expected =
                std::string(8, '.') + std::string(from.data(), n) + std::string(64 + 8 - n, '.');
            EXPECT_EQ(std::string(to.data(), to.size()), expected);
        }
    }
}

TEST(ZbkPackageReader, RelationTargetsAreViewsOfOneList) {
    ZbkTargets targets{"a", "", "media/img3.png"};
    targets.push_back(std::string(200, 't'));
    ASSERT_EQ(targets.size(), 4u);
    EXPECT_EQ(targets[0], "a");
    EXPECT_EQ(targets[1], "");
    EXPECT_EQ(targets[2], "media/img3.png");
    EXPECT_EQ(targets[3], std::string(127, 't'));
    EXPECT_EQ(Targets(targets),
              (std::vector<std::string>{"a", "", "media/img3.png", std::string(127, 't')}));
    ZbkTargets copy = targets;
    EXPECT_EQ(copy, targets);
    copy.push_back("b");
    EXPECT_FALSE(copy == targets);
    targets.clear();
    EXPECT_TRUE(targets.empty());
    EXPECT_EQ(copy.size(), 5u);
    EXPECT_EQ(copy[4], "b");
}

// A copy of a read page, and of the whole document, keeps its texts when the package is closed
// and its arena's memory serves the next read.
TEST(ZbkPackageReader, ACopiedDocumentOutlivesThePackageAndTheNextRead) {
    const auto body = [](const std::string& word) {
        return Doc("<kv:page><kv:Video kv:val=\"video " + word +
                   "\"/><kv:kavelTag kv:num=\"2\" kv:val=\"tags," + word +
                   "\"/><kv:kavelRecord r:id=\"rId2\"/></kv:page>"
                   "<kv:KavelObj><v:shape id=\"" +
                   word + "\"/><kv:l><kv:r><kv:t>object text " + word +
                   " &amp; more</kv:t></kv:r><kv:r><kv:paraend /></kv:r></kv:l></kv:KavelObj>"
                   "<kv:l><kv:r><kv:t>page text " +
                   word + "</kv:t></kv:r></kv:l>");
    };
    // A document holding a copy of the first package's page, and a copy of the second's document.
    ZbkDocument pageCopy;
    std::optional<ZbkDocument> copy;
    {
        OpenedPackage pkg(With(MinimalPackage(), "kavel/kavel.xml", body("first")));
        ASSERT_TRUE(pkg.complete);
        ASSERT_EQ(pkg.p().document.pages.size(), 1u);
        pageCopy.pages.push_back(pkg.p().document.pages[0]);
    }
    {
        OpenedPackage pkg(With(MinimalPackage(), "kavel/kavel.xml", body("second")));
        ASSERT_TRUE(pkg.complete);
        copy.emplace(pkg.p().document);
    }
    // The next read takes the chunks the first one gave back and writes over them.
    OpenedPackage next(With(MinimalPackage(), "kavel/kavel.xml", body("later")));
    ASSERT_TRUE(next.complete);
    for (const ZbkDocument* d : {&pageCopy, &*copy, &next.p().document}) {
        const std::string word = d == &pageCopy ? "first" : d == &*copy ? "second" : "later";
        SCOPED_TRACE(word);
        ASSERT_EQ(d->pages.size(), 1u);
        const ZbkPage& page = d->pages[0];
        EXPECT_EQ(page.video.view(), "video " + word);
        EXPECT_EQ(page.tagText.view(), "tags," + word);
        EXPECT_EQ(page.recordRelationId.view(), "rId2");
        ASSERT_EQ(page.objects.size(), 1u);
        EXPECT_EQ(page.objects[0].shapeId.view(), word);
        ASSERT_EQ(page.objects[0].lines.size(), 1u);
        ASSERT_EQ(page.objects[0].lines[0].runs.size(), 2u);
        EXPECT_EQ(TextOf(page.objects[0].lines[0].runs[0]), "object text " + word + " & more");
        EXPECT_EQ(TextOf(page.objects[0].lines[0].runs[1]), "\n");
        ASSERT_EQ(page.lines.size(), 1u);
        ASSERT_EQ(page.lines[0].runs.size(), 1u);
        EXPECT_EQ(TextOf(page.lines[0].runs[0]), "page text " + word);
    }
}

// Whatever a package's pages were given from the heap after the read, or when the read failed,
// goes back when the package is closed: the heap holdings return to their count before it.
TEST(ZbkPackageReader, AClosedPackageGivesBackWhatItsPagesHoldOnTheHeap) {
    const std::string page =
        "<kv:page><kv:kavelTag kv:num=\"1\" kv:val=\"tag\"/></kv:page>"
        "<kv:KavelObj><v:shape id=\"s\"/><kv:l><kv:r><kv:t>object</kv:t></kv:r></kv:l>"
        "</kv:KavelObj><kv:l><kv:r><kv:t>line</kv:t></kv:r></kv:l>";
    const auto heapLine = [] {
        ZbkLine line;  // built elsewhere: its runs are on the heap
        line.runs.emplace_back().text = std::string_view("heap run");
        return line;
    };
    const struct {
        const char* what;
        std::string main;  // the main part's bytes
        bool complete;
        std::function<void(ZbkDocument&)> change;
        size_t holdings;  // held on the heap once changed
    } cases[] = {
        {"as read", Doc(page + page), true, [](ZbkDocument&) {}, 0},
        {"a run's text set", Doc(page + page), true,
         [](ZbkDocument& d) { d.pages[1].lines[0].runs[0].text = std::string_view("set"); }, 1},
        {"a tag text set", Doc(page), true,
         [](ZbkDocument& d) { d.pages[0].tagText = std::string_view("other"); }, 1},
        {"a line built elsewhere moved in", Doc(page), true,
         [&](ZbkDocument& d) { d.pages[0].objects[0].lines.push_back(heapLine()); }, 2},
        // Five arrays (objects, two of lines, two of runs) and three texts.
        {"a page copied in", Doc(page), true,
         [](ZbkDocument& d) { d.pages.push_back(ZbkPage(d.pages[0])); }, 8},
        {"a main part cut inside a tag", Doc(page) + "<kv:page><kv:l kv:x=\"", true,
         [](ZbkDocument& d) { d.pages[0].lines[0].runs[0].text = std::string_view("set"); }, 1},
        {"no styles", Doc(page), false,
         [](ZbkDocument& d) { d.pages[0].tagText = std::string_view("other"); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = zbk_detail::heapHoldings.load();
        {
            std::vector<ZipEntry> entries = With(MinimalPackage(), "kavel/kavel.xml", c.main);
            if (!c.complete) entries = Without(entries, "kavel/styles.xml");
            OpenedPackage pkg(entries);
            EXPECT_EQ(pkg.complete, c.complete);
            ASSERT_FALSE(pkg.p().document.pages.empty());
            EXPECT_EQ(zbk_detail::heapHoldings.load(), before);
            c.change(pkg.p().document);
            EXPECT_EQ(zbk_detail::heapHoldings.load(), before + c.holdings);
        }
        EXPECT_EQ(zbk_detail::heapHoldings.load(), before);
    }
}

TEST(ZbkPackageReader, LongTextsAreNoneOrOwnedWhenSetOrCopied) {
    ZbkLongText none;
    EXPECT_FALSE(none.has_value());
    EXPECT_FALSE(none == "");
    EXPECT_EQ(none.view(), "");
    EXPECT_STREQ(none.c_str(), "");
    ZbkLongText empty;
    empty = std::string_view();
    EXPECT_TRUE(empty.has_value());
    EXPECT_TRUE(empty == "");
    std::string source = "a text set from elsewhere";
    ZbkLongText set;
    set = source;
    source.assign(source.size(), 'x');  // the text keeps a copy of its own
    EXPECT_EQ(set.view(), "a text set from elsewhere");
    char borrowed[] = "borrowed";
    ZbkLongText view;
    view.borrow(borrowed, 8);
    ZbkLongText copy = view;
    borrowed[0] = 'B';
    EXPECT_EQ(view.view(), "Borrowed");
    EXPECT_EQ(copy.view(), "borrowed");
    ZbkLongText moved = std::move(copy);
    EXPECT_FALSE(copy.has_value());
    EXPECT_EQ(moved.view(), "borrowed");
    moved = set;
    EXPECT_EQ(moved.view(), set.view());
    moved.reset();
    EXPECT_FALSE(moved.has_value());
}

// An entity at every position of texts of every length around the decoder's 16-byte blocks.
TEST(ZbkPackageReader, RunTextEntitiesAreFoundAtEveryPosition) {
    std::string body = "<kv:page></kv:page>";
    std::vector<std::pair<std::string, std::string>> cases;
    for (size_t length = 0; length <= 40; ++length)
        for (size_t at = 0; at <= length; ++at) {
            std::string plain(length, 'p');
            for (size_t i = 0; i < length; ++i) plain[i] = char('a' + i % 26);
            cases.push_back({plain.substr(0, at) + "&amp;" + plain.substr(at) + "&",
                             plain.substr(0, at) + "&" + plain.substr(at) + "&"});
        }
    for (const auto& c : cases) body += "<kv:l><kv:r><kv:t>" + c.first + "</kv:t></kv:r></kv:l>";
    OpenedPackage pkg(With(MinimalPackage(), "kavel/kavel.xml", Doc(body)));
    ASSERT_EQ(pkg.p().document.pages.size(), 1u);
    const ZbkArray<ZbkLine>& lines = pkg.p().document.pages[0].lines;
    ASSERT_EQ(lines.size(), cases.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        ASSERT_EQ(lines[i].runs.size(), 1u);
        EXPECT_EQ(TextOf(lines[i].runs[0]), cases[i].second);
    }
}

namespace {

// Writes the minimal package's parts below folder.
void WriteMinimalParts(const std::string& folder) {
    for (const ZipEntry& e : MinimalPackage()) WriteFile(folder + e.name, e.data);
}

}  // namespace

// A folder holds more entries than the walk reads from the system at once: they are all found,
// and taken in name order (a later cover image replaces an earlier one, and a part met in two
// folders is read twice, in order).
TEST(ZbkPackageReader, AFolderOfManyEntriesIsWalkedWholeInNameOrder) {
    ScratchDir dir;
    WriteMinimalParts(dir.path());
    const std::string big = dir.path() + "media/";
    std::string last;
    for (int i = 0; i < 3000; ++i) {
        char name[96];
        std::snprintf(name, sizeof name, "%04d_%s%s", (i * 7919) % 3000,
                      std::string(48, 'n').c_str(), i % 10 == 3 ? "_coverimage_.png" : ".png");
        WriteFile(big + name, "x");
        if (i % 10 == 3 && big + name > last) last = big + name;
    }
    WriteFile(big + "A/kavel/font.xml", "<kv:font a=\"First\"></kv:font>");
    WriteFile(big + "z/kavel/font.xml", "<kv:font a=\"Last\"></kv:font>");
    ZbkPackageReader reader;
    EXPECT_TRUE(openZbkPackage(reader, dir.path()));
    EXPECT_EQ(reader.package->coverImagePath, last);
    // "kavel/" sorts before "media/".
    EXPECT_EQ(reader.package->fonts.names, (std::vector<std::string>{"Sans", "First", "Last"}));
    closeZbkPackage(reader);
}

// Paths of at most 510 bytes are walked and read, whatever the depth; the walk's path comes back
// whole from a deep folder, so the entries after it keep theirs.
TEST(ZbkPackageReader, PartsAreReadDownToTheLongestPath) {
    for (const size_t length : {size_t(509), size_t(510), size_t(511)}) {
        SCOPED_TRACE(length);
        ScratchDir dir;
        WriteMinimalParts(dir.path());
        fs::remove(dir.path() + "kavel/font.xml");
        // Folders of one to 200 bytes each, down to a "kavel/" whose font part's path is length
        // bytes long. The first sorts before the package's own folders and files.
        const std::string tail = "kavel/font.xml";
        std::string deep = dir.path();
        ASSERT_GE(length, deep.size() + tail.size() + 2);
        for (size_t room = length - tail.size() - deep.size(); room > 0;) {
            // A folder of n bytes takes n + 1 with its '/'; never leave room for less than one.
            size_t n = std::min<size_t>(200, room - 1);
            if (room - (n + 1) == 1) --n;
            deep += std::string(n, deep.size() == dir.path().size() ? 'a' : 'd') + "/";
            room -= n + 1;
        }
        ASSERT_EQ((deep + tail).size(), length);
        WriteFile(deep + tail, "<kv:font a=\"Deep\"></kv:font>");
        WriteFile(dir.path() + "z_coverimage_.png", "x");
        ZbkPackageReader reader;
        EXPECT_EQ(openZbkPackage(reader, dir.path()), length <= 510);
        EXPECT_EQ(reader.package->fonts.names,
                  length <= 510 ? std::vector<std::string>{"Deep"} : std::vector<std::string>{});
        EXPECT_EQ(reader.package->coverImagePath, dir.path() + "z_coverimage_.png");
        closeZbkPackage(reader);
    }
}

// Every folder on the way down stays open while the walk is below it: a tree as deep as the
// longest path allows is walked to its bottom, and the folders after it are still walked.
TEST(ZbkPackageReader, ATreeAsDeepAsPathsAllowIsWalkedToItsBottom) {
    ScratchDir dir;
    WriteMinimalParts(dir.path());
    fs::remove(dir.path() + "kavel/font.xml");
    const std::string tail = "kavel/font.xml";
    ASSERT_LT(dir.path().size() + tail.size() + 2, size_t(510));
    const size_t levels = (510 - dir.path().size() - tail.size()) / 2;
    std::string deep = dir.path();
    for (size_t i = 0; i < levels; ++i) deep += "d/";
    WriteFile(deep + tail, "<kv:font a=\"Deep\"></kv:font>");
    WriteFile(dir.path() + "z/kavel/font.xml", "<kv:font a=\"After\"></kv:font>");
    ZbkPackageReader reader;
    EXPECT_TRUE(openZbkPackage(reader, dir.path()));
    EXPECT_EQ(reader.package->fonts.names, (std::vector<std::string>{"Deep", "After"}));
    closeZbkPackage(reader);
}

// A part is opened by its name in the folder the walk holds: only a regular file that is not
// too large is open, a link is not followed, and a pipe is refused at once (no writer needed).
TEST(ZbkPackageReader, APartFileIsARegularFileOfItsFolder) {
    ScratchDir dir, outside;
    WriteFile(dir.path() + "part.xml", "<a/>");
    WriteFile(outside.path() + "target.xml", "<b/>");
    fs::create_symlink(outside.path() + "target.xml", dir.path() + "link.xml");
    ASSERT_EQ(::mkfifo((dir.path() + "pipe.xml").c_str(), 0600), 0);
    fs::create_directories(dir.path() + "folder.xml");
    {
        std::ofstream(dir.path() + "large.xml", std::ios::binary);
        std::ofstream(dir.path() + "largest.xml", std::ios::binary);
    }
    fs::resize_file(dir.path() + "large.xml", ZbkTagScanner::kMaxPartBytes + 1);
    fs::resize_file(dir.path() + "largest.xml", ZbkTagScanner::kMaxPartBytes);
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const struct {
        const char* name;
        bool open;
        size_t bytes;
    } cases[] = {
        {"part.xml", true, 4},     {"largest.xml", true, ZbkTagScanner::kMaxPartBytes},
        {"large.xml", false, 0},   {"link.xml", false, 0},
        {"pipe.xml", false, 0},    {"folder.xml", false, 0},
        {"missing.xml", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ZbkPartFile part(folder, c.name);
        EXPECT_EQ(part.isOpen(), c.open);
        EXPECT_EQ(part.bytes(), c.bytes);
        // The same file by its path (a pipe opened so would wait for a writer).
        if (std::string_view(c.name) != "pipe.xml") {
            const ZbkPartFile byPath(dir.path() + c.name);
            EXPECT_EQ(byPath.isOpen(), c.open);
            EXPECT_EQ(byPath.bytes(), c.bytes);
        }
    }
    ::close(folder);
}
