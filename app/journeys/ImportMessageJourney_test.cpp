// File > Import with a file that claims to be a PDF and is not: the box says the conversion
// failed and names the file.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "kavel_test/Journey.h"

namespace {

using kavel_test::Journey;

TEST(ImportMessageJourney, AFileThatIsNoPdfIsNamedInTheFailureBox) {
    Journey journey;
    journey.passFirstStart();
    const std::string path = journey.profile().home() + "/Holiday plans.pdf";
    std::ofstream(path) << std::string(3000, '\x7f');
    journey.menu({"File", "Import", "Kavel files"});
    journey.waitWindow("Import");
    journey.type(path);
    journey.key("Return");
    journey.waitWindowGone("Import");
    const std::string said = journey.answer("OK");
    EXPECT_NE(said.find("PDF Convert Fail"), std::string::npos) << said;
    EXPECT_NE(said.find("Holiday plans.pdf"), std::string::npos) << said;
    EXPECT_EQ(said.find("Covert"), std::string::npos) << said;
    EXPECT_EQ(journey.query("SELECT count(*) FROM Files WHERE IsFolder = 0")[0][0], "0");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace
