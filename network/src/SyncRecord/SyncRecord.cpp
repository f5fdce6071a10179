#include "SyncRecord/SyncRecord.h"

#include <ossp/uuid.h>

#include <cctype>
#include <list>

#include "Client/Client.h"
#include "Client/Guard.h"
#include "KeyValue/KeyValue.h"
#include "Log/Log.h"
#include "Request/Request.h"

namespace cloud {

namespace {

// A FILES member as text: texts unchanged, booleans and numbers as jsoncpp writes them,
// missing, null, arrays and objects as the empty text.
std::string meta_text(const Json::Value& files, const char* key) {
    const Json::Value* member = nullptr;
    if (!json::find(files, key, member) || !member) return {};
    return json::to_text(*member).value_or(std::string());
}

}  // namespace

std::string make_uuid_text() {
    uuid_t* uuid = nullptr;
    if (uuid_create(&uuid) != UUID_RC_OK) return {};
    std::string text;
    char* out = nullptr;
    size_t length = 0;
    if (uuid_make(uuid, UUID_MAKE_V4) == UUID_RC_OK &&
        uuid_export(uuid, UUID_FMT_STR, &out, &length) == UUID_RC_OK && out) {
        // The length counts the terminating NUL.
        text.assign(out, length && out[length - 1] == '\0' ? length - 1 : length);
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::free(out);
    uuid_destroy(uuid);
    return text;
}

bool check_upsync_json(const Json::Value& items) {
    if (!items.isArray()) return true;
    for (Json::ArrayIndex i = 0; i < items.size(); ++i) {
        const auto value = json::text_member(items[i], "value");
        Json::Value parsed;
        if (!value || !json::parse(*value, parsed)) return true;
    }
    return false;
}

FileDetail json_parse_file_detail(std::string_view value) {
    Json::Value root;
    if (!json::parse(value, root) || !(root.isObject() || root.isNull())) {
        log_line("Failed to parse. ");
        return {CLOUD_TRANS_ERR_INVALID_JSON, {}};
    }
    const Json::Value* detail = nullptr;
    json::find(root, "FILEDETAIL", detail);
    return {CLOUD_TRANS_OK, json::styled(detail ? *detail : Json::Value())};
}

file_meta_info json_parse_files_meta(std::string_view value) {
    file_meta_info meta;
    Json::Value root;
    if (!json::parse(value, root)) {
        log_line("Failed to parse. ");
        return meta;
    }
    const Json::Value* files = nullptr;
    if (!json::find(root, "FILES", files) || !files || !files->isObject()) return meta;
    const Json::Value& f = *files;
    meta.TemplateType = meta_text(f, "TemplateType");
    meta.FileSize = meta_text(f, "FileSize");
    meta.HasVoiceRecord = meta_text(f, "HasVoiceRecord");
    meta.InnerNoteCount = meta_text(f, "InnerNoteCount");
    meta.HasFavorites = meta_text(f, "HasFavorites");
    meta.syncname = meta_text(f, "syncname");
    meta.syncpath = meta_text(f, "syncpath");
    meta.CoverType = meta_text(f, "CoverType");
    meta.ModifiedTime = meta_text(f, "ModifiedTime");
    meta.IsFolder = meta_text(f, "IsFolder");
    meta.HasTag = meta_text(f, "HasTag");
    meta.account_type = meta_text(f, "account_type");
    meta.account_name = meta_text(f, "account_name");
    return meta;
}

}  // namespace cloud

using namespace cloud;

std::string cloud_data_sync_create_synckey(std::string text) {
    return guarded(std::string(), [&] {
        const std::string uuid = make_uuid_text();
        if (uuid.empty()) return std::string();
        log_line(uuid);
        return std::string(kSyncKeyPrefix) + text + "_" + uuid;
    });
}

cloud_common_output_data cloud_data_upsync(cloud_trans_user_info user, std::string syncKey,
                                           std::string itemsJson) {
    return guarded(cloud_common_output_data{CLOUD_TRANS_ERR_UNKNOWN, {}}, [&] {
        cloud_common_output_data result{CLOUD_TRANS_ERR_UNKNOWN, syncKey};
        Json::Value items;
        if (!json::parse(itemsJson, items) || check_upsync_json(items)) {
            result.code = CLOUD_TRANS_ERR_INVALID_JSON;
        } else if (is_invalid_user_info(user) || syncKey.empty() || itemsJson.empty()) {
            result.code = CLOUD_TRANS_ERR_INVALID_PARAM;
        } else if (!is_network_alive(client_state().network_flags)) {
            result.code = CLOUD_TRANS_ERR_NETWORK;
        } else {
            result.code = cloud_set_items(user, itemsJson);
        }
        return result;
    });
}

cloud_common_output_data cloud_data_delete_sync(cloud_trans_user_info user, std::string syncKey,
                                                std::string itemsJson) {
    return guarded(cloud_common_output_data{CLOUD_TRANS_ERR_UNKNOWN, {}}, [&] {
        cloud_common_output_data result{CLOUD_TRANS_ERR_UNKNOWN, syncKey};
        Json::Value items;
        if (is_invalid_user_info(user) || syncKey.empty() || itemsJson.empty() ||
            !json::parse(itemsJson, items)) {
            result.code = CLOUD_TRANS_ERR_INVALID_PARAM;
        } else if (!is_network_alive(client_state().network_flags)) {
            result.code = CLOUD_TRANS_ERR_NETWORK;
        } else {
            result.code = delete_items(user, itemsJson);
        }
        return result;
    });
}

file_details_output_data cloud_data_sync_get_file_details(cloud_trans_user_info user,
                                                          std::string syncKey) {
    return guarded(file_details_output_data{CLOUD_TRANS_ERR_UNKNOWN, {}, {}, 0, {}}, [&] {
        file_details_output_data result{CLOUD_TRANS_ERR_UNKNOWN, syncKey, {}, 0, {}};
        if (is_invalid_user_info(user) || syncKey.empty()) {
            result.code = CLOUD_TRANS_ERR_INVALID_PARAM;
            return result;
        }
        if (!is_network_alive(client_state().network_flags)) {
            result.code = CLOUD_TRANS_ERR_NETWORK;
            return result;
        }
        const output_json_data item = cloud_get_item(user, syncKey);
        if (item.code != CLOUD_TRANS_OK) {
            result.code = item.code;
            return result;
        }
        std::list<kvs_item_info> items;
        json_parse_item(item.text, items);
        result.code = json_parse_rcode(item.text);
        if (!items.empty()) {
            // The first entry is the note's record (its key is not compared).
            const kvs_item_info& record = items.front();
            FileDetail detail = json_parse_file_detail(record.value);
            result.code = detail.code;
            result.fileDetails = std::move(detail.text);
            result.timestamp = record.timestamp;
            result.files = json_parse_files_meta(record.value);
        }
        return result;
    });
}

void get_path_by_detailfiles(std::string fileDetails, std::list<file_detail_info>* out) {
    guarded(0, [&] {
        Json::Value root;
        if (!json::parse(fileDetails, root)) {
            log_line("Failed to parse. ");
            return 0;
        }
        if (!out || !root.isArray()) return 0;
        for (Json::ArrayIndex i = 0; i < root.size(); ++i) {
            const auto path = json::text_member(root[i], "path");
            const auto checksum = json::text_member(root[i], "checksum");
            // A member of another type ends the list; what was read stays.
            if (!path || !checksum) break;
            out->push_back({*path, *checksum});
        }
        return 0;
    });
}
