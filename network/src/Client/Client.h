#pragma once

// The process-wide state of the client and the pieces every request shares: the connectivity
// test, the proxy, the answer callbacks and the user-info check.

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "kavelPcNetwork/CloudClient.h"

namespace cloud {

// Largest answer a text request collects; a larger one fails the transfer (CURLE_WRITE_ERROR).
constexpr size_t kMaxAnswerBytes = size_t(64) << 20;

// The network flags word an alive network reports (a LAN connection).
constexpr uint32_t kNetworkAliveLan = 1;

struct ClientState {
    CURL* handle = nullptr;
    std::string server_address;  // host[:port] of the user's region server
    cloud_proxy_setting_info proxy;
    int connect_timeout = 0;    // seconds; 0 is libcurl's default
    int transfer_timeout = 0;   // seconds; 0 is none
    bool network_lost = false;  // raised when a socket closes while the network is gone
    uint32_t network_flags = 0;
    bool test = false;
    cloud_client_settings settings;
    cloud_network_probe probe = nullptr;  // null: the built-in test
};

// The one state of the process.
ClientState& client_state();

// The built-in connectivity test: some interface other than loopback is up and running.
bool default_network_probe();

// Asks the installed connectivity test; flags receives kNetworkAliveLan or 0.
bool is_network_alive(uint32_t& flags);

// True when the user info lacks a uid, ctid or did.
bool is_invalid_user_info(const cloud_trans_user_info& user);

// Sets the stored proxy on the handle when it is enabled.
void apply_proxy_settings(CURL* handle);

// libcurl write callback collecting the answer into a std::string (the user data), at most
// kMaxAnswerBytes.
size_t write_to_string_callback(char* bytes, size_t size, size_t count, void* answer);

// libcurl close-socket callback: closes the socket and raises the network-lost flag of the state
// (the client data) when the network is gone.
int close_socket_callback(void* client, curl_socket_t socket);

}  // namespace cloud
