#pragma once

// The key-value store: one record per synced note under its sync key. The five requests
// (server time, key listing, item read, set items, delete items) and the readers of their
// answers, which the sync planning and the note records reuse.

#include <cstdint>
#include <list>
#include <string>
#include <string_view>

#include "Json/Json.h"
#include "kavelPcNetwork/CloudClient.h"

namespace cloud {

// One entry of a key listing.
struct kvs_key_info {
    std::string key;
    uint64_t timestamp = 0;
    bool deleted = false;
    int64_t size = 0;
};

// A parsed key listing; nextKey is empty when the listing is complete.
struct kvs_key_list {
    std::list<kvs_key_info> entries;
    std::string nextKey;
    uint64_t maxTimestamp = 0;
};

// One entry of an item answer; value is the stored JSON text.
struct kvs_item_info {
    std::string key;
    std::string value;
    bool deleted = false;
    uint64_t timestamp = 0;
};

server_timestamp_info get_timestamp(const cloud_trans_user_info& user);
cloud_trans_error_code delete_items(const cloud_trans_user_info& user,
                                    const std::string& itemsJson);

// "serverTimestamp" of a timestamp answer; 0 when absent or unreadable.
uint64_t json_parse_timestamp(std::string_view answer);

// "nextKey" of a key-listing page; empty when absent or unreadable.
std::string json_parse_nextKey(std::string_view answer);

// Appends the entries of an item answer (none when its rcode is not 0). False when the answer
// is unreadable; the entries read before the fault stay appended.
bool json_parse_item(std::string_view answer, std::list<kvs_item_info>& out);

// Reads a key listing into out, replacing its entries (kept when the rcode is not 0). False
// when the answer is unreadable.
bool json_parse_key(std::string_view answer, kvs_key_list& out);

// json_parse_key's reading of an answer already parsed.
bool read_key_listing(const Json::Value& root, kvs_key_list& out);

}  // namespace cloud
