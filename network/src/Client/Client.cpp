#include "Client/Client.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <unistd.h>

#include <mutex>

#include "Client/Guard.h"
#include "Log/Log.h"

namespace cloud {

ClientState& client_state() {
    static ClientState state;
    return state;
}

bool default_network_probe() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool alive = false;
    for (const ifaddrs* a = list; a && !alive; a = a->ifa_next) {
        const unsigned flags = a->ifa_flags;
        alive = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    ::freeifaddrs(list);
    return alive;
}

bool is_network_alive(uint32_t& flags) {
    const cloud_network_probe probe = client_state().probe;
    const bool alive = probe ? probe() : default_network_probe();
    flags = alive ? kNetworkAliveLan : 0;
    return alive;
}

bool is_invalid_user_info(const cloud_trans_user_info& user) {
    return user.uid.empty() || user.ctid.empty() || user.did.empty();
}

void apply_proxy_settings(CURL* handle) {
    const cloud_proxy_setting_info& proxy = client_state().proxy;
    if (!proxy.enabled) return;
    curl_easy_setopt(handle, CURLOPT_PROXYTYPE, static_cast<long>(proxy.proxyType));
    if (!proxy.address.empty()) curl_easy_setopt(handle, CURLOPT_PROXY, proxy.address.c_str());
    if (proxy.port != 0) curl_easy_setopt(handle, CURLOPT_PROXYPORT, static_cast<long>(proxy.port));
    if (!proxy.user.empty()) curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, proxy.user.c_str());
    if (!proxy.password.empty())
        curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
}

size_t write_to_string_callback(char* bytes, size_t size, size_t count, void* answer) {
    std::string& text = *static_cast<std::string*>(answer);
    // libcurl hands at most CURL_MAX_WRITE_SIZE per call, so size * count does not overflow.
    const size_t n = size * count;
    // Any return other than n fails the transfer with CURLE_WRITE_ERROR.
    if (n > kMaxAnswerBytes - text.size()) return 0;
    try {
        text.append(bytes, n);
    } catch (...) {
        return 0;
    }
    return n;
}

int close_socket_callback(void* client, curl_socket_t socket) {
    ClientState& state = *static_cast<ClientState*>(client);
    ::close(socket);
    state.network_lost = false;
    uint32_t flags = 0;
    if (!is_network_alive(flags)) {
        state.network_lost = true;
        try {
            log_line("closeSocketcloseSocketcloseSocket");
        } catch (...) {
        }
    }
    return 0;
}

}  // namespace cloud

using namespace cloud;

bool cloud_sync_open_handle() {
    return guarded(false, [] {
        // libcurl's global set-up is not thread-safe and must not be repeated: once per process.
        static std::once_flag global;
        std::call_once(global, [] { curl_global_init(CURL_GLOBAL_ALL); });
        ClientState& state = client_state();
        if (!state.handle) state.handle = curl_easy_init();
        return state.handle != nullptr;
    });
}

void cloud_sync_close_handle() {
    ClientState& state = client_state();
    if (state.handle) curl_easy_cleanup(state.handle);
    state.handle = nullptr;
}

void cloud_sync_set_settings(const cloud_client_settings& settings) {
    guarded(0, [&] {
        client_state().settings = settings;
        return 0;
    });
}

cloud_client_settings cloud_sync_get_settings() {
    return guarded(cloud_client_settings{}, [] { return client_state().settings; });
}

void cloud_sync_set_network_probe(cloud_network_probe probe) {
    client_state().probe = probe;
}

void set_test() {
    client_state().test = true;
}

bool is_test() {
    return client_state().test;
}
