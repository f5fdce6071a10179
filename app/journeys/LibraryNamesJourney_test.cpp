// Names in the library and in an export's folder as a user meets them: a folder named with
// place markers and percent signs shows its name and its count as they are, a link under an
// exported or imported note's name is asked about and replaced, never written through, and a
// note whose name is no UTF-8 text is told as such (in the library, on the command line and
// dropped), never as damaged, missing or of a wrong format.

#include <gtest/gtest.h>

#include <QSettings>
#include <filesystem>
#include <string>

#include "kavel_test/Files.h"
#include "kavel_test/Journey.h"
#include "kavel_test/JourneyFiles.h"

namespace {

namespace fs = std::filesystem;

using kavel_test::Control;
using kavel_test::Item;
using kavel_test::Journey;
using kavel_test::Tree;

// A folder "Trip%1" holding two notes and a folder "50%%" holding one, copied in while the
// program is closed: the folder tree names them "Trip%1 (2)" and "50%% (1)".
TEST(LibraryNamesJourney, AFolderNamedWithPlaceMarkersShowsItsNameAndCount) {
    Journey journey;
    journey.passFirstStart();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    const std::string library = journey.profile().dataFolder() + "/Kavel_Data";
    fs::create_directories(library + "/Trip%1");
    fs::create_directories(library + "/50%%");
    fs::copy_file(kavel_test::BlankNoteFile(), library + "/Trip%1/a%2.kvx");
    fs::copy_file(kavel_test::BlankNoteFile(), library + "/Trip%1/b.kvx");
    fs::copy_file(kavel_test::BlankNoteFile(), library + "/50%%/c.kvx");
    journey.startReturning();
    const Control folders = journey.waitControl(
        [](const Control& c) {
            return c.className == "CFolderTreeCtrl" && c.item("Trip%1 (2)") != nullptr &&
                   c.item("50%% (1)") != nullptr;
        },
        "the folders \"Trip%1 (2)\" and \"50%% (1)\" in the folder tree");
    EXPECT_EQ(folders.item("Trip2 (%2)"), nullptr);
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

// File > Export > Google Drive with a dangling link in the drive's folder under the note's name:
// the program asks whether to replace it, and Yes puts the note there in the link's place;
// nothing is written where the link points.
TEST(LibraryNamesJourney, ExportAsksAboutALinkUnderTheNotesNameAndReplacesIt) {
    Journey journey;
    journey.passFirstStart();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    const std::string home = journey.profile().home();
    const std::string drive = home + "/Drive";
    fs::create_directories(drive);
    fs::create_directories(home + "/outside");
    fs::create_symlink(home + "/outside/elsewhere.kvx", drive + "/Trip.kvx");
    fs::copy_file(kavel_test::BlankNoteFile(),
                  journey.profile().dataFolder() + "/Kavel_Data/Trip.kvx");
    {
        QSettings settings(QString::fromStdString(journey.profile().settingsFile()),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("CloudDrive/LocalFolder"), QString::fromStdString(drive));
    }
    journey.startReturning();
    const Control folders = journey.waitControl(
        [](const Control& c) {
            const Item* note = c.className == "CFolderTreeCtrl" ? c.item("Trip") : nullptr;
            return note && !note->rect.empty();
        },
        "the note \"Trip\" in the folder tree");
    journey.click(*folders.item("Trip"), folders);
    journey.menu({"File", "Export", "Google Drive"});
    // The save dialog suggests the note's name in the drive's folder; Return takes it once the
    // dialog has the keyboard (its name box the focus), and the question follows the dialog.
    const Control dialog = journey.waitWindow("Export");
    journey.waitFor(
        [&](const Tree& t) {
            const Control* focus = t.byId(t.focus);
            return t.active == dialog.id && focus && focus->window == dialog.id &&
                   focus->is("QLineEdit") && journey.focusedWindow() == dialog.winId;
        },
        "the Export dialog's name box to have the keyboard");
    journey.key("Return");
    journey.waitWindowGone("Export");
    const std::string asked = journey.answer("Yes");
    EXPECT_NE(asked.find("Trip.kvx"), std::string::npos) << asked;
    journey.waitFor(
        [&](const Tree&) {
            return !fs::is_symlink(drive + "/Trip.kvx") && fs::is_regular_file(drive + "/Trip.kvx");
        },
        "the exported note in the link's place");
    EXPECT_EQ(kavel_test::ReadBytes(drive + "/Trip.kvx"),
              kavel_test::ReadBytes(kavel_test::BlankNoteFile()));
    EXPECT_FALSE(fs::exists(home + "/outside/elsewhere.kvx"));
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

// File > Import with a dangling link in the library under the imported note's name: the
// program asks whether to replace it, and Yes puts the note there in the link's place, listed in
// the library; nothing is written where the link points.
TEST(LibraryNamesJourney, ImportAsksAboutALinkUnderTheNotesNameAndReplacesIt) {
    Journey journey;
    journey.passFirstStart();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    const std::string home = journey.profile().home();
    const std::string library = journey.profile().dataFolder() + "/Kavel_Data";
    fs::create_directories(home + "/outside");
    fs::create_symlink(home + "/outside/elsewhere.kvx", library + "/Trip.kvx");
    fs::copy_file(kavel_test::BlankNoteFile(), home + "/Trip.kvx");
    journey.startReturning();
    journey.menu({"File", "Import", "Kavel files"});
    journey.waitWindow("Import");
    journey.type(home + "/Trip.kvx");
    journey.key("Return");
    journey.waitWindowGone("Import");
    const std::string asked = journey.answer("Yes");
    EXPECT_NE(asked.find("Trip.kvx"), std::string::npos) << asked;
    journey.waitFor(
        [&](const Tree&) {
            return !fs::is_symlink(library + "/Trip.kvx") &&
                   fs::is_regular_file(library + "/Trip.kvx");
        },
        "the imported note in the link's place");
    journey.waitControl(
        [](const Control& c) {
            const Item* note = c.className == "CFolderTreeCtrl" ? c.item("Trip") : nullptr;
            return note && !note->rect.empty();
        },
        "the note \"Trip\" in the folder tree");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    EXPECT_EQ(kavel_test::ReadBytes(library + "/Trip.kvx"),
              kavel_test::ReadBytes(kavel_test::BlankNoteFile()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(home + "/outside/elsewhere.kvx")));
    EXPECT_EQ(journey.query("SELECT count(*) FROM Files WHERE path = '" + library + "/Trip.kvx'"),
              (std::vector<std::vector<std::string>>{{"1"}}));
}

// Waits for a notice box over the program (the start's busy veil may come first).
void WaitNotice(Journey& journey) {
    journey.waitControl(
        [](const Control& c) { return c.isWindow() && c.modal && c.is("COneButtonDialog"); },
        "a notice box", Journey::kStartTimeoutMs);
}

// A note whose file name is Latin-1 (copied from an old drive), in the library and named on the
// command line: the box says its name cannot be handled, never that it is damaged or missing.
TEST(LibraryNamesJourney, ANoteNamedInLatin1IsToldAsANameThatCannotBeHandled) {
    Journey journey;
    journey.passFirstStart();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    const std::string home = journey.profile().home();
    const std::string library = journey.profile().dataFolder() + "/Kavel_Data";
    fs::copy_file(kavel_test::BlankNoteFile(), library + "/caf\xE9.kvx");
    fs::copy_file(kavel_test::BlankNoteFile(), library + "/Plain.kvx");

    ASSERT_TRUE(journey.start());
    WaitNotice(journey);
    std::string said = journey.answer("OK");
    EXPECT_NE(said.find("cannot be handled"), std::string::npos) << said;
    EXPECT_EQ(said.find("Failed to create the configuration data"), std::string::npos) << said;
    journey.waitLibrary();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    EXPECT_EQ(journey.query("SELECT name FROM Files WHERE IsFolder = 0 AND deleted = 0"),
              (std::vector<std::vector<std::string>>{{"Plain.kvx"}}));

    // Named on the command line.
    fs::remove(library + "/caf\xE9.kvx");
    const std::string named = home + "/Caf\xE9 notes.kvx";
    fs::copy_file(kavel_test::BlankNoteFile(), named);
    ASSERT_TRUE(journey.start({named}));
    WaitNotice(journey);
    said = journey.answer("OK");
    EXPECT_NE(said.find("cannot be handled"), std::string::npos) << said;
    EXPECT_EQ(said.find("does not exist"), std::string::npos) << said;
    journey.waitLibrary();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    EXPECT_TRUE(fs::exists(named));
}

// Notes dropped on a library folder from a file manager, one of them named in Latin-1: the box
// names it (with a replacement character) as a name that cannot be handled, never as a file of a
// wrong format, and the other note is imported into the folder.
TEST(LibraryNamesJourney, ANoteNamedInLatin1DroppedOnTheLibraryIsToldAsSuch) {
    Journey journey;
    journey.passFirstStart();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    const std::string home = journey.profile().home();
    const std::string library = journey.profile().dataFolder() + "/Kavel_Data";
    fs::create_directories(library + "/Inbox");
    fs::copy_file(kavel_test::BlankNoteFile(), library + "/Inbox/Plain.kvx");
    const std::string drive = home + "/old drive";
    fs::create_directories(drive);
    fs::copy_file(kavel_test::BlankNoteFile(), drive + "/caf\xE9.kvx");
    fs::copy_file(kavel_test::BlankNoteFile(), drive + "/Whole.kvx");

    journey.startReturning();
    const Control folders = journey.waitFolderTree({"Inbox (1)"});
    journey.dropFiles(folders.shownItem("Inbox (1)")->rect.center(),
                      {drive + "/caf\xE9.kvx", drive + "/Whole.kvx"});
    WaitNotice(journey);
    const std::string said = journey.answer("OK");
    EXPECT_NE(said.find("cannot be handled"), std::string::npos) << said;
    EXPECT_NE(said.find("caf\xEF\xBF\xBD.kvx"), std::string::npos) << said;
    EXPECT_EQ(said.find("Invalid file format"), std::string::npos) << said;
    journey.waitFolderTree({"Inbox (2)"});
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    EXPECT_TRUE(fs::is_regular_file(library + "/Inbox/Whole.kvx"));
    EXPECT_EQ(journey.query("SELECT name FROM Files WHERE IsFolder = 0 AND deleted = 0 AND "
                            "FolderPath LIKE '%/Inbox/' ORDER BY name"),
              (std::vector<std::vector<std::string>>{{"Plain.kvx"}, {"Whole.kvx"}}));
    EXPECT_TRUE(fs::exists(drive + "/caf\xE9.kvx"));
}

// A note named in Latin-1 copied into the library while the program runs: a box names it as a
// name that cannot be handled, once, and the library lists the other note copied beside it.
TEST(LibraryNamesJourney, ANoteNamedInLatin1CopiedInWhileTheProgramRunsIsToldAsSuch) {
    Journey journey;
    journey.passFirstStart();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    const std::string library = journey.profile().dataFolder() + "/Kavel_Data";
    fs::create_directories(library + "/Inbox");
    fs::copy_file(kavel_test::BlankNoteFile(), library + "/Inbox/Plain.kvx");
    journey.startReturning();
    journey.waitFolderTree({"Inbox (1)"});
    fs::copy_file(kavel_test::BlankNoteFile(), library + "/Inbox/caf\xE9.kvx");
    fs::copy_file(kavel_test::BlankNoteFile(), library + "/Inbox/Whole.kvx");
    WaitNotice(journey);
    const std::string said = journey.answer("OK");
    EXPECT_NE(said.find("cannot be handled"), std::string::npos) << said;
    EXPECT_NE(said.find("caf\xEF\xBF\xBD.kvx"), std::string::npos) << said;
    journey.waitFolderTree({"Inbox (2)"});
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    EXPECT_EQ(journey.query("SELECT name FROM Files WHERE IsFolder = 0 AND deleted = 0 AND "
                            "FolderPath LIKE '%/Inbox/' ORDER BY name"),
              (std::vector<std::vector<std::string>>{{"Plain.kvx"}, {"Whole.kvx"}}));
}

}  // namespace
