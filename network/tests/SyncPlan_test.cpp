#include "SyncPlan/SyncPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CloudTestServer.h"

using cloud_test::CloudTest;
using cloud_test::Reply;

namespace {

struct Local {
    std::string id;
    std::string key;
    uint64_t timestamp;
    bool deleted;
};

struct Server {
    std::string key;
    uint64_t timestamp;
    bool deleted;
};

std::string LocalJson(const std::vector<Local>& locals) {
    Json::Value root(Json::arrayValue);
    for (const auto& l : locals) {
        Json::Value v;
        v["localId"] = l.id;
        v["syncKey"] = l.key;
        v["timestamp"] = Json::UInt64(l.timestamp);
        v["deleted"] = l.deleted;
        root.append(v);
    }
    return cloud::json::styled(root);
}

std::string Page(const std::vector<Server>& entries, const std::string& nextKey,
                 uint64_t maxTimestamp = 0) {
    Json::Value root;
    root["rcode"] = 0;
    root["list"] = Json::Value(Json::arrayValue);
    for (const auto& s : entries) {
        Json::Value v;
        v["key"] = s.key;
        v["timestamp"] = Json::UInt64(s.timestamp);
        v["deleted"] = s.deleted;
        v["size"] = 100;
        root["list"].append(v);
    }
    if (!nextKey.empty()) root["nextKey"] = nextKey;
    root["maxTimestamp"] = Json::UInt64(maxTimestamp);
    return cloud::json::styled(root);
}

using Lists = std::vector<std::vector<std::string>>;  // upload, download, toDelete, deleted

Lists Plan(const std::vector<Local>& locals, const std::vector<Server>& server) {
    Json::Value local;
    EXPECT_TRUE(cloud::json::parse(LocalJson(locals), local));
    cloud::MergedListing merged;
    EXPECT_EQ(cloud::insert_meta_data(Page(server, ""), merged), CLOUD_TRANS_OK);
    cloud::sync_output_lists out;
    EXPECT_EQ(cloud::make_output_list(local, merged, out), CLOUD_TRANS_OK);
    const auto v = [](const std::list<std::string>& l) {
        return std::vector<std::string>(l.begin(), l.end());
    };
    return {v(out.uploadList), v(out.downloadList), v(out.toDeleteList), v(out.deletedList)};
}

TEST(SyncPlan, ComparisonRules) {
    struct Case {
        const char* name;
        std::vector<Local> locals;
        std::vector<Server> server;
        Lists expected;
    } cases[] = {
        {"never uploaded", {{"L1", "", 5, false}}, {{"S", 9, false}}, {{"L1"}, {"S"}, {}, {}}},
        {"never uploaded, deleted", {{"L1", "", 5, true}}, {}, {{"L1"}, {}, {}, {}}},
        {"key not on the server", {{"L1", "K", 5, false}}, {}, {{}, {}, {}, {}}},
        {"server only", {}, {{"S", 1, false}}, {{}, {"S"}, {}, {}}},
        {"server only, deleted", {}, {{"S", 1, true}}, {{}, {}, {}, {}}},
        {"equal", {{"L1", "K", 5, false}}, {{"K", 5, false}}, {{}, {}, {}, {}}},
        {"equal, both deleted", {{"L1", "K", 5, true}}, {{"K", 5, true}}, {{}, {}, {}, {}}},
        {"local newer", {{"L1", "K", 6, false}}, {{"K", 5, false}}, {{"L1"}, {}, {}, {}}},
        {"local newer, server deleted",
         {{"L1", "K", 6, false}},
         {{"K", 5, true}},
         {{"L1"}, {}, {}, {}}},
        {"local newer, deleted", {{"L1", "K", 6, true}}, {{"K", 5, false}}, {{}, {}, {}, {"K"}}},
        {"local newer, both deleted", {{"L1", "K", 6, true}}, {{"K", 5, true}}, {{}, {}, {}, {}}},
        {"server newer", {{"L1", "K", 5, false}}, {{"K", 6, false}}, {{}, {"K"}, {}, {}}},
        {"server newer, deleted", {{"L1", "K", 5, false}}, {{"K", 6, true}}, {{}, {}, {"K"}, {}}},
        {"server newer, local deleted",
         {{"L1", "K", 5, true}},
         {{"K", 6, false}},
         {{}, {"K"}, {}, {}}},
        {"key listed twice",
         {{"L1", "K", 9, false}},
         {{"K", 5, false}, {"K", 6, false}},
         {{"L1", "L1"}, {}, {}, {}}},
        {"two locals, first equal",
         {{"L1", "K", 5, false}, {"L2", "K", 4, false}},
         {{"K", 5, false}},
         {{}, {"K"}, {}, {}}},
        {"unsigned comparison",
         {{"L1", "K", 18446744073709551615u, false}},
         {{"K", 1, false}},
         {{"L1"}, {}, {}, {}}},
        {"keys compared whole",
         {{"L1", "K", 9, false}},
         {{"K ", 5, false}, {"k", 5, false}},
         {{}, {"K ", "k"}, {}, {}}},
        {"order kept",
         {{"A", "", 1, false}, {"B", "kb", 9, false}, {"C", "", 1, false}},
         {{"kz", 1, false}, {"kb", 1, false}, {"ky", 1, false}},
         {{"A", "B", "C"}, {"kz", "ky"}, {}, {}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Plan(c.locals, c.server), c.expected) << c.name;
}

TEST(SyncPlan, ListsJson) {
    cloud::sync_output_lists lists;
    EXPECT_EQ(cloud::make_sync_lists_json(lists),
              "{\n   \"deletedList\" : null,\n   \"downloadList\" : null,\n"
              "   \"toDeleteList\" : null,\n   \"uploadList\" : null\n}\n");
    lists.uploadList = {"a", "b"};
    lists.deletedList = {"K"};
    Json::Value v;
    ASSERT_TRUE(cloud::json::parse(cloud::make_sync_lists_json(lists), v));
    EXPECT_EQ(v["uploadList"][1].asString(), "b");
    EXPECT_EQ(v["deletedList"][0].asString(), "K");
    EXPECT_TRUE(v["downloadList"].isNull());
}

TEST(SyncPlan, MergingPages) {
    cloud::MergedListing merged;
    ASSERT_EQ(cloud::insert_meta_data(Page({{"a", 1, false}}, "n1", 7), merged), CLOUD_TRANS_OK);
    ASSERT_EQ(cloud::insert_meta_data(Page({{"b", 2, true}}, "n2", 9), merged), CLOUD_TRANS_OK);
    ASSERT_EQ(cloud::insert_meta_data(Page({{"c", 3, false}}, "", 8), merged), CLOUD_TRANS_OK);
    EXPECT_EQ(merged.root["list"].size(), 3u);
    EXPECT_EQ(merged.root["list"][1]["key"].asString(), "b");
    EXPECT_TRUE(merged.root["list"][1]["deleted"].asBool());
    EXPECT_EQ(merged.root["list"][2]["size"].asInt(), 100);
    EXPECT_TRUE(merged.root["nextKey"].isNull());  // the last page has none
    EXPECT_EQ(merged.root["maxTimestamp"].asUInt64(), 9u);

    struct Case {
        const char* page;
        int32_t code;
    } cases[] = {
        {R"({"rcode":0,"list":[{"key":"x","size":1}]})", 0},
        {R"({"rcode":0,"list":[{"key":"x"}]})", 49501},
        {R"({"rcode":0,"list":[{"key":"x","size":"1"}]})", 49501},
        {R"({"rcode":0,"list":[{"key":[],"size":1}]})", 49501},
        {R"({"rcode":0,"list":{"a":{"size":1}}})", 49501},
        {R"({"rcode":0})", 0},
        {"[1]", 49501},
        {"{", 49501},
    };
    for (const auto& c : cases) {
        cloud::MergedListing m;
        ASSERT_EQ(cloud::insert_meta_data(Page({}, ""), m), CLOUD_TRANS_OK);
        EXPECT_EQ(cloud::insert_meta_data(c.page, m), c.code) << c.page;
    }
    cloud::MergedListing array;
    ASSERT_EQ(cloud::insert_meta_data("[1]", array), CLOUD_TRANS_OK);  // the first page as it is
    EXPECT_EQ(cloud::insert_meta_data(Page({}, ""), array), CLOUD_TRANS_ERR_UNKNOWN);
}

TEST(SyncPlan, LocalDataChecks) {
    struct Case {
        const char* local;
        bool incomplete;
    } cases[] = {
        {R"([])", false},
        {R"([{"localId":"a","syncKey":"","timestamp":1,"deleted":false}])", false},
        {R"([{"localId":"a","syncKey":"","timestamp":1.5,"deleted":true}])", false},
        {R"([{"localId":"a","syncKey":"","timestamp":true,"deleted":true}])", false},
        {R"([{"syncKey":"","timestamp":1,"deleted":false}])", true},
        {R"([{"localId":1,"syncKey":"","timestamp":1,"deleted":false}])", true},
        {R"([{"localId":"a","syncKey":null,"timestamp":1,"deleted":false}])", true},
        {R"([{"localId":"a","syncKey":"","timestamp":"1","deleted":false}])", true},
        {R"([{"localId":"a","syncKey":"","timestamp":1,"deleted":0}])", true},
        {R"([{"localId":"a","syncKey":"","timestamp":1}])", true},
        {R"([3])", true},
    };
    for (const auto& c : cases) {
        Json::Value v;
        ASSERT_TRUE(cloud::json::parse(c.local, v));
        EXPECT_EQ(cloud::check_local_data(v), c.incomplete) << c.local;
    }
}

TEST(SyncPlan, SampleLocalData) {
    Json::Value v;
    ASSERT_TRUE(cloud::json::parse(prepare_to_sync_data_for_test(), v));
    ASSERT_TRUE(v.isArray());
    ASSERT_EQ(v.size(), 9u);
    EXPECT_FALSE(cloud::check_local_data(v));
    const bool deleted[] = {true, true, true, true, false, true, true, false, false};
    for (Json::ArrayIndex i = 0; i < 9; ++i) {
        EXPECT_EQ(v[i]["deleted"].asBool(), deleted[i]) << i;
        EXPECT_TRUE(v[i]["timestamp"].isUInt64());
    }
}

class PrepareToSyncTest : public CloudTest {};

TEST_F(PrepareToSyncTest, ReadsEveryPageAndComparesAllKeys) {
    std::vector<Server> all;
    for (int i = 0; i < 120; ++i) all.push_back({"k" + std::to_string(1000 + i), 10, false});
    const std::vector<Server> p1(all.begin(), all.begin() + 50);
    const std::vector<Server> p2(all.begin() + 50, all.begin() + 100);
    const std::vector<Server> p3(all.begin() + 100, all.end());
    server.Script({Json200(Page(p1, "k1050")), Json200(Page(p2, "k1100")), Json200(Page(p3, ""))});
    // The first key is up to date here, the last one newer here; the rest come down.
    const std::string local = LocalJson({{"L0", "k1000", 10, false}, {"L9", "k1119", 11, false}});
    const prepare_to_sync_output out = cloud_prepare_to_sync(User(), local);
    ASSERT_EQ(out.code, CLOUD_TRANS_OK);
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 3u);
    const char* starts[] = {"", "k1050", "k1100"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].path(), "/kv/keys");
        EXPECT_NE(seen[i].query().find(std::string("&start=") + starts[i] + "&count=50"),
                  std::string::npos)
            << seen[i].query();
    }
    Json::Value lists;
    ASSERT_TRUE(cloud::json::parse(out.text, lists));
    EXPECT_EQ(lists["uploadList"].size(), 1u);
    EXPECT_EQ(lists["uploadList"][0].asString(), "L9");
    ASSERT_EQ(lists["downloadList"].size(), 118u);
    EXPECT_EQ(lists["downloadList"][0].asString(), "k1001");
    EXPECT_EQ(lists["downloadList"][117].asString(), "k1118");
    EXPECT_TRUE(lists["toDeleteList"].isNull());
    EXPECT_TRUE(lists["deletedList"].isNull());
}

TEST_F(PrepareToSyncTest, NoDifferencesGiveFourNulls) {
    server.Script(Json200(Page({{"K", 5, false}}, "")));
    const prepare_to_sync_output out =
        cloud_prepare_to_sync(User(), LocalJson({{"L", "K", 5, false}}));
    EXPECT_EQ(out.code, CLOUD_TRANS_OK);
    EXPECT_EQ(out.text, cloud::make_sync_lists_json({}));
}

TEST_F(PrepareToSyncTest, RepeatedNextKeyEnds) {
    server.Script({Json200(Page({{"a", 1, false}}, "n1")), Json200(Page({{"b", 1, false}}, "n2")),
                   Json200(Page({{"c", 1, false}}, "n1"))});
    const prepare_to_sync_output out = cloud_prepare_to_sync(User(), "[]");
    EXPECT_EQ(out.code, CLOUD_TRANS_ERR_UNKNOWN);
    EXPECT_EQ(out.text, "");
    EXPECT_EQ(server.Requests().size(), 3u);
}

TEST_F(PrepareToSyncTest, TooManyPagesEnd) {
    server.Script({Json200(Page({}, "n1")), Json200(Page({}, "n2")), Json200(Page({}, "n3")),
                   Json200(Page({}, "n4"))});
    EXPECT_EQ(cloud::prepare_to_sync(User(), "[]", 3).code, CLOUD_TRANS_ERR_UNKNOWN);
    EXPECT_EQ(server.Requests().size(), 3u);
    server.Script({Json200(Page({}, "n1")), Json200(Page({}, "n2")), Json200(Page({}, ""))});
    EXPECT_EQ(cloud::prepare_to_sync(User(), "[]", 3).code, CLOUD_TRANS_OK);
}

TEST_F(PrepareToSyncTest, Failures) {
    cloud_trans_user_info noDevice = User();
    noDevice.did.clear();
    const std::string good = LocalJson({{"L", "K", 5, false}});
    server.Script(Json200(Page({}, "")));
    struct Case {
        const char* name;
        prepare_to_sync_output out;
        int32_t code;
    } cases[] = {
        {"empty", cloud_prepare_to_sync(User(), ""), 49503},
        {"not json", cloud_prepare_to_sync(User(), "[{"), 49503},
        {"not an array", cloud_prepare_to_sync(User(), R"({"localId": "a"})"), 49503},
        {"user", cloud_prepare_to_sync(noDevice, good), 49502},
        {"incomplete", cloud_prepare_to_sync(User(), R"([{"localId": "a"}])"), 49502},
        {"negative timestamp",
         cloud_prepare_to_sync(User(),
                               R"([{"localId":"a","syncKey":"","timestamp":-1,"deleted":false}])"),
         49501},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.out.code, c.code) << c.name;
        EXPECT_EQ(c.out.text, "") << c.name;
    }
    EXPECT_EQ(server.Requests().size(), 1u);  // only the negative timestamp got as far

    struct PageCase {
        const char* name;
        std::vector<Reply> pages;
        int32_t code;
    } pages[] = {
        {"status", {Reply{503, ""}}, 503},
        {"rcode", {Json200(R"({"rcode": 17})")}, 17},
        {"not json", {Json200("<html>")}, 49501},
        {"later page without size",
         {Json200(Page({{"a", 1, false}}, "n")), Json200(R"({"rcode":0,"list":[{"key":"b"}]})")},
         49501},
    };
    for (const auto& p : pages) {
        server.Script(p.pages);
        EXPECT_EQ(cloud_prepare_to_sync(User(), good).code, p.code) << p.name;
    }

    server.Reset();
    cloud_test::g_probe_answers_up = 0;
    EXPECT_EQ(cloud_prepare_to_sync(User(), good).code, CLOUD_TRANS_ERR_NETWORK);
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
