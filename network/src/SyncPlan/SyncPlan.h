#pragma once

// Sync planning: the local list of notes against the whole key listing of the store, giving the
// notes to upload, the records to download, the local notes to delete and the records to delete.

#include <cstdint>
#include <list>
#include <string>
#include <string_view>

#include "Json/Json.h"
#include "kavelPcNetwork/CloudClient.h"

namespace cloud {

// Listing pages are asked for this many keys at a time.
inline constexpr const char* kListingPageSize = "50";
// A listing longer than this many pages is taken as a service fault.
constexpr int kMaxListingPages = 10000;

struct local_sync_info {
    std::string localId;
    std::string syncKey;
    uint64_t timestamp = 0;
    bool deleted = false;
};

struct sync_output_lists {
    std::list<std::string> uploadList;    // local ids
    std::list<std::string> downloadList;  // server keys
    std::list<std::string> toDeleteList;  // server keys
    std::list<std::string> deletedList;   // sync keys
};

// The key listing merged over its pages: the first page as received, with every later page's
// entries appended to its "list". Kept parsed from page to page.
struct MergedListing {
    Json::Value root;
    bool empty = true;
};

// True when an element of the local data lacks "localId" or "syncKey" as text, "timestamp" as a
// number or "deleted" as a boolean.
bool check_local_data(const Json::Value& localData);

// Merges one listing page: 0, or 49501 when the page or an entry of it cannot be read.
cloud_trans_error_code insert_meta_data(std::string_view page, MergedListing& merged);

// Compares the local data (an array) with the merged listing and fills the four lists: 0, or
// 49501 when a local entry cannot be read.
cloud_trans_error_code make_output_list(const Json::Value& localData, const MergedListing& merged,
                                        sync_output_lists& out);

// cloud_prepare_to_sync with its page limit given.
prepare_to_sync_output prepare_to_sync(const cloud_trans_user_info& user,
                                       const std::string& localData, int maxPages);

// The four lists as a JSON object in styled form; an empty list is written as null.
std::string make_sync_lists_json(const sync_output_lists& lists);

}  // namespace cloud
