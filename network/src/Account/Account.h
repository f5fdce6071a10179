#pragma once

// The user-info request to the account service and the choice of the user's region server,
// which begins every key-value and object-store URL from then on.

#include <cstdint>
#include <list>
#include <string>
#include <string_view>

#include "Json/Json.h"
#include "kavelPcNetwork/CloudClient.h"

namespace cloud {

enum RegionKind : int {
    kRegionGeoIp = 0,    // "geo_ip_region"
    kRegionGeoMcc = 1,   // "geo_mcc_region"
    kRegionGeoUser = 2,  // "geo_user_region": its first primary server is the user's
};

struct region_server_info {
    std::string region;
    std::string name;
    std::string port;
    std::string address;
};

struct region_info {
    int kind = kRegionGeoIp;
    std::list<region_server_info> primary;
    std::list<region_server_info> secondary;
    int64_t expdate = 0;
};

struct account_info {
    std::string uid;
    std::list<region_info> regions;
};

// Asks the account service for the user's account with the access token and selects the
// region server from the answer.
cloud_trans_error_code get_user_info(const std::string& accessToken);

// Reads a user-info answer; stops at the first value of a wrong type and keeps what it read.
account_info json_parse_account_info(std::string_view answer);

// Reads one region object ("primary", "secondary", "expdate"). False at a value of a wrong
// type, with what was read so far in out.
bool json_parse_region_info(int kind, const Json::Value& value, region_info& out);

// Appends the servers of a server array. False at a value of a wrong type.
bool json_parse_region_list(const Json::Value& value, std::list<region_server_info>& out);

// True for "host" or "host:port" (a name or IPv4 address, or an IPv6 address in brackets): an
// address that cannot carry a path, credentials, a query or a fragment into a URL.
bool is_valid_server_address(std::string_view address);

// Takes the first primary server of the first user region that has one. Gives false when that
// server's address is refused (the server address is then kept).
bool select_user_region_server(const account_info& account);

}  // namespace cloud
