// The cloud sync as a signed-in user runs it: the Sync button of the tool bar, against the cloud
// stand-in on 127.0.0.1 and with an unlocked keychain on a bus of the test's own. A run goes to
// its end and says so; a lying or failing server ends the run with a clear word in the status
// bar, the window answering all the while, and nothing of the library lost or written outside
// it.

#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kavel_test/CloudProfile.h"
#include "kavel_test/Journey.h"
#include "kavel_test/NimbraCloud.h"
#include "kavel_test/PrivateKeyring.h"

namespace cloud_sync_journey {

namespace fs = std::filesystem;

constexpr const char* kCompleted = "Synchronisation completed";
constexpr const char* kFailed = "Synchronisation failed";
constexpr const char* kInProgress = "Synchronisation in progress";

bool StatusSays(const kavel_test::Tree& tree, const std::string& text) {
    return tree.first([&](const kavel_test::Control& c) { return c.visible && c.text == text; }) !=
           nullptr;
}

// Waits until the status bar says one of the texts; the one it says.
std::string WaitStatus(kavel_test::Journey& journey, const std::vector<std::string>& texts,
                       int timeoutMs = 60000) {
    std::string said;
    journey.waitFor(
        [&](const kavel_test::Tree& t) {
            for (const std::string& text : texts)
                if (StatusSays(t, text)) said = text;
            return !said.empty();
        },
        "the status bar's word on the run", timeoutMs);
    return said;
}

// Waits for the run's word: the status bar's once it ends, and the message boxes it shows over
// the window meanwhile (each answered with its button); the texts the user was given.
std::string WaitWord(kavel_test::Journey& journey, int timeoutMs = 60000) {
    std::string said;
    for (;;) {
        bool boxed = false;
        std::string status;
        journey.waitFor(
            [&](const kavel_test::Tree& t) {
                boxed = t.first([](const kavel_test::Control& c) {
                    return c.isWindow() && c.visible && c.modal && c.is("COneButtonDialog");
                }) != nullptr;
                for (const char* text : {kCompleted, kFailed})
                    if (StatusSays(t, text)) status = text;
                return boxed || !status.empty();
            },
            "the run's word", timeoutMs);
        if (!boxed) return said + status;
        said += journey.answer("Close") + "\n";
    }
}

// Every path below the folder, relative.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> paths;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        paths.push_back(fs::relative(it->path(), folder).string());
    return paths;
}

// What the profile holds outside the program's own folders (its data, cache, state, settings
// and runtime folders), which a sync never writes.
std::vector<std::string> OutsideTheProgram(const kavel_test::Program& program) {
    std::vector<std::string> outside;
    for (const std::string& path : FilesBelow(program.home())) {
        bool own = false;
        for (const char* folder : {".local", ".cache", ".config", ".pki", ".dbus"})
            own |= path == folder || path.rfind(std::string(folder) + "/", 0) == 0;
        if (!own) outside.push_back(path);
    }
    return outside;
}

// A cloud item of a folder at the sync path.
kavel_test::CloudItem FolderItem(const std::string& syncPath) {
    Json::Value value(Json::objectValue);
    Json::Value& files = value["FILES"];
    files["TemplateType"] = "-1";
    files["FileSize"] = "0";
    files["HasVoiceRecord"] = "0";
    files["InnerNoteCount"] = "0";
    files["HasFavorites"] = "0";
    files["syncname"] = "x";
    files["syncpath"] = syncPath;
    files["CoverType"] = "0";
    files["ModifiedTime"] = "1700000000000";
    files["IsFolder"] = "1";
    files["HasTag"] = "0";
    files["account_type"] = "com.velmora.app.signin";
    files["account_name"] = "acct-1";
    value["FILEDETAIL"] = Json::Value(Json::arrayValue);
    return {Json::writeString(Json::StreamWriterBuilder(), value), false, 1700000006000};
}

class CloudSyncJourney : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(keyring.ready()) << "no private keychain";
        setup.token = account.token;
        journey.program().setEnv("DBUS_SESSION_BUS_ADDRESS", keyring.address());
    }
    // The profile signed in, the program started on it with the library shown.
    void Start(int requestTimeoutSeconds = 0) {
        cloud.Set(setup);
        ASSERT_TRUE(kavel_test::WriteSignedInProfile(journey.profile(), cloud, account, false,
                                                     requestTimeoutSeconds));
        journey.startReturning();
        // Signed in once the title names the account.
        journey.waitWindow(account.account + " - Kavel");
    }

    kavel_test::PrivateKeyring keyring;
    kavel_test::NimbraCloud cloud;
    kavel_test::CloudAccount account;
    kavel_test::CloudSetup setup;
    kavel_test::Journey journey;
};

TEST_F(CloudSyncJourney, TheSyncButtonRunsToTheEndWithTheClearTokenAndThenTheKeychains) {
    Start();
    // The tool bar's Sync button.
    journey.clickButton("Sync");
    EXPECT_EQ(WaitStatus(journey, {kCompleted, kFailed}), kCompleted);
    EXPECT_EQ(cloud.Items().size(), 1u);
    const int first = kavel_test::RequestsWithToken(cloud, account.token);
    EXPECT_GT(first, 0);
    EXPECT_EQ(kavel_test::AppInfoValue(journey.databasePath(), "nimbraAccessToken"),
              "kavel-keychain:nimbraAccessToken");

    // The second run reads the token from the keychain; a folder made meanwhile goes up too.
    fs::create_directories(journey.libraryFolder() + "/Trip");
    journey.waitFor([&](const kavel_test::Tree& t) { return !StatusSays(t, kCompleted); },
                    "the first run's word to go", 30000);
    journey.menu({"Tools", "Sync"});
    EXPECT_EQ(WaitStatus(journey, {kCompleted, kFailed}), kCompleted);
    EXPECT_GT(kavel_test::RequestsWithToken(cloud, account.token), first);
    EXPECT_TRUE(journey.running());
    EXPECT_EQ(journey.exitProgram(), 0);
    EXPECT_TRUE(fs::is_directory(journey.libraryFolder() + "/Work"));
}

// The lying or failing server, one case a start: each run ends with a word in the status bar,
// the library's folder stays, and nothing is written outside the library.
TEST_F(CloudSyncJourney, AFailingOrLyingServerEndsTheRunWithAWordAndLosesNothing) {
    struct Case {
        const char* what;
        std::function<void(kavel_test::CloudSetup&)> make;
        const char* told = "";  // what the user is told, when a box must say it
    };
    const std::string huge = "{\"items\":[" + std::string(8u << 20, ' ') + "]}";
    const std::vector<Case> cases = {
        {"a 500 in the middle of the run",
         [](kavel_test::CloudSetup& s) {
             s.faults = {{3, "status", 500, "{}"}};
         },
         "The sync server reported an error."},
        {"a body cut short",
         [](kavel_test::CloudSetup& s) {
             s.faults = {{2, "short", 200, "{}"}};
         },
         "The connection to the sync server broke off during the sync."},
        {"a body that is no JSON",
         [](kavel_test::CloudSetup& s) {
             s.faults = {{2, "garbage", 200, "not json {"}};
         }},
        {"eight megabytes of JSON",
         [&](kavel_test::CloudSetup& s) {
             s.faults = {{2, "status", 200, huge}};
         }},
        {"a folder named to climb out",
         [](kavel_test::CloudSetup& s) {
             s.items["DATASYNC_KAVEL3_PC-X_climb"] = FolderItem("KavelData/../../x");
         }},
        {"an absolute folder",
         [](kavel_test::CloudSetup& s) {
             s.items["DATASYNC_KAVEL3_PC-X_abs"] = FolderItem("/tmp/kavel-journey-x");
         }},
        {"one folder under two ids",
         [](kavel_test::CloudSetup& s) {
             s.items["DATASYNC_KAVEL3_PC-X_one"] = FolderItem("KavelData/Twice");
             s.items["DATASYNC_KAVEL3_PC-X_two"] = FolderItem("KavelData/Twice");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup = {};
        setup.token = account.token;
        c.make(setup);
        Start();
        journey.menu({"Tools", "Sync"});
        const std::string said = WaitWord(journey);
        EXPECT_FALSE(said.empty());
        // The network is up: a box never says there is none.
        EXPECT_EQ(said.find("No network connection"), std::string::npos) << said;
        EXPECT_NE(said.find(c.told), std::string::npos) << said;
        EXPECT_TRUE(journey.running());
        EXPECT_EQ(journey.exitProgram(), 0);
        EXPECT_TRUE(fs::is_directory(journey.libraryFolder() + "/Work"));
        EXPECT_TRUE(OutsideTheProgram(journey.profile()).empty());
        EXPECT_FALSE(fs::exists(journey.profile().dataFolder() + "/x"));
        EXPECT_FALSE(fs::exists(journey.profile().home() + "/x"));
        EXPECT_FALSE(fs::exists("/tmp/kavel-journey-x"));
    }
}

// A server that says every note and folder was deleted (after a delete on another machine, or
// lying) takes nothing away for good: the note is in the recycle bin, where a new start still
// has it, and the bin's note is no longer the cloud's.
TEST_F(CloudSyncJourney, AServerThatDeletedEverythingLeavesTheNotesInTheRecycleBin) {
    Start();
    const kavel_test::Control canvas = journey.newNote();
    for (double y : {0.3, 0.32}) journey.drag(canvas.rect.at(0.2, y), canvas.rect.at(0.8, y));
    journey.saveNote();
    journey.clickButton("Sync");
    ASSERT_EQ(WaitStatus(journey, {kCompleted, kFailed}), kCompleted);
    const auto notes = journey.query("SELECT path FROM Files WHERE IsFolder = 0 AND deleted = 0");
    ASSERT_EQ(notes.size(), 1u);
    const std::string note = notes[0][0];
    const std::string bytes = kavel_test::NimbraCloud::Read(note);
    ASSERT_FALSE(bytes.empty());
    ASSERT_GE(cloud.Items().size(), 2u) << "the note and the folder went up";

    // The cloud now holds every item as deleted, later than the library's copies.
    kavel_test::CloudSetup deleted;
    deleted.token = account.token;
    for (auto [key, item] : cloud.Items()) {
        item.deleted = true;
        item.timestamp += 3600000;
        deleted.items[key] = item;
    }
    cloud.Set(deleted);
    journey.waitFor([&](const kavel_test::Tree& t) { return !StatusSays(t, kCompleted); },
                    "the first run's word to go", 30000);
    journey.menu({"Tools", "Sync"});
    EXPECT_EQ(WaitStatus(journey, {kCompleted, kFailed}), kCompleted);
    EXPECT_EQ(journey.exitProgram(), 0);

    EXPECT_FALSE(fs::exists(note));
    const std::string bin = journey.profile().dataFolder() + "/Kavel_DeleteItem/";
    const std::string binned = bin + fs::path(note).filename().string();
    EXPECT_EQ(kavel_test::NimbraCloud::Read(binned), bytes);

    // A new start lists it in the recycle bin, as a note of no cloud.
    journey.startReturning();
    EXPECT_EQ(journey.exitProgram(), 0);
    EXPECT_TRUE(fs::exists(binned));
    EXPECT_EQ(journey.query("SELECT deleted, syncname FROM Files WHERE path = '" + binned + "'"),
              (std::vector<std::vector<std::string>>{{"1", ""}}));
    EXPECT_EQ(journey.query("SELECT count(*) FROM DeletedFiles WHERE deletedPath = '" + binned +
                            "' AND originPath = '" + note + "'"),
              (std::vector<std::vector<std::string>>{{"1"}}));
}

// A server that does not answer: the run waits behind a window that answers (a menu opens), and
// ends at its time-out with the failure said.
TEST_F(CloudSyncJourney, AServerThatDoesNotAnswerLeavesTheWindowAnswering) {
    setup.faults = {{2, "stall", 200, "", 60}};
    Start(10);
    journey.menu({"Tools", "Sync"});
    journey.waitFor([](const kavel_test::Tree& t) { return StatusSays(t, kInProgress); },
                    "the run under way");
    // The window answers while the run waits for the server.
    journey.menu({"File"});
    journey.key("Escape");
    EXPECT_TRUE(StatusSays(*journey.tree(), kInProgress));
    EXPECT_NE(WaitWord(journey, 90000).find(kFailed), std::string::npos);
    // Ended as a desktop's log-out ends it.
    ASSERT_TRUE(journey.program().signal(SIGTERM));
    EXPECT_EQ(journey.waitExit(), 0);
    EXPECT_TRUE(fs::is_directory(journey.libraryFolder() + "/Work"));
}

}  // namespace cloud_sync_journey
