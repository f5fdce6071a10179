#pragma once

// The HTTPS stand-in for the cloud service (cloud_test_server.py), run as a child process on
// 127.0.0.1, and the fixture that points the client at it.

#include <gtest/gtest.h>
#include <json/json.h>
#include <strings.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Client/Client.h"
#include "kavel_test/PythonServer.h"
#include "kavel_test/TempDir.h"

namespace cloud_test {

// One scripted answer of the server.
struct Reply {
    int status = 200;
    std::string body{};
    std::vector<std::pair<std::string, std::string>> headers{};
    bool drop = false;          // close the connection without answering
    uint64_t repeat_bytes = 0;  // a streamed body of that many bytes instead of body
};

// A request as the server received it.
struct Seen {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::string path() const { return target.substr(0, target.find('?')); }
    std::string query() const {
        const size_t q = target.find('?');
        return q == std::string::npos ? std::string() : target.substr(q + 1);
    }
    // The value of a header (case-insensitive name), empty when absent; has() tells them apart.
    bool has(const std::string& name) const { return find(name) != nullptr; }
    std::string header(const std::string& name) const {
        const auto* h = find(name);
        return h ? h->second : std::string();
    }

private:
    const std::pair<std::string, std::string>* find(const std::string& name) const {
        for (const auto& h : headers)
            if (strcasecmp(h.first.c_str(), name.c_str()) == 0) return &h;
        return nullptr;
    }
};

// The Python 3 the test server runs under.
inline std::string Python() {
    return kavel_test::PythonServer::Python();
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string FromHex(const std::string& hex) {
    const auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string out(hex.size() / 2, '\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(digit(hex[2 * i]) << 4 | digit(hex[2 * i + 1]));
    return out;
}

inline std::string ToHex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The certificates, made once per test program (the server makes them on its first start).
inline const std::string& CertificateFolder() {
    static kavel_test::TempDir folder;
    return folder.path();
}

class Server {
public:
    Server() = default;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int port() const { return server_.port(); }
    std::string address() const { return "127.0.0.1:" + std::to_string(server_.port()); }
    std::string ca_file() const { return CertificateFolder() + "/ca.pem"; }
    std::string other_ca_file() const { return CertificateFolder() + "/other-ca.pem"; }

    // Replaces the script: the answers are given in order, the last one repeats.
    void Script(const std::vector<Reply>& replies) {
        Json::Value root;
        Json::Value& list = root["responses"];
        list = Json::Value(Json::arrayValue);
        for (const Reply& r : replies) {
            Json::Value a;
            a["status"] = r.status;
            a["body_hex"] = ToHex(r.body);
            a["headers"] = Json::Value(Json::arrayValue);
            for (const auto& h : r.headers) {
                Json::Value pair(Json::arrayValue);
                pair.append(h.first);
                pair.append(h.second);
                a["headers"].append(pair);
            }
            if (r.drop) a["drop"] = true;
            if (r.repeat_bytes) a["repeat_bytes"] = Json::UInt64(r.repeat_bytes);
            list.append(a);
        }
        // A new sequence number makes every script a new text, so it starts from its first answer.
        root["sequence"] = ++sequence_;
        const std::string tmp = dir_ / "script.tmp";
        std::ofstream(tmp) << Json::writeString(Json::StreamWriterBuilder(), root);
        std::filesystem::rename(tmp, dir_ / "script.json");
    }
    void Script(const Reply& reply) { Script(std::vector<Reply>{reply}); }

    // Forgets the script and the requests received so far.
    void Reset() {
        Script(Reply{404, ""});
        std::ofstream(dir_ / "requests.jsonl", std::ios::trunc);
    }

    // The requests received so far, in order.
    std::vector<Seen> Requests() const {
        std::vector<Seen> seen;
        std::istringstream lines(ReadAll(dir_ / "requests.jsonl"));
        std::string line;
        while (std::getline(lines, line)) {
            Json::Value v;
            std::istringstream in(line);
            std::string errors;
            if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &v, &errors)) continue;
            Seen s;
            s.method = v["method"].asString();
            s.target = v["target"].asString();
            for (const auto& h : v["headers"])
                s.headers.emplace_back(h[0].asString(), h[1].asString());
            s.body = FromHex(v["body_hex"].asString());
            seen.push_back(std::move(s));
        }
        return seen;
    }

private:
    kavel_test::TempDir dir_;
    kavel_test::PythonServer server_{"the test server",
                                     dir_.path(),
                                     {std::string(KAVEL_TEST_DATA_DIR) + "/../cloud_test_server.py",
                                      "--dir", dir_.path(), "--certs", CertificateFolder()}};
    int sequence_ = 0;
};

// The connectivity test the tests install: up for the given number of questions, then down
// (kAlwaysUp: never down).
inline std::atomic<int> g_probe_answers_up{-1};
constexpr int kAlwaysUp = -1;

inline bool TestProbe() {
    int left = g_probe_answers_up.load();
    if (left == kAlwaysUp) return true;
    if (left == 0) return false;
    g_probe_answers_up = left - 1;
    return true;
}

// The server of a test program, started once; each test resets it.
inline Server& SharedServer() {
    static Server server;
    return server;
}

// A client pointed at the test server (reset for the test): handle open, settings and probe
// installed, the region server set to the test server, and everything put back afterwards.
class CloudTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(server.port(), 0);
        server.Reset();
        g_probe_answers_up = kAlwaysUp;
        cloud_client_settings settings;
        settings.account_host = server.address();
        settings.client_id = "kvlpc30a1z";
        settings.ca_file = server.ca_file();
        cloud_sync_set_settings(settings);
        cloud_sync_set_network_probe(TestProbe);
        ASSERT_TRUE(cloud_sync_open_handle());
        cloud::ClientState& state = cloud::client_state();
        state.server_address = server.address();
        state.connect_timeout = 10;
        state.transfer_timeout = 20;
        state.proxy = {};
        state.test = false;
    }
    void TearDown() override {
        cloud_sync_close_handle();
        cloud::ClientState& state = cloud::client_state();
        state.server_address.clear();
        state.connect_timeout = state.transfer_timeout = 0;
        state.proxy = {};
        state.test = false;
        state.network_lost = false;
        cloud_sync_set_network_probe(nullptr);
        cloud_sync_set_settings(cloud_client_settings{});
        g_probe_answers_up = kAlwaysUp;
    }

    static cloud_trans_user_info User() {
        return {"user1", "s3cr3t+tk&x=1", "cid9", "ctid7", "dev-1"};
    }

    // A JSON answer with status 200.
    static Reply Json200(const std::string& body) { return Reply{200, body, {}}; }

    Server& server = SharedServer();
};

}  // namespace cloud_test
