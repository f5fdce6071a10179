// Feeds arbitrary bytes, as an answer of the service, to every answer reader of the client:
// rcode, rcode list, account, timestamp, nextKey, item and key listing. None may throw or crash,
// and a key listing that fails to read must leave the caller's entries as they were.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "Account/Account.h"
#include "Client/Client.h"
#include "KeyValue/KeyValue.h"
#include "Request/Request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The readers log every step; the log is not what is tested here.
    static FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    // Odd sizes also run the test-mode log lines.
    cloud::client_state().test = (size & 1) != 0;

    cloud::json_parse_rcode(answer);
    cloud::json_parse_rcode_list(answer);
    const cloud::account_info account = cloud::json_parse_account_info(answer);
    for (const auto& region : account.regions)
        for (const auto& server : region.primary) cloud::is_valid_server_address(server.address);
    cloud::json_parse_timestamp(answer);
    cloud::json_parse_nextKey(answer);

    std::list<cloud::kvs_item_info> items;
    cloud::json_parse_item(answer, items);

    cloud::kvs_key_list keys;
    keys.entries.push_back({"kept", 1, false, 0});
    if (!cloud::json_parse_key(answer, keys)) {
        if (keys.entries.size() != 1 || keys.entries.front().key != "kept") std::abort();
    }
    return 0;
}
