/*
 * Runs the web-video window against a small HTTP server on the loopback and checks the page it
 * writes, the requests that page causes and the way the window goes away. The fixture puts the
 * server's address into a settings file in a temporary folder, and Play() builds a dialog from
 * that file. The dialog writes the page to the cache folder, its view loads it, and the requests
 * come back to VideoServer, which records them. Server, dialog and test share one thread, so
 * requests are answered only while a wait runs the event loop. The hosts must be set before a
 * dialog is played, and dialogs must go before the canvas that is their parent.
 */
#include "YoutubeViewDlg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebEngineSettings>
#include <QWidget>
#include <memory>
#include <vector>

#include "ObjectPanelManager/ObjectPanelManager.h"
#include "WebEngineTestApp.h"

// A namespace of its own: the unity build puts the test files together.
namespace youtube_view_test {

// An upper limit, not a delay: the waits return as soon as their condition holds, so a generous
// value costs time only when a test fails.
constexpr int kWaitMs = 30000;
// Used both to build the expected page and to recognise the request, so the page's script address
// and the target asked for are held to the same path.
constexpr const char* kScriptPath = "/ajax/libs/swfobject/2/swfobject.js";

// Records the request target of every GET and answers the script and the embed frame; told
// to, it never answers the embed request.
class VideoServer {
public:
    // Port 0 lets the system pick a free port, so test runs side by side do not collide; Base()
    // reads the port chosen after listen().
    VideoServer() {
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server,
                         [this] { Accept(); });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString Base() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }
    // Compares the whole target, query included: "/embed/first" does not match a recorded
    // "/embed/first?autoplay=1".
    bool Saw(const QByteArray& target) const {
        for (const QByteArray& t : targets)
            if (t == target) return true;
        return false;
    }
    // Looked at when a request arrives, so it has to be set before the page is played.
    bool holdEmbed = false;
    // In order of arrival, with repeats kept; a request line without a second word is recorded as
    // an empty target.
    std::vector<QByteArray> targets;

private:
    void Accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // The handler's copy of the pointer keeps this buffer alive between reads, and each
            // connection has its own, so parallel requests do not mix.
            auto request = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                request->append(socket->readAll());
                // TCP may deliver a request in pieces; nothing is parsed until the blank line that
                // ends the headers has come.
                if (!request->contains("\r\n\r\n")) return;
                // "GET /embed/first?autoplay=1 HTTP/1.1" splits into three words, and the second
                // is the target.
                const QList<QByteArray> line = request->left(request->indexOf("\r\n")).split(' ');
                request->clear();
                const QByteArray target = line.size() > 1 ? line[1] : QByteArray();
                // Recorded before the hold is considered, so a test can wait for an embed request
                // that will never be answered.
                targets.push_back(target);
                const bool embed = target.startsWith("/embed/");
                // The socket stays open without a reply, which keeps the frame loading.
                if (embed && holdEmbed) return;
                const QByteArray body = embed
                                            ? "<html><body style=\"background:#0f0\"></body></html>"
                                            : "var swfobject = {};";
                const QByteArray type = embed ? "text/html" : "application/javascript";
                // The length is taken from the body, so the engine knows where the reply ends;
                // no-store makes a later load ask the server again instead of using a cached copy.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + type +
                              "\r\nContent-Length: " + QByteArray::number(body.size()) +
                              "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n" + body);
                // Closes only after the pending bytes are written; the disconnected signal then
                // deletes the socket.
                socket->disconnectFromHost();
            });
        }
    }
    QTcpServer m_server;
};

// The page as the player's lines give it.
QByteArray ExpectedPage(const QString& embed, const QString& script, const QString& id, int w,
                        int h) {
    const QList<QByteArray> lines = {
        "<html>",
        "<head>",
        R"(<meta http-equiv="content-type" content="text/html; charset=UTF-8">)",
        "<title>Youtube Video</title>",
        R"(<script type="text/javascript" src=")" + script.toUtf8() + kScriptPath +
            R"("></script>)",
        R"(<style type="text/css">)",
        "body {",
        "margin-left: 0px;",
        "margin-top: 0px;",
        "margin-right: 0px;",
        "margin-bottom: 0px;",
        "}",
        "</style>",
        "</head>",
        R"(<body scroll="no" border = "0">)",
        R"(<iframe id="ytplayer" type="text/html" width=")" + QByteArray::number(w) +
            R"(" height=")" + QByteArray::number(h) + "\"",
    };
    QByteArray page;
    // The iframe's width and height line gets its line feed here too, so the src that follows
    // starts a new line.
    for (const QByteArray& line : lines) page += line + "\n";
    // The frame's address runs straight into its attributes, without a line feed.
    page += "src=\"" + embed.toUtf8() + "/embed/" + id.toUtf8() + "?autoplay=1\"";
    page += "frameborder=\"0\" allowfullscreen>\n";
    page += "</body>\n</html>\n";
    return page;
}

// A missing file and an empty one both give an empty array; either fails a comparison with
// ExpectedPage(), which is never empty.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test gets a new fixture, with its own folder, settings, server and canvas. Dialogs are
// locals of the test body, so they are destroyed before m_canvas, which would otherwise delete
// them as its children while a unique_ptr still held them.
class YoutubeViewDlgTest : public ::testing::Test {
protected:
    // The cache folder is only named here, not made: the tests that read the page rely on the
    // dialog to make it.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_profile = m_dir.filePath(QStringLiteral("profile.ini"));
        m_pages = m_dir.filePath(QStringLiteral("cache"));
        SetHosts(m_server.Base(), m_server.Base());
        m_canvas.resize(800, 600);
        m_canvas.show();
    }
    // sync() puts the values into the file at once, for dialogs made afterwards from the same
    // path. The hostile-host test calls this again between dialogs to change the hosts.
    void SetHosts(const QString& embed, const QString& script) {
        QSettings s(m_profile, QSettings::IniFormat);
        s.setValue(QLatin1String(CObjectYoutubeViewDlg::kEmbedHostSetting), embed);
        s.setValue(QLatin1String(CObjectYoutubeViewDlg::kScriptHostSetting), script);
        s.sync();
    }
    // The item is given before OnInitDialog(), so the video and its place are known when the
    // window is set up on the canvas. The caller owns the dialog, although the canvas is its
    // parent widget.
    std::unique_ptr<CObjectYoutubeViewDlg> Play(const QString& id, int x = 10, int y = 20,
                                                int w = 323, int h = 243) {
        auto dlg = std::make_unique<CObjectYoutubeViewDlg>(m_profile, m_pages);
        dlg->setItem(id, x, y, w, h);
        dlg->OnInitDialog(&m_canvas);
        return dlg;
    }
    QString PagePath() const {
        return m_pages + QLatin1Char('/') + QLatin1String(CObjectYoutubeViewDlg::kPageName);
    }
    // qWaitFor() runs the event loop while it waits, which lets the server in this same thread
    // accept and answer. Gives false when the time runs out.
    bool WaitForRequest(const QByteArray& target) {
        return QTest::qWaitFor([&] { return m_server.Saw(target); }, kWaitMs);
    }

    QTemporaryDir m_dir;
    QString m_profile;
    QString m_pages;
    VideoServer m_server;
    QWidget m_canvas;
};

// PlayerPage() is checked as plain text, without a view. The cases include sizes of 0 and an id of
// 64 characters, one short of the 65 that the hostile-id test expects to be refused.
TEST_F(YoutubeViewDlgTest, ThePageIsThePlayersLinesByteForByte) {
    struct Case {
        QString embed, script, id;
        int w, h;
    } cases[] = {
        {"https://www.youtube.com", "https://ajax.googleapis.com", "M7lc1UVf-VE", 323, 243},
        {"http://127.0.0.1:8080", "https://cdn.example.org:444", "_", 0, 0},
        {"https://e.example", "https://s.example", QString(64, QLatin1Char('z')), 16384, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(CObjectYoutubeViewDlg::PlayerPage(c.embed, c.script, c.id, c.w, c.h),
                  ExpectedPage(c.embed, c.script, c.id, c.w, c.h));
    }
}

TEST_F(YoutubeViewDlgTest, HostsAreHttpsOrPlainHttpOnTheLoopback) {
    struct Case {
        const char* setting;
        const char* base;
    } cases[] = {
        {"https://www.youtube.com", "https://www.youtube.com"},
        {"https://www.youtube.com/", "https://www.youtube.com"},
        {"HTTPS://Host.Example:8443", "https://host.example:8443"},
        {"http://127.0.0.1:9000", "http://127.0.0.1:9000"},
        {"http://www.youtube.com", ""},
        {"http://localhost:9000", ""},
        {"ftp://host.example", ""},
        {"file:///etc", ""},
        {"https://user@host.example", ""},
        {"https://host.example/path", ""},
        {"https://host.example?q=1", ""},
        {"https://host.example#f", ""},
        {"javascript:alert(1)", ""},
        {"", ""},
        {"https://\"><script>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(CObjectYoutubeViewDlg::BaseAddress(QString::fromUtf8(c.setting)),
                  QString::fromUtf8(c.base));
    }
}

TEST_F(YoutubeViewDlgTest, PlayingWritesThePageAndTheViewLoadsTheEmbedAndTheScript) {
    auto dlg = Play(QStringLiteral("M7lc1UVf-VE"));
    EXPECT_EQ(dlg->parentWidget(), &m_canvas);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->geometry(), QRect(10, 20, 323, 243));
    ASSERT_NE(dlg->GetView(), nullptr);
    // The view's place is relative to the dialog, so it starts at 0,0 although the dialog stands
    // at 10,20 on the canvas.
    EXPECT_EQ(dlg->GetView()->geometry(), QRect(0, 0, 323, 243));
    // The page is a local file that takes its script and frame from http hosts, so remote access
    // has to be on; access to other local files stays off.
    EXPECT_TRUE(dlg->GetView()->settings()->testAttribute(
        QWebEngineSettings::LocalContentCanAccessRemoteUrls));
    EXPECT_FALSE(dlg->GetView()->settings()->testAttribute(
        QWebEngineSettings::LocalContentCanAccessFileUrls));
    EXPECT_EQ(dlg->GetPagePath(), PagePath());
    EXPECT_EQ(ReadFile(PagePath()), ExpectedPage(m_server.Base(), m_server.Base(),
                                                 QStringLiteral("M7lc1UVf-VE"), 323, 243));
    EXPECT_EQ(dlg->GetView()->url(), QUrl::fromLocalFile(PagePath()));
    // Both waits come before the loop over the targets, which would otherwise pass on an empty
    // list.
    EXPECT_TRUE(WaitForRequest("/embed/M7lc1UVf-VE?autoplay=1"));
    EXPECT_TRUE(WaitForRequest(kScriptPath));
    // Nothing but the page's two requests, and nothing beside the page left in its folder.
    for (const QByteArray& t : m_server.targets)
        EXPECT_TRUE(t == kScriptPath || t == "/embed/M7lc1UVf-VE?autoplay=1" || t == "/favicon.ico")
            << t.toStdString();
    EXPECT_EQ(QDir(m_pages).entryList(QDir::Files), QStringList{CObjectYoutubeViewDlg::kPageName});
}

TEST_F(YoutubeViewDlgTest, ASecondPlayRewritesThePage) {
    auto first = Play(QStringLiteral("first"));
    EXPECT_TRUE(WaitForRequest("/embed/first?autoplay=1"));
    // The first window goes before its page file is swapped for a link.
    first.reset();
    // A link in the page's place is replaced, not written through.
    const QString outside = m_dir.filePath(QStringLiteral("outside.txt"));
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    // QFile::link() does not replace an existing file, so the name has to be freed first.
    QFile::remove(PagePath());
    ASSERT_TRUE(QFile::link(outside, PagePath()));
    auto second = Play(QStringLiteral("second"), 0, 0, 163, 93);
    EXPECT_EQ(ReadFile(PagePath()),
              ExpectedPage(m_server.Base(), m_server.Base(), QStringLiteral("second"), 163, 93));
    EXPECT_FALSE(QFileInfo(PagePath()).isSymLink());
    // Had the page been written through the link, this file would now hold the page's text.
    EXPECT_EQ(ReadFile(outside), "keep");
    EXPECT_TRUE(WaitForRequest("/embed/second?autoplay=1"));
}

TEST_F(YoutubeViewDlgTest, DestructionGoesToTheBlankPageFirst) {
    // The service never answers: the frame is still loading when the window goes.
    m_server.holdEmbed = true;
    auto dlg = Play(QStringLiteral("M7lc1UVf-VE"));
    // Ensures that the frame's load is under way before the window is destroyed.
    EXPECT_TRUE(WaitForRequest("/embed/M7lc1UVf-VE?autoplay=1"));
    std::vector<QUrl> asked;
    // Connected after Play(), so the navigation to the player's page is not counted.
    QObject::connect(dlg.get(), &CObjectYoutubeViewDlg::navigating,
                     [&](const QUrl& url) { asked.push_back(url); });
    // Becomes null when the view is deleted, which shows that the view went with the dialog and
    // did not outlive it.
    QPointer<QWebEngineView> view = dlg->GetView();
    dlg.reset();
    EXPECT_TRUE(view.isNull());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QUrl(QStringLiteral("about:blank")));
}

TEST_F(YoutubeViewDlgTest, ClosePlayerHidesTheWindowAndKeepsThePanel) {
    // Declared before the dialog that is given its address, so it is destroyed after it.
    ControlCore::ObjectPanelManager panels(nullptr);
    ASSERT_TRUE(panels.construct());
    // Outlives the window, whose going navigates once more.
    std::vector<QUrl> asked;
    auto dlg = std::make_unique<CObjectYoutubeViewDlg>(m_profile, m_pages);
    dlg->setPanelManger(&panels);
    dlg->setItem(QStringLiteral("M7lc1UVf-VE"), 0, 0, 100, 100);
    dlg->OnInitDialog(&m_canvas);
    EXPECT_TRUE(dlg->isVisible());
    QObject::connect(dlg.get(), &CObjectYoutubeViewDlg::navigating,
                     [&](const QUrl& url) { asked.push_back(url); });
    dlg->ClosePlayer();
    EXPECT_FALSE(dlg->isVisible());
    // The window stays for the connector to delete; the page is left as it is.
    EXPECT_NE(dlg->GetView(), nullptr);
    // Closing the player hides the window without navigating; the blank page is asked for only on
    // destruction.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(dlg->GetView()->url(), QUrl::fromLocalFile(PagePath()));
}

TEST_F(YoutubeViewDlgTest, HostileIdsOrHostsWriteNoPageAndAskNothing) {
    // In order: an empty id, markup that would end the attribute, 65 characters, a path step and a
    // letter outside ASCII.
    const QString ids[] = {QString(), QStringLiteral("a\"><script>"), QString(65, QLatin1Char('a')),
                           QStringLiteral("../x"), QStringLiteral("\u00e9")};
    for (const QString& id : ids) {
        SCOPED_TRACE(id.toStdString());
        auto dlg = Play(id);
        EXPECT_FALSE(QFile::exists(PagePath()));
        // The view is made even when the id is refused; it just never gets the page's address.
        ASSERT_NE(dlg->GetView(), nullptr);
        EXPECT_NE(dlg->GetView()->url(), QUrl::fromLocalFile(PagePath()));
    }
    // Plain http to a host off the loopback is refused, so a good id alone does not bring a page.
    SetHosts(QStringLiteral("http://example.com"), m_server.Base());
    {
        auto dlg = Play(QStringLiteral("M7lc1UVf-VE"));
        EXPECT_FALSE(QFile::exists(PagePath()));
        EXPECT_EQ(dlg->GetView()->url(), QUrl(QStringLiteral("about:blank")));
    }
    // A blank page asks the server nothing: a later page's request is the first it sees.
    SetHosts(m_server.Base(), m_server.Base());
    auto dlg = Play(QStringLiteral("later"));
    EXPECT_TRUE(WaitForRequest("/embed/later?autoplay=1"));
    // The server has lived through all the dialogs above, so a request caused by a refused id or
    // host would show up here.
    for (const QByteArray& t : m_server.targets)
        EXPECT_TRUE(t == kScriptPath || t == "/embed/later?autoplay=1" || t == "/favicon.ico")
            << t.toStdString();
}

TEST_F(YoutubeViewDlgTest, AFailingRenderProcessIsReported) {
    auto dlg = Play(QStringLiteral("M7lc1UVf-VE"));
    // Set up before the crash is asked for, so that a report coming early is still counted.
    QSignalSpy failed(dlg.get(), &CObjectWebVideoPlayer::playbackFailed);
    dlg->GetView()->setUrl(QUrl(QStringLiteral("chrome://crash")));
    // wait() sees only signals that come after it starts, so the count is looked at first.
    EXPECT_TRUE(failed.count() > 0 || failed.wait(kWaitMs));
}

}  // namespace youtube_view_test
