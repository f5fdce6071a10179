#pragma once

// A synced note's record in the key-value store: its sync key, the FILES metadata and the
// FILEDETAIL list of member files, and the checks made on the caller's JSON before writing.

#include <string>
#include <string_view>

#include "Json/Json.h"
#include "kavelPcNetwork/CloudClient.h"

namespace cloud {

// The prefix of every sync key; a key is the prefix, a text, "_" and a UUID.
inline constexpr std::string_view kSyncKeyPrefix = "DATASYNC_KAVEL3_";

// A new random (version 4) UUID in lower-case text form; empty when none can be made.
std::string make_uuid_text();

// True when the upsync items are not an array of elements whose "value" is a JSON text.
bool check_upsync_json(const Json::Value& items);

struct FileDetail {
    cloud_trans_error_code code;
    std::string text;  // the FILEDETAIL array as styled JSON
};

// The FILEDETAIL member of a record value: {0, styled text} (the text of null when absent), or
// {49503, empty} when the value is not a JSON object.
FileDetail json_parse_file_detail(std::string_view value);

// The FILES member of a record value, each member as text; all empty when unreadable.
file_meta_info json_parse_files_meta(std::string_view value);

}  // namespace cloud
