// Every string id the program's windows ask the string table for is in it: the sources are read
// for the calls that name an id (a number, or a named constant defined beside the call), and each
// id found must give a text.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Common/KavelDialog.h"
#include "FileManager/EditCoverListCtrl.h"
#include "SourceScan.h"

namespace {

using namespace kavel_source_scan;

struct StringUse {
    int id;
    std::string where;
    // Asked of the edit-cover dialog's table, which falls back on its own texts.
    bool editCover;
};

struct StringScanResult {
    std::vector<StringUse> uses;
    std::vector<std::string> unresolved;
};

// Calls of the string table whose argument is an id: a number, or a constant (kName, ID_NAME,
// Class::kName, possibly indexed) defined in the same file, its header or, for a class's
// constant, any header.
StringScanResult ScanStringUses() {
    StringScanResult result;
    static const std::regex idArgument(R"(\s*(\d+|[A-Za-z_]\w*(?:::\w+)*)\s*(\[[^\]]*\])?\s*)");
    for (const auto& [path, text] : ProgramSources()) {
        const std::string where = Relative(path);
        for (const char* function : {"KavelString", "EditCoverString"}) {
            const bool editCover = std::string(function) == "EditCoverString";
            for (const std::string& call : CallArguments(text, function)) {
                std::smatch match;
                if (!std::regex_match(call, match, idArgument)) continue;
                const std::string argument = match[1].str();
                // A parameter or a table row: the caller's id is not in sight here.
                if (!std::isdigit(static_cast<unsigned char>(argument[0])) &&
                    !IsConstantName(argument))
                    continue;
                const std::vector<int> ids = ResolveIds(argument, path);
                if (ids.empty()) result.unresolved.push_back(where + ": " + argument);
                for (int id : ids) result.uses.push_back({id, where, editCover});
            }
        }
    }
    return result;
}

TEST(StringTableTest, EveryStringIdTheProgramNamesHasAText) {
    const StringScanResult scan = ScanStringUses();
    EXPECT_TRUE(scan.unresolved.empty()) << ::testing::PrintToString(scan.unresolved);
    std::set<int> ids;
    for (const StringUse& use : scan.uses) {
        ids.insert(use.id);
        const QString text = use.editCover ? EditCoverString(use.id) : KavelString(use.id);
        EXPECT_FALSE(text.isEmpty()) << "string " << use.id << " asked for in " << use.where;
    }
    // The scan finds the program's calls: the clip-art chooser's title and tabs, the sync
    // chooser's labels (a constant table) and the message boxes' buttons are among them.
    for (int id : {3415, 59462, 59463, 2130, 2182, 32984, 59441, 59442})
        EXPECT_TRUE(ids.count(id)) << id;
    EXPECT_GT(ids.size(), 150u);
}

TEST(StringTableTest, TheClipArtChooserTextsAreTheTableOnes) {
    EXPECT_EQ(KavelString(3415), QStringLiteral("Illustration"));
    EXPECT_EQ(KavelString(59462), QStringLiteral("Clip art"));
    EXPECT_EQ(KavelString(59463), QStringLiteral("Shape"));
    EXPECT_EQ(KavelString(2108), QStringLiteral("Folder"));
    EXPECT_EQ(KavelString(2032), QStringLiteral("Add"));
    // An id the table does not hold gives no text.
    EXPECT_TRUE(KavelString(1).isEmpty());
}

}  // namespace
