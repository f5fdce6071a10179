#pragma once

// The one procedure every request of the client follows: build the URL, reset the handle, set
// the request's options, perform, and turn the transport result, the HTTP status and the
// answer's rcode into one cloud_trans_error_code.

#include <curl/curl.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kavelPcNetwork/CloudClient.h"

namespace cloud {

enum class RequestKind {
    Keys,
    Item,
    Timestamp,
    SetItems,
    DeleteItems,
    Upload,
    Download,
    FileDelete,
    UserInfo,
};

// One query parameter; the value is percent-encoded when the URL is built.
struct QueryParam {
    const char* key;
    std::string value;
};

// The query key whose value is never written to the log.
inline constexpr std::string_view kTokenKey = "access_token";

// Percent-encodes every byte outside RFC 3986's unreserved set (letters, digits, "-._~"), so a
// value can never end its parameter or add another. Plain values keep their wire form.
std::string percent_encode(std::string_view value);

// A request's URL as sent, and as logged: the logged form leaves the access token's value out.
struct Url {
    std::string sent;
    std::string logged;
};

// "https://" host path, then the parameters: the first after "?" (or after "&" when the path
// already holds a query), the others after "&".
Url build_url(std::string_view host, std::string_view path, const std::vector<QueryParam>& query);

// Ends a request: logs its closing line (prefix and the result) and gives the result.
cloud_trans_error_code finish(const char* prefix, cloud_trans_error_code code);

// Turns a number received from libcurl, the HTTP layer or the service into a result.
inline cloud_trans_error_code as_code(long value) {
    return static_cast<cloud_trans_error_code>(static_cast<int32_t>(value));
}

// Reads the answer's rcode (else error_code): 49501 when the answer is not JSON, lacks both or
// holds something that is not a 32-bit number.
cloud_trans_error_code json_parse_rcode(std::string_view answer);

// Reads the rcode of an answer to set or delete items: the top rcode when it is not 0, else the
// rcode of the last element of "list" (0 for an empty list).
cloud_trans_error_code json_parse_rcode_list(std::string_view answer);

// Status given to an evaluation when libcurl could not report one.
constexpr long kStatusUnknown = -1;

struct Request {
    Request(RequestKind k, const char* closingPrefix) : kind(k), prefix(closingPrefix) {}

    RequestKind kind;
    const char* prefix;  // of the closing line, "[get_keys]Error Code: "
    Url url;
    // Body of a POST (set and delete items); null sends none.
    const std::string* post_body = nullptr;
    // Multipart form of an upload.
    curl_mime* form = nullptr;
    // Where the answer goes; by default the text answer passed to run_request.
    curl_write_callback write = nullptr;
    void* write_data = nullptr;
    // Runs on the reset handle before the options are set (an upload builds its form here); a
    // result other than 0 ends the request with it.
    std::function<cloud_trans_error_code(CURL*)> prepare;
    // Whether anything was received (for a 400 answer), when the answer is not the text.
    std::function<bool()> received_nothing;
    // Reads the answer once the transfer has succeeded with status 200, 400 with a body, or a
    // status that could not be read (kStatusUnknown).
    std::function<cloud_trans_error_code(long status)> evaluate;
};

// Runs the procedure from the handle check on (the caller has checked its inputs) and logs the
// closing line. The text answer collects the body unless the request names its own writer.
cloud_trans_error_code run_request(Request& request, std::string& answer);

}  // namespace cloud
