// Feeds arbitrary bytes, as a note record or an upsync text, to the record readers: file
// detail, files meta, the path list and the upsync check. None may throw or crash; the path
// list only ever grows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <string>

#include "SyncRecord/SyncRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The readers log their failures; the log is not what is tested here.
    static FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);

    const cloud::FileDetail detail = cloud::json_parse_file_detail(text);
    if (detail.code != CLOUD_TRANS_OK && !detail.text.empty()) std::abort();
    cloud::json_parse_files_meta(text);

    std::list<file_detail_info> files{{"kept", "0"}};
    get_path_by_detailfiles(text, &files);
    if (files.empty() || files.front().path != "kept") std::abort();
    // The styled FILEDETAIL text is what the agent hands back for the path list.
    if (detail.code == CLOUD_TRANS_OK) get_path_by_detailfiles(detail.text, &files);

    Json::Value items;
    if (cloud::json::parse(text, items)) cloud::check_upsync_json(items);
    return 0;
}
