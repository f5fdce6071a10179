#pragma once

// The stateful HTTPS stand-in for the maker's cloud (testing/cloud/nimbra_cloud_server.py), run
// as a child process on 127.0.0.1: its set-up for a test, the requests it received and the
// state it holds. The test program defines KAVEL_NIMBRA_CLOUD_SERVER as the script's path.

#include <gtest/gtest.h>
#include <json/json.h>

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

// One item of the key-value store.
struct CloudItem {
    std::string value = "{}";
    bool deleted = false;
    uint64_t timestamp = 0;
};

// A fault the server plays at the Nth request (counted from 1 since the last set-up).
struct CloudFault {
    int at = 0;
    std::string kind;  // "drop", "stall", "garbage", "status", "kill" or "short" (a partial body)
    int status = 200;
    std::string body;
    double seconds = 30;  // a stall's length
    int pid = 0;          // the process a "kill" ends (SIGKILL) before the request is answered
};

// What the cloud holds when a test starts.
struct CloudSetup {
    std::string token;
    std::string uid = "user1";
    uint64_t time = 1700000000000;
    std::map<std::string, CloudItem> items;
    std::map<std::string, std::string> objects;  // "KAVEL3/key/name" -> bytes
    std::vector<CloudFault> faults;
    int refuseTokenFrom = 0;
};

// A request as the server received it.
struct CloudRequest {
    int n = 0;
    std::string method;
    std::string target;
    std::string body;
    std::string path() const { return target.substr(0, target.find('?')); }
    // The decoded value of a query parameter ("" when absent).
    std::string query(const std::string& name) const {
        const size_t q = target.find('?');
        if (q == std::string::npos) return {};
        std::istringstream parts(target.substr(q + 1));
        std::string part;
        while (std::getline(parts, part, '&')) {
            const size_t eq = part.find('=');
            if (part.substr(0, eq) == name)
                return eq == std::string::npos ? std::string() : Decode(part.substr(eq + 1));
        }
        return {};
    }
    static std::string Decode(const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size()) {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += text[i] == '+' ? ' ' : text[i];
            }
        }
        return out;
    }
};

class NimbraCloud {
public:
    NimbraCloud() = default;
    NimbraCloud(const NimbraCloud&) = delete;
    NimbraCloud& operator=(const NimbraCloud&) = delete;

    int port() const { return server_.port(); }
    std::string address() const { return "127.0.0.1:" + std::to_string(server_.port()); }
    std::string caFile() const { return certs_.path() + "/ca.pem"; }

    // Starts the cloud over from the set-up and forgets the requests received.
    void Set(const CloudSetup& setup) {
        std::ofstream(dir_ / "requests.jsonl", std::ios::trunc);
        Json::Value root(Json::objectValue);
        root["sequence"] = ++sequence_;
        root["token"] = setup.token;
        root["uid"] = setup.uid;
        root["time"] = Json::UInt64(setup.time);
        root["refuse_token_from"] = setup.refuseTokenFrom;
        Json::Value& items = root["items"] = Json::Value(Json::objectValue);
        for (const auto& [key, item] : setup.items) {
            Json::Value& v = items[key];
            v["value"] = item.value;
            v["deleted"] = item.deleted;
            v["timestamp"] = Json::UInt64(item.timestamp);
        }
        Json::Value& objects = root["objects"] = Json::Value(Json::objectValue);
        for (const auto& [name, bytes] : setup.objects) objects[name] = Hex(bytes);
        Json::Value& faults = root["faults"] = Json::Value(Json::arrayValue);
        for (const CloudFault& f : setup.faults) {
            Json::Value v;
            v["at"] = f.at;
            v["kind"] = f.kind;
            v["status"] = f.status;
            if (!f.body.empty()) v["body"] = f.body;
            v["seconds"] = f.seconds;
            v["pid"] = f.pid;
            faults.append(v);
        }
        const std::string tmp = dir_ / "control.tmp";
        std::ofstream(tmp) << Json::writeString(Json::StreamWriterBuilder(), root);
        std::filesystem::rename(tmp, dir_ / "control.json");
    }

    std::vector<CloudRequest> Requests() const {
        std::vector<CloudRequest> seen;
        std::istringstream lines(Read(dir_ / "requests.jsonl"));
        std::string line;
        while (std::getline(lines, line)) {
            Json::Value v;
            if (!Parse(line, v)) continue;
            CloudRequest r;
            r.n = v["n"].asInt();
            r.method = v["method"].asString();
            r.target = v["target"].asString();
            r.body = Unhex(v["body_hex"].asString());
            seen.push_back(std::move(r));
        }
        return seen;
    }
    // The requests to one path.
    std::vector<CloudRequest> Requests(const std::string& path) const {
        std::vector<CloudRequest> seen;
        for (CloudRequest& r : Requests())
            if (r.path() == path) seen.push_back(std::move(r));
        return seen;
    }

    // The store's items as they are now.
    std::map<std::string, CloudItem> Items() const {
        std::map<std::string, CloudItem> items;
        Json::Value state;
        if (!Parse(Read(dir_ / "state.json"), state)) return items;
        for (const std::string& key : state["items"].getMemberNames()) {
            const Json::Value& v = state["items"][key];
            items[key] = {v["value"].asString(), v["deleted"].asBool(), v["timestamp"].asUInt64()};
        }
        return items;
    }
    std::map<std::string, std::string> Objects() const {
        std::map<std::string, std::string> objects;
        Json::Value state;
        if (!Parse(Read(dir_ / "state.json"), state)) return objects;
        for (const std::string& name : state["objects"].getMemberNames())
            objects[name] = Unhex(state["objects"][name].asString());
        return objects;
    }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    static bool Parse(const std::string& text, Json::Value& value) {
        std::istringstream in(text);
        std::string errors;
        return Json::parseFromStream(Json::CharReaderBuilder(), in, &value, &errors);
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

    TempDir dir_;
    TempDir certs_;
    PythonServer server_{
        "the cloud stand-in",
        dir_.path(),
        {KAVEL_NIMBRA_CLOUD_SERVER, "--dir", dir_.path(), "--certs", certs_.path()}};
    int sequence_ = 0;
};

}  // namespace kavel_test
