#include "Client/Client.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Client, InvalidUserInfo) {
    struct Case {
        cloud_trans_user_info user;
        bool invalid;
    } cases[] = {
        {{"u", "t", "c", "ct", "d"}, false}, {{"u", "", "", "ct", "d"}, false},
        {{"", "t", "c", "ct", "d"}, true},   {{"u", "t", "c", "", "d"}, true},
        {{"u", "t", "c", "ct", ""}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(cloud::is_invalid_user_info(c.user), c.invalid);
}

TEST(Client, WriteCallbackCapsTheAnswer) {
    std::string answer;
    char bytes[16] = "0123456789abcde";
    EXPECT_EQ(cloud::write_to_string_callback(bytes, 1, 15, &answer), 15u);
    EXPECT_EQ(cloud::write_to_string_callback(bytes, 3, 5, &answer), 15u);
    EXPECT_EQ(answer, std::string(bytes) + bytes);
    answer.resize(cloud::kMaxAnswerBytes - 4);
    EXPECT_EQ(cloud::write_to_string_callback(bytes, 1, 5, &answer), 0u);  // fails the transfer
    EXPECT_EQ(answer.size(), cloud::kMaxAnswerBytes - 4);
    EXPECT_EQ(cloud::write_to_string_callback(bytes, 1, 4, &answer), 4u);
}

TEST(Client, TestFlagStaysSet) {
    cloud::ClientState& state = cloud::client_state();
    const bool before = state.test;
    state.test = false;
    EXPECT_FALSE(is_test());
    set_test();
    EXPECT_TRUE(is_test());
    set_test();
    EXPECT_TRUE(is_test());
    state.test = before;
}

bool Down() {
    return false;
}

TEST(Client, ProbeCanBeReplacedAndRestored) {
    uint32_t flags = 99;
    cloud_sync_set_network_probe(Down);
    EXPECT_FALSE(cloud::is_network_alive(flags));
    EXPECT_EQ(flags, 0u);
    cloud_sync_set_network_probe(nullptr);
    EXPECT_EQ(cloud::is_network_alive(flags), cloud::default_network_probe());
}

TEST(Client, OpenAndCloseTwice) {
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(cloud_sync_open_handle());
        EXPECT_TRUE(cloud_sync_open_handle());  // keeps its handle
        EXPECT_NE(cloud::client_state().handle, nullptr);
        cloud_sync_close_handle();
        EXPECT_EQ(cloud::client_state().handle, nullptr);
        cloud_sync_close_handle();
    }
}

TEST(Client, SettingsRoundTrip) {
    const cloud_client_settings before = cloud_sync_get_settings();
    cloud_client_settings s;
    s.account_host = "acc.example:1";
    s.client_id = "abc";
    s.ca_file = "/x.pem";
    s.max_download_bytes = 5;
    cloud_sync_set_settings(s);
    const cloud_client_settings got = cloud_sync_get_settings();
    EXPECT_EQ(got.account_host, "acc.example:1");
    EXPECT_EQ(got.client_id, "abc");
    EXPECT_EQ(got.ca_file, "/x.pem");
    EXPECT_EQ(got.max_download_bytes, 5u);
    cloud_sync_set_settings(before);
}

}  // namespace
