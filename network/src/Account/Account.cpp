#include "Account/Account.h"

#include <cstdlib>

#include "Client/Client.h"
#include "Client/Guard.h"
#include "Log/Log.h"
#include "Request/Request.h"

namespace cloud {

namespace {

constexpr const char* kUserInfoPath = "/auth/oauth2/getuserinfo";

// A region or server value of the number 0 stands for "none".
bool is_number_zero(const Json::Value& value) {
    return value.type() == Json::intValue && value.asLargestInt() == 0;
}

// Reads a member as text into out when the member is there. False at a wrong type.
bool read_text_if_present(const Json::Value& object, const char* key, std::string& out) {
    const Json::Value* member = nullptr;
    if (!json::find(object, key, member)) return false;
    if (!member) return true;
    const auto text = json::to_text(*member);
    if (!text) return false;
    out = *text;
    return true;
}

// "expdate": decimal digits as text (converted the C runtime's way: leading blanks, a sign,
// digits up to the first other character), or a number read as unsigned 64-bit.
bool read_expdate(const Json::Value& value, int64_t& out) {
    if (value.isString()) {
        const std::string text = value.asString();
        out = std::strtoll(text.c_str(), nullptr, 10);
        return true;
    }
    const auto number = json::to_uint64(value);
    if (!number) return false;
    out = static_cast<int64_t>(*number);
    return true;
}

bool is_host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

bool is_port(std::string_view text) {
    if (text.empty() || text.size() > 5) return false;
    long port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        port = port * 10 + (c - '0');
    }
    return port <= 65535;
}

}  // namespace

bool is_valid_server_address(std::string_view address) {
    std::string_view host = address;
    std::string_view port;
    if (!address.empty() && address.front() == '[') {
        const size_t close = address.find(']');
        if (close == std::string_view::npos || close < 2) return false;
        for (const char c : address.substr(1, close - 1)) {
            const bool hex =
                (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!hex && c != ':' && c != '.') return false;
        }
        const std::string_view rest = address.substr(close + 1);
        if (rest.empty()) return true;
        return rest.front() == ':' && is_port(rest.substr(1));
    }
    const size_t colon = address.find(':');
    if (colon != std::string_view::npos) {
        host = address.substr(0, colon);
        port = address.substr(colon + 1);
        if (!is_port(port)) return false;
    }
    if (host.empty()) return false;
    for (const char c : host)
        if (!is_host_char(c)) return false;
    return true;
}

bool json_parse_region_list(const Json::Value& value, std::list<region_server_info>& out) {
    if (is_number_zero(value)) {
        log_line("Fail: Invalid parameter");
        return true;
    }
    const auto count = json::element_count(value);
    if (!count) return false;
    for (Json::ArrayIndex i = 0; i < *count; ++i) {
        const Json::Value& element = value[i];
        region_server_info server;
        if (!read_text_if_present(element, "region", server.region) ||
            !read_text_if_present(element, "name", server.name) ||
            !read_text_if_present(element, "port", server.port) ||
            !read_text_if_present(element, "address", server.address))
            return false;
        out.push_back(std::move(server));
    }
    return true;
}

bool json_parse_region_info(int kind, const Json::Value& value, region_info& out) {
    out = region_info{};
    if (is_number_zero(value)) {
        log_line("Fail: Invalid parameter");
        return true;
    }
    out.kind = kind;
    const Json::Value* member = nullptr;
    if (!json::find(value, "primary", member)) return false;
    if (member && !json_parse_region_list(*member, out.primary)) return false;
    if (!json::find(value, "secondary", member)) return false;
    if (member && !json_parse_region_list(*member, out.secondary)) return false;
    if (!json::find(value, "expdate", member)) return false;
    if (member && !read_expdate(*member, out.expdate)) return false;
    return true;
}

account_info json_parse_account_info(std::string_view answer) {
    account_info account;
    Json::Value root;
    if (!json::parse(answer, root)) {
        log_line("Failed to parse. json_parse_account_info() ");
        return account;
    }
    const Json::Value* uid = nullptr;
    if (!json::find(root, "uid", uid)) return account;
    if (uid) {
        const auto text = json::to_text(*uid);
        if (!text) return account;
        log("uid : ", *text);
        account.uid = *text;
    }
    static constexpr struct {
        const char* key;
        int kind;
    } kRegions[] = {
        {"geo_ip_region", kRegionGeoIp},
        {"geo_mcc_region", kRegionGeoMcc},
        {"geo_user_region", kRegionGeoUser},
    };
    for (const auto& entry : kRegions) {
        const Json::Value* member = nullptr;
        json::find(root, entry.key, member);  // root is an object or null here
        if (!member) continue;
        region_info region;
        if (!json_parse_region_info(entry.kind, *member, region)) return account;
        account.regions.push_back(std::move(region));
    }
    return account;
}

bool select_user_region_server(const account_info& account) {
    for (const region_info& region : account.regions) {
        if (region.kind != kRegionGeoUser || region.primary.empty()) continue;
        const std::string& address = region.primary.front().address;
        if (address.empty()) return true;
        // This host receives the access token with every later request.
        if (!is_valid_server_address(address)) return false;
        client_state().server_address = address;
        return true;
    }
    return true;
}

cloud_trans_error_code get_user_info(const std::string& accessToken) {
    const cloud_client_settings& settings = client_state().settings;
    std::string answer;
    Request request{RequestKind::UserInfo, "[user_info]Error Code: "};
    request.url = build_url(settings.account_host, kUserInfoPath,
                            {{"access_token", accessToken},
                             {"client_id", settings.client_id},
                             {"mcc", ""},
                             {"mnc", ""}});
    request.evaluate = [&](long status) {
        bool accepted = true;
        if (status == 200) accepted = select_user_region_server(json_parse_account_info(answer));
        const cloud_trans_error_code code = json_parse_rcode(answer);
        return accepted ? code : CLOUD_TRANS_ERR_UNKNOWN;
    };
    return run_request(request, answer);
}

}  // namespace cloud

using namespace cloud;

cloud_trans_error_code cloud_sync_initialize(cloud_proxy_setting_info proxy,
                                             std::string accessToken, int connectTimeout,
                                             int transferTimeout) {
    return guarded(CLOUD_TRANS_ERR_UNKNOWN, [&] {
        ClientState& state = client_state();
        state.proxy = std::move(proxy);
        state.connect_timeout = connectTimeout;
        state.transfer_timeout = transferTimeout;
        if (!is_network_alive(state.network_flags)) return CLOUD_TRANS_ERR_NETWORK;
        return get_user_info(accessToken);
    });
}
