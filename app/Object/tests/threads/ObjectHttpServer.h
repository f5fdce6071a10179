#pragma once

// The plain HTTP stand-in (object_http_server.py) run as a child process on 127.0.0.1 and set as
// the process's http_proxy while it lives, so that every http URL reaches it whatever its host.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kavel_test/PythonServer.h"
#include "kavel_test/TempDir.h"

extern char** environ;

namespace object_http_test {

struct Answer {
    int status = 200;
    QByteArray body{};
    std::vector<std::pair<QString, QString>> headers{};
    int piece = 0;      // the body in pieces of this many bytes ...
    int gapMs = 0;      // ... this long apart
    qint64 repeat = 0;  // a streamed body of this many bytes instead
    bool stall = false;
};

struct Request {
    QString target;
    QString version;
    std::map<QString, QString> headers;  // names lower-cased
};

// An environment variable set for the object's life and put back after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = ::getenv(name)) m_old = std::string(old);
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

class Server {
public:
    Server() {
        m_server.emplace("the test server", m_dir.path(),
                         std::vector<std::string>{KAVEL_OBJECT_HTTP_SERVER, "--dir", m_dir.path()});
        m_port = m_server->port();
        if (m_port <= 0) return;
        const std::string proxy = "http://127.0.0.1:" + std::to_string(m_port);
        m_proxy.emplace("http_proxy", proxy.c_str());
    }
    ~Server() { m_proxy.reset(); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int Port() const { return m_port; }

    // The answers by URL path; any other path answers 404.
    void Script(const std::map<QString, Answer>& answers) {
        QJsonObject root;
        for (const auto& [path, a] : answers) {
            QJsonObject o;
            o["status"] = a.status;
            o["body_hex"] = QString::fromLatin1(a.body.toHex());
            QJsonArray headers;
            for (const auto& [name, value] : a.headers) headers.append(QJsonArray{name, value});
            o["headers"] = headers;
            if (a.piece > 0) o["piece"] = a.piece;
            if (a.gapMs > 0) o["gap_ms"] = a.gapMs;
            if (a.repeat > 0) o["repeat"] = static_cast<double>(a.repeat);
            if (a.stall) o["stall"] = true;
            root[path] = o;
        }
        QFile file(QString::fromStdString(m_dir.path() + "/script.tmp"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(root).toJson());
        file.close();
        ASSERT_EQ(::rename((m_dir.path() + "/script.tmp").c_str(),
                           (m_dir.path() + "/script.json").c_str()),
                  0);
    }

    // The requests received so far, in order.
    std::vector<Request> Requests() const {
        std::vector<Request> seen;
        QFile file(QString::fromStdString(m_dir.path() + "/requests.jsonl"));
        if (!file.open(QIODevice::ReadOnly)) return seen;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.trimmed().isEmpty()) continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            Request r;
            r.target = o["target"].toString();
            r.version = o["version"].toString();
            for (const QJsonValue& h : o["headers"].toArray())
                r.headers[h.toArray().at(0).toString().toLower()] = h.toArray().at(1).toString();
            seen.push_back(r);
        }
        return seen;
    }
    std::vector<QString> Targets() const {
        std::vector<QString> targets;
        for (const Request& r : Requests()) targets.push_back(r.target);
        return targets;
    }

private:
    kavel_test::TempDir m_dir;
    std::optional<kavel_test::PythonServer> m_server;
    int m_port = 0;
    std::optional<ScopedEnv> m_proxy;
    // No host is exempt from the proxy while the server runs.
    ScopedEnv m_noProxy{"no_proxy", nullptr};
    ScopedEnv m_noProxyUpper{"NO_PROXY", nullptr};
};

}  // namespace object_http_test
