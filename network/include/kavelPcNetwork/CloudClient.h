#pragma once

// The cloud network client: the HTTPS requests of the cloud agent to the maker's cloud service
// (account and region lookup, key-value store, object store) and the sync planning.
//
// Calls must not overlap: the library keeps one process-wide state and one libcurl handle, and
// the agent calls it from its one sync worker. No exception leaves an export; every failure is a
// cloud_trans_error_code in the result.

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#define KAVEL_NETWORK_EXPORT __attribute__((visibility("default")))

// One number space: 0 success, 1..99 libcurl's CURLcode, 100..599 an HTTP status, any other
// number an rcode sent by the service, and the client's own codes below.
enum cloud_trans_error_code : int32_t {
    CLOUD_TRANS_OK = 0,
    CLOUD_TRANS_ERR_UNKNOWN = 49501,
    CLOUD_TRANS_ERR_INVALID_PARAM = 49502,
    CLOUD_TRANS_ERR_INVALID_JSON = 49503,
    CLOUD_TRANS_ERR_NETWORK = 49504,
    CLOUD_TRANS_ERR_CURL_INIT = 49505,
};

// The caller's identity, first argument of every request. Invalid when uid, ctid or did is empty.
struct cloud_trans_user_info {
    std::string uid;
    std::string access_token;
    std::string cid;
    std::string ctid;
    std::string did;
};

// Proxy settings given to cloud_sync_initialize; used only when enabled.
struct cloud_proxy_setting_info {
    bool enabled = false;
    int proxyType = 0;  // libcurl's curl_proxytype, passed through
    std::string address;
    int port = 0;
    std::string user;
    std::string password;
};

// Upsync, delete sync, upload and file delete: text is the sync key concerned.
struct cloud_common_output_data {
    cloud_trans_error_code code = CLOUD_TRANS_ERR_UNKNOWN;
    std::string text;
};

// cloud_get_keys and cloud_get_item: text is the service's answer as received.
struct output_json_data {
    cloud_trans_error_code code = CLOUD_TRANS_ERR_UNKNOWN;
    std::string text;
};

// cloud_prepare_to_sync: text is the JSON of the four sync lists.
struct prepare_to_sync_output {
    cloud_trans_error_code code = CLOUD_TRANS_ERR_UNKNOWN;
    std::string text;
};

struct server_timestamp_info {
    cloud_trans_error_code code = CLOUD_TRANS_ERR_UNKNOWN;
    uint64_t timestamp = 0;
};

// A downloaded object. data is a malloc block of size bytes, set only when code is 0 (a
// zero-size object still gets a block); the caller owns it and releases it with free().
struct download_file_output_data {
    cloud_trans_error_code code = CLOUD_TRANS_ERR_UNKNOWN;
    std::string syncKey;
    unsigned char* data = nullptr;
    size_t size = 0;
};

// The FILES object of a note's record, one text per member.
struct file_meta_info {
    std::string TemplateType;
    std::string FileSize;
    std::string HasVoiceRecord;
    std::string InnerNoteCount;
    std::string HasFavorites;
    std::string syncname;
    std::string syncpath;
    std::string CoverType;
    std::string ModifiedTime;
    std::string IsFolder;
    std::string HasTag;
    std::string account_type;
    std::string account_name;
};

struct file_details_output_data {
    cloud_trans_error_code code = CLOUD_TRANS_ERR_UNKNOWN;
    std::string syncKey;
    std::string fileDetails;  // the FILEDETAIL array as styled JSON
    uint64_t timestamp = 0;
    file_meta_info files;
};

// One member file of a synced note.
struct file_detail_info {
    std::string path;
    std::string checksum;
};

// Where the client finds the maker's account service and how it checks servers. Given before
// cloud_sync_initialize; the defaults are the shipped service's.
struct cloud_client_settings {
    std::string account_host = "account.nimbra.velmora.com";  // host[:port] of the account service
    std::string client_id = "kvlpc30a1z";  // the application's OAuth2 client identifier
    std::string ca_file;                   // certificate authorities; empty: the system's store
    uint64_t max_download_bytes = uint64_t(2) << 30;  // a larger download fails
};

// Answers whether the machine has a network connection (any non-loopback interface up).
using cloud_network_probe = bool (*)();

// --- handle and settings ---
KAVEL_NETWORK_EXPORT bool cloud_sync_open_handle();
KAVEL_NETWORK_EXPORT void cloud_sync_close_handle();
KAVEL_NETWORK_EXPORT void cloud_sync_set_settings(const cloud_client_settings& settings);
KAVEL_NETWORK_EXPORT cloud_client_settings cloud_sync_get_settings();
// Replaces the connectivity test; null restores the built-in one.
KAVEL_NETWORK_EXPORT void cloud_sync_set_network_probe(cloud_network_probe probe);
KAVEL_NETWORK_EXPORT cloud_trans_error_code cloud_sync_initialize(cloud_proxy_setting_info proxy,
                                                                  std::string accessToken,
                                                                  int connectTimeout,
                                                                  int transferTimeout);

// --- key-value store ---
KAVEL_NETWORK_EXPORT server_timestamp_info cloud_get_server_timestamp(cloud_trans_user_info user);
KAVEL_NETWORK_EXPORT output_json_data cloud_get_keys(cloud_trans_user_info user, std::string count,
                                                     std::string start);
KAVEL_NETWORK_EXPORT output_json_data cloud_get_item(cloud_trans_user_info user, std::string key);
KAVEL_NETWORK_EXPORT cloud_trans_error_code cloud_set_items(cloud_trans_user_info user,
                                                            std::string itemsJson);

// --- object store ---
// Uploads length bytes as the object of filePath's file name under the sync key; an empty sync
// key makes a new one from user.did. text is the sync key used.
KAVEL_NETWORK_EXPORT cloud_common_output_data
cloud_data_sync_upload_file(cloud_trans_user_info user, std::string syncKey, std::string filePath,
                            const unsigned char* data, size_t length);
KAVEL_NETWORK_EXPORT download_file_output_data cloud_download_file(cloud_trans_user_info user,
                                                                   std::string syncKey,
                                                                   std::string filePath);
KAVEL_NETWORK_EXPORT cloud_common_output_data
cloud_data_sync_delete_file(cloud_trans_user_info user, std::string syncKey, std::string filePath);

// --- sync records ---
// "DATASYNC_KAVEL3_" + text + "_" + a new UUID; empty when no UUID can be made.
KAVEL_NETWORK_EXPORT std::string cloud_data_sync_create_synckey(std::string text);
KAVEL_NETWORK_EXPORT cloud_common_output_data cloud_data_upsync(cloud_trans_user_info user,
                                                                std::string syncKey,
                                                                std::string itemsJson);
KAVEL_NETWORK_EXPORT cloud_common_output_data cloud_data_delete_sync(cloud_trans_user_info user,
                                                                     std::string syncKey,
                                                                     std::string itemsJson);
KAVEL_NETWORK_EXPORT file_details_output_data
cloud_data_sync_get_file_details(cloud_trans_user_info user, std::string syncKey);
// Appends the path and checksum of every FILEDETAIL element to out.
KAVEL_NETWORK_EXPORT void get_path_by_detailfiles(std::string fileDetails,
                                                  std::list<file_detail_info>* out);

// --- sync planning ---
KAVEL_NETWORK_EXPORT prepare_to_sync_output cloud_prepare_to_sync(cloud_trans_user_info user,
                                                                  std::string localData);
// A sample local data text for test runs.
KAVEL_NETWORK_EXPORT std::string prepare_to_sync_data_for_test();

// --- test switch ---
KAVEL_NETWORK_EXPORT void set_test();
KAVEL_NETWORK_EXPORT bool is_test();
