#pragma once

// One plain HTTP GET over libcurl, for pictures named by outside content (a copied web page's
// img tags): http only, no redirects, HTTP/1.0 with caches bypassed, the proxy libcurl reads
// from http_proxy and no_proxy, and every transfer bounded (body bytes, connect and total time, a
// stop flag that any thread may set). Blocking: run it on a worker. Qt-free.

#include <atomic>
#include <cstddef>
#include <string>

class ObjectHttpGet {
public:
    struct Limits {
        size_t maxBytes = size_t(20) << 20;
        long connectMs = 5000;
        long totalMs = 15000;
        // Also https (certificates verified), for addresses of a configured service.
        bool allowHttps = false;
    };

    enum class Result {
        kOk,        // a 2xx answer, its whole body read
        kRefused,   // not an http URL (nor https when allowed)
        kFailed,    // no connection, unknown host, time-out, a broken answer
        kStatus,    // an answer other than 2xx
        kTooLarge,  // the body passed maxBytes
        kStopped,   // the stop flag was set
    };

    explicit ObjectHttpGet(std::string agent);
    ObjectHttpGet(std::string agent, Limits limits);
    ObjectHttpGet(const ObjectHttpGet&) = delete;
    ObjectHttpGet& operator=(const ObjectHttpGet&) = delete;

    // Read before and during every transfer; may be set from any thread. Not owned.
    void SetStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }
    const Limits& GetLimits() const { return m_limits; }

    // Fetches the URL (scheme "http", or "https" when allowed, any case) into body; timeLeftMs,
    // when positive, shortens the total time of this transfer.
    Result Get(const std::string& url, std::string* body, long timeLeftMs = 0);
    // The last answer's status (0 without one).
    long Status() const { return m_status; }

private:
    std::string m_agent;
    Limits m_limits;
    const std::atomic<bool>* m_stop = nullptr;
    long m_status = 0;
};
