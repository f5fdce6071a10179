#pragma once

// The HTTPS stand-in for the background content server (testing/content/content_test_server.py),
// run as a child process on 127.0.0.1: answers by request target, and the requests it received.
// The test program defines KAVEL_CONTENT_SERVER as the script's path.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kavel_test/PythonServer.h"
#include "kavel_test/TempDir.h"

namespace kavel_test {

// One answer of the content server.
struct ContentReply {
    int status = 200;
    std::string body{};
    std::vector<std::pair<std::string, std::string>> headers{};
    bool half = false;  // announce the whole body, send half of it and close
    double stall = 0;   // seconds before answering
};

class ContentServer {
public:
    ContentServer() = default;
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    int port() const { return server_.port(); }
    // The base address the download windows take.
    std::string base() const { return "https://127.0.0.1:" + std::to_string(server_.port()); }
    std::string caFile() const { return certs_.path() + "/ca.pem"; }

    // Replaces every route (target: answers in order, the last repeating) and forgets the
    // requests received so far.
    void Set(const std::map<std::string, std::vector<ContentReply>>& routes) {
        std::ofstream(dir_ / "requests.jsonl", std::ios::trunc);
        std::ostringstream json;
        json << "{\"sequence\": " << ++sequence_ << ", \"routes\": {";
        bool firstRoute = true;
        for (const auto& [target, replies] : routes) {
            json << (firstRoute ? "" : ", ") << Quote(target) << ": [";
            firstRoute = false;
            for (size_t i = 0; i < replies.size(); ++i) {
                const ContentReply& r = replies[i];
                json << (i ? ", " : "") << "{\"status\": " << r.status << ", \"body_hex\": \""
                     << Hex(r.body) << "\", \"half\": " << (r.half ? "true" : "false")
                     << ", \"stall\": " << r.stall << ", \"headers\": [";
                for (size_t h = 0; h < r.headers.size(); ++h)
                    json << (h ? ", " : "") << "[" << Quote(r.headers[h].first) << ", "
                         << Quote(r.headers[h].second) << "]";
                json << "]}";
            }
            json << "]";
        }
        json << "}}";
        const std::string tmp = dir_ / "routes.tmp";
        std::ofstream(tmp) << json.str();
        std::filesystem::rename(tmp, dir_ / "routes.json");
    }

    // The targets requested so far, in order.
    std::vector<std::string> Requests() const {
        std::vector<std::string> seen;
        std::istringstream lines(Read(dir_ / "requests.jsonl"));
        std::string line;
        const std::string key = "\"target\": \"";
        while (std::getline(lines, line)) {
            const size_t at = line.find(key);
            if (at == std::string::npos) continue;
            const size_t from = at + key.size();
            seen.push_back(Unquote(line.substr(from, line.rfind('"') - from)));
        }
        return seen;
    }
    int Count(const std::string& target) const {
        int n = 0;
        for (const std::string& t : Requests()) n += t == target;
        return n;
    }

private:
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string Hex(const std::string& bytes) {
        static const char* digits = "0123456789abcdef";
        std::string out;
        for (unsigned char c : bytes) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    }
    static std::string Quote(const std::string& text) {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    }
    // Targets are ASCII; json.dumps escapes only quotes and backslashes in them.
    static std::string Unquote(const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size()) ++i;
            out += text[i];
        }
        return out;
    }

    TempDir dir_;
    TempDir certs_;
    PythonServer server_{"the content stand-in",
                         dir_.path(),
                         {KAVEL_CONTENT_SERVER, "--dir", dir_.path(), "--certs", certs_.path()}};
    int sequence_ = 0;
};

}  // namespace kavel_test
