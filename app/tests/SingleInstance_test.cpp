// One instance per user: the real program started twice in the same user's folders, and the
// hand-over socket's client and server in this process.

#include "SingleInstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <thread>

#include "NoteHelperTestRig.h"
#include "ProgramStarts.h"
#include "kavel_test/Program.h"
#include "kavel_test/TempDir.h"

namespace {

constexpr const char* kStarted = "CApplicationApp::InitInstance() done";
constexpr const char* kOpening = "CApplicationApp::OpenNote()  File Open ";

// A second program in the first one's user folders.
void ShareUser(kavel_test::Program& second, const kavel_test::Program& first) {
    second.setEnv("HOME", first.home());
    second.setEnv("XDG_DATA_HOME", first.dataHome());
    second.setEnv("XDG_CONFIG_HOME", first.configHome());
    second.setEnv("XDG_CACHE_HOME", first.cacheHome());
    second.setEnv("XDG_STATE_HOME", first.stateHome());
    second.setEnv("XDG_RUNTIME_DIR", first.runtimeDir());
}

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A path of exactly the length, in folders of 200 bytes.
std::string PathOfLength(size_t length, char letter) {
    std::string path;
    while (path.size() + 201 < length - 4) path += "/" + std::string(200, letter);
    path += "/" + std::string(length - path.size() - 5, letter) + ".kvx";
    return path;
}

TEST(SingleInstance, ASecondStartHandsItsNoteOverAndEnds) {
    kavel_test::Program first;
    program_starts::MarkStartedBefore(first);
    first.setEnv("GLOG_v", "1");
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.waitForOutput(kStarted)) << first.output();
    const size_t opensBefore = Occurrences(first.output(), kOpening);

    // Without a path: ends with 1, nothing reaches the first.
    {
        kavel_test::Program second;
        ShareUser(second, first);
        ASSERT_TRUE(second.start());
        EXPECT_EQ(second.wait(), 1) << second.output();
        EXPECT_EQ(second.output().find(kStarted), std::string::npos);
    }
    // Two starts at once, each with a path; a path of 1,022 bytes arrives whole, one of 1,023
    // is refused by the second start.
    const std::string whole = PathOfLength(1022, 'w');
    const std::string tooLong = PathOfLength(1023, 'l');
    ASSERT_EQ(whole.size(), 1022u);
    ASSERT_EQ(tooLong.size(), 1023u);
    {
        kavel_test::Program a, b, c;
        for (auto* p : {&a, &b, &c}) ShareUser(*p, first);
        ASSERT_TRUE(a.start({"/n/Trip.kvx"}));
        ASSERT_TRUE(b.start({"\"/n/Köln.kvx\""}));
        ASSERT_TRUE(c.start({whole}));
        EXPECT_EQ(a.wait(), 1) << a.output();
        EXPECT_EQ(b.wait(), 1) << b.output();
        EXPECT_EQ(c.wait(), 1) << c.output();
        kavel_test::Program d;
        ShareUser(d, first);
        ASSERT_TRUE(d.start({tooLong}));
        EXPECT_EQ(d.wait(), 1) << d.output();
    }
    EXPECT_TRUE(first.waitForOutput("Note path handed over: /n/Trip.kvx\n")) << first.output();
    EXPECT_TRUE(first.waitForOutput("Note path handed over: /n/Köln.kvx\n"));
    EXPECT_TRUE(first.waitForOutput("Note path handed over: " + whole + "\n"));
    EXPECT_TRUE(first.waitForOutput("CMainFrame::BringToForeground()"));
    // Each hand-over is one open; the refused path never arrives.
    QElapsedTimer clock;
    clock.start();
    while (Occurrences(first.output(), kOpening) < opensBefore + 3 && clock.elapsed() < 20000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Occurrences(first.output(), kOpening), opensBefore + 3) << first.output();
    EXPECT_EQ(first.output().find(tooLong.substr(0, 600)), std::string::npos);
    EXPECT_EQ(Occurrences(first.output(), "Note path handed over"), 3u);

    // A first instance killed outright leaves its locks and socket; the next start is first.
    ASSERT_TRUE(first.signal(SIGKILL));
    EXPECT_EQ(first.wait(), 128 + SIGKILL);
    kavel_test::Program next;
    ShareUser(next, first);
    ASSERT_TRUE(next.start());
    ASSERT_TRUE(next.waitForOutput(kStarted)) << next.output();
    ASSERT_TRUE(next.signal(SIGTERM));
    EXPECT_EQ(next.wait(), 0) << next.output();
}

// Notes written here, opened by the real program.
class ProgramNotes : public note_test::NoteTest {};

TEST_F(ProgramNotes, TheCommandLineNoteAndAHandedOverNoteOpenInTheirWindows) {
    constexpr const char* kWindow = "CKavelMultiDocTemplate::OpenDocumentFile()";
    const std::string a = WriteNote("First.kvx", 1);
    const std::string b = WriteNote("Second.kvx", 2);
    kavel_test::Program first;
    program_starts::MarkStartedBefore(first);
    first.setEnv("GLOG_v", "1");
    ASSERT_TRUE(first.start({a}));
    ASSERT_TRUE(first.waitForOutput(kWindow)) << first.output();
    kavel_test::Program second;
    ShareUser(second, first);
    ASSERT_TRUE(second.start({b}));
    EXPECT_EQ(second.wait(), 1) << second.output();
    QElapsedTimer clock;
    clock.start();
    while (Occurrences(first.output(), kWindow) < 2 && clock.elapsed() < 20000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Occurrences(first.output(), kWindow), 2u) << first.output();
    EXPECT_EQ(first.output().find("could not be opened"), std::string::npos) << first.output();
    // Unchanged notes close with the program, which ends in order.
    ASSERT_TRUE(first.signal(SIGTERM));
    EXPECT_EQ(first.wait(), 0) << first.output();
}

// A test server on a scratch socket: what each connection delivered.
class PipeTest : public ::testing::Test {
protected:
    QString Name() const { return QString::fromStdString(dir_ / "Kavel4.0"); }
    kavel_test::TempDir dir_;
};

TEST_F(PipeTest, TheClientSendsThePathAndOneNulInOneConnection) {
    QLocalServer server;
    ASSERT_TRUE(server.listen(Name()));
    struct {
        QByteArray text;
        QByteArray sent;  // empty: nothing
    } cases[] = {
        {"", QByteArray(1, '\0')},
        {"/n/Trip.kvx", QByteArray("/n/Trip.kvx", 12)},
        {QByteArray(1022, 'a'), QByteArray(1022, 'a') + QByteArray(1, '\0')},
        {QByteArray(1023, 'a'), QByteArray()},
        {QByteArray(1 << 20, 'a'), QByteArray()},
        {QByteArray("/n/a.kvx\0/n/b.kvx", 17), QByteArray("/n/a.kvx", 9)},
    };
    for (const auto& c : cases) {
        WritePipeMessage(c.text, Name());
        const bool connected = server.waitForNewConnection(c.sent.isEmpty() ? 50 : 5000);
        EXPECT_EQ(connected, !c.sent.isEmpty()) << c.text.size();
        if (!connected) continue;
        QLocalSocket* socket = server.nextPendingConnection();
        QByteArray got;
        while (socket->state() == QLocalSocket::ConnectedState && socket->waitForReadyRead(2000))
            got += socket->readAll();
        got += socket->readAll();
        EXPECT_EQ(got, c.sent) << c.text.size();
        delete socket;
    }
}

TEST_F(PipeTest, TheClientReturnsAtOnceWithoutAServer) {
    QElapsedTimer clock;
    clock.start();
    WritePipeMessage("/n/Trip.kvx", Name());
    WritePipeMessage("/n/Trip.kvx", QString());
    EXPECT_LT(clock.elapsed(), 1000);
}

// Clients that connect, send their bytes and close, all in this thread's event loop.
class RawClients {
public:
    explicit RawClients(QString name) : m_name(std::move(name)) {}
    // close false keeps the connection open after the bytes.
    QLocalSocket* Send(const QByteArray& bytes, bool close = true) {
        auto* socket = new QLocalSocket;
        m_sockets.emplace_back(socket);
        QObject::connect(socket, &QLocalSocket::connected, socket, [socket, bytes, close] {
            if (!bytes.isEmpty()) socket->write(bytes);
            if (close) socket->disconnectFromServer();
        });
        socket->connectToServer(m_name);
        return socket;
    }

private:
    QString m_name;
    std::vector<std::unique_ptr<QLocalSocket>> m_sockets;
};

TEST_F(PipeTest, TheServerTakesOnePathPerConnectionAndDropsBadMessages) {
    QStringList paths;
    CPipeServer server([&paths](const QString& path) { paths << path; });
    // A socket a dead instance left does not stop the server.
    kavel_test::WriteFile(Name().toStdString(), "");
    ASSERT_TRUE(server.Listen(Name()));

    RawClients clients(Name());
    auto SendRaw = [&clients](const QString&, const QByteArray& bytes) { clients.Send(bytes); };
    SendRaw(Name(), QByteArray("/n/Trip.kvx\0", 12));
    SendRaw(Name(), QByteArray("/n/a.kvx\0/n/b.kvx\0", 18));  // one open per message
    SendRaw(Name(), QByteArray("/n/no-nul.kvx"));
    SendRaw(Name(), QByteArray());
    SendRaw(Name(), QByteArray(1, '\0'));                          // an empty path
    SendRaw(Name(), QByteArray(1 << 20, 'x'));                     // 1 MB without NUL
    SendRaw(Name(), QByteArray(1023, 'y') + QByteArray(1, '\0'));  // longer than a path may be
    SendRaw(Name(), QByteArray("\x01\x02\x7f\xff\0", 5));          // control bytes, bad UTF-8
    SendRaw(Name(), QString::fromUtf8("/n/Köln.kvx").toUtf8() + QByteArray(1, '\0'));
    for (int i = 0; i < 100; ++i) SendRaw(Name(), QByteArray("/n/many.kvx") + QByteArray(1, '\0'));
    QTRY_COMPARE_WITH_TIMEOUT(paths.size(), 104, 10000);
    EXPECT_EQ(paths.at(0), "/n/Trip.kvx");
    EXPECT_EQ(paths.at(1), "/n/a.kvx");
    EXPECT_EQ(paths.at(3), QString::fromUtf8("/n/Köln.kvx"));
    EXPECT_EQ(paths.count("/n/many.kvx"), 100);
    EXPECT_FALSE(paths.contains("/n/b.kvx"));
    EXPECT_FALSE(paths.contains("/n/no-nul.kvx"));
}

TEST_F(PipeTest, ASilentClientIsDroppedAfterItsTime) {
    QStringList paths;
    CPipeServer server([&paths](const QString& path) { paths << path; }, 100);
    ASSERT_TRUE(server.Listen(Name()));
    RawClients clients(Name());
    QLocalSocket* silent = clients.Send(QByteArray("/n/half"), false);
    QSignalSpy closed(silent, &QLocalSocket::disconnected);
    EXPECT_TRUE(closed.wait(30000));
    // The server serves the next one.
    clients.Send(QByteArray("/n/next.kvx\0", 12));
    QTRY_COMPARE_WITH_TIMEOUT(paths, QStringList{"/n/next.kvx"}, 5000);
}

}  // namespace
