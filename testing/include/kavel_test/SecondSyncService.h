#pragma once

// The stateful HTTPS stand-in for the second sync service (testing/secondsync/
// second_sync_server.py), run as a child process on 127.0.0.1: its set-up for a test, the calls
// it received and the notes it holds. The test program defines KAVEL_SECOND_SYNC_SERVER as the
// script's path and KAVEL_SECOND_SYNC_PY as the folder of the service's generated Python code.

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kavel_test/PythonServer.h"
#include "kavel_test/TempDir.h"

namespace kavel_test {

class SecondSyncService {
public:
    // cert: the server's certificate, "server" (127.0.0.1, signed by caFile()), "othername" (for
    // another name, same CA) or "otherca" (127.0.0.1, signed by another CA).
    explicit SecondSyncService(const std::string& cert = "server")
        : server_("the second sync stand-in", dir_.path(),
                  {KAVEL_SECOND_SYNC_SERVER, "--dir", dir_.path(), "--certs", certs_.path(), "--py",
                   KAVEL_SECOND_SYNC_PY, "--cert", cert}) {}
    SecondSyncService(const SecondSyncService&) = delete;
    SecondSyncService& operator=(const SecondSyncService&) = delete;

    int port() const { return server_.port(); }
    std::string host() const { return "127.0.0.1:" + std::to_string(server_.port()); }
    std::string caFile() const { return certs_.path() + "/ca.pem"; }

    // Starts the service over from the control (see the script) and forgets the calls received.
    void Set(Json::Value control) {
        control["sequence"] = ++sequence_;
        std::filesystem::remove(dir_ / "release");
        std::filesystem::remove(dir_ / "count");
        std::ofstream(dir_ / "requests.jsonl", std::ios::trunc);
        const std::string tmp = dir_ / "control.tmp";
        std::ofstream(tmp) << Json::writeString(Json::StreamWriterBuilder(), control);
        std::filesystem::rename(tmp, dir_ / "control.json");
    }

    // The calls received since the last set-up, in order.
    std::vector<Json::Value> Calls() const {
        std::vector<Json::Value> seen;
        std::istringstream lines(Read(dir_ / "requests.jsonl"));
        std::string line;
        while (std::getline(lines, line)) {
            Json::Value v;
            if (Parse(line, v)) seen.push_back(v);
        }
        return seen;
    }
    std::vector<Json::Value> Calls(const std::string& name) const {
        std::vector<Json::Value> seen;
        for (Json::Value& v : Calls())
            if (v["call"].asString() == name) seen.push_back(v);
        return seen;
    }
    // {"notes": {guid: note}, "app_data": {guid: value}, "deleted": [guid]}.
    Json::Value State() const {
        Json::Value state;
        Parse(Read(dir_ / "state.json"), state);
        return state;
    }

    // Waits until the service has received n requests since the set-up (false after 30 s).
    bool WaitForRequests(int n) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::atoi(Read(dir_ / "count").c_str()) >= n) return true;
            // Polls the child's counter file; there is nothing to be told of instead.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    int RequestCount() const { return std::atoi(Read(dir_ / "count").c_str()); }
    // Lets a request held by a "wait" fault go on.
    void Release() const { std::ofstream(dir_ / "release") << "go"; }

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
    static std::string Unhex(const std::string& hex) {
        std::string out;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        return out;
    }

private:
    static bool Parse(const std::string& text, Json::Value& value) {
        std::istringstream in(text);
        std::string errors;
        return Json::parseFromStream(Json::CharReaderBuilder(), in, &value, &errors);
    }

    TempDir dir_;
    TempDir certs_;
    PythonServer server_;
    int sequence_ = 0;
};

}  // namespace kavel_test
