#include "sync/NimbraSyncConnector.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include "DbManager/DbManager.h"
#include "NimbraAgentFixture.h"

namespace {

using kavel_test::CloudFault;
using kavel_test::CloudSetup;

TEST(NimbraSyncConnectorPercent, MapsDoneOfTotalOntoThirtyToHundred) {
    struct Case {
        int done, total, percent;
    };
    const Case cases[] = {{0, 0, 30},  {1, 0, 100},      {5, 3, 100},      {2, 3, 76},
                          {1, 3, 53},  {3, 3, 100},      {-1, 0, 30},      {INT_MAX, 1, 100},
                          {0, -5, 30}, {INT_MIN, 1, 30}, {1, INT_MAX, 30}, {INT_MAX, INT_MAX, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(CNimbraSyncConnector::ProgressPercent(c.done, c.total), c.percent)
            << c.done << " of " << c.total;
}

TEST(NimbraSyncConnectorKinds, EachChangeKindGivesTheLibraryBarsState) {
    const int kinds[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {-1, 0}, {INT_MAX, 0}};
    for (const auto& k : kinds) EXPECT_EQ(CNimbraSyncConnector::FileChangeState(k[0]), k[1]);
}

TEST(NimbraSyncConnectorCodes, EighteenIsASetUpFailureOnly) {
    for (int code : {6, 7, 28, 35, 52, 55, 56, 49504}) {
        EXPECT_TRUE(CNimbraSyncConnector::InSetUpSet(code)) << code;
        EXPECT_TRUE(CNimbraSyncConnector::InStepSet(code)) << code;
    }
    EXPECT_TRUE(CNimbraSyncConnector::InSetUpSet(18));
    EXPECT_FALSE(CNimbraSyncConnector::InStepSet(18));
    for (int code : {0, 1, 401, 500, -1}) {
        EXPECT_FALSE(CNimbraSyncConnector::InSetUpSet(code)) << code;
        EXPECT_FALSE(CNimbraSyncConnector::InStepSet(code)) << code;
    }
}

// A connector over the agent's scratch library and the cloud stand-in.
class ConnectorTest : public nimbra_test::NimbraAgentTest {
protected:
    void SetUp() override {
        NimbraAgentTest::SetUp();
        connector.SetSettings(Settings());
    }

    // Runs one sync and waits, pumping the UI thread, until it ends; the messages it gave.
    std::vector<SyncMessage> Run() {
        received.clear();
        EXPECT_TRUE(connector.StartSync());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (connector.IsSyncing() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_FALSE(connector.IsSyncing());
        connector.Join();
        return received;
    }
    // The run's stage messages only.
    static std::vector<std::pair<int, int>> Stages(const std::vector<SyncMessage>& all) {
        std::vector<std::pair<int, int>> stages;
        for (const SyncMessage& m : all)
            if (m.message == CNimbraSyncConnector::kRunMessage)
                stages.emplace_back(m.wParam, m.lParam);
        return stages;
    }
    // Whether a new run can take the run lock and the cloud's handle (the last one closed it).
    bool HandleFree() {
        ControlCore::NimbraAgent other;
        nimbra_test::Ignored ignore;
        if (!other.construct(&ignore)) return false;
        const bool open = other.openHandle();
        other.closeHandle();
        return open;
    }

    std::vector<SyncMessage> received;
    CNimbraSyncConnector connector{[this](const SyncMessage& m) { received.push_back(m); }};
};

using Stage = std::vector<std::pair<int, int>>;

TEST_F(ConnectorTest, AWholeRunCarriesAFolderUpAndEndsComplete) {
    Row(data() + "/Work", "", true);
    const std::vector<SyncMessage> all = Run();
    EXPECT_EQ(Stages(all), (Stage{{0, 0}, {1, 0}, {2, 1}}));
    bool progressed = false;
    for (const SyncMessage& m : all)
        if (m.message == CNimbraSyncConnector::kProgressMessage) {
            EXPECT_GE(m.wParam, 30);
            EXPECT_LE(m.wParam, 100);
            progressed = true;
        }
    EXPECT_TRUE(progressed);
    EXPECT_EQ(cloud.Items().size(), 1u);
    EXPECT_FALSE(connector.agent().isStopSync());
    EXPECT_TRUE(HandleFree());
    EXPECT_TRUE(CNimbraSyncConnector::HasNimbraAccessToken());
}

TEST_F(ConnectorTest, InitialisingThatCannotConnectReportsTheNetworkAndTheFailure) {
    cloud_client_settings settings;
    settings.account_host = "127.0.0.1:1";  // nothing listens there
    settings.client_id = nimbra_test::kClientId;
    settings.ca_file = cloud.caFile();
    cloud_sync_set_settings(settings);
    EXPECT_EQ(Stages(Run()), (Stage{{0, 0}, {4, 1}, {4, 0}}));
    EXPECT_TRUE(HandleFree());
    EXPECT_TRUE(CNimbraSyncConnector::HasNimbraAccessToken());
}

TEST_F(ConnectorTest, ARefusedTokenRemovesTheAccount) {
    CloudSetup setup;
    setup.refuseTokenFrom = 1;
    Setup(setup);
    EXPECT_EQ(Stages(Run()), (Stage{{0, 0}, {4, 0}}));
    EXPECT_FALSE(CNimbraSyncConnector::HasNimbraAccessToken());
    std::string token, user;
    DbManager::getNimbraAuth(token, user);
    EXPECT_TRUE(token.empty());
    EXPECT_TRUE(HandleFree());
}

TEST_F(ConnectorTest, AStopLeftByAnEarlierRunEndsTheNextAsStoppedWithoutAMessage) {
    Row(data() + "/Work", "", true);
    connector.agent().setStopSync(true);
    EXPECT_EQ(Stages(Run()), (Stage{{0, 0}, {1, 0}}));
    EXPECT_FALSE(connector.agent().isStopSync());
    EXPECT_TRUE(HandleFree());
}

TEST_F(ConnectorTest, TheFrameClosedDuringARunStopsItAndWaits) {
    Row(data() + "/Work", "", true);
    {
        CNimbraSyncConnector closing{[](const SyncMessage&) {}};
        closing.SetSettings(Settings());
        ASSERT_TRUE(closing.StartSync());
    }
    EXPECT_TRUE(HandleFree());
}

}  // namespace

namespace {

TEST_F(ConnectorTest, AnotherAccountsChangedNotesStayLocalAndItsUnchangedOnesGo) {
    Row(data() + "/Same.kvx", "K-same");
    Row(data() + "/Gone", "K-folder", true);
    Row(data() + "/Changed.kvx", "K-changed");
    kavel_test::WriteFile(data() + "/Changed.kvx", "changed here since the last sync");
    FileRecord dirty = Row(data() + "/Dirty.kvx", "K-dirty");
    dirty.dirty = 1;
    Update(dirty);
    Row(data() + "/Open.kvx", "K-open");
    Row(data() + "/Unsynced.kvx", "K-unsynced");
    FileRecord unsynced;
    ASSERT_TRUE(RowOf(data() + "/Unsynced.kvx", unsynced));
    unsynced.sync3.clear();  // no record counts as changed
    Update(unsynced);
    connector.SetOpenChangedNotes({data() + "/Open.kvx"});

    EXPECT_EQ(connector.KeepChangedForeignNotes("acct-2"), 4);
    FileRecord row;
    EXPECT_FALSE(RowOf(data() + "/Same.kvx", row));
    EXPECT_FALSE(std::filesystem::exists(data() + "/Same.kvx"));
    EXPECT_FALSE(RowOf(data() + "/Gone", row));
    for (const char* name : {"/Changed.kvx", "/Dirty.kvx", "/Open.kvx", "/Unsynced.kvx"}) {
        ASSERT_TRUE(RowOf(data() + name, row)) << name;
        EXPECT_NE(row.account_type, kNimbraAccountType) << name;
        EXPECT_TRUE(row.syncname.empty()) << name;
        EXPECT_TRUE(std::filesystem::exists(data() + name)) << name;
    }
    // The same account's notes are not another's.
    Row(data() + "/Mine.kvx", "K-mine");
    EXPECT_EQ(connector.KeepChangedForeignNotes(nimbra_test::kAccount), 0);
    EXPECT_TRUE(RowOf(data() + "/Mine.kvx", row));
}

}  // namespace

// What the user is told of each kind of failure.
TEST(NimbraSyncConnectorCodes, EachFailureCodeNamesWhatFailed) {
    const std::pair<int, int> cases[] = {
        {6, CNimbraSyncConnector::kNoNetwork},
        {7, CNimbraSyncConnector::kNoNetwork},
        {49504, CNimbraSyncConnector::kNoNetwork},
        {18, CNimbraSyncConnector::kConnectionLost},
        {35, CNimbraSyncConnector::kConnectionLost},
        {52, CNimbraSyncConnector::kConnectionLost},
        {55, CNimbraSyncConnector::kConnectionLost},
        {56, CNimbraSyncConnector::kConnectionLost},
        {28, CNimbraSyncConnector::kNoAnswerInTime},
        {400, CNimbraSyncConnector::kServerError},
        {500, CNimbraSyncConnector::kServerError},
        {503, CNimbraSyncConnector::kServerError},
        {599, CNimbraSyncConnector::kServerError},
        {23, CNimbraSyncConnector::kUnreadableAnswer},
        {63, CNimbraSyncConnector::kUnreadableAnswer},
        {49501, CNimbraSyncConnector::kUnreadableAnswer},
        {49503, CNimbraSyncConnector::kUnreadableAnswer},
        {0, 0},
        {200, 0},
        {399, 0},
        {600, 0},
        {32002, 0},
        {-1, 0},
    };
    for (const auto& [code, failure] : cases)
        EXPECT_EQ(CNimbraSyncConnector::FailureClassOf(code), failure) << code;
}

namespace {

TEST_F(ConnectorTest, EachSetUpFailureReachesTheFrameAsItsStages) {
    struct Case {
        const char* name;
        CloudFault fault;
        Stage stages;
    };
    const Case cases[] = {
        // The server there but its answers failing: what failed is said, never "no network".
        {"initialising dropped", {1, "drop", 200, "", 0, 0}, {{0, 0}, {4, 6}, {4, 0}}},
        {"preparing dropped", {2, "drop", 200, "", 0, 0}, {{0, 0}, {1, 0}, {4, 6}}},
        {"preparing refused by the server",
         {2, "status", 500, "{}", 0, 0},
         {{0, 0}, {1, 0}, {4, 8}}},
        {"preparing cut short",
         {2, "short", 200, "{\"serverTimestamp\":", 0, 0},
         {{0, 0}, {1, 0}, {4, 6}}},
    };
    Row(data() + "/Work", "", true);
    for (const Case& c : cases) {
        CloudSetup setup;
        setup.faults = {c.fault};
        Setup(setup);
        EXPECT_EQ(Stages(Run()), c.stages) << c.name;
        EXPECT_FALSE(connector.IsSyncing()) << c.name;
        EXPECT_TRUE(HandleFree()) << c.name;
        EXPECT_TRUE(cloud.Items().empty()) << c.name;
    }
}

}  // namespace
namespace {

// The steps' failures. Requests: 1 the account, 2 the time, 3 the keys (preparing), 4 the item
// of the note to download (down sync), then the time and the folder's set (up sync).
TEST_F(ConnectorTest, AFailingStepGoesOnOrEndsByItsCode) {
    connector.SetSettings(Settings(1));
    struct Case {
        const char* name;
        CloudFault fault;
        bool stopDuringIt;
        Stage stages;
        bool uploaded;  // up sync ran: the folder reached the cloud
    };
    // clang-format off
    const Case cases[] = {
        // A partial transfer skips the note: no message, up sync runs.
        {"partial transfer (18)", {4, "short", 200, "{\"value\":", 0, 0}, false, {{0, 0}, {1, 0}, {2, 1}}, true},
        // The agent skips a note whose item timed out, too.
        {"time-out (28)", {4, "stall", 200, "", 3, 0}, false, {{0, 0}, {1, 0}, {2, 1}}, true},
        // Asked to stop meanwhile: no message, the later steps run (and stop at once), the stop
        // is cleared.
        {"time-out (28) while a stop is asked", {4, "stall", 200, "", 3, 0}, true, {{0, 0}, {1, 0}}, false},
        // Up sync: 6 is the folder's set.
        // The folder did not go up: the run ends as failed with the broken answer said.
        {"up sync: partial transfer (18)", {6, "short", 200, "{", 0, 0}, false, {{0, 0}, {1, 0}, {4, 6}}, false},
        {"up sync: server error (500)", {6, "status", 500, "{}", 0, 0}, false, {{0, 0}, {1, 0}, {4, 8}}, false},
        {"up sync: time-out (28)", {6, "stall", 200, "", 3, 0}, false, {{0, 0}, {1, 0}, {4, 7}, {5, 0}}, false},
        {"up sync: time-out (28) while a stop is asked", {6, "stall", 200, "", 3, 0}, true, {{0, 0}, {1, 0}}, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DbManager::closeThreadConnection();
        Sql("DELETE FROM Files");
        Row(data() + "/Work", "", true);
        CloudSetup setup;
        setup.items["K-remote"] = {R"({"name":"remote.kvx"})", false, 1800000000000};
        setup.faults = {c.fault};
        Setup(setup);

        received.clear();
        ASSERT_TRUE(connector.StartSync());
        bool stopAsked = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (connector.IsSyncing() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            // The stalled request has reached the server: the run waits in it.
            if (c.stopDuringIt && !stopAsked &&
                cloud.Requests().size() >= static_cast<size_t>(c.fault.at)) {
                connector.RequestStop();
                stopAsked = true;
            }
        }
        connector.Join();
        EXPECT_EQ(Stages(received), c.stages);
        EXPECT_EQ(cloud.Items().size() > 1, c.uploaded);
        EXPECT_FALSE(connector.agent().isStopSync());
        EXPECT_FALSE(connector.IsSyncing());
        EXPECT_TRUE(HandleFree());
    }
}

}  // namespace
