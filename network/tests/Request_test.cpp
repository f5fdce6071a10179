#include "Request/Request.h"

#include <gtest/gtest.h>

#include <string>

#include "CloudTestServer.h"
#include "kavel_test/Shell.h"

using cloud_test::CloudTest;
using cloud_test::Reply;

namespace {

TEST(PercentEncode, KeepsPlainValuesAndEscapesTheRest) {
    struct Case {
        const char* raw;
        const char* wire;
    } cases[] = {
        {"abcXYZ019-._~", "abcXYZ019-._~"},
        {"a+b", "a%2Bb"},
        {"x&uid=other", "x%26uid%3Dother"},
        {"My Note.txt", "My%20Note.txt"},
        {"50%", "50%25"},
        {"a/b?c#d", "a%2Fb%3Fc%23d"},
        {"\xc3\xa9", "%C3%A9"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(cloud::percent_encode(c.raw), c.wire) << c.raw;
    EXPECT_EQ(cloud::percent_encode(std::string("a\0b", 3)), "a%00b");
}

TEST(BuildUrl, OrdersParametersAndLeavesTheTokenOutOfTheLog) {
    const cloud::Url url = cloud::build_url(
        "h:1", "/kv/keys", {{"access_token", "se+cret"}, {"uid", "u"}, {"start", ""}});
    EXPECT_EQ(url.sent, "https://h:1/kv/keys?access_token=se%2Bcret&uid=u&start=");
    EXPECT_EQ(url.logged, "https://h:1/kv/keys?access_token=&uid=u&start=");

    const cloud::Url action =
        cloud::build_url("h", "/kv/", {{"action", "set"}, {"access_token", "t"}});
    EXPECT_EQ(action.sent, "https://h/kv/?action=set&access_token=t");
}

TEST(JsonParseRcode, ReadsRcodeElseErrorCode) {
    struct Case {
        const char* answer;
        int32_t expected;
    } cases[] = {
        {R"({"rcode": 0})", 0},
        {R"({"rcode": 7, "error_code": 9})", 7},
        {R"({"error_code": 9})", 9},
        {R"({})", 49501},
        {R"({"rcode": "0"})", 49501},
        {R"({"rcode": null})", 0},
        {R"({"rcode": true})", 1},
        {R"({"rcode": 12.9})", 12},
        {R"({"rcode": 4294967296})", 49501},
        {R"({"rcode": [0]})", 49501},
        {R"([1, 2])", 49501},
        {"null", 49501},
        {"", 49501},
        {"not json", 49501},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cloud::json_parse_rcode(c.answer), c.expected) << c.answer;
}

TEST(JsonParseRcodeList, ReadsTheLastElementRcode) {
    struct Case {
        const char* answer;
        int32_t expected;
    } cases[] = {
        {R"({"rcode": 0, "list": []})", 0},
        {R"({"rcode": 0, "list": null})", 0},
        {R"({"rcode": 0})", 49501},
        {R"({"rcode": 0, "list": [{"rcode": 0}, {"rcode": 7}]})", 7},
        {R"({"rcode": 0, "list": [{"rcode": 7}, {"rcode": 0}]})", 0},
        {R"({"rcode": 0, "list": [{"rcode": 3}, {}]})", 49501},
        {R"({"rcode": 0, "list": [5]})", 49501},
        {R"({"rcode": 0, "list": {"a": 1}})", 49501},
        {R"({"rcode": 0, "list": "x"})", 49501},
        {R"({"rcode": 6, "list": [{"rcode": 0}]})", 6},
        {R"({"list": []})", 49501},
        {R"({"rcode": "x", "list": []})", 49501},
        {"", 49501},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cloud::json_parse_rcode_list(c.answer), c.expected) << c.answer;
}

// The request procedure, seen through the key listing and the item read.
class RequestTest : public CloudTest {};

TEST_F(RequestTest, StatusAndBodyGiveTheResult) {
    struct Case {
        Reply reply;
        int32_t expected;
    } cases[] = {
        {Reply{200, R"({"rcode": 0})"}, 0},
        {Reply{400, R"({"rcode": 4103})"}, 4103},
        {Reply{400, ""}, 400},
        {Reply{500, R"({"rcode": 0})"}, 500},
        {Reply{503, ""}, 503},
        {Reply{200, R"({"list": []})"}, 49501},
        {Reply{200, R"({"rcode": "0"})"}, 49501},
        {Reply{200, R"({"rcode": null})"}, 0},
        {Reply{200, "<html>"}, 49501},
    };
    for (const auto& c : cases) {
        server.Script(c.reply);
        const output_json_data out = cloud_get_item(User(), "k");
        EXPECT_EQ(out.code, c.expected) << c.reply.status << " " << c.reply.body;
        EXPECT_EQ(out.text, c.reply.body);
    }
}

TEST_F(RequestTest, NoHandleGives49505WithoutTraffic) {
    server.Script(Json200(R"({"rcode": 0})"));
    cloud_sync_close_handle();
    EXPECT_EQ(cloud_get_keys(User(), "50", "").code, CLOUD_TRANS_ERR_CURL_INIT);
    EXPECT_EQ(cloud_get_item(User(), "k").code, CLOUD_TRANS_ERR_CURL_INIT);
    EXPECT_EQ(cloud_set_items(User(), "[]"), CLOUD_TRANS_ERR_CURL_INIT);
    EXPECT_TRUE(server.Requests().empty());
    // Opening again brings the requests back.
    ASSERT_TRUE(cloud_sync_open_handle());
    EXPECT_EQ(cloud_get_item(User(), "k").code, CLOUD_TRANS_OK);
}

TEST_F(RequestTest, UntrustedCertificateGives60) {
    server.Script(Json200(R"({"rcode": 0})"));
    cloud_client_settings settings = cloud_sync_get_settings();
    settings.ca_file = server.other_ca_file();
    cloud_sync_set_settings(settings);
    EXPECT_EQ(cloud_get_item(User(), "k").code, 60);  // CURLE_PEER_FAILED_VERIFICATION
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(RequestTest, RedirectIsNotFollowed) {
    const std::string elsewhere = "https://" + server.address() + "/kv/item?uid=other";
    server.Script({Reply{302, "", {{"Location", elsewhere}}}, Json200(R"({"rcode": 0})")});
    EXPECT_EQ(cloud_get_item(User(), "k").code, 302);
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(RequestTest, HugeAnswerFailsTheTransferAndTheProcessGoesOn) {
    Reply huge;
    huge.repeat_bytes = uint64_t(100) << 20;
    server.Script({huge, Json200(R"({"rcode": 0})")});
    const output_json_data out = cloud_get_keys(User(), "50", "");
    EXPECT_EQ(out.code, 23);  // CURLE_WRITE_ERROR
    EXPECT_LE(out.text.size(), cloud::kMaxAnswerBytes);
    EXPECT_EQ(cloud_get_item(User(), "k").code, CLOUD_TRANS_OK);
}

TEST_F(RequestTest, DroppedConnectionIsATransportErrorOrLostNetwork) {
    Reply drop;
    drop.drop = true;
    server.Script(drop);
    const output_json_data up = cloud_get_keys(User(), "50", "");
    EXPECT_GT(up.code, 0);
    EXPECT_LT(up.code, 100);  // a CURLcode (nothing received)

    // The same drop while the network is gone: the close-socket callback sees it.
    cloud_test::g_probe_answers_up = 0;
    testing::internal::CaptureStdout();
    const output_json_data down = cloud_get_keys(User(), "50", "");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(down.code, CLOUD_TRANS_ERR_NETWORK);
    EXPECT_NE(log.find("closeSocketcloseSocketcloseSocket"), std::string::npos);
    EXPECT_FALSE(cloud::client_state().network_lost);  // cleared when read
}

TEST_F(RequestTest, LogLinesOfARequest) {
    server.Script(Reply{400, R"({"rcode": 11})"});
    testing::internal::CaptureStdout();
    cloud_get_item(User(), "k");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("req_url: https://" + server.address() + "/kv/item?access_token=&uid=user1"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Response code: 400\n"), std::string::npos);
    EXPECT_NE(log.find("Content-Type: application/json\n"), std::string::npos);
    EXPECT_NE(log.find("[get_item]Error Code: 11\n"), std::string::npos);
}

TEST_F(RequestTest, CurlCommandGetsTheSameAnswer) {
    server.Script(Json200(R"({"rcode": 0, "list": []})"));
    const std::string out =
        kavel_test::ShellOutput("curl -s --cacert " + kavel_test::Q(server.ca_file()) +
                                " 'https://" + server.address() + "/kv/keys?uid=u'");
    EXPECT_EQ(out, R"({"rcode": 0, "list": []})");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/kv/keys?uid=u");
}

}  // namespace
