#include "Common/MapiSession.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QMetaObject>
#include <QStandardPaths>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "Common/KavelDialog.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr const char* kMailProgram = "xdg-email";
constexpr const char* kCopyFolderName = "MailAttachments";
constexpr const char* kCopyPattern = "/mail-XXXXXX";
// xdg-email's exit codes for a file that does not exist or cannot be read.
constexpr int kExitFileMissing = 2;
constexpr int kExitFileUnreadable = 5;
// The mail program hands the message over and returns; one that hangs is ended.
constexpr int kMailProgramTimeoutMs = 60000;
// RunMailProgram's answer when the program could not be started or did not end in time.
constexpr int kSpawnFailed = -2;

// Runs the program with the arguments and waits for it, at most kMailProgramTimeoutMs (then it
// is killed): its exit code, -1 when a signal ended it, kSpawnFailed when it did not start or
// did not end.
int RunMailProgram(const QString& program, const QStringList& arguments) {
    const std::string path = QFile::encodeName(program).toStdString();
    std::vector<std::string> words{path};
    for (const QString& a : arguments) words.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return kSpawnFailed;
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return kSpawnFailed;
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kMailProgramTimeoutMs);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return kSpawnFailed;
        if (std::chrono::steady_clock::now() >= end) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return kSpawnFailed;
        }
        const timespec pause{0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
constexpr int kReceiptFlag = 2;

// Copies the regular file at source to target, which must not exist yet (links are not
// followed at the target).
bool CopyFileTo(const std::string& source, const std::string& target) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    const int out =
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    ::close(in);
    if (::close(out) != 0) ok = false;
    if (!ok) ::unlink(target.c_str());
    return ok;
}

// Copies one note into a private folder of its own under copyFolder; the path the attachment
// goes by (where the copy is, or would have been).
QString PrepareAttachment(const QString& path, const QString& copyFolder) {
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const std::string root = copyFolder.toStdString();
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    ::chmod(root.c_str(), 0700);
    std::string folder = root + kCopyPattern;
    if (!::mkdtemp(folder.data())) {
        ORVI_LOG(0, kLogPrefix, "Cannot make a folder for a mail attachment");
        return QString::fromStdString(root + "/" + name.toStdString());
    }
    const std::string target = folder + "/" + name.toStdString();
    if (!CopyFileTo(path.toStdString(), target))
        ORVI_LOG(0, kLogPrefix, "Cannot copy a mail attachment");
    return QString::fromStdString(target);
}

void AddRecipients(QStringList* arguments, const QList<CMapiRecipient>& list, const char* option) {
    for (const CMapiRecipient& r : list) {
        if (r.m_address.isEmpty()) continue;
        if (option) *arguments << QLatin1String(option);
        *arguments << r.m_address;
    }
}

// Restores the process's current folder when it goes (the mail program may change it).
class CurrentFolderKeeper {
public:
    CurrentFolderKeeper() : m_folder(QDir::currentPath()) {}
    ~CurrentFolderKeeper() { QDir::setCurrent(m_folder); }

private:
    QString m_folder;
};

}  // namespace

CMapiSession::CMapiSession() = default;
CMapiSession::~CMapiSession() = default;

bool CMapiSession::SharedLogon() {
    m_program = QStandardPaths::findExecutable(QLatin1String(kMailProgram));
    m_lastError = m_program.isEmpty() ? kMapiLoginFailure : kMapiSuccess;
    return !m_program.isEmpty();
}

QStringList CMapiSession::SendArguments(const CMapiMessage& message) {
    QStringList arguments{QStringLiteral("--utf8")};
    AddRecipients(&arguments, message.m_cc, "--cc");
    AddRecipients(&arguments, message.m_bcc, "--bcc");
    if (!message.m_subject.isEmpty()) arguments << QStringLiteral("--subject") << message.m_subject;
    if (!message.m_body.isEmpty()) arguments << QStringLiteral("--body") << message.m_body;
    for (const QString& path : message.m_attachments)
        arguments << QStringLiteral("--attach") << path;
    AddRecipients(&arguments, message.m_to, nullptr);
    return arguments;
}

bool CMapiSession::Send(const CMapiMessage& message) {
    if (m_program.isEmpty()) {
        m_lastError = kMapiLoginFailure;
        return false;
    }
    // Started with posix_spawn from this (worker) thread, its standard input on /dev/null and its
    // output the program's: no fork of the whole process, which the sanitizers and the other
    // threads' locks do not survive well.
    const int code = RunMailProgram(m_program, SendArguments(message));
    if (code == kSpawnFailed) {
        m_lastError = kMapiFailure;
        return false;
    }
    if (code == 0)
        m_lastError = kMapiSuccess;
    else if (code == kExitFileMissing || code == kExitFileUnreadable)
        m_lastError = kMapiAttachmentNotFound;
    else
        m_lastError = kMapiFailure;
    if (code != 0) ORVI_LOG(0, kLogPrefix, "%s ended with %d", kMailProgram, code);
    return code == 0;
}

QString MailAttachmentFolder() {
    return QString::fromStdString(getCacheFolder() + "/" + kCopyFolderName);
}

void RemoveMailAttachmentCopies(const QString& folder) {
    std::error_code ec;
    std::filesystem::remove_all(folder.toStdString(), ec);
}

int AddMailAttachments(CMapiMessage& message, const QString& pathList, const QString& copyFolder) {
    QStringList paths;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= pathList.size(); ++i) {
        if (i < pathList.size() && pathList.at(i) != u',' && pathList.at(i) != u';') continue;
        const QString entry = pathList.mid(start, i - start).trimmed();
        if (!entry.isEmpty()) paths << entry;
        start = i + 1;
    }
    return AddMailAttachments(message, paths, copyFolder);
}

int AddMailAttachments(CMapiMessage& message, const QStringList& paths, const QString& copyFolder) {
    int added = 0;
    for (const QString& path : paths) {
        if (path.isEmpty()) continue;
        message.m_attachments << PrepareAttachment(path, copyFolder);
        ++added;
    }
    return added;
}

int SendNotesByMail(const QStringList& paths, const std::function<void(const QString&)>& notify,
                    const QString& copyFolder) {
    CMapiMessage message;
    AddMailAttachments(message, paths, copyFolder);
    message.m_flags = kReceiptFlag;
    CurrentFolderKeeper keeper;
    CMapiSession connection;
    // A send that did not reach a mail program is told, never left silent.
    const auto tell = [&notify](const QString& text) {
        if (notify) {
            notify(text);
        } else if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app, [text] { QMessageBox::warning(nullptr, KavelString(57344), text); },
                Qt::QueuedConnection);
        }
    };
    const QString noMailProgram = QCoreApplication::translate(
        "Kavel",
        "The note could not be handed to an e-mail program. Set up a default e-mail program "
        "on this computer and try again.");
    if (!connection.SharedLogon()) {
        ORVI_LOG(0, kLogPrefix, "OnFileSendto() : connection.SharedLogon() == FALSE (%d)",
                 connection.GetLastError());
        tell(noMailProgram);
        return connection.GetLastError();
    }
    if (!connection.Send(message)) {
        ORVI_LOG(0, kLogPrefix, "OnFileSendto() : connection.Send() == FALSE (%d)",
                 connection.GetLastError());
        tell(connection.GetLastError() == kMapiAttachmentNotFound ? KavelString(2038)
                                                                  : noMailProgram);
    }
    return connection.GetLastError();
}
