#pragma once

// The stateful HTTPS stand-in for the second sync service (testing/secondsync/
// second_sync_server.py), run as a child process on 127.0.0.1: its set-up for a test, the calls
// it received and the notes it holds. The test program defines KAVEL_SECOND_SYNC_SERVER as the
// script's path and KAVEL_SECOND_SYNC_PY as the folder of the service's generated Python code.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kavel_test/TempDir.h"

extern char** environ;

namespace kavel_test {

class SecondSyncService {
public:
    // cert: the server's certificate, "server" (127.0.0.1, signed by caFile()), "othername" (for
    // another name, same CA) or "otherca" (127.0.0.1, signed by another CA).
    explicit SecondSyncService(const std::string& cert = "server") {
        const std::string log = dir_ / "server.log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // The system's interpreter: python3-thrift is a package of it.
        std::string python =
            ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
        std::vector<std::string> args{
            python, KAVEL_SECOND_SYNC_SERVER, "--dir",  dir_.path(), "--certs", certs_.path(),
            "--py", KAVEL_SECOND_SYNC_PY,     "--cert", cert};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, python.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            const std::string text = Read(dir_ / "port");
            if (!text.empty()) {
                port_ = std::atoi(text.c_str());
                return;
            }
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            // Waits for the child's port file; there is nothing to be told of instead.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the second sync stand-in did not start: " << Read(dir_ / "server.log");
    }
    ~SecondSyncService() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    SecondSyncService(const SecondSyncService&) = delete;
    SecondSyncService& operator=(const SecondSyncService&) = delete;

    int port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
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
    pid_t pid_ = -1;
    int port_ = 0;
    int sequence_ = 0;
};

}  // namespace kavel_test
