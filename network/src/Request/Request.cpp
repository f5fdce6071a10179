#include "Request/Request.h"

#include <memory>

#include "Client/Client.h"
#include "Json/Json.h"
#include "Log/Log.h"

namespace cloud {

namespace {

constexpr const char* kUserAgent = "KAVEL-PC; KavelPcSync=1.0.0";
constexpr const char* kNoHandleUserInfoPrefix = "[get_user_info]Error Code: ";

bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// The object-store requests log their URL before they look for the handle; the others after.
bool logs_url_first(RequestKind kind) {
    return kind == RequestKind::Upload || kind == RequestKind::Download ||
           kind == RequestKind::FileDelete;
}

bool logs_content_type(RequestKind kind) {
    return kind == RequestKind::Keys || kind == RequestKind::Item || kind == RequestKind::Timestamp;
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Headers = std::unique_ptr<curl_slist, SlistDeleter>;

// The request's own options, then what every request gets: only HTTPS, no redirects, the
// server's certificate and name always verified, no signals (the caller's thread relies on
// the time-outs).
void set_options(CURL* h, const Request& r, std::string& answer, curl_slist* headers) {
    const ClientState& state = client_state();
    curl_easy_setopt(h, CURLOPT_URL, r.url.sent.c_str());
    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
    if (r.write) {
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, r.write);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, r.write_data);
    } else {
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_to_string_callback);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
    }
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, close_socket_callback);
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETDATA, &client_state());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(state.connect_timeout));
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(state.transfer_timeout));

    switch (r.kind) {
        case RequestKind::Keys:
        case RequestKind::Item:
        case RequestKind::Timestamp:
            curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
            break;
        case RequestKind::UserInfo:
            curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
            curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
            break;
        case RequestKind::SetItems:
        case RequestKind::DeleteItems: {
            static const std::string kNoBody;
            const std::string& body = r.post_body ? *r.post_body : kNoBody;
            curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(h, CURLOPT_POST, 1L);
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
            break;
        }
        case RequestKind::Upload:
            curl_easy_setopt(h, CURLOPT_MIMEPOST, r.form);
            break;
        case RequestKind::Download:
            break;
        case RequestKind::FileDelete:
            // A POST without a body.
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "POST");
            break;
    }

    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!state.settings.ca_file.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, state.settings.ca_file.c_str());
}

// The outcome of a performed transfer, before the answer is read.
cloud_trans_error_code classify(CURL* h, Request& r, CURLcode rc, const std::string& answer) {
    ClientState& state = client_state();
    if (state.network_lost) {
        state.network_lost = false;
        return CLOUD_TRANS_ERR_NETWORK;
    }
    if (rc != CURLE_OK) {
        if (r.kind != RequestKind::Keys) log("Error form cURL: ", curl_easy_strerror(rc));
        return as_code(rc);
    }
    long status = kStatusUnknown;
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK) {
        log("Response code: ", status);
        const bool nothing = r.received_nothing ? r.received_nothing() : answer.empty();
        if (status == 400 && nothing) return as_code(400);
        if (status != 200 && status != 400) return as_code(status);
    } else {
        status = kStatusUnknown;
    }
    if (logs_content_type(r.kind)) {
        char* type = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
            log("Content-Type: ", type);
    }
    return r.evaluate ? r.evaluate(status) : json_parse_rcode(answer);
}

}  // namespace

std::string percent_encode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (is_unreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

Url build_url(std::string_view host, std::string_view path, const std::vector<QueryParam>& query) {
    Url url;
    url.sent.append("https://").append(host).append(path);
    url.logged = url.sent;
    bool first = path.find('?') == std::string_view::npos;
    for (const QueryParam& p : query) {
        const std::string head = std::string(first ? "?" : "&") + p.key + "=";
        first = false;
        const std::string value = percent_encode(p.value);
        url.sent.append(head).append(value);
        url.logged.append(head);
        if (p.key != kTokenKey) url.logged.append(value);
    }
    return url;
}

cloud_trans_error_code finish(const char* prefix, cloud_trans_error_code code) {
    log(prefix, static_cast<int32_t>(code));
    return code;
}

cloud_trans_error_code json_parse_rcode(std::string_view answer) {
    Json::Value root;
    if (!json::parse(answer, root)) {
        log_line("Failed to parse. json_parse_rcode() ");
        return CLOUD_TRANS_ERR_UNKNOWN;
    }
    const Json::Value* rcode = nullptr;
    if (!json::find(root, "rcode", rcode)) return CLOUD_TRANS_ERR_UNKNOWN;
    if (!rcode && !json::find(root, "error_code", rcode)) return CLOUD_TRANS_ERR_UNKNOWN;
    if (!rcode) return CLOUD_TRANS_ERR_UNKNOWN;
    const auto n = json::to_int(*rcode);
    return n ? as_code(*n) : CLOUD_TRANS_ERR_UNKNOWN;
}

cloud_trans_error_code json_parse_rcode_list(std::string_view answer) {
    Json::Value root;
    if (!json::parse(answer, root)) {
        log_line("Failed to parse. json_parse_rcode() ");
        return CLOUD_TRANS_ERR_UNKNOWN;
    }
    const auto top = json::int_member(root, "rcode", CLOUD_TRANS_ERR_UNKNOWN);
    if (!top) return CLOUD_TRANS_ERR_UNKNOWN;
    if (*top != 0) return as_code(*top);
    const Json::Value* list = nullptr;
    if (!json::find(root, "list", list) || !list) return CLOUD_TRANS_ERR_UNKNOWN;
    if (!list->isArray() && !list->isNull()) return CLOUD_TRANS_ERR_UNKNOWN;
    cloud_trans_error_code last = CLOUD_TRANS_OK;
    for (Json::ArrayIndex i = 0; i < list->size(); ++i) {
        const auto rcode = json::int_member((*list)[i], "rcode", CLOUD_TRANS_ERR_UNKNOWN);
        if (!rcode) return CLOUD_TRANS_ERR_UNKNOWN;
        last = as_code(*rcode);
    }
    return last;
}

cloud_trans_error_code run_request(Request& r, std::string& answer) {
    ClientState& state = client_state();
    state.network_lost = false;
    if (logs_url_first(r.kind)) log("req_url: ", r.url.logged);
    if (!state.handle) {
        if (r.kind != RequestKind::FileDelete) log_line("Unable to initialize cURL interface");
        return finish(r.kind == RequestKind::UserInfo ? kNoHandleUserInfoPrefix : r.prefix,
                      CLOUD_TRANS_ERR_CURL_INIT);
    }
    CURL* h = state.handle;
    curl_easy_reset(h);
    if (!logs_url_first(r.kind)) log("req_url: ", r.url.logged);

    if (r.prepare) {
        const cloud_trans_error_code prepared = r.prepare(h);
        if (prepared != CLOUD_TRANS_OK) return finish(r.prefix, prepared);
    }
    Headers headers;
    if (r.kind == RequestKind::SetItems || r.kind == RequestKind::DeleteItems) {
        for (const char* line :
             {"Accept: application/json", "Content-Type: application/json", "charset: utf-8"}) {
            curl_slist* grown = curl_slist_append(headers.get(), line);
            if (!grown) return finish(r.prefix, CLOUD_TRANS_ERR_UNKNOWN);
            headers.release();
            headers.reset(grown);
        }
    }
    set_options(h, r, answer, headers.get());
    apply_proxy_settings(h);
    const CURLcode rc = curl_easy_perform(h);
    const cloud_trans_error_code result = classify(h, r, rc, answer);
    // The header list dies with this call: the handle must not keep pointing at it.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    return finish(r.prefix, result);
}

}  // namespace cloud
