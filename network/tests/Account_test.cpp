#include "Account/Account.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "CloudTestServer.h"

using cloud_test::CloudTest;
using cloud_test::Reply;

namespace {

// A user-info answer whose user region lists the given primary addresses.
std::string UserInfoAnswer(const std::string& rcode, const std::vector<std::string>& primaries) {
    std::string list;
    for (const auto& a : primaries) {
        if (!list.empty()) list += ",";
        list += R"({"region":"eu","name":"n","port":"443","address":")" + a + R"("})";
    }
    std::string answer = R"({"uid":"u-1",)";
    if (!rcode.empty()) answer += R"("rcode":)" + rcode + ",";
    answer += R"("geo_ip_region":{"primary":[{"address":"ip.example"}]},)";
    answer += R"("geo_user_region":{"primary":[)" + list +
              R"(],"secondary":[{"address":"second.example"}],"expdate":"1700000000"}})";
    return answer;
}

class AccountTest : public CloudTest {
protected:
    cloud_trans_error_code Initialize(const std::string& token = "tok+en") {
        return cloud_sync_initialize(cloud_proxy_setting_info{}, token, 10, 20);
    }
};

TEST_F(AccountTest, UserInfoRequestAsTheServerSeesIt) {
    server.Script(Json200(UserInfoAnswer("0", {"a.example:8443"})));
    ASSERT_EQ(Initialize("t/k+n="), CLOUD_TRANS_OK);
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path(), "/auth/oauth2/getuserinfo");
    EXPECT_EQ(seen[0].query(), "access_token=t%2Fk%2Bn%3D&client_id=kvlpc30a1z&mcc=&mnc=");
    EXPECT_EQ(seen[0].header("User-Agent"), "KAVEL-PC; KavelPcSync=1.0.0");
    EXPECT_EQ(cloud::client_state().server_address, "a.example:8443");
}

TEST_F(AccountTest, RegionSelection) {
    struct Case {
        const char* name;
        std::string answer;
        int32_t code;
        std::string address;  // empty: unchanged
    } cases[] = {
        {"first of two", UserInfoAnswer("0", {"a.example", "b.example"}), 0, "a.example"},
        {"no rcode", UserInfoAnswer("", {"a.example"}), 49501, "a.example"},
        {"error_code", R"({"error_code": 0, "geo_user_region": {"primary": [{"address": "c:1"}]}})",
         0, "c:1"},
        {"empty primary", UserInfoAnswer("0", {}), 0, ""},
        {"no address", R"({"rcode":0,"geo_user_region":{"primary":[{"name":"x"}]}})", 0, ""},
        {"ip region only", R"({"rcode":0,"geo_ip_region":{"primary":[{"address":"x.example"}]}})",
         0, ""},
        {"path", UserInfoAnswer("0", {"evil/x"}), 49501, ""},
        {"credentials", UserInfoAnswer("0", {"a@b"}), 49501, ""},
        {"query", UserInfoAnswer("0", {"a?b"}), 49501, ""},
        {"fragment", UserInfoAnswer("0", {"a#b"}), 49501, ""},
        {"space", UserInfoAnswer("0", {"a b"}), 49501, ""},
        {"bad port", UserInfoAnswer("0", {"a:99999"}), 49501, ""},
        {"server not text", R"({"rcode":0,"geo_user_region":{"primary":[{"address":[1]}]}})", 0,
         ""},
        {"rcode 17", UserInfoAnswer("17", {"d.example"}), 17, "d.example"},
    };
    for (const auto& c : cases) {
        cloud::client_state().server_address = "old.example";
        server.Script(Json200(c.answer));
        EXPECT_EQ(Initialize(), c.code) << c.name;
        EXPECT_EQ(cloud::client_state().server_address,
                  c.address.empty() ? "old.example" : c.address)
            << c.name;
    }
}

TEST_F(AccountTest, OnlyA200AnswerSelectsTheServer) {
    cloud::client_state().server_address = "old.example";
    server.Script(Reply{400, UserInfoAnswer("31", {"a.example"})});
    EXPECT_EQ(Initialize(), 31);
    server.Script(Reply{400, ""});
    EXPECT_EQ(Initialize(), 400);
    server.Script(Reply{502, UserInfoAnswer("0", {"a.example"})});
    EXPECT_EQ(Initialize(), 502);
    EXPECT_EQ(cloud::client_state().server_address, "old.example");
}

TEST_F(AccountTest, NoNetworkKeepsTheNewSettingsAndSendsNothing) {
    cloud_test::g_probe_answers_up = 0;
    cloud_proxy_setting_info proxy;
    proxy.enabled = true;
    proxy.address = "proxy.example";
    proxy.port = 3128;
    EXPECT_EQ(cloud_sync_initialize(proxy, "t", 33, 44), CLOUD_TRANS_ERR_NETWORK);
    EXPECT_TRUE(server.Requests().empty());
    const cloud::ClientState& state = cloud::client_state();
    EXPECT_TRUE(state.proxy.enabled);
    EXPECT_EQ(state.proxy.address, "proxy.example");
    EXPECT_EQ(state.connect_timeout, 33);
    EXPECT_EQ(state.transfer_timeout, 44);
}

// A port on 127.0.0.1 where nothing listens.
int ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

TEST_F(AccountTest, ProxyIsUsedOnlyWhenEnabled) {
    server.Script(Json200(UserInfoAnswer("0", {"a.example"})));
    cloud_proxy_setting_info proxy;
    proxy.proxyType = 0;  // CURLPROXY_HTTP
    proxy.address = "127.0.0.1";
    proxy.port = ClosedPort();
    EXPECT_EQ(cloud_sync_initialize(proxy, "t", 10, 20), CLOUD_TRANS_OK);
    proxy.enabled = true;
    EXPECT_EQ(cloud_sync_initialize(proxy, "t", 10, 20), 7);  // CURLE_COULDNT_CONNECT
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(AccountTest, NoHandle) {
    cloud_sync_close_handle();
    testing::internal::CaptureStdout();
    EXPECT_EQ(Initialize(), CLOUD_TRANS_ERR_CURL_INIT);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Unable to initialize cURL interface\n[get_user_info]Error Code: 49505\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(server.Requests().empty());
}

TEST(AccountParse, ExpdateAsTextAndAsNumber) {
    for (const char* expdate : {R"("1700000000123")", "1700000000123"}) {
        const std::string answer =
            std::string(R"({"uid":"u","geo_mcc_region":{"expdate":)") + expdate + "}}";
        const cloud::account_info account = cloud::json_parse_account_info(answer);
        EXPECT_EQ(account.uid, "u");
        ASSERT_EQ(account.regions.size(), 1u) << expdate;
        EXPECT_EQ(account.regions.front().kind, cloud::kRegionGeoMcc);
        EXPECT_EQ(account.regions.front().expdate, 1700000000123) << expdate;
    }
}

TEST(AccountParse, RegionsInOrderAndStopAtAWrongType) {
    const cloud::account_info all = cloud::json_parse_account_info(
        R"({"geo_user_region":{"primary":[{"address":"u","port":"1"}]},
            "geo_ip_region":{"secondary":[{"region":"r","name":"n"}, null]},
            "geo_mcc_region":0})");
    ASSERT_EQ(all.regions.size(), 3u);
    auto it = all.regions.begin();
    EXPECT_EQ(it->kind, cloud::kRegionGeoIp);
    ASSERT_EQ(it->secondary.size(), 2u);
    EXPECT_EQ(it->secondary.front().region, "r");
    EXPECT_EQ(it->secondary.front().name, "n");
    EXPECT_EQ((++it)->kind, cloud::kRegionGeoIp);  // the number 0 stands for no region
    EXPECT_TRUE(it->primary.empty());
    EXPECT_EQ((++it)->kind, cloud::kRegionGeoUser);
    EXPECT_EQ(it->primary.front().address, "u");
    EXPECT_EQ(it->primary.front().port, "1");

    // The reader stops at the wrong type and keeps what it read before it.
    const cloud::account_info partial = cloud::json_parse_account_info(
        R"({"uid":"v","geo_ip_region":{"primary":[]},"geo_user_region":{"primary":[{"address":{}}]}})");
    EXPECT_EQ(partial.uid, "v");
    EXPECT_EQ(partial.regions.size(), 1u);

    for (const char* bad : {"", "[]", R"({"uid":[]})", "7"}) {
        const cloud::account_info none = cloud::json_parse_account_info(bad);
        EXPECT_TRUE(none.uid.empty()) << bad;
        EXPECT_TRUE(none.regions.empty()) << bad;
    }
}

TEST(ServerAddress, OnlyHostAndPort) {
    struct Case {
        const char* address;
        bool valid;
    } cases[] = {
        {"kv.example.com", true},
        {"127.0.0.1:8443", true},
        {"[::1]:443", true},
        {"[::1]", true},
        {"a_b-c.d", true},
        {"", false},
        {"evil/x", false},
        {"a@b", false},
        {"a?b", false},
        {"a#b", false},
        {"a b", false},
        {"a:", false},
        {":80", false},
        {"a:1:2", false},
        {"a:65536", false},
        {"[::1]x", false},
        {"[]", false},
        {"a\\b", false},
        {"a%2Fb", false},
        {"host\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cloud::is_valid_server_address(c.address), c.valid) << c.address;
}

}  // namespace
