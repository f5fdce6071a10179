/*
 * Decides by two lock files whether this process is the first, and carries a note path from a
 * later process to the first over a local socket. Locks and socket share one per-user folder by
 * default; an empty folder name makes Check fail, and an empty socket name stops both Listen and
 * the sender. Check runs first, and the start lock it takes spans the time until the server
 * listens or the path is sent. In the server, an entry in m_buffers marks a connection as live
 * until Drop removes it.
 */
#include "SingleInstance.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr const char* kPipeName = "Kavel4.0";

}  // namespace

QString KavelRuntimeFolder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) return QString();
    const QString folder = runtime + QStringLiteral("/kavel");
    // The result of mkdir is ignored because the folder usually exists already; the checks below
    // decide.
    const QByteArray name = QFile::encodeName(folder);
    ::mkdir(name.constData(), 0700);
    // Ours, a folder, and no one else's to enter.
    struct stat st;
    // lstat does not follow links, so a symbolic link in the folder's place is refused even if it
    // points to a folder of the user.
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return QString();
    // Any group or other bit is taken away: 0755 & 077 leaves 055, so the mode is set to 0700.
    if ((st.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0) return QString();
    return folder;
}

QString KavelPipeName() {
    const QString folder = KavelRuntimeFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QLatin1String(kPipeName);
}

void WritePipeMessage(const QByteArray& text, const QString& serverName) {
    // Only the bytes before the first NUL count, as on the receiving side.
    const qsizetype end = text.indexOf('\0');
    const QByteArray path = end >= 0 ? text.left(end) : text;
    if (path.size() > kMaxPipePathBytes) {
        ORVI_LOG(0, kLogPrefix, "The note path is too long to hand over (%lld bytes)",
                 static_cast<long long>(path.size()));
        return;
    }
    if (serverName.isEmpty()) return;
    QLocalSocket socket;
    socket.connectToServer(serverName, QIODevice::WriteOnly);
    if (!socket.waitForConnected(kPipeTimeoutMs)) return;
    QByteArray message = path;
    message.append('\0');
    socket.write(message);
    socket.waitForBytesWritten(kPipeTimeoutMs);
    socket.disconnectFromServer();
    // Closing may already be complete here, and waiting on an unconnected socket only earns a Qt
    // warning.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kPipeTimeoutMs);
}

CSingleInstance::CSingleInstance(QString folder) : m_folder(std::move(folder)) {}

CSingleInstance::~CSingleInstance() = default;

// The order matters: a process tests VerifyOne only while holding PIPE_MUTEX, so two starts cannot
// interleave. A QLockFile unlocks when destroyed, so the first instance has to keep this object as
// long as it runs.
CSingleInstance::Result CSingleInstance::Check() {
    if (m_folder.isEmpty()) return kFailed;
    m_pipeMutex = std::make_unique<QLockFile>(m_folder + QStringLiteral("/PIPE_MUTEX"));
    m_verifyOne = std::make_unique<QLockFile>(m_folder + QStringLiteral("/VerifyOne"));
    // Never stale by age: only a holder that is gone gives its lock up.
    m_pipeMutex->setStaleLockTime(0);
    m_verifyOne->setStaleLockTime(0);
    // Waits without a time limit while another start holds the lock.
    if (!m_pipeMutex->lock()) return kFailed;
    if (m_verifyOne->tryLock(0)) return kFirst;
    // LockFailedError means another process holds the lock; other errors, such as missing
    // permission, say nothing about a first instance.
    if (m_verifyOne->error() != QLockFile::LockFailedError) return kFailed;
    return kSecond;
}

void CSingleInstance::ReleaseStartLock() {
    if (m_pipeMutex) m_pipeMutex->unlock();
}

CPipeServer::CPipeServer(std::function<void(const QString&)> onPath, int timeoutMs, QObject* parent)
    : QObject(parent),
      m_onPath(std::move(onPath)),
      m_timeoutMs(timeoutMs),
      m_server(new QLocalServer(this)) {
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &CPipeServer::OnConnection);
}

CPipeServer::~CPipeServer() = default;

bool CPipeServer::Listen(const QString& name) {
    if (name.isEmpty()) return false;
    // A socket file left by a crashed process would make listen fail with the address in use.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name)) {
        ORVI_LOG(0, kLogPrefix, "The hand-over socket cannot listen: %s",
                 m_server->errorString().toUtf8().constData());
        return false;
    }
    return true;
}

void CPipeServer::OnConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        m_buffers.insert(socket, QByteArray());
        // As a child of the socket, the timer goes away with it.
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [this, socket] { Drop(socket); });
        timer->start(m_timeoutMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadable(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            // What came before the close still counts.
            if (socket->bytesAvailable() > 0) OnReadable(socket);
            Drop(socket);
        });
        // Bytes that arrived before readyRead was connected raise no further signal, so they are
        // read now.
        if (socket->bytesAvailable() > 0) OnReadable(socket);
    }
}

void CPipeServer::OnReadable(QLocalSocket* socket) {
    auto it = m_buffers.find(socket);
    // A dropped socket has no buffer any more; its remaining bytes are discarded.
    if (it == m_buffers.end()) {
        socket->readAll();
        return;
    }
    QByteArray& buffer = *it;
    // Never more than one message's worth.
    buffer.append(socket->read(kMaxPipeMessageBytes - buffer.size()));
    const qsizetype end = buffer.indexOf('\0');
    if (end < 0) {
        // A full buffer without a NUL can never become a message.
        if (buffer.size() >= kMaxPipeMessageBytes) Drop(socket);
        return;
    }
    // Copied out before Drop, which removes the buffer that the reference points into.
    const QString path = QString::fromUtf8(buffer.constData(), end);
    Drop(socket);
    // A NUL at index 1023 still fits the 1,024-byte buffer, but its 1,023-byte path is over the
    // limit and is ignored.
    if (path.isEmpty() || end > kMaxPipePathBytes) return;
    ORVI_LOG(0, kLogPrefix, "Note path handed over: %s", path.toUtf8().constData());
    m_onPath(path);
}

// May be called twice for one socket, for instance by OnReadable and then by the disconnected
// handler; the second call finds no entry and returns.
void CPipeServer::Drop(QLocalSocket* socket) {
    if (!m_buffers.remove(socket)) return;
    // Comes before abort, which can emit disconnected and so re-enter this object.
    socket->disconnect(this);
    socket->abort();
    // Deferred because Drop runs inside handlers of the socket's own signals.
    socket->deleteLater();
}
