#include "SyncRecord/SyncRecord.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "CloudTestServer.h"

using cloud_test::CloudTest;
using cloud_test::Reply;

namespace {

TEST(SyncKey, TextThenARandomUuid) {
    const std::regex form(
        "DATASYNC_KAVEL3_dev 7_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
        "[0-9a-f]{12}");
    testing::internal::CaptureStdout();
    const std::string a = cloud_data_sync_create_synckey("dev 7");
    const std::string b = cloud_data_sync_create_synckey("dev 7");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_match(a, form)) << a;
    EXPECT_TRUE(std::regex_match(b, form)) << b;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.substr(0, 22), b.substr(0, 22));
    EXPECT_NE(log.find(a.substr(22) + "\n"), std::string::npos);  // the UUID is logged
    EXPECT_EQ(cloud_data_sync_create_synckey("").substr(0, 17), "DATASYNC_KAVEL3__");
}

TEST(UpsyncCheck, EveryValueMustBeJsonText) {
    struct Case {
        const char* items;
        bool bad;
    } cases[] = {
        {R"([{"value": "{\"FILES\": {}}", "key": "K", "timestamp": 1}])", false},
        {R"([])", false},
        {R"([{"value": "5"}])", false},
        {R"([{"key": "K"}])", true},
        {R"([{"value": ""}])", true},
        {R"([{"value": "{"}])", true},
        {R"([{"value": {"FILES": {}}}])", true},
        {R"([{"value": "{}"}, 3])", true},
        {R"({"value": "{}"})", true},
        {R"("x")", true},
    };
    for (const auto& c : cases) {
        Json::Value items;
        ASSERT_TRUE(cloud::json::parse(c.items, items)) << c.items;
        EXPECT_EQ(cloud::check_upsync_json(items), c.bad) << c.items;
    }
}

TEST(RecordReaders, FileDetailAndMeta) {
    const cloud::FileDetail detail = cloud::json_parse_file_detail(
        R"({"FILEDETAIL": [{"path": "a.page", "checksum": "12"}], "FILES": {}})");
    EXPECT_EQ(detail.code, CLOUD_TRANS_OK);
    EXPECT_EQ(detail.text,
              "[\n   {\n      \"checksum\" : \"12\",\n      \"path\" : \"a.page\"\n   }\n]\n");
    EXPECT_EQ(cloud::json_parse_file_detail(R"({"FILES": {}})").text, "null\n");
    for (const char* bad : {"", "{", "[1]", "\"x\""}) {
        const cloud::FileDetail none = cloud::json_parse_file_detail(bad);
        EXPECT_EQ(none.code, CLOUD_TRANS_ERR_INVALID_JSON) << bad;
        EXPECT_EQ(none.text, "");
    }

    const file_meta_info meta = cloud::json_parse_files_meta(
        R"({"FILES": {"TemplateType": "2", "FileSize": "1024", "HasVoiceRecord": true,
            "InnerNoteCount": null, "HasFavorites": false, "syncname": "My Note",
            "syncpath": "/a/b", "CoverType": 3, "ModifiedTime": "2026", "IsFolder": [1],
            "HasTag": {}, "account_type": "nimbra", "account_name": "me"}})");
    EXPECT_EQ(meta.TemplateType, "2");
    EXPECT_EQ(meta.FileSize, "1024");
    EXPECT_EQ(meta.HasVoiceRecord, "true");
    EXPECT_EQ(meta.InnerNoteCount, "");
    EXPECT_EQ(meta.HasFavorites, "false");
    EXPECT_EQ(meta.syncname, "My Note");
    EXPECT_EQ(meta.syncpath, "/a/b");
    EXPECT_EQ(meta.CoverType, "3");
    EXPECT_EQ(meta.ModifiedTime, "2026");
    EXPECT_EQ(meta.IsFolder, "");
    EXPECT_EQ(meta.HasTag, "");
    EXPECT_EQ(meta.account_type, "nimbra");
    EXPECT_EQ(meta.account_name, "me");
    for (const char* none : {"", R"({"FILES": []})", R"({"FILES": "x"})", "[1]", "{}"}) {
        EXPECT_EQ(cloud::json_parse_files_meta(none).syncname, "") << none;
    }
}

TEST(RecordReaders, PathsAreAppended) {
    std::list<file_detail_info> files{{"old", "0"}};
    get_path_by_detailfiles(R"([{"path": "a.page", "checksum": "1"}, {"path": "b"}, null])",
                            &files);
    ASSERT_EQ(files.size(), 4u);
    auto it = files.begin();
    EXPECT_EQ((++it)->path, "a.page");
    EXPECT_EQ(it->checksum, "1");
    EXPECT_EQ((++it)->path, "b");
    EXPECT_EQ(it->checksum, "");
    EXPECT_EQ((++it)->path, "");

    for (const char* nothing : {"null\n", "", "{\"path\": \"x\"}", "7"}) {
        std::list<file_detail_info> none;
        get_path_by_detailfiles(nothing, &none);
        EXPECT_TRUE(none.empty()) << nothing;
    }
    std::list<file_detail_info> partial;
    get_path_by_detailfiles(R"([{"path": "a"}, {"path": ["b"]}, {"path": "c"}])", &partial);
    ASSERT_EQ(partial.size(), 1u);
    get_path_by_detailfiles("[]", nullptr);
}

class SyncRecordTest : public CloudTest {};

TEST_F(SyncRecordTest, UpsyncAndDeleteSyncSendTheItems) {
    const std::string items = R"([{"key": "K", "timestamp": 5, "value": "{\"FILES\": {}}"}])";
    server.Script(Json200(R"({"rcode": 0, "list": [{"rcode": 0}]})"));
    const cloud_common_output_data up = cloud_data_upsync(User(), "K", items);
    EXPECT_EQ(up.code, CLOUD_TRANS_OK);
    EXPECT_EQ(up.text, "K");
    const cloud_common_output_data del = cloud_data_delete_sync(User(), "K", items);
    EXPECT_EQ(del.code, CLOUD_TRANS_OK);
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].target.substr(0, 18), "/kv/?action=set&ac");
    EXPECT_EQ(seen[1].target.substr(0, 21), "/kv/?action=delete&ac");
    EXPECT_EQ(seen[0].body, items);
    EXPECT_EQ(seen[1].body, items);
}

TEST_F(SyncRecordTest, ItemWithoutValueIsRefusedByUpsyncButSentByDeleteSync) {
    const std::string items = R"([{"key": "K", "timestamp": 5}])";
    server.Script(Json200(R"({"rcode": 0, "list": [{"rcode": 0}]})"));
    EXPECT_EQ(cloud_data_upsync(User(), "K", items).code, CLOUD_TRANS_ERR_INVALID_JSON);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(cloud_data_delete_sync(User(), "K", items).code, CLOUD_TRANS_OK);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].body, items);
}

TEST_F(SyncRecordTest, InputFailuresSendNothing) {
    server.Script(Json200(R"({"rcode": 0, "list": []})"));
    cloud_trans_user_info noUid = User();
    noUid.uid.clear();
    const std::string good = R"([{"value": "{}"}])";
    struct Case {
        const char* name;
        int32_t code;
        int32_t expected;
    } cases[] = {
        {"upsync not json", cloud_data_upsync(User(), "K", "[").code, 49503},
        {"upsync empty", cloud_data_upsync(User(), "K", "").code, 49503},
        {"upsync object", cloud_data_upsync(User(), "K", R"({"value": "{}"})").code, 49503},
        {"upsync value object", cloud_data_upsync(User(), "K", R"([{"value": {}}])").code, 49503},
        {"upsync user", cloud_data_upsync(noUid, "K", good).code, 49502},
        {"upsync key", cloud_data_upsync(User(), "", good).code, 49502},
        {"delete not json", cloud_data_delete_sync(User(), "K", "[").code, 49502},
        {"delete empty", cloud_data_delete_sync(User(), "K", "").code, 49502},
        {"delete user", cloud_data_delete_sync(noUid, "K", good).code, 49502},
        {"delete key", cloud_data_delete_sync(User(), "", good).code, 49502},
        {"details user", cloud_data_sync_get_file_details(noUid, "K").code, 49502},
        {"details key", cloud_data_sync_get_file_details(User(), "").code, 49502},
    };
    for (const auto& c : cases) EXPECT_EQ(c.code, c.expected) << c.name;
    cloud_test::g_probe_answers_up = 0;
    EXPECT_EQ(cloud_data_upsync(User(), "K", good).code, CLOUD_TRANS_ERR_NETWORK);
    EXPECT_EQ(cloud_data_delete_sync(User(), "K", good).code, CLOUD_TRANS_ERR_NETWORK);
    EXPECT_EQ(cloud_data_sync_get_file_details(User(), "K").code, CLOUD_TRANS_ERR_NETWORK);
    EXPECT_TRUE(server.Requests().empty());
}

// An item answer holding one record value.
std::string ItemAnswer(const std::string& value, uint64_t timestamp = 42) {
    Json::Value root;
    root["rcode"] = 0;
    Json::Value item;
    item["key"] = "K";
    item["value"] = value;
    item["deleted"] = false;
    item["timestamp"] = Json::UInt64(timestamp);
    root["list"].append(item);
    return cloud::json::styled(root);
}

TEST_F(SyncRecordTest, FileDetails) {
    const std::string record =
        R"({"FILES": {"syncname": "N", "FileSize": "9"},
            "FILEDETAIL": [{"path": "p1", "checksum": "c1"}, {"path": "p2", "checksum": "c2"}]})";
    server.Script(Json200(ItemAnswer(record)));
    const file_details_output_data out = cloud_data_sync_get_file_details(User(), "K");
    EXPECT_EQ(out.code, CLOUD_TRANS_OK);
    EXPECT_EQ(out.syncKey, "K");
    EXPECT_EQ(out.timestamp, 42u);
    EXPECT_EQ(out.files.syncname, "N");
    EXPECT_EQ(out.files.FileSize, "9");
    std::list<file_detail_info> files;
    get_path_by_detailfiles(out.fileDetails, &files);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files.back().path, "p2");
    EXPECT_EQ(files.back().checksum, "c2");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].path(), "/kv/item");

    struct Case {
        const char* name;
        std::string answer;
        int32_t code;
        std::string details;
        uint64_t timestamp;
    } cases[] = {
        {"no FILEDETAIL", ItemAnswer(R"({"FILES": {}})"), 0, "null\n", 42},
        {"empty list", R"({"rcode": 0, "list": []})", 0, "", 0},
        {"record not JSON", ItemAnswer("{", 7), 49503, "", 7},
        {"record an array", ItemAnswer("[1]", 7), 49503, "", 7},
        {"rcode", R"({"rcode": 19, "list": []})", 19, "", 0},
        {"list an object", R"({"rcode": 0, "list": {"a": 1}})", 0, "", 0},
        {"value an object", R"({"rcode": 0, "list": [{"value": {}}]})", 0, "", 0},
        {"rcode text", R"({"rcode": "0", "list": []})", 49501, "", 0},
    };
    for (const auto& c : cases) {
        server.Script(Json200(c.answer));
        const file_details_output_data d = cloud_data_sync_get_file_details(User(), "K");
        EXPECT_EQ(d.code, c.code) << c.name;
        EXPECT_EQ(d.fileDetails, c.details) << c.name;
        EXPECT_EQ(d.timestamp, c.timestamp) << c.name;
        EXPECT_EQ(d.syncKey, "K");
    }
    server.Script(Reply{503, ""});
    EXPECT_EQ(cloud_data_sync_get_file_details(User(), "K").code, 503);
}

}  // namespace
