/*
 * Runs a Python map server for one test and exchanges data with it through files in a temporary
 * directory. The constructor starts the process, asks for its port and writes an empty answer
 * table, so a test can send requests to Host() from then on. Script() swaps in a new table, and
 * Requests() and Count() read the log of requests from the same directory. PlaceBody() makes the
 * JSON text of a found place, ready to be the body of an Answer.
 */
#pragma once

// The map service stand-in (map_test_server.py) run as a child process on 127.0.0.1 for one
// test: its answers come from a table the test writes, and the requests it saw are read back.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kavel_test/PythonServer.h"
#include "kavel_test/TempDir.h"

extern char** environ;

namespace map_test {

struct Answer {
    QString body{};
    int status = 200;
    bool stall = false;
    QString picture{};  // for a static map: "wrong_size", "empty" or "huge"
};

// One logged request. The query keeps a single value for each name, as text.
struct Request {
    QString path;
    std::map<QString, QString> query;
};

class Server {
public:
    explicit Server(const std::string& key = std::string()) {
        std::vector<std::string> args = {KAVEL_MAP_TEST_SERVER, "--dir", m_dir.path()};
        if (!key.empty()) args.insert(args.end(), {"--key", key});
        m_server.emplace("the map test server", m_dir.path(), std::move(args));
        m_port = m_server->port();
        // Without a port there is no server to answer, so no table is written and m_port shows the
        // failed start.
        if (m_port <= 0) return;
        Script({});
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::string Host() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    // Answers by "<path>?<value>" (or a path alone for any value); others answer ZERO_RESULTS.
    void Script(const std::map<QString, Answer>& answers) {
        QJsonObject root;
        for (const auto& [name, a] : answers) {
            QJsonObject o;
            o["body"] = a.body;
            o["status"] = a.status;
            // The optional keys are left out unless they are set, so a plain answer has just a
            // body and a status.
            if (a.stall) o["stall"] = true;
            if (!a.picture.isEmpty()) o["picture"] = a.picture;
            root[name] = o;
        }
        QFile file(QString::fromStdString(m_dir.path() + "/script.tmp"));
        // A failed assertion here returns from Script() alone; the calling test is marked as
        // failed but runs on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(root).toJson());
        file.close();
        // The table is written under another name and then renamed over the old one, so a reader
        // of script.json finds either the old table or the new one, never half a file.
        ASSERT_EQ(::rename((m_dir.path() + "/script.tmp").c_str(),
                           (m_dir.path() + "/script.json").c_str()),
                  0);
    }

    // Reads the whole log again on each call, one JSON object a line. A log that does not exist
    // yet means no requests.
    std::vector<Request> Requests() const {
        std::vector<Request> seen;
        QFile file(QString::fromStdString(m_dir.path() + "/requests.jsonl"));
        if (!file.open(QIODevice::ReadOnly)) return seen;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.trimmed().isEmpty()) continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            Request r;
            r.path = o["path"].toString();
            const QJsonObject q = o["query"].toObject();
            for (auto it = q.begin(); it != q.end(); ++it)
                r.query[it.key()] = it.value().toString();
            seen.push_back(r);
        }
        return seen;
    }
    int Count(const QString& pathEnd) const {
        int n = 0;
        for (const Request& r : Requests()) n += r.path.endsWith(pathEnd) ? 1 : 0;
        return n;
    }

private:
    // Declared before the server so that it is destroyed after it: the process uses this directory
    // while it runs.
    kavel_test::TempDir m_dir;
    std::optional<kavel_test::PythonServer> m_server;
    int m_port = 0;
};

// A place answer's body.
inline QString PlaceBody(double lat, double lng, const QString& address) {
    // The address goes through QJsonDocument for its quotes and escapes. As {"a":"x"} it loses the
    // first 5 characters and the last one, which leaves "x" with its quotes. 17 significant digits
    // let the coordinates read back as the same doubles.
    return QStringLiteral(R"({"status":"OK","results":[{"formatted_address":%1,)"
                          R"("geometry":{"location":{"lat":%2,"lng":%3}}}]})")
        .arg(QString::fromUtf8(
                 QJsonDocument(QJsonObject{{"a", address}}).toJson(QJsonDocument::Compact))
                 .mid(5)
                 .chopped(1))
        .arg(lat, 0, 'g', 17)
        .arg(lng, 0, 'g', 17);
}

}  // namespace map_test
