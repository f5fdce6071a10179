/*
 * Runs the key-value client calls against a scripted local server, then checks both sides: the
 * result handed to the caller and the request the server recorded. A fixture test scripts an
 * answer, makes calls with User() and reads server.Requests(), which keeps growing across calls
 * and new scripts within a test. The KeyValueParse tests skip the network and feed answer text
 * straight to the parsers, mainly to fix what stays in the output list when an answer is refused.
 * The log is part of the contract too, so some tests capture stdout.
 */
#include "KeyValue/KeyValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CloudTestServer.h"

using cloud_test::CloudTest;
using cloud_test::Reply;

namespace {

// The identity part of the query as it arrives, still percent-encoded: the +, & and = inside the
// token are %2B, %26 and %3D, so they cannot split it into further parameters. The device id is
// absent; write requests append it themselves.
const char* kIdentity = "access_token=s3cr3t%2Btk%26x%3D1&uid=user1&cid=cid9&ctid=ctid7";

class KeyValueTest : public CloudTest {};

TEST_F(KeyValueTest, ReadRequestsAsTheServerSeesThem) {
    server.Script(Json200(R"({"rcode": 0, "serverTimestamp": 1234567890123})"));
    const server_timestamp_info ts = cloud_get_server_timestamp(User());
    EXPECT_EQ(ts.code, CLOUD_TRANS_OK);
    EXPECT_EQ(ts.timestamp, 1234567890123u);

    // This one answer serves both calls that follow.
    server.Script(Json200(R"({"rcode": 0, "list": []})"));
    // The start key tries to smuggle in a second uid. Encoded as k%26uid%3Dother it stays a single
    // value; unencoded, the server would read another parameter.
    EXPECT_EQ(cloud_get_keys(User(), "50", "k&uid=other").code, CLOUD_TRANS_OK);
    EXPECT_EQ(cloud_get_item(User(), "x&uid=other").code, CLOUD_TRANS_OK);

    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path(), "/kv/timestamp");
    EXPECT_EQ(seen[0].query(), kIdentity);
    EXPECT_EQ(seen[1].path(), "/kv/keys");
    EXPECT_EQ(seen[1].query(), std::string(kIdentity) + "&start=k%26uid%3Dother&count=50");
    EXPECT_EQ(seen[2].path(), "/kv/item");
    EXPECT_EQ(seen[2].query(), std::string(kIdentity) + "&key=x%26uid%3Dother");
    for (const auto& s : seen) EXPECT_FALSE(s.has("User-Agent")) << s.target;
}

TEST_F(KeyValueTest, WriteRequestsAsTheServerSeesThem) {
    // Quotes, escapes, a newline, a tab and a two-byte UTF-8 character show that the body is sent
    // as the exact bytes given, without being rewritten as JSON.
    const std::string items =
        "[{\"key\":\"K\",\"timestamp\":5,\"value\":\"{\\\"FILES\\\":{}}\"}]\n\t\xc3\xa9";
    server.Script(Json200(R"({"rcode": 0, "list": [{"rcode": 0}]})"));
    EXPECT_EQ(cloud_set_items(User(), items), CLOUD_TRANS_OK);
    EXPECT_EQ(cloud::delete_items(User(), items), CLOUD_TRANS_OK);
    // Deleting with an empty body is accepted and sent, whereas cloud_set_items refuses an empty
    // text.
    EXPECT_EQ(cloud::delete_items(User(), ""), CLOUD_TRANS_OK);

    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 3u);
    const char* actions[] = {"set", "delete", "delete"};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].method, "POST");
        EXPECT_EQ(seen[i].path(), "/kv/");
        EXPECT_EQ(seen[i].query(),
                  std::string("action=") + actions[i] + "&" + kIdentity + "&did=dev-1");
        EXPECT_EQ(seen[i].header("Accept"), "application/json");
        EXPECT_EQ(seen[i].header("Content-Type"), "application/json");
        // Here charset is a header of its own, not a parameter of Content-Type.
        EXPECT_EQ(seen[i].header("charset"), "utf-8");
    }
    EXPECT_EQ(seen[0].body, items);
    EXPECT_EQ(seen[1].body, items);
    EXPECT_EQ(seen[2].body, "");
}

TEST_F(KeyValueTest, TokenReachesTheServerButNeverTheLog) {
    // One answer carries the fields for all five calls, so none of them needs its own script.
    server.Script(Json200(R"({"rcode": 0, "serverTimestamp": 1, "list": []})"));
    testing::internal::CaptureStdout();
    cloud_get_server_timestamp(User());
    cloud_get_keys(User(), "50", "");
    cloud_get_item(User(), "k");
    cloud_set_items(User(), "[]");
    cloud::delete_items(User(), "[]");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("s3cr3t"), std::string::npos) << log;
    // Proves that the URLs were logged at all; with an empty log the check above would pass
    // without showing anything.
    EXPECT_NE(log.find("access_token="), std::string::npos);
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 5u);
    // The token must be hidden in the log alone: each request still has to carry it whole.
    for (const auto& s : seen)
        EXPECT_NE(s.query().find("access_token=s3cr3t%2Btk%26x%3D1&"), std::string::npos);
}

TEST_F(KeyValueTest, InvalidInputGives49502WithoutTraffic) {
    server.Script(Json200(R"({"rcode": 0, "list": []})"));
    // The calls return different types, so each lambda reduces its result to an int32_t code and
    // one loop can run them all.
    const std::function<int32_t(const cloud_trans_user_info&)> requests[] = {
        [](const auto& u) { return int32_t(cloud_get_server_timestamp(u).code); },
        [](const auto& u) { return int32_t(cloud::get_timestamp(u).code); },
        [](const auto& u) { return int32_t(cloud_get_keys(u, "50", "").code); },
        [](const auto& u) { return int32_t(cloud_get_item(u, "k").code); },
        [](const auto& u) { return int32_t(cloud_set_items(u, "[]")); },
        [](const auto& u) { return int32_t(cloud::delete_items(u, "[]")); },
    };
    // Pointers to members let the loop blank one field at a time: 3 fields times 6 requests gives
    // 18 refusals. The device id is required even by the read requests, which do not send it.
    for (auto blank :
         {&cloud_trans_user_info::uid, &cloud_trans_user_info::ctid, &cloud_trans_user_info::did}) {
        cloud_trans_user_info user = User();
        user.*blank = "";
        for (const auto& request : requests)
            EXPECT_EQ(request(user), CLOUD_TRANS_ERR_INVALID_PARAM);
    }
    EXPECT_EQ(cloud_get_item(User(), "").code, CLOUD_TRANS_ERR_INVALID_PARAM);
    EXPECT_EQ(cloud_set_items(User(), ""), CLOUD_TRANS_ERR_INVALID_PARAM);
    // Has to come before the next call, which does reach the server.
    EXPECT_TRUE(server.Requests().empty());

    // An empty token or client id is sent as it is.
    cloud_trans_user_info user = User();
    user.access_token.clear();
    user.cid.clear();
    EXPECT_EQ(cloud_get_item(user, "k").code, CLOUD_TRANS_OK);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].query(), "access_token=&uid=user1&cid=&ctid=ctid7&key=k");
}

TEST_F(KeyValueTest, ServerTimestampChecksTheNetworkFirst) {
    server.Script(Json200(R"({"rcode": 0, "serverTimestamp": 9})"));
    // Makes the network probe report no connection. The scripted answer would give 9, so a
    // timestamp of 0 and an empty request list show that the call stopped before sending.
    cloud_test::g_probe_answers_up = 0;
    const server_timestamp_info down = cloud_get_server_timestamp(User());
    EXPECT_EQ(down.code, CLOUD_TRANS_ERR_NETWORK);
    EXPECT_EQ(down.timestamp, 0u);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(KeyValueTest, TimestampAnswers) {
    // The code and the timestamp are judged separately. A missing, textual or negative timestamp
    // reads as 0 while the code stays 0, and rcode 8 still delivers 77. An HTTP status of 503
    // outranks the body, whose timestamp is then not passed on.
    struct Case {
        Reply reply;
        int32_t code;
        uint64_t timestamp;
    } cases[] = {
        {Json200(R"({"rcode": 0, "serverTimestamp": 77})"), 0, 77},
        {Json200(R"({"rcode": 0})"), 0, 0},
        {Json200(R"({"rcode": 0, "serverTimestamp": "77"})"), 0, 0},
        {Json200(R"({"rcode": 0, "serverTimestamp": -5})"), 0, 0},
        {Json200(R"({"rcode": 8, "serverTimestamp": 77})"), 8, 77},
        {Reply{503, R"({"rcode": 0, "serverTimestamp": 77})"}, 503, 0},
    };
    for (const auto& c : cases) {
        server.Script(c.reply);
        const server_timestamp_info ts = cloud_get_server_timestamp(User());
        EXPECT_EQ(ts.code, c.code) << c.reply.body;
        EXPECT_EQ(ts.timestamp, c.timestamp) << c.reply.body;
    }
}

TEST_F(KeyValueTest, SetItemsResultFromTheList) {
    // A top-level rcode other than 0 decides the result, as 12 does without any list. With rcode 0
    // the list decides: an empty one is a success, a missing one gives 49501, and item codes 0 and
    // 7 give 7.
    struct Case {
        const char* body;
        int32_t code;
    } cases[] = {
        {R"({"rcode": 0, "list": []})", 0},
        {R"({"rcode": 0})", 49501},
        {R"({"rcode": 0, "list": [{"rcode": 0}, {"rcode": 7}]})", 7},
        {R"({"rcode": 12})", 12},
    };
    for (const auto& c : cases) {
        server.Script(Json200(c.body));
        EXPECT_EQ(cloud_set_items(User(), "[]"), c.code) << c.body;
    }
}

TEST(KeyValueParse, NextKeyAndTimestamp) {
    EXPECT_EQ(cloud::json_parse_nextKey(R"({"nextKey": "n1"})"), "n1");
    // A missing key, a wrong type, a root that is not an object and text that is not JSON all give
    // the same empty string.
    EXPECT_EQ(cloud::json_parse_nextKey(R"({"rcode": 0})"), "");
    EXPECT_EQ(cloud::json_parse_nextKey(R"({"nextKey": {}})"), "");
    EXPECT_EQ(cloud::json_parse_nextKey(R"([])"), "");
    EXPECT_EQ(cloud::json_parse_nextKey("x"), "");
    // The largest uint64_t has to survive exactly, which a detour through a signed integer or a
    // double would not allow.
    EXPECT_EQ(cloud::json_parse_timestamp(R"({"serverTimestamp": 18446744073709551615})"),
              UINT64_MAX);
    EXPECT_EQ(cloud::json_parse_timestamp("[1]"), 0u);
}

TEST(KeyValueParse, Item) {
    // Starts with one entry so that appending can be told from replacing.
    std::list<cloud::kvs_item_info> items{{"old", "", false, 0}};
    ASSERT_TRUE(cloud::json_parse_item(
        R"({"rcode":0,"list":[{"key":"a","value":"{}","deleted":true,"timestamp":5},{"key":"b"}]})",
        items));
    ASSERT_EQ(items.size(), 3u);  // appended, not replaced
    auto it = std::next(items.begin());
    EXPECT_EQ(it->key, "a");
    EXPECT_EQ(it->value, "{}");
    EXPECT_TRUE(it->deleted);
    EXPECT_EQ(it->timestamp, 5u);
    ++it;
    // Absent members fall back to empty text and false.
    EXPECT_EQ(it->key, "b");
    EXPECT_EQ(it->value, "");
    EXPECT_FALSE(it->deleted);

    std::list<cloud::kvs_item_info> none;
    // True means the answer could be read, not that the server agreed: rcode 5 returns true but
    // adds no items. Without an rcode the answer counts as unreadable.
    EXPECT_TRUE(cloud::json_parse_item(R"({"rcode":5,"rmsg":"no","list":[{"key":"a"}]})", none));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(cloud::json_parse_item(R"({"list":[{"key":"a"}]})", none));
    EXPECT_FALSE(cloud::json_parse_item("", none));
    // A wrong type stops the reader; what came before it stays.
    EXPECT_FALSE(cloud::json_parse_item(R"({"rcode":0,"list":[{"key":"a"},{"key":[]}]})", none));
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none.front().key, "a");
}

TEST(KeyValueParse, KeyListing) {
    cloud::kvs_key_list list;
    ASSERT_TRUE(cloud::json_parse_key(
        R"({"rcode":0,"nextKey":"n","maxTimestamp":9,
            "list":[{"key":"a","timestamp":3,"deleted":1,"size":-4},{"key":"b"}]})",
        list));
    EXPECT_EQ(list.nextKey, "n");
    EXPECT_EQ(list.maxTimestamp, 9u);
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries.front().key, "a");
    EXPECT_EQ(list.entries.front().timestamp, 3u);
    // A deleted flag given as the number 1 reads as true, and size is signed, so -4 is kept.
    EXPECT_TRUE(list.entries.front().deleted);
    EXPECT_EQ(list.entries.front().size, -4);
    EXPECT_EQ(list.entries.back().size, 0);

    // A non-zero rcode leaves the list as it was; a listing without nextKey is complete.
    EXPECT_TRUE(cloud::json_parse_key(R"({"rcode":3,"rmsg":"m","list":[]})", list));
    EXPECT_EQ(list.entries.size(), 2u);
    // A good page replaces the previous one, unlike json_parse_item, which appends: two entries
    // become one, and the old nextKey "n" is cleared.
    EXPECT_TRUE(cloud::json_parse_key(R"({"rcode":0,"list":[{"key":"c"}]})", list));
    EXPECT_EQ(list.nextKey, "");
    ASSERT_EQ(list.entries.size(), 1u);

    // A wrong type drops the whole page.
    EXPECT_FALSE(cloud::json_parse_key(R"({"rcode":0,"list":[{"key":"d"},{"size":"1"}]})", list));
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries.front().key, "c");
    // An object in place of the list array is refused as well.
    EXPECT_FALSE(cloud::json_parse_key(R"({"rcode":0,"list":{"key":"d"}})", list));
    EXPECT_FALSE(cloud::json_parse_key("{", list));
}

TEST(KeyValueParse, TestFlagLogsTheEntries) {
    cloud::ClientState& state = cloud::client_state();
    // This flag lives in state shared by the whole process, so it is switched back before the
    // checks; otherwise later tests would log entries too.
    state.test = true;
    cloud::kvs_key_list list;
    testing::internal::CaptureStdout();
    cloud::json_parse_key(R"({"rcode":0,"list":[{"key":"a","timestamp":3},{"key":"b"}]})", list);
    const std::string log = testing::internal::GetCapturedStdout();
    state.test = false;
    // The log is grouped by field, not by entry: both keys come first, then both timestamps,
    // deleted flags and sizes.
    EXPECT_NE(log.find("key : a\nkey : b\ntimestamp : 3\ntimestamp : 0\ndeleted : false\n"
                       "deleted : false\nsize : 0\nsize : 0\n"),
              std::string::npos)
        << log;
}

}  // namespace
