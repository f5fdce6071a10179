#pragma once

// One instance of the program per user. Start-ups are serialised by the lock "PIPE_MUTEX" in the
// user's runtime folder; the first instance holds "VerifyOne" for its whole life and serves the
// local socket "Kavel4.0", over which a second start hands its note path (UTF-8 and a NUL, one
// per connection) before it ends with exit code 1. Only the user reaches the folder and socket.

#include <QByteArray>
#include <QHash>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QTimer;

// The longest path a message carries, in bytes; with its NUL the message stays within 1,024.
constexpr int kMaxPipePathBytes = 1022;
constexpr int kMaxPipeMessageBytes = 1024;
// How long a connection may take to deliver its message, and a client to reach a busy server.
constexpr int kPipeTimeoutMs = 2000;

// The program's folder in the user's runtime folder (made 0700 when missing); "" when there is
// no usable runtime folder.
QString KavelRuntimeFolder();
// The socket's full name; "" without a runtime folder.
QString KavelPipeName();

// Sends the text and its NUL in one write over one connection to the server and closes it.
// Text over 1,022 bytes is refused, not cut: a cut path may name another note. Returns whatever
// happened; with no server it returns at once.
void WritePipeMessage(const QByteArray& text, const QString& serverName = KavelPipeName());

class CSingleInstance {
public:
    enum Result { kFirst, kSecond, kFailed };

    // folder: where the locks live (default the runtime folder).
    explicit CSingleInstance(QString folder = KavelRuntimeFolder());
    ~CSingleInstance();

    // Waits for "PIPE_MUTEX", then tries "VerifyOne": kFirst keeps both (release the start lock
    // once the server listens), kSecond keeps the start lock until the hand-over is sent,
    // kFailed when the locks cannot be made.
    Result Check();
    void ReleaseStartLock();
    const QString& Folder() const { return m_folder; }

private:
    QString m_folder;
    std::unique_ptr<QLockFile> m_pipeMutex;
    std::unique_ptr<QLockFile> m_verifyOne;
};

// The first instance's server, on the UI thread. Each connection may send one message: the bytes
// up to its first NUL are a UTF-8 path. A message without NUL within 1,024 bytes or 2 s, an
// empty path and what follows the NUL are dropped; each message gives at most one path.
class CPipeServer : public QObject {
    Q_OBJECT

public:
    // timeoutMs: how long a connection may take to deliver its message.
    explicit CPipeServer(std::function<void(const QString&)> onPath, int timeoutMs = kPipeTimeoutMs,
                         QObject* parent = nullptr);
    ~CPipeServer() override;

    // Listens on the name, first removing a socket a dead instance left (only the holder of
    // "VerifyOne" calls this). False when it cannot listen.
    bool Listen(const QString& name = KavelPipeName());

private:
    void OnConnection();
    void OnReadable(QLocalSocket* socket);
    void Drop(QLocalSocket* socket);

    std::function<void(const QString&)> m_onPath;
    int m_timeoutMs;
    QLocalServer* m_server;
    QHash<QLocalSocket*, QByteArray> m_buffers;
};
