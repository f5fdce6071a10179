// Where the file dialogs open as a user meets them: File > Import starts in the user's home,
// not in the folder the program was started from, and the next import starts where the user
// imported from last, also after a restart.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kavel_test/Journey.h"
#include "kavel_test/JourneyFiles.h"

namespace file_dialog_journey {

namespace fs = std::filesystem;

using kavel_test::Control;
using kavel_test::Journey;

// The folder the open "Import" dialog shows (its "Look in" box).
std::string ImportDialogFolder(Journey& journey) {
    const Control window = journey.waitWindow("Import");
    const Control lookIn = journey.waitControl(
        [&](const Control& c) {
            return c.window == window.id && c.name == "lookInCombo" && !c.text.empty();
        },
        "the import dialog's folder box");
    return lookIn.text;
}

TEST(FileDialogJourney, ImportStartsAtHomeThenWhereTheUserImportedFromLast) {
    Journey journey;
    journey.passFirstStart();
    const std::string home = journey.profile().home();
    const std::string trips = home + "/Trips";
    fs::create_directories(trips);
    fs::copy_file(kavel_test::BlankNoteFile(), trips + "/Coast.kvx");
    journey.menu({"File", "Import", "Kavel files"});
    EXPECT_EQ(ImportDialogFolder(journey), home);
    journey.type(trips + "/Coast.kvx");
    journey.key("Return");
    journey.waitWindowGone("Import");
    journey.waitFor(
        [&](const kavel_test::Tree&) { return fs::exists(journey.libraryFolder() + "/Coast.kvx"); },
        "the imported note in the library");
    // The next import starts in the folder of the last, after a restart too.
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    journey.startReturning();
    journey.menu({"File", "Import", "Kavel files"});
    EXPECT_EQ(ImportDialogFolder(journey), trips);
    journey.key("Escape");
    journey.waitWindowGone("Import");
    // A remembered folder that has gone: home again.
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    fs::remove_all(trips);
    journey.startReturning();
    journey.menu({"File", "Import", "Kavel files"});
    EXPECT_EQ(ImportDialogFolder(journey), home);
    journey.key("Escape");
    journey.waitWindowGone("Import");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace file_dialog_journey
