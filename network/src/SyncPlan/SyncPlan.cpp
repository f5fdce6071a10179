#include "SyncPlan/SyncPlan.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Client/Client.h"
#include "Client/Guard.h"
#include "KeyValue/KeyValue.h"
#include "Log/Log.h"

namespace cloud {

namespace {

const char* yes_no(bool value) {
    return value ? "true" : "false";
}

// A number the way the local data may give a timestamp.
bool is_number(const Json::Value& v) {
    return v.isInt() || v.isUInt() || v.isInt64() || v.isUInt64() || v.isDouble() || v.isBool();
}

bool read_local(const Json::Value& element, local_sync_info& out) {
    const auto localId = json::text_member(element, "localId");
    const auto syncKey = json::text_member(element, "syncKey");
    const auto timestamp = json::uint64_member(element, "timestamp", 0);
    const auto deleted = json::bool_member(element, "deleted", false);
    if (!localId || !syncKey || !timestamp || !deleted) return false;
    out = {*localId, *syncKey, *timestamp, *deleted};
    return true;
}

// Positions of the entries under each key, in their original order.
template <class Entries, class KeyOf>
std::unordered_map<std::string_view, std::vector<size_t>> index_by_key(const Entries& entries,
                                                                       KeyOf key_of) {
    std::unordered_map<std::string_view, std::vector<size_t>> index;
    index.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) index[key_of(entries[i])].push_back(i);
    return index;
}

const std::vector<size_t>& lookup(
    const std::unordered_map<std::string_view, std::vector<size_t>>& index, std::string_view key) {
    static const std::vector<size_t> kNone;
    const auto it = index.find(key);
    return it == index.end() ? kNone : it->second;
}

}  // namespace

bool check_local_data(const Json::Value& localData) {
    const auto count = json::element_count(localData);
    if (!count) return true;
    for (Json::ArrayIndex i = 0; i < *count; ++i) {
        const Json::Value& element = localData[i];
        if (!element.isObject()) return true;
        const auto has = [&](const char* key, bool (*type_ok)(const Json::Value&)) {
            const Json::Value* m = nullptr;
            return json::find(element, key, m) && m && type_ok(*m);
        };
        const auto is_text = [](const Json::Value& v) { return v.isString(); };
        const auto is_bool = [](const Json::Value& v) { return v.isBool(); };
        if (!has("localId", is_text) || !has("syncKey", is_text) || !has("timestamp", is_number) ||
            !has("deleted", is_bool))
            return true;
    }
    return false;
}

cloud_trans_error_code insert_meta_data(std::string_view pageText, MergedListing& merged) {
    Json::Value page;
    if (!json::parse(pageText, page)) {
        log_line("Failed to parse. insert_meta_data() ");
        return CLOUD_TRANS_ERR_UNKNOWN;
    }
    if (merged.empty) {
        merged.root.swap(page);
        merged.empty = false;
        return CLOUD_TRANS_OK;
    }
    Json::Value& root = merged.root;
    // Entries are added to the merged "list", which must be able to take them.
    if (!root.isObject() && !root.isNull()) return CLOUD_TRANS_ERR_UNKNOWN;
    const Json::Value* pageList = nullptr;
    if (!json::find(page, "list", pageList)) return CLOUD_TRANS_ERR_UNKNOWN;
    const auto count =
        pageList ? json::element_count(*pageList) : std::optional<Json::ArrayIndex>(0);
    if (!count) return CLOUD_TRANS_ERR_UNKNOWN;
    Json::Value& list = root["list"];
    if (!list.isArray() && !list.isNull()) return CLOUD_TRANS_ERR_UNKNOWN;
    for (Json::ArrayIndex i = 0; i < *count; ++i) {
        const Json::Value& element = (*pageList)[i];
        const Json::Value* size = nullptr;
        if (!json::find(element, "size", size) || !size) return CLOUD_TRANS_ERR_UNKNOWN;
        const auto key = json::text_member(element, "key");
        const auto deleted = json::bool_member(element, "deleted", false);
        const auto sizeValue = json::to_int(*size);
        const auto timestamp = json::uint64_member(element, "timestamp", 0);
        if (!key || !deleted || !sizeValue || !timestamp) return CLOUD_TRANS_ERR_UNKNOWN;
        Json::Value entry(Json::objectValue);
        entry["key"] = *key;
        entry["deleted"] = *deleted;
        entry["size"] = *sizeValue;
        entry["timestamp"] = Json::UInt64(*timestamp);
        list.append(std::move(entry));
    }
    const Json::Value* nextKey = nullptr;
    json::find(page, "nextKey", nextKey);
    root["nextKey"] = nextKey ? *nextKey : Json::Value();
    const Json::Value* pageMax = nullptr;
    json::find(page, "maxTimestamp", pageMax);
    const Json::Value pageMaxValue = pageMax ? *pageMax : Json::Value();
    Json::Value& max = root["maxTimestamp"];
    if (max < pageMaxValue) max = pageMaxValue;
    return CLOUD_TRANS_OK;
}

cloud_trans_error_code make_output_list(const Json::Value& localData, const MergedListing& merged,
                                        sync_output_lists& out) {
    const ClientState& state = client_state();
    // An unreadable listing, or one with a non-zero rcode, leaves the server side empty.
    log_line("[ReadTest - get keys]");
    log_line("================================");
    kvs_key_list listing;
    read_key_listing(merged.root, listing);
    const std::vector<kvs_key_info> server(listing.entries.begin(), listing.entries.end());

    log_line("[make_output_list - read input loadData]");
    const auto count = json::element_count(localData);
    if (!count) return CLOUD_TRANS_ERR_UNKNOWN;
    std::vector<local_sync_info> local(*count);
    for (Json::ArrayIndex i = 0; i < *count; ++i) {
        if (!read_local(localData[i], local[i])) return CLOUD_TRANS_ERR_UNKNOWN;
        if (state.test) {
            log("localId : ", local[i].localId);
            log("syncKey : ", local[i].syncKey);
            log("timestamp : ", local[i].timestamp);
            log("deleted : ", yes_no(local[i].deleted));
        }
    }

    // Matching runs through an index by key, keeping the listing's and the local order and
    // every duplicate, as a scan of the whole other side would.
    const auto serverByKey =
        index_by_key(server, [](const kvs_key_info& s) -> std::string_view { return s.key; });
    const auto localByKey =
        index_by_key(local, [](const local_sync_info& l) -> std::string_view { return l.syncKey; });

    for (const local_sync_info& l : local) {
        if (l.syncKey.empty() && !l.localId.empty()) {
            out.uploadList.push_back(l.localId);
            continue;
        }
        for (const size_t si : lookup(serverByKey, l.syncKey)) {
            if (l.timestamp > server[si].timestamp && !l.deleted)
                out.uploadList.push_back(l.localId);
        }
    }

    for (const kvs_key_info& s : server) {
        bool matched = false;
        bool stopped = false;
        for (const size_t li : lookup(localByKey, s.key)) {
            const local_sync_info& l = local[li];
            if (s.timestamp > l.timestamp) {
                (s.deleted ? out.toDeleteList : out.downloadList).push_back(s.key);
                stopped = true;
                break;
            }
            if (l.timestamp > s.timestamp && l.deleted) {
                if (!s.deleted) out.deletedList.push_back(s.key);
                stopped = true;
                break;
            }
            matched = true;
        }
        if (!stopped && !matched && !s.deleted) out.downloadList.push_back(s.key);
    }
    return CLOUD_TRANS_OK;
}

std::string make_sync_lists_json(const sync_output_lists& lists) {
    Json::Value root(Json::objectValue);
    const std::pair<const char*, const std::list<std::string>*> members[] = {
        {"uploadList", &lists.uploadList},
        {"downloadList", &lists.downloadList},
        {"toDeleteList", &lists.toDeleteList},
        {"deletedList", &lists.deletedList},
    };
    for (const auto& [name, list] : members) {
        Json::Value& member = root[name];  // stays null when the list is empty
        for (const std::string& text : *list) member.append(text);
    }
    return json::styled(root);
}

prepare_to_sync_output prepare_to_sync(const cloud_trans_user_info& user,
                                       const std::string& localData, int maxPages) {
    return guarded(prepare_to_sync_output{CLOUD_TRANS_ERR_UNKNOWN, {}}, [&] {
        const auto fail = [](cloud_trans_error_code code) {
            return prepare_to_sync_output{code, {}};
        };
        Json::Value local;
        if (!json::parse(localData, local)) return fail(CLOUD_TRANS_ERR_INVALID_JSON);
        if (is_invalid_user_info(user)) return fail(CLOUD_TRANS_ERR_INVALID_PARAM);
        if (!local.isArray()) return fail(CLOUD_TRANS_ERR_INVALID_JSON);
        if (check_local_data(local)) return fail(CLOUD_TRANS_ERR_INVALID_PARAM);

        MergedListing merged;
        std::string start;
        std::unordered_set<std::string> starts;
        for (int page = 0;; ++page) {
            // A service that keeps sending pages, or sends a key again, would never end.
            if (page == maxPages) return fail(CLOUD_TRANS_ERR_UNKNOWN);
            if (!is_network_alive(client_state().network_flags))
                return fail(CLOUD_TRANS_ERR_NETWORK);
            const output_json_data keys = cloud_get_keys(user, kListingPageSize, start);
            if (keys.code != CLOUD_TRANS_OK) return fail(keys.code);
            const cloud_trans_error_code merged_code = insert_meta_data(keys.text, merged);
            if (merged_code != CLOUD_TRANS_OK) return fail(merged_code);
            std::string next = json_parse_nextKey(keys.text);
            if (next.empty()) break;
            if (!starts.insert(next).second) return fail(CLOUD_TRANS_ERR_UNKNOWN);
            start = std::move(next);
        }

        sync_output_lists lists;
        const cloud_trans_error_code code = make_output_list(local, merged, lists);
        if (code != CLOUD_TRANS_OK) return fail(code);
        return prepare_to_sync_output{CLOUD_TRANS_OK, make_sync_lists_json(lists)};
    });
}

}  // namespace cloud

using namespace cloud;

prepare_to_sync_output cloud_prepare_to_sync(cloud_trans_user_info user, std::string localData) {
    return prepare_to_sync(user, localData, kMaxListingPages);
}

std::string prepare_to_sync_data_for_test() {
    return guarded(std::string(), [] {
        static constexpr struct {
            const char* localId;
            const char* syncKey;
            uint64_t timestamp;
            bool deleted;
        } kSample[] = {
            {"local-1", "DATASYNC_KAVEL3_sample_1", 1500000000001, true},
            {"local-2", "DATASYNC_KAVEL3_sample_2", 1500000000002, true},
            {"local-3", "DATASYNC_KAVEL3_sample_3", 1500000000003, true},
            {"local-4", "", 1500000000004, true},
            {"local-5", "", 1500000000005, false},
            {"local-6", "DATASYNC_KAVEL3_sample_6", 1500000000006, true},
            {"local-7", "DATASYNC_KAVEL3_sample_7", 1500000000007, true},
            {"local-8", "DATASYNC_KAVEL3_sample_8", 1500000000008, false},
            {"local-9", "DATASYNC_KAVEL3_sample_9", 1500000000009, false},
        };
        Json::Value root(Json::arrayValue);
        for (const auto& s : kSample) {
            Json::Value item(Json::objectValue);
            item["localId"] = s.localId;
            item["syncKey"] = s.syncKey;
            item["timestamp"] = Json::UInt64(s.timestamp);
            item["deleted"] = s.deleted;
            root.append(std::move(item));
        }
        return json::styled(root);
    });
}
