// Splits arbitrary bytes at NUL bytes into local data and key-listing pages, merges the pages
// and plans the sync from them. Nothing may throw or crash, and every planned name must come
// from the inputs: local ids for uploads, listed keys for the other three lists.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "KeyValue/KeyValue.h"
#include "SyncPlan/SyncPlan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    std::vector<std::string_view> pieces;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    size_t begin = 0;
    for (size_t i = 0; i <= all.size(); ++i) {
        if (i == all.size() || all[i] == '\0') {
            pieces.push_back(all.substr(begin, i - begin));
            begin = i + 1;
        }
    }
    Json::Value local;
    if (!cloud::json::parse(pieces[0], local)) return 0;

    cloud::MergedListing merged;
    for (size_t i = 1; i < pieces.size(); ++i)
        if (cloud::insert_meta_data(pieces[i], merged) != CLOUD_TRANS_OK) break;

    cloud::sync_output_lists lists;
    if (cloud::make_output_list(local, merged, lists) != CLOUD_TRANS_OK) return 0;

    std::set<std::string> ids;
    for (Json::ArrayIndex i = 0; local.isArray() && i < local.size(); ++i)
        ids.insert(cloud::json::text_member(local[i], "localId").value_or(std::string()));
    std::set<std::string> keys;
    cloud::kvs_key_list listing;
    if (cloud::read_key_listing(merged.root, listing))
        for (const auto& e : listing.entries) keys.insert(e.key);
    for (const auto& id : lists.uploadList)
        if (!ids.count(id)) std::abort();
    for (const auto* list : {&lists.downloadList, &lists.toDeleteList, &lists.deletedList})
        for (const auto& key : *list)
            if (!keys.count(key)) std::abort();
    cloud::make_sync_lists_json(lists);
    return 0;
}
