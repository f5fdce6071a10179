#include "KeyValue/KeyValue.h"

#include <vector>

#include "Client/Client.h"
#include "Client/Guard.h"
#include "Json/Json.h"
#include "Log/Log.h"
#include "Request/Request.h"

namespace cloud {

namespace {

constexpr const char* kTimestampPrefix = "[get_timestamp]Error Code: ";
constexpr const char* kKeysPrefix = "[get_keys]Error Code: ";
constexpr const char* kItemPrefix = "[get_item]Error Code: ";
constexpr const char* kSetItemsPrefix = "[set_items]Error Code: ";
constexpr const char* kDeleteItemsPrefix = "[delete_items]Error Code: ";

// The identity every key-value request carries, in the order the store expects it.
std::vector<QueryParam> identity(const cloud_trans_user_info& user) {
    return {{"access_token", user.access_token},
            {"uid", user.uid},
            {"cid", user.cid},
            {"ctid", user.ctid}};
}

const char* yes_no(bool value) {
    return value ? "true" : "false";
}

// Set and delete items: a POST of the caller's items to "/kv/?action=...".
cloud_trans_error_code write_items(RequestKind kind, const cloud_trans_user_info& user,
                                   const std::string& itemsJson, const char* action,
                                   const char* prefix) {
    std::vector<QueryParam> query{{"action", action}};
    for (QueryParam& p : identity(user)) query.push_back(std::move(p));
    query.push_back({"did", user.did});
    std::string answer;
    Request request{kind, prefix};
    request.url = build_url(client_state().server_address, "/kv/", query);
    request.post_body = &itemsJson;
    request.evaluate = [&](long) { return json_parse_rcode_list(answer); };
    return run_request(request, answer);
}

// A key listing or item read: the answer text and the code.
output_json_data read_request(RequestKind kind, const char* prefix, const char* path,
                              std::vector<QueryParam> query) {
    output_json_data result{CLOUD_TRANS_ERR_UNKNOWN, {}};
    Request request{kind, prefix};
    request.url = build_url(client_state().server_address, path, query);
    request.evaluate = [&](long) { return json_parse_rcode(result.text); };
    result.code = run_request(request, result.text);
    return result;
}

}  // namespace

server_timestamp_info get_timestamp(const cloud_trans_user_info& user) {
    server_timestamp_info result{CLOUD_TRANS_ERR_UNKNOWN, 0};
    client_state().network_lost = false;
    if (is_invalid_user_info(user)) {
        result.code = finish(kTimestampPrefix, CLOUD_TRANS_ERR_INVALID_PARAM);
        return result;
    }
    std::string answer;
    Request request{RequestKind::Timestamp, kTimestampPrefix};
    request.url = build_url(client_state().server_address, "/kv/timestamp", identity(user));
    request.evaluate = [&](long) {
        result.timestamp = json_parse_timestamp(answer);
        return json_parse_rcode(answer);
    };
    result.code = run_request(request, answer);
    return result;
}

cloud_trans_error_code delete_items(const cloud_trans_user_info& user,
                                    const std::string& itemsJson) {
    client_state().network_lost = false;
    if (is_invalid_user_info(user))
        return finish(kDeleteItemsPrefix, CLOUD_TRANS_ERR_INVALID_PARAM);
    return write_items(RequestKind::DeleteItems, user, itemsJson, "delete", kDeleteItemsPrefix);
}

uint64_t json_parse_timestamp(std::string_view answer) {
    log_line("[ReadTest - get timestamp]");
    Json::Value root;
    if (!json::parse(answer, root)) {
        log_line("Failed to parse. json_parse_timestamp() ");
        return 0;
    }
    return json::uint64_member(root, "serverTimestamp", 0).value_or(0);
}

std::string json_parse_nextKey(std::string_view answer) {
    Json::Value root;
    if (!json::parse(answer, root)) {
        log_line("Failed to parse. json_parse_nextKey() ");
        return {};
    }
    return json::text_member(root, "nextKey").value_or(std::string());
}

bool json_parse_item(std::string_view answer, std::list<kvs_item_info>& out) {
    log_line("[ReadTest - get item]");
    Json::Value root;
    if (!json::parse(answer, root)) {
        log_line("Failed to parse. json_parse_item() ");
        return false;
    }
    const Json::Value* rcode = nullptr;
    if (!json::find(root, "rcode", rcode) || !rcode) return false;
    const auto code = json::to_int(*rcode);
    if (!code) return false;
    if (*code != 0) return json::text_member(root, "rmsg").has_value();

    const Json::Value* list = nullptr;
    json::find(root, "list", list);  // root is an object here
    const auto count = list ? json::element_count(*list) : std::optional<Json::ArrayIndex>(0);
    if (!count) return false;
    const size_t first = out.size();
    for (Json::ArrayIndex i = 0; i < *count; ++i) {
        const Json::Value& element = (*list)[i];
        kvs_item_info item;
        const auto key = json::text_member(element, "key");
        const auto value = json::text_member(element, "value");
        const auto deleted = json::bool_member(element, "deleted", false);
        const auto timestamp = json::uint64_member(element, "timestamp", 0);
        if (!key || !value || !deleted || !timestamp) return false;
        out.push_back({*key, *value, *deleted, *timestamp});
    }
    if (client_state().test) {
        auto added = std::next(out.begin(), static_cast<std::ptrdiff_t>(first));
        for (auto it = added; it != out.end(); ++it) log("key : ", it->key);
        for (auto it = added; it != out.end(); ++it) log("value : ", it->value);
        for (auto it = added; it != out.end(); ++it) log("deleted : ", yes_no(it->deleted));
        for (auto it = added; it != out.end(); ++it) log("timestamp : ", it->timestamp);
    }
    return true;
}

bool json_parse_key(std::string_view answer, kvs_key_list& out) {
    log_line("[ReadTest - get keys]");
    log_line("================================");
    Json::Value root;
    if (!json::parse(answer, root)) {
        log_line("Failed to parse. json_parse_key() ");
        return false;
    }
    return read_key_listing(root, out);
}

bool read_key_listing(const Json::Value& root, kvs_key_list& out) {
    const Json::Value* rcode = nullptr;
    if (!json::find(root, "rcode", rcode) || !rcode) return false;
    const auto code = json::to_int(*rcode);
    if (!code) return false;
    if (*code != 0) {
        const auto rmsg = json::text_member(root, "rmsg");
        if (!rmsg) return false;
        log("rmsg : ", *rmsg);
        return true;
    }
    const auto nextKey = json::text_member(root, "nextKey");
    if (!nextKey) return false;
    out.nextKey = *nextKey;
    const auto maxTimestamp = json::uint64_member(root, "maxTimestamp", 0);
    if (!maxTimestamp) return false;
    out.maxTimestamp = *maxTimestamp;

    const Json::Value* list = nullptr;
    json::find(root, "list", list);
    const auto count = list ? json::element_count(*list) : std::optional<Json::ArrayIndex>(0);
    if (!count) return false;
    std::list<kvs_key_info> entries;
    for (Json::ArrayIndex i = 0; i < *count; ++i) {
        const Json::Value& element = (*list)[i];
        const auto key = json::text_member(element, "key");
        const auto timestamp = json::uint64_member(element, "timestamp", 0);
        const auto deleted = json::bool_member(element, "deleted", false);
        const auto size = json::int_member(element, "size", 0);
        if (!key || !timestamp || !deleted || !size) return false;
        entries.push_back({*key, *timestamp, *deleted, *size});
    }
    out.entries.swap(entries);
    if (client_state().test) {
        for (const auto& e : out.entries) log("key : ", e.key);
        for (const auto& e : out.entries) log("timestamp : ", e.timestamp);
        for (const auto& e : out.entries) log("deleted : ", yes_no(e.deleted));
        for (const auto& e : out.entries) log("size : ", e.size);
    }
    return true;
}

}  // namespace cloud

using namespace cloud;

server_timestamp_info cloud_get_server_timestamp(cloud_trans_user_info user) {
    return guarded(server_timestamp_info{CLOUD_TRANS_ERR_UNKNOWN, 0}, [&] {
        if (is_invalid_user_info(user))
            return server_timestamp_info{CLOUD_TRANS_ERR_INVALID_PARAM, 0};
        if (!is_network_alive(client_state().network_flags))
            return server_timestamp_info{CLOUD_TRANS_ERR_NETWORK, 0};
        return get_timestamp(user);
    });
}

output_json_data cloud_get_keys(cloud_trans_user_info user, std::string count, std::string start) {
    return guarded(output_json_data{CLOUD_TRANS_ERR_UNKNOWN, {}}, [&] {
        client_state().network_lost = false;
        if (is_invalid_user_info(user))
            return output_json_data{finish(kKeysPrefix, CLOUD_TRANS_ERR_INVALID_PARAM), {}};
        std::vector<QueryParam> query = identity(user);
        query.push_back({"start", start});
        query.push_back({"count", count});
        return read_request(RequestKind::Keys, kKeysPrefix, "/kv/keys", std::move(query));
    });
}

output_json_data cloud_get_item(cloud_trans_user_info user, std::string key) {
    return guarded(output_json_data{CLOUD_TRANS_ERR_UNKNOWN, {}}, [&] {
        client_state().network_lost = false;
        if (is_invalid_user_info(user) || key.empty())
            return output_json_data{finish(kItemPrefix, CLOUD_TRANS_ERR_INVALID_PARAM), {}};
        std::vector<QueryParam> query = identity(user);
        query.push_back({"key", key});
        return read_request(RequestKind::Item, kItemPrefix, "/kv/item", std::move(query));
    });
}

cloud_trans_error_code cloud_set_items(cloud_trans_user_info user, std::string itemsJson) {
    return guarded(CLOUD_TRANS_ERR_UNKNOWN, [&] {
        client_state().network_lost = false;
        if (is_invalid_user_info(user) || itemsJson.empty())
            return finish(kSetItemsPrefix, CLOUD_TRANS_ERR_INVALID_PARAM);
        return write_items(RequestKind::SetItems, user, itemsJson, "set", kSetItemsPrefix);
    });
}
