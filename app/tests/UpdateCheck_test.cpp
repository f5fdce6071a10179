#include "UpdateCheck.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <string>

#include "ProgramStarts.h"
#include "kavel_test/Files.h"
#include "kavel_test/Program.h"
#include "kavel_test/TempDir.h"

namespace {

// A server on 127.0.0.1 in a child process: it takes one connection, reports the request's
// head to the test and sends the given answer (none: it keeps silent until the client goes),
// followed by extraBody bytes when given.
class CannedServer {
public:
    explicit CannedServer(std::string answer, size_t extraBody = 0) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) ||
            ::listen(m_listener, 4) ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) ||
            ::pipe2(m_report, O_CLOEXEC)) {
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
            return;
        }
        m_port = ntohs(address.sin_port);
        // The child allocates nothing: another thread may hold the allocator's lock at the fork.
        m_head.reserve(kMaxHead + sizeof(m_buffer));
        m_block.assign(65536, 'x');
        m_child = ::fork();
        if (m_child == 0) Serve(answer, extraBody);  // never returns
        ::close(m_report[1]);
        m_report[1] = -1;
    }
    ~CannedServer() {
        Stop();
        if (m_listener >= 0) ::close(m_listener);
        if (m_report[0] >= 0) ::close(m_report[0]);
    }
    CannedServer(const CannedServer&) = delete;
    CannedServer& operator=(const CannedServer&) = delete;

    QString Url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path));
    }

    // The head of the request the server received ("" when none came); ends the server.
    std::string Request() {
        Stop();
        std::string head;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(m_report[0], buffer, sizeof buffer)) > 0) head.append(buffer, size_t(n));
        return head;
    }

private:
    [[noreturn]] void Serve(const std::string& answer, size_t extraBody) {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0) ::_exit(1);
        std::string& head = m_head;
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHead) {
            const ssize_t n = ::read(client, m_buffer, sizeof m_buffer);
            if (n <= 0) break;
            head.append(m_buffer, size_t(n));
        }
        [[maybe_unused]] ssize_t w = ::write(m_report[1], head.data(), head.size());
        ::close(m_report[1]);
        if (!answer.empty()) {
            w = ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            for (size_t sent = 0; sent < extraBody; sent += m_block.size())
                if (::send(client, m_block.data(), m_block.size(), MSG_NOSIGNAL) <= 0) break;
        }
        while (::read(client, m_buffer, sizeof m_buffer) > 0) {
        }
        ::_exit(0);
    }

    void Stop() {
        if (m_child <= 0) return;
        ::kill(m_child, SIGKILL);
        int status = 0;
        ::waitpid(m_child, &status, 0);
        m_child = -1;
    }

    static constexpr size_t kMaxHead = 65536;
    std::string m_head, m_block;
    char m_buffer[4096];
    int m_listener = -1;
    int m_report[2] = {-1, -1};
    int m_port = 0;
    pid_t m_child = -1;
};

// Records the pages the program asks the desktop to open.
class PageRecorder : public QObject {
    Q_OBJECT

public:
    PageRecorder() {
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~PageRecorder() override {
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    // Every scheme a settings file could name is caught, so that nothing reaches the desktop.
    static constexpr const char* kSchemes[] = {"http", "https", "file", "ftp", "mailto", "smb"};
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

constexpr qint64 kNow = 1'800'000'000;
constexpr const char* kPage = "https://www.example.com/support/kavel/download";
constexpr const char* kNotFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
constexpr const char* kFound = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

class UpdateCheckTest : public ::testing::Test {
protected:
    QSettings& Settings() { return m_settings; }
    qint64 Stored() { return m_settings.value(QLatin1String(kUpdateTimeCheckKey)).toLongLong(); }

    // The input of a check against address; the dialog, when it shows, is answered by clicking
    // the given button (and ticking the box first when tick is set).
    UpdateCheckInput Input(const QString& address, bool update = true, bool tick = false) {
        UpdateCheckInput input;
        input.checkAddress = address;
        input.downloadPage = QLatin1String(kPage);
        input.now = kNow;
        input.limits = {2000, 2000};
        input.runDialog = [this, update, tick](CUpdateDlg& dialog) {
            ++m_dialogs;
            dialog.GetCheckBox()->setChecked(tick);
            (update ? dialog.GetOkButton() : dialog.GetCancelButton())->click();
            return dialog.result();
        };
        return input;
    }

    kavel_test::TempDir m_dir;
    QSettings m_settings{QString::fromStdString(m_dir / "Kavel.conf"), QSettings::IniFormat};
    int m_dialogs = 0;
};

TEST_F(UpdateCheckTest, DueOnceTheIntervalHasPassed) {
    const struct {
        QVariant stored;  // null: missing
        bool due;
        qint64 after;  // the stored value afterwards
    } cases[] = {
        {QVariant(), true, 0},
        {0, true, 0},
        {-5, true, -5},
        {kNow, false, kNow},
        {kNow - kUpdateCheckInterval, false, kNow - kUpdateCheckInterval},
        {kNow - kUpdateCheckInterval - 1, true, 0},
        {kNow + 1, true, 0},  // a clock once set ahead
        {kNow + 10 * kUpdateCheckInterval, true, 0},
        {QStringLiteral("soon"), true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        Settings().remove(QLatin1String(kUpdateTimeCheckKey));
        if (!c.stored.isNull()) Settings().setValue(QLatin1String(kUpdateTimeCheckKey), c.stored);
        EXPECT_EQ(IsUpdateCheckDue(Settings(), kNow), c.due);
        EXPECT_EQ(Stored(), c.after);
    }
}

TEST_F(UpdateCheckTest, NoRequestWhileSilencedOffOrOffline) {
    const struct {
        const char* what;
        qint64 stored;
        bool autoCheck, online;
    } cases[] = {
        {"ticked a day ago", kNow - 86400, true, true},
        {"ticked just now", kNow, true, true},
        {"check turned off", 0, false, true},
        {"offline", 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CannedServer server(kNotFound);
        Settings().setValue(QLatin1String(kUpdateTimeCheckKey), c.stored);
        UpdateCheckInput input = Input(server.Url("/download/kavel/update-check"));
        input.autoCheck = c.autoCheck;
        input.online = c.online;
        EXPECT_EQ(RunUpdateCheck(Settings(), input), 1);
        EXPECT_EQ(server.Request(), "");
        EXPECT_EQ(m_dialogs, 0);
        EXPECT_EQ(Stored(), c.stored);
    }
}

TEST_F(UpdateCheckTest, APastTickIsClearedAndTheServerAsked) {
    CannedServer server(kFound);
    Settings().setValue(QLatin1String(kUpdateTimeCheckKey), kNow - kUpdateCheckInterval - 60);
    EXPECT_EQ(RunUpdateCheck(Settings(), Input(server.Url("/download/kavel/update-check"))), 1);
    EXPECT_EQ(Stored(), 0);
    const std::string request = server.Request();
    EXPECT_EQ(request.rfind("GET /download/kavel/update-check HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("Cache-Control: no-cache"), std::string::npos);
}

TEST_F(UpdateCheckTest, NotFoundOffersTheDownloadPage) {
    const struct {
        bool update, tick;
        int result;
        qint64 stored;
    } cases[] = {
        {true, false, 0, 0},
        {true, true, 0, kNow},
        {false, false, 1, 0},
        {false, true, 1, kNow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "update " << c.update << " tick " << c.tick);
        PageRecorder pages;
        CannedServer server(kNotFound);
        Settings().setValue(QLatin1String(kUpdateTimeCheckKey), 0);
        m_dialogs = 0;
        EXPECT_EQ(RunUpdateCheck(Settings(), Input(server.Url("/u"), c.update, c.tick)), c.result);
        EXPECT_EQ(m_dialogs, 1);
        EXPECT_EQ(Stored(), c.stored);
        EXPECT_EQ(pages.opened, c.update ? QList<QUrl>{QUrl(QLatin1String(kPage))} : QList<QUrl>{});
    }
}

// Anything but a 404 shows nothing: a page, a redirect (to a 404, not followed), a server that
// stays silent past the time-out, a huge answer; a huge 404 still counts.
TEST_F(UpdateCheckTest, OtherAnswersShowNothing) {
    const std::string redirect =
        "HTTP/1.1 301 Moved Permanently\r\nLocation: /missing\r\n"
        "Content-Length: 0\r\n\r\n";
    const std::string huge = "HTTP/1.1 200 OK\r\nContent-Length: 10485760\r\n\r\n";
    const std::string hugeMissing = "HTTP/1.1 404 Not Found\r\nContent-Length: 10485760\r\n\r\n";
    std::string hugeHead = "HTTP/1.1 404 Not Found\r\n";
    for (int i = 0; i < 2000; ++i) hugeHead += "X-Filler: " + std::string(100, 'f') + "\r\n";
    hugeHead += "\r\n";
    const struct {
        const char* what;
        std::string answer;
        size_t extra;
        int dialogs;
    } cases[] = {
        {"200", kFound, 0, 0},
        {"301", redirect, 0, 0},
        {"silence", "", 0, 0},
        {"10 MB page", huge, 10485760, 0},
        {"10 MB 404", hugeMissing, 10485760, 1},
        {"200 kB of headers", hugeHead, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PageRecorder pages;
        CannedServer server(c.answer, c.extra);
        m_dialogs = 0;
        UpdateCheckInput input = Input(server.Url("/u"), false);
        input.limits = {500, 500};
        RunUpdateCheck(Settings(), input);
        EXPECT_EQ(m_dialogs, c.dialogs);
        EXPECT_NE(server.Request(), "");
        EXPECT_TRUE(pages.opened.isEmpty());
    }
}

TEST_F(UpdateCheckTest, OnlyHttpsOrTheLoopbackIsAsked) {
    const struct {
        const char* address;
        bool valid;
    } cases[] = {
        {"https://www.example.com/download/kavel/update-check", true},
        {"http://127.0.0.1:8080/u", true},
        {"http://www.example.com/download/kavel/update-check", false},
        {"ftp://www.example.com/u", false},
        {"file:///etc/passwd", false},
        {"not an address", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUpdateAddressValid(QString::fromUtf8(c.address)), c.valid) << c.address;
}

// The page comes from the settings: "Update" opens it only when it is an https address with a
// host; anything else is not handed to the desktop at all.
TEST_F(UpdateCheckTest, OnlyAnHttpsDownloadPageIsOpened) {
    const struct {
        const char* page;
        bool opened;
    } cases[] = {
        {kPage, true},
        {"file:///etc/passwd", false},
        {"file:///usr/bin/xterm", false},
        {"http://www.example.com/support", false},
        {"ftp://www.example.com/kavel", false},
        {"smb://server/share/setup", false},
        {"mailto:someone@example.com", false},
        {"https://", false},
        {"https:///no-host", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        PageRecorder pages;
        CUpdateDlg dialog(Settings(), QString::fromUtf8(c.page), kNow);
        dialog.GetOkButton()->click();
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_EQ(pages.opened.size(), c.opened ? 1 : 0);
        if (c.opened && !pages.opened.isEmpty()) {
            EXPECT_EQ(pages.opened.front(), QUrl(QString::fromUtf8(c.page)));
        }
    }
}

TEST_F(UpdateCheckTest, TheDialogShowsModallyWithItsTexts) {
    CUpdateDlg dialog(Settings(), QLatin1String(kPage), kNow);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Update"));
    EXPECT_EQ(dialog.GetOkButton()->text(), QStringLiteral("Update"));
    EXPECT_EQ(dialog.GetCancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog.GetCheckBox()->text(), QStringLiteral("Do not show for 7 days."));
    EXPECT_TRUE(dialog.GetTextLabel()->text().startsWith(
        QStringLiteral("A new version of Kavel is available.\n")));
    bool shown = false;
    QTimer::singleShot(0, &dialog, [&] {
        shown = dialog.isVisible();
        dialog.reject();  // Escape or the close box
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(shown);
}

TEST(UrlEncode, PercentFormsOfEverythingButDigitsAndLetters) {
    const struct {
        QString text;
        const char* expected;
    } cases[] = {
        {QStringLiteral("a b-c"), "a%20b%2Dc"},
        {QString::fromUtf8("\xC3\xA9"), "%C3%A9"},
        {QString(), ""},
        {QStringLiteral("Az09"), "Az09"},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "%F0%9F%98%80"},
        {QString(QChar(0xD800)), "%EF%BF%BD"},                      // a lone high half
        {QString(QChar(0xDC00)) + QLatin1Char('x'), "%EF%BF%BDx"},  // a lone low half
        {QString(QChar(0xD83D)) + QChar(0xD83D) + QChar(0xDE00), "%EF%BF%BD%F0%9F%98%80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlEncode(c.text).toStdString(), c.expected) << c.text.toStdString();
    EXPECT_EQ(PercentEncodeBytes(QByteArray("\x00\xff", 2)).toStdString(), "%00%FF");
}

// The real program asks the check address of its settings at start-up (a 200: it goes on) and
// lists the downloaded packages.
TEST(ProgramStart, AsksTheUpdateServerAndFindsTheDownloadedPackages) {
    CannedServer server(kFound);
    kavel_test::Program program;
    program_starts::MarkStartedBefore(program);
    {
        QSettings s(QString::fromStdString(program.settingsFile()), QSettings::IniFormat);
        s.setValue(QStringLiteral("Update/DownloadPage"),
                   server.Url("/download/kavel/update-check"));
        s.setValue(QStringLiteral("Update/SupportPage"), QLatin1String(kPage));
    }
    const std::string packages = program.dataFolder() + "/Download_BK_Image";
    kavel_test::WriteFile(packages + "/Spring/Thumbnail.png", "t");
    kavel_test::WriteFile(packages + "/Spring_Landscape/Thumbnail.png", "t");
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput("CApplicationApp::InitInstance() done")) << program.output();
    EXPECT_NE(program.output().find("Downloaded background packages: 1 portrait, 1 landscape"),
              std::string::npos)
        << program.output();
    EXPECT_EQ(server.Request().rfind("GET /download/kavel/update-check HTTP/1.1\r\n", 0), 0u);
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();
}

}  // namespace

#include "UpdateCheck_test.moc"
