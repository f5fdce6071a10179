#include "NimbraAgent/NimbraAgent.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "NimbraAgentFixture.h"
#include "kavel_test/LogCapture.h"

namespace {

using namespace nimbra_test;
using ControlCore::NimbraAgent;
using kavel_test::CloudFault;
using kavel_test::CloudItem;
using kavel_test::CloudSetup;

CloudFault Drop(int at) {
    return {at, "drop", 200, "", 0};
}
CloudFault Garbage(int at) {
    return {at, "garbage", 200, "", 0};
}
CloudFault Status(int at, int status, const std::string& body) {
    return {at, "status", status, body, 0};
}

Json::Value ParseJson(const std::string& text) {
    Json::Value value;
    std::istringstream in(text);
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &value, &errors)) << text;
    return value;
}

// ---- set-up, planning and the local change list ----------------------------------------------

TEST_F(NimbraAgentTest, AnEmptyLibrarySendsThePlaceholderWithoutAskingTheTime) {
    Begin();
    std::string text;
    int code = 0;
    ASSERT_TRUE(agent.makeLocalData(text, &code));
    const Json::Value list = ParseJson(text);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["localId"].asString(), "");
    EXPECT_EQ(list[0]["syncKey"].asString(), "");
    EXPECT_EQ(list[0]["timestamp"].asUInt64(), 0u);
    EXPECT_FALSE(list[0]["deleted"].asBool());
    EXPECT_TRUE(cloud.Requests("/kv/timestamp").empty());
    // The token went to the account lookup, with the client id of the settings.
    const auto lookups = cloud.Requests("/auth/oauth2/getuserinfo");
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].query("access_token"), kToken);
}

TEST_F(NimbraAgentTest, TheLocalChangeListTakesTheLibraryAndThisAccountsTrash) {
    struct Case {
        const char* name;
        const char* key;
        const char* sync1;
        const char* account;
        bool trashed;
        bool sent;
        const char* sentKey;
        uint64_t timestamp;  // 1 stands for the server time
    } cases[] = {
        {"mine.kvx", "K1", "1700000000500", kAccount, false, true, "K1", 1700000000500},
        {"other.kvx", "K2", "5", "acct-2", false, true, "", 5},
        {"empty.kvx", "K3", "", kAccount, false, true, "K3", 0},
        {"letters.kvx", "K4", "abc", kAccount, false, true, "K4", 0},
        {"minus.kvx", "K5", "-5", kAccount, false, true, "K5", 0},
        {"huge.kvx", "K6", "99999999999999999999", kAccount, false, true, "K6", 0},
        {"max.kvx", "K7", "18446744073709551615", kAccount, false, true, "K7",
         18446744073709551615u},
        {"local.kvx", "", "", "", false, true, "", 0},
        {"binned.kvx", "K8", "9", kAccount, true, true, "K8", 1},
        {"binnedOther.kvx", "K9", "9", "acct-2", true, false, "", 0},
        {"binnedNoKey.kvx", "", "9", kAccount, true, false, "", 0},
    };
    for (const Case& c : cases) {
        FileRecord r = Row((c.trashed ? trash() : data()) + "/" + c.name, c.key);
        r.sync1 = c.sync1;
        r.account_name = c.account;
        if (c.trashed) {
            r.deleted = 1;
            r.account_type = kNimbraAccountType;
        }
        Update(r);
    }
    // A sibling folder whose name begins with the data folder's is not the library.
    Row(data() + "2/sibling.kvx", "KS");
    Begin();
    std::string text;
    ASSERT_TRUE(agent.makeLocalData(text, nullptr));
    const Json::Value list = ParseJson(text);
    const auto times = cloud.Requests("/kv/timestamp");
    ASSERT_EQ(times.size(), 1u) << "the server time is asked once";
    std::map<std::string, Json::Value> sent;
    for (const Json::Value& e : list) sent[e["localId"].asString()] = e;
    EXPECT_EQ(sent.size(), 9u);
    EXPECT_EQ(sent.count(data() + "2/sibling.kvx"), 0u);
    const uint64_t serverTime = 1700000000000 + 1000;
    for (const Case& c : cases) {
        const std::string path = (c.trashed ? trash() : data()) + "/" + c.name;
        SCOPED_TRACE(c.name);
        ASSERT_EQ(sent.count(path), c.sent ? 1u : 0u);
        if (!c.sent) continue;
        const Json::Value& e = sent[path];
        EXPECT_EQ(e["syncKey"].asString(), c.sentKey);
        EXPECT_EQ(e["timestamp"].asUInt64(), c.timestamp == 1 ? serverTime : c.timestamp);
        EXPECT_EQ(e["deleted"].asBool(), c.trashed);
    }
    // Trashed entries come first.
    EXPECT_TRUE(list[0]["deleted"].asBool());
}

TEST_F(NimbraAgentTest, PlanningFillsTheFourListsAndCountsThem) {
    CloudSetup setup;
    setup.items["K-new-on-server"] = {"{}", false, 1700000005000};
    setup.items["K-newer"] = {"{}", false, 1800000000000};
    setup.items["K-gone"] = {"{}", true, 1800000000000};
    for (int i = 0; i < 120; ++i)
        setup.items["K-same-" + std::to_string(1000 + i)] = {"{}", false, 5};
    Setup(setup);
    Row(data() + "/new.kvx");
    Row(data() + "/newer.kvx", "K-newer");
    Row(data() + "/gone.kvx", "K-gone");
    for (int i = 0; i < 120; ++i) {
        FileRecord r = Row(data() + "/same" + std::to_string(i) + ".kvx",
                           "K-same-" + std::to_string(1000 + i));
        r.sync1 = "5";
        Update(r);
    }
    // A changed note goes through the update first: it is not counted.
    FileRecord changed = Row(data() + "/changed.kvx", "K-changed");
    changed.dirty = 1;
    Update(changed);
    Begin();
    int code = 0;
    ASSERT_TRUE(agent.prepareToSync(&code)) << code;
    EXPECT_EQ(agent.changedList(), std::vector<std::string>{"K-changed"});
    EXPECT_EQ(agent.downloadList(), (std::vector<std::string>{"K-new-on-server", "K-newer"}));
    EXPECT_EQ(agent.toDeleteList(), std::vector<std::string>{"K-gone"});
    EXPECT_TRUE(agent.deletedList().empty());
    // The changed note was detached (its delete confirmed as not there) and goes up as new.
    std::vector<std::string> uploads = agent.uploadList();
    std::sort(uploads.begin(), uploads.end());
    EXPECT_EQ(uploads, (std::vector<std::string>{data() + "/changed.kvx", data() + "/new.kvx"}));
    EXPECT_EQ(agent.progressTotal(), 5);
    EXPECT_EQ(agent.progressDone(), 0);
    ASSERT_FALSE(events.progress.empty());
    EXPECT_EQ(events.progress.back(), std::make_pair(0, 5));
    EXPECT_EQ(cloud.Requests("/kv/keys").size(), 3u) << "123 keys in pages of 50";
    // The local rows got their paths relative to the data folder.
    FileRecord row;
    ASSERT_TRUE(RowOf(data() + "/new.kvx", row));
    EXPECT_EQ(row.syncpath, "new.kvx");
}

TEST_F(NimbraAgentTest, ThePlanningAnswerIsReadAsJson) {
    struct Case {
        const char* name;
        std::string answer;
        bool ok;
        std::vector<std::string> toDelete;
    } cases[] = {
        {"nulls",
         R"({"deletedList":null,"downloadList":null,"toDeleteList":null,"uploadList":null})",
         true,
         {}},
        {"comma and null inside",
         R"({"deletedList":null,"downloadList":null,"toDeleteList":["a, null","]b["],"uploadList":null})",
         true,
         {"a, null", "]b["}},
        {"escapes decoded",
         R"({"deletedList":null,"downloadList":null,"toDeleteList":["q\"b\\c\nd\u00e9"],"uploadList":null})",
         true,
         {"q\"b\\c\nd\xc3\xa9"}},
        {"a number",
         R"({"deletedList":[1],"downloadList":null,"toDeleteList":null,"uploadList":null})",
         false,
         {}},
        {"an object",
         R"({"deletedList":null,"downloadList":null,"toDeleteList":[{"a":"b"}],"uploadList":null})",
         false,
         {}},
        {"a string list",
         R"({"deletedList":"x","downloadList":null,"toDeleteList":null,"uploadList":null})",
         false,
         {}},
        {"a member missing",
         R"({"deletedList":null,"downloadList":null,"toDeleteList":null})",
         false,
         {}},
        {"not json", R"({"deletedList" : [ "a")", false, {}},
        {"an array", R"([])", false, {}},
        {"empty", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failing answer fills no list: what was there stays.
        Plan({"before"});
        EXPECT_EQ(agent.jsonParse(c.answer), c.ok);
        EXPECT_EQ(agent.toDeleteList(), c.ok ? c.toDelete : std::vector<std::string>{"before"});
    }
    std::string many =
        R"({"deletedList":null,"downloadList":null,"toDeleteList":null,"uploadList":[)";
    for (int i = 0; i < 100000; ++i) many += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
    many += "]}";
    ASSERT_TRUE(agent.jsonParse(many));
    EXPECT_EQ(agent.uploadList().size(), 100000u);
    EXPECT_EQ(agent.uploadList().back(), "99999");
}

TEST_F(NimbraAgentTest, ATimeOutWhileListingGoesOnToThePlanningCall) {
    Row(data() + "/a.kvx");
    agent.setSettings(Settings(1));
    Begin();
    CloudSetup setup;
    setup.faults.push_back({1, "stall", 200, "", 5});
    Setup(setup);
    int code = 0;
    EXPECT_FALSE(agent.prepareToSync(&code));
    EXPECT_EQ(code, 28) << "the time-out that left the list empty, not the empty list";
    EXPECT_TRUE(cloud.Requests("/kv/keys").empty());
}

TEST_F(NimbraAgentTest, ANetworkFailureOfTheUpdateEndsPlanningWithItsCode) {
    FileRecord changed = Row(data() + "/changed.kvx", "K-changed");
    changed.dirty = 1;
    Update(changed);
    Begin();
    CloudSetup setup;
    setup.items["K-changed"] = {};
    setup.faults.push_back(Drop(2));  // the delete after the server time
    Setup(setup);
    int code = 0;
    EXPECT_FALSE(agent.prepareToSync(&code));
    EXPECT_EQ(code, 52);
    EXPECT_TRUE(cloud.Requests("/kv/keys").empty()) << "no list is built";
    FileRecord row;
    ASSERT_TRUE(RowOf(data() + "/changed.kvx", row));
    EXPECT_EQ(row.syncname, "K-changed") << "still linked for the next run";
}

NimbraAgent* g_stopping = nullptr;
bool StopOnFirstQuestion() {
    if (g_stopping) g_stopping->setStopSync(true);
    return true;
}

TEST_F(NimbraAgentTest, AStopBeforeTheAnswerLeavesThePlanEmpty) {
    CloudSetup setup;
    setup.items["K-server"] = {};
    Setup(setup);
    Begin();
    g_stopping = &agent;
    cloud_sync_set_network_probe(StopOnFirstQuestion);
    int code = 0;
    const bool ok = agent.prepareToSync(&code);
    g_stopping = nullptr;
    EXPECT_TRUE(ok);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(agent.downloadList().empty());
    EXPECT_FALSE(cloud.Requests("/kv/keys").empty()) << "the planning call was made";
}

TEST_F(NimbraAgentTest, EveryFailureOfTheTimeRequestIsAnswered) {
    Row(data() + "/a.kvx");
    struct Case {
        const char* name;
        CloudFault fault;
        int code;  // written to the out code; 0: none
    } cases[] = {
        {"dropped", Drop(1), 52},
        {"garbage", Garbage(1), 0},
        {"status 500", Status(1, 500, "{}"), 0},
        {"status 401", Status(1, 401, "{}"), 0},
        {"refused rcode", Status(1, 200, R"({"rcode":32009})"), 0},
    };
    Begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloudSetup setup;
        setup.faults.push_back(c.fault);
        Setup(setup);
        std::string text = "kept";
        int code = 0;
        EXPECT_FALSE(agent.makeLocalData(text, &code));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(text, "kept");
    }
}

TEST_F(NimbraAgentTest, TheTokenNeverReachesTheLog) {
    FileRecord changed = Row(data() + "/changed.kvx", "K-changed");
    changed.dirty = 1;
    Update(changed);
    CloudSetup setup;
    setup.items["K-changed"] = {};
    setup.items["K-server"] = {};
    setup.refuseTokenFrom = 0;
    Setup(setup);
    std::string printed;
    {
        kavel_test::LogCapture capture(3);
        ::testing::internal::CaptureStdout();
        Begin();
        int code = 0;
        agent.prepareToSync(&code);
        agent.deleteLocalData();
        agent.deleteServerData(&code);
        // A refused token fails the next set-up.
        CloudSetup refused;
        refused.token = "another";
        cloud.Set(refused);
        EXPECT_FALSE(agent.initializeInfo(&code));
        printed = ::testing::internal::GetCapturedStdout();
    }
    EXPECT_FALSE(kavel_test::LogCapture::lines.empty());
    for (const std::string& line : kavel_test::LogCapture::lines) {
        EXPECT_EQ(line.find(kToken), std::string::npos) << line;
        EXPECT_EQ(line.find(kClientTypeId), std::string::npos) << line;
    }
    EXPECT_EQ(printed.find(kToken), std::string::npos);
    bool received = false;
    for (const auto& r : cloud.Requests()) received = received || r.query("access_token") == kToken;
    EXPECT_TRUE(received);
}

TEST_F(NimbraAgentTest, OneRunAtATimeAcrossProcesses) {
    ASSERT_TRUE(agent.openHandle());
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        NimbraAgent other;
        other.construct(nullptr);
        _exit(other.openHandle() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second agent's openHandle answered true";
    agent.closeHandle();
    const pid_t again = ::fork();
    ASSERT_GE(again, 0);
    if (again == 0) {
        NimbraAgent other;
        other.construct(nullptr);
        const bool opened = other.openHandle();
        other.closeHandle();
        _exit(opened ? 0 : 1);
    }
    ASSERT_EQ(::waitpid(again, &status, 0), again);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the lock was released";
}

// ---- update and delete -------------------------------------------------------------------------

TEST_F(NimbraAgentTest, AChangedNoteIsDetachedOnlyWhenTheServerConfirmedTheDelete) {
    struct Case {
        const char* name;
        bool onServer;
        CloudFault fault;  // at the delete request
        bool ok;
        int code;
        bool detached;
    } cases[] = {
        {"deleted", true, {}, true, 0, true},
        {"not there", false, {}, true, 0, true},
        {"refused", true, Status(0, 500, "{}"), true, 0, false},
        {"garbage", true, Garbage(0), true, 0, false},
        {"dropped", true, Drop(0), false, 52, false},
    };
    Begin();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = "K-" + std::to_string(n);
        FileRecord r = Row(data() + "/n" + std::to_string(n++) + ".kvx", key);
        r.dirty = 1;
        Update(r);
        Detail(key, "n/meta.dat");
        CloudSetup setup;
        if (c.onServer) setup.items[key] = {};
        setup.objects["KAVEL3/" + key + "/meta.dat"] = "m";
        if (!c.fault.kind.empty()) {
            setup.faults.push_back(c.fault);
            setup.faults.back().at = 3;  // file delete, server time, delete
        }
        Setup(setup);
        agent.makeChangedSyncList();
        int code = 0;
        EXPECT_EQ(agent.updateSync(&code), c.ok);
        EXPECT_EQ(code, c.code);
        FileRecord row;
        ASSERT_TRUE(RowOf(r.path, row));
        EXPECT_EQ(row.syncname.empty(), c.detached);
        EXPECT_EQ(row.account_type, c.detached ? "local" : kNimbraAccountType);
        EXPECT_EQ(row.dirty, 1);
        EXPECT_EQ(Details(key), 0) << "the meta file went";
        EXPECT_EQ(cloud.Objects().count("KAVEL3/" + key + "/meta.dat"), 0u);
        // The next key starts from a fresh changed list.
        FileRecord done = row;
        done.dirty = 0;
        Update(done);
    }
}

TEST_F(NimbraAgentTest, AChangedFolderSendsTwoDeletes) {
    FileRecord folder = Row(data() + "/Work", "K-folder", true);
    folder.dirty = 1;
    Update(folder);
    CloudSetup setup;
    setup.items["K-folder"] = {};
    Setup(setup);
    Begin();
    agent.makeChangedSyncList();
    ASSERT_TRUE(agent.updateSync(nullptr));
    const auto deletes = cloud.Requests("/kv/");
    ASSERT_EQ(deletes.size(), 2u);
    EXPECT_EQ(deletes[0].query("action"), "delete");
    EXPECT_NE(deletes[0].body.find("\"K-folder\""), std::string::npos);
    FileRecord row;
    ASSERT_TRUE(RowOf(folder.path, row));
    EXPECT_EQ(row.account_type, "local");
}

TEST_F(NimbraAgentTest, ServerDeletionsLoseNoChangedNote) {
    Begin();
    bool openWithChanges = false;
    std::string openPath;
    agent.setOpenChangesQuery(
        [&](const std::string& path) { return path == openPath && openWithChanges; });
    // Unchanged: goes to the recycle bin, detached from the cloud.
    const FileRecord same = Row(data() + "/same.kvx", "K-same");
    Detail("K-same", "same/meta.dat");
    // Dirty, open with changes, without a sync record, changed on disk: kept and detached.
    FileRecord dirty = Row(data() + "/dirty.kvx", "K-dirty");
    dirty.dirty = 1;
    Update(dirty);
    const FileRecord open = Row(data() + "/open.kvx", "K-open");
    openPath = open.path;
    openWithChanges = true;
    FileRecord unrecorded = Row(data() + "/unrecorded.kvx", "K-unrecorded");
    unrecorded.sync3.clear();
    Update(unrecorded);
    const FileRecord edited = Row(data() + "/edited.kvx", "K-edited");
    kavel_test::WriteFile(edited.path, "edited on this machine, longer than before");
    // Already gone from disk: its rows go.
    Row(data() + "/vanished.kvx", "K-vanished", false, false);
    // In the trash: detached, the file stays.
    const FileRecord binned = Binned("binned.kvx", "K-binned");
    // A folder holding a local note stays as a local folder; an emptied one goes.
    Row(data() + "/Keep", "K-keep", true);
    Row(data() + "/Keep/local.kvx");
    Row(data() + "/Empty", "K-empty", true);
    Row(data() + "/Empty/linked.kvx", "K-linked");
    Plan({"K-empty", "K-keep", "K-same", "K-dirty", "K-open", "K-unrecorded", "K-edited",
          "K-vanished", "K-binned", "K-none", "K-linked"});
    ASSERT_TRUE(agent.deleteLocalData());

    FileRecord row;
    EXPECT_FALSE(kavel_test::Exists(same.path));
    EXPECT_FALSE(RowOf(same.path, row));
    EXPECT_EQ(Details("K-same"), 0);
    EXPECT_EQ(kavel_test::ReadFile(trash() + "/same.kvx"), "note " + same.path);
    ASSERT_TRUE(RowOf(trash() + "/same.kvx", row));
    EXPECT_EQ(row.deleted, 1);
    EXPECT_TRUE(row.syncname.empty());
    for (const char* name : {"dirty", "open", "unrecorded", "edited"}) {
        SCOPED_TRACE(name);
        const std::string path = data() + "/" + name + ".kvx";
        EXPECT_TRUE(kavel_test::Exists(path));
        ASSERT_TRUE(RowOf(path, row));
        EXPECT_EQ(row.account_type, "local");
        EXPECT_TRUE(row.syncname.empty());
        EXPECT_EQ(row.dirty, 1) << "goes up as a new note";
    }
    EXPECT_FALSE(RowOf(data() + "/vanished.kvx", row));
    EXPECT_TRUE(kavel_test::Exists(binned.path));
    ASSERT_TRUE(RowOf(binned.path, row));
    EXPECT_TRUE(row.syncname.empty());
    EXPECT_TRUE(kavel_test::Exists(data() + "/Keep/local.kvx"));
    ASSERT_TRUE(RowOf(data() + "/Keep", row));
    EXPECT_EQ(row.account_type, "local");
    EXPECT_FALSE(kavel_test::Exists(data() + "/Empty"));
    EXPECT_FALSE(RowOf(data() + "/Empty", row));
    EXPECT_EQ(agent.progressDone(), 11) << "every key counts, also one without a row";
    EXPECT_NE(std::find(ignored.own.begin(), ignored.own.end(), same.path), ignored.own.end());
    EXPECT_NE(std::find(events.changes.begin(), events.changes.end(),
                        std::make_pair(2, data() + "/Empty")),
              events.changes.end());
}

// A server that says every note was deleted (wrongly, or after a delete on another machine)
// takes nothing away for good: each note is in the recycle bin with its recycle-bin record,
// under a numbered name when the bin holds one of that name, and no longer linked to the cloud.
TEST_F(NimbraAgentTest, AServerThatDeletedEveryNoteLeavesThemAllInTheBin) {
    Begin();
    std::vector<std::string> keys;
    std::vector<FileRecord> notes;
    for (const char* relative : {"a.kvx", "b.kvx", "Work/c.kvx", "Work/a.kvx"}) {
        if (std::string(relative).rfind("Work/", 0) == 0 && !kavel_test::Exists(data() + "/Work"))
            Row(data() + "/Work", "K-Work", true);
        const std::string key = std::string("K-") + relative;
        notes.push_back(Row(data() + "/" + relative, key));
        keys.push_back(key);
    }
    keys.push_back("K-Work");
    // The bin holds a note named b.kvx already.
    const FileRecord earlier = Binned("b.kvx", "");
    Plan(keys);
    ASSERT_TRUE(agent.deleteLocalData());

    struct Expected {
        std::string origin, bin;
    };
    const std::vector<Expected> expected = {{"a.kvx", "a.kvx"},
                                            {"b.kvx", "b_1.kvx"},
                                            {"Work/c.kvx", "c.kvx"},
                                            {"Work/a.kvx", "a_1.kvx"}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.origin);
        const std::string origin = data() + "/" + e.origin;
        const std::string binned = trash() + "/" + e.bin;
        FileRecord row;
        EXPECT_FALSE(kavel_test::Exists(origin));
        EXPECT_FALSE(RowOf(origin, row));
        EXPECT_EQ(kavel_test::ReadFile(binned), "note " + origin);
        ASSERT_TRUE(RowOf(binned, row));
        EXPECT_EQ(row.deleted, 1);
        EXPECT_TRUE(row.syncname.empty());
        EXPECT_NE(row.account_type, kNimbraAccountType);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM DeletedFiles WHERE deletedPath = '" + binned +
                        "' AND originPath = '" + origin + "'"),
                  1);
    }
    EXPECT_EQ(kavel_test::ReadFile(earlier.path), "note " + earlier.path);
    // The emptied folder goes; the bin keeps what the notes need to go back.
    EXPECT_FALSE(kavel_test::Exists(data() + "/Work"));
    EXPECT_EQ(agent.progressDone(), 5);
    // Nothing trashed is sent to the cloud as a deletion at the next run.
    EXPECT_EQ(SyncRows::getDeletedSyncedFileCount(SyncRows::kNimbra), 0);
}

TEST_F(NimbraAgentTest, LocalDeletionsReachTheServer) {
    const FileRecord binned = Binned("binned.kvx", "K-binned");
    Detail("K-binned", "binned/a.dat");
    Detail("K-binned", "binned/b.dat");
    CloudSetup setup;
    setup.items["K-binned"] = {};
    setup.objects["KAVEL3/K-binned/a.dat"] = "a";  // b.dat is no longer there
    Setup(setup);
    Begin();
    Plan({}, {"K-binned"});
    ASSERT_TRUE(agent.deleteServerData(nullptr));
    EXPECT_TRUE(cloud.Items()["K-binned"].deleted);
    EXPECT_TRUE(cloud.Objects().empty());
    EXPECT_EQ(Details("K-binned"), 0);
    FileRecord row;
    ASSERT_TRUE(RowOf(binned.path, row));
    EXPECT_TRUE(row.syncname.empty());
}

TEST_F(NimbraAgentTest, ANetworkFailureEndsTheServerDeletions) {
    const FileRecord binned = Binned("binned.kvx", "K-binned");
    Begin();
    CloudSetup setup;
    setup.items["K-binned"] = {};
    setup.faults.push_back(Drop(2));
    Setup(setup);
    Plan({}, {"K-binned"});
    int code = 0;
    EXPECT_FALSE(agent.deleteServerData(&code));
    EXPECT_EQ(code, 52);
    FileRecord row;
    ASSERT_TRUE(RowOf(binned.path, row));
    EXPECT_EQ(row.syncname, "K-binned") << "left linked";
}

TEST_F(NimbraAgentTest, ATimeOutOfALocallyDeletedNotesDeleteEndsThePass) {
    Binned("binned.kvx", "K-binned");
    agent.setSettings(Settings(1));
    Begin();
    CloudSetup setup;
    setup.items["K-binned"] = {};
    setup.faults.push_back({2, "stall", 200, "", 5});
    Setup(setup);
    Plan({}, {"K-binned"});
    int code = 0;
    EXPECT_FALSE(agent.deleteServerData(&code));
    EXPECT_EQ(code, 28);
}

TEST_F(NimbraAgentTest, ManyDetailRowsStopAtTheFirstRefusedFile) {
    Sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO FileDetail (synckey, fileDetailPath, dirty, deleted, checksum) "
        "SELECT 'K-big', 'big/f' || i || '.dat', 0, 0, 'X' FROM n");
    ASSERT_EQ(Details("K-big"), 10000);
    Begin();
    CloudSetup setup;
    setup.faults.push_back(Status(1, 500, "{}"));
    Setup(setup);
    EXPECT_FALSE(agent.deleteServerMetaFiles("K-big"));
    EXPECT_EQ(Details("K-big"), 10000);
    EXPECT_EQ(cloud.Requests().size(), 1u);
}

TEST_F(NimbraAgentTest, ANetworkThatIsDownIsReportedAsSuch) {
    Row(data() + "/a.kvx");
    Begin();
    Setup(CloudSetup{});
    cloud_sync_set_network_probe([] { return false; });
    std::string text;
    int code = 0;
    EXPECT_FALSE(agent.makeLocalData(text, &code));
    EXPECT_EQ(code, CLOUD_TRANS_ERR_NETWORK);
    code = 0;
    EXPECT_FALSE(agent.prepareToSync(&code));
    EXPECT_EQ(code, CLOUD_TRANS_ERR_NETWORK);
    EXPECT_TRUE(cloud.Requests().empty());
}

TEST_F(NimbraAgentTest, TheDeleteDocument) {
    Begin();
    std::string text;
    ASSERT_TRUE(agent.makeDeleteJsonData("K", text));
    Json::Value doc = ParseJson(text);
    ASSERT_EQ(doc.size(), 1u);
    EXPECT_EQ(doc[0]["key"].asString(), "K");
    EXPECT_EQ(doc[0]["timestamp"].asUInt64(), 1700000001000u);
    CloudSetup setup;
    setup.faults.push_back(Status(1, 500, "{}"));
    Setup(setup);
    ASSERT_TRUE(agent.makeDeleteJsonData("K", text));
    doc = ParseJson(text);
    EXPECT_FALSE(doc[0].isMember("timestamp"));
    setup.faults = {Drop(1)};
    Setup(setup);
    text = "kept";
    EXPECT_FALSE(agent.makeDeleteJsonData("K", text));
    EXPECT_EQ(text, "kept");
}

TEST_F(NimbraAgentTest, TheFolderRemoversStayInTheirFolders) {
    const std::string work = paths_.cacheFolder + "/" + NimbraAgent::kUploadFolder;
    kavel_test::WriteFile(dir() / "outside/keep.txt", "keep");
    kavel_test::WriteFile(work + "/media/a.dat", "a");
    ASSERT_EQ(::symlink((dir() / "outside").c_str(), (work + "/link").c_str()), 0);
    EXPECT_FALSE(agent.removeFolderForce(dir() / "outside"));
    EXPECT_FALSE(agent.removeFolderForce(paths_.cacheFolder));
    EXPECT_FALSE(agent.removeFolderForce(data()));
    EXPECT_TRUE(agent.removeFolderForce(work));
    EXPECT_FALSE(kavel_test::Exists(work));
    EXPECT_EQ(kavel_test::ReadFile(dir() / "outside/keep.txt"), "keep");

    Row(data() + "2", "K-sibling", true);
    EXPECT_FALSE(agent.removeFolderForceWithDbUpdate(data() + "2"));
    EXPECT_FALSE(agent.removeFolderForceWithDbUpdate(data()));
    ASSERT_EQ(::symlink((dir() / "outside").c_str(), (data() + "/linked").c_str()), 0);
    EXPECT_FALSE(agent.removeFolderForceWithDbUpdate(data() + "/linked"));
    EXPECT_EQ(kavel_test::ReadFile(dir() / "outside/keep.txt"), "keep");
}

// ---- records and checksums ---------------------------------------------------------------------

TEST_F(NimbraAgentTest, ChecksumsPathsAndDetailRows) {
    EXPECT_EQ(NimbraAgent::makeChecksum(dir() / "missing", false), "FAIL TO CHECKSUM ERROR");
    kavel_test::WriteFile(dir() / "abc", "abc");
    EXPECT_EQ(NimbraAgent::makeChecksum(dir() / "abc", false), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(NimbraAgent::makeChecksum("abc", true), "900150983cd24fb0d6963f7d28e17f72");

    std::string text = "a\\\\\\\\b\\c";
    NimbraAgent::replaceAll(text, "\\\\", "\\");
    EXPECT_EQ(text, "a\\b\\c");
    text = "aaa";
    NimbraAgent::replaceAll(text, "a", "aa");  // would never end
    EXPECT_EQ(text, "aaa");

    struct {
        const char* syncPath;
        const char* metaPath;
        const char* isFolder;
        const char* expected;
    } paths[] = {
        {"Work\\Plan.kvx", "media\\mediaInfo.dat", "0", "Work\\Plan/media\\mediaInfo.dat"},
        {"Work/Plan.kvx", "media/mediaInfo.dat", "0", "Work/Plan/media/mediaInfo.dat"},
        {"Work/Folder", "x.dat", "1", "Work/Folder/x.dat"},
        {"Work/Plan.kvx", "", "0", ""},
        {"kvx", "note.note", "0", ""},
        {"", "note.note", "0", ""},
    };
    for (const auto& p : paths)
        EXPECT_EQ(NimbraAgent::makeServerPath(p.syncPath, p.metaPath, p.isFolder), p.expected)
            << p.syncPath << " " << p.metaPath;

    Detail("K", "old.dat");
    *agent.metaPathList() = {"a.dat", "b.dat"};
    *agent.metaChecksumList() = {"c1"};
    EXPECT_FALSE(agent.insertFileDetailDb("K"));
    EXPECT_EQ(Details("K"), 0) << "the old rows went, nothing was written";
    *agent.metaChecksumList() = {"c1", "c2"};
    EXPECT_TRUE(agent.insertFileDetailDb("K"));
    EXPECT_EQ(Details("K"), 2);
}

TEST_F(NimbraAgentTest, DetailRowsChangeAllOrNone) {
    Detail("K", "old1.dat");
    Detail("K", "old2.dat");
    *agent.metaPathList() = {"a.dat", "b.dat", "c.dat"};
    *agent.metaChecksumList() = {"c1", "c2", "c3"};
    const auto before = Sql("SELECT fileDetailPath FROM FileDetail ORDER BY fileDetailPath");
    for (int n = 1;; ++n) {
        ASSERT_LT(n, 100) << "the update never completed";
        SQLiteDBHelper::failNthStatement(n);
        const bool ok = agent.insertFileDetailDb("K");
        const bool fired = SQLiteDBHelper::statementsBeforeFailure() == 0;
        SQLiteDBHelper::failNthStatement(0);
        if (!fired) {
            EXPECT_TRUE(ok);
            break;
        }
        SCOPED_TRACE("statement " + std::to_string(n) + " failing");
        EXPECT_FALSE(ok);
        EXPECT_EQ(Sql("SELECT fileDetailPath FROM FileDetail ORDER BY fileDetailPath"), before);
    }
    EXPECT_EQ(Sql("SELECT fileDetailPath, checksum FROM FileDetail ORDER BY fileDetailPath"),
              (std::vector<std::string>{"a.dat|C1", "b.dat|C2", "c.dat|C3"}));
}

TEST_F(NimbraAgentTest, AFilesRowTakesTheSyncValues) {
    const std::string path = Note(data() + "/down.kvx", library_ops::MakeContent(1));
    ASSERT_TRUE(agent.updateFilesDb("K-down", "down.kvx", 0, path));
    FileRecord row;
    ASSERT_TRUE(RowOf(path, row));
    EXPECT_EQ(row.syncname, "K-down");
    // Without a server time the refresh takes the note's modification time in milliseconds.
    EXPECT_EQ(row.sync1, std::to_string(row.ModifiedTime * 1000));
    EXPECT_EQ(row.account_type, kNimbraAccountType);
    EXPECT_EQ(row.account_name, kAccount);
    EXPECT_EQ(row.nimbraPathChecksum, NimbraAgent::makeChecksum(path, true));
    ASSERT_TRUE(agent.updateFilesDb("K-down", "down.kvx", 1700000000123, path));
    ASSERT_TRUE(RowOf(path, row));
    EXPECT_EQ(row.sync1, "1700000000123");
    EXPECT_EQ(events.changes, (std::vector<std::pair<int, std::string>>{{0, path}, {1, path}}));
}

TEST_F(NimbraAgentTest, TheSyncRecordFollowsTheFile) {
    const FileRecord r = Row(data() + "/a.kvx", "K");
    EXPECT_TRUE(agent.isUnchangedSinceSync(r));
    FileRecord bad = r;
    for (const char* record : {"", "1:2", "abc", "1:2:3:4", "-1:2:3", "99999999999999999999:1:1"}) {
        bad.sync3 = record;
        EXPECT_FALSE(agent.isUnchangedSinceSync(bad)) << record;
    }
    kavel_test::WriteFile(r.path, "changed");
    EXPECT_FALSE(agent.isUnchangedSinceSync(r));
}

}  // namespace
