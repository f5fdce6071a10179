// The bounded HTTP getter over libcurl.

#include "Object/ObjectHttpGet.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace {

constexpr const char* kScheme = "http";
constexpr const char* kSchemes = "http,https";
constexpr const char* kSchemePrefix = "http://";
constexpr const char* kSecureSchemePrefix = "https://";

// libcurl needs its global setup before any handle is made. With call_once, workers starting their
// first transfers together run it once, and the others wait for it.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Shared between Get and its two callbacks. It lives on Get's stack, which is enough because
// curl_easy_perform returns only when the transfer is over.
struct Transfer {
    std::string* body = nullptr;
    size_t maxBytes = 0;
    bool tooLarge = false;
    const std::atomic<bool>* stop = nullptr;
    bool stopped = false;
};

// A return value other than the byte count makes libcurl abort, so 0 ends the transfer and
// tooLarge tells Get why.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Compares with the room left instead of adding, so the sum cannot wrap. With maxBytes 100 and
    // 90 bytes held, a block of 10 fits and one of 11 is refused.
    if (n > t->maxBytes - std::min(t->maxBytes, t->body->size())) {
        t->tooLarge = true;
        return 0;
    }
    t->body->append(data, n);
    return n;
}

// libcurl also calls this while no data arrives, so a stop is noticed on a stalled connection; a
// non-zero return aborts.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->stop != nullptr && t->stop->load()) {
        t->stopped = true;
        return 1;
    }
    return 0;
}

bool HasPrefix(const std::string& url, const char* prefix) {
    const size_t n = std::char_traits<char>::length(prefix);
    if (url.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

ObjectHttpGet::ObjectHttpGet(std::string agent) : m_agent(std::move(agent)) {}

ObjectHttpGet::ObjectHttpGet(std::string agent, Limits limits)
    : m_agent(std::move(agent)), m_limits(limits) {}

ObjectHttpGet::Result ObjectHttpGet::Get(const std::string& url, std::string* body,
                                         long timeLeftMs) {
    m_status = 0;
    if (body == nullptr) return Result::kFailed;
    body->clear();
    const bool https = m_limits.allowHttps && HasPrefix(url, kSecureSchemePrefix);
    if (!https && !HasPrefix(url, kSchemePrefix)) return Result::kRefused;
    if (m_stop != nullptr && m_stop->load()) return Result::kStopped;
    InitCurlOnce();
    std::unique_ptr<CURL, CurlDeleter> h(curl_easy_init());
    if (!h) return Result::kFailed;
    std::unique_ptr<curl_slist, CurlDeleter> headers(
        curl_slist_append(nullptr, "Cache-Control: no-cache"));
    // Appending to a non-empty list keeps its head, so the owning pointer stays right without
    // taking the result.
    if (headers) curl_slist_append(headers.get(), "Pragma: no-cache");
    long totalMs = m_limits.totalMs;
    // The caller can only shorten the limit: with 15000 set, 4000 gives 4000 and 60000 stays at
    // 15000.
    if (timeLeftMs > 0) totalMs = std::min(totalMs, timeLeftMs);
    Transfer transfer{body, m_limits.maxBytes, false, m_stop, false};
    CURL* c = h.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(c, CURLOPT_USERAGENT, m_agent.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    const char* schemes = m_limits.allowHttps ? kSchemes : kScheme;
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, schemes);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, schemes);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for time-outs, which matters when it runs on worker
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, m_limits.connectMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, totalMs);
    // This acts on a length the server announces; Collect enforces the same limit when none is
    // given.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_limits.maxBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    // Progress reporting is off by default, and without this line the stop flag would not be read
    // during the transfer.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    const CURLcode rc = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &m_status);
    // The two flags are tested before the general rc check because an abort from a callback also
    // gives an rc error, which would otherwise be reported as kFailed.
    if (transfer.stopped) {
        body->clear();
        return Result::kStopped;
    }
    if (transfer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        body->clear();
        return Result::kTooLarge;
    }
    if (rc != CURLE_OK) {
        body->clear();
        return Result::kFailed;
    }
    // Redirects aren't followed, so a 301 ends here as kStatus. As with the other failures, the
    // caller gets an empty body.
    if (m_status < 200 || m_status > 299) {
        body->clear();
        return Result::kStatus;
    }
    return Result::kOk;
}
