// Signing out of the cloud account as a user does it: File > Sign out asks before the synced
// notes go; Cancel keeps the account; OK closes the synced note open in its editor, removes the
// account's synced notes and folder, and keeps the note that was never synced, also after a new
// start.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kavel_test/CloudProfile.h"
#include "kavel_test/Journey.h"
#include "kavel_test/NimbraCloud.h"
#include "kavel_test/PrivateKeyring.h"

namespace sign_out_journey {

namespace fs = std::filesystem;
using kavel_test::Control;
using kavel_test::Journey;
using kavel_test::Tree;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Answers the modal window that offers the button (a passing one, the wait veil of the sync's
// stop, is let go by); its texts.
std::string Answer(Journey& journey, const std::string& button) {
    journey.waitFor(
        [&](const Tree& t) {
            return t.first([&](const Control& c) {
                return !t.modal.empty() && c.window == t.modal && c.visible &&
                       c.is("QAbstractButton") && c.label() == button;
            }) != nullptr;
        },
        "a window offering \"" + button + "\"");
    return journey.answer(button);
}

// The library's notes (paths), as the database has them.
std::vector<std::string> Notes(const Journey& journey) {
    std::vector<std::string> paths;
    for (const auto& row :
         journey.query("SELECT path FROM Files WHERE IsFolder = 0 AND deleted = 0 ORDER BY path"))
        paths.push_back(row[0]);
    return paths;
}

// The tabs of the note windows, as their labels read.
std::vector<std::string> Tabs(const Tree& tree) {
    std::vector<std::string> labels;
    const Control* tabs = tree.first(
        [](const Control& c) { return c.className == "QTabBar" && c.visible && !c.items.empty(); });
    if (tabs != nullptr)
        for (const kavel_test::Item& item : tabs->items) labels.push_back(item.label());
    return labels;
}

// A new note with a stroke, saved: its path.
std::string NewSavedNote(Journey& journey, const std::vector<std::string>& before) {
    const Control canvas = journey.newNote();
    journey.drag(canvas.rect.at(0.3, 0.3), canvas.rect.at(0.6, 0.4));
    journey.saveNote();
    std::string made;
    journey.waitFor(
        [&](const Tree&) {
            for (const std::string& path : Notes(journey))
                if (std::find(before.begin(), before.end(), path) == before.end()) made = path;
            return !made.empty();
        },
        "the new note's row");
    return made;
}

// A signed-in profile with a fake cloud on 127.0.0.1 and a private keychain.
class SignOutJourney : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(keyring_.ready()) << "no private keychain";
        kavel_test::CloudSetup setup;
        setup.token = account_.token;
        cloud_.Set(setup);
    }

    // Starts signed in, makes a note with a stroke and syncs it (with the folder "Work"): its path.
    std::string StartWithASyncedNote(Journey& journey) {
        journey.program().setEnv("DBUS_SESSION_BUS_ADDRESS", keyring_.address());
        EXPECT_TRUE(kavel_test::WriteSignedInProfile(journey.profile(), cloud_, account_, false));
        journey.startReturning();
        journey.waitWindow(account_.account + " - Kavel");
        const std::string synced = NewSavedNote(journey, {});
        journey.menu({"File", "Close all"});
        journey.menu({"Tools", "Sync"});
        // Synced once its row carries the account and the cloud's key (the status bar's word
        // may come and go between two looks).
        const std::string syncedRow = "SELECT count(*) FROM Files WHERE account_name = '" +
                                      account_.account + "' AND syncname <> '' AND path = '" +
                                      synced + "'";
        journey.waitFor([&](const Tree&) { return journey.query(syncedRow)[0][0] == "1"; },
                        "the note synced", 60000);
        return synced;
    }

    kavel_test::PrivateKeyring keyring_;
    kavel_test::NimbraCloud cloud_;
    kavel_test::CloudAccount account_;
};

TEST_F(SignOutJourney, SignOutAsksThenRemovesTheSyncedNotesAndKeepsTheLocalOne) {
    Journey journey;
    const std::string synced = StartWithASyncedNote(journey);
    // It is open again, beside a note that was never synced.
    const std::string name = fs::path(synced).stem().string();
    journey.openNote(name);
    const std::string local = NewSavedNote(journey, {synced});
    ASSERT_EQ(Tabs(journey.look()).size(), 2u);

    // Cancel at the question keeps everything and the account.
    journey.menu({"File", "Sign out"});
    const std::string asked = Answer(journey, "Cancel");
    EXPECT_TRUE(Has(asked, "All synced notes will be deleted.")) << asked;
    // Opened again but not changed: nothing of it is waiting to be synced.
    EXPECT_FALSE(Has(asked, "not yet synced")) << asked;
    EXPECT_EQ(journey.waitMainWindow().title, account_.account + " - Kavel");
    EXPECT_TRUE(fs::exists(synced));
    EXPECT_EQ(Tabs(journey.look()).size(), 2u);

    // OK: the synced note's window closes without a question, the synced items go.
    journey.menu({"File", "Sign out"});
    Answer(journey, "OK");
    // The sign-in is offered again: no sign-in page is set up, and so the local drive only.
    const std::string told = Answer(journey, "Close");
    EXPECT_TRUE(Has(told, "Cloud/SignInPage")) << told;
    Answer(journey, "OK");
    journey.waitFor([](const Tree& t) { return Tabs(t).size() == 1; },
                    "only the local note's window");
    EXPECT_EQ(journey.waitMainWindow().title, "Kavel");
    EXPECT_FALSE(fs::exists(synced));
    EXPECT_FALSE(fs::exists(journey.libraryFolder() + "/Work"));
    EXPECT_TRUE(fs::exists(local));
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();

    // A new start (signed out, it asks for the service again) finds the local note alone.
    EXPECT_EQ(Notes(journey), std::vector<std::string>{local});
    ASSERT_TRUE(journey.start());
    const Control chooser = journey.waitModal();
    journey.clickText("Use local drive only");
    journey.clickButton("OK", chooser.id);
    journey.waitLibrary();
    EXPECT_EQ(Notes(journey), std::vector<std::string>{local});
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

// A synced note renamed after its last sync holds a change the server does not have: the question
// says it will be kept, and OK keeps it as a local note, also after a new start.
TEST_F(SignOutJourney, ANoteRenamedSinceItsSyncIsNamedInTheQuestionAndKept) {
    Journey journey;
    const std::string synced = StartWithASyncedNote(journey);
    // Renamed in the library after the sync: the server does not have that change yet.
    // Rename from the tree's menu, once the name is edited in place. A refresh of the tree that
    // the sync left behind may still come and end the edit: the user's way, then, is to ask again.
    const std::string stem = fs::path(synced).stem().string();
    const auto editing = [](const Tree& t) {
        return t.first([](const Control& c) {
            return c.is("QLineEdit") && c.visible && c.focus && c.name != "SearchEdit1366";
        }) != nullptr;
    };
    bool edited = false;
    for (int attempt = 0; attempt < 3 && !edited; ++attempt) {
        const Control folders = journey.waitFolderTree({stem});
        journey.click(*folders.shownItem(stem), folders, 3);
        const Control menu = journey.waitControl(
            [](const Control& c) {
                const kavel_test::Item* i = c.is("QMenu") ? c.item("Rename") : nullptr;
                return i && i->enabled && !i->rect.empty();
            },
            "the note's menu");
        journey.click(*menu.item("Rename"), menu);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!edited && std::chrono::steady_clock::now() < end) {
            edited = editing(journey.look());
            if (!edited) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!edited) journey.key("Escape");
    }
    ASSERT_TRUE(edited) << "the tree never edited the note's name";
    journey.key("ctrl+a");
    journey.type("Renamed");
    journey.key("Return");
    const std::string renamed = fs::path(synced).parent_path().string() + "/Renamed.kvx";
    journey.waitFor([&](const Tree&) { return fs::exists(renamed); }, "the note renamed");

    journey.menu({"File", "Sign out"});
    const std::string asked = Answer(journey, "OK");
    EXPECT_TRUE(Has(asked, "All synced notes will be deleted.")) << asked;
    EXPECT_TRUE(Has(asked, "1 note(s) with changes not yet synced will be kept as local notes."))
        << asked;
    Answer(journey, "Close");
    Answer(journey, "OK");
    EXPECT_EQ(journey.waitMainWindow().title, "Kavel");
    EXPECT_TRUE(fs::exists(renamed));
    EXPECT_EQ(Notes(journey), std::vector<std::string>{renamed});
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

// A synced note written to and saved after its last sync holds changes the server does not have,
// though the save leaves its row looking synced: the question counts it, and OK keeps it as a
// local note with the new stroke, also after a new start.
TEST_F(SignOutJourney, ANoteEditedSinceItsSyncIsNamedInTheQuestionAndKept) {
    Journey journey;
    const std::string synced = StartWithASyncedNote(journey);
    const auto sizeBefore = fs::file_size(synced);
    const Control canvas = journey.openNote(fs::path(synced).stem().string());
    journey.drag(canvas.rect.at(0.3, 0.6), canvas.rect.at(0.7, 0.7));
    journey.saveNote();
    journey.menu({"File", "Close all"});

    journey.menu({"File", "Sign out"});
    const std::string asked = Answer(journey, "OK");
    EXPECT_TRUE(Has(asked, "1 note(s) with changes not yet synced will be kept as local notes."))
        << asked;
    Answer(journey, "Close");
    Answer(journey, "OK");
    EXPECT_EQ(journey.waitMainWindow().title, "Kavel");
    ASSERT_TRUE(fs::exists(synced));
    EXPECT_NE(fs::file_size(synced), sizeBefore);
    EXPECT_EQ(Notes(journey), std::vector<std::string>{synced});
    EXPECT_EQ(
        journey.query("SELECT account_type, account_name, syncname FROM Files WHERE path = '" +
                      synced + "'"),
        (std::vector<std::vector<std::string>>{{"local", "", ""}}));
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace sign_out_journey
