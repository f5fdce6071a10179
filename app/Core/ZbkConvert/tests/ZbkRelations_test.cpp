// The relationship part's reader finds and reads its tags itself: its targets must be those the
// generic scan gives with a handler doing what the reader's handler does, for every part, clean
// or malformed.

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ZbkFixture.h"
#include "ZbkPackageReader/ZbkPackageReader.h"
#include "ZbkTagScanner/ZbkTagScanner.h"

// The helpers in a namespace of their own: the tests are built as one unit.
namespace zbk_relations_test {
namespace {

using namespace ZbkConvert;
using ZbkTest::ScratchDir;
using ZbkTest::WriteFile;

// A list as the generic scan fills it: a start of "Relationship" sets the current target to its
// last "Target" value (empty without one), an end appends the current target.
struct Expected {
    ZbkRelationList list;
};

Expected GenericScan(const std::string& path) {
    Expected e;
    e.list.currentTarget = "old";
    ZbkTagHandlers h;
    h.onStart = [&e](std::string_view name, const ZbkElement& element) {
        if (name != "Relationship") return;
        e.list.currentTarget.clear();
        for (size_t i = 0; i < element.count; ++i)
            if (element.attributes[i].name == "Target")
                e.list.currentTarget.assign(element.attributes[i].value);
    };
    h.onEnd = [&e](std::string_view name, std::string_view) {
        if (name == "Relationship") e.list.targets.push_back(e.list.currentTarget.view());
    };
    scanZbkFile(path, h);
    return e;
}

std::vector<std::string> Targets(const ZbkTargets& targets) {
    return std::vector<std::string>(targets.begin(), targets.end());
}

// Reads the part at path both ways and compares the lists; returns the targets read.
std::vector<std::string> ExpectSameAsGeneric(const std::string& path, const std::string& part) {
    WriteFile(path, part);
    const Expected expected = GenericScan(path);
    ZbkRelationList list;
    list.currentTarget = "old";
    parseZbkRelations(path, list);
    EXPECT_EQ(Targets(list.targets), Targets(expected.list.targets));
    EXPECT_EQ(list.currentTarget.view(), expected.list.currentTarget.view());
    return Targets(list.targets);
}

std::string Rel(const std::string& attributes) {
    return "<Relationship" + attributes + "/>";
}

TEST(ZbkRelations, TagsReadAsTheGenericScanReadsThem) {
    const std::string k95(95, 'n'), k96(96, 'n');
    // Names cut to 95 bytes back up over continuation bytes: after a lead byte that stands
    // just past "Target" or "Relationship", the cut name is that word.
    const std::string cont90(90, '\x80');
    const std::string lead89 = "\xC3" + std::string(89, '\x80');
    std::vector<std::string> tags = {
        Rel(" Id=\"rId1\" Type=\"drawhistory\" Target=\"history/page1.xml\""),
        Rel(" Target=\"a\" Target=\"b\""),
        Rel(" Target=\"\""),
        Rel(" Id=\"x\""),
        Rel(""),
        Rel(" "),
        "<Relationship>",
        "<Relationship >",
        "<Relationship Target=\"a\">",
        "<Relationship Target=\"a\" >",
        "<Relationship Target=\"a\" / >",
        "<Relationship Target=\"a\"/ >",
        "<Relationship Target=\"a\"//>",
        "<Relationship Target=\"a\" x/>",
        "<Relationship x Target=\"a\"/>",
        "<Relationship?Target=\"a\"/>",
        "<Relationship\tTarget=\"a\"/>",
        "<Relationship\nTarget=\"a\"/>",
        "<RelationshipTarget=\"a\"/>",
        "<Relationships Target=\"a\"/>",
        "<relationship Target=\"a\"/>",
        "<x:Relationship Target=\"a\"/>",
        Rel("   Target=\"a\"    Id=\"b\"   "),
        Rel(" Target=\"a\"Id=\"b\""),
        Rel(" Target =\"a\""),
        Rel(" Target= \"a\""),
        Rel(" Target = \"a\""),
        Rel(" Target='a'"),
        Rel(" Target=a"),
        Rel(" Target=\"a"),
        Rel(" Target=\"a>b\""),
        Rel(" Target=\"a=b\" Id=\"c=d\""),
        Rel(" Target=\"a\" x="),
        Rel(" Target=\"a\" x=\""),
        Rel(" Target=\"a\" =\"b\""),
        Rel(" Target=\"a\" \"b\"=\"c\""),
        Rel(" Ta\"rget=\"a\""),
        Rel(" xTarget=\"a\""),
        Rel(" Targetx=\"a\""),
        Rel(" target=\"a\""),
        Rel(" a/b=\"c\" Target=\"d\""),
        Rel(" Target=\"a\r\nb\""),
        Rel(" Target=\"a\rb\""),
        Rel(" Tar" + std::string(1, '\0') + "get=\"a\""),
        Rel(" Target=\"a" + std::string(1, '\0') + "b\""),
        "<Relation" + std::string(1, '\0') + "ship Target=\"a\"/>",
        Rel(" Target=\"" + std::string(127, 'v') + "\""),
        Rel(" Target=\"" + std::string(128, 'v') + "\""),
        Rel(" Target=\"" + std::string(126, 'v') + "\xC3\xA9\""),
        Rel(" Target=\"" + std::string(1600, 'v') + "\""),
        Rel(" Target=\"v" + std::string(1600, '\x80') + "\""),
        Rel(" " + k95 + "=\"a\" Target=\"b\""),
        Rel(" " + k96 + "=\"a\" Target=\"b\""),
        Rel(" Target" + cont90 + "=\"a\""),
        Rel(" Target" + lead89 + "=\"a\""),
        Rel(" Target" + lead89 + "x=\"a\""),
        "<Relationship" + cont90 + " Target=\"a\"/>",
        "<Relationship" + lead89 + " Target=\"a\"/>",
        "<Relationship" + lead89 + std::string(10, '\x80') + " Target=\"a\"/>",
        "</Relationship>",
        "</Relationship >",
        "</Relationship x=\"y\">",
        "</Relationship x=y>",
        "</Relationship/>",
        "</Relationships>",
        "<?Relationship Target=\"a\"?>",
        "<!-- <Relationship Target=\"a\"/> -->",
        "<Relationship Target=\"a\"<Relationship Target=\"b\"/>",
    };
    // Many attributes: the generic split keeps the first 384.
    for (size_t count : {383, 384, 385, 400}) {
        std::string attributes;
        for (size_t i = 1; i < count; ++i) attributes += " a=\"" + std::to_string(i) + "\"";
        tags.push_back(Rel(attributes + " Target=\"last\""));
    }
    // Tags across the split's window and block sizes.
    for (size_t n = 50; n <= 132; ++n) {
        const std::string clean = Rel(" Id=\"\" Target=\"t\"");
        if (n < clean.size()) continue;
        tags.push_back(Rel(" Id=\"" + std::string(n - clean.size(), 'i') + "\" Target=\"t\""));
        tags.push_back(Rel(" Target=\"" + std::string(n - clean.size(), 'i') + "\" Id=\"\""));
    }

    ScratchDir dir;
    const std::string path = dir.path() + "kavel.xml.rels";
    for (const std::string& tag : tags) {
        SCOPED_TRACE(tag.substr(0, 120));
        // Alone, after a clean tag (whose target a failed tag must not change), and before an
        // end tag that appends the current target.
        ExpectSameAsGeneric(path, "<Relationships>" + tag + "</Relationships>");
        ExpectSameAsGeneric(path, Rel(" Target=\"before\"") + "\n" + tag + "</Relationship>");
        ExpectSameAsGeneric(path, "</Relationship>" + tag);
        // Cut short: the part ends within the tag.
        for (size_t cut : {size_t(1), size_t(2), tag.size() / 2})
            if (cut < tag.size()) ExpectSameAsGeneric(path, tag.substr(0, tag.size() - cut));
    }
    // A few results the comparison rests on, told by hand.
    EXPECT_EQ(ExpectSameAsGeneric(path, Rel(" Id=\"r\" Target=\"a\" Target=\"b\"")),
              (std::vector<std::string>{"b"}));
    EXPECT_EQ(ExpectSameAsGeneric(path, Rel(" Target=\"a\"Id=\"b\"") + Rel(" xTarget=\"c\"")),
              (std::vector<std::string>{""}));
    EXPECT_EQ(ExpectSameAsGeneric(path, "<Relationship Target=\"a\"></Relationship>"),
              (std::vector<std::string>{"a"}));
    EXPECT_EQ(ExpectSameAsGeneric(path, Rel(" Target" + lead89 + "=\"a\"")),
              (std::vector<std::string>{"a"}));
}

// The part read in several reads: tags across the reads' edges, and a CR LF split by one.
TEST(ZbkRelations, TagsAcrossReadsAsTheGenericScan) {
    ScratchDir dir;
    const std::string path = dir.path() + "kavel.xml.rels";
    const std::string tag = Rel(" Id=\"rId7\" Type=\"drawhistory\" Target=\"history/page7.xml\"");
    constexpr size_t kRead = 64 * 1024;
    for (size_t back = 0; back <= tag.size() + 2; ++back) {
        SCOPED_TRACE(back);
        std::string part = Rel(" Target=\"first\"");
        part.append(kRead - back - part.size(), ' ');
        part += tag + "\r\n" + tag;
        ExpectSameAsGeneric(path, part);
        std::string crlf = part;
        crlf.insert(kRead - 1, "\r\n");
        ExpectSameAsGeneric(path, crlf);
        std::string value = part;
        value.insert(kRead - back + tag.find("page7"), "\r\n");
        ExpectSameAsGeneric(path, value);
    }
    // A tag longer than a read, one left open to the part's end, one whose '>' comes in a
    // read after it began, and one split by many NUL bytes.
    ExpectSameAsGeneric(
        path, Rel(" Target=\"a\"") + "<Relationship Target=\"" + std::string(3 * kRead, 'v'));
    ExpectSameAsGeneric(path, Rel(" Target=\"a\"") + "<Relationship Target=\"b\" x" +
                                  std::string(2 * kRead, ' ') + "/>" + Rel(" Target=\"c\""));
    ExpectSameAsGeneric(path, Rel(" Target=\"" + std::string(3 * kRead, 'v') + "\" Id=\"x\"") +
                                  Rel(" Target=\"after\""));
    ExpectSameAsGeneric(path, "<Relationship Tar" + std::string(2 * kRead, '\0') + "get=\"a\"/>" +
                                  Rel(" Target=\"b\""));
}

// Random mutations of a clean part, which the reader must read as the generic scan does.
TEST(ZbkRelations, MutatedPartsAsTheGenericScan) {
    std::string clean = "<?xml version=\"1.0\"?>\n<Relationships>";
    for (int i = 0; i < 12; ++i)
        clean +=
            Rel(" Id=\"rId" + std::to_string(i) + "\" Type=\"drawhistory\" Target=\"history/page" +
                std::to_string(i) + ".xml\"");
    clean += "</Relationships>";
    std::string alphabet = "<>=\" /\r\n\tTx\x80?";
    alphabet.push_back('\0');
    const std::vector<std::string> pieces = {
        "Target=\"", "</Relationship>", "<Relationship ", "\"/>", "=\"", "Relationship"};
    std::mt19937 random(141);
    ScratchDir dir;
    const std::string path = dir.path() + "kavel.xml.rels";
    for (int round = 0; round < 3000; ++round) {
        std::string part = clean;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < edits; ++k) {
            const size_t at = random() % (part.size() + 1);
            switch (random() % 4) {
                case 0:
                    if (at < part.size()) part[at] = alphabet[random() % alphabet.size()];
                    break;
                case 1:
                    part.insert(at, 1, alphabet[random() % alphabet.size()]);
                    break;
                case 2:
                    part.erase(at, 1 + random() % 3);
                    break;
                default:
                    part.insert(at, pieces[random() % pieces.size()]);
                    break;
            }
        }
        SCOPED_TRACE(round);
        ExpectSameAsGeneric(path, part);
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace zbk_relations_test
