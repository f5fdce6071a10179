/*
 * Turns VML path text into a list of typed commands and checks each stage of it. normalize
 * replaces command letters by numbered codes such as #001, and makePathInfoList splits the result
 * into items, reads their values in groups and gives each item an object of the class for its
 * code. Make wraps that call for texts that must read, and Describe renders the list as short
 * strings that tables can compare. The final tests tie the codes to their positions in COMMANDS
 * and to their classes.
 */
#include "vector/pathdata/VPathDataCmd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "vector/pathdata/VPathDataAngleEllipse.h"
#include "vector/pathdata/VPathDataArc.h"
#include "vector/pathdata/VPathDataMoveLineCurve.h"
#include "vector/pathdata/VPathDataQuadrant.h"

namespace {

using namespace Vectorix;

std::unique_ptr<PathInfoList> Make(const std::string& text) {
    std::unique_ptr<PathInfoList> list;
    const VStatus s = VPathDataCmd::makePathInfoList(text, list);
    // Only the status is checked here. The list can still be null, as it is for an empty text, so
    // callers assert on it where they need one.
    EXPECT_TRUE(s.ok()) << text << ": " << s.message();
    return list;
}

// "code:group;group" per item, groups as the values of its points, e.g. "#002:21600,0;21600,21600".
template <class C>
std::string PointGroups(const VPathDataBase* data) {
    std::string out;
    const auto* c = dynamic_cast<const C*>(data);
    // The question mark makes an item of the wrong class fail the text comparison, without a cast
    // result being dereferenced.
    if (!c) return "?";
    for (const PointGroup& g : c->getGroups()) {
        if (!out.empty()) out += ";";
        out += std::to_string(static_cast<int>(g.x)) + "," + std::to_string(static_cast<int>(g.y));
    }
    // Values that contain references are kept as text and not as points: l@1,@2 has no groups and
    // prints f=@1,@2.
    if (!c->getFormulaText().empty()) out += "f=" + c->getFormulaText();
    return out;
}

std::vector<std::string> Describe(const PathInfoList& list) {
    std::vector<std::string> out;
    for (const auto& item : list.items) {
        std::string d = item->key;
        const VPathDataBase* data = item->data.get();
        // Points are printed for these four codes; other items show their bare code, so the table
        // does not check their values.
        if (item->key == "#001")
            d += ":" + PointGroups<VPathDataMoveTo>(data);
        else if (item->key == "#002")
            d += ":" + PointGroups<VPathDataLineTo>(data);
        else if (item->key == "#017")
            d += ":" + PointGroups<VPathDataEllipticalQaudrantX>(data);
        else if (item->key == "#019")
            d += ":" + PointGroups<VPathDataQuadraticbezier>(data);
        out.push_back(d);
    }
    return out;
}

TEST(VPathDataCmd, Tokenizer) {
    using V = std::vector<std::string>;
    struct Case {
        const char* text;
        V items;
    };
    // Commands that take values vanish when no full group is left, as m does in "ml10,10", while
    // x, e, nf and ns stay without any. A lone comma does count as a group: "m,l21600,21600" moves
    // to 0,0. Text that already uses the numbered codes is accepted too.
    const Case cases[] = {
        {"m0,0l21600,0,21600,21600xe", {"#001:0,0", "#002:21600,0;21600,21600", "#007", "#008"}},
        {"m,l21600,21600e", {"#001:0,0", "#002:21600,21600", "#008"}},
        {"M0,0L10,10", {"#001:0,0", "#002:10,10"}},
        {"M 0,0 L 10,10 X E", {"#001:0,0", "#002:10,10", "#007", "#008"}},
        {"m 10 20", {}},  // one value "1020": the partial group is dropped
        {"m 10 20,5", {"#001:1020,5"}},
        {"nfns", {"#009", "#010"}},
        {"ha1,2,3,4l5,5", {"#002:5,5"}},
        {"hi1hh2hg3l1,2", {"#002:1,2"}},
        {"qx1,1", {"#017:1,1"}},
        {"ml10,10", {"#002:10,10"}},
        {"l@1,@2", {"#002:f=@1,@2"}},
        {"l10,10,20", {"#002:10,10"}},  // trailing partial group dropped
        {"l5pt", {}},                   // "t" is a command: '5p' then an empty rmove
        {"qb5,5,10,10", {"#019:5,5;10,10"}},
        {"   ", {}},
        {"xyz", {"#007"}},  // y and z ride along with x, which takes no values
        {"1,2,3", {}},
        {"#001;5,5", {"#001:5,5"}},
        {"#9999", {}},
    };
    for (const Case& c : cases) {
        auto list = Make(c.text);
        ASSERT_NE(list, nullptr) << c.text;
        EXPECT_EQ(Describe(*list), c.items) << c.text;
        for (const auto& item : list->items) EXPECT_NE(item->data, nullptr) << c.text;
    }
}

TEST(VPathDataCmd, EmptyTextGivesNoList) {
    // The list starts out filled, so the null afterwards shows that the call resets it.
    std::unique_ptr<PathInfoList> list = std::make_unique<PathInfoList>();
    EXPECT_TRUE(VPathDataCmd::makePathInfoList("", list).ok());
    EXPECT_EQ(list, nullptr);
}

TEST(VPathDataCmd, Normalize) {
    EXPECT_EQ(VPathDataCmd::normalize("M 0,0 L 10,10 X E"), "#001;0,0#002;10,10#007;#008;");
    // Units made of command letters are broken apart.
    EXPECT_EQ(VPathDataCmd::normalize("l5pt"), "#002;5p#004;");
    EXPECT_EQ(VPathDataCmd::normalize("l2cm"), "#002;2#003;#001;");
    EXPECT_EQ(VPathDataCmd::normalize("l1em"), "#002;1#008;#001;");
    // Two-letter words before their letters.
    EXPECT_EQ(VPathDataCmd::normalize("qxaewa"), "#017;#011;#015;");
}

TEST(VPathDataCmd, UnreadableValueFails) {
    std::unique_ptr<PathInfoList> list = std::make_unique<PathInfoList>();
    // z is no command letter, so it stays in the text as the first value of l and cannot be read
    // as a number. The valid move before it is lost too, and the list passed in is reset to null.
    const VStatus s = VPathDataCmd::makePathInfoList("m0,0lz,5", list);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.message(), "Unable to format [z] as a number!");
    EXPECT_EQ(list, nullptr);
}

TEST(VPathDataCmd, CodesRunWithoutGaps) {
    std::set<std::string> words;
    for (size_t i = 0; i < VPathDataCmd::COMMANDS.size(); ++i) {
        char code[32];
        std::snprintf(code, sizeof code, "#%03zu", i + 1);
        // The code is the position plus one, padded to three digits: index 0 has #001 and index 25
        // has #026. Inserting a command in the middle would shift the codes after it.
        EXPECT_EQ(VPathDataCmd::COMMANDS[i].code, code);
        words.insert(std::string(VPathDataCmd::COMMANDS[i].word));
    }
    // A set merges duplicates, so this counts different words.
    EXPECT_EQ(words.size(), 28u);
    EXPECT_EQ(VPathDataCmd::COMMANDS[25].word, "hg");
    EXPECT_EQ(VPathDataCmd::COMMANDS[26].word, "hh");
}

TEST(VPathDataCmd, EveryCommandHasItsClass) {
    // The commands stand in the order of their codes, #001 to #019, each with one full group where
    // it takes values: two numbers for m, six for c and eight for at. The two literals are joined
    // without a gap.
    auto list = Make(
        "m1,1l1,1c1,1,1,1,1,1t1,1r1,1v1,1,1,1,1,1xenfnsae1,1,1,1,1,1al1,1,1,1,1,1"
        "at1,1,1,1,1,1,1,1ar1,1,1,1,1,1,1,1wa1,1,1,1,1,1,1,1wr1,1,1,1,1,1,1,1qx1,1qy1,1qb1,1");
    // The loop indexes a fixed array of 19 pointers, so a different count has to stop the test
    // here.
    ASSERT_EQ(list->items.size(), 19u);
    const VPathDataBase* d[19];
    for (size_t i = 0; i < 19; ++i) {
        char code[32];
        std::snprintf(code, sizeof code, "#%03zu", i + 1);
        EXPECT_EQ(list->items[i]->key, code);
        // The pointers are borrowed from list, which stays alive to the end of the test.
        d[i] = list->items[i]->data.get();
    }
    // Position n holds the class for code n + 1. The cast would also accept a class derived from
    // the one named.
    EXPECT_TRUE(dynamic_cast<const VPathDataMoveTo*>(d[0]));
    EXPECT_TRUE(dynamic_cast<const VPathDataLineTo*>(d[1]));
    EXPECT_TRUE(dynamic_cast<const VPathDataCurveTo*>(d[2]));
    EXPECT_TRUE(dynamic_cast<const VPathDataRMoveTo*>(d[3]));
    EXPECT_TRUE(dynamic_cast<const VPathDataRLineTo*>(d[4]));
    EXPECT_TRUE(dynamic_cast<const VPathDataRCurveTo*>(d[5]));
    EXPECT_TRUE(dynamic_cast<const VPathDataClose*>(d[6]));
    EXPECT_TRUE(dynamic_cast<const VPathDataEnd*>(d[7]));
    EXPECT_TRUE(dynamic_cast<const VPathDataNoFill*>(d[8]));
    EXPECT_TRUE(dynamic_cast<const VPathDataNoStroke*>(d[9]));
    EXPECT_TRUE(dynamic_cast<const VPathDataAngleEllipseTo*>(d[10]));
    EXPECT_TRUE(dynamic_cast<const VPathDataAngleEllipse*>(d[11]));
    EXPECT_TRUE(dynamic_cast<const VPathDataArcTo*>(d[12]));
    EXPECT_TRUE(dynamic_cast<const VPathDataArc*>(d[13]));
    EXPECT_TRUE(dynamic_cast<const VPathDataClockWiseArcTo*>(d[14]));
    EXPECT_TRUE(dynamic_cast<const VPathDataClockWiseArc*>(d[15]));
    EXPECT_TRUE(dynamic_cast<const VPathDataEllipticalQaudrantX*>(d[16]));
    EXPECT_TRUE(dynamic_cast<const VPathDataEllipticalQaudrantY*>(d[17]));
    EXPECT_TRUE(dynamic_cast<const VPathDataQuadraticbezier*>(d[18]));
}

}  // namespace
